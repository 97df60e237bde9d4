// Whole range procedures of the automatic calibration on the bench: the
// calibrator simulator, the comparator simulator and the simulated meter,
// coupled by the bench model, with the clock sped up.

#include "BenchRig.h"

#include <QtTest>

class TestCalibrationProcedures : public QObject {
    Q_OBJECT

private:
    BenchRig *m_rig = nullptr;

    static int countStarting(const QStringList &lines, const QString &text)
    {
        int n = 0;
        for (const QString &l : lines)
            n += l.startsWith(text) ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        m_rig = new BenchRig;
        QVERIFY(m_rig->start());
    }
    void cleanupTestCase() { delete m_rig; }

    void init()
    {
        m_rig->lines.clear();
        m_rig->messages.clear();
        m_rig->customActions.clear();
        m_rig->records.written.clear();
        m_rig->bench.reproductionError.store(0);
        m_rig->bench.measurementError.store(0);
        m_rig->handler->prAutoCalibMode->setValue(0);
        m_rig->handler->prActiveCalib->setValue(1);
        m_rig->handler->prActiveCheck->setValue(1);
        m_rig->handler->prMeasUEmulMode->setValue(1);
        m_rig->handler->simplified.store(false);
        m_rig->handler->useR500.store(true);
        m_rig->handler->useR4000.store(true);
    }

    // U 12 В: the lower and upper points measured by the meter, written as
    // the range's coefficients, three points graded, saved and recorded.
    void voltReproduction()
    {
        BenchRig &r = *m_rig;
        QCOMPARE(r.run(8), 0);
        const QStringList results = r.texts(3);
        QVERIFY2(results.contains(QStringLiteral("LO: -1.00000 В")), qPrintable(results.join('\n')));
        QVERIFY(results.contains(QStringLiteral("HI: 12.00000 В")));
        QCOMPARE(countStarting(results, QStringLiteral("Точка ")), 3);
        QVERIFY(results.contains(QStringLiteral("НАВУ соответствует классу A")));
        QVERIFY(r.texts(1).isEmpty());
        QCOMPARE(r.messages.last(), QStringLiteral("Процесс завершен!"));
        // The meter was set to its 19 V range before it was read.
        const QStringList calls = r.meterCalls();
        QVERIFY(calls.contains(QStringLiteral("ibwrt 16 DCV 19, TWO_WR")));
        // The calibrator holds the coefficients as written, read back from the simulator's registers.
        QCOMPARE(r.device.blockCalibration.data(0), quint16(0));
        QCOMPARE(r.device.blockCalibration.data(1), quint16(1));
        QVERIFY(std::fabs(r.device.blockCalibration.dataDouble(346 - 336) - -1.0) < 1e-4);
        QVERIFY(std::fabs(r.device.blockCalibration.dataDouble(350 - 336) - 12.0) < 1e-4);
        QCOMPARE(r.records.written.size(), 1);
        const CalibRecord &row = r.records.written.first();
        QCOMPARE(int(row.device), 0);
        QCOMPARE(int(row.signal), 1);
        QCOMPARE(int(row.index), 0);
        QCOMPARE(row.info.count(QStringLiteral("Точка ")), 3);
        QVERIFY(row.info.startsWith(QStringLiteral("Точка 0 В,  ΔА = ")));
        QCOMPARE(r.model->offThread.load(), 0);
        QCOMPARE(r.records.offThread.load(), 0);
    }

    // U 78/300 мВ fed by the comparator: the reference values written into
    // the calibrator, both polarities checked, both ranges recorded.
    void millivoltMeasurementThroughComparator()
    {
        BenchRig &r = *m_rig;
        const int requestsBefore = r.comparatorRequests().size();
        QCOMPARE(r.run(10), 0);
        QVERIFY2(r.texts(1).isEmpty(), qPrintable(r.texts(1).join('\n')));
        const QStringList results = r.texts(3);
        QCOMPARE(countStarting(results, QStringLiteral("Коэффициент: ")), 2);
        QCOMPARE(countStarting(results, QStringLiteral("Точка ")), 10);
        QVERIFY(results.contains(QStringLiteral("U 300 мВ, обратная полярность")));
        QCOMPARE(r.customActions, QList<uchar>{1});
        // Frames went to the comparator: the reverse polarity of the 78 mV row (code 5).
        const QStringList requests = r.comparatorRequests().mid(requestsBefore);
        QVERIFY(requests.size() > 10);
        bool reverse = false;
        for (const QString &q : requests)
            reverse = reverse || q.startsWith(QStringLiteral("01 0a 44 00 10 07 80 00 00 05 03 e8"),
                                              Qt::CaseInsensitive);
        QVERIFY2(reverse, qPrintable(requests.join('\n')));
        QCOMPARE(r.records.written.size(), 2);
        QCOMPARE(int(r.records.written.at(0).signal), 1);
        QCOMPARE(int(r.records.written.at(1).signal), 2);
        QVERIFY(!std::isnan(r.records.written.at(1).coeff));
        QCOMPARE(r.model->offThread.load(), 0);
    }
};

QTEST_MAIN(TestCalibrationProcedures)
#include "tst_CalibrationProcedures.moc"

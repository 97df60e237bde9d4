// Whole measurement-range procedures of the automatic calibration on the
// bench: the comparator feeds the calibrator under calibration and the meter,
// with the clock sped up.

#include "BenchRig.h"

#include <QtTest>

class TestCalibrationMeasurement : public QObject {
    Q_OBJECT

private:
    BenchRig *m_rig = nullptr;

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        m_rig = new BenchRig;
        QVERIFY(m_rig->start());
    }
    void cleanupTestCase() { delete m_rig; }

    void init() { m_rig->reset(); }

    // U 78/300 мВ fed by the comparator: the reference values written into
    // the calibrator, both polarities checked, both ranges recorded.
    void millivoltMeasurementThroughComparator()
    {
        BenchRig &r = *m_rig;
        const int requestsBefore = r.comparatorRequests().size();
        QCOMPARE(r.run(10), 0);
        QVERIFY2(r.texts(1).isEmpty(), qPrintable(r.texts(1).join('\n')));
        const QStringList results = r.texts(3);
        QCOMPARE(BenchRig::countStarting(results, QStringLiteral("Коэффициент: ")), 2);
        QCOMPARE(BenchRig::countStarting(results, QStringLiteral("Точка ")), 10);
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
        QCOMPARE(r.modelOffThread.load(), 0);
    }
    // A comparator that does not answer fails the procedure at its first reset.
    void silentComparator()
    {
        BenchRig &r = *m_rig;
        QVERIFY(r.kr70.control(QStringLiteral("silence -1")));
        const int result = r.run(11);
        QVERIFY(r.kr70.control(QStringLiteral("clear")));
        QCOMPARE(result, 1);
        QVERIFY2(r.texts(0).contains(QStringLiteral("Ошибка сброса компаратора")),
                 qPrintable(r.texts().mid(r.texts().size() - 12).join('\n')));
        QVERIFY(r.records.written.isEmpty());
    }

    // Simplified I 100 мА alone: the upper current in direct polarity only,
    // nothing recorded; the comparator's current rows are used.
    void simplifiedUpperCurrent()
    {
        BenchRig &r = *m_rig;
        r.handler->simplified.store(true);
        r.handler->useR500.store(false);
        const int before = r.comparatorRequests().size();
        QCOMPARE(r.run(14), 0);
        QVERIFY2(r.texts(1).isEmpty(), qPrintable(r.texts(1).join('\n')));
        const QStringList points = r.texts(3).filter(QStringLiteral("Точка "));
        QCOMPARE(points.size(), 1);
        QVERIFY(points.first().startsWith(QStringLiteral("Точка 100 мА")));
        QCOMPARE(r.texts(3).filter(QStringLiteral("Коэффициент: ")).size(), 1);
        QCOMPARE(r.customActions, QList<uchar>{3});
        QVERIFY(r.records.written.isEmpty());
        // 100 mA on row 3: 10000000 counts, code 17.
        const QStringList requests = r.comparatorRequests().mid(before);
        bool upper = false;
        for (const QString &q : requests)
            upper = upper ||
                    q.startsWith(QStringLiteral("01 0a 44 00 10 10 00 00 00 11 03 e8"), Qt::CaseInsensitive);
        QVERIFY2(upper, qPrintable(requests.join('\n')));
    }
    // The auxiliary calibrator as the source of the current procedure, in its
    // 25 мА mode: the upper range's nominal is 25 mA, set on the second
    // calibrator and measured by the first.
    void auxiliarySourceUpperCurrent()
    {
        BenchRig &r = *m_rig;
        r.handler->prMeasUEmulMode->setValue(2);
        r.handler->prDeviceNavu7700EmulIMode->setValue(0);
        r.handler->simplified.store(true);
        r.handler->useR500.store(false);
        r.bench.useAuxiliary.store(true);
        const int result = r.run(14, 120000);
        QVERIFY2(result == 0, qPrintable(r.texts().mid(r.texts().size() - 12).join('\n')));
        const QStringList points = r.texts(3).filter(QStringLiteral("Точка "));
        QCOMPARE(points.size(), 1);
        QVERIFY2(points.first().startsWith(QStringLiteral("Точка 25 мА")), qPrintable(points.first()));
        QVERIFY(r.texts(0).contains(QStringLiteral("Установка значения вспомогательного НАВУ...")));
        QVERIFY(r.texts(0).contains(QStringLiteral("Сброс вспомогательного НАВУ выполнен")));
    }

    // Thermal correction at +22 °C of U 60/12 В fed by the comparator: the
    // upper range first, each step's reference (the settled meter reading)
    // and the calibrator's measured value kept as the records' pair; both
    // records are queued, upper first, also in a simplified run.
    void thermalVoltMeasurement_data()
    {
        QTest::addColumn<bool>("simplified");
        QTest::newRow("full") << false;
        QTest::newRow("simplified") << true;
    }
    void thermalVoltMeasurement()
    {
        QFETCH(bool, simplified);
        BenchRig &r = *m_rig;
        const double measError = 0.001;
        r.handler->prAutoCalibMode->setValue(1);
        r.handler->simplified.store(simplified);
        r.bench.temperature.store(32);
        r.bench.measurementError.store(measError);
        const int got = r.run(11, 120000);
        QVERIFY2(got == 0, qPrintable(r.texts().mid(qMax(0, r.texts().size() - 12)).join('\n')));
        QVERIFY2(r.texts(1).isEmpty(), qPrintable(r.texts(1).join('\n')));
        const QStringList results = r.texts(3);
        QVERIFY(results.indexOf(QStringLiteral("Измерение U 60 В")) <
                results.indexOf(QStringLiteral("Измерение U 12 В")));
        QCOMPARE(results.filter(QStringLiteral("Температура: 32 °C  Эталон: ")).size(), 4);
        QCOMPARE(r.records.written.size(), 2);
        const double upper[2] = {60, 12};
        for (int i = 0; i < 2; ++i) {
            const CalibRecord &row = r.records.written.at(i);
            QCOMPARE(int(row.device), 3);
            QCOMPARE(int(row.signal), 4 - i);
            QCOMPARE(int(row.type), 2);
            QCOMPARE(row.tmperature, 32.0);
            QCOMPARE(row.valLo, 32.0);
            // First step at zero, second at the range's point: reference, then
            // the calibrator's own reading with its error.
            // The references are settled meter means: within ten stability limits.
            QVERIFY2(std::fabs(row.coeff) < 5e-4, qPrintable(QString::number(row.coeff, 'g', 12)));
            QVERIFY2(std::fabs(row.valMeas - measError) < 1e-5,
                     qPrintable(QString::number(row.valMeas, 'g', 12)));
            QVERIFY2(std::fabs(row.valEtal - upper[i]) < 5e-4,
                     qPrintable(QString::number(row.valEtal, 'g', 12)));
            QVERIFY2(std::fabs(row.valHi - (upper[i] + measError)) < 1e-4,
                     qPrintable(QString::number(row.valHi, 'g', 12)));
        }
        QCOMPARE(r.messages.last(), QStringLiteral("Процесс завершен!"));
        QCOMPARE(r.device.blockCalibration.data(434 - 336), quint16(0));
    }
};

QTEST_MAIN(TestCalibrationMeasurement)
#include "tst_CalibrationMeasurement.moc"

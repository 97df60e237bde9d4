// Automatic calibration with the auxiliary calibrator as the reference: it
// measures what the calibrator under calibration reproduces, on the bench
// with the clock sped up.

#include "BenchRig.h"
#include "support/NavuLinkProbe.h"

#include <QtTest>

class TestCalibrationAuxReference : public QObject {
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
    void cleanup() { m_rig->reset(); }

    // I 25 мА against the auxiliary calibrator: the lower and upper points
    // it measures become the range's coefficients, each check point differs
    // from its nominal by the calibrator's reproduction error and is graded
    // against its class tolerances (0.2/0.3 µA at zero, 0.45/0.68 µA at
    // 12.5 мА, 0.7/1.05 µA at 25 мА); the meter is never used.
    void currentReproduction_data()
    {
        QTest::addColumn<double>("error");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<int>("verdictType");
        QTest::addColumn<int>("index");
        QTest::newRow("class A") << 0.0001 << QStringLiteral("НАВУ соответствует классу A") << 3 << 0;
        QTest::newRow("class B at zero")
            << 0.00025 << QStringLiteral("НАВУ соответствует классу B") << 3 << 1;
        QTest::newRow("outside both at zero")
            << 0.0004 << QStringLiteral("НАВУ не соответствует классу А и B") << 1 << 2;
    }
    void currentReproduction()
    {
        QFETCH(double, error);
        QFETCH(QString, verdict);
        QFETCH(int, verdictType);
        QFETCH(int, index);
        BenchRig &r = *m_rig;
        r.bench.reproductionError.store(error);
        r.feedAuxiliary(true);
        const int meterCalls = r.meterCalls().size();
        const int got = r.run(19);
        QVERIFY2(got == 0, qPrintable(r.texts().mid(qMax(0, r.texts().size() - 12)).join('\n')));
        const QStringList results = r.texts(3);
        QVERIFY(r.texts(0).contains(QStringLiteral("Стабилизация измерений вспомогательного НАВУ...")));
        QVERIFY(results.contains(QStringLiteral("Запись калибровочных коэффициентов...")));
        QVERIFY2(results.contains(QStringLiteral("LO: %1 мА").arg(1.0 + error, 0, 'f', 5)),
                 qPrintable(results.join('\n')));
        QVERIFY(results.contains(QStringLiteral("HI: %1 мА").arg(31.0 + error, 0, 'f', 5)));
        QCOMPARE(results.filter(QStringLiteral("Точка ")).size() +
                     r.texts(1).filter(QStringLiteral("Точка ")).size(),
                 3);
        QVERIFY2(r.texts(verdictType).contains(verdict), qPrintable(r.texts().join('\n')));
        // Each point's difference is the reproduction error (the bench's
        // noise of 0.01 nA aside).
        const QRegularExpression difference(QStringLiteral("^Точка \\S+ мА,  ΔА = (\\S+) мА"));
        for (const QString &line : r.texts().filter(QStringLiteral("Точка "))) {
            const QRegularExpressionMatch m = difference.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            QVERIFY2(std::fabs(m.captured(1).toDouble() - error) < 1e-7, qPrintable(line));
        }
        // No reference resistor is asked for and the meter stays untouched.
        QVERIFY(r.customActions.isEmpty());
        QCOMPARE(r.meterCalls().size(), meterCalls);
        // The calibrator holds the measured points as its coefficients, read
        // back from the simulator's registers.
        QCOMPARE(r.device.blockCalibration.data(0), quint16(0));
        QCOMPARE(r.device.blockCalibration.data(1), quint16(2));
        const double lo = r.device.blockCalibration.dataDouble(346 - 336);
        const double hi = r.device.blockCalibration.dataDouble(350 - 336);
        QVERIFY2(std::fabs(lo - (1.0 + error)) < 1e-6, qPrintable(QString::number(lo, 'g', 12)));
        QVERIFY2(std::fabs(hi - (31.0 + error)) < 1e-6, qPrintable(QString::number(hi, 'g', 12)));
        QCOMPARE(r.records.written.size(), 1);
        const CalibRecord &row = r.records.written.first();
        QCOMPARE(int(row.device), 0);
        QCOMPARE(int(row.signal), 2);
        QCOMPARE(int(row.index), index);
        QVERIFY(std::fabs(row.valLo - (1.0 + error)) < 1e-6);
        QVERIFY(std::fabs(row.valHi - (31.0 + error)) < 1e-6);
        QCOMPARE(row.info.count(QStringLiteral("Точка ")), 3);
    }

    // U 12 В in both directions (simplified): the auxiliary calibrator first
    // measures the reproduced range (coefficients LO/HI carry the
    // reproduction error), then reproduces the measurement points, whose
    // nominal goes to the calibrator as the reference value; the calibrator's
    // coefficient is reference / measured.
    void voltBothDirections()
    {
        BenchRig &r = *m_rig;
        const double error = 0.0002;
        const double measError = 0.001;
        r.bench.reproductionError.store(error);
        r.bench.measurementError.store(measError);
        r.bench.useAuxiliary.store(true);
        r.handler->simplified.store(true);
        r.feedAuxiliary(true);
        const int got = r.run(17, 120000);
        QVERIFY2(got == 0, qPrintable(r.texts().mid(qMax(0, r.texts().size() - 12)).join('\n')));
        QCOMPARE(r.messages.last(), QStringLiteral("Процесс завершен!"));
        const QStringList results = r.texts(3);
        QVERIFY2(results.contains(QStringLiteral("LO: -0.99980 В")), qPrintable(results.join('\n')));
        QVERIFY(results.contains(QStringLiteral("HI: 12.00020 В")));
        QVERIFY(std::fabs(r.device.blockCalibration.dataDouble(346 - 336) - (-1.0 + error)) < 1e-6);
        QVERIFY(std::fabs(r.device.blockCalibration.dataDouble(350 - 336) - (12.0 + error)) < 1e-6);
        // Reference values written for the measurement ranges: 60 В, then 12 В.
        const QStringList coefficients = results.filter(QStringLiteral("Коэффициент: "));
        QCOMPARE(coefficients.size(), 2);
        const double expected[2] = {60.0 / (60.0 + measError), 12.0 / (12.0 + measError)};
        for (int i = 0; i < 2; ++i) {
            const double k = coefficients.at(i).mid(13).toDouble();
            QVERIFY2(std::fabs(k - expected[i]) < 1e-6, qPrintable(coefficients.at(i)));
        }
        QVERIFY(r.meterCalls().filter(QStringLiteral("ibwrt")).isEmpty());
        // The auxiliary calibrator is left reset.
        QCOMPARE(r.texts(0).last(), QStringLiteral("Сброс вспомогательного НАВУ выполнен"));
    }

    // The auxiliary calibrator reading NaN fails the procedure: nothing is
    // written as coefficients, the stored ones come back, nothing is
    // recorded, and it is never reported as success.
    void notANumberReading()
    {
        BenchRig &r = *m_rig;
        QVERIFY(r.auxiliary.control(QStringLiteral("live 82 nan")));
        const int got = r.run(19);
        QVERIFY2(got == 1, qPrintable(QString::number(got)));
        QVERIFY(!r.texts(3).contains(QStringLiteral("Запись калибровочных коэффициентов...")));
        QVERIFY(r.texts(3).filter(QStringLiteral("Точка ")).isEmpty());
        QVERIFY(r.records.written.isEmpty());
        QVERIFY(r.texts(3).contains(
            QStringLiteral("Восстановление калибровочных коэффициентов из энергонезависимой памяти...")));
        QVERIFY(!r.messages.contains(QStringLiteral("Процесс завершен!")));
    }

    // A stop while the auxiliary calibrator feeds the calibrator under
    // calibration still puts its output back to zero (read back from its
    // simulator): the run ends as stopped, the source reset.
    void stopResetsAuxiliarySource()
    {
        BenchRig &r = *m_rig;
        r.bench.useAuxiliary.store(true);
        const int from = r.finished.size();
        QVERIFY(r.handler->requestAction(20));
        QVERIFY(TestSupport::waitFor(
            [&] {
                return r.texts(0).contains(QStringLiteral("Установлено значение 25 мА...")) &&
                       r.texts(0).contains(QStringLiteral("Стабилизация измерений вспомогательного НАВУ..."));
            },
            60000));
        r.handler->stopRequested.store(true);
        QVERIFY(TestSupport::waitFor([&] { return r.finished.size() > from; }, 60000));
        QCOMPARE(r.finished.at(from), qMakePair(20, 3));
        QVERIFY2(!r.texts(0).contains(QStringLiteral("Ошибка сброса вспомогательного НАВУ")),
                 qPrintable(r.texts().mid(qMax(0, r.texts().size() - 12)).join('\n')));
        QCOMPARE(r.texts(0).filter(QStringLiteral("Сброс вспомогательного НАВУ")).last(),
                 QStringLiteral("Сброс вспомогательного НАВУ выполнен"));
        const QVector<quint16> value = NavuLinkProbe::readHolding(r.auxiliaryPort, 119, 4);
        QCOMPARE(value.size(), 4);
        QCOMPARE(NavuLinkProbe::doubleAt(value, 0), 0.0);
        QVERIFY(r.texts(3).contains(
            QStringLiteral("Восстановление калибровочных коэффициентов из энергонезависимой памяти...")));
    }
};

QTEST_MAIN(TestCalibrationAuxReference)
#include "tst_CalibrationAuxReference.moc"

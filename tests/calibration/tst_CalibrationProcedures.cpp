// Whole range procedures of the automatic calibration on the bench: the
// calibrator simulator, the comparator simulator and the simulated meter,
// coupled by the bench model, with the clock sped up.

#include "BenchRig.h"
#include "framework/ValueText.h"

#include <QtTest>

class TestCalibrationProcedures : public QObject {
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

    // U 12 В: the lower and upper points measured by the meter, written as
    // the range's coefficients, three points graded, saved and recorded.
    void voltReproduction()
    {
        BenchRig &r = *m_rig;
        QCOMPARE(r.run(8), 0);
        const QStringList results = r.texts(3);
        // The meter settles towards each point; a settled mean lies within ten
        // stability limits (0.1 mV) of it.
        const double lo = BenchRig::fixedValue(results, QStringLiteral("LO: "), QStringLiteral("В"));
        const double hi = BenchRig::fixedValue(results, QStringLiteral("HI: "), QStringLiteral("В"));
        QVERIFY2(std::fabs(lo - -1.0) <= 1e-4, qPrintable(results.join('\n')));
        QVERIFY2(std::fabs(hi - 12.0) <= 1e-4, qPrintable(results.join('\n')));
        QCOMPARE(BenchRig::countStarting(results, QStringLiteral("Точка ")), 3);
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
        QCOMPARE(r.modelOffThread.load(), 0);
        QCOMPARE(r.records.offThread.load(), 0);
    }

    // The check alone grades each point against its class A and class B
    // tolerances (a difference equal to a tolerance is inside it) and records
    // the worst class; no coefficient is written or saved.
    void gradedCheck_data()
    {
        QTest::addColumn<double>("error");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<int>("verdictType");
        QTest::addColumn<int>("index");
        QTest::newRow("class A") << 0.0 << QStringLiteral("НАВУ соответствует классу A") << 3 << 0;
        QTest::newRow("class B at zero") << 0.0003 << QStringLiteral("НАВУ соответствует классу B") << 3 << 1;
        QTest::newRow("outside both at zero")
            << 0.0005 << QStringLiteral("НАВУ не соответствует классу А и B") << 1 << 2;
    }
    void gradedCheck()
    {
        QFETCH(double, error);
        QFETCH(QString, verdict);
        QFETCH(int, verdictType);
        QFETCH(int, index);
        BenchRig &r = *m_rig;
        r.handler->prActiveCalib->setValue(0);
        r.bench.reproductionError.store(error);
        const int writesBefore = r.meterCalls().size();
        Q_UNUSED(writesBefore);
        QCOMPARE(r.run(8), 0);
        QVERIFY(r.texts(verdictType).contains(verdict));
        QVERIFY(!r.texts(3).contains(QStringLiteral("Запись калибровочных коэффициентов...")));
        QVERIFY(!r.texts(3).contains(
            QStringLiteral("Сохранение калибровочных коэффициентов в энергонезависимую память...")));
        QCOMPARE(r.records.written.size(), 1);
        QCOMPARE(int(r.records.written.first().index), index);
        QVERIFY(std::isnan(r.records.written.first().valLo));
    }

    // A slow bench: the meter shows each new value 25 s after it first met
    // it, longer than the settling delay and the hold together. Every point
    // is still graded with its own reading, never the previous point's: with
    // no errors at the bench, every point and the whole run are in class A,
    // and a thermal step's reference is its own point.
    void lateMeterGradesEachPoint_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("thermal");
        QTest::addColumn<int>("points");
        QTest::newRow("resistance reproduction") << 6 << 0 << 8;
        QTest::newRow("millivolt reproduction") << 7 << 0 << 8;
        QTest::newRow("thermal volt measurement") << 11 << 1 << 0;
    }
    void lateMeterGradesEachPoint()
    {
        QFETCH(int, action);
        QFETCH(int, thermal);
        QFETCH(int, points);
        BenchRig &r = *m_rig;
        r.handler->prAutoCalibMode->setValue(thermal);
        r.handler->useR2000.store(false);
        r.handler->useR4000.store(false);
        r.setMeter(r.meterDefault + QStringLiteral("lag 25000\n"));
        const int result = r.run(uchar(action), 240000);
        r.setMeter(r.meterDefault);
        QVERIFY2(result == 0, qPrintable(r.texts().mid(qMax(0, r.texts().size() - 12)).join('\n')));
        QVERIFY2(r.texts(1).isEmpty(), qPrintable(r.texts(1).join('\n')));
        const QStringList graded = r.texts(3).filter(QStringLiteral("Точка "));
        QCOMPARE(graded.size(), points);
        QCOMPARE(graded.filter(QStringLiteral("соответствует классу A")).size(), points);
        if (points > 0)
            QVERIFY(r.texts(3).contains(QStringLiteral("НАВУ соответствует классу A")));
        if (thermal) {
            const double upper[2] = {60, 12};
            QCOMPARE(r.records.written.size(), 2);
            for (int i = 0; i < 2; ++i) {
                const CalibRecord &row = r.records.written.at(i);
                QVERIFY2(std::fabs(row.coeff) < 5e-4, qPrintable(QString::number(row.coeff, 'g', 12)));
                QVERIFY2(std::fabs(row.valEtal - upper[i]) < 5e-4,
                         qPrintable(QString::number(row.valEtal, 'g', 12)));
            }
        }
    }

    // A meter that goes on showing the previous point's value: its settled reading lies in the next
    // point's window but is not taken as that point's, and the wait, which has no end of its own,
    // says so when the user stops it.
    void staleReadingNamedAtStop()
    {
        BenchRig &r = *m_rig;
        r.handler->prActiveCalib->setValue(0);
        r.setMeter(r.meterDefault + QStringLiteral("lag 100000000\n"));
        const int from = r.finished.size();
        QVERIFY(r.handler->requestAction(7));
        QVERIFY(TestSupport::waitFor(
            [&] { return !r.texts(3).filter(QStringLiteral("Точка ")).isEmpty(); }, 60000));
        const int readsBefore = r.meterCalls().filter(QStringLiteral("RDG?")).size();
        // Enough readings for the settling delay and the hold, each a second apart.
        QVERIFY(TestSupport::waitFor(
            [&] { return r.meterCalls().filter(QStringLiteral("RDG?")).size() > readsBefore + 40; }, 60000));
        r.handler->stopRequested.store(true);
        QVERIFY(TestSupport::waitFor([&] { return r.finished.size() > from; }, 30000));
        r.setMeter(r.meterDefault);
        QCOMPARE(r.finished.at(from), qMakePair(7, 3));
        const QStringList graded = r.texts().filter(QStringLiteral("Точка "));
        QCOMPARE(graded.size(), 1);
        QVERIFY2(graded.first().startsWith(QStringLiteral("Точка %1 мВ").arg(numberText(-100, 9))),
                 qPrintable(graded.join('\n')));
        const QStringList errors = r.texts(1);
        QCOMPARE(errors.size(), 2);
        // The graded point's record is not kept: the stop says so.
        QCOMPARE(errors.at(1), QStringLiteral("Результаты проверенных точек не записаны в базу данных: записи "
                                              "калибровки сохраняются только по окончании всей процедуры."));
        QVERIFY(r.records.written.isEmpty());
        // The reading and the previous point's value, both near -100 mV, and this point's nominal.
        const QRegularExpressionMatch told =
            QRegularExpression(QStringLiteral("^Показание (\\S+) мВ не принято: оно ближе к значению предыдущей "
                                              "точки (\\S+) мВ, чем к (\\S+) мВ$"))
                .match(errors.first());
        QVERIFY2(told.hasMatch(), qPrintable(errors.first()));
        const QLocale *locale = GlobalTexts::instance()->locale();
        for (int i = 1; i <= 2; ++i)
            QVERIFY2(std::fabs(locale->toDouble(told.captured(i)) + 100) < 1e-3, qPrintable(errors.first()));
        QCOMPARE(told.captured(3), numberText(-50, 9));
    }

    // A simplified run checks only the points not marked full and records nothing.
    void simplifiedMillivoltReproduction()
    {
        BenchRig &r = *m_rig;
        r.handler->simplified.store(true);
        QCOMPARE(r.run(7), 0);
        const QStringList points = r.texts(3).filter(QStringLiteral("Точка "));
        QCOMPARE(points.size(), 2);
        QVERIFY(points.at(0).startsWith(QStringLiteral("Точка 0 мВ")));
        QVERIFY2(points.at(1).startsWith(QStringLiteral("Точка %1 мВ").arg(numberText(1000, 9))),
                 qPrintable(points.join('\n')));
        QVERIFY(r.records.written.isEmpty());
        QVERIFY(r.meterCalls().contains(QStringLiteral("ibwrt 16 DCV 1.9, TWO_WR")));
    }

    // I 25 мА: the reference resistor is asked for, the meter reads the
    // voltage across it, the 24 V supply is switched on for the range.
    void currentReproduction()
    {
        BenchRig &r = *m_rig;
        QCOMPARE(r.run(9), 0);
        QCOMPARE(r.customActions, QList<uchar>{0});
        const QStringList results = r.texts(3);
        // Within ten stability limits (0.5 µA) of the points.
        const double lo = BenchRig::fixedValue(results, QStringLiteral("LO: "), QStringLiteral("мА"));
        const double hi = BenchRig::fixedValue(results, QStringLiteral("HI: "), QStringLiteral("мА"));
        QVERIFY2(std::fabs(lo - 1.0) <= 5e-4, qPrintable(results.join('\n')));
        QVERIFY2(std::fabs(hi - 31.0) <= 5e-4, qPrintable(results.join('\n')));
        QCOMPARE(results.filter(QStringLiteral("Точка ")).size(), 3);
        QCOMPARE(r.device.blockCalibration.data(432 - 336), quint16(1));
        QCOMPARE(r.records.written.size(), 1);
        QCOMPARE(int(r.records.written.first().signal), 2);
    }

    // Thermal correction at +22 °C: two steps measured inside the
    // calibrator's thermal-correction run, recorded with the pair's values;
    // a calibrator temperature outside the window fails the step.
    void thermalCorrection_data()
    {
        QTest::addColumn<double>("temperature");
        QTest::addColumn<int>("result");
        QTest::newRow("inside the window") << 55.0 << 0;
        QTest::newRow("below the window") << 24.9 << 1;
    }
    void thermalCorrection()
    {
        QFETCH(double, temperature);
        QFETCH(int, result);
        BenchRig &r = *m_rig;
        r.handler->prAutoCalibMode->setValue(1);
        r.bench.temperature.store(temperature);
        const int got = r.run(8);
        QVERIFY2(got == result, qPrintable(r.texts().mid(r.texts().size() - 12).join('\n')));
        if (result != 0) {
            QVERIFY(r.texts(1).contains(QStringLiteral("Температура %1 °C выходит за пределы [25, 55]").arg(numberText(24.9, 3))));
            QVERIFY(r.records.written.isEmpty());
            return;
        }
        QCOMPARE(r.texts(3).filter(QStringLiteral("Температура: 55 °C  Эталон: ")).size(), 2);
        QCOMPARE(r.records.written.size(), 1);
        const CalibRecord &row = r.records.written.first();
        QCOMPARE(int(row.type), 2);
        const QString pair = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                 .arg(row.tmperature)
                                 .arg(row.valMeas)
                                 .arg(row.coeff)
                                 .arg(row.valLo)
                                 .arg(row.valHi)
                                 .arg(row.valEtal);
        QVERIFY2(row.tmperature == 55.0 && row.valLo == 55.0, qPrintable(pair));
        QVERIFY(std::fabs(row.coeff - 0.0) < 1e-4);
        QVERIFY(std::fabs(row.valEtal - 12.0) < 1e-4);
        // The run leaves the calibrator out of thermal correction.
        QCOMPARE(r.device.blockCalibration.data(434 - 336), quint16(0));
    }

    // A stop during a stabilisation ends the procedure as stopped; the stored
    // coefficients are restored.
    void stopDuringProcedure()
    {
        BenchRig &r = *m_rig;
        const int from = r.finished.size();
        QVERIFY(r.handler->requestAction(8));
        QVERIFY(TestSupport::waitFor(
            [&] { return r.texts(0).contains(QStringLiteral("Стабилизация измерений Fluke...")); }, 30000));
        r.handler->stopRequested.store(true);
        QVERIFY(TestSupport::waitFor([&] { return r.finished.size() > from; }, 30000));
        QCOMPARE(r.finished.at(from), qMakePair(8, 3));
        QVERIFY(r.texts(3).contains(
            QStringLiteral("Восстановление калибровочных коэффициентов из энергонезависимой памяти...")));
        QVERIFY(r.records.written.isEmpty());
    }
};

QTEST_MAIN(TestCalibrationProcedures)
#include "tst_CalibrationProcedures.moc"

// The emulated-resistance procedure on the bench: navu-sim emulates R 500,
// R 2000 and R 4000 Ом with an output error and a difference between the
// meter's current directions, the meter reads it four-wire, and the
// procedure must find both and correct them through the calibrator's offset
// codes and calibration values.

#include "BenchRig.h"
#include "calibration/CalibrationPoint.h"
#include "framework/ValueText.h"

#include <QtTest>

#include <modbus.h>

// Reaches the procedure's own steps.
class FlukeSteps {
public:
    explicit FlukeSteps(FlukeHandler *h) : m_h(h) {}
    void computeOffsetCodes(CalibrationPoint *p, double limit, double codesPerOhm)
    {
        m_h->computeOffsetCodes(p, limit, codesPerOhm);
    }
    bool checkOffsets(CalibrationPoint *p, double limit) { return m_h->checkOffsets(p, limit); }

private:
    FlukeHandler *m_h;
};

class TestCalibResistReproduction : public QObject {
    Q_OBJECT

private:
    BenchRig *m_rig = nullptr;

    // The calibration set navu-sim keeps for range `range` (H342..353): codes LO, HI, values LO, HI.
    struct Set {
        qint32 codeLo = 0, codeHi = 0;
        double valueLo = NAN, valueHi = NAN;
    };
    Set calibratorSet(int range)
    {
        Set s;
        modbus_t *ctx = modbus_new_tcp("127.0.0.1", m_rig->bench.port);
        if (!ctx || modbus_connect(ctx) != 0) {
            if (ctx)
                modbus_free(ctx);
            return s;
        }
        modbus_set_slave(ctx, 1);
        const uint16_t select[2] = {1, uint16_t(range)};
        uint16_t r[12] = {};
        if (modbus_write_registers(ctx, 336, 2, select) == 2 &&
            modbus_read_registers(ctx, 342, 12, r) == 12) {
            s.codeLo = qint32(quint32(r[0]) | (quint32(r[1]) << 16));
            s.codeHi = qint32(quint32(r[2]) | (quint32(r[3]) << 16));
            quint64 lo = 0, hi = 0;
            for (int k = 0; k < 4; ++k) {
                lo |= quint64(r[4 + k]) << (16 * k);
                hi |= quint64(r[8 + k]) << (16 * k);
            }
            std::memcpy(&s.valueLo, &lo, sizeof lo);
            std::memcpy(&s.valueHi, &hi, sizeof hi);
        }
        modbus_close(ctx);
        modbus_free(ctx);
        return s;
    }

    // The calibrator's errors: output error at LO and HI, direct minus reverse at LO and HI.
    void setErrors(int range, double eLo, double eHi, double dLo, double dHi)
    {
        QVERIFY(m_rig->navu.control(QStringLiteral("resistance range %1 %2 %3 %4 %5")
                                        .arg(range)
                                        .arg(eLo)
                                        .arg(eHi)
                                        .arg(dLo)
                                        .arg(dHi)));
    }

    QStringList pointLines() const { return m_rig->texts().filter(QRegularExpression("^Точка ")); }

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
        m_rig->reset();
        // Readings at once, with a noise far below every code step.
        QString meter = m_rig->meterDefault;
        m_rig->setMeter(meter.replace(QStringLiteral("settle 0.5"), QStringLiteral("settle 0")));
        m_rig->clearDriverActions();
    }
    void cleanup() { m_rig->setMeter(m_rig->meterDefault); }

    // Every range found and corrected: the codes from the polarity
    // differences (rounded, sign kept), the coefficients from the direct
    // readings, every check point in class A afterwards, three records.
    void fullRun()
    {
        BenchRig &r = *m_rig;
        setErrors(0, 0.01, 0.05, -0.003, 0.004);
        setErrors(1, 0.02, -0.1, 0.015, 0.008);
        setErrors(2, 0.05, 0.12, 0.05, -0.06);
        QCOMPARE(r.run(6, 180000), 0);
        QVERIFY2(r.texts(1).isEmpty(), qPrintable(r.texts(1).join('\n')));

        // Codes: -0.003 * 417000, 0.004 * 417000; 0.015 * 35714 = 535.71;
        // 0.008 within 0.01 stays 0; 0.05 * 35714 = 1785.7; -0.06 * 35714 = -2142.84.
        const qint32 codes[3][2] = {{-1251, 1668}, {536, 0}, {1786, -2143}};
        const double cpo[3] = {417000, 35714, 35714};
        const double nominal[3][2] = {{0, 500}, {0, 2000}, {2000, 4000}};
        const double error[3][2] = {{0.01, 0.05}, {0.02, -0.1}, {0.05, 0.12}};
        const double difference[3][2] = {{-0.003, 0.004}, {0.015, 0.008}, {0.05, -0.06}};
        // The direct reading with the code applied: nominal, error, half the
        // difference the code leaves.
        auto expected = [&](int k, int side) {
            return nominal[k][side] + error[k][side] + (difference[k][side] - codes[k][side] / cpo[k]) / 2;
        };
        for (int k = 0; k < 3; ++k) {
            const Set s = calibratorSet(k);
            QCOMPARE(s.codeLo, codes[k][0]);
            QCOMPARE(s.codeHi, codes[k][1]);
            QVERIFY2(std::fabs(s.valueLo - expected(k, 0)) < 1e-5,
                     qPrintable(QString::number(s.valueLo, 'g', 12)));
            QVERIFY2(std::fabs(s.valueHi - expected(k, 1)) < 1e-5,
                     qPrintable(QString::number(s.valueHi, 'g', 12)));
        }
        const QStringList offsetLines = r.texts(3).filter(QStringLiteral("R 500 LO прямая: "));
        QCOMPARE(offsetLines.size(), 1);
        QVERIFY2(offsetLines.first().endsWith(QStringLiteral(" смещение: -1251")),
                 qPrintable(offsetLines.first()));
        QCOMPARE(r.texts(0).filter(QStringLiteral("Проверка смещения ")).size(), 6);

        // Both polarities, full run: 4 + 3 + 2 points each.
        const QStringList points = pointLines();
        QCOMPARE(points.size(), 18);
        QCOMPARE(points.filter(QStringLiteral("соответствует классу A")).size(), 18);
        QVERIFY(r.texts(3).contains(QStringLiteral("НАВУ соответствует классу A")));

        QCOMPARE(r.records.written.size(), 3);
        for (int k = 0; k < 3; ++k) {
            const CalibRecord &row = r.records.written.at(k);
            QCOMPARE(int(row.device), 1);
            QCOMPARE(int(row.signal), k);
            QCOMPARE(int(row.index), 0);
            QCOMPARE(row.shiftLo, double(codes[k][0]));
            QCOMPARE(row.shiftHi, double(codes[k][1]));
            QVERIFY(std::fabs(row.valLo - expected(k, 0)) < 1e-5);
            QVERIFY(std::fabs(row.valHi - expected(k, 1)) < 1e-5);
        }
        QCOMPARE(r.records.written.at(0).info.count(QStringLiteral("Точка ")), 8);
        // R 4000 is read on the meter's 19999 Ω range.
        const QStringList calls = r.meterCalls();
        QVERIFY(calls.filter(QStringLiteral("OHMS 19999, FOUR_WR")).size() > 0);
        QVERIFY(!r.driverActions().contains(ModbusHandler::actCalibrationLoad));
        QVERIFY(r.driverActions().contains(ModbusHandler::actCalibrationSave));
        QCOMPARE(r.modelOffThread.load(), 0);
        // Prompts: direct, reverse, direct, then the reverse check and the end.
        QCOMPARE(r.messages.filter(QStringLiteral("Переключите на обратную")).size(), 2);
        QCOMPARE(r.messages.last(), QStringLiteral("Процесс завершен!"));
    }

    // A simplified run of R 2000 alone: only that range is measured and
    // written, its checks 0 and 1990 Ω in direct polarity only, no record.
    void simplifiedSingleRange()
    {
        BenchRig &r = *m_rig;
        r.handler->useR500.store(false);
        r.handler->useR4000.store(false);
        r.handler->simplified.store(true);
        setErrors(1, 0.03, 0.03, 0.02, 0.02);
        QCOMPARE(r.run(6, 120000), 0);
        QVERIFY2(r.texts(1).isEmpty(), qPrintable(r.texts(1).join('\n')));
        const QStringList points = pointLines();
        QCOMPARE(points.size(), 2);
        QVERIFY(points.at(0).startsWith(QStringLiteral("Точка 0 Ом")));
        QVERIFY2(
            points.at(1).startsWith(QStringLiteral("Точка ") + numberText(1990, 0) + QStringLiteral(" Ом")),
            qPrintable(points.at(1)));
        QVERIFY(r.texts(3).filter(QStringLiteral("R 500")).isEmpty());
        QVERIFY(r.texts(3).filter(QStringLiteral("R 4000")).isEmpty());
        QCOMPARE(calibratorSet(1).codeLo, 714);
        QVERIFY(r.records.written.isEmpty());
        // Reverse polarity asked in the calibration, never in the check.
        QCOMPARE(r.messages.filter(QStringLiteral("Переключите на обратную")).size(), 1);
    }

    // The check alone grades the calibrator as it is: an output error of
    // 0.012 Ω at 500 Ω is outside class A (0.009) but within class B; the
    // R 500 record carries class B.
    void checkOnlyGradesError()
    {
        BenchRig &r = *m_rig;
        r.handler->prActiveCalib->setValue(0);
        r.handler->useR2000.store(false);
        r.handler->useR4000.store(false);
        setErrors(0, 0.0, 0.012, 0, 0);
        QCOMPARE(r.run(6, 120000), 0);
        QVERIFY(r.texts(0).filter(QStringLiteral("Расчет смещения")).isEmpty());
        const QStringList points = pointLines();
        QCOMPARE(points.size(), 8);
        QCOMPARE(points.filter(QStringLiteral("соответствует классу B")).size(), 2);
        QVERIFY(r.texts(3).contains(QStringLiteral("НАВУ соответствует классу B")));
        QCOMPARE(r.records.written.size(), 3);
        QCOMPARE(int(r.records.written.at(0).index), 1);
        // No offset check ran: the shifts stay unset.
        QVERIFY(std::isnan(r.records.written.at(0).shiftLo));
        QVERIFY(!r.driverActions().contains(ModbusHandler::actCalibrationSave));
    }

    // Differences the codes cannot take away (beyond the code range): each
    // point over its limit is reported, the page asked; going on writes the
    // coefficients anyway.
    void offsetsBeyondLimitContinue()
    {
        BenchRig &r = *m_rig;
        r.handler->useR2000.store(false);
        r.handler->useR4000.store(false);
        r.handler->simplified.store(true);
        setErrors(0, 0, 0, 0.1, 0.0);
        QCOMPARE(r.run(6, 120000), 0);
        QCOMPARE(r.customActions, QList<uchar>{4});
        const QStringList errors = r.texts(1);
        QVERIFY2(errors.contains(QStringLiteral("Ошибка - требуется ручная установка смещения для R 500  LO "
                                                "(|0.021422| > 0.002000)!")) ||
                     errors.filter(QStringLiteral("ручная установка смещения для R 500  LO")).size() == 1,
                 qPrintable(errors.join('\n')));
        QVERIFY(errors.contains(QStringLiteral("Продолжение с превышенным значением смещения...")));
        QVERIFY(r.texts(0).contains(QStringLiteral("Проверка смещения R 500  HI успешно завершена")));
        QVERIFY(r.driverActions().contains(ModbusHandler::actCalibrationSave));
    }

    // Declining at the offset warning stops the run; the coefficients are
    // restored from the calibrator's memory and nothing is recorded.
    void offsetsBeyondLimitDecline()
    {
        BenchRig &r = *m_rig;
        r.handler->useR2000.store(false);
        r.handler->useR4000.store(false);
        setErrors(0, 0, 0, 0.1, 0.0);
        QMetaObject::Connection c = connect(r.handler, &FlukeHandler::signalCustomAction, this,
                                            [&](uchar) { r.handler->stopRequested.store(true); });
        const int result = r.run(6, 120000);
        disconnect(c);
        QCOMPARE(result, 3);
        QVERIFY(r.texts(1).filter(QStringLiteral("Продолжение с превышенным")).isEmpty());
        QVERIFY(r.driverActions().contains(ModbusHandler::actCalibrationLoad));
        QVERIFY(!r.driverActions().contains(ModbusHandler::actCalibrationSave));
        QVERIFY(r.records.written.isEmpty());
    }

    // The calibrator falls silent during a run, whichever wait ends first: the driver's count of
    // an unanswered request (its request time-out is shorter than the procedure's wait), or the
    // procedure's own wait for the action (a floor of 1 s, shorter than the driver's 1.5 s request
    // time-out, the mode write silent). Either way the log names the step that did not go through
    // and says the calibrator may still emulate, nothing is tried inside the silence, and once it
    // answers again its coefficients are restored and it is put back into the calibration mode it
    // had before the run (H336, H337 read by a client of our own).
    void silentCalibratorMidRun_data()
    {
        QTest::addColumn<QString>("step");  // the step at which it falls silent
        QTest::addColumn<QString>("fault"); // navu-sim's fault
        QTest::addColumn<int>("linkFloor");
        QTest::newRow("check point, driver's silence first")
            << QStringLiteral("Воспроизведение ") + numberText(1990, 0) << QStringLiteral("silence -1") << 3000;
        QTest::newRow("mode write, the procedure's wait first")
            << QStringLiteral("Установка режима градуировки НАВУ...") << QStringLiteral("silence -1 16 337")
            << 1000;
    }
    void silentCalibratorMidRun()
    {
        QFETCH(QString, step);
        QFETCH(QString, fault);
        QFETCH(int, linkFloor);
        BenchRig &r = *m_rig;
        auto modeRegisters = [&] {
            QVector<quint16> regs(2, 0);
            modbus_t *ctx = modbus_new_tcp("127.0.0.1", r.bench.port);
            modbus_set_slave(ctx, 1);
            modbus_set_response_timeout(ctx, 5, 0);
            const bool ok = modbus_connect(ctx) == 0 && modbus_read_registers(ctx, 336, 2, regs.data()) == 2;
            modbus_close(ctx);
            modbus_free(ctx);
            return ok ? regs : QVector<quint16>();
        };
        // Before the run the calibrator is in U 12 В reproduction, as the driver has read it; a
        // fresh controller has run nothing on it yet.
        {
            modbus_t *ctx = modbus_new_tcp("127.0.0.1", r.bench.port);
            modbus_set_slave(ctx, 1);
            const uint16_t mode[2] = {0, 1};
            QVERIFY(modbus_connect(ctx) == 0 && modbus_write_registers(ctx, 336, 2, mode) == 2);
            modbus_close(ctx);
            modbus_free(ctx);
        }
        QVERIFY(r.driver.requestAction(ModbusHandler::actCalibrationRead));
        QVERIFY(TestSupport::waitFor(
            [&] { return r.device.blockCalibration.data(0) == 0 && r.device.blockCalibration.data(1) == 1; },
            30000));
        r.makeHandler();
        r.handler->useR500.store(false);
        r.handler->useR4000.store(false);
        r.handler->simplified.store(true);
        const QVector<quint16> before = modeRegisters();
        QCOMPARE(before, (QVector<quint16>{0, 1}));
        const int floor = Timing::linkFloor();
        Timing::setLinkFloor(linkFloor);
        const bool atStart = fault.contains(QLatin1Char(' ') + QStringLiteral("16"));
        QVector<quint16> during;
        QString stepLine;
        bool silenced = atStart && r.navu.control(fault);
        QMetaObject::Connection c =
            connect(r.handler, &FlukeHandler::signalDisplayText, this, [&](const QString &text, uchar type) {
                if (type != 0 || !text.startsWith(step) || !stepLine.isEmpty())
                    return;
                stepLine = text;
                during = modeRegisters();
                if (!atStart)
                    silenced = r.navu.control(fault);
            });
        const int result = r.run(6, 240000);
        disconnect(c);
        Timing::setLinkFloor(floor);
        QVERIFY(silenced);
        QCOMPARE(result, 1);
        if (!atStart)
            QVERIFY2(during.size() == 2 && during != before, qPrintable(QStringLiteral("%1 %2 -> %3 %4")
                                                                            .arg(before.value(0))
                                                                            .arg(before.value(1))
                                                                            .arg(during.value(0))
                                                                            .arg(during.value(1))));
        const QStringList errors = r.texts(1);
        QVERIFY2(
            errors.contains(QStringLiteral("Калибратор не отвечает: шаг «%1» не выполнен").arg(stepLine)),
            qPrintable(errors.join('\n')));
        QVERIFY2(!errors.filter(QStringLiteral("может оставаться в режиме градуировки")).isEmpty(),
                 qPrintable(errors.join('\n')));
        QVERIFY(r.texts(3).filter(QStringLiteral("Восстановление калибровочных коэффициентов")).isEmpty());

        // Silent for a while yet: tried again and again, nothing given up.
        QTest::qWait(Timing::ms(5000));
        QVERIFY(r.texts(3).filter(QStringLiteral("Калибратор снова отвечает")).isEmpty());
        r.clearDriverActions();
        QVERIFY(r.navu.control(QStringLiteral("clear")));
        QVERIFY(TestSupport::waitFor(
            [&] {
                return r.texts(3).contains(
                    QStringLiteral("Калибратор снова отвечает: режим градуировки НАВУ возвращён в прежний."));
            },
            60000));
        QCOMPARE(modeRegisters(), before);
        QVERIFY(r.driverActions().contains(ModbusHandler::actCalibrationLoad));
        QVERIFY(r.texts(3).contains(
            QStringLiteral("Калибровочные коэффициенты НАВУ восстановлены из энергонезависимой памяти.")));
        QVERIFY(!r.handler->modeTaken());
    }

    // A stop given as the answer to the polarity prompt ends the run there:
    // nothing more is measured, the coefficients are restored.
    void stopAtPrompt()
    {
        BenchRig &r = *m_rig;
        r.answerPrompts = false;
        QMetaObject::Connection c =
            connect(r.handler, &FlukeHandler::signalMessage, this, [&](const QString &t) {
                if (t.startsWith(QStringLiteral("Переключите на обратную")))
                    r.handler->stopRequested.store(true);
                else
                    r.handler->waitingForUser.store(false);
            });
        const int result = r.run(6, 120000);
        disconnect(c);
        r.answerPrompts = true;
        QCOMPARE(result, 3);
        const QStringList lines = r.texts();
        QCOMPARE(r.messages.filter(QStringLiteral("Переключите на обратную")).size(), 1);
        // No reverse-polarity measurement began.
        QVERIFY(lines.filter(QStringLiteral("обратная полярность")).isEmpty());
        QVERIFY(r.driverActions().contains(ModbusHandler::actCalibrationLoad));
        QVERIFY(r.records.written.isEmpty());
    }

    // The auxiliary calibrator as the reference meter: it measures the
    // emulated resistance in place of the meter, which stays untouched.
    void auxiliaryReference()
    {
        BenchRig &r = *m_rig;
        r.handler->useR2000.store(false);
        r.handler->useR4000.store(false);
        r.handler->simplified.store(true);
        setErrors(0, 0.02, -0.01, 0.01, -0.006);
        r.feedAuxiliary(true);
        const int meterCalls = r.meterCalls().size();
        const int result = r.run(15, 180000);
        r.feedAuxiliary(false);
        QVERIFY2(result == 0, qPrintable(r.texts().mid(qMax(0, r.texts().size() - 12)).join('\n')));
        const Set s = calibratorSet(0);
        QCOMPARE(s.codeLo, 4170);
        QCOMPARE(s.codeHi, -2502);
        QVERIFY2(std::fabs(s.valueLo - 0.02) < 1e-4, qPrintable(QString::number(s.valueLo, 'g', 12)));
        QVERIFY(std::fabs(s.valueHi - 499.99) < 1e-4);
        QCOMPARE(pointLines().size(), 2);
        QCOMPARE(pointLines().filter(QStringLiteral("соответствует классу A")).size(), 2);
        QCOMPARE(r.meterCalls().mid(meterCalls).filter(QStringLiteral("ibwrt")).size(), 0);
    }

    // Thermal correction at +22 °C: R 500 at 0 and 500 Ω, R 4000 at 0 and
    // 4000 Ω (the upper point on the meter's 19999 Ω range), R 2000 never
    // touched, two records whatever the range options.
    void thermalPath()
    {
        BenchRig &r = *m_rig;
        r.handler->prAutoCalibMode->setValue(1);
        r.handler->useR500.store(false);
        r.handler->useR4000.store(false);
        r.bench.reproductionError.store(0.004);
        r.clearDriverActions();
        const int result = r.run(6, 180000);
        QVERIFY2(result == 0, qPrintable(r.texts().mid(qMax(0, r.texts().size() - 12)).join('\n')));
        QCOMPARE(r.records.written.size(), 2);
        QCOMPARE(int(r.records.written.at(0).signal), 0);
        QCOMPARE(int(r.records.written.at(1).signal), 2);
        for (const CalibRecord &row : r.records.written) {
            QCOMPARE(int(row.type), 2);
            QCOMPARE(row.tmperature, 32.0);
        }
        QVERIFY(std::fabs(r.records.written.at(0).valEtal - 500.004) < 1e-4);
        QVERIFY(std::fabs(r.records.written.at(1).valEtal - 4000.004) < 1e-4);
        QVERIFY(r.texts(0).filter(QStringLiteral("R 2000")).isEmpty());
        QVERIFY(r.texts(3).filter(QStringLiteral("R 2000")).isEmpty());
        QVERIFY(r.meterCalls().filter(QStringLiteral("OHMS 19999, FOUR_WR")).size() > 0);
        QCOMPARE(r.device.blockCalibration.data(434 - 336), quint16(0));
    }

    // A meter reading that is no number fails the run.
    void overloadedMeterFails()
    {
        BenchRig &r = *m_rig;
        r.handler->useR500.store(false);
        r.handler->useR2000.store(false);
        r.handler->simplified.store(true);
        QString meter = m_rig->meterDefault;
        r.setMeter(meter.replace(QStringLiteral("settle 0.5"), QStringLiteral("settle 0")) +
                   QStringLiteral("fault nan\n"));
        QCOMPARE(r.run(6, 120000), 1);
        QVERIFY(r.texts(1).contains(QStringLiteral("Ошибка обмена!")));
        QVERIFY(r.driverActions().contains(ModbusHandler::actCalibrationLoad));
        QVERIFY(r.records.written.isEmpty());
    }

    // The codes: nearest integer, halves away from zero, sign kept; a
    // difference of exactly the limit leaves the code and passes the check.
    void offsetCodes_data()
    {
        QTest::addColumn<double>("direct");
        QTest::addColumn<double>("reverse");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("codesPerOhm");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("within");
        QTest::newRow("R 500, -0.003") << 100.0 << 100.003 << 0.002 << 417000.0 << -1251 << false;
        QTest::newRow("R 2000, 0.015") << 1000.015 << 1000.0 << 0.01 << 35714.0 << 536 << false;
        QTest::newRow("R 2000, 0.008 within") << 1000.008 << 1000.0 << 0.01 << 35714.0 << 7 << true;
        QTest::newRow("exactly the limit") << 0.5 << 0.25 << 0.25 << 35714.0 << 7 << true;
        QTest::newRow("half away from zero") << -0.25 << 0.0 << 0.1 << 10.0 << -3 << false;
    }
    void offsetCodes()
    {
        QFETCH(double, direct);
        QFETCH(double, reverse);
        QFETCH(double, limit);
        QFETCH(double, codesPerOhm);
        QFETCH(int, code);
        QFETCH(bool, within);
        FlukeSteps steps(m_rig->handler);
        CalibrationPoint p;
        p.name = QStringLiteral("R 2000 ");
        p.offsetCodeLo = 7;
        p.offsetCodeHi = 7;
        p.values[0] = direct;
        p.values[1] = reverse;
        p.values[2] = 10;
        p.values[3] = 10;
        steps.computeOffsetCodes(&p, limit, codesPerOhm);
        QCOMPARE(p.offsetCodeLo, code);
        QCOMPARE(p.offsetCodeHi, 7);
        QCOMPARE(steps.checkOffsets(&p, limit), within);
        QCOMPARE(p.row.valLo, direct);
        QCOMPARE(p.row.shiftLo, double(code));
        QCOMPARE(p.row.shiftHi, 7.0);
    }
};

QTEST_MAIN(TestCalibResistReproduction)
#include "tst_calib_resist_reproduction.moc"

// The calibrator driver's failures, stop, shutdown and link changes against
// the calibrator simulator.

#include "device/DriverRig.h"
#include "framework/GlobalTexts.h"
#include "framework/Settings.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

using H = ModbusHandler;

// Time-outs of unanswered requests shortened for a test that spends many of them.
class ShortLinkWaits {
public:
    ShortLinkWaits() { Timing::setLinkFloor(300); }
    ~ShortLinkWaits() { Timing::setLinkFloor(m_floor); }

private:
    const int m_floor = Timing::linkFloor();
};

class TestModbusHandlerFaults : public QObject, protected DriverSimFixture {
    Q_OBJECT

    // The driver connected over TCP to the calibrator in `mode`.
    bool connectInMode(DriverRig &rig, int mode)
    {
        if (!control(QStringLiteral("set I 0 %1").arg(mode)))
            return false;
        setUp(rig, QStringLiteral("tcp"));
        return rig.connectDevice(30000);
    }

    // Runs `action` to its reported end, which must be a failure; `logMark` and `commandMark`
    // are where the simulator's transcript and command log stood before it.
    bool runToFailure(DriverRig &rig, int action, int &logMark, int &commandMark)
    {
        logMark = m_sim.sim.mark();
        commandMark = m_sim.commandMark();
        const int from = rig.finished.size();
        return rig.driver.requestAction(action) &&
               TestSupport::waitFor([&] { return rig.indexOf(action, from) >= 0; }, 60000) &&
               rig.resultOf(action, from) == int(ModbusControl::resultError);
    }

    // Connected, the calibrator in no working mode, `action` requested under `fault` and stopped
    // from the overlay once a request of it went unanswered; the fault cleared after. `from` is
    // where the reports stood before the action.
    bool stopInSilence(DriverRig &rig, const QString &fault, int action, int &from)
    {
        setUp(rig, QStringLiteral("tcp"));
        if (!rig.connectDevice() || !control(QStringLiteral("set I 0 0")) || !rig.run(H::actReadStatus))
            return false;
        from = rig.finished.size();
        const int mark = m_sim.sim.mark();
        if (!control(fault) || !rig.driver.requestAction(action) ||
            !TestSupport::waitFor([&] { return m_sim.sim.logSince(mark).join(' ').contains("silent"); }))
            return false;
        rig.driver.onStopPressed();
        return control(QStringLiteral("clear"));
    }

private slots:
    void initTestCase() { QVERIFY(startSimulator()); }
    void cleanupTestCase() { stopSimulator(); }
    void init() { QVERIFY(resetSimulator()); }

    // A step that failed is never reported as success, even when later transfers worked.
    void failedStepFailsTheAction()
    {
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        const int from = rig.finished.size();
        // The four attempts of the first holding read (H17..26) are refused; H768.. reads fine.
        QVERIFY(control(QStringLiteral("exception 4 4 3")));
        QVERIFY(rig.run(H::actReadSettings));
        QCOMPARE(rig.resultOf(H::actReadSettings, from), int(ModbusControl::resultError));

        // Nested: actReadAll reports the failure of its nested settings read.
        const int from2 = rig.finished.size();
        QVERIFY(control(QStringLiteral("exception 4 4 3")));
        QVERIFY(rig.run(H::actReadAll));
        QCOMPARE(rig.resultOf(H::actReadInfo, from2), int(ModbusControl::resultOk));
        QCOMPARE(rig.resultOf(H::actReadSettings, from2), int(ModbusControl::resultError));
        QCOMPARE(rig.resultOf(H::actReadDateTime, from2), int(ModbusControl::resultOk));
        QCOMPARE(rig.resultOf(H::actReadAll, from2), int(ModbusControl::resultError));
    }

    // A settings write ends at its first write the calibrator leaves unanswered:
    // no value, mode or command goes out after it, and the write is named.
    void writeEndsAtTheFirstUnansweredWrite_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("silent");
        QTest::addColumn<int>("count");
        // First registers of the blocks that must stay as the calibrator holds them.
        QTest::addColumn<QList<int>>("untouched");
        QTest::newRow("reproduction, second block")
            << 6 << int(H::actEmulWriteSettings) << 80 << 59 << QList<int>{80, 1281, 1373, 1264, 1417};
        QTest::newRow("measurement, coefficients")
            << 5 << int(H::actMeasureWriteSettings) << 1373 << 44 << QList<int>{1373, 1264, 1417};
        QTest::newRow("verification, channel settings")
            << 0 << int(H::actVerificationWrite) << 80 << 59 << QList<int>{80, 1281, 1373, 1264, 1417};
        QTest::newRow("graduation, configuration")
            << 5 << int(H::actGraduationWrite) << 80 << 1 << QList<int>{80, 1281, 1373, 1264, 1417};
        QTest::newRow("configuration change, measurement")
            << 5 << int(H::actWriteConfigMode) << 80 << 1 << QList<int>{80, 1281, 1373, 1264, 1417};
        QTest::newRow("configuration change, no working mode")
            << 0 << int(H::actWriteConfigMode) << 80 << 1 << QList<int>{80, 1281, 1373, 1264, 1417};
        QTest::newRow("device settings, second block")
            << 0 << int(H::actWriteSettings) << 768 << 54 << QList<int>{768};
    }
    void writeEndsAtTheFirstUnansweredWrite()
    {
        QFETCH(int, mode);
        QFETCH(int, action);
        QFETCH(int, silent);
        QFETCH(int, count);
        QFETCH(QList<int>, untouched);
        DriverRig rig;
        QVERIFY(connectInMode(rig, mode));
        // Every block the driver holds gets values the calibrator does not hold.
        RegisterBlock *blocks[] = {&rig.device.blockMeasureSettings, &rig.device.blockChannelSettings,
                                   &rig.device.blockChannelConfig1,  &rig.device.blockChannelConfig2,
                                   &rig.device.blockChannelConfig3,  &rig.device.blockChannelConfig4,
                                   &rig.device.blockSettings,        &rig.device.blockSettings2};
        QVector<QVector<quint16>> before;
        for (RegisterBlock *b : blocks) {
            before.append(readHolding(b->start(), b->count()));
            QCOMPARE(before.last().size(), b->count());
            for (int i = 0; i < b->count(); ++i)
                b->setData(i, quint16(before.last().at(i) ^ 0x5A5A));
        }
        QVERIFY(control(QStringLiteral("silence -1 16 %1").arg(silent)));
        int mark = 0;
        int commandMark = 0;
        QVERIFY(runToFailure(rig, action, mark, commandMark));
        QCOMPARE(rig.driver.unwritten(), qMakePair(silent, count));
        QVERIFY(control(QStringLiteral("clear")));

        // At the far end: after the unanswered write only its own retries and reads.
        const QStringList log = m_sim.transcript(mark);
        const QString unanswered = QStringLiteral("16 %1 %2 silent").arg(silent).arg(count);
        const int at = log.indexOf(unanswered);
        QVERIFY2(at >= 0, qPrintable(log.join(QLatin1Char('|'))));
        for (int i = at; i < log.size(); ++i) {
            const QString &line = log.at(i);
            QVERIFY2(line == unanswered || line.startsWith(QLatin1String("3 ")) ||
                         line.startsWith(QLatin1String("4 ")),
                     qPrintable(log.mid(at).join(QLatin1Char('|'))));
        }
        const int commandsBefore =
            log.mid(0, at).filter(QRegularExpression(QStringLiteral("^16 0 1 "))).size();
        QCOMPARE(m_sim.commands().mid(commandMark).size(), commandsBefore);
        // Read by a second client: the blocks of the unanswered write and after it are as they were.
        for (int k = 0; k < int(sizeof blocks / sizeof blocks[0]); ++k) {
            RegisterBlock *b = blocks[k];
            if (untouched.contains(b->start()))
                QCOMPARE(readHolding(b->start(), b->count()), before.at(k));
        }
    }

    // The commands of a channel settings write end it the same way: the first one the calibrator
    // leaves unanswered is the last sent (no start of the mode after an unanswered leave), nothing
    // is read back, and the message names the command and those not sent.
    void writeEndsAtTheFirstUnansweredCommand_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("answered"); // command writes the calibrator still takes
        QTest::addColumn<QList<int>>("taken");
        QTest::addColumn<int>("unanswered");
        QTest::addColumn<QString>("text");
        QTest::newRow("reproduction, leave")
            << 6 << int(H::actEmulWriteSettings) << 0 << QList<int>{} << 3
            << "\nКалибратор принял значения параметров, но не подтвердил команду 3 (выход из режима).\n"
               "Команды после неё не отправлялись: 8 (запуск режима воспроизведения), 11 (применение "
               "конфигурации каналов).";
        QTest::newRow("reproduction, start")
            << 6 << int(H::actEmulWriteSettings) << 1 << QList<int>{3} << 8
            << "\nКалибратор принял значения параметров, но не подтвердил команду 8 (запуск режима "
               "воспроизведения).\nКоманды после неё не отправлялись: 11 (применение конфигурации каналов).";
        QTest::newRow("reproduction, apply")
            << 6 << int(H::actEmulWriteSettings) << 2 << QList<int>{3, 8} << 11
            << "\nКалибратор принял значения параметров, но не подтвердил команду 11 (применение "
               "конфигурации "
               "каналов).";
        QTest::newRow("measurement, start")
            << 5 << int(H::actMeasureWriteSettings) << 1 << QList<int>{3} << 7
            << "\nКалибратор принял значения параметров, но не подтвердил команду 7 (запуск режима "
               "измерений).\nКоманды после неё не отправлялись: 11 (применение конфигурации каналов).";
        // A configuration change applies only, and reads nothing back after it.
        QTest::newRow("configuration change, apply")
            << 5 << int(H::actWriteConfigMode) << 0 << QList<int>{} << 11
            << "\nКалибратор принял значения параметров, но не подтвердил команду 11 (применение "
               "конфигурации "
               "каналов).";
        // The verification's write applies only; its own commands after it are not sent either.
        QTest::newRow("verification, apply") << 0 << int(H::actVerificationWrite) << 0 << QList<int>{} << 11
                                             << "\nКалибратор принял значения параметров, но не подтвердил "
                                                "команду 11 (применение конфигурации "
                                                "каналов).";
    }
    void writeEndsAtTheFirstUnansweredCommand()
    {
        QFETCH(int, mode);
        QFETCH(int, action);
        QFETCH(int, answered);
        QFETCH(QList<int>, taken);
        QFETCH(int, unanswered);
        QFETCH(QString, text);
        DriverRig rig;
        QVERIFY(connectInMode(rig, mode));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.driver.actionPending(), 30000);
        if (answered > 0)
            QVERIFY(control(QStringLiteral("pass %1 16 0").arg(answered)));
        QVERIFY(control(QStringLiteral("silence -1 16 0")));
        int mark = 0;
        int commandMark = 0;
        QVERIFY(runToFailure(rig, action, mark, commandMark));
        QVERIFY(control(QStringLiteral("clear")));

        // At the far end: the commands taken, then the unanswered one's own attempts and reads only.
        QCOMPARE(m_sim.commands().mid(commandMark), taken);
        const QStringList log = m_sim.transcript(mark);
        int last = -1;
        for (int i = 0; i < log.size(); ++i)
            if (log.at(i).startsWith(QLatin1String("16 0 1 ")) && log.at(i).endsWith(QLatin1String("silent")))
                last = last < 0 ? i : last;
        QVERIFY2(last >= 0, qPrintable(log.join(QLatin1Char('|'))));
        for (int i = last; i < log.size(); ++i) {
            const QString &line = log.at(i);
            QVERIFY2(line == QLatin1String("16 0 1 silent") || line.startsWith(QLatin1String("3 1 1 ")) ||
                         line.startsWith(QLatin1String("4 ")),
                     qPrintable(log.mid(last).join(QLatin1Char('|'))));
        }
        // The attempts of one request (four) are all the silent command writes: no command after it.
        QCOMPARE(log.filter(QRegularExpression(QStringLiteral("^16 0 1 silent$"))).size(), 4);
        QCOMPARE(rig.driver.unwritten().first, -1);
        QCOMPARE(rig.driver.unansweredCommand(), unanswered);
        QVERIFY(rig.driver.writeStopped());
        QCOMPARE(rig.driver.unansweredCommandText(), text);
    }

    // A busy register that stays busy or reports 2 fails the command.
    void busyRegisterFailures_data()
    {
        QTest::addColumn<QString>("busy");
        QTest::newRow("stuck") << QStringLiteral("stuck");
        QTest::newRow("error") << QStringLiteral("error");
    }
    void busyRegisterFailures()
    {
        QFETCH(QString, busy);
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        QVERIFY(control(QStringLiteral("busy ") + busy));
        const int from = rig.finished.size();
        QVERIFY(rig.run(H::actSessionCloseOpen));
        QCOMPARE(rig.resultOf(H::actSessionCloseOpen, from), int(ModbusControl::resultError));
        // The session cannot be opened: the stop ends at once, without its status read.
        const int from2 = rig.finished.size();
        QVERIFY(rig.run(H::actStop));
        QCOMPARE(rig.resultOf(H::actStop, from2), int(ModbusControl::resultError));
        QCOMPARE(rig.indexOf(H::actReadStatus, from2), -1);
        QVERIFY(control(QStringLiteral("busy ok")));
        const int from3 = rig.finished.size();
        QVERIFY(rig.run(H::actSessionCloseOpen));
        QCOMPARE(rig.resultOf(H::actSessionCloseOpen, from3), int(ModbusControl::resultOk));
    }

    // A busy wait whose poll goes unanswered ends there: the calibrator is not asked again for
    // the rest of a wait that may be minutes long.
    void busyWaitEndsAtAnUnansweredPoll_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("coefficients saved (10 s)") << int(H::actCalibrationSave);
        QTest::newRow("calibration button (180 s)") << int(H::actCalibrationHandleButton);
    }
    void busyWaitEndsAtAnUnansweredPoll()
    {
        QFETCH(int, action);
        const ShortLinkWaits shorter;
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        QVERIFY(control(QStringLiteral("busy stuck")));
        QVERIFY(control(QStringLiteral("silence -1 3 1")));
        const int mark = m_sim.sim.mark();
        const int from = rig.finished.size();
        QVERIFY(rig.run(action, -1, 60000));
        QCOMPARE(rig.resultOf(action, from), int(ModbusControl::resultError));
        // One read and its retries.
        QVERIFY2(m_sim.sim.logSince(mark).filter(QStringLiteral("3 1 1 silent")).size() <= 4,
                 qPrintable(m_sim.sim.logSince(mark).join('\n')));
    }

    // The worker stopped while a long busy wait meets a silent calibrator: the rest of the action
    // sends nothing, the last steps try the leaving command once (with its retries), and the
    // worker ends.
    void stopDuringABusyWaitOnASilentLine()
    {
        const ShortLinkWaits shorter;
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        QVERIFY(control(QStringLiteral("busy stuck")));
        QVERIFY(rig.driver.requestAction(H::actCalibrationHandleButton));
        QVERIFY(TestSupport::waitFor([&] { return m_sim.sim.logSince(0).join(' ').contains("3 1 1 ok"); }));
        QVERIFY(control(QStringLiteral("silence -1")));
        const int mark = m_sim.sim.mark();
        QVERIFY(TestSupport::waitFor([&] { return m_sim.sim.logSince(mark).join(' ').contains("silent"); }));
        QSignalSpy finished(&rig.driver, &ExternalDeviceHandler::signalFinish);
        const int stopped = m_sim.sim.mark();
        rig.driver.stop();
        QVERIFY(finished.wait(60000));
        // At most the attempt under way, then the leaving command's four.
        QVERIFY2(m_sim.sim.logSince(stopped).size() <= 5, qPrintable(m_sim.sim.logSince(stopped).join('\n')));
        QVERIFY(!rig.driver.isOpen());
    }

    // Stop from the overlay: the running action is not reported, the chain runs
    // out and the driver takes the next request.
    void stopDuringChain()
    {
        DriverRig rig;
        int from = 0;
        // Writes go unanswered, so the action is still running when the stop comes.
        QVERIFY(stopInSilence(rig, QStringLiteral("silence -1 16"), H::actMeasureReadSettings, from));
        QVERIFY(TestSupport::waitFor(
            [&] { return rig.driver.nextAction() == 0 && rig.driver.currentAction() == 0; }));
        QCOMPARE(rig.indexOf(H::actMeasureReadSettings, from), -1);
        // The chain goes on with its status read, or with the disconnection when
        // the stop came after the action had chosen its follow-up.
        QVERIFY(TestSupport::waitFor([&] {
            return rig.indexOf(H::actReadStatus, from) >= 0 || rig.indexOf(H::actDisconnect, from) >= 0;
        }));
        if (!rig.device.isConnected())
            QVERIFY(rig.connectDevice());
        const int later = rig.finished.size();
        QVERIFY(rig.run(H::actReadInfo));
        QCOMPARE(rig.resultOf(H::actReadInfo, later), int(ModbusControl::resultOk));
        QVERIFY(TestSupport::waitFor([&] { return !rig.locks.isEmpty() && !rig.locks.last(); }));
    }

    // A stop during the read chain silences the nested action that saw it first;
    // the later nested actions and the chain itself still report.
    void stopDuringReadAll()
    {
        DriverRig rig;
        int from = 0;
        // Holding reads go unanswered: the settings read is still running when the stop comes.
        QVERIFY(stopInSilence(rig, QStringLiteral("silence -1 3"), H::actReadAll, from));
        QVERIFY(TestSupport::waitFor([&] { return rig.indexOf(H::actReadAll, from) >= 0; }));
        QCOMPARE(rig.actions(from), (QList<int>{H::actReadInfo, H::actReadStatus, H::actReadDateTime,
                                                H::actReadStatus, H::actReadAll}));
        QCOMPARE(rig.resultOf(H::actReadAll, from), int(ModbusControl::resultError));
    }

    // Shutdown leaves the working mode with commands 1, 3 and 2 and closes the link.
    void shutdownLeavesTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("commands");
        QTest::newRow("measurement") << 5 << QList<int>{1, 3, 2};
        QTest::newRow("calibration") << 4 << QList<int>{1, 3, 2};
        QTest::newRow("reproduction") << 6 << QList<int>{1, 3, 2};
        QTest::newRow("verification") << 8 << QList<int>{1, 3, 2};
        QTest::newRow("hart") << 7 << QList<int>{};
        QTest::newRow("no working mode") << 0 << QList<int>{};
    }
    void shutdownLeavesTheMode()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, commands);
        QVERIFY(control(QStringLiteral("set I 0 %1").arg(mode)));
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        const int mark = m_sim.commandMark();
        QSignalSpy finished(&rig.driver, &ExternalDeviceHandler::signalFinish);
        rig.driver.stop();
        QVERIFY(finished.wait(TestSupport::loadedMs(5000)));
        QCOMPARE(m_sim.commands().mid(mark), commands);
        QVERIFY(!rig.device.isConnected());
        QVERIFY(!rig.driver.isOpen());
    }

    // The connection type changed while an action holds the link is kept for the next connection.
    void linkChangeDuringAnActionIsKept()
    {
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        QVERIFY(control(QStringLiteral("busy stuck")));
        QVERIFY(rig.driver.requestAction(H::actCalibrationSave));
        QVERIFY(TestSupport::waitFor([&] { return rig.driver.currentAction() == H::actCalibrationSave; }));
        ModbusRtuSettings rtu;
        rtu.portName = m_pty.first();
        rig.driver.setRtuSettings(rtu);
        rig.driver.setMode(1);
        QVERIFY(TestSupport::waitFor([&] { return rig.driver.nextAction() == 0; }, TestSupport::loadedMs(8000)));
        QVERIFY(control(QStringLiteral("busy ok")));
        QCOMPARE(rig.driver.mode(), 1);
        const int from = rig.finished.size();
        QVERIFY(rig.run(H::actConnect));
        QCOMPARE(rig.resultOf(H::actConnect, from), int(ModbusControl::resultOk));
    }
};

QTEST_GUILESS_MAIN(TestModbusHandlerFaults)
#include "tst_ModbusHandlerFaults.moc"

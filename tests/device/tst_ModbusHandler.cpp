// The calibrator driver's queue, loop, connection, failures, stop and
// shutdown against the calibrator simulator over Modbus TCP and RTU.

#include "device/DriverRig.h"
#include "framework/GlobalTexts.h"
#include "framework/Settings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

using H = ModbusHandler;

class TestModbusHandler : public QObject {
    Q_OBJECT

private:
    SimRig m_sim;
    TestSupport::PtyPair m_pty;
    quint16 m_port = 0;
    int m_holdFd = -1;

    void setUp(DriverRig &rig, const QString &transport)
    {
        if (transport == QLatin1String("rtu"))
            rig.useRtu(m_pty.first());
        else
            rig.useTcp(m_port);
        rig.driver.start();
    }

    void addTransports()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("tcp") << QStringLiteral("tcp");
        QTest::newRow("rtu") << QStringLiteral("rtu");
    }

    bool control(const QString &c) { return m_sim.sim.control(c); }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.03);
        Settings::create(nullptr);
        QVERIFY(m_pty.start());
        m_holdFd = ::open(m_pty.first().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(m_holdFd >= 0);
        m_port = TestSupport::freeTcpPort();
        QVERIFY(m_sim.start({QStringLiteral("--tcp"), QString::number(m_port), QStringLiteral("--rtu"),
                             m_pty.second(), QStringLiteral("--mode"), QStringLiteral("5")}));
    }

    void cleanupTestCase()
    {
        m_sim.sim.stop();
        if (m_holdFd >= 0)
            ::close(m_holdFd);
        m_pty.stop();
        delete Settings::instance();
    }

    void init()
    {
        QVERIFY(control(QStringLiteral("clear")));
        QVERIFY(control(QStringLiteral("identity NAVU-7700")));
        QVERIFY(control(QStringLiteral("set I 0 5")));
    }

    // A calibrator with the right identity is connected and read in full, in order.
    void connectsAndReadsAll_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("expected");
        const QList<int> common = {H::actConnect,      H::actReadInfo,     H::actReadStatus,
                                   H::actReadSettings, H::actReadDateTime, H::actReadStatus};
        QTest::newRow("tcp measurement")
            << "tcp" << 5 << (common + QList<int>{H::actMeasureReadSettings, H::actReadAll});
        QTest::newRow("rtu measurement")
            << "rtu" << 5 << (common + QList<int>{H::actMeasureReadSettings, H::actReadAll});
        QTest::newRow("tcp reproduction")
            << "tcp" << 6 << (common + QList<int>{H::actEmulReadSettings, H::actReadAll});
        QTest::newRow("tcp calibration")
            << "tcp" << 4 << (common + QList<int>{H::actCalibrationRead, H::actReadAll});
        QTest::newRow("tcp no mode") << "tcp" << 0 << (common + QList<int>{H::actReadAll});
    }
    void connectsAndReadsAll()
    {
        QFETCH(QString, transport);
        QFETCH(int, mode);
        QFETCH(QList<int>, expected);
        QVERIFY(control(QStringLiteral("set I 0 %1").arg(mode)));
        DriverRig rig;
        QSignalSpy changed(&rig.device, &DeviceNavu::signalConnectionChanged);
        setUp(rig, transport);
        QVERIFY(rig.connectDevice());
        QVERIFY(rig.device.isConnected());
        QCOMPARE(rig.actions(), expected);
        for (const auto &f : qAsConst(rig.finished))
            QCOMPARE(f.second, int(ModbusControl::resultOk));
        QCOMPARE(rig.device.mode(), quint16(mode));
        // The simulator's model name and serial number landed in the information block.
        QCOMPARE(rig.device.blockInfo.dataString(0, 20), QStringLiteral("NAVU-7700"));
        QCOMPARE(rig.device.blockInfo.dataString(20, 20), QStringLiteral("00001234"));
        QVERIFY(changed.count() >= 1);
        QCOMPARE(changed.last().at(0).toBool(), true);
    }

    void refusesAnotherIdentity_data() { addTransports(); }
    void refusesAnotherIdentity()
    {
        QFETCH(QString, transport);
        QVERIFY(control(QStringLiteral("identity NAVU-7701")));
        DriverRig rig;
        QSignalSpy progress(&rig.driver, &ModbusControl::signalLockProgress);
        setUp(rig, transport);
        QVERIFY(rig.run(H::actConnect));
        QCOMPARE(rig.resultOf(H::actConnect), int(ModbusControl::resultInvalid));
        QVERIFY(!rig.device.isConnected());
        QCOMPARE(rig.actions(), QList<int>{H::actConnect});
        for (const QList<QVariant> &p : qAsConst(progress))
            QVERIFY(p.at(0).toInt() != 100);
    }

    // A peer that never answers ends the connection attempt with an error, soon.
    void silentPeerTimesOut_data() { addTransports(); }
    void silentPeerTimesOut()
    {
        QFETCH(QString, transport);
        QVERIFY(control(QStringLiteral("silence -1")));
        DriverRig rig;
        setUp(rig, transport);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(rig.run(H::actConnect, -1, 5000));
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(rig.resultOf(H::actConnect), int(ModbusControl::resultError));
        QVERIFY(!rig.device.isConnected());
        QVERIFY(rig.driver.errorCount() > 0);
    }

    void nobodyListening()
    {
        DriverRig rig;
        rig.useTcp(TestSupport::freeTcpPort());
        rig.driver.start();
        QVERIFY(rig.run(H::actConnect));
        QCOMPARE(rig.resultOf(H::actConnect), int(ModbusControl::resultError));
        QVERIFY(!rig.device.isConnected());
    }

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

    // A request made while a chain runs returns once the chain has ended.
    void requestWaitsForTheChain()
    {
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.driver.requestAction(H::actConnect));
        QVERIFY(rig.driver.requestAction(H::actReadStatus));
        QVERIFY(rig.device.isConnected());
        // The status read follows the whole chain.
        QVERIFY(TestSupport::waitFor([&] {
            const QList<int> a = rig.actions();
            return a.indexOf(H::actReadAll) >= 0 &&
                   a.lastIndexOf(H::actReadStatus) > a.indexOf(H::actReadAll);
        }));
    }

    void waitAndAcknowledge()
    {
        H driver;
        bool stop = true;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!driver.waitAction(H::actCalibrationRead, 100000, &stop));
        QVERIFY(timer.elapsed() < 1000);
        // Nobody acknowledges: time-out, and no waiter is left behind.
        QVERIFY(!driver.waitAction(H::actCalibrationRead, 200, nullptr));
        driver.actionDone(H::actCalibrationRead);
        std::thread acknowledger([&] {
            Timing::sleep(100);
            driver.actionDone(H::actCalibrationWrite);
            driver.actionDone(H::actCalibrationRead);
        });
        QVERIFY(driver.waitAction(H::actCalibrationRead, 20000, nullptr));
        acknowledger.join();
    }

    // Stop from the overlay: the running action is not reported, the chain runs
    // out and the driver takes the next request.
    void stopDuringChain()
    {
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        QVERIFY(control(QStringLiteral("set I 0 0")));
        QVERIFY(rig.run(H::actReadStatus));
        const int from = rig.finished.size();
        // Writes go unanswered, so the action is still running when the stop comes.
        const int mark = m_sim.sim.mark();
        QVERIFY(control(QStringLiteral("silence -1 16")));
        QVERIFY(rig.driver.requestAction(H::actMeasureReadSettings));
        QVERIFY(TestSupport::waitFor([&] { return m_sim.sim.logSince(mark).join(' ').contains("silent"); }));
        rig.driver.onStopPressed();
        QVERIFY(control(QStringLiteral("clear")));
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

    // Shutdown leaves the working mode with commands 1, 3 and 2 and closes the link.
    void shutdownLeavesTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("commands");
        QTest::newRow("measurement") << 5 << QList<int>{1, 3, 2};
        QTest::newRow("calibration") << 4 << QList<int>{1, 3, 2};
        QTest::newRow("hart") << 7 << QList<int>{};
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
        QVERIFY(finished.wait(5000));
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
        QVERIFY(TestSupport::waitFor([&] { return rig.driver.nextAction() == 0; }, 8000));
        QVERIFY(control(QStringLiteral("busy ok")));
        QCOMPARE(rig.driver.mode(), 1);
        const int from = rig.finished.size();
        QVERIFY(rig.run(H::actConnect));
        QCOMPARE(rig.resultOf(H::actConnect, from), int(ModbusControl::resultOk));
    }

    // The HART relay in mode 7: a 25-byte request goes out in 13 registers and its length,
    // and the answer (the simulator's modem echoes the frame) is handed back.
    void hartRelay()
    {
        QVERIFY(control(QStringLiteral("set I 0 7")));
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        QSignalSpy display(&rig.driver, &H::signalHartDisplay);
        const int mark = m_sim.sim.mark();
        QByteArray request;
        for (int i = 0; i < 25; ++i)
            request.append(char(0x80 + i));
        rig.driver.setHartRequest(request);
        QVERIFY(TestSupport::waitFor([&] { return rig.driver.hartAnswerReady(); }));
        QCOMPARE(rig.driver.hartAnswer(), request);
        const QStringList log = m_sim.transcript(mark);
        QVERIFY2(log.size() >= 2, qPrintable(log.join(QLatin1Char('|'))));
        QCOMPARE(log.at(0), QStringLiteral("16 1536 13 ok"));
        QCOMPARE(log.at(1), QStringLiteral("16 2048 1 ok"));
        QVERIFY(TestSupport::waitFor([&] { return display.count() == 2; }));
        QCOMPARE(display.at(0).at(1).toByteArray(), request);
    }

    // The sensor names and user units read with the channel settings replace the
    // dictionary's lists in the GUI thread, never under a reader there.
    void dictionaryListsReachTheGuiThread()
    {
        QVERIFY(control(QStringLiteral("set I 0 0")));
        QVERIFY(control(QStringLiteral("names1 Pt100 001A;Pt500 00FF;ТСМ-50М;ABC")));
        QVERIFY(control(QStringLiteral("names2 кПа;;МПа")));
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        GlobalTexts *t = GlobalTexts::instance();
        GlobalTexts::replaceList(&t->listSensors, {});
        GlobalTexts::replaceList(&t->listUserUnits, {});
        // Requested from another thread while this one processes no events.
        std::thread requester([&] { rig.driver.requestAction(H::actMeasureReadSettings); });
        requester.join();
        QElapsedTimer timer;
        timer.start();
        while ((rig.driver.nextAction() != 0 || rig.driver.currentAction() != 0) && timer.elapsed() < 5000)
            QThread::msleep(5);
        QVERIFY(GlobalTexts::listSnapshot(&t->listSensors).isEmpty());
        QVERIFY(TestSupport::waitFor([&] { return rig.indexOf(H::actMeasureReadSettings) >= 0; }));
        const QList<EnumItem> sensors = {{QStringLiteral("Pt100 001A   26"), 0},
                                         {QStringLiteral("Pt500 00FF   255"), 1},
                                         {QStringLiteral("ТСМ-50М"), 2},
                                         {QStringLiteral("ABC"), 3}};
        QCOMPARE(GlobalTexts::listSnapshot(&t->listSensors), sensors);
        const QList<EnumItem> units = {
            {QStringLiteral("кПа"), 0}, {QString(), 1}, {QStringLiteral("МПа"), 2}};
        QCOMPARE(GlobalTexts::listSnapshot(&t->listUserUnits), units);
    }

    // A number outside the catalogue is reported once and the loop returns to idle.
    void unknownActionIsReportedOnce()
    {
        QVERIFY(control(QStringLiteral("set I 0 0")));
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        const int from = rig.finished.size();
        QVERIFY(rig.run(99));
        QTest::qWait(100);
        QCOMPARE(rig.actions(from), QList<int>{99});
        QCOMPARE(rig.driver.currentAction(), int(H::actIdle));
    }

    // Between actions the loop polls only in the measuring modes.
    void idleLoopInCalibrationModeIsQuiet()
    {
        QVERIFY(control(QStringLiteral("set I 0 4")));
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        QTest::qWait(50);
        const int mark = m_sim.sim.mark();
        QTest::qWait(300);
        QCOMPARE(m_sim.sim.logSince(mark), QStringList());
        QCOMPARE(rig.driver.currentAction(), int(H::actIdle));
    }

    // Only the reproduced value write leaves the overlay unlocked.
    void lockFollowsTheAction()
    {
        QVERIFY(control(QStringLiteral("set I 0 0")));
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        QVERIFY(TestSupport::waitFor([&] { return !rig.locks.isEmpty() && !rig.locks.last(); }));
        rig.locks.clear();
        QVERIFY(rig.run(H::actEmulWriteValue));
        QTest::qWait(50);
        QCOMPARE(rig.locks, QList<bool>{});
        QVERIFY(rig.run(H::actReadStatus));
        QVERIFY(TestSupport::waitFor([&] { return rig.locks == QList<bool>({true, false}); }));
    }
};

QTEST_GUILESS_MAIN(TestModbusHandler)
#include "tst_ModbusHandler.moc"

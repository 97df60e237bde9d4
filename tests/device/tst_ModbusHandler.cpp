// The calibrator driver's queue, loop, connection and HART relay against the
// calibrator simulator over Modbus TCP and RTU.

#include "device/DriverRig.h"
#include "framework/GlobalTexts.h"
#include "framework/Settings.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using H = ModbusHandler;

class TestModbusHandler : public QObject, protected DriverSimFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(startSimulator()); }
    void cleanupTestCase() { stopSimulator(); }
    void init() { QVERIFY(resetSimulator()); }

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
        TestSupport::QueuedSpy changed(&rig.device, &DeviceNavu::signalConnectionChanged);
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
        TestSupport::QueuedSpy progress(&rig.driver, &ModbusControl::signalLockProgress);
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
        // Four attempts, each at least the link floor, then quiet windows.
        QVERIFY(rig.run(H::actConnect, -1, 30000));
        QVERIFY(timer.elapsed() < 30000);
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
        // A wait that ran out would take minutes: a loaded machine's stall is far below that.
        QVERIFY(!driver.waitAction(H::actCalibrationRead, 100000000, &stop));
        QVERIFY(timer.elapsed() < TestSupport::loadedMs(1000));
        // Nobody acknowledges: time-out, and no waiter is left behind.
        QVERIFY(!driver.waitAction(H::actCalibrationRead, 200, nullptr));
        driver.actionDone(H::actCalibrationRead);
        // Another thread acknowledges over and over until the wait has ended, so it
        // never matters which of the two threads comes first.
        const auto waitWhileAcknowledged = [&driver](int acknowledged, int timeoutMs) {
            std::atomic<bool> ended{false};
            std::thread acknowledger([&] {
                while (!ended.load()) {
                    driver.actionDone(acknowledged);
                    Timing::sleep(10);
                }
            });
            const bool done = driver.waitAction(H::actCalibrationRead, timeoutMs, nullptr);
            ended.store(true);
            acknowledger.join();
            return done;
        };
        // Another action's acknowledgement never ends the wait; its own does.
        QVERIFY(!waitWhileAcknowledged(H::actCalibrationWrite, 300));
        QVERIFY(waitWhileAcknowledged(H::actCalibrationRead, 20000));
    }

    // The HART relay in mode 7: a 25-byte request goes out in 13 registers and its length,
    // and the answer of the simulator's field device (polling address 0) is handed back.
    void hartRelay()
    {
        QVERIFY(control(QStringLiteral("set I 0 7")));
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.connectDevice());
        TestSupport::QueuedSpy display(&rig.driver, &H::signalHartDisplay);
        const int mark = m_sim.sim.mark();
        // Command 0 to polling address 0 behind 20 preambles; the check byte is the
        // XOR of delimiter, address, command and byte count.
        const QByteArray request = QByteArray(20, char(0xFF)) + QByteArray::fromHex("0280000082");
        rig.driver.setHartRequest(request);
        QVERIFY(TestSupport::waitFor([&] { return rig.driver.hartAnswerReady(); }));
        const QByteArray answer = rig.driver.hartAnswer();
        // Preambles, then the acknowledge of command 0 from address 0 with response code 0.
        const int start = answer.indexOf(char(0x06));
        QVERIFY2(start >= 2 && answer.left(start) == QByteArray(start, char(0xFF)),
                 answer.toHex().constData());
        QCOMPARE(answer.mid(start, 4).toHex(), QByteArray("06800018")); // 22 data bytes + 2
        QCOMPARE(answer.size(), start + 4 + 24 + 1);
        QCOMPARE(quint8(answer.at(start + 4)), quint8(0));
        quint8 check = 0;
        for (int k = start; k < answer.size() - 1; ++k)
            check ^= quint8(answer.at(k));
        QCOMPARE(check, quint8(answer.back()));
        const QStringList log = m_sim.transcript(mark);
        QVERIFY2(log.size() >= 2, qPrintable(log.join(QLatin1Char('|'))));
        QCOMPARE(log.at(0), QStringLiteral("16 1536 13 ok"));
        QCOMPARE(log.at(1), QStringLiteral("16 2048 1 ok"));
        QVERIFY(TestSupport::waitFor([&] { return display.count() == 2; }));
        QCOMPARE(display.at(0).at(1).toByteArray(), request);
        QCOMPARE(display.at(1).at(1).toByteArray(), answer);
    }

    // The sensor names and user units read with the channel settings replace the
    // dictionary's lists in the GUI thread, never under a reader there.
    void dictionaryListsReachTheGuiThread()
    {
        QVERIFY(control(QStringLiteral("set I 0 0")));
        QVERIFY(control(QStringLiteral("names1 Pt100 001A;Pt500 00FF;ТСМ-50М;ABC;Tc 1FF;Tc+1FF;Tc0x1F")));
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
        const QList<EnumItem> sensors = {
            {QStringLiteral("Pt100 001A   26"), 0}, {QStringLiteral("Pt500 00FF   255"), 1},
            {QStringLiteral("ТСМ-50М"), 2},         {QStringLiteral("ABC"), 3},
            {QStringLiteral("Tc 1FF"), 4},          {QStringLiteral("Tc+1FF"), 5},
            {QStringLiteral("Tc0x1F"), 6}};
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

    // Two threads requesting at once: every request told taken is carried out.
    void requestsFromTwoThreadsAreAllServed()
    {
        DriverRig rig;
        rig.driver.start();
        std::atomic<int> served[2] = {{0}, {0}};
        const int kinds[2] = {H::actReadMeasureArchive, H::actReadInfo};
        QObject::connect(
            &rig.driver, &H::signalActionFinished, &rig.driver,
            [&](int act, int) {
                for (int k = 0; k < 2; ++k) {
                    if (act == kinds[k])
                        served[k].fetch_add(1);
                }
            },
            Qt::DirectConnection);
        const double scale = Timing::scale();
        Timing::setScale(0.001);
        int taken[2] = {0, 0};
        auto requester = [&](int k) {
            for (int i = 0; i < 500; ++i) {
                if (rig.driver.requestAction(kinds[k]))
                    ++taken[k];
            }
        };
        std::thread first(requester, 0);
        std::thread second(requester, 1);
        first.join();
        second.join();
        const bool drained = TestSupport::waitFor(
            [&] { return rig.driver.nextAction() == 0 && rig.driver.currentAction() == H::actIdle; }, 30000);
        Timing::setScale(scale);
        QVERIFY(drained);
        QCOMPARE(taken[0], 500);
        QCOMPARE(taken[1], 500);
        QCOMPARE(served[0].load(), taken[0]);
        QCOMPARE(served[1].load(), taken[1]);
    }

    // A worker holding the request slot (about to store values and have them written) is served
    // before a request another thread makes meanwhile; one that lets go without a request lets
    // the other through.
    void heldSlotServesItsHolderFirst_data()
    {
        QTest::addColumn<bool>("holderRequests");
        QTest::newRow("holder's request") << true;
        QTest::newRow("holder lets go") << false;
    }
    void heldSlotServesItsHolderFirst()
    {
        QFETCH(bool, holderRequests);
        DriverRig rig;
        rig.driver.start();
        std::atomic<bool> held{false}, otherAsked{false}, otherTaken{false}, holderDone{false};
        std::thread holder([&] {
            rig.driver.holdSlotForCurrentThread();
            held.store(true);
            while (!otherAsked.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The other request waits meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (holderRequests)
                rig.driver.requestAction(H::actReadMeasureArchive);
            else
                rig.driver.releaseSlot();
            holderDone.store(true);
        });
        while (!held.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::thread other([&] {
            otherAsked.store(true);
            otherTaken.store(rig.driver.requestAction(H::actReadInfo));
        });
        bool takenEarly = false;
        while (!holderDone.load()) {
            takenEarly = takenEarly || otherTaken.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        holder.join();
        other.join();
        QVERIFY(!takenEarly);
        QVERIFY(otherTaken.load());
        QVERIFY(!rig.driver.slotHeld());
        QVERIFY(TestSupport::waitFor([&] { return rig.indexOf(H::actReadInfo) >= 0 && rig.driver.nextAction() == 0; },
                                     30000));
        if (holderRequests)
            QVERIFY(rig.indexOf(H::actReadMeasureArchive) >= 0 &&
                    rig.indexOf(H::actReadMeasureArchive) < rig.indexOf(H::actReadInfo));
        else
            QCOMPARE(rig.indexOf(H::actReadMeasureArchive), -1);
    }

    // A request taken only once the driver is idle: its preparation runs with no action under
    // way (a chain asked for just before has ended); a preparation that says no withdraws it.
    void requestWhenIdle_data()
    {
        QTest::addColumn<bool>("prepared");
        QTest::newRow("prepared") << true;
        QTest::newRow("withdrawn") << false;
    }
    void requestWhenIdle()
    {
        QFETCH(bool, prepared);
        DriverRig rig;
        setUp(rig, QStringLiteral("tcp"));
        QVERIFY(rig.driver.requestAction(H::actConnect));
        bool idle = false;
        int preparations = 0;
        const bool taken = rig.driver.requestAction(H::actReadInfo, [&] {
            ++preparations;
            idle = rig.driver.currentAction() == H::actIdle && rig.driver.nextAction() == 0;
            return prepared;
        });
        QCOMPARE(taken, prepared);
        QCOMPARE(preparations, 1);
        QVERIFY(idle);
        if (prepared) {
            // After the whole connect chain, not inside it.
            QVERIFY(TestSupport::waitFor([&] {
                const int all = rig.indexOf(H::actReadAll);
                return all >= 0 && rig.indexOf(H::actReadInfo, all + 1) > all;
            }));
        } else {
            QCOMPARE(rig.driver.nextAction(), int(H::actIdle));
        }
    }

    // A driver that has ended takes no request, and says so at once.
    void endedDriverRefusesAtOnce()
    {
        DriverRig rig;
        rig.driver.start();
        QVERIFY(rig.run(H::actReadMeasureArchive));
        rig.driver.stopAndWait();
        // At the real time scale a request that waited for the slot would take minutes: a loaded
        // machine's stall is far below that.
        const double scale = Timing::scale();
        Timing::setScale(1.0);
        QElapsedTimer clock;
        clock.start();
        const bool taken = rig.driver.requestAction(H::actReadMeasureArchive);
        const qint64 took = clock.elapsed();
        Timing::setScale(scale);
        QVERIFY(!taken);
        QVERIFY(took < TestSupport::loadedMs(1000));
        QCOMPARE(rig.driver.nextAction(), int(H::actIdle));
    }
};

QTEST_GUILESS_MAIN(TestModbusHandler)
#include "tst_ModbusHandler.moc"

// The Modbus master against the calibrator simulator, over Modbus TCP on the
// loopback and Modbus RTU on a pseudo-terminal pair.

#include "Source/Protocols/Modbus/JobMaster.h"
#include "Source/Protocols/Modbus/ModbusControl.h"
#include "Source/Protocols/Modbus/NavuSimProcess.h"
#include "framework/Timing.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the Modbus master against one simulator process and checks both sides of the exchange: the
// results the master reports and the requests the simulator logged. A test builds its own
// JobMaster, opens the link through open(), then does its Modbus calls inside run(), bringing
// results out through captured variables. Before the calls it takes a mark in the simulator's log,
// so that logSince() yields just the requests made after it. The simulator and the pseudo-terminal
// pair are shared by the whole run, which is why init() clears the simulator before a test. Tests
// with a transport column run once over TCP and once over RTU.
class TestModbusControl : public QObject {
    Q_OBJECT

private:
    NavuSimProcess m_sim;
    // first() is the master's end of the line, second() is handed to the simulator.
    TestSupport::PtyPair m_pty;
    quint16 m_port = 0;
    // Stays -1 until initTestCase() has opened the port, which cleanupTestCase() relies on.
    int m_holdFd = -1;

    // A master set up for the transport, its link open (in the worker thread).
    bool open(JobMaster &m, const QString &transport)
    {
        // Mode 1 is the serial line, mode 0 is TCP.
        m.setMode(transport == QLatin1String("rtu") ? 1 : 0);
        m.setTcpSettings({QStringLiteral("127.0.0.1"), m_port});
        ModbusRtuSettings rtu;
        rtu.portName = m_pty.first();
        m.setRtuSettings(rtu);
        bool opened = false;
        // Two failures are kept apart until here: run() not carrying out the job, and the job
        // finding that the link did not open. Either one makes open() return false.
        if (!m.run([&] { opened = m.openConnection(true); }))
            return false;
        return opened;
    }

    // Called from the _data functions; a test using it runs once for each of the two rows and
    // fetches the transport by the column name.
    void addTransports()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("tcp") << QStringLiteral("tcp");
        QTest::newRow("rtu") << QStringLiteral("rtu");
    }

private slots:
    void initTestCase()
    {
        // Set before the simulator and any master exist, so that the whole run uses the shortened
        // times. Tests that need other values change them through guards in their own scope.
        Timing::setScale(0.1);
        // The pair has to exist before the simulator starts, as the path of its second end is one
        // of the simulator's arguments.
        QVERIFY(m_pty.start());
        // Keep one end held so that the pair survives the master closing its link.
        m_holdFd = ::open(m_pty.first().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(m_holdFd >= 0);
        // TCP port 0 leaves the choice of a free port to the system; the real number is asked for
        // afterwards with port().
        QVERIFY(m_sim.start(
            {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--rtu"), m_pty.second()}));
        m_port = m_sim.port();
        QVERIFY(m_port != 0);
    }

    void cleanupTestCase()
    {
        m_sim.stop();
        // QtTest calls this also when initTestCase() has failed, so the descriptor may never have
        // been opened.
        if (m_holdFd >= 0)
            ::close(m_holdFd);
        m_pty.stop();
    }

    // QtTest runs this before a test function and again before each of its data rows. Faults left
    // over from one row, such as an unused "short" or an endless "silence", so do not reach the
    // next.
    void init() { QVERIFY(m_sim.control(QStringLiteral("clear"))); }

    void readsInChunksOf125_data() { addTransports(); }
    void readsInChunksOf125()
    {
        QFETCH(QString, transport);
        // The marked registers sit at the chunk borders: 1000 is the first, 1124 and 1125 lie on
        // both sides of the first cut (1000 + 125), and 1510 is the last (1000 + 510). A chunk
        // stored at a wrong offset would move one of them.
        QVERIFY(m_sim.control(QStringLiteral("set I 1000 0x1111")));
        QVERIFY(m_sim.control(QStringLiteral("set I 1124 0x2222 0x3333")));
        QVERIFY(m_sim.control(QStringLiteral("set I 1510 0xABCD")));
        JobMaster m;
        QVERIFY(open(m, transport));
        QStringList info;
        connect(&m, &ModbusControl::signalModbusInfo, this, [&](const QString &t) { info.append(t); });
        RegisterBlock block(1000, 511, RegisterBlock::Input);
        const int mark = m_sim.mark();
        bool ok = false;
        QVERIFY(m.run([&] { ok = m.readRegistersGroup(&block); }));
        QVERIFY(ok);
        QCOMPARE(m.lastResult(), int(ModbusControl::resultOk));
        // A log entry is function, start address, count and outcome. 511 registers make four
        // chunks of 125 and a rest of 11, and the last chunk starts at 1000 + 4 * 125 = 1500.
        QCOMPARE(m_sim.logSince(mark), QStringList({"4 1000 125 ok", "4 1125 125 ok", "4 1250 125 ok",
                                                    "4 1375 125 ok", "4 1500 11 ok"}));
        // A read announces what is still to come, this chunk included: 511, then 511 - 125 = 386,
        // down to 11. A write announces the size of the chunk instead, see writesInChunksOf123().
        QCOMPARE(info, QStringList({"Чтение регистров (511)...", "Чтение регистров (386)...",
                                    "Чтение регистров (261)...", "Чтение регистров (136)...",
                                    "Чтение регистров (11)..."}));
        QCOMPARE(block.data(0), quint16(0x1111));
        QCOMPARE(block.data(124), quint16(0x2222)); // last of the first chunk
        QCOMPARE(block.data(125), quint16(0x3333)); // first of the second
        QCOMPARE(block.data(510), quint16(0xABCD));
    }

    void holdingBlockReadWithFunction03_data() { addTransports(); }
    void holdingBlockReadWithFunction03()
    {
        QFETCH(QString, transport);
        JobMaster m;
        QVERIFY(open(m, transport));
        RegisterBlock block(5000, 300, RegisterBlock::Holding);
        const int mark = m_sim.mark();
        bool ok = false;
        // The count limits the read to the first 130 of the block's 300 registers, hence 125 + 5.
        // The block's type picks the function: 3 for Holding, 4 for Input.
        QVERIFY(m.run([&] { ok = m.readRegistersGroup(&block, 130); }));
        QVERIFY(ok);
        QCOMPARE(m_sim.logSince(mark), QStringList({"3 5000 125 ok", "3 5125 5 ok"}));
    }

    void writesInChunksOf123_data() { addTransports(); }
    void writesInChunksOf123()
    {
        QFETCH(QString, transport);
        JobMaster m;
        QVERIFY(open(m, transport));
        QStringList info;
        connect(&m, &ModbusControl::signalModbusInfo, this, [&](const QString &t) { info.append(t); });
        RegisterBlock block(3000, 512, RegisterBlock::Holding);
        // The values differ from register to register and stay within 16 bits (the last is 511 * 7
        // + 1 = 3578), so a swapped or shifted chunk shows up when they are read back.
        for (int i = 0; i < 512; ++i)
            block.setData(i, quint16(i * 7 + 1));
        const int mark = m_sim.mark();
        bool ok = false;
        QVERIFY(m.run([&] { ok = m.writeRegisters(&block); }));
        QVERIFY(ok);
        // A write request takes at most 123 registers, two fewer than a read: 512 = 4 * 123 + 20.
        QCOMPARE(m_sim.logSince(mark), QStringList({"16 3000 123 ok", "16 3123 123 ok", "16 3246 123 ok",
                                                    "16 3369 123 ok", "16 3492 20 ok"}));
        QCOMPARE(info, QStringList({"Запись регистров (123)...", "Запись регистров (123)...",
                                    "Запись регистров (123)...", "Запись регистров (123)...",
                                    "Запись регистров (20)..."}));
        // What the simulator stored, read back in one pass.
        RegisterBlock back(3000, 512, RegisterBlock::Holding);
        QVERIFY(m.run([&] { ok = m.readRegistersGroup(&back); }));
        QVERIFY(ok);
        for (int i = 0; i < 512; ++i)
            QCOMPARE(back.data(i), quint16(i * 7 + 1));
    }

    void writeWithOffsetAndRange_data() { addTransports(); }
    void writeWithOffsetAndRange()
    {
        QFETCH(QString, transport);
        JobMaster m;
        QVERIFY(open(m, transport));
        // The block covers registers 1281 to 1372.
        RegisterBlock block(1281, 92, RegisterBlock::Holding);
        const int mark = m_sim.mark();
        bool a = false, b = false, c = false, d = false, e = false;
        QVERIFY(m.run([&] {
            // Arguments are offset and count, so this sends register 1282 alone.
            a = m.writeRegisters(&block, 1, 1);
            // Takes register addresses, not offsets, and the end is not included: 1328 to 1332
            // sends four registers.
            b = m.writeRegisterRange(&block, 1328, 1332);
            // Sends the whole block of 92, whereas writeRegister() below sends just the first
            // register, with function 6.
            c = m.writeRegisterValue(&block, 0x55);
            d = m.writeRegister(&block);
            // Offset 90 is register 1371, which leaves 92 - 90 = 2 registers.
            e = m.writeRegisters(&block, 90); // no count: to the block's end
        }));
        QVERIFY(a && b && c && d && e);
        QCOMPARE(m_sim.logSince(mark), QStringList({"16 1282 1 ok", "16 1328 4 ok", "16 1281 92 ok",
                                                    "6 1281 1 ok", "16 1371 2 ok"}));
    }

    // A clean read of the 300 registers takes three requests. Three failures are made good by
    // three more, giving 6; the fourth failure ends the call, giving 4 when they all hit the first
    // chunk.
    void retries_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("requests");
        for (const QString &t : {QStringLiteral("tcp"), QStringLiteral("rtu")}) {
            const QByteArray p = t.toLatin1() + ": ";
            QTest::newRow(p + "three short answers") << t << QStringList{"short 3"} << true << 6;
            QTest::newRow(p + "fourth short answer") << t << QStringList{"short 4"} << false << 4;
            QTest::newRow(p + "three exceptions") << t << QStringList{"exception 4 3"} << true << 6;
            QTest::newRow(p + "three damaged answers") << t << QStringList{"corrupt 3"} << true << 6;
            QTest::newRow(p + "fourth damaged answer") << t << QStringList{"corrupt 4"} << false << 4;
            // Faults are used up in the order given: chunk 1 passes, chunk 2 fails once and
            // passes, chunk 3 fails twice and then passes, which is 1 + 2 + 3 = 6 requests.
            QTest::newRow(p + "failures on different chunks")
                << t << QStringList{"pass 1", "short 1", "pass 1", "short 2"} << true << 6;
            // The allowance of three failures belongs to the whole call, not to a chunk: one
            // failure on chunk 2 and three on chunk 3 make four, so the read ends after 1 + 2 + 3
            // = 6 requests.
            QTest::newRow(p + "fourth failure on another chunk")
                << t << QStringList{"pass 1", "short 1", "pass 1", "short 3"} << false << 6;
        }
        QTest::newRow("tcp: silent three times") << "tcp" << QStringList{"silence 3"} << true << 6;
        QTest::newRow("rtu: silent four times") << "rtu" << QStringList{"silence 4"} << false << 4;
    }
    void retries()
    {
        QFETCH(QString, transport);
        QFETCH(QStringList, faults);
        QFETCH(bool, succeeds);
        QFETCH(int, requests);
        // Only a call that waits out every attempt gets the faster clock.
        const bool silent = faults.first().startsWith(QLatin1String("silence"));
        // In the other rows the guards are given the current values and so change nothing. Rows
        // that must succeed keep the normal clock, since a real answer has to arrive within the
        // time-out.
        ScaleGuard fast(silent && !succeeds ? 0.03 : Timing::scale());
        LinkFloorGuard floor(silent && !succeeds ? 100 : Timing::linkFloor());
        JobMaster m;
        QVERIFY(open(m, transport));
        // Faults are armed after the link is open and before the mark is taken, so the log counts
        // the requests of the read alone.
        for (const QString &f : faults)
            QVERIFY(m_sim.control(f));
        RegisterBlock block(2000, 300, RegisterBlock::Holding); // 125 + 125 + 50
        const int errorsBefore = m.errorCount();
        const int mark = m_sim.mark();
        // Starts as the opposite of the expected result, so a job that never sets it cannot pass.
        bool ok = !succeeds;
        QVERIFY(m.run([&] { ok = m.readRegistersGroup(&block); }));
        QCOMPARE(ok, succeeds);
        // The simulator logs a request as it reads it: on a loaded machine a silent device's last
        // one may be read after the wait for its answer has run out here.
        if (silent)
            QTRY_VERIFY_WITH_TIMEOUT(m_sim.logSince(mark).size() >= requests, TestSupport::loadedMs(2000));
        QCOMPARE(m_sim.logSince(mark).size(), requests);
        QCOMPARE(m.lastResult(), int(succeeds ? ModbusControl::resultOk : ModbusControl::resultError));
        // A failed call counts as one error however many attempts it made, and failures that a
        // retry made good do not count.
        QCOMPARE(m.errorCount(), errorsBefore + (succeeds ? 0 : 1));
    }

    void writeRetries_data() { addTransports(); }
    void writeRetries()
    {
        QFETCH(QString, transport);
        JobMaster m;
        QVERIFY(open(m, transport));
        RegisterBlock block(4000, 10, RegisterBlock::Holding);
        // The numbers are the exception code, how many times it is given, and the function it
        // applies to. Three times is within the allowance, so this write still succeeds.
        QVERIFY(m_sim.control(QStringLiteral("exception 4 3 16")));
        bool ok = false;
        QVERIFY(m.run([&] { ok = m.writeRegisters(&block); }));
        QVERIFY(ok);
        // The fourth exception ends the write, as it does for reads.
        QVERIFY(m_sim.control(QStringLiteral("exception 6 4 16")));
        int mark = m_sim.mark();
        QVERIFY(m.run([&] { ok = m.writeRegisters(&block); }));
        QVERIFY(!ok);
        QCOMPARE(m_sim.logSince(mark).size(), 4);
        QCOMPARE(m.lastResult(), int(ModbusControl::resultError));
        // The same limit holds for the single-register write, which goes out with function 6 and
        // so needs a fault of its own.
        QVERIFY(m_sim.control(QStringLiteral("exception 6 4 6")));
        mark = m_sim.mark();
        QVERIFY(m.run([&] { ok = m.writeRegister(&block); }));
        QVERIFY(!ok);
        QCOMPARE(m_sim.logSince(mark), QStringList({"6 4000 1 exception:6", "6 4000 1 exception:6",
                                                    "6 4000 1 exception:6", "6 4000 1 exception:6"}));
    }

    void stopFlagSendsNothing_data() { addTransports(); }
    void stopFlagSendsNothing()
    {
        QFETCH(QString, transport);
        JobMaster m;
        QVERIFY(open(m, transport));
        RegisterBlock block(100, 20, RegisterBlock::Holding);
        // Set after opening the link, so it is the requests that are refused and not the
        // connection.
        m.setStopRequested(true);
        const int errors = m.errorCount();
        const int mark = m_sim.mark();
        bool r = true, w = true, w1 = true;
        QVERIFY(m.run([&] {
            r = m.readRegistersGroup(&block);
            w = m.writeRegisters(&block);
            w1 = m.writeRegister(&block);
        }));
        QVERIFY(!r && !w && !w1);
        // Calls refused because of the stop flag count as errors, one each, although nothing was
        // sent.
        QCOMPARE(m.errorCount(), errors + 3);
        QCOMPARE(m.lastResult(), int(ModbusControl::resultError));
        // Give a stray frame the time to arrive before looking.
        QTest::qWait(50);
        QCOMPARE(m_sim.logSince(mark), QStringList());
    }

    // Unlike the stop request, a cleared running flag lets the first chunk through and then ends
    // the call as failed. With setFinishing(true) calls run to their end again, so that several
    // chunks can still be sent during shutdown.
    void clearedRunningFlag_data() { addTransports(); }
    void clearedRunningFlag()
    {
        QFETCH(QString, transport);
        JobMaster m;
        QVERIFY(open(m, transport));
        RegisterBlock block(6000, 300, RegisterBlock::Holding);
        bool read = true, write = true, finishingWrite = false, finishingRead = false;
        int mark = m_sim.mark();
        QStringList readLog, writeLog;
        QVERIFY(m.run([&] {
            m.stop(); // as the main window does at shutdown
            read = m.readRegistersGroup(&block);
            // The log is read and a new mark taken inside the job, between the calls, so that the
            // requests of each part can be told apart.
            readLog = m_sim.logSince(mark);
            mark = m_sim.mark();
            write = m.writeRegisters(&block);
            writeLog = m_sim.logSince(mark);
            mark = m_sim.mark();
            m.setFinishing(true);
            finishingWrite = m.writeRegisters(&block);
            finishingRead = m.readRegistersGroup(&block);
        }));
        QVERIFY(!read);
        QCOMPARE(readLog, QStringList({"3 6000 125 ok"}));
        QVERIFY(!write);
        QCOMPARE(writeLog, QStringList({"16 6000 123 ok"}));
        QVERIFY(finishingWrite);
        QVERIFY(finishingRead);
        // The full pattern for 300 registers: 123 + 123 + 54 when writing, 125 + 125 + 50 when
        // reading.
        QCOMPARE(m_sim.logSince(mark), QStringList({"16 6000 123 ok", "16 6123 123 ok", "16 6246 54 ok",
                                                    "3 6000 125 ok", "3 6125 125 ok", "3 6250 50 ok"}));
    }

    void countsOutsideTheBlock()
    {
        JobMaster m;
        QVERIFY(open(m, QStringLiteral("tcp")));
        RegisterBlock block(100, 10, RegisterBlock::Holding);
        const int mark = m_sim.mark();
        bool tooMany = true, zero = false, past = true, before = true;
        QStringList progress;
        m.beginProgress(10);
        connect(&m, &ModbusControl::signalLockProgress, this,
                [&](int v) { progress.append(QString::number(v)); });
        // Has to be registered before the job runs. QtTest also fails the test if the message does
        // not appear, so this checks the warning as well as hiding it.
        QTest::ignoreMessage(QtWarningMsg, "readRegistersGroup OUT OF LIMITS 10 11");
        QVERIFY(m.run([&] {
            tooMany = m.readRegistersGroup(&block, 11);
            zero = m.readRegistersGroup(&block, 0);
            // Offset 5 plus 6 registers reaches 11, one past the block's 10.
            past = m.writeRegisters(&block, 5, 6);
            // Address 99 lies before the block's first register, 100.
            before = m.writeRegisterRange(&block, 99, 101);
        }));
        QVERIFY(!tooMany);
        QVERIFY(zero);
        QVERIFY(!past);
        QVERIFY(!before);
        // Counts outside the block are turned away before anything is sent, and unlike link
        // failures they leave the error count and the last result alone.
        QCOMPARE(m.errorCount(), 0);
        QCOMPARE(m.lastResult(), int(ModbusControl::resultOk));
        // With 10 steps announced a step is 10 percent; the three refused calls make none.
        QCOMPARE(progress, QStringList({"10"})); // the empty read is one step
        QCOMPARE(m_sim.logSince(mark), QStringList());
    }

    void nameLists_data() { addTransports(); }
    void nameLists()
    {
        QFETCH(QString, transport);
        QVERIFY(m_sim.control(QStringLiteral("names1 Pt100 001A;ТСМ-50М;;Cu100")));
        QVERIFY(m_sim.control(QStringLiteral("names2 кПа;;мм рт.ст.")));
        JobMaster m;
        QVERIFY(open(m, transport));
        RegisterBlock list1(1421, 18, RegisterBlock::Holding);
        RegisterBlock list2(1486, 32, RegisterBlock::Holding);
        QList<EnumItem> sensors, units;
        QStringList unitsDropEmpty;
        int mark = m_sim.mark();
        bool ok1 = false, ok2 = false, ok3 = false;
        QVERIFY(m.run([&] {
            // The last argument says whether empty entries are kept. With false the list ends at
            // the first empty name, with true it goes on past it.
            ok1 = m.readItemList(&list1, &sensors, false);
            ok2 = m.readItemList(&list2, &units, true);
            ok3 = m.readTextList(&list2, &unitsDropEmpty, false);
        }));
        QVERIFY(ok1 && ok2 && ok3);
        QCOMPARE(sensors.size(), 2); // the empty third entry ends the list
        QCOMPARE(sensors[0].text, QStringLiteral("Pt100 001A"));
        QCOMPARE(sensors[1].text, QStringLiteral("ТСМ-50М"));
        QCOMPARE(int(sensors[1].code), 1);
        QCOMPARE(units.size(), 3);
        QCOMPARE(units[1].text, QString());
        QCOMPARE(units[2].text, QStringLiteral("мм рт.ст."));
        // The code is the position in the device's list, counted across the empty entry.
        QCOMPARE(int(units[2].code), 2);
        // The same device list as units, but cut at its empty second entry.
        QCOMPARE(unitsDropEmpty, QStringList({QStringLiteral("кПа")}));
        const QStringList log = m_sim.logSince(mark);
        // Names come one at a time: a read of the whole block alternates with a write to its
        // second register, 1422. Two names and the empty one that ends the list take three reads.
        QCOMPARE(log.mid(0, 5), QStringList({"3 1421 18 ok", "16 1422 1 ok", "3 1421 18 ok", "16 1422 1 ok",
                                             "3 1421 18 ok"}));

        // Same texts: the list is kept (codes untouched); a failure leaves it unchanged.
        for (EnumItem &i : sensors)
            i.code = 9;
        QVERIFY(m.run([&] { ok1 = m.readItemList(&list1, &sensors, false); }));
        QVERIFY(ok1);
        QCOMPARE(int(sensors[0].code), 9);
        QVERIFY(m_sim.control(QStringLiteral("names1 A;B;C")));
        // Four exceptions on function 3 use up the attempts of the first read, so the three new
        // names never arrive and the old list of two has to remain.
        QVERIFY(m_sim.control(QStringLiteral("exception 4 4 3")));
        QVERIFY(m.run([&] { ok1 = m.readItemList(&list1, &sensors, false); }));
        QVERIFY(!ok1);
        QCOMPARE(sensors.size(), 2);
        QCOMPARE(sensors[0].text, QStringLiteral("Pt100 001A"));
    }

    void progressSteps()
    {
        JobMaster m;
        QVERIFY(open(m, QStringLiteral("tcp")));
        QList<int> progress;
        connect(&m, &ModbusControl::signalLockProgress, this, [&](int v) { progress.append(v); });
        RegisterBlock block(10, 3, RegisterBlock::Holding);
        m.beginProgress(3);   // 333 per mille a step
        m.beginProgress(100); // ignored while counting
        QVERIFY(m.run([&] {
            // Four reads and a write are five calls against three announced steps; the calls
            // beyond the third report nothing.
            for (int i = 0; i < 4; ++i)
                m.readRegistersGroup(&block);
            m.writeRegisters(&block);
        }));
        // The sums 333, 666 and 999 per mille are cut down to whole percents. Had the second
        // beginProgress() counted, a step would be 1 percent.
        QCOMPARE(progress, QList<int>({33, 66, 99}));
        m.setProgressActive(false);
        progress.clear();
        QVERIFY(m.run([&] { m.readRegistersGroup(&block); }));
        QCOMPARE(progress, QList<int>());
    }

    void silentPeerTimesOut_data() { addTransports(); }
    void silentPeerTimesOut()
    {
        QFETCH(QString, transport);
        JobMaster m;
        RegisterBlock block(1, 10, RegisterBlock::Input);
        bool ok = true;
        {
            // Nothing is meant to answer: the link may time out early.
            ScaleGuard fast(0.05);
            LinkFloorGuard floor(100);
            QVERIFY(open(m, transport));
            // A count of -1 has no end: the simulator stays silent until the "clear" below.
            QVERIFY(m_sim.control(QStringLiteral("silence -1")));
            QElapsedTimer t;
            t.start();
            QVERIFY(m.run([&] { ok = m.readRegistersGroup(&block); }));
            const qint64 elapsed = t.elapsed();
            QVERIFY(!ok);
            // Four attempts, each waiting the response time-out; a retry asks the
            // same, so it need not wait for the line to fall quiet first.
            const qint64 timeout = Timing::linkUs(ModbusControl::LinkTimeoutUs) / 1000;
            // Taken while both guards are in force, so the bounds follow the same shortened
            // time-out as the master. The upper bound leaves five seconds for a loaded machine.
            const qint64 least = 4 * timeout;
            QVERIFY2(elapsed >= least, qPrintable(QString::number(elapsed)));
            QVERIFY2(elapsed < least + 5000, qPrintable(QString::number(elapsed)));
            // Silence alone is a failed request, not a lost link; compare droppedConnection().
            QVERIFY(!m.linkLost());
        }
        QVERIFY(m_sim.control(QStringLiteral("clear")));
        // The guards are gone here, so the reopened link gets the normal time-out and a real
        // answer has time to arrive.
        QVERIFY(open(m, transport));
        QVERIFY(m.run([&] { ok = m.readRegistersGroup(&block); }));
        QVERIFY(ok);
        QCOMPARE(block.dataString(0, 9), QStringLiteral("NAVU-7700"));
    }

    void droppedConnection()
    {
        JobMaster m;
        QVERIFY(open(m, QStringLiteral("tcp")));
        QVERIFY(m_sim.control(QStringLiteral("drop 1")));
        RegisterBlock block(1, 10, RegisterBlock::Input);
        bool ok = true, lost = false, stillOpen = true, reopened = false, again = false;
        const int mark = m_sim.mark();
        QStringList log;
        QVERIFY(m.run([&] {
            ok = m.readRegistersGroup(&block);
            // The link's state and the log are taken before openConnection(), as the reopening
            // clears the lost mark and the next read adds to the log.
            lost = m.linkLost();
            stillOpen = m.isOpen();
            log = m_sim.logSince(mark);
            reopened = m.openConnection(true);
            again = m.readRegistersGroup(&block);
        }));
        QVERIFY(!ok);
        // A closed connection is no reason to ask again: the link is closed at once.
        QVERIFY(lost);
        QVERIFY(!stillOpen);
        // One entry proves that there was no retry.
        QCOMPARE(log, QStringList({"4 1 10 drop"}));
        QVERIFY(reopened);
        QVERIFY(again);
        QVERIFY(!m.linkLost());
    }

    void openAndClose()
    {
        JobMaster m;
        QList<int> progress;
        QList<int> modes;
        connect(&m, &ModbusControl::signalLockProgress, this, [&](int v) { progress.append(v); });
        connect(&m, &ModbusControl::signalLockMode, this, [&](uchar v) { modes.append(v); });
        m.setTcpSettings({QStringLiteral("127.0.0.1"), TestSupport::freeTcpPort()}); // nobody listens
        bool ok = true;
        QVERIFY(m.run([&] { ok = m.openConnection(true); }));
        QVERIFY(!ok);
        QVERIFY(!m.isOpen());
        // A failed open reports progress 0 and lock mode 1, once each; the close further down
        // reports 100.
        QCOMPARE(progress, QList<int>({0}));
        QCOMPARE(modes, QList<int>({1}));

        m.setMode(1);
        ModbusRtuSettings rtu;
        rtu.portName = QStringLiteral("/nonexistent/tty");
        m.setRtuSettings(rtu);
        QVERIFY(m.run([&] { ok = m.openConnection(true); }));
        QVERIFY(!ok);
        QVERIFY(!m.isOpen());

        QVERIFY(open(m, QStringLiteral("tcp")));
        QVERIFY(m.isOpen());
        progress.clear();
        // With false the call closes the link, and closing counts as success.
        QVERIFY(m.run([&] { ok = m.openConnection(false); }));
        QVERIFY(ok);
        QVERIFY(!m.isOpen());
        QCOMPARE(progress, QList<int>({100}));
        // With no link every request fails and counts.
        RegisterBlock block(1, 10, RegisterBlock::Input);
        QVERIFY(m.run([&] { ok = m.readRegistersGroup(&block); }));
        QVERIFY(!ok);
        // The two failed opens are not in this count; it holds the one failed read.
        QCOMPARE(m.errorCount(), 1);
    }

    // The claim on a serial port ends with the program however it ends: held, it
    // keeps a second link out; after a SIGKILL the port takes a new claim and is
    // not left in the exclusive mode that refuses every other opener.
    void claimEndsWithTheProcess()
    {
        int pipeFds[2];
        QVERIFY(::pipe(pipeFds) == 0);
        // The child plays a program that holds the port and is then killed. The pipe tells the
        // parent when the port has been opened.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            JobMaster holder;
            holder.setMode(1);
            ModbusRtuSettings rtu;
            rtu.portName = m_pty.first();
            holder.setRtuSettings(rtu);
            // Called directly and not through run(): after fork() the child has just the thread
            // that called it.
            const char opened = holder.openConnection(true) ? '1' : '0';
            // _exit() leaves without running the exit handlers and static destructors copied from
            // the parent.
            if (::write(pipeFds[1], &opened, 1) != 1 || opened != '1')
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(pipeFds[1]);
        char opened = 0;
        // Blocks until the child has reported. The parent's copy of the write end is closed by
        // now, so a child that dies early gives end of file here instead of an endless wait.
        const bool told = ::read(pipeFds[0], &opened, 1) == 1;
        ::close(pipeFds[0]);
        // Gives 1 or 0 for the port's exclusive mode, and -1 when the port could not be opened or
        // asked. The ioctl is needed because a privileged process may open a port even in
        // exclusive mode.
        auto exclusive = [this] {
            const int fd = ::open(m_pty.first().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            int on = -1;
            if (fd >= 0) {
                if (::ioctl(fd, TIOCGEXCL, &on) != 0)
                    on = -1;
                ::close(fd);
            }
            return on;
        };
        // Results are only collected while the child lives and compared after it has been killed
        // and reaped. A failing QVERIFY returns from the test, which here would leave the child
        // paused for good.
        const int whileHeld = exclusive();
        bool secondOpened = true;
        int secondFailure = 0;
        {
            JobMaster second;
            secondOpened = open(second, QStringLiteral("rtu"));
            secondFailure = second.openFailure();
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting is needed before the port is tried again: the kernel has closed the child's
        // descriptors by the time it can be reaped.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(told);
        QCOMPARE(opened, '1');
        // The claim keeps a second master out without the exclusive mode, so a plain open still
        // works while the port is held.
        QCOMPARE(whileHeld, 0);
        QVERIFY(!secondOpened);
        QCOMPARE(secondFailure, int(ModbusControl::OpenBusy));

        QCOMPARE(exclusive(), 0);
        JobMaster after;
        QVERIFY(open(after, QStringLiteral("rtu")));
        bool ok = false;
        QVERIFY(after.run([&] { ok = after.openConnection(false); }));
        QVERIFY(ok);
    }

    void setModeWaitsForTheDeviceMutex()
    {
        JobMaster m;
        QCOMPARE(m.mode(), 0);
        m.setMode(1);
        QCOMPARE(m.mode(), 1);
        QMutex started;
        started.lock();
        std::thread holder([&] {
            m.deviceMutex().lock();
            started.unlock();
            // A scaled second plus a full real one, so that the mutex is held longer than
            // setMode() waits for it at any test scale.
            QThread::msleep(unsigned(Timing::ms(1000)) + 1000);
            m.deviceMutex().unlock();
        });
        started.lock();
        m.setMode(0);
        QCOMPARE(m.mode(), 1); // dropped: the mutex stayed taken past the wait
        holder.join();
        started.unlock();
        // The same call takes effect once the holder has ended and the mutex is free.
        m.setMode(0);
        QCOMPARE(m.mode(), 0);
    }

    void serialDeviceName_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
#ifdef Q_OS_WIN
        // Windows needs the device prefix for ports from COM10 up, and it works for the lower ones
        // too.
        QTest::newRow("COM5") << "COM5"
                              << "\\\\.\\COM5";
#else
        // A bare name is looked up under /dev, while a full path, as in the next row, is passed on
        // unchanged.
        QTest::newRow("bare name") << "ttyUSB0"
                                   << "/dev/ttyUSB0";
        QTest::newRow("path") << "/tmp/navu-pty/a"
                              << "/tmp/navu-pty/a";
#endif
    }
    void serialDeviceName()
    {
        QFETCH(QString, port);
        QFETCH(QString, device);
        QCOMPARE(ModbusControl::serialDeviceName(port), device);
    }

    void availablePortsKeepGivenPaths()
    {
        // The same path is given twice and must be listed once: given paths are kept, but not
        // repeated.
        const QStringList ports = ModbusControl::availablePorts({m_pty.first(), m_pty.first()});
        QCOMPARE(ports.count(m_pty.first()), 1);
    }
};

// A QCoreApplication is enough for these tests, so no display is needed. The .moc file has to be
// included after the class because a Q_OBJECT class declared in a .cpp file has its meta-object
// code compiled in here.
QTEST_GUILESS_MAIN(TestModbusControl)
#include "tst_ModbusControl.moc"

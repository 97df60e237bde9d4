// The register transcript and command codes of each driver action, as the
// calibrator simulator logs them ("<function> <address> <count> <outcome>").

#include "device/DriverRig.h"
#include "framework/Settings.h"

#include <QtTest>

using H = ModbusHandler;

namespace {

// A command is a write of one value to holding register 0 followed by a wait on register 1, which
// the transcript shows as one read. The line does not carry the value, so two different commands
// look the same here; the rows check the codes apart, in their "commands" column.
QStringList cmd()
{
    return {QStringLiteral("16 0 1 ok"), QStringLiteral("3 1 1 ok")};
}

// The lines of n commands in a row: cmds(3) gives six lines, and 0 gives an empty list.
QStringList cmds(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out += cmd();
    return out;
}

// A list read entry by entry through one window: the block is read once, then for each entry its
// index goes to the second register and the same block is read again. nameList(1421, 18, 4) gives
// 1 + 4 * 2 = 9 lines, with the writes at 1422.
QStringList nameList(int address, int registers, int entries)
{
    const QString read = QStringLiteral("3 %1 %2 ok").arg(address).arg(registers);
    QStringList out{read};
    for (int i = 0; i < entries; ++i)
        out << QStringLiteral("16 %1 1 ok").arg(address + 1) << read;
    return out;
}

// The channel settings read; the simulator's table counts of 0 are taken as
// one interval of three points and three points of the second table.
QStringList channelRead(bool emulation)
{
    // The blocks at 1281 and 1373 adjoin (1281 + 92 = 1373), but together they hold 136 registers,
    // more than the 125 one read can carry, so they appear as two requests.
    QStringList out{"3 48 17 ok", "3 80 59 ok", "3 1281 92 ok", "3 1373 44 ok", "3 1264 4 ok"};
    out += nameList(1421, 18, 4);
    // Register 1440 holds the number of intervals and 1441 takes the index of the interval wanted;
    // its data follow from 1442 and its number of points is at 1458. One interval gives one pass
    // through these lines.
    out << "3 1417 4 ok"
        << "3 1440 1 ok"
        << "16 1441 1 ok"
        << "3 1442 16 ok"
        << "3 1458 1 ok";
    for (int j = 0; j < 3; ++j)
        out << "16 1459 1 ok"
            << "3 1460 12 ok";
    // The second table has its own count at 1472 and its own index register at 1473, so its point
    // reads do not depend on the interval chosen above.
    out << "3 1472 1 ok";
    for (int j = 0; j < 3; ++j)
        out << "16 1473 1 ok"
            << "3 1474 12 ok";
    out << "4 80 57 ok";
    out += nameList(1486, 32, 5);
    // Register 1518 is read only for reproduction. This line is the sole difference between the
    // two variants: 46 lines without it, 47 with it.
    if (emulation)
        out << "3 1518 1 ok";
    // The status read comes last. The read-all and verification write rows rely on this when they
    // cut the final line off with mid().
    out << "4 144 11 ok"
        << "4 0 1 ok";
    return out;
}

// A settings write ends with a full read back, so a row built on this covers both directions: 10
// writes, 6 command lines and the 46 or 47 lines of the read.
QStringList channelWrite(bool emulation)
{
    // The whole block from 1281 to 1372 goes out first, then four parts of it are written again on
    // their own, those at 1328 and 1332 ahead of those at 1282 and 1286. The comparison is line by
    // line, so this order is part of the check.
    QStringList out{"16 48 17 ok",  "16 80 59 ok",  "16 1281 92 ok", "16 1328 4 ok", "16 1332 4 ok",
                    "16 1282 4 ok", "16 1286 4 ok", "16 1373 44 ok", "16 1264 4 ok", "16 1417 4 ok"};
    out += cmds(3);
    return out + channelRead(emulation);
}

// Writes of more than 123 registers go in two requests (function 16 carries at most 123).
QStringList calibrationRead()
{
    // The first block covers 336 to 434 and the second 436 to 559. Register 435 between them is
    // left out of the read; the save, load and button actions write it alone. A read of 124
    // registers still fits one request, while a write of the same block is split into 123 + 1.
    return {"3 336 99 ok", "3 436 124 ok", "4 0 1 ok"};
}

// Reads of the idle poll that may follow an action in a measuring mode.
bool isPollRead(const QString &line)
{
    // Lines are matched whole, outcome included, so a poll request that fails is not taken for
    // idle traffic. One of the four is a write, to register 1025.
    static const QStringList poll = {"4 80 57 ok", "4 144 11 ok", "16 1025 1 ok", "3 1518 1 ok"};
    return poll.contains(line);
}

} // namespace

// One simulator and one driver serve all the tests, so state carries over from row to row. Each
// test therefore reconnects if needed, sets the mode in the simulator and reads the status before
// it takes its marks.
class TestModbusHandlerActions : public QObject {
    Q_OBJECT

private:
    SimRig m_sim;
    quint16 m_port = 0;
    // Owned by this class: created in initTestCase() once the simulator runs and deleted in
    // cleanupTestCase(). It stays null if the simulator does not start, and deleting null does
    // nothing.
    DriverRig *m_rig = nullptr;

private slots:
    void initTestCase()
    {
        Timing::setScale(0.04);
        Settings::create(nullptr);
        // The same port goes to the simulator and to the driver, so it is picked once and kept in
        // a member.
        m_port = TestSupport::freeTcpPort();
        QVERIFY(m_sim.start({QStringLiteral("--tcp"), QString::number(m_port), QStringLiteral("--mode"),
                             QStringLiteral("0")}));
        m_rig = new DriverRig;
        m_rig->useTcp(m_port);
        m_rig->driver.start();
        QVERIFY(m_rig->connectDevice());
    }

    void cleanupTestCase()
    {
        // Teardown runs against the order of setup: first the driver, then the simulator it talks
        // to, then the settings instance.
        delete m_rig;
        m_sim.sim.stop();
        delete Settings::instance();
    }

    void transcript_data()
    {
        // The value put into input register 0 before the action. The rows use 0 for idle, 4 for
        // calibration, 5 for measurement, 6 for reproduction and 7 for the mode that hartStop
        // leaves.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("action");
        // The follow-up action that ends the run, or -1 where the row expects none.
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("expected");
        // The values written to register 0, in order. Code 1 opens a session and 2 closes it, 3
        // leaves the running mode, and 11 follows a change of settings.
        QTest::addColumn<QList<int>>("commands");

        QTest::newRow("readInfo") << 0 << int(H::actReadInfo) << -1 << QStringList{"4 16 44 ok"}
                                  << QList<int>{};
        QTest::newRow("readStatus") << 0 << int(H::actReadStatus) << -1 << QStringList{"4 0 1 ok"}
                                    << QList<int>{};
        // No traffic is expected: with an empty list transcript() strips leading poll lines and
        // accepts nothing else.
        QTest::newRow("readMeasureArchive")
            << 0 << int(H::actReadMeasureArchive) << -1 << QStringList{} << QList<int>{};
        QTest::newRow("readMainSettings")
            << 0 << int(H::actReadMainSettings) << -1 << QStringList{"4 1 10 ok"} << QList<int>{};
        QTest::newRow("readSettings")
            << 0 << int(H::actReadSettings) << -1 << QStringList{"3 17 10 ok", "3 768 54 ok"} << QList<int>{};
        // The two blocks are written inside a session (1, then 2), and the read back starts only
        // after the session is closed.
        QTest::newRow("writeSettings") << 0 << int(H::actWriteSettings) << int(H::actReadSettings)
                                       << (cmd() + QStringList{"16 17 10 ok", "16 768 54 ok"} + cmd() +
                                           QStringList{"3 17 10 ok", "3 768 54 ok"})
                                       << QList<int>{1, 2};
        QTest::newRow("readDateTime")
            << 0 << int(H::actReadDateTime) << -1 << QStringList{"3 13 4 ok"} << QList<int>{};
        // The extra read of register 1 after the write at 13 is a wait of its own, before the
        // command that closes the session.
        QTest::newRow("writeDateTimePc")
            << 0 << int(H::actWriteDateTimePc) << int(H::actReadDateTime)
            << (cmd() + QStringList{"16 13 4 ok", "3 1 1 ok"} + cmd() + QStringList{"3 13 4 ok"})
            << QList<int>{1, 2};
        QTest::newRow("stop") << 5 << int(H::actStop) << int(H::actReadStatus)
                              << (cmds(3) + QStringList{"4 0 1 ok"}) << QList<int>{1, 3, 2};
        // The session opened by 1 stays open: no 2 follows the start command 7.
        QTest::newRow("measureStart") << 0 << int(H::actMeasureStart) << int(H::actReadStatus)
                                      << (cmds(2) + channelRead(false)) << QList<int>{1, 7};
        // From a running mode the start has to leave it first, which puts a 3 between 1 and 7 and
        // makes three commands instead of two.
        QTest::newRow("measureStart from calibration")
            << 4 << int(H::actMeasureStart) << int(H::actReadStatus) << (cmds(3) + channelRead(false))
            << QList<int>{1, 3, 7};
        QTest::newRow("emulStart") << 0 << int(H::actEmulStart) << int(H::actReadStatus)
                                   << (cmds(2) + channelRead(true)) << QList<int>{1, 8};
        QTest::newRow("measureReadSettings") << 0 << int(H::actMeasureReadSettings) << int(H::actReadStatus)
                                             << channelRead(false) << QList<int>{};
        QTest::newRow("emulReadSettings")
            << 0 << int(H::actEmulReadSettings) << int(H::actReadStatus) << channelRead(true) << QList<int>{};
        QTest::newRow("measureWriteSettings") << 0 << int(H::actMeasureWriteSettings) << int(H::actReadStatus)
                                              << channelWrite(false) << QList<int>{3, 7, 11};
        QTest::newRow("emulWriteSettings") << 0 << int(H::actEmulWriteSettings) << int(H::actReadStatus)
                                           << channelWrite(true) << QList<int>{3, 8, 11};
        // In idle the action ends after command 11. The rows for modes 5 and 6 further down show
        // the settings read that follows when a mode is running.
        QTest::newRow("writeConfigMode")
            << 0 << int(H::actWriteConfigMode) << -1 << (QStringList{"16 80 1 ok"} + cmd()) << QList<int>{11};
        QTest::newRow("emulWriteValue")
            << 0 << int(H::actEmulWriteValue) << -1 << QStringList{"16 119 4 ok"} << QList<int>{};
        QTest::newRow("emulWriteCounterState")
            << 0 << int(H::actEmulWriteCounterState) << -1 << QStringList{"16 1518 1 ok"} << QList<int>{};
        QTest::newRow("sessionCloseOpen")
            << 0 << int(H::actSessionCloseOpen) << -1 << cmds(2) << QList<int>{2, 1};
        QTest::newRow("hartStart") << 0 << int(H::actHartStart) << int(H::actReadStatus)
                                   << (cmds(3) + QStringList{"4 0 1 ok"}) << QList<int>{1, 3, 9};
        QTest::newRow("hartStop") << 7 << int(H::actHartStop) << int(H::actReadStatus)
                                  << (cmds(3) + QStringList{"4 0 1 ok"}) << QList<int>{1, 3, 2};
        QTest::newRow("startCalibration") << 0 << int(H::actStartCalibration) << int(H::actReadStatus)
                                          << (cmds(2) + calibrationRead()) << QList<int>{1, 4};
        QTest::newRow("calibrationRead")
            << 4 << int(H::actCalibrationRead) << int(H::actReadStatus) << calibrationRead() << QList<int>{};
        QTest::newRow("calibrationWrite")
            << 4 << int(H::actCalibrationWrite) << int(H::actReadStatus)
            << (QStringList{"16 336 99 ok", "16 436 123 ok", "16 559 1 ok"} + calibrationRead())
            << QList<int>{};
        // With no pending ranges nothing is written, yet the read back still runs.
        // calibrationWriteSelect() covers a filled list.
        QTest::newRow("calibrationWriteSelect empty")
            << 4 << int(H::actCalibrationWriteSelect) << int(H::actReadStatus) << calibrationRead()
            << QList<int>{};
        // The address 516 depends on the temperature point index 2, which transcript() sets before
        // each action.
        QTest::newRow("calibrationThermoWrite point 2")
            << 4 << int(H::actCalibrationThermoWrite) << int(H::actReadStatus)
            << (QStringList{"16 516 4 ok"} + calibrationRead()) << QList<int>{};
        // Saving goes through register 435 and not through register 0, so the command list stays
        // empty although the driver waits on register 1 afterwards.
        QTest::newRow("calibrationSave")
            << 4 << int(H::actCalibrationSave) << int(H::actReadStatus)
            << (QStringList{"16 435 1 ok", "3 1 1 ok"} + calibrationRead()) << QList<int>{};
        QTest::newRow("calibrationLoad")
            << 4 << int(H::actCalibrationLoad) << int(H::actReadStatus)
            << (QStringList{"16 435 1 ok", "3 1 1 ok"} + calibrationRead()) << QList<int>{};
        QTest::newRow("calibrationSetMode")
            << 4 << int(H::actCalibrationSetMode) << int(H::actReadStatus)
            << (QStringList{"16 336 1 ok", "16 337 1 ok"} + calibrationRead()) << QList<int>{};
        QTest::newRow("calibrationHandleButton")
            << 4 << int(H::actCalibrationHandleButton) << int(H::actReadStatus)
            << (QStringList{"16 435 1 ok", "3 1 1 ok"} + calibrationRead()) << QList<int>{};
        // Register 435 is written before the block at 436, and the wait comes only after both; the
        // other button action has no block write between them.
        QTest::newRow("calibrationHandleButtonTemperature")
            << 4 << int(H::actCalibrationHandleButtonTemperature) << int(H::actReadStatus)
            << (QStringList{"16 435 1 ok", "16 436 123 ok", "16 559 1 ok", "3 1 1 ok"} + calibrationRead())
            << QList<int>{};
        QTest::newRow("writeEmulValue")
            << 4 << int(H::actWriteEmulValue) << int(H::actReadStatus)
            << (QStringList{"16 422 4 ok", "16 358 4 ok"} + calibrationRead()) << QList<int>{};
        QTest::newRow("writeEmulCode") << 4 << int(H::actWriteEmulCode) << int(H::actReadStatus)
                                       << (QStringList{"16 338 2 ok"} + calibrationRead()) << QList<int>{};
        QTest::newRow("writeEmulCodeOffset")
            << 4 << int(H::actWriteEmulCodeOffset) << int(H::actReadStatus)
            << (QStringList{"16 340 2 ok"} + calibrationRead()) << QList<int>{};
        QTest::newRow("graduationRead")
            << 0 << int(H::actGraduationRead) << int(H::actReadStatus) << channelRead(false) << QList<int>{};
        QTest::newRow("verificationStart")
            << 0 << int(H::actVerificationStart) << int(H::actReadStatus)
            << (cmds(2) + QStringList{"3 2561 104 ok"} + channelRead(true)) << QList<int>{1, 10};
        // This row may leave the link down. transcript() reconnects when it finds the device
        // disconnected, so further rows can follow.
        QTest::newRow("disconnect") << 5 << int(H::actDisconnect) << -1 << cmds(3) << QList<int>{1, 3, 2};
        QTest::newRow("writeDateTime")
            << 0 << int(H::actWriteDateTime) << int(H::actReadDateTime)
            << (cmd() + QStringList{"16 13 4 ok", "3 1 1 ok"} + cmd() + QStringList{"3 13 4 ok"})
            << QList<int>{1, 2};
        QTest::newRow("writeConfigMode in measurement")
            << 5 << int(H::actWriteConfigMode) << int(H::actReadStatus)
            << (QStringList{"16 80 1 ok"} + cmd() + channelRead(false)) << QList<int>{11};
        QTest::newRow("writeConfigMode in reproduction")
            << 6 << int(H::actWriteConfigMode) << int(H::actReadStatus)
            << (QStringList{"16 80 1 ok"} + cmd() + channelRead(true)) << QList<int>{11};
        // The nested settings read returns to the read-all, which ends idle: no status read follows.
        QTest::newRow("readAll in measurement")
            << 5 << int(H::actReadAll) << -1
            << (QStringList{"4 16 44 ok", "4 0 1 ok", "3 17 10 ok", "3 768 54 ok", "3 13 4 ok", "4 0 1 ok"} +
                channelRead(false).mid(0, channelRead(false).size() - 1))
            << QList<int>{};
        // mid(0, 2) keeps the two block reads and drops the closing status read. Were that read
        // sent after all, the row would fail, because "4 0 1 ok" is not a poll line.
        QTest::newRow("readAll in calibration")
            << 4 << int(H::actReadAll) << -1
            << (QStringList{"4 16 44 ok", "4 0 1 ok", "3 17 10 ok", "3 768 54 ok", "3 13 4 ok", "4 0 1 ok"} +
                calibrationRead().mid(0, 2))
            << QList<int>{};
        // Settings written and read back without a mode change, then 11, leave and 10; the read follows.
        QTest::newRow("verificationWrite")
            << 0 << int(H::actVerificationWrite) << int(H::actReadStatus)
            << (QStringList{"16 2561 104 ok", "16 48 17 ok", "16 80 59 ok", "16 1281 92 ok", "16 1328 4 ok",
                            "16 1332 4 ok", "16 1282 4 ok", "16 1286 4 ok", "16 1373 44 ok", "16 1264 4 ok",
                            "16 1417 4 ok"} +
                cmd() + channelRead(true).mid(0, channelRead(true).size() - 1) + cmds(3) +
                QStringList{"3 2561 104 ok"} + channelRead(true))
            << QList<int>{11, 11, 3, 10};
    }

    void transcript()
    {
        QFETCH(int, mode);
        QFETCH(int, action);
        QFETCH(int, last);
        QFETCH(QStringList, expected);
        QFETCH(QList<int>, commands);
        DriverRig &rig = *m_rig;
        if (!rig.device.isConnected())
            QVERIFY(rig.connectDevice());
        // The mode is changed behind the driver's back, so a status read must follow before the
        // driver knows it; the comparison after it proves that the row starts from the intended
        // mode.
        QVERIFY(m_sim.sim.control(QStringLiteral("set I 0 %1").arg(mode)));
        QVERIFY(rig.run(H::actReadStatus));
        QCOMPARE(rig.device.mode(), quint16(mode));
        rig.device.setTemperaturePointIndex(2);

        // The marks are taken after the preparation, so the status read and a reconnect do not
        // count as traffic of the action.
        const int mark = m_sim.sim.mark();
        const int commandMark = m_sim.commandMark();
        const int from = rig.finished.size();
        QVERIFY(rig.run(action, last));
        // Reads of the idle poll may come before the action is taken up.
        QStringList log = m_sim.transcript(mark);
        // Stopping at the first expected line keeps a line that is both expected and a poll line
        // from being thrown away.
        while (!log.isEmpty() && (expected.isEmpty() || log.first() != expected.first()) &&
               isPollRead(log.first()))
            log.removeFirst();
        // The length is checked first because the loop below indexes the log up to expected.size()
        // - 1.
        QVERIFY2(log.size() >= expected.size(), qPrintable(log.join(QLatin1Char('|'))));
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(log.at(i) == expected.at(i),
                     qPrintable(QStringLiteral("line %1: %2 != %3 (%4)")
                                    .arg(i)
                                    .arg(log.at(i), expected.at(i), log.join(QLatin1Char('|')))));
        // Anything after the expected lines must be idle polling, so a surplus read or write by
        // the action fails the row.
        for (int i = expected.size(); i < log.size(); ++i)
            QVERIFY2(isPollRead(log.at(i)), qPrintable(log.at(i)));
        // Commands are compared exactly, with no allowance for extra ones.
        QCOMPARE(m_sim.commands().mid(commandMark), commands);
        // Follow-up actions count too: everything that finished since the mark must have ended
        // well, not just the action under test.
        for (int i = from; i < rig.finished.size(); ++i)
            QCOMPARE(rig.finished.at(i).second, int(ModbusControl::resultOk));
    }

    // The pending selective writes go out in list order and the list is emptied;
    // a range reaching past its block is refused, not widened.
    void calibrationWriteSelect()
    {
        DriverRig &rig = *m_rig;
        if (!rig.device.isConnected())
            QVERIFY(rig.connectDevice());
        QVERIFY(m_sim.sim.control(QStringLiteral("set I 0 4")));
        QVERIFY(rig.run(H::actReadStatus));
        rig.device.appendPendingWrite(RegisterRange(&rig.device.blockCoefficients, 500, 4));
        rig.device.appendPendingWrite(RegisterRange(&rig.device.blockCalibration, 350, 2));
        // The range runs from 430 to 439, while the calibration block is read as 336 to 434, so
        // this entry is refused.
        rig.device.appendPendingWrite(RegisterRange(&rig.device.blockCalibration, 430, 10));
        // A valid range behind the refused one. It is missing from the expected transcript: the
        // first refusal ends the writing, and the rest of the list is dropped unsent.
        rig.device.appendPendingWrite(RegisterRange(&rig.device.blockCalibration, 340, 2));
        const int mark = m_sim.sim.mark();
        const int from = rig.finished.size();
        QVERIFY(rig.run(H::actCalibrationWriteSelect, H::actReadStatus));
        // The whole log is compared, without the poll allowance of transcript(). The read back
        // still follows the refused write.
        QCOMPARE(m_sim.transcript(mark), (QStringList{"16 500 4 ok", "16 350 2 ok"} + calibrationRead()));
        QCOMPARE(rig.device.pendingWriteCount(), 0);
        // The two good writes do not hide the refusal: the action as a whole reports an error.
        QCOMPARE(rig.resultOf(H::actCalibrationWriteSelect, from), int(ModbusControl::resultError));
    }

    // A corrected verification value is written back once per start; the next
    // correction only rebuilds the view.
    void verificationCorrectsOnce()
    {
        DriverRig &rig = *m_rig;
        if (!rig.device.isConnected())
            QVERIFY(rig.connectDevice());
        QVERIFY(m_sim.sim.control(QStringLiteral("set I 0 0")));
        QVERIFY(rig.run(H::actReadStatus));
        int reads = 0, writes = 0, rebuilds = 0;
        // The hooks stand in for the verification logic and refer to the counters of this
        // function, so they must not be called after it returns. The read hook answers true each
        // time, as if every read had corrected a value.
        H::Hooks hooks;
        hooks.verificationReadRegisters = [&] {
            ++reads;
            return true;
        };
        hooks.verificationWriteRegisters = [&] {
            ++writes;
            return true;
        };
        hooks.verificationRebuild = [&] { ++rebuilds; };
        rig.driver.setHooks(hooks);
        const int from = rig.finished.size();
        const int commandMark = m_sim.commandMark();
        QVERIFY(rig.run(H::actVerificationStart, H::actReadStatus, 15000));
        // The run can return while the chain still has actions queued, so the test waits until
        // nothing is current or next before it takes the hooks away.
        QVERIFY(TestSupport::waitFor(
            [&] { return rig.driver.nextAction() == 0 && rig.driver.currentAction() == 0; }));
        rig.driver.setHooks(H::Hooks());
        // The first read leads to the write, the second to the rebuild: two reads, one write, one
        // rebuild. A second write would mean the driver could go on correcting without end.
        QCOMPARE(reads, 2);
        QCOMPARE(writes, 1);
        QCOMPARE(rebuilds, 1);
        // Start; the read runs the reproduction settings read and the write (its
        // settings write and read), then reads once more and ends with the status.
        const QList<int> expected = {
            H::actVerificationStart, H::actEmulReadSettings,  H::actEmulWriteSettings,
            H::actEmulReadSettings,  H::actVerificationWrite, H::actVerificationRead,
            H::actEmulReadSettings,  H::actVerificationRead,  H::actReadStatus};
        QVERIFY(TestSupport::waitFor([&] {
            const QList<int> now = rig.actions(from);
            return now.mid(now.indexOf(H::actVerificationStart)).size() >= expected.size();
        }));
        // Actions appear as they finish, so a nested one stands before the one that ran it: the
        // settings write and read come ahead of actVerificationWrite. Entries before the start are
        // cut off, and the comparison allows none after the status read.
        const QList<int> all = rig.actions(from);
        QCOMPARE(all.mid(all.indexOf(H::actVerificationStart)), expected);
        // Start: 1 and 10; the write: its settings without a mode change (11), then 11, 3 and 10.
        QCOMPARE(m_sim.commands().mid(commandMark), (QList<int>{1, 10, 11, 11, 3, 10}));
    }

    // With the extended configuration (code 1) the graduation write skips H80 and its first command 11.
    void graduationWrite_data()
    {
        QTest::addColumn<int>("configMode");
        QTest::addColumn<QStringList>("head");
        QTest::addColumn<QList<int>>("commands");
        // Only the beginning of the transcript is given: the configuration write, its command 11
        // and the first settings block. The rest is checked through the command codes.
        QTest::newRow("simplified") << 0 << (QStringList{"16 80 1 ok"} + cmd() + QStringList{"16 48 17 ok"})
                                    << QList<int>{11, 3, 7, 11, 11};
        // The settings block at 48 must be the very first line, which shows that neither the write
        // to 80 nor its command came before it.
        QTest::newRow("extended") << 1 << QStringList{"16 48 17 ok"} << QList<int>{3, 7, 11, 11};
    }
    void graduationWrite()
    {
        QFETCH(int, configMode);
        QFETCH(QStringList, head);
        QFETCH(QList<int>, commands);
        DriverRig &rig = *m_rig;
        if (!rig.device.isConnected())
            QVERIFY(rig.connectDevice());
        QVERIFY(m_sim.sim.control(QStringLiteral("set I 0 0")));
        QVERIFY(rig.run(H::actReadStatus));
        int configured = 0;
        H::Hooks hooks;
        // The configuration code reaches the driver through this hook, so a row can choose it
        // without touching the shared settings.
        hooks.driverSettings = [configMode](DriverSettings *s) { s->mainConfigMode = configMode; };
        hooks.configureGraduation = [&] { ++configured; };
        rig.driver.setHooks(hooks);
        const int mark = m_sim.sim.mark();
        const int commandMark = m_sim.commandMark();
        const int from = rig.finished.size();
        QVERIFY(rig.run(H::actGraduationWrite, H::actReadStatus, 15000));
        // The write is followed by a graduation read of its own. Waiting for it and for an empty
        // queue keeps its commands from reaching the next test.
        QVERIFY(TestSupport::waitFor(
            [&] { return rig.indexOf(H::actGraduationRead, from) >= 0 && rig.driver.nextAction() == 0; }));
        rig.driver.setHooks(H::Hooks());
        // The graduation is set up once per write, in both configurations.
        QCOMPARE(configured, 1);
        const QStringList log = m_sim.transcript(mark);
        QCOMPARE(log.mid(0, head.size()), head);
        QCOMPARE(m_sim.commands().mid(commandMark), commands);
        QCOMPARE(rig.resultOf(H::actGraduationWrite, from), int(ModbusControl::resultOk));
    }

    // The table counts read from the calibrator are clamped before its points are read.
    void thermocoupleTableCounts()
    {
        DriverRig &rig = *m_rig;
        if (!rig.device.isConnected())
            QVERIFY(rig.connectDevice());
        // Two intervals are within the limit and stay two; the 40 points of the second table are
        // over it and become 15. Register 1458 is left alone, so each interval keeps the three
        // points that a count of 0 gives.
        QVERIFY(m_sim.sim.control(QStringLiteral("set H 1440 2")));
        QVERIFY(m_sim.sim.control(QStringLiteral("set H 1472 40")));
        QList<ThermocoupleTableImage> tables;
        auto c = connect(&rig.driver, &H::signalThermocoupleTableRead, this,
                         [&](const ThermocoupleTableImage &t) { tables.append(t); });
        QVERIFY(rig.run(H::actMeasureReadSettings, H::actReadStatus));
        disconnect(c);
        // The counts go back to 0 before the comparisons, since a failing QCOMPARE leaves the
        // function at once and the lines of channelRead() hold only for counts of 0.
        QVERIFY(m_sim.sim.control(QStringLiteral("set H 1440 0")));
        QVERIFY(m_sim.sim.control(QStringLiteral("set H 1472 0")));
        // One settings read reports the tables once, as a whole, not once per interval or point.
        QCOMPARE(tables.size(), 1);
        QCOMPARE(tables.at(0).intervals.size(), 2);
        QCOMPARE(tables.at(0).intervals.at(0).points.size(), 3);
        QCOMPARE(tables.at(0).items.size(), 15);
    }
};

// The test needs an event loop but no GUI, so it runs on a QCoreApplication. The moc include after
// it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestModbusHandlerActions)
#include "tst_ModbusHandlerActions.moc"

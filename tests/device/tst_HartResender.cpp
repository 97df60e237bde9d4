// The HART bridge between a configurator and the calibrator: the calibrator is
// the simulator over Modbus TCP, the configurator's end of the UDP link an
// independent Python peer, and the configurator program a stand-in script.

#include "ConfiguratorStandIn.h"
#include "DriverRig.h"
#include "ExternalCommandPeer.h"
#include "device/ExternalCommandHandler.h"
#include "device/HartProgramProcess.h"
#include "device/HartResender.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <signal.h>

namespace {

// A request frame as the configurator sends it: preambles, then the frame.
QByteArray frame(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Reads a HART frame by the frame rules: preambles 0xFF, delimiter (bit 7 set:
// five address bytes, else one), command, byte count, data, and a checksum
// that is the XOR of every byte from the delimiter on. -1 when malformed.
int hartCommand(const QByteArray &f)
{
    int i = 0;
    while (i < f.size() && uchar(f.at(i)) == 0xFF)
        ++i;
    if (i < 2 || i >= f.size())
        return -1;
    const int start = i;
    const bool longAddress = (uchar(f.at(i)) & 0x80) != 0;
    i += 1 + (longAddress ? 5 : 1);
    if (i + 2 > f.size())
        return -1;
    const int command = uchar(f.at(i));
    const int count = uchar(f.at(i + 1));
    const int end = i + 2 + count;
    if (end + 1 != f.size())
        return -1;
    uchar sum = 0;
    for (int k = start; k < end; ++k)
        sum ^= uchar(f.at(k));
    return sum == uchar(f.at(end)) ? command : -1;
}

// Checks a field device's answer to `request` by the frame rules: an acknowledge
// delimiter (0x06 short, 0x86 long address) matching the request's address
// form, the request's address and command, response code 0, and the data bytes
// after code and status holding `fields` ("OFFSET:HEX ..."). Empty when it does.
QString answerFault(const QByteArray &request, const QByteArray &answer, const QString &fields)
{
    if (hartCommand(answer) < 0)
        return QStringLiteral("not a HART frame");
    int r = 0, a = 0;
    while (uchar(request.at(r)) == 0xFF)
        ++r;
    while (uchar(answer.at(a)) == 0xFF)
        ++a;
    const bool longAddress = (uchar(request.at(r)) & 0x80) != 0;
    if (uchar(answer.at(a)) != (longAddress ? 0x86 : 0x06))
        return QStringLiteral("delimiter");
    const int header = 1 + (longAddress ? 5 : 1) + 1; // delimiter, address, command
    if (answer.mid(a + 1, header - 1) != request.mid(r + 1, header - 1))
        return QStringLiteral("address or command");
    if (answer.at(a + header + 1) != 0)
        return QStringLiteral("response code %1").arg(uchar(answer.at(a + header + 1)));
    const QByteArray data = answer.mid(a + header + 3, uchar(answer.at(a + header)) - 2);
    for (const QString &field : fields.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int offset = field.section(QLatin1Char(':'), 0, 0).toInt();
        const QByteArray value = QByteArray::fromHex(field.section(QLatin1Char(':'), 1).toLatin1());
        if (data.mid(offset, value.size()) != value)
            return QStringLiteral("data %1 at %2").arg(QString::fromLatin1(data.toHex()), field);
    }
    return QString();
}

// The simulated field device: HART 7 at polling address 0, expanded device type
// 264E and id 010203, so that its long address is A6 4E 01 02 03 (master bit set).
const char *const kDevice = "0:7:264E:010203";
// Its command 0 data: 254, the device type, HART revision 7 at 4, the id at 9.
const char *const kIdentity = "0:fe 1:264e 4:07 9:010203";
// Its command 1 data: PV unit kPa (12) and 12.5 as a big-endian IEEE float.
const char *const kPrimary = "0:0c 1:41480000";

} // namespace

class TestHartResender : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void relaysRequest_data();
    void relaysRequest();
    void requestTooLongAnsweredEmptyAtOnce();
    void secondRequestWaitsForFirstTimeout();
    void currentReportFollowsConfigurator();
    void startsProgramAndWorkerOnce();
    void closingProgramByHandLeavesHartMode();
    void leavingHartModeEndsProgramAndLink();
    void stopRelaysTheProgramsLastFrames_data();
    void stopRelaysTheProgramsLastFrames();
    void realConfiguratorAnnouncesItsWindow();
    void switchOffWaitsForNoProgramInTheGuiThread();

private:
    // The peer's next datagram from the workstation, "none" when there is none.
    // An answer ends the wait at once: the default bound is a loaded machine's.
    QString receive(int ms = TestSupport::loadedMs(8000))
    {
        return m_peer->command(QStringLiteral("recv %1").arg(ms), ms + 5000);
    }
    bool sendRequest(const QByteArray &f)
    {
        return m_peer->command(QStringLiteral("send 06") + QString::fromLatin1(f.toHex())) ==
               QLatin1String("ok");
    }
    // HART mode started with a stand-in configurator that, asked to end, touches `term` and
    // stays until `done` exists: the test decides when it has ended.
    bool startProgramEndingOn(const QString &term, const QString &done)
    {
        const QString ending = m_dir.filePath(QStringLiteral("ending"));
        // The program says when its trap is set: a request to end sent before that (a loaded
        // machine starts the shell late) would end it without the ending the test waits for.
        const QString ready = m_dir.filePath(QStringLiteral("ready"));
        QFile::remove(ready);
        QFile script(ending);
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write(QStringLiteral(
                         "#!/bin/sh\ntrap 'touch \"%1\"; while [ ! -e \"%2\" ]; do sleep 0.02; done; exit 0' "
                         "TERM\ntouch \"%3\"\nwhile :; do sleep 0.02; done\n")
                         .arg(term, done, ready)
                         .toUtf8());
        script.close();
        if (!script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        HartProgramProcess::setProgramPath(ending);
        const bool started = m_rig->run(ModbusHandler::actHartStart, ModbusHandler::actReadStatus);
        HartProgramProcess::setProgramPath(m_dir.filePath(QStringLiteral("NAVU_HART")));
        return started && TestSupport::waitFor([&] { return QFile::exists(ready); }, 30000);
    }
    // Sim log lines since `mark` that are writes (function 16).
    QStringList writesSince(int mark) const
    {
        QStringList out;
        for (const QString &l : m_sim.sim.logSince(mark)) {
            if (l.startsWith(QLatin1String("16 ")))
                out.append(l);
        }
        return out;
    }

    SimRig m_sim;
    QTemporaryDir m_dir;
    quint16 m_own = 0;
    quint16 m_peerPort = 0;
    std::unique_ptr<DriverRig> m_rig;
    std::unique_ptr<HartResender> m_bridge;
    std::unique_ptr<ExternalCommandPeer> m_peer;
};

void TestHartResender::initTestCase()
{
    // The driver's wait for the modem's answer scales without a floor: keep it
    // long enough (1 s) for a busy machine.
    Timing::setScale(0.2);
    Settings::create(nullptr);
    QVERIFY(m_sim.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mode"),
                         QStringLiteral("5"), QStringLiteral("--hart-device"), QLatin1String(kDevice)}));
    // The configurator stand-in: a program that runs until it is ended.
    QVERIFY(useConfiguratorStandIn(m_dir));
    m_own = TestSupport::freeUdpPort();
    m_peerPort = TestSupport::freeUdpPort();
    QVERIFY(m_own != m_peerPort);
    ExternalCommandHandler::setPorts(m_own, m_peerPort);
}

void TestHartResender::cleanupTestCase()
{
    m_bridge.reset();
    m_rig.reset();
    ExternalCommandHandler::setPorts(ExternalCommandHandler::DefaultOwnPort,
                                     ExternalCommandHandler::DefaultPeerPort);
    HartProgramProcess::setProgramPath(QString());
    m_sim.sim.stop();
    delete Settings::instance();
}

void TestHartResender::init()
{
    QVERIFY(m_sim.sim.control(QStringLiteral("clear")));
    QVERIFY(m_sim.sim.control(QStringLiteral("hart ok")));
    m_peer.reset(new ExternalCommandPeer);
    QVERIFY(m_peer->start(m_peerPort, m_own));
    if (!m_rig) {
        QVERIFY(m_sim.sim.control(QStringLiteral("set I 0 5")));
        m_rig.reset(new DriverRig);
        m_rig->useTcp(m_sim.sim.port());
        m_rig->driver.start();
        QVERIFY(m_rig->connectDevice());
        m_bridge.reset(new HartResender(&m_rig->driver));
    }
    if (!m_bridge->isActive())
        QVERIFY(m_rig->run(ModbusHandler::actHartStart, ModbusHandler::actReadStatus));
    m_rig->driver.setCurrentReport(false);
    QCOMPARE(int(m_rig->device.mode()), 7);
    QVERIFY(m_bridge->isActive());
    QVERIFY(m_bridge->isRunning());
    // Started: running once a loaded machine has let it begin.
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->process()->state(), QProcess::Running, TestSupport::loadedMs(5000));
    // The worker binds the link in its own thread.
    QTRY_VERIFY_WITH_TIMEOUT(
        ExternalCommandHandler::instance() && ExternalCommandHandler::instance()->isBound(), 5000);
}

void TestHartResender::cleanup()
{
    m_peer.reset();
    // A failed test leaves no half-known state behind.
    if (QTest::currentTestFailed()) {
        m_bridge.reset();
        m_rig.reset();
    }
}

void TestHartResender::relaysRequest_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("registers");
    QTest::addColumn<QString>("fields"); // empty: no device answers

    // Command 0 to polling address 0; 10 bytes fill 6 registers (the last one half).
    QTest::newRow("command 0, short address") << frame("ffffffffff0280000082") << 6 << kIdentity;
    // Command 1 to the device's long address; 14 bytes, 8 registers.
    QTest::newRow("command 1, long address") << frame("ffffffffff82a64e01020301006b") << 8 << kPrimary;
    // 25 bytes: byte 24 in the low half of register 13, the high half zero.
    QTest::newRow("odd length, 20 preambles")
        << frame("ffffffffffffffffffffffffffffffffffffffff0280000082") << 13 << kIdentity;
    // Nobody at polling address 3: the modem reports an empty answer.
    QTest::newRow("no device") << frame("ffffffffff0283000081") << 6 << QString();
}

void TestHartResender::relaysRequest()
{
    QFETCH(QByteArray, request);
    QFETCH(int, registers);
    QFETCH(QString, fields);
    QVERIFY(hartCommand(request) >= 0);

    TestSupport::QueuedSpy shown(&m_rig->driver, &ModbusHandler::signalHartDisplay);
    const int mark = m_sim.sim.mark();
    QVERIFY(sendRequest(request));
    const QString got = receive();
    QVERIFY2(got.startsWith(QLatin1String("got 7")), qPrintable(got));
    const QByteArray answer = QByteArray::fromHex(got.mid(6).toLatin1());
    if (fields.isEmpty())
        QCOMPARE(got, QStringLiteral("got 7"));
    else
        QVERIFY2(answerFault(request, answer, fields).isEmpty(),
                 qPrintable(answerFault(request, answer, fields) + QStringLiteral(" in ") + got));

    const QStringList writes = writesSince(mark);
    QCOMPARE(writes,
             QStringList({QStringLiteral("16 1536 %1 ok").arg(registers), QStringLiteral("16 2048 1 ok")}));
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, TestSupport::loadedMs(5000));
    QCOMPARE(shown.at(0).at(0).value<uchar>(), uchar(0));
    QCOMPARE(shown.at(0).at(1).toByteArray(), request);
    QCOMPARE(shown.at(1).at(0).value<uchar>(), uchar(1));
    QCOMPARE(shown.at(1).at(1).toByteArray(), answer);
}

void TestHartResender::requestTooLongAnsweredEmptyAtOnce()
{
    const int mark = m_sim.sim.mark();
    QVERIFY(sendRequest(QByteArray(HartResender::MaxRequestLength + 1, char(0xFF))));
    // Well inside the bridge's own wait for an answer.
    QCOMPARE(receive(800), QStringLiteral("got 7"));
    // The next request goes through as usual; the long one never reached the calibrator.
    const QByteArray next = frame("ffffffffff0280000082");
    QVERIFY(sendRequest(next));
    const QString got = receive();
    QVERIFY2(answerFault(next, QByteArray::fromHex(got.mid(6).toLatin1()), kIdentity).isEmpty(),
             qPrintable(got));
    QCOMPARE(writesSince(mark),
             QStringList({QStringLiteral("16 1536 6 ok"), QStringLiteral("16 2048 1 ok")}));
}

void TestHartResender::secondRequestWaitsForFirstTimeout()
{
    QVERIFY(m_sim.sim.control(QStringLiteral("hart silent")));
    const int mark = m_sim.sim.mark();
    const QByteArray first = frame("ffffffffff0280000082");
    const QByteArray second = frame("ffffffffff82a64e01020301006b");
    QVERIFY(sendRequest(first));
    QVERIFY(sendRequest(second));
    // The first one is written while the modem stays silent; the second waits in
    // the socket until the bridge has given up on the first.
    QTRY_VERIFY_WITH_TIMEOUT(writesSince(mark).contains(QStringLiteral("16 2048 1 ok")),
                             TestSupport::loadedMs(5000));
    QVERIFY(m_sim.sim.control(QStringLiteral("hart ok")));
    const QString got = receive();
    QVERIFY2(answerFault(second, QByteArray::fromHex(got.mid(6).toLatin1()), kPrimary).isEmpty(),
             qPrintable(got));
    QCOMPARE(receive(500), QStringLiteral("none"));
}

void TestHartResender::currentReportFollowsConfigurator()
{
    // The unit code in the low byte of I81; the simulator's channel 1 gives
    // 4 + 0.16 * n mA (n = 0 .. 99) at each read of the live block.
    QVERIFY(m_sim.sim.control(QStringLiteral("set I 81 0x1203")));
    QCOMPARE(receive(500), QStringLiteral("none"));
    QCOMPARE(m_peer->command(QStringLiteral("send 0201")), QStringLiteral("ok"));
    for (int i = 0; i < 2; ++i) {
        const QStringList words = receive().split(QLatin1Char(' '));
        QCOMPARE(words.size(), 6);
        QCOMPARE(words.at(1), QStringLiteral("1"));
        QCOMPARE(words.at(4), QStringLiteral("3"));
        const double value = words.at(5).toDouble();
        QVERIFY2(value >= 4.0 && value < 20.0, qPrintable(words.at(5)));
        const double step = (value - 4.0) / 0.16;
        QVERIFY2(qAbs(step - qRound(step)) < 1e-6, qPrintable(words.at(5)));
    }
    QCOMPARE(m_peer->command(QStringLiteral("send 0200")), QStringLiteral("ok"));
    // Reports already on their way may still come; then none follows.
    QString got;
    for (int i = 0; i < 50 && (got = receive(400)) != QLatin1String("none"); ++i)
        QVERIFY(got.startsWith(QLatin1String("got 1 ")));
    QCOMPARE(got, QStringLiteral("none"));
}

void TestHartResender::startsProgramAndWorkerOnce()
{
    const qint64 pid = m_bridge->process()->processId();
    QVERIFY(pid > 0);
    m_bridge->setActive(true);
    QCOMPARE(m_bridge->process()->processId(), pid);
    QVERIFY(m_bridge->isActive());
    // The link still works with the first worker.
    const QByteArray request = frame("ffffffffff0280000082");
    QVERIFY(sendRequest(request));
    const QString got = receive();
    QVERIFY2(answerFault(request, QByteArray::fromHex(got.mid(6).toLatin1()), kIdentity).isEmpty(),
             qPrintable(got));
}

void TestHartResender::closingProgramByHandLeavesHartMode()
{
    QSignalSpy finished(m_bridge.get(), &HartResender::signalProcessFinish);
    const int from = m_rig->finished.size();
    ::kill(pid_t(m_bridge->process()->processId()), SIGKILL);
    QVERIFY(finished.wait(10000));
    QVERIFY(
        TestSupport::waitFor([&] { return m_rig->indexOf(ModbusHandler::actHartStop, from) >= 0; }, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_bridge->isActive() && !m_bridge->isRunning(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_rig->driver.nextAction() == 0 && m_rig->device.mode() != 7, 10000);
}

void TestHartResender::leavingHartModeEndsProgramAndLink()
{
    QSignalSpy finished(m_bridge.get(), &HartResender::signalProcessFinish);
    const int from = m_rig->finished.size();
    QVERIFY(m_rig->run(ModbusHandler::actHartStop, ModbusHandler::actReadStatus));
    QVERIFY(!m_bridge->isActive());
    QVERIFY(!m_bridge->isRunning());
    QCOMPARE(m_bridge->process()->state(), QProcess::NotRunning);
    QCOMPARE(finished.size(), 1);
    // The program ended by the bridge asks for no second stop.
    QCOMPARE(m_rig->actions(from).count(ModbusHandler::actHartStop), 1);
    // Nobody serves the link any more.
    QVERIFY(sendRequest(frame("ffffffffff0280000082")));
    QCOMPARE(receive(600), QStringLiteral("none"));
}

void TestHartResender::stopRelaysTheProgramsLastFrames_data()
{
    QTest::addColumn<bool>("closing");
    QTest::newRow("the workstation's stop") << false;
    QTest::newRow("the workstation's close") << true;
}

// The workstation's "Стоп" or its close: the configurator is asked to end (a terminate
// request) while the calibrator is still in HART mode, and the frames it sends as it ends
// (what it ends on the device) are relayed until it has ended; only then is HART mode left
// (or the calibrator let go).
void TestHartResender::stopRelaysTheProgramsLastFrames()
{
    QFETCH(bool, closing);
    // The wait for the program's end at its real length: the test's own steps (a peer
    // program's frame, a file) fit in it on a loaded machine.
    Timing::setScale(1.0);
    const auto scaleBack = qScopeGuard([] { Timing::setScale(0.2); });
    // A configurator that, asked to end, stays until the test has sent its last frame.
    QVERIFY(m_rig->run(ModbusHandler::actHartStop, ModbusHandler::actReadStatus));
    const QString term = m_dir.filePath(QStringLiteral("term"));
    const QString done = m_dir.filePath(QStringLiteral("done"));
    QVERIFY(startProgramEndingOn(term, done));
    QTRY_VERIFY_WITH_TIMEOUT(
        ExternalCommandHandler::instance() && ExternalCommandHandler::instance()->isBound(), 5000);

    QSignalSpy finished(m_bridge.get(), &HartResender::signalProcessFinish);
    const int from = m_rig->finished.size();
    const int mark = m_sim.sim.mark();
    if (closing)
        m_rig->driver.stop();
    else
        QVERIFY(m_rig->driver.requestAction(ModbusHandler::actHartStop));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(term), 30000);
    // The program's last frame reaches the device and its answer comes back.
    const QByteArray request = frame("ffffffffff0280000082");
    QVERIFY(sendRequest(request));
    const QString answer = receive();
    QVERIFY2(answer.startsWith(QLatin1String("got 7 ")), qPrintable(answer));
    QCOMPARE(answerFault(request, QByteArray::fromHex(answer.mid(6).toLatin1()), QLatin1String(kIdentity)),
             QString());
    QVERIFY(m_bridge->isActive());
    QCOMPARE(int(m_rig->device.mode()), 7);
    QCOMPARE(finished.size(), 0);
    // Ended, the program is no longer waited for: HART mode is left once.
    QFile(done).open(QIODevice::WriteOnly);
    QVERIFY(finished.wait(10000));
    if (closing) {
        QVERIFY(m_rig->driver.stopAndWait(30000));
        QVERIFY(writesSince(mark).filter(QStringLiteral("16 2048 1 ok")).size() >= 1);
        QFile::remove(term);
        QFile::remove(done);
        // The next case starts with a driver and a bridge of its own.
        m_bridge.reset();
        m_rig.reset();
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_bridge->isActive() && !m_bridge->isRunning(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_rig->indexOf(ModbusHandler::actReadStatus, from) >= 0 && m_rig->driver.nextAction() == 0, 10000);
    QVERIFY(m_rig->device.mode() != 7);
    QCOMPARE(m_rig->actions(from).count(ModbusHandler::actHartStop), 1);
    // The frame went out through the request registers before HART mode was left.
    QVERIFY(writesSince(mark).filter(QStringLiteral("16 2048 1 ok")).size() >= 1);
    QFile::remove(term);
    QFile::remove(done);
}

void TestHartResender::realConfiguratorAnnouncesItsWindow()
{
    const QString program = TestSupport::binPath(QStringLiteral("NAVU_HART"));
    if (!QFileInfo(program).isExecutable())
        QSKIP("NAVU_HART is not built");
    // The configurator takes the link's ports instead of the test's peer.
    m_peer.reset();
    QVERIFY(m_rig->run(ModbusHandler::actHartStop, ModbusHandler::actReadStatus));
    QVERIFY(!m_bridge->isActive());
    qputenv("NAVU_HART_LINK_PORTS", QStringLiteral("%1:%2").arg(m_peerPort).arg(m_own).toLatin1());
    HartProgramProcess::setProgramPath(program);
    const bool started = m_rig->run(ModbusHandler::actHartStart, ModbusHandler::actReadStatus);
    HartProgramProcess::setProgramPath(m_dir.filePath(QStringLiteral("NAVU_HART")));
    qunsetenv("NAVU_HART_LINK_PORTS");
    QVERIFY(started);
    QVERIFY(m_bridge->isActive());
    QCOMPARE(m_bridge->process()->state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(
        ExternalCommandHandler::instance() && ExternalCommandHandler::instance()->windowId() != 0, 20000);

    QSignalSpy finished(m_bridge.get(), &HartResender::signalProcessFinish);
    const int from = m_rig->finished.size();
    QVERIFY(m_rig->run(ModbusHandler::actHartStop, ModbusHandler::actReadStatus));
    QCOMPARE(m_bridge->process()->state(), QProcess::NotRunning);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_rig->actions(from).count(ModbusHandler::actHartStop), 1);
    // Asked to end, it closed its window and ended by itself rather than being killed.
    QCOMPARE(m_bridge->process()->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_bridge->process()->exitCode(), 0);
}

// HART mode switched off without the program asked to end first: the GUI thread asks it
// to end and goes on at once; the link stops once the program has ended by itself.
void TestHartResender::switchOffWaitsForNoProgramInTheGuiThread()
{
    QVERIFY(m_rig->run(ModbusHandler::actHartStop, ModbusHandler::actReadStatus));
    const QString term = m_dir.filePath(QStringLiteral("term"));
    const QString done = m_dir.filePath(QStringLiteral("done"));
    QVERIFY(startProgramEndingOn(term, done));
    QVERIFY(m_bridge->isActive());

    QSignalSpy finished(m_bridge.get(), &HartResender::signalProcessFinish);
    m_bridge->setActive(false);
    // Back at once, the program still ending what it began.
    QVERIFY(!m_bridge->isActive());
    QCOMPARE(m_bridge->process()->state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(term), 30000);
    QCOMPARE(finished.size(), 0);
    QFile(done).open(QIODevice::WriteOnly);
    QVERIFY(finished.wait(30000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_bridge->isRunning(), 10000);
    QCOMPARE(m_bridge->process()->exitStatus(), QProcess::NormalExit);
    QFile::remove(term);
    QFile::remove(done);
    // The next case starts with a driver and a bridge of its own (this one left HART
    // mode on the calibrator).
    m_bridge.reset();
    m_rig.reset();
}

QTEST_MAIN(TestHartResender)
#include "tst_HartResender.moc"

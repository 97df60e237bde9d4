// A HART answer that comes after the bridge has given up on its request: the
// calibrator is the simulator over Modbus TCP, its modem answering the first
// frame late, the configurator's end of the UDP link an independent Python peer.

#include "ConfiguratorStandIn.h"
#include "DriverRig.h"
#include "ExternalCommandPeer.h"
#include "device/ExternalCommandHandler.h"
#include "device/HartProgramProcess.h"
#include "device/HartResender.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Byte `field` after the address of a HART frame by the frame rules (preambles
// 0xFF, the delimiter, one or five address bytes; then 0 the command, 1 the byte
// count, 2 an answer's response code), -1 when too short.
int frameByte(const QByteArray &f, int field)
{
    int i = 0;
    while (i < f.size() && uchar(f.at(i)) == 0xFF)
        ++i;
    if (i >= f.size())
        return -1;
    i += 1 + ((uchar(f.at(i)) & 0x80) ? 5 : 1) + field;
    return i < f.size() ? uchar(f.at(i)) : -1;
}
int frameCommand(const QByteArray &f)
{
    return frameByte(f, 0);
}
int responseCode(const QByteArray &f)
{
    return frameByte(f, 2);
}

// HART 7 at polling address 0, long address A6 4E 01 02 03.
const char *const kDevice = "0:7:264E:010203";
// Command 0 to polling address 0 and command 1 to the long address.
const QByteArray kFirst = QByteArray::fromHex("ffffffffff0280000082");
const QByteArray kSecond = QByteArray::fromHex("ffffffffff82a64e01020301006b");

} // namespace

class TestHartRelayLateAnswer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void lateAnswerNotTakenForNextRequest_data();
    void lateAnswerNotTakenForNextRequest();

private:
    SimRig m_sim;
    QTemporaryDir m_dir;
    std::unique_ptr<DriverRig> m_rig;
    std::unique_ptr<HartResender> m_bridge;
    std::unique_ptr<ExternalCommandPeer> m_peer;
};

void TestHartRelayLateAnswer::initTestCase()
{
    // The bridge and the driver each wait 2.5 s for an answer (above the floor of
    // a link's time-outs), the driver's pause after a failed write is 0.5 s.
    Timing::setScale(0.5);
    Settings::create(nullptr);
    QVERIFY(m_sim.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mode"),
                         QStringLiteral("5"), QStringLiteral("--hart-device"), QLatin1String(kDevice),
                         QStringLiteral("--hart-ms"), QStringLiteral("100")}));
    QVERIFY(useConfiguratorStandIn(m_dir));
    const quint16 own = TestSupport::freeUdpPort();
    const quint16 peer = TestSupport::freeUdpPort();
    QVERIFY(own != peer);
    ExternalCommandHandler::setPorts(own, peer);
    m_peer.reset(new ExternalCommandPeer);
    QVERIFY(m_peer->start(peer, own));

    QVERIFY(m_sim.sim.control(QStringLiteral("set I 0 5")));
    m_rig.reset(new DriverRig);
    m_rig->useTcp(m_sim.sim.port());
    m_rig->driver.start();
    QVERIFY(m_rig->connectDevice());
    m_bridge.reset(new HartResender(&m_rig->driver));
    QVERIFY(m_rig->run(ModbusHandler::actHartStart, ModbusHandler::actReadStatus));
    m_rig->driver.setCurrentReport(false);
    QCOMPARE(int(m_rig->device.mode()), 7);
    QTRY_VERIFY_WITH_TIMEOUT(
        ExternalCommandHandler::instance() && ExternalCommandHandler::instance()->isBound(), 5000);
}

void TestHartRelayLateAnswer::cleanupTestCase()
{
    m_peer.reset();
    m_bridge.reset();
    m_rig.reset();
    ExternalCommandHandler::setPorts(ExternalCommandHandler::DefaultOwnPort,
                                     ExternalCommandHandler::DefaultPeerPort);
    HartProgramProcess::setProgramPath(QString());
    m_sim.sim.stop();
    delete Settings::instance();
}

void TestHartRelayLateAnswer::cleanup()
{
    if (!QTest::currentTestFailed())
        return;
    // A failed row may leave the relay and the bridge waiting: let their waits
    // run out and drop what they still send.
    QTest::qWait(Timing::ms(8000));
    while (m_peer->command(QStringLiteral("recv 500"), 5500) != QLatin1String("none")) {
    }
    QVERIFY(m_sim.sim.control(QStringLiteral("clear")));
}

void TestHartRelayLateAnswer::lateAnswerNotTakenForNextRequest_data()
{
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("another frame") << kSecond;
    // A repeated write must not be confirmed by the answer to the first one.
    QTest::newRow("same frame again") << kFirst;
}

void TestHartRelayLateAnswer::lateAnswerNotTakenForNextRequest()
{
    QFETCH(QByteArray, second);
    // The modem answers the first frame 1.75 s after it got it, with response
    // code 0; the second one at once, with code 32 (busy).
    QVERIFY(m_sim.sim.control(QStringLiteral("hart fault late=3400*1")));
    QVERIFY(m_sim.sim.control(QStringLiteral("hart fault busy*1")));
    TestSupport::QueuedSpy shown(&m_rig->driver, &ModbusHandler::signalHartDisplay);
    // The first frame's write is refused in three passes of the relay (four
    // attempts each), so that it reaches the modem about 1.5 s after the bridge
    // handed it over: the bridge gives up on it at 2.5 s, the driver at 4 s, and
    // its answer comes at about 3.25 s.
    QVERIFY(m_sim.sim.control(QStringLiteral("exception 4 12 16")));
    const int mark = m_sim.sim.mark();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_peer->command(QStringLiteral("send 06") + QString::fromLatin1(kFirst.toHex())),
             QStringLiteral("ok"));
    // The second frame waits in the socket until the bridge has given up on the first.
    QCOMPARE(m_peer->command(QStringLiteral("send 06") + QString::fromLatin1(second.toHex())),
             QStringLiteral("ok"));
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.sim.logSince(mark).contains(QStringLiteral("16 2048 1 ok")), 10000);
    const qint64 written = clock.elapsed();

    const QString got = m_peer->command(QStringLiteral("recv 15000"), 20000);
    QVERIFY2(got.startsWith(QLatin1String("got 7 ")), qPrintable(got));
    const QByteArray answer = QByteArray::fromHex(got.mid(6).toLatin1());
    QVERIFY2(responseCode(answer) != 0, "the first frame's answer was taken for the second frame");
    QCOMPARE(responseCode(answer), 32);
    QCOMPARE(frameCommand(answer), frameCommand(second));
    // Nothing else comes: the late answer is never sent.
    QCOMPARE(m_peer->command(QStringLiteral("recv 1000"), 6000), QStringLiteral("none"));

    // The exchange display shows both frames; the late answer was read in the
    // driver's wait (else this run did not reach the case: the timing is off).
    QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 4, TestSupport::loadedMs(5000));
    QList<QPair<int, QByteArray>> frames;
    for (int i = 0; i < shown.size(); ++i)
        frames.append(qMakePair(int(shown.at(i).at(0).value<uchar>()), shown.at(i).at(1).toByteArray()));
    QCOMPARE(frames.at(0), qMakePair(0, kFirst));
    QVERIFY2(frames.at(1).first == 1 && responseCode(frames.at(1).second) == 0,
             qPrintable(QStringLiteral("written after %1 ms").arg(written)));
    QCOMPARE(frames.at(2), qMakePair(0, second));
    QCOMPARE(frames.at(3), qMakePair(1, answer));
}

QTEST_MAIN(TestHartRelayLateAnswer)
#include "tst_HartRelayLateAnswer.moc"

// hart-sim as a peer of the link, driven by the independent Python peer: its answers
// follow the HART frame rules, and it takes requests from the configurator's port only.

#include "device/ExternalCommandPeer.h"
#include "hart/engine/HartSimProcess.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QtTest>

#include <memory>

class TestLinkSim : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void helpAndBadOptions_data();
    void helpAndBadOptions();
    void answersFollowTheFrameRules_data();
    void answersFollowTheFrameRules();
    void requestsFromOtherPortsAreDropped();

private:
    std::unique_ptr<HartSimProcess> m_sim;
    std::unique_ptr<ExternalCommandPeer> m_peer;

    QByteArray request(const QByteArray &frame)
    {
        quint8 x = 0;
        for (char c : frame)
            x ^= quint8(c);
        return QByteArray(5, char(0xFF)) + frame + char(x) + QByteArray(2, char(0xFF));
    }
};

// One simulator with a HART 5, a HART 6 and a HART 7 device at polling addresses 4, 5, 6.
void TestLinkSim::initTestCase()
{
    const quint16 ws = TestSupport::freeUdpPort();
    quint16 cfg;
    do
        cfg = TestSupport::freeUdpPort();
    while (cfg == ws);
    m_sim.reset(new HartSimProcess);
    QVERIFY(m_sim->start(ws, cfg,
                         {QStringLiteral("--device"), QStringLiteral("4:5:2618:000104"),
                          QStringLiteral("--device"), QStringLiteral("5:6:2618:000105"),
                          QStringLiteral("--device"), QStringLiteral("6:7:2618:000106")}));
    m_peer.reset(new ExternalCommandPeer);
    QVERIFY(m_peer->start(cfg, ws));
}

void TestLinkSim::cleanupTestCase()
{
    m_peer.reset();
    m_sim.reset();
}

void TestLinkSim::helpAndBadOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("Usage: hart-sim");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus"), QStringLiteral("1")} << 2
                                    << QStringLiteral("unknown option");
    QTest::newRow("bad revision") << QStringList{QStringLiteral("--device"), QStringLiteral("0:4")} << 2
                                  << QStringLiteral("bad device");
    QTest::newRow("bad fault") << QStringList{QStringLiteral("--fault"), QStringLiteral("error")} << 2
                               << QStringLiteral("needs a number");
}

void TestLinkSim::helpAndBadOptions()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, text);
    QProcess p;
    // The tool's own leak check at exit only slows these runs down.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.start(TestSupport::binPath(QStringLiteral("hart-sim")), args);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), exitCode);
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).contains(text));
}

void TestLinkSim::answersFollowTheFrameRules_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("dataBytes"); // after the two status bytes
    // Command 0 of HART 5, 6 and 7 identities: 12, 17 and 22 data bytes.
    QTest::newRow("HART 5 command 0") << QByteArray::fromHex("02840000") << 12;
    QTest::newRow("HART 6 command 0") << QByteArray::fromHex("02850000") << 17;
    QTest::newRow("HART 7 command 0") << QByteArray::fromHex("02860000") << 22;
    QTest::newRow("HART 7 command 15") << QByteArray::fromHex("02860f00") << 18;
    QTest::newRow("HART 5 command 15") << QByteArray::fromHex("02840f00") << 17;
    QTest::newRow("long frame command 13") << QByteArray::fromHex("8226180001060d00") << 21;
}

void TestLinkSim::answersFollowTheFrameRules()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, dataBytes);
    ExternalCommandPeer &peer = *m_peer;
    QCOMPARE(peer.command(QStringLiteral("send 06") + QString::fromLatin1(request(frame).toHex())),
             QStringLiteral("ok"));
    const QString got = peer.command(QStringLiteral("recv 3000"));
    QVERIFY2(got.startsWith(QStringLiteral("got 7 ")), qPrintable(got));
    QByteArray answer = QByteArray::fromHex(got.mid(6).toLatin1());
    while (!answer.isEmpty() && quint8(answer.at(0)) == 0xFF)
        answer.remove(0, 1);
    const bool isLong = quint8(frame.at(0)) & 0x80;
    const int addressLength = isLong ? 5 : 1;
    // Acknowledge delimiter, the request's address and command echoed, byte count,
    // response code 0, then the data and the longitudinal parity of the frame.
    QCOMPARE(int(quint8(answer.at(0))), isLong ? 0x86 : 0x06);
    QCOMPARE(answer.mid(1, addressLength + 1), frame.mid(1, addressLength + 1));
    const int count = quint8(answer.at(addressLength + 2));
    QCOMPARE(count, dataBytes + 2);
    QCOMPARE(answer.size(), addressLength + 3 + count + 1);
    QCOMPARE(int(quint8(answer.at(addressLength + 3))), 0);
    quint8 x = 0;
    for (int i = 0; i < answer.size() - 1; ++i)
        x ^= quint8(answer.at(i));
    QCOMPARE(int(quint8(answer.back())), int(x));
}

void TestLinkSim::requestsFromOtherPortsAreDropped()
{
    const quint16 ws = TestSupport::freeUdpPort();
    quint16 cfg;
    do
        cfg = TestSupport::freeUdpPort();
    while (cfg == ws);
    HartSimProcess sim;
    QVERIFY(sim.start(ws, cfg, {QStringLiteral("--device"), QStringLiteral("0:7")}));
    ExternalCommandPeer peer;
    QVERIFY(peer.start(cfg, ws));
    peer.command(QStringLiteral("sendfrom 06") +
                 QString::fromLatin1(request(QByteArray::fromHex("02800000")).toHex()));
    QCOMPARE(peer.command(QStringLiteral("recv 300")), QStringLiteral("none"));
    QVERIFY(
        TestSupport::waitFor([&] { return !sim.logLines().filter(QStringLiteral("DROP")).isEmpty(); }, 3000));
    QVERIFY(sim.requests().isEmpty());
}

QTEST_GUILESS_MAIN(TestLinkSim)
#include "tst_link_sim.moc"

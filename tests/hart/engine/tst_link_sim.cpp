// hart-sim as a peer of the link, driven by the independent Python peer: its answers
// follow the HART frame rules, and it takes requests from the configurator's port only.

#include "device/ExternalCommandPeer.h"
#include "hart/engine/HartSimProcess.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QtTest>

#include <memory>

// Runs the simulator as a separate process and talks to it over UDP through a scripted peer,
// checking raw answer bytes rather than decoded values. Frames are typed as hex without their
// check byte; request() completes them, the peer sends them as type 06 datagrams, and answers come
// back as "got 7 " plus hex. The command line rows start the tool directly and look at exit code
// and output. The frame rule rows share the simulator made in initTestCase, while the port and
// device rule tests start their own pair, so that state changed by writes does not carry over.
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
    void devicesFollowTheHartRules_data();
    void devicesFollowTheHartRules();

private:
    std::unique_ptr<HartSimProcess> m_sim;
    std::unique_ptr<ExternalCommandPeer> m_peer;

    // Completes a frame for the wire: five 0xFF preambles, the frame, the XOR of its bytes, then
    // two trailing 0xFF. For 02 84 00 00 the check byte is 02 ^ 84 = 86. Preambles stay outside
    // the XOR, so the frame passed in must start at the delimiter.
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
    // The second free port is asked for before the first one is bound, so the same number may come
    // back; the loop repeats until the two differ.
    do
        cfg = TestSupport::freeUdpPort();
    while (cfg == ws);
    m_sim.reset(new HartSimProcess);
    // Each device is given as polling address, HART revision, device type and device id; the last
    // two form the long address used by the command 13 row, 26 18 00 01 06.
    QVERIFY(m_sim->start(ws, cfg,
                         {QStringLiteral("--device"), QStringLiteral("4:5:2618:000104"),
                          QStringLiteral("--device"), QStringLiteral("5:6:2618:000105"),
                          QStringLiteral("--device"), QStringLiteral("6:7:2618:000106")}));
    m_peer.reset(new ExternalCommandPeer);
    // The ports go in the opposite order to the simulator's start: the peer owns the
    // configurator's port and sends to the workstation's.
    QVERIFY(m_peer->start(cfg, ws));
}

void TestLinkSim::cleanupTestCase()
{
    // The peer is stopped before the simulator it talks to. Both pointers may still be null when
    // initTestCase failed early, which reset() accepts.
    m_peer.reset();
    m_sim.reset();
}

void TestLinkSim::helpAndBadOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // Text looked for anywhere in the combined standard and error output, so a row need not say
    // which stream carries it.
    QTest::addColumn<QString>("text");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("Usage: hart-sim");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus"), QStringLiteral("1")} << 2
                                    << QStringLiteral("unknown option");
    QTest::newRow("bad revision") << QStringList{QStringLiteral("--device"), QStringLiteral("0:4")} << 2
                                  << QStringLiteral("bad device");
    // The option is known here but its value lacks the number, so this row reaches the value check
    // rather than the unknown option check.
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
    // Returns false both when the tool could not be started and when it is still running after a
    // minute, so the exit code below is read from a finished process.
    QVERIFY(p.waitForFinished(60000));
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
    // Delimiter 0x82 has the long address bit set, so five address bytes follow before command 0d
    // and the zero byte count.
    QTest::newRow("long frame command 13") << QByteArray::fromHex("8226180001060d00") << 21;
}

void TestLinkSim::answersFollowTheFrameRules()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, dataBytes);
    ExternalCommandPeer &peer = *m_peer;
    // The leading 06 is the datagram type of a request; the peer's "ok" confirms the sending
    // alone, the answer is fetched by the recv below.
    QCOMPARE(peer.command(QStringLiteral("send 06") + QString::fromLatin1(request(frame).toHex())),
             QStringLiteral("ok"));
    const QString got = peer.command(QStringLiteral("recv 3000"));
    QVERIFY2(got.startsWith(QStringLiteral("got 7 ")), qPrintable(got));
    // Skips the six characters of "got 7 " to reach the hex. The preambles are then dropped, so
    // that index 0 is the delimiter and the offsets below match those of the request.
    QByteArray answer = QByteArray::fromHex(got.mid(6).toLatin1());
    while (!answer.isEmpty() && quint8(answer.at(0)) == 0xFF)
        answer.remove(0, 1);
    const bool isLong = quint8(frame.at(0)) & 0x80;
    const int addressLength = isLong ? 5 : 1;
    // Acknowledge delimiter, the request's address and command echoed, byte count,
    // response code 0, then the data and the longitudinal parity of the frame.
    QCOMPARE(int(quint8(answer.at(0))), isLong ? 0x86 : 0x06);
    // Compares address and command in one go: two bytes from index 1 in a short frame, six in a
    // long one.
    QCOMPARE(answer.mid(1, addressLength + 1), frame.mid(1, addressLength + 1));
    const int count = quint8(answer.at(addressLength + 2));
    // The byte count includes the two status bytes: 12 data bytes of HART 5 command 0 give a count
    // of 14.
    QCOMPARE(count, dataBytes + 2);
    // Delimiter, address, command and count make addressLength + 3 bytes, then come the counted
    // bytes and the check byte: 1 + 3 + 14 + 1 = 19 for HART 5 command 0. Equality also rules out
    // trailing bytes.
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
    // A well-formed command 0 for the device at address 0, so that silence is due to the sending
    // port and not to a bad frame.
    peer.command(QStringLiteral("sendfrom 06") +
                 QString::fromLatin1(request(QByteArray::fromHex("02800000")).toHex()));
    QCOMPARE(peer.command(QStringLiteral("recv 300")), QStringLiteral("none"));
    // Silence alone could also mean that the datagram got lost. The DROP line in the log shows
    // that it arrived and was turned away, and the empty request list below that it was not taken
    // as a request.
    QVERIFY(
        TestSupport::waitFor([&] { return !sim.logLines().filter(QStringLiteral("DROP")).isEmpty(); }, TestSupport::loadedMs(3000)));
    QVERIFY(sim.requests().isEmpty());
}

// Each row: the devices, then requests with the answer each must get from them:
// "FRAME CODE STATUS DATA [PREAMBLES]" (DATA "-" for none, "*" for any) or "FRAME none".
// FRAME is a request without its check byte; codes, status bits and layouts are those
// of the public HART command specifications.
void TestLinkSim::devicesFollowTheHartRules_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("steps");
    const QStringList hart7{QStringLiteral("0:7:E4D5:010203")};
    // Twelve zero bytes as 24 hex digits, the descriptor of command 18. With 6 tag bytes and 3
    // date bytes they make the 21 (0x15) bytes the frame announces.
    const QString zeros12(24, QLatin1Char('0'));
    const QString packedSimTag = QStringLiteral("4c93605011e0");
    const QString packedPump2 = QStringLiteral("415350832820");
    // "SIMULATED LONG TAG" in Latin-1, padded with NULs to 32 bytes.
    const QString longTag =
        QStringLiteral("53494d554c41544544204c4f4e4720544147") + QString(28, QLatin1Char('0'));
    // Status 40 is the configuration changed bit. One write brings the change counter to 1, so
    // command 38 has to carry 0001 to clear the bit; the last step shows that it stays cleared.
    QTest::newRow("configuration write sets the changed bit, command 38 clears it")
        << hart7
        << QStringList{QStringLiteral("02801215") + packedSimTag + zeros12 + QStringLiteral("010203 0 40 *"),
                       QStringLiteral("028026020001 0 00 0001"), QStringLiteral("02800000 0 00 *")};
    // After one write the counter is 1, so the 0000 sent is stale: code 9, no data, and the
    // changed bit is still set in the next answer.
    QTest::newRow("HART 7 command 38 with a stale change counter is refused")
        << hart7
        << QStringList{QStringLiteral("02801620%1 0 40 *").arg(longTag),
                       QStringLiteral("028026020000 9 40 -"), QStringLiteral("02800100 0 40 *")};
    // 41400000 is 12.0 mA and status 08 marks the fixed current. Writing 0 mA ends the fixed mode;
    // at 12.5 percent of range the current is then 4 + 16 * 0.125 = 6.0 mA, 40c00000.
    QTest::newRow("fixed current sets its bit; leaving it, the current follows the PV")
        << hart7
        << QStringList{QStringLiteral("0280280441400000 0 08 41400000"),
                       QStringLiteral("02800200 0 08 4140000041480000"),
                       QStringLiteral("0280280400000000 0 00 00000000"),
                       QStringLiteral("02800200 0 00 40c0000041480000")};
    // At polling address 3 the loop stays at 4.0 mA (40800000) although the percent value is 12.5.
    // Command 40 is refused with code 11 and status 00, so nothing became fixed.
    QTest::newRow("HART 5 multidrop device keeps 4 mA and refuses to fix it")
        << QStringList{QStringLiteral("3:5:2618:000104")}
        << QStringList{QStringLiteral("02830200 0 00 4080000041480000"),
                       QStringLiteral("0283280441400000 11 00 -")};
    // Moving to address 5 turns the loop current mode to 0 and the current to 4.0 mA; the old
    // address falls silent at once. Moving back to 0 restores mode 1 and 6.0 mA. The steps depend
    // on each other, as each uses the address set before it.
    QTest::newRow("command 6 with the address only sets the loop-current mode from it")
        << hart7
        << QStringList{QStringLiteral("0280060105 0 40 0500"), QStringLiteral("02800200 none"),
                       QStringLiteral("02850200 0 40 4080000041480000"),
                       QStringLiteral("0285060100 0 40 0001"),
                       QStringLiteral("02800200 0 40 40c0000041480000")};
    // Classes: 65 pressure (kPa), 64 temperature (degC), 0 none (percent), 84 current (mA).
    QTest::newRow("device variables are classified by their quantity")
        << hart7
        << QStringList{QStringLiteral("0280090400010203 0 00 "
                                      "00"
                                      "00410c41480000c0"
                                      "01402041a80000c0"
                                      "0200393f000000c0"
                                      "03542740400000c0*"),
                       QStringLiteral("02800800 0 00 41400054")};
    // Frames starting 82 80 00000000 go to the broadcast address, where the tag picks the device
    // that answers. With a device's own long address the tag still has to match, and command 13 on
    // the broadcast address gets no answer. The type byte E4 appears as A4 in long addresses: its
    // low six bits plus the primary master bit.
    QTest::newRow("commands 11 and 21 answer only the device with that tag")
        << QStringList{QStringLiteral("0:7:E4D5:010203"), QStringLiteral("1:7:E4D5:010204:PUMP 2")}
        << QStringList{QStringLiteral("8280000000000b06%1 0 00 fee4d5050701021800010204*").arg(packedPump2),
                       QStringLiteral("8280000000000b06aaaaaaaaaaaa none"),
                       QStringLiteral("82a4d50102030b06%1 none").arg(packedPump2),
                       QStringLiteral("82a4d50102040b06%1 0 00 fee4d5*").arg(packedPump2),
                       QStringLiteral("8280000000001520%1 0 00 fee4d5050701021800010203*").arg(longTag),
                       QStringLiteral("8280000000000d00 none")};
    // 4 is refused with code 4 and 21 (0x15) with code 3, both answered with the 2 preambles in
    // force before. The accepted 7 applies already to its own answer and stays for the next
    // command.
    QTest::newRow("command 59 takes 5 to 20 preambles and answers with them")
        << hart7
        << QStringList{QStringLiteral("02803b0104 4 00 - 2"), QStringLiteral("02803b0115 3 00 - 2"),
                       QStringLiteral("02803b0107 0 40 07 7"), QStringLiteral("02800d00 0 40 * 7")};
}

void TestLinkSim::devicesFollowTheHartRules()
{
    QFETCH(QStringList, devices);
    QFETCH(QStringList, steps);
    const quint16 ws = TestSupport::freeUdpPort();
    quint16 cfg;
    do
        cfg = TestSupport::freeUdpPort();
    while (cfg == ws);
    QStringList args;
    for (const QString &d : devices)
        args << QStringLiteral("--device") << d;
    // A new simulator for each row: tags, counters and changed bits written by one row must not be
    // seen by the next. Within a row the steps share that state.
    HartSimProcess sim;
    QVERIFY(sim.start(ws, cfg, args));
    ExternalCommandPeer peer;
    QVERIFY(peer.start(cfg, ws));
    for (const QString &step : steps) {
        // Words of a step: frame, response code in decimal, status in hex, data, and optionally
        // the preamble count. A "none" step ends after the second word.
        const QStringList t = step.split(QLatin1Char(' '));
        const QByteArray frame = QByteArray::fromHex(t.at(0).toLatin1());
        QCOMPARE(peer.command(QStringLiteral("send 06") + QString::fromLatin1(request(frame).toHex())),
                 QStringLiteral("ok"));
        // A step that expects silence has to sit out its whole time limit, so it gets 300 ms
        // instead of 3000.
        const QString got =
            peer.command(QStringLiteral("recv %1").arg(t.at(1) == QLatin1String("none") ? 300 : 3000));
        if (t.at(1) == QLatin1String("none")) {
            QVERIFY2(got == QLatin1String("none"), qPrintable(step + " got " + got));
            continue;
        }
        QVERIFY2(got.startsWith(QStringLiteral("got 7 ")), qPrintable(step + " got " + got));
        QByteArray answer = QByteArray::fromHex(got.mid(6).toLatin1());
        // The preambles are counted before they are cut off, because a fifth word of the step asks
        // for their number.
        int preambles = 0;
        while (preambles < answer.size() && quint8(answer.at(preambles)) == 0xFF)
            ++preambles;
        answer.remove(0, preambles);
        const int addressLength = (quint8(frame.at(0)) & 0x80) ? 5 : 1;
        // Ensures that the reads up to index addressLength + 4, the status byte, stay inside the
        // answer before the exact length is checked.
        QVERIFY2(answer.size() >= addressLength + 5, qPrintable(step));
        const int count = quint8(answer.at(addressLength + 2));
        QCOMPARE(answer.size(), addressLength + 3 + count + 1);
        quint8 x = 0;
        for (int i = 0; i < answer.size() - 1; ++i)
            x ^= quint8(answer.at(i));
        QCOMPARE(int(quint8(answer.back())), int(x));
        QVERIFY2(int(quint8(answer.at(addressLength + 3))) == t.at(1).toInt(),
                 qPrintable(step + " got " + got));
        QVERIFY2(int(quint8(answer.at(addressLength + 4))) == t.at(2).toInt(nullptr, 16),
                 qPrintable(step + " got " + got));
        // The data starts after the two status bytes, which the count includes. toHex() gives
        // lower case digits and the comparison is textual, so expected data must be typed in lower
        // case.
        const QByteArray data = answer.mid(addressLength + 5, count - 2).toHex();
        const QString want = t.at(3);
        // "-" demands no data, a trailing star compares the leading bytes only, and a lone star
        // therefore accepts any data; anything else must match in full.
        if (want == QLatin1String("-"))
            QVERIFY2(data.isEmpty(), qPrintable(step + " got " + got));
        else if (want.endsWith(QLatin1Char('*')))
            QVERIFY2(data.startsWith(want.chopped(1).toLatin1()), qPrintable(step + " got " + got));
        else
            QVERIFY2(data == want.toLatin1(), qPrintable(step + " got " + got));
        if (t.size() > 4)
            QCOMPARE(preambles, t.at(4).toInt());
    }
}

QTEST_GUILESS_MAIN(TestLinkSim)
#include "tst_link_sim.moc"

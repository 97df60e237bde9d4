// The workstation's end of the local UDP link against an independent Python peer.

#include "device/ExternalCommandHandler.h"
#include "device/ExternalCommandPeer.h"
#include "framework/Timing.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

// Exchanges datagrams between a handler and a peer process that is started once, checking both
// directions of the link. The first byte of a datagram is its type and the rest its payload.
// Incoming data is checked through the handler's signals and stored records, outgoing data through
// the peer's `recv` command. Each test gets a new handler on the same port, so its records start
// as zero bytes. The signal toTabCurent also comes for datagrams whose content is ignored, which
// lets tests wait until one has been processed before checking that nothing changed.
class TestExternalCommand : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void windowIdArrivesWithItsSignal();
    void requestIsStoredAndSignalled_data();
    void requestIsStoredAndSignalled();
    void fixedSizeRecords_data();
    void fixedSizeRecords();
    void reportSwitch_data();
    void reportSwitch();
    void typesEightAndNineChangeNothing();
    void foreignAndEmptyDatagramsAreDropped();
    void currentMeasureIsSentAsTypeOne();
    void answerIsSentAsTypeSeven();
    void queueHoldsTenDatagrams();
    void secondBindFailsWithWarning();

private:
    // The handler listens on m_port and the peer on m_peerPort; each is told the other's number.
    quint16 m_port = 0, m_peerPort = 0;
    std::unique_ptr<ExternalCommandHandler> m_handler;
    std::unique_ptr<ExternalCommandPeer> m_peer;
};

void TestExternalCommand::initTestCase()
{
    Timing::setScale(0.01);
    m_port = TestSupport::freeUdpPort();
    m_peerPort = TestSupport::freeUdpPort();
    // A port reported free is not reserved, so the second call may return the same number, and two
    // sockets cannot both be given it here.
    while (m_peerPort == m_port)
        m_peerPort = TestSupport::freeUdpPort();
    // The ports are static settings and must be in place before init() creates a handler, since a
    // handler binds while it is being constructed.
    ExternalCommandHandler::setPorts(m_port, m_peerPort);
    m_peer.reset(new ExternalCommandPeer);
    QVERIFY(m_peer->start(m_peerPort, m_port));
}

void TestExternalCommand::cleanupTestCase()
{
    m_peer.reset();
}

void TestExternalCommand::init()
{
    // create() also registers the handler as instance(). It has no parent, so m_handler is its
    // owner, and cleanup() checks that destroying it clears the registration.
    m_handler.reset(ExternalCommandHandler::create(nullptr));
    QVERIFY(m_handler->isBound());
    QCOMPARE(ExternalCommandHandler::instance(), m_handler.get());
}

void TestExternalCommand::cleanup()
{
    m_handler.reset();
    QCOMPARE(ExternalCommandHandler::instance(), nullptr);
}

void TestExternalCommand::windowIdArrivesWithItsSignal()
{
    QSignalSpy spy(m_handler.get(), &ExternalCommandHandler::signalReadIdFinish);
    // The number is 0x0123456789ABCDEF: eight different bytes, so a wrong byte order or a lost
    // half would show.
    QCOMPARE(m_peer->command(QStringLiteral("window 81985529216486895")), QStringLiteral("ok"));
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() > 0, TestSupport::loadedMs(3000));
    QCOMPARE(spy.first().first().toLongLong(), Q_INT64_C(81985529216486895));
    QCOMPARE(m_handler->windowId(), Q_INT64_C(81985529216486895));
    // A window id of the wrong length is ignored.
    QSignalSpy any(m_handler.get(), &ExternalCommandHandler::toTabCurent);
    m_peer->command(QStringLiteral("send 0501020304"));
    // The arrival of toTabCurent proves that the four-byte id was processed, so the unchanged
    // count below is a result and not a matter of timing.
    QTRY_COMPARE_WITH_TIMEOUT(any.count(), 1, TestSupport::loadedMs(3000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_handler->windowId(), Q_INT64_C(81985529216486895));
}

void TestExternalCommand::requestIsStoredAndSignalled_data()
{
    QTest::addColumn<QString>("hex");
    // With no payload the datagram is the type byte 06 alone, which still counts as a request.
    QTest::newRow("empty request") << QString();
    QTest::newRow("command 0") << QStringLiteral("ffffffffffffffffffff0280000082ffff");
}

void TestExternalCommand::requestIsStoredAndSignalled()
{
    QFETCH(QString, hex);
    QSignalSpy request(m_handler.get(), &ExternalCommandHandler::signalReadRequest);
    QSignalSpy any(m_handler.get(), &ExternalCommandHandler::toTabCurent);
    m_peer->command(QStringLiteral("send 06") + hex);
    QTRY_VERIFY_WITH_TIMEOUT(request.count() > 0, TestSupport::loadedMs(3000));
    const QByteArray expected = QByteArray::fromHex(hex.toLatin1());
    QCOMPARE(request.first().first().toByteArray(), expected);
    QCOMPARE(m_handler->hartRequest(), expected);
    QCOMPARE(any.count(), 1);
}

void TestExternalCommand::fixedSizeRecords_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("expected"); // empty: the record keeps its zero bytes
    // The record has nine bytes: 39 is 0x27, followed by the double 12.5 (0x4029000000000000) with
    // its lowest byte first.
    QTest::newRow("current") << QStringLiteral("current 39 12.5") << 1
                             << QByteArray::fromHex("270000000000002940");
    // After the type byte 01 only eight bytes follow, one short of a record. The ten-byte case
    // below is one too long.
    QTest::newRow("current of 8 bytes") << QStringLiteral("send 012700000000000029") << 1 << QByteArray();
    QTest::newRow("pv record") << QStringLiteral("pv 0 -1.5") << 4
                               << QByteArray::fromHex("00000000000000f8bf");
    QTest::newRow("pv record of 10 bytes")
        << QStringLiteral("send 0400000000000000f8bf00") << 4 << QByteArray();
}

void TestExternalCommand::fixedSizeRecords()
{
    QFETCH(QString, command);
    QFETCH(int, type);
    QFETCH(QByteArray, expected);
    QSignalSpy any(m_handler.get(), &ExternalCommandHandler::toTabCurent);
    m_peer->command(command);
    // toTabCurent is emitted for records of the wrong length as well, so one wait serves both the
    // accepted and the ignored rows.
    QTRY_VERIFY_WITH_TIMEOUT(any.count() > 0, TestSupport::loadedMs(3000));
    const QByteArray record = type == 1 ? m_handler->currentRecord() : m_handler->pvRecord();
    QCOMPARE(record, expected.isEmpty() ? QByteArray(9, 0) : expected);
}

void TestExternalCommand::reportSwitch_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("on");
    QTest::newRow("0 switches off") << QStringLiteral("00") << false;
    // A payload other than 0 or 1 shows that the signal carries a plain on or off while
    // reportByte() keeps the byte as received.
    QTest::newRow("5 switches on") << QStringLiteral("05") << true;
}

void TestExternalCommand::reportSwitch()
{
    QFETCH(QString, payload);
    QFETCH(bool, on);
    QSignalSpy spy(m_handler.get(), &ExternalCommandHandler::signalReportCurrent);
    m_peer->command(QStringLiteral("send 02") + payload);
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() > 0, TestSupport::loadedMs(3000));
    QCOMPARE(spy.first().first().toBool(), on);
    QCOMPARE(int(m_handler->reportByte()), payload.toInt(nullptr, 16));
    // Two bytes are not a switch.
    QSignalSpy any(m_handler.get(), &ExternalCommandHandler::toTabCurent);
    m_peer->command(QStringLiteral("send 020101"));
    QTRY_COMPARE_WITH_TIMEOUT(any.count(), 1, TestSupport::loadedMs(3000));
    QCOMPARE(spy.count(), 1);
}

void TestExternalCommand::typesEightAndNineChangeNothing()
{
    QSignalSpy any(m_handler.get(), &ExternalCommandHandler::toTabCurent);
    // Nine bytes follow the type, the size of a current or pv record, so a handler that confused
    // the types would store them. Types 0 and ff are sent as well, and the four signals show that
    // each datagram was processed.
    m_peer->command(QStringLiteral("send 08010000000000002440"));
    m_peer->command(QStringLiteral("send 0901"));
    m_peer->command(QStringLiteral("send 00"));
    m_peer->command(QStringLiteral("send ff1234"));
    QVERIFY(TestSupport::waitFor([&] { return any.count() == 4; }, TestSupport::loadedMs(3000)));
    QCOMPARE(m_handler->currentRecord(), QByteArray(9, 0));
    QCOMPARE(m_handler->pvRecord(), QByteArray(9, 0));
    QCOMPARE(m_handler->deviceSummary(), QByteArray(HartDeviceSummary::Size, 0));
    QCOMPARE(m_handler->windowId(), Q_INT64_C(0));
    QCOMPARE(m_handler->hartRequest(), QByteArray());
}

void TestExternalCommand::foreignAndEmptyDatagramsAreDropped()
{
    QSignalSpy any(m_handler.get(), &ExternalCommandHandler::toTabCurent);
    QSignalSpy request(m_handler.get(), &ExternalCommandHandler::signalReadRequest);
    // The same bytes from the peer's own port are a valid request, as the end of the test shows,
    // so only the sender can be the reason for dropping them.
    m_peer->command(QStringLiteral("sendfrom 060102"));
    m_peer->command(QStringLiteral("send"));
    // There is no event to wait for when nothing should happen, so the event loop runs for a fixed
    // time before the counts are checked.
    QTest::qWait(300);
    QCOMPARE(any.count(), 0);
    QCOMPARE(request.count(), 0);
    // The peer's own port is still served.
    m_peer->command(QStringLiteral("send 060102"));
    QTRY_VERIFY_WITH_TIMEOUT(request.count() > 0, TestSupport::loadedMs(3000));
}

void TestExternalCommand::currentMeasureIsSentAsTypeOne()
{
    m_handler->onNavuCurrentMeasure(QByteArray::fromHex("2700000000000010c0")); // unit 39, -4.0
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")),
             QStringLiteral("got 1 2700000000000010c0 rec 39 -4.0"));
    // Eight bytes are not a record: nothing is sent, and the stored record stays the one from the
    // first call.
    m_handler->onNavuCurrentMeasure(QByteArray(8, 1));
    QCOMPARE(m_peer->command(QStringLiteral("recv 200")), QStringLiteral("none"));
    QCOMPARE(m_handler->currentRecord(), QByteArray::fromHex("2700000000000010c0"));
}

void TestExternalCommand::answerIsSentAsTypeSeven()
{
    m_handler->onHartAnswer(QByteArray::fromHex("ffff0680000e0000fe"));
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")), QStringLiteral("got 7 ffff0680000e0000fe"));
    // An empty answer is still sent, as a datagram holding only its type byte.
    m_handler->onHartAnswer(QByteArray());
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")), QStringLiteral("got 7"));
}

void TestExternalCommand::queueHoldsTenDatagrams()
{
    // Stores the payload without sending it; each send(7) below queues a datagram with these
    // bytes.
    m_handler->setHartAnswer(QByteArray::fromHex("0102"));
    // The loop never returns to the event loop, so the queue is not emptied meanwhile. Eleven
    // sends meet ten places, and since the payloads are equal the test does not tell which one is
    // lost.
    for (int i = 0; i < 11; ++i)
        m_handler->send(7);
    QCOMPARE(m_handler->queuedCount(), 10);
    m_handler->flush();
    QCOMPARE(m_handler->queuedCount(), 0);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(m_peer->command(QStringLiteral("recv 2000")), QStringLiteral("got 7 0102"));
    QCOMPARE(m_peer->command(QStringLiteral("recv 200")), QStringLiteral("none"));
    // The queue stays usable after the drop.
    m_handler->send(2);
    m_handler->flush();
    // Type 2 carries the report byte, which is still 0 in a new handler.
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")), QStringLiteral("got 2 00 byte 0"));
}

void TestExternalCommand::secondBindFailsWithWarning()
{
    // Must precede the constructor, which binds and prints the warning. Qt Test also fails the
    // test if the announced message never comes.
    QTest::ignoreMessage(QtWarningMsg, "ExternalCommandHandler::initConnection bind error!");
    ExternalCommandHandler second;
    QVERIFY(!second.isBound());
    // The first handler still works.
    QSignalSpy request(m_handler.get(), &ExternalCommandHandler::signalReadRequest);
    m_peer->command(QStringLiteral("send 06aa"));
    QTRY_VERIFY_WITH_TIMEOUT(request.count() > 0, TestSupport::loadedMs(3000));
}

// The link needs an event loop but no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestExternalCommand)
#include "tst_externalcommand.moc"

// The configurator's end of the local UDP link against an independent Python peer.

#include "device/ExternalCommandPeer.h"
#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace NavuHart;

// The peer process is shared by all tests, while init and cleanup give each test a fresh handler,
// so counters and queue start at zero. A "send" command makes the peer send the given hex bytes to
// the handler: the first byte is the record type, the rest its payload. A "recv" command returns
// the next datagram the peer got as type, payload in hex and, for some types, the decoded values.
// Incoming datagrams are handled in this thread's event loop, hence the QTRY waits.
class TestLink : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void createKeepsTheFirstHandler();
    void answersAreTakenOnlyWhileTheirRequestWaits();
    void waitingWorkerWakesWithTheAnswer();
    void currentRecord_data();
    void currentRecord();
    void mouseState();
    void foreignAndEmptyDatagramsAreDropped();
    void windowIdPayload();
    void summaryLayout_data();
    void summaryLayout();
    void recordsOfTypesTwoFourAndEight();
    void flushFromTheWorkerIsWrittenByTheSocketsThread();
    void queueHoldsTenDatagrams();
    void secondBindFailsWithWarning();

private:
    quint16 m_port = 0, m_peerPort = 0;
    std::unique_ptr<ExternalCommandHandler> m_handler;
    std::unique_ptr<ExternalCommandPeer> m_peer;
};

void TestLink::initTestCase()
{
    Timing::setScale(0.01);
    // Two calls may return the same free port, so the peer's port is drawn again until it differs;
    // handler and peer cannot both bind one port.
    m_port = TestSupport::freeUdpPort();
    do
        m_peerPort = TestSupport::freeUdpPort();
    while (m_peerPort == m_port);
    // The ports are static settings and have to be in place before init creates a handler. The
    // handler takes its own port first; the peer's start takes the same two the other way round.
    ExternalCommandHandler::setPorts(m_port, m_peerPort);
    m_peer.reset(new ExternalCommandPeer);
    QVERIFY(m_peer->start(m_peerPort, m_port));
}

void TestLink::cleanupTestCase()
{
    m_peer.reset();
}

void TestLink::init()
{
    m_handler.reset(ExternalCommandHandler::create(nullptr));
    QVERIFY(m_handler->isBound());
}

void TestLink::cleanup()
{
    // The destructor has to clear instance(). create() returns an existing handler, so a stale
    // pointer would be handed to the next init and deleted twice.
    m_handler.reset();
    QCOMPARE(ExternalCommandHandler::instance(), nullptr);
}

void TestLink::createKeepsTheFirstHandler()
{
    // The second call returns the same object, which m_handler already owns, so its result must
    // not be given to another owner.
    QCOMPARE(ExternalCommandHandler::create(nullptr), m_handler.get());
    QCOMPARE(ExternalCommandHandler::instance(), m_handler.get());
}

void TestLink::answersAreTakenOnlyWhileTheirRequestWaits()
{
    // arm counts the answers accepted for an exchange, any counts every datagram handled, dropped
    // answers included. At the end that makes 2 of 5.
    QSignalSpy arm(m_handler.get(), &ExternalCommandHandler::signalArmAnswer);
    QSignalSpy any(m_handler.get(), &ExternalCommandHandler::toTabCurent);
    QByteArray answer;
    // Nobody asked.
    m_peer->command(QStringLiteral("send 07aa"));
    QTRY_COMPARE_WITH_TIMEOUT(m_handler->droppedAnswers(), 1, 10000);
    // Asked, but the request has not left yet.
    m_handler->beginExchange(QByteArray::fromHex("ff02800000"));
    m_peer->command(QStringLiteral("send 07bb"));
    QTRY_COMPARE_WITH_TIMEOUT(m_handler->droppedAnswers(), 2, 10000);
    QVERIFY(!m_handler->answerArrived());
    QVERIFY(!m_handler->takeAnswer(&answer));
    // send() puts the request in the queue and flush() writes it; from then on a record of type 7
    // is taken as the answer.
    m_handler->send(6);
    m_handler->flush();
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")), QStringLiteral("got 6 ff02800000"));
    m_peer->command(QStringLiteral("send 07ffff0680"));
    QTRY_VERIFY_WITH_TIMEOUT(m_handler->answerArrived(), 10000);
    QVERIFY(m_handler->takeAnswer(&answer));
    QCOMPARE(answer, QByteArray::fromHex("ffff0680"));
    // A second frame while the request still waits is kept for the exchange, even an
    // empty one.
    m_peer->command(QStringLiteral("send 07"));
    QTRY_COMPARE_WITH_TIMEOUT(arm.count(), 2, 10000);
    // The return value tells whether there was an answer; an empty array does not, because a frame
    // with no payload is valid here.
    QVERIFY(m_handler->takeAnswer(&answer));
    QVERIFY(answer.isEmpty());
    // The exchange is over: what comes now is late.
    m_handler->endExchange();
    m_peer->command(QStringLiteral("send 07dd"));
    QTRY_COMPARE_WITH_TIMEOUT(m_handler->droppedAnswers(), 3, 10000);
    QVERIFY(!m_handler->takeAnswer(&answer));
    QCOMPARE(arm.count(), 2);
    QCOMPARE(any.count(), 5);
}

void TestLink::waitingWorkerWakesWithTheAnswer()
{
    // The atomics are shared while the worker runs. taken and answer are plain variables, so they
    // are read after join().
    std::atomic<bool> abort{false};
    std::atomic<bool> done{false};
    bool taken = false;
    QByteArray answer;
    m_handler->beginExchange(QByteArray::fromHex("ff02800000"));
    std::thread worker([&] {
        m_handler->send(6);
        m_handler->flush();
        taken = m_handler->waitForAnswer(&answer, 60000, &abort);
        done = true;
    });
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")), QStringLiteral("got 6 ff02800000"));
    m_peer->command(QStringLiteral("send 07ee"));
    // Far below the wait's own limit: the answer itself ends the wait.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    worker.join();
    QVERIFY(taken);
    QCOMPARE(answer, QByteArray::fromHex("ee"));
    // A stop ends the next wait at once, without an answer.
    std::thread stopped([&] {
        done = false;
        taken = m_handler->waitForAnswer(&answer, 60000, &abort);
        done = true;
    });
    // The stop flag is set before the wake-up. In the other order the worker could wake, see no
    // stop and report an answer that never came.
    abort = true;
    m_handler->setAnswerArrived(true);
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    stopped.join();
    QVERIFY(!taken);
}

void TestLink::currentRecord_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<double>("current");
    // The record is one byte, here 39 (0x27), and an eight-byte double: nine bytes after the type.
    // The next row has eight and must leave the current unset.
    QTest::newRow("nine bytes") << QStringLiteral("current 39 12.25") << 12.25;
    // Nothing measured yet: no current, not 0 mA.
    QTest::newRow("eight bytes are ignored") << QStringLiteral("send 012700000000000029") << qQNaN();
}

void TestLink::currentRecord()
{
    QFETCH(QString, command);
    QFETCH(double, current);
    QSignalSpy any(m_handler.get(), &ExternalCommandHandler::toTabCurent);
    m_peer->command(command);
    // The signal comes for an ignored record too, so it shows that the datagram was handled before
    // the value is checked.
    QTRY_COMPARE_WITH_TIMEOUT(any.count(), 1, 10000);
    // For the short record both sides are NaN. QCOMPARE takes two NaNs as equal, which a plain ==
    // would not.
    QCOMPARE(m_handler->measuredCurrent(), current);
}

void TestLink::mouseState()
{
    QSignalSpy spy(m_handler.get(), &ExternalCommandHandler::signalMouseConnectStateChanged);
    QSignalSpy any(m_handler.get(), &ExternalCommandHandler::toTabCurent);
    m_peer->command(QStringLiteral("send 0901"));
    m_peer->command(QStringLiteral("send 0900"));
    // One byte too long for a mouse record: it is reported through toTabCurent but changes no
    // state, so there are three reports and two state signals.
    m_peer->command(QStringLiteral("send 090101"));
    QTRY_COMPARE_WITH_TIMEOUT(any.count(), 3, 10000);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

void TestLink::foreignAndEmptyDatagramsAreDropped()
{
    QSignalSpy any(m_handler.get(), &ExternalCommandHandler::toTabCurent);
    m_peer->command(QStringLiteral("sendfrom 07ffff06"));
    m_peer->command(QStringLiteral("send"));
    // Type 0 and types above 9 are ignored but still reported.
    m_peer->command(QStringLiteral("send 00aa"));
    m_peer->command(QStringLiteral("send 0a"));
    QTRY_COMPARE_WITH_TIMEOUT(any.count(), 2, 10000);
    // The count of 2 may be reached before a wrongly accepted datagram is handled; the pause gives
    // such a one time to show up.
    QTest::qWait(50);
    QCOMPARE(any.count(), 2);
    QVERIFY(!m_handler->answerArrived());
}

void TestLink::windowIdPayload()
{
    // The id travels as eight bytes, lowest first: 0x3F2A becomes 2a 3f and six zeros, which the
    // peer reads back as 16170.
    m_handler->setWindowId(0x3F2A);
    m_handler->send(5);
    m_handler->flush();
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")), QStringLiteral("got 5 2a3f000000000000 id 16170"));
}

void TestLink::summaryLayout_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("expectedModel"); // UTF-8 bytes that arrive
    // 20 Cyrillic letters are 40 bytes of UTF-8: 29 of them arrive, the last letter cut.
    const QString cyrillic = QString::fromUtf8("ДДДДДДДДДДДДДДДДДДДД");
    // The cut is made by bytes, not letters: 29 bytes hold 14 whole two-byte letters and the first
    // half of the fifteenth.
    QTest::newRow("40 bytes") << cyrillic << cyrillic.toUtf8().left(29);
    QTest::newRow("28 bytes") << QString(28, QLatin1Char('M')) << QByteArray(28, 'M');
    QTest::newRow("29 bytes") << QString(29, QLatin1Char('M')) << QByteArray(29, 'M');
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestLink::summaryLayout()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, expectedModel);
    HartDeviceSummary s;
    s.found = 1;
    s.pollingAddress = 3;
    s.lowerRange = -1.5;
    s.upperRange = 250.0;
    s.unitText = QString::fromUtf8("мА");
    s.deviceIdText = QStringLiteral("66066");
    s.modelName = model;
    const QByteArray bytes = s.toBytes();
    // The size is fixed, whatever the length of the texts; the peer reads the fields by their
    // position.
    QCOMPARE(bytes.size(), 108);
    m_handler->setDeviceSummary(bytes);
    m_handler->send(3);
    m_handler->flush();
    const QString modelHex =
        expectedModel.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(expectedModel.toHex());
    // The last three numbers of the peer's reply are the places of the closing zero byte in each
    // text: 4 for the unit, 5 for the device id, and the model's byte count, so 29 bytes of model
    // are still followed by a zero.
    const QString modelNul = QString::number(expectedModel.size());
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")),
             QStringLiteral("got 3 %1 summary 1 3 -1.5 250.0 %2 %3 %4 4,5,%5")
                 .arg(QString::fromLatin1(bytes.toHex()),
                      QString::fromLatin1(QString::fromUtf8("мА").toUtf8().toHex()),
                      QString::fromLatin1(QByteArray("66066").toHex()), modelHex, modelNul));
    HartDeviceSummary back;
    QVERIFY(HartDeviceSummary::fromBytes(bytes, &back));
    QCOMPARE(int(back.pollingAddress), 3);
    QCOMPARE(back.upperRange, 250.0);
    QCOMPARE(back.unitText, QString::fromUtf8("мА"));
    QCOMPARE(back.deviceIdText, QStringLiteral("66066"));
}

void TestLink::recordsOfTypesTwoFourAndEight()
{
    m_handler->setCurrentReport(0x101); // the low byte is sent
    m_handler->send(2);
    // 12.5 is 0x4029000000000000 as a double. Sent lowest byte first after the leading 0, it gives
    // the nine bytes expected below, with no padding between byte and double.
    ExternalByteDouble pv{0, 12.5};
    m_handler->setPvRecord(pv.toBytes());
    m_handler->send(4);
    ExternalByteDouble emul{3, double(1.25f)};
    m_handler->setEmulRecord(emul.toBytes());
    m_handler->send(8);
    // One flush writes all three queued records as separate datagrams, in the order of the send()
    // calls.
    m_handler->flush();
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")), QStringLiteral("got 2 01 byte 1"));
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")),
             QStringLiteral("got 4 000000000000002940 rec 0 12.5"));
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")),
             QStringLiteral("got 8 03000000000000f43f rec 3 1.25"));
}

void TestLink::flushFromTheWorkerIsWrittenByTheSocketsThread()
{
    m_handler->beginExchange(QByteArray::fromHex("ffff0280000082"));
    std::thread worker([this] {
        m_handler->send(6);
        m_handler->flush();
    });
    // After join() the worker's flush() has returned, so a count of 1 below proves that it did not
    // write to the socket itself, which a QUdpSocket does not allow from another thread.
    worker.join();
    // Nothing left this thread yet: the socket's own thread writes it.
    QCOMPARE(m_handler->queuedCount(), 1);
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")), QStringLiteral("got 6 ffff0280000082"));
    QCOMPARE(m_handler->queuedCount(), 0);
    m_handler->endExchange();
}

void TestLink::queueHoldsTenDatagrams()
{
    // Eleven sends against a limit of ten: the surplus one is refused without blocking, and the
    // peer gets exactly ten.
    for (int i = 0; i < 11; ++i)
        m_handler->send(2);
    QCOMPARE(m_handler->queuedCount(), 10);
    m_handler->flush();
    for (int i = 0; i < 10; ++i)
        QCOMPARE(m_peer->command(QStringLiteral("recv 2000")), QStringLiteral("got 2 00 byte 0"));
    QCOMPARE(m_peer->command(QStringLiteral("recv 100")), QStringLiteral("none"));
    // A flushed queue accepts records again. The id is 0 because setWindowId() was not called on
    // this handler.
    m_handler->send(5);
    QCOMPARE(m_handler->queuedCount(), 1);
    m_handler->flush();
    QCOMPARE(m_peer->command(QStringLiteral("recv 2000")), QStringLiteral("got 5 0000000000000000 id 0"));
}

void TestLink::secondBindFailsWithWarning()
{
    // Built directly, because create() would return the handler that already holds the port.
    ExternalCommandHandler second;
    // Has to come before the call that warns; the test also fails if the message never appears.
    QTest::ignoreMessage(QtWarningMsg, "ExternalCommandHandler::initConnection bind error!");
    QVERIFY(!second.initConnection());
    // Sending still works for the bound handler; the unbound one receives nothing.
    QSignalSpy first(m_handler.get(), &ExternalCommandHandler::toTabCurent);
    QSignalSpy other(&second, &ExternalCommandHandler::toTabCurent);
    m_peer->command(QStringLiteral("send 0900"));
    // Waiting for the bound handler first shows that the datagram was delivered, so the zero below
    // means something.
    QTRY_COMPARE_WITH_TIMEOUT(first.count(), 1, 10000);
    QCOMPARE(other.count(), 0);
}

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"

// HART transactions of the engine against hart-sim, a simulated field device behind
// a real UDP peer: attempts, pauses, rejected answers and response-code messages.

#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartSimProcess.h"
#include "hart/engine/Uart.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace NavuHart;

namespace {

const QString transferError = QStringLiteral("Ошибка при передаче данных!");
// Waits shortened, yet long enough for a loaded machine to answer within them.
const double kScale = 0.03;

} // namespace

class TestHandlerTransaction : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void identityIsRead();
    void attemptsAndRejectedAnswers_data();
    void attemptsAndRejectedAnswers();
    void responseCodes_data();
    void responseCodes();
    void transferErrorNeverRepeatsAnEarlierDeviceError();
    void longFramesAfterIdentity_data();
    void longFramesAfterIdentity();
    void answersFromAnotherPortAreNotTaken();
    void lateAnswerNeverConfirmsALaterRequest();
    void lateEchoNeverConfirmsTheNextWriteOfTheCommand();
    void heldLinkThreadKeepsTheAnswer_data();
    void heldLinkThreadKeepsTheAnswer();
    void answerReadButNotTakenIsStillOnItsWay();
    void requestOfAnEndedExchangeIsNeverWritten_data();
    void requestOfAnEndedExchangeIsNeverWritten();
    void everyTruncatedAnswerIsRejected();
    void stopEndsAWaitingExchange();
    void requestsThatDoNotFitAreNotSent();

private:
    bool useDevice(int address, const QStringList &faults = {});
    int requestCount() const;
    bool run(int command, const QByteArray &data = QByteArray(),
             const std::function<void()> &whileWaiting = {});
    QStringList messages();
    // For a step that must fail without an answer: a short wait is enough, and a
    // loaded machine only makes the expected failure come sooner.
    void expectNoAnswer()
    {
        Timing::setScale(kScale / 6);
        Timing::setLinkFloor(20);
    }
    void expectAnswers()
    {
        Timing::setScale(kScale);
        Timing::setLinkFloor(1000);
    }

    quint16 m_wsPort = 0, m_cfgPort = 0;
    int m_requestsBefore = 0;
    std::unique_ptr<HartSimProcess> m_sim;
    std::unique_ptr<HartHandler> m_engine;
    QMutex m_messageMutex;
    QStringList m_messages;
};

// One simulator serves every test: HART 7 at 0 and 3, HART 5 at 1, a HART 5 EJX at 2,
// a HART 7 device whose type byte has bit 7 clear at 4.
void TestHandlerTransaction::initTestCase()
{
    Timing::setScale(kScale);
    m_wsPort = TestSupport::freeUdpPort();
    do
        m_cfgPort = TestSupport::freeUdpPort();
    while (m_cfgPort == m_wsPort);
    m_sim.reset(new HartSimProcess);
    QVERIFY(m_sim->start(
        m_wsPort, m_cfgPort,
        {QStringLiteral("--device"), QStringLiteral("0:7:E4D5:010203"), QStringLiteral("--device"),
         QStringLiteral("1:5:E4D5:010204"), QStringLiteral("--device"), QStringLiteral("2:5:3751:010205"),
         QStringLiteral("--device"), QStringLiteral("3:7:E4D5:010206"), QStringLiteral("--device"),
         QStringLiteral("4:7:1234:010207"), QStringLiteral("--answer"), QStringLiteral("0:1:0c41480000:8"),
         QStringLiteral("--answer"), QStringLiteral("0:82:00010c41480000:14")},
        kScale));
    EngineReports::setErrorHandler([this](const QString &text) {
        QMutexLocker lock(&m_messageMutex);
        m_messages.append(text);
    });
}

void TestHandlerTransaction::cleanupTestCase()
{
    m_sim.reset();
}

void TestHandlerTransaction::init()
{
    QVERIFY(m_sim->control(QStringLiteral("clear")));
    m_requestsBefore = m_sim->requests().size();
    ExternalCommandHandler::setPorts(m_cfgPort, m_wsPort);
    m_engine.reset(new HartHandler);
    QVERIFY(m_engine->link()->isBound());
    m_engine->record()->setAddress(0);
    {
        QMutexLocker lock(&m_messageMutex);
        m_messages.clear();
    }
}

void TestHandlerTransaction::cleanup()
{
    m_engine.reset();
    expectAnswers();
}

// Device at `address`, faults as control lines.
bool TestHandlerTransaction::useDevice(int address, const QStringList &faults)
{
    m_engine->record()->setAddress(uchar(address));
    for (const QString &f : faults) {
        if (!m_sim->control(QStringLiteral("fault ") + f))
            return false;
    }
    m_requestsBefore = m_sim->requests().size();
    return true;
}

int TestHandlerTransaction::requestCount() const
{
    return m_sim->requests().size() - m_requestsBefore;
}

// Runs one transaction in a thread of its own while this thread serves the link end.
bool TestHandlerTransaction::run(int command, const QByteArray &data,
                                 const std::function<void()> &whileWaiting)
{
    std::atomic<bool> done{false};
    bool result = false;
    std::thread worker([&] {
        result = m_engine->transaction(command, m_engine->record(), data);
        done = true;
    });
    TestSupport::waitFor(
        [&] {
            if (whileWaiting)
                whileWaiting();
            return done.load();
        },
        20000);
    worker.join();
    return result;
}

QStringList TestHandlerTransaction::messages()
{
    QMutexLocker lock(&m_messageMutex);
    return m_messages;
}

void TestHandlerTransaction::identityIsRead()
{
    QVERIFY(useDevice(0));
    QSignalSpy handled(m_engine.get(), &HartHandler::hartCommandHandled);
    QVERIFY(run(0));
    const HartDeviceRecord &r = *m_engine->record();
    QCOMPARE(int(r.expandedDeviceType[0]), 0xE4);
    QCOMPARE(int(r.expandedDeviceType[1]), 0xD5);
    QCOMPARE(int(r.protocolRevision), 7);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.uniqueAddress), 5).toHex(),
             QByteArray("a4d5010203"));
    QVERIFY(requestCount() >= 1);
    // Ten preambles, the short frame to polling address 0 and two trailing bytes.
    QVERIFY2(m_sim->requests().last().contains(
                 QStringLiteral("ff ff ff ff ff ff ff ff ff ff 02 80 00 00 82 ff ff")),
             qPrintable(m_sim->requests().last()));
    QCOMPARE(handled.count(), 1);
    QCOMPARE(handled.first().at(0).toInt(), 0);
    QCOMPARE(handled.first().at(1).toBool(), true);
    QVERIFY(messages().isEmpty());
}

void TestHandlerTransaction::attemptsAndRejectedAnswers_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("showTransferError");
    QTest::addColumn<QStringList>("expectedMessages");
    const QStringList none;
    // A frame that is not the answer is ignored and the attempt waits on: the right
    // answer behind it is taken, on every request.
    QTest::newRow("bad check byte, then the answer") << "badcheck+" << true << true << none;
    QTest::newRow("wrong address, then the answer") << "wrongaddr+" << true << true << none;
    QTest::newRow("wrong command, then the answer") << "wrongcmd+" << true << true << none;
    QTest::newRow("truncated, then the answer") << "truncate=9+" << true << true << none;
    QTest::newRow("cut short, then the answer") << "short=1+" << true << true << none;
    // An answer without a frame (the modem heard nothing) ends the attempt: the right
    // answer behind it is too late, the second attempt gets its own.
    QTest::newRow("preambles only once, then the answer") << "ffonly+*1" << true << true << none;
    QTest::newRow("empty once, then the answer") << "empty+*1" << true << true << none;
    QTest::newRow("always empty") << "empty" << false << true << QStringList{transferError};
    QTest::newRow("always preambles only") << "ffonly" << false << true << QStringList{transferError};
    // No acceptable answer in the first attempt: the second one gets it.
    QTest::newRow("silence once") << "silence*1" << true << true << none;
    QTest::newRow("cut short once") << "short=5*1" << true << true << none;
    QTest::newRow("always cut short") << "short=11" << false << true << QStringList{transferError};
    QTest::newRow("bad check byte once") << "badcheck*1" << true << true << none;
    QTest::newRow("always silent") << "silence" << false << true << QStringList{transferError};
    QTest::newRow("always a bad check byte") << "badcheck" << false << true << QStringList{transferError};
    QTest::newRow("always silent, errors not shown") << "silence" << false << false << none;
}

void TestHandlerTransaction::attemptsAndRejectedAnswers()
{
    QFETCH(QString, fault);
    QFETCH(bool, result);
    QFETCH(bool, showTransferError);
    QFETCH(QStringList, expectedMessages);
    QVERIFY(useDevice(0, {fault}));
    m_engine->linkSettings()->showTransferError = showTransferError;
    if (!result)
        expectNoAnswer();
    QSignalSpy handled(m_engine.get(), &HartHandler::hartCommandHandled);
    QCOMPARE(run(0), result);
    // Two attempts at most; on a slow machine a good answer may still need both.
    QVERIFY(requestCount() >= 1 && requestCount() <= 2);
    // The simulator may log the second request only after a short wait has ended.
    if (!result || fault.endsWith(QLatin1String("*1")))
        QTRY_COMPARE_WITH_TIMEOUT(requestCount(), 2, 10000);
    // A refused answer leaves nothing in the record: it holds the identity only when
    // an answer was taken.
    QCOMPARE(int(m_engine->record()->protocolRevision), result ? 7 : 0);
    QCOMPARE(messages(), expectedMessages);
    QCOMPARE(handled.count(), 1);
    QCOMPARE(handled.first().at(1).toBool(), result);
}

void TestHandlerTransaction::responseCodes_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("expectedMessages");
    const QByteArray tagData(21, '\x20');
    QTest::newRow("write protected") << 0 << QStringList{QStringLiteral("error=7@18")} << 18 << tagData
                                     << false
                                     << QStringList{QStringLiteral(
                                            "Команда 18 : Устройство в режиме защиты от записи!")};
    QTest::newRow("busy") << 0 << QStringList{QStringLiteral("busy@13")} << 13 << QByteArray() << false
                          << QStringList{QStringLiteral("Команда 13 : HART устройство занято")};
    QTest::newRow("unknown command") << 0 << QStringList{QStringLiteral("error=64@16")} << 16 << QByteArray()
                                     << false
                                     << QStringList{QStringLiteral("Команда 16 : Неизвестная команда")};
    QTest::newRow("unlisted code gets the generic text")
        << 0 << QStringList{QStringLiteral("error=200@13")} << 13 << QByteArray() << false
        << QStringList{QStringLiteral("Команда 13 : HART прибор выдал неизвестную ошибку: 200")};
    QTest::newRow("tolerated warning is decoded")
        << 0 << QStringList() << 1 << QByteArray() << true << QStringList{};
    // A warning the command tolerates: shown, yet the command succeeded.
    QTest::newRow("span too small is shown")
        << 0 << QStringList() << 82 << QByteArray::fromHex("00010c41480000") << true
        << QStringList{QStringLiteral("Команда 82 : Span Too Small")};
    QTest::newRow("HART 5 EJX codes are")
        << 2 << QStringList{QStringLiteral("error=7@18")} << 18 << tagData << false
        << QStringList{QStringLiteral("Команда 18 : Устройство в режиме защиты от записи!")};
}

void TestHandlerTransaction::responseCodes()
{
    QFETCH(int, address);
    QFETCH(QStringList, faults);
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    QFETCH(bool, result);
    QFETCH(QStringList, expectedMessages);
    QVERIFY(useDevice(address, faults));
    QVERIFY(run(0)); // identity first: the revision decides how codes are read
    QCOMPARE(run(command, data), result);
    QCOMPARE(messages(), expectedMessages);
    // An accepted answer is never asked again, whatever its code (a loaded machine
    // may still need a second attempt for either command).
    QVERIFY(requestCount() >= 2 && requestCount() <= 4);
    if (command == 1) {
        QCOMPARE(int(m_engine->record()->responseCode), 8);
        QCOMPARE(float(m_engine->record()->pvValue), 12.5f);
    }
}

void TestHandlerTransaction::transferErrorNeverRepeatsAnEarlierDeviceError()
{
    QVERIFY(useDevice(0, {QStringLiteral("busy@13*1"), QStringLiteral("silence@12")}));
    QVERIFY(run(0));
    QVERIFY(!run(13));
    expectNoAnswer();
    QVERIFY(!run(12));
    QCOMPARE(messages(), (QStringList{QStringLiteral("Команда 13 : HART устройство занято"), transferError}));
}

void TestHandlerTransaction::longFramesAfterIdentity_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("answer");
    // A primary master's long address: 0x80 | the low six bits of the type's first byte.
    QTest::newRow("type byte with bit 7 set") << 3 << QStringLiteral("82 a4 d5 01 02 06 0d 00 fb")
                                              << QStringLiteral("ANS ff ff 86 e4 d5 01 02 06 0d");
    QTest::newRow("type byte with bit 7 clear") << 4 << QStringLiteral("82 92 34 01 02 07 0d 00 2d")
                                                << QStringLiteral("ANS ff ff 86 d2 34 01 02 07 0d");
}

void TestHandlerTransaction::longFramesAfterIdentity()
{
    QFETCH(int, address);
    QFETCH(QString, request);
    QFETCH(QString, answer);
    QVERIFY(useDevice(address, {QStringLiteral("burst@13*1")}));
    QVERIFY(run(0));
    m_engine->linkSettings()->longAddress = 1;
    const int before = m_sim->requests().size();
    // The answer's burst bit is no part of the address.
    QVERIFY(run(13));
    const QString sent = m_sim->requests().value(before);
    QVERIFY2(sent.contains(request), qPrintable(sent));
    QVERIFY2(sent.contains(answer), qPrintable(sent));
    QCOMPARE(int(m_engine->record()->date[2]), 0x7C);
}

void TestHandlerTransaction::answersFromAnotherPortAreNotTaken()
{
    QVERIFY(useDevice(0, {QStringLiteral("silence")}));
    m_engine->linkSettings()->attempts = 1;
    expectNoAnswer();
    // A well-formed answer to the request, but from a socket that is not the workstation's.
    QByteArray answer = QByteArray::fromHex("07ffff0680000400000000");
    quint8 x = 0;
    for (int i = 3; i < answer.size(); ++i)
        x ^= quint8(answer.at(i));
    answer.append(char(x));
    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QVERIFY(!run(0, QByteArray(),
                 [&] { stranger.writeDatagram(answer, QHostAddress(QHostAddress::LocalHost), m_cfgPort); }));
    QCOMPARE(messages(), QStringList{transferError});
}

void TestHandlerTransaction::lateAnswerNeverConfirmsALaterRequest()
{
    // The first write's answer comes after its wait (at least 1000 ms); the second
    // write to the same address with the same command gets no answer at all.
    QVERIFY(useDevice(0, {QStringLiteral("late=60000@18*1"), QStringLiteral("silence@18")}));
    m_engine->linkSettings()->attempts = 1;
    const int lateBefore = m_sim->logLines().filter(QStringLiteral("LATE")).size();
    QVERIFY(!run(18, QByteArray(21, '\x20')));
    // The late answer waits, unread, in the link's socket while the next write starts.
    QElapsedTimer t;
    t.start();
    while (m_sim->logLines().filter(QStringLiteral("LATE")).size() == lateBefore && t.elapsed() < 10000)
        QThread::msleep(10);
    QCOMPARE(m_sim->logLines().filter(QStringLiteral("LATE")).size(), lateBefore + 1);
    expectNoAnswer();
    QVERIFY(!run(18, QByteArray(21, '\x41')));
    QCOMPARE(messages(), (QStringList{transferError, transferError}));
    QCOMPARE(m_engine->link()->droppedAnswers(), 1);
}

// Answers half a wait later than the wait (1000 ms here) and one attempt: the first
// write's echo comes while the link settles after its time-out, never while the second
// write of the same command waits. The second write gets no answer of its own.
void TestHandlerTransaction::lateEchoNeverConfirmsTheNextWriteOfTheCommand()
{
    QVERIFY(useDevice(0, {QStringLiteral("late=50000@18*1"), QStringLiteral("silence@18")}));
    m_engine->linkSettings()->attempts = 1;
    const int lateBefore = m_sim->logLines().filter(QStringLiteral("LATE")).size();
    QVERIFY(!run(18, QByteArray(21, '\x20')));
    QVERIFY(!run(18, QByteArray(21, '\x41')));
    QCOMPARE(requestCount(), 2);
    QCOMPARE(m_sim->logLines().filter(QStringLiteral("LATE")).size(), lateBefore + 1);
    QCOMPARE(m_engine->link()->droppedAnswers(), 1);
    QCOMPARE(messages(), (QStringList{transferError, transferError}));
}

// The link's thread (this one here, the GUI's in the program) is held up for half as long
// again as the answer's wait, as a loaded machine holds it: before it writes the request,
// or once the device has the request and before its answer, which comes a moment later,
// is read. The exchange waits for the link and takes the answer.
void TestHandlerTransaction::heldLinkThreadKeepsTheAnswer_data()
{
    QTest::addColumn<bool>("written");
    QTest::newRow("before the request is written") << false;
    QTest::newRow("before the answer is read") << true;
}

void TestHandlerTransaction::heldLinkThreadKeepsTheAnswer()
{
    QFETCH(bool, written);
    // The answer some 200 ms after the request: the hold starts before it comes.
    QVERIFY(useDevice(0, {QStringLiteral("late=7000@0*1")}));
    m_engine->linkSettings()->attempts = 1;
    const unsigned long hold = unsigned(Timing::linkMs(UART::AnswerTimeoutMs)) * 3 / 2;
    bool held = false;
    QVERIFY(run(0, QByteArray(), [&] {
        if (held || (written && requestCount() == 0))
            return;
        held = true;
        QThread::msleep(hold);
    }));
    QVERIFY(held);
    QCOMPARE(requestCount(), 1);
    QCOMPARE(int(m_engine->record()->protocolRevision), 7);
    QCOMPARE(messages(), QStringList());
}

// An exchange whose time-out has run out waits on while datagrams are on their way to it. One
// the link's thread has read already, its answer queued and not yet taken, is on its way too:
// looked at just after that thread's read, the socket is empty and the answer not yet taken.
void TestHandlerTransaction::answerReadButNotTakenIsStillOnItsWay()
{
    QVERIFY(useDevice(0));
    ExternalCommandHandler *link = m_engine->link();
    QVERIFY(!link->unreadDatagrams());
    link->beginExchange(QByteArray(5, '\xFF') + QByteArray::fromHex("0280000082"));
    link->send(extHartRequest);
    link->flush();
    QVERIFY(link->waitForWritten(0, nullptr));
    QVERIFY(TestSupport::waitFor([&] { return link->answerArrived(); }, TestSupport::loadedMs(5000)));
    QVERIFY(link->unreadDatagrams());
    QByteArray answer;
    QVERIFY(link->takeAnswer(&answer));
    QVERIFY2(answer.contains(QByteArray::fromHex("0680")), answer.toHex(' ').constData());
    QVERIFY(!link->unreadDatagrams());
    link->endExchange();
    QCOMPARE(requestCount(), 1);
}

// A request still queued when its exchange ends is taken back: written later, its answer
// would come while a later request waits. The exchange's calls in the engine's order, the
// link's queue run where the link's thread may run it: after the end, or between the wait
// for the writing given up (time-out or stop) and the end. An exchange that gave the wait up
// tells "not sent", which must stay true.
void TestHandlerTransaction::requestOfAnEndedExchangeIsNeverWritten_data()
{
    QTest::addColumn<int>("givenUp"); // 0: not waited for, 1: the wait timed out, 2: stopped
    QTest::newRow("ended, then the queue runs") << 0;
    QTest::newRow("wait timed out, the queue runs, ended") << 1;
    QTest::newRow("wait stopped, the queue runs, ended") << 2;
}

void TestHandlerTransaction::requestOfAnEndedExchangeIsNeverWritten()
{
    QFETCH(int, givenUp);
    QVERIFY(useDevice(0));
    ExternalCommandHandler *link = m_engine->link();
    link->beginExchange(QByteArray(5, '\xFF') + QByteArray::fromHex("0280000082"));
    link->send(extHartRequest);
    if (givenUp == 0) {
        link->endExchange();
    } else {
        const std::atomic<bool> stop{givenUp == 2};
        QVERIFY(!link->waitForWritten(givenUp == 1 ? 0 : 60000, &stop));
    }
    link->flush();
    link->endExchange();
    m_engine->linkSettings()->attempts = 1;
    QVERIFY(run(0));
    QCOMPARE(requestCount(), 1);
    QCOMPARE(link->droppedAnswers(), 0);
}

void TestHandlerTransaction::everyTruncatedAnswerIsRejected()
{
    QVERIFY(useDevice(0));
    m_engine->linkSettings()->attempts = 1;
    m_engine->linkSettings()->showTransferError = false;
    ExternalCommandHandler *link = m_engine->link();
    // The whole frame of a HART 7 identity answer: 6 header and status bytes, 22 data, check.
    const int frameLength = 29;
    expectNoAnswer();
    for (int keep = 0; keep < frameLength; ++keep) {
        QVERIFY(m_sim->control(QStringLiteral("fault truncate=%1*1").arg(keep)));
        // A request this thread (the link's) did not write within the short wait, held up by a
        // loaded machine, is taken back unsent, and the device keeps its cut answer for the next
        // request: it is sent again with a longer wait, so that every cut answer goes to an exchange
        // of its own and none is left for the whole read. A written request either timed out or
        // had an answer (the preambles alone end the exchange at once).
        for (int floor = 20;; floor *= 2) {
            Timing::setLinkFloor(floor);
            const int timedOut = link->timedOutExchanges();
            QVERIFY2(!run(0), qPrintable(QStringLiteral("kept %1 bytes").arg(keep)));
            if (link->timedOutExchanges() > timedOut || !link->answer().isEmpty())
                break;
            QVERIFY2(floor < 5000,
                     qPrintable(QStringLiteral("kept %1 bytes: the request was never written").arg(keep)));
        }
    }
    expectAnswers();
    QVERIFY(run(0));
    QCOMPARE(int(m_engine->record()->protocolRevision), 7);
}

void TestHandlerTransaction::stopEndsAWaitingExchange()
{
    QVERIFY(useDevice(0, {QStringLiteral("silence")}));
    // The real 5000 ms wait: the stop must cut it short.
    Timing::setScale(1.0);
    QSignalSpy handled(m_engine.get(), &HartHandler::hartCommandHandled);
    QElapsedTimer t;
    t.start();
    bool stopped = false;
    const bool result = run(0, QByteArray(), [&] {
        if (!stopped && requestCount() == 1) {
            m_engine->stop();
            stopped = true;
        }
    });
    Timing::setScale(kScale);
    QVERIFY(!result);
    QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(messages().isEmpty());
    QCOMPARE(handled.count(), 1);
    // Every later transaction fails at once, without traffic and without signal.
    QVERIFY(!run(0));
    QCOMPARE(handled.count(), 1);
    QCOMPARE(requestCount(), 1);
}

void TestHandlerTransaction::requestsThatDoNotFitAreNotSent()
{
    QVERIFY(useDevice(0));
    QSignalSpy handled(m_engine.get(), &HartHandler::hartCommandHandled);
    // More data than a byte count can carry.
    QVERIFY(!run(18, QByteArray(256, '\x20')));
    // Preambles that overflow the 512-byte request buffer.
    m_engine->linkSettings()->preambleCount = 506;
    QVERIFY(!run(0));
    QCOMPARE(requestCount(), 0);
    QCOMPARE(messages(), (QStringList{transferError, transferError}));
    QCOMPARE(handled.count(), 2);
    m_engine->linkSettings()->preambleCount = 10;
    QVERIFY(run(0));
}

QTEST_GUILESS_MAIN(TestHandlerTransaction)
#include "tst_handler_transaction.moc"

// The engine object and its worker loop: the thread, the passes, the request flags,
// the stop and the loop-current reports that reach an open trim stage.

#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartSimProcess.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <QMutex>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

using namespace NavuHart;

class TestHandlerLoop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void createMakesOneEngine();
    void unstartedEngineServesNothing();
    void passesRunAndClearServedFlags();
    void datagramsQueuedByTheGuiLeaveWithTheNextPass();
    void measuredCurrentReachesAnOpenTrimStage();
    void exitWhileEndsTheLoopAfterItsPass();
    void stopEndsTheLoop();
    void timerAlarmSetsTheLineCalibrationFlags();

private:
    int passes() const { return m_passes.load(); }
    QList<int> actionKeys()
    {
        QMutexLocker lock(&m_keysMutex);
        return m_keys;
    }

    quint16 m_wsPort = 0, m_cfgPort = 0;
    std::unique_ptr<HartSimProcess> m_sim;
    std::unique_ptr<HartHandler> m_engine;
    // The worker emits hartActionHandled in its own thread: counted under a lock.
    std::atomic<int> m_passes{0};
    QMutex m_keysMutex;
    QList<int> m_keys;
};

void TestHandlerLoop::initTestCase()
{
    Timing::setScale(0.01);
    m_wsPort = TestSupport::freeUdpPort();
    do
        m_cfgPort = TestSupport::freeUdpPort();
    while (m_cfgPort == m_wsPort);
    m_sim.reset(new HartSimProcess);
    QVERIFY(m_sim->start(m_wsPort, m_cfgPort,
                         {QStringLiteral("--device"), QStringLiteral("0:7:E4D5:010203"),
                          QStringLiteral("--current"), QStringLiteral("4.25")}));
}

void TestHandlerLoop::cleanupTestCase()
{
    m_sim.reset();
}

void TestHandlerLoop::init()
{
    ExternalCommandHandler::setPorts(m_cfgPort, m_wsPort);
    m_engine.reset(HartHandler::create(nullptr));
    QCOMPARE(HartHandler::instance(), m_engine.get());
    // The dispatcher's search step closes with this signal once per pass.
    m_passes = 0;
    m_keys.clear();
    connect(
        m_engine.get(), &HartHandler::hartActionHandled, m_engine.get(),
        [this](int key, bool) {
            QMutexLocker lock(&m_keysMutex);
            m_keys.append(key);
            if (key == 0)
                ++m_passes;
        },
        Qt::DirectConnection);
}

void TestHandlerLoop::cleanup()
{
    m_engine.reset();
    QCOMPARE(HartHandler::instance(), nullptr);
}

void TestHandlerLoop::createMakesOneEngine()
{
    QCOMPARE(HartHandler::create(nullptr), m_engine.get());
}

void TestHandlerLoop::unstartedEngineServesNothing()
{
    m_engine->flag_SbrosDevice = 1;
    m_engine->setAnyCommandText(QStringLiteral("0D00"));
    m_engine->flag_SendAnyCommand = 1;
    QTest::qWait(50);
    QCOMPARE(passes(), 0);
    QCOMPARE(int(m_engine->flag_SbrosDevice), 1);
    QCOMPARE(int(m_engine->flag_SendAnyCommand), 1);
    // Without a worker thread the loop's pause returns at once.
    Timing::setScale(1.0);
    QElapsedTimer t;
    t.start();
    // A pause that waited would take a minute: a loaded machine's stall is far below that.
    m_engine->msleep(60000);
    Timing::setScale(0.01);
    QVERIFY(t.elapsed() < TestSupport::loadedMs(1000));
}

void TestHandlerLoop::passesRunAndClearServedFlags()
{
    // The simulated device at 0 is the current one: its writes are answered.
    const uchar unique[5] = {0xA4, 0xD5, 0x01, 0x02, 0x03};
    std::memcpy(m_engine->record()->uniqueAddress, unique, 5);
    m_engine->record()->setAddress(0);
    m_engine->flag_SbrosDevice = 1;
    m_engine->flag_SetProtect = 1;
    m_engine->flag_values_and_statuses = 1;
    m_engine->flag_Write = 1;
    m_engine->writeOneParamKind = 3;
    m_engine->SetModePositionerAction(2);
    QStringList messages;
    QMutex messagesMutex;
    EngineReports::setErrorHandler([&](const QString &text) {
        QMutexLocker lock(&messagesMutex);
        messages.append(text);
    });
    m_engine->start(QThread::NormalPriority);
    QTRY_VERIFY_WITH_TIMEOUT(passes() >= 2, 20000);
    QCOMPARE(int(m_engine->flag_SbrosDevice), 0);
    QCOMPARE(int(m_engine->flag_SetProtect), 0);
    QCOMPARE(int(m_engine->flag_Write), 0);
    QCOMPARE(m_engine->writeOneParamKind.load(), 0);
    // A request no sequence can serve is refused, not left raised.
    QCOMPARE(int(m_engine->flag_SetModePositioner), 0);
    {
        QMutexLocker lock(&messagesMutex);
        QVERIFY(messages.contains(QStringLiteral("Смена режима позиционера не поддерживается!")));
    }
    // Polling requests stay raised until their page clears them.
    QCOMPARE(int(m_engine->flag_values_and_statuses), 1);
    // The dispatcher closes the search step, case 0, every pass, and the write's case 10.
    m_engine->stop();
    m_engine->stopAndWait();
    EngineReports::setErrorHandler({});
    const QList<int> keys = actionKeys();
    QCOMPARE(keys.first(), 0);
    QVERIFY(keys.contains(10));
}

void TestHandlerLoop::datagramsQueuedByTheGuiLeaveWithTheNextPass()
{
    m_engine->link()->setCurrentReport(1);
    m_engine->link()->send(2);
    QTest::qWait(30);
    QCOMPARE(m_sim->logLines().filter(QStringLiteral("TYPE2")).size(), 0);
    m_engine->start(QThread::NormalPriority);
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->logLines().filter(QStringLiteral("TYPE2 1")).size() == 1, 10000);
    m_engine->link()->setCurrentReport(0);
    m_engine->link()->send(2);
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->logLines().filter(QStringLiteral("TYPE2 0")).size() == 1, 10000);
}

void TestHandlerLoop::measuredCurrentReachesAnOpenTrimStage()
{
    TestSupport::QueuedSpy begin4(m_engine.get(), &HartHandler::hart4maCurrentBegin);
    TestSupport::QueuedSpy begin20(m_engine.get(), &HartHandler::hart20maCurrentBegin);
    // A stage whose fixed output the device confirmed.
    m_engine->flag_4maStarted = 1;
    m_engine->flag_4maFixed = 1;
    m_engine->link()->setCurrentReport(1);
    m_engine->link()->send(2);
    m_engine->start(QThread::NormalPriority);
    QTRY_VERIFY_WITH_TIMEOUT(begin4.count() >= 2, 10000);
    QCOMPARE(begin4.first().first().toDouble(), 4.25);
    QCOMPARE(begin20.count(), 0);
    m_engine->flag_4maStarted = 0;
    m_engine->flag_4maFixed = 0;
    // Before the device confirmed the fixed output the measurements are not the stage's.
    m_engine->flag_20maStarted = 1;
    TestSupport::QueuedSpy datagrams(m_engine->link(), &ExternalCommandHandler::toTabCurent);
    QTRY_VERIFY_WITH_TIMEOUT(datagrams.count() >= 2, 10000);
    QCOMPARE(begin20.count(), 0);
    m_engine->flag_20maFixed = 1;
    QTRY_VERIFY_WITH_TIMEOUT(begin20.count() >= 1, 10000);
    QCOMPARE(begin20.first().first().toDouble(), 4.25);
    // A measurement in another unit than the output's (volts, for the current output of
    // a device read as none) is no value of the stage.
    QVERIFY(m_sim->control(QStringLiteral("unit 58")));
    // Values measured before the unit changed may still be on their way here.
    const int before = begin20.count();
    QTRY_VERIFY_WITH_TIMEOUT(begin20.count() > before && std::isnan(begin20.last().first().toDouble()),
                             20000);
    QVERIFY(m_sim->control(QStringLiteral("unit 39")));
    m_engine->link()->setCurrentReport(0);
    m_engine->link()->send(2);
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->logLines().filter(QStringLiteral("TYPE2 0")).size() >= 1, 10000);
}

void TestHandlerLoop::exitWhileEndsTheLoopAfterItsPass()
{
    m_engine->start(QThread::NormalPriority);
    QTRY_VERIFY_WITH_TIMEOUT(passes() >= 1, 10000);
    m_engine->ExitWhile();
    QElapsedTimer t;
    t.start();
    m_engine->stopAndWait();
    QVERIFY(t.elapsed() < 5000);
    const int after = passes();
    QTest::qWait(50);
    QCOMPARE(passes(), after);
    // Leaving the loop is not an abort: transactions would still run.
    QVERIFY(!m_engine->linkSettings()->abort.load());
}

void TestHandlerLoop::stopEndsTheLoop()
{
    // A running search: the stop ends its sweep on the way (the addresses after 0
    // would each wait for an answer).
    std::atomic<int> lastAddress{-1};
    connect(
        m_engine.get(), &HartHandler::hartDevTekAdr, m_engine.get(), [&](int a) { lastAddress = a; },
        Qt::DirectConnection);
    m_engine->linkSettings()->repollRequest = true;
    m_engine->linkSettings()->searchStopped = false;
    m_engine->linkSettings()->chosenAddress = 5;
    m_engine->start(QThread::NormalPriority);
    QTRY_VERIFY_WITH_TIMEOUT(lastAddress.load() >= 1, TestSupport::loadedMs(5000));
    m_engine->stop();
    QVERIFY(m_engine->linkSettings()->abort.load());
    QVERIFY(m_engine->linkSettings()->searchStopped.load());
    QVERIFY(!m_engine->linkSettings()->repollRequest.load());
    QCOMPARE(m_engine->linkSettings()->chosenAddress.load(), 0);
    QVERIFY(m_engine->link()->answerArrived());
    QElapsedTimer t;
    t.start();
    m_engine->stopAndWait();
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(lastAddress.load() < 16);
    QVERIFY(!m_engine->transaction(0, m_engine->record(), QByteArray()));
}

void TestHandlerLoop::timerAlarmSetsTheLineCalibrationFlags()
{
    m_engine->slotTimerAlarm();
    QCOMPARE(int(m_engine->flag_CalibrLineTimerFired), 1);
    QCOMPARE(int(m_engine->flag_CalibrLineWaiting), 1);
}

QTEST_GUILESS_MAIN(TestHandlerLoop)
#include "tst_handler_loop.moc"

// The hand-over of a worker's call to the GUI thread: it runs there and its
// result comes back; a stop or the time limit ends the wait, and a call given
// up never runs afterwards.
#include "framework/GuiHandOver.h"
#include "framework/Timing.h"
#include "support/TestSupport.h"

#include <QThread>
#include <QtTest>

#include <atomic>

class TestGradHandOver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Timing::setScale(0.05); }
    void runsInTheObjectsThread();
    void stopEndsTheWait();
    void limitEndsTheWait();
    void fromTheObjectsThreadRunsAtOnce();
};

void TestGradHandOver::runsInTheObjectsThread()
{
    QObject owner;
    std::atomic<Qt::HANDLE> ranIn{nullptr};
    std::atomic<int> result{0};
    std::atomic<bool> done{false};
    QThread *worker = QThread::create([&] {
        result = GuiHandOver::call<int>(
            &owner,
            [&] {
                ranIn = QThread::currentThreadId();
                return 42;
            },
            -1, [] { return false; }, 30000);
        done = true;
    });
    worker->start();
    QVERIFY(TestSupport::waitFor([&] { return done.load(); }, 30000));
    worker->wait();
    delete worker;
    QCOMPARE(result.load(), 42);
    QCOMPARE(ranIn.load(), QThread::currentThreadId());
}

// The GUI thread is busy (no event loop runs) while the worker waits: the
// stop lets the worker go on, and the call never runs later.
void TestGradHandOver::stopEndsTheWait()
{
    QObject owner;
    std::atomic<bool> stop{false};
    std::atomic<bool> ran{false};
    std::atomic<bool> done{false};
    std::atomic<int> result{0};
    QThread *worker = QThread::create([&] {
        result = GuiHandOver::call<int>(
            &owner,
            [&] {
                ran = true;
                return 1;
            },
            -1, [&] { return stop.load(); }, 60000);
        done = true;
    });
    worker->start();
    QThread::msleep(50);
    QVERIFY(!done.load());
    stop = true;
    QVERIFY(worker->wait(30000));
    delete worker;
    QVERIFY(done.load());
    QCOMPARE(result.load(), -1);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!ran.load());
}

void TestGradHandOver::limitEndsTheWait()
{
    QObject owner;
    std::atomic<bool> ran{false};
    std::atomic<int> result{0};
    QThread *worker = QThread::create([&] {
        result = GuiHandOver::call<int>(
            &owner,
            [&] {
                ran = true;
                return 1;
            },
            -1, {}, 100);
    });
    worker->start();
    QVERIFY(worker->wait(30000));
    delete worker;
    QCOMPARE(result.load(), -1);
    QCoreApplication::sendPostedEvents();
    QVERIFY(!ran.load());
}

void TestGradHandOver::fromTheObjectsThreadRunsAtOnce()
{
    QObject owner;
    QCOMPARE(GuiHandOver::call<int>(
                 &owner, [] { return 7; }, -1, [] { return true; }, 0),
             7);
}

QTEST_GUILESS_MAIN(TestGradHandOver)
#include "tst_grad_handover.moc"

#include "Source/Protocols/Modbus/ExternalDeviceHandler.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>

namespace {

// Counts how many loops run at the same time.
class CountingWorker : public ExternalDeviceHandler {
public:
    using ExternalDeviceHandler::ExternalDeviceHandler;
    ~CountingWorker() override { stopAndWait(); }

    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
    std::atomic<int> runs{0};
    std::atomic<int> passes{0};
    int ownPasses = -1; // >= 0: return on its own after that many passes

protected:
    void deviceLoop() override
    {
        ++runs;
        const int now = ++active;
        int seen = maxActive.load();
        while (now > seen && !maxActive.compare_exchange_weak(seen, now)) {
        }
        int n = 0;
        while (isRunning()) {
            ++passes;
            if (ownPasses >= 0 && n++ >= ownPasses)
                break;
            msleep(20);
        }
        --active;
    }
};

} // namespace

class TestExternalDeviceHandler : public QObject {
    Q_OBJECT

private slots:
    void idleStopReturnsAtOnce()
    {
        CountingWorker w;
        QSignalSpy finished(&w, &ExternalDeviceHandler::signalFinish);
        QElapsedTimer t;
        t.start();
        w.stop();
        w.stopAndWait();
        QVERIFY(t.elapsed() < 1000);
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        QCOMPARE(w.runs.load(), 0);
    }

    void stopAndWaitThenOneFinish()
    {
        CountingWorker w;
        QSignalSpy finished(&w, &ExternalDeviceHandler::signalFinish);
        w.start();
        QVERIFY(TestSupport::waitFor([&] { return w.active.load() == 1; }));
        w.stopAndWait();
        QCOMPARE(w.active.load(), 0);
        QVERIFY(!w.isRunning());
        QVERIFY(finished.wait(10000));
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
    }

    // A restart must never leave two loops running, also after a stop() that
    // did not wait, and the late finish of the old thread must not end the new run.
    void restartRunsOneLoop_data()
    {
        QTest::addColumn<bool>("waitingStop");
        QTest::newRow("after stop") << false;
        QTest::newRow("after stopAndWait") << true;
        QTest::newRow("while running") << false;
    }
    void restartRunsOneLoop()
    {
        QFETCH(bool, waitingStop);
        CountingWorker w;
        QSignalSpy finished(&w, &ExternalDeviceHandler::signalFinish);
        w.start();
        QVERIFY(TestSupport::waitFor([&] { return w.active.load() == 1; }));
        if (QByteArray(QTest::currentDataTag()) != "while running") {
            if (waitingStop)
                w.stopAndWait();
            else
                w.stop();
        }
        w.start();
        QVERIFY(TestSupport::waitFor([&] { return w.runs.load() == 2 && w.active.load() == 1; }));
        QVERIFY(TestSupport::waitFor([&] { return finished.count() == 1; })); // the first thread's finish
        const int passes = w.passes.load();
        QTest::qWait(100);
        QVERIFY(w.isRunning());
        QVERIFY(w.passes.load() > passes); // the second loop still runs
        QCOMPARE(w.maxActive.load(), 1);
        w.stopAndWait();
        QVERIFY(TestSupport::waitFor([&] { return finished.count() == 2; }));
        QTest::qWait(50);
        QCOMPARE(finished.count(), 2);
    }

    void loopEndingOnItsOwn()
    {
        CountingWorker w;
        w.ownPasses = 2;
        QSignalSpy finished(&w, &ExternalDeviceHandler::signalFinish);
        w.start();
        QVERIFY(finished.wait(10000));
        QVERIFY(!w.isRunning());
        QCOMPARE(w.runs.load(), 1);
        w.start(); // a fresh run after a loop that ended by itself
        QVERIFY(TestSupport::waitFor([&] { return finished.count() == 2; }, 10000));
        QCOMPARE(w.runs.load(), 2);
    }

    void destroyingARunningWorkerWaits()
    {
        auto *w = new CountingWorker;
        w->start();
        QVERIFY(TestSupport::waitFor([&] { return w->active.load() == 1; }));
        w->stop();
        delete w; // blocks until the loop has returned; its thread is not leaked
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_GUILESS_MAIN(TestExternalDeviceHandler)
#include "tst_ExternalDeviceHandler.moc"

// The trend graph following the calibrator simulator's live channels through
// the driver's poll.

#include "device/ChannelsFixture.h"

#include "Source/Protocols/Modbus/NavuSimProcess.h"
#include "app/GraphData.h"
#include "app/GraphHandler.h"
#include "app/GraphPlot.h"
#include "app/GraphWidget.h"
#include "device/ModbusHandler.h"
#include "framework/Settings.h"
#include "framework/StyleSet.h"
#include "framework/Timing.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace ChannelsFixture;

// Runs the real driver against a simulator process over local TCP and checks what reaches the
// trend graph. Setup creates the shared singletons, starts the simulator, connects the driver and
// waits for a first update before checking all channels. The single test then clears the graph,
// lets new polls fill it and compares buffers, axis range, drawn lines and statistics. Each stage
// relies on the one before it, and teardown stops the polling before it deletes anything.
class TestGraphLive : public QObject {
    Q_OBJECT

    NavuSimProcess m_sim;
    ModbusHandler *m_driver = nullptr;

    // Counts only signals emitted after the call, since the spy is created here; earlier updates
    // do not help. Returns false if fewer than n arrive within 10000 ms.
    bool waitUpdates(int n)
    {
        QSignalSpy spy(ModelChannels::instance(), &ModelChannels::signalDataUpdate);
        return TestSupport::waitFor([&] { return spy.count() >= n; }, 10000);
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.02);
        Settings::create(nullptr);
        StyleSet::create();
        GlobalTexts::create();
        DeviceNavu::create();
        ModbusHandler::create(nullptr);
        createAll();
        GraphHandler::create(nullptr);
        // Port 0 leaves the choice of a free port to the system, so the driver's settings below
        // must take the number from m_sim.port() after the start.
        QVERIFY(m_sim.start(
            {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mode"), QStringLiteral("5")}));
        m_driver = ModbusHandler::instance();
        m_driver->setDevice(device());
        m_driver->setMode(0);
        m_driver->setTcpSettings({QStringLiteral("127.0.0.1"), m_sim.port()});
        m_driver->start();
        QVERIFY(m_driver->requestAction(ModbusHandler::actConnect));
        // Being connected is not enough: the requested action must also have been taken off the
        // driver, leaving nextAction() at 0.
        QVERIFY(TestSupport::waitFor([&] { return device()->isConnected() && m_driver->nextAction() == 0; },
                                     10000));
        QVERIFY(waitUpdates(1));
        ModelChannels::instance()->updateModelDataList();
        ModelChannels::instance()->setAllChecked(true);
    }

    void cleanupTestCase()
    {
        m_driver->stopAndWait();
        delete GraphHandler::instance();
        delete m_driver;
        m_sim.stop();
        delete Settings::instance();
    }

    void followsThePoll()
    {
        GraphWidget *w = GraphHandler::instance()->widget();
        w->resize(800, 400);
        w->show();
        // Drops samples gathered during setup, so the six updates awaited next account for the
        // count checked below.
        GraphHandler::instance()->clear();
        QVERIFY(waitUpdates(6));
        GraphData *d = w->graphData();
        // On a busy machine several updates may carry one register image: wait,
        // bounded, until the measuring channel has moved.
        TestSupport::waitFor(
            [d] {
                // Compares with the first sample, so an empty or one-sample buffer counts as not
                // moved. The wait's result is not checked here; a channel that stays still fails
                // at lo < hi below.
                const GraphPointBuffer *y = d->pens.at(0)->yBuffer;
                for (int i = 1; i < y->count; ++i)
                    if (y->value(i) != y->value(0))
                        return true;
                return false;
            },
            10000);
        const int n = d->sharedX->count;
        QVERIFY(n >= 6);
        // Every channel got a sample per update, at rising times from 0.
        for (const GraphPen *p : qAsConst(d->pens))
            QCOMPARE(p->yBuffer->count, n);
        // The ends must differ, while neighbours may be equal: times 0, 40, 40, 90 pass, but 0, 0,
        // 0 do not.
        QVERIFY(d->sharedX->value(0) < d->sharedX->value(n - 1));
        for (int i = 1; i < n; ++i)
            QVERIFY(d->sharedX->value(i) >= d->sharedX->value(i - 1));
        // The measuring channel moves within its signal range and is drawn.
        QVERIFY(d->pens.at(0)->isDrawn());
        // Both start beyond the expected values, so the first sample replaces them: 12, 7, 15
        // gives lo 7 and hi 15.
        float lo = 1e9f;
        float hi = -1e9f;
        for (int i = 0; i < n; ++i) {
            lo = qMin(lo, d->pens.at(0)->yBuffer->value(i));
            hi = qMax(hi, d->pens.at(0)->yBuffer->value(i));
        }
        QVERIFY2(lo >= 4 && hi <= 20 && lo < hi, qPrintable(QStringLiteral("%1 .. %2").arg(lo).arg(hi)));
        QVERIFY(d->yMin <= lo && d->yMax >= hi);
        QVERIFY(w->graphPlot()->curveLineCount() > 0);
        const GraphHandler::Statistics s = GraphHandler::instance()->statistics(0);
        QVERIFY(s.minimum >= 4 && s.maximum <= 20 && s.mean >= s.minimum && s.mean <= s.maximum);
        QVERIFY(s.deviation > 0);
    }
};

QTEST_MAIN(TestGraphLive)
#include "tst_graphlive.moc"

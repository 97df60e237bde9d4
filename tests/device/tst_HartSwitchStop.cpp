// The driver's switch of the HART bridge against a closing program: the owner's thread waits for the
// driver to stop while the driver waits for the switch to run in the owner's thread. Neither may
// wait for the other without end.

#include "ConfiguratorStandIn.h"
#include "DriverRig.h"
#include "device/HartProgramProcess.h"
#include "device/HartResender.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

class TestHartSwitchStop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void stopWhileDriverWaitsForSwitch_data();
    void stopWhileDriverWaitsForSwitch();

private:
    SimRig m_sim;
    QTemporaryDir m_dir;
};

void TestHartSwitchStop::initTestCase()
{
    Timing::setScale(0.2);
    Settings::create(nullptr);
    QVERIFY(m_sim.start(
        {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mode"), QStringLiteral("5")}));
    QVERIFY(useConfiguratorStandIn(m_dir));
}

void TestHartSwitchStop::cleanupTestCase()
{
    HartProgramProcess::setProgramPath(QString());
    m_sim.sim.stop();
    delete Settings::instance();
}

void TestHartSwitchStop::stopWhileDriverWaitsForSwitch_data()
{
    QTest::addColumn<int>("action");
    QTest::newRow("entering HART mode") << int(ModbusHandler::actHartStart);
    QTest::newRow("leaving HART mode") << int(ModbusHandler::actHartStop);
}

void TestHartSwitchStop::stopWhileDriverWaitsForSwitch()
{
    QFETCH(int, action);

    DriverRig rig;
    rig.useTcp(m_sim.sim.port());
    rig.driver.start();
    QVERIFY(rig.connectDevice());
    // Runs in the driver's thread just before the bridge's own handler of the same signal.
    QSemaphore reached;
    connect(
        &rig.driver, &ModbusHandler::signalHartSetActive, this, [&reached](bool) { reached.release(); },
        Qt::DirectConnection);
    HartResender bridge(&rig.driver);

    QVERIFY(rig.driver.requestAction(action));
    // This thread runs no events from here on, as when it waits in the driver's stop.
    QVERIFY(reached.tryAcquire(1, 20000));
    QElapsedTimer stopping;
    stopping.start();
    rig.driver.stopAndWait();
    QVERIFY(!rig.driver.isRunning());
    // The driver gave the switch up at once rather than after its own time-out.
    QVERIFY2(stopping.elapsed() < Timing::linkMs(HartResender::SwitchTimeoutMs),
             qPrintable(QString::number(stopping.elapsed())));

    // The switch given up never runs later: no configurator is started behind a stopped driver.
    // A call queued to this thread after the stop runs after any the driver queued before it.
    bool drained = false;
    QMetaObject::invokeMethod(
        this, [&drained] { drained = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(drained, 20000);
    QVERIFY(!bridge.isActive());
    QVERIFY(!bridge.isRunning());
    QCOMPARE(bridge.process()->state(), QProcess::NotRunning);
}

QTEST_MAIN(TestHartSwitchStop)
#include "tst_HartSwitchStop.moc"

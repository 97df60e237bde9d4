// The window's close while the HART configurator runs: the configurator's leaving message
// (what it ended or could not end on a device) is shown to the user while the window is still
// there, and is in the HART page's log, whichever comes first, the configurator's end or the
// calibrator driver's end. The window holds the layers as the program registers them. The
// configurator is played by a program that, asked to end, ends once the test lets it and then
// writes its leaving line as the real one does.

#include "app/HTextLog.h"
#include "app/WindowRig.h"
#include "device/ExternalCommandHandler.h"
#include "device/HartProgramProcess.h"
#include "device/HartResender.h"
#include "device/TabHart.h"
#include "framework/TerminationSignal.h"
#include "program/ProgramLayers.h"

#include <QFile>
#include <QSignalSpy>

class TestCloseHart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void closeShowsLeaving_data();
    void closeShowsLeaving();
    void windowGoesWhileConfiguratorRuns();

private:
    bool writeStandIn();
    // The simulator started, the window shown and connected to it, the calibrator in HART mode and the
    // configurator's stand-in running with its trap set.
    void startHartMode(WindowRig &rig, NavuSimProcess &sim);
    // The configurator's ending may go on from now on: its leaving line is there.
    bool letItEnd();

    QTemporaryDir m_dir;
};

namespace {

const QString kHead = QStringLiteral("Работа с прибором завершена. Для прибора ПД-100, адрес 0:");
const QString kLine =
    QStringLiteral("не завершено: Фиксированный ток (команда 40 без ответа) — выход прибора "
                   "остаётся фиксированным");

} // namespace

void TestCloseHart::initTestCase()
{
    Timing::setScale(0.05);
    QVERIFY(m_dir.isValid());
    QVERIFY(writeStandIn());
    // The bridge's link on ports of its own: a suite beside this one may hold the program's.
    ExternalCommandHandler::setPorts(TestSupport::freeUdpPort(), TestSupport::freeUdpPort());
    ProgramLayers::registerInMainWindow();
}

void TestCloseHart::cleanupTestCase()
{
    HartProgramProcess::setProgramPath(QString());
}

bool TestCloseHart::writeStandIn()
{
    const QString standIn = m_dir.filePath(QStringLiteral("NAVU_HART"));
    const QString leaving = m_dir.filePath(QStringLiteral("leaving"));
    QFile script(standIn);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    // Bounded, should the test die: about two minutes in each loop.
    script.write(
        QStringLiteral("#!/bin/sh\n"
                       "trap 'i=0; while [ ! -e \"%1\" ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); "
                       "done; cat \"%1\"; exit 0' TERM\n"
                       "touch \"%2\"\n"
                       "i=0; while [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done\n")
            .arg(leaving, m_dir.filePath(QStringLiteral("ready")))
            .toUtf8());
    script.close();
    if (!script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    HartProgramProcess::setProgramPath(standIn);
    return true;
}

bool TestCloseHart::letItEnd()
{
    QFile file(m_dir.filePath(QStringLiteral("leaving.part")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("\n" + QByteArray(HartProgramProcess::leavingMarker()) + kHead.toUtf8() + "\\n" +
               kLine.toUtf8() + "\n");
    file.close();
    return file.rename(m_dir.filePath(QStringLiteral("leaving")));
}

void TestCloseHart::startHartMode(WindowRig &rig, NavuSimProcess &sim)
{
    QFile::remove(m_dir.filePath(QStringLiteral("leaving")));
    QFile::remove(m_dir.filePath(QStringLiteral("ready")));
    QVERIFY(WindowRig::startSimulator(sim, {QStringLiteral("--mode"), QStringLiteral("5")}));
    QVERIFY(rig.buildConnected(sim.port()));
    ModbusHandler *driver = ModbusHandler::instance();

    HartResender *bridge = HartResender::instance();
    QVERIFY(bridge);
    {
        // The peers answer all along here; the floor also bounds the driver's wait for the window's
        // thread to switch the bridge on, which a loaded machine holds up for seconds. The close
        // that follows keeps the driver's own waits.
        struct Floor {
            const int old = Timing::linkFloor();
            Floor() { Timing::setLinkFloor(TestSupport::LoadedLinkFloorMs); }
            ~Floor() { Timing::setLinkFloor(old); }
        } floor;
        QVERIFY(driver->requestAction(ModbusHandler::actHartStart));
        QTRY_VERIFY_WITH_TIMEOUT(bridge->isActive() && bridge->process()->state() == QProcess::Running &&
                                     DeviceNavu::instance()->mode() == 7 && !driver->actionPending(),
                                 TestSupport::loadedMs(5000));
    }
    // The stand-in has set its trap: a request to end sent before that (a loaded machine starts
    // the shell late) would end it without its leaving message.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir.filePath(QStringLiteral("ready"))), 30000);
}

void TestCloseHart::closeShowsLeaving_data()
{
    QTest::addColumn<bool>("programFirst");
    // The driver asks the configurator to end and relays its last frames until it has ended.
    QTest::newRow("the configurator ends first") << true;
    // The driver's wait for the configurator is over before the configurator has ended.
    QTest::newRow("the driver ends first") << false;
}

void TestCloseHart::closeShowsLeaving()
{
    QFETCH(bool, programFirst);
    NavuSimProcess sim;
    WindowRig rig;
    startHartMode(rig, sim);
    if (QTest::currentTestFailed())
        return;
    MainWindow *w = rig.window.get();
    QStringList &messages = rig.messages;
    ModbusHandler *driver = ModbusHandler::instance();
    HartResender *bridge = HartResender::instance();
    messages.clear();

    if (programFirst)
        QVERIFY(letItEnd());
    TestSupport::QueuedSpy driverEnded(driver, &ExternalDeviceHandler::signalFinish);
    w->close();
    if (!programFirst) {
        // The driver has ended (its wait for the configurator over); the configurator still ends.
        QVERIFY(driverEnded.count() == 1 || driverEnded.wait(30000));
        QTest::qWait(Timing::ms(1000));
        QCOMPARE(bridge->process()->state(), QProcess::Running);
        QVERIFY(letItEnd());
    }
    QTRY_VERIFY_WITH_TIMEOUT(w->closeState() == 2, 60000);
    QCOMPARE(messages, QStringList{kHead + QLatin1Char('\n') + kLine});
    // The HART page's log has the leaving too.
    auto *log = w->findChild<TabHart *>()->findChild<HTextLog *>();
    QVERIFY(log);
    QVERIFY(log->toPlainText().endsWith(kHead + QLatin1Char('\n') + kLine));
    QVERIFY(rig.allSaidWhileShown(true));
    QCOMPARE(bridge->process()->state(), QProcess::NotRunning);
    QCOMPARE(bridge->process()->exitStatus(), QProcess::NormalExit);
}

// The window goes with the configurator still running (no close asked first): the bridge ends
// it, and the bridge's own worker, while the driver they report to is still there.
void TestCloseHart::windowGoesWhileConfiguratorRuns()
{
    NavuSimProcess sim;
    WindowRig rig;
    startHartMode(rig, sim);
    if (QTest::currentTestFailed())
        return;
    HartResender *bridge = HartResender::instance();
    QVERIFY(letItEnd());
    QSignalSpy ended(bridge->process(), &QProcess::stateChanged);
    rig.destroyWindow();
    QVERIFY(!HartResender::instance());
    // The configurator was ended with the window, not left behind.
    QVERIFY(!ended.isEmpty());
    QCOMPARE(ended.last().at(0).value<QProcess::ProcessState>(), QProcess::NotRunning);
}

QTEST_MAIN(TestCloseHart)
#include "tst_closehart.moc"

// The whole workstation against itself: with every feature that writes a settings file used (a
// verification started for each instrument kind, named sets of every page saved, step settings
// for more ranges than any limit, graduation points, the calibration and protocol settings, the
// views and columns), the program is closed and started again. Every file is read whole, its
// values are those written, and a second close (or save of a set) writes every file as it was.

#include "app/EmulValueSwitch.h"
#include "app/HTextLog.h"
#include "app/MainWindow.h"
#include "app/TabEmulation.h"
#include "app/TabMeasure.h"
#include "app/WindowRig.h"
#include "calibration/FlukeHandler.h"
#include "calibration/GradDatabase.h"
#include "calibration/ModelCalibProtocolCommon.h"
#include "calibration/TabCalibration.h"
#include "device/ArchiveHandler.h"
#include "device/ModelArchive.h"
#include "device/ModelChannels.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "device/TabArchive.h"
#include "device/TabHart.h"
#include "framework/ConfigPickerWidget.h"
#include "framework/HButton.h"
#include "framework/HParameter.h"
#include "framework/ScreenLocker.h"
#include "framework/StartOptions.h"
#include "graduation/GraduationLayer.h"
#include "graduation/ModelDatabaseDataTable.h"
#include "graduation/ModelGrConfig.h"
#include "graduation/ModelGrResults.h"
#include "metrology/SignalScale.h"
#include "program/ProgramLayers.h"
#include "verification/ModelVrConfig.h"
#include "verification/ModelVrDevice.h"
#include "verification/TabVerification.h"
#include "verification/TabVrSettings.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QMap>
#include <QTime>
#include <QtTest>

namespace {

// Every settings file of the configuration folder: the four files and the named sets.
QMap<QString, QByteArray> settingsFiles(const QString &folder)
{
    // The map sorts by key, so two snapshots can be compared by their key lists whatever order the
    // directory iterator returns the files in.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // A file that cannot be opened gets no entry, so it later shows up as a missing name and
        // not as empty content. Keys are relative to the folder, such as
        // "ConfigSelect/Measure/Шкала.ini".
        if (f.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path), f.readAll());
    }
    return files;
}

// True only when a handler exists, nothing is queued and nothing is running. Both checks are
// needed: an action still pending leaves the current one at actIdle for a moment. Used as the
// condition for the waits below.
bool driverIdle()
{
    ModbusHandler *d = ModbusHandler::instance();
    return d && !d->actionPending() && d->currentAction() == ModbusHandler::actIdle;
}

bool click(QAbstractButton *b)
{
    // Waits up to 10 s for a button that can take a click. The width check covers a widget that is
    // shown but not laid out yet, since the click goes to its centre.
    if (!TestSupport::waitFor([b] { return b->isVisible() && b->isEnabled() && b->width() > 0; }, 10000))
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

// Finds the page by its type in the present window, or gives null while there is no window. The
// result belongs to that window, so the test looks pages up again after a new rig.build().
template <class Page> Page *page()
{
    return MainWindow::instance() ? MainWindow::instance()->findChild<Page *>() : nullptr;
}

// "Старт" on the verification page with the calibrator holding a setup of `kind`, then "Стоп".
bool verifyOnce(NavuSimProcess &sim, int kind)
{
    auto *tab = page<TabVerification>();
    if (!tab || !sim.control(QStringLiteral("set H 2561 %1").arg(kind)))
        return false;
    MainWindow::instance()->showTab(6);
    // The wait asks for both a running page and an idle driver, so that "Стоп" is not clicked in
    // the middle of the start's exchange.
    if (!click(tab->startButton()) ||
        !TestSupport::waitFor([tab] { return tab->isRunning() && driverIdle(); }, 30000))
        return false;
    // The kind was set in the simulator, not in the model, so a match here shows that the run
    // really used the setup just given.
    if (ModelVrDevice::instance()->kind() != kind)
        return false;
    // The same button stops the run. Waiting for the driver to fall idle lets the next kind start
    // from a quiet connection.
    return click(tab->startButton()) &&
           TestSupport::waitFor([tab] { return !tab->isRunning() && driverIdle(); }, 30000);
}

// Judges the close by the window's visibility and not by what close() returns, as the window may
// stay up for a while before it hides. The rig keeps ownership of the window.
bool closeWindow(WindowRig &rig)
{
    MainWindow *w = rig.window.get();
    w->close();
    return TestSupport::waitFor([w] { return !w->isVisible(); }, 30000);
}

QString folderOfConfig()
{
    return Configurator::instance()->configFolder();
}

} // namespace

class TestSettingsRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The scale is set for this process and also in the environment, which a child process
        // takes over when it starts; so this must come before the simulator is launched.
        Timing::setScale(0.05);
        qputenv("NAVU_TIME_SCALE", "0.05");
        ProgramLayers::registerInMainWindow();
        StartOptions::instance().calibration = true;
        StartOptions::instance().onewiregrad = true;
    }

    void everyFileReadWholeAndWrittenAgain();
};

// Three starts in one slot, because each uses the files left by the one before: the first fills
// them, the second reads and rewrites them without a connection, the third loads and saves the
// named sets.
void TestSettingsRoundTrip::everyFileReadWholeAndWrittenAgain()
{
    // Declared before the rig and the simulator, so it is destroyed after them: the database
    // closes last, also when a failed check returns early.
    struct CloseDatabase {
        ~CloseDatabase() { GradDatabase::close(); }
    } closeDatabase;
    WindowRig rig;
    NavuSimProcess sim;
    QVERIFY(WindowRig::startSimulator(sim, {}));

    // --- A day's work.
    rig.build()->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    QVERIFY(rig.connectTcp(sim.port()));
    QVERIFY(TestSupport::waitFor(driverIdle, 30000));
    const QString folder = folderOfConfig();
    for (int kind : {1, 2, 3})
        QVERIFY2(verifyOnce(sim, kind), qPrintable(QStringLiteral("kind %1").arg(kind)));

    // Named sets of every page; those of the channel switch its signal away from what it is now.
    ModelControl *control = ModelControl::instance();
    SettingsChPrime *prime = control->chPrime();
    auto *measure = page<TabMeasure>();
    auto *emulation = page<TabEmulation>();
    auto *vrSettings = page<TabVerification>()->settingsPage();
    QVERIFY(measure && emulation && vrSettings);
    prime->prActive->setValue(1);
    prime->prMode->setValue(1);
    prime->prSignal->setValue(3); // R 4000 Ом
    control->rebuildRows();
    prime->prValueEmul->setValue(3000);
    // Read back at once, so that a value cut by the parameter's limits fails here and is not taken
    // later for one lost in the file.
    QCOMPARE(prime->prValueEmul->value(), 3000.0);
    QVERIFY(emulation->configPicker()->saveConfig(QStringLiteral("R 4000")));
    prime->prMode->setValue(0);
    prime->prConfigMode->setValue(1);
    prime->prSignal->setValue(12);           // unified signal, its input in ohms
    prime->stPrime->prInpUnits->setValue(5); // Ом
    control->rebuildRows();
    // The levels are derived from the maxima after the rebuild that follows the change of units. A
    // quarter and a half keep the low level under the high one: a maximum of 4000 would give 1000
    // and 2000.
    prime->stPrime->prInpLevelLo->setValue(prime->stPrime->prInpLevelLo->maximum() / 4);
    prime->stPrime->prInpLevelHi->setValue(prime->stPrime->prInpLevelHi->maximum() / 2);
    prime->stPrime->prOutLevelHi->setValue(250);
    control->rebuildRows();
    QVERIFY(measure->configPicker()->saveConfig(QStringLiteral("Шкала")));
    QVERIFY(vrSettings->configPicker()->saveConfig(QStringLiteral("Поверка")));
    QVERIFY(vrSettings->devicePicker()->saveConfig(QStringLiteral("Датчик")));
    // Back to what the calibrator holds.
    control->loadAll();
    control->rebuildRows();

    // Step settings for more ranges than any limit, the present range last.
    EmulValueSwitch *steps = EmulValueSwitch::of(prime);
    // The present limits are kept first, because setLimits() in the loop moves them; they are put
    // back after it, so the mode and period set below go to the present range.
    const double low = steps->minValue->minimum();
    const double high = steps->minValue->maximum();
    // Each pass uses limits of its own, so no range repeats: k = 1 gives -1 to 1001 with values -1
    // and 1, k = 120 gives -120 to 1120 with values -120 and 120.
    for (int k = 1; k <= 120; ++k) {
        steps->setLimits(-k, 1000 + k);
        steps->minValue->setValue(-k);
        steps->maxValue->setValue(k);
    }
    steps->setLimits(low, high);
    steps->mode->setValue(1);
    steps->period->setValue(QTime(0, 0, 2));

    // Views and columns.
    ModelChannels::instance()->setDisplayMode(2);
    // One option is switched on and another off, so both states go through the file.
    ModelChannels::instance()->setViewOption(5, true);
    ModelChannels::instance()->setViewOption(3, false);

    // Graduation: its setup, the record pick and points taken.
    ModelGrConfig::instance()->etalonR0->setValue(100.125);
    // 100.125 and the 0.25 below are exact in binary, so they can be compared without a tolerance.
    QCOMPARE(ModelGrConfig::instance()->etalonR0->value(), 100.125);
    ModelDatabaseDataTable::instance()->prPickCoeffA->setValue(0.25);
    QCOMPARE(ModelDatabaseDataTable::instance()->prPickCoeffA->value(), 0.25);
    ModelGrResults *results = ModelGrResults::instance();
    const QStringList serials{QStringLiteral("28-0000a1b2c301"), QStringLiteral("28-0000a1b2c302")};
    QVERIFY(results->setLayout(3, serials));
    // The four readings differ: point 0 gives 20.25 and 21.25 against 20.5, point 1 gives 30.25
    // and 31.25 against 30.5.
    for (int point = 0; point < 2; ++point)
        for (int row = 0; row < serials.size(); ++row)
            QVERIFY(
                results->setPoint(point, row, serials.at(row), 20.5 + 10 * point, 20.25 + 10 * point + row));
    QVERIFY(results->writeTmp());

    // The calibration settings and the protocol's.
    FlukeHandler *fluke = page<TabCalibration>()->handler();
    fluke->prFlukeMeasurePause->setValue(fluke->prFlukeMeasurePause->maximum());
    // The flag is raised by hand, as the value was set straight on the parameter; the protocol's
    // flag below likewise.
    fluke->settingsChanged.store(true);
    ModelCalibProtocolCommon *protocol = ModelCalibProtocolCommon::instance();
    QVERIFY(protocol);
    protocol->verifier->setString(QStringLiteral("Иванов И. И."));
    protocol->temperature->setValue(21.5);
    protocol->changed = true;

    rig.window->setGeometry(30, 40, 1200, 820);
    QVERIFY(closeWindow(rig));
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.messages.join(QLatin1Char('\n'))));
    // The reference for the rest of the test: both later starts are compared with these bytes.
    const QMap<QString, QByteArray> written = settingsFiles(folder);
    for (const char *name : {"conf.ini", "grad.ini", "protocol.ini", "tmp.ini",
                             "ConfigSelect/Measure/Шкала.ini", "ConfigSelect/Emulation/R 4000.ini",
                             "ConfigSelect/VrConfig/Поверка.ini", "ConfigSelect/VrDevice/Датчик.ini"})
        QVERIFY2(written.contains(QString::fromUtf8(name)), name);
    QVERIFY(written.value(QStringLiteral("conf.ini")).contains("\nC=121\n") ||
            written.value(QStringLiteral("conf.ini")).contains("\nC=12"));
    // The leading newline ties the key to the start of a line; key + 1 leaves it out of the
    // failure message.
    for (const char *key : {"\nchPrime->", "\nstPrime->"})
        QVERIFY2(written.value(QStringLiteral("conf.ini")).contains(key), key + 1);

    // --- The next start, without the calibrator: every file read whole, as written.
    GradDatabase::close();
    rig.build()->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    // Lets queued events run, so that a message posted during the start is in the list before it
    // is checked.
    QCoreApplication::processEvents();
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.messages.join(QLatin1Char('\n'))));
    QCOMPARE(int(Settings::instance()->prModbusMode->value()), 0);
    QCOMPARE(int(Settings::instance()->prModbusTcpPort->value()), int(sim.port()));
    // Fetched again for the new window's channel; the pointer from the first start is not used any
    // more.
    steps = EmulValueSwitch::of(ModelControl::instance()->chPrime());
    // 120 ranges from the loop and the present one make more than 120, so none was dropped on the
    // way.
    QCOMPARE(steps->presets().size() > 120, true);
    QCOMPARE(steps->period->value(), QTime(0, 0, 2));
    QCOMPARE(ModelChannels::instance()->displayMode(), 2);
    QVERIFY(ModelChannels::instance()->viewOption(5));
    QCOMPARE(ModelGrConfig::instance()->etalonR0->value(), 100.125);
    QCOMPARE(ModelDatabaseDataTable::instance()->prPickCoeffA->value(), 0.25);
    QCOMPARE(ModelGrResults::instance()->rows().size(), serials.size());
    fluke = page<TabCalibration>()->handler();
    QCOMPARE(fluke->prFlukeMeasurePause->value(), fluke->prFlukeMeasurePause->maximum());
    QCOMPARE(ModelCalibProtocolCommon::instance()->verifier->value(), QStringLiteral("Иванов И. И."));
    // Everything is written again, as it was.
    fluke->settingsChanged.store(true);
    // Nothing was edited since this start, so the flags are raised again to have these files
    // really rewritten; otherwise the comparison could pass on untouched files.
    ModelCalibProtocolCommon::instance()->changed = true;
    QVERIFY(ModelGrResults::instance()->writeTmp());
    QVERIFY(closeWindow(rig));
    QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.messages.join(QLatin1Char('\n'))));
    const QMap<QString, QByteArray> again = settingsFiles(folder);
    // The names are compared first, since value() gives empty bytes for a missing key and an extra
    // file would not be visited by the loop.
    QCOMPARE(again.keys(), written.keys());
    for (const QString &name : written.keys())
        QVERIFY2(again.value(name) == written.value(name),
                 qPrintable(name + QStringLiteral(":\n") + QString::fromUtf8(again.value(name)) +
                            QStringLiteral("\n--- was:\n") + QString::fromUtf8(written.value(name))));

    // --- Connected again: every named set loads whole, also the ones that switch the channel's
    // signal, and is saved again as it was.
    GradDatabase::close();
    rig.build()->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    QVERIFY(rig.connectTcp(sim.port()));
    QVERIFY(TestSupport::waitFor(driverIdle, 30000));
    vrSettings = page<TabVerification>()->settingsPage();
    const QList<QPair<ConfigPickerWidget *, QString>> sets{
        {page<TabEmulation>()->configPicker(), QStringLiteral("R 4000")},
        {page<TabMeasure>()->configPicker(), QStringLiteral("Шкала")},
        {vrSettings->configPicker(), QStringLiteral("Поверка")},
        {vrSettings->devicePicker(), QStringLiteral("Датчик")},
    };
    // Each set is loaded, checked and saved before the next, because they act on the same channel
    // and a later load may change what an earlier one set.
    for (const auto &set : sets) {
        QVERIFY2(set.first->loadConfig(set.second), qPrintable(set.second));
        QCoreApplication::processEvents();
        QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.messages.join(QLatin1Char('\n'))));
        if (set.second == QStringLiteral("R 4000")) {
            QCOMPARE(int(ModelControl::instance()->chPrime()->prSignal->value()), 3);
            QCOMPARE(ModelControl::instance()->chPrime()->prValueEmul->value(), 3000.0);
        }
        QVERIFY(set.first->saveConfig(set.second));
        // The path is made relative to match the snapshot's keys: the set "R 4000" becomes
        // "ConfigSelect/Emulation/R 4000.ini".
        const QString name = QDir(folder).relativeFilePath(set.first->setFilePath(set.second));
        QVERIFY2(settingsFiles(folder).value(name) == written.value(name),
                 qPrintable(name + QStringLiteral(":\n") +
                            QString::fromUtf8(settingsFiles(folder).value(name)) +
                            QStringLiteral("\n--- was:\n") + QString::fromUtf8(written.value(name))));
    }
    QVERIFY(closeWindow(rig));
}

// The full main is needed here, with a QApplication, because the test shows real windows and
// clicks in them.
QTEST_MAIN(TestSettingsRoundTrip)
#include "tst_settingsroundtrip.moc"

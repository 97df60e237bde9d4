#include "app/EmulValueSwitch.h"
#include "app/HMenuBar.h"
#include "app/MainWindow.h"
#include "app/TabDisplay.h"
#include "app/WindowRig.h"
#include "device/ModelChannels.h"
#include "device/ModelChannelsStatistics.h"
#include "device/ModelControl.h"
#include "framework/HParameter.h"
#include "framework/HStatusBar.h"
#include "framework/HTableView.h"
#include "framework/ScreenLocker.h"
#include "framework/TabId.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QSemaphore>
#include <QSettings>
#include <QStyle>

#include <atomic>

namespace {
const QString kTitle = QStringLiteral("АРМ НАВУ-7700   1.1.10   ");

// A page of a library above the window's, as the later pages register themselves.
MainWindow::PageFactory page(const QString &title, uchar id)
{
    return [title, id](QWidget *parent) { return new Tab(title, id, parent); };
}

// Counts the close requests a widget accepted.
class CloseCounter : public QObject {
public:
    int requested = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++requested;
        return false;
    }
};
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pagesByStartOptions_data();
    void pagesByStartOptions();
    void showTab();
    void titleAndStatusBeforeAndAfterConnecting();
    void failedIdentificationDisconnects();
    void closeWaitsForTheDriver();
    void closeGivesUpOnAStuckDriver();
    void driverEndingAloneKeepsTheWindow();
    void restartPassesTheArguments();
    void geometryThroughConf();
    void settingsGroupsThroughConf();
    void lockDisablesMenuAndPages();
    void liveStatisticsWholeAtSmallScreen();

private:
    static void registerLaterPages();
    static StartOptions defaults() { return StartOptions(); }
};

void TestMainWindow::initTestCase()
{
    Timing::setScale(0.05);
}

void TestMainWindow::cleanup()
{
    StartOptions::instance() = defaults();
    for (int slot = 0; slot < MainWindow::PageSlotCount; ++slot)
        MainWindow::setPageFactory(MainWindow::PageSlot(slot), {});
    MainWindow::setSubPageHandler({});
}

void TestMainWindow::registerLaterPages()
{
    MainWindow::setPageFactory(MainWindow::PageVerification,
                               page(QStringLiteral("Поверка"), TabId::Verification));
    MainWindow::setPageFactory(MainWindow::PageGraduation,
                               page(QStringLiteral("Градуировка 1-Wire"), TabId::Graduation));
    MainWindow::setPageFactory(MainWindow::PageCalibration,
                               page(QStringLiteral("Градуировка НАВУ"), TabId::Calibration));
    MainWindow::setPageFactory(MainWindow::PageHart, page(QStringLiteral("HART"), TabId::Hart));
    MainWindow::setPageFactory(MainWindow::PageArchive, page(QStringLiteral("Архив"), TabId::Archive));
}

void TestMainWindow::pagesByStartOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("later");

    const QString vr = QStringLiteral("Поверка"), gr = QStringLiteral("Градуировка 1-Wire"),
                  cal = QStringLiteral("Градуировка НАВУ"), hart = QStringLiteral("HART"),
                  archive = QStringLiteral("Архив");
    QTest::newRow("none") << QStringList{} << QStringList{vr, hart, archive};
    QTest::newRow("onewiregrad") << QStringList{QStringLiteral("--onewiregrad")}
                                 << QStringList{vr, gr, hart, archive};
    QTest::newRow("w and calibration") << QStringList{QStringLiteral("-w"), QStringLiteral("--calibration")}
                                       << QStringList{vr, gr, cal, hart, archive};
    QTest::newRow("calibration then no-calibration")
        << QStringList{QStringLiteral("--calibration"), QStringLiteral("--no-calibration")}
        << QStringList{vr, hart, archive};
}

// The page table: the window's own pages first, the later ones in their
// places as the options allow, whatever the order of registration.
void TestMainWindow::pagesByStartOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, later);
    StartOptions::instance().parse(QStringList{QStringLiteral("ARM_NAVU")} + options);
    registerLaterPages();

    WindowRig rig;
    rig.build();
    const QStringList own{QStringLiteral("Установка связи"), QStringLiteral("Параметры"),
                          QStringLiteral("Измерение"), QStringLiteral("Воспроизведение")};
    QCOMPARE(rig.pageTitles(), own + later);

    // Without registered pages only the window's own are there.
    if (!options.isEmpty())
        return;
    cleanup();
    rig.build();
    QCOMPARE(rig.pageTitles(), own);
}

void TestMainWindow::showTab()
{
    registerLaterPages();
    QList<uchar> subPages;
    WindowRig rig;
    MainWindow *w = rig.build();
    HTabWidget *tabs = w->tabWidget();

    QVERIFY(w->showTab(TabId::Settings));
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Параметры"));
    QVERIFY(!w->showTab(TabId::Calibration)); // not started with the option
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Параметры"));

    // A sub-page of the verification page: no handler, no selection.
    QVERIFY(!w->showTab(TabId::VrDisplay));
    MainWindow::setSubPageHandler([&subPages](Tab *page, uchar id) {
        subPages.append(id);
        return page->tabId() == TabId::Verification;
    });
    QVERIFY(w->showTab(TabId::VrDisplay));
    QCOMPARE(subPages, QList<uchar>{TabId::VrDisplay});
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Поверка"));

    // Without the verification page there is nothing to select.
    cleanup();
    MainWindow::setSubPageHandler([&subPages](Tab *, uchar id) {
        subPages.append(id);
        return true;
    });
    w = rig.build();
    QVERIFY(!w->showTab(TabId::VrSettings));
    QCOMPARE(subPages.size(), 1);
}

void TestMainWindow::titleAndStatusBeforeAndAfterConnecting()
{
    NavuSimProcess sim;
    // Not in a measuring or reproducing mode, where the settings page stays disabled.
    QVERIFY(WindowRig::startSimulator(sim, {QStringLiteral("--serial"), QStringLiteral("7700/0042"),
                                            QStringLiteral("--mode"), QStringLiteral("0")}));
    WindowRig rig;
    MainWindow *w = rig.build();
    QCOMPARE(w->windowTitle(), kTitle);
    QLabel *state = w->hStatusBar()->stateLabel();
    QCOMPARE(state->text(), QStringLiteral("Нет связи"));
    QVERIFY(!w->tabWidget()->tab(TabId::Settings)->isEnabled());
    QVERIFY(w->tabWidget()->tab(TabId::Connection)->isEnabled());

    QVERIFY(rig.connectTcp(sim.port()));
    // The serial number follows the program title directly, made safe as a folder name.
    QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), kTitle + QStringLiteral("7700_0042"), 10000);
    QTRY_COMPARE(state->text(), QStringLiteral("Связь установлена"));
    QTRY_VERIFY(w->tabWidget()->tab(TabId::Settings)->isEnabled()); // once the read chain unlocks

    // A disconnection alone leaves the title.
    QVERIFY(ModbusHandler::instance()->requestAction(ModbusHandler::actDisconnect));
    QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("Нет связи"), 10000);
    QCOMPARE(w->windowTitle(), kTitle + QStringLiteral("7700_0042"));
    QVERIFY(!w->tabWidget()->tab(TabId::Settings)->isEnabled());
    QVERIFY(rig.messages.isEmpty());
}

void TestMainWindow::failedIdentificationDisconnects()
{
    NavuSimProcess sim;
    QVERIFY(WindowRig::startSimulator(sim, {QStringLiteral("--serial"), QStringLiteral("555")}));
    WindowRig rig;
    MainWindow *w = rig.build();
    QVERIFY(rig.connectTcp(sim.port()));
    QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), kTitle + QStringLiteral("555"), 10000);

    // Every read of input registers refused from now on.
    QVERIFY(sim.control(QStringLiteral("exception 4 -1 4")));
    QVERIFY(ModbusHandler::instance()->requestAction(ModbusHandler::actReadInfo));
    QTRY_VERIFY_WITH_TIMEOUT(rig.messages.contains(QStringLiteral("Ошибка считывания информации о приборе!")),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(!DeviceNavu::instance()->isConnected(), 10000);
    QCOMPARE(rig.messages.count(QStringLiteral("Ошибка считывания информации о приборе!")), 1);
    QVERIFY(sim.control(QStringLiteral("clear")));
}

// The close waits for the driver, which leaves the calibrator's mode through a
// slow link first; further close requests meanwhile change nothing.
void TestMainWindow::closeWaitsForTheDriver()
{
    NavuSimProcess sim;
    QVERIFY(WindowRig::startSimulator(sim, {QStringLiteral("--mode"), QStringLiteral("5")}));
    WindowRig rig;
    MainWindow *w = rig.build();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(rig.connectTcp(sim.port()));
    QTRY_VERIFY_WITH_TIMEOUT(w->windowTitle() != kTitle, 10000);
    Settings::instance()->restartRequested = true;

    // The first command write of the driver's goodbye goes unanswered.
    QTRY_VERIFY_WITH_TIMEOUT(!ModbusHandler::instance()->actionPending(), 10000);
    const int mark = sim.mark();
    QVERIFY(sim.control(QStringLiteral("silence 1 16")));
    QFile::remove(rig.confPath());
    CloseCounter counter;
    w->installEventFilter(&counter);
    QVERIFY(!w->close());
    QCOMPARE(w->closeState(), uchar(1));
    // The close runs once its event has returned.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(rig.confPath()), 10000);
    QVERIFY(ScreenLocker::instance()->isLocked());
    QVERIFY(!w->menuBar()->isEnabled());
    QVERIFY(!w->centralWidget()->isEnabled());

    QFile::remove(rig.confPath());
    QVERIFY(!w->close()); // ignored: nothing saved again, still waiting
    QVERIFY(!QFile::exists(rig.confPath()));
    QVERIFY(w->isVisible());
    QVERIFY(rig.launches.isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 20000);
    QCOMPARE(w->closeState(), uchar(2));
    QCOMPARE(rig.launches.size(), 1);
    QVERIFY(!rig.launches.first().driverRunning);
    QVERIFY(!DeviceNavu::instance()->isConnected());
    QCOMPARE(counter.requested, 3);
    // The calibrator was told to leave its mode before the window went.
    const QStringList writes = sim.logSince(mark).filter(QRegularExpression(QStringLiteral("^16 0 ")));
    QVERIFY2(writes.size() >= 3, qPrintable(sim.logSince(mark).join(QLatin1Char('|'))));
}

// A driver that does not come back from its work is waited for only so long: the
// close tells the user it gives up, and the window goes.
void TestMainWindow::closeGivesUpOnAStuckDriver()
{
    NavuSimProcess sim;
    QVERIFY(WindowRig::startSimulator(sim, {}));
    WindowRig rig;
    MainWindow *w = rig.build();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(rig.connectTcp(sim.port()));
    QTRY_VERIFY_WITH_TIMEOUT(!ModbusHandler::instance()->actionPending(), 10000);

    // The driver's thread stays in a handler of its own signal until released.
    QSemaphore release;
    std::atomic<bool> hold{true}, held{false};
    connect(
        ModbusHandler::instance(), &ModbusHandler::signalActionFinished, ModbusHandler::instance(),
        [&](int, int) {
            if (!hold.exchange(false))
                return;
            held = true;
            release.tryAcquire(1, 60000);
        },
        Qt::DirectConnection);
    struct Releaser {
        QSemaphore &semaphore;
        ~Releaser() { semaphore.release(); }
    } releaser{release};
    QVERIFY(ModbusHandler::instance()->requestAction(ModbusHandler::actReadStatus));
    QTRY_VERIFY_WITH_TIMEOUT(held.load(), 10000);

    const int floor = Timing::linkFloor();
    Timing::setLinkFloor(100);
    QVERIFY(!w->close());
    QCOMPARE(w->closeState(), uchar(1));
    QTRY_VERIFY_WITH_TIMEOUT(rig.messages.contains(MainWindow::closeGaveUpText()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
    QCOMPARE(w->closeState(), uchar(2));
    Timing::setLinkFloor(floor);
    release.release();
    rig.destroyWindow();
}

// Only a close ends the window: a driver worker that ends without one leaves
// it open (nothing unsaved is lost), and a later close does not wait for it.
void TestMainWindow::driverEndingAloneKeepsTheWindow()
{
    WindowRig rig;
    MainWindow *w = rig.build();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QSignalSpy finished(ModbusHandler::instance(), &ExternalDeviceHandler::signalFinish);
    ModbusHandler::instance()->stop();
    QVERIFY(finished.wait(10000));
    QTest::qWait(50);
    QVERIFY(w->isVisible());
    QCOMPARE(w->closeState(), uchar(0));

    QFile::remove(rig.confPath());
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
    QVERIFY(QFile::exists(rig.confPath()));
}

void TestMainWindow::restartPassesTheArguments()
{
    WindowRig rig;
    MainWindow *w = rig.build();
    w->show();
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
    QVERIFY(rig.launches.isEmpty()); // no restart asked for

    Settings::setRestartQuestion([] { return true; });
    w = rig.build();
    w->show();
    Settings::instance()->setButtonBarPosition(true); // closes the window for the restart
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
    QCOMPARE(rig.launches.size(), 1);
    const QStringList args = QCoreApplication::arguments();
    QCOMPARE(rig.launches.first().program, args.first());
    QCOMPARE(rig.launches.first().arguments, args.mid(1));
    QVERIFY(rig.launches.first().arguments.contains(QStringLiteral("--onewiregrad")));
    // The new process reads the new choice.
    QSettings conf(rig.confPath(), QSettings::IniFormat);
    QCOMPARE(conf.value(QStringLiteral("SETTINGS/txtBtBar")).toInt(), 1);
}

void TestMainWindow::geometryThroughConf()
{
    WindowRig rig;
    MainWindow *w = rig.build();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect wanted(40, 60, 1250, 830);
    w->setGeometry(wanted);
    QTRY_COMPARE(w->geometry(), wanted);
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
    QSettings conf(rig.confPath(), QSettings::IniFormat);
    const QString hex = conf.value(QStringLiteral("VIEW/txtGeometry")).toString();
    QVERIFY(!hex.isEmpty());
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(hex).hasMatch());
    QVERIFY(!conf.value(QStringLiteral("VIEW/txtState")).toString().isEmpty());

    // Applied while the window is built, before it is shown.
    w = rig.build();
    QCOMPARE(w->geometry().size(), wanted.size());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTRY_COMPARE(w->geometry(), wanted);
}

// The owners above the store keep their settings across a close and a start.
void TestMainWindow::settingsGroupsThroughConf()
{
    WindowRig rig;
    MainWindow *w = rig.build();
    ModelChannels::instance()->setDisplayMode(2);
    ModelChannels::instance()->setViewOption(5, true);
    EmulValueSwitch *steps = EmulValueSwitch::of(ModelControl::instance()->chPrime());
    QVERIFY(steps);
    steps->mode->setValue(1);
    w->show();
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);

    QSettings conf(rig.confPath(), QSettings::IniFormat);
    const QStringList groups = conf.childGroups();
    for (const char *group : {"SETTINGS", "VIEW", "VERIFICATION", "STEPS"})
        QVERIFY2(groups.contains(QLatin1String(group)), group);
    QVERIFY(!groups.contains(QStringLiteral("SPEC"))); // no graduation option

    rig.build();
    QCOMPARE(ModelChannels::instance()->displayMode(), 2);
    QVERIFY(ModelChannels::instance()->viewOption(5));
    QCOMPARE(EmulValueSwitch::of(ModelControl::instance()->chPrime())->mode->value(), uchar(1));
}

void TestMainWindow::lockDisablesMenuAndPages()
{
    WindowRig rig;
    MainWindow *w = rig.build();
    QSignalSpy resized(w, &MainWindow::signalResize);
    w->resize(800, 600);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTRY_VERIFY(!resized.isEmpty());
    QCOMPARE(ScreenLocker::instance()->size(), w->size());

    ScreenLocker::instance()->setLocked(true);
    QVERIFY(!w->menuBar()->isEnabled());
    QVERIFY(!w->centralWidget()->isEnabled());
    ScreenLocker::instance()->setLocked(false);
    QVERIFY(w->menuBar()->isEnabled());
    QVERIFY(w->centralWidget()->isEnabled());
}

// The program's arguments carry start options, as a restart must pass them on.
int main(int argc, char **argv)
{
    QByteArray extra1("--onewiregrad"), extra2("kept-as-given");
    std::vector<char *> args(argv, argv + argc);
    args.push_back(extra1.data());
    args.push_back(extra2.data());
    int appArgc = int(args.size());
    QApplication app(appArgc, args.data());
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"

// The program's window fills the statistics columns from the live readings,
// with one writer, and on a 1280 x 800 screen the measurement page shows all
// six columns of the channel table whole.
void TestMainWindow::liveStatisticsWholeAtSmallScreen()
{
    NavuSimProcess sim;
    QVERIFY(WindowRig::startSimulator(sim, {QStringLiteral("--mode"), QStringLiteral("5")}));
    WindowRig rig;
    MainWindow *w = rig.build();
    QCOMPARE(w->findChildren<ChannelStatistics *>().size(), 1);
    w->resize(1280, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    ModelChannels *channels = ModelChannels::instance();
    for (uchar option = 2; option < 6; ++option)
        channels->setViewOption(option, true);
    QVERIFY(w->showTab(TabId::Measure));
    QVERIFY(rig.connectTcp(sim.port()));

    // The main channel's row gathers readings that move.
    QTRY_VERIFY_WITH_TIMEOUT(channels->shownChannels().contains(0), 15000);
    const ChannelRow &row = channels->channelRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(row.minimum < row.maximum, 15000);
    QVERIFY(row.average >= row.minimum && row.average <= row.maximum);
    QVERIFY(row.deviation > 0);
    const int shownRow = channels->shownChannels().indexOf(0);
    for (int column = 2; column < 6; ++column)
        QVERIFY(!channels->index(shownRow, column).data().toString().isEmpty());

    auto *page = qobject_cast<TabDisplay *>(w->tabWidget()->tab(TabId::Measure));
    QVERIFY(page);
    QTRY_VERIFY(page->channelTable()->isEnabled()); // the measuring mode was read
    QTest::qWait(200);
    const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QStringLiteral("/measure-1280x800.png"));

    // Every column lies inside the table and is wider than its texts.
    HTableView *table = page->channelTable();
    const QFontMetrics metrics(table->font());
    const int checkBox = table->style()->pixelMetric(QStyle::PM_IndicatorWidth);
    const int viewport = table->viewport()->width();
    for (int column = 0; column < 6; ++column) {
        QVERIFY(!table->isColumnHidden(column));
        const int left = table->columnViewportPosition(column);
        const int width = table->columnWidth(column);
        const QString caption = table->model()->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(
            left >= 0 && left + width <= viewport,
            qPrintable(QStringLiteral("%1: %2 + %3 > %4").arg(caption).arg(left).arg(width).arg(viewport)));
        int needed = metrics.horizontalAdvance(caption);
        for (int r = 0; r < table->model()->rowCount(); ++r)
            needed =
                qMax(needed, metrics.horizontalAdvance(table->model()->index(r, column).data().toString()));
        if (column == 0)
            needed += checkBox;
        QVERIFY2(width > needed,
                 qPrintable(QStringLiteral("%1: %2 <= %3").arg(caption).arg(width).arg(needed)));
    }
    QVERIFY(rig.messages.isEmpty());
}

#include "app/MainWindow.h"

#include "app/EmulValueSwitch.h"
#include "app/HMenuBar.h"
#include "app/TabEmulation.h"
#include "app/TabMeasure.h"
#include "device/DeviceNavu.h"
#include "device/HartProgramProcess.h"
#include "device/HartResender.h"
#include "device/ModbusHandler.h"
#include "device/ModelChannels.h"
#include "device/ModelChannelsStatistics.h"
#include "device/ModelControl.h"
#include "device/ModelInfo.h"
#include "device/ModelSettings.h"
#include "device/SettingsChPrime.h"
#include "device/TabConnection.h"
#include "device/TabSettings.h"
#include "framework/Configurator.h"
#include "framework/ConfiguratorBackend.h"
#include "framework/FontHandler.h"
#include "framework/GlobalTexts.h"
#include "framework/HStatusBar.h"
#include "framework/HTabWidget.h"
#include "framework/HTableCheckItem.h"
#include "framework/IconSet.h"
#include "framework/LayoutBuilder.h"
#include "framework/MainWindowHooks.h"
#include "framework/ScreenLocker.h"
#include "framework/Settings.h"
#include "framework/StartOptions.h"
#include "framework/StyleSet.h"
#include "framework/Tab.h"
#include "framework/TabId.h"
#include "framework/TerminationGuard.h"
#include "framework/TerminationSignal.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QMap>
#include <QProcess>
#include <QTimer>

#include <cmath>
#include <cstdlib>

namespace {
MainWindow *g_window = nullptr;

// How long a close waits for the driver's goodbye to the calibrator: several
// unanswered requests of a link that went silent.
int closeWaitMs()
{
    // The driver's last steps, and the HART configurator's end while it still relays.
    return 10 * Timing::linkMs(1500) + Timing::linkMs(ModbusHandler::HartEndWaitMs);
}

MainWindow::Launcher &launcher()
{
    static MainWindow::Launcher l;
    return l;
}

MainWindow::PageFactory *pageFactories()
{
    static MainWindow::PageFactory factories[MainWindow::PageSlotCount];
    return factories;
}

QList<MainWindow::StageHook> *stageHooks()
{
    static QList<MainWindow::StageHook> hooks[MainWindow::StageCount];
    return hooks;
}

// Sub-page handlers by the id of the page that holds the sub-pages.
QMap<uchar, MainWindow::SubPageHandler> &subPageHandlers()
{
    static QMap<uchar, MainWindow::SubPageHandler> h;
    return h;
}

// The page that holds a sub-page; 0 when the id names no sub-page.
uchar parentPageOf(uchar tabId)
{
    if (tabId >= TabId::VrSettings && tabId <= TabId::VrProtocols)
        return TabId::Verification;
    if (tabId >= TabId::CalibAuto && tabId <= TabId::CalibManual)
        return TabId::Calibration;
    return 0;
}
} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    g_window = this;
    UserMessage::setWindowGone(false);
    resize(1024, 720); // until "conf.ini" holds a geometry
    MainWindowHooks::registerWindow(this);
    MainWindowHooks::setLockHandler([](bool locked) {
        if (g_window)
            g_window->setLocked(locked);
    });

    createSingletons();

    Configurator *conf = Configurator::instance();
    conf->loadConf();
    if (StartOptions::instance().onewiregrad)
        conf->loadTmp();
    runStage(StageHartBridge, this);
    runStage(StageProtocolWriter, this);

    IconSet::instance()->load();
    StyleSet::create();
    FontHandler::instance().applySettings();
    setFont(FontHandler::instance().scaledFont);
    runStage(StageArchiveStart, this);

    m_statusBar = new HStatusBar(this);
    m_menuBar = new HMenuBar(this);
    setStatusBar(m_statusBar);
    setMenuBar(m_menuBar);
    connect(DeviceNavu::instance(), &DeviceNavu::signalConnectionChanged, m_statusBar,
            &HStatusBar::onConnectionChanged);
    connect(DeviceNavu::instance(), &DeviceNavu::signalAnsweringChanged, m_statusBar,
            &HStatusBar::onAnsweringChanged);
    connect(DeviceNavu::instance(), &DeviceNavu::signalSharedPollingChanged, m_statusBar,
            &HStatusBar::onSharedPollingChanged);

    m_title = tr("АРМ НАВУ-7700") + QStringLiteral("   ") + versionText() + QStringLiteral("   ");
    refreshTitle();

    createPages();
    ScreenLocker::instance()->bringToFront();

    ModbusHandler *driver = ModbusHandler::instance();
    ScreenLocker *locker = ScreenLocker::instance();
    connect(driver, &ModbusControl::signalLockScreen, locker, &ScreenLocker::setLocked);
    connect(driver, &ModbusControl::signalLockProgress, locker, &ScreenLocker::setProgress);
    connect(driver, &ModbusHandler::signalActionFinished, this, &MainWindow::onActionFinished);
    connect(driver, &ExternalDeviceHandler::signalFinish, this, &MainWindow::onMobusHandlerFinish);
    connect(driver, &ModbusControl::signalLockMode, locker, &ScreenLocker::setLockerMode);
    connect(locker, &ScreenLocker::signalStop, driver, &ModbusHandler::onStopPressed);
    connect(DeviceNavu::instance(), &DeviceNavu::signalConnectionChanged, this,
            &MainWindow::onConnectedStateChanged);

    driver->start();
    m_built = true;
    // A request that came while the window was being built.
    if (TerminationSignal::requested())
        QTimer::singleShot(0, this, [this] { close(); });
}

MainWindow::~MainWindow()
{
    // The hooks must not reach a window that is going away.
    if (Configurator *conf = Configurator::instance())
        conf->clearHook(Configurator::ViewMainWindow);
    HStatusBar::setConnectionHook({});
    HTableCheckItem::setColorSource({});
    MainWindowHooks::setLockHandler({});
    MainWindowHooks::registerWindow(nullptr);
    // The driver's worker ends before the models it writes into go. Its waits are
    // bounded; should it still not end, the process ends here rather than hang or
    // free what the worker uses.
    if (ModbusHandler *driver = ModbusHandler::instance()) {
        if (!driver->stopAndWait(closeWaitMs())) {
            qCritical("The calibrator driver did not stop: ending the program.");
            if (HartResender *bridge = HartResender::instance())
                bridge->process()->killProgram(HartProgramProcess::ShortEndWaitMs);
            std::_Exit(EXIT_FAILURE);
        }
    }
    // The HART bridge's worker hands the configurator's frames to the driver: it ends, and
    // its program with it, before the driver is freed with the other children.
    delete HartResender::instance();
    if (g_window == this)
        g_window = nullptr;
}

// The process-wide objects, in the order in which they depend on each other.
void MainWindow::createSingletons()
{
    GlobalTexts::create();
    Settings::create(this);
    ScreenLocker::create(this);
    ModbusHandler::create(this);
    runStage(StageArchiveWorker, this);
    DeviceNavu::create(nullptr);
    ModbusHandler::instance()->setDevice(DeviceNavu::instance());
    LayoutBuilder::create();
    ModelInfo::create(this);
    ModelSettings::create(this);
    runStage(StageCalibrationModel, this);
    ModelChannels::create(this);
    // The one writer of the channel table's statistics columns.
    new ChannelStatistics(ModelChannels::instance(), 1000, this);
    ModelControl::create(DeviceNavu::instance(), this);
    runStage(StageArchiveModel, this);
    Configurator::create(this);
    registerHooks();
    runStage(StageVerificationModels, this);
    runStage(StageProtocolList, this);
    if (StartOptions::instance().onewiregrad)
        runStage(StageGraduationModels, this);
}

// What the layers below reach of this window and of the models above them.
void MainWindow::registerHooks()
{
    Configurator *conf = Configurator::instance();
    ModelChannels::registerSettingsHook();
    conf->setHook(Configurator::ViewMainWindow, this);
    EmulValueSwitch::install(ModelControl::instance()->chPrime());
    connect(conf, &Configurator::signalSaveFailed, this, [this](const QString &path, const QString &reason) {
        if (m_statusBar)
            m_statusBar->showMessage(
                Configurator::saveFailedText(path, reason).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    });
    connect(Settings::instance(), &Settings::signalFontMenuUpdate, this, &MainWindow::updateFontMenu);
    HStatusBar::setConnectionHook([](bool) {
        if (ModelInfo::instance())
            ModelInfo::instance()->refresh();
        if (ModelSettings::instance())
            ModelSettings::instance()->rebuildRows();
    });
    HTableCheckItem::setColorSource([](int channel) {
        QColor color;
        ModelChannels::channelColor(uint(channel), &color);
        return color;
    });
}

// The pages in the order the user sees them.
void MainWindow::createPages()
{
    m_central = new QWidget(this);
    setCentralWidget(m_central);
    auto *grid = new QGridLayout(m_central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    m_tabs = new HTabWidget(m_central);
    const StartOptions &options = StartOptions::instance();
    for (int slot = 0; slot < PageSlotCount; ++slot) {
        if ((slot == PageGraduation && !options.onewiregrad) ||
            (slot == PageCalibration && !options.calibration) || (slot == PageHart && !options.hart))
            continue;
        Tab *page = nullptr;
        if (pageFactories()[slot])
            page = pageFactories()[slot](m_tabs);
        else if (slot == PageConnection)
            page = new TabConnection(m_tabs);
        else if (slot == PageSettings)
            page = new TabSettings(m_tabs);
        else if (slot == PageMeasure)
            page = new TabMeasure(m_tabs);
        else if (slot == PageEmulation)
            page = new TabEmulation(m_tabs);
        if (page)
            m_tabs->addTab(page);
    }

    grid->addWidget(m_tabs, 0, 0);
    m_tabs->updateViews();
    m_tabs->setConnected(false);
}

MainWindow *MainWindow::instance()
{
    return g_window;
}

QString MainWindow::versionText()
{
    return QStringLiteral("1.1.10");
}

void MainWindow::setPageFactory(PageSlot slot, PageFactory factory)
{
    if (slot >= 0 && slot < PageSlotCount)
        pageFactories()[slot] = std::move(factory);
}

void MainWindow::setStageHook(Stage stage, StageHook hook)
{
    if (stage < 0 || stage >= StageCount)
        return;
    stageHooks()[stage].clear();
    if (hook)
        stageHooks()[stage].append(std::move(hook));
}

void MainWindow::addStageHook(Stage stage, StageHook hook)
{
    if (stage >= 0 && stage < StageCount && hook)
        stageHooks()[stage].append(std::move(hook));
}

void MainWindow::runStage(Stage stage, MainWindow *window)
{
    // A copy: a hook may register hooks of its own.
    const QList<StageHook> hooks = stageHooks()[stage];
    for (const StageHook &hook : hooks)
        hook(window);
}

void MainWindow::setSubPageHandler(SubPageHandler handler)
{
    setSubPageHandler(TabId::Verification, std::move(handler));
}

void MainWindow::setSubPageHandler(uchar pageId, SubPageHandler handler)
{
    if (handler)
        subPageHandlers().insert(pageId, std::move(handler));
    else
        subPageHandlers().remove(pageId);
}

void MainWindow::setLauncher(Launcher l)
{
    launcher() = std::move(l);
}

void MainWindow::setLocked(bool locked)
{
    // From the close on the window takes no input: a worker's end of an exchange (the close's
    // own exchanges too) does not unlock it.
    const bool off = locked || m_closeState != 0;
    if (m_central)
        m_central->setEnabled(!off);
    if (m_menuBar)
        m_menuBar->setEnabled(!off);
}

bool MainWindow::showTab(uchar tabId)
{
    if (!m_tabs)
        return false;
    if (Tab *page = m_tabs->tab(tabId)) {
        m_tabs->setCurrentWidget(page);
        return true;
    }
    // Sub-pages are reached through the page that holds them.
    const uchar parentId = parentPageOf(tabId);
    if (parentId == 0)
        return false;
    Tab *parent = m_tabs->tab(parentId);
    const SubPageHandler handler = subPageHandlers().value(parentId);
    if (!parent || !handler)
        return false;
    m_tabs->setCurrentWidget(parent);
    return handler(parent, tabId);
}

void MainWindow::exchangeSettings(ConfiguratorBackend *backend)
{
    QString geometry = QString::fromLatin1(saveGeometry().toHex());
    QString state = QString::fromLatin1(saveState(0).toHex());
    backend->value(QStringLiteral("txtGeometry"), geometry);
    backend->value(QStringLiteral("txtState"), state);
    if (!backend->writing) {
        restoreGeometry(QByteArray::fromHex(geometry.toLatin1()));
        restoreState(QByteArray::fromHex(state.toLatin1()), 0);
    }
}

void MainWindow::updateFontMenu()
{
    if (m_menuBar)
        m_menuBar->updateActions();
}

void MainWindow::refreshTitle()
{
    QString title = m_title;
    if (DeviceNavu::instance() && DeviceNavu::instance()->isConnected() && ModelInfo::instance())
        title += ModelInfo::instance()->serialNumberText();
    if (title != windowTitle())
        setWindowTitle(title);
}

void MainWindow::onActionFinished(int act, int result)
{
    if (act != ModbusHandler::actReadInfo)
        return;
    if (result != ModbusControl::resultOk) {
        UserMessage::show(tr("Ошибка считывания информации о приборе!"));
        ModbusHandler::instance()->requestAction(ModbusHandler::actDisconnect);
    }
    refreshTitle();
}

void MainWindow::onConnectedStateChanged(bool state)
{
    if (m_tabs)
        m_tabs->setConnected(state);
}

void MainWindow::onMobusHandlerFinish()
{
    if (m_closeState != 1)
        return; // a worker that ended on its own does not close the window
    endClose(true);
}

// The close's one word and the window's end, whichever comes first: the driver's end or the
// bound of the wait for it. While its box is open the other one changes nothing.
void MainWindow::endClose(bool driverEnded)
{
    if (m_closeEnding)
        return;
    m_closeEnding = true;
    QString text;
    if (!driverEnded) {
        text = closeGaveUpText();
    } else if (ModbusHandler *driver = ModbusHandler::instance()) {
        if (const int mode = driver->modeNotLeft())
            text = modeNotLeftText(mode);
    }
    if (!text.isEmpty())
        UserMessage::show(text);
    closeNow();
}

void MainWindow::closeNow()
{
    if (waitForHartLeaving())
        return;
    m_closeState = 2;
    UserMessage::setWindowGone(true);
    m_closeWork.reset();
    close();
}

// The HART configurator tells what its leaving ended once it has ended, however its end and
// the driver's come in: the window stays until then and until the user has had that box. A
// terminate request waits for no user; the configurator's kill bound ends the wait.
bool MainWindow::waitForHartLeaving()
{
    if (TerminationSignal::requested())
        return false;
    HartResender *bridge = HartResender::instance();
    HartProgramProcess *program = bridge ? bridge->process() : nullptr;
    if (program && program->state() != QProcess::NotRunning) {
        if (!m_hartEndAsked) {
            m_hartEndAsked = true;
            program->endProgram();
            // Queued: its message is posted by then.
            connect(
                program, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [this] {
                    if (m_closeState == 1)
                        closeNow();
                },
                Qt::QueuedConnection);
        }
        return true;
    }
    if (!UserMessage::postedPending())
        return false;
    QTimer::singleShot(Timing::ms(100), this, &MainWindow::closeNow);
    return true;
}

void MainWindow::addCloseQuestion(CloseQuestion question)
{
    if (question)
        m_closeQuestions.append(std::move(question));
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (ScreenLocker *locker = ScreenLocker::instance())
        locker->resize(width(), height());
    emit signalResize();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    switch (m_closeState) {
    case 0: {
        event->ignore();
        for (const CloseQuestion &question : qAsConst(m_closeQuestions)) {
            if (!question() && !TerminationSignal::requested())
                return;
        }
        m_closeState = 1;
        // The close runs after this event: its waits keep events flowing, and a second close
        // asked meanwhile must find the window's close refused, not under way.
        QMetaObject::invokeMethod(this, &MainWindow::runClose, Qt::QueuedConnection);
        return;
    }
    case 1:
        event->ignore();
        return;
    default:
        if (Settings::instance() && Settings::instance()->restartRequested)
            restart();
        QMainWindow::closeEvent(event);
    }
}

void MainWindow::runClose()
{
    m_closeWork.reset(new TerminationGuard::Work(tr("закрытие главного окна")));
    ScreenLocker::instance()->setLocked(true);
    Configurator::instance()->saveConf();
    runStage(StageClosing, this);
    ModbusHandler *driver = ModbusHandler::instance();
    if (driver->isRunning()) {
        driver->stop();
        // The wait is bounded: a driver that does not report back is not waited for.
        QTimer::singleShot(closeWaitMs(), this, [this] {
            if (m_closeState == 1)
                endClose(false);
        });
    } else { // nothing to wait for
        QMetaObject::invokeMethod(this, &MainWindow::onMobusHandlerFinish, Qt::QueuedConnection);
    }
}

QString MainWindow::closeGaveUpText()
{
    return tr("Обмен с прибором не завершился за %1 с. Программа закрывается без ожидания.")
        .arg((closeWaitMs() + 999) / 1000);
}

// The calibrator's mode as the close's messages name it ("режим …").
static QString modeName(int mode)
{
    return mode == 4   ? MainWindow::tr("калибровки")
           : mode == 5 ? MainWindow::tr("измерения")
           : mode == 6 ? MainWindow::tr("воспроизведения")
           : mode == 8 ? MainWindow::tr("поверки")
                       : QString::number(mode);
}

QString MainWindow::modeNotLeftText(int mode)
{
    QString text;
    SettingsChPrime *prime = ModelControl::instance() ? ModelControl::instance()->chPrime() : nullptr;
    const ModbusHandler *driver = ModbusHandler::instance();
    if (driver && driver->modeNotLeftLinkLost()) {
        // Its end did not reach the calibrator (a lost link, a silent line at the disconnection):
        // the mode is the one it had then, and the value the one it was last known to reproduce.
        text = tr("Связь с калибратором потеряна: он может оставаться в режиме %1").arg(modeName(mode));
        const double held = prime ? prime->emulHeld() : std::nan("");
        if (mode == 6 && !std::isnan(held)) {
            const QLocale locale = GlobalTexts::instance() ? *GlobalTexts::instance()->locale() : QLocale();
            text += tr(" и воспроизводить %1 %2 (%3)")
                        .arg(locale.toString(held, 'g', 12), prime->unitText(), prime->prSignal->toString());
        }
    } else if (mode == 6) {
        text = tr("Не удалось вывести калибратор из режима воспроизведения");
        if (prime) {
            // The value whole, not rounded to the page's decimals.
            const QLocale locale = GlobalTexts::instance() ? *GlobalTexts::instance()->locale() : QLocale();
            text += tr(": он воспроизводит %1 %2 (%3)")
                        .arg(locale.toString(prime->prValueEmul->value(), 'g', 12), prime->unitText(),
                             prime->prSignal->toString());
        }
    } else {
        text = tr("Не удалось вывести калибратор из режима %1").arg(modeName(mode));
    }
    return text + tr(". Выведите его из режима на самом приборе.");
}

int MainWindow::terminationBoundMs()
{
    return closeWaitMs() + Timing::linkMs(5000);
}

bool MainWindow::endOnTerminateRequest(QObject *owner)
{
    return TerminationSignal::install(owner, [] {
        TerminationGuard::begin(terminationBoundMs());
        if (g_window && g_window->m_built)
            g_window->close();
    });
}

// The same program again, with the arguments it was started with.
void MainWindow::restart()
{
    const QStringList args = QCoreApplication::arguments();
    const QString program = args.isEmpty() ? QCoreApplication::applicationFilePath() : args.first();
    const QStringList rest = args.mid(1);
    if (launcher())
        launcher()(program, rest);
    else
        QProcess::startDetached(program, rest);
}

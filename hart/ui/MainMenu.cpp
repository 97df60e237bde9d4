#include "hart/ui/MainMenu.h"

#include "framework/TerminationSignal.h"

#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/PlatformHooks.h"
#include "hart/ui/Bars.h"
#include "hart/ui/Tab.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "hart/ui/kit/UiStyle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

namespace NavuHart {

namespace {

MainMenu *g_mainMenu = nullptr;

MainMenu::EditorHooks &editorHooks()
{
    static MainMenu::EditorHooks hooks;
    return hooks;
}

bool editing()
{
    return editorHooks().isEditing && editorHooks().isEditing();
}

} // namespace

void MainMenu::setEditorHooks(EditorHooks hooks)
{
    editorHooks() = std::move(hooks);
}

MainMenu *MainMenu::instance()
{
    return g_mainMenu;
}

MainMenu::MainMenu(QWidget *parent) : QWidget(parent, Qt::WindowFlags())
{
    g_mainMenu = this;
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_WState_AcceptedTouchBeginEvent);
    setAttribute(Qt::WA_TouchPadAcceptSingleTouchEvents);

    ScreenLocker::setHost(this, [this](bool locked) { setLocked(locked); });
    MessageHandler::create(this);
    ProgressHandler::create(this);
    UiFonts::instance();
    UiFonts::init();
    UiPalette::instance();
    UiPalette::fill();
    UiMetrics::instance();
    UiMetrics::init();
    UiIcons::instance();
    UiIcons::init();
    GlobalTexts::create();
    TabLayoutState::create();
    // Every page shows its parameters in the kit's rows.
    Tab::setParameterFieldFactory(
        [](HParameter *p, QWidget *parent) { return new ParameterField(p, parent); });
    TabHandler::create(this);
    PaletteHelper::instance()->setBackground(this, UiPalette::instance()->background);
    HartHandler::create(this);
    installEngineReports();
    PlatformHooks::instance()->start();
    HartHandler::instance()->start(QThread::NormalPriority);
    setFont(UiFonts::instance()[0]);
    buildUi();

    connect(this, &MainMenu::signalUpdateFocus, this, &MainMenu::onUpdateFocus);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget *, QWidget *now) { onFocusChanged(now); });
    connect(HartHandler::instance(), &HartHandler::signalLeft, this, &MainMenu::onLeft, Qt::QueuedConnection);
    m_missingHops = TabHandler::instance()->connectEngine(HartHandler::instance());
    if (!m_missingHops.isEmpty()) {
        qDebug("HART engine offers no %s yet", qUtf8Printable(m_missingHops.join(QLatin1Char(' '))));
    }
    QTimer::singleShot(1000, this, &MainMenu::onFullInit);
}

MainMenu::~MainMenu()
{
    // The focus moves while the window's widgets go: nobody's place any more.
    disconnect(m_focusWatch);
    PlatformHooks::instance()->stop();
    EngineReports::setErrorHandler(nullptr);
    EngineReports::setNoticeHandler(nullptr);
    EngineReports::setMessageBoxHandler(nullptr);
    EngineReports::setOfferHandler(nullptr);
    EngineReports::setExitHandler(nullptr);
    // The worker reports through objects that die with the window: it ends first.
    if (HartHandler *engine = HartHandler::instance()) {
        engine->stop();
        engine->stopAndWait();
    }
    ScreenLocker::setHost(nullptr, nullptr);
    m_tabPages.clear();
    m_shortcuts.clear();
    if (g_mainMenu == this)
        g_mainMenu = nullptr;
}

void MainMenu::installEngineReports()
{
    EngineReports::setErrorHandler([](const QString &text) {
        if (MessageHandler *messages = MessageHandler::instance())
            messages->showError(text);
        else
            qWarning("HART engine: %s", qUtf8Printable(text));
    });
    EngineReports::setNoticeHandler([](const QString &text) {
        if (MessageHandler *messages = MessageHandler::instance())
            messages->showInformation(text);
        else
            qInfo("HART engine: %s", qUtf8Printable(text));
    });
    EngineReports::setMessageBoxHandler([](const QString &title, const QString &text) {
        QMessageBox::warning(MainMenu::instance(), title, text);
    });
    // A notice the user may act on: "Ок" leaves it for later, "Остановить" acts now.
    EngineReports::setOfferHandler([](const QString &text, const std::function<void()> &act) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [text, act] {
                auto *box = new MessageBox(1, text);
                box->addButton(0);
                box->addButton(7);
                QObject::connect(box, &MessageBox::signalAction, [act](uchar key) {
                    if (key == 7)
                        act();
                });
                box->showIfHidden();
            },
            Qt::QueuedConnection);
    });
    // The exit waits in the GUI thread's queue behind the write of what the engine
    // queued for the workstation (its summary), so nothing queued is lost.
    EngineReports::setExitHandler([](int code) {
        if (ExternalCommandHandler *link = ExternalCommandHandler::instance())
            link->flush();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    });
}

void MainMenu::buildUi()
{
    const UiMetrics *m = UiMetrics::instance();
    setMinimumSize(m->screenSize);
    m_statusBar = new StatusBar(this);
    m_statusBar->setFixedSize(m->statusBarSize);
    m_statusBar->move(m->statusBarPos);
    buildTabs();
    const struct {
        Qt::Key key;
        const char *slot;
    } keys[] = {{Qt::Key_Up, SLOT(focusMoveUp())},
                {Qt::Key_Down, SLOT(focusMoveDown())},
                {Qt::Key_Left, SLOT(focusMoveLeft())},
                {Qt::Key_Right, SLOT(focusMoveRight())}};
    for (const auto &k : keys)
        m_shortcuts.append(new QShortcut(QKeySequence(k.key), this, k.slot, nullptr, Qt::WindowShortcut));
}

void MainMenu::buildTabs()
{
    setWindowTitle(tr("НАВУ HART"));
    m_tabBar = new HTabBar(this);
    m_tabBar->setFixedHeight(UiMetrics::instance()->tabBarHeight);
    m_tabBar->setExpanding(true);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_tabBar, 0, 0);
    TabHandler *tabs = TabHandler::instance();
    for (int id : {Tab::PageSearch, Tab::PageConfiguration, Tab::PageTrimCurrent, Tab::PageTrimSensor,
                   Tab::PageInfo, Tab::PageAnyCommand, Tab::PageValues}) {
        Tab *page = tabs->createPage(id);
        if (!page)
            continue;
        page->setPageType(uchar(id));
        page->hide();
        page->move(UiMetrics::instance()->contentPos);
        grid->addWidget(page, 1, 0);
        m_tabPages.append({page, id});
        m_tabBar->addPage(id, page->tabTitle());
    }
    tabs->disableDevicePages();
    connect(m_tabBar, &HTabBar::signalChecked, this, &MainMenu::onTabMenuOpen);
    connect(tabs, &TabHandler::signalOpenMenu, this, &MainMenu::onTabMenuOpen);
    m_tabBar->setCurrentPage(Tab::PageSearch);
}

void MainMenu::onTabMenuOpen(int key)
{
    bool known = false;
    for (const TabPage &tab : m_tabPages)
        known = known || tab.key == key;
    // A key without a page leaves every page as it was.
    if (!known)
        return;
    for (const TabPage &tab : m_tabPages) {
        if (tab.key == key) {
            if (tab.page->rebuildOnShow())
                tab.page->buildPage();
            if (tab.page->isHidden())
                tab.page->show();
        } else if (!tab.page->isHidden()) {
            tab.page->hide();
        }
    }
    if (m_tabBar->currentPage() != key)
        m_tabBar->setCurrentPage(key);
}

void MainMenu::onTabButtonChecked()
{
    if (auto *button = qobject_cast<HButton *>(sender()))
        onTabMenuOpen(button->id());
}

void MainMenu::setLocked(bool locked)
{
    m_locked = locked;
    // The window itself stays enabled (the overlays cover it), so only an unlock
    // changes the pages.
    if (locked == isEnabled())
        return;
    for (const TabPage &tab : m_tabPages)
        tab.page->setEnabledByMain(!locked);
    if (!locked)
        QTimer::singleShot(0, this, &MainMenu::onUpdateFocus);
}

void MainMenu::setShortcutsEnabled(bool enabled)
{
    for (QShortcut *shortcut : m_shortcuts)
        shortcut->setEnabled(enabled);
}

void MainMenu::onMouseConnectionStateChanged(bool connected)
{
    setCursor(connected ? Qt::ArrowCursor : Qt::BlankCursor);
}

void MainMenu::onDiskConnectionStateChanged(bool) {}

void MainMenu::onPuskStopPressedSlt()
{
    emit TabHandler::instance()->onPuskStopPressedSgn();
}

void MainMenu::onFullInit()
{
    raise();
    ScreenLocker::updateAll();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void MainMenu::onUpdateFocus()
{
    activateWindow();
    if (!restorePlace())
        focusFirstWidget();
}

void MainMenu::onFocusChanged(QWidget *now)
{
    // While a locker is shown the focus is the locker's, and where Qt moves it as a locker
    // hides is not the user's choice.
    if (m_locked || !now)
        return;
    for (const TabPage &tab : m_tabPages) {
        if (tab.page->isAncestorOf(now)) {
            m_place = now;
            return;
        }
    }
}

void MainMenu::setUserPlace(QWidget *widget)
{
    m_place = widget;
}

bool MainMenu::restorePlace()
{
    QWidget *place = m_place.data();
    if (!place || editing() || !place->isVisible() || !place->isEnabled() ||
        place->focusPolicy() == Qt::NoFocus)
        return false;
    Tab *page = nullptr;
    for (const TabPage &tab : m_tabPages) {
        if (tab.page->isAncestorOf(place))
            page = tab.page;
    }
    if (!page || !page->isVisible())
        return false;
    // The focus comes back without scrolling: the page stays where the user left it.
    QScrollArea *area = page->scrollArea();
    QScrollBar *bar = area && area->isAncestorOf(place) ? area->verticalScrollBar() : nullptr;
    const int value = bar ? bar->value() : 0;
    if (!place->hasFocus())
        place->setFocus(Qt::OtherFocusReason);
    place->update();
    if (bar)
        bar->setValue(value);
    return true;
}

void MainMenu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UiMetrics::instance()->screenSize = size();
    emit signalResize();
}

void MainMenu::closeEvent(QCloseEvent *event)
{
    // Every way of leaving (the window's close, the back button, a terminate request)
    // comes here: what was begun on the device ends there before the window goes.
    HartHandler *engine = HartHandler::instance();
    if (engine && !m_left) {
        if (engine->leaving() || engine->leave()) {
            showLeaving(engine);
            event->ignore();
            return;
        }
        m_left = true; // no loop runs: nothing can be sent
    }
    if (engine)
        engine->stop();
    QWidget::closeEvent(event);
    emit signalClosed();
    // The program ends with its window, shown or not.
    QCoreApplication::exit(0);
}

void MainMenu::showLeaving(HartHandler *engine)
{
    // The endings run: the window says so instead of looking as if the close was ignored.
    // The request an exchange's lock waits for is no longer served: its shade goes, and
    // this one is on top.
    if (!m_leavingShade) {
        Tab::setExchangeLocked(false);
        auto *shade = new ScreenLockerProgress;
        shade->setText(tr("Завершение работы с прибором..."));
        shade->setMaxProgress(0);
        shade->setCancelMode(0);
        shade->showIfHidden();
        m_leavingShade = shade;
    }
    // A terminate request waits for nobody: past the bound, what is left is not sent and
    // the program ends, telling it not done.
    if (TerminationSignal::requested() && !m_leavingBounded) {
        m_leavingBounded = true;
        QTimer::singleShot(HartHandler::leavingBoundMs(), engine, [engine] { engine->stop(); });
    }
}

MessageBox *MainMenu::leavingBox() const
{
    return m_leavingBox.data();
}

void MainMenu::onLeft()
{
    m_left = true;
    if (m_leavingShade)
        m_leavingShade->unlockScreen();
    // The engine has left: no answer ends an exchange's lock any more, and no shade may lie
    // over the box that tells the leaving (it would hold the keys until its watchdog).
    Tab::setExchangeLocked(false);
    if (ProgressHandler *progress = ProgressHandler::instance())
        progress->unlockScreen();
    // The user who closed the window reads what the endings did before it goes; a terminate
    // request has it on the standard output only.
    HartHandler *engine = HartHandler::instance();
    const QString text = engine ? engine->leavingMessage() : QString();
    if (text.isEmpty() || TerminationSignal::requested()) {
        close();
        return;
    }
    const bool allEnded = !text.contains(QStringLiteral("не завершено"));
    auto *box = new MessageBox(allEnded ? 0 : 2, text);
    box->addButton(0);
    connect(box, &MessageBox::signalAction, this, &MainMenu::close, Qt::QueuedConnection);
    box->showIfHidden();
    m_leavingBox = box;
}

QObjectList MainMenu::focusSearchRoot() const
{
    if (editing() && editorHooks().overlay) {
        if (QWidget *overlay = editorHooks().overlay())
            return overlay->children();
    }
    return children();
}

void MainMenu::moveFocus(FocusNavigation::Direction direction)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    // An arrow key is the user's move: a button reached so takes Enter.
    if (QWidget *best = FocusNavigation::findCandidate(focused, focusSearchRoot(), direction))
        HButton::moveFocusForUser(best);
}

void MainMenu::focusFirstWidget()
{
    if (editing()) {
        if (editorHooks().focusEditors)
            editorHooks().focusEditors();
        return;
    }
    // The focus the program places rests on what does not act on the device: the page's
    // own choice (the search page's device list), else the first widget that is no
    // button, else the first button, which then takes no Enter until the user moves to it.
    QWidget *first = nullptr;
    for (const TabPage &tab : m_tabPages) {
        QWidget *preferred = tab.page->isVisible() ? tab.page->preferredFocus() : nullptr;
        if (preferred && preferred->isVisible() && preferred->isEnabled() &&
            preferred->focusPolicy() == Qt::ClickFocus)
            first = preferred;
    }
    if (!first)
        first = FocusNavigation::firstFocusable(children(), [](const QWidget *w) {
            const auto *button = qobject_cast<const HButton *>(w);
            return !button || button->overlayKeys();
        });
    if (!first)
        first = FocusNavigation::firstFocusable(children());
    if (first) {
        first->clearFocus();
        first->setFocus(Qt::OtherFocusReason);
        first->update();
    }
}

void MainMenu::focusBack()
{
    if (editing()) {
        if (editorHooks().finishEdit)
            editorHooks().finishEdit();
        return;
    }
    TabHandler::instance()->onBackButtonPressed();
}

void MainMenu::focusMoveUp()
{
    moveFocus(FocusNavigation::Up);
}

void MainMenu::focusMoveUpFull()
{
    moveFocus(FocusNavigation::UpFull);
}

void MainMenu::focusMoveDown()
{
    moveFocus(FocusNavigation::Down);
}

void MainMenu::focusMoveLeft()
{
    moveFocus(FocusNavigation::Left);
}

void MainMenu::focusMoveRight()
{
    moveFocus(FocusNavigation::Right);
}

} // namespace NavuHart

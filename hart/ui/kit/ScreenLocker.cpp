#include "hart/ui/kit/ScreenLocker.h"

#include "framework/Timing.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/UiStyle.h"

#include <QApplication>
#include <QChildEvent>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>

namespace NavuHart {

namespace {

QPointer<QWidget> g_host;
std::function<void(bool)> g_lockedHook;
std::function<void()> g_updateHook;
ProgressHandler *g_progress = nullptr;

// Keys go to what is shown on top: while a locker is shown, a key meant for any other
// widget of the window it covers goes to the locker's own target instead, whatever
// the window's state (without a window manager the window is shown but never active,
// and the focus the locker asked for may be taken by a page meanwhile).
class KeyGuard : public QObject {
public:
    static void install()
    {
        static KeyGuard *guard = nullptr;
        if (!guard && QCoreApplication::instance()) {
            guard = new KeyGuard(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(guard);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        ScreenLocker *top = widget ? ScreenLocker::top() : nullptr;
        if (!top || widget->window() != top->window())
            return false;
        // No shortcut of the window beneath fires (the arrows walk the locker's buttons).
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        QWidget *target = top->keyTarget();
        if (!target || top->panel() == widget || top->panel()->isAncestorOf(widget))
            return false;
        // A key the locker's widgets leave unhandled stops at the locker.
        if (m_redirecting)
            return true;
        if (!target->hasFocus())
            target->setFocus(Qt::OtherFocusReason);
        auto *key = static_cast<QKeyEvent *>(event);
        QKeyEvent copy(type, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()));
        m_redirecting = true;
        QCoreApplication::sendEvent(target, &copy);
        m_redirecting = false;
        event->accept();
        return true;
    }

private:
    using QObject::QObject;
    bool m_redirecting = false;
};

// A widget made a child of the covered window later (a page opened while a box is
// shown) would stack over the shades and take the clicks meant for them: the shown
// lockers go back on top at once.
class StackGuard : public QObject {
public:
    static void watch(QWidget *host)
    {
        static StackGuard *guard = nullptr;
        if (!guard && QCoreApplication::instance())
            guard = new StackGuard(QCoreApplication::instance());
        if (guard && host)
            host->installEventFilter(guard);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && watched == g_host.data() &&
            static_cast<QChildEvent *>(event)->child()->isWidgetType())
            ScreenLocker::restack();
        return false;
    }

private:
    using QObject::QObject;
};

} // namespace

QList<ScreenLocker *> ScreenLocker::s_queue;
int ScreenLocker::s_visibleCount = 0;
ScreenLockerGlobal *ScreenLocker::s_global = nullptr;

ScreenLockerWindow::ScreenLockerWindow(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ScreenLockerWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        emit signalKeyPressed(event->key());
        break;
    default:
        break;
    }
    event->accept();
}

bool ScreenLockerWindow::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    // A modal dialog keeps the keyboard it was given.
    if (event->type() == QEvent::ActivationChange && m_active && !isHidden() && !window()->isActiveWindow() &&
        !QApplication::activeModalWidget())
        window()->activateWindow();
    return result;
}

void ScreenLocker::setHost(QWidget *host, std::function<void(bool)> lockedHook)
{
    // Qt moves and scrolls a widget by copying its pixels when it finds nothing over it,
    // and so carries the pixels of a shade or a panel over it along while marking them
    // painted: a box stays blank until something paints it again. Moved and scrolled
    // widgets are painted instead (read before the first widget moves on the screen).
    for (const char *knob : {"QT_NO_FAST_MOVE", "QT_NO_FAST_SCROLL"}) {
        if (!qEnvironmentVariableIsSet(knob))
            qputenv(knob, "1");
    }
    g_host = host;
    g_lockedHook = std::move(lockedHook);
    StackGuard::watch(host);
}

QWidget *ScreenLocker::host()
{
    return g_host.data();
}

void ScreenLocker::setUpdateHook(std::function<void()> hook)
{
    g_updateHook = std::move(hook);
}

ScreenLocker::ScreenLocker() : QWidget(host())
{
    KeyGuard::install();
    setAttribute(Qt::WA_AlwaysStackOnTop);
    setCursor(Qt::DragLinkCursor);
    resize(UiMetrics::instance()->screenSize);
    PaletteHelper::instance()->setBackground(this, UiPalette::instance()->lockerShade);
    if (QWidget *h = host(); h && h->metaObject()->indexOfSignal("signalResize()") >= 0)
        connect(h, SIGNAL(signalResize()), this, SLOT(onMenuResize()));
    m_panel = new ScreenLockerWindow(host());
    m_panel->setFont(UiFonts::instance()[0]);
    m_panel->setAttribute(Qt::WA_AlwaysStackOnTop);
    QWidget::setVisible(false);
    m_panel->setVisible(false);
}

ScreenLocker::~ScreenLocker()
{
    // A locker that goes while it is counted is no longer counted.
    const bool counted = s_queue.removeAll(this) > 0 && m_shown;
    m_panel->deleteLater();
    if (counted)
        updateAll();
}

void ScreenLocker::setShown(bool show)
{
    m_shown = show;
    if (m_stacked) {
        if (show) {
            if (!s_queue.contains(this))
                s_queue.append(this);
        } else {
            // Gone from the screen now, not when the deletion comes (a dialog's event
            // loop can hold it back for as long as the dialog is open).
            applyState(false, false);
            s_queue.removeAll(this);
            deleteLater();
        }
    }
    updateAll();
}

void ScreenLocker::showIfHidden()
{
    if (isHidden())
        setShown(true);
}

void ScreenLocker::updateAll()
{
    int count = 0;
    for (int i = s_queue.size() - 1; i >= 0; --i) {
        ScreenLocker *locker = s_queue.at(i);
        locker->applyState(locker->m_shown, i == 0);
        if (locker->m_shown)
            ++count;
    }
    if (s_global) {
        s_global->applyState(s_global->m_shown, true);
        if (s_global->m_shown)
            ++count;
    }
    restack();
    if (g_lockedHook)
        g_lockedHook(count > 0);
    s_visibleCount = count;
    if (g_updateHook)
        g_updateHook();
}

void ScreenLocker::restack()
{
    // From the bottom of the queue up: the one on top ends highest, each panel over its shade.
    for (int i = s_queue.size() - 1; i >= 0; --i) {
        ScreenLocker *locker = s_queue.at(i);
        if (!locker->m_shown)
            continue;
        locker->raise();
        locker->m_panel->raise();
    }
    if (s_global && s_global->m_shown) {
        s_global->raise();
        s_global->m_panel->raise();
    }
}

int ScreenLocker::visibleCount()
{
    return s_visibleCount;
}

ScreenLocker *ScreenLocker::top()
{
    for (ScreenLocker *locker : qAsConst(s_queue)) {
        if (locker->m_shown)
            return locker->m_panel->isActive() ? locker : nullptr;
    }
    return s_global && s_global->m_shown ? s_global : nullptr;
}

QWidget *ScreenLocker::keyTarget() const
{
    return m_panel;
}

void ScreenLocker::applyState(bool visible, bool active)
{
    if (visible == m_panel->isHidden()) {
        m_panel->setVisible(visible);
        setVisible(visible);
    }
    m_panel->setActive(active);
    if (visible && active) {
        raise();
        m_panel->raise();
        m_panel->activateWindow();
    }
}

void ScreenLocker::onMenuResize()
{
    resize(UiMetrics::instance()->screenSize);
}

ScreenLockerProgress::ScreenLockerProgress()
{
    m_stacked = true;
    const QSize screen = UiMetrics::instance()->screenSize;
    m_panel->setGeometry((screen.width() - 250) / 2, (screen.height() - 30) / 2, 250, 30);
    m_layout = new QGridLayout(m_panel);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_bar = new QProgressBar(m_panel);
    m_bar->setMinimumHeight(30);
    m_bar->setMaximum(0);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(m_panel->width());
    m_label = new QLabel(m_panel);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(m_bar, 0, 0);
    m_layout->addWidget(m_label, 0, 0);
    m_label->raise();
    m_cancel = new HButton(QStringLiteral("Отмена"), m_panel);
    m_cancel->setMinimumHeight(UiMetrics::instance()->rowHeight);
    m_cancel->setMinimumWidth(m_panel->width() / 3);
    m_cancel->setOverlayKeys(true);
    connect(m_cancel, &HButton::clicked, this, &ScreenLockerProgress::signalInterrupt);
}

void ScreenLockerProgress::setCancelMode(uchar mode)
{
    if (mode == 0) {
        m_cancel->hide();
    } else if (mode == 1) {
        // Under the busy bar, so the panel grows by one row.
        m_panel->resize(m_panel->width(), 30 + m_cancel->minimumHeight());
        m_layout->addWidget(m_cancel, 1, 0, Qt::AlignHCenter);
        m_cancel->show();
    }
}

QString ScreenLockerProgress::text() const
{
    return m_label->text();
}

void ScreenLockerProgress::applyState(bool visible, bool active)
{
    ScreenLocker::applyState(visible, active);
    if (visible && active && !m_cancel->isHidden())
        m_cancel->setFocus(Qt::OtherFocusReason);
}

QWidget *ScreenLockerProgress::keyTarget() const
{
    return m_cancel->isHidden() ? ScreenLocker::keyTarget() : m_cancel;
}

void ScreenLockerProgress::setText(const QString &text)
{
    m_label->setText(text);
}

void ScreenLockerProgress::setMaxProgress(int value)
{
    m_bar->setMaximum(value);
}

void ScreenLockerProgress::setProgress(int value)
{
    m_bar->setValue(value);
}

void ScreenLockerProgress::unlockScreen()
{
    setShown(false);
}

ScreenLockerGlobal *ScreenLockerGlobal::create()
{
    if (!s_global)
        new ScreenLockerGlobal;
    return s_global;
}

void ScreenLockerGlobal::refresh()
{
    if (s_global && !s_global->isHidden())
        s_global->setShown(true);
}

ScreenLockerGlobal::ScreenLockerGlobal()
{
    const UiMetrics *m = UiMetrics::instance();
    m_panel->setFocusPolicy(Qt::ClickFocus);
    m_panel->setGeometry(QRect(m->statusBarPos, QSize(m->statusBarHeight, m->statusBarHeight)));
    auto *button = new HButtonIcon(&UiIcons::instance()->icons[3], m_panel);
    button->setBaseColor(&UiPalette::instance()->accent);
    m_button = button;
    m_button->setGeometry(m_panel->rect());
    m_button->setDelayedClick(true);
    PaletteHelper::instance()->setBackground(m_button, UiPalette::instance()->accent);
    connect(m_button, &HButton::clicked, this, &ScreenLockerGlobal::onButtonPress);
    setShown(false);
    s_global = this;
}

ScreenLockerGlobal::~ScreenLockerGlobal()
{
    if (s_global == this) {
        s_global = nullptr;
        if (m_shown)
            updateAll();
    }
}

void ScreenLockerGlobal::onButtonPress()
{
    setShown(false);
}

void ProgressHandler::create(QObject *parent)
{
    if (!g_progress)
        g_progress = new ProgressHandler(parent);
}

ProgressHandler *ProgressHandler::instance()
{
    return g_progress;
}

ProgressHandler::ProgressHandler(QObject *parent) : QObject(parent)
{
    connect(this, &ProgressHandler::signalLockScreen, this, &ProgressHandler::onLockScreen);
    // Through the handler itself, in the order asked: an unlock asked from another
    // thread reaches the overlay its lock makes even when that is not made yet.
    connect(this, &ProgressHandler::signalUnlockScreen, this, &ProgressHandler::onUnlockScreen);
}

ProgressHandler::~ProgressHandler()
{
    if (g_progress == this)
        g_progress = nullptr;
}

void ProgressHandler::lockScreen(const QString &text, QObject *slotOwner, const QString &slotName)
{
    m_lockShown = false;
    emit signalLockScreen(text, slotOwner, slotName);
    if (QThread::currentThread() == thread())
        return;
    QElapsedTimer waited;
    waited.start();
    const int limit = Timing::linkMs(10010);
    while (!m_lockShown.load() && waited.elapsed() < limit)
        Timing::sleep(10);
}

void ProgressHandler::unlockScreen()
{
    emit signalUnlockScreen();
}

void ProgressHandler::setText(const QString &text)
{
    emit signalSetText(text);
}

void ProgressHandler::setMaxProgress(int value)
{
    emit signalSetMaxProgress(value);
}

void ProgressHandler::setProgress(int value)
{
    emit signalSetProgress(value);
}

void ProgressHandler::onLockScreen(const QString &text, QObject *slotOwner, const QString &slotName)
{
    auto *locker = new ScreenLockerProgress;
    locker->setText(text);
    locker->setMaxProgress(0);
    if (slotOwner) {
        connect(locker, SIGNAL(signalInterrupt()), slotOwner, slotName.toLocal8Bit().constData());
        locker->setCancelMode(1);
    } else {
        locker->setCancelMode(0);
    }
    connect(this, &ProgressHandler::signalSetText, locker, &ScreenLockerProgress::setText);
    connect(this, &ProgressHandler::signalSetMaxProgress, locker, &ScreenLockerProgress::setMaxProgress);
    connect(this, &ProgressHandler::signalSetProgress, locker, &ScreenLockerProgress::setProgress);
    m_lockers.append(locker);
    locker->showIfHidden();
    m_lockShown = true;
}

void ProgressHandler::onUnlockScreen()
{
    const QList<QPointer<ScreenLockerProgress>> lockers = m_lockers;
    m_lockers.clear();
    for (const QPointer<ScreenLockerProgress> &locker : lockers) {
        if (locker)
            locker->unlockScreen();
    }
}

} // namespace NavuHart

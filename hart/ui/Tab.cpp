/*
 * Builds the frame of a page: a title bar, an optional device list and a content grid that may
 * scroll, filled by the add methods and finished by buildPage. Title columns and hexagon positions
 * come from one TabLayoutState shared by the pages, which createContent and createScrollArea
 * reset, so the layout of one page must not be mixed with that of another. rebuildInPlace lays a
 * page out again and restores focus and scrolling. Apart from that, static state holds a single
 * exchange lock: requestLocked sets it when an action raised a request, and an answer or the
 * watchdog ends it.
 */
#include "hart/ui/Tab.h"

#include "framework/Timing.h"
#include "hart/engine/HartHandler.h"
#include "hart/ui/Bars.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "hart/ui/kit/UiStyle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSpacerItem>
#include <QTimer>

namespace NavuHart {

namespace {

TabLayoutState *g_layoutState = nullptr;
Tab::ParameterFieldFactory g_fieldFactory;
bool g_exchangeLocked = false;
QTimer *g_watchdog = nullptr;
// Counts the answers that asked the lock to end, locked or not.
unsigned g_unlocksAsked = 0;

// Attempts of one transaction and the wait for each answer.
constexpr int ExchangeAttempts = 2;
constexpr int AnswerWaitMs = 5000;
// Room for the engine's own pauses within an action (a NAMUR setting waits 5 s).
constexpr int WatchdogMarginMs = 5000;
// A request is served by the pass after the one under way when it was raised, and a
// write's read-back by the pass after that: by then its answer has come.
constexpr unsigned PassesToAnswer = 3;

// The engine's progress when the watchdog last looked, and its passes at the lock.
unsigned g_progressSeen = 0;
unsigned g_passesAtLock = 0;

// Link waits keep the floor a loaded machine needs: the watchdog never takes a slow
// engine for a silent one, and it only runs when an answer is missing.
int scaledWatchdogMs()
{
    return ExchangeAttempts * Timing::linkMs(AnswerWaitMs) + Timing::linkMs(HartHandler::PassPauseMs) +
           Timing::linkMs(WatchdogMarginMs);
}

// Takes the marks against which onWatchdog and exchangeAlive later measure what the engine has
// done for the locked request.
void noteEngineAtLock()
{
    if (const HartHandler *engine = HartHandler::instance()) {
        g_progressSeen = engine->progress();
        g_passesAtLock = engine->passesDone();
    }
}

// Runs when the time since the last start is over, and either grants the engine another full wait
// or ends the lock with an error message.
void onWatchdog()
{
    if (!g_exchangeLocked)
        return;
    // While the engine still works on what was asked (a transaction waits or retries,
    // the passes that serve the request have not all ended), the lock stays: its
    // result unlocks, and a failed exchange has shown its own message.
    if (const HartHandler *engine = HartHandler::instance()) {
        const unsigned progress = engine->progress();
        // The mark moves on with each look, so a second look that finds the same counter and no
        // open transaction ends the waiting.
        const bool moving = engine->inTransaction() || progress != g_progressSeen;
        g_progressSeen = progress;
        // Locked at pass 10, the wait goes on while passes 11 and 12 end; from pass 13 the lock is
        // released even if the engine is moving. The unsigned difference stays right when the
        // counter wraps.
        if (moving && engine->passesDone() - g_passesAtLock < PassesToAnswer) {
            g_watchdog->start(scaledWatchdogMs());
            return;
        }
    }
    qWarning("HART exchange lock released: no answer from the engine");
    // Unlocking comes first, so the lock screen has been asked to go before the error message is
    // shown.
    Tab::setExchangeLocked(false);
    if (MessageHandler *messages = MessageHandler::instance())
        messages->showError(QStringLiteral("Ошибка при передаче данных!"));
}

} // namespace

void TabLayoutState::create()
{
    if (!g_layoutState)
        g_layoutState = new TabLayoutState;
}

TabLayoutState *TabLayoutState::instance()
{
    if (!g_layoutState)
        create();
    return g_layoutState;
}

// Takes ownership of the state and deletes the previous one. After a null, the next instance()
// call creates a fresh state.
void TabLayoutState::setInstance(TabLayoutState *state)
{
    // Setting the current state again must not delete it.
    if (state == g_layoutState)
        return;
    delete g_layoutState;
    g_layoutState = state;
}

void TabLayoutState::reset()
{
    *this = TabLayoutState();
}

void TabLayoutState::nextRow()
{
    firstRowMarked = false;
    ++rowCount;
}

// Resets the shared layout state as well, so a page must not be constructed while another one is
// being laid out.
Tab::Tab(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    resize(UiMetrics::instance()->contentSize);
    TabLayoutState::instance()->reset();
    setAutoFillBackground(true);
}

Tab::~Tab()
{
    // The gesture recogniser of a scroll area is registered application-wide.
    if (m_scrollArea)
        QScroller::ungrabGesture(m_scrollArea->viewport());
}

// Makes a one-line title for the tab from the page title: "HART\nsearch" loses HART, its line
// break becomes a space, the leading space goes and the first letter is raised, which gives
// "Search". A title with nothing but HART and spaces gives an empty text.
QString Tab::tabTitle() const
{
    QString text = m_title;
    text.remove(QStringLiteral("HART"), Qt::CaseSensitive);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    int first = 0;
    while (first < text.size() && text.at(first) == QLatin1Char(' '))
        ++first;
    text = text.mid(first);
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

// Turning the custom size on only records it; turning it off also brings the page back to the
// standard content size.
void Tab::setCustomSize(bool on)
{
    m_customSize = on;
    if (!on)
        resize(UiMetrics::instance()->contentSize);
}

void Tab::setEnabledByMain(bool on)
{
    m_enabledByMain = on;
    applyEnabled();
}

void Tab::setEnabledByNavigation(bool on)
{
    m_enabledByNavigation = on;
    applyEnabled();
}

// The page is enabled only while both sides allow it, so neither can undo a block set by the
// other.
void Tab::applyEnabled()
{
    setEnabled(m_enabledByMain && m_enabledByNavigation);
}

// Only widgets created after this call are connected to the receiver. The slot is handed to the
// string-based connect unchanged, so it must have the form that SLOT() produces.
void Tab::setReceiver(QObject *receiver, const QString &slot)
{
    m_receiver = receiver;
    m_receiverSlot = slot.toLocal8Bit();
}

// Locks do not nest: locking twice neither restarts the watchdog nor takes new marks, and a single
// unlock ends the lock.
void Tab::setExchangeLocked(bool lock)
{
    if (!lock)
        ++g_unlocksAsked;
    if (lock == g_exchangeLocked)
        return;
    g_exchangeLocked = lock;
    if (!g_watchdog) {
        // Created at the first change of the lock and owned by the application object, which must
        // therefore exist by then.
        g_watchdog = new QTimer(QCoreApplication::instance());
        g_watchdog->setSingleShot(true);
        QObject::connect(g_watchdog, &QTimer::timeout, g_watchdog, &onWatchdog);
    }
    ProgressHandler *progress = ProgressHandler::instance();
    if (lock) {
        // The marks are taken before the watchdog starts, because its decisions compare the engine
        // with them.
        noteEngineAtLock();
        g_watchdog->start(scaledWatchdogMs());
        if (progress)
            progress->lockScreen(tr("Идет обмен..."), nullptr, QString());
    } else {
        g_watchdog->stop();
        if (progress)
            progress->unlockScreen();
    }
}

bool Tab::isExchangeLocked()
{
    return g_exchangeLocked;
}

// Gives a running lock a full new watchdog time when the engine shows a sign of life; without a
// lock it does nothing.
void Tab::exchangeAlive()
{
    if (!g_exchangeLocked || !g_watchdog)
        return;
    // Past the passes that serve the request its answer is not coming: an answer of
    // another kind (a periodic reading) leaves the watchdog's time running.
    if (const HartHandler *engine = HartHandler::instance();
        engine && engine->passesDone() - g_passesAtLock >= PassesToAnswer)
        return;
    g_watchdog->start(scaledWatchdogMs());
}

// Runs the action and locks only if it raised a request, which shows in the engine's counter
// having changed. Returns whether a request was raised, even when its answer has already come and
// no lock is set.
bool Tab::requestLocked(const std::function<void()> &raise)
{
    const unsigned raisedBefore = HartHandler::requestsRaised();
    const unsigned unlocksBefore = g_unlocksAsked;
    raise();
    if (HartHandler::requestsRaised() == raisedBefore)
        return false;
    // An answer that came while the store ran (a direct one) has ended it already.
    if (g_unlocksAsked == unlocksBefore)
        setExchangeLocked(true);
    return true;
}

// Remembers which device choice was current, so that an action finished later can check with
// holds() that it still concerns the same device.
ChoiceMark::ChoiceMark()
{
    const HartHandler *engine = HartHandler::instance();
    m_choice = engine ? engine->choiceCount() : 0;
}

// True while no other device was chosen since the mark was made, and also when there is no engine.
// Callers should drop their action on false; the user has then been told.
bool ChoiceMark::holds() const
{
    const HartHandler *engine = HartHandler::instance();
    if (!engine || engine->choiceCount() == m_choice)
        return true;
    // One mark warns once, however often it is asked.
    if (!m_told) {
        m_told = true;
        const QString text = QObject::tr("Выбран другой прибор: действие для прежнего прибора не выполнено.");
        if (MessageHandler *messages = MessageHandler::instance())
            messages->showWarning(text);
        else
            qWarning("%s", qPrintable(text));
    }
    return false;
}

// The watchdog time without the scaling of Timing: 2 * 5000 + 5000 = 15000 ms, plus one pause
// between passes.
int Tab::exchangeWatchdogMs()
{
    return ExchangeAttempts * AnswerWaitMs + HartHandler::PassPauseMs + WatchdogMarginMs;
}

// Each group of three bytes holds four six-bit codes, highest bits first. The bytes 04 20 C4 split
// into 1, 2, 3, 4; codes below 0x20 get 0x40 added, which gives "ABCD", while 0x20 to 0x3F stand
// for themselves. A byte count that is not a multiple of three is rounded up to a whole group: 8
// bytes give 12 characters.
QString Tab::unpackAscii(const QByteArray &bytes, int byteCount)
{
    QString result;
    // Bytes past the end read as zero, so a short answer is filled up with '@' instead of being
    // read out of bounds.
    auto byteAt = [&bytes](int i) { return i < bytes.size() ? uint(uchar(bytes.at(i))) : 0u; };
    for (int offset = 0; offset < byteCount; offset += 3) {
        const uint w = byteAt(offset) * 65536u + byteAt(offset + 1) * 256u + byteAt(offset + 2);
        for (int shift = 18; shift >= 0; shift -= 6) {
            const uint c = (w >> shift) & 0x3Fu;
            result.append(QChar(c < 0x20 ? c + 0x40 : c));
        }
    }
    return result;
}

// Looks at the packed bytes themselves, not at the characters they unpack to, and at no more than
// the bytes present.
bool Tab::holdsPackedText(const QByteArray &bytes, int byteCount)
{
    const int n = qMin(int(bytes.size()), byteCount);
    for (int i = 0; i < n; ++i) {
        if (bytes.at(i) != 0 && bytes.at(i) != ' ')
            return true;
    }
    return false;
}

// Without the check, a field of zero bytes would appear as a row of '@', the character of code 0.
QString Tab::packedText(const QByteArray &bytes, int byteCount)
{
    return holdsPackedText(bytes, byteCount) ? unpackAscii(bytes, byteCount) : QString();
}

// For text with one character per byte: it ends at the first zero byte or at size, whichever comes
// first. Text of nothing but '@' and spaces counts as empty.
QString Tab::unpackedText(const uchar *bytes, int size)
{
    int length = 0;
    while (length < size && bytes[length] != 0)
        ++length;
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(bytes), length);
    for (QChar c : text) {
        if (c != QLatin1Char('@') && c != QLatin1Char(' '))
            return text;
    }
    return QString();
}

// The reverse of unpackAscii: "ABCD" becomes 04 20 C4. Six bytes take eight characters; longer
// text is cut and shorter text padded with spaces. Bytes beyond the last whole group of three keep
// the space they were filled with.
QByteArray Tab::packAscii(const QString &text, int byteCount)
{
    QByteArray result(qMax(0, byteCount), ' ');
    const int n = (byteCount / 3) * 4;
    // Six-bit codes of characters, not of their UTF-8 bytes.
    auto code = [&text](int i) -> uchar {
        if (i >= text.size())
            return ' ';
        // Six bits can tell apart only 0x20 to 0x5F, so lower case is raised first and whatever
        // still lies outside, such as a Cyrillic letter, becomes '?'.
        const ushort u = text.at(i).toUpper().unicode();
        return u >= 0x20 && u <= 0x5F ? uchar(u) : uchar('?');
    };
    for (int k = 0; k < n / 4; ++k) {
        const uchar c0 = code(4 * k), c1 = code(4 * k + 1);
        const uchar c2 = code(4 * k + 2), c3 = code(4 * k + 3);
        result[3 * k] = char(((c0 & 0x3F) << 2) | ((c1 >> 4) & 0x03));
        result[3 * k + 1] = char(((c1 & 0x0F) << 4) | ((c2 >> 2) & 0x0F));
        result[3 * k + 2] = char(((c2 & 0x03) << 6) | (c3 & 0x3F));
    }
    return result;
}

// Finishes the page and has to run after its rows were added, because the closing spacer goes
// below the last row.
void Tab::buildPage()
{
    if (m_contentWidget)
        m_contentWidget->setVisible(true);
    if (m_scrollArea)
        m_scrollArea->setVisible(true);
    m_built = true;
    // Widgets added to a title bar already shown would appear only from the event loop: the
    // page is whole when its build returns (a focus given back at once finds its button).
    if (m_titleBar) {
        for (QWidget *w : m_titleBar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // The attribute is set once a widget was shown or hidden explicitly, so a button
            // hidden on purpose stays hidden.
            if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                w->show();
        }
    }
    if (m_contentLayout) {
        // This row takes the spare height, so the rows above it stay together at the top.
        m_contentLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Maximum, QSizePolicy::Expanding),
                                 m_contentLayout->rowCount(), 0, 1, -1);
    }
}

namespace {

// Where a widget sits on a page: the cell of the content grid or of the title bar that
// holds it, and the path from the cell's widget down to it (child widget indices), so
// that the same widget of a page laid out again is found.
struct Place {
    QGridLayout *grid = nullptr;
    int row = -1;
    int column = -1;
    QVector<int> path;
};

QList<QWidget *> childWidgets(QWidget *parent)
{
    return parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

// Climbs from the widget to the ancestor that sits directly on the content or the title bar,
// noting the child index at each level. A widget outside both, such as one in the device list,
// gives an empty Place.
Place placeOf(QWidget *widget, QWidget *content, QGridLayout *contentGrid, QWidget *titleBar,
              QGridLayout *titleGrid)
{
    Place place;
    QWidget *w = widget;
    while (w && w->parentWidget() && w->parentWidget() != content && w->parentWidget() != titleBar) {
        // Prepending makes the path read from the cell downwards, the order in which widgetAt
        // follows it.
        place.path.prepend(childWidgets(w->parentWidget()).indexOf(w));
        w = w->parentWidget();
    }
    if (!w || !w->parentWidget())
        return Place();
    QGridLayout *grid = w->parentWidget() == content ? contentGrid : titleGrid;
    const int index = grid ? grid->indexOf(w) : -1;
    if (index < 0)
        return Place();
    int rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &place.row, &place.column, &rowSpan, &columnSpan);
    place.grid = grid;
    return place;
}

// Follows a Place in the given grid, which after a rebuild is the new one; the grid stored in the
// Place is not used here. Null if the cell is empty or holds a spacer, or if the path no longer
// exists.
QWidget *widgetAt(const Place &place, QGridLayout *grid)
{
    QLayoutItem *item = grid && place.row >= 0 ? grid->itemAtPosition(place.row, place.column) : nullptr;
    QWidget *w = item ? item->widget() : nullptr;
    for (int index : place.path) {
        if (!w)
            break;
        const QList<QWidget *> children = childWidgets(w);
        w = index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }
    return w;
}

} // namespace

// Replaces the page while the user may be working on it. Position and scroll value are noted
// first, since the rebuild may hide the old widgets and replace both grids, and are then looked up
// in the new layout.
void Tab::rebuildInPlace()
{
    MainMenu *menu = MainMenu::instance();
    QWidget *focused = QApplication::focusWidget();
    // The focus counts if it is on this page; otherwise, as when a message box holds it, the place
    // that the menu remembers is used, provided it belongs to this page.
    QWidget *place = focused && isAncestorOf(focused) ? focused : (menu ? menu->userPlace() : nullptr);
    if (place && !isAncestorOf(place))
        place = nullptr;
    const bool hadFocus = place && place == focused;
    const Place where =
        place ? placeOf(place, m_contentWidget, m_contentLayout, m_titleBar, m_titleLayout) : Place();
    // Must be settled before buildPage, which may replace m_titleLayout and leave nothing to
    // compare the old grid with.
    const bool inTitle = where.grid && where.grid == m_titleLayout;
    const int scroll = m_scrollArea ? m_scrollArea->verticalScrollBar()->value() : 0;

    buildPage();

    QWidget *again = where.grid ? widgetAt(where, inTitle ? m_titleLayout : m_contentLayout) : nullptr;
    // The widget now in that place may be disabled or refuse the focus; then neither the user's
    // place nor the focus is moved.
    if (again && again->isEnabled() && again->focusPolicy() != Qt::NoFocus) {
        if (menu)
            menu->setUserPlace(again);
        // If the focus was elsewhere, only the remembered place is renewed, so a rebuild does not
        // pull the focus out of a message.
        if (hadFocus)
            again->setFocus(Qt::OtherFocusReason);
    }
    if (m_scrollArea) {
        // The new content's height is known before it is painted: the range takes it now.
        if (m_contentLayout)
            m_contentLayout->activate();
        // The option is already on; setting it again makes the area work out its scroll range. A
        // bar clamps its value to the range it has, so setValue must come after this.
        m_scrollArea->setWidgetResizable(true);
        m_scrollArea->verticalScrollBar()->setValue(scroll);
    }
}

namespace {

// A replaced part of the page goes out of sight at once: until its deferred deletion
// it would still be shown, laid out and painted under the new one.
void retire(QWidget *widget)
{
    widget->hide();
    // Deferred deletion also lets a rebuild start from a signal of a widget that is itself being
    // replaced.
    widget->deleteLater();
}

} // namespace

// Starts a page that does not scroll, with a new empty grid. Title columns are counted from their
// start again too, so the buttons of a title bar have to be added after this call.
QWidget *Tab::createContent()
{
    TabLayoutState::instance()->reset();
    m_backgroundHexagon = nullptr;
    if (m_scrollArea) {
        QScroller::ungrabGesture(m_scrollArea->viewport());
        // The content widget is a child of the scroll area and goes with it, so it is not retired
        // separately.
        retire(m_scrollArea);
        m_scrollArea = nullptr;
    } else if (m_contentWidget) {
        retire(m_contentWidget);
    }
    m_contentWidget = new QWidget(this);
    m_contentWidget->setFont(UiFonts::instance()[0]);
    m_contentWidget->resize(size());
    m_contentLayout = new QGridLayout(m_contentWidget);
    m_contentWidget->setFont(UiFonts::instance()[3]);
    arrangePage();
    return m_contentWidget;
}

// Starts a page that scrolls. It must run before the rows are added, because fields and buttons
// are connected to updateScrollAreaFocus only if the scroll area exists when they are made.
QScrollArea *Tab::createScrollArea()
{
    TabLayoutState::instance()->reset();
    m_backgroundHexagon = nullptr;
    if (m_scrollArea) {
        QScroller::ungrabGesture(m_scrollArea->viewport());
        retire(m_scrollArea);
    } else if (m_contentWidget)
        retire(m_contentWidget);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->resize(size());
    m_contentWidget = new QWidget;
    m_contentWidget->setFont(UiFonts::instance()[0]);
    m_scrollArea->setWidget(m_contentWidget);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area takes ownership of the new bar and drops its own, so the focus policy below has to
    // be set after this.
    m_scrollArea->setVerticalScrollBar(new HScrollBar);
    QScroller::grabGesture(m_scrollArea->viewport(), QScroller::LeftMouseButtonGesture);
    // Neither the area nor its bar takes the focus, which leaves it to the widgets of the page.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    m_contentLayout = new QGridLayout(m_contentWidget);
    m_contentWidget->setFont(UiFonts::instance()[3]);
    arrangePage();
    return m_scrollArea;
}

// Replaces the title bar together with its buttons. With titleWidth 0 it has neither icon nor
// label, with -1 the label takes the width it needs, and another value fixes that width.
NavigationBar *Tab::createTitleBar(int, int titleWidth)
{
    const UiMetrics *m = UiMetrics::instance();
    const UiPalette *pal = UiPalette::instance();
    if (m_titleBar)
        retire(m_titleBar);
    m_titleBar = new NavigationBar(this);
    m_titleBar->setFixedSize(width(), m->titleBarHeight);
    m_titleBar->setFont(UiFonts::instance()[0]);
    QColor background = pal->titleBackground;
    if (UiPalette::isColoured()) {
        // A page without a valid colour of its own keeps the background of the palette.
        if (const QColor *c = TabHandler::pageColor(m_pageType); c && c->isValid())
            background = *c;
    }
    PaletteHelper::instance()->setColors(m_titleBar, background, pal->titleText);
    m_titleLayout = new QGridLayout(m_titleBar);
    m_titleLayout->setSpacing(0);
    int leftMargin = 0;
    if (titleWidth != 0) {
        int column = 0;
        const QIcon *icon = TabHandler::pageIcon(m_pageType);
        if (icon && !icon->isNull() && !icon->availableSizes().isEmpty()) {
            auto *iconLabel = new QLabel(m_titleBar);
            iconLabel->setFixedWidth(40);
            iconLabel->setPixmap(icon->pixmap(icon->availableSizes().first()));
            m_titleLayout->addWidget(iconLabel, 0, column++);
        }
        auto *label = new QLabel(m_title, m_titleBar);
        label->setWordWrap(true);
        label->setFont(UiFonts::instance()[m_title.contains(QLatin1Char('\n')) ? 0 : 1]);
        label->setFixedHeight(m->titleBarHeight);
        if (titleWidth != -1)
            label->setFixedWidth(titleWidth);
        m_titleLayout->addWidget(label, 0, column);
        leftMargin = 3;
    }
    // The bottom margin, at least one pixel, keeps the widgets off the line along the lower edge.
    m_titleLayout->setContentsMargins(leftMargin, 0, 0, qMax(1, pal->linePen.width()));
    arrangePage();
    // A child added to a page that is already visible stays hidden until it is shown.
    m_titleBar->show();
    return m_titleBar;
}

QListView *Tab::createDeviceList(QAbstractItemModel *model)
{
    // A page has one list for its whole life: a second call returns null and leaves the list and
    // its model as they are. Rebuilding the content does not touch it.
    if (m_deviceList)
        return nullptr;
    const UiPalette *pal = UiPalette::instance();
    m_deviceList = new HListView(this);
    m_deviceList->verticalScrollBar()->setStyleSheet(pal->scrollAreaBarStyle);
    m_deviceList->setStyleSheet(pal->scrollAreaStyle);
    m_deviceList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_deviceList->setFocusPolicy(Qt::ClickFocus);
    m_deviceList->setModel(model);
    arrangePage();
    return m_deviceList;
}

// The factory is shared by all pages; until one is set, the addParameterField methods return null.
void Tab::setParameterFieldFactory(ParameterFieldFactory factory)
{
    g_fieldFactory = std::move(factory);
}

// Creates the field, remembers its parameter for clearEdits and connects the signals that the
// field has. Content, scroll area and receiver must already be set up, since nothing is connected
// afterwards.
QWidget *Tab::makeParameterField(HParameter *parameter)
{
    if (!g_fieldFactory || !m_contentWidget)
        return nullptr;
    QWidget *field = g_fieldFactory(parameter, m_contentWidget);
    if (!field)
        return nullptr;
    // Parameters may be destroyed before the page; their pointers turn null and are dropped here,
    // so the list does not grow with each rebuild.
    m_rowParameters.remove_if([](const ParameterPointer &p) { return p.isNull(); });
    m_rowParameters.emplace_back(parameter);
    // The factory returns a plain QWidget, so its signals are looked up by name; a field without
    // them is simply left unconnected.
    const QMetaObject *mo = field->metaObject();
    if (m_scrollArea && mo->indexOfSignal("focusSignal()") >= 0)
        connect(field, SIGNAL(focusSignal()), this, SLOT(updateScrollAreaFocus()));
    if (m_receiver && mo->indexOfSignal("signalChanged()") >= 0)
        connect(field, SIGNAL(signalChanged()), m_receiver, m_receiverSlot.constData());
    return field;
}

void Tab::clearEdits()
{
    for (const ParameterPointer &p : m_rowParameters) {
        if (!p.isNull())
            p->clearEdited();
    }
}

QWidget *Tab::addParameterField(HParameter *parameter)
{
    QWidget *field = makeParameterField(parameter);
    if (field)
        appendToContent(field);
    return field;
}

QWidget *Tab::addParameterField(HParameter *parameter, int row, int column)
{
    return addParameterField(parameter, row, column, 1, 1);
}

// Null only if no field could be made. Without a grid the field is still returned, as an unplaced
// child of the content.
QWidget *Tab::addParameterField(HParameter *parameter, int row, int column, int rowSpan, int columnSpan)
{
    QWidget *field = makeParameterField(parameter);
    if (field && m_contentLayout)
        m_contentLayout->addWidget(field, row, column, rowSpan, columnSpan);
    return field;
}

HButton *Tab::addTitleBarButton(uchar id, const QString &text, int width)
{
    TabLayoutState *state = TabLayoutState::instance();
    auto *button = new HButton(text, m_titleBar);
    button->setId(id);
    button->setFont(UiFonts::instance()[0]);
    button->setDelayedClick(true);
    button->setMinimumHeight(10);
    if (width != -1)
        button->setFixedWidth(width);
    if (m_titleLayout) {
        // Columns are handed out from right to left: a button in column n is followed by its gap
        // in n - 1, and the next button goes to n - 2. The button added first therefore stands
        // rightmost.
        m_titleLayout->addWidget(button, 0, state->titleColumn--);
        m_titleLayout->addItem(new QSpacerItem(2, 1, QSizePolicy::Maximum, QSizePolicy::Maximum), 0,
                               state->titleColumn--);
    }
    if (m_receiver)
        connect(button, SIGNAL(clicked()), m_receiver, m_receiverSlot.constData());
    return button;
}

QWidget *Tab::addTitleBarWidget(QWidget *widget)
{
    if (!m_titleLayout || !m_titleBar)
        return widget;
    // Leaves the same strip free at the bottom as the margin set in createTitleBar.
    widget->setFixedHeight(m_titleBar->height() - qMax(1, UiPalette::instance()->linePen.width()));
    m_titleLayout->addWidget(widget, 0, TabLayoutState::instance()->titleColumn--);
    return widget;
}

void Tab::addTitleBarSpacer()
{
    if (!m_titleLayout)
        return;
    m_titleLayout->addItem(new QSpacerItem(20, 1, QSizePolicy::Maximum, QSizePolicy::Maximum), 0,
                           TabLayoutState::instance()->titleColumn--);
}

void Tab::appendToContent(QWidget *widget)
{
    // rowCount() is the first row after those in use. Qt counts one row even in an empty grid, so
    // the first widget lands in row 1.
    if (m_contentLayout)
        m_contentLayout->addWidget(widget, m_contentLayout->rowCount(), 0);
}

HButton *Tab::addContentButton(uchar id, const QString &text)
{
    auto *button = new HButton(text, m_contentWidget);
    button->setId(id);
    button->setFixedHeight(UiMetrics::instance()->rowHeight);
    appendToContent(button);
    if (m_scrollArea)
        connect(button, &HButton::focusSignal, this, &Tab::updateScrollAreaFocus);
    if (m_receiver)
        connect(button, SIGNAL(clicked()), m_receiver, m_receiverSlot.constData());
    return button;
}

// The button goes into the layout of its group, which must be set before, and not into the grid of
// the page. Its clicks are not connected to the receiver here.
HRadioButton *Tab::addRadioButton(int id, const QString &text, QWidget *group)
{
    auto *button = new HRadioButton(text, group);
    button->setId(id);
    if (group && group->layout())
        group->layout()->addWidget(button);
    connect(button, &HRadioButton::focusSignal, this, &Tab::updateScrollAreaFocus);
    return button;
}

QLabel *Tab::addCaption(const QString &text)
{
    auto *label = new QLabel(text, m_contentWidget);
    label->setFixedHeight(30);
    appendToContent(label);
    return label;
}

QLabel *Tab::addWordWrapLabel(const QString &text)
{
    auto *label = new QLabel(text, m_contentWidget);
    label->setWordWrap(true);
    appendToContent(label);
    return label;
}

// Adds a row that takes spare height across two columns; rows added later go below it.
void Tab::addStretch()
{
    if (m_contentLayout) {
        m_contentLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding),
                                 m_contentLayout->rowCount(), 0, 1, 2);
    }
}

// Centres a row of hexagons and must run before the first addHexagonButton, which continues from
// the position set here.
void Tab::beginHexagonRows(int columns)
{
    TabLayoutState *state = TabLayoutState::instance();
    const int p = UiMetrics::instance()->hexagonSize * 17 / 10;
    const int w = width();
    // Equals half of w - columns * p. With hexagonSize 100, p is 170; for w = 800 and three
    // columns it is (120 + 170) / 2 = 145. More columns than fit give a negative start.
    state->rowStart = ((w % p) + (w / p - columns) * p) / 2;
    state->hexagonY = 0;
    state->hexagonX = state->rowStart;
}

HBackgroundHexagon *Tab::backgroundHexagon() const
{
    return m_backgroundHexagon;
}

// Places the button by coordinates instead of the grid and moves the shared position on for the
// next one. The id also selects the icon and colour of the page, and clicks go to TabHandler, not
// to the receiver.
HButtonHexagon *Tab::addHexagonButton(uchar id, const QString &text)
{
    TabLayoutState *state = TabLayoutState::instance();
    auto *button = new HButtonHexagon(text, m_contentWidget);
    button->setId(id);
    if (QIcon *icon = TabHandler::pageIcon(id))
        button->setIcon(icon);
    if (UiPalette::isColoured()) {
        if (QColor *colour = TabHandler::pageColor(id))
            button->setBaseColor(colour);
    }
    if (state->rowCount == 1 && !state->firstRowMarked)
        state->firstRowMarked = true;
    if (m_contentLayout)
        m_contentLayout->setSpacing(20);
    button->setSize(UiMetrics::instance()->hexagonSize);
    button->move(state->hexagonX, state->hexagonY);
    state->hexagonX += button->width();
    // If another button would not fit, the next row starts half a button to the right of rowStart
    // and only three quarters of a height lower, so the slanted edges interlock. With buttons 170
    // wide, rowStart 145 and a page of 800, three fit and the next starts at 230.
    if (state->hexagonX + button->width() > width()) {
        state->hexagonY += button->height() * 3 / 4;
        state->hexagonX = state->rowStart + button->width() / 2;
    }
    if (TabHandler *tabs = TabHandler::instance())
        connect(button, &HButton::clicked, tabs, &TabHandler::onMenuButtonPressed);
    // Made once for each new content and centred on its first button; it is then lowered so that
    // the buttons stay above it.
    if (!m_backgroundHexagon && m_contentWidget) {
        m_backgroundHexagon = new HBackgroundHexagon(m_contentWidget);
        m_backgroundHexagon->resize(m_contentWidget->size());
        m_backgroundHexagon->setCentre(
            QPoint(button->x() + button->width() / 2, button->y() + button->height() / 2));
        m_backgroundHexagon->show();
        m_backgroundHexagon->lower();
        button->raise();
    }
    return button;
}

// Works only as a slot, since it scrolls to the sender of the signal, with a margin of 50 pixels.
// Called directly, or on a page without a scroll area, it does nothing.
void Tab::updateScrollAreaFocus()
{
    auto *widget = qobject_cast<QWidget *>(sender());
    if (m_scrollArea && widget)
        m_scrollArea->ensureWidgetVisible(widget, 50, 50);
}

// Divides the page by hand: the title bar lies across the top, the list on the left below it and
// the content takes the rest. On a page of 800 by 480 with a list of 200 and a bar of 40, the
// content is 600 by 440 at (200, 40). Each method that creates a part calls this again.
void Tab::arrangePage()
{
    const UiMetrics *m = UiMetrics::instance();
    int w = width(), x = 0;
    if (m_deviceList) {
        w -= m->listPanelWidth;
        x = m->listPanelWidth;
    }
    int h = height(), y = 0;
    if (m_titleBar) {
        h -= m->titleBarHeight;
        y = m->titleBarHeight;
    }
    if (m_scrollArea) {
        m_scrollArea->setGeometry(x, y, w, h);
        if (m_contentWidget)
            m_contentWidget->resize(w, h);
    } else if (m_contentWidget) {
        m_contentWidget->setGeometry(x, y, w, h);
    }
    if (m_deviceList)
        m_deviceList->setGeometry(0, y, m->listPanelWidth, h);
}

void Tab::resizeEvent(QResizeEvent *event)
{
    arrangePage();
    // The bar has a fixed size, so it follows the width of the page only if it is set anew here.
    if (m_titleBar)
        m_titleBar->setFixedSize(width(), UiMetrics::instance()->titleBarHeight);
    QWidget::resizeEvent(event);
}

void Tab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The signal comes before the search for the focus, so widgets that a directly connected slot
    // creates can already be found.
    emit signalDisplay();
    if (MainMenu *menu = MainMenu::instance())
        menu->focusFirstWidget();
}

} // namespace NavuHart

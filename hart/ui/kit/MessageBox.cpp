/*
 * Queues messages and opens them as boxes over the main window. The show functions emit a signal
 * whose slot puts the message in m_pending; showPending opens boxes from the front of that list
 * while few enough lockers are visible, and runs again from the ScreenLocker update hook. A
 * MessageBox lays out its icon, scrolling text and buttons by itself, gets an OK button if it has
 * none when shown or hidden, and reports the pressed button through signalAction.
 * MessageHandler::create has to run before instance is of use.
 */
#include "hart/ui/kit/MessageBox.h"

#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/UiStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace NavuHart {

namespace {
// Null before create and again once the handler is destroyed, so users of instance must expect
// null.
MessageHandler *g_messages = nullptr;
} // namespace

// Only the first call makes a handler, and its parent owns it; the parent of a later call is
// ignored. The calling thread becomes the one where the boxes open, so it has to be the GUI
// thread.
void MessageHandler::create(QObject *parent)
{
    if (!g_messages)
        g_messages = new MessageHandler(parent);
}

MessageHandler *MessageHandler::instance()
{
    return g_messages;
}

MessageHandler::MessageHandler(QObject *parent) : QObject(parent)
{
    // The automatic connection runs the slot directly in the handler's own thread and queues it
    // there when the signal comes from another one.
    connect(this, &MessageHandler::signalShowMessage, this, &MessageHandler::slotShowMessage);
    ScreenLocker::setUpdateHook([] {
        if (g_messages)
            g_messages->showPending();
    });
}

MessageHandler::~MessageHandler()
{
    // The pointer is cleared before the hook, so a hook call from here on finds no handler.
    if (g_messages == this) {
        g_messages = nullptr;
        ScreenLocker::setUpdateHook(nullptr);
    }
}

void MessageHandler::showInformation(const QString &text)
{
    emit signalShowMessage(text, 0);
}

void MessageHandler::showWarning(const QString &text)
{
    emit signalShowMessage(text, 1);
}

void MessageHandler::showError(const QString &text)
{
    emit signalShowMessage(text, 2);
}

void MessageHandler::slotShowMessage(const QString &text, uchar key)
{
    // Past the limit a message waits for a locker to go away instead of being lost;
    // one that is waiting already is not queued twice.
    const QPair<QString, uchar> message(text, key);
    // Text and kind are compared together: the same text as a warning and as an error is two
    // messages. A text already on screen is not in the list and can open again.
    if (!m_pending.contains(message))
        m_pending.append(message);
    showPending();
}

void MessageHandler::showPending()
{
    // If opening a box runs the update hook, the nested call ends here and the outer loop carries
    // on with the list.
    if (m_showing)
        return;
    m_showing = true;
    // The limit itself still passes: with 5 lockers visible a sixth opens, with 6 the message
    // waits.
    while (!m_pending.isEmpty() && ScreenLocker::visibleCount() <= VisibleLimit) {
        const QPair<QString, uchar> message = m_pending.takeFirst();
        auto *box = new MessageBox(message.second, message.first);
        box->showIfHidden();
    }
    m_showing = false;
}

MessageBox::MessageBox(uchar kind, const QString &text) : m_kind(kind)
{
    m_stacked = true;
    const UiPalette *pal = UiPalette::instance();
    PaletteHelper::instance()->setColors(m_panel, pal->background, pal->text);
    connect(m_panel, &ScreenLockerWindow::signalKeyPressed, this, &MessageBox::onCentralWidgetKeyPress);

    // Stays for kind 2, used by showError, and for any kind not listed below.
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxCritical;
    switch (kind) {
    case 0:
        icon = QStyle::SP_MessageBoxInformation;
        break;
    case 1:
        icon = QStyle::SP_MessageBoxWarning;
        break;
    case 3:
        icon = QStyle::SP_MessageBoxQuestion;
        break;
    default:
        break;
    }
    m_icon = new QLabel(m_panel);
    m_icon->setPixmap(QApplication::style()->standardIcon(icon).pixmap(50, 50));
    // A long text (a list of fields) makes the box taller; past the screen it scrolls.
    m_textArea = new QScrollArea(m_panel);
    m_textArea->setFrameShape(QFrame::NoFrame);
    m_textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The label follows the width of the viewport, which makes its word wrap work.
    m_textArea->setWidgetResizable(true);
    m_textArea->viewport()->setAutoFillBackground(false);
    // Made without a parent, as setWidget below hands it to the scroll area.
    m_text = new QLabel(text);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->setAutoFillBackground(false);
    m_textArea->setWidget(m_text);
    m_buttonPanel = new QWidget(m_panel);
    m_buttonLayout = new QHBoxLayout(m_buttonPanel);
    // Comes last, as it places all the children made above.
    fitWindow();
}

QString MessageBox::buttonCaption(uchar code)
{
    // Has to come first, as the instance is used right away without a null check.
    GlobalTexts::create();
    const GlobalTexts *t = GlobalTexts::instance();
    switch (code) {
    case 1:
        return t->captionCancel;
    case 2:
        return t->captionApply;
    case 3:
        return t->captionUndo;
    case 4:
        return t->captionAccept;
    case 5:
        return t->captionForbid;
    case 6:
        return t->captionStart;
    case 7:
        return t->captionStop;
    case 8:
        return t->captionDelete;
    case 9:
        return t->captionTrim;
    // Code 0 and any unknown code read OK; setShown relies on this for its default button.
    default:
        return t->captionOk;
    }
}

void MessageBox::addButton(uchar code)
{
    addButton(code, buttonCaption(code));
}

void MessageBox::addButton(uchar code, const QString &caption)
{
    auto *button = new HButton(caption, m_buttonPanel);
    // The code comes back through signalAction when this button is pressed.
    button->setId(code);
    button->resize(m_buttonPanel->size());
    button->setEnabled(true);
    button->setDelayedClick(true);
    button->setFocusPolicy(Qt::ClickFocus);
    // The box holds the keyboard: Enter and Space press its focused button.
    button->setOverlayKeys(true);
    m_buttonLayout->addWidget(button);
    connect(button, &HButton::clicked, this, &MessageBox::onButtonPress);
    m_buttons.append(button);
}

void MessageBox::fitWindow()
{
    const QSize screen = UiMetrics::instance()->screenSize;
    const QFontMetrics fm(font());
    int width = qMin(screen.width() / 2, 70 * fm.horizontalAdvance(QLatin1Char('0')));
    if (m_text) {
        // Wider for long lines, up to most of the screen; longer ones wrap.
        const QFontMetrics textFm(m_text->font());
        int longest = 0;
        for (const QString &line : m_text->text().split(QLatin1Char('\n')))
            longest = qMax(longest, textFm.horizontalAdvance(line));
        const int wanted =
            10 + 50 + longest + m_textArea->verticalScrollBar()->sizeHint().width() + fm.height();
        // The lower bound is at most half the screen, so it never exceeds the upper one.
        width = qBound(width, wanted, screen.width() * 9 / 10);
    }
    const int base = qMin(screen.height() * 3 / 7, 13 * fm.height());
    // Buttons get what the integer division leaves, so both parts add up to base: 208 splits into
    // 138 for the text and 70 for the buttons.
    const int buttons = base - 2 * base / 3;
    int textHeight = 2 * base / 3;
    const int iconRight = 10 + 50;
    const int textWidth = width - iconRight;
    if (m_text) {
        // The text's own height at the box's width, and a margin for the scroll bar.
        const int wanted =
            m_text->heightForWidth(textWidth - m_textArea->verticalScrollBar()->sizeHint().width());
        textHeight = qMax(textHeight, wanted + fm.height());
    }
    // The cut falls on the text, never on the buttons. On a screen 800 high with 70 for buttons, a
    // text of 916 gives a box of 720 and a text area of 650, which scrolls.
    const int height = qMin(textHeight + buttons, screen.height() * 9 / 10);
    textHeight = height - buttons;
    m_panel->setGeometry((screen.width() - width) / 2, (screen.height() - height) / 2, width, height);
    if (!m_text)
        return;
    // The icon keeps to the normal text height, so in a tall box it stays near the top.
    m_icon->setGeometry(10, 0, 50, qMin(textHeight, 2 * base / 3));
    m_textArea->setGeometry(iconRight, 0, textWidth, textHeight);
    m_buttonPanel->setGeometry(0, textHeight, width, buttons);
}

void MessageBox::resizeEvent(QResizeEvent *event)
{
    ScreenLocker::resizeEvent(event);
    fitWindow();
}

void MessageBox::setShown(bool show)
{
    // Own buttons have to be added before the first call, or OK comes in front of them.
    if (m_buttons.isEmpty())
        addButton(0);
    ScreenLocker::setShown(show);
}

void MessageBox::applyState(bool visible, bool active)
{
    ScreenLocker::applyState(visible, active);
    // Each time the box is made visible and active the focus returns to the first button,
    // whichever had it before.
    if (visible && active && !m_buttons.isEmpty())
        m_buttons.first()->setFocus(Qt::OtherFocusReason);
}

QWidget *MessageBox::keyTarget() const
{
    for (HButton *button : m_buttons) {
        // The panel remembers its focused child even while the window itself lacks the focus, when
        // hasFocus is false for every button.
        if (button->hasFocus() || button == m_panel->focusWidget())
            return button;
    }
    return m_buttons.isEmpty() ? ScreenLocker::keyTarget() : m_buttons.first();
}

QString MessageBox::text() const
{
    return m_text->text();
}

void MessageBox::onButtonPress()
{
    auto *button = qobject_cast<HButton *>(sender());
    // Directly connected receivers run while the box is still up, and must not delete it, as it is
    // used again below.
    emit signalAction(button ? button->id() : 0);
    setShown(false);
}

void MessageBox::onCentralWidgetKeyPress(int key)
{
    int step = 0;
    if (key == Qt::Key_Left)
        step = -1;
    else if (key == Qt::Key_Right)
        step = 1;
    if (step == 0)
        return;
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i)->hasFocus()) {
            // The focus stops at both ends instead of wrapping: with three buttons, Right on index
            // 2 gives 3 and nothing moves.
            const int next = i + step;
            if (next >= 0 && next < m_buttons.size())
                m_buttons.at(next)->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

} // namespace NavuHart

#include "hart/ui/kit/HButton.h"

#include "framework/Timing.h"
#include "hart/ui/kit/EditField.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/UiStyle.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStyleOptionButton>
#include <QTimer>
#include <QtMath>

namespace NavuHart {

namespace {

const int kClickDelayMs = 200;
const int kFlashMs = 500;
const int kTransitionMs = 300;

QPixmap firstPixmap(const QIcon &icon)
{
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    if (sizes.isEmpty())
        return QPixmap();
    return icon.pixmap(sizes.first(), QIcon::Normal, QIcon::Off);
}

QPolygon hexagon(int cx, int cy, int r)
{
    // Vertices at -30, 30, 90, 150, 210 and 270 degrees, y growing downwards.
    QPolygon polygon;
    for (int degrees = -30; degrees <= 270; degrees += 60) {
        const qreal a = qDegreesToRadians(qreal(degrees));
        polygon << QPoint(int(cx + r * qFastCos(a)), int(cy + r * qFastSin(a)));
    }
    return polygon;
}

// The widget the arrow-key navigation is moving the focus to, while it does.
QWidget *g_userMoveTarget = nullptr;

// Notes a Tab or Backtab key on its way to a widget: the focus it moves is the user's.
class TabKeyWatch : public QObject {
public:
    static void install()
    {
        static TabKeyWatch *watch = nullptr;
        if (!watch && QCoreApplication::instance()) {
            watch = new TabKeyWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
    }
    static bool pressing() { return s_pressing; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && !s_pressing) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                s_pressing = true;
                // Until the key has been handled: the next turn of the event loop.
                QTimer::singleShot(0, this, [] { s_pressing = false; });
            }
        }
        return false;
    }

private:
    using QObject::QObject;
    static bool s_pressing;
};

bool TabKeyWatch::s_pressing = false;

} // namespace

// ---------------------------------------------------------------- HButton

void HButton::moveFocusForUser(QWidget *widget)
{
    if (!widget)
        return;
    g_userMoveTarget = widget;
    widget->setFocus(Qt::OtherFocusReason);
    g_userMoveTarget = nullptr;
}

HButton::HButton(QWidget *parent) : HButton(QString(), parent) {}

HButton::HButton(const QString &text, QWidget *parent) : QWidget(parent), m_caption(text)
{
    setFocusPolicy(Qt::ClickFocus);
    setFixedHeight(UiMetrics::instance()->rowHeight);
    TabKeyWatch::install();
}

HButton::~HButton() = default;

void HButton::setText(const QString &text)
{
    m_caption = text;
    update();
}

void HButton::setFlag(uchar flag, bool on)
{
    if (on)
        m_flags |= flag;
    else
        m_flags &= uchar(~flag);
}

void HButton::setColor(const QColor &colour)
{
    m_colour = colour;
    update();
}

void HButton::setChecked(bool on)
{
    if (!isVisible()) {
        setFlag(Checked, on);
        return;
    }
    if (isChecked() == on)
        return;
    const QColor from = currentColor();
    setFlag(Checked, on);
    const QColor to = currentColor();
    animate(from, QColor(), to, kTransitionMs);
}

void HButton::setCheckedAndClick(bool on)
{
    setChecked(on);
    emit clicked();
}

void HButton::click()
{
    if (isEnabled())
        emit clicked();
}

void HButton::clickLater()
{
    QTimer::singleShot(Timing::ms(1), Qt::PreciseTimer, this, &HButton::clicked);
}

void HButton::onAnimationStop()
{
    setFlag(Animating, false);
    update();
}

void HButton::animate(const QColor &from, const QColor &middle, const QColor &to, int duration)
{
    auto *animation = new QPropertyAnimation(this, "color", this);
    connect(this, &HButton::stopAnimation, animation, &QAbstractAnimation::stop, Qt::DirectConnection);
    connect(animation, &QAbstractAnimation::finished, this, &HButton::onAnimationStop);
    animation->setKeyValueAt(0, from);
    if (middle.isValid())
        animation->setKeyValueAt(0.7, middle);
    animation->setKeyValueAt(1, to);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    animation->setDuration(Timing::ms(duration));
    setFlag(Animating, true);
    m_colour = from;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

const QColor &HButton::stateColor(const QColor &checked, const QColor &idle) const
{
    if (!isEnabled())
        return UiPalette::instance()->buttonDisabled;
    if (isAnimating())
        return m_colour;
    if (isCheckable() && isChecked())
        return checked;
    return idle;
}

const QColor &HButton::currentColor() const
{
    const UiPalette *pal = UiPalette::instance();
    return stateColor(pal->buttonChecked, pal->button);
}

const QColor &HButton::textColor() const
{
    return UiPalette::instance()->buttonText;
}

void HButton::press()
{
    // A value typed for what this button does was refused as the press took the focus.
    if (!isEnabled() || EditField::refusedTowards(this))
        return;
    // One move of the user's, one press: Enter again acts only after the user moved here again.
    m_focusedByUser = false;
    if (interruptsAnimation())
        emit stopAnimation();
    else if (isAnimating())
        return;

    if (isCheckable() && (isToggle() || !isChecked())) {
        setChecked(!isChecked());
        m_colour = currentColor();
        update();
    } else {
        const QColor face = currentColor();
        animate(face, UiPalette::instance()->buttonActive, face, kFlashMs);
    }

    if (!hasDelayedClick())
        emit clicked();
    else if (m_timer == 0) {
        m_refusalsAtPress = EditField::refusalCount();
        m_timer = startTimer(Timing::ms(kClickDelayMs), Qt::CoarseTimer);
    }
}

void HButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer || m_timer == 0) {
        QWidget::timerEvent(event);
        return;
    }
    killTimer(m_timer);
    m_timer = 0;
    // The editor this press left refused its value after the press: no click.
    if (EditField::refusalCount() != m_refusalsAtPress)
        return;
    emit clicked();
}

void HButton::mousePressEvent(QMouseEvent *event)
{
    press();
    event->accept();
}

void HButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // A button the program gave the focus to acts on no key: Enter pressed once more
    // than there were boxes must not write.
    if ((enter && (m_overlayKeys || m_focusedByUser)) || (key == Qt::Key_Space && m_overlayKeys))
        press();
    else
        event->ignore();
    QWidget::keyPressEvent(event);
}

void HButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_focusedByUser =
        reason == Qt::MouseFocusReason || g_userMoveTarget == this ||
        ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && TabKeyWatch::pressing());
    QWidget::focusInEvent(event);
    emit focusSignal();
}

void HButton::focusOutEvent(QFocusEvent *event)
{
    m_focusedByUser = false;
    QWidget::focusOutEvent(event);
}

QSize HButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(qMax(30, fm.horizontalAdvance(m_caption) + 20), qMax(30, fm.height() + 20));
}

void HButton::paintPushButton(QPainter &painter, const QRect &rect, bool checkedState)
{
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = rect;
    // The style reads "&" as a shortcut marker; captions show it as it is.
    option.text = QString(m_caption).replace(QLatin1Char('&'), QLatin1String("&&"));
    if (checkedState)
        option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

void HButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPushButton(painter, rect(), false);
}

// ---------------------------------------------------------------- HButtonHexagon

HButtonHexagon::HButtonHexagon(const QString &text, QWidget *parent)
    : HButton(text, parent), m_base(&UiPalette::instance()->button)
{
    setFocusPolicy(Qt::ClickFocus);
    setDelayedClick(true);
}

HButtonHexagon::HButtonHexagon(const QString &text, QIcon *icon, QWidget *parent)
    : HButtonHexagon(text, parent)
{
    setIcon(icon);
}

void HButtonHexagon::setIcon(QIcon *icon)
{
    m_icon = icon;
    QSize size(60, 60);
    if (icon) {
        const QList<QSize> sizes = icon->availableSizes(QIcon::Normal, QIcon::Off);
        size = sizes.isEmpty() ? QSize(0, 0) : sizes.first();
    }
    m_iconX2 = m_iconX1 + size.width() - 1;
    m_iconY2 = m_iconY1 + size.height() - 1;
}

void HButtonHexagon::setSize(int size)
{
    m_size = size;
    setFixedSize(int(size * 1.7320508075688772), 2 * size);
}

const QColor &HButtonHexagon::currentColor() const
{
    const UiPalette *pal = UiPalette::instance();
    return stateColor(pal->buttonChecked, *m_base);
}

void HButtonHexagon::resizeEvent(QResizeEvent *event)
{
    HButton::resizeEvent(event);
    const int w = width(), h = height();
    const int cx = w / 2, cy = h / 2;
    m_outer = hexagon(cx, cy, m_size - UiMetrics::instance()->hexagonMargin);
    m_inner = hexagon(cx, cy, m_size - 15);
    const int iw = m_iconX2 - m_iconX1 + 1, ih = m_iconY2 - m_iconY1 + 1;
    m_iconX1 = (w - iw) / 2;
    m_iconY1 = 2 * (h - ih) / 5;
    m_iconX2 = m_iconX1 + iw - 1;
    m_iconY2 = m_iconY1 + ih - 1;
    const int shift = text().count(QLatin1Char('\n')) == 2 ? 5 : -5;
    m_captionRect = QRect(0, m_iconY2 + 1 + shift, w, 70);
}

void HButtonHexagon::paintEvent(QPaintEvent *)
{
    const UiPalette *pal = UiPalette::instance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pal->framePen);
    painter.setBrush(QBrush(currentColor()));
    painter.drawPolygon(m_outer, Qt::OddEvenFill);
    if (hasFocus()) {
        painter.setPen(pal->focusPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(m_inner);
    }
    if (m_icon) {
        const QRect r = iconRect();
        painter.drawPixmap(r.topLeft(), m_icon->pixmap(r.size(), QIcon::Normal, QIcon::Off));
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(textColor());
        painter.drawText(m_captionRect, Qt::AlignCenter, text());
    }
}

void HButtonHexagon::mousePressEvent(QMouseEvent *event)
{
    if (m_outer.containsPoint(event->pos(), Qt::OddEvenFill)) {
        press();
        event->accept();
    } else {
        event->ignore();
    }
}

// ---------------------------------------------------------------- HButtonDescription

HButtonDescription::HButtonDescription(const QString &text, QWidget *parent) : HButton(text, parent) {}

void HButtonDescription::setDescription(const QString &text)
{
    m_description = text;
    update();
}

void HButtonDescription::resizeEvent(QResizeEvent *event)
{
    HButton::resizeEvent(event);
    m_buttonRect = QRect(0, 0, (width() - 10) / 3, height());
    m_descriptionRect = QRect(QPoint(m_buttonRect.right() + 11, 0), QPoint(width() - 1, height() - 1));
}

void HButtonDescription::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPushButton(painter, m_buttonRect, false);
    painter.setPen(UiPalette::instance()->descriptionText);
    painter.drawText(m_descriptionRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_description);
}

void HButtonDescription::mousePressEvent(QMouseEvent *event)
{
    if (m_buttonRect.contains(event->pos()))
        press();
    event->accept();
}

void HButtonDescription::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_buttonRect.contains(event->pos()))
        QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------- GlobalTabButton

GlobalTabButton::GlobalTabButton(uchar id, const QString &text, QWidget *parent) : HButton(text, parent)
{
    setId(id);
}

const QColor &GlobalTabButton::currentColor() const
{
    const UiPalette *pal = UiPalette::instance();
    return stateColor(pal->background, pal->button);
}

void GlobalTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintPushButton(painter, rect(), true);
}

// ---------------------------------------------------------------- HButtonIcon

HButtonIcon::HButtonIcon(QIcon *icon, QWidget *parent)
    : HButton(QString(), parent), m_icon(icon), m_base(&UiPalette::instance()->button)
{
    setFocusPolicy(Qt::NoFocus);
}

void HButtonIcon::setIcon(QIcon *icon)
{
    m_icon = icon;
    update();
}

const QColor &HButtonIcon::currentColor() const
{
    const UiPalette *pal = UiPalette::instance();
    return stateColor(pal->buttonChecked, *m_base);
}

void HButtonIcon::paintEvent(QPaintEvent *)
{
    const UiPalette *pal = UiPalette::instance();
    QPainter painter(this);
    const QPen pen = hasFocus() ? pal->focusPen : pal->framePen;
    const qreal pw = pen.widthF();
    painter.setPen(pen);
    painter.setBrush(QBrush(currentColor()));
    painter.drawRect(QRectF(pw / 2, pw / 2, width() - pw, height() - pw));
    if (m_icon && !m_icon->isNull()) {
        const QPixmap pixmap = firstPixmap(*m_icon);
        painter.drawPixmap((width() - pixmap.width()) / 2, (height() - pixmap.height()) / 2, pixmap);
    }
}

// ---------------------------------------------------------------- HButtonMenu

HButtonMenu::HButtonMenu(const QString &text, QWidget *parent) : HButtonMenu(text, nullptr, parent) {}

HButtonMenu::HButtonMenu(const QString &text, QIcon *icon, QWidget *parent)
    : HButton(text, parent), m_icon(icon), m_base(&UiPalette::instance()->menuButton)
{
    setDelayedClick(true);
}

void HButtonMenu::setIcon(QIcon *icon)
{
    m_icon = icon;
    update();
}

const QColor &HButtonMenu::currentColor() const
{
    const UiPalette *pal = UiPalette::instance();
    return stateColor(pal->buttonChecked, *m_base);
}

const QColor &HButtonMenu::textColor() const
{
    return UiPalette::instance()->text;
}

void HButtonMenu::resizeEvent(QResizeEvent *event)
{
    HButton::resizeEvent(event);
    const int w = width(), h = height();
    m_iconX1 = w / 2 - 30;
    m_iconY1 = (h - 50) / 2 - 30;
    m_iconX2 = m_iconX1 + 59;
    m_iconY2 = m_iconY1 + 59;
    m_captionRect = QRect(0, (h - 50) / 2 + 40, w, 50);
}

void HButtonMenu::paintEvent(QPaintEvent *)
{
    const UiPalette *pal = UiPalette::instance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect r = iconRect();
    const QIcon &backdrop = UiIcons::instance()->icons[0];
    if (!backdrop.isNull())
        painter.drawPixmap(r, backdrop.pixmap(r.size()));
    const QPen pen = hasFocus() ? pal->focusPen : pal->framePen;
    const qreal pw = pen.widthF();
    painter.setPen(pen);
    QColor face = currentColor();
    face.setAlpha(100);
    painter.setBrush(QBrush(face));
    painter.drawRoundedRect(QRectF(r.x() + pw / 2, r.y() + pw / 2, r.width() - pw, r.height() - pw), 5, 5);
    if (m_icon && !m_icon->isNull()) {
        const QPixmap pixmap = firstPixmap(*m_icon);
        painter.drawPixmap(r.x() + (r.width() - pixmap.width()) / 2,
                           r.y() + (r.height() - pixmap.height()) / 2, pixmap);
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(textColor());
        painter.drawText(m_captionRect, Qt::AlignCenter, text());
    }
}

// ---------------------------------------------------------------- HButtonSwitch

HButtonSwitch::HButtonSwitch(QWidget *parent) : HButtonSwitch(parent, 0, 0) {}

HButtonSwitch::HButtonSwitch(QWidget *parent, int style, int orientation) : QWidget(parent)
{
    setOrientation(orientation);
    setLayoutStyle(style);
}

void HButtonSwitch::setOrientation(int orientation)
{
    m_orientation = orientation;
    if (m_layout)
        return; // a widget keeps its first layout
    if (orientation == 1)
        m_layout = new QVBoxLayout(this);
    else
        m_layout = new QHBoxLayout(this);
}

void HButtonSwitch::setLayoutStyle(int style)
{
    static const int table[4][5] = {
        {0, 0, 0, 0, 0},
        {25, 10, 5, 10, 0},
        {5, 5, 5, 5, 0},
        {1, 1, 0, 1, 1},
    };
    m_style = style;
    if (style < 0 || style > 3 || !m_layout)
        return;
    m_layout->setSpacing(table[style][0]);
    m_layout->setContentsMargins(table[style][1], table[style][2], table[style][3], table[style][4]);
}

void HButtonSwitch::addWidget(QWidget *widget)
{
    m_layout->addWidget(widget);
}

HButton *HButtonSwitch::addButton(uchar id, const QString &text)
{
    auto *button = new HButton(text, this);
    button->setId(id);
    button->setCheckable(true);
    if (m_focusMode == 1)
        button->setFocusPolicy(Qt::NoFocus);
    m_buttons.append(button);
    m_layout->addWidget(button);
    connect(button, &HButton::clicked, this, &HButtonSwitch::onButtonClicked);
    return button;
}

void HButtonSwitch::select(int index)
{
    if (index >= 0 && index < m_buttons.size())
        m_buttons.at(index)->setCheckedAndClick(true);
}

void HButtonSwitch::setButtonText(uchar id, const QString &text)
{
    for (int i = m_buttons.size() - 1; i >= 0; --i) {
        if (m_buttons.at(i)->id() == id) {
            m_buttons.at(i)->setText(text);
            return;
        }
    }
}

HButton *HButtonSwitch::button(uchar id) const
{
    for (HButton *b : m_buttons)
        if (b->id() == id)
            return b;
    return nullptr;
}

const QString &HButtonSwitch::currentText() const
{
    for (HButton *b : m_buttons)
        if (int(b->id()) == m_selected)
            return b->text();
    static const QString none;
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? texts->emptyText : none;
}

void HButtonSwitch::setEnabled(bool on)
{
    QWidget::setEnabled(on);
    for (HButton *b : m_buttons)
        b->setEnabled(on);
}

void HButtonSwitch::onButtonClicked()
{
    auto *source = qobject_cast<HButton *>(sender());
    if (!source)
        return;
    const int id = source->id();
    for (HButton *b : m_buttons)
        b->setChecked(b->id() == id);
    m_selected = id;
    emit switched(id);
}

} // namespace NavuHart

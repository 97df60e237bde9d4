#include "framework/HButton.h"

#include "framework/IconSet.h"
#include "framework/StyleSet.h"

#include <QPaintEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

HButton::HButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

HButton::HButton(const QString &text, uchar id, QWidget *parent) : QPushButton(text, parent), m_id(id) {}

HButton::HButton(const QString &text, uchar id, const QIcon &icon, QWidget *parent)
    : QPushButton(icon, text, parent), m_id(id)
{
    const QSize size = IconSet::instance()->iconSize;
    if (size.isValid())
        setIconSize(size);
}

void HButton::setIdAndText(uchar id, const QString &text)
{
    m_id = id;
    setText(text);
}

void HButton::setHighlighted(bool on)
{
    if (bool(m_flags & 0x01) == on)
        return;
    if (on)
        m_flags |= 0x01;
    else
        m_flags &= ~0x01;
    update();
}

QSize HButton::sizeHint() const
{
    QSize size = QPushButton::sizeHint();
    QFont bold = font();
    bold.setBold(true);
    const int extra = QFontMetrics(bold).horizontalAdvance(text()) - fontMetrics().horizontalAdvance(text());
    size.rwidth() += qMax(0, extra);
    return size;
}

void HButton::paintEvent(QPaintEvent *event)
{
    if (!(m_flags & 0x01)) {
        QPushButton::paintEvent(event);
        return;
    }
    // Highlighted: the face inside the frame in the attention colour and the
    // caption bold, whatever the style does with the palette.
    const StyleSet *style = StyleSet::instance();
    const QColor attention = style ? style->colorAttention : QColor(255, 163, 26);
    QStylePainter painter(this);
    painter.fillRect(event->rect(), attention);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.palette.setColor(QPalette::Button, attention);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const int frame = this->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    painter.fillRect(rect().adjusted(frame + 1, frame + 1, -frame - 1, -frame - 1), attention);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    option.fontMetrics = QFontMetrics(bold);
    option.palette.setColor(QPalette::ButtonText, Qt::black);
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = this->style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

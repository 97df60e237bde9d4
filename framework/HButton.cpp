/*
 * Draws a push button whose caption can break into two lines and whose face can be highlighted.
 * Both states are bits of one flag byte, and a change of either asks for a repaint. The size hints
 * reserve room in advance for the bold caption and, where wrapping is allowed, for two lines, so
 * the later switch needs no new layout. Painting picks the caption by the present width, then
 * leaves the plain case to QPushButton and draws the others itself.
 */
#include "framework/HButton.h"

#include "framework/IconSet.h"
#include "framework/StyleSet.h"

#include <QPaintEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <climits>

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
    // No new geometry is needed: sizeHint() counts the bold width in either state.
    update();
}

void HButton::setWrapAllowed(bool on)
{
    if (wrapAllowed() == on)
        return;
    if (on)
        m_flags |= 0x02;
    else
        m_flags &= ~0x02;
    // Both size hints depend on this flag, so the layout has to ask for them again; a repaint
    // alone would keep the old geometry.
    updateGeometry();
    update();
}

QString HButton::wrappedText() const
{
    const QString caption = text();
    QString best = caption;
    int bestWidth = INT_MAX;
    // Tries the blanks from left to right and keeps the break whose wider line is narrowest. With
    // equal letter widths "Start new scan" gives 8 for the break after "Start" and 9 after "new",
    // so the first wins; on a tie the earlier break stays. A blank at position 0 ends the search
    // at once.
    for (int at = caption.indexOf(QLatin1Char(' ')); at > 0; at = caption.indexOf(QLatin1Char(' '), at + 1)) {
        const QString first = caption.left(at), second = caption.mid(at + 1);
        const int width =
            qMax(fontMetrics().horizontalAdvance(first), fontMetrics().horizontalAdvance(second));
        if (width < bestWidth) {
            bestWidth = width;
            best = first + QLatin1Char('\n') + second;
        }
    }
    return best;
}

QSize HButton::sizeFor(const QString &caption) const
{
    // As QPushButton measures its caption, for any caption.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = caption;
    QSize content = fontMetrics().size(Qt::TextShowMnemonic, caption);
    if (!icon().isNull()) {
        content.rwidth() += iconSize().width() + 4;
        content.setHeight(qMax(content.height(), iconSize().height()));
    }
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

QString HButton::shownText() const
{
    if (!wrapAllowed() || width() >= sizeFor(text()).width())
        return text();
    return wrappedText();
}

QSize HButton::sizeHint() const
{
    QSize size = QPushButton::sizeHint();
    QFont bold = font();
    bold.setBold(true);
    const int extra = QFontMetrics(bold).horizontalAdvance(text()) - fontMetrics().horizontalAdvance(text());
    // A font whose bold form is no wider must not shrink the hint.
    size.rwidth() += qMax(0, extra);
    // As tall as the two lines it may wrap into, so the row keeps its height.
    if (wrapAllowed())
        size.setHeight(qMax(size.height(), sizeFor(wrappedText()).height()));
    return size;
}

QSize HButton::minimumSizeHint() const
{
    if (!wrapAllowed())
        return QPushButton::minimumSizeHint();
    return QSize(sizeFor(wrappedText()).width(), sizeHint().height());
}

void HButton::paintEvent(QPaintEvent *event)
{
    const QString caption = shownText();
    if (!(m_flags & 0x01) && caption == text()) {
        QPushButton::paintEvent(event);
        return;
    }
    if (!(m_flags & 0x01)) {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = caption;
        painter.drawControl(QStyle::CE_PushButton, option);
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
    option.text = caption;
    option.palette.setColor(QPalette::Button, attention);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const int frame = this->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    // The inset of frame + 1 leaves the bevel's border visible; the fill has to come before the
    // label, which it would cover otherwise.
    painter.fillRect(rect().adjusted(frame + 1, frame + 1, -frame - 1, -frame - 1), attention);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    // The option still holds the metrics of the normal font, while the painter now draws bold; the
    // style may lay the label out by them.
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

#include "framework/HButton.h"

#include "framework/IconSet.h"
#include "framework/StyleSet.h"

#include <QPaintEvent>
#include <QPainter>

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

void HButton::paintEvent(QPaintEvent *event)
{
    if (m_flags & 0x01) {
        QPainter painter(this);
        const StyleSet *style = StyleSet::instance();
        painter.fillRect(event->rect(), style ? style->colorAttention : QColor(255, 163, 26));
    }
    QPushButton::paintEvent(event);
}

/*
 * Paints the caption bar itself and places the child by hand, without a layout: once in setWidget
 * and again on each resize. The bar height is read from the style set only at construction.
 */
#include "framework/HWidgetHeader.h"

#include "framework/FontHandler.h"
#include "framework/HeaderPainting.h"
#include "framework/StyleSet.h"

#include <QPainter>
#include <QResizeEvent>

namespace {
int styleHeaderHeight()
{
    const StyleSet *style = StyleSet::instance();
    return style ? style->headerHeight : 30;
}
} // namespace

HWidgetHeader::HWidgetHeader(const QString &title, QWidget *parent)
    : QWidget(parent), m_barHeight(styleHeaderHeight() - 1), m_title(title)
{
    setMinimumHeight(styleHeaderHeight());
    setFont(FontHandler::instance().headerFont);
}

void HWidgetHeader::setWidget(QWidget *w)
{
    m_child = w;
    if (m_child) {
        m_child->move(0, m_barHeight);
        m_child->resize(width(), height() - m_barHeight);
    }
}

void HWidgetHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The rectangle includes its bottom row: a header height of 30 gives m_barHeight 29 and rows 0
    // to 29. The child starts at row 29 and covers that last one.
    paintHeaderBar(&painter, this, QRect(QPoint(0, 0), QPoint(width() - 1, m_barHeight)), m_title);
}

void HWidgetHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_child) {
        m_child->move(0, m_barHeight);
        m_child->resize(width(), height() - m_barHeight);
    }
}

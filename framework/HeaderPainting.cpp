/*
 * Draws through the widget's own style, so bars and frames match its other controls. Options take
 * their state and palette from the widget.
 */
#include "framework/HeaderPainting.h"

#include <QFrame>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QWidget>

void paintBoxFrame(QPainter *painter, QWidget *widget, const QRect &rect)
{
    QStyleOptionFrame frame;
    frame.initFrom(widget);
    // Must follow initFrom, which sets the rectangle to the whole widget.
    frame.rect = rect;
    frame.lineWidth = 1;
    frame.midLineWidth = 0;
    frame.frameShape = QFrame::Box;
    widget->style()->drawPrimitive(QStyle::PE_Frame, &frame, painter, widget);
}

void paintHeaderBar(QPainter *painter, QWidget *widget, const QRect &rect, const QString &caption)
{
    QStyleOptionHeader header;
    header.initFrom(widget);
    header.rect = rect;
    header.text = caption;
    header.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    widget->style()->drawControl(QStyle::CE_Header, &header, painter, widget);
    // Clipping is still off on return, so a caller that needs it must set it again.
    painter->setClipping(false);
    paintBoxFrame(painter, widget, rect);
}

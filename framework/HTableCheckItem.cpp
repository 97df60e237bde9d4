/*
 * Lets the standard delegate draw the cell, then adds a filled square to a checked one. Its colour
 * comes from the registered source, or else from the style set, with black as the last resort.
 */
#include "framework/HTableCheckItem.h"

#include "framework/StyleSet.h"

#include <QPainter>

namespace {
HTableCheckItem::ColorSource &colorSource()
{
    static HTableCheckItem::ColorSource source;
    return source;
}
} // namespace

HTableCheckItem::HTableCheckItem(QObject *parent) : QStyledItemDelegate(parent) {}

void HTableCheckItem::setColorSource(const ColorSource &source)
{
    colorSource() = source;
}

QColor HTableCheckItem::channelColor(int channel)
{
    if (colorSource())
        return colorSource()(channel);
    const StyleSet *style = StyleSet::instance();
    if (!style || style->graphColors.isEmpty() || channel < 0)
        return QColor(Qt::black);
    // With 5 colours, channel 7 takes 7 % 5 = 2. Negative channels must not get here, as their
    // remainder could be a negative index.
    return style->graphColors.at(channel % style->graphColors.size());
}

QSize HTableCheckItem::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index) + QSize(squareRoom, 0);
}

void HTableCheckItem::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (index.row() < 0 || index.column() < 0 || index.data(Qt::CheckStateRole).toInt() != Qt::Checked)
        return;
    const QRect r = option.rect;
    const int centre = r.top() + r.height() / 2;
    QRect square;
    // QRect edges are inclusive: with r.right() at 99 the square spans 85 to 94, ten pixels,
    // within the 16 that sizeHint adds.
    square.setLeft(r.right() - 14);
    square.setRight(r.right() - 5);
    square.setTop(centre - 5);
    square.setBottom(centre + 4);
    painter->save();
    painter->setBrush(channelColor(index.data(Qt::UserRole + 3).toInt()));
    painter->drawRect(square);
    painter->restore();
}

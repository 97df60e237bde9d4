#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Paints a checked cell with a small square in its channel's colour
// (channel number in Qt::UserRole + 3).
class HTableCheckItem : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit HTableCheckItem(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // The channel square and its margins at the item's right edge.
    static constexpr int squareRoom = 16;

    // The item's own size and room for the channel square at its right edge.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Colour of a channel; the channel table registers its own. Until then the
    // style set's graph colours are used in turn.
    using ColorSource = std::function<QColor(int channel)>;
    static void setColorSource(const ColorSource &source);
    static QColor channelColor(int channel);
};

#pragma once

#include <QStyledItemDelegate>

// Paints cells whose key (Qt::UserRole + 1, signed 8-bit) is not negative as
// push buttons captioned with Qt::UserRole + 2, and reports a click on one.
class HTablePressItem : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit HTablePressItem(QObject *parent = nullptr);

    // A disabled delegate paints greyed buttons and ignores the mouse.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // Key of the button shown pressed; 255 = none.
    uchar pressedKey() const { return m_pressedKey; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void buttonPressed(qint8 key);

private:
    uchar m_pressedKey = 255;
    bool m_enabled = true;
};

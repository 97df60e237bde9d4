#pragma once

#include <QStyledItemDelegate>

// Editing a cell shows its Qt::UserRole + 4 text in a word-wrapping label over
// it; cells with an empty text get no editor.
class HTableInfoItem : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit HTableInfoItem(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

signals:
    void signalChange();
};

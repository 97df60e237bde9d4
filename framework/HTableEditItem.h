#pragma once

#include <QStyledItemDelegate>

// Edits the HParameter a cell carries (Qt::UserRole) with a label-less PrField;
// read-only parameters and cells without one get no editor.
class HTableEditItem : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit HTableEditItem(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

signals:
    // A value was written into the parameter (delivered after the edit).
    void signalChange();
};

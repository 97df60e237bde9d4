#pragma once

#include <QStyledItemDelegate>

// Edits the HParameter a cell carries (Qt::UserRole) with a label-less PrField;
// read-only parameters and cells without one get no editor. Each value the
// user applies is reported to the model as EditedRole on the cell.
class HTableEditItem : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit HTableEditItem(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    // The field fills itself from the parameter and writes into it: the model's
    // data is neither read into the editor nor written from it.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // Applies what was typed and not yet applied (Return or a click on
    // another cell closes the editor before its own edit ends).
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    // A value was written into the parameter (delivered after the edit).
    void signalChange();
};

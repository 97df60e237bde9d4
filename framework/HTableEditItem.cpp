/*
 * Opens a field directly on the parameter whose pointer the cell carries, so the usual copying
 * between model and editor is replaced by the field's own writes. A change is reported twice: at
 * once to the model, and later through signalChange.
 */
#include "framework/HTableEditItem.h"

#include "framework/EditField.h"
#include "framework/HAbstractTableModel.h"
#include "framework/HParameter.h"
#include "framework/PrField.h"

HTableEditItem::HTableEditItem(QObject *parent) : QStyledItemDelegate(parent) {}

QWidget *HTableEditItem::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                      const QModelIndex &index) const
{
    const QVariant data = index.data(Qt::UserRole);
    if (!data.canConvert<void *>())
        return nullptr;
    auto *p = static_cast<HParameter *>(data.value<void *>());
    if (!p || !p->isEditable())
        return nullptr;
    auto *field = new PrField(p, parent, 2);
    // Queued, so that signalChange comes after the direct connection below has already marked the
    // cell as edited.
    connect(field, &PrField::changed, this, &HTableEditItem::signalChange, Qt::QueuedConnection);
    // The model learns of the edit itself, not only of a changed value: a value
    // typed equal to the one shown is the user's all the same.
    const QPersistentModelIndex cell(index);
    // The persistent index follows the cell when rows move and turns invalid when its row is
    // removed, in which case the report is dropped.
    connect(field, &PrField::changed, this, [cell] {
        if (cell.isValid())
            const_cast<QAbstractItemModel *>(cell.model())->setData(cell, true, EditedRole);
    });
    connect(field, &PrField::signalShow, field, &PrField::selectAll, Qt::QueuedConnection);
    return field;
}

void HTableEditItem::setEditorData(QWidget *, const QModelIndex &) const {}

void HTableEditItem::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const
{
    if (auto *field = qobject_cast<PrField *>(editor))
        field->editor()->applyPending();
}

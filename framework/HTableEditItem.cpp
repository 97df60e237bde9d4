#include "framework/HTableEditItem.h"

#include "framework/EditField.h"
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
    connect(field, &PrField::changed, this, &HTableEditItem::signalChange, Qt::QueuedConnection);
    connect(field, &PrField::signalShow, field, &PrField::selectAll, Qt::QueuedConnection);
    return field;
}

void HTableEditItem::setEditorData(QWidget *, const QModelIndex &) const {}

void HTableEditItem::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const
{
    if (auto *field = qobject_cast<PrField *>(editor))
        field->editor()->applyPending();
}

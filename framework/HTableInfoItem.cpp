/*
 * Uses the editor mechanism for display only: the label takes the editor's place over the cell,
 * and its filled background keeps the cell's own drawing from showing through.
 */
#include "framework/HTableInfoItem.h"

#include <QLabel>

HTableInfoItem::HTableInfoItem(QObject *parent) : QStyledItemDelegate(parent) {}

QWidget *HTableInfoItem::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                      const QModelIndex &index) const
{
    const QString text = index.data(Qt::UserRole + 4).toString();
    if (text.isEmpty())
        return nullptr;
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(true);
    return label;
}

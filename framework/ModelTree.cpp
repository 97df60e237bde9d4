/*
 * Presents a tree of ModelTreeItems to Qt's views. index() stores the item's address in the
 * QModelIndex, itemOf() takes it out again, and the other methods work from that item. The root
 * has no index of its own: going down, an invalid index stands for it, and going up, parent()
 * turns it back into an invalid index.
 */
#include "framework/ModelTree.h"

#include "framework/FontHandler.h"

ModelTreeItem::ModelTreeItem(ModelTreeItem *parent) : m_parent(parent) {}

ModelTreeItem::~ModelTreeItem()
{
    clearChildren();
}

ModelTreeItem *ModelTreeItem::child(int row) const
{
    if (row < 0 || row >= m_children.size())
        return nullptr;
    return m_children.at(row);
}

int ModelTreeItem::row() const
{
    if (!m_parent)
        return 0;
    return m_parent->m_children.indexOf(const_cast<ModelTreeItem *>(this));
}

// The item's own parent pointer is not touched, so the item must have been constructed with this
// one as parent; row() and ModelTree::parent() rely on it.
void ModelTreeItem::appendChild(ModelTreeItem *item)
{
    if (item)
        m_children.append(item);
}

void ModelTreeItem::clearChildren()
{
    // The list is emptied before the children are deleted, so a child's destructor that looks at
    // its parent finds no half-deleted siblings.
    const QList<ModelTreeItem *> children = m_children;
    m_children.clear();
    qDeleteAll(children);
}

// ---------------------------------------------------------------------------

ModelTree::ModelTree(QObject *parent) : QAbstractItemModel(parent) {}

ModelTreeItem *ModelTree::itemOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<ModelTreeItem *>(index.internalPointer()) : nullptr;
}

QModelIndex ModelTree::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex() checks against rowCount() and columnCount(), so a column other than 0 ends here.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    ModelTreeItem *parentItem = parent.isValid() ? itemOf(parent) : root;
    if (!parentItem)
        return QModelIndex();
    ModelTreeItem *child = parentItem->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex ModelTree::parent(const QModelIndex &index) const
{
    ModelTreeItem *item = itemOf(index);
    if (!item)
        return QModelIndex();
    ModelTreeItem *parentItem = item->parent();
    if (!parentItem || parentItem == root)
        return QModelIndex();
    // The column is 0 because rowCount() gives children to column 0 alone.
    return createIndex(parentItem->row(), 0, parentItem);
}

int ModelTree::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    ModelTreeItem *item = parent.isValid() ? itemOf(parent) : nullptr;
    if (!item)
        item = root;
    return item ? item->childCount() : 0;
}

int ModelTree::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ModelTree::data(const QModelIndex &index, int role) const
{
    ModelTreeItem *item = itemOf(index);
    if (item && role == Qt::UserRole)
        return item->id();
    return QVariant();
}

QVariant ModelTree::headerData(int, Qt::Orientation orientation, int role) const
{
    if (role == Qt::FontRole)
        return FontHandler::instance().headerFont;
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && root)
        return root->text();
    return QVariant();
}

void ModelTree::collect(const QModelIndex &parent, QModelIndexList &out) const
{
    const int n = rowCount(parent);
    for (int r = 0; r < n; ++r) {
        const QModelIndex i = index(r, 0, parent);
        if (!i.isValid())
            continue;
        out.append(i);
        collect(i, out);
    }
}

QModelIndexList ModelTree::indexList() const
{
    QModelIndexList out;
    collect(QModelIndex(), out);
    return out;
}

#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>

// A node of a ModelTree: type, id, text and owned children.
class ModelTreeItem {
public:
    explicit ModelTreeItem(ModelTreeItem *parent = nullptr);
    // Deletes every child.
    virtual ~ModelTreeItem();

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    ModelTreeItem *parent() const { return m_parent; }

    // The children, for the owner to fill (they are deleted with this item).
    QList<ModelTreeItem *> &children() { return m_children; }
    const QList<ModelTreeItem *> &children() const { return m_children; }
    // Null when row is outside the list.
    ModelTreeItem *child(int row) const;
    int childCount() const { return m_children.size(); }
    // Position among the parent's children; 0 without a parent, -1 when not found.
    int row() const;
    // Takes ownership.
    void appendChild(ModelTreeItem *item);
    // Deletes every child and empties the list.
    void clearChildren();

private:
    Q_DISABLE_COPY(ModelTreeItem)
    int m_type = -1;
    int m_id = -1;
    QList<ModelTreeItem *> m_children;
    ModelTreeItem *m_parent;
    QString m_text;
};

// One-column tree model over ModelTreeItems. The derived model creates the
// root (its text is the header) and deletes it in its own destructor.
class ModelTree : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ModelTree(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Qt::UserRole: the item's id; invalid otherwise.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Font role: the header font; horizontal display: the root's text.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Every index of the tree, depth first, each item before its children.
    QModelIndexList indexList() const;

    // The item of an index (null for an invalid one).
    static ModelTreeItem *itemOf(const QModelIndex &index);

protected:
    ModelTreeItem *root = nullptr;

private:
    void collect(const QModelIndex &parent, QModelIndexList &out) const;
};

/*
 * Behaves as an empty one-column list until a subclass overrides count(), which the row count and
 * the row check go through.
 */
#include "framework/HListModel.h"

#include <QMutexLocker>

HListModel::HListModel(QObject *parent) : QAbstractListModel(parent) {}

int HListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int HListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

bool HListModel::isValidRow(int row) const
{
    return row >= 0 && row < count();
}

bool HListModel::isEmpty() const
{
    return true;
}

int HListModel::maxCount() const
{
    return 0;
}

int HListModel::count() const
{
    return 0;
}

bool HListModel::hookA()
{
    return false;
}

bool HListModel::hookB()
{
    return false;
}

void HListModel::setModified(bool on)
{
    // QMutex is not recursive: a thread that already holds lock() would block here for good.
    QMutexLocker locker(&m_mutex);
    m_modified = on;
}

void HListModel::resetModel()
{
    beginResetModel();
    endResetModel();
}

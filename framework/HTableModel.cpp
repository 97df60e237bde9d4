/*
 * A base that is empty by itself: rowCount and isValidRow go through the virtual count(), so a
 * subclass that overrides count() changes both.
 */
#include "framework/HTableModel.h"

#include <QMutexLocker>

HTableModel::HTableModel(QObject *parent) : QAbstractTableModel(parent) {}

int HTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int HTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

bool HTableModel::isValidRow(int row) const
{
    return row >= 0 && row < count();
}

bool HTableModel::isEmpty() const
{
    return true;
}

int HTableModel::maxCount() const
{
    return 0;
}

int HTableModel::count() const
{
    return 0;
}

bool HTableModel::hookA()
{
    return false;
}

bool HTableModel::hookB()
{
    return false;
}

// The mutex is not recursive: calling this between lock() and unlock() on the same thread would
// deadlock.
void HTableModel::setModified(bool on)
{
    QMutexLocker locker(&m_mutex);
    m_modified = on;
}

void HTableModel::resetModel()
{
    beginResetModel();
    endResetModel();
}

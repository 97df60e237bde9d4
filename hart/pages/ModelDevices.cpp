/*
 * Keeps the found devices in a flat list model with a single shared instance. Adding, removing and
 * clearing rows happens under the mutex and as a full model reset; one row can carry the selected
 * flag, and later calls find the chosen device by that flag. Views get the fields through the
 * custom roles, not through the display text.
 */
#include "hart/pages/ModelDevices.h"

#include "hart/ui/kit/UiStyle.h"

#include <QMutexLocker>
#include <QPointer>
#include <QSize>

namespace NavuHart {

namespace {

// Turns null by itself when the parent deletes the model, so instance() then returns null and
// create() can make a new one.
QPointer<ModelDevices> g_devices;

} // namespace

HListModel::HListModel(QObject *parent) : QAbstractListModel(parent) {}

int HListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int HListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

void HListModel::setModified(bool modified)
{
    QMutexLocker lock(&m_mutex);
    m_modified = modified;
}

void HListModel::resetModel()
{
    beginResetModel();
    endResetModel();
}

void ModelDevices::create(QObject *parent)
{
    if (!g_devices)
        g_devices = new ModelDevices(parent);
}

ModelDevices *ModelDevices::instance()
{
    return g_devices.data();
}

ModelDevices::ModelDevices(QObject *parent) : HListModel(parent) {}

ModelDevices::~ModelDevices()
{
    qDeleteAll(m_items);
}

QVariant ModelDevices::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !isValidRow(index.row()))
        return QVariant();
    const DeviceItem *item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString();
    case Qt::SizeHintRole:
        return QSize(0, UiMetrics::instance()->rowHeight);
    case SelectedRole:
        return item->selected;
    case NameRole:
        return item->name;
    case AddressRole:
        // The stored byte is shown as a signed number: 0 to 127 appear unchanged, while the
        // default 255 appears as -1.
        return QString::number(int(qint8(item->address)));
    case IdRole:
        return item->id;
    default:
        return QVariant();
    }
}

QVariant ModelDevices::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

void ModelDevices::addDevice(const QString &name, int address, const QString &id)
{
    // A full list drops the new device without a signal.
    if (count() >= maximumCount())
        return;
    {
        QMutexLocker lock(&m_mutex);
        beginResetModel();
        m_items.append(new DeviceItem{name, id, uchar(address), false});
        endResetModel();
    }
    // Called after the inner block has released the lock: setModified() takes the same
    // non-recursive mutex and would deadlock inside it.
    setModified(true);
}

void ModelDevices::clear()
{
    {
        QMutexLocker lock(&m_mutex);
        beginResetModel();
        qDeleteAll(m_items);
        m_items.clear();
        endResetModel();
    }
    setModified(true);
}

void ModelDevices::removeDevice(int row)
{
    if (!isValidRow(row))
        return;
    {
        QMutexLocker lock(&m_mutex);
        beginResetModel();
        delete m_items.takeAt(row);
        endResetModel();
    }
    setModified(true);
}

void ModelDevices::select(int row)
{
    if (!isValidRow(row))
        return;
    for (int i = 0; i < m_items.size(); ++i)
        m_items.at(i)->selected = i == row;
}

void ModelDevices::setSelectedAddress(int address)
{
    int row = -1;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_items.size(); ++i) {
            if (m_items.at(i)->selected) {
                m_items.at(i)->address = uchar(address);
                row = i;
                break;
            }
        }
    }
    if (row < 0)
        return;
    // Sent once the mutex is free, so a slot run directly by the signal may call selectedDevice(),
    // which locks it.
    emit dataChanged(index(row), index(row));
    setModified(true);
}

DeviceItem ModelDevices::selectedDevice()
{
    QMutexLocker lock(&m_mutex);
    for (const DeviceItem *item : qAsConst(m_items)) {
        if (item->selected)
            return *item;
    }
    // Without a selection the caller gets empty texts and address 255; hasSelectedDevice() tells
    // the two cases apart.
    return DeviceItem();
}

bool ModelDevices::hasSelectedDevice() const
{
    for (const DeviceItem *item : m_items) {
        if (item->selected)
            return true;
    }
    return false;
}

} // namespace NavuHart

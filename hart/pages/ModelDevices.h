/*
 * Declares a list model base that carries a mutex, and the device list built on it. The base
 * derives row validity and rowCount() from the virtual count(), so a subclass that supplies its
 * own count gets both. Between lock() and unlock() the same thread must not call methods that take
 * the mutex themselves, such as addDevice() or selectedDevice().
 */
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMutex>
#include <QString>

// The list of HART devices the last search found, one row per answering polling
// address, and its small list-model base.
namespace NavuHart {

class HListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit HListModel(QObject *parent = nullptr);

    virtual bool isValidRow(int row) const { return row >= 0 && row < count(); }
    virtual bool isEmpty() const { return true; }
    virtual int maximumCount() const { return 0; }
    virtual int count() const { return 0; }
    virtual bool isFiltered() const { return false; }
    virtual bool isSorted() const { return false; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    void setModified(bool modified);
    bool isModified() const { return m_modified; }
    void resetModel();

protected:
    QMutex m_mutex;

private:
    bool m_modified = false;
};

struct DeviceItem {
    QString name;
    QString id;
    // Also what selectedDevice() reports when no row is selected.
    uchar address = 255;
    bool selected = false;
};

class ModelDevices : public HListModel {
    Q_OBJECT
public:
    enum Role {
        SelectedRole = Qt::UserRole,
        // The fields are read by these roles; DisplayRole yields an empty text.
        NameRole = Qt::UserRole + 1,
        AddressRole = Qt::UserRole + 2,
        IdRole = Qt::UserRole + 3,
    };

    static void create(QObject *parent);
    static ModelDevices *instance();
    ~ModelDevices() override;

    bool isEmpty() const override { return m_items.isEmpty(); }
    // addDevice() refuses a seventeenth row.
    int maximumCount() const override { return 16; }
    int count() const override { return m_items.size(); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void addDevice(const QString &name, int address, const QString &id);
    void clear();
    void removeDevice(int row);
    void select(int row);
    // The chosen device answers at another polling address now (its address was written).
    void setSelectedAddress(int address);
    DeviceItem selectedDevice();
    bool hasSelectedDevice() const;

private:
    explicit ModelDevices(QObject *parent);

    // Owned through plain pointers, which removeDevice(), clear() and the destructor delete; a
    // pointer taken from the list must not be kept past them.
    QList<DeviceItem *> m_items;
};

} // namespace NavuHart

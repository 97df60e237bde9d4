#pragma once

#include <QAbstractListModel>
#include <QMutex>

// List model base for lists filled by worker threads: a mutex, a modified
// flag and a row height.
class HListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit HListModel(QObject *parent = nullptr);

    // count() rows (none under a valid parent); one column.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;

    virtual bool isValidRow(int row) const;
    virtual bool isEmpty() const;
    virtual int maxCount() const;
    virtual int count() const;
    virtual bool hookA();
    virtual bool hookB();
    // Stores the flag under the mutex.
    virtual void setModified(bool on);

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool isModified() const { return m_modified; }
    void resetModel();
    int rowHeight() const { return m_rowHeight; }

protected:
    QMutex m_mutex;
    bool m_modified = false;
    int m_rowHeight = 45;
};

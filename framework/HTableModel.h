#pragma once

#include <QAbstractTableModel>
#include <QMutex>

// Table model base for tables filled by worker threads: a modified flag, a
// mutex and a row height.
class HTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HTableModel(QObject *parent = nullptr);

    // count() rows (none under a valid parent); one column.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;

    virtual bool isValidRow(int row) const;
    virtual bool isEmpty() const;
    virtual int maxCount() const;
    virtual int count() const;
    // Stores the flag under the mutex.
    virtual void setModified(bool on);
    virtual bool hookA();
    virtual bool hookB();

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool isModified() const { return m_modified; }
    void resetModel();
    int rowHeight() const { return m_rowHeight; }

protected:
    bool m_modified = false;
    QMutex m_mutex;
    int m_rowHeight = 45;
};

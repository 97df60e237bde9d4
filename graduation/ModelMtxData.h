#pragma once

#include "framework/HAbstractTableModel.h"
#include "graduation/MtxSensorRecord.h"

#include <QMutex>
#include <QString>
#include <QVector>

class DeviceMtx32;

// One sensor row of the meter's coefficient table.
struct MtxSensorRow {
    QString serial; // the 48-bit id, unsigned decimal
    float coeffA = 0;
    float coeffB = 0;
    float coeffC = 0;
    float appliedA = 0;
    float appliedB = 0;
    float appliedC = 0;
    bool applied = false;
    // The applied coefficients are to be written and the meter has not taken
    // them yet: the row shows what the meter holds until its write's read-back.
    bool pending = false;
};

// The meter's sensors with their coefficients A, B, C, one row a slot. Rows
// applied from the graduation records are light when the meter holds exactly
// the applied values, red when not. Lives in the GUI thread; the meter's
// worker reads the coefficients to send from a snapshot taken at each change.
class ModelMtxData : public HAbstractTableModel {
    Q_OBJECT

public:
    ModelMtxData(DeviceMtx32 *device, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The rows, changed by the coefficient application between setResetting(true) and (false).
    QVector<MtxSensorRow> &rows() { return m_rows; }
    const QVector<MtxSensorRow> &rows() const { return m_rows; }
    void setResetting(bool begin);

    // Takes the rows from the meter's images, none marked as written: what the
    // meter holds, as before a write was begun (GUI thread).
    void loadFromDevice();
    // No row is marked as written (a new link, a plain read).
    void forgetApplied();
    // Takes the rows from the records of a read (GUI thread). The written marks
    // stay on the rows whose sensor stayed (a write's read-back), or all go (a
    // plain read).
    enum Marks { KeepMarks, ClearMarks };
    void loadRecords(const MtxSensorRecords &records, Marks marks = KeepMarks);
    // The rows as last changed, each marked when its coefficients came from a
    // record (any thread: from the snapshot).
    MtxSensorRecords rowsToWrite() const;
    // A write failed: the applied rows' coefficients are no longer known (NaN,
    // shown as "-") until the next read (GUI thread).
    void markWriteFailed();

private:
    void takeSnapshot();

    DeviceMtx32 *device;
    QVector<MtxSensorRow> m_rows;
    mutable QMutex snapshotLock;
    MtxSensorRecords snapshot; // the rows' coefficients as last changed
};

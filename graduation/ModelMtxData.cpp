/*
 * Shows the sensor rows as a table and decides their background by comparing the coefficients last
 * read with those applied. A row waiting for its write carries the pending mark; loadRecords turns
 * that into applied once the read-back arrives, and markWriteFailed does so when none will. The
 * changing methods end by copying the rows into a snapshot under a mutex, so rowsToWrite can serve
 * another thread without touching m_rows.
 */
#include "graduation/ModelMtxData.h"

#include "framework/StyleSet.h"
#include "graduation/DeviceMtx32.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// NaN differs from everything, itself included, so a row whose coefficients became unknown cannot
// pass as matching.
bool differs(float x, float y)
{
    return std::isnan(x) || std::isnan(y) || x != y;
}

// What the meter holds; "-" where it holds no number or it is not known.
QVariant coefficient(float x)
{
    if (!std::isfinite(x))
        return QStringLiteral("-");
    return x;
}

} // namespace

ModelMtxData::ModelMtxData(DeviceMtx32 *device, QObject *parent) : HAbstractTableModel(parent), device(device)
{
    setCellSize(tr("Серийный номер"), 10, 10);
}

int ModelMtxData::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ModelMtxData::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant ModelMtxData::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        if (index.row() >= m_rows.size())
            return QVariant();
        const MtxSensorRow &row = m_rows.at(index.row());
        switch (index.column()) {
        case 0:
            return row.serial;
        case 1:
            return coefficient(row.coeffA);
        case 2:
            return coefficient(row.coeffB);
        case 3:
            return coefficient(row.coeffC);
        default:
            return QVariant();
        }
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole: {
        // Without the applied mark there is nothing to compare, and the empty QVariant leaves the
        // background to the view.
        if (index.row() >= m_rows.size() || !m_rows.at(index.row()).applied)
            return QVariant();
        const MtxSensorRow &row = m_rows.at(index.row());
        // The comparison is exact and one coefficient is enough: applied 1.5, 2, 3 against held
        // 1.5, 2, 3.25 gives red.
        if (differs(row.coeffA, row.appliedA) || differs(row.coeffB, row.appliedB) ||
            differs(row.coeffC, row.appliedC))
            return QColor(Qt::red);
        const StyleSet *style = StyleSet::instance();
        return style ? style->colorBackground4 : QColor(QStringLiteral("#E0F4FC"));
    }
    case Qt::SizeHintRole:
        return cellSize();
    default:
        return QVariant();
    }
}

QVariant ModelMtxData::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Vertical)
            return QString::number(section + 1);
        switch (section) {
        case 0:
            return tr("Серийный номер");
        case 1:
            return tr("A");
        case 2:
            return tr("B");
        case 3:
            return tr("C");
        default:
            break;
        }
    }
    return HAbstractTableModel::headerData(section, orientation, role);
}

bool ModelMtxData::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}

void ModelMtxData::setResetting(bool begin)
{
    if (begin) {
        beginResetModel();
        return;
    }
    // The snapshot comes before endResetModel, so a slot that runs on the reset signal and calls
    // rowsToWrite already gets the new rows.
    takeSnapshot();
    endResetModel();
}

void ModelMtxData::loadFromDevice()
{
    loadRecords(device->readSensors(), ClearMarks);
}

void ModelMtxData::loadRecords(const MtxSensorRecords &records, Marks marks)
{
    beginResetModel();
    // Resizing keeps the marks and applied values of the slots that remain. An added slot has an
    // empty serial, so the comparison below treats it as a new sensor.
    m_rows.resize(records.size());
    for (int i = 0; i < records.size(); ++i) {
        const MtxSensorRecord &r = records.at(i);
        MtxSensorRow &row = m_rows[i];
        const QString serial = QString::number(r.id);
        if (marks == ClearMarks)
            row.applied = row.pending = false;
        if (serial != row.serial) {
            // Another sensor sits in this slot now.
            row.serial = serial;
            row.applied = row.pending = false;
        }
        // A write's read-back: what was to be written is now compared with what the meter holds.
        if (row.pending) {
            row.applied = true;
            row.pending = false;
        }
        row.coeffA = r.a;
        row.coeffB = r.b;
        row.coeffC = r.c;
    }
    takeSnapshot();
    endResetModel();
}

void ModelMtxData::forgetApplied()
{
    // With no marks to clear the reset is skipped, which would otherwise cost the views their
    // selection.
    if (std::none_of(m_rows.cbegin(), m_rows.cend(),
                     [](const MtxSensorRow &row) { return row.applied || row.pending; }))
        return;
    beginResetModel();
    for (MtxSensorRow &row : m_rows)
        row.applied = row.pending = false;
    takeSnapshot();
    endResetModel();
}

void ModelMtxData::markWriteFailed()
{
    beginResetModel();
    for (MtxSensorRow &row : m_rows) {
        if (!row.applied && !row.pending)
            continue; // sent as read: the meter holds it whatever happened
        row.applied = true;
        row.pending = false;
        // NaN shows as "-" and differs from any applied value, so the row stays red until a read
        // replaces it.
        row.coeffA = row.coeffB = row.coeffC = std::numeric_limits<float>::quiet_NaN();
    }
    takeSnapshot();
    endResetModel();
}

void ModelMtxData::takeSnapshot()
{
    MtxSensorRecords records;
    records.reserve(m_rows.size());
    for (const MtxSensorRow &row : qAsConst(m_rows)) {
        // A pending row still displays the meter's old values, so the values to send are taken
        // from the applied fields instead.
        if (row.pending)
            records.append(
                MtxSensorRecord{row.serial.toULongLong(), row.appliedA, row.appliedB, row.appliedC, true});
        else
            records.append(
                MtxSensorRecord{row.serial.toULongLong(), row.coeffA, row.coeffB, row.coeffC, row.applied});
    }
    // The list is built before locking, so a reader in another thread waits just for the
    // assignment.
    QMutexLocker locker(&snapshotLock);
    snapshot = records;
}

MtxSensorRecords ModelMtxData::rowsToWrite() const
{
    QMutexLocker locker(&snapshotLock);
    return snapshot;
}

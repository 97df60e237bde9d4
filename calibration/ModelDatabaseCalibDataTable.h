#pragma once

#include "calibration/CalibRecord.h"
#include "framework/HParameterTableModel.h"

#include <QList>
#include <QVector>

class ParameterDate;
class ParameterString;

// The calibration records of one serial and date as name-value rows: the serial,
// the date, then one row per calibrated range and temperature step found.
class ModelDatabaseCalibDataTable : public HParameterTableModel {
    Q_OBJECT
public:
    struct CalibEntry {
        uchar device = 0;
        uchar signal = 0;
        uchar step = 0;
        ParameterString *value = nullptr;
    };
    struct CalibRow {
        HParameter *parameter = nullptr;
        uchar unit = 0;
        uchar index = 0;
        uchar type = 0;
        uchar signal = 0;
        uchar device = 0;
        QString info;
    };
    static constexpr int EntryCount = 64;

    static void create(QObject *parent);
    static ModelDatabaseCalibDataTable *instance();
    ~ModelDatabaseCalibDataTable() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The records of one selection in their order, each on the row of its range and step; the rows
    // of the selection before are no longer shown. A record of no known range adds no row.
    void loadRecords(const QVector<CalibRecord> &records);
    void setLoaded(bool loaded);
    void setDetailsShown(bool shown);
    bool isLoaded() const { return m_loaded; }
    const CalibRow *rowAt(int index) const;
    int shownCount() const { return m_shownRows.size(); }
    // The rows of the loaded records in load order, whether shown or not.
    QList<CalibRow> loadedRows() const;

    // Unit of a record's range; empty for a pair without one.
    static QString unitText(uchar device, uchar signal);

signals:
    void signalLoadFinish();

private:
    explicit ModelDatabaseCalibDataTable(QObject *parent);
    void addEntry(uchar device, uchar signal, uchar step, const QString &caption);
    void rebuildShownRows();
    // Puts the record's value on its entry; false when no entry is of its range and step.
    bool takeRecord(const CalibRecord &record);
    QString valueText(const CalibRecord &record) const;

    ParameterString *m_serial = nullptr;
    ParameterDate *m_date = nullptr;
    CalibEntry m_entries[EntryCount];
    int m_entryCount = 0;
    bool m_loaded = false;
    bool m_detailsShown = true;
    QList<CalibRow> m_catalogue;
    QList<CalibRow *> m_shownRows;
    QList<CalibEntry *> m_loadedEntries;
    QString m_cellSample; // the name the cell size was last fitted to
    bool m_cellSampleSet = false;
};

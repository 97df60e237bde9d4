#pragma once

#include "framework/HAbstractTableModel.h"
#include "framework/HParameter.h"
#include "graduation/GrRecord.h"
#include "graduation/GradFilter.h"

#include <QList>
#include <QSize>
#include <QStringList>

class QSqlQuery;

// One row of the serial list.
struct SerialRow {
    QString serial;
    bool checked = false;
};

// The graduation records in table_grad of "grad.db" and the checkable list of
// the serials they hold, narrowed by a filter. Every statement runs in the GUI
// thread with its values bound.
class ModelDatabaseList : public HAbstractTableModel {
    Q_OBJECT
public:
    static void create(QObject *parent);
    // Null before create().
    static ModelDatabaseList *instance();

    explicit ModelDatabaseList(QObject *parent = nullptr);
    ~ModelDatabaseList() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Opens "grad.db" (once per process) and creates table_grad when missing.
    static bool openDatabase();
    static bool insertRecord(const GrRecord &record);
    // Whether the file holds a record of the same sensor, coefficients and
    // points (whenever it was stored) in *stored; false when it cannot be read.
    static bool holdsRecord(const GrRecord &record, bool *stored);
    // The current row of query into record; a NULL or text real reads as NaN. False,
    // record unchanged, when the serial or stamp is no whole number.
    static bool readRecord(GrRecord &record, const QSqlQuery &query);
    static bool deleteSerial(const QString &serial);

    bool readSerials();
    // Empty text, "все сенсоры": every serial; digits: the serials containing
    // them; otherwise an expression (GradFilter.h). A text the grammar or the
    // database refuses leaves no filter, lists every serial and emits
    // signalFilterRefused; returns false then.
    bool setFilter(const QString &text);
    bool hasFilter() const { return m_filterKind != FilterNone; }
    // The text shown to the user when a filter is refused.
    static QString filterRefusedText();

    bool readDates(const QString &serial);
    // The record of the current serial at the chosen date; false without one.
    bool selectedRecord(GrRecord *out);
    // The newest record of the serial; false (out unchanged) without one. `failed`
    // tells a file that could not be read (busy or damaged, told to the user) from
    // a serial without a record.
    bool readLastRecord(const QString &serial, GrRecord *out, bool *failed = nullptr);
    // The newest record of each checked serial, in row order; stops at the
    // first serial without one (false).
    bool checkedRecords(QList<GrRecord> *out);
    bool deleteDate(const QString &serial, uchar dateIndex);

    // The chosen record into a record view (setLoaded(bool), loadRecord(const
    // GrRecord &)); without one the view is told it holds nothing.
    template <class View> bool loadSelectedRecord(View *view)
    {
        GrRecord record;
        if (!selectedRecord(&record)) {
            view->setLoaded(false);
            return false;
        }
        view->loadRecord(record);
        return true;
    }
    // The newest record of each checked serial into a table (clear(),
    // beginEndReset(bool), addRecord(const GrRecord &)), inside one reset; stops
    // at the first serial without one, keeping those before it.
    template <class Table> bool loadCheckedRecords(Table *target)
    {
        target->clear();
        target->beginEndReset(true);
        bool ok = true;
        for (const QString &serial : checkedSerials()) {
            GrRecord record;
            if (!readLastRecord(serial, &record)) {
                ok = false;
                break;
            }
            target->addRecord(record);
        }
        target->beginEndReset(false);
        return ok;
    }

    QModelIndex currentSerialIndex() const;
    const QList<SerialRow> &serials() const { return m_rows; }
    QString currentSerial() const { return m_currentSerial; }
    ParameterEnum *dateChoice() const { return m_dateChoice; }
    const QList<qint64> &dateTimes() const { return m_dateTimes; }
    QStringList *filterPresets() { return &m_presets; }
    QStringList *completerWords() { return &m_completerWords; }
    QStringList checkedSerials() const;
    int checkedCount() const;
    int uncheckedCount() const;
    void setAllChecked(bool on);
    void beginEndReset(bool begin);

signals:
    void signalUpdateCheckstate();
    void signalReadModel();
    void signalFilterRefused();

private:
    enum FilterKind { FilterNone, FilterNumber, FilterExpression };
    void clearFilter();

    QList<SerialRow> m_rows;
    QList<EnumItem> m_dateItems;
    QList<qint64> m_dateTimes;
    QStringList m_completerWords;
    QStringList m_presets;
    ParameterEnum *m_dateChoice = nullptr;
    QString m_currentSerial;
    FilterKind m_filterKind = FilterNone;
    QString m_filterNumber;
    GradFilter m_filter;
};

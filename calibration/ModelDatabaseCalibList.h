#pragma once

#include "calibration/CalibRecord.h"
#include "calibration/CalibrationRecordStore.h"
#include "calibration/PendingCalibRecords.h"
#include "framework/HAbstractTableModel.h"
#include "framework/HParameter.h"

#include <QList>
#include <QMutex>
#include <QSize>
#include <QStringList>

class QSqlQuery;
class QTimer;

// The calibration records of "grad.db" (table table_calib): the serials found in
// the table (with a filter), the dates of the current serial, the records of the
// chosen date for the detail table, and the queue through which the calibration
// worker hands over its rows. Every statement runs in the GUI thread with all its
// values bound.
class ModelDatabaseCalibList : public HAbstractTableModel, public CalibrationRecordStore {
    Q_OBJECT
public:
    static void create(QObject *parent);
    static ModelDatabaseCalibList *instance();

    ~ModelDatabaseCalibList() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QModelIndex currentSerialIndex() const;
    const QStringList &serials() const { return m_serials; }
    QString currentSerial() const { return m_currentSerial; }
    QString filterText() const { return m_filter; }
    ParameterEnum *dateChoice() const { return m_dateChoice; }
    const QList<qint64> &dateStamps() const { return m_dateTimes; }
    QStringList *filterPresets() { return &m_filterPresets; }
    QStringList *completerWords() { return &m_completerWords; }
    void beginEndReset(bool begin);

    static bool openDatabase();
    static bool writeRecord(const CalibRecord &record);
    static bool readRecord(CalibRecord &record, const QSqlQuery &query);

    bool readSerials();
    void setFilter(const QString &text);
    bool readDates(const QString &serial);
    bool loadSelectedRecords();
    bool readLastRecord(const QString &serial, CalibRecord *out);
    static bool deleteSerial(const QString &serial);
    bool deleteDate(const QString &serial, uchar dateIndex);
    // Whether the table holds rows of that serial (compared as a number).
    static bool hasSerial(quint64 serial, bool *ok = nullptr);

    // Queues a copy of the record (in place of a queued one of the same key); any thread.
    bool enqueueRecord(const CalibRecord &record) override;
    // Writes the queue: directly in the GUI thread, else through signalSendWriteRequrest.
    bool writeRecords() override;
    int queuedCount();
    // What became of records a write left queued: kept in the pending file, or not even there.
    QString keptRecordsText() override;
    bool recordsWaitSafely() override;
    // Tries the queue once more without waiting; what the user must know when records still wait
    // (empty when none do). The window calls it when it closes.
    QString closingWarning();
    // Writes the queue without waiting for a held file and without telling; the timer's retry.
    void retryQueued();

signals:
    void signalReadModel();
    bool signalSendWriteRequrest();

private slots:
    bool onWriteDataRequest();

private:
    explicit ModelDatabaseCalibList(QObject *parent);
    void setDates(const QList<EnumItem> &items, const QList<qint64> &stamps);
    // Puts the queue into the pending file (the queue's lock held, and the file's when `locked`);
    // arms the retry while it waits.
    void keepQueue(bool locked);
    // Joins the records the pending file holds to the queue (both locks held); what the user must
    // be told of a file that could not be read, to be shown once the locks are free.
    QString joinPending();
    static QString unreadText(const PendingCalibRecords::Loaded &file, int waiting);

    QStringList m_serials;
    QList<CalibRecord> m_queue;
    QList<EnumItem> m_dateItems;
    QList<qint64> m_dateTimes;
    QStringList m_completerWords;
    QStringList m_filterPresets;
    ParameterEnum *m_dateChoice = nullptr;
    QSize m_sizeHint = QSize(-1, -1);
    QString m_currentSerial;
    QString m_filter;
    QMutex m_queueMutex;
    QTimer *m_retry = nullptr;
    QString m_keepError; // why the queue is not in the pending file; empty when it is
    // The records the pending file held when this program last read or wrote it.
    QList<CalibRecord> m_kept;
    // Why the pending file, unread and not moved aside, is never written; empty when it may be.
    QString m_pendingBlocked;
};

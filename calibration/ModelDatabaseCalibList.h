#pragma once

#include "calibration/CalibRecord.h"
#include "calibration/CalibrationRecordStore.h"
#include "calibration/PendingCalibRecords.h"
#include "framework/HAbstractTableModel.h"
#include "framework/HParameter.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;
class QTimer;
class RecordsProgress;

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

    // Hands a copy of the record over to the queue (in place of a queued one of the same key); any
    // thread, never waits.
    bool enqueueRecord(const CalibRecord &record) override;
    // Writes the queue: directly in the GUI thread, else through signalSendWriteRequrest.
    bool writeRecords() override;
    // The records waiting for the database; GUI thread.
    int queuedCount();
    // What became of records a write left queued: kept in the pending file, waiting in the program
    // for it, or not even there.
    QString keptRecordsText() override;
    Waiting recordsWaiting() override;
    QString waitingPath() override;
    // Tries the queue once more (the pending file waited for briefly); what the user must know when
    // records still wait (empty when none do). The window calls it when it closes.
    QString closingWarning();
    // Writes the queue without waiting for a held file or lock and without telling; the timer's
    // retry.
    void retryQueued();

signals:
    void signalReadModel();
    bool signalSendWriteRequrest();

private slots:
    bool onWriteDataRequest();

private:
    explicit ModelDatabaseCalibList(QObject *parent);
    // Joins the waiting records of earlier runs and other programs, and writes them.
    void joinAtStart();
    // The same once the window shows (a large file), or when it does not come.
    void joinWhenShown();
    // Work on files only, told beside the word of the work in progress when there is one.
    void runAside(const std::function<void()> &work);
    void setDates(const QList<EnumItem> &items, const QList<qint64> &stamps);
    // One write of the queue; the file's lock is waited for up to lockWaitMs.
    bool flush(int lockWaitMs);
    // Moves the records the worker handed over into the queue.
    void takeHandedOver();
    // Brings the pending file up to date with the queue when its lock is held, else notes why not;
    // what the pending file cannot keep goes into this program's own file.
    void keepQueue(const PendingCalibRecords::Lock &lock);
    void keepShared(const PendingCalibRecords::Lock &lock);
    void keepOwn();
    // Joins the records of own files whose programs ended to the queue; their files go once the
    // queue is kept.
    void adoptOrphans();
    void releaseAdopted();
    // Before a read: the waiting records are written first, when the file takes them now.
    void writeWaiting();
    // Where the waiting records are, for the messages: the pending file or this program's own.
    QString keptPath() const;
    // Rows are kept in this program's own file outside the database's folder (it takes no files).
    bool ownOutsideFolder() const;
    // Whether every waiting record is in a file: the pending file or this program's own.
    bool allKept() const;
    // Joins the records the pending file holds to the queue (its lock held); what the user must
    // be told of a file that could not be read, to be shown once the lock is free.
    QString joinPending();
    void mergeFile(const QList<CalibRecord> &file);
    // The file's lock cannot be taken at all: its records are read and written where missing.
    QString readUnlocked(const QString &reason);
    static QString unreadText(const PendingCalibRecords::Loaded &file, int waiting);
    static bool writeRow(const CalibRecord &record, bool replace);

    QStringList m_serials;
    // Records the worker handed over, guarded by m_queueMutex, which is held for nothing longer.
    QList<CalibRecord> m_handedOver;
    // The records waiting for the database, in the GUI thread; stamps in UTC.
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
    // The close said the records are written at the next start: no retry writes them before.
    bool m_leftForNextStart = false;
    bool m_writing = false;
    QString m_keepError;     // why the queue is not in the pending file; empty when it is
    bool m_keepBusy = false; // only because another program holds the file for now
    // The pending file is to be brought up to date as soon as its lock is free.
    bool m_fileDue = false;
    // The records the pending file held when this program last read or wrote it, and its digest.
    QList<CalibRecord> m_kept;
    QByteArray m_fileDigest;
    // Records written into the database since the pending file was last brought up to date.
    QList<CalibRecord> m_written;
    // Rows of a file this program cannot change: written only where the database lacks them.
    QSet<PendingCalibRecords::Key> m_onlyIfMissing;
    // Why the pending file, unread and not moved aside, is never written; empty when it may be.
    QString m_pendingBlocked;
    // This program's own file: the queue (less what the pending file keeps) when the pending file
    // cannot take it.
    std::unique_ptr<PendingCalibRecords::OwnFile> m_own;
    bool m_ownKept = false;
    // Some waiting records are in the pending file as it stands (this program leaves it unchanged).
    bool m_keptInPlace = false;
    QString m_ownError;
    // Own files of ended programs whose records joined the queue, held until the queue is kept.
    std::vector<std::unique_ptr<PendingCalibRecords::OwnFile>> m_adopted;
    QSet<QString> m_unreadOwn;
    // The start's join waits for the window (m_showWait since it began).
    bool m_startDue = false;
    QElapsedTimer m_showWait;
    // What the user is told of the work in progress; null between works.
    RecordsProgress *m_progress = nullptr;
};

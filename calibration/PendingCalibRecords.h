#pragma once

#include "calibration/CalibRecord.h"

#include <QList>
#include <QString>

// Calibration records that did not reach "grad.db" yet (the file was held by another program or
// damaged), kept in a file of their own beside it so that a closed program loses none: the user
// folder's "grad-pending.json". Written whole and flushed to the disk before it replaces the old
// one, and only when what it holds changes; removed once every record is in the database.
//
// Programs sharing the user folder share the file: each reads, merges and rewrites it only while it
// holds the file's Lock, so none writes over records of another.
namespace PendingCalibRecords {

QString filePath();

// "grad-pending.json.lock" beside the file; a lock left by a program that was killed is taken over.
class Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    bool held() const;

private:
    struct Private;
    Private *d;
};

// Replaces the file by these records; an empty list removes it. A file that already holds exactly
// them is left untouched. False with the system's reason.
bool save(const QList<CalibRecord> &records, QString *error);

// What the file held.
struct Loaded {
    QList<CalibRecord> records; // the records read back, in their order
    // Why the file or some of its records could not be read; empty when all were read.
    QString error;
    // Where the file was moved when it could not be read whole (it keeps every record as it was);
    // empty when it was read whole.
    QString aside;
    // The move failed (the system's reason): the file is left as it is and must not be written over.
    QString asideError;
};

// Reads the file. A file that cannot be read whole (no JSON, cut, unreadable, or a record whose
// keys are missing or no whole numbers in range) is moved aside under "grad-pending.json.unread-"
// and the date and time, so that nothing it holds is lost; the records that could be read are
// returned all the same. A value a record does not hold reads as no value (NaN).
Loaded load();

// Whether two records are one row: the same keys.
bool sameKey(const CalibRecord &a, const CalibRecord &b);
// Whether two records are the same in every value the file keeps.
bool sameRecord(const CalibRecord &a, const CalibRecord &b);

} // namespace PendingCalibRecords

#pragma once

#include "calibration/CalibRecord.h"

#include <QByteArray>
#include <QHash>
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

// "grad-pending.json.lock" beside the file. It is never taken from a program that still runs
// (however long it holds it); one left by a program that was killed is taken over.
class Lock {
public:
    explicit Lock(int waitMs);
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    bool held() const;
    // Not held because another program holds it: the file is only delayed.
    bool busy() const;
    // Why it is not held, in the user's words; empty when held.
    QString reason() const;

private:
    struct Private;
    Private *d;
};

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
    // What the file held when it was read (empty when there was none): save() replaces only that.
    QByteArray digest;
    // The file holds what it held when its digest was `known`: it was not read again.
    bool unchanged = false;
};

// Replaces the file by these records; an empty list removes it. A file that already holds exactly
// them is left untouched. `read` is the digest of the file as last read: a file changed since then
// (by a program that took the lock meanwhile) is not written over.
struct Saved {
    bool ok = false;
    bool changed = false; // refused: the file changed since it was read
    QString error;        // why not, in the user's words
    QByteArray digest;    // what the file holds now
};
Saved save(const QList<CalibRecord> &records, const QByteArray &read, const QString &path = filePath());

// Reads the file. A file that cannot be read whole (no JSON, cut, unreadable, or a record whose
// keys are missing or no whole numbers in range, or whose values are of another type) is moved
// aside under "grad-pending.json.unread-" and the date and time, so that nothing it holds is lost;
// the records that could be read are returned all the same. A value a record does not hold reads
// as no value (NaN). Stamps are read in UTC, so that comparing them costs no time-zone lookup.
// Without `moveAside` (the file's lock is not held) the file is only read. A file whose digest is
// `known` is not read again (Loaded::unchanged).
Loaded load(bool moveAside = true, const QByteArray &known = QByteArray(), const QString &path = filePath());

// A file of one program's own ("grad-pending-" and its process id, ".json"), for the records it
// cannot put into the shared file (its lock held by a live program, the folder read-only). Beside
// the shared file, or, when that folder takes no files, in the program's data folder. Held by its
// lock as long as the program runs; a file whose owner ended is taken over by whoever comes next.
class OwnFile {
public:
    OwnFile();
    ~OwnFile();
    OwnFile(const OwnFile &) = delete;
    OwnFile &operator=(const OwnFile &) = delete;
    // Takes a name of this program's own (once); false, with reason(), when no folder takes one.
    bool claim();
    bool claimed() const;
    QString path() const;
    QString reason() const;
    // The file written by the last save (empty: none).
    QByteArray digest;

    // The files of programs that ended, in every folder they may be in; each one returned is held
    // (its lock taken) by the OwnFile returned for it.
    static QList<OwnFile *> orphans();
    // Removes the file and lets it go.
    bool remove();

private:
    struct Private;
    Private *d;
};

// A row's key in the table: the records of one key are one row.
struct Key {
    uint serial = 0;
    qint64 stamp = 0;
    uchar device = 0;
    uchar signal = 0;
    uchar type = 0;
    bool operator==(const Key &o) const
    {
        return serial == o.serial && stamp == o.stamp && device == o.device && signal == o.signal &&
               type == o.type;
    }
};
inline uint qHash(const Key &k, uint seed = 0)
{
    return ::qHash(k.stamp, seed) ^
           ::qHash((quint64(k.serial) << 24) | (k.device << 16) | (k.signal << 8) | k.type, seed);
}
Key keyOf(const CalibRecord &r);
// Whether two records are the same in every value the file keeps.
bool sameRecord(const CalibRecord &a, const CalibRecord &b);

} // namespace PendingCalibRecords

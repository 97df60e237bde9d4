/*
 * Turns calibration records into a JSON file and back, guards that file with a lock file and
 * notices changes other programs made to it. The caller holds a Lock, gets the records and a
 * digest of the bytes from load(), and hands that digest to save(), which refuses when the bytes
 * on disk no longer match it. Neither function takes the lock itself. OwnFile gives a program a
 * separately locked file whose path and digest fit the same two calls. An empty digest stands for
 * "no file", so it has to follow removals and moves.
 */
#include "calibration/PendingCalibRecords.h"

#include "framework/Configurator.h"
#include "framework/FileErrorText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>

#include <cerrno>
#include <cmath>
#include <limits>
#include <unistd.h>

namespace PendingCalibRecords {

namespace {

// The real fields in the order of the table's columns.
struct RealField {
    // The key in the JSON object. Renaming one makes files already written read as NaN there,
    // because fromJson() takes a missing key for "no value".
    const char *name;
    double CalibRecord::*member;
};
// Drives toJson(), fromJson() and sameRecord() alike, so a field added here is written, read and
// compared together.
const RealField kReals[] = {{"coeff", &CalibRecord::coeff},       {"tmperature", &CalibRecord::tmperature},
                            {"valMeas", &CalibRecord::valMeas},   {"valEtal", &CalibRecord::valEtal},
                            {"valLo", &CalibRecord::valLo},       {"valHi", &CalibRecord::valHi},
                            {"valShift", &CalibRecord::valShift}, {"shiftLo", &CalibRecord::shiftLo},
                            {"shiftHi", &CalibRecord::shiftHi}};

QJsonObject toJson(const CalibRecord &r)
{
    QJsonObject o;
    // A double holds every 32-bit unsigned number exactly; an int would turn serials above
    // 2147483647 negative, and whole() would then refuse them on reading.
    o.insert(QStringLiteral("serial"), double(r.serial));
    // Milliseconds since the epoch name the same instant whatever time zone the record's stamp is
    // in.
    o.insert(QStringLiteral("datetime"), double(r.datetime.toMSecsSinceEpoch()));
    o.insert(QStringLiteral("device"), int(r.device));
    o.insert(QStringLiteral("signal"), int(r.signal));
    o.insert(QStringLiteral("type"), int(r.type));
    o.insert(QStringLiteral("index"), int(r.index));
    // No value is null: JSON has no NaN.
    for (const RealField &f : kReals)
        o.insert(QLatin1String(f.name),
                 std::isfinite(r.*f.member) ? QJsonValue(r.*f.member) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("info"), r.info);
    return o;
}

// A whole number 0..max held by the key; a JSON number is a double, exact up to 2^53.
bool whole(const QJsonObject &o, const char *key, double max, double *out)
{
    // A missing key gives an undefined value, which fails isDouble() just as null or a string
    // does.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return false;
    const double x = v.toDouble();
    // With max 255 this lets 0 and 255 through and refuses -1, 256 and 3.5. *out is written only
    // after both tests pass.
    if (!(x >= 0 && x <= max) || std::floor(x) != x)
        return false;
    *out = x;
    return true;
}

// On false *r may already hold some of the real values, so the caller has to drop it, as load()
// does with its local record.
bool fromJson(const QJsonObject &o, CalibRecord *r)
{
    // Filled by position: 0 serial, 1 datetime, 2 device, 3 signal, 4 type, 5 index. The casts at
    // the end rely on this order, and on whole() having checked the ranges, so none of them can
    // overflow.
    double keys[6];
    if (!whole(o, "serial", std::numeric_limits<quint32>::max(), &keys[0]) ||
        !whole(o, "datetime", 9007199254740992.0, &keys[1]) || !whole(o, "device", 255, &keys[2]) ||
        !whole(o, "signal", 255, &keys[3]) || !whole(o, "type", 255, &keys[4]) ||
        !whole(o, "index", 255, &keys[5]))
        return false;
    // A value of another type is not a value the record lacks: such a record is not read.
    for (const RealField &f : kReals) {
        const QJsonValue v = o.value(QLatin1String(f.name));
        if (v.isDouble())
            r->*f.member = v.toDouble();
        else if (v.isNull() || v.isUndefined())
            r->*f.member = NAN;
        else
            return false;
    }
    const QJsonValue info = o.value(QStringLiteral("info"));
    if (!info.isString() && !info.isNull() && !info.isUndefined())
        return false;
    // A null or missing info becomes an empty string, so such a record is still accepted.
    r->info = info.toString();
    r->serial = uint(keys[0]);
    r->datetime = QDateTime::fromMSecsSinceEpoch(qint64(keys[1]), Qt::UTC);
    r->device = uchar(keys[2]);
    r->signal = uchar(keys[3]);
    r->type = uchar(keys[4]);
    r->index = uchar(keys[5]);
    return true;
}

} // namespace

QString filePath()
{
    // The name is appended without a separator, so the folder's path has to end in one.
    return Configurator::userFolder() + QStringLiteral("grad-pending.json");
}

struct Lock::Private {
    QLockFile file{filePath() + QStringLiteral(".lock")};
    bool held = false;
    bool busy = false;
    QString reason;
};

// A lock file older than this that names no owner (empty, cut) was left by a program that failed
// while it wrote it.
constexpr qint64 kNamelessLockMs = 30000;

// Ends in one of three states: held; busy, when waiting longer may help; or neither, when the lock
// file itself cannot be made. The caller has to look at held(), since the constructor reports
// nothing else.
Lock::Lock(int waitMs) : d(new Private)
{
    const QString path = filePath() + QStringLiteral(".lock");
    // The lock file cannot be created in a folder that does not exist yet.
    QDir().mkpath(QFileInfo(filePath()).path());
    const QFileInfo info(path);
    // A folder of that name, for example, would not go away by waiting, so the constructor returns
    // at once and busy stays false.
    if (info.exists() && !info.isFile()) {
        d->reason = QCoreApplication::translate("PendingCalibRecords", "%1 — не файл")
                        .arg(QDir::toNativeSeparators(path));
        qWarning() << "grad-pending.json: the lock" << path << "is no file";
        return;
    }
    // Held as long as its owner runs: the time alone never makes it stale.
    d->file.setStaleLockTime(0);
    // Filled by getLockInfo() but not used: what counts is whether the lock file names an owner at
    // all. A nameless one 10 s old is left, since its owner may still be writing it; one 31 s old
    // is removed. The absolute difference also catches a file dated ahead after the clock was set
    // back.
    qint64 pid = 0;
    QString host;
    QString app;
    if (info.isFile() && !d->file.getLockInfo(&pid, &host, &app) &&
        qAbs(info.lastModified().msecsTo(QDateTime::currentDateTime())) > kNamelessLockMs)
        d->file.removeStaleLockFile();
    d->held = d->file.tryLock(waitMs);
    if (d->held)
        return;
    // LockFailedError means that another holder has the lock. Other errors, such as missing
    // permission, leave busy false.
    d->busy = d->file.error() == QLockFile::LockFailedError;
    d->reason = FileErrorText::of(d->file.error());
    // Qt names no cause for some refusals of the folder (one made immutable): the system does.
    const QString folder = QFileInfo(path).absolutePath();
    // Creating a file needs write and search rights on the folder. If access() grants both, the
    // text from the lock's own error stays.
    if (d->file.error() == QLockFile::UnknownError &&
        ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        d->reason = QCoreApplication::translate("PendingCalibRecords", "папка %1: %2")
                        .arg(QDir::toNativeSeparators(folder), FileErrorText::ofSystem(errno));
    qWarning() << "grad-pending.json: the lock is not taken, error" << d->file.error();
}

Lock::~Lock()
{
    if (d->held)
        d->file.unlock();
    delete d;
}

bool Lock::held() const
{
    return d->held;
}

bool Lock::busy() const
{
    return d->busy;
}

QString Lock::reason() const
{
    return d->reason;
}

namespace {

// Gives 20 bytes even for an empty file, so an existing file is never confused with the empty
// digest of a missing one.
QByteArray digestOf(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

} // namespace

// The comparison and the replacement are two steps, so the caller should hold the file's lock
// across the call. Every refusal or failure returns before the file is replaced, with ok false and
// the reason in error.
Saved save(const QList<CalibRecord> &records, const QByteArray &read, const QString &path)
{
    Saved result;
    QByteArray now;
    {
        // The inner scope closes this handle before the file is removed or replaced below. Without
        // a file `now` stays empty, which matches an empty `read`.
        QFile old(path);
        if (old.exists()) {
            if (!old.open(QIODevice::ReadOnly)) {
                result.error = FileErrorText::of(old);
                return result;
            }
            now = digestOf(old.readAll());
        }
    }
    result.digest = now;
    // Also catches a file that appeared since the load (empty `read`, 20 bytes now) and one that
    // vanished (the other way round).
    if (now != read) {
        result.changed = true;
        result.error = QCoreApplication::translate("PendingCalibRecords", "файл изменён другой программой");
        return result;
    }
    if (records.isEmpty()) {
        QFile file(path);
        // A file already gone counts as removed. If the removal fails, result.digest keeps the
        // digest of what is still there.
        if (!file.exists() || file.remove()) {
            result.digest.clear();
            result.ok = true;
        } else {
            result.error = FileErrorText::of(file);
        }
        return result;
    }
    QJsonArray list;
    for (const CalibRecord &r : records)
        list.append(toJson(r));
    const QByteArray data = QJsonDocument(QJsonObject{{QStringLiteral("records"), list}}).toJson();
    const QByteArray digest = digestOf(data);
    // The same records in the same order give the same bytes, since QJsonObject keeps its keys
    // sorted, and nothing is written then. A changed order does count as a change.
    if (digest != now) {
        QDir().mkpath(QFileInfo(path).path());
        // QSaveFile flushes the new file to the disk before it takes the old one's place.
        QSaveFile file(path);
        // Until commit() succeeds the old file stays in place, so on failure result.digest still
        // describes it.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
            result.error = FileErrorText::of(file);
            return result;
        }
    }
    result.digest = digest;
    result.ok = true;
    return result;
}

// A missing file is no error: the result is empty, digest included. Otherwise the steps are read,
// compare with `known`, parse, and move aside if something could not be read.
Loaded load(bool moveAside, const QByteArray &known, const QString &path)
{
    Loaded result;
    if (!QFileInfo::exists(path))
        return result;
    QFile file(path);
    QByteArray data;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        result.error = QFileInfo(path).isFile()
                           ? FileErrorText::of(file)
                           : QCoreApplication::translate("PendingCalibRecords", "это не файл");
    } else {
        data = file.readAll();
        // readAll() returns whatever it got without reporting a failure, so a partial read shows
        // only here.
        if (file.error() != QFileDevice::NoError)
            result.error = FileErrorText::of(file);
        file.close();
        result.digest = digestOf(data);
        result.unchanged = !known.isEmpty() && result.digest == known;
    }
    if (result.unchanged)
        return result;
    if (result.error.isEmpty()) {
        QJsonParseError parse;
        // After a parse error the document is empty, so the loop below finds no records and the
        // error set here stands.
        const QJsonDocument doc = QJsonDocument::fromJson(data, &parse);
        if (parse.error != QJsonParseError::NoError)
            result.error = QCoreApplication::translate("PendingCalibRecords",
                                                       "файл оборван или испорчен: %1 (у символа %2)")
                               .arg(FileErrorText::of(parse.error))
                               .arg(parse.offset);
        else if (!doc.object().value(QStringLiteral("records")).isArray())
            result.error = QCoreApplication::translate("PendingCalibRecords", "в нём нет списка записей");
        int unread = 0;
        for (const QJsonValue &v : doc.object().value(QStringLiteral("records")).toArray()) {
            CalibRecord r;
            if (v.isObject() && fromJson(v.toObject(), &r))
                result.records.append(r);
            else
                ++unread;
        }
        if (unread > 0 && result.error.isEmpty())
            result.error = QCoreApplication::translate(
                               "PendingCalibRecords",
                               "записей без ключей или с ключами либо значениями не тех типов: %1")
                               .arg(unread);
    }
    if (result.error.isEmpty() || !moveAside)
        return result;
    // Never written over: it may hold records no other place has.
    qWarning() << "grad-pending.json:" << result.error;
    // The quotes in the format keep "unread" literal; otherwise its "d" would become the day. A
    // second move within the same second finds the name taken, and rename() then fails instead of
    // overwriting.
    const QString aside =
        path + QDateTime::currentDateTime().toString(QStringLiteral(".'unread'-yyyyMMdd-hhmmss"));
    QFile moved(path);
    // Set before the rename, so it names the target even when the move fails; asideError tells the
    // two cases apart.
    result.aside = aside;
    if (moved.rename(aside))
        result.digest.clear();
    else
        result.asideError = FileErrorText::of(moved);
    return result;
}

namespace {

// Where a program's own file may be: beside the shared one, else in the program's data folder.
QStringList ownFolders()
{
    QStringList folders{QFileInfo(filePath()).absolutePath()};
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Left out when it is the same folder, so that orphans() does not visit its files twice.
    if (!data.isEmpty() && QDir(data).absolutePath() != folders.first())
        folders.append(QDir(data).absolutePath());
    return folders;
}

const QRegularExpression &ownName()
{
    // Accepts "grad-pending-4711.json" and "grad-pending-4711-2.json", but neither the shared
    // "grad-pending.json" nor a lock file.
    static const QRegularExpression name(QStringLiteral("^grad-pending-[0-9]+(-[0-9]+)?\\.json$"));
    return name;
}

} // namespace

struct OwnFile::Private {
    // Set exactly while a file is held; claimed() and remove() go by it.
    std::unique_ptr<QLockFile> lock;
    QString path;
    QString reason;
    // Makes claim() a single attempt. orphans() sets it too, so an object made there never claims
    // a name.
    bool tried = false;

    // Holds the file's lock; false when a running program holds it or it cannot be made.
    bool take(const QString &file)
    {
        auto candidate = std::make_unique<QLockFile>(file + QStringLiteral(".lock"));
        // Held as long as its owner runs: the time alone never makes it stale.
        candidate->setStaleLockTime(0);
        if (!candidate->tryLock(0)) {
            // A name held by another program is an ordinary case and leaves `reason` alone; real
            // failures to make the lock are kept for the user.
            if (candidate->error() != QLockFile::LockFailedError)
                reason = FileErrorText::of(candidate->error());
            return false;
        }
        lock = std::move(candidate);
        path = file;
        return true;
    }
};

OwnFile::OwnFile() : d(new Private) {}

OwnFile::~OwnFile()
{
    // Only the lock goes. Records still in the file stay on disk, where orphans() can find them
    // later.
    if (d->lock)
        d->lock->unlock();
    delete d;
}

bool OwnFile::claim()
{
    if (d->lock || d->tried)
        return bool(d->lock);
    d->tried = true;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (const QString &folder : ownFolders()) {
        QDir().mkpath(folder);
        // For process 4711 the names are "grad-pending-4711.json", then "-4711-1" up to "-4711-9".
        // If none can be had, the next folder is tried.
        for (int n = 0; n < 10; ++n) {
            const QString file = folder + QStringLiteral("/grad-pending-") + pid +
                                 (n ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".json");
            if (!d->take(file))
                continue;
            // One left by an earlier program of this number is that program's: taken over, not
            // written over.
            if (!QFileInfo::exists(file))
                return true;
            // The lock was taken before the file was looked for, so no program that respects it
            // could create the file in between. It is released here so that orphans() can take the
            // file.
            d->lock->unlock();
            d->lock.reset();
            d->path.clear();
        }
    }
    if (d->reason.isEmpty())
        d->reason = FileErrorText::of(QLockFile::LockFailedError);
    qWarning() << "grad-pending: no file of this program's own:" << d->reason;
    return false;
}

bool OwnFile::claimed() const
{
    return bool(d->lock);
}

QString OwnFile::path() const
{
    return d->path;
}

QString OwnFile::reason() const
{
    return d->reason;
}

// The caller owns the returned objects; deleting one releases its lock. Files of running programs
// are passed over because their locks cannot be taken.
QList<OwnFile *> OwnFile::orphans()
{
    QList<OwnFile *> found;
    for (const QString &folder : ownFolders()) {
        const QStringList names =
            QDir(folder).entryList({QStringLiteral("grad-pending-*.json")}, QDir::Files, QDir::Name);
        for (const QString &name : names) {
            if (!ownName().match(name).hasMatch())
                continue;
            auto *orphan = new OwnFile;
            orphan->d->tried = true;
            if (orphan->d->take(folder + QLatin1Char('/') + name))
                found.append(orphan);
            else
                delete orphan;
        }
    }
    return found;
}

bool OwnFile::remove()
{
    if (!d->lock)
        return false;
    QFile file(d->path);
    if (file.exists() && !file.remove()) {
        qWarning() << "grad-pending:" << d->path << FileErrorText::of(file);
        return false;
    }
    // Matches the missing file, so the digest suits a later save() to this path. The lock itself
    // is kept until the object is destroyed.
    digest.clear();
    return true;
}

// Leaves out index, info and the real values: records that differ only in these share a key.
Key keyOf(const CalibRecord &r)
{
    Key k;
    k.serial = r.serial;
    k.stamp = r.datetime.toMSecsSinceEpoch();
    k.device = r.device;
    k.signal = r.signal;
    k.type = r.type;
    return k;
}

bool sameRecord(const CalibRecord &a, const CalibRecord &b)
{
    if (!(keyOf(a) == keyOf(b)) || a.index != b.index || a.info != b.info)
        return false;
    // As the file keeps them: no value (null) is one value.
    for (const RealField &f : kReals) {
        // NaN equals nothing, itself included, so two missing values need the second test. An
        // infinity and a NaN also match, as both are written as null.
        const double x = a.*f.member;
        const double y = b.*f.member;
        if (!(x == y || (!std::isfinite(x) && !std::isfinite(y))))
            return false;
    }
    return true;
}

} // namespace PendingCalibRecords

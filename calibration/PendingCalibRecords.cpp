#include "calibration/PendingCalibRecords.h"

#include "framework/Configurator.h"
#include "framework/Timing.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace PendingCalibRecords {

namespace {

// The real fields in the order of the table's columns.
struct RealField {
    const char *name;
    double CalibRecord::*member;
};
const RealField kReals[] = {{"coeff", &CalibRecord::coeff},       {"tmperature", &CalibRecord::tmperature},
                            {"valMeas", &CalibRecord::valMeas},   {"valEtal", &CalibRecord::valEtal},
                            {"valLo", &CalibRecord::valLo},       {"valHi", &CalibRecord::valHi},
                            {"valShift", &CalibRecord::valShift}, {"shiftLo", &CalibRecord::shiftLo},
                            {"shiftHi", &CalibRecord::shiftHi}};

QJsonObject toJson(const CalibRecord &r)
{
    QJsonObject o;
    o.insert(QStringLiteral("serial"), double(r.serial));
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
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return false;
    const double x = v.toDouble();
    if (!(x >= 0 && x <= max) || std::floor(x) != x)
        return false;
    *out = x;
    return true;
}

bool fromJson(const QJsonObject &o, CalibRecord *r)
{
    double keys[6];
    if (!whole(o, "serial", std::numeric_limits<quint32>::max(), &keys[0]) ||
        !whole(o, "datetime", 9007199254740992.0, &keys[1]) || !whole(o, "device", 255, &keys[2]) ||
        !whole(o, "signal", 255, &keys[3]) || !whole(o, "type", 255, &keys[4]) ||
        !whole(o, "index", 255, &keys[5]))
        return false;
    r->serial = uint(keys[0]);
    r->datetime = QDateTime::fromMSecsSinceEpoch(qint64(keys[1]));
    r->device = uchar(keys[2]);
    r->signal = uchar(keys[3]);
    r->type = uchar(keys[4]);
    r->index = uchar(keys[5]);
    for (const RealField &f : kReals) {
        const QJsonValue v = o.value(QLatin1String(f.name));
        r->*f.member = v.isDouble() && std::isfinite(v.toDouble()) ? v.toDouble() : NAN;
    }
    r->info = o.value(QStringLiteral("info")).toString();
    return true;
}

} // namespace

QString filePath()
{
    return Configurator::userFolder() + QStringLiteral("grad-pending.json");
}

struct Lock::Private {
    QLockFile file{filePath() + QStringLiteral(".lock")};
    bool held = false;
};

Lock::Lock() : d(new Private)
{
    QDir().mkpath(QFileInfo(filePath()).path());
    // Another program holds it only while it merges and writes a few records.
    d->held = d->file.tryLock(Timing::ms(5000));
    if (!d->held)
        qWarning() << "grad-pending.json: the lock is held by another program";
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

bool save(const QList<CalibRecord> &records, QString *error)
{
    const QString path = filePath();
    if (records.isEmpty()) {
        QFile file(path);
        if (!file.exists() || file.remove())
            return true;
        *error = file.errorString();
        return false;
    }
    QJsonArray list;
    for (const CalibRecord &r : records)
        list.append(toJson(r));
    const QByteArray data = QJsonDocument(QJsonObject{{QStringLiteral("records"), list}}).toJson();
    {
        QFile old(path);
        if (old.open(QIODevice::ReadOnly) && old.readAll() == data)
            return true;
    }
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile flushes the new file to the disk before it takes the old one's place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (file.write(data) != data.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

Loaded load()
{
    Loaded result;
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return result;
    QFile file(path);
    QByteArray data;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        result.error = QFileInfo(path).isFile()
                           ? file.errorString()
                           : QCoreApplication::translate("PendingCalibRecords", "это не файл");
    } else {
        data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            result.error = file.errorString();
        file.close();
    }
    if (result.error.isEmpty()) {
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(data, &parse);
        if (parse.error != QJsonParseError::NoError)
            result.error = parse.errorString();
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
            result.error = QCoreApplication::translate("PendingCalibRecords",
                                                       "записей без ключей или с ключами не тех типов: %1")
                               .arg(unread);
    }
    if (result.error.isEmpty())
        return result;
    // Never written over: it may hold records no other place has.
    qWarning() << "grad-pending.json:" << result.error;
    const QString aside =
        path + QDateTime::currentDateTime().toString(QStringLiteral(".'unread'-yyyyMMdd-hhmmss"));
    QFile moved(path);
    result.aside = aside;
    if (!moved.rename(aside))
        result.asideError = moved.errorString().isEmpty()
                                ? QCoreApplication::translate("PendingCalibRecords", "причина неизвестна")
                                : moved.errorString();
    return result;
}

bool sameKey(const CalibRecord &a, const CalibRecord &b)
{
    return a.serial == b.serial && a.datetime == b.datetime && a.device == b.device && a.signal == b.signal &&
           a.type == b.type;
}

bool sameRecord(const CalibRecord &a, const CalibRecord &b)
{
    return toJson(a) == toJson(b);
}

} // namespace PendingCalibRecords

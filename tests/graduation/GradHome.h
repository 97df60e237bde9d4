#pragma once

// A home folder of its own for each graduation test program, so that "grad.db"
// and the INI files start empty, and the sqlite3 shell reading what we store.

#include "calibration/GradDatabase.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class GradHome {
public:
    GradHome()
    {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DOCUMENTS_DIR", (m_home.path() + QStringLiteral("/Documents")).toUtf8());
    }
    QString path() const { return m_home.path(); }

    // Output of the sqlite3 shell on "grad.db" (fields separated by "|").
    static QString sqlite(const QString &sql)
    {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), GradDatabase::filePath(), sql});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            qWarning("sqlite3: %s", p.readAllStandardError().constData());
            return QStringLiteral("<sqlite3 failed>");
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Each record of the serial in grad.db, oldest first, as "own" when its
    // coefficients are the least-squares fit of the points its data holds (numpy's,
    // of the deviation over the sensor's reading), else "other"; then the
    // references of its points taken.
    static QStringList recordsAgainstTheirPoints(quint64 serial,
                                                 const QString &file = GradDatabase::filePath())
    {
        QByteArray out;
        const bool read = TestSupport::runPython(R"(
import sqlite3, struct, sys
import numpy
db = sqlite3.connect(sys.argv[1])
for a, b, c, data in db.execute('SELECT coeffA, coeffB, coeffC, data FROM table_grad WHERE serial = ? '
                                'ORDER BY datetime', (int(sys.argv[2]),)):
    parts = data.split('|')
    s, d, refs = [], [], []
    for p in parts[1:int(parts[0]) + 1]:
        flag, ref, sen = p.split(';')
        if bytes.fromhex(flag)[0]:
            r = struct.unpack('<d', bytes.fromhex(ref))[0]
            x = struct.unpack('<d', bytes.fromhex(sen))[0]
            s.append(x)
            d.append(x - r)
            refs.append(r)
    fit = list(numpy.polyfit(s, d, 2 if len(s) > 2 else 1)[::-1]) + [0.0]
    own = all(abs(x - y) <= 1e-7 * max(abs(x), abs(y), 1e-9) for x, y in zip((a, b, c), fit))
    print('own' if own else 'other', ' '.join('%g' % r for r in sorted(refs)))
)",
                                                 {file, QString::number(serial)}, &out);
        if (!read)
            return {QStringLiteral("not read")};
        return QString::fromUtf8(out).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QByteArray checksum()
    {
        QFile f(GradDatabase::filePath());
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

private:
    QTemporaryDir m_home;
};

#pragma once

// A home folder of its own for each graduation test program, so that "grad.db"
// and the INI files start empty, and the sqlite3 shell reading what we store.

#include "calibration/GradDatabase.h"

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

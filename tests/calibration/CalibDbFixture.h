#pragma once

// The calibration records in "grad.db" as the tests prepare and read them: a home folder of the
// test's own (so the user folder and the file are fresh), the records models, and the sqlite3 shell
// that writes fixtures and reads back what the models stored.

#include "calibration/CalibRecord.h"
#include "calibration/GradDatabase.h"
#include "calibration/ModelDatabaseCalibDataTable.h"
#include "calibration/ModelDatabaseCalibList.h"
#include "calibration/PendingCalibRecords.h"
#include "framework/Configurator.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace CalibDb {

// The files of programs' own ("grad-pending-<process>.json"), in every folder they may be in:
// beside the pending file and in the program's data folder.
inline QStringList ownFiles()
{
    QStringList found;
    const QStringList folders{QFileInfo(PendingCalibRecords::filePath()).absolutePath(),
                              QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)};
    for (const QString &folder : folders)
        for (const QString &name :
             QDir(folder).entryList({QStringLiteral("grad-pending-*.json")}, QDir::Files, QDir::Name))
            found << QDir(folder).filePath(name);
    return found;
}

// The serials a records file holds, in its order, as python3 reads it.
inline QString fileSerials(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys\n"
                            "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                            "print(' '.join(str(r['serial']) for r in d['records']))\n"),
             path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<failed: ") + QString::fromUtf8(p.readAllStandardError()) + QLatin1Char('>');
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Runs the sqlite3 shell on the file; its standard output (list mode, "|" between columns),
// or "<failed: ...>" when it ends with an error.
inline QString shell(const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"),
            {QStringLiteral("-batch"), QStringLiteral("-bail"), QStringLiteral("-cmd"),
             QStringLiteral(".timeout 5000"), GradDatabase::filePath(), sql});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<failed: ") + QString::fromUtf8(p.readAllStandardError()) + QLatin1Char('>');
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Milliseconds of local midnight of that day, as the procedures stamp their rows.
inline qint64 midnight(const QDate &day)
{
    return QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
}

inline CalibRecord record(uint serial, const QDate &day, uchar device, uchar signal, uchar type = 0,
                          uchar index = 0)
{
    CalibRecord r;
    r.serial = serial;
    r.datetime = QDateTime(day, QTime(0, 0));
    r.device = device;
    r.signal = signal;
    r.type = type;
    r.index = index;
    return r;
}

// Another connection that holds the file locked (an exclusive transaction) until released.
class LockHolder {
public:
    // A reader as any viewer holds the file: a sqlite3 shell in an open read transaction. Writes wait
    // for it at their COMMIT.
    bool read()
    {
        m_reader = true;
        m_process.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), GradDatabase::filePath()});
        if (!m_process.waitForStarted())
            return false;
        m_process.write("BEGIN; SELECT 'reading', count(*) FROM table_calib;\n");
        return m_process.waitForReadyRead(10000) && m_process.readAllStandardOutput().contains("reading");
    }
    bool lock()
    {
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import sqlite3, sys\n"
                                        "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                        "c.execute('BEGIN EXCLUSIVE')\n"
                                        "print('locked', flush=True)\n"
                                        "sys.stdin.readline()\n"
                                        "c.execute('COMMIT')\n"),
                         GradDatabase::filePath()});
        return m_process.waitForStarted() && m_process.waitForReadyRead(10000) &&
               m_process.readAllStandardOutput().contains("locked");
    }
    bool release()
    {
        if (m_reader)
            m_process.write("COMMIT;\n.quit\n");
        else
            m_process.write("go\n");
        return m_process.waitForFinished(60000) && m_process.exitCode() == 0;
    }

private:
    TestSupport::ChildProcess m_process;
    bool m_reader = false;
};

// The default connection waits only briefly for a locked file while this lives, so a write that
// meets a lock fails at once.
class ShortBusyWait {
public:
    ShortBusyWait() { reopen(QStringLiteral("QSQLITE_BUSY_TIMEOUT=50")); }
    ~ShortBusyWait() { reopen(QString()); }

private:
    static void reopen(const QString &options)
    {
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
        db.setConnectOptions(options);
        db.open();
    }
};

// A home folder of the test's own with the configuration store and both records models; user
// messages are collected instead of shown.
class Home {
public:
    bool start(QObject *owner)
    {
        if (!m_home.isValid())
            return false;
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
        Timing::setScale(0.01);
        Configurator::create(owner);
        UserMessage::setHandler([this](const QString &text) { messages << text; });
        ModelDatabaseCalibList::create(owner);
        ModelDatabaseCalibDataTable::create(owner);
        return GradDatabase::isOpen() && QFile::exists(GradDatabase::filePath());
    }
    // Empties the table and the models' selection.
    void clear()
    {
        shell(QStringLiteral("DELETE FROM table_calib;"));
        ModelDatabaseCalibList *list = ModelDatabaseCalibList::instance();
        list->setFilter(QString());
        list->readDates(QString());
        list->loadSelectedRecords();
        messages.clear();
    }
    // The messages told so far: those on their way (shown once an action is over) included.
    QStringList told()
    {
        QCoreApplication::processEvents();
        return messages;
    }
    QStringList messages;

private:
    QTemporaryDir m_home;
};

} // namespace CalibDb

#pragma once

// The archive files of tests/device/archive_fixtures.py, written into a folder
// (extra arguments choose special files, e.g. "--one-byte-records N SIZE").

#include <QProcess>
#include <QStringList>

inline bool writeArchiveFixtures(const QString &folder, const QStringList &extra = {})
{
    QProcess script;
    script.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(NAVU_SOURCE_DIR "/tests/device/archive_fixtures.py"), folder} +
                     extra);
    return script.waitForFinished(30000) && script.exitStatus() == QProcess::NormalExit &&
           script.exitCode() == 0;
}

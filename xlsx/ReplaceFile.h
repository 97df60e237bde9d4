#pragma once

#include "xlsx/Failure.h"

#include <QByteArray>
#include <QString>
#include <QVector>

namespace QXlsx {

// Writes data to path in one step (QSaveFile): into a temporary file beside it, flushed to the
// disk, which then takes the place of the old file. On any failure the old file stays as it was and
// *error names the path and the system's reason. A symbolic link is followed: the file it names is
// replaced. A replaced file keeps its permissions; a new one gets those the umask gives.
bool replaceFile(const QString &path, const QByteArray &data, QString *error, Failure *failure = nullptr);
// The same for data given in pieces, written one after another in one call.
bool replaceFile(const QString &path, const QVector<QByteArray> &pieces, QString *error,
                 Failure *failure = nullptr);

} // namespace QXlsx

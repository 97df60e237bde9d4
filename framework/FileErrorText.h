#pragma once

#include "xlsx/Failure.h"

#include <QFileDevice>
#include <QJsonParseError>
#include <QLockFile>
#include <QString>

// Why a file operation failed, in the user's words, for messages in Russian. Qt, the system and the
// xlsx layer word their reasons in English ("Permission denied", "not a zip archive"); these name
// them from the codes they give. A Russian message embeds no reason of theirs but these.
namespace FileErrorText {

// The reason of the file's last failure: its error code, made precise by the system's reason
// where Qt names one of its own.
QString of(const QFileDevice &file);
QString of(QFileDevice::FileError code, const QString &qtText);
// Why a lock file could not be taken.
QString of(QLockFile::LockError code);
// The system's reason (errno).
QString ofSystem(int code);
// What is wrong with a file read as JSON.
QString of(QJsonParseError::ParseError code);
// Why a workbook (a protocol, a template) could not be opened or saved.
QString of(const QXlsx::Failure &failure);
// SQLite's primary result code of a failed statement on a database file.
QString ofSqlite(int code);

} // namespace FileErrorText

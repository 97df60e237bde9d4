#pragma once

#include <QFileDevice>
#include <QLockFile>
#include <QString>

// Why a file operation failed, in the user's words, for messages in Russian. Qt words the system's
// reason in English ("Permission denied"); these name it from the codes Qt gives.
namespace FileErrorText {

// The reason of the file's last failure: its error code, made precise by the system's reason
// where Qt names one of its own.
QString of(const QFileDevice &file);
QString of(QFileDevice::FileError code, const QString &qtText);
// Why a lock file could not be taken.
QString of(QLockFile::LockError code);

} // namespace FileErrorText

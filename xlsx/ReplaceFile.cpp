#include "xlsx/ReplaceFile.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QVarLengthArray>

#include <cerrno>
#include <climits>
#include <cstdio>

#include <sys/uio.h>

namespace QXlsx {

namespace {

// The longest file name QSaveFile saves to: its temporary file takes the name and a suffix.
constexpr int MaxSaveFileName = NAME_MAX - 16;

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("cannot write %1: %2").arg(path, reason);
}

// The pieces one after another, in as few system calls as the kernel takes; false with the
// system's reason when the disk takes only part of them.
bool writeAll(int fd, const QVector<QByteArray> &pieces, int *code)
{
    QVarLengthArray<iovec, 64> io;
    for (const QByteArray &piece : pieces) {
        if (!piece.isEmpty())
            io.append({const_cast<char *>(piece.constData()), size_t(piece.size())});
    }
    int first = 0;
    while (first < io.size()) {
        const ssize_t n = ::writev(fd, io.data() + first, qMin(io.size() - first, IOV_MAX));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *code = n < 0 ? errno : ENOSPC;
            return false;
        }
        // A short write goes on where it stopped; a full disk then fails with its reason.
        size_t done = size_t(n);
        while (first < io.size() && done >= io[first].iov_len)
            done -= io[first++].iov_len;
        if (done > 0) {
            io[first].iov_base = static_cast<char *>(io[first].iov_base) + done;
            io[first].iov_len -= done;
        }
    }
    return true;
}

// The pieces to path by QSaveFile; permissions, when given, replace those the file would get. The
// message names the path shown.
bool save(const QString &path, const QString &shown, const QVector<QByteArray> &pieces, QString *error,
          Failure *why, QFileDevice::Permissions permissions = QFileDevice::Permissions())
{
    QSaveFile file(path);
    // Unbuffered: nothing of Qt's stands between the pieces and the file's handle.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        (permissions != QFileDevice::Permissions() && !file.setPermissions(permissions))) {
        *error = failure(shown, file.errorString());
        Failure::setFile(why, file);
        return false;
    }
    int code = 0;
    if (!writeAll(file.handle(), pieces, &code)) {
        file.cancelWriting();
        *error = failure(shown, qt_error_string(code));
        Failure::setSystem(why, code);
        return false;
    }
    if (!file.commit()) {
        *error = failure(shown, file.errorString());
        Failure::setFile(why, file);
        return false;
    }
    return true;
}

} // namespace

bool replaceFile(const QString &path, const QByteArray &data, QString *error, Failure *why)
{
    return replaceFile(path, QVector<QByteArray>{data}, error, why);
}

bool replaceFile(const QString &path, const QVector<QByteArray> &pieces, QString *error, Failure *why)
{
    // QSaveFile tells a folder in words of its own; the message gives the system's.
    if (QFileInfo(path).isDir()) {
        *error = failure(path, qt_error_string(EISDIR));
        Failure::set(why, Failure::NotAFile);
        return false;
    }
    const QFileInfo target(
        QFileInfo(path).canonicalFilePath().isEmpty() ? path : QFileInfo(path).canonicalFilePath());
    if (QFile::encodeName(target.fileName()).size() <= MaxSaveFileName)
        return save(path, path, pieces, error, why);
    // A name too long for QSaveFile's temporary file: saved under a short hidden name beside it,
    // with the old file's permissions, which then takes the old file's place.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    quint64 random = QRandomGenerator::global()->generate64();
    QString name = QStringLiteral(".protocol.");
    for (int i = 0; i < 8; ++i, random /= 62)
        name += QLatin1Char(letters[random % 62]);
    const QString temp = target.absolutePath() + QLatin1Char('/') + name;
    const bool exists = target.exists();
    if (!save(temp, path, pieces, error, why,
              exists ? QFile::permissions(target.filePath()) : QFileDevice::Permissions()))
        return false;
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.filePath()).constData()) !=
        0) {
        const int code = errno;
        *error = failure(path, qt_error_string(code));
        Failure::setSystem(why, code);
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace QXlsx

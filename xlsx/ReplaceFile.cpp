#include "xlsx/ReplaceFile.h"

#include <QSaveFile>
#include <QVarLengthArray>

#include <cerrno>
#include <climits>

#include <sys/uio.h>

namespace QXlsx {

namespace {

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

} // namespace

bool replaceFile(const QString &path, const QByteArray &data, QString *error)
{
    return replaceFile(path, QVector<QByteArray>{data}, error);
}

bool replaceFile(const QString &path, const QVector<QByteArray> &pieces, QString *error)
{
    QSaveFile file(path);
    // Unbuffered: nothing of Qt's stands between the pieces and the file's handle.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = failure(path, file.errorString());
        return false;
    }
    int code = 0;
    if (!writeAll(file.handle(), pieces, &code)) {
        file.cancelWriting();
        *error = failure(path, qt_error_string(code));
        return false;
    }
    if (!file.commit()) {
        *error = failure(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace QXlsx

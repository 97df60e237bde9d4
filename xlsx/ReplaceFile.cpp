#include "xlsx/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QVarLengthArray>

#include <cerrno>
#include <climits>
#include <cstdint>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace QXlsx {

namespace {

// Room left in a file name for the dot and the random ending of the temporary file.
constexpr int MaxTempBaseLength = NAME_MAX - 16;

bool fail(QString *error, const QString &path, int code)
{
    *error = QStringLiteral("cannot write %1: %2").arg(path, qt_error_string(code));
    return false;
}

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

// The temporary file's name: hidden, so that no list of the folder shows it, and within the
// length a name may have.
QByteArray tempName(const QByteArray &target)
{
    const int slash = target.lastIndexOf('/');
    QByteArray base = target.mid(slash + 1);
    if (base.size() > MaxTempBaseLength) {
        int length = MaxTempBaseLength;
        while (length > 0 && (uchar(base[length]) & 0xC0) == 0x80)
            --length; // not within a character
        base.truncate(length);
    }
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    quint64 random = QRandomGenerator::global()->generate64();
    QByteArray name = target.left(slash + 1) + '.' + base + '.';
    for (int i = 0; i < 8; ++i) {
        name += letters[random % 62];
        random /= 62;
    }
    return name;
}

void *closeFile(void *fd)
{
    ::close(int(reinterpret_cast<intptr_t>(fd)));
    return nullptr;
}

// Closes the last reference to a replaced file, on a detached thread of its own; at once when no
// thread can be started or the file was not replaced.
void release(int fd, bool replaced)
{
    if (fd < 0)
        return;
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = false;
    if (replaced && pthread_attr_init(&attributes) == 0) {
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_attr_setstacksize(&attributes, 64 * 1024);
        started =
            pthread_create(&thread, &attributes, closeFile, reinterpret_cast<void *>(intptr_t(fd))) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started)
        ::close(fd);
}

} // namespace

bool replaceFile(const QString &path, const QByteArray &data, QString *error)
{
    return replaceFile(path, QVector<QByteArray>{data}, error);
}

bool replaceFile(const QString &path, const QVector<QByteArray> &pieces, QString *error)
{
    if (path.isEmpty())
        return fail(error, path, ENOENT);
    QByteArray target = QFile::encodeName(path);
    struct stat old;
    bool exists = ::lstat(target.constData(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        QFileInfo link(path);
        for (int depth = 0; depth < 128 && link.isSymLink(); ++depth)
            link.setFile(link.symLinkTarget());
        if (link.isSymLink())
            return fail(error, path, ELOOP);
        target = QFile::encodeName(link.filePath());
        exists = ::stat(target.constData(), &old) == 0;
    }
    if (exists && S_ISDIR(old.st_mode))
        return fail(error, path, EISDIR);
    // A file made read-only is not replaced behind its owner's back.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return fail(error, path, errno);
    // The old file's space is freed when its last reference goes, which on a disk that discards
    // freed blocks at once takes longer than the rest of the save: a reference held from here on
    // is let go on a thread of its own once the new file has taken its place.
    const int oldFile = exists ? ::open(target.constData(), O_PATH | O_CLOEXEC) : -1;

    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = tempName(target);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int code = errno;
        release(oldFile, false);
        return fail(error, path, code);
    }
    int code = 0;
    // The mode of the file replaced; its permission bits only, as a copy would have them.
    if (exists && ::fchmod(fd, old.st_mode & 0777) != 0)
        code = errno;
    // On the disk before it takes the old file's place, so that a crash leaves one or the other.
    if (code == 0 && writeAll(fd, pieces, &code) && ::fdatasync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code == 0 && ::rename(temp.constData(), target.constData()) != 0)
        code = errno;
    release(oldFile, code == 0);
    if (code != 0) {
        ::unlink(temp.constData());
        return fail(error, path, code);
    }
    return true;
}

} // namespace QXlsx

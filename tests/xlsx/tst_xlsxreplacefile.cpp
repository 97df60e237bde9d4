/*
 * Checks replaceFile() on real files, with the content given as one block or as a list of pieces.
 * Each test or data row gets a fresh temporary folder; the tests change process-wide state such as
 * the umask, the working folder and the file size limit, and cleanup or the test itself puts it
 * back. Success is judged by content, permission bits and the list of folder entries, which would
 * show a temporary file left behind. Failures must leave the same entries and the same old
 * content, and must report a reason both as text and as codes.
 */
#include "xlsx/ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>

using namespace QXlsx;

// The one-step replacement of a saved file: the new content lands whole with the permissions the old
// file had (or the umask gives), and any failure keeps the old file and leaves no temporary file.
class TestXlsxReplaceFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void replacesWithPermissions_data();
    void replacesWithPermissions();
    void writesPiecesInOrder();
    void followsSymbolicLink();
    void longNameFitsItsTemporaryFile();
    void failureKeepsOldFile_data();
    void failureKeepsOldFile();

private:
    QString file(const QString &name) const { return m_dir->filePath(name); }
    // Every entry of the folder, hidden ones too.
    QStringList entries(const QString &folder) const
    {
        // System entries bring in broken links as well, and sorting by name makes two lists
        // comparable.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
    static bool writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        // A short write counts as failure, so a test never starts from a half-written old file.
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // The placeholder keeps a file that cannot be opened from passing for an empty one, which
        // one test expects as a valid result.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    static mode_t modeOf(const QString &path)
    {
        struct stat st;
        // The mask keeps the set-user-ID, set-group-ID and sticky bits besides the nine permission
        // bits, so a bit kept by mistake shows. A failed call gives a value that no expected mode
        // equals.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
    }
    // Takes away the right to change what is in the folder; false when it cannot be done here (a user
    // that overrides permissions, on a file system without the immutable flag).
    bool lockFolder(const QString &folder)
    {
        if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
            return false;
        // Permissions alone do not stop a privileged user, so a trial write finds out whether the
        // lock works. Being refused is the wanted result.
        const QString probe = folder + QStringLiteral("/probe");
        if (!writeFile(probe, "x"))
            return true;
        // The probe has to go before the flag is set, since nothing can be removed from an
        // immutable folder.
        QFile::remove(probe);
        // Noted before the command runs, so that cleanup() takes the flag off even if the test
        // ends early.
        m_immutable = folder;
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0 &&
            !writeFile(probe, "x"))
            return true;
        QFile::remove(probe);
        return false;
    }

    QScopedPointer<QTemporaryDir> m_dir;
    QString m_immutable;
    // Taken when the object is built, before any test changes the working folder.
    const QString m_startFolder = QDir::currentPath();
    mode_t m_umask = 022;
};

void TestXlsxReplaceFile::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // The umask can be read only by setting it, so a value is set for a moment and the real one
    // put back at once.
    m_umask = ::umask(022);
    ::umask(m_umask);
}

void TestXlsxReplaceFile::cleanup()
{
    // Runs after failed and skipped tests too. The working folder is left first, because it may be
    // the temporary folder about to be deleted.
    QDir::setCurrent(m_startFolder);
    ::umask(m_umask);
    // The immutable flag comes off before the permissions are restored, as an immutable folder
    // refuses that change too. Only then can the temporary folder be emptied and removed.
    if (!m_immutable.isEmpty())
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_immutable});
    m_immutable.clear();
    const QString folder = file(QStringLiteral("locked"));
    if (QFileInfo::exists(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dir.reset();
}

void TestXlsxReplaceFile::replacesWithPermissions_data()
{
    QTest::addColumn<int>("oldMode"); // -1: no file before
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("expected");
    // A new file gets 0666 without the bits of the umask: 0666 & ~022 = 0644, and with 077 it is
    // 0600.
    QTest::newRow("new file, umask 022") << -1 << 022 << 0644;
    QTest::newRow("new file, umask 077") << -1 << 077 << 0600;
    QTest::newRow("new file, umask 002") << -1 << 002 << 0664;
    QTest::newRow("replaced 0640, umask 022") << 0640 << 022 << 0640;
    QTest::newRow("replaced 0600, umask 022") << 0600 << 022 << 0600;
    // An existing file keeps its own mode whatever the umask: a plain new file would get 0600
    // here.
    QTest::newRow("replaced 0666, umask 077") << 0666 << 077 << 0666;
    QTest::newRow("replaced 0755") << 0755 << 022 << 0755;
    QTest::newRow("replaced 04755: no set-user-id") << 04755 << 022 << 0755;
}

void TestXlsxReplaceFile::replacesWithPermissions()
{
    QFETCH(int, oldMode);
    QFETCH(int, mask);
    QFETCH(int, expected);
    const QString path = file(QStringLiteral("протокол.xlsx"));
    if (oldMode >= 0) {
        QVERIFY(writeFile(path, "old content"));
        // Set with chmod because creating the file applies the umask, while chmod does not.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)), 0);
    }
    // The distinct ending shows a cut-off or repeated block that a run of equal bytes could hide.
    const QByteArray data = QByteArray(100000, 'x') + "end";
    ::umask(mode_t(mask));
    QString error;
    // The umask applies to the whole process, so the result is stored and the umask restored
    // before a check can leave the function.
    const bool ok = replaceFile(path, data, &error);
    ::umask(m_umask);
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(readFile(path), data);
    QCOMPARE(int(modeOf(path)), expected);
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("протокол.xlsx")});
}

void TestXlsxReplaceFile::writesPiecesInOrder()
{
    QVector<QByteArray> pieces;
    QByteArray whole;
    for (int i = 0; i < 1500; ++i) { // more pieces than one system call takes
        // Empty pieces are mixed in to show that they neither end the writing nor shift what
        // follows. Length and letter vary with i, so a swapped or lost piece changes the result:
        // piece 7 is empty and piece 8 is the letter i eight times.
        const QByteArray piece = i % 7 == 0 ? QByteArray() : QByteArray(i % 300, char('a' + i % 26));
        pieces.append(piece);
        whole += piece;
    }
    // One large piece at the end adds a single block of 3 MiB after the many small ones.
    pieces.append(QByteArray(3 * 1024 * 1024, 'z'));
    whole += pieces.last();
    const QString path = file(QStringLiteral("pieces.xlsx"));
    QString error;
    QVERIFY2(replaceFile(path, pieces, &error), qPrintable(error));
    QCOMPARE(readFile(path), whole);
    // Nothing but empty pieces is still valid content: the old file must become empty, not stay as
    // it was.
    QVERIFY2(replaceFile(path, QVector<QByteArray>{QByteArray(), QByteArray()}, &error), qPrintable(error));
    QCOMPARE(readFile(path), QByteArray());
}

void TestXlsxReplaceFile::followsSymbolicLink()
{
    QVERIFY(QDir().mkpath(file(QStringLiteral("real"))));
    const QString target = file(QStringLiteral("real/protocol.xlsx"));
    QVERIFY(writeFile(target, "old"));
    QVERIFY(QFile::link(target, file(QStringLiteral("link.xlsx"))));
    QString error;
    QVERIFY2(replaceFile(file(QStringLiteral("link.xlsx")), "new", &error), qPrintable(error));
    // Replacing the link itself would also make the new content readable under its name, so the
    // test checks that the link is still a link and that its target changed.
    QVERIFY(QFileInfo(file(QStringLiteral("link.xlsx"))).isSymLink());
    QCOMPARE(readFile(target), QByteArray("new"));
    QCOMPARE(entries(file(QStringLiteral("real"))), QStringList{QStringLiteral("protocol.xlsx")});
}

// A name at the longest a folder takes leaves no room for the name of a temporary file made from it:
// it is saved all the same, with the old file's permissions.
void TestXlsxReplaceFile::longNameFitsItsTemporaryFile()
{
    const QString name = QString(124, QChar(0x0416)) + QStringLiteral(".xlsx"); // 253 bytes
    // The two-byte letters give 124 * 2 + 5 = 253 bytes. In an encoding without them the name
    // would be shorter and the test would prove nothing, so the length is checked first.
    QVERIFY(QFile::encodeName(name).size() > 250);
    const QString path = file(name);
    QVERIFY(writeFile(path, "old"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QString error;
    QVERIFY2(replaceFile(path, "new", &error), qPrintable(error));
    QCOMPARE(readFile(path), QByteArray("new"));
    QCOMPARE(int(modeOf(path)), 0640);
    QCOMPARE(entries(m_dir->path()), QStringList{name});
    // A new file of such a name.
    QVERIFY(QFile::remove(path));
    // With no old file to take permissions from, the mode comes from the umask, as for a short
    // name.
    QVERIFY2(replaceFile(path, "first", &error), qPrintable(error));
    QCOMPARE(readFile(path), QByteArray("first"));
    QCOMPARE(int(modeOf(path)), 0666 & ~int(m_umask));
    QCOMPARE(entries(m_dir->path()), QStringList{name});
}

void TestXlsxReplaceFile::failureKeepsOldFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code"); // the reason the message gives
    QTest::newRow("target is a folder") << "folder" << EISDIR;
    QTest::newRow("folder missing") << "missing" << ENOENT;
    QTest::newRow("no name") << "empty" << ENOENT;
    // -1 stands for either of two reasons: missing permission gives EACCES, the immutable flag
    // EPERM, depending on how the folder could be locked.
    QTest::newRow("folder without write permission") << "locked" << -1;
    QTest::newRow("disk takes only part of it") << "full" << EFBIG;
}

void TestXlsxReplaceFile::failureKeepsOldFile()
{
    QFETCH(QString, kind);
    QFETCH(int, code);
    QString folder = m_dir->path();
    QString path = file(QStringLiteral("protocol.xlsx"));
    const QByteArray before("saved before");
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(writeFile(path + QStringLiteral("/inside"), before));
    } else if (kind == QLatin1String("missing")) {
        folder = file(QStringLiteral("no/such"));
        path = folder + QStringLiteral("/protocol.xlsx");
    } else if (kind == QLatin1String("empty")) {
        // Nothing is made in the working folder either.
        QVERIFY(QDir::setCurrent(folder));
        path.clear();
    } else {
        if (kind == QLatin1String("locked"))
            folder = file(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        path = folder + QStringLiteral("/protocol.xlsx");
        QVERIFY(writeFile(path, before));
        // The old file is written before the folder is locked, since afterwards it could not be
        // created.
        if (kind == QLatin1String("locked") && !lockFolder(folder))
            QSKIP("the folder cannot be made read-only here");
    }
    // Taken after the setup, so the old file is part of the list and a leftover temporary file
    // would be an extra entry. A missing folder gives an empty list before and after.
    const QStringList entriesBefore = entries(folder);
    // The file size limit falls within the second piece: the write stops short there.
    const QVector<QByteArray> data = {QByteArray(40 * 1024, 'x'), QByteArray(200 * 1024, 'y'),
                                      QByteArray(16, 'z')};
    QString error;
    Failure failure;
    bool ok = false;
    if (kind == QLatin1String("full")) {
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the size limit raises a signal that ends the process by default. Ignored, it
        // lets the write fail with EFBIG, which is the error under test.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered, so the process may raise it again afterwards. At 64 KiB
        // the first piece of 40 KiB fits and 24 KiB of the second.
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        ok = replaceFile(path, data, &error, &failure);
        // The limit is lifted before the signal gets its old handling back, and both happen before
        // the checks, which may leave the function.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    } else {
        ok = replaceFile(path, data, &error, &failure);
    }
    QVERIFY(!ok);
    // An empty path is contained in any text, so for the case without a name it is the second
    // condition that demands a message.
    QVERIFY2(error.contains(path) && !error.isEmpty(), qPrintable(error));
    if (code > 0)
        QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(code))), qPrintable(error));
    else
        QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EACCES))) ||
                     error.contains(QString::fromLocal8Bit(std::strerror(EPERM))),
                 qPrintable(error));
    // The same reason as codes, for a caller that words it itself.
    if (kind == QLatin1String("folder")) {
        QCOMPARE(failure.kind, Failure::NotAFile);
    } else {
        QCOMPARE(failure.kind, Failure::File);
        QVERIFY(failure.fileError != QFileDevice::NoError || failure.systemCode != 0);
        // The number may come as a system code or inside the library's text, depending on which
        // call failed; either is accepted.
        if (code > 0)
            QVERIFY2(failure.systemCode == code ||
                         failure.qtText.contains(QString::fromLocal8Bit(std::strerror(code))),
                     qPrintable(failure.qtText));
    }
    QCOMPARE(entries(folder), entriesBefore);
    if (kind == QLatin1String("folder"))
        QCOMPARE(readFile(path + QStringLiteral("/inside")), before);
    else if (kind == QLatin1String("missing"))
        QVERIFY(!QFileInfo::exists(folder));
    else if (kind != QLatin1String("empty"))
        QCOMPARE(readFile(path), before);
}

QTEST_GUILESS_MAIN(TestXlsxReplaceFile)
#include "tst_xlsxreplacefile.moc"

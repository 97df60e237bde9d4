// The archive worker: the removable-drive probe, the rescan of the calibrator
// folders, the import from a drive and the download over the link, whose
// hooks it registers with the calibrator driver (served by the simulator).

#include "device/ArchiveRig.h"
#include "framework/Configurator.h"

#include <QDir>
#include <QMap>
#include <QtTest>

using H = ModbusHandler;

namespace {

// "set I 36 ..." arguments: the serial text, one character a register.
QString serialRegisters(const QString &text)
{
    // Twenty values are written whatever the length. "00001234" gives 48 48 48 48 49 50 51 52 and
    // then twelve zeros, which wipe what a longer serial left in the registers. Characters past
    // the twentieth are dropped.
    QString out = QStringLiteral("set I 36");
    for (int k = 0; k < 20; ++k)
        out += QLatin1Char(' ') + QString::number(k < text.size() ? text.at(k).unicode() : 0);
    return out;
}

} // namespace

// The test functions share one rig and one archive folder and run in the order they are declared.
// The first needs an archive folder that does not exist yet, and the import tests compare the
// whole folder list, so a new test that leaves folders behind can break those after it.
class TestArchiveHandler : public QObject {
    Q_OBJECT

private:
    // Owned here, from initTestCase() to cleanupTestCase(). The pointers below lead into this rig
    // and end with it.
    ArchiveRig *m_a = nullptr;
    // Short names for what the tests use most.
    PageRig *m_rig = nullptr;
    ArchiveHandler *m_handler = nullptr;
    SimRig *m_sim = nullptr;

    // The tests append names straight to these two paths, so both have to end with a slash.
    QString config() const { return m_a->config(); }
    QString archive() const { return m_a->archive(); }

    // Requests an action and waits for its finish and for the rescan after it.
    int runAction(int action)
    {
        // Taken before the request, so that a report of the same action from an earlier test is
        // not mistaken for this one.
        const int from = m_a->finished.size();
        if (!m_a->handler->requestAction(action))
            return -1;
        // A refused request and a timeout both give -1, which differs from the codes 0 and 1 the
        // tests expect.
        if (!TestSupport::waitFor([&] { return m_a->indexOf(action, from) >= 0; }, 15000))
            return -1;
        // The search for the rescan starts at the import's own report. An older rescan therefore
        // cannot end the wait, and the folder list is up to date when an import returns.
        const int at = m_a->indexOf(action, from);
        if (action == ArchiveHandler::ActionImport &&
            !TestSupport::waitFor([&] { return m_a->indexOf(ArchiveHandler::ActionRescan, at) >= 0; }, 15000))
            return -1;
        // The code of the requested action, not that of the rescan that followed it.
        return m_a->finished.at(at).second;
    }

    // Sorted, so that the comparisons do not depend on the order in which the list was filled.
    QStringList folderTexts() const
    {
        QStringList out;
        for (const EnumItem &item : GlobalTexts::listSnapshot(&GlobalTexts::instance()->listArchiveDevices))
            out << item.text;
        out.sort();
        return out;
    }

    // The download is requested from the calibrator driver, not from the archive worker, so its
    // report is looked up in the page rig's list. Returns the driver's result once its chain of
    // actions has ended, or -1 when the request is refused or 20 seconds pass.
    int download()
    {
        const int from = m_rig->finished.size();
        if (!PageRig::driver()->requestAction(H::actDownloadArchive) ||
            !m_rig->waitFinished(H::actDownloadArchive, from, 20000))
            return -1;
        return m_rig->finished.at(m_rig->indexOf(H::actDownloadArchive, from)).second;
    }

private slots:
    void initTestCase()
    {
        m_a = new ArchiveRig;
        QVERIFY(m_a->writeFixtures());
        // The simulator serves three of them.
        const QString served = m_a->work.filePath(QStringLiteral("served/"));
        // QFile::copy() does not create folders, so the target has to exist first.
        QDir().mkpath(served);
        for (const char *name : {"10", "9", "2"})
            QVERIFY(QFile::copy(m_a->fixtures + QLatin1String(name), served + QLatin1String(name)));
        QVERIFY(m_a->startSimulator(
            {QStringLiteral("--mode"), QStringLiteral("0"), QStringLiteral("--archive-dir"), served}));
        // Set only once the simulator runs. A failed check above leaves the function early, and
        // these stay null.
        m_rig = m_a->pages;
        m_handler = m_a->handler;
        m_sim = &m_a->sim;
    }

    void cleanupTestCase() { delete m_a; }

    // Runs before each test function and each data row, so a check on the messages sees only those
    // of its own row.
    void init() { m_rig->messages.clear(); }

    // No "Archive/" yet: no folders, code 0, no tree.
    void rescanWithoutArchiveFolder()
    {
        // Holds only while no earlier test has imported or downloaded anything.
        QVERIFY(!QDir(archive()).exists());
        QCOMPARE(runAction(ArchiveHandler::ActionRescan), 0);
        // A rescan that finds nothing still counts as done.
        QVERIFY(m_handler->isScanned());
        QVERIFY(folderTexts().isEmpty());
        QCOMPARE(m_handler->folderSelector()->value(), uchar(0));
        QCOMPARE(ArchiveHandler::selectedDeviceFolder(), QString());
        ModelArchive::instance()->reload();
        QCOMPARE(ModelArchive::instance()->rowCount(), 0);
    }

    // Calibrator folders of a drive are copied whole; a second import replaces
    // the files of the same names and keeps the others.
    void importFromDrive()
    {
        // An ordinary folder plays the drive; the worker is only given its path.
        const QString drive = m_a->work.filePath(QStringLiteral("usb/"));
        QVERIFY(
            writeFile(drive + QStringLiteral("TORVEL-NAVU-11/Archive/10"), fileBytes(m_a->fixtures + "10")));
        QVERIFY(
            writeFile(drive + QStringLiteral("TORVEL-NAVU-11/Archive/9"), fileBytes(m_a->fixtures + "9")));
        // Has the right inner layout but not the name of a calibrator folder, so it must stay
        // behind.
        QVERIFY(writeFile(drive + QStringLiteral("OTHER/Archive/3"), fileBytes(m_a->fixtures + "3")));
        m_handler->setSourcePath(drive);
        QCOMPARE(runAction(ArchiveHandler::ActionImport), 0);
        QCOMPARE(folderTexts(), QStringList{QStringLiteral("TORVEL-NAVU-11")});
        QCOMPARE(fileBytes(archive() + QStringLiteral("TORVEL-NAVU-11/Archive/9")),
                 fileBytes(m_a->fixtures + "9"));
        QVERIFY(!QDir(archive() + QStringLiteral("OTHER")).exists());
        // The selected folder is shown.
        ModelArchive::instance()->reload();
        // One row for each of the imported files 10 and 9.
        QCOMPARE(ModelArchive::instance()->rowCount(), 2);

        // File 9 now carries the bytes of fixture 2, so a replaced file can be told from one left
        // alone.
        QVERIFY(
            writeFile(drive + QStringLiteral("TORVEL-NAVU-11/Archive/9"), fileBytes(m_a->fixtures + "2")));
        // Gone from the drive but already in the archive: the second import must not delete it
        // there.
        QVERIFY(QFile::remove(drive + QStringLiteral("TORVEL-NAVU-11/Archive/10")));
        QVERIFY(
            writeFile(drive + QStringLiteral("TORVEL-NAVU-12/Archive/8"), fileBytes(m_a->fixtures + "8")));
        QCOMPARE(runAction(ArchiveHandler::ActionImport), 0);
        QCOMPARE(fileBytes(archive() + QStringLiteral("TORVEL-NAVU-11/Archive/9")),
                 fileBytes(m_a->fixtures + "2"));
        QCOMPARE(fileBytes(archive() + QStringLiteral("TORVEL-NAVU-11/Archive/10")),
                 fileBytes(m_a->fixtures + "10"));
        QCOMPARE(folderTexts(),
                 (QStringList{QStringLiteral("TORVEL-NAVU-11"), QStringLiteral("TORVEL-NAVU-12")}));
    }

    // An entry that cannot be copied (here a file whose place in the archive is
    // a folder) fails the import, and the failure names it; a good import after
    // names nothing.
    void importNamesWhatFailed()
    {
        const QString drive = m_a->work.filePath(QStringLiteral("usb-blocked/"));
        const QString file = drive + QStringLiteral("TORVEL-NAVU-61/Archive/9");
        QVERIFY(writeFile(file, fileBytes(m_a->fixtures + "9")));
        // Puts a folder named 9, with a file in it, where the import has to write the file 9.
        QVERIFY(writeFile(archive() + QStringLiteral("TORVEL-NAVU-61/Archive/9/kept"), "kept"));
        m_handler->setSourcePath(drive);
        QCOMPARE(runAction(ArchiveHandler::ActionImport), 1);
        // The failure is named by its path on the drive, not by the place in the archive.
        QCOMPARE(m_handler->importFailure(), file);
        QVERIFY(QDir(archive() + QStringLiteral("TORVEL-NAVU-61/Archive/9")).removeRecursively());
        QCOMPARE(runAction(ArchiveHandler::ActionImport), 0);
        QCOMPARE(m_handler->importFailure(), QString());
        QCOMPARE(fileBytes(archive() + QStringLiteral("TORVEL-NAVU-61/Archive/9")),
                 fileBytes(m_a->fixtures + "9"));
        // The folder is removed behind the worker's back, so the rescan below is needed to take it
        // out of the list before later tests read it.
        QVERIFY(QDir(archive() + QStringLiteral("TORVEL-NAVU-61")).removeRecursively());
        QCOMPARE(runAction(ArchiveHandler::ActionRescan), 0);
    }

    // A drive gone before the worker ran: failure, and the rescan follows.
    void importFromMissingDrive()
    {
        m_handler->setSourcePath(m_a->work.filePath(QStringLiteral("gone")));
        // runAction() gives 1 only if the rescan has come as well; without it the result would be
        // -1.
        QCOMPARE(runAction(ArchiveHandler::ActionImport), 1);
    }

    // A drive without calibrator folders: success, nothing copied.
    void importFromDriveWithoutCalibrators()
    {
        // Photos holds an Archive folder with a real record, so only the outer name keeps it from
        // being copied.
        const QString drive = m_a->work.filePath(QStringLiteral("usb-other/"));
        QVERIFY(writeFile(drive + QStringLiteral("Photos/Archive/9"), fileBytes(m_a->fixtures + "9")));
        const QStringList before = QDir(archive()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        m_handler->setSourcePath(drive);
        QCOMPARE(runAction(ArchiveHandler::ActionImport), 0);
        QCOMPARE(QDir(archive()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    // Symbolic links on a drive are not followed: a loop or a link to a folder
    // elsewhere copies nothing from outside the calibrator folders.
    void importLeavesLinksBehind()
    {
        const QString drive = m_a->work.filePath(QStringLiteral("usb-links/"));
        const QString outside = m_a->work.filePath(QStringLiteral("outside/"));
        QVERIFY(
            writeFile(drive + QStringLiteral("TORVEL-NAVU-41/Archive/9"), fileBytes(m_a->fixtures + "9")));
        QVERIFY(writeFile(outside + QStringLiteral("Archive/secret"), "secret"));
        // Points back to its own calibrator folder; a copy that followed it would go round in
        // circles.
        QVERIFY(QFile::link(drive + QStringLiteral("TORVEL-NAVU-41"),
                            drive + QStringLiteral("TORVEL-NAVU-41/Archive/loop")));
        QVERIFY(QFile::link(outside, drive + QStringLiteral("TORVEL-NAVU-41/other")));
        // A link to a file, under a name that a real record could have.
        QVERIFY(QFile::link(outside + QStringLiteral("Archive/secret"),
                            drive + QStringLiteral("TORVEL-NAVU-41/Archive/10")));
        // Here the calibrator folder itself is the link, so the check has to come before the
        // worker enters it.
        QVERIFY(QFile::link(outside, drive + QStringLiteral("TORVEL-NAVU-42")));
        m_handler->setSourcePath(drive);
        // Skipped links do not count as failures.
        QCOMPARE(runAction(ArchiveHandler::ActionImport), 0);
        const QString copied = archive() + QStringLiteral("TORVEL-NAVU-41/");
        QCOMPARE(fileBytes(copied + QStringLiteral("Archive/9")), fileBytes(m_a->fixtures + "9"));
        // Hidden and System are in the filter so that dot files and dangling links would be listed
        // too, should the import have left one.
        QCOMPARE(
            QDir(copied).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Archive")});
        QCOMPARE(QDir(copied + QStringLiteral("Archive"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("9")});
        QVERIFY(!QFileInfo::exists(archive() + QStringLiteral("TORVEL-NAVU-42")));
        QVERIFY(!folderTexts().contains(QStringLiteral("TORVEL-NAVU-42")));
    }

    // The download ends in the connected calibrator's folder, byte for byte;
    // what an earlier download left in "Download/" is removed first; a rescan
    // then selects that calibrator's folder.
    void downloadOverTheLink()
    {
        QVERIFY(m_sim->sim.control(serialRegisters(QStringLiteral("00001234"))));
        // Waits for the full read after the connection, so that the new serial text has been read
        // before the download needs it for the folder name.
        QVERIFY(m_rig->run(H::actConnect, H::actReadAll));
        QVERIFY(PageRig::device()->isConnected());
        // Hidden leftovers in a sub-folder go too.
        const QString stale = config() + QStringLiteral("Download/old/77");
        QVERIFY(writeFile(stale, "stale"));
        // A cleanup that lists only visible files would miss this one and then could not remove
        // the folder around it.
        QVERIFY(writeFile(config() + QStringLiteral("Download/old/.77.swp"), "stale"));
        QCOMPARE(download(), int(ModbusControl::resultOk));
        QVERIFY(!QFile::exists(stale));
        QVERIFY(!QFileInfo::exists(config() + QStringLiteral("Download/old")));
        const QString target = archive() + QStringLiteral("TORVEL-NAVU-00001234/Archive/");
        for (const char *name : {"10", "9", "2"})
            QCOMPARE(fileBytes(target + QLatin1String(name)), fileBytes(m_a->fixtures + QLatin1String(name)));
        // Folders that come first in the list do not hide the connected calibrator's.
        QDir().mkpath(archive() + QStringLiteral("TORVEL-NAVU-0"));
        // TORVEL-NAVU-0 sorts ahead of TORVEL-NAVU-00001234, so a rescan that just took the first
        // folder would fail the next check.
        QCOMPARE(runAction(ArchiveHandler::ActionRescan), 0);
        QCOMPARE(m_handler->folderSelector()->toString(), QStringLiteral("TORVEL-NAVU-00001234"));
        QCOMPARE(ArchiveHandler::selectedDeviceFolder(), target);
        ModelArchive::instance()->reload();
        QCOMPARE(ModelArchive::instance()->rowCount(), 3);
        QVERIFY(m_rig->messages.isEmpty());
    }

    // A download cut mid-way (the calibrator refuses every write after the
    // sixth) leaves "Download/" with the last complete download, byte for byte.
    void cutDownloadKeepsLastCompleteOne()
    {
        QVERIFY(m_sim->sim.control(serialRegisters(QStringLiteral("00001234"))));
        QVERIFY(m_rig->run(H::actConnect, H::actReadAll));
        QCOMPARE(download(), int(ModbusControl::resultOk));
        const QString folder = config() + QStringLiteral("Download/");
        // Reads the folder anew at each call, hidden files included, so that a partial or
        // temporary file left there would show up as a difference.
        auto files = [&] {
            QMap<QString, QByteArray> out;
            for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                out.insert(name, fileBytes(folder + name));
            return out;
        };
        const QMap<QString, QByteArray> complete = files();
        // The keys are sorted as text, hence 10 before 2.
        QCOMPARE(complete.keys(), (QStringList{"10", "2", "9"}));
        QCOMPARE(complete.value("10"), fileBytes(m_a->fixtures + "10"));

        QVERIFY(m_sim->sim.control(QStringLiteral("pass 6 16")));
        QVERIFY(m_sim->sim.control(QStringLiteral("exception 4 -1 16")));
        // The result is kept and the fault cleared before it is checked. A failed check leaves the
        // function at once, and the simulator would go on refusing writes in the tests that
        // follow.
        const int result = download();
        QVERIFY(m_sim->sim.control(QStringLiteral("clear")));
        QCOMPARE(result, int(ModbusControl::resultError));
        QCOMPARE(files(), complete);
        QVERIFY(!QFileInfo::exists(config() + QStringLiteral("Download.previous")));

        // The next complete download replaces it.
        m_rig->messages.clear();
        QCOMPARE(download(), int(ModbusControl::resultOk));
        QCOMPARE(files(), complete);
        QVERIFY(!QFileInfo::exists(config() + QStringLiteral("Download.previous")));
    }

    // Serial texts become one folder inside "Archive/" or are refused.
    void serialTextsNameOneFolder_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("folder");
        // Each slash turns into %2f, so the two dots remain as plain characters within a single
        // name.
        QTest::newRow("path inside") << QStringLiteral("a/../../b")
                                     << QStringLiteral("TORVEL-NAVU-a%2f..%2f..%2fb");
        QTest::newRow("backslash and colon")
            << QStringLiteral("..\\c:") << QStringLiteral("TORVEL-NAVU-..%5cc%3a");
        // An empty folder column means that the download must be refused.
        QTest::newRow("dot dot") << QStringLiteral("..") << QString();
        QTest::newRow("dot") << QStringLiteral(".") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void serialTextsNameOneFolder()
    {
        QFETCH(QString, serial);
        QFETCH(QString, folder);
        QVERIFY(m_sim->sim.control(serialRegisters(serial)));
        if (!PageRig::device()->isConnected())
            QVERIFY(m_rig->run(H::actConnect, H::actReadAll));
        // The registers were changed behind the driver, so the serial is read again even when the
        // connection already stands.
        QVERIFY(m_rig->run(H::actReadInfo));
        QCOMPARE(ModelInfo::instance()->rawSerialNumberText(), serial);
        const QStringList before = QDir(archive()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        const int result = download();
        const QStringList after = QDir(archive()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Nothing lands beside the archive folder.
        QVERIFY(!QFile::exists(config() + QStringLiteral("b")));
        QVERIFY(!QFile::exists(m_a->home.filePath(QStringLiteral("b"))));
        if (folder.isEmpty()) {
            QCOMPARE(result, int(ModbusControl::resultError));
            QCOMPARE(after, before);
            // The message may arrive after the driver has reported its result, so it is waited
            // for.
            QVERIFY(TestSupport::waitFor([&] { return !m_rig->messages.isEmpty(); }));
            QCOMPARE(m_rig->messages, QStringList{QStringLiteral(
                                          "Серийный номер прибора не годится для имени папки архива!")});
        } else {
            QCOMPARE(result, int(ModbusControl::resultOk));
            QCOMPARE(fileBytes(archive() + folder + QStringLiteral("/Archive/9")),
                     fileBytes(m_a->fixtures + "9"));
        }
    }

    // A calibrator that reports no serial text has no folder: the rescan keeps
    // to the first one instead of one whose name merely ends with "-".
    void rescanWithoutSerialText()
    {
        QVERIFY(m_sim->sim.control(serialRegisters(QString())));
        if (!PageRig::device()->isConnected())
            QVERIFY(m_rig->run(H::actConnect, H::actReadAll));
        QVERIFY(m_rig->run(H::actReadInfo));
        // The name that results when an empty serial is simply appended to the prefix.
        QVERIFY(QDir().mkpath(archive() + QStringLiteral("TORVEL-NAVU-")));
        QVERIFY(QDir().mkpath(archive() + QStringLiteral("TORVEL-NAVU-51")));
        QCOMPARE(runAction(ArchiveHandler::ActionRescan), 0);
        QCOMPARE(m_handler->folderSelector()->value(), uchar(0));
        // rmdir() removes only empty folders, so this also shows that nothing was put into them.
        QVERIFY(QDir(archive()).rmdir(QStringLiteral("TORVEL-NAVU-")));
        QVERIFY(QDir(archive()).rmdir(QStringLiteral("TORVEL-NAVU-51")));
    }

    void removableDrives_data()
    {
        QTest::addColumn<QStringList>("disks"); // name:removable[:partition]
        QTest::addColumn<QString>("mounts");
        QTest::addColumn<QStringList>("roots");
        // A blank in a mount point is written as \040 in the table, so /media/usb\040stick has to
        // come back as "/media/usb stick".
        const QString table = QStringLiteral("/dev/sda1 / ext4 rw 0 0\n"
                                             "proc /proc proc rw 0 0\n"
                                             "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
                                             "/dev/sdc /media/whole vfat rw 0 0\n");
        QTest::newRow("removable partition, blank escaped")
            << QStringList{"sda:0:sda1", "sdb:1:sdb1"} << table << QStringList{"/media/usb stick"};
        // No partition is given: the disk itself, /dev/sdc, is what the table shows as mounted.
        QTest::newRow("whole disk mounted") << QStringList{"sdc:1"} << table << QStringList{"/media/whole"};
        QTest::newRow("none removable") << QStringList{"sda:0:sda1", "sdc:0"} << table << QStringList();
        QTest::newRow("removable, not mounted") << QStringList{"sdd:1:sdd1"} << table << QStringList();
        // An empty text means that the file is not written at all; the probe then has to return an
        // empty list.
        QTest::newRow("no mount table") << QStringList{"sdb:1:sdb1"} << QString() << QStringList();
    }
    void removableDrives()
    {
        QFETCH(QStringList, disks);
        QFETCH(QString, mounts);
        QFETCH(QStringList, roots);
        QTemporaryDir dir;
        const QString block = dir.filePath(QStringLiteral("block"));
        // "sdb:1:sdb1" becomes the file block/sdb/removable holding "1" and the folder
        // block/sdb/sdb1. Without a third part no partition folder is made.
        for (const QString &d : disks) {
            const QStringList p = d.split(QLatin1Char(':'));
            QVERIFY(writeFile(block + QLatin1Char('/') + p[0] + QStringLiteral("/removable"),
                              p[1].toLatin1() + "\n"));
            if (p.size() > 2)
                QVERIFY(QDir().mkpath(block + QLatin1Char('/') + p[0] + QLatin1Char('/') + p[2]));
        }
        const QString table = dir.filePath(QStringLiteral("mounts"));
        if (!mounts.isEmpty())
            QVERIFY(writeFile(table, mounts.toUtf8()));
        // Both paths are parameters, so the probe runs on this made-up tree and not on the drives
        // of the machine.
        QCOMPARE(ArchiveHandler::removableDrives(block, table), roots);
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included here.
QTEST_MAIN(TestArchiveHandler)
#include "tst_ArchiveHandler.moc"

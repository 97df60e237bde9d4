// The archive download over the link: the calibrator simulator serves the
// archive files of the test data folder through its archive window.

#include "device/DriverRig.h"
#include "framework/Settings.h"

#include <QDir>
#include <QtTest>

using H = ModbusHandler;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString fixture(const QString &name)
{
    return QStringLiteral(NAVU_TEST_DATA_DIR "/archive/") + name;
}

} // namespace

class TestModbusHandlerArchive : public QObject {
    Q_OBJECT

private:
    SimRig m_sim;
    quint16 m_port = 0;
    DriverRig *m_rig = nullptr;
    QTemporaryDir m_root;
    QString m_download;
    QString m_imported;
    QStringList m_importedNames;

    // What the archive worker does around the download, in its simplest form.
    void installHooks()
    {
        H::Hooks hooks;
        hooks.downloadFolder = [this] { return m_download; };
        hooks.prepareDownloadFolder = [this] {
            QDir(m_download).removeRecursively();
            return QDir().mkpath(m_download);
        };
        hooks.importDownloaded = [this] {
            QDir(m_imported).removeRecursively();
            QDir().mkpath(m_imported);
            m_importedNames = QDir(m_download).entryList(QDir::Files, QDir::Name);
            for (const QString &name : qAsConst(m_importedNames)) {
                if (!QFile::copy(m_download + name, m_imported + name))
                    return false;
            }
            return true;
        };
        m_rig->driver.setHooks(hooks);
    }

    int download()
    {
        if (!m_rig->device.isConnected() && !m_rig->connectDevice())
            return -1;
        const int from = m_rig->finished.size();
        if (!m_rig->run(H::actDownloadArchive, -1, 15000))
            return -1;
        return m_rig->resultOf(H::actDownloadArchive, from);
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.04);
        Settings::create(nullptr);
        m_download = m_root.filePath(QStringLiteral("conf/Download/"));
        m_imported = m_root.filePath(QStringLiteral("conf/Archive/TORVEL-NAVU-00001234/Archive/"));
        m_port = TestSupport::freeTcpPort();
        QVERIFY(m_sim.start({QStringLiteral("--tcp"), QString::number(m_port), QStringLiteral("--mode"),
                             QStringLiteral("0"), QStringLiteral("--archive-dir"),
                             QStringLiteral(NAVU_TEST_DATA_DIR "/archive")}));
        m_rig = new DriverRig;
        m_rig->useTcp(m_port);
        installHooks();
        m_rig->driver.start();
        QVERIFY(m_rig->connectDevice());
    }

    void cleanupTestCase()
    {
        delete m_rig;
        m_sim.sim.stop();
        delete Settings::instance();
    }

    void init()
    {
        QVERIFY(m_sim.sim.control(QStringLiteral("clear")));
        m_importedNames.clear();
        QDir(m_imported).removeRecursively();
    }

    // Every file arrives byte for byte, in windows of 125 bytes, with progress in 1..100.
    void copiesEveryFile()
    {
        TestSupport::QueuedSpy progress(&m_rig->driver, &ModbusControl::signalLockProgress);
        const int mark = m_sim.sim.mark();
        QCOMPARE(download(), int(ModbusControl::resultOk));
        QCOMPARE(m_importedNames, (QStringList{"17", "18", "19"}));
        for (const QString &name : qAsConst(m_importedNames))
            QCOMPARE(fileBytes(m_imported + name), fileBytes(fixture(name)));
        const QStringList log = m_sim.transcript(mark);
        // 808, 352 and 3392 bytes: 7, 3 and 28 windows of 125 bytes; the window of
        // 126 registers takes two reads (function 03 carries at most 125). A request
        // repeated after a late answer shows twice, so these are lower bounds.
        QVERIFY(log.count(QStringLiteral("16 2308 2 ok")) >= 7 + 3 + 28);
        QVERIFY(log.count(QStringLiteral("16 2308 2 ok")) < 2 * (7 + 3 + 28));
        QVERIFY(log.count(QStringLiteral("3 2336 125 ok")) >= 7 + 3 + 28);
        QVERIFY(log.count(QStringLiteral("3 2461 1 ok")) >= 7 + 3 + 28);
        QVERIFY(log.count(QStringLiteral("16 2306 2 ok")) >= 3);
        QVERIFY(TestSupport::waitFor([&] { return !progress.isEmpty(); }));
        for (const QList<QVariant> &p : qAsConst(progress))
            QVERIFY2(p.at(0).toInt() >= 0 && p.at(0).toInt() <= 100,
                     qPrintable(QString::number(p.at(0).toInt())));
        // The calibrator is told to prepare the archive (12) inside a session that is closed (2).
        const QList<int> commands = m_sim.commands();
        QCOMPARE(commands.mid(commands.size() - 3), (QList<int>{1, 12, 2}));
    }

    // A link fault in the middle of the last file: the files before it are
    // imported whole, the broken one neither stays in the download folder nor
    // is imported, and the action reports the failure.
    void faultInTheMiddle()
    {
        // Writes: command 1, command 12, then per file its index and its offsets
        // (7, 3, 28): the 25th write is the tenth offset of the third file.
        QVERIFY(m_sim.sim.control(QStringLiteral("pass 24 16")));
        QVERIFY(m_sim.sim.control(QStringLiteral("exception 4 4 16")));
        const int commandMark = m_sim.commandMark();
        QCOMPARE(download(), int(ModbusControl::resultError));
        QCOMPARE(m_importedNames, (QStringList{"17", "18"}));
        for (const QString &name : qAsConst(m_importedNames))
            QCOMPARE(fileBytes(m_imported + name), fileBytes(fixture(name)));
        QVERIFY(!QFile::exists(m_download + QStringLiteral("19")));
        QVERIFY(!QFile::exists(m_imported + QStringLiteral("19")));
        // The archive session is closed all the same.
        QVERIFY(m_sim.commands().mid(commandMark).endsWith(2));
    }

    // The session end (command 2) refused after every file came in: nothing is imported.
    void sessionEndRefused()
    {
        // Writes: command 1, command 12, three indices and 7 + 3 + 28 offsets; the next is command 2.
        QVERIFY(m_sim.sim.control(QStringLiteral("pass 43 16")));
        QVERIFY(m_sim.sim.control(QStringLiteral("exception 4 4 16")));
        QCOMPARE(download(), int(ModbusControl::resultError));
        QVERIFY(m_importedNames.isEmpty());
    }

    // Names from the calibrator stay plain names of the download folder.
    void fileNamesFromTheCalibrator_data()
    {
        QTest::addColumn<QString>("served");
        QTest::addColumn<QString>("saved");
        QTest::newRow("plain") << QStringLiteral("17") << QStringLiteral("17");
        QTest::newRow("parent path") << QStringLiteral("../../evil") << QStringLiteral("evil");
        QTest::newRow("windows path") << QStringLiteral("..\\..\\evil") << QStringLiteral("evil");
        QTest::newRow("dot dot") << QStringLiteral("..") << QString();
        QTest::newRow("ends in dot dot") << QStringLiteral("a/..") << QString();
        QTest::newRow("device name") << QStringLiteral("CON") << QString();
        QTest::newRow("device name with extension") << QStringLiteral("nul.txt") << QString();
        QTest::newRow("drive") << QStringLiteral("C:evil") << QString();
    }
    void fileNamesFromTheCalibrator()
    {
        QFETCH(QString, served);
        QFETCH(QString, saved);
        QVERIFY(m_sim.sim.control(QStringLiteral("archive-name 0 ") + served));
        const int result = download();
        const QDir root(m_root.path());
        QVERIFY(!QFile::exists(m_root.filePath(QStringLiteral("evil"))));
        QVERIFY(!QFile::exists(m_root.filePath(QStringLiteral("conf/evil"))));
        if (saved.isEmpty()) {
            // The refused file is skipped; the others are copied and the failure reported.
            QCOMPARE(result, int(ModbusControl::resultError));
            QCOMPARE(m_importedNames, (QStringList{"18", "19"}));
        } else {
            QCOMPARE(result, int(ModbusControl::resultOk));
            QVERIFY(m_importedNames.contains(saved));
            QCOMPARE(fileBytes(m_imported + saved), fileBytes(fixture(QStringLiteral("17"))));
        }
        QCOMPARE(H::safeArchiveFileName(served), saved);
    }

    // A file whose size cannot be read is skipped: it is never copied with the
    // size of the file before it.
    void unreadableSizeSkipsTheFile()
    {
        // With no busy time every command wait is one read, so the reads can be counted:
        // 2 busy reads and the count, then for the first file its size, its name and
        // 7 windows of two reads each; the 20th read is the size of the second file.
        SimRig sim;
        const quint16 port = TestSupport::freeTcpPort();
        QVERIFY(sim.start({QStringLiteral("--tcp"), QString::number(port), QStringLiteral("--mode"),
                           QStringLiteral("0"), QStringLiteral("--busy-ms"), QStringLiteral("0"),
                           QStringLiteral("--archive-dir"), QStringLiteral(NAVU_TEST_DATA_DIR "/archive")}));
        DriverRig *rig = m_rig;
        m_rig = new DriverRig;
        m_rig->useTcp(port);
        installHooks();
        m_rig->driver.start();
        QVERIFY(m_rig->connectDevice());
        QVERIFY(sim.sim.control(QStringLiteral("pass 19 3")));
        QVERIFY(sim.sim.control(QStringLiteral("exception 4 4 3")));
        const int result = download();
        delete m_rig;
        m_rig = rig;
        QCOMPARE(result, int(ModbusControl::resultError));
        QCOMPARE(m_importedNames, (QStringList{"17", "19"}));
        QVERIFY(!QFile::exists(m_download + QStringLiteral("18")));
        for (const QString &name : qAsConst(m_importedNames))
            QCOMPARE(fileBytes(m_imported + name), fileBytes(fixture(name)));
    }

    // A calibrator that refuses every read: the session does not open and nothing is imported.
    void readsRefused()
    {
        QVERIFY(m_sim.sim.control(QStringLiteral("exception 2 -1 3")));
        const int commandMark = m_sim.commandMark();
        QCOMPARE(download(), int(ModbusControl::resultError));
        QVERIFY(m_importedNames.isEmpty());
        QVERIFY(m_sim.sim.control(QStringLiteral("clear")));
        QCOMPARE(m_sim.commands().mid(commandMark), QList<int>{1});
    }
};

QTEST_GUILESS_MAIN(TestModbusHandlerArchive)
#include "tst_ModbusHandlerArchive.moc"

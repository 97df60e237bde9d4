// The pending file itself never loses a record: a file that cannot be read whole is moved aside
// under a name that says so and the user is told where, the file is rewritten only when what it
// holds changes, and two programs on one user folder keep each other's records. The sqlite3 shell
// reads what reached the database.

#include "CalibDbFixture.h"

#include "calibration/PendingCalibRecords.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <csignal>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace CalibDb;

namespace {

const QDate kDay(2026, 6, 1);

// One record as the file keeps it; `extra` replaces the device's key or adds keys ("\"device\": 1.5"),
// `info` is the info value as written.
QByteArray recordJson(uint serial, uchar signal, const char *extra = nullptr, const char *info = "\"Точка\"")
{
    QByteArray keys = QByteArray("\"datetime\": ") + QByteArray::number(midnight(kDay)) +
                      ", \"type\": 0, \"index\": 1, \"valMeas\": 2.5, \"info\": " + info;
    const QByteArray device = "\"device\": 1";
    QByteArray serialKey = "\"serial\": " + QByteArray::number(serial);
    QByteArray signalKey = "\"signal\": " + QByteArray::number(signal);
    QByteArray text =
        "{" + serialKey + ", " + signalKey + ", " + (extra ? QByteArray(extra) : device) + ", " + keys + "}";
    return text;
}

QByteArray fileJson(const QList<QByteArray> &records)
{
    QByteArray text = "{\"records\": [";
    for (int i = 0; i < records.size(); ++i)
        text += (i ? ",\n" : "\n") + records.at(i);
    return text + "\n]}\n";
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The names the file was moved to ("grad-pending.json.unread-" and the date and time).
QStringList asideNames()
{
    const QFileInfo pending(PendingCalibRecords::filePath());
    return pending.dir().entryList({pending.fileName() + QStringLiteral(".unread-*")},
                                   QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unread>");
}

ino_t inode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The serials the database holds, one row per record, ordered.
QString storedSerials()
{
    return shell(QStringLiteral("SELECT group_concat(serial, ' ') FROM (SELECT serial FROM table_calib "
                                "ORDER BY serial, signal);"));
}

// The debug lines "ERROR ..." of failed statements (each retry that meets the held file writes one).
class ErrorLines {
public:
    ErrorLines() { s_count = 0, s_previous = qInstallMessageHandler(&handle); }
    ~ErrorLines() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (text.startsWith(QLatin1String("ERROR")))
            ++s_count;
        s_previous(type, context, text);
    }
    static int s_count;
    static QtMessageHandler s_previous;
};
int ErrorLines::s_count = 0;
QtMessageHandler ErrorLines::s_previous = nullptr;

// The second program: this executable started with NAVU_PENDING_PEER=<serial>. Its three records
// meet the held file, wait in the pending file and are retried until it is killed.
//
// With NAVU_PENDING_PEER_MODE=lock it only holds the pending file's lock until a line comes on its
// standard input. With =box its messages are boxes the user leaves open for 40 s: a loop of their
// own, as a shown box runs (said on its standard output as "box open" and "box closed").
int runPeer(int argc, char **argv)
{
    QApplication app(argc, argv);
    Configurator::create(&app);
    const QString mode = qEnvironmentVariable("NAVU_PENDING_PEER_MODE");
    if (mode == QLatin1String("lock")) {
        PendingCalibRecords::Lock lock(0);
        std::printf("%s\n", lock.held() ? "locked" : "not locked");
        std::fflush(stdout);
        char line[16];
        return std::fgets(line, sizeof line, stdin) ? 0 : 1;
    }
    if (mode == QLatin1String("box")) {
        UserMessage::setHandler([](const QString &text) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::printf("box open\n");
            std::fflush(stdout);
            QEventLoop box;
            QTimer::singleShot(Timing::ms(40000), &box, &QEventLoop::quit);
            box.exec();
            std::printf("box closed\n");
            std::fflush(stdout);
        });
    } else {
        UserMessage::setHandler([](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    }
    ModelDatabaseCalibList::create(&app);
    const uint serial = qEnvironmentVariable("NAVU_PENDING_PEER").toUInt();
    for (uchar s = 0; s < 3; ++s)
        ModelDatabaseCalibList::instance()->enqueueRecord(record(serial, kDay, 1, s));
    const bool written = ModelDatabaseCalibList::instance()->writeRecords();
    std::printf("%s\n", written ? "written" : "kept");
    std::fflush(stdout);
    return app.exec();
}

} // namespace

class TestCalibRecordsPendingFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_home.start(this)); }
    void init()
    {
        QCoreApplication::processEvents();
        m_home.clear();
    }
    void cleanup()
    {
        delete ModelDatabaseCalibList::instance();
        GradDatabase::close();
        const QFileInfo pending(PendingCalibRecords::filePath());
        QDir folder = pending.dir();
        for (const QString &name : folder.entryList({pending.fileName() + QStringLiteral("*")},
                                                    QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QFileInfo(folder.filePath(name)).isDir())
                QDir(folder.filePath(name)).removeRecursively();
            else
                folder.remove(name);
        }
        for (const QString &own : ownFiles()) {
            QFile::remove(own);
            QFile::remove(own + QStringLiteral(".lock"));
        }
        ModelDatabaseCalibList::create(this);
    }

    void unreadFileKeepsEveryRecord_data();
    void unreadFileKeepsEveryRecord();
    void twoProgramsKeepEachOthersRecords();
    void liveLockIsNeverTakenOver_data();
    void liveLockIsNeverTakenOver();
    void twoProgramsWithABoxOpenLoseNothing();

private:
    ModelDatabaseCalibList *list() { return ModelDatabaseCalibList::instance(); }
    // This executable started as the second program on the user folder, in `mode`.
    void startPeer(TestSupport::ChildProcess &peer, const QString &mode, uint serial, const QString &scale)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NAVU_PENDING_PEER"), QString::number(serial));
        env.insert(QStringLiteral("NAVU_PENDING_PEER_MODE"), mode);
        env.insert(QStringLiteral("NAVU_TIME_SCALE"), scale);
        peer.setProcessEnvironment(env);
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(QCoreApplication::applicationFilePath(), QStringList());
    }
    // The program starting afresh on the user folder.
    void restart()
    {
        delete ModelDatabaseCalibList::instance();
        GradDatabase::close();
        m_home.messages.clear();
        ModelDatabaseCalibList::create(this);
    }
    Home m_home;
};

void TestCalibRecordsPendingFile::unreadFileKeepsEveryRecord_data()
{
    QTest::addColumn<QByteArray>("file"); // a null one: the file is a folder (it cannot be read)
    QTest::addColumn<int>("blocked");     // 0 none, 1 the move aside fails, 2 the lock is a folder
    QTest::addColumn<QString>("stored");  // what reaches the database
    QTest::addColumn<int>("waiting");     // the records the message says wait
    QTest::addColumn<QString>("reason");  // what the message names as the cause

    const QByteArray good = recordJson(81, 0);
    const QString keys = QStringLiteral("значениями не тех типов: 1");
    QTest::newRow("a key of another type")
        << fileJson({good, recordJson(82, 1, "\"device\": 1.5")}) << 0 << QStringLiteral("81") << 1 << keys;
    QTest::newRow("a key as text") << fileJson({good, recordJson(82, 1, "\"device\": \"1\"")}) << 0
                                   << QStringLiteral("81") << 1 << keys;
    QByteArray missing = recordJson(82, 1);
    missing.replace("\"serial\": 82, ", "");
    QTest::newRow("a key missing") << fileJson({good, missing}) << 0 << QStringLiteral("81") << 1 << keys;
    // A value of another type is no value the record lacks: such records are kept aside whole.
    QTest::newRow("values of other types")
        << fileJson({good, recordJson(82, 1, "\"device\": 1, \"valLo\": \"12.5\""),
                     recordJson(83, 2, "\"device\": 1, \"coeff\": {\"v\": 1}"),
                     recordJson(84, 3, nullptr, "42")})
        << 0 << QStringLiteral("81") << 1 << QStringLiteral("значениями не тех типов: 3");
    const QByteArray whole = fileJson({good, recordJson(82, 1)});
    const QString broken = QStringLiteral("файл оборван или испорчен: ");
    QTest::newRow("cut") << whole.left(whole.size() / 2) << 0 << QString() << 0 << broken;
    QTest::newRow("text after the data") << whole + "records" << 0 << QString() << 0
                                         << broken + QStringLiteral("лишний текст после конца данных");
    QTest::newRow("a comma missing") << "{\"records\": [\n" + good + "\n" + recordJson(82, 1) + "\n]}\n"
                                     << 0 << QString() << 0
                                     << broken + QStringLiteral("нет запятой между значениями");
    QTest::newRow("unreadable") << QByteArray() << 0 << QString() << 0 << QStringLiteral("это не файл");
    QTest::newRow("moving it aside fails")
        << fileJson({good, recordJson(82, 1, "\"device\": 1.5")}) << 1 << QStringLiteral("81") << 1
        << QStringLiteral("файл с новым именем уже есть");
    // The records reach the database all the same: the lock guards the file, not the database.
    QTest::newRow("the lock cannot be taken") << fileJson({good, recordJson(82, 1)}) << 2
                                              << QStringLiteral("81 82") << 2 << QStringLiteral("не файл");
}

void TestCalibRecordsPendingFile::unreadFileKeepsEveryRecord()
{
    QFETCH(QByteArray, file);
    QFETCH(int, blocked);
    QFETCH(QString, stored);
    QFETCH(int, waiting);
    QFETCH(QString, reason);
    const QString path = PendingCalibRecords::filePath();
    const QByteArray inner = fileJson({recordJson(83, 2)});
    if (file.isNull()) {
        QVERIFY(QDir().mkpath(path));
        QFile f(path + QStringLiteral("/records.json"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(inner) == inner.size());
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
    }
    if (blocked == 1) {
        // Every name the move may choose in the next minutes is taken already.
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = -2; s < 300; ++s)
            QVERIFY(
                QDir().mkpath(path + now.addSecs(s).toString(QStringLiteral(".'unread'-yyyyMMdd-hhmmss"))));
    } else if (blocked == 2) {
        QVERIFY(QDir().mkpath(path + QStringLiteral(".lock")));
    }

    restart();
    QTRY_COMPARE_WITH_TIMEOUT(storedSerials(), stored, 20000);
    QCOMPARE(m_home.told().size(), 1);
    const QString message = m_home.messages.first();
    QVERIFY2(message.contains(nativePath(path)), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("ожидающих записи в базу данных: %1.").arg(waiting)),
             qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // Named in the user's words: no English besides the paths.
    QString words = message;
    words.remove(QRegularExpression(QStringLiteral("\\S*/\\S*")));
    QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))), qPrintable(message));
    if (blocked) {
        // Said so, and the file is left as it was, also after the program has written and closed.
        QVERIFY2(message.contains(QStringLiteral("при каждом запуске")), qPrintable(message));
        QVERIFY(list()->enqueueRecord(record(85, kDay, 1, 3)));
        QVERIFY(list()->writeRecords());
        QVERIFY(asideNames().size() == (blocked == 1 ? 302 : 0));
        // A row changed since (a later run of that range) is not written over at the next start.
        QCOMPARE(shell(QStringLiteral("UPDATE table_calib SET `index` = 2 WHERE serial = 81;")), QString());
        restart();
        QTRY_COMPARE_WITH_TIMEOUT(list()->queuedCount(), 0, 20000);
        QCOMPARE(shell(QStringLiteral("SELECT `index` FROM table_calib WHERE serial = 81;")),
                 QStringLiteral("2"));
        QCOMPARE(contents(path), file);
        return;
    }
    // Every record is in the database or in the copy aside, which holds the file as it was.
    const QStringList aside = asideNames();
    QCOMPARE(aside.size(), 1);
    const QString asidePath = QFileInfo(path).dir().filePath(aside.first());
    QVERIFY2(message.contains(nativePath(asidePath)), qPrintable(message));
    if (file.isNull())
        QCOMPARE(contents(asidePath + QStringLiteral("/records.json")), inner);
    else
        QCOMPARE(contents(asidePath), file);
    QVERIFY(!QFileInfo::exists(path));
    // The next start has nothing to tell.
    restart();
    QCOMPARE(m_home.told(), QStringList());
}

// Two programs retry against one held database: the file holds the records of both, is left
// alone while nothing changes, and the records of one killed while they wait are written by the
// other once the database is free.
void TestCalibRecordsPendingFile::twoProgramsKeepEachOthersRecords()
{
    const QString path = PendingCalibRecords::filePath();
    LockHolder holder;
    QVERIFY(holder.lock());
    TestSupport::ChildProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NAVU_PENDING_PEER"), QStringLiteral("91"));
    env.insert(QStringLiteral("NAVU_TIME_SCALE"), QStringLiteral("0.01"));
    peer.setProcessEnvironment(env);
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(peer.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += peer.readAllStandardOutput()).contains('\n'), 30000);
    QCOMPARE(said.trimmed(), QByteArray("kept"));

    {
        // The peer retries every few milliseconds and holds the file's lock through each try while
        // it waits for the database; on a loaded machine its tries follow one another so closely
        // that this program's lock wait may meet only held locks, and the records would rightly
        // wait in a file of this program's own instead. So the peer is stopped between two tries
        // (the lock taken here first) while this program writes.
        QLockFile between(path + QStringLiteral(".lock"));
        between.setStaleLockTime(0);
        QElapsedTimer waited;
        waited.start();
        while (!between.tryLock(0) && waited.elapsed() < TestSupport::loadedMs(10000))
            QThread::msleep(2);
        QVERIFY2(between.isLocked(), "the peer never let the pending file's lock go");
        const pid_t pid = pid_t(peer.processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        struct Resume {
            pid_t pid;
            ~Resume() { ::kill(pid, SIGCONT); }
        } resume{pid};
        between.unlock();
        for (uchar s = 0; s < 3; ++s)
            QVERIFY(list()->enqueueRecord(record(92, kDay, 1, s)));
        QVERIFY(!list()->writeRecords());
    }
    auto waitingSerials = [&path] {
        QList<uint> serials;
        const QJsonArray records =
            QJsonDocument::fromJson(contents(path)).object().value(QStringLiteral("records")).toArray();
        for (const QJsonValue &v : records)
            serials << uint(v.toObject().value(QStringLiteral("serial")).toDouble());
        std::sort(serials.begin(), serials.end());
        return serials;
    };
    QCOMPARE(waitingSerials(), QList<uint>({91, 91, 91, 92, 92, 92}));

    {
        // Both retry while the database stays held; the file stays as it is.
        const ino_t before = inode(path);
        const QByteArray text = contents(path);
        ErrorLines errors;
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 5, 30000);
        QCOMPARE(inode(path), before);
        QCOMPARE(contents(path), text);
    }

    peer.kill();
    QVERIFY(peer.waitForFinished(60000));
    QCOMPARE(waitingSerials(), QList<uint>({91, 91, 91, 92, 92, 92}));
    QVERIFY(holder.release());
    QTRY_COMPARE_WITH_TIMEOUT(storedSerials(), QStringLiteral("91 91 91 92 92 92"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(path), 20000);
    QCOMPARE(list()->queuedCount(), 0);
}

// Another program holds the pending file's lock, for longer than every wait and with a lock file an
// hour old, while grad.db is held too: the worker hands its records over at once, they wait in a file
// of this program's own beside the pending file (and the run is told so), the lock stays the other
// program's, and once both are free the records are in grad.db once and both files are gone. Closed
// while both are held, the program keeps them there, and the next start writes them.
void TestCalibRecordsPendingFile::liveLockIsNeverTakenOver_data()
{
    QTest::addColumn<int>("end"); // 0 the lock freed first, 1 the database freed first, 2 closed
    QTest::newRow("the lock freed first") << 0;
    QTest::newRow("the database freed first") << 1;
    QTest::newRow("closed while both are held") << 2;
}

void TestCalibRecordsPendingFile::liveLockIsNeverTakenOver()
{
    QFETCH(int, end);
    const QString path = PendingCalibRecords::filePath();
    const QString lockPath = path + QStringLiteral(".lock");
    LockHolder holder;
    QVERIFY(holder.lock());
    TestSupport::ChildProcess peer;
    startPeer(peer, QStringLiteral("lock"), 0, QStringLiteral("0.01"));
    QVERIFY(peer.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += peer.readAllStandardOutput()).contains('\n'), 30000);
    QCOMPARE(said.trimmed(), QByteArray("locked"));
    {
        QFile lockFile(lockPath);
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
    }

    // The worker's part: hand three records over and ask for them to be written.
    std::atomic<int> handed{0};
    std::atomic<int> written{-1};
    std::thread worker([&] {
        for (uchar s = 0; s < 3; ++s)
            handed += list()->enqueueRecord(record(95, kDay, 1, s)) ? 1 : 0;
        written = list()->writeRecords() ? 1 : 0;
    });
    QTRY_VERIFY_WITH_TIMEOUT(written.load() >= 0, 30000);
    worker.join();
    QCOMPARE(handed.load(), 3);
    QCOMPARE(written.load(), 0);
    QCOMPARE(list()->recordsWaiting(), CalibrationRecordStore::Waiting::InFile);
    const QStringList own = ownFiles();
    QCOMPARE(own.size(), 1);
    QCOMPARE(QFileInfo(own.first()).absolutePath(), QFileInfo(path).absolutePath());
    QCOMPARE(fileSerials(own.first()), QStringLiteral("95 95 95"));
    const QString kept = list()->keptRecordsText();
    QVERIFY2(kept.contains(nativePath(own.first())) &&
                 kept.contains(QStringLiteral("занят другой программой")),
             qPrintable(kept));
    // The run's end line names that file, not the shared one.
    QCOMPARE(list()->waitingPath(), nativePath(own.first()));
    // Retries meet both held; the lock stays the other program's.
    QTest::qWait(Timing::ms(20000));
    qint64 owner = 0;
    QString host;
    QString app;
    QVERIFY(QLockFile(lockPath).getLockInfo(&owner, &host, &app));
    QCOMPARE(owner, peer.processId());
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(list()->queuedCount(), 3);

    if (end == 0) {
        peer.write("go\n");
        QVERIFY(peer.waitForFinished(60000));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), 20000);
        QVERIFY(holder.release());
    } else if (end == 1) {
        QVERIFY(holder.release());
        QTRY_COMPARE_WITH_TIMEOUT(storedSerials(), QStringLiteral("95 95 95"), 20000);
        peer.write("go\n");
        QVERIFY(peer.waitForFinished(60000));
    } else {
        // Ctrl+Q: the close is told where the records are, and they are there after it.
        const QString warning = list()->closingWarning();
        QVERIFY2(warning.contains(QStringLiteral("(3)")) && warning.contains(nativePath(own.first())) &&
                     !warning.contains(QStringLiteral("их не будет")),
                 qPrintable(warning));
        delete ModelDatabaseCalibList::instance();
        GradDatabase::close();
        QCOMPARE(fileSerials(own.first()), QStringLiteral("95 95 95"));
        QVERIFY(holder.release());
        // The other program still holds the pending file's lock at the next start.
        restart();
    }
    QTRY_COMPARE_WITH_TIMEOUT(storedSerials(), QStringLiteral("95 95 95"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(path), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(ownFiles(), QStringList(), 20000);
    QCOMPARE(list()->queuedCount(), 0);
    if (end == 2) {
        QCOMPARE(m_home.told(), QStringList());
        peer.write("go\n");
        QVERIFY(peer.waitForFinished(60000));
    }
}

// Two programs on one folder, grad.db held, the other program's busy box left open for 40 s (its
// own loop, its retries firing inside it): this program's records wait in the file beside the
// other's, and once grad.db is free every record of both is in it, while the box is still open
// (20 s at this scale).
void TestCalibRecordsPendingFile::twoProgramsWithABoxOpenLoseNothing()
{
    const QString path = PendingCalibRecords::filePath();
    LockHolder holder;
    QVERIFY(holder.lock());
    TestSupport::ChildProcess peer;
    startPeer(peer, QStringLiteral("box"), 96, QStringLiteral("0.5"));
    QVERIFY(peer.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += peer.readAllStandardOutput()).contains("box open"), 30000);
    QVERIFY(said.startsWith("kept"));

    for (uchar s = 0; s < 3; ++s)
        QVERIFY(list()->enqueueRecord(record(97, kDay, 1, s)));
    QVERIFY(!list()->writeRecords());
    QCOMPARE(list()->recordsWaiting(), CalibrationRecordStore::Waiting::InFile);
    QVERIFY(holder.release());
    QTRY_COMPARE_WITH_TIMEOUT(storedSerials(), QStringLiteral("96 96 96 97 97 97"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(path), 30000);
    said += peer.readAllStandardOutput();
    QVERIFY2(!said.contains("box closed"), said.constData());
    peer.kill();
    QVERIFY(peer.waitForFinished(60000));
    QCOMPARE(storedSerials(), QStringLiteral("96 96 96 97 97 97"));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("NAVU_PENDING_PEER"))
        return runPeer(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestCalibRecordsPendingFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_calib_records_pending_file.moc"

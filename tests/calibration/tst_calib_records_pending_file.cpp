// The pending file itself never loses a record: a file that cannot be read whole is moved aside
// under a name that says so and the user is told where, the file is rewritten only when what it
// holds changes, and two programs on one user folder keep each other's records. The sqlite3 shell
// reads what reached the database.

#include "CalibDbFixture.h"

#include "calibration/PendingCalibRecords.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sys/stat.h>

#include <cstdio>

using namespace CalibDb;

namespace {

const QDate kDay(2026, 6, 1);

// One record as the file keeps it; `extra` replaces or adds keys ("\"device\": 1.5").
QByteArray recordJson(uint serial, uchar signal, const char *extra = nullptr)
{
    QByteArray keys = QByteArray("\"datetime\": ") + QByteArray::number(midnight(kDay)) +
                      ", \"type\": 0, \"index\": 1, \"valMeas\": 2.5, \"info\": \"Точка\"";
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
int runPeer(int argc, char **argv)
{
    QApplication app(argc, argv);
    Configurator::create(&app);
    UserMessage::setHandler([](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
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
        ModelDatabaseCalibList::create(this);
    }

    void unreadFileKeepsEveryRecord_data();
    void unreadFileKeepsEveryRecord();
    void twoProgramsKeepEachOthersRecords();

private:
    ModelDatabaseCalibList *list() { return ModelDatabaseCalibList::instance(); }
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
    QTest::addColumn<bool>("renameFails");
    QTest::addColumn<QString>("stored"); // what reaches the database
    QTest::addColumn<int>("waiting");    // the records the message says wait

    const QByteArray good = recordJson(81, 0);
    QTest::newRow("a key of another type")
        << fileJson({good, recordJson(82, 1, "\"device\": 1.5")}) << false << QStringLiteral("81") << 1;
    QTest::newRow("a key as text") << fileJson({good, recordJson(82, 1, "\"device\": \"1\"")}) << false
                                   << QStringLiteral("81") << 1;
    QByteArray missing = recordJson(82, 1);
    missing.replace("\"serial\": 82, ", "");
    QTest::newRow("a key missing") << fileJson({good, missing}) << false << QStringLiteral("81") << 1;
    const QByteArray whole = fileJson({good, recordJson(82, 1)});
    QTest::newRow("cut") << whole.left(whole.size() / 2) << false << QString() << 0;
    QTest::newRow("unreadable") << QByteArray() << false << QString() << 0;
    QTest::newRow("moving it aside fails")
        << fileJson({good, recordJson(82, 1, "\"device\": 1.5")}) << true << QStringLiteral("81") << 1;
}

void TestCalibRecordsPendingFile::unreadFileKeepsEveryRecord()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, renameFails);
    QFETCH(QString, stored);
    QFETCH(int, waiting);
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
    if (renameFails) {
        // Every name the move may choose in the next minutes is taken already.
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = -2; s < 300; ++s)
            QVERIFY(
                QDir().mkpath(path + now.addSecs(s).toString(QStringLiteral(".'unread'-yyyyMMdd-hhmmss"))));
    }

    restart();
    QTRY_COMPARE_WITH_TIMEOUT(storedSerials(), stored, 20000);
    QCOMPARE(m_home.messages.size(), 1);
    const QString message = m_home.messages.first();
    QVERIFY2(message.contains(nativePath(path)), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("ожидающих записи в базу данных: %1.").arg(waiting)),
             qPrintable(message));
    if (renameFails) {
        // Said so, and the file is left as it was, also after the program has written and closed.
        QVERIFY2(message.contains(QStringLiteral("не удалось")), qPrintable(message));
        QVERIFY(list()->enqueueRecord(record(84, kDay, 1, 3)));
        QVERIFY(list()->writeRecords());
        restart();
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
    QCOMPARE(m_home.messages, QStringList());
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

    for (uchar s = 0; s < 3; ++s)
        QVERIFY(list()->enqueueRecord(record(92, kDay, 1, s)));
    QVERIFY(!list()->writeRecords());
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
    QVERIFY(peer.waitForFinished(10000));
    QCOMPARE(waitingSerials(), QList<uint>({91, 91, 91, 92, 92, 92}));
    QVERIFY(holder.release());
    QTRY_COMPARE_WITH_TIMEOUT(storedSerials(), QStringLiteral("91 91 91 92 92 92"), 20000);
    QTRY_VERIFY(!QFileInfo::exists(path));
    QCOMPARE(list()->queuedCount(), 0);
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

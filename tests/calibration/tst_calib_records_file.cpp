// The records file when it is not what the store expects: held by another program, damaged, of
// another schema, or holding text where numbers belong. The user is told, nothing waits long, no
// record is lost and the file is never changed.

#include "CalibDbFixture.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QtTest>

#include <cmath>

using namespace CalibDb;

namespace {

QByteArray checksum()
{
    QFile f(GradDatabase::filePath());
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The debug lines "ERROR ..." of failed statements, counted while this lives.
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

const char kCalibSchema[] =
    "CREATE TABLE table_calib (`serial` INTEGER unsigned, `datetime` INTEGER unsigned, `device` INTEGER "
    "unsigned, `signal` INTEGER unsigned, `type` INTEGER unsigned, `index` INTEGER unsigned, `coeff` REAL "
    "DEFAULT NULL, `tmperature` REAL DEFAULT NULL, `valMeas` REAL DEFAULT NULL, `valEtal` REAL DEFAULT NULL, "
    "`valLo` REAL DEFAULT NULL, `valHi` REAL DEFAULT NULL, `valShift` REAL DEFAULT NULL, `shiftLo` REAL "
    "DEFAULT NULL, `shiftHi` REAL DEFAULT NULL, `info` TEXT, PRIMARY KEY (`serial`, `datetime`, `device`, "
    "`signal`, `type`));";

// 400 rows of 7 serials, enough pages for damage to land inside the table.
const char kManyRows[] = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                         "INSERT INTO table_calib SELECT i % 7, i * 1000, 0, i % 16, 0, 0, 1.5, 2, 3, 4, 5, "
                         "6, 7, 8, 9, 'Точка ' || i FROM n;";

bool overwrite(qint64 offset, const QByteArray &bytes)
{
    QFile f(GradDatabase::filePath());
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(bytes) == bytes.size();
}

} // namespace

class TestCalibRecordsFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_home.start(this)); }
    void init()
    {
        // Whatever the case before left told, a new pass of the event loop may tell again.
        QCoreApplication::processEvents();
        m_home.clear();
    }
    // A case that failed half-way leaves its file: the next starts on a fresh one.
    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            QFile::remove(GradDatabase::filePath());
            reopen();
        }
    }

    void lockedFileIsToldAndWaitedForBriefly();
    void lockedFileIsToldInOneBoxPerAction();
    void lockedFileBeforeTheLoopRunsKeepsLaterActionsTold();
    void damagedOrForeignFileIsToldOnceAndLeftAlone_data();
    void damagedOrForeignFileIsToldOnceAndLeftAlone();
    void textInNumberColumnsReadsAsNoValue_data();
    void textInNumberColumnsReadsAsNoValue();
    void keysThatAreNoNumbersAreLeftOut_data();
    void keysThatAreNoNumbersAreLeftOut();

private:
    ModelDatabaseCalibList *list() { return ModelDatabaseCalibList::instance(); }
    // The store opening the file afresh, as at the program's start.
    void reopen()
    {
        delete ModelDatabaseCalibList::instance();
        GradDatabase::close();
        ModelDatabaseCalibList::create(this);
    }
    Home m_home;
};

void TestCalibRecordsFile::lockedFileIsToldAndWaitedForBriefly()
{
    const QDate day(2026, 8, 3);
    QVERIFY(list()->enqueueRecord(record(77, day, 0, 0)));
    QVERIFY(list()->writeRecords());

    LockHolder holder;
    QVERIFY(holder.lock());
    // The program starts while the file is held: the start waits for nothing and tells nothing
    // itself; the user is told once, a statement's wait later.
    QElapsedTimer started;
    started.start();
    m_home.told();
    m_home.messages.clear();
    reopen();
    QVERIFY(m_home.messages.isEmpty());
    QTRY_COMPARE(m_home.messages, QStringList{GradDatabase::busyText()});

    for (uchar s = 1; s <= 16; ++s)
        QVERIFY(list()->enqueueRecord(record(78, day, 1, s)));
    {
        ErrorLines errors;
        // The flush stops at the first record that finds the file held; all 16 stay queued.
        QVERIFY(!list()->writeRecords());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(list()->queuedCount(), 16);
        QVERIFY(!list()->readSerials());
        QVERIFY(!list()->readDates(QStringLiteral("77")));
    }
    // One action, one message, although three statements met the lock.
    QCOMPARE(m_home.told().size(), 2);
    QCOMPARE(m_home.messages.last(), GradDatabase::busyText());
    // Statements wait tens of milliseconds at this time scale; Qt's own wait was 5 s each, 15 s
    // for the three: two thirds of that leaves a loaded machine's stalls room.
    QVERIFY2(started.elapsed() < 10000, qPrintable(QString::number(started.elapsed())));

    QVERIFY(holder.release());
    QVERIFY(list()->writeRecords());
    QCOMPARE(list()->queuedCount(), 0);
    QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM table_calib WHERE serial = 78;")),
             QStringLiteral("16"));
    QVERIFY(list()->readSerials());
    QStringList listed = list()->serials();
    listed.sort();
    QCOMPARE(listed, QStringList({QStringLiteral("77"), QStringLiteral("78")}));
}

// The user's own box, closed by a timer: shown once the action is over, once for all its statements,
// and the next action tells again, once. (Boxes the action shows of its own: tst_calib_db_page.)
void TestCalibRecordsFile::lockedFileIsToldInOneBoxPerAction()
{
    QVERIFY(list()->enqueueRecord(record(79, QDate(2026, 8, 4), 0, 0)));
    QVERIFY(list()->writeRecords());
    LockHolder holder;
    QVERIFY(holder.lock());
    UserMessage::setHandler({});
    QStringList boxes;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&boxes] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->done(0);
        }
    });
    closer.start(Timing::ms(1000));

    // One action: the serials, the dates and the records of a serial, each meeting the lock.
    list()->readSerials();
    list()->readDates(QStringLiteral("79"));
    list()->loadSelectedRecords();
    QVERIFY(boxes.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(boxes, QStringList{GradDatabase::busyText()}, 10000);
    // The next action tells again, once.
    list()->readSerials();
    list()->readDates(QStringLiteral("79"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 2, 10000);
    QTest::qWait(Timing::ms(3000));
    QCOMPARE(boxes.size(), 2);

    closer.stop();
    UserMessage::setHandler([this](const QString &text) { m_home.messages << text; });
    QVERIFY(holder.release());
}

// The window is built before the program's event loop runs: a file held then is told, and so is
// the next action inside the loop (a loop of its own here, as the program's would be).
void TestCalibRecordsFile::lockedFileBeforeTheLoopRunsKeepsLaterActionsTold()
{
    QVERIFY(list()->enqueueRecord(record(80, QDate(2026, 8, 5), 0, 0)));
    QVERIFY(list()->writeRecords());
    LockHolder holder;
    QVERIFY(holder.lock());
    QVERIFY(!list()->readSerials());
    QCOMPARE(m_home.told(), QStringList{GradDatabase::busyText()});

    QEventLoop loop;
    QTimer::singleShot(Timing::ms(200), &loop, [this, &loop] {
        list()->readSerials();
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(m_home.told(), QStringList({GradDatabase::busyText(), GradDatabase::busyText()}));
    QVERIFY(holder.release());
}

void TestCalibRecordsFile::damagedOrForeignFileIsToldOnceAndLeftAlone_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("damageAt"); // -1: none; otherwise 4096 garbage bytes there
    QTest::addColumn<qint64>("truncateTo");
    QTest::addColumn<QString>("reason");

    const QString many = QLatin1String(kCalibSchema) + QLatin1String(kManyRows);
    // Pages no statement of the store reads are found by SQLite's own check of the file.
    // The cause is named in the user's words; SQLite's own goes to the log.
    QTest::newRow("table root page overwritten")
        << many << qint64(4096) << qint64(-1) << QStringLiteral(": проверка файла нашла повреждения.");
    QTest::newRow("data page overwritten")
        << many << qint64(5 * 4096) << qint64(-1) << QStringLiteral(": проверка файла нашла повреждения.");
    QTest::newRow("truncated") << many << qint64(-1) << qint64(3 * 4096)
                               << QStringLiteral(": файл повреждён.");
    QTest::newRow("not a database") << QString() << qint64(0) << qint64(-1)
                                    << QStringLiteral(": файл не является базой данных SQLite.");
    QTest::newRow("calibration table of other columns")
        << QStringLiteral("CREATE TABLE table_calib (serial INTEGER, value TEXT); "
                          "INSERT INTO table_calib VALUES (5, 'x');")
        << qint64(-1) << qint64(-1) << QStringLiteral(": у таблицы table_calib не те столбцы.");
    QTest::newRow("graduation table of other columns")
        << QStringLiteral("CREATE TABLE table_grad (serial INTEGER, datetime INTEGER, temperature REAL);")
        << qint64(-1) << qint64(-1) << QStringLiteral(": у таблицы table_grad не те столбцы.");
    // The file cannot even be opened: said so once, as the program opens it.
    QTest::newRow("a folder in its place")
        << QStringLiteral("folder") << qint64(-1) << qint64(-1)
        << QStringLiteral("Ошибка создания базы данных! на месте файла папка");
}

void TestCalibRecordsFile::damagedOrForeignFileIsToldOnceAndLeftAlone()
{
    QFETCH(QString, sql);
    QFETCH(qint64, damageAt);
    QFETCH(qint64, truncateTo);
    QFETCH(QString, reason);

    delete ModelDatabaseCalibList::instance();
    GradDatabase::close();
    QVERIFY(QFile::remove(GradDatabase::filePath()));
    if (sql == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(GradDatabase::filePath()));
    else if (!sql.isEmpty())
        QCOMPARE(shell(sql), QString());
    if (damageAt >= 0)
        QVERIFY(overwrite(damageAt, QByteArray(4096, char(0xAB))));
    if (truncateTo >= 0)
        QVERIFY(QFile::resize(GradDatabase::filePath(), truncateTo));
    const QByteArray before = checksum();
    m_home.messages.clear();

    ModelDatabaseCalibList::create(this);
    list()->readSerials();
    const QStringList serials = list()->serials() + QStringList{QStringLiteral("3")};
    for (const QString &serial : serials)
        if (list()->readDates(serial))
            list()->loadSelectedRecords();
    CalibRecord last;
    list()->readLastRecord(QStringLiteral("3"), &last);
    QVERIFY(list()->enqueueRecord(record(3, QDate(2026, 9, 1), 0, 0)));
    QVERIFY(!list()->writeRecords());
    QVERIFY(!list()->deleteSerial(QStringLiteral("3")));

    QVERIFY2(m_home.told().size() == 1, qPrintable(m_home.messages.join(QLatin1Char('\n'))));
    const QString told = m_home.messages.first();
    QVERIFY2(told.contains(reason), qPrintable(told));
    if (sql != QLatin1String("folder"))
        QVERIFY(told.startsWith(GradDatabase::damagedText(QString()).section(QStringLiteral(": "), 0, 0)));
    // No English but the path.
    QVERIFY2(!QString(told)
                  .remove(QDir::toNativeSeparators(GradDatabase::filePath()))
                  .remove(QStringLiteral("SQLite"))
                  .remove(QRegularExpression(QStringLiteral("table_calib|table_grad")))
                  .contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))),
             qPrintable(told));
    QCOMPARE(checksum(), before);
    // The record is kept for a file that can take it.
    QCOMPARE(list()->queuedCount(), 1);

    QVERIFY(QFile::remove(GradDatabase::filePath()) || QDir(GradDatabase::filePath()).removeRecursively());
    reopen();
}

void TestCalibRecordsFile::textInNumberColumnsReadsAsNoValue_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");

    for (const char *column : {"valMeas", "valLo", "coeff", "shiftHi"}) {
        QTest::addRow("%s abc", column) << column << QStringLiteral("'abc'");
        QTest::addRow("%s Infinity", column) << column << QStringLiteral("'Infinity'");
        QTest::addRow("%s big", column) << column << QStringLiteral("'big'");
        QTest::addRow("%s overflow", column) << column << QStringLiteral("9e999");
    }
}

void TestCalibRecordsFile::textInNumberColumnsReadsAsNoValue()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);

    QCOMPARE(shell(QStringLiteral("INSERT INTO table_calib (serial, datetime, device, signal, type, `index`, "
                                  "coeff, valMeas, valLo, shiftHi) VALUES (41, %1, 1, 2, 0, 0, 0.25, 0.25, "
                                  "0.25, 0.25); UPDATE table_calib SET %2 = %3;")
                       .arg(midnight(QDate(2026, 2, 2)))
                       .arg(column, stored)),
             QString());
    CalibRecord out;
    QVERIFY(list()->readLastRecord(QStringLiteral("41"), &out));
    const QHash<QString, double> values{{QStringLiteral("coeff"), out.coeff},
                                        {QStringLiteral("valMeas"), out.valMeas},
                                        {QStringLiteral("valLo"), out.valLo},
                                        {QStringLiteral("shiftHi"), out.shiftHi}};
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (it.key() == column)
            QVERIFY2(std::isnan(it.value()), qPrintable(it.key()));
        else
            QCOMPARE(it.value(), 0.25);
    }

    // The detail table of that date shows no value for it either.
    QVERIFY(list()->readDates(QStringLiteral("41")));
    QVERIFY(list()->loadSelectedRecords());
    QVERIFY(m_home.told().isEmpty());
}

void TestCalibRecordsFile::keysThatAreNoNumbersAreLeftOut_data()
{
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<int>("dates");

    const QStringList both{QStringLiteral("51"), QStringLiteral("52")};
    QTest::newRow("text serial") << QStringLiteral("serial = 'abc'") << both << 1;
    QTest::newRow("NULL serial") << QStringLiteral("serial = NULL") << both << 1;
    QTest::newRow("fractional serial") << QStringLiteral("serial = 52.5") << both << 1;
    QTest::newRow("text stamp") << QStringLiteral("datetime = 'yesterday'") << both << 1;
    QTest::newRow("text device") << QStringLiteral("device = 'abc'") << both << 2;
    QTest::newRow("device out of range") << QStringLiteral("device = 300") << both << 2;
}

// Serial 51 holds a sound row; serial 52 one row sound and one spoiled, on a later day. A spoiled
// key leaves its row out of every list, so it never stands for a record of range (0, 0).
void TestCalibRecordsFile::keysThatAreNoNumbersAreLeftOut()
{
    QFETCH(QString, assignment);
    QFETCH(QStringList, serials);
    QFETCH(int, dates);

    const qint64 early = midnight(QDate(2026, 3, 1)), late = midnight(QDate(2026, 3, 9));
    QCOMPARE(shell(QStringLiteral("INSERT INTO table_calib (serial, datetime, device, signal, type, `index`, "
                                  "valMeas) VALUES (51, %1, 0, 1, 0, 0, 1.0), (52, %1, 0, 1, 0, 0, 2.0), "
                                  "(52, %2, 0, 0, 0, 0, 3.0); UPDATE table_calib SET %3 WHERE valMeas = 3.0;")
                       .arg(early)
                       .arg(late)
                       .arg(assignment)),
             QString());

    QVERIFY(list()->readSerials());
    QStringList listed = list()->serials();
    listed.sort();
    QCOMPARE(listed, serials);
    QVERIFY(list()->readDates(QStringLiteral("52")));
    QCOMPARE(list()->dateStamps().size(), dates);
    // The newest record that is one: the sound row of the earlier day.
    CalibRecord out;
    QVERIFY(list()->readLastRecord(QStringLiteral("52"), &out));
    QCOMPARE(out.valMeas, 2.0);
    QCOMPARE(out.datetime.toMSecsSinceEpoch(), early);
    if (dates == 2) {
        // The spoiled row's date is listed but holds no record that could be shown.
        list()->dateChoice()->setValue(0);
        QVERIFY(!list()->loadSelectedRecords());
    }
}

QTEST_MAIN(TestCalibRecordsFile)
#include "tst_calib_records_file.moc"

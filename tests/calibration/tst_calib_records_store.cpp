// The calibration records store against the sqlite3 shell: the schema, rows handed over by a worker
// thread, replacement on the key, writes while another connection holds the file locked, the
// serial filter, the date list and deletions.

#include "CalibDbFixture.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QThread>
#include <QtTest>

#include <cmath>

using namespace CalibDb;

// Checks the calibration records store by writing through one side and reading through the other:
// records go in by enqueueRecord and writeRecords and are read back by the sqlite3 shell, or the
// shell inserts rows and the store lists them. One store serves the whole run, reached through
// list(), and init() clears the data between tests, so the expected rows and counts cover the
// whole table. Reads have an order too: readDates picks the serial and fills the date list, and
// deleteDate and loadSelectedRecords then work on that list.
class TestCalibRecordsStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_home.start(this)); }
    // Qt Test calls this before each test function and each data row. Without it, rows of an
    // earlier test would break checks such as a count of exactly 2 over the whole table.
    void init() { m_home.clear(); }

    void schemaAsStored();
    void workerRowsReadBackByShell();
    void sameKeyReplaces();
    void lockedWriteKeepsRecordsForNextRequest();
    // Qt Test pairs this slot with serialFilter by the _data suffix, so both must be renamed
    // together or QFETCH finds no columns.
    void serialFilter_data();
    void serialFilter();
    void datesNewestFirstOncePerDay();
    void datesListedUpTo202();
    void failedDateReadLeavesNoStaleStamps();
    void emptySerialOffersNoRecords();
    void nullColumnsReadBackAsNoValue();
    void deletions();
    void newestRecordOfSerial();

private:
    ModelDatabaseCalibList *list() { return ModelDatabaseCalibList::instance(); }
    Home m_home;
};

// The whole column list is compared, so a renamed, reordered or added column fails here. The odd
// spelling "tmperature" is the stored name.
void TestCalibRecordsStore::schemaAsStored()
{
    // name|type|notnull|default|pk
    const QString info = shell(QStringLiteral("PRAGMA table_info(table_calib);"));
    // The last number is the column's place in the primary key: serial, datetime, device, signal
    // and type take 1 to 5. index has 0 there, so two records that differ only in index share one
    // row.
    const QStringList expected = {
        QStringLiteral("0|serial|INTEGER unsigned|0||1"), QStringLiteral("1|datetime|INTEGER unsigned|0||2"),
        QStringLiteral("2|device|INTEGER unsigned|0||3"), QStringLiteral("3|signal|INTEGER unsigned|0||4"),
        QStringLiteral("4|type|INTEGER unsigned|0||5"),   QStringLiteral("5|index|INTEGER unsigned|0||0"),
        QStringLiteral("6|coeff|REAL|0|NULL|0"),          QStringLiteral("7|tmperature|REAL|0|NULL|0"),
        QStringLiteral("8|valMeas|REAL|0|NULL|0"),        QStringLiteral("9|valEtal|REAL|0|NULL|0"),
        QStringLiteral("10|valLo|REAL|0|NULL|0"),         QStringLiteral("11|valHi|REAL|0|NULL|0"),
        QStringLiteral("12|valShift|REAL|0|NULL|0"),      QStringLiteral("13|shiftLo|REAL|0|NULL|0"),
        QStringLiteral("14|shiftHi|REAL|0|NULL|0"),       QStringLiteral("15|info|TEXT|0||0")};
    QCOMPARE(info.split(QLatin1Char('\n')), expected);
}

void TestCalibRecordsStore::workerRowsReadBackByShell()
{
    const QDate day(2026, 3, 14);
    // The largest 32-bit unsigned serial would come back as -1 if it passed through a signed
    // 32-bit integer on the way.
    CalibRecord a = record(4294967295u, day, 0, 1, 0, 1);
    a.valLo = -0.125;
    a.valHi = 12.000001;
    a.valShift = 1e-7;
    a.info = QStringLiteral("Точка 0.1 В,  ΔА = 0.0001 В  \nТочка 12 В,  ΔА = -0.002 В  ");
    CalibRecord b = record(77, day, 3, 9, 2, 2);
    b.coeff = 1.0001;
    b.tmperature = 22.5;
    // Put into the statement as text, this would close the string and drop the table; the row must
    // return it as ordinary characters.
    b.info = QStringLiteral("'); DROP TABLE table_calib; --");

    bool queued = false, written = false;
    bool workerOffGui = false;
    // The lambda writes to locals by reference; they are read only after the thread has finished,
    // so they need no lock.
    QThread *worker = QThread::create([&] {
        workerOffGui = QThread::currentThread() != qApp->thread();
        queued = list()->enqueueRecord(a) && list()->enqueueRecord(b);
        written = list()->writeRecords();
    });
    worker->start();
    // Waits with the event loop running, so that work the store passes to the GUI thread can be
    // done; a blocking wait here could leave both threads waiting for each other.
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 20000);
    delete worker;
    QVERIFY(workerOffGui);
    QVERIFY(queued);
    QVERIFY(written);
    QCOMPARE(list()->queuedCount(), 0);

    const QString rows = shell(
        QStringLiteral("SELECT serial, datetime, device, signal, type, `index`, quote(valLo), quote(valHi), "
                       "quote(valShift), "
                       "typeof(coeff), typeof(valMeas), quote(coeff), quote(tmperature), typeof(valLo), info "
                       "FROM table_calib ORDER BY serial;"));
    const QString stamp = QString::number(midnight(day));
    // Two rows give three lines, because the info of serial 4294967295 holds a line break. The
    // blanks at the very end of that text are missing from the expected value, while those before
    // the break remain. Fields left unset in a record are stored as NULL.
    QCOMPARE(rows.split(QLatin1Char('\n')),
             QStringList(
                 {QStringLiteral("77|") + stamp +
                      QStringLiteral("|3|9|2|2|NULL|NULL|NULL|real|null|1.0001|22.5|null|'); DROP TABLE "
                                     "table_calib; --"),
                  QStringLiteral("4294967295|") + stamp +
                      QStringLiteral("|0|1|0|1|-0.125|12.000001|1.0e-07|null|null|NULL|NULL|real|Точка 0.1 "
                                     "В,  ΔА = 0.0001 В  "),
                  QStringLiteral("Точка 12 В,  ΔА = -0.002 В")}));
}

// All three records go in one batch. second differs from first only in index and valMeas, so it
// takes over that row and 0|2|2.0 remains; otherType, copied from first with type 1, has its own
// key and stays as 1|0|1.0.
void TestCalibRecordsStore::sameKeyReplaces()
{
    const QDate day(2026, 1, 2);
    CalibRecord first = record(5, day, 2, 3, 0, 0);
    first.valMeas = 1;
    CalibRecord second = first;
    second.index = 2;
    second.valMeas = 2;
    CalibRecord otherType = first;
    otherType.type = 1;
    for (const CalibRecord &r : {first, second, otherType})
        QVERIFY(list()->enqueueRecord(r));
    QVERIFY(list()->writeRecords());
    QCOMPARE(shell(QStringLiteral("SELECT type, `index`, valMeas FROM table_calib ORDER BY type;")),
             QStringLiteral("0|2|2.0\n1|0|1.0"));
}

// A failed write must lose nothing: the three records stay queued while the lock is held, and the
// next request writes them together with the fourth. The signals differ because equal keys would
// replace each other and hide a lost record.
void TestCalibRecordsStore::lockedWriteKeepsRecordsForNextRequest()
{
    ShortBusyWait shortWait;
    LockHolder holder;
    QVERIFY(holder.lock());

    const QDate day(2026, 5, 6);
    for (uchar s = 1; s <= 3; ++s)
        QVERIFY(list()->enqueueRecord(record(900, day, 3, s)));
    QVERIFY(!list()->writeRecords());
    QCOMPARE(list()->queuedCount(), 3);

    QVERIFY(holder.release());
    QVERIFY(list()->enqueueRecord(record(900, day, 3, 4)));
    QVERIFY(list()->writeRecords());
    QCOMPARE(list()->queuedCount(), 0);
    QCOMPARE(shell(QStringLiteral("SELECT group_concat(signal) FROM table_calib WHERE serial = 900;")),
             QStringLiteral("1,2,3,4"));
}

// The filter matches a part of the serial's decimal text: "12" finds 12, 312 and 1200, but not 45.
// An empty filter and the "все номера" entry both let everything through.
void TestCalibRecordsStore::serialFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("serials");
    const QStringList all = {QStringLiteral("12"), QStringLiteral("45"), QStringLiteral("312"),
                             QStringLiteral("1200"), QStringLiteral("4294967295")};
    QTest::newRow("all") << QStringLiteral("все номера") << all;
    QTest::newRow("empty") << QString() << all;
    QTest::newRow("12") << QStringLiteral("12")
                        << QStringList({QStringLiteral("12"), QStringLiteral("312"), QStringLiteral("1200")});
    QTest::newRow("quote") << QStringLiteral("1' OR '1'='1") << QStringList();
    // As a LIKE wildcard this would match every serial; it must count as a plain character, which
    // no serial contains.
    QTest::newRow("percent") << QStringLiteral("%") << QStringList();
    // The blank is not trimmed off, so even serial 12 does not match.
    QTest::newRow("blank kept") << QStringLiteral(" 12") << QStringList();
}

void TestCalibRecordsStore::serialFilter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, serials);
    // Serial 1200 has rows at two datetimes but must be listed once, which the comparison of
    // rowCount with the expected list also checks.
    shell(QStringLiteral("INSERT INTO table_calib (serial, datetime, device, signal, type, `index`) VALUES "
                         "(12,1,0,0,0,0),(45,1,0,0,0,0),(312,1,0,0,0,0),(1200,1,0,0,0,0),(1200,2,0,0,0,0),"
                         "(4294967295,1,0,0,0,0);"));
    QSignalSpy read(list(), &ModelDatabaseCalibList::signalReadModel);
    list()->setFilter(filter);
    QCOMPARE(read.count(), 1);
    QStringList got = list()->serials();
    // Sorted by number, since the expected lists are in that order; as text, "1200" would come
    // before "45". This also leaves the store's own order unchecked.
    std::sort(got.begin(), got.end(),
              [](const QString &x, const QString &y) { return x.toULongLong() < y.toULongLong(); });
    QCOMPARE(got, serials);
    QCOMPARE(list()->rowCount(), serials.size());
}

// Serial 12 has one record on d1 and three on d2, which must give two dates. Serial 13 has a later
// day, which would come first if the dates were not limited to the serial asked for.
void TestCalibRecordsStore::datesNewestFirstOncePerDay()
{
    const QDate d1(2025, 12, 31), d2(2026, 2, 1);
    for (const CalibRecord &r : {record(12, d1, 0, 0), record(12, d2, 0, 0), record(12, d2, 3, 1),
                                 record(12, d2, 2, 4), record(13, QDate(2026, 6, 1), 0, 0)})
        QVERIFY(list()->enqueueRecord(r));
    QVERIFY(list()->writeRecords());
    QVERIFY(list()->readDates(QStringLiteral("12")));
    const QList<EnumItem> items = list()->dateChoice()->itemList();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].text, QStringLiteral("Дата записи: 2026.02.01"));
    QCOMPARE(items[0].code, uchar(0));
    QCOMPARE(items[1].text, QStringLiteral("Дата записи: 2025.12.31"));
    // The code is the position in dateStamps, and deleteDate takes the same number to find the
    // day.
    QCOMPARE(items[1].code, uchar(1));
    QCOMPARE(list()->dateStamps(), QList<qint64>({midnight(d2), midnight(d1)}));
    QCOMPARE(int(list()->dateChoice()->value()), 0);
    QCOMPARE(list()->currentSerial(), QStringLiteral("12"));
}

// Of 205 days only the newest 202 are listed, so the last one is day 205 - 202 + 1 = 4. A day is
// 86400000 ms.
void TestCalibRecordsStore::datesListedUpTo202()
{
    shell(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 205) "
                         "INSERT INTO table_calib (serial, datetime, device, signal, type, `index`) "
                         "SELECT 8, i * 86400000, 0, 0, 0, 0 FROM n;"));
    QVERIFY(list()->readDates(QStringLiteral("8")));
    QCOMPARE(list()->dateStamps().size(), 202);
    QCOMPARE(list()->dateStamps().first(), qint64(205) * 86400000);
    QCOMPARE(list()->dateStamps().last(), qint64(4) * 86400000);
}

// Both serials have a record on the same day on purpose: a stamp left over from serial 12 would
// fit a real row of serial 45, and deleteDate would remove it.
void TestCalibRecordsStore::failedDateReadLeavesNoStaleStamps()
{
    const QDate day(2026, 4, 4);
    QVERIFY(list()->enqueueRecord(record(12, day, 0, 0)));
    QVERIFY(list()->enqueueRecord(record(45, day, 0, 0)));
    QVERIFY(list()->writeRecords());
    QVERIFY(list()->readDates(QStringLiteral("12")));
    QCOMPARE(list()->dateStamps().size(), 1);

    // With the table renamed the next read fails. The name is restored before the deletion is
    // tried, so that the refusal comes from the empty date list and not from a missing table.
    QCOMPARE(shell(QStringLiteral("ALTER TABLE table_calib RENAME TO table_hidden;")), QString());
    QVERIFY(!list()->readDates(QStringLiteral("45")));
    QCOMPARE(shell(QStringLiteral("ALTER TABLE table_hidden RENAME TO table_calib;")), QString());

    QCOMPARE(list()->currentSerial(), QStringLiteral("45"));
    QVERIFY(list()->dateStamps().isEmpty());
    // The placeholder has code 0, the same as a real newest date, so the code alone does not show
    // whether there is a date to act on.
    QCOMPARE(list()->dateChoice()->itemList(), QList<EnumItem>({EnumItem(QStringLiteral("-"), 0)}));
    QVERIFY(!list()->deleteDate(list()->currentSerial(), list()->dateChoice()->value()));
    QVERIFY(!list()->loadSelectedRecords());
    QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM table_calib;")), QStringLiteral("2"));
}

// The data table is filled first, so that the zero rows at the end show it was emptied. Reading
// dates for an empty serial counts as success, but loading afterwards returns false.
void TestCalibRecordsStore::emptySerialOffersNoRecords()
{
    QVERIFY(list()->enqueueRecord(record(12, QDate(2026, 1, 1), 0, 0)));
    QVERIFY(list()->writeRecords());
    QVERIFY(list()->readDates(QStringLiteral("12")));
    QVERIFY(list()->loadSelectedRecords());
    QVERIFY(ModelDatabaseCalibDataTable::instance()->rowCount() > 0);
    QVERIFY(list()->readDates(QString()));
    QCOMPARE(list()->dateChoice()->itemList(), QList<EnumItem>({EnumItem(QStringLiteral("-"), 0)}));
    QVERIFY(!list()->loadSelectedRecords());
    QCOMPARE(ModelDatabaseCalibDataTable::instance()->rowCount(), 0);
}

// valHi is given as NULL, while valShift and coeff are left out and take their NULL default; both
// ways must read as NaN, not 0. A NULL info reads as an empty string.
void TestCalibRecordsStore::nullColumnsReadBackAsNoValue()
{
    shell(QStringLiteral(
              "INSERT INTO table_calib (serial, datetime, device, signal, type, `index`, valLo, valHi, "
              "info) VALUES (31, %1, 0, 0, 0, 1, 0.5, NULL, NULL);")
              .arg(midnight(QDate(2026, 7, 7))));
    CalibRecord out;
    QVERIFY(list()->readLastRecord(QStringLiteral("31"), &out));
    QCOMPARE(out.valLo, 0.5);
    QVERIFY(std::isnan(out.valHi));
    QVERIFY(std::isnan(out.valShift));
    QVERIFY(std::isnan(out.coeff));
    QVERIFY(out.info.isEmpty());
    QCOMPARE(out.datetime, QDateTime(QDate(2026, 7, 7), QTime(0, 0)));
}

void TestCalibRecordsStore::deletions()
{
    const QDate d1(2026, 1, 1), d2(2026, 1, 2);
    for (const CalibRecord &r :
         {record(12, d1, 0, 0), record(12, d2, 0, 0), record(12, d2, 0, 1), record(13, d2, 0, 0)})
        QVERIFY(list()->enqueueRecord(r));
    QVERIFY(list()->writeRecords());
    QVERIFY(list()->readDates(QStringLiteral("12")));
    // Only codes 0 (d2) and 1 (d1) exist for serial 12, so 2 is refused.
    QVERIFY(!list()->deleteDate(QStringLiteral("12"), 2));
    // Removes both d2 rows of serial 12, signals 0 and 1, but leaves serial 13 on the same day.
    QVERIFY(list()->deleteDate(QStringLiteral("12"), 0)); // the newest: d2
    QCOMPARE(shell(QStringLiteral("SELECT serial, datetime FROM table_calib ORDER BY serial;")),
             QStringLiteral("12|%1\n13|%2").arg(midnight(d1)).arg(midnight(d2)));
    // True although nothing matches: the result does not tell whether rows were removed. Taken as
    // SQL, the condition would have emptied the table, hence the count of 2 next.
    QVERIFY(ModelDatabaseCalibList::deleteSerial(QStringLiteral("13 OR 1=1")));
    QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM table_calib;")), QStringLiteral("2"));
    QVERIFY(ModelDatabaseCalibList::deleteSerial(QStringLiteral("13")));
    QCOMPARE(shell(QStringLiteral("SELECT serial FROM table_calib;")), QStringLiteral("12"));
}

// The newer record is queued first, so picking the last one inserted would return the wrong one.
// For an unknown serial the call returns false and leaves the caller's record as it was.
void TestCalibRecordsStore::newestRecordOfSerial()
{
    CalibRecord old = record(60, QDate(2025, 1, 1), 2, 3);
    old.valMeas = 1;
    CalibRecord newest = record(60, QDate(2026, 1, 1), 2, 4);
    newest.valMeas = 2;
    QVERIFY(list()->enqueueRecord(newest));
    QVERIFY(list()->enqueueRecord(old));
    QVERIFY(list()->writeRecords());
    CalibRecord out;
    QVERIFY(list()->readLastRecord(QStringLiteral("60"), &out));
    QCOMPARE(out.valMeas, 2.0);
    QCOMPARE(int(out.signal), 4);
    CalibRecord untouched;
    untouched.valMeas = 9;
    QVERIFY(!list()->readLastRecord(QStringLiteral("61"), &untouched));
    QCOMPARE(untouched.valMeas, 9.0);
}

QTEST_MAIN(TestCalibRecordsStore)
#include "tst_calib_records_store.moc"

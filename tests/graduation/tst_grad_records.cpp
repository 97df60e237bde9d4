// The graduation records in table_grad: what is stored, read back with the
// sqlite3 shell, and the serial list with its filter.
#include "GradHome.h"
#include "graduation/ModelDatabaseList.h"

#include <QHash>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {
// Builds a record from the caller's serial, stamp, largest deviation and coefficients, with one
// fixed data text, so the tests tell rows apart by their numbers. msecs counts milliseconds since
// the epoch, the unit the datetime column is compared in below.
GrRecord record(quint64 serial, qint64 msecs, double maxDelta, double a, double b, double c)
{
    GrRecord r;
    r.serial = serial;
    r.datetime = QDateTime::fromMSecsSinceEpoch(msecs);
    r.maxDelta = maxDelta;
    r.coeffA = a;
    r.coeffB = b;
    r.coeffC = c;
    // The bars in this text are also the column separator of the sqlite3 shell, so a printed row
    // shows more bars than it has columns.
    r.data = QStringLiteral("2|01;0000000000003440;0000000000803440|01;0000000000004440;0000000000204440|");
    return r;
}

// Compares by value: as text, "10000000" would come before "5". Text that is no number converts to
// 0 and goes to the front.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return a.toULongLong() < b.toULongLong(); });
    return list;
}

// Sorting here keeps the comparisons independent of the order in which the model lists its rows;
// the expected lists are written in rising order.
QStringList listed(const ModelDatabaseList *model)
{
    QStringList serials;
    for (const SerialRow &row : model->serials())
        serials << row.serial;
    return sorted(serials);
}

// Milliseconds since the epoch, noon UTC. The seven seeded rows take kT0 + 1000 to kT0 + 7000.
const qint64 kT0 = 1765800000000; // 2025-12-15
} // namespace

// The tests run in the order of their declaration on one model and one table. initTestCase() seeds
// seven serials, and later tests count on exactly these seven, so a test that adds or removes a
// row puts the table back before it ends. The filter and the check marks also live on in the
// shared model, which is why the tests of the list set their own filter first.
class TestGradRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void storedRowsAsTheShellReadsThem();
    void sameSerialAndTimeIsRefused();
    void nullColumnsReadAsNoValue();
    void textInNumberColumnsReadAsNoValue_data();
    void textInNumberColumnsReadAsNoValue();
    void keysThatAreNoNumbersAreLeftOut();
    void datesNewestFirst();
    void filterLists_data();
    void filterLists();
    void refusedFilterChangesNothing_data();
    void refusedFilterChangesNothing();
    void longestFilterLists();
    void checkMarksSurviveReread();
    void checkedRecordsStopAtMissingSerial();
    void deleting();

private:
    // Constructed with the test object, so it exists before initTestCase() creates the model and
    // lasts until after the last test.
    GradHome m_home;
    // Borrowed from ModelDatabaseList::instance(); the tests do not delete it.
    ModelDatabaseList *m_model = nullptr;
};

void TestGradRecords::initTestCase()
{
    ModelDatabaseList::create(this);
    m_model = ModelDatabaseList::instance();
    QVERIFY(m_model);
    QVERIFY(GradDatabase::isOpen());
    struct Row {
        quint64 serial;
        double maxDelta, a, b, c;
    };
    // Lengths from one to eight digits, signs and magnitudes are mixed so that each filter below
    // splits the set. 123 also occurs inside 4123 and 91230, which the search by digits needs.
    const Row rows[] = {
        {5, 12.0, 2.0, -2.0, 0},       {11, 8.5, 0.5, 0.5, 1e-5},     {123, 0.4, 0.9, -0.5, 0},
        {4123, 20.0, 1.5, -3.0, 2e-6}, {91230, 0.25, -0.1, 0.002, 0}, {9999999, 3.0, 0.2, -1.5, 0},
        {10000000, 1.0, 0.1, 0.1, 0},
    };
    qint64 t = kT0;
    // t grows before each call, so the first row is stamped kT0 + 1000 and no two rows share a
    // stamp.
    for (const Row &r : rows)
        QVERIFY(ModelDatabaseList::insertRecord(record(r.serial, t += 1000, r.maxDelta, r.a, r.b, r.c)));
}

void TestGradRecords::storedRowsAsTheShellReadsThem()
{
    const QString schema = GradHome::sqlite(QStringLiteral(".schema table_grad"));
    QVERIFY2(schema.contains(QStringLiteral("PRIMARY KEY (`serial`, `datetime`)")), qPrintable(schema));
    QVERIFY(schema.contains(QStringLiteral("`maxDelta` REAL DEFAULT NULL")));
    QVERIFY(ModelDatabaseList::insertRecord(record(777, kT0 + 123456, 0.642, 0.759494, -0.012658, -3.5e-7)));
    // The shell reads the file apart from the model, so an error made alike in writing and reading
    // would still show. The data text ends in a bar and the separator follows it, hence the two
    // bars before the types. typeof proves that serial and stamp are stored as integers, not as
    // text that looks like them.
    QCOMPARE(GradHome::sqlite(
                 QStringLiteral("SELECT serial, datetime, maxDelta, coeffA, coeffB, coeffC, data, "
                                "typeof(serial), typeof(datetime) FROM table_grad WHERE serial = 777")),
             QStringLiteral("777|%1|0.642|0.759494|-0.012658|-3.5e-07|2|01;0000000000003440;0000000000803440|"
                            "01;0000000000004440;0000000000204440||integer|integer")
                 .arg(kT0 + 123456));
    GrRecord back;
    QVERIFY(m_model->readLastRecord(QStringLiteral("777"), &back));
    QCOMPARE(back.serial, quint64(777));
    QCOMPARE(back.datetime.toMSecsSinceEpoch(), kT0 + 123456);
    QCOMPARE(back.coeffC, -3.5e-7);
    QVERIFY(ModelDatabaseList::deleteSerial(QStringLiteral("777")));
    QCOMPARE(GradHome::sqlite(QStringLiteral("SELECT count(*) FROM table_grad WHERE serial = 777")),
             QStringLiteral("0"));
}

// Serial and stamp together form the primary key. The second record differs in its values, so a
// replaced row would show 2.0 instead of 1.0.
void TestGradRecords::sameSerialAndTimeIsRefused()
{
    QVERIFY(ModelDatabaseList::insertRecord(record(555, kT0, 1, 1, 1, 1)));
    const bool second = ModelDatabaseList::insertRecord(record(555, kT0, 2, 2, 2, 2));
    const QString stored =
        GradHome::sqlite(QStringLiteral("SELECT maxDelta FROM table_grad WHERE serial = 555"));
    // Removed before the checks: a failed QVERIFY returns from the test at once and would leave
    // the row to the tests that count seven.
    QVERIFY(ModelDatabaseList::deleteSerial(QStringLiteral("555")));
    QVERIFY(!second);
    QCOMPARE(stored, QStringLiteral("1.0"));
}

// A row written by other means may leave the reals NULL: they are no value, not 0.
void TestGradRecords::nullColumnsReadAsNoValue()
{
    // The four real columns are left out of the INSERT, so they get their default, NULL.
    GradHome::sqlite(
        QStringLiteral("INSERT INTO table_grad (serial, datetime, data) VALUES (888, %1, '')").arg(kT0));
    GrRecord back;
    const bool found = m_model->readLastRecord(QStringLiteral("888"), &back);
    QVERIFY(ModelDatabaseList::deleteSerial(QStringLiteral("888")));
    QVERIFY(found);
    QVERIFY(std::isnan(back.maxDelta));
    QVERIFY(std::isnan(back.coeffA));
    QVERIFY(std::isnan(back.coeffB));
    QVERIFY(std::isnan(back.coeffC));
}

void TestGradRecords::textInNumberColumnsReadAsNoValue_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    // Four columns times four values give 16 cases. The values are SQL literals with their own
    // quotes; 9e999 is too large for a double and SQLite stores it as infinity, a number that is
    // still no usable value.
    for (const char *column : {"maxDelta", "coeffA", "coeffB", "coeffC"})
        for (const char *stored : {"'abc'", "'Infinity'", "'big'", "9e999"})
            QTest::addRow("%s %s", column, stored) << column << stored;
}

// Text where a number belongs (a row written by other means) is no value, as NULL is: never 0.
void TestGradRecords::textInNumberColumnsReadAsNoValue()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);
    // The row starts with 0.5 in each real column and one of them is then overwritten, so the
    // other three show that the damage stays in its column. A column name cannot be bound as a
    // parameter, so it is put into the text.
    QCOMPARE(
        GradHome::sqlite(QStringLiteral("INSERT INTO table_grad VALUES (889, %1, 0.5, 0.5, 0.5, 0.5, ''); "
                                        "UPDATE table_grad SET %2 = %3 WHERE serial = 889;")
                             .arg(kT0)
                             .arg(column, stored)),
        QString());
    GrRecord back;
    const bool found = m_model->readLastRecord(QStringLiteral("889"), &back);
    // selectedRecord() takes no serial: it works on the dates that readDates() loaded, so this
    // call has to come first.
    const bool dates = m_model->readDates(QStringLiteral("889"));
    GrRecord chosen;
    const bool selected = m_model->selectedRecord(&chosen);
    QVERIFY(ModelDatabaseList::deleteSerial(QStringLiteral("889")));
    QVERIFY(found && dates && selected);
    for (const GrRecord &r : {back, chosen}) {
        const QHash<QString, double> values{{QStringLiteral("maxDelta"), r.maxDelta},
                                            {QStringLiteral("coeffA"), r.coeffA},
                                            {QStringLiteral("coeffB"), r.coeffB},
                                            {QStringLiteral("coeffC"), r.coeffC}};
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            if (it.key() == column)
                QVERIFY2(std::isnan(it.value()), qPrintable(it.key()));
            else
                QCOMPARE(it.value(), 0.5);
        }
    }
}

// A serial or stamp that is no integer could never be opened: it is not listed as "0" or as
// 1970, and the newest record is the newest that is one.
void TestGradRecords::keysThatAreNoNumbersAreLeftOut()
{
    // SQLite accepts all five rows: column types are only a preference there, and NULL is allowed
    // in such a primary key. Text sorts above integers, so a plain "largest datetime" would pick
    // the row stamped 'later', whose maxDelta is 3 instead of 2.
    QCOMPARE(GradHome::sqlite(QStringLiteral("INSERT INTO table_grad VALUES ('abc', %1, 1, 1, 1, 1, ''), "
                                             "(NULL, %1, 1, 1, 1, 1, ''), (12.5, %1, 1, 1, 1, 1, ''), "
                                             "(890, %1, 2, 2, 2, 2, ''), (890, 'later', 3, 3, 3, 3, '');")
                                  .arg(kT0)),
             QString());
    QVERIFY(m_model->setFilter(QString()));
    const QStringList serials = listed(m_model);
    const bool dates = m_model->readDates(QStringLiteral("890"));
    const QList<qint64> stamps = m_model->dateTimes();
    GrRecord newest;
    const bool found = m_model->readLastRecord(QStringLiteral("890"), &newest);
    // Selects by type, because 'abc', NULL and 12.5 cannot be named by a whole serial number.
    GradHome::sqlite(QStringLiteral("DELETE FROM table_grad WHERE typeof(serial) != 'integer' OR "
                                    "serial = 890;"));
    // "0" is what 'abc' or NULL would turn into when converted to a number, and "12" is 12.5 cut
    // to an integer.
    QVERIFY(!serials.contains(QStringLiteral("0")));
    QVERIFY(!serials.contains(QStringLiteral("12")));
    QCOMPARE(serials.count(QStringLiteral("890")), 1);
    QVERIFY(dates);
    QCOMPARE(stamps, QList<qint64>{kT0});
    QVERIFY(found);
    QCOMPARE(newest.maxDelta, 2.0);
}

void TestGradRecords::datesNewestFirst()
{
    // Steps of 3661 s move hour, minute and second by one each: 05:06:07, 06:07:08, 07:08:09.
    // maxDelta holds the step number, so a record shows which of the three it is.
    const QDateTime first = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    for (int i = 0; i < 3; ++i)
        QVERIFY(ModelDatabaseList::insertRecord(
            record(4242, first.addSecs(i * 3661).toMSecsSinceEpoch(), i, 0.1 * i, 0, 0)));
    QVERIFY(m_model->readDates(QStringLiteral("4242")));
    const QList<EnumItem> items = m_model->dateChoice()->itemList();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0].text, QStringLiteral("Дата и время записи: 2026.03.04 07:08:09"));
    QCOMPARE(items[2].text, QStringLiteral("Дата и время записи: 2026.03.04 05:06:07"));
    QCOMPARE(items[1].code, uchar(1));
    // Position 2 in a list with the newest first is the oldest record, stored with maxDelta 0.
    m_model->dateChoice()->setValue(2);
    GrRecord chosen;
    QVERIFY(m_model->selectedRecord(&chosen));
    QCOMPARE(chosen.maxDelta, 0.0);
    // A view needs just these two functions to be loaded. loaded starts as true, so the false
    // checked at the end must come from a call of setLoaded().
    struct View {
        bool loaded = true;
        GrRecord record;
        void setLoaded(bool on) { loaded = on; }
        void loadRecord(const GrRecord &r) { record = r; }
    } view;
    QVERIFY(m_model->loadSelectedRecord(&view));
    QCOMPARE(view.record.datetime, first);
    QVERIFY(m_model->deleteDate(QStringLiteral("4242"), 0));
    // Three dates have positions 0 to 2, so 3 names none; the call reports failure and two records
    // remain.
    QVERIFY(!m_model->deleteDate(QStringLiteral("4242"), 3));
    QCOMPARE(GradHome::sqlite(QStringLiteral("SELECT count(*) FROM table_grad WHERE serial = 4242")),
             QStringLiteral("2"));
    QVERIFY(ModelDatabaseList::deleteSerial(QStringLiteral("4242")));
    // An empty serial is no error: the choice keeps a single item that stands for no record, so
    // nothing can be selected or loaded.
    QVERIFY(m_model->readDates(QString()));
    QCOMPARE(m_model->dateChoice()->itemList().size(), 1);
    QVERIFY(!m_model->selectedRecord(&chosen));
    QVERIFY(!m_model->loadSelectedRecord(&view));
    QVERIFY(!view.loaded);
}

void TestGradRecords::filterLists_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{"5", "11", "123", "4123", "91230", "9999999", "10000000"};
    QTest::newRow("all sensors") << QStringLiteral("все сенсоры") << all;
    QTest::newRow("empty") << QString() << all;
    // Bare digits match anywhere in a serial: 123, 4123 and 91230. Leading zeros are dropped
    // first, otherwise 00123 would find nothing.
    QTest::newRow("digits") << QStringLiteral("123") << QStringList{"123", "4123", "91230"};
    QTest::newRow("leading zeros") << QStringLiteral("00123") << QStringList{"123", "4123", "91230"};
    // 5 fails the lower bound and 10000000 the upper one; 9999999 stays because the upper bound is
    // inclusive.
    QTest::newRow("serial range") << QStringLiteral("НОМЕР > 10 & НОМЕР <= 9999999")
                                  << QStringList{"11", "123", "4123", "91230", "9999999"};
    QTest::newRow("largest deviation")
        << QStringLiteral("МАКС_ОТКЛ < 9") << QStringList{"11", "123", "91230", "9999999", "10000000"};
    QTest::newRow("decimal comma") << QStringLiteral("МАКС_ОТКЛ < 0,5") << QStringList{"123", "91230"};
    // 2.5e-1 equals the 0.25 stored for 91230, so this row also proves that <= includes equality.
    QTest::newRow("decimal point, exponent") << QStringLiteral("МАКС_ОТКЛ<=2.5e-1") << QStringList{"91230"};
    // The bracket gives 5, 123 and 4123; the third comparison adds 11 with 1e-5 and meets 4123
    // again with 2e-6.
    QTest::newRow("three word forms") << QStringLiteral("(КОЭФФ_А > 0.4 && COEFF_B < 0) || КОЭФФ_C > 1e-6")
                                      << QStringList{"5", "11", "123", "4123"};
    // The last letters here are the Cyrillic ones that look like B and C. 11 passes both
    // comparisons, 4123 just the second.
    QTest::newRow("cyrillic B and C")
        << QStringLiteral("КОЭФФ_В >= 0.5 | КОЭФФ_С != 0") << QStringList{"11", "4123"};
    QTest::newRow("small letters") << QStringLiteral("номер = 5 | coeff_a < 0") << QStringList{"5", "91230"};
    // 5 and 4123 fail on A, 9999999 on B with -1.5.
    QTest::newRow("preset") << QStringLiteral("КОЭФФ_A < 1 & КОЭФФ_B > -1")
                            << QStringList{"11", "123", "91230", "10000000"};
    QTest::newRow("number on the left")
        << QStringLiteral("100 < НОМЕР & (НОМЕР < 5000)") << QStringList{"123", "4123"};
}

void TestGradRecords::filterLists()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QSignalSpy refused(m_model, &ModelDatabaseList::signalFilterRefused);
    QVERIFY(m_model->setFilter(filter));
    QCOMPARE(listed(m_model), expected);
    QCOMPARE(refused.count(), 0);
    QVERIFY(m_model->filterPresets()->contains(QStringLiteral("КОЭФФ_A < 1 & КОЭФФ_B > -1")));
}

void TestGradRecords::refusedFilterChangesNothing_data()
{
    QTest::addColumn<QString>("filter");
    QTest::newRow("statement after") << QStringLiteral("5; DROP TABLE table_grad");
    QTest::newRow("always true") << QStringLiteral("НОМЕР > 0 OR 1=1");
    QTest::newRow("closing the condition") << QStringLiteral("НОМЕР > 0) OR (1 = 1");
    QTest::newRow("sub-select") << QStringLiteral("НОМЕР IN (SELECT serial FROM table_grad)");
    QTest::newRow("select small") << QStringLiteral("НОМЕР > 1 & select");
    QTest::newRow("comment") << QStringLiteral("НОМЕР > 1 -- x");
    QTest::newRow("string") << QStringLiteral("НОМЕР = '5'");
    QTest::newRow("column name") << QStringLiteral("serial > 1");
    QTest::newRow("old preset") << QStringLiteral("A < 1 & B > -1");
    QTest::newRow("unbalanced") << QStringLiteral("(НОМЕР > 1");
    QTest::newRow("extra closing") << QStringLiteral("НОМЕР > 1)");
    QTest::newRow("missing operand") << QStringLiteral("НОМЕР >");
    QTest::newRow("two operators") << QStringLiteral("НОМЕР > > 1");
    QTest::newRow("dangling connective") << QStringLiteral("НОМЕР > 1 &");
    QTest::newRow("bare operand") << QStringLiteral("НОМЕР");
    QTest::newRow("comma list") << QStringLiteral("НОМЕР > 1, 2");
    QTest::newRow("word after number") << QStringLiteral("НОМЕР > 1abc");
    QTest::newRow("semicolon") << QStringLiteral("НОМЕР > 1;");
    QTest::newRow("minus alone") << QStringLiteral("НОМЕР > - 1");
    // The chain must stay longer than kMaxGradFilterComparisons, or the last case would no longer
    // exceed the limit by one.
    QStringList chain;
    for (int i = 0; i < 1000; ++i)
        chain << QStringLiteral("НОМЕР > %1").arg(i);
    QTest::newRow("1000 comparisons") << chain.join(QStringLiteral(" & "));
    QTest::newRow("one comparison too many") << chain.mid(0, kMaxGradFilterComparisons + 1).join(" | ");
}

// The longest filter accepted is one the database takes.
void TestGradRecords::longestFilterLists()
{
    // Joined with &, the strictest comparison is the last one, НОМЕР > kMaxGradFilterComparisons -
    // 1. The expected list drops 11 and keeps 123, which holds for limits from 12 to 123; another
    // limit needs another list.
    QStringList chain;
    for (int i = 0; i < kMaxGradFilterComparisons; ++i)
        chain << QStringLiteral("НОМЕР > %1").arg(i);
    QSignalSpy refused(m_model, &ModelDatabaseList::signalFilterRefused);
    QVERIFY(m_model->setFilter(chain.join(QStringLiteral(" & "))));
    QVERIFY(m_model->hasFilter());
    QCOMPARE(listed(m_model), (QStringList{"123", "4123", "91230", "9999999", "10000000"}));
    QCOMPARE(refused.count(), 0);
}

void TestGradRecords::refusedFilterChangesNothing()
{
    QFETCH(QString, filter);
    // Starts from a filter that lists three of seven serials, so the fall back to the whole list
    // is visible.
    QVERIFY(m_model->setFilter(QStringLiteral("123")));
    QCOMPARE(m_model->serials().size(), 3);
    const QByteArray sum = GradHome::checksum();
    // Two failed checksums would both be empty and compare equal.
    QVERIFY(!sum.isEmpty());
    QSignalSpy refused(m_model, &ModelDatabaseList::signalFilterRefused);
    QSignalSpy reread(m_model, &ModelDatabaseList::signalReadModel);
    QVERIFY(!m_model->setFilter(filter));
    QCOMPARE(refused.count(), 1);
    // As the message says: the list is shown without a filter.
    QCOMPARE(reread.count(), 1);
    QCOMPARE(m_model->serials().size(), 7);
    QVERIFY(!m_model->hasFilter());
    QCOMPARE(GradHome::checksum(), sum);
    QCOMPARE(GradHome::sqlite(QStringLiteral("SELECT count(*) FROM table_grad")), QStringLiteral("7"));
    // The next read lists every serial.
    QVERIFY(m_model->readSerials());
    QCOMPARE(m_model->serials().size(), 7);
}

// Marks belong to the rows of the current list. A reread keeps the mark of a serial that is still
// listed; 5 drops out under the filter 123 and comes back unmarked.
void TestGradRecords::checkMarksSurviveReread()
{
    QVERIFY(m_model->setFilter(QString()));
    QSignalSpy checks(m_model, &ModelDatabaseList::signalUpdateCheckstate);
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QString serial = m_model->serials().at(r).serial;
        if (serial == QLatin1String("123") || serial == QLatin1String("5"))
            QVERIFY(m_model->setData(m_model->index(r, 0), int(Qt::Checked), Qt::CheckStateRole));
    }
    QCOMPARE(checks.count(), 2);
    QVERIFY(m_model->setFilter(QStringLiteral("123")));
    QCOMPARE(m_model->checkedSerials(), QStringList{"123"});
    QCOMPARE(m_model->checkedCount(), 1);
    QCOMPARE(m_model->uncheckedCount(), 2);
    QVERIFY(m_model->setFilter(QString()));
    QCOMPARE(m_model->checkedSerials(), QStringList{"123"});
    m_model->setAllChecked(false);
    QCOMPARE(m_model->checkedCount(), 0);
}

void TestGradRecords::checkedRecordsStopAtMissingSerial()
{
    QVERIFY(m_model->setFilter(QString()));
    m_model->setAllChecked(true);
    QList<GrRecord> records;
    QVERIFY(m_model->checkedRecords(&records));
    QCOMPARE(records.size(), 7);
    // A serial removed behind the list's back.
    const QString second = m_model->serials().at(1).serial;
    GrRecord kept;
    // Kept so that the same row, with its old stamp, can be inserted again at the end.
    QVERIFY(m_model->readLastRecord(second, &kept));
    QVERIFY(ModelDatabaseList::deleteSerial(second));
    QVERIFY(!m_model->checkedRecords(&records));
    // Reading stops at the first serial without a record, so just the one before it is delivered.
    QCOMPARE(records.size(), 1);
    // The same through a table of the checked sensors.
    struct Table {
        QList<GrRecord> rows;
        // A begin counts 1 and an end counts 10, so 11 means one of each: the reset is closed even
        // when loading fails.
        int resets = 0;
        void clear() { rows.clear(); }
        void beginEndReset(bool begin) { resets += begin ? 1 : 10; }
        void addRecord(const GrRecord &r) { rows.append(r); }
    } table;
    // An old row, to show that the table is cleared before it is filled.
    table.rows.append(GrRecord());
    QVERIFY(!m_model->loadCheckedRecords(&table));
    QCOMPARE(table.rows.size(), 1);
    QCOMPARE(table.rows.first().serial, records.first().serial);
    QCOMPARE(table.resets, 11);
    QVERIFY(ModelDatabaseList::insertRecord(kept));
    m_model->setAllChecked(false);
}

void TestGradRecords::deleting()
{
    // The text has to be a serial number as a whole; taken as part of a condition it would match
    // each row.
    QVERIFY(!ModelDatabaseList::deleteSerial(QStringLiteral("1 OR 1=1")));
    QCOMPARE(GradHome::sqlite(QStringLiteral("SELECT count(*) FROM table_grad")), QStringLiteral("7"));
    GrRecord none;
    // A marker that shows a failed read leaves the caller's record untouched.
    none.data = QStringLiteral("kept");
    QVERIFY(!m_model->readLastRecord(QStringLiteral("424242"), &none));
    QCOMPARE(none.data, QStringLiteral("kept"));
}

QTEST_MAIN(TestGradRecords)
#include "tst_grad_records.moc"

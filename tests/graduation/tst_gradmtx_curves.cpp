// Graduation records seen as deviation curves: the checked sensors, their spread, the loaded record.

#include "framework/GlobalTexts.h"
#include "graduation/ModelDatabaseDataTable.h"
#include "graduation/ModelDatabaseTableCurrent.h"
#include "graduation/ModelGrResults.h"

#include <QtTest>

// Checks how graduation records turn into the rows and columns of ModelDatabaseTableCurrent,
// without a database. The constructor's number sets the table's role here: 1 holds the checked
// sensors, 2 their spread, 3 their serials and 0 the single loaded record. Records go into the
// first table by addRecord, and the spread and serial tables are then filled from it; the loaded
// record comes through a ModelDatabaseDataTable instead. Expected texts use the decimal point of
// the default locale, so the checks do not depend on the machine's language.
class TestCurves : public QObject {
    Q_OBJECT

    static GrRecord record(quint64 serial, double a, double b = 0, double c = 0)
    {
        GrResultRow row;
        row.serial = QString::number(serial);
        row.coeffA = a;
        row.coeffB = b;
        row.coeffC = c;
        // Both points have the sensor 0.1 above the reference (20.1 against 20, 40.1 against 40),
        // whatever coefficients are passed in. Only loadedRecord looks at columns made from them.
        row.points = {GrResultPoint{true, 20.1, 20}, GrResultPoint{true, 40.1, 40}};
        GrRecord r;
        ModelGrResults::encodeRecord(r, row);
        r.serial = serial;
        // Set after encodeRecord, so the record ends up with exactly the values the caller gave,
        // whatever the encoding put in these fields.
        r.coeffA = a;
        r.coeffB = b;
        r.coeffC = c;
        r.datetime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        return r;
    }
    static QString cell(const ModelDatabaseTableCurrent &t, int row, int column)
    {
        return t.index(row, column).data().toString();
    }
    static QString deg(const QString &number) { return number + QStringLiteral(" °C"); }

private slots:
    void initTestCase() { GlobalTexts::create(); }

    void emptySelection()
    {
        // With no sensor checked there are five columns and no rows, and the tables derived from
        // it must stay empty as well, down to a spread column without a header.
        ModelDatabaseTableCurrent selected(1), spread(2), serials(3);
        QCOMPARE(selected.rowCount(), 0);
        QCOMPARE(selected.columnCount(), 5);
        spread.loadSpreadFrom(selected);
        serials.loadSerialsFrom(selected);
        QCOMPARE(spread.rowCount(), 0);
        QCOMPARE(serials.rowCount(), 0);
        QVERIFY(!spread.headerData(1, Qt::Horizontal).isValid());
    }

    void oneSensor()
    {
        ModelDatabaseTableCurrent selected(1), spread(2);
        selected.clear();
        selected.beginEndReset(true);
        selected.addRecord(record(7, 0.1));
        selected.beginEndReset(false);
        QCOMPARE(selected.columnCount(), 9);
        const QString dot = QLocale().decimalPoint();
        // With B and C zero the deviation is A at any temperature, so the columns from -40 to 80
        // °C must all read 0.1. They bring the column count from five to nine.
        for (int column = 2; column < 6; ++column)
            QCOMPARE(cell(selected, 0, column), deg(QStringLiteral("0") + dot + QStringLiteral("1")));
        QCOMPARE(selected.headerData(2, Qt::Horizontal).toString(), deg(QStringLiteral("-40")));
        QCOMPARE(selected.headerData(5, Qt::Horizontal).toString(), deg(QStringLiteral("80")));
        QCOMPARE(cell(selected, 0, 0), QStringLiteral("7"));
        QCOMPARE(cell(selected, 0, 1), QStringLiteral("2026.01.02"));
        spread.loadSpreadFrom(selected);
        QCOMPARE(spread.rowCount(), 1);
        // A single curve has nothing to differ from, so its spread is a row of zeros and not an
        // empty table.
        for (int column = 1; column < 6; ++column)
            QCOMPARE(cell(spread, 0, column), deg(QStringLiteral("0")));
    }

    // Two curves 0.2 °C apart: every spread 0.2 °C, and their middle curve A = 0.1.
    void twoSensors()
    {
        ModelDatabaseTableCurrent selected(1), spread(2), serials(3);
        selected.addRecord(record(7, 0));
        selected.addRecord(record(8, 0.2));
        spread.loadSpreadFrom(selected);
        serials.loadSerialsFrom(selected);
        const QString dot = QLocale().decimalPoint();
        // The curves are A = 0 and A = 0.2 with no slope, so they lie 0.2 apart at every
        // temperature.
        for (int column = 1; column < 6; ++column)
            QCOMPARE(cell(spread, 0, column), deg(QStringLiteral("0") + dot + QStringLiteral("2")));
        QCOMPARE(spread.headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("δTmax(") + deg("-40") + ")");
        // The middle of 0 and 0.2 is 0.1. The coefficients are computed, hence a tolerance and not
        // an exact comparison.
        QVERIFY2(std::fabs(spread.rows().at(0).a - 0.1) < 1e-4,
                 qPrintable(QString::number(spread.rows().at(0).a)));
        QVERIFY(std::fabs(spread.rows().at(0).b) < 1e-4);
        QCOMPARE(serials.rowCount(), 2);
        QCOMPARE(cell(serials, 1, 0), QStringLiteral("8"));
        QCOMPARE(serials.headerData(3, Qt::Horizontal).toString(), QStringLiteral("ΔT(20)"));
    }

    // The loaded record with its measured points as columns.
    void loadedRecord()
    {
        // Without a record the table still has its one row, and four placeholder point columns
        // beside the five others, nine in all.
        ModelDatabaseTableCurrent current(0);
        QCOMPARE(current.rowCount(), 1);
        QCOMPARE(current.columnCount(), 9);
        QCOMPARE(cell(current, 0, 0), QString());
        // No record: the point columns have no temperature.
        for (int column = 2; column < 6; ++column)
            QCOMPARE(current.headerData(column, Qt::Horizontal).toString(), QStringLiteral("-"));
        ModelDatabaseDataTable table;
        table.loadRecord(record(9, 0.1));
        current.loadCurrentRecord(table);
        // The two points of the record replace the four placeholders, so the count drops from nine
        // to seven. Column 3 is then the second point, 40.1 - 40 = 0.1.
        QCOMPARE(current.columnCount(), 2 + 5);
        QCOMPARE(current.headerData(2, Qt::Horizontal).toString(), deg(QStringLiteral("20")));
        const QString dot = QLocale().decimalPoint();
        QCOMPARE(cell(current, 0, 3), deg(QStringLiteral("0") + dot + QStringLiteral("1")));
        QCOMPARE(cell(current, 0, 0), QStringLiteral("9"));
        // Unloaded again: the former record's temperatures go.
        table.setLoaded(false);
        current.loadCurrentRecord(table);
        QCOMPARE(current.headerData(2, Qt::Horizontal).toString(), QStringLiteral("-"));
    }
};

QTEST_MAIN(TestCurves)
#include "tst_gradmtx_curves.moc"

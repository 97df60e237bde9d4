// One graduation record as a name–value table, and the pick parameters.

#include "framework/ConfiguratorBackendDirect.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "graduation/ModelDatabaseDataTable.h"
#include "graduation/ModelGrResults.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks ModelDatabaseDataTable in its two uses: showing one graduation record as name and value
// rows, and holding the pick parameters with their limits and their storage in an ini file. The
// record rows need both a loaded record and details switched on; seven fixed rows come first and
// the points follow from row 7. The parameters do not depend on a record and pass through
// exchangeSettings in both directions, saving and loading.
class TestDataTable : public QObject {
    Q_OBJECT

    static GrRecord record(int points)
    {
        GrResultRow row;
        row.serial = QStringLiteral("123456");
        row.coeffA = 0.5;
        // Each point keeps the sensor 0.1234 above the reference. The fourth decimal is there to
        // show that the table rounds to three.
        for (int i = 0; i < points; ++i)
            row.points.append(GrResultPoint{true, 20.1234 + i, 20.0 + i});
        GrRecord r;
        ModelGrResults::encodeRecord(r, row);
        r.serial = 123456;
        r.datetime = QDateTime(QDate(2026, 3, 5), QTime(10, 20, 30));
        r.maxDelta = 0.25;
        return r;
    }

private slots:
    void initTestCase() { GlobalTexts::create(); }

    void recordRows()
    {
        ModelDatabaseDataTable table;
        table.loadRecord(record(12));
        // Loading alone shows nothing: the rows appear only once the details are switched on.
        QCOMPARE(table.rowCount(), 0);
        table.setDetailsShown(true);
        QCOMPARE(table.rowCount(), 7 + 12);
        QCOMPARE(table.index(0, 0).data().toString(), QStringLiteral("Серийый №"));
        QCOMPARE(table.index(0, 1).data().toString(), QStringLiteral("123456"));
        QCOMPARE(table.index(6, 1).data().toString(), QStringLiteral("12"));
        QVERIFY(table.index(2, 1).data().toString().endsWith(QStringLiteral(" °C")));
        QVERIFY(!table.index(3, 1).data().toString().contains(QStringLiteral("°C")));
        const QString dot = QLocale().decimalPoint();
        // The first point is 20.1234 against 20, so the deviation 0.1234 reads 0.123 and the
        // sensor 20.123, while the reference is filled up to 20.000.
        QCOMPARE(table.index(7, 1).data().toString(),
                 QStringLiteral("Отклонение:      0") + dot + QStringLiteral("123 °C  Сенсор:     20") + dot +
                     QStringLiteral("123 °C Эталон     20") + dot + QStringLiteral("000 °C"));
        QVERIFY(!(table.flags(table.index(0, 1)) & Qt::ItemIsEditable));

        // A point text that does not decode: no point rows, no count, and why.
        GrRecord broken = record(3);
        // Only the point text is spoiled, so the seven fixed rows stay and a single row with the
        // reason takes the place of the three points.
        broken.data = QStringLiteral("no points");
        table.loadRecord(broken);
        QCOMPARE(table.rowCount(), 7 + 1);
        QCOMPARE(table.index(6, 1).data().toString(), QStringLiteral("-"));
        QCOMPARE(table.index(7, 0).data().toString(), QStringLiteral("Точки"));
        QCOMPARE(table.index(7, 1).data().toString(), QStringLiteral("число точек не читается"));
        // A record read whole after it: its points again, and no why.
        table.loadRecord(record(2));
        QCOMPARE(table.rowCount(), 7 + 2);
        QCOMPARE(table.index(6, 1).data().toString(), QStringLiteral("2"));
        QVERIFY(table.index(8, 0).data().toString().startsWith(QStringLiteral("Точка")));
        // Unloading empties the table although the details are still switched on.
        table.setLoaded(false);
        QCOMPARE(table.rowCount(), 0);
    }

    void pickParameters()
    {
        ModelDatabaseDataTable table;
        QCOMPARE(table.prPickCoeffA->value(), 1.0);
        QCOMPARE(table.prPickCount->value(), 5);
        // Values outside a parameter's range are pulled to its limit: 2 becomes 1 for this
        // coefficient, and a count of 1 becomes 2.
        table.prPickCoeffK->setValue(2);
        QCOMPARE(table.prPickCoeffK->value(), 1.0);
        table.prPickCount->setValue(1);
        QCOMPARE(table.prPickCount->value(), 2);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conf.ini"));
        table.prPickCoeffB->setValue(0.0125);
        table.prPickCount->setValue(7);
        {
            // The block ends the writing store's life before the same path is opened for reading.
            ConfiguratorBackendDirect store;
            QVERIFY(store.open(true, path));
            store.beginGroup(QStringLiteral("SPEC"));
            table.exchangeSettings(&store);
            store.endGroup();
            QVERIFY(store.close());
        }
        // A fresh table starts from its defaults, with a count of 5, so the 7 read below can only
        // have come from the file.
        ModelDatabaseDataTable again;
        ConfiguratorBackendDirect store;
        QVERIFY(store.open(false, path));
        QVERIFY(store.beginGroup(QStringLiteral("SPEC")));
        again.exchangeSettings(&store);
        QCOMPARE(again.prPickCoeffB->value(), 0.0125);
        QCOMPARE(again.prPickCount->value(), 7);
    }
};

QTEST_MAIN(TestDataTable)
#include "tst_gradmtx_datatable.moc"

/*
 * Checks user-defined thermocouple data: the editable record with its intervals and items, the
 * polynomial fit, and the row and interval models behind the shared converter. Tests put points or
 * coefficients into a model under its lock, mark the table modified or switch the converter type,
 * and then read the results through emf, temperature or the model roles. Since the converter and
 * its models are shared by the tests, those that use them first select a type and load their own
 * data.
 */
#include "framework/GlobalTexts.h"
#include "metrology/RangePolynomial.h"
#include "metrology/TcExpData.h"
#include "metrology/ThermocoupleModels.h"
#include "metrology/ThermocoupleNsx.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

// User thermocouple tables: the editable record and the two table models of
// the process-wide converter.
class TestThermocoupleTables : public QObject {
    Q_OBJECT

private:
    // Parent handed to the shared converter. As a member of the test object it exists for as long
    // as the tests run.
    QObject m_parent;

    static ThermocoupleNsx *converter() { return ThermocoupleNsx::instance(); }
    static ModelTableThermocouple *table() { return converter()->modelTable(); }
    static ModelListThermocouple *list() { return converter()->modelList(); }

    // Replaces the rows under the model's lock. The tests call setModified(true) afterwards, which
    // brings the row count into range and updates the correction.
    static void setRows(const QList<ThermocouplePoint> &rows)
    {
        table()->lock();
        *table()->rows() = rows;
        table()->unlock();
    }

    static ThermocouplePoint point(double t, double e, double c = 0)
    {
        ThermocouplePoint p;
        p.temperature = t;
        p.signal = e;
        p.coefficient = c;
        return p;
    }

    // A quadratic characteristic, reproduced exactly by every 3-point group.
    static long double curve(long double t) { return 0.04L * t + 1e-5L * t * t; }

    // Writes count points at 0, 100, 200 °C and so on into the first interval. They take effect
    // when the converter next changes to type 13.
    static void setUserPoints(int count)
    {
        QList<ThermocouplePoint> points;
        for (int i = count - 1; i >= 0; --i) // unsorted on purpose
            points << point(100.0 * i, double(curve(100.0L * i)));
        list()->lock();
        list()->intervals()[0].points = points;
        list()->unlock();
    }

private slots:
    void initTestCase()
    {
        GlobalTexts::create();
        ThermocoupleNsx::create(&m_parent);
        QVERIFY(converter());
        QVERIFY(table());
        QVERIFY(list());
        ThermocoupleNsx::create(&m_parent); // a second call changes nothing
    }

    void recordCounts()
    {
        TcExpData data;
        QCOMPARE(data.activeIntervals.size(), 1);
        QCOMPARE(data.activeItems.size(), 3);
        QCOMPARE(data.allIntervals.size(), 8);
        QCOMPARE(data.allItems.size(), 15);
        // Counts are brought into range instead of refused: 0 becomes 1 and 12 becomes 8. The
        // parameter is corrected too, so it always shows the real size.
        data.setIntervalCount(0);
        QCOMPARE(data.activeIntervals.size(), 1);
        data.setIntervalCount(12);
        QCOMPARE(data.activeIntervals.size(), 8);
        QCOMPARE(data.prIntervalCount->value(), 8);
        QCOMPARE(data.activeIntervals, data.allIntervals);

        TcExpInterval *range = data.allIntervals.first();
        // The items of an interval have their own range of 3 to 15, which matches the smallest fit
        // of three coefficients.
        range->setItemsCount(2);
        QCOMPARE(range->activeItems.size(), 3);
        range->setItemsCount(20);
        QCOMPARE(range->activeItems.size(), 15);
        QCOMPARE(range->prItemsCount->value(), 15);

        data.prItemsCount->setValue(7);
        data.allIntervals.at(1)->prItemsCount->setValue(5);
        data.prIntervalCount->setValue(2);
        // Refresh brings the lists into line with counts entered through the parameters and
        // returns the record's own item count, not that of an interval.
        QCOMPARE(data.refresh(), 7);
        QCOMPARE(data.activeItems.size(), 7);
        QCOMPARE(data.activeIntervals.size(), 2);
        QCOMPARE(data.allIntervals.at(1)->activeItems.size(), 5);
    }

    void valuesSurviveResizing()
    {
        TcExpData data;
        TcExpInterval *range = data.allIntervals.at(2);
        range->setItemsCount(10);
        for (int i = 0; i < 10; ++i)
            range->activeItems.at(i)->prSignal->setValue(i + 0.5);
        // Shrinking only takes items out of the active list. Items 4 to 9 keep their values and
        // show them again when the count grows.
        range->setItemsCount(4);
        QCOMPARE(range->activeItems.size(), 4);
        range->setItemsCount(10);
        for (int i = 4; i < 10; ++i)
            QCOMPARE(range->activeItems.at(i)->prSignal->value(), i + 0.5);
        // The signal has an upper bound: 100 mV is stored as 78.
        range->activeItems.at(0)->prSignal->setValue(100);
        QCOMPARE(range->activeItems.at(0)->prSignal->value(), 78.0);
    }

    void captions()
    {
        TcExpData first;
        TcExpData second;
        GlobalTexts *texts = GlobalTexts::instance();
        // Two records exist at this point, yet the shared name lists hold 15 entries each, so a
        // further record must not append its names again.
        QCOMPARE(texts->tcNamesA.size(), 15);
        QCOMPARE(texts->tcNamesEmf.size(), 15);
        TcExpItem *rangeItem = second.allIntervals.first()->allItems.first();
        QCOMPARE(rangeItem->prCoeff->name(), QStringLiteral("А0"));
        QCOMPARE(rangeItem->prTemperature->name(), QStringLiteral("Температура 1, °C"));
        QCOMPARE(rangeItem->prSignal->name(), QStringLiteral("Термоэдс 1, мВ"));
        QCOMPARE(&rangeItem->prCoeff->name(), &texts->tcNamesA.at(0)); // referenced, not copied
        QCOMPARE(second.allItems.first()->prCoeff->name(), QStringLiteral("В0"));
        QCOMPARE(second.allItems.at(14)->prCoeff->name(), QStringLiteral("В14"));
        QCOMPARE(second.allIntervals.at(7)->intervalCaption->value(), QStringLiteral("Диапазон 8"));
        QVERIFY(!second.prComment->isEditable());
        QCOMPARE(second.prIntervalCount->name(), QStringLiteral("Количество диапазонов"));
    }

    void fitThroughPoints()
    {
        // The points lie on y = x², so the result is 0, 0, 1 with the constant term first. The
        // last argument is the number of coefficients.
        const QVector<long double> c = fitPolynomial({1, 2, 3}, {1, 4, 9}, 3);
        QCOMPARE(c.size(), 3);
        QVERIFY(std::fabs(double(c[0])) < 1e-12);
        QVERIFY(std::fabs(double(c[1])) < 1e-12);
        QVERIFY(std::fabs(double(c[2]) - 1) < 1e-12);
        // all x at 0: only the constant can be found
        const QVector<long double> flat = fitPolynomial({0, 0, 0}, {2, 2, 2}, 3);
        QVERIFY(std::fabs(double(flat[0]) - 2) < 1e-12);
        // The higher terms cannot be determined here and must come back as 0, not as NaN from a
        // division by zero.
        QCOMPARE(double(flat[2]), 0.0);
    }

    void correctionFittedToPoints()
    {
        // Correction mode 1 fits the polynomial to measured points, which the table reports as
        // kind 2.
        converter()->setType(5, 1, 0, false);
        QCOMPARE(int(table()->tableKind()), 2);
        setRows({point(100, 4.0), point(200, 8.0), point(300, 12.0)});
        // Starts the refit; the polynomial read on the next line already belongs to the new rows.
        table()->setModified(true);
        const RangePolynomial *c = table()->correction();
        QCOMPARE(c->count(), 3);
        for (const ThermocouplePoint &p : *table()->rows()) {
            // The correction is what must be added to the nominal temperature to reach the
            // measured one. Three points and three coefficients let the polynomial pass through
            // each point, hence the tight limit.
            const long double expected = p.temperature - converter()->temperature(p.signal, false);
            QVERIFY(std::fabs(double(c->evaluate(p.temperature) - expected)) < 1e-9);
        }
        // K: 4.0 mV is about 97.7 °C, so the correction is about +2.3 °C at 100 °C
        QVERIFY(std::fabs(double(c->evaluate(100)) - 2.33) < 0.05);
        const long double tn = converter()->temperature(8.0L, false);
        // In use the polynomial is taken at the nominal temperature tn, and its value is added to
        // tn.
        QCOMPARE(double(converter()->temperature(8.0L, true)), double(tn + c->evaluate(tn)));
        QCOMPARE(double(table()->data(table()->index(0, 4)).toString().at(0).unicode()), double('B'));

        converter()->setType(5, 0, 0, false); // mode 0 keeps the kind
        QCOMPARE(int(table()->tableKind()), 2);

        // a user table with a user mode of neither kind keeps the fitted kind:
        // the fit then has no nominal characteristic (and must not lock up)
        converter()->setType(13, 1, 2, false);
        QCOMPARE(int(table()->tableKind()), 2);
        // NaN coefficients mark a fit without a usable characteristic.
        QVERIFY(std::isnan(table()->correction()->coefficient(0)));
    }

    void correctionFromCoefficients()
    {
        // Correction mode 2 takes the coefficients as entered, without a fit; the table reports
        // kind 1.
        converter()->setType(5, 2, 0, false);
        QCOMPARE(int(table()->tableKind()), 1);
        // The coefficients are 0.5, 0, 0, so the correction is +0.5 °C at every temperature. The
        // temperature and signal columns play no part.
        setRows({point(0, 0, 0.5), point(0, 0, 0), point(0, 0, 0)});
        table()->setModified(true);
        for (long double e : {1.0L, 4.096L, 20.0L}) {
            const long double tn = converter()->temperature(e, false);
            QVERIFY(std::fabs(double(converter()->temperature(e, true) - tn) - 0.5) < 1e-12);
        }
        // The reverse direction takes the correction off first: 100.5 - 0.5 = 100 °C, and then the
        // nominal EMF is looked up.
        QCOMPARE(double(converter()->emf(100.5L, true)), double(converter()->emf(100, false)));
        // The edit role returns the plain number, while the display role returns text in the
        // shared locale with an exponent and seven decimals.
        QCOMPARE(table()->data(table()->index(0, 5), Qt::EditRole).toDouble(), 0.5);
        QCOMPARE(table()->data(table()->index(0, 5)).toString(),
                 GlobalTexts::instance()->locale()->toString(0.5, 'e', 7));
        QCOMPARE(converter()->tcExp()->prComment->value(),
                 QStringLiteral("T = Tнсх + (B0 + B1×T + B2×T² + B3×T³ ... )"));
    }

    void rowCountsNormalised()
    {
        converter()->setType(5, 2, 0, false);
        setRows({point(1, 1)});
        table()->setModified(true);
        // One row is filled up to the minimum of 3; below, 17 rows are cut to 15 from the end, so
        // the last one left has temperature 14.
        QCOMPARE(table()->count(), 3);
        QList<ThermocouplePoint> many;
        for (int i = 0; i < 17; ++i)
            many << point(i, i);
        setRows(many);
        table()->setModified(true);
        QCOMPARE(table()->count(), 15);
        QCOMPARE(double(table()->rows()->last().temperature), 14.0);
    }

    void actionRow()
    {
        converter()->setType(5, 2, 0, false);
        QList<ThermocouplePoint> rows;
        for (int i = 0; i < 15; ++i)
            rows << point(i, i, 0);
        setRows(rows);
        table()->setModified(true);
        QCOMPARE(table()->rowCount(), 15); // no action row at 15 rows
        QSignalSpy spy(table(), &ModelTableThermocouple::signalIndexChanged);
        // Row 15 does not exist in a full table. Nothing is added, but the index signal is still
        // sent with the clicked row.
        table()->onActionClick(15);
        QCOMPARE(table()->count(), 15);
        QCOMPARE(spy.takeFirst(), QVariantList({15, 0}));

        table()->onActionClick(3); // a data row: deleted
        QCOMPARE(table()->count(), 14);
        // The rows after the deleted one move up, so index 3 now holds the former row 4.
        QCOMPARE(double(table()->rows()->at(3).temperature), 4.0);
        QCOMPARE(spy.takeFirst(), QVariantList({3, 0}));
        // 14 data rows plus the action row, which is back now that there is room. It has index 14,
        // right after the last data row.
        QCOMPARE(table()->rowCount(), 15);
        QCOMPARE(table()->data(table()->index(14, 0)).toString(), QStringLiteral("Добавить"));
        QCOMPARE(table()->data(table()->index(13, 0)).toString(), QStringLiteral("Удалить"));
        QCOMPARE(table()->data(table()->index(13, 1)).toInt(), 14);

        table()->onActionClick(14); // the action row: a copy of the last row
        QCOMPARE(table()->count(), 15);
        QCOMPARE(double(table()->rows()->at(14).temperature), 14.0);
        QCOMPARE(spy.takeFirst(), QVariantList({14, 0}));
        QCOMPARE(table()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Температура, °C"));
        QVERIFY(!table()->headerData(0, Qt::Horizontal).isValid());
        QVERIFY(!table()->headerData(2, Qt::Vertical).isValid());
    }

    void userIntervalsFromPoints_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<QList<double>>("lows");
        QTest::addColumn<QList<double>>("highs");
        // Neighbouring groups of three share their border point: 0-100-200, 200-300-400,
        // 400-500-600. With an eighth point one is left over, so the last group takes the final
        // three points 500-600-700 and overlaps the one before it.
        QTest::newRow("7 points") << 7 << QList<double>{0, 200, 400} << QList<double>{200, 400, 600};
        QTest::newRow("8 points") << 8 << QList<double>{0, 200, 400, 500}
                                  << QList<double>{200, 400, 600, 700};
    }

    void userIntervalsFromPoints()
    {
        QFETCH(int, points);
        QFETCH(QList<double>, lows);
        QFETCH(QList<double>, highs);
        // Leaves type 13 first, because the intervals are built when the type changes to 13. The
        // list goes back to one interval, since an earlier data row may have left several.
        converter()->setType(5, 0, 0, false);
        list()->lock();
        list()->setIntervalCount(1);
        list()->unlock();
        setUserPoints(points);
        converter()->setType(13, 0, 0, false);
        QCOMPARE(int(table()->tableKind()), 4);
        QCOMPARE(list()->count(), lows.size());
        for (int i = 0; i < lows.size(); ++i) {
            const ThermocoupleInterval &v = list()->intervals().at(i);
            QCOMPARE(double(v.temperatureLo), lows[i]);
            QCOMPARE(double(v.temperatureHi), highs[i]);
            QVERIFY(std::fabs(double(v.signalLo - curve(lows[i]))) < 1e-12);
            QVERIFY(std::fabs(double(v.signalHi - curve(highs[i]))) < 1e-12);
            // The fitted coefficients are stored in the points of the interval: index 0 holds the
            // constant, 1 the linear and 2 the quadratic term of the test curve.
            QVERIFY(std::fabs(double(v.points.at(1).coefficient) - 0.04) < 1e-9);
            QVERIFY(std::fabs(double(v.points.at(2).coefficient) - 1e-5) < 1e-12);
        }
        QCOMPARE(list()->intervals().first().points.size(), points); // the first keeps all points
        // Only three coefficients are fitted, so the fourth point of the first interval carries 0.
        QCOMPARE(double(list()->intervals().first().points.at(3).coefficient), 0.0);

        converter()->setType(13, 0, 0, false); // same type: bounds from the intervals
        QCOMPARE(double(converter()->temperatureMin()), 0.0);
        QCOMPARE(double(converter()->temperatureMax()), highs.last());
        // At 250 °C the curve gives 0.04 × 250 + 1e-5 × 62500 = 10.625 mV, in the second interval.
        QVERIFY(std::fabs(double(converter()->emf(250, false) - curve(250))) < 1e-12);
        QVERIFY(std::fabs(double(converter()->temperature(curve(450), false)) - 450) < 1e-3);
        // User tables are not extended: 1 mV or 1 °C past the last interval already gives NaN,
        // unlike the built-in types with their 30 °C margin.
        QVERIFY(std::isnan(converter()->temperature(curve(highs.last()) + 1, false)));
        QVERIFY(std::isnan(converter()->emf(highs.last() + 1, false)));
        QCOMPARE(converter()->tcExp()->prComment->value(),
                 QStringLiteral("U = A0 + A1×T + A2×T² + A3×T³ ... "));
        QCOMPARE(table()->data(table()->index(0, 4)).toString(), QStringLiteral("A0"));
    }

    void listModel()
    {
        converter()->setType(5, 0, 0, false);
        list()->lock();
        list()->setIntervalCount(0);
        list()->unlock();
        long double a, b, c, d;
        list()->computeRanges(a, b, c, d);
        // An empty list has no range, so the four outputs are NaN instead of keeping stale values.
        QVERIFY(std::isnan(a) && std::isnan(b) && std::isnan(c) && std::isnan(d));
        QVERIFY(std::isnan(list()->emf(10)));
        // The first call passes -1 while the list is empty. Ten calls are made, but the list stops
        // growing at its maximum of 8.
        for (int i = 0; i < 10; ++i)
            list()->insertInterval(i - 1);
        QCOMPARE(list()->count(), 8);
        QCOMPARE(list()->maxCount(), 8);
        list()->computeRanges(a, b, c, d);
        // Fresh intervals carry wide default limits, so the overall range runs from -78 in the
        // first output to 9999 in the last.
        QCOMPARE(double(a), -78.0);
        QCOMPARE(double(d), 9999.0);
        QCOMPARE(list()->data(list()->index(0), Qt::SizeHintRole).toSize(), QSize(0, 45));
        QVERIFY(!list()->data(list()->index(0), Qt::DisplayRole).isValid());
        QSignalSpy spy(list(), &ModelListThermocouple::signalDataChanged);
        list()->refresh();
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestThermocoupleTables)
#include "tst_thermocoupletables.moc"

/*
 * Checks a polynomial whose coefficients run from the constant term upwards, with an input offset,
 * a limited count of terms in use and an optional range. Evaluation adds the offset to the input
 * first, while the inverse leaves offset and range out. Results of the inverse are put back into a
 * separate evaluation here, so the class is not checked against itself.
 */
#include "metrology/RangePolynomial.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {
const long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// Sums the terms with a running power of x and without an offset, which matches what inverse
// solves.
long double value(const QList<double> &c, long double x)
{
    long double sum = 0, power = 1;
    for (double ci : c) {
        sum += ci * power;
        power *= x;
    }
    return sum;
}

// Sets coefficients from index 0 and leaves the count alone, so the list should not be longer than
// the capacity.
void fill(RangePolynomial &p, const QList<double> &c)
{
    for (int i = 0; i < c.size(); ++i)
        p.setCoefficient(i, c[i]);
}
} // namespace

class TestRangePolynomial : public QObject {
    Q_OBJECT

private slots:
    void construction()
    {
        RangePolynomial p(4);
        QCOMPARE(p.capacity(), 4);
        QCOMPARE(p.count(), 4);
        // NaN limits mean no limit, which is why range() finds a new polynomial open on both
        // sides.
        QVERIFY(std::isnan(p.minimum()));
        QVERIFY(std::isnan(p.maximum()));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(double(p.coefficient(i)), 0.0);
        QCOMPARE(double(p.evaluate(3)), 0.0);
    }

    void setCountClampsToCapacity()
    {
        RangePolynomial p(15);
        p.setCount(20);
        QCOMPARE(p.count(), 15);
        p.setCount(3);
        QCOMPARE(p.count(), 3);
    }

    void identityAndOffset()
    {
        RangePolynomial p(3);
        // With no terms in use the result is the input plus the offset, as in 30 - 24 = 6, not
        // zero.
        p.setCount(0);
        QCOMPARE(double(p.evaluate(2.5L)), 2.5);
        p.setOffset(-24);
        QCOMPARE(double(p.evaluate(30)), 6.0);
        p.setOffset(kNaN);
        QVERIFY(std::isnan(p.evaluate(1)));
        QVERIFY(std::isnan(p.evaluate(0)));
    }

    void evaluateWithOffset()
    {
        // 2080.3 + 100.97*(E - 30) at E = 31
        RangePolynomial p(2);
        fill(p, {2080.3, 100.97});
        p.setOffset(-30);
        QCOMPARE(double(p.evaluate(31)), 2080.3 + 100.97);
    }

    void range()
    {
        // Both limits belong to the range, a NaN limit leaves its side open, and a NaN input
        // counts as inside.
        RangePolynomial open(2);
        QVERIFY(open.inRange(-1e300L));
        QVERIFY(open.inRange(1e300L));
        RangePolynomial p(2);
        p.setRange(0, 10);
        QVERIFY(p.inRange(0));
        QVERIFY(p.inRange(10));
        QVERIFY(!p.inRange(-0.000001L));
        QVERIFY(!p.inRange(10.000001L));
        QVERIFY(p.inRange(kNaN));
        p.setRange(kNaN, 10);
        QVERIFY(p.inRange(-1e9L));
        QVERIFY(!p.inRange(11));
    }

    void inverseNeedsLinearTerm()
    {
        // Two coefficients are refused although 1 + 2x = 5 has the root 2; the inverse also needs
        // a linear term other than zero.
        RangePolynomial two(2);
        fill(two, {1, 2});
        QVERIFY(std::isnan(two.inverse(5)));
        RangePolynomial flat(3);
        fill(flat, {1, 0, 2});
        QVERIFY(std::isnan(flat.inverse(5)));
    }

    void inverse_data()
    {
        QTest::addColumn<QList<double>>("coefficients");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("root");
        // roots worked out by hand: 0.5x^2 + 2x - 4 = 0 gives -2 + sqrt(12)
        QTest::newRow("quadratic start") << QList<double>{1, 2, 0.5} << 5.0 << (-2 + std::sqrt(12.0));
        // x - 3x^2 + 4x^3 = 0.25 has the root 0.5; the fixed-slope steps grow,
        // the fixed point on the linear term finds it
        QTest::newRow("fixed point") << QList<double>{0, 1, -3, 4} << 0.25 << 0.5;
        // A NaN root means that none is given: only the value at the found x is compared with y.
        QTest::newRow("cubic") << QList<double>{0, 1, 0.5, -0.2} << 0.3 << qQNaN();
    }

    void inverse()
    {
        QFETCH(QList<double>, coefficients);
        QFETCH(double, y);
        QFETCH(double, root);
        RangePolynomial p(coefficients.size());
        fill(p, coefficients);
        // The first row's root is about 1.46, outside this range, and applying the offset would
        // shift it by 7, so either setting would show in the result.
        p.setRange(100, 200); // ignored by inverse
        p.setOffset(7);       // ignored by inverse
        const long double x = p.inverse(y);
        QVERIFY(!std::isnan(x));
        QVERIFY2(std::fabs(double(value(coefficients, x)) - y) < 1e-4,
                 qPrintable(QString::number(double(x))));
        if (!std::isnan(root))
            QVERIFY(std::fabs(double(x) - root) < 1e-4);
    }

    void nanPassedOn()
    {
        RangePolynomial p(3);
        fill(p, {1, 2, 0.5});
        QVERIFY(std::isnan(p.evaluate(kNaN)));
        QVERIFY(std::isnan(p.inverse(kNaN)));
        p.setCoefficient(2, kNaN);
        QVERIFY(std::isnan(p.evaluate(1)));
    }

    // For positive x the curve peaks at about 0.27, near x = 0.41. It does reach 0.45 near x =
    // -0.87, so NaN tells that the iterations found no root, not that none exists.
    void inverseWithoutRealRootIsNaN()
    {
        // x - 2x^3 never reaches 0.45 near the origin: both iterations grow
        RangePolynomial p(4);
        fill(p, {0, 1, 0, -2});
        QVERIFY(std::isnan(p.inverse(0.45L)));
    }

    void inverseUsesCountNotCapacity()
    {
        RangePolynomial p(5);
        fill(p, {1, 2, 0.5, 100, 100});
        // Leaves 1 + 2x + 0.5x^2 in use; the two coefficients of 100 stay stored but must not
        // affect the root.
        p.setCount(3);
        const long double x = p.inverse(5);
        QVERIFY(std::fabs(double(x) - (-2 + std::sqrt(12.0))) < 1e-4);
    }
};

QTEST_APPLESS_MAIN(TestRangePolynomial)
#include "tst_rangepolynomial.moc"

// The arithmetic of matching sensors: the tolerance band, the closest candidates, the trial order.

#include "graduation/SensorPick.h"

#include <QtTest>

#include <limits>

using namespace SensorPick;

// Checks the SensorPick arithmetic on small inputs whose answers can be worked out by hand. The
// tolerance cases build a band around a reference curve and ask whether another curve stays inside
// it; the selection cases hand over a candidate list that is changed in place and then compare its
// serials as one string. Each _data function fills the rows its namesake slot fetches, and no slot
// leaves state for another.
class TestSensorPick : public QObject {
    Q_OBJECT

    static QVector<PickCandidate> ascending(int n)
    {
        // Each value equals its index, so the list is already in ascending order when alternate()
        // receives it.
        QVector<PickCandidate> c;
        for (int i = 0; i < n; ++i)
            c.append(PickCandidate{QStringLiteral("c%1").arg(i), double(i)});
        return c;
    }
    static QString serials(const QVector<PickCandidate> &c)
    {
        QStringList s;
        for (const PickCandidate &x : c)
            s << x.serial;
        return s.join(QLatin1Char(' '));
    }

private slots:
    // a = 1, b = 0, K = 1: ±1 °C around the reference at −40, 20 and 80 °C, edges included.
    void band_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("c");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<double>("value");
        // 0.015625 is 1/64, so its products with −40, 20 and 80 are exact and the edge rows land
        // on the limit itself. At −40 °C the reference gives 0.25 − 0.625 = −0.375; a = 1.25 gives
        // 0.625, exactly 1 away.
        QTest::newRow("same curve") << 0.25 << 0.015625 << 0.0 << true << 0.0;
        QTest::newRow("upper edge") << 1.25 << 0.015625 << 0.0 << true << 1.0;
        QTest::newRow("lower edge") << -0.75 << 0.015625 << 0.0 << true << 1.0;
        QTest::newRow("above") << 1.375 << 0.015625 << 0.0 << false << 0.0;
        // Within at −40 and 20 °C, 1.6 °C off at 80 °C.
        QTest::newRow("off at 80") << 0.25 << 0.015625 << 0.00025 << false << 0.0;
        // The c term grows with T squared: 0.16 at −40, 0.04 at 20 and 0.64 at 80 °C. The value
        // expected is the largest of the three distances.
        QTest::newRow("largest at 80") << 0.25 << 0.015625 << 0.0001 << true << 0.64;
        QTest::newRow("no number") << std::numeric_limits<double>::infinity() << 0.0 << 0.0 << false << 0.0;
    }
    void band()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, c);
        QFETCH(bool, inside);
        QFETCH(double, value);
        QVector<PickBandPoint> points = SensorPick::band(Curve{0.25, 0.015625, 0}, 1, 0, 1);
        QCOMPARE(points.size(), 3);
        QCOMPARE(points[0].temperature, -40.0);
        QCOMPARE(points[0].low, -1.375);
        QCOMPARE(points[2].high, 2.5);
        // No distance is negative, so a result left unset fails the comparison below.
        double found = -1;
        QCOMPARE(withinBand(&points, Curve{a, b, c}, &found), inside);
        if (inside)
            QVERIFY(std::fabs(found - value) < 1e-9);
    }

    // The band widens with |T| by b and narrows with K.
    void bandWidth()
    {
        const QVector<PickBandPoint> points = SensorPick::band(Curve{}, 0.5, 0.01, 0.5);
        // Around a zero curve the limits are the half-width itself, K·(a + b·|T|): 0.45 at −40,
        // 0.35 at 20 and 0.65 at 80 °C.
        QCOMPARE(points[0].high, 0.5 * (0.5 + 0.4));
        QCOMPARE(points[1].high, 0.5 * (0.5 + 0.2));
        QCOMPARE(points[2].low, -0.5 * (0.5 + 0.8));
    }

    void closest()
    {
        QVector<PickCandidate> c{{QStringLiteral("x"), 0.3},
                                 {QStringLiteral("y"), 0.1},
                                 {QStringLiteral("z"), 0.5},
                                 {QStringLiteral("w"), 0.2}};
        // Besides dropping x and z, the call sorts what it keeps: w stands last in the input but
        // follows y by value.
        keepClosest(&c, 2);
        QCOMPARE(serials(c), QStringLiteral("y w"));
    }

    void trialOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("order");
        // Taken from both ends in turn, lowest then highest, so an odd count leaves the middle
        // candidate last.
        QTest::newRow("five") << 5 << QStringLiteral("c0 c4 c1 c3 c2");
        QTest::newRow("four") << 4 << QStringLiteral("c0 c3 c1 c2");
        QTest::newRow("three") << 3 << QStringLiteral("c0 c2 c1");
        QTest::newRow("two") << 2 << QStringLiteral("c0 c1");
        QTest::newRow("one") << 1 << QStringLiteral("c0");
    }
    void trialOrder()
    {
        QFETCH(int, count);
        QFETCH(QString, order);
        QVector<PickCandidate> c = ascending(count);
        alternate(&c);
        QCOMPARE(serials(c), order);
    }
};

QTEST_MAIN(TestSensorPick)
#include "tst_gradmtx_pick.moc"

/*
 * Tests StatisticsBuffer, a ring that holds the latest values up to its capacity and computes
 * statistics over them. The tests append values, through fill() or directly, and check the
 * results; held() reads the contents back oldest first, and same() compares numbers where NaN,
 * infinity or rounding rule out plain equality. Further tests cover capacity changes, the two
 * steadiness checks, the text form and use from several threads. main() must set the locale before
 * the tests run, because the text form depends on it.
 */
#include "framework/StatisticsBuffer.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <limits>

using Values = QVector<double>;
// Lets Qt Test's data columns carry Values. The macro specializes a Qt template, so it has to
// stand outside the anonymous namespace below.
Q_DECLARE_METATYPE(Values)

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void fill(StatisticsBuffer &buffer, const Values &values)
{
    for (double v : values)
        buffer.append(v);
}

Values held(const StatisticsBuffer &buffer)
{
    Values out;
    for (int i = 0; i < buffer.count(); ++i)
        out << static_cast<double>(buffer.at(i));
    return out;
}

// A NaN expectation needs its own branch because NaN equals nothing, and infinity needs one
// because inf - inf is NaN. For finite numbers the tolerance is 1e-12 up to magnitude 1 and
// relative above it, so an expected 20 allows 2e-11. An unexpected NaN fails, since its comparison
// with the tolerance is false.
bool same(long double actual, double expected)
{
    if (std::isnan(expected))
        return std::isnan(static_cast<double>(actual));
    if (std::isinf(expected))
        return static_cast<double>(actual) == expected;
    return std::fabs(static_cast<double>(actual) - expected) <= 1e-12 * std::max(1.0, std::fabs(expected));
}
} // namespace

class TestStatistics : public QObject {
    Q_OBJECT
private slots:
    void statistics_data();
    void statistics();
    void ringOrder_data();
    void ringOrder();
    void capacityChange_data();
    void capacityChange();
    void stability();
    void samplesAreNeverFiltered();
    void textDump();
    void sharedBetweenThreads();
};

// Expected numbers computed by hand (population and sample deviations of the
// values that are not NaN).
void TestStatistics::statistics_data()
{
    // With n values that are not NaN and S the sum of their squared distances from the mean, sd is
    // sqrt(S/n), sampleSd is sqrt(S/(n-1)) and meanSd is sqrt(S/(n(n-1))).
    QTest::addColumn<int>("capacity");
    QTest::addColumn<Values>("values");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("sd");
    QTest::addColumn<double>("sampleSd");
    QTest::addColumn<double>("meanSd");
    QTest::addColumn<double>("range");
    QTest::addColumn<double>("maxStep");

    const double inf = std::numeric_limits<double>::infinity();
    // With nothing to measure the range is infinite, not 0, so an empty buffer cannot pass for one
    // with no spread. The largest step is still 0.
    QTest::newRow("empty") << 5 << Values{} << kNaN << kNaN << kNaN << kNaN << inf << 0.0;
    // One value has a population deviation of 0, but the other two deviations divide by n-1 = 0
    // and are expected as NaN.
    QTest::newRow("one value") << 5 << Values{4} << 4.0 << 0.0 << kNaN << kNaN << 0.0 << 0.0;
    // 2 4 4 4 5 5 7 9: mean 5, S = 32; sqrt(32/8) = 2, sqrt(32/7), sqrt(32/56).
    QTest::newRow("eight values") << 8 << Values{2, 4, 4, 4, 5, 5, 7, 9} << 5.0 << 2.0 << 2.1380899352993950
                                  << 0.7559289460184544 << 7.0 << 2.0;
    // NaN spoils the mean but is left out of the deviations and the range: 1 and 3 give n = 2 and
    // S = 2, hence sd 1 and range 2. Both steps touch the NaN, so the largest step stays 0.
    QTest::newRow("with NaN") << 5 << Values{1, kNaN, 3} << kNaN << 1.0 << std::sqrt(2.0) << 1.0 << 2.0
                              << 0.0;
    QTest::newRow("only NaN") << 3 << Values{kNaN, kNaN} << kNaN << kNaN << kNaN << kNaN << inf << 0.0;
    // Ring of 3 after 1 2 3 4 holds 2 3 4: mean 3, S = 2.
    QTest::newRow("wrapped") << 3 << Values{1, 2, 3, 4} << 3.0 << std::sqrt(2.0 / 3) << 1.0
                             << std::sqrt(1.0 / 3) << 2.0 << 1.0;
    // Wrapped twice over: holds 10 -10 10 -10 -> mean 0, S = 400.
    QTest::newRow("wrapped twice") << 4 << Values{7, 7, 7, 7, 7, 10, -10, 10, -10} << 0.0 << 10.0
                                   << std::sqrt(400.0 / 3) << std::sqrt(400.0 / 12) << 20.0 << 20.0;
    // The divisor is the count of 3, not the capacity of 4. The steps are -1 and +2, and the
    // largest counts by size.
    QTest::newRow("negative values") << 4 << Values{-1.5, -2.5, -0.5} << -1.5 << std::sqrt(2.0 / 3) << 1.0
                                     << std::sqrt(1.0 / 3) << 2.0 << 2.0;
}

void TestStatistics::statistics()
{
    QFETCH(int, capacity);
    QFETCH(Values, values);
    StatisticsBuffer buffer(capacity);
    fill(buffer, values);
    QFETCH(double, mean);
    QFETCH(double, sd);
    QFETCH(double, sampleSd);
    QFETCH(double, meanSd);
    QFETCH(double, range);
    QFETCH(double, maxStep);
    // The message carries the computed number, because a failed same() alone would report only
    // false.
    QVERIFY2(same(buffer.mean(), mean), qPrintable(QString::number(double(buffer.mean()))));
    QVERIFY2(same(buffer.standardDeviation(), sd),
             qPrintable(QString::number(double(buffer.standardDeviation()))));
    QVERIFY2(same(buffer.sampleStandardDeviation(), sampleSd),
             qPrintable(QString::number(double(buffer.sampleStandardDeviation()))));
    QVERIFY2(same(buffer.meanStandardDeviation(), meanSd),
             qPrintable(QString::number(double(buffer.meanStandardDeviation()))));
    QVERIFY2(same(buffer.range(), range), qPrintable(QString::number(double(buffer.range()))));
    QVERIFY2(same(buffer.maxStep(), maxStep), qPrintable(QString::number(double(buffer.maxStep()))));
}

void TestStatistics::ringOrder_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<Values>("appended");
    QTest::addColumn<Values>("expected");

    QTest::newRow("not full") << 4 << Values{1, 2} << Values{1, 2};
    QTest::newRow("exactly full") << 3 << Values{1, 2, 3} << Values{1, 2, 3};
    QTest::newRow("one over") << 3 << Values{1, 2, 3, 4} << Values{2, 3, 4};
    QTest::newRow("many over") << 3 << Values{1, 2, 3, 4, 5, 6, 7, 8} << Values{6, 7, 8};
    QTest::newRow("one slot") << 1 << Values{1, 2, 3} << Values{3};
}

void TestStatistics::ringOrder()
{
    QFETCH(int, capacity);
    QFETCH(Values, appended);
    QFETCH(Values, expected);
    StatisticsBuffer buffer(capacity);
    fill(buffer, appended);
    QCOMPARE(held(buffer), expected);
    buffer.clear();
    QCOMPARE(buffer.count(), 0);
}

// A capacity change keeps the held values oldest first when they fit, also on
// a ring that has wrapped; a buffer holding as many values as the new capacity
// or more starts over empty. Appending goes on in order.
void TestStatistics::capacityChange_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<Values>("before");
    QTest::addColumn<int>("newCapacity");
    QTest::addColumn<Values>("after");
    QTest::addColumn<Values>("appended");
    QTest::addColumn<Values>("final");

    // The ring holds 3 4 5 6 before it grows. Two free slots then take 7 and 8, and 9 pushes out
    // the 3.
    QTest::newRow("grow wrapped") << 4 << Values{1, 2, 3, 4, 5, 6} << 6 << Values{3, 4, 5, 6}
                                  << Values{7, 8, 9} << Values{4, 5, 6, 7, 8, 9};
    QTest::newRow("grow not full") << 4 << Values{1, 2} << 6 << Values{1, 2} << Values{3} << Values{1, 2, 3};
    QTest::newRow("shrink wrapped") << 4 << Values{1, 2, 3, 4, 5, 6} << 2 << Values{} << Values{7, 8, 9}
                                    << Values{8, 9};
    QTest::newRow("shrink not full, values fit")
        << 5 << Values{1, 2} << 3 << Values{1, 2} << Values{3, 4} << Values{2, 3, 4};
    QTest::newRow("shrink not full, too many")
        << 6 << Values{1, 2, 3, 4} << 2 << Values{} << Values{5} << Values{5};
    // The boundary case: three held values would fit three slots exactly, yet the buffer empties,
    // because values are kept only when their count is below the new capacity.
    QTest::newRow("shrink to the count held")
        << 6 << Values{1, 2, 3} << 3 << Values{} << Values{4, 5} << Values{4, 5};
    QTest::newRow("same capacity when full empties")
        << 3 << Values{1, 2, 3, 4} << 3 << Values{} << Values{5} << Values{5};
    QTest::newRow("same capacity when not full")
        << 3 << Values{1, 2} << 3 << Values{1, 2} << Values{3, 4} << Values{2, 3, 4};
}

void TestStatistics::capacityChange()
{
    QFETCH(int, capacity);
    QFETCH(Values, before);
    QFETCH(int, newCapacity);
    QFETCH(Values, after);
    QFETCH(Values, appended);
    QFETCH(Values, final);
    StatisticsBuffer buffer(capacity);
    fill(buffer, before);
    buffer.setCapacity(newCapacity);
    QCOMPARE(buffer.capacity(), newCapacity);
    // Checked before more values go in, because they can hide the difference: in "shrink wrapped"
    // three appended values overfill two slots and give 8 9 whether or not the ring was emptied.
    QCOMPARE(held(buffer), after);
    fill(buffer, appended);
    QCOMPARE(held(buffer), final);
    // The statistics follow the values held (mean by hand from `final`).
    double sum = 0;
    for (double v : final)
        sum += v;
    QVERIFY(same(buffer.mean(), sum / final.size()));
}

void TestStatistics::stability()
{
    StatisticsBuffer buffer(3);
    QVERIFY(!buffer.isStable(100));
    QVERIFY(!buffer.isSettled(100));
    fill(buffer, {1, 2});
    QVERIFY(!buffer.isStable(100)); // not full
    QVERIFY(!buffer.isSettled(100));
    fill(buffer, {3, 4}); // 2 3 4
    // The steps in 2 3 4 are both 1, and a limit equal to the largest step still passes.
    QVERIFY(buffer.isStable(1));
    QVERIFY(!buffer.isStable(0.5));
    QVERIFY(buffer.isSettled(1));
    QVERIFY(!buffer.isSettled(0.999));

    // A step involving NaN never fails the test nor counts as the largest.
    StatisticsBuffer withNaN(3);
    fill(withNaN, {1, kNaN, 1.25});
    // The ring is full and both of its steps touch the NaN, so no step is left to exceed the
    // limit.
    QVERIFY(withNaN.isStable(0.1));
    QCOMPARE(double(withNaN.maxStep()), 0.0);
    // The 2 pushes out the 1, leaving one real step, from 1.25 to 2. Its size of 0.75 is exact in
    // binary, so QCOMPARE can be used.
    fill(withNaN, {2}); // NaN 1.25 2
    QCOMPARE(double(withNaN.maxStep()), 0.75);
    QVERIFY(!withNaN.isStable(0.5));
    QVERIFY(withNaN.isSettled(0.75));

    StatisticsBuffer single(1);
    single.append(42);
    // One value fills this ring and there are no steps, so even a limit of 0 passes.
    QVERIFY(single.isStable(0));
    QVERIFY(single.isSettled(0));
}

// Repeating both arguments, or passing a negative second one, must still add a value. The capacity
// of 15 is well above the four samples, so a dropped one would show in count().
void TestStatistics::samplesAreNeverFiltered()
{
    StatisticsBuffer buffer(15);
    buffer.appendSample(5, 7);
    buffer.appendSample(5, 7);
    QCOMPARE(buffer.count(), 2);
    buffer.appendSample(5, -1);
    buffer.appendSample(5, -1);
    QCOMPARE(buffer.count(), 4);
}

// Nine decimals in the system locale (a comma here), trailing zeros trimmed.
void TestStatistics::textDump()
{
    StatisticsBuffer buffer(4);
    // The old content shows that toText() replaces the string instead of adding to it, even when
    // the buffer is empty.
    QString text = QStringLiteral("old");
    buffer.toText(text);
    QCOMPARE(text, QString());
    fill(buffer, {1.5, 2});
    buffer.toText(text);
    QCOMPARE(text, QStringLiteral("1,5\n2"));
    // Five values have now gone into four slots, so 1.5 is gone. The zero in 10 belongs to the
    // whole number and must survive the trimming.
    fill(buffer, {1.0 / 3, -0.125, 10}); // wraps: 2 1/3 -0.125 10
    buffer.toText(text);
    QCOMPARE(text, QStringLiteral("2\n0,333333333\n-0,125\n10"));
}

void TestStatistics::sharedBetweenThreads()
{
    // Both writers append only 1.0, so whatever the interleaving, the mean of a buffer that is not
    // empty is 1 and the deviation is 0.
    StatisticsBuffer buffer(10);
    auto writer = [&buffer] {
        for (int i = 0; i < 20000; ++i)
            buffer.appendSample(1.0, i);
    };
    QThread *a = QThread::create(writer);
    QThread *b = QThread::create(writer);
    a->start();
    b->start();
    while (!a->isFinished() || !b->isFinished()) {
        const long double m = buffer.mean();
        // NaN is accepted because the reader may get here before the first append.
        QVERIFY(std::isnan(double(m)) || same(m, 1.0));
        QVERIFY(buffer.count() <= 10);
    }
    // A QThread must not be destroyed while it still runs, so both are joined before the deletes.
    // The final checks then see a buffer nobody is writing to.
    a->wait();
    b->wait();
    delete a;
    delete b;
    QCOMPARE(buffer.count(), 10);
    QVERIFY(same(buffer.standardDeviation(), 0.0));
}

int main(int argc, char **argv)
{
    // Numbers for the user follow the system locale; take one with a decimal comma.
    qputenv("LC_ALL", "ru_RU.UTF-8");
    // Created after the variable is set, since Qt takes up the environment's locale at startup on
    // Unix; textDump() relies on the decimal comma.
    QCoreApplication app(argc, argv);
    TestStatistics test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statistics.moc"

// The coefficient fit of one sensor and the text form of its points, against
// numpy's least squares and the IEEE-754 bytes Python's struct writes.
#include "graduation/ModelGrResults.h"
#include "metrology/Matrix.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>

using Points = QVector<GrResultPoint>;
// QTest keeps the values of a data column as variants, so a column of this type needs it
// registered as a metatype.
Q_DECLARE_METATYPE(Points)

namespace {

// Each pair is the sensor reading first and the reference second, the reverse of the order in the
// text of a record. Every point made here counts as measured.
Points measured(const QVector<QPair<double, double>> &pairs)
{
    Points points;
    for (const auto &pr : pairs)
        points.append({true, pr.first, pr.second});
    return points;
}

// A, B, C of sensor − reference over the sensor readings as another build or tool computes them:
// "sums64" the normal equations with 64-bit sums solved by numpy, "polyfit" numpy's least
// squares (degree min(n - 1, 2); C = 0 for a line), "other" numpy's least squares of the same
// points with the first reference moved by 0.001 °C, "parabola" numpy's parabola through two
// points and a third at 200 °C off their line.
QVector<double> fitBy(const QString &method, const Points &points)
{
    QStringList args{method};
    // Seventeen significant digits carry a double through text unchanged, so numpy starts from
    // exactly the values the fit gets.
    for (const GrResultPoint &p : points)
        args << QString::number(p.sensor, 'g', 17) << QString::number(p.reference, 'g', 17);
    QByteArray out;
    // The arguments after the method alternate between reading and reference. The number of
    // coefficients is m, 2 for two points and 3 from three points on, and a missing C is printed
    // as 0. The third point of "parabola" deviates by 1 at 200; for the points (10, 9.5) and (60,
    // 59.8) the line would give 0.5 - 0.006 * 190 = -0.64 there, so C cannot come out as 0.
    const char *script = R"(
import sys, numpy as np
how = sys.argv[1]
v = [float(x) for x in sys.argv[2:]]
t = np.array(v[0::2]); r = np.array(v[1::2])
if how == 'other':
    r[0] += 0.001
if how == 'parabola':
    t = np.append(t, 200.0); r = np.append(r, 199.0)
m = min(len(t), 3)
if how == 'sums64':
    x = np.vander(t, m, increasing=True)
    c = np.linalg.solve(x.T @ x, x.T @ (t - r))
else:
    c = np.polynomial.polynomial.polyfit(t, t - r, m - 1)
c = list(c) + [0.0] * (3 - len(c))
print(' '.join(repr(float(x)) for x in c))
)";
    // A failed script gives an empty list. The callers check for three values before they index
    // it.
    if (!TestSupport::runPython(script, args, &out))
        return {};
    QVector<double> c;
    for (const QByteArray &s : out.trimmed().split(' '))
        c.append(s.toDouble());
    return c;
}

// The expected value goes in as b, since the relative part of the bound is taken from it. For b =
// 0.12 and a scale of 1 the bound is 1e-7 + 1.2e-10.
bool near(double a, double b, double scale)
{
    return std::fabs(a - b) <= 1e-7 * std::max(1.0, scale) + 1e-9 * std::fabs(b);
}
} // namespace

// The functions of ModelGrResults used here are static and work on rows and records that each test
// makes for itself, so the tests share no state and may run in any order. Expected values come
// from Python where one is needed, with numpy for the fits and struct for the bytes, and are
// written out where they can be worked by hand.
class TestGradFit : public QObject {
    Q_OBJECT
private slots:
    void fitMatchesNumpy_data();
    void fitMatchesNumpy();
    void workedTwoPointExample();
    void unmeasuredSlotsStayOutOfTheFit();
    void tooFewPointsFail_data();
    void tooFewPointsFail();
    void singularSystemFails();
    void solveLinearPivots();
    void encodeGivesPythonBytes();
    void encodeNeedsDecimalSerial();
    void decodeRoundTrip();
    void decodeRefusesMalformed_data();
    void decodeRefusesMalformed();
    void ownFitOfAnyBuild_data();
    void ownFitOfAnyBuild();
};

void TestGradFit::fitMatchesNumpy_data()
{
    QTest::addColumn<Points>("points");
    // Exact quadratic deviation 0.12 − 0.0031·t + 2.4e-5·t².
    Points exact;
    // The reference is the reading minus the deviation, so reading minus reference gives the
    // quadratic back and the fit should return its three coefficients.
    for (double t : {-35.2, 2.1, 35.4, 75.3, 120.0})
        exact.append({true, t, t - (0.12 - 0.0031 * t + 2.4e-5 * t * t)});
    QTest::newRow("exact quadratic") << exact;
    QTest::newRow("noisy six points") << measured(
        {{-30.0, -30.31}, {-10.0, -10.27}, {5.0, 4.78}, {25.0, 24.79}, {50.0, 49.85}, {80.0, 79.88}});
    // Three points determine the parabola, so there is nothing to average. With the two points of
    // the next row the fit falls back to a line, and C is expected to be 0.
    QTest::newRow("three points") << measured({{-34.318, -34.96}, {2.4, 2.0}, {35.9, 35.0}});
    QTest::newRow("two points") << measured({{10.0, 9.5}, {60.0, 59.8}});
    // Readings and references close to 0 on both sides are ordinary points and must not be taken
    // for empty slots.
    QTest::newRow("reference crossing zero")
        << measured({{-0.4, -0.5}, {0.3, 0.1}, {20.2, 20.0}, {40.5, 40.1}});
}

void TestGradFit::fitMatchesNumpy()
{
    QFETCH(Points, points);
    const QVector<double> expected = fitBy(QStringLiteral("polyfit"), points);
    // Stops the test when Python failed, before the missing values are indexed.
    QCOMPARE(expected.size(), 3);
    GrResultRow row;
    row.points = points;
    row.coeffC = 0;
    ModelGrResults::fitRow(row);
    QVERIFY(!row.fitFailed);
    QVERIFY2(near(row.coeffA, expected[0], 1), qPrintable(QString::number(row.coeffA, 'g', 17)));
    QVERIFY2(near(row.coeffB, expected[1], 0.01), qPrintable(QString::number(row.coeffB, 'g', 17)));
    QVERIFY2(near(row.coeffC, expected[2], 1e-4), qPrintable(QString::number(row.coeffC, 'g', 17)));
}

void TestGradFit::workedTwoPointExample()
{
    GrResultRow row;
    row.coeffC = 7.5; // a C left from an earlier fit is no part of the line
    // The deviations are 0.5 at 20.5 and 0.25 at 40.25. The slope is -0.25 / 19.75 = -0.012658,
    // and A = 0.5 + 0.012658 * 20.5 = 0.759494.
    row.points = measured({{20.5, 20.0}, {40.25, 40.0}});
    ModelGrResults::fitRow(row);
    QVERIFY(!row.fitFailed);
    QCOMPARE(std::round(row.coeffA * 1e6) / 1e6, 0.759494);
    QCOMPARE(std::round(row.coeffB * 1e6) / 1e6, -0.012658);
    QCOMPARE(row.coeffC, 0.0);
}

// A run stopped after three of four points: the fourth slot was never measured
// and must not enter as a point at t ≈ 0 with deviation 0.
void TestGradFit::unmeasuredSlotsStayOutOfTheFit()
{
    const Points taken = measured({{-34.5, -35.0}, {2.3, 2.0}, {35.6, 35.0}});
    // Computed from the three taken points before the empty slot is added, so a fit that let the
    // slot in would differ.
    const QVector<double> expected = fitBy(QStringLiteral("polyfit"), taken);
    QCOMPARE(expected.size(), 3);
    GrResultRow row;
    row.points = taken;
    row.points.append(GrResultPoint());
    ModelGrResults::fitRow(row);
    QVERIFY(!row.fitFailed);
    QVERIFY(near(row.coeffA, expected[0], 1));
    QVERIFY(near(row.coeffB, expected[1], 0.01));
    QVERIFY(near(row.coeffC, expected[2], 1e-4));
}

void TestGradFit::tooFewPointsFail_data()
{
    QTest::addColumn<Points>("points");
    QTest::newRow("no points") << Points();
    QTest::newRow("one measured of four")
        << (measured({{25.3, 25.0}}) << GrResultPoint() << GrResultPoint() << GrResultPoint());
    // Four default points, none of them marked as measured: the size of the list alone must not
    // satisfy the fit.
    QTest::newRow("none measured") << Points(4);
    // The second point is marked as measured, but its reading is not a number. It must not be
    // counted, which leaves one point, too few for a line.
    QTest::newRow("one finite") << measured({{25.3, 25.0}, {std::nan(""), 40.0}});
}

void TestGradFit::tooFewPointsFail()
{
    QFETCH(Points, points);
    GrResultRow row;
    // Values other than zero go in, so the zeros checked below show that a failed fit clears the
    // coefficients instead of leaving old ones to be used.
    row.coeffA = 1;
    row.coeffB = 2;
    row.coeffC = 3;
    row.points = points;
    ModelGrResults::fitRow(row);
    QVERIFY(row.fitFailed);
    QCOMPARE(row.coeffA, 0.0);
    QCOMPARE(row.coeffB, 0.0);
    QCOMPARE(row.coeffC, 0.0);
}

void TestGradFit::singularSystemFails()
{
    GrResultRow row;
    row.coeffA = 1;
    // There are enough points, but they share one reading. The powers of 25 then form columns that
    // are multiples of each other, and no single curve fits best: the system is singular and the
    // fit has to fail as it does with too few points.
    row.points = measured({{25.0, 24.0}, {25.0, 24.5}, {25.0, 24.8}});
    ModelGrResults::fitRow(row);
    QVERIFY(row.fitFailed);
    QCOMPARE(row.coeffA, 0.0);
    QCOMPARE(row.coeffB, 0.0);
    QCOMPARE(row.coeffC, 0.0);
}

void TestGradFit::solveLinearPivots()
{
    // A zero in the first pivot place needs the row exchange: x = (1, 2, 3).
    Matrix n(3, 3), r(1, 3), x(1, 3);
    // Matrix takes its columns first when it is built but is indexed by row and then column: r(1,
    // 3) is one column of three rows, filled as r(0, 0) to r(2, 0). With x = (1, 2, 3) the rows
    // give 4 + 3 = 7, 1 + 2 + 3 = 6 and 2 + 2 + 9 = 13.
    const long double a[3][3] = {{0, 2, 1}, {1, 1, 1}, {2, 1, 3}};
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = 0; j < 3; ++j)
            n(i, j) = a[i][j];
    r(0, 0) = 7;
    r(1, 0) = 6;
    r(2, 0) = 13;
    QVERIFY(ModelGrResults::solveLinear(n, r, x, 3));
    QVERIFY(std::fabs(double(x(0, 0)) - 1) < 1e-12);
    QVERIFY(std::fabs(double(x(1, 0)) - 2) < 1e-12);
    QVERIFY(std::fabs(double(x(2, 0)) - 3) < 1e-12);

    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0. Exchanging rows
    // does not help, and the solver has to report failure whatever stands on the right side.
    Matrix s(2, 2), rs(1, 2), xs(1, 2);
    s(0, 0) = 1;
    s(0, 1) = 2;
    s(1, 0) = 2;
    s(1, 1) = 4;
    QVERIFY(!ModelGrResults::solveLinear(s, rs, xs, 2));
}

void TestGradFit::encodeGivesPythonBytes()
{
    GrResultRow row;
    row.serial = QStringLiteral("31");
    row.coeffA = 0.5;
    row.coeffB = -0.01;
    row.coeffC = 1e-5;
    row.points = measured({{-34.318, -34.96}, {20.5, 20.0}});
    // An unmeasured slot stays in the text, unlike in the fit: the count below is 3, and the slot
    // is written with the flag 00 and two zeros.
    row.points.append(GrResultPoint());
    GrRecord record;
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(ModelGrResults::encodeRecord(record, row));
    QCOMPARE(record.serial, quint64(31));
    // The record is stamped with the time of encoding, so the stamp has to lie between the two
    // clock readings, with a millisecond to spare at the lower end.
    QVERIFY(record.datetime >= before.addMSecs(-1) && record.datetime <= QDateTime::currentDateTime());
    QCOMPARE(record.coeffA, 0.5);
    QCOMPARE(record.coeffB, -0.01);
    QCOMPARE(record.coeffC, 1e-5);
    // The largest deviation of the measured points: -34.318 + 34.96 = 0.642 against 0.5 for the
    // other. The subtraction is not exact in binary, hence the tolerance.
    QVERIFY(std::fabs(record.maxDelta - 0.642) < 1e-12);

    QByteArray expected;
    // A group is the flag, the reference and then the reading, each number as the hexadecimal
    // bytes of a double with the lowest byte first. Each group closes with a bar, the last one
    // too, and the print adds no line end, so the texts can be compared whole.
    QVERIFY(TestSupport::runPython(R"(
import struct
def g(m, r, s):
    return bytes([m]).hex() + ';' + struct.pack('<d', r).hex() + ';' + struct.pack('<d', s).hex() + '|'
print('3|' + g(1, -34.96, -34.318) + g(1, 20.0, 20.5) + g(0, 0.0, 0.0), end='')
)",
                                   {}, &expected));
    QCOMPARE(record.data, QString::fromLatin1(expected));
    QVERIFY(record.data.contains(QStringLiteral("01;7b14ae47e17a41c0;")));

    // The worked two-point text.
    row.points = measured({{20.5, 20.0}, {40.25, 40.0}});
    // The record from above is used again: its text has to be replaced, not extended.
    QVERIFY(ModelGrResults::encodeRecord(record, row));
    QCOMPARE(record.data,
             QStringLiteral("2|01;0000000000003440;0000000000803440|01;0000000000004440;0000000000204440|"));
}

void TestGradFit::encodeNeedsDecimalSerial()
{
    // An empty serial, one with a hexadecimal digit and a negative one: none of them is an
    // unsigned decimal number, which is what a record is stored under.
    for (const QString &serial : {QString(), QStringLiteral("1F"), QStringLiteral("-5")}) {
        GrResultRow row;
        row.serial = serial;
        row.points = measured({{20.5, 20.0}, {40.25, 40.0}});
        GrRecord record;
        // A marker to show that a refused row leaves the record as it was, rather than half
        // filled.
        record.data = QStringLiteral("untouched");
        QVERIFY(!ModelGrResults::encodeRecord(record, row));
        QCOMPARE(record.data, QStringLiteral("untouched"));
        QCOMPARE(record.serial, quint64(0));
    }
}

void TestGradFit::decodeRoundTrip()
{
    GrRecord record;
    // The largest unsigned 64-bit serial has to come out as decimal text without turning negative.
    record.serial = 18446744073709551615ULL;
    record.coeffA = 0.25;
    record.coeffB = -1e-3;
    record.coeffC = 2e-6;
    // The bar after the last group is left out on purpose: decoding accepts the text without it,
    // while encoding writes it, which is why the last check adds one.
    record.data =
        QStringLiteral("2|01;0000000000003440;0000000000803440|01;0000000000004440;0000000000204440");
    GrResultRow row;
    QVERIFY(ModelGrResults::decodeRecord(row, record));
    QCOMPARE(row.serial, QStringLiteral("18446744073709551615"));
    QCOMPARE(row.coeffA, 0.25);
    QCOMPARE(row.points.size(), 2);
    QVERIFY(row.points[0].measured && row.points[1].measured);
    QCOMPARE(row.points[0].reference, 20.0);
    QCOMPARE(row.points[0].sensor, 20.5);
    QCOMPARE(row.points[1].reference, 40.0);
    QCOMPARE(row.points[1].sensor, 40.25);
    QCOMPARE(ModelGrResults::encodePoints(row.points), record.data + QLatin1Char('|'));
}

void TestGradFit::decodeRefusesMalformed_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("why");
    // A valid group, reference 20 and reading 20.5. The rows put it beside one flawed part, so a
    // refusal can be traced to that part.
    const QString group = QStringLiteral("01;0000000000003440;0000000000803440|");
    const QString count = QStringLiteral("число точек не читается");
    // The count itself is refused here although the number of groups agrees with it, and the same
    // goes for 51 below. The reason given is therefore the count and not a missing point.
    QTest::newRow("one point") << QStringLiteral("1|") + group << count;
    QString many = QStringLiteral("51|");
    for (int i = 0; i < 51; ++i)
        many += group;
    QTest::newRow("51 points") << many << count;
    QTest::newRow("three announced, two given")
        << QStringLiteral("3|") + group + group << QStringLiteral("записаны 2 из 3 точек");
    // The reason names the first point that cannot be read, counted from 1, so a flaw in the
    // second group is reported as point 2.
    QTest::newRow("a group of two fields")
        << QStringLiteral("2|") + group + QStringLiteral("01;00|") << QStringLiteral("точка 2 не читается");
    QTest::newRow("a reading cut short")
        << QStringLiteral("2|") + group + QStringLiteral("01;0000000000004440;00000000002044|")
        << QStringLiteral("точка 2 не читается");
    // A field a digit short or with a character that is no digit: fromHex would still give a number.
    QTest::newRow("a reading of 15 digits")
        << QStringLiteral("2|") + group + QStringLiteral("01;000000000000444;0000000000204440|")
        << QStringLiteral("точка 2 не читается");
    QTest::newRow("a reading with a character not hex")
        << QStringLiteral("2|") + group + QStringLiteral("01;0000000000004440;00000000002044x0|")
        << QStringLiteral("точка 2 не читается");
    // The missing closing bar is not the flaw, since a text without it can be decoded. The last
    // number has 15 digits instead of 16.
    QTest::newRow("the text cut inside its last number")
        << QStringLiteral("2|") + group + QStringLiteral("01;0000000000004440;000000000020444")
        << QStringLiteral("точка 2 не читается");
    QTest::newRow("a flag of one digit") << QStringLiteral("2|1;0000000000004440;0000000000204440|") + group
                                         << QStringLiteral("точка 1 не читается");
    QTest::newRow("a flag neither 00 nor 01")
        << QStringLiteral("2|02;0000000000004440;0000000000204440|") + group
        << QStringLiteral("точка 1 не читается");
    // The two bytes have the value 1, so the flag must be judged by its length and not by its
    // value alone.
    QTest::newRow("a flag of two bytes")
        << QStringLiteral("2|0001;0000000000004440;0000000000204440|") + group
        << QStringLiteral("точка 1 не читается");
    QTest::newRow("no count") << QStringLiteral("x|") + group + group << count;
    QTest::newRow("empty") << QString() << QStringLiteral("точки не записаны");
    // Blanks alone count as no points written, not as a count that cannot be read.
    QTest::newRow("blanks") << QStringLiteral("  ") << QStringLiteral("точки не записаны");
}

void TestGradFit::decodeRefusesMalformed()
{
    QFETCH(QString, data);
    QFETCH(QString, why);
    GrRecord record;
    record.serial = 7;
    record.coeffA = 0.25;
    record.data = data;
    GrResultRow row;
    QString said;
    QVERIFY(!ModelGrResults::decodeRecord(row, record, &said));
    QCOMPARE(said, why);
    // The serial is filled in even when the points are refused, so a caller can still say which
    // sensor the record belongs to.
    QCOMPARE(row.serial, QStringLiteral("7"));
    // Nothing to judge the coefficients by: no fit, and the same why.
    said.clear();
    // Both functions have to give the same reason. The text is cleared before this call, so that
    // the one left by decodeRecord cannot pass for an answer.
    QCOMPARE(ModelGrResults::recordFit(record, nullptr, &said), ModelGrResults::RecordFit::NoPoints);
    QCOMPARE(said, why);
}

void TestGradFit::ownFitOfAnyBuild_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("own");
    // Two readings close together far up the range: the normal equations are ill-conditioned, and
    // 64-bit sums give coefficients 1.5e-8 away from ours, the same curve at the points.
    const Points close = measured({{324.9, 321.0}, {435.2, 430.046}, {435.6, 430.508}});
    const Points wide = measured({{-48.2, -48.55},
                                  {-20.0, -20.31},
                                  {25.3, 25.12},
                                  {80.1, 79.97},
                                  {160.4, 160.41},
                                  {240.0, 240.12},
                                  {330.7, 330.91},
                                  {449.5, 449.83}});
    // Two points, for which the fit is a line. The last row runs a parabola through the same two.
    const Points line = measured({{10.0, 9.5}, {60.0, 59.8}});
    // These coefficients differ slightly from those fitted here and still have to be accepted, so
    // a comparison number by number would be too strict.
    QTest::newRow("close readings, 64-bit sums") << close << QStringLiteral("sums64") << true;
    QTest::newRow("close readings, polyfit") << close << QStringLiteral("polyfit") << true;
    QTest::newRow("eight readings, 64-bit sums") << wide << QStringLiteral("sums64") << true;
    QTest::newRow("eight readings, polyfit") << wide << QStringLiteral("polyfit") << true;
    QTest::newRow("line, polyfit") << line << QStringLiteral("polyfit") << true;
    // One reference moved by 0.001 °C is enough to make it the fit of other points. The tolerance
    // therefore has to lie between this and the rounding differences of the rows above.
    QTest::newRow("close readings, other points") << close << QStringLiteral("other") << false;
    QTest::newRow("eight readings, other points") << wide << QStringLiteral("other") << false;
    QTest::newRow("line, other points") << line << QStringLiteral("other") << false;
    // Through both points, but a parabola: no fit of two points.
    QTest::newRow("line, a parabola through its points") << line << QStringLiteral("parabola") << false;
}

// A record written by another build (or another tool) is its points' fit when its curve is, and
// only then; the coefficients are told to the refit as the record holds them.
void TestGradFit::ownFitOfAnyBuild()
{
    QFETCH(Points, points);
    QFETCH(QString, method);
    QFETCH(bool, own);
    const QVector<double> c = fitBy(method, points);
    QCOMPARE(c.size(), 3);
    GrResultRow row;
    row.points = points;
    // The coefficients go into the row unrounded and without a call to fitRow, which would
    // overwrite them with the very fit they are to be compared with.
    row.coeffA = c[0];
    row.coeffB = c[1];
    row.coeffC = c[2];
    // A failure prints the coefficients with 17 digits, enough to repeat the case with exactly the
    // same numbers.
    QVERIFY2(
        ModelGrResults::isOwnFit(row) == own,
        qPrintable(
            QStringLiteral("%1 %2 %3").arg(c[0], 0, 'g', 17).arg(c[1], 0, 'g', 17).arg(c[2], 0, 'g', 17)));
}

// Nothing here needs a window system, so the tests run on a QCoreApplication.
QTEST_GUILESS_MAIN(TestGradFit)
#include "tst_grad_fit.moc"

// Sample buffers and automatic scaling of the trend graph.

#include "app/GraphData.h"
#include "framework/GlobalTexts.h"

#include <QThread>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {
const float NaN = std::numeric_limits<float>::quiet_NaN();

// A time-mode graph with one pen per list, sample i of every list at times[i].
void fill(GraphData &d, const QVector<float> &times, const QList<QVector<float>> &pens)
{
    d.setMode(0);
    for (int p = 0; p < pens.size(); ++p)
        d.addPen(p, QStringLiteral("p%1").arg(p), QPen(Qt::red));
    for (int i = 0; i < times.size(); ++i) {
        for (int p = 0; p < pens.size(); ++p)
            d.appendY(p, pens.at(p).value(i, NaN));
        d.appendX(times.at(i));
    }
}

QVector<float> ramp(int n, float step)
{
    QVector<float> v;
    for (int i = 0; i < n; ++i)
        v.append(float(i) * step);
    return v;
}

bool near(float a, float b)
{
    return std::fabs(a - b) <= 1e-4f * qMax(1.0f, std::fabs(b));
}
} // namespace

class TestGraphData : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { GlobalTexts::create(); }

    void ringBuffer()
    {
        GraphPointBuffer b(3);
        for (float x : {1.0f, 2.0f, 3.0f, 4.0f})
            b.append(x);
        QCOMPARE(b.count, 3);
        QCOMPARE(b.value(0), 2.0f);
        QCOMPARE(b.value(1), 3.0f);
        QCOMPARE(b.value(2), 4.0f);
        QCOMPARE(b.data[b.lastIndex], 4.0f);
        // Wrapping more than once keeps the newest three, oldest first.
        for (float x : {5.0f, 6.0f, 7.0f, 8.0f})
            b.append(x);
        QCOMPARE(b.value(0), 6.0f);
        QCOMPARE(b.value(2), 8.0f);
        b.clear();
        QCOMPARE(b.count, 0);
        b.append(9.0f);
        QCOMPARE(b.value(0), 9.0f);

        GraphPointBuffer none(0);
        none.append(1.0f);
        QCOMPARE(none.count, 0);
    }

    void scaling_data()
    {
        QTest::addColumn<QVector<float>>("times");
        QTest::addColumn<QVector<float>>("values");
        QTest::addColumn<int>("scaleMode");
        QTest::addColumn<QVector<float>>("expected"); // yMin yMax yStep xMin xMax xStep

        QTest::newRow("ramp 0..9") << ramp(10, 1000) << ramp(10, 1) << 0
                                   << QVector<float>{-2.34f, 10.54f, 1, 0, 9900, 1000};
        // A missing value changes nothing of the scale.
        QVector<float> gap = ramp(10, 1);
        gap[4] = NaN;
        QTest::newRow("ramp with a gap")
            << ramp(10, 1000) << gap << 0 << QVector<float>{-2.34f, 10.54f, 1, 0, 9900, 1000};
        QVector<float> gapAtEnds = ramp(10, 1);
        gapAtEnds.prepend(NaN);
        gapAtEnds.append(NaN);
        QTest::newRow("gaps at both ends")
            << ramp(12, 1000) << gapAtEnds << 0 << QVector<float>{-2.34f, 10.54f, 1, 0, 12100, 3000};
        // 4 .. 6 before the steps: step 1, then 5 % of the span on both sides.
        QTest::newRow("constant 5") << ramp(5, 1000) << QVector<float>(5, 5.0f) << 0
                                    << QVector<float>{3.9f, 7.1f, 1, 0, 4400, 600};
        // -3 .. 33: t = 3.6 takes the step 5; X t = 220 takes 300.
        QTest::newRow("step of five")
            << ramp(2, 1000) << QVector<float>{0, 30} << 0 << QVector<float>{-7.8f, 36.8f, 5, 0, 1100, 300};
        QTest::newRow("empty") << QVector<float>{} << QVector<float>{} << 0
                               << QVector<float>{-1.1f, 2.1f, 1, 0, 60, 10};
        QTest::newRow("only missing values")
            << ramp(3, 1000) << QVector<float>(3, NaN) << 0 << QVector<float>{-1.1f, 2.1f, 1, 0, 2200, 600};
        // A minute either side of the samples, no Y margin.
        QTest::newRow("time window") << ramp(10, 1000) << ramp(10, 1) << 1
                                     << QVector<float>{-0.45f, 10.45f, 1, -60000, 69000, 30000};
    }

    void scaling()
    {
        QFETCH(QVector<float>, times);
        QFETCH(QVector<float>, values);
        QFETCH(int, scaleMode);
        QFETCH(QVector<float>, expected);

        GraphData d;
        d.capacity = 100;
        d.scaleMode = scaleMode;
        fill(d, times, {values});
        d.rescale();
        const float got[6] = {d.yMin, d.yMax, d.yStep, d.xMin, d.xMax, d.xStep};
        const char *names[6] = {"yMin", "yMax", "yStep", "xMin", "xMax", "xStep"};
        for (int k = 0; k < 6; ++k) {
            QVERIFY2(
                near(got[k], expected.at(k)),
                qPrintable(
                    QStringLiteral("%1 = %2, expected %3").arg(names[k]).arg(got[k]).arg(expected.at(k))));
        }
        QVERIFY(near(d.ySpan, d.yMax - d.yMin));
        QVERIFY(near(d.yMinorStep, d.yStep / 10));
        QVERIFY(near(d.xMinorStep, d.xStep / 10));
    }

    // Only visible and checked pens take part.
    void hiddenPens()
    {
        GraphData d;
        d.capacity = 100;
        fill(d, ramp(10, 1000), {ramp(10, 1), ramp(10, 100)});
        d.pens.at(1)->checked = false;
        d.rescale();
        QCOMPARE(d.visiblePens, QList<int>{0});
        QVERIFY(near(d.yMax, 10.54f));
        d.pens.at(1)->checked = true;
        d.pens.at(0)->visible = false;
        d.rescale();
        QCOMPARE(d.visiblePens, QList<int>{1});
        QVERIFY(d.yMax > 900);
    }

    // A constant far from zero, where v + 1 == v in a float, still gets a range.
    void largeConstant()
    {
        GraphData d;
        d.capacity = 100;
        fill(d, ramp(5, 1000), {QVector<float>(5, 1.0e8f)});
        d.rescale();
        QVERIFY(d.yMax > 1.0e8f);
        QVERIFY(d.yMin < 1.0e8f);
        QVERIFY(d.yStep > 0 && std::isfinite(d.yStep));
        QVERIFY(d.ySpan > 0 && std::isfinite(d.ySpan));
    }

    // The range is found eight samples at a time: wherever the extremes lie among them, beside
    // missing and infinite samples, in a ring that wraps or not, it is that of the extremes alone.
    void rangeAnywhere_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("lowAt");
        QTest::addColumn<int>("highAt");

        for (int at = 0; at < 9; ++at) {
            QTest::newRow(qPrintable(QStringLiteral("extremes at %1 and %2 of 37").arg(at).arg(36 - at)))
                << 37 << 100 << at << 36 - at;
            QTest::newRow(qPrintable(QStringLiteral("extremes at %1 and %2, wrapped ring").arg(at + 8).arg(39 - 2 * at)))
                << 59 << 40 << at + 8 << 39 - 2 * at;
        }
        QTest::newRow("extremes in the last, shorter run") << 45 << 100 << 41 << 44;
    }

    void rangeAnywhere()
    {
        QFETCH(int, count);
        QFETCH(int, capacity);
        QFETCH(int, lowAt);
        QFETCH(int, highAt);

        // The i-th sample of those held (the ring keeps the last `capacity`).
        const int first = qMax(0, count - capacity);
        QVector<float> values;
        for (int i = 0; i < count; ++i) {
            const int held = i - first;
            float v = 3.0f + float(i % 5) * 0.25f;
            if (held == lowAt)
                v = -7.5f;
            else if (held == highAt)
                v = 21.25f;
            else if (i % 7 == 3)
                v = NaN;
            else if (i % 11 == 5)
                v = (i % 2 ? 1 : -1) * std::numeric_limits<float>::infinity();
            else if (held < 0)
                v = i % 2 ? 1000.0f : -1000.0f; // dropped from the ring
            values.append(v);
        }
        GraphData d;
        d.capacity = capacity;
        fill(d, ramp(count, 1000), {values});
        d.rescale();
        GraphData alone;
        alone.capacity = 10;
        fill(alone, ramp(2, 1000), {QVector<float>{-7.5f, 21.25f}});
        alone.rescale();
        QCOMPARE(d.yMin, alone.yMin);
        QCOMPARE(d.yMax, alone.yMax);
    }

    // Infinite samples (readings beyond the float range) scale like missing ones.
    void infiniteSamples()
    {
        GraphData d;
        d.capacity = 100;
        QVector<float> v = ramp(10, 1);
        v[3] = std::numeric_limits<float>::infinity();
        v[6] = -std::numeric_limits<float>::infinity();
        fill(d, ramp(10, 1000), {v});
        d.rescale();
        QVERIFY(d.yMin > -4 && d.yMax < 12);
    }

    void manualWindow_data()
    {
        QTest::addColumn<float>("xMin");
        QTest::addColumn<float>("xMax");
        QTest::addColumn<float>("low"); // the Y extent the window must give
        QTest::addColumn<float>("high");

        QTest::newRow("samples inside") << 2500.0f << 5500.0f << 3.0f << 5.0f;
        // Strictly inside: samples on the edges do not count.
        QTest::newRow("edges excluded") << 3000.0f << 6000.0f << 4.0f << 5.0f;
        QTest::newRow("no sample inside") << 2500.0f << 2900.0f << 2.0f << 3.0f;
        QTest::newRow("right of every sample") << 9500.0f << 9900.0f << 9.0f << 9.0f;
    }

    void manualWindow()
    {
        QFETCH(float, xMin);
        QFETCH(float, xMax);
        QFETCH(float, low);
        QFETCH(float, high);

        GraphData d;
        d.capacity = 100;
        QVector<float> v = ramp(10, 1);
        v[0] = -100; // far away samples must not widen the range
        v[8] = 100;
        fill(d, ramp(10, 1000), {v});
        d.setManualRange(true);
        d.xMin = xMin;
        d.xMax = xMax;
        d.rescale();
        QCOMPARE(d.xMin, xMin);
        QCOMPARE(d.xMax, xMax);
        // The range covers the extent and, rounded to the step, no more than
        // the step and 5 % of the span on each side.
        QVERIFY2(d.yMin <= low && d.yMax >= high,
                 qPrintable(QStringLiteral("%1 %2").arg(d.yMin).arg(d.yMax)));
        const float room = 2 * d.yStep + 0.1f * (high - low + 2);
        QVERIFY(room < 3);
        QVERIFY2(d.yMin > low - room && d.yMax < high + room,
                 qPrintable(QStringLiteral("%1 %2").arg(d.yMin).arg(d.yMax)));
    }

    // A window left of every sample has nothing at or left of its start: -1 .. 1.
    void manualWindowBeforeSamples()
    {
        GraphData d;
        d.capacity = 100;
        fill(d, ramp(10, 1000), {ramp(10, 1)});
        d.setManualRange(true);
        d.xMin = -5000;
        d.xMax = -1000;
        d.rescale();
        QVERIFY(near(d.yMin, -1.1f));
        QVERIFY(near(d.yMax, 2.1f));
    }

    void zoomAndPan_data()
    {
        QTest::addColumn<int>("action"); // 0 zoom, 1 pan
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("xMin");
        QTest::addColumn<float>("xMax");

        QTest::newRow("zoom in 10 %") << 0 << 1.1f << 50.0f << 950.0f;
        QTest::newRow("zoom out 10 %") << 0 << 0.9f << -50.0f << 1050.0f;
        QTest::newRow("pan right") << 1 << 0.1f << 100.0f << 1100.0f;
        QTest::newRow("pan left") << 1 << -0.1f << -100.0f << 900.0f;
    }

    void zoomAndPan()
    {
        QFETCH(int, action);
        QFETCH(float, value);
        QFETCH(float, xMin);
        QFETCH(float, xMax);

        GraphData d;
        d.xMin = 0;
        d.xMax = 1000;
        d.xSpan = 1000;
        if (action == 0)
            d.zoomX(value);
        else
            d.panX(value);
        QVERIFY(d.manualRange);
        QVERIFY(near(d.xMin, xMin));
        QVERIFY(near(d.xMax, xMax));
    }

    // Zooming out without end leaves the float range: scaling turns automatic again.
    void zoomOutOfRange()
    {
        GraphData d;
        d.capacity = 100;
        fill(d, ramp(10, 1000), {ramp(10, 1)});
        d.rescale();
        for (int i = 0; i < 2000 && std::isfinite(d.xMin); ++i) {
            d.zoomX(0.5f);
            d.panX(0.3f);
            d.xSpan = d.xMax - d.xMin;
        }
        d.rescale();
        QVERIFY(!d.manualRange);
        QVERIFY(near(d.xMax, 9900));
    }

    void xLabel_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("span");
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QString>("text");

        QTest::newRow("decimals") << 90000.0f << 60000.0f << false << "1.50";
        QTest::newRow("decimal comma") << 90000.0f << 60000.0f << true << "1,50";
        QTest::newRow("whole minutes") << 90000.0f << 600000.0f << false << "1";
        QTest::newRow("cut toward zero") << -90000.0f << 600000.0f << false << "-1";
        QTest::newRow("five minutes exactly") << 150000.0f << 300000.0f << false << "2";
    }

    void xLabel()
    {
        QFETCH(float, x);
        QFETCH(float, span);
        QFETCH(bool, russian);
        QFETCH(QString, text);

        QLocale *locale = GlobalTexts::instance()->locale();
        const QLocale saved = *locale;
        *locale = russian ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
        GraphData d;
        d.xSpan = span;
        const QString got = d.xLabel(x);
        *locale = saved;
        QCOMPARE(got, text);
    }

    void appendFlags()
    {
        GraphData d;
        d.capacity = 10;
        d.setMode(0);
        d.addPen(0, QStringLiteral("a"), QPen());
        d.addPen(1, QStringLiteral("b"), QPen());
        d.yMin = 0;
        d.yMax = 10;
        d.xMin = 0;
        d.xMax = 10;
        d.setOutOfRange(false);
        d.appendY(0, NaN);
        QVERIFY(!d.outOfRange);
        d.appendY(0, 5);
        QVERIFY(!d.outOfRange);
        d.pens.at(1)->checked = false;
        d.appendY(1, 50);
        QVERIFY(!d.outOfRange);
        d.appendY(0, 11);
        QVERIFY(d.outOfRange);
        d.setOutOfRange(false);
        d.appendX(20);
        QVERIFY(d.outOfRange);
        // Pens share the time buffer; an unknown pen is ignored.
        QCOMPARE(d.pens.at(0)->xBuffer, d.sharedX);
        QCOMPARE(d.pens.at(1)->xBuffer, d.sharedX);
        d.appendY(7, 1);
        d.appendPoint(0, 1, 3);
        QCOMPARE(d.sharedX->count, 2);
        QCOMPARE(d.sharedX->value(1), 3.0f);
    }

    // The time axis starts at 0 and again at 0 once the buffers were emptied.
    void timeAxisRestarts()
    {
        GraphData d;
        d.capacity = 10;
        d.setMode(0);
        d.addPen(0, QStringLiteral("a"), QPen());
        d.appendTime();
        QThread::msleep(30);
        d.appendTime();
        QVERIFY(d.sharedX->value(0) < 20);
        QVERIFY(d.sharedX->value(1) >= 25);
        d.sharedX->clear();
        d.appendTime();
        QVERIFY(d.sharedX->value(0) < 20);
    }

    // Pens added in one mode keep valid buffers when the mode changes.
    void modeChange()
    {
        GraphData d;
        d.capacity = 4;
        d.setMode(0);
        d.addPen(0, QStringLiteral("a"), QPen());
        d.setMode(1);
        QVERIFY(d.sharedX == nullptr);
        QVERIFY(d.pens.at(0)->xBuffer != nullptr);
        d.appendPoint(0, 1, 2);
        QCOMPARE(d.pens.at(0)->xBuffer->count, 1);
        d.setMode(0);
        QCOMPARE(d.pens.at(0)->xBuffer, d.sharedX);
    }
};

QTEST_GUILESS_MAIN(TestGraphData)
#include "tst_graphdata.moc"

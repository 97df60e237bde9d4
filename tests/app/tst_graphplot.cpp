// Painting of the trend graph, checked on the pixels of the grabbed widget.

#include "app/GraphData.h"
#include "app/GraphLineWriter.h"
#include "app/GraphPlot.h"
#include "framework/GlobalTexts.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace {
const float NaN = std::numeric_limits<float>::quiet_NaN();
const QRgb Red = qRgb(255, 0, 0);
// Tick positions are whole pixels from the first tick plus whole pixels per
// step: up to two pixels from the exact place.
const double PixelSlack = 2.01;

// A plot of one red hairline pen over a white area with grey grid lines.
struct Rig {
    GraphData data;
    GraphPlot plot{&data, nullptr};

    explicit Rig(QSize size = QSize(400, 300), int penWidth = 1, int capacity = 15000,
                 Qt::PenCapStyle cap = Qt::SquareCap)
    {
        data.capacity = capacity;
        data.setMode(0);
        data.plotBackground = Qt::white;
        data.plotFrame = Qt::gray;
        data.gridColour = Qt::gray;
        data.addPen(0, QStringLiteral("a"), QPen(Qt::red, penWidth, Qt::SolidLine, cap, Qt::BevelJoin));
        plot.resize(size);
        plot.show();
    }

    void add(float x, float y)
    {
        data.appendY(0, y);
        data.appendX(x);
    }

    QImage image()
    {
        plot.redraw();
        return plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Widget pixel of a value, as the plot maps it.
    int column(float x) const
    {
        return data.leftMargin + int((x - data.xMin) * (1.0f / data.xUnitsPerPixel));
    }
    int row(float y) const { return data.topMargin + int((data.yMax - y) * (1.0f / data.yUnitsPerPixel)); }

    // Red pixels in the columns [from, to] of the plot area, any row.
    int redIn(const QImage &img, int from, int to) const
    {
        int n = 0;
        for (int x = from; x <= to; ++x) {
            for (int y = data.topMargin; y < data.topMargin + data.plotHeight; ++y)
                n += img.pixel(x, y) == Red;
        }
        return n;
    }

    // The red pixels of the plot area, as drawn.
    QImage drawnCurve(const QImage &img) const
    {
        return redMask(img.copy(data.leftMargin, data.topMargin, data.plotWidth, data.plotHeight));
    }

    // The red pixels of a plain polyline through every sample, with the plot's pixel mapping and pen.
    QImage fullPolyline() const
    {
        QImage ref(data.plotWidth, data.plotHeight, QImage::Format_RGB32);
        ref.fill(Qt::white);
        QPainter p(&ref);
        p.setPen(data.pens.at(0)->pen);
        const GraphPointBuffer *xs = data.sharedX;
        const GraphPointBuffer *ys = data.pens.at(0)->yBuffer;
        QPolygon line;
        // A run between gaps whose samples share one pixel is a dot, as a lone sample is (the
        // painter draws nothing for a polyline of one point repeated).
        const auto flush = [&] {
            if (!line.isEmpty() && line.count(line.first()) == line.size())
                p.drawPoint(line.first());
            else if (line.size() > 1)
                p.drawPolyline(line);
            line.clear();
        };
        for (int i = 0; i < qMin(xs->count, ys->count); ++i) {
            if (std::isnan(ys->value(i))) {
                flush();
                continue;
            }
            line.append(QPoint(int((xs->value(i) - data.xMin) * (1.0f / data.xUnitsPerPixel)),
                               int((data.yMax - ys->value(i)) * (1.0f / data.yUnitsPerPixel))));
        }
        flush();
        p.end();
        return redMask(ref);
    }

    static QImage redMask(const QImage &img)
    {
        const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
        QImage mask(img.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < img.height(); ++y) {
            const QRgb *from = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            uchar *to = mask.scanLine(y);
            for (int x = 0; x < img.width(); ++x)
                to[x] = from[x] == Red ? 255 : 0;
        }
        return mask;
    }
};

// Pixels lit in `a` with no lit pixel of `b` at most one pixel away.
int unmatched(const QImage &a, const QImage &b)
{
    const QImage on = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage lit = b.convertToFormat(QImage::Format_Grayscale8);
    int n = 0;
    for (int y = 0; y < on.height(); ++y) {
        const uchar *row = on.constScanLine(y);
        for (int x = 0; x < on.width(); ++x) {
            if (!row[x])
                continue;
            bool near = false;
            for (int r = qMax(0, y - 1); r <= qMin(lit.height() - 1, y + 1) && !near; ++r) {
                const uchar *other = lit.constScanLine(r);
                for (int c = qMax(0, x - 1); c <= qMin(lit.width() - 1, x + 1) && !near; ++c)
                    near = other[c] != 0;
            }
            n += !near;
        }
    }
    return n;
}

// Pixels lit in one picture with none lit within a pixel in the other, as a text for a failure.
QString mismatch(const QImage &got, const QImage &expected)
{
    const int extra = unmatched(got, expected);
    const int missing = unmatched(expected, got);
    if (!extra && !missing)
        return QString();
    return QStringLiteral(
               "%1 pixels lit with none lit near in the expected picture, %2 expected with none near")
        .arg(extra)
        .arg(missing);
}

// The part of a line inside a rectangle (a null line when none), worked out in double.
QLineF cutTo(const QLineF &line, const QRectF &r)
{
    double from = 0;
    double to = 1;
    const double dx = line.dx();
    const double dy = line.dy();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {line.x1() - r.left(), r.right() - line.x1(), line.y1() - r.top(), r.bottom() - line.y1()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return QLineF();
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            from = qMax(from, t);
        else
            to = qMin(to, t);
    }
    if (from > to)
        return QLineF();
    return QLineF(line.pointAt(from), line.pointAt(to));
}

// Rows [top, bottom] of a pixel column; empty when top > bottom.
struct Extent {
    int top = INT_MAX;
    int bottom = INT_MIN;
    bool isEmpty() const { return top > bottom; }
    void add(double y)
    {
        top = qMin(top, int(std::floor(y)));
        bottom = qMax(bottom, int(std::floor(y)));
    }
};

// The rows a 1-pixel curve through the sample points (pixels of the plot area, NaN for a gap)
// covers in each column c from 0 to `columns`: those it takes over the x of [c, c + 1), the
// straight joins between neighbouring points included.
QVector<Extent> thinExtents(const QVector<QPointF> &points, int columns)
{
    QVector<Extent> extents(columns + 1);
    for (int i = 0; i < points.size(); ++i) {
        const QPointF a = points.at(i);
        if (std::isnan(a.y()))
            continue;
        if (a.x() >= 0 && a.x() < columns + 1)
            extents[int(a.x())].add(a.y());
        if (i + 1 == points.size() || std::isnan(points.at(i + 1).y()))
            continue;
        QPointF left = a;
        QPointF right = points.at(i + 1);
        if (left.x() > right.x())
            std::swap(left, right);
        if (left.x() == right.x())
            continue; // both ends are in their column
        const double slope = (right.y() - left.y()) / (right.x() - left.x());
        for (int c = qMax(0, int(left.x())); c <= qMin(columns, int(right.x())); ++c) {
            const double x1 = qMax(left.x(), double(c));
            const double x2 = qMin(right.x(), c + 1.0);
            if (x1 >= x2)
                continue;
            extents[c].add(left.y() + (x1 - left.x()) * slope);
            extents[c].add(left.y() + (x2 - left.x()) * slope);
        }
    }
    return extents;
}

// The rows of each column whose pixel centres lie within a pixel of a 2-pixel curve through the
// points: across a join, or along it past one of its ends (a lone point as a join of no length).
QVector<Extent> wideExtents(const QVector<QPointF> &points, int columns, int rows)
{
    QVector<Extent> extents(columns + 1);
    for (int i = 0; i < points.size(); ++i) {
        const QPointF a = points.at(i);
        if (std::isnan(a.y()))
            continue;
        const bool joined = i + 1 < points.size() && !std::isnan(points.at(i + 1).y());
        const bool alone = !joined && (i == 0 || std::isnan(points.at(i - 1).y()));
        if (!joined && !alone)
            continue;
        const QPointF b = joined ? points.at(i + 1) : a;
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        const QPointF along = length > 0 ? (b - a) / length : QPointF(1, 0);
        const QPointF middle = (a + b) / 2;
        for (int c = qMax(0, int(std::min(a.x(), b.x())) - 2);
             c <= qMin(columns, int(std::max(a.x(), b.x())) + 2); ++c) {
            for (int r = qMax(0, int(std::min(a.y(), b.y())) - 2);
                 r <= qMin(rows - 1, int(std::max(a.y(), b.y())) + 2); ++r) {
                const QPointF d = QPointF(c + 0.5, r + 0.5) - middle;
                const double on = d.x() * along.x() + d.y() * along.y();
                const double across = d.y() * along.x() - d.x() * along.y();
                if (std::fabs(on) <= length / 2 + 1 && std::fabs(across) <= 1)
                    extents[c].add(r);
            }
        }
    }
    return extents;
}
} // namespace

class TestGraphPlot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { GlobalTexts::create(); }

    // Missing samples leave gaps; nothing is drawn toward 0 or across the gap.
    void gaps_data()
    {
        QTest::addColumn<QList<int>>("missing");
        QTest::addColumn<QList<int>>("dots"); // samples drawn alone

        QTest::newRow("one missing") << QList<int>{5} << QList<int>{};
        QTest::newRow("a lone sample between two") << QList<int>{4, 6} << QList<int>{5};
        QTest::newRow("missing at the start") << QList<int>{0, 1} << QList<int>{};
    }

    void gaps()
    {
        QFETCH(QList<int>, missing);
        QFETCH(QList<int>, dots);

        Rig rig;
        for (int i = 0; i < 10; ++i)
            rig.add(i * 1000.0f, missing.contains(i) ? NaN : 5.0f);
        const QImage img = rig.image();
        const int level = rig.row(5);
        for (int i = 0; i < 9; ++i) {
            const int from = rig.column(i * 1000.0f) + 1;
            const int to = rig.column((i + 1) * 1000.0f) - 1;
            const bool joined = !missing.contains(i) && !missing.contains(i + 1);
            if (joined) {
                for (int x = from; x <= to; ++x)
                    QVERIFY2(img.pixel(x, level) == Red, qPrintable(QStringLiteral("column %1").arg(x)));
            } else {
                QVERIFY2(rig.redIn(img, from + 1, to - 1) == 0,
                         qPrintable(QStringLiteral("red between samples %1 and %2").arg(i).arg(i + 1)));
            }
        }
        for (int i : dots)
            QCOMPARE(img.pixel(rig.column(i * 1000.0f), level), Red);
        // Nothing right of the last sample.
        QCOMPARE(rig.redIn(img, rig.column(9000) + 2, rig.data.leftMargin + rig.data.plotWidth - 1), 0);
    }

    // Samples of one pixel column make one vertical line from their minimum to their maximum.
    void oneColumn()
    {
        Rig rig;
        for (float y : {1.0f, 5.0f, 3.0f, 2.0f, 4.0f})
            rig.add(1000.0f, y);
        const QImage img = rig.image();
        const int x = rig.column(1000.0f);
        for (int y = rig.row(5); y <= rig.row(1); ++y)
            QVERIFY2(img.pixel(x, y) == Red, qPrintable(QStringLiteral("row %1").arg(y)));
        QCOMPARE(rig.redIn(img, rig.data.leftMargin, x - 1), 0);
        QCOMPARE(rig.redIn(img, x + 1, rig.data.leftMargin + rig.data.plotWidth - 1), 0);
    }

    // Thousands of samples in a few hundred columns still follow the extremes.
    void denseSamples()
    {
        Rig rig;
        for (int i = 0; i < 5000; ++i)
            rig.add(i * 10.0f, (i % 50) < 25 ? 0.0f : 10.0f);
        const QImage img = rig.image();
        QVERIFY2(rig.plot.curveLineCount() <= 3 * rig.data.plotWidth,
                 qPrintable(QString::number(rig.plot.curveLineCount())));
        // Every square wave period reaches both levels.
        const int top = rig.row(10);
        const int bottom = rig.row(0);
        int tops = 0;
        int bottoms = 0;
        for (int x = rig.column(0); x < rig.column(49990); ++x) {
            tops += img.pixel(x, top) == Red;
            bottoms += img.pixel(x, bottom) == Red;
        }
        QVERIFY(tops > rig.data.plotWidth / 4);
        QVERIFY(bottoms > rig.data.plotWidth / 4);
    }

    // However many samples share a pixel column, the curve looks as a polyline through every
    // sample does (broken at each missing sample): each pixel of one is within a pixel of the
    // other.
    void likeFullPolyline_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("penWidth");
        QTest::addColumn<int>("capacity");
        for (int penWidth : {1, 2}) {
            const QByteArray pen = QByteArray::number(penWidth) + "-pixel pen";
            QTest::newRow("noisy sine, 15000 samples, " + pen) << 15000 << 0 << penWidth << 15000;
            QTest::newRow("square wave, 15000 samples, " + pen) << 15000 << 1 << penWidth << 15000;
            QTest::newRow("steep ramps, 3000 samples, " + pen) << 3000 << 2 << penWidth << 15000;
            QTest::newRow("about a sample a column, " + pen) << 300 << 0 << penWidth << 15000;
            QTest::newRow("sparse samples, " + pen) << 40 << 0 << penWidth << 15000;
            QTest::newRow("wrapped buffers, 20000 samples, " + pen) << 20000 << 2 << penWidth << 15000;
            QTest::newRow("wrapped buffers, sparse samples, " + pen) << 45 << 3 << penWidth << 30;
            // Taken four at a time: a rise and a fall at random places in a column, in either
            // order, between repeated values.
            QTest::newRow("rises and falls at random, 15000 samples, " + pen) << 15000 << 4 << penWidth << 15000;
            QTest::newRow("rises and falls at random, wrapped, " + pen) << 20003 << 4 << penWidth << 15000;
            QTest::newRow("noisy sine, every 13th missing, " + pen) << 5000 << 5 << penWidth << 15000;
            QTest::newRow("square wave, every 13th missing, " + pen) << 5000 << 6 << penWidth << 15000;
            QTest::newRow("steep ramps, every 13th missing, " + pen) << 5000 << 7 << penWidth << 15000;
        }
    }

    void likeFullPolyline()
    {
        QFETCH(int, samples);
        QFETCH(int, shape);
        QFETCH(int, penWidth);
        QFETCH(int, capacity);
        Rig rig(QSize(400, 300), penWidth, capacity);
        for (int i = 0; i < samples; ++i) {
            float y = 0;
            if (shape == 0)
                y = 4.0f * std::sin(i * 0.01f * 15000.0f / samples) + 0.5f * std::sin(i * 1.7f);
            else if (shape == 1)
                y = (i % 50) < 25 ? 0.0f : 10.0f;
            else if (shape == 2)
                y = float(i % 97);
            else if (shape == 3)
                y = float(i * 7 % 11);
            else if (shape >= 5 && i % 13 == 12)
                y = std::numeric_limits<float>::quiet_NaN();
            else if (shape == 5)
                y = 4.0f * std::sin(i * 0.01f * 15000.0f / samples) + 0.5f * std::sin(i * 1.7f);
            else if (shape == 6)
                y = (i % 50) < 25 ? 0.0f : 10.0f;
            else if (shape == 7)
                y = float(i % 97);
            else {
                const quint32 h = (quint32(i) * 2654435761u) >> 16;
                y = 50.0f + (h % 23 == 0 ? 40.0f : h % 23 == 1 ? -40.0f : float(h % 3));
            }
            rig.add(i * 200.0f, y);
        }
        const QImage img = rig.image();
        const QImage drawn = rig.drawnCurve(img);
        const QImage full = rig.fullPolyline();
        QCOMPARE(unmatched(drawn, full), 0);
        QCOMPARE(unmatched(full, drawn), 0);
    }

    // Per pixel column the curve lights the rows its samples and the joins between them cover
    // there (a 2-pixel pen: those within a pixel of them), one run without holes.
    void columnExtents_data()
    {
        QTest::addColumn<QVector<QPointF>>("samples");
        QTest::addColumn<QPointF>("window"); // none when null
        QTest::addColumn<int>("penWidth");

        QVector<QPointF> flat;
        QVector<QPointF> step;
        QVector<QPointF> spike;
        QVector<QPointF> gap;
        QVector<QPointF> sparse;
        QVector<QPointF> alternating;
        QVector<QPointF> ramp;
        for (int i = 0; i < 300; ++i) {
            const float x = i * 30.0f;
            flat.append({x, 5});
            step.append({x, i < 150 ? 2.0 : 8.0});
            spike.append({x, i == 120 ? 9.0 : 2.0});
            gap.append({x, i == 100 || i == 102 || (i >= 200 && i < 210) ? NaN : 3.0 + i % 3});
        }
        for (int i = 0; i < 10; ++i)
            sparse.append({i * 1000.0, double(i * i % 7)});
        for (int i = 0; i < 5000; ++i) {
            alternating.append({i * 2.0, i % 2 ? 10.0 : 0.0});
            ramp.append({i * 2.0, 0.002 * i + std::sin(i * 0.002)});
        }
        for (int penWidth : {1, 2}) {
            const QByteArray pen = ", " + QByteArray::number(penWidth) + "-pixel pen";
            QTest::newRow("flat line" + pen) << flat << QPointF() << penWidth;
            QTest::newRow("step" + pen) << step << QPointF() << penWidth;
            QTest::newRow("spike of one sample" + pen) << spike << QPointF() << penWidth;
            QTest::newRow("gap and a lone sample" + pen) << gap << QPointF() << penWidth;
            QTest::newRow("sparse samples" + pen) << sparse << QPointF() << penWidth;
            QTest::newRow("samples left and right of the window" + pen)
                << sparse << QPointF(2500, 6300) << penWidth;
            QTest::newRow("alternating, many samples a column" + pen) << alternating << QPointF() << penWidth;
            QTest::newRow("ramp, many samples a column" + pen) << ramp << QPointF() << penWidth;
            QTest::newRow("ramp, window inside" + pen) << ramp << QPointF(3001, 6007) << penWidth;
        }
    }

    void columnExtents()
    {
        QFETCH(QVector<QPointF>, samples);
        QFETCH(QPointF, window);
        QFETCH(int, penWidth);

        Rig rig(QSize(400, 300), penWidth);
        for (const QPointF &s : samples)
            rig.add(float(s.x()), float(s.y()));
        if (!window.isNull()) {
            rig.data.setManualRange(true);
            rig.data.xMin = float(window.x());
            rig.data.xMax = float(window.y());
        }
        const QImage drawn = rig.drawnCurve(rig.image());
        const int width = drawn.width();

        QVector<QPointF> points;
        for (const QPointF &s : samples) {
            points.append({double(rig.column(float(s.x())) - rig.data.leftMargin),
                           std::isnan(s.y()) ? NaN : double(rig.row(float(s.y())) - rig.data.topMargin)});
        }
        const QVector<Extent> extents =
            penWidth == 1 ? thinExtents(points, width) : wideExtents(points, width, drawn.height());
        int lit = 0;
        for (int x = 0; x < width; ++x) {
            Extent expected = extents.at(x);
            // A run on the image's edge may lie just outside it.
            const bool onEdge = expected.top >= drawn.height() - 1 || expected.bottom <= 0;
            expected.top = qMax(expected.top, 0);
            expected.bottom = qMin(expected.bottom, drawn.height() - 1);
            Extent got;
            int count = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                if (qGray(drawn.pixel(x, y))) {
                    got.add(y);
                    ++count;
                }
            }
            lit += count;
            const QString where = QStringLiteral("column %1: rows %2..%3 lit (%4 of them), %5..%6 expected")
                                      .arg(x)
                                      .arg(got.top)
                                      .arg(got.bottom)
                                      .arg(count)
                                      .arg(expected.top)
                                      .arg(expected.bottom);
            if (got.isEmpty()) {
                QVERIFY2(expected.isEmpty() || onEdge, qPrintable(where));
                continue;
            }
            QVERIFY2(!expected.isEmpty(), qPrintable(where));
            QVERIFY2(count == got.bottom - got.top + 1, qPrintable(where));
            QVERIFY2(qAbs(got.top - expected.top) <= 1 && qAbs(got.bottom - expected.bottom) <= 1,
                     qPrintable(where));
        }
        QVERIFY(lit > 0);
    }

    // A zoomed window reads only the samples around it; the picture and the
    // range are those of reading every sample.
    void window_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<float>("period");
        QTest::addColumn<QList<int>>("missing");
        QTest::addColumn<float>("xMin");
        QTest::addColumn<float>("xMax");

        QTest::newRow("inside the data") << 20 << 1000.0f << QList<int>{} << 2500.0f << 6500.0f;
        QTest::newRow("gap left of the window") << 20 << 1000.0f << QList<int>{2} << 2500.0f << 6500.0f;
        QTest::newRow("gap far left") << 20 << 1000.0f << QList<int>{0} << 2500.0f << 6500.0f;
        QTest::newRow("gap inside") << 20 << 1000.0f << QList<int>{4} << 2500.0f << 6500.0f;
        QTest::newRow("sample on the left edge") << 20 << 1000.0f << QList<int>{} << 3000.0f << 7000.0f;
        QTest::newRow("no sample inside") << 20 << 1000.0f << QList<int>{} << 4100.0f << 4900.0f;
        QTest::newRow("right of the data") << 20 << 1000.0f << QList<int>{} << 25000.0f << 30000.0f;
        QTest::newRow("dense") << 3000 << 10.0f << QList<int>{2500, 2501} << 20000.0f << 26000.0f;
        QTest::newRow("dense, a pixel off the edge") << 3000 << 10.0f << QList<int>{} << 20001.0f << 21001.0f;
    }

    void window()
    {
        QFETCH(int, samples);
        QFETCH(float, period);
        QFETCH(QList<int>, missing);
        QFETCH(float, xMin);
        QFETCH(float, xMax);

        QImage pictures[2];
        float ranges[2][2];
        for (int pass = 0; pass < 2; ++pass) {
            Rig rig;
            for (int i = 0; i < samples; ++i)
                rig.add(i * period, missing.contains(i) ? NaN : float(i % 7) + 0.1f * i);
            QVERIFY(rig.data.sharedX->ascending);
            if (pass == 1)
                rig.data.sharedX->ascending = false; // every sample read
            rig.data.setManualRange(true);
            rig.data.xMin = xMin;
            rig.data.xMax = xMax;
            pictures[pass] = rig.image();
            ranges[pass][0] = rig.data.yMin;
            ranges[pass][1] = rig.data.yMax;
        }
        QCOMPARE(ranges[0][0], ranges[1][0]);
        QCOMPARE(ranges[0][1], ranges[1][1]);
        QVERIFY(pictures[0] == pictures[1]);
    }

    // A curve that enters the window from the left is drawn from the left edge.
    void enteringCurve()
    {
        Rig rig;
        const float values[10] = {4, 4, 4, 3, 6, 5, 4, 4, 4, 4};
        for (int i = 0; i < 10; ++i)
            rig.add(i * 1000.0f, values[i]);
        rig.data.setManualRange(true);
        rig.data.xMin = 2500;
        rig.data.xMax = 6500;
        const QImage img = rig.image();
        int red = 0;
        for (int y = rig.row(4); y <= rig.row(3); ++y)
            red += img.pixel(rig.data.leftMargin, y) == Red || img.pixel(rig.data.leftMargin + 1, y) == Red;
        QVERIFY(red > 0);
    }

    // Sample times that go back are read in full.
    void timesGoingBack()
    {
        GraphPointBuffer b(4);
        for (float x : {1.0f, 2.0f, 2.0f})
            b.append(x);
        QVERIFY(b.ascending);
        QCOMPARE(b.lowerBound(2.0f), 1);
        QCOMPARE(b.lowerBound(5.0f), 3);
        b.append(1.5f);
        QVERIFY(!b.ascending);
        b.clear();
        QVERIFY(b.ascending);
        b.append(NaN);
        QVERIFY(!b.ascending);
    }

    // The grid lies on multiples of the steps, wherever the ranges start.
    void gridOnSteps_data()
    {
        QTest::addColumn<float>("firstTime");
        QTest::addColumn<float>("firstValue");
        QTest::addColumn<int>("scaleMode");

        QTest::newRow("from zero") << 0.0f << 0.0f << 0;
        QTest::newRow("after the buffer wrapped") << 12345.0f << 3.3f << 0;
        QTest::newRow("negative values") << 0.0f << -12.7f << 0;
        QTest::newRow("time window") << 12345.0f << -12.7f << 1;
    }

    void gridOnSteps()
    {
        QFETCH(float, firstTime);
        QFETCH(float, firstValue);
        QFETCH(int, scaleMode);

        Rig rig;
        rig.data.scaleMode = scaleMode;
        for (int i = 0; i < 10; ++i)
            rig.add(firstTime + i * 1000.0f, firstValue + i);
        const QImage img = rig.image();
        const GraphData &d = rig.data;
        const QRgb grid = QColor(Qt::gray).rgb();

        // Vertical lines, on a row above the curve.
        int lines = 0;
        const int y = d.topMargin + 2;
        for (int x = d.leftMargin + 1; x < d.leftMargin + d.plotWidth - 1; ++x) {
            if (img.pixel(x, y) != grid)
                continue;
            ++lines;
            const double v = d.xMin + double(x - d.leftMargin) * d.xUnitsPerPixel;
            const double off = std::remainder(v, double(d.xStep));
            QVERIFY2(std::fabs(off) <= PixelSlack * d.xUnitsPerPixel,
                     qPrintable(QStringLiteral("line at %1 (%2), step %3").arg(x).arg(v).arg(d.xStep)));
        }
        QVERIFY(lines >= 2);

        // Horizontal lines, on a column right of the curve, and their labels.
        lines = 0;
        const int x = d.leftMargin + d.plotWidth - 3;
        for (int r = d.topMargin + 1; r < d.topMargin + d.plotHeight - 1; ++r) {
            if (img.pixel(x, r) != grid)
                continue;
            ++lines;
            const double v = d.yMax - double(r - d.topMargin) * d.yUnitsPerPixel;
            QVERIFY2(std::fabs(std::remainder(v, double(d.yStep))) <= PixelSlack * d.yUnitsPerPixel,
                     qPrintable(QStringLiteral("line at %1 (%2), step %3").arg(r).arg(v).arg(d.yStep)));
        }
        const QVector<GraphPlot::Label> labels = rig.plot.valueLabels();
        QCOMPARE(lines, labels.size());
        for (const GraphPlot::Label &label : labels) {
            bool ok = false;
            const double v = GlobalTexts::instance()->locale()->toDouble(label.text, &ok);
            QVERIFY2(ok, qPrintable(label.text));
            QVERIFY2(std::fabs(std::remainder(v, double(d.yStep))) < 1e-6 * qMax(1.0, std::fabs(v)),
                     qPrintable(label.text));
            const double at = d.yMax - label.position * d.yUnitsPerPixel;
            QVERIFY2(std::fabs(at - v) <= PixelSlack * d.yUnitsPerPixel, qPrintable(label.text));
        }
    }

    // The left margin fits the longest value label; no more than 29 labels.
    void labelsAndMargin_data()
    {
        QTest::addColumn<int>("divisions");
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("labelCount");
        QTest::addColumn<int>("longest");

        // -2.34 .. 10.54 by 1: "-2" .. "10"
        QTest::newRow("ramp") << 10 << 1.0f << 13 << 2;
        // -23.4 .. 105.4 by 10: "-20" and "100"
        QTest::newRow("tens") << 10 << 10.0f << 13 << 3;
        QTest::newRow("cut at 29") << 200 << 1.0f << 29 << 4;
    }

    void labelsAndMargin()
    {
        QFETCH(int, divisions);
        QFETCH(float, scale);
        QFETCH(int, labelCount);
        QFETCH(int, longest);

        Rig rig(QSize(400, 700));
        rig.data.yDivisions = divisions;
        for (int i = 0; i < 10; ++i)
            rig.add(i * 1000.0f, i * scale);
        rig.image();
        const QVector<GraphPlot::Label> labels = rig.plot.valueLabels();
        QCOMPARE(labels.size(), labelCount);
        int length = 0;
        for (const GraphPlot::Label &l : labels)
            length = qMax(length, l.text.size());
        QCOMPARE(length, longest);
        QCOMPARE(rig.data.yLabelLength, longest);
        const int digit = QFontMetrics(rig.plot.QWidget::font()).horizontalAdvance(QLatin1Char('0'));
        QCOMPARE(rig.data.leftMargin, longest * digit + 10);
        QCOMPARE(rig.plot.plotArea().left(), rig.data.leftMargin);
        QCOMPARE(rig.data.plotWidth, 400 - rig.data.leftMargin - rig.data.rightMargin);
    }

    // Each value label states the multiple of the step its grid line is drawn at, in no more
    // decimals than the step has, at every plot height.
    void labelsOnGridLines_data()
    {
        QTest::addColumn<float>("low");
        QTest::addColumn<float>("high");

        QTest::newRow("20..100.5") << 20.0f << 100.5f;
        QTest::newRow("-5..5") << -5.0f << 5.0f;
        QTest::newRow("0..0.9") << 0.0f << 0.9f;
        QTest::newRow("0..0.8 by 0.1") << 0.0f << 0.8f;
        QTest::newRow("-0.75..-0.05 by 0.1") << -0.75f << -0.05f;
        QTest::newRow("0.001..0.008") << 0.001f << 0.008f;
        QTest::newRow("0..0.00009") << 0.0f << 0.00009f;
        QTest::newRow("0..0.000009") << 0.0f << 0.000009f;
        QTest::newRow("1000..1100") << 1000.0f << 1100.0f;
        QTest::newRow("-12345..67890") << -12345.0f << 67890.0f;
    }

    void labelsOnGridLines()
    {
        QFETCH(float, low);
        QFETCH(float, high);

        Rig rig;
        rig.add(0.0f, low);
        rig.add(1000.0f, low);
        rig.add(2000.0f, high);
        const GraphData &d = rig.data;
        const QLocale &locale = *GlobalTexts::instance()->locale();
        for (int height = 150; height <= 700; height += 2) {
            rig.plot.resize(400, height + d.topMargin + d.bottomMargin);
            rig.plot.redraw();
            QCOMPARE(d.plotHeight, height);
            const double step = d.yStep;
            const int decimals = qMax(0, int(std::ceil(-std::log10(step) - 1e-6)));
            const QVector<GraphPlot::Label> labels = rig.plot.valueLabels();
            QVERIFY(labels.size() >= 2);
            for (const GraphPlot::Label &label : labels) {
                const QString where = QStringLiteral("\"%1\" at %2 of %3 px, step %4")
                                          .arg(label.text)
                                          .arg(label.position)
                                          .arg(height)
                                          .arg(step, 0, 'g', 9);
                const double at = d.yMax - label.position * double(d.yUnitsPerPixel);
                const double line = std::round(at / step) * step;
                QVERIFY2(std::fabs(at - line) <= PixelSlack * d.yUnitsPerPixel, qPrintable(where));
                bool ok = false;
                const double v = locale.toDouble(label.text, &ok);
                QVERIFY2(ok, qPrintable(where));
                QVERIFY2(std::fabs(v - line) <= 1e-4 * step,
                         qPrintable(where + QStringLiteral(": the line of %1").arg(line, 0, 'g', 9)));
                const int point = label.text.indexOf(locale.decimalPoint());
                QVERIFY2(point < 0 || label.text.size() - point - 1 <= decimals, qPrintable(where));
            }
        }
    }

    void drag_data()
    {
        QTest::addColumn<int>("distance"); // mouse moved left by this many pixels
        QTest::addColumn<bool>("pans");

        QTest::newRow("10 pixels") << 10 << false;
        QTest::newRow("11 pixels") << 11 << true;
        QTest::newRow("11 pixels right") << -11 << true;
        QTest::newRow("100 pixels") << 100 << true;
    }

    void drag()
    {
        QFETCH(int, distance);
        QFETCH(bool, pans);

        Rig rig;
        for (int i = 0; i < 10; ++i)
            rig.add(i * 1000.0f, i);
        rig.image();
        const float xMin = rig.data.xMin;
        const float span = rig.data.xSpan;
        const QPoint start(200, 150);
        QTest::mousePress(&rig.plot, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, start - QPoint(distance, 0), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&rig.plot, &move);
        QTest::mouseRelease(&rig.plot, Qt::LeftButton, {}, start - QPoint(distance, 0));
        QCOMPARE(rig.data.manualRange, pans);
        const float expected = pans ? xMin + float(distance) / float(rig.data.plotWidth) * span : xMin;
        QVERIFY2(std::fabs(rig.data.xMin - expected) < 1e-3f * span,
                 qPrintable(QStringLiteral("%1 %2").arg(rig.data.xMin).arg(expected)));
    }

    // While dragging, the plot area shows the last picture moved with the mouse, and the plot
    // background (in its present colour) where the move uncovers it; the axes and the plot's frame
    // stay where they are.
    void dragPicture_data()
    {
        QTest::addColumn<int>("distance"); // mouse moved left by this many pixels
        QTest::addColumn<bool>("recolour");

        QTest::newRow("left") << 40 << false;
        QTest::newRow("right") << -40 << false;
        QTest::newRow("left, plot background changed") << 40 << true;
    }

    void dragPicture()
    {
        QFETCH(int, distance);
        QFETCH(bool, recolour);

        Rig rig;
        for (int i = 0; i < 10; ++i)
            rig.add(i * 1000.0f, i);
        rig.image();
        if (recolour)
            rig.data.plotBackground = QColor(255, 255, 200);
        const QImage still = rig.image();
        const QRect area = rig.plot.plotArea();
        const QRgb frame = QColor(Qt::gray).rgb();
        for (int x = area.left(); x <= area.right(); ++x) {
            QCOMPARE(still.pixel(x, area.top()), frame);
            QCOMPARE(still.pixel(x, area.bottom()), frame);
        }
        // The curve starts on the left edge.
        for (int y = area.top(); y <= area.bottom(); ++y)
            QCOMPARE(still.pixel(area.right(), y), frame);
        QCOMPARE(still.pixel(area.left() + 2, area.top() + 2), rig.data.plotBackground.rgb());

        const QPoint start(200, 150);
        QTest::mousePress(&rig.plot, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, start - QPoint(distance, 0), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&rig.plot, &move);
        const QImage moved = rig.plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QTest::mouseRelease(&rig.plot, Qt::LeftButton, {}, start - QPoint(distance, 0));

        QCOMPARE(moved.size(), still.size());
        int wrong = 0;
        for (int y = 0; y < still.height(); ++y) {
            for (int x = 0; x < still.width(); ++x) {
                QRgb expected = still.pixel(x, y);
                if (area.contains(x, y)) {
                    expected = area.contains(x + distance, y) ? still.pixel(x + distance, y)
                                                              : rig.data.plotBackground.rgb();
                }
                wrong += moved.pixel(x, y) != expected;
            }
        }
        QCOMPARE(wrong, 0);
    }

    // The row writer lights the pixels Qt's painter lights for the same line and pen, to within a
    // pixel, wherever the ends lie: on the image, just off it, or as far as the plot holds a sample
    // off it (2^22 pixels), at every slope; only the part on the image shows.
    void writerLikePainter_data()
    {
        QTest::addColumn<QLine>("line");
        QTest::addColumn<int>("penWidth");

        const int far = 1 << 22;
        QVector<QPair<QByteArray, QLine>> lines = {
            {"inside, shallow", QLine(10, 10, 390, 290)},
            {"inside, steep", QLine(200, 5, 230, 295)},
            {"inside, level", QLine(3, 150, 397, 150)},
            {"inside, upright", QLine(77, 2, 77, 297)},
            {"a dot", QLine(120, 80, 120, 80)},
            {"ends a pixel off", QLine(-1, -1, 400, 300)},
            {"ends a few pixels off", QLine(-5, -3, 405, 302)},
            {"steep, ends off above and below", QLine(50, -1000, 60, 400)},
            {"shallow, ends off left and right", QLine(-1000, 50, 500, 60)},
            {"steep from 2^22 above, a column a few rows", QLine(-20, -far, 30, 150)},
            {"steep from 2^22 above, rightward", QLine(100, -far, 160, 150)},
            {"steep to 2^22 above", QLine(100, 150, 160, -far)},
            {"from 2^22 left", QLine(-far, 10, 300, 200)},
            {"from 2^22 left and above", QLine(-far, -far, 300, 200)},
            {"to 2^22 right and above", QLine(100, 150, far, -far)},
            {"2^22 above to 2^22 below", QLine(200, -far, 210, far)},
            {"2^22 left to 2^22 right", QLine(-far, 150, far, 151)},
            {"corner to corner of the clamp", QLine(-far, -far, far, far)},
            {"through the image, clamped corners", QLine(-far, far - 300, far, -far + 100)},
            {"off the image, passing by", QLine(-far, -far, far, -far + 1000)},
        };
        // Every slope: lines through a pixel of the image to an end 10^3, 10^5 and 2^22 pixels off,
        // in steps of 15 degrees (less a little, so that no line runs along a row or column edge).
        for (double distance : {1e3, 1e5, double(far)}) {
            for (int degrees = 0; degrees < 360; degrees += 15) {
                const double a = (degrees + 0.37) * M_PI / 180;
                const QPoint on(173, 121);
                const QPoint off(int(qBound(-double(far), on.x() + distance * std::cos(a), double(far))),
                                 int(qBound(-double(far), on.y() + distance * std::sin(a), double(far))));
                lines.append({QByteArray("at ") + QByteArray::number(degrees) + " degrees to " +
                                  QByteArray::number(distance, 'g', 3) + " pixels off",
                              QLine(on, off)});
                // Both ends off the image, the line across it.
                lines.append({QByteArray("across, ") + QByteArray::number(degrees) + " degrees, " +
                                  QByteArray::number(distance, 'g', 3) + " pixels off either side",
                              QLine(on - (off - on), off)});
            }
        }
        for (int penWidth : {1, 2}) {
            for (const auto &l : qAsConst(lines)) {
                QTest::newRow(l.first + ", " + QByteArray::number(penWidth) + "-pixel pen")
                    << l.second << penWidth;
            }
        }
    }

    void writerLikePainter()
    {
        QFETCH(QLine, line);
        QFETCH(int, penWidth);

        QImage written(400, 300, QImage::Format_RGB32);
        written.fill(Qt::white);
        QImage painted = written;
        LineWriter(written, Red, penWidth).line(line.x1(), line.y1(), line.x2(), line.y2());
        QPainter painter(&painted);
        painter.setPen(QPen(Qt::red, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(line);
        painter.end();
        const QImage got = Rig::redMask(written);
        const QImage expected = Rig::redMask(painted);
        const QString wrong = mismatch(got, expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Beside a sample far off the window (a sensor break, an overrange reading) the curve is
    // drawn as Qt's painter draws it: a square-cap pen, which the row writer draws, lights what a
    // flat-cap pen, which the painter draws, lights, to within a pixel.
    void farSampleBothCaps_data()
    {
        QTest::addColumn<int>("at"); // index of the far sample
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("penWidth");

        const QVector<QPair<QByteArray, int>> places = {
            {"just left of the window", 20}, {"inside", 40}, {"just right of the window", 61}};
        for (int penWidth : {1, 2}) {
            for (const auto &place : places) {
                for (float value : {1e3f, 1e4f, 1e5f, 1e6f, 1e7f, -1e3f, -1e5f, -1e7f}) {
                    QTest::newRow((QByteArray(value > 0 ? "spike of " : "dip of ") +
                                   QByteArray::number(double(value), 'g', 2) + " " + place.first + ", " +
                                   QByteArray::number(penWidth) + "-pixel pen")
                                      .constData())
                        << place.second << value << penWidth;
                }
            }
        }
    }

    void farSampleBothCaps()
    {
        QFETCH(int, at);
        QFETCH(float, value);
        QFETCH(int, penWidth);

        QImage curves[2];
        int i = 0;
        for (Qt::PenCapStyle cap : {Qt::SquareCap, Qt::FlatCap}) {
            Rig rig(QSize(400, 300), penWidth, 15000, cap);
            for (int k = 0; k < 70; ++k)
                rig.add(k * 500.0f, k == at ? value : 50.0f + 3.0f * std::sin(k * 0.7f));
            rig.data.setManualRange(true);
            rig.data.xMin = 10300;
            rig.data.xMax = 30200;
            curves[i++] = rig.drawnCurve(rig.image());
        }
        QImage blank(curves[0].size(), QImage::Format_Grayscale8);
        blank.fill(0);
        QVERIFY(unmatched(curves[0], blank) > 0);
        const QString wrong = mismatch(curves[0], curves[1]);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // A sample far off in time and value (after a gap of hours in a deeply zoomed window, or an
    // absurd reading) is joined to its neighbour along the true line: the part on the plot lies
    // where Qt's painter draws that line cut (in double) to a rectangle around the plot.
    void farSegmentTrueCourse_data()
    {
        QTest::addColumn<bool>("farRight");
        QTest::addColumn<double>("degrees"); // of the far end from the near one, rows growing down
        QTest::addColumn<double>("distance"); // pixels
        QTest::addColumn<int>("penWidth");
        QTest::addColumn<int>("cap");

        for (bool farRight : {true, false}) {
            for (double degrees : {-85.0, -60.0, -45.0, -30.0, -5.0, 5.0, 30.0, 45.0, 60.0, 85.0}) {
                for (double distance : {1e7, 1e9}) {
                    for (int penWidth : {1, 2}) {
                        for (Qt::PenCapStyle cap : {Qt::SquareCap, Qt::FlatCap}) {
                            QTest::newRow(QStringLiteral("%1, %2 deg, %3 px, %4-pixel pen, %5 cap")
                                              .arg(farRight ? "right" : "left")
                                              .arg(degrees)
                                              .arg(distance, 0, 'g', 2)
                                              .arg(penWidth)
                                              .arg(cap == Qt::SquareCap ? "square" : "flat")
                                              .toLatin1()
                                              .constData())
                                << farRight << degrees << distance << penWidth << int(cap);
                        }
                    }
                }
            }
        }
    }

    void farSegmentTrueCourse()
    {
        QFETCH(bool, farRight);
        QFETCH(double, degrees);
        QFETCH(double, distance);
        QFETCH(int, penWidth);
        QFETCH(int, cap);

        // Two samples in the window set the scales; the far sample lies outside it.
        const float times[2] = {1200.0f, 1700.0f};
        const float values[2] = {40.0f, 60.0f};
        auto window = [](Rig &rig) {
            rig.data.setManualRange(true);
            rig.data.xMin = 1000;
            rig.data.xMax = 2000;
        };
        Rig probe;
        probe.add(times[0], values[0]);
        probe.add(times[1], values[1]);
        window(probe);
        probe.image();
        const float xUpp = probe.data.xUnitsPerPixel;
        const float yUpp = probe.data.yUnitsPerPixel;

        const int nearIndex = farRight ? 1 : 0;
        const double radians = degrees * M_PI / 180;
        const float farTime = times[nearIndex] + float((farRight ? 1 : -1) * distance * std::cos(radians) * xUpp);
        const float farValue = values[nearIndex] - float(distance * std::sin(radians) * yUpp);

        Rig rig(QSize(400, 300), penWidth, 15000, Qt::PenCapStyle(cap));
        if (!farRight)
            rig.add(farTime, farValue);
        rig.add(times[0], values[0]);
        rig.add(times[1], values[1]);
        if (farRight)
            rig.add(farTime, farValue);
        window(rig);
        const QImage drawn = rig.drawnCurve(rig.image());
        QCOMPARE(rig.data.xUnitsPerPixel, xUpp);
        QCOMPARE(rig.data.yUnitsPerPixel, yUpp);

        // The same lines by the painter: the near join between whole pixels as the plot maps them,
        // the far one from the near sample to the far one's exact place, cut to the rectangle.
        const GraphData &d = rig.data;
        auto pixel = [&](float t, float v) {
            return QPointF(int((t - d.xMin) * (1.0f / d.xUnitsPerPixel)), int((d.yMax - v) * (1.0f / d.yUnitsPerPixel)));
        };
        const QPointF a = pixel(times[0], values[0]);
        const QPointF b = pixel(times[1], values[1]);
        const QPointF near = farRight ? b : a;
        const QPointF far((double(farTime) - d.xMin) / d.xUnitsPerPixel, (d.yMax - double(farValue)) / d.yUnitsPerPixel);
        QImage expected(d.plotWidth, d.plotHeight, QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        painter.setPen(d.pens.at(0)->pen);
        painter.drawLine(QLineF(a, b));
        const QLineF cut = cutTo(QLineF(near, far), QRectF(-64, -64, d.plotWidth + 128, d.plotHeight + 128));
        if (!cut.isNull())
            painter.drawLine(cut);
        painter.end();
        const QString wrong = mismatch(drawn, Rig::redMask(expected));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Before the first resize nothing is drawn; a plot smaller than its margins draws no curve.
    void sizes()
    {
        GraphData data;
        data.setMode(0);
        data.addPen(0, QStringLiteral("a"), QPen(Qt::red));
        data.appendY(0, 1);
        data.appendX(0);
        GraphPlot hidden(&data, nullptr);
        hidden.redraw();
        QVERIFY(data.outOfRange);

        Rig rig(QSize(30, 30));
        rig.add(0, 1);
        rig.add(1000, 2);
        rig.image();
        QVERIFY(rig.data.plotHeight <= 0);
        QCOMPARE(rig.plot.curveLineCount(), 0);
        rig.plot.resize(400, 300);
        QTRY_VERIFY(rig.data.plotHeight > 0);
        const QImage img = rig.image();
        QVERIFY(rig.plot.curveLineCount() > 0);
        QCOMPARE(img.pixel(rig.column(0), rig.row(1)), Red);
        QVERIFY(!rig.data.outOfRange);
    }
};

QTEST_MAIN(TestGraphPlot)
#include "tst_graphplot.moc"

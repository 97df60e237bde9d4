#include "app/GraphPlot.h"

#include "app/GraphData.h"
#include "app/GraphLineWriter.h"
#include "framework/ValueText.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Pixel offsets far outside the plot are held at this distance, so that a
// sample far off screen (a zoomed-in window) still converts to an int.
constexpr float PixelLimit = float(1 << 22);

// NaN (a missing sample) gives INT_MIN, which is never a column or a row of the plot.
int toPixel(float v)
{
    if (std::isnan(v))
        return std::numeric_limits<int>::min();
    if (v > PixelLimit)
        return int(PixelLimit);
    if (v < -PixelLimit)
        return -int(PixelLimit);
    return int(v); // truncated toward zero
}

int toOffset(double v)
{
    if (!(v < double(PixelLimit)))
        return int(PixelLimit);
    return v > 0 ? int(v) : 0;
}

// A pixel offset truncated toward zero, as toPixel() but not held to PixelLimit (infinities and
// NaN held far beyond it).
double wholePixel(float v)
{
    // Floats from 2^23 up are whole already.
    if (std::fabs(v) < 8388608.0f)
        return int(v);
    return qBound(-1e300, double(v), 1e300);
}

// The line from (x1, y1) to (x2, y2), whole pixels with an end beyond PixelLimit, cut to the square
// within it along its own course (in double), so that the part on the image keeps its direction:
// holding each coordinate on its own would turn the line.
void appendCut(QVector<QLine> &lines, double x1, double y1, double x2, double y2)
{
    const double limit = PixelLimit;
    // Liang-Barsky: the part of the line with its parameter in [from, to] lies in the square.
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    double from = 0;
    double to = 1;
    auto edge = [&](double p, double q) {
        // Inside where p t <= q.
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0)
            from = qMax(from, t);
        else
            to = qMin(to, t);
        return from <= to;
    };
    if (!edge(-dx, x1 + limit) || !edge(dx, limit - x1) || !edge(-dy, y1 + limit) || !edge(dy, limit - y1))
        return;
    auto held = [&](double v) { return int(qBound(-limit, std::round(v), limit)); };
    lines.append(QLine(held(x1 + from * dx), held(y1 + from * dy), held(x1 + to * dx), held(y1 + to * dy)));
}

// How sample values map to pixels, as xPixel() and yPixel() do.
struct Mapping {
    float xMin;
    float xScale;
    float yMax;
    float yScale;
};

// A pixel column's extent while samples fall in it, its last row and whether the top end
// (lowest row) was reached after the bottom one.
struct ColumnRun {
    int low;
    int high;
    int y;
    bool lowLast;
};

#ifdef __SSE2__
// takeColumn() four samples at a time while all four are taken. Rows are held as floats (whole
// numbers within PixelLimit, exact). Of the rows of four, a new end is
// reached at its first occurrence, so the one reached last is the later of those.
int takeFours(const float *xp, const float *yp, int k, int end, int column, const Mapping &m, ColumnRun &c)
{
    // 1 + the index of the lowest set bit of four; 0 for none.
    static const int firstSet[16] = {0, 1, 2, 1, 3, 1, 2, 1, 4, 1, 2, 1, 3, 1, 2, 1};
    const __m128 xMin = _mm_set1_ps(m.xMin);
    const __m128 xScale = _mm_set1_ps(m.xScale);
    const __m128 yMax = _mm_set1_ps(m.yMax);
    const __m128 yScale = _mm_set1_ps(m.yScale);
    const __m128 limit = _mm_set1_ps(PixelLimit);
    const __m128 zero = _mm_setzero_ps();
    const __m128i columns = _mm_set1_epi32(column);
    __m128 low = _mm_set1_ps(float(c.low));
    __m128 high = _mm_set1_ps(float(c.high));
    __m128 rows = _mm_set1_ps(float(c.y));
    int lowLast = c.lowLast;
    for (; k + 4 <= end; k += 4) {
        const __m128 xv = _mm_loadu_ps(xp + k);
        const __m128 yv = _mm_loadu_ps(yp + k);
        const __m128 fy = _mm_mul_ps(_mm_sub_ps(yMax, yv), yScale);
        // Out of range, infinite or NaN converts to INT_MIN or another column.
        const __m128i cx = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(xv, xMin), xScale));
        __m128 taken = _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(xv, xv), zero), _mm_cmpeq_ps(_mm_sub_ps(yv, yv), zero));
        taken = _mm_and_ps(taken, _mm_cmple_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), fy), limit));
        taken = _mm_and_ps(taken, _mm_castsi128_ps(_mm_cmpeq_epi32(cx, columns)));
        if (_mm_movemask_ps(taken) != 15)
            break;
        rows = _mm_cvtepi32_ps(_mm_cvttps_epi32(fy));
        __m128 least = _mm_min_ps(rows, _mm_shuffle_ps(rows, rows, _MM_SHUFFLE(2, 3, 0, 1)));
        least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
        __m128 most = _mm_max_ps(rows, _mm_shuffle_ps(rows, rows, _MM_SHUFFLE(2, 3, 0, 1)));
        most = _mm_max_ps(most, _mm_shuffle_ps(most, most, _MM_SHUFFLE(1, 0, 3, 2)));
        const int lowAt = firstSet[_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(rows, least), _mm_cmplt_ps(least, low)))];
        const int highAt = firstSet[_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(rows, most), _mm_cmpgt_ps(most, high)))];
        lowLast = (lowAt | highAt) != 0 ? lowAt > highAt : lowLast;
        low = _mm_min_ps(low, least);
        high = _mm_max_ps(high, most);
    }
    c.low = int(_mm_cvtss_f32(low));
    c.high = int(_mm_cvtss_f32(high));
    c.y = int(_mm_cvtss_f32(_mm_shuffle_ps(rows, rows, _MM_SHUFFLE(3, 3, 3, 3))));
    c.lowLast = lowLast;
    return k;
}
#endif

// The samples from k on, up to the first not finite, not in `column` (of 0 to the image's
// width) or with its row beyond PixelLimit, widening the column's extent. Returns the first sample
// not taken.
int takeColumn(const float *xp, const float *yp, int k, int end, int column, const Mapping &m, ColumnRun &c)
{
    auto take = [&](int i) {
        const float xv = xp[i];
        const float yv = yp[i];
        const float fy = (m.yMax - yv) * m.yScale;
        if (!std::isfinite(xv) || !std::isfinite(yv) || toPixel((xv - m.xMin) * m.xScale) != column ||
            !(std::fabs(fy) <= PixelLimit))
            return false;
        c.y = int(fy);
        // Without branches: the ends move at random in noisy data.
        c.lowLast = (c.y < c.low) | (c.lowLast & !(c.y > c.high));
        c.low = qMin(c.low, c.y);
        c.high = qMax(c.high, c.y);
        return true;
    };
    if (k >= end || !take(k))
        return k;
    ++k;
#ifdef __SSE2__
    k = takeFours(xp, yp, k, end, column, m, c);
#endif
    while (k < end && take(k))
        ++k;
    return k;
}

constexpr int MaxLabels = 29;

// A step as a whole number of a power of ten, to a float's seven digits: 0.1f is 1 × 10^-1,
// not the binary fraction it holds, so a multiple of it is the decimal value a label shows.
struct DecimalStep {
    double units = 1;
    int exponent = 0;

    explicit DecimalStep(double step)
    {
        exponent = int(std::floor(std::log10(step))) - 6;
        units = std::round(scaled(step, -exponent));
        while (units != 0 && std::fmod(units, 10.0) == 0) {
            units /= 10;
            ++exponent;
        }
    }

    // The n-th multiple of the step; exact in whole units up to 2^53.
    double multiple(double n) const { return scaled(n * units, exponent); }
    int decimals() const { return qMax(0, -exponent); }

private:
    // x × 10^e, divided for a negative e so that 3 × 10^-1 is the double nearest 0.3.
    static double scaled(double x, int e) { return e >= 0 ? x * std::pow(10.0, e) : x / std::pow(10.0, -e); }
};

// A horizontal or vertical line of one pixel, both ends included: the pixels an
// aliased one-pixel pen lights, filled as a rectangle instead of stroked pixel by pixel.
void straightLine(QPainter &painter, int x1, int y1, int x2, int y2, const QColor &colour)
{
    painter.fillRect(QRect(QPoint(qMin(x1, x2), qMin(y1, y2)), QPoint(qMax(x1, x2), qMax(y1, y2))), colour);
}

// The pixels of a pen that LineWriter draws as QPainter would: 1 or 2 for an opaque solid pen
// with square ends (Qt's default) on a 32-bit RGB image, else 0.
int writtenWidth(const QPen &pen, const QImage &image)
{
    const QImage::Format f = image.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return 0;
    if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern ||
        pen.color().alpha() != 255 || pen.capStyle() != Qt::SquareCap)
        return 0;
    // Thinner pens are drawn by Qt with part of their colour.
    const qreal w = pen.widthF();
    if (w == 0 || w == 1)
        return 1;
    return w == 2 ? 2 : 0;
}

} // namespace

GraphPlot::GraphPlot(GraphData *data, QWidget *parent) : QWidget(parent), data(data)
{
    font = QWidget::font();
    const QFontMetrics metrics(font);
    fontHeight = metrics.height();
    digitWidth = metrics.horizontalAdvance(QLatin1Char('0'));
    QPixmap probe(1, 1);
    probe.fill(Qt::white);
    imageFormat = probe.toImage().format();
    // paintEvent covers every pixel: nothing is painted beneath it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

GraphPlot::~GraphPlot()
{
    QMutexLocker locker(&pixmapMutex);
    delete axisPixmap;
    axisPixmap = nullptr;
}

void GraphPlot::rebuildGeometry()
{
    delete axisPixmap;
    axisPixmap = new QPixmap(size());
    axisPixmap->fill(data->background);
    origin = QPoint(data->leftMargin, data->topMargin);
    data->plotHeight = height() - data->bottomMargin - data->topMargin;
    data->plotWidth = width() - data->rightMargin - data->leftMargin;
    plotRect = QRect(QPoint(data->leftMargin, data->topMargin),
                     QPoint(width() - 1 - data->rightMargin, height() - 1 - data->bottomMargin));
    plotImage = QImage();
    plotSize = QSize();
    // A widget smaller than its margins has no plot area.
    if (data->plotWidth > 0 && data->plotHeight > 0) {
        plotSize = QSize(data->plotWidth, data->plotHeight);
        plotImage = QImage(plotSize, imageFormat);
        plotImage.fill(data->background);
    }
    axisPlotFill = QColor();
}

QImage::Format GraphPlot::pixmapFormat() const
{
    return plotImage.isNull() ? QImage::Format_Invalid : plotImage.format();
}

void GraphPlot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!pixmapMutex.tryLock(0))
        return;
    rebuildGeometry();
    pixmapMutex.unlock();
    redraw();
}

void GraphPlot::updateMargin()
{
    const int margin = data->yLabelLength * digitWidth + labelPadding;
    if (margin == data->leftMargin)
        return;
    data->leftMargin = margin;
    if (axisPixmap)
        rebuildGeometry();
}

int GraphPlot::xPixel(float x) const
{
    return toPixel((x - data->xMin) * (1.0f / data->xUnitsPerPixel));
}

int GraphPlot::yPixel(float y) const
{
    return toPixel((data->yMax - y) * (1.0f / data->yUnitsPerPixel));
}

void GraphPlot::redraw()
{
    if (!pixmapMutex.tryLock(0))
        return;
    if (!axisPixmap) {
        pixmapMutex.unlock();
        return;
    }
    data->rescale();
    data->yUnitsPerPixel = data->ySpan / float(data->plotHeight);
    data->xUnitsPerPixel = data->xSpan / float(data->plotWidth);
    const bool scaled = !plotImage.isNull() && std::isfinite(data->yUnitsPerPixel) &&
                        data->yUnitsPerPixel > 0 && std::isfinite(data->xUnitsPerPixel) &&
                        data->xUnitsPerPixel > 0;

    // Value labels: every step from the top, at most MaxLabels of them.
    yLabels.clear();
    int longest = 0;
    if (scaled) {
        const double upp = data->yUnitsPerPixel;
        const double step = data->yStep;
        // The top multiple of the step and its distance down from the top. Each label states the
        // multiple its line is drawn for, not the value at the line's rounded pixel.
        const double top = std::floor(data->yMax / step);
        const double below = data->yMax - top * step;
        const DecimalStep decimal(step);
        const int first = toOffset(below / upp);
        int p = first;
        for (int k = 1; p < data->plotHeight && yLabels.size() < MaxLabels; ++k) {
            const QString text = numberText(decimal.multiple(top - (k - 1)), decimal.decimals());
            longest = qMax(longest, text.size());
            yLabels.append({p, text});
            p = first + toOffset(k * step / upp);
        }
    }
    data->yLabelLength = longest;
    updateMargin();
    data->xUnitsPerPixel = data->xSpan / float(data->plotWidth);

    // Each pixel is filled once: the plot area with its background and then its one-pixel frame;
    // on the axis pixmap only the margins, as its plot area is covered by the plot pixmap (and
    // keeps the plot background for what a drag uncovers).
    if (plotImage.isNull()) {
        axisPixmap->fill(data->background);
    } else {
        plotImage.fill(data->plotBackground);
        QPainter plotPainter(&plotImage);
        const int right = data->plotWidth - 1;
        const int bottom = data->plotHeight - 1;
        straightLine(plotPainter, 0, 0, right, 0, data->plotFrame);
        straightLine(plotPainter, 0, bottom, right, bottom, data->plotFrame);
        straightLine(plotPainter, 0, 0, 0, bottom, data->plotFrame);
        straightLine(plotPainter, right, 0, right, bottom, data->plotFrame);
        QPainter axis(axisPixmap);
        for (const QRect &margin : QRegion(axisPixmap->rect()).subtracted(plotRect))
            axis.fillRect(margin, data->background);
        if (axisPlotFill != data->plotBackground) {
            axis.fillRect(plotRect, data->plotBackground);
            axisPlotFill = data->plotBackground;
        }
        axis.setFont(font);
        axis.setPen(data->textColour);

        // Value axis, 5 pixels left of the plot area.
        axis.save();
        axis.translate(origin + QPoint(-5, 0));
        for (const Label &label : qAsConst(yLabels)) {
            straightLine(axis, -3, label.position, 0, label.position, data->textColour);
            axis.drawText(
                QRect(-data->leftMargin, label.position - fontHeight / 2, data->leftMargin - 5, fontHeight),
                Qt::AlignRight | Qt::AlignVCenter, label.text);
            straightLine(plotPainter, 1, label.position, data->plotWidth - 1, label.position,
                         data->gridColour);
        }
        straightLine(axis, 0, 0, 0, data->plotHeight, data->gridColour);
        axis.restore();

        // Time axis, 5 pixels below the plot area.
        if (scaled) {
            axis.save();
            axis.translate(origin + QPoint(0, 5));
            const double upp = data->xUnitsPerPixel;
            const double step = data->xStep;
            const double left = std::ceil(double(data->xMin) / step);
            const double ahead = left * step - data->xMin;
            const DecimalStep decimal(step);
            const int first = toOffset(ahead / upp);
            int p = first;
            for (int k = 1, n = 0; p < data->plotWidth && n < MaxLabels; ++k, ++n) {
                straightLine(axis, p, data->plotHeight + 3, p, data->plotHeight, data->textColour);
                const double v = decimal.multiple(left + (k - 1));
                axis.drawText(QRectF(p - 2.5 * digitWidth, data->plotHeight + 6, 5 * digitWidth,
                                     data->bottomMargin - 6),
                              Qt::AlignHCenter | Qt::AlignTop, data->xLabel(float(v)));
                straightLine(plotPainter, p, 1, p, data->plotHeight - 2, data->gridColour);
                p = first + toOffset(k * step / upp);
            }
            straightLine(axis, 0, data->plotHeight, data->plotWidth, data->plotHeight, data->gridColour);
            axis.restore();
        }

        // The curves go into the image's rows with no painter on it, but for pens LineWriter
        // does not draw.
        plotPainter.end();
        lineCount = 0;
        if (scaled) {
            bool minLast = false;
            for (int index : qAsConst(data->visiblePens)) {
                GraphPen *pen = data->pens.at(index);
                lineBatch.clear();
                drawCurve(pen, minLast);
                if (lineBatch.isEmpty())
                    continue;
                lineCount += lineBatch.size();
                if (const int pixels = writtenWidth(pen->pen, plotImage)) {
                    LineWriter writer(plotImage, pen->pen.color().rgb(), pixels);
                    for (const QLine &l : qAsConst(lineBatch))
                        writer.line(l.x1(), l.y1(), l.x2(), l.y2());
                } else {
                    QPainter painter(&plotImage);
                    painter.setPen(pen->pen);
                    painter.drawLines(lineBatch);
                }
            }
        }
    }
    data->outOfRange = false;
    pixmapMutex.unlock();
    update();
}

// Per pixel column only the column's extent is drawn, so a pen costs about two
// lines per column whatever its sample count.
void GraphPlot::drawCurve(GraphPen *pen, bool &minLast)
{
    // Pixels as whole numbers in double, not held to PixelLimit: a line is cut to it along its
    // own course when it is drawn.
    const double unset = -HUGE_VAL;
    const int width = plotImage.width();
    double column = unset;
    double columnMin = unset;
    double columnMax = unset;
    double lastY = unset;
    double curX = unset;
    bool passedRight = false;
    double px = unset;
    double py = unset;
    pen->lastXPixel = pen->lastYPixel = none;

    auto line = [this](double x1, double y1, double x2, double y2) {
        const double limit = PixelLimit;
        if (std::fabs(x1) <= limit && std::fabs(y1) <= limit && std::fabs(x2) <= limit && std::fabs(y2) <= limit)
            lineBatch.append(QLine(int(x1), int(y1), int(x2), int(y2)));
        else
            appendCut(lineBatch, x1, y1, x2, y2);
    };
    auto flush = [&]() {
        if (curX == unset || curX < 0 || curX > width || px == unset)
            return;
        if (columnMin == unset) {
            // A single sample since the start or the last gap: a dot.
            line(px, py, px, py);
            return;
        }
        if (!minLast) {
            line(px, columnMin, curX, columnMax);
            lastY = columnMax;
        } else {
            line(px, columnMax, curX, columnMin);
            lastY = columnMin;
        }
    };

    const GraphPointBuffer *xb = pen->xBuffer;
    const GraphPointBuffer *yb = pen->yBuffer;
    const int n = qMin(xb->count, yb->count);
    // Ascending times: start at the last sample at least two pixels left of
    // the window (the one that joins the curve to the left edge; those before
    // it draw nothing); stop once past the right edge.
    int i = 0;
    if (xb->ascending)
        i = qBound(0, xb->lowerBound(data->xMin - 2.0f * data->xUnitsPerPixel) - 1, n);
    if (i >= n) {
        flush();
        return;
    }
    // The rings are walked by their positions in memory; the mapping to pixels is xPixel's and
    // yPixel's with the factors read once.
    const float *xs = xb->data.constData();
    const float *ys = yb->data.constData();
    const int xEnd = xb->capacity;
    const int yEnd = yb->capacity;
    int xAt = (i + xb->start) % xEnd;
    int yAt = (i + yb->start) % yEnd;
    const float xMin = data->xMin;
    const float xScale = 1.0f / data->xUnitsPerPixel;
    const float yMax = data->yMax;
    const float yScale = 1.0f / data->yUnitsPerPixel;
    // One sample; false once the samples left cannot show.
    const bool ascending = xb->ascending;
    auto sample = [&](float xv, float yv) -> bool {
        if (!std::isfinite(yv) || !std::isfinite(xv)) {
            // A gap: nothing joins the samples on both sides.
            flush();
            column = curX = px = py = unset;
            columnMin = columnMax = unset;
            return true;
        }
        const double x = wholePixel((xv - xMin) * xScale);
        const double y = wholePixel((yMax - yv) * yScale);
        curX = x;
        if (x < 0) {
            px = x;
            py = y;
            lastY = y;
            return true;
        }
        if (x > width) {
            if (passedRight)
                return !ascending;
            passedRight = true;
        }
        if (px == unset) {
            lastY = y;
            px = x;
            py = y;
            return true;
        }
        if (columnMin == unset) {
            columnMin = columnMax = py;
            minLast = true;
        }
        if (x == column) {
            if (y < columnMin) {
                columnMin = y;
                minLast = true;
            }
            if (y > columnMax) {
                columnMax = y;
                minLast = false;
            }
            px = x;
            py = y;
            return true;
        }
        if (column == unset || columnMin == columnMax || x - column > 1) {
            if (lastY != unset)
                line(px, lastY, x, y);
            lastY = columnMin = columnMax = y;
            column = x;
            px = x;
            py = y;
            return true;
        }
        if (y < columnMin) {
            columnMin = y;
            minLast = true;
        }
        if (y > columnMax) {
            columnMax = y;
            minLast = false;
            line(px, columnMin, x, columnMax);
            lastY = columnMax;
        } else if (!minLast) {
            line(px, columnMin, x, columnMax);
            lastY = columnMax;
        } else {
            line(px, columnMax, x, columnMin);
            lastY = columnMin;
        }
        columnMin = columnMax = lastY;
        column = x;
        px = x;
        py = y;
        return true;
    };
    // The samples from k on that fall in the column last drawn to, as sample() takes them: they
    // only widen the column's extent and say which end came last. Most samples of a dense curve
    // are these. Returns the first sample not taken.
    const Mapping mapping{xMin, xScale, yMax, yScale};
    auto inColumn = [&](const float *xp, const float *yp, int k, int end) {
        // Sparse samples leave at the first test.
        if (k >= end || toPixel((xp[k] - xMin) * xScale) != column)
            return k;
        if (column > width || px == unset || columnMin == unset ||
            !(std::fabs(columnMin) <= PixelLimit && std::fabs(columnMax) <= PixelLimit && std::fabs(py) <= PixelLimit))
            return k;
        ColumnRun c{int(columnMin), int(columnMax), int(py), minLast};
        const int from = k;
        k = takeColumn(xp, yp, k, end, int(column), mapping, c);
        if (k > from) {
            columnMin = c.low;
            columnMax = c.high;
            minLast = c.lowLast;
            curX = px = column;
            py = c.y;
        }
        return k;
    };
    // The rings in runs that are contiguous in memory.
    while (i < n) {
        const int run = qMin(n - i, qMin(xEnd - xAt, yEnd - yAt));
        const float *xp = xs + xAt;
        const float *yp = ys + yAt;
        int k = inColumn(xp, yp, 0, run);
        while (k < run && sample(xp[k], yp[k]))
            k = inColumn(xp, yp, k + 1, run);
        if (k < run)
            break;
        i += run;
        xAt = xAt + run < xEnd ? xAt + run : 0;
        yAt = yAt + run < yEnd ? yAt + run : 0;
    }
    flush();
    pen->lastXPixel = px == unset ? none : int(qBound(-double(PixelLimit), px, double(PixelLimit)));
    pen->lastYPixel = py == unset ? none : int(qBound(-double(PixelLimit), py, double(PixelLimit)));
}

void GraphPlot::paintEvent(QPaintEvent *event)
{
    if (!pixmapMutex.tryLock(0))
        return;
    QPainter painter(this);
    const QRect r = event->rect();
    if (axisPixmap) {
        // The plot pixmap's part, and where it goes; the axis pixmap fills the rest only, so that
        // each pixel is copied once.
        QRect source;
        QRect target;
        if (!plotImage.isNull()) {
            if (dragging) {
                const QRect moved = (r & plotRect).translated(dragDX, dragDY) & plotRect;
                source = moved.translated(-origin);
                target = moved.translated(-dragDX, -dragDY);
            } else {
                target = r & plotRect;
                source = target.translated(-origin);
            }
        }
        for (const QRect &part : QRegion(r).subtracted(target))
            painter.drawPixmap(part, *axisPixmap, part);
        if (!target.isEmpty())
            painter.drawImage(target, plotImage, source);
    }
    // Anything the pixmaps do not cover yet (before the first resize, or while a resize waits).
    const QRect covered = axisPixmap ? axisPixmap->rect() : QRect();
    for (const QRect &part : QRegion(r).subtracted(covered))
        painter.fillRect(part, data->background);
    pixmapMutex.unlock();
}

void GraphPlot::mousePressEvent(QMouseEvent *event)
{
    dragging = true;
    pressX = event->pos().x();
    pressY = event->pos().y();
    dragDX = 0;
    dragDY = 0;
}

void GraphPlot::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    dragDX = pressX - qRound(event->localPos().x());
    dragDY = 0;
    update();
}

void GraphPlot::mouseReleaseEvent(QMouseEvent *)
{
    if (!dragging)
        return;
    if (qAbs(dragDX) > 10 && !plotImage.isNull())
        data->panX(float(dragDX) / float(plotImage.width()));
    dragging = false;
    dragDX = 0;
    dragDY = 0;
    redraw();
}

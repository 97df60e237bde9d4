#include "app/GraphData.h"

#include "framework/WidgetLocale.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Whether a sample can take part in a range (NaN and infinities cannot).
inline bool usable(float v)
{
    return std::isfinite(v);
}

inline void extend(float v, float &lo, float &hi)
{
    if (!usable(v))
        return;
    if (v < lo)
        lo = v;
    if (v > hi)
        hi = v;
}

// Extends the range by n samples in a row, as extend() one by one would. With SSE2 eight at a time
// in two vectors: a sample that is not finite turns into NaN (v - v), which minps and maxps pass
// over; equal ends keep the one met first in their lane, so only a zero end can differ from the
// plain way (in its sign) and is looked for again that way.
void extendRun(const float *d, int n, float &lo, float &hi)
{
    float l = lo;
    float h = hi;
    int i = 0;
#ifdef __SSE2__
    __m128 low[2] = {_mm_set1_ps(lo), _mm_set1_ps(lo)};
    __m128 high[2] = {_mm_set1_ps(hi), _mm_set1_ps(hi)};
    for (; i + 8 <= n; i += 8) {
        for (int j = 0; j < 2; ++j) {
            const __m128 v = _mm_loadu_ps(d + i + 4 * j);
            const __m128 w = _mm_add_ps(v, _mm_sub_ps(v, v));
            low[j] = _mm_min_ps(w, low[j]);
            high[j] = _mm_max_ps(w, high[j]);
        }
    }
    float lanes[2][8];
    for (int j = 0; j < 2; ++j) {
        _mm_storeu_ps(lanes[0] + 4 * j, low[j]);
        _mm_storeu_ps(lanes[1] + 4 * j, high[j]);
    }
    for (int j = 0; j < 8; ++j) {
        if (lanes[0][j] < l)
            l = lanes[0][j];
        if (lanes[1][j] > h)
            h = lanes[1][j];
    }
#endif
    for (; i < n; ++i)
        extend(d[i], l, h);
    if ((l == 0 && lo != 0) || (h == 0 && hi != 0)) {
        for (i = 0; i < n; ++i)
            extend(d[i], lo, hi);
        return;
    }
    lo = l;
    hi = h;
}

// Extends the range by every sample held, read as the ring's runs in memory (oldest first).
void extendAll(const GraphPointBuffer *b, float &lo, float &hi)
{
    const float *d = b->data.constData();
    const int first = std::min(b->count, b->capacity - b->start);
    extendRun(d + b->start, first, lo, hi);
    extendRun(d, b->count - first, lo, hi);
}

// Widens an empty range around its value; 1 on each side, or more where
// the float cannot tell v + 1 from v.
void widenEmpty(float &lo, float &hi)
{
    if (hi != lo)
        return;
    float d = 1.0f;
    if (hi + d == hi)
        d = std::fabs(hi) * 1e-6f;
    hi += d;
    lo -= d;
}

// 10 to the power of log10(t) truncated toward zero.
float decade(float t)
{
    return std::pow(10.0f, std::trunc(std::log10(t)));
}

// Major step of a span divided into `divisions`: the first of base × 1, 5, 10,
// 50 … (or 1, 3, 6, 18 … for `timeSteps`) that covers the division.
float roundedStep(float span, int divisions, bool timeSteps)
{
    const float t = span / float(divisions);
    if (!std::isfinite(t) || !(t > 0.0f))
        return 0.0f;
    float w = decade(t);
    // The loop ends well within 300 turns for any finite t; the bound only
    // guards against a clock that could not.
    for (int turn = 0; turn < 300 && std::isfinite(w); ++turn) {
        if (t / 2.0f < w)
            return w;
        if (t <= (timeSteps ? 3.0f : 5.0f) * w)
            return (timeSteps ? 3.0f : 5.0f) * w;
        w *= timeSteps ? 6.0f : 10.0f;
    }
    return w;
}

} // namespace

GraphPointBuffer::GraphPointBuffer(int capacity)
{
    if (capacity > 0) {
        data.resize(capacity);
        this->capacity = capacity;
        capacityMinusOne = capacity - 1;
    }
}

void GraphPointBuffer::append(float x)
{
    if (capacity <= 0)
        return;
    if (std::isnan(x) || (count > 0 && x < data[lastIndex]))
        ascending = false;
    const int index = (count + start) % capacity;
    lastIndex = index;
    if (count < capacity) {
        ++count;
    } else if (++start > capacityMinusOne) {
        start = 0;
    }
    data[index] = x;
}

void GraphPointBuffer::clear()
{
    count = 0;
    start = 0;
    lastIndex = 0;
    ascending = true;
}

int GraphPointBuffer::lowerBound(float x) const
{
    int lo = 0;
    int hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (value(mid) < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

GraphPen::GraphPen(GraphData *owner, int id, const QString &name, const QPen &pen)
    : owner(owner), id(id), name(name), pen(pen)
{
}

GraphPen::~GraphPen()
{
    if (xBuffer != owner->sharedX)
        delete xBuffer;
    delete yBuffer;
}

GraphData::GraphData()
{
    timeBase.start();
}

GraphData::~GraphData()
{
    qDeleteAll(pens);
    pens.clear();
    delete sharedX;
}

void GraphData::setMode(int m)
{
    GraphPointBuffer *oldShared = sharedX;
    if (m == 0) {
        if (!sharedX)
            sharedX = new GraphPointBuffer(capacity);
        for (GraphPen *p : pens) {
            if (p->xBuffer != sharedX)
                delete p->xBuffer;
            p->xBuffer = sharedX;
        }
    } else if (m == 1) {
        // Pens added in time mode get X buffers of their own.
        for (GraphPen *p : pens) {
            if (p->xBuffer == oldShared || !p->xBuffer)
                p->xBuffer = new GraphPointBuffer(capacity);
        }
        delete oldShared;
        sharedX = nullptr;
    }
    mode = m;
}

void GraphData::addPen(int id, const QString &name, const QPen &pen)
{
    auto *p = new GraphPen(this, id, name, pen);
    if (mode == 0 && sharedX)
        p->xBuffer = sharedX;
    else
        p->xBuffer = new GraphPointBuffer(capacity);
    p->yBuffer = new GraphPointBuffer(capacity);
    pens.append(p);
}

void GraphData::appendSharedX(float x)
{
    if (mode != 0 || !sharedX)
        return;
    if (sharedX->count == 0)
        timeBase.restart();
    sharedX->append(x);
    if (x < xMin || x > xMax)
        outOfRange = true;
}

void GraphData::appendTime()
{
    if (mode != 0 || !sharedX)
        return;
    // An empty axis starts again at 0.
    if (sharedX->count == 0)
        timeBase.restart();
    appendSharedX(float(timeBase.elapsed()));
}

void GraphData::appendX(float x)
{
    appendSharedX(x);
}

void GraphData::appendY(int index, float y)
{
    GraphPen *p = pen(index);
    if (!p)
        return;
    p->yBuffer->append(y);
    if (p->checked && (y < yMin || y > yMax))
        outOfRange = true;
}

void GraphData::appendPoint(int index, float y, float x)
{
    GraphPen *p = pen(index);
    if (!p)
        return;
    p->yBuffer->append(y);
    if (p->xBuffer)
        p->xBuffer->append(x);
    if (p->checked && (y < yMin || y > yMax || x < xMin || x > xMax))
        outOfRange = true;
}

void GraphData::zoomX(float factor)
{
    manualRange = true;
    const float a = (1.0f - factor) * xSpan * 0.5f;
    xMax += a;
    xMin -= a;
}

void GraphData::panX(float fraction)
{
    manualRange = true;
    const float a = fraction * xSpan;
    xMin += a;
    xMax += a;
}

QString GraphData::xLabel(float x) const
{
    const float minutes = x / 60000.0f;
    if (xSpan < 300000.0f)
        return widgetLocale().toString(double(minutes), 'f', 2);
    // Truncated toward zero; beyond the 64-bit range the text is cut there.
    const double whole = std::trunc(double(minutes));
    if (!std::isfinite(whole))
        return QString::number(whole);
    const qint64 n = whole >= 9.2e18 ? qint64(9.2e18) : whole <= -9.2e18 ? qint64(-9.2e18) : qint64(whole);
    return QString::number(n);
}

void GraphData::computeExtents()
{
    yMin = FLT_MAX;
    yMax = -FLT_MAX;
    if (manualRange) {
        for (int index : qAsConst(visiblePens)) {
            const GraphPen *p = pens.at(index);
            const GraphPointBuffer *xb = p->xBuffer;
            const int n = std::min(xb->count, p->yBuffer->count);
            // Ascending times: only the samples inside the window are read.
            int i = xb->ascending ? std::min(xb->lowerBound(xMin), n) : 0;
            for (; i < n; ++i) {
                const float x = xb->value(i);
                if (x > xMin && x < xMax)
                    extend(p->yBuffer->value(i), yMin, yMax);
                else if (xb->ascending && x >= xMax)
                    break;
            }
        }
        if (yMin != FLT_MAX)
            return;
        // Nothing inside the window: the samples just outside it.
        for (int index : qAsConst(visiblePens)) {
            const GraphPen *p = pens.at(index);
            const GraphPointBuffer *xb = p->xBuffer;
            const int n = std::min(xb->count, p->yBuffer->count);
            int left = -1;
            int right = -1;
            if (xb->ascending) {
                // The last sample at or left of xMin, the first at or right of xMax.
                const int after = std::min(xb->lowerBound(std::nextafter(xMin, FLT_MAX)), n);
                left = after - 1;
                right = std::min(xb->lowerBound(xMax), n);
                if (right >= n)
                    right = -1;
            } else {
                for (int i = 0; i < n; ++i) {
                    const float x = xb->value(i);
                    if (x <= xMin)
                        left = i;
                    if (x >= xMax && right < 0)
                        right = i;
                }
            }
            if (left < 0)
                continue;
            extend(p->yBuffer->value(left), yMin, yMax);
            if (right >= 0)
                extend(p->yBuffer->value(right), yMin, yMax);
        }
        return;
    }
    xMin = FLT_MAX;
    xMax = -FLT_MAX;
    for (int index : qAsConst(visiblePens)) {
        const GraphPen *p = pens.at(index);
        extendAll(p->yBuffer, yMin, yMax);
        if (mode != 0)
            extendAll(p->xBuffer, xMin, xMax);
    }
    if (mode == 0 && sharedX)
        extendAll(sharedX, xMin, xMax);
}

void GraphData::rescale()
{
    visiblePens.clear();
    for (int i = 0; i < pens.size(); ++i) {
        if (pens.at(i)->isDrawn())
            visiblePens.append(i);
    }
    // A window zoomed or panned out of the float range falls back to automatic scaling.
    if (manualRange && !(std::isfinite(xMin) && std::isfinite(xMax) && std::isfinite(xMax - xMin)))
        manualRange = false;

    computeExtents();
    ySpan = yMax - yMin;
    xSpan = xMax - xMin;
    const float ySpanFound = ySpan;
    const float xSpanFound = xSpan;

    if (!manualRange) {
        if (scaleMode == 0) {
            const float g = 0.1f * ySpan;
            yMax += g;
            yMin -= g;
            xMax += 0.1f * xSpan;
        } else if (scaleMode == 1) {
            xMin -= 60000.0f;
            xMax += 60000.0f;
        }
    }
    if (!(std::fabs(ySpanFound) <= FLT_MAX)) {
        yMin = -1.0f;
        yMax = 1.0f;
    }
    if (!(std::fabs(xSpanFound) <= FLT_MAX)) {
        xMin = 0.0f;
        xMax = 60.0f;
    }
    widenEmpty(yMin, yMax);
    widenEmpty(xMin, xMax);
    ySpan = yMax - yMin;
    xSpan = xMax - xMin;

    yStep = roundedStep(ySpan, yDivisions, false);
    xStep = roundedStep(xSpan, xDivisions, true);
    if (yStep == 0.0f)
        yStep = FLT_MIN;
    if (xStep == 0.0f)
        xStep = FLT_MIN;
    yMinorStep = yStep / float(yMinorDivisions);
    xMinorStep = xStep / float(xMinorDivisions);

    const float rMin = std::fabs(std::fmod(yMin, yStep));
    const float rMax = std::fabs(std::fmod(yMax, yStep));
    yMin = yMin - rMin - 0.05f * ySpan;
    yMax = yMax + yStep - rMax + 0.05f * ySpan;
    ySpan = yMax - yMin;
}

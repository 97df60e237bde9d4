#include "app/GraphLineWriter.h"

#include <QtGlobal>

#include <cmath>
#include <utility>

namespace {

qint64 halfStep(qint64 step)
{
    return step > 0 ? step - (step >> 1) : 0;
}

struct Steps {
    int from = 0;
    int to = -1;
    qint64 position = 0;
    qint64 step = 0;
};

// The steps of a line along its longer axis from a1 to a2 (a1 < a2) that lie from a step before the
// image to two past it (of `size`), where Qt's stroker cuts lines, with its position across at the
// first of them and its move a step, in 16.16 fixed point. An end beyond is first moved along the
// exact line to there, held to the 1/64 pixel toward zero as Qt's stroker holds it: a step rounded
// over the whole line would carry its error, added up over the steps off the image, into the part on
// it.
Steps cut(int a1, int b1, int a2, int b2, int size)
{
    Steps s;
    s.from = qMax(a1, -1);
    s.to = qMin(a2, size + 1);
    if (s.from > s.to)
        return s;
    auto at = [&](int a, int end, int b) {
        if (a == end)
            return qint64(b) * 64;
        const double slope = double(qint64(b2) - b1) / double(qint64(a2) - a1);
        return qint64(std::trunc((b1 + double(qint64(a) - a1) * slope) * 64));
    };
    const qint64 first = at(s.from, a1, b1);
    const qint64 final = at(s.to, a2, b2);
    s.step = s.to > s.from ? (final - first) * 1024 / (s.to - s.from) : 0;
    s.position = first * 1024 + halfStep(s.step);
    return s;
}

} // namespace

LineWriter::LineWriter(QImage &image, QRgb colour, int penPixels)
    : bits(image.bits()), stride(image.bytesPerLine()), width(image.width()), height(image.height()),
      colour(colour), wide(penPixels == 2)
{
}

inline void LineWriter::pixel(int x, int y)
{
    if (unsigned(x) < unsigned(width) && unsigned(y) < unsigned(height))
        *reinterpret_cast<QRgb *>(bits + qsizetype(y) * stride + qsizetype(x) * 4) = colour;
}

void LineWriter::line(int x1, int y1, int x2, int y2)
{
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (wide)
        wideLine(x1, y1, x2, y2);
    else
        thinLine(x1, y1, x2, y2);
}

// One pixel a step along the longer axis, where the line crosses the middle of the step (going up
// or left, its start), in the 16.16 fixed point of Qt's line stroker: the slope rounded toward
// zero, the position rounded down; a line with an end off the image is cut to it first.
void LineWriter::thinLine(int x1, int y1, int x2, int y2)
{
    if (x1 == x2) {
        run(x1, qMin(y1, y2), qMax(y1, y2));
        return;
    }
    const qint64 dx = qint64(x2) - x1;
    const qint64 dy = qint64(y2) - y1;
    if (qAbs(dy) <= dx) {
        const Steps s = cut(x1, y1, x2, y2, width);
        qint64 y = s.position;
        for (int x = s.from; x <= s.to; ++x, y += s.step)
            pixel(x, int(y >> 16));
        return;
    }
    // Rows from the top end.
    const Steps s = dy > 0 ? cut(y1, x1, y2, x2, height) : cut(y2, x2, y1, x1, height);
    qint64 x = s.position;
    for (int y = s.from; y <= s.to; ++y, x += s.step)
        pixel(int(x >> 16), y);
}

// The pixels whose centres lie in the rectangle Qt fills for a 2-pixel pen with square caps:
// the line widened by a pixel on either side and lengthened by one at either end.
void LineWriter::wideLine(int x1, int y1, int x2, int y2)
{
    const double dx = double(x2) - x1;
    const double dy = double(y2) - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double ux = length > 0 ? dx / length : 1; // not negative: x1 <= x2
    const double uy = length > 0 ? dy / length : 0;
    const double midX = (double(x1) + x2) / 2;
    const double midY = (double(y1) + y2) / 2;
    const double along = length / 2 + 1;
    const double reach = along * ux + std::fabs(uy);
    const int from = int(qMax(0.0, std::floor(midX - reach - 0.5)));
    const int to = int(qMin(width - 1.0, std::ceil(midX + reach - 0.5)));
    const double perUx = ux > 0 ? 1 / ux : 0;
    const double perUy = uy != 0 ? 1 / uy : 0;
    for (int x = from; x <= to; ++x) {
        // The centre x + 0.5 within a pixel across the line and `along` along it from its
        // middle, both as rows relative to the middle.
        const double cx = x + 0.5 - midX;
        double low = -HUGE_VAL;
        double high = HUGE_VAL;
        if (ux > 0) {
            low = (cx * uy - 1) * perUx;
            high = (cx * uy + 1) * perUx;
        } else if (std::fabs(cx) > 1) {
            continue;
        }
        if (uy != 0) {
            const double a = (-along - cx * ux) * perUy;
            const double b = (along - cx * ux) * perUy;
            low = qMax(low, qMin(a, b));
            high = qMin(high, qMax(a, b));
        } else if (std::fabs(cx) > along) {
            continue;
        }
        if (low > high)
            continue;
        const double top = std::ceil(midY + low - 0.5);
        const double bottom = std::ceil(midY + high - 0.5) - 1;
        run(x, int(qBound(-1.0, top, double(height))), int(qBound(-1.0, bottom, double(height))));
    }
}

// Rows top to bottom of column x.
void LineWriter::run(int x, int top, int bottom)
{
    top = qMax(top, 0);
    bottom = qMin(bottom, height - 1);
    if (x < 0 || x >= width || top > bottom)
        return;
    uchar *row = bits + qsizetype(top) * stride + qsizetype(x) * 4;
    for (int y = top; y <= bottom; ++y, row += stride)
        *reinterpret_cast<QRgb *>(row) = colour;
}

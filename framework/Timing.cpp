/*
 * Stretches or shortens waits by one process-wide factor and keeps link time-outs above a floor.
 * Both values are atomics, initialised from the environment on first use and replaceable at run
 * time, so a change affects only lengths computed afterwards. Zero and negative lengths pass
 * through unscaled.
 */
#include "framework/Timing.h"

#include <QByteArray>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

double initialScale()
{
    const char *env = std::getenv("NAVU_TIME_SCALE");
    if (!env)
        return 1.0;
    // With a point in every locale: strtod would stop at it under the user's (ru_RU: a comma).
    bool ok = false;
    const double v = QByteArray(env).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0.0)
        return 1.0;
    return v;
}

std::atomic<double> &factor()
{
    static std::atomic<double> f{initialScale()};
    return f;
}

int initialLinkFloor()
{
    const char *env = std::getenv("NAVU_LINK_FLOOR_MS");
    if (!env)
        return 1000;
    char *end = nullptr;
    const long v = std::strtol(env, &end, 10);
    // Text without a leading number, or a value outside 0 to 600000, falls back to the default.
    if (end == env || v < 0 || v > 600000)
        return 1000;
    return int(v);
}

std::atomic<int> &linkFloorMs()
{
    static std::atomic<int> f{initialLinkFloor()};
    return f;
}

} // namespace

namespace Timing {

double scale()
{
    return factor().load(std::memory_order_relaxed);
}

void setScale(double f)
{
    // An unusable factor is ignored and the previous one stays in force.
    if (std::isfinite(f) && f > 0.0)
        factor().store(f, std::memory_order_relaxed);
}

int ms(int milliseconds)
{
    if (milliseconds <= 0)
        return milliseconds;
    const double v = std::ceil(milliseconds * scale());
    // Converting a double beyond the int range is undefined, so long waits stop at the largest
    // int.
    if (v >= 2147483647.0)
        return 2147483647;
    return qMax(1, int(v));
}

long long us(long long microseconds)
{
    if (microseconds <= 0)
        return microseconds;
    const double v = std::ceil(double(microseconds) * scale());
    return qMax(1LL, (long long)v);
}

int linkFloor()
{
    return linkFloorMs().load(std::memory_order_relaxed);
}

void setLinkFloor(int milliseconds)
{
    if (milliseconds >= 0)
        linkFloorMs().store(milliseconds, std::memory_order_relaxed);
}

int linkMs(int milliseconds)
{
    if (milliseconds <= 0)
        return milliseconds;
    // With scale 0.25 and floor 1000, 2000 gives max(500, 1000) = 1000, while 300 gives max(75,
    // 300) = 300: the floor never lengthens a wait beyond its unscaled value.
    return qMax(ms(milliseconds), qMin(milliseconds, linkFloor()));
}

long long linkUs(long long microseconds)
{
    if (microseconds <= 0)
        return microseconds;
    // The long long factor keeps the floor's conversion to microseconds from overflowing int.
    return qMax(us(microseconds), qMin(microseconds, 1000LL * linkFloor()));
}

void sleep(int milliseconds)
{
    const int t = ms(milliseconds);
    if (t > 0)
        QThread::msleep(unsigned(t));
}

} // namespace Timing

/*
 * Keeps the latest readings in a fixed-size ring and computes statistics over them. append() fills
 * the slot at m_writeIndex; once the ring is full, m_start moves along to mark the oldest value,
 * and readers walk m_count values from there through valueAt(). Changes and statistics run under
 * the mutex, while valueAt() and maxStepLocked() rely on the caller for it. The mutex is not
 * recursive, so a method holding it must not call another one that locks.
 */
#include "framework/StatisticsBuffer.h"

#include "framework/ValueText.h"

#include <QMutexLocker>

#include <cmath>
#include <limits>

namespace {
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
}

StatisticsBuffer::StatisticsBuffer(int capacity)
{
    clear();
    setCapacity(capacity);
}

void StatisticsBuffer::clear()
{
    QMutexLocker lock(&m_mutex);
    m_start = m_writeIndex = m_count = 0;
}

void StatisticsBuffer::setCapacity(int n)
{
    if (n < 0)
        n = 0;
    QMutexLocker lock(&m_mutex);
    // As many values as the new capacity or more: the buffer starts over (so a
    // full buffer given its own capacity again becomes empty).
    const int keep = m_count >= n ? 0 : m_count;
    // Fewer: they stay, oldest first from slot 0, also when the ring had wrapped.
    std::vector<long double> values(static_cast<size_t>(n), 0.0L);
    // Copying has to precede the swap and the new m_capacity, because valueAt() wraps by the old
    // one. A ring of 3 that received 1, 2, 3, 4 stores 4, 2, 3 with m_start 1; enlarged to 5 it
    // becomes 2, 3, 4, 0, 0 and the next write goes to slot 3.
    for (int i = 0; i < keep; ++i)
        values[static_cast<size_t>(i)] = valueAt(i);
    m_storage.swap(values);
    m_capacity = n;
    m_count = keep;
    m_start = 0;
    m_writeIndex = keep;
}

int StatisticsBuffer::capacity() const
{
    QMutexLocker lock(&m_mutex);
    return m_capacity;
}

int StatisticsBuffer::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_count;
}

long double StatisticsBuffer::valueAt(int i) const
{
    // One subtraction is enough for i below m_count: with capacity 3 and m_start 1, i = 2 gives 3,
    // then slot 0. A buffer of capacity 0 has no storage and yields NaN.
    int slot = m_start + i;
    if (slot >= m_capacity)
        slot -= m_capacity;
    if (slot < 0)
        slot = 0;
    if (slot >= static_cast<int>(m_storage.size()))
        return kNaN;
    return m_storage[static_cast<size_t>(slot)];
}

long double StatisticsBuffer::at(int i) const
{
    return valueAt(i);
}

void StatisticsBuffer::append(long double x)
{
    QMutexLocker lock(&m_mutex);
    if (m_capacity <= 0)
        return;
    if (m_count < m_capacity) {
        ++m_count;
    } else {
        // Full: the slot about to be overwritten holds the oldest value, so the start moves to the
        // next one.
        if (++m_start >= m_capacity)
            m_start = 0;
    }
    m_storage[static_cast<size_t>(m_writeIndex)] = x;
    if (++m_writeIndex >= m_capacity)
        m_writeIndex = 0;
}

void StatisticsBuffer::appendSample(long double x, int sampleId)
{
    Q_UNUSED(sampleId)
    append(x);
}

long double StatisticsBuffer::mean() const
{
    QMutexLocker lock(&m_mutex);
    if (m_count == 0)
        return kNaN; // 0 / 0
    long double sum = 0;
    for (int i = 0; i < m_count; ++i)
        sum += valueAt(i);
    return sum / static_cast<long double>(m_count);
}

// Makes two passes under one lock, so the mean and the squares cover the same values. For 2, 4,
// NaN, 6: n = 3, m = 4, s = 8, giving about 1.633 for N, 2 for NMinus1 and 1.155 for
// NTimesNMinus1.
long double StatisticsBuffer::deviation(Divisor d) const
{
    QMutexLocker lock(&m_mutex);
    long double sum = 0;
    int n = 0;
    for (int i = 0; i < m_count; ++i) {
        const long double v = valueAt(i);
        if (std::isnan(v))
            continue;
        sum += v;
        ++n;
    }
    // Guards the divisions below: n - 1 is zero for a single value.
    const int minimum = d == Divisor::N ? 1 : 2;
    if (n < minimum)
        return kNaN;
    const long double m = sum / n;
    long double s = 0;
    for (int i = 0; i < m_count; ++i) {
        const long double v = valueAt(i);
        if (!std::isnan(v))
            s += (m - v) * (m - v);
    }
    const long double ln = n;
    switch (d) {
    case Divisor::N:
        return std::sqrt(s / ln);
    case Divisor::NMinus1:
        return std::sqrt(s / (ln - 1));
    case Divisor::NTimesNMinus1:
        break;
    }
    return std::sqrt(s / (ln * (ln - 1)));
}

long double StatisticsBuffer::standardDeviation() const
{
    return deviation(Divisor::N);
}

long double StatisticsBuffer::sampleStandardDeviation() const
{
    return deviation(Divisor::NMinus1);
}

long double StatisticsBuffer::meanStandardDeviation() const
{
    return deviation(Divisor::NTimesNMinus1);
}

long double StatisticsBuffer::range() const
{
    QMutexLocker lock(&m_mutex);
    // Opposite infinities let the first number replace both; a NaN fails both comparisons and is
    // skipped.
    long double maxV = -std::numeric_limits<long double>::infinity();
    long double minV = std::numeric_limits<long double>::infinity();
    for (int i = 0; i < m_count; ++i) {
        const long double v = valueAt(i);
        if (v > maxV)
            maxV = v;
        if (v < minV)
            minV = v;
    }
    return std::fabs(maxV - minV);
}

bool StatisticsBuffer::isStable(long double tolerance) const
{
    QMutexLocker lock(&m_mutex);
    if (m_capacity <= 0 || m_count != m_capacity)
        return false;
    long double previous = valueAt(0);
    // Neighbours are compared, not extremes, so slow drift passes: 1.0, 1.1, 1.2 is stable at
    // tolerance 0.15 although the range is 0.2.
    for (int i = 1; i < m_count; ++i) {
        const long double v = valueAt(i);
        if (std::fabs(v - previous) > tolerance)
            return false;
        previous = v;
    }
    return true;
}

// The caller holds the mutex; isSettled() needs this form because it has already locked.
long double StatisticsBuffer::maxStepLocked() const
{
    if (m_count < 2)
        return 0;
    long double largest = 0;
    for (int i = 1; i < m_count; ++i) {
        const long double step = std::fabs(valueAt(i) - valueAt(i - 1));
        if (step > largest)
            largest = step;
    }
    return largest;
}

long double StatisticsBuffer::maxStep() const
{
    QMutexLocker lock(&m_mutex);
    return maxStepLocked();
}

bool StatisticsBuffer::isSettled(long double limit) const
{
    QMutexLocker lock(&m_mutex);
    return m_capacity > 0 && m_count == m_capacity && limit >= maxStepLocked();
}

void StatisticsBuffer::toText(QString &out) const
{
    QMutexLocker lock(&m_mutex);
    out.clear();
    for (int i = 0; i < m_count; ++i) {
        // The separator goes before each value but the first, leaving no trailing line break.
        if (i > 0)
            out += QLatin1Char('\n');
        out += numberText(static_cast<double>(valueAt(i)), 9);
    }
}

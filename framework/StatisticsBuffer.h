#pragma once

#include <QMutex>
#include <QString>

#include <vector>

// A ring of the most recent readings of one quantity with the statistics shown
// and tested on them. Every operation but at() is atomic under the mutex, so a
// buffer may be shared between threads.
class StatisticsBuffer {
public:
    explicit StatisticsBuffer(int capacity);

    void clear();
    // Resizes the ring. Held values that fit stay in order, oldest first (also
    // when the ring had wrapped); when the buffer holds n values or more it
    // starts over empty (so a full buffer given its own capacity again becomes
    // empty).
    void setCapacity(int n);
    int capacity() const;
    int count() const;
    // The i-th value counted from the oldest; not locked (the caller holds the
    // lock or accepts an unguarded read).
    long double at(int i) const;

    void append(long double x);
    // Appends on every call; the sample id does not filter anything.
    void appendSample(long double x, int sampleId);

    // Sum of all held values over their count; NaN when a value is NaN or none is held.
    long double mean() const;
    // Deviations over the values that are not NaN (n of them, mean m,
    // S = sum of (m - v)^2): sqrt(S / n) with n >= 1, sqrt(S / (n - 1)) and
    // sqrt(S / (n (n - 1))) with n >= 2; NaN with fewer values.
    long double standardDeviation() const;
    long double sampleStandardDeviation() const;
    long double meanStandardDeviation() const;
    // |max - min| over the values that are not NaN; +inf when there is none.
    long double range() const;
    // Full, and no step between consecutive values exceeds the tolerance.
    bool isStable(long double tolerance) const;
    // Largest |difference| of consecutive values; 0 with fewer than two.
    long double maxStep() const;
    // Full and maxStep() <= limit.
    bool isSettled(long double limit) const;
    // The held values, oldest first, nine decimals trimmed, one per line.
    void toText(QString &out) const;

    QMutex &mutex() { return m_mutex; }

private:
    enum class Divisor { N, NMinus1, NTimesNMinus1 };
    long double deviation(Divisor d) const;
    long double valueAt(int i) const;
    long double maxStepLocked() const;

    std::vector<long double> m_storage;
    mutable QMutex m_mutex;
    int m_start = 0;
    int m_writeIndex = 0;
    int m_capacity = 0;
    int m_count = 0;
};

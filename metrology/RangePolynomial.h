#pragma once

#include <vector>

// One piece of a piecewise polynomial c0 + c1*x + ... valid over a closed
// range of its argument. NaN range ends are open; NaN results mean "no value".
class RangePolynomial {
public:
    explicit RangePolynomial(int n);
    RangePolynomial(const RangePolynomial &) = delete;
    RangePolynomial &operator=(const RangePolynomial &) = delete;

    int capacity() const { return m_capacity; }
    int count() const { return m_count; }
    // count = min(n, capacity).
    void setCount(int n);

    // Slot i, 0 <= i < capacity (the caller keeps i in range).
    void setCoefficient(int i, long double v) { m_coefficients[i] = v; }
    long double coefficient(int i) const { return m_coefficients[i]; }

    void setRange(long double min, long double max);
    long double minimum() const { return m_minimum; }
    long double maximum() const { return m_maximum; }

    // Added to the argument of evaluate() (not of inverse()).
    void setOffset(long double x) { m_offset = x; }
    long double offset() const { return m_offset; }

    // Both ends inclusive; an open end and a NaN argument are in range.
    bool inRange(long double x) const;
    // Polynomial of the first count() coefficients at x + offset;
    // the identity (after the offset) when count() is 0.
    long double evaluate(long double x) const;
    // x with P(x) = y, ignoring offset and range; NaN when it cannot be found.
    long double inverse(long double y) const;

private:
    int m_capacity;
    int m_count;
    std::vector<long double> m_coefficients;
    long double m_minimum;
    long double m_maximum;
    long double m_offset = 0.0L;
};

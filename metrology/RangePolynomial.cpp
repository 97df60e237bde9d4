/*
 * Evaluates a polynomial directly and inverts it by iteration. inverse() starts from the root of
 * the first three terms, refines it with a fixed slope, and falls back to a second iteration on
 * the linear term if the first one diverges. evaluate() does not check the range; callers ask
 * inRange() themselves.
 */
#include "metrology/RangePolynomial.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {
const int kIterationLimit = 10001;
const long double kTolerance = 1e-5L;
const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
} // namespace

RangePolynomial::RangePolynomial(int n)
    : m_capacity(n), m_count(n), m_coefficients(n > 0 ? std::size_t(n) : 0u, 0.0L), m_minimum(kNaN),
      m_maximum(kNaN)
{
}

void RangePolynomial::setCount(int n)
{
    // Only the upper end is limited: a negative n is stored, and evaluate() then returns 0.
    m_count = n < m_capacity ? n : m_capacity;
}

void RangePolynomial::setRange(long double min, long double max)
{
    m_minimum = min;
    m_maximum = max;
}

bool RangePolynomial::inRange(long double x) const
{
    if (!std::isnan(m_minimum) && x < m_minimum)
        return false;
    if (!std::isnan(m_maximum) && x > m_maximum)
        return false;
    return true;
}

long double RangePolynomial::evaluate(long double x) const
{
    if (m_offset != 0.0L)
        x += m_offset;
    if (m_count == 0)
        return x;
    if (m_count < 0)
        return 0.0L;
    long double sum = m_coefficients[0];
    long double power = 1.0L;
    for (int i = 1; i < m_count; ++i) {
        power *= x;
        sum += m_coefficients[i] * power;
    }
    return sum;
}

long double RangePolynomial::inverse(long double y) const
{
    const long double *c = m_coefficients.data();
    // Testing the count first keeps c[1] inside the array. Fewer than three coefficients give NaN,
    // even for a straight line.
    if (m_count <= 2 || c[1] == 0.0L)
        return kNaN;

    const long double d = c[0] - y;
    const long double discriminant = c[1] * c[1] - 4.0L * c[2] * d;
    const long double linear = (y - c[0]) / c[1];
    long double e = linear;
    // For coefficients 0, 1, 1 and y = 6 the discriminant is 25 and e is (5 - 1) / 2 = 2, already
    // the exact root, so the first pass below returns it.
    if (discriminant >= 0.0L && c[2] != 0.0L)
        e = (std::sqrt(discriminant) - c[1]) / (2.0L * c[2]);

    // Newton with the slope fixed at the start value.
    long double slope = 0.0L;
    for (int i = 1; i < m_count; ++i)
        slope += i * c[i] * std::pow(e, static_cast<long double>(i - 1));
    const long double k = slope != 0.0L ? 1.0L / slope : 0.0L;

    int counter = 0;
    long double previous = LDBL_MAX;
    long double step = 0.0L;
    for (;;) {
        long double r = d;
        for (int i = 1; i < m_count; ++i)
            r += c[i] * std::pow(e, static_cast<long double>(i));
        const long double next = e - k * r;
        step = std::fabs(e - next);
        // The negated test also ends the loop on a NaN step, so a NaN y comes back as NaN at once.
        if (!(step > kTolerance))
            return next;
        if (step > previous || counter + 1 >= kIterationLimit)
            break;
        ++counter;
        previous = step;
        e = next;
    }

    // Fixed point on the linear term.
    previous = step;
    // Starting from 0, the first pass yields the linear estimate. Its step is compared with the
    // last step of the loop above, and the counter runs on, so both loops share one iteration
    // limit.
    long double x = 0.0L;
    for (;;) {
        long double next = linear;
        for (int i = 2; i < m_count; ++i)
            next -= (c[i] / c[1]) * std::pow(x, static_cast<long double>(i));
        step = std::fabs(x - next);
        if (counter >= kIterationLimit)
            return kNaN;
        ++counter;
        if (step > previous)
            return kNaN;
        if (!(step > kTolerance))
            return next;
        previous = step;
        x = next;
    }
}

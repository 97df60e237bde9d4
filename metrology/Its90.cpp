/*
 * Turns a temperature into the resistance of a platinum thermometer in two stages.
 * referenceRatio() picks one of two power series and gives the ideal ratio; resistance() adds the
 * thermometer's own deviation, which depends on the very ratio being sought, so it repeats until
 * the result settles. NaN marks failure in both stages and passes from the first to the second.
 */
#include "metrology/Its90.h"

#include <cmath>
#include <limits>

namespace {

const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
const long double kTripleWater = 0.01L;
const long double kAluminium = 660.323L;

// ln(Wr) = A0 + sum Ai * ((ln(T/273.16 K) + 1.5) / 1.5)^i, 13.8033 K .. 273.16 K
const long double kA[] = {-2.13534729L, 3.18324720L,  -1.80143597L, 0.71727204L, 0.50344027L,
                          -0.61899395L, -0.05332322L, 0.28021362L,  0.10715224L, -0.29302865L,
                          0.04459872L,  0.11868632L,  -0.05248134L};
// Wr = C0 + sum Ci * ((T/K - 754.15) / 481)^i, 0 °C .. 961.78 °C
const long double kC[] = {2.78157254L, 1.64650916L, -0.13714390L, -0.00649767L, -0.00234444L,
                          0.00511868L, 0.00187982L, -0.00204472L, -0.00046122L, 0.00045724L};

long double series(const long double *c, int n, long double x)
{
    long double sum = c[0];
    long double power = 1.0L;
    for (int i = 1; i < n; ++i) {
        power *= x;
        sum += c[i] * power;
    }
    return sum;
}

} // namespace

namespace Its90 {

long double referenceRatio(long double t)
{
    if (std::isnan(t))
        return kNaN;
    const long double kelvin = t + 273.15L;
    if (t < kTripleWater) {
        if (!(kelvin > 0.0L))
            return kNaN;
        // At 0.01 °C the logarithm is 0 and x is 1; the coefficients then add up to about 0, so
        // the ratio is about 1.
        const long double x = (std::log(kelvin / 273.16L) + 1.5L) / 1.5L;
        return std::exp(series(kA, 13, x));
    }
    // 481 °C is 754.15 K, which makes x 0 and the ratio kC[0], 2.78157254.
    return series(kC, 10, (kelvin - 754.15L) / 481.0L);
}

long double resistance(long double t, long double rtt, const Deviation &dev)
{
    const long double wr = referenceRatio(t);
    if (std::isnan(wr))
        return kNaN;
    const bool low = t < kTripleWater;
    const long double d1 = t > kAluminium ? dev.d1 : 0.0L;

    // With no deviation, rtt 100 and t 481 °C, the first pass moves from 10 to 278.157254 and the
    // second finds a step of 0 and returns.
    long double r = 10.0L;
    double previous = 1e10;
    for (int i = 1; i < 10001; ++i) { // the 10001st step gives no value
        const long double w = r / rtt;
        const long double u = w - 1.0L;
        long double delta;
        if (low) {
            delta = dev.a2 * u + dev.b2 * u * std::log(w);
        } else {
            const long double v = w - dev.wAl;
            delta = dev.a1 * u + dev.b1 * u * u + dev.c1 * u * u * u + d1 * v * v;
        }
        const long double next = rtt * (wr + delta);
        const double step = double(std::fabs(r - next));
        r = next;
        // A growing step means divergence. NaN, as from the logarithm of a negative w, needs its
        // own test because it fails both comparisons and would run to the limit.
        if (std::isnan(step) || step > previous)
            return kNaN;
        if (step <= 1e-5)
            return r;
        previous = step;
    }
    return kNaN;
}

} // namespace Its90

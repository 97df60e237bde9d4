#pragma once

// ITS-90 functions of standard platinum resistance thermometers, t in °C.
namespace Its90 {

// Reference ratio Wr(t): the low-range reference function (A coefficients)
// below the water triple point 0.01 °C, the high-range one (C coefficients)
// from there on. NaN at or below absolute zero and for a NaN t.
long double referenceRatio(long double t);

// Deviation coefficients of one thermometer: a1..d1 above 0.01 °C (d1 only
// above the aluminium point), a2, b2 below; wAl is W at 660.323 °C.
struct Deviation {
    long double a1 = 0, b1 = 0, c1 = 0, d1 = 0;
    long double wAl = 3;
    long double a2 = 0, b2 = 0;
};

// Resistance R = Rtt * W where W solves W - Wr(t) = deviation(W).
// NaN when the iteration grows or does not settle.
long double resistance(long double t, long double rtt, const Deviation &deviation);

} // namespace Its90

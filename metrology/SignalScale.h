#pragma once

#include "framework/HParameter.h"

// Linear scaling of a standard electrical signal [input low, input high] onto a
// physical quantity [output low, output high] in free-text units, with the
// admissible input range kept in step with the signal units and the channel's
// operating mode.
//
// Units codes: 1 mA, 2 mV, 3 V, 5 Ω, 6 Hz. Modes: 0 measurement, 1 auxiliary
// channel (units fixed to mA), 2 measurement in the extended configuration
// (no current), 3 reproduction.
class SignalScale {
public:
    SignalScale();
    ~SignalScale();
    SignalScale(const SignalScale &) = delete;
    SignalScale &operator=(const SignalScale &) = delete;

    // Units mV, input limits 0 and 0, output limits 0 and 100; the range table
    // is applied by the next applySignalType().
    void setDefaults();
    void setMode(uchar mode);
    uchar mode() const { return m_mode; }
    // Sets the input range and default input limits for the units and mode,
    // unless they were already applied for both.
    void applySignalType();
    // Copies the four limits and the units text (clamped to this scale's
    // ranges), then applySignalType(); the units code is not copied.
    void copyFrom(const SignalScale &other);
    // Current input in plain measurement.
    bool isCurrentMeasure() const;
    // One of the scale's rows (the captions excluded).
    bool hasParameter(HParameter *p) const;
    // The calibrator's input type code for the applied units: 6 mA, 10 mV,
    // 8 V, 2 or 3 Ω (upper limit up to 500 Ω or above), 13 Hz, 12 otherwise.
    int inputKind() const;

    ParameterEnum *prInpUnits;
    ParameterDouble *prInpLevelLo;
    ParameterDouble *prInpLevelHi;
    ParameterDouble *prOutLevelLo;
    ParameterDouble *prOutLevelHi;
    ParameterStringEnum *prOutUnitsTxt;
    ParameterString *signalHeading;
    ParameterString *quantityHeading;

private:
    uchar m_appliedKind = 255;
    uchar m_mode = 4;
    uchar m_appliedMode = 4;
};

// Temperature units: 0 °C, 1 K, 2 °F; any other code gives NaN.
long double toCelsius(long double x, int code);
long double fromCelsius(long double x, int code);
long double convertTemperature(long double x, int from, int to);

#pragma once

#include "framework/HParameter.h"

// Resistance thermometer characteristics: the user Callendar–Van Dusen and
// ITS-90 thermometer coefficients, the resistance functions of the standard
// types (t in °C, resistances in Ω) and the temperature range of the selected
// type. A NaN temperature gives a NaN resistance.
//
// Type codes: 0..3 Pt 1,385; 4..6 П 1,391; 7..9 М 1,426; 10..12 М 1,428;
// 13..15 Н 1,617; 16 Callendar–Van Dusen; 17 ITS-90.
class RtdNsx {
public:
    static void create();
    // Null before create().
    static RtdNsx *instance();

    RtdNsx();
    ~RtdNsx();
    RtdNsx(const RtdNsx &) = delete;
    RtdNsx &operator=(const RtdNsx &) = delete;

    void setDefaults();
    // Selects the type and its temperature range; the flag (reproduction or
    // measurement) does not change anything here.
    void setType(uchar type, bool reproduction = false);
    uchar type() const { return m_type; }
    long double temperatureMin() const { return m_temperatureMin; }
    long double temperatureMax() const { return m_temperatureMax; }

    // IEC 60751 platinum, W100 = 1,385.
    static long double resistancePt385(long double t, long double r0);
    // GOST 6651-2009 platinum, W100 = 1,391.
    static long double resistancePt391(long double t, long double r0);
    // GOST 6651-2009 copper, W100 = 1,426.
    static long double resistanceCu426(long double t, long double r0);
    // GOST 6651-2009 copper, W100 = 1,428.
    static long double resistanceCu428(long double t, long double r0);
    // GOST 6651-2009 nickel, W100 = 1,617.
    static long double resistanceNi617(long double t, long double r0);
    // Callendar–Van Dusen with A, B, C of the process-wide instance (NaN without it).
    static long double resistanceCvd(long double t, long double r0);
    // ITS-90 standard platinum thermometer with this set's deviation
    // coefficients (a1..d1 and W Al above 0.01 °C, a2 and b2 below); rtt is
    // its resistance at the water triple point.
    long double resistanceIts90(long double t, long double rtt) const;

    ParameterDouble *prR0;
    ParameterDouble *prA;
    ParameterDouble *prB;
    ParameterDouble *prC;
    ParameterDouble *prRtt;
    ParameterDouble *prWal;
    ParameterDouble *prA1;
    ParameterDouble *prB1;
    ParameterDouble *prC1;
    ParameterDouble *prD1;
    ParameterDouble *prA2;
    ParameterDouble *prB2;
    ParameterString *cvdCaption;
    ParameterString *cvdPositiveFormula;
    ParameterString *cvdNegativeFormula;
    ParameterString *its90Caption;
    ParameterString *its90PositiveFormula;
    ParameterString *its90NegativeFormula;

private:
    uchar m_type = 255;
    long double m_temperatureMin = 0;
    long double m_temperatureMax = 0;
};

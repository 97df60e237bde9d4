/*
 * Keeps the parameters that map an electrical signal range to a range of a physical quantity, and
 * holds the signal limits in step with the chosen unit and mode. A change of unit takes effect
 * only through applySignalType(), which setMode() and copyFrom() also call; it remembers the last
 * unit and mode applied and does nothing while they are the same. isCurrentMeasure() and
 * inputKind() answer from that applied state, not from the unit parameter. The temperature
 * conversions at the end are independent of the class and go through Celsius.
 */
#include "metrology/SignalScale.h"

#include "framework/GlobalTexts.h"
#include "framework/ProtocolDataLists.h"

#include <QObject>

#include <cmath>
#include <limits>

namespace {

const long double kNaN = std::numeric_limits<long double>::quiet_NaN();

// These codes are written to prInpUnits and compared with its value, so they cannot be renumbered
// here alone.
enum Units : uchar { UnitsMilliampere = 1, UnitsMillivolt = 2, UnitsVolt = 3, UnitsOhm = 5, UnitsHertz = 6 };

const QList<EnumItem> *unitsList(int mode)
{
    static const QList<EnumItem> none;
    GlobalTexts *texts = GlobalTexts::instance();
    // The static empty list gives the parameter a valid address that outlasts it even when the
    // texts do not exist yet.
    if (!texts)
        return &none;
    if (mode == 2)
        return &texts->listSignalUnits24V;
    if (mode == 3)
        return &texts->listSignalUnitsReproduce;
    return &texts->listSignalUnitsMeasure;
}

// min and max bound what may be entered in either limit; lo and hi are the limits set when the
// unit is applied.
struct InputRange {
    double min, max, lo, hi;
};

InputRange inputRange(int units, bool reproduction)
{
    switch (units) {
    case UnitsMilliampere:
        // Reproducing allows 0..25 mA and measuring -100..100 mA, yet both start with limits of 4
        // and 20.
        return reproduction ? InputRange{0, 25, 4, 20} : InputRange{-100, 100, 4, 20};
    case UnitsMillivolt:
        return reproduction ? InputRange{-100, 1000, 0, 100} : InputRange{-300, 300, 0, 100};
    case UnitsVolt:
        return reproduction ? InputRange{0, 12, 0, 10} : InputRange{0, 60, 0, 10};
    case UnitsOhm:
        return InputRange{0, 4000, 0, 4000};
    case UnitsHertz:
        return reproduction ? InputRange{0.03, 50000, 0.03, 50000} : InputRange{0, 50000, 0, 50000};
    default:
        return InputRange{0, 0, 0, 0};
    }
}

} // namespace

SignalScale::SignalScale()
{
    const uchar own = HParameter::FlagOwnName;
    ProtocolDataLists *lists = ProtocolDataLists::instance();
    prInpUnits = new ParameterEnum(QObject::tr("Единицы измерения"), unitsList(0), own);
    prInpLevelLo = new ParameterDouble(QObject::tr("Нижний предел"), -1000, 1000, own);
    prInpLevelHi = new ParameterDouble(QObject::tr("Верхний предел"), -1000, 1000, own);
    prOutLevelLo = new ParameterDouble(QObject::tr("Нижний предел"), -9999999, 9999999, own);
    prOutLevelHi = new ParameterDouble(QObject::tr("Верхний предел"), -9999999, 9999999, own);
    prOutUnitsTxt =
        new ParameterStringEnum(QObject::tr("Единицы измерения"), lists ? lists->dataUnits : nullptr, own);
    signalHeading = new ParameterString(QObject::tr("Сигнал"), 0, own);
    quantityHeading = new ParameterString(QObject::tr("Физическая величина"), 0, own);
    signalHeading->setEditable(false);
    quantityHeading->setEditable(false);
    setDefaults();
}

SignalScale::~SignalScale()
{
    delete prInpUnits;
    delete prInpLevelLo;
    delete prInpLevelHi;
    delete prOutLevelLo;
    delete prOutLevelHi;
    delete prOutUnitsTxt;
    delete signalHeading;
    delete quantityHeading;
}

void SignalScale::setDefaults()
{
    prInpUnits->setValue(UnitsMillivolt);
    prInpLevelLo->setValue(0);
    prInpLevelHi->setValue(0);
    prOutLevelLo->setValue(0);
    prOutLevelHi->setValue(100);
}

void SignalScale::setMode(uchar mode)
{
    // Leaving early keeps the user's unit and limits when the same mode is set again.
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Mode 1 works in milliamperes only, so the unit is forced and locked; the other known modes
    // unlock it again. The list is replaced before the value so that the value is chosen from the
    // new items.
    if (mode == 1) {
        prInpUnits->setItems(unitsList(0));
        prInpUnits->setValue(UnitsMilliampere);
        prInpUnits->setEditable(false);
    } else if (mode == 0 || mode == 2 || mode == 3) {
        prInpUnits->setItems(unitsList(mode));
        prInpUnits->setEditable(true);
    }
    applySignalType();
}

void SignalScale::applySignalType()
{
    const uchar units = prInpUnits->value();
    // The mode is part of the comparison because the same unit has other bounds in mode 3. While
    // neither has changed, limits the user typed are left alone.
    if (units == m_appliedKind && m_mode == m_appliedMode)
        return;
    m_appliedKind = units;
    m_appliedMode = m_mode;
    const InputRange r = inputRange(units, m_mode == 3);
    // Ranges go before values: otherwise 4000 Ω, for example, would be written while the bounds of
    // the previous unit, such as 0..25 mA, still stood.
    prInpLevelLo->setRange(r.min, r.max);
    prInpLevelHi->setRange(r.min, r.max);
    prInpLevelLo->setValue(r.lo);
    prInpLevelHi->setValue(r.hi);
}

void SignalScale::copyFrom(const SignalScale &other)
{
    // The input unit and the mode are not copied. The copied signal limits survive the final call
    // only if this object's own unit and mode have already been applied; otherwise that call puts
    // in the unit's starting limits.
    prInpLevelLo->setValue(other.prInpLevelLo->value());
    prInpLevelHi->setValue(other.prInpLevelHi->value());
    prOutLevelLo->setValue(other.prOutLevelLo->value());
    prOutLevelHi->setValue(other.prOutLevelHi->value());
    prOutUnitsTxt->setString(other.prOutUnitsTxt->value());
    applySignalType();
}

bool SignalScale::isCurrentMeasure() const
{
    // Mode 1 also uses milliamperes but does not count here.
    return m_appliedKind == UnitsMilliampere && m_mode == 0;
}

bool SignalScale::hasParameter(HParameter *p) const
{
    // The two headings are left out, so they give false, as does a null pointer.
    return p && (p == prInpUnits || p == prInpLevelLo || p == prInpLevelHi || p == prOutLevelLo ||
                 p == prOutLevelHi || p == prOutUnitsTxt);
}

int SignalScale::inputKind() const
{
    switch (m_appliedKind) {
    case UnitsMilliampere:
        return 6;
    case UnitsMillivolt:
        return 10;
    case UnitsVolt:
        return 8;
    case UnitsOhm:
        // The upper limit alone decides: 500 Ω still gives 2, while the starting limit of 4000 Ω
        // gives 3.
        return prInpLevelHi->value() <= 500 ? 2 : 3;
    case UnitsHertz:
        return 13;
    default:
        return 12;
    }
}

long double toCelsius(long double x, int code)
{
    // Code 0 is Celsius, 1 Kelvin and 2 Fahrenheit, the same as in fromCelsius(): 212 with code 2
    // gives 100.
    switch (code) {
    case 0:
        return x;
    case 1:
        return x - 273.15L;
    case 2:
        return (x - 32.0L) / 1.8L;
    default:
        return kNaN;
    }
}

long double fromCelsius(long double x, int code)
{
    switch (code) {
    case 0:
        return x;
    case 1:
        return x + 273.15L;
    case 2:
        return x * 1.8L + 32.0L;
    default:
        return kNaN;
    }
}

long double convertTemperature(long double x, int from, int to)
{
    // From code 2 to code 1, 212 becomes 100 and then 373.15. An unknown code on either side gives
    // NaN, since NaN passes through the second step unchanged.
    return fromCelsius(toCelsius(x, from), to);
}

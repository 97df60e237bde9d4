// Automatic procedures of the measurement ranges: current I 25/100 мА and
// voltage U 12/60 В and U 78/300 мВ, fed by the comparator, the auxiliary
// calibrator or the user.

#include "calibration/CalibrationPoint.h"
#include "calibration/FlukeHandler.h"
#include "calibration/KR70Handler.h"
#include "framework/ValueText.h"

#include <cmath>

using Model = CalibrationModelAccess;

namespace {

// One step of a range check.
struct CheckStep {
    // The one member without a default, so `CheckStep s{CheckStep::Point}` sets the kind and
    // leaves the rest at their defaults; the helpers below then fill in just what their kind uses.
    enum Kind { Point, Heading, Fluke, Polarity } kind;
    double nominal = 0;    // Point (Iu when `upperCurrent`)
    double toleranceA = 0; // Point
    double toleranceB = 0; // Point
    const char *text = ""; // Heading
    int arg = 0;           // Fluke range, Polarity 1 direct / 0 reverse
    // Makes calibrateMeasurement() ignore `nominal` and take the current worked out for the run.
    bool upperCurrent = false;
    // Read together with `upperCurrent` only; ordinary points carry the sign in `nominal` itself.
    bool negative = false;
};

// Both tolerances are absolute, in the unit of `nominal`. `a` is compared first, so it must not
// exceed `b`, or the second class could never be reached.
CheckStep point(double nominal, double a, double b)
{
    CheckStep s{CheckStep::Point};
    s.nominal = nominal;
    s.toleranceA = a;
    s.toleranceB = b;
    return s;
}

// Keeps 0 as the nominal because the table is built once, while the top current depends on the
// settings of each run.
CheckStep iu(bool negative, double a, double b)
{
    CheckStep s = point(0, a, b);
    s.upperCurrent = true;
    s.negative = negative;
    return s;
}

CheckStep heading(const char *text)
{
    CheckStep s{CheckStep::Heading};
    s.text = text;
    return s;
}

// The current tables use it in pairs: range 2 just before the zero point, range 3 right after it.
CheckStep fluke(int range)
{
    CheckStep s{CheckStep::Fluke};
    s.arg = range;
    return s;
}

CheckStep polarity(bool direct)
{
    CheckStep s{CheckStep::Polarity};
    s.arg = direct ? 1 : 0;
    return s;
}

struct MeasureRange {
    const char *heading;
    int flukeRange; // -1: none of its own
    uchar signalKind;
    uchar range;
    double nominal; // Iu for the upper current range
    // Top point of the thermal path. It may differ from `nominal`: the 78 мВ range uses 77.5.
    double thermoPoint;
    bool upperCurrent;
    double band;
    QList<CheckStep> check; // the first heading and point first
};

// Index: procedure (0 current, 1 volt, 2 millivolt), then 0 lower, 1 upper range.
const MeasureRange &measureRange(int which, int upper)
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // returned reference. In each list the first point comes before any reverse polarity step,
    // which lets a simplified run stop after it with the direct polarity still set.
    static const MeasureRange ranges[3][2] = {
        {{"Измерение I 25 мА",
          -1,
          2,
          3,
          25,
          25,
          false,
          10.0,
          {heading("U 25 мА, прямая полярность"), point(25, 0.0007, 0.00105), point(12.5, 0.00045, 0.00068),
           fluke(2), point(0, 0.0002, 0.0003), fluke(3), heading("U 25 мА, обратная полярность"),
           polarity(false), point(-25, 0.0007, 0.00105), point(-12.5, 0.00045, 0.00068), polarity(true)}},
         {"Измерение I 100 мА",
          -1,
          2,
          4,
          100,
          100,
          true,
          20.0,
          {heading("U 100 мА, прямая полярность"), iu(false, 0.011, 0.0165), point(50, 0.006, 0.009),
           fluke(2), point(0, 0.001, 0.0015), fluke(3), heading("U 100 мА, обратная полярность"),
           polarity(false), iu(true, 0.011, 0.0165), point(-50, 0.006, 0.009), polarity(true)}}},
        {{"Измерение U 12 В",
          4,
          3,
          3,
          12,
          12,
          false,
          5.0,
          {heading("U 12 В"), point(12, 0.00092, 0.0016), point(6, 0.00056, 0.001),
           point(0, 0.0002, 0.0004)}},
         {"Измерение U 60 В",
          5,
          3,
          4,
          60,
          60,
          false,
          5.0,
          {heading("U 60 В"), point(60, 0.0035, 0.0035), point(30, 0.002, 0.002), point(0, 0.0005, 0.0005)}}},
        {{"Измерение U 78 мВ",
          2,
          3,
          1,
          78,
          77.5,
          false,
          5.0,
          {heading("U 78 мВ, прямая полярность"), point(78, 0.00456, 0.00634), point(39, 0.00378, 0.00517),
           point(0, 0.003, 0.004), heading("U 78 мВ, обратная полярность"), polarity(false),
           point(-78, 0.00456, 0.00634), point(-39, 0.00378, 0.00517), polarity(true)}},
         {"Измерение U 300 мВ",
          3,
          3,
          2,
          300,
          300,
          false,
          5.0,
          {heading("U 300 мВ, прямая полярность"), point(300, 0.018, 0.019), point(150, 0.0105, 0.0115),
           point(0, 0.003, 0.004), heading("U 300 мВ, обратная полярность"), polarity(false),
           point(-300, 0.018, 0.019), point(-150, 0.0105, 0.0115)}}},
    };
    return ranges[which][upper];
}

} // namespace

bool FlukeHandler::calibrateCurrentMeasurement()
{
    return calibrateMeasurement(0);
}

bool FlukeHandler::calibrateVoltMeasurement()
{
    return calibrateMeasurement(1);
}

bool FlukeHandler::calibrateMillivoltMeasurement()
{
    return calibrateMeasurement(2);
}

// Top current of the 100 мА range. The emulation setting counts only without the auxiliary
// reference and with value source 2; in the other cases the result is 100.
double FlukeHandler::upperCurrent() const
{
    if (auxiliaryReference.load() || valueSource() != 2)
        return 100;
    // Mode 1, for example, gives 99, and the two `iu` steps of the check then become 99 and -99,
    // while the points at 50 and -50 stay as they are in the table.
    switch (m_settings.navuEmulIMode) {
    case 0:
        return 25;
    case 1:
        return 99;
    case 2:
        return 80;
    default:
        return 100;
    }
}

// Triggers a measurement in the device, lets the driver action run and takes the result from the
// model. `*value` is overwritten even when the reading is not finite, so callers must go by the
// return value.
bool FlukeHandler::readCalibratorValue(double *value)
{
    if (!pressButton(8, 190000))
        return false;
    if (!runDriverAction(15, 10000) || !checkCalibrationMode())
        return false;
    *value = modelField(Model::MeasuredValue);
    showResult(tr("Измеренное значение НАВУ: %1 %2").arg(numberText(*value, decimals), unitsText()));
    // A value that is no number is no reading.
    if (!std::isfinite(*value)) {
        showError(tr("Ошибка обмена с НАВУ!"));
        result = 1;
        return false;
    }
    return true;
}

// Compares the device reading with a reference and reports the class of the deviation. A point
// outside both tolerances still returns true, so the remaining points are measured; false means
// that the procedure itself could not go on.
bool FlukeHandler::checkMeasuredPoint(CalibrationPoint *point, double nominal, double toleranceA,
                                      double toleranceB, bool setSource, bool useFluke)
{
    // The source gets the magnitude alone. For a negative point the caller must already have
    // reversed the polarity, as the Polarity steps do.
    if (setSource && !setSourceValue(std::fabs(nominal)))
        return false;
    double r = std::fabs(nominal);
    bool negative = nominal < 0;
    // With the meter, its stable reading replaces the nominal as the reference, sign included, so
    // an inexact source does not count as an error of the device.
    if (useFluke) {
        double m = 0;
        if (!waitStable(&m, point, nominal))
            return false;
        r = std::fabs(m);
        negative = m < 0;
    }
    if (!pressButton(8, 190000) || !runDriverAction(15, 10000) || !checkCalibrationMode())
        return false;
    const double v = modelField(Model::MeasuredValue);
    showResult(tr("Измеренное значение НАВУ: %1 %2").arg(numberText(v, decimals), unitsText()));
    // This must precede the classification: a NaN fails both comparisons below and would be
    // reported as an ordinary point out of tolerance.
    if (!std::isfinite(v)) {
        showError(tr("Ошибка обмена с НАВУ!"));
        result = 1;
        return false;
    }
    const double s = negative ? -r : r;
    // For the 12 В point with a reference of 11.9995 and a reading of 12.0008, d is 0.0013: above
    // 0.00092 but within 0.0016, so the point gets verdict B.
    const double d = v - s;
    if (std::fabs(d) <= toleranceA) {
        reportPoint(3, verdictA, nominal, d, s, point);
    } else if (std::fabs(d) <= toleranceB) {
        outsideClassA = true;
        point->outsideA = true;
        reportPoint(3, verdictB, nominal, d, s, point);
    } else {
        // Flags are only raised here, never lowered, so one bad point marks the whole check;
        // calibrateMeasurement() clears them before the first point.
        outsideClassB = true;
        point->outsideB = true;
        reportPoint(1, verdictNone, nominal, d, s, point);
    }
    return true;
}

// Common body of the three procedures. After the setup, the thermal path does its own measurements
// and returns; otherwise the optional calibration comes first, then the optional check, then
// saving and records. `which` indexes the tables below and measureRange().
bool FlukeHandler::calibrateMeasurement(int which)
{
    static const char *const units[3] = {"мА", "В", "мВ"};
    static const uchar modes[3] = {2, 0, 1};
    static const double scales[3] = {1.0, 1.0, 1000.0};
    static const int totals[3] = {85, 57, 85};
    static const uchar customActions[3] = {3, 1, 1};
    const bool current = which == 0;

    if (!checkConnection())
        return false;
    setUnits(modes[which], tr(units[which]), scales[which]);
    beginProgress(totals[which]);
    // The current ranges have no Fluke range of their own, so the loops below rely on range 3
    // being selected here and restored after each excursion to range 2.
    if (current && !configureFluke(3))
        return false;
    // Must come before the limits, the top current and the calibration and check switches below,
    // which are read from m_settings.
    inGui([this] {
        updatePorts();
        takeSettings();
    });
    const bool aux = auxiliaryReference.load();
    if (!aux && !askCustomAction(customActions[which]))
        return false;
    if (valueSource() == 1 && kr70)
        kr70->setPortName(m_settings.mk70Port);

    // Worked out once, so that calibration, check and thermal path all use the same top current.
    const double iuValue = upperCurrent();
    // Index 0 is the lower range, 1 the upper. Each point lives through the whole run: calibration
    // fills its row, the check adds its flags, and the records are queued from it at the end.
    CalibrationPoint points[2];
    for (int upper = 0; upper < 2; ++upper) {
        const MeasureRange &r = measureRange(which, upper);
        CalibrationPoint &p = points[upper];
        p.row.device = r.signalKind;
        p.row.signal = r.range;
        p.band = r.band;
        if (current) {
            // Without the auxiliary reference the limits are divided by R, which must not be zero.
            // With R = 10 and value source 1, the lower range gets 0.0007 / 10 = 0.00007 and the
            // upper 0.002 / 10 = 0.0002, the same as with the auxiliary reference.
            const double R = m_settings.currentReffR;
            if (aux)
                p.stabilityLimit = upper ? 0.0002 : 0.00007;
            else if (valueSource() == 1)
                p.stabilityLimit = (upper ? 0.002 : 0.0007) / R;
            else
                p.stabilityLimit = (upper ? 0.0005 : 0.0003) / R;
        } else if (which == 1) {
            p.stabilityLimit = upper ? 0.00005 : 0.00003;
        } else {
            p.stabilityLimit = 0.0005;
        }
    }
    auto nominalOf = [&](const MeasureRange &r) { return r.upperCurrent ? iuValue : r.nominal; };
    auto thermoPointOf = [&](int upper) {
        const MeasureRange &r = measureRange(which, upper);
        if (r.upperCurrent)
            return iuValue;
        // With value source 2 the 60 В range is taken at 12 instead of 60.
        if (which == 1 && upper == 1 && valueSource() == 2)
            return 12.0;
        return r.thermoPoint;
    };
    // The switches named after the resistance ranges select the lower and upper measurement range
    // here.
    auto rangeOn = [&](int upper) { return upper ? useR4000.load() : useR500.load(); };

    if (thermalPath()) {
        for (int upper = 1; upper >= 0; --upper) {
            // Only the current procedure honours the switches on this path; the voltage procedures
            // go through both ranges.
            if (current && !rangeOn(upper))
                continue;
            const MeasureRange &r = measureRange(which, upper);
            CalibrationPoint *p = &points[upper];
            const double top = thermoPointOf(upper);
            showResult(tr(r.heading));
            if (!current && !configureFluke(uchar(r.flukeRange)))
                return false;
            if (!prepareRange(r.signalKind, r.range, false, 0) || !startThermoCorrection())
                return false;
            // Zero current is measured on Fluke range 2 and the top point on range 3, hence the
            // switch back before the source is raised.
            if (current && !configureFluke(2))
                return false;
            if (!setSourceValue(0) || !measureThermoStep(p, 0.0, true))
                return false;
            if (current && !configureFluke(3))
                return false;
            if (!setSourceValue(top) || !measureThermoStep(p, top, true) || !finishThermoCorrection() ||
                !resetSource())
                return false;
        }
        if (current) {
            if (!simplified.load() &&
                (!queueRecord(&points[0]) || !queueRecord(&points[1]) || !writeRecords()))
                return false;
            askFinished();
            return true;
        }
        // Queued in the order of measurement, upper range first, and also in a simplified run,
        // unlike the current above.
        if (!queueRecord(&points[1]) || !queueRecord(&points[0]) || !writeRecords())
            return false;
        if (aux)
            return true;
        return askFinished();
    }

    // The volt tables have no polarity steps; the other two start from the direct polarity, which
    // their first points assume.
    if (which != 1 && !setPolarity(true))
        return false;
    const bool calib = m_settings.activeCalib != 0;
    const bool check = m_settings.activeCheck != 0;
    const bool simple = simplified.load();
    if (calib) {
        // Current: I 25 then I 100; voltage: the upper range first.
        const int order[2] = {current ? 0 : 1, current ? 1 : 0};
        for (int upper : order) {
            if (!rangeOn(upper))
                continue;
            const MeasureRange &r = measureRange(which, upper);
            CalibrationPoint *p = &points[upper];
            const double nominal = nominalOf(r);
            showResult(tr(r.heading));
            if (!resetSource())
                return false;
            if (r.flukeRange >= 0 && !configureFluke(uchar(r.flukeRange)))
                return false;
            if (!prepareRange(r.signalKind, r.range, false, 0))
                return false;
            // `m` is the reference that gets written to the device. `v` only proves that the
            // device gives a finite reading; the value kept in the row comes from the model later.
            double m = 0, v = 0;
            if (!setSourceValue(nominal) || !waitStable(&m, p, nominal) || !readCalibratorValue(&v))
                return false;
            showInfo(tr("Запись значения Fluke в НАВУ..."));
            if (!setModelField(Model::EtalonValue, m) || !writeSet({Model::EtalonValue}))
                return false;
            // The reference has to be written before button 9 is pressed, and the coefficient is
            // taken from the model only after the driver action and the mode check succeed.
            if (!pressButton(9, 10000) || !runDriverAction(15, 10000) || !checkCalibrationMode())
                return false;
            double coefficient = NAN;
            // One access to the model copies all three values, so the row holds a matching set.
            withModel([&](Model *model) {
                coefficient = model->field(Model::Coefficient);
                p->row.coeff = coefficient;
                p->row.valEtal = model->field(Model::EtalonValue);
                p->row.valMeas = model->field(Model::MeasuredValue);
            });
            showResult(tr("Коэффициент: %1").arg(numberText(coefficient, decimals)));
        }
    }
    if (!resetSource())
        return false;
    if (check) {
        showResult(tr("Проверка значений точек..."));
        outsideClassA = false;
        outsideClassB = false;
        for (int upper = 0; upper < 2; ++upper) {
            if (!rangeOn(upper))
                continue;
            const MeasureRange &r = measureRange(which, upper);
            CalibrationPoint *p = &points[upper];
            if (r.flukeRange >= 0 && !configureFluke(uchar(r.flukeRange)))
                return false;
            if (!prepareRange(r.signalKind, r.range, false, 0))
                return false;
            // Counts points, not steps: headings, Fluke ranges and polarity changes leave it true.
            bool first = true;
            for (const CheckStep &s : r.check) {
                if (s.kind == CheckStep::Heading) {
                    showResult(tr(s.text));
                } else if (s.kind == CheckStep::Fluke) {
                    if (!configureFluke(uchar(s.arg)))
                        return false;
                } else if (s.kind == CheckStep::Polarity) {
                    if (!setPolarity(s.arg != 0))
                        return false;
                } else {
                    // With a top current of 80, `iu(true, ...)` gives -80: the source is set to 80
                    // and the reversed polarity supplies the sign.
                    const double nominal = s.upperCurrent ? (s.negative ? -iuValue : iuValue) : s.nominal;
                    if (!checkMeasuredPoint(p, nominal, s.toleranceA, s.toleranceB, true, true))
                        return false;
                    // A simplified run checks the first point only.
                    if (first && simple)
                        break;
                    first = false;
                }
            }
            if (!resetSource())
                return false;
        }
        showVerdict();
    }
    // The verdict does not matter here: coefficients are saved even if points were out of
    // tolerance, but not if a step of the check failed.
    if (calib && !saveCoefficients())
        return false;
    // Records need a full check; a simplified run or a calibration alone goes straight to the
    // closing question.
    if (check && !simple && (!queueRecord(&points[0]) || !queueRecord(&points[1]) || !writeRecords()))
        return false;
    return askFinished();
}

// Automatic procedures of the resistance ranges: the emulated resistances
// R 500, R 2000 and R 4000 Ом with their polarity offsets, and the four-wire
// measurement ranges R4 500 and R4 4000 Ом against reference resistors.

#include "calibration/CalibrationPoint.h"
#include "calibration/FlukeHandler.h"
#include "framework/ValueText.h"

#include <QVector>

#include <algorithm>
#include <cmath>
#include <functional>

using Model = CalibrationModelAccess;

namespace {

// One emulated-resistance range.
struct EmulatedRange {
    // The blank matters because computeOffsetCodes puts the LO and HI texts straight after this
    // name and adds no separator of its own.
    const char *name; // ends with a blank
    // Limit in ohms that waitStable gives its statistics buffer to decide that the readings have
    // settled, when Fluke is the reference.
    double stability;
    double stabilityAux; // with the auxiliary reference
    // Half-width in ohms of the window around the nominal in which waitStable accepts a settled
    // mean. For R 500 at 500 that is 450 to 550.
    double band;
    double lo, hi; // nominals of the calibration points
    // Largest difference in ohms between direct and reverse polarity that still needs no offset
    // code. checkOffsets uses the same limit to judge the result after compensation.
    double offsetLimit;
    // Turns a polarity difference into an offset code. For R 500 a difference of 0.004 Ом gives
    // 0.004 * 417000 = 1668.
    double codesPerOhm;
    const char *direct;  // heading in direct polarity
    const char *reverse; // heading in reverse polarity
};

// The position in this table is also the signal type given to prepareRange, the signal stored in
// the record and the index into emulatedChecks, so the order of the rows must not change on its
// own.
const EmulatedRange kEmulated[3] = {
    {"R 500 ", 0.001, 0.003, 50.0, 0, 500, 0.002, 417000, "R 500, прямая полярность",
     "R 500, обратная полярность"},
    {"R 2000 ", 0.005, 0.005, 200.0, 0, 2000, 0.01, 35714, "R 2000, прямая полярность",
     "R 2000, обратная полярность"},
    {"R 4000 ", 0.02, 0.02, 400.0, 2000, 4000, 0.03, 35714, "R 4000, прямая полярность",
     "R 4000, обратная полярность"},
};

// One point of the final check. The two tolerances are absolute, in ohms, and go to
// checkReproducedPoint in the order A, B, with A the tighter one.
struct ResistanceCheck {
    double nominal;
    double toleranceA;
    double toleranceB;
    bool full; // skipped in a simplified run
};

// The index is the row of kEmulated, 0 to 2, and is not range-checked here. The lists are static,
// so the returned reference stays valid after the call.
const QList<ResistanceCheck> &emulatedChecks(int range)
{
    static const QList<ResistanceCheck> checks[3] = {
        {{0, 0.009, 0.015, false},
         {25, 0.009, 0.015, true},
         {250, 0.009, 0.015, true},
         {500, 0.009, 0.015, false}},
        {{0, 0.05, 0.07, false}, {200, 0.06, 0.08, true}, {1990, 0.13, 0.17, false}},
        {{2000, 0.13, 0.17, false}, {4000, 0.21, 0.27, false}},
    };
    return checks[range];
}

// Nearest integer, halves away from zero, as a 32-bit code.
qint32 roundedCode(double x)
{
    // std::round takes 2.5 to 3 and -2.5 to -3, so a difference and its opposite give codes of
    // equal size.
    const double r = std::round(x);
    // The range is tested before the cast, because converting a double that does not fit into
    // qint32 is undefined. The negated form also lets NaN in here; since NaN > 0 is false, it ends
    // as the lowest code.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return r > 0 ? 2147483647 : -2147483647 - 1;
    return qint32(r);
}

} // namespace

// ---------------------------------------------------------------- emulated resistance

void FlukeHandler::computeOffsetCodes(CalibrationPoint *point, double limit, double codesPerOhm)
{
    // The four values are laid out as direct LO, reverse LO, direct HI, reverse HI. Both polarity
    // passes must have filled them before this method is called.
    const double dLo = point->values[0] - point->values[1];
    const double dHi = point->values[2] - point->values[3];
    // A difference equal to the limit or below it leaves the offset code of the point as it was;
    // just a larger one replaces it.
    if (std::fabs(dLo) > limit)
        point->offsetCodeLo = roundedCode(dLo * codesPerOhm);
    if (std::fabs(dHi) > limit)
        point->offsetCodeHi = roundedCode(dHi * codesPerOhm);
    showResult(point->name + tr("LO прямая: %1 обратная: %2 смещение: %3")
                                 .arg(numberText(point->values[0], 3), numberText(point->values[1], 3))
                                 .arg(point->offsetCodeLo));
    showResult(point->name + tr("HI прямая: %1 обратная: %2 смещение: %3")
                                 .arg(numberText(point->values[2], 3), numberText(point->values[3], 3))
                                 .arg(point->offsetCodeHi));
}

// Makes the offset code of one range end the active one. The button numbers are those of
// pressButton: 3 takes the LO code, 4 the HI code, and another number fails before the model or
// the device is touched.
bool FlukeHandler::applyOffsetCode(CalibrationPoint *point, uchar button)
{
    int code = 0;
    if (button == 3)
        code = point->offsetCodeLo;
    else if (button == 4)
        code = point->offsetCodeHi;
    else
        return false;
    if (!setModelField(Model::OffsetCode, code) || !writeSet({Model::OffsetCode}))
        return false;
    // The pause comes after the write and before the caller presses the button, so the measurement
    // does not begin on a code just sent. A stop during the pause fails the step.
    return waitMs(2000, 100);
}

// Judges what is left of the polarity difference once the codes are in use. Both ends are examined
// even if the first one fails, so the user sees a message for each end in one go.
bool FlukeHandler::checkOffsets(CalibrationPoint *point, double limit)
{
    bool within = true;
    const double differences[2] = {point->values[0] - point->values[1], point->values[2] - point->values[3]};
    const char *const sides[2] = {" LO", " HI"};
    for (int k = 0; k < 2; ++k) {
        const double d = differences[k];
        const QString name = point->name + QLatin1String(sides[k]);
        // A NaN difference makes this comparison false and is therefore reported as an error, like
        // one over the limit.
        if (std::fabs(d) <= limit) {
            showInfo(tr("Проверка смещения %1 успешно завершена").arg(name));
        } else {
            within = false;
            showError(tr("Ошибка - требуется ручная установка смещения для %1 (|%2| > %3)!")
                          .arg(name, numberText(d, 6), numberText(limit, 6)));
        }
    }
    // The record takes the direct-polarity values and both codes whatever the verdict, because the
    // user may choose to go on with an offset over the limit.
    point->row.valLo = point->values[0];
    point->row.valHi = point->values[2];
    point->row.shiftLo = point->offsetCodeLo;
    point->row.shiftHi = point->offsetCodeHi;
    return within;
}

// Measures the lower and then the upper end of the prepared range in one polarity. With compensate
// set, the code of each end is written before that end is reproduced, so the reading already
// includes it. The first failure or stop ends the sequence.
bool FlukeHandler::measureResistanceRange(CalibrationPoint *point, double lo, double hi, bool reverse,
                                          bool compensate)
{
    // Direct polarity fills values[0] and values[2], reverse fills values[1] and values[3]. A
    // repeated pass overwrites the earlier readings of its own polarity and leaves the others
    // alone.
    double *readLo = &point->values[reverse ? 1 : 0];
    double *readHi = &point->values[reverse ? 3 : 2];
    if (compensate && !applyOffsetCode(point, 3))
        return false;
    if (!pressButton(3, 10000) || !waitStable(readLo, point, lo))
        return false;
    if (compensate && !applyOffsetCode(point, 4))
        return false;
    return pressButton(4, 10000) && waitStable(readHi, point, hi);
}

// The meter's ohms range, or with the auxiliary reference its signal (R 500
// on the meter's range 0, R 4000 on its range 1).
bool FlukeHandler::selectResistanceMeter(int range)
{
    // Both calls can stand in one chain because each returns true without acting when the other
    // kind of reference is in use: configureFluke with the auxiliary one, setAuxiliaryMode without
    // it.
    return configureFluke(uchar(range)) && setAuxiliaryMode(range == 0 ? 2 : 3);
}

// Runs either the thermal branch, which ends the procedure early, or the normal one: measure both
// polarities with cleared offsets, compute and write the codes, measure again, write the end
// values, check the points, save. Calibration and check can be switched on separately, and a false
// from a step ends the whole run.
bool FlukeHandler::calibrateResistanceReproduction()
{
    if (!checkConnection())
        return false;
    setUnits(0, tr("Ом"), 1.0);
    beginProgress(242);
    if (!selectResistanceMeter(0))
        return false;
    const bool aux = auxiliaryReference.load();
    CalibrationPoint points[3];
    // The points are prepared for the three ranges whether they are switched on or not, since the
    // thermal branch uses R 500 and R 4000 without looking at the switches.
    for (int k = 0; k < 3; ++k) {
        const EmulatedRange &r = kEmulated[k];
        CalibrationPoint &p = points[k];
        p.stabilityLimit = aux ? r.stabilityAux : r.stability;
        p.band = r.band;
        p.name = QString::fromUtf8(r.name);
        p.row.device = 1;
        p.row.signal = uchar(k);
    }

    // Thermal correction covers R 500 and R 4000 only, each at two points between
    // startThermoCorrection and finishThermoCorrection. The two measureThermoStep calls are part
    // of the step count: each one moves the device one step on.
    if (thermalPath()) {
        CalibrationPoint *r500 = &points[0];
        CalibrationPoint *r4000 = &points[2];
        if (!configureFluke(0) || !setAuxiliaryMode(2))
            return false;
        showResult(tr("R 500"));
        if (!prepareRange(1, 0, false, 0) || !startThermoCorrection() ||
            !measureThermoStep(r500, 0.0, true) || !measureThermoStep(r500, 500.0, true) ||
            !finishThermoCorrection())
            return false;
        showResult(tr("R 4000"));
        // R 4000 needs two meter ranges: range 0 for the zero point and range 1 for 4000 Ом. The
        // auxiliary reference is still in mode 2 from R 500 at the zero point and goes to mode 3
        // for the upper one.
        if (!prepareRange(1, 2, false, 0) || !startThermoCorrection() || !configureFluke(0) ||
            !measureThermoStep(r4000, 0.0, true) || !configureFluke(1) || !setAuxiliaryMode(3) ||
            !measureThermoStep(r4000, 4000.0, true) || !finishThermoCorrection())
            return false;
        if (!queueRecord(r500) || !queueRecord(r4000) || !writeRecords())
            return false;
        return askFinished();
    }

    const QString directPrompt = tr("Переключите на прямую полярность и нажмите «Далее».");
    const QString reversePrompt = tr("Переключите на обратную полярность и нажмите «Далее».");
    if (!askUser(directPrompt, false))
        return false;
    // Copied once after the first prompt, so that each later phase works on the same set of
    // ranges. A range dropped halfway would leave codes computed from missing readings.
    const bool on[3] = {useR500.load(), useR2000.load(), useR4000.load()};
    const bool calib = m_settings.activeCalib != 0;
    const bool check = m_settings.activeCheck != 0;
    const bool simple = simplified.load();

    // One pass over the ranges on: heading, the meter's range for R 4000,
    // the range prepared, then `step` for it.
    auto pass = [&](bool reverse, bool clearOffsets, const std::function<bool(int)> &step) {
        for (int k = 0; k < 3; ++k) {
            if (!on[k])
                continue;
            const EmulatedRange &r = kEmulated[k];
            showResult(tr(reverse ? r.reverse : r.direct));
            // The meter stands in range 0 between ranges. R 4000 switches it to range 1 and line
            // by line back afterwards, so the next pass finds range 0 again for R 500 and R 2000.
            if (k == 2 && !selectResistanceMeter(1))
                return false;
            if (!prepareRange(1, uchar(k), clearOffsets, 0) || !step(k))
                return false;
            if (k == 2 && !selectResistanceMeter(0))
                return false;
        }
        return true;
    };
    // Builds the step for pass. The two flags are captured by value because the returned lambda
    // outlives this call; points is captured by reference since the readings must land in the
    // procedure's own array.
    auto measure = [&](bool reverse, bool compensate) {
        return [this, &points, reverse, compensate](int k) {
            return measureResistanceRange(&points[k], kEmulated[k].lo, kEmulated[k].hi, reverse, compensate);
        };
    };

    if (calib) {
        // Differences between the polarities with the offsets cleared.
        if (!pass(false, true, measure(false, false)) || !askUser(reversePrompt, false) ||
            !pass(true, false, measure(true, false)))
            return false;
        showResult(tr("Расчет смещения..."));
        for (int k = 0; k < 3; ++k) {
            if (on[k])
                computeOffsetCodes(&points[k], kEmulated[k].offsetLimit, kEmulated[k].codesPerOhm);
        }
        // The codes written, both polarities measured again with them.
        showResult(tr("Запись смещений и измерение..."));
        // Reverse polarity is measured first here because the switch still stands there after the
        // previous pass, which saves the user one changeover.
        for (int k = 0; k < 3; ++k) {
            if (!on[k])
                continue;
            CalibrationPoint &p = points[k];
            showResult(tr(kEmulated[k].reverse));
            if (!prepareRange(1, uchar(k), false, 0))
                return false;
            const bool set = changeModel([&](Model *m) {
                m->setField(Model::OffsetCodeLo, p.offsetCodeLo);
                m->setField(Model::OffsetCodeHi, p.offsetCodeHi);
            });
            // Both codes are written together for the range. measureResistanceRange then activates
            // them one at a time through the separate OffsetCode field.
            if (!set || !writeSet({Model::OffsetCodeLo, Model::OffsetCodeHi}) || !waitMs(2000, 100))
                return false;
            if (k == 2 && !selectResistanceMeter(1))
                return false;
            if (!measureResistanceRange(&p, kEmulated[k].lo, kEmulated[k].hi, true, true))
                return false;
            if (k == 2 && !selectResistanceMeter(0))
                return false;
        }
        if (!askUser(directPrompt, false))
            return false;
        // The direct readings taken now replace those made with cleared offsets, so values[0] and
        // values[2] used below belong to the compensated state.
        for (int k = 0; k < 3; ++k) {
            if (!on[k])
                continue;
            showResult(tr(kEmulated[k].direct));
            if (k == 2 && !selectResistanceMeter(1))
                return false;
            if (!prepareRange(1, uchar(k), false, 0) ||
                !measureResistanceRange(&points[k], kEmulated[k].lo, kEmulated[k].hi, false, true))
                return false;
            if (k == 2 && !selectResistanceMeter(0))
                return false;
        }
        bool within = true;
        // The loop does not stop at the first range over its limit, so the user gets the messages
        // of the other ranges too before deciding.
        for (int k = 0; k < 3; ++k) {
            if (on[k] && !checkOffsets(&points[k], kEmulated[k].offsetLimit))
                within = false;
        }
        // An offset over the limit does not end the run by itself. The user is asked, and only a
        // stop or a failed prompt leaves the procedure.
        if (!within) {
            if (!askCustomAction(4))
                return false;
            showError(tr("Продолжение с превышенным значением смещения..."));
        }
        showResult(tr("Запись калибровочных коэффициентов..."));
        for (int k = 0; k < 3; ++k) {
            if (!on[k])
                continue;
            CalibrationPoint &p = points[k];
            // The measuring loop ended on the last range that is on, so each range is selected
            // again before its end values are written.
            if (!prepareRange(1, uchar(k), false, 0) || !waitMs(2000, 100))
                return false;
            const bool set = changeModel([&](Model *m) {
                // The measured direct-polarity values, not the nominals, become the end values of
                // the range. With readings of 0.002 and 499.98 those two numbers are written.
                m->setField(Model::ValueLo, p.values[0]);
                m->setField(Model::ValueHi, p.values[2]);
            });
            if (!set || !writeSet({Model::ValueLo, Model::ValueHi}))
                return false;
        }
    }

    if (check) {
        showResult(tr("Проверка значений точек..."));
        // Cleared before the passes because showVerdict reads these flags at the end, and a result
        // from an earlier run must not count.
        outsideClassA = false;
        outsideClassB = false;
        auto checkPass = [&](bool reverse, bool skipFull) {
            return pass(reverse, false, [&](int k) {
                for (const ResistanceCheck &c : emulatedChecks(k)) {
                    // A simplified run keeps the points not marked full: 0 and 500 for R 500, 0
                    // and 1990 for R 2000, and both points of R 4000.
                    if (c.full && skipFull)
                        continue;
                    if (!checkReproducedPoint(&points[k], c.nominal, c.toleranceA, c.toleranceB))
                        return false;
                }
                return true;
            });
        };
        // No prompt is needed first: the polarity is direct here, either from the opening prompt
        // or from the last one of the calibration. A simplified run ends its check after this
        // pass.
        if (!checkPass(false, simple))
            return false;
        if (!simple && (!askUser(reversePrompt, false) || !checkPass(true, false)))
            return false;
        showVerdict();
    }
    // Saving comes after the check, so a stop or a failed step during the check leaves the new
    // coefficients out of non-volatile memory.
    if (calib && !saveCoefficients())
        return false;
    // Records are written for a full check only; a run with calibration alone or a simplified
    // check leaves none.
    if (check && !simple &&
        (!queueRecord(&points[0]) || !queueRecord(&points[1]) || !queueRecord(&points[2]) || !writeRecords()))
        return false;
    return askFinished();
}

// ---------------------------------------------------------------- four-wire measurement

bool FlukeHandler::calibrateResistanceMeasurement()
{
    if (!checkConnection())
        return false;
    setUnits(0, tr("Ом"), 1.0);
    const bool aux = auxiliaryReference.load();
    // Asked before the resistors are read below, because askCustomAction takes the settings anew
    // when the dialog has been answered.
    if (!aux && !askCustomAction(2))
        return false;
    // selectResistanceMeter would not do here: setAuxiliaryMode, which it calls, refuses a
    // procedure that is not a reproduction one when the auxiliary reference is used.
    if (!configureFluke(1))
        return false;

    // The measures: the reference resistors of the settings (sorted), or the
    // three the auxiliary calibrator emulates.
    QVector<double> measures;
    int countCode = -1;
    inGui([&] {
        const int code = prResPointCount->value();
        // The count is accepted only if the parameter's own list contains it. Otherwise countCode
        // stays -1 and up to six measures are taken, limited in both cases by the number of
        // resistor fields.
        for (const EnumItem &item : prResPointCount->itemList()) {
            if (item.code == code)
                countCode = code;
        }
        const int n = qMin(countCode >= 0 ? countCode : 6, int(resPoints.size()));
        for (int i = 0; i < n; ++i)
            measures.append(resPoints.at(i)->value());
    });
    if (aux)
        measures = {10, 490, 3990};
    else
        std::sort(measures.begin(), measures.end());
    // Five steps per measure plus 16 for the rest: four measures give 36. The fallback 46 is the
    // same sum for six.
    beginProgress(countCode >= 0 ? 5 * countCode + 16 : 46);

    // Runs parallel to measures, with the same index in both. The vector must not be resized
    // later, because r500 and r4000 point into it.
    QVector<CalibrationPoint> points(measures.size());
    int low = -1;  // the R 500 point
    int high = -1; // the R 4000 point
    for (int i = 0; i < measures.size(); ++i) {
        const double v = measures.at(i);
        CalibrationPoint &p = points[i];
        // The nominal is kept in values[2], from where the later steps take the value to set and
        // the reference to write.
        p.values[2] = v;
        p.stabilityLimit = v <= 510 ? 0.001 : 0.02;
        p.band = 5.0;
        // Picks the largest measure up to 510 Ом for R 500, and the next test the largest above
        // 510 and up to 4015 for R 4000. With 10, 490 and 3990 the choice is 490 and 3990.
        if (v <= 510 && (low < 0 || v > measures.at(low)))
            low = i;
        if (v > 510 && v <= 4015 && (high < 0 || v > measures.at(high)))
            high = i;
    }
    // Both points are required even if just one range is switched on, since the code below uses
    // both pointers without testing them.
    if (measures.isEmpty() || low < 0 || high < 0) {
        showError(tr("Градуировки с выбранным набором мер сопротивления невозможна!"));
        return false;
    }
    CalibrationPoint *r500 = &points[low];
    CalibrationPoint *r4000 = &points[high];
    r500->row.device = 3;
    r500->row.signal = 9;
    r4000->row.device = 3;
    r4000->row.signal = 10;
    const double smallest = *std::min_element(measures.begin(), measures.end());

    if (thermalPath()) {
        showResult(tr("Измерение R 500 Ом"));
        // Each range is corrected at the smallest measure and at its own upper point, for example
        // 10 and 490. The false argument skips the stabilisation, so the nominal of the resistor
        // itself serves as reference.
        if (!prepareRange(3, 9, false, 0) || !startThermoCorrection() || !setSourceValue(smallest) ||
            !measureThermoStep(r500, smallest, false) || !setSourceValue(r500->values[2]) ||
            !measureThermoStep(r500, r500->values[2], false) || !finishThermoCorrection() || !resetSource())
            return false;
        showResult(tr("Измерение R 4000 Ом"));
        if (!prepareRange(3, 10, false, 0) || !startThermoCorrection() || !setSourceValue(smallest) ||
            !measureThermoStep(r4000, smallest, false) || !setSourceValue(r4000->values[2]) ||
            !measureThermoStep(r4000, r4000->values[2], false) || !finishThermoCorrection() || !resetSource())
            return false;
        if (!queueRecord(r500) || !queueRecord(r4000) || !writeRecords())
            return false;
        return askFinished();
    }

    const bool calib = m_settings.activeCalib != 0;
    const bool check = m_settings.activeCheck != 0;
    const bool simple = simplified.load();
    if (calib) {
        struct Target {
            bool on;
            CalibrationPoint *point;
            uchar range;
            const char *heading;
        };
        const Target targets[2] = {{useR500.load(), r500, 9, "Измерение R 500 Ом"},
                                   {useR4000.load(), r4000, 10, "Измерение R 4000 Ом"}};
        for (const Target &t : targets) {
            if (!t.on)
                continue;
            const double nominal = t.point->values[2];
            showResult(tr(t.heading));
            double v = 0;
            // The source is reset before the range changes, so the previous resistance is no
            // longer applied while the device switches over.
            if (!resetSource() || !prepareRange(3, t.range, false, 0) || !setSourceValue(nominal) ||
                !readCalibratorValue(&v))
                return false;
            showInfo(tr("Запись значения Fluke в НАВУ..."));
            // The nominal must be in the device before button 9, which computes the coefficient
            // from it.
            if (!setModelField(Model::EtalonValue, nominal) || !writeSet({Model::EtalonValue}))
                return false;
            if (!pressButton(9, 10000) || !runDriverAction(15, 10000) || !checkCalibrationMode())
                return false;
            double coefficient = NAN;
            // Besides the text shown, the coefficient, reference and measured value go into the
            // record row that is queued at the end of a full check.
            withModel([&](Model *model) {
                coefficient = model->field(Model::Coefficient);
                t.point->row.coeff = coefficient;
                t.point->row.valEtal = model->field(Model::EtalonValue);
                t.point->row.valMeas = model->field(Model::MeasuredValue);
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
        if (useR500.load()) {
            if (!prepareRange(3, 9, false, 0))
                return false;
            showResult(tr("R 500 Ом"));
            for (int i = 0; i < points.size(); ++i) {
                const double v = measures.at(i);
                if (v > 510 || (simple && v != r500->values[2]))
                    continue;
                // The tolerance is fixed up to 100 Ом and proportional above, and the two parts
                // meet there: 100 * 0.00003 = 0.003. At 490 the limits are 0.0147 and 0.0245.
                const double a = v <= 100 ? 0.003 : v * 0.00003;
                const double b = v <= 100 ? 0.005 : v * 0.00005;
                if (!setSourceValue(v) || !checkMeasuredPoint(&points[i], v, a, b, false, false))
                    return false;
                // Only r500 and r4000 are queued as records, so the lines of the other points are
                // collected in the one of their range.
                if (&points[i] != r500)
                    r500->row.info += points[i].row.info;
            }
            if (!resetSource())
                return false;
        }
        if (useR4000.load()) {
            if (!prepareRange(3, 10, false, 0))
                return false;
            showResult(tr("R 4000 Ом"));
            for (int i = 0; i < points.size(); ++i) {
                const double v = measures.at(i);
                const bool isSmallest = v == smallest;
                // The R 500 point graded again here goes into a record of its
                // own: its R 500 lines and class stay with it.
                CalibrationPoint again;
                CalibrationPoint *graded = &points[i] == r500 ? &again : &points[i];
                // The smallest measure is graded in both ranges. Its R 500 lines were already
                // passed to r500, and without this they would be copied into the R 4000 record as
                // well.
                if (isSmallest)
                    graded->row.info.clear();
                if (!isSmallest && !(v > 510 && v <= 4015))
                    continue;
                if (simple && v != r4000->values[2])
                    continue;
                // Here the fixed part reaches 500 Ом, where 500 * 0.00004 = 0.02 joins it without
                // a jump. At 3990 the limits are 0.1596 and 0.2394.
                const double a = v <= 500 ? 0.02 : v * 0.00004;
                const double b = v <= 500 ? 0.03 : v * 0.00006;
                if (!setSourceValue(v) || !checkMeasuredPoint(graded, v, a, b, false, false))
                    return false;
                if (graded != r4000)
                    r4000->row.info += graded->row.info;
            }
            if (!resetSource())
                return false;
        }
        showVerdict();
    }
    if (calib && !saveCoefficients())
        return false;
    if (check && !simple && (!queueRecord(r500) || !queueRecord(r4000) || !writeRecords()))
        return false;
    return askFinished();
}

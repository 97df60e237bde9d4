// Automatic procedures of the reproduction ranges: current and voltage
// output, and the measuring current of the resistance ranges.

#include "calibration/CalibrationPoint.h"
#include "calibration/FlukeHandler.h"
#include "framework/ValueText.h"

#include <QDebug>

#include <cmath>

using Model = CalibrationModelAccess;

namespace {

// One point of a reproduction check. The tolerances are absolute, in the unit of `nominal`, and
// `toleranceA` is tried first.
struct CheckPoint {
    double nominal;
    double toleranceA;
    double toleranceB;
    bool full; // skipped in a simplified run
};

// One-range procedures: 0 current I 25 мА, 1 U 1000 мВ, 2 U 12 В.
struct OneRange {
    const char *units;
    uchar unitMode;
    double unitScale;
    int progressTotal;
    uchar flukeRange;
    // Passed to setAuxiliaryMode(): by the voltage ranges in every run, by the current only with
    // the auxiliary reference.
    uchar auxSignal;
    double stability;    // with the meter (the current divides it by R)
    double stabilityAux; // with the auxiliary reference
    double band;
    // Goes into the record row. The same number is written out in the `prepare` lambda of
    // calibrateOneReproductionRange(), so the two must be changed together.
    uchar signal;
    // `lo` and `hi` are the values expected at the two calibration steps, not check limits: the
    // current expects 1 and 31 but is checked from 0 to 25.
    double lo, hi, thermoPoint;
    QList<CheckPoint> points;
};

const OneRange &oneRange(int which)
{
    // Built on the first call and kept, so the returned reference stays valid. Points marked false
    // remain in a simplified run: zero and the top of each range.
    static const OneRange ranges[3] = {
        {"мА",
         2,
         1.0,
         26,
         3,
         6,
         0.0005,
         0.00005,
         2.0,
         2,
         1.0,
         31.0,
         22.5,
         {{0, 0.0002, 0.0003, false}, {12.5, 0.00045, 0.00068, true}, {25, 0.0007, 0.00105, false}}},
        {"мВ",
         1,
         1000.0,
         52,
         3,
         11,
         0.0005,
         0.0015,
         200.0,
         0,
         -150,
         1150,
         1000.0,
         {{-100, 0.005, 0.007, true},
          {-50, 0.004, 0.0055, true},
          {0, 0.003, 0.004, false},
          {50, 0.004, 0.0055, true},
          {100, 0.005, 0.007, true},
          {300, 0.015, 0.021, true},
          {600, 0.03, 0.042, true},
          {1000, 0.05, 0.07, false}}},
        {"В",
         0,
         1.0,
         26,
         4,
         8,
         0.00001,
         0.00003,
         1.5,
         1,
         -1,
         12,
         12.0,
         {{0, 0.0002, 0.0004, false}, {6, 0.00056, 0.001, true}, {12, 0.00092, 0.0016, false}}},
    };
    return ranges[which];
}

} // namespace

bool FlukeHandler::calibrateCurrentReproduction()
{
    return calibrateOneReproductionRange(0);
}

bool FlukeHandler::calibrateMillivoltReproduction()
{
    return calibrateOneReproductionRange(1);
}

bool FlukeHandler::calibrateVoltReproduction()
{
    return calibrateOneReproductionRange(2);
}

// Selects a range and zeroes its offset value, optionally the offset codes too, then confirms the
// selection. The measurement procedures use it as well, without clearing codes or waiting.
bool FlukeHandler::prepareRange(uchar signalKind, uchar range, bool clearOffsets, int settleSeconds)
{
    if (!setCalibrationRange(signalKind, range))
        return false;
    QList<Model::Field> fields;
    // Changes the model only; the writeSet() below sends the fields. Its list must name exactly
    // the fields set here, which is why `clearOffsets` is tested twice.
    const bool set = changeModel([&](Model *m) {
        if (clearOffsets) {
            m->setField(Model::OffsetCode, 0);
            m->setField(Model::OffsetCodeLo, 0);
            m->setField(Model::OffsetCodeHi, 0);
        }
        m->setField(Model::OffsetValue, 0.0);
    });
    if (!set)
        return false;
    if (clearOffsets)
        fields << Model::OffsetCode << Model::OffsetCodeLo << Model::OffsetCodeHi;
    fields << Model::OffsetValue;
    if (!writeSet(fields))
        return false;
    // The model must now show the requested range as its signal type; otherwise the following
    // steps would work on another range.
    if (int(modelField(Model::SignalType)) != range)
        return false;
    // Seconds become milliseconds: the 4 used by the resistance currents gives 4000. Zero skips
    // the wait.
    if (settleSeconds != 0 && !waitMs(settleSeconds * 1000, 100))
        return false;
    return true;
}

// Here the device is the source and the meter the reference, the reverse of checkMeasuredPoint().
// As there, a point out of tolerance still returns true, and false stops the procedure.
bool FlukeHandler::checkReproducedPoint(CalibrationPoint *point, double nominal, double toleranceA,
                                        double toleranceB)
{
    showInfo(tr("Воспроизведение %1 %2").arg(numberText(nominal, decimals), unitsText()));
    // The value is set and stored to the registers in one model change, before the driver action
    // that follows.
    if (!changeModel([&](Model *m) {
            m->setField(Model::Value, nominal);
            m->storeToRegisters();
        }))
        return false;
    if (!runDriverAction(30, 10000) || !checkCalibrationMode())
        return false;
    double m = 0;
    if (!waitStable(&m, point, nominal))
        return false;
    // For 600 мВ and a meter reading of 600.035, e is 0.035: above 0.03 but within 0.042, so the
    // point gets verdict B and outsideClassA is raised.
    const double e = m - nominal;
    if (std::fabs(e) <= toleranceA) {
        reportPoint(3, verdictA, nominal, e, nominal, point);
    } else if (std::fabs(e) <= toleranceB) {
        outsideClassA = true;
        point->outsideA = true;
        reportPoint(3, verdictB, nominal, e, nominal, point);
    } else {
        outsideClassB = true;
        point->outsideB = true;
        reportPoint(1, verdictNone, nominal, e, nominal, point);
    }
    return true;
}

// Stores the two meter readings as the low and high calibration values of the range now selected,
// so the caller must have prepared that range.
bool FlukeHandler::writeCoefficients(CalibrationPoint *point, double lo, double hi)
{
    const QString units = unitsText();
    showResult(tr("LO: %1 %2").arg(fixedNumberText(lo, 5), units));
    showResult(tr("HI: %1 %2").arg(fixedNumberText(hi, 5), units));
    const bool set = changeModel([&](Model *m) {
        m->setField(Model::ValueLo, lo);
        m->setField(Model::ValueHi, hi);
        // Read back from the model rather than copied from the arguments, so the record shows what
        // the model holds.
        point->row.valLo = m->field(Model::ValueLo);
        point->row.valHi = m->field(Model::ValueHi);
    });
    return set && writeSet({Model::ValueLo, Model::ValueHi});
}

// Runs one row of oneRange(): setup, then either the thermal path, which returns on its own, or
// the optional calibration and check. A single CalibrationPoint collects the readings, flags and
// record row on the way.
bool FlukeHandler::calibrateOneReproductionRange(int which)
{
    const OneRange &r = oneRange(which);
    const bool current = which == 0;
    if (!checkConnection())
        return false;
    setUnits(r.unitMode, QString::fromUtf8(r.units), r.unitScale);
    beginProgress(r.progressTotal);
    const bool aux = auxiliaryReference.load();
    // The voltage ranges set the auxiliary mode before the Fluke is configured; the current does
    // so after it, or asks the user when there is no auxiliary reference.
    if (!current && !setAuxiliaryMode(r.auxSignal))
        return false;
    if (!configureFluke(r.flukeRange))
        return false;
    if (current) {
        if (aux ? !setAuxiliaryMode(r.auxSignal) : !askCustomAction(0))
            return false;
    }
    CalibrationPoint point;
    // Only the current without the auxiliary reference divides by R, which must not be zero: with
    // R = 10 the limit is 0.0005 / 10 = 0.00005, equal to its auxiliary one.
    if (aux)
        point.stabilityLimit = r.stabilityAux;
    else
        point.stabilityLimit = current ? r.stability / m_settings.currentReffR : r.stability;
    point.band = r.band;
    point.row.device = 0;
    point.row.signal = r.signal;

    auto prepare = [&] {
        if (which == 1)
            return prepareRange(0, 0, false, 0);
        if (which == 2)
            return prepareRange(0, 1, false, 0);
        // The current follows the steps of prepareRange() by hand and ends with one more,
        // switching on Reproduction24V once the signal type is confirmed.
        if (!setCalibrationRange(0, 2))
            return false;
        if (!setModelField(Model::OffsetValue, 0.0) || !writeSet({Model::OffsetValue}))
            return false;
        if (int(modelField(Model::SignalType)) != 2)
            return false;
        return setModelField(Model::Reproduction24V, 1) && writeSet({Model::Reproduction24V});
    };

    if (thermalPath()) {
        // Replaces the band of 2.0 from the table for the thermal measurements alone.
        if (current)
            point.band = 5.0;
        if (!prepare() || !startThermoCorrection() || !measureThermoStep(&point, 0.0, true) ||
            !measureThermoStep(&point, r.thermoPoint, true) || !finishThermoCorrection())
            return false;
        if (!queueRecord(&point) || !writeRecords())
            return false;
        if (!current && aux)
            return true;
        return askFinished();
    }

    if (!prepare())
        return false;
    const bool calib = m_settings.activeCalib != 0;
    const bool check = m_settings.activeCheck != 0;
    const bool simple = simplified.load();
    if (calib) {
        // Button 3 goes with the low value and button 4 with the high one. The readings land in
        // values[0] and values[2]; values[1] is not used here.
        if (!pressButton(3, 10000) || !waitStable(&point.values[0], &point, r.lo) || !pressButton(4, 10000) ||
            !waitStable(&point.values[2], &point, r.hi))
            return false;
        showResult(tr("Запись калибровочных коэффициентов..."));
        // Written before the check, so that the points below are reproduced with the new values.
        if (!writeCoefficients(&point, point.values[0], point.values[2]))
            return false;
    }
    if (check) {
        showResult(tr("Проверка значений точек..."));
        outsideClassA = false;
        outsideClassB = false;
        for (const CheckPoint &p : r.points) {
            if (p.full && simple)
                continue;
            if (!checkReproducedPoint(&point, p.nominal, p.toleranceA, p.toleranceB))
                return false;
        }
        showVerdict();
    }
    if (calib && !saveCoefficients())
        return false;
    // The current ends here without records or closing question unless a full check was made; the
    // voltage ranges still ask.
    if (current && (!check || simple))
        return true;
    if (check && !simple && (!queueRecord(&point) || !writeRecords()))
        return false;
    return askFinished();
}

// Handles the measuring currents of both resistance ranges in one run, `first` for R 500 and
// `second` for R 4000. Signal kind 4 is shared, and the range number 0 or 1 matches `row.signal`.
bool FlukeHandler::calibrateCurrentForResistance()
{
    if (!checkConnection())
        return false;
    setUnits(1, tr("мА"), 1000.0);
    beginProgress(55);
    if (!configureFluke(8))
        return false;
    CalibrationPoint first;
    first.stabilityLimit = 0.0001;
    first.band = 0.5;
    first.row.device = 4;
    first.row.signal = 0;
    CalibrationPoint second;
    second.stabilityLimit = 0.0001;
    second.band = 0.2;
    second.row.device = 4;
    second.row.signal = 1;
    const QString headR500 = tr("Ток для измерения R 500");
    const QString headR4000 = tr("Ток для измерения R 4000");

    // This path measures both ranges, each at zero and at its top point, whatever the range
    // switches say.
    if (thermalPath()) {
        showResult(headR500);
        if (!prepareRange(4, 0, false, 4) || !startThermoCorrection() ||
            !measureThermoStep(&first, 0.0, true) || !measureThermoStep(&first, 1.0, true) ||
            !finishThermoCorrection())
            return false;
        showResult(headR4000);
        if (!prepareRange(4, 1, false, 4) || !startThermoCorrection() ||
            !measureThermoStep(&second, 0.0, true) || !measureThermoStep(&second, 0.35, true) ||
            !finishThermoCorrection())
            return false;
        if (!queueRecord(&first) || !queueRecord(&second) || !writeRecords())
            return false;
        return askFinished();
    }

    const bool calib = m_settings.activeCalib != 0;
    const bool check = m_settings.activeCheck != 0;
    const bool simple = simplified.load();
    const bool r500 = useR500.load();
    const bool r4000 = useR4000.load();
    if (calib) {
        if (r500) {
            showResult(headR500);
            // The offset codes are cleared only here, ahead of the readings; the later calls keep
            // them and zero just the offset value.
            if (!prepareRange(4, 0, true, 4) || !pressButton(3, 10000) ||
                !waitStable(&first.values[0], &first, -1) || !pressButton(4, 10000) ||
                !waitStable(&first.values[2], &first, 1))
                return false;
        }
        if (r4000) {
            showResult(headR4000);
            if (!prepareRange(4, 1, true, 4) || !pressButton(3, 10000) ||
                !waitStable(&second.values[0], &second, -0.35) || !pressButton(4, 10000) ||
                !waitStable(&second.values[2], &second, 0.35))
                return false;
        }
        showResult(tr("Запись калибровочных коэффициентов..."));
        if (r500) {
            // The readings of both ranges are taken first, so R 4000 may be selected by now; R 500
            // has to be selected again before its coefficients are written.
            if (!prepareRange(4, 0, false, 4))
                return false;
            showResult(headR500);
            if (!writeCoefficients(&first, first.values[0], first.values[2]))
                return false;
        }
        if (r4000) {
            if (!prepareRange(4, 1, false, 4))
                return false;
            showResult(headR4000);
            if (!writeCoefficients(&second, second.values[0], second.values[2]))
                return false;
        }
    }
    if (check) {
        showResult(tr("Проверка значений точек..."));
        outsideClassA = false;
        outsideClassB = false;
        // Equal tolerances leave no room for verdict B: a point either meets class A or is outside
        // both.
        const QList<CheckPoint> points500{
            {-1, 0.0001, 0.0001, true}, {0, 0.0001, 0.0001, false}, {1, 0.0001, 0.0001, false}};
        // Checked at 0.3 either side of zero, inside the 0.35 used for calibration.
        const QList<CheckPoint> points4000{
            {-0.3, 0.0001, 0.0001, true}, {0, 0.0001, 0.0001, false}, {0.3, 0.0001, 0.0001, false}};
        // Stops only when a step fails; points out of tolerance are noted in the flags and the
        // loop goes on.
        auto checkAll = [&](CalibrationPoint *point, const QList<CheckPoint> &points) {
            for (const CheckPoint &p : points) {
                if (p.full && simple)
                    continue;
                if (!checkReproducedPoint(point, p.nominal, p.toleranceA, p.toleranceB))
                    return false;
            }
            return true;
        };
        if (r500 && (!prepareRange(4, 0, false, 4) || !checkAll(&first, points500)))
            return false;
        if (r4000 && (!prepareRange(4, 1, false, 4) || !checkAll(&second, points4000)))
            return false;
        showVerdict();
    }
    // Reached once every chosen step has run, whatever the verdict, so a failed or cancelled check
    // leaves the new coefficients unsaved by this call.
    if (calib && !saveCoefficients())
        return false;
    // Both rows are queued before a single writeRecords(), and only after a full check.
    if (check && !simple && (!queueRecord(&first) || !queueRecord(&second) || !writeRecords()))
        return false;
    return askFinished();
}

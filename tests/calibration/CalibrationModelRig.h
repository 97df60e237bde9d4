/*
 * Holds a working copy of the calibration fields apart from the device's register blocks: setField
 * changes the copy alone, storeToRegisters copies it into the blocks, and loadFromRegisters brings
 * the blocks' contents back. Step coefficients and the temperature step are instead read straight
 * from the blocks. Limits depend on the mode and signal type, so a caller sets those two first,
 * then calls applyModeLimits, and only then sets the values, which are clamped on entry.
 * selectForWrite merely queues register ranges on the device.
 */
#pragma once

// The calibration registers as the manual calibration model binds them, for
// the procedure tests: values with their limits per mode and range, moved
// between the test and the register image. It notes every call made outside
// the GUI thread (the model belongs to that thread).

#include "calibration/CalibrationModelAccess.h"
#include "device/DeviceNavu.h"

#include <QCoreApplication>
#include <QList>
#include <QThread>

#include <algorithm>
#include <atomic>

class CalibrationModelRig : public CalibrationModelAccess {
public:
    explicit CalibrationModelRig(DeviceNavu *device) : m_device(device)
    {
        // A range of 0 to 0 forces a field to zero, so the offset codes and the range values
        // accept nothing else until applyModeLimits opens them for a mode.
        for (int f = 0; f < FieldCount; ++f) {
            m_lo[f] = 0;
            m_hi[f] = 0;
            m_value[f] = 0;
        }
        for (Field f : {MeasuredValue, EtalonValue, Coefficient}) {
            m_lo[f] = -99999999;
            m_hi[f] = 99999999;
        }
        m_lo[CalibrationMode] = m_lo[SignalType] = m_lo[Reproduction24V] = 0;
        m_hi[CalibrationMode] = m_hi[SignalType] = m_hi[Reproduction24V] = 255;
    }

    double field(Field f) const override
    {
        note();
        return m_value[f];
    }
    void setField(Field f, double value) override
    {
        note();
        m_value[f] = clamp(f, value);
    }
    double stepField(int step, StepField f) const override
    {
        note();
        return m_device->blockCoefficients.dataDouble(stepAddress(step, f) - 436);
    }
    void setStepField(int step, StepField f, double value) override
    {
        note();
        // The value waits here, and stepField keeps returning the register's old one until
        // storeToRegisters runs. Steps outside 1 to 6 fall on the nearest end, so step 0 writes
        // step 1.
        m_steps[qBound(1, step, 6) - 1][f] = value;
        m_stepSet[qBound(1, step, 6) - 1][f] = true;
    }
    quint16 temperatureStep() const override
    {
        note();
        return m_device->blockCalibration.data(434 - 336);
    }

    void applyModeLimits() override
    {
        note();
        // Zeroed before the mode check, so an unknown mode also loses its value while its limits
        // stay as they were.
        m_value[Value] = 0;
        const int mode = int(m_value[CalibrationMode]);
        static const QList<int> ranges[5] = {{0, 1, 2}, {0, 1, 2}, {3, 4}, {1, 2, 3, 4, 9, 10}, {0, 1}};
        if (mode < 0 || mode > 4)
            return;
        // A signal type the mode lacks gives way to the mode's first: mode 2 with type 0 continues
        // as type 3.
        if (!ranges[mode].contains(int(m_value[SignalType])))
            m_value[SignalType] = ranges[mode].first();
        const int t = int(m_value[SignalType]);
        auto four = [&](double lo, double hi) {
            for (Field f : {ValueLo, ValueHi, OffsetValue, Value})
                limit(f, lo, hi);
        };
        switch (mode) {
        case 0:
            four(t == 0 ? -500 : t == 1 ? -5 : -1, t == 0 ? 1500 : t == 1 ? 15 : 35);
            break;
        case 1:
            four(-20, t == 0 ? 800 : t == 1 ? 3000 : 6000);
            for (Field f : {OffsetCode, OffsetCodeLo, OffsetCodeHi})
                limit(f, -32768, 32767);
            break;
        case 2:
            limit(Value, -999999999, 999999999);
            limit(EtalonValue, t == 3 ? -90 : -150, t == 3 ? 90 : 150);
            break;
        case 3: {
            double lo = -100, hi = 6000;
            if (t == 1)
                lo = -90, hi = 90;
            else if (t == 2)
                lo = -500, hi = 500;
            else if (t == 3)
                lo = -5, hi = 15;
            else if (t == 4)
                lo = -5, hi = 70;
            // Types 9 and 10 match no branch above and keep -100 to 6000.
            limit(Value, lo, hi);
            limit(EtalonValue, lo, hi);
            break;
        }
        case 4:
            // The two ends stay on opposite sides of zero: a low end of 0 is pulled to -0.001 and
            // a high end of 0 to 0.001.
            limit(ValueLo, t == 0 ? -5 : -1, -0.001);
            limit(ValueHi, 0.001, t == 0 ? 5 : 1);
            limit(OffsetValue, t == 0 ? -5 : -1, t == 0 ? 5 : 1);
            limit(Value, t == 0 ? -5 : -1, t == 0 ? 5 : 1);
            break;
        default:
            break;
        }
    }

    void storeToRegisters() override
    {
        note();
        RegisterBlock &b = m_device->blockCalibration;
        b.setData(0, quint16(m_value[CalibrationMode]));
        b.setData(1, quint16(m_value[SignalType]));
        for (Field f : {OffsetCode, OffsetCodeLo, OffsetCodeHi})
            b.setDataInt(address(f) - 336, qint32(m_value[f]));
        for (Field f : {ValueLo, ValueHi, OffsetValue, Value, MeasuredValue, EtalonValue, Coefficient})
            b.setDataDouble(address(f) - 336, m_value[f]);
        b.setData(432 - 336, quint16(m_value[Reproduction24V]));
        // Only steps set since the last load are written, leaving the other coefficients in the
        // block untouched. The flags survive the store, so a second store writes them again.
        for (int s = 0; s < 6; ++s) {
            for (int k = 0; k < 3; ++k) {
                if (m_stepSet[s][k])
                    m_device->blockCoefficients.setDataDouble(stepAddress(s + 1, StepField(k)) - 436,
                                                              m_steps[s][k]);
            }
        }
    }

    void loadFromRegisters() override
    {
        note();
        const RegisterBlock &b = m_device->blockCalibration;
        // Only the low byte counts: 0x0102 loads as 2. The limits are not recalculated for a
        // loaded mode, so the fields below are clamped to those of the last applyModeLimits.
        m_value[CalibrationMode] = b.data(0) & 0xFF;
        m_value[SignalType] = b.data(1) & 0xFF;
        for (Field f : {OffsetCode, OffsetCodeLo, OffsetCodeHi})
            m_value[f] = clamp(f, b.dataInt(address(f) - 336));
        for (Field f : {ValueLo, ValueHi, OffsetValue, Value, MeasuredValue, EtalonValue, Coefficient})
            m_value[f] = clamp(f, b.dataDouble(address(f) - 336));
        m_value[Reproduction24V] = b.data(432 - 336) & 0xFF;
        // A load drops step values that were set but not yet stored.
        for (auto &row : m_stepSet)
            std::fill(std::begin(row), std::end(row), false);
        ++loads;
    }

    void clearWriteSelection() override
    {
        // Taking the queue and discarding it empties it; the selected list is kept and goes on
        // growing across selections.
        note();
        m_device->takePendingWrites();
    }
    void selectForWrite(Field f) override
    {
        note();
        const int a = address(f);
        RegisterBlock *block = &m_device->blockCalibration;
        // The range takes the absolute register address, unlike the data calls, which take offsets
        // from the block's start.
        m_device->appendPendingWrite(RegisterRange(block, a, width(f)));
        selected.append(f);
    }

    static int address(Field f)
    {
        static const int addresses[FieldCount] = {336, 337, 340, 342, 344, 346, 350,
                                                  354, 358, 362, 366, 370, 432};
        return addresses[f];
    }
    static int width(Field f)
    {
        if (f == CalibrationMode || f == SignalType || f == Reproduction24V)
            return 1;
        if (f == OffsetCode || f == OffsetCodeLo || f == OffsetCodeHi)
            return 2;
        return 4;
    }
    // Each step takes 12 registers, three values of 4: step 2 with field 1 is 488 + 12 + 4 = 504.
    static int stepAddress(int step, StepField f) { return 488 + 12 * (qBound(1, step, 6) - 1) + 4 * int(f); }

    // Calls made outside the GUI thread.
    std::atomic<int> offThread{0};
    int loads = 0;
    QList<Field> selected;

private:
    void note() const
    {
        // Const getters count too, hence the cast; the counter is atomic because the calls it
        // counts come from other threads. An application object must exist.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            const_cast<CalibrationModelRig *>(this)->offThread.fetch_add(1);
    }
    double clamp(Field f, double v) const { return std::min(std::max(v, m_lo[f]), m_hi[f]); }
    void limit(Field f, double lo, double hi)
    {
        m_lo[f] = lo;
        m_hi[f] = hi;
        // The held value is pulled into the new range at once: 100 becomes 90 under limits of -90
        // to 90.
        m_value[f] = clamp(f, m_value[f]);
    }

    DeviceNavu *m_device;
    double m_value[FieldCount];
    double m_lo[FieldCount];
    double m_hi[FieldCount];
    double m_steps[6][3] = {};
    bool m_stepSet[6][3] = {};
};

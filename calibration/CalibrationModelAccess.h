#pragma once

#include <QtGlobal>

// What the automatic procedures use of the manual calibration model: its
// parameters bound to the calibrator's calibration registers, and the moves
// between them and the register image. The model registers itself with
// FlukeHandler::setCalibrationModel; the procedures call it only in the GUI
// thread, which owns the model.
class CalibrationModelAccess {
public:
    enum Field : uchar {
        CalibrationMode, // "Режим градуировки", H336
        SignalType,      // "Тип сигнала", H337
        OffsetCode,      // H340
        OffsetCodeLo,    // H342
        OffsetCodeHi,    // H344
        ValueLo,         // H346
        ValueHi,         // H350
        OffsetValue,     // H354
        Value,           // H358
        MeasuredValue,   // H362
        EtalonValue,     // H366
        Coefficient,     // H370
        Reproduction24V, // H432
        FieldCount
    };
    // The three values of a temperature step (steps 1..6).
    enum StepField : uchar { StepTemperature, StepReference, StepMeasurement };

    virtual ~CalibrationModelAccess() = default;

    // Values as the parameters hold them (enumeration and integer codes as numbers).
    virtual double field(Field f) const = 0;
    // Sets a parameter; its limits apply.
    virtual void setField(Field f, double value) = 0;
    virtual double stepField(int step, StepField f) const = 0;
    virtual void setStepField(int step, StepField f, double value) = 0;
    // Register 434: 0 no temperature calibration, 1..6 the step in progress.
    virtual quint16 temperatureStep() const = 0;

    virtual void applyModeLimits() = 0;
    virtual void storeToRegisters() = 0;
    virtual void loadFromRegisters() = 0;
    virtual void clearWriteSelection() = 0;
    virtual void selectForWrite(Field f) = 0;
};

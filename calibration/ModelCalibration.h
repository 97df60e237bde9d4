#pragma once

#include "calibration/CalibrationModelAccess.h"
#include "device/HeldValues.h"
#include "framework/HParameter.h"
#include "framework/HParameterTableModel.h"

#include <QList>
#include <QSet>

#include <functional>
#include <memory>

class DeviceNavu;
class RegisterBlock;

// The manual calibration table: every quantity of the calibrator's own
// calibration as a parameter bound to its holding registers (H336..559). It
// moves values between the parameters and the register image and computes
// nothing; the page and the procedures ask the driver for the transfers. It
// belongs to the GUI thread: the procedures hand their calls over to it.
class ModelCalibration : public HParameterTableModel, public CalibrationModelAccess {
    Q_OBJECT

public:
    // The three values of one temperature step.
    struct TemperatureStep {
        TemperatureStep();
        ParameterDouble temperature;
        ParameterDouble reference;
        ParameterDouble measurement;
    };
    // One coefficient set: result = A0 + A1 × T + value × (B0 + B1 × T).
    struct TemperatureCoefficients {
        TemperatureCoefficients();
        ParameterDouble temperature;
        ParameterDouble b0;
        ParameterDouble b1;
        ParameterDouble b2;
        ParameterDouble a0;
        ParameterDouble a1;
        ParameterDouble a2;
    };
    // A parameter tied to its registers.
    struct RegisterBinding {
        HParameter *parameter = nullptr;
        std::function<void()> read;  // register image -> parameter
        std::function<void()> write; // parameter -> register image
        qint8 actionCode = -1;
        int address = 0;
        int count = 0;
        RegisterBlock *block = nullptr;
    };

    // Bound to the calibration blocks of `device`.
    explicit ModelCalibration(DeviceNavu *device, QObject *parent = nullptr);
    ~ModelCalibration() override;

    // Makes the process-wide model on the process-wide register map and hands
    // it to the automatic calibration.
    static ModelCalibration *create(QObject *parent);
    static ModelCalibration *instance();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    void rebuildRows();
    void selectForWrite(HParameter *parameter);

    // What the procedures use.
    double field(Field f) const override;
    void setField(Field f, double value) override;
    double stepField(int step, StepField f) const override;
    void setStepField(int step, StepField f, double value) override;
    quint16 temperatureStep() const override;
    void applyModeLimits() override;
    void storeToRegisters() override;
    void loadFromRegisters() override;
    void clearWriteSelection() override;
    void selectForWrite(Field f) override;

    // The binding of a parameter, null when it has none.
    const RegisterBinding *bindingOf(const HParameter *parameter) const;
    // The binding shown in a row, null outside.
    const RegisterBinding *rowBinding(int row) const;

    // A row whose own button sends its value to the calibrator and moves what it
    // reproduces ("Значение", "Код", ...): no other write sends it.
    static bool sendsOwnValue(qint8 actionCode)
    {
        return actionCode == 14 || actionCode == 15 || actionCode == 16;
    }
    // The rows the user gave a value in the table since it was last loaded, in
    // binding order.
    QList<const RegisterBinding *> editedBindings() const;
    void clearEdited() { m_edited.clear(); }

    TemperatureStep steps[6];
    TemperatureCoefficients coeffLow;
    TemperatureCoefficients coeffHigh;

    ParameterEnum calibrationMode;
    ParameterEnum signalType;
    ParameterInt code;
    ParameterInt offsetCode;
    ParameterInt offsetCodeLo;
    ParameterInt offsetCodeHi;
    ParameterDouble valueLo;
    ParameterDouble valueHi;
    ParameterDouble offsetValue;
    ParameterDouble value;
    ParameterDouble measuredValue;
    ParameterDouble etalonValue;
    ParameterDouble coefficient;
    ParameterDouble reproducedValue;
    ParameterEnum polarity;
    ParameterEnum measurementCurrent;
    ParameterDouble wireResistance;
    ParameterEnum reproduction24V;
    ParameterEnum measurement24V;
    ParameterString headerValues;
    ParameterString headerReproduction;
    ParameterString headerCoefficients;
    ParameterString headerBelowTn;
    ParameterString headerAboveTn;
    ParameterString headerTemperature;

protected:
    void parameterEdited(HParameter *p) override;

private:
    void bindRegister(RegisterBlock *block, int address, int count, HParameter *parameter, qint8 actionCode);
    void bindHeader(ParameterString *header, qint8 actionCode);
    HParameter *fieldParameter(Field f) const;
    void setBlockLimits(double lo, double hi);

    // Values the calibrator holds outside the limits their parameters have.
    HeldValues m_held;
    // What the user edited: only these rows are written by the page's "Записать".
    QSet<const HParameter *> m_edited;
    DeviceNavu *m_device;
    RegisterBlock *mainBlock;
    RegisterBlock *coeffBlock;
    std::vector<std::unique_ptr<RegisterBinding>> bindings;
    QList<const RegisterBinding *> m_rows;
    bool m_enabled = false;
};

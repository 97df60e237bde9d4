#pragma once

#include "device/HeldValues.h"
#include "framework/HParameter.h"
#include "framework/HParameterTableModel.h"

#include <QList>

#include <functional>

class DeviceNavu;
class RegisterBlock;

// One device setting bound to its registers: read copies the registers of the
// image into the parameter, write the parameter into the registers.
struct SettingBinding {
    HParameter *parameter = nullptr;
    std::function<void()> read;
    std::function<void()> write;
};

// The calibrator's general settings (display, switch-off, averaging, beeper,
// verification data) as a name and value table over the device settings
// blocks H17..26 and H768..821 of the register image. Not stored in the
// configuration file.
class ModelSettings : public HParameterTableModel {
    Q_OBJECT

public:
    static void create(QObject *parent);
    static ModelSettings *instance();

    explicit ModelSettings(QObject *parent = nullptr);
    ~ModelSettings() override;

    // The shown rows: none while disconnected; the dimming value and delay
    // only while dimming is on.
    void rebuildRows();
    void readFromRegisters();
    void writeToRegisters();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    ParameterEnum *prBrightness = nullptr;
    ParameterEnum *prDimming = nullptr;
    ParameterEnum *prDimmedLevel = nullptr;
    ParameterTime *prDimmingDelay = nullptr;
    ParameterEnum *prStyle = nullptr;
    ParameterEnum *prAutoOff = nullptr;
    ParameterInt *prHardwareAverages = nullptr;
    ParameterInt *prSoftwareAverages = nullptr;
    ParameterEnum *prThermocompensation = nullptr;
    ParameterEnum *prBeeper = nullptr;
    ParameterString *prVerificationCaption = nullptr;
    ParameterEnum *prVerificationReminder = nullptr;
    ParameterDate *prNextVerification = nullptr;
    ParameterString *prReferenceNumber = nullptr;

    QList<SettingBinding> bindings;
    QList<const SettingBinding *> visibleBindings;

protected:
    void parameterEdited(HParameter *p) override;

private:
    void addBinding(HParameter *p, std::function<void()> read, std::function<void()> write);
    void bindCode(ParameterEnum *p, RegisterBlock *block, int address);
    const SettingBinding *bindingOf(const HParameter *p) const;

    // Counts and the dimming delay the calibrator holds outside their limits.
    HeldValues m_held;
    DeviceNavu *m_device = nullptr;
    RegisterBlock *m_settings = nullptr;
    RegisterBlock *m_settings2 = nullptr;
    QString m_sample;
};

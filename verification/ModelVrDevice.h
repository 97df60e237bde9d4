#pragma once

#include "verification/ModelVrTableBase.h"

#include <QHash>
#include <QList>
#include <QString>

class ConfiguratorBackend;
class HParameter;
class ModbusHandler;
class ParameterDouble;
class ParameterEnum;
class ParameterString;
class ParameterStringEnum;
class RegisterBlock;

// One row of the device table.
struct VrDeviceEntry {
    bool visible = true;
    uchar unitKind = 8;              // 0 the device's units, 7 "%", 8 none
    HParameter *parameter = nullptr; // owned by the model, or a channel parameter
    QString key;                     // settings key; empty for read-only parameters
    QString marker;                  // template marker; empty for read-only parameters
};

// The process-wide instrument under verification: its identity, signal, range, accuracy or
// class and the main-channel parameters that matter for it; mirrors the calibrator's
// verification registers and keeps the state of the running verification.
class ModelVrDevice : public ModelVrTableBase {
    Q_OBJECT
public:
    // Verification registers (holding), offsets from the block's first register 2561.
    enum Register {
        RegFirst = 2561,
        RegKind = 0,
        RegMeasure = 1,
        RegReference = 2,
        RegClass = 3,
        RegAccuracy = 4,
        RegLimitLo = 8,
        RegLimitHi = 12,
        RegUnits = 16,
        RegSerial = 45,
        RegName = 74,
        StringRegisters = 29,
        RegCount = 103
    };

    explicit ModelVrDevice(QObject *parent = nullptr);
    ~ModelVrDevice() override;

    // Creates a new instance and makes it the process-wide one.
    static void create(QObject *parent);
    static ModelVrDevice *instance();

    QString configName() const override;
    void exchangeSettings(ConfiguratorBackend *backend) override;

    void rebuild();
    void rebuildRows();
    void setRunning(bool running);
    bool isRunning() const { return m_running; }

    uchar kind() const { return m_kind; }
    void setKind(uchar kind) { m_kind = kind; }
    bool errorInDegrees() const { return m_errorInDegrees; }
    uchar measureSource() const { return m_measureSource; }
    void setMeasureSource(uchar source) { m_measureSource = source; }
    uchar referenceSource() const { return m_referenceSource; }
    void setReferenceSource(uchar source) { m_referenceSource = source; }
    uchar etalonSource() const;

    // Registers -> parameters; true when a value had to be corrected.
    bool readRegisters();
    // Parameters -> register image and channel configuration.
    void writeRegisters();

    // Registers the driver's verification hooks; they reach this model in the GUI thread.
    void attachDriver(ModbusHandler *driver);

    // The class's tolerance at t when the device's class decides it, else the accuracy's.
    long double tolerance(double t) const;
    // The class's tolerance at t, NaN when the class does not decide it.
    long double classTolerance(double t) const;
    // The limits the class gives, for the protocol: its name, or the thermocouple's type where
    // the type alone decides; empty when the class does not decide the tolerance.
    QString classLimitsText() const;
    long double tolerancePercent(double t) const;
    long double errorPercent(double e) const;

    VrDeviceEntry *findEntry(HParameter *parameter);
    const QList<VrDeviceEntry> &entries() const { return m_entries; }

    ParameterStringEnum *prType = nullptr;
    ParameterStringEnum *prName;
    ParameterString *prSerial;
    ParameterString *prInvNum;
    ParameterString *prOwner;
    ParameterEnum *prSignal;
    ParameterDouble *prLimitLo;
    ParameterDouble *prLimitHi;
    ParameterStringEnum *prUnits;
    ParameterDouble *prAccuracy;
    ParameterEnum *prAccuracyClass;

protected:
    HParameter *entryParameter(int entry) const override { return m_entries.at(entry).parameter; }
    QString entryValueText(int entry) const override;
    QString entryMarker(int entry) const override { return m_entries.at(entry).marker; }
    void applyEdit() override { rebuild(); }

private:
    RegisterBlock *block() const;
    void setEntryVisible(HParameter *p, bool visible);
    void addEntry(HParameter *p, const QString &key, const QString &marker, uchar unitKind);
    void addChannelEntries(const QList<HParameter *> &list);
    void buildEntries();
    void mergeChannelSets(const QList<HParameter *> &set1, const QList<HParameter *> &set2,
                          const QList<HParameter *> &common);

    // Every parameter the settings may hold, in the order they are saved.
    QList<HParameter *> settingsOrder() const;
    QString settingsKey(HParameter *p) const;

    QList<HParameter *> m_owned;
    QList<VrDeviceEntry> m_entries;
    // Stored texts of channel parameters that have no entry yet, by key: a
    // verification takes them in only at its start (rebuild), by the channel's
    // mode then. Kept as read until then, and saved again as they were.
    QHash<QString, QString> m_latent;
    QList<HParameter *> m_channelParameters; // union of the three sets below
    QList<HParameter *> m_set1;
    QList<HParameter *> m_set2;
    QList<HParameter *> m_setCommon;
    uchar m_kind = 0;
    bool m_errorInDegrees = false;
    uchar m_measureSource = 0;
    uchar m_referenceSource = 0;
    bool m_running = false;
};

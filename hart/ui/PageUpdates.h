#pragma once

#include <QByteArray>
#include <QString>

// What the relay calls on each page when the engine reports: a page implements the
// interface of its page id, and the relay finds it through the page registry.
namespace NavuHart {

// Identity of the device just read (search and information pages).
class IdentityUpdates {
public:
    virtual ~IdentityUpdates() = default;
    virtual void updateIdentity(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                                float) = 0;
    virtual void updateIdentityAscii(uchar, uchar, uchar, uchar, uchar, uchar, float, uchar, uchar, uchar,
                                     uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                                     uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                                     uchar) = 0;
    virtual void updateSoftwareRevisionAscii(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar) = 0;
};

// Page 9, the menu of hexagon buttons.
class MenuPageUpdates {
public:
    virtual ~MenuPageUpdates() = default;
    virtual void setMenuEnabled(bool enabled) = 0;
};

// Page 10, the device search.
class SearchPageUpdates : public IdentityUpdates {
public:
    // Adds the answering device and returns the text line that describes it.
    virtual QString addFoundDevice(int address, const QByteArray &identity) = 0;
    virtual void setCurrentAddress(int address) = 0;
    virtual void setSearching(bool searching) = 0;
    // Another device was chosen: nothing of the last one stays shown while it is read.
    virtual void clearIdentity() {}
};

// Page 11, the device information.
class InfoPageUpdates : public IdentityUpdates {
public:
    virtual void setTag(const QString &tag) = 0;
    virtual void setDescriptor(const QString &descriptor) = 0;
    virtual void setDate(uchar day, uchar month, uchar year) = 0;
    virtual void setMessage(const QString &message) = 0;
    virtual void setPreamblesAndFlags(uchar preambles, uchar flags) = 0;
    virtual void setLongTag(const QString &longTag) = 0;
    virtual void applyInformation(const QString &deviceName) = 0;
};

// Page 12, the configuration.
class ConfigurationPageUpdates {
public:
    virtual ~ConfigurationPageUpdates() = default;
    virtual void ReadParamUpdate(double, double, double, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                                 uchar) = 0;
    virtual void ReadParamLeftEJXUpdate(uchar, float, float, float, uchar, uchar, float, float, float,
                                        float) = 0;
    virtual void ReadParamRightPikUpdate(float, float, float, float, float, float, float) = 0;
    virtual void ReadParamRightUpdate(uchar, uchar, uchar, double, double, double, uchar, uchar, double,
                                      uchar, uchar, float, uchar, uchar, float, float, uchar, uchar, float,
                                      float, float, float, float, float, float, float, ushort, uchar, uchar,
                                      uchar, uchar, uchar, uchar, uchar, uchar) = 0;
    virtual void ReadParamRight_Samson373X_3_Update(uchar, uchar, ushort, uchar, uchar, uchar) = 0;
    virtual void ReadParamRightUpdateEJX(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                                         uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                                         uchar, uchar, uchar, uchar) = 0;
};

// Page 13, the loop-current trim.
class TrimCurrentPageUpdates {
public:
    virtual ~TrimCurrentPageUpdates() = default;
    virtual void Current4maUpdate(double) = 0;
    virtual void Current4maUpdateEnd() = 0;
    virtual void Current20maUpdate(double) = 0;
    virtual void Current20maUpdateEnd() = 0;
    virtual void SetCurrentConf(uchar, uchar, uchar, uchar, uchar, float, float, float, float, float, uchar,
                                uchar, uchar, uchar, uchar, float, float, float, float, uchar, uchar, float,
                                float, uchar, float, float, float, uchar, uchar, uchar, float, float, float,
                                uchar, uchar, uchar, uchar, uchar, float, float, uchar, uchar, uchar, uchar,
                                uchar, uchar, float, float, uchar, uchar, uchar) = 0;
    virtual void Read_PV_Iout_Update(float, float) = 0;
    // Another device was chosen: nothing of the last one stays shown while it is read.
    virtual void clearDeviceValues() {}
};

// Page 14, the sensor trim.
class TrimSensorPageUpdates {
public:
    virtual ~TrimSensorPageUpdates() = default;
    virtual void ReadSensorUpdate(uchar, uchar, float, float, float, float, float, float, float, float, float,
                                  float, float, uchar, float, float, float, float) = 0;
    virtual void ReadSensorUpdate_Cor(uchar, uchar, uchar, float, float, float, float, float, float, float,
                                      float, float, float, float, float, float, float, float, float) = 0;
    virtual void Trim2points0stageUpdate(uchar, uchar, float, float, float, float, float, float) = 0;
    virtual void Trim2points1stageUpdate(uchar, uchar, float, float, float, float, float, float) = 0;
    virtual void Trim2pointsMeasureValueUpdate(uchar, uchar, float) = 0;
    virtual void AdjustZeroActUpdate(uchar, uchar, float) = 0;
    virtual void AdjustdiapActUpdate(uchar, uchar, float) = 0;
    // Another device was chosen: nothing of the last one stays shown while it is read.
    virtual void clearDeviceValues() {}
};

// Page 15, any single command.
class AnyCommandPageUpdates {
public:
    virtual ~AnyCommandPageUpdates() = default;
    virtual void onUpdateTabAnyHartCommand(const QByteArray &answer) = 0;
};

// Page 16, values and statuses.
class ValuesPageUpdates {
public:
    virtual ~ValuesPageUpdates() = default;
    virtual void Read_values_and_statuses_Update() = 0;
};

} // namespace NavuHart

#pragma once

#include "hart/engine/HartDeviceRecord.h"
#include "hart/pages/ShownGiven.h"
#include "hart/ui/PageUpdates.h"
#include "hart/ui/Tab.h"

#include <QList>
#include <QPointer>

namespace NavuHart {

class HButton;
class HLabel;
class HRadioButton;
class ParameterDouble;
class ParameterEnum;
class ParameterField;
class ParameterInt;

// The loop-current trim page: the device's analog-output configuration, the trim of
// the output at its two end points against the current the workstation measures, the
// fixed output, NAMUR, the relay test and the clearing of the current trims. The page
// only asks the engine and shows each step it reports.
class TabHartTrimCurrent : public Tab, public TrimCurrentPageUpdates {
    Q_OBJECT
public:
    enum TrimState : uchar { NoConfiguration = 0, Idle = 1, Trim4ma = 2, Trim20ma = 3 };

    explicit TabHartTrimCurrent(QWidget *parent);
    ~TabHartTrimCurrent() override;
    // The page constructed last.
    static TabHartTrimCurrent *instance();

    void buildPage() override;
    void buildLayout();

    void SetCurrentConf(uchar u1, uchar a1, uchar a2, uchar a3, uchar a4, float a5, float a6, float a7,
                        float a8, float a9, uchar a10, uchar a11, uchar a12, uchar a13, uchar a14, float a15,
                        float a16, float a17, float a18, uchar a19, uchar a20, float a21, float a22,
                        uchar a23, float a24, float a25, float a26, uchar a27, uchar a28, uchar a29,
                        float a30, float a31, float a32, uchar a33, uchar a34, uchar a35, uchar a36,
                        uchar a37, float a38, float a39, uchar a40, uchar a41, uchar a42, uchar a43,
                        uchar a44, uchar a45, float a46, float a47, uchar a48, uchar a49, uchar a50) override;
    void Current4maUpdate(double current) override;
    void Current4maUpdateEnd() override;
    void Current20maUpdate(double current) override;
    void Current20maUpdateEnd() override;
    void Read_PV_Iout_Update(float f0, float f1) override;
    // Every value of the last device, the trim's actual values and the currents read
    // included, back to "-".
    void clearDeviceValues() override;

    uchar outputMode() const { return m_outputMode; }
    uchar trimState() const { return m_trimState; }
    const QList<HRadioButton *> &fixedValueButtons() const { return m_fixedValueButtons; }
    HLabel *lowerPointLabel() const { return m_lowerPointLabel; }
    HLabel *upperPointLabel() const { return m_upperPointLabel; }
    HLabel *trimHintLabel() const { return m_trimHintLabel; }
    HButton *adjust4maButton() const { return m_adjust4maButton; }
    HButton *break4maButton() const { return m_break4maButton; }
    HButton *adjust20maButton() const { return m_adjust20maButton; }
    HButton *break20maButton() const { return m_break20maButton; }
    HButton *readButton() const { return m_readButton; }
    HButton *fixButton() const { return m_fixButton; }
    HButton *clearFixButton() const { return m_clearFixButton; }
    HButton *writeButton() const { return m_writeButton; }
    HButton *testRelayButton() const { return m_testRelayButton; }
    HButton *namurButton() const { return m_namurButton; }
    HButton *clearTrimsButton() const { return m_clearTrimsButton; }

    // The parameters of the rows, owned by the page.
    ParameterDouble *actual4mA;
    ParameterDouble *actual20mA;
    ParameterEnum *dataSource;
    ParameterEnum *namurConfig;
    ParameterDouble *pvCurrent;
    ParameterDouble *pvVoltage;
    ParameterDouble *measuredCurrent;
    // The workstation's measurement when it is in volts.
    ParameterDouble *measuredVoltage;
    ParameterEnum *loopCurrentMode;
    ParameterEnum *alarmLevel;
    ParameterEnum *alarmLevelExtended;
    ParameterDouble *alarmDelay;
    ParameterDouble *saturationHigh;
    ParameterDouble *saturationLow;
    ParameterDouble *alarmCurrentHigh;
    ParameterDouble *alarmCurrentLow;
    ParameterEnum *holdType;
    ParameterDouble *holdTime;
    ParameterDouble *currentScaleShift;
    ParameterEnum *outputCurrentType;
    ParameterEnum *displayMode;
    ParameterEnum *decimals;
    ParameterEnum *reedZero;
    ParameterEnum *buttonZero;
    ParameterInt *maskElectronics;
    ParameterInt *maskSensor;
    ParameterInt *maskOutOfSpec;
    ParameterInt *maskFunctionCheck;
    ParameterInt *maskMaintenance;
    ParameterInt *maskPower;
    ParameterInt *maskConfiguration;
    ParameterEnum *relayLock;
    ParameterEnum *relayDefault;
    ParameterEnum *relayErrorReaction;
    ParameterEnum *setpointType;
    ParameterDouble *setpoint;
    ParameterDouble *hysteresis;
    ParameterDouble *relayOnDelay;
    ParameterDouble *relayOffDelay;
    ParameterEnum *relay2Default;
    ParameterEnum *relay2ErrorReaction;
    ParameterEnum *relay2SetpointType;
    ParameterDouble *relay2Setpoint;
    ParameterDouble *relay2Hysteresis;
    ParameterDouble *relay2OnDelay;
    ParameterEnum *relay2SetpointActive;
    ParameterEnum *relay2ErrorActive;
    ParameterEnum *relay2On;
    ParameterEnum *relay2DelayTimer;
    ParameterEnum *relay1SetpointActive;
    ParameterEnum *relay1ErrorActive;
    ParameterEnum *relay1On;
    ParameterEnum *relay1DelayTimer;
    ParameterInt *relayMaskElectronics;
    ParameterInt *relayMaskSensor;
    ParameterInt *relayMaskOutOfSpec;
    ParameterInt *relayMaskFunctionCheck;
    ParameterInt *relayMaskMaintenance;
    ParameterEnum *alarmLatchType;
    ParameterEnum *autoRecovery;
    ParameterDouble *lowerLimit;
    ParameterDouble *upperLimit;
    ParameterEnum *doState;
    ParameterEnum *doParameter;
    ParameterEnum *doSignalType;
    ParameterEnum *simulationMode;

signals:
    void SgnReadBtnCurent();
    void SgnBtnAdjust4maClicked(float w4ma);
    void SgnBtnBreak4maClicked();
    void SgnBtnAdjust20maClicked(float w20ma);
    void SgnBtnBreak20maClicked();
    void SgnBtnFixCurentClicked(float fixc);
    void SgnSet_flag_OutCurrent_View();
    void SgnClear_flag_OutCurrent_View();
    void SgnWriteBtnCurent(float a1, float a2, float a3, float a4, uchar a5, float a6, uchar a7, uchar a8,
                           uchar a9, uchar a10, uchar a11, uchar a12, float a13, float a14, float a15,
                           float a16, uchar a17, uchar a18, uchar a19, uchar a20, float a21, float a22,
                           float a23, uchar a24, float a25, float a26, uchar a27, uchar a28, uchar a29,
                           uchar a30, uchar a31, uchar a32, float a33, float a34, uchar a35, uchar a36,
                           quint64 edited);
    void SgnTestRelayBtnCurent(uchar code);
    void SgnBtnSetNamurClicked();
    void SgnBtnClearTrimCurentClicked();

public slots:
    void ReadBtnCurentClicked();
    void BtnBreak20maClicked();
    void BtnAdjust20maClicked();
    void BtnBreak4maClicked();
    void BtnAdjust4maClicked();
    void BtnFixVoltClicked();
    void BtnFixCurentClicked();
    void BtnClearFixCurentClicked();
    void BtnTestRelayCurentClicked();
    void WriteBtnCurentClicked();
    void BtnSetNamurClicked();
    void BtnClearTrimCurentClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The device's analog output as the engine fixes and trims it: its kind, unit and
    // the levels of the trim points.
    AnalogOutput output() const;
    // A voltage output: its points, hints and fixed levels are in volts.
    bool outputVolts() const { return output().volts(); }
    // The row of the workstation's measurement: its caption and unit follow the unit
    // the workstation reports in (before its first report, the output's).
    void showMeasuredUnit();
    double lowerPoint() const { return output().lower; }
    double upperPoint() const { return output().upper; }
    // The controls of an idle page: start captions, trims by the device's mask, the
    // fixed output unless the device has none.
    void showIdleControls();
    void beginTrim(bool lowPoint, double current);
    void endTrim();
    // False (with a message) when the value may not go to the device: within the
    // current limits (mA) or the voltage limits (V).
    bool acceptOutputValue(double value, bool current);
    // The actual value of a trim step: with "Измерение" a measurement in the output's
    // unit must have come.
    bool acceptActualValue(double value);
    // Rows whose argument the device's output write does not send are read-only.
    void markWrittenRows();
    // The row edited of a mask whose every bit has a value (the mask goes as shown);
    // null when none was edited, or (with a message) when a bit has none.
    const HParameter *maskToWrite(std::initializer_list<ParameterInt *> rows) const;
    void repaintContent();
    QWidget *addField(HParameter *parameter, int row, int column, const QString *unit);
    QWidget *addPlainField(HParameter *parameter, int row, int column);
    HButton *addButton(const QString &text, int row, int column, void (TabHartTrimCurrent::*slot)());
    HLabel *addLabel(const QString &text, int row, int column);
    void fillFamilyData(uchar a4, float a5, float a6, float a7, float a8, float a9, uchar a10, uchar a11,
                        uchar a12, uchar a13, uchar a14, float a15, float a16, float a17, float a18,
                        uchar a19, uchar a20, float a21, float a22, uchar a23, float a24, float a25,
                        float a26, uchar a27, uchar a28, uchar a29, float a30, float a31, float a32,
                        uchar a33, uchar a34, uchar a35, uchar a36, uchar a37, float a38, float a39,
                        uchar a40, uchar a41, uchar a42, uchar a43, uchar a44, uchar a45, float a46,
                        float a47, uchar a48, uchar a49, uchar a50);

    uchar m_outputMode = 1;
    uchar m_trimState = NoConfiguration;
    int m_trimMask = -1; // -1 until a configuration names the device
    // What the engine sent as given with the configuration being filled (argument k of
    // SetCurrentConf).
    ShownArgs m_shown{this};
    ArgsGiven m_given;
    HLabel *m_lowerPointLabel = nullptr;
    HLabel *m_upperPointLabel = nullptr;
    HLabel *m_trimHintLabel = nullptr;
    QList<HRadioButton *> m_fixedValueButtons;
    HButton *m_adjust4maButton = nullptr;
    HButton *m_break4maButton = nullptr;
    HButton *m_adjust20maButton = nullptr;
    HButton *m_break20maButton = nullptr;
    HButton *m_readButton = nullptr;
    HButton *m_fixButton = nullptr;
    HButton *m_clearFixButton = nullptr;
    HButton *m_writeButton = nullptr;
    HButton *m_testRelayButton = nullptr;
    HButton *m_namurButton = nullptr;
    HButton *m_clearTrimsButton = nullptr;
    QPointer<ParameterField> m_measuredField;
    QList<HParameter *> m_parameters;
};

} // namespace NavuHart

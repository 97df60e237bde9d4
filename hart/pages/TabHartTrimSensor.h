#pragma once

#include "hart/pages/ShownGiven.h"
#include "hart/ui/PageUpdates.h"
#include "hart/ui/Tab.h"

#include <QList>

namespace NavuHart {

class HButton;
class HLabel;
class HParameter;
class ParameterDouble;
class ParameterEnum;
class ParameterInt;

// The sensor trim page: zero, span and two-point trims of the sensor characteristic,
// the square-root settings, the sensor settings of some families, the reproduction of
// a test signal and the service block of the PX 0612/M3-H. The engine keeps the state
// of every procedure; the page forwards each press and shows each step it reports.
class TabHartTrimSensor : public Tab, public TrimSensorPageUpdates {
    Q_OBJECT
public:
    explicit TabHartTrimSensor(QWidget *parent);
    ~TabHartTrimSensor() override;

    void buildPage() override;
    void buildLayout();

    void ReadSensorUpdate(uchar typeHigh, uchar typeLow, float f1, float f2, float f3, float f4, float f5,
                          float f11, float f12, float f13, float f14, float f15, float f16, uchar f17,
                          float f18, float f19, float f20, float f21) override;
    void ReadSensorUpdate_Cor(uchar block, uchar correction, uchar count, float in1, float out1, float in2,
                              float out2, float in3, float out3, float in4, float out4, float in5, float out5,
                              float in6, float out6, float in7, float out7, float in8, float out8) override;
    void Trim2points0stageUpdate(uchar typeHigh, uchar typeLow, float lower, float upper,
                                 float lowerWindowLow, float upperWindowLow, float lowerWindowHigh,
                                 float upperWindowHigh) override;
    void Trim2points1stageUpdate(uchar typeHigh, uchar typeLow, float lower, float upper,
                                 float lowerWindowLow, float upperWindowLow, float lowerWindowHigh,
                                 float upperWindowHigh) override;
    void Trim2pointsMeasureValueUpdate(uchar typeHigh, uchar typeLow, float value) override;
    void AdjustZeroActUpdate(uchar typeHigh, uchar typeLow, float value) override;
    void AdjustdiapActUpdate(uchar typeHigh, uchar typeLow, float value) override;
    // Every value of the last device, the actual value the user entered included, back to "-".
    void clearDeviceValues() override;

    bool applyAt100() const { return m_applyAt100; }
    HLabel *instructionLabel() const { return m_instructionLabel; }
    HButton *readButton() const { return m_readButton; }
    HButton *writeButton() const { return m_writeButton; }
    HButton *zeroTrimButton() const { return m_zeroTrimButton; }
    HButton *spanTrimButton() const { return m_spanTrimButton; }
    HButton *twoPointTrimButton() const { return m_twoPointTrimButton; }
    HButton *twoPointCancelButton() const { return m_twoPointCancelButton; }
    HButton *twoPointResetButton() const { return m_twoPointResetButton; }
    HButton *setZeroButton() const { return m_setZeroButton; }
    HButton *emulateButton() const { return m_emulateButton; }
    HButton *serviceBlockButton() const { return m_serviceBlockButton; }
    HButton *servicePasswordButton() const { return m_servicePasswordButton; }
    HButton *applyToInputButton() const { return m_applyToInputButton; }
    HButton *spTrimClearButton() const { return m_spTrimClearButton; }
    HButton *spTrimButton() const { return m_spTrimButton; }
    HButton *restoreCalibrationButton() const { return m_restoreCalibrationButton; }
    HButton *positionZeroButton() const { return m_positionZeroButton; }

    // The parameters of the rows, owned by the page.
    ParameterDouble *measuredValue;
    ParameterDouble *actualValue;
    ParameterDouble *lowerTrimPoint;
    ParameterDouble *upperTrimPoint;
    ParameterEnum *linearizationThreshold;
    ParameterEnum *cutoffThreshold;
    ParameterDouble *hysteresisWidth;
    ParameterDouble *emulationValue;
    ParameterEnum *emulationSignal;
    ParameterDouble *lowerPointValue;
    ParameterDouble *upperPointValue;
    ParameterDouble *lowerPointDeviation;
    ParameterDouble *upperPointDeviation;
    ParameterDouble *spTrimValue;
    ParameterDouble *pressurePointHigh;
    ParameterDouble *pressurePointLow;
    ParameterEnum *pressurePointUnit;
    ParameterDouble *zeroCorrectionPosition;
    ParameterDouble *zeroCalibrationOffset;
    ParameterEnum *serviceBlock;
    ParameterEnum *correctionMode;
    ParameterInt *correctionPointCount;
    ParameterDouble *correctionInputs[8];
    ParameterDouble *correctionOutputs[8];

signals:
    void SgnBtnEmulSendClicked(uchar kind, float value);
    void SgnReadBtnSensor();
    void SgnWriteBtnSensor(float wlin, float wcut, float wgis, double wlow, double whigh, ushort p_new,
                           uchar a6, uchar a7, float a8, float a9, float a10, float a11, float a12, float a13,
                           float a14, float a15, float a16, float a17, float a18, float a19, float a20,
                           float a21, float a22, float a23, double a24, double a25, quint64 edited);
    void SgnSetZeroBtnSensor();
    void SgnBtnAdjust2pointsClicked(float wlow, float whigh);
    void SgnBtnBreak2pointsClicked();
    void SgnBtnSbros2pointsClicked(uchar code);
    void SgnBtnAdjustZeroClicked(float wlow);
    void SgnBtnAdjustdiapClicked(float whigh);
    void SgnBtnSetServPsw(ushort io, ushort in);
    void SgnBtnServBlock(ushort io);
    void SgnSensorTaketoInputBtn(uchar i);
    void SgnSetSPlimit0();
    void SgnSetSPlimit100();
    void SgnSensorSPtrimtBtn(uchar i);
    void SgnSensorSPtrimtClearBtn();
    void SgnBtnRestoreCalibrClicked();
    void SgnSensorPositZeroBtn();

public slots:
    void BtnSetEmulClicked();
    void ReadBtnSensorClicked();
    void BtnAdjustdiapClicked();
    void BtnAdjustZeroClicked();
    void BtnSbros2pointsClicked();
    void BtnBreak2pointsClicked();
    void BtnAdjust2pointsClicked();
    void WriteBtnSensorClicked();
    void WriteBtnSetZeroClicked();
    void BtnChangeServPswClicked();
    void BtnServBlockClicked();
    void BtnSensorTaketoInputClicked();
    void BtnSPtrimcClearClicked();
    void SltSensorSVupdated(float sp);
    void BtnSensorSPTrimClicked();
    void BtnRestoreCalibrClicked();
    void BtnSensorPositClicked();

protected:
    // A waiting trim step reads the device's live value only while the page is shown.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The mask of the device type in the sensor-trim table (all bits for an unknown type).
    static int sensorTrimMask(uchar typeHigh, uchar typeLow);
    void setButton(HButton *button, bool enabled, const QString *caption = nullptr);
    void showInstruction(const QString &text);
    void showTwoPointStage(int stage, uchar typeHigh, uchar typeLow, float lower, float upper,
                           float lowerWindowLow, float upperWindowLow, float lowerWindowHigh,
                           float upperWindowHigh);
    void showRangeStep(bool zero, uchar typeHigh, uchar typeLow, float value);
    void repaintContent();
    // An item of a choice dialog: its position, or -1 when cancelled or empty.
    int chooseItem(const QString &title, const QStringList &items);
    // A password, or -1 when the prompt was cancelled.
    int askPassword(const QString &title, const QString &label);
    HButton *addButton(const QString &text, int row, int column, void (TabHartTrimSensor::*slot)());
    HLabel *addLabel(const QString &text, int row, int column);

    bool m_applyAt100 = false;
    // A static-pressure step asked for its reading and waits for it (its dialog included).
    bool m_spStepOpen = false;
    // The range trim the engine's last report armed: 0 none, 1 zero, 2 span.
    int m_armedRangeTrim = 0;
    // What the engine sent as given with the values being shown.
    ShownArgs m_shown{this};
    ArgsGiven m_trimGiven; // of the trim points of the step shown
    // False (with a message) when the actual value is not a number.
    bool acceptActualValue();
    HLabel *m_spacerLabel = nullptr;
    HLabel *m_instructionLabel = nullptr;
    HButton *m_readButton = nullptr;
    HButton *m_writeButton = nullptr;
    HButton *m_zeroTrimButton = nullptr;
    HButton *m_spanTrimButton = nullptr;
    HButton *m_twoPointTrimButton = nullptr;
    HButton *m_twoPointCancelButton = nullptr;
    HButton *m_twoPointResetButton = nullptr;
    HButton *m_setZeroButton = nullptr;
    HButton *m_emulateButton = nullptr;
    HButton *m_serviceBlockButton = nullptr;
    HButton *m_servicePasswordButton = nullptr;
    HButton *m_applyToInputButton = nullptr;
    HButton *m_spTrimClearButton = nullptr;
    HButton *m_spTrimButton = nullptr;
    HButton *m_restoreCalibrationButton = nullptr;
    HButton *m_positionZeroButton = nullptr;
    QList<HParameter *> m_parameters;
};

} // namespace NavuHart

/*
 * Declares the page that shows a HART device's configuration and carries the user's changes back
 * out. Building settles a family and creates the rows that m_slots points to; the ReadParam
 * methods then fill those rows, each method covering one group of values. Each fill first takes
 * from m_shown which arguments the device really gave, then tries to enter m_guard, and shows
 * nothing if entry fails or the family is still FamilyNone. Buttons end in the Clicked slots, and
 * requests to the device are declared as Sgn signals, the write signals carrying a mask of edited
 * rows.
 */
#pragma once

#include "hart/pages/ConfigSlots.h"
#include "hart/pages/ShownGiven.h"
#include "hart/ui/PageUpdates.h"
#include "hart/ui/Tab.h"

#include <QPointer>

// The configuration page: ranges, units, damping, the sensor, model-specific settings
// and the device's maintenance actions, laid out for the model the engine reports.
namespace NavuHart {

class HButton;
class HLabel;
class ParameterField;
// Only named here, since applySensorPreset takes it by reference; a source file that reads its
// members needs the full definition.
struct SensorPresetTable;

// Two bases: Tab gives the page itself, ConfigurationPageUpdates the fill methods that the
// engine's side can call without knowing this class. Tab comes first because moc requires the
// QObject base to be the first one.
class TabHartConfiguration : public Tab, public ConfigurationPageUpdates {
    Q_OBJECT
public:
    // FamilyNone doubles as the "no rows yet" state that makes each fill return early, so it must
    // stay 0, the initial value of m_family.
    enum ConfigurationFamily : uchar {
        FamilyNone = 0,
        FamilyStandard = 1,
        FamilyFlowMeter = 2,
        FamilyPositioner = 3,
    };

    explicit TabHartConfiguration(QWidget *parent);
    ~TabHartConfiguration() override;
    static TabHartConfiguration *instance();

    void buildPage() override;
    void buildParameters(ConfigurationFamily family);
    void buildLayout();
    uchar family() const { return m_family; }

    // Four decimal digits, two to a byte, thousands and hundreds in the low byte.
    static ushort passwordToBcd(int password);

    // Order: lower range, upper range, damping, transfer function, units of PV, SV, TV and QV,
    // write protection, device type high and low byte.
    void ReadParamUpdate(double, double, double, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                         uchar) override;
    // The upper range comes before the lower one here, the reverse of ReadParamUpdate, and the
    // first argument is ignored.
    void ReadParamLeftEJXUpdate(uchar, float, float, float, uchar, uchar, float, float, float,
                                float) override;
    void ReadParamRightPikUpdate(float, float, float, float, float, float, float) override;
    // Argument 12 selects how many of the others are read: the same position can hold a
    // temperature, a resistance or a text byte depending on it. Adding or moving an argument
    // shifts the given flags, which are indexed by position.
    void ReadParamRightUpdate(uchar, uchar, uchar, double, double, double, uchar, uchar, double, uchar, uchar,
                              float, uchar, uchar, float, float, uchar, uchar, float, float, float, float,
                              float, float, float, float, ushort, uchar, uchar, uchar, uchar, uchar, uchar,
                              uchar, uchar) override;
    // The PV code arrives as a ushort, but just its low byte reaches the row.
    void ReadParamRight_Samson373X_3_Update(uchar, uchar, ushort, uchar, uchar, uchar) override;
    // The 24 bytes together form one text, decoded differently per model, and share a single given
    // flag.
    void ReadParamRightUpdateEJX(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                                 uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                                 uchar, uchar) override;

signals:
    // The mask is a quint64 throughout the write signals: SgnWriteBtnParam below has 48 values
    // ahead of it, more than a 32-bit mask could give a bit each.
    void SgnWriteBtnParamQEX(uchar wPV, uchar wSV, uchar wTV, uchar wQV, uchar wPVcod, uchar wSVcod,
                             uchar wTVcod, uchar wQVcod, float whisens, float wlosens, float wminspan,
                             float wdempf, quint64 edited);
    // Bit k of `edited`: argument k comes from a row the user edited.
    void SgnWriteBtnParam(float wminpr, float wmaxpr, float wdempf, uchar wtd, uchar wschem, float wrl,
                          uchar wpf, uchar wuncod, float wlosens, float whisens, float wminspan, float wrc0,
                          uchar wpvs, uchar wsencon, float wtcjc, uchar wcjc, float wr1, float wr2,
                          float wrcjc, float wkbd_r0, float wkbd_a, float wkbd_b, float wkbd_c,
                          uchar wsaf_prof, uchar winp_diag, uchar wcorr_diag, uchar wline_diag,
                          uchar wads_rate, uchar wsvs, uchar wtvs, uchar wqvs, float whfv, float whlv,
                          float wllv, float wcofv, float whistfv, float wpmin, float wpmax, float wsplowpr,
                          float wsphighpr, uchar wspuncod, float wspatmp, float wspdempf, uchar wsphlsel,
                          uchar wspagsel, float wadc_porog, uchar wadc_filter, uchar wopensens_holdoff,
                          quint64 edited);
    void SgnWriteBtnParam_dav20h(uchar wtypesens, uchar wcodesens, float wmintemp, float wmaxtemp,
                                 uchar wclassaccur1, uchar wclassaccur2, uchar wclassaccur3,
                                 uchar wclassaccur4, float wpoffset, uchar wpolarcam, float wppikabsmin,
                                 float wppikabsmax, float wppikusermin, float wppikusermax,
                                 float wppiktsensabsmin, float wppiktsensabsmax, float wppiktdevabsmin,
                                 quint64 edited);
    void SgnReadBtnParam(uchar rpvs);
    void SgnBtnSetProtect(short password, bool on);
    void SgnBtnSetPassword(ushort current, ushort replacement);
    void SgnBtnSbrosDevice();
    void SgnBtnRecoveryDevice(ushort password);
    void SgnBtnSimulPVDevice(float value, uchar mode);
    void SgnBtnCalibrLineDevice(int wire);
    void SgnBtnSimulStatusDevice(uchar code, uchar mode);
    void SgnBtnTestIndDevice(uchar on);
    void SgnSbrosPikBtn(ushort password);
    void SgnBtnSetModePositioner(uchar mode);
    void SgnSet_flag_values_and_statuses();
    void SgnClear_flag_values_and_statuses();
    void SgnBtnActtoInputDevice(uchar which);
    void SgnWriteBtnOneParam(uchar k, double value, quint64 edited);

public slots:
    // This fill and the positioner fill are plain slots without override, so they are not reached
    // through ConfigurationPageUpdates as the fills above are.
    void ReadParamFlowUpdate(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar);
    void ReadParamPositionerUpdate(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, float,
                                   uchar, uchar, uchar, uchar, float, float, uchar, uchar, float, float,
                                   float, float, uchar, uchar, uchar, uchar, float, float, float);

    void ReadBtnParamClicked();
    void WriteBtnParamClicked();
    void WriteProtectBtnParamClicked();
    void SbrosDeviceBtnParamClicked();
    void RecoveryDefaultBtnParamClicked();
    void ChangePasswordBtnParamClicked();
    void SbrosPikBtnParamClicked();
    void SimulPVBtnParamClicked();
    void SimulStatusBtnParamClicked();
    void TestIndBtnParamClicked();
    void CalibrLineBtnParamClicked();
    void ActtoInputBtnParamClicked();
    void SetBtnModeClicked();
    void BtnStartDefaultClicked() {}
    void BtnRestartDiagnosisClicked() {}
    void InitializationClicked() {}
    void SbrosInitClicked() {}
    void ZeroPointAdjustClicked() {}
    void SbrosZeroPointAdjustClicked() {}

private slots:
    // ReadParamRightUpdate picks at most one of the onFldSensorTypeChanged slots by the sensor
    // family code and hands it to rebindSensorType. The DAV30 slot differs: it is connected to the
    // PV assignment field and stays connected between reads.
    void onFldSensorTypeChanged();
    void onFldSensorTypeChanged_pr5335();
    void onFldSensorTypeChanged_wika_t32();
    void onFldSensorTypeChanged_px612m3h();
    void onFldSensorTypeChanged_pr5337();
    void onFldSensorTypeChanged_veyatm2ex();
    void onFldSensorTypeChanged_sk612vt();
    void onFldPVSensorTypeChanged_dav30();
    void onFldSensorTypeChanged_rosemount644();
    void onFldSensorTypeChanged_endressTMT82();
    void onFld_PVUnitsCodeChanged_Endress_DeltabarS_FMD78();

private:
    // The models the layout and the fills tell apart, as the engine knows them now.
    struct Models {
        // Independent flags, not an enum: nothing in the type keeps two from being true, so the
        // order of tests in an if-else chain decides which one wins.
        bool ejx = false, px612m3h = false, sk612vt = false, veya = false, wika = false, pr5335 = false,
             pr5337 = false, dav20h = false, flowMeter = false, dav10h = false, dav30m = false,
             dav10sh = false, rosemount644 = false, tmt82 = false, eja = false, deltabarS = false,
             sitrans = false, lp3051 = false, samson = false;
        // The maker's temperature transmitters and pressure transmitters with action buttons.
        bool maker() const { return px612m3h || veya || sk612vt || dav30m || dav20h || dav10sh; }
        // A subset of maker(): the three temperature models without the DAV ones.
        bool makerTemperature() const { return px612m3h || veya || sk612vt; }
        // Includes dav10h, which maker() leaves out, so dav() does not imply maker().
        bool dav() const { return dav30m || dav20h || dav10sh || dav10h; }
    };
    // Returned by value: a snapshot. The fills take a new one on each call, because the connected
    // model can change between reads.
    static Models currentModels();

    void clearParameterSlots();
    void buildStandardParameters(const Models &m);
    void buildFlowMeterParameters();
    void buildPositionerParameters(const Models &m);
    void buildSensorColumnParameters(bool flowMeterCaptions);
    void layoutStandard(const Models &m);
    void layoutPositioner();

    ParameterField *placeField(HParameter *parameter, int row, int column);
    HLabel *placeLabel(const QString &text, int row, int column);
    HButton *placeButton(const QString &text, int row, int column, void (TabHartConfiguration::*slot)());

    // True while the page is built and no other page operation runs.
    bool builtNow();
    // Sixteen bits saying which rows may be edited. The left fill, the flow fill and the
    // positioner fill use the high byte, the right-hand fills the low byte, and within a byte 0x80
    // belongs to the first row. With 0xC010, ReadParamUpdate unlocks both range ends and
    // ReadParamRightUpdate unlocks the minimum span.
    int pageMask(uchar typeHigh, uchar typeLow) const;
    void repaintContent();
    // Takes null to leave the sensor type field without a handler while its list and value are
    // being replaced.
    void rebindSensorType(void (TabHartConfiguration::*slot)());
    void applySensorPreset(const SensorPresetTable &table);
    void writeAllParameters();
    bool askPassword(const QString &title, const QString &label, int *password);
    // A write that would send a value the device never gave is refused, naming the field.
    // "Нет значения" naming the field: the write refused, or only the range left out.
    void refuseMissingValue(const HParameter *field, bool restWritten = false);
    // True, with that message, when a range cannot go whole: one end without a value,
    // or, for a write of the range `alone`, either end.
    bool rangeIncomplete(const ParameterDouble *lower, const ParameterDouble *upper, bool alone);
    bool askItem(const QString &label, const QStringList &items, int *index,
                 const QString &title = QString());

    // Slots for rows that the current layout lacks can be null, so test one before calling a
    // method on it directly.
    ConfigSlots m_slots;
    // What the engine sent as given with the values the fills show.
    ShownArgs m_shown{this};
    // Set back to FamilyNone, it turns the fills off; the rows must exist before it gets another
    // value.
    uchar m_family = FamilyNone;
    // Shared by the fills through PageGuard::Entry, whose lifetime is the body of the method that
    // made it.
    PageGuard m_guard;
    // QPointer turns null by itself when the widget is deleted, for example on a rebuild of the
    // page, so these members must be tested before each use.
    QPointer<ParameterField> m_sensorTypeField;
    QPointer<ParameterField> m_pvUnitsField;
    QPointer<ParameterField> m_pvAssignmentField;
    QPointer<ParameterField> m_svAssignmentField;
    QPointer<ParameterField> m_tvAssignmentField;
    QPointer<ParameterField> m_qvAssignmentField;
    QPointer<ParameterField> m_temperatureSourceField;
    QPointer<HLabel> m_noticeLabel;
    QPointer<HButton> m_writeButton;
};

} // namespace NavuHart

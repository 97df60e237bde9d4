#pragma once

#include "hart/engine/DeviceHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartLinkSettings.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

struct HartDeviceSummary;

namespace NavuHart {

class ExternalCommandHandler;
class UART;
class WriteGate;

// The HART master of the configurator. The object lives in the GUI thread, where its
// request slots store their arguments and raise one-byte request flags; the worker
// thread runs deviceLoop(), serves the raised flags in a fixed order each pass and
// performs every HART transaction.
//
// Sharing between the two threads: flags and link settings are atomics (a slot writes
// its arguments first and raises the flag last, the worker reads the flag first);
// string arguments sit behind argsMutex(); the device records are read and written
// under recordMutex() (transactions hold it while an answer is decoded).
//
// Records: record() is the worker's working record, a read's scratch and what sequences
// send from. A read ends by publishing it whole; pages, stores and given() see only the
// published record. A store lays the user's edits into a pending record of its kind,
// which the worker lays into the working record when it serves the request. Arguments
// of a request travel in members of their own, never through record fields a read resets.
class HartHandler : public DeviceHandler {
    Q_OBJECT
public:
    enum { PassPauseMs = 1000, AttemptPauseMs = 500 };

    // Creates the process-wide engine once; later calls return it.
    static HartHandler *create(QObject *parent);
    static HartHandler *instance();

    explicit HartHandler(QObject *parent = nullptr);
    ~HartHandler() override;

    // Stop request: the pass in progress ends quickly (every further transaction
    // fails at once), then the loop ends after its pause.
    void stop();
    // Orderly end (GUI thread): what was begun on a device ends there as at a device
    // choice, nothing else is served, and the loop ends once the endings went out, with
    // one message of what was ended or could not be; signalLeft() then follows.
    // False when the loop has already ended: then nothing is sent and no signalLeft() comes.
    bool leave();
    bool leaving() const { return m_leaving.load(); }
    // How long a terminate request lets the leaving's endings run before stop(): four
    // commands without an answer (about 23 s; the workstation waits 35 s before a kill).
    static int leavingBoundMs();
    // The one message the leaving told (empty when it had nothing to tell).
    QString leavingMessage() const;

    HartDeviceRecord *record() const { return m_record; }
    // The record of the last complete read (under recordMutex()).
    HartDeviceRecord *published() const { return m_published; }
    // What a store of this kind leaves for the worker: the published record with the
    // user's choices not yet written laid over it.
    enum StoreKind { StoreInfo, StoreParam, StoreCurent, StoreSensor, StoreKinds };
    HartDeviceRecord stored(StoreKind kind) const;
    // Fields a store could not lay for want of a value the user did not enter and the
    // device did not give, with the lines that ask for it: their commands are left out.
    struct Asked {
        std::vector<FieldBytes> fields;
        QStringList lines;
    };
    // What the last store of this kind asked for (until its write takes it).
    Asked asked(StoreKind kind) const
    {
        QMutexLocker lock(&m_recordMutex);
        return m_pending[kind].asked;
    }
    QRecursiveMutex *recordMutex() const { return &m_recordMutex; }
    HartLinkSettings *linkSettings() const { return m_linkSettings; }
    ExternalCommandHandler *link() const { return m_link; }
    QMutex *argsMutex() const { return &m_argsMutex; }

    // One HART command with its attempts (worker thread). True when an answer was
    // accepted and no device error was reported.
    bool transaction(int commandId, HartDeviceRecord *record, QByteArray data);
    // One exchange without checks of the answer (worker thread).
    bool exchangeFrame(QByteArray *frame, QByteArray *answer);
    // One exchange that takes only a frame `accept` takes; others are ignored while
    // the exchange waits. `retry`: the frame is the same transaction's next attempt.
    bool exchangeFrame(QByteArray *frame, QByteArray *answer,
                       const std::function<bool(const QByteArray &)> &accept, bool retry = false);
    // The dispatcher of the engine's action types; returns 0.
    int runAction(int type);
    // One pass of the worker loop without its pause (the loop's body; tests run it by hand).
    void runPass();

    // Raises a single-shot request with a value other than the one its flag holds: the
    // worker clears only the value it served, so a request made while the last one is
    // being sent is served next rather than cleared with it.
    static void raiseRequest(std::atomic<uchar> &flag);
    // Counts the requests the request slots raised (a flag, a re-read): a page that
    // compares it before and after a store knows whether the store raised anything.
    static unsigned requestsRaised();
    // Devices chosen so far: a dialog opened under one count acts on nothing once it
    // has changed.
    unsigned choiceCount() const;

    // Progress of the worker, for the shell's exchange watchdog: passes ended, and a count
    // that changes whenever a transaction starts, an attempt ends or a pass ends.
    unsigned passesDone() const { return m_passesDone.load(); }
    unsigned progress() const { return m_progress.load(); }
    // A transaction is waiting for its answer or pausing between attempts.
    bool inTransaction() const { return m_inTransaction.load() > 0; }

    // Request flags and stored arguments (one byte each unless said otherwise).
    std::atomic<bool> loopRunning{true};
    std::atomic<uchar> flag_Za{0};
    std::atomic<uchar> flag_Write{0};
    std::atomic<uchar> flag_WriteParam{0};
    std::atomic<int> writeOneParamKind{0};
    // Raised with each single-parameter write; writeOneParamKind names what it writes.
    std::atomic<uchar> flag_WriteOneParam{0};
    std::atomic<uchar> flag_WriteCurent{0};
    std::atomic<uchar> flag_WriteSensor{0};
    std::atomic<uchar> flag_SetZeroSensor{0};
    std::atomic<uchar> flag_Adjust2points{0};
    std::atomic<uchar> flag_Sbros2points{0};
    std::atomic<uchar> flag_AdjustZeroArmed{0};
    std::atomic<uchar> flag_AdjustZero{0};
    std::atomic<uchar> flag_AdjustdiapArmed{0};
    std::atomic<uchar> flag_Adjustdiap{0};
    std::atomic<uchar> flag_Fix4ma{0};
    std::atomic<uchar> flag_Trim4ma{0};
    std::atomic<uchar> flag_4maStarted{0};
    std::atomic<uchar> flag_Fix20ma{0};
    std::atomic<uchar> flag_Trim20ma{0};
    std::atomic<uchar> flag_20maStarted{0};
    // The device confirmed the fixed output of the open 4 or 20 mA stage: only from then
    // on is a measurement the stage's, and may the stage be trimmed (GUI thread).
    std::atomic<uchar> flag_4maFixed{0};
    std::atomic<uchar> flag_20maFixed{0};
    std::atomic<uchar> flag_FixCurrent{0};
    std::atomic<uchar> flag_BreakCurrent{0};
    std::atomic<uchar> flag_TestRelay{0};
    std::atomic<uchar> flag_SetNamur{0};
    std::atomic<uchar> flag_ClearTrimCurent{0};
    // 1 when requested, 2 once the search it started has polled an address.
    std::atomic<uchar> flag_SearchAndExit{0};
    std::atomic<uchar> flag_ReadPVAndExit{0};
    std::atomic<uchar> flag_ReadSV{0};
    std::atomic<uchar> flag_SetSPLimit0{0};
    std::atomic<uchar> flag_SetSPLimit100{0};
    std::atomic<uchar> flag_SetSPTrim1{0};
    std::atomic<uchar> flag_SetSPTrim2{0};
    std::atomic<uchar> flag_SetSPTrim3{0};
    std::atomic<uchar> flag_SetSPTrim4{0};
    std::atomic<uchar> flag_SPTrimClear{0};
    std::atomic<uchar> flag_PositZero{0};
    std::atomic<uchar> flag_ReadPVReady{0};
    std::atomic<uchar> flag_values_and_statuses{0};
    std::atomic<uchar> flag_OutCurrent_View{0};
    std::atomic<uchar> flag_SetProtect{0};
    std::atomic<uchar> flag_SendAnyCommand{0};
    std::atomic<uchar> flag_SetPassword{0};
    std::atomic<uchar> flag_SbrosDevice{0};
    std::atomic<uchar> flag_Recovery{0};
    std::atomic<uchar> flag_SimulPV{0};
    std::atomic<uchar> flag_SimulStatus{0};
    std::atomic<uchar> flag_TestInd{0};
    std::atomic<uchar> flag_ActtoInput{0};
    std::atomic<uchar> flag_SetModePositioner{0};
    std::atomic<uchar> flag_CalibrLine{0};
    std::atomic<uchar> flag_CalibrLineTimerFired{0};
    std::atomic<uchar> flag_CalibrLineWaiting{0};
    std::atomic<uchar> flag_Sbros_Config_Count{0};
    std::atomic<uchar> flag_SetSetServPsw{0};
    std::atomic<uchar> flag_SetServBlock{0};
    std::atomic<uchar> flag_SbrosPik{0};
    std::atomic<uchar> flag_RestoreCalibr{0};
    std::atomic<quint16> requestPassword{0};
    std::atomic<bool> protectState{false};
    std::atomic<quint16> newPassword{0};
    std::atomic<quint16> oldPassword{0};
    // Arguments that travel with their request (a read resets the record's fields): laid
    // into the working record as the request's sequence starts.
    std::atomic<uchar> readSensorArg{0};      // the sensor "Чтение" of the configuration asks for
    std::atomic<float> fixCurrentArg{0};      // the current of "Фиксировать ток"
    std::atomic<float> trimCurrentArg{0};     // the 4/20 mA trim's measured current
    std::atomic<float> adjustArg{0};          // zero, span or two-point trim value
    std::atomic<uchar> newAddressArg{0};      // the polling address to write
    std::atomic<uchar> resetVariableArg{0};   // the device variable whose trim is reset
    std::atomic<uchar> relayArg{0};           // the relay test chosen
    std::atomic<uchar> namurArg{0};           // the NAMUR mode to set
    std::atomic<uchar> applyToInputArg{0};    // the end the PV is applied to
    std::atomic<uchar> indicatorTestArg{0};   // the indicator test chosen
    std::atomic<uchar> simulationByteArg{0};  // the status byte simulated
    std::atomic<uchar> simulationCodeArg{0};  // the simulation chosen
    std::atomic<float> simulationValueArg{0}; // the PV simulated
    std::atomic<uchar> lineWireArg{0};        // the wire of the line calibration
    // The two-point sensor trim: the point a press asks to trim (1 lower, 2 upper) and the
    // values the user applied to each (the T32 takes both with the upper point).
    std::atomic<uchar> trimPointArg{0};
    std::atomic<float> trimLowerAppliedArg{std::numeric_limits<float>::quiet_NaN()};
    std::atomic<float> trimUpperAppliedArg{std::numeric_limits<float>::quiet_NaN()};
    // Service password of the PX 0612/M3-H: the device's as the user matched it, the new
    // one; the service block to write with the device's password.
    std::atomic<quint16> servicePasswordArg{0};
    std::atomic<quint16> servicePassword2Arg{0};
    std::atomic<uchar> serviceBlockArg{0};
    std::atomic<quint16> serviceBlockPasswordArg{0};
    std::atomic<uchar> positionerModeArg{0}; // the positioner mode chosen
    // The stage of the two-point sensor trim (0 none, 1 lower point, 2 upper point): the
    // presses and the worker's trimmed points move it; a re-read leaves it alone.
    std::atomic<uchar> twoPointStage{0};

    // Device families that the pages and sequences treat specially (the record's
    // expanded device type); no lock, like every reader of the record's identity.
    bool isEjx() const;
    bool isPx612m3h() const;
    bool isPx612m1h() const;
    bool isSk612vt() const;
    bool isVeyaTm2ex() const;
    bool isWikaT32() const;
    bool isPr5335() const;
    bool isPr5337() const;
    bool isDav20h() const;
    bool isFlowMeter() const;
    bool isDav10h() const;
    bool isDav30m() const;
    bool isDav10sh() const;
    bool isRosemount644() const;
    bool isTmt82() const;
    bool isEja() const;
    bool isDeltabarS() const;
    bool isSitransPDs() const;
    bool isRosemount3051cLp() const;
    bool isSamson373X_3() const;
    // False when the current device is one of the special models and has this type.
    bool isGenericDevice(uchar typeHigh, uchar typeLow) const;
    // The output-type code is 0.
    bool isVoltageOutput() const;
    // Analog-channel endpoints of command 70.
    uchar analogEndpointUnit() const;
    float analogUpperEndpoint() const;
    float analogLowerEndpoint() const;
    // The current device's analog output, as its fix and trim sequences take it.
    AnalogOutput analogOutput() const;
    // The unit byte of the workstation's last measurement (39 mA, 58 V); -1 before one came.
    int measuredUnit() const;
    // The arguments of WriteCurentAction (bit n - 1 for argument n) that the current
    // device's output write sends; a row of another argument is not the device's to edit.
    quint64 curentWriteArgs() const;
    // The commands that take the output of `device` out of the fixed mode the way the
    // family's trim step entered it (none for a channel whose kind was never read).
    static QVector<QPair<int, QByteArray>> releaseCommands(const HartDeviceRecord &device);

    // Whether the current device gave the field (or the user chose it), as the pages
    // are filled (GUI thread).
    bool given(FieldBytes field) const;

    // Hex text of the typed single command and its last answer (under argsMutex()).
    QString anyCommandText() const;
    void setAnyCommandText(const QString &text);
    QByteArray anyCommandAnswer() const;
    void setAnyCommandAnswer(const QByteArray &answer);

signals:
    // The loop ended after leave() (emitted by the worker).
    void signalLeft();

public slots:
    // Plain requests: store the arguments, then raise the flag the worker serves.
    void SetZeroSensorAction();
    void ZaAction(uchar address);
    void RepollAction();
    void RepollAction2(uchar pvCode);
    void onBtnFixCurrentAction(float fixc);
    void onBtnClearTrimCurentAction();
    void onBtnSetNamurAction();
    void onBtnRestoreCalibrSensorAction();
    void TestRelayAction(uchar relay);
    void SbrosPikAction(ushort password);
    void SetProtectAction(ushort password, bool protect);
    void SetPasswordAction(ushort oldPassword, ushort newPassword);
    void RecoveryDeviceAction(ushort password);
    void SbrosDeviceAction();
    void Sbros_Config_Count_Action();
    void ActtoInputDeviceAction(uchar select);
    void SetModePositionerAction(uchar mode);
    void TestIndDeviceAction(uchar test);
    void SimulStatusDeviceAction(uchar byte, uchar code);
    void SimulPVDeviceAction(float value, uchar code);
    void CalibrLineDeviceAction(int wire);
    void SendAnyCommandAction(QString p_in);
    void SetSPLimit0();
    void SetSPLimit100();
    void SetSPTrim(uchar i);
    void SPTrimClear();
    void PositZero();
    void ReadSVAndExit(uchar i);
    void Set_flag_values_and_statuses_Action();
    void Clear_flag_values_and_statuses_Action();

    // Search, re-poll and the command-line exit modes.
    void PuskStopSearchLockAction();
    // Without the link's own port no device answers: what the user is told instead of a search.
    QString unboundLinkText() const;
    void onRePollDevAction(int address, bool exitOption);
    void SearchAndExit(bool);
    void ReadPVAndExit(int address, bool);

    // Requests for the workstation.
    void onBtnSendEmulSensorAction(uchar kind, float value);
    void Set_flag_OutCurrent_View_Action();
    void Clear_flag_OutCurrent_View_Action();
    // The output readings a relay test or the NAMUR levels hold; flag_OutCurrent_View
    // stays the page's own (shown or not), so a hidden page is never read.
    bool isOutputViewPaused() const { return m_outputViewPaused.load(); }
    // The sensor page shown or hidden: a waiting trim step reads its live value only
    // while the page is shown.
    void setSensorViewShown(bool shown) { m_sensorViewShown = shown; }
    bool isSensorViewShown() const { return m_sensorViewShown.load(); }

    // Staged requests driven by repeated presses of one key.
    void onBtnAdjust2pointsSensorAction(float lower, float upper);
    void onBtnBreak2pointsSensorAction();
    void onBtnSbros2pointsSensorAction(uchar deviceVariable);
    void onBtnAdjustZeroSensorAction(float value);
    void onBtnAdjustdiapSensorAction(float value);
    void onBtnAdjust4maCurrentAction(float current);
    void onBtnAdjust20maCurrentAction(float current);
    void onBtnBreak4maCurrentAction();
    void onBtnBreak20maCurrentAction();

    // Service password of the PX 0612/M3-H.
    void SetServBlockAction(ushort password);
    void SetSetServPswAction(ushort current, ushort replacement);

    // Configuration stores: the values the user edited (bit k of `edited`: argument k)
    // into the pending record of the request, then the write request (the DAV-20H store
    // raises nothing). Values not edited are not laid in: the device's own go back.
    void WriteParamAction(float wdown, float wupper, float wdempf, uchar wtd, uchar wshem, float wrl,
                          uchar wpf, uchar wuncod, float wlosens, float whisens, float wminspan, float wrc0,
                          uchar wpvs, uchar wsencon, float wtcjc, uchar wcjc, float wr1, float wr2,
                          float wrcjc, float wkbd_r0, float wkbd_a, float wkbd_b, float wkbd_c,
                          uchar wsaf_prof, uchar winp_diag, uchar wcorr_diag, uchar wline_diag,
                          uchar wads_rate, uchar wsvs, uchar wtvs, uchar wqvs, float whfv, float whlv,
                          float wllv, float wcofv, float whistfv, float wpmin, float wpmax, float wsplowpr,
                          float wsphighpr, uchar wspuncod, float wspatmp, float wspdempf, uchar wsphlsel,
                          uchar wspagsel, float wadc_porog, uchar wadc_filter, uchar wopensens_holdoff,
                          quint64 edited);
    void WriteParamActionQEX(uchar wPV, uchar wSV, uchar wTV, uchar wQV, uchar wPVcod, uchar wSVcod,
                             uchar wTVcod, uchar wQVcod, float whisens, float wlosens, float wminspan,
                             float wdempf, quint64 edited);
    void WriteParamAction_dav20h(uchar wtypesens, uchar wcodesens, float wmintemp, float wmaxtemp,
                                 uchar wclassaccur1, uchar wclassaccur2, uchar wclassaccur3,
                                 uchar wclassaccur4, float wpoffset, uchar wpolarcam, float wppikabsmin,
                                 float wppikabsmax, float wppikusermin, float wppikusermax,
                                 float wppiktsensabsmin, float wppiktsensabsmax, float wppiktdevabsmin,
                                 quint64 edited);
    // A single value of the range; not edited, the device's own value goes back.
    void WriteOneParamAction(uchar k, double parval, quint64 edited);
    void WriteCurentAction(float a1, float a2, float a3, float a4, uchar a5, float a6, uchar a7, uchar a8,
                           uchar a9, uchar a10, uchar a11, uchar a12, float a13, float a14, float a15,
                           float a16, uchar a17, uchar a18, uchar a19, uchar a20, float a21, float a22,
                           float a23, uchar a24, float a25, float a26, uchar a27, uchar a28, uchar a29,
                           uchar a30, uchar a31, uchar a32, float a33, float a34, uchar a35, uchar a36,
                           quint64 edited);
    void WriteSensorAction(float alarm1, float alarm2, float alarm3, double lowerTrim, double upperTrim,
                           ushort password, uchar byte1, uchar byte2, float v1, float v2, float v3, float v4,
                           float v5, float v6, float v7, float v8, float v9, float v10, float v11, float v12,
                           float v13, float v14, float v15, float v16, double deltabar77, double deltabar76,
                           quint64 edited);
    void WriteAction(QByteArray tag, uchar day, uchar month, uchar year, QByteArray descriptor,
                     QByteArray message, QString longTag, uchar responsePreambles, quint64 edited);

    // Read-back: the record's identity and texts, and its sensor values, for the pages.
    void ReadParamAction();
    void ReadAction();
    void ReadSensorAction();
    void ReadCurentAction();

    // The worker loop ends after its current pass.
    void ExitWhile();
    // After every datagram from the workstation: the open loop-current trim stage
    // gets the calibrator's latest measurement.
    void harthandlerSlot();
    // Target of the line calibration's single-shot timer.
    void slotTimerAlarm();

signals:
    void hartCommandHandled(int key, bool result);
    void hartActionHandled(int key, bool result);
    void WaitCursorAdjustAct(uchar typeHigh, uchar typeLow);
    void ArrowCursorAdjustAct(uchar typeHigh, uchar typeLow);
    void hart4maCurrentBegin(double current);
    void hart20maCurrentBegin(double current);
    // Loop-current page: the device's output value and the calibrator's measured current.
    void hartRead_PV_Iout(float output, float measured);
    // Sensor page: type bytes and the live primary value.
    void hartTrim2pointsMeasureValueUpdate(uchar, uchar, float);
    void hartAdjustZeroAct(uchar, uchar, float);
    void hartAdjustdiapAct(uchar, uchar, float);
    // The sensor snapshot after a zero adjustment.
    void EndAdjustZeroAct(uchar, uchar, float, float, float, float, float, float, float, float, float, float,
                          float, uchar, float, float, float, float);
    void sv_update(float sv);
    // The values-and-statuses polling pass is done.
    void hartRead_values_and_statuses();
    // The shell shows the page with this id (its relay's signalOpenMenu).
    void signalOpenMenu(int pageId);

    // Requests' immediate answers.
    void startSearch();
    void hartHashClear();
    void hart4maCurrentEnd();
    void hart20maCurrentEnd();
    // Sensor snapshot: type bytes, alarm currents, trim points, four values of the
    // command-169 block, PV, SV, code and two values of the EJA block, two Deltabar values.
    void hartReadSensor(uchar, uchar, float, float, float, float, float, float, float, float, float, float,
                        float, uchar, float, float, float, float);
    void hartBreak2points0stage(uchar, uchar, float, float, float, float, float, float, float, float, float,
                                float, float, uchar, float, float, float, float);
    void hartTrim2points2stage(uchar, uchar, float, float, float, float, float, float, float, float, float,
                               float, float, uchar, float, float, float, float);
    // Trim points: type bytes, lower and upper point, minimum lower and upper, maximum
    // lower and upper trim point.
    void hartTrim2points0stage(uchar, uchar, float, float, float, float, float, float);
    void hartTrim2points1stage(uchar, uchar, float, float, float, float, float, float);

    // Search and re-poll.
    // The typed single command's answer frame, from its delimiter on.
    void ReadAnyHartCommand(QByteArray answer);

    void hartDevTekAdr(int iadr);
    void hartDevFound(int iadr, QByteArray qba);
    void hartRepoll(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, float);
    void hartRepoll_ascii(uchar, uchar, uchar, uchar, uchar, uchar, float, uchar, uchar, uchar, uchar, uchar,
                          uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                          uchar, uchar, uchar, uchar, uchar, uchar, uchar);
    void hartRepoll_softwarerev_ascii(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar);
    void hartReadSensor_Cor(uchar, uchar, uchar, float, float, float, float, float, float, float, float,
                            float, float, float, float, float, float, float, float);
    // The loop-current page's configuration (51 values, mirroring WriteCurentAction).
    void setcurrentconf(uchar, uchar, uchar, uchar, uchar, float, float, float, float, float, uchar, uchar,
                        uchar, uchar, uchar, float, float, float, float, uchar, uchar, float, float, uchar,
                        float, float, float, uchar, uchar, uchar, float, float, float, uchar, uchar, uchar,
                        uchar, uchar, float, float, uchar, uchar, uchar, uchar, uchar, uchar, float, float,
                        uchar, uchar, uchar);
    void update_info_after_repoll();
    void update_param_after_repoll();
    void update_sensor_after_repoll();
    void update_curent_after_repoll();
    void InfoRightResetTag(int, uchar, uchar, uchar, uchar, uchar, uchar);
    void InfoRightResetDescriptor(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                                  uchar);
    void InfoRightResetDate(uchar, uchar, uchar);
    void InfoRightResetNote(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                            uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                            uchar, uchar);
    void InfoRightResetPreamble(uchar, uchar);
    void InfoRightResetLongTag(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                               uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                               uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar);
    // Sent just before the values of a read-back list (ReadBackList): bit k of
    // `givenArgs` says whether argument k carries a value (an ArgsGiven).
    void readBackGiven(int list, quint64 givenArgs);
    void hartReadParam(double, double, double, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar);
    // Flow meters: variable assignments, four units, write protection, device type.
    void hartReadParamFlow(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar);
    void hartReadParamPositioner(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, float, uchar,
                                 uchar, uchar, uchar, float, float, uchar, uchar, float, float, float, float,
                                 uchar, uchar, uchar, uchar, float, float, float);
    // Static pressure: unit, high and low range, damping, selections, atmosphere, and
    // the three values of the EJX command-173 block.
    void hartReadParamLeftEJX(uchar, float, float, float, uchar, uchar, float, float, float, float);
    void hartReadParamRightPik(float, float, float, float, float, float, float);
    void hartReadParamRight_Samson373X_3(uchar, uchar, uchar, uchar, uchar, uchar);
    // The 24 characters of the family's text.
    void hartReadParamRightEJX(uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                               uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar, uchar,
                               uchar, uchar);
    void hartReadParamRight(uchar, uchar, uchar, double, double, double, uchar, uchar, double, uchar, uchar,
                            float, uchar, uchar, float, float, uchar, uchar, float, float, float, float,
                            float, float, float, float, ushort, uchar, uchar, uchar, uchar, uchar, uchar,
                            uchar, uchar);

protected:
    void deviceLoop() override;

private:
    // Ends the 4 mA (lowPoint) or 20 mA trim stage at the user's cancel.
    void breakCurrentStage(bool lowPoint);
    // Dispatcher cases 1, 4 and 10: read all, write the polling address, write the
    // identification texts.
    void readAll();
    void readAllFamilies();
    void writePollingAddress();
    void writeParameters();
    void writeInformation();
    // Dispatcher cases 8, 9, 11 and 12. The trim gives false when a trim command got
    // no answer: the action then ends without its closing signal.
    bool twoPointTrim();
    void resetTrim();
    void setZero();
    void sendAnyCommand();
    // Dispatcher case 0: one search sweep, or the stop step with the re-poll.
    void searchStep();
    ::HartDeviceSummary repoll();
    void sendSummary(const QByteArray &summary);
    // Emitters of the argument lists that several signals share.
    void emitSensorSnapshot(void (HartHandler::*signal)(uchar, uchar, float, float, float, float, float,
                                                        float, float, float, float, float, float, uchar,
                                                        float, float, float, float));
    void emitTrimPoints(void (HartHandler::*signal)(uchar, uchar, float, float, float, float, float, float));
    // The device's identity for the information and search pages, with its given set.
    void emitIdentity(const HartDeviceRecord &r);
    bool deviceChosen() const;
    // What the pages are filled from: the published record with the user's choices not
    // yet written shown over it.
    HartDeviceRecord readBackRecord() const;
    // A read ended: its record becomes the published one; a choice the read now gives
    // as it was chosen was written. A read of a device chosen before the last choice
    // (`choice` is the count of choices as it began) publishes nothing.
    void publishRead(unsigned choice);
    // Stores: the pending record of a kind, made from the published one and the choices
    // still waiting (under the record lock); the worker lays it into the working record.
    HartDeviceRecord &pendingFor(StoreKind kind);
    void choose(StoreKind kind, FieldBytes field);
    void layPending(StoreKind kind);
    // The worker lays a request's argument into the working record as its sequence starts.
    template <class Lay> void layArgument(Lay lay)
    {
        QMutexLocker lock(&m_recordMutex);
        lay(*m_record);
    }
    void layWriteOne();
    // A device is chosen: nothing of the one before is shown, written or asked for.
    void forgetChoices();
    // What a choice ended and dropped, for its one message.
    struct ChoiceEnd {
        QStringList ended;
        QStringList dropped;
        static void note(QStringList &list, const QString &name);
    };
    // The requests a pass serves, in the order it serves them, with the steps of every
    // pass between them. A row with a flag is served by its run while the flag is raised
    // for the device chosen (`own`: its run looks at the flag itself, every pass). A choice
    // (or the exit) ends a row by its `end` where it has one (a step that lives only here:
    // a trim stage, an armed trim, a line calibration), else drops its raised flag by name.
    struct RequestKind {
        std::atomic<uchar> HartHandler::*flag;
        const char *name;
        void (*run)(HartHandler &);
        bool own;
        void (HartHandler::*end)(ChoiceEnd &) = nullptr;
    };
    static const std::vector<RequestKind> &requestKinds();
    // The rows' endings (under the record lock).
    void endTrimStage(ChoiceEnd &end);
    void endWithTrimStage(ChoiceEnd &end);
    void endLineCalibration(ChoiceEnd &end);
    void endTwoPointTrim(ChoiceEnd &end);
    void endZeroTrim(ChoiceEnd &end);
    void endSpanTrim(ChoiceEnd &end);
    // The flags of a loop-current trim stage, open or raised.
    static const std::vector<std::atomic<uchar> HartHandler::*> &trimStageFlags();
    // Serves one raised request as one action; the flag is cleared after it only while
    // the choice it was raised under holds (a choice made meanwhile cleared it, and what
    // it holds now is the new device's).
    void serveRequest(std::atomic<uchar> &flag, const char *name, void (*run)(HartHandler &));
    // Runs the sequence of request `flag` (raised with `raised` under `choice`) as one
    // action. A choice that came meanwhile hears, once the sequence ended, whether it was
    // done, named by `name` and its device, with the sequence's own lines.
    void runServed(std::atomic<uchar> &flag, uchar raised, unsigned choice, const char *name,
                   const std::function<void()> &run);
    // A device as a message names it: its model and polling address.
    static QString deviceLabel(const HartDeviceRecord &device);
    // Worker: the lines of an action followed by a read of the device (a write) wait for
    // that read and go in its box, so that the write and what the read found of it make
    // one box, shown once the read is over. Lines held under an earlier choice are told
    // with that choice's endings, under their device (tellHeldLines).
    void holdForReadBack(QStringList lines, unsigned choice, const QString &device);
    void tellHeldLines();
    QStringList m_heldForReadBack;
    unsigned m_heldChoice = 0;
    QString m_heldDevice;
    // Transactions that failed so far (worker): a sequence with one failed was not done.
    unsigned m_failedTransactions = 0;
    // A device is chosen or left (under the record lock): every step open for the device
    // before ends there (an output it left fixed is released by an ending sent to that
    // device), every raised request is dropped; what was ended or dropped is told once,
    // under `head`.
    void endDeviceSteps(const QString &head);
    // Adds lines of `device` to what the choices ended or dropped, told under the device's
    // name (under the record lock).
    void tellChoiceNotes(const QString &device, const QStringList &lines);
    // Worker: sends the endings of the last choices to their devices and tells what the
    // choices ended or dropped and what each device answered to its ending, in one box.
    // An ending the device did not take stays kept for the next choice or exit; one that
    // fails as the exit comes is tried again by the exit's endings (`last`), which tell
    // everything in the exit's one message.
    void serveEndings(bool last = false);
    // Worker: the working record describes the device chosen last, so a request raised
    // now is this device's (a request raised after a choice waits for its read); `choice`
    // receives the choice it serves.
    bool servesChoice(unsigned *choice = nullptr) const;
    // A state a device stays in until it is told to leave it; a choice makes each such
    // device leave it.
    // KeptSimulFound: a simulation the device reported at its read, of a kind it does not
    // say; it is left by every way the program enters one.
    enum KeptState {
        KeptOutputFixed,
        KeptSimulPV,
        KeptSimulStatus,
        KeptRelayTest,
        KeptSimulFound,
        KeptStates
    };
    using Commands = QVector<QPair<int, QByteArray>>;
    // Worker: the working record's device entered `state` (`on`) or left it, as the
    // device answered; `leave` are the commands that leave it the way it was entered
    // (the state's own when empty).
    void noteKept(KeptState state, bool on, const Commands &leave = {});
    // The commands that make `device` leave `state` (none when what they carry is unknown).
    static Commands leaveCommands(KeptState state, const HartDeviceRecord &device);
    // What an ending tells of a kept state it ended, and what stays when it did not.
    static QString keptEnded(KeptState state);
    static QString keptRemains(KeptState state);
    static QString keptName(KeptState state);
    // Under the record lock: an ending of `state` for `device` by `commands`; a line when
    // nothing can be sent.
    QString endKept(KeptState state, const HartDeviceRecord &device, const Commands &commands);
    // Under the record lock, as a read is published: a device chosen with its output fixed
    // or a simulation active (left so by an earlier run or another master) is told once per
    // choice (the text to show), and the state is kept for the ending a choice or exit sends.
    // `endable`: something was kept that endFoundStates() can end now.
    QString noteFoundStates(unsigned choice, bool *endable);
    // GUI thread, at the user's word on what a read found: the output fixed or the
    // simulation found on the device of `choice` ends now, as a choice would end it (nothing
    // once another device was chosen).
    void endFoundStates(unsigned choice);
    unsigned m_foundToldChoice = ~0u;
    // Worker, at the end of a device's read: a device whose status says more is available
    // is asked for it once (command 48), quietly.
    void readMoreStatus();
    // Command 48 of `device` said "simulation active" (standardized status 0, bit 0).
    static bool simulationActive(const HartDeviceRecord &device);
    // Worker: the first phase of the line calibration begun under `serial` went out; false
    // when a choice ended it meanwhile (its ending is then left for the next pass).
    bool lineCalibrationGoesOn(unsigned serial);

    // Conventions of the sequences the worker runs itself: frames carry the unique
    // identifier during the sequence; transfer errors shown (in the action's box, with
    // the command) or silent.
    enum TransferErrors { QuietTransfers, ShowTransfers };
    void beginSequence(TransferErrors errors);
    void endSequence(TransferErrors errors);
    HartDeviceRecord recordCopy() const;
    bool send(int commandId, const QByteArray &data = QByteArray());
    // Sends the steps in order; the first one not answered or refused ends the sequence
    // (false), so nothing is written after a step that failed.
    bool sendInOrder(std::initializer_list<std::pair<int, QByteArray>> steps);
    // The gate of a sequence's sends over `r`: commands left out name their fields and
    // numbers in one message. A sequence that writes stops at its first failed step.
    enum SequenceSteps { EachStep, StopAtFailure };
    WriteGate sequenceGate(const HartDeviceRecord &r, SequenceSteps steps = EachStep);
    // The gate of a page's write of settings over `r`: it stops at the first command that
    // failed; a command the device does not have is skipped (the device has no such setting).
    WriteGate writeGate(const HartDeviceRecord &r);
    // A periodic read's refusals are told once per device and opening of its view.
    struct PeriodicTold {
        QByteArray device;
        QStringList lines;
        unsigned lastPass = 0;
        bool any = false;
    };
    void tellOnce(PeriodicTold &told, const QStringList &lines);
    // The primary value a waiting step shows each pass; NaN when command 1 got no answer.
    float livePrimaryValue();
    // Sleeps in steps of a second; a stop ends it early.
    void pause(int milliseconds);
    // The 4 mA (lowPoint) or 20 mA stage of the output trim: fix the output, then trim it.
    // True when every command of the fix was answered; `level` is the output level a
    // 3051C LP reports, NaN for the others (their level is the workstation's measurement).
    bool fixOutput(bool lowPoint, double *level);
    // GUI thread: the fix of stage `serial` ended; a confirmed fix opens the stage's
    // reports, a failed one ends the stage.
    void trimFixEnded(bool lowPoint, unsigned serial, bool confirmed, double level);
    void startTrimStage(bool lowPoint, float current);
    void trimOutput(bool lowPoint);
    // The zero (or span) adjustment's command for the device family.
    void adjustRangeEnd(bool zero);

    // Sequences the worker runs itself for raised requests.
    void serveReadSV();
    void serveSetSPLimit(int point);
    void serveSetSPTrim(int kind);
    void serveSPTrimClear();
    void servePositZero();
    void serveClearTrimCurent();
    void serveReadPVAndExit();
    void serveWriteOneParam();
    // The single write's request, as a pass serves it.
    void serveWriteOneRequest();
    void serveMeasuredValueUpdate();
    void serveArmedReading();
    void serveAdjustZero();
    void serveAdjustdiap();
    void serveWriteCurent();
    void serveWriteSensor();
    // Fixes the output at 4 mA (lowPoint) or 20 mA for the trim step under way.
    void serveFix(bool lowPoint);
    void serveTrim4ma();
    void serveTrim20ma();
    void serveBreakCurrent();
    void serveFixCurrent();
    void serveValuesAndStatuses();
    void serveOutCurrentView();
    void serveSetProtect();
    void serveSetPassword();
    void serveTestInd();
    void serveActtoInput();
    void serveSbrosDevice();
    void serveRecovery();
    void serveSimulPV();
    void serveCalibrLine();
    void serveSimulStatus();
    void serveSbrosConfigCount();
    void serveSetServPsw();
    void serveSetServBlock();
    void serveTestRelay();
    void serveSbrosPik();
    void serveSetNamur();
    void serveRestoreCalibr();

    UART *m_uart = nullptr;
    HartDeviceRecord *m_record = nullptr;
    HartDeviceRecord *m_published = nullptr;
    // Devices chosen so far (under the record lock).
    unsigned m_choices = 0;
    // The choice the working record describes (set as its re-poll starts).
    unsigned m_recordChoice = 0;
    // What a choice leaves for the worker: commands that end a step on the device it was
    // begun for (with the state they leave, KeptStates for none, and the words that tell
    // it), and the lines that tell what was dropped (under the record lock).
    struct Ending {
        HartDeviceRecord device;
        Commands commands;
        KeptState state = KeptStates;
        QString name;
        QString ended;
        QString remains;
    };
    std::vector<Ending> m_endings;
    // The lines of one device (named by deviceLabel), under its own heading.
    struct NoteGroup {
        QString device;
        QStringList lines;
    };
    static void addNotes(QVector<NoteGroup> &groups, const QString &device, const QStringList &lines);
    // One message: `head` (what happened: a choice, the exit), then each device's lines.
    static QString notesText(const QString &head, const QVector<NoteGroup> &groups);
    QVector<NoteGroup> m_choiceNotes;
    QString m_notesHead;
    // What the leaving's endings told (under the record lock).
    QString m_leavingMessage;
    // The devices left in a kept state (an output "Фиксировать ток" or a trim stage left
    // fixed, a simulation, a relay test), each as it entered it, with the commands that
    // leave it the way it was entered (under the record lock).
    struct Kept {
        KeptState state = KeptStates;
        HartDeviceRecord device;
        Commands commands;
    };
    std::vector<Kept> m_kept;
    // An output is fixed in ways of its own (by 40, by a family's trim mode, by the LP's
    // 66), each left by its own commands; any other state has one way per device.
    static bool sameWay(const Kept &kept, const Commands &commands);
    // Keeps `kept` unless its device is kept in that state the same way already (under the
    // record lock).
    void keep(const Kept &kept);
    // The device a loop-current trim stage began on (none once the stage ended).
    HartDeviceRecord m_trimStageOn;
    bool m_trimStageKept = false;
    // The stage's device is forgotten once no stage is open or raised (worker).
    void forgetTrimStage();
    // The request flag a pass is serving and the value it serves (under the record lock):
    // a choice names it done, not dropped.
    const std::atomic<uchar> *m_serving = nullptr;
    uchar m_servingValue = 0;
    // A choice came while the request being served was on the wire: its outcome is told
    // with the choice's lines once its sequence ended.
    bool m_servingLeft = false;
    // leave() was asked for; the worker loop runs.
    std::atomic<bool> m_leaving{false};
    std::atomic<bool> m_looping{false};
    // The device a line calibration's first phase went to.
    HartDeviceRecord m_lineCalibrationOn;
    // Counts line calibrations begun: a timer of one that a choice ended starts no other.
    std::atomic<unsigned> m_lineCalibrationSerial{0};
    // Per store kind: the user's choices not yet written and the fields they fill.
    struct Pending {
        HartDeviceRecord record;
        std::vector<FieldBytes> fields;
        Asked asked;
    };
    // What the request being served asked for (the worker's).
    Asked m_asked;
    // The choices a write has sent, with the values sent, until the read after it tells
    // what the device holds (under the record lock).
    struct Written {
        HartDeviceRecord record;
        StoreKind kind = StoreParam;
        std::vector<FieldBytes> fields;
        std::vector<FieldBytes> confirmed;
    };
    Written m_written;
    // The write has ended. A choice it left out (the user is asked for the rest of its
    // command) stays the user's for the next write; one it sent ends with it, and the read
    // after it compares those the device answered.
    void confirmWritten(const WriteGate &gate);
    Pending m_pending[StoreKinds];
    // The single write's value and whether the user edited it (under the record lock, where
    // the worker clears a served request).
    double m_writeOneValue = 0;
    bool m_writeOneEdited = false;
    HartLinkSettings *m_linkSettings = nullptr;
    ExternalCommandHandler *m_link = nullptr;
    mutable QRecursiveMutex m_recordMutex;
    mutable QMutex m_argsMutex;
    // Counts the trim stages opened and ended, so that a fix's late confirmation never
    // opens a stage that was cancelled or started again meanwhile.
    std::atomic<unsigned> m_trimStageSerial{0};
    // The workstation's measurements taken when the open stage's fix was confirmed.
    unsigned m_reportsAtFix = 0;
    std::atomic<unsigned> m_passesDone{0};
    std::atomic<unsigned> m_progress{0};
    std::atomic<int> m_inTransaction{0};
    // The last transaction's answer said the device has no such command (worker thread).
    bool m_lastUnknownCommand = false;
    // The last transaction got no answer at all (worker thread).
    bool m_lastNoAnswer = false;
    // The last transaction's frame went out at least once (worker thread).
    bool m_lastSent = false;
    QString m_anyCommandText;
    QByteArray m_anyCommandAnswer;
    PeriodicTold m_toldOutputView;
    PeriodicTold m_toldValues;
    PeriodicTold m_toldLive;
    // The link's port could not be bound: said once, and no exchange waits for an answer.
    std::atomic<bool> m_unboundTold{false};
    std::atomic<bool> m_outputViewPaused{false};
    std::atomic<bool> m_sensorViewShown{true};
};

} // namespace NavuHart

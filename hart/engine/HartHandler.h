#pragma once

#include "hart/engine/DeviceHandler.h"
#include "hart/engine/HartLinkSettings.h"

#include <QByteArray>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <functional>

namespace NavuHart {

struct HartDeviceRecord;
class ExternalCommandHandler;
class UART;

// The HART master of the configurator. The object lives in the GUI thread, where its
// request slots store their arguments and raise one-byte request flags; the worker
// thread runs deviceLoop(), serves the raised flags in a fixed order each pass and
// performs every HART transaction.
//
// Sharing between the two threads: flags and link settings are atomics (a slot writes
// its arguments first and raises the flag last, the worker reads the flag first);
// string arguments sit behind argsMutex(); the device record is read and written
// under recordMutex() (transactions hold it while an answer is decoded).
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

    HartDeviceRecord *record() const { return m_record; }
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
    // the exchange waits.
    bool exchangeFrame(QByteArray *frame, QByteArray *answer,
                       const std::function<bool(const QByteArray &)> &accept);
    // The dispatcher of the engine's action types; returns 0.
    int runAction(int type);

    // Request flags and stored arguments (one byte each unless said otherwise).
    std::atomic<bool> loopRunning{true};
    std::atomic<uchar> flag_Za{0};
    std::atomic<uchar> flag_Write{0};
    std::atomic<uchar> flag_WriteParam{0};
    std::atomic<int> writeOneParamKind{0};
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
    std::atomic<uchar> flag_FixCurrent{0};
    std::atomic<uchar> flag_BreakCurrent{0};
    std::atomic<uchar> flag_TestRelay{0};
    std::atomic<uchar> flag_SetNamur{0};
    std::atomic<uchar> flag_ClearTrimCurent{0};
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

    // Hex text of the typed single command and its last answer (under argsMutex()).
    QString anyCommandText() const;
    void setAnyCommandText(const QString &text);
    QByteArray anyCommandAnswer() const;
    void setAnyCommandAnswer(const QByteArray &answer);

public slots:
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
    // The shell shows the page with this id (its relay's signalOpenMenu).
    void signalOpenMenu(int pageId);

protected:
    void deviceLoop() override;

private:
    void runPass();

    // Sequences the worker runs itself for raised requests.
    void serveReadSV();
    void serveSetSPLimit(int point);
    void serveSetSPTrim(int kind);
    void serveSPTrimClear();
    void servePositZero();
    void serveClearTrimCurent();
    void serveReadPVAndExit();
    void serveWriteOneParam();
    void serveMeasuredValueUpdate();
    void serveArmedReading();
    void serveAdjustZero();
    void serveAdjustdiap();
    void serveWriteCurent();
    void serveWriteSensor();
    void serveFix4ma();
    void serveTrim4ma();
    void serveFix20ma();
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
    HartLinkSettings *m_linkSettings = nullptr;
    ExternalCommandHandler *m_link = nullptr;
    mutable QRecursiveMutex m_recordMutex;
    mutable QMutex m_argsMutex;
    QString m_anyCommandText;
    QByteArray m_anyCommandAnswer;
};

} // namespace NavuHart

#pragma once

#include "Source/Protocols/Modbus/ModbusControl.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaType>
#include <QMutex>
#include <QPair>
#include <QVector>

#include <atomic>
#include <functional>
#include <initializer_list>

class DeviceNavu;
class ModelChannels;
struct ChannelPoll;

// The calibrator's user thermocouple table as read from the calibrator: the
// intervals (count clamped to 1..8) with their points (3..15 each) and the
// points of the second table (3..15).
struct ThermocoupleTableImage {
    struct Point {
        double temperature = 0;
        double signal = 0;
        double coefficient = 0;
    };
    struct Interval {
        double signalLow = 0;
        double signalHigh = 0;
        double temperatureLow = 0;
        double temperatureHigh = 0;
        QVector<Point> points;
    };
    QVector<Interval> intervals;
    QVector<Point> items;
};
Q_DECLARE_METATYPE(ThermocoupleTableImage)

// The settings of the GUI thread that the driver's worker reads: copied in the
// GUI thread and taken whole by the worker when a poll or an action begins, so
// that one poll never mixes old and new settings.
struct DriverSettings {
    bool mainOn = false;
    int mainSignal = 0;
    int mainOneWireReadMode = 0;
    int mainConfigMode = 0;
    bool auxOn = false;
    int auxSignal = 0;
    int auxOneWireReadMode = 0;
    qint64 pollPeriodMs = 700;
    // The user thermocouple table as it goes out with the channel settings.
    ThermocoupleTableImage thermocoupleTable;

    bool mainOneWireExternal() const { return mainOn && mainSignal == 15 && mainOneWireReadMode == 1; }
    bool auxOneWireExternal() const { return auxOn && auxSignal == 5 && auxOneWireReadMode == 1; }
    bool oneWireExternal() const { return mainOneWireExternal() || auxOneWireExternal(); }
    // The main channel is on with the thermocouple signal: its table goes out.
    bool mainUploadsTable() const { return mainOn && mainSignal == 1; }
};

// The calibrator driver: the only object that talks to the NAVU-7700. Its
// worker loop runs one pending action at a time against the register image of
// a DeviceNavu and polls the calibrator between actions. Requests come from any
// thread through requestAction(); results leave as queued signals.
class ModbusHandler : public ModbusControl {
    Q_OBJECT

public:
    enum enumActions {
        actIdle = 0,
        actConnect = 1,
        actDisconnect = 2,
        actReadInfo = 3,
        actReadStatus = 4,
        actReadMeasureArchive = 5,
        actReadMainSettings = 6,
        actReadAll = 7,
        actReadSettings = 8,
        actWriteSettings = 9,
        actReadDateTime = 10,
        actWriteDateTime = 11,
        actWriteDateTimePc = 12,
        actStop = 13,
        actStartCalibration = 14,
        actCalibrationRead = 15,
        actCalibrationWrite = 16,
        actCalibrationWriteSelect = 17,
        actCalibrationThermoWrite = 18,
        actCalibrationSave = 19,
        actCalibrationLoad = 20,
        actCalibrationSetMode = 21,
        actCalibrationHandleButton = 22,
        actCalibrationHandleButtonTemperature = 23,
        actMeasureStart = 24,
        actMeasureReadSettings = 25,
        actMeasureWriteSettings = 26,
        actEmulStart = 27,
        actEmulReadSettings = 28,
        actEmulWriteSettings = 29,
        actWriteEmulValue = 30,
        actWriteEmulCode = 31,
        actWriteEmulCodeOffset = 32,
        actWriteConfigMode = 33,
        actHartStart = 34,
        actHartStop = 35,
        actEmulWriteValue = 36,
        actEmulWriteCounterState = 37,
        actVerificationStart = 38,
        actVerificationRead = 39,
        actVerificationWrite = 40,
        actGraduationStart = 41,
        actGraduationRead = 42,
        actGraduationWrite = 43,
        actDownloadArchive = 44,
        actSessionCloseOpen = 45,
        actReadMeasureData = 46,
    };
    Q_ENUM(enumActions)
    static constexpr int ActionCount = 47;

    // What the driver calls of the layers above it. Each is optional; the
    // owners register them at start. They run in the driver's worker thread.
    struct Hooks {
        // The main channel's counter reports resume (after a mode change or a
        // counter state write).
        std::function<void()> resumeCounterReports;
        // The main channel's counter state for holding register 1518.
        std::function<quint16()> counterState;
        // Fills in the channel settings the worker reads (DriverSettings); runs
        // in the GUI thread only.
        std::function<void(DriverSettings *)> driverSettings;
        // Graduation: sets the channel parameters and stores them into the image.
        std::function<void()> configureGraduation;
        // Verification: the verification registers into the models (true when a
        // value was corrected), the models into the registers, the view rebuild.
        std::function<bool()> verificationReadRegisters;
        // False when the page's values could not be taken into the image: nothing is written then.
        std::function<bool()> verificationWriteRegisters;
        std::function<void()> verificationRebuild;
        // Archive: the download folder ("Download/" of the configuration folder
        // unless given), its preparation and the import of the downloaded files.
        std::function<QString()> downloadFolder;
        std::function<bool()> prepareDownloadFolder;
        std::function<bool()> importDownloaded;
        // The end of a download whose folder was prepared: complete or not.
        std::function<void(bool)> finishDownload;
    };

    explicit ModbusHandler(QObject *parent = nullptr);
    ~ModbusHandler() override;

    // The process-wide driver; create() also makes it the target of the
    // workstation's link settings.
    static void create(QObject *parent);
    static ModbusHandler *instance();

    void setDevice(DeviceNavu *device);
    DeviceNavu *device() const { return m_device; }

    void setHooks(const Hooks &hooks);
    Hooks hooks() const;

    // Link settings for the next connection. A change made while an action
    // runs is kept and taken before the next action, never dropped.
    void setMode(int mode);
    void setTcpSettings(const ModbusTcpSettings &settings) { ModbusControl::setTcpSettings(settings); }
    void setRtuSettings(const ModbusRtuSettings &settings) { ModbusControl::setRtuSettings(settings); }

    // Queues an action; waits (10 ms steps, at most 10002) while another one is
    // pending, a chain runs or another thread holds the slot. False when it could not be queued: at once when
    // the driver has ended; a request of the GUI thread refused while the driver runs is told to the user.
    bool requestAction(int action);
    // The same, taken only once the driver is idle as well: `whenIdle` runs on the caller's thread
    // under the request lock just before the action is queued (to store what the action sends,
    // with no read under way to land over it); false from it withdraws the request.
    bool requestAction(int action, const std::function<bool()> &whenIdle);
    // The worker loop ran and has been told to end (or has ended).
    bool ended() const { return m_loopEntered.load() && !isRunning(); }
    // Waits for actionDone(action); false on time-out or when *stop turns true.
    bool waitAction(int action, int timeoutMs, const bool *stop);
    void actionDone(int action);

    // A worker about to store values into the register image and have them written holds the
    // request slot for its own thread: another caller's request (a read that would land over the
    // store) is not taken until the holder's next request is, or the holder lets go.
    void holdSlotForCurrentThread();
    void releaseSlot();
    bool slotHeld() const { return m_slotHolder.load() != nullptr; }

    int currentAction() const { return m_currentAction.load(); }
    int nextAction() const { return m_nextAction.load(); }
    // A request is pending or an action chain runs.
    bool actionPending() const { return m_nextAction.load() != 0; }

    // The calibrator's mode (4, 5, 6 or 8) whose end the worker's end could not confirm; 0 when
    // it was left or there was none. Read once signalFinish arrived.
    int modeNotLeft() const { return m_modeNotLeft.load(); }
    // That mode is the one the calibrator had when the link to it was lost (or a disconnection's
    // end of the mode went unanswered): the end did not reach it, and it may still be kept.
    bool modeNotLeftLinkLost() const { return m_modeNotLeftLinkLost.load(); }

    // The calibration procedures keep the overlay unlocked around their runs.
    void setLockSuppressed(bool on) { m_lockSuppressed.store(on); }

    // HART relay: the bridge hands a request over and polls for the answer.
    void setHartRequest(const QByteArray &request);
    bool hartAnswerReady() const { return m_answerReady.load(); }
    QByteArray hartAnswer() const;
    void setCurrentReport(bool on) { m_currentReport.store(on); }
    bool currentReport() const { return m_currentReport.load(); }
    // The bridge says whether its HART configurator runs. Before HART mode is left (the
    // workstation's "Стоп", its close) the driver asks the configurator to end and keeps
    // relaying its frames until it has ended, at most HartEndWaitMs: it ends what it
    // began on the device through the calibrator, within its own bound of about 23 s.
    enum { HartEndWaitMs = 35000 };
    void setHartProgramRunning(bool on) { m_hartProgramRunning.store(on); }
    // The bridge could not hold its link for a HART start (another program holds the port): the
    // start leaves HART mode again instead of leaving the calibrator in it with no configurator.
    void refuseHartStart() { m_hartStartRefused.store(true); }

    // Command handshake on holding registers 0 (command) and 1 (busy).
    bool waitReady(int ms);
    bool sendCommand(int code, int waitMs);

    bool connectDevice(bool open);
    // Runs one action in the calling (worker) thread; actions nest through it.
    void executeAction(int action);

    // One pass of the HART relay (idle poll in mode 7).
    void relayHart();

    // Copies the settings the worker reads (the poll period, then the
    // driverSettings hook); only in the GUI thread, elsewhere it does nothing.
    // Requests made there copy them first, and the worker asks for a fresh copy
    // after each action or poll.
    void refreshSettings();
    // The copy the running action or poll works with (worker thread).
    const DriverSettings &settings() const { return m_settings; }

    // Channel routines; their bodies live with the channel models
    // (ModbusHandlerChannels.cpp). readMeasureData: one measurement poll with
    // its wait for the poll period; writeThermocoupleTables: the user
    // thermocouple table upload, false at the first failed transfer.
    void readMeasureData();
    bool writeThermocoupleTables();

    // The registers (first, count) of the write that ended the last settings or
    // channel settings write unfinished; first -1 when it went through. Nothing
    // was sent after that write.
    QPair<int, int> unwritten() const;
    // The command that ended the last channel settings write unfinished, its values all
    // taken; -1 when none. The commands after it were not sent.
    int unansweredCommand() const;
    // The settings write ended at a step not taken: a write or a command.
    bool writeStopped() const;
    // The lines a failed write's message gets for unwritten(): the registers not
    // taken with the names of their values (when given); empty when nothing is known.
    static QString unwrittenText(const QPair<int, int> &range, const QStringList &names = QStringList());
    // The lines a failed write's message gets for unansweredCommand(): the values taken, the
    // command unanswered and the commands not sent; empty when no command stopped the write.
    QString unansweredCommandText() const;
    // The user thermocouple table's registers, for unwritten().
    enum { ThermocoupleTableFirst = 1440, ThermocoupleTableCount = 46 };

    // Channel state shown for a sensor value that was dropped ("Нет связи").
    static constexpr int NoLinkState = 4;

    // A name of the calibrator's sensor list as the workstation shows it: one
    // ending in four hexadecimal digits gets their decimal value appended.
    static QString sensorListText(const QString &name);

    // A file name given by the calibrator as a plain name of the download
    // folder: its part after the last separator; empty when that is not a
    // safe name ("", ".", "..", reserved device names, forbidden characters).
    static QString safeArchiveFileName(const QString &name);

public slots:
    void onStopPressed();

signals:
    void signalActionFinished(int act, int result);
    void signalHartDisplay(uchar mode, QByteArray data);
    void signalHartCurrentRead(QByteArray data);
    // Starts (true) or stops the HART configurator; the HART bridge connects
    // its setActive to it (blocking queued).
    void signalHartSetActive(bool active);
    // Emitted in the driver's thread: the HART configurator is asked to end.
    void signalHartProgramEnd();
    // The user thermocouple table read with the channel settings.
    void signalThermocoupleTableRead(ThermocoupleTableImage table);

protected:
    // The worker body; signalFinish() of the base follows once finishWork()
    // has closed the session and the thread has ended.
    void deviceLoop() override;
    void finishWork();
    void noteRequestUnanswered() override;

private:
    // Action steps.
    void mark();
    void idle();
    void then(int action) { m_nextAction.store(action); }
    bool openSession() { return sendCommand(1, 1500); }
    bool leaveMode() { return sendCommand(3, 1500); }
    bool failedSince(int errorMark) const { return errorCount() != errorMark; }
    void resumeCounterReports();
    bool modeIn(std::initializer_list<int> modes) const;
    void applyPendingLink();
    void noteLinkLoss();
    void updateLock();
    void emitFinished(int action, int result);
    void takeSettings();
    void askForSettings();

    void runAction(int action);
    void actReadAllSteps();
    void actDisconnectSteps();
    void keepModeLeftUnconfirmed(bool unanswered);
    void actWriteSettingsSteps();
    void noteUnwritten(int first, int count);
    void noteUnansweredCommand(int command, const QVector<int> &unsent);
    // Sends the commands in order, each with its wait; the first one not confirmed ends them,
    // noted with those not sent, and marks the action failed. True when all were confirmed.
    bool sendCommands(const QVector<int> &commands);
    bool readDateTime();
    bool writeDateTime(const QDateTime &value);
    void actWriteDateTimeSteps(bool pcTime);
    void actModeStartSteps(int command, int nextAction);
    void actReadChannelSettings(bool emulation);
    void actWriteChannelSettings(bool emulation);
    bool readSensorNames();
    // The sensor names of the calibrator's list as read now, into a scratch
    // block: the identities of a poll's external sensors.
    bool readSensorIdentities(QStringList *names, bool *moved);
    bool readUserUnits();
    bool readThermocoupleTable();
    void actHartSteps(bool start);
    // Driver's thread, calibrator in HART mode: asks the configurator to end and relays
    // its frames until it ended or the bound passed.
    void endHartProgram();
    void idlePoll();
    void noteAnswer(DeviceNavu *d, bool answered);
    void noteSharedChooser(DeviceNavu *d, bool moved);
    void readExternalSensors(DeviceNavu *d, ChannelPoll *poll);

    // Calibration, verification, graduation and archive actions.
    void runProcedureAction(int action);
    void actArchiveSteps();

    Hooks currentHooks() const;
    QString downloadFolderPath() const;

    DeviceNavu *m_device = nullptr;
    std::atomic<int> m_currentAction{0};
    std::atomic<int> m_nextAction{0};
    std::atomic<QThread *> m_slotHolder{nullptr};
    std::atomic<int> m_awaitedAction{0};
    std::atomic<bool> m_loopEntered{false};
    QMutex m_actionMutex;
    QMutex m_waitMutex;
    mutable QMutex m_hartLock; // HART request and answer
    QByteArray m_hartAnswer;
    QByteArray m_hartRequest;
    quint64 m_hartGeneration = 0; // counts the requests handed over
    std::atomic<bool> m_answerReady{false};
    std::atomic<bool> m_currentReport{false};
    std::atomic<bool> m_hartProgramRunning{false};
    std::atomic<bool> m_hartStartRefused{false};
    std::atomic<bool> m_verificationCorrected{false};
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_verificationWriting{false};
    std::atomic<bool> m_lockSuppressed{false};
    std::atomic<bool> m_linkDropped{false}; // the link died while connected
    std::atomic<int> m_modeNotLeft{0};
    std::atomic<bool> m_modeNotLeftLinkLost{false};
    // The mode a disconnection left unconfirmed (a lost link, an end not confirmed), and whether
    // the line was silent; kept until the next connection.
    std::atomic<int> m_modeLeftUnconfirmed{0};
    std::atomic<bool> m_modeLeftUnanswered{false};
    qint64 m_hartAnswerTimeoutMs = 5000;
    qint64 m_currentReportPeriodMs = 1000;
    QElapsedTimer m_reportClock;

    int m_depth = 0; // nesting of executeAction
    mutable QMutex m_hooksLock;
    Hooks m_hooks;
    std::atomic<int> m_pendingMode{-1};
    // The clock value of a write requested from the GUI thread, taken at the request.
    mutable QMutex m_clockLock;
    QDateTime m_clockToWrite;
    // Settings copied in the GUI thread, and the worker's copy of them.
    mutable QMutex m_settingsLock;
    DriverSettings m_publishedSettings;
    DriverSettings m_settings;
    std::atomic<bool> m_settingsAsked{false};
    mutable QMutex m_unwrittenLock;
    QPair<int, int> m_unwritten{-1, 0};
    int m_unansweredCommand = -1;
    QVector<int> m_unsentCommands;
};

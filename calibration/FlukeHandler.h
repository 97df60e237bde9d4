#pragma once

#include "calibration/CalibrationModelAccess.h"
#include "framework/HParameter.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

class CalibrationRecordStore;
class ConfiguratorBackend;
class DeviceNavu;
class GPIB488;
class KR70Handler;
class ModbusHandler;
class NavuHandler;
class QThread;
struct CalibrationPoint;

// The start option "calibration": the calibration pages and procedures, and the
// calibrator's 0..100 mA current range.
bool isCalibrationEnabled();

// The automatic calibration of the connected calibrator against the reference
// meter on GPIB, the KR70 comparator and an auxiliary calibrator. The object
// lives in the GUI thread; one numbered action at a time runs in a worker
// thread of its own, which reports through the signals (queued to the page).
class FlukeHandler : public QObject {
    Q_OBJECT

public:
    // The settings as one action reads them, copied in the GUI thread.
    struct SettingsCopy {
        int autoCalibMode = 0;
        int activeCalib = 1;
        int activeCheck = 1;
        int thermoEtalon = 0;
        int measurePauseS = 20;
        double currentReffR = 10;
        int measUEmulMode = 1;
        QString mk70Port;
        int navuMode = 1;
        QString navuPort;
        QString navuTcpIp;
        int navuEmulIMode = 3;
    };

    explicit FlukeHandler(QObject *parent = nullptr);
    // Stops a running action and waits for the worker before anything is freed.
    ~FlukeHandler() override;

    // Loads the GPIB library once and reads "grad.ini". Reports signalFilish(1, 0|1).
    bool initialize();
    // Queues an action for the worker (starting it the first time). While
    // another request waits, or an action runs, false: nothing is queued.
    bool requestAction(uchar action);

    bool isCalibrationOn() const;
    bool isCheckOn() const;
    void updatePorts();
    QString offsetsText() const;
    void exchangeSettings(ConfiguratorBackend *backend);

    // What the page sets before a request and reads while an action runs.
    void setCommandText(const QString &text);
    QString unitsText() const;
    bool isRunning() const { return m_busy.load(); }
    // Where the last run's records wait for the database (the file the store named); empty
    // when it named none.
    QString recordsWaitingPath() const;
    uchar runningAction() const { return m_runningKind.load(); }
    double offset200mV() const { return m_offset200mV.load(); }
    double offset2V() const { return m_offset2V.load(); }
    GPIB488 *meter() const { return gpib; }

    // The calibrator driver and register image the procedures drive (the
    // process-wide ones unless set before the first request).
    void setDriver(ModbusHandler *driver, DeviceNavu *device);

    // Registrations of the layers above: the manual calibration model and the
    // records store. Both live in the GUI thread.
    static void setCalibrationModel(CalibrationModelAccess *model);
    static CalibrationModelAccess *calibrationModel();
    static void setRecordStore(CalibrationRecordStore *store);
    static CalibrationRecordStore *recordStore();

    // How long the destructor waits for a running action to end.
    static constexpr int CloseWaitMs = 30000;

    // The action that puts the calibrator's calibration mode back (H336, H337 as they were
    // before the first run that changed them), its coefficients restored first when a silence
    // left that to do.
    static constexpr uchar ActionReturnMode = 240;
    // A procedure changed the calibrator's calibration mode and it has not been put back.
    bool modeTaken() const { return m_modeTaken.load() || m_leavePending.load(); }
    // At close, in the GUI thread, once no procedure runs: the calibrator's calibration mode put
    // back while the link is still open, waiting at most waitMs (events keep flowing). Empty when
    // done or nothing was to do, else what could not be done.
    QString returnModeAtClose(int waitMs);
    // What the user is to do when the calibration mode could not be put back.
    static QString modeMayStayText();
    // The program closes: from here on nothing waits for a silent calibrator to answer again
    // (a run's failure leaves the mode's return to returnModeAtClose, which tries it once).
    void beginClose() { m_ending.store(true); }
    // The last run ended before its records were written, with points graded: their results
    // are not kept.
    bool lastRunDroppedPoints() const { return m_droppedPoints.load(); }
    static QString droppedPointsText();

    // Settings (grad.ini, group "COMMON").
    ParameterEnum *prAutoCalibMode = nullptr;
    ParameterEnum *prActiveCalib = nullptr;
    ParameterEnum *prActiveCheck = nullptr;
    ParameterEnum *prThermoEtalon = nullptr;
    ParameterInt *prFlukeMeasurePause = nullptr;
    ParameterDouble *prFlukeCurrentReffR = nullptr;
    ParameterEnum *prMeasUEmulMode = nullptr;
    ParameterEnum *prDeviceMk70Port = nullptr;
    ParameterEnum *prDeviceNavu7700Mode = nullptr;
    ParameterEnum *prDeviceNavu7700Port = nullptr;
    ParameterHostAddress *prDeviceNavu7700TcpIp = nullptr;
    ParameterEnum *prDeviceNavu7700EmulIMode = nullptr;
    ParameterEnum *prResPointCount = nullptr;
    QList<ParameterDouble *> resPoints;

    QList<EnumItem> listModes;
    QList<EnumItem> listEtalons;
    QList<EnumItem> listEmulModes;
    QList<EnumItem> listPorts;
    QList<EnumItem> listEmulIModes;
    QList<EnumItem> listPointCounts;

    // Flags shared with the page.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> waitingForUser{false};
    std::atomic<bool> settingsChanged{false};
    std::atomic<bool> useR4000{true};
    std::atomic<bool> useR2000{true};
    std::atomic<bool> useR500{true};
    std::atomic<bool> simplified{false};

    // Readings of action 3.
    int readCount = 5;
    int readIntervalMs = 1000;
    int decimals = 9;

public slots:
    void onParameterChange();

signals:
    // result: 0 done, 1 failed, 2 not done, 3 stopped, 4 done with its records waiting for the
    // database in the pending file.
    void signalFilish(uchar action, uchar result);
    void signalDisplayText(QString text, uchar type);
    void signalMessage(QString text);
    void signalCustomAction(uchar value);
    void signalProgress(uchar value);
    void signalPutDisplay(uchar key, double text);
    void signalUpdateUnits();

private slots:
    void onHandleDevice();
    void onDriverActionFinished(int act, int result);

private:
    friend class FlukeSteps;

    // Controller.
    void startThread();
    void runAction(uchar action);
    bool runAuxiliary(uchar action);
    bool resetSourceAfterRun();
    bool readAveraged();
    bool measureZeroOffsets();
    void takeSettings();
    bool convertReading(const QString &reply, double *value);
    void attachDriver();

    // Work handed to the GUI thread; the worker waits until it has run. False
    // when the handler closes first (the work then never runs).
    bool inGui(const std::function<void()> &work);
    // A model call in the GUI thread; false without a registered model.
    bool withModel(const std::function<void(CalibrationModelAccess *)> &work);
    // A model call that changes values or stores them to the register image: it waits until
    // the driver is idle, so no read still under way lands after it and undoes it.
    bool changeModel(const std::function<void(CalibrationModelAccess *)> &work);
    bool m_slotHeld = false; // the driver's request slot held by changeModel (worker thread only)
    double modelField(CalibrationModelAccess::Field f);
    bool setModelField(CalibrationModelAccess::Field f, double value);

    // Common steps.
    void showInfo(const QString &text);
    void showError(const QString &text);
    void showResult(const QString &text);
    void stepProgress();
    bool waitMs(int ms, int stepMs);
    // A wait that is not `stoppable` ends only at its bound or the close, not at a stop.
    bool requestDriver(int action, bool stoppable = true);
    bool waitDriverAction(int action, int timeoutMs, int counted, bool stoppable = true);
    bool restoreCoefficients();
    int finishCount(int action) const;
    bool runDriverAction(int action, int timeoutMs);
    bool waitDriverIdle();
    // `stoppable`: whether a stop ends the wait for the status read (not for the one after a restore).
    bool checkCalibrationMode(bool stoppable = true);
    bool checkConnection();
    bool pressButton(uchar button, int timeoutMs);
    bool restartSession();
    bool setCalibrationRange(uchar mode, uchar signalType);
    bool writeConfiguration();
    bool writeThermoConfiguration(int index);
    bool writeChain(int writeAction, int thermoIndex);
    bool readBackCalibration();
    bool saveCoefficients();
    bool startThermoCorrection();
    bool finishThermoCorrection();
    bool measureThermoStep(CalibrationPoint *point, double nominal, bool stabilise);
    uchar valueSource() const;
    bool resetSource();
    bool setSourceValue(double value);
    bool setPolarity(bool direct);
    bool setAuxiliaryMode(uchar signal);
    bool askUser(const QString &text, bool rewire);
    bool askCustomAction(uchar code);
    bool waitForUser();
    bool configureFluke(uchar range);
    bool waitStable(double *value, CalibrationPoint *point, double nominal);
    double referenceUnits() const;
    bool stillPrevious(double mean, double nominal, double limit) const;
    void reportPoint(uchar type, const QString &verdict, double nominal, double deviation,
                     double secondNominal, CalibrationPoint *point);
    void showVerdict();
    bool queueRecord(CalibrationPoint *point);
    bool writeRecords();
    bool isReproductionKind() const;
    bool isMeasurementKind() const;
    bool thermalPath() const;
    bool writeSet(const QList<CalibrationModelAccess::Field> &fields);

    // Reproduction ranges.
    bool calibrateCurrentReproduction();
    bool calibrateMillivoltReproduction();
    bool calibrateVoltReproduction();
    bool calibrateCurrentForResistance();
    bool calibrateOneReproductionRange(int which);
    bool prepareRange(uchar signalKind, uchar range, bool clearOffsets, int settleSeconds);
    bool checkReproducedPoint(CalibrationPoint *point, double nominal, double toleranceA, double toleranceB);
    bool writeCoefficients(CalibrationPoint *point, double lo, double hi);

    // Measurement ranges.
    bool calibrateCurrentMeasurement();
    bool calibrateVoltMeasurement();
    bool calibrateMillivoltMeasurement();
    bool calibrateMeasurement(int which);
    bool checkMeasuredPoint(CalibrationPoint *point, double nominal, double toleranceA, double toleranceB,
                            bool setSource, bool useFluke);
    bool readCalibratorValue(double *value);
    double upperCurrent() const;

    // Resistance ranges.
    bool calibrateResistanceReproduction();
    bool calibrateResistanceMeasurement();
    void computeOffsetCodes(CalibrationPoint *point, double limit, double codesPerOhm);
    bool applyOffsetCode(CalibrationPoint *point, uchar button);
    bool checkOffsets(CalibrationPoint *point, double limit);
    bool measureResistanceRange(CalibrationPoint *point, double lo, double hi, bool reverse, bool compensate);
    bool selectResistanceMeter(int range);

    void setUnits(uchar mode, const QString &units, double scale);
    void beginProgress(int total);

    // The registered calibration model and records store.
    static std::atomic<CalibrationModelAccess *> s_model;
    static std::atomic<CalibrationRecordStore *> s_store;

    struct DriverWatch;

    QMutex mutex;
    GPIB488 *gpib = nullptr;
    KR70Handler *kr70 = nullptr;
    NavuHandler *navu = nullptr;
    QThread *thread = nullptr;
    ModbusHandler *m_driver = nullptr;
    DeviceNavu *m_device = nullptr;
    std::shared_ptr<DriverWatch> m_watch;
    bool m_driverAttached = false;

    std::atomic<bool> running{false};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_ending{false}; // the program's close has begun
    std::atomic<bool> m_busy{false};
    std::atomic<bool> auxiliaryReference{false};
    uchar currentAction = 0;
    uchar nextAction = 0;
    std::atomic<uchar> m_runningKind{0};
    uchar result = 2;
    // Where rows of the running action wait for the database: 0 nowhere (written or lost), 4 in the
    // pending file, 5 in the program (the file held by another program); the action ends with it.
    std::atomic<uchar> m_recordsWaiting{0};
    int progressTotal = 0;
    int progressCount = 0;
    QString commandText;
    uchar unitMode = 0;
    double unitScale = 1.0;
    mutable QMutex m_textLock; // unitsText, commandText and the waiting path
    QString m_unitsText;
    QString m_waitingPath;
    std::atomic<double> m_offset200mV{0};
    std::atomic<double> m_offset2V{0};
    uchar flukeRange = 0;
    // The reading last taken as stable and its point's nominal, in the
    // reference's own units (NaN: none yet), and which reference gave it: a
    // later point never takes that reading while it has not moved.
    double m_lastStableValue = NAN;
    double m_lastStableNominal = NAN;
    bool m_lastStableAux = false;
    int m_errorMark = 0; // the driver's error count when the action began
    // The calibrator's silence during a procedure: the driver's count of
    // unanswered requests when it began, the step shown last (worker only),
    // and the calibration mode (H336, H337) to put back once the calibrator
    // answers again, with its coefficients restored first when asked.
    void noteSilence();
    void leaveModeWhenAnswering();
    bool returnMode();
    bool runQuietly(int action);
    // A step of the calibrator not done for want of an answer, whichever wait ended first: a
    // request the driver counted unanswered, or a request or action this handler gave up
    // waiting for (its own time-out, not a stop).
    void noteUnanswered();
    bool stepUnanswered() const;
    int m_silenceMark = 0;
    bool m_unanswered = false;
    std::atomic<bool> m_modeTaken{false};
    // Points graded in this run whose records are written only at its end.
    bool m_pointsUnrecorded = false;
    std::atomic<bool> m_droppedPoints{false};
    // The prompt that ends a procedure, with the progress full.
    bool askFinished();
    QString m_stepText;
    std::atomic<bool> m_leavePending{false};
    quint16 m_modeBefore = 0;
    quint16 m_rangeBefore = 0;
    bool m_leaveRestores = false;
    QElapsedTimer m_leaveTimer;
    bool outsideClassA = false;
    bool outsideClassB = false;
    SettingsCopy m_settings; // the running action's copy
    QString pointFormat;
    QString verdictA;
    QString verdictB;
    QString verdictNone;
};

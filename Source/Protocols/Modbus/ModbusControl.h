#pragma once

#include "Source/Protocols/Modbus/ExternalDeviceHandler.h"
#include "Source/Protocols/Modbus/ModbusFrameCapture.h"
#include "Source/Protocols/Modbus/RegisterBlock.h"
#include "framework/HParameter.h"
#include "framework/LinkSettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>

typedef struct _modbus modbus_t;

// Modbus master over libmodbus (RTU or TCP): moves runs of registers between
// the link and RegisterBlock images. Base of the device drivers, whose worker
// thread calls the request operations while it holds the device mutex.
class ModbusControl : public ExternalDeviceHandler {
    Q_OBJECT

public:
    enum enumResult { resultOk = 0, resultInProcess = 1, resultError = 2, resultInvalid = 3 };
    Q_ENUM(enumResult)

    static constexpr int MaxReadCount = 125;
    static constexpr int MaxWriteCount = 123;
    // Response and byte time-out of the link, before time scaling.
    static constexpr long long LinkTimeoutUs = 1500000;

    explicit ModbusControl(QObject *parent = nullptr);
    ~ModbusControl() override;

    // Connection type for the next open: 0 Modbus TCP, 1 Modbus RTU. Dropped when the
    // device mutex cannot be taken within 1000 ms.
    void setMode(int mode);
    int mode() const { return m_mode.load(); }
    // Link settings for the next open (guarded by a lock of their own).
    void setTcpSettings(const ModbusTcpSettings &settings);
    void setRtuSettings(const ModbusRtuSettings &settings);
    void setSlaveId(int id);
    ModbusTcpSettings tcpSettings() const;
    ModbusRtuSettings rtuSettings() const;
    int slaveId() const;

    bool openConnection(bool open);
    // Why the last open failed: the port could not be opened, or another
    // program (or another link of this one) holds it.
    enum OpenFailure { OpenOk = 0, OpenFailed = 1, OpenBusy = 2 };
    int openFailure() const { return m_openFailure.load(); }
    bool isOpen() const { return m_context.load() != nullptr; }
    // The link died under a request (peer closed the connection, serial port
    // gone): it was closed, and every request fails until the next open.
    bool linkLost() const { return m_linkLost.load(); }
    // How long the line must stay silent after a time-out before the next
    // request goes out, so that a late answer is discarded, not taken as the
    // answer to another request. After a request retried on such a line,
    // whatever the retry's outcome, another request waits for twice that.
    static int quietWindowMs();

    // Pause after every request (5 ms). Benchmarks set 0 to measure the link alone.
    void setRequestPause(int ms) { m_requestPauseMs.store(ms); }
    int requestPause() const { return m_requestPauseMs.load(); }

    bool readRegistersGroup(RegisterBlock *block, int count = -1);
    bool readRegister(RegisterBlock *block, int *value);
    bool writeRegister(RegisterBlock *block);
    bool writeRegisters(RegisterBlock *block, int offset = -1, int count = -1);
    bool writeRegisterValue(RegisterBlock *block, int value);
    bool writeRegisterRange(RegisterBlock *block, int from, int to);
    // Reads the texts a device serves one by one through the index register
    // (register 1; register 0 the number of entries, registers 2.. the text).
    // Entry k of the list is the text of index k. *texts is replaced only when
    // the new list differs; false (list unchanged) when a transfer fails or a
    // text came with another index than the one written (another client moved
    // the index register: *moved is then set).
    bool readTextList(RegisterBlock *block, QStringList *texts, bool keepEmpty, bool *moved = nullptr);
    // The same list as enumeration items (text, code = index). A shared list is
    // read and replaced through the framework's enumeration list lock, and only
    // when its texts changed (codes are not compared).
    bool readItemList(RegisterBlock *block, QList<EnumItem> *list, bool keepEmpty);

    void beginProgress(int steps);
    void stepProgress();

    int lastResult() const { return m_lastResult.load(); }
    void setLastResult(int result) { m_lastResult.store(result); }
    int errorCount() const { return m_errorCount.load(); }
    // Requests the calibrator left unanswered (time-outs, a link that died).
    int silenceCount() const { return m_silenceCount.load(); }
    void countError() { m_errorCount.fetch_add(1); }
    int retryMarker() const { return m_retryMarker; }
    void setRetryMarker(int marker) { m_retryMarker = marker; }
    int progressTotal() const { return m_progressTotal; }
    int progressStep() const { return m_progressStep; }
    bool progressActive() const { return m_progressActive.load(); }
    void setProgressActive(bool on) { m_progressActive.store(on); }
    uchar lockState() const { return m_lockState.load(); }
    void setLockState(uchar state) { m_lockState.store(state); }
    bool stopRequested() const { return m_stopRequested.load(); }
    void setStopRequested(bool on) { m_stopRequested.store(on); }
    bool finishing() const { return m_finishing.load(); }
    void setFinishing(bool on) { m_finishing.store(on); }

    ModbusFrameCapture &frameCapture() { return m_capture; }

    // The device mutex: held by the drivers' worker for each action.
    QMutex &deviceMutex() { return m_mutex; }

    // Name under which the operating system opens a serial port: Windows COM
    // ports get the "\\.\" device prefix; elsewhere a bare name ("ttyUSB0") lies
    // under /dev and a path is used as it is.
    static QString serialDeviceName(const QString &portName);
    // Ports offered for RTU: the serial ports present plus the paths given
    // (pseudo-terminals, for instance), without duplicates.
    static QStringList availablePorts(const QStringList &extraPaths = QStringList());

signals:
    void signalModbusDisplay(uchar mode, QByteArray data);
    void signalModbusInfo(QString text);
    void signalLockScreen(bool state);
    void signalLockProgress(int value);
    void signalLockMode(uchar mode);

protected:
    // Called on the worker thread for every request the device left without an
    // answer (a time-out or a link that died), at once, before any retry.
    virtual void noteRequestUnanswered() {}

private:
    void closeContext();
    // Takes the serial port for this link alone (false: busy or not opened).
    bool claimPort(const QByteArray &device);
    void releasePort();
    // What a request asks; a retry asks the same.
    struct RequestKey {
        int function = 0;
        int address = -1;
        int count = 0;
        uint values = 0;
        bool operator==(const RequestKey &o) const
        {
            return function == o.function && address == o.address && count == o.count && values == o.values;
        }
    };
    // Before a request: a line left unsettled by a time-out or a retried
    // request is given its quiet window before any other request goes out (a
    // late answer to a retry of the same request carries the same registers),
    // then flushed.
    void prepareLine(const RequestKey &key);
    void flushLine(modbus_t *ctx);
    void settleLine();
    // After a request: notes a failed one (errno of the library call).
    void noteOutcome(bool ok, int error);
    void loseLink();
    void pauseAfterRequest();
    bool infoWanted() const;
    bool failRequest();
    bool stoppedOnSilence() const;
    void emitCapturedFrames();
    bool workerGone() const { return !isRunning(); }

    std::atomic<int> m_mode{0};
    std::atomic<int> m_lastResult{resultOk};
    std::atomic<modbus_t *> m_context{nullptr};
    std::atomic<int> m_claimFd{-1};
    std::atomic<int> m_openFailure{OpenOk};
    mutable QMutex m_settingsLock;
    ModbusTcpSettings m_tcpSettings;
    ModbusRtuSettings m_rtuSettings;
    int m_slaveId = 1;
    int m_retryMarker = 0;
    int m_progressTotal = 0;
    int m_progressStep = 0;
    std::atomic<int> m_errorCount{0};
    std::atomic<int> m_silenceCount{0};
    std::atomic<uchar> m_lockState{0};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_finishing{false};
    std::atomic<bool> m_progressActive{false};
    QMutex m_mutex;
    ModbusFrameCapture m_capture;
    std::atomic<bool> m_linkLost{false};
    std::atomic<int> m_requestPauseMs{5};
    // Worker-side line state: after a time-out an answer may still be on its
    // way until the line has been quiet for a window; a stray answer seen
    // meanwhile makes even a retry wait for that quiet.
    bool m_unsettled = false;
    bool m_strayAnswer = false;
    bool m_retried = false;    // the last request was retried on an unsettled line
    bool m_lastFailed = false; // the last attempt failed
    RequestKey m_lastRequest;
    QElapsedTimer m_lineClock; // since the last failure or stray byte
};

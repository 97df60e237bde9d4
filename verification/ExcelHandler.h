#pragma once

#include "verification/CalProtocolData.h"
#include "verification/VrProtocolData.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

namespace QXlsx {
class Document;
}

class QThread;
class ScreenLocker;
struct ProtocolCursors;

// Writes protocols as xlsx workbooks filled from templates, each run in a thread of its own
// behind an overlay that shows progress and offers "Отмена".
class ExcelHandler : public QObject {
    Q_OBJECT

public:
    enum Result {
        ResultOk = 0,
        ResultNoTemplate = 1,
        ResultWriteError = 2,
        ResultAborted = 3,
        ResultBadTemplate = 4
    };

    explicit ExcelHandler(QObject *parent);
    ~ExcelHandler() override;

    static void create(QObject *parent);
    static ExcelHandler *instance();

    // Where the verification data comes from (the verification models unless set); called in the
    // GUI thread when a run starts.
    void setVerificationSource(std::function<VrProtocolData()> source) { m_source = std::move(source); }
    // Where the calibration protocol's data comes from (the calibration protocol models).
    void setCalibrationSource(std::function<CalProtocolData()> source) { m_calSource = std::move(source); }

    // Asks for the protocol's name, then writes it in the background. Returns at once.
    void start(int kind);
    // Writes the protocol of that name without asking; false when a run is already going on.
    bool startRun(int kind, const QString &protocolName);

    bool isRunning() const { return thread != nullptr; }
    // The pause after each row of the first pass, which leaves the machine to others (100 us,
    // scaled by the time scale); 0 leaves it out.
    void setRowPause(int microseconds) { m_rowPauseUs = microseconds; }
    int lastResult() const { return result; }
    // The kind of the last run (0 verification, 1 calibration).
    int runKind() const { return kind; }
    ScreenLocker *locker() const { return overlay; }

    // Cancels a run in progress and waits up to timeoutMs for its thread; false (and a warning in
    // the log) when it is still running then. The main window calls it before it closes.
    bool finishRun(int timeoutMs);

    void resizeLocker();

    QString protocolDirectory(int kind) const;
    QString protocolFilePath(const QString &protocolName) const;
    QString defaultProtocolName() const;
    // Why the name dialog refuses that protocol name, in the user's words; empty when it takes it.
    QString nameError(const QString &protocolName) const;

    // The user's message for a run's result; a failed write names the file and the system's reason.
    static QString resultMessage(int result, const QString &folder, const QString &templatePath,
                                 const QString &protocolPath = QString(), const QString &reason = QString());

signals:
    void signalLockState(bool state);
    void signalLockProgress(int value);
    // The run has ended in the GUI thread with its result code.
    void signalFinished(int result);

public slots:
    void onHandle();
    void onFinish();
    void onLockStop();
    void onResize();

private:
    // One protocol run over every sheet of the template; the hooks are those of the kind.
    struct Hooks {
        // Once, the template loaded, before any sheet is filled.
        std::function<void(QXlsx::Document &)> start;
        std::function<bool(QXlsx::Document &, int, const QString &)> prepareSheet;
        std::function<void(QXlsx::Document &, int, int)> firstPass;
        std::function<void(QXlsx::Document &, int, int)> secondPass;
        std::function<void(QXlsx::Document &)> finish;
    };
    int runProtocol(const Hooks &hooks);
    int runVerification();
    int runCalibration();
    static bool saveReplacing(const QXlsx::Document &doc, const QString &path);
    bool askName();

    QThread *thread = nullptr;
    ScreenLocker *overlay = nullptr;
    ProtocolCursors *cursors = nullptr;
    QString name;
    int result = 0;
    int kind = 0;
    std::atomic<bool> abortRequested{false};
    int lastProgress = -1;

    int m_rowPauseUs = 100;
    std::function<VrProtocolData()> m_source;
    std::function<CalProtocolData()> m_calSource;
    VrProtocolData m_data;     // snapshot of the running protocol
    CalProtocolData m_calData; // snapshot of the running calibration protocol
    QString m_protocolPath;    // file of the running protocol
    QString m_templatePath;    // template of the running protocol
    QString m_writeReason;     // why the protocol was not written: the template's or the file's reason
};

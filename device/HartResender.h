#pragma once

#include "Source/Protocols/Modbus/ExternalDeviceHandler.h"

#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>

#include <atomic>

class ExternalCommandHandler;
class HartProgramProcess;
class ModbusHandler;

// The HART bridge: while the calibrator is in HART mode it runs the HART
// configurator as a child process and serves the local UDP link in its worker
// thread, handing every HART request to the calibrator driver and the
// calibrator's answer back to the configurator.
class HartResender : public ExternalDeviceHandler {
    Q_OBJECT

public:
    // Request registers 1536..2047 hold at most this many frame bytes.
    enum { MaxRequestLength = 1024, AnswerTimeoutMs = 5000, SwitchTimeoutMs = 10000 };

    // The process-wide bridge on the calibrator driver's instance; later calls
    // return the existing one.
    static HartResender *create(QObject *parent);
    static HartResender *instance();

    // A bridge on `driver`; its signalHartSetActive switches the bridge (the
    // driver's thread waits until the switch has run in this object's thread,
    // at most SwitchTimeoutMs, and gives it up when the driver is told to stop).
    explicit HartResender(ModbusHandler *driver, QObject *parent = nullptr);
    ~HartResender() override;

    bool isActive() const { return m_active.load(); }
    HartProgramProcess *process() const { return m_process; }

signals:
    void signalSetActive(bool value);
    // The configurator program has ended.
    void signalProcessFinish();

public slots:
    void setActive(bool value);

private slots:
    void onNavuHartReadId(qint64 windowId);
    void onProcessFinished(int result);

protected:
    void deviceLoop() override;

private:
    // Another thread (the driver's): hands the switch to this object's thread.
    void switchFromWorker(bool value);
    // Starts the link's worker and waits until it has bound its port: LinkHeld, LinkTaken
    // (another program holds the port) or LinkPending (the worker did not tell in time).
    enum { LinkPending, LinkHeld, LinkTaken };
    int startLink();
    void tellLink(int state);
    // Worker thread: relays one request and waits for the calibrator's answer.
    void onNavuHartReadRequest(ExternalCommandHandler *link, const QByteArray &request);

    ModbusHandler *m_driver = nullptr;
    HartProgramProcess *m_process = nullptr;
    std::atomic<bool> m_active{false};
    // The driver asked the running program to end (it leaves HART mode itself).
    std::atomic<bool> m_endAsked{false};
    // HART mode's end asked the program to end, and it has not ended yet (GUI thread);
    // a program asked for meanwhile starts once it has.
    bool m_ending = false;
    bool m_startWhenEnded = false;
    QMutex m_linkLock;
    QWaitCondition m_linkTold;
    int m_link = LinkPending;
};

#pragma once

#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>

class QThread;

// Base of every worker: runs deviceLoop() in a thread of its own while the
// handler object itself stays in the thread that created it.
class ExternalDeviceHandler : public QObject {
    Q_OBJECT

public:
    explicit ExternalDeviceHandler(QObject *parent = nullptr);
    ~ExternalDeviceHandler() override;

    // Stops a running loop and waits for it, then starts a fresh thread.
    void start();
    // Clears the running flag without waiting.
    void stop();
    // Clears the running flag and waits until the loop has returned.
    void stopAndWait();
    // The same, waiting at most timeoutMs; false when the loop still runs.
    bool stopAndWait(int timeoutMs);

    bool isRunning() const { return m_running.load(); }

    // Every worker loop pauses through this (scaled by Timing).
    static void msleep(int ms);

signals:
    void signalFinish();

protected:
    // The worker body; runs in the worker thread and returns once the running flag is clear.
    virtual void deviceLoop() = 0;

private slots:
    void handleDevice();
    void onThreadFinish();

private:
    std::atomic<bool> m_running{false};
    QThread *m_thread = nullptr; // thread of the current run, kept until it has finished
    QList<QThread *> m_threads;  // threads whose finish has not been handled yet
    QMutex m_mutex;
};

#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>

namespace NavuHart {

// Worker base of the configurator: start() runs the virtual deviceLoop() in a thread
// of its own; the handler object stays in the thread that created it.
class DeviceHandler : public QObject {
    Q_OBJECT
public:
    explicit DeviceHandler(QObject *parent = nullptr);
    ~DeviceHandler() override;

    // Stops and waits for a running worker first, then starts a new thread with the
    // given QThread::Priority.
    void start(int priority);
    // Waits without time limit for the worker thread; the loop itself must have been
    // told to end by the derived class.
    void stopAndWait();
    bool isRunning() const { return m_running.load(); }

    // Sleeps the calling thread (scaled by Timing) while a worker thread is held;
    // returns at once otherwise.
    void msleep(int ms);

protected:
    virtual void deviceLoop() {}

private slots:
    void handleDevice();

private:
    std::atomic<bool> m_running{false};
    QPointer<QThread> m_thread;
    std::atomic<bool> m_hasThread{false};
    QMutex *m_mutex;
};

} // namespace NavuHart

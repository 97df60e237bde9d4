/*
 * Runs deviceLoop() in a QThread that start() creates and stopAndWait() waits for and deletes.
 * When the loop returns by itself, m_running stays true until stopAndWait() clears it.
 */
#include "hart/engine/DeviceHandler.h"

#include "framework/Timing.h"

#include <QMutexLocker>

namespace NavuHart {

DeviceHandler::DeviceHandler(QObject *parent) : QObject(parent), m_mutex(new QMutex) {}

DeviceHandler::~DeviceHandler()
{
    stopAndWait();
    delete m_mutex;
}

void DeviceHandler::start(int priority)
{
    stopAndWait();
    QMutexLocker lock(m_mutex);
    if (m_thread)
        return;
    m_running.store(true);
    QThread *thread = new QThread;
    m_thread = thread;
    m_hasThread.store(true);
    // QThread emits started from the new thread, so the direct connection makes handleDevice() run
    // there; an automatic one would queue it to the handler's own thread.
    connect(thread, &QThread::started, this, &DeviceHandler::handleDevice, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater, Qt::QueuedConnection);
    thread->start(QThread::Priority(priority));
}

void DeviceHandler::handleDevice()
{
    deviceLoop();
    // Ends the thread's event loop; until that ends, wait() in stopAndWait() does not return.
    QThread::currentThread()->quit();
}

void DeviceHandler::stopAndWait()
{
    QMutexLocker lock(m_mutex);
    if (!m_running.load())
        return;
    m_running.store(false);
    if (QThread *thread = m_thread.data()) {
        thread->wait();
        // The finished thread is deleted here rather than by a later event loop pass.
        delete thread;
    }
    m_thread.clear();
    m_hasThread.store(false);
}

void DeviceHandler::msleep(int ms)
{
    if (m_hasThread.load())
        Timing::sleep(ms);
}

} // namespace NavuHart

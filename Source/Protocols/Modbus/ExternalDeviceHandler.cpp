#include "Source/Protocols/Modbus/ExternalDeviceHandler.h"

#include "framework/Timing.h"

#include <QThread>

#include <limits>

ExternalDeviceHandler::ExternalDeviceHandler(QObject *parent) : QObject(parent) {}

ExternalDeviceHandler::~ExternalDeviceHandler()
{
    stopAndWait();
    // Threads whose queued finish never reached us are deleted here, not leaked.
    QMutexLocker locker(&m_mutex);
    for (QThread *t : qAsConst(m_threads)) {
        t->wait(std::numeric_limits<unsigned long>::max());
        delete t;
    }
    m_threads.clear();
}

void ExternalDeviceHandler::start()
{
    stopAndWait();
    QMutexLocker locker(&m_mutex);
    if (m_thread)
        return;
    m_running.store(true);
    m_thread = new QThread;
    m_threads.append(m_thread);
    connect(m_thread, &QThread::started, this, &ExternalDeviceHandler::handleDevice, Qt::DirectConnection);
    connect(m_thread, &QThread::finished, this, &ExternalDeviceHandler::onThreadFinish, Qt::QueuedConnection);
    m_thread->start(QThread::NormalPriority);
}

void ExternalDeviceHandler::stop()
{
    // No lock: the flag is atomic, and a loop may stop itself while the owner
    // waits for it under the mutex. The thread stays known until it has
    // finished, so that a later start() waits for it.
    m_running.store(false);
}

void ExternalDeviceHandler::stopAndWait()
{
    QMutexLocker locker(&m_mutex);
    m_running.store(false);
    if (!m_thread)
        return;
    if (m_thread != QThread::currentThread())
        m_thread->wait(std::numeric_limits<unsigned long>::max());
    m_thread = nullptr;
}

bool ExternalDeviceHandler::stopAndWait(int timeoutMs)
{
    QMutexLocker locker(&m_mutex);
    m_running.store(false);
    if (!m_thread)
        return true;
    if (m_thread != QThread::currentThread() && !m_thread->wait(ulong(qMax(0, timeoutMs))))
        return false; // still known: a later wait or start() waits for it
    m_thread = nullptr;
    return true;
}

void ExternalDeviceHandler::msleep(int ms)
{
    Timing::sleep(ms);
}

void ExternalDeviceHandler::handleDevice()
{
    deviceLoop();
    QThread::currentThread()->quit();
}

void ExternalDeviceHandler::onThreadFinish()
{
    {
        QMutexLocker locker(&m_mutex);
        auto *finished = qobject_cast<QThread *>(sender());
        if (finished) {
            m_threads.removeOne(finished);
            finished->deleteLater();
        }
        // A late finish of an earlier run must not touch the current one.
        if (finished == m_thread) {
            m_running.store(false);
            m_thread = nullptr;
        }
    }
    emit signalFinish();
}

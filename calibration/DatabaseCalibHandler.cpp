/*
 * Finds the connected calibrator's row in the serial list and fetches a serial's newest record for
 * another thread. The worker emits signalReadData and sleeps until onHandleRead has run in this
 * object's thread. The outcome then lies in m_lastResult and m_records[1], to be read before the
 * next request.
 */
#include "calibration/DatabaseCalibHandler.h"

#include "app/MainWindow.h"
#include "calibration/ModelDatabaseCalibDataTable.h"
#include "calibration/ModelDatabaseCalibList.h"
#include "device/ModelInfo.h"
#include "framework/ScreenLocker.h"

DatabaseCalibHandler::DatabaseCalibHandler(QObject *parent) : ExternalDeviceHandler(parent)
{
    m_list = ModelDatabaseCalibList::instance();
    m_table = ModelDatabaseCalibDataTable::instance();
    if (MainWindow *w = MainWindow::instance())
        connect(w, &MainWindow::signalResize, this, &DatabaseCalibHandler::onResize);
    connect(this, &ExternalDeviceHandler::signalFinish, this, &DatabaseCalibHandler::onFinished);
    // The emitter must run in another thread: a blocking queued signal emitted from this object's
    // own thread would deadlock.
    connect(this, &DatabaseCalibHandler::signalReadData, this, &DatabaseCalibHandler::onHandleRead,
            Qt::BlockingQueuedConnection);
}

DatabaseCalibHandler::~DatabaseCalibHandler()
{
    stopAndWait();
    if (m_locker)
        m_locker->deleteLater();
}

void DatabaseCalibHandler::deviceLoop()
{
    stop();
    emit signalActionFinish(0, 0);
}

void DatabaseCalibHandler::selectConnectedSerial()
{
    ModelInfo *info = ModelInfo::instance();
    if (!info || !m_list)
        return;
    const uint serial = info->serialNumber();
    const QStringList &serials = m_list->serials();
    for (int i = 0; i < serials.size(); ++i) {
        bool ok = false;
        // Text that is no number converts to 0, so ok keeps it from matching a serial of 0.
        if (serials.at(i).toUInt(&ok, 10) == serial && ok) {
            emit signalSelectRow(i);
            return;
        }
    }
}

void DatabaseCalibHandler::onFinished()
{
    if (m_locker)
        m_locker->setLocked(false);
}

void DatabaseCalibHandler::onResize()
{
    if (!m_locker)
        return;
    if (MainWindow *w = MainWindow::instance())
        m_locker->resize(w->size());
}

void DatabaseCalibHandler::onHandleRead(QString txtSerial)
{
    // Without a list the result is false.
    m_lastResult = m_list && m_list->readLastRecord(txtSerial, &m_records[1]);
    ++m_readCount;
    if (m_locker)
        m_locker->setProgress(int(m_readCount));
}

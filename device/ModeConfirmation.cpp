/*
 * Repeats the status read while a start or stop stays marked as unconfirmed. The timer and the
 * calibrator's return to answering both lead to readAgain(), which does nothing once clear() has
 * dropped the mark.
 */
#include "device/ModeConfirmation.h"

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "framework/Timing.h"

#include <QTimer>

namespace {
constexpr int kRetryMs = 2000;
}

ModeConfirmation::ModeConfirmation(QObject *parent) : QObject(parent), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &ModeConfirmation::readAgain);
    if (DeviceNavu *device = DeviceNavu::instance()) {
        connect(device, &DeviceNavu::signalAnsweringChanged, this, [this](bool answering) {
            if (answering && m_marked)
                readAgain();
        });
    }
}

void ModeConfirmation::clear()
{
    m_marked = false;
    m_retry->stop();
}

void ModeConfirmation::retryLater()
{
    m_retry->start(Timing::ms(kRetryMs));
}

void ModeConfirmation::readAgain()
{
    ModbusHandler *driver = ModbusHandler::instance();
    DeviceNavu *device = DeviceNavu::instance();
    if (!m_marked || !driver || !device || !device->isConnected())
        return;
    m_retry->stop();
    // An accepted request leaves the timer stopped, so its outcome has to lead to clear() or
    // retryLater().
    if (!driver->requestAction(ModbusHandler::actReadStatus))
        retryLater();
}

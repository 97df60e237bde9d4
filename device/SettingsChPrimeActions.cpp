// The main channel's requests to the calibrator driver.

#include "device/ModbusHandler.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"

void SettingsChPrime::setCounterState(int state)
{
    m_counterStateReady.store(false);
    m_counterState.store(state != 0);
    prCounterState->setValue(uchar(state & 0xFF));
    if (ModbusHandler *driver = ModbusHandler::instance())
        driver->requestAction(ModbusHandler::actEmulWriteCounterState);
}

void SettingsChPrime::sendEmulValue()
{
    ModelControl *control = ModelControl::instance();
    if (!control)
        return;
    control->storeEmulValue();
    SettingsChPrime *prime = control->chPrime();
    // The request may wait for the driver while events change the parameter.
    const double value = prime ? prime->prValueEmul->value() : 0;
    ModbusHandler *driver = ModbusHandler::instance();
    if (!prime) {
        if (driver)
            driver->requestAction(ModbusHandler::actEmulWriteValue);
        return;
    }
    // Counted as pending before the request, which may wait with events running;
    // reports come in the order of the requests. A page that never reads them
    // keeps no long list.
    if (prime->m_emulSent.size() >= 64)
        prime->m_emulSent.removeFirst();
    const quint64 id = ++prime->m_emulWriteId;
    prime->m_emulSent.append({id, value});
    if (driver && driver->requestAction(ModbusHandler::actEmulWriteValue))
        return;
    for (int i = 0; i < prime->m_emulSent.size(); ++i) {
        if (prime->m_emulSent.at(i).id == id) {
            prime->m_emulSent.removeAt(i);
            break;
        }
    }
}

void SettingsChPrime::forgetEmulHeld()
{
    m_emulHeld = std::numeric_limits<double>::quiet_NaN();
    m_emulSent.clear();
}

double SettingsChPrime::takeEmulWriteResult(bool ok)
{
    if (m_emulSent.isEmpty())
        return m_emulHeld;
    const double sent = m_emulSent.takeFirst().value;
    if (ok)
        m_emulHeld = sent;
    return m_emulHeld;
}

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
    if (ModelControl *control = ModelControl::instance())
        control->storeEmulValue();
    if (ModbusHandler *driver = ModbusHandler::instance())
        driver->requestAction(ModbusHandler::actEmulWriteValue);
}

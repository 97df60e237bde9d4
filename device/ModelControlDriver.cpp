// The channel control model's links with the calibrator driver.

#include "device/ModbusHandler.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"

#include <QPointer>

void ModelControl::onConfigModeChanged()
{
    storeConfigMode();
    if (ModbusHandler *driver = ModbusHandler::instance())
        driver->requestAction(ModbusHandler::actWriteConfigMode);
    rebuildRows();
}

void ModelControl::attachDriver(ModbusHandler *driver)
{
    if (!driver)
        return;
    QPointer<SettingsChPrime> m(m_chPrime);
    ModbusHandler::Hooks h = driver->hooks();
    // These run in the driver's thread: they read the channel settings and
    // hand the counter state over queued.
    h.resumeCounterReports = [m] {
        if (m)
            m->markCounterStateWritten();
    };
    h.mainChannelUploadsTable = [m] { return m && m->isChannelOn() && m->prSignal->value() == 1; };
    h.counterState = [m]() -> quint16 { return m && m->counterState() ? 1 : 0; };
    h.mainConfigMode = [m] { return m ? int(m->prConfigMode->value()) : 0; };
    driver->setHooks(h);
}

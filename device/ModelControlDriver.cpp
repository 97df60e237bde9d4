// The channel control model's links with the calibrator driver.

#include "device/ModbusHandler.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "metrology/TcExpData.h"
#include "metrology/ThermocoupleNsx.h"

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
    connect(driver, &ModbusHandler::signalThermocoupleTableRead, this, &ModelControl::applyThermocoupleTable,
            Qt::UniqueConnection);
}

void ModelControl::applyThermocoupleTable(const ThermocoupleTableImage &table)
{
    ThermocoupleNsx *nsx = ThermocoupleNsx::instance();
    if (!nsx || !sharesProcessData())
        return;
    TcExpData *tc = nsx->tcExp();
    tc->setIntervalCount(table.intervals.size());
    for (int i = 0; i < tc->activeIntervals.size() && i < table.intervals.size(); ++i) {
        const ThermocoupleTableImage::Interval &src = table.intervals.at(i);
        TcExpInterval *in = tc->activeIntervals.at(i);
        in->prSignalLo->setValue(src.signalLow);
        in->prSignalHi->setValue(src.signalHigh);
        in->prTemperatureLo->setValue(src.temperatureLow);
        in->prTemperatureHi->setValue(src.temperatureHigh);
        in->setItemsCount(src.points.size());
        for (int j = 0; j < in->activeItems.size() && j < src.points.size(); ++j) {
            TcExpItem *item = in->activeItems.at(j);
            item->prTemperature->setValue(src.points.at(j).temperature);
            item->prSignal->setValue(src.points.at(j).signal);
            item->prCoeff->setValue(src.points.at(j).coefficient);
        }
    }
    tc->setItemsCount(table.items.size());
    for (int j = 0; j < tc->activeItems.size() && j < table.items.size(); ++j) {
        TcExpItem *item = tc->activeItems.at(j);
        item->prTemperature->setValue(table.items.at(j).temperature);
        item->prSignal->setValue(table.items.at(j).signal);
        item->prCoeff->setValue(table.items.at(j).coefficient);
    }
}

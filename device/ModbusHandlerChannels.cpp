// The driver's channel routines: the live measurement poll with the external
// 1-Wire sensors, and the upload of the user thermocouple table.

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelChannels.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/Settings.h"
#include "framework/Timing.h"
#include "metrology/TcExpData.h"
#include "metrology/ThermocoupleNsx.h"

#include <QElapsedTimer>

namespace {
constexpr qint64 DefaultPollPeriodMs = 700;
}

void ModbusHandler::readMeasureData()
{
    QElapsedTimer timer;
    timer.start();
    DeviceNavu *d = m_device;
    // The live models show the process-wide calibrator only; a private driver
    // (an auxiliary calibrator) reads its own image and leaves them alone.
    ModelChannels *channels = ModelChannels::instance();
    ModelControl *control = ModelControl::instance();
    const bool feedsModels = d && d == DeviceNavu::instance();
    if (!feedsModels) {
        channels = nullptr;
        control = nullptr;
    }

    if (d && readRegistersGroup(&d->blockLive)) {
        if (channels && channels->oneWireExternal() && readRegistersGroup(&d->blockExternal)) {
            d->updateExternalSensorCounts();
            const int n = d->externalSensorCount();
            RegisterBlock selector(1025, 1, RegisterBlock::Holding);
            RegisterBlock &ext = d->blockExternal;
            for (int i = 0; i < n; ++i) {
                if (!writeRegisterValue(&selector, i))
                    break;
                ext.clear();
                if (!readRegistersGroup(&ext))
                    break;
                channels->setAuxSensorValue(i, ext.data(145 - 144) & 0xFF, ext.dataDouble(146 - 144));
                channels->setMainSensorValue(i, ext.data(150 - 144) & 0xFF, ext.dataDouble(151 - 144));
            }
        }
        if (channels)
            emit channels->signalUpdateModelData();
    }

    if (d && control && control->chPrime()->prSignal->value() == 14 &&
        readRegistersGroup(&d->blockCounterState))
        control->chPrime()->onCounterStatePolled(d->blockCounterState.data(0));

    const qint64 period = Settings::instance() ? Settings::instance()->pollPeriodMs() : DefaultPollPeriodMs;
    while (isRunning() && !actionPending()) {
        Timing::sleep(100);
        if (timer.elapsed() >= Timing::ms(int(period)))
            return;
    }
}

bool ModbusHandler::writeThermocoupleTables()
{
    ThermocoupleNsx *nsx = ThermocoupleNsx::instance();
    if (!nsx)
        return false;
    TcExpData *tc = nsx->tcExp();
    const int H = RegisterBlock::Holding;
    RegisterBlock intervalCount(1440, 1, H);
    RegisterBlock intervalIndex(1441, 1, H);
    RegisterBlock intervalValues(1442, 16, H);
    RegisterBlock pointCount(1458, 1, H);
    RegisterBlock pointIndex(1459, 1, H);
    RegisterBlock pointValues(1460, 12, H);
    RegisterBlock itemCount(1472, 1, H);
    RegisterBlock itemIndex(1473, 1, H);
    RegisterBlock itemValues(1474, 12, H);

    if (!writeRegisterValue(&intervalCount, tc->activeIntervals.size()))
        return false;
    for (int i = 0; i < tc->activeIntervals.size(); ++i) {
        TcExpInterval *in = tc->activeIntervals.at(i);
        if (!writeRegisterValue(&intervalIndex, i))
            return false;
        intervalValues.setDataDouble(0, in->prSignalLo->value());
        intervalValues.setDataDouble(4, in->prSignalHi->value());
        intervalValues.setDataDouble(8, in->prTemperatureLo->value());
        intervalValues.setDataDouble(12, in->prTemperatureHi->value());
        if (!writeRegisters(&intervalValues))
            return false;
        if (!writeRegisterValue(&pointCount, in->activeItems.size()))
            return false;
        for (int j = 0; j < in->activeItems.size(); ++j) {
            TcExpItem *item = in->activeItems.at(j);
            if (!writeRegisterValue(&pointIndex, j))
                return false;
            pointValues.setDataDouble(0, item->prTemperature->value());
            pointValues.setDataDouble(4, item->prSignal->value());
            pointValues.setDataDouble(8, item->prCoeff->value());
            if (!writeRegisters(&pointValues))
                return false;
        }
    }

    if (!writeRegisterValue(&itemCount, tc->activeItems.size()))
        return false;
    for (int k = 0; k < tc->activeItems.size(); ++k) {
        TcExpItem *item = tc->activeItems.at(k);
        if (!writeRegisterValue(&itemIndex, k))
            return false;
        itemValues.setDataDouble(0, item->prTemperature->value());
        itemValues.setDataDouble(4, item->prSignal->value());
        itemValues.setDataDouble(8, item->prCoeff->value());
        if (!writeRegisters(&itemValues))
            return false;
    }
    return true;
}

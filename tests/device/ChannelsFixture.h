#pragma once

#include "device/DeviceNavu.h"
#include "device/ModelChannels.h"
#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "framework/GlobalTexts.h"

#include <QString>
#include <QtGlobal>

#include <cstring>

// The process-wide register image, channel control model and channel table,
// made once per test program.
namespace ChannelsFixture {

inline void createAll()
{
    GlobalTexts::create();
    DeviceNavu::create();
    ModelControl::create(DeviceNavu::instance());
    ModelChannels::create();
}

inline DeviceNavu *device()
{
    return DeviceNavu::instance();
}
inline ModelControl *control()
{
    return ModelControl::instance();
}
inline SettingsChPrime *prime()
{
    return ModelControl::instance()->chPrime();
}
inline SettingsChAux *aux()
{
    return ModelControl::instance()->chAux();
}

// The holding block of the channel configuration that holds register r.
inline RegisterBlock *holding(int r)
{
    DeviceNavu *d = device();
    RegisterBlock *blocks[] = {&d->blockMeasureSettings, &d->blockChannelSettings, &d->blockChannelConfig1,
                               &d->blockChannelConfig2,  &d->blockChannelConfig3,  &d->blockChannelConfig4,
                               &d->blockCounterState};
    for (RegisterBlock *b : blocks) {
        if (r >= b->start() && r < b->start() + b->count())
            return b;
    }
    return nullptr;
}

inline quint16 reg(int r)
{
    RegisterBlock *b = holding(r);
    return b ? b->data(r - b->start()) : 0xDEAD;
}

inline void setReg(int r, quint16 v)
{
    if (RegisterBlock *b = holding(r))
        b->setData(r - b->start(), v);
}

// IEEE 754 double from four registers, lowest word first.
inline double regDouble(int r)
{
    quint64 bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = (bits << 16) | reg(r + k);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

inline void setRegDouble(int r, double x)
{
    quint64 bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int k = 0; k < 4; ++k)
        setReg(r + k, quint16(bits >> (16 * k)));
}

// Live input register image, handed to the table as a poll hands it over.
inline void showLive()
{
    if (ModelChannels *t = ModelChannels::instance())
        t->setLivePoll(device()->blockLive.registers());
}

inline void setLive(int r, quint16 v)
{
    device()->blockLive.setData(r - 80, v);
    showLive();
}

inline void clearLive()
{
    device()->blockLive.clear();
    showLive();
}

inline void setLiveDouble(int r, double x)
{
    quint64 bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int k = 0; k < 4; ++k)
        setLive(r + k, quint16(bits >> (16 * k)));
}

inline void clearHolding()
{
    DeviceNavu *d = device();
    d->blockMeasureSettings.clear();
    d->blockChannelSettings.clear();
    d->blockChannelConfig1.clear();
    d->blockChannelConfig2.clear();
    d->blockChannelConfig3.clear();
    d->blockChannelConfig4.clear();
}

// Marks the calibrator as identified (the first character of its model name).
inline void setIdentified(bool on)
{
    device()->blockInfo.setData(0, on ? 'N' : 0);
}

} // namespace ChannelsFixture

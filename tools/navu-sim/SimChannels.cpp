#include "tools/navu-sim/SimChannels.h"

#include "tools/navu-sim/SimDevice.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double Pi2 = 6.283185307179586;

// A double in four input registers, lowest word first.
void putDouble(SimDevice &d, int address, double x)
{
    quint64 bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int k = 0; k < 4; ++k)
        d.setReg(SimDevice::Input, address + k, quint16(bits >> (16 * k)));
}

double wave(quint64 tick, int period, double amplitude)
{
    return amplitude * std::sin(Pi2 * double(tick % quint64(period)) / period);
}

} // namespace

void SimChannels::refreshLive(SimDevice &d, quint64 tick)
{
    putDouble(d, 116, 36.5 + wave(tick, 40, 0.5)); // mean instrument temperature
    putDouble(d, 120, 36.8 + wave(tick, 30, 0.6)); // last temperature
    putDouble(d, 124, 35.9 + wave(tick, 50, 0.4)); // temperature 1
    putDouble(d, 128, 37.2 + wave(tick, 60, 0.3)); // temperature 2
    putDouble(d, 133, 23.0 + wave(tick, 80, 0.2)); // compensator
}

void SimChannels::refreshExternal(SimDevice &d, quint64 tick)
{
    Q_UNUSED(tick);
    // Sensor counts: auxiliary channel in the low byte, main channel in the high
    // byte; a calibrator that reports none gets 3 and 5.
    quint16 counts = d.reg(SimDevice::Input, 144);
    if (counts == 0) {
        counts = 0x0503;
        d.setReg(SimDevice::Input, 144, counts);
    }
    const int sensor = d.reg(SimDevice::Holding, 1025);
    d.setReg(SimDevice::Input, 145, sensor < (counts & 0xFF) ? 0 : 4);
    d.setReg(SimDevice::Input, 150, sensor < (counts >> 8) ? 0 : 4);
}

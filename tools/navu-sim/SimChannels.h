#pragma once

#include <QtGlobal>

class SimDevice;

// Live channel values of the simulated calibrator: the instrument
// temperatures, the cold-junction compensator and the external 1-Wire
// sensors, all slowly moving so that a poll shows changing numbers.
namespace SimChannels {

// Input registers 116..135 (temperatures, compensator) for poll number tick.
void refreshLive(SimDevice &device, quint64 tick);
// Input registers 144..154 for the sensor selected in holding register 1025:
// the sensor counts (3 on the auxiliary, 5 on the main channel), then the
// status and value of both channels' readings of that sensor.
void refreshExternal(SimDevice &device, quint64 tick);

} // namespace SimChannels

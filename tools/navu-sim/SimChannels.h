#pragma once

#include <QtGlobal>

class SimDevice;

// Live channel values of the simulated calibrator: the instrument
// temperatures, the cold-junction compensator and the external 1-Wire
// sensors, all slowly moving so that a poll shows changing numbers.
namespace SimChannels {

// Input registers 116..135 (temperatures, compensator) for poll number tick.
void refreshLive(SimDevice &device, quint64 tick);
// Input registers 144, 145 and 150 for the sensor selected in holding register
// 1025: the sensor counts (3 on the auxiliary, 5 on the main channel unless
// set otherwise) and the status of both channels' readings of that sensor,
// "no link" (4) beyond a channel's count.
void refreshExternal(SimDevice &device, quint64 tick);

} // namespace SimChannels

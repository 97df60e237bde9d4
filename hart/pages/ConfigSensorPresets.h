#pragma once

#include <QtGlobal>

// What a sensor type presets on the configuration page: the PV range, damping,
// sensor limits, minimum span, Rc0 and, unless kept, linear transfer and the units.
// One table per sensor-type list of the dictionary; the item texts come from there.
namespace NavuHart {

struct SensorPreset {
    uchar code;
    double lower, upper;
    double damping;
    double span;
    double rc0; // NaN: no resistance applies
    uchar units;
    bool keepTransferAndUnits;
    // Sensor limits; NaN: the same as the PV range.
    double sensorLower, sensorUpper;
};

struct SensorPresetTable {
    const SensorPreset *rows;
    int count;
};

namespace SensorPresets {
SensorPresetTable generic();
SensorPresetTable pr5335();
SensorPresetTable wikaT32();
SensorPresetTable px612m3h();
SensorPresetTable pr5337();
SensorPresetTable veya();
SensorPresetTable sk612vt();
SensorPresetTable rosemount644();
SensorPresetTable tmt82();
} // namespace SensorPresets

} // namespace NavuHart

#pragma once

#include <QtGlobal>

// The fixed page numbers of the workstation.
namespace TabId {
enum Id : uchar {
    Settings = 0,
    Connection = 1,
    Hart = 2,
    Log = 3,
    Measure = 4,
    Emulation = 5,
    Verification = 6,
    VrSettings = 7,
    VrSteps = 8,
    VrDisplay = 9,
    VrProtocols = 10,
    Archive = 11,
    Graduation = 12,
    GrMeasure = 13,
    GrResults = 14,
    GrDatabase = 15,
    GrDevice = 16,
    Calibration = 17,
    CalibAuto = 18,
    CalibDatabase = 19,
    CalibProtocol = 20,
    CalibManual = 21, // the manual calibration page inside the calibration page
};
} // namespace TabId

#pragma once

#include <QtGlobal>

namespace NavuHart {

struct HartDeviceRecord;

// Decodes the data of an accepted answer to the command `commandId` into the record.
// `data` holds the `length` data bytes that follow the two status bytes; nothing past
// them is read. Returns 0 when the answer is unusable for its command (shorter than the
// command's layout, command 7 of another length than 2) and leaves the record as it
// was; otherwise 1.
int parseHartResponse(uint commandId, HartDeviceRecord &record, const uchar *data, int length);

// The fewest data bytes an answer to `commandId` must hold to be decoded; 0 for a
// command whose answer is not decoded.
int answerMinimumLength(uint commandId, const HartDeviceRecord &record, const uchar *data, int length);

// Deltabar S temperature unit (parameter 67): the device's code 1, 2, 3 is the unit
// 33 (degF), 35 (K), 34 (degR), anything else 32 (degC); writes send the inverse.
uchar deltabarUnitFromDevice(int code);
uchar deltabarUnitToDevice(uchar unit);

// Sensor-code mappings, applied by the parser after it stored a device's sensor code.
void mapSensorCodePr5335(HartDeviceRecord *record);
void mapSensorCodePr5337(HartDeviceRecord *record);
void mapSensorCodeInHouse(HartDeviceRecord *record);
void mapSensorCodeTmt82(HartDeviceRecord *record);
void mapSensorCodeGeneric(HartDeviceRecord *record);

} // namespace NavuHart

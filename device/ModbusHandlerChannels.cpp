// Temporary bodies of the driver's channel routines until the channel models
// provide them.

#include "device/ModbusHandler.h"

void ModbusHandler::readMeasureData() {}

bool ModbusHandler::writeThermocoupleTables()
{
    return true;
}

#pragma once

#include "framework/ExternalCommand.h"

// The configurator speaks the same datagrams as the workstation.
namespace NavuHart {
using ::ExternalByteDouble;
using ::ExternalCommand;
using ::ExternalCommandType;
using ::externalPayloadSize;
using ::HartDeviceSummary;
} // namespace NavuHart

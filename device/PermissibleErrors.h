#pragma once

// Limits of permissible error of the calibrator's channels: tables of
// constants and linear formulas in the absolute value of the reading.
namespace PermissibleErrors {

// Accuracy class 0..3 from the execution variant (register 59; values other
// than 0 and 1 count as 0) and the instrument temperature in °C: the class
// is the variant's inside 35..45 °C, and two more outside.
int accuracyClass(int variant, double temperature);

// Main channel: signal code, mode (0 measurement, 1 reproduction, others give
// 0), the signed value x, the class and the thermometer and thermocouple types.
// A unified signal (12) must be resolved by the caller; here it gives 0.
long double mainChannel(int signal, int mode, long double x, int cls, int rtdType, int tcType);

// Auxiliary channel: signal code (0 25 mA, 1 100 mA, 2 unified with the given
// input limits in mA, others 0), the value in mA and the class.
long double auxChannel(int signal, long double x, int cls, double inputLo, double inputHi);

} // namespace PermissibleErrors

#pragma once

#include "hart/data/HParameter.h"
#include "hart/engine/HartDeviceRecord.h"

// Page rows filled from the device record: a row shows the value only when the current
// device gave its field (or the user chose it); otherwise it shows "-" (a text stays
// empty), never a start value, a zero or the previous device's value. A null row (one
// the family does not create) is skipped.
namespace NavuHart {

// Whether the current device gave the field or the user chose it (true without an engine).
bool fieldGiven(FieldBytes field);
bool fieldsGiven(std::initializer_list<FieldBytes> fields);

void showGiven(ParameterDouble *row, double value, FieldBytes field);
void showGiven(ParameterEnum *row, uchar code, FieldBytes field);
void showGiven(ParameterInt *row, int value, FieldBytes field);
void showGiven(ParameterString *row, const QString &text, FieldBytes field);

} // namespace NavuHart

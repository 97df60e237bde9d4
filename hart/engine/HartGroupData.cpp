/*
 * Passes the parent to QObject, whose ownership then covers the group.
 */
#include "hart/engine/HartGroupData.h"

namespace NavuHart {

HartGroupData::HartGroupData(QObject *parent) : QObject(parent) {}

HartGroupData::~HartGroupData() = default;

} // namespace NavuHart

#pragma once

#include "calibration/CalibRecord.h"

#include <QList>
#include <QString>

// Calibration records that did not reach "grad.db" yet (the file was held by another program or
// damaged), kept in a file of their own beside it so that a closed program loses none: the user
// folder's "grad-pending.json". Written whole and flushed to the disk before it replaces the old
// one; removed once every record is in the database.
namespace PendingCalibRecords {

QString filePath();

// Replaces the file by these records; an empty list removes it. False with the system's reason.
bool save(const QList<CalibRecord> &records, QString *error);

// The records the file holds, in their order; none when there is no file. A record whose keys are
// missing or no whole numbers in range is left out (and logged); a value it does not hold reads as
// no value (NaN). False with the reason when the file exists but cannot be read as such a list.
bool load(QList<CalibRecord> *records, QString *error);

} // namespace PendingCalibRecords

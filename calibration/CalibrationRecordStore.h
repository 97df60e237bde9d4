#pragma once

#include "calibration/CalibRecord.h"

// What the automatic procedures use of the calibration records store. The
// store registers itself with FlukeHandler::setRecordStore; without one the
// procedures keep no records.
class CalibrationRecordStore {
public:
    virtual ~CalibrationRecordStore() = default;
    // Queues a copy of the row at once; false when the store keeps no records.
    // Called from the controller's worker thread.
    virtual bool enqueueRecord(const CalibRecord &row) = 0;
    // Writes the queued rows into the database; called in the GUI thread.
    virtual bool writeRecords() = 0;
    // After a failed write: where the rows that were not written are kept, in the user's words;
    // empty when the store keeps none. Called in the GUI thread.
    virtual QString keptRecordsText() { return QString(); }
    // After a failed write: where the rows not written wait to be written later, when safely.
    enum class Waiting { No, InFile, InProgram };
    virtual Waiting recordsWaiting() { return Waiting::No; }
    // The file (or files) where rows waiting in a file are, in the user's form; empty: none.
    virtual QString waitingPath() { return QString(); }
};

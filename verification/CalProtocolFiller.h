#pragma once

#include "verification/CalProtocolData.h"
#include "verification/ProtocolCursors.h"

namespace QXlsx {
class Document;
}

// Fills the calibration protocol of the calibrator: header markers anywhere in a cell (first
// pass) and the point markers of the ranges (second pass). Every sheet is filled and kept.
class CalProtocolFiller {
public:
    CalProtocolFiller(const CalProtocolData &data, ProtocolCursors &cursors);

    // The cursor pairs of every range and column, each from the first to the last point.
    static void initCursors(ProtocolCursors &cursors, const CalProtocolData &data);

    void fillCalibrationHeader(QXlsx::Document &doc, int row, int column);
    void fillCalibrationPoint(QXlsx::Document &doc, int row, int column);

    static const char *rangeCode(int range);

private:
    const CalProtocolData &m_data;
    ProtocolCursors &m_cursors;
};

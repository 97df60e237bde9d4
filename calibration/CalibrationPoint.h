#pragma once

#include "calibration/CalibRecord.h"

#include <QString>

// The working record of one procedure run: the stabilisation settings of its
// reference readings, the class flags of its graded points, the record it
// queues and the values of a thermal-correction pair.
struct CalibrationPoint {
    double values[4] = {0, 0, 0, 0};
    double stabilityLimit = 0;
    double band = 0;
    int offsetCodeLo = 0;
    int offsetCodeHi = 0;
    QString name;
    bool outsideA = false;
    bool outsideB = false;
    bool ownDelay = false;
    qint64 delayMs = 0;
    CalibRecord row;
    // Temperature, calibrator value and reference value of the first step,
    // then the same three of the second step.
    double thermo[6] = {0, 0, 0, 0, 0, 0};
};

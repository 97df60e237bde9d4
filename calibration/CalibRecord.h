#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <cmath>

// One calibration record in memory: a row of table_calib. `device` and
// `signal` hold the calibration mode and range codes, `index` the accuracy
// class (0 class A, 1 class B, 2 none), `type` the thermal-correction step
// (0 none, 1 +50 °C, 2 +22 °C, 3 -20 °C).
struct CalibRecord {
    uint serial = 0;
    QDateTime datetime;
    uchar device = 0;
    uchar signal = 0;
    uchar type = 0;
    uchar index = 2;
    double coeff = NAN;
    double tmperature = NAN;
    double valMeas = NAN;
    double valEtal = NAN;
    double valLo = NAN;
    double valHi = NAN;
    double valShift = NAN;
    double shiftLo = NAN;
    double shiftHi = NAN;
    QString info;
};

#pragma once

#include <QString>
#include <QVector>

// One graduation point of one sensor.
struct GrResultPoint {
    bool measured = false;
    double sensor = 0;    // the sensor's reading, °C
    double reference = 0; // the reference reading, °C
};

// The graduation result of one sensor: its deviation from the reference is
// A + B·t + C·t² of its own reading t.
struct GrResultRow {
    QString serial; // decimal text
    double coeffA = 0;
    double coeffB = 0;
    double coeffC = 0;
    bool ticked = true;
    bool fitFailed = false;
    QVector<GrResultPoint> points;
};

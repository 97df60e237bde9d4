#pragma once

#include <QString>
#include <QVector>

// The arithmetic of matching sensors by their deviation curves
// f(T) = A + B·T + C·T², evaluated as (B·T + A) + C·T·T.
namespace SensorPick {

struct Curve {
    double a = 0;
    double b = 0;
    double c = 0;
};

struct PickCandidate {
    QString serial;
    double value = 0;
};

struct PickBandPoint {
    double temperature = 0;
    double referenceValue = 0;
    double low = 0;
    double high = 0;
    double deviation = 0;
};

double deviationAt(const Curve &curve, double t);

// The tolerance band around the reference curve at −40, 20 and 80 °C: half
// width K·(a + b·|T|).
QVector<PickBandPoint> band(const Curve &reference, double a, double b, double k);

// True when the curve stays within the band at every point (its edges
// included); *value is then the largest distance from the reference curve.
// Stops at the first point outside.
bool withinBand(QVector<PickBandPoint> *points, const Curve &curve, double *value);

// Ascending by value, then cut to the first m.
void keepClosest(QVector<PickCandidate> *candidates, int m);

// The trial order of the automatic pick from candidates sorted ascending:
// smallest, largest, second smallest, second largest, ...
void alternate(QVector<PickCandidate> *candidates);

} // namespace SensorPick

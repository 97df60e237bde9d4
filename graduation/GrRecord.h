#pragma once

#include <QDateTime>
#include <QString>

#include <cmath>
#include <limits>

// One graduation record: one row of table_grad. A real that the table holds as
// NULL reads back as NaN (no value).
struct GrRecord {
    quint64 serial = 0;
    QDateTime datetime;
    double maxDelta = std::nan("");
    double coeffA = std::nan("");
    double coeffB = std::nan("");
    double coeffC = std::nan("");
    QString data;
};

// Coefficients a sensor can be corrected with: numbers that the meter's
// single precision holds. NULL, text and overflowed values are none.
inline bool usableCoefficients(double a, double b, double c)
{
    const double most = std::numeric_limits<float>::max();
    return std::fabs(a) <= most && std::fabs(b) <= most && std::fabs(c) <= most;
}

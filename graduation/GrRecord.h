#pragma once

#include <QDateTime>
#include <QString>

#include <cmath>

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

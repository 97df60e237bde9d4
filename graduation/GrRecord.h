#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// One graduation record in memory: a row of table_grad.
struct GrRecord {
    quint64 serial = 0;
    QDateTime datetime; // stored as milliseconds since the epoch
    double maxDelta = 0;
    double coeffA = 0;
    double coeffB = 0;
    double coeffC = 0;
    QString data; // the measured points as text
};

#pragma once

#include <QMetaType>
#include <QVector>
#include <QtGlobal>

// One sensor of the MTX meter as moved between the coefficient table and the
// register images: its 48-bit id and its deviation coefficients, and whether
// the coefficients came from its graduation record (a write sends only those;
// the other slots keep what the meter holds).
struct MtxSensorRecord {
    quint64 id = 0;
    float a = 0;
    float b = 0;
    float c = 0;
    bool fromRecord = false;
};

using MtxSensorRecords = QVector<MtxSensorRecord>;
Q_DECLARE_METATYPE(MtxSensorRecords)

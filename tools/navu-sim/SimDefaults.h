#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// What a calibrator fresh from the factory holds: the ranges of its channels
// for the configured signals and a few recordings in its archive.
namespace SimDefaults {

struct Range {
    double low = 0;
    double high = 0;
};

// The interval of the main channel for its mode (0 measurement, 1
// reproduction), signal code, resistance-thermometer and thermocouple types,
// and the output limits of its scale (for the unified signal).
Range mainRange(int mode, int signal, int rtdType, int thermocoupleType, Range scaleOutput);
// The interval of the auxiliary channel for its signal code and the output
// limits of its scale.
Range auxRange(int signal, Range scaleOutput);

// The archive files served without --archive-dir, by name: a measurement, a
// reproduction and a verification recording in the calibrator's file layout.
QList<QPair<QString, QByteArray>> archiveFiles();

} // namespace SimDefaults

#pragma once

#include <QString>
#include <QVector>

#include <array>
#include <cmath>

// One cell of a verification point as the protocol shows it: state 0 holds a value.
struct VrProtocolCell {
    double value = std::nan("");
    int state = 1;
};

// One selected verification point; cells by value kind 0..7 (1 reference, 2 reading, 3 error,
// 4 tolerance, 5 uncertainty, 6 reading deviation, 7 reference deviation).
struct VrProtocolPoint {
    std::array<VrProtocolCell, 8> cells;
    int result = 0;      // above 0: the point passes; below 0: no verdict (a value missing)
    double margin = 1.0; // the margin coefficient the verdict applied to the tolerance
};

// A marker of a parameter row and the parameter's text.
struct VrProtocolMarker {
    QString marker;
    QString text;
};

// What the verification protocol is filled from: a copy taken in the GUI thread when a run
// starts, so that the writer's thread reads no model.
struct VrProtocolData {
    QString templatePath;

    // Rows of the verification setup, then of the device, in list order.
    QVector<VrProtocolMarker> parameterMarkers;

    // Texts of the protocol's name.
    QString protocolType;
    QString deviceType;
    QString deviceName;
    QString deviceSerial;

    QString conTemperature;
    QString conHumidity;
    QString conPressure;
    QString protocolNumber;
    QString protocolDate;
    QString additionDoc;
    int protocolVrType = 0; // 0 primary verification, else periodic

    QString units; // value of the device's units
    double limitLo = 0;
    double limitHi = 0;
    int signalCode = 0;
    QString signalText;
    // Scale of the main channel, used for the unified signal (code 12).
    double outLevelLo = 0;
    double outLevelHi = 0;
    QString outUnitsText;

    QVector<VrProtocolPoint> points; // the selected points, in measured order

    bool allPass() const
    {
        if (points.isEmpty())
            return false;
        for (const VrProtocolPoint &p : points)
            if (p.result <= 0)
                return false;
        return true;
    }
    // No point lacks its verdict: only then does the protocol give one.
    bool hasVerdict() const
    {
        for (const VrProtocolPoint &p : points)
            if (p.result < 0)
                return false;
        return true;
    }
};

// The template of the verification protocol: the chosen file, or by the protocol type the
// verification or calibration template of the templates folder.
QString verificationTemplatePath();

// The protocol's data taken from the verification models (setup, device, selected points and the
// main channel's scale). GUI thread only; empty parts where a model does not exist.
VrProtocolData vrProtocolFromModels();

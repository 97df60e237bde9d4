#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One datagram of the local UDP link between the workstation and the HART configurator: a type byte and
// its payload. Multi-byte numbers are little-endian, doubles IEEE 754 binary64.
struct ExternalCommand {
    uchar type = 0;
    QByteArray payload;

    QByteArray toDatagram() const;
};

// Datagram types of the link.
enum ExternalCommandType : uchar {
    extCurrent = 1,       // workstation -> configurator: unit code, measured loop current
    extCurrentReport = 2, // configurator -> workstation: report switch
    extDeviceSummary = 3, // configurator -> workstation: HartDeviceSummary
    extPvRecord = 4,      // configurator -> workstation: response code, primary variable
    extWindowId = 5,      // configurator -> workstation: native window id
    extHartRequest = 6,   // configurator -> workstation: HART request as it goes to the modem
    extHartAnswer = 7,    // workstation -> configurator: HART answer from the modem
    extEmulSensor = 8,    // configurator -> workstation: signal reproduction request
    extMouseState = 9,    // workstation -> configurator: pointing-device state
};

// Payload length of a type, or -1 for the types that take any length (6, 7) and
// for unknown types.
int externalPayloadSize(int type);

// A 9-byte record: one byte, then a double.
struct ExternalByteDouble {
    uchar code = 0;
    double value = 0.0;

    QByteArray toBytes() const;
    static bool fromBytes(const QByteArray &bytes, ExternalByteDouble *out);
};

// The 108-byte report of the configurator on the device it found (datagram type 3).
struct HartDeviceSummary {
    enum { Size = 108, TextSize = 30 };
    enum Offset {
        offFound = 0,
        offAddress = 1,
        offLower = 2,
        offUpper = 10,
        offUnit = 18,
        offId = 48,
        offModel = 78
    };

    uchar found = 0;
    uchar pollingAddress = 0;
    double lowerRange = 0.0;
    double upperRange = 0.0;
    QString unitText;
    QString deviceIdText;
    QString modelName;

    QByteArray toBytes() const;
    static bool fromBytes(const QByteArray &bytes, HartDeviceSummary *out);
};

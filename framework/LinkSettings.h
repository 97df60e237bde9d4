#pragma once

#include <QString>
#include <QtGlobal>

// Settings of a Modbus TCP link handed to the Modbus master.
struct ModbusTcpSettings {
    QString address = QStringLiteral("192.168.0.3");
    int port = 502;
};

// Settings of a Modbus RTU link handed to the Modbus master.
struct ModbusRtuSettings {
    QString portName;
    int baudRate = 115200;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
};

// The calibrator's packed date and time (8 bytes, in this order).
struct DeviceDateTime {
    uchar year = 0; // year - 2000
    uchar month = 0;
    uchar day = 0;
    uchar hour = 0;
    uchar minute = 0;
    uchar second = 0;
    ushort millisecond = 0;
};
static_assert(sizeof(DeviceDateTime) == 8, "DeviceDateTime is 8 bytes");

/*
 * Wraps a Modbus PDU for the serial line, closing it with a checksum over unit and PDU, or for
 * TCP, with a length in the header instead, and works out from the first bytes of a serial buffer
 * how long the request in it is.
 */
#include "tools/navu-sim/ModbusFrames.h"

namespace ModbusFrames {

quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray rtuFrame(quint8 unit, const QByteArray &pdu)
{
    QByteArray frame;
    frame.append(char(unit));
    frame.append(pdu);
    const quint16 crc = crc16(frame);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

int rtuRequestLength(const QByteArray &buffer)
{
    if (buffer.size() < 2)
        return 0;
    switch (quint8(buffer[1])) {
    case 0x03:
    case 0x04:
    case 0x06:
        return 8; // unit, function, address, count or value, CRC
    case 0x10:
        if (buffer.size() < 7)
            return 0;
        // Seven bytes before the data and two of CRC after it: two registers, four data bytes,
        // make 13.
        return 9 + quint8(buffer[6]); // unit, function, address, count, byte count, data, CRC
    default:
        return -1;
    }
}

QByteArray tcpFrame(quint16 transaction, quint8 unit, const QByteArray &pdu)
{
    QByteArray frame;
    // The length field counts the unit byte too.
    const int length = pdu.size() + 1;
    frame.append(char(transaction >> 8));
    frame.append(char(transaction & 0xFF));
    frame.append('\0');
    frame.append('\0');
    frame.append(char(length >> 8));
    frame.append(char(length & 0xFF));
    frame.append(char(unit));
    frame.append(pdu);
    return frame;
}

} // namespace ModbusFrames

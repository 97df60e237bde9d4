#pragma once

#include <QByteArray>
#include <QtGlobal>

// Framing of the Modbus serial line (RTU) and of Modbus TCP (MBAP header).
namespace ModbusFrames {

// CRC-16 of the serial line: polynomial 0xA001 (reflected 0x8005), start 0xFFFF.
quint16 crc16(const QByteArray &bytes);

// unit, PDU, CRC low byte, CRC high byte.
QByteArray rtuFrame(quint8 unit, const QByteArray &pdu);

// Length of the RTU request starting the buffer, from its function code; 0 while
// more bytes are needed to tell, -1 for a function whose length is unknown.
int rtuRequestLength(const QByteArray &buffer);

// MBAP header (transaction, protocol 0, length, unit) followed by the PDU.
QByteArray tcpFrame(quint16 transaction, quint8 unit, const QByteArray &pdu);

} // namespace ModbusFrames

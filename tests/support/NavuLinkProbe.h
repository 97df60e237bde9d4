#pragma once

// Reads registers of a calibrator simulator over Modbus TCP, built here from
// the protocol's frame rules (MBAP header, function 3 or 4), apart from the
// workstation's Modbus master: what a test checks was really written.

#include "support/TestSupport.h"

#include <QByteArray>
#include <QTcpSocket>
#include <QVector>

#include <cstring>

namespace NavuLinkProbe {

// Registers first .. first+count-1 (count <= 125) read with a function (3
// holding, 4 input); empty on any failure.
inline QVector<quint16> readRegisters(quint16 port, int function, int first, int count)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(TestSupport::loadedMs(5000)))
        return {};
    QByteArray request;
    const char header[] = {0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x01};
    request.append(header, sizeof header);
    request.append(char(function));
    request.append(char(first >> 8)).append(char(first & 0xFF));
    request.append(char(count >> 8)).append(char(count & 0xFF));
    socket.write(request);
    if (!socket.waitForBytesWritten(TestSupport::loadedMs(5000)))
        return {};
    QByteArray answer;
    const int expected = 9 + 2 * count;
    while (answer.size() < expected) {
        if (!socket.waitForReadyRead(TestSupport::loadedMs(5000)))
            return {};
        answer.append(socket.readAll());
    }
    if (answer.at(0) != 0x12 || answer.at(1) != 0x34 || answer.at(7) != char(function) ||
        uchar(answer.at(8)) != 2 * count)
        return {};
    QVector<quint16> out;
    for (int i = 0; i < count; ++i)
        out.append(quint16(uchar(answer.at(9 + 2 * i)) << 8 | uchar(answer.at(10 + 2 * i))));
    return out;
}

inline QVector<quint16> readHolding(quint16 port, int first, int count)
{
    return readRegisters(port, 3, first, count);
}

inline QVector<quint16> readInput(quint16 port, int first, int count)
{
    return readRegisters(port, 4, first, count);
}

// A double held in four registers, lowest word first.
inline double doubleAt(const QVector<quint16> &regs, int index)
{
    quint64 bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = bits << 16 | regs.value(index + k);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace NavuLinkProbe

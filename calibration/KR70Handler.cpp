/*
 * Drives the comparator by turning a value into counts, packing them into a checked frame and
 * waiting for a valid answer. setMillivolts, setVoltage and setMilliamps meet in setValue, which
 * picks a range row and goes through sendValue and buildFrame to sendRequest, which retries, and
 * exchange, which holds the port for one round trip. currentRange remembers the last range chosen,
 * so the reset and the zero output run when the range changes. The calls block, and the pauses
 * between commands watch the stop flag.
 */
#include "calibration/KR70Handler.h"

#include "framework/Timing.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMetaEnum>

#include <cmath>

namespace {

// Non-reflected CRC-8 with generator 0xCA, start 0: the 7-bit CRC 0x65 shifted left.
struct CrcTable {
    uchar t[256];
    CrcTable()
    {
        for (int i = 0; i < 256; ++i) {
            uchar c = uchar(i);
            // The generator is even, so the entries are too, and the low bit of the running CRC
            // stays 0. For i = 1, seven shifts give 0x80 and the eighth leaves 0xCA.
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80) ? uchar((c << 1) ^ 0xCA) : uchar(c << 1);
            t[i] = c;
        }
    }
};

const CrcTable &crcTable()
{
    static const CrcTable table;
    return table;
}

} // namespace

uchar KR70Package::checkByteOf(const QByteArray &data)
{
    const CrcTable &table = crcTable();
    uchar c = 0;
    uchar p = 0;
    for (const char ch : data) {
        const uchar b = uchar(ch);
        c = table.t[c ^ b];
        p ^= uchar(__builtin_parity(b));
    }
    // p is 1 when the data holds an odd number of set bits. The single byte 0x01 gives c = 0xCA
    // and p = 1, so 0x80 | 0x65 = 0xE5 and the result is 0x1A; empty data gives 0xFF.
    return uchar(~((p << 7) | (c >> 1)));
}

KR70Handler::KR70Handler(QObject *parent) : QObject(parent), port(this)
{
    // Set while the port is closed; Qt applies these settings each time exchange() opens it.
    port.setBaudRate(QSerialPort::Baud57600, QSerialPort::AllDirections);
    port.setDataBits(QSerialPort::Data8);
    port.setStopBits(QSerialPort::OneStop);
    port.setParity(QSerialPort::MarkParity);
    port.setFlowControl(QSerialPort::NoFlowControl);
    // rangeFor takes the first match, so rows of one kind must stand in ascending order of limit.
    // Limit times scale must stay below 100000000, the eight digits valuePayload can carry.
    ranges = {{0, 0, 101.0, 100000, 0, 5},
              {1, 0, 1001.0, 10000, 1, 6},
              {2, 1, 100001.0, 100, 8, 3},
              {3, 2, 101.0, 100000, 17, 12}};
}

KR70Handler::~KR70Handler()
{
    if (port.isOpen())
        port.close();
}

void KR70Handler::setPortName(const QString &name)
{
    QMutexLocker locker(&portMutex);
    portName = name;
    port.setPortName(name);
}

QString KR70Handler::portNameText() const
{
    return portName;
}

bool KR70Handler::pause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    const int limit = Timing::ms(ms);
    while (timer.elapsed() < limit) {
        if (stopFlag && stopFlag->load())
            return false;
        Timing::sleep(10);
    }
    // Checked once more because the flag may turn true during the last sleep.
    return !(stopFlag && stopFlag->load());
}

void KR70Handler::buildFrame(QByteArray &frame, uchar command) const
{
    QByteArray out;
    out.reserve(frame.size() + 6);
    out.append(char(deviceAddress));
    // Counts control byte, source, command and payload: a reset without payload becomes 01 03 44
    // 00 01 and the check byte.
    out.append(char(uchar(frame.size() + 3)));
    out.append(char(0x40 | (controlCode & 0x0F)));
    out.append(char(ownAddress));
    out.append(char(command));
    out.append(frame);
    out.append(char(KR70Package::checkByteOf(out.mid(1))));
    frame = out;
}

QByteArray KR70Handler::valuePayload(quint32 value, uchar code)
{
    QByteArray payload(4, '\0');
    // Keeps the low eight decimal digits; the loop fills the bytes from the last to the first, so
    // 12345678 becomes 12 34 56 78 in hex.
    quint32 v = value % 100000000u;
    for (int i = 3; i >= 0; --i) {
        const uchar low = uchar(v % 10);
        v /= 10;
        const uchar high = uchar(v % 10);
        v /= 10;
        payload[i] = char(uchar(high << 4 | low));
    }
    payload.append(char(code));
    payload.append(char(0x03));
    payload.append(char(uchar(0xE8)));
    return payload;
}

const KR70Range *KR70Handler::rangeFor(double value, uchar kind) const
{
    for (const KR70Range &r : ranges) {
        // The limit itself is excluded, and NaN matches no row because the comparison is false.
        if (r.kind == kind && r.limit > value)
            return &r;
    }
    return nullptr;
}

bool KR70Handler::reset()
{
    KR70Request request;
    buildFrame(request.frame, CommandReset);
    return sendRequest(request);
}

bool KR70Handler::setMillivolts(double mV)
{
    return setValue(mV, 0);
}

bool KR70Handler::setVoltage(double volts)
{
    // Rows of kind 1 have limits in millivolts: 0.5 V becomes 500 and takes row 1, 2 V becomes
    // 2000 and takes row 2.
    return setValue(volts * 1000.0, 1);
}

bool KR70Handler::setMilliamps(double mA)
{
    return setValue(mA, 2);
}

bool KR70Handler::sendValue(quint32 value, uchar code)
{
    KR70Request request;
    request.frame = valuePayload(value, code);
    buildFrame(request.frame, CommandSetValue);
    return sendRequest(request);
}

bool KR70Handler::setValue(double value, uchar kind)
{
    const KR70Range *row = rangeFor(value, kind);
    // A negative value does pass rangeFor, which checks the upper limit alone, so it is caught
    // here.
    if (!row || !std::isfinite(value) || value < 0) {
        // Nothing serves the value: the output goes to zero and the request fails.
        sendValue(0, 0);
        return false;
    }
    const uchar code = polarityDirect ? row->codeDirect : row->codeReverse;
    // 50 mV on row 0 gives 50 * 100000 = 5000000 counts.
    const double scaled = std::round(value * row->scale);
    const quint32 v = quint32(qBound(0.0, scaled, 4294967295.0));
    if (row->id != currentRange) {
        currentRange = row->id;
        reset();
        if (!pause(300))
            return false;
        // The new range is entered at zero output, and the value follows after another pause.
        if (!sendValue(0, code))
            return false;
        if (!pause(300))
            return false;
    }
    if (!sendValue(v, code))
        return false;
    // A stop during this wait fails the call although the value has already been sent.
    return pause(300);
}

bool KR70Handler::sendRequest(const KR70Request &request)
{
    if (request.frame.size() <= 5 || tries == 0)
        return false;
    for (int i = 0; i < tries; ++i) {
        KR70Response reply;
        // No exchange at all (port in use, not opened, nothing received) ends the request at once;
        // the second try is for a reply that arrived but fails a check below.
        if (!exchange(request, reply))
            return false;
        // Must come first: it ensures at least six bytes, so the fields read below exist.
        if (!reply.lengthMatches())
            continue;
        if (KR70Package::checkByteOf(reply.checkedData()) != reply.checkByte())
            continue;
        if (reply.command() != request.command())
            continue;
        // Requests go out with bit 6 set; an accepted reply has both bits clear.
        if (reply.controlBit7() || reply.controlBit6())
            continue;
        if (reply.destinationAddress() != ownAddress || reply.sourceAddress() != deviceAddress)
            continue;
        return true;
    }
    return false;
}

bool KR70Handler::exchange(const KR70Request &request, KR70Response &reply)
{
    qDebug().noquote() << request.frame.toHex(' ') << 0;
    // Does not wait: while another call holds the port, this one fails.
    if (!portMutex.tryLock(0))
        return false;
    reply.frame.clear();
    bool result = false;
    if (!port.open(QIODevice::ReadWrite)) {
        qDebug().noquote() << "Port open error" << portName
                           << QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(port.error());
    } else {
        // Bytes left from an earlier exchange must not be taken for the start of this reply.
        port.clear(QSerialPort::Input);
        port.readAll();
        const qint64 written = port.write(request.frame);
        bool sent = written == request.frame.size();
        while (sent && port.bytesToWrite() > 0) {
            if (!port.waitForBytesWritten(Timing::linkMs(1000)))
                sent = false;
        }
        if (sent) {
            QElapsedTimer timer;
            timer.start();
            const int limit = Timing::linkMs(1000);
            // Six bytes are the shortest frame, one without payload. The timer also covers the
            // loop below, so both share one limit.
            while (timer.elapsed() < limit && reply.frame.size() < 6) {
                if (port.waitForReadyRead(Timing::linkMs(200)) || port.bytesAvailable() > 0)
                    reply.frame.append(port.readAll());
            }
            // Bytes of the same frame still on their way.
            while (reply.frame.size() >= 6 && reply.lengthMatches() == false &&
                   uchar(reply.frame.at(1)) + 3 > reply.frame.size() && timer.elapsed() < limit &&
                   port.waitForReadyRead(Timing::linkMs(200)))
                reply.frame.append(port.readAll());
            qDebug().noquote() << reply.frame.toHex(' ') << 1;
            // A partial reply counts as success here; sendRequest rejects it by its length and
            // tries again.
            result = !reply.frame.isEmpty();
        }
        port.close();
    }
    portMutex.unlock();
    return result;
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <atomic>

// One frame of the KR70 comparator link: destination, length (size - 3),
// control byte, source, command, payload, check byte over bytes 1 .. size-2.
class KR70Package {
public:
    virtual ~KR70Package() = default;

    uchar destinationAddress() const { return byteAt(0); }
    bool controlBit7() const { return byteAt(2) & 0x80; }
    bool controlBit6() const { return byteAt(2) & 0x40; }
    uchar sourceAddress() const { return byteAt(3); }
    uchar command() const { return byteAt(4); }
    uchar checkByte() const { return frame.isEmpty() ? 0 : uchar(frame.at(frame.size() - 1)); }
    QByteArray checkedData() const { return frame.mid(1, checkedLength()); }
    int checkedLength() const { return qMax(0, frame.size() - 2); }
    bool hasMinimumSize() const { return frame.size() > 5; }
    bool lengthMatches() const { return hasMinimumSize() && byteAt(1) == uchar(frame.size() - 3); }

    // The check byte over `data`: the complement of the 7-bit CRC (x^7+x^6+x^5+x^2+1,
    // most significant bit first, start 0) with the data's odd-parity flag in bit 7.
    static uchar checkByteOf(const QByteArray &data);

    QByteArray frame;

private:
    uchar byteAt(int i) const { return i < frame.size() ? uchar(frame.at(i)) : 0; }
};

class KR70Request : public KR70Package {};
class KR70Response : public KR70Package {};

// A row of the comparator's range table: values of `kind` below `limit`.
struct KR70Range {
    uchar id;
    uchar kind; // 0 millivolts, 1 volts given in millivolts, 2 milliamperes
    double limit;
    double scale; // counts per unit of the value
    uchar codeDirect;
    uchar codeReverse;
};

// Driver of the KR70 comparator on a serial port (57600 baud, 8 bits, mark
// parity, 1 stop bit): reset, and output of a value on a range and polarity.
// Lives in the calibration worker thread for one procedure; blocking waits.
class KR70Handler : public QObject {
    Q_OBJECT

public:
    static constexpr uchar CommandReset = 1;
    static constexpr uchar CommandSetValue = 16;

    explicit KR70Handler(QObject *parent = nullptr);
    ~KR70Handler() override;

    void setPortName(const QString &name);
    QString portNameText() const;

    // Waits end early and fail when *stop turns true (the controller's stop flag).
    void setStopFlag(const std::atomic<bool> *stop) { stopFlag = stop; }

    bool reset();
    bool setMillivolts(double mV);
    bool setVoltage(double volts);
    bool setMilliamps(double mA);
    bool setValue(double value, uchar kind);

    // Replaces the payload in `frame` by the complete frame of `command`.
    void buildFrame(QByteArray &frame, uchar command) const;
    // The payload of command 16: value as 8 packed BCD digits, the code, 0x03 0xE8.
    static QByteArray valuePayload(quint32 value, uchar code);
    // The table row a value of `kind` goes to; nullptr when none serves it.
    const KR70Range *rangeFor(double value, uchar kind) const;

    bool sendRequest(const KR70Request &request);
    bool exchange(const KR70Request &request, KR70Response &reply);

    bool polarityDirect = true;

    int currentRangeId() const { return currentRange; }

signals:
    void signalLogSend(QByteArray baData, uchar type);

private:
    bool sendValue(quint32 value, uchar code);
    bool pause(int ms);

    QMutex portMutex;
    QString portName;
    QSerialPort port;
    const uchar deviceAddress = 1;
    const uchar controlCode = 4;
    const uchar ownAddress = 0;
    const uchar tries = 2;
    int currentRange = -1;
    QList<KR70Range> ranges;
    const std::atomic<bool> *stopFlag = nullptr;
};

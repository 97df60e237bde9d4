/*
 * Supplies the measuring intervals that go with a channel's signal code and builds three sample
 * archive files in memory. The interval functions are plain lookups, where 0 to 0 stands for a
 * combination without an interval. An archive file is put together from one header and a run of
 * equally long records, each written into a zero-filled buffer at fixed offsets, so a field that
 * is not set reads as zero. Nothing is kept between calls.
 */
#include "tools/navu-sim/SimDefaults.h"

#include "metrology/ThermocoupleTables.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Temperature range of a resistance-thermometer type (°C).
SimDefaults::Range rtdRange(int type)
{
    if ((type >= 0 && type <= 6) || type == 16)
        return {-200, 850};
    if (type >= 7 && type <= 9)
        return {-50, 200};
    if (type >= 10 && type <= 12)
        return {-180, 200};
    if (type >= 13 && type <= 15)
        return {-60, 180};
    if (type == 17)
        return {-189.3442, 961.78};
    return {-1000, 1000};
}

// Temperature range of a thermocouple type (°C); a measurement starts B at
// 250 °C and E, K and N at -200 °C.
SimDefaults::Range thermocoupleRange(int type, bool measurement)
{
    const ThermocoupleTypeSpec *spec = thermocoupleTypeSpec(type);
    // An unknown type or one without EMF segments gives the empty interval 0 to 0. The check also
    // keeps emfCount - 1 below from pointing before the first segment.
    if (!spec || spec->emfCount == 0)
        return {};
    // This takes the table's segments to be in ascending order of temperature.
    SimDefaults::Range r{double(spec->emf[0].minimum), double(spec->emf[spec->emfCount - 1].maximum)};
    if (measurement && type == 2)
        r.low = 250;
    else if (measurement && (type == 4 || type == 5 || type == 6))
        r.low = -200;
    return r;
}

// The archive file layout: little-endian fields, texts ended by a zero byte.
constexpr int HeaderSize = 352;
constexpr int RecordSize = 152;

template <typename T> void put(QByteArray &b, int offset, T value)
{
    // The caller must keep sizeof(T) bytes from offset inside the buffer; the offset need not be
    // aligned.
    qToLittleEndian<T>(value, b.data() + offset);
}

void putDouble(QByteArray &b, int offset, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    put<quint64>(b, offset, bits);
}

void putText(QByteArray &b, int offset, int size, const QString &text)
{
    // The limit counts UTF-8 bytes, not characters: °C takes three. Holding one byte back leaves
    // the closing zero that the zero-filled buffer already has there.
    const QByteArray bytes = text.toUtf8().left(size - 1);
    std::memcpy(b.data() + offset, bytes.constData(), size_t(bytes.size()));
}

struct Recording {
    quint64 number;
    quint8 kind;
    quint8 main, aux, reference, relay;
    quint8 mainDecimals, auxDecimals, referenceDecimals;
    const char *mainUnits, *auxUnits, *referenceUnits, *mainUnits2, *auxUnits2, *errorUnits;
    const char *text1, *text2;
    qint64 time;
};

QByteArray header(const Recording &r)
{
    QByteArray h(HeaderSize, '\0');
    put<quint64>(h, 0, r.number);
    // The file states its own header and record sizes: record k, counted from 0, starts at 352 +
    // 152 * k, so the second one is at byte 504.
    put<qint64>(h, 8, HeaderSize);
    put<qint64>(h, 16, RecordSize);
    put<qint64>(h, 24, r.time);
    h[32] = char(r.kind);
    h[33] = char(r.main);
    h[34] = char(r.aux);
    h[35] = char(r.reference);
    h[36] = char(r.relay);
    h[37] = char(255);
    h[38] = char(r.mainDecimals);
    h[39] = char(r.auxDecimals);
    h[40] = char(r.referenceDecimals);
    putText(h, 64, 20, QString::fromUtf8(r.mainUnits));
    putText(h, 84, 20, QString::fromUtf8(r.auxUnits));
    putText(h, 104, 20, QString::fromUtf8(r.referenceUnits));
    putText(h, 124, 20, QString::fromUtf8(r.mainUnits2));
    putText(h, 144, 20, QString::fromUtf8(r.auxUnits2));
    putText(h, 184, 20, QString::fromUtf8(r.errorUnits));
    putText(h, 204, 30, QString::fromUtf8(r.text1));
    putText(h, 234, 30, QString::fromUtf8(r.text2));
    return h;
}

// Value slots: state 0 (valid) and the value; state 1 marks "no value".
struct Reading {
    qint64 time;
    quint8 relay;
    double aux, aux2, main, main2, reference, error, errorLimit;
};

QByteArray record(const Reading &r)
{
    QByteArray b(RecordSize, '\0');
    put<qint64>(b, 8, r.time);
    b[17] = char(r.relay);
    // Each slot is 16 bytes, with the state in its first byte and the double 8 bytes on; the last
    // one, at 136, ends exactly at the record size of 152.
    const int offsets[] = {24, 40, 56, 72, 88, 104, 120, 136};
    const double values[] = {r.aux, r.aux2, r.main, r.main2, r.reference, 0, r.error, r.errorLimit};
    for (int k = 0; k < 8; ++k) {
        // A channel without a value (NaN here) and the reserved slot: state 1.
        const bool none = k == 5 || std::isnan(values[k]);
        b[offsets[k]] = char(none ? 1 : 0);
        putDouble(b, offsets[k] + 8, none ? 0.0 : values[k]);
    }
    return b;
}

} // namespace

namespace SimDefaults {

Range mainRange(int mode, int signal, int rtdType, int thermocoupleType, Range scaleOutput)
{
    // Any mode other than 0 takes the reproduction intervals, not just 1.
    const bool reproduction = mode != 0;
    switch (signal) {
    case 0:
        return rtdRange(rtdType);
    case 1:
        return thermocoupleRange(thermocoupleType, !reproduction);
    case 2:
        return {0, 500};
    case 3:
        return {0, 4000};
    case 4:
        // Several signals have an interval in one direction alone; the other direction gets 0 to
        // 0.
        return reproduction ? Range{0, 2000} : Range{};
    case 5:
        return reproduction ? Range{0, 4000} : Range{};
    case 6:
        return reproduction ? Range{0, 25} : Range{-25, 25};
    case 7:
        return reproduction ? Range{} : Range{-100, 100};
    case 8:
        return {0, 12};
    case 9:
        return reproduction ? Range{} : Range{0, 60};
    case 10:
        return reproduction ? Range{-100, 1000} : Range{-78, 78};
    case 11:
        return reproduction ? Range{} : Range{-300, 300};
    case 12:
        return scaleOutput;
    case 13:
        return reproduction ? Range{0.03, 50000} : Range{0, 50000};
    case 14:
        return reproduction ? Range{1, 10000000} : Range{0, 10000000};
    case 15:
        return reproduction ? Range{} : Range{-55, 125};
    default:
        return {};
    }
}

Range auxRange(int signal, Range scaleOutput)
{
    // The codes are not those of the main channel: 1 is -100 to 100 here but a thermocouple there.
    switch (signal) {
    case 0:
        return {-25, 25};
    case 1:
        return {-100, 100};
    case 2:
        return scaleOutput;
    case 5:
        return {-55, 125};
    default:
        return {};
    }
}

QList<QPair<QString, QByteArray>> archiveFiles()
{
    // 2026-03-02 09:00:00 UTC and on.
    const qint64 start = 1772442000000;
    QList<QPair<QString, QByteArray>> files;

    // A thermocouple measured for ten minutes, its thermo-EMF beside it, with
    // a transmitter's current on the auxiliary channel.
    const Recording measurement{1, 0, 1, 0, 255, 255, 2, 4, 5, "°C", "мА", "", "мВ", "", "", "", "", start};
    QByteArray data = header(measurement);
    for (int i = 0; i < 20; ++i) {
        // At the first point, 150 °C, a transmitter scale of 0 to 400 °C gives 4 + 16 * 150 / 400
        // = 10 mA. The trailing zeros are stored as valid values, since among these fields NaN
        // alone marks a missing one.
        const double t = 150.0 + 0.05 * i;
        data += record({start + 30000 * i, 0, 4.0 + 16.0 * t / 400.0, 0, t, 6.138 + 0.002 * i, 0, 0, 0});
    }
    files.append({QStringLiteral("1"), data});

    // A current reproduced in five steps of 4 mA.
    const Recording reproduction{2,    1,  6,  255, 255, 255, 4,  5,  5,
                                 "мА", "", "", "",  "",  "",  "", "", start + 3600000};
    data = header(reproduction);
    for (int i = 0; i < 5; ++i)
        data += record({start + 3600000 + 60000 * i, 0, 0, 0, 4.0 * (i + 1), 0, 0, 0, 0});
    files.append({QStringLiteral("2"), data});

    // A resistance thermometer verified at five points against a reference,
    // absolute errors in °C.
    const Recording verification{3,    3,  0,    255,  0,  255,  2,       2,       3,
                                 "°C", "", "°C", "Ом", "", "°C", "Pt100", "ТСП-1", start + 7200000};
    data = header(verification);
    const double points[] = {0, 50, 100, 150, 200};
    const double errors[] = {0.04, -0.06, 0.08, 0.11, -0.09};
    for (int i = 0; i < 5; ++i) {
        // The tested thermometer reads the reference plus its error: at 150 that is 150.11, with
        // 100 + 0.385 * 150.11 = 157.79 ohm and an error limit of 0.3 + 0.005 * 150 = 1.05.
        const double t = points[i] + errors[i];
        data += record({start + 7200000 + 300000 * i, 0, std::nan(""), 0, t, 100.0 + 0.385 * t, points[i],
                        errors[i], 0.3 + 0.005 * points[i]});
    }
    files.append({QStringLiteral("3"), data});
    return files;
}

} // namespace SimDefaults

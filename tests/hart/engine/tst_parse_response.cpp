// Decoding of HART answers into the device record. The answer bytes are typed by
// hand from the public command layouts (numbers most significant byte first).

#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartResponseParser.h"

#include <QVector>
#include <QtTest>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

using namespace NavuHart;

// Feeds hand-typed answer bytes to the parser and compares the record byte by byte. FIELD gives
// the place of a member, and lists of Bytes built on it serve both to prepare a record and to
// state what a decoding must leave in it. The parser returns 1 for an accepted answer and 0 for a
// refused one, which must not change the record. Further tests cut answers at each length, run the
// sensor code mappings alone, and sweep the command ids to compare the parser with
// answerMinimumLength.
#define FIELD(member) offsetof(HartDeviceFields, member)

namespace {

// Bytes expected at (or written to) a byte offset of the record.
struct Bytes {
    // Counted from the start of the whole record, while FIELD measures inside HartDeviceFields.
    // The two agree only as long as those fields lie at the very beginning of HartDeviceRecord.
    size_t offset;
    QByteArray bytes;
};
using BytesList = QVector<Bytes>;

// Takes an int so that values such as 0xC0 can be written plainly; the low eight bits are kept.
Bytes u8(size_t offset, int v)
{
    return {offset, QByteArray(1, char(v))};
}
// The bytes of the float as this machine stores them, which is how decoded numbers lie in the
// record. A field that keeps the answer's byte order needs raw() instead.
Bytes f32(size_t offset, float v)
{
    return {offset, QByteArray(reinterpret_cast<const char *>(&v), 4)};
}
// Machine byte order too: on a little-endian machine 0x1234 becomes 34 12.
Bytes u16(size_t offset, quint16 v)
{
    return {offset, QByteArray(reinterpret_cast<const char *>(&v), 2)};
}
Bytes u32(size_t offset, quint32 v)
{
    return {offset, QByteArray(reinterpret_cast<const char *>(&v), 4)};
}
// Bytes exactly as typed, for fields that are copied from the answer without conversion, such as
// identity codes and packed text.
Bytes raw(size_t offset, const char *hex)
{
    return {offset, QByteArray::fromHex(hex)};
}
// Holds the characters without a terminating NUL, so a comparison says nothing about the bytes
// that follow the text in the field.
Bytes text(size_t offset, const char *latin1)
{
    return {offset, QByteArray(latin1)};
}
// Stands for "no value" in the resistance columns. It is unequal to itself, so results are tested
// with std::isnan.
const float nan32 = std::numeric_limits<float>::quiet_NaN();

// Offset of one member of dynamic variable k. A slot has 8 bytes: code at 0, class at 1, unit at
// 2, the float value at 3 and the status at 7. slot(1, 3) is thus 11 bytes into the array, an
// unaligned place, which is one reason to compare bytes.
size_t slot(int k, int member)
{
    return FIELD(dynamicVariables) + size_t(k) * 8 + size_t(member);
}

// Writes the patches in list order, so a later one wins where two overlap. Nothing checks the
// range: offset plus size must lie inside the record.
void apply(HartDeviceRecord &r, const BytesList &patches)
{
    for (const Bytes &p : patches)
        std::memcpy(reinterpret_cast<uchar *>(&r) + p.offset, p.bytes.constData(), size_t(p.bytes.size()));
}

// Reads as many bytes as the expectation holds, so the expectation decides how much of a field is
// compared.
QByteArray at(const HartDeviceRecord &r, const Bytes &e)
{
    return QByteArray(reinterpret_cast<const char *>(&r) + e.offset, e.bytes.size());
}

// Parses from a buffer of exactly `length` bytes, so that the sanitizer sees any
// read past the answer.
int parseExact(uint id, HartDeviceRecord &r, const QByteArray &data, int length)
{
    std::unique_ptr<uchar[]> buffer(new uchar[size_t(qMax(length, 0))]);
    // A zero length leaves the copy out; the parser then gets a pointer to an empty allocation,
    // where reading even one byte is out of bounds.
    if (length > 0)
        std::memcpy(buffer.get(), data.constData(), size_t(length));
    return parseHartResponse(id, r, buffer.get(), length);
}

// Sets the two type bytes that select device specific decoding, most significant first:
// deviceType(0x6D, 0xEF) is the Pretop 5335.
BytesList deviceType(int hi, int lo)
{
    return {Bytes{FIELD(expandedDeviceType), QByteArray().append(char(hi)).append(char(lo))}};
}

} // namespace

// Lets the list travel inside a QVariant, which the test table columns and QFETCH require.
Q_DECLARE_METATYPE(BytesList)

class TestParseResponse : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared here and calls each one once for every row of
    // its _data partner.
    void decodesIntoFields_data();
    void decodesIntoFields();
    void refusesUnusableAnswers_data();
    void refusesUnusableAnswers();
    void eachLayoutNeedsAllItsBytes_data();
    void eachLayoutNeedsAllItsBytes();
    void sensorCodeMappings_data();
    void sensorCodeMappings();
    void everyTruncationStaysInside_data();
    void everyTruncationStaysInside();
    // Has no table: it finds the commands by trying the ids itself and reports all failures
    // together.
    void everyDecodedCommandHasAMinimumLength();
};

// Answers the parser must accept. Ids below 256 are plain HART commands; the larger ones add a
// base per device family to the command number, so EJX 168 is 5168 and SITRANS P DS 168 is 9668.
void TestParseResponse::decodesIntoFields_data()
{
    QTest::addColumn<uint>("id");
    // Patches applied before parsing: a device type, a parameter number, or old values that the
    // decoding must overwrite or keep.
    QTest::addColumn<BytesList>("setup");
    QTest::addColumn<QByteArray>("data");
    // The places that are compared. Places left out are not checked, except that an empty list
    // demands a record without any change.
    QTest::addColumn<BytesList>("expect");

    // Command 0, HART 7: 254, type E4 D5, 5 preambles, rev 7, dev rev 1, sw 2, hw 3<<3,
    // flags 0, id 01 02 03, 6 preambles back, 4 variables, counter 00 09, ext status 0,
    // manufacturer 00 60, private label 00 61, profile 1.
    QTest::newRow("0 rev 7") << 0u << BytesList{}
                             << QByteArray::fromHex("fee4d505070102180001020306040009"
                                                    "00"
                                                    "0060"
                                                    "0061"
                                                    "01")
                             << BytesList{raw(FIELD(expandedDeviceType), "e4d5"),
                                          u8(FIELD(protocolRevision), 7),
                                          u8(FIELD(hardwareRevision), 0x18),
                                          raw(FIELD(deviceId), "010203"),
                                          u8(FIELD(responsePreambles), 6),
                                          u8(FIELD(maxDeviceVariables), 4),
                                          raw(FIELD(configChangeCounter), "0009"),
                                          raw(FIELD(manufacturerCode), "0060"),
                                          u8(FIELD(deviceProfile), 1),
                                          raw(FIELD(uniqueAddress), "a4d5010203"),
                                          u8(FIELD(deviceIdLow), 0)};
    // HART 5 answer of 12 bytes: the later identity fields get their HART 5 values.
    // A type byte with bit 7 clear still gives a primary master's long address.
    QTest::newRow("0 rev 5") << 0u << BytesList{u8(FIELD(responsePreambles), 9), u8(FIELD(deviceIdLow), 0x12)}
                             << QByteArray::fromHex("fe261805050102180000aabb")
                             << BytesList{raw(FIELD(expandedDeviceType), "2618"),
                                          u8(FIELD(protocolRevision), 5),
                                          u8(FIELD(responsePreambles), 5),
                                          u8(FIELD(maxDeviceVariables), 0),
                                          raw(FIELD(configChangeCounter), "0000"),
                                          raw(FIELD(uniqueAddress), "a61800aabb"),
                                          u8(FIELD(deviceIdLow), 0)};
    // The same short answer from a SITRANS P DS keeps the answer's bytes.
    QTest::newRow("0 rev 5 SITRANS P DS")
        << 0u << BytesList{u8(FIELD(responsePreambles), 9)}
        << QByteArray::fromHex("fe2a0b05050102180000aabb07")
        << BytesList{u8(FIELD(responsePreambles), 7), raw(FIELD(uniqueAddress), "aa0b00aabb")};
    // The PV goes to its own fields and also to slot 0 of the dynamic variables. The sixth byte,
    // the status, is optional: the length table below accepts five.
    QTest::newRow("1 with status") << 1u << BytesList{} << QByteArray::fromHex("0c41480000c0")
                                   << BytesList{u8(FIELD(pvUnit), 12), f32(FIELD(pvValue), 12.5f),
                                                u8(FIELD(pvStatus), 0xC0), u8(slot(0, 2), 12),
                                                f32(slot(0, 3), 12.5f)};
    // The loop current 40c00000 is 6.0, then four groups of unit and float fill the slots: 4 + 4 *
    // 5 = 24 bytes.
    QTest::newRow("3") << 3u << BytesList{}
                       << QByteArray::fromHex("40c000000c41480000203f800000393f00000027bf800000")
                       << BytesList{f32(FIELD(loopCurrent), 6.0f), u8(slot(0, 2), 12),
                                    f32(slot(0, 3), 12.5f),        u8(slot(1, 2), 32),
                                    f32(slot(1, 3), 1.0f),         u8(slot(2, 2), 57),
                                    f32(slot(2, 3), 0.5f),         u8(slot(3, 2), 39),
                                    f32(slot(3, 3), -1.0f)};
    // The same answer as above, whose last unit is 27 hex, 39. For this device type unit 250 is
    // stored instead, while the value -1.0 is still taken.
    QTest::newRow("3 on EJX C keeps QV unit 250")
        << 3u << deviceType(0x37, 0x51)
        << QByteArray::fromHex("40c000000c41480000203f800000393f00000027bf800000")
        << BytesList{u8(slot(3, 2), 250), f32(slot(3, 3), -1.0f)};
    // The stored byte is the polling address with bit 7 set: 03 becomes 83.
    QTest::newRow("6") << 6u << BytesList{} << QByteArray::fromHex("0300")
                       << BytesList{u8(FIELD(shortAddressByte), 0x83)};
    // As for command 6 the address gets bit 7, and the second byte is the loop current mode.
    QTest::newRow("7") << 7u << BytesList{} << QByteArray::fromHex("0501")
                       << BytesList{u8(FIELD(shortAddressByte), 0x85), u8(FIELD(loopCurrentMode), 1)};
    // Command 9: extended status, then slots of code, class, unit, value, status.
    QTest::newRow("9") << 9u << BytesList{}
                       << QByteArray::fromHex("08"
                                              "00400c41480000c0"
                                              "01452042c80000c0"
                                              "0200393f00000080"
                                              "03002740800000c0"
                                              "00010203")
                       << BytesList{u8(FIELD(variablesStatus), 8),
                                    u8(slot(0, 0), 0),
                                    u8(slot(0, 1), 0x40),
                                    u8(slot(0, 2), 12),
                                    f32(slot(0, 3), 12.5f),
                                    u8(slot(0, 7), 0xC0),
                                    u8(slot(1, 2), 32),
                                    f32(slot(1, 3), 100.0f),
                                    u8(slot(2, 7), 0x80),
                                    f32(slot(3, 3), 4.0f),
                                    u8(FIELD(pvUnit), 12),
                                    f32(FIELD(pvValue), 12.5f),
                                    u8(FIELD(pvStatus), 0xC0)};
    // Packed text of 6 and 12 bytes and a date of 3 bytes are stored as received; unpacking is not
    // part of this decoding.
    QTest::newRow("13") << 13u << BytesList{}
                        << QByteArray::fromHex("0420c40420c4"
                                               "820820820820820820820820"
                                               "0e077c")
                        << BytesList{raw(FIELD(tag), "0420c40420c4"),
                                     raw(FIELD(descriptor), "820820820820820820820820"),
                                     raw(FIELD(date), "0e077c")};
    // Serial number of 3 bytes, unit, then upper limit, lower limit and span. The negative limit
    // c2c80000 is -100.
    QTest::newRow("14") << 14u << BytesList{} << QByteArray::fromHex("00000c0c437a0000c2c800003f800000")
                        << BytesList{raw(FIELD(transducerSerial), "00000c"), u8(FIELD(sensorLimitsUnit), 12),
                                     f32(FIELD(upperSensorLimit), 250.0f),
                                     f32(FIELD(lowerSensorLimit), -100.0f), f32(FIELD(minimumSpan), 1.0f)};
    // All 18 bytes are given here. The channel flags at the end are optional, since the length
    // table accepts 17.
    QTest::newRow("15") << 15u << BytesList{} << QByteArray::fromHex("00010c42c80000000000003f00000000fa04")
                        << BytesList{u8(FIELD(alarmSelection), 0),      u8(FIELD(transferFunction), 1),
                                     u8(FIELD(rangeUnit), 12),          f32(FIELD(upperRangeValue), 100.0f),
                                     f32(FIELD(lowerRangeValue), 0.0f), f32(FIELD(damping), 0.5f),
                                     u8(FIELD(writeProtect), 0),        u8(FIELD(rangePrivateLabel), 250),
                                     u8(FIELD(analogChannelFlags), 4)};
    // Only the eight characters are compared, not the NUL padding up to 32 bytes.
    QTest::newRow("20") << 20u << BytesList{} << QByteArray("LONG TAG").leftJustified(32, '\0')
                        << BytesList{text(FIELD(longTag), "LONG TAG")};
    QTest::newRow("50") << 50u << BytesList{} << QByteArray::fromHex("04050607")
                        << BytesList{raw(FIELD(pvCode), "04050607")};
    // For this type the answer is not used: the codes become 0, 1, 2, 3 although 4, 5, 6, 7 were
    // received.
    QTest::newRow("50 on Pretop 5335") << 50u << deviceType(0x6D, 0xEF) << QByteArray::fromHex("04050607")
                                       << BytesList{raw(FIELD(pvCode), "00010203")};
    // The EJA type is treated the same way, with the fixed codes 0 to 3.
    QTest::newRow("50 on EJA") << 50u << deviceType(0x37, 0x04) << QByteArray::fromHex("04050607")
                               << BytesList{raw(FIELD(pvCode), "00010203")};
    // Channel, unit 39, then the upper value 20.0 before the lower value 4.0.
    QTest::newRow("70") << 70u << BytesList{} << QByteArray::fromHex("012741a0000040800000")
                        << BytesList{u8(FIELD(analogChannel70.channel), 1),
                                     u8(FIELD(analogChannel70.unit), 39),
                                     f32(FIELD(analogChannel70.upper), 20.0f),
                                     f32(FIELD(analogChannel70.lower), 4.0f)};
    // Here the lower trim point comes before the upper one, the reverse of the EJX and SITRANS P
    // DS command 168 below.
    QTest::newRow("80") << 80u << BytesList{} << QByteArray::fromHex("000c0000000042c80000")
                        << BytesList{u8(FIELD(trimDeviceVariable), 0), u8(FIELD(trimPointsUnit), 12),
                                     f32(FIELD(lowerTrimPoint), 0.0f), f32(FIELD(upperTrimPoint), 100.0f)};
    // Three bytes and five floats, 23 bytes in all. The offsets 0, 8 and 16 pick the first, third
    // and fifth float: -100, 70 and 1.
    QTest::newRow("81") << 81u << BytesList{}
                        << QByteArray::fromHex("00030cc2c8000041200000428c0000437a00003f800000")
                        << BytesList{u8(FIELD(trimPointsSupported), 3), f32(FIELD(trimGuidelines), -100.0f),
                                     f32(FIELD(trimGuidelines) + 8, 70.0f),
                                     f32(FIELD(trimGuidelines) + 16, 1.0f)};
    // The three counters stay in the answer's byte order, hence raw() and not u16().
    QTest::newRow("95") << 95u << BytesList{} << QByteArray::fromHex("000100020003")
                        << BytesList{raw(FIELD(commCounters), "000100020003")};
    // The first value decides whether the output counts as a current: 20.0 does, and 19.5 in the
    // next row does not.
    QTest::newRow("146 at 20.0 is a current output")
        << 146u << BytesList{} << QByteArray::fromHex("41a00000000000000000000000000000")
        << BytesList{f32(FIELD(cmd146Values), 20.0f), u8(FIELD(outputIsCurrent), 1)};
    // The flag is set beforehand, so the row shows that the decoding clears it and does not merely
    // leave it alone.
    QTest::newRow("146 at 19.5 is not") << 146u << BytesList{u8(FIELD(outputIsCurrent), 1)}
                                        << QByteArray::fromHex("419c0000000000000000000000000000")
                                        << BytesList{u8(FIELD(outputIsCurrent), 0)};
    // Command 138: class 0, line 0.0, R0 50.0, spare, stage, type, -, code, wires, scheme 6.
    QTest::newRow("138 Pt50 scheme 6")
        << 138u << BytesList{}
        << QByteArray::fromHex("00"
                               "00000000"
                               "42480000"
                               "00010203040506") +
               QByteArray(36, '\0')
        << BytesList{f32(FIELD(sensorR0), 50.0f), u8(FIELD(sensorType), 5), u8(FIELD(sensorCode), 4),
                     u8(FIELD(sensorScheme), 6), u8(FIELD(sensorClass), 0)};
    // Differs from the Pt50 row in the resistance alone, 42c80000 for 100 instead of 50, and that
    // changes the sensor type from 5 to 4.
    QTest::newRow("138 Pt100 scheme 6") << 138u << BytesList{}
                                        << QByteArray::fromHex("00"
                                                               "00000000"
                                                               "42c80000"
                                                               "00010203040506") +
                                               QByteArray(36, '\0')
                                        << BytesList{u8(FIELD(sensorType), 4)};
    // Scheme 2 decides the type, and the class received as 5 is replaced by 11. The pieces make 1
    // + 8 + 7 + 36 = 52 bytes, the full length of this layout.
    QTest::newRow("138 scheme 2 is a thermocouple type")
        << 138u << BytesList{}
        << QByteArray::fromHex("05"
                               "0000000000000000"
                               "01020304050602") +
               QByteArray(36, '\0')
        << BytesList{u8(FIELD(sensorType), 17), u8(FIELD(sensorClass), 11)};
    // The first byte selects the layout: 04 has two bytes in all, while 05 has 25. The second byte
    // gives both the sensor type and the number of wires.
    QTest::newRow("125 scheme 8 is three wires")
        << 125u << BytesList{} << QByteArray::fromHex("0408")
        << BytesList{u8(FIELD(sensorType), 24), u8(FIELD(sensorWires), 3)};
    // The same two-byte layout with another scheme: type 18 and two wires.
    QTest::newRow("125 scheme 3") << 125u << BytesList{} << QByteArray::fromHex("0403")
                                  << BytesList{u8(FIELD(sensorType), 18), u8(FIELD(sensorWires), 2)};
    // Command 31, expanded 1025 on PR 5337: code 15 (Pt1000), 4 wires.
    QTest::newRow("31/1025 PR 5337") << 31u << deviceType(0x6D, 0xEB) << QByteArray::fromHex("0401000f04")
                                     << BytesList{u8(FIELD(sensorCode), 15), u8(FIELD(sensorWires), 4),
                                                  u8(FIELD(sensorType), 9), f32(FIELD(sensorR0), 1000.0f)};
    // The first two bytes are the expanded command, 0403 hex for 1027. One code byte and four
    // floats follow, 2 + 1 + 16 = 19 bytes.
    QTest::newRow("31/1027 PX 0612/M3-H")
        << 31u << deviceType(0xE4, 0xD5)
        << QByteArray::fromHex("0403"
                               "07"
                               "3f800000"
                               "40000000"
                               "40400000"
                               "42c80000")
        << BytesList{u8(FIELD(inHousePvCode), 7), f32(FIELD(cvdA), 1.0f), f32(FIELD(cvdB), 2.0f),
                     f32(FIELD(cvdC), 3.0f), f32(FIELD(cvdR0), 100.0f)};
    // The float is stored as a number for this device type, so f32() applies. The row below sends
    // the same bytes to a type that keeps them as received.
    QTest::newRow("31/1026 VEYA converts the CJC value")
        << 31u << deviceType(0xE3, 0x32)
        << QByteArray::fromHex("040201020304"
                               "41a00000")
        << BytesList{raw(FIELD(inHousePvCode), "01020304"), f32(FIELD(cjcTemperature), 20.0f)};
    QTest::newRow("31/1026 PX keeps it in wire order") << 31u << deviceType(0xE4, 0xD5)
                                                       << QByteArray::fromHex("040201020304"
                                                                              "41a00000")
                                                       << BytesList{raw(FIELD(cjcTemperature), "41a00000")};
    // Family commands.
    QTest::newRow("EJX 168") << 5168u << BytesList{} << QByteArray::fromHex("0c42c8000040800000")
                             << BytesList{u8(FIELD(trimPointsUnit), 12), f32(FIELD(upperTrimPoint), 100.0f),
                                          f32(FIELD(lowerTrimPoint), 4.0f)};
    // Two leading bytes precede the trim points, where the EJX answer has a single unit byte.
    QTest::newRow("SITRANS P DS 168")
        << 9668u << BytesList{} << QByteArray::fromHex("000042c8000040800000")
        << BytesList{f32(FIELD(upperTrimPoint), 100.0f), f32(FIELD(lowerTrimPoint), 4.0f)};
    // The third float, at offset 8, decides, and the limit itself does not count: 20.0 clears the
    // flag, 20.5 in the next row sets it. This is unlike command 146, where 20.0 is enough.
    QTest::newRow("T32 140 at 20.0 is not current") << 5740u << BytesList{u8(FIELD(outputIsCurrent), 1)}
                                                    << QByteArray::fromHex("000000000000000041a0000000000000")
                                                    << BytesList{u8(FIELD(outputIsCurrent), 0)};
    QTest::newRow("T32 140 at 20.5 is current")
        << 5740u << BytesList{} << QByteArray::fromHex("000000000000000041a4000000000000")
        << BytesList{u8(FIELD(outputIsCurrent), 1), f32(FIELD(t32OutputValues) + 8, 20.5f)};
    // 7fc00000 is a NaN. It must not count as being above the limit, and the flag set beforehand
    // has to be cleared.
    QTest::newRow("T32 140 NaN is not current") << 5740u << BytesList{u8(FIELD(outputIsCurrent), 1)}
                                                << QByteArray::fromHex("00000000000000007fc0000000000000")
                                                << BytesList{u8(FIELD(outputIsCurrent), 0)};
    // The guidelines are not in the answer but computed as 15 either side of each trim point: 0
    // gives -15 and 15, 100 gives 85 and 115. Each point is followed by its applied value, here 1
    // and 99.
    QTest::newRow("T32 172 guidelines") << 5772u << BytesList{}
                                        << QByteArray::fromHex("0001"
                                                               "00000000"
                                                               "3f800000"
                                                               "42c80000"
                                                               "42c60000")
                                        << BytesList{u8(FIELD(trimPointMode), 1),
                                                     f32(FIELD(lowerTrimPoint), 0.0f),
                                                     f32(FIELD(upperTrimPoint), 100.0f),
                                                     f32(FIELD(trimGuidelines), -15.0f),
                                                     f32(FIELD(trimGuidelines) + 4, 15.0f),
                                                     f32(FIELD(trimGuidelines) + 8, 85.0f),
                                                     f32(FIELD(trimGuidelines) + 12, 115.0f),
                                                     f32(FIELD(trimUpperApplied), 99.0f)};
    // The leading bytes are translated, not copied: the stored code 22 (0x16) does not occur in
    // the answer.
    QTest::newRow("T32 130 sensor") << 5730u << BytesList{}
                                    << QByteArray::fromHex("010003").leftJustified(19, '\0')
                                    << BytesList{u8(FIELD(sensorCode), 22), u8(FIELD(sensorType), 1),
                                                 f32(FIELD(sensorR0), 100.0f), u8(FIELD(sensorWires), 3)};
    // The serial arrives as decimal text and is stored in binary: 12345678 is BC614E hex, so the
    // id is 00 BC 61 and the lowest byte 4E goes to its own field.
    QTest::newRow("PR 5337 148 serial")
        << 6048u << BytesList{} << QByteArray("12345678").leftJustified(24, ' ')
        << BytesList{raw(FIELD(deviceId), "00bc61"), u8(FIELD(deviceIdLow), 0x4E)};
    // Code 72 comes from a translation of the first bytes as well, and type and resistance follow
    // from it.
    QTest::newRow("Pretop 5335 140") << 5440u << BytesList{}
                                     << QByteArray::fromHex("020e0000").leftJustified(16, '\0')
                                     << BytesList{u8(FIELD(sensorCode), 72), u8(FIELD(sensorWires), 3),
                                                  u8(FIELD(sensorType), 2), f32(FIELD(sensorR0), 100.0f)};
    // The four sensor bytes are kept as received and also translated into code 22, type 3, 100
    // ohms and three wires.
    QTest::newRow("644 140") << 8840u << BytesList{} << QByteArray::fromHex("0002030000")
                             << BytesList{raw(FIELD(rosemountSensorBlock), "02030000"),
                                          u8(FIELD(sensorCode), 22), u8(FIELD(sensorType), 3),
                                          f32(FIELD(sensorR0), 100.0f), u8(FIELD(sensorWires), 3)};
    // Three leading bytes, the upper point 100, the lower point 4 and eight more bytes: 19 in all.
    QTest::newRow("644 142 trim points")
        << 8842u << BytesList{}
        << QByteArray::fromHex("000c00"
                               "42c80000"
                               "40800000"
                               "00000000"
                               "00000000")
        << BytesList{f32(FIELD(upperTrimPoint), 100.0f), f32(FIELD(lowerTrimPoint), 4.0f)};
    // The answer does not say which parameter it carries. The number 27 in the record makes the
    // parser read it as text.
    QTest::newRow("TMT82 170 text") << 9070u << BytesList{u16(FIELD(tmt82ParamIndex), 27)}
                                    << QByteArray::fromHex("0000") +
                                           QByteArray("ABCDEFGH").leftJustified(24, '\0')
                                    << BytesList{text(FIELD(asciiText), "ABCDEFGH")};
    // The third byte, 0c, is the sensor code 12, which the mapping turns into type 0 and 100 ohms.
    // The wire count follows the two floats.
    QTest::newRow("TMT82 174") << 9074u << BytesList{}
                               << QByteArray::fromHex("00000c00"
                                                      "3f800000"
                                                      "40000000"
                                                      "0300000000")
                               << BytesList{u8(FIELD(sensorType), 0), f32(FIELD(sensorR0), 100.0f),
                                            f32(FIELD(tmt82SensorBlock.values), 1.0f),
                                            u8(FIELD(sensorWires), 3)};
    // For parameter 67 the received 02 is a number that translates to unit 35, which is written to
    // the fourth variable's unit as well.
    QTest::newRow("Deltabar S 172 unit")
        << 9472u << BytesList{u16(FIELD(deltabarParamIndex), 67)} << QByteArray::fromHex("000002")
        << BytesList{u8(FIELD(deltabarUnitCode), 35), u8(slot(3, 2), 35)};
    // Six-bit text: three bytes hold four characters, so 0420c4 unpacks to ABCD and the next three
    // bytes to four blanks.
    QTest::newRow("Deltabar S 172 software text") << 9472u << BytesList{u16(FIELD(deltabarParamIndex), 160)}
                                                  << QByteArray::fromHex("00000420c48208208208")
                                                  << BytesList{text(FIELD(softwareRevisionText), "ABCD    ")};
    // Sixteen bytes hold 21 whole six-bit characters, yet all 24 places of the text are checked,
    // so the rest must be blanks too.
    QTest::newRow("SITRANS P DS 154")
        << 9654u << BytesList{} << QByteArray::fromHex("0420c482082082082082082082082082")
        << BytesList{Bytes{FIELD(asciiText), QByteArray("ABCD").leftJustified(24, ' ')}};
    // The seconds are converted from most significant byte first, so 00 01 02 03 is the number
    // 0x10203.
    QTest::newRow("SITRANS P DS 162")
        << 9662u << BytesList{} << QByteArray::fromHex("000c00010203")
        << BytesList{u8(FIELD(sitransUnit), 12), u32(FIELD(operatingSeconds), 0x10203)};
    // The second byte names the slot that the unit and value go to.
    QTest::newRow("SITRANS P DS 232 slot 2")
        << 9732u << BytesList{} << QByteArray::fromHex("0002000c41480000")
        << BytesList{u8(slot(2, 2), 12), f32(slot(2, 3), 12.5f)};
    // The slots run from 0 to 3, so number 4 has no place. The answer is accepted, and the unit 7
    // put into the last slot beforehand must survive.
    QTest::newRow("SITRANS P DS 232 slot 4")
        << 9732u << BytesList{u8(slot(3, 2), 7)} << QByteArray::fromHex("0004000c41480000")
        << BytesList{u8(slot(3, 2), 7)};
    // The answer does not name its set; the selector in the record does, and 1 leads to the second
    // one. Offset 8 is the third float.
    QTest::newRow("DAV-30M 164 second set")
        << 8264u << BytesList{u8(FIELD(dav30mSetSelect), 1)}
        << QByteArray::fromHex("00"
                               "05"
                               "3f800000"
                               "40000000"
                               "40400000"
                               "0909")
        << BytesList{u8(FIELD(dav30mSet2.code), 5), f32(FIELD(dav30mSet2.values) + 8, 3.0f),
                     raw(FIELD(dav30mSet2.tail), "0909")};
    // Entries of five bytes, a code and a float. The entry with code c8 is stepped over whole, so
    // that the entries after it are still read at the right place, and the code picks the place in
    // the array, not the order.
    QTest::newRow("Samson 128 skips unknown codes")
        << 10128u << BytesList{}
        << QByteArray::fromHex("2f3f800000"
                               "c840000000"
                               "0140400000"
                               "4940800000")
        << BytesList{f32(FIELD(samsonBlock.samsonValues), 1.0f),
                     f32(FIELD(samsonBlock.samsonValues) + 48, 3.0f),
                     f32(FIELD(samsonBlock.samsonValues) + 44, 4.0f)};
    // Pairs of code and value. 5e hex is 94, whose value 10 goes to two fields; the closing pair
    // with code ff has no field among those expected.
    QTest::newRow("Samson 130 code 94 sets both")
        << 10130u << BytesList{} << QByteArray::fromHex("5e0a3d0b5101ff09")
        << BytesList{u8(FIELD(samsonBlock.samsonParam94), 10), u8(FIELD(samsonBlock.samsonParam94b), 10),
                     u8(FIELD(samsonBlock.positionerModeRequest), 11),
                     u8(FIELD(samsonBlock.samsonParam81), 1)};
    // A single byte that carries no number of its own: the selection stored in the record tells
    // the parser to put it at index 1.
    QTest::newRow("Samson 171") << 10171u << BytesList{raw(FIELD(samsonBlock.samsonCmd171Select), "00dc")}
                                << QByteArray::fromHex("2a")
                                << BytesList{raw(FIELD(samsonBlock.samsonCmd171Bytes) + 1, "2a")};
    // The passwords follow 67 other bytes, 71 in all. They arrive low byte first, 34 12 for
    // 0x1234, unlike the numbers in the standard layouts.
    QTest::newRow("in-house 154 passwords in received order")
        << 7354u << BytesList{} << QByteArray(67, '\0') + QByteArray::fromHex("3412cdab")
        << BytesList{u16(FIELD(servicePassword), 0x1234), u16(FIELD(servicePassword2), 0xABCD)};
    // Unit, three floats, two selectors and the atmospheric pressure 447a0000, 1000.0: 1 + 12 + 2
    // + 4 = 19 bytes.
    QTest::newRow("EJX 135 static pressure") << 5135u << BytesList{}
                                             << QByteArray::fromHex("0c"
                                                                    "42c80000"
                                                                    "00000000"
                                                                    "3f800000"
                                                                    "0102"
                                                                    "447a0000")
                                             << BytesList{u8(FIELD(spUnit), 12),
                                                          f32(FIELD(spHighRange), 100.0f),
                                                          f32(FIELD(spLowRange), 0.0f),
                                                          f32(FIELD(spDamping), 1.0f),
                                                          u8(FIELD(spHighLowSelect), 1),
                                                          u8(FIELD(spAbsGaugeSelect), 2),
                                                          f32(FIELD(spAtmPressure), 1000.0f)};
    // One received byte is written to two places, the second and third of the block, while the
    // first keeps its 09.
    QTest::newRow("EJX 146") << 5146u << BytesList{raw(FIELD(ejxCmd183Block), "090000")}
                             << QByteArray::fromHex("07") << BytesList{raw(FIELD(ejxCmd183Block), "090707")};
    // The four codes are stored twice, in the flow meter field and in the common one.
    QTest::newRow("flow meters 50") << 7750u << BytesList{} << QByteArray::fromHex("04050607")
                                    << BytesList{raw(FIELD(flowVariableCodes), "04050607"),
                                                 raw(FIELD(pvCode), "04050607")};
    // Single bytes lie between the floats, so a layout that is off by one garbles what follows.
    // The expected places are spread over the 46 bytes to notice that.
    QTest::newRow("flow meters 132") << 7832u << BytesList{}
                                     << QByteArray::fromHex("0102"
                                                            "3f800000"
                                                            "40000000"
                                                            "030405060708090a0b"
                                                            "40400000"
                                                            "0c0d"
                                                            "40800000"
                                                            "40a00000"
                                                            "40c00000"
                                                            "40e00000"
                                                            "0e"
                                                            "41000000")
                                     << BytesList{f32(FIELD(flowConfig.v2), 2.0f),
                                                  raw(FIELD(flowConfig.mid), "030405060708090a0b"),
                                                  f32(FIELD(flowConfig.v3), 3.0f),
                                                  f32(FIELD(flowConfig.v7), 7.0f),
                                                  u8(FIELD(flowConfig.flag), 0x0E),
                                                  f32(FIELD(flowConfig.v8), 8.0f)};
    // Each byte holds its own position counted from 1, so an expected value tells where it was
    // read: 0x0A is the tenth byte.
    QTest::newRow("in-house 146 in wire order")
        << 7346u << BytesList{} << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819")
        << BytesList{raw(FIELD(inHouseDiagBlock.head), "0102030405"),
                     u8(FIELD(inHouseDiagBlock.safetyProfile), 6),
                     u8(FIELD(inHouseDiagBlock.adcRate), 0x0A),
                     raw(FIELD(simulationValue), "11121314"),
                     u8(FIELD(lineCalibrationWire), 0x15),
                     u8(FIELD(lineCalibrationStatus), 0x16),
                     u8(FIELD(indicatorTest), 0x19)};
    // The two bytes are stored in reverse order.
    QTest::newRow("DAV-20H 132 swapped") << 8432u << BytesList{} << QByteArray::fromHex("0a0b")
                                         << BytesList{raw(FIELD(dav20hCmd132Block), "0b0a")};
    // Seven floats and a selector. The last float alone is 2.0, so offset 24 shows that all seven
    // were placed.
    QTest::newRow("DAV-20H 176") << 8476u << BytesList{}
                                 << QByteArray::fromHex(
                                        "3f8000003f8000003f8000003f8000003f8000003f80000040000000"
                                        "05")
                                 << BytesList{f32(FIELD(dav20hPeakLimits) + 24, 2.0f),
                                              u8(FIELD(applyToInputSelect), 5)};
    // 66 bytes copied as they are, of which the last, at index 65, is checked, followed by two
    // converted floats.
    QTest::newRow("DAV-20H 180") << 8480u << BytesList{}
                                 << QByteArray(66, '\x07') + QByteArray::fromHex("4120000042c80000")
                                 << BytesList{u8(FIELD(dav20hConfig.bytes) + 65, 7),
                                              f32(FIELD(dav20hConfig.minTemperature), 10.0f),
                                              f32(FIELD(dav20hConfig.maxTemperature), 100.0f)};
    // The selector 0 leads the same layout to the first set.
    QTest::newRow("DAV-30M 164 first set")
        << 8264u << BytesList{u8(FIELD(dav30mSetSelect), 0)}
        << QByteArray::fromHex("00"
                               "06"
                               "3f800000"
                               "40000000"
                               "40400000"
                               "0a0b")
        << BytesList{u8(FIELD(dav30mSet1.code), 6), f32(FIELD(dav30mSet1.values), 1.0f)};
    // A selector that names neither set: the answer is accepted, but the record must stay as it
    // was.
    QTest::newRow("DAV-30M 164 unknown set")
        << 8264u << BytesList{u8(FIELD(dav30mSetSelect), 2)}
        << QByteArray::fromHex("00063f800000").leftJustified(16, '\0') << BytesList{};
    // Commands 150 and 163 fill different parts of one block: this one the third float and the
    // tail, the next one the code and the first two floats.
    QTest::newRow("EJA 150") << 9250u << BytesList{} << QByteArray::fromHex("400000000a0b0c")
                             << BytesList{f32(FIELD(ejaBlock.values) + 8, 2.0f),
                                          raw(FIELD(ejaBlock.tail), "0a0b0c")};
    QTest::newRow("EJA 163") << 9263u << BytesList{} << QByteArray::fromHex("033f80000040000000")
                             << BytesList{u8(FIELD(ejaBlock.code), 3), f32(FIELD(ejaBlock.values), 1.0f),
                                          f32(FIELD(ejaBlock.values) + 4, 2.0f)};
    QTest::newRow("TMT82 189") << 9089u << BytesList{} << QByteArray::fromHex("010203")
                               << BytesList{raw(FIELD(svCode), "010203")};
    // The floats alternate between two arrays, and those of samsonValues arrive in falling order,
    // index 2, 1, 0. Single bytes lie between them; the one holding 18 hex is byte 24, counted
    // from zero.
    QTest::newRow("Samson 136") << 10136u << BytesList{}
                                << QByteArray::fromHex("3f800000"
                                                       "09"
                                                       "40000000"
                                                       "40400000"
                                                       "40800000"
                                                       "40a00000"
                                                       "00"
                                                       "51"
                                                       "52"
                                                       "18"
                                                       "40c00000")
                                << BytesList{f32(FIELD(samsonBlock.samsonCmd136Values), 1.0f),
                                             u8(FIELD(samsonBlock.samsonParam86), 9),
                                             f32(FIELD(samsonBlock.samsonValues) + 8, 2.0f),
                                             f32(FIELD(samsonBlock.samsonCmd136Values) + 4, 3.0f),
                                             f32(FIELD(samsonBlock.samsonValues) + 4, 4.0f),
                                             f32(FIELD(samsonBlock.samsonCmd136Values) + 8, 5.0f),
                                             u8(FIELD(samsonBlock.samsonParam81), 0x51),
                                             u8(FIELD(samsonBlock.samsonParam82), 0x52),
                                             u8(FIELD(samsonBlock.samsonCmd136Byte24), 0x18),
                                             f32(FIELD(samsonBlock.samsonValues), 6.0f)};
    // Again each byte equals its position, so the values show which bytes of the fourteen are
    // used.
    QTest::newRow("Samson 134") << 10134u << BytesList{}
                                << QByteArray::fromHex("0102030405060708090a0b0c0d0e")
                                << BytesList{u8(FIELD(samsonBlock.samsonParam94), 1),
                                             u8(FIELD(samsonBlock.positionerModeRequest), 4),
                                             u8(FIELD(samsonBlock.samsonParam94b), 0x0A),
                                             u8(FIELD(samsonBlock.samsonParam110), 0x0E)};
    // An unknown id counts as accepted and returns 1. The result 0 is kept for answers that cannot
    // be used, so a caller cannot tell an undecoded command by the result.
    QTest::newRow("unknown id changes nothing")
        << 5299u << BytesList{} << QByteArray::fromHex("0102") << BytesList{};

    // Sensor before: type 9, class 5, R0 100, scheme 3, wires 3, code 77.
    const BytesList sensor{u8(FIELD(sensorType), 9),     u8(FIELD(sensorClass), 5),
                           f32(FIELD(sensorR0), 100.0f), u8(FIELD(sensorScheme), 3),
                           u8(FIELD(sensorWires), 3),    u8(FIELD(sensorCode), 77)};
    // 0401, then 00, the code 0c and the wires 02. The generic mapping replaces the old type,
    // class and scheme: code 12 gives type 0 and class 2, two wires give scheme 7.
    QTest::newRow("31/1025 with code and wires maps on a generic device")
        << 31u << sensor << QByteArray::fromHex("0401000c02")
        << BytesList{u8(FIELD(sensorType), 0), u8(FIELD(sensorClass), 2), u8(FIELD(sensorScheme), 7)};
    // Scheme 10 leaves the type as the class rule set it.
    QTest::newRow("138 of a class above 11 is class 11")
        << 138u << sensor
        << QByteArray::fromHex("0c"
                               "00000000"
                               "00000000"
                               "0000"
                               "09"
                               "00"
                               "00"
                               "00"
                               "0a") +
               QByteArray(36, '\0')
        << BytesList{u8(FIELD(sensorClass), 11), u8(FIELD(sensorType), 9)};
}

void TestParseResponse::decodesIntoFields()
{
    QFETCH(uint, id);
    QFETCH(BytesList, setup);
    QFETCH(QByteArray, data);
    QFETCH(BytesList, expect);
    HartDeviceRecord r;
    apply(r, setup);
    // Copied after the setup, so that the comparison below measures the parser's changes and not
    // the patches.
    const HartDeviceRecord before = r;
    QCOMPARE(parseExact(id, r, data, data.size()), 1);
    // Compared as hex so that a failure prints readable bytes.
    for (const Bytes &e : expect)
        QCOMPARE(at(r, e).toHex(), e.bytes.toHex());
    // Without expected places the loop above checks nothing, so the whole record is compared
    // instead.
    if (expect.isEmpty())
        QVERIFY(std::memcmp(&before, &r, sizeof r) == 0);
}

// Answers that are too short, or too long where the length is fixed. Each must give 0 and leave
// the record alone, which the old values in the setups make visible.
void TestParseResponse::refusesUnusableAnswers_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<BytesList>("setup");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("0 without data") << 0u << BytesList{} << QByteArray();
    // The revision that decides the needed length is the fifth byte, so one byte cannot even
    // select a layout.
    QTest::newRow("0 of one byte") << 0u << BytesList{} << QByteArray::fromHex("fe");
    // HART 7 identity without its last byte, HART 6 without the extended status.
    QTest::newRow("0 rev 7 of 21 bytes")
        << 0u << BytesList{} << QByteArray::fromHex("fee4d5050701021800010203060400090000600061");
    QTest::newRow("0 rev 6 of 16 bytes")
        << 0u << BytesList{} << QByteArray::fromHex("fee4d505060102180001020306040009");
    QTest::newRow("7 of one byte") << 7u << BytesList{} << QByteArray::fromHex("05");
    // Command 7 takes exactly two bytes: a longer answer is refused like a shorter one.
    QTest::newRow("7 of three bytes") << 7u << BytesList{} << QByteArray::fromHex("050102");
    // Range, damping and unit of a command 15 cut after the upper range value.
    QTest::newRow("15 of 10 bytes") << 15u << BytesList{f32(FIELD(lowerRangeValue), 7.0f)}
                                    << QByteArray::fromHex("02030c42c8000040800000");
    // The old damping is a NaN. The record is compared as memory, so it counts as unchanged
    // although a NaN is unequal to itself as a number.
    QTest::newRow("15 of one byte") << 15u << BytesList{f32(FIELD(damping), nan32)}
                                    << QByteArray::fromHex("00");
    QTest::newRow("13 of one byte") << 13u << BytesList{} << QByteArray::fromHex("00");
    QTest::newRow("1 without the last byte of the value")
        << 1u << BytesList{} << QByteArray::fromHex("0c414800");
    // The eight digits are all present, but the layout is 24 bytes long. The old id must therefore
    // stay.
    QTest::newRow("PR 5337 148 of 20 bytes") << 6048u << BytesList{raw(FIELD(deviceId), "010203")}
                                             << QByteArray("12345678").leftJustified(20, ' ');
    // Nothing is derived from old fields a short answer did not reach, nor from what it did.
    // Sensor before: type 9, class 5, R0 100, scheme 3, wires 3, code 77.
    const BytesList sensor{u8(FIELD(sensorType), 9),     u8(FIELD(sensorClass), 5),
                           f32(FIELD(sensorR0), 100.0f), u8(FIELD(sensorScheme), 3),
                           u8(FIELD(sensorWires), 3),    u8(FIELD(sensorCode), 77)};
    // Three of the five bytes. Deriving now would use the old code 77 and replace type, class and
    // scheme.
    QTest::newRow("31/1025 without the code") << 31u << sensor << QByteArray::fromHex("040100");
    // The code is there but the wire count is not, and the scheme depends on both.
    QTest::newRow("31/1025 without the wires") << 31u << sensor << QByteArray::fromHex("0401000c");
    QTest::newRow("31/1025 PR 5337 without the code")
        << 31u << deviceType(0x6D, 0xEB) + sensor << QByteArray::fromHex("040100");
    // The record still holds code 240, which the in-house mapping would turn into type 19 if it
    // ran without a new code.
    QTest::newRow("31/1025 PX 0612/M3-H without the code")
        << 31u << deviceType(0xE4, 0xD5) + sensor + BytesList{u8(FIELD(inHouseSensorCode), 240)}
        << QByteArray::fromHex("0401");
    QTest::newRow("138 of the class only") << 138u << sensor << QByteArray::fromHex("02");
    // Twelve of 52 bytes, with a class and a resistance that are complete in themselves; even
    // these must not be taken over.
    QTest::newRow("138 up to the type, without the scheme") << 138u << sensor
                                                            << QByteArray::fromHex("02"
                                                                                   "00000000"
                                                                                   "42480000"
                                                                                   "000007");
}

void TestParseResponse::refusesUnusableAnswers()
{
    QFETCH(uint, id);
    QFETCH(BytesList, setup);
    QFETCH(QByteArray, data);
    HartDeviceRecord r;
    apply(r, setup);
    const HartDeviceRecord before = r;
    QCOMPARE(parseExact(id, r, data, data.size()), 0);
    QVERIFY(std::memcmp(&before, &r, sizeof r) == 0);
}

// The data length of each decoded answer, from the command layouts: one byte less is
// refused and leaves the record as it was.
void TestParseResponse::eachLayoutNeedsAllItsBytes_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<BytesList>("setup");
    QTest::addColumn<QByteArray>("head"); // the leading bytes that select the layout
    // The shortest accepted length. The test tries this length and the one below it.
    QTest::addColumn<int>("length");
    // Adds a row; the head is typed as hex, and head and setup are left out where the id alone
    // fixes the layout.
    auto row = [](const char *name, uint id, int length, const char *head = "", BytesList setup = {}) {
        QTest::newRow(name) << id << setup << QByteArray::fromHex(head) << length;
    };
    // The fifth byte of the head is the HART revision, which sets the length: 12 bytes for 5, 17
    // for 6 and 22 for 7.
    row("0 rev 5", 0, 12, "fe12340505");
    row("0 rev 6", 0, 17, "fe12340506");
    row("0 rev 7", 0, 22, "fe12340507");
    row("1", 1, 5);
    // The current and one group of unit and value, 4 + 5 = 9; the further variables are optional.
    row("3 with the PV only", 3, 9);
    row("6", 6, 1);
    // One status byte and one slot of eight bytes.
    row("9 with one slot", 9, 9);
    row("12", 12, 24);
    row("13", 13, 21);
    row("14", 14, 16);
    row("15", 15, 17);
    row("20", 20, 32);
    row("31/1025", 31, 5, "0401");
    // The expanded command takes two bytes, the codes four and the temperature four.
    row("31/1026", 31, 10, "0402", deviceType(0xE4, 0xD5));
    row("31/1027", 31, 19, "0403", deviceType(0xE4, 0xD5));
    row("48", 48, 6);
    row("50", 50, 4);
    row("60", 60, 10);
    row("70", 70, 10);
    row("80", 80, 10);
    row("81", 81, 23);
    row("95", 95, 6);
    // The selecting byte and six floats, 25 bytes, against two bytes for the layout chosen by 04.
    row("125/5", 125, 25, "05");
    row("125/4", 125, 2, "04");
    row("128", 128, 10);
    row("130", 130, 12);
    row("138", 138, 52);
    row("146", 146, 16);
    row("160", 160, 52);
    row("EJX 135", 5135, 19);
    row("EJX 177", 5177, 24);
    row("Pretop 5335 140", 5440, 16);
    row("PR 5337 148", 6048, 24);
    row("WIKA T32 130", 5730, 19);
    row("WIKA T32 172", 5772, 18);
    row("in-house 129", 7329, 24);
    row("in-house 154", 7354, 71);
    row("flow meters 132", 7832, 46);
    row("VEYA 136", 8036, 22);
    row("DAV-20H 180", 8480, 74);
    row("Rosemount 644 142", 8842, 19);
    // Parameter numbers combine a block and a number within it: 6160 is 24 * 256 + 16. The setup
    // must hold it, because the answer's length depends on it.
    row("TMT82 170 parameter 6160", 9070, 6, "", {u16(FIELD(tmt82ParamIndex), 6160)});
    row("TMT82 174", 9074, 17);
    row("EJA 160", 9260, 18);
    row("Deltabar S 172 parameter 160", 9472, 10, "", {u16(FIELD(deltabarParamIndex), 160)});
    row("Deltabar S 174 parameter 41", 9474, 16, "", {u16(FIELD(deltabarParamIndex), 41)});
    row("Deltabar S 174 parameter 164", 9474, 16, "", {u16(FIELD(deltabarParamIndex), 164)});
    row("SITRANS P DS 154", 9654, 16);
    row("SITRANS P DS 232", 9732, 8, "0001");
    row("3051C LP 128", 9928, 12);
    row("Samson 128", 10128, 20);
    row("Samson 136", 10136, 29);
}

// Tries the same bytes twice, one byte short and then complete, so the missing byte is the sole
// reason for the refusal.
void TestParseResponse::eachLayoutNeedsAllItsBytes()
{
    QFETCH(uint, id);
    QFETCH(BytesList, setup);
    QFETCH(QByteArray, head);
    QFETCH(int, length);
    QByteArray data = head;
    // Fills up behind the head with bytes that differ from each other and are not zero: after a
    // head of two bytes the first is 0x13.
    while (data.size() < length)
        data.append(char(0x11 + data.size()));
    HartDeviceRecord r;
    apply(r, setup);
    const HartDeviceRecord before = r;
    QCOMPARE(parseExact(id, r, data, length - 1), 0);
    QVERIFY(std::memcmp(&before, &r, sizeof r) == 0);
    // The same record can be used again, because the check above has shown that the refused answer
    // left it unchanged.
    QCOMPARE(parseExact(id, r, data, length), 1);
}

// Expected results of the five mappings for listed, unlisted and special codes. The class is 5
// beforehand and the scheme 10, so an expected class of 11 was set by the mapping, while a scheme
// of 10 equals the old value.
void TestParseResponse::sensorCodeMappings_data()
{
    // Index into the function table of the test, so the order of that table and these numbers
    // belong together.
    QTest::addColumn<int>("mapping"); // 0 Pretop 5335, 1 PR 5337, 2 in-house, 3 TMT82, 4 generic
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("wires");
    QTest::addColumn<int>("index");
    QTest::addColumn<float>("r0"); // NaN: none
    QTest::addColumn<int>("sensorClass");
    QTest::addColumn<int>("scheme"); // scheme before is 10
    // Codes mean different sensors per mapping: 15 is type 9 with 1000 ohms here, but type 18 with
    // 500 ohms in the generic mapping below.
    QTest::newRow("PR 5337 Pt1000") << 1 << 15 << 2 << 9 << 1000.0f << 11 << 10;
    QTest::newRow("PR 5337 unlisted") << 1 << 0 << 2 << 28 << nan32 << 11 << 10;
    QTest::newRow("PR 5337 252") << 1 << 252 << 2 << 27 << nan32 << 11 << 10;
    QTest::newRow("Pretop 5335 Pt100") << 0 << 12 << 2 << 1 << 100.0f << 11 << 10;
    QTest::newRow("Pretop 5335 unlisted") << 0 << 99 << 2 << 18 << nan32 << 11 << 10;
    // A resistance of 0 is a result of its own and differs from the NaN that unlisted codes get.
    QTest::newRow("in-house code 1 R0 0") << 2 << 1 << 2 << 0 << 0.0f << 11 << 10;
    QTest::newRow("in-house code 241 R0 0") << 2 << 241 << 2 << 20 << 0.0f << 11 << 10;
    QTest::newRow("in-house code 240") << 2 << 240 << 2 << 19 << 10.0f << 11 << 10;
    QTest::newRow("in-house unlisted") << 2 << 200 << 2 << 28 << nan32 << 11 << 10;
    QTest::newRow("TMT82 code 200") << 3 << 200 << 2 << 0 << nan32 << 11 << 10;
    QTest::newRow("TMT82 code 3") << 3 << 3 << 2 << 29 << 0.0f << 11 << 10;
    QTest::newRow("TMT82 code 129") << 3 << 129 << 2 << 34 << nan32 << 11 << 10;
    // For this code the wire count decides the scheme: three wires give 8, two give 7, and four
    // end at 10.
    QTest::newRow("generic 12 three wires") << 4 << 12 << 3 << 0 << 100.0f << 2 << 8;
    QTest::newRow("generic 12 two wires") << 4 << 12 << 2 << 0 << 100.0f << 2 << 7;
    QTest::newRow("generic 12 four wires") << 4 << 12 << 4 << 0 << 100.0f << 2 << 10;
    QTest::newRow("generic 15") << 4 << 15 << 2 << 18 << 500.0f << 11 << 7;
    QTest::newRow("generic 1") << 4 << 1 << 2 << 15 << 0.0f << 1 << 9;
    QTest::newRow("generic 0") << 4 << 0 << 2 << 24 << nan32 << 1 << 10;
    QTest::newRow("generic 131") << 4 << 131 << 2 << 12 << nan32 << 8 << 6;
    // Without a listed code the type is 24, the resistance a NaN and the class 11; three wires do
    // not lead to scheme 8 here.
    QTest::newRow("generic unlisted") << 4 << 77 << 3 << 24 << nan32 << 11 << 10;
}

void TestParseResponse::sensorCodeMappings()
{
    QFETCH(int, mapping);
    QFETCH(int, code);
    QFETCH(int, wires);
    QFETCH(int, index);
    QFETCH(float, r0);
    QFETCH(int, sensorClass);
    QFETCH(int, scheme);
    HartDeviceRecord r;
    r.sensorClass = 5;
    r.sensorScheme = 10;
    r.sensorWires = uchar(wires);
    r.sensorCode = uchar(code);
    // The code is put in each place a mapping may read it from, so one set of rows serves all five
    // functions. In the TMT82 block it is the third byte, as in the answer to command 174.
    r.inHouseSensorCode = uchar(code);
    r.tmt82SensorBlock.head[2] = uchar(code);
    // In the order of the mapping column: 0 is the Pretop 5335 and 4 the generic mapping. The
    // index is not checked, so a new row must stay within 0 to 4.
    void (*const maps[])(HartDeviceRecord *) = {mapSensorCodePr5335, mapSensorCodePr5337,
                                                mapSensorCodeInHouse, mapSensorCodeTmt82,
                                                mapSensorCodeGeneric};
    maps[mapping](&r);
    QCOMPARE(int(r.sensorType), index);
    const float got = r.sensorR0;
    // A NaN would fail an ordinary comparison even when it is the expected result.
    if (std::isnan(r0))
        QVERIFY(std::isnan(got));
    else
        QCOMPARE(got, r0);
    QCOMPARE(int(r.sensorClass), sensorClass);
    QCOMPARE(int(r.sensorScheme), scheme);
}

// One answer per layout, which the test then cuts at each length from nothing up to one byte
// short.
void TestParseResponse::everyTruncationStaysInside_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<BytesList>("setup");
    QTest::addColumn<QByteArray>("data");
    // Rows are named by id alone, so several rows share a name where one command has more than one
    // layout, such as 31 and 9070.
    auto row = [](uint id, const char *hex, BytesList setup = {}) {
        QTest::newRow(qPrintable(QString::number(id))) << id << setup << QByteArray::fromHex(hex);
    };
    // Filler bytes 0x11 + 3 * i. For 80 bytes they end at 17 + 237 = 254, so they do not wrap and
    // are all different, and none equals the 0xA5 used as the sentinel.
    auto filled = [](int n) {
        QByteArray d(n, 0);
        for (int i = 0; i < n; ++i)
            d[i] = char(0x11 + i * 3);
        return d.toHex();
    };
    // 80 bytes exceed the longest entry of the length table above, 74 for DAV-20H command 180.
    const QByteArray long80 = filled(80);
    row(0, "fee4d505070102180001020306040009"
           "00"
           "0060"
           "0061"
           "01");
    row(1, "0c41480000c0");
    row(3, "40c000000c41480000203f800000393f00000027bf800000");
    row(9, "0800400c41480000c001452042c80000c00200393f0000008003002740800000c0");
    // Commands whose layout is reached by the id alone can share the same filler.
    for (uint id : {12u,  13u,  14u,  15u,  20u,  48u,  50u,  60u,  70u,  80u,  81u, 95u,
                    122u, 128u, 130u, 132u, 134u, 138u, 145u, 146u, 147u, 160u, 188u})
        row(id, long80.constData());
    // Needs a real first byte, 05, to select the long layout with its six floats; filler would not
    // choose it.
    row(125, "05"
             "3f800000"
             "40000000"
             "40400000"
             "40800000"
             "40a00000"
             "40c00000");
    // Command 31 is decoded by expanded command and device type together, so each variant needs
    // its own leading bytes and its own type in the setup.
    row(31, "0401000f04", deviceType(0x6D, 0xEB));
    row(31,
        "040201020304"
        "41a00000",
        deviceType(0xE3, 0x32));
    row(31,
        "0403"
        "07"
        "3f800000"
        "40000000"
        "40400000"
        "42c80000",
        deviceType(0xE4, 0xD5));
    // The selector 0 is given to all of these ids, but it matters for 8264: there it chooses the
    // first set, while an unknown value would store nothing.
    for (uint id :
         {5130u, 5135u, 5146u, 5168u, 5169u, 5173u, 5177u, 5178u,  5183u,  5440u,  5442u, 5448u, 5730u, 5734u,
          5740u, 5772u, 6042u, 6048u, 7328u, 7329u, 7346u, 7348u,  7351u,  7352u,  7354u, 7750u, 7832u, 8036u,
          8264u, 8268u, 8270u, 8272u, 8432u, 8434u, 8447u, 8474u,  8476u,  8478u,  8480u, 8628u, 8687u, 8690u,
          8836u, 8838u, 8840u, 8842u, 8846u, 8850u, 8874u, 8876u,  8886u,  8889u,  9074u, 9089u, 9250u, 9260u,
          9263u, 9269u, 9654u, 9662u, 9668u, 9674u, 9928u, 10128u, 10130u, 10134u, 10136u})
        row(id, long80.constData(), {u8(FIELD(dav30mSetSelect), 0)});
    // The parameter number selects the layout, so the same filler is run once as text (27) and
    // once for 6160.
    row(9070, long80.constData(), {u16(FIELD(tmt82ParamIndex), 27)});
    row(9070, long80.constData(), {u16(FIELD(tmt82ParamIndex), 6160)});
    row(9472, long80.constData(), {u16(FIELD(deltabarParamIndex), 160)});
    row(9472, long80.constData(), {u16(FIELD(deltabarParamIndex), 77)});
    row(9474, long80.constData(), {u16(FIELD(deltabarParamIndex), 41)});
    row(9474, long80.constData(), {u16(FIELD(deltabarParamIndex), 164)});
    row(9732, "0002000c41480000");
    // The answer is a single byte, which leaves the empty answer as the one cut to try.
    row(10171, "2a", {raw(FIELD(samsonBlock.samsonCmd171Select), "0257")});
}

// Decodes the complete answer first to learn which bytes of the record the command may write, then
// checks each shorter answer against that. A cut answer may be refused or partly taken, but it
// must not write elsewhere.
void TestParseResponse::everyTruncationStaysInside()
{
    QFETCH(uint, id);
    QFETCH(BytesList, setup);
    QFETCH(QByteArray, data);
    // A record of sentinel bytes shows every byte a decoding writes.
    HartDeviceRecord sentinel;
    // Fills the padding and all fields alike; the setup goes on top afterwards, as it would be
    // overwritten otherwise.
    std::memset(static_cast<void *>(&sentinel), 0xA5, sizeof sentinel);
    apply(sentinel, setup);
    HartDeviceRecord full = sentinel;
    // The result is not looked at: this run serves as the reference for which bytes change.
    parseExact(id, full, data, data.size());
    const uchar *s = reinterpret_cast<const uchar *>(&sentinel);
    const uchar *f = reinterpret_cast<const uchar *>(&full);
    for (int length = 0; length < data.size(); ++length) {
        // Each length starts from an untouched copy, so a stray write is reported with the length
        // that caused it.
        HartDeviceRecord r = sentinel;
        parseExact(id, r, data, length);
        const uchar *p = reinterpret_cast<const uchar *>(&r);
        for (size_t i = 0; i < sizeof r; ++i) {
            // Compares places, not values: a byte changed by the cut answer but untouched by the
            // full one is an error. A write that happens to store the value already there goes
            // unnoticed.
            if (p[i] != s[i] && f[i] == s[i])
                QFAIL(qPrintable(QStringLiteral("length %1 wrote byte %2 that the full answer leaves")
                                     .arg(length)
                                     .arg(i)));
        }
    }
}

// Every command the parser decodes asks for a minimum answer length, so that a cut
// answer never reaches the record. The decoded commands are found by the parser
// itself: each command id gets a long answer, and one that changes the record is
// decoded. The families that read by parameter number (their blocks 8900 and 9300)
// are tried with each parameter number of blocks 0 and 24 as well.
void TestParseResponse::everyDecodedCommandHasAMinimumLength()
{
    // 255 is the most that the one-byte count of a HART frame can announce, so no layout lacks
    // bytes for want of length.
    QByteArray data(255, '\0');
    // The values wrap around: at i = 239 the sum reaches 256 and the byte is 0.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(0x11 + i);
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    QStringList missing;
    int decoded = 0;
    // Parses into a copy and treats a command as decoded when the copy differs from its setup. A
    // decoding that stores just the values already present is therefore passed over.
    auto check = [&](uint id, const HartDeviceRecord &setup) {
        HartDeviceRecord r = setup;
        parseHartResponse(id, r, bytes, data.size());
        if (std::memcmp(&r, &setup, sizeof r) == 0)
            return;
        ++decoded;
        // A minimum of zero or less means that no length is demanded. The failure is collected
        // instead of ending the sweep, and the parameter number is added because one id may be
        // decoded for some parameters only.
        if (answerMinimumLength(id, setup, bytes, data.size()) <= 0)
            missing << QStringLiteral("%1 (parameter %2)").arg(id).arg(setup.tmt82ParamIndex);
    };
    HartDeviceRecord fresh;
    // The range reaches beyond the highest id used in the tables above, 10171.
    for (uint id = 0; id < 16384; ++id)
        check(id, fresh);
    // Without this the test would pass with nothing checked if the parser stopped changing records
    // at all.
    QVERIFY2(decoded > 50, qPrintable(QString::number(decoded))); // the sweep reaches the parser
    for (uint id = 8900; id < 9400; ++id) {
        for (int block : {0, 24}) {
            for (int number = 0; number < 256; ++number) {
                HartDeviceRecord setup;
                // Block and number are joined as block * 256 + number, so block 24 and number 16
                // give 6160. Both families' fields get the same value, so the message can print
                // either.
                setup.tmt82ParamIndex = quint16(block * 256 + number);
                setup.deltabarParamIndex = quint16(block * 256 + number);
                check(id, setup);
            }
        }
    }
    // Names all commands without a minimum at once, each with its parameter number.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(TestParseResponse)
#include "tst_parse_response.moc"

/*
 * Turns the data bytes of a HART answer into fields of the device record. parseHartResponse wraps
 * the bytes in an Answer, refuses one shorter than answerMinimumLength asks for, and passes ids
 * below 256 to parseUniversal and the others to parseFamily. Both place bytes at packed record
 * offsets through small helpers that check the answer's length and mark what they write as given.
 * Sensor answers need a second step, in which a mapping derives type, nominal resistance and class
 * from a code, so that code has to be in the record first. Some layouts also depend on what the
 * record already holds, such as the model or a parameter index, so the same bytes can end up in
 * different fields.
 */
#include "hart/engine/HartResponseParser.h"

#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace NavuHart {

namespace {

// The record is packed: fields are reached through their byte offsets and copied
// with memcpy, never through a typed pointer.
#define FIELD(member) offsetof(HartDeviceFields, member)
// A field set from this device's answer, marked as given.
#define GIVE(record, member, value) ((record).member = (value), (record).markGiven(RECORD_FIELD(member)))

// NaN compares unequal to every number, itself included, so an equality test on a resistance taken
// from here never matches.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The data bytes of one answer; nothing past `n` is ever read.
struct Answer {
    // May be null; has() is then false for every position.
    const uchar *d;
    int n;

    // True when all `count` bytes from `at` on are there: has(13, 3) needs n to be at least 16,
    // since the last byte read is 15.
    bool has(int at, int count = 1) const { return d && at >= 0 && count >= 0 && at + count <= n; }
    // Unchecked, so a caller must first know through has() or the length that the byte exists.
    int byte(int at) const { return d[at]; }
};

// FIELD offsets count from the start of HartDeviceFields, so the record is first cast to that base
// and only then to bytes.
uchar *base(HartDeviceRecord &r)
{
    return reinterpret_cast<uchar *>(static_cast<HartDeviceFields *>(&r));
}

// Every store of an answer's bytes goes through these two: what they write is marked
// as given by this device.
void putBytes(HartDeviceRecord &r, size_t at, const void *bytes, size_t count)
{
    // Neither range is checked here: the caller vouches that `count` bytes can be read and that
    // they fit the field at `at`.
    std::memcpy(base(r) + at, bytes, count);
    r.markGiven(at, count);
}

// Stores the four bytes of a host float; conversion from the wire order has to be done before.
void putFloat(HartDeviceRecord &r, size_t at, float v)
{
    putBytes(r, at, &v, 4);
}

// Lays answer bytes from `from` on into the record at byte offset `at`, following
// `layout`: B a byte, F a value (four bytes converted to a host float), R four bytes
// as received, W a word converted to host order, w two bytes as received; a number
// before a letter repeats it. A field is written only when all its bytes arrived;
// the record offset advances by each field's width whether it was written or not.
void lay(HartDeviceRecord &r, size_t at, const char *layout, const Answer &a, int from)
{
    // Digits build up the repeat count, so "16F" goes through 1 to 16 before the letter uses it.
    int repeat = 0;
    for (const char *p = layout; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            repeat = repeat * 10 + (*p - '0');
            continue;
        }
        // Spaces merely separate groups for the reader and move neither offset.
        if (*p == ' ')
            continue;
        // A letter without a number counts once. The count is cleared at once, or the next letter
        // would inherit it.
        const int times = repeat > 0 ? repeat : 1;
        repeat = 0;
        for (int i = 0; i < times; ++i) {
            switch (*p) {
            case 'B':
                if (a.has(from))
                    putBytes(r, at, a.d + from, 1);
                at += 1;
                from += 1;
                break;
            case 'F':
                // The answer position moves on even when the value is missing. With three bytes
                // left, F fails and the next B looks one byte past the end, so leftover bytes
                // never slip into a later field.
                if (a.has(from, 4))
                    putFloat(r, at, floatFromBE(a.d + from));
                at += 4;
                from += 4;
                break;
            case 'R':
                if (a.has(from, 4))
                    putBytes(r, at, a.d + from, 4);
                at += 4;
                from += 4;
                break;
            case 'W':
                // The word is converted into a local first, because the packed record field may
                // not be aligned for a quint16.
                if (a.has(from, 2)) {
                    const quint16 w = uint16FromBE(a.d + from);
                    putBytes(r, at, &w, 2);
                }
                at += 2;
                from += 2;
                break;
            case 'w':
                if (a.has(from, 2))
                    putBytes(r, at, a.d + from, 2);
                at += 2;
                from += 2;
                break;
            // An unknown letter ends the laying; fields placed before it stay in the record.
            default:
                return;
            }
        }
    }
}

// Copies up to `count` bytes as received (a byte array field).
void copyBytes(HartDeviceRecord &r, size_t at, int count, const Answer &a, int from)
{
    // Stops at the first missing byte and leaves the rest of the field as it was: a 6-byte answer
    // to command 48 fills 6 of the 25 status bytes.
    for (int i = 0; i < count && a.has(from + i); ++i)
        putBytes(r, at + size_t(i), a.d + from + i, 1);
}

// A value whose four bytes are not all there leaves the old field and its given mark alone.
void putValue(HartDeviceRecord &r, size_t at, const Answer &a, int from)
{
    if (a.has(from, 4))
        putFloat(r, at, floatFromBE(a.d + from));
}

void putByte(HartDeviceRecord &r, size_t at, const Answer &a, int from)
{
    if (a.has(from))
        putBytes(r, at, a.d + from, 1);
}

// A text unpacked from packed ASCII, laid character by character: a space where the
// text is shorter, 0 for a character beyond Latin-1.
void layText(uchar *field, int chars, const QString &text)
{
    // Writes exactly `chars` bytes and cuts a longer text. It works on the bare field and marks
    // nothing, so the caller has to call markGiven.
    for (int i = 0; i < chars; ++i) {
        if (i >= text.size())
            field[i] = ' ';
        else
            field[i] = text.at(i).unicode() > 255 ? 0 : uchar(text.at(i).unicode());
    }
}

// Codes 2, 3 and 4 are the wire count itself; anything else, such as 0 or 5, counts as 4.
uchar wiresOf(int code)
{
    return (code >= 2 && code <= 4) ? uchar(code) : 4;
}

// Sensor kind after command 125: scheme -> (type, wires).
void sensorKindFromScheme(HartDeviceRecord &r)
{
    // Indexed by schemes 0 to 9; a higher scheme takes type 24, which schemes 6 to 8 have as well.
    static const uchar types[] = {15, 16, 17, 18, 19, 20, 24, 24, 24, 22};
    const int s = r.sensorScheme;
    GIVE(r, sensorType, s < 10 ? types[s] : 24);
    // Scheme 8 is the three-wire one, the counterpart of mapSensorCodeGeneric, which sets 8 for
    // three wires and 7 for two.
    GIVE(r, sensorWires, s == 8 ? 3 : 2);
}

// Sensor type after command 138; each step only when the bytes it reads (class,
// nominal resistance, scheme) arrived in this answer.
void sensorTypeAfter138(HartDeviceRecord &r, const Answer &a)
{
    if (!a.has(0))
        return;
    // Classes above 11 are folded into 11. The branch below admits classes 0 to 3 alone, which
    // keeps the index inside its four-element tables.
    if (r.sensorClass > 11) {
        GIVE(r, sensorClass, 11);
    } else if (r.sensorClass <= 3 && a.has(5, 4)) {
        // Indexed by class, with the same pairs as mapSensorCodeGeneric: class 2 gives type 1 at
        // 50 ohms and type 0 at 100 ohms.
        static const uchar for50[] = {5, 7, 1, 3};
        static const uchar for100[] = {4, 6, 0, 2};
        // Exact comparison works because 50 and 100 have exact float forms. Any other resistance
        // leaves the type as it was.
        if (r.sensorR0 == 50.0f)
            GIVE(r, sensorType, for50[r.sensorClass]);
        else if (r.sensorR0 == 100.0f)
            GIVE(r, sensorType, for100[r.sensorClass]);
    }
    if (!a.has(15))
        return;
    // Comes after the resistance step because it overrides it: scheme 2 gives type 17 and class
    // 11, whatever class and resistance said. The types match those in sensorKindFromScheme.
    if (r.sensorScheme <= 5) {
        GIVE(r, sensorType, uchar(15 + r.sensorScheme));
        GIVE(r, sensorClass, 11);
    } else if (r.sensorScheme == 6 && r.sensorClass >= 4 && r.sensorClass <= 10) {
        // Under scheme 6 the class picks the type with an offset of 4, so class 8 becomes type 12.
        GIVE(r, sensorType, uchar(r.sensorClass + 4));
    }
}

// Serial number as decimal text (Pretop 5335 and PR 5337 command 148).
void serialFromText(HartDeviceRecord &r, const Answer &a)
{
    if (a.n < 1)
        return;
    char buffer[24] = {};
    // The last data byte is left out and at most 23 are taken, so an answer of 24 bytes yields 23
    // characters and the buffer keeps one place for the closing space.
    const int count = qMin(a.n - 1, 23);
    if (count > 0)
        std::memcpy(buffer, a.d, size_t(count));
    buffer[23] = ' ';
    // simplified() strips the padding around the digits, which would otherwise depend on how the
    // device fills its text.
    const QString text = QString::fromUtf8(buffer, 24).simplified();
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    // Text that is no decimal number gives serial 0 and still overwrites the old one.
    const quint32 number = ok ? quint32(v) : 0;
    // The number is split high byte first over four fields: 123456789 is 0x075BCD15, so deviceId
    // gets 07 5B CD and deviceIdLow gets 15.
    GIVE(r, deviceId[0], uchar(number >> 24));
    GIVE(r, deviceId[1], uchar(number >> 16));
    GIVE(r, deviceId[2], uchar(number >> 8));
    GIVE(r, deviceIdLow, uchar(number));
}

// One row of a device family's sensor table: the device's own code, then the normalised code, the
// type and the nominal resistance it stands for.
struct SensorEntry {
    int code;
    uchar sensorCode;
    uchar type;
    float r0;
};

// Searches the table from the front and takes the first match. A code that is not listed takes
// `other`, so all three fields are set either way and no part of a previous sensor survives.
void applySensorEntry(HartDeviceRecord &r, int code, const SensorEntry *table, int count,
                      const SensorEntry &other)
{
    const SensorEntry *e = &other;
    for (int i = 0; i < count; ++i) {
        if (table[i].code == code) {
            e = &table[i];
            break;
        }
    }
    GIVE(r, sensorCode, e->sensorCode);
    GIVE(r, sensorType, e->type);
    GIVE(r, sensorR0, e->r0);
}

// WIKA T32 command 130, data 0.
void t32Sensor(HartDeviceRecord &r, int code)
{
    // The type equals the device's code in each row, so the rows mainly supply the normalised code
    // and the resistance: code 1 gives sensor code 22, type 1 and 100 ohms.
    static const SensorEntry table[] = {
        {1, 22, 1, 100.0f},  {2, 72, 2, 100.0f},  {3, 1, 3, kNaN},     {4, 2, 4, kNaN},
        {5, 137, 5, kNaN},   {6, 142, 6, kNaN},   {7, 138, 7, kNaN},   {8, 139, 8, kNaN},
        {9, 140, 9, kNaN},   {10, 141, 10, kNaN}, {11, 131, 11, kNaN}, {12, 134, 12, kNaN},
        {13, 136, 13, kNaN}, {14, 143, 14, kNaN}, {15, 129, 15, kNaN}, {16, 130, 16, kNaN},
        {17, 253, 17, kNaN}, {18, 129, 18, kNaN}, {19, 130, 19, kNaN}, {20, 2, 20, kNaN},
        {21, 2, 21, kNaN},   {22, 15, 22, kNaN},  {23, 1, 23, kNaN},   {24, 252, 24, kNaN},
    };
    // The fallback's own code, -1, is never compared; an unlisted code gets sensor code 12, type 0
    // and 100 ohms.
    applySensorEntry(r, code, table, int(sizeof table / sizeof table[0]), {-1, 12, 0, 100.0f});
}

// Rosemount 644 command 140, data 1.
void rosemountSensor(HartDeviceRecord &r, int code)
{
    // The type numbers belong to this family and differ from the WIKA ones for the same sensor
    // code: code 2 gives sensor code 22 like WIKA's code 1, but type 3 instead of 1. Code 9 is not
    // listed and takes the fallback.
    static const SensorEntry table[] = {
        {0, 1, 15, kNaN},      {1, 11, 1, 100.0f},    {2, 22, 3, 100.0f},    {3, 13, 4, 200.0f},
        {4, 14, 6, 500.0f},    {5, 73, 7, 120.0f},    {6, 81, 8, 10.0f},     {7, 15, 13, 1000.0f},
        {8, 3, 14, kNaN},      {10, 103, 9, 50.0f},   {11, 103, 10, 50.0f},  {12, 92, 11, 100.0f},
        {13, 105, 12, 100.0f}, {14, 106, 0, 50.0f},   {15, 107, 2, 100.0f},  {16, 23, 5, 200.0f},
        {29, 252, 29, kNaN},   {0x80, 129, 16, kNaN}, {0x81, 131, 17, kNaN}, {0x82, 129, 18, kNaN},
        {0x83, 136, 19, kNaN}, {0x84, 137, 20, kNaN}, {0x85, 138, 21, kNaN}, {0x86, 139, 22, kNaN},
        {0x87, 140, 23, kNaN}, {0x88, 141, 24, kNaN}, {0x89, 142, 25, kNaN}, {0x8C, 143, 26, kNaN},
        {0x8D, 132, 27, kNaN}, {0x8F, 148, 28, kNaN},
    };
    applySensorEntry(r, code, table, int(sizeof table / sizeof table[0]), {-1, 12, 0, 100.0f});
}

// Pretop 5335 command 140: the device's code to the normalised code space.
uchar pretopSensorCode(int code)
{
    // The second column must hold codes that mapSensorCodePr5335 knows, as its result is looked up
    // there next: 0x82 becomes 134 and then type 6.
    static const int table[][2] = {{0, 1},      {2, 72},     {5, 240},    {0x80, 129}, {0x81, 131},
                                   {0x82, 134}, {0x83, 136}, {0x84, 137}, {0x85, 142}, {0x86, 138},
                                   {0x87, 139}, {0x88, 140}, {0x89, 141}, {0x8A, 143}, {0x8B, 133},
                                   {0x8C, 132}, {0x8D, 253}};
    for (const auto &e : table) {
        if (e[0] == code)
            return uchar(e[1]);
    }
    // Since 12 is itself listed in mapSensorCodePr5335, an unlisted device code ends as type 1
    // with 100 ohms and not as that mapping's default.
    return 12;
}

// These models share the command 31 handling, with its separate sensor code field and its own
// mapping.
bool isInHouseSensorFamily(const HartDeviceRecord &r)
{
    return r.isModel(ModelPx0612M3H) || r.isModel(ModelVeyaTm2Ex) || r.isModel(ModelSk0612Vt);
}

void parseCommand31(HartDeviceRecord &r, const Answer &a)
{
    if (!a.has(0, 2))
        return;
    // The sub-code is sent high byte first: 0x04 0x01 gives 4 * 256 + 1 = 1025.
    // answerMinimumLength reads it the same way to choose the required length.
    const int sub = a.byte(0) * 256 + a.byte(1);
    switch (sub) {
    case 1025:
        // Byte 2 is not stored; the code and the wire count follow it.
        putByte(r, FIELD(sensorCode), a, 3);
        putByte(r, FIELD(sensorWires), a, 4);
        // The mappings derive the sensor type from the code (and the generic one its
        // scheme from the wires): only from bytes that arrived, never from old values.
        if (r.isModel(ModelPr5337)) {
            if (a.has(3))
                mapSensorCodePr5337(&r);
        } else if (isInHouseSensorFamily(r)) {
            // mapSensorCodeInHouse looks up this field and not sensorCode, so the byte has to be
            // stored here before the mapping runs.
            putByte(r, FIELD(inHouseSensorCode), a, 3);
            if (a.has(3))
                mapSensorCodeInHouse(&r);
        } else if (a.has(3, 2)) {
            mapSensorCodeGeneric(&r);
        }
        break;
    case 1026:
        // The same eight answer bytes take three forms: kept as received, four bytes plus an
        // unconverted value, or four bytes plus a host float. Other models store nothing here.
        if (r.isModel(ModelPr5337))
            copyBytes(r, FIELD(pr5337SensorBlock), 8, a, 2);
        else if (r.isModel(ModelPx0612M3H))
            lay(r, FIELD(inHousePvCode), "4B R", a, 2);
        else if (r.isModel(ModelVeyaTm2Ex))
            lay(r, FIELD(inHousePvCode), "4B F", a, 2);
        break;
    case 1027:
        // R0 comes last in this answer, at bytes 15 to 18, so each coefficient is placed by name
        // and not by one layout.
        if (isInHouseSensorFamily(r)) {
            putByte(r, FIELD(inHousePvCode), a, 2);
            putValue(r, FIELD(cvdA), a, 3);
            putValue(r, FIELD(cvdB), a, 7);
            putValue(r, FIELD(cvdC), a, 11);
            putValue(r, FIELD(cvdR0), a, 15);
        }
        break;
    default:
        break;
    }
}

// Returns 1 when the answer is accepted, which includes commands it stores nothing for, and 0 when
// command 0 has no data or command 7 has a length other than 2.
int parseUniversal(uint command, HartDeviceRecord &r, const Answer &a)
{
    switch (command) {
    case 0:
        if (a.n <= 0)
            return 0;
        // Skips answer byte 0 and lays the rest in one run. protocolRevision, expandedDeviceType
        // and deviceId, used below, must therefore be read after this copy.
        copyBytes(r, FIELD(expandedDeviceType), 21, a, 1);
        // A device of revision 5 or lower does not send the bytes from 12 on, so these fields get
        // fixed values in place of leftovers from another device. The two excepted models keep
        // what the copy left there.
        if (r.protocolRevision <= 5 && !r.isModel(ModelSitransPDs) && !r.isModel(ModelRosemount3051CLp)) {
            GIVE(r, responsePreambles, 5);
            GIVE(r, maxDeviceVariables, 0);
            GIVE(r, configChangeCounter, 0);
        }
        // The long address as a primary master sends it: bit 7 the master, bit 6
        // (burst mode) clear, then the low six bits of the type's first byte.
        GIVE(r, uniqueAddress[0], uchar(0x80 | (r.expandedDeviceType[0] & 0x3F)));
        // Together with the line above: type bytes E6 and 05 give address bytes A6 and 05,
        // followed by the three device id bytes.
        GIVE(r, uniqueAddress[1], r.expandedDeviceType[1]);
        std::memcpy(r.uniqueAddress + 2, r.deviceId, 3);
        // The memcpy marks nothing by itself, so the whole address is marked once it is complete.
        r.markGiven(RECORD_FIELD(uniqueAddress));
        // Command 0 carries a three-byte id. The fourth byte is cleared so that a value from
        // serialFromText for an earlier device does not remain.
        GIVE(r, deviceIdLow, 0);
        return 1;
    case 1:
        lay(r, FIELD(pvUnit), "B F B", a, 0);
        // The primary variable is held twice, in the pv fields and in slot 0. Command 1 copies
        // this way and command 9 the other way, so that both agree.
        GIVE(r, dynamicVariables[0].unit, r.pvUnit);
        GIVE(r, dynamicVariables[0].value, r.pvValue);
        return 1;
    case 3:
        putValue(r, FIELD(loopCurrent), a, 0);
        for (int k = 0; k < 4; ++k) {
            // Each variable takes five answer bytes, a unit and a value: for k = 1 the unit is
            // byte 9 and the value bytes 10 to 13. In the slot they lie at offsets 2 and 3, as in
            // the 3BFB layout of command 9. Variables the device leaves out keep their old
            // contents.
            putByte(r, FIELD(dynamicVariables) + size_t(k) * sizeof(DeviceVariableSlot) + 2, a, 4 + 5 * k);
            putValue(r, FIELD(dynamicVariables) + size_t(k) * sizeof(DeviceVariableSlot) + 3, a, 5 + 5 * k);
        }
        // Has to follow the loop, which would otherwise put the answer's unit over it.
        if (r.isModel(ModelEjxC))
            GIVE(r, dynamicVariables[3].unit, 250);
        return 1;
    case 6:
        // Adding 128 sets bit 7, the master bit, as in the long address: polling address 5 is kept
        // as 133.
        if (a.has(0))
            GIVE(r, shortAddressByte, uchar(a.byte(0) + 128));
        return 1;
    case 7:
        // A longer answer is refused here too, unlike for the other commands, where extra bytes
        // are ignored.
        if (a.n != 2)
            return 0;
        GIVE(r, shortAddressByte, uchar(a.byte(0) + 128));
        GIVE(r, loopCurrentMode, uchar(a.byte(1)));
        return 1;
    case 9:
        putByte(r, FIELD(variablesStatus), a, 0);
        // Four slots of eight bytes follow the status byte, up to byte 32. The length check asks
        // for the first slot only, so later ones may be missing and then stay as they were.
        lay(r, FIELD(dynamicVariables), "3BFB 3BFB 3BFB 3BFB", a, 1);
        GIVE(r, pvUnit, r.dynamicVariables[0].unit);
        GIVE(r, pvValue, r.dynamicVariables[0].value);
        GIVE(r, pvStatus, r.dynamicVariables[0].status);
        return 1;
    case 12:
        copyBytes(r, FIELD(message), 24, a, 0);
        return 1;
    case 13:
        copyBytes(r, FIELD(tag), 21, a, 0);
        return 1;
    case 14:
        lay(r, FIELD(transducerSerial), "3B B 3F", a, 0);
        return 1;
    case 15:
        lay(r, FIELD(alarmSelection), "3B 3F 3B", a, 0);
        return 1;
    case 20:
        copyBytes(r, FIELD(longTag), 32, a, 0);
        return 1;
    case 31:
        parseCommand31(r, a);
        return 1;
    case 48:
        copyBytes(r, FIELD(additionalStatus), 25, a, 0);
        return 1;
    case 50:
        // For these models the answer's four bytes are not used: the variables get the fixed
        // assignment 0 to 3.
        if (r.isModel(ModelPretop5335) || r.isModel(ModelEja)) {
            GIVE(r, pvCode, 0);
            GIVE(r, svCode, 1);
            GIVE(r, tvCode, 2);
            GIVE(r, qvCode, 3);
        } else {
            copyBytes(r, FIELD(pvCode), 4, a, 0);
        }
        return 1;
    case 60:
        lay(r, FIELD(analogChannel60), "2B 2F", a, 0);
        return 1;
    case 70:
        lay(r, FIELD(analogChannel70), "2B 2F", a, 0);
        return 1;
    case 80:
        lay(r, FIELD(trimDeviceVariable), "2B 2F", a, 0);
        return 1;
    case 81:
        lay(r, FIELD(trimGuidelineVariable), "3B 5F", a, 0);
        return 1;
    case 95:
        copyBytes(r, FIELD(commCounters), 6, a, 0);
        return 1;
    // Device-specific commands sent under their plain number.
    case 122:
        lay(r, FIELD(cmd122Values), "2F", a, 0);
        return 1;
    case 125:
        // The first byte tells what follows: 5 announces six values in bytes 1 to 24, 4 announces
        // the sensor scheme in byte 1.
        if (!a.has(0))
            return 1;
        if (a.byte(0) == 5)
            lay(r, FIELD(sensorRawValues), "6F", a, 1);
        else if (a.byte(0) == 4)
            putByte(r, FIELD(sensorScheme), a, 1);
        sensorKindFromScheme(r);
        return 1;
    case 128:
        lay(r, FIELD(outputIsCurrent), "2B 2F", a, 0);
        return 1;
    case 130:
        lay(r, FIELD(alarmCurrents), "3F", a, 0);
        return 1;
    case 132:
        copyBytes(r, FIELD(cmd132Bytes), 3, a, 0);
        return 1;
    case 134:
        lay(r, FIELD(cmd134Word), "W", a, 0);
        return 1;
    case 138:
        // The first group covers bytes 0 to 11, byte 12 is skipped, 13 to 15 hold the sensor code
        // group and 16 to 51 the raw values, which makes the 52 bytes the length check asks for.
        lay(r, FIELD(sensorClass), "B 2F 3B", a, 0);
        lay(r, FIELD(sensorCode), "3B", a, 13);
        copyBytes(r, FIELD(sensorRawValues), 36, a, 16);
        // Reads the class, resistance and scheme just laid, so it must run last.
        sensorTypeAfter138(r, a);
        return 1;
    case 145:
        putValue(r, FIELD(cmd145Value), a, 0);
        return 1;
    case 146:
        lay(r, FIELD(cmd146Values), "4F", a, 0);
        // The output kind is inferred from the first value: exactly 20 means current, anything
        // else means the flag is 0.
        if (a.has(0, 4))
            GIVE(r, outputIsCurrent, r.cmd146Values[0] == 20.0f ? 1 : 0);
        return 1;
    case 147:
        putValue(r, FIELD(cmd147Value), a, 0);
        return 1;
    case 160:
        // Same positions as command 138, but the second four-byte value is kept as received and no
        // sensor type is derived.
        lay(r, FIELD(sensorClass), "B F R 3B", a, 0);
        lay(r, FIELD(sensorCode), "3B", a, 13);
        copyBytes(r, FIELD(sensorRawValues), 36, a, 16);
        return 1;
    case 188:
        putByte(r, FIELD(outputIsCurrent), a, 0);
        return 1;
    default:
        // A command without a layout is still an accepted answer; the record stays unchanged.
        return 1;
    }
}

// The record's parameter index, not the number in the answer, decides the target field. The value
// begins at byte 2, behind that number.
void parseTmt82Parameter(HartDeviceRecord &r, const Answer &a)
{
    switch (r.tmt82ParamIndex) {
    case 27:
        copyBytes(r, FIELD(asciiText), 24, a, 2);
        break;
    case 6154:
        putValue(r, FIELD(tmt82Param6154), a, 2);
        break;
    case 6158:
        putValue(r, FIELD(tmt82Param6158), a, 2);
        break;
    case 6159:
        putByte(r, FIELD(tmt82Param6159), a, 2);
        break;
    case 6160:
        putValue(r, FIELD(tmt82Param6160), a, 2);
        break;
    default:
        break;
    }
}

// Lays the value that follows the two-byte parameter number. The index comes from the record, so
// it must still name the parameter this answer belongs to.
void parseDeltabarRead(HartDeviceRecord &r, const Answer &a)
{
    switch (r.deltabarParamIndex) {
    case 67:
        if (a.has(2)) {
            const int c = a.byte(2);
            GIVE(r, deltabarUnitCode, deltabarUnitFromDevice(c));
            // The unit also goes to the fourth variable's slot, so both change together: device
            // code 2 stores 35 in each.
            GIVE(r, dynamicVariables[3].unit, r.deltabarUnitCode);
        }
        break;
    case 76:
        putValue(r, FIELD(deltabarValue76), a, 2);
        break;
    case 77:
        putValue(r, FIELD(deltabarValue77), a, 2);
        break;
    case 160:
        if (a.has(2)) {
            // Packed ASCII puts four characters into three bytes, so 8 characters need six;
            // layText drops what is unpacked beyond the eighth.
            const int bytes = qMin(8, a.n - 2);
            layText(r.softwareRevisionText, 8, unpackAscii(reinterpret_cast<const char *>(a.d + 2), bytes));
            r.markGiven(RECORD_FIELD(softwareRevisionText));
        }
        break;
    default:
        break;
    }
}

// The answer carries the bare value, so reading starts at byte 0. Parameters 76 and 77 fill the
// same fields as in parseDeltabarRead, where they start at byte 2.
void parseDeltabarParameter(HartDeviceRecord &r, const Answer &a)
{
    switch (r.deltabarParamIndex) {
    case 41:
        copyBytes(r, FIELD(asciiTextTail), 16, a, 0);
        break;
    case 47:
        putByte(r, FIELD(deltabarParam47), a, 0);
        break;
    case 76:
        putValue(r, FIELD(deltabarValue76), a, 0);
        break;
    case 77:
        putValue(r, FIELD(deltabarValue77), a, 0);
        break;
    case 150:
        putByte(r, FIELD(deltabarParam150), a, 0);
        break;
    case 164:
        copyBytes(r, FIELD(asciiText), 16, a, 0);
        break;
    default:
        break;
    }
}

// Samson 373X-3: the member of samsonValues that a parameter code fills.
int samsonValueIndex(int code)
{
    // The position in this list is the index into samsonValues, so reordering it moves values in
    // the record: code 47 is element 0 and code 7 is element 2. The loop bound has to match the
    // list's length.
    static const int codes[] = {47, 71, 7, 10, 52, 55, 100, 101, 107, 108, 58, 73, 1};
    for (int i = 0; i < 13; ++i) {
        if (codes[i] == code)
            return i;
    }
    // Tells the caller that no element belongs to the code; it must be tested before it reaches
    // samsonValueAt.
    return -1;
}

// Stores a one-byte parameter. Codes 58 and 71 also occur in samsonValueIndex, where they mean a
// separate four-byte value, so the two lookups are not interchangeable.
void samsonByteParam(HartDeviceRecord &r, int code, uchar v)
{
    auto &s = r.samsonBlock;
    switch (code) {
    case 81:
        s.samsonParam81 = v;
        break;
    case 88:
        s.samsonParam88 = v;
        break;
    case 82:
        s.samsonParam82 = v;
        break;
    case 89:
        s.samsonParam89 = v;
        break;
    case 71:
        s.samsonParam71 = v;
        break;
    case 86:
        s.samsonParam86 = v;
        break;
    case 109:
        s.samsonParam109 = v;
        break;
    case 94:
        // This code fills two fields with the same value, and both have to change together.
        s.samsonParam94 = v;
        s.samsonParam94b = v;
        break;
    case 57:
        s.samsonParam57 = v;
        break;
    case 58:
        s.samsonParam58 = v;
        break;
    case 61:
        s.positionerModeRequest = v;
        break;
    case 60:
        s.samsonParam60 = v;
        break;
    case 72:
        s.samsonParam72 = v;
        break;
    case 49:
        s.samsonParam49 = v;
        break;
    case 87:
        s.samsonParam87 = v;
        break;
    case 111:
        s.samsonParam111 = v;
        break;
    case 62:
        s.samsonParam62 = v;
        break;
    case 105:
        s.samsonParam105 = v;
        break;
    case 106:
        s.samsonParam106 = v;
        break;
    case 110:
        s.samsonParam110 = v;
        break;
    default:
        break;
    }
}

// Gives the record offset of a samsonValues element, four bytes each. The index must lie between 0
// and 12, as a negative one would wrap in the conversion to size_t.
size_t samsonValueAt(int index)
{
    return FIELD(samsonBlock.samsonValues) + size_t(index) * 4;
}

// An id combines a device family with a command number, so one command has several ids: command
// 140 is 5440 for the Pretop 5335 and 8840 for the Rosemount 644. Returns 1 for every id,
// including those it has no layout for.
int parseFamily(uint id, HartDeviceRecord &r, const Answer &a)
{
    switch (id) {
    // EJX
    case 5130:
        lay(r, FIELD(ejxCmd130Block), "F 2B 2F", a, 0);
        break;
    case 5135:
        lay(r, FIELD(spUnit), "B 3F 2B F", a, 0);
        break;
    case 5146:
        // One received byte fills elements 1 and 2 of the block that 5183 loads in full.
        putByte(r, FIELD(ejxCmd183Block) + 1, a, 0);
        putByte(r, FIELD(ejxCmd183Block) + 2, a, 0);
        break;
    case 5168:
        putByte(r, FIELD(trimPointsUnit), a, 0);
        putValue(r, FIELD(upperTrimPoint), a, 1);
        putValue(r, FIELD(lowerTrimPoint), a, 5);
        break;
    case 5169:
        lay(r, FIELD(ejxCmd169Block), "B 4F", a, 0);
        break;
    case 5173:
        lay(r, FIELD(ejxCmd173Block), "B 3F", a, 0);
        break;
    case 5177:
        copyBytes(r, FIELD(asciiText), 24, a, 0);
        break;
    case 5178:
        putValue(r, FIELD(ejxCmd178Value), a, 0);
        break;
    case 5183:
        copyBytes(r, FIELD(ejxCmd183Block), 3, a, 0);
        break;
    // Pretop 5335
    case 5440:
        lay(r, FIELD(pr5335SensorBlock), "4B 3F", a, 0);
        if (a.has(0)) {
            // The normalised code must be stored before mapSensorCodePr5335 runs below, since that
            // mapping looks up sensorCode.
            GIVE(r, sensorCode, pretopSensorCode(a.byte(0)));
            if (a.has(1)) {
                const int w = a.byte(1);
                // Codes 14 and 15 mean three and four wires, the other codes up to 16 mean two,
                // and anything above 16 leaves the wire count as it was.
                if (w == 14)
                    GIVE(r, sensorWires, 3);
                else if (w == 15)
                    GIVE(r, sensorWires, 4);
                else if (w <= 16)
                    GIVE(r, sensorWires, 2);
            }
            mapSensorCodePr5335(&r);
        }
        break;
    case 5442:
        putValue(r, FIELD(lineResistance), a, 1);
        break;
    case 5448:
        serialFromText(r, a);
        break;
    // WIKA T32
    case 5730:
        copyBytes(r, FIELD(t32SensorBlock), 19, a, 0);
        if (a.has(0))
            t32Sensor(r, a.byte(0));
        if (a.has(2)) {
            const int c = a.byte(2);
            // Code 5 has to be caught here, because wiresOf would turn it into 4 wires.
            GIVE(r, sensorWires, c == 5 ? 2 : wiresOf(c));
        }
        break;
    case 5734:
        lay(r, FIELD(t32Cmd134Block), "2B 2F", a, 0);
        break;
    case 5740:
        lay(r, FIELD(t32OutputValues), "4F", a, 0);
        // Uses the third value, bytes 8 to 11: above 20 means current output, while exactly 20
        // gives 0.
        if (a.has(8, 4))
            GIVE(r, outputIsCurrent, r.t32OutputValues[2] > 20.0f ? 1 : 0);
        break;
    case 5772: {
        putByte(r, FIELD(trimPointMode), a, 1);
        lay(r, FIELD(trimLowerValue), "4F", a, 2);
        // The trim values are mirrored into the general trim point fields, which other families
        // fill from their own answers.
        GIVE(r, lowerTrimPoint, r.trimLowerValue);
        GIVE(r, upperTrimPoint, r.trimUpperValue);
        const long double lower = r.trimLowerValue, upper = r.trimUpperValue;
        // The margin is 15 percent of the upper value and is used around both points: with 100 and
        // 200 it is 30, and the guidelines become 70, 130, 170 and 230.
        const long double k = 0.15L * upper;
        GIVE(r, trimGuidelines[0], float(lower - k));
        GIVE(r, trimGuidelines[1], float(lower + k));
        GIVE(r, trimGuidelines[2], float(upper - k));
        GIVE(r, trimGuidelines[3], float(upper + k));
        break;
    }
    // PR 5337
    case 6042:
        putValue(r, FIELD(lineResistance), a, 1);
        break;
    case 6048:
        serialFromText(r, a);
        break;
    // In-house command set
    case 7328:
        copyBytes(r, FIELD(inHouseCmd128Block), 14, a, 0);
        putValue(r, FIELD(operatingHours), a, 14);
        break;
    case 7329:
        lay(r, FIELD(inHouseCmd129Block), "3B 3F B 2F", a, 0);
        break;
    case 7346:
        copyBytes(r, FIELD(inHouseDiagBlock), 25, a, 0);
        break;
    case 7348:
        lay(r, FIELD(lineResistanceExt), "4F", a, 0);
        break;
    case 7351:
        lay(r, FIELD(lineCalibrationWire), "2B", a, 0);
        break;
    case 7352:
        lay(r, FIELD(inHouseCmd152Block), "2B 16F", a, 0);
        break;
    case 7354:
        copyBytes(r, FIELD(serviceBlock), 71, a, 0);
        break;
    // Flow meters
    case 7750:
        copyBytes(r, FIELD(flowVariableCodes), 4, a, 0);
        // The same four codes also serve as the general variable assignment that command 50 fills
        // for other devices.
        copyBytes(r, FIELD(pvCode), 4, a, 0);
        break;
    case 7832:
        lay(r, FIELD(flowConfig), "2B 2F 9B F 2B 4F B F", a, 0);
        break;
    // VEYA TM-2Ex
    case 8036:
        lay(r, FIELD(veyaCmd136Block), "4B 4F B B", a, 0);
        break;
    // DAV-30M
    case 8264:
        // The selector in the record says which of the two sets this answer belongs to; any other
        // value stores nothing. Answer byte 0 is skipped.
        if (r.dav30mSetSelect == 0)
            lay(r, FIELD(dav30mSet1), "B 3F 2B", a, 1);
        else if (r.dav30mSetSelect == 1)
            lay(r, FIELD(dav30mSet2), "B 3F 2B", a, 1);
        break;
    case 8268:
        lay(r, FIELD(pmax), "5F", a, 0);
        break;
    case 8270:
        lay(r, FIELD(cofv), "2F", a, 0);
        break;
    case 8272:
        copyBytes(r, FIELD(dav30mCmd172Block), 2, a, 0);
        break;
    // DAV-20H
    case 8432:
        // The two bytes are stored in swapped order: answer byte 1 becomes element 0 and byte 0
        // becomes element 1.
        putByte(r, FIELD(dav20hCmd132Block), a, 1);
        putByte(r, FIELD(dav20hCmd132Block) + 1, a, 0);
        break;
    case 8434:
        copyBytes(r, FIELD(dav20hCmd134Block), 2, a, 0);
        break;
    case 8447:
        putValue(r, FIELD(dav20hCmd147Value), a, 0);
        break;
    case 8474:
        lay(r, FIELD(dav20hCmd174Block), "B F", a, 0);
        break;
    case 8476:
        lay(r, FIELD(dav20hPeakLimits), "7F B", a, 0);
        break;
    case 8478:
        putByte(r, FIELD(dav20hChamberPolarity), a, 0);
        break;
    case 8480:
        lay(r, FIELD(dav20hConfig), "66B 2F", a, 0);
        break;
    // DAV-10SH
    case 8628:
        lay(r, FIELD(dav10shCmd128Block), "2B 4F", a, 0);
        break;
    case 8687:
        putByte(r, FIELD(dav10shCmd187Byte), a, 0);
        break;
    case 8690:
        putByte(r, FIELD(namurMode), a, 0);
        break;
    // Rosemount 644
    case 8836:
        putValue(r, FIELD(lineResistance), a, 1);
        break;
    case 8838:
        putByte(r, FIELD(rosemountCmd138Byte), a, 0);
        break;
    case 8840:
        // Byte 0 is skipped, so the block starts with the sensor code at byte 1 and the wire code
        // at byte 2, both of which are evaluated below.
        copyBytes(r, FIELD(rosemountSensorBlock), 4, a, 1);
        if (a.has(1))
            rosemountSensor(r, a.byte(1));
        if (a.has(2))
            GIVE(r, sensorWires, wiresOf(a.byte(2)));
        break;
    case 8842:
        lay(r, FIELD(rosemountCmd142Block), "2B 4F", a, 1);
        // The block holds the upper point first, so values[1] is the lower one.
        GIVE(r, lowerTrimPoint, r.rosemountCmd142Block.values[1]);
        GIVE(r, upperTrimPoint, r.rosemountCmd142Block.values[0]);
        break;
    case 8846:
        putByte(r, FIELD(trimPointsUnit), a, 1);
        break;
    case 8850:
        putByte(r, FIELD(adcFilter), a, 0);
        break;
    case 8874:
        lay(r, FIELD(cvdR0), "4F", a, 1);
        break;
    case 8876:
        putByte(r, FIELD(openSensorHoldoff), a, 0);
        break;
    case 8886:
        putValue(r, FIELD(adcThreshold), a, 1);
        break;
    case 8889:
        lay(r, FIELD(rosemountCmd189Values), "4F", a, 0);
        break;
    // TMT82
    case 9070:
        parseTmt82Parameter(r, a);
        break;
    case 9074:
        // Must come before the mapping, which takes the sensor code from head[2], that is answer
        // byte 2. The wire code at byte 12 is the first of the five closing bytes.
        lay(r, FIELD(tmt82SensorBlock), "4B 2F 5B", a, 0);
        if (a.has(2))
            mapSensorCodeTmt82(&r);
        if (a.has(12))
            GIVE(r, sensorWires, wiresOf(a.byte(12)));
        break;
    case 9089:
        // Three bytes from svCode on, so the primary variable's code is left alone.
        copyBytes(r, FIELD(svCode), 3, a, 0);
        break;
    // EJA
    case 9250:
        // Fills the block from its third value on, at offset 8 behind two four-byte values, and
        // the three bytes after it.
        lay(r, FIELD(ejaBlock.values) + 8, "F 3B", a, 0);
        break;
    case 9260:
        copyBytes(r, FIELD(ejaBlock), 18, a, 0);
        break;
    case 9263:
        lay(r, FIELD(ejaBlock.code), "B 2F", a, 0);
        break;
    case 9269:
        copyBytes(r, FIELD(asciiText), 24, a, 0);
        break;
    // Deltabar S
    case 9470:
    case 9472:
        parseDeltabarRead(r, a);
        break;
    case 9474:
        parseDeltabarParameter(r, a);
        break;
    // SITRANS P DS
    case 9654:
        if (a.n > 0) {
            const int bytes = qMin(16, a.n);
            layText(r.asciiText, 16, unpackAscii(reinterpret_cast<const char *>(a.d), bytes));
            // The text takes 16 of the field's 24 characters. Blanking the rest keeps the end of a
            // longer text from another command from showing through.
            std::memset(r.asciiText + 16, ' ', 8);
            r.markGiven(RECORD_FIELD(asciiText));
        }
        break;
    case 9662:
        putByte(r, FIELD(sitransUnit), a, 1);
        // The counter arrives high byte first in bytes 2 to 5 and is converted before it is
        // stored.
        if (a.has(2, 4))
            GIVE(r, operatingSeconds, uint32FromBE(a.d + 2));
        break;
    case 9668:
        putValue(r, FIELD(upperTrimPoint), a, 2);
        putValue(r, FIELD(lowerTrimPoint), a, 6);
        break;
    case 9674:
        putByte(r, FIELD(sitransCmd174Byte), a, 0);
        break;
    case 9732:
        // Byte 1 is the slot number and becomes an offset into the record, so anything above 3
        // would write past the four slots and is ignored.
        if (a.has(1) && a.byte(1) <= 3) {
            const size_t slot = FIELD(dynamicVariables) + size_t(a.byte(1)) * sizeof(DeviceVariableSlot);
            putByte(r, slot + 2, a, 3);
            putValue(r, slot + 3, a, 4);
        }
        break;
    // Rosemount 3051C LP
    case 9928:
        putByte(r, FIELD(lp3051Byte), a, 11);
        break;
    // Samson 373X-3
    case 10128:
        for (int e = 0; e < 4; ++e) {
            const int at = e * 5;
            // Four entries of five bytes, a code and its value: entry 2 has its code at byte 10
            // and its value in bytes 11 to 14. An unknown code skips its own entry and the next
            // ones are still read.
            if (!a.has(at, 5))
                break;
            const int index = samsonValueIndex(a.byte(at));
            if (index >= 0)
                putValue(r, samsonValueAt(index), a, at + 1);
        }
        break;
    case 10130:
        // Four pairs of parameter code and value byte, so one answer can set up to four unrelated
        // parameters.
        for (int e = 0; e < 4; ++e) {
            if (!a.has(e * 2, 2))
                break;
            samsonByteParam(r, a.byte(e * 2), uchar(a.byte(e * 2 + 1)));
        }
        break;
    case 10134:
        copyBytes(r, FIELD(samsonBlock.samsonParam94), 14, a, 0);
        break;
    case 10136:
        // A fixed mix of values and bytes spread over the block, so each is placed singly; byte 21
        // is not stored. The codes 7, 71 and 47 are all listed in samsonValueIndex, which is why
        // its result needs no test here.
        putValue(r, FIELD(samsonBlock.samsonCmd136Values), a, 0);
        putByte(r, FIELD(samsonBlock.samsonParam86), a, 4);
        putValue(r, samsonValueAt(samsonValueIndex(7)), a, 5);
        putValue(r, FIELD(samsonBlock.samsonCmd136Values) + 4, a, 9);
        putValue(r, samsonValueAt(samsonValueIndex(71)), a, 13);
        putValue(r, FIELD(samsonBlock.samsonCmd136Values) + 8, a, 17);
        putByte(r, FIELD(samsonBlock.samsonParam81), a, 22);
        putByte(r, FIELD(samsonBlock.samsonParam82), a, 23);
        putByte(r, FIELD(samsonBlock.samsonCmd136Byte24), a, 24);
        putValue(r, samsonValueAt(samsonValueIndex(47)), a, 25);
        break;
    case 10171: {
        // The answer is a single byte without a code, so the selection bytes in the record tell
        // which element it belongs to: 2 and 87 mean element 0. An unknown selection stores
        // nothing.
        const uchar *sel = r.samsonBlock.samsonCmd171Select;
        int element = -1;
        if (sel[0] == 2 && sel[1] == 87)
            element = 0;
        else if (sel[0] == 0 && sel[1] == 220)
            element = 1;
        else if (sel[0] == 0 && sel[1] == 117)
            element = 2;
        if (element >= 0)
            putByte(r, FIELD(samsonBlock.samsonCmd171Bytes) + size_t(element), a, 0);
        break;
    }
    default:
        break;
    }
    return 1;
}

} // namespace

// Entry point of the parser. Returns 0 when the answer is refused and 1 when it is accepted, even
// if no layout exists for the id. The record must already hold the model and the parameter index
// or selection that some answers are read by.
int parseHartResponse(uint commandId, HartDeviceRecord &record, const uchar *data, int length)
{
    // A null pointer or a negative length counts as an empty answer, so the length check below can
    // decide on n alone.
    const Answer a{data, data ? qMax(length, 0) : 0};
    // An answer cut short is no answer: nothing of it reaches the record.
    if (a.n < answerMinimumLength(commandId, record, a.d, a.n))
        return 0;
    // Plain command numbers are one byte wide; ids from 256 on belong to a device family.
    if (commandId < 256)
        return parseUniversal(commandId, record, a);
    return parseFamily(commandId, record, a);
}

// Codes 2 and 3 cross over, to 35 and 34, and any code other than 1 to 3 gives 32.
uchar deltabarUnitFromDevice(int code)
{
    return code == 1 ? 33 : code == 2 ? 35 : code == 3 ? 34 : 32;
}

// Reverses deltabarUnitFromDevice for device codes 0 to 3; a unit it does not know is sent as 0,
// like 32.
uchar deltabarUnitToDevice(uchar unit)
{
    return unit == 33 ? 1 : unit == 35 ? 2 : unit == 34 ? 3 : 0;
}

// ---- Sensor-code mappings ----

namespace {

// One row of a model's mapping from sensor code to type index and nominal resistance.
struct MapEntry {
    int code;
    uchar index;
    float r0;
};

// Takes the first matching row, or the default index with a NaN resistance. Class 11 is set in
// both cases, so nothing from a previous sensor is left in the three fields.
void applyMap(HartDeviceRecord *r, int code, const MapEntry *table, int count, uchar defaultIndex)
{
    uchar index = defaultIndex;
    float r0 = kNaN;
    for (int i = 0; i < count; ++i) {
        if (table[i].code == code) {
            index = table[i].index;
            r0 = table[i].r0;
            break;
        }
    }
    GIVE(*r, sensorType, index);
    GIVE(*r, sensorR0, r0);
    GIVE(*r, sensorClass, 11);
}

} // namespace

void mapSensorCodePr5335(HartDeviceRecord *record)
{
    // Keyed by the normalised codes from pretopSensorCode, not by the device's own. Code 72 gives
    // type 2 with 100 ohms; an unlisted code gives type 18, which no row uses.
    static const MapEntry table[] = {
        {1, 0, kNaN},    {12, 1, 100.0f}, {72, 2, 100.0f}, {240, 3, kNaN},  {129, 4, kNaN},  {131, 5, kNaN},
        {134, 6, kNaN},  {136, 7, kNaN},  {137, 8, kNaN},  {142, 9, kNaN},  {138, 10, kNaN}, {139, 11, kNaN},
        {140, 12, kNaN}, {141, 13, kNaN}, {143, 14, kNaN}, {133, 15, kNaN}, {132, 16, kNaN},
    };
    applyMap(record, record->sensorCode, table, int(sizeof table / sizeof table[0]), 18);
}

void mapSensorCodePr5337(HartDeviceRecord *record)
{
    // Type indices are this model's own: code 12 is type 6 here but type 1 for the Pretop 5335. An
    // unlisted code gives 28, one past the last row's index.
    static const MapEntry table[] = {
        {1, 0, kNaN},    {2, 1, kNaN},     {128, 2, kNaN},   {129, 3, kNaN},    {130, 4, kNaN},
        {11, 5, 50.0f},  {12, 6, 100.0f},  {13, 7, 200.0f},  {14, 8, 500.0f},   {15, 9, 1000.0f},
        {71, 10, 50.0f}, {72, 11, 100.0f}, {73, 12, 120.0f}, {74, 13, 1000.0f}, {131, 14, kNaN},
        {134, 15, kNaN}, {136, 16, kNaN},  {137, 17, kNaN},  {142, 18, kNaN},   {148, 19, kNaN},
        {138, 20, kNaN}, {139, 21, kNaN},  {140, 22, kNaN},  {141, 23, kNaN},   {143, 24, kNaN},
        {133, 25, kNaN}, {132, 26, kNaN},  {252, 27, kNaN},
    };
    applyMap(record, record->sensorCode, table, int(sizeof table / sizeof table[0]), 28);
}

void mapSensorCodeInHouse(HartDeviceRecord *record)
{
    static const MapEntry table[] = {
        {1, 0, 0.0f},    {3, 1, 0.0f},     {12, 2, 100.0f}, {14, 3, 500.0f},   {15, 4, 1000.0f},
        {104, 5, 50.0f}, {105, 6, 100.0f}, {106, 7, 50.0f}, {107, 8, 100.0f},  {129, 9, kNaN},
        {131, 10, kNaN}, {134, 11, kNaN},  {136, 12, kNaN}, {137, 13, kNaN},   {138, 14, kNaN},
        {139, 15, kNaN}, {140, 16, kNaN},  {141, 17, kNaN}, {148, 18, kNaN},   {240, 19, 10.0f},
        {241, 20, 0.0f}, {242, 21, 0.0f},  {243, 22, kNaN}, {244, 23, 100.0f}, {245, 24, 1000.0f},
        {246, 25, kNaN},
    };
    // Looks up the in-house field that command 31 fills beside sensorCode. Unlisted codes give 28,
    // while the rows end at 25.
    applyMap(record, record->inHouseSensorCode, table, int(sizeof table / sizeof table[0]), 28);
}

void mapSensorCodeTmt82(HartDeviceRecord *record)
{
    static const MapEntry table[] = {
        {1, 32, kNaN},    {2, 33, kNaN},      {3, 29, 0.0f},     {12, 0, 100.0f},   {13, 1, 100.0f},
        {14, 2, 500.0f},  {15, 3, 1000.0f},   {22, 4, 100.0f},   {72, 5, 100.0f},   {73, 6, 120.0f},
        {248, 7, 100.0f}, {249, 8, 120.0f},   {246, 9, kNaN},    {131, 10, kNaN},   {132, 11, kNaN},
        {133, 12, kNaN},  {134, 13, kNaN},    {136, 14, kNaN},   {137, 15, kNaN},   {138, 16, kNaN},
        {139, 17, kNaN},  {140, 18, kNaN},    {141, 19, kNaN},   {142, 20, kNaN},   {148, 21, kNaN},
        {143, 22, kNaN},  {241, 23, 50.0f},   {242, 24, 100.0f}, {243, 25, kNaN},   {105, 26, 100.0f},
        {244, 27, 50.0f}, {245, 28, 1000.0f}, {240, 30, 100.0f}, {247, 31, 100.0f}, {129, 34, kNaN},
    };
    // The code is read from the sensor block that 9074 has just laid. An unlisted code gets type 0
    // like code 12, but with a NaN resistance instead of 100 ohms.
    applyMap(record, record->tmt82SensorBlock.head[2], table, int(sizeof table / sizeof table[0]), 0);
}

void mapSensorCodeGeneric(HartDeviceRecord *record)
{
    // Markers for the scheme column, negative so that they cannot collide with a real scheme
    // number. Entry keeps the scheme as an int for that reason.
    enum { Unchanged = -1, Wires = -2 };
    struct Entry {
        int code;
        uchar index;
        float r0;
        uchar sensorClass;
        int scheme;
    };
    // Rows also set the class and the scheme, unlike the other mappings. Code 12 gives type 0, 100
    // ohms and class 2, and its scheme then depends on the wires; code 131 gives type 12, class 8
    // and scheme 6 directly.
    static const Entry table[] = {
        {0, 24, kNaN, 1, Unchanged}, {1, 15, 0.0f, 1, 9},         {11, 1, 50.0f, 2, Wires},
        {12, 0, 100.0f, 2, Wires},   {13, 18, 200.0f, 11, Wires}, {14, 18, 500.0f, 11, Wires},
        {15, 18, 500.0f, 11, Wires}, {31, 3, 50.0f, 3, Wires},    {32, 2, 100.0f, 3, Wires},
        {91, 7, 50.0f, 1, Wires},    {92, 6, 100.0f, 1, Wires},   {104, 5, 50.0f, 0, Wires},
        {105, 4, 100.0f, 0, Wires},  {129, 14, kNaN, 11, 1},      {131, 12, kNaN, 8, 6},
        {136, 9, kNaN, 5, 6},        {137, 8, kNaN, 4, 6},        {138, 13, kNaN, 10, 6},
        {140, 11, kNaN, 7, 6},       {142, 10, kNaN, 6, 6},
    };
    // Used when no row matches: type 24, no resistance, class 11, and the scheme stays as it is.
    Entry e{-1, 24, kNaN, 11, Unchanged};
    for (const Entry &t : table) {
        if (t.code == record->sensorCode) {
            e = t;
            break;
        }
    }
    GIVE(*record, sensorType, e.index);
    GIVE(*record, sensorR0, e.r0);
    GIVE(*record, sensorClass, e.sensorClass);
    if (e.scheme >= 0) {
        GIVE(*record, sensorScheme, uchar(e.scheme));
    } else if (e.scheme == Wires) {
        // The wire count must already be in the record. Two wires give scheme 7 and three give 8;
        // any other count leaves the scheme unchanged.
        if (record->sensorWires == 2)
            GIVE(*record, sensorScheme, 7);
        else if (record->sensorWires == 3)
            GIVE(*record, sensorScheme, 8);
    }
}

} // namespace NavuHart

/*
 * Carries the user's edits from the GUI slots to the worker and settles what became of them after
 * the write. A slot rebases the pending record of its request on the published one and lays the
 * edited fields in. layPending moves those choices into the working record and into m_written, and
 * confirmWritten then sorts them by what the gate sent and what was answered. publishRead makes
 * the working record the published one, tells the confirmed values that came back different and
 * rebases the pending records. The records are shared between the threads under m_recordMutex,
 * which some helpers expect their caller to hold.
 */
#include "hart/data/HParameter.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartWriteGate.h"

#include <QLocale>
#include <QMutexLocker>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Configuration stores (GUI thread): each slot lays the values the user edited into the
// pending record of its request, marks exactly their fields chosen, and raises its
// request flag last. No traffic, no signals. Every other field keeps the device's bytes
// and marks, so an unedited write sends what the device gave and a value the device
// never gave stays unsent. The worker lays the pending record into its working record
// when it serves the request.
namespace NavuHart {

namespace {

// Second value of the Pretop 5335 rows from index 4 to 17. Its bytes are copied into the sensor
// block like those of an ordinary number.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Lies outside 0 to 255, so it cannot collide with a real code; 0 is a real code in several
// columns.
const int None = -1;

// Codes written for one entry of the sensor-type list; None leaves the field as it is.
struct SensorRow {
    int code, sensorClass, scheme; // scheme 78: 7 or 8 by the wiring, none for four wires
    int pCode;                     // Pretop 5335: code, then the second and third value
    float pValue2, pValue3;
    // None is tested for t32Code and rosemountCode. prCode and inHouseCode are guarded by an index
    // limit in translateSensorType instead, and tmt82Code is laid for each type, so that column
    // must hold a code in every row.
    int t32Code, prCode, inHouseCode, rosemountCode, tmt82Code;
};

// A marker for translateSensorType that is resolved to 7 or 8 and is not itself written to the
// record.
const int Scheme78 = 78;

// The position of a row is the sensor-type index, so a row inserted or moved shifts the meaning of
// the later ones. The limits 17, 22, 25 and 27 in translateSensorType follow the last row with a
// code in the matching column, and types 19 and 30 are also tested by number elsewhere. A change
// to the table has to be carried through to those tests.
const SensorRow kSensorRows[] = {
    {12, 2, Scheme78, 0, 1.0f, 7000.0f, 0, 1, 1, 0, 12},
    {11, 2, Scheme78, 1, 1.0f, 850.0f, 1, 2, 3, 1, 13},
    {32, 3, Scheme78, 2, 1.0f, 250.0f, 2, 128, 12, 2, 14},
    {31, 3, Scheme78, 5, 1.0f, 100.0f, 3, 129, 14, 3, 15},
    {105, 0, Scheme78, 128, kNaN, 1820.0f, 5, 130, 15, 4, 22},
    {104, 0, Scheme78, 129, kNaN, 1820.0f, 5, 11, 104, 5, 72},
    {92, 1, Scheme78, 130, kNaN, 1000.0f, 6, 12, 105, 6, 73},
    {91, 1, Scheme78, 131, kNaN, 1200.0f, 7, 13, 106, 7, 248},
    {137, 4, 6, 132, kNaN, 900.0f, 8, 34, 107, 8, 249},
    {136, 5, 6, 133, kNaN, 1300.0f, 9, 15, 129, 9, 246},
    {142, 6, 6, 134, kNaN, 1760.0f, 10, 71, 131, 10, 131},
    {140, 7, 6, 135, kNaN, 1760.0f, 11, 72, 134, 11, 132},
    {131, 8, 6, 136, kNaN, 400.0f, 12, 73, 136, 12, 133},
    {138, 10, 6, 137, kNaN, 600.0f, 13, 74, 137, 13, 134},
    {129, 11, 0, 138, kNaN, 2300.0f, 14, 131, 138, 14, 136},
    {1, 11, 9, 139, kNaN, 2300.0f, 15, 134, 139, 15, 137},
    {252, 11, 10, 140, kNaN, 1000.0f, 16, 136, 140, 16, 138},
    {252, 11, 10, 141, kNaN, 1000.0f, 17, 137, 141, 17, 139},
    {252, 11, 10, None, 0, 0, 18, 142, 148, 18, 140},
    {252, 11, 10, None, 0, 0, 19, 148, 240, 19, 141},
    {252, 11, 10, None, 0, 0, 20, 138, 241, 20, 142},
    {252, 11, 10, None, 0, 0, 21, 139, 242, 21, 148},
    {252, 11, 10, None, 0, 0, 22, 140, 243, 22, 143},
    {None, None, None, None, 0, 0, None, 141, 244, 23, 241},
    {None, None, None, None, 0, 0, None, 143, 245, 24, 242},
    {None, None, None, None, 0, 0, None, 133, 246, 25, 243},
    {None, None, None, None, 0, 0, None, 132, None, 26, 105},
    {None, None, None, None, 0, 0, None, 240, None, 27, 244},
    {None, None, None, None, 0, 0, None, None, None, 28, 245},
    {None, None, None, None, 0, 0, None, None, None, None, 3},
    {None, None, None, None, 0, 0, None, None, None, None, 240},
    {None, None, None, None, 0, 0, None, None, None, None, 247},
    {None, None, None, None, 0, 0, None, None, None, None, 1},
    {None, None, None, None, 0, 0, None, None, None, None, 2},
    {None, None, None, None, 0, 0, None, None, None, None, 129},
};
// The table has 35 rows, so the indices 0 to 34 are listed and 35 to 255 take kOtherSensor.
const int kSensorRowCount = int(sizeof kSensorRows / sizeof kSensorRows[0]);
// Every index past the list.
const SensorRow kOtherSensor = {252, 11, 10, None, 0, 0, 23, 252, 252, 29, 1};

// The bytes land in host order; a caller filling a block kept most significant byte first reverses
// them afterwards. memcpy also spares the target any alignment rule.
void putFloat(uchar *bytes, float value)
{
    std::memcpy(bytes, &value, 4);
}

// The fields a store lays in: each set through here is the user's choice.
struct Edits {
    // The references point into a Pending entry, so an Edits object is good only while
    // m_recordMutex is held. The record's marks and the `fields` list have to change together:
    // confirmWritten later goes through the list, not through the marks.
    HartDeviceRecord &r;
    std::vector<FieldBytes> &fields;
    quint64 edited;
    HartHandler::Asked &asked;
    // Where set, collects the fields laid (those of one edit).
    std::vector<FieldBytes> *laid = nullptr;
    // The range test comes first because shifting a 64-bit value by 64 or more, or by a negative
    // count, is undefined. With `edited` equal to 5, on(0) and on(2) are true and on(1) is false.
    bool on(int k) const { return k >= 0 && k < 64 && (edited >> k & 1u) != 0; }
    void choose(FieldBytes field) const
    {
        r.markChosen(field);
        if (laid)
            laid->push_back(field);
        // Storing the same field again before the write must not list it twice. Offset and size
        // both have to match, so a block and a single byte inside it are kept as two entries.
        const bool known = std::any_of(fields.begin(), fields.end(), [&field](const FieldBytes &f) {
            return f.at == field.at && f.size == field.size;
        });
        if (!known)
            fields.push_back(field);
    }
    // A field that follows from the edit and from a value neither edited nor given: the
    // commands carrying it wait for the user to enter that value.
    void ask(FieldBytes field, const QString &edit, const QString &value) const
    {
        asked.fields.push_back(field);
        const QString line = QStringLiteral("«%1»: введите также «%2»").arg(edit, value);
        // Two fields can wait for one value: the sensor scheme and the Pretop 5335 block both ask
        // for the wiring, and the user reads one line for both. The field itself is recorded each
        // time, as each has its own commands to hold back.
        if (!asked.lines.contains(line))
            asked.lines << line;
    }
};

// Element k of an array field.
#define LAY_ITEM(edits, array, k, value)                                                                     \
    do {                                                                                                     \
        (edits).r.array[k] = (value);                                                                        \
        (edits).choose(RECORD_ITEM(array, k));                                                               \
    } while (false)

// Assigns and marks in one step, so a laid value cannot miss its mark. The do/while wrapper makes
// it a single statement, which lets it stand under an if without braces and be followed by else.
#define LAY(edits, member, value)                                                                            \
    do {                                                                                                     \
        (edits).r.member = (value);                                                                          \
        (edits).choose(RECORD_FIELD(member));                                                                \
    } while (false)

// The sensor-type index into the codes of every family (the inverse of the mappings
// that turn a device's code back into the index when it is read). Only the codes that
// follow from the type are laid; a code that also follows from the wiring (`wires`, 0
// when neither edited nor given) or from the cold-junction temperature (`tcjc`, null
// likewise) takes it, and is asked for when it has none. The other settings of the
// sensor go only as their own rows are edited. A type that asks for a value sends none
// of its codes until it is given: every field it lays then waits with the asked one.
void translateSensorType(const Edits &edits, uchar wtd, int wires, const float *tcjc)
{
    std::vector<FieldBytes> laid;
    // The copy shares the record, the field list and the asked list with the caller's Edits
    // through its references. Only `laid` is its own, so the fields of this type change are
    // collected apart from the other edits.
    Edits e = edits;
    e.laid = &laid;
    // The asked list may already have entries, so its growth, not its being non-empty, shows that
    // this type asked for something.
    const size_t askedBefore = e.asked.fields.size();
    HartDeviceRecord &r = e.r;
    const QString type = QStringLiteral("Тип датчика");
    const QString wiring = QStringLiteral("Схема подключения");
    const bool other = wtd >= kSensorRowCount;
    const SensorRow &row = other ? kOtherSensor : kSensorRows[wtd];
    if (row.code != None)
        LAY(e, sensorCode, uchar(row.code));
    if (row.sensorClass != None)
        LAY(e, sensorClass, uchar(row.sensorClass));
    // Type 0 with three wires gives code 12, class 2 and scheme 8; with two wires the scheme is 7.
    // Four wires lay no scheme and ask for none, while 0 means unknown and asks.
    if (row.scheme == Scheme78) {
        if (wires == 2)
            LAY(e, sensorScheme, uchar(7));
        else if (wires == 3)
            LAY(e, sensorScheme, uchar(8));
        else if (wires == 0)
            e.ask(RECORD_FIELD(sensorScheme), type, wiring);
    } else if (row.scheme != None) {
        LAY(e, sensorScheme, uchar(row.scheme));
    }
    // Index 17 is the last row with a Pretop 5335 code. Past it pCode is None, which the cast to
    // uchar would turn into 255.
    if (!other && wtd <= 17) {
        auto &p = r.pr5335SensorBlock;
        // Taken before choose() marks the whole block, of which the wiring code is a part, so it
        // speaks of the state before this edit.
        const bool wiringKnown = wires != 0 || r.given(RECORD_FIELD(pr5335SensorBlock.wiringCode));
        p.sensorCode = uchar(row.pCode);
        // Two wires give 13, three give 14 and four give 15. With 0 the byte already in the record
        // stays, and it is asked for below if it was not given.
        if (wires != 0)
            p.wiringCode = uchar(wires == 2 ? 13 : wires == 3 ? 14 : 15);
        p.extra[0] = 0;
        p.extra[1] = 0;
        // Three floats, 12 bytes, are copied over the values in host order. For type 3 they are 0,
        // 1 and 100.
        float values[3] = {0.0f, row.pValue2, row.pValue3};
        std::memcpy(&p.values, values, sizeof values);
        e.choose(RECORD_FIELD(pr5335SensorBlock));
        if (!wiringKnown)
            e.ask(RECORD_FIELD(pr5335SensorBlock), type, wiring);
    }
    if (row.t32Code != None)
        LAY(e, t32SensorBlock[0], uchar(row.t32Code));
    if (!other && wtd <= 22)
        LAY(e, t32SensorBlock[1], uchar(1));
    // Index 27 is the last row with a code here; types past the list use 252 from kOtherSensor.
    if (other || wtd <= 27) {
        uchar *b = r.pr5337SensorBlock;
        // Read before choose() marks the block below, for the same reason as the wiring code
        // above.
        const bool held = r.given(RECORD_FIELD(pr5337SensorBlock));
        b[0] = 0;
        b[1] = uchar(row.prCode);
        b[2] = 1;
        b[3] = 32;
        // Type 19 with a temperature writes it: 25.0 ends up as 41 C8 00 00. Type 19 without one
        // leaves bytes 4 to 7 as they are, and the other types clear them so that no old
        // temperature goes out with a new sensor.
        if (wtd == 19 && tcjc) {
            // The block holds the device's bytes: the value most significant byte first.
            putFloat(b + 4, *tcjc);
            reverseBytes(b + 4, 4);
        } else if (wtd != 19) {
            std::memset(b + 4, 0, 4);
        }
        e.choose(RECORD_FIELD(pr5337SensorBlock));
        // Type 19 keeps the device's temperature unless another is entered.
        if (wtd == 19 && !tcjc && !held)
            e.ask(RECORD_FIELD(pr5337SensorBlock), type, QStringLiteral("Температура ХС"));
    }
    // A type past the list fixes the whole group of in-house settings, not just the code.
    // WriteParamAction skips the user's own rows for these settings when the type is above 25, so
    // what is laid here is not overwritten there. Types 26 to 34 lay nothing in this group.
    if (other) {
        LAY(e, inHouseSensorCode, uchar(252));
        LAY(e, inHousePvCode, uchar(0));
        LAY(e, inHouseSensorByte1, uchar(1));
        LAY(e, cjcMode, uchar(3));
        LAY(e, inHouseSensorByte3, uchar(32));
        LAY(e, cjcTemperature, 0.0f);
    } else if (wtd <= 25) {
        LAY(e, inHouseSensorCode, uchar(row.inHouseCode));
    }
    if (row.rosemountCode != None)
        LAY(e, rosemountSensorBlock[0], uchar(row.rosemountCode));
    LAY(e, tmt82SensorBlock.head[2], uchar(row.tmt82Code));
    // Once something was asked, the fields already laid join the asked ones. Type 0 without a
    // known wiring thus holds back its code and class together with the scheme, and the device
    // does not get half of a sensor type.
    if (e.asked.fields.size() > askedBefore)
        e.asked.fields.insert(e.asked.fields.end(), laid.begin(), laid.end());
}

// Unit codes come as numbers: only a finite value within 16 bits is a code.
bool unitFrom(double value, uchar *unit)
{
    // The bounds are those of truncation towards zero: -32768.9 and 65535.9 still pass, -32769 and
    // 65536 do not. The check also keeps the conversion to int defined. Only the low byte is kept,
    // so 57.0 gives 57 and 300 gives 44. On false, `*unit` is left untouched.
    if (!std::isfinite(value) || value <= -32769.0 || value >= 65536.0)
        return false;
    *unit = uchar(int(std::trunc(value)) & 0xFF);
    return true;
}

// The bytes of a packed text field: those given, packed spaces after them.
void copyPacked(uchar *field, int size, const QByteArray &bytes)
{
    // Four spaces of six bits each, 100000 four times, fill exactly these three bytes. The pattern
    // is picked by the position in the field, so it lines up when the given text ends on a
    // three-byte group: 3 bytes given for a field of 6 are followed by 82 08 20. Bytes beyond the
    // field's size are dropped.
    static const uchar spaces[3] = {0x82, 0x08, 0x20};
    for (int i = 0; i < size; ++i)
        field[i] = i < bytes.size() ? uchar(bytes.at(i)) : spaces[i % 3];
}

// The names the user knows the written fields by, for the line that tells a value the
// device did not take.
QString writtenName(FieldBytes f)
{
    // Matched by offset and size together, so a field laid as part of a larger block needs an
    // entry of its own extent. One without an entry gives an empty name, and writtenDiffers then
    // shows the values alone.
    static const struct {
        FieldBytes field;
        const char *name;
    } names[] = {
        {RECORD_FIELD(damping), "Время демпфирования"},
        {RECORD_FIELD(lowerRangeValue), "Нижний предел"},
        {RECORD_FIELD(upperRangeValue), "Верхний предел"},
        {RECORD_FIELD(rangeUnit), "Единицы измерения PV"},
        {RECORD_FIELD(transferFunction), "Передаточная функция"},
        {RECORD_FIELD(sensorType), "Тип датчика"},
        {RECORD_FIELD(sensorWires), "Схема подключения"},
        {RECORD_FIELD(lineResistance), "Сопротивление линии"},
        {RECORD_FIELD(cjcTemperature), "Температура ХС"},
        {RECORD_FIELD(cjcMode), "Компенсация ХС"},
        {RECORD_FIELD(loopCurrentMode), "Режим токов.петли"},
        // The masks: one byte of several rows, named as their group is.
        {RECORD_FIELD(inHouseCmd129Block.flag), "Маска сигнализации аналогового выхода"},
        {RECORD_FIELD(dav10shCmd187Byte), "Маска сигнализации аналогового выхода"},
        {RECORD_FIELD(veyaCmd136Block.tail), "Маска сигнализации дискретного выхода"},
    };
    for (const auto &n : names) {
        if (n.field.at == f.at && n.field.size == f.size)
            return QString::fromUtf8(n.name);
    }
    return QString();
}

QString fieldText(const HartDeviceRecord &r, FieldBytes f)
{
    // The offsets count from the HartDeviceFields base, so the record is cast to that base before
    // its bytes are addressed. The other functions that use FieldBytes offsets do the same.
    const auto *bytes = reinterpret_cast<const uchar *>(static_cast<const HartDeviceFields *>(&r)) + f.at;
    if (f.size == 1)
        return QString::number(bytes[0]);
    // A field of four bytes is shown as a float with up to seven digits. If it is not finite it
    // falls through to the hex form, as fields of other sizes do.
    if (f.size == 4) {
        float value;
        std::memcpy(&value, bytes, 4);
        if (std::isfinite(value))
            return numberLocale().toString(double(value), 'g', 7);
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), int(f.size)).toHex(' '));
}

// The line for a written field the device reports otherwise; empty when it took it.
QString writtenDiffers(const HartDeviceRecord &written, const HartDeviceRecord &read, FieldBytes f)
{
    const auto *a = reinterpret_cast<const uchar *>(static_cast<const HartDeviceFields *>(&written));
    const auto *b = reinterpret_cast<const uchar *>(static_cast<const HartDeviceFields *>(&read));
    // Compares bytes, not numbers: equal NaN patterns count as taken, while a float that differs
    // in its last bit counts as different.
    if (std::memcmp(a + f.at, b + f.at, f.size) == 0)
        return QString();
    const QString name = writtenName(f);
    const QString values =
        QStringLiteral("записано %1, прибор сообщает %2").arg(fieldText(written, f), fieldText(read, f));
    return name.isEmpty() ? values : QStringLiteral("«%1»: %2").arg(name, values);
}

} // namespace

// ---- published, pending ----

HartDeviceRecord HartHandler::stored(StoreKind kind) const
{
    // Returns a copy built under the lock, so the caller can read it without holding anything.
    // Where a field is chosen the pending value shows, elsewhere the published one.
    QMutexLocker lock(&m_recordMutex);
    HartDeviceRecord r = *m_published;
    r.layChosen(m_pending[kind].record);
    return r;
}

// Takes no lock, so the caller must hold m_recordMutex, and for as long as it uses the returned
// reference.
HartDeviceRecord &HartHandler::pendingFor(StoreKind kind)
{
    Pending &p = m_pending[kind];
    // Starting from the published record and laying the earlier choices over it keeps the unedited
    // fields at the latest read, while edits from a previous store that still wait are not lost.
    // p.fields needs no change, since the same choices survive.
    HartDeviceRecord fresh = *m_published;
    fresh.layChosen(p.record);
    p.record = fresh;
    return p.record;
}

void HartHandler::layPending(StoreKind kind)
{
    // The lock covers the whole hand-over, so a slot storing at the same time lands either wholly
    // in this write or wholly in the next one.
    QMutexLocker lock(&m_recordMutex);
    Pending &p = m_pending[kind];
    m_record->layChosen(p.record);
    // What the store asked for is told by this write, once.
    m_asked = p.asked;
    // Emptied after the copy, so a later write does not repeat the request for a value.
    p.asked = Asked();
    // The choices go with this write and end with it: the read after it shows what the
    // device holds, and a later write sends only what is chosen since.
    m_written.record.layChosen(p.record);
    // Tells confirmWritten which pending entry takes back the fields that were not sent.
    m_written.kind = kind;
    for (const FieldBytes &f : p.fields)
        m_written.fields.push_back(f);
    // Comes last because p.record is the source of both overlays above. Resetting it from the
    // published record drops the choices, and the list is cleared with them to stay in step.
    p.record = *m_published;
    p.fields.clear();
}

void HartHandler::publishRead(unsigned choice)
{
    QStringList differ;
    QString found;
    bool endable = false;
    {
        QMutexLocker lock(&m_recordMutex);
        // The caller passes the value of m_choices its read belongs to. If the counter has moved
        // on since, the result is dropped before it can touch the published or the pending
        // records.
        if (choice != m_choices)
            return;
        *m_published = *m_record;
        found = noteFoundStates(choice, &endable);
        // A value written that the device gives back otherwise is told once.
        for (const FieldBytes &f : m_written.confirmed) {
            // A field the device did not give in this read has nothing to be compared with and is
            // passed over.
            if (!m_published->given(f))
                continue;
            const QString line = writtenDiffers(m_written.record, *m_published, f);
            if (!line.isEmpty() && !differ.contains(line))
                differ << line;
        }
        // Cleared once compared, so the next read does not tell the same difference again.
        m_written = Written();
        // Choices made since the write (or while it waited) stay until their own write.
        for (Pending &p : m_pending) {
            // The same rebasing as in pendingFor, done for each request kind: unedited fields move
            // to the new read and choices stay on top.
            HartDeviceRecord fresh = *m_published;
            fresh.layChosen(p.record);
            p.record = fresh;
        }
    }
    // What the device was found in may be ended at once, or at the next choice or exit.
    if (endable)
        EngineReports::offer(found, [this, choice] { endFoundStates(choice); });
    else if (!found.isEmpty())
        differ.prepend(found);
    // States that cannot be ended at once stand as the first line, before the differing values, so
    // one message carries both.
    if (!differ.isEmpty())
        EngineReports::showError(differ.join(QLatin1Char('\n')));
}

// Sorts each written field into one of three ends. An answered one is kept for the comparison in
// publishRead; one that was not sent goes back to its pending record as a choice; one sent without
// an answer is dropped, as is an unsent one the user has chosen again meanwhile.
void HartHandler::confirmWritten(const WriteGate &gate)
{
    auto among = [](const FieldBytes &f, const std::vector<FieldBytes> &list) {
        return std::any_of(list.begin(), list.end(), [&f](const FieldBytes &s) {
            // Half-open ranges that share a byte count as a match, because a command may carry a
            // whole block while the edit covers one byte of it. Offset 4 with size 4 meets offset
            // 7 with size 2, but not offset 8 with size 1.
            return f.at < s.at + s.size && s.at < f.at + f.size;
        });
    };
    QMutexLocker lock(&m_recordMutex);
    Pending &p = m_pending[m_written.kind];
    const auto *from =
        reinterpret_cast<const uchar *>(static_cast<const HartDeviceFields *>(&m_written.record));
    auto *to = reinterpret_cast<uchar *>(static_cast<HartDeviceFields *>(&p.record));
    for (const FieldBytes &f : m_written.fields) {
        if (among(f, gate.answeredFields())) {
            // Fields are tested against the answered list first, so one carried by an answered
            // command is confirmed even if another command with it got no answer.
            m_written.confirmed.push_back(f);
        } else if (!among(f, gate.sentFields()) && !p.record.chosen(f)) {
            // The pending record was reset when the write was laid, so the value is copied back
            // from m_written. The mark and the list entry have to return with it, or the next
            // write would not treat it as a choice.
            std::memcpy(to + f.at, from + f.at, f.size);
            p.record.markChosen(f);
            p.fields.push_back(f);
        }
    }
    // Leaves nothing to sort a second time; the confirmed list stays until publishRead has used
    // it.
    m_written.fields.clear();
}

// Takes no lock, though the members it resets are used under m_recordMutex elsewhere, so the
// caller has to hold it. Clearing m_written as well leaves the next publishRead no old values to
// compare with the device's.
void HartHandler::forgetChoices()
{
    for (Pending &p : m_pending) {
        p.record = *m_published;
        p.fields.clear();
        p.asked = Asked();
    }
    m_written = Written();
    readSensorArg = 0;
}

// Lays the single value straight into the working record, without a pending record or m_written.
// It is therefore not among the fields confirmWritten returns or publishRead compares.
void HartHandler::layWriteOne()
{
    QMutexLocker lock(&m_recordMutex);
    // An unedited request leaves the record and its marks alone.
    if (!m_writeOneEdited)
        return;
    HartDeviceRecord &r = *m_record;
    const int k = writeOneParamKind.load();
    const double value = m_writeOneValue;
    uchar unit = 0;
    if (k == 1) {
        r.lowerRangeValue = float(value);
        r.markChosen(RECORD_FIELD(lowerRangeValue));
    } else if (k == 2) {
        r.upperRangeValue = float(value);
        r.markChosen(RECORD_FIELD(upperRangeValue));
    } else if (k >= 3 && k <= 5 && unitFrom(value, &unit)) {
        r.rangeUnit = unit;
        r.markChosen(RECORD_FIELD(rangeUnit));
    } else if (k == 6 && unitFrom(value, &unit)) {
        r.deltabarUnitCode = unit;
        r.markChosen(RECORD_FIELD(deltabarUnitCode));
    }
}

// ---- stores ----

void HartHandler::WriteParamAction(float wdown, float wupper, float wdempf, uchar wtd, uchar wshem, float wrl,
                                   uchar wpf, uchar wuncod, float wlosens, float whisens, float wminspan,
                                   float wrc0, uchar wpvs, uchar wsencon, float wtcjc, uchar wcjc, float wr1,
                                   float wr2, float wrcjc, float wkbd_r0, float wkbd_a, float wkbd_b,
                                   float wkbd_c, uchar wsaf_prof, uchar winp_diag, uchar wcorr_diag,
                                   uchar wline_diag, uchar wads_rate, uchar wsvs, uchar wtvs, uchar wqvs,
                                   float whfv, float whlv, float wllv, float wcofv, float whistfv,
                                   float wpmin, float wpmax, float wsplowpr, float wsphighpr, uchar wspuncod,
                                   float wspatmp, float wspdempf, uchar wsphlsel, uchar wspagsel,
                                   float wadc_porog, uchar wadc_filter, uchar wopensens_holdoff,
                                   quint64 edited)
{
    {
        QMutexLocker lock(&m_recordMutex);
        Pending &pending = m_pending[StoreParam];
        // Requests from an earlier store are dropped, since the values may have been entered by
        // now; what is still lacking is asked for again below. The chosen fields themselves are
        // kept.
        pending.asked = Asked();
        // Bit k of `edited` belongs to argument k counted from 0: wdown is bit 0 and
        // wopensens_holdoff is bit 47. A new argument put in the middle would shift the bits after
        // it.
        const Edits e{pendingFor(StoreParam), pending.fields, edited, pending.asked};
        // The same record the LAY lines write to, so a sensor type laid below is what the later
        // tests of r.sensorType see.
        HartDeviceRecord &r = e.r;
        const bool sitrans = r.isModel(ModelSitransPDs);
        const bool tmt82 = r.isModel(ModelTmt82);
        const bool eja = r.isModel(ModelEja);
        if (e.on(0))
            LAY(e, lowerRangeValue, wdown);
        if (e.on(1))
            LAY(e, upperRangeValue, wupper);
        if (e.on(2))
            LAY(e, damping, wdempf);
        if (e.on(3))
            LAY(e, sensorType, wtd);
        // List position 0 means two wires and 1 means three; anything else counts as four.
        const uchar wires = wshem == 0 ? 2 : wshem == 1 ? 3 : 4;
        if (e.on(4)) {
            LAY(e, sensorWires, wires);
            LAY(e, t32SensorBlock[2], wires);
        }
        // The family codes follow a sensor type or wiring the user chose, for a type that
        // is the device's or the user's: a type never read would bring codes of its own.
        if ((e.on(3) || e.on(4)) && r.given(RECORD_FIELD(sensorType))) {
            // An edited wiring wins, then the device's own; 0 tells translateSensorType that
            // neither exists. If only the type is edited to 0 and the device gave three wires, the
            // scheme becomes 8.
            const int known = e.on(4) ? wires : r.given(RECORD_FIELD(sensorWires)) ? r.sensorWires : 0;
            // The temperature is passed only when its row was edited; null makes type 19 keep the
            // device's value or ask for one.
            translateSensorType(e, r.sensorType, known, e.on(14) ? &wtcjc : nullptr);
        }
        // The in-house sensor settings of a listed type follow their own rows.
        if (r.sensorType <= 25) {
            if (e.on(12))
                LAY(e, inHousePvCode, wpvs);
            if (e.on(13))
                LAY(e, inHouseSensorByte1, uchar(wsencon == 1 ? 240 : 1));
            if (e.on(14)) {
                // Byte 3 of the temperature's command goes as the device gave it, else as
                // its fixed start value.
                if (!r.given(RECORD_FIELD(inHouseSensorByte3)))
                    LAY(e, inHouseSensorByte3, uchar(32));
                LAY(e, cjcTemperature, wtcjc);
            }
            if (e.on(15))
                LAY(e, cjcMode, wcjc);
        }
        // Needed when the temperature is edited on a device already set to type 19, where
        // translateSensorType does not run. If both ran, they write the same four bytes.
        if (e.on(14) && r.sensorType == 19) {
            // The block holds the device's bytes: the value most significant byte first.
            putFloat(r.pr5337SensorBlock + 4, wtcjc);
            reverseBytes(r.pr5337SensorBlock + 4, 4);
            e.choose(RECORD_FIELD(pr5337SensorBlock));
        }
        // One row feeds two fields, which have to stay equal.
        if (e.on(5)) {
            LAY(e, lineResistance, wrl);
            LAY(e, lineResistanceExt, wrl);
        }
        if (e.on(6))
            LAY(e, transferFunction, wpf);
        // A range typed is in the unit the page shows (the PV's, as the device gave it)
        // when the device did not give the range's own.
        if ((e.on(0) || e.on(1)) && !e.on(7) && !r.given(RECORD_FIELD(rangeUnit)) &&
            r.given(RECORD_FIELD(pvUnit)))
            LAY(e, rangeUnit, r.pvUnit);
        // Rows whose meaning depends on the family start here. On ModelSitransPDs the arguments
        // wuncod, wspuncod, wcjc and wsencon carry the units of dynamic variables 0, 1, 2 and 3,
        // that is bits 7, 40, 15 and 13, in addition to their usual fields.
        if (e.on(7)) {
            LAY(e, rangeUnit, wuncod);
            // The TMT82's unit, but for its sensor type 30.
            if (r.sensorType != 30)
                LAY(e, tmt82SensorBlock.head[0], wuncod);
            if (sitrans)
                LAY(e, dynamicVariables[0].unit, wuncod);
        }
        // On ModelDav30M edits of the sensor limits and the minimum span are not laid, so the
        // fields keep what the device gave.
        if (!r.isModel(ModelDav30M)) {
            if (e.on(8))
                LAY(e, lowerSensorLimit, wlosens);
            if (e.on(9))
                LAY(e, upperSensorLimit, whisens);
            if (e.on(10))
                LAY(e, minimumSpan, wminspan);
        }
        if (e.on(11))
            LAY(e, sensorR0, wrc0);
        if (e.on(12))
            LAY(e, pvCode, wpvs);
        if (e.on(13) && sitrans)
            LAY(e, dynamicVariables[3].unit, wsencon);
        if (e.on(14) && tmt82)
            LAY(e, tmt82Param6160, wtcjc);
        // The EJA and Deltabar fields are laid without a model test, beside cjcMode above, while
        // the Sitrans and TMT82 ones are laid just for their model.
        if (e.on(15)) {
            LAY(e, ejaBlock.tail[2], wcjc);
            LAY(e, deltabarUnitCode, wcjc);
            if (sitrans)
                LAY(e, dynamicVariables[2].unit, wcjc);
            if (tmt82)
                LAY(e, tmt82Param6159, wcjc);
        }
        if (e.on(16))
            LAY(e, resistanceR1, wr1);
        if (e.on(17))
            LAY(e, resistanceR2, wr2);
        if (e.on(18))
            LAY(e, resistanceCjc, wrcjc);
        if (e.on(19))
            LAY(e, cvdR0, wkbd_r0);
        if (e.on(20))
            LAY(e, cvdA, wkbd_a);
        if (e.on(21))
            LAY(e, cvdB, wkbd_b);
        if (e.on(22))
            LAY(e, cvdC, wkbd_c);
        if (e.on(23))
            LAY(e, inHouseDiagBlock.safetyProfile, wsaf_prof);
        if (e.on(24))
            LAY(e, inHouseDiagBlock.inputDiagnostics, winp_diag);
        if (e.on(25))
            LAY(e, inHouseDiagBlock.corrosionDiagnostics, wcorr_diag);
        if (e.on(26))
            LAY(e, inHouseDiagBlock.lineDiagnostics, wline_diag);
        if (e.on(27))
            LAY(e, inHouseDiagBlock.adcRate, wads_rate);
        if (e.on(28))
            LAY(e, svCode, wsvs);
        if (e.on(29))
            LAY(e, tvCode, wtvs);
        if (e.on(30))
            LAY(e, qvCode, wqvs);
        if (e.on(31))
            LAY(e, hfv, whfv);
        if (e.on(32))
            LAY(e, hlv, whlv);
        if (e.on(33))
            LAY(e, llv, wllv);
        if (e.on(34)) {
            // On the TMT82 this row goes to a field of its own instead of the common one, and so
            // does the next row. Elsewhere the TMT82 fields are not marked.
            if (tmt82)
                LAY(e, tmt82Param6154, wcofv);
            else
                LAY(e, cofv, wcofv);
        }
        if (e.on(35)) {
            if (tmt82)
                LAY(e, tmt82Param6158, whistfv);
            else
                LAY(e, histfv, whistfv);
        }
        if (e.on(36))
            LAY(e, pmin, wpmin);
        if (e.on(37))
            LAY(e, pmax, wpmax);
        if (e.on(38))
            LAY(e, spLowRange, wsplowpr);
        if (e.on(39))
            LAY(e, spHighRange, wsphighpr);
        if (e.on(40)) {
            LAY(e, spUnit, wspuncod);
            LAY(e, ejaBlock.tail[1], wspuncod);
            if (sitrans)
                LAY(e, dynamicVariables[1].unit, wspuncod);
        }
        if (e.on(41))
            LAY(e, spAtmPressure, wspatmp);
        if (e.on(42))
            LAY(e, spDamping, wspdempf);
        if (e.on(43))
            LAY(e, spHighLowSelect, wsphlsel);
        if (e.on(44))
            LAY(e, spAbsGaugeSelect, wspagsel);
        // The EJA keeps this value and the filter in its own block, so on that model the common
        // ADC fields stay unmarked.
        if (e.on(45)) {
            if (eja)
                LAY(e, ejaBlock.values[2], wadc_porog);
            else
                LAY(e, adcThreshold, wadc_porog);
        }
        if (e.on(46)) {
            if (eja)
                LAY(e, ejaBlock.tail[0], wadc_filter);
            else
                LAY(e, adcFilter, wadc_filter);
        }
        if (e.on(47))
            LAY(e, openSensorHoldoff, wopensens_holdoff);
    }
    // Raised after the lock's block has closed and the edits are complete, so the worker that sees
    // the flag finds the whole store.
    raiseRequest(flag_WriteParam);
}

// Shares the StoreParam record and the request flag with WriteParamAction but numbers its bits
// differently: 0 to 3 are the variable codes, 4 to 7 the units and 8 to 11 the limits, span and
// damping.
void HartHandler::WriteParamActionQEX(uchar wPV, uchar wSV, uchar wTV, uchar wQV, uchar wPVcod, uchar wSVcod,
                                      uchar wTVcod, uchar wQVcod, float whisens, float wlosens,
                                      float wminspan, float wdempf, quint64 edited)
{
    {
        QMutexLocker lock(&m_recordMutex);
        Pending &pending = m_pending[StoreParam];
        pending.asked = Asked();
        const Edits e{pendingFor(StoreParam), pending.fields, edited, pending.asked};
        const uchar codes[4] = {wPV, wSV, wTV, wQV};
        for (int k = 0; k < 4; ++k) {
            if (e.on(k))
                LAY_ITEM(e, flowVariableCodes, k, codes[k]);
        }
        // The first unit goes to pvUnit, while the other three go to dynamic variables 1 to 3.
        if (e.on(4))
            LAY(e, pvUnit, wPVcod);
        const uchar units[3] = {wSVcod, wTVcod, wQVcod};
        for (int k = 1; k < 4; ++k) {
            if (e.on(4 + k)) {
                e.r.dynamicVariables[k].unit = units[k - 1];
                // The slot index is known only at run time, so the offset is worked out from slot
                // 0: the unit of slot 2 lies two slot sizes further on. The size is 1 because the
                // unit is a single byte.
                const FieldBytes unit0 = RECORD_FIELD(dynamicVariables[0].unit);
                e.choose(FieldBytes{unit0.at + size_t(k) * sizeof(DeviceVariableSlot), 1});
            }
        }
        // The upper limit comes first here, at bit 8, and the lower at bit 9; WriteParamAction has
        // them the other way round.
        if (e.on(8))
            LAY(e, upperSensorLimit, whisens);
        if (e.on(9))
            LAY(e, lowerSensorLimit, wlosens);
        if (e.on(10))
            LAY(e, minimumSpan, wminspan);
        if (e.on(11))
            LAY(e, damping, wdempf);
    }
    raiseRequest(flag_WriteParam);
}

// Lays its fields into the same pending record as WriteParamAction but raises no request. They
// wait there until a StoreParam request is served, so to go out with a given write it has to be
// called before the slot that raises the flag.
void HartHandler::WriteParamAction_dav20h(uchar wtypesens, uchar wcodesens, float wmintemp, float wmaxtemp,
                                          uchar wclassaccur1, uchar wclassaccur2, uchar wclassaccur3,
                                          uchar wclassaccur4, float wpoffset, uchar wpolarcam,
                                          float wppikabsmin, float wppikabsmax, float wppikusermin,
                                          float wppikusermax, float wppiktsensabsmin, float wppiktsensabsmax,
                                          float wppiktdevabsmin, quint64 edited)
{
    QMutexLocker lock(&m_recordMutex);
    const Edits e{pendingFor(StoreParam), m_pending[StoreParam].fields, edited, m_pending[StoreParam].asked};
    if (e.on(0))
        LAY(e, dav20hConfig.bytes[0], wtypesens);
    if (e.on(1))
        LAY(e, dav20hConfig.bytes[2], wcodesens);
    if (e.on(2))
        LAY(e, dav20hConfig.minTemperature, wmintemp);
    if (e.on(3))
        LAY(e, dav20hConfig.maxTemperature, wmaxtemp);
    // Bits 4 to 7 select the classes one by one, so an unedited class keeps the device's byte.
    const uchar classes[4] = {wclassaccur1, wclassaccur2, wclassaccur3, wclassaccur4};
    for (int k = 0; k < 4; ++k) {
        if (e.on(4 + k))
            LAY_ITEM(e, dav20hAccuracyClasses, k, classes[k]);
    }
    if (e.on(8))
        LAY(e, dav20hPressureOffset, wpoffset);
    if (e.on(9))
        LAY(e, dav20hChamberPolarity, wpolarcam);
    // The order here is the order of dav20hPeakLimits, and entry k answers to bit 10 + k:
    // wppiktdevabsmin is entry 6 and bit 16.
    const float peaks[7] = {wppikabsmin,      wppikabsmax,      wppikusermin,   wppikusermax,
                            wppiktsensabsmin, wppiktsensabsmax, wppiktdevabsmin};
    for (int k = 0; k < 7; ++k) {
        if (e.on(10 + k))
            LAY_ITEM(e, dav20hPeakLimits, k, peaks[k]);
    }
}

void HartHandler::WriteOneParamAction(uchar k, double parval, quint64 edited)
{
    uchar unit = 0;
    // Checked before anything changes, so a refused unit leaves an earlier request intact. Kinds 1
    // and 2 are plain range values and need no such check. A value that was not edited passes,
    // since layWriteOne will not use it.
    if ((edited & 1u) && k >= 3 && k <= 6 && !unitFrom(parval, &unit)) {
        // No unit code: nothing is stored and nothing is written.
        qWarning("HART: unit value %g is no unit code", parval);
        return;
    }
    // Under the lock the worker clears a served request under.
    QMutexLocker lock(&m_recordMutex);
    // There is room for one request: a second call before the worker serves the first replaces its
    // value, kind and edited mark. The flag is raised inside the lock, unlike in WriteParamAction,
    // so the four change as one step for the worker.
    m_writeOneValue = parval;
    m_writeOneEdited = (edited & 1u) != 0;
    writeOneParamKind = k;
    raiseRequest(flag_WriteOneParam);
}

void HartHandler::WriteCurentAction(float a1, float a2, float a3, float a4, uchar a5, float a6, uchar a7,
                                    uchar a8, uchar a9, uchar a10, uchar a11, uchar a12, float a13, float a14,
                                    float a15, float a16, uchar a17, uchar a18, uchar a19, uchar a20,
                                    float a21, float a22, float a23, uchar a24, float a25, float a26,
                                    uchar a27, uchar a28, uchar a29, uchar a30, uchar a31, uchar a32,
                                    float a33, float a34, uchar a35, uchar a36, quint64 edited)
{
    // Without a chosen device nothing is stored and no request is raised.
    if (!deviceChosen())
        return;
    {
        QMutexLocker lock(&m_recordMutex);
        const Edits e{pendingFor(StoreCurent), m_pending[StoreCurent].fields, edited,
                      m_pending[StoreCurent].asked};
        HartDeviceRecord &r = e.r;
        const bool dav10sh = r.isModel(ModelDav10Sh);
        // Argument n is bit n - 1.
        auto on = [&e](int n) { return e.on(n - 1); };
        // The first four arguments run backwards through the Dav10Sh block: a1 is value 3, a2
        // value 2, a3 value 1 and a4 value 0. The in-house fields are marked on each model, the
        // Dav10Sh ones only on that model.
        if (on(1)) {
            LAY(e, inHouseCmd129Block.v1, a1);
            if (dav10sh)
                LAY(e, dav10shCmd128Block.values[3], a1);
        }
        if (on(2)) {
            LAY(e, inHouseCmd129Block.v2, a2);
            if (dav10sh)
                LAY(e, dav10shCmd128Block.values[2], a2);
        }
        // The two output limits are also stored in reverse: a3 is entry 1 and a4 is entry 0.
        if (on(3)) {
            LAY(e, inHouseCmd129Block.v4, a3);
            LAY(e, outputLimits[1], a3);
            if (dav10sh)
                LAY(e, dav10shCmd128Block.values[1], a3);
        }
        if (on(4)) {
            LAY(e, inHouseCmd129Block.v5, a4);
            LAY(e, outputLimits[0], a4);
            if (dav10sh)
                LAY(e, dav10shCmd128Block.values[0], a4);
        }
        if (on(5)) {
            LAY(e, inHouseCmd129Block.head[2], a5);
            LAY(e, outputOption, a5);
            if (dav10sh)
                LAY(e, dav10shCmd128Block.head[1], a5);
        }
        if (on(6))
            LAY(e, inHouseCmd129Block.v3, a6);
        // A loop current mode the user picked is a choice and is sent, read or not.
        if (on(7))
            LAY(e, loopCurrentMode, a7);
        if (on(8)) {
            LAY(e, inHouseCmd129Block.flag, a8);
            if (dav10sh)
                LAY(e, dav10shCmd187Byte, a8);
        }
        // One row with two targets: the Dav10Sh takes it as its NAMUR mode, and other models as
        // the first byte of the Veya block.
        if (on(9)) {
            if (dav10sh)
                LAY(e, namurMode, a9);
            else
                LAY(e, veyaCmd136Block.head[0], a9);
        }
        if (on(10)) {
            LAY(e, veyaCmd136Block.head[1], a10);
            LAY(e, dav30mSet1.tail[1], a10);
        }
        if (on(11)) {
            LAY(e, veyaCmd136Block.head[2], a11);
            LAY(e, dav30mSet1.tail[0], a11);
        }
        if (on(12)) {
            LAY(e, veyaCmd136Block.head[3], a12);
            LAY(e, dav30mSet1.code, a12);
        }
        const float set1[3] = {a13, a14, a15};
        for (int k = 0; k < 3; ++k) {
            // Each value is laid into the Veya block and the Dav30M set alike, without a model
            // test, so the two stay equal. The fourth Veya value has no counterpart and is laid
            // alone below.
            if (on(13 + k)) {
                LAY_ITEM(e, veyaCmd136Block.values, k, set1[k]);
                LAY_ITEM(e, dav30mSet1.values, k, set1[k]);
            }
        }
        if (on(16))
            LAY(e, veyaCmd136Block.values[3], a16);
        if (on(17))
            LAY(e, veyaCmd136Block.tail, a17);
        if (on(18))
            LAY(e, dav30mSet2.tail[1], a18);
        if (on(19))
            LAY(e, dav30mSet2.tail[0], a19);
        if (on(20))
            LAY(e, dav30mSet2.code, a20);
        const float set2[3] = {a21, a22, a23};
        for (int k = 0; k < 3; ++k) {
            if (on(21 + k))
                LAY_ITEM(e, dav30mSet2.values, k, set2[k]);
        }
        if (on(24))
            LAY(e, dav20hCmd174Block.code, a24);
        if (on(25))
            LAY(e, dav20hCmd174Block.value, a25);
        if (on(26))
            LAY(e, dav20hCmd147Value, a26);
        // List position 0 becomes code 1 and position 1 becomes code 3. Another position, or a
        // model other than the two tested, lays nothing.
        if (on(27) && a27 <= 1) {
            const uchar outputType = a27 == 0 ? 1 : 3;
            if (r.isModel(ModelDav20H))
                LAY(e, outputIsCurrent, outputType);
            else if (dav10sh)
                LAY(e, dav10shCmd128Block.head[0], outputType);
        }
        if (on(28))
            LAY(e, dav20hCmd132Block[0], a28);
        if (on(29))
            LAY(e, dav20hCmd132Block[1], a29);
        if (on(30))
            LAY(e, dav20hCmd134Block[0], a30);
        if (on(31))
            LAY(e, dav20hCmd134Block[1], a31);
        if (on(32))
            LAY(e, ejxCmd183Block[0], a32);
        // The block holds these two in the opposite order to the arguments: a33 is value 1 and a34
        // value 0.
        if (on(33))
            LAY(e, ejxCmd130Block.values[1], a33);
        if (on(34))
            LAY(e, ejxCmd130Block.values[0], a34);
        if (on(35))
            LAY(e, ejxCmd183Block[1], a35);
        if (on(36))
            LAY(e, ejxCmd183Block[2], a36);
    }
    raiseRequest(flag_WriteCurent);
}

void HartHandler::WriteSensorAction(float alarm1, float alarm2, float alarm3, double lowerTrim,
                                    double upperTrim, ushort password, uchar byte1, uchar byte2, float v1,
                                    float v2, float v3, float v4, float v5, float v6, float v7, float v8,
                                    float v9, float v10, float v11, float v12, float v13, float v14,
                                    float v15, float v16, double deltabar77, double deltabar76,
                                    quint64 edited)
{
    if (!deviceChosen())
        return;
    // Set by the branch of a model this request serves; on other models the slot ends without
    // raising the flag.
    bool raise = false;
    bool wrongPassword = false;
    {
        QMutexLocker lock(&m_recordMutex);
        const Edits e{pendingFor(StoreSensor), m_pending[StoreSensor].fields, edited,
                      m_pending[StoreSensor].asked};
        HartDeviceRecord &r = e.r;
        // The bits follow the arguments: alarms 0 to 2, trims 3 and 4, the two bytes 6 and 7, the
        // sixteen values 8 to 23, and the Deltabar values 24 and 25. Bit 5 is the place of the
        // password, which is compared and not laid.
        if (r.isModel(ModelDav20H) || r.isModel(ModelBeryl22) || r.isModel(ModelTorvel100) ||
            r.isModel(ModelDav10Sh) || r.isModel(ModelDav10H) || r.isModel(ModelWikaT32)) {
            const float alarms[3] = {alarm1, alarm2, alarm3};
            for (int k = 0; k < 3; ++k) {
                if (e.on(k))
                    LAY_ITEM(e, alarmCurrents, k, alarms[k]);
            }
            if (e.on(3))
                LAY(e, trimLowerValue, float(lowerTrim));
            if (e.on(4))
                LAY(e, trimUpperValue, float(upperTrim));
            raise = true;
        }
        if (r.isModel(ModelPx0612M3H)) {
            // The first byte the device reported is the low byte of the password.
            if (password == qFromLittleEndian(r.servicePassword)) {
                if (e.on(6))
                    LAY(e, inHouseCmd152Block.head[0], byte1);
                if (e.on(7))
                    LAY(e, inHouseCmd152Block.head[1], byte2);
                const float values[16] = {v1, v2,  v3,  v4,  v5,  v6,  v7,  v8,
                                          v9, v10, v11, v12, v13, v14, v15, v16};
                for (int k = 0; k < 16; ++k) {
                    if (e.on(8 + k))
                        LAY_ITEM(e, inHouseCmd152Block.values, k, values[k]);
                }
                raise = true;
            } else {
                wrongPassword = true;
            }
        }
        // The EJA uses the same trim and byte2 arguments for its own block, with the upper value
        // at index 0 and the lower at index 1.
        if (r.isModel(ModelEja)) {
            if (e.on(7))
                LAY(e, ejaBlock.code, byte2);
            if (e.on(3))
                LAY(e, ejaBlock.values[1], float(lowerTrim));
            if (e.on(4))
                LAY(e, ejaBlock.values[0], float(upperTrim));
            raise = true;
        }
        if (r.isModel(ModelDeltabarS)) {
            if (e.on(24))
                LAY(e, deltabarValue77, float(deltabar77));
            if (e.on(25))
                LAY(e, deltabarValue76, float(deltabar76));
            raise = true;
        }
    }
    // Shown after the lock's block has closed, so the worker is not kept from the record while the
    // user is being told.
    if (wrongPassword)
        EngineReports::showMessageBox(QStringLiteral("Неверный пароль!"), QStringLiteral("Пароль неверен!"));
    if (raise)
        raiseRequest(flag_WriteSensor);
}

void HartHandler::WriteAction(QByteArray tag, uchar day, uchar month, uchar year, QByteArray descriptor,
                              QByteArray message, QString longTag, uchar responsePreambles, quint64 edited)
{
    {
        QMutexLocker lock(&m_recordMutex);
        const Edits e{pendingFor(StoreInfo), m_pending[StoreInfo].fields, edited, m_pending[StoreInfo].asked};
        HartDeviceRecord &r = e.r;
        // The tag, descriptor and message arrive already packed. copyPacked fills the whole field,
        // so no end of a longer old text stays behind a shorter new one.
        if (e.on(0)) {
            copyPacked(r.tag, int(sizeof r.tag), tag);
            e.choose(RECORD_FIELD(tag));
        }
        const uchar dayMonthYear[3] = {day, month, year};
        for (int k = 0; k < 3; ++k) {
            // Day, month and year are marked one by one, so editing the day alone leaves the other
            // two bytes as the device gave them.
            if (e.on(1 + k))
                LAY_ITEM(e, date, k, dayMonthYear[k]);
        }
        if (e.on(4)) {
            copyPacked(r.descriptor, int(sizeof r.descriptor), descriptor);
            e.choose(RECORD_FIELD(descriptor));
        }
        if (e.on(5)) {
            copyPacked(r.message, int(sizeof r.message), message);
            e.choose(RECORD_FIELD(message));
        }
        if (e.on(6)) {
            // HART long tags are ISO Latin-1 (the page refuses what Latin-1 cannot carry).
            copyToField(r.longTag, longTag.toLatin1(), ' ');
            e.choose(RECORD_FIELD(longTag));
        }
        if (e.on(7))
            LAY(e, responsePreambles, responsePreambles);
    }
    raiseRequest(flag_Write);
}

} // namespace NavuHart

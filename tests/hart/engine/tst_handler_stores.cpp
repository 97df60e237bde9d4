// The configuration stores and the parameter read-back: which record fields each
// page's values land in per device family, the guards and flags, and what the
// parameter page gets back. No traffic: the slots only touch the pending record of
// their request (the device's record seen here is the published one).

#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace NavuHart;

namespace {

// Serves as an expected value in the data tables and as an input to the single-parameter test. NaN
// never equals itself, so each comparison against it goes through std::isnan and not through ==.
const float nan32 = std::numeric_limits<float>::quiet_NaN();

// Expanded device types of the families the tests pick.
struct Family {
    const char *name;
    // In the order of expandedDeviceType: element 0 goes to byte 0 of the record, element 1 to
    // byte 1. QEX, {0xE4, 0xB8}, therefore comes back from the read slots as the decimal arguments
    // 228 and 184.
    uchar type[2];
};
// Name and type bytes have to stay in step, because the data tables of the tests refer to a family
// by this text alone. A family used in a new row needs an entry here first, or choose() fails the
// test.
const Family kFamilies[] = {
    {"generic", {0x12, 0x34}},       {"EJX", {0x37, 0x51}},          {"PX 0612/M3-H", {0xE4, 0xD5}},
    {"VEYA TM-2Ex", {0xE3, 0x32}},   {"WIKA T32", {0x6B, 0xEF}},     {"Pretop 5335", {0x6D, 0xEF}},
    {"PR 5337", {0x6D, 0xEB}},       {"DAV-20H", {0xE0, 0xCB}},      {"QEX", {0xE4, 0xB8}},
    {"DAV-10SH", {0xE1, 0xF1}},      {"DAV-10H", {0xE0, 0xCA}},      {"DAV-30M", {0xE3, 0x30}},
    {"Rosemount 644", {0x26, 0x18}}, {"TMT82", {0x11, 0xCC}},        {"EJA", {0x37, 0x04}},
    {"Deltabar S", {0x11, 0x17}},    {"SITRANS P DS", {0x2A, 0x0B}}, {"3051C LP", {0x26, 0x0F}},
    {"373X-3", {0x42, 0xEF}},        {"Beryl-22", {0xE0, 0xE7}},
};

// Linear search with an exact, case-sensitive match. A name that is not in the table gives an
// empty array, which choose() reports as a failure together with the name.
QByteArray typeOf(const QString &family)
{
    for (const Family &f : kFamilies) {
        if (family == QLatin1String(f.name))
            return QByteArray(reinterpret_cast<const char *>(f.type), 2);
    }
    return QByteArray();
}

// Every argument comes from a row the user edited.
const quint64 kEveryRow = ~quint64(0);

// Every field a slot may leave alone holds this byte pattern.
const uchar kUntouched = 0xA5;

// Copies the pattern bytes into a float instead of converting the number 165. The result is a tiny
// negative number, about -2.9e-16, not a NaN. As all four bytes are equal, it is the same on
// either byte order.
float untouchedFloat()
{
    float f;
    const uchar b[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    std::memcpy(&f, b, 4);
    return f;
}

using Args = QMap<int, double>;

// Compares bits, not values, so a field counts as untouched only if all four of its bytes still
// hold the pattern. QCOMPARE on floats is a fuzzy comparison and would not show that. A side
// effect is that 0.0f and -0.0f differ here.
bool sameFloat(float a, float b)
{
    return std::memcmp(&a, &b, 4) == 0;
}

// Gives two lower-case digits per byte without separators, so expected strings have to be lower
// case too. Some callers pass the address of one field with a count that runs over the fields
// behind it, which also pins the order of those fields in the record.
QString hex(const uchar *bytes, int count)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), count).toHex());
}

} // namespace

class TestHandlerStores : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sensorTypeTranslation_data();
    void sensorTypeTranslation();
    void wiringAndScheme_data();
    void wiringAndScheme();
    void parameterWritePerFamily_data();
    void parameterWritePerFamily();
    void flowMeterAndDav20hStores();
    void singleParameter_data();
    void singleParameter();
    void outputSettingsComeBackAsWritten_data();
    void outputSettingsComeBackAsWritten();
    void outputType_data();
    void outputType();
    void sensorWrite_data();
    void sensorWrite();
    void informationWrite_data();
    void informationWrite();
    void guardedSlotsNeedAChosenDevice();
    void readParamSignals_data();
    void readParamSignals();
    void readParamRightArguments_data();
    void readParamRightArguments();
    void positionerAndFlowMeterLeftParts();
    void familyTextsAreCutForGood_data();
    void familyTextsAreCutForGood();

private:
    // Hands out a reference into the engine, so a test can plant values as if a device had
    // reported them. laid() returns a copy instead, which stays as it was when later slots run.
    HartDeviceRecord &record() { return *m_engine->published(); }
    // What a store left for the worker.
    HartDeviceRecord laid(HartHandler::StoreKind kind) const { return m_engine->stored(kind); }
    // A chosen device of the family; every field starts as the untouched pattern.
    void choose(const QString &family, bool untouched = true);
    // WriteParamAction with distinct values; wtd, wshem, wcjc and wtcjc as given.
    void writeParam(uchar wtd, uchar wshem = 1, uchar wcjc = 3, float wtcjc = 21.5f);

    std::unique_ptr<HartHandler> m_engine;
    // Collects each message as "title: text" in place of a dialog. The handler that fills it is
    // installed once for the run, while init() empties the list, so a test sees its own messages
    // only.
    QStringList m_boxes;
};

// Qt Test runs this once, ahead of the first init(), so the ports and the message handler are in
// place before any HartHandler is built. The lambda holds this, which outlives all the test
// functions.
void TestHandlerStores::initTestCase()
{
    ExternalCommandHandler::setPorts(TestSupport::freeUdpPort(), TestSupport::freeUdpPort());
    EngineReports::setMessageBoxHandler(
        [this](const QString &title, const QString &text) { m_boxes << title + QLatin1String(": ") + text; });
}

// Runs before each test function and again before each data row, so flags, pending stores and
// records never carry over from one row to the next.
void TestHandlerStores::init()
{
    m_engine.reset(new HartHandler);
    m_boxes.clear();
}

void TestHandlerStores::cleanup()
{
    // Also runs after a failed row. Since reset(new ...) builds the new object before it deletes
    // the old one, emptying the pointer here means that two engines never exist side by side.
    m_engine.reset();
}

// Makes the engine look as if a device had been found. The record is filled first and the type
// bytes and the address are set afterwards, because either way of filling overwrites them. The
// worker's copy is taken last. Whatever a test plants through record() after this call is in the
// published record only.
void TestHandlerStores::choose(const QString &family, bool untouched)
{
    HartDeviceRecord &r = record();
    // The fill covers the whole object, not just the device fields. The cast to void pointer tells
    // the compiler that overwriting a class object byte by byte is intended. Tests that read
    // values back pass false and start from reset(), so that fields they did not write hold
    // ordinary values.
    if (untouched)
        std::memset(static_cast<void *>(&r), kUntouched, sizeof r);
    else
        r.reset();
    const QByteArray type = typeOf(family);
    QVERIFY2(!type.isEmpty(), qPrintable(family));
    r.expandedDeviceType[0] = uchar(type.at(0));
    r.expandedDeviceType[1] = uchar(type.at(1));
    // Any address but 255 will do: 255 is the value with which guardedSlotsNeedAChosenDevice()
    // shows the slots doing nothing.
    r.pollingAddressInt = 3;
    // The worker's record is the device read, too.
    *m_engine->record() = r;
}

// Nearly every argument has its own number, so a value that lands in the wrong field shows up by
// its size. For example 7, 8 and 9 are the lower limit, upper limit and minimum span, 12 to 18 the
// seven resistance and cvd fields, and 19 to 23 the diagnostic bytes. The expected values in
// several tests are these numbers, so changing one here means changing them there.
void TestHandlerStores::writeParam(uchar wtd, uchar wshem, uchar wcjc, float wtcjc)
{
    m_engine->WriteParamAction(1.0f, 2.0f, 3.0f, wtd, wshem, 4.0f, 5, 6, 7.0f, 8.0f, 9.0f, 10.0f, 11, 1,
                               wtcjc, wcjc, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f, 18.0f, 19, 20, 21, 22,
                               23, 24, 25, 26, 27.0f, 28.0f, 29.0f, 30.0f, 31.0f, 32.0f, 33.0f, 34.0f, 35.0f,
                               36, 37.0f, 38.0f, 39, 40, 41.0f, 42, 43, kEveryRow);
}

// ---- WriteParamAction ----

void TestHandlerStores::sensorTypeTranslation_data()
{
    // The codes of each family for an entry of the sensor-type list; -1: left alone.
    QTest::addColumn<int>("wtd");
    // The order has to match the indexes used in the test body, codes[0] to codes[8]. None of the
    // expected codes is 165, the value of the untouched pattern, so a stored code cannot be
    // mistaken for a field that was left alone.
    QTest::addColumn<QList<int>>("codes"); // code, class, scheme, P code, T32, PR, in-house, 644, TMT82
    QTest::addColumn<float>("pValue2");    // Pretop 5335 values 2 and 3 (NaN: written NaN)
    QTest::addColumn<float>("pValue3");
    QTest::newRow("0: Pt100, three wires") << 0 << QList<int>{12, 2, 8, 0, 0, 1, 1, 0, 12} << 1.0f << 7000.0f;
    QTest::newRow("4") << 4 << QList<int>{105, 0, 8, 128, 5, 130, 15, 4, 22} << nan32 << 1820.0f;
    QTest::newRow("8: scheme 6") << 8 << QList<int>{137, 4, 6, 132, 8, 34, 107, 8, 249} << nan32 << 900.0f;
    // The code tables of the families end at different entries: Pretop at 17, T32 and the generic
    // codes at 22, in-house at 25, PR at 27, 644 at 28 and TMT82 at 34. The rows from here on sit
    // on those last entries or just past them, where an off-by-one would show.
    QTest::newRow("17: last Pretop row")
        << 17 << QList<int>{252, 11, 10, 141, 17, 137, 141, 17, 139} << nan32 << 1000.0f;
    QTest::newRow("18: Pretop left alone")
        << 18 << QList<int>{252, 11, 10, -1, 18, 142, 148, 18, 140} << 0.0f << 0.0f;
    QTest::newRow("22: last T32 row")
        << 22 << QList<int>{252, 11, 10, -1, 22, 140, 243, 22, 143} << 0.0f << 0.0f;
    QTest::newRow("23: generic codes left alone")
        << 23 << QList<int>{-1, -1, -1, -1, -1, 141, 244, 23, 241} << 0.0f << 0.0f;
    QTest::newRow("25: last in-house row")
        << 25 << QList<int>{-1, -1, -1, -1, -1, 133, 246, 25, 243} << 0.0f << 0.0f;
    QTest::newRow("27: last PR row") << 27 << QList<int>{-1, -1, -1, -1, -1, 240, -1, 27, 244} << 0.0f
                                     << 0.0f;
    QTest::newRow("28: last 644 row")
        << 28 << QList<int>{-1, -1, -1, -1, -1, -1, -1, 28, 245} << 0.0f << 0.0f;
    // Entry 30 differs from its neighbours in a second way: the TMT82 code is stored, but the unit
    // byte in front of it is not. The last check of the test relies on this.
    QTest::newRow("30: TMT82 code only")
        << 30 << QList<int>{-1, -1, -1, -1, -1, -1, -1, -1, 240} << 0.0f << 0.0f;
    QTest::newRow("34: last row") << 34 << QList<int>{-1, -1, -1, -1, -1, -1, -1, -1, 129} << 0.0f << 0.0f;
    // A selection past the list still stores fallback codes, 252 for the generic, PR and in-house
    // fields. For T32 and 644 the fallback is one more than the last entry, 23 after 22 and 29
    // after 28. The Pretop block is left alone, and so is T32 byte 1.
    QTest::newRow("200: beyond the list")
        << 200 << QList<int>{252, 11, 10, -1, 23, 252, 252, 29, 1} << 0.0f << 0.0f;
}

void TestHandlerStores::sensorTypeTranslation()
{
    QFETCH(int, wtd);
    QFETCH(QList<int>, codes);
    QFETCH(float, pValue2);
    QFETCH(float, pValue3);
    // The generic family is enough here: one write fills the sensor blocks of all the families at
    // once, whichever device is chosen.
    choose(QStringLiteral("generic"));
    writeParam(uchar(wtd));
    const HartDeviceRecord r = laid(HartHandler::StoreParam);
    QCOMPARE(int(m_engine->flag_WriteParam), 1);
    QCOMPARE(int(r.sensorType), wtd);
    // Turns the -1 of the data table into the pattern byte, so "left alone" and "stored" go
    // through the same comparison. The text names the field, as the numbers alone would not tell
    // which of the nine codes was wrong.
    auto check = [&](int got, int want, const char *what) {
        QVERIFY2(got == (want < 0 ? kUntouched : want),
                 qPrintable(QStringLiteral("%1: %2").arg(what).arg(got)));
    };
    check(r.sensorCode, codes[0], "code");
    check(r.sensorClass, codes[1], "class");
    check(r.sensorScheme, codes[2], "scheme");
    check(r.pr5335SensorBlock.sensorCode, codes[3], "Pretop code");
    check(r.t32SensorBlock[0], codes[4], "T32 code");
    check(r.pr5337SensorBlock[1], codes[5], "PR code");
    check(r.inHouseSensorCode, codes[6], "in-house code");
    check(r.rosemountSensorBlock[0], codes[7], "644 code");
    check(r.tmt82SensorBlock.head[2], codes[8], "TMT82 code");

    // Pretop 5335 block: rows 0 to 17 only.
    const auto &p = r.pr5335SensorBlock;
    // The three floats lie one after the other from p.values on and are copied out as raw bytes.
    // They compare directly with ordinary floats, so the record holds them in host byte order.
    float pv[3];
    std::memcpy(pv, &p.values, sizeof pv);
    if (codes[3] >= 0) {
        QCOMPARE(int(p.wiringCode), 14); // three wires
        QCOMPARE(hex(p.extra, 2), QStringLiteral("0000"));
        QCOMPARE(pv[0], 0.0f);
        // The second value is NaN in some rows, where a plain == would fail even for the right
        // result. The third value is a number in all the rows that reach this branch.
        QVERIFY(std::isnan(pValue2) ? std::isnan(pv[1]) : pv[1] == pValue2);
        QCOMPARE(pv[2], pValue3);
    } else {
        QCOMPARE(int(p.wiringCode), int(kUntouched));
        QVERIFY(sameFloat(pv[2], untouchedFloat()));
    }
    // T32 byte 1 for rows 0 to 22; the connection byte always (three wires).
    QCOMPARE(int(r.t32SensorBlock[1]), wtd <= 22 ? 1 : int(kUntouched));
    QCOMPARE(int(r.t32SensorBlock[2]), 3);
    // PR 5337 block for rows 0 to 27 and beyond the list.
    if (codes[5] >= 0) {
        // The block is a constant frame around the code: 0, code, 1, 32 and four zero bytes. Entry
        // 0 thus gives 00 01 01 20 00 00 00 00. Byte 1 was already compared above.
        QCOMPARE(int(r.pr5337SensorBlock[0]), 0);
        QCOMPARE(int(r.pr5337SensorBlock[2]), 1);
        QCOMPARE(int(r.pr5337SensorBlock[3]), 32);
        QCOMPARE(hex(r.pr5337SensorBlock + 4, 4), QStringLiteral("00000000"));
    } else {
        QCOMPARE(int(r.pr5337SensorBlock[0]), int(kUntouched));
    }
    // In-house fields: rows 0 to 25 from the arguments, beyond the list fixed values.
    if (wtd <= 25) {
        QCOMPARE(int(r.inHousePvCode), 11);
        QCOMPARE(int(r.inHouseSensorByte1), 240); // wsencon 1
        QCOMPARE(int(r.cjcMode), 3);
        QCOMPARE(int(r.inHouseSensorByte3), 32);
        QCOMPARE(float(r.cjcTemperature), 21.5f);
    } else if (wtd > 34) {
        // Only the row with 200 gets here. Its PV code is 0 and its temperature 0.0, although
        // writeParam() passed 11 and 21.5, which shows that the arguments are not used beyond the
        // list.
        QCOMPARE(int(r.inHousePvCode), 0);
        QCOMPARE(int(r.inHouseSensorByte1), 1);
        QCOMPARE(int(r.cjcMode), 3);
        QCOMPARE(float(r.cjcTemperature), 0.0f);
    } else {
        // Rows 27, 28, 30 and 34 end here: they are inside the list but past the last in-house
        // entry, so neither the arguments nor the fallback values are stored.
        QCOMPARE(int(r.inHousePvCode), int(kUntouched));
        QCOMPARE(int(r.inHouseSensorByte1), int(kUntouched));
        QVERIFY(sameFloat(r.cjcTemperature, untouchedFloat()));
    }
    // The TMT82 unit byte: every row but 30.
    QCOMPARE(int(r.tmt82SensorBlock.head[0]), wtd == 30 ? int(kUntouched) : 6);
}

void TestHandlerStores::wiringAndScheme_data()
{
    QTest::addColumn<int>("wshem");
    QTest::addColumn<int>("wtd");
    QTest::addColumn<int>("wires");
    QTest::addColumn<int>("scheme"); // -1: left alone
    QTest::addColumn<int>("pretopWiring");
    // Selection 0 means two wires, 1 three wires, and any other value four. The Pretop wiring code
    // is the number of wires plus 11, so 2, 3 and 4 give 13, 14 and 15. With four wires the scheme
    // field keeps what it held.
    QTest::newRow("two wires, Pt100") << 0 << 0 << 2 << 7 << 13;
    QTest::newRow("three wires, Pt100") << 1 << 0 << 3 << 8 << 14;
    QTest::newRow("four wires, Pt100") << 2 << 0 << 4 << -1 << 15;
    QTest::newRow("any other selection is four wires") << 9 << 7 << 4 << -1 << 15;
    // For this entry the scheme follows the sensor and not the wires: it is 6 with two wires here
    // and also 6 with three wires in sensorTypeTranslation(). For Pt100 the same two selections
    // give 7 and 8.
    QTest::newRow("thermocouple, two wires") << 0 << 8 << 2 << 6 << 13;
}

void TestHandlerStores::wiringAndScheme()
{
    QFETCH(int, wshem);
    QFETCH(int, wtd);
    QFETCH(int, wires);
    QFETCH(int, scheme);
    QFETCH(int, pretopWiring);
    choose(QStringLiteral("generic"));
    writeParam(uchar(wtd), uchar(wshem));
    const HartDeviceRecord r = laid(HartHandler::StoreParam);
    QCOMPARE(int(r.sensorWires), wires);
    QCOMPARE(int(r.t32SensorBlock[2]), wires);
    QCOMPARE(int(r.sensorScheme), scheme < 0 ? int(kUntouched) : scheme);
    QCOMPARE(int(r.pr5335SensorBlock.wiringCode), pretopWiring);
}

// The generic row is the baseline. Each other family departs from it in one respect: SITRANS P DS
// stores units with the dynamic variables, DAV-30M keeps its sensor limits, and TMT82 and EJA take
// some arguments into fields of their own.
void TestHandlerStores::parameterWritePerFamily_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("generic") << "generic";
    QTest::newRow("SITRANS P DS") << "SITRANS P DS";
    QTest::newRow("DAV-30M") << "DAV-30M";
    QTest::newRow("TMT82") << "TMT82";
    QTest::newRow("EJA") << "EJA";
}

void TestHandlerStores::parameterWritePerFamily()
{
    QFETCH(QString, family);
    choose(family);
    writeParam(0, 1, 3, 21.5f);
    const HartDeviceRecord r = laid(HartHandler::StoreParam);
    QCOMPARE(int(m_engine->flag_WriteParam), 1);
    // Every family.
    QCOMPARE(float(r.lowerRangeValue), 1.0f);
    QCOMPARE(float(r.upperRangeValue), 2.0f);
    QCOMPARE(float(r.damping), 3.0f);
    // One argument feeds two fields. Both have to be written, or they would disagree about the
    // same resistance.
    QCOMPARE(float(r.lineResistance), 4.0f);
    QCOMPARE(float(r.lineResistanceExt), 4.0f);
    QCOMPARE(int(r.transferFunction), 5);
    QCOMPARE(int(r.rangeUnit), 6);
    QCOMPARE(float(r.sensorR0), 10.0f);
    QCOMPARE(hex(r.ejaBlock.tail + 1, 2), QStringLiteral("2403")); // wspuncod 36, wcjc 3
    QCOMPARE(int(r.deltabarUnitCode), 3);
    const float resistances[] = {r.resistanceR1, r.resistanceR2, r.resistanceCjc, r.cvdR0,
                                 r.cvdA,         r.cvdB,         r.cvdC};
    // The fields are listed in argument order, so index i expects 12 + i: resistanceR1 gets 12 and
    // cvdC gets 18.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(resistances[i], float(12 + i));
    const auto &d = r.inHouseDiagBlock;
    // Dumps five bytes starting at safetyProfile: the arguments 19 to 23 are 13 to 17 in hex. This
    // holds only while the five fields stay adjacent and in this order, and the same goes for the
    // four bytes from pvCode below, where 11, 24, 25 and 26 read 0b 18 19 1a.
    QCOMPARE(hex(&d.safetyProfile, 5), QStringLiteral("1314151617"));
    QCOMPARE(hex(&r.pvCode, 4), QStringLiteral("0b18191a"));
    QCOMPARE(float(r.hfv), 27.0f);
    QCOMPARE(float(r.hlv), 28.0f);
    QCOMPARE(float(r.llv), 29.0f);
    QCOMPARE(int(r.spUnit), 36);
    QCOMPARE(float(r.pmin), 32.0f);
    QCOMPARE(float(r.pmax), 33.0f);
    QCOMPARE(float(r.spLowRange), 34.0f);
    QCOMPARE(float(r.spHighRange), 35.0f);
    QCOMPARE(float(r.spAtmPressure), 37.0f);
    QCOMPARE(float(r.spDamping), 38.0f);
    QCOMPARE(int(r.spHighLowSelect), 39);
    QCOMPARE(int(r.spAbsGaugeSelect), 40);
    QCOMPARE(int(r.openSensorHoldoff), 43);

    // Per family.
    const bool sitrans = family == QLatin1String("SITRANS P DS");
    QString units;
    for (const auto &v : r.dynamicVariables)
        units += QString::number(v.unit) + QLatin1Char(' ');
    // 165 is the pattern byte 0xA5 in decimal, so four of them mean that no unit was stored. For
    // SITRANS P DS the first two are the range unit 6 and the unit code 36 of this write.
    QCOMPARE(units, sitrans ? QStringLiteral("6 36 3 1 ") : QStringLiteral("165 165 165 165 "));
    const bool dav30m = family == QLatin1String("DAV-30M");
    // The device's own limits survive the write on a DAV-30M; elsewhere the arguments 8, 7 and 9
    // replace them.
    QVERIFY(sameFloat(r.upperSensorLimit, dav30m ? untouchedFloat() : 8.0f));
    QVERIFY(sameFloat(r.lowerSensorLimit, dav30m ? untouchedFloat() : 7.0f));
    QVERIFY(sameFloat(r.minimumSpan, dav30m ? untouchedFloat() : 9.0f));
    const bool tmt82 = family == QLatin1String("TMT82");
    // The same arguments take one of two ways. On a TMT82 the values 30 and 31 go to parameters
    // 6154 and 6158 and leave cofv and histfv alone; on the other families it is the reverse. Both
    // sides are checked, so a value stored in both places fails as well.
    QCOMPARE(int(r.tmt82Param6159), tmt82 ? 3 : int(kUntouched));
    QVERIFY(sameFloat(r.tmt82Param6154, tmt82 ? 30.0f : untouchedFloat()));
    QVERIFY(sameFloat(r.tmt82Param6158, tmt82 ? 31.0f : untouchedFloat()));
    QVERIFY(sameFloat(r.tmt82Param6160, tmt82 ? 21.5f : untouchedFloat()));
    QVERIFY(sameFloat(r.cofv, tmt82 ? untouchedFloat() : 30.0f));
    QVERIFY(sameFloat(r.histfv, tmt82 ? untouchedFloat() : 31.0f));
    const bool eja = family == QLatin1String("EJA");
    // Works like the TMT82 split: 41 and 42 go into the EJA block on an EJA, and into adcThreshold
    // and adcFilter otherwise.
    QVERIFY(sameFloat(r.ejaBlock.values[2], eja ? 41.0f : untouchedFloat()));
    QCOMPARE(int(r.ejaBlock.tail[0]), eja ? 42 : int(kUntouched));
    QVERIFY(sameFloat(r.adcThreshold, eja ? untouchedFloat() : 41.0f));
    QCOMPARE(int(r.adcFilter), eja ? int(kUntouched) : 42);
}

void TestHandlerStores::flowMeterAndDav20hStores()
{
    choose(QStringLiteral("QEX"));
    m_engine->WriteParamActionQEX(1, 2, 3, 4, 12, 32, 57, 39, 100.0f, -10.0f, 5.0f, 0.25f, kEveryRow);
    HartDeviceRecord r = laid(HartHandler::StoreParam);
    QCOMPARE(hex(r.flowVariableCodes, 4), QStringLiteral("01020304"));
    // The first unit goes to pvUnit and not to dynamicVariables[0], which the next check finds
    // untouched. The other three units do go to the dynamic variables 1 to 3. The read-back for
    // flow meters relies on the same split.
    QCOMPARE(int(r.pvUnit), 12);
    QCOMPARE(int(r.dynamicVariables[0].unit), int(kUntouched));
    QCOMPARE(int(r.dynamicVariables[1].unit), 32);
    QCOMPARE(int(r.dynamicVariables[2].unit), 57);
    QCOMPARE(int(r.dynamicVariables[3].unit), 39);
    QCOMPARE(float(r.upperSensorLimit), 100.0f);
    QCOMPARE(float(r.lowerSensorLimit), -10.0f);
    QCOMPARE(float(r.minimumSpan), 5.0f);
    QCOMPARE(float(r.damping), 0.25f);
    QCOMPARE(int(m_engine->flag_WriteParam), 1);

    // The DAV-20H's own settings raise nothing: the parameter write follows them.
    m_engine->flag_WriteParam = 0;
    // The engine is the one used for the flow meter above, so choose() is called again to refill
    // the published and the worker's record before the second store.
    choose(QStringLiteral("DAV-20H"));
    m_engine->WriteParamAction_dav20h(1, 2, -40.0f, 80.0f, 3, 4, 5, 6, 0.5f, 7, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f,
                                      6.0f, 7.0f, kEveryRow);
    r = laid(HartHandler::StoreParam);
    QCOMPARE(int(r.dav20hConfig.bytes[0]), 1);
    // The two selections are stored in bytes 0 and 2. Byte 1 between them is not among the
    // arguments and has to keep the value the device gave.
    QCOMPARE(int(r.dav20hConfig.bytes[1]), int(kUntouched));
    QCOMPARE(int(r.dav20hConfig.bytes[2]), 2);
    QCOMPARE(float(r.dav20hConfig.minTemperature), -40.0f);
    QCOMPARE(float(r.dav20hConfig.maxTemperature), 80.0f);
    QCOMPARE(hex(r.dav20hAccuracyClasses, 4), QStringLiteral("03040506"));
    QCOMPARE(float(r.dav20hPressureOffset), 0.5f);
    QCOMPARE(int(r.dav20hChamberPolarity), 7);
    float peaks[7];
    // Seven floats in a row starting at dav20hPeakLimits receive the last seven values, 1 to 7.
    // Copying them as one run also pins their order in the record.
    std::memcpy(peaks, &r.dav20hPeakLimits, sizeof peaks);
    for (int i = 0; i < 7; ++i)
        QCOMPARE(peaks[i], float(i + 1));
    QCOMPARE(int(r.applyToInputSelect), int(kUntouched));
    QCOMPARE(int(m_engine->flag_WriteParam), 0);
}

// ---- WriteOneParamAction ----

void TestHandlerStores::singleParameter_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("kind"); // writeOneParamKind afterwards (0: not raised)
    QTest::newRow("range unit") << 3 << 12.9 << 3;
    QTest::newRow("unit kind 5") << 5 << 237.0 << 5;
    QTest::newRow("Deltabar S unit") << 6 << 35.0 << 6;
    // A NaN, an infinity or 1e12 does not fit a unit code, and converting such a double to a small
    // integer type is undefined in C++. The slot therefore has to turn it down before it raises a
    // request, which the kind staying 0 shows.
    QTest::newRow("unit from a failed read is not stored") << 4 << double(nan32) << 0;
    QTest::newRow("unit far out of range is not stored") << 3 << 1e12 << 0;
    QTest::newRow("Deltabar S unit infinite") << 6 << double(INFINITY) << 0;
    // The kind is not checked against a list: 7 is raised as 7. Kind 0 cannot be told from
    // "nothing raised", since 0 is the idle value.
    QTest::newRow("unknown kind") << 7 << 12.0 << 7;
    QTest::newRow("kind 0") << 0 << 12.0 << 0;
}

void TestHandlerStores::singleParameter()
{
    QFETCH(int, k);
    QFETCH(double, value);
    QFETCH(int, kind);
    choose(QStringLiteral("Deltabar S"));
    // Taken before the slot runs. The pending record is later compared with it byte by byte, which
    // also works for fields filled with the pattern.
    const HartDeviceRecord before = record();
    m_engine->WriteOneParamAction(uchar(k), value, 1);
    QCOMPARE(m_engine->writeOneParamKind.load(), kind);
    // The value travels with its request: no record field holds it before the worker
    // sends it (a read may reset any of them meanwhile).
    const HartDeviceRecord after = laid(HartHandler::StoreParam);
    // The casts narrow the comparison to the HartDeviceFields part. What the record keeps besides
    // the device's fields is not compared.
    QVERIFY(std::memcmp(static_cast<const HartDeviceFields *>(&before),
                        static_cast<const HartDeviceFields *>(&after), sizeof(HartDeviceFields)) == 0);
}

// ---- WriteCurentAction ----

void TestHandlerStores::outputSettingsComeBackAsWritten_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("generic") << "generic";
    QTest::newRow("DAV-10SH") << "DAV-10SH";
    QTest::newRow("DAV-20H") << "DAV-20H";
}

// What the loop-current page writes comes back in the argument that reads its field.
void TestHandlerStores::outputSettingsComeBackAsWritten()
{
    QFETCH(QString, family);
    // Starts from a reset record and not from the pattern, because here the values are read back
    // through the page's signal and fields that were never written should not bring in pattern
    // bytes.
    choose(family, false);
    QSignalSpy conf(m_engine.get(), &HartHandler::setcurrentconf);
    m_engine->WriteCurentAction(1.0f, 2.0f, 3.0f, 4.0f, 5, 6.0f, 7, 8, 9, 10, 11, 12, 13.0f, 14.0f, 15.0f,
                                16.0f, 17, 18, 19, 20, 21.0f, 22.0f, 23.0f, 24, 25.0f, 26.0f, 1, 28, 29, 30,
                                31, 32, 33.0f, 34.0f, 35, 36, kEveryRow);
    QCOMPARE(int(m_engine->flag_WriteCurent), 1);
    m_engine->ReadCurentAction();
    QCOMPARE(conf.count(), 1);
    const QList<QVariant> a = conf.first();
    QCOMPARE(a.size(), 51);
    // Counts from 1, like the pairs below, while the list itself counts from 0.
    auto arg = [&](int n) { return a.at(n - 1).toDouble(); };
    // Read argument n carries write argument w.
    const int pairs[][2] = {{5, 5},   {6, 6},   {7, 1},   {8, 2},   {9, 3},   {10, 4},  {11, 8},  {12, 9},
                            {13, 10}, {14, 11}, {15, 12}, {16, 13}, {17, 14}, {18, 15}, {19, 16}, {20, 17},
                            {21, 5},  {22, 3},  {23, 4},  {24, 12}, {25, 13}, {26, 14}, {27, 15}, {28, 10},
                            {29, 11}, {30, 20}, {31, 21}, {32, 22}, {33, 23}, {34, 18}, {35, 19}, {38, 24},
                            {39, 25}, {40, 26}, {41, 7},  {42, 28}, {43, 29}, {44, 30}, {45, 31}, {46, 32},
                            {47, 33}, {48, 34}, {49, 35}, {50, 36}};
    // Works without a table of values because each write argument, except number 27, carries its
    // own position: 13.0f is the thirteenth. Argument 27 is the output selection and is checked
    // separately. Some values come back twice, such as 5 in read arguments 5 and 21, so both
    // places are listed.
    for (const auto &p : pairs)
        QVERIFY2(
            arg(p[0]) == double(p[1]),
            qPrintable(QStringLiteral("argument %1 is %2, written %3").arg(p[0]).arg(arg(p[0])).arg(p[1])));
    // Output type 1 (voltage) is code 3 on the DAV families; elsewhere it is not stored,
    // and an output kind the device never gave reads as the loop's current output (1).
    const bool dav = family != QLatin1String("generic");
    QCOMPARE(int(arg(1)), dav ? 3 : 1);
    const HartDeviceRecord r = laid(HartHandler::StoreCurent);
    // Write argument 9 has two homes: namurMode on a DAV-10SH and the first byte of the command
    // 136 block otherwise. Either way it comes back as read argument 12, so the read has to make
    // the same choice as the write.
    if (family == QLatin1String("DAV-10SH"))
        QCOMPARE(int(r.namurMode), 9);
    else
        QCOMPARE(int(r.veyaCmd136Block.head[0]), 9);
}

void TestHandlerStores::outputType_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("selection");
    QTest::addColumn<int>("stored"); // -1: left alone
    // On the DAV families the selection is translated and not stored as it is: 0 becomes 1 and 1
    // becomes 3. A selection of 2 has no code and leaves the field alone.
    QTest::newRow("DAV-20H current") << "DAV-20H" << 0 << 1;
    QTest::newRow("DAV-20H voltage") << "DAV-20H" << 1 << 3;
    QTest::newRow("DAV-20H other selection") << "DAV-20H" << 2 << -1;
    QTest::newRow("DAV-10SH current") << "DAV-10SH" << 0 << 1;
    QTest::newRow("other devices") << "Beryl-22" << 0 << -1;
}

void TestHandlerStores::outputType()
{
    QFETCH(QString, family);
    QFETCH(int, selection);
    QFETCH(int, stored);
    choose(family);
    m_engine->WriteCurentAction(1.0f, 2.0f, 3.0f, 4.0f, 5, 6.0f, 7, 8, 9, 10, 11, 12, 13.0f, 14.0f, 15.0f,
                                16.0f, 17, 18, 19, 20, 21.0f, 22.0f, 23.0f, 24, 25.0f, 26.0f,
                                uchar(selection), 28, 29, 30, 31, 32, 33.0f, 34.0f, 35, 36, kEveryRow);
    const HartDeviceRecord r = laid(HartHandler::StoreCurent);
    // The DAV-10SH keeps its output type in the first byte of its command 128 block, the others in
    // outputIsCurrent. The check at the end makes sure that a DAV-10SH write does not reach the
    // shared field as well.
    const int field = family == QLatin1String("DAV-10SH") ? r.dav10shCmd128Block.head[0] : r.outputIsCurrent;
    QCOMPARE(field, stored < 0 ? int(kUntouched) : stored);
    if (family == QLatin1String("DAV-10SH"))
        QCOMPARE(int(r.outputIsCurrent), int(kUntouched));
}

// ---- WriteSensorAction ----

void TestHandlerStores::sensorWrite_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("password");
    // Holds words that the test body looks for: "alarms trim" is found by a substring search, the
    // other three by equality. An empty text means that none of the groups may be written.
    QTest::addColumn<QString>("stored"); // alarms, trim, block 152, EJA, Deltabar
    QTest::addColumn<bool>("raised");
    QTest::addColumn<bool>("refused");
    QTest::newRow("T32") << "WIKA T32" << 0 << "alarms trim" << true << false;
    QTest::newRow("DAV-10H") << "DAV-10H" << 0 << "alarms trim" << true << false;
    QTest::newRow("PX 0612/M3-H, right password") << "PX 0612/M3-H" << 0x3412 << "block" << true << false;
    // With the wrong password the slot refuses as a whole: a message appears, no flag is raised
    // and the block keeps its old content. The generic row below also stores nothing, but without
    // a message, since there is no write for that family to refuse.
    QTest::newRow("PX 0612/M3-H, bytes read high first") << "PX 0612/M3-H" << 0x1234 << "" << false << true;
    QTest::newRow("EJA") << "EJA" << 0 << "eja" << true << false;
    QTest::newRow("Deltabar S") << "Deltabar S" << 0 << "deltabar" << true << false;
    QTest::newRow("no listed family") << "generic" << 0 << "" << false << false;
}

void TestHandlerStores::sensorWrite()
{
    QFETCH(QString, family);
    QFETCH(int, password);
    QFETCH(QString, stored);
    QFETCH(bool, raised);
    QFETCH(bool, refused);
    choose(family);
    // The device reports 12 34: its first byte is the low byte, the password 0x3412.
    const uchar reported[2] = {0x12, 0x34};
    // Copied as bytes to keep the order in which the device sends them; on a little-endian machine
    // they read as 0x3412. This comes after choose(), as choose() would overwrite it.
    std::memcpy(&record().servicePassword, reported, 2);
    m_engine->WriteSensorAction(3.6f, 21.0f, 22.5f, 0.25, 99.75, ushort(password), 1, 2, 1.0f, 2.0f, 3.0f,
                                4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f,
                                16.0f, 0.125, -0.5, kEveryRow);
    const HartDeviceRecord r = laid(HartHandler::StoreSensor);
    QCOMPARE(int(m_engine->flag_WriteSensor), raised ? 1 : 0);
    QCOMPARE(m_boxes, refused ? QStringList{"Неверный пароль!: Пароль неверен!"} : QStringList{});
    float alarms[3];
    std::memcpy(alarms, &r.alarmCurrents, sizeof alarms);
    if (stored.contains(QLatin1String("alarms"))) {
        QCOMPARE(alarms[0], 3.6f);
        QCOMPARE(alarms[2], 22.5f);
        // These arguments are doubles and the fields are floats. 0.25 and 99.75 can be held
        // exactly by both types, so nothing is lost on the way.
        QCOMPARE(float(r.trimLowerValue), 0.25f);
        QCOMPARE(float(r.trimUpperValue), 99.75f);
    } else {
        QVERIFY(sameFloat(alarms[0], untouchedFloat()));
        QVERIFY(sameFloat(r.trimLowerValue, untouchedFloat()));
    }
    const auto &b = r.inHouseCmd152Block;
    float values[16];
    std::memcpy(values, &b.values, sizeof values);
    if (stored == QLatin1String("block")) {
        QCOMPARE(hex(b.head, 2), QStringLiteral("0102"));
        // The sixteen floats follow the two head bytes in argument order, so index i holds i + 1.
        for (int i = 0; i < 16; ++i)
            QCOMPARE(values[i], float(i + 1));
    } else {
        QCOMPARE(int(b.head[0]), int(kUntouched));
        QVERIFY(sameFloat(values[15], untouchedFloat()));
    }
    if (stored == QLatin1String("eja")) {
        QCOMPARE(int(r.ejaBlock.code), 2);
        // The upper trim value comes first in the EJA block and the lower one second, the reverse
        // of the argument order. Swapping them would exchange the two trim points.
        QCOMPARE(float(r.ejaBlock.values[0]), 99.75f);
        QCOMPARE(float(r.ejaBlock.values[1]), 0.25f);
    } else {
        QCOMPARE(int(r.ejaBlock.code), int(kUntouched));
    }
    // Of the last two arguments the first goes to value 77 and the second to value 76. sameFloat()
    // lets the one line serve both the stored number and the untouched pattern.
    QVERIFY(sameFloat(r.deltabarValue77, stored == QLatin1String("deltabar") ? 0.125f : untouchedFloat()));
    QVERIFY(sameFloat(r.deltabarValue76, stored == QLatin1String("deltabar") ? -0.5f : untouchedFloat()));
}

// ---- WriteAction ----

void TestHandlerStores::informationWrite_data()
{
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("longTag");
    QTest::addColumn<QString>("tagField");
    QTest::addColumn<QString>("descriptorField");
    QTest::addColumn<QString>("messageField");
    QTest::addColumn<QByteArray>("longTagField");
    // Packed ASCII: four spaces are 82 08 20; "ABCD" is 04 20 c4.
    const QByteArray abcd = QByteArray::fromHex("0420c4");
    // Packed ASCII puts four characters into three bytes, so the fields are 6, 12 and 24 bytes for
    // 8, 16 and 32 characters. The long tag is plain text, one byte per character, and is filled
    // up to 32 with ordinary spaces.
    QTest::newRow("full fields") << abcd + abcd << abcd.repeated(4) << abcd.repeated(8)
                                 << QStringLiteral("TT-101") << "0420c40420c4"
                                 << QString::fromLatin1(abcd.repeated(4).toHex())
                                 << QString::fromLatin1(abcd.repeated(8).toHex())
                                 << QByteArray("TT-101").leftJustified(32, ' ');
    // The padding continues the packed pattern from where the data stops and does not start it
    // anew. The message has 4 bytes, one past a group of three, so the fill begins with 08 20 and
    // then repeats 82 08 20 six times: 4 + 2 + 18 = 24 bytes.
    QTest::newRow("short arrays are padded with packed spaces")
        << abcd << QByteArray() << abcd + QByteArray::fromHex("04") << QStringLiteral("ABCDE")
        << "0420c4820820" << QStringLiteral("820820").repeated(4)
        << "0420c404" + QStringLiteral("0820") + QStringLiteral("820820").repeated(6)
        << QByteArray("ABCDE").leftJustified(32, ' ');
    // Each array is one group of three bytes longer than its field: 9, 15 and 27 bytes for 6, 12
    // and 24. The surplus has to be dropped, as it would otherwise run into the fields behind the
    // texts.
    QTest::newRow("long arrays are cut")
        << abcd.repeated(3) << abcd.repeated(5) << abcd.repeated(9) << QStringLiteral("L").repeated(40)
        << "0420c40420c4" << QString::fromLatin1(abcd.repeated(4).toHex())
        << QString::fromLatin1(abcd.repeated(8).toHex()) << QByteArray(32, 'L');
}

void TestHandlerStores::informationWrite()
{
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, descriptor);
    QFETCH(QByteArray, message);
    QFETCH(QString, longTag);
    QFETCH(QString, tagField);
    QFETCH(QString, descriptorField);
    QFETCH(QString, messageField);
    QFETCH(QByteArray, longTagField);
    choose(QStringLiteral("generic"));
    // Arrays of exactly their own size, so that a read past them shows in the sanitizer.
    m_engine->WriteAction(QByteArray(tag.constData(), tag.size()), 14, 7, 124,
                          QByteArray(descriptor.constData(), descriptor.size()),
                          QByteArray(message.constData(), message.size()), longTag, 8, kEveryRow);
    const HartDeviceRecord r = laid(HartHandler::StoreInfo);
    QCOMPARE(hex(r.tag, 6), tagField);
    QCOMPARE(hex(r.descriptor, 12), descriptorField);
    QCOMPARE(hex(r.message, 24), messageField);
    // The three numbers are stored as single bytes in argument order: 14, 7 and 124 are 0e, 07 and
    // 7c.
    QCOMPARE(hex(r.date, 3), QStringLiteral("0e077c"));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.longTag), 32), longTagField);
    QCOMPARE(int(r.responsePreambles), 8);
    QCOMPARE(int(m_engine->flag_Write), 1);
    // The neighbours of the texts stay as they were.
    QCOMPARE(int(r.transducerSerial[0]), int(kUntouched));
    QCOMPARE(int(r.deviceProfile), int(kUntouched));
}

void TestHandlerStores::guardedSlotsNeedAChosenDevice()
{
    choose(QStringLiteral("DAV-20H"));
    // 255 marks that no device is chosen. It is set in the published and in the worker's record,
    // so the guard holds whichever of the two a slot looks at.
    record().pollingAddressInt = 255;
    m_engine->record()->pollingAddressInt = 255;
    const HartDeviceRecord before = record();
    m_engine->WriteCurentAction(1.0f, 2.0f, 3.0f, 4.0f, 5, 6.0f, 7, 8, 9, 10, 11, 12, 13.0f, 14.0f, 15.0f,
                                16.0f, 17, 18, 19, 20, 21.0f, 22.0f, 23.0f, 24, 25.0f, 26.0f, 0, 28, 29, 30,
                                31, 32, 33.0f, 34.0f, 35, 36, kEveryRow);
    m_engine->WriteSensorAction(3.6f, 21.0f, 22.5f, 0.25, 99.75, 0, 1, 2, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f,
                                7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 0.125,
                                -0.5, kEveryRow);
    // The published record is compared as a whole, the pending ones below only in their device
    // fields.
    QVERIFY(std::memcmp(&before, &record(), sizeof before) == 0);
    for (auto kind : {HartHandler::StoreCurent, HartHandler::StoreSensor}) {
        const HartDeviceRecord r = laid(kind);
        QVERIFY(std::memcmp(static_cast<const HartDeviceFields *>(&before),
                            static_cast<const HartDeviceFields *>(&r), sizeof(HartDeviceFields)) == 0);
    }
    QCOMPARE(int(m_engine->flag_WriteCurent), 0);
    QCOMPARE(int(m_engine->flag_WriteSensor), 0);

    // With a valid address a DAV-20H would emit all three of these signals, as readParamSignals()
    // shows, so a count of zero can only come from the guard.
    QSignalSpy param(m_engine.get(), &HartHandler::hartReadParam);
    QSignalSpy right(m_engine.get(), &HartHandler::hartReadParamRight);
    QSignalSpy pik(m_engine.get(), &HartHandler::hartReadParamRightPik);
    m_engine->ReadParamAction();
    QCOMPARE(param.count() + right.count() + pik.count(), 0);
}

// ---- ReadParamAction ----

void TestHandlerStores::readParamSignals_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("signalNames");
    // The three signals that an ordinary transmitter gets. Most rows add at most one family signal
    // to them, while the flow meter and the positioner have signals of their own and do not get
    // this set.
    const QStringList plain{"hartReadParam", "hartReadParamLeftEJX", "hartReadParamRight"};
    QTest::newRow("generic") << "generic" << plain;
    QTest::newRow("flow meter") << "QEX" << QStringList{"hartReadParamFlow", "hartReadParamRight"};
    QTest::newRow("373X-3") << "373X-3"
                            << QStringList{"hartReadParamPositioner", "hartReadParamRight_Samson373X_3"};
    QTest::newRow("DAV-20H") << "DAV-20H" << plain + QStringList{"hartReadParamRightPik"};
    QTest::newRow("DAV-10SH") << "DAV-10SH" << plain + QStringList{"hartReadParamRightPik"};
    QTest::newRow("DAV-10H") << "DAV-10H" << plain;
    QTest::newRow("EJX") << "EJX" << plain + QStringList{"hartReadParamRightEJX"};
    QTest::newRow("EJA") << "EJA" << plain + QStringList{"hartReadParamRightEJX"};
    QTest::newRow("TMT82") << "TMT82" << plain + QStringList{"hartReadParamRightEJX"};
    QTest::newRow("Deltabar S") << "Deltabar S" << plain + QStringList{"hartReadParamRightEJX"};
}

void TestHandlerStores::readParamSignals()
{
    QFETCH(QString, family);
    QFETCH(QStringList, signalNames);
    choose(family, false);
    const QMetaObject *mo = m_engine->metaObject();
    // Every parameter signal is recorded; the set emitted is compared.
    QList<std::shared_ptr<QSignalSpy>> spies;
    QStringList names;
    // Walks the class's own methods, starting behind the inherited ones, so a new signal whose
    // name begins with hartReadParam is watched without any change here. If it is emitted
    // unexpectedly, the comparison fails.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.name().startsWith("hartReadParam")) {
            // The leading "2" is the mark that Qt's SIGNAL macro puts before a signature, and
            // QSignalSpy expects it in this form. The spies are held by shared pointer because a
            // QObject cannot be copied into a list.
            spies << std::make_shared<QSignalSpy>(m_engine.get(),
                                                  QByteArray("2" + m.methodSignature()).constData());
            names << QString::fromLatin1(m.name());
        }
    }
    m_engine->ReadParamAction();
    QStringList got;
    for (int i = 0; i < spies.size(); ++i) {
        // Adds the name once per emission, so a signal sent twice fails the comparison too. The
        // order between different signals is not recorded, hence the sorting of both lists.
        for (int k = 0; k < spies.at(i)->count(); ++k)
            got << names.at(i);
    }
    QStringList want = signalNames;
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    QCOMPARE(got, want);
}

void TestHandlerStores::readParamRightArguments_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<Args>("expected"); // argument number -> value; NaN compared as NaN
    const double nan = double(nan32);
    QTest::newRow("generic: kind 0, codes 1 2 3")
        << "generic" << Args{{4, 8}, {13, 0}, {14, 0}, {18, 0}, {27, 0}, {33, 1}, {34, 2}, {35, 3}};
    QTest::newRow("PR 5337") << "PR 5337" << Args{{13, 3}, {14, 1}};
    // Argument 27 joins two diagnostic head bytes with the high byte first: the test plants 0x01
    // and 0x02, which gives 0x0102. Argument 17 is 240, the code that in-house devices store for
    // the sensor connection 1.
    QTest::newRow("PX 0612/M3-H") << "PX 0612/M3-H"
                                  << Args{{13, 5},      {14, 3},  {17, 240}, {18, 11}, {19, 4}, {26, 18},
                                          {27, 0x0102}, {28, 19}, {32, 23},  {33, 24}, {35, 26}};
    QTest::newRow("VEYA TM-2Ex: ADC rate 2") << "VEYA TM-2Ex" << Args{{13, 5}, {32, 2}};
    QTest::newRow("DAV-30M") << "DAV-30M"
                             << Args{{8, 0}, {9, 0}, {12, 0}, {13, 6}, {19, 27}, {23, 31}, {25, 33}};
    QTest::newRow("DAV-20H") << "DAV-20H" << Args{{7, 1},   {8, 2},    {12, -40}, {13, 7},
                                                  {15, 80}, {26, 0.5}, {29, 3},   {32, 6}};
    // The test also runs the DAV-20H store for this device, yet arguments 7, 8, 12, 15 and 29 stay
    // 0. Those settings may reach the page of a DAV-20H only.
    QTest::newRow("DAV-10H") << "DAV-10H"
                             << Args{{7, 0}, {8, 0}, {12, 0}, {13, 7}, {15, 0}, {26, 0.5}, {29, 0}};
    QTest::newRow("TMT82") << "TMT82" << Args{{13, 10}, {14, 3}, {15, 30}, {22, 21.5}, {23, 15}};
    QTest::newRow("EJA") << "EJA" << Args{{7, 0x11}, {12, nan}, {13, 11}, {14, 42}, {15, 41}, {19, nan}};
    QTest::newRow("3051C LP: last code 250") << "3051C LP" << Args{{13, 14}, {33, 24}, {34, 25}, {35, 250}};
}

void TestHandlerStores::readParamRightArguments()
{
    QFETCH(QString, family);
    QFETCH(Args, expected);
    choose(family, false);
    record().ejaBlock.head[0] = 0x11;
    record().cmd145Value = 0.5f;
    record().markGiven(RECORD_FIELD(cmd145Value)); // as command 145 gave it
    record().inHouseDiagBlock.head[3] = 0x01;
    record().inHouseDiagBlock.head[4] = 0x02;
    // Both stores run for each family, and the read follows with no traffic in between. What the
    // signal carries is therefore what was just written or planted, chosen according to the
    // family.
    writeParam(0, 1, 3, 21.5f);
    m_engine->WriteParamAction_dav20h(1, 2, -40.0f, 80.0f, 3, 4, 5, 6, 0.5f, 7, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f,
                                      6.0f, 7.0f, kEveryRow);
    QSignalSpy right(m_engine.get(), &HartHandler::hartReadParamRight);
    m_engine->ReadParamAction();
    QCOMPARE(right.count(), 1);
    const QList<QVariant> a = right.first();
    QCOMPARE(a.size(), 35);
    // Only the listed arguments are compared. Keys count from 1, so 1 is taken off for the index.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const double got = a.at(it.key() - 1).toDouble();
        const bool same = std::isnan(it.value()) ? std::isnan(got) : got == it.value();
        QVERIFY2(
            same,
            qPrintable(QStringLiteral("argument %1 is %2, not %3").arg(it.key()).arg(got).arg(it.value())));
    }
}

void TestHandlerStores::positionerAndFlowMeterLeftParts()
{
    choose(QStringLiteral("373X-3"), false);
    auto &b = record().samsonBlock;
    // Each field gets its own parameter number as its value, so the joined string below reads as a
    // list of field names. The exception is samsonParam94b, which gets 95 to be told from
    // samsonParam94.
    b.samsonParam86 = 86;
    b.samsonParam109 = 109;
    b.samsonParam57 = 57;
    b.samsonParam72 = 72;
    b.samsonParam49 = 49;
    b.samsonParam87 = 87;
    b.samsonParam111 = 111;
    b.samsonParam94b = 95;
    b.samsonParam94 = 94;
    b.samsonParam60 = 60;
    b.samsonParam62 = 62;
    b.samsonParam105 = 105;
    b.samsonParam106 = 106;
    b.samsonParam110 = 110;
    const uchar bytes171[3] = {171, 172, 173};
    std::memcpy(b.samsonCmd171Bytes, bytes171, 3);
    float values[13];
    // Value i is 200 + i, so 203 in the expected string is value 3. Values 0 to 2 do not appear
    // there, since the signal does not carry them.
    for (int i = 0; i < 13; ++i)
        values[i] = float(200 + i);
    std::memcpy(&b.samsonValues, values, sizeof values);
    record().pvCode = 1;
    record().svCode = 2;
    record().tvCode = 3;
    record().qvCode = 4;
    QSignalSpy positioner(m_engine.get(), &HartHandler::hartReadParamPositioner);
    QSignalSpy samsonRight(m_engine.get(), &HartHandler::hartReadParamRight_Samson373X_3);
    m_engine->ReadParamAction();
    QCOMPARE(positioner.count(), 1);
    QStringList got;
    for (const QVariant &v : positioner.first())
        got << QString::number(v.toDouble());
    // Type, 86, 171[0], 109, 57, 171[1], 72, 49, value 3, 87, 111, 94 again, 171[2],
    // values 4 and 5, 94, 60, values 6 to 9, 62, 105, 106, 110, values 10 to 12.
    QCOMPARE(got.join(QLatin1Char(' ')),
             QStringLiteral("66 239 86 171 109 57 172 72 49 203 87 111 95 173 204 205 94 "
                            "60 206 207 208 209 62 105 106 110 210 211 212"));
    QCOMPARE(samsonRight.count(), 1);
    QStringList right;
    for (const QVariant &v : samsonRight.first())
        right << QString::number(v.toInt());
    QCOMPARE(right.join(QLatin1Char(' ')), QStringLiteral("66 239 1 2 3 4"));

    // Starts afresh on the same engine: the record is reset, so nothing of the positioner's values
    // remains for the flow meter part.
    choose(QStringLiteral("QEX"), false);
    m_engine->WriteParamActionQEX(1, 2, 3, 4, 12, 32, 57, 39, 100.0f, -10.0f, 5.0f, 0.25f, kEveryRow);
    record().writeProtect = 1;
    QSignalSpy flow(m_engine.get(), &HartHandler::hartReadParamFlow);
    m_engine->ReadParamAction();
    QCOMPARE(flow.count(), 1);
    QStringList flowArgs;
    for (const QVariant &v : flow.first())
        flowArgs << QString::number(v.toInt());
    // The four variable codes, the four units, the write protection and the two type bytes 0xE4
    // and 0xB8. The first unit, 12, was stored in pvUnit and not in the dynamic variables, and it
    // still has to come out in front of the others.
    QCOMPARE(flowArgs.join(QLatin1Char(' ')), QStringLiteral("1 2 3 4 12 32 57 39 1 228 184"));
}

void TestHandlerStores::familyTextsAreCutForGood_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("shown");
    // The first 17 characters are kept and the remaining 7 become spaces, so the length stays 24.
    // Deltabar S keeps 12 of 24 and takes them from asciiTextTail, which is why the two source
    // texts differ in case.
    QTest::newRow("EJA: characters 18 to 24") << "EJA" << QByteArray("ABCDEFGHIJKLMNOPQ       ");
    QTest::newRow("TMT82: characters 18 to 24") << "TMT82" << QByteArray("ABCDEFGHIJKLMNOPQ       ");
    QTest::newRow("Deltabar S: characters 13 to 24 of its tail")
        << "Deltabar S" << QByteArray("abcdefghijkl            ");
    QTest::newRow("EJX: unchanged") << "EJX" << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWX");
}

void TestHandlerStores::familyTextsAreCutForGood()
{
    QFETCH(QString, family);
    QFETCH(QByteArray, shown);
    choose(family, false);
    std::memcpy(record().asciiText, "ABCDEFGHIJKLMNOPQRSTUVWX", 24);
    std::memcpy(record().asciiTextTail, "abcdefghijklmnopqrstuvwx", 24);
    record().alarmSelection = 0x5A;
    record().minimumSpan = 1.5f;
    // Copied after choose() and before any read. The texts above were planted in the published
    // record only, so the worker's own text must neither take them over nor be cut.
    const HartDeviceRecord worker = *m_engine->record();
    QSignalSpy text(m_engine.get(), &HartHandler::hartReadParamRightEJX);
    // The second pass shows that the cut is repeatable: it has to start from the full text again
    // and give the same result.
    for (int pass = 0; pass < 2; ++pass) {
        m_engine->ReadParamAction();
        QCOMPARE(text.count(), pass + 1);
        QByteArray got;
        // The signal carries the text as one uchar argument per character, so the string is put
        // together from the argument list.
        for (const QVariant &v : text.at(pass))
            got.append(char(v.value<uchar>()));
        QCOMPARE(got, shown);
        // Cut where it is shown: what the read gave, and the worker's record, stay as they were.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(record().asciiText), 24),
                 QByteArray("ABCDEFGHIJKLMNOPQRSTUVWX"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(record().asciiTextTail), 24),
                 QByteArray("abcdefghijklmnopqrstuvwx"));
        QVERIFY(std::memcmp(m_engine->record()->asciiText, worker.asciiText, 24) == 0);
    }
    // The fields around the texts stay as they were.
    QCOMPARE(int(record().alarmSelection), 0x5A);
    // The selection and the span were given known values before the reads, so that blanking past
    // the end of a text would show as a change in them.
    QCOMPARE(float(record().minimumSpan), 1.5f);
}

// Runs the tests on a QCoreApplication, so no display is needed; messages go to the handler set in
// initTestCase(). The include below brings in the meta-object code, which a Q_OBJECT class
// declared in a .cpp file needs in that same file.
QTEST_GUILESS_MAIN(TestHandlerStores)
#include "tst_handler_stores.moc"

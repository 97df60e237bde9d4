#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartResponseParser.h"

#include <QtTest>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

using namespace NavuHart;

namespace {
quint32 bitsOf(float f)
{
    quint32 bits;
    memcpy(&bits, &f, 4);
    return bits;
}
} // namespace

class TestHartRecord : public QObject {
    Q_OBJECT

private slots:
    void resetValues();
    void keptFieldsSurviveReset();
    void isModel_data();
    void isModel();
    void setAddress_data();
    void setAddress();
    void answerRunsHaveNoGaps();
    void marksFollowWholeAnswers_data();
    void marksFollowWholeAnswers();
    void forgetDeviceKeepsOnlyTheLink();
    void choicesLaidOverARecord();
};

void TestHartRecord::resetValues()
{
    HartDeviceRecord record;
    // Dirty everything, then reset.
    memset(static_cast<void *>(&record), 0xA5, sizeof record);
    record.reset();
    QVERIFY(!record.hasError());
    QCOMPARE(int(record.responseCode), 0);
    QCOMPARE(int(record.expandedDeviceType[0]), 0);
    QCOMPARE(record.pollingAddressInt, 255);
    QCOMPARE(int(record.sensorType), 24);
    QCOMPARE(int(record.sensorCode), 252);
    QCOMPARE(int(record.sensorScheme), 10);
    QCOMPARE(int(record.sensorClass), 11);
    QCOMPARE(int(record.cjcMode), 3);
    QCOMPARE(int(record.inHouseSensorCode), 252);
    QCOMPARE(int(record.inHouseSensorByte1), 1);
    QCOMPARE(int(record.inHouseSensorByte3), 32);
    QCOMPARE(int(record.dav20hCmd132Block[0]), 0);
    QCOMPARE(int(record.dav20hCmd132Block[1]), 2);
    QCOMPARE(int(record.samsonBlock.samsonParam86), 7);
    QCOMPARE(int(record.samsonBlock.samsonParam81), 0);
    // NaN means the quiet NaN 0x7FC00000.
    for (float f : {record.pvValue,
                    record.loopCurrent,
                    record.fixedCurrent,
                    record.outputLimits[0],
                    record.outputLimits[1],
                    record.alarmCurrents[0],
                    record.alarmCurrents[2],
                    record.lowerTrimPoint,
                    record.upperTrimPoint,
                    record.simulationValue,
                    record.flowConfig.v3,
                    record.flowConfig.v8,
                    record.inHouseCmd129Block.v4,
                    record.inHouseCmd129Block.v5,
                    record.dav10shCmd128Block.values[3],
                    record.spHighRange,
                    record.spLowRange,
                    record.spDamping,
                    record.spAtmPressure,
                    record.ejxCmd173Block.values[0],
                    record.ejxCmd169Block.values[3],
                    record.ejxCmd130Block.value,
                    record.ejxCmd130Block.values[1],
                    record.ejxCmd178Value,
                    record.rosemountCmd189Values[0],
                    record.rosemountCmd142Block.values[3],
                    record.tmt82SensorBlock.values[1],
                    record.ejaBlock.values[0],
                    record.ejaBlock.values[1]})
        QCOMPARE(bitsOf(f), 0x7FC00000u);
    // Values that are not marked NaN are zero.
    QCOMPARE(bitsOf(record.flowConfig.v2), 0u);
    QCOMPARE(bitsOf(record.inHouseCmd129Block.v3), 0u);
    QCOMPARE(bitsOf(record.ejaBlock.values[2]), 0u);
    QCOMPARE(bitsOf(record.upperRangeValue), 0u);
    QCOMPARE(bitsOf(record.adjustValue), 0u);
    QCOMPARE(int(record.tvUnit()), 0);
    for (unsigned id = 0; id <= 30; ++id)
        QVERIFY(!record.isModel(id));
}

void TestHartRecord::keptFieldsSurviveReset()
{
    // A fresh record holds zero in its kept fields, not what the heap held before
    // (the sanitizer's allocator fills new blocks with a pattern).
    std::unique_ptr<HartDeviceRecord> fresh(new HartDeviceRecord);
    QCOMPARE(int(fresh->analogChannel70.channel), 0);
    QCOMPARE(bitsOf(fresh->pmax), 0u);
    QCOMPARE(int(fresh->dav20hConfig.bytes[10]), 0);
    QCOMPARE(int(fresh->ejxCmd183Block[1]), 0);
    QCOMPARE(int(fresh->pvStatus), 0);
    HartDeviceRecord &record = *fresh;
    record.analogChannel70.channel = 1;
    record.analogChannel70.unit = 39;
    record.analogChannel70.upper = 20.0f;
    record.pvStatus = 0xC0;
    record.pmax = 1.5f;
    record.histfv = 2.5f;
    record.dav30mSet2.values[2] = 3.5f;
    record.dav20hConfig.bytes[65] = 9;
    record.dav20hPeakLimits[6] = 4.5f;
    record.ejxCmd183Block[2] = 8;
    record.adcThreshold = 0.25f;
    record.tmt82ParamIndex = 24 * 256 + 14;
    record.analogChannel60.percent = 50.0f;
    record.pvValue = 1.0f;
    record.sensorType = 3;
    record.reset();
    QCOMPARE(int(record.analogChannel70.channel), 1);
    QCOMPARE(int(record.analogChannel70.unit), 39);
    QCOMPARE(float(record.analogChannel70.upper), 20.0f);
    QCOMPARE(int(record.pvStatus), 0xC0);
    QCOMPARE(float(record.pmax), 1.5f);
    QCOMPARE(float(record.histfv), 2.5f);
    QCOMPARE(float(record.dav30mSet2.values[2]), 3.5f);
    QCOMPARE(int(record.dav20hConfig.bytes[65]), 9);
    QCOMPARE(float(record.dav20hPeakLimits[6]), 4.5f);
    QCOMPARE(int(record.ejxCmd183Block[2]), 8);
    QCOMPARE(float(record.adcThreshold), 0.25f);
    QCOMPARE(int(record.tmt82ParamIndex), 24 * 256 + 14);
    QCOMPARE(float(record.analogChannel60.percent), 50.0f);
    // Fields that are not kept are back at their start values.
    QVERIFY(std::isnan(record.pvValue));
    QCOMPARE(int(record.sensorType), 24);
}

void TestHartRecord::isModel_data()
{
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<QList<int>>("models");
    QTest::newRow("EJX") << 0x37 << 0x51 << QList<int>{0, 22, 23};
    QTest::newRow("DAV-10SH") << 0xE1 << 0xF1 << QList<int>{17, 21};
    QTest::newRow("METRAN-150") << 0x99 << 0x79 << QList<int>{1};
    QTest::newRow("PX 0612/M3-H") << 0xE4 << 0xD5 << QList<int>{2};
    QTest::newRow("SK 0612-VT") << 0xE4 << 0x7A << QList<int>{4};
    QTest::newRow("PR 5337") << 0x6D << 0xEB << QList<int>{11};
    QTest::newRow("Pretop 5335") << 0x6D << 0xEF << QList<int>{10};
    QTest::newRow("QJ") << 0xE4 << 0xC2 << QList<int>{16};
    QTest::newRow("Metran-75") << 0x26 << 0x6D << QList<int>{20};
    QTest::newRow("Rosemount 644") << 0x26 << 0x18 << QList<int>{24};
    QTest::newRow("EJA") << 0x37 << 0x04 << QList<int>{26};
    QTest::newRow("3051C LP") << 0x26 << 0x0F << QList<int>{29};
    QTest::newRow("Samson") << 0x42 << 0xEF << QList<int>{30};
    QTest::newRow("not special") << 0x03 << 0x04 << QList<int>{};
    QTest::newRow("reversed bytes") << 0x51 << 0x37 << QList<int>{};
}

void TestHartRecord::isModel()
{
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(QList<int>, models);
    HartDeviceRecord record;
    record.expandedDeviceType[0] = uchar(high);
    record.expandedDeviceType[1] = uchar(low);
    QVERIFY(record.isDeviceType(uchar(high), uchar(low)));
    QCOMPARE(record.expandedType(), high * 256 + low);
    for (unsigned id = 0; id <= 30; ++id)
        QCOMPARE(record.isModel(id), models.contains(int(id)));
    for (unsigned id : {31u, 32u, 255u, 1000u, 0xFFFFFFFFu})
        QVERIFY(!record.isModel(id));
}

void TestHartRecord::setAddress_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("shortByte");
    QTest::newRow("0") << 0 << 0x80;
    QTest::newRow("15") << 15 << 0x8F;
    QTest::newRow("63") << 63 << 0xBF;
}

void TestHartRecord::setAddress()
{
    QFETCH(int, address);
    QFETCH(int, shortByte);
    HartDeviceRecord record;
    record.setAddress(uchar(address));
    QCOMPARE(int(record.pollingAddress), address);
    QCOMPARE(int(record.shortAddressByte), shortByte);
}

// Runs of fields that take an answer's bytes in order: their offsets follow the data
// byte numbers of the answers.
void TestHartRecord::answerRunsHaveNoGaps()
{
#define AT(field) int(offsetof(HartDeviceFields, field))
    // Command 0: data 1-21.
    QCOMPARE(AT(deviceProfile) - AT(expandedDeviceType), 20);
    QCOMPARE(AT(deviceId) - AT(expandedDeviceType), 8);
    QCOMPARE(AT(manufacturerCode) - AT(expandedDeviceType), 16);
    // Command 13: tag 0-5, descriptor 6-17, date 18-20.
    QCOMPARE(AT(descriptor) - AT(tag), 6);
    QCOMPARE(AT(date) - AT(tag), 18);
    // Command 14: serial 0-2, unit 3, values 4-15.
    QCOMPARE(AT(minimumSpan) - AT(transducerSerial), 12);
    // Command 15: data 0-17.
    QCOMPARE(AT(upperRangeValue) - AT(alarmSelection), 3);
    QCOMPARE(AT(analogChannelFlags) - AT(alarmSelection), 17);
    // Command 9: status byte, then four 8-byte slots.
    QCOMPARE(AT(dynamicVariables) - AT(variablesStatus), 1);
    QCOMPARE(int(sizeof(HartDeviceRecord::dynamicVariables)), 32);
    // Command 81: variable, supported, unit, five values.
    QCOMPARE(AT(trimGuidelines) - AT(trimGuidelineVariable), 3);
    QCOMPARE(int(sizeof(HartDeviceRecord::additionalStatus)), 25);
    // In-house command 146: data 0-24.
    QCOMPARE(AT(simulationValue) - AT(inHouseDiagBlock), 16);
    QCOMPARE(AT(lineCalibrationStatus) - AT(inHouseDiagBlock), 21);
    QCOMPARE(AT(indicatorTest) - AT(inHouseDiagBlock), 24);
    // In-house command 128: block 0-13, operating hours 14-17.
    QCOMPARE(AT(operatingHours) - AT(inHouseCmd128Block), 14);
    // In-house command 154: 0 block, 1-66 raw, 67-70 passwords.
    QCOMPARE(AT(inHouseCmd152Block) - AT(serviceBlock), 1);
    QCOMPARE(AT(servicePassword) - AT(serviceBlock), 67);
    QCOMPARE(AT(servicePassword2) - AT(serviceBlock), 69);
    // VEYA command 136: data 0-20, relay test 21.
    QCOMPARE(AT(relayTestCode) - AT(veyaCmd136Block), 21);
    // DAV-20H command 176: seven values 0-27, selection 28.
    QCOMPARE(AT(applyToInputSelect) - AT(dav20hPeakLimits), 28);
    // DAV-20H command 180: 66 bytes and two values.
    QCOMPARE(int(sizeof(HartDeviceRecord::dav20hConfig)), 74);
    // EJA block: code at 2, third value from 11, 18 bytes.
    QCOMPARE(int(sizeof(HartDeviceRecord::ejaBlock)), 18);
    QCOMPARE(int(offsetof(decltype(HartDeviceRecord::ejaBlock), values[2])), 11);
    QCOMPARE(int(offsetof(decltype(HartDeviceRecord::ejaBlock), code)), 2);
    // EJX command 135: unit, three values, two bytes, value.
    QCOMPARE(AT(spAtmPressure) - AT(spUnit), 15);
    // Sensor raw values and the families' blocks.
    QCOMPARE(int(sizeof(HartDeviceRecord::sensorRawValues)), 36);
    QCOMPARE(int(sizeof(HartDeviceRecord::flowConfig)), 2 + 8 + 9 + 4 + 2 + 16 + 1 + 4);
    QCOMPARE(int(sizeof(HartDeviceRecord::inHouseCmd129Block)), 3 + 12 + 1 + 8);
    QCOMPARE(int(sizeof(HartDeviceRecord::pr5335SensorBlock)), 16);
    QCOMPARE(int(sizeof(HartDeviceRecord::tmt82SensorBlock)), 4 + 8 + 5);
    QCOMPARE(int(sizeof(HartDeviceRecord::dav30mSet1)), 16);
    QCOMPARE(AT(operatingSecondsZero) - AT(operatingSeconds), 4);
    // Samson block: 22 parameter bytes, 2 + 3 bytes, 13 + 3 values.
    QCOMPARE(int(sizeof(HartDeviceRecord::samsonBlock)), 22 + 5 + 64);
    QCOMPARE(int(offsetof(decltype(HartDeviceRecord::samsonBlock), positionerModeRequest)), 11);
#undef AT
}

// A field is given only by a whole answer of its command; an answer cut short or
// refused gives nothing, and the fields other commands fill stay not given.
void TestHartRecord::marksFollowWholeAnswers_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("given");
    QTest::newRow("whole answer") << 17 << true;
    QTest::newRow("cut after the range values") << 11 << false;
    QTest::newRow("no data") << 0 << false;
}

void TestHartRecord::marksFollowWholeAnswers()
{
    QFETCH(int, length);
    QFETCH(bool, given);
    HartDeviceRecord r;
    r.reset();
    // Command 15: alarm 0, transfer function 1, unit 12, range 100..0, damping 0.5, then
    // write protection, private label and the analog channel flags.
    const QByteArray answer = QByteArray::fromHex("00010c42c80000000000003f00000000fa00");
    parseHartResponse(15, r, reinterpret_cast<const uchar *>(answer.constData()), length);
    QCOMPARE(r.given(RECORD_FIELD(transferFunction)), given);
    QCOMPARE(r.given({RECORD_FIELD(rangeUnit), RECORD_FIELD(upperRangeValue), RECORD_FIELD(damping)}), given);
    QVERIFY(!r.given(RECORD_FIELD(upperSensorLimit)));
    QVERIFY(!r.given(RECORD_FIELD(loopCurrentMode)));
}

// Another device chosen: no mark is left, and the values go back to their start, the
// kept family blocks too; the identity and address the link needs stay.
void TestHartRecord::forgetDeviceKeepsOnlyTheLink()
{
    HartDeviceRecord r;
    r.reset();
    r.expandedDeviceType[0] = 0x37;
    r.expandedDeviceType[1] = 0x51;
    r.pollingAddressInt = 3;
    r.uniqueAddress[4] = 9;
    r.transferFunction = 1;
    r.pmax = 12.0f;
    r.ejxCmd183Block[0] = 5;
    r.spHighRange = 500.0f;
    r.markGiven(0, sizeof(HartDeviceFields));
    r.forgetDevice();
    QVERIFY(r.isModel(ModelEjx));
    QCOMPARE(int(r.pollingAddressInt), 3);
    QCOMPARE(int(r.uniqueAddress[4]), 9);
    QCOMPARE(int(r.transferFunction), 0);
    QCOMPARE(bitsOf(r.pmax), bitsOf(0.0f));
    QCOMPARE(int(r.ejxCmd183Block[0]), 0);
    QVERIFY(std::isnan(r.spHighRange));
    for (const FieldBytes f : {RECORD_FIELD(expandedDeviceType), RECORD_FIELD(transferFunction),
                               RECORD_FIELD(pmax), RECORD_FIELD(spHighRange)})
        QVERIFY(!r.given(f));
}

// A choice laid over another record brings its bytes and its mark, and nothing else:
// the record's own values and marks stay where nothing was chosen. A choice cleared
// leaves what the device gave.
void TestHartRecord::choicesLaidOverARecord()
{
    HartDeviceRecord edits;
    edits.reset();
    edits.inHouseCmd129Block.v3 = 6.0f;
    edits.markChosen(RECORD_FIELD(inHouseCmd129Block.v3));
    edits.inHouseCmd129Block.v2 = 9.0f; // set, not chosen

    HartDeviceRecord device;
    device.reset();
    device.inHouseCmd129Block.v2 = 2.0f;
    device.inHouseCmd129Block.v3 = 3.0f;
    device.markGiven(RECORD_FIELD(inHouseCmd129Block.v2));
    device.layChosen(edits);
    QCOMPARE(float(device.inHouseCmd129Block.v3), 6.0f);
    QVERIFY(device.chosen(RECORD_FIELD(inHouseCmd129Block.v3)));
    QVERIFY(device.given(RECORD_FIELD(inHouseCmd129Block.v3)));
    QCOMPARE(float(device.inHouseCmd129Block.v2), 2.0f);
    QVERIFY(device.given(RECORD_FIELD(inHouseCmd129Block.v2)));
    QVERIFY(!device.chosen(RECORD_FIELD(inHouseCmd129Block.v2)));

    device.markGiven(RECORD_FIELD(inHouseCmd129Block.v3));
    device.clearChosen(RECORD_FIELD(inHouseCmd129Block.v3));
    QVERIFY(!device.chosen(RECORD_FIELD(inHouseCmd129Block.v3)));
    QVERIFY(device.given(RECORD_FIELD(inHouseCmd129Block.v3)));
    device.clearChosen(RECORD_FIELD(inHouseCmd129Block.v2));
    QVERIFY(device.given(RECORD_FIELD(inHouseCmd129Block.v2)));
}

QTEST_GUILESS_MAIN(TestHartRecord)
#include "tst_hart_record.moc"

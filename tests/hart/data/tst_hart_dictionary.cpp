/*
 * Checks the HART dictionary: the device code and name tables, the page masks that go with them,
 * and the lists of codes and texts. The dictionary is global state that every slot shares, and Qt
 * Test runs the slots in the order they are declared, so the empty state is looked at first,
 * initOnce fills the lists, and the later slots read what it left. Slots ending in _data supply
 * the rows for the slot of the same name. The last two slots fill some lists again, first to show
 * that a fill replaces the items, then to show when the texts are translated.
 */
#include "hart/data/HartDictionary.h"

#include <QtTest>

using namespace NavuHart;
namespace HD = NavuHart::HartDictionary;

// Needed for the pointer columns: addColumn and QFETCH work only with types known to the meta-type
// system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(const QList<NavuHart::EnumItem> *)
Q_DECLARE_METATYPE(const quint16 *)

class TestHartDictionary : public QObject {
    Q_OBJECT

private slots:
    // Runs first: the state before init.
    void beforeInit();
    // Has to stay right after beforeInit: the slots that read lists, or expect the text for an
    // unknown device, fail if nothing has filled the dictionary before them.
    void initOnce();
    void tableShape();
    void deviceRows_data();
    void deviceRows();
    void deviceName_data();
    void deviceName();
    void deviceMask_data();
    void deviceMask();
    void maskExceptionCounts();
    void listShapes_data();
    void listShapes();
    void listTexts_data();
    void listTexts();
    void codesUniqueWithinList();
    void unitItem_data();
    void unitItem();
    void refillLeavesSameItems();
    void textsPassThroughTranslation();

private:
    // Declared without a size; the definition below sets it, and codesUniqueWithinList takes the
    // number of lists from there with sizeof.
    static const QList<EnumItem> *lists[];
};

// Every list of the dictionary, for the checks that apply to all of them.
const QList<EnumItem> *TestHartDictionary::lists[] = {
    &HD::signalDirectionList,
    &HD::sensorPrincipleList,
    &HD::pressureRangeTypeList,
    &HD::pressureTypeListA,
    &HD::pressureTypeListB,
    &HD::measuredQuantityList,
    &HD::pressureTypeListC,
    &HD::spSideList,
    &HD::spGaugeAbsoluteList,
    &HD::transferFunctionList,
    &HD::variableAssignmentListA,
    &HD::variableAssignmentEjx,
    &HD::variableAssignmentEja,
    &HD::variableAssignmentRosemount644,
    &HD::variableAssignmentSensor1,
    &HD::variableAssignmentPressure,
    &HD::variableAssignmentListB,
    &HD::variableAssignmentListC,
    &HD::variableAssignmentListD,
    &HD::variableAssignmentDav30m,
    &HD::variableAssignmentPv,
    &HD::variableAssignmentPr5337,
    &HD::variableAssignmentDefault,
    &HD::variableAssignmentDav10h,
    &HD::variableAssignmentTemperature,
    &HD::dualSensorAssignmentPv,
    &HD::dualSensorAssignmentPvVeya,
    &HD::dualSensorAssignmentSv,
    &HD::dualSensorAssignmentSvVeya,
    &HD::sensorQuantityList,
    &HD::sensorQuantityListB,
    &HD::wiringList,
    &HD::sensorCountList,
    &HD::cjcModeList,
    &HD::cjcValueSourceList,
    &HD::cjcCompensationList,
    &HD::safetyProfileList,
    &HD::diagnosticSwitchListA,
    &HD::diagnosticSwitchListB,
    &HD::diagnosticSwitchListC,
    &HD::levelListA,
    &HD::levelListB,
    &HD::saturationStandardList,
    &HD::alarmLevelOptionList,
    &HD::scaleModeList,
    &HD::enabledList,
    &HD::mainsFrequencyList,
    &HD::responseSpeedList,
    &HD::flowMeterTypeList,
    &HD::flowQuantityListA,
    &HD::flowQuantityListB,
    &HD::onOffList,
    &HD::presenceList,
    &HD::accuracyClassListA,
    &HD::accuracyClassListB,
    &HD::reproducedSignalList,
    &HD::unitList,
    &HD::pressureUnitListA,
    &HD::pressureUnitListB,
    &HD::pressureUnitListC,
    &HD::pressureUnitListD,
    &HD::temperatureUnitListA,
    &HD::temperatureUnitListC,
    &HD::sensorTypeList,
    &HD::sensorTypePr5335,
    &HD::sensorTypeWikaT32,
    &HD::sensorTypePr5337,
    &HD::sensorTypePx612m3h,
    &HD::sensorTypeVeya,
    &HD::sensorTypeSk612vt,
    &HD::sensorTypeRosemount644,
    &HD::sensorTypeTmt82,
    &HD::positionerModeList,
    &HD::positionerModeListRu,
    &HD::positionerStatusList,
    &HD::solenoidLevelList,
    &HD::positionerVariableList,
    &HD::valveKindList,
    &HD::pneumaticConnectionList,
    &HD::travelRangeModeList,
    &HD::pinPositionList,
    &HD::referenceTestStateList,
    &HD::initialisationStateList,
    &HD::directionOfActionList,
    &HD::valveCharacteristicList,
    &HD::derivativeCoefficientList,
    &HD::limitSwitchLogicList,
    &HD::failureModeList,
    &HD::pneumaticActionList,
    &HD::pressureLimitList,
};

// Can only pass while nothing in the process has called init, since the dictionary offers no way
// back to the empty state here.
void TestHartDictionary::beforeInit()
{
    QVERIFY(!HD::isPrepared());
    // An unknown code gives an empty string at this stage; the same lookup gives the "unknown
    // device" text once init has run, as initOnce checks.
    QCOMPARE(HD::deviceName(0x0000), QString());
    QVERIFY(HD::deviceName(0x0000).isEmpty());
    QCOMPARE(HD::unitItem(7), QString());
    // The names are there from the start; only the lists wait for init.
    QCOMPARE(HD::deviceName(0xE0CA), QStringLiteral("Torvel DAV-10H"));
    for (const QList<EnumItem> *list : lists)
        QVERIFY(list->isEmpty());
}

void TestHartDictionary::initOnce()
{
    // The first call fills, the second must do nothing. The size alone would catch items appended
    // again (37 would become 74); the address of the first item also catches a list rebuilt in
    // other storage.
    HD::init();
    QVERIFY(HD::isPrepared());
    QCOMPARE(HD::unitList.size(), 37);
    const EnumItem *first = &HD::unitList.first();
    HD::init();
    QCOMPARE(HD::unitList.size(), 37);
    QCOMPARE(&HD::unitList.first(), first); // not refilled
    // The text for unknown codes is ready only after init, unlike the device names themselves.
    QCOMPARE(HD::deviceName(0xFFFF), QString::fromUtf8("Неизвестное устройство"));
}

void TestHartDictionary::tableShape()
{
    // Codes and names are parallel tables joined by row number, so both need 1002 rows. The mask
    // tables cover only rows 0 to 831; the 170 rows after them have no mask.
    QCOMPARE(int(sizeof(HD::deviceIds) / sizeof(HD::deviceIds[0])), 1002);
    QCOMPARE(int(sizeof(HD::deviceNames) / sizeof(HD::deviceNames[0])), 1002);
    QCOMPARE(int(sizeof(HD::parameterPageMasks) / sizeof(quint16)), 832);
    QCOMPARE(int(sizeof(HD::currentTrimPageMasks) / sizeof(quint16)), 832);
    QCOMPARE(int(sizeof(HD::sensorTrimPageMasks) / sizeof(quint16)), 832);
    // Rows 21 on ascend; the only repeated code is 0x62D9 in rows 703 and 704.
    int repeats = 0;
    // Starts at 22 because each row is compared with the one before it, and row 21 is the first of
    // the ascending part. Equal neighbours pass the order check but are then allowed at row 704
    // only.
    for (int i = 22; i < 1002; ++i) {
        QVERIFY2(HD::deviceIds[i] >= HD::deviceIds[i - 1], qPrintable(QString::number(i)));
        if (HD::deviceIds[i] == HD::deviceIds[i - 1]) {
            QCOMPARE(i, 704);
            ++repeats;
        }
    }
    // The loop would also pass with no repeat at all, so the count makes sure that the pair is
    // still there.
    QCOMPARE(repeats, 1);
    // None of the maker's own 21 codes occurs again.
    for (int i = 0; i < 21; ++i) {
        // Starting at i + 1 compares the 21 codes with each other as well as with all later rows,
        // and never a row with itself.
        for (int j = i + 1; j < 1002; ++j)
            QVERIFY(HD::deviceIds[i] != HD::deviceIds[j]);
    }
    for (int i = 0; i < 1002; ++i) {
        // The upper bound is the code of row 19, the lower one that of row 21. The range also
        // keeps 0x0000 and 0xFFFF out of the table, which other cases use as unknown codes.
        QVERIFY(HD::deviceIds[i] >= 0x0304 && HD::deviceIds[i] <= 0xE4D5);
        QVERIFY(!HD::deviceNames[i].isEmpty());
    }
}

// Rows are read by index, without a search, so this pins the order of the tables. The picks sit at
// the borders: 20 and 21 where the ascending part begins, 703 and 704 for the repeated code, 831
// and 832 where the masks end.
void TestHartDictionary::deviceRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("first") << 0 << 0xE199 << "PXM 0613/M0-H";
    QTest::newRow("row 3") << 3 << 0xE0CA << "Torvel DAV-10H";
    // Written with escapes because these Cyrillic letters look just like Latin ones; a name typed
    // in Latin would look right and still not compare equal.
    QTest::newRow("cyrillic model") << 17 << 0xE47A << QString::fromUtf8("\u0421\u041A 0612-\u0412\u0422");
    // Row 19 holds a higher code than row 20, so the first 21 rows are not sorted and a binary
    // search over the whole table would not work.
    QTest::newRow("E4D5 before E4C2") << 19 << 0xE4D5 << "PX 0612/M3-H";
    QTest::newRow("last own") << 20 << 0xE4C2 << "QJ";
    QTest::newRow("first other") << 21 << 0x0304 << "NEWTHERMOX";
    QTest::newRow("row 49") << 49 << 0x1117 << "DeltabarS";
    QTest::newRow("row 286") << 286 << 0x260F << "3051C LP / 3001L HTG";
    QTest::newRow("long name") << 329 << 0x2649 << "3051SMV with Fully Compensated Mass and Energy Flow";
    QTest::newRow("repeat first") << 703 << 0x62D9 << "VEGAPULS 65";
    QTest::newRow("repeat second") << 704 << 0x62D9 << "VEGAPULS 63";
    QTest::newRow("row 820") << 820 << 0x9979 << "METRAN-150";
    QTest::newRow("row 826") << 826 << 0x9A7F << "P Series";
    QTest::newRow("row 831") << 831 << 0x9E01 << "ICS MUX FBS";
    QTest::newRow("row 832") << 832 << 0x9E02 << "ICS 1000";
    QTest::newRow("row 949") << 949 << 0xE080 << "ESD3000";
    QTest::newRow("dashes") << 971 << 0xE096 << "HBM--167H";
    QTest::newRow("last") << 1001 << 0xE0B5 << "SMF";
}

void TestHartDictionary::deviceRows()
{
    QFETCH(int, row);
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(HD::deviceIds[row], code);
    QCOMPARE(HD::deviceNames[row], name);
}

void TestHartDictionary::deviceName_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("0xE0CA") << 0xE0CA << "Torvel DAV-10H";
    QTest::newRow("0x0304") << 0x0304 << "NEWTHERMOX";
    QTest::newRow("0xE0B5") << 0xE0B5 << "SMF";
    // Both rows 703 and 704 carry this code. The lookup returns the earlier one, so the name in
    // row 704 cannot be reached by code.
    QTest::newRow("repeated code finds the first") << 0x62D9 << "VEGAPULS 65";
    QTest::newRow("0x3751") << 0x3751 << "EJX";
    QTest::newRow("0x2662") << 0x2662 << "METRAN-150";
    const QString unknown = QString::fromUtf8("Неизвестное устройство");
    QTest::newRow("0x0000") << 0x0000 << unknown;
    QTest::newRow("0xFFFF") << 0xFFFF << unknown;
    QTest::newRow("0x10000") << 0x10000 << unknown;
    // The code must be compared as a full int. Cut to 16 bits, 0x1E0CA would become 0xE0CA and
    // wrongly give "Torvel DAV-10H".
    QTest::newRow("0x1E0CA") << 0x1E0CA << unknown;
    QTest::newRow("negative") << -1 << unknown;
    // One above the code of row 21: a search that stops at the nearest row without testing for
    // equality would return a name here.
    QTest::newRow("between rows") << 0x0305 << unknown;
}

void TestHartDictionary::deviceName()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(HD::deviceName(code), name);
}

void TestHartDictionary::deviceMask_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<const quint16 *>("table");
    // An int rather than a quint16, so that -1 for "no mask" stays apart from the full mask
    // 0xFFFF; in 16 bits both would be 65535.
    QTest::addColumn<int>("mask");
    // Plain pointers, because Qt Test compares the type of each streamed value with the type of
    // its column while running, and the arrays have another type.
    const quint16 *p = HD::parameterPageMasks;
    const quint16 *c = HD::currentTrimPageMasks;
    const quint16 *s = HD::sensorTrimPageMasks;
    QTest::newRow("E199 param") << 0xE199 << p << 0xFFFF;
    QTest::newRow("E199 current") << 0xE199 << c << 0x0000;
    // 65534 is 0xFFFE, a mask with only the lowest bit cleared.
    QTest::newRow("E19A param") << 0xE19A << p << 65534;
    QTest::newRow("E19A current") << 0xE19A << c << 0;
    QTest::newRow("E19A sensor") << 0xE19A << s << 0xFF7F;
    QTest::newRow("E0CA sensor") << 0xE0CA << s << 0x3F9F;
    QTest::newRow("E1F1 sensor") << 0xE1F1 << s << 0xFFE0;
    QTest::newRow("E4D5 param") << 0xE4D5 << p << 0xE80F;
    QTest::newRow("E4D5 sensor") << 0xE4D5 << s << 0xF01E;
    QTest::newRow("E4C2 param") << 0xE4C2 << p << 0xFE02;
    QTest::newRow("1117 param") << 0x1117 << p << 0xEF00;
    QTest::newRow("260F current") << 0x260F << c << 0xF0F0;
    QTest::newRow("3751 param") << 0x3751 << p << 0xFC00;
    QTest::newRow("3751 current") << 0x3751 << c << 0xC0E0;
    QTest::newRow("42EF param") << 0x42EF << p << 0xFF7F;
    QTest::newRow("42EF current") << 0x42EF << c << 0;
    QTest::newRow("6DEF sensor") << 0x6DEF << s << 0;
    QTest::newRow("9979 param") << 0x9979 << p << 0xF8F0;
    QTest::newRow("9979 sensor") << 0x9979 << s << 0xF0E0;
    QTest::newRow("row 703 repeated code") << 0x62D9 << p << 0xFFFF;
    // A mask of 0 is a real entry and is returned as 0. It must not be confused with the -1 of the
    // 9E02 rows below.
    QTest::newRow("9A7F param") << 0x9A7F << p << 0;
    QTest::newRow("9A7F current") << 0x9A7F << c << 0;
    QTest::newRow("9A7F sensor") << 0x9A7F << s << 0;
    QTest::newRow("9E01 sensor") << 0x9E01 << s << 0;
    // This code is in row 832, the first one past the mask tables, whose last index is 831. The
    // device is known, yet the result must be -1; using the row as an index unchecked would read
    // beyond the array.
    QTest::newRow("9E02 param, no mask row") << 0x9E02 << p << -1;
    QTest::newRow("9E02 current, no mask row") << 0x9E02 << c << -1;
    QTest::newRow("9E02 sensor, no mask row") << 0x9E02 << s << -1;
    QTest::newRow("E0B5 last row") << 0xE0B5 << p << -1;
    QTest::newRow("0304 param") << 0x0304 << p << 0xFFFF;
    QTest::newRow("0304 current") << 0x0304 << c << 0xFFFF;
    QTest::newRow("0304 sensor") << 0x0304 << s << 0xFFFF;
    QTest::newRow("unknown") << 0x0000 << p << -1;
    QTest::newRow("negative") << -5 << s << -1;
    // The code is a known one whose mask is 0xFFFF in the three real tables, so -1 here comes from
    // the null table alone. The cast gives nullptr the type of the column.
    QTest::newRow("null table") << 0x0304 << static_cast<const quint16 *>(nullptr) << -1;
}

void TestHartDictionary::deviceMask()
{
    QFETCH(int, code);
    QFETCH(const quint16 *, table);
    QFETCH(int, mask);
    QCOMPARE(HD::deviceMask(code, table), mask);
}

void TestHartDictionary::maskExceptionCounts()
{
    // Rows whose mask is not 0xFFFF, counted from the published exception table.
    int param = 0, current = 0, sensor = 0;
    // Each comparison adds 0 or 1, so one pass counts the exceptions of the three tables. A
    // changed mask entry shows up here even if its device has no row in deviceMask_data, provided
    // it turns to or from 0xFFFF.
    for (int i = 0; i < 832; ++i) {
        param += HD::parameterPageMasks[i] != 0xFFFF;
        current += HD::currentTrimPageMasks[i] != 0xFFFF;
        sensor += HD::sensorTrimPageMasks[i] != 0xFFFF;
    }
    QCOMPARE(param, 39);
    QCOMPARE(current, 13);
    QCOMPARE(sensor, 31);
    // These six rows are zero in all three tables and are part of the counts above: without them
    // 33, 7 and 25 exceptions remain.
    for (int i = 826; i <= 831; ++i) {
        QCOMPARE(HD::parameterPageMasks[i], quint16(0));
        QCOMPARE(HD::currentTrimPageMasks[i], quint16(0));
        QCOMPARE(HD::sensorTrimPageMasks[i], quint16(0));
    }
}

void TestHartDictionary::listShapes_data()
{
    QTest::addColumn<const QList<EnumItem> *>("list");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstCode");
    QTest::addColumn<int>("lastCode");
// The list name serves twice, as the row name in the test output and as the object whose address
// is taken. The cast adds the const that the column type asks for. A new list needs a line here,
// an entry in lists and new totals in codesUniqueWithinList.
#define LIST(name, n, first, last)                                                                           \
    QTest::newRow(#name) << static_cast<const QList<EnumItem> *>(&HD::name) << n << first << last
    LIST(signalDirectionList, 3, 0, 2);
    LIST(sensorPrincipleList, 3, 0, 2);
    LIST(pressureRangeTypeList, 6, 0, 5);
    // First and last mean the position in the list, not the lowest and highest code. Six different
    // codes cannot fit between 2 and 5, so at least two of them lie outside that range.
    LIST(pressureTypeListA, 6, 2, 5);
    LIST(pressureTypeListB, 3, 1, 3);
    LIST(measuredQuantityList, 4, 0, 3);
    LIST(pressureTypeListC, 7, 0, 6);
    LIST(spSideList, 2, 0, 1);
    LIST(spGaugeAbsoluteList, 2, 0, 1);
    LIST(transferFunctionList, 2, 0, 1);
    LIST(variableAssignmentListA, 4, 0, 250);
    LIST(variableAssignmentEjx, 4, 0, 3);
    LIST(variableAssignmentEja, 4, 0, 3);
    LIST(variableAssignmentRosemount644, 4, 2, 250);
    LIST(variableAssignmentSensor1, 4, 0, 3);
    LIST(variableAssignmentPressure, 5, 0, 4);
    LIST(variableAssignmentListB, 4, 0, 3);
    LIST(variableAssignmentListC, 4, 0, 250);
    LIST(variableAssignmentListD, 4, 0, 250);
    LIST(variableAssignmentDav30m, 6, 0, 250);
    LIST(variableAssignmentPv, 5, 0, 250);
    LIST(variableAssignmentPr5337, 6, 0, 250);
    LIST(variableAssignmentDefault, 5, 0, 250);
    LIST(variableAssignmentDav10h, 5, 0, 250);
    LIST(variableAssignmentTemperature, 5, 0, 250);
    LIST(dualSensorAssignmentPv, 11, 0, 250);
    LIST(dualSensorAssignmentPvVeya, 9, 0, 250);
    LIST(dualSensorAssignmentSv, 13, 0, 250);
    LIST(dualSensorAssignmentSvVeya, 11, 0, 250);
    LIST(sensorQuantityList, 2, 0, 1);
    LIST(sensorQuantityListB, 4, 0, 250);
    LIST(wiringList, 3, 0, 2);
    LIST(sensorCountList, 2, 0, 1);
    LIST(cjcModeList, 3, 0, 2);
    LIST(cjcValueSourceList, 2, 0, 1);
    LIST(cjcCompensationList, 3, 1, 3);
    LIST(safetyProfileList, 3, 150, 85);
    LIST(diagnosticSwitchListA, 2, 170, 85);
    LIST(diagnosticSwitchListB, 2, 170, 85);
    LIST(diagnosticSwitchListC, 2, 170, 85);
    LIST(levelListA, 3, 2, 0);
    LIST(levelListB, 2, 1, 0);
    LIST(saturationStandardList, 2, 0, 1);
    LIST(alarmLevelOptionList, 2, 0, 1);
    LIST(scaleModeList, 2, 0, 1);
    LIST(enabledList, 2, 0, 1);
    LIST(mainsFrequencyList, 2, 0, 1);
    LIST(responseSpeedList, 2, 0, 1);
    // Three items that begin with 0 and end with 1, so the middle one has some other code: the
    // order of the items cannot be derived from the codes.
    LIST(flowMeterTypeList, 3, 0, 1);
    LIST(flowQuantityListA, 4, 0, 10);
    LIST(flowQuantityListB, 13, 0, 12);
    LIST(onOffList, 2, 0, 1);
    LIST(presenceList, 2, 0, 1);
    LIST(accuracyClassListA, 6, 0, 5);
    LIST(accuracyClassListB, 6, 0, 5);
    LIST(reproducedSignalList, 7, 2, 13);
    LIST(unitList, 37, 11, 251);
    LIST(pressureUnitListA, 15, 1, 237);
    LIST(pressureUnitListB, 20, 1, 35);
    LIST(pressureUnitListC, 14, 8, 14);
    LIST(pressureUnitListD, 14, 1, 14);
    LIST(temperatureUnitListA, 4, 32, 35);
    LIST(temperatureUnitListC, 2, 32, 33);
    LIST(sensorTypeList, 18, 0, 24);
    LIST(sensorTypePr5335, 19, 0, 18);
    LIST(sensorTypeWikaT32, 24, 0, 23);
    LIST(sensorTypePr5337, 29, 0, 28);
    LIST(sensorTypePx612m3h, 26, 0, 25);
    LIST(sensorTypeVeya, 29, 0, 28);
    LIST(sensorTypeSk612vt, 5, 0, 8);
    LIST(sensorTypeRosemount644, 30, 0, 29);
    LIST(sensorTypeTmt82, 35, 0, 34);
    LIST(positionerModeList, 12, 0, 11);
    LIST(positionerModeListRu, 12, 0, 11);
    LIST(positionerStatusList, 6, 0, 5);
    LIST(solenoidLevelList, 2, 0, 1);
    LIST(positionerVariableList, 13, 0, 250);
    LIST(valveKindList, 2, 0, 1);
    LIST(pneumaticConnectionList, 2, 0, 1);
    LIST(travelRangeModeList, 4, 0, 3);
    LIST(pinPositionList, 9, 0, 8);
    LIST(referenceTestStateList, 4, 0, 3);
    LIST(initialisationStateList, 16, 0, 15);
    LIST(directionOfActionList, 2, 0, 1);
    LIST(valveCharacteristicList, 10, 0, 9);
    LIST(derivativeCoefficientList, 5, 0, 4);
    LIST(limitSwitchLogicList, 4, 0, 3);
    LIST(failureModeList, 2, 0, 1);
    LIST(pneumaticActionList, 3, 0, 2);
    // Runs downwards from 3 to 0, so an item's index is not its code; index 0 is code 3.
    LIST(pressureLimitList, 4, 3, 0);
#undef LIST
}

void TestHartDictionary::listShapes()
{
    QFETCH(const QList<EnumItem> *, list);
    QFETCH(int, count);
    QFETCH(int, firstCode);
    QFETCH(int, lastCode);
    // Comes first because a failed QCOMPARE leaves the function, and first() and last() must not
    // be called on an empty list.
    QCOMPARE(list->size(), count);
    QCOMPARE(int(list->first().code), firstCode);
    QCOMPARE(int(list->last().code), lastCode);
}

void TestHartDictionary::listTexts_data()
{
    QTest::addColumn<const QList<EnumItem> *>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // The escapes in the narrow literals are stored in the compiler's execution character set, so
    // fromUtf8 gives the right text only if that set is UTF-8.
    auto row = [](const char *name, const QList<EnumItem> *list, int index, int code, const char *utf8) {
        QTest::newRow(name) << list << index << code << QString::fromUtf8(utf8);
    };
    row("unit first", &HD::unitList, 0, 11, "\u041F\u0430");
    // The temperature units use single characters, U+2103, U+2109 and U+212A, and not a degree
    // sign or a Latin K. Rankine has no such character and is a degree sign followed by R. Strings
    // are compared by character code, so lookalikes do not match.
    row("unit celsius sign", &HD::unitList, 11, 32, "\u2103");
    row("unit fahrenheit sign", &HD::unitList, 12, 33, "\u2109");
    row("unit kelvin sign", &HD::unitList, 13, 35, "\u212A");
    row("unit rankine", &HD::unitList, 14, 34, "\u00B0R");
    row("unit kgf/cm2", &HD::unitList, 3, 10, "\u043A\u0433\u0441/\u0441\u043C\u00B2");
    row("unit m3/h", &HD::unitList, 24, 19, "\u041C\u00B3/\u0447\u0430\u0441");
    // The blanks around the sign belong to the text; trimming the list items would break this row
    // and the others that begin or end with blanks.
    row("unit percent blanks", &HD::unitList, 26, 57, " % ");
    row("unit ohm latin", &HD::unitList, 17, 37, "Om");
    row("unit last", &HD::unitList, 36, 251, "\u041D\u0435 \u0437\u0430\u0434\u0430\u043D\u044B");
    row("signal direction two blanks", &HD::signalDirectionList, 1, 1,
        "\u0418\u043D\u0432\u0435\u0440\u0441\u043D\u0430\u044F  ");
    row("ejx literal backslash", &HD::variableAssignmentEjx, 1, 1,
        " \u0410\u0431\u0441.\\\u0418\u0437\u0431.\u0434\u0430\u0432\u043B(SP) ");
    // The same text as in the row above, but at code 2 instead of 1, so the two lists cannot stand
    // in for each other.
    row("eja literal backslash", &HD::variableAssignmentEja, 2, 2,
        " \u0410\u0431\u0441.\\\u0418\u0437\u0431.\u0434\u0430\u0432\u043B(SP) ");
    row("644 first code 2", &HD::variableAssignmentRosemount644, 0, 2,
        " \u0421\u0435\u043D\u0441\u043E\u0440 1 "
        "\u0422\u0435\u043C\u043F\u0435\u0440\u0430\u0442\u0443\u0440\u0430");
    row("644 code 3", &HD::variableAssignmentRosemount644, 2, 3,
        " \u041D\u0435 \u043E\u043F\u0440\u0435\u0434\u0435\u043B\u0435\u043D ");
    // Codes 3 and 250 share one text in this list, so a text cannot be turned back into its code
    // without ambiguity.
    row("644 code 250", &HD::variableAssignmentRosemount644, 3, 250,
        " \u041D\u0435 \u043E\u043F\u0440\u0435\u0434\u0435\u043B\u0435\u043D ");
    row("line break", &HD::saturationStandardList, 0, 0,
        "ROSEMOUNT\nNAMUR \u043F\u043E\u0437\u0434\u043D\u0435\u0435");
    // 170 stands for off and 85 for on, and off comes first. The codes are neither 0 and 1 nor the
    // item's index.
    row("diag off", &HD::diagnosticSwitchListA, 0, 170, "\u0412\u044B\u043A\u043B.");
    row("diag on", &HD::diagnosticSwitchListC, 1, 85, "\u0412\u043A\u043B.");
    row("pressure type A first", &HD::pressureTypeListA, 0, 2,
        " \u0410\u0431\u0441\u043E\u043B\u044E\u0442\u043D. ");
    // The M is Latin here and Cyrillic in the next row, although both belong to one list. The
    // difference is kept on purpose by these checks, so evening out the letters makes one of them
    // fail.
    row("sensor type latin M", &HD::sensorTypeList, 5, 5, "50M(\u0430=0,000428)");
    row("sensor type cyrillic M", &HD::sensorTypeList, 4, 4, "100\u041C(\u0430=0,000428)");
    // The 18th item has code 24, so the codes of this list have gaps and must not be used as an
    // index.
    row("sensor type 24", &HD::sensorTypeList, 17, 24,
        "\u041D\u0435 \u043E\u043F\u0440\u0435\u0434\u0435\u043B\u0435\u043D");
    row("sk612vt code 7", &HD::sensorTypeSk612vt, 3, 7, "\u0422\u0421 50\u041F a=0.003910");
    row("644 latin TC", &HD::sensorTypeRosemount644, 0, 0, "TC Pt50");
    row("644 cyrillic TC", &HD::sensorTypeRosemount644, 1, 1, "\u0422\u0421 Pt100 a=385");
    row("644 double blank", &HD::sensorTypeRosemount644, 25, 25, "\u0422\u041F  DIN L");
    row("tmt82 last", &HD::sensorTypeTmt82, 34, 34, "U(-20...100 mV)");
    row("pr5335 last", &HD::sensorTypePr5335, 18, 18,
        "\u041D\u0435 \u043E\u043F\u0440\u0435\u0434\u0435\u043B\u0435\u043D");
    row("veya 26", &HD::sensorTypeVeya, 26, 26, "\u041D\u0435\u0442");
    row("mode 5", &HD::positionerModeList, 5, 5, "Manual");
    row("mode 3", &HD::positionerModeList, 3, 3, "Auto");
    row("mode ru 6", &HD::positionerModeListRu, 6, 6, "\u0420\u0443\u0447\u043D\u043E\u0439\n(Manual)");
    row("status blank before break", &HD::positionerStatusList, 2, 2, "Lower travel \nlimit active");
    row("status blank after break", &HD::positionerStatusList, 5, 5, "End position >\n active");
    row("pin 7", &HD::pinPositionList, 7, 7, "200 mm");
    row("pin 8", &HD::pinPositionList, 8, 8, "90 ?");
    row("variable 9", &HD::positionerVariableList, 9, 9, "\u2103- Temperature");
    row("variable last", &HD::positionerVariableList, 12, 250,
        " \u041D\u0435 \u043E\u043F\u0440\u0435\u0434\u0435\u043B\u0435\u043D ");
    row("pressure limit first", &HD::pressureLimitList, 0, 3, "Off");
    row("pressure limit last", &HD::pressureLimitList, 3, 0, "1,4 bar");
    row("derivative 1", &HD::derivativeCoefficientList, 1, 1, " 1 ");
}

void TestHartDictionary::listTexts()
{
    QFETCH(const QList<EnumItem> *, list);
    QFETCH(int, index);
    QFETCH(int, code);
    QFETCH(QString, text);
    // Stops the row before at() is called with an index beyond the end, which it does not allow.
    QVERIFY(index < list->size());
    QCOMPARE(int(list->at(index).code), code);
    QCOMPARE(list->at(index).text, text);
}

void TestHartDictionary::codesUniqueWithinList()
{
    int total = 0;
    for (const QList<EnumItem> *list : lists) {
        // A new set for each list: the same code may occur in several lists, but within one list
        // it has to lead to a single item.
        QSet<int> codes;
        for (const EnumItem &item : *list) {
            QVERIFY(!codes.contains(item.code));
            codes.insert(item.code);
        }
        total += list->size();
    }
    QCOMPARE(int(sizeof(lists) / sizeof(lists[0])), 90);
    // 215 sensor-type items and 112 positioner items among them.
    int sensors = 0;
    // A second pass over nine lists already in the total, so that a change in the sensor types can
    // be told from a change elsewhere. The sizes are 18 + 19 + 24 + 29 + 26 + 29 + 5 + 30 + 35 =
    // 215.
    for (const QList<EnumItem> *list :
         {&HD::sensorTypeList, &HD::sensorTypePr5335, &HD::sensorTypeWikaT32, &HD::sensorTypePr5337,
          &HD::sensorTypePx612m3h, &HD::sensorTypeVeya, &HD::sensorTypeSk612vt, &HD::sensorTypeRosemount644,
          &HD::sensorTypeTmt82})
        sensors += list->size();
    QCOMPARE(sensors, 215);
    // Equals the sum of the counts in listShapes_data, so adding or removing an item means
    // changing both places.
    QCOMPARE(total, 672);
}

void TestHartDictionary::unitItem_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("7") << 7 << QString::fromUtf8("\u0411\u0430\u0440");
    QTest::newRow("6") << 6 << "psi";
    QTest::newRow("32") << 32 << QString::fromUtf8("\u2103");
    QTest::newRow("250") << 250
                         << QString::fromUtf8("\u041D\u0435\u0442 \u0435\u0434\u0438\u043D\u0438\u0446");
    QTest::newRow("19") << 19 << QString::fromUtf8("\u041C\u00B3/\u0447\u0430\u0441");
    QTest::newRow("0 unlisted") << 0 << QString();
    // 251 is the last listed code, so 252 and 253 lie just past it. Like 0, they give an empty
    // string and not a substitute text.
    QTest::newRow("252 unlisted") << 252 << QString();
    QTest::newRow("253 unlisted") << 253 << QString();
}

void TestHartDictionary::unitItem()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // The column is an int and the function takes a byte, so the codes in the rows have to stay
    // within 0 to 255.
    QCOMPARE(HD::unitItem(uchar(code)), text);
}

void TestHartDictionary::refillLeavesSameItems()
{
    // The list already holds the 37 items from init. A fill that appended instead of replacing
    // would leave 111 after these two calls.
    HD::fillUnitList();
    HD::fillUnitList();
    QCOMPARE(HD::unitList.size(), 37);
    HD::fillSensorTypeLists();
    HD::fillSensorTypeLists();
    QCOMPARE(HD::sensorTypeList.size(), 18);
    QCOMPARE(HD::sensorTypeTmt82.size(), 35);
    HD::fillPressureLimitList();
    QCOMPARE(HD::pressureLimitList.size(), 4);
    // Replacing must also keep the order, in which code 3 comes first.
    QCOMPARE(int(HD::pressureLimitList.first().code), 3);
}

namespace {
// Marks every text it is asked for in the generic object context.
class MarkingTranslator : public QTranslator {
public:
    QString translate(const char *context, const char *sourceText, const char * = nullptr,
                      int = -1) const override
    {
        // A null string tells Qt that this translator has no text, and the source text is then
        // used. Texts asked for in any other context therefore stay unmarked.
        if (qstrcmp(context, "QObject") != 0)
            return QString();
        return QStringLiteral("T:") + QString::fromUtf8(sourceText);
    }
    // The base class reports itself empty while no translation file is loaded. This one makes its
    // texts in code, so it has to say that it has some.
    bool isEmpty() const override { return false; }
};
} // namespace

void TestHartDictionary::textsPassThroughTranslation()
{
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // The fills must run while the translator is installed, because the texts are translated when
    // a list is filled and stored that way. The checks below still see the marks after the
    // translator is removed.
    HD::fillUnitList();
    HD::fillPinPositionList();
    QCoreApplication::removeTranslator(&translator);
    // Every unit text is translated except the four temperature symbols.
    QCOMPARE(HD::unitList.size(), 37);
    int plain = 0;
    // qAsConst keeps the loop from detaching the shared list, which a range loop over a non-const
    // Qt container may do.
    for (const EnumItem &item : qAsConst(HD::unitList)) {
        if (item.code == 32 || item.code == 33 || item.code == 34 || item.code == 35) {
            QVERIFY(!item.text.startsWith(QStringLiteral("T:")));
            ++plain;
        } else {
            QVERIFY2(item.text.startsWith(QStringLiteral("T:")), qPrintable(item.text));
        }
    }
    // The loop would also pass if one of the four symbols were missing from the list; the count
    // rules that out.
    QCOMPARE(plain, 4);
    QCOMPARE(HD::unitItem(7), QString::fromUtf8("T:\u0411\u0430\u0440"));
    QCOMPARE(HD::pinPositionList.at(8).text, QStringLiteral("T:90 ?"));
    // Model names are not translated.
    QCOMPARE(HD::deviceName(0xE4C2), QStringLiteral("QJ"));
    // With the translator gone, filling again brings the plain texts back, so the marks do not
    // outlive this case.
    HD::fillUnitList();
    HD::fillPinPositionList();
    QCOMPARE(HD::unitItem(7), QString::fromUtf8("\u0411\u0430\u0440"));
}

// Creates a QCoreApplication only, which is enough for installing a translator, so the checks run
// without a display.
QTEST_GUILESS_MAIN(TestHartDictionary)
#include "tst_hart_dictionary.moc"

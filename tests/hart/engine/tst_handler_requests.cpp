// The engine's request slots (guards, stored arguments, raised flags, staged keys,
// service password) and its device-family predicates. No worker runs: the slots only
// store and raise.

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
#include <memory>

using namespace NavuHart;

namespace {

// A copy of a packed record field (references to it may be misaligned).
template <typename T> T val(T v)
{
    return v;
}

using Predicate = bool (HartHandler::*)() const;

struct Family {
    const char *name;
    Predicate predicate;
};

// The predicates with the expanded device types they stand for.
const Family families[] = {
    {"isEjx", &HartHandler::isEjx},
    {"isPx612m3h", &HartHandler::isPx612m3h},
    {"isPx612m1h", &HartHandler::isPx612m1h},
    {"isSk612vt", &HartHandler::isSk612vt},
    {"isVeyaTm2ex", &HartHandler::isVeyaTm2ex},
    {"isWikaT32", &HartHandler::isWikaT32},
    {"isPr5335", &HartHandler::isPr5335},
    {"isPr5337", &HartHandler::isPr5337},
    {"isDav20h", &HartHandler::isDav20h},
    {"isFlowMeter", &HartHandler::isFlowMeter},
    {"isDav10h", &HartHandler::isDav10h},
    {"isDav30m", &HartHandler::isDav30m},
    {"isDav10sh", &HartHandler::isDav10sh},
    {"isRosemount644", &HartHandler::isRosemount644},
    {"isTmt82", &HartHandler::isTmt82},
    {"isEja", &HartHandler::isEja},
    {"isDeltabarS", &HartHandler::isDeltabarS},
    {"isSitransPDs", &HartHandler::isSitransPDs},
    {"isRosemount3051cLp", &HartHandler::isRosemount3051cLp},
    {"isSamson373X_3", &HartHandler::isSamson373X_3},
};

} // namespace

class TestHandlerRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void familyPredicates_data();
    void familyPredicates();
    void genericDeviceAndOutputGetters();
    void guardsAndPlainRequests();
    void searchKeyAndExitModes();
    void rePollResetsTheSensorFields();
    void requestsForTheWorkstation();
    void twoPointTrimPresses();
    void zeroAndSpanKeys();
    void loopCurrentTrimStages_data();
    void loopCurrentTrimStages();
    void servicePassword();
    void readBack_data();
    void readBack();
    void loopCurrentReadBack_data();
    void loopCurrentReadBack();

private:
    // The device of the last read (the pages ask the published record).
    void setType(uchar high, uchar low)
    {
        m_engine->record()->expandedDeviceType[0] = high;
        m_engine->record()->expandedDeviceType[1] = low;
        QMutexLocker lock(m_engine->recordMutex());
        m_engine->published()->expandedDeviceType[0] = high;
        m_engine->published()->expandedDeviceType[1] = low;
    }
    // A read ends: what the record holds is what the pages are filled from.
    void publish()
    {
        QMutexLocker lock(m_engine->recordMutex());
        *m_engine->published() = *m_engine->record();
    }

    std::unique_ptr<HartHandler> m_engine;
    QList<QPair<QString, QString>> m_boxes;
};

void TestHandlerRequests::initTestCase()
{
    ExternalCommandHandler::setPorts(TestSupport::freeUdpPort(), TestSupport::freeUdpPort());
    EngineReports::setMessageBoxHandler(
        [this](const QString &title, const QString &text) { m_boxes.append(qMakePair(title, text)); });
}

void TestHandlerRequests::init()
{
    m_engine.reset(new HartHandler);
    m_boxes.clear();
}

void TestHandlerRequests::cleanup()
{
    m_engine.reset();
}

void TestHandlerRequests::familyPredicates_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("trueFor");
    QTest::newRow("no device") << 0x0000 << QStringList{};
    QTest::newRow("unknown type") << 0x1234 << QStringList{};
    QTest::newRow("EJX") << 0x3751 << QStringList{"isEjx"};
    QTest::newRow("PX 0612/M3-H") << 0xE4D5 << QStringList{"isPx612m3h"};
    QTest::newRow("PX 0612/M1-H") << 0xE30E << QStringList{"isPx612m1h"};
    QTest::newRow("SK 0612-VT") << 0xE47A << QStringList{"isSk612vt"};
    QTest::newRow("VEYA TM-2Ex") << 0xE332 << QStringList{"isVeyaTm2ex"};
    QTest::newRow("T32") << 0x6BEF << QStringList{"isWikaT32"};
    QTest::newRow("Pretop 5335") << 0x6DEF << QStringList{"isPr5335"};
    QTest::newRow("PR 5337") << 0x6DEB << QStringList{"isPr5337"};
    QTest::newRow("DAV-20H") << 0xE0CB << QStringList{"isDav20h"};
    QTest::newRow("QEX") << 0xE4B8 << QStringList{"isFlowMeter"};
    QTest::newRow("QJ") << 0xE4C2 << QStringList{"isFlowMeter"};
    QTest::newRow("DAV-10H") << 0xE0CA << QStringList{"isDav10h"};
    QTest::newRow("DAV-30M") << 0xE330 << QStringList{"isDav30m"};
    QTest::newRow("DAV-10SH") << 0xE1F1 << QStringList{"isDav10sh"};
    QTest::newRow("644") << 0x2618 << QStringList{"isRosemount644"};
    QTest::newRow("TMT82") << 0x11CC << QStringList{"isTmt82"};
    QTest::newRow("EJA") << 0x3704 << QStringList{"isEja"};
    QTest::newRow("Deltabar S") << 0x1117 << QStringList{"isDeltabarS"};
    QTest::newRow("SITRANS P DS") << 0x2A0B << QStringList{"isSitransPDs"};
    QTest::newRow("3051C LP") << 0x260F << QStringList{"isRosemount3051cLp"};
    QTest::newRow("373X-3") << 0x42EF << QStringList{"isSamson373X_3"};
    QTest::newRow("byte order matters") << 0x5137 << QStringList{};
}

void TestHandlerRequests::familyPredicates()
{
    QFETCH(int, type);
    QFETCH(QStringList, trueFor);
    setType(uchar(type >> 8), uchar(type & 0xFF));
    for (const Family &f : families)
        QVERIFY2((m_engine.get()->*f.predicate)() == trueFor.contains(QLatin1String(f.name)), f.name);
    // Special devices are not generic for their own type; every other type is.
    QCOMPARE(m_engine->isGenericDevice(uchar(type >> 8), uchar(type & 0xFF)), trueFor.isEmpty());
    QVERIFY(m_engine->isGenericDevice(0x42, 0x42));
}

void TestHandlerRequests::genericDeviceAndOutputGetters()
{
    // The EJX shares its type with two more models; the EJA differs in the low byte.
    setType(0x37, 0x51);
    QVERIFY(m_engine->record()->isModel(ModelEjxB));
    QVERIFY(m_engine->record()->isModel(ModelEjxC));
    QVERIFY(!m_engine->isGenericDevice(0x37, 0x51));
    QVERIFY(m_engine->isGenericDevice(0x37, 0x04));
    // A reset record reports a voltage output until the output type is read.
    QVERIFY(m_engine->isVoltageOutput());
    m_engine->record()->outputIsCurrent = 1;
    publish();
    QVERIFY(!m_engine->isVoltageOutput());
    m_engine->record()->analogChannel70.unit = 58;
    m_engine->record()->analogChannel70.upper = 5.0f;
    m_engine->record()->analogChannel70.lower = 1.0f;
    publish();
    QCOMPARE(int(m_engine->analogEndpointUnit()), 58);
    QCOMPARE(m_engine->analogUpperEndpoint(), 5.0f);
    QCOMPARE(m_engine->analogLowerEndpoint(), 1.0f);
}

void TestHandlerRequests::guardsAndPlainRequests()
{
    HartHandler &e = *m_engine;
    // No device chosen after a reset: guarded requests do nothing.
    QCOMPARE(val(e.record()->pollingAddressInt), 255);
    e.RepollAction();
    e.RepollAction2(7);
    e.SetZeroSensorAction();
    QVERIFY(!e.linkSettings()->repollRequest.load());
    QCOMPARE(int(e.flag_SetZeroSensor), 0);
    QVERIFY(e.readSensorArg != 7);
    // Unguarded: the new polling address is stored and the request raised.
    e.ZaAction(9);
    QCOMPARE(int(e.newAddressArg), 9); // travels with the request
    QCOMPARE(int(e.flag_Za), 1);
    e.published()->pollingAddressInt = 15;
    e.RepollAction2(7);
    QCOMPARE(int(e.readSensorArg), 7); // travels with the read, not in a field the read resets
    QVERIFY(e.linkSettings()->repollRequest.load());
    // Set-point trims 1 to 4 only.
    e.SetSPTrim(0);
    e.SetSPTrim(5);
    QCOMPARE(
        int(e.flag_SetSPTrim1) + int(e.flag_SetSPTrim2) + int(e.flag_SetSPTrim3) + int(e.flag_SetSPTrim4), 0);
    e.SetSPTrim(3);
    QCOMPARE(int(e.flag_SetSPTrim3), 1);
    // Arguments land where the worker reads them.
    e.SetProtectAction(0x1234, true);
    QCOMPARE(int(e.requestPassword), 0x1234);
    QVERIFY(e.protectState.load());
    QCOMPARE(int(e.flag_SetProtect), 1);
    e.SetPasswordAction(11, 22);
    QCOMPARE(int(e.oldPassword), 11);
    QCOMPARE(int(e.newPassword), 22);
    e.SimulPVDeviceAction(2.5f, 3);
    QCOMPARE(val(e.simulationValueArg.load()), 2.5f);
    QCOMPARE(int(e.simulationCodeArg), 3);
    QCOMPARE(int(e.flag_SimulPV), 1);
    e.CalibrLineDeviceAction(0x1203);
    QCOMPARE(int(e.lineWireArg), 3);
    e.SendAnyCommandAction(QStringLiteral("0D00"));
    QCOMPARE(e.anyCommandText(), QStringLiteral("0D00"));
    QCOMPARE(int(e.flag_SendAnyCommand), 1);
    e.Set_flag_values_and_statuses_Action();
    QCOMPARE(int(e.flag_values_and_statuses), 1);
    e.Clear_flag_values_and_statuses_Action();
    QCOMPARE(int(e.flag_values_and_statuses), 0);
}

void TestHandlerRequests::searchKeyAndExitModes()
{
    HartHandler &e = *m_engine;
    QSignalSpy hashClear(&e, &HartHandler::hartHashClear);
    QSignalSpy startSearch(&e, &HartHandler::startSearch);
    QVERIFY(e.linkSettings()->searchStopped.load());
    e.PuskStopSearchLockAction();
    QVERIFY(!e.linkSettings()->searchStopped.load());
    QCOMPARE(hashClear.count(), 1);
    e.PuskStopSearchLockAction();
    QVERIFY(e.linkSettings()->searchStopped.load());
    QCOMPARE(hashClear.count(), 1);
    e.SearchAndExit(false);
    QCOMPARE(int(e.flag_SearchAndExit), 1);
    QCOMPARE(startSearch.count(), 1);
    e.flag_ReadPVReady = 1;
    e.ReadPVAndExit(4, false);
    QCOMPARE(int(e.flag_ReadPVAndExit), 1);
    QCOMPARE(int(e.flag_ReadPVReady), 0);
    QCOMPARE(e.linkSettings()->chosenAddress.load(), 4);
    QCOMPARE(val(e.published()->pollingAddressInt), 4);
}

void TestHandlerRequests::rePollResetsTheSensorFields()
{
    HartHandler &e = *m_engine;
    setType(0x26, 0x18);
    HartDeviceRecord &r = *e.published();
    r.expandedDeviceType[0] = 0x26;
    r.expandedDeviceType[1] = 0x18;
    r.sensorType = 3;
    r.sensorCode = 9;
    r.sensorRawValues[5] = 0x42;
    r.alarmCurrents[1] = 21.0f;
    r.operatingHours = 5.0f;
    e.onRePollDevAction(6, true);
    QVERIFY(e.linkSettings()->repollRequest.load());
    QVERIFY(e.linkSettings()->exitOption.load());
    QCOMPARE(e.linkSettings()->chosenAddress.load(), 6);
    QCOMPARE(val(r.pollingAddressInt), 6);
    QCOMPARE(int(r.sensorClass), 11);
    QCOMPARE(int(r.sensorScheme), 10);
    QCOMPARE(int(r.sensorType), 24);
    QCOMPARE(int(r.sensorCode), 252);
    QCOMPARE(int(r.sensorWires), 0);
    QCOMPARE(int(r.sensorRawValues[5]), 0);
    QVERIFY(std::isnan(r.alarmCurrents[1]));
    QCOMPARE(int(r.sitransUnit), 250);
    QCOMPARE(val(r.operatingHours), 0.0f);
    // The identity stays for the re-poll to rewrite.
    QVERIFY(e.isRosemount644());
}

void TestHandlerRequests::requestsForTheWorkstation()
{
    HartHandler &e = *m_engine;
    e.onBtnSendEmulSensorAction(3, 1.5f);
    QCOMPARE(e.link()->emulRecord().toHex(), QByteArray("03000000000000f83f"));
    e.Set_flag_OutCurrent_View_Action();
    QCOMPARE(int(e.flag_OutCurrent_View), 1);
    QCOMPARE(e.link()->currentReport(), 1);
    e.Clear_flag_OutCurrent_View_Action();
    QCOMPARE(int(e.flag_OutCurrent_View), 0);
    QCOMPARE(e.link()->currentReport(), 0);
    // Queued for the worker's next flush, not written yet.
    QCOMPARE(e.link()->queuedCount(), 3);
}

void TestHandlerRequests::twoPointTrimPresses()
{
    HartHandler &e = *m_engine;
    HartDeviceRecord &r = *e.record();
    r.lowerTrimPoint = 1.0f;
    r.upperTrimPoint = 9.0f;
    // Command 81 order: minimum lower, maximum lower, minimum upper, maximum upper.
    const float guidelines[5] = {-10.0f, 5.0f, 6.0f, 100.0f, 0.5f};
    std::memcpy(r.trimGuidelines, guidelines, sizeof guidelines);
    publish();
    QSignalSpy stage0(&e, &HartHandler::hartTrim2points0stage);
    QSignalSpy stage1(&e, &HartHandler::hartTrim2points1stage);
    QSignalSpy stage2(&e, &HartHandler::hartTrim2points2stage);
    e.onBtnAdjust2pointsSensorAction(0.5f, 8.5f);
    QCOMPARE(int(e.twoPointStage), 1);
    QCOMPARE(int(e.flag_Adjust2points), 0);
    QCOMPARE(stage0.count(), 1);
    const QList<QVariant> points = stage0.first();
    QCOMPARE(points.at(2).toFloat(), 1.0f);
    QCOMPARE(points.at(3).toFloat(), 9.0f);
    QCOMPARE(points.at(4).toFloat(), -10.0f); // minimum lower
    QCOMPARE(points.at(5).toFloat(), 6.0f);   // minimum upper
    QCOMPARE(points.at(6).toFloat(), 5.0f);   // maximum lower
    QCOMPARE(points.at(7).toFloat(), 100.0f); // maximum upper
    // Second and third press before the worker ran: the request again, new low value.
    e.onBtnAdjust2pointsSensorAction(0.5f, 8.5f);
    e.onBtnAdjust2pointsSensorAction(0.75f, 8.5f);
    QCOMPARE(stage1.count(), 2);
    // Raised, whatever value it holds: the worker serves it once.
    QVERIFY(e.flag_Adjust2points != 0);
    QCOMPARE(val(e.adjustArg.load()), 0.75f);
    QCOMPARE(val(e.trimLowerAppliedArg.load()), 0.75f);
    QCOMPARE(int(e.trimPointArg), 1);
    // After the lower point: the upper one.
    e.flag_Adjust2points = 0;
    e.twoPointStage = 2;
    e.onBtnAdjust2pointsSensorAction(0.75f, 8.5f);
    QCOMPARE(val(e.adjustArg.load()), 8.5f);
    QCOMPARE(val(e.trimUpperAppliedArg.load()), 8.5f);
    QCOMPARE(val(e.trimLowerAppliedArg.load()), 0.75f);
    QCOMPARE(int(e.trimPointArg), 2);
    QCOMPARE(stage2.count(), 1);
    QCOMPARE(stage2.first().size(), 18);
    // Reset key: stage 0; the variable given travels with the request (the DAV-30M's
    // PV variable is taken as the reset is sent).
    QSignalSpy breaks(&e, &HartHandler::hartBreak2points0stage);
    setType(0xE3, 0x30);
    r.pvCode = 4;
    e.onBtnSbros2pointsSensorAction(1);
    QCOMPARE(int(e.twoPointStage), 0);
    QCOMPARE(int(e.resetVariableArg), 1);
    QCOMPARE(int(e.flag_Sbros2points), 1);
    QCOMPARE(breaks.count(), 1);
}

void TestHandlerRequests::zeroAndSpanKeys()
{
    HartHandler &e = *m_engine;
    QSignalSpy read(&e, &HartHandler::hartReadSensor);
    QSignalSpy breaks(&e, &HartHandler::hartBreak2points0stage);
    e.onBtnAdjustZeroSensorAction(0.25f);
    QCOMPARE(int(e.flag_AdjustZeroArmed), 1);
    QCOMPARE(read.count() + breaks.count(), 0);
    // The span key cancels the armed zero adjustment.
    e.onBtnAdjustdiapSensorAction(3.0f);
    QCOMPARE(int(e.flag_AdjustZeroArmed), 0);
    QCOMPARE(int(e.flag_AdjustdiapArmed), 0);
    QCOMPARE(breaks.count(), 1);
    // Pressed again it arms the span adjustment; a second press runs it.
    e.onBtnAdjustdiapSensorAction(3.0f);
    QCOMPARE(int(e.flag_AdjustdiapArmed), 1);
    e.onBtnAdjustdiapSensorAction(3.5f);
    QCOMPARE(int(e.flag_AdjustdiapArmed), 0);
    QCOMPARE(int(e.flag_Adjustdiap), 1);
    QCOMPARE(read.count(), 1);
    QCOMPARE(val(e.adjustArg.load()), 3.5f);
}

void TestHandlerRequests::loopCurrentTrimStages_data()
{
    QTest::addColumn<bool>("twenty");
    QTest::addColumn<int>("type");
    QTest::newRow("4 mA") << false << 0xE4D5;
    QTest::newRow("20 mA") << true << 0xE4D5;
    QTest::newRow("4 mA, 3051C LP") << false << 0x260F;
}

void TestHandlerRequests::loopCurrentTrimStages()
{
    QFETCH(bool, twenty);
    QFETCH(int, type);
    HartHandler &e = *m_engine;
    setType(uchar(type >> 8), uchar(type & 0xFF));
    auto press = [&](float value) {
        if (twenty)
            e.onBtnAdjust20maCurrentAction(value);
        else
            e.onBtnAdjust4maCurrentAction(value);
    };
    auto &fix = twenty ? e.flag_Fix20ma : e.flag_Fix4ma;
    auto &trim = twenty ? e.flag_Trim20ma : e.flag_Trim4ma;
    auto &started = twenty ? e.flag_20maStarted : e.flag_4maStarted;
    auto &fixed = twenty ? e.flag_20maFixed : e.flag_4maFixed;
    QSignalSpy begin(&e, twenty ? &HartHandler::hart20maCurrentBegin : &HartHandler::hart4maCurrentBegin);
    QSignalSpy end(&e, twenty ? &HartHandler::hart20maCurrentEnd : &HartHandler::hart4maCurrentEnd);
    // A pending break blocks the first press.
    e.flag_BreakCurrent = 1;
    press(4.0f);
    QCOMPARE(int(fix), 0);
    QCOMPARE(int(started), 0);
    e.flag_BreakCurrent = 0;
    press(4.0f);
    QCOMPARE(int(fix), 1);
    QCOMPARE(int(started), 1);
    // The stage reports nothing before the device confirmed the fixed output.
    QCOMPARE(begin.count(), 0);
    // A trim asked for before that is refused and leaves the fix to be sent.
    press(11.7f);
    QCOMPARE(int(fix), 1);
    QCOMPARE(int(trim), 0);
    QCOMPARE(int(started), 1);
    QCOMPARE(end.count(), 0);
    QVERIFY(val(e.trimCurrentArg.load()) != 11.7f);
    // The worker served the fix and the device confirmed it.
    fix = 0;
    fixed = 1;
    press(4.02f);
    QCOMPARE(int(fix), 0);
    QVERIFY(trim != 0);
    QCOMPARE(int(started), 0);
    QCOMPARE(int(fixed), 0);
    QCOMPARE(end.count(), 1);
    QCOMPARE(val(e.trimCurrentArg.load()), 4.02f);
    // The break key leaves the stage and asks the worker to free the output.
    e.linkSettings()->longAddress = 1;
    if (twenty)
        e.onBtnBreak20maCurrentAction();
    else
        e.onBtnBreak4maCurrentAction();
    QCOMPARE(int(trim), 0);
    QCOMPARE(int(e.flag_BreakCurrent), 1);
    QCOMPARE(e.linkSettings()->longAddress.load(), 0);
    QVERIFY(!e.linkSettings()->showTransferError.load());
    QCOMPARE(end.count(), 2);
}

void TestHandlerRequests::servicePassword()
{
    HartHandler &e = *m_engine;
    HartDeviceRecord &r = *e.record();
    const QPair<QString, QString> wrong(QStringLiteral("Неверный пароль!"),
                                        QStringLiteral("Пароль неверен!"));
    // Other devices: nothing at all.
    setType(0x26, 0x18);
    e.SetServBlockAction(1);
    e.SetSetServPswAction(1, 2);
    QCOMPARE(int(e.flag_SetServBlock) + int(e.flag_SetSetServPsw), 0);
    QVERIFY(m_boxes.isEmpty());
    setType(0xE4, 0xD5);
    // Neither the block nor the password read: nothing to compare with or switch from.
    e.SetServBlockAction(0);
    e.SetSetServPswAction(0, 2);
    QCOMPARE(int(e.flag_SetServBlock) + int(e.flag_SetSetServPsw), 0);
    QVERIFY(m_boxes.isEmpty());
    // The device reports D2 04, first byte low: the password 1234 (0x04D2).
    const uchar reported[2] = {0xD2, 0x04};
    std::memcpy(&r.servicePassword, reported, 2);
    r.serviceBlock = 0;
    r.markGiven(RECORD_FIELD(servicePassword));
    r.markGiven(RECORD_FIELD(serviceBlock));
    publish();
    // Switching the block on warns, whatever password was typed; the request carries the
    // block and the device's password.
    e.SetServBlockAction(99);
    QCOMPARE(int(e.serviceBlockArg), 1);
    QCOMPARE(int(e.serviceBlockPasswordArg), 1234);
    QCOMPARE(int(e.flag_SetServBlock), 1);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.last().second,
             QStringLiteral("Для последующего снятия блокировки потребуется ввод пароля!"));
    e.flag_SetServBlock = 0;
    // The device reports the block on.
    r.serviceBlock = 1;
    publish();
    e.SetServBlockAction(99);
    QCOMPARE(int(e.serviceBlockArg), 1);
    QCOMPARE(int(e.flag_SetServBlock), 1);
    QCOMPARE(m_boxes.last(), wrong);
    e.SetServBlockAction(1234);
    QCOMPARE(int(e.serviceBlockArg), 0);
    // Changing the password needs the current one.
    m_boxes.clear();
    e.SetSetServPswAction(1, 4321);
    QCOMPARE(int(e.flag_SetSetServPsw), 0);
    QCOMPARE(m_boxes, (QList<QPair<QString, QString>>{wrong}));
    e.SetSetServPswAction(1234, 4321);
    QCOMPARE(int(e.flag_SetSetServPsw), 1);
    QCOMPARE(int(e.servicePasswordArg), 1234);
    QCOMPARE(int(e.servicePassword2Arg), 4321);
}

void TestHandlerRequests::readBack_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ascii");
    QTest::newRow("no device chosen") << 255 << 0x1234 << false;
    QTest::newRow("generic") << 3 << 0x1234 << false;
    QTest::newRow("Deltabar S") << 3 << 0x1117 << true;
}

void TestHandlerRequests::readBack()
{
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(bool, ascii);
    HartHandler &e = *m_engine;
    HartDeviceRecord &r = *e.record();
    setType(uchar(type >> 8), uchar(type & 0xFF));
    r.pollingAddressInt = address;
    r.hardwareRevision = 0x1D; // level 3, signalling code 5
    r.deviceId[2] = 0x42;
    r.tag[0] = 0x11;
    r.longTag[31] = 'Z';
    r.responsePreambles = 7;
    r.deviceFlags = 2;
    r.serviceBlock = 1;
    r.inHouseCmd152Block.values[15] = 9.5f;
    QSignalSpy repoll(&e, &HartHandler::hartRepoll);
    QSignalSpy repollAscii(&e, &HartHandler::hartRepoll_ascii);
    QSignalSpy software(&e, &HartHandler::hartRepoll_softwarerev_ascii);
    QSignalSpy tag(&e, &HartHandler::InfoRightResetTag);
    QSignalSpy preamble(&e, &HartHandler::InfoRightResetPreamble);
    QSignalSpy longTag(&e, &HartHandler::InfoRightResetLongTag);
    QSignalSpy sensor(&e, &HartHandler::hartReadSensor);
    QSignalSpy corrections(&e, &HartHandler::hartReadSensor_Cor);
    publish();
    e.ReadAction();
    e.ReadSensorAction();
    if (address > 15) {
        QCOMPARE(repoll.count() + repollAscii.count() + tag.count() + sensor.count() + corrections.count(),
                 0);
        return;
    }
    QCOMPARE(repoll.count(), ascii ? 0 : 1);
    QCOMPARE(repollAscii.count(), ascii ? 1 : 0);
    QCOMPARE(software.count(), ascii ? 1 : 0);
    if (!ascii) {
        QCOMPARE(repoll.first().at(5).value<uchar>(), uchar(3));
        QCOMPARE(repoll.first().at(8).value<uchar>(), uchar(0x42));
    }
    QCOMPARE(tag.count(), 1);
    QCOMPARE(tag.first().at(0).toInt(), 3);
    QCOMPARE(tag.first().at(1).value<uchar>(), uchar(0x11));
    QCOMPARE(preamble.first().at(0).value<uchar>(), uchar(7));
    QCOMPARE(preamble.first().at(1).value<uchar>(), uchar(2));
    QCOMPARE(longTag.first().at(31).value<uchar>(), uchar('Z'));
    QCOMPARE(sensor.count(), 1);
    QCOMPARE(corrections.count(), 1);
    QCOMPARE(corrections.first().at(0).value<uchar>(), uchar(1));
    QCOMPARE(corrections.first().at(18).toFloat(), 9.5f);
}

void TestHandlerRequests::loopCurrentReadBack_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("channelUnit");
    QTest::addColumn<int>("outputType");
    QTest::addColumn<int>("option");
    QTest::addColumn<float>("upperLimit");
    QTest::newRow("generic") << 0x1234 << 58 << 1 << 7 << 20.5f;
    // A 3051C LP whose analog channel (command 70) is in volts has a voltage output,
    // whatever the unit of its third variable.
    QTest::newRow("3051C LP, volts") << 0x260F << 58 << 2 << 7 << 20.5f;
    QTest::newRow("3051C LP, current") << 0x260F << 39 << 1 << 7 << 20.5f;
    // The DAV-10SH reports its output from a block of its own.
    QTest::newRow("DAV-10SH") << 0xE1F1 << 39 << 5 << 6 << 21.0f;
}

void TestHandlerRequests::loopCurrentReadBack()
{
    QFETCH(int, type);
    QFETCH(int, channelUnit);
    QFETCH(int, outputType);
    QFETCH(int, option);
    QFETCH(float, upperLimit);
    HartHandler &e = *m_engine;
    HartDeviceRecord &r = *e.record();
    QSignalSpy conf(&e, &HartHandler::setcurrentconf);
    e.ReadCurentAction();
    QCOMPARE(conf.count(), 0); // no device chosen
    setType(uchar(type >> 8), uchar(type & 0xFF));
    r.pollingAddressInt = 1;
    r.dynamicVariables[2].unit = uchar(channelUnit == 58 ? 39 : 58);
    r.analogChannel70.channel = 1;
    r.analogChannel70.unit = uchar(channelUnit);
    r.analogChannel70.upper = 5.0f;
    r.analogChannel70.lower = 1.0f;
    r.outputIsCurrent = 1;
    r.outputOption = 7;
    r.outputLimits[0] = 3.8f;
    r.outputLimits[1] = 20.5f;
    r.dav10shCmd128Block.head[0] = 5;
    r.dav10shCmd128Block.head[1] = 6;
    r.dav10shCmd128Block.values[0] = 3.6f;
    r.dav10shCmd128Block.values[1] = 21.0f;
    r.loopCurrentMode = 1;
    r.deltabarParam150 = 9;
    r.markGiven(0, sizeof(HartDeviceFields)); // as the device gave them
    publish();
    e.ReadCurentAction();
    QCOMPARE(conf.count(), 1);
    const QList<QVariant> a = conf.first();
    QCOMPARE(a.size(), 51);
    QCOMPARE(a.at(0).value<uchar>(), uchar(outputType));
    QCOMPARE(a.at(1).value<uchar>(), uchar(type >> 8));
    QCOMPARE(a.at(20).value<uchar>(), uchar(option));
    QCOMPARE(a.at(21).toFloat(), upperLimit);
    QCOMPARE(a.at(40).value<uchar>(), uchar(1));
    QCOMPARE(a.at(50).value<uchar>(), uchar(9));
}

QTEST_GUILESS_MAIN(TestHandlerRequests)
#include "tst_handler_requests.moc"

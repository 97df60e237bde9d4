// The dispatcher's sensor actions and the typed single command against hart-sim: the
// requests each device family gets, the trim stages, and what a warning or a refused
// trim point does.

#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartSimProcess.h"
#include "support/TestSupport.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <limits>
#include <memory>
#include <thread>

using namespace NavuHart;

namespace {

// Drives HartHandler's dispatcher against simulated field devices and checks the exact requests
// that reach them. One simulator serves the whole run, while init() builds a fresh engine for each
// test row. A test normally goes through act(), which reads the device's identity on a worker
// thread, lets the test fill in the record and runs one dispatcher case; requestsSince() then
// picks that case's frames out of the simulator's log. Error texts and finished-action keys arrive
// through callbacks into members guarded by m_mutex. The time scale below goes to the engine and
// the simulator alike, so that their delays shrink together.
const double kScale = 0.03;

} // namespace

// Qt Test calls the private slots in order of declaration and runs init() and cleanup() around
// every data row. State meant to last longer than a row must therefore live in the simulator or in
// what initTestCase() sets.
class TestHandlerActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void twoPointTrim_data();
    void twoPointTrim();
    void trimPointOutsideTheWindowIsRefused();
    void resetAndZero_data();
    void resetAndZero();
    void typedCommand_data();
    void typedCommand();
    void writeParameters_data();
    void writeParameters();
    void deltabarUnitInBothWrites_data();
    void deltabarUnitInBothWrites();
    void writtenParametersReadBack_data();
    void writtenParametersReadBack();
    void storedConfigurationIsWritten_data();
    void storedConfigurationIsWritten();
    void storedUnitAndSensorCodeReachTheTmt82();

private:
    // Reads the identity of the device at `address`, then runs dispatcher case `type`.
    void act(int address, int type, const std::function<void(HartDeviceRecord &)> &setUp = {});
    // Takes a position in the simulator's request list, normally m_before, and gives back what was
    // sent from there on, without the device address.
    QStringList requestsSince(int from) const;
    // The configuration page's store with every row edited, over what the record holds
    // as the device's read; laid into the record as the worker does when it serves it.
    void storeEveryRow(HartDeviceRecord &r)
    {
        // Marked before the copy below, so that the published record is a copy of the marked one.
        r.markGiven(0, sizeof(HartDeviceFields));
        {
            // The published record is guarded by the engine's record mutex; the inner block
            // releases it before WriteParamAction is called.
            QMutexLocker lock(m_engine->recordMutex());
            *m_engine->published() = r;
        }
        // Mostly running numbers, so that a value in a request can be traced to its argument: the
        // closing 41.0, 42 and 43 reach a 644 as 42240000, 2a and 2b. The last argument is a bit
        // mask of the edited rows, here with all 64 bits set.
        m_engine->WriteParamAction(1.0f, 2.0f, 3.0f, 1, 1, 4.0f, 5, 6, 7.0f, 8.0f, 9.0f, 10.0f, 11, 1, 21.5f,
                                   3, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f, 18.0f, 19, 20, 21, 22, 23, 24,
                                   25, 26, 27.0f, 28.0f, 29.0f, 30.0f, 31.0f, 32.0f, 33.0f, 34.0f, 35.0f, 36,
                                   37.0f, 38.0f, 39, 40, 41.0f, 42, 43, ~quint64(0));
        // Has to follow WriteParamAction, which fills the store read here. From then on the record
        // holds the page's values, and the dispatcher's write takes them from there.
        r.layChosen(m_engine->stored(HartHandler::StoreParam));
    }
    // Returns a copy taken under the lock. m_mutex is not recursive, so a test that already holds
    // it must read m_messages directly; calling this would deadlock.
    QStringList messages()
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }

    // The simulator listens on m_wsPort and has m_cfgPort as its peer, the engine's end.
    quint16 m_wsPort = 0, m_cfgPort = 0;
    std::unique_ptr<HartSimProcess> m_sim;
    std::unique_ptr<HartHandler> m_engine;
    // Guards m_messages and m_closed, which are written on the thread that runs the engine's
    // action and read by the test's thread.
    QMutex m_mutex;
    QStringList m_messages;
    // The number of requests logged just before the action under test; the identity read that
    // precedes it is thus left out of the comparison.
    int m_before = 0;
    // Keys of the actions reported as handled, in order. Comparing the whole list also catches an
    // action reported twice or not at all.
    QList<int> m_closed;
};

// 0 PX 0612/M3-H, 1 a generic device, 2 a generic device whose trim points draw
// warning 14, 3 a 644, 4 a T32, 5 a Deltabar S, 6 a SITRANS P DS, 7 a TMT82.
void TestHandlerActions::initTestCase()
{
    Timing::setScale(kScale);
    m_wsPort = TestSupport::freeUdpPort();
    // Asks again while the second port equals the first, since the two ends of the link need
    // different ones.
    do
        m_cfgPort = TestSupport::freeUdpPort();
    while (m_cfgPort == m_wsPort);
    const QStringList types{"E4D5", "1234", "1235", "2618", "6BEF", "1117", "2A0B", "11CC"};
    QStringList args;
    // The index in the list becomes the polling address used by all the tables below. Index 3
    // gives "3:7:2618:000103": address, HART revision, device type and identification number.
    // Inserting a type in the middle would shift the addresses after it.
    for (int a = 0; a < types.size(); ++a)
        args << QStringLiteral("--device")
             << QStringLiteral("%1:7:%2:00010%3").arg(a).arg(types.at(a)).arg(a);
    // Makes device 2 answer the lower-point trim with code 14. The data here is the same as in
    // that row's expected request, so changing the trim value, unit or variable in one place means
    // changing it in the other.
    args << QStringLiteral("--answer") << QStringLiteral("2:82:00010c3f000000:14");
    m_sim.reset(new HartSimProcess);
    QVERIFY(m_sim->start(m_wsPort, m_cfgPort, args, kScale));
    // The same pair as given to the simulator, seen from the other end. It is set before init()
    // creates the first engine, whose link is expected to be bound straight away.
    ExternalCommandHandler::setPorts(m_cfgPort, m_wsPort);
    // The handler is installed once and outlives the engines of the single rows. It can be called
    // from the worker thread that runs an action, hence the lock.
    EngineReports::setErrorHandler([this](const QString &text) {
        QMutexLocker lock(&m_mutex);
        m_messages.append(text);
    });
}

void TestHandlerActions::cleanupTestCase()
{
    // Destroying the object stops the simulator process.
    m_sim.reset();
}

void TestHandlerActions::init()
{
    m_engine.reset(new HartHandler);
    QVERIFY(m_engine->link()->isBound());
    m_closed.clear();
    // The direct connection runs the lambda on the emitting thread, so the key is in the list by
    // the time act() has joined its worker. A queued one would wait for the test thread's event
    // loop and could miss the comparison.
    connect(
        m_engine.get(), &HartHandler::hartActionHandled, this,
        [this](int key, bool) {
            QMutexLocker lock(&m_mutex);
            m_closed.append(key);
        },
        Qt::DirectConnection);
}

void TestHandlerActions::cleanup()
{
    // The engine goes first, so that a message it reports while shutting down is cleared below and
    // does not show up in the next row.
    m_engine.reset();
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}

// Runs the dispatcher on its own thread and returns when that thread has ended; the record,
// m_before and the collected lists can then be read without racing it. The optional set-up runs on
// the worker too, between the identity read and the action.
void TestHandlerActions::act(int address, int type, const std::function<void(HartDeviceRecord &)> &setUp)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        m_engine->record()->setAddress(uchar(address));
        // Command 0 goes first: its answer identifies the device, which decides the family's
        // requests and gives the long address they carry. The set-up comes after it, so that the
        // read cannot overwrite the test's values.
        m_engine->transaction(0, m_engine->record(), QByteArray());
        if (setUp)
            setUp(*m_engine->record());
        // What the set-up left in the record stands for what the device gave.
        m_engine->record()->markGiven(0, sizeof(HartDeviceFields));
        // Counted after the identity read and right before the action, so that
        // requestsSince(m_before) begins with the action's first frame.
        m_before = m_sim->requests().size();
        {
            // Drops whatever the identity read reported; the lists then hold the action's own
            // messages and keys.
            QMutexLocker lock(&m_mutex);
            m_messages.clear();
            m_closed.clear();
        }
        m_engine->runAction(type);
        done = true;
    });
    TestSupport::waitFor([&] { return done.load(); }, 60000);
    // The lambda refers to locals of this function, so the thread has to end before they go out of
    // scope.
    worker.join();
}

// Turns a log line into "long 82 00010c3f000000": frame kind, command number and data in hex. A
// command without data gives just "long 43", as trimmed() removes the trailing space. Lines that
// do not match are skipped.
QStringList TestHandlerActions::requestsSince(int from) const
{
    static const QRegularExpression re(
        QStringLiteral("(short|long) addr=[0-9a-f]+ cmd=(\\d+) data=([0-9a-f]*)"));
    QStringList out;
    const QStringList lines = m_sim->requests();
    for (int i = from; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = re.match(lines.at(i));
        if (m.hasMatch())
            out << (m.captured(1) + QLatin1Char(' ') + m.captured(2) + QLatin1Char(' ') + m.captured(3))
                       .trimmed();
    }
    return out;
}

void TestHandlerActions::twoPointTrim_data()
{
    // The request data reads, for 00010c3f000000: variable 0, point 1 (the lower), unit 12 as 0c,
    // and 0.5 as 3f000000. Stage 1 sends point 01 and moves on to stage 2; stage 2 sends point 02
    // and returns to 0.
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("stageAfter");
    QTest::addColumn<QStringList>("expectedMessages");
    // Lower point 0.5 kPa (3f000000), then the upper point.
    QTest::newRow("lower point") << 1 << 1 << QStringList{"long 82 00010c3f000000"} << 2 << QStringList{};
    QTest::newRow("upper point") << 1 << 2 << QStringList{"long 82 00020c3f000000"} << 0 << QStringList{};
    QTest::newRow("PX 0612/M3-H trims variable 8")
        << 0 << 1 << QStringList{"long 82 08010c3f000000"} << 2 << QStringList{};
    // A warning the command tolerates: shown, and the trim goes on to the next point.
    QTest::newRow("warning 14 advances") << 2 << 1 << QStringList{"long 82 00010c3f000000"} << 2
                                         << QStringList{QStringLiteral("Команда 82 : Span Too Small")};
    // Without a request the stage still advances to 2, and the action is still reported as
    // handled.
    QTest::newRow("T32 at stage 1 sends nothing") << 4 << 1 << QStringList{} << 2 << QStringList{};
    // A stage other than 1 takes the upper point's path: 5 sends point 02 and ends at 0.
    QTest::newRow("other stage") << 1 << 5 << QStringList{"long 82 00020c3f000000"} << 0 << QStringList{};
}

void TestHandlerActions::twoPointTrim()
{
    QFETCH(int, address);
    QFETCH(int, stage);
    QFETCH(QStringList, requests);
    QFETCH(int, stageAfter);
    QFETCH(QStringList, expectedMessages);
    act(address, 8, [&](HartDeviceRecord &r) {
        r.trimStage = uchar(stage);
        r.adjustValue = 0.5f;
        r.trimPointsUnit = 12;
    });
    QCOMPARE(requestsSince(m_before), requests);
    QCOMPARE(int(m_engine->record()->trimStage), stageAfter);
    QCOMPARE(messages(), expectedMessages);
    QCOMPARE(m_closed, QList<int>{8});
    // The action leaves no long address behind in the link settings, whether or not it sent a
    // frame.
    QCOMPARE(m_engine->linkSettings()->longAddress.load(), 0);
}

void TestHandlerActions::trimPointOutsideTheWindowIsRefused()
{
    // Upper and lower sensor ends 100 and 0: the lower point must lie within 0 +- 25.
    act(3, 8, [](HartDeviceRecord &r) {
        r.trimStage = 1;
        r.adjustValue = 30.0f;
        // values[0] is the upper sensor end and values[1] the lower. The asked point, 30.0, lies
        // beyond the lower end's limit of 25.
        r.rosemountCmd142Block.values[0] = 100.0f;
        r.rosemountCmd142Block.values[1] = 0.0f;
    });
    QCOMPARE(requestsSince(m_before), QStringList{});
    // The refused point leaves the stage at 1, so the lower point can be entered again. The action
    // is reported as handled all the same, with one message and nothing on the wire.
    QCOMPARE(int(m_engine->record()->trimStage), 1);
    QCOMPARE(messages().size(), 1);
    QCOMPARE(m_closed, QList<int>{8});
}

void TestHandlerActions::resetAndZero_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("reset, generic") << 1 << 9 << QStringList{"long 83 03"};
    QTest::newRow("reset, T32") << 4 << 9 << QStringList{};
    QTest::newRow("zero, generic") << 1 << 11 << QStringList{"long 43"};
    QTest::newRow("zero, Deltabar S") << 5 << 11 << QStringList{"long 173 009401"};
    QTest::newRow("zero, SITRANS P DS") << 6 << 11 << QStringList{"long 52 00"};
}

void TestHandlerActions::resetAndZero()
{
    QFETCH(int, address);
    QFETCH(int, type);
    QFETCH(QStringList, requests);
    // Variable 3 shows up in the reset's "83 03". The zero rows expect data that does not depend
    // on it.
    act(address, type, [](HartDeviceRecord &r) { r.trimDeviceVariable = 3; });
    QCOMPARE(requestsSince(m_before), requests);
    QCOMPARE(m_closed, QList<int>{type});
    QCOMPARE(m_engine->linkSettings()->longAddress.load(), 0);
}

void TestHandlerActions::typedCommand_data()
{
    // The text is hex: command number, byte count, then data. "0D00" is command 13 without data;
    // "2109 00" is command 33 with one data byte, 00, although its count says 9. "0D" lacks the
    // count and sends nothing.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("answers");
    QTest::newRow("too short") << "0D" << QString() << QStringList{} << 0;
    QTest::newRow("command without data") << "0D00" << QString() << QStringList{"long 13"} << 1;
    QTest::newRow("command with data, count ignored")
        << "2109 00" << QString() << QStringList{"long 33 00"} << 1;
    // Each answer received is reported, the invalid one included: one bad checksum gives two
    // requests and two answers.
    QTest::newRow("invalid answer is asked again")
        << "0D00"
        << "badcheck@13*1" << QStringList{"long 13", "long 13"} << 2;
    QTest::newRow("device error is not asked again") << "0D00"
                                                     << "busy@13*1" << QStringList{"long 13"} << 1;
}

void TestHandlerActions::typedCommand()
{
    QFETCH(QString, text);
    QFETCH(QString, fault);
    QFETCH(QStringList, requests);
    QFETCH(int, answers);
    QSignalSpy read(m_engine.get(), &HartHandler::ReadAnyHartCommand);
    m_engine->setAnyCommandText(text);
    // The fault names command 13, so the identity read inside act() does not use it up. control()
    // returns once the simulator has logged the line, which puts the fault in place before the
    // action starts.
    if (!fault.isEmpty())
        QVERIFY(m_sim->control(QStringLiteral("fault ") + fault));
    act(1, 12);
    QCOMPARE(requestsSince(m_before), requests);
    QCOMPARE(read.count(), answers);
    // 0x86 is the delimiter of a device's answer in a long frame, so the reported bytes begin
    // there and not with the preambles.
    if (answers > 0)
        QCOMPARE(quint8(read.last().first().toByteArray().at(0)), quint8(0x86));
    // No transaction: no messages, and the link settings stay.
    QVERIFY(messages().isEmpty());
    QCOMPARE(m_closed, QList<int>{12});
    // The simulator is shared by all rows, so a fault must not outlast its own.
    QVERIFY(m_sim->control(QStringLiteral("clear")));
}

void TestHandlerActions::writeParameters_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("readFailed");
    QTest::addColumn<QStringList>("requests");
    // Range 0..100 kPa (42c80000), damping 0.5 s (3f000000).
    QTest::newRow("generic") << 1 << false << QStringList{"long 35 0c42c8000000000000", "long 34 3f000000"};
    // With the range and damping unread (NaN), neither command 35 nor 34 may go out, as it would
    // write NaN into the device.
    QTest::newRow("generic after failed reads") << 1 << true << QStringList{};
    // The PX 0612/M3-H's cold junction, 25.0, goes in the order the device answers it.
    QTest::newRow("PX 0612/M3-H") << 0 << false
                                  << QStringList{"long 51 00010203",
                                                 "long 31 0480000903",
                                                 "long 31 04820001",
                                                 "long 31 048400020000c841",
                                                 "long 31 04830001",
                                                 "long 149 3f000000",
                                                 "long 150 3f8000004000000000000000",
                                                 "long 31 04850000000000000000000000000042c80000",
                                                 "long 147 0102030405",
                                                 "long 35 0c42c8000000000000",
                                                 "long 34 3f000000"};
    // Parameter 40/1 gets the unit (block byte 0), 24/4 the sensor code (block byte 2).
    const QStringList tmt82{"long 171 280120",       "long 171 180405",       "long 170 180e",
                            "long 171 081ac2480000", "long 171 081b43160000", "long 171 386702",
                            "long 171 180b04",       "long 171 180a3f800000", "long 171 180e40000000",
                            "long 171 180f07",       "long 171 1810bf800000"};
    // Parameters are addressed by two bytes: 2801 is 40/1 and 3867 is 56/103. The damping of 2.7 s
    // goes out as 02, cut down and not rounded to 3. c2480000 and 43160000 are the range ends
    // -50.0 and 150.0.
    QTest::newRow("TMT82: damping in whole seconds") << 7 << false << tmt82;
    // Failed reads hold back just the damping and the two range ends; the other eight requests
    // still go out in the same order.
    QStringList withoutDamping = tmt82;
    withoutDamping.removeAll(QStringLiteral("long 171 386702"));
    withoutDamping.removeAll(QStringLiteral("long 171 081ac2480000"));
    withoutDamping.removeAll(QStringLiteral("long 171 081b43160000"));
    QTest::newRow("TMT82 after failed reads") << 7 << true << withoutDamping;
}

void TestHandlerActions::writeParameters()
{
    QFETCH(int, address);
    QFETCH(bool, readFailed);
    QFETCH(QStringList, requests);
    // NaN marks a range end or damping that could not be read.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    act(address, 2, [&](HartDeviceRecord &r) {
        r.rangeUnit = 12;
        r.upperRangeValue = readFailed ? nan : (address == 7 ? 150.0f : 100.0f);
        r.lowerRangeValue = readFailed ? nan : (address == 7 ? -50.0f : 0.0f);
        r.damping = readFailed ? nan : (address == 7 ? 2.7f : 0.5f);
        // The four codes differ, so the expected "51 00010203" also proves their order.
        r.pvCode = 0;
        r.svCode = 1;
        r.tvCode = 2;
        r.qvCode = 3;
        r.inHousePvCode = 0;
        r.inHouseSensorCode = 9;
        r.sensorWires = address == 7 ? 4 : 3;
        r.inHouseSensorByte1 = 1;
        r.inHouseSensorByte3 = 2;
        r.cjcTemperature = 25.0f;
        r.cjcMode = 1;
        r.lineResistanceExt = 0.5f;
        r.resistanceR1 = 1.0f;
        r.resistanceR2 = 2.0f;
        r.resistanceCjc = 0.0f;
        r.cvdA = r.cvdB = r.cvdC = 0.0f;
        r.cvdR0 = 100.0f;
        // The values 1 to 5 fix the byte order of "147 0102030405".
        r.inHouseDiagBlock.safetyProfile = 1;
        r.inHouseDiagBlock.inputDiagnostics = 2;
        r.inHouseDiagBlock.corrosionDiagnostics = 3;
        r.inHouseDiagBlock.lineDiagnostics = 4;
        r.inHouseDiagBlock.adcRate = 5;
        r.tmt82SensorBlock.head[0] = 32;
        // Differs from sensorCode below, so that 180405 shows which of the two goes into 24/4.
        r.tmt82SensorBlock.head[2] = 5;
        r.tmt82SensorBlock.tail[0] = 6; // the wiring code, written through 24/11 instead
        r.sensorCode = 3;
        // The number in the field's name is the parameter's address: 6154 is 180a in hex, 6158 is
        // 180e, 6159 is 180f and 6160 is 1810.
        r.tmt82Param6154 = 1.0f;
        r.tmt82Param6158 = 2.0f;
        r.tmt82Param6159 = 7;
        r.tmt82Param6160 = -1.0f;
    });
    QCOMPARE(requestsSince(m_before), requests);
    QCOMPARE(m_closed, QList<int>{2});
    QCOMPARE(m_engine->linkSettings()->longAddress.load(), 0);
}

void TestHandlerActions::deltabarUnitInBothWrites_data()
{
    // The device's parameter 67 reads 1 as degF, 2 as K, 3 as degR, anything else degC;
    // the full write and the single-unit write send the same inverse.
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("request");
    QTest::newRow("degC") << 32 << "long 173 004300";
    QTest::newRow("degF") << 33 << "long 173 004301";
    QTest::newRow("degR") << 34 << "long 173 004303";
    QTest::newRow("K") << 35 << "long 173 004302";
    QTest::newRow("no temperature unit") << 12 << "long 173 004300";
}

// Writes the same record twice, first through the dispatcher's full write and then through the
// single-parameter request served by a pass, and expects the same frame from both.
void TestHandlerActions::deltabarUnitInBothWrites()
{
    QFETCH(int, unit);
    QFETCH(QString, request);
    act(5, 2, [&](HartDeviceRecord &r) {
        r.rangeUnit = 12;
        r.upperRangeValue = 100.0f;
        r.lowerRangeValue = 0.0f;
        r.damping = 0.5f;
        r.deltabarUnitCode = uchar(unit);
    });
    // The full write sends other requests as well, so the comparison is narrowed to parameter 67
    // (0043).
    QStringList full = requestsSince(m_before).filter(QStringLiteral("long 173 0043"));
    QCOMPARE(full, QStringList{request});

    // Not done through act(), as this write is a request flag that runPass() serves. The engine
    // still has the device and the unit from the full write.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        m_before = m_sim->requests().size();
        m_engine->writeOneParamKind = 6;
        m_engine->runPass();
        done = true;
    });
    TestSupport::waitFor([&] { return done.load(); }, 60000);
    worker.join();
    // Filtered by command alone, so that any other parameter written with 173 would fail the test.
    QCOMPARE(requestsSince(m_before).filter(QStringLiteral("long 173")), QStringList{request});
    // The pass clears the request once it has served it; otherwise the next pass would write
    // again.
    QCOMPARE(m_engine->writeOneParamKind.load(), 0);
}

void TestHandlerActions::writtenParametersReadBack_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("unit");
    QTest::newRow("Deltabar S in K") << 5 << 35;
    QTest::newRow("Deltabar S in degR") << 5 << 34;
    QTest::newRow("Deltabar S in degF") << 5 << 33;
    QTest::newRow("TMT82") << 7 << 0;
}

// The simulated device keeps what the parameter write sent: reading the device in
// full afterwards gives the written settings back, with no error shown.
void TestHandlerActions::writtenParametersReadBack()
{
    QFETCH(int, address);
    QFETCH(int, unit);
    act(address, 2, [&](HartDeviceRecord &r) {
        r.rangeUnit = 12;
        r.upperRangeValue = 100.0f;
        r.lowerRangeValue = 0.0f;
        r.damping = 0.5f;
        r.deltabarUnitCode = uchar(unit);
        r.tmt82SensorBlock.head[2] = 5;
        r.tmt82Param6154 = 1.5f;
        r.tmt82Param6158 = -2.25f;
        r.tmt82Param6159 = 7;
        r.tmt82Param6160 = 40.0f;
    });
    // The written values are wiped from the record before the full read, so those compared below
    // must have come from the device.
    act(address, 1, [&](HartDeviceRecord &r) {
        r.deltabarUnitCode = 0;
        r.tmt82Param6154 = r.tmt82Param6158 = r.tmt82Param6160 = 0.0f;
        r.tmt82Param6159 = 0;
    });
    const HartDeviceRecord &r = *m_engine->record();
    if (address == 5) {
        QCOMPARE(int(r.deltabarUnitCode), unit);
    } else {
        QCOMPARE(float(r.tmt82Param6154), 1.5f);
        QCOMPARE(float(r.tmt82Param6158), -2.25f);
        QCOMPARE(int(r.tmt82Param6159), 7);
        QCOMPARE(float(r.tmt82Param6160), 40.0f);
    }
    // act() clears the messages before its action, so this covers the read and not the write
    // before it.
    QMutexLocker lock(&m_mutex);
    QCOMPARE(m_messages, QStringList{});
}

void TestHandlerActions::storedConfigurationIsWritten_data()
{
    // The configuration page's values go through the store into the family's own write.
    // Range 1.0 (3f800000) to 2.0 (40000000) in unit 6, damping 3.0 (40400000), the
    // second sensor type (a 644's code 1, a T32's code 1), three wires.
    QTest::addColumn<int>("address");
    QTest::addColumn<QStringList>("requests");
    // Command 35 carries the unit, then the upper end, then the lower: 06, 2.0, 1.0.
    const QStringList range{"long 35 06400000003f800000", "long 34 40400000"};
    // The order counts: the sensor set-up goes first, then range and damping, and the unit through
    // command 44 last.
    QTest::newRow("644: sensor, ADC threshold 41.0 and filter, open-sensor hold-off")
        << 3
        << QStringList{"long 141 000103", "long 188 42240000", "long 151 2a", "long 177 2b"} + range +
               QStringList{"long 44 06"};
    QTest::newRow("T32: sensor block") << 4 << QStringList{"long 131 010103000000"} + range;
}

void TestHandlerActions::storedConfigurationIsWritten()
{
    QFETCH(int, address);
    QFETCH(QStringList, requests);
    // The store is filled on the worker thread, after the identity read, so it is laid over the
    // record of the device being written.
    act(address, 2, [&](HartDeviceRecord &r) { storeEveryRow(r); });
    QCOMPARE(requestsSince(m_before), requests);
    QCOMPARE(int(m_engine->flag_WriteParam), 1); // served by the worker loop, not by the dispatcher
    QMutexLocker lock(&m_mutex);
    QCOMPARE(m_messages, QStringList{});
}

// The TMT82 takes the unit and the sensor type that the configuration page stored:
// unit 6 into parameter 40/1, and for the second sensor type its code 13 into 24/4,
// one byte each, ahead of the rest of its write.
void TestHandlerActions::storedUnitAndSensorCodeReachTheTmt82()
{
    act(7, 2, [&](HartDeviceRecord &r) {
        // Differs from the three wires in the store, so that the 180b03 expected below can only
        // come from the stored value.
        r.tmt82SensorBlock.tail[0] = 4; // the wiring code the device reported
        storeEveryRow(r);
    });
    const QStringList requests = requestsSince(m_before);
    // Shows the whole list of requests on failure, which the comparison of the first two would
    // not.
    QVERIFY2(requests.size() > 2, qPrintable(requests.join(QLatin1Char(','))));
    QCOMPARE(requests.mid(0, 2), (QStringList{"long 171 280106", "long 171 18040d"}));
    // Matches on the parameter's address alone, so a second write of it, with another value or a
    // longer block, fails here.
    QCOMPARE(requests.filter(QStringLiteral("long 171 2801")).size(), 1);
    QCOMPARE(requests.filter(QStringLiteral("long 171 1804")).size(), 1);
    // The wiring travels as its own parameter, three wires.
    QVERIFY(requests.contains(QStringLiteral("long 171 180b03")));
    QMutexLocker lock(&m_mutex);
    QCOMPARE(m_messages, QStringList{});
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestHandlerActions)
#include "tst_handler_actions.moc"

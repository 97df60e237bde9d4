// The sequences the worker runs itself for raised requests, one pass at a time against
// hart-sim: the requests each device family gets, the flags left behind and the
// signals emitted.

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
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

using namespace NavuHart;

namespace {

// One factor serves both the engine's Timing and hart-sim, so the waits of the two sides shrink
// together. Change it for both or their timeouts no longer match; lineCalibration() alone raises
// the engine's factor for a while and puts this value back.
const double kScale = 0.03;

// Simulated devices by polling address: family, expanded type and protocol revision.
enum Address {
    // Each value is at once the polling address, the index into kTypes and the last hex digit of
    // the simulated device's identity. Entries must stay consecutive from 0 and in the order of
    // kTypes.
    Generic = 0,
    Tmt82 = 1,
    DeltabarS = 2,
    Lp3051C = 3,
    Px0612M3H = 4,
    Dav30M = 5,
    Dav20H = 6,
    Dav10Sh = 7,
    VeyaTm2Ex = 8,
    Ejx = 9,
    Eja = 10,
    SitransPDs = 11,
    GenericRev5 = 12,
    Metran150 = 13,
    WikaT32 = 14,
};

// Devices of a family hart-sim knows answer every command of its sequences.
bool familyDevice(int address)
{
    // The two generic devices may refuse a device-specific command, so tests demand an empty
    // deviceSpecificErrors() only where this returns true.
    return address != Generic && address != GenericRev5;
}

// Expanded device types in the order of Address: index 4, Px0612M3H, is "E4D5". initTestCase()
// starts one simulated device for each entry, so a new device needs an entry here and an
// enumerator at the same position.
const char *const kTypes[] = {"1234", "11CC", "1117", "260F", "E4D5", "E330", "E0CB", "E1F1",
                              "E332", "3751", "3704", "2A0B", "1236", "9979", "6BEF"};

// Turns the flag name of a data row into the flag itself. The pointer leads into the given engine,
// which init() replaces for each row, so it has to be looked up again in each case.
std::atomic<uchar> *flagOf(HartHandler *e, const QString &name)
{
    // Rebuilt on each call rather than static, because the addresses belong to the engine passed
    // in.
    const std::pair<const char *, std::atomic<uchar> *> flags[] = {
        {"WriteCurent", &e->flag_WriteCurent},
        {"Fix4ma", &e->flag_Fix4ma},
        {"Trim4ma", &e->flag_Trim4ma},
        {"Fix20ma", &e->flag_Fix20ma},
        {"Trim20ma", &e->flag_Trim20ma},
        {"BreakCurrent", &e->flag_BreakCurrent},
        {"FixCurrent", &e->flag_FixCurrent},
        {"ClearTrimCurent", &e->flag_ClearTrimCurent},
        {"OutCurrent_View", &e->flag_OutCurrent_View},
        {"SetNamur", &e->flag_SetNamur},
        {"WriteSensor", &e->flag_WriteSensor},
        {"AdjustZero", &e->flag_AdjustZero},
        {"Adjustdiap", &e->flag_Adjustdiap},
        {"AdjustZeroArmed", &e->flag_AdjustZeroArmed},
        {"AdjustdiapArmed", &e->flag_AdjustdiapArmed},
        {"RestoreCalibr", &e->flag_RestoreCalibr},
        {"ActtoInput", &e->flag_ActtoInput},
        {"ReadSV", &e->flag_ReadSV},
        {"SetSPLimit0", &e->flag_SetSPLimit0},
        {"SetSPLimit100", &e->flag_SetSPLimit100},
        {"SetSPTrim1", &e->flag_SetSPTrim1},
        {"SetSPTrim2", &e->flag_SetSPTrim2},
        {"SetSPTrim3", &e->flag_SetSPTrim3},
        {"SetSPTrim4", &e->flag_SetSPTrim4},
        {"SPTrimClear", &e->flag_SPTrimClear},
        {"PositZero", &e->flag_PositZero},
        {"values_and_statuses", &e->flag_values_and_statuses},
        {"SetProtect", &e->flag_SetProtect},
        {"SetPassword", &e->flag_SetPassword},
        {"TestInd", &e->flag_TestInd},
        {"SbrosDevice", &e->flag_SbrosDevice},
        {"Recovery", &e->flag_Recovery},
        {"SimulPV", &e->flag_SimulPV},
        {"SimulStatus", &e->flag_SimulStatus},
        {"Sbros_Config_Count", &e->flag_Sbros_Config_Count},
        {"SetSetServPsw", &e->flag_SetSetServPsw},
        {"SetServBlock", &e->flag_SetServBlock},
        {"SbrosPik", &e->flag_SbrosPik},
    };
    for (const auto &f : flags)
        if (name == QLatin1String(f.first))
            return f.second;
    // A name outside the table gives null, which the tests check before raising the flag. A new
    // row naming another flag needs an entry above.
    return nullptr;
}

// Record fields the sequences send, each with a value of its own, as the device gave them.
void fill(HartDeviceRecord &r, int address)
{
    // Goes out as the first byte of command 6, with the loop current mode after it: address 4 and
    // mode 1 make "0401".
    r.pollingAddressInt = address;
    r.loopCurrentMode = 1;
    r.outputIsCurrent = 1;
    r.outputOption = 2;
    r.outputLimits[0] = 4.0f;
    r.outputLimits[1] = 20.0f;
    // The PX 0612/M3-H write spreads this block over five commands in another order than the
    // fields: 130 takes 1.0 and 2.0, 134 takes 4.0 and 5.0, 131 takes 07, 132 takes 3.0 and 133
    // takes 09. Distinct values make a swapped pair show up in the expected data.
    auto &b = r.inHouseCmd129Block;
    b.head[2] = 7;
    b.v1 = 1.0f;
    b.v2 = 2.0f;
    b.v3 = 3.0f;
    b.flag = 9;
    b.v4 = 4.0f;
    b.v5 = 5.0f;
    // The DAV-10SH write sends both head bytes and the first two floats in command 129, and the
    // last two floats, 3.0 and 4.0, in command 186.
    r.dav10shCmd128Block.head[0] = 0x11;
    r.dav10shCmd128Block.head[1] = 0x22;
    for (int i = 0; i < 4; ++i)
        r.dav10shCmd128Block.values[i] = float(i + 1);
    r.dav10shCmd187Byte = 6;
    r.dav20hCmd147Value = 0.5f;
    // This pair is held reversed compared with the answer, so command 133 must send b0b1. The pair
    // for command 135 goes out in the order it is stored, c0c1.
    r.dav20hCmd132Block[0] = 0xB1; // answer byte 1
    r.dav20hCmd132Block[1] = 0xB0; // answer byte 0
    r.dav20hCmd134Block[0] = 0xC0;
    r.dav20hCmd134Block[1] = 0xC1;
    // Each DAV-30M set is written by commands 165, 166 and 167, with the set's index 0 or 1 as the
    // first data byte. For the first set that is 00 01 1.0, then 00 2.0 3.0, then 00 07 08; the
    // last byte of a set, here 9, is not expected in a request.
    r.dav30mSet1 = {1, {1.0f, 2.0f, 3.0f}, {7, 8, 9}};
    r.dav30mSet2 = {2, {4.0f, 5.0f, 0.5f}, {0x0A, 0x0B, 0x0C}};
    for (int i = 0; i < 4; ++i) {
        r.veyaCmd136Block.head[i] = uchar(i + 1);
        r.veyaCmd136Block.values[i] = float(i + 1);
        // The static-pressure trims take these crosswise: trim 1 sends 2.0, trim 2 sends 1.0, trim
        // 3 sends 4.0 and trim 4 sends 3.0.
        r.ejxCmd169Block.values[i] = float(i + 1);
        // With three alarm currents and four turns, the last turn writes index 0 again with the
        // same 1.0, so the array ends as 1.0, 2.0, 3.0.
        r.alarmCurrents[i % 3] = float(i % 3 + 1);
    }
    r.veyaCmd136Block.tail = 5;
    // The EJX output write splits these three bytes: e0 goes alone in command 184, e1 and e2
    // together in command 147.
    r.ejxCmd183Block[0] = 0xE0;
    r.ejxCmd183Block[1] = 0xE1;
    r.ejxCmd183Block[2] = 0xE2;
    r.ejxCmd130Block.values[0] = 1.0f;
    r.ejxCmd130Block.values[1] = 2.0f;
    // Differs on purpose from the 0 some rows ask for: a request must carry the engine's argument,
    // not this value from the record.
    r.fixedCurrent = 12.0f;
    r.dynamicVariables[2].unit = 39;
    // Unit 39 is 0x27, the byte after the channel number in the 3051C LP's commands 66, 67 and 68.
    // Rows with 58 expect 0x3a there.
    r.analogChannel70.unit = 39;
    r.analogChannel70.lower = 4.0f;
    r.analogChannel70.upper = 20.0f;
    r.namurMode = 2;
    // The T32 write expects the mode as 0001 and then each point twice: 1.0, 1.0, 2.0, 2.0.
    r.trimPointMode = 1;
    r.trimLowerValue = 1.0f;
    r.trimUpperValue = 2.0f;
    r.inHouseCmd152Block.head[0] = 1;
    r.inHouseCmd152Block.head[1] = 2;
    // Zeroes the whole table first, so the one value set after the loop has to stay after it. The
    // request then holds the two head bytes, 1.0 and fifteen zero floats.
    for (float &v : r.inHouseCmd152Block.values)
        v = 0.0f;
    r.inHouseCmd152Block.values[0] = 1.0f;
    // The EJA sends the second value first: 2.0 in command 131, then 1.0 in command 130, both
    // after the code 05.
    r.ejaBlock.code = 5;
    r.ejaBlock.values[0] = 1.0f;
    r.ejaBlock.values[1] = 2.0f;
    // The numbers in the names are the parameter numbers on the wire: 77 is 0x4d and goes out as
    // 004d with 1.0, 76 is 0x4c and goes out as 004c with 2.0.
    r.deltabarValue77 = 1.0f;
    r.deltabarValue76 = 2.0f;
    r.adjustValue = 3.0f;
    // Unit 12 appears as 0c in the range, units, adjustment and command 79 requests.
    r.pvUnit = 12;
    r.trimPointsUnit = 12;
    r.rangeUnit = 12;
    // Command 35 carries the upper end before the lower one: 0c, 42c80000 for 100.0, then
    // 00000000.
    r.upperRangeValue = 100.0f;
    r.lowerRangeValue = 0.0f;
    // The Deltabar S unit row expects 03 after 0043, so this code is not sent as it is stored.
    r.deltabarUnitCode = 0x22;
    // The PX 0612/M3-H asks for these four as the slots of command 9, "04050607", and the DAV-20H
    // for the first three. The generic device is asked for 00010203 instead.
    r.pvCode = 4;
    r.svCode = 5;
    r.tvCode = 6;
    r.qvCode = 7;
    for (int i = 0; i < 4; ++i)
        r.flowVariableCodes[i] = uchar(0x10 + i);
    r.simulationValue = 1.0f;
    r.pvStatus = 0xC0;
    // Both as received, first byte low: 0x1234 and 0x5678; the device takes them back high byte first.
    const uchar passwords[4] = {0x34, 0x12, 0x78, 0x56};
    // Copied as raw bytes rather than assigned, so the fields hold what an answer would leave in
    // them whatever the byte order of the host.
    std::memcpy(&r.servicePassword, passwords, 2);
    std::memcpy(&r.servicePassword2, passwords + 2, 2);
    r.serviceBlock = 1;
    // As if the device had given all of it.
    r.markGiven(0, sizeof(HartDeviceFields));
}

} // namespace

// One simulator serves all cases, while each row gets an engine of its own. A case calls pass(),
// then compares requestsSince(m_before), the engine's flags and the collected messages. What a
// case changes in the simulator outlives it, so faults are cleared by the case itself and fixed
// outputs are released by init().
class TestHandlerSequences : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test calls a _data slot first and then the slot of the same name once for each row, with
    // init() and cleanup() around each row.
    void loopCurrent_data();
    void loopCurrent();
    void relayTestPausesTheView_data();
    void relayTestPausesTheView();
    void relayTestAskedDuringTheLastIsSent();
    void analogChannelLevelIsShown();
    void outputWriteStopsAtItsFirstFailure();
    void sensor_data();
    void sensor();
    void liveReadings_data();
    void liveReadings();
    void readPvModeWaitsForTheRepoll();
    void services_data();
    void services();
    void operatingHoursAreWholeHours_data();
    void operatingHoursAreWholeHours();
    void lineCalibration_data();
    void lineCalibration();

private:
    // Reads the identity of the device at `address`, lets setUp raise requests and set
    // fields, then runs one worker pass.
    void pass(int address, const std::function<void(HartDeviceRecord &)> &setUp);
    // A loaded machine may make the engine ask twice: a repeat of the request just
    // before is a retry and is left out unless `retries` is set.
    QStringList requestsSince(int from, bool retries = false) const;
    // Returns a copy taken under the lock, since the report handlers may append from the thread
    // running the pass while the test thread reads.
    QStringList messages()
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    // Messages about the device-specific commands (numbers 128 and above), which a
    // device of a known family answers.
    QStringList deviceSpecificErrors()
    {
        // Relies on the wording of the engine's messages, "Команда N :". If that wording changes,
        // nothing matches and the list stays empty, so keep the two in step.
        static const QRegularExpression re(QStringLiteral("Команда (\\d+) :"));
        QStringList out;
        for (const QString &m : messages()) {
            const QRegularExpressionMatch match = re.match(m);
            // Messages on universal and common-practice commands are passed over: one about
            // command 48 is dropped, one about command 151 is kept.
            if (match.hasMatch() && match.captured(1).toInt() >= 128)
                out << m;
        }
        return out;
    }

    quint16 m_wsPort = 0, m_cfgPort = 0;
    std::unique_ptr<HartSimProcess> m_sim;
    std::unique_ptr<HartHandler> m_engine;
    QMutex m_mutex;
    // Guarded by m_mutex; both report handlers append to it.
    QStringList m_messages;
    // Number of requests the simulator had logged just before the last pass. The worker thread in
    // pass() writes it, and it may be read once pass() has joined that thread.
    int m_before = 0;
};

void TestHandlerSequences::initTestCase()
{
    // Set before any engine exists, so no wait is started on the unscaled clock.
    Timing::setScale(kScale);
    m_wsPort = TestSupport::freeUdpPort();
    // Two calls may return the same number, so ask again until the ports differ.
    do
        m_cfgPort = TestSupport::freeUdpPort();
    while (m_cfgPort == m_wsPort);
    QStringList args;
    // Each device is given as address, protocol revision, type and identity. Address 12 becomes
    // "12:5:1236:00020c" and address 14 "14:7:6BEF:00020e"; the identity keeps its six hex digits
    // only while addresses stay below 16.
    for (int a = 0; a < int(sizeof kTypes / sizeof *kTypes); ++a)
        args << QStringLiteral("--device")
             << QStringLiteral("%1:%2:%3:00020%4")
                    .arg(a)
                    .arg(a == GenericRev5 ? 5 : 7)
                    .arg(kTypes[a])
                    .arg(a, 0, 16);
    // Line calibration status: 2 on the PX 0612/M3-H, 3 on the generic device.
    args << QStringLiteral("--answer") << QStringLiteral("4:151:0002") << QStringLiteral("--answer")
         << QStringLiteral("0:151:0003");
    // The PX 0612/M3-H's in-house command 128: 14 bytes, then 1234.5 operating hours.
    args << QStringLiteral("--answer") << QStringLiteral("4:128:000102030405060708090a0b0c0d449a5000");
    // The measured current analogChannelLevelIsShown() waits for. 4.25 is exact in binary, so it
    // can be compared with == there.
    args << QStringLiteral("--current") << QStringLiteral("4.25");
    m_sim.reset(new HartSimProcess);
    QVERIFY(m_sim->start(m_wsPort, m_cfgPort, args, kScale));
    // Takes the ports in the opposite order to start() above: configuration port first.
    ExternalCommandHandler::setPorts(m_cfgPort, m_wsPort);
    // The handlers may be called from the worker thread, hence the lock around the append.
    EngineReports::setErrorHandler([this](const QString &text) {
        QMutexLocker lock(&m_mutex);
        m_messages.append(text);
    });
    EngineReports::setMessageBoxHandler([this](const QString &title, const QString &text) {
        QMutexLocker lock(&m_mutex);
        // Title and text are joined, so an expected message with a title, such as "Калибровка
        // линии: …", came through a message box, and one without came through the error handler.
        m_messages.append(title + QLatin1String(": ") + text);
    });
}

void TestHandlerSequences::cleanupTestCase()
{
    // Both handlers capture this object, so they are taken out before it goes away.
    EngineReports::setErrorHandler({});
    EngineReports::setMessageBoxHandler({});
    m_sim.reset();
}

void TestHandlerSequences::init()
{
    // No output fixed or simulation an earlier case left on a device is found by this one.
    QVERIFY(m_sim->control(QStringLiteral("release")));
    // A new engine for each row starts with its flags and arguments as constructed, so nothing
    // raised by one row is run by the next.
    m_engine.reset(new HartHandler);
    // On an unbound link each later check would fail as an empty request list, which hides the
    // cause.
    QVERIFY(m_engine->link()->isBound());
}

void TestHandlerSequences::cleanup()
{
    // The engine goes first, so nothing it reports while closing stays in the list for the next
    // case.
    m_engine.reset();
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}

// Runs preparation and pass on one separate thread, as the engine's worker would, while the test
// thread waits for up to 60 s. The identity read comes before the mark in m_before, so its
// requests are not counted as part of the pass.
void TestHandlerSequences::pass(int address, const std::function<void(HartDeviceRecord &)> &setUp)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        HartDeviceRecord *r = m_engine->record();
        r->setAddress(uchar(address));
        // Command 0 gives the engine the device's identity, on which the choice of sequence and
        // the long-frame address depend. It has to come before fill(), which then lays the test
        // values over the record.
        m_engine->transaction(0, r, QByteArray());
        fill(*r, address);
        // Called after fill(), so a case's own values win. It may be empty, as in pass(address,
        // {}), which runs a further pass for requests already raised; fill() still restores the
        // record's test values then.
        if (setUp)
            setUp(*r);
        // Cleared so that a true value afterwards can only come from the pass under test.
        m_engine->linkSettings()->repollRequest = false;
        m_before = m_sim->requests().size();
        {
            QMutexLocker lock(&m_mutex);
            // Drops what the identity read reported, leaving only the messages of the pass.
            m_messages.clear();
        }
        m_engine->runPass();
        // Set last, since the waiting thread takes it to mean that the engine is done with the
        // record.
        done = true;
    });
    TestSupport::waitFor([&] { return done.load(); }, 60000);
    // The join also makes m_before and the changes to the record visible to the test thread.
    worker.join();
}

QStringList TestHandlerSequences::requestsSince(int from, bool retries) const
{
    // Captures the frame kind, the decimal command number and the data in hex; the address is
    // matched but left out, because a case talks to one device.
    static const QRegularExpression re(
        QStringLiteral("(short|long) addr=[0-9a-f]+ cmd=(\\d+) data=([0-9a-f]*)"));
    QStringList out;
    const QStringList lines = m_sim->requests();
    for (int i = from; i < lines.size(); ++i) {
        // Log lines that are not requests do not match and are skipped.
        const QRegularExpressionMatch m = re.match(lines.at(i));
        if (!m.hasMatch())
            continue;
        // A line with cmd=40 data=40800000 in a long frame becomes "long 40 40800000". Without
        // data the trailing space is trimmed, which gives "long 48".
        const QString request =
            (m.captured(1) + QLatin1Char(' ') + m.captured(2) + QLatin1Char(' ') + m.captured(3)).trimmed();
        // Compares with the last kept request only, so the same request later in a sequence is
        // kept. Two equal requests in a row fold into one, so a case that counts attempts must set
        // `retries`.
        if (retries || out.isEmpty() || out.last() != request)
            out << request;
    }
    return out;
}

// Each row names a device, the flag to raise and the exact requests expected, in order.
// `outputIsCurrent`, `fixedCurrent` and `analogUnit` replace the values of fill() or become the
// arguments of the request.
void TestHandlerSequences::loopCurrent_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("outputIsCurrent");
    QTest::addColumn<double>("fixedCurrent");
    QTest::addColumn<int>("analogUnit");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("repoll");
    // Floats: 4.0 40800000, 20.0 41a00000, 12.0 41400000, 0.1 3dcccccd, 5.0 40a00000.
    const QString limits = QStringLiteral("0102"
                                          "40800000"
                                          "41a00000");
    // The output type and limits go first and command 6 after them; its data 0001 is address 0
    // with loop current mode 1.
    QTest::newRow("output write, generic") << int(Generic) << "WriteCurent" << 1 << 12.0 << 39
                                           << QStringList{"long 129 " + limits, "long 6 0001"} << true;
    // This family writes its in-house blocks instead of command 129, and command 6 comes last,
    // after all of them.
    QTest::newRow("output write, PX 0612/M3-H") << int(Px0612M3H) << "WriteCurent" << 1 << 12.0 << 39
                                                << QStringList{"long 130 3f80000040000000",
                                                               "long 134 4080000040a00000",
                                                               "long 131 07",
                                                               "long 132 40400000",
                                                               "long 133 09",
                                                               "long 6 0401"}
                                                << true;
    QTest::newRow("output write, DAV-30M: its own commands only")
        << int(Dav30M) << "WriteCurent" << 1 << 12.0 << 39
        << QStringList{"long 135 01",
                       "long 173 02"
                       "40800000"
                       "41a00000",
                       "long 165 00013f800000",
                       "long 165 010240800000",
                       "long 166 004000000040400000",
                       "long 166 0140a000003f000000",
                       "long 167 000708",
                       "long 167 010a0b"}
        << true;
    QTest::newRow("output write, DAV-20H")
        << int(Dav20H) << "WriteCurent" << 1 << 12.0 << 39
        << QStringList{"long 129 " + limits, "long 6 0601", "long 148 3f000000", "long 133 b0b1",
                       "long 135 c0c1"}
        << true;
    // Command 129 holds this family's own block here, not the output limits the other devices
    // expect under the same number.
    QTest::newRow("output write, DAV-10SH") << int(Dav10Sh) << "WriteCurent" << 1 << 12.0 << 39
                                            << QStringList{"long 129 11223f80000040000000",
                                                           "long 186 4040000040800000",
                                                           "long 188 06",
                                                           "long 6 0701",
                                                           "long 133 b0b1",
                                                           "long 135 c0c1"}
                                            << true;
    // One command for each item: 137 to 140 take the four head bytes, 141 to 144 the four floats
    // and 145 the tail.
    QTest::newRow("output write, VEYA TM-2Ex")
        << int(VeyaTm2Ex) << "WriteCurent" << 1 << 12.0 << 39
        << QStringList{"long 129 " + limits, "long 6 0801",       "long 137 01",       "long 138 02",
                       "long 139 03",        "long 140 04",       "long 141 3f800000", "long 142 40000000",
                       "long 143 40400000",  "long 144 40800000", "long 145 05"}
        << true;
    QTest::newRow("output write, EJX") << int(Ejx) << "WriteCurent" << 1 << 12.0 << 39
                                       << QStringList{"long 129 " + limits, "long 6 0901", "long 184 e0",
                                                      "long 133 3f80000040000000", "long 147 e1e2"}
                                       << true;
    QTest::newRow("fix 4 mA, generic")
        << int(Generic) << "Fix4ma" << 1 << 12.0 << 39 << QStringList{"long 40 40800000"} << false;
    // A voltage output is fixed at 0.1 and 5.0 instead of 4.0 and 20.0.
    QTest::newRow("fix 4 mA, voltage output")
        << int(Generic) << "Fix4ma" << 0 << 12.0 << 39 << QStringList{"long 40 3dcccccd"} << false;
    QTest::newRow("fix 20 mA, voltage output")
        << int(Generic) << "Fix20ma" << 0 << 12.0 << 39 << QStringList{"long 40 40a00000"} << false;
    // Fixing takes two steps here: a mode write ending in ee, then the level. The trim and break
    // rows leave the mode with the same write ending in ec.
    QTest::newRow("fix 20 mA, TMT82") << int(Tmt82) << "Fix20ma" << 1 << 12.0 << 39
                                      << QStringList{"long 171 081280ee", "long 171 081341a00000"} << false;
    // The same two steps on the Deltabar S: 009605 enters the fixed mode, then the level follows.
    // 00960000 leaves it in the trim and break rows.
    QTest::newRow("fix 4 mA, Deltabar S") << int(DeltabarS) << "Fix4ma" << 1 << 12.0 << 39
                                          << QStringList{"long 173 009605", "long 173 03ee40800000"} << false;
    // The 3051C LP in multidrop refuses the fixed mode (code 11): its level is not read
    // after the refused step.
    QTest::newRow("fix 20 mA, 3051C LP")
        << int(Lp3051C) << "Fix20ma" << 1 << 12.0 << 39 << QStringList{"long 66 012741a00000"} << false;
    // The trim sends the measured current, 12.0, and then command 40 with 0.0, which ends the
    // fixed output. Without the second step the loop would stay fixed.
    QTest::newRow("trim 4 mA, generic") << int(Generic) << "Trim4ma" << 1 << 12.0 << 39
                                        << QStringList{"long 45 41400000", "long 40 00000000"} << false;
    QTest::newRow("trim 20 mA, generic") << int(Generic) << "Trim20ma" << 1 << 12.0 << 39
                                         << QStringList{"long 46 41400000", "long 40 00000000"} << false;
    QTest::newRow("trim 4 mA, TMT82") << int(Tmt82) << "Trim4ma" << 1 << 12.0 << 39
                                      << QStringList{"long 171 081541400000", "long 171 081280ec"} << false;
    QTest::newRow("trim 20 mA, Deltabar S")
        << int(DeltabarS) << "Trim20ma" << 1 << 12.0 << 39
        << QStringList{"long 173 03f341400000", "long 173 00960000"} << false;
    // Command 66 leaves the fixed mode by a NaN level, 7fa00000, where command 40 uses 0.0.
    QTest::newRow("trim 4 mA, 3051C LP leaves fixed mode by NaN")
        << int(Lp3051C) << "Trim4ma" << 1 << 12.0 << 39
        << QStringList{"long 67 012741400000", "long 66 01277fa00000"} << false;
    QTest::newRow("trim 20 mA, 3051C LP")
        << int(Lp3051C) << "Trim20ma" << 1 << 12.0 << 39
        << QStringList{"long 68 012741400000", "long 66 01277fa00000"} << false;
    QTest::newRow("break, generic") << int(Generic) << "BreakCurrent" << 1 << 12.0 << 39
                                    << QStringList{"long 40 00000000"} << false;
    QTest::newRow("break, TMT82") << int(Tmt82) << "BreakCurrent" << 1 << 12.0 << 39
                                  << QStringList{"long 171 081280ec"} << false;
    // A cancelled trim leaves the fixed output the way the step entered it.
    QTest::newRow("break, Deltabar S")
        << int(DeltabarS) << "BreakCurrent" << 1 << 12.0 << 39 << QStringList{"long 173 00960000"} << false;
    QTest::newRow("break, 3051C LP") << int(Lp3051C) << "BreakCurrent" << 1 << 12.0 << 39
                                     << QStringList{"long 66 01277fa00000"} << false;
    // An inverse current output (20 to 4 mA) is a current output.
    QTest::newRow("fix 4 mA, inverse current output")
        << int(Generic) << "Fix4ma" << 3 << 12.0 << 39 << QStringList{"long 40 40800000"} << false;
    QTest::newRow("fixed current, generic")
        << int(Generic) << "FixCurrent" << 1 << 12.0 << 39 << QStringList{"long 40 41400000"} << false;
    // The 3051C LP's channel is fixed and left in the unit of command 70, volts or mA.
    QTest::newRow("fixed current, 3051C LP in volts")
        << int(Lp3051C) << "FixCurrent" << 1 << 12.0 << 58 << QStringList{"long 66 013a41400000"} << false;
    // A current of 0 means leaving the fixed mode, so on this device it is sent as NaN and not as
    // a level of 0.0.
    QTest::newRow("fixed current 0, 3051C LP in volts")
        << int(Lp3051C) << "FixCurrent" << 1 << 0.0 << 58 << QStringList{"long 66 013a7fa00000"} << false;
    QTest::newRow("fixed current, 3051C LP in mA")
        << int(Lp3051C) << "FixCurrent" << 1 << 12.0 << 39 << QStringList{"long 66 012741400000"} << false;
    QTest::newRow("fixed current 0, 3051C LP in mA")
        << int(Lp3051C) << "FixCurrent" << 1 << 0.0 << 39 << QStringList{"long 66 01277fa00000"} << false;
    QTest::newRow("fix 4 mA, 3051C LP in volts")
        << int(Lp3051C) << "Fix4ma" << 1 << 12.0 << 58 << QStringList{"long 66 013a40800000"} << false;
    QTest::newRow("trim 4 mA, 3051C LP in volts")
        << int(Lp3051C) << "Trim4ma" << 1 << 12.0 << 58
        << QStringList{"long 67 013a41400000", "long 66 013a7fa00000"} << false;
    // Command 172 names what to clear: 03 is the current trim, while the static-pressure trim
    // clear sends 02. Command 48 then reads the additional status.
    QTest::newRow("clear current trim")
        << int(Ejx) << "ClearTrimCurent" << 1 << 12.0 << 39 << QStringList{"long 172 03", "long 48"} << false;
    QTest::newRow("NAMUR levels") << int(Dav10Sh) << "SetNamur" << 1 << 12.0 << 39
                                  << QStringList{"long 191 02"} << true;
}

// Raises one flag, runs one pass and checks the requests, the flags left behind and the signals.
// The checks on the fix, trim and stage flags hold for all rows, whichever flag was raised.
void TestHandlerSequences::loopCurrent()
{
    QFETCH(int, address);
    QFETCH(QString, flag);
    QFETCH(int, outputIsCurrent);
    QFETCH(double, fixedCurrent);
    QFETCH(int, analogUnit);
    QFETCH(QStringList, requests);
    QFETCH(bool, repoll);
    // Spies are connected before the pass, or the signals it emits would be lost.
    QSignalSpy wait(m_engine.get(), &HartHandler::WaitCursorAdjustAct);
    std::atomic<uchar> *raised = flagOf(m_engine.get(), flag);
    QVERIFY(raised);
    pass(address, [&](HartDeviceRecord &r) {
        r.outputIsCurrent = uchar(outputIsCurrent);
        // The current asked travels with its request.
        m_engine->fixCurrentArg = float(fixedCurrent);
        // Fix and trim both get the row's value; each request reads its own argument, so one
        // column serves both kinds.
        m_engine->trimCurrentArg = float(fixedCurrent);
        m_engine->namurArg = 2;
        r.analogChannel70.unit = uchar(analogUnit);
        // A break ends an open 4 mA stage.
        m_engine->flag_4maStarted = flag == QLatin1String("BreakCurrent");
        *raised = 1;
    });
    // Compared as a whole list, so an extra request fails the row just as a wrong one does.
    QCOMPARE(requestsSince(m_before), requests);
    QCOMPARE(int(*raised), 0);
    QCOMPARE(int(m_engine->flag_Fix4ma), 0);
    QCOMPARE(int(m_engine->flag_Fix20ma), 0);
    QCOMPARE(int(m_engine->flag_Trim4ma), 0);
    QCOMPARE(int(m_engine->flag_4maStarted), 0);
    // Writes that change settings ask for the device to be read again; fixing, trimming and
    // releasing the current do not.
    QCOMPARE(m_engine->linkSettings()->repollRequest.load(), repoll);
    QCOMPARE(m_engine->linkSettings()->longAddress.load(), 0);
    // Of the flags in these rows, only the output write shows the wait cursor, and it does so
    // once.
    QCOMPARE(wait.count(), flag == QLatin1String("WriteCurent") ? 1 : 0);
    if (familyDevice(address))
        QCOMPARE(deviceSpecificErrors(), QStringList{});
    // The NAMUR pause of the output readings ends with the request; whether the page
    // reads stays the page's.
    if (flag == QLatin1String("SetNamur"))
        QVERIFY(!m_engine->isOutputViewPaused());
}

// Codes 0 and 1 switch the relay and go out as 00 and 01; code 2 ends the test and goes out as fa.
// Any other code sends nothing, pauses nothing and is not stored.
void TestHandlerSequences::relayTestPausesTheView_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("codeAfter");
    QTest::newRow("relay off") << 0 << QStringList{"long 135 00"} << true << 0;
    QTest::newRow("relay on") << 1 << QStringList{"long 135 01"} << true << 1;
    QTest::newRow("test ends") << 2 << QStringList{"long 135 fa"} << false << 2;
    QTest::newRow("unknown code") << 3 << QStringList{} << false << 0;
}

void TestHandlerSequences::relayTestPausesTheView()
{
    QFETCH(int, code);
    QFETCH(QStringList, requests);
    QFETCH(bool, paused);
    QFETCH(int, codeAfter);
    pass(VeyaTm2Ex, [&](HartDeviceRecord &r) {
        Q_UNUSED(r);
        // The code travels in the engine's argument, set before the flag so that the request finds
        // it.
        m_engine->relayArg = uchar(code);
        m_engine->flag_TestRelay = 1;
    });
    // The view polling, off before the pass, would add command 3 of its own.
    QCOMPARE(requestsSince(m_before), requests);
    QCOMPARE(int(m_engine->flag_TestRelay), 0);
    QCOMPARE(m_engine->isOutputViewPaused(), paused);
    // The page's view stays as the page left it (hidden here): an ended test reads nothing.
    QCOMPARE(int(m_engine->flag_OutCurrent_View), 0);
    // An unknown code leaves relayTestCode at 0, where the engine started.
    QCOMPARE(int(m_engine->record()->relayTestCode), codeAfter);
}

// The user asks for the next relay test while the engine still waits for the answer to
// the one before: the second request is sent on the next pass, not dropped with the first.
void TestHandlerSequences::relayTestAskedDuringTheLastIsSent()
{
    // Delays the answer to one command 135, which holds the engine in its wait long enough for the
    // second request to be raised.
    QVERIFY(m_sim->control(QStringLiteral("fault late=20000@135*1")));
    // Counted before the thread starts, so the thread reacts only to a command 135 of this case.
    // m_before cannot serve here, as pass() sets it later from another thread.
    const int logged = m_sim->requests().size();
    std::atomic<bool> asked{false};
    std::thread user([&] {
        QElapsedTimer waited;
        waited.start();
        // Bounded like the wait in pass(), so the thread ends and can be joined even if the
        // command is not seen.
        while (waited.elapsed() < 60000) {
            // The request in the simulator's log shows that the engine has sent it and still waits
            // for the delayed answer.
            if (!m_sim->requests().mid(logged).filter(QStringLiteral(" cmd=135 ")).isEmpty()) {
                m_engine->TestRelayAction(2);
                asked = true;
                return;
            }
            QThread::msleep(5);
        }
    });
    pass(VeyaTm2Ex, [&](HartDeviceRecord &) { m_engine->TestRelayAction(1); });
    user.join();
    QVERIFY(asked.load());
    QCOMPARE(requestsSince(m_before), QStringList{"long 135 01"});
    // The flag raised during the wait must survive the end of the first request; if the engine
    // cleared it afterwards, the second test would be lost.
    QVERIFY(m_engine->flag_TestRelay.load() != 0);
    // Raises nothing itself, so the request found after it can only be the one left over, code 2
    // sent as fa.
    pass(VeyaTm2Ex, {});
    QCOMPARE(requestsSince(m_before), QStringList{"long 135 fa"});
    QCOMPARE(int(m_engine->flag_TestRelay), 0);
    QVERIFY(!m_engine->isOutputViewPaused());
    QVERIFY(m_sim->control(QStringLiteral("clear")));
}

void TestHandlerSequences::analogChannelLevelIsShown()
{
    QSignalSpy view(m_engine.get(), &HartHandler::hartRead_PV_Iout);
    QSignalSpy begin(m_engine.get(), &HartHandler::hart4maCurrentBegin);
    QSignalSpy end(m_engine.get(), &HartHandler::hart4maCurrentEnd);
    // Asks the workstation to include the measured current in its reports. The setting takes
    // effect with the send and flush that follow.
    m_engine->link()->setCurrentReport(1);
    m_engine->link()->send(2);
    m_engine->link()->flush();
    // The workstation's measured current arrives with its reports.
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->link()->measuredCurrent() == 4.25, 20000);
    pass(Lp3051C, [&](HartDeviceRecord &) {
        // Raises the view together with an open 4 mA stage, to show that a refused fix ends the
        // stage but not the view.
        m_engine->flag_OutCurrent_View = 1;
        m_engine->flag_4maStarted = 1;
        m_engine->flag_Fix4ma = 1;
    });
    // The device in multidrop refuses the fixed mode (code 11): nothing follows the
    // refused step, and the trim stage ends without a report; the view still reads.
    QCOMPARE(requestsSince(m_before), (QStringList{"long 66 012740800000", "long 3", "long 60 0100"}));
    // Waited for, unlike the checks after it, as this signal may reach the spy only after the pass
    // has ended.
    QTRY_COMPARE_WITH_TIMEOUT(end.count(), 1, 10000);
    QCOMPARE(begin.count(), 0);
    QCOMPARE(int(m_engine->flag_4maStarted), 0);
    QCOMPARE(view.count(), 1);
    // The channel reports its level, 4 mA in multidrop.
    const float level = float(m_engine->record()->analogChannel60.level);
    QCOMPARE(level, 4.0f);
    QCOMPARE(view.first().at(0).toFloat(), level);
    // The second argument is the workstation's measured current, started as 4.25 in
    // initTestCase(), next to the level the device itself reports.
    QCOMPARE(view.first().at(1).toFloat(), 4.25f);
    QCOMPARE(float(m_engine->record()->dynamicVariables[2].value), level);
    // Silent polling: the view leaves transfer errors off.
    QVERIFY(!m_engine->linkSettings()->showTransferError.load());
    QCOMPARE(int(m_engine->flag_OutCurrent_View), 1);
    // The simulator outlives this case, so the reports are switched off again for the next one.
    m_engine->link()->setCurrentReport(0);
    m_engine->link()->send(2);
    m_engine->link()->flush();
}

void TestHandlerSequences::outputWriteStopsAtItsFirstFailure()
{
    // Silences each of the block commands for both of its attempts, so that no later block can
    // succeed and blur where the write stopped.
    for (int c = 130; c <= 134; ++c)
        QVERIFY(m_sim->control(QStringLiteral("fault silence@%1*2").arg(c)));
    pass(Px0612M3H, [&](HartDeviceRecord &) { m_engine->flag_WriteCurent = 1; });
    // Keeps repeats, since the number of attempts is what is checked; folded, the two would count
    // as one.
    const QStringList sent = requestsSince(m_before, true);
    // The first block command twice (two attempts); nothing after it, command 6 least of all.
    QCOMPARE(sent.size(), 2);
    QVERIFY2(sent.filter(QRegularExpression(QStringLiteral("^long 130 "))).size() == 2,
             qPrintable(sent.join('|')));
    // The read after the write shows what the device holds; the write's box waits for it.
    QVERIFY(m_engine->linkSettings()->repollRequest.load());
    // No box yet: it is shown only after the repoll, which the next pass runs.
    QCOMPARE(messages().size(), 0);
    // The fault has to go before the second pass, so that the reading of the device gets its
    // answers.
    QVERIFY(m_sim->control(QStringLiteral("clear")));
    std::atomic<bool> done{false};
    // Calls runPass() directly and not pass(), which would clear repollRequest and the messages
    // and so cancel the very step under test.
    std::thread worker([&] {
        m_engine->runPass();
        done = true;
    });
    TestSupport::waitFor([&] { return done.load(); }, 60000);
    worker.join();
    // One box for the write: the command that got no answer, and what was not written.
    QCOMPARE(messages().size(), 1);
    const QString box = messages().first();
    QVERIFY2(box.contains(QStringLiteral("(команда 130)")), qPrintable(box));
    QVERIFY2(box.contains(QStringLiteral("«Режим токовой петли»: не отправлено после отказа")),
             qPrintable(box));
    QVERIFY2(box.contains(QStringLiteral("Записано: ничего")), qPrintable(box));
}

// Rows with a flag raise it; rows with an empty flag set writeOneParamKind to `option` instead.
void TestHandlerSequences::sensor_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("repoll");
    // option: applyToInputSelect, writeOneParamKind, or 1 for an undefined value.
    // Floats: 1.0 3f800000, 2.0 40000000, 3.0 40400000, 4.0 40800000, 100.0 42c80000.
    QTest::newRow("sensor write, DAV-20H alarm currents")
        << int(Dav20H) << "WriteSensor" << 0 << QStringList{"long 131 3f8000004000000040400000"} << true;
    QTest::newRow("sensor write, T32 points applied")
        << int(WikaT32) << "WriteSensor" << 0 << QStringList{"long 173 00013f8000003f8000004000000040000000"}
        << true;
    QTest::newRow("sensor write, PX 0612/M3-H correction table")
        << int(Px0612M3H) << "WriteSensor" << 0
        << QStringList{"long 153 01023f800000" + QString(QStringLiteral("00000000")).repeated(15)} << true;
    // The item with the second value goes first. In the next row the first value is NaN, as after
    // a failed read, and its command 130 is left out while command 131 is still sent.
    QTest::newRow("sensor write, EJA") << int(Eja) << "WriteSensor" << 0
                                       << QStringList{"long 131 0540000000", "long 130 053f800000"} << true;
    QTest::newRow("sensor write, EJA after a failed read")
        << int(Eja) << "WriteSensor" << 1 << QStringList{"long 131 0540000000"} << true;
    QTest::newRow("sensor write, Deltabar S")
        << int(DeltabarS) << "WriteSensor" << 0
        << QStringList{"long 173 004d3f800000", "long 173 004c40000000"} << true;
    // A generic device has no sensor block to write, so nothing is sent, yet the repoll is still
    // asked for.
    QTest::newRow("sensor write, generic") << int(Generic) << "WriteSensor" << 0 << QStringList{} << true;
    // The EJX uses command 165 for both ends, 01 for zero and 02 for span, followed by the value
    // 3.0. The EJA uses the plain commands 37 and 36 without a value.
    QTest::newRow("zero, EJX") << int(Ejx) << "AdjustZero" << 0 << QStringList{"long 165 0140400000"} << true;
    QTest::newRow("span, EJX") << int(Ejx) << "Adjustdiap" << 0 << QStringList{"long 165 0240400000"} << true;
    QTest::newRow("zero, EJA") << int(Eja) << "AdjustZero" << 0 << QStringList{"long 37"} << true;
    QTest::newRow("span, EJA") << int(Eja) << "Adjustdiap" << 0 << QStringList{"long 36"} << true;
    // Here the command number picks the end, 131 for zero and 130 for span, and the data is unit
    // 0c with 3.0.
    QTest::newRow("zero, METRAN-150")
        << int(Metran150) << "AdjustZero" << 0 << QStringList{"long 131 0c40400000"} << true;
    QTest::newRow("span, METRAN-150")
        << int(Metran150) << "Adjustdiap" << 0 << QStringList{"long 130 0c40400000"} << true;
    // Zero and span share command 82 here, told apart by the leading bytes, 0801 and 0002. The
    // generic zero sends 0001 in their place.
    QTest::newRow("zero, PX 0612/M3-H")
        << int(Px0612M3H) << "AdjustZero" << 0 << QStringList{"long 82 08010c40400000"} << true;
    QTest::newRow("span, PX 0612/M3-H")
        << int(Px0612M3H) << "Adjustdiap" << 0 << QStringList{"long 82 00020c40400000"} << true;
    QTest::newRow("zero, SITRANS P DS")
        << int(SitransPDs) << "AdjustZero" << 0 << QStringList{"long 131 0c40400000"} << true;
    QTest::newRow("span, 3051C LP") << int(Lp3051C) << "Adjustdiap" << 0 << QStringList{"long 130 0c40400000"}
                                    << true;
    QTest::newRow("zero, generic") << int(Generic) << "AdjustZero" << 0
                                   << QStringList{"long 82 00010c40400000"} << true;
    QTest::newRow("restore calibration")
        << int(Generic) << "RestoreCalibr" << 0 << QStringList{"long 145 0000"} << true;
    // Choice 1 sets the upper end by command 36 and choice 2 the lower by command 37; 0 and
    // anything above 2 send nothing but still clear the flag.
    QTest::newRow("input as upper end")
        << int(Generic) << "ActtoInput" << 1 << QStringList{"long 36"} << false;
    QTest::newRow("input as lower end")
        << int(Generic) << "ActtoInput" << 2 << QStringList{"long 37"} << false;
    QTest::newRow("input, no choice") << int(Generic) << "ActtoInput" << 0 << QStringList{} << false;
    QTest::newRow("input, unknown choice") << int(Generic) << "ActtoInput" << 3 << QStringList{} << false;
    // Kinds 1 and 2 send the same request, since command 35 always carries both ends of the range.
    QTest::newRow("lower range value")
        << int(Generic) << "" << 1 << QStringList{"long 35 0c42c8000000000000"} << true;
    QTest::newRow("upper range value")
        << int(Generic) << "" << 2 << QStringList{"long 35 0c42c8000000000000"} << true;
    QTest::newRow("units") << int(Generic) << "" << 4 << QStringList{"long 44 0c"} << true;
    QTest::newRow("Deltabar S unit") << int(DeltabarS) << "" << 6 << QStringList{"long 173 004303"} << true;
    // An unknown kind sends nothing, but it is still reset to 0 and a repoll is requested.
    QTest::newRow("unknown kind") << int(Generic) << "" << 7 << QStringList{} << true;
    QTest::newRow("static-pressure limit 0")
        << int(Ejx) << "SetSPLimit0" << 0 << QStringList{"long 141", "long 48"} << false;
    QTest::newRow("static-pressure limit 100")
        << int(Ejx) << "SetSPLimit100" << 0 << QStringList{"long 142", "long 48"} << false;
    QTest::newRow("static-pressure trim 1")
        << int(Ejx) << "SetSPTrim1" << 0 << QStringList{"long 166 0140000000", "long 48"} << false;
    QTest::newRow("static-pressure trim 2")
        << int(Ejx) << "SetSPTrim2" << 0 << QStringList{"long 166 023f800000", "long 48"} << false;
    QTest::newRow("static-pressure trim 3")
        << int(Ejx) << "SetSPTrim3" << 0 << QStringList{"long 166 0340800000", "long 48"} << false;
    QTest::newRow("static-pressure trim 4")
        << int(Ejx) << "SetSPTrim4" << 0 << QStringList{"long 166 0440400000", "long 48"} << false;
    QTest::newRow("static-pressure trim clear")
        << int(Ejx) << "SPTrimClear" << 0 << QStringList{"long 172 02", "long 48"} << false;
    QTest::newRow("position zero") << int(SitransPDs) << "PositZero" << 0 << QStringList{"long 140 04"}
                                   << true;
}

// Covers two ways of asking: a raised flag, or a number in writeOneParamKind for writing one
// parameter. Both must end cleared, with longAddress back at 0.
void TestHandlerSequences::sensor()
{
    QFETCH(int, address);
    QFETCH(QString, flag);
    QFETCH(int, option);
    QFETCH(QStringList, requests);
    QFETCH(bool, repoll);
    QSignalSpy wait(m_engine.get(), &HartHandler::WaitCursorAdjustAct);
    QSignalSpy arrow(m_engine.get(), &HartHandler::ArrowCursorAdjustAct);
    QSignalSpy end(m_engine.get(), &HartHandler::EndAdjustZeroAct);
    // Null stands for a row without a flag, and the check below separates that from a misspelled
    // name.
    std::atomic<uchar> *raised = flag.isEmpty() ? nullptr : flagOf(m_engine.get(), flag);
    QVERIFY(flag.isEmpty() || raised);
    pass(address, [&](HartDeviceRecord &r) {
        m_engine->applyToInputArg = uchar(option);
        m_engine->adjustArg = 3.0f; // the adjustment's value travels with its request
        // For WriteSensor, option 1 is no choice of input but the sign to make the first EJA value
        // undefined.
        if (option == 1 && flag == QLatin1String("WriteSensor"))
            r.ejaBlock.values[0] = std::numeric_limits<float>::quiet_NaN();
        if (raised)
            *raised = 1;
        else
            m_engine->writeOneParamKind = option;
    });
    QCOMPARE(requestsSince(m_before), requests);
    if (raised)
        QCOMPARE(int(*raised), 0);
    // Holds for flag rows too, where the kind was not set at all.
    QCOMPARE(m_engine->writeOneParamKind.load(), 0);
    QCOMPARE(m_engine->linkSettings()->repollRequest.load(), repoll);
    QCOMPARE(m_engine->linkSettings()->longAddress.load(), 0);
    // The prefix covers AdjustZero and Adjustdiap. The input, static-pressure, position and
    // one-parameter requests show no wait cursor.
    const bool waits = flag == QLatin1String("WriteSensor") || flag.startsWith(QLatin1String("Adjust")) ||
                       flag == QLatin1String("RestoreCalibr");
    QCOMPARE(wait.count(), waits ? 1 : 0);
    // Only restoring the calibration puts the arrow cursor back within the pass.
    QCOMPARE(arrow.count(), flag == QLatin1String("RestoreCalibr") ? 1 : 0);
    if (familyDevice(address))
        QCOMPARE(deviceSpecificErrors(), QStringList{});
    QCOMPARE(end.count(), flag == QLatin1String("AdjustZero") ? 1 : 0);
    if (flag == QLatin1String("WriteSensor") && address == WikaT32) {
        // After the T32 write the values sent become the applied ones, so the record shows the new
        // points without waiting for the repoll.
        QCOMPARE(float(m_engine->record()->trimLowerApplied), 1.0f);
        QCOMPARE(float(m_engine->record()->trimUpperApplied), 2.0f);
    }
}

// Both armed stages and all trim stages read command 1, and the row tells which signal may follow.
// Stage 3 reads as well but updates nothing.
void TestHandlerSequences::liveReadings_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("trimStage");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("zeroActs");
    QTest::addColumn<int>("spanActs");
    QTest::addColumn<int>("trimUpdates");
    QTest::addColumn<int>("svUpdates");
    QTest::newRow("zero stage armed") << "AdjustZeroArmed" << 0 << QStringList{"long 1"} << 1 << 0 << 0 << 0;
    QTest::newRow("span stage armed") << "AdjustdiapArmed" << 0 << QStringList{"long 1"} << 0 << 1 << 0 << 0;
    QTest::newRow("trim stage 1") << "" << 1 << QStringList{"long 1"} << 0 << 0 << 1 << 0;
    QTest::newRow("trim stage 2") << "" << 2 << QStringList{"long 1"} << 0 << 0 << 1 << 0;
    QTest::newRow("trim stage 3 reads, shows nothing")
        << "" << 3 << QStringList{"long 1"} << 0 << 0 << 0 << 0;
    QTest::newRow("SV") << "ReadSV" << 0 << QStringList{"long 3"} << 0 << 0 << 0 << 1;
}

void TestHandlerSequences::liveReadings()
{
    QFETCH(QString, flag);
    QFETCH(int, trimStage);
    QFETCH(QStringList, requests);
    QFETCH(int, zeroActs);
    QFETCH(int, spanActs);
    QFETCH(int, trimUpdates);
    QFETCH(int, svUpdates);
    QSignalSpy zero(m_engine.get(), &HartHandler::hartAdjustZeroAct);
    QSignalSpy span(m_engine.get(), &HartHandler::hartAdjustdiapAct);
    QSignalSpy trim(m_engine.get(), &HartHandler::hartTrim2pointsMeasureValueUpdate);
    QSignalSpy sv(m_engine.get(), &HartHandler::sv_update);
    pass(Generic, [&](HartDeviceRecord &) {
        // A stage of 0 means no two-point trim is open, as in the rows that raise a flag.
        m_engine->twoPointStage = uchar(trimStage);
        if (!flag.isEmpty())
            *flagOf(m_engine.get(), flag) = 1;
    });
    QCOMPARE(requestsSince(m_before), requests);
    QCOMPARE(zero.count(), zeroActs);
    QCOMPARE(span.count(), spanActs);
    QCOMPARE(trim.count(), trimUpdates);
    QCOMPARE(sv.count(), svUpdates);
    // hart-sim's primary value 12.5 kPa and secondary value 21.0.
    for (QSignalSpy *s : {&zero, &span, &trim})
        if (s->count() > 0) {
            QCOMPARE(s->first().at(0).value<uchar>(), uchar(0x12));
            QCOMPARE(s->first().at(2).toFloat(), 12.5f);
        }
    // first() may only be called on a spy that caught a signal, hence the guard.
    if (svUpdates > 0)
        QCOMPARE(sv.first().at(0).toFloat(), 21.0f);
    // The armed stages stay armed until the next key press.
    if (!flag.isEmpty() && flag != QLatin1String("ReadSV"))
        QCOMPARE(int(*flagOf(m_engine.get(), flag)), 1);
}

// The flag for the mode alone sends nothing and only asks for a repoll. The reading follows in a
// later pass, once flag_ReadPVReady is set, and its result goes out as a TYPE4 message.
void TestHandlerSequences::readPvModeWaitsForTheRepoll()
{
    pass(Generic, [&](HartDeviceRecord &) { m_engine->flag_ReadPVAndExit = 1; });
    QCOMPARE(requestsSince(m_before), QStringList{});
    QVERIFY(m_engine->linkSettings()->repollRequest.load());
    QCOMPARE(m_sim->logLines().filter(QStringLiteral("TYPE4")).size(), 0);
    // Sets only the ready flag: the mode raised before the first pass is still on, because both
    // passes use the same engine.
    pass(Generic, [&](HartDeviceRecord &) { m_engine->flag_ReadPVReady = 1; });
    QCOMPARE(requestsSince(m_before), QStringList{"long 1"});
    // Response code 0, then 12.5 as a little-endian double.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->logLines().filter(QStringLiteral("TYPE4")).size(), 1, 20000);
    QVERIFY2(m_sim->logLines()
                 .filter(QStringLiteral("TYPE4"))
                 .first()
                 .endsWith(QStringLiteral("TYPE4 00 00 00 00 00 00 00 29 40")),
             qPrintable(m_sim->logLines().filter(QStringLiteral("TYPE4")).first()));
    // The mode flag is not used up by the reading.
    QCOMPARE(int(m_engine->flag_ReadPVAndExit), 1);
}

// One column serves several arguments: `code` is passed as simulation code and indicator test, and
// 1 also means protect.
void TestHandlerSequences::services_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("repoll");
    // code: simulationCode, indicatorTest or protectState; passwords 0x1234 and 0xABCD.
    QTest::newRow("values, generic HART 7") << int(Generic) << "values_and_statuses" << 0
                                            << QStringList{"long 3", "long 9 00010203", "long 48"} << false;
    // Both this row and the EJX go without command 9; the other devices add it with their own
    // slots.
    QTest::newRow("values, HART 5: no command 9")
        << int(GenericRev5) << "values_and_statuses" << 0 << QStringList{"long 3", "long 48"} << false;
    QTest::newRow("values, EJX: no command 9")
        << int(Ejx) << "values_and_statuses" << 0 << QStringList{"long 3", "long 48"} << false;
    // Besides the four slots of its record, this device is read by commands 95 and 128, the latter
    // answered with the bytes given in initTestCase().
    QTest::newRow("values, PX 0612/M3-H")
        << int(Px0612M3H) << "values_and_statuses" << 0
        << QStringList{"long 3", "long 9 04050607", "long 48", "long 95", "long 128"} << false;
    QTest::newRow("values, DAV-20H three slots")
        << int(Dav20H) << "values_and_statuses" << 0 << QStringList{"long 3", "long 9 040506", "long 48"}
        << false;
    QTest::newRow("values, SITRANS P DS")
        << int(SitransPDs) << "values_and_statuses" << 0
        << QStringList{"long 232 00", "long 232 01",     "long 232 02", "long 232 03",
                       "long 162 28", "long 9 00010203", "long 48"}
        << false;
    // The byte on the wire is the reverse of the state: 00 protects and 01 removes the protection.
    // The password 0x1234 follows low byte first, 3412.
    QTest::newRow("protect") << int(Px0612M3H) << "SetProtect" << 1 << QStringList{"long 162 003412"} << true;
    QTest::newRow("unprotect") << int(Px0612M3H) << "SetProtect" << 0 << QStringList{"long 162 013412"}
                               << true;
    // Old password first, then the new one, each low byte first: 0x1234 and 0xABCD make 3412cdab.
    QTest::newRow("password") << int(Px0612M3H) << "SetPassword" << 0 << QStringList{"long 163 3412cdab"}
                              << false;
    QTest::newRow("indicator test on")
        << int(Px0612M3H) << "TestInd" << 1 << QStringList{"long 165 01"} << false;
    // Any code other than 1 is sent as 00.
    QTest::newRow("indicator test, other code")
        << int(Px0612M3H) << "TestInd" << 2 << QStringList{"long 165 00"} << false;
    QTest::newRow("device reset") << int(Generic) << "SbrosDevice" << 0 << QStringList{"long 42"} << false;
    QTest::newRow("factory settings, PX 0612/M3-H")
        << int(Px0612M3H) << "Recovery" << 0 << QStringList{"long 164 3412"} << true;
    QTest::newRow("factory settings, generic")
        << int(Generic) << "Recovery" << 0 << QStringList{"long 136 3412"} << true;
    // The generic request passes the code on as it is, 01 and then 1.0. The DAV devices use
    // command 79 with the meaning turned round: code 0 sends 01 and code 1 sends 00, followed by
    // unit, value and status c0.
    QTest::newRow("simulate PV, generic")
        << int(Generic) << "SimulPV" << 1 << QStringList{"long 48", "long 161 013f800000"} << false;
    QTest::newRow("simulate PV, DAV-30M fixed")
        << int(Dav30M) << "SimulPV" << 0 << QStringList{"long 48", "long 79 00010c3f800000c0"} << false;
    QTest::newRow("simulate PV, DAV-20H normal")
        << int(Dav20H) << "SimulPV" << 1 << QStringList{"long 48", "long 79 00000c3f800000c0"} << false;
    QTest::newRow("simulate PV, unknown mode")
        << int(Generic) << "SimulPV" << 5 << QStringList{"long 48"} << false;
    // Command 31 carries a 16-bit command number in front: 020e is 526, which switches status
    // simulation, and 020f is 527, which takes the byte 0x21 and the state to simulate.
    QTest::newRow("simulate status on")
        << int(Generic) << "SimulStatus" << 1 << QStringList{"long 31 020e01", "long 31 020f2101", "long 48"}
        << false;
    QTest::newRow("simulate status off")
        << int(Generic) << "SimulStatus" << 0 << QStringList{"long 31 020e01", "long 31 020f2100", "long 48"}
        << false;
    QTest::newRow("status simulation ends")
        << int(Generic) << "SimulStatus" << 2 << QStringList{"long 31 020e00", "long 48"} << false;
    QTest::newRow("status simulation, unknown code")
        << int(Generic) << "SimulStatus" << 5 << QStringList{"long 48"} << false;
    QTest::newRow("configuration counter")
        << int(Generic) << "Sbros_Config_Count" << 0 << QStringList{"long 38"} << false;
    // These passwords go high byte first, 0x1234 and 0x5678 as 12345678, unlike the low-byte-first
    // password of the protect, factory settings and peak reset requests.
    QTest::newRow("service password")
        << int(Px0612M3H) << "SetSetServPsw" << 0 << QStringList{"long 156 12345678"} << false;
    QTest::newRow("service block") << int(Px0612M3H) << "SetServBlock" << 0 << QStringList{"long 155 011234"}
                                   << true;
    QTest::newRow("peak reset") << int(Dav20H) << "SbrosPik" << 0 << QStringList{"long 177 3412"} << true;
}

void TestHandlerSequences::services()
{
    QFETCH(int, address);
    QFETCH(QString, flag);
    QFETCH(int, code);
    QFETCH(QStringList, requests);
    QFETCH(bool, repoll);
    QSignalSpy values(m_engine.get(), &HartHandler::hartRead_values_and_statuses);
    std::atomic<uchar> *raised = flagOf(m_engine.get(), flag);
    QVERIFY(raised);
    // Set on the engine before the worker thread of pass() exists, so they need no further
    // ordering.
    m_engine->requestPassword = 0x1234;
    m_engine->oldPassword = 0x1234;
    m_engine->newPassword = 0xABCD;
    m_engine->protectState = code == 1;
    pass(address, [&](HartDeviceRecord &) {
        m_engine->simulationCodeArg = uchar(code);
        m_engine->simulationValueArg = 1.0f;
        m_engine->simulationByteArg = 0x21;
        m_engine->indicatorTestArg = uchar(code);
        // The service requests carry the device's password and the new one or the block.
        m_engine->servicePasswordArg = 0x1234;
        m_engine->servicePassword2Arg = 0x5678;
        m_engine->serviceBlockArg = 1;
        m_engine->serviceBlockPasswordArg = 0x1234;
        *raised = 1;
    });
    QCOMPARE(requestsSince(m_before), requests);
    // The reading of values repeats on each pass for as long as its page is open, so its flag
    // stays raised. The other requests run once and clear theirs.
    const bool polling = flag == QLatin1String("values_and_statuses");
    if (polling && address == Px0612M3H) {
        // The polling's in-house answer lands in the record.
        const HartDeviceRecord &r = *m_engine->record();
        // The 14 leading bytes of the answer must land unchanged in the block, and the four after
        // them as the hours, 449a5000 being 1234.5.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.inHouseCmd128Block), 14).toHex(),
                 QByteArray("000102030405060708090a0b0c0d"));
        QCOMPARE(float(r.operatingHours), 1234.5f);
    }
    QCOMPARE(int(*raised), polling ? 1 : 0);
    QCOMPARE(values.count(), polling ? 1 : 0);
    QCOMPARE(m_engine->linkSettings()->repollRequest.load(), repoll);
    QCOMPARE(m_engine->linkSettings()->longAddress.load(), 0);
    // Transfer errors are off after each of these requests, whether the sequence was silent or
    // not.
    QCOMPARE(m_engine->linkSettings()->showTransferError.load(), false);
    if (familyDevice(address))
        QCOMPARE(deviceSpecificErrors(), QStringList{});
}

void TestHandlerSequences::operatingHoursAreWholeHours_data()
{
    QTest::addColumn<uint>("seconds");
    QTest::addColumn<float>("hours");
    QTest::newRow("two hours") << 7200u << 2.0f;
    // The fraction is cut, not rounded: 7199 / 3600 is 1.9997 and must give 1.
    QTest::newRow("a second short") << 7199u << 1.0f;
    // 4294967295 / 3600 is 1193046.47, cut to 1193046. That is below 2^24, so a float holds it
    // exactly.
    QTest::newRow("largest count") << 0xFFFFFFFFu << 1193046.0f;
}

void TestHandlerSequences::operatingHoursAreWholeHours()
{
    QFETCH(uint, seconds);
    QFETCH(float, hours);
    // The counter's read is refused, so the count set here stays in the record.
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@162")));
    pass(SitransPDs, [&](HartDeviceRecord &r) {
        // Set after fill(), which leaves this field alone.
        r.operatingSeconds = seconds;
        m_engine->flag_values_and_statuses = 1;
    });
    // Cleared before the comparison, so a failing row does not pass the fault on to the next.
    QVERIFY(m_sim->control(QStringLiteral("clear")));
    QCOMPARE(float(m_engine->record()->operatingHours), hours);
}

void TestHandlerSequences::lineCalibration_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("expected");
    // The simulated answers make the outcome: the PX 0612/M3-H reports status 2, shown as success
    // in an information box, and the generic device status 3, shown as an error.
    QTest::newRow("success is information")
        << int(Px0612M3H) << QString()
        << QStringList{QStringLiteral("Калибровка линии: Статус операции: Успешно !")};
    QTest::newRow("device's error status")
        << int(Generic) << QString() << QStringList{QStringLiteral("Статус операции: Ошибка!")};
    // No answer to the second command: the status of the first is not shown again.
    QTest::newRow("no answer is a failure") << int(Px0612M3H) << QStringLiteral("silence@151*2")
                                            << QStringList{QStringLiteral("Статус операции: Ошибка!")};
}

// The calibration spans several passes: command 151 with the wire, a wait on a timer, then command
// 151 with 00 and the report. The three CalibrLine flags carry the state from one pass to the
// next.
void TestHandlerSequences::lineCalibration()
{
    QFETCH(int, address);
    QFETCH(QString, fault);
    QFETCH(QStringList, expected);
    {
        // The timer must outlast the next pass, which a loaded machine may delay: it is
        // set with a slower clock, and the pass runs before its 3 s are over.
        struct SlowClock {
            // Restored by the destructor, because a failing check returns from the function at
            // once and would otherwise leave the slow clock on for later cases. At 0.6 the 3 s
            // last about 1.8 s, against 90 ms at 0.03.
            SlowClock() { Timing::setScale(0.6); }
            ~SlowClock() { Timing::setScale(kScale); }
        } slow;
        pass(address, [&](HartDeviceRecord &) {
            m_engine->lineWireArg = 1;
            m_engine->flag_CalibrLine = 1;
        });
        QCOMPARE(requestsSince(m_before), QStringList{"long 151 01"});
        // While it waits the request stays raised beside the waiting flag; both are lowered only
        // by the second step.
        QCOMPARE(int(m_engine->flag_CalibrLineWaiting), 1);
        QCOMPARE(int(m_engine->flag_CalibrLine), 1);
        // Waiting for the timer: nothing is sent.
        pass(address, {});
        QCOMPARE(requestsSince(m_before), QStringList{});
    }
    // Fires on the test thread's event loop, which this macro keeps running; a plain sleep would
    // block it.
    QTRY_COMPARE_WITH_TIMEOUT(int(m_engine->flag_CalibrLineTimerFired), 1, 20000);
    // Set only now, so that the first command 151 was answered and just the second goes silent,
    // for both of its attempts.
    if (!fault.isEmpty())
        QVERIFY(m_sim->control(QStringLiteral("fault ") + fault));
    pass(address, {});
    const QStringList second = requestsSince(m_before);
    QVERIFY(!second.isEmpty());
    QCOMPARE(second.first(), QStringLiteral("long 151 00"));
    QCOMPARE(int(m_engine->flag_CalibrLine), 0);
    QCOMPARE(int(m_engine->flag_CalibrLineWaiting), 0);
    QCOMPARE(int(m_engine->flag_CalibrLineTimerFired), 0);
    // The information box comes queued from the GUI thread.
    QTRY_VERIFY_WITH_TIMEOUT(messages().size() >= expected.size(), 10000);
    // Gives a surplus message time to arrive, so that the comparison below catches it.
    QTest::qWait(50);
    QStringList shown = messages();
    if (!fault.isEmpty()) {
        // The transfer error and the status share the action's one box.
        QStringList lines;
        // The shared box holds several lines, so it is split and only the status lines are
        // compared; the wording of the transfer error is left open.
        for (const QString &m : shown)
            lines += m.split(QLatin1Char('\n'));
        shown = lines.filter(QStringLiteral("Статус"));
    }
    QCOMPARE(shown, expected);
    QVERIFY(m_sim->control(QStringLiteral("clear")));
}

// Runs with an event loop but without a display, which timers, queued signals and the QTRY macros
// need. The .moc include belongs here because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestHandlerSequences)
#include "tst_handler_sequences.moc"

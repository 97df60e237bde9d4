// What a write sends is what the device gave or the user edited, whatever a read does
// meanwhile: the engine reads simulated devices of hart-sim over the UDP link, a page's
// store or request comes in (often while a re-read is pending, so that the read runs
// first in the same pass), and the frames the device then gets are checked.

#include "EngineSimRig.h"
#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "support/TestSupport.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

using namespace NavuHart;

namespace {

const double kScale = 0.03;

enum Address {
    Px0612M3H = 0,
    DeltabarS = 1,
    Ejx = 2,
    Generic = 3,
    Dav10Sh = 4,
    VeyaTm2Ex = 5,
    WikaT32 = 6,
    Samson373x3 = 7,
};

const char *const kTypes[] = {"E4D5", "1117", "3751", "3E01", "E1F1", "E332", "6BEF", "42EF"};

// Bits of the store's arguments the user edited.
quint64 edits(std::initializer_list<int> arguments)
{
    quint64 bits = 0;
    for (int k : arguments)
        bits |= quint64(1) << k;
    return bits;
}

} // namespace

class TestHandlerEdits : public EngineSimRig {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void readAsksForTheChosenSensor();
    void argumentsAskedDuringARereadAreSent_data();
    void argumentsAskedDuringARereadAreSent();
    void positionerModeAskedDuringARereadIsItsOwn();
    void singleWriteStoredDuringARereadIsSent();
    void editEqualToTheStartValueIsWritten();
    void pickedLoopCurrentModeIsWrittenUnread();
    void uneditedWriteSendsTheDevicesValues();
    void writeRefusedByTheGateKeepsTheEdit();

private:
    // One worker pass (with the re-read, when one is requested, first).
    // The device is chosen and read.
    void choose(int address);
    QStringList requestsSince(int from) const { return framesSince(from, true, false); }
    // The configuration page's store; `edited` names the arguments the user edited.
    void writeParameters(float lower, float upper, float damping, uchar transfer, uchar unit, quint64 edited);
};

void TestHandlerEdits::initTestCase()
{
    QStringList args;
    for (int a = 0; a < int(sizeof kTypes / sizeof *kTypes); ++a)
        args << QStringLiteral("--device") << QStringLiteral("%1:7:%2:00030%3").arg(a).arg(kTypes[a]).arg(a);
    // Command 15 of the Deltabar S: unit 12, range 100 to 5, damping 0.5. The generic
    // device is a 2.5 MPa transmitter: unit Pa (11), range 2 500 000 to 0, damping 120 s.
    args << QStringLiteral("--answer") << QStringLiteral("1:15:00000c42c8000040a000003f00000000fa00");
    args << QStringLiteral("--answer")
         << QStringLiteral("3:15:00000b") + floatHex(2.5e6f) + floatHex(0.0f) + floatHex(120.0f) +
                QStringLiteral("00fa00");
    QVERIFY(startSim(args, kScale, true));
}

void TestHandlerEdits::cleanupTestCase()
{
    stopSim();
}

void TestHandlerEdits::init()
{
    QVERIFY(startEngine());
}

void TestHandlerEdits::cleanup()
{
    QVERIFY(endEngine());
}

void TestHandlerEdits::choose(int address)
{
    pass([&] { m_engine->onRePollDevAction(address, false); });
    QVERIFY2(requestsSince(m_before).contains(QStringLiteral("long 15")) ||
                 requestsSince(m_before).contains(QStringLiteral("long 3")),
             qPrintable(requestsSince(m_before).join(QLatin1Char(','))));
}

void TestHandlerEdits::writeParameters(float lower, float upper, float damping, uchar transfer, uchar unit,
                                       quint64 edited)
{
    m_engine->WriteParamAction(lower, upper, damping, 0, 0, 0.0f, transfer, unit, 0.0f, 100.0f, 1.0f, 0.0f, 0,
                               0, 0.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0,
                               0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, unit, 0.0f, 0.0f, 0,
                               0, 0.0f, 0, 0, edited);
}

// "Чтение" of the configuration page for sensor T2 asks command 31 for that sensor,
// and the re-reads after it keep asking for it.
void TestHandlerEdits::readAsksForTheChosenSensor()
{
    choose(Px0612M3H);
    pass([&] { m_engine->RepollAction2(1); });
    const QStringList sensorReads =
        requestsSince(m_before).filter(QRegularExpression(QStringLiteral("^long 31 04")));
    QVERIFY2(sensorReads.contains(QStringLiteral("long 31 040101")),
             qPrintable(sensorReads.join(QLatin1Char(','))));
    for (const QString &read : sensorReads)
        QVERIFY2(read.endsWith(QLatin1String("01")), qPrintable(read));
    pass([&] { m_engine->RepollAction(); });
    QVERIFY(requestsSince(m_before).contains(QStringLiteral("long 31 040101")));
    // Another device chosen starts from the first sensor.
    choose(Px0612M3H);
    QVERIFY(requestsSince(m_before).contains(QStringLiteral("long 31 040100")));
}

// A request's argument goes out as asked even when a re-read runs before its sequence
// in the same pass (the read starts its record from nothing).
void TestHandlerEdits::argumentsAskedDuringARereadAreSent_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("frameStart");
    QTest::addColumn<QString>("frameEnd");
    QTest::newRow("fixed current") << "fix"
                                   << "long 40 " << floatHex(12.0f);
    QTest::newRow("4 mA trim") << "trim4"
                               << "long 45 " << floatHex(4.05f);
    QTest::newRow("20 mA trim") << "trim20"
                                << "long 46 " << floatHex(19.95f);
    QTest::newRow("zero adjustment") << "zero"
                                     << "long 82 0001" << floatHex(0.25f);
    QTest::newRow("span adjustment") << "span"
                                     << "long 82 0002" << floatHex(6.5f);
    QTest::newRow("NAMUR") << "namur"
                           << "long 191 "
                           << "01";
    QTest::newRow("relay test") << "relay"
                                << "long 135 "
                                << "01";
    QTest::newRow("simulated PV") << "simulate"
                                  << "long 161 01" << floatHex(2.5f);
    // The two-point trim's stage and points are the press's: the read neither moves the
    // stage back nor puts the device's points in place of the user's.
    QTest::newRow("two-point trim, lower point") << "twoPointLow"
                                                 << "long 82 0001" << floatHex(0.5f);
    QTest::newRow("two-point trim, upper point") << "twoPointHigh"
                                                 << "long 82 0002" << floatHex(8.5f);
    // T32: the lower point applied at the first stage goes with the upper one; the
    // device's own values (all 0 here) beside them.
    QTest::newRow("two-point trim, T32")
        << "t32" << QStringLiteral("long 173 0000") + floatHex(0.0f) + floatHex(0.5f) + floatHex(0.0f)
        << floatHex(8.5f);
    // The PX's service password (reported 0) typed with the new one, 1234 (04D2); the
    // service block switched on from the reported 0, with the device's password.
    QTest::newRow("service password") << "password"
                                      << "long 156 0000"
                                      << "04d2";
    QTest::newRow("service block") << "block"
                                   << "long 155 01"
                                   << "0000";
}

void TestHandlerEdits::argumentsAskedDuringARereadAreSent()
{
    QFETCH(QString, request);
    QFETCH(QString, frameStart);
    QFETCH(QString, frameEnd);
    // A fixed level is sent only for a device whose output kind is known (an EJX's is).
    choose(request == QLatin1String("fix")                                             ? Ejx
           : request == QLatin1String("namur")                                         ? Dav10Sh
           : request == QLatin1String("relay")                                         ? VeyaTm2Ex
           : request == QLatin1String("t32")                                           ? WikaT32
           : request == QLatin1String("password") || request == QLatin1String("block") ? Px0612M3H
                                                                                       : Generic);
    // The two-point trim opened (and its lower point trimmed, for the upper one).
    if (request.startsWith(QLatin1String("twoPoint")) || request == QLatin1String("t32")) {
        m_engine->onBtnAdjust2pointsSensorAction(0.5f, 8.5f);
        if (request != QLatin1String("twoPointLow"))
            pass([&] { m_engine->onBtnAdjust2pointsSensorAction(0.5f, 8.5f); });
        QCOMPARE(int(m_engine->twoPointStage), request == QLatin1String("twoPointLow") ? 1 : 2);
    }
    pass([&] {
        m_engine->RepollAction();
        if (request == QLatin1String("fix")) {
            m_engine->onBtnFixCurrentAction(12.0f);
        } else if (request.startsWith(QLatin1String("trim"))) {
            // The stage's fix was confirmed; the press with the measurement trims.
            const bool low = request == QLatin1String("trim4");
            (low ? m_engine->flag_4maStarted : m_engine->flag_20maStarted) = 1;
            (low ? m_engine->flag_4maFixed : m_engine->flag_20maFixed) = 1;
            if (low)
                m_engine->onBtnAdjust4maCurrentAction(4.05f);
            else
                m_engine->onBtnAdjust20maCurrentAction(19.95f);
        } else if (request == QLatin1String("namur")) {
            m_engine->onBtnSetNamurAction();
        } else if (request == QLatin1String("relay")) {
            m_engine->TestRelayAction(1);
        } else if (request == QLatin1String("simulate")) {
            m_engine->SimulPVDeviceAction(2.5f, 1);
        } else if (request.startsWith(QLatin1String("twoPoint")) || request == QLatin1String("t32")) {
            m_engine->onBtnAdjust2pointsSensorAction(0.5f, 8.5f);
        } else if (request == QLatin1String("password")) {
            m_engine->SetSetServPswAction(0, 1234);
        } else if (request == QLatin1String("block")) {
            m_engine->SetServBlockAction(0);
        } else if (request == QLatin1String("zero")) {
            m_engine->onBtnAdjustZeroSensorAction(0.25f); // armed
            m_engine->onBtnAdjustZeroSensorAction(0.25f); // asked
        } else {
            m_engine->onBtnAdjustdiapSensorAction(6.5f);
            m_engine->onBtnAdjustdiapSensorAction(6.5f);
        }
    });
    const QStringList sent = requestsSince(m_before);
    QVERIFY2(sent.contains(QStringLiteral("long 0")) || sent.contains(QStringLiteral("short 0")),
             "the re-read ran in the pass");
    const QStringList frames = sent.filter(QRegularExpression(QStringLiteral("^") + frameStart));
    QVERIFY2(!frames.isEmpty(), qPrintable(sent.join(QLatin1Char(','))));
    QVERIFY2(frames.first().endsWith(frameEnd), qPrintable(frames.first()));
}

// The positioner's mode has no command: the request is refused once, and the mode it
// carried is the one chosen, not the device's (parameter 61 reads 0) the re-read brought.
void TestHandlerEdits::positionerModeAskedDuringARereadIsItsOwn()
{
    choose(Samson373x3);
    pass([&] {
        m_engine->RepollAction();
        m_engine->SetModePositionerAction(2);
    });
    const QStringList sent = requestsSince(m_before);
    QVERIFY2(sent.contains(QStringLiteral("long 130 3d")) || sent.contains(QStringLiteral("long 134")),
             qPrintable(sent.join(QLatin1Char(','))));
    QCOMPARE(messages(), QStringList{QStringLiteral("Смена режима позиционера не поддерживается!")});
    QMutexLocker lock(m_engine->recordMutex());
    QCOMPARE(int(m_engine->record()->samsonBlock.positionerModeRequest), 2);
}

// A single write typed while the re-read after the last one is pending: the typed
// value goes out with the other end as the device gave it.
void TestHandlerEdits::singleWriteStoredDuringARereadIsSent()
{
    choose(DeltabarS);
    pass([&] {
        m_engine->RepollAction();
        m_engine->WriteOneParamAction(1, 7.0, 1);
    });
    const QStringList sent = requestsSince(m_before);
    QVERIFY2(sent.contains(QStringLiteral("long 35 0c") + floatHex(100.0f) + floatHex(7.0f)),
             qPrintable(sent.join(QLatin1Char(','))));
    // Not edited, the device's own value goes back.
    pass([&] { m_engine->WriteOneParamAction(2, 250.0, 0); });
    QVERIFY2(requestsSince(m_before)
                 .filter(QStringLiteral("long 35 0c"))
                 .first()
                 .startsWith(QStringLiteral("long 35 0c") + floatHex(100.0f)),
             qPrintable(requestsSince(m_before).join(QLatin1Char(','))));
}

// An EJX whose command 15 is refused: the user types 0 to 100 and picks the linear
// transfer function, code 0 as the record starts; the unit stays as the device gave
// it for the PV. Both writes go out, with the PV's unit.
void TestHandlerEdits::editEqualToTheStartValueIsWritten()
{
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@15")));
    choose(Ejx);
    uchar pvUnit = 0;
    {
        QMutexLocker lock(m_engine->recordMutex());
        QVERIFY(m_engine->published()->given(RECORD_FIELD(pvUnit)));
        QVERIFY(!m_engine->published()->given(RECORD_FIELD(transferFunction)));
        pvUnit = m_engine->published()->pvUnit;
    }
    pass([&] { writeParameters(0.0f, 100.0f, 2.0f, 0, pvUnit, edits({0, 1, 6})); });
    const QStringList sent = requestsSince(m_before);
    const QString unit = QString::fromLatin1(QByteArray(1, char(pvUnit)).toHex());
    QVERIFY2(sent.contains(QStringLiteral("long 35 ") + unit + floatHex(100.0f) + floatHex(0.0f)),
             qPrintable(sent.join(QLatin1Char(','))));
    QVERIFY2(sent.contains(QStringLiteral("long 47 00")), qPrintable(sent.join(QLatin1Char(','))));
    // The damping the user did not edit and the device did not give is not sent.
    QVERIFY(sent.filter(QRegularExpression(QStringLiteral("^long 34 "))).isEmpty());
}

// A PX whose command 7 is refused: the loop current mode the user picks is sent.
void TestHandlerEdits::pickedLoopCurrentModeIsWrittenUnread()
{
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@7")));
    choose(Px0612M3H);
    pass([&] {
        m_engine->WriteCurentAction(0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, edits({6}));
    });
    const QStringList sent = requestsSince(m_before);
    QVERIFY2(sent.contains(QStringLiteral("long 6 0001")), qPrintable(sent.join(QLatin1Char(','))));
    for (const QString &m : messages())
        QVERIFY2(!m.contains(QStringLiteral("Режим токовой петли")), qPrintable(m));
}

// A 2.5 MPa transmitter: a write with nothing edited gives back its range and damping
// as read, whatever values beyond a row's limits the page passed; one edited value goes
// as edited, the rest as read.
void TestHandlerEdits::uneditedWriteSendsTheDevicesValues()
{
    choose(Generic);
    // What rows limited to 1 000 000 and 100 would have made of the values.
    pass([&] { writeParameters(0.0f, 1.0e6f, 100.0f, 0, 11, 0); });
    QStringList sent = requestsSince(m_before);
    QVERIFY2(sent.contains(QStringLiteral("long 35 0b") + floatHex(2.5e6f) + floatHex(0.0f)),
             qPrintable(sent.join(QLatin1Char(','))));
    QVERIFY2(sent.contains(QStringLiteral("long 34 ") + floatHex(120.0f)),
             qPrintable(sent.join(QLatin1Char(','))));

    pass([&] { writeParameters(0.0f, 1.0e6f, 60.0f, 0, 11, edits({2})); });
    sent = requestsSince(m_before);
    QVERIFY2(sent.contains(QStringLiteral("long 35 0b") + floatHex(2.5e6f) + floatHex(0.0f)),
             qPrintable(sent.join(QLatin1Char(','))));
    QVERIFY2(sent.contains(QStringLiteral("long 34 ") + floatHex(60.0f)),
             qPrintable(sent.join(QLatin1Char(','))));
}

// An edit the gate stops (the rest of its command unknown) stays the user's: the read
// after the write shows it, and the next write sends it once the rest is there.
void TestHandlerEdits::writeRefusedByTheGateKeepsTheEdit()
{
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@15")));
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@3")));
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@1")));
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@9")));
    choose(Ejx);
    // The lower end alone: the upper end and the unit are unknown, 35 is not sent.
    pass([&] { writeParameters(-5.0f, 0.0f, 0.0f, 0, 0, edits({0})); });
    QVERIFY(requestsSince(m_before).filter(QRegularExpression(QStringLiteral("^long 35 "))).isEmpty());
    pass(); // the re-read the write asked for
    QSignalSpy shown(m_engine.get(), &HartHandler::hartReadParam);
    m_engine->ReadParamAction();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(0).toDouble(), -5.0);
    // The rest entered: the earlier edit goes with it.
    pass([&] { writeParameters(0.0f, 50.0f, 0.0f, 0, 12, edits({1, 7})); });
    const QStringList sent = requestsSince(m_before);
    QVERIFY2(sent.contains(QStringLiteral("long 35 0c") + floatHex(50.0f) + floatHex(-5.0f)),
             qPrintable(sent.join(QLatin1Char(','))));
}

QTEST_GUILESS_MAIN(TestHandlerEdits)
#include "tst_handler_edits.moc"

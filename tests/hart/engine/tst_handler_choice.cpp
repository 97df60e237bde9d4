// What begins for a device ends with that device: a step is opened or a request raised
// for one simulated device of hart-sim, another device is chosen, and the frames each
// device then received are checked: the first gets the ending of what it was left in
// (an output left fixed is released, by a frame with its own address), the second gets
// its read and nothing of the first's steps, and one message names what was ended or
// dropped.

#include "EngineSimRig.h"
#include "framework/Timing.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartHandler.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QtTest>

#include <functional>

using namespace NavuHart;

namespace {

const double kScale = 0.03;

enum Address {
    Px0612M3H = 0,
    Ejx = 1,
    Metran150 = 2,
    Generic = 3,
    Generic2 = 4,
    Dav30M = 5,
    VeyaTm2Ex = 6,
    Tmt82 = 7,
    DeltabarS = 8,
    // Multidrop devices that say their loop current is fixed (HART 7 by its loop-current
    // mode, HART 5 by its address).
    Multidrop = 9,
    Multidrop5 = 10
};

const char *const kTypes[] = {"E4D5", "3751", "9979", "3E01", "3E02", "E330", "E332", "11CC", "1117"};

} // namespace

class TestHandlerChoice : public EngineSimRig {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void deviceChosenWhile_data();
    void deviceChosenWhile();
    void requestRaisedAfterAChoiceWaitsForItsDevice();
    void sameDeviceChosenAgain();
    void endingNotTakenStaysKept_data();
    void endingNotTakenStaysKept();
    void sequenceOnTheWireAtAChoice_data();
    void sequenceOnTheWireAtAChoice();
    void cancelRaisedWithNoStageOpenEndsNothing();
    void releaseRefusedInMultidropIsNoError();
    void endingsOfTwoDevicesAreToldUnderEach();
    void deviceFoundInAStateIsToldAndEnded_data();
    void deviceFoundInAStateIsToldAndEnded();

private:
    void choose(int address);
    // Reads device `address` and its command 48 (the values page's read) as a choice does.
    void readStatus(int address);
    // The chosen device's loop current signals (as a device's does at address 0): command 6
    // with its address and loop-current mode 1.
    bool enableLoopCurrent(int address);
};

void TestHandlerChoice::initTestCase()
{
    QStringList args;
    for (int a = 0; a < int(sizeof kTypes / sizeof *kTypes); ++a)
        args << QStringLiteral("--device") << QStringLiteral("%1:7:%2:00040%3").arg(a).arg(kTypes[a]).arg(a);
    args << QStringLiteral("--device") << QStringLiteral("9:7:3E03:000409") << QStringLiteral("--device")
         << QStringLiteral("10:5:3E04:00040A") << QStringLiteral("--multidrop-fixed") << QStringLiteral("9")
         << QStringLiteral("--multidrop-fixed") << QStringLiteral("10");
    QVERIFY(startSim(args, kScale, true));
}

void TestHandlerChoice::cleanupTestCase()
{
    stopSim();
}

void TestHandlerChoice::init()
{
    QVERIFY(startEngine());
}

void TestHandlerChoice::cleanup()
{
    QVERIFY(endEngine());
}

void TestHandlerChoice::choose(int address)
{
    pass([&] { m_engine->onRePollDevAction(address, false); });
    QVERIFY2(framesTo(address, m_before).contains(QStringLiteral("15")),
             qPrintable(framesTo(address, m_before).join(QLatin1Char(','))));
}

void TestHandlerChoice::readStatus(int address)
{
    choose(address);
    pass([&] { m_engine->flag_values_and_statuses = 1; });
    m_engine->flag_values_and_statuses = 0;
}

bool TestHandlerChoice::enableLoopCurrent(int address)
{
    QByteArray data;
    data.append(char(address));
    data.append(char(1));
    bool taken = false;
    onWorker([&] { taken = m_engine->transaction(6, m_engine->record(), data); });
    return taken;
}

void TestHandlerChoice::deviceChosenWhile_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    // What the first device gets after the choice (its ending), and the commands of the
    // step none of which may reach the second.
    QTest::addColumn<QStringList>("ending");
    QTest::addColumn<QStringList>("stepCommands");
    QTest::addColumn<QString>("told");
    QTest::newRow("a 20 mA trim open")
        << "trim20" << int(Px0612M3H) << int(Ejx) << QStringList{"40 " + floatHex(0.0f)}
        << QStringList{"40", "46"} << "завершено: Подстройка тока 20 мА";
    QTest::newRow("a 4 mA trim's fix raised")
        << "fix4raised" << int(Px0612M3H) << int(Ejx) << QStringList{"40 " + floatHex(0.0f)}
        << QStringList{"40", "45"} << "завершено: Подстройка тока 4 мА";
    QTest::newRow("a trim's cancel raised")
        << "break" << int(Px0612M3H) << int(Ejx) << QStringList{"40 " + floatHex(0.0f)} << QStringList{"40"}
        << "завершено: Подстройка тока";
    QTest::newRow("a fixed current set")
        << "fixed" << int(Px0612M3H) << int(Generic) << QStringList{"40 " + floatHex(0.0f)}
        << QStringList{"40"} << "завершено: Фиксированный ток";
    // Each family's output fixed by 40 is released by 40 with 0, not by its trim's exit.
    QTest::newRow("a fixed current set, TMT82")
        << "fixed" << int(Tmt82) << int(Generic) << QStringList{"40 " + floatHex(0.0f)} << QStringList{"40"}
        << "завершено: Фиксированный ток";
    QTest::newRow("a fixed current set, Deltabar S")
        << "fixed" << int(DeltabarS) << int(Generic) << QStringList{"40 " + floatHex(0.0f)}
        << QStringList{"40"} << "завершено: Фиксированный ток";
    // A fix by 40 outlives a trim stage the family leaves by its own mode: the device
    // still says it is fixed, and 40 with 0 releases it at the choice.
    QTest::newRow("a fixed current, then a 4 mA trim, TMT82")
        << "fixedThenTrim" << int(Tmt82) << int(Generic) << QStringList{"40 " + floatHex(0.0f)}
        << QStringList{"40", "171"} << "завершено: Фиксированный ток";
    QTest::newRow("a fixed current, then a 4 mA trim, Deltabar S")
        << "fixedThenTrim" << int(DeltabarS) << int(Generic) << QStringList{"40 " + floatHex(0.0f)}
        << QStringList{"40", "173"} << "завершено: Фиксированный ток";
    // The stage's own exit leaves the family's mode while the fix by 40 still holds the
    // output: only the release after it is told to free it.
    QTest::newRow("a fixed current, then a 4 mA trim stage open, TMT82")
        << "fixedThenStage" << int(Tmt82) << int(Generic)
        << QStringList{"171 081280ec", "40 " + floatHex(0.0f)} << QStringList{"40", "171"}
        << "завершено: Подстройка тока 4 мА\nзавершено: Фиксированный ток (выход прибора освобождён)";
    // A multidrop device holds its current by its mode: nothing to end, nothing told.
    QTest::newRow("a multidrop device saying its current fixed")
        << "multidrop" << int(Multidrop) << int(Generic) << QStringList{} << QStringList{"40"} << "";
    QTest::newRow("a HART 5 multidrop device saying its current fixed")
        << "multidrop" << int(Multidrop5) << int(Generic) << QStringList{} << QStringList{"40"} << "";
    QTest::newRow("a fix raised") << "fixRaised" << int(Ejx) << int(Generic) << QStringList{}
                                  << QStringList{"40"} << "отменено: Фиксированный ток";
    QTest::newRow("a zero trim armed") << "zeroArmed" << int(Metran150) << int(Generic) << QStringList{}
                                       << QStringList{"131", "82"} << "завершено: Подстройка нуля";
    QTest::newRow("a range trim armed") << "spanArmed" << int(Metran150) << int(Generic) << QStringList{}
                                        << QStringList{"130", "82"} << "завершено: Подстройка диапазона";
    QTest::newRow("a zero trim asked") << "zeroAsked" << int(Metran150) << int(Generic) << QStringList{}
                                       << QStringList{"131", "82"} << "завершено: Подстройка нуля";
    QTest::newRow("a configuration store pending")
        << "store" << int(Generic2) << int(Generic) << QStringList{} << QStringList{"34", "35", "44"}
        << "отменено: Запись параметров";
    QTest::newRow("a two-point stage open")
        << "twoPointOpen" << int(Generic) << int(Generic2) << QStringList{} << QStringList{"82"}
        << "завершено: Подстройка по двум точкам";
    QTest::newRow("a two-point point asked")
        << "twoPointAsked" << int(Generic) << int(Generic2) << QStringList{} << QStringList{"82"}
        << "завершено: Подстройка по двум точкам";
    QTest::newRow("a line calibration waiting")
        << "line" << int(Px0612M3H) << int(Generic) << QStringList{"151 00"} << QStringList{"151"}
        << "завершено: Калибровка линии";
    QTest::newRow("a service password asked") << "password" << int(Px0612M3H) << int(Generic) << QStringList{}
                                              << QStringList{"156"} << "отменено: Смена сервисного пароля";
    // A simulation or a test the device took stays on it until it is told to leave it; one
    // switched off, or never taken, leaves nothing to end.
    QTest::newRow("a PV simulation on")
        << "simulPV" << int(Px0612M3H) << int(Generic) << QStringList{"161 00" + floatHex(12.5f)}
        << QStringList{"161"} << "завершено: Имитация PV";
    QTest::newRow("a PV simulation on, DAV-30M")
        << "simulPVDav" << int(Dav30M) << int(Generic) << QStringList{"79 00000c" + floatHex(12.5f) + "c0"}
        << QStringList{"79"} << "завершено: Имитация PV";
    QTest::newRow("a PV simulation on as the choice comes")
        << "simulPVInFlight" << int(Px0612M3H) << int(Generic) << QStringList{"161 00" + floatHex(12.5f)}
        << QStringList{"161"} << "завершено: Имитация PV";
    QTest::newRow("a PV simulation switched off")
        << "simulPVOff" << int(Px0612M3H) << int(Generic) << QStringList{} << QStringList{"161"} << "";
    QTest::newRow("a DAV-30M PV simulation switched off")
        << "simulPVDavOff" << int(Dav30M) << int(Generic) << QStringList{} << QStringList{"79"} << "";
    QTest::newRow("a PV simulation refused")
        << "simulPVRefused" << int(Px0612M3H) << int(Generic) << QStringList{} << QStringList{"161"} << "";
    QTest::newRow("a status simulation on")
        << "simulStatus" << int(Px0612M3H) << int(Generic) << QStringList{"31 020e00"} << QStringList{"31"}
        << "завершено: Имитация статуса";
    QTest::newRow("a status simulation refused")
        << "simulStatusRefused" << int(Px0612M3H) << int(Generic) << QStringList{} << QStringList{"31"} << "";
    QTest::newRow("a status simulation left")
        << "simulStatusLeft" << int(Px0612M3H) << int(Generic) << QStringList{} << QStringList{"31"} << "";
    QTest::newRow("a relay test on") << "relayTest" << int(VeyaTm2Ex) << int(Generic) << QStringList{"135 fa"}
                                     << QStringList{"135"} << "завершено: Тест реле";
    QTest::newRow("a relay test left")
        << "relayTestLeft" << int(VeyaTm2Ex) << int(Generic) << QStringList{} << QStringList{"135"} << "";
}

void TestHandlerChoice::deviceChosenWhile()
{
    QFETCH(QString, step);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QStringList, ending);
    QFETCH(QStringList, stepCommands);
    QFETCH(QString, told);
    HartHandler &e = *m_engine;
    choose(first);
    // The step begun for the first device, as its page asks for it.
    if (step == QLatin1String("trim20")) {
        pass([&] { e.onBtnAdjust20maCurrentAction(20.0f); });
        QCOMPARE(framesTo(first, m_before), QStringList{"40 " + floatHex(20.0f)});
    } else if (step == QLatin1String("fix4raised")) {
        e.onBtnAdjust4maCurrentAction(4.0f);
    } else if (step == QLatin1String("break")) {
        pass([&] { e.onBtnAdjust4maCurrentAction(4.0f); });
        e.onBtnBreak4maCurrentAction();
    } else if (step == QLatin1String("fixed")) {
        if (first != Px0612M3H)
            QVERIFY(enableLoopCurrent(first));
        pass([&] { e.onBtnFixCurrentAction(12.0f); });
        QCOMPARE(framesTo(first, m_before), QStringList{"40 " + floatHex(12.0f)});
        QCOMPARE(lastStatusBit(first, m_before, LoopCurrentFixed), 1);
    } else if (step.startsWith(QLatin1String("fixedThen"))) {
        QVERIFY(enableLoopCurrent(first));
        pass([&] { e.onBtnFixCurrentAction(12.0f); });
        QCOMPARE(framesTo(first, m_before), QStringList{"40 " + floatHex(12.0f)});
        // The 4 mA stage: the family's fixed mode and level, then (or not) the trim and its exit.
        pass([&] { e.onBtnAdjust4maCurrentAction(4.0f); });
        QTRY_VERIFY_WITH_TIMEOUT(e.flag_4maFixed.load() != 0, 30000);
        if (step == QLatin1String("fixedThenTrim")) {
            const int trimAt = m_sim->requests().size();
            pass([&] { e.onBtnAdjust4maCurrentAction(4.02f); });
            const QString exit = first == Tmt82 ? "171 081280ec" : "173 00960000";
            QCOMPARE(framesTo(first, trimAt).mid(1), QStringList{exit});
            // The exit leaves the trim's mode, not the fix by 40.
            QCOMPARE(lastStatusBit(first, trimAt, LoopCurrentFixed), 1);
        }
    } else if (step == QLatin1String("multidrop")) {
        // Its read told nothing of the current it says is fixed (read again with its status,
        // as the values page does).
        QVERIFY2(messages().filter(QStringLiteral("выход фиксирован")).isEmpty(),
                 qPrintable(messages().join(QLatin1String(" | "))));
        pass([&] { e.flag_values_and_statuses = 1; });
        e.flag_values_and_statuses = 0;
        QCOMPARE(lastStatusBit(first, m_before, LoopCurrentFixed), 1);
    } else if (step == QLatin1String("fixRaised")) {
        e.onBtnFixCurrentAction(12.0f);
    } else if (step == QLatin1String("zeroArmed")) {
        pass([&] { e.onBtnAdjustZeroSensorAction(0.05f); });
        QCOMPARE(framesTo(first, m_before), QStringList{"1"});
    } else if (step == QLatin1String("spanArmed")) {
        pass([&] { e.onBtnAdjustdiapSensorAction(0.05f); });
    } else if (step == QLatin1String("zeroAsked")) {
        e.onBtnAdjustZeroSensorAction(0.05f);
        e.onBtnAdjustZeroSensorAction(0.05f);
    } else if (step == QLatin1String("store")) {
        // Range and damping edited.
        e.WriteParamAction(5.0f, 50.0f, 2.0f, 0, 0, 0.0f, 0, 12, 0.0f, 100.0f, 1.0f, 0.0f, 0, 0, 0.0f, 0,
                           0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f,
                           0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 12, 0.0f, 0.0f, 0, 0, 0.0f, 0, 0, 0b111);
    } else if (step == QLatin1String("twoPointOpen")) {
        e.onBtnAdjust2pointsSensorAction(0.5f, 8.5f);
        pass([&] { e.onBtnAdjust2pointsSensorAction(0.5f, 8.5f); });
        QVERIFY(framesTo(first, m_before).contains("82 00010c" + floatHex(0.5f)));
        QCOMPARE(int(e.twoPointStage), 2);
    } else if (step == QLatin1String("twoPointAsked")) {
        e.onBtnAdjust2pointsSensorAction(0.5f, 8.5f);
        e.onBtnAdjust2pointsSensorAction(0.5f, 8.5f);
    } else if (step == QLatin1String("line")) {
        pass([&] { e.CalibrLineDeviceAction(1); });
        QCOMPARE(framesTo(first, m_before), QStringList{"151 01"});
    } else if (step == QLatin1String("password")) {
        e.SetSetServPswAction(0, 1234);
        QCOMPARE(int(e.flag_SetSetServPsw), 1);
    } else if (step.startsWith(QLatin1String("simulPVDav"))) {
        // Its PV status (command 9 of the values page) goes back with the simulation.
        pass([&] { e.flag_values_and_statuses = 1; });
        e.flag_values_and_statuses = 0;
        // Mode 0 "Фиксиров. значение"; mode 1 "Нормальная работа".
        pass([&] { e.SimulPVDeviceAction(12.5f, 0); });
        QCOMPARE(framesTo(first, m_before), (QStringList{"48", "79 00010c" + floatHex(12.5f) + "c0"}));
        if (step.endsWith(QLatin1String("Off"))) {
            pass([&] { e.SimulPVDeviceAction(12.5f, 1); });
            QCOMPARE(framesTo(first, m_before), (QStringList{"48", "79 00000c" + floatHex(12.5f) + "c0"}));
        }
    } else if (step == QLatin1String("simulPVInFlight")) {
        // The other device is chosen as the device's answer to the simulation comes in.
        const QMetaObject::Connection chosen = connect(
            &e, &HartHandler::hartCommandHandled, &e,
            [&](int id, bool ok) {
                if (id == 7361 && ok)
                    e.onRePollDevAction(second, false);
            },
            Qt::DirectConnection);
        pass([&] { e.SimulPVDeviceAction(12.5f, 1); });
        disconnect(chosen);
        QCOMPARE(framesTo(first, m_before), (QStringList{"48", "161 01" + floatHex(12.5f)}));
    } else if (step.startsWith(QLatin1String("simulPV"))) {
        if (step.endsWith(QLatin1String("Refused")))
            QVERIFY(m_sim->control(QStringLiteral("fault error=7@161*1")));
        pass([&] { e.SimulPVDeviceAction(12.5f, 1); });
        QCOMPARE(framesTo(first, m_before), (QStringList{"48", "161 01" + floatHex(12.5f)}));
        if (step.endsWith(QLatin1String("Off"))) {
            pass([&] { e.SimulPVDeviceAction(3.0f, 0); });
            QCOMPARE(framesTo(first, m_before), (QStringList{"48", "161 00" + floatHex(3.0f)}));
        }
    } else if (step.startsWith(QLatin1String("simulStatus"))) {
        const bool refused = step.endsWith(QLatin1String("Refused"));
        if (refused)
            QVERIFY(m_sim->control(QStringLiteral("fault error=7@31*1")));
        // Status 04 simulated with the bit set; refused, the simulation is not entered and
        // nothing follows.
        pass([&] { e.SimulStatusDeviceAction(4, 1); });
        QCOMPARE(framesTo(first, m_before),
                 refused ? QStringList{"31 020e01"} : (QStringList{"31 020e01", "31 020f0401", "48"}));
        if (step.endsWith(QLatin1String("Left"))) {
            pass([&] { e.SimulStatusDeviceAction(4, 2); });
            QCOMPARE(framesTo(first, m_before), (QStringList{"31 020e00", "48"}));
        }
    } else if (step.startsWith(QLatin1String("relayTest"))) {
        pass([&] { e.TestRelayAction(1); });
        QCOMPARE(framesTo(first, m_before), QStringList{"135 01"});
        if (step.endsWith(QLatin1String("Left"))) {
            pass([&] { e.TestRelayAction(2); });
            QCOMPARE(framesTo(first, m_before), QStringList{"135 fa"});
        }
        // The output page that ran the test is left for the search page.
        e.flag_OutCurrent_View = 0;
    }

    // A simulation the device took shows in its status (read while it is still chosen).
    if (step.startsWith(QLatin1String("simul")) && !ending.isEmpty() &&
        !step.endsWith(QLatin1String("InFlight"))) {
        const int before = m_sim->requests().size();
        pass([&] { e.flag_values_and_statuses = 1; });
        e.flag_values_and_statuses = 0;
        QCOMPARE(lastStatusBit(first, before, SimulationActive), 1);
    }
    // Another device chosen: its re-read is the next pass's first work, the first
    // device's ending comes before it.
    const int chosenAt = m_sim->requests().size();
    choose(second);
    const QStringList toFirst = framesTo(first, chosenAt);
    QCOMPARE(toFirst, ending);
    // One message of the choice (the new device's read may tell its own refusals), none
    // when nothing was left to end.
    const QStringList shown = messages().filter(QStringLiteral("Выбран другой прибор"));
    QVERIFY2(shown.size() == (told.isEmpty() ? 0 : 1), qPrintable(messages().join(QLatin1String(" | "))));
    if (!told.isEmpty())
        QVERIFY2(shown.first().contains(told), qPrintable(shown.first()));
    // Its read carried nothing of the step; the passes after it send the new device
    // nothing (no live reading of a step), the old one nothing more.
    const QStringList read = framesTo(second, chosenAt);
    for (const QString &frame : read)
        QVERIFY2(!stepCommands.contains(frame.section(QLatin1Char(' '), 0, 0)),
                 qPrintable(read.join(QLatin1Char(','))));
    const int readAt = m_sim->requests().size();
    pass();
    pass();
    QCOMPARE(framesTo(first, chosenAt), ending);
    QCOMPARE(framesTo(second, readAt), QStringList{});
    // A simulation ended is over on the device: its status no longer says so.
    if (step.startsWith(QLatin1String("simul")) && !ending.isEmpty()) {
        const int before = m_sim->requests().size();
        choose(first);
        pass([&] { e.flag_values_and_statuses = 1; });
        e.flag_values_and_statuses = 0;
        QCOMPARE(lastStatusBit(first, before, SimulationActive), 0);
    }
    // An output released is no longer fixed on the device.
    if (step.startsWith(QLatin1String("fixed"))) {
        const int before = m_sim->requests().size();
        readStatus(first);
        QCOMPARE(lastStatusBit(first, before, LoopCurrentFixed), 0);
    }
    // The step's state starts empty for the new device.
    QCOMPARE(int(e.twoPointStage), 0);
    QCOMPARE(int(e.flag_AdjustZeroArmed) + int(e.flag_AdjustdiapArmed) + int(e.flag_4maStarted) +
                 int(e.flag_20maStarted) + int(e.flag_BreakCurrent) + int(e.flag_CalibrLine),
             0);
}

// A request raised between a choice and the new device's read is the new device's: it
// waits for that read instead of going to the device before.
void TestHandlerChoice::requestRaisedAfterAChoiceWaitsForItsDevice()
{
    choose(Ejx);
    const int chosenAt = m_sim->requests().size();
    m_engine->onRePollDevAction(Px0612M3H, false);
    m_engine->onBtnFixCurrentAction(12.0f);
    // A pass whose re-poll has not yet run (as when the choice comes in the middle of one).
    m_engine->linkSettings()->repollRequest = false;
    pass();
    QCOMPARE(framesTo(Ejx, chosenAt), QStringList{});
    QCOMPARE(int(m_engine->flag_FixCurrent), 1);
    m_engine->linkSettings()->repollRequest = true;
    pass();
    QCOMPARE(framesTo(Ejx, chosenAt), QStringList{});
    const QStringList toChosen = framesTo(Px0612M3H, chosenAt);
    QVERIFY2(toChosen.contains("40 " + floatHex(12.0f)), qPrintable(toChosen.join(QLatin1Char(','))));
}

// The device chosen again ends what was begun for it as another choice does, and its
// message says so, not that another device was chosen.
void TestHandlerChoice::sameDeviceChosenAgain()
{
    choose(Px0612M3H);
    pass([&] { m_engine->onBtnFixCurrentAction(12.0f); });
    QCOMPARE(framesTo(Px0612M3H, m_before), QStringList{"40 " + floatHex(12.0f)});
    const int chosenAt = m_sim->requests().size();
    choose(Px0612M3H);
    QVERIFY(framesTo(Px0612M3H, chosenAt).contains("40 " + floatHex(0.0f)));
    QVERIFY2(messages().filter(QStringLiteral("Выбран другой прибор")).isEmpty(),
             qPrintable(messages().join(" | ")));
    const QStringList shown = messages().filter(QStringLiteral("Прибор выбран заново. Для прибора "));
    QVERIFY2(shown.size() == 1 &&
                 shown.first().contains(QStringLiteral(", адрес 0:\nзавершено: Фиксированный ток")),
             qPrintable(messages().join(" | ")));
}

// An ending the device did not take (no answer to either attempt, or refused) is told as
// not done with the command and what stays; the state stays kept, and the next choice
// sends the ending again. Each message names the device the ending went to, also when that
// is the device just chosen.
void TestHandlerChoice::endingNotTakenStaysKept_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("next");
    const QString release = "40 " + floatHex(0.0f);
    const QString silent = "не завершено: Фиксированный ток (команда 40 без ответа) — выход прибора "
                           "остаётся фиксированным";
    QTest::newRow("no answer") << "fault silence@40*2" << QStringList{release, release} << silent
                               << int(Generic2);
    QTest::newRow("refused") << "fault error=7@40*1" << QStringList{release}
                             << "не завершено: Фиксированный ток (команда 40 отклонена прибором) — выход "
                                "прибора остаётся фиксированным"
                             << int(Generic2);
    QTest::newRow("no answer, the device chosen again")
        << "fault silence@40*2" << QStringList{release, release} << silent << int(Px0612M3H);
}

void TestHandlerChoice::endingNotTakenStaysKept()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, frames);
    QFETCH(QString, told);
    QFETCH(int, next);
    const QString release = "40 " + floatHex(0.0f);
    choose(Px0612M3H);
    pass([&] { m_engine->onBtnFixCurrentAction(12.0f); });
    QCOMPARE(framesTo(Px0612M3H, m_before), QStringList{"40 " + floatHex(12.0f)});

    QVERIFY(m_sim->control(fault));
    int chosenAt = m_sim->requests().size();
    choose(Generic);
    QCOMPARE(framesTo(Px0612M3H, chosenAt), frames);
    // The device's own name heads its line.
    const QRegularExpression head(QStringLiteral("^Выбран другой прибор\\. Для прибора [^\\n]+, адрес 0:$"),
                                  QRegularExpression::MultilineOption);
    QStringList shown = messages().filter(QStringLiteral("Выбран другой прибор"));
    QVERIFY2(shown.size() == 1 && shown.first().contains(told) && shown.first().contains(head),
             qPrintable(messages().join(" | ")));
    QVERIFY2(
        !shown.first().contains(QStringLiteral("завершено: Фиксированный ток (выход прибора освобождён)")),
        qPrintable(shown.first()));

    // Tried again at the next choice (also when that chooses the device itself); taken now,
    // and the device's status says so.
    chosenAt = m_sim->requests().size();
    if (next == Px0612M3H) {
        pass([&] { m_engine->onRePollDevAction(next, false); });
        QVERIFY(framesTo(Px0612M3H, chosenAt).startsWith(release));
    } else {
        choose(next);
        QCOMPARE(framesTo(Px0612M3H, chosenAt), QStringList{release});
    }
    shown = messages().filter(QStringLiteral("Выбран другой прибор"));
    QVERIFY2(shown.size() == 1 &&
                 shown.first().contains(
                     QStringLiteral("завершено: Фиксированный ток (выход прибора освобождён)")) &&
                 shown.first().contains(head),
             qPrintable(messages().join(" | ")));
    QCOMPARE(lastStatusBit(Px0612M3H, chosenAt, LoopCurrentFixed), 0);
    // Nothing more is sent once it was taken.
    chosenAt = m_sim->requests().size();
    choose(Generic);
    QCOMPARE(framesTo(Px0612M3H, chosenAt), QStringList{});
}

// A device chosen while a request's sequence is on the wire: the sequence, already
// going to its device, is told done (not dropped), and a request of the same kind raised
// for the new device meanwhile is served for it.
void TestHandlerChoice::sequenceOnTheWireAtAChoice_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("a configuration write") << "store";
    QTest::newRow("a configuration write whose last step gets no answer") << "storeSilent";
    QTest::newRow("a fixed current, asked again for the new device") << "fixAgain";
}

void TestHandlerChoice::sequenceOnTheWireAtAChoice()
{
    QFETCH(QString, step);
    HartHandler &e = *m_engine;
    const bool silent = step == QLatin1String("storeSilent");
    const bool store = step == QLatin1String("store") || silent;
    const int first = store ? int(Generic2) : int(Dav30M);
    choose(first);
    if (!store)
        QVERIFY(enableLoopCurrent(first));
    const int at = m_sim->requests().size();
    if (store) {
        // The choice comes as the device answers the damping, the write's last step (or
        // the range, before it, when the damping gets no answer).
        if (silent)
            QVERIFY(m_sim->control(QStringLiteral("fault silence@34*2")));
        const QMetaObject::Connection chosen = connect(
            &e, &HartHandler::hartCommandHandled, &e,
            [&](int id, bool ok) {
                if (id == (silent ? 35 : 34) && ok)
                    e.onRePollDevAction(Generic, false);
            },
            Qt::DirectConnection);
        pass([&] {
            e.WriteParamAction(5.0f, 50.0f, 2.0f, 0, 0, 0.0f, 0, 12, 0.0f, 100.0f, 1.0f, 0.0f, 0, 0, 0.0f, 0,
                               0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f,
                               0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 100.0f, 12, 0.0f, 0.0f, 0, 0, 0.0f, 0, 0,
                               0b111);
        });
        disconnect(chosen);
        const QStringList toFirst = framesTo(first, at);
        QVERIFY2(toFirst.filter(QRegularExpression("^3[45] ")).size() == (silent ? 3 : 2),
                 qPrintable(toFirst.join(',')));
        pass();
        // Told once the write ended, by its outcome, with its device and what failed; the
        // new device's read tells nothing of it.
        const QStringList shown = messages().filter(QStringLiteral("Выбран другой прибор"));
        const QString outcome = silent ? QStringLiteral("не выполнено: Запись параметров")
                                       : QStringLiteral("выполнено: Запись параметров");
        QVERIFY2(shown.size() == 1 && shown.first().contains(outcome) &&
                     shown.first().contains(QStringLiteral("адрес %1").arg(first)) &&
                     shown.first().contains(QStringLiteral("(команда 34)")) == silent &&
                     !shown.first().contains(QStringLiteral("отменено")),
                 qPrintable(messages().join(" | ")));
        if (!silent)
            QVERIFY2(!shown.first().contains(QStringLiteral("не выполнено")), qPrintable(shown.first()));
        QVERIFY2(messages().filter(QStringLiteral("(команда 34)")).size() == (silent ? 1 : 0),
                 qPrintable(messages().join(" | ")));
        QCOMPARE(framesTo(Generic, at).filter(QRegularExpression("^3[45] ")), QStringList{});
        return;
    }
    // The new device is chosen and its own fix asked for as the first device takes its fix.
    bool asked = false;
    const QMetaObject::Connection chosen = connect(
        &e, &HartHandler::hartCommandHandled, &e,
        [&](int id, bool ok) {
            if (id == 40 && ok && !asked) {
                asked = true;
                e.onRePollDevAction(Px0612M3H, false);
                e.onBtnFixCurrentAction(8.0f);
            }
        },
        Qt::DirectConnection);
    pass([&] { e.onBtnFixCurrentAction(12.0f); });
    disconnect(chosen);
    QCOMPARE(framesTo(first, at), QStringList{"40 " + floatHex(12.0f)});
    QVERIFY(e.flag_FixCurrent.load() != 0);
    const int chosenAt = m_sim->requests().size();
    pass();
    pass();
    // The first device's fix ends there; the second gets its own, after its read.
    QCOMPARE(framesTo(first, chosenAt), QStringList{"40 " + floatHex(0.0f)});
    const QStringList toSecond = framesTo(Px0612M3H, chosenAt);
    QVERIFY2(toSecond.contains("40 " + floatHex(8.0f)) && !toSecond.contains("40 " + floatHex(12.0f)),
             qPrintable(toSecond.join(',') + " | " + messages().join(" | ")));
    QVERIFY2(toSecond.indexOf("40 " + floatHex(8.0f)) > toSecond.indexOf("15"),
             qPrintable(toSecond.join(',')));
}

// A trim stage's device is forgotten once the stage ended: a cancel raised later, with no
// stage open, sends nothing to it.
void TestHandlerChoice::cancelRaisedWithNoStageOpenEndsNothing()
{
    HartHandler &e = *m_engine;
    choose(Px0612M3H);
    pass([&] { e.onBtnAdjust4maCurrentAction(4.0f); });
    QCOMPARE(framesTo(Px0612M3H, m_before), QStringList{"40 " + floatHex(4.0f)});
    pass([&] { e.onBtnBreak4maCurrentAction(); });
    QCOMPARE(framesTo(Px0612M3H, m_before), QStringList{"40 " + floatHex(0.0f)});
    choose(Generic);
    const int at = m_sim->requests().size();
    e.onBtnBreak4maCurrentAction();
    choose(Generic2);
    pass();
    QCOMPARE(framesTo(Px0612M3H, at), QStringList{});
    const QString shown = messages().filter(QStringLiteral("Выбран другой прибор")).join(" | ");
    QVERIFY2(!shown.contains(QStringLiteral("Подстройка тока 4 мА")), qPrintable(shown));
}

// An output fixed, then the device's signalling switched off (its polling address written
// with loop-current mode 0): the release is refused with code 11 "Loop Current Not Active",
// which means there is nothing to end. No message tells it (nothing failed), and the state is
// no longer kept.
void TestHandlerChoice::releaseRefusedInMultidropIsNoError()
{
    HartHandler &e = *m_engine;
    choose(Metran150);
    QVERIFY(enableLoopCurrent(Metran150));
    pass([&] { e.onBtnFixCurrentAction(12.0f); });
    QCOMPARE(framesTo(Metran150, m_before), QStringList{"40 " + floatHex(12.0f)});
    bool taken = false;
    // A short frame to its polling address, as the configuration page's write goes.
    onWorker([&] {
        e.record()->setAddress(Metran150);
        taken = e.transaction(6, e.record(), QByteArray::fromHex("0200"));
    });
    QVERIFY(taken);

    const int chosenAt = m_sim->requests().size();
    choose(Generic);
    QCOMPARE(framesTo(Metran150, chosenAt), QStringList{"40 " + floatHex(0.0f)});
    // Refused with code 11: delimiter, address, command 40, count, code.
    QCOMPARE(m_sim->requests()
                 .mid(chosenAt)
                 .filter(QRegularExpression(QStringLiteral(
                     "cmd=40 data=00000000 \\| ANS (ff )*86 ([0-9a-f]{2} ){5}28 [0-9a-f]{2} 0b ")))
                 .size(),
             1);
    // (The new device's read may tell its own refusals.)
    const QRegularExpression told(
        QStringLiteral("Команда 40|Loop Current|Выбран другой прибор|Фиксированный ток"));
    QVERIFY2(messages().filter(told).isEmpty(), qPrintable(messages().join(QLatin1String(" | "))));
    // Nothing kept: the next choice sends it nothing.
    const int againAt = m_sim->requests().size();
    choose(Generic2);
    pass();
    QCOMPARE(framesTo(Metran150, againAt), QStringList{});
    QVERIFY2(messages().filter(told).isEmpty(), qPrintable(messages().join(QLatin1String(" | "))));
    choose(Metran150);
    QVERIFY(enableLoopCurrent(Metran150));
}

// Two devices left fixed (the first's release unanswered at the choice before) are released
// by the next choice; each line is told under the device it went to.
void TestHandlerChoice::endingsOfTwoDevicesAreToldUnderEach()
{
    HartHandler &e = *m_engine;
    choose(Px0612M3H);
    pass([&] { e.onBtnFixCurrentAction(12.0f); });
    QCOMPARE(framesTo(Px0612M3H, m_before), QStringList{"40 " + floatHex(12.0f)});
    QVERIFY(m_sim->control(QStringLiteral("fault silence@40*2")));
    choose(Dav30M);
    QVERIFY(enableLoopCurrent(Dav30M));
    pass([&] { e.onBtnFixCurrentAction(12.0f); });
    QVERIFY2(framesTo(Dav30M, m_before) == QStringList{"40 " + floatHex(12.0f)},
             qPrintable(m_sim->requests().mid(m_before).join("\n")));

    const int chosenAt = m_sim->requests().size();
    choose(Generic2);
    QCOMPARE(framesTo(Px0612M3H, chosenAt), QStringList{"40 " + floatHex(0.0f)});
    QCOMPARE(framesTo(Dav30M, chosenAt), QStringList{"40 " + floatHex(0.0f)});
    const QStringList shown = messages().filter(QStringLiteral("Выбран другой прибор"));
    QVERIFY2(shown.size() == 1, qPrintable(messages().join(" | ")));
    const QStringList lines = shown.first().split(QLatin1Char('\n'));
    const QString released = QStringLiteral("завершено: Фиксированный ток (выход прибора освобождён)");
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), QStringLiteral("Выбран другой прибор."));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("Для прибора ")) && lines.at(1).endsWith(", адрес 0:"),
             qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), released);
    QVERIFY2(lines.at(3).startsWith(QStringLiteral("Для прибора ")) && lines.at(3).endsWith(", адрес 5:"),
             qPrintable(lines.at(3)));
    QCOMPARE(lines.at(4), released);
}

// A device chosen with its output fixed or a simulation active (a run that ended without
// its endings, or another master, left it so) is told so by its read, and the ending goes
// to it at the next choice; it is told done only where the device's status no longer says
// so. A device that says more status is available (0x10) is asked for it once at its read;
// any other read is as it was.
void TestHandlerChoice::deviceFoundInAStateIsToldAndEnded_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("moreStatusRead");
    QTest::addColumn<QString>("told");
    // Faults of the device as the ending goes out, the ending's frames and what is told;
    // with faults, what the next choice sends.
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QStringList>("ending");
    QTest::addColumn<QString>("ended");
    QTest::addColumn<QStringList>("sentAgain");
    QTest::addColumn<int>("bit");
    // The user ends it as it is told (the notice's "Остановить").
    QTest::addColumn<bool>("atOnce");
    const QString simulating = QStringLiteral("Прибор сообщает: включена имитация.");
    const QString simulationEnded = QStringLiteral("завершено: Имитация (имитация выключена)");
    const QString leaveStatus = QStringLiteral("31 020e00");
    const QStringList leaveBoth{"161 00" + floatHex(0.0f), leaveStatus};
    QTest::newRow("output fixed") << "fixed" << int(Px0612M3H) << false
                                  << "Прибор сообщает: выход фиксирован (ток фиксирован)." << QStringList{}
                                  << QStringList{"40 " + floatHex(0.0f)}
                                  << "завершено: Фиксированный ток (выход прибора освобождён)"
                                  << QStringList{} << int(LoopCurrentFixed) << false;
    QTest::newRow("output fixed, stopped at once")
        << "fixed" << int(Px0612M3H) << false << "Прибор сообщает: выход фиксирован (ток фиксирован)."
        << QStringList{} << QStringList{"40 " + floatHex(0.0f)}
        << "завершено: Фиксированный ток (выход прибора освобождён)" << QStringList{} << int(LoopCurrentFixed)
        << true;
    QTest::newRow("PV simulation, stopped at once")
        << "simulPV" << int(Px0612M3H) << true << simulating << QStringList{} << leaveBoth << simulationEnded
        << QStringList{} << int(SimulationActive) << true;
    // Which simulation is on the device does not say: the PV's and the status's are left.
    QTest::newRow("PV simulation") << "simulPV" << int(Px0612M3H) << true << simulating << QStringList{}
                                   << leaveBoth << simulationEnded << QStringList{} << int(SimulationActive)
                                   << false;
    QTest::newRow("status simulation")
        << "simulStatus" << int(Px0612M3H) << true << simulating << QStringList{} << leaveBoth
        << simulationEnded << QStringList{} << int(SimulationActive) << false;
    // The DAV families leave it by command 79 with the PV status their read gave.
    QTest::newRow("PV simulation, DAV-30M")
        << "simulPVDav" << int(Dav30M) << true << simulating << QStringList{}
        << QStringList{"79 00000c" + floatHex(0.0f) + "c0", leaveStatus} << simulationEnded << QStringList{}
        << int(SimulationActive) << false;
    // Both ways refused: the device still says so, and the next choice tries again.
    QTest::newRow("PV simulation, its leaving refused")
        << "simulPV" << int(Px0612M3H) << true << simulating
        << QStringList{"fault error=7@161*1", "fault error=7@31*1"} << leaveBoth + QStringList{"48"}
        << "не завершено: Имитация (прибор сообщает: имитация включена) — имитация в приборе остаётся "
           "включённой"
        << leaveBoth << int(SimulationActive) << false;
}

void TestHandlerChoice::deviceFoundInAStateIsToldAndEnded()
{
    QFETCH(QString, step);
    QFETCH(int, address);
    QFETCH(bool, moreStatusRead);
    QFETCH(QString, told);
    QFETCH(QStringList, faults);
    QFETCH(QStringList, ending);
    QFETCH(QString, ended);
    QFETCH(QStringList, sentAgain);
    QFETCH(int, bit);
    QFETCH(bool, atOnce);
    const StatusBit status = StatusBit(bit);
    choose(address);
    if (step == QLatin1String("fixed")) {
        pass([&] { m_engine->onBtnFixCurrentAction(12.0f); });
        QCOMPARE(framesTo(address, m_before), QStringList{"40 " + floatHex(12.0f)});
    } else if (step == QLatin1String("simulPV")) {
        pass([&] { m_engine->SimulPVDeviceAction(12.5f, 1); });
        QCOMPARE(framesTo(address, m_before), (QStringList{"48", "161 01" + floatHex(12.5f)}));
    } else if (step == QLatin1String("simulStatus")) {
        pass([&] { m_engine->SimulStatusDeviceAction(4, 1); });
        QCOMPARE(framesTo(address, m_before), (QStringList{"31 020e01", "31 020f0401", "48"}));
    } else if (step == QLatin1String("simulPVDav")) {
        // Its PV status comes with the values page's read.
        pass([&] { m_engine->flag_values_and_statuses = 1; });
        m_engine->flag_values_and_statuses = 0;
        pass([&] { m_engine->SimulPVDeviceAction(12.5f, 0); });
        QCOMPARE(framesTo(address, m_before), (QStringList{"48", "79 00010c" + floatHex(12.5f) + "c0"}));
    }
    // The program ends without its endings.
    m_engine.reset();

    QVERIFY(startEngine());
    choose(address);
    QCOMPARE(framesTo(address, m_before).contains(QStringLiteral("48")), moreStatusRead);
    QCOMPARE(lastStatusBit(address, m_before, status), 1);
    QVERIFY2(messages().filter(told).size() == 1, qPrintable(messages().join(" | ")));
    for (const QString &fault : faults)
        QVERIFY(m_sim->control(fault));
    if (atOnce) {
        // Ended by the next pass, on the device still chosen; the choice after it has
        // nothing left to end.
        QVERIFY(acceptOffer());
        pass();
        QCOMPARE(framesTo(address, m_before), ending);
        QVERIFY2(messages().filter(ended).size() == 1, qPrintable(messages().join(" | ")));
        choose(Generic);
        QCOMPARE(framesTo(address, m_before), QStringList{});
    } else {
        choose(Generic);
        // A device in no such state is read as before: no command 48.
        QVERIFY2(!framesTo(Generic, m_before).contains(QStringLiteral("48")),
                 qPrintable(framesTo(Generic, m_before).join(',')));
        QCOMPARE(framesTo(address, m_before), ending);
        QVERIFY2(messages().filter(ended).size() == 1, qPrintable(messages().join(" | ")));
        if (!sentAgain.isEmpty()) {
            QCOMPARE(lastStatusBit(address, m_before, status), 1);
            choose(Generic2);
            QCOMPARE(framesTo(address, m_before), sentAgain);
            QVERIFY2(messages().filter(QStringLiteral("завершено: Имитация (имитация выключена)")).size() ==
                         1,
                     qPrintable(messages().join(" | ")));
        }
    }
    const int before = m_sim->requests().size();
    readStatus(address);
    QCOMPARE(lastStatusBit(address, before, status), 0);
}

QTEST_GUILESS_MAIN(TestHandlerChoice)
#include "tst_handler_choice.moc"

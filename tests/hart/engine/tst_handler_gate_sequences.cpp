// The adjustments, trims, fixes and steps of the sensor and loop-current pages against
// hart-sim, with the record filled only by the device's parsed answers: a command that
// carries a field the device did not give is not sent and one message names the field;
// with nothing refused it carries the device's own values. The refusals of one action
// make one box, and a periodic read the device refuses tells its reason once.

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
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

using namespace NavuHart;

namespace {

const double kScale = 0.03;

// Simulated devices by polling address; FixedDamping's command 15 keeps reporting a
// damping of 120 s, whatever is written.
enum Address {
    Generic = 0,
    Ejx = 1,
    Lp3051C = 2,
    Metran150 = 3,
    Px0612M3H = 4,
    FixedDamping = 5,
    Tmt82 = 6,
    DeltabarS = 7,
    Rosemount644 = 8,
    Krt0612M2H = 9
};

const char *const kTypes[] = {"3E01", "3751", "260F", "9979", "E4D5"};

// A read as the engine sends it: "command" or "command:data in hex".
struct Read {
    int command;
    QByteArray data;
};

Read parseRead(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    return {parts.at(0).toInt(),
            parts.size() > 1 ? QByteArray::fromHex(parts.at(1).toLatin1()) : QByteArray()};
}

} // namespace

class TestHandlerGateSequences : public EngineSimRig {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sendsOnlyWhatTheDeviceGave_data();
    void sendsOnlyWhatTheDeviceGave();
    void partOfACommandEnteredAsksForTheRest();
    void refusalsOfOneActionMakeOneBox();
    void refusedPeriodicReadTellsOnce();
    void unansweredStepEndsTheSequence_data();
    void unansweredStepEndsTheSequence();
    void sensorTypeEditWritesOnlyItself();
    void editAskingForAValueSendsNoneOfItself_data();
    void editAskingForAValueSendsNoneOfItself();
    void choiceEndsWithItsWrite();
    void outputWriteAndItsReadMakeOneBox_data();
    void outputWriteAndItsReadMakeOneBox();
    void pvSimulationModes_data();
    void pvSimulationModes();

private:
    // The configuration page's store: `edited` names the rows the user edited; every
    // other argument is a value no row shows.
    void storeParam(quint64 edited, float damping, uchar wtd);
    // The device at `address` chosen and read, as the program does it.
    void chooseAndRead(int address);
    // Command 0 and the reads of the device at `address`, as the device answers them.
    void readDevice(int address, const QStringList &reads);
    // A repeat right after itself is the engine's retry on a loaded machine.
    QStringList requestsSince(int from) const { return framesSince(from, false, true); }
    // One pass of the engine, and when it asked for a read of the device (a write) the
    // pass that reads it, which shows the write's box; the frames of the first pass.
    QStringList passAndItsRead()
    {
        const int before = m_sim->requests().size();
        onWorker([&] { m_engine->runPass(); });
        const QStringList sent = requestsSince(before);
        if (m_engine->linkSettings()->repollRequest.load())
            onWorker([&] { m_engine->runPass(); });
        return sent;
    }
};

void TestHandlerGateSequences::initTestCase()
{
    QStringList args;
    for (int a = 0; a < int(sizeof kTypes / sizeof *kTypes); ++a)
        args << QStringLiteral("--device") << QStringLiteral("%1:7:%2:00030%3").arg(a).arg(kTypes[a]).arg(a);
    // The output kind of the generic device: current, 4...20 mA.
    args << QStringLiteral("--answer")
         << QStringLiteral("0:128:010040800000"
                           "41a00000");
    // The EJX's static-pressure trim values 1, 2, 3, 4.
    args << QStringLiteral("--answer")
         << QStringLiteral("1:169:00"
                           "3f800000"
                           "40000000"
                           "40400000"
                           "40800000");
    // The 3051C LP's analog channel: channel 1 in mA, 20 and 4 at its ends (hart-sim's
    // family refuses command 70 without an answer of its own).
    args << QStringLiteral("--answer")
         << QStringLiteral("2:70:0127"
                           "41a00000"
                           "40800000");
    args << QStringLiteral("--device") << QStringLiteral("5:7:3E01:000305");
    // Command 15: alarm, transfer function, unit kPa, 100 and 0, damping 120, unprotected;
    // the METRAN-150 reads the same.
    for (int a : {int(FixedDamping), int(Metran150)})
        args << QStringLiteral("--answer")
             << QStringLiteral("%1:15:00000c"
                               "42c80000"
                               "00000000"
                               "42f00000"
                               "00fa00")
                    .arg(a);
    args << QStringLiteral("--device") << QStringLiteral("6:7:11CC:000306");
    args << QStringLiteral("--device") << QStringLiteral("7:7:1117:000307");
    args << QStringLiteral("--device") << QStringLiteral("8:7:2618:000308");
    args << QStringLiteral("--device") << QStringLiteral("9:7:E19B:000309");
    // The 644's trim limits 100 and 0, and its trim unit kPa.
    args << QStringLiteral("--answer")
         << QStringLiteral("8:142:000000"
                           "42c80000"
                           "00000000"
                           "00000000"
                           "00000000");
    args << QStringLiteral("--answer") << QStringLiteral("8:146:000c");
    // The KRT 0612/M2-H's sensor: class 2 at R0 100 (Pt100), line resistance 0, the rest
    // zero: no wiring.
    args << QStringLiteral("--answer")
         << QStringLiteral("9:138:02"
                           "00000000"
                           "42c80000"
                           "000000"
                           "00"
                           "000000") +
                QString(72, QLatin1Char('0'));
    QVERIFY(startSim(args, kScale, false));
}

void TestHandlerGateSequences::cleanupTestCase()
{
    stopSim();
}

void TestHandlerGateSequences::init()
{
    // No output fixed or simulation an earlier case left on a device is found by this one.
    QVERIFY(m_sim->control(QStringLiteral("release")));
    QVERIFY(startEngine());
}

void TestHandlerGateSequences::cleanup()
{
    QVERIFY(endEngine());
}

void TestHandlerGateSequences::readDevice(int address, const QStringList &reads)
{
    onWorker([&] {
        HartDeviceRecord *r = m_engine->record();
        r->setAddress(uchar(address));
        m_engine->transaction(0, r, QByteArray());
        for (const QString &text : reads) {
            const Read read = parseRead(text);
            m_engine->transaction(read.command, r, read.data);
        }
        m_engine->linkSettings()->repollRequest = false;
    });
}

void TestHandlerGateSequences::sendsOnlyWhatTheDeviceGave_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QStringList>("reads");
    // The frame's command number of the read the device refuses; 0 for none.
    QTest::addColumn<int>("refused");
    QTest::addColumn<QString>("step");
    // The value the user entered in the step's own dialog (adjustment value, measured current).
    QTest::addColumn<double>("typed");
    QTest::addColumn<QStringList>("sent");
    // The field the one message names when the read is refused.
    QTest::addColumn<QString>("field");

    struct Step {
        const char *name;
        int address;
        QStringList reads;
        int dependsOn;
        const char *step;
        double typed;
        QStringList sent;
        const char *field;
    };
    // Floats: 0.5 3f000000, 1.0 3f800000, 2.0 40000000, 4.0 40800000, 20.0 41a00000,
    // 4.02 4080a3d7. hart-sim's units: PV 12 (0c), TV 57 (39).
    const Step steps[] = {
        {"zero adjustment, generic",
         Generic,
         {"80:00"},
         80,
         "AdjustZero",
         0.5,
         {"82 00010c3f000000"},
         "Единицы подстройки"},
        {"span adjustment, generic",
         Generic,
         {"80:00"},
         80,
         "Adjustdiap",
         0.5,
         {"82 00020c3f000000"},
         "Единицы подстройки"},
        {"zero adjustment, METRAN-150",
         Metran150,
         {"1"},
         1,
         "AdjustZero",
         0.5,
         {"131 0c3f000000"},
         "Единицы измерения PV"},
        {"two-point trim, lower point",
         Generic,
         {"80:00"},
         80,
         "Adjust2points",
         1.0,
         // The upper point's stage then reads the live value.
         {"82 00010c3f800000", "1"},
         "Единицы подстройки"},
        {"static-pressure trim, EJX",
         Ejx,
         {"5169"},
         169,
         "SetSPTrim1",
         0.0,
         {"166 0140000000", "48"},
         "Точка подстройки SP 1"},
        // The device's loop current signalling on (command 6), so that it takes the fix.
        {"4 mA fix, 3051C LP: level of command 70",
         Lp3051C,
         {"6:0201", "3", "70:01"},
         70,
         "Fix4ma",
         0.0,
         {"66 012740800000", "60 0100"},
         "Уровни аналогового выхода"},
        {"4 mA fix, output kind", Generic, {"128"}, 128, "Fix4ma", 0.0, {"40 40800000"}, "Тип выхода"},
        // The trim's value and its leaving of the fixed mode are in the channel's unit.
        {"4 mA trim, 3051C LP: unit of command 70",
         Lp3051C,
         {"3", "70:01"},
         70,
         "Trim4ma",
         4.02,
         {"67 01274080a3d7", "66 01277fa00000"},
         "Уровни аналогового выхода"},
        {"fixed current, 3051C LP: unit of command 70",
         Lp3051C,
         {"3", "70:01"},
         70,
         "FixCurrent",
         4.02,
         {"66 01274080a3d7"},
         "Уровни аналогового выхода"},
    };
    for (const Step &s : steps) {
        QTest::newRow(qPrintable(QStringLiteral("%1, nothing refused").arg(QString::fromUtf8(s.name))))
            << s.address << s.reads << 0 << s.step << s.typed << s.sent << QString();
        QTest::newRow(
            qPrintable(QStringLiteral("%1, %2 refused").arg(QString::fromUtf8(s.name)).arg(s.dependsOn)))
            << s.address << s.reads << s.dependsOn << s.step << s.typed << QStringList()
            << QString::fromUtf8(s.field);
    }
}

void TestHandlerGateSequences::sendsOnlyWhatTheDeviceGave()
{
    QFETCH(int, address);
    QFETCH(QStringList, reads);
    QFETCH(int, refused);
    QFETCH(QString, step);
    QFETCH(double, typed);
    QFETCH(QStringList, sent);
    QFETCH(QString, field);
    if (refused)
        QVERIFY(m_sim->control(QStringLiteral("fault error=64@%1").arg(refused)));
    readDevice(address, reads);
    QVERIFY(m_sim->control(QStringLiteral("clear")));
    HartHandler *e = m_engine.get();
    // What the user typed travels with the request, as the request slots store it.
    e->adjustArg = float(typed);
    e->fixCurrentArg = float(typed);
    e->trimCurrentArg = float(typed);
    // The two-point trim's press at its lower point asks for that point.
    e->trimPointArg = step == QLatin1String("Adjust2points") ? 1 : 0;
    e->twoPointStage = e->trimPointArg.load();
    if (step == QLatin1String("AdjustZero"))
        e->flag_AdjustZero = 1;
    else if (step == QLatin1String("Adjustdiap"))
        e->flag_Adjustdiap = 1;
    else if (step == QLatin1String("Adjust2points"))
        e->flag_Adjust2points = 1;
    else if (step == QLatin1String("SetSPTrim1"))
        e->flag_SetSPTrim1 = 1;
    else if (step == QLatin1String("Fix4ma")) {
        e->flag_4maStarted = 1;
        e->flag_Fix4ma = 1;
    } else if (step == QLatin1String("Trim4ma"))
        e->flag_Trim4ma = 1;
    else if (step == QLatin1String("FixCurrent"))
        e->flag_FixCurrent = 1;
    clearMessages();
    QCOMPARE(passAndItsRead(), sent);
    const QStringList shown = messages();
    const QString joined = shown.join(QLatin1Char('|'));
    if (field.isEmpty()) {
        QVERIFY2(!joined.contains(QStringLiteral("не прочитан")), qPrintable(joined));
    } else {
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QStringLiteral("«%1»: не прочитан с прибора").arg(field)),
                 qPrintable(shown.first()));
    }
}

// The user typed both ends of the range on a device whose command 15 was refused: the
// range goes only with its unit, and the message asks for it rather than blaming the device.
void TestHandlerGateSequences::partOfACommandEnteredAsksForTheRest()
{
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@15")));
    readDevice(Generic, {"15"});
    QVERIFY(m_sim->control(QStringLiteral("clear")));
    HartHandler *e = m_engine.get();
    {
        QMutexLocker lock(e->recordMutex());
        HartDeviceRecord *r = e->record();
        r->upperRangeValue = 100.0f;
        r->lowerRangeValue = 0.0f;
        r->markChosen(RECORD_FIELD(upperRangeValue));
        r->markChosen(RECORD_FIELD(lowerRangeValue));
    }
    e->writeOneParamKind = 1;
    e->flag_WriteOneParam = 1;
    clearMessages();
    const int before = m_sim->requests().size();
    // The write, and the read after it that shows its box.
    onWorker([&] {
        e->runPass();
        e->runPass();
    });
    QCOMPARE(requestsSince(before).filter(QRegularExpression(QStringLiteral("^35 "))), QStringList());
    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QStringLiteral("введите также «Единицы измерения PV»")),
             qPrintable(shown.first()));
    QVERIFY2(!shown.first().contains(QStringLiteral("не прочитан")), qPrintable(shown.first()));
}

void TestHandlerGateSequences::refusalsOfOneActionMakeOneBox()
{
    readDevice(Generic, {"15"});
    // Both writes of the configuration are refused by the device.
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@35")));
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@34")));
    m_engine->flag_WriteParam = 1;
    clearMessages();
    const int before = m_sim->requests().size();
    onWorker([&] { m_engine->runPass(); }); // the write
    QVERIFY(messages().isEmpty());          // its lines wait for the read after it
    onWorker([&] { m_engine->runPass(); }); // the read after it
    const QStringList sent = requestsSince(before);
    QCOMPARE(sent.filter(QRegularExpression(QStringLiteral("^3[45] "))).size(), 2);
    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QStringLiteral("Команда 35")) &&
                 shown.first().contains(QStringLiteral("Команда 34")),
             qPrintable(shown.first()));
}

// A step the device does not answer (or refuses) ends its sequence: nothing is written
// after it (the save to memory, command 48, least of all), and the action's one box
// names the command, what was written before it and what was not. A command the device
// does not have is no failure of a write of settings: the others still go.
void TestHandlerGateSequences::unansweredStepEndsTheSequence_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("sent");
    // What the one box says, each a part of it.
    QTest::addColumn<QStringList>("told");
    const QStringList ejx{"5169"};
    QTest::newRow("static-pressure trim, 166 silent")
        << int(Ejx) << ejx << "SetSPTrim1"
        << "silence@166" << QStringList{"166 0140000000"} << QStringList{"(команда 166)"};
    QTest::newRow("static-pressure trim clear, 172 silent")
        << int(Ejx) << ejx << "SPTrimClear"
        << "silence@172" << QStringList{"172 02"} << QStringList{"(команда 172)"};
    QTest::newRow("current trims clear, 172 silent")
        << int(Ejx) << ejx << "ClearTrimCurent"
        << "silence@172" << QStringList{"172 03"} << QStringList{"(команда 172)"};
    QTest::newRow("current trims clear, 172 refused")
        << int(Ejx) << ejx << "ClearTrimCurent"
        << "error=64@172" << QStringList{"172 03"} << QStringList{"Команда 172"};
    QTest::newRow("static-pressure lower limit, 141 silent")
        << int(Ejx) << ejx << "SetSPLimit0"
        << "silence@141" << QStringList{"141"} << QStringList{"(команда 141)"};

    // The METRAN-150's configuration write: range (35), unit (44), damping (34).
    const QString range = QStringLiteral("35 0c42c8000000000000");
    QTest::newRow("configuration write, 35 silent")
        << int(Metran150) << QStringList{"15"} << "WriteParam"
        << "silence@35*2" << QStringList{range}
        << QStringList{"Ошибка при передаче данных! (команда 35)", "«Диапазон»: нет ответа",
                       "«Единицы измерения PV»: не отправлено после отказа",
                       "«Время демпфирования»: не отправлено после отказа", "Записано: ничего"};
    QTest::newRow("configuration write, 35 refused")
        << int(Metran150) << QStringList{"15"} << "WriteParam"
        << "error=7@35" << QStringList{range}
        << QStringList{"Команда 35", "«Диапазон»: прибор не принял",
                       "«Время демпфирования»: не отправлено после отказа", "Записано: ничего"};
    QTest::newRow("configuration write, 44 silent after the range")
        << int(Metran150) << QStringList{"15"} << "WriteParam"
        << "silence@44*2" << QStringList{range, "44 0c"}
        << QStringList{"(команда 44)", "«Единицы измерения PV»: нет ответа",
                       "«Время демпфирования»: не отправлено после отказа", "Записано: «Диапазон»"};
    QTest::newRow("configuration write, 44 unknown to the device")
        << int(Metran150) << QStringList{"15"} << "WriteParam"
        << "error=64@44" << QStringList{range, "44 0c", "34 42f00000"}
        << QStringList{"Команда 44 : Неизвестная команда",
                       "«Единицы измерения PV»: прибор не поддерживает команду",
                       "Записано: «Диапазон», «Время демпфирования»"};
    // A single write (the lower range value typed): its unanswered step is told so.
    QTest::newRow("single write, 35 silent")
        << int(Metran150) << QStringList{"15"} << "WriteOneParam"
        << "silence@35*2" << QStringList{range} << QStringList{"«Диапазон»: нет ответа", "Записано: ничего"};
    // The PX 0612/M3-H's output write: 7330, 7334, 7331, 7332, 7333, then command 6.
    QTest::newRow("output write, 131 silent")
        << int(Px0612M3H) << QStringList{"7329", "7"} << "WriteCurent"
        << "silence@131*2" << QStringList{"130 0000000000000000", "134 0000000000000000", "131 00"}
        << QStringList{"(команда 131)", "«Режим выхода»: нет ответа",
                       "«Ток при неисправности»: не отправлено после отказа",
                       "«Режим токовой петли»: не отправлено после отказа",
                       "Записано: «Токи аварии», «Пределы тока»"};
    // The 4 mA fix: the fixed mode, then its level.
    QTest::newRow("TMT82 fix, 171 silent")
        << int(Tmt82) << QStringList() << "Fix4ma"
        << "silence@171*2" << QStringList{"171 081280ee"}
        << QStringList{"(команда 171)", "«Фиксированный режим выхода»: нет ответа",
                       "«Уровень выхода»: не отправлено после отказа", "Выполнено: ничего"};
    QTest::newRow("Deltabar S fix, 173 silent")
        << int(DeltabarS) << QStringList() << "Fix4ma"
        << "silence@173*2" << QStringList{"173 009605"}
        << QStringList{"(команда 173)", "«Уровень выхода»: не отправлено после отказа"};
    QTest::newRow("Deltabar S fix, 173 refused")
        << int(DeltabarS) << QStringList() << "Fix4ma"
        << "error=64@173" << QStringList{"173 009605"}
        << QStringList{"Команда 173", "«Уровень выхода»: не отправлено после отказа"};
    // The 644's point trim: the trim mode, then the point.
    QTest::newRow("644 point trim, 145 silent")
        << int(Rosemount644) << QStringList{"8842:0000", "8846:00"} << "Adjust2points"
        << "silence@145*2" << QStringList{"145 0001"}
        << QStringList{"(команда 145)", "«Нижняя точка подстройки»: не отправлено после отказа"};
}

void TestHandlerGateSequences::unansweredStepEndsTheSequence()
{
    QFETCH(int, address);
    QFETCH(QStringList, reads);
    QFETCH(QString, step);
    QFETCH(QString, fault);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, told);
    readDevice(address, reads);
    QVERIFY(m_sim->control(QStringLiteral("clear")));
    QVERIFY(m_sim->control(QStringLiteral("fault ") + fault));
    HartHandler *e = m_engine.get();
    if (step == QLatin1String("SetSPTrim1")) {
        e->flag_SetSPTrim1 = 1;
    } else if (step == QLatin1String("SPTrimClear")) {
        e->flag_SPTrimClear = 1;
    } else if (step == QLatin1String("ClearTrimCurent")) {
        e->flag_ClearTrimCurent = 1;
    } else if (step == QLatin1String("SetSPLimit0")) {
        e->flag_SetSPLimit0 = 1;
    } else if (step == QLatin1String("WriteParam")) {
        e->flag_WriteParam = 1;
    } else if (step == QLatin1String("WriteCurent")) {
        e->flag_WriteCurent = 1;
    } else if (step == QLatin1String("WriteOneParam")) {
        e->WriteOneParamAction(1, 0.0, 1);
    } else if (step == QLatin1String("Fix4ma")) {
        e->flag_4maStarted = 1;
        e->flag_Fix4ma = 1;
    } else if (step == QLatin1String("Adjust2points")) {
        // The lower point, well inside the device's trim window.
        e->adjustArg = 1.0f;
        e->trimPointArg = 1;
        e->twoPointStage = 1;
        e->flag_Adjust2points = 1;
    }
    clearMessages();
    QCOMPARE(passAndItsRead(), sent);
    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    for (const QString &part : told)
        QVERIFY2(shown.first().contains(part), qPrintable(part + QLatin1String(" not in: ") + shown.first()));
}

void TestHandlerGateSequences::storeParam(quint64 edited, float damping, uchar wtd)
{
    // Two wires, cold junction mode 7 at 33.0 degrees, PV code 5, unit 32: no row shows them.
    m_engine->WriteParamAction(1.0f, 2.0f, damping, wtd, 0, 4.0f, 5, 32, 7.0f, 8.0f, 9.0f, 10.0f, 5, 1, 33.0f,
                               7, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f, 18.0f, 19, 20, 21, 22, 23, 24, 25,
                               26, 27.0f, 28.0f, 29.0f, 30.0f, 31.0f, 32.0f, 33.0f, 34.0f, 35.0f, 36, 37.0f,
                               38.0f, 39, 40, 41.0f, 42, 43, edited);
}

void TestHandlerGateSequences::chooseAndRead(int address)
{
    m_engine->onRePollDevAction(address, false);
    onWorker([&] { m_engine->runPass(); });
    QVERIFY(!m_engine->linkSettings()->repollRequest.load());
}

// Only the sensor type edited on a PX 0612/M3-H: the type's code goes with the device's
// wiring, and the device's cold-junction mode and temperature go back as the device has
// them (or not at all), never values of rows the user did not edit.
void TestHandlerGateSequences::sensorTypeEditWritesOnlyItself()
{
    // The device's own sensor: code 14 on three wires, connection 1, cold junction mode 2
    // at 21.5.
    onWorker([&] {
        HartDeviceRecord *r = m_engine->record();
        r->setAddress(uchar(Px0612M3H));
        m_engine->transaction(0, r, QByteArray());
        m_engine->linkSettings()->longAddress = 1;
        m_engine->transaction(31, r, QByteArray::fromHex("0480000e03"));
        m_engine->transaction(31, r, QByteArray::fromHex("04820001"));
        m_engine->transaction(31, r, QByteArray::fromHex("04830002"));
        m_engine->transaction(31, r,
                              QByteArray::fromHex("048400"
                                                  "20"
                                                  "41ac0000"));
        m_engine->linkSettings()->longAddress = 0;
    });
    chooseAndRead(Px0612M3H);
    storeParam(quint64(1) << 3, 3.0f, 0); // Pt100: the in-house code 1
    clearMessages();
    const int before = m_sim->requests().size();
    onWorker([&] { m_engine->runPass(); });
    const QStringList sent = requestsSince(before).filter(QRegularExpression(QStringLiteral("^31 ")));
    QVERIFY2(sent.contains(QStringLiteral("31 0480000103")), qPrintable(sent.join('|')));
    for (const QString &frame : sent) {
        if (frame.startsWith(QStringLiteral("31 0483")))
            QCOMPARE(frame, QStringLiteral("31 04830002"));
        if (frame.startsWith(QStringLiteral("31 0484")))
            QCOMPARE(frame, QStringLiteral("31 048400"
                                           "20"
                                           "41ac0000"));
        if (frame.startsWith(QStringLiteral("31 0482")))
            QCOMPARE(frame, QStringLiteral("31 04820001"));
    }
    const QStringList shown = messages();
    QVERIFY2(!shown.join('|').contains(QStringLiteral("не прочитан")), qPrintable(shown.join('|')));
}

// A KRT 0612/M2-H's sensor type needs its wiring to lay its scheme: with the wiring
// neither edited nor read as one, nothing of the type goes (its class no more than its scheme),
// and the message asks for the wiring; with the wiring edited both go.
void TestHandlerGateSequences::editAskingForAValueSendsNoneOfItself_data()
{
    QTest::addColumn<quint64>("edited");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("asked");
    // Pt100 (type 0): class 2; two wires give scheme 7.
    QTest::newRow("type alone") << (quint64(1) << 3) << QStringList() << true;
    QTest::newRow("type and wiring") << (quint64(1) << 3 | quint64(1) << 4)
                                     << QStringList{"139 02", "126 0407"} << false;
}

void TestHandlerGateSequences::editAskingForAValueSendsNoneOfItself()
{
    QFETCH(quint64, edited);
    QFETCH(QStringList, sent);
    QFETCH(bool, asked);
    chooseAndRead(Krt0612M2H);
    {
        const HartDeviceRecord r = m_engine->stored(HartHandler::StoreParam);
        QVERIFY(r.given(RECORD_FIELD(sensorType)));
        QCOMPARE(int(r.sensorWires), 0);
    }
    storeParam(edited, 3.0f, 0);
    clearMessages();
    QStringList typeFrames;
    for (const QString &frame : passAndItsRead()) {
        if (frame.startsWith(QStringLiteral("139 ")))
            typeFrames << frame.left(6);
        else if (frame.startsWith(QStringLiteral("126 04")))
            typeFrames << frame;
    }
    QCOMPARE(typeFrames, sent);
    const QString said = messages().join(QLatin1Char('|'));
    QCOMPARE(said.contains(QStringLiteral("«Тип датчика»: введите также «Схема подключения»")), asked);
}

// A device that keeps its damping of 120 s: the write of 3 goes, the read after it shows
// 120, one message says so, and a later write with nothing edited sends nothing of the 3.
void TestHandlerGateSequences::choiceEndsWithItsWrite()
{
    chooseAndRead(FixedDamping);
    storeParam(quint64(1) << 2, 3.0f, 0);
    clearMessages();
    int before = m_sim->requests().size();
    onWorker([&] {
        m_engine->runPass(); // the write
        m_engine->runPass(); // the read after it
    });
    QVERIFY2(requestsSince(before).contains(QStringLiteral("34 40400000")),
             qPrintable(requestsSince(before).join('|')));
    const QStringList shown = messages();
    QCOMPARE(shown.filter(QStringLiteral("записано")).size(), 1);
    QVERIFY2(
        shown.join('|').contains(QStringLiteral("«Время демпфирования»: записано 3, прибор сообщает 120")),
        qPrintable(shown.join('|')));
    // What the page is filled with: the device's value, no choice left.
    const HartDeviceRecord shownRecord = m_engine->stored(HartHandler::StoreParam);
    const float damping = shownRecord.damping;
    QCOMPARE(damping, 120.0f);
    QVERIFY(!shownRecord.chosen(RECORD_FIELD(damping)));

    storeParam(0, 3.0f, 0);
    clearMessages();
    before = m_sim->requests().size();
    onWorker([&] {
        m_engine->runPass();
        m_engine->runPass();
    });
    const QStringList again = requestsSince(before);
    QVERIFY2(!again.contains(QStringLiteral("34 40400000")), qPrintable(again.join('|')));
    QVERIFY2(again.contains(QStringLiteral("34 42f00000")), qPrintable(again.join('|')));
    QCOMPARE(messages().filter(QStringLiteral("записано")).size(), 0);
}

// The loop-current page asks command 60 every pass; a device that refuses it gets "-" on
// the page and one message, told again only once the view was off.
void TestHandlerGateSequences::refusedPeriodicReadTellsOnce()
{
    readDevice(Lp3051C, {"3"});
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@60")));
    QSignalSpy view(m_engine.get(), &HartHandler::hartRead_PV_Iout);
    m_engine->flag_OutCurrent_View = 1;
    clearMessages();
    const int before = m_sim->requests().size();
    onWorker([&] {
        for (int i = 0; i < 3; ++i)
            m_engine->runPass();
    });
    QVERIFY(requestsSince(before).filter(QRegularExpression(QStringLiteral("^60 "))).size() >= 3);
    QCOMPARE(messages().size(), 1);
    QVERIFY2(messages().first().contains(QStringLiteral("Команда 60")), qPrintable(messages().first()));
    // Every pass still reaches the page (it is not left waiting), with no level.
    QTRY_COMPARE_WITH_TIMEOUT(view.count(), 3, 10000);
    for (const QList<QVariant> &args : view)
        QVERIFY(std::isnan(args.at(0).toFloat()));
    QCOMPARE(int(m_engine->flag_OutCurrent_View), 1);
    // The view closed for a pass and opened again: the reason is told once more.
    m_engine->flag_OutCurrent_View = 0;
    onWorker([&] { m_engine->runPass(); });
    m_engine->flag_OutCurrent_View = 1;
    onWorker([&] {
        m_engine->runPass();
        m_engine->runPass();
    });
    QCOMPARE(messages().size(), 2);
    // With 60 answered again the level comes back.
    QVERIFY(m_sim->control(QStringLiteral("clear")));
    view.clear();
    onWorker([&] { m_engine->runPass(); });
    QTRY_COMPARE_WITH_TIMEOUT(view.count(), 1, 10000);
    QVERIFY(std::isfinite(view.first().at(0).toFloat()));
    QCOMPARE(messages().size(), 2);
}

// An output write of a PX 0612/M3-H whose alarm mask the device does not keep (it reads
// back 0): the line names the mask's rows; with a command of the write refused as well,
// the refusal and that line make one box, shown after the read that follows the write.
void TestHandlerGateSequences::outputWriteAndItsReadMakeOneBox_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("lines");
    const QString mask =
        QStringLiteral("«Маска сигнализации аналогового выхода»: записано 5, прибор сообщает 0");
    QTest::newRow("taken") << QString() << QStringList{mask};
    QTest::newRow("address write refused")
        << QStringLiteral("fault error=64@6") << QStringList{QStringLiteral("Команда 6 :"), mask};
}

void TestHandlerGateSequences::outputWriteAndItsReadMakeOneBox()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, lines);
    chooseAndRead(Px0612M3H);
    if (!fault.isEmpty())
        QVERIFY(m_sim->control(fault));
    // Only the alarm mask edited (the eighth value, 5): bits "electronics error" and "out of limits".
    m_engine->WriteCurentAction(21.0f, 3.8f, 22.0f, 3.6f, 1, 0.0f, 0, 5, 0, 0, 0, 0, 50.0f, 1.0f, 0.0f, 0.0f,
                                0, 0, 0, 0, 50.0f, 1.0f, 0.0f, 0, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0,
                                0, quint64(1) << 7);
    clearMessages();
    const int before = m_sim->requests().size();
    onWorker([&] { m_engine->runPass(); }); // the write
    QVERIFY2(messages().isEmpty(), qPrintable(messages().join('|')));
    onWorker([&] { m_engine->runPass(); }); // the read after it
    QVERIFY2(requestsSince(before).contains(QStringLiteral("133 05")),
             qPrintable(requestsSince(before).join('|')));
    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    for (const QString &line : lines)
        QVERIFY2(shown.first().contains(line), qPrintable(shown.first()));
}

// The PV simulation of a device outside the DAV families: on and off carry the value
// typed; leaving it switches the simulation off (command 161 with mode 0) without a value
// of the user's, and is no unknown mode.
void TestHandlerGateSequences::pvSimulationModes_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("frame");
    QTest::newRow("on") << 12.5f << 1 << QStringLiteral("161 0141480000");
    QTest::newRow("off") << 3.0f << 0 << QStringLiteral("161 0040400000");
    QTest::newRow("leave") << 0.0f << 2 << QStringLiteral("161 0000000000");
}

void TestHandlerGateSequences::pvSimulationModes()
{
    QFETCH(float, value);
    QFETCH(int, mode);
    QFETCH(QString, frame);
    chooseAndRead(Generic);
    m_engine->SimulPVDeviceAction(value, uchar(mode));
    clearMessages();
    const int before = m_sim->requests().size();
    onWorker([&] { m_engine->runPass(); });
    const QStringList sent = requestsSince(before);
    QCOMPARE(sent.filter(QRegularExpression(QStringLiteral("^161 "))), QStringList{frame});
    QVERIFY2(!messages().join('|').contains(QStringLiteral("Неизвестный режим имитации")),
             qPrintable(messages().join('|')));
}

QTEST_GUILESS_MAIN(TestHandlerGateSequences)
#include "tst_handler_gate_sequences.moc"

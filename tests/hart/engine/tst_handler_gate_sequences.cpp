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

// Simulated devices by polling address.
enum Address { Generic = 0, Ejx = 1, Lp3051C = 2, Metran150 = 3, Px0612M3H = 4 };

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

private:
    // Command 0 and the reads of the device at `address`, as the device answers them.
    void readDevice(int address, const QStringList &reads);
    // A repeat right after itself is the engine's retry on a loaded machine.
    QStringList requestsSince(int from) const { return framesSince(from, false, true); }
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
    QVERIFY(startSim(args, kScale, false));
}

void TestHandlerGateSequences::cleanupTestCase()
{
    stopSim();
}

void TestHandlerGateSequences::init()
{
    m_engine.reset(new HartHandler);
    QVERIFY(m_engine->link()->isBound());
}

void TestHandlerGateSequences::cleanup()
{
    m_engine.reset();
    QVERIFY(m_sim->control(QStringLiteral("clear")));
    clearMessages();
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
        {"4 mA fix, 3051C LP: level of command 70",
         Lp3051C,
         {"3", "70:01"},
         70,
         "Fix4ma",
         0.0,
         {"66 013940800000", "60 0100"},
         "Нижний уровень выхода"},
        {"4 mA fix, 3051C LP: unit of command 3",
         Lp3051C,
         {"3", "70:01"},
         3,
         "Fix4ma",
         0.0,
         {"66 013940800000", "60 0100"},
         "Единицы измерения TV"},
        {"4 mA fix, output kind", Generic, {"128"}, 128, "Fix4ma", 0.0, {"40 40800000"}, "Тип выхода"},
        {"4 mA trim, 3051C LP: unit of command 3",
         Lp3051C,
         {"3"},
         3,
         "Trim4ma",
         4.02,
         {"67 01394080a3d7", "66 01397fa00000"},
         "Единицы измерения TV"},
        {"fixed current, 3051C LP in volts: unit of command 70",
         Lp3051C,
         {"3", "70:01"},
         70,
         "FixCurrent",
         4.02,
         {},
         "Единицы уровня выхода"},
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
    const int before = m_sim->requests().size();
    onWorker([&] { e->runPass(); });
    QCOMPARE(requestsSince(before), sent);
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
    onWorker([&] { e->runPass(); });
    QCOMPARE(requestsSince(before).filter(QRegularExpression(QStringLiteral("^35 "))), QStringList());
    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QStringLiteral("введите также «Единицы измерения PV»")),
             qPrintable(shown.first()));
    QVERIFY2(!shown.first().contains(QStringLiteral("не прочитан")), qPrintable(shown.first()));
}

void TestHandlerGateSequences::refusalsOfOneActionMakeOneBox()
{
    readDevice(Ejx, {});
    // Both commands of the trim clearing are refused by the device.
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@172")));
    QVERIFY(m_sim->control(QStringLiteral("fault error=64@48")));
    m_engine->flag_ClearTrimCurent = 1;
    clearMessages();
    const int before = m_sim->requests().size();
    onWorker([&] { m_engine->runPass(); });
    QCOMPARE(requestsSince(before), (QStringList{"172 03", "48"}));
    const QStringList shown = messages();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QStringLiteral("Команда 172")) &&
                 shown.first().contains(QStringLiteral("Команда 48")),
             qPrintable(shown.first()));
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

QTEST_GUILESS_MAIN(TestHandlerGateSequences)
#include "tst_handler_gate_sequences.moc"

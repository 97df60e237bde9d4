// Every way of leaving the program (the back button on the last page, the window's close,
// a terminate request as the workstation sends it) ends what was begun on the device
// before the link closes: the program's window with its running engine against hart-sim,
// a step left open on a device, the program left; then the frames the device received,
// the one message that told it, and the device's status read by a fresh engine after the
// program ended.

#include "hart/engine/EngineSimRig.h"

#include "framework/Timing.h"
#include "hart/engine/HartHandler.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/TabHandler.h"
#include "framework/TerminationSignal.h"
#include "support/TestSupport.h"

#include <QMutex>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace NavuHart;

namespace {

const double kScale = 0.03;

enum Address { Px0612M3H = 0, VeyaTm2Ex = 6 };

// The program's log lines (the ending's message is written there as the window goes).
QMutex g_logLock;
QStringList g_log;
QtMessageHandler g_previous = nullptr;

void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker lock(&g_logLock);
        g_log << text;
    }
    if (g_previous)
        g_previous(type, context, text);
}

} // namespace

class TstLeaving : public EngineSimRig {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void leavingWhile_data();
    void leavingWhile();
};

void TstLeaving::initTestCase()
{
    g_previous = qInstallMessageHandler(recordLog);
    QVERIFY(startSim({QStringLiteral("--device"), QStringLiteral("0:7:E4D5:000400"),
                      QStringLiteral("--device"), QStringLiteral("6:7:E332:000406")},
                     kScale, false));
}

void TstLeaving::cleanupTestCase()
{
    stopSim();
    qInstallMessageHandler(g_previous);
}

void TstLeaving::leavingWhile_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("address");
    // The frame of the step the device took, its ending, and what the message tells.
    QTest::addColumn<QString>("stepFrame");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("told");
    const QString release = "40 " + floatHex(0.0f);
    struct Step {
        const char *name;
        int address;
        QString frame;
        QString ending;
        const char *told;
    };
    const Step steps[] = {
        {"fixed current", Px0612M3H, "40 " + floatHex(12.0f), release,
         "завершено: Фиксированный ток (выход прибора освобождён)"},
        {"PV simulation", Px0612M3H, "161 01" + floatHex(12.5f), "161 00" + floatHex(12.5f),
         "завершено: Имитация PV"},
        {"status simulation", Px0612M3H, "31 020f0401", "31 020e00", "завершено: Имитация статуса"},
        {"relay test", VeyaTm2Ex, "135 01", "135 fa", "завершено: Тест реле"},
        {"trim stage", Px0612M3H, "40 " + floatHex(4.0f), release,
         "завершено: Подстройка тока 4 мА (выход прибора освобождён)"},
    };
    for (const char *way : {"back button", "window close", "terminate request"}) {
        for (const Step &step : steps) {
            QTest::addRow("%s, %s", way, step.name)
                << QString::fromLatin1(way) << QString::fromLatin1(step.name) << step.address << step.frame
                << step.ending << QString::fromUtf8(step.told);
        }
    }
}

void TstLeaving::leavingWhile()
{
    QFETCH(QString, way);
    QFETCH(QString, step);
    QFETCH(int, address);
    QFETCH(QString, stepFrame);
    QFETCH(QString, ending);
    QFETCH(QString, told);
    {
        QMutexLocker lock(&g_logLock);
        g_log.clear();
    }
    auto window = std::make_unique<MainMenu>();
    HartHandler *e = HartHandler::instance();
    QVERIFY(e);
    const int chosenAt = m_sim->requests().size();
    e->onRePollDevAction(address, false);
    QTRY_VERIFY_WITH_TIMEOUT(framesTo(address, chosenAt).contains(QStringLiteral("15")), 30000);
    // Its read has ended (the page's buttons are locked until then).
    const unsigned read = e->passesDone();
    QTRY_VERIFY_WITH_TIMEOUT(e->passesDone() >= read + 1, 30000);

    // The step, as its page asks for it; the device takes it.
    if (step == QLatin1String("fixed current"))
        e->onBtnFixCurrentAction(12.0f);
    else if (step == QLatin1String("PV simulation"))
        e->SimulPVDeviceAction(12.5f, 1);
    else if (step == QLatin1String("status simulation"))
        e->SimulStatusDeviceAction(4, 1);
    else if (step == QLatin1String("relay test"))
        e->TestRelayAction(1);
    else if (step == QLatin1String("trim stage"))
        e->onBtnAdjust4maCurrentAction(4.0f);
    QTRY_VERIFY_WITH_TIMEOUT(framesTo(address, chosenAt).contains(stepFrame), 30000);
    const unsigned passes = e->passesDone();
    QTRY_VERIFY_WITH_TIMEOUT(e->passesDone() >= passes + 1, 30000);

    // Left.
    const int leftAt = m_sim->requests().size();
    QSignalSpy closed(window.get(), &MainMenu::signalClosed);
    if (way == QLatin1String("back button")) {
        TabHandler::instance()->onBackButtonPressed();
    } else if (way == QLatin1String("window close")) {
        window->close();
    } else {
        MainMenu *w = window.get();
        QVERIFY(TerminationSignal::install(w, [w] { w->close(); }));
        std::raise(SIGTERM);
    }
    QTRY_VERIFY_WITH_TIMEOUT(closed.count() == 1, 60000);
    window.reset();

    // The device received its ending and nothing else, and one message told it.
    QCOMPARE(framesTo(address, leftAt), QStringList{ending});
    QStringList log;
    {
        QMutexLocker lock(&g_logLock);
        log = g_log.filter(QStringLiteral("Работа с прибором завершена"));
    }
    QVERIFY2(log.size() == 1 && log.first().contains(told), qPrintable(log.join(QLatin1String(" | "))));

    // After the program ended, the device neither simulates nor holds its output fixed.
    QVERIFY(startEngine());
    const int readAt = m_sim->requests().size();
    pass([&] { m_engine->onRePollDevAction(address, false); });
    pass([&] { m_engine->flag_values_and_statuses = 1; });
    m_engine->flag_values_and_statuses = 0;
    QCOMPARE(lastStatusBit(address, readAt, SimulationActive), 0);
    QCOMPARE(lastStatusBit(address, readAt, LoopCurrentFixed), 0);
    QVERIFY(endEngine());
}

QTEST_MAIN(TstLeaving)
#include "tst_leaving.moc"

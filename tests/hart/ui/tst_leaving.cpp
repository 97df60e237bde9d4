// Every way of leaving the program (the back button on the last page, the window's close,
// a terminate request as the workstation sends it, Ctrl+C, Ctrl+\ or a closed terminal) ends
// what was begun on the device before the link closes: the program's window with its running
// engine against hart-sim, a step left open on a device, the program left; then the frames the
// device received, the one message that told it, and the device's status read by a fresh
// engine after the program ended.

#include "hart/engine/EngineSimRig.h"

#include "framework/TerminationSignal.h"
#include "framework/Timing.h"
#include "hart/engine/HartHandler.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/Tab.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "support/TestSupport.h"

#include <QMutex>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace NavuHart;

namespace {

const double kScale = 0.03;

enum Address { Px0612M3H = 0, VeyaTm2Ex = 6, Tmt82 = 7, Multidrop = 9 };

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
    void terminateRequestEndsWithinItsBound();

private:
    HartHandler *openOn(int address, std::unique_ptr<MainMenu> &window, int &chosenAt);
};

// The program's window with its log emptied, the device at the address chosen and its first
// read ended (the page's buttons are locked until then); the device's frames from chosenAt on
// are the case's. Null when any of it does not come.
HartHandler *TstLeaving::openOn(int address, std::unique_ptr<MainMenu> &window, int &chosenAt)
{
    {
        QMutexLocker lock(&g_logLock);
        g_log.clear();
    }
    window = std::make_unique<MainMenu>();
    HartHandler *e = HartHandler::instance();
    if (!e)
        return nullptr;
    const int from = m_sim->requests().size();
    chosenAt = from;
    e->onRePollDevAction(address, false);
    if (!QTest::qWaitFor([&] { return framesTo(address, from).contains(QStringLiteral("15")); }, 30000))
        return nullptr;
    const unsigned read = e->passesDone();
    if (!QTest::qWaitFor([&] { return e->passesDone() >= read + 1; }, 30000))
        return nullptr;
    return e;
}

void TstLeaving::initTestCase()
{
    g_previous = qInstallMessageHandler(recordLog);
    // As a program started in a terminal has them.
    TestSupport::defaultTerminalSignals();
    QVERIFY(startSim({QStringLiteral("--device"), QStringLiteral("0:7:E4D5:000400"),
                      QStringLiteral("--device"), QStringLiteral("6:7:E332:000406"),
                      QStringLiteral("--device"), QStringLiteral("7:7:11CC:000407"),
                      QStringLiteral("--device"), QStringLiteral("9:7:3E03:000409"),
                      QStringLiteral("--multidrop-fixed"), QStringLiteral("9")},
                     kScale, false));
    // The TMT82's loop current signals (command 6 with loop-current mode 1), as at address 0.
    QVERIFY(startEngine());
    pass([&] { m_engine->onRePollDevAction(Tmt82, false); });
    bool taken = false;
    onWorker([&] { taken = m_engine->transaction(6, m_engine->record(), QByteArray::fromHex("0701")); });
    QVERIFY(taken);
    QVERIFY(endEngine());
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
    QTest::addColumn<QStringList>("ending");
    QTest::addColumn<QString>("told");
    const QString release = "40 " + floatHex(0.0f);
    struct Step {
        const char *name;
        int address;
        QString frame;
        QStringList ending;
        const char *told;
    };
    const Step steps[] = {
        {"fixed current",
         Px0612M3H,
         "40 " + floatHex(12.0f),
         {release},
         "завершено: Фиксированный ток (выход прибора освобождён)"},
        {"PV simulation",
         Px0612M3H,
         "161 01" + floatHex(12.5f),
         {"161 00" + floatHex(12.5f)},
         "завершено: Имитация PV"},
        {"status simulation", Px0612M3H, "31 020f0401", {"31 020e00"}, "завершено: Имитация статуса"},
        {"relay test", VeyaTm2Ex, "135 01", {"135 fa"}, "завершено: Тест реле"},
        {"trim stage",
         Px0612M3H,
         "40 " + floatHex(4.0f),
         {release},
         "завершено: Подстройка тока 4 мА (выход прибора освобождён)"},
        // The TMT82's trim leaves its own fixed mode; the fix by 40 before it stays until 40 0.
        {"fixed current, then a 4 mA trim",
         Tmt82,
         "171 081280ec",
         {release},
         "завершено: Фиксированный ток (выход прибора освобождён)"},
        // The release, unanswered twice after another device was chosen, is sent a third
        // time by the exit that comes meanwhile.
        {"ending failing",
         Px0612M3H,
         "40 " + floatHex(0.0f),
         {release, release, release},
         "завершено: Фиксированный ток (выход прибора освобождён)"},
        // A multidrop device's held current is no fixed output: nothing to end or tell.
        {"multidrop", Multidrop, "15", {}, ""},
    };
    for (const char *way : {"back button", "window close", "SIGTERM"}) {
        for (const Step &step : steps) {
            QTest::addRow("%s, %s", way, step.name)
                << QString::fromLatin1(way) << QString::fromLatin1(step.name) << step.address << step.frame
                << step.ending << QString::fromUtf8(step.told);
        }
    }
    // The terminal's requests end as the workstation's does: an output left fixed is released.
    for (const char *way : {"SIGINT", "SIGQUIT", "SIGHUP"}) {
        const Step &step = steps[0];
        QTest::addRow("%s, %s", way, step.name)
            << QString::fromLatin1(way) << QString::fromLatin1(step.name) << step.address << step.frame
            << step.ending << QString::fromUtf8(step.told);
    }
}

void TstLeaving::leavingWhile()
{
    QFETCH(QString, way);
    QFETCH(QString, step);
    QFETCH(int, address);
    QFETCH(QString, stepFrame);
    QFETCH(QStringList, ending);
    QFETCH(QString, told);
    std::unique_ptr<MainMenu> window;
    int chosenAt = 0;
    HartHandler *e = openOn(address, window, chosenAt);
    QVERIFY(e);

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
    else if (step.startsWith(QLatin1String("fixed current, then")) || step == QLatin1String("ending failing"))
        e->onBtnFixCurrentAction(12.0f);
    if (step.startsWith(QLatin1String("fixed current, then"))) {
        QTRY_VERIFY_WITH_TIMEOUT(framesTo(address, chosenAt).contains("40 " + floatHex(12.0f)), 30000);
        e->onBtnAdjust4maCurrentAction(4.0f);
        QTRY_VERIFY_WITH_TIMEOUT(e->flag_4maFixed.load() != 0, 30000);
        e->onBtnAdjust4maCurrentAction(4.02f);
    }
    int leftAt = m_sim->requests().size();
    if (step == QLatin1String("ending failing")) {
        // Fixed, then another device chosen while its release gets no answer: the exit
        // comes as the release fails.
        QTRY_VERIFY_WITH_TIMEOUT(framesTo(address, chosenAt).contains("40 " + floatHex(12.0f)), 30000);
        QVERIFY(m_sim->control(QStringLiteral("fault silence@40*2")));
        leftAt = m_sim->requests().size();
        // Chosen on the search page, which covers the window until the new device's read.
        Tab::requestLocked([&] { e->onRePollDevAction(VeyaTm2Ex, false); });
        QVERIFY(Tab::isExchangeLocked());
    }
    QTRY_VERIFY_WITH_TIMEOUT(framesTo(address, chosenAt).contains(stepFrame), 30000);
    if (step != QLatin1String("ending failing")) {
        const unsigned passes = e->passesDone();
        QTRY_VERIFY_WITH_TIMEOUT(e->passesDone() >= passes + 1, 30000);
        leftAt = m_sim->requests().size();
    }

    // Left.
    QSignalSpy closed(window.get(), &MainMenu::signalClosed);
    const int request = TestSupport::terminateSignal(way);
    const bool terminated = request != 0;
    if (way == QLatin1String("back button")) {
        TabHandler::instance()->onBackButtonPressed();
    } else if (way == QLatin1String("window close")) {
        window->close();
    } else {
        MainMenu *w = window.get();
        QVERIFY(TerminationSignal::install(w, [w] { w->close(); }));
        std::raise(request);
        // Asked again while the endings run (Ctrl+C pressed twice, the workstation's request
        // after the terminal's): they go on as they were.
        if (!ending.isEmpty() && QTest::qWaitFor([&] { return e->leaving() || closed.count() > 0; }, 30000) &&
            e->leaving())
            std::raise(request);
    }
    // The user who closed it reads the message in a box the window waits for; a terminate
    // request waits for nobody.
    if (!terminated && !told.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(window->leavingBox() && window->leavingBox()->isShown(), 60000);
        QVERIFY2(window->leavingBox()->text().contains(told), qPrintable(window->leavingBox()->text()));
        // All ended: an information, not an error.
        QCOMPARE(int(window->leavingBox()->kind()), 0);
        QTest::qWait(200);
        QCOMPARE(closed.count(), 0);
        // Nothing lies over the box: the key goes to its "Ок" at once.
        QCOMPARE(ScreenLocker::top(), static_cast<ScreenLocker *>(window->leavingBox()));
        QVERIFY(!Tab::isExchangeLocked());
        QTest::keyClick(window.get(), Qt::Key_Return);
    }
    // A request read after the window closed closes it once more (in the program the first close
    // ends the loop; here none ends): the device's frames below show that it changed nothing.
    QTRY_VERIFY_WITH_TIMEOUT(terminated ? closed.count() >= 1 : closed.count() == 1, 60000);
    if (terminated || told.isEmpty())
        QVERIFY(!window->leavingBox());
    window.reset();

    // The device received its ending and nothing else, and one message told it.
    QCOMPARE(framesTo(address, leftAt), ending);
    QStringList log;
    {
        QMutexLocker lock(&g_logLock);
        log = g_log.filter(QStringLiteral("Работа с прибором завершена"));
    }
    if (told.isEmpty())
        QVERIFY2(log.isEmpty(), qPrintable(log.join(QLatin1String(" | "))));
    else
        QVERIFY2(log.size() == 1 && log.first().contains(told) &&
                     !log.first().contains(QStringLiteral("не завершено")),
                 qPrintable(log.join(QLatin1String(" | "))));
    if (step == QLatin1String("multidrop"))
        return;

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

// A terminate request waits for no device: with three states left on a device that answers
// nothing (each release two unanswered attempts), the program ends once its bound is
// over, without the rest, and tells each state not ended.
void TstLeaving::terminateRequestEndsWithinItsBound()
{
    std::unique_ptr<MainMenu> window;
    int chosenAt = 0;
    HartHandler *e = openOn(Px0612M3H, window, chosenAt);
    QVERIFY(e);
    e->onBtnFixCurrentAction(12.0f);
    e->SimulPVDeviceAction(12.5f, 1);
    e->SimulStatusDeviceAction(4, 1);
    QTRY_VERIFY_WITH_TIMEOUT(framesTo(Px0612M3H, chosenAt).contains(QStringLiteral("31 020f0401")), 30000);
    const unsigned passes = e->passesDone();
    QTRY_VERIFY_WITH_TIMEOUT(e->passesDone() >= passes + 1, 30000);
    QVERIFY(m_sim->control(QStringLiteral("fault silence")));
    const int leftAt = m_sim->requests().size();

    QSignalSpy closed(window.get(), &MainMenu::signalClosed);
    MainMenu *w = window.get();
    QVERIFY(TerminationSignal::install(w, [w] { w->close(); }));
    std::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(closed.count() == 1, 60000);
    QVERIFY(!window->leavingBox());
    window.reset();
    QVERIFY(m_sim->control(QStringLiteral("clear")));
    QVERIFY(m_sim->control(QStringLiteral("release")));

    QStringList log;
    {
        QMutexLocker lock(&g_logLock);
        log = g_log.filter(QStringLiteral("Работа с прибором завершена"));
    }
    QVERIFY2(log.size() == 1, qPrintable(log.join(QLatin1String(" | "))));
    // Each state's line says what its command did on the wire, as the device received it: one
    // that went out (cut by the bound or not) got no answer, one the bound came before was not
    // sent.
    const QStringList received = framesTo(Px0612M3H, leftAt);
    const struct {
        const char *state;
        const char *command;
    } states[] = {{"Фиксированный ток", "40"}, {"Имитация PV", "161"}, {"Имитация статуса", "31"}};
    for (const auto &state : states) {
        const QString command = QString::fromLatin1(state.command);
        const bool sent = !received.filter(QRegularExpression(QStringLiteral("^%1 ").arg(command))).isEmpty();
        const QString line = QStringLiteral("не завершено: %1 (команда %2 %3)")
                                 .arg(QString::fromUtf8(state.state), command,
                                      sent ? QStringLiteral("без ответа") : QStringLiteral("не отправлена"));
        QVERIFY2(log.first().contains(line), qPrintable(line + QLatin1String(" | ") + log.first()));
    }
    // The first went out: the bound ended the others, not the first's wait.
    QVERIFY2(!received.filter(QRegularExpression(QStringLiteral("^40 "))).isEmpty(),
             qPrintable(received.join(',')));
}

QTEST_MAIN(TstLeaving)
#include "tst_leaving.moc"

// The device search page's sweep: "Поиск" pressed on the page of the real program
// (relay and engine) until the page reports the sweep over, against hart-sim with a
// device at each of the polling addresses 0 to 16, compared with the same command-0
// transactions to addresses 0 to 15 sent by a bare UDP client plus the one designed
// wait of a sweep (the engine's pause before its next pass picks up the press).
// Then the engine's sweep of all 17 polling addresses with devices at 0, 5 and 15 only,
// hart-sim answering every empty address at once without a frame as the workstation
// does, and a device chosen while that sweep is on an empty address: the time until
// the chosen device has been read and the screen is released.
//
// Usage: bench_hart_search [rounds]   (default 5, medians)

#include "bench/BenchReport.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartHandler.h"
#include "hart/pages/PageRegistration.h"
#include "hart/pages/TabHartSearch.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/HButton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QUdpSocket>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace NavuHart;

namespace {

constexpr int SweptAddresses = 16;

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

constexpr int PollingAddresses = 17;
const int populated[] = {0, 5, 15};

bool startSimulator(QProcess &sim, quint16 port, quint16 peer, bool allPopulated = true)
{
    QStringList args{QStringLiteral("--port"), QString::number(port), QStringLiteral("--peer"),
                     QString::number(peer)};
    QList<int> addresses;
    if (allPopulated) {
        for (int address = 0; address <= SweptAddresses; ++address)
            addresses << address;
    } else {
        args << QStringLiteral("--absent") << QStringLiteral("empty");
        for (int address : populated)
            addresses << address;
    }
    for (int address : addresses)
        args << QStringLiteral("--device")
             << QStringLiteral("%1:7:1234:0000%2").arg(address).arg(address, 2, 16, QChar('0'));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NAVU_TIME_SCALE"), QStringLiteral("1"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    sim.setProcessEnvironment(env);
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(NAVU_BIN_DIR "/hart-sim"), args);
    if (!sim.waitForStarted(5000))
        return false;
    QElapsedTimer t;
    t.start();
    while (!sim.canReadLine() && t.elapsed() < 5000)
        sim.waitForReadyRead(50);
    return sim.readLine().startsWith("ready");
}

// Milliseconds of command 0 to each swept address by a bare client; -1 when an answer is missing.
double bareSweep(quint16 ownPort, quint16 simPort)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::LocalHost), ownPort))
        return -1;
    QElapsedTimer t;
    t.start();
    for (int address = 0; address < SweptAddresses; ++address) {
        const char frame[] = {2, char(0x80 | address), 0, 0, char(2 ^ 0x80 ^ address)};
        const QByteArray request = QByteArray(1, char(6)) + QByteArray(10, char(0xFF)) +
                                   QByteArray(frame, 5) + QByteArray(2, char(0xFF));
        socket.writeDatagram(request, QHostAddress(QHostAddress::LocalHost), simPort);
        if (!socket.waitForReadyRead(5000))
            return -1;
        while (socket.hasPendingDatagrams()) {
            QByteArray answer(int(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(answer.data(), answer.size());
        }
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// Milliseconds from the press of "Поиск" until the page ends the sweep; -1 on time-out.
double pageSweep(TabHartSearch *page)
{
    QElapsedTimer t;
    t.start();
    page->searchButton()->click();
    while (page->isSearching() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // Let the engine finish the address it is on before the next round.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 2 * HartHandler::PassPauseMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return page->isSearching() ? -1 : ms;
}

// Runs `step` in a worker thread while this thread serves the engine's link end.
void runBeside(const std::function<void()> &step, const std::function<void()> &meanwhile = {})
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        step();
        done = true;
    });
    while (!done.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (meanwhile)
            meanwhile();
    }
    worker.join();
}

struct EmptySweep {
    double sweepMs = -1;  // the whole sweep of the 17 addresses
    double choiceMs = -1; // from a choice on an empty address to the chosen device read
};

// The engine's sweeps against devices at 0, 5 and 15 of the 17 addresses; -1 figures
// when a sweep did not find the three devices.
EmptySweep emptyAddressSweep(HartHandler &engine)
{
    EmptySweep out;
    std::atomic<int> asked{-1};
    std::atomic<int> found{0};
    std::atomic<bool> released{false};
    QObject::connect(&engine, &HartHandler::hartDevTekAdr, [&](int a) { asked = a; });
    QObject::connect(&engine, &HartHandler::hartDevFound, [&](int, const QByteArray &type) {
        if (!type.isEmpty())
            ++found;
    });
    QObject::connect(&engine, &HartHandler::ArrowCursorAdjustAct, [&](uchar, uchar) { released = true; });
    engine.linkSettings()->searchStopped = false;
    QElapsedTimer t;
    t.start();
    runBeside([&] { engine.runAction(0); });
    if (found.load() == int(sizeof populated / sizeof populated[0]))
        out.sweepMs = double(t.nsecsElapsed()) / 1e6;

    // As the search page does on a choice: the search stops, the device is re-polled.
    QElapsedTimer choice;
    bool chosen = false;
    runBeside([&] { engine.runAction(0); },
              [&] {
                  if (chosen || asked.load() != 2)
                      return;
                  QThread::msleep(100); // the engine waits on the empty address
                  choice.start();
                  engine.PuskStopSearchLockAction();
                  engine.onRePollDevAction(0, false);
                  chosen = true;
              });
    if (chosen && released.load())
        out.choiceMs = double(choice.nsecsElapsed()) / 1e6;
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    const quint16 simPort = freeUdpPort();
    quint16 ownPort;
    do
        ownPort = freeUdpPort();
    while (ownPort == simPort);
    QProcess sim;
    if (!startSimulator(sim, simPort, ownPort)) {
        std::fprintf(stderr, "bench_hart_search: hart-sim did not start\n");
        return 1;
    }
    Bench::printLoad("before");
    std::vector<double> bares;
    bareSweep(ownPort, simPort);
    for (int r = 0; r < rounds; ++r)
        bares.push_back(bareSweep(ownPort, simPort));

    ExternalCommandHandler::setPorts(ownPort, simPort);
    registerPages();
    std::vector<double> sweeps;
    {
        auto window = std::make_unique<MainMenu>();
        auto *page = dynamic_cast<TabHartSearch *>(TabHandler::instance()->page(Tab::PageSearch));
        if (!page) {
            std::fprintf(stderr, "bench_hart_search: no search page\n");
            return 1;
        }
        for (int r = 0; r < rounds; ++r)
            sweeps.push_back(pageSweep(page));
    }
    sim.kill();
    sim.waitForFinished(3000);

    // The sweep over empty addresses, at the real time scale.
    std::vector<double> emptySweeps, choices;
    {
        QProcess emptySim;
        const quint16 emptyPort = freeUdpPort();
        if (!startSimulator(emptySim, emptyPort, ownPort, false)) {
            std::fprintf(stderr, "bench_hart_search: hart-sim did not start\n");
            return 1;
        }
        ExternalCommandHandler::setPorts(ownPort, emptyPort);
        for (int r = 0; r < rounds; ++r) {
            HartHandler engine;
            const EmptySweep e = emptyAddressSweep(engine);
            if (e.sweepMs < 0 || e.choiceMs < 0) {
                std::fprintf(stderr, "bench_hart_search: a sweep over empty addresses failed\n");
                return 1;
            }
            emptySweeps.push_back(e.sweepMs);
            choices.push_back(e.choiceMs);
        }
        emptySim.kill();
        emptySim.waitForFinished(3000);
    }
    for (double v : bares) {
        if (v < 0) {
            std::fprintf(stderr, "bench_hart_search: a bare round trip failed\n");
            return 1;
        }
    }
    for (double v : sweeps) {
        if (v < 0) {
            std::fprintf(stderr, "bench_hart_search: a sweep did not end\n");
            return 1;
        }
    }
    const double bare = Bench::median(bares);
    const double sweep = Bench::median(sweeps);
    const double reference = bare + HartHandler::PassPauseMs;
    std::printf("sweep of %d addresses, median of %d rounds\n", SweptAddresses, rounds);
    std::printf("bare UDP client        %.1f ms\n", bare);
    std::printf("designed wait          %d ms (engine pass pause)\n", int(HartHandler::PassPauseMs));
    std::printf("search page sweep      %.1f ms\n", sweep);
    const double emptySweep = Bench::median(emptySweeps);
    const double choiceWait = Bench::median(choices);
    std::printf("engine sweep of %d addresses, devices at 0, 5, 15, the rest empty: %.1f ms\n",
                PollingAddresses, emptySweep);
    std::printf("choice on an empty address until the device is read: %.1f ms\n", choiceWait);
    Bench::printLoad("after");
    Bench::goal("search-sweep", sweep, Bench::AtMost, 1.2 * reference, " ms");
    Bench::goal("search-sweep-empty-addresses", emptySweep, Bench::AtMost, 25000.0, " ms");
    return 0;
}

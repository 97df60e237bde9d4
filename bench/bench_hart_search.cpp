// The device search page's sweep: "Поиск" pressed on the page of the real program
// (relay and engine) until the page reports the sweep over, against hart-sim with a
// device at each of the polling addresses 0 to 16, compared with the same command-0
// transactions to addresses 0 to 15 sent by a bare UDP client plus the one designed
// wait of a sweep (the engine's pause before its next pass picks up the press).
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

#include <cstdio>
#include <memory>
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

bool startSimulator(QProcess &sim, quint16 port, quint16 peer)
{
    QStringList args{QStringLiteral("--port"), QString::number(port), QStringLiteral("--peer"),
                     QString::number(peer)};
    for (int address = 0; address <= SweptAddresses; ++address)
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
    Bench::printLoad("after");
    Bench::goal("search-sweep", sweep, Bench::AtMost, 1.2 * reference, " ms");
    return 0;
}

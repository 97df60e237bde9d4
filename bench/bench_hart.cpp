// HART engine overhead: command-0 transactions through the engine against hart-sim,
// compared with bare UDP round trips of the same request to the same peer.
//
// Usage: bench_hart [transactions] [rounds]   (default 200 of each, median of 5 rounds)

#include "bench/BenchReport.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUdpSocket>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace NavuHart;

namespace {

// Binding to port 0 lets the system pick an unused port. The probe socket closes on return, so the
// number is free again for whoever binds it next but is not reserved.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

// Succeeds only once the simulator has printed a line starting with "ready", so no datagram is
// sent to it before then. The caller stops the process.
bool startSimulator(QProcess &sim, quint16 port, quint16 peer)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NAVU_TIME_SCALE"), QStringLiteral("1"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    sim.setProcessEnvironment(env);
    // The simulator's error output goes straight to ours, which leaves its standard output to
    // carry the ready line read below.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(NAVU_BIN_DIR "/hart-sim"),
              {QStringLiteral("--port"), QString::number(port), QStringLiteral("--peer"),
               QString::number(peer), QStringLiteral("--device"), QStringLiteral("0:7:E4D5:010203")});
    if (!sim.waitForStarted(5000))
        return false;
    QElapsedTimer t;
    t.start();
    // Waits for a whole line, as one read may bring only part of it. After 5 s without one,
    // readLine() has no "ready" to return and the start counts as failed.
    while (!sim.canReadLine() && t.elapsed() < 5000)
        sim.waitForReadyRead(50);
    return sim.readLine().startsWith("ready");
}

// The engine's own request for command 0 at polling address 0: preambles, frame, trailers.
QByteArray commandZeroDatagram()
{
    // The last byte of the five-byte frame is the XOR of the four before it: 02 ^ 80 ^ 00 ^ 00 =
    // 82. A change to any of them needs a new check byte.
    return QByteArray(1, char(6)) + QByteArray(10, char(0xFF)) + QByteArray::fromHex("0280000082") +
           QByteArray(2, char(0xFF));
}

// Mean milliseconds of `count` bare round trips; -1 when an answer is missing.
double bareRoundTrips(quint16 ownPort, quint16 simPort, int count)
{
    QUdpSocket socket;
    // The simulator was started with this port as its peer, so the socket must own it. It is
    // released on return, which lets the engine bind the same port afterwards.
    if (!socket.bind(QHostAddress(QHostAddress::LocalHost), ownPort))
        return -1;
    const QByteArray request = commandZeroDatagram();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        socket.writeDatagram(request, QHostAddress(QHostAddress::LocalHost), simPort);
        if (!socket.waitForReadyRead(5000))
            return -1;
        // Empties the queue so that a leftover datagram is not taken for the answer to the next
        // request. The content is not compared with anything.
        while (socket.hasPendingDatagrams()) {
            QByteArray answer(int(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(answer.data(), answer.size());
        }
    }
    // Nanoseconds to milliseconds per trip: 50,000,000 ns for 200 trips gives 0.25 ms.
    return double(t.nsecsElapsed()) / 1e6 / count;
}

// Mean milliseconds of `count` engine transactions run by a worker thread while this
// thread serves the link end; -1 when one fails.
double engineTransactions(quint16 ownPort, quint16 simPort, int count)
{
    // The ports are set before the engine is constructed, because its link is expected to be bound
    // by the check right after.
    ExternalCommandHandler::setPorts(ownPort, simPort);
    HartHandler engine;
    if (!engine.link()->isBound())
        return -1;
    engine.record()->setAddress(0);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    qint64 nanoseconds = 0;
    // A failed transaction is counted and the remaining ones still run; one failure is enough to
    // make the whole result -1.
    std::thread worker([&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < count; ++i) {
            if (!engine.transaction(0, engine.record(), QByteArray()))
                ++failures;
        }
        nanoseconds = t.nsecsElapsed();
        done = true;
    });
    // This thread has to keep processing events while the worker waits for its transactions. The
    // 10 ms poll only delays leaving the loop: the worker has stopped its own clock by then, so
    // the delay is not measured.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.load())
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    // Joining also makes the worker's write to the plain variable nanoseconds visible here.
    worker.join();
    return failures.load() == 0 ? double(nanoseconds) / 1e6 / count : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, so the division by count stays
    // defined.
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 200;
    EngineReports::setErrorHandler(
        [](const QString &text) { std::fprintf(stderr, "engine: %s\n", text.toUtf8().constData()); });
    const quint16 simPort = freeUdpPort();
    quint16 ownPort;
    // The first probe is already closed, so the system may offer the same port again; the two ends
    // need different ones.
    do
        ownPort = freeUdpPort();
    while (ownPort == simPort);
    QProcess sim;
    if (!startSimulator(sim, simPort, ownPort)) {
        std::fprintf(stderr, "bench_hart: hart-sim did not start\n");
        return 1;
    }
    const int rounds = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 5;
    Bench::printLoad("before");
    // One warm-up round of each, then the measured rounds.
    bareRoundTrips(ownPort, simPort, 10);
    // The warm-up results are dropped, so first-use costs stay out of the medians.
    engineTransactions(ownPort, simPort, 10);
    std::vector<double> bares, engines;
    for (int r = 0; r < rounds; ++r) {
        // Both measurements alternate within a round, so a change in machine load touches both.
        // They must not overlap, as they bind the same port.
        bares.push_back(bareRoundTrips(ownPort, simPort, count));
        engines.push_back(engineTransactions(ownPort, simPort, count));
        // The -1 of a failed run must not reach the medians, where it would pass for a very fast
        // time.
        if (bares.back() < 0 || engines.back() < 0) {
            std::fprintf(stderr, "bench_hart: %s failed\n",
                         bares.back() < 0 ? "a bare round trip" : "a transaction");
            sim.kill();
            sim.waitForFinished(3000);
            return 1;
        }
    }
    sim.kill();
    sim.waitForFinished(3000);
    const double bare = Bench::median(bares);
    const double engine = Bench::median(engines);
    // The goal is judged on this difference, not on the ratio: medians of 0.20 ms and 0.75 ms give
    // 0.55 ms, within the limit of 1 ms.
    const double overhead = engine - bare;
    std::printf("transactions           %d a round (command 0, polling address 0), median of %d rounds\n",
                count, rounds);
    std::printf("bare UDP round trip    %.3f ms\n", bare);
    std::printf("engine transaction     %.3f ms\n", engine);
    std::printf("engine / bare          %.2f\n", bare > 0 ? engine / bare : 0.0);
    Bench::printLoad("after");
    Bench::goal("engine-overhead", overhead, Bench::AtMost, 1, " ms");
    return 0;
}

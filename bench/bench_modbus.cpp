// Cost of the Modbus master against raw libmodbus, with slaves of the
// benchmark's own (libmodbus servers in threads of this process).
//
//   bench_modbus [reads] [rounds]   (default 500 reads of each kind, median of 3 rounds)
//
// Over TCP loopback: N reads of 125 holding registers through ModbusControl,
// with its 5 ms pause after every request and with the pause set to 0, and
// the same reads through libmodbus alone; wall and CPU time of the requesting
// thread per read, and their ratios. Over RTU on a socat pseudo-terminal pair
// at 115200 baud: CPU time per read of the live block (57 input registers)
// against the time its two frames take on a real line at that rate.

#include "Source/Protocols/Modbus/ModbusControl.h"
#include "bench/BenchReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// CPU time of the calling thread only, so both readings of an interval must be taken in the thread
// that does the reads. The slave threads of this process do not count.
double threadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The monotonic clock does not jump when the system time is set; its start is arbitrary, so only
// differences mean anything.
double wallUs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

struct Figures {
    double wallUs = 0; // per read
    double cpuUs = 0;  // per read, requesting thread
    // Reads that failed, as a count for the whole run and not per read.
    int failed = 0;
};

// Times `read` called n times in the calling thread.
Figures timeReads(int n, const std::function<bool()> &read)
{
    Figures f;
    const double w0 = wallUs(), c0 = threadCpuUs();
    for (int i = 0; i < n; ++i) {
        if (!read())
            ++f.failed;
    }
    // Divided by all n calls, failed ones included, so a read that times out raises the average.
    f.wallUs = (wallUs() - w0) / n;
    f.cpuUs = (threadCpuUs() - c0) / n;
    return f;
}

// A libmodbus slave (unit 1) serving 10000 holding and input registers until stopped.
class Slave {
public:
    ~Slave() { stop(); }

    // Port 0 lets the system choose, and getsockname then tells which port it was. The socket
    // listens before the thread starts, so a client may connect as soon as this returns. After a
    // failure the destructor releases what was made.
    bool startTcp()
    {
        m_ctx = modbus_new_tcp("127.0.0.1", 0);
        if (!m_ctx)
            return false;
        m_listen = modbus_tcp_listen(m_ctx, 1);
        if (m_listen < 0)
            return false;
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { serve(true); });
        return true;
    }

    bool startRtu(const QString &path)
    {
        m_ctx = modbus_new_rtu(path.toLocal8Bit().constData(), 115200, 'N', 8, 1);
        if (!m_ctx || modbus_connect(m_ctx) != 0)
            return false;
        m_thread = std::thread([this] { serve(false); });
        return true;
    }

    quint16 port() const { return m_port; }

    // The thread is joined first, because serve() uses the context and the listening socket until
    // it sees the flag. The resets to -1 and null make a second call harmless, and the destructor
    // makes one anyway.
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
            m_ctx = nullptr;
        }
    }

private:
    // Serves one master at a time. Both waits, for a connection and for a request, end after about
    // 100 ms without traffic, which lets the loop see m_stop.
    void serve(bool tcp)
    {
        modbus_mapping_t *map = modbus_mapping_new(0, 0, 10000, 10000);
        // Each register holds its own address: a read of 57 from 80 returns 80 to 136.
        for (int i = 0; i < 10000; ++i)
            map->tab_registers[i] = map->tab_input_registers[i] = uint16_t(i);
        modbus_set_slave(m_ctx, 1);
        modbus_set_indication_timeout(m_ctx, 0, 100000);
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        // A serial line has no accept step, so RTU starts out connected.
        bool connected = !tcp;
        while (!m_stop.load()) {
            if (!connected) {
                pollfd p{m_listen, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0)
                    continue;
                // A copy is passed because modbus_tcp_accept takes a pointer and may change the
                // value; m_listen must stay valid for the next master.
                int s = m_listen;
                connected = modbus_tcp_accept(m_ctx, &s) >= 0;
                continue;
            }
            // A time-out gives -1 with ETIMEDOUT and keeps the connection. A result of 0, a
            // request not meant for this unit, gets no reply.
            const int rc = modbus_receive(m_ctx, query);
            if (rc > 0) {
                modbus_reply(m_ctx, query, rc, map);
            } else if (rc == -1 && errno != ETIMEDOUT && tcp) {
                modbus_close(m_ctx); // the master went: wait for the next one
                connected = false;
            }
        }
        modbus_mapping_free(map);
    }

    modbus_t *m_ctx = nullptr;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// ModbusControl with a worker that runs one job.
class Master : public ModbusControl {
public:
    // Stops the worker while m_job and this class's deviceLoop still exist; the base destructor
    // would be too late for that.
    ~Master() override { stopAndWait(); }
    // Blocks until the job has ended, which is why jobs may capture the caller's locals by
    // reference. The signal is connected before start(), so even a very short job cannot finish
    // unnoticed. The local loop keeps this thread's events running meanwhile.
    void run(const std::function<void()> &job)
    {
        m_job = job;
        QEventLoop loop;
        QObject::connect(this, &ExternalDeviceHandler::signalFinish, &loop, &QEventLoop::quit);
        start();
        loop.exec();
    }

protected:
    // Runs the job once and returns, which ends the worker's pass.
    void deviceLoop() override { m_job(); }

private:
    std::function<void()> m_job;
};

// The timing runs inside the job, so the CPU clock is that of the worker making the requests. `f`
// is read only after run() has returned.
Figures masterReads(Master &m, RegisterBlock *block, int n)
{
    Figures f;
    m.run([&] { f = timeReads(n, [&] { return m.readRegistersGroup(block); }); });
    return f;
}

// libmodbus alone, with `pauseMs` of sleep after each read as the master makes.
Figures rawReads(modbus_t *ctx, int address, int count, bool input, int n, int pauseMs = 0)
{
    // The reads get a thread of their own, as they do in Master, so that the CPU figures compare
    // like with like.
    QVector<uint16_t> buf(count);
    Figures f;
    std::thread t([&] {
        f = timeReads(n, [&] {
            // A read succeeds only when all `count` registers arrived; the sleep follows failed
            // reads too, and lies inside the timed call.
            const int rc = input ? modbus_read_input_registers(ctx, address, count, buf.data())
                                 : modbus_read_registers(ctx, address, count, buf.data());
            if (pauseMs > 0)
                QThread::msleep(unsigned(pauseMs));
            return rc == count;
        });
    });
    t.join();
    return f;
}

// The better of two runs, wall and CPU time each (the machine's noise only adds).
// The median of each figure over the rounds; failures add up.
Figures medianOf(const std::vector<Figures> &rounds)
{
    std::vector<double> wall, cpu;
    Figures m;
    for (const Figures &f : rounds) {
        wall.push_back(f.wallUs);
        cpu.push_back(f.cpuUs);
        m.failed += f.failed;
    }
    // Wall and CPU medians are taken separately, so they may come from different rounds.
    m.wallUs = Bench::median(wall);
    m.cpuUs = Bench::median(cpu);
    return m;
}

// `paced` keeps the master's default pause and compares with `rawPaused`; `unpaced` has the pause
// set to 0 and compares with `raw`.
struct TcpRound {
    Figures raw, rawPaused, paced, unpaced;
};
struct RtuRound {
    Figures raw, rawPaused, polled;
};
constexpr int LiveRegisters = 57;

bool tcpRound(int n, TcpRound *r)
{
    // Declared before the master, so it is destroyed after it and still serves when the master
    // closes its connection.
    Slave slave;
    if (!slave.startTcp()) {
        std::fprintf(stderr, "bench_modbus: no TCP slave\n");
        return false;
    }
    modbus_t *raw = modbus_new_tcp("127.0.0.1", slave.port());
    if (!raw || modbus_connect(raw) != 0) {
        std::fprintf(stderr, "bench_modbus: libmodbus cannot connect\n");
        return false;
    }
    modbus_set_response_timeout(raw, 1, 500000);
    r->raw = rawReads(raw, 0, 125, false, n);
    r->rawPaused = rawReads(raw, 0, 125, false, n, 5);
    // Closed before ModbusControl connects, because the slave accepts the next master only once
    // the current one has gone.
    modbus_close(raw);
    modbus_free(raw);

    Master tcp;
    tcp.setMode(0);
    tcp.setTcpSettings({QStringLiteral("127.0.0.1"), slave.port()});
    bool opened = false;
    // Opening and closing go through run() as well, so the connection is used only from the
    // worker.
    tcp.run([&] { opened = tcp.openConnection(true); });
    if (!opened) {
        std::fprintf(stderr, "bench_modbus: ModbusControl cannot connect\n");
        return false;
    }
    // 125 registers is the most one Modbus read request may ask for.
    RegisterBlock block(0, 125, RegisterBlock::Holding);
    // Measured before setRequestPause(0), while the default pause is still in force.
    r->paced = masterReads(tcp, &block, n);
    tcp.setRequestPause(0);
    r->unpaced = masterReads(tcp, &block, n);
    tcp.run([&] { tcp.openConnection(false); });
    return true;
}

bool rtuRound(int n, RtuRound *r)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    QProcess socat;
    // socat joins two pseudo-terminals and links them under these names; the slave opens b, the
    // clients open a.
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(a),
                                          QStringLiteral("pty,raw,echo=0,link=%1").arg(b)});
    // Waits at most 200 x 10 ms = 2 s for both links. If they never appear, startRtu below fails
    // and reports it.
    for (int i = 0; i < 200 && !(QFileInfo::exists(a) && QFileInfo::exists(b)); ++i)
        QThread::msleep(10);
    bool ok = false;
    {
        Slave slave;
        modbus_t *raw = nullptr;
        Master rtu;
        RegisterBlock live(80, LiveRegisters, RegisterBlock::Input);
        ModbusRtuSettings settings;
        settings.portName = a;
        rtu.setMode(1);
        rtu.setRtuSettings(settings);
        if (!slave.startRtu(b)) {
            std::fprintf(stderr, "bench_modbus: no RTU slave (is socat installed?)\n");
        } else if (!(raw = modbus_new_rtu(a.toLocal8Bit().constData(), 115200, 'N', 8, 1)) ||
                   modbus_set_slave(raw, 1) != 0 || modbus_connect(raw) != 0) {
            std::fprintf(stderr, "bench_modbus: libmodbus cannot open %s\n", qPrintable(a));
        } else {
            r->raw = rawReads(raw, 80, LiveRegisters, true, n);
            r->rawPaused = rawReads(raw, 80, LiveRegisters, true, n, 5);
            // Frees the port for ModbusControl, which opens the same end. The context itself is
            // freed after the branches, so the failure paths release it too.
            modbus_close(raw);
            bool opened = false;
            rtu.run([&] { opened = rtu.openConnection(true); });
            if (opened) {
                r->polled = masterReads(rtu, &live, n);
                rtu.run([&] { rtu.openConnection(false); });
                ok = true;
            } else {
                std::fprintf(stderr, "bench_modbus: ModbusControl cannot open %s\n", qPrintable(a));
            }
        }
        if (raw)
            modbus_free(raw);
    }
    socat.terminate();
    socat.waitForFinished(2000);
    return ok;
}

// Ratios are taken against `ref`; a row passed as its own reference shows 1.00.
void printFigures(const char *name, const Figures &f, const Figures &ref)
{
    std::printf("%-40s wall %9.1f us  cpu %7.1f us  wall ratio %6.2f  cpu ratio %5.2f  failed %d\n", name,
                f.wallUs, f.cpuUs, f.wallUs / ref.wallUs, f.cpuUs / ref.cpuUs, f.failed);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and so becomes the minimum, 10 reads; the rounds
    // likewise become 1.
    const int n = argc > 1 ? qMax(10, QByteArray(argv[1]).toInt()) : 500;
    const int rounds = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 3;

    Bench::printLoad("before");
    std::vector<TcpRound> tcps;
    std::vector<RtuRound> rtus;
    for (int i = 0; i < rounds; ++i) {
        TcpRound t;
        RtuRound r;
        if (!tcpRound(n, &t) || !rtuRound(n, &r))
            return 1;
        tcps.push_back(t);
        rtus.push_back(r);
    }
    // Collects one member, given as a pointer to member, from all rounds and reduces it to its
    // medians.
    auto of = [](const auto &rounds, auto member) {
        std::vector<Figures> all;
        for (const auto &r : rounds)
            all.push_back(r.*member);
        return medianOf(all);
    };
    // The initialisers follow the order of the struct's members; reordering those would mix up the
    // rows without a compile error.
    TcpRound tcp{of(tcps, &TcpRound::raw), of(tcps, &TcpRound::rawPaused), of(tcps, &TcpRound::paced),
                 of(tcps, &TcpRound::unpaced)};
    RtuRound rtu{of(rtus, &RtuRound::raw), of(rtus, &RtuRound::rawPaused), of(rtus, &RtuRound::polled)};

    std::printf("Median of %d rounds of %d reads each\n", rounds, n);
    std::printf("TCP loopback, reads of 125 holding registers\n");
    printFigures("libmodbus", tcp.raw, tcp.raw);
    printFigures("libmodbus, 5 ms sleep after each", tcp.rawPaused, tcp.raw);
    printFigures("ModbusControl, 5 ms pause", tcp.paced, tcp.raw);
    printFigures("ModbusControl, no pause", tcp.unpaced, tcp.raw);
    printFigures("ModbusControl, 5 ms pause (vs sleep)", tcp.paced, tcp.rawPaused);

    // Request 8 bytes, answer 5 + 2 per register; 10 bits a byte at 115200 baud.
    const double wireUs = double(8 + 5 + 2 * LiveRegisters) * 10.0 / 115200.0 * 1e6;
    // With 57 registers that is 8 + 5 + 114 = 127 bytes, 1270 bits, about 11024 us on the wire.
    std::printf("RTU pseudo-terminal pair, reads of the live block (%d input registers)\n", LiveRegisters);
    printFigures("libmodbus", rtu.raw, rtu.raw);
    printFigures("libmodbus, 5 ms sleep after each", rtu.rawPaused, rtu.raw);
    printFigures("ModbusControl, 5 ms pause", rtu.polled, rtu.raw);
    printFigures("ModbusControl, 5 ms pause (vs sleep)", rtu.polled, rtu.rawPaused);
    std::printf("wire time of one live block at 115200 baud: %.1f us; CPU %.1f us = %.2f %% "
                "(libmodbus with the same sleep: %.2f %%)\n",
                wireUs, rtu.polled.cpuUs, 100.0 * rtu.polled.cpuUs / wireUs,
                100.0 * rtu.rawPaused.cpuUs / wireUs);

    Bench::printLoad("after");
    // Neither side pauses here, so the ratio shows the CPU cost ModbusControl adds to the bare
    // library.
    Bench::goal("cpu_per_request_vs_libmodbus", tcp.unpaced.cpuUs / tcp.raw.cpuUs, Bench::AtMost, 1.2, "x");
    // 2 % of about 11024 us allows roughly 220 us of CPU per live block, the pause's own cost
    // included.
    Bench::goal("rtu_cpu_per_live_block_of_wire_time", 100.0 * rtu.polled.cpuUs / wireUs, Bench::AtMost, 2.0,
                "%");
    return 0;
}

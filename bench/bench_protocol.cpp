// The verification protocol for 100 points: our writer against openpyxl doing the same work
// (load the template, repeat the point row, write the values, save), in one run.
//
// "End to end" runs the whole protocol run of the program: the overlay shown (here a window of its
// own, as there is no main window), worker thread start, the overlay's progress repaints in the GUI
// thread and the finish queued back to it. "Writer" is the worker thread from its creation to its
// end: thread start, load, both passes over every sheet, save. Unlike openpyxl, our save writes
// through QSaveFile, which flushes the file to the disk before it renames it over the protocol: that
// wait counts in wall time only, so the goal is set on CPU time (5x openpyxl).
//
// The writer pauses 100 µs after each template row (the pause that keeps the GUI thread and the rest
// of the machine served): the first figures are with it, as a user waits for the protocol; the
// comparison with openpyxl, which makes no pause, is without it.
//
// Figures (Release build, 8 cores shared with other builds, median of 21, without the pause): load
// 16.5, writer 11.1 ms wall (3.7 CPU), end to end 11.9, against openpyxl's 60.7 ms (50.4 CPU): 13.5x
// CPU, 5.5x wall; load 7.5, writer 3.7 ms wall (2.7 CPU), end to end 3.9, against 47.4 ms (46.0
// CPU): 16.9x CPU, 12.8x wall. The template is read for each protocol (about 1 ms); the save's
// flush to the disk varies most with the disk's load.
#include "bench/BenchReport.h"
#include "bench/OffscreenQuiet.h"
#include "framework/Configurator.h"
#include "framework/Timing.h"
#include "verification/ExcelHandler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

constexpr int kPoints = 100;
// Runs of each side; the medians are compared.
constexpr int kRuns = 21;

// CPU seconds of this process so far (all threads).
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the calling thread.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

const char *kOpenpyxl = R"(
import sys, time
from copy import copy
from openpyxl import load_workbook
points = int(sys.argv[3])
start = time.perf_counter()
cpu = time.process_time()
wb = load_workbook(sys.argv[1])
ws = wb["&DEV_SH"]
row = 20
ws.insert_rows(row + 1, points - 1)
for k in range(1, points):
    for c in range(1, 9):
        src = ws.cell(row=row, column=c)
        dst = ws.cell(row=row + k, column=c)
        dst.value = src.value
        dst._style = copy(src._style)
for k in range(points):
    r = row + k
    ws.cell(row=r, column=1, value=f"=ROW()-19")
    for c, v in zip(range(2, 8), (k, k + 0.5, 0.5, 1, 0.25, 0.125)):
        ws.cell(row=r, column=c, value=str(v))
    ws.cell(row=r, column=8, value=None)
for sheet in wb.worksheets:
    for line in sheet.iter_rows():
        for cell in line:
            if isinstance(cell.value, str) and "&" in cell.value:
                cell.value = cell.value.replace("&", "")
ws.title = "Протокол"
del wb["&DEV_VER"]
wb.save(sys.argv[2])
print(time.perf_counter() - start, time.process_time() - cpu)
)";

// Notes when the run's worker thread is made: the writer's own time starts there, after the
// overlay has been shown.
class ThreadCreation : public QObject {
public:
    qint64 createdNs = -1;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            createdNs = clock.nsecsElapsed();
        return false;
    }
};

// Figures of our runs, one entry per run (seconds).
struct OurFigures {
    std::vector<double> wall, cpu, writer, writerCpu;
};

// Runs the whole protocol run of the program `runs` times. False when a run failed.
bool runOurs(ExcelHandler &handler, ThreadCreation &creation, int runs, OurFigures *out)
{
    for (int i = 0; i < runs; ++i) {
        int result = -1;
        QEventLoop loop;
        QObject::connect(&handler, &ExcelHandler::signalFinished, &loop, [&](int r) {
            result = r;
            loop.quit();
        });
        // What the worker's finish reports; its thread may still be finishing while the next run
        // starts, so the figures live apart from this loop's variables.
        struct Figures {
            std::atomic<qint64> finishedNs{-1};
            std::atomic<double> threadCpu{-1};
        };
        const auto figures = std::make_shared<Figures>();
        QElapsedTimer t;
        t.start();
        const double cpu = cpuSeconds();
        creation.createdNs = -1;
        handler.startRun(0, QStringLiteral("bench"));
        // The worker runs for milliseconds; this connection is made within microseconds of its start.
        // The thread of the run before may not be deleted yet: this run's is the one not finished.
        // A run whose worker ended before the connection was made gives no writer figure.
        QPointer<QThread> worker;
        for (QThread *thread : handler.findChildren<QThread *>()) {
            if (!thread->isFinished())
                worker = thread;
        }
        bool connected = false;
        if (worker) {
            QObject::connect(
                worker, &QThread::finished, worker,
                [figures, &creation]() {
                    figures->finishedNs = creation.clock.nsecsElapsed();
                    figures->threadCpu = threadCpuSeconds();
                },
                Qt::DirectConnection);
            connected = !worker->isFinished();
        }
        loop.exec();
        if (result != 0) {
            std::fprintf(stderr, "the protocol was not written\n");
            return false;
        }
        out->wall.push_back(t.nsecsElapsed() / 1e9);
        out->cpu.push_back(cpuSeconds() - cpu);
        // The run's result comes when the worker has emitted its finish, which may be before the
        // connection above has run.
        if (worker)
            worker->wait();
        if (connected && creation.createdNs >= 0 && figures->finishedNs >= 0 && figures->threadCpu >= 0) {
            out->writer.push_back((figures->finishedNs - creation.createdNs) / 1e9);
            out->writerCpu.push_back(figures->threadCpu.load());
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench::dropOffscreenRaiseWarning();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    Configurator::create(&app);
    const QString templatePath = QStringLiteral(NAVU_BIN_DIR "/templates/Протокол поверки.xlsx");

    VrProtocolData data;
    data.templatePath = templatePath;
    for (int k = 0; k < kPoints; ++k) {
        VrProtocolPoint p;
        const double values[] = {0, double(k), k + 0.5, 0.5, 1, 0.25, 0.125, 0.5};
        for (int c = 1; c < 8; ++c)
            p.cells[size_t(c)] = {values[c], 0};
        p.result = 1;
        data.points.append(p);
    }
    ExcelHandler handler(nullptr);
    handler.setVerificationSource([&data]() { return data; });
    ThreadCreation creation;
    creation.clock.start();
    handler.installEventFilter(&creation);
    // "--runs N" repeats our side N times without the pause and leaves openpyxl out, for a profiler.
    const bool profiling = argc > 2 && qstrcmp(argv[1], "--runs") == 0;
    const int runs = profiling ? qMax(1, QByteArray(argv[2]).toInt()) : kRuns;
    Bench::printLoad("before");

    // As a user waits: the program's own pause after each row.
    OurFigures paused;
    if (!profiling && !runOurs(handler, creation, qMin(runs, 7), &paused))
        return 1;
    // Without the pause, as openpyxl works.
    Timing::setScale(0.0001);
    handler.setRowPause(0);
    OurFigures fast;
    if (!runOurs(handler, creation, runs, &fast))
        return 1;

    std::vector<double> theirs, theirsCpu;
    for (int i = 0; i < (profiling ? 0 : kRuns); ++i) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(kOpenpyxl), templatePath,
                      home.filePath(QStringLiteral("openpyxl.xlsx")), QString::number(kPoints)});
        if (!python.waitForFinished(600000) || python.exitCode() != 0) {
            std::fprintf(stderr, "openpyxl failed: %s\n", python.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> times = python.readAllStandardOutput().trimmed().split(' ');
        theirs.push_back(times.value(0).toDouble());
        theirsCpu.push_back(times.value(1).toDouble());
    }
    using Bench::median;
    std::printf("protocol of %d points, median of %d runs (seconds):\n", kPoints, runs);
    if (!profiling)
        std::printf(
            "  with the 100 us pause per row, as a user waits (%zu runs): end to end %.4f, writer %.4f "
            "(%.4f CPU)\n",
            paused.wall.size(), median(paused.wall), median(paused.writer), median(paused.writerCpu));
    std::printf("  without the pause: end to end %.4f (%.4f CPU), writer %.4f (%.4f CPU)\n",
                median(fast.wall), median(fast.cpu), median(fast.writer), median(fast.writerCpu));
    Bench::printLoad("after");
    if (profiling)
        return 0;
    // Wall time suffers from other load on the machine; the CPU time less so.
    std::printf("  openpyxl:          %.4f (%.4f CPU); ratio to our writer %.1fx wall, %.1fx CPU; "
                "to our end to end %.1fx wall\n",
                median(theirs), median(theirsCpu), median(theirs) / median(fast.writer),
                median(theirsCpu) / median(fast.writerCpu), median(theirs) / median(fast.wall));
    // The writer does what the openpyxl script does (load, fill, copy rows, save); the end-to-end
    // figure adds the program's overlay and thread hand-overs, which the script has no part of.
    // Our save waits for the disk (fdatasync), which a loaded machine stretches; the CPU ratio shows the
    // work alone.
    Bench::goal("protocol-writer-vs-openpyxl-cpu", median(theirsCpu) / median(fast.writerCpu), Bench::AtLeast,
                5, "x");
    return 0;
}

// Writes and reads 20,000 x 10 cells through the xlsx layer, side by side with openpyxl
// (Debian's /usr/bin/python3). Each side runs in a child process of its own, so that the peak
// memory of one never mixes with the other's; times are measured inside the children, around
// the work alone (not the start of the process or the import of the library).
//
// Usage: bench_xlsx [rounds]   (3 rounds by default; the median time and the largest peak count)

#include "bench/BenchReport.h"
#include "xlsx/Document.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

// Measures the xlsx layer against openpyxl with one executable that plays two parts. Called with
// --write, --read or --copies it does a single job and prints lines starting with "time", "cpu" or
// "check". Called otherwise it is the driver: it puts the Python script and the workbooks into a
// temporary folder and runs each measured job through runChild(), which parses those lines and
// adds the peak memory. keep() folds the runs into figures, from which main() takes ratios and
// goals. The jobs hand data on as workbook files, so a file's writer has to run before its
// readers.
extern char **environ;

namespace {

// The Python script has its own literal 20000 and 10. Change both places together, or the two
// sides do different amounts of work and their check texts no longer match.
const int Rows = 20000;
const int Columns = 10;

// The same content on both sides: five columns of numbers, five of texts.
const char *const PythonScript = R"(
import sys, time
from openpyxl import Workbook, load_workbook
mode, path = sys.argv[1], sys.argv[2]
rows, columns = 20000, 10
if mode == "empty":
    Workbook().save(path)
elif mode == "dense":
    # 1,900,000 number cells, as tightly as the format allows, just inside the layer's bound.
    import re, zipfile
    Workbook().save(path + ".base")
    data = "".join('<row r="%d">%s</row>' % (r, "<c><v>1</v></c>" * 100) for r in range(1, 19001))
    with zipfile.ZipFile(path + ".base") as zi, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as zo:
        for item in zi.infolist():
            text = zi.read(item.filename).decode()
            if item.filename == "xl/worksheets/sheet1.xml":
                text = re.sub(r"<sheetData/>|<sheetData>.*</sheetData>", lambda m: "<sheetData>" + data + "</sheetData>",
                              text, flags=re.S)
            zo.writestr(item.filename, text)
elif mode == "template":
    wb = Workbook()
    ws = wb.active
    for c in range(1, 6):
        ws.cell(row=10, column=c, value="T%d" % c)
    ws["F10"] = "=A10&B10"
    ws.merge_cells("B10:D10")
    for r in (11, 12, 13):
        ws.cell(row=r, column=1, value="ниже %d" % r)
        ws.merge_cells(start_row=r, start_column=1, end_row=r, end_column=3)
    ws["A20"] = "подпись"
    ws.print_area = "A1:F20"
    wb.save(path)
elif mode == "write":
    t = time.perf_counter()
    c = time.process_time()
    wb = Workbook()
    ws = wb.active
    for r in range(1, rows + 1):
        ws.append([r * c + 0.5 for c in range(1, 6)] + ["текст %d %d" % (r, c) for c in range(6, columns + 1)])
    wb.save(path)
    print("time %.6f" % (time.perf_counter() - t))
    print("cpu %.6f" % (time.process_time() - c))
else:
    t = time.perf_counter()
    c = time.process_time()
    wb = load_workbook(path)
    total = 0.0
    chars = 0
    for row in wb.active.iter_rows(min_row=1, max_row=rows, max_col=columns, values_only=True):
        for v in row:
            if isinstance(v, (int, float)):
                total += v
            elif v is not None:
                chars += len(v)
    print("time %.6f" % (time.perf_counter() - t))
    print("cpu %.6f" % (time.process_time() - c))
    print("check %.1f %d" % (total, chars))
)";

// Holds either the result of one child or, in main(), the figure gathered from several. It starts
// out as a failure: the times stay at -1 until a child reports them, and ok is set last.
struct Run {
    double seconds = -1;
    double cpu = -1;
    long peakKb = 0;
    // Compared as text, so ourRead() and the Python script have to print the sum and the count in
    // the same format, one decimal and then a whole number.
    QString check;
    bool ok = false;
};

// Runs a program, waits for it and takes its own peak memory from wait4().
Run runChild(const QStringList &args)
{
    Run run;
    QTemporaryDir dir;
    const QString outPath = dir.filePath(QStringLiteral("out.txt"));
    // Owns the argument bytes, which have to stay alive until the spawn. The pointers are taken in
    // a second loop, when the vector has stopped growing.
    std::vector<QByteArray> store;
    for (const QString &a : args)
        store.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : store)
        argv.push_back(a.data());
    // posix_spawn() finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = outPath.toLocal8Bit();
    // The child's standard output goes to a file and not a pipe, so the parent can simply block in
    // wait4() without having to drain anything. Standard error is left as it is, and the child's
    // messages reach the user.
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // No search through PATH happens here, so the first argument has to be a path to the program.
    // Errors come back as the return value.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return run;
    }
    int status = 0;
    struct rusage usage = {};
    // wait4() reports the usage of this very child. getrusage() with RUSAGE_CHILDREN would give
    // the largest peak among all children waited for so far, and a small run after a big one would
    // show the wrong figure. Death by a signal and a non-zero exit status both count as failure.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        return run;
    }
    // Linux gives this in kilobytes, hence the divisions by 1024 where megabytes are printed.
    run.peakKb = usage.ru_maxrss;
    QFile f(outPath);
    if (!f.open(QIODevice::ReadOnly))
        return run;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("time "))
            run.seconds = line.mid(5).toDouble();
        else if (line.startsWith("cpu "))
            run.cpu = line.mid(4).toDouble();
        else if (line.startsWith("check "))
            run.check = QString::fromLatin1(line.mid(6));
    }
    // The check text is not required, because the write jobs print none.
    run.ok = run.seconds >= 0 && run.cpu >= 0;
    return run;
}

// User and system time of all threads of this process, as time.process_time() counts it on the
// Python side. Use it as a difference of two readings.
double cpuSeconds()
{
    timespec ts = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Fills the template with the cells the script's "write" mode makes; row 2, column 3 holds 6.5.
// Loading the template and saving the result both lie within the measured time. The return value
// becomes the exit status, by which runChild() tells a failure.
int ourWrite(const QString &templatePath, const QString &path)
{
    const double cpu = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QXlsx::Document doc(templatePath);
    if (!doc.isLoaded())
        return 1;
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= 5; ++c)
            doc.write(r, c, r * c + 0.5);
        for (int c = 6; c <= Columns; ++c)
            doc.write(r, c, QStringLiteral("текст %1 %2").arg(r).arg(c));
    }
    if (!doc.saveAs(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(doc.errorString()));
        return 1;
    }
    std::printf("time %.6f\n", timer.nsecsElapsed() / 1e9);
    std::printf("cpu %.6f\n", cpuSeconds() - cpu);
    return 0;
}

// Copies of a row with merged cells: one by one below each other (as the protocol writer makes
// them) or all at once.
int ourCopies(const QString &path, int copies, bool atOnce)
{
    QXlsx::Document doc(path);
    if (!doc.isLoaded())
        return 1;
    // The clocks start after the workbook is loaded, so that the ratio between two copy counts
    // reflects the copying and is not flattened by a constant loading time.
    const double cpu = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QXlsx::Worksheet *ws = doc.currentWorksheet();
    if (atOnce) {
        ws->insertRowCopies(10, copies);
    } else {
        // The start row moves down by one each time: 10, 11, 12 and so on, one call for each copy.
        for (int i = 0; i < copies; ++i)
            ws->insertRowCopies(10 + i, 1);
    }
    std::printf("time %.6f\n", timer.nsecsElapsed() / 1e9);
    std::printf("cpu %.6f\n", cpuSeconds() - cpu);
    // The number of merged ranges is printed in the report for the reader; no goal tests it.
    std::printf("check %d\n", ws->mergedCells().size());
    return 0;
}

// Times the loading together with a walk over the cells, then prints a digest of the content. For
// the full table the numbers add up to 15 * 200,010,000 + 50,000 = 3000200000.0 and the texts to
// 1264470 characters. The numbers are multiples of 0.5, so the sum is exact and does not depend on
// the order of adding.
int ourRead(const QString &path)
{
    const double cpu = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QXlsx::Document doc(path);
    if (!doc.isLoaded()) {
        std::fprintf(stderr, "%s\n", qPrintable(doc.errorString()));
        return 1;
    }
    double total = 0;
    long long chars = 0;
    // The walk has fixed bounds whatever the workbook holds. Of the dense one it visits 10 of the
    // 100 columns, which does not matter there, as that run is about the memory after loading.
    for (int r = 1; r <= Rows; ++r) {
        for (int c = 1; c <= Columns; ++c) {
            const QXlsx::Cell *cell = doc.cellAt(r, c);
            if (!cell)
                continue;
            const QVariant v = cell->value();
            // A number that came back as another type than double would be counted by its length
            // as text, and the check would then differ from openpyxl's.
            if (v.userType() == QMetaType::Double)
                total += v.toDouble();
            else
                chars += v.toString().size();
        }
    }
    std::printf("time %.6f\n", timer.nsecsElapsed() / 1e9);
    std::printf("cpu %.6f\n", cpuSeconds() - cpu);
    std::printf("check %.1f %lld\n", total, chars);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child modes are recognised by the exact number of arguments and must return before the
    // driver part below, or a child would start children of its own.
    if (args.size() == 4 && args[1] == QLatin1String("--write"))
        return ourWrite(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("--read"))
        return ourRead(args[2]);
    if (args.size() == 5 && args[1] == QLatin1String("--copies"))
        return ourCopies(args[2], args[3].toInt(), args[4] == QLatin1String("once"));

    // Zero, a negative number or a word gives one round, so a median has at least one sample.
    const int rounds = args.size() > 1 ? qMax(1, args[1].toInt()) : 3;
    const QString python = QStringLiteral("/usr/bin/python3");
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("side.py"));
    {
        // The inner block closes the file, and so flushes it, before Python is started on it.
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly) || f.write(PythonScript) < 0)
            return 1;
    }
    const QString empty = dir.filePath(QStringLiteral("empty.xlsx"));
    const QString ours = dir.filePath(QStringLiteral("ours.xlsx"));
    const QString theirs = dir.filePath(QStringLiteral("openpyxl.xlsx"));
    if (QProcess::execute(python, {script, QStringLiteral("empty"), empty}) != 0) {
        std::fprintf(stderr, "openpyxl cannot make the empty workbook\n");
        return 1;
    }
    const QString self = app.applicationFilePath();
    const QString rowsTemplate = dir.filePath(QStringLiteral("rows.xlsx"));
    if (QProcess::execute(python, {script, QStringLiteral("template"), rowsTemplate}) != 0) {
        std::fprintf(stderr, "openpyxl cannot make the row template\n");
        return 1;
    }

    Run ourW, ourR, pyW, pyR;
    // Every run of each figure; the figure holds their medians and the largest peak.
    std::map<Run *, std::vector<Run>> runsOf;
    // Adds a run to a figure and recomputes the medians from all its runs: CPU times of 2.0, 2.4
    // and 2.1 s give 2.1. The runs are found by the figure's address, so a figure has to stay the
    // same variable throughout. A failed run returns false and leaves the figure untouched.
    auto keep = [&runsOf](Run &figure, const Run &r) {
        if (!r.ok)
            return false;
        std::vector<Run> &runs = runsOf[&figure];
        runs.push_back(r);
        std::vector<double> seconds, cpu;
        for (const Run &each : runs) {
            seconds.push_back(each.seconds);
            cpu.push_back(each.cpu);
        }
        figure.seconds = Bench::median(seconds);
        figure.cpu = Bench::median(cpu);
        figure.peakKb = qMax(figure.ok ? figure.peakKb : 0, r.peakKb);
        // The content is that of the latest run; earlier rounds are not compared with it.
        figure.check = r.check;
        figure.ok = true;
        return true;
    };
    Bench::printLoad("before");
    // openpyxl's write comes first in a round because both reads open its file. The || chain stops
    // at the first failure. Taking turns within a round lets a busy spell of the machine fall on
    // both sides.
    for (int i = 0; i < rounds; ++i) {
        // Both sides read the workbook openpyxl wrote; openpyxl also reads ours once, as a check.
        if (!keep(pyW, runChild({python, script, QStringLiteral("write"), theirs})) ||
            !keep(ourW, runChild({self, QStringLiteral("--write"), empty, ours})) ||
            !keep(ourR, runChild({self, QStringLiteral("--read"), theirs})) ||
            !keep(pyR, runChild({python, script, QStringLiteral("read"), theirs}))) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
    }
    Run check;
    if (!keep(check, runChild({python, script, QStringLiteral("read"), ours}))) {
        std::fprintf(stderr, "openpyxl cannot read what the layer wrote\n");
        return 1;
    }

    std::printf("%d x %d cells, median of %d rounds; CPU time is what counts on a busy machine\n", Rows,
                Columns, rounds);
    std::printf("%-8s %10s %10s %10s %10s %10s %10s\n", "", "write s", "write cpu", "write MB", "read s",
                "read cpu", "read MB");
    std::printf("%-8s %10.3f %10.3f %10.1f %10.3f %10.3f %10.1f\n", "layer", ourW.seconds, ourW.cpu,
                ourW.peakKb / 1024.0, ourR.seconds, ourR.cpu, ourR.peakKb / 1024.0);
    std::printf("%-8s %10.3f %10.3f %10.1f %10.3f %10.3f %10.1f\n", "openpyxl", pyW.seconds, pyW.cpu,
                pyW.peakKb / 1024.0, pyR.seconds, pyR.cpu, pyR.peakKb / 1024.0);
    std::printf("content read: layer %s, openpyxl %s; openpyxl reading the layer's file: %s\n",
                qPrintable(ourR.check), qPrintable(pyR.check), qPrintable(check.check));
    // openpyxl's time is on top, so more is better: 3.0 s against 0.5 s is 6x. The memory ratios
    // below are the other way up, and less is better.
    const double writeSpeed = pyW.cpu / ourW.cpu;
    const double readSpeed = pyR.cpu / ourR.cpu;
    // Without the conversion this would be a division of whole numbers, and 60,000 against 90,000
    // kB would give 0 in place of 0.67.
    const double writeMemory = double(ourW.peakKb) / pyW.peakKb;
    const double readMemory = double(ourR.peakKb) / pyR.peakKb;
    std::printf(
        "ratios: write %.2fx faster (wall %.2fx), read %.2fx faster (wall %.2fx); memory write %.2f, read "
        "%.2f of openpyxl's\n",
        writeSpeed, pyW.seconds / ourW.seconds, readSpeed, pyR.seconds / ourR.seconds, writeMemory,
        readMemory);

    // Memory per cell: a dense workbook against an empty one.
    const QString dense = dir.filePath(QStringLiteral("dense.xlsx"));
    Run denseRun, emptyRun;
    if (QProcess::execute(python, {script, QStringLiteral("dense"), dense}) != 0 ||
        !keep(denseRun, runChild({self, QStringLiteral("--read"), dense})) ||
        !keep(emptyRun, runChild({self, QStringLiteral("--read"), empty}))) {
        std::fprintf(stderr, "the dense workbook run failed\n");
        return 1;
    }
    // Subtracting the empty workbook's peak takes out what the process and its libraries need
    // anyway. The divisor is the script's 19,000 rows of 100 cells and has to follow it. A
    // difference of 190,000 kB would be 102.4 bytes per cell.
    const double perCell = (denseRun.peakKb - emptyRun.peakKb) * 1024.0 / 1900000;
    std::printf(
        "dense workbook of 1,900,000 cells (%.0f KB): loaded in %.3f s cpu, peak %.1f MB (empty workbook "
        "%.1f MB): %.0f bytes per cell\n",
        QFileInfo(dense).size() / 1024.0, denseRun.cpu, denseRun.peakKb / 1024.0, emptyRun.peakKb / 1024.0,
        perCell);

    // Row copies: twice the copies should take about twice the time.
    Run small[2], large[2];
    // The index is shared by small, large and the printed labels. The child tests for "once" alone
    // and takes any other word as one by one.
    const char *const ways[2] = {"each", "once"};
    for (int w = 0; w < 2; ++w) {
        for (int i = 0; i < rounds; ++i) {
            if (!keep(small[w], runChild({self, QStringLiteral("--copies"), rowsTemplate,
                                          QStringLiteral("10000"), QLatin1String(ways[w])})) ||
                !keep(large[w], runChild({self, QStringLiteral("--copies"), rowsTemplate,
                                          QStringLiteral("20000"), QLatin1String(ways[w])}))) {
                std::fprintf(stderr, "a row copy run failed\n");
                return 1;
            }
        }
        std::printf(
            "row copies (%s): 10,000 in %.3f s cpu, 20,000 in %.3f s cpu; ratio %.2f; merged ranges %s, %s\n",
            w == 0 ? "one by one" : "all at once", small[w].cpu, large[w].cpu, large[w].cpu / small[w].cpu,
            qPrintable(small[w].check), qPrintable(large[w].check));
    }

    Bench::printLoad("after");
    // The first comparison tests the layer's reading, as both sides read the same file; the second
    // tests its writing, as openpyxl reads both files.
    const bool same = ourR.check == pyR.check && check.check == pyR.check;
    Bench::goal("xlsx same content", same, "the same as openpyxl's");
    Bench::goal("xlsx write speed (cpu, x openpyxl)", writeSpeed, Bench::AtLeast, 5, "x");
    Bench::goal("xlsx read speed (cpu, x openpyxl)", readSpeed, Bench::AtLeast, 5, "x");
    Bench::goal("xlsx write memory (x openpyxl)", writeMemory, Bench::AtMost, 1, "x");
    Bench::goal("xlsx read memory (x openpyxl)", readMemory, Bench::AtMost, 1, "x");
    Bench::goal("xlsx memory per cell", perCell, Bench::AtMost, 200, " bytes");
    // Copying whose cost grew with the square of the count would come out at 4x, well past the
    // bound.
    for (int w = 0; w < 2; ++w) {
        // Linear is 2x.
        Bench::goal(w == 0 ? "xlsx row copies one by one, 20,000 against 10,000"
                           : "xlsx row copies at once, 20,000 against 10,000",
                    large[w].cpu / small[w].cpu, Bench::AtMost, 2.5, "x time");
    }
    return 0;
}

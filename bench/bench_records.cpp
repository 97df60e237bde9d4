// The calibration records with 100,000 rows of 2,000 serials in "grad.db": the serial list with a
// filter, a serial's dates, the newest record and the detail of a date, each against the same
// statement run by the sqlite3 shell on the same file (its own ".timer", so no process start is
// counted); and the calibration protocol of a serial whose records fill every range that records
// fill, loaded from the database and written by the protocol writer, against openpyxl filling the
// same template with the same values. The protocol's goal is 5x openpyxl by CPU, ours counted over
// every thread of the process: the save's flush to the disk (QSaveFile) counts in wall time only.
//
// Figures (Release build, 8 cores shared with other builds, median of 21, ms; ours against the
// shell): serial list with a filter 9.0 against 10.6 at load 4-10 (15.9 against 10.4 at load 16),
// dates of a serial 0.057 against 0.036, newest record 0.058 against 0.044, detail of a date 0.115
// against 0.062. Calibration protocol: load 16.3, load from the database 0.84 (0.84 CPU), writer run
// 4.1 (3.8 CPU) against openpyxl's 31.7 (31.2 CPU): 6.8x CPU, 6.4x wall; load 7.1, load from the
// database 1.38, writer run 11.0 (4.5 CPU) against 52.5 (51.9 CPU): 8.8x CPU, 4.3x wall. The load
// from the database is one statement per date, as the protocol takes the dates from the oldest; the
// writer run is spread over reading the template, the fill, the archive and the save.
//
// Ours and the shell run on one CPU: on the shared test machine two of the eight run everything about
// 1.6x slower (the shell 0.075 ms there against 0.050 ms), and the detail of a date came out 1.6x or
// 2.8x of the shell by where each landed. With the selection loaded in one model reset (before, a
// reset per row and the cell width measured three or four times a load), load 3-13, five runs: detail
// of a date 0.065-0.078 against 0.048-0.052 (1.25x-1.51x), newest record 1.01x-1.62x.
#include "bench/BenchReport.h"
#include "bench/OffscreenQuiet.h"
#include "calibration/GradDatabase.h"
#include "calibration/ModelCalibProtocolCommon.h"
#include "calibration/ModelCalibProtocolPoints.h"
#include "calibration/ModelDatabaseCalibDataTable.h"
#include "calibration/ModelDatabaseCalibList.h"
#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"
#include "framework/StyleSet.h"
#include "framework/Timing.h"
#include "verification/CalProtocolData.h"
#include "verification/ExcelHandler.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kRuns = 21;
constexpr int kSerials = 2000;
const QString kSerial = QStringLiteral("101234"); // serial 1234 of the fixture

// CPU milliseconds of this process so far, all threads (the writer runs on a worker thread).
double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Runs the shell on the file with the script; its standard output, empty on failure.
QString shell(const QString &script)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), GradDatabase::filePath()});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", p.readAllStandardError().constData());
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Median of the shell's own timings of one run of the statement, in ms. The shell times one input
// line as a whole, in whole milliseconds: each timed line holds the statement kBatch times.
double shellMs(const QString &parameters, const QString &statement)
{
    constexpr int kBatch = 500;
    QString script = parameters + QStringLiteral(".output /dev/null\n.timer on\n");
    for (int i = 0; i < kRuns; ++i)
        script += statement.repeated(kBatch) + QLatin1Char('\n');
    const QString out = shell(script);
    std::vector<double> times;
    const QRegularExpression form(QStringLiteral("Run Time: real ([0-9.]+)"));
    auto it = form.globalMatch(out);
    while (it.hasNext())
        times.push_back(it.next().captured(1).toDouble() * 1000 / kBatch);
    return Bench::median(times);
}

// The fixture: per serial 5 days and 10 ranges, each with a point line.
bool fillDatabase(int serials)
{
    const QString sql = QStringLiteral(
        "BEGIN;\n"
        "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1),"
        " d(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM d WHERE j < 4),"
        " r(device, signal) AS (VALUES (0,0),(0,1),(0,2),(1,0),(1,1),(1,2),(2,3),(2,4),(3,1),(3,2))"
        " INSERT INTO table_calib (serial, datetime, device, signal, type, `index`, valLo, valHi, valShift, "
        "info)"
        " SELECT 100000 + i, 1767222000000 + j * 86400000, device, signal, 0, 0, 0.1, 12, NULL,"
        " 'Точка 1 В,  ΔА = 0.0001 В  Точка 6 В,  ΔА = 0.0002 В  ' FROM s, d, r;\n"
        "INSERT OR REPLACE INTO table_calib (serial, datetime, device, signal, type, `index`, info) VALUES"
        " (101234, 1767740400000, 0, 0, 0, 0, 'Точка -100 мВ,  ΔА = -0.002 мВ  Точка 0 мВ,  ΔА = 0.0005 мВ  "
        "Точка 100 мВ,  ΔА = 0.0012 мВ  Точка 200 мВ,  ΔА = 0.001 мВ  Точка 400 мВ,  ΔА = 0.002 мВ  "
        "Точка 600 мВ,  ΔА = 0.003 мВ  Точка 800 мВ,  ΔА = 0.004 мВ  Точка 1000 мВ,  ΔА = 0.005 мВ  '),"
        " (101234, 1767740400000, 0, 1, 0, 0, 'Точка 1 В,  ΔА = 0.0001 В  Точка 6 В,  ΔА = 0.0002 В  Точка "
        "11 В,"
        "  ΔА = 0.0003 В  '),"
        " (101234, 1767740400000, 0, 2, 0, 0, 'Точка 4 мА,  ΔА = 0.0001 мА  Точка 12 мА,  ΔА = 0.0002 мА  "
        "Точка 20 мА,  ΔА = 0.0003 мА  '),"
        " (101234, 1767740400000, 1, 0, 0, 0, 'Точка 10 Ом,  ΔА = 0.001 Ом  Точка 100 Ом,  ΔА = 0.002 Ом  "
        "Точка 300 Ом,  ΔА = 0.003 Ом  Точка 490 Ом,  ΔА = 0.004 Ом  '),"
        " (101234, 1767740400000, 1, 1, 0, 0, 'Точка 10 Ом,  ΔА = 0.01 Ом  Точка 1000 Ом,  ΔА = 0.02 Ом  '),"
        " (101234, 1767740400000, 1, 2, 0, 0, 'Точка 2000 Ом,  ΔА = 0.05 Ом  Точка 3990 Ом,  ΔА = 0.1 Ом  '),"
        " (101234, 1767740400000, 2, 3, 0, 0, 'Точка -20 мА,  ΔА = 0.0001 мА  Точка -10 мА,  ΔА = 0.0001 мА  "
        "Точка 0 мА,  ΔА = 0 мА  Точка 10 мА,  ΔА = 0.0001 мА  Точка 20 мА,  ΔА = 0.0002 мА  '),"
        " (101234, 1767740400000, 2, 4, 0, 0, 'Точка -90 мА,  ΔА = 0.001 мА  Точка -50 мА,  ΔА = 0.001 мА  "
        "Точка 0 мА,  ΔА = 0 мА  Точка 50 мА,  ΔА = 0.001 мА  Точка 90 мА,  ΔА = 0.002 мА  '),"
        " (101234, 1767740400000, 3, 1, 0, 0, 'Точка -70 мВ,  ΔА = 0.001 мВ  Точка -35 мВ,  ΔА = 0.001 мВ  "
        "Точка 0 мВ,  ΔА = 0 мВ  Точка 35 мВ,  ΔА = 0.001 мВ  Точка 70 мВ,  ΔА = 0.002 мВ  '),"
        " (101234, 1767740400000, 3, 2, 0, 0, 'Точка -280 мВ,  ΔА = 0.001 мВ  Точка -150 мВ,  ΔА = 0.001 мВ  "
        "Точка 0 мВ,  ΔА = 0 мВ  Точка 150 мВ,  ΔА = 0.001 мВ  Точка 280 мВ,  ΔА = 0.002 мВ  '),"
        " (101234, 1767740400000, 3, 3, 0, 0, 'Точка 1 В,  ΔА = 0.0001 В  Точка 6 В,  ΔА = 0.0002 В  Точка "
        "11 В,"
        "  ΔА = 0.0003 В  '),"
        " (101234, 1767740400000, 3, 4, 0, 0, 'Точка 5 В,  ΔА = 0.0001 В  Точка 30 В,  ΔА = 0.0002 В  Точка "
        "55 В,"
        "  ΔА = 0.0003 В  '),"
        " (101234, 1767740400000, 3, 9, 0, 0, 'Точка 10 Ом,  ΔА = 0.001 Ом  Точка 200 Ом,  ΔА = 0.002 Ом  "
        "Точка 400 Ом,  ΔА = 0.003 Ом  '),"
        " (101234, 1767740400000, 3, 10, 0, 0, 'Точка 10 Ом,  ΔА = 0.001 Ом  Точка 1000 Ом,  ΔА = 0.002 Ом  "
        "Точка 2000 Ом,  ΔА = 0.003 Ом  Точка 3900 Ом,  ΔА = 0.004 Ом  ');\n"
        "COMMIT;\n"
        "SELECT count(*), count(DISTINCT serial) FROM table_calib;\n");
    const QString out = shell(sql.arg(serials - 1)).trimmed();
    std::printf("rows and serials: %s\n", qPrintable(out));
    return out.section(QLatin1Char('|'), 0, 0).toInt() >= serials * 50;
}

// The fill openpyxl does: every header marker replaced in its cell, every point marker by the
// range's next value, in row order, with the values our writer writes.
const char *kOpenpyxl = R"(
import json, sys, time
from openpyxl import load_workbook
data = json.loads(open(sys.argv[3], encoding='utf-8').read())
start = time.perf_counter()
cpu = time.process_time()
wb = load_workbook(sys.argv[1])
header = data['header']
points = data['points']
cursor = {}
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            if not isinstance(v, str):
                continue
            if '&CALIB_CD' in v:
                for k, t in header.items():
                    v = v.replace(k, t)
                c.value = v
            elif v.startswith('&CB_'):
                key = v[:-2] if v.endswith('_I') or v.endswith('_D') else v
                i = cursor.get(key, 0)
                cursor[key] = i + 1
                vals = points.get(key, [])
                c.value = vals[i] if i < len(vals) else '-'
wb.save(sys.argv[2])
print(time.perf_counter() - start, time.process_time() - cpu)
)";

class UrlSink : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl &) {}
};

const char *kRangeCodes[] = {"EU1000MV", "EU12V", "ER500", "ER4000", "EI25MA", "EFRQ",    "MU78MV", "MU300MV",
                             "MU12V",    "MU60V", "MR500", "MR4000", "MI25MA", "MI100MA", "MFRQ",   "MCOMP"};
const char *kPrefixes[] = {"&CB_P_", "&CB_M_", "&CB_D_", "&CB_A_"};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench::dropOffscreenRaiseWarning();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    StyleSet::create();
    GlobalTexts::create();
    Configurator::create(&app);
    ModelDatabaseCalibList::create(&app);
    ModelDatabaseCalibDataTable::create(&app);
    ModelCalibProtocolCommon::create(&app);
    ModelCalibProtocolPoints::create(&app);
    ModelDatabaseCalibList *list = ModelDatabaseCalibList::instance();
    // "--runs N" writes only the protocol, N times, of a small database, for a profiler.
    const bool profiling = argc > 2 && qstrcmp(argv[1], "--runs") == 0;
    const int runs = profiling ? qMax(1, QByteArray(argv[2]).toInt()) : kRuns;
    if (!GradDatabase::isOpen() || !fillDatabase(profiling ? 10 : kSerials))
        return 1;
    Bench::printLoad("before");

    const QString parameters =
        QStringLiteral(".parameter init\n.parameter set :filter \"'12'\"\n"
                       ".parameter set :serial %1\n.parameter set :datetime 1767740400000\n")
            .arg(kSerial);
    struct Case {
        const char *name;
        std::function<bool()> ours;
        QString statement;
    };
    list->readDates(kSerial);
    const Case cases[] = {
        {"serial-list-filtered",
         [&] {
             list->setFilter(QStringLiteral("12"));
             return !list->serials().isEmpty();
         },
         QStringLiteral(
             "SELECT DISTINCT `serial` FROM table_calib WHERE instr(CAST(`serial` AS TEXT), :filter) > 0;")},
        {"serial-dates", [&] { return list->readDates(kSerial); },
         QStringLiteral(
             "SELECT `datetime` FROM table_calib WHERE `serial` = :serial ORDER BY `datetime` DESC;")},
        {"newest-record",
         [&] {
             CalibRecord r;
             return list->readLastRecord(kSerial, &r);
         },
         QStringLiteral(
             "SELECT * FROM table_calib WHERE `serial` = :serial ORDER BY `datetime` DESC LIMIT 1;")},
        {"date-detail", [&] { return list->loadSelectedRecords(); },
         QStringLiteral("SELECT * FROM table_calib WHERE `serial` = :serial AND `datetime` = :datetime;")},
    };
    if (!profiling) {
        const Bench::OnOneCpu sameCpu;
        std::printf("median of %d runs (ms): ours, sqlite3 shell; both on CPU %d\n", kRuns, sameCpu.cpu());
        for (const Case &c : cases) {
            bool ok = true;
            const Bench::Times ours = Bench::medianTimes(kRuns, [&] { ok = c.ours() && ok; });
            const double theirs = shellMs(parameters, c.statement);
            std::printf("  %-22s %.3f (%.3f CPU)  %.3f%s\n", c.name, ours.wallMs, ours.cpuMs, theirs,
                        ok ? "" : "  (ours failed)");
            Bench::goal(c.name, ours.wallMs / theirs, Bench::AtMost, 2, "x of the shell");
        }
    }

    // The protocol: load from the database, then the writer, to its end.
    ModelCalibProtocolCommon::instance()->serial->setString(kSerial);
    ExcelHandler writer(nullptr);
    // The writer opens the protocols' folder after each run; here nothing is opened.
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    writer.setRowPause(0);
    writer.setCalibrationSource(&ModelCalibProtocolPoints::protocolData);
    Timing::setScale(0.0001);
    bool loaded = true;
    const Bench::Times load = Bench::medianTimes(
        kRuns, [&] { loaded = ModelCalibProtocolPoints::instance()->loadFromDatabase() && loaded; });
    int failed = 0;
    std::vector<double> runCpu; // of the whole process: the overlay's thread and the worker
    auto writeProtocol = [&] {
        int result = -1;
        QEventLoop loop;
        QObject::connect(&writer, &ExcelHandler::signalFinished, &loop, [&](int r) {
            result = r;
            loop.quit();
        });
        const double cpu = processCpuMs();
        if (writer.startRun(1, QStringLiteral("bench")))
            loop.exec();
        runCpu.push_back(processCpuMs() - cpu);
        failed += result != 0;
    };
    // The first protocol of the process also starts what a process starts once (the first thread,
    // the first showing of the overlay).
    const Bench::Times first = Bench::medianTimes(1, writeProtocol);
    runCpu.clear();
    const Bench::Times run = Bench::medianTimes(runs, writeProtocol);
    if (!loaded || failed) {
        std::fprintf(stderr, "the protocol was not loaded or written\n");
        return 1;
    }

    // The same values for openpyxl.
    const CalProtocolData data = ModelCalibProtocolPoints::protocolData();
    QString json =
        QStringLiteral("{\"header\": {\"&CALIB_CD_SERIAL\": \"%1\", \"&CALIB_CD_INDEX\": \"(Индекс заказа "
                       "А)\", \"&CALIB_CD_TEMP\": \"23 °C\", \"&CALIB_CD_HUM\": \"40 %\", "
                       "\"&CALIB_CD_PRES\": \"740 мм рт. ст.\", \"&CALIB_CD_DATE\": \"%2\", "
                       "\"&CALIB_CD_NAME\": \"\"}, \"points\": {")
            .arg(data.serial, data.date.toString(QStringLiteral("yyyy.MM.dd")));
    for (int range = 0; range < CalProtocolData::RangeCount; ++range)
        for (int column = 0; column < 4; ++column) {
            json += QStringLiteral("\"%1%2\": [")
                        .arg(QLatin1String(kPrefixes[column]), QLatin1String(kRangeCodes[range]));
            for (int n = 0; n < data.pointCount(range); ++n)
                json += (n ? QStringLiteral(", \"") : QStringLiteral("\"")) +
                        QString::number(data.pointValue(range, column, n), 'g', 8) + QLatin1Char('"');
            json += range == CalProtocolData::RangeCount - 1 && column == 3 ? QStringLiteral("]")
                                                                            : QStringLiteral("], ");
        }
    json += QStringLiteral("}}");
    const QString jsonPath = home.filePath(QStringLiteral("values.json"));
    {
        QFile f(jsonPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(json.toUtf8()) < 0)
            return 1;
    }
    if (profiling) {
        std::printf("calibration protocol (ms): load %.3f (%.3f CPU), writer run %.3f (%.3f CPU)\n",
                    load.wallMs, load.cpuMs, run.wallMs, Bench::median(runCpu));
        return 0;
    }
    std::vector<double> theirs, theirsCpu;
    for (int i = 0; i < kRuns; ++i) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(kOpenpyxl),
                      QStringLiteral(NAVU_BIN_DIR "/templates/calib/calib_a.xlsx"),
                      home.filePath(QStringLiteral("openpyxl.xlsx")), jsonPath});
        if (!python.waitForFinished(600000) || python.exitCode() != 0) {
            std::fprintf(stderr, "openpyxl failed: %s\n", python.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> times = python.readAllStandardOutput().trimmed().split(' ');
        theirs.push_back(times.value(0).toDouble() * 1000);
        theirsCpu.push_back(times.value(1).toDouble() * 1000);
    }
    const double ours = load.wallMs + run.wallMs;
    const double oursCpu = load.cpuMs + Bench::median(runCpu);
    std::printf("calibration protocol (ms): load %.3f (%.3f CPU), writer run %.3f (%.3f CPU; the first of "
                "the process "
                "%.3f); openpyxl %.3f (%.3f CPU); ratio %.1fx wall, %.1fx CPU\n",
                load.wallMs, load.cpuMs, run.wallMs, Bench::median(runCpu), first.wallMs,
                Bench::median(theirs), Bench::median(theirsCpu), Bench::median(theirs) / ours,
                Bench::median(theirsCpu) / oursCpu);
    Bench::printLoad("after");
    // Our save waits for the disk (fdatasync), which a loaded machine stretches; the CPU ratio shows
    // the work alone.
    Bench::goal("calibration-protocol-vs-openpyxl-cpu", Bench::median(theirsCpu) / oursCpu, Bench::AtLeast, 5,
                "x");
    return 0;
}

#include "bench_records.moc"

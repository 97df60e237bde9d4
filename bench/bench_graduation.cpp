// Matching the MTX meter's sensors with their newest graduation records.
//
//   bench_graduation [records]      (default 100000 records of 20000 sensors)
//
// Fills a fresh "grad.db" (in a temporary home folder) with records as a graduation run stores them
// (the points and the coefficients fitted to them, 97 runs copied to every sensor by the sqlite3
// shell), puts 32 of its sensors into the meter's coefficient table and times the application of
// their newest records (a worker thread asking the GUI thread for each record, each checked against
// its points as the meter page checks it), against the sqlite3 shell running the same 32 statements
// (their own time, ".timer on"); then the records page's list with a filter against the statement it
// stands for. Goals: the records the shell finds, within 2x of the shell.
//
// Release build, 8 cores, load 15-17, 100000 records:
//   a row change handed to the GUI thread after each read   51.8 ms against 9.0 ms: missed
//   the reads first, every row changed in one hand-over     14.5 ms against 11.0 ms: met
// Load 7, records in their stored form (31 found, the sensor without a record missing):
//   2.1-2.3 ms against 3.0 ms; list with a filter 46-47 ms against 49-62 ms.

#include "bench/BenchReport.h"
#include "calibration/GradDatabase.h"
#include "framework/GlobalTexts.h"
#include "graduation/DatabaseHandler.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/ModelDatabaseList.h"
#include "graduation/ModelGrResults.h"
#include "graduation/ModelMtxData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr quint64 kFirstSerial = 0x28AA00000000ULL;
constexpr int kSensors = 32;
constexpr int kFits = 97; // distinct graduation runs, stored under the serials 1 … kFits

ModelDatabaseList *list()
{
    return ModelDatabaseList::instance();
}

// Graduation run k as the program stores it: four points taken at -40, 0, 40 and 80 °C, their
// deviations a curve and a little scatter, the coefficients their fit.
GrRecord fittedRecord(int k)
{
    GrResultRow row;
    row.serial = QString::number(k + 1);
    const double a = (k % 13) / 64.0, b = (k % 7) / 1024.0, c = (k % 5) / 1048576.0;
    for (int j = 0; j < 4; ++j) {
        const double reference = -40.0 + 40.0 * j;
        const double scatter = ((k * 7 + j * 3) % 5 - 2) * 0.001;
        const double sensor = reference + a + b * reference + c * reference * reference + scatter;
        row.points.append(GrResultPoint{true, sensor, reference});
    }
    ModelGrResults::fitRow(row);
    GrRecord record;
    ModelGrResults::encodeRecord(record, row);
    return record;
}

bool shell(const QString &sql, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {GradDatabase::filePath()});
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int serials = qMax(kSensors, records / 5);
    GlobalTexts::create();
    ModelDatabaseList::create(nullptr);
    if (!GradDatabase::isOpen())
        return 1;
    Bench::printLoad("at start");

    // Every sensor graduated records/serials times, a day apart. The records are the program's own:
    // kFits runs fitted and stored as a run stores them (fitRow, encodeRecord, insertRecord), then
    // copied by the shell to every serial and day.
    const QString table = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS `table_grad` (`serial` INTEGER unsigned, `datetime` INTEGER "
        "unsigned, `maxDelta` REAL DEFAULT NULL, `coeffA` REAL DEFAULT NULL, `coeffB` REAL DEFAULT "
        "NULL, `coeffC` REAL DEFAULT NULL, `data` TEXT, PRIMARY KEY (`serial`, `datetime`));\n");
    if (!shell(table))
        return 1;
    for (int k = 0; k < kFits; ++k) {
        if (!list()->insertRecord(fittedRecord(k)))
            return 1;
    }
    const QString fill =
        QStringLiteral(
            "BEGIN;\n"
            "CREATE TEMP TABLE fits (k INTEGER PRIMARY KEY, maxDelta REAL, coeffA REAL, coeffB REAL, coeffC "
            "REAL, data TEXT);\n"
            "INSERT INTO fits SELECT serial - 1, maxDelta, coeffA, coeffB, coeffC, data FROM table_grad "
            "WHERE serial BETWEEN 1 AND %4;\n"
            "DELETE FROM table_grad WHERE serial BETWEEN 1 AND %4;\n"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
            "INSERT INTO table_grad SELECT %2 + (i % %3), 1700000000000 + (i / %3) * 86400000, "
            "f.maxDelta, f.coeffA, f.coeffB, f.coeffC, f.data FROM n JOIN fits f ON f.k = i % %4;\n"
            "COMMIT;\n")
            .arg(records - 1)
            .arg(kFirstSerial)
            .arg(serials)
            .arg(kFits);
    QElapsedTimer fillClock;
    fillClock.start();
    if (!shell(fill))
        return 1;
    std::printf("grad.db: %d records of %d sensors, filled in %lld ms\n", records, serials,
                (long long)fillClock.elapsed());

    // The meter's sensors: spread over the serials, the last one without a record.
    DeviceMtx32 device;
    device.countBlock()->setData(0, kSensors);
    MtxSensorRecords sensors;
    QString statements;
    for (int i = 0; i < kSensors; ++i) {
        const quint64 serial = i == kSensors - 1 ? kFirstSerial + quint64(serials) + 1
                                                 : kFirstSerial + quint64(i) * quint64(serials / kSensors);
        sensors.append(MtxSensorRecord{serial, 0, 0, 0});
        statements += QStringLiteral("SELECT `serial`, `datetime`, `maxDelta`, `coeffA`, `coeffB`, `coeffC`, "
                                     "`data` FROM `table_grad` WHERE `serial` = %1 ORDER BY `datetime` DESC "
                                     "LIMIT 1;\n")
                          .arg(serial);
    }
    device.dataModel()->loadRecords(sensors);
    DatabaseHandler handler;
    handler.setDevice(&device);

    int lastResult = -1;
    QObject::connect(&handler, &DatabaseHandler::signalActionFinish, &app,
                     [&](uchar, uchar result) { lastResult = result; });
    auto applyOnce = [&] {
        lastResult = -1;
        QEventLoop loop;
        QObject::connect(&handler, &ExternalDeviceHandler::signalFinish, &loop, &QEventLoop::quit);
        handler.startAction(DatabaseHandler::actApply);
        loop.exec();
    };
    applyOnce(); // warm the page cache
    const Bench::Times ours = Bench::medianTimes(7, applyOnce);
    QByteArray shellOut;
    const double whole = Bench::medianMs(7, [&] { shell(statements, &shellOut); });
    const int rowsOut = int(shellOut.count('\n'));
    // The shell's own time of the statements (".timer on"), without its start.
    std::vector<double> runs;
    for (int r = 0; r < 7; ++r) {
        QByteArray timed;
        shell(QStringLiteral(".timer on\n") + statements, &timed);
        double sum = 0;
        for (const QByteArray &line : timed.split('\n')) {
            if (line.startsWith("Run Time: real "))
                sum += line.mid(15).split(' ').value(0).toDouble() * 1000;
        }
        runs.push_back(sum);
    }
    const double theirs = Bench::median(runs);
    std::printf("apply of %d sensors: %.2f ms wall, %.2f ms CPU of the GUI thread (result %d)\n", kSensors,
                ours.wallMs, ours.cpuMs, lastResult);
    std::printf(
        "sqlite3 shell, the same %d statements: %.2f ms of statements, %.2f ms with its start (%d rows)\n",
        kSensors, theirs, whole, rowsOut);
    // The records page's list with a filter: ours re-reads the list model, the shell runs the
    // statement it stands for.
    bool filtered = true;
    const Bench::Times listed = Bench::medianTimes(7, [&] {
        filtered = list()->setFilter(QStringLiteral("МАКС_ОТКЛ < 0.5 & КОЭФФ_A > 0.05")) && filtered;
    });
    const int listRows = list()->rowCount();
    std::vector<double> listRuns;
    QByteArray listOut;
    for (int r = 0; r < 7; ++r) {
        shell(QStringLiteral(".timer on\nSELECT DISTINCT `serial` FROM table_grad WHERE `maxDelta` < 0.5 AND "
                             "`coeffA` > 0.05;\n"),
              &listOut);
        double sum = 0;
        int rowsSeen = 0;
        for (const QByteArray &line : listOut.split('\n')) {
            if (line.startsWith("Run Time: real "))
                sum += line.mid(15).split(' ').value(0).toDouble() * 1000;
            else if (!line.isEmpty())
                ++rowsSeen;
        }
        listRuns.push_back(sum);
        if (rowsSeen != listRows)
            filtered = false;
    }
    const double listShell = Bench::median(listRuns);
    std::printf("list with a filter: %.2f ms (%d serials), sqlite3 shell %.2f ms\n", listed.wallMs, listRows,
                listShell);
    Bench::printLoad("at end");
    // Found as the shell finds them: every sensor but the last, none refused.
    const bool sameFound = lastResult == 7 && rowsOut == kSensors - 1 &&
                           handler.missingSerials() == QStringList{QString::number(sensors.last().id)} &&
                           handler.unusableSerials().isEmpty() && handler.otherFitSerials().isEmpty() &&
                           handler.noPointsSerials().isEmpty();
    Bench::goal("same records found", sameFound, "31 of 32");
    Bench::goal("matching 32 sensors against the sqlite3 shell", ours.wallMs, Bench::AtMost, 2 * theirs,
                " ms");
    Bench::goal("the same filtered serials", filtered, "the shell's");
    Bench::goal("list with a filter against the sqlite3 shell", listed.wallMs, Bench::AtMost, 2 * listShell,
                " ms");
    QSqlDatabase::database().close();
    return 0;
}

// Matching the MTX meter's sensors with their newest graduation records.
//
//   bench_graduation [records]      (default 100000 records of 20000 sensors)
//
// Fills a fresh "grad.db" (in a temporary home folder) through the sqlite3 shell, puts 32 of its
// sensors into the meter's coefficient table and times the application of their newest records
// (a worker thread asking the GUI thread for each record), against the sqlite3 shell running the
// same 32 statements. Goal: within 2x of the shell.

#include "bench/BenchReport.h"
#include "calibration/GradDatabase.h"
#include "framework/GlobalTexts.h"
#include "graduation/DatabaseHandler.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/ModelDatabaseList.h"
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

    // Every sensor graduated records/serials times, a day apart.
    const QString fill =
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS `table_grad` (`serial` INTEGER unsigned, `datetime` INTEGER "
            "unsigned, `maxDelta` REAL DEFAULT NULL, `coeffA` REAL DEFAULT NULL, `coeffB` REAL DEFAULT "
            "NULL, `coeffC` REAL DEFAULT NULL, `data` TEXT, PRIMARY KEY (`serial`, `datetime`));\n"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
            "INSERT INTO table_grad SELECT %2 + (i % %3), 1700000000000 + (i / %3) * 86400000, "
            "(i % 97) / 100.0, (i % 13) / 64.0, (i % 7) / 1024.0, (i % 5) / 1048576.0, "
            "'-40.0 -39.9;20.0 20.1;80.0 80.2' FROM n;\n")
            .arg(records - 1)
            .arg(kFirstSerial)
            .arg(serials);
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
    Bench::printLoad("at end");
    Bench::goal("same records found", lastResult == 7 && rowsOut == kSensors - 1, "31 of 32");
    Bench::goal("matching 32 sensors against the sqlite3 shell", ours.wallMs, Bench::AtMost, 2 * theirs,
                " ms");
    QSqlDatabase::database().close();
    return 0;
}

// The calibration records model started on a user folder whose pending file holds 20,000 records
// (about 10 MB), as a long day of runs against a held "grad.db" leaves it: the start with the
// database held by another connection (the records are joined, one write meets the held file and
// they stay waiting), one retry of the timer while it stays held, and the start with the database
// free (every record written). Goals: the start under 2 s to a usable window, and a retry that
// grows with the queue no faster than one pass over it (4x the records: at most 6x the time).
//
// Figures (Debug build with the sanitizers at -O1, load 22 on 8 cores, ms): held database, 5,000
// records start 2261 and retry 128, 20,000 records start 11287 and retry 472 (3.7x for 4x); free
// database, 20,000 records start 9920. The sanitizer's allocator takes most of that time (perf).
// Release build, load 5 on 8 cores, ms: while the start waited a statement's busy time (1 s) for
// the held file, held 5,000 start 1129 to 1365, 20,000 start 1407 to 1466, retry 14 to 21; free
// 20,000 start 710 to 780. Since the start waits for no held file: held 5,000 start 119 to 122,
// 20,000 start 319 to 520 (reading the file's JSON is most of it), retry 15 to 21 (the file's
// digest, one read of it; the queue is not compared while nothing changed); free 20,000 start 460
// to 720. At load 45 the held 20,000 start took 1300 to 3900 (the first large read of a process
// pays its page faults), the free one 880 to 2070.
#include "bench/BenchReport.h"
#include "bench/RecordsProgram.h"
#include "calibration/GradDatabase.h"
#include "calibration/ModelDatabaseCalibList.h"
#include "calibration/PendingCalibRecords.h"
#include "framework/Configurator.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool writePending(int count)
{
    QJsonArray list;
    const qint64 day = QDateTime(QDate(2026, 3, 1), QTime(0, 0)).toMSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        QJsonObject o;
        o.insert(QStringLiteral("serial"), 1000 + i / 64);
        o.insert(QStringLiteral("datetime"), double(day + qint64(i / 16 % 4) * 86400000));
        o.insert(QStringLiteral("device"), i % 5);
        o.insert(QStringLiteral("signal"), i % 16);
        o.insert(QStringLiteral("type"), 0);
        o.insert(QStringLiteral("index"), i % 3);
        for (const char *name : {"coeff", "tmperature", "valMeas", "valEtal", "valLo", "valHi", "valShift"})
            o.insert(QLatin1String(name), 1.0 + i * 1e-6);
        o.insert(QStringLiteral("shiftLo"), QJsonValue::Null);
        o.insert(QStringLiteral("shiftHi"), QJsonValue::Null);
        o.insert(QStringLiteral("info"), QStringLiteral("Точка %1 мВ,  ΔА = 0,0012 мВ  ").arg(i));
        list.append(o);
    }
    QFile f(PendingCalibRecords::filePath());
    const QByteArray data = QJsonDocument(QJsonObject{{QStringLiteral("records"), list}}).toJson();
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Another connection holding "grad.db" in an exclusive transaction until told.
class Holder {
public:
    bool lock()
    {
        m_p.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sqlite3, sys\nc = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                            "c.execute('CREATE TABLE IF NOT EXISTS x (a)')\nc.execute('BEGIN EXCLUSIVE')\n"
                            "print('locked', flush=True)\nsys.stdin.readline()\nc.execute('COMMIT')\n"),
             GradDatabase::filePath()});
        return m_p.waitForStarted() && m_p.waitForReadyRead(10000) &&
               m_p.readAllStandardOutput().contains("locked");
    }
    void release()
    {
        m_p.write("go\n");
        m_p.waitForFinished(10000);
    }

private:
    QProcess m_p;
};

// Ms from the model's creation to the first pass of the event loop after it.
double startMs()
{
    QElapsedTimer t;
    t.start();
    ModelDatabaseCalibList::create(qApp);
    QCoreApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

void stop()
{
    delete ModelDatabaseCalibList::instance();
    GradDatabase::close();
}

struct Held {
    double start;
    double retry;
    int queued;
};

Held heldRun(int count)
{
    QFile::remove(PendingCalibRecords::filePath());
    QFile::remove(GradDatabase::filePath());
    writePending(count);
    Holder holder;
    Held h{-1, -1, 0};
    if (!holder.lock())
        return h;
    h.start = startMs();
    ModelDatabaseCalibList *list = ModelDatabaseCalibList::instance();
    h.queued = list->queuedCount();
    h.retry = Bench::medianMs(5, [list] { list->retryQueued(); });
    stop();
    holder.release();
    return h;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Bench::startRecordsProgram(app, home);

    const Held small = heldRun(5000);
    const Held large = heldRun(20000);
    std::printf(
        "held database: %d records start %.0f ms, retry %.0f ms; %d records start %.0f ms, retry %.0f "
        "ms\n",
        small.queued, small.start, small.retry, large.queued, large.start, large.retry);
    bool met = Bench::goal("start-held-20000", large.start, Bench::AtMost, 2000, " ms");
    met = Bench::goal("all-records-waiting", large.queued == 20000, "20000 queued") && met;
    met = Bench::goal("retry-growth-4x-records", large.retry / qMax(small.retry, 0.001), Bench::AtMost, 6,
                      "x") &&
          met;

    // The database free at the start: every waiting record is written before the window is usable.
    QFile::remove(PendingCalibRecords::filePath());
    QFile::remove(GradDatabase::filePath());
    writePending(20000);
    const double freeStart = startMs();
    const int left = ModelDatabaseCalibList::instance()->queuedCount();
    stop();
    met = Bench::goal("start-free-20000", freeStart, Bench::AtMost, 2000, " ms") && met;
    met = Bench::goal("all-records-written", left == 0 && !QFile::exists(PendingCalibRecords::filePath()),
                      "none left") &&
          met;
    Bench::printLoad("after");
    return met ? 0 : 1;
}

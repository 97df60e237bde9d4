// The calibration records model started in a shown window on a user folder whose pending file holds
// 200,000 records, as a long time of runs against a held "grad.db" may leave it: every record is
// read, written into the free database and the file removed while the window's lock tells what
// goes on. Measured: the time from the model's creation to the records written, and the longest
// time the window went without its word painted (the user sees a dead window no longer than that).
// Goal: the word painted at least every second.
#include "bench/BenchReport.h"
#include "bench/RecordsProgram.h"
#include "calibration/GradDatabase.h"
#include "calibration/ModelDatabaseCalibList.h"
#include "calibration/PendingCalibRecords.h"
#include "framework/Configurator.h"
#include "framework/MainWindowHooks.h"
#include "framework/ScreenLocker.h"
#include "framework/UserMessage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>

namespace {

constexpr int kRecords = 200000;

bool writePending(int count)
{
    QList<CalibRecord> list;
    const QDateTime day(QDate(2026, 3, 1), QTime(0, 0));
    for (int i = 0; i < count; ++i) {
        CalibRecord r;
        r.serial = uint(1000 + i / 64);
        r.datetime = day.addDays(i / 16 % 4);
        r.device = uchar(i % 5);
        r.signal = uchar(i % 16);
        r.index = uchar(i % 3);
        r.coeff = r.tmperature = r.valMeas = r.valEtal = r.valLo = r.valHi = r.valShift = 1.0 + i * 1e-6;
        r.info = QStringLiteral("Точка %1 мВ,  ΔА = 0,0012 мВ  ").arg(i);
        list.append(r);
    }
    return PendingCalibRecords::save(list, QByteArray()).ok;
}

// The moments the lock's bar is painted, from the start of the clock.
class Paints : public QObject {
public:
    Paints(QProgressBar *bar, const QElapsedTimer &clock) : m_clock(clock) { bar->installEventFilter(this); }
    QVector<qint64> at;
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            at.append(m_clock.elapsed());
            texts.append(static_cast<QProgressBar *>(watched)->text());
        }
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Bench::startRecordsProgram(app, home);

    QWidget window;
    window.resize(1024, 768);
    MainWindowHooks::registerWindow(&window);
    ScreenLocker::create(&window);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    if (!writePending(kRecords)) {
        std::printf("the pending file was not written\n");
        return 1;
    }
    std::printf("pending file: %lld bytes\n", QFile(PendingCalibRecords::filePath()).size());
    QElapsedTimer clock;
    clock.start();
    Paints paints(ScreenLocker::instance()->progressBar(), clock);
    ModelDatabaseCalibList::create(&app);
    // The start joins the file once the window shows: at the event loop's next turns.
    while (QFile::exists(PendingCalibRecords::filePath()) && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double total = double(clock.elapsed());
    const int left = ModelDatabaseCalibList::instance()->queuedCount();

    // The longest time without a paint, and the words painted at its ends.
    QVector<qint64> at = paints.at;
    QStringList texts = paints.texts;
    at.prepend(0);
    texts.prepend(QStringLiteral("(start)"));
    at.append(qint64(total));
    texts.append(QStringLiteral("(written)"));
    int longest = 1;
    for (int i = 1; i < at.size(); ++i)
        if (at[i] - at[i - 1] > at[longest] - at[longest - 1])
            longest = i;
    const qint64 gap = at[longest] - at[longest - 1];
    std::printf("%d records: written in %.0f ms, %lld paints of the word, longest without one %lld ms "
                "(from \"%s\" at %lld ms to \"%s\")\n",
                kRecords, total, qlonglong(paints.at.size()), qlonglong(gap), qPrintable(texts[longest - 1]),
                qlonglong(at[longest - 1]), qPrintable(texts[longest]));
    QString last;
    for (const QString &t : qAsConst(paints.texts)) {
        if (t.left(8) != last.left(8))
            std::printf("  word: %s\n", qPrintable(t));
        last = t;
    }

    bool met = Bench::goal("all-records-written", left == 0, "none left");
    met = Bench::goal("longest-unpainted-200000", double(gap), Bench::AtMost, 1000, " ms") && met;
    delete ModelDatabaseCalibList::instance();
    GradDatabase::close();
    MainWindowHooks::registerWindow(nullptr);
    Bench::printLoad("after");
    return met ? 0 : 1;
}

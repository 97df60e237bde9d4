// Many waiting records take a while to read, write and keep: the window's lock says what goes on,
// painted while the work holds the GUI thread, and is lifted after; a few records lock nothing.
// The sqlite3 shell reads what reached the database.

#include "CalibDbFixture.h"

#include "calibration/PendingCalibRecords.h"
#include "calibration/RecordsProgress.h"
#include "framework/MainWindowHooks.h"
#include "framework/ScreenLocker.h"

#include <QEvent>
#include <QFontMetrics>
#include <QProgressBar>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace CalibDb;

namespace {

const QDate kDay(2026, 6, 1);

// Records of distinct rows, each with a text long enough that a file of them is large.
QList<CalibRecord> manyRecords(int count)
{
    QList<CalibRecord> list;
    const QString info =
        QStringLiteral("Точка %1 мВ, отклонение в пределах допуска, поправка записана; ").repeated(2);
    for (int i = 0; i < count; ++i) {
        CalibRecord r = record(7000 + uint(i / 256), kDay, 1, uchar(i % 256));
        r.valMeas = 1.0 + i * 1e-6;
        r.info = info.arg(i);
        list.append(r);
    }
    return list;
}

int tableRows()
{
    return shell(QStringLiteral("SELECT count(*) FROM table_calib;")).trimmed().toInt();
}

// The texts the lock's progress bar shows whenever it is painted.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QProgressBar *bar) : m_bar(bar) { bar->installEventFilter(this); }
    ~PaintedTexts() override
    {
        if (m_bar)
            m_bar->removeEventFilter(this);
    }
    // Whether a text that begins with the word was painted.
    bool painted(const QString &word) const
    {
        for (const QString &t : texts)
            if (t.startsWith(word))
                return true;
        return false;
    }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && event->type() == QEvent::Paint && m_bar->isVisible())
            texts.append(m_bar->text());
        return false;
    }

private:
    QPointer<QProgressBar> m_bar;
};

} // namespace

class TestCalibRecordsProgress : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The window the program shows, with its lock, before the records model comes.
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        MainWindowHooks::registerWindow(m_window.get());
        ScreenLocker::create(m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(m_home.start(this));
    }
    void cleanupTestCase()
    {
        delete ModelDatabaseCalibList::instance();
        MainWindowHooks::registerWindow(nullptr);
        delete ScreenLocker::instance();
        m_window.reset();
    }
    void init() { m_home.clear(); }

    void wordWhileRecordsWork_data();
    void wordWhileRecordsWork();
    void wordsFitThePanel();

private:
    ModelDatabaseCalibList *list() { return ModelDatabaseCalibList::instance(); }

    std::unique_ptr<QWidget> m_window;
    Home m_home;
};

void TestCalibRecordsProgress::wordWhileRecordsWork_data()
{
    QTest::addColumn<QString>("how"); // "start": from the file at a start; "write": handed over
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("held");         // grad.db held by another program meanwhile
    QTest::addColumn<QStringList>("words"); // painted, in this order; none: the lock stays off

    QTest::newRow("start with a large file") << "start" << 4000 << false
                                             << QStringList{QStringLiteral("Чтение записей калибровки..."),
                                                            QStringLiteral("Запись в базу данных...")};
    QTest::newRow("many records written")
        << "write" << 4000 << false << QStringList{QStringLiteral("Запись в базу данных...")};
    QTest::newRow("many records kept while the database is held")
        << "write" << 4000 << true << QStringList{QStringLiteral("Сохранение записей...")};
    QTest::newRow("a few records") << "write" << 20 << false << QStringList();
}

void TestCalibRecordsProgress::wordWhileRecordsWork()
{
    QFETCH(QString, how);
    QFETCH(int, records);
    QFETCH(bool, held);
    QFETCH(QStringList, words);
    ScreenLocker *locker = ScreenLocker::instance();
    const QString before = locker->progressBar()->format();
    const QList<CalibRecord> made = manyRecords(records);
    PaintedTexts painted(locker->progressBar());
    LockHolder holder;
    if (held) {
        QVERIFY(holder.lock());
    }
    ShortBusyWait shortWait;

    if (how == QLatin1String("start")) {
        // The program ended with the records in the file; the next start joins them once the
        // window shows.
        delete ModelDatabaseCalibList::instance();
        GradDatabase::close();
        QVERIFY(PendingCalibRecords::save(made, QByteArray()).ok);
        QVERIFY(QFileInfo(PendingCalibRecords::filePath()).size() >= RecordsProgress::kToldFromBytes);
        ModelDatabaseCalibList::create(this);
        QTRY_COMPARE_WITH_TIMEOUT(tableRows(), records, 60000);
    } else {
        for (const CalibRecord &r : made)
            list()->enqueueRecord(r);
        list()->writeRecords();
        QCOMPARE(tableRows(), held ? 0 : records);
    }
    QVERIFY(!locker->isLocked());
    QCOMPARE(locker->progressBar()->format(), before);

    int from = 0;
    for (const QString &word : words) {
        bool found = false;
        for (; from < painted.texts.size() && !found; ++from)
            found = painted.texts.at(from).startsWith(word);
        QVERIFY2(found,
                 qPrintable(word + QStringLiteral(" in: ") + painted.texts.join(QStringLiteral(" | "))));
    }
    if (words.isEmpty())
        QVERIFY2(painted.texts.isEmpty(), qPrintable(painted.texts.join(QStringLiteral(" | "))));

    if (held) {
        // Kept in the file, all of them; written once the database is free.
        QCOMPARE(fileSerials(PendingCalibRecords::filePath()).split(QLatin1Char(' ')).size(), records);
        QVERIFY(holder.release());
        list()->writeRecords();
        QCOMPARE(tableRows(), records);
    }
    QCOMPARE(list()->queuedCount(), 0);
    QVERIFY(!QFile::exists(PendingCalibRecords::filePath()));
}

// Each word, with its percent, stands whole in the lock's progress bar.
void TestCalibRecordsProgress::wordsFitThePanel()
{
    QProgressBar *bar = ScreenLocker::instance()->progressBar();
    const QFontMetrics metrics(bar->font());
    // The bar takes the width of the lock's panel.
    const int width = ScreenLocker::instance()->panel()->width();
    for (const char *word : {"Чтение записей калибровки...", "Запись в базу данных... 100%",
                             "Сохранение записей..."}) {
        const QString text = QString::fromUtf8(word);
        QVERIFY2(metrics.horizontalAdvance(text) + 8 <= width,
                 qPrintable(text + QStringLiteral(" ") + QString::number(metrics.horizontalAdvance(text))));
    }
    const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        ScreenLocker *locker = ScreenLocker::instance();
        locker->setLocked(true);
        bar->setFormat(QStringLiteral("Запись в базу данных... %p%"));
        bar->setValue(45);
        m_window->grab().save(dir + QStringLiteral("/records-progress.png"));
        locker->setLocked(false);
    }
}

QTEST_MAIN(TestCalibRecordsProgress)
#include "tst_calib_records_progress.moc"

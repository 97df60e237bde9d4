// Records a run could not write into "grad.db", because another program held the file, are kept
// in the pending file beside it: written by themselves once the file is free, and at the next start
// when the program was closed before. The sqlite3 shell reads what reached the database, python3
// what waits in the pending file.

#include "CalibDbFixture.h"

#include "calibration/PendingCalibRecords.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <thread>

#include <cmath>

using namespace CalibDb;

namespace {

// The serials the pending file holds, in its order, as python3 reads the file; "-" when there is no
// file.
QString pendingSerials()
{
    if (!QFile::exists(PendingCalibRecords::filePath()))
        return QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys\n"
                            "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                            "print(' '.join(str(r['serial']) for r in d['records']))\n"),
             PendingCalibRecords::filePath()});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<failed: ") + QString::fromUtf8(p.readAllStandardError()) + QLatin1Char('>');
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The folder takes no writes, even from a user who may override permissions; false when it cannot be
// made so here.
bool makeReadOnly(const QString &folder, bool readOnly)
{
    if (!readOnly) {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
        return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(folder + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    probe.remove();
    return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0 &&
           !probe.open(QIODevice::WriteOnly);
}

// A record with values of every kind: a real, no value, text of the user's language.
CalibRecord fullRecord(uint serial, uchar signal)
{
    CalibRecord r = record(serial, QDate(2026, 5, 12), 1, signal, 0, 1);
    r.valMeas = 1000.0625 + signal;
    r.valShift = -0.000125;
    r.info = QStringLiteral("Точка 500 Ом,  ΔА = 0,01");
    return r;
}

const char kStored[] =
    "SELECT serial, datetime, device, signal, `index`, valMeas, valShift, typeof(coeff), info "
    "FROM table_calib ORDER BY serial, signal;";

QString expectedRow(uint serial, uchar signal)
{
    return QStringLiteral("%1|%2|1|%3|1|%4|-0.000125|null|Точка 500 Ом,  ΔА = 0,01")
        .arg(serial)
        .arg(midnight(QDate(2026, 5, 12)))
        .arg(signal)
        .arg(QString::number(1000.0625 + signal, 'g', 17));
}

} // namespace

class TestCalibRecordsPending : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_home.start(this)); }
    void init()
    {
        QCoreApplication::processEvents();
        m_home.clear();
    }
    void cleanup()
    {
        // Whatever a case left waiting is not the next case's.
        delete ModelDatabaseCalibList::instance();
        GradDatabase::close();
        QFile::remove(PendingCalibRecords::filePath());
        for (const QString &own : ownFiles())
            QFile::remove(own);
        ModelDatabaseCalibList::create(this);
    }

    void heldFileRecordsWrittenOnceFree_data();
    void heldFileRecordsWrittenOnceFree();
    void closedProgramLosesNothing_data();
    void closedProgramLosesNothing();
    void sameKeyWaitsOnce();
    void boxOpenLongerThanTheRetry();
    void readOnlyFolderKeepsRecords();

private:
    ModelDatabaseCalibList *list() { return ModelDatabaseCalibList::instance(); }
    Home m_home;
};

void TestCalibRecordsPending::heldFileRecordsWrittenOnceFree_data()
{
    QTest::addColumn<bool>("reader");    // held by a reader (an open read) instead of a writer
    QTest::addColumn<bool>("readFirst"); // the protocol page reads the database as it is freed
    QTest::newRow("a writer holds it") << false << false;
    QTest::newRow("a reader holds it") << true << false;
    QTest::newRow("a reader holds it, read as it ends") << true << true;
    QTest::newRow("a writer holds it, read as it ends") << false << true;
}

void TestCalibRecordsPending::heldFileRecordsWrittenOnceFree()
{
    QFETCH(bool, reader);
    QFETCH(bool, readFirst);
    LockHolder holder;
    QVERIFY(reader ? holder.read() : holder.lock());
    for (uchar s = 0; s < 3; ++s)
        QVERIFY(list()->enqueueRecord(fullRecord(61, s)));
    QVERIFY(!list()->writeRecords());
    QCOMPARE(m_home.told(), QStringList{GradDatabase::busyText()});
    QCOMPARE(pendingSerials(), QStringLiteral("61 61 61"));
    QVERIFY(list()->keptRecordsText().contains(QDir::toNativeSeparators(PendingCalibRecords::filePath())));

    QVERIFY(holder.release());
    if (readFirst) {
        // No retry has run yet (no event was handled): the reads write what waits first.
        QVERIFY(ModelDatabaseCalibList::hasSerial(61));
        QVERIFY(list()->readSerials());
        QCOMPARE(list()->serials(), QStringList{QStringLiteral("61")});
        QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM table_calib;")), QStringLiteral("3"));
    }
    // Nobody writes again: the store does, by itself, without telling anyone.
    QTRY_COMPARE_WITH_TIMEOUT(shell(QStringLiteral("SELECT count(*) FROM table_calib;")), QStringLiteral("3"),
                              20000);
    QCOMPARE(shell(QLatin1String(kStored)).split(QLatin1Char('\n')),
             QStringList({expectedRow(61, 0), expectedRow(61, 1), expectedRow(61, 2)}));
    QTRY_COMPARE(pendingSerials(), QStringLiteral("-"));
    QCOMPARE(list()->queuedCount(), 0);
    QCOMPARE(m_home.messages.size(), 1);
}

void TestCalibRecordsPending::closedProgramLosesNothing_data()
{
    QTest::addColumn<bool>("heldAtStart");
    QTest::newRow("free at the next start") << false;
    QTest::newRow("still held at the next start") << true;
}

// The program is closed while its records wait; the next start writes them.
void TestCalibRecordsPending::closedProgramLosesNothing()
{
    QFETCH(bool, heldAtStart);
    QVERIFY(list()->enqueueRecord(fullRecord(62, 4)));
    QVERIFY(list()->writeRecords());

    LockHolder holder;
    QVERIFY(holder.lock());
    QVERIFY(list()->enqueueRecord(fullRecord(63, 5)));
    QVERIFY(list()->enqueueRecord(fullRecord(64, 6)));
    QVERIFY(!list()->writeRecords());
    const QString warning = list()->closingWarning();
    QVERIFY2(warning.contains(QStringLiteral("(2)")) &&
                 warning.contains(QDir::toNativeSeparators(PendingCalibRecords::filePath())),
             qPrintable(warning));
    // The file freed while the close still waits (for the calibrator): nothing is written after
    // the close's word, the records wait for the next start as it says.
    if (!heldAtStart) {
        QVERIFY(holder.release());
        QTest::qWait(3 * Timing::ms(5000));
        QCOMPARE(shell(QLatin1String(kStored)).split(QLatin1Char('\n')), QStringList{expectedRow(62, 4)});
    }
    // The program ends: nothing of it stays but the files.
    delete ModelDatabaseCalibList::instance();
    GradDatabase::close();
    QCOMPARE(pendingSerials(), QStringLiteral("63 64"));

    m_home.told();
    m_home.messages.clear();
    ModelDatabaseCalibList::create(this);
    if (heldAtStart) {
        // The start neither waits for the held file nor tells of it itself: it is told once, a
        // statement's wait later, and the records wait for it.
        QVERIFY(m_home.messages.isEmpty());
        QCOMPARE(list()->queuedCount(), 2);
        QCOMPARE(pendingSerials(), QStringLiteral("63 64"));
        QTRY_COMPARE(m_home.messages, QStringList{GradDatabase::busyText()});
        QVERIFY(holder.release());
    }
    QTRY_COMPARE_WITH_TIMEOUT(shell(QLatin1String(kStored)).split(QLatin1Char('\n')),
                              QStringList({expectedRow(62, 4), expectedRow(63, 5), expectedRow(64, 6)}),
                              20000);
    QTRY_COMPARE(pendingSerials(), QStringLiteral("-"));
    QVERIFY(list()->closingWarning().isEmpty());
    QCOMPARE(m_home.told(), heldAtStart ? QStringList{GradDatabase::busyText()} : QStringList());
    // The page lists them as any others.
    QVERIFY(list()->readSerials());
    QStringList listed = list()->serials();
    listed.sort();
    QCOMPARE(listed, QStringList({QStringLiteral("62"), QStringLiteral("63"), QStringLiteral("64")}));
}

// A run repeated while the file is held leaves one row of each range, the later one, as the
// database itself would.
void TestCalibRecordsPending::sameKeyWaitsOnce()
{
    LockHolder holder;
    QVERIFY(holder.lock());
    CalibRecord first = fullRecord(65, 2);
    first.index = 2;
    QVERIFY(list()->enqueueRecord(first));
    QVERIFY(!list()->writeRecords());
    QVERIFY(list()->enqueueRecord(fullRecord(65, 2)));
    QVERIFY(!list()->writeRecords());
    QCOMPARE(pendingSerials(), QStringLiteral("65"));
    QVERIFY(holder.release());
    QTRY_COMPARE_WITH_TIMEOUT(shell(QLatin1String(kStored)), expectedRow(65, 2), 20000);
}

// The busy box is left open longer than the retry interval while records wait (the box runs an event
// loop of its own, and the retry timer fires inside it): the box closes, no record is lost, and once
// grad.db is free the records are in it once, written while the box is still open.
void TestCalibRecordsPending::boxOpenLongerThanTheRetry()
{
    LockHolder holder;
    QVERIFY(holder.lock());
    QVERIFY(list()->enqueueRecord(fullRecord(67, 0)));
    QVERIFY(!list()->writeRecords());
    QCOMPARE(m_home.told(), QStringList{GradDatabase::busyText()});
    m_home.messages.clear();

    int boxes = 0;
    bool released = false;
    int waitingAtClose = -1;
    UserMessage::setHandler([&](const QString &text) {
        m_home.messages << text;
        ++boxes;
        QEventLoop box;
        // Three retries meet the held file, then it is freed; the user closes the box once the
        // records are written (or, failing that, much later).
        QTimer::singleShot(Timing::ms(15000), &box, [&] { released = holder.release(); });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            if (released && list()->queuedCount() == 0)
                box.quit();
        });
        poll.start(10);
        QTimer::singleShot(60000, &box, &QEventLoop::quit);
        box.exec();
        waitingAtClose = list()->queuedCount();
    });
    // The worker's write meets the held file while the records wait.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        list()->enqueueRecord(fullRecord(67, 1));
        list()->writeRecords();
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
    worker.join();
    QTRY_COMPARE_WITH_TIMEOUT(waitingAtClose, 0, 90000);
    UserMessage::setHandler([this](const QString &text) { m_home.messages << text; });
    QVERIFY(released);
    QCOMPARE(boxes, 1);
    QCOMPARE(m_home.messages, QStringList{GradDatabase::busyText()});
    QCOMPARE(shell(QLatin1String(kStored)).split(QLatin1Char('\n')),
             QStringList({expectedRow(67, 0), expectedRow(67, 1)}));
    QTRY_COMPARE(pendingSerials(), QStringLiteral("-"));
}

// The user folder takes no writes (grad.db in it neither): the first failure is told once with its
// cause, no message promises a write that cannot happen, a run's records are kept in a file of the
// program's own elsewhere (and the run says where), and the first start with the folder writable
// again writes them all, those of the pending file left in the folder too.
void TestCalibRecordsPending::readOnlyFolderKeepsRecords()
{
    const QString folder = QFileInfo(GradDatabase::filePath()).absolutePath();
    const QString native = QDir::toNativeSeparators(folder);
    // A record an earlier program left waiting in the pending file.
    QVERIFY(PendingCalibRecords::save({fullRecord(68, 0)}, QByteArray()).ok);
    delete ModelDatabaseCalibList::instance();
    GradDatabase::close();
    auto writable = qScopeGuard([&] { makeReadOnly(folder, false); });
    if (!makeReadOnly(folder, true))
        QSKIP("the folder cannot be made read-only here");
    m_home.messages.clear();
    ModelDatabaseCalibList::create(this);
    QStringList told = m_home.told();
    QCOMPARE(told.size(), 2);
    // The pending file cannot be locked: its records are read, and it says they stay there.
    QVERIFY2(told.at(0).contains(QStringLiteral("остаются только в этом файле")) &&
                 told.at(0).contains(QStringLiteral("доступ запрещён")) &&
                 !told.at(0).contains(QStringLiteral("при каждом запуске")),
             qPrintable(told.at(0)));
    // The database's refusal, with its cause: the folder takes no journal.
    QVERIFY2(told.at(1).startsWith(QStringLiteral("В файл базы данных %1 нельзя записать")
                                       .arg(QDir::toNativeSeparators(GradDatabase::filePath()))) &&
                 told.at(1).contains(native) && told.at(1).contains(QStringLiteral("доступ запрещён")),
             qPrintable(told.at(1)));
    m_home.messages.clear();
    // Closed now, its record is still in the pending file, and the close says so.
    const QString closingNow = list()->closingWarning();
    QVERIFY2(closingNow.contains(QDir::toNativeSeparators(PendingCalibRecords::filePath())) &&
                 !closingNow.contains(QStringLiteral("их не будет")),
             qPrintable(closingNow));

    QVERIFY(list()->enqueueRecord(fullRecord(69, 1)));
    QVERIFY(list()->enqueueRecord(fullRecord(69, 2)));
    QVERIFY(!list()->writeRecords());
    QCOMPARE(m_home.told(), QStringList()); // told once already
    QCOMPARE(list()->recordsWaiting(), CalibrationRecordStore::Waiting::InFile);
    const QStringList own = ownFiles();
    QCOMPARE(own.size(), 1);
    QVERIFY(!own.first().startsWith(folder));
    QCOMPARE(fileSerials(own.first()), QStringLiteral("69 69"));
    QVERIFY2(list()->keptRecordsText().contains(QDir::toNativeSeparators(own.first())),
             qPrintable(list()->keptRecordsText()));
    const QString warning = list()->closingWarning();
    QVERIFY2(warning.contains(QDir::toNativeSeparators(own.first())) &&
                 !warning.contains(QStringLiteral("их не будет")),
             qPrintable(warning));
    delete ModelDatabaseCalibList::instance();
    GradDatabase::close();
    QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM table_calib;")), QStringLiteral("0"));

    QVERIFY(makeReadOnly(folder, false));
    ModelDatabaseCalibList::create(this);
    QTRY_COMPARE_WITH_TIMEOUT(shell(QLatin1String(kStored)).split(QLatin1Char('\n')),
                              QStringList({expectedRow(68, 0), expectedRow(69, 1), expectedRow(69, 2)}),
                              20000);
    QTRY_COMPARE(ownFiles(), QStringList());
    QTRY_COMPARE(pendingSerials(), QStringLiteral("-"));
    QCOMPARE(m_home.told(), QStringList());
}

QTEST_MAIN(TestCalibRecordsPending)
#include "tst_calib_records_pending.moc"

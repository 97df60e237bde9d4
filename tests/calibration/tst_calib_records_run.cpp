// A calibration run on the bench leaves its rows in "grad.db": the records store takes the rows the
// procedure queues from its worker thread, writes them in the GUI thread, and the sqlite3 shell
// reads them back.

#include "BenchRig.h"
#include "CalibDbFixture.h"

#include "device/ModelInfo.h"

#include <QtTest>

using namespace CalibDb;

class TestCalibRecordsRun : public QObject {
    Q_OBJECT

private:
    Home m_home;
    BenchRig *m_rig = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.start(this));
        Timing::setScale(0.01);
        m_rig = new BenchRig;
        QVERIFY(m_rig->start());
        // The store of the process takes the place of the rig's own.
        FlukeHandler::setRecordStore(ModelDatabaseCalibList::instance());
    }
    void cleanupTestCase() { delete m_rig; }

    void voltReproductionLeavesRow()
    {
        BenchRig &r = *m_rig;
        r.reset();
        QCOMPARE(r.run(8), 0);
        QVERIFY(r.texts(1).isEmpty());
        QVERIFY(r.records.written.isEmpty());
        QCOMPARE(ModelDatabaseCalibList::instance()->queuedCount(), 0);
        uint serial = 0;
        if (ModelInfo *info = ModelInfo::instance())
            serial = info->serialNumber();
        const QString row = shell(QStringLiteral(
            "SELECT serial, datetime, device, signal, type, `index`, typeof(valMeas), typeof(coeff), info "
            "FROM table_calib;"));
        const QStringList fields = row.split(QLatin1Char('|'));
        QCOMPARE(fields.size(), 9);
        QCOMPARE(fields[0], QString::number(serial));
        QCOMPARE(fields[1], QString::number(midnight(QDate::currentDate())));
        QCOMPARE(fields.mid(2, 6),
                 QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
                              QStringLiteral("0"), QStringLiteral("null"), QStringLiteral("null")}));
        QCOMPARE(fields[8].count(QStringLiteral("Точка ")), 3);
        QVERIFY(fields[8].startsWith(QStringLiteral("Точка 0 В,  ΔА = ")));
    }

    // A write that meets a locked file is reported with where the row waits, and the row is
    // written by itself once the file is free.
    void lockedFileReportedAndRowKept()
    {
        BenchRig &r = *m_rig;
        r.reset();
        QCOMPARE(shell(QStringLiteral("DELETE FROM table_calib;")), QString());
        {
            ShortBusyWait shortWait;
            LockHolder holder;
            QVERIFY(holder.lock());
            // The calibration itself succeeded and its row is safe: done, with the waiting named.
            QCOMPARE(r.run(8), 4);
            QVERIFY2(r.texts(1).filter(QStringLiteral("Ошибка записи")).isEmpty(),
                     qPrintable(r.texts(1).join('\n')));
            QVERIFY2(!r.texts(0).filter(QStringLiteral("grad-pending.json")).isEmpty(),
                     qPrintable(r.texts(0).join('\n')));
            QCOMPARE(ModelDatabaseCalibList::instance()->queuedCount(), 1);
            QVERIFY(holder.release());
        }
        QTRY_COMPARE_WITH_TIMEOUT(shell(QStringLiteral("SELECT device, signal, `index` FROM table_calib;")),
                                  QStringLiteral("0|1|0"), 20000);
        QCOMPARE(ModelDatabaseCalibList::instance()->queuedCount(), 0);
        r.reset();
        r.bench.reproductionError.store(0.0003); // class B this time
        QCOMPARE(r.run(8), 0);
        QCOMPARE(ModelDatabaseCalibList::instance()->queuedCount(), 0);
        // The kept row and the new one share their key: the later one stays.
        QCOMPARE(shell(QStringLiteral("SELECT device, signal, `index` FROM table_calib;")),
                 QStringLiteral("0|1|1"));
    }
};

QTEST_MAIN(TestCalibRecordsRun)
#include "tst_calib_records_run.moc"

// Applying the newest graduation records to the meter's sensors, against a grad.db
// written by the sqlite3 shell.

#include "GradPointList.h"

#include "calibration/GradDatabase.h"
#include "framework/GlobalTexts.h"
#include "graduation/DatabaseHandler.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/ModelDatabaseList.h"
#include "graduation/ModelMtxData.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// Runs DatabaseHandler's actions on a real records file and checks which coefficients reach the
// meter's sensor table. Applying goes in steps: startAction looks up the records, takeFound marks
// the usable ones as pending, tableRows gives what a write would send, and loading the meter's
// values again with KeepMarks turns pending rows into applied ones. The pick actions work on the
// check marks of the shared ModelDatabaseList instead. All tests use one database filled in
// initTestCase, so a test that adds records deletes them at its end.
class TestMatching : public QObject {
    Q_OBJECT

    QTemporaryDir home;

    // Runs SQL through the sqlite3 shell on the records file.
    bool shell(const QString &sql)
    {
        // A second process writes the records, so the handler reads rows that did not pass through
        // its own code. The sqlite3 program must be on the path; a failed start, a run over 20 s,
        // a crash or a nonzero exit code all count as failure.
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {GradDatabase::filePath(), sql});
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static MtxSensorRecords meterSensors()
    {
        // All these coefficients have an exact binary form, so they can be compared for equality
        // after passing through the models.
        return {MtxSensorRecord{0x28AA00000001ULL, 0.5f, 0.25f, 0.125f},
                MtxSensorRecord{0x28AA00000002ULL, 1.5f, 1.25f, 1.125f},
                MtxSensorRecord{0x28AA00000003ULL, -0.5f, -0.25f, -0.125f}};
    }

    static uchar run(DatabaseHandler &handler, int action)
    {
        // The spy is in place before the action starts, so a quick finish is not missed. The
        // signal's second argument is the result code; 255 stands for no signal within 20 s.
        TestSupport::QueuedSpy finished(&handler, &DatabaseHandler::signalActionFinish);
        handler.startAction(action);
        if (!finished.wait(20000))
            return 255;
        return finished.first().at(1).value<uchar>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // The home directory is moved into the temporary one before ModelDatabaseList is created.
        // Done later, a records path taken from the environment could already point at the user's
        // own documents.
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("XDG_DOCUMENTS_DIR");
        GlobalTexts::create();
        ModelDatabaseList::create(nullptr);
        QVERIFY(GradDatabase::isOpen());
        // The records are keyed by the sensor's id written as a decimal number. The first sensor's
        // newest row, 1760000000000, is inserted between two older ones, so insertion order cannot
        // stand in for the date, and the older rows carry 9 and 7 so that a wrong choice shows at
        // once.
        const QString first = QString::number(0x28AA00000001ULL);
        const QString second = QString::number(0x28AA00000002ULL);
        // Two graduations of the first sensor (the newer one counts), one of the second, none of the third.
        QVERIFY(shell(
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS `table_grad` (`serial` INTEGER unsigned, `datetime` INTEGER "
                "unsigned, `maxDelta` REAL DEFAULT NULL, `coeffA` REAL DEFAULT NULL, `coeffB` REAL "
                "DEFAULT NULL, `coeffC` REAL DEFAULT NULL, `data` TEXT, PRIMARY KEY (`serial`, "
                "`datetime`));"
                "INSERT INTO table_grad VALUES (%1, 1700000000000, 0.2, 9, 9, 9, '');"
                "INSERT INTO table_grad VALUES (%1, 1760000000000, 0.1, 0.0625, -0.001, 2.5e-6, '%3');"
                "INSERT INTO table_grad VALUES (%1, 1730000000000, 0.3, 7, 7, 7, '');"
                "INSERT INTO table_grad VALUES (%2, 1750000000000, 0.1, -0.75, 0.5, 0, '%4');"
                "INSERT INTO table_grad VALUES (5001, 1750000000000, 0.1, 10, 0, 0, '');"
                "INSERT INTO table_grad VALUES (5002, 1750000000000, 0.1, 10.125, 0, 0, '');"
                "INSERT INTO table_grad VALUES (5003, 1750000000000, 0.1, 10.25, 0, 0, '');"
                "INSERT INTO table_grad VALUES (5004, 1750000000000, 0.1, 10.5, 0, 0, '');"
                "INSERT INTO table_grad VALUES (5005, 1750000000000, 0.1, 13, 0, 0, '');"
                "INSERT INTO table_grad VALUES (5006, 1750000000000, 0.1, NULL, NULL, NULL, '');")
                .arg(first, second, GradPointList::fitted(0.0625, -0.001, 2.5e-6),
                     GradPointList::fitted(-0.75, 0.5, 0))));
    }
    void cleanupTestCase()
    {
        delete ModelDatabaseList::instance();
        // The database handle here is a temporary, gone by the end of the statement. Qt wants no
        // handle or query left on a connection when removeDatabase is called, which is also why
        // the model goes first.
        QSqlDatabase::database().close();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    // The newest record of each sensor; a sensor without one keeps what the meter holds.
    void newestRecordPerSensor()
    {
        DeviceMtx32 device;
        // The number of sensors the meter reports is set apart from the rows loaded below.
        // Applying compares the two, so they have to agree here.
        device.countBlock()->setData(0, 3);
        device.dataModel()->loadRecords(meterSensors());
        DatabaseHandler handler;
        handler.setDevice(&device);
        // Code 7 is a finished run too: two of the three sensors got a record and the third has
        // none.
        QCOMPARE(int(run(handler, DatabaseHandler::actApply)), 7);
        QCOMPARE(handler.readCount(), 3);
        // This refers to the model's own rows, so the checks below see the changes made by
        // takeFound and by loading again without fetching them anew.
        const QVector<MtxSensorRow> &rows = device.dataModel()->rows();
        // Found, not yet taken: the rows show what the meter holds until the user agrees to write.
        for (const MtxSensorRow &row : rows)
            QVERIFY(!row.applied);
        QCOMPARE(rows[0].coeffA, meterSensors().at(0).a);
        // Agreed: to be written, still shown as the meter holds them until it reads them back.
        QVERIFY(handler.takeFound());
        QVERIFY(rows[0].pending && !rows[0].applied);
        QCOMPARE(rows[0].coeffA, meterSensors().at(0).a);
        // The file holds doubles and the meter floats. A value such as -0.001 differs between the
        // two, so the expected numbers are float literals.
        QCOMPARE(rows[0].appliedA, 0.0625f);
        QCOMPARE(rows[0].appliedB, -0.001f);
        QCOMPARE(rows[0].appliedC, 2.5e-6f);
        // A pending row is not coloured yet; the mark needs values read back from the meter to
        // compare with the record.
        QVERIFY(!device.dataModel()->index(0, 1).data(Qt::BackgroundRole).isValid());
        QVERIFY(rows[1].pending);
        QCOMPARE(rows[1].appliedA, -0.75f);
        QCOMPARE(rows[1].appliedB, 0.5f);
        QVERIFY(!rows[2].pending && !rows[2].applied);
        QCOMPARE(rows[2].coeffA, -0.5f);
        QCOMPARE(rows[2].coeffB, -0.25f);
        QCOMPARE(rows[2].coeffC, -0.125f);

        // What a write then takes: the records' coefficients marked as such; the third
        // sensor's are not, so the write leaves it as the meter holds it.
        const MtxSensorRecords toWrite = device.tableRows();
        QCOMPARE(toWrite.size(), 3);
        QVERIFY(toWrite.at(0).fromRecord);
        QCOMPARE(toWrite.at(0).a, 0.0625f);
        QCOMPARE(toWrite.at(0).c, 2.5e-6f);
        QVERIFY(toWrite.at(1).fromRecord);
        QCOMPARE(toWrite.at(1).b, 0.5f);
        QVERIFY(!toWrite.at(2).fromRecord);

        // The meter read back after the write: the rows show it, marked against the records.
        MtxSensorRecords back = meterSensors();
        // Only the first sensor comes back with its record's coefficients. The second still
        // returns 1.5 where its record says -0.75, as if the write had not reached it, and must be
        // shown in red.
        back[0] = MtxSensorRecord{back[0].id, 0.0625f, -0.001f, 2.5e-6f};
        // KeepMarks keeps the records' coefficients beside the rows while the meter's values are
        // replaced, which is what the comparison needs.
        device.dataModel()->loadRecords(back, ModelMtxData::KeepMarks);
        QVERIFY(rows[0].applied && !rows[0].pending);
        QCOMPARE(rows[0].coeffA, 0.0625f);
        QVERIFY(device.dataModel()->index(0, 1).data(Qt::BackgroundRole).isValid());
        QCOMPARE(device.dataModel()->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    }

    // A record whose coefficients are not the fit of its own points is not
    // written; one fitted on fewer points than planned is, and is named.
    void recordsAgainstTheirPoints()
    {
        // All three can be judged by their points. The thin one has two of four planned points and
        // a straight line through them; the other stores A = 0.2 while its points were made with
        // 0.1; the whole one stores just what its points give.
        const quint64 thin = 0x28AB00000001ULL, other = 0x28AB00000002ULL, whole = 0x28AB00000003ULL;
        QVERIFY(shell(
            QStringLiteral("INSERT INTO table_grad VALUES (%1, 1770000000000, 0.3, 0.25, 0.001, 0, '%2');"
                           "INSERT INTO table_grad VALUES (%3, 1770000000000, 0.3, 0.2, 0.002, 1e-5, '%4');"
                           "INSERT INTO table_grad VALUES (%5, 1770000000000, 0.3, 0.1, 0.002, 1e-5, '%6');")
                .arg(thin)
                .arg(GradPointList::text(4, {10, 60}, 0.25, 0.001, 0))
                .arg(other)
                .arg(GradPointList::text(3, {-20, 25, 70}, 0.1, 0.002, 1e-5))
                .arg(whole)
                .arg(GradPointList::text(3, {-20, 25, 70}, 0.1, 0.002, 1e-5))));
        DeviceMtx32 device;
        device.countBlock()->setData(0, 3);
        device.dataModel()->loadRecords({MtxSensorRecord{thin, 1, 1, 1}, MtxSensorRecord{other, 2, 2, 2},
                                         MtxSensorRecord{whole, 3, 3, 3}});
        DatabaseHandler handler;
        handler.setDevice(&device);
        QCOMPARE(int(run(handler, DatabaseHandler::actApply)), 7);
        QCOMPARE(handler.missingSerials(), QStringList());
        QCOMPARE(handler.unusableSerials(), QStringList());
        // A record that disagrees with its points has its own list; it is neither missing nor
        // unusable.
        QCOMPARE(handler.otherFitSerials(), QStringList{QString::number(other)});
        QCOMPARE(handler.thinFits(),
                 QStringList{QString::number(thin) +
                             QStringLiteral(" — 2 из 4 точек: прямая через две точки (C = 0)")});
        QVERIFY(handler.takeFound());
        const MtxSensorRecords toWrite = device.tableRows();
        QVERIFY(toWrite[0].fromRecord);
        QCOMPARE(toWrite[0].a, 0.25f);
        // The rejected record leaves its sensor at the meter's own 2.0, while its neighbours are
        // written: one bad record does not hold back the rest.
        QVERIFY(!toWrite[1].fromRecord);
        QCOMPARE(toWrite[1].a, 2.0f);
        QVERIFY(toWrite[2].fromRecord);
        QCOMPARE(toWrite[2].a, 0.1f);
        // The later tests share this file, and autoPick goes through the listed records as
        // possible references, so leftovers here could change its choice.
        QVERIFY(shell(QStringLiteral("DELETE FROM table_grad WHERE serial IN (%1, %2, %3);")
                          .arg(thin)
                          .arg(other)
                          .arg(whole)));
    }

    // A record whose points cannot be read (none, NULL, a list cut shorter than it declares,
    // a number cut short) cannot be judged against them: it is not written, and each is named
    // with why, as a record fitted from other points is.
    void recordsWithoutReadablePoints()
    {
        const quint64 empty = 0x28AC00000001ULL, null = 0x28AC00000002ULL, cut = 0x28AC00000003ULL,
                      half = 0x28AC00000004ULL;
        QString cutList = GradPointList::text(4, {-20, 25, 70, 110}, 0.1, 0.002, 1e-5);
        // The search starts at the last character but one and so passes over a bar at the very
        // end. Cutting after the bar it finds drops the last point, leaving three where the list
        // still declares four.
        cutList.truncate(cutList.lastIndexOf(QLatin1Char('|'), -2) + 1);
        QString halfNumber = GradPointList::fitted(0.1, 0.002, 1e-5);
        // Four characters go from just before the last one, which stays. The third point is
        // therefore still there to be counted but can no longer be read.
        halfNumber.remove(halfNumber.size() - 5, 4);
        QVERIFY(shell(
            QStringLiteral("INSERT INTO table_grad VALUES (%1, 1770000000000, 0.3, 0.5, 0.001, 0, '');"
                           "INSERT INTO table_grad VALUES (%2, 1770000000000, 0.3, 0.5, 0.001, 0, NULL);"
                           "INSERT INTO table_grad VALUES (%3, 1770000000000, 0.3, 9, 0.125, 0.0625, '%4');"
                           "INSERT INTO table_grad VALUES (%5, 1770000000000, 0.3, 0.1, 0.002, 1e-5, '%6');")
                .arg(empty)
                .arg(null)
                .arg(cut)
                .arg(cutList)
                .arg(half)
                .arg(halfNumber)));
        DeviceMtx32 device;
        device.countBlock()->setData(0, 4);
        device.dataModel()->loadRecords({MtxSensorRecord{empty, 1, 1, 1}, MtxSensorRecord{null, 2, 2, 2},
                                         MtxSensorRecord{cut, 3, 3, 3}, MtxSensorRecord{half, 4, 4, 4}});
        DatabaseHandler handler;
        handler.setDevice(&device);
        // None of the four records can be used and the meter reports just the four rows loaded,
        // which gives 6 and not 7.
        QCOMPARE(int(run(handler, DatabaseHandler::actApply)), 6);
        QCOMPARE(handler.missingSerials(), QStringList());
        QCOMPARE(handler.otherFitSerials(), QStringList());
        QCOMPARE(handler.noPointsSerials(), (QStringList{QString::number(empty), QString::number(null),
                                                         QString::number(cut), QString::number(half)}));
        // An empty text and NULL give the same reason, while the two damaged lists are told apart.
        // The order follows the meter's rows.
        QCOMPARE(handler.noPointsReasons(),
                 (QStringList{QStringLiteral("%1 (точки не записаны)").arg(empty),
                              QStringLiteral("%1 (точки не записаны)").arg(null),
                              QStringLiteral("%1 (записаны 3 из 4 точек)").arg(cut),
                              QStringLiteral("%1 (точка 3 не читается)").arg(half)}));
        // With nothing usable found takeFound returns false and must leave no row marked.
        QVERIFY(!handler.takeFound());
        for (const MtxSensorRow &row : device.dataModel()->rows())
            QVERIFY(!row.pending && !row.applied);
        QVERIFY(shell(QStringLiteral("DELETE FROM table_grad WHERE serial IN (%1, %2, %3, %4);")
                          .arg(empty)
                          .arg(null)
                          .arg(cut)
                          .arg(half)));
    }

    // A record without fitted coefficients leaves the meter's values too.
    void recordWithoutCoefficients()
    {
        DeviceMtx32 device;
        device.countBlock()->setData(0, 1);
        // Serial 5006 has a record whose three coefficients are NULL. Taken as zeros they would
        // wipe out the meter's 0.5, so the result has to be the same 6 as for no record at all.
        device.dataModel()->loadRecords({MtxSensorRecord{5006, 0.5f, 0.25f, 0.125f}});
        DatabaseHandler handler;
        handler.setDevice(&device);
        QCOMPARE(int(run(handler, DatabaseHandler::actApply)), 6);
        QVERIFY(!device.dataModel()->rows().at(0).applied);
        QCOMPARE(device.dataModel()->rows().at(0).coeffA, 0.5f);
    }

    // The reference's closest neighbours within ±1 °C are checked, up to the count.
    void pick()
    {
        ModelDatabaseList *list = ModelDatabaseList::instance();
        QVERIFY(list->readSerials());
        list->setAllChecked(false);
        DatabaseHandler handler;
        // The last value is the number of sensors wanted, the reference included: 3 means 5001 and
        // its two closest neighbours.
        handler.setPickParameters({1, 0, 1, 3});
        // With no sensor checked there is no reference to pick around, which is code 2.
        QCOMPARE(int(run(handler, DatabaseHandler::actPick)), 2);
        for (int i = 0; i < list->rowCount(); ++i) {
            // The row is found by its serial, so the test does not depend on how the list is
            // sorted.
            if (list->serials().at(i).serial == QStringLiteral("5001"))
                QVERIFY(list->setData(list->index(i, 0), Qt::Checked, Qt::CheckStateRole));
        }
        QCOMPARE(int(run(handler, DatabaseHandler::actPick)), 0);
        QCOMPARE(list->checkedSerials().size(), 3);
        // From 5001 at A = 10 the neighbours lie 0.125, 0.25 and 0.5 away. All three are within
        // the band, but only two places are left, so 5004 stays unchecked.
        QVERIFY(list->checkedSerials().contains(QStringLiteral("5002")));
        QVERIFY(list->checkedSerials().contains(QStringLiteral("5003")));

        // More than the band holds: nothing changes.
        list->setAllChecked(false);
        for (int i = 0; i < list->rowCount(); ++i) {
            if (list->serials().at(i).serial == QStringLiteral("5001"))
                list->setData(list->index(i, 0), Qt::Checked, Qt::CheckStateRole);
        }
        // The band holds four sensors, 5001 to 5004, since 5005 at A = 13 is 3 away. Five cannot
        // be reached, so the pick ends with 5 and the reference alone stays checked.
        handler.setPickParameters({1, 0, 1, 5});
        QCOMPARE(int(run(handler, DatabaseHandler::actPick)), 5);
        QCOMPARE(list->checkedSerials(), QStringList{QStringLiteral("5001")});
    }

    // Trials in alternating order until a reference works; its row is selected first.
    void autoPick()
    {
        ModelDatabaseList *list = ModelDatabaseList::instance();
        QVERIFY(list->readSerials());
        DatabaseHandler handler;
        handler.setPickParameters({1, 0, 1, 3});
        // Both spies are set up before the start, because the selection is announced while the
        // action is still running.
        TestSupport::QueuedSpy selected(&handler, &DatabaseHandler::signalSelectRow);
        TestSupport::QueuedSpy finished(&handler, &DatabaseHandler::signalActionFinish);
        handler.startAction(DatabaseHandler::actAutoPick);
        QVERIFY(finished.wait(20000));
        QCOMPARE(int(finished.first().at(1).value<uchar>()), 0);
        // However many references are tried, a row is selected once, for the one that worked. The
        // signal carries its row in the list, which is turned back into a serial below.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(list->serials().at(selected.first().at(0).toInt()).serial, QStringLiteral("5001"));
        QStringList checked = list->checkedSerials();
        // Sorted because only the set of checked sensors matters, not the order the list gives
        // them in.
        checked.sort();
        QCOMPARE(checked,
                 QStringList({QStringLiteral("5001"), QStringLiteral("5002"), QStringLiteral("5003")}));
    }

    // Nothing found: 6 when the meter reports exactly the rows, else 7.
    void noneFound_data()
    {
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("result");
        // Three rows are loaded in both cases. With three reported the counts agree and the result
        // is 6; with four one sensor is unaccounted for and it is 7.
        QTest::newRow("three reported") << 3 << 6;
        QTest::newRow("four reported") << 4 << 7;
    }
    void noneFound()
    {
        QFETCH(int, reported);
        QFETCH(int, result);
        DeviceMtx32 device;
        device.countBlock()->setData(0, quint16(reported));
        MtxSensorRecords unknown = meterSensors();
        for (MtxSensorRecord &r : unknown)
            r.id += 100;
        device.dataModel()->loadRecords(unknown);
        DatabaseHandler handler;
        handler.setDevice(&device);
        QCOMPARE(int(run(handler, DatabaseHandler::actApply)), result);
        for (const MtxSensorRow &row : device.dataModel()->rows())
            QVERIFY(!row.applied);
        // The second row must still hold the meter's own 1.5 after a run that found nothing.
        QCOMPARE(device.dataModel()->rows().at(1).coeffA, 1.5f);
    }
};

QTEST_MAIN(TestMatching)
#include "tst_gradmtx_matching.moc"

// The graduation tab of the workstation with its four pages, driven headless:
// the button bar, the live table's tick header, the records page against a
// grad.db written by the sqlite3 shell, and the meter through mtx-sim.

#include "GradPointList.h"
#include "GradTabRig.h"
#include "ModalAnswer.h"
#include "MtxSimProcess.h"
#include "app/WindowRig.h"
#include "device/ModelChannels.h"
#include "framework/Configurator.h"
#include "framework/HButton.h"
#include "framework/HHeaderViewCheck.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"
#include "framework/ScreenLocker.h"
#include "framework/Settings.h"
#include "graduation/DatabaseHandler.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/GraduationLayer.h"
#include "graduation/ModelDatabaseDataTable.h"
#include "graduation/ModelDatabaseList.h"
#include "graduation/ModelDatabaseTableCurrent.h"
#include "graduation/ModelGrConfig.h"
#include "graduation/ModelGrDisplay.h"
#include "graduation/ModelGrResults.h"
#include "graduation/ModelMtxData.h"
#include "graduation/MtxHandler.h"
#include "graduation/TabGrDatabase.h"
#include "graduation/TabGrDevice.h"
#include "graduation/TabGrMeasure.h"
#include "graduation/TabGrResults.h"
#include "graduation/TabGraduation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// The serials go into the SQL unquoted, as integers, and come back from the list as text. Later
// cases count on what databaseList stores for them: 1111 has two records and sits in row 0, 2222
// is the one with a negative A, and 3333 has a single record with A = 0.125.
const QString kSerialA = QStringLiteral("1111");
const QString kSerialB = QStringLiteral("2222");
const QString kSerialC = QStringLiteral("3333");

} // namespace

// Qt Test runs the private slots in the order they are declared, and the cases share one tab, one
// set of model instances and one grad.db, so their order matters. databaseList stores four records
// for three serials, deleteByDate takes one away, and later cases expect three rows in the list. A
// case that adds a record deletes it again and empties any filter it set. Meter cases start their
// own mtx-sim, connect through the tab, and compare the simulator's log with its length noted
// before the click under test.
class TestGradPageTab : public GradTabRig {
    Q_OBJECT

    void savePicture(const QString &name)
    {
        // The name is fixed per picture, so a new run overwrites the file of the last one in the
        // temporary directory. A failed save ends this helper but not the case that called it,
        // though the case is still counted as failed.
        const QString shot = QDir::temp().filePath(QStringLiteral("gradpage_%1.png").arg(name));
        QVERIFY(rig.window->grab().save(shot));
        qInfo() << "picture:" << shot;
    }

    // Disconnects the meter, then checks that nothing was written since the log held `from` lines. The
    // driver takes the disconnect only after any write the apply may have started and its read-back,
    // so the disconnect's end is the latest a write could show in the log.
    void disconnectWithoutWrite(const MtxSimProcess &sim, int from)
    {
        // A disconnect pressed while the read-back still locks the window is not taken;
        // a write that failed has disconnected the meter already.
        leaveMeter();
        // `from` is the log's length before the action, so mid(from) drops the lines already
        // there: with 12 lines logged before the click, the search starts at the thirteenth.
        const QString write = GradTab::firstWrite(sim.log().mid(from));
        // QVERIFY2 returns from this helper alone. The calling case would run on after a failure,
        // which is why callers that have more to do ask QTest::currentTestFailed() and return
        // themselves.
        QVERIFY2(write.isEmpty(), qPrintable(write));
    }

private slots:
    // The order here is fixed: the rig gives the path of "conf.ini", the two values are written
    // into it, and only then is the tab shown, because settingsFollowConf expects the tab to have
    // picked them up from the file.
    void initTestCase()
    {
        startGraduation();
        {
            // The inner block matters: QSettings writes its changes out at the latest when it is
            // destroyed, so closing the block before showTab() puts both values on disk in time to
            // be read.
            QSettings conf(rig.confPath(), QSettings::IniFormat);
            conf.setValue(QStringLiteral("SPEC/prMtxUnlock"), 12345);
            conf.setValue(QStringLiteral("SPEC/prPickCount"), 7);
        }
        showTab();
        QCOMPARE(tab->title(), QStringLiteral("Градуировка 1-Wire"));
        QVERIFY(rig.pageTitles().contains(QStringLiteral("Градуировка 1-Wire")));
        QVERIFY(ModelDatabaseDataTable::instance());
    }
    // A case that failed with the meter connected leaves none to the next.
    void cleanup() { leaveMeter(); }
    void cleanupTestCase()
    {
        // The pointer is cleared before the window goes, so nothing can reach the tab through it
        // during or after the teardown. The per-case cleanup(), which needs the tab to disconnect
        // the meter, has already run for the last case by then.
        tab = nullptr;
        rig.destroyWindow();
    }

    // The meter's unlock value and the pick parameters come from "conf.ini"
    // (read before the tab exists) and go back into it.
    void settingsFollowConf()
    {
        // 12345 and 7 are the values initTestCase wrote into the file before the tab existed, so
        // finding them here shows they were loaded and are not defaults.
        QCOMPARE(int(tab->meterDevice()->unlockValue()), 12345);
        QCOMPARE(ModelDatabaseDataTable::instance()->prPickCount->value(), 7);
        // Changing one value and leaving the other shows both ways of saving: 4321 must replace
        // 12345 in the file, and the untouched 7 must survive the rewrite. The new unlock value
        // stays in force for the later cases, which is why they hand unlockValue() to the
        // simulator instead of a fixed number.
        tab->meterDevice()->setUnlockValue(4321);
        QVERIFY(Configurator::instance()->saveConf());
        QSettings conf(rig.confPath(), QSettings::IniFormat);
        QCOMPARE(conf.value(QStringLiteral("SPEC/prMtxUnlock")).toString(), QStringLiteral("4321"));
        QCOMPARE(conf.value(QStringLiteral("SPEC/prPickCount")).toString(), QStringLiteral("7"));
    }

    // The bar shows the controls of the visible page only.
    void barFollowsPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<int>>("shown");
        // The numbers are the button ids that must be shown on the page; the other ids in the loop
        // of barFollowsPage must be hidden. Id 0 belongs to the first three pages and gives way to
        // the meter's own buttons on the fourth.
        QTest::newRow("measurement") << 0 << QList<int>{0, 4};
        QTest::newRow("results") << 1 << QList<int>{0, 5, 6};
        QTest::newRow("database") << 2 << QList<int>{0, 7, 8, 9};
        QTest::newRow("meter") << 3 << QList<int>{10, 12, 13, 14};
    }
    void barFollowsPage()
    {
        QFETCH(int, page);
        QFETCH(QList<int>, shown);
        tab->pageWidget()->setCurrentIndex(page);
        // Id 11 is left out because the meter cases wait for button(11) to become non-null as the
        // sign that a connect went through; while disconnected, the same place answers to id 10.
        for (int id : {0, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14}) {
            HButton *b = tab->button(uchar(id));
            QVERIFY2(b, qPrintable(QString::number(id)));
            // isHidden() tells whether the button itself was hidden, whatever its parents do, so
            // the check holds even where the window is not on a screen. On page 1, id 5 must give
            // true on both sides and id 4 false on both.
            QCOMPARE(!b->isHidden(), shown.contains(id));
        }
        QCOMPARE(!tab->meterPortField()->isHidden(), page == 3);
        QCOMPARE(!tab->meterAddressField()->isHidden(), page == 3);
        savePicture(QStringLiteral("page%1").arg(page));
    }

    // Stopped and not connected: start is disabled, save and the meter's
    // read and write wait for their moment.
    void initialState()
    {
        // This case needs a tab that has not connected or measured yet, so it stands before the
        // cases that work with the meter and before the one that fills the results and thereby
        // enables button 5.
        QCOMPARE(tab->button(0)->text(), QStringLiteral("Старт"));
        QVERIFY(!tab->button(0)->isEnabled());
        QVERIFY(!tab->button(5)->isEnabled());
        QVERIFY(!tab->button(13)->isEnabled());
        QVERIFY(!tab->button(14)->isEnabled());
        QCOMPARE(tab->button(10)->text(), QStringLiteral("Подключить"));
    }

    // The live table's header box: hidden with only the reference, ticked with
    // all rows ticked (the trend graph then follows them), partly ticked after
    // one is unticked; a click on a point's header makes it the measured point.
    void liveTableHeader()
    {
        tab->pageWidget()->setCurrentIndex(0);
        TabGrMeasure *page = tab->measurePage();
        ModelGrDisplay *display = ModelGrDisplay::instance();
        // Three points and no sensor leave one row, the reference. A box that ticks all sensors
        // has nothing to act on then, so the header must not offer it.
        display->setSensors(3, {});
        page->tickAll();
        QCOMPARE(display->rowCount(), 1);
        QVERIFY(!page->header()->isCheckable(0));

        display->setSensors(3, {QStringLiteral("28-00000A1B2C3D"), QStringLiteral("28-0000001F0042")});
        page->tickAll();
        QCOMPARE(display->rowCount(), 3);
        QVERIFY(page->header()->isCheckable(0));
        // The header's states are not numbered like Qt::CheckState: here 1 is all ticked, 2 is
        // partly ticked and 0 is none, while Qt has 1 for partly and 2 for checked. Comparing with
        // the Qt constants would swap the two.
        QCOMPARE(int(page->header()->checkState(0)), 1);
        // Three rows are ticked, so three channels are active, and their order is part of what is
        // compared. This is the list the trend graph takes its curves from.
        QCOMPARE(display->activeChannels(), (QList<int>{2, 14, 15}));

        QVERIFY(display->setData(display->index(1, 0), false, Qt::CheckStateRole));
        QCOMPARE(int(page->header()->checkState(0)), 2);
        // The slot is called directly with the state a click on the box would bring. Going from
        // partly ticked to none and then to all shows that the header sets every row, not just the
        // one that differs.
        page->onChannelHeaderCheck(0, false);
        QCOMPARE(int(page->header()->checkState(0)), 0);
        QVERIFY(display->activeChannels().isEmpty());
        page->onChannelHeaderCheck(0, true);
        QCOMPARE(int(page->header()->checkState(0)), 1);

        QCOMPARE(display->currentPoint(), 0);
        // Column 0 holds the tick boxes and is no point, so a click there must leave the choice
        // alone. The points start at column 1, which makes the point the column less one: column 3
        // gives point 2, and column 1 gives point 0.
        page->onChannelHeaderClick(0);
        QCOMPARE(display->currentPoint(), 0);
        page->onChannelHeaderClick(3);
        QCOMPARE(display->currentPoint(), 2);
        page->onChannelHeaderClick(1);
        QCOMPARE(display->currentPoint(), 0);
        savePicture(QStringLiteral("measure"));
    }

    // The records page over a grad.db the sqlite3 shell wrote.
    void databaseList()
    {
        // The arg() call with three strings fills %1 to %3 in one pass, and each following arg()
        // takes the lowest marker left, so the point lists land in %4 and %5. Both records of the
        // first serial have an empty point list; the list must show them all the same, since only
        // a write to the meter would need the points.
        QVERIFY(shell(
            QStringLiteral("INSERT INTO table_grad VALUES (%1, 1700000000000, 0.2, 0.5, 0.01, 1e-5, "
                           "'');"
                           "INSERT INTO table_grad VALUES (%1, 1760000000000, 0.1, 0.25, 0.002, 2e-6, "
                           "'');"
                           "INSERT INTO table_grad VALUES (%2, 1750000000000, 0.1, -0.75, 0.5, 0, '%4');"
                           "INSERT INTO table_grad VALUES (%3, 1750000000000, 0.1, 0.125, 0, 0, '%5');")
                .arg(kSerialA, kSerialB, kSerialC)
                .arg(GradPointList::fitted(-0.75, 0.5, 0))
                .arg(GradPointList::fitted(0.125, 0, 0))));
        tab->pageWidget()->setCurrentIndex(2);
        TabGrDatabase *page = tab->databasePage();
        ModelDatabaseList *list = ModelDatabaseList::instance();
        tab->button(7)->click();
        // The count is compared right after the click, without waiting, so the reload has to be
        // finished when the click returns. Four records make three rows because a row stands for a
        // serial, not for a record.
        QCOMPARE(list->rowCount(), 3);
        QVERIFY(page->header()->isCheckable(0));
        list->setAllChecked(true);
        QCOMPARE(int(page->header()->checkState(0)), 1);
        QVERIFY(page->selectedRecords()->isLoaded());
        // All three serials are ticked and the first has two records, yet three rows are loaded:
        // each ticked serial brings one record here, not its whole history.
        QCOMPARE(page->selectedRecords()->rows().size(), 3);
        QVERIFY(list->setData(list->index(1, 0), false, Qt::CheckStateRole));
        QCOMPARE(int(page->header()->checkState(0)), 2);
        list->setAllChecked(false);
        QCOMPARE(int(page->header()->checkState(0)), 0);

        // Choosing a serial loads its newest record.
        page->serialView()->setCurrentIndex(list->index(0, 0));
        // Loading follows the change of the current row and may end after the call returns, hence
        // the wait. The two dates checked below show that the older record is still offered for
        // choice.
        QTRY_VERIFY(ModelDatabaseDataTable::instance()->isLoaded());
        QCOMPARE(list->currentSerial(), kSerialA);
        QCOMPARE(list->dateTimes().size(), 2);

        page->detailsCheck()->setChecked(true);
        QVERIFY(!page->detailsView()->isHidden());
        // The row count is taken while the details are on, since the box changes the record model
        // as well as the details view: with it off the model must have fewer rows, not just a
        // hidden table.
        const int detailRows = ModelDatabaseDataTable::instance()->rowCount();
        page->detailsCheck()->setChecked(false);
        QVERIFY(page->detailsView()->isHidden());
        QVERIFY(ModelDatabaseDataTable::instance()->rowCount() < detailRows);
        savePicture(QStringLiteral("database"));
    }

    // A filter the grammar refuses is reported and changes nothing stored.
    void refusedFilterIsReported_data()
    {
        QTest::addColumn<QString>("filter");
        // Each row breaks the grammar in its own way: a second statement after a semicolon, the
        // column's SQL name in place of the word the filter knows, and a quoted value. The last
        // one starts with КОЭФФ_A <, which acceptedFilter shows to be allowed, so the quotes alone
        // must be the cause of the refusal.
        QTest::newRow("statement") << QStringLiteral("1; DROP TABLE table_grad");
        QTest::newRow("unknown word") << QStringLiteral("serial > 0");
        QTest::newRow("quote") << QStringLiteral("КОЭФФ_A < '1'");
    }
    void refusedFilterIsReported()
    {
        QFETCH(QString, filter);
        TabGrDatabase *page = tab->databasePage();
        // The checksum covers the whole file, so it would also catch a change that leaves the
        // number of records as it was.
        const QByteArray before = GradHome::checksum();
        rig.messages.clear();
        page->filterEdit()->setEditText(filter);
        // setEditText() changes the text without ending the edit, so the signal that Enter or a
        // lost focus would bring is emitted by hand. Without it the filter would not be applied at
        // all.
        emit page->filterEdit()->lineEdit()->editingFinished();
        QCOMPARE(rig.messages, QStringList{ModelDatabaseList::filterRefusedText()});
        QCOMPARE(GradHome::checksum(), before);
        QCOMPARE(ModelDatabaseList::instance()->rowCount(), 3);
        QVERIFY(!ModelDatabaseList::instance()->hasFilter());
    }

    // A filter that is accepted narrows the list silently.
    void acceptedFilter()
    {
        TabGrDatabase *page = tab->databasePage();
        rig.messages.clear();
        page->filterEdit()->setEditText(QStringLiteral("КОЭФФ_A < 0"));
        emit page->filterEdit()->lineEdit()->editingFinished();
        QVERIFY(rig.messages.isEmpty());
        // Of the newest A values 0.25, -0.75 and 0.125, only the one of 2222 is below zero, so one
        // serial is left.
        QCOMPARE(ModelDatabaseList::instance()->rowCount(), 1);
        QCOMPARE(ModelDatabaseList::instance()->serials().first().serial, kSerialB);
        // The page keeps its filter between cases. Emptying it brings back the three rows that the
        // following cases count on.
        page->filterEdit()->setEditText(QString());
        emit page->filterEdit()->lineEdit()->editingFinished();
        QCOMPARE(ModelDatabaseList::instance()->rowCount(), 3);
    }

    // Without a chosen serial only cancel and the ticked sensors are offered;
    // deleting the ticked sensors with none ticked says so.
    void deleteWithoutSerial()
    {
        TabGrDatabase *page = tab->databasePage();
        page->serialView()->clearSelection();
        ModalAnswer answers;
        // The answers are queued before the click because the click opens the questions and does
        // not return until they are closed. The first text picks the kind of delete, the second
        // confirms it.
        answers.answer({QStringLiteral("Удалить отмеченные сенсоры"), QStringLiteral("Удалить")});
        rig.messages.clear();
        tab->button(8)->click();
        QCOMPARE(answers.seen().size(), 2);
        // The exact list is compared, so a delete that needs a serial cannot slip in while none is
        // chosen. With a serial chosen, deleteByDate finds four buttons here.
        QCOMPARE(answers.seen().at(0).buttons,
                 (QStringList{QStringLiteral("Отмена"), QStringLiteral("Удалить отмеченные сенсоры")}));
        QCOMPARE(answers.seen().at(1).text, QStringLiteral("Удалить отмеченные сенсоры?"));
        // databaseList unticked every serial at its end, so there is nothing to delete even though
        // the question was confirmed. The count of four then shows that the confirmation did not
        // fall back to some other set of records.
        QCOMPARE(rig.messages, QStringList{QStringLiteral("Сенсоры не выбраны!")});
        QCOMPARE(GradHome::sqlite(QStringLiteral("SELECT count(*) FROM table_grad")), QStringLiteral("4"));
    }

    // Deleting by date removes only the record of the chosen time, and the
    // serial stays chosen; keeping at the confirmation deletes nothing.
    void deleteByDate()
    {
        TabGrDatabase *page = tab->databasePage();
        ModelDatabaseList *list = ModelDatabaseList::instance();
        page->serialView()->setCurrentIndex(list->index(0, 0));
        QCOMPARE(list->currentSerial(), kSerialA);
        // The date choice uses the place in dateTimes() as its code. The newest date comes first,
        // so with 1760000000000 and 1700000000000 stored, the older one is at 1. Choosing it, and
        // not the preset newest, shows that the delete follows the choice.
        const int older = list->dateTimes().indexOf(1700000000000LL);
        QVERIFY(older >= 0);
        list->dateChoice()->setValue(uchar(older));

        {
            // The same delete is first declined, then confirmed. The block ends the first
            // ModalAnswer before the second one is made, so two of them do not wait for the same
            // dialogs.
            ModalAnswer keep;
            keep.answer({QStringLiteral("Удалить данные для даты и времени"), QStringLiteral("Оставить")});
            tab->button(8)->click();
            QCOMPARE(keep.seen().size(), 2);
            QCOMPARE(keep.seen().at(0).buttons.size(), 4);
            QCOMPARE(GradHome::sqlite(QStringLiteral("SELECT count(*) FROM table_grad")),
                     QStringLiteral("4"));
        }

        ModalAnswer answers;
        answers.answer({QStringLiteral("Удалить данные для даты и времени"), QStringLiteral("Удалить")});
        tab->button(8)->click();
        QCOMPARE(answers.seen().size(), 2);
        // One date coming back proves both halves: the chosen older record is gone, and the newer
        // one of the same serial was not taken with it.
        QCOMPARE(GradHome::sqlite(
                     QStringLiteral("SELECT datetime FROM table_grad WHERE serial = %1").arg(kSerialA)),
                 QStringLiteral("1760000000000"));
        QCOMPARE(GradHome::sqlite(QStringLiteral("SELECT count(*) FROM table_grad")), QStringLiteral("3"));
        QCOMPARE(list->currentSerial(), kSerialA);
        // The delete reloads the list, which could leave the view without a current row or on
        // another one. The view and the model are therefore compared with each other, not with a
        // fixed row number.
        QCOMPARE(page->serialView()->currentIndex().row(), list->currentSerialIndex().row());
        QCOMPARE(list->dateTimes().size(), 1);
    }

    // The meter through the tab's buttons against mtx-sim: connect, read the
    // sensors, apply records (none of them known) and disconnect.
    void meterThroughTheTab()
    {
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("2")}));
        tab->pageWidget()->setCurrentIndex(3);
        MtxHandler *driver = tab->meterHandler();
        // The simulator's port is not known before it starts, so it is added to the user's ports
        // first and button 12 then rebuilds the list. In the other order the list would lack it,
        // and the loop below would find nothing to choose.
        Settings::instance()->setUserPorts({sim.port()});
        tab->button(12)->click();
        for (const EnumItem &item : driver->port()->itemList())
            if (item.text == sim.port())
                driver->port()->setValue(item.code);
        // The loop above sets nothing if the port is not listed, so this stops the case here, with
        // a clear cause, and not in a connect that times out.
        QVERIFY(driver->port()->hasValidValue());

        rig.messages.clear();
        tab->button(10)->click();
        QTRY_VERIFY_WITH_TIMEOUT(tab->button(11) != nullptr, 30000);
        // The read that follows the connect keeps the window locked until it ends.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
        QCOMPARE(tab->button(11)->text(), QStringLiteral("Отключить"));
        QVERIFY(tab->button(13)->isEnabled());
        QVERIFY(tab->button(14)->isEnabled());
        // While the link is open, the port field and the button that rebuilds the port list are
        // disabled, so the port cannot be changed under a running connection. After the disconnect
        // the field must be usable again, which the end of the case checks.
        QVERIFY(!tab->meterPortField()->isEnabled());
        QVERIFY(!tab->button(12)->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(tab->meterDevice()->dataModel()->rows().size(), 2, 30000);
        QVERIFY(rig.messages.isEmpty());

        // The connect has already read the meter, so an unchanged table would say nothing about
        // button 13. Growth of the log beyond this length shows that the click really asked the
        // meter again.
        const int logged = sim.log().size();
        tab->button(13)->click();
        QTRY_VERIFY_WITH_TIMEOUT(sim.log().size() > logged, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isVisible(), 30000);
        QVERIFY(rig.messages.isEmpty());
        savePicture(QStringLiteral("meter"));

        // The meter's sensors have no records: nothing is written.
        const int beforeApply = sim.log().size();
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            rig.messages, QStringList{QStringLiteral("Серийные номера не найдены в базе данных!")}, 30000);
        disconnectWithoutWrite(sim, beforeApply);
        // A failed check inside disconnectWithoutWrite() does not leave this case, so it is asked
        // for here; the checks below would only add follow-up errors.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!tab->button(13)->isEnabled());
        QVERIFY(tab->meterPortField()->isEnabled());
    }

    // A meter that reports no sensor: "Записать из базы данных" says so, not that
    // the serials are missing from the records, and writes nothing.
    void meterWithoutSensorsSaysSo()
    {
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("0")}));
        choosePort(sim.port());
        rig.messages.clear();
        tab->button(10)->click();
        QTRY_VERIFY_WITH_TIMEOUT(tab->button(11) != nullptr, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.messages,
                                  QStringList{QStringLiteral("В МТХ нет подключенных сенсоров!")}, 30000);
        // The connect has already given this very message. Clearing it makes the second wait
        // depend on the click on the write button; otherwise it would pass at once on the old
        // text.
        rig.messages.clear();
        const int beforeApply = sim.log().size();
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.messages,
                                  QStringList{QStringLiteral("В МТХ нет подключенных сенсоров!")}, 30000);
        disconnectWithoutWrite(sim, beforeApply);
    }

    // After a delete or a filter the record view, the curve table and the
    // dates hold only what the file holds.
    void tablesFollowTheFile()
    {
        TabGrDatabase *page = tab->databasePage();
        ModelDatabaseList *list = ModelDatabaseList::instance();
        ModelDatabaseDataTable *record = ModelDatabaseDataTable::instance();
        // The new record is later than the one deleteByDate left, so it must come first and be the
        // one loaded. Its A of 0.75 differs from the older 0.25, which lets the values below tell
        // which of the two records each table shows.
        QVERIFY(shell(
            QStringLiteral("INSERT INTO table_grad VALUES (%1, 1780000000000, 0.3, 0.75, 0.004, 0, '%2');")
                .arg(kSerialA)
                .arg(GradPointList::fitted(0.75, 0.004, 0))));
        tab->pageWidget()->setCurrentIndex(2);
        tab->button(7)->click();
        // The serial chosen in deleteByDate is still the current one after the reload, so the
        // list's own index is used. An index taken before the reload might no longer point to its
        // row.
        page->serialView()->setCurrentIndex(list->currentSerialIndex());
        QCOMPARE(list->currentSerial(), kSerialA);
        QCOMPARE(list->dateTimes().first(), 1780000000000LL);
        QVERIFY(record->isLoaded());
        QCOMPARE(record->prDateTime->value().toMSecsSinceEpoch(), 1780000000000LL);
        QCOMPARE(record->prCoeffA->value(), 0.75);
        QCOMPARE(page->currentRecord()->rows().first().a, 0.75);

        ModalAnswer answers;
        // No date is chosen here, so the delete acts on the preset one, the newest. After it, the
        // dates, the record view and the curve table must all step back to 1760000000000 and its A
        // of 0.25.
        answers.answer({QStringLiteral("Удалить данные для даты и времени"), QStringLiteral("Удалить")});
        tab->button(8)->click();
        QCOMPARE(answers.seen().size(), 2);
        QCOMPARE(list->dateTimes(), QList<qint64>{1760000000000LL});
        QVERIFY(record->isLoaded());
        QCOMPARE(record->prDateTime->value().toMSecsSinceEpoch(), 1760000000000LL);
        QCOMPARE(record->prCoeffA->value(), 0.25);
        QVERIFY(page->currentRecord()->isLoaded());
        QCOMPARE(page->currentRecord()->rows().first().a, 0.25);

        // A filter that leaves the chosen serial out: nothing of it stays.
        rig.messages.clear();
        // The chosen serial has A = 0.25, so this filter takes it out of the list. The selection,
        // the dates and both tables have to be emptied together, or they would go on showing a
        // record the list no longer has.
        page->filterEdit()->setEditText(QStringLiteral("КОЭФФ_A < 0"));
        emit page->filterEdit()->lineEdit()->editingFinished();
        QVERIFY(rig.messages.isEmpty());
        QCOMPARE(list->rowCount(), 1);
        QVERIFY(!list->currentSerialIndex().isValid());
        QVERIFY(!page->serialView()->selectionModel()->hasSelection());
        QVERIFY(list->dateTimes().isEmpty());
        QVERIFY(!record->isLoaded());
        QVERIFY(!page->currentRecord()->isLoaded());
        page->filterEdit()->setEditText(QString());
        emit page->filterEdit()->lineEdit()->editingFinished();
        QCOMPARE(list->rowCount(), 3);
    }

    // At 1280×800 the long serials of the record tables and the setup's
    // heading and formulas are shown whole.
    void textsShownWhole()
    {
        // This is the largest number of 48 bits, 281474976710655. Its 15 digits make it the widest
        // kind of serial the columns have to hold.
        const QString serial = QString::number(0xFFFFFFFFFFFFULL);
        QVERIFY(shell(
            QStringLiteral("INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 0.5, 0.001, 0, '%2');")
                .arg(serial)
                .arg(GradPointList::fitted(0.5, 0.001, 0))));
        tab->pageWidget()->setCurrentIndex(2);
        TabGrDatabase *page = tab->databasePage();
        ModelDatabaseList *list = ModelDatabaseList::instance();
        tab->button(7)->click();
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->serials().at(r).serial == serial) {
                page->serialView()->setCurrentIndex(list->index(r, 0));
                // The two tables are filled in different ways: making the row current fills the
                // current record's table, and ticking it fills the one of the selected records.
                // Both are needed before their columns can be measured.
                QVERIFY(list->setData(list->index(r, 0), int(Qt::Checked), Qt::CheckStateRole));
            }
        // Layout work is queued, so the widths are measured only after the pending events are
        // handled; read earlier, they could be those from before the long serial came in.
        QCoreApplication::processEvents();
        for (HTableView *view : {page->currentRecordView(), page->selectedRecordsView()}) {
            QVERIFY(view->isVisible());
            const int needed = view->fontMetrics().horizontalAdvance(serial);
            QVERIFY2(view->columnWidth(0) > needed,
                     qPrintable(QStringLiteral("%1 < %2").arg(view->columnWidth(0)).arg(needed)));
        }
        savePicture(QStringLiteral("records"));
        list->setAllChecked(false);
        QVERIFY(shell(QStringLiteral("DELETE FROM table_grad WHERE serial = %1;").arg(serial)));
        // The record was deleted past the program, by the sqlite3 shell, so the list has to be
        // read again. Otherwise it would keep a fourth row, and later cases that expect three
        // would fail.
        tab->button(7)->click();

        tab->pageWidget()->setCurrentIndex(0);
        TabGrMeasure *measure = tab->measurePage();
        measure->updateView();
        QCoreApplication::processEvents();
        HTableView *setup = nullptr;
        // The measurement page holds several tables, and the setup is told from the others by the
        // model it shows.
        for (HTableView *view : measure->findChildren<HTableView *>())
            if (view->model() == ModelGrConfig::instance())
                setup = view;
        QVERIFY(setup);
        const QStringList whole{QStringLiteral("Коэффициенты отклонения от МТШ-90"),
                                ModelGrConfig::instance()->formulaPositive->value()};
        int found = 0;
        for (int r = 0; r < setup->model()->rowCount(); ++r) {
            const QModelIndex index = setup->model()->index(r, 1);
            if (!whole.contains(index.data().toString()))
                continue;
            ++found;
            // Drawn in the cell's own font, with room to spare on both sides.
            const QFontMetrics metrics(index.data(Qt::FontRole).value<QFont>());
            const int needed = metrics.horizontalAdvance(index.data().toString()) + 8;
            // Two things could cut a text: a column too narrow for it, and a column that starts so
            // far right that the text runs past the viewport. At a start of 200 and a need of 150,
            // for example, the viewport must be wider than 350.
            QVERIFY2(setup->columnWidth(1) > needed &&
                         setup->columnViewportPosition(1) + needed < setup->viewport()->width(),
                     qPrintable(QStringLiteral("%1: %2 of %3")
                                    .arg(index.data().toString())
                                    .arg(needed)
                                    .arg(setup->columnWidth(1))));
        }
        // Rows with other texts are skipped, so without this count the loop would also pass if
        // neither the heading nor the formula were in the table.
        QCOMPARE(found, 2);
        // Nor is the table itself cut by the panel it stands in.
        QVERIFY2(setup->geometry().right() < setup->parentWidget()->width(),
                 qPrintable(QStringLiteral("%1 of %2")
                                .arg(setup->geometry().right())
                                .arg(setup->parentWidget()->width())));
        savePicture(QStringLiteral("setup"));
    }

    // A refused filter is told once, also when the box then loses the focus,
    // and the list shows every serial as the message says.
    void refusedFilterToldOnce()
    {
        TabGrDatabase *page = tab->databasePage();
        ModelDatabaseList *list = ModelDatabaseList::instance();
        // An accepted filter goes first and leaves one row. The three rows after the refused one
        // then show that the refusal lifted the earlier filter and did not just leave the list
        // alone.
        page->filterEdit()->setEditText(QStringLiteral("КОЭФФ_A < 0"));
        emit page->filterEdit()->lineEdit()->editingFinished();
        QCOMPARE(list->rowCount(), 1);
        rig.messages.clear();
        page->filterEdit()->setEditText(QStringLiteral("КОЭФФ_A < 0 OR 1=1"));
        emit page->filterEdit()->lineEdit()->editingFinished();
        // The second signal stands for the box losing the focus after Enter, with the text
        // unchanged. The list of messages must still hold one entry.
        emit page->filterEdit()->lineEdit()->editingFinished();
        QCOMPARE(rig.messages, QStringList{ModelDatabaseList::filterRefusedText()});
        QCOMPARE(list->rowCount(), 3);
        page->filterEdit()->setEditText(QString());
        emit page->filterEdit()->lineEdit()->editingFinished();
    }

    // "Отмена", Enter or Escape at the question before a write from the records:
    // nothing is written, and the table shows what the meter holds, also while
    // the question waits (nothing there looks written before it is).
    void cancelledApplyShowsTheMeter_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Отмена") << QStringLiteral("Отмена");
        // The texts in angle brackets stand for keys, not for button captions. All three ways out
        // must count as a refusal, so a stray Enter cannot start a write.
        QTest::newRow("Enter") << QStringLiteral("<Enter>");
        QTest::newRow("Escape") << QStringLiteral("<Escape>");
    }
    void cancelledApplyShowsTheMeter()
    {
        QFETCH(QString, answer);
        // The same serial is used in two forms: the database gets it as a decimal number, the
        // simulator as the hex digits 34127856BC9A. Two sensors are started but only this one has
        // a record, which is what brings up the question.
        const quint64 known = 0x34127856BC9AULL;
        QVERIFY(shell(QStringLiteral(
                          "INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 0.375, 0.003, 1e-6, '%2');")
                          .arg(known)
                          .arg(GradPointList::fitted(0.375, 0.003, 1e-6))));
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("2"), QStringLiteral("--sensor"),
                           QStringLiteral("34127856BC9A:1:0.5:-0.25")}));
        connectMeter(sim.port());
        ModelMtxData *data = tab->meterDevice()->dataModel();
        QTRY_COMPARE_WITH_TIMEOUT(data->rows().size(), 2, 30000);
        QCOMPARE(data->rows().at(0).serial, QString::number(known));

        const int beforeApply = sim.log().size();
        // The background before the click is kept for comparison at the end: a cancelled write
        // must leave neither the mark of a written row nor that of a failed one.
        const QVariant colour = data->index(0, 1).data(Qt::BackgroundRole);
        // What the table shows while the question waits.
        QStringList shownWhileAsked;
        QTimer sample;
        // The timer also runs inside the dialog's own event loop, so it sees the table at a moment
        // when the test body cannot. Each sample holds the shown A and whether the cell has a
        // background, taken only while a modal window is up.
        connect(&sample, &QTimer::timeout, this, [&] {
            if (QApplication::activeModalWidget())
                shownWhileAsked << QStringLiteral("%1 %2")
                                       .arg(data->index(0, 1).data().toString())
                                       .arg(data->index(0, 1).data(Qt::BackgroundRole).isValid());
        });
        sample.start(5);
        ModalAnswer answers;
        answers.answer({answer});
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(answers.seen().size(), 1, 30000);
        QCOMPARE(answers.seen().first().text,
                 QStringLiteral("Часть серийных номеров не найдено в базе данных. Продолжить запись?"));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        sample.stop();
        // Without a single sample the comparison would say nothing about the wait, so an empty
        // list is reported apart from wrong values.
        QVERIFY(!shownWhileAsked.isEmpty());
        shownWhileAsked.removeDuplicates();
        // "1 0" is the meter's own A of 1 with no background. Had the record been put into the
        // table before the answer, a sample such as "0.375 0" would stay in the list after the
        // duplicates are removed.
        QCOMPARE(shownWhileAsked, QStringList{QStringLiteral("1 0")});
        QTRY_COMPARE(data->rows().at(0).coeffA, 1.0f);
        QCOMPARE(data->rows().at(0).coeffB, 0.5f);
        QCOMPARE(data->rows().at(0).coeffC, -0.25f);
        // Nothing was sent: the rows look as before, never red as a failed write.
        QCOMPARE(data->index(0, 1).data(Qt::BackgroundRole), colour);
        QVERIFY(!colour.isValid());
        disconnectWithoutWrite(sim, beforeApply);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(shell(QStringLiteral("DELETE FROM table_grad WHERE serial = %1;").arg(known)));
    }

    // A write from the records that goes through is told.
    void writeFromRecordsTold()
    {
        // The meter has this one sensor, and its record holds readable points that fit its
        // coefficients, so no question comes up and no answer is prepared.
        const quint64 known = 0x34127856BC9AULL;
        QVERIFY(shell(QStringLiteral(
                          "INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 0.375, 0.003, 1e-6, '%2');")
                          .arg(known)
                          .arg(GradPointList::fitted(0.375, 0.003, 1e-6))));
        MtxSimProcess sim;
        // The simulator is given the unlock value the tab holds at this moment. It was changed by
        // settingsFollowConf, so a fixed number here would depend on which cases ran before.
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("1"), QStringLiteral("--sensor"),
                           QStringLiteral("34127856BC9A:1:0.5:-0.25"), QStringLiteral("--unlock"),
                           QString::number(tab->meterDevice()->unlockValue())}));
        connectMeter(sim.port());
        rig.messages.clear();
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.messages, QStringList{QStringLiteral("Коэффициенты записаны в МТХ")},
                                  30000);
        QCOMPARE(tab->locker()->progressBar()->format(), QStringLiteral("Запись в МТХ... %p%"));
        // 0.375 is held exactly by a float, so the value read back from the meter can be compared
        // without rounding. The wait is needed because the table is checked separately from the
        // message.
        QTRY_COMPARE_WITH_TIMEOUT(tab->meterDevice()->dataModel()->rows().at(0).coeffA, 0.375f, 30000);
        // A disconnect pressed while the read-back still locks the window is not taken.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
        tab->button(11)->click();
        waitDisconnected();
        QVERIFY(shell(QStringLiteral("DELETE FROM table_grad WHERE serial = %1;").arg(known)));
    }

    // A connect that fails says what failed; a stop that ends a connect says so.
    void meterConnectFailuresTold_data()
    {
        QTest::addColumn<QString>("fault"); // empty: nothing at the port's path
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QString>("told");
        QTest::newRow("another device")
            << QStringLiteral("type 118") << false
            << QStringLiteral("Ошибка подключения: устройство на порту %1 не МТХ");
        QTest::newRow("silent") << QStringLiteral("silence -1") << false
                                << QStringLiteral("Ошибка подключения: МТХ не отвечает на порту %1");
        QTest::newRow("stopped") << QStringLiteral("silence -1") << true
                                 << QStringLiteral("Подключение остановлено");
        // An empty fault leaves the port at a path in a fresh temporary directory where nothing
        // exists, so opening it must fail. The other rows use the simulator's real port and fail
        // later, once it is open.
        QTest::newRow("no port") << QString() << false
                                 << QStringLiteral("Ошибка подключения: порт %1 не открывается");
    }
    void meterConnectFailuresTold()
    {
        QFETCH(QString, fault);
        QFETCH(bool, stop);
        QFETCH(QString, told);
        QTemporaryDir dir;
        MtxSimProcess sim;
        QVERIFY(sim.start());
        QString port = dir.filePath(QStringLiteral("ttyUSB7"));
        if (!fault.isEmpty()) {
            // The fault is set before the connect starts, so the first request already meets it.
            QVERIFY(sim.control(fault));
            port = sim.port();
        }
        choosePort(port);
        MtxHandler *driver = tab->meterHandler();
        rig.messages.clear();
        tab->button(10)->click();
        if (stop) {
            // The stop is sent only once the port is open, so that it ends a connect already under
            // way. The silent meter keeps that connect waiting long enough for the stop to arrive.
            QVERIFY(QTest::qWaitFor([&] { return driver->isOpen(); }, 20000));
            emit tab->locker()->signalStop();
        }
        // The text of the stopped connect has no place for the port; arg() then returns it
        // unchanged, apart from a warning in the output. Comparing the whole list also shows that
        // the stop does not bring a second message about the silence.
        QTRY_COMPARE_WITH_TIMEOUT(rig.messages, QStringList{told.arg(port)}, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isVisible(), 30000);
        // Id 10 answers again, so the button is back to offering a connect and the tab can be used
        // after the failure.
        QVERIFY(tab->button(10));
    }

    // The matching worker's overlay follows the window's size.
    void matchingOverlayFollowsResize()
    {
        DatabaseHandler *worker = tab->databasePage()->handler();
        // The matching is started for the sake of its overlay, not its result. The worker must
        // have ended before the window is resized, and the overlay has to exist still for its size
        // to be compared.
        worker->startAction(DatabaseHandler::actPick);
        QTRY_VERIFY(!worker->isRunning());
        QVERIFY(worker->locker());
        rig.window->resize(1100, 700);
        QTRY_COMPARE(worker->locker()->size(), rig.window->size());
        // Going back to 1280×800 checks the overlay in the growing direction too, and leaves the
        // window at the size the other cases work with.
        rig.window->resize(1280, 800);
        QTRY_COMPARE(worker->locker()->size(), rig.window->size());
    }

    // The meter's port is kept in "conf.ini" by its name and comes back.
    void meterPortFollowsConf()
    {
        QTemporaryDir dir;
        // Both names lie in a temporary directory and belong to no device. The port is only chosen
        // and stored here, not opened, so being in the list is enough.
        const QStringList names{dir.filePath(QStringLiteral("ttyS0")),
                                dir.filePath(QStringLiteral("ttyUSB0"))};
        Settings::instance()->setUserPorts(names);
        MtxHandler *driver = tab->meterHandler();
        tab->button(12)->click();
        for (const EnumItem &item : driver->port()->itemList())
            if (item.text == names.at(1))
                driver->port()->setValue(item.code);
        QCOMPARE(driver->port()->toString(), names.at(1));
        QVERIFY(Configurator::instance()->saveConf());
        {
            QSettings conf(rig.confPath(), QSettings::IniFormat);
            QCOMPARE(conf.value(QStringLiteral("SPEC/prMtxPortName")).toString(), names.at(1));
        }
        uchar firstCode = 0;
        for (const EnumItem &item : driver->port()->itemList())
            if (item.text == names.at(0))
                firstCode = item.code;
        // The other port is chosen after saving, so that loadConf() has something to change. If
        // the saved port were still set, the check below would pass even if nothing was loaded.
        driver->port()->setValue(firstCode);
        QCOMPARE(driver->port()->toString(), names.at(0));
        Configurator::instance()->loadConf();
        QCOMPARE(driver->port()->toString(), names.at(1));

        // After a restart the codes may be given in another order: the name
        // written beside the code chooses the port.
        QFile file(rig.confPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        // The multiline option lets ^ and $ match at each line of the file; without it they would
        // match only at the ends of the whole text, and the key would not be found.
        const QRegularExpression codeLine(QStringLiteral("^prMtxPort=\\d+$"),
                                          QRegularExpression::MultilineOption);
        // Replacing a pattern that does not occur changes nothing, and the last check would then
        // pass on an unaltered file. This makes sure that the line is there to be rewritten.
        QVERIFY(text.contains(codeLine));
        // The file now contradicts itself: the code is that of ttyS0, the name that of ttyUSB0.
        // Loading it must end at ttyUSB0, which shows that the name wins over the code.
        text.replace(codeLine, QStringLiteral("prMtxPort=%1").arg(firstCode));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        Configurator::instance()->loadConf();
        QCOMPARE(driver->port()->toString(), names.at(1));
    }

    // A chosen port that is not listed any more: connect says so and does nothing.
    void connectWithoutPort()
    {
        MtxHandler *driver = tab->meterHandler();
        Settings::instance()->setUserPorts({});
        driver->port()->setValue(250);
        // Emptying the user's ports need not empty the list, since the machine may have ports of
        // its own. Should code 250 be among them, the case cannot be set up and is skipped instead
        // of failing.
        if (driver->port()->hasValidValue())
            QSKIP("every port code is listed on this machine");
        rig.messages.clear();
        tab->button(10)->click();
        // The message is compared right after the click, so the refusal must come at once, before
        // any connect is started.
        QCOMPARE(rig.messages, QStringList{QStringLiteral("Порт не выбран!")});
        QVERIFY(tab->button(10));
    }

    // A sensor whose newest record holds no usable coefficients is named as
    // such, not counted among those without a record; nothing is written.
    void unusableRecordNamedOnApply_data()
    {
        QTest::addColumn<int>("sensors");
        QTest::addColumn<QString>("coefficients");
        QTest::addColumn<QString>("told");
        QTest::newRow("only sensor, NULL") << 1 << QStringLiteral("NULL, 0.001, 0") << QString();
        QTest::newRow("only sensor, beyond float") << 1 << QStringLiteral("1e300, 0.001, 0") << QString();
        // Of three: one unusable, one with a record, one without.
        QTest::newRow("one of three, text")
            << 3 << QStringLiteral("0.5, 'abc', 0")
            << QStringLiteral("Часть серийных номеров не найдено в базе данных.");
    }
    void unusableRecordNamedOnApply()
    {
        QFETCH(int, sensors);
        QFETCH(QString, coefficients);
        QFETCH(QString, told);
        const quint64 known = 0x34127856BC9AULL;
        QVERIFY(shell(QStringLiteral("INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, %2, '');")
                          .arg(known)
                          .arg(coefficients)));
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QString::number(sensors), QStringLiteral("--sensor"),
                           QStringLiteral("34127856BC9A:1:0.5:-0.25")}));
        connectMeter(sim.port());
        ModelMtxData *data = tab->meterDevice()->dataModel();
        QTRY_COMPARE_WITH_TIMEOUT(data->rows().size(), sensors, 30000);
        // The simulator was told the serial of the first sensor alone, so that of the second is
        // taken from what was read. Its record can therefore be stored only after the connect.
        const QString withRecord = sensors == 3 ? data->rows().at(1).serial : QString();
        if (sensors == 3)
            QVERIFY(shell(QStringLiteral(
                              "INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 0.25, 0.001, 0, '%2');")
                              .arg(withRecord)
                              .arg(GradPointList::fitted(0.25, 0.001, 0))));
        const int beforeApply = sim.log().size();
        rig.messages.clear();
        ModalAnswer answers;
        answers.answer({QStringLiteral("Отмена")});
        tab->button(14)->click();
        QString text;
        // With one sensor nothing is left to write, so the cause comes as a plain message. With
        // three, one can still be written, so the same cause comes inside a question, which is
        // answered with cancel.
        if (sensors == 1) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.messages.size(), 1, 30000);
            text = rig.messages.first();
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(answers.seen().size(), 1, 30000);
            text = answers.seen().first().text;
        }
        QVERIFY2(text.startsWith(told), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Записи сенсоров %1 в базе данных не содержат коэффициентов, "
                                              "которые можно записать в МТХ.")
                                   .arg(known)),
                 qPrintable(text));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
        // Both the window's lock and the database worker must be done before the log is read; a
        // write started late would otherwise be missed by the check.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->databasePage()->handler()->isRunning(), 30000);
        const QString write = GradTab::firstWrite(sim.log().mid(beforeApply));
        QVERIFY2(write.isEmpty(), qPrintable(write));
        tab->button(11)->click();
        waitDisconnected();
        QVERIFY(shell(QStringLiteral("DELETE FROM table_grad WHERE serial = %1;").arg(known)));
        if (sensors == 3)
            QVERIFY(shell(QStringLiteral("DELETE FROM table_grad WHERE serial = %1;").arg(withRecord)));
    }

    // A result fitted on two of four points: "Сохранить" and "Записать из базы
    // данных" name it before it goes out, and Enter keeps it back.
    void thinFitNamedBeforeItGoesOut()
    {
        const quint64 known = 0x34127856BC9AULL;
        const QString serial = QString::number(known);
        const QString thin = serial + QStringLiteral(" — 2 из 4 точек: прямая через две точки (C = 0)");
        ModelGrResults *results = ModelGrResults::instance();
        QVERIFY(results);
        results->clear();
        // Four points are laid out but only the first two get values. Two points fix a straight
        // line and no more, which is why the expected text speaks of 2 of 4 points and C = 0.
        QVERIFY(results->setLayout(4, {serial}));
        QVERIFY(results->setPoint(0, 0, serial, -20.0, -19.7));
        QVERIFY(results->setPoint(1, 0, serial, 60.0, 60.5));
        tab->pageWidget()->setCurrentIndex(1);
        rig.messages.clear();
        tab->button(6)->click();
        QCOMPARE(rig.messages.size(), 1);
        QVERIFY2(rig.messages.first().endsWith(thin), qPrintable(rig.messages.first()));
        QVERIFY(tab->button(5)->isEnabled());
        // The count is asked from the file through the sqlite3 shell, not from the tab's models,
        // so it shows what was really stored.
        auto stored = [&] {
            return GradHome::sqlite(
                QStringLiteral("SELECT count(*) FROM table_grad WHERE serial = %1").arg(known));
        };
        {
            ModalAnswer answers;
            // Enter takes the question's default, which must be the one that keeps the result
            // back: the count stays 0. The same click answered with "Сохранить" then brings it to
            // 1.
            answers.answer({QStringLiteral("<Enter>")});
            tab->button(5)->click();
            QCOMPARE(answers.seen().size(), 1);
            QCOMPARE(answers.seen().first().text,
                     QStringLiteral("Коэффициенты вычислены не по всем точкам:\n") + thin +
                         QStringLiteral("\nСохранить результаты?"));
            QCOMPARE(stored(), QStringLiteral("0"));
            answers.answer({QStringLiteral("Сохранить")});
            tab->button(5)->click();
            QCOMPARE(stored(), QStringLiteral("1"));
        }

        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("1"), QStringLiteral("--sensor"),
                           QStringLiteral("34127856BC9A:1:0.5:-0.25"), QStringLiteral("--unlock"),
                           QString::number(tab->meterDevice()->unlockValue())}));
        // The record saved above is the one the meter's sensor finds in the database, so the
        // warning now comes from what was stored with it and not from the results page.
        connectMeter(sim.port());
        const QString asked = QStringLiteral("Коэффициенты вычислены не по всем точкам:\n") + thin +
                              QStringLiteral("\nПродолжить запись?");
        ModalAnswer answers;
        answers.answer({QStringLiteral("<Enter>")});
        int before = sim.log().size();
        tab->button(14)->click();
        QTRY_COMPARE_WITH_TIMEOUT(answers.seen().size(), 1, 30000);
        QCOMPARE(answers.seen().first().text, asked);
        // The answer comes before the page has finished with the action. Once the worker has ended
        // and the lock is gone, a missing write in the log is final, and the table must still show
        // the meter's A of 1.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->databasePage()->handler()->isRunning(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->locker()->isLocked(), 30000);
        QString write = GradTab::firstWrite(sim.log().mid(before));
        QVERIFY2(write.isEmpty(), qPrintable(write));
        QCOMPARE(tab->meterDevice()->dataModel()->rows().at(0).coeffA, 1.0f);

        rig.messages.clear();
        answers.answer({QStringLiteral("Записать")});
        before = sim.log().size();
        // What the table shows while the write runs: the meter's values, nothing marked written.
        ModelMtxData *data = tab->meterDevice()->dataModel();
        QStringList shownWhileWriting;
        QTimer sample;
        connect(&sample, &QTimer::timeout, this, [&] {
            // Until the meter is read back after it took the coefficients.
            const QStringList logged = sim.log().mid(before);
            // `sent` is the place of the first coefficient write in the log, or -1 before it. Only
            // a read of the same registers after that place ends the sampling: with the write at
            // 5, a read at 2 does not count and one at 7 does. From then on the table may rightly
            // change to the new values.
            int sent = -1;
            for (int i = 0; i < logged.size() && sent < 0; ++i)
                if (logged.at(i).startsWith(QLatin1String("16 2500 ")))
                    sent = i;
            if (tab->locker()->isLocked() &&
                (sent < 0 || logged.mid(sent).filter(QStringLiteral("03 2500 ")).isEmpty()))
                shownWhileWriting << QStringLiteral("%1 %2")
                                         .arg(data->index(0, 1).data().toString())
                                         .arg(data->index(0, 1).data(Qt::BackgroundRole).isValid());
        });
        sample.start(5);
        tab->button(14)->click();
        // The same ModalAnswer is used for both attempts and keeps what it has seen, so the second
        // question makes the count 2 and is the last in the list.
        QTRY_COMPARE_WITH_TIMEOUT(answers.seen().size(), 2, 30000);
        QCOMPARE(answers.seen().last().text, asked);
        QTRY_COMPARE_WITH_TIMEOUT(rig.messages, QStringList{QStringLiteral("Коэффициенты записаны в МТХ")},
                                  30000);
        QVERIFY(!GradTab::firstWrite(sim.log().mid(before)).isEmpty());
        // The result is computed in double but the meter holds a float, so it is narrowed before
        // the comparison; the two would otherwise differ in the last digits.
        QTRY_COMPARE_WITH_TIMEOUT(tab->meterDevice()->dataModel()->rows().at(0).coeffA,
                                  float(results->rows().at(0).coeffA), 30000);
        sample.stop();
        shownWhileWriting.removeDuplicates();
        // A single "1 0" means that each sample showed the meter's old A without a mark. The
        // comparison also fails on an empty list, so at least one sample must have been taken
        // while the write ran. The mark may appear only now, after the read-back, as the next
        // check demands.
        QCOMPARE(shownWhileWriting, QStringList{QStringLiteral("1 0")});
        QVERIFY(data->index(0, 1).data(Qt::BackgroundRole).isValid());
        leaveMeter();
        QVERIFY(shell(QStringLiteral("DELETE FROM table_grad WHERE serial = %1;").arg(known)));
        // The results model is one shared instance, so the computed result is cleared to leave
        // nothing to save behind.
        results->clear();
    }
};

// The macro makes the application object that the widgets need and runs the class. As the class is
// declared in a source file with Q_OBJECT, the moc output has to be included after it, or the link
// would fail.
QTEST_MAIN(TestGradPageTab)
#include "tst_gradpage_tab.moc"

// The calibration database page driven headless against records the sqlite3 shell wrote: the
// serial list and its filter, the dates and records of a chosen serial, and deletions with their
// two questions.

#include "CalibDbFixture.h"

#include "../verification/ModalAnswers.h"
#include "calibration/TabCalibDatabase.h"
#include "device/DeviceNavu.h"
#include "device/ModelInfo.h"
#include "framework/EditField.h"
#include "framework/GlobalTexts.h"
#include "framework/HButtonDialog.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"
#include "framework/StyleSet.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

using namespace CalibDb;

// Each test starts from the same six rows and a newly built page, while the list model, the device
// and the message handler live on between tests. A test that changes the handler or the device
// therefore has to put it back before it ends.
class TestCalibDbPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Qt Test calls this after a failed test as well, so a filter or selection left in one page
    // never reaches the next test.
    void cleanup() { delete m_page; }

    void chosenSerialShowsDatesAndRecords();
    void filterTypedAndCleared();
    void deleteWithoutSerialOffersCancelOnly();
    void deleteDateKeptWhenAnsweredKeep();
    void deleteSerialClearsPage();
    void deleteDate();
    void deleteDateKeepsChosenSerial_data();
    void deleteDateKeepsChosenSerial();
    void filterChosenFromList();
    void returnReadsListAgainOnce_data();
    void returnReadsListAgainOnce();
    void lockedFileIsToldOncePerAction_data();
    void lockedFileIsToldOncePerAction();
    void picture();

private:
    QStringList listed() const;
    void choose(const QString &serial);
    // Gives "-" while no serial is chosen, otherwise the text of the date entry in force.
    QString dateShown() const { return m_list->dateChoice()->toString(); }
    // Answers the button dialog: checks its buttons and presses the one with that caption.
    ModalAnswers::Step pressInDialog(const QString &caption, QStringList *seen);

    Home m_home;
    // The shared instance, fetched once in initTestCase() and not deleted here; only the page is
    // rebuilt per test.
    ModelDatabaseCalibList *m_list = nullptr;
    TabCalibDatabase *m_page = nullptr;
};

void TestCalibDbPage::initTestCase()
{
    StyleSet::create();
    GlobalTexts::create();
    QVERIFY(m_home.start(this));
    m_list = ModelDatabaseCalibList::instance();
}

void TestCalibDbPage::init()
{
    // The counts in the tests rest on these rows: 1201 has one at d1 and three at d2, 77 has one
    // at d1, and 312 has one at d2. Another row here changes the expected lists and the total of
    // 6.
    m_home.clear();
    const qint64 d1 = midnight(QDate(2026, 2, 3)), d2 = midnight(QDate(2026, 9, 10));
    // An INSERT prints nothing, so any text that comes back from the shell fails the setup.
    QCOMPARE(
        shell(QStringLiteral("INSERT INTO table_calib (serial, datetime, device, signal, type, `index`, "
                             "valMeas, valEtal, coeff, "
                             "valLo, valHi, valShift, info) VALUES "
                             "(1201, %1, 3, 1, 0, 0, 10.00002, 10, 1.000002, NULL, NULL, NULL, 'Точка 10 мВ, "
                             " ΔА = 0.00002 мВ  '),"
                             "(1201, %2, 0, 0, 0, 1, NULL, NULL, NULL, -100.0001, 1000.002, 0.0003, NULL),"
                             "(1201, %2, 2, 4, 0, 2, 99.99, 100, 0.9999, NULL, NULL, NULL, ''),"
                             "(1201, %2, 1, 0, 2, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
                             "(77, %1, 0, 2, 0, 0, NULL, NULL, NULL, 4, 20, 0, ''),"
                             "(312, %2, 3, 9, 0, 0, 100, 100, 1, NULL, NULL, NULL, '');")
                  .arg(d1)
                  .arg(d2)),
        QString());
    // The rows are written before the page exists, so its first listing already holds them and no
    // test has to ask for a read first.
    m_page = new TabCalibDatabase(nullptr);
    m_page->resize(1100, 600);
    m_page->show();
    // choose() clicks at positions taken from the view's layout, which needs a window that is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
}

// Reads the model behind the view, so the result is what the current filter lets through, not what
// the table holds.
QStringList TestCalibDbPage::listed() const
{
    QStringList serials;
    QAbstractItemModel *model = m_page->serialView()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        serials << model->index(r, 0).data().toString();
    // Sorted as text, which makes the result independent of the database's order: "1201" comes
    // before "312", and "312" before "77".
    std::sort(serials.begin(), serials.end());
    return serials;
}

// Selects with a real mouse click, so the page reacts through the same signals as for a user. The
// row has to be listed under the current filter.
void TestCalibDbPage::choose(const QString &serial)
{
    QAbstractItemModel *model = m_page->serialView()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == serial) {
            // visualRect() is in viewport coordinates, which is why the click goes to the viewport
            // and not to the view itself.
            const QRect cell = m_page->serialView()->visualRect(model->index(r, 0));
            QTest::mouseClick(m_page->serialView()->viewport(), Qt::LeftButton, {}, cell.center());
            return;
        }
    // QFAIL leaves only this helper. The calling test runs on with the failure recorded, so its
    // later checks may fail too.
    QFAIL("serial not listed");
}

// The returned step runs later, when a modal window is up. It keeps its own copy of the caption
// but only the pointer to the list, so the list must outlive the answers.
ModalAnswers::Step TestCalibDbPage::pressInDialog(const QString &caption, QStringList *seen)
{
    return [caption, seen](QWidget *w) {
        auto *dialog = qobject_cast<HButtonDialog *>(w);
        if (!dialog)
            return;
        // All captions are gathered before any button is pressed, so the list is complete even
        // when the first button is the one wanted.
        const QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
        for (QAbstractButton *b : buttons)
            seen->append(b->text());
        for (QAbstractButton *b : buttons)
            if (b->text() == caption) {
                b->click();
                return;
            }
        // With no such caption the dialog is still closed. The test then fails on its comparisons
        // instead of hanging in the dialog's loop.
        dialog->reject();
    };
}

void TestCalibDbPage::chosenSerialShowsDatesAndRecords()
{
    QCOMPARE(listed(), QStringList({QStringLiteral("1201"), QStringLiteral("312"), QStringLiteral("77")}));
    QCOMPARE(m_page->dataView()->model()->rowCount(), 0);
    choose(QStringLiteral("1201"));
    QCOMPARE(m_list->currentSerial(), QStringLiteral("1201"));
    const QList<EnumItem> dates = m_list->dateChoice()->itemList();
    // The three rows of 1201 that share the newest day make one entry, so four rows give two
    // dates, newest first.
    QCOMPARE(dates.size(), 2);
    QCOMPARE(dates[0].text, QStringLiteral("Дата записи: 2026.09.10"));
    QCOMPARE(dates[1].text, QStringLiteral("Дата записи: 2026.02.03"));
    QAbstractItemModel *data = m_page->dataView()->model();
    // Two leading rows, serial number and date, then one row per record of the date: 2 + 3 = 5.
    QCOMPARE(data->rowCount(), 5);
    QStringList names;
    for (int r = 0; r < data->rowCount(); ++r)
        names << data->index(r, 0).data().toString();
    QCOMPARE(names.mid(0, 2), QStringList({QStringLiteral("Серийый №"), QStringLiteral("Дата")}));
    // The ranges come in the database's order.
    names = names.mid(2);
    std::sort(names.begin(), names.end());
    QCOMPARE(names, QStringList({QStringLiteral("T +22 °C Воспроизведение 500 Ом"),
                                 QStringLiteral("Воспроизведение мВ"), QStringLiteral("Измерение 100 мА")}));

    // The older date, chosen in the date field.
    auto *combo = qobject_cast<QComboBox *>(m_page->dateField()->editor()->editor());
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    combo->setCurrentIndex(1);
    // Waits with the event loop running until the table is refilled. The older date has one
    // record, hence 2 + 1 = 3 rows.
    QTRY_COMPARE(data->rowCount(), 3);
    QCOMPARE(data->index(2, 0).data().toString(), QStringLiteral("Измерение 78 мВ"));
    QCOMPARE(data->index(1, 1).data().toString(), QStringLiteral("2026.02.03"));
}

void TestCalibDbPage::filterTypedAndCleared()
{
    // The filter matches any part of a serial: "12" is found in 1201 and in 312, but not in 77.
    QLineEdit *edit = m_page->filterBox()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(listed(), QStringList({QStringLiteral("1201"), QStringLiteral("312")}));
    edit->selectAll();
    // The input has to be taken as plain text. If its quote ended an SQL literal, OR 1=1 would
    // list every serial; as text it matches none.
    QTest::keyClicks(edit, QStringLiteral("7' OR 1=1 --"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(listed(), QStringList());
    // Dropping the current entry first makes the next Return act on typed text that merely equals
    // the "all numbers" entry, which has to lift the filter and not be searched for as a serial.
    m_page->filterBox()->setCurrentIndex(-1);
    edit->setText(QStringLiteral("все номера"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(listed(), QStringList({QStringLiteral("1201"), QStringLiteral("312"), QStringLiteral("77")}));
}

void TestCalibDbPage::deleteWithoutSerialOffersCancelOnly()
{
    QStringList seen;
    // The answers are set up before the call because the dialog runs its own loop inside
    // deleteRecords(), and nothing after the call runs until it is closed.
    ModalAnswers answers({pressInDialog(QStringLiteral("Отмена"), &seen)});
    m_page->deleteRecords();
    QVERIFY(answers.done());
    // With no serial chosen there is nothing to delete, so the only button is the cancelling one
    // and no second question follows.
    QCOMPARE(seen, QStringList({QStringLiteral("Отмена")}));
}

void TestCalibDbPage::deleteDateKeptWhenAnsweredKeep()
{
    choose(QStringLiteral("1201"));
    QStringList seen;
    ModalAnswers answers({pressInDialog(QStringLiteral("Удалить данные для даты"), &seen)});
    // Steps are used in the order they are added: the button dialog comes first, then the message
    // box that asks for confirmation.
    answers.add(answers.press(QStringLiteral("Оставить")));
    QSignalSpy reread(m_list, &ModelDatabaseCalibList::signalReadModel);
    m_page->deleteRecords();
    QVERIFY(answers.done());
    QCOMPARE(seen,
             QStringList({QStringLiteral("Отмена"), QStringLiteral("Удалить данные для серийного номера"),
                          QStringLiteral("Удалить данные для даты")}));
    QCOMPARE(answers.texts, QStringList({QStringLiteral("Удалить данные для даты?")}));
    // A refused deletion must leave the list unread as well as the table untouched, so both the
    // signal and the row count are checked.
    QCOMPARE(reread.count(), 0);
    QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM table_calib;")), QStringLiteral("6"));
}

void TestCalibDbPage::deleteSerialClearsPage()
{
    choose(QStringLiteral("1201"));
    QStringList seen;
    ModalAnswers answers({pressInDialog(QStringLiteral("Удалить данные для серийного номера"), &seen)});
    answers.add(answers.press(QStringLiteral("Удалить")));
    m_page->deleteRecords();
    QVERIFY(answers.done());
    // Asks the file itself, independently of the page. The column sorts as numbers here, so 77
    // precedes 312, the reverse of the text order in listed().
    QCOMPARE(shell(QStringLiteral("SELECT DISTINCT serial FROM table_calib ORDER BY serial;")),
             QStringLiteral("77\n312"));
    QCOMPARE(listed(), QStringList({QStringLiteral("312"), QStringLiteral("77")}));
    // The deleted serial must not pass its selection on to a neighbouring row: selection, date and
    // records all end up empty.
    QVERIFY(m_page->serialView()->selectionModel()->selectedIndexes().isEmpty());
    QCOMPARE(dateShown(), QStringLiteral("-"));
    QCOMPARE(m_page->dataView()->model()->rowCount(), 0);
}

// Also called from deleteDateKeepsChosenSerial(), so its expectations have to hold with a
// connected calibrator too.
void TestCalibDbPage::deleteDate()
{
    choose(QStringLiteral("1201"));
    QStringList seen;
    ModalAnswers answers({pressInDialog(QStringLiteral("Удалить данные для даты"), &seen)});
    answers.add(answers.press(QStringLiteral("Удалить")));
    m_page->deleteRecords();
    QVERIFY(answers.done());
    // The newest date was chosen: only the older row of 1201 is left, and the page shows it.
    QCOMPARE(shell(QStringLiteral("SELECT device, signal FROM table_calib WHERE serial = 1201;")),
             QStringLiteral("3|1"));
    QCOMPARE(m_list->currentSerial(), QStringLiteral("1201"));
    QCOMPARE(dateShown(), QStringLiteral("Дата записи: 2026.02.03"));
    QCOMPARE(m_page->dataView()->model()->rowCount(), 3);
}

// With a calibrator connected whose serial has records, the serial the user
// chose stays chosen after its newest date is deleted, or the page is shown
// again, while it is still listed.
void TestCalibDbPage::deleteDateKeepsChosenSerial_data()
{
    QTest::addColumn<bool>("removeDate");
    QTest::newRow("date deleted") << true;
    QTest::newRow("page shown again") << false;
}
void TestCalibDbPage::deleteDateKeepsChosenSerial()
{
    QFETCH(bool, removeDate);
    QObject owner;
    DeviceNavu::create(nullptr);
    DeviceNavu *device = DeviceNavu::instance();
    // Makes the device look like a connected calibrator with serial 312, one of the listed
    // serials. ModelInfo must report that number before the page is shown again, or the automatic
    // selection has nothing to find.
    device->blockInfo.setData(0, 1);
    device->blockInfo.setDataString(20, QStringLiteral("312"), 20);
    ModelInfo::create(&owner);
    QCOMPARE(ModelInfo::instance()->serialNumber(), 312u);
    // The first showing selects the connected calibrator's serial.
    m_page->hide();
    m_page->show();
    QTRY_COMPARE(m_list->currentSerial(), QStringLiteral("312"));
    if (removeDate) {
        // The deletion as without a calibrator: 1201 chosen, its newest date deleted.
        deleteDate();
    } else {
        choose(QStringLiteral("1201"));
        QCOMPARE(m_list->currentSerial(), QStringLiteral("1201"));
        m_page->hide();
        m_page->show();
    }
    // Both ways in end here. Falling back to the calibrator's 312 would show in the model, in the
    // selected row and in the date.
    QCOMPARE(m_list->currentSerial(), QStringLiteral("1201"));
    const QModelIndexList selected = m_page->serialView()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data().toString(), QStringLiteral("1201"));
    QCOMPARE(dateShown(), removeDate ? QStringLiteral("Дата записи: 2026.02.03")
                                     : QStringLiteral("Дата записи: 2026.09.10"));
    QCOMPARE(m_page->dataView()->model()->rowCount(), removeDate ? 3 : 5);
    // The device outlives this test, so the serial is taken out again; otherwise later pages would
    // select 312 by themselves when shown.
    device->blockInfo.setData(0, 0);
    device->blockInfo.setDataString(20, QString(), 20);
}

// A filter chosen from the drop-down applies at once, without Return.
void TestCalibDbPage::filterChosenFromList()
{
    QComboBox *box = m_page->filterBox();
    QLineEdit *edit = box->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(listed(), QStringList({QStringLiteral("1201"), QStringLiteral("312")}));
    // Both entries are picked from the popup below, so the "12" typed above has to be in the box's
    // list by now; findText() gives -1 for a missing one.
    const int all = box->findText(QStringLiteral("все номера"));
    const int twelve = box->findText(QStringLiteral("12"));
    QVERIFY(all >= 0 && twelve >= 0);
    // "All" goes first because "12" is in force: each pick then changes the list, from two serials
    // to three and back, and a pick that did nothing would be noticed.
    for (const int item : {all, twelve}) {
        box->showPopup();
        QAbstractItemView *view = box->view();
        // The popup opens and closes through the event loop, and its entries have usable positions
        // only once it is visible.
        QTRY_VERIFY(view->isVisible());
        // The pointer over the entry makes it current, as a hover does.
        view->setCurrentIndex(view->model()->index(item, 0));
        const QRect rect = view->visualRect(view->model()->index(item, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(box->currentText(), box->itemText(item));
        if (item == all)
            QCOMPARE(listed(),
                     QStringList({QStringLiteral("1201"), QStringLiteral("312"), QStringLiteral("77")}));
        else
            QCOMPARE(listed(), QStringList({QStringLiteral("1201"), QStringLiteral("312")}));
    }
}

void TestCalibDbPage::returnReadsListAgainOnce_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("file free") << false;
    QTest::newRow("file held") << true;
}

// Return on the filter already applied reads the list again, so records written since show; one
// Return both activates the entry and ends the edit, and reads the list once, also when the box
// telling of a held file runs its own loop in between.
void TestCalibDbPage::returnReadsListAgainOnce()
{
    QFETCH(bool, held);
    QLineEdit *edit = m_page->filterBox()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12"));
    // Created after the typing, so it counts only reads that Return causes.
    QSignalSpy reads(m_list, &ModelDatabaseCalibList::signalReadModel);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(reads.count(), 1);
    QCOMPARE(listed(), QStringList({QStringLiteral("1201"), QStringLiteral("312")}));

    // Another program adds a record; Return on the same filter shows it.
    QCOMPARE(shell(QStringLiteral("INSERT INTO table_calib (serial, datetime, device, signal, type, `index`) "
                                  "VALUES (4120, %1, 0, 0, 0, 0);")
                       .arg(midnight(QDate(2026, 10, 1)))),
             QString());
    // The lock is taken after the shell has inserted its row, since the shell needs to write to
    // the same file.
    LockHolder holder;
    if (held)
        QVERIFY(holder.lock());
    // An empty handler lets the real message boxes appear, which is what brings in the nested
    // event loop this test is about.
    UserMessage::setHandler({});
    ModalAnswers answers({});
    // One box is expected at most. The spare steps close and record any extra one, so it shows up
    // in the texts instead of blocking the test.
    for (int i = 0; i < 4; ++i)
        answers.add([&answers](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                answers.texts.append(box->text());
                box->done(0);
            }
        });
    // A new pass of the event loop, as between two key presses of a user.
    QCoreApplication::processEvents();
    // Forgets the read of the first Return, so the count of 1 below belongs to the second alone.
    // It holds for a held file too.
    reads.clear();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(reads.count(), 1);
    // The box comes once the key's action is over.
    if (held)
        QTRY_COMPARE_WITH_TIMEOUT(answers.texts, QStringList{GradDatabase::busyText()}, 10000);
    // Leaves time for a late second read or box before the final counts.
    QTest::qWait(Timing::ms(2000));
    // The collecting handler goes back before the remaining checks, because a failing one leaves
    // the function at once.
    UserMessage::setHandler([this](const QString &text) { m_home.messages << text; });
    QCOMPARE(reads.count(), 1);
    if (held) {
        QCOMPARE(answers.texts, QStringList{GradDatabase::busyText()});
        QVERIFY(holder.release());
    } else {
        QCOMPARE(answers.texts, QStringList());
        // 4120 contains "12" and so joins the two earlier matches, while 77 stays filtered out.
        QCOMPARE(listed(),
                 QStringList({QStringLiteral("1201"), QStringLiteral("312"), QStringLiteral("4120")}));
    }
}

// A held file is told once per action, and alone: the action adds no box of its own for the same
// cause (a read or delete error would read like damaged data).
void TestCalibDbPage::lockedFileIsToldOncePerAction_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("Обновить") << false << QStringList{GradDatabase::busyText()};
    QTest::newRow("Удалить") << true << QStringList{GradDatabase::busyText()};
}
void TestCalibDbPage::lockedFileIsToldOncePerAction()
{
    QFETCH(bool, remove);
    QFETCH(QStringList, boxes);
    // The serial is chosen while the file is still free, because choosing it reads its dates and
    // records.
    choose(QStringLiteral("1201"));
    LockHolder holder;
    QVERIFY(holder.lock());
    // The real boxes, each closed as soon as it shows.
    UserMessage::setHandler({});
    QStringList seen;
    // For a deletion the two questions are answered first and the closing steps follow. In the
    // other order a closing step would use up the question.
    ModalAnswers answers(
        remove ? QList<ModalAnswers::Step>{pressInDialog(QStringLiteral("Удалить данные для даты"), &seen)}
               : QList<ModalAnswers::Step>{});
    if (remove)
        answers.add(answers.press(QStringLiteral("Удалить")));
    // More closings than any action needs: a box too many is counted, not left open.
    for (int i = 0; i < 8; ++i)
        answers.add([&answers](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                answers.texts.append(box->text());
                box->done(0);
            }
        });
    if (remove)
        m_page->deleteRecords();
    else
        m_page->readDatabase();
    // press() also records the text of the question it answers, so a deletion has one text ahead
    // of the boxes: 1 + 1 = 2 in all, against 0 + 1 = 1 for a plain read.
    const int asked = remove ? 1 : 0; // the question "Удалить данные для даты?"
    QTRY_COMPARE_WITH_TIMEOUT(answers.texts.size(), asked + boxes.size(), 10000);
    // No box follows later either.
    QTest::qWait(Timing::ms(3000));
    UserMessage::setHandler([this](const QString &text) { m_home.messages << text; });
    // Released before the shell counts the rows. All 6 must remain, even though the deletion was
    // confirmed.
    QVERIFY(holder.release());
    QCOMPARE(answers.texts.mid(asked), boxes);
    QCOMPARE(shell(QStringLiteral("SELECT count(*) FROM table_calib;")), QStringLiteral("6"));
}

void TestCalibDbPage::picture()
{
    choose(QStringLiteral("1201"));
    m_page->updateView();
    // The name is fixed, so each run overwrites the last picture. Nothing is compared with it; the
    // test only needs the page to render and the file to be saved.
    const QString path = QDir::tempPath() + QStringLiteral("/tst_calib_db_page.png");
    QVERIFY(m_page->grab().save(path));
    qInfo() << "page picture:" << path;
}

// The test class is defined in this source file, so its moc output has to be included at the end
// for the slots to be found.
QTEST_MAIN(TestCalibDbPage)
#include "tst_calib_db_page.moc"

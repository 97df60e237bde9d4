// The records page of the graduation tab against a grad.db written by the
// sqlite3 shell: records without values shown as "-", the spread of the ticked
// records over the values they hold, and the filter box's drop-down.

#include "GradTabRig.h"
#include "app/WindowRig.h"
#include "framework/HButton.h"
#include "framework/HTableView.h"
#include "graduation/GraduationLayer.h"
#include "graduation/ModelDatabaseDataTable.h"
#include "graduation/ModelDatabaseList.h"
#include "graduation/ModelDatabaseTableCurrent.h"
#include "graduation/TabGrDatabase.h"
#include "graduation/TabGraduation.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QtTest>

namespace {
// Two points, the second with a sensor reading that is no number (NaN bytes).
const char kPointsWithNaN[] = "2|01;0000000000003440;0000000000803440|01;0000000000004440;000000000000f87f|";
} // namespace

class TestGradRecordPage : public GradTabRig {
    Q_OBJECT

    TabGrDatabase *page = nullptr;

    void savePicture(const QString &name)
    {
        const QString shot = QDir::temp().filePath(QStringLiteral("gradrecords_%1.png").arg(name));
        QVERIFY(rig.window->grab().save(shot));
        qInfo() << "picture:" << shot;
    }

    // Ticks exactly the serials, the list read again first.
    void tickOnly(const QStringList &serials)
    {
        ModelDatabaseList *list = ModelDatabaseList::instance();
        tab->button(7)->click();
        list->setAllChecked(false);
        for (int r = 0; r < list->rowCount(); ++r)
            if (serials.contains(list->serials().at(r).serial))
                QVERIFY(list->setData(list->index(r, 0), int(Qt::Checked), Qt::CheckStateRole));
        QCOMPARE(list->checkedCount(), serials.size());
        QCoreApplication::processEvents();
    }

    void select(const QString &serial)
    {
        ModelDatabaseList *list = ModelDatabaseList::instance();
        tab->button(7)->click();
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->serials().at(r).serial == serial)
                page->serialView()->setCurrentIndex(list->index(r, 0));
        QCOMPARE(list->currentSerial(), serial);
        QCoreApplication::processEvents();
    }

    static QString cell(QAbstractItemModel *model, int row, int column)
    {
        return model->index(row, column).data().toString();
    }

private slots:
    void initTestCase()
    {
        startGraduation();
        showTab();
        page = tab->databasePage();
        QVERIFY(page);
        tab->pageWidget()->setCurrentIndex(2);
        QVERIFY(shell(
            QStringLiteral(
                "INSERT INTO table_grad VALUES (501, 1770000000000, NULL, NULL, NULL, NULL, '%1');"
                "INSERT INTO table_grad VALUES (502, 1770000000000, 'x', 'abc', 'def', 'ghi', '%1');"
                "INSERT INTO table_grad VALUES (503, 1770000000000, 0.5, 1e300, 0.001, 0, '');"
                "INSERT INTO table_grad VALUES (504, 1770000000000, 0.5, 0.25, NULL, 0, '');"
                "INSERT INTO table_grad VALUES (505, 1770000000000, 0.2, 0, 0, 0, '');"
                "INSERT INTO table_grad VALUES (506, 1770000000000, 0.2, 0.2, 0, 0, '');"
                "INSERT INTO table_grad VALUES (507, 1770000000000, 0.4, -0.123456, 0.00241, -1.7e-5, '');")
                .arg(QLatin1String(kPointsWithNaN))));
    }
    void cleanupTestCase()
    {
        tab = nullptr;
        page = nullptr;
        rig.destroyWindow();
    }

    // A record whose numbers are NULL or text shows "-" in the record table,
    // its details and the table of ticked records; never "nan".
    void recordWithoutNumbersShowsDash_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::newRow("NULL") << QStringLiteral("501");
        QTest::newRow("text") << QStringLiteral("502");
    }
    void recordWithoutNumbersShowsDash()
    {
        QFETCH(QString, serial);
        page->detailsCheck()->setChecked(true);
        select(serial);
        ModelDatabaseTableCurrent *current = page->currentRecord();
        QVERIFY(current->isLoaded());
        const int columns = current->columnCount();
        for (int c = columns - 3; c < columns; ++c)
            QCOMPARE(cell(current, 0, c), QStringLiteral("-"));

        ModelDatabaseDataTable *details = ModelDatabaseDataTable::instance();
        QCOMPARE(details->rowCount(), 7 + 2);
        for (int r = 2; r <= 5; ++r)
            QCOMPARE(cell(details, r, 1), QStringLiteral("-"));
        QCOMPARE(cell(details, 6, 1), QStringLiteral("2"));
        const QString second = cell(details, 8, 1);
        QVERIFY2(second.contains(QStringLiteral(" - °C")) &&
                     !second.contains(QStringLiteral("nan"), Qt::CaseInsensitive),
                 qPrintable(second));

        tickOnly({serial});
        ModelDatabaseTableCurrent *selected = page->selectedRecords();
        QCOMPARE(selected->rowCount(), 1);
        for (int c = 2; c < selected->columnCount(); ++c)
            QCOMPARE(cell(selected, 0, c), QStringLiteral("-"));
        page->detailsCheck()->setChecked(false);
    }

    // The spread row is computed over the values the ticked records hold;
    // with none it shows "-" throughout.
    void spreadOverValuesHeld_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>(
            "expected"); // δTmax, four spreads, then A, B, C (rounded to 4 decimals)
        const QString dash = QStringLiteral("-");
        QTest::newRow("none held") << QStringList{"503", "504", "501"}
                                   << QStringList{dash, dash, dash, dash, dash, dash, dash, dash};
        QTest::newRow("one held among others")
            << QStringList{"503", "505", "504"}
            << QStringList{"0 °C", "0 °C", "0 °C", "0 °C", "0 °C", "0", "0", "0"};
        // The middle curve's fit moves a reference of 0 to 0.00001: A comes out 0.09999….
        QTest::newRow("two held") << QStringList{"506", "502", "505"}
                                  << QStringList{"0.2 °C", "0.2 °C", "0.2 °C", "0.2 °C",
                                                 "0.2 °C", "0.1",    "0",      "0"};
    }
    void spreadOverValuesHeld()
    {
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, expected);
        tickOnly(ticked);
        ModelDatabaseTableCurrent *spread = page->spreadRecords();
        QVERIFY(spread->isLoaded());
        QStringList shown;
        for (int c = 1; c <= 5; ++c)
            shown << cell(spread, 0, c).replace(QLatin1Char(','), QLatin1Char('.'));
        for (int c = 6; c <= 8; ++c) {
            const QVariant v = spread->index(0, c).data();
            bool number = false;
            const double x = v.toDouble(&number);
            shown << (v.type() == QVariant::Double && number
                          ? QString::number(std::round(x * 1e4) / 1e4 + 0.0)
                          : v.toString());
        }
        QCOMPARE(shown, expected);
    }

    // At 1280×800 every cell of the spread row is shown whole.
    void spreadShownWhole()
    {
        tickOnly({"505", "507"});
        page->updateView();
        QCoreApplication::processEvents();
        HTableView *view = page->spreadRecordsView();
        QVERIFY(view->isVisible());
        savePicture(QStringLiteral("spread"));
        QAbstractItemModel *model = view->model();
        for (int c = 1; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(0, c);
            QFont font = view->font();
            if (index.data(Qt::FontRole).canConvert<QFont>())
                font = index.data(Qt::FontRole).value<QFont>();
            // The text as the view draws it (a number with its six digits).
            QString text = index.data().toString();
            if (auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegate(index)))
                text = delegate->displayText(index.data(), view->locale());
            const int needed = QFontMetrics(font).horizontalAdvance(text) + 8;
            QVERIFY2(view->columnWidth(c) >= needed, qPrintable(QStringLiteral("%1: %2 of %3")
                                                                    .arg(index.data().toString())
                                                                    .arg(needed)
                                                                    .arg(view->columnWidth(c))));
            const QString caption = model->headerData(c, Qt::Horizontal).toString();
            const int captionNeeded = view->horizontalHeader()->fontMetrics().horizontalAdvance(caption) + 4;
            QVERIFY2(view->columnWidth(c) >= captionNeeded, qPrintable(QStringLiteral("%1: %2 of %3")
                                                                           .arg(caption)
                                                                           .arg(captionNeeded)
                                                                           .arg(view->columnWidth(c))));
        }
        // Nor is the table itself cut by the scroll area it stands in.
        const QWidget *area = page->findChild<QScrollArea *>()->viewport();
        const QPoint right = view->mapTo(area, QPoint(view->width() - 1, 0));
        QVERIFY2(right.x() < area->width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(right.x()).arg(area->width())));
    }

    // A preset chosen from the drop-down applies at once; a refused text does
    // not join the drop-down, an accepted one does.
    void filterDropDown()
    {
        ModelDatabaseList *list = ModelDatabaseList::instance();
        QComboBox *box = page->filterEdit();
        box->lineEdit()->setFocus();
        box->lineEdit()->setText(QStringLiteral("НОМЕР > 506"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(list->rowCount(), 1);
        QVERIFY(box->findText(QStringLiteral("НОМЕР > 506")) >= 0);

        rig.messages.clear();
        const int items = box->count();
        const QString refused = QStringLiteral("НОМЕР > 1 OR 1=1");
        box->lineEdit()->setText(refused);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(rig.messages, QStringList{ModelDatabaseList::filterRefusedText()});
        QCOMPARE(box->findText(refused), -1);
        QCOMPARE(box->count(), items);

        box->lineEdit()->setText(QStringLiteral("НОМЕР > 506"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(list->rowCount(), 1);
        // The user opens the drop-down and clicks "все сенсоры".
        const int all = box->findText(QStringLiteral("все сенсоры"));
        QVERIFY(all >= 0);
        box->showPopup();
        QAbstractItemView *popup = box->view();
        QTRY_VERIFY(popup->isVisible());
        const QRect item = popup->visualRect(popup->model()->index(all, 0));
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
        QTRY_COMPARE(box->currentText(), QStringLiteral("все сенсоры"));
        QTRY_COMPARE(list->rowCount(), 7);
    }
};

QTEST_MAIN(TestGradRecordPage)
#include "tst_grad_recordpage.moc"

// The records page of the graduation tab against a grad.db written by the
// sqlite3 shell: records without values shown as "-", the spread of the ticked
// records over the values they hold, the filter box's drop-down, and a record
// whose points cannot be read, in its details and in the meter write.

#include "GradPointList.h"
#include "GradTabRig.h"
#include "app/WindowRig.h"
#include "framework/HButton.h"
#include "framework/HTableView.h"
#include "graduation/DatabaseHandler.h"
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

#include <functional>

namespace {
// Two points, the second with a sensor reading that is no number (NaN bytes).
const char kPointsWithNaN[] = "2|01;0000000000003440;0000000000803440|01;0000000000004440;000000000000f87f|";
} // namespace

class TestGradRecordPage : public GradTabRig {
    Q_OBJECT

    TabGrDatabase *page = nullptr;
    int nextSerial = 0;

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

    // The meter write's search for the records of the meter's sensors: its result.
    static int apply(DatabaseHandler &handler)
    {
        TestSupport::QueuedSpy finished(&handler, &DatabaseHandler::signalActionFinish);
        handler.startAction(DatabaseHandler::actApply);
        if (!finished.wait(TestSupport::loadedMs(20000)))
            return -1;
        return finished.first().at(1).value<uchar>();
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

    // A point's numbers are read only as they are written (16 hex digits, the flag 00 or 01): a
    // field a digit short, with a character that is no digit, or cut at the end of the text is
    // no other number. The details show no reading of such a record and say why, and the meter
    // write refuses it for that same reason, not as coefficients of other points.
    void unreadablePointIsNoReading_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("why"); // empty: the record reads whole
        // Three points, the coefficients their fit: "3|" and a group per point, each "flag;ref;sensor|".
        const QString whole = GradPointList::fitted(0.1, 0.002, 1e-5);
        auto damaged = [&whole](int point, int field, const std::function<QString(QString)> &change) {
            QStringList groups = whole.split(QLatin1Char('|'));
            QStringList fields = groups.at(point).split(QLatin1Char(';'));
            fields[field] = change(fields.at(field));
            groups[point] = fields.join(QLatin1Char(';'));
            return groups.join(QLatin1Char('|'));
        };
        QTest::newRow("whole") << whole << QString();
        QTest::newRow("15 digits") << damaged(2, 2, [](QString f) { return f.left(15); })
                                   << QStringLiteral("точка 2 не читается");
        QTest::newRow("17 digits") << damaged(2, 2, [](QString f) { return f + QLatin1Char('0'); })
                                   << QStringLiteral("точка 2 не читается");
        QTest::newRow("a character not hex")
            << damaged(2, 2, [](QString f) { return f.replace(13, 1, QLatin1Char('g')); })
            << QStringLiteral("точка 2 не читается");
        QString cut = whole;
        cut.chop(2); // the last "|" and the last digit
        QTest::newRow("cut inside the last number") << cut << QStringLiteral("точка 3 не читается");
        QTest::newRow("flag of one digit") << damaged(1, 0, [](QString) { return QStringLiteral("1"); })
                                           << QStringLiteral("точка 1 не читается");
        QTest::newRow("flag 02") << damaged(1, 0, [](QString) { return QStringLiteral("02"); })
                                 << QStringLiteral("точка 1 не читается");
        QTest::newRow("empty reading")
            << damaged(2, 1, [](QString) { return QString(); }) << QStringLiteral("точка 2 не читается");
    }
    void unreadablePointIsNoReading()
    {
        QFETCH(QString, data);
        QFETCH(QString, why);
        // A serial of its own per row: selecting the serial shown already would load nothing.
        const QString serial = QString::number(600 + nextSerial++);
        QVERIFY(shell(
            QStringLiteral("DELETE FROM table_grad WHERE serial = %1;"
                           "INSERT INTO table_grad VALUES (%1, 1770000000000, 0.3, 0.1, 0.002, 1e-5, '%2');")
                .arg(serial, data)));
        DeviceMtx32 device;
        device.countBlock()->setData(0, 1);
        device.dataModel()->loadRecords({MtxSensorRecord{serial.toULongLong(), 1, 1, 1}});
        DatabaseHandler handler;
        handler.setDevice(&device);
        QCOMPARE(apply(handler), why.isEmpty() ? 0 : 6);
        QCOMPARE(handler.otherFitSerials(), QStringList());
        QCOMPARE(handler.noPointsReasons(),
                 why.isEmpty() ? QStringList() : QStringList{QStringLiteral("%1 (%2)").arg(serial, why)});

        page->detailsCheck()->setChecked(true);
        select(serial);
        ModelDatabaseDataTable *details = ModelDatabaseDataTable::instance();
        QStringList shown;
        for (int r = 0; r < details->rowCount(); ++r)
            shown << cell(details, r, 0) + QStringLiteral(": ") + cell(details, r, 1);
        const QString readings = shown.filter(QStringLiteral("Сенсор:")).join(QLatin1Char('\n'));
        if (why.isEmpty()) {
            QCOMPARE(shown.size(), 7 + 3);
            QCOMPARE(shown.at(6), QStringLiteral("Количество точек: 3"));
            QCOMPARE(shown.filter(QStringLiteral("Сенсор:")).size(), 3);
        } else {
            QVERIFY2(readings.isEmpty(), qPrintable(readings));
            QCOMPARE(shown.mid(6),
                     (QStringList{QStringLiteral("Количество точек: -"), QStringLiteral("Точки: ") + why}));
        }
        page->detailsCheck()->setChecked(false);
        QVERIFY(shell(QStringLiteral("DELETE FROM table_grad WHERE serial = %1;").arg(serial)));
    }
};

QTEST_MAIN(TestGradRecordPage)
#include "tst_grad_recordpage.moc"

// The kit's small widgets: the jitter-proof scroll bar, the list handing arrow keys
// over, the radio button, the hint line of the edit and the honeycomb backdrop.
#include "framework/Timing.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/UiStyle.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyleOptionSlider>
#include <QtTest>

using namespace NavuHart;

namespace {

// Parent of the widgets under test. A key that the focused child ignores is passed by Qt to its
// parent, so the list holds the keys that leaked out.
class Recorder : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

// Finds the middle of the scroll bar's handle, in the bar's own coordinates, by asking the style.
// The option is filled by hand because the bar's own method for it is protected; a property left
// out here could make the style compute another place than the one drawn.
QPoint handleCentre(QScrollBar *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    return bar->style()
        ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar)
        .center();
}

} // namespace

class TstKitWidgets : public QObject {
    Q_OBJECT
    Recorder m_host;

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        UiMetrics::init();
        UiPalette::fill();
        GlobalTexts::create();
        m_host.resize(800, 480);
        m_host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_host));
    }

    void cleanup()
    {
        // Runs after each test and each data row, also after a failed one, so a test that stops
        // early leaves no widget behind. Direct children only: they delete their own children, and
        // a list with both would delete some twice. A widget the test has already deleted is no
        // longer among the children.
        qDeleteAll(m_host.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        m_host.keys.clear();
    }

    // A drag moves the bar only once the pointer has left a 6-pixel band around the
    // position last passed on.
    void scrollBarIgnoresJitter()
    {
        auto *bar = new HScrollBar(&m_host);
        bar->setOrientation(Qt::Vertical);
        bar->setRange(0, 1000);
        // A range of 1000 on a bar 400 high makes at least 2.5 value steps per pixel, so a move of
        // a single pixel that was passed on would show in the value.
        bar->setPageStep(100);
        bar->setGeometry(0, 0, 20, 400);
        bar->show();
        const QPoint start = handleCentre(bar);
        // Each move claims a held left button, even before the press, so the first check shows
        // that the bar relies on a press it has received and not on the button state of the move.
        auto move = [&](int y) {
            QMouseEvent event(QEvent::MouseMove, QPointF(start.x(), y), Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &event);
            return bar->value();
        };
        // Without a pressed button nothing happens.
        QCOMPARE(move(start.y() + 100), 0);
        QTest::mousePress(bar, Qt::LeftButton, {}, start);
        const int p = start.y() + 40;
        const int atP = move(p);
        QVERIFY(atP > 0);
        QCOMPARE(move(p + 6), atP);
        QCOMPARE(move(p - 6), atP);
        // The seventh pixel leaves the band, and p + 7 becomes the new reference. Going back to p
        // + 1 is then a move of exactly 6 and is ignored, although it lies only one pixel from the
        // old reference p.
        const int atP7 = move(p + 7);
        QVERIFY(atP7 > atP);
        QCOMPARE(move(p + 1), atP7); // within 6 of the new reference
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(start.x(), p + 7));
        // After the release a distance of 93 pixels changes nothing.
        QCOMPARE(move(p + 100), atP7);
    }

    // A row where expectedRow equals row is a key the list does not use itself: up on the first
    // row, or right anywhere in a single column.
    void listArrowKeys_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expectedRow");
        QTest::newRow("up inside") << 3 << int(Qt::Key_Up) << 2;
        QTest::newRow("up leaves from the top") << 0 << int(Qt::Key_Up) << 0;
        QTest::newRow("right leaves") << 2 << int(Qt::Key_Right) << 2;
        QTest::newRow("down inside") << 2 << int(Qt::Key_Down) << 3;
    }

    void listArrowKeys()
    {
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, expectedRow);
        auto *list = new HListView(&m_host);
        QStringListModel model(QStringList{"a", "b", "c", "d", "e"});
        list->setModel(&model);
        list->show();
        list->setCurrentIndex(model.index(row));
        // Created after the starting row is set, so that first change is not counted.
        QSignalSpy rows(list, &HListView::signalRowChanged);
        QTest::keyClick(list, Qt::Key(key));
        QCOMPARE(list->currentIndex().row(), expectedRow);
        QCOMPARE(rows.count(), expectedRow == row ? 0 : 1);
        if (expectedRow != row)
            QCOMPARE(rows.first().first().toInt(), expectedRow);
        // Keys the list hands over never reach the widgets behind it.
        QVERIFY(m_host.keys.isEmpty());
        // Deleted here, while the model on the stack still exists.
        delete list;
    }

    // A new model drops the old selection model and reports the new one's rows.
    void listModelReplaced()
    {
        HListView list;
        QStringListModel first(QStringList{"a", "b"});
        QStringListModel second(QStringList{"x", "y", "z"});
        list.setModel(&first);
        // QPointer turns null once the object is destroyed, which makes the deletion visible to
        // the test.
        QPointer<QItemSelectionModel> old = list.selectionModel();
        list.setModel(&second);
        // An object released with deleteLater() lives until an event loop handles the request. No
        // loop runs inside this test, so the pending deletions are carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        QSignalSpy rows(&list, &HListView::signalRowChanged);
        // Row 2 exists only in the second model, and exactly one signal shows that the list
        // listens to the new selection model and is connected once.
        list.setCurrentIndex(second.index(2));
        QCOMPARE(rows.count(), 1);
        QCOMPARE(rows.first().first().toInt(), 2);
    }

    void radioEnter_data()
    {
        QTest::addColumn<bool>("checkedBefore");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("checkedAfter");
        QTest::newRow("enter checks") << false << int(Qt::Key_Enter) << true;
        QTest::newRow("return checks") << false << int(Qt::Key_Return) << true;
        // Enter selects and does not toggle: a button already checked stays so.
        QTest::newRow("stays checked") << true << int(Qt::Key_Enter) << true;
        QTest::newRow("other key") << false << int(Qt::Key_A) << false;
    }

    void radioEnter()
    {
        QFETCH(bool, checkedBefore);
        QFETCH(int, key);
        QFETCH(bool, checkedAfter);
        auto *radio = new HRadioButton(QStringLiteral("Ток 4 мА"), &m_host);
        QSignalSpy focus(radio, &HRadioButton::focusSignal);
        radio->setChecked(checkedBefore);
        radio->show();
        QCOMPARE(radio->focusPolicy(), Qt::ClickFocus);
        QVERIFY(radio->minimumHeight() >= 40);
        radio->setFocus();
        // Focus may arrive only after the window system has activated the window, so the check
        // waits instead of reading the count at once.
        QTRY_COMPARE(focus.count(), 1);
        QTest::keyClick(radio, Qt::Key(key));
        QCOMPARE(radio->isChecked(), checkedAfter);
    }

    // The hint and the typed text both read whole, one above the other, also in a
    // low edit; hiding the hint gives the text its place back.
    void lineEditHint_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("row edit") << 45;
        QTest::newRow("text editor line") << 35;
    }

    void lineEditHint()
    {
        QFETCH(int, height);
        auto *edit = new HLineEdit(&m_host);
        edit->setGeometry(10, 10, 300, height);
        edit->setFont(UiFonts::instance()[3]);
        edit->show();
        QCOMPARE(edit->contextMenuPolicy(), Qt::NoContextMenu);
        // Hiding a hint before one was shown must do no harm and must not create the label; it
        // comes into being with the first showHint().
        edit->hideHint();
        QVERIFY(!edit->hint());
        edit->setText(QStringLiteral("Линия подачи"));
        // Where the text is drawn is known after a paint.
        const auto textRect = [edit] {
            edit->grab();
            return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        };
        const QRect textBefore = textRect();
        edit->showHint(QStringLiteral("число больше 63!"));
        QVERIFY(edit->hint()->isVisible());
        const QRect hint = edit->hint()->geometry();
        QCOMPARE(hint.topLeft(), QPoint(1, 1));
        // The hint keeps one pixel free on each side: 300 - 2 = 298, and 198 after the resize to
        // 200.
        QCOMPARE(hint.width(), 298);
        QVERIFY(hint.height() >= 10);
        QVERIFY(edit->hint()->fontMetrics().height() <= hint.height());
        // Height and width are both checked against the font, so the hint is neither cut off at
        // the bottom nor at the end.
        QVERIFY(edit->hint()->fontMetrics().horizontalAdvance(edit->hint()->text()) < hint.width());
        QVERIFY(textRect().top() >= hint.bottom());
        QVERIFY(textRect().bottom() < height);
        // Leaves a picture for each height in the temporary directory to look at; the test fails
        // if it cannot be written.
        QVERIFY(edit->grab().save(QDir::temp().filePath(QStringLiteral("navu_kit_hint_%1.png").arg(height))));
        edit->resize(200, height);
        QCOMPARE(edit->hint()->geometry(), QRect(1, 1, 198, hint.height()));
        edit->hideHint();
        // The label is only hidden and kept for the next hint, unlike the state before the first
        // one, where hint() is null.
        QVERIFY(!edit->hint()->isVisible());
        // Back to the first width, so that the two text rectangles are taken under the same
        // conditions.
        edit->resize(300, height);
        QCOMPARE(textRect(), textBefore);
        delete edit;
    }

    // Centred on the first menu button, the honeycomb leaves no point of the screen
    // uncovered, and its shades repeat every five cells.
    void honeycombCoversTheScreen()
    {
        // The backdrop is never shown; setCentre() alone has to build the cells.
        HBackgroundHexagon backdrop;
        backdrop.setCentre(QPoint(121, 110));
        QVERIFY(!backdrop.cells().isEmpty());
        // The four corners of the 800 by 480 screen, its middle, the centre cell and one point
        // between. A grid that stops short at one side leaves a corner uncovered.
        const QVector<QPoint> probes{{0, 0},     {799, 0},   {0, 479},  {799, 479},
                                     {400, 240}, {121, 110}, {250, 300}};
        for (const QPoint &probe : probes) {
            bool covered = false;
            for (const HBackgroundHexagon::Cell &cell : backdrop.cells())
                covered = covered || cell.points.containsPoint(probe, Qt::OddEvenFill);
            QVERIFY2(covered, qPrintable(QStringLiteral("%1,%2").arg(probe.x()).arg(probe.y())));
        }
        bool centred = false;
        // The grid must be anchored on the given point: one cell has exactly this centre, not just
        // a cell that covers it.
        for (const HBackgroundHexagon::Cell &cell : backdrop.cells())
            centred = centred || (cell.centreX == 121 && cell.centreY == 110);
        QVERIFY(centred);

        const QColor base = UiPalette::instance()->background;
        // The shades derive from the palette's background, so a new background colour needs no
        // change here. Positions 2 and 3 are the same shade on purpose of the comparison: index 7
        // gives 7 % 5 = 2, again lighter(110).
        const QList<QColor> order{base.darker(110), base.lighter(105), base.lighter(110), base.lighter(110),
                                  base.darker(105)};
        // Ten indexes run through the order twice, which shows that it repeats.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(HBackgroundHexagon::cellColour(i), order.at(i % 5));
    }
};

QTEST_MAIN(TstKitWidgets)
#include "tst_kit_widgets.moc"

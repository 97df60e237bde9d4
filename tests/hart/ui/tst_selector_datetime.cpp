// The drum date and time picker: cyclic drums, the day range following the month,
// settling on the nearest row after a drag, flicks, keys and the applied value.
#include "framework/Timing.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/SelectorDateTime.h"
#include "hart/ui/kit/UiStyle.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace NavuHart;

namespace {

// Delivers one left-button event synchronously, so the callers can check the selector's state
// straight afterwards without running the event loop. The position is in the widget's own
// coordinates and is also mapped to global ones, as a real event carries both.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos)
{
    // The buttons argument is the state after the event: on a release the left button is no longer
    // held, while on a press or a move it still is.
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A point inside a column's band, where a press only focuses.
QPoint bandPoint(const SelectorDateTime &s, int type)
{
    // The x comes from the column and the y from the band, because the column's rectangle covers
    // rows outside the band too and a tap on one of those can turn the drum.
    return QPoint(s.columnRect(type).center().x(), s.bandRect().center().y());
}

// The band is exactly one row high, so its height converts rows to pixels for the drags and taps
// below.
int rowHeight(const SelectorDateTime &s)
{
    return s.bandRect().height();
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one of the same name ending in
// _data. The tests share only m_selector, which init() and cleanup() replace around each test and
// each data row, so focus, mode and value never carry over.
class TstSelectorDateTime : public QObject {
    Q_OBJECT
    SelectorDateTime *m_selector = nullptr;

    // Gives a column the focus with a press and release at one point inside its band, which turns
    // nothing. Keys and the wheel act on the focused column, so tests call this first. A failed
    // check here returns from this helper only, not from the calling test, though the test still
    // counts as failed.
    void focus(int type)
    {
        const QPoint p = bandPoint(*m_selector, type);
        sendMouse(m_selector, QEvent::MouseButtonPress, p);
        sendMouse(m_selector, QEvent::MouseButtonRelease, p);
        QCOMPARE(m_selector->focusedColumn(), type);
    }

private slots:
    // Runs once, before init() builds the first selector, so the metrics, palette and texts the UI
    // shares are ready by then.
    void initTestCase()
    {
        Timing::setScale(0.01);
        UiMetrics::init();
        UiPalette::fill();
        GlobalTexts::create();
    }

    // The fixed size keeps the row and column geometry the same for each test. The pixel positions
    // are computed only after the window is exposed, when its layout is in place.
    void init()
    {
        m_selector = new SelectorDateTime;
        m_selector->resize(600, 400);
        m_selector->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_selector));
    }

    void cleanup()
    {
        delete m_selector;
        m_selector = nullptr;
    }

    // Each row starts at one end of a drum's range and steps over it: Down goes to the larger
    // value, Up to the smaller. The enum and key values are cast to int because a value must have
    // exactly the type its column was declared with.
    void drumsAreCyclic_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        const QTime t(10, 20, 30);
        QTest::newRow("year past 2400")
            << int(SelectorDateTime::Year) << QDateTime(QDate(2400, 1, 15), t) << int(Qt::Key_Down) << 1900;
        QTest::newRow("year before 1900")
            << int(SelectorDateTime::Year) << QDateTime(QDate(1900, 1, 15), t) << int(Qt::Key_Up) << 2400;
        QTest::newRow("month past 12")
            << int(SelectorDateTime::Month) << QDateTime(QDate(2019, 12, 15), t) << int(Qt::Key_Down) << 1;
        QTest::newRow("day past 31") << int(SelectorDateTime::Day) << QDateTime(QDate(2019, 12, 31), t)
                                     << int(Qt::Key_Down) << 1;
        // The day drum wraps within the shown month: February 2019 has 28 days, so Up from 1 gives
        // 28, not 31.
        QTest::newRow("day before 1 in February")
            << int(SelectorDateTime::Day) << QDateTime(QDate(2019, 2, 1), t) << int(Qt::Key_Up) << 28;
        QTest::newRow("hour past 23")
            << int(SelectorDateTime::Hour) << QDateTime(QDate(2019, 1, 1), QTime(23, 0, 0))
            << int(Qt::Key_Down) << 0;
        QTest::newRow("minute past 59")
            << int(SelectorDateTime::Minute) << QDateTime(QDate(2019, 1, 1), QTime(1, 59, 0))
            << int(Qt::Key_Down) << 0;
        QTest::newRow("second before 0")
            << int(SelectorDateTime::Second) << QDateTime(QDate(2019, 1, 1), QTime(1, 1, 0))
            << int(Qt::Key_Up) << 59;
    }

    void drumsAreCyclic()
    {
        QFETCH(int, type);
        QFETCH(QDateTime, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        m_selector->setDateTime(start);
        focus(type);
        QTest::keyClick(m_selector, Qt::Key(key));
        // The key only starts the turn; the shown value is final once the drum has come to rest.
        QTRY_VERIFY(!m_selector->isMoving());
        QCOMPARE(m_selector->shownValue(type), expected);
        // Scrolling changes what is shown, not the value.
        QCOMPARE(m_selector->dateTime(), start);
    }

    // Turning the month shortens the day drum and pulls the day down with it: 31 March becomes 30
    // April.
    void dayFollowsMonth()
    {
        m_selector->setDate(QDate(2019, 3, 31));
        focus(SelectorDateTime::Month);
        QTest::keyClick(m_selector, Qt::Key_Down);
        QTRY_COMPARE(m_selector->shownValue(SelectorDateTime::Month), 4);
        QTRY_VERIFY(!m_selector->isMoving());
        QCOMPARE(m_selector->dayMaximum(), 30);
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Day), 30);
        QTest::keyClick(m_selector, Qt::Key_Up);
        QTRY_COMPARE(m_selector->shownValue(SelectorDateTime::Month), 3);
        QTRY_VERIFY(!m_selector->isMoving());
        QCOMPARE(m_selector->dayMaximum(), 31);
        // The range grows back to 31 but the day stays at 30, as the day that was cut off is not
        // remembered.
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Day), 30);

        // A leap year's February after a 31st.
        m_selector->setDate(QDate(2020, 1, 31));
        QCOMPARE(m_selector->dayMaximum(), 31);
        // The month column still has the focus from the start of the test; setDate() does not move
        // it.
        QTest::keyClick(m_selector, Qt::Key_Down);
        QTRY_VERIFY(!m_selector->isMoving());
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Day), 29);
    }

    // April leaves the day drum with a maximum of 30. Setting 31 March must widen the range before
    // the day is placed, otherwise the day would come out as 30.
    void settingThe31stAfterAShortMonth()
    {
        m_selector->setDate(QDate(2019, 4, 30));
        m_selector->setDate(QDate(2019, 3, 31));
        QCOMPARE(m_selector->dayMaximum(), 31);
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Day), 31);
        m_selector->setMode(SelectorDateTime::DateOnly);
        QTest::keyClick(m_selector, Qt::Key_Return);
        // Applying in the date-only mode sets the time to 00:00:01, whatever it was before.
        QCOMPARE(m_selector->dateTime(), QDateTime(QDate(2019, 3, 31), QTime(0, 0, 1)));
    }

    // The expected minute is 30 minus the dragged rows, rounded: 30 - 0.7 = 29.3 gives 29, and 30
    // + 1.6 = 31.6 gives 32. Even 1.6 rows in a single move settle without inertia, unlike the
    // three rows in flickKeepsTurning().
    void dragSettlesOnNearestRow_data()
    {
        QTest::addColumn<double>("rows");
        QTest::addColumn<int>("expected");
        // Dragging down shows smaller values.
        QTest::newRow("less than half a row") << 0.3 << 30;
        QTest::newRow("more than half a row") << 0.7 << 29;
        QTest::newRow("up past half a row") << -1.6 << 32;
    }

    void dragSettlesOnNearestRow()
    {
        QFETCH(double, rows);
        QFETCH(int, expected);
        m_selector->setTime(QTime(12, 30, 0));
        const int h = rowHeight(*m_selector);
        // The offsets are cut to whole pixels. With very low rows that could push 0.7 or 1.6 onto
        // the half-row limit: at 4 pixels, 0.7 of a row becomes 2 pixels, exactly half.
        QVERIFY(h > 10);
        const QPoint p = bandPoint(*m_selector, SelectorDateTime::Minute);
        sendMouse(m_selector, QEvent::MouseButtonPress, p);
        sendMouse(m_selector, QEvent::MouseMove, p + QPoint(0, int(rows * h)));
        // Already the nearest row before the drum has settled.
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Minute), expected);
        sendMouse(m_selector, QEvent::MouseButtonRelease, p + QPoint(0, int(rows * h)));
        // The release leaves the drum between two rows, so it still has to travel the remaining
        // fraction.
        QVERIFY(m_selector->isMoving());
        QTRY_VERIFY(!m_selector->isMoving());
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Minute), expected);
    }

    void flickKeepsTurning()
    {
        m_selector->setTime(QTime(12, 30, 0));
        const int h = rowHeight(*m_selector);
        const QPoint p = bandPoint(*m_selector, SelectorDateTime::Minute);
        sendMouse(m_selector, QEvent::MouseButtonPress, p);
        // Three rows between two events: a flick, twice the movement goes on as inertia.
        sendMouse(m_selector, QEvent::MouseMove, p + QPoint(0, 3 * h));
        sendMouse(m_selector, QEvent::MouseButtonRelease, p + QPoint(0, 3 * h));
        // Read before the event loop runs again, so only the drag itself counts: 30 - 3 = 27. The
        // inertia then adds twice that, six more rows, and ends at 27 - 6 = 21.
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Minute), 27);
        QTRY_VERIFY(!m_selector->isMoving());
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Minute), 21);
    }

    // A press and release without a move between them is a tap. Its effect depends on whether the
    // column already had the focus, so the same one-row offset is tried on a focused and on an
    // unfocused column.
    void tapBringsRowToBand()
    {
        m_selector->setTime(QTime(12, 30, 0));
        const int h = rowHeight(*m_selector);
        focus(SelectorDateTime::Minute);
        // A tap on the row below the band of the focused column selects it.
        const QPoint below = bandPoint(*m_selector, SelectorDateTime::Minute) + QPoint(0, h);
        sendMouse(m_selector, QEvent::MouseButtonPress, below);
        sendMouse(m_selector, QEvent::MouseButtonRelease, below);
        QTRY_VERIFY(!m_selector->isMoving());
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Minute), 31);
        // On a column not yet focused the first tap only focuses.
        const QPoint hourBelow = bandPoint(*m_selector, SelectorDateTime::Hour) + QPoint(0, h);
        sendMouse(m_selector, QEvent::MouseButtonPress, hourBelow);
        sendMouse(m_selector, QEvent::MouseButtonRelease, hourBelow);
        QCOMPARE(m_selector->focusedColumn(), int(SelectorDateTime::Hour));
        QTRY_VERIFY(!m_selector->isMoving());
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Hour), 12);
    }

    void wheelTurnsFocusedColumn()
    {
        m_selector->setTime(QTime(12, 30, 0));
        focus(SelectorDateTime::Hour);
        const QPoint p = bandPoint(*m_selector, SelectorDateTime::Hour);
        // A wheel notch is 120 units of angle delta, so -240 is two notches towards the user. That
        // direction raises the value, as Down does: 12 + 2 = 14.
        QWheelEvent wheel(QPointF(p), QPointF(m_selector->mapToGlobal(p)), QPoint(), QPoint(0, -240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_selector, &wheel);
        QTRY_VERIFY(!m_selector->isMoving());
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Hour), 14);
    }

    // Changing the mode puts the focus on the last shown column, the seconds or the day. Left and
    // Right stop at the outermost shown column instead of wrapping or entering a hidden one.
    void focusMovesOnlyToShownColumns()
    {
        m_selector->setMode(SelectorDateTime::TimeOnly);
        QCOMPARE(m_selector->focusedColumn(), int(SelectorDateTime::Second));
        QVERIFY(!m_selector->isColumnVisible(SelectorDateTime::Day));
        QTest::keyClick(m_selector, Qt::Key_Left);
        QTest::keyClick(m_selector, Qt::Key_Left);
        QCOMPARE(m_selector->focusedColumn(), int(SelectorDateTime::Hour));
        QTest::keyClick(m_selector, Qt::Key_Left);
        QCOMPARE(m_selector->focusedColumn(), int(SelectorDateTime::Hour));
        m_selector->setMode(SelectorDateTime::DateOnly);
        QCOMPARE(m_selector->focusedColumn(), int(SelectorDateTime::Day));
        QTest::keyClick(m_selector, Qt::Key_Right);
        QCOMPARE(m_selector->focusedColumn(), int(SelectorDateTime::Day));
    }

    // The part a mode hides is replaced by a fixed one on apply: the time by 00:00:01, the date by
    // 1 January 2000.
    void applyByMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("date and time")
            << int(SelectorDateTime::DateAndTime) << QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9));
        QTest::newRow("date") << int(SelectorDateTime::DateOnly)
                              << QDateTime(QDate(2021, 5, 6), QTime(0, 0, 1));
        QTest::newRow("time") << int(SelectorDateTime::TimeOnly)
                              << QDateTime(QDate(2000, 1, 1), QTime(7, 8, 9));
    }

    void applyByMode()
    {
        QFETCH(int, mode);
        QFETCH(QDateTime, expected);
        m_selector->setMode(mode);
        m_selector->setDateTime(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9)));
        // Created after the setters, so that only the Enter key can account for the one signal.
        QSignalSpy applied(m_selector, &SelectorDateTime::signalApply);
        QTest::keyClick(m_selector, Qt::Key_Enter);
        QCOMPARE(applied.count(), 1);
        QCOMPARE(m_selector->dateTime(), expected);
        // Comparing two QDateTime values compares moments in time, so a UTC value for the same
        // moment would pass the check above; the time specification needs its own check.
        QCOMPARE(m_selector->dateTime().timeSpec(), Qt::LocalTime);
    }

    // Turning the year drum leaves the stored value at 2021 until the apply, which then takes the
    // shown 2022.
    void applyTakesWhatTheDrumsShow()
    {
        m_selector->setDateTime(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9)));
        focus(SelectorDateTime::Year);
        QTest::keyClick(m_selector, Qt::Key_Down);
        QTRY_VERIFY(!m_selector->isMoving());
        QSignalSpy applied(m_selector, &SelectorDateTime::signalApply);
        QSignalSpy back(m_selector, &SelectorDateTime::signalBack);
        // The apply button takes no focus; a click on it applies.
        const QList<HButton *> buttons = m_selector->findChildren<HButton *>();
        QCOMPARE(buttons.size(), 1);
        // Without a focus policy the button cannot take the keyboard from the selector, so Escape
        // still reaches it after the click.
        QCOMPARE(buttons.first()->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        QTRY_COMPARE(applied.count(), 1);
        QCOMPARE(m_selector->dateTime(), QDateTime(QDate(2022, 5, 6), QTime(7, 8, 9)));
        QTest::keyClick(m_selector, Qt::Key_Escape);
        QCOMPARE(back.count(), 1);
        // Escape reports back without applying a second time.
        QCOMPARE(applied.count(), 1);
    }

    // An invalid date and time gives 1 September 2019, 00:00:01. After that, 30 February and 25:00
    // are invalid as well and leave this value standing, while a valid time replaces only the time
    // part.
    void invalidValuesFallBack()
    {
        m_selector->setDateTime(QDateTime());
        QCOMPARE(m_selector->dateTime(), QDateTime(QDate(2019, 9, 1), QTime(0, 0, 1)));
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Year), 2019);
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Month), 9);
        QCOMPARE(m_selector->shownValue(SelectorDateTime::Second), 1);
        m_selector->setDate(QDate(2019, 2, 30));
        QCOMPARE(m_selector->dateTime(), QDateTime(QDate(2019, 9, 1), QTime(0, 0, 1)));
        m_selector->setTime(QTime(25, 0, 0));
        QCOMPARE(m_selector->dateTime(), QDateTime(QDate(2019, 9, 1), QTime(0, 0, 1)));
        m_selector->setTime(QTime(13, 14, 15));
        QCOMPARE(m_selector->dateTime(), QDateTime(QDate(2019, 9, 1), QTime(13, 14, 15)));
    }

    void screenshot()
    {
        // The rows take the status bar's colour; a dark one makes the sheet legible.
        UiPalette *palette = UiPalette::instance();
        // The palette is shared, so its colour is put back as soon as the constructor has run. The
        // selector must therefore take the row colour while it is being constructed, or the dark
        // one would have no effect.
        const QColor status = palette->statusBackground;
        palette->statusBackground = QColor(40, 60, 90);
        SelectorDateTime selector;
        palette->statusBackground = status;
        selector.setTitle(QStringLiteral("Дата и время поверки"));
        selector.setDateTime(QDateTime(QDate(2026, 12, 14), QTime(21, 5, 30)));
        selector.resize(800, 480);
        selector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&selector));
        const QImage image = selector.grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir::temp().filePath("selector_datetime.png")));
        // Rows are drawn above and below the band, not only in it.
        auto inked = [&](int top, int bottom) {
            // Looks for one pixel with a grey value below 160 in the hour column, leaving out 3
            // pixels at either side so that the column's edges don't count. Widget coordinates
            // index the image directly, which holds at a device pixel ratio of 1.
            const QRect column = selector.columnRect(SelectorDateTime::Hour);
            for (int y = top; y < bottom; ++y)
                for (int x = column.left() + 3; x < column.right() - 3; ++x)
                    if (qGray(image.pixel(x, y)) < 160)
                        return true;
            return false;
        };
        const QRect band = selector.bandRect();
        QVERIFY(inked(band.top() + 14, band.bottom()));
        // Scans the one row above the band and stops short of the band's edge, so that its border
        // can't pass for a digit. For a band 40 high starting at y 220 this covers y 180 to 217.
        QVERIFY(inked(band.top() - band.height(), band.top() - 2));
        QVERIFY(inked(band.bottom() + 2, band.bottom() + band.height()));
    }
};

// Supplies a main() with the application object the widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TstSelectorDateTime)
#include "tst_selector_datetime.moc"

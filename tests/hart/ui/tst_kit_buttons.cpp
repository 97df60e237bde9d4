// The button family: press feedback and clicks, delayed clicks, animations that
// swallow or give way to presses, keys, the hexagon's shape and the switch.
#include "framework/Timing.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/UiStyle.h"

#include <QBoxLayout>
#include <QSignalSpy>
#include <QtTest>

// Drives the kit's buttons as live widgets with synthetic mouse and key events, then checks click
// signals, checked state, colours, geometry and what is passed on to the parent. Most tests put
// heap-allocated buttons on one shared host, which is set up and shown once before them. After a
// test function or data row, cleanup deletes those buttons and resets the host's records, so
// counts start from zero again. Tests that need nothing on screen build parentless buttons on the
// stack instead. The timing scale is global, so a test that changes it has to put it back.
Q_DECLARE_METATYPE(QMargins)

using namespace NavuHart;

namespace {

// A parent that records what reaches it from its children.
class Recorder : public QWidget {
public:
    QList<int> keys;
    int presses = 0;

protected:
    // Qt hands a key event to the parent when the child leaves it ignored, so an entry here means
    // the button let the key through. The base handler isn't called, and the event stays accepted.
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
    // Counts presses that a child left ignored, which is how the hexagon test sees a miss.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

} // namespace

class TstKitButtons : public QObject {
    Q_OBJECT
    Recorder m_host;

private slots:
    void initTestCase()
    {
        // Shortens the animations so that the QTRY checks finish quickly; pressDuringAnimation
        // goes back to 1 for a moment because it needs a flash that lasts.
        Timing::setScale(0.01);
        UiMetrics::init();
        UiPalette::fill();
        GlobalTexts::create();
        m_host.resize(800, 480);
        m_host.show();
        // Later tests depend on the host being really on screen: a checked change animates only on
        // a visible button, and key tests need focus.
        QVERIFY(QTest::qWaitForWindowExposed(&m_host));
    }

    // Qt Test calls this after each test function and each data row. Only direct children are
    // listed, because deleting one also deletes its own descendants; a recursive list would hold
    // pointers that are already freed.
    void cleanup()
    {
        qDeleteAll(m_host.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        m_host.keys.clear();
        m_host.presses = 0;
    }

    void pressFeedback_data()
    {
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<bool>("checkedBefore");
        QTest::addColumn<bool>("checkedAfter");
        QTest::newRow("plain") << false << false << false << false;
        QTest::newRow("checkable sets") << true << false << false << true;
        // Without toggle a press can only set the state, so a checked button stays checked; the
        // toggle rows below show the press that clears it.
        QTest::newRow("checkable stays checked") << true << false << true << true;
        QTest::newRow("toggle checks") << true << true << false << true;
        QTest::newRow("toggle unchecks") << true << true << true << false;
    }

    // Every press clicks at once; a checkable button's state follows its bits.
    void pressFeedback()
    {
        QFETCH(bool, checkable);
        QFETCH(bool, toggle);
        QFETCH(bool, checkedBefore);
        QFETCH(bool, checkedAfter);
        auto *button = new HButton(QStringLiteral("Кнопка"), &m_host);
        button->setCheckable(checkable);
        button->setToggle(toggle);
        // Set before show(), since a change on a visible button starts an animation of its own,
        // which could swallow the press and would blur the isAnimating() check below.
        button->setChecked(checkedBefore);
        button->show();
        QSignalSpy clicked(button, &HButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        // A full click is a press and a release, so a count of 1 also shows that the release adds
        // no second signal.
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(button->isChecked(), checkedAfter);
        QVERIFY(button->isAnimating());
        QTRY_VERIFY(!button->isAnimating());
        const UiPalette *pal = UiPalette::instance();
        // Read only after the animation has ended, when the face has settled on its resting
        // colour.
        QCOMPARE(button->currentColor(), checkable && checkedAfter ? pal->buttonChecked : pal->button);
    }

    void pressDuringAnimation_data()
    {
        QTest::addColumn<bool>("interrupt");
        QTest::addColumn<int>("clicks");
        QTest::newRow("ignored") << false << 1;
        QTest::newRow("interrupts") << true << 2;
    }

    void pressDuringAnimation()
    {
        QFETCH(bool, interrupt);
        QFETCH(int, clicks);
        Timing::setScale(1); // the flash must still run at the second press
        auto *button = new HButton(QStringLiteral("Ок"), &m_host);
        button->setInterruptAnimation(interrupt);
        button->show();
        QSignalSpy clicked(button, &HButton::clicked);
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY(button->isAnimating());
        QTest::mousePress(button, Qt::LeftButton);
        // Restored before the count is compared, because a failing QCOMPARE returns at once and
        // would leave later tests at full duration.
        Timing::setScale(0.01);
        QCOMPARE(clicked.count(), clicks);
        QTRY_VERIFY_WITH_TIMEOUT(!button->isAnimating(), 5000);
    }

    // Two quick presses of a delayed button give one click, after the delay.
    void delayedClickOnce()
    {
        auto *button = new HButton(QStringLiteral("Читать"), &m_host);
        button->setDelayedClick(true);
        // Lets the second press through while the first one's animation runs; otherwise a single
        // click could merely mean that the second press was swallowed.
        button->setInterruptAnimation(true);
        button->show();
        QSignalSpy clicked(button, &HButton::clicked);
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        QTRY_COMPARE(clicked.count(), 1);
        // QTRY_COMPARE returns as soon as the count reaches 1, so this extra wait gives a second
        // click, if one were pending, time to show up.
        QTest::qWait(30);
        QCOMPARE(clicked.count(), 1);
    }

    void disabledIgnoresPresses()
    {
        auto *button = new HButton(QStringLiteral("Ок"), &m_host);
        button->show();
        button->setEnabled(false);
        QSignalSpy clicked(button, &HButton::clicked);
        QTest::mousePress(button, Qt::LeftButton);
        // click() is a direct call that bypasses Qt's dropping of mouse events for disabled
        // widgets, so the button has to refuse it by itself.
        button->click();
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!button->isAnimating());
        QCOMPARE(button->currentColor(), UiPalette::instance()->buttonDisabled);
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("focus"); // 0 placed by the program, 1 moved by the user, 2 a box's button
        QTest::addColumn<int>("clicks");
        QTest::newRow("return, moved by the user") << int(Qt::Key_Return) << 1 << 1;
        QTest::newRow("enter, moved by the user") << int(Qt::Key_Enter) << 1 << 1;
        QTest::newRow("return, placed by the program") << int(Qt::Key_Return) << 0 << 0;
        QTest::newRow("enter, placed by the program") << int(Qt::Key_Enter) << 0 << 0;
        QTest::newRow("space, moved by the user") << int(Qt::Key_Space) << 1 << 0;
        QTest::newRow("return, a box's button placed by the program") << int(Qt::Key_Return) << 2 << 1;
        QTest::newRow("space, a box's button") << int(Qt::Key_Space) << 2 << 1;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 1 << 0;
        QTest::newRow("letter") << int(Qt::Key_A) << 1 << 0;
    }

    // Return and Enter press a button the user moved the focus to, once; a box's button also
    // takes Space and is pressed however the focus came to it; every key also reaches the
    // parent.
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, focus);
        QFETCH(int, clicks);
        auto *button = new HButton(QStringLiteral("Ок"), &m_host);
        // Focus kind 2 still gets its focus through plain setFocus() below; what sets it apart
        // from kind 0 is this flag.
        button->setOverlayKeys(focus == 2);
        button->show();
        if (focus == 1)
            HButton::moveFocusForUser(button);
        else
            button->setFocus();
        QSignalSpy clicked(button, &HButton::clicked);
        QTest::keyClick(button, Qt::Key(key));
        QCOMPARE(clicked.count(), clicks);
        // Comparing the whole list proves that the key arrived exactly once, even when the button
        // had already acted on it.
        QCOMPARE(m_host.keys, QList<int>{key});
        // The same key again without a move of the user's presses a page's button no more.
        if (clicks == 1 && focus == 1) {
            // Only the Return and Enter rows moved by the user get here. The first press used up
            // the user's move, so the count stays at 1 although the button still has the focus.
            QTest::keyClick(button, Qt::Key(key));
            QCOMPARE(clicked.count(), 1);
        }
    }

    void setCheckedAnimatesOnlyVisibleChanges()
    {
        // Has no parent and is never shown, so the new state must apply at once without an
        // animation.
        HButton hidden(QStringLiteral("скрыта"));
        hidden.setCheckable(true);
        hidden.setChecked(true);
        QVERIFY(hidden.isChecked());
        QVERIFY(!hidden.isAnimating());

        auto *shown = new HButton(QStringLiteral("видна"), &m_host);
        shown->setCheckable(true);
        shown->show();
        shown->setChecked(true);
        QVERIFY(shown->isAnimating());
        QTRY_VERIFY(!shown->isAnimating());
        // Setting the state it already has is no change, so no animation may start even though the
        // button is visible.
        shown->setChecked(true);
        QVERIFY(!shown->isAnimating());
        QCOMPARE(shown->currentColor(), UiPalette::instance()->buttonChecked);
    }

    void faceColours()
    {
        const UiPalette *pal = UiPalette::instance();
        GlobalTabButton tab(4, QStringLiteral("Вкладка"));
        tab.setCheckable(true);
        QCOMPARE(tab.id(), uchar(4));
        QCOMPARE(tab.currentColor(), pal->button);
        tab.setChecked(true);
        // A checked tab takes the page's background colour, unlike a plain checkable button, which
        // takes buttonChecked. The tab is never shown, so the colour can be read without waiting.
        QCOMPARE(tab.currentColor(), pal->background);
        HButtonMenu menu(QStringLiteral("Меню"));
        QCOMPARE(menu.currentColor(), pal->menuButton);
        QCOMPARE(menu.textColor(), pal->text);
        QVERIFY(menu.hasDelayedClick());
        // Passed to the icon by address, so it is declared first: locals are destroyed in reverse
        // order and the colour outlives the icon.
        QColor own(10, 20, 30);
        HButtonIcon icon(&UiIcons::instance()->icons[3]);
        QCOMPARE(icon.focusPolicy(), Qt::NoFocus);
        icon.setBaseColor(&own);
        QCOMPARE(icon.currentColor(), own);
    }

    // A caption's "&" is drawn, not taken for a shortcut marker (the symbols keyboard
    // has an "&" key).
    void ampersandCaptionIsDrawn()
    {
        // Counts dark pixels (grey below 100) in the middle 30 x 24 of a 60 x 40 button, which
        // keeps the edges out of the count.
        auto inkOf = [this](const QString &caption) {
            auto *button = new HButton(caption, &m_host);
            button->resize(60, 40);
            button->show();
            const QImage image = button->grab().toImage();
            int ink = 0;
            for (int y = 8; y < 32; ++y)
                for (int x = 15; x < 45; ++x)
                    ink += qGray(image.pixel(x, y)) < 100;
            delete button;
            return ink;
        };
        // The empty caption gives the baseline. An "&" taken as a shortcut marker would draw no
        // glyph and leave both counts about equal; the margin of 10 pixels rules out a chance
        // difference.
        QVERIFY(inkOf(QStringLiteral("&")) > inkOf(QString()) + 10);
    }

    // The hexagon of size 110: 190 x 220, outer radius 102, inner 95; a press
    // outside the hexagon goes to the widget below.
    void hexagonShapeAndHits()
    {
        auto *hexagon = new HButtonHexagon(QStringLiteral("Поиск\nприборов"), &m_host);
        hexagon->setSize(110);
        hexagon->move(0, 0);
        hexagon->show();
        QCOMPARE(hexagon->size(), QSize(190, 220));
        QVERIFY(hexagon->hasDelayedClick());
        const QPolygon outer = hexagon->outerPolygon();
        QCOMPARE(outer.size(), 6);
        // The centre is (95, 110), half of 190 x 220, and y grows downwards. Corner 2 is therefore
        // at y 212 and corner 5, three corners further and opposite, at y 8.
        QCOMPARE(outer.at(2), QPoint(95, 110 + 102)); // 90 degrees: straight down
        QCOMPARE(outer.at(5), QPoint(95, 110 - 102)); // 270 degrees: straight up
        QCOMPARE(hexagon->innerPolygon().at(5), QPoint(95, 110 - 95));
        QSignalSpy clicked(hexagon, &HButton::clicked);
        // Inside the widget's rectangle but above the topmost corner at y 8, so outside the
        // hexagon. QTest sends the press to the hexagon itself, and it reaches the host only if
        // the hexagon ignores it.
        QTest::mousePress(hexagon, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(m_host.presses, 1);
        QTest::mousePress(hexagon, Qt::LeftButton, {}, QPoint(95, 110));
        QCOMPARE(m_host.presses, 1);
        // The click is delayed, hence the wait; a total of 1 also shows that the miss caused none.
        QTRY_COMPARE(clicked.count(), 1);
    }

    void descriptionTakesPressesInItsButtonOnly()
    {
        auto *button = new HButtonDescription(QStringLiteral("Команда"), &m_host);
        button->setDescription(QStringLiteral("Чтение уникального идентификатора"));
        button->resize(310, button->height());
        button->show();
        QCOMPARE(button->buttonRect(), QRect(0, 0, 100, button->height()));
        // The button part ends at 100 and a gap of 10 follows, so at width 310 the press at x 200
        // falls on the description and the one at x 50 on the button.
        QCOMPARE(button->descriptionRect().left(), 110);
        QSignalSpy clicked(button, &HButton::clicked);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(200, 5));
        QCOMPARE(clicked.count(), 0);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 5));
        QCOMPARE(clicked.count(), 1);
    }

    void switchSelectsOne()
    {
        auto *sw = new HButtonSwitch(&m_host, 2, 0);
        sw->setButtonFocusMode(1);
        sw->addButton(1, QStringLiteral("АБВ"));
        sw->addButton(2, QStringLiteral("ABC"));
        sw->addButton(3, QStringLiteral("123"));
        sw->show();
        // Adding buttons selects none of them, so there is no current text yet.
        QCOMPARE(sw->currentText(), QString());
        QCOMPARE(sw->button(2)->focusPolicy(), Qt::NoFocus);
        QSignalSpy switched(sw, &HButtonSwitch::switched);
        // select() takes a position counted from 0, while button() and the signal use ids:
        // position 1 is the second button added, whose id is 2.
        sw->select(1);
        QCOMPARE(switched.count(), 1);
        QCOMPARE(switched.first().first().toInt(), 2);
        QCOMPARE(sw->currentText(), QStringLiteral("ABC"));
        QTest::mousePress(sw->button(3), Qt::LeftButton);
        QCOMPARE(sw->selectedId(), 3);
        QCOMPARE(sw->button(1)->isChecked(), false);
        QCOMPARE(sw->button(2)->isChecked(), false);
        QCOMPARE(sw->button(3)->isChecked(), true);
        sw->setButtonText(3, QStringLiteral("#+="));
        // Renaming the selected button shows in currentText() without a new selection.
        QCOMPARE(sw->currentText(), QStringLiteral("#+="));
        sw->setEnabled(false);
        QVERIFY(!sw->button(1)->isEnabled());
    }

    void switchLayoutStyles_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QMargins>("margins");
        QTest::newRow("0") << 0 << 0 << QMargins(0, 0, 0, 0);
        // QMargins takes left, top, right, bottom, so style 1 has 10 at the sides, 5 on top and
        // nothing below.
        QTest::newRow("1") << 1 << 25 << QMargins(10, 5, 10, 0);
        QTest::newRow("2") << 2 << 5 << QMargins(5, 5, 5, 0);
        QTest::newRow("3") << 3 << 1 << QMargins(1, 0, 1, 1);
    }

    void switchLayoutStyles()
    {
        QFETCH(int, style);
        QFETCH(int, spacing);
        QFETCH(QMargins, margins);
        // The last argument is 1 here, which gives the vertical layout checked next;
        // switchSelectsOne passes 0.
        HButtonSwitch sw(nullptr, style, 1);
        QVERIFY(qobject_cast<QVBoxLayout *>(sw.boxLayout()));
        QCOMPARE(sw.boxLayout()->spacing(), spacing);
        QCOMPARE(sw.boxLayout()->contentsMargins(), margins);
    }
};

// Creates the application object before the test object, which matters because the host is a
// widget member and Qt allows no widget before the application exists.
QTEST_MAIN(TstKitButtons)
#include "tst_kit_buttons.moc"

// The start buttons of the automatic calibration page: which show in which
// mode and state, their wording in the thermal-correction modes, and what a
// press asks of the controller.

#include "calibration/FlukeHandler.h"
#include "calibration/TabCalibAuto.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QtTest>

// Each test builds its own FlukeHandler and a TabCalibAuto over it, sets mode parameters on the
// handler, and then reads the page back through its start buttons, which are looked up by numeric
// id. Table-driven tests compare whole sets of shown ids, and the press test follows one click
// from the button through the handler's option flags to the finishing signal and back to the idle
// page. Button 0 is the stop button, expected alone while an action runs. Time scale and texts are
// process-wide and set once, before the first page exists.
class TestTabCalibAuto : public QObject {
    Q_OBJECT

private:
    // Uses isHidden() rather than isVisible(): most tests never show the page, and a child of an
    // unshown parent is never visible, so isVisible() would give an empty set.
    static QSet<int> shownKeys(const TabCalibAuto &page)
    {
        QSet<int> keys;
        for (HButton *b : page.startButtons())
            if (!b->isHidden())
                keys.insert(b->id());
        return keys;
    }
    // Returns null for an id without a button. The tests dereference the result unchecked, so pass
    // only ids the page has.
    static HButton *button(const TabCalibAuto &page, uchar key)
    {
        for (HButton *b : page.startButtons())
            if (b->id() == key)
                return b;
        return nullptr;
    }
    // Both ends are included: range(1, 9, {33}) gives ten ids, 1 to 9 and 33.
    static QSet<int> range(int from, int to, QList<int> more = {})
    {
        QSet<int> s;
        for (int k = from; k <= to; ++k)
            s.insert(k);
        for (int k : more)
            s.insert(k);
        return s;
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        GlobalTexts::create();
    }

    // The etalon column matters only in the thermal modes: with mode 0 both values give 1 to 9 and
    // 33, while modes 2 and 3 with etalon 1 give 26 to 31 without 33. The running rows reduce
    // every mode to the stop button.
    void visibleKeys_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("etalon");
        QTest::addColumn<QSet<int>>("keys");
        QTest::newRow("calibration") << false << 0 << 0 << range(1, 9, {33});
        QTest::newRow("calibration, auxiliary reference") << false << 0 << 1 << range(1, 9, {33});
        QTest::newRow("simplified") << false << 4 << 0 << range(10, 25, {33});
        QTest::newRow("+22, meter") << false << 1 << 0 << range(1, 9, {33});
        QTest::newRow("+50, auxiliary reference") << false << 2 << 1 << range(26, 31);
        QTest::newRow("-20, auxiliary reference") << false << 3 << 1 << range(26, 31);
        QTest::newRow("running") << true << 0 << 0 << QSet<int>{0};
        QTest::newRow("running, thermal") << true << 3 << 1 << QSet<int>{0};
        QTest::newRow("running, simplified") << true << 4 << 0 << QSet<int>{0};
    }
    void visibleKeys()
    {
        QFETCH(bool, running);
        QFETCH(int, mode);
        QFETCH(int, etalon);
        QFETCH(QSet<int>, keys);
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        handler.prAutoCalibMode->setValue(uchar(mode));
        handler.prThermoEtalon->setValue(uchar(etalon));
        // Called last, and with false as well, so the page settles its buttons with both
        // parameters already in place.
        page.setRunning(running);
        QCOMPARE(shownKeys(page), keys);
        QSet<int> computed;
        // enabledKeys() must name the same ids as the buttons really shown, so the rule and the
        // widgets cannot drift apart.
        for (uchar k : page.enabledKeys())
            computed.insert(k);
        QCOMPARE(computed, keys);
        // A set of shown ids cannot tell a hidden button from an absent one; this needs button 32
        // to exist and stay hidden in every row.
        QVERIFY(button(page, 32)->isHidden());
    }

    // Thermal-correction words in and out, key 7 only in the calibration
    // modes; a second update in the same state changes nothing.
    void thermalWording()
    {
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        handler.prAutoCalibMode->setValue(2);
        page.onAutoCalibModeChange();
        QCOMPARE(button(page, 1)->text(), QStringLiteral("Запуск термокоррекции воспроизведения R 4000 Ом"));
        // Key 28 belongs to the auxiliary reference set, yet it is reworded under the same mode
        // change as key 1.
        QCOMPARE(button(page, 28)->text(), QStringLiteral("Запуск термокоррекции U 12 В"));
        QVERIFY(!button(page, 7)->isHidden());
        // Shown but not pressable. Being listed by enabledKeys() therefore says nothing about this
        // state: the "+22, meter" row above lists 7 too.
        QVERIFY(!button(page, 7)->isEnabled());
        // "градуировку" holds neither word of a pair.
        QCOMPARE(button(page, 0)->text(), QStringLiteral("Остановить градуировку"));
        QStringList texts;
        for (HButton *b : page.startButtons())
            texts << b->text();
        page.updateModeButtons();
        QStringList again;
        for (HButton *b : page.startButtons())
            again << b->text();
        QCOMPARE(again, texts);

        handler.prAutoCalibMode->setValue(0);
        page.onAutoCalibModeChange();
        // The swap must be reversible on the same page object, with the rest of the caption
        // intact.
        QCOMPARE(button(page, 1)->text(), QStringLiteral("Запуск градуировки воспроизведения R 4000 Ом"));
        QCOMPARE(button(page, 0)->text(), QStringLiteral("Остановить градуировку"));
        QVERIFY(button(page, 7)->isEnabled());
        // No offsets measured: no label.
        QVERIFY(page.offsetsLabel()->isHidden());
    }

    // A press sets the range options and asks for the key's action.
    void pressStartsAction_data()
    {
        // Flags are four digits in the order of the note below: "0101" means only R2000 is used,
        // with simplified on. Key and action numbers are independent, as key 4 asks for action 9.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("flags"); // R500 R2000 R4000 simplified
        QTest::newRow("full current reproduction") << 4 << 9 << QStringLiteral("1110");
        QTest::newRow("R 2000 only") << 11 << 6 << QStringLiteral("0101");
        QTest::newRow("U 1000 мВ simplified") << 13 << 7 << QStringLiteral("1111");
        QTest::newRow("U 300 мВ only") << 17 << 10 << QStringLiteral("0011");
        QTest::newRow("I 25 мА only") << 24 << 14 << QStringLiteral("1001");
        QTest::newRow("U 12 В both ways") << 28 << 17 << QStringLiteral("1110");
        QTest::newRow("zero offsets") << 33 << 21 << QStringLiteral("1110");
    }
    void pressStartsAction()
    {
        QFETCH(int, key);
        QFETCH(int, action);
        QFETCH(QString, flags);
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        // Attached before the press, so that an action failing quickly is still recorded.
        TestSupport::QueuedSpy finished(&handler, &FlukeHandler::signalFilish);
        // Puts the page in a mode that shows the key: 28 needs mode 1 with etalon 1, 13 needs mode
        // 4, while 4 and 33 appear with the defaults.
        if (key >= 26 && key <= 31) {
            handler.prAutoCalibMode->setValue(1);
            handler.prThermoEtalon->setValue(1);
        } else if (key >= 10 && key <= 25) {
            handler.prAutoCalibMode->setValue(4);
        }
        page.onAutoCalibModeChange();
        HButton *b = button(page, uchar(key));
        QVERIFY(!b->isHidden());
        QTest::mouseClick(b, Qt::LeftButton);
        const QString set =
            QString::number(int(handler.useR500.load())) + QString::number(int(handler.useR2000.load())) +
            QString::number(int(handler.useR4000.load())) + QString::number(int(handler.simplified.load()));
        QCOMPARE(set, flags);
        // No event loop runs between the click and these checks, so the page has to switch to
        // running within the click itself.
        QVERIFY(page.isRunning());
        QCOMPARE(shownKeys(page), QSet<int>{0});
        // Without a meter or a calibrator the action fails at its first step.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).value<uchar>(), uchar(action));
        // The page may return to idle later than the signal arrives, so this is waited for rather
        // than checked at once.
        QVERIFY(TestSupport::waitFor([&] { return !page.isRunning(); }));
        QVERIFY(!shownKeys(page).contains(0));
    }

    // In the calibration modes nothing starts while both stages are off.
    void nothingToDoIsRefused()
    {
        QStringList messages;
        UserMessage::setHandler([&](const QString &text) { messages << text; });
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        handler.prActiveCalib->setValue(0);
        handler.prActiveCheck->setValue(0);
        QTest::mouseClick(button(page, 3), Qt::LeftButton);
        // The handler captures the local list by reference, and a failed check returns from the
        // test at once, so it is removed before the first check.
        UserMessage::setHandler(nullptr);
        QCOMPARE(messages, QStringList{QStringLiteral(
                               "Градуировка или проверка точек должны быть выбраны для запуска!")});
        QVERIFY(!page.isRunning());
        QVERIFY(!handler.isRunning());
    }

    void screenshot()
    {
        FlukeHandler handler;
        TabCalibAuto page(&handler, nullptr);
        page.resize(520, 560);
        page.show();
        // Writes the picture to a fixed path; only exposure and a successful save are checked, not
        // the look of the page.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(page.grab().save(QStringLiteral("/tmp/tab_calib_auto.png")));
    }
};

QTEST_MAIN(TestTabCalibAuto)
#include "tst_TabCalibAuto.moc"

// Screen lockers, the busy overlay and the message boxes: queueing, which locker is
// on top, cross-thread locking and messages, and messages that wait while the
// screen is full of lockers.

#include "framework/Timing.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "hart/ui/kit/UiStyle.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include <thread>

using namespace NavuHart;

namespace {

QList<MessageBox *> boxes(QWidget *host)
{
    return host->findChildren<MessageBox *>(QString(), Qt::FindDirectChildrenOnly);
}

QList<ScreenLockerProgress *> overlays(QWidget *host)
{
    return host->findChildren<ScreenLockerProgress *>(QString(), Qt::FindDirectChildrenOnly);
}

// Lockers hidden are deleted later; this lets them go.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class Interrupted : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void onInterrupt() { ++count; }
};

class TstLockers : public QObject {
    Q_OBJECT

    QWidget m_host;
    QList<bool> m_lockStates;

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        UiMetrics::init();
        UiPalette::fill();
        GlobalTexts::create();
        m_host.resize(800, 480);
        m_host.show();
        ScreenLocker::setHost(&m_host, [this](bool locked) { m_lockStates.append(locked); });
        MessageHandler::create(&m_host);
        ProgressHandler::create(&m_host);
    }

    void cleanup()
    {
        ProgressHandler::instance()->unlockScreen();
        for (MessageBox *box : boxes(&m_host))
            box->setShown(false);
        settle();
        QCOMPARE(ScreenLocker::visibleCount(), 0);
        m_lockStates.clear();
    }

    // The locker shown first stays on top and active; when it goes, the next one is.
    void firstShownStaysOnTop()
    {
        MessageHandler::instance()->showWarning(QStringLiteral("первое"));
        MessageHandler::instance()->showError(QStringLiteral("второе"));
        QList<MessageBox *> shown = boxes(&m_host);
        QCOMPARE(shown.size(), 2);
        MessageBox *first = shown.at(0)->text() == QStringLiteral("первое") ? shown.at(0) : shown.at(1);
        MessageBox *second = first == shown.at(0) ? shown.at(1) : shown.at(0);
        QVERIFY(first->panel()->isActive());
        QVERIFY(!second->panel()->isActive());
        QVERIFY(!second->panel()->isHidden());
        QCOMPARE(ScreenLocker::visibleCount(), 2);
        QCOMPARE(m_lockStates.last(), true);

        QSignalSpy action(first, &MessageBox::signalAction);
        QVERIFY(first->buttons().size() == 1);
        QCOMPARE(first->buttons().first()->text(), QStringLiteral("Ок"));
        first->buttons().first()->click();
        QCOMPARE(action.count(), 1);
        QCOMPARE(action.first().first().value<uchar>(), uchar(0));
        settle();
        QCOMPARE(boxes(&m_host).size(), 1);
        QVERIFY(second->panel()->isActive());
        QCOMPARE(ScreenLocker::visibleCount(), 1);
        second->buttons().first()->click();
        settle();
        QCOMPARE(m_lockStates.last(), false);
    }

    // Messages from the engine's thread open their box in the GUI thread.
    void errorFromAnotherThread()
    {
        std::thread worker(
            [] { MessageHandler::instance()->showError(QStringLiteral("Ошибка при передаче данных!")); });
        worker.join();
        QCOMPARE(boxes(&m_host).size(), 0);
        QTRY_COMPARE(boxes(&m_host).size(), 1);
        QCOMPARE(boxes(&m_host).first()->kind(), uchar(2));
        QCOMPARE(boxes(&m_host).first()->text(), QStringLiteral("Ошибка при передаче данных!"));
    }

    // With more than five lockers visible a message waits instead of being lost, and
    // opens as soon as one goes away.
    void messagesWaitBehindManyLockers()
    {
        for (int i = 0; i < 6; ++i)
            ProgressHandler::instance()->lockScreen(QStringLiteral("Идет обмен..."), nullptr, QString());
        QCOMPARE(ScreenLocker::visibleCount(), 6);
        MessageHandler::instance()->showError(QStringLiteral("ждет"));
        MessageHandler::instance()->showError(QStringLiteral("ждет"));
        QCOMPARE(boxes(&m_host).size(), 0);
        QCOMPARE(MessageHandler::instance()->pendingCount(), 1);
        overlays(&m_host).first()->unlockScreen();
        QCOMPARE(boxes(&m_host).size(), 1);
        QCOMPARE(boxes(&m_host).first()->text(), QStringLiteral("ждет"));
        QCOMPARE(MessageHandler::instance()->pendingCount(), 0);
        // Five lockers visible: the next message opens at once.
        ProgressHandler::instance()->unlockScreen();
        settle();
        for (int i = 0; i < 4; ++i)
            ProgressHandler::instance()->lockScreen(QStringLiteral("x"), nullptr, QString());
        QCOMPARE(ScreenLocker::visibleCount(), 5);
        MessageHandler::instance()->showInformation(QStringLiteral("сразу"));
        QCOMPARE(boxes(&m_host).size(), 2);
    }

    // Two locks make two overlays; one unlock removes both; an unlock without a lock
    // does nothing.
    void busyOverlays()
    {
        ProgressHandler::instance()->unlockScreen();
        QCOMPARE(ScreenLocker::visibleCount(), 0);
        ProgressHandler::instance()->lockScreen(QStringLiteral("Идет обмен..."), nullptr, QString());
        ProgressHandler::instance()->lockScreen(QStringLiteral("Идет обмен..."), nullptr, QString());
        QCOMPARE(ScreenLocker::visibleCount(), 2);
        const QList<ScreenLockerProgress *> shown = overlays(&m_host);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first()->text(), QStringLiteral("Идет обмен..."));
        QVERIFY(shown.first()->cancelButton()->isHidden());
        ProgressHandler::instance()->setText(QStringLiteral("другой"));
        QCOMPARE(shown.last()->text(), QStringLiteral("другой"));
        ProgressHandler::instance()->unlockScreen();
        QCOMPARE(ScreenLocker::visibleCount(), 0);
        settle();
        QCOMPARE(overlays(&m_host).size(), 0);
    }

    // From another thread the lock returns once the overlay is shown.
    void lockFromAnotherThread()
    {
        bool returned = false;
        std::thread worker([&returned] {
            ProgressHandler::instance()->lockScreen(QStringLiteral("Идет обмен..."), nullptr, QString());
            returned = true;
        });
        QTRY_COMPARE(ScreenLocker::visibleCount(), 1);
        worker.join();
        QVERIFY(returned);
    }

    // A lock asked for while the GUI thread is busy returns after its bounded wait;
    // the overlay shows once the GUI thread gets to it.
    void lockWhileTheGuiThreadIsBusy()
    {
        QElapsedTimer waited;
        std::thread worker([&waited] {
            waited.start();
            ProgressHandler::instance()->lockScreen(QStringLiteral("Идет обмен..."), nullptr, QString());
        });
        worker.join(); // the GUI thread takes no events meanwhile
        QVERIFY(waited.elapsed() >= Timing::linkMs(10010) - 50);
        QCOMPARE(ScreenLocker::visibleCount(), 0);
        QTRY_COMPARE(ScreenLocker::visibleCount(), 1);
    }

    void cancelCallsTheReceiver()
    {
        Interrupted receiver;
        ProgressHandler::instance()->lockScreen(QStringLiteral("Идет обмен..."), &receiver,
                                                QStringLiteral("1onInterrupt()"));
        ScreenLockerProgress *overlay = overlays(&m_host).first();
        QVERIFY(!overlay->cancelButton()->isHidden());
        QCOMPARE(overlay->cancelButton()->text(), QStringLiteral("Отмена"));
        overlay->cancelButton()->click();
        QCOMPARE(receiver.count, 1);
    }

    void kindsAndButtons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("caption");
        QTest::newRow("information") << 0 << 1 << QStringLiteral("Отмена");
        QTest::newRow("warning") << 1 << 9 << QStringLiteral("Подстроить");
        QTest::newRow("question") << 3 << 6 << QStringLiteral("Запустить");
        QTest::newRow("unknown kind") << 7 << 42 << QStringLiteral("Ок");
    }

    void kindsAndButtons()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QString, caption);
        QCOMPARE(MessageBox::buttonCaption(uchar(code)), caption);
        auto *box = new MessageBox(uchar(kind), QStringLiteral("текст"));
        box->addButton(uchar(code));
        box->showIfHidden();
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), caption);
        QSignalSpy action(box, &MessageBox::signalAction);
        box->buttons().first()->click();
        QCOMPARE(action.first().first().value<uchar>(), uchar(code));
    }

    // Left and Right walk the buttons without wrapping around.
    void arrowKeysWalkTheButtons()
    {
        auto *box = new MessageBox(0, QStringLiteral("выбор"));
        box->addButton(0);
        box->addButton(1);
        box->addButton(2);
        box->showIfHidden();
        m_host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_host));
        const QList<HButton *> &b = box->buttons();
        b.at(0)->setFocus();
        QTRY_VERIFY(b.at(0)->hasFocus());
        QTest::keyClick(box->panel(), Qt::Key_Left);
        QVERIFY(b.at(0)->hasFocus());
        QTest::keyClick(box->panel(), Qt::Key_Right);
        QVERIFY(b.at(1)->hasFocus());
        QTest::keyClick(box->panel(), Qt::Key_Right);
        QTest::keyClick(box->panel(), Qt::Key_Right);
        QVERIFY(b.at(2)->hasFocus());
        QSignalSpy keys(box->panel(), &ScreenLockerWindow::signalKeyPressed);
        QTest::keyClick(box->panel(), Qt::Key_Up);
        QTest::keyClick(box->panel(), Qt::Key_A);
        QCOMPARE(keys.count(), 1);
        QCOMPARE(keys.first().first().toInt(), int(Qt::Key_Up));
    }

    // The status-bar locker is counted like the others, is never queued and hides
    // itself when its button is pressed; it survives hiding.
    void globalLocker()
    {
        ScreenLockerGlobal *global = ScreenLockerGlobal::create();
        QCOMPARE(ScreenLockerGlobal::create(), global);
        QVERIFY(!global->isShown());
        global->setShown(true);
        QCOMPARE(ScreenLocker::visibleCount(), 1);
        QCOMPARE(m_lockStates.last(), true);
        ScreenLockerGlobal::refresh();
        QCOMPARE(ScreenLocker::visibleCount(), 1);
        global->panel()->findChild<HButton *>()->click();
        QCOMPARE(ScreenLocker::visibleCount(), 0);
        settle();
        QCOMPARE(ScreenLockerGlobal::create(), global);
        delete global;
    }

    // A box shown over a window that is shown but not active (no window manager): Enter
    // and Space reach the box only, even after a page took the focus behind it.
    void keysGoToTheBoxOverAnInactiveWindow()
    {
        auto *page = new HButton(QStringLiteral("Записать адрес"), &m_host);
        page->setFocusPolicy(Qt::ClickFocus);
        page->show();
        QSignalSpy pagePressed(page, &HButton::clicked);
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!m_host.isActiveWindow());
        MessageHandler::instance()->showError(QStringLiteral("Команда 7 : Неизвестная команда"));
        QCOMPARE(boxes(&m_host).size(), 1);
        MessageBox *box = boxes(&m_host).first();
        QSignalSpy action(box, &MessageBox::signalAction);
        // A page filled behind the box takes the focus back.
        page->setFocus();
        // Keys as the display delivers them to the window.
        QWindow *window = m_host.windowHandle();
        QVERIFY(window);
        QTest::keyClick(window, Qt::Key_Space);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(action.count(), 1);
        settle();
        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_Space);
        // The page's button would have clicked by the time the box did.
        QTest::qWait(Timing::ms(1000));
        QCOMPARE(pagePressed.count(), 0);
        // With no locker shown the keys are the page's again, once the user moved to it.
        HButton::moveFocusForUser(page);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(pagePressed.count(), 1);
        delete page;
    }

    // Every lock ends with its action, whatever order they end in.
    void lockersEndWithTheirAction()
    {
        // A box closed is gone from the screen at once, not when its deletion comes (a
        // dialog's event loop opened next can hold that back).
        MessageHandler::instance()->showError(QStringLiteral("первое"));
        MessageBox *box = boxes(&m_host).first();
        box->buttons().first()->click();
        QVERIFY(box->isHidden());
        QVERIFY(box->panel()->isHidden());
        QCOMPARE(ScreenLocker::visibleCount(), 0);
        settle();

        // A locker that goes while it is shown is no longer counted.
        ProgressHandler::instance()->lockScreen(QStringLiteral("Идет обмен..."), nullptr, QString());
        QCOMPARE(ScreenLocker::visibleCount(), 1);
        delete overlays(&m_host).first();
        QCOMPARE(ScreenLocker::visibleCount(), 0);
        QCOMPARE(m_lockStates.last(), false);

        // A lock and its unlock from another thread, both before the GUI thread made the
        // overlay: the unlock still ends it.
        const int before = m_lockStates.size();
        std::thread worker([] {
            ProgressHandler::instance()->lockScreen(QStringLiteral("Идет обмен..."), nullptr, QString());
            ProgressHandler::instance()->unlockScreen();
        });
        worker.join(); // the GUI thread takes no events meanwhile
        QCOMPARE(overlays(&m_host).size(), 0);
        QTRY_VERIFY(m_lockStates.mid(before).contains(true)); // the overlay was made
        QCOMPARE(m_lockStates.last(), false);
        QCOMPARE(ScreenLocker::visibleCount(), 0);
        QTRY_COMPARE(overlays(&m_host).size(), 0);
    }

    // A widget made a child of the window while lockers are shown (a page opened by the
    // engine or the workstation behind a box) goes under them: a click where the box is
    // reaches the box, one elsewhere the shade, never the page.
    void aPageOpenedBehindABoxStaysUnderIt()
    {
        MessageHandler::instance()->showError(QStringLiteral("Команда 7 : Неизвестная команда"));
        ProgressHandler::instance()->lockScreen(QStringLiteral("Идет обмен..."), nullptr, QString());
        MessageBox *box = boxes(&m_host).first();
        QSignalSpy action(box, &MessageBox::signalAction);
        auto *page = new QWidget(&m_host);
        page->setGeometry(m_host.rect());
        auto *button = new HButton(QStringLiteral("Записать адрес"), page);
        button->setGeometry(page->rect());
        QSignalSpy pagePressed(button, &HButton::clicked);
        page->show();
        QWindow *window = m_host.windowHandle();
        QVERIFY(window);
        HButton *ok = box->buttons().first();
        // The box's layout placed its button.
        QCoreApplication::processEvents();
        QPoint onOk;
        QTRY_VERIFY((onOk = ok->mapTo(&m_host, ok->rect().center()), m_host.childAt(onOk) == ok));
        QCOMPARE(m_host.childAt(QPoint(5, 5)), static_cast<QWidget *>(box));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, onOk);
        QTRY_COMPARE(action.count(), 1);
        settle();
        // The box gone, the busy overlay still covers the page.
        QCOMPARE(m_host.childAt(QPoint(5, 5)), static_cast<QWidget *>(overlays(&m_host).first()));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // With the shade gone a click on the page reaches it; a click the shade let
        // through would have reached the page first.
        auto *control = new HButton(QStringLiteral("Поиск"), page);
        control->setGeometry(page->width() - 40, page->height() - 40, 30, 30);
        control->show();
        QSignalSpy controlPressed(control, &HButton::clicked);
        ProgressHandler::instance()->unlockScreen();
        QTRY_COMPARE(overlays(&m_host).size(), 0);
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, control->geometry().center());
        QTRY_COMPARE(controlPressed.count(), 1);
        QCOMPARE(pagePressed.count(), 0);
        delete page;
    }

    void shadeFollowsTheWindowSize()
    {
        ProgressHandler::instance()->lockScreen(QStringLiteral("Идет обмен..."), nullptr, QString());
        ScreenLockerProgress *overlay = overlays(&m_host).first();
        QCOMPARE(overlay->size(), QSize(800, 480));
        QCOMPARE(overlay->panel()->geometry(), QRect(275, 225, 250, 30));
    }
};

QTEST_MAIN(TstLockers)
#include "tst_lockers.moc"

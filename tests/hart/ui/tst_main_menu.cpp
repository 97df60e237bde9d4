// The main window with the real engine behind it: start state, switching pages by
// tab and by the engine's request, the interface lock, resizing, arrow keys, back
// navigation, and the program's end queued behind the summary's write.

#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/ui/Bars.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/Tab.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "hart/ui/kit/UiStyle.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <thread>

using namespace NavuHart;

namespace {

// A page that counts its builds; pages 11 to 14 and 16 are built again when shown.
class CountingPage : public Tab {
public:
    CountingPage(int id, QWidget *parent) : Tab(QStringLiteral("HART\nстраница %1").arg(id), parent)
    {
        setRebuildOnShow(id != PageSearch && id != PageAnyCommand && id != PageMenu);
    }
    void buildPage() override
    {
        ++builds;
        createContent();
        createTitleBar(0, -1);
        Tab::buildPage();
    }
    int builds = 0;
};

} // namespace

class TstMainMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<MainMenu> m_window;
    quint16 m_peerPort = 0;

    CountingPage *page(int id) const { return static_cast<CountingPage *>(TabHandler::instance()->page(id)); }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        m_peerPort = TestSupport::freeUdpPort();
        ExternalCommandHandler::setPorts(TestSupport::freeUdpPort(), m_peerPort);
        for (int id = 9; id <= 16; ++id)
            TabHandler::setPageFactory(id, [id](QWidget *parent) { return new CountingPage(id, parent); });
        m_window = std::make_unique<MainMenu>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase() { m_window.reset(); }

    void startState()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("НАВУ HART"));
        QCOMPARE(m_window->minimumSize(), QSize(800, 480));
        QList<int> keys;
        for (const MainMenu::TabPage &tab : m_window->tabPages())
            keys.append(tab.key);
        QCOMPARE(keys, (QList<int>{10, 12, 13, 14, 11, 15, 16}));
        QCOMPARE(m_window->tabBar()->count(), 7);
        QCOMPARE(m_window->tabBar()->tabText(0), QStringLiteral("Страница 10"));
        QCOMPARE(m_window->tabBar()->currentPage(), 10);
        for (const MainMenu::TabPage &tab : m_window->tabPages()) {
            QCOMPARE(tab.page->isVisible(), tab.key == 10);
            QCOMPARE(tab.page->isEnabled(), tab.key == 10);
            QCOMPARE(int(tab.page->pageType()), tab.key);
            QCOMPARE(tab.page->pos(), UiMetrics::instance()->contentPos);
        }
        QVERIFY(!ScreenLocker::visibleCount());
    }

    // A key that no page has leaves the pages as they are.
    void unknownKeyKeepsThePages()
    {
        m_window->onTabMenuOpen(42);
        QVERIFY(page(10)->isVisible());
        QCOMPARE(m_window->tabBar()->currentPage(), 10);
    }

    void switchingPages()
    {
        CountingPage *configuration = page(12);
        const int before = configuration->builds;
        // A tap on the tab builds the page once and shows it alone.
        m_window->tabBar()->setCurrentIndex(1);
        QCOMPARE(configuration->builds, before + 1);
        QVERIFY(configuration->isVisible());
        QVERIFY(!page(10)->isVisible());
        // Tapping the current tab again changes nothing.
        m_window->tabBar()->setCurrentIndex(1);
        QCOMPARE(configuration->builds, before + 1);
        // Back to the search page: it is never rebuilt.
        const int searchBuilds = page(10)->builds;
        m_window->tabBar()->setCurrentIndex(0);
        QCOMPARE(page(10)->builds, searchBuilds);
        QVERIFY(page(10)->isVisible());
        // The engine asks for page 12: shown and current, built in its own call and in
        // each of the tab bar's two reports.
        emit HartHandler::instance()->signalOpenMenu(12);
        QTRY_VERIFY(configuration->isVisible());
        QCOMPARE(m_window->tabBar()->currentPage(), 12);
        QCOMPARE(configuration->builds, before + 4);
        m_window->onTabMenuOpen(10);
    }

    // An unlock gives every page back its first enable flag and the focus refresh.
    void lockAndUnlock()
    {
        Tab::setExchangeLocked(true);
        QCOMPARE(ScreenLocker::visibleCount(), 1);
        // For a look at the overlay (its text must show whole).
        m_window->grab().save(QDir::temp().filePath(QStringLiteral("navu_hart_exchange.png")));
        Tab::setExchangeLocked(false);
        QCOMPARE(ScreenLocker::visibleCount(), 0);
        for (const MainMenu::TabPage &tab : m_window->tabPages())
            QVERIFY(tab.page->enabledByMain());
        QVERIFY(m_window->isEnabled());
    }

    void arrowKeysMoveTheFocus()
    {
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QWidget *content = page(10)->contentWidget();
        auto *top = new HButton(QStringLiteral("верх"), content);
        auto *bottom = new HButton(QStringLiteral("низ"), content);
        auto *right = new HButton(QStringLiteral("право"), content);
        top->setGeometry(10, 10, 120, 40);
        bottom->setGeometry(10, 150, 120, 40);
        right->setGeometry(400, 150, 120, 40);
        top->show();
        bottom->show();
        right->show();
        m_window->focusFirstWidget();
        QTRY_VERIFY(top->hasFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTRY_VERIFY(bottom->hasFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Right);
        QTRY_VERIFY(right->hasFocus());
        // Nothing further right: the focus stays.
        QTest::keyClick(m_window.get(), Qt::Key_Right);
        QVERIFY(right->hasFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QTRY_VERIFY(top->hasFocus());
        // Disabled shortcuts leave the keys to the focused widget.
        m_window->setShortcutsEnabled(false);
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QVERIFY(top->hasFocus());
        m_window->setShortcutsEnabled(true);
        delete top;
        delete bottom;
        delete right;
    }

    // While the parameter editor edits, the arrow keys move among its widgets only,
    // it places the focus itself and back ends the edit instead of leaving a page.
    void editorTakesTheNavigation()
    {
        QWidget overlay(m_window.get());
        overlay.setGeometry(0, 0, 800, 480);
        auto *first = new HButton(QStringLiteral("1"), &overlay);
        auto *second = new HButton(QStringLiteral("2"), &overlay);
        first->setGeometry(300, 100, 100, 40);
        // Apart by more than a button's height, whatever height the kit gives it.
        second->setGeometry(300, 320, 100, 40);
        auto *pageButton = new HButton(QStringLiteral("стр"), page(10)->contentWidget());
        pageButton->setGeometry(300, 200, 100, 40);
        overlay.show();
        pageButton->show();
        overlay.raise();
        bool isEditing = true;
        int finished = 0, placed = 0;
        MainMenu::setEditorHooks(
            {[&] { return isEditing; }, [&] { return &overlay; }, [&] { ++placed; }, [&] { ++finished; }});
        // The hooks read this function's locals: they go with it, also on a failed check.
        const auto dropHooks = qScopeGuard([] { MainMenu::setEditorHooks({}); });
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        m_window->focusMoveDown();
        QVERIFY(second->hasFocus());
        m_window->focusFirstWidget();
        QCOMPARE(placed, 1);
        m_window->focusBack();
        QCOMPARE(finished, 1);
        QCOMPARE(TabHandler::instance()->openPageIds(), QList<int>());
        // Not editing: the whole window is searched again.
        isEditing = false;
        m_window->focusMoveUp();
        QVERIFY(pageButton->hasFocus());
        delete pageButton;
    }

    void resizeFollowsTheWindow()
    {
        const QSize content = UiMetrics::instance()->contentSize;
        Tab::setExchangeLocked(true);
        auto *overlay = m_window->findChild<ScreenLockerProgress *>();
        QVERIFY(overlay);
        m_window->resize(1024, 600);
        QTRY_COMPARE(UiMetrics::instance()->screenSize, QSize(1024, 600));
        QCOMPARE(overlay->size(), QSize(1024, 600));
        QCOMPARE(UiMetrics::instance()->contentSize, content);
        Tab::setExchangeLocked(false);
        m_window->resize(800, 480);
    }

    // The engine's reports reach the user through the window: errors from its
    // thread as message boxes, its modal questions as the toolkit's message box.
    void engineReportsReachTheUser()
    {
        std::thread worker(
            [] { EngineReports::showError(QStringLiteral("Статус операции: Не производится !")); });
        worker.join();
        QTRY_COMPARE(m_window->findChildren<MessageBox *>().size(), 1);
        MessageBox *box = m_window->findChildren<MessageBox *>().first();
        QCOMPARE(box->text(), QStringLiteral("Статус операции: Не производится !"));
        QCOMPARE(box->kind(), uchar(2));
        m_window->grab().save(QDir::temp().filePath(QStringLiteral("navu_hart_message.png")));
        box->setShown(false);

        QString title, text;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (auto *modal = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = modal->windowTitle();
                text = modal->text();
                modal->accept();
            }
        });
        poll.start(20);
        EngineReports::showMessageBox(QStringLiteral("Неверный пароль!"), QStringLiteral("Пароль неверен!"));
        QCOMPARE(title, QStringLiteral("Неверный пароль!"));
        QCOMPARE(text, QStringLiteral("Пароль неверен!"));
    }

    // Back with two opened pages shows the one below; with one it ends the event
    // loop with 0 and tells the engine's loop to end.
    void backNavigation()
    {
        TabHandler *tabs = TabHandler::instance();
        tabs->openPage(9);
        tabs->openPage(10);
        tabs->openPage(9);
        QCOMPARE(tabs->openPageIds(), (QList<int>{10, 9}));
        QVERIFY(page(9)->isVisible());
        tabs->onBackButtonPressed();
        QCOMPARE(tabs->openPageIds(), QList<int>{10});
        QVERIFY(!page(9)->isVisible());
        QVERIFY(page(10)->isVisible());
        HartHandler::instance()->loopRunning = true;
        QTimer::singleShot(0, tabs, &TabHandler::onBackButtonPressed);
        QTimer::singleShot(Timing::linkMs(5000), [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!HartHandler::instance()->loopRunning.load());
    }

    // The engine's exit in the exit modes: the summary it queued is written before
    // the event loop ends.
    void exitWaitsForTheSummary()
    {
        HartHandler *engine = HartHandler::instance();
        engine->stop();
        engine->stopAndWait();
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress::LocalHost, m_peerPort));
        ExternalCommandHandler *link = ExternalCommandHandler::instance();
        link->setDeviceSummary(QByteArray(108, '\x11'));
        std::thread worker([link] {
            link->send(3);
            EngineReports::exitProgram(0);
        });
        worker.join();
        QTimer::singleShot(Timing::linkMs(5000), [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(peer.hasPendingDatagrams());
        const QNetworkDatagram datagram = peer.receiveDatagram();
        QCOMPARE(datagram.data().size(), 109);
        QCOMPARE(datagram.data().at(0), char(3));
    }

    void closeStopsTheEngine()
    {
        HartHandler::instance()->loopRunning = true;
        QVERIFY(m_window->close());
        QVERIFY(!HartHandler::instance()->loopRunning.load());
    }
};

QTEST_MAIN(TstMainMenu)
#include "tst_main_menu.moc"

// The page base: HART packed ASCII, the tab caption, the title bar's button columns,
// the page geometry, the exchange lock with its watchdog and the re-entry guard.

#include "framework/Timing.h"
#include "hart/data/HParameter.h"
#include "hart/ui/Bars.h"
#include "hart/ui/Tab.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "hart/ui/kit/UiStyle.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

using namespace NavuHart;

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
struct LeakCheckPause {
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
};
#else
struct LeakCheckPause {
    LeakCheckPause() {}
};
#endif

class TitledPage : public Tab {
public:
    using Tab::Tab;
    void buildPage() override
    {
        createContent();
        createTitleBar(0, -1);
        Tab::buildPage();
    }
};

// A parameter row as the widget kit makes it: a focus signal and a change signal.
class FieldRow : public QWidget {
    Q_OBJECT
public:
    FieldRow(const QString &caption, QWidget *parent) : QWidget(parent), caption(caption) {}
    QString caption;
signals:
    void focusSignal();
    void signalChanged();
};

class TstTab : public QObject {
    Q_OBJECT

    QWidget m_host;

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        UiMetrics::init();
        UiPalette::fill();
        GlobalTexts::create();
        TabLayoutState::create();
        ScreenLocker::setHost(&m_host, nullptr);
        MessageHandler::create(&m_host);
        ProgressHandler::create(&m_host);
    }

    void unpack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zeros are at signs") << QByteArray(3, '\0') << 3 << "@@@@";
        QTest::newRow("ABC and a space") << QByteArray("\x04\x20\xE0", 3) << 3 << "ABC ";
        // Codes 0x1B..0x1E then 0x1F, 0x20, 0x3F, 0x30 in two groups.
        QTest::newRow("brackets and underscore")
            << QByteArray("\x6D\xC7\x5E\x7E\x0F\xF0", 6) << 6 << "[\\]^_ ?0";
        QTest::newRow("short input counts as zeros") << QByteArray("\x04", 1) << 3 << "A@@@";
        QTest::newRow("incomplete group") << QByteArray("\x04\x20\xE0\x04", 4) << 4 << "ABC A@@@";
    }

    void unpack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(Tab::unpackAscii(bytes, count), text);
    }

    void pack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("AB in 6 bytes") << "AB" << 6 << QByteArray("\x04\x28\x20\x82\x08\x20", 6);
        QTest::newRow("longer than room") << "ABCDEFGH" << 3 << QByteArray("\x04\x20\xC4", 3);
        QTest::newRow("empty is spaces") << "" << 3 << QByteArray("\x82\x08\x20", 3);
    }

    void pack()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Tab::packAscii(text, count), bytes);
        // Packing keeps what unpacking shows, up to the room the bytes have.
        QCOMPARE(Tab::unpackAscii(bytes, count), text.left(count / 3 * 4).leftJustified(count / 3 * 4, ' '));
    }

    void tabTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::newRow("search") << QStringLiteral("HART поиск\nприборов") << QStringLiteral("Поиск приборов");
        QTest::newRow("parameters") << QStringLiteral("HART\nпараметры") << QStringLiteral("Параметры");
        QTest::newRow("lower-case hart stays") << QStringLiteral("hart\nx") << QStringLiteral("Hart x");
        QTest::newRow("only HART") << QStringLiteral("HART") << QString();
    }

    void tabTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, caption);
        Tab page(title, &m_host);
        QCOMPARE(page.tabTitle(), caption);
    }

    // Title-bar buttons line up from the right: columns 20, 18, 16, 14 with the
    // 2-pixel spacers between them.
    void titleBarButtonColumns()
    {
        TitledPage page(QStringLiteral("HART\nпараметры"), &m_host);
        page.buildPage();
        QList<HButton *> buttons;
        for (int i = 0; i < 4; ++i)
            buttons.append(page.addTitleBarButton(uchar(i + 1), QStringLiteral("Кнопка"), 80));
        QGridLayout *grid = page.titleLayout();
        for (int i = 0; i < 4; ++i) {
            const int index = grid->indexOf(buttons.at(i));
            int row, column, rs, cs;
            grid->getItemPosition(index, &row, &column, &rs, &cs);
            QCOMPARE(column, 20 - 2 * i);
            QCOMPARE(buttons.at(i)->id(), uchar(i + 1));
            QVERIFY(grid->itemAtPosition(0, 19 - 2 * i)->spacerItem());
        }
        QCOMPARE(TabLayoutState::instance()->titleColumn, 12);
    }

    void titleBarButtonsReachTheReceiver()
    {
        TitledPage page(QStringLiteral("HART\nпараметры"), &m_host);
        QSignalSpy spy(&page, &Tab::signalDisplay);
        page.setReceiver(&page, QStringLiteral("2signalDisplay()"));
        page.buildPage();
        page.addTitleBarButton(3, QStringLiteral("Читать"), -1)->click();
        QCOMPARE(spy.count(), 1);
    }

    // With a side list and a title bar the list takes 266 pixels on the left.
    void geometryWithSideList()
    {
        TitledPage page(QStringLiteral("HART поиск\nприборов"), &m_host);
        page.resize(800, 400);
        page.buildPage();
        QStringListModel devices;
        QListView *list = page.createDeviceList(&devices);
        QVERIFY(list);
        QVERIFY(!page.createDeviceList(&devices));
        QCOMPARE(list->model(), &devices);
        QCOMPARE(list->focusPolicy(), Qt::ClickFocus);
        const int top = UiMetrics::instance()->titleBarHeight;
        QCOMPARE(list->geometry(), QRect(0, top, 266, 400 - top));
        QCOMPARE(page.contentWidget()->geometry(), QRect(266, top, 534, 400 - top));
        QCOMPARE(page.titleBar()->size(), QSize(800, top));
    }

    // A button that gets the focus below the visible part scrolls into view.
    void focusScrollsIntoView()
    {
        class ScrollPage : public Tab {
        public:
            using Tab::Tab;
            void buildPage() override
            {
                createScrollArea();
                for (int i = 0; i < 30; ++i)
                    buttons.append(addContentButton(uchar(i), QStringLiteral("Строка %1").arg(i)));
                Tab::buildPage();
            }
            QList<HButton *> buttons;
        };
        ScrollPage page(QStringLiteral("HART"), nullptr);
        page.resize(400, 300);
        {
            // Qt keeps the kinetic-scroll recogniser it makes until the process ends.
            LeakCheckPause pause;
            page.buildPage();
        }
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar *bar = page.scrollArea()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.buttons.last()->setFocus();
        QTRY_COMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->maximum() > 0);
    }

    // Parameter rows come from the registered row class, land in the content grid
    // and are wired to the page's receiver and, on a scrolled page, to its scrolling.
    void parameterFields()
    {
        class Page : public Tab {
        public:
            using Tab::Tab;
            void buildPage() override
            {
                createScrollArea();
                Tab::buildPage();
            }
        };
        Page page(QStringLiteral("HART"), &m_host);
        {
            LeakCheckPause pause;
            page.buildPage();
        }
        ParameterString text(QStringLiteral("Тег:"), 8, HParameter::OwnName);
        QVERIFY(!page.addParameterField(&text));

        Tab::setParameterFieldFactory(
            [](HParameter *p, QWidget *parent) { return new FieldRow(p->name(), parent); });
        QSignalSpy display(&page, &Tab::signalDisplay);
        page.setReceiver(&page, QStringLiteral("2signalDisplay()"));
        auto *appended = static_cast<FieldRow *>(page.addParameterField(&text));
        QVERIFY(appended);
        QCOMPARE(appended->caption, QStringLiteral("Тег:"));
        QCOMPARE(appended->parentWidget(), page.contentWidget());
        auto *placed = static_cast<FieldRow *>(page.addParameterField(&text, 4, 1));
        int row, column, rowSpan, columnSpan;
        page.contentLayout()->getItemPosition(page.contentLayout()->indexOf(placed), &row, &column, &rowSpan,
                                              &columnSpan);
        QCOMPARE(QPoint(row, column), QPoint(4, 1));
        emit appended->signalChanged();
        QCOMPARE(display.count(), 1);
        QVERIFY(QObject::disconnect(appended, SIGNAL(focusSignal()), &page, SLOT(updateScrollAreaFocus())));
        // A device chosen: no row keeps the user's edit; a row's parameter deleted
        // meanwhile is passed over.
        {
            ParameterString gone(QStringLiteral("Дескриптор:"), 16, HParameter::OwnName);
            page.addParameterField(&gone);
            gone.markEdited();
        }
        text.markEdited();
        page.clearEdits();
        QVERIFY(!text.isEdited());
        Tab::setParameterFieldFactory(nullptr);
    }

    // The tab bar reports its current page: once for a change of tab and once more
    // at the end of a selection; unknown ids change nothing.
    void tabBarReports()
    {
        HTabBar bar;
        QSignalSpy checked(&bar, &HTabBar::signalChecked);
        bar.addPage(10, QStringLiteral("Поиск приборов"));
        QCOMPARE(checked.count(), 1);
        bar.addPage(12, QStringLiteral("Параметры"));
        checked.clear();
        bar.setCurrentPage(12);
        QCOMPARE(checked.count(), 2);
        QCOMPARE(checked.last().first().toInt(), 12);
        bar.setCurrentPage(12);
        QCOMPARE(checked.count(), 3);
        bar.setCurrentPage(13);
        QCOMPARE(checked.count(), 3);
        QCOMPARE(bar.currentPage(), 12);
    }

    void enableFlags()
    {
        Tab page(QStringLiteral("HART"), &m_host);
        page.setEnabledByNavigation(false);
        QVERIFY(!page.isEnabled());
        page.setEnabledByMain(true);
        QVERIFY(!page.isEnabled());
        page.setEnabledByNavigation(true);
        QVERIFY(page.isEnabled());
        page.setEnabledByMain(false);
        QVERIFY(!page.isEnabled());
    }

    // Locking twice opens one overlay; unlocking without a lock does nothing.
    void exchangeLockOpensOneOverlay()
    {
        Tab::setExchangeLocked(false);
        QCOMPARE(ScreenLocker::visibleCount(), 0);
        Tab::setExchangeLocked(true);
        Tab::setExchangeLocked(true);
        QCOMPARE(ScreenLocker::visibleCount(), 1);
        auto overlays = m_host.findChildren<ScreenLockerProgress *>();
        QCOMPARE(overlays.size(), 1);
        QCOMPARE(overlays.first()->text(), QStringLiteral("Идет обмен..."));
        Tab::setExchangeLocked(false);
        QCOMPARE(ScreenLocker::visibleCount(), 0);
    }

    // A lock no answer releases is released after the engine's worst case, and the
    // user is told; a result in between keeps the lock.
    void watchdogReleasesAForgottenLock()
    {
        QCOMPARE(Tab::exchangeWatchdogMs(), 2 * 5000 + 1000 + 5000);
        QElapsedTimer elapsed;
        elapsed.start();
        Tab::setExchangeLocked(true);
        QTest::qWait(300);
        Tab::exchangeAlive();
        QVERIFY(Tab::isExchangeLocked());
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), 20000);
        // Two link waits of at least their floor each.
        QVERIFY(elapsed.elapsed() >= 2 * Timing::linkMs(5000));
        QCOMPARE(ScreenLocker::visibleCount(), 1);
        auto boxes = m_host.findChildren<MessageBox *>();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->text(), QStringLiteral("Ошибка при передаче данных!"));
        boxes.first()->setShown(false);
    }

    // A nested entry (from a modal loop or a direct answer) is refused instead of
    // waiting for the entry that is still running in the same thread.
    void pageGuardRefusesReentry()
    {
        PageGuard guard;
        int inner = 0;
        {
            PageGuard::Entry outer(guard);
            QVERIFY(outer);
            QVERIFY(guard.isHeld());
            PageGuard::Entry nested(guard);
            QVERIFY(!nested);
            if (nested)
                ++inner;
        }
        QVERIFY(!guard.isHeld());
        PageGuard::Entry again(guard);
        QVERIFY(again);
        QCOMPARE(inner, 0);
    }

    // The separator of the header strip lies on its last pixel row, the status bar's
    // on its first.
    void stripSeparators()
    {
        NavigationBar bar;
        bar.resize(100, 20);
        PaletteHelper::instance()->setColors(&bar, Qt::white, Qt::black);
        UiPalette::instance()->linePen = QPen(Qt::black, 1);
        QImage image = bar.grab().toImage();
        QCOMPARE(QColor(image.pixel(50, 19)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(50, 18)), QColor(Qt::white));
        StatusBar status;
        status.resize(100, 10);
        UiPalette::instance()->statusBackground = Qt::white;
        image = status.grab().toImage();
        QCOMPARE(QColor(image.pixel(50, 0)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(50, 1)), QColor(Qt::white));
        UiPalette::fill();
    }
};

QTEST_MAIN(TstTab)
#include "tst_tab.moc"

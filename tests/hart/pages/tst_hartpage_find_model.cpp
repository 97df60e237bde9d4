// The found-device list, HART packed ASCII as the information page packs its texts,
// and the honeycomb menu page with its layout functions.

#include "framework/Timing.h"
#include "hart/pages/ModelDevices.h"
#include "hart/pages/PageRegistration.h"
#include "hart/pages/TabHart.h"
#include "hart/ui/Tab.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "hart/ui/kit/UiStyle.h"

#include <QSignalSpy>
#include <QtTest>

using namespace NavuHart;

class TstHartPageFindModel : public QObject {
    Q_OBJECT

    QWidget m_host;

    static ModelDevices *devices() { return ModelDevices::instance(); }

    static void fill(int count)
    {
        devices()->clear();
        for (int i = 0; i < count; ++i)
            devices()->addDevice(QStringLiteral("dev %1").arg(i), i,
                                 QStringLiteral("0x12%1").arg(i, 2, 10, QChar('0')));
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        UiMetrics::init();
        UiPalette::fill();
        UiIcons::init();
        GlobalTexts::create();
        TabLayoutState::create();
        ScreenLocker::setHost(&m_host, nullptr);
        MessageHandler::create(&m_host);
        ProgressHandler::create(&m_host);
        TabHandler::create(&m_host);
        ModelDevices::create(&m_host);
        registerPages();
    }

    void createdOnce()
    {
        ModelDevices *first = devices();
        ModelDevices::create(&m_host);
        QCOMPARE(devices(), first);
    }

    // Sixteen rows at most: a seventeenth changes nothing, not even the modified flag.
    void sixteenRowsAtMost()
    {
        fill(16);
        QCOMPARE(devices()->rowCount(), 16);
        devices()->setModified(false);
        QSignalSpy resets(devices(), &QAbstractItemModel::modelReset);
        devices()->addDevice(QStringLiteral("late"), 3, QStringLiteral("0x0001"));
        QCOMPARE(devices()->rowCount(), 16);
        QVERIFY(!devices()->isModified());
        QCOMPARE(resets.count(), 0);
        devices()->clear();
        QCOMPARE(devices()->rowCount(), 0);
        QVERIFY(devices()->isModified());
    }

    void roles()
    {
        fill(0);
        devices()->addDevice(QStringLiteral("PX 0612/M3-H"), 3, QStringLiteral("0xE4D5"));
        const QModelIndex row = devices()->index(0);
        QCOMPARE(devices()->data(row, Qt::DisplayRole), QVariant(QString()));
        QCOMPARE(devices()->data(row, Qt::SizeHintRole).toSize(), QSize(0, UiMetrics::instance()->rowHeight));
        QCOMPARE(devices()->data(row, Qt::UserRole), QVariant(false));
        QCOMPARE(devices()->data(row, Qt::UserRole + 1), QVariant(QStringLiteral("PX 0612/M3-H")));
        QCOMPARE(devices()->data(row, Qt::UserRole + 2), QVariant(QStringLiteral("3")));
        QCOMPARE(devices()->data(row, Qt::UserRole + 3), QVariant(QStringLiteral("0xE4D5")));
        QVERIFY(!devices()->data(row, Qt::UserRole + 4).isValid());
        QVERIFY(!devices()->data(devices()->index(1), Qt::UserRole + 1).isValid());
        QVERIFY(!devices()->headerData(0, Qt::Horizontal).isValid());
        QCOMPARE(devices()->columnCount(), 1);
    }

    void selection_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::newRow("below") << -1 << -1;
        QTest::newRow("past the end") << 3 << -1;
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 2 << 2;
    }

    void selection()
    {
        QFETCH(int, row);
        QFETCH(int, selected);
        fill(3);
        devices()->select(row);
        QCOMPARE(devices()->hasSelectedDevice(), selected >= 0);
        const DeviceItem item = devices()->selectedDevice();
        QCOMPARE(int(item.address), selected >= 0 ? selected : 255);
        QCOMPARE(item.selected, selected >= 0);
        int marked = 0;
        for (int i = 0; i < 3; ++i)
            marked += devices()->data(devices()->index(i), Qt::UserRole).toBool() ? 1 : 0;
        QCOMPARE(marked, selected >= 0 ? 1 : 0);
        // Another row moves the mark; clearing drops it.
        devices()->select(1);
        QCOMPARE(devices()->selectedDevice().address, uchar(1));
        devices()->clear();
        QVERIFY(!devices()->hasSelectedDevice());
    }

    // Packed ASCII by character: six bits of each character, letters upper-cased,
    // anything the set cannot carry as '?'. Expected bytes from the HART rule by hand.
    void packAscii_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("tag") << "PT-101A" << 6 << QByteArray::fromHex("414b71c31060");
        QTest::newRow("lower case is upper-cased") << "pt-101a" << 6 << QByteArray::fromHex("414b71c31060");
        QTest::newRow("descriptor") << "LINE 4 FLOW" << 12 << QByteArray::fromHex("30938583480630f5e0820820");
        // A Cyrillic letter is two UTF-8 bytes: it may not shift the characters after it.
        QTest::newRow("cyrillic is one character")
            << QString::fromUtf8("ЖAB") << 6 << QByteArray::fromHex("fc10a0820820");
        QTest::newRow("question mark") << "?" << 3 << QByteArray::fromHex("fe0820");
    }

    void packAscii()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Tab::packAscii(text, count).toHex(), bytes.toHex());
    }

    void cyrillicKeepsTheRest()
    {
        // Before packing by character, the second byte of "Ж" took the place of 'A'.
        QCOMPARE(Tab::unpackAscii(Tab::packAscii(QString::fromUtf8("ЖAB"), 6), 6),
                 QStringLiteral("?AB     "));
    }

    // Seven hexagons on a page 800 wide, four in the first row and three offset by
    // half a button in the second; the honeycomb is centred on the first button.
    void menuLayout()
    {
        devices()->clear();
        TabHart menu(nullptr);
        menu.resize(800, 430);
        menu.buildPage();
        const int xs[7] = {26, 216, 406, 596, 121, 311, 501};
        const int ys[7] = {0, 0, 0, 0, 165, 165, 165};
        const uchar ids[7] = {10, 11, 12, 14, 13, 15, 16};
        for (int i = 0; i < 7; ++i) {
            HButtonHexagon *button = menu.button(i);
            QVERIFY(button);
            QCOMPARE(button->pos(), QPoint(xs[i], ys[i]));
            QCOMPARE(button->size(), QSize(190, 220));
            QCOMPARE(button->id(), ids[i]);
        }
        QVERIFY(menu.backgroundHexagon());
        QCOMPARE(menu.backgroundHexagon()->centre(), QPoint(121, 110));
        QCOMPARE(menu.button(0)->text(), QStringLiteral("HART поиск\nприборов"));
        const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            menu.grab().save(dir + QStringLiteral("/menu.png"));
    }

    // Only the search hexagon works until a device is chosen; before the page is
    // built nothing happens, and a later build reads the selection again.
    void menuFollowsTheSelection()
    {
        devices()->clear();
        TabHart menu(nullptr);
        menu.setMenuEnabled(true);
        menu.resize(800, 430);
        menu.buildPage();
        QVERIFY(menu.button(0)->isEnabled());
        for (int i = 1; i < 7; ++i)
            QVERIFY(!menu.button(i)->isEnabled());
        menu.setMenuEnabled(true);
        for (int i = 1; i < 7; ++i)
            QVERIFY(menu.button(i)->isEnabled());

        fill(2);
        devices()->select(1);
        TabHart chosen(nullptr);
        chosen.resize(800, 430);
        chosen.buildPage();
        for (int i = 0; i < 7; ++i)
            QVERIFY(chosen.button(i)->isEnabled());
        devices()->clear();
    }

    // Pressing a hexagon opens the page of its id through the page registry.
    void hexagonOpensItsPage()
    {
        TabHandler *tabs = TabHandler::instance();
        tabs->openPage(Tab::PageMenu);
        auto *menu = dynamic_cast<TabHart *>(tabs->page(Tab::PageMenu));
        QVERIFY(menu);
        menu->setMenuEnabled(true);
        menu->button(5)->click();
        QVERIFY(tabs->page(Tab::PageAnyCommand));
        QCOMPARE(tabs->openPageIds().last(), int(Tab::PageAnyCommand));
    }
};

QTEST_MAIN(TstHartPageFindModel)
#include "tst_hartpage_find_model.moc"

// Icon set and style set: icon sizes from the font, the icon files rendered
// beside the programs, missing and broken files, colours and heights.
#include "framework/HHeaderViewCheck.h"
#include "framework/HTableView.h"
#include "framework/IconSet.h"
#include "framework/MainWindowHooks.h"
#include "framework/StyleSet.h"

#include "OffscreenLeaks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Base names without an extension, seventeen in all; the test of the rendered files adds ".png"
// itself.
const QStringList iconFiles = {"iconConnect",  "iconDisconnect", "iconUpdate", "iconSave",    "iconOpen",
                               "iconQuit",     "iconRead",       "iconWrite",  "iconStart",   "iconStop",
                               "iconRemove",   "iconExcel",      "iconZoomIn", "iconZoomOut", "iconZoomDef",
                               "iconMoveLeft", "iconMoveRight"};

// Returns addresses of the set's own members, not copies, so a later load() shows through the same
// list and an entry can be told apart by its address. iconCross and iconMenu are left out, since
// they are painted rather than read from a file.
QList<QIcon *> fileIcons(IconSet *s)
{
    return {&s->iconConnect,  &s->iconDisconnect, &s->iconUpdate, &s->iconSave,    &s->iconOpen,
            &s->iconQuit,     &s->iconRead,       &s->iconWrite,  &s->iconStart,   &s->iconStop,
            &s->iconRemove,   &s->iconExcel,      &s->iconZoomIn, &s->iconZoomOut, &s->iconZoomDef,
            &s->iconMoveLeft, &s->iconMoveRight};
}

// A font whose metrics height is exactly h, or a default font when none is found.
QFont fontOfHeight(int h, bool *found)
{
    QFont f = QApplication::font();
    // Tries 1 to 59 pixels and takes the smallest size that fits. After a search without a match
    // the font still has the last size tried, so a caller that needs the exact height must look at
    // found.
    for (int px = 1; px < 60; ++px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).height() == h) {
            *found = true;
            return f;
        }
    }
    *found = false;
    return f;
}
} // namespace

// QtTest runs the slots in the order they are declared, in one process, and they share the IconSet
// and StyleSet instances. styleSet() must run before anything creates the style set, and
// windows10HeaderStyle() uses the instance that styleSet() made.
class TestIcons : public QObject {
    Q_OBJECT

private slots:
    void renderedFilesBesideThePrograms()
    {
        const QDir images(QStringLiteral(NAVU_BIN_DIR "/images"));
        for (const QString &name : iconFiles) {
            QImageReader reader(images.filePath(name + ".png"));
            // A missing file gives an empty format, so it already fails here.
            QCOMPARE(reader.format(), QByteArray("png"));
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(name));
            QCOMPARE(image.size(), QSize(64, 64));
            // Something is drawn: not every pixel transparent.
            bool drawn = false;
            // Both loop conditions test drawn, so the search stops at the first pixel that is not
            // fully transparent.
            for (int y = 0; y < image.height() && !drawn; ++y)
                for (int x = 0; x < image.width() && !drawn; ++x)
                    drawn = qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(drawn, qPrintable(name));
        }
    }

    // The expected sides fit one and a half times the font height, rounded down, but not below 19:
    // 12 gives 18 and is raised to 19, 15 gives 22.5 and becomes 22, 22 gives 33.
    void iconSide_data()
    {
        QTest::addColumn<int>("fontHeight");
        QTest::addColumn<int>("side");
        QTest::newRow("height 12 raised to 19") << 12 << 19;
        QTest::newRow("height 15") << 15 << 22;
        QTest::newRow("height 22") << 22 << 33;
    }
    void iconSide()
    {
        QFETCH(int, fontHeight);
        QFETCH(int, side);
        bool found = false;
        const QFont font = fontOfHeight(fontHeight, &found);
        if (!found)
            QSKIP("no font of that height here");
        const QFont old = QApplication::font();
        QApplication::setFont(font);
        IconSet *set = IconSet::instance();
        set->load();
        // The old font comes back before the first check, because a failing QCOMPARE returns at
        // once and would leave the changed font to the later tests.
        QApplication::setFont(old);
        QCOMPARE(set->iconSize, QSize(side, side));
        for (QIcon *icon : fileIcons(set)) {
            QVERIFY(!icon->isNull());
            // value(0) gives an invalid size for an empty list instead of reading past its end, so
            // an icon without sizes fails the comparison.
            QCOMPARE(icon->availableSizes().value(0), QSize(side, side));
        }
        QVERIFY(!set->iconCross.isNull());
        QVERIFY(!set->iconMenu.isNull());
    }

    void missingAndBrokenFiles()
    {
        // The folder gets one file that is no picture and one good file; the other fifteen names
        // are missing.
        QTemporaryDir dir;
        QFile broken(dir.filePath("iconSave.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        // Closing writes out the buffered bytes, so load() finds them on disk.
        broken.close();
        QVERIFY(
            QFile::copy(QStringLiteral(NAVU_BIN_DIR "/images/iconStop.png"), dir.filePath("iconStop.png")));
        IconSet *set = IconSet::instance();
        set->load(dir.path() + "/");
        // The expected isNull() is true for sixteen icons and false for iconStop alone: a broken
        // file leaves an empty icon just as a missing one does.
        for (QIcon *icon : fileIcons(set))
            QCOMPARE(icon->isNull(), icon != &set->iconStop);
        // The painted icons do not need the folder.
        QVERIFY(!set->iconCross.isNull());
        QVERIFY(!set->iconMenu.isNull());
        // An icon can be non-null and still be blank, so its pixels are searched as well.
        const QImage cross = set->iconCross.pixmap(set->iconSize).toImage();
        bool drawn = false;
        for (int y = 0; y < cross.height() && !drawn; ++y)
            for (int x = 0; x < cross.width() && !drawn; ++x)
                drawn = qAlpha(cross.pixel(x, y)) > 0;
        QVERIFY(drawn);
        // The set is shared, so it is loaded again from its default folder for whatever runs next.
        set->load();
    }

    // The style set takes its metrics from the main window's font (a tiny one).
    void styleSet()
    {
        QVERIFY(!StyleSet::instance());
        bool found = false;
        // Height 4 is chosen to lie below the floor of 5 that the checks further down rely on.
        const QFont font = fontOfHeight(4, &found);
        QWidget window;
        window.setFont(font);
        MainWindowHooks::registerWindow(&window);
        StyleSet::create();
        // The window is a local object, so it is unregistered as soon as create() has run and no
        // pointer to it outlives the test.
        MainWindowHooks::registerWindow(nullptr);
        StyleSet *s = StyleSet::instance();
        QVERIFY(s);
        StyleSet::create();
        // A second create() keeps the existing object, so pointers taken earlier stay valid.
        QCOMPARE(StyleSet::instance(), s);
        const int h = s->fontMetrics()->height();
        // This holds even when no font of height 4 was found, as both sides then measure the same
        // substitute font.
        QCOMPARE(h, QFontMetrics(font).height());
        // A height below 5 counts as 5.
        if (found) {
            QCOMPARE(s->controlHeight, 12);
            QCOMPARE(s->compactHeight, 9);
        }
        QCOMPARE(s->headerHeight, 30);
        QCOMPARE(s->formatReceived, QStringLiteral("<font color=\"red\">%1</font>"));
        QCOMPARE(s->formatSent, QStringLiteral("<font color=\"blue\">%1</font>"));
        QCOMPARE(s->formatInfo, QStringLiteral("<font color=#4c565e>%1</font>"));
        QCOMPARE(s->colorReadOnlyText, QColor(0xed, 0xf1, 0xeb));
        QCOMPARE(s->colorReadOnly, QColor(0xf7, 0xf7, 0xe6));
        QCOMPARE(s->colorHighlight, QColor(0xec, 0xfe, 0xe2));
        QCOMPARE(s->colorBackground4, QColor(0xe0, 0xf4, 0xfc));
        QCOMPARE(s->colorBackground5, QColor(245, 250, 187).lighter(125));
        QCOMPARE(s->colorAttention, QColor(255, 163, 26));
        // The vectors are compared item by item, so the order of the pens is checked as well as
        // their colours.
        const QVector<QColor> pens{QColor(0xd6, 0x32, 0x22), QColor(0x10, 0x5f, 0xff),
                                   QColor(0, 128, 0),        QColor(52, 235, 207),
                                   QColor(209, 242, 90),     QColor(0x54, 0xbd, 0x35),
                                   QColor(0xf1, 0x5b, 0x29), QColor(0x03, 0xfc, 0x56),
                                   QColor(0xa1, 0x03, 0xfc), QColor(0, 0, 0)};
        QCOMPARE(s->graphColors, pens);
    }

    // Not Windows 10 here: native headers; switched on, the sheet applies.
    void windows10HeaderStyle()
    {
        StyleSet *s = StyleSet::instance();
        QVERIFY(!StyleSet::runsOnWindows10());
        QVERIFY(!s->windows10);
        QVERIFY(s->headerStyleSheet.isEmpty());
        // The header is checked on views built before and after the switch; a view built earlier
        // is not expected to change.
        HTableView plain;
        QVERIFY(plain.horizontalHeader()->styleSheet().isEmpty());
        s->setWindows10(true);
        const QString sheet = QStringLiteral(
            "QHeaderView::section {border-top: 0px solid #D8D8D8;border-left: 0px solid "
            "#D8D8D8;border-right: 1px "
            "solid #D8D8D8;border-bottom: 1px solid #D8D8D8;background-color:white;padding:2px;}");
        QCOMPARE(s->headerStyleSheet, sheet);
        HTableView styled;
        QCOMPARE(styled.horizontalHeader()->styleSheet(), sheet);
        QCOMPARE(styled.verticalHeader()->styleSheet(), sheet);
        HHeaderViewCheck header(Qt::Horizontal);
        QCOMPARE(header.styleSheet(), sheet);
        // The style set outlives this test, so the switch is turned back, which must also empty
        // the sheet.
        s->setWindows10(false);
        QVERIFY(s->headerStyleSheet.isEmpty());
    }
};

// Fonts, pixmaps and widgets need a full QApplication, which this macro creates before the tests
// run.
QTEST_MAIN(TestIcons)
#include "tst_icons.moc"

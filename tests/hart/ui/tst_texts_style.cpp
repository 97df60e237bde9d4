// The configurator's texts dictionary (captions, units, enumeration lists, number
// and duration texts in the Russian locale) and its style tables.

#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/UiStyle.h"

#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QtTest>

using namespace NavuHart;

class TstTextsStyle : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so the tests below can take the instance without creating
    // it themselves.
    void initTestCase() { GlobalTexts::create(); }

    void captionsAndUnits()
    {
        const GlobalTexts *t = GlobalTexts::instance();
        QVERIFY(t);
        QCOMPARE(t->captionOk, QStringLiteral("Ок"));
        QCOMPARE(t->captionCancel, QStringLiteral("Отмена"));
        QCOMPARE(t->captionTrim, QStringLiteral("Подстроить"));
        QCOMPARE(t->unitSecond, QStringLiteral("Сек."));
        // The unit must be the single character U+2103, not a degree sign followed by a letter C.
        QCOMPARE(t->unitCelsius.size(), 1);
        QCOMPARE(t->unitCelsius.at(0).unicode(), ushort(0x2103));
        QCOMPARE(t->timeFormat, QStringLiteral("hh:mm:ss"));
        QCOMPARE(t->dateTimeFormat, QStringLiteral("yyyy.MM.dd hh:mm:ss"));
        QVERIFY(t->emptyText.isEmpty());
    }

    // Each row names a list, its full length and one code with its text. The names must match the
    // keys of the table in lists().
    void lists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("off/on") << "offOn" << 2 << 1 << QStringLiteral("ВКЛ");
        QTest::newRow("alarm level extended")
            << "alarmLevelExtended" << 5 << 242 << QStringLiteral("Удержание");
        QTest::newRow("hold type, as written")
            << "holdType" << 4 << 2 << QStringLiteral("Удерживать затем Высоккий");
        QTest::newRow("reed zero") << "reedZero" << 3 << 227 << QStringLiteral("не определено");
        QTest::newRow("discrete output parameter") << "doParameter" << 10 << 7 << QStringLiteral("P / SP /T");
        QTest::newRow("namur") << "namur" << 2 << 0 << QStringLiteral("Standart");
        QTest::newRow("data source") << "dataSource" << 2 << 1 << QStringLiteral("Ручной ввод");
    }

    void lists()
    {
        QFETCH(QString, list);
        QFETCH(int, count);
        QFETCH(int, code);
        QFETCH(QString, text);
        const GlobalTexts *t = GlobalTexts::instance();
        // Maps the row's name to the list inside the shared instance; only pointers are held, so
        // no list is copied.
        const QHash<QString, const QList<EnumItem> *> lists = {
            {"offOn", &t->offOnList},
            {"alarmLevelExtended", &t->alarmLevelExtendedList},
            {"holdType", &t->holdTypeList},
            {"reedZero", &t->reedZeroList},
            {"doParameter", &t->doParameterList},
            {"namur", &t->namurList},
            {"dataSource", &t->dataSourceList}};
        // An unknown name gives a null pointer, and the check below ends the row before it is
        // dereferenced.
        const QList<EnumItem> *items = lists.value(list);
        QVERIFY(items);
        QCOMPARE(items->size(), count);
        // Without this flag a list that lacks the code would pass, since the loop would compare
        // nothing.
        bool found = false;
        for (const EnumItem &item : *items) {
            if (item.code == code) {
                QCOMPARE(item.text, text);
                found = true;
            }
        }
        QVERIFY(found);
    }

    // A second create must keep the same object, so pointers taken earlier stay valid, and must
    // not fill the lists again: offOnList stays at 2 items, not 4.
    void createTwiceKeepsTheLists()
    {
        GlobalTexts *before = GlobalTexts::instance();
        GlobalTexts::create();
        QCOMPARE(GlobalTexts::instance(), before);
        QCOMPARE(before->offOnList.size(), 2);
    }

    // The decimals are an upper limit: 2.5 with 3 decimals is 2,500 and loses its trailing zeros
    // to give 2,5, while 3,00 loses the comma too. Zeros of the whole part stay, so 100 with 0
    // decimals remains 100.
    void formatTrimmed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.5/3") << 2.5 << 3 << "2,5";
        QTest::newRow("3.0/2") << 3.0 << 2 << "3";
        QTest::newRow("100/0") << 100.0 << 0 << "100";
        QTest::newRow("0/1") << 0.0 << 1 << "0";
        QTest::newRow("-1.250/3") << -1.25 << 3 << "-1,25";
    }

    void formatTrimmed()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(NavuHart::formatTrimmed(value, decimals), text);
    }

    // Parts that are zero are left out, except that a zero time still shows its seconds, and each
    // part is followed by two spaces. Seconds are rounded without a carry: 59.6 s gives 60
    // seconds, not one minute. An invalid time gives a dash.
    void durationText_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << QTime(0, 0, 0) << QStringLiteral("0 сек  ");
        QTest::newRow("one hour") << QTime(1, 0, 0) << QStringLiteral("1 час  ");
        QTest::newRow("2:30") << QTime(0, 2, 30) << QStringLiteral("2 мин  30 сек  ");
        QTest::newRow("59.6 s rounds") << QTime(0, 0, 59, 600) << QStringLiteral("60 сек  ");
        QTest::newRow("invalid") << QTime() << QStringLiteral("-");
    }

    void durationText()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        QCOMPARE(NavuHart::durationText(time), text);
    }

    void metricsFollowTheFont()
    {
        UiMetrics::init();
        const UiMetrics *m = UiMetrics::instance();
        // The expected sizes are derived from the height of font 0, so the test holds with
        // whatever font the machine supplies. With a height of 16 the tab bar is 26 high, a row
        // 37, and the content gets 480 - 26 = 454.
        const int f = QFontMetrics(UiFonts::instance()[0]).height();
        QCOMPARE(m->tabBarHeight, f + 10);
        QCOMPARE(m->rowHeight, 2 * f + 5);
        QCOMPARE(m->titleBarHeight, 2 * f + 5);
        QCOMPARE(m->screenSize, QSize(800, 480));
        QCOMPARE(m->contentSize, QSize(800, 480 - f - 10));
        QCOMPARE(m->contentPos, QPoint(0, f + 10));
        // The status bar starts at the lower edge of the screen with no height, so it takes
        // nothing from the content.
        QCOMPARE(m->statusBarPos, QPoint(0, 480));
        QCOMPARE(m->statusBarSize, QSize(800, 0));
    }

    void fontFolders()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        // ignoreMessage has to come before the call that warns; it also makes the test fail if the
        // warning never appears. The folder is still empty here, which gives the first of the two
        // warnings.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Fonts not found at ") + folder));
        UiFonts::loadFonts(folder);
        QFile notAFont(folder + QStringLiteral("readme.txt"));
        QVERIFY(notAFont.open(QIODevice::WriteOnly));
        notAFont.write("text");
        // Closing flushes the text to disk before loadFonts looks at the file.
        notAFont.close();
        QTest::ignoreMessage(QtWarningMsg, "Fail to load font readme.txt");
        UiFonts::loadFonts(folder);
    }

    void paletteAndModes()
    {
        UiPalette::fill();
        const UiPalette *p = UiPalette::instance();
        QCOMPARE(p->lockerShade, QColor(0, 0, 0, 70));
        QCOMPARE(p->accent, QColor(255, 153, 0));
        QCOMPARE(p->background, QColor(Qt::white));
        // The coloured modes need a real colour for their title bars.
        QVERIFY(p->pageColour.isValid());
        // Only modes 4 and 5 count as coloured.
        for (int mode = 0; mode <= 5; ++mode) {
            UiPalette::setMode(mode);
            QCOMPARE(UiPalette::isColoured(), mode >= 4);
        }
        // The palette is shared, so the loop's last mode, 5, would otherwise stay set.
        UiPalette::setMode(1);
        // 25 is the percentage of the first colour: 255 * 25 / 100 = 63.75, cut to 63.
        QCOMPARE(PaletteHelper::instance()->blend(Qt::white, Qt::black, 25), QColor(63, 63, 63));
        for (const QIcon &icon : UiIcons::instance()->icons)
            QVERIFY(icon.isNull());
    }
};

// Font metrics need a GUI application object, which this macro creates before the tests run.
QTEST_MAIN(TstTextsStyle)
#include "tst_texts_style.moc"

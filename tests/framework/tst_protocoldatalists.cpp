/*
 * Checks what the lists of ProtocolDataLists hold at the start, how they are written to the
 * [VERIFICATION] group of an ini file, and what reading that group back does to them. The expected
 * texts sit in constants, and listOf() turns the key of a data row into the live list. The lists
 * belong to one process-wide instance, so the check of the starting values has to run before the
 * tests that change them, and those call resetLists() first. Saving and loading go through the
 * same exchangeSettings(); whether the store was opened for writing or reading decides the
 * direction.
 */
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/GlobalTexts.h"
#include "framework/ProtocolDataLists.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A file that cannot be opened gives a marker text, so a comparison shows the difference between a
// missing file and an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Truncate drops older contents, and a write that takes fewer bytes than given counts as a
// failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Needs the instance to exist already. A key that matches none of the comparisons ends at
// dataProtocolFilter.
StringEnumList *listOf(const QString &key)
{
    ProtocolDataLists *d = ProtocolDataLists::instance();
    if (key == QLatin1String("dataUnits"))
        return d->dataUnits;
    if (key == QLatin1String("dataUnitsPressure"))
        return d->dataUnitsPressure;
    if (key == QLatin1String("dataVrDeviceType"))
        return d->dataVrDeviceType;
    if (key == QLatin1String("dataVrDeviceName"))
        return d->dataVrDeviceName;
    return d->dataProtocolFilter;
}

// 17 texts, the number that savedForm() and exchangeCounts() spell out. Adding a unit means
// changing those numbers too.
const QStringList kUnits{"°C",     "мА",       "мВ",  "В",   "Ом",    "%",       "кПа", "МПа", "кгс/см²",
                         "кгс/м²", "мм.рт.ст", "бар", "psi", "куб.м", "куб.м/ч", "л/ч", "л/с"};
// 13 texts, the count savedForm() expects. Some units are spelled differently from kUnits ("мм рт.
// ст." against "мм.рт.ст"), and the texts are compared exactly.
const QStringList kPressure{"Па",          "кПа",        "МПа",     "гПа",    "бар", "мбар", "мм рт. ст.",
                            "мм вод. ст.", "м вод. ст.", "кгс/см²", "кгс/м²", "атм", "psi"};
const QStringList kTypes{"Датчик давления", "Датчик температуры"};
const QStringList kNames{"ПХ 0612/М1-H"};
} // namespace

// Qt Test runs the slots in the order they are declared, so defaults() has to stay ahead of the
// tests that call setTexts().
class TestProtocolDataLists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void defaults_data();
    void defaults();
    void savedForm();
    void roundTrip();
    void loading_data();
    void loading();
    void tooLongTextIsNamed_data();
    void tooLongTextIsNamed();
    void exchangeCounts();

private:
    void resetLists();
    bool save();
    // The values the read named ("key: why", one a line).
    QString load();
    QString path() const { return m_dir->filePath(QStringLiteral("conf.ini")); }
    // Held by pointer so that init() can swap the folder; path() may be used only after that.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestProtocolDataLists::initTestCase()
{
    QVERIFY(!ProtocolDataLists::instance() || ProtocolDataLists::instance());
    GlobalTexts::create();
    ProtocolDataLists::create();
    QVERIFY(ProtocolDataLists::instance());
    ProtocolDataLists *first = ProtocolDataLists::instance();
    // A second create() must leave the existing instance in place, so that pointers taken earlier
    // stay good.
    ProtocolDataLists::create();
    QCOMPARE(ProtocolDataLists::instance(), first);
}

// Puts the starting contents back, because texts set by one test would otherwise still be in the
// shared lists for the next.
void TestProtocolDataLists::resetLists()
{
    listOf("dataUnits")->setTexts(kUnits);
    listOf("dataUnitsPressure")->setTexts(kPressure);
    listOf("dataVrDeviceType")->setTexts(kTypes);
    listOf("dataVrDeviceName")->setTexts(kNames);
    listOf("dataProtocolFilter")->setTexts({});
}

void TestProtocolDataLists::init()
{
    // Runs before each data row as well. Replacing the object deletes the former folder with its
    // conf.ini, so no row can read a file left by another.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

// Passes the result of close() on, so a test can tell whether the store was written.
bool TestProtocolDataLists::save()
{
    ConfiguratorBackendDirect store;
    store.open(true, path());
    store.beginGroup(QStringLiteral("VERIFICATION"));
    ProtocolDataLists::instance()->exchangeSettings(&store);
    store.endGroup();
    return store.close();
}

QString TestProtocolDataLists::load()
{
    ConfiguratorBackendDirect store;
    store.open(false, path());
    store.beginGroup(QStringLiteral("VERIFICATION"));
    ProtocolDataLists::instance()->exchangeSettings(&store);
    store.endGroup();
    // The refused values are collected while the store is still open. An empty result means that
    // the store named nothing.
    QStringList unread;
    for (const ConfiguratorBackendDirect::UnreadValue &v : store.unreadValues())
        unread << v.key + QStringLiteral(": ") + v.why;
    store.close();
    return unread.join(QLatin1Char('\n'));
}

void TestProtocolDataLists::defaults_data()
{
    // The row values are compared with the live lists, so a changed limit shows up here first. The
    // limits 29 and 255 come back in the messages of tooLongTextIsNamed().
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("dataUnits") << "dataUnits" << 30 << 29 << kUnits;
    QTest::newRow("dataUnitsPressure") << "dataUnitsPressure" << 30 << 29 << kPressure;
    QTest::newRow("dataVrDeviceType") << "dataVrDeviceType" << 15 << 29 << kTypes;
    QTest::newRow("dataVrDeviceName") << "dataVrDeviceName" << 15 << 29 << kNames;
    QTest::newRow("dataProtocolFilter") << "dataProtocolFilter" << 30 << 255 << QStringList();
}

// Checked first, before any test changes the lists.
void TestProtocolDataLists::defaults()
{
    QFETCH(QString, key);
    StringEnumList *list = listOf(key);
    // The casts matter: QTEST compares with the column, which was declared as int, and both sides
    // must have the same type.
    QTEST(int(list->maxCount()), "maxCount");
    QTEST(int(list->maxLength()), "maxLength");
    QTEST(list->texts(), "texts");
    const QList<EnumItem> items = list->items();
    // The code of an item is its position in the list, counted from 0.
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(int(items.at(i).code), i);
}

// Compares the file byte for byte, which fixes the order of the keys, the UTF-8 texts and the
// blank line that ends the group.
void TestProtocolDataLists::savedForm()
{
    resetLists();
    // A text that itself starts with "=" shows that the first "=" of a line separates: the key is
    // followed by "=" and then "=x", giving "==x".
    listOf("dataProtocolFilter")->setTexts({"Иванов", "=x"});
    QVERIFY(save());
    QByteArray expected("[VERIFICATION]\ndataUnits=17\n");
    // An item's key is the list's key, its index and the letter t, joined by backslashes, as in
    // dataUnits\0\t. The doubled backslash in the source keeps "\t" from becoming a tab.
    for (int i = 0; i < kUnits.size(); ++i)
        expected += "dataUnits\\" + QByteArray::number(i) + "\\t=" + kUnits.at(i).toUtf8() + "\n";
    expected += "dataUnitsPressure=13\n";
    for (int i = 0; i < kPressure.size(); ++i)
        expected += "dataUnitsPressure\\" + QByteArray::number(i) + "\\t=" + kPressure.at(i).toUtf8() + "\n";
    expected += "dataVrDeviceType=2\ndataVrDeviceType\\0\\t=Датчик давления\n"
                "dataVrDeviceType\\1\\t=Датчик температуры\n"
                "dataVrDeviceName=1\ndataVrDeviceName\\0\\t=ПХ 0612/М1-H\n"
                "dataProtocolFilter=2\ndataProtocolFilter\\0\\t=Иванов\ndataProtocolFilter\\1\\t==x\n\n";
    QCOMPARE(readFile(path()), expected);
}

// The histories come back in the same order after a save and a new start.
void TestProtocolDataLists::roundTrip()
{
    resetLists();
    // 30 texts fill dataUnits exactly to its maximum count, so none may be lost.
    QStringList units;
    for (int i = 0; i < 30; ++i)
        units << QStringLiteral("ед %1").arg(i);
    listOf("dataUnits")->setTexts(units);
    listOf("dataVrDeviceName")->setTexts({"Метран-150", "ПХ 0612/М1-H"});
    // 255 characters is the longest text this list takes. The letter needs two bytes in UTF-8, so
    // 510 bytes are stored: the limit counts characters, not bytes.
    const QString long255(255, QChar(0x0416));
    listOf("dataProtocolFilter")->setTexts({long255, "b"});
    QVERIFY(save());
    // The backslash keeps the count line "dataUnits=30" and the dataUnitsPressure keys out of the
    // count.
    QCOMPARE(readFile(path()).count("dataUnits\\"), 30);

    // Goes back to the starting texts first; without this the comparisons would pass even if
    // load() changed nothing.
    resetLists();
    load();
    QCOMPARE(listOf("dataUnits")->texts(), units);
    QCOMPARE(listOf("dataUnitsPressure")->texts(), kPressure);
    QCOMPARE(listOf("dataVrDeviceName")->texts(), QStringList({"Метран-150", "ПХ 0612/М1-H"}));
    QCOMPARE(listOf("dataProtocolFilter")->texts(), QStringList({long255, "b"}));
    const QList<EnumItem> items = listOf("dataVrDeviceName")->items();
    QCOMPARE(int(items.at(1).code), 1);
}

void TestProtocolDataLists::loading_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("zero count keeps the defaults")
        << QByteArray("dataVrDeviceName=0\n") << "dataVrDeviceName" << kNames;
    QTest::newRow("missing count keeps the defaults")
        << QByteArray("other=1\n") << "dataVrDeviceType" << kTypes;
    QTest::newRow("negative count keeps the defaults")
        << QByteArray("dataVrDeviceType=-3\n") << "dataVrDeviceType" << kTypes;
    // Index 1 is absent, so it repeats index 0 and the result is a, a, c. The count decides the
    // length of the list, not the number of items found.
    QTest::newRow("missing item takes the one before")
        << QByteArray("dataVrDeviceType=3\ndataVrDeviceType\\0\\t=a\ndataVrDeviceType\\2\\t=c\n")
        << "dataVrDeviceType" << QStringList{"a", "a", "c"};
    QTest::newRow("missing first item is empty")
        << QByteArray("dataVrDeviceType=2\ndataVrDeviceType\\1\\t=b\n") << "dataVrDeviceType"
        << QStringList{"", "b"};
    // 40 items are stored but the list holds 30, so u0 to u29 are taken and the rest is left out.
    QByteArray forty("dataUnits=40\n");
    QStringList thirty;
    for (int i = 0; i < 40; ++i) {
        forty += "dataUnits\\" + QByteArray::number(i) + "\\t=u" + QByteArray::number(i) + "\n";
        if (i < 30)
            thirty << QStringLiteral("u%1").arg(i);
    }
    QTest::newRow("count above the maximum") << forty << "dataUnits" << thirty;
}

// A text longer than its list takes is named, never cut without a word.
void TestProtocolDataLists::tooLongTextIsNamed_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("unread");
    // One character more than the list takes, the smallest length that must be refused.
    const QByteArray long256(256, 'x');
    QTest::newRow("longer than 255") << QByteArray("dataProtocolFilter=1\ndataProtocolFilter\\0\\t=" +
                                                   long256 + "\n")
                                     << "dataProtocolFilter\\0\\t: длиннее 255 знаков";
    // 40 Cyrillic letters are 80 bytes; the message speaks of 29 characters, the limit of this
    // list.
    QTest::newRow("device name longer than 29")
        << QByteArray("dataVrDeviceName=1\ndataVrDeviceName\\0\\t=" + QString(40, QChar(0x0429)).toUtf8() +
                      "\n")
        << "dataVrDeviceName\\0\\t: длиннее 29 знаков";
}

void TestProtocolDataLists::tooLongTextIsNamed()
{
    QFETCH(QByteArray, stored);
    resetLists();
    QVERIFY(writeFile(path(), "[VERIFICATION]\n" + stored + "\n"));
    // The whole result is compared, so naming a further value would fail the row too.
    QTEST(load(), "unread");
}

void TestProtocolDataLists::loading()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, key);
    QFETCH(QStringList, texts);
    resetLists();
    QVERIFY(writeFile(path(), "[VERIFICATION]\n" + stored + "\n"));
    // The unread values are not looked at here; what counts is the list afterwards.
    load();
    QCOMPARE(listOf(key)->texts(), texts);
}

void TestProtocolDataLists::exchangeCounts()
{
    resetLists();
    ProtocolDataLists *d = ProtocolDataLists::instance();
    ConfiguratorBackendDirect store;
    store.open(true, path());
    store.beginGroup(QStringLiteral("VERIFICATION"));
    // exchangeList() returns the number of items it passed: 17 units written, and 0 for the empty
    // filter.
    QCOMPARE(d->exchangeList(&store, d->dataUnits, QStringLiteral("dataUnits")), 17);
    QCOMPARE(d->exchangeList(&store, d->dataProtocolFilter, QStringLiteral("dataProtocolFilter")), 0);
    store.endGroup();
    QVERIFY(store.close());

    store.open(false, path());
    store.beginGroup(QStringLiteral("VERIFICATION"));
    QCOMPARE(d->exchangeList(&store, d->dataUnits, QStringLiteral("dataUnits")), 17);
    QCOMPARE(d->exchangeList(&store, d->dataProtocolFilter, QStringLiteral("dataProtocolFilter")), 0);
    // A key that is not in the file gives 0 and must leave the list as it was, which the last
    // comparison confirms.
    QCOMPARE(d->exchangeList(&store, d->dataVrDeviceName, QStringLiteral("absent")), 0);
    store.endGroup();
    store.close();
    QCOMPARE(d->dataVrDeviceName->texts(), kNames);
}

// A QCoreApplication is enough here, since the lists need no windows.
QTEST_GUILESS_MAIN(TestProtocolDataLists)
#include "tst_protocoldatalists.moc"

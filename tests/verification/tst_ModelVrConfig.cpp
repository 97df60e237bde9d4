/*
 * Exercises the table model of verification settings: which rows show for a given setup and
 * filter, how typed numbers are read, and what is written to and taken from INI files. The models
 * are created once and shared by all tests, and init() restores the filter, the kind and the
 * protocol choices and sets the model running. Setup changes take effect through applySetup(), so
 * the tests call it between setting parameters and looking at rows. File tests go through
 * exchange(), or open the store themselves when they need its list of unread values.
 */
#include "verification/VrModelsFixture.h"

#include "framework/ConfiguratorBackendDirect.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace VrModels;

namespace {

QStringList shownNames()
{
    return VrModels::shownNames(config());
}

int rowOf(const QString &name)
{
    return VrModels::rowOf(config(), name);
}

// Keys of a saved INI file, read as plain text.
QStringList savedKeys(const QString &path)
{
    // A file that cannot be opened gives an empty list, so a caller should first check for keys
    // that must be present; a check for absent keys alone would pass without a file.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList keys;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1Char('=')))
            keys << line.section(QLatin1Char('='), 0, 0).trimmed();
    return keys;
}

bool exchange(bool write, const QString &path, bool conf = false)
{
    // The same helper serves both stores: conf selects the program configuration, otherwise the
    // verification settings are exchanged. The write flag decides the direction, true for saving.
    return exchangeIni(path, write, [conf](ConfiguratorBackend *store) {
        if (conf)
            config()->exchangeConf(store);
        else
            config()->exchangeSettings(store);
    });
}

} // namespace

class TestModelVrConfig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void filter_data();
    void filter();
    void secondaryInstrumentKind();
    void protocolChoiceRows();
    void numberEdits_data();
    void numberEdits();
    void wholeNumberText_data();
    void wholeNumberText();
    void transientValuesNotSaved();
    void storedNumbersNotTakenAreNamed_data();
    void storedNumbersNotTakenAreNamed();
    void viewFlagInConf();
};

void TestModelVrConfig::initTestCase()
{
    VrModels::create(this);
}

void TestModelVrConfig::init()
{
    // The margin and the text fields are not reset here, so a test that depends on them has to set
    // them first. Running comes last because the table has no rows while the device model is
    // stopped.
    config()->setFilter(QString());
    config()->prVrType->setValue(1);
    config()->prProtocolSelect->setValue(0);
    config()->prProtocolType->setValue(0);
    config()->applySetup();
    device()->setRunning(true);
}

void TestModelVrConfig::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected"); // empty: every visible row

    QTest::newRow("one character") << "Т" << QStringList();
    QTest::newRow("all") << "Все параметры" << QStringList();
    // Naming a group brings its heading and its rows. "Тип поверки" comes once here although the
    // unfiltered table shows it twice, as the other row of that name lies outside this group.
    QTest::newRow("group") << "Протокол"
                           << QStringList{"Протокол", "Тип", "Тип поверки", "Выбор шаблона", "Номер", "Дата"};
    QTest::newRow("part of a name") << "Должность"
                                    << QStringList{"Должность поверителя", "Должность руководителя"};
    // Here the empty list is meant literally: the text matches a row that is not visible, and the
    // filter must not reveal it.
    QTest::newRow("hidden rows only") << "Значение" << QStringList{};
}

void TestModelVrConfig::filter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    const QStringList all = shownNames();
    QVERIFY(all.contains(QStringLiteral("Коэффициент запаса")));
    QVERIFY(!all.contains(QStringLiteral("Значение")));
    config()->setFilter(text);
    // The tag decides, not the emptiness of the expected list, because an empty list stands for
    // all rows in two cases and for no rows in "hidden rows only".
    if (QTest::currentDataTag() == QLatin1String("one character") ||
        QTest::currentDataTag() == QLatin1String("all"))
        QCOMPARE(shownNames(), all);
    else
        QCOMPARE(shownNames(), expected);
    QCOMPARE(config()->filterItems().first(), QStringLiteral("Все параметры"));
    QVERIFY(config()->filterItems().contains(QStringLiteral("Неопределённость")));
}

void TestModelVrConfig::secondaryInstrumentKind()
{
    config()->prVrType->setValue(1);
    // Code 2 is valid for kind 1 and is missing from the list of kind 3, so the switch below has
    // to correct it.
    config()->prMeasureMode->setValue(2);
    config()->applySetup();
    QCOMPARE(config()->prMeasureMode->toString(), QStringLiteral("сигнал"));
    QVERIFY(rowOf(QStringLiteral("Эталон")) >= 0);
    QCOMPARE(rowOf(QStringLiteral("Воспроизведение")), -1);

    config()->prVrType->setValue(3);
    config()->applySetup();
    QCOMPARE(rowOf(QStringLiteral("Эталон")), -1);
    QVERIFY(rowOf(QStringLiteral("Воспроизведение")) >= 0);
    QStringList measures;
    for (const EnumItem &item : config()->prMeasureMode->itemList())
        measures << item.text;
    QCOMPARE(measures, (QStringList{"ручной ввод", "ток", "HART"}));
    // The old code 2 is not in the new list, so applySetup() falls back to 0, manual input, and
    // the device model must report the same source. The reference source becomes 3 without any
    // choice by the user.
    QCOMPARE(int(config()->prMeasureMode->value()), 0);
    QCOMPARE(int(device()->measureSource()), 0);
    QCOMPARE(int(device()->etalonSource()), 3);
    // The read-only row has neither key nor marker.
    const int row = rowOf(QStringLiteral("Воспроизведение"));
    QCOMPARE(config()->index(row, 3).data().toString(), QString());
    QCOMPARE(config()->index(row, 1).data().toString(), QStringLiteral("сигнал НАВУ"));
}

void TestModelVrConfig::protocolChoiceRows()
{
    QCOMPARE(rowOf(QStringLiteral("Шаблон")), -1);
    // One of the two rows with this name gives way when the template row appears, so the test
    // counts the name instead of looking for it.
    QVERIFY(shownNames().count(QStringLiteral("Тип поверки")) == 2);
    config()->prProtocolSelect->setValue(1);
    config()->prProtocolType->setValue(1);
    config()->applySetup();
    QVERIFY(rowOf(QStringLiteral("Шаблон")) >= 0);
    QCOMPARE(shownNames().count(QStringLiteral("Тип поверки")), 1);
    device()->setRunning(false);
    QCOMPARE(config()->rowCount(), 0);
}

void TestModelVrConfig::numberEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");

    // The margin starts at 0.9 and its limits are 0.1 and 1. A refused text therefore leaves 0.9,
    // while a readable number beyond a limit is accepted and moved to it: 1.5 gives 1 and 0,01
    // gives 0.1.
    QTest::newRow("inside") << "0.8" << true << 0.8;
    QTest::newRow("above, clamped") << "1.5" << true << 1.0;
    QTest::newRow("below, clamped") << "0,01" << true << 0.1;
    QTest::newRow("letters") << "много" << false << 0.9;
    QTest::newRow("empty") << "" << false << 0.9;
    QTest::newRow("comma, trailing zeros") << "0,500" << true << 0.5;
    QTest::newRow("a space inside") << "0 5" << false << 0.9;
    QTest::newRow("two separators") << "0,5.0" << false << 0.9;
    QTest::newRow("more digits than a value keeps") << "0,5000000000000001" << false << 0.9;
}

// A whole-number cell reads a typed text as every whole-number editor does: no
// separator at all, "4.0" neither.
void TestModelVrConfig::wholeNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("whole") << "4" << true;
    QTest::newRow("point and zero") << "4.0" << false;
    QTest::newRow("comma and zero") << "4,0" << false;
    QTest::newRow("group-like comma") << "1,500" << false;
    QTest::newRow("fraction") << "4.5" << false;
}

void TestModelVrConfig::wholeNumberText()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // A parameter outside any table is enough, since setParameterText() works on the cell alone.
    // The starting 7 is none of the typed numbers, so a refused text that still changed the value
    // would be noticed.
    ParameterInt cell(QStringLiteral("n"), 0, 100000);
    cell.setValue(7);
    QCOMPARE(ModelVrTableBase::setParameterText(&cell, text), accepted);
    QCOMPARE(cell.value(), accepted ? text.toInt() : 7);
}

void TestModelVrConfig::numberEdits()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    config()->prCoeffReserve->setValue(0.9);
    const int row = rowOf(QStringLiteral("Коэффициент запаса"));
    QVERIFY(row >= 0);
    // Column 1 holds the value, and setData() returns whether the text was taken.
    QCOMPARE(config()->setData(config()->index(row, 1), text), accepted);
    QCOMPARE(config()->prCoeffReserve->value(), value);
}

void TestModelVrConfig::transientValuesNotSaved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VrConfig.ini"));
    config()->prConTemperature->setString(QStringLiteral("21"));
    config()->prProtocolNumber->setString(QStringLiteral("17"));
    config()->prAdditionOrg->setString(QStringLiteral("Лаборатория"));
    config()->prCoeffReserve->setValue(0.8);
    // The three condition rows, the protocol number and the date belong to one measurement, so
    // their keys must not appear. The keys that should be saved are checked first, which also
    // proves that the file was written and read.
    QVERIFY(exchange(true, path));
    const QStringList keys = savedKeys(path);
    QVERIFY(keys.contains(QStringLiteral("prVrType")));
    QVERIFY(keys.contains(QStringLiteral("prAdditionOrg")));
    QVERIFY(keys.contains(QStringLiteral("prCoeffReserve")));
    for (const char *key :
         {"prConTemperature", "prConHumidity", "prConPressure", "prProtocolNumber", "prProtocolDate"})
        QVERIFY2(!keys.contains(QLatin1String(key)), key);

    // Each value is changed before reading back. The temperature keeps 23 because the file has no
    // key for it, while the organisation and the margin return to what was saved.
    config()->prConTemperature->setString(QStringLiteral("23"));
    config()->prAdditionOrg->setString(QStringLiteral("другая"));
    config()->prCoeffReserve->setValue(0.5);
    QVERIFY(exchange(false, path));
    QCOMPARE(config()->prConTemperature->value(), QStringLiteral("23"));
    QCOMPARE(config()->prAdditionOrg->value(), QStringLiteral("Лаборатория"));
    QCOMPARE(config()->prCoeffReserve->value(), 0.8);

    // A stored margin that is no number leaves the margin alone.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[SETTINGS]\nprCoeffReserve=x\n");
    f.close();
    QVERIFY(exchange(false, path));
    QCOMPARE(config()->prCoeffReserve->value(), 0.8);
}

// A stored number beyond its row's limits or not a number is named to the
// store and not taken: the row keeps its value, never a clamped one.
void TestModelVrConfig::storedNumbersNotTakenAreNamed_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("unread"); // "key=text: why"; empty: taken
    QTest::addColumn<double>("margin");
    // The start value 0.8 differs from the stored 0.5 and from both limits, so taking, keeping and
    // clamping give three different results. Unlike a typed 1.5, a stored 5 is not moved to 1.
    QTest::newRow("within") << QByteArray("prCoeffReserve=0.5") << QString() << 0.5;
    QTest::newRow("above its limits")
        << QByteArray("prCoeffReserve=5") << "prCoeffReserve=5: вне пределов 0.1 … 1" << 0.8;
    QTest::newRow("below its limits")
        << QByteArray("prCoeffReserve=0") << "prCoeffReserve=0: вне пределов 0.1 … 1" << 0.8;
    QTest::newRow("not a number") << QByteArray("prCoeffReserve=x") << "prCoeffReserve=x: не число" << 0.8;
}

void TestModelVrConfig::storedNumbersNotTakenAreNamed()
{
    QFETCH(QByteArray, stored);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VrConfig.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[SETTINGS]\n" + stored + "\n\n");
    f.close();
    config()->prCoeffReserve->setValue(0.8);
    // The store is opened by hand because the test needs its unreadValues(), which are collected
    // before close().
    ConfiguratorBackendDirect store;
    store.open(false, path);
    store.beginGroup(QStringLiteral("SETTINGS"));
    config()->exchangeSettings(&store);
    store.endGroup();
    QStringList unread;
    for (const ConfiguratorBackendDirect::UnreadValue &v : store.unreadValues())
        unread << v.key + "=" + v.text + ": " + v.why;
    store.close();
    QTEST(unread.join('\n'), "unread");
    QTEST(config()->prCoeffReserve->value(), "margin");
}

void TestModelVrConfig::viewFlagInConf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("conf.ini"));
    QSignalSpy spy(config(), &ModelVrConfig::signalViewChanged);
    config()->setShowTemplateMarkers(true);
    // The count grows by one per real change: on, off, then on again by reading the file. The
    // first step relies on the flag being off at the start.
    QCOMPARE(spy.count(), 1);
    QVERIFY(exchange(true, path, true));
    QVERIFY(savedKeys(path).contains(QStringLiteral("&prViewTemplate")));
    config()->setShowTemplateMarkers(false);
    QCOMPARE(spy.count(), 2);
    QVERIFY(exchange(false, path, true));
    QVERIFY(config()->showTemplateMarkers());
    QCOMPARE(spy.count(), 3);
    // The same value read again changes nothing.
    QVERIFY(exchange(false, path, true));
    QCOMPARE(spy.count(), 3);
}

QTEST_MAIN(TestModelVrConfig)
#include "tst_ModelVrConfig.moc"

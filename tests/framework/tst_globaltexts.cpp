/*
 * Checks the shared dictionary of Russian texts and code lists: exact wording, item order, codes,
 * and replacement of its contents by another thread while it is being read. All tests work on the
 * one object behind GlobalTexts::instance(), so they depend on the order of the slots: the first
 * needs it unbuilt, and the later ones use it without creating it. Fixed texts and lists are
 * compared row by row, each list flattened into one string. The last two tests write to the shared
 * object from a second thread and check that the reader gets whole values only.
 */
#include "framework/GlobalTexts.h"
#include "framework/ProtocolDataLists.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// "code:text|code:text..." of a list.
QString dump(const QList<EnumItem> &items)
{
    // Item order is kept, so a comparison fails on a moved item as well as on a changed one.
    QStringList parts;
    // The code is written as a number: parity N comes out as "78:N". The text is filled in last,
    // so a percent sign in "10 %" is not taken for a place marker.
    for (const EnumItem &i : items)
        parts << QStringLiteral("%1:%2").arg(i.code).arg(i.text);
    // An empty list gives an empty string, which the rows for empty lists rely on.
    return parts.join(QLatin1Char('|'));
}

} // namespace

class TestGlobalTexts : public QObject {
    Q_OBJECT
private slots:
    // Must stay the first slot. Qt Test runs slots in the order of declaration, and texts_data()
    // already calls create(), after which the null checks would fail.
    void nullBeforeCreate();
    void texts_data();
    void texts();
    void lists_data();
    void lists();
    void enumOverDictionaryList();
    void localeIsSystem();
    void runtimeListsReplacedFromWorker();
    void externalSensorTexts();
};

void TestGlobalTexts::nullBeforeCreate()
{
    QVERIFY(GlobalTexts::instance() == nullptr);
    QVERIFY(ProtocolDataLists::instance() == nullptr);
    GlobalTexts::create();
    GlobalTexts *t = GlobalTexts::instance();
    QVERIFY(t);
    QVERIFY(ProtocolDataLists::instance()); // made with the dictionary
    // A repeated call has to be harmless, since the data functions call create() again. Keeping
    // the same object also keeps pointers to its lists and captions valid.
    GlobalTexts::create();
    QCOMPARE(GlobalTexts::instance(), t); // built once
}

void TestGlobalTexts::texts_data()
{
    QTest::addColumn<QString>("actual");
    // Both columns are QString; Qt Test converts the plain literals from UTF-8, so the Cyrillic
    // texts compare correctly.
    QTest::addColumn<QString>("expected");
    GlobalTexts::create();
    const GlobalTexts *t = GlobalTexts::instance();
    // Case matters in these formats: MM is the month and mm the minutes.
    QTest::newRow("strFormatDateTime") << t->strFormatDateTime << "yyyy.MM.dd hh:mm:ss";
    QTest::newRow("strFormatTime") << t->strFormatTime << "hh:mm:ss";
    QTest::newRow("strFormatDate") << t->strFormatDate << "yyyy.MM.dd";
    QTest::newRow("strEmpty") << t->strEmpty << "";
    // The list of names is joined to fit the string column.
    QTest::newRow("tcNamesA empty when built") << t->tcNamesA.join(QLatin1Char('|')) << "";
    QTest::newRow("strDash") << t->strDash << "-";
    QTest::newRow("strConnect") << t->strConnect << "Подключить";
    QTest::newRow("strUpdatePorts") << t->strUpdatePorts << "Обновить список портов";
    QTest::newRow("strRun") << t->strRun << "Пуск";
    QTest::newRow("strCancel") << t->strCancel << "Отмена";
    QTest::newRow("strOverwrite") << t->strOverwrite << "Перезаписать";
    QTest::newRow("strLinkUp") << t->strLinkUp << "Связь установлена";
    QTest::newRow("strLinkDown") << t->strLinkDown << "Нет связи";
    QTest::newRow("strHeaderTemplateMark") << t->strHeaderTemplateMark << "Метка шаблона";
    QTest::newRow("strDetached") << t->strDetached << "Не подключен";
    QTest::newRow("strDimmedLevel") << t->strDimmedLevel << "Значение пониженной яркости";
    QTest::newRow("strAutoOff") << t->strAutoOff << "Автовыключение";
    QTest::newRow("strConfigSelect") << t->strConfigSelect << "Выбор конфигурации";
    QTest::newRow("strTemperatureHigh") << t->strTemperatureHigh << "Верхний предел температуры";
    QTest::newRow("strNext") << t->strNext << "Далее";
    QTest::newRow("unitMicroampere") << t->unitMicroampere << "мкА";
    QTest::newRow("unitCelsius") << t->unitCelsius << "°C";
    QTest::newRow("unitPercent") << t->unitPercent << "%";
    QTest::newRow("unitMmHg") << t->unitMmHg << "мм рт. ст.";
    QTest::newRow("strNotConforms") << t->strNotConforms << "не соответствует";
    QTest::newRow("strDisplayMode") << t->strDisplayMode << "Режим отображения";
}

void TestGlobalTexts::texts()
{
    // Runs once for each row, so one wrong text does not hide the others.
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestGlobalTexts::lists_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // Creates the dictionary if it is not there yet, so the rows can be filled when this test is
    // run alone.
    GlobalTexts::create();
    const GlobalTexts *t = GlobalTexts::instance();
    // Items stand in their own order, not by code: 1 comes before 0 here.
    QTest::newRow("interfaces") << dump(t->listInterfaces) << "1:USB|0:Ethernet";
    QTest::newRow("ports empty") << dump(t->listPorts) << "";
    QTest::newRow("baud rates")
        << dump(t->listBaudRates)
        << "0:1200 бит/с|1:2400 бит/с|2:4800 бит/с|3:9600 бит/с|4:19200 бит/с|5:38400 бит/с|6:57600 бит/с|"
           "7:115200 бит/с|8:256000 бит/с";
    // The codes are the characters themselves: N is 78, O is 79 and E is 69.
    QTest::newRow("parities") << dump(t->listParities) << "78:N|79:O|69:E";
    // The spaces after some colons belong to the texts and line up the numbers, as in " 700 мс"
    // under "1500 мс".
    QTest::newRow("poll periods") << dump(t->listPollPeriods) << "0: 700 мс|1:1500 мс|2: 5 с|3:10 с|4:30 с";
    // Code 5 stands before code 4, so position and code differ; enumOverDictionaryList() makes use
    // of this.
    QTest::newRow("themes")
        << dump(t->listThemes)
        << "0:Синий|1:Серый|2:Серый, контрастный|3:Зелёный|5:Темный|4:Темный, контрастный";
    QTest::newRow("brightness") << dump(t->listBrightness)
                                << "1:10 %|2:25 %|3:40 %|4:50 %|5:60 %|6:75 %|7:90 %|8:100 %";
    QTest::newRow("auto off") << dump(t->listAutoOff) << "0:выкл|1:5 минут|2:30 минут|3:1 час";
    // Codes jump from 4 to 9, so an item's position cannot stand in for its code.
    QTest::newRow("calibration ranges UR")
        << dump(t->listCalibrationRangesUR)
        << "1:U 50 мВ|2:U 200 мВ|3:U 12 В|4:U 60 В|9:R4 500 Ом|10:R4 4000 Ом";
    QTest::newRow("measuring currents") << dump(t->listMeasuringCurrents) << "1: 1,0 мА|2: 0,5 мА|3: 0,1 мА";
    QTest::newRow("aux signals")
        << dump(t->listAuxSignalTypes)
        << "0:I 25 мА|1:I 100 мА|2:Унифицированный сигнал|4:HART PV|5:1-Wire датчик температуры";
    QTest::newRow("measure signals no current")
        << dump(t->listMeasureSignalTypesNoCurrent)
        << "0:ТС °C|1:ТП °C|2:R 500 Ом|3:R 4000 Ом|8:U 12 В|9:U 60 В|10:U 78 мВ|11:U 300 мВ|"
           "12:Унифицированный сигнал|13:F Гц|14:Счетчик импульсов|15:1-Wire датчик температуры";
    // A code has meaning only within its list: 10 is "U 1000 мВ" here but "U 78 мВ" in the list
    // above.
    QTest::newRow("reproduce signals")
        << dump(t->listReproduceSignalTypes)
        << "0:ТС °C|1:ТП °C|2:R 500 Ом|3:R 4000 Ом|6:I 25 мА|8:U 12 В|10:U 1000 мВ|12:Унифицированный сигнал|"
           "14:Импульсы|13:F Гц";
    QTest::newRow("thermocouples")
        << dump(t->listThermocoupleTypes)
        << "0:ТПП (S)|1:ТПП (R)|2:ТПР (B)|3:ТХК (L)|4:ТХКн (E)|5:ТХА (K)|6:ТНН (N)|7:ТМК (T)|8:ТЖК (J)|"
           "9:ТМК (M)|10:ТВР (A-1)|11:ТВР (A-2)|12:ТВР (A-3)|13:ИСХ";
    // Most names are padded to eight characters so that the "w =" parts line up; the nickel types
    // with a name in brackets are not. Code 17 comes before 16.
    QTest::newRow("rtd types, aligned")
        << dump(t->listRtdTypes)
        << "0:Pt1000  w = 1,385|1:Pt500   w = 1,385|2:Pt100   w = 1,385|3:Pt50    w = 1,385|"
           "4:100П    w = 1,391|5:46П     w = 1,391|6:50П     w = 1,391|7:100М    w = 1,426|"
           "8:50М     w = 1,426|9:53М     w = 1,426|10:100М    w = 1,428|11:50М     w = 1,428|"
           "12:53М     w = 1,428|13:1000Н (Ni1000) w = 1,617|14:500Н (Ni500) w = 1,617|"
           "15:100Н (Ni100) w = 1,617|17:МТШ-90|16:Функция КВД";
    QTest::newRow("emul step modes") << dump(t->listEmulStepModes)
                                     << "0:переключение 10 %|1:фиксированные шаги";
    // Here the code is the point count itself, so the list starts at 2.
    QTest::newRow("emul point counts")
        << dump(t->listEmulPointCounts) << "2:2|3:3|4:4|5:5|6:6|7:7|8:8|9:9|10:10";
    QTest::newRow("pressure units")
        << dump(t->listPressureUnits)
        << "0:Па|1:кПа|2:МПа|11:гПа|8:бар|7:мбар|5:мм рт. ст.|6:мм вод. ст.|12:м вод. ст.|3:кгс/см²|4:кгс/м²|"
           "9:атм|10:psi";
    QTest::newRow("units 24V") << dump(t->listSignalUnits24V) << "2:мВ|3:В|5:Ом|6:Гц";
    QTest::newRow("sensors") << dump(t->listSensors) << "0:-";
    QTest::newRow("user units empty") << dump(t->listUserUnits) << "";
    QTest::newRow("verification kinds")
        << dump(t->listVerificationKinds)
        << "1:поверка датчиков температуры|2:поверка датчиков давления|3:поверка вторичных приборов";
    QTest::newRow("sources current") << dump(t->listMeasureSourcesCurrent) << "0:ручной ввод|1:ток|3:HART";
    QTest::newRow("calibrator as reference") << dump(t->listReferenceSourcesCalibrator) << "3:НАВУ";
    QTest::newRow("rtd classes") << dump(t->listRtdClasses) << "1:AA|2:A|3:B|4:C";
    // The code equals the class number, listed from 3 down to 1.
    QTest::newRow("tc classes") << dump(t->listTcClasses) << "3:3|2:2|1:1";
    QTest::newRow("tc classes 23") << dump(t->listTcClasses23) << "3:3|2:2";
    QTest::newRow("no class") << dump(t->listNoClass) << "1:-";
    QTest::newRow("display modes") << dump(t->listDisplayModes) << "0:выбранный сенсор|1:все сенсоры";
}

void TestGlobalTexts::lists()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestGlobalTexts::enumOverDictionaryList()
{
    GlobalTexts *t = GlobalTexts::instance();
    // The parameter is given the address of the list, so the dictionary must outlive it.
    ParameterEnum theme(t->strStyle, &t->listThemes);
    // Code 5 is the fifth item, at index 4. A lookup by index would give "Темный, контрастный"
    // instead.
    theme.setValue(5);
    QCOMPARE(theme.toString(), QString::fromUtf8("Темный"));
    theme.setValue(4);
    QCOMPARE(theme.toString(), QString::fromUtf8("Темный, контрастный"));
    // No theme has code 6, so the number itself is shown in brackets.
    theme.setValue(6);
    QCOMPARE(theme.toString(), QStringLiteral("[6]"));
    QCOMPARE(&theme.name(), &t->strStyle); // the caption is not copied

    ParameterEnum parity(t->strEmpty, &t->listParities);
    // The character is the code: 'E' is 69, the last item of the list.
    parity.setValue('E');
    QCOMPARE(parity.toString(), QStringLiteral("E"));
    // The shared empty string served as a caption and must still be empty for its other users.
    QVERIFY(t->strEmpty.isEmpty());
}

void TestGlobalTexts::localeIsSystem()
{
    GlobalTexts *t = GlobalTexts::instance();
    // Checked before the next line dereferences the pointer.
    QVERIFY(t->locale());
    QCOMPARE(t->locale()->name(), QLocale::system().name());
    // Repeated calls must return the same locale object.
    QVERIFY(t->locale() != nullptr && t->locale() == GlobalTexts::instance()->locale());
}

// The archive worker replaces listArchiveDevices in its own thread while the
// GUI thread shows the selection parameter.
void TestGlobalTexts::runtimeListsReplacedFromWorker()
{
    GlobalTexts *t = GlobalTexts::instance();
    // Holds a pointer to the live list, so toString() reads it while the worker replaces it.
    ParameterEnum archive(QStringLiteral("Архив"), &t->listArchiveDevices);
    // Written by one thread and read by the other, so a plain bool would be a data race.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 3000; ++i) {
            QList<EnumItem> found;
            // The length cycles through 1, 2, 3 and 4, so code 1 is missing on every fourth pass.
            for (int k = 0; k < 1 + i % 4; ++k)
                found.append(EnumItem(QStringLiteral("NAVU-%1").arg(k), uchar(k)));
            // The new list is completed in a local variable and then handed over whole, so the
            // reader never meets a half-filled one.
            GlobalTexts::replaceList(&t->listArchiveDevices, found);
        }
        done = true;
    });
    while (!done) {
        // Code 1 either finds "NAVU-1" or, when the list has no such item, gives "[1]". Any other
        // text would mean a torn read.
        archive.setValue(uchar(1));
        const QString text = archive.toString();
        QVERIFY(text == QStringLiteral("NAVU-1") || text == QStringLiteral("[1]"));
        // The list is read through a snapshot, not directly, because the worker may replace it at
        // that moment.
        QVERIFY(GlobalTexts::listSnapshot(&t->listArchiveDevices).size() <= 4);
    }
    worker.join();
    // The last pass has i = 2999, and 2999 % 4 is 3, so four items remain.
    QCOMPARE(dump(GlobalTexts::listSnapshot(&t->listArchiveDevices)),
             QStringLiteral("0:NAVU-0|1:NAVU-1|2:NAVU-2|3:NAVU-3"));
    // The object is shared by all tests, so the list is emptied again.
    GlobalTexts::replaceList(&t->listArchiveDevices, QList<EnumItem>());
}

void TestGlobalTexts::externalSensorTexts()
{
    GlobalTexts *t = GlobalTexts::instance();
    // Nothing has been set yet; this must be checked before the driver thread starts.
    QVERIFY(t->externalSensorTexts().isEmpty());
    std::thread driver([t] {
        for (int i = 0; i < 2000; ++i)
            t->setExternalSensorTexts(QStringList{QStringLiteral("28FF%1").arg(i), QStringLiteral("28AA")});
    });
    for (int i = 0; i < 2000; ++i) {
        const QStringList texts = t->externalSensorTexts();
        // The driver always sets two texts at once, so the reader may see none or both, but never
        // one.
        QVERIFY(texts.isEmpty() || texts.size() == 2);
    }
    // After the join no more writes can come, and the result is that of the last pass, i = 1999.
    driver.join();
    // The brackets around the list keep the macro from splitting it at its comma.
    QCOMPARE(t->externalSensorTexts(), (QStringList{QStringLiteral("28FF1999"), QStringLiteral("28AA")}));
}

QTEST_GUILESS_MAIN(TestGlobalTexts)
#include "tst_globaltexts.moc"

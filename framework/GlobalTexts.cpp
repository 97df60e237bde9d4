/*
 * Builds the one dictionary of texts, units and code lists that the program shares, and hands it
 * out by pointer. create() fills a new object, publishes it through an atomic pointer and then
 * builds the protocol lists that read it; until it is published, instance() gives null. fill()
 * opens one list at a time as the current one, and appendItem() adds to it. The texts are
 * translated once, during the fill, so the translator must be installed before create(). Later the
 * external sensor texts change under the object's mutex, and lists change through replaceList()
 * under a separate lock.
 */
#include "framework/GlobalTexts.h"

#include "framework/ProtocolDataLists.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QMutexLocker>
#include <QObject>

#include <initializer_list>
#include <utility>

namespace {

QAtomicPointer<GlobalTexts> s_instance;

using Items = std::initializer_list<std::pair<int, const char *>>;

} // namespace

// Later calls return at the first check, so the dictionary is not built twice. The check and the
// store are separate steps, so the first call must finish before another thread may call this.
void GlobalTexts::create()
{
    if (s_instance.loadAcquire())
        return;
    GlobalTexts *texts = new GlobalTexts();
    texts->fill();
    // Published only when full: the release here pairs with the acquire in instance(), so another
    // thread sees either null or the finished dictionary. It must also come before
    // ProtocolDataLists::create(), which reads the dictionary.
    s_instance.storeRelease(texts);
    // The history lists take their default units from the dictionary.
    ProtocolDataLists::create();
}

GlobalTexts *GlobalTexts::instance()
{
    return s_instance.loadAcquire();
}

GlobalTexts::GlobalTexts() = default;

// The list object stays where it is and only its content changes, so the addresses of it that
// parameters keep stay valid.
void GlobalTexts::replaceList(QList<EnumItem> *list, const QList<EnumItem> &items)
{
    replaceEnumList(list, items);
}

QList<EnumItem> GlobalTexts::listSnapshot(const QList<EnumItem> *list)
{
    return enumListSnapshot(list);
}

QStringList GlobalTexts::externalSensorTexts() const
{
    QMutexLocker locker(&m_mutex);
    return m_externalSensorTexts;
}

void GlobalTexts::setExternalSensorTexts(const QStringList &texts)
{
    QMutexLocker locker(&m_mutex);
    m_externalSensorTexts = texts;
}

void GlobalTexts::appendItem(const QString &text, uchar code)
{
    if (m_currentList)
        m_currentList->append(EnumItem(text, code));
}

void GlobalTexts::appendList(const QList<EnumItem> &items)
{
    if (m_currentList)
        m_currentList->append(items);
}

// Meant for a fresh object: it appends to the lists without clearing them, so a second run would
// double their entries. instance() is still null while it runs, so nothing called from here may
// rely on it.
void GlobalTexts::fill()
{
    m_currentList = nullptr;
    m_locale = new QLocale(QLocale::system());

    auto tr = [](const char *text) { return QObject::tr(text); };
    // For strings that must stay as written, such as date patterns, where a translated letter
    // would change the meaning.
    auto fixed = [](const char *text) { return QString::fromUtf8(text); };
    // Fills one list and closes it again, so a stray appendItem() afterwards changes nothing. The
    // order of the pairs is the order of the rows, and the code is independent of it. The code is
    // narrowed to uchar, so it must lie in 0 to 255.
    auto list = [this](QList<EnumItem> *target, Items items, bool translate) {
        setCurrentList(target);
        for (const auto &item : items)
            appendItem(translate ? QObject::tr(item.second) : QString::fromUtf8(item.second),
                       uchar(item.first));
        setCurrentList(nullptr);
    };

    strFormatDateTime = fixed("yyyy.MM.dd hh:mm:ss");
    strFormatTime = fixed("hh:mm:ss");
    strFormatDate = fixed("yyyy.MM.dd");
    strDash = fixed("-");
    strConnect = tr("Подключить");
    strDisconnect = tr("Отключить");
    strUpdatePorts = tr("Обновить список портов");
    strRead = tr("Считать");
    strStart = tr("Старт");
    strRun = tr("Пуск");
    strStop = tr("Стоп");
    strSave = tr("Сохранить");
    strLoad = tr("Загрузить");
    strClear = tr("Очистить");
    strWrite = tr("Записать");
    strSelect = tr("Выбрать");
    strCancel = tr("Отмена");
    strDelete = tr("Удалить");
    strOverwrite = tr("Перезаписать");
    strKeep = tr("Оставить");
    strLinkUp = tr("Связь установлена");
    strLinkDown = tr("Нет связи");
    strHeaderName = tr("Название");
    strHeaderValue = tr("Значение");
    strHeaderAction = tr("Действие");
    strHeaderTemplateMark = tr("Метка шаблона");
    strAttached = tr("Подключен");
    strDetached = tr("Не подключен");
    strStyle = tr("Стиль");
    strTime = tr("Время");
    strBrightness = tr("Яркость");
    strDimming = tr("Понижение яркости");
    strDimmedLevel = tr("Значение пониженной яркости");
    strDimmingDelay = tr("Время понижения яркости");
    strAutoOff = tr("Автовыключение");
    strConfigSelect = tr("Выбор конфигурации");
    strPointCount = tr("Количество точек");
    strRangeCount = tr("Количество диапазонов");
    strSignalLow = tr("Нижний предел сигнала");
    strSignalHigh = tr("Верхний предел сигнала");
    strTemperatureLow = tr("Нижний предел температуры");
    strTemperatureHigh = tr("Верхний предел температуры");
    strNext = tr("Далее");

    unitMilliampere = tr("мА");
    unitMicroampere = tr("мкА");
    unitMillivolt = tr("мВ");
    unitMicrovolt = tr("мкВ");
    unitVolt = tr("В");
    unitCelsius = tr("°C");
    unitOhm = tr("Ом");
    unitHertz = tr("Гц");
    unitPercent = fixed("%");
    unitMmHg = tr("мм рт. ст.");
    strOff = tr("выкл");
    strConforms = tr("соответствует");
    strNotConforms = tr("не соответствует");
    strDisplayMode = tr("Режим отображения");

    list(&listInterfaces, {{1, "USB"}, {0, "Ethernet"}}, true);
    // Starts empty; rows come later through replaceList().
    list(&listPorts, {}, true);
    // The code is a step number and not the rate: 9600 бит/с is code 3.
    list(&listBaudRates,
         {{0, "1200 бит/с"},
          {1, "2400 бит/с"},
          {2, "4800 бит/с"},
          {3, "9600 бит/с"},
          {4, "19200 бит/с"},
          {5, "38400 бит/с"},
          {6, "57600 бит/с"},
          {7, "115200 бит/с"},
          {8, "256000 бит/с"}},
         false);
    // The codes are the ASCII values of the letters: 78 is N, 79 is O, 69 is E.
    list(&listParities, {{78, "N"}, {79, "O"}, {69, "E"}}, false);
    list(&listStopBits, {{1, "1"}, {2, "2"}}, false);
    list(&listPollPeriods, {{0, " 700 мс"}, {1, "1500 мс"}, {2, " 5 с"}, {3, "10 с"}, {4, "30 с"}}, true);
    list(&listOffOn, {{0, "выкл"}, {1, "ВКЛ"}}, true);
    // Row and code part at the end: row 4 carries code 5 and row 5 carries code 4, so a row number
    // cannot be used as the code.
    list(&listThemes,
         {{0, "Синий"},
          {1, "Серый"},
          {2, "Серый, контрастный"},
          {3, "Зелёный"},
          {5, "Темный"},
          {4, "Темный, контрастный"}},
         true);
    list(&listBrightness,
         {{1, "10 %"},
          {2, "25 %"},
          {3, "40 %"},
          {4, "50 %"},
          {5, "60 %"},
          {6, "75 %"},
          {7, "90 %"},
          {8, "100 %"}},
         false);
    list(&listDigits, {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7"}},
         false);
    list(&listAutoOff, {{0, "выкл"}, {1, "5 минут"}, {2, "30 минут"}, {3, "1 час"}}, false);
    list(&listCalibrationModes,
         {{0, "Воспроизведение U, I"},
          {1, "Воспроизведение R"},
          {2, "Измерение I"},
          {3, "Измерение U, R"},
          {4, "Ток для измерения R"}},
         true);
    list(&listCalibrationRangesUI, {{0, "U 1000 мВ"}, {1, "U 12 В"}, {2, "I 25 мА"}}, true);
    list(&listCalibrationRangesR, {{0, "R 500 Ом"}, {1, "R 2000 Ом"}, {2, "R 4000 Ом"}}, true);
    // A code has meaning only within its own list: 3 is "I 25 мА" here but "U 12 В" in
    // listCalibrationRangesUR.
    list(&listCalibrationRangesI, {{3, "I 25 мА"}, {4, "I 100 мА"}}, true);
    list(
        &listCalibrationRangesUR,
        {{1, "U 50 мВ"}, {2, "U 200 мВ"}, {3, "U 12 В"}, {4, "U 60 В"}, {9, "R4 500 Ом"}, {10, "R4 4000 Ом"}},
        true);
    list(&listCalibrationRangesCurrentR, {{0, "I для R 500 Ом"}, {1, "I для R 4000 Ом"}}, true);
    // The decimal comma is plain text and does not follow m_locale. The leading space is part of
    // the key by which the translation is found.
    list(&listMeasuringCurrents, {{1, " 1,0 мА"}, {2, " 0,5 мА"}, {3, " 0,1 мА"}}, true);
    list(&listPolarities, {{0, "прямая и обратная"}, {1, "прямая"}}, true);
    list(&listChannelModes, {{0, "Измерение"}, {1, "Воспроизведение"}}, true);
    list(&listAuxSignalTypes,
         {{0, "I 25 мА"},
          {1, "I 100 мА"},
          {2, "Унифицированный сигнал"},
          {4, "HART PV"},
          {5, "1-Wire датчик температуры"}},
         true);
    list(&listMeasureSignalTypes,
         {{0, "ТС °C"},
          {1, "ТП °C"},
          {2, "R 500 Ом"},
          {3, "R 4000 Ом"},
          {6, "I 25 мА"},
          {7, "I 100 мА"},
          {8, "U 12 В"},
          {9, "U 60 В"},
          {10, "U 78 мВ"},
          {11, "U 300 мВ"},
          {12, "Унифицированный сигнал"},
          {13, "F Гц"},
          {14, "Счетчик импульсов"},
          {15, "1-Wire датчик температуры"}},
         true);
    // Copied from listMeasureSignalTypes, so that list has to be filled first. Leaving out 6 and
    // 7, the two current ranges, takes 14 rows to 12. The texts are already translated, so they go
    // straight to appendItem().
    setCurrentList(&listMeasureSignalTypesNoCurrent);
    for (const EnumItem &item : qAsConst(listMeasureSignalTypes)) {
        if (item.code != 6 && item.code != 7)
            appendItem(item.text, item.code);
    }
    setCurrentList(nullptr);
    list(&listMeasureSignalTypesTemperature,
         {{0, "ТС °C"}, {1, "ТП °C"}, {12, "Унифицированный сигнал"}, {15, "1-Wire датчик температуры"}},
         true);
    // The codes look like those of listMeasureSignalTypes but can differ in meaning: 10 is "U 1000
    // мВ" here and "U 78 мВ" there.
    list(&listReproduceSignalTypes,
         {{0, "ТС °C"},
          {1, "ТП °C"},
          {2, "R 500 Ом"},
          {3, "R 4000 Ом"},
          {6, "I 25 мА"},
          {8, "U 12 В"},
          {10, "U 1000 мВ"},
          {12, "Унифицированный сигнал"},
          {14, "Импульсы"},
          {13, "F Гц"}},
         true);
    list(&listWiring, {{0, "2W"}, {1, "3W"}, {2, "4W"}}, true);
    list(&listThermocoupleTypes,
         {{0, "ТПП (S)"},
          {1, "ТПП (R)"},
          {2, "ТПР (B)"},
          {3, "ТХК (L)"},
          {4, "ТХКн (E)"},
          {5, "ТХА (K)"},
          {6, "ТНН (N)"},
          {7, "ТМК (T)"},
          {8, "ТЖК (J)"},
          {9, "ТМК (M)"},
          {10, "ТВР (A-1)"},
          {11, "ТВР (A-2)"},
          {12, "ТВР (A-3)"},
          {13, "ИСХ"}},
         true);
    // Names repeat, so the name alone does not identify a sensor: "100М" is code 7 with w = 1,426
    // and code 10 with w = 1,428. Row 16 carries code 17, and row 17 carries code 16.
    list(&listRtdTypes,
         {{0, "Pt1000  w = 1,385"},
          {1, "Pt500   w = 1,385"},
          {2, "Pt100   w = 1,385"},
          {3, "Pt50    w = 1,385"},
          {4, "100П    w = 1,391"},
          {5, "46П     w = 1,391"},
          {6, "50П     w = 1,391"},
          {7, "100М    w = 1,426"},
          {8, "50М     w = 1,426"},
          {9, "53М     w = 1,426"},
          {10, "100М    w = 1,428"},
          {11, "50М     w = 1,428"},
          {12, "53М     w = 1,428"},
          {13, "1000Н (Ni1000) w = 1,617"},
          {14, "500Н (Ni500) w = 1,617"},
          {15, "100Н (Ni100) w = 1,617"},
          {17, "МТШ-90"},
          {16, "Функция КВД"}},
         true);
    list(&listReferenceThermocouple, {{0, "нет"}, {1, "по таблице"}, {2, "по полиному отклонений"}}, true);
    list(&listCharacteristicForms, {{0, "по таблице"}, {1, "по полиному"}}, true);
    list(&listCompensationModes, {{0, "ручной"}, {1, "автоматический"}}, true);
    list(&listStartModes, {{0, "по дискретному входу"}, {1, "по кнопке"}}, true);
    list(&listInputTypes, {{0, "пассивный"}, {1, "активный"}}, true);
    list(&listEmulStepModes, {{0, "переключение 10 %"}, {1, "фиксированные шаги"}}, true);
    list(&listEmulPointCounts,
         {{2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7"}, {8, "8"}, {9, "9"}, {10, "10"}}, false);
    // Rows do not follow the codes: "гПа" stands in row 3 with code 11, and "кгс/см²" in row 9
    // with code 3.
    list(&listPressureUnits,
         {{0, "Па"},
          {1, "кПа"},
          {2, "МПа"},
          {11, "гПа"},
          {8, "бар"},
          {7, "мбар"},
          {5, "мм рт. ст."},
          {6, "мм вод. ст."},
          {12, "м вод. ст."},
          {3, "кгс/см²"},
          {4, "кгс/м²"},
          {9, "атм"},
          {10, "psi"}},
         true);
    list(&listSignalUnitsMeasure, {{1, "мА"}, {2, "мВ"}, {3, "В"}, {5, "Ом"}, {6, "Гц"}}, true);
    list(&listSignalUnits24V, {{2, "мВ"}, {3, "В"}, {5, "Ом"}, {6, "Гц"}}, true);
    list(&listSignalUnitsReproduce, {{1, "мА"}, {2, "мВ"}, {3, "В"}, {5, "Ом"}, {6, "Гц"}}, true);
    list(&listConfigurationLevels, {{0, "упрощенная"}, {1, "расширенная"}}, true);
    // Holds a single dash until replaceList() puts in other rows.
    list(&listSensors, {{0, "-"}}, false);
    list(&listUserUnits, {}, true);
    list(&listRunStop, {{0, "Пуск"}, {1, "Стоп"}}, true);
    list(&listArchiveDevices, {}, true);
    list(&listVerificationKinds,
         {{1, "поверка датчиков температуры"},
          {2, "поверка датчиков давления"},
          {3, "поверка вторичных приборов"}},
         true);
    // The source lists share some numbers: 0 is manual input wherever it is offered, and 3 is HART
    // in both measuring lists. Among the reference lists, 3 is the calibrator.
    list(&listMeasureSourcesCurrent, {{0, "ручной ввод"}, {1, "ток"}, {3, "HART"}}, true);
    list(&listMeasureSourcesSignal, {{0, "ручной ввод"}, {2, "сигнал"}, {3, "HART"}}, true);
    list(&listReferenceSourcesTemperature, {{0, "ручной ввод"}, {1, "ТЦЭ"}}, true);
    list(&listReferenceSourcesPressure, {{0, "ручной ввод"}, {2, "ПДЭ"}}, true);
    list(&listReferenceSourcesCalibrator, {{3, "НАВУ"}}, true);
    // The shorter lists keep the codes of the full one: "C" is 4 in all three. Thermocouple lists
    // use the class number itself, so code 3 is "B" here and "3" there.
    list(&listRtdClasses, {{1, "AA"}, {2, "A"}, {3, "B"}, {4, "C"}}, false);
    list(&listRtdClassesABC, {{2, "A"}, {3, "B"}, {4, "C"}}, false);
    list(&listRtdClassC, {{4, "C"}}, false);
    list(&listTcClasses, {{3, "3"}, {2, "2"}, {1, "1"}}, false);
    list(&listTcClasses12, {{2, "2"}, {1, "1"}}, false);
    list(&listTcClasses23, {{3, "3"}, {2, "2"}}, false);
    list(&listNoClass, {{1, "-"}}, false);
    list(&listProcedureKinds, {{0, "поверка"}, {1, "калибровка"}}, true);
    list(&listVerificationTypes, {{0, "первичная"}, {1, "периодическая"}}, true);
    list(&listTemplateChoice, {{0, "авто"}, {1, "вручную"}}, true);
    list(&listValueSources, {{0, "ввод"}, {1, "вычисление"}}, true);
    list(&listValueOrConfiguration, {{0, "Значение"}, {1, "Конфигурация"}}, true);
    list(&listStandardOrChoice, {{0, "стандартные"}, {1, "выбор"}}, true);
    list(&listDisplayModes, {{0, "выбранный сенсор"}, {1, "все сенсоры"}}, true);
}

// Generated from the device tables; edit the data, not the layout.
#include "hart/data/HartDictionary.h"
#include "hart/data/HartDictionaryFill.h"

namespace NavuHart {
namespace HartDictionary {

// Stays empty until fillSignalDirectionList() runs, so an early search finds no row. The padding
// blanks in the texts belong to the strings.
QList<EnumItem> signalDirectionList;
// A row is code, UTF-8 text and translate flag. The text is also the key in the QObject
// translation context, so changing even a trailing blank detaches the row from a translation made
// for the old text.
static const FillItem signalDirectionListItems[] = {
    {0, "Нормальная ", true},
    {1, "Инверсная  ", true},
    {2, "Недоступна ", true},
};
// Running it again gives the same three rows, not six, because the list is cleared first, but
// references and iterators into the old items become invalid.
void fillSignalDirectionList()
{
    // N is deduced from the array, here 3, so a row added to the table needs no change in this
    // call.
    fillList(signalDirectionList, signalDirectionListItems);
}

QList<EnumItem> sensorPrincipleList;
// Resistive, capacitive and multisensor take 0 to 2 in row order. A new row needs an unused code,
// since a search that stops at the first match never reaches a second one.
static const FillItem sensorPrincipleListItems[] = {
    {0, " Резистивный ", true},
    {1, " Емкостной ", true},
    {2, " Мультисенсорный ", true},
};
void fillSensorPrincipleList()
{
    fillList(sensorPrincipleList, sensorPrincipleListItems);
}

QList<EnumItem> pressureRangeTypeList;
// Absolute is 0, gauge 1 and differential 2 here. pressureTypeListA and pressureTypeListC count
// the other way, with differential at 0 and absolute at 2, so decode each code with its own list.
static const FillItem pressureRangeTypeListItems[] = {
    {0, " DA-Абсолютн. ", true},    {1, " DI-Избыточн. ", true}, {2, " DD-Дифференц.", true},
    {3, " DIV-Дифф.Вакуум.", true}, {4, " DV-Вакуум.", true},    {5, " DG-Гидростат.", true},
};
void fillPressureRangeTypeList()
{
    fillList(pressureRangeTypeList, pressureRangeTypeListItems);
}

QList<EnumItem> pressureTypeListA;
// Rows are not in code order: row 0 carries code 2 (absolute) and row 2 carries code 0
// (differential). Take the code from the chosen item, not from its index.
static const FillItem pressureTypeListAItems[] = {
    {2, " Абсолютн. ", true},       {1, " Избыточн. ", true},   {0, " Дифференц.", true},
    {3, " HighLinePressure", true}, {4, " УровеньЖидк.", true}, {5, " DraftRange", true},
};
void fillPressureTypeListA()
{
    fillList(pressureTypeListA, pressureTypeListAItems);
}

QList<EnumItem> pressureTypeListB;
// Numbering starts at 1, so the code is the row plus one: differential is row 0 with code 1. Code
// 0 finds no row, though it means differential in pressureTypeListC.
static const FillItem pressureTypeListBItems[] = {
    {1, " Дифференциальный ", true},
    {2, " Избыточный ", true},
    {3, " Абсолютный ", true},
};
void fillPressureTypeListB()
{
    fillList(pressureTypeListB, pressureTypeListBItems);
}

QList<EnumItem> measuredQuantityList;
// Level is 1 and flow is 2, while variableAssignmentListD has flow at 1 and level at 2.
static const FillItem measuredQuantityListItems[] = {
    {0, " Давление ", true},
    {1, " Уровень ", true},
    {2, " Расход ", true},
    {3, "Пользовательский", true},
};
void fillMeasuredQuantityList()
{
    fillList(measuredQuantityList, measuredQuantityListItems);
}

QList<EnumItem> pressureTypeListC;
// Codes 0 to 5 name the same kinds as pressureTypeListA but stand in code order, so row and code
// agree here. Code 6, special, is an addition.
static const FillItem pressureTypeListCItems[] = {
    {0, " Дифференциальный ", true},  {1, " Избыточный ", true},       {2, " Абсолютный ", true},
    {3, " Высокого Давления ", true}, {4, " Уровень Жидкости ", true}, {5, " Диапазон Тяги ", true},
    {6, " Специальный", true},
};
void fillPressureTypeListC()
{
    fillList(pressureTypeListC, pressureTypeListCItems);
}

QList<EnumItem> spSideList;
// 0 is the high side and 1 the low side, so a nonzero value means low. Do not read it as a flag
// for high.
static const FillItem spSideListItems[] = {
    {0, "На Высок.Стороне", true},
    {1, "На Низк.Стороне", true},
};
void fillSpSideList()
{
    fillList(spSideList, spSideListItems);
}

QList<EnumItem> spGaugeAbsoluteList;
static const FillItem spGaugeAbsoluteListItems[] = {
    {0, "Избыточное", true},
    {1, "Абсолютное", true},
};
void fillSpGaugeAbsoluteList()
{
    fillList(spGaugeAbsoluteList, spGaugeAbsoluteListItems);
}

QList<EnumItem> transferFunctionList;
static const FillItem transferFunctionListItems[] = {
    {0, "линейная", true},
    {1, "корнеизвлекающая", true},
};
void fillTransferFunctionList()
{
    fillList(transferFunctionList, transferFunctionListItems);
}

QList<EnumItem> variableAssignmentListA;
// Codes 0 to 2 equal their rows, then the entry for not assigned jumps to 250 in row 3, so a code
// cannot serve as an index.
static const FillItem variableAssignmentListAItems[] = {
    {0, " Давление ", true},
    {1, " Темп.сенсора ", true},
    {2, " Темп.прибора ", true},
    {250, " Не определен ", true},
};
void fillVariableAssignmentListA()
{
    fillList(variableAssignmentListA, variableAssignmentListAItems);
}

QList<EnumItem> variableAssignmentEjx;
// Code 1 is the absolute or gauge pressure (SP) and 2 the sensor temperature.
// variableAssignmentEja has the same four texts with these two codes exchanged.
static const FillItem variableAssignmentEjxItems[] = {
    {0, " Давление ", true},
    {1, " Абс.\\Изб.давл(SP) ", true},
    {2, " Температура сенсора ", true},
    {3, " Не определен ", true},
};
void fillVariableAssignmentEjx()
{
    fillList(variableAssignmentEjx, variableAssignmentEjxItems);
}

QList<EnumItem> variableAssignmentEja;
static const FillItem variableAssignmentEjaItems[] = {
    {0, " Давление ", true},
    {1, " Температура сенсора ", true},
    {2, " Абс.\\Изб.давл(SP) ", true},
    {3, " Не определен ", true},
};
void fillVariableAssignmentEja()
{
    fillList(variableAssignmentEja, variableAssignmentEjaItems);
}

QList<EnumItem> variableAssignmentRosemount644;
// Sensor 1 temperature, code 2, stands before terminal temperature, code 1. Codes 3 and 250 share
// one text, so both decode to not assigned, but the text cannot be turned back into a single code.
static const FillItem variableAssignmentRosemount644Items[] = {
    {2, " Сенсор 1 Температура", true},
    {1, " Терминал Температура ", true},
    {3, " Не определен ", true},
    {250, " Не определен ", true},
};
void fillVariableAssignmentRosemount644()
{
    fillList(variableAssignmentRosemount644, variableAssignmentRosemount644Items);
}

QList<EnumItem> variableAssignmentSensor1;
static const FillItem variableAssignmentSensor1Items[] = {
    {0, " Сенсор 1 ", true},
    {1, " Сенсор 2 ", true},
    {2, " Темпер. прибора", true},
    {3, " Не определен ", true},
};
void fillVariableAssignmentSensor1()
{
    fillList(variableAssignmentSensor1, variableAssignmentSensor1Items);
}

QList<EnumItem> variableAssignmentPressure;
static const FillItem variableAssignmentPressureItems[] = {
    {0, " Давление ", true},          {1, " Откор-ное давление ", true},
    {2, " Давление сенсора", true},   {3, " Температура сенсора ", true},
    {4, " Температура платы ", true},
};
void fillVariableAssignmentPressure()
{
    fillList(variableAssignmentPressure, variableAssignmentPressureItems);
}

QList<EnumItem> variableAssignmentListB;
// Code 1 is the uncorrected pressure, where variableAssignmentPressure has the corrected one. The
// temperatures also sit one lower: sensor at 2 instead of 3, board at 3 instead of 4.
static const FillItem variableAssignmentListBItems[] = {
    {0, " Давление ", true},
    {1, " НеОткор-ное давление ", true},
    {2, " Температура сенсора ", true},
    {3, " Температура платы ", true},
};
void fillVariableAssignmentListB()
{
    fillList(variableAssignmentListB, variableAssignmentListBItems);
}

QList<EnumItem> variableAssignmentListC;
// Matches variableAssignmentListA except at code 2, which is the analog output here and the device
// temperature there.
static const FillItem variableAssignmentListCItems[] = {
    {0, " Давление", true},
    {1, " Темпер.Сенс.", true},
    {2, " Аналог.Выход ", true},
    {250, " Не определен ", true},
};
void fillVariableAssignmentListC()
{
    fillList(variableAssignmentListC, variableAssignmentListCItems);
}

QList<EnumItem> variableAssignmentListD;
static const FillItem variableAssignmentListDItems[] = {
    {0, " Давление ", true},
    {1, " Расход ", true},
    {2, " Уровень ", true},
    {250, " Не определен ", true},
};
void fillVariableAssignmentListD()
{
    fillList(variableAssignmentListD, variableAssignmentListDItems);
}

QList<EnumItem> variableAssignmentDav30m;
static const FillItem variableAssignmentDav30mItems[] = {
    {0, " Давление ", true},       {1, " Расход ", true},         {2, " Уровень ", true},
    {3, " Темпер.сенсора ", true}, {4, " Темпер.прибора ", true}, {250, "Не определена", true},
};
void fillVariableAssignmentDav30m()
{
    fillList(variableAssignmentDav30m, variableAssignmentDav30mItems);
}

QList<EnumItem> variableAssignmentPv;
// Codes 0 and 1 both read PV, so the label does not identify the code. Keep the code with the
// chosen row, or a choice of 1 may go back as 0.
static const FillItem variableAssignmentPvItems[] = {
    {0, " PV ", true},
    {1, " PV ", true},
    {2, " Не использ.", true},
    {3, " Т электр. ", true},
    {250, "Не определена", true},
};
void fillVariableAssignmentPv()
{
    fillList(variableAssignmentPv, variableAssignmentPvItems);
}

QList<EnumItem> variableAssignmentPr5337;
// Code 3 is the mean and 4 the absolute difference of the two sensors. dualSensorAssignmentPv has
// them the other way round: for readings of 20 and 30, code 3 means 25 here and 10 there.
static const FillItem variableAssignmentPr5337Items[] = {
    {0, " Tsnsr1 ", true},          {1, " Tsnsr2 ", true},
    {2, " Tкхс/Tel ", true},        {3, " Среднее(Tsnsr1,Tsnsr2) ", true},
    {4, " |Tsnsr1-Tsnsr2| ", true}, {250, "Не определена", true},
};
void fillVariableAssignmentPr5337()
{
    fillList(variableAssignmentPr5337, variableAssignmentPr5337Items);
}

QList<EnumItem> variableAssignmentDefault;
static const FillItem variableAssignmentDefaultItems[] = {
    {0, " PV ", true}, {1, " SV ", true}, {2, " TV ", true}, {3, " QV ", true}, {250, "Не определена", true},
};
void fillVariableAssignmentDefault()
{
    fillList(variableAssignmentDefault, variableAssignmentDefaultItems);
}

QList<EnumItem> variableAssignmentDav10h;
// Same codes as variableAssignmentDefault, with pressure, sensor temperature and device
// temperature in place of PV, SV and TV. Code 3 keeps the plain QV.
static const FillItem variableAssignmentDav10hItems[] = {
    {0, " Давление ", true}, {1, " Т сенсора ", true},     {2, " T прибора ", true},
    {3, " QV ", true},       {250, "Не определена", true},
};
void fillVariableAssignmentDav10h()
{
    fillList(variableAssignmentDav10h, variableAssignmentDav10hItems);
}

QList<EnumItem> variableAssignmentTemperature;
// Differs from variableAssignmentDefault at code 0 alone, which reads temperature instead of PV.
static const FillItem variableAssignmentTemperatureItems[] = {
    {0, " Температура ", true},   {1, " SV ", true}, {2, " TV ", true}, {3, " QV ", true},
    {250, "Не определена", true},
};
void fillVariableAssignmentTemperature()
{
    fillList(variableAssignmentTemperature, variableAssignmentTemperatureItems);
}

QList<EnumItem> dualSensorAssignmentPv;
// Code 2 keeps the sign of the difference and 3 drops it: T1 = 20 and T2 = 25 give -5 under 2 and
// 5 under 3. Codes 8 and 9 are the corrected single sensors.
static const FillItem dualSensorAssignmentPvItems[] = {
    {0, " T1 ", true},
    {1, " T2 ", true},
    {2, " T1-T2 ", true},
    {3, " |T1-T2| ", true},
    {4, " AVG(T1,T2) ", true},
    {5, " MIN(T1,T2) ", true},
    {6, " MAX(T1,T2) ", true},
    {7, " T1 or T2 ", true},
    {8, " T1correct ", true},
    {9, " T2correct ", true},
    {250, " Не определен ", true},
};
void fillDualSensorAssignmentPv()
{
    fillList(dualSensorAssignmentPv, dualSensorAssignmentPvItems);
}

QList<EnumItem> dualSensorAssignmentPvVeya;
// Codes 0 to 7 agree with dualSensorAssignmentPv, but 8 and 9 are absent, so 250 moves up to row 8
// and later indexes differ between the lists.
static const FillItem dualSensorAssignmentPvVeyaItems[] = {
    {0, " T1 ", true},         {1, " T2 ", true},         {2, " T1-T2 ", true},
    {3, " |T1-T2| ", true},    {4, " AVG(T1,T2) ", true}, {5, " MIN(T1,T2) ", true},
    {6, " MAX(T1,T2) ", true}, {7, " T1 or T2 ", true},   {250, " Не определен ", true},
};
void fillDualSensorAssignmentPvVeya()
{
    fillList(dualSensorAssignmentPvVeya, dualSensorAssignmentPvVeyaItems);
}

QList<EnumItem> dualSensorAssignmentSv;
// Codes 0 to 9 select the same values as in dualSensorAssignmentPv, and 10 and 11 add Tкхс and
// Tэл. Some texts differ, so match by code.
static const FillItem dualSensorAssignmentSvItems[] = {
    {0, " T1 ", true},
    {1, " T2 ", true},
    {2, " T1-T2 ", true},
    {3, " |T1-T2| ", true},
    {4, " Среднее(T1,T2) ", true},
    {5, " MIN(T1,T2) ", true},
    {6, " MAX(T1,T2) ", true},
    {7, " T1 or T2 ", true},
    {8, " T1 с коррекцией", true},
    {9, " T2 с коррекцией ", true},
    {10, " Tкхс ", true},
    {11, " Tэл ", true},
    {250, "Не определена", true},
};
void fillDualSensorAssignmentSv()
{
    fillList(dualSensorAssignmentSv, dualSensorAssignmentSvItems);
}

QList<EnumItem> dualSensorAssignmentSvVeya;
// Without the corrected sensors, Tкхс and Tэл move down to 8 and 9. Code 8 is therefore Tкхс here
// but the corrected T1 in dualSensorAssignmentSv.
static const FillItem dualSensorAssignmentSvVeyaItems[] = {
    {0, " T1 ", true},
    {1, " T2 ", true},
    {2, " T1-T2 ", true},
    {3, " |T1-T2| ", true},
    {4, " Среднее(T1,T2) ", true},
    {5, " MIN(T1,T2) ", true},
    {6, " MAX(T1,T2) ", true},
    {7, " T1 or T2 ", true},
    {8, " Tкхс ", true},
    {9, " Tэл ", true},
    {250, "Не определена", true},
};
void fillDualSensorAssignmentSvVeya()
{
    fillList(dualSensorAssignmentSvVeya, dualSensorAssignmentSvVeyaItems);
}

QList<EnumItem> sensorQuantityList;
static const FillItem sensorQuantityListItems[] = {
    {0, " Температура ", true},
    {1, " Сопротивление ", true},
};
void fillSensorQuantityList()
{
    fillList(sensorQuantityList, sensorQuantityListItems);
}

QList<EnumItem> sensorQuantityListB;
static const FillItem sensorQuantityListBItems[] = {
    {0, " Температура ", true},
    {1, " Сопротивление ", true},
    {2, " Тэлектроники ", true},
    {250, "Не определена", true},
};
void fillSensorQuantityListB()
{
    fillList(sensorQuantityListB, sensorQuantityListBItems);
}

QList<EnumItem> wiringList;
// The code is the number of wires minus two. A wire count used as a code would mislead: 2 reads as
// four-wire, and 3 matches no row.
static const FillItem wiringListItems[] = {
    {0, "2-х проводная", true},
    {1, "3-х проводная", true},
    {2, "4-х проводная", true},
};
void fillWiringList()
{
    fillList(wiringList, wiringListItems);
}

QList<EnumItem> sensorCountList;
static const FillItem sensorCountListItems[] = {
    {0, " Одинарное ", true},
    {1, " Двойное ", true},
};
void fillSensorCountList()
{
    fillList(sensorCountList, sensorCountListItems);
}

QList<EnumItem> cjcModeList;
// Fixed is 2 here and 0 in cjcValueSourceList. Both rows use the same source text, so they share
// one translation although the codes differ.
static const FillItem cjcModeListItems[] = {
    {0, "Внутренняя", true},
    {1, "Внешняя", true},
    {2, "Фиксированная", true},
};
void fillCjcModeList()
{
    fillList(cjcModeList, cjcModeListItems);
}

QList<EnumItem> cjcValueSourceList;
static const FillItem cjcValueSourceListItems[] = {
    {0, "Фиксированная", true},
    {1, "Измеренная", true},
};
void fillCjcValueSourceList()
{
    fillList(cjcValueSourceList, cjcValueSourceListItems);
}

QList<EnumItem> cjcCompensationList;
// Numbering starts at 1 for no compensation. A setting of 0 matches no row and is not the same as
// compensation switched off.
static const FillItem cjcCompensationListItems[] = {
    {1, "нет компенсации", true},
    {2, "внутрен-я", true},
    {3, "предуст.знач-е", true},
};
void fillCjcCompensationList()
{
    fillList(cjcCompensationList, cjcCompensationListItems);
}

QList<EnumItem> safetyProfileList;
// The codes 150, 137 and 85 are unrelated to the rows. 85 is SIL here but on in the diagnostic
// switch lists, so a code needs its list.
static const FillItem safetyProfileListItems[] = {
    {150, "Стандартный", true},
    {137, "NAMUR", true},
    {85, "SIL", true},
};
void fillSafetyProfileList()
{
    fillList(safetyProfileList, safetyProfileListItems);
}

QList<EnumItem> diagnosticSwitchListA;
// Off is 170 and on is 85. Neither is zero, so a plain truth test would take both for on; compare
// with the listed codes.
static const FillItem diagnosticSwitchListAItems[] = {
    {170, "Выкл.", true},
    {85, "Вкл.", true},
};
void fillDiagnosticSwitchListA()
{
    fillList(diagnosticSwitchListA, diagnosticSwitchListAItems);
}

QList<EnumItem> diagnosticSwitchListB;
static const FillItem diagnosticSwitchListBItems[] = {
    {170, "Выкл.", true},
    {85, "Вкл.", true},
};
void fillDiagnosticSwitchListB()
{
    fillList(diagnosticSwitchListB, diagnosticSwitchListBItems);
}

QList<EnumItem> diagnosticSwitchListC;
// Uses the 170 and 85 pair again. The 0 and 1 of onOffList find no row here, so the two codings
// need a conversion between them.
static const FillItem diagnosticSwitchListCItems[] = {
    {170, "Выкл.", true},
    {85, "Вкл.", true},
};
void fillDiagnosticSwitchListC()
{
    fillList(diagnosticSwitchListC, diagnosticSwitchListCItems);
}

QList<EnumItem> levelListA;
// Rows run down from code 2 to 0, so the row is 2 minus the code. Low is 1 and high is 0, which
// makes a nonzero test mean not high.
static const FillItem levelListAItems[] = {
    {2, "Не определено", true},
    {1, "Низкая", true},
    {0, "Высокая", true},
};
void fillLevelListA()
{
    fillList(levelListA, levelListAItems);
}

QList<EnumItem> levelListB;
// Low has code 1 as in levelListA but is row 0 here and row 1 there, so pass codes between the
// lists and not indexes.
static const FillItem levelListBItems[] = {
    {1, "Низкая", true},
    {0, "Высокая", true},
};
void fillLevelListB()
{
    fillList(levelListB, levelListBItems);
}

QList<EnumItem> saturationStandardList;
// The line break inside the first text splits one label over two lines and is part of the
// translation key. It does not start a second item.
static const FillItem saturationStandardListItems[] = {
    {0, "ROSEMOUNT\nNAMUR позднее", true},
    {1, "NAMUR", true},
};
void fillSaturationStandardList()
{
    fillList(saturationStandardList, saturationStandardListItems);
}

QList<EnumItem> alarmLevelOptionList;
static const FillItem alarmLevelOptionListItems[] = {
    {0, "High\nLow-СпецЗаказ", true},
    {1, "Low", true},
};
void fillAlarmLevelOptionList()
{
    fillList(alarmLevelOptionList, alarmLevelOptionListItems);
}

QList<EnumItem> scaleModeList;
static const FillItem scaleModeListItems[] = {
    {0, "Линейная", true},
    {1, "Обнуление", true},
};
void fillScaleModeList()
{
    fillList(scaleModeList, scaleModeListItems);
}

QList<EnumItem> enabledList;
static const FillItem enabledListItems[] = {
    {0, "выключена", true},
    {1, "включена", true},
};
void fillEnabledList()
{
    fillList(enabledList, enabledListItems);
}

QList<EnumItem> mainsFrequencyList;
// 60 Hz is 0 and 50 Hz is 1, so the smaller code is the higher frequency. When reordering the
// rows, move code and text together.
static const FillItem mainsFrequencyListItems[] = {
    {0, "60Гц", true},
    {1, "50Гц", true},
};
void fillMainsFrequencyList()
{
    fillList(mainsFrequencyList, mainsFrequencyListItems);
}

QList<EnumItem> responseSpeedList;
static const FillItem responseSpeedListItems[] = {
    {0, "Нормальное", true},
    {1, "Быстрое", true},
};
void fillResponseSpeedList()
{
    fillList(responseSpeedList, responseSpeedListItems);
}

QList<EnumItem> flowMeterTypeList;
// Electromagnetic, code 2, stands before Coriolis, code 1. Picking row 1 has to give 2, which
// works if the code is read from the item.
static const FillItem flowMeterTypeListItems[] = {
    {0, "Вихревой", true},
    {2, "Электромагнитный", true},
    {1, "Кориолисовый", true},
};
void fillFlowMeterTypeList()
{
    fillList(flowMeterTypeList, flowMeterTypeListItems);
}

QList<EnumItem> flowQuantityListA;
// A selection from flowQuantityListB with the same codes and texts, which leaves gaps: pipe
// temperature is row 2 with code 8, flow velocity row 3 with code 10.
static const FillItem flowQuantityListAItems[] = {
    {0, "Обьемный расход", true},
    {1, "Модуль обьемный расхода", true},
    {8, "Температура трубы", true},
    {10, "Скорость потока", true},
};
void fillFlowQuantityListA()
{
    fillList(flowQuantityListA, flowQuantityListAItems);
}

QList<EnumItem> flowQuantityListB;
static const FillItem flowQuantityListBItems[] = {
    {0, "Обьемный расход", true},
    {1, "Модуль обьемный расхода", true},
    {2, "Обьем прямого потока", true},
    {3, "Обьем обратного потока", true},
    {4, "Суммарный обьем", true},
    {5, "Время накопления", true},
    {6, "Температура электроники КЕХ", true},
    {7, "Время наработки", true},
    {8, "Температура трубы", true},
    {9, "Температура электроники БИ", true},
    {10, "Скорость потока", true},
    {11, "Частота выхода 1", true},
    {12, "Частота выхода 2", true},
};
void fillFlowQuantityListB()
{
    fillList(flowQuantityListB, flowQuantityListBItems);
}

QList<EnumItem> onOffList;
static const FillItem onOffListItems[] = {
    {0, "Выкл.", true},
    {1, "Вкл.", true},
};
void fillOnOffList()
{
    fillList(onOffList, onOffListItems);
}

QList<EnumItem> presenceList;
static const FillItem presenceListItems[] = {
    {0, "Нет", true},
    {1, "Есть", true},
};
void fillPresenceList()
{
    fillList(presenceList, presenceListItems);
}

QList<EnumItem> accuracyClassListA;
// The code is an ordinal and not the value: 1 stands for 0.5 and 3 for 2. Code 5 is the text NAN,
// so a reader that converts texts to numbers must treat it apart.
static const FillItem accuracyClassListAItems[] = {
    {0, "0", true}, {1, "0.5", true}, {2, "1", true}, {3, "2", true}, {4, "3", true}, {5, "NAN", true},
};
void fillAccuracyClassListA()
{
    fillList(accuracyClassListA, accuracyClassListAItems);
}

QList<EnumItem> accuracyClassListB;
// Agrees with accuracyClassListA at codes 0, 2 and 5. Codes 1, 3 and 4 read 0.25, 2.25 and 4 here
// instead of 0.5, 2 and 3.
static const FillItem accuracyClassListBItems[] = {
    {0, "0", true}, {1, "0.25", true}, {2, "1", true}, {3, "2.25", true}, {4, "4", true}, {5, "NAN", true},
};
void fillAccuracyClassListB()
{
    fillList(accuracyClassListB, accuracyClassListBItems);
}

QList<EnumItem> reproducedSignalList;
// Codes leave gaps, and pulses (14) stand before frequency (13). The 25 mA range is row 2 with
// code 6; codes such as 4 or 7 have no row.
static const FillItem reproducedSignalListItems[] = {
    {2, "R 500 Ом", true},   {3, "R 4000 Ом", true}, {6, "I 25 мА", true},       {8, "U 12 В", true},
    {10, "U 1000 мВ", true}, {14, "Импульсы", true}, {13, "F Частота Гц", true},
};
void fillReproducedSignalList()
{
    fillList(reproducedSignalList, reproducedSignalListItems);
}

// unitItem() walks this list from the front. The codes all differ, so the row order does not
// change its result; a repeated code would be hidden by the earlier row.
QList<EnumItem> unitList;
// unitItem(12) passes Pa and returns the kPa text from row 1, while unitItem(2) finds no row and
// returns the empty text. Codes 250 and 251 have rows, so they yield words and not an empty text.
// The four temperature signs have translate off and keep their symbol in each language.
static const FillItem unitListItems[] = {
    {11, "Па", true},
    {12, "кПа", true},
    {237, "МПа", true},
    {10, "кгс/см²", true},
    {176, "кгс/м²", true},
    {5, "мм рт. ст.", true},
    {239, "мм вод. ст.", true},
    {8, "мБар", true},
    {7, "Бар", true},
    {14, "Атм", true},
    {6, "psi", true},
    {32, "℃", false},
    {33, "℉", false},
    {35, "K", false},
    {34, "°R", false},
    {36, "мВ", true},
    {39, "мА", true},
    {37, "Om", true},
    {163, "kOm", true},
    {50, "минуты", true},
    {51, "секунды", true},
    {52, "часы", true},
    {41, "литры", true},
    {43, "М³", true},
    {19, "М³/час", true},
    {28, "М³/сек", true},
    {57, " % ", true},
    {45, " метры ", true},
    {49, " мм ", true},
    {58, " В ", true},
    {1, "Дюймов_H2O_68F", true},
    {3, "Футов_H2O_68F", true},
    {4, "мм.вод.ст_68F", true},
    {13, "Торр", true},
    {238, "Дюймов_H2O_при_4грС", true},
    {250, "Нет единиц", true},
    {251, "Не заданы", true},
};
void fillUnitList()
{
    fillList(unitList, unitListItems);
}

QList<EnumItem> pressureUnitListA;
// Rows 0 to 13 hold codes 1 to 14, so the code is the row plus one. That ends at MPa, row 14 with
// code 237.
static const FillItem pressureUnitListAItems[] = {
    {1, "дюймов_вод.ст_при_4грС", true},
    {2, "дюймов_рт.ст_при_4грС", true},
    {3, "футов вод.ст при 4гр.С", true},
    {4, "мм вод.ст.", true},
    {5, "мм рт.ст.", true},
    {6, "фунт./дюйм2", true},
    {7, "Бар", true},
    {8, "мБар", true},
    {9, "гр./см2", true},
    {10, "кгс/см²", true},
    {11, "Па", true},
    {12, "кПа", true},
    {13, "Торр", true},
    {14, "Атм", true},
    {237, "МПа", true},
};
void fillPressureUnitListA()
{
    fillList(pressureUnitListA, pressureUnitListAItems);
}

QList<EnumItem> pressureUnitListB;
// Has the codes of pressureUnitListA, then 238 and the temperature units 32 to 35. A match in this
// list therefore does not prove that the unit is a pressure.
static const FillItem pressureUnitListBItems[] = {
    {1, "дюймов_вод.ст.", true},
    {2, "дюймов_рт.ст.", true},
    {3, "футов вод.ст.", true},
    {4, "мм вод.ст.", true},
    {5, "мм рт.ст.", true},
    {6, "фунт./дюйм2", true},
    {7, "Бар", true},
    {8, "мБар", true},
    {9, "гр./см2", true},
    {10, "кгс/см²", true},
    {11, "Па", true},
    {12, "кПа", true},
    {13, "Торр", true},
    {14, "Атм", true},
    {237, "МПа", true},
    {238, "дюймов_вод.ст_при_4грС", true},
    {32, "град.С", true},
    {33, "град.F", true},
    {34, "град.R", true},
    {35, "град.K", true},
};
void fillPressureUnitListB()
{
    fillList(pressureUnitListB, pressureUnitListBItems);
}

QList<EnumItem> pressureUnitListC;
// Starts with mbar and bar instead of code 1. Code 174 has a row here but not in the other unit
// tables, while 1, 3 and 4 are left out and find nothing.
static const FillItem pressureUnitListCItems[] = {
    {8, "мБар", true},
    {7, "Бар", true},
    {2, "мм_рт.ст_при_4грС", true},
    {238, "дюймов_вод.ст_при_4грС", true},
    {11, "Па", true},
    {174, "ГПа", true},
    {12, "кПа", true},
    {237, "МПа", true},
    {6, "psi-фут./дюйм2", true},
    {5, "мм рт.ст.", true},
    {13, "Торр", true},
    {9, "гр./см2", true},
    {10, "кгс/см²", true},
    {14, "Атм", true},
};
void fillPressureUnitListC()
{
    fillList(pressureUnitListC, pressureUnitListCItems);
}

QList<EnumItem> pressureUnitListD;
// Equals the first fourteen rows of pressureUnitListB. MPa, code 237, has a row in the other three
// pressure unit lists but not in this one.
static const FillItem pressureUnitListDItems[] = {
    {1, "дюймов_вод.ст.", true},
    {2, "дюймов_рт.ст.", true},
    {3, "футов вод.ст.", true},
    {4, "мм вод.ст.", true},
    {5, "мм рт.ст.", true},
    {6, "фунт./дюйм2", true},
    {7, "Бар", true},
    {8, "мБар", true},
    {9, "гр./см2", true},
    {10, "кгс/см²", true},
    {11, "Па", true},
    {12, "кПа", true},
    {13, "Торр", true},
    {14, "Атм", true},
};
void fillPressureUnitListD()
{
    fillList(pressureUnitListD, pressureUnitListDItems);
}

QList<EnumItem> temperatureUnitListA;
// The row is the code minus 32, so K is 35 in row 3. unitList shows K before R instead.
static const FillItem temperatureUnitListAItems[] = {
    {32, "град.С", true},
    {33, "град.F", true},
    {34, "град.R", true},
    {35, "град.K", true},
};
void fillTemperatureUnitListA()
{
    fillList(temperatureUnitListA, temperatureUnitListAItems);
}

QList<EnumItem> temperatureUnitListC;
static const FillItem temperatureUnitListCItems[] = {
    {32, "град.С", true},
    {33, "град.F", true},
};
void fillTemperatureUnitListC()
{
    fillList(temperatureUnitListC, temperatureUnitListCItems);
}

QList<EnumItem> positionerModeList;
// Codes 2 and 3 both read Auto, and 4 to 6 Manual. The repeated rows have to stay, or those codes
// would lose their label; the text cannot be turned back into a code.
static const FillItem positionerModeListItems[] = {
    {0, "Start-up", true},
    {1, "Initialisation", true},
    {2, "Auto", true},
    {3, "Auto", true},
    {4, "Manual", true},
    {5, "Manual", true},
    {6, "Manual", true},
    {7, "Fail-safe", true},
    {8, "Test mode", true},
    {9, "Development", true},
    {10, "HART automatic control", true},
    {11, "HART control)", true},
};
void fillPositionerModeList()
{
    fillList(positionerModeList, positionerModeListItems);
}

QList<EnumItem> positionerModeListRu;
// The twelve codes of positionerModeList with Russian source texts and the same repeats at 2 to 6.
// These texts pass through translation as well, so the displayed language can still change.
static const FillItem positionerModeListRuItems[] = {
    {0, "Замена\n(Start-up)", true},
    {1, "Иницализация", true},
    {2, "Автоматический", true},
    {3, "Автоматический", true},
    {4, "Ручной\n(Manual)", true},
    {5, "Ручной\n(Manual)", true},
    {6, "Ручной\n(Manual)", true},
    {7, "Безопасное положение", true},
    {8, "Тестовый режим", true},
    {9, "Разработка", true},
    {10, "Автоматич.управление по HART ", true},
    {11, "Управление по HART ", true},
};
void fillPositionerModeListRu()
{
    fillList(positionerModeListRu, positionerModeListRuItems);
}

QList<EnumItem> positionerStatusList;
static const FillItem positionerStatusListItems[] = {
    {0, "See operating mode", true},          {1, "Solenoid valve active", true},
    {2, "Lower travel \nlimit active", true}, {3, "Upper travel \nlimit active", true},
    {4, "End position < \nactive", true},     {5, "End position >\n active", true},
};
void fillPositionerStatusList()
{
    fillList(positionerStatusList, positionerStatusListItems);
}

QList<EnumItem> solenoidLevelList;
static const FillItem solenoidLevelListItems[] = {
    {0, "Выс.ур-нь\n(non conducting)", true},
    {1, "Низк.ур-нь\n(conducting)", true},
};
void fillSolenoidLevelList()
{
    fillList(solenoidLevelList, solenoidLevelListItems);
}

QList<EnumItem> positionerVariableList;
// Codes 0 to 11 equal their rows and 250 is row 12. The degree sign in row 9 goes through
// translation, unlike the one in unitList.
static const FillItem positionerVariableListItems[] = {
    {0, " w-% Setpoint\n(Reference variable)", true},
    {1, " %-Valve \nsetpoint", true},
    {2, " %-Target \nposition", true},
    {3, " x-% Actual value\n(Valve position)", true},
    {4, " e-% Setpoint\n deviation", true},
    {5, " - Total valve\n travel", true},
    {6, " - Status binary\n input", true},
    {7, " - Status int solenoid\n valve/forsing venting", true},
    {8, " - Condensed state", true},
    {9, "℃- Temperature", true},
    {10, "dB- Leakage", true},
    {11, "bar-Pressure", true},
    {250, " Не определен ", true},
};
void fillPositionerVariableList()
{
    fillList(positionerVariableList, positionerVariableListItems);
}

QList<EnumItem> valveKindList;
static const FillItem valveKindListItems[] = {
    {0, "Регулир-й клапан", true},
    {1, "Засл-ка(Откр/Закр)", true},
};
void fillValveKindList()
{
    fillList(valveKindList, valveKindListItems);
}

QList<EnumItem> pneumaticConnectionList;
static const FillItem pneumaticConnectionListItems[] = {
    {0, "Пневм.соед.справа", true},
    {1, "Пневм.соед.слева", true},
};
void fillPneumaticConnectionList()
{
    fillList(pneumaticConnectionList, pneumaticConnectionListItems);
}

QList<EnumItem> travelRangeModeList;
static const FillItem travelRangeModeListItems[] = {
    {0, "По Макс.Диапазону", true},
    {1, "По Номинал.Диап-ну", true},
    {2, "ВручнуюУст.Диапаз", true},
    {3, "Замена(Sub)", true},
};
void fillTravelRangeModeList()
{
    fillList(travelRangeModeList, travelRangeModeListItems);
}

QList<EnumItem> pinPositionList;
// The code is an ordinal: 1 is 17 mm, 4 is 50 mm and 0 is Off, not a zero length. The steps are
// uneven, so a length cannot be computed from the code.
static const FillItem pinPositionListItems[] = {
    {0, "Off", true},   {1, "17 mm", true},  {2, "25 mm", true},  {3, "35 mm", true}, {4, "50 mm", true},
    {5, "70 mm", true}, {6, "100 mm", true}, {7, "200 mm", true}, {8, "90 ?", true},
};
void fillPinPositionList()
{
    fillList(pinPositionList, pinPositionListItems);
}

QList<EnumItem> referenceTestStateList;
// Code 1 is the running test, while 0, 2 and 3 mean not active, aborted and incomplete. A nonzero
// code therefore does not show that a test is under way.
static const FillItem referenceTestStateListItems[] = {
    {0, "Reference not active", true},
    {1, "Active d2- Drive signal hyst.", true},
    {2, "Reference aborted", true},
    {3, "Incomplete rec-d ref. values(Code 81)", true},
};
void fillReferenceTestStateList()
{
    fillList(referenceTestStateList, referenceTestStateListItems);
}

QList<EnumItem> initialisationStateList;
// The steps d1 to d5 have codes 10 to 14, so step dN is N plus 9 and d3 is 12. The end can be 2
// (aborted) or 15 (terminated); waiting for 15 alone would miss an abort.
static const FillItem initialisationStateListItems[] = {
    {0, "Not active", true},
    {1, "Runing", true},
    {2, "Test aborted", true},
    {3, "Zero point adjustment", true},
    {4, "Maxim.point adjustment", true},
    {5, "Detect of mech.stop", true},
    {6, "Controller optimization", true},
    {7, "Fine adjustment", true},
    {8, "Step1(step response)", true},
    {9, "Step2(step response)", true},
    {10, "d1 active-Drive sign.y steady ", true},
    {11, "d2 active-Drive sign.y hysteresis ", true},
    {12, "d3 active-Static characteristic", true},
    {13, "d4 active-Step response", true},
    {14, "d5 active-Histeresis", true},
    {15, "Terminated", true},
};
void fillInitialisationStateList()
{
    fillList(initialisationStateList, initialisationStateListItems);
}

QList<EnumItem> directionOfActionList;
static const FillItem directionOfActionListItems[] = {
    {0, "Incr./Incr.", true},
    {1, "Incr./Decrem.", true},
};
void fillDirectionOfActionList()
{
    fillList(directionOfActionList, directionOfActionListItems);
}

QList<EnumItem> valveCharacteristicList;
// Codes 3 to 8 form pairs, with linear on the odd code and equal percent on the next even one,
// such as 5 and 6. Codes 0 to 2 and 9 stand outside this pattern.
static const FillItem valveCharacteristicListItems[] = {
    {0, "Linear", true},
    {1, "EqualPercent", true},
    {2, "EqualPercentage\nReverse", true},
    {3, "SamsonBaterfly\nLinear", true},
    {4, "SamsonBaterfly\nEqualProcent", true},
    {5, "VeltecRotary\nLinear", true},
    {6, "VeltecRotary\nEqualPercent", true},
    {7, "Segm.Ball\nValveLinear", true},
    {8, "Segm.BallValve\nEqualPercent", true},
    {9, "UserDefined", true},
};
void fillValveCharacteristicList()
{
    fillList(valveCharacteristicList, valveCharacteristicListItems);
}

QList<EnumItem> derivativeCoefficientList;
// The code is the number shown, apart from 0, which reads Off.
static const FillItem derivativeCoefficientListItems[] = {
    {0, "Off", true}, {1, " 1 ", true}, {2, " 2 ", true}, {3, " 3 ", true}, {4, " 4 ", true},
};
void fillDerivativeCoefficientList()
{
    fillList(derivativeCoefficientList, derivativeCoefficientListItems);
}

QList<EnumItem> limitSwitchLogicList;
// The code works as two bits: the low bit set makes A1 low, and the high bit set makes A2 high.
// Code 2, binary 10, thus gives A1 high and A2 high, and 0 gives A1 high and A2 low.
static const FillItem limitSwitchLogicListItems[] = {
    {0, "A1-high/A2-low", true},
    {1, "A1-low/A2-low", true},
    {2, "A1-high/A2-high", true},
    {3, "A1-low/A2-high", true},
};
void fillLimitSwitchLogicList()
{
    fillList(limitSwitchLogicList, limitSwitchLogicListItems);
}

QList<EnumItem> failureModeList;
static const FillItem failureModeListItems[] = {
    {0, "Авар.Реж(БезОбр.Связи)", true},
    {1, "Полож.безоп-ти(Fail-Safe)", true},
};
void fillFailureModeList()
{
    fillList(failureModeList, failureModeListItems);
}

QList<EnumItem> pneumaticActionList;
static const FillItem pneumaticActionListItems[] = {
    {0, "Воздух закрывает", true},
    {1, "Воздух открывает", true},
    {2, "Не определено", true},
};
void fillPneumaticActionList()
{
    fillList(pneumaticActionList, pneumaticActionListItems);
}

QList<EnumItem> pressureLimitList;
// Rows run from code 3 down to 0, so the row is 3 minus the code. The limit rises with the code,
// 1.4, 2.4 and 3.7 bar, until 3 switches it off.
static const FillItem pressureLimitListItems[] = {
    {3, "Off", true},
    {2, "3,7 bar", true},
    {1, "2,4 bar", true},
    {0, "1,4 bar", true},
};
void fillPressureLimitList()
{
    fillList(pressureLimitList, pressureLimitListItems);
}

// This and the next eight lists have no fill routine of their own; fillSensorTypeLists() fills
// them together.
QList<EnumItem> sensorTypeList;
// Codes 0 to 16 equal their rows, then row 17 jumps to 24. Both 16 and 24 read as undefined, while
// 17 to 23 have no row.
static const FillItem sensorTypeListItems[] = {
    {0, "Pt100", true},
    {1, "Pt50", true},
    {2, "100П", true},
    {3, "50П", true},
    {4, "100М(а=0,000428)", true},
    {5, "50M(а=0,000428)", true},
    {6, "100М(а=0,000426)", true},
    {7, "50M(а=0,000426)", true},
    {8, "ТХА(К)", true},
    {9, "ТЖК(J)", true},
    {10, "ТХК(L)", true},
    {11, "ТПП(S)", true},
    {12, "ТПР(B)", true},
    {13, "ТНН(N)", true},
    {14, "0...100mv", true},
    {15, "0...320om", true},
    {16, "Не определен", true},
    {24, "Не определен", true},
};

QList<EnumItem> sensorTypePr5335;
// Pt100 is 1 here and 0 in sensorTypeList, where 1 is Pt50. Decoding with the wrong list thus
// gives a believable but false sensor.
static const FillItem sensorTypePr5335Items[] = {
    {0, "Ом", true},
    {1, "Pt100", true},
    {2, "Ni100", true},
    {3, "Спец.RTD", true},
    {4, "МиллиВольт", true},
    {5, "ТП_B_IEC584)", true},
    {6, "ТП_Е_IEC584)", true},
    {7, "ТП_J_IEC584", true},
    {8, "ТП_К_IEC584", true},
    {9, "ТП_L_DIN4370", true},
    {10, "ТП_N_IEC584)", true},
    {11, "ТП_R_IEC584)", true},
    {12, "ТП_S_IEC584)", true},
    {13, "ТП_T_IEC584)", true},
    {14, "ТП_U_DIN43710)", true},
    {15, "ТП_W3_ASTM", true},
    {16, "ТП_W5_ASTM)", true},
    {17, "Спец.ТП", true},
    {18, "Не определен", true},
};

QList<EnumItem> sensorTypeWikaT32;
// The numbered ranges are not consecutive: R_1 to R_4 are 3, 20, 21 and 4, and V1 to V4 are 15,
// 18, 19 and 16. Look the code up instead of counting from the first range.
static const FillItem sensorTypeWikaT32Items[] = {
    {0, "Pt100 a=3850 IEC751", true}, {1, "Pt100 a=3916 JIS1989", true}, {2, "Ni100", true},
    {3, "R_1(Ом) 0..890", true},      {4, "R_4(Ом) 0..8380", true},      {5, "ТП_типаК_IEC584", true},
    {6, "ТП_типаL_DIN4370", true},    {7, "ТП_типаN_IEC584)", true},     {8, "ТП_типаR_IEC584)", true},
    {9, "ТП_типаS_IEC584)", true},    {10, "ТП_типаT_IEC584)", true},    {11, "ТП_типаB_IEC584)", true},
    {12, "ТП_типаЕ_IEC584)", true},   {13, "ТП_типаJ_IEC584", true},     {14, "ТП_типаU_DIN43710)", true},
    {15, "V1(mV) -140..+140", true},  {16, "V4(mV) -500..+1800", true},  {17, "Пользовательский", true},
    {18, "V2(mV) -290..+290", true},  {19, "V3(mV) -500..+1160", true},  {20, "R_2(Ом) 0..2140", true},
    {21, "R_3(Ом) 0..4390", true},    {22, "Pt10-1000 a=3850", true},    {23, "Не определен", true},
};

QList<EnumItem> sensorTypePr5337;
// Codes 0 to 4 are plain resistance and voltage, 5 to 9 platinum, 10 to 13 nickel, and
// thermocouples start at 14. Code 5 is Pt50 here but a type B thermocouple in sensorTypePr5335.
static const FillItem sensorTypePr5337Items[] = {
    {0, "Ом", true},
    {1, "КилоОм", true},
    {2, "МикроВольт", true},
    {3, "МилиВольт", true},
    {4, "Вольт", true},
    {5, "Pt50", true},
    {6, "Pt100", true},
    {7, "Pt200", true},
    {8, "Pt500", true},
    {9, "Pt1000", true},
    {10, "Ni50", true},
    {11, "Ni100", true},
    {12, "Ni120", true},
    {13, "Ni1000", true},
    {14, "ТП_B_IEC584)", true},
    {15, "ТП_Е_IEC584)", true},
    {16, "ТП_J_IEC584", true},
    {17, "ТП_К_IEC584", true},
    {18, "ТП_L_DIN43710", true},
    {19, "ТП_Lr_GOST304484", true},
    {20, "ТП_N_IEC584)", true},
    {21, "ТП_R_IEC584)", true},
    {22, "ТП_S_IEC584)", true},
    {23, "ТП_T_IEC584)", true},
    {24, "ТП_U_DIN43710)", true},
    {25, "ТП_W3_ASTM", true},
    {26, "ТП_W5_ASTM)", true},
    {27, "Спец.ТП", true},
    {28, "Не определен", true},
};

QList<EnumItem> sensorTypePx612m3h;
// Most coefficients are written as a product: 385*0.00001 is 0.00385, the figure that code 19
// gives outright. Codes run from 0 to 25 and equal the rows.
static const FillItem sensorTypePx612m3hItems[] = {
    {0, "R(0...400 Ом)", true},
    {1, "ТС КВД", true},
    {2, "ТС Pt100 a=385*0.00001", true},
    {3, "ТС Pt500 a=385*0.00001", true},
    {4, "ТС Pt1000 a=385*0.00001", true},
    {5, "ТС 50M a=428*0.00001", true},
    {6, "ТС 100M a=428*0.00001", true},
    {7, "ТС 50П a=391*0.00001", true},
    {8, "ТС 100П a=391*0.00001", true},
    {9, "V(-100..100 мВ)", true},
    {10, "ТП тип B (ТПР)", true},
    {11, "ТП тип Е (ТХКн)", true},
    {12, "ТП тип J (ТЖК)", true},
    {13, "ТП тип K (ТХА)", true},
    {14, "ТП тип N (ТНН)", true},
    {15, "ТП тип R (ТПП 13%)", true},
    {16, "ТП тип S (ТПП 10%)", true},
    {17, "ТП тип T (ТМК)", true},
    {18, "ТП тип L(ТХК)ГОСТ", true},
    {19, "ТС Pt(R0=10...1000 Ом) a=0.00385", true},
    {20, "Потенциометр(0...100 %)", true},
    {21, "R (0...4000 Ом)", true},
    {22, "U (-1000...1000 мВ)", true},
    {23, "ТС Ni100 a=618*0.00001", true},
    {24, "ТС Ni1000 a=617*0.00001", true},
    {25, "ТП тип A-1 (ТВР)", true},
};

QList<EnumItem> sensorTypeVeya;
// Codes 0 to 25 select the same sensors as in sensorTypePx612m3h. The added 26, 27 and 28 keep
// none, unknown and special apart.
static const FillItem sensorTypeVeyaItems[] = {
    {0, "R(0...400 Ом)", true},
    {1, "ТС КВД", true},
    {2, "ТС Pt100 a=385*0.00001", true},
    {3, "ТС Pt500 a=385*0.00001", true},
    {4, "ТС Pt1000 a=385*0.00001", true},
    {5, "ТС 50M a=428*0.00001", true},
    {6, "ТС 100M a=428*0.00001", true},
    {7, "ТС 50П a=391*0.00001", true},
    {8, "ТС 100П a=391*0.00001", true},
    {9, "V(-100..100 мВ)", true},
    {10, "ТП тип B (ТПР)", true},
    {11, "ТП тип Е (ТХКн)", true},
    {12, "ТП тип J (ТЖК)", true},
    {13, "ТП тип K (ТХА)", true},
    {14, "ТП тип N (ТНН)", true},
    {15, "ТП тип R (ТПП 13%)", true},
    {16, "ТП тип S (ТПП 10%)", true},
    {17, "ТП тип T (ТМК)", true},
    {18, "ТП тип L ГОСТ", true},
    {19, "ТС Pt(R0=10...1000 Ом) a=0.00385", true},
    {20, "Потенциометр(0...100 %)", true},
    {21, "R (0...4000 Ом)", true},
    {22, "U (-1000...1000 мВ)", true},
    {23, "ТС Ni100 a=618*0.00001", true},
    {24, "ТС Ni1000 a=617*0.00001", true},
    {25, "ТП тип A-1 (ТВР)", true},
    {26, "Нет", true},
    {27, "Неизвестный", true},
    {28, "Специальный", true},
};

QList<EnumItem> sensorTypeSk612vt;
// Keeps the codes of sensorTypePx612m3h for a smaller choice, so 3 to 6 are skipped and the 50П
// sensor with code 7 sits in row 3.
static const FillItem sensorTypeSk612vtItems[] = {
    {0, "R(0...400 Ом)", true},       {1, "ТС КВД", true},
    {2, "ТС Pt100 a=0.003850", true}, {7, "ТС 50П a=0.003910", true},
    {8, "ТС 100П a=0.003910", true},
};

QList<EnumItem> sensorTypeRosemount644;
// Pt100 occurs three times, at 1, 2 and 3, and differs by coefficient: 385, 391 or 3916. A search
// for the name alone would stop at the first one.
static const FillItem sensorTypeRosemount644Items[] = {
    {0, "TC Pt50", true},
    {1, "ТС Pt100 a=385", true},
    {2, "ТС Pt100 a=391", true},
    {3, "ТС Pt100 a=3916", true},
    {4, "TC Pt200 a=385", true},
    {5, "TC Pt200 a=3916", true},
    {6, "ТС Pt500 a=3850", true},
    {7, "TC Ni 120", true},
    {8, "TC Cu 10", true},
    {9, "TC Cu 50 a=426", true},
    {10, "TC Cu 50 a=428", true},
    {11, "TC Cu 100 a=426", true},
    {12, "TC Cu 100 a=428", true},
    {13, "ТС Pt1000 a=3850", true},
    {14, "КалВанДюзен", true},
    {15, "R Ом", true},
    {16, "U Милливольты", true},
    {17, "ТП тип B (ТПР)", true},
    {18, "ТП тип Е (ТХКн)", true},
    {19, "ТП тип J (ТЖК)", true},
    {20, "ТП тип K (ТХА)", true},
    {21, "ТП тип N (ТНН)", true},
    {22, "ТП тип R (ТПП 13%)", true},
    {23, "ТП тип S (ТПП 10%)", true},
    {24, "ТП тип T (ТМК)", true},
    {25, "ТП  DIN L", true},
    {26, "ТП  DIN U", true},
    {27, "ТП  W5Re26", true},
    {28, "ТП тип L ГОСТ", true},
    {29, "Не определен", true},
};

QList<EnumItem> sensorTypeTmt82;
// Codes 25 and 27 are both Cu50 with a=428 and differ by the standard named, so the whole text is
// needed to tell them apart. Unlike sensorTypeRosemount644, this table has no undefined row.
static const FillItem sensorTypeTmt82Items[] = {
    {0, "ТС Pt100 a=385", true},
    {1, "TC Pt200 a=385", true},
    {2, "ТС Pt500 a=385", true},
    {3, "ТС Pt1000 a=385", true},
    {4, "ТС Pt100 a=3916", true},
    {5, "TC Ni100 a=618", true},
    {6, "TC Ni120 a=618", true},
    {7, "TC Ni100 a=617", true},
    {8, "TC Ni120 a=617", true},
    {9, "ТП тип A(W5Re-W20Re)", true},
    {10, "ТП тип B (ТПР)", true},
    {11, "ТП тип C(W5Re-W26Re)", true},
    {12, "ТП тип D(W3Re-W25Re)", true},
    {13, "ТП тип Е (ТХКн)", true},
    {14, "ТП тип J (ТЖК)", true},
    {15, "ТП тип K (ТХА)", true},
    {16, "ТП тип N (ТНН)", true},
    {17, "ТП тип R (ТПП 13%)", true},
    {18, "ТП тип S (ТПП 10%)", true},
    {19, "ТП тип T (ТМК)", true},
    {20, "ТП  DIN L", true},
    {21, "ТП тип L ГОСТ", true},
    {22, "ТП  DIN U", true},
    {23, "ТС Pt50 a=391", true},
    {24, "ТС Pt100 a=391", true},
    {25, "TC Cu50 a=428 GOST6651-09", true},
    {26, "TC Cu100 a=428 GOST6651-09", true},
    {27, "TC Cu50 a=428 OIML R84:2003", true},
    {28, "TC Cu50 a=426 GOST6651-94", true},
    {29, "RTD Platinum КалВанДюзен", true},
    {30, "RTD PolyNickel GOST6651-94", true},
    {31, "RTD PolyCooper OIMLR84:2003", true},
    {32, "R(10...400 Ohm)", true},
    {33, "R(10...2000 Ohm)", true},
    {34, "U(-20...100 mV)", true},
};

// A new sensor list has to be added here, or it stays empty and decoding with it finds nothing,
// without an error.
void fillSensorTypeLists()
{
    // These tables share one element type and the length is deduced, so the compiler accepts a
    // list paired with the wrong table. Check both names when adding a call.
    fillList(sensorTypeList, sensorTypeListItems);
    fillList(sensorTypePr5335, sensorTypePr5335Items);
    fillList(sensorTypeWikaT32, sensorTypeWikaT32Items);
    fillList(sensorTypePr5337, sensorTypePr5337Items);
    fillList(sensorTypePx612m3h, sensorTypePx612m3hItems);
    fillList(sensorTypeVeya, sensorTypeVeyaItems);
    fillList(sensorTypeSk612vt, sensorTypeSk612vtItems);
    fillList(sensorTypeRosemount644, sensorTypeRosemount644Items);
    fillList(sensorTypeTmt82, sensorTypeTmt82Items);
}

// init() calls this once, behind its prepared flag. Texts are translated at this moment, so a
// translator has to be installed before init(); a later change of language does not reach the
// stored texts.
void fillAllLists()
{
    // No routine here reads a list that another one fills, so the calls do not depend on their
    // order. A routine left out leaves its list empty, with no message.
    fillSignalDirectionList();
    fillSensorPrincipleList();
    fillPressureRangeTypeList();
    fillPressureTypeListA();
    fillPressureTypeListB();
    fillMeasuredQuantityList();
    fillPressureTypeListC();
    fillSpSideList();
    fillSpGaugeAbsoluteList();
    fillTransferFunctionList();
    fillVariableAssignmentListA();
    fillVariableAssignmentEjx();
    fillVariableAssignmentEja();
    fillVariableAssignmentRosemount644();
    fillVariableAssignmentSensor1();
    fillVariableAssignmentPressure();
    fillVariableAssignmentListB();
    fillVariableAssignmentListC();
    fillVariableAssignmentListD();
    fillVariableAssignmentDav30m();
    fillVariableAssignmentPv();
    fillVariableAssignmentPr5337();
    fillVariableAssignmentDefault();
    fillVariableAssignmentDav10h();
    fillVariableAssignmentTemperature();
    fillDualSensorAssignmentPv();
    fillDualSensorAssignmentPvVeya();
    fillDualSensorAssignmentSv();
    fillDualSensorAssignmentSvVeya();
    fillSensorQuantityList();
    fillSensorQuantityListB();
    fillWiringList();
    fillSensorCountList();
    fillCjcModeList();
    fillCjcValueSourceList();
    fillCjcCompensationList();
    fillSafetyProfileList();
    fillDiagnosticSwitchListA();
    fillDiagnosticSwitchListB();
    fillDiagnosticSwitchListC();
    fillLevelListA();
    fillLevelListB();
    fillSaturationStandardList();
    fillAlarmLevelOptionList();
    fillScaleModeList();
    fillEnabledList();
    fillMainsFrequencyList();
    fillResponseSpeedList();
    fillFlowMeterTypeList();
    fillFlowQuantityListA();
    fillFlowQuantityListB();
    fillOnOffList();
    fillPresenceList();
    fillAccuracyClassListA();
    fillAccuracyClassListB();
    fillReproducedSignalList();
    fillUnitList();
    fillPressureUnitListA();
    fillPressureUnitListB();
    fillPressureUnitListC();
    fillPressureUnitListD();
    fillTemperatureUnitListA();
    fillTemperatureUnitListC();
    fillSensorTypeLists();
    fillPositionerModeList();
    fillPositionerModeListRu();
    fillPositionerStatusList();
    fillSolenoidLevelList();
    fillPositionerVariableList();
    fillValveKindList();
    fillPneumaticConnectionList();
    fillTravelRangeModeList();
    fillPinPositionList();
    fillReferenceTestStateList();
    fillInitialisationStateList();
    fillDirectionOfActionList();
    fillValveCharacteristicList();
    fillDerivativeCoefficientList();
    fillLimitSwitchLogicList();
    fillFailureModeList();
    fillPneumaticActionList();
    fillPressureLimitList();
}

} // namespace HartDictionary
} // namespace NavuHart

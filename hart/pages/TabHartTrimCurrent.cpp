/*
 * Builds the page that trims the end points of the analog output, fixes the output at a level, and
 * shows output, relay and display settings that depend on the connected device. The constructor
 * creates the parameters for the supported models at once, and m_parameters owns them;
 * buildLayout() then places only those the current HartHandler model flags call for. Readings
 * enter through Read_PV_Iout_Update(), which also picks the unit of the measured row.
 * clearDeviceValues() drops what came from a device and returns the trim sequence to idle.
 * Captions, enum lists and units come from the shared GlobalTexts and are passed by address.
 */
#include "hart/pages/TabHartTrimCurrent.h"

#include "hart/data/HParameter.h"
#include "hart/engine/HartHandler.h"
#include "hart/pages/PageRegistration.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/UiStyle.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Construction, layout and visibility of the loop-current trim page.
namespace NavuHart {

namespace {

// The page constructed last; instance() returns it, and null once that page is destroyed.
TabHartTrimCurrent *g_instance = nullptr;

constexpr uchar Own = HParameter::OwnName;
constexpr uchar OwnReadOnly = HParameter::OwnName | HParameter::ReadOnly;

// GlobalTexts is created on first use, so the page can be constructed before anything else has
// needed the texts.
GlobalTexts *texts()
{
    if (!GlobalTexts::instance())
        GlobalTexts::create();
    return GlobalTexts::instance();
}

// Rounded to two decimals the way the captions show it.
double twoDecimals(double x)
{
    // Both conversions use the C locale, so the round trip does not depend on the user's decimal
    // separator: 3.14159 becomes "3.14" and then 3.14.
    return QString::number(x, 'f', 2).toDouble();
}

} // namespace

// Creates the parameters without any widgets. Each one goes through a helper below that appends it
// to m_parameters; a parameter made outside them would be neither cleared with the device's values
// nor deleted with the page.
TabHartTrimCurrent::TabHartTrimCurrent(QWidget *parent) : Tab(tr("HART\nподстройка тока"), parent)
{
    g_instance = this;
    GlobalTexts *t = texts();
    const HartHandler *engine = HartHandler::instance();
    // The model is asked once here, and the answer picks the list of displayMode further down.
    const bool dav10sh = engine && engine->isDav10sh();
    // Numbers share the range -1000 to 1000 and are editable unless OwnReadOnly is passed.
    auto dbl = [this](const QString &name, double initial, uchar flags = Own) {
        auto *p = new ParameterDouble(name, -1000, 1000, flags);
        p->setValue(initial);
        m_parameters.append(p);
        return p;
    };
    // The address of the list is passed on, so callers give members of GlobalTexts rather than
    // temporary lists.
    auto enm = [this](const QString &name, const QList<EnumItem> &list, uchar flags = Own) {
        auto *p = new ParameterEnum(name, &list, flags);
        m_parameters.append(p);
        return p;
    };
    // A mask bit is an integer limited to 0 and 1.
    auto bit = [this](const QString &name) {
        auto *p = new ParameterInt(name, 0, 1, Own);
        p->setValue(0);
        m_parameters.append(p);
        return p;
    };
    // No actual value before a step measures it or the user enters it.
    actual4mA = dbl(tr("Действительное\nзначение"), std::nan(""));
    actual20mA = dbl(tr("Действительное\nзначение"), std::nan(""));
    dataSource = enm(tr("Источник данных"), t->dataSourceList);
    dataSource->setValue(0);
    namurConfig = enm(tr("Конфигурация NAMUR"), t->namurList);
    // No output or loop current before the page reads them.
    pvCurrent = dbl(tr("Ток PV"), std::nan(""), OwnReadOnly);
    pvVoltage = dbl(QStringLiteral("PV_VoltOut"), std::nan(""), OwnReadOnly);
    measuredCurrent = dbl(tr("Ток НАВУ"), std::nan(""), OwnReadOnly);
    measuredVoltage = dbl(tr("Напряжение НАВУ"), std::nan(""), OwnReadOnly);
    loopCurrentMode = enm(tr("Режим токов.петли"), t->offOnList);
    alarmLevel = enm(tr("Уровень тока ошибки"), t->alarmLevelList);
    // It has the same caption as alarmLevel but another list of choices; buildLayout() shows one
    // of the two, depending on the device.
    alarmLevelExtended = enm(tr("Уровень тока ошибки"), t->alarmLevelExtendedList);
    alarmDelay = dbl(tr("Задержка тока ошибки"), 0);
    saturationHigh = dbl(tr("Ток насыщения верхнего уровня"), 0);
    saturationLow = dbl(tr("Ток насыщения нижнего уровня"), 0);
    alarmCurrentHigh = dbl(tr("Высокий уровень тока ошибки"), 0);
    alarmCurrentLow = dbl(tr("Низкий уровень тока ошибки"), 0);
    holdType = enm(tr("Тип удержания тока"), t->holdTypeList);
    holdTime = dbl(tr("Время удержания тока"), 0);
    currentScaleShift = dbl(tr("Сдвиг шкалы тока"), 0);
    outputCurrentType = enm(tr("Тип выходного тока"), t->outputCurrentTypeList);
    displayMode = enm(tr("Режим индикации"), dav10sh ? t->displayModeShortList : t->displayModeList);
    decimals = enm(tr("Количество знаков\nпосле запятой"), t->decimalsList);
    reedZero = enm(tr("Обнуление герконом"), t->reedZeroList);
    buttonZero = enm(tr("Обнуление кнопкой"), t->buttonZeroList);
    maskElectronics = bit(tr("Ошибка электроники"));
    maskSensor = bit(tr("Отказ сенсора"));
    maskOutOfSpec = bit(tr("Вне спецификации"));
    maskFunctionCheck = bit(tr("Проверка работы"));
    maskMaintenance = bit(tr("Требуется обслуживание"));
    maskPower = bit(tr("Плохое питание"));
    maskConfiguration = bit(tr("Ошибка конфигурации"));
    relayLock = enm(tr("Блокировка реле"), t->relayLockList);
    relayDefault = enm(tr("Состояние реле по умолчанию"), t->offOnList);
    relayErrorReaction = enm(tr("Реакция реле на ошибку"), t->relayErrorReactionList);
    setpointType = enm(tr("Тип уставки"), t->setpointTypeList);
    // Starting numbers such as 50 here and 1 for the hysteresis do not outlast construction as
    // device values: clearDeviceValues() at the end calls clearValue() on them.
    setpoint = dbl(tr("Уставка"), 50);
    hysteresis = dbl(tr("Гистерезис"), 1);
    relayOnDelay = dbl(tr("Задержка на включение реле"), 0);
    relayOffDelay = dbl(tr("Задержка на выключение реле"), 0);
    // The second relay repeats captions of the first but has parameters of its own, so the
    // settings of both can be shown side by side.
    relay2Default = enm(tr("Состояние реле по умолчанию"), t->offOnList);
    relay2ErrorReaction = enm(tr("Реакция реле на ошибку"), t->relayErrorReactionList);
    relay2SetpointType = enm(tr("Тип уставки"), t->setpointTypeList);
    relay2Setpoint = dbl(tr("Уставка"), 50);
    relay2Hysteresis = dbl(tr("Гистерезис"), 1);
    relay2OnDelay = dbl(tr("Задержка на включение реле"), 0);
    relay2SetpointActive = enm(tr("Астивирована Уставка"), t->activeStateList, OwnReadOnly);
    relay2ErrorActive = enm(tr("Астивирована Ошибка"), t->activeStateList, OwnReadOnly);
    relay2On = enm(tr("Реле включено"), t->activeStateList, OwnReadOnly);
    relay2DelayTimer = enm(tr("Таймер задержки"), t->activeStateList, OwnReadOnly);
    relay1SetpointActive = enm(tr("Астивирована Уставка"), t->activeStateList, OwnReadOnly);
    relay1ErrorActive = enm(tr("Астивирована Ошибка"), t->activeStateList, OwnReadOnly);
    relay1On = enm(tr("Реле включено"), t->activeStateList, OwnReadOnly);
    relay1DelayTimer = enm(tr("Таймер задержки"), t->activeStateList, OwnReadOnly);
    // These bits mask the discrete output. They are kept apart from the analog output's mask bits
    // above, although the captions are the same.
    relayMaskElectronics = bit(tr("Ошибка электроники"));
    relayMaskSensor = bit(tr("Отказ сенсора"));
    relayMaskOutOfSpec = bit(tr("Вне спецификации"));
    relayMaskFunctionCheck = bit(tr("Проверка работы"));
    relayMaskMaintenance = bit(tr("Требуется обслуживание"));
    alarmLatchType = enm(tr("Тип фиксации аварии"), t->alarmLevelList, OwnReadOnly);
    autoRecovery = enm(tr("Авто восстан-е \nпосле изм.статуса"), t->offOnList);
    lowerLimit = dbl(tr("Нижний предел"), 0);
    upperLimit = dbl(tr("Верхний предел"), 0);
    doState = enm(tr("Состояние DO \n(Дискрет.выхода)"), t->offOnList, OwnReadOnly);
    doParameter = enm(tr("Выбор параметра \nдля DO "), t->doParameterList);
    doSignalType = enm(tr("Выбор типа сигнала\nдля DO "), t->doSignalTypeList);
    simulationMode = enm(tr("Режим Симуляции"), t->simulationModeList);
    // The type test is what makes the static cast valid, as the list mixes numbers, bits and
    // enums.
    for (HParameter *p : m_parameters) {
        if (p->type() == HParameter::TypeEnum)
            static_cast<ParameterEnum *>(p)->setValue(0);
    }
    // Nothing shows a device's value before a device gave it.
    clearDeviceValues();
    // The rows depend on the connected device, which can change while the page is hidden, so the
    // page asks for a rebuild when it is shown.
    setRebuildOnShow(true);
    // The page's display signal triggers the engine's read of the current settings. Without an
    // engine at construction the connection is not made.
    if (HartHandler *h = HartHandler::instance())
        connect(this, &Tab::signalDisplay, h, &HartHandler::ReadCurentAction);
}

TabHartTrimCurrent::~TabHartTrimCurrent()
{
    // A newer page may have taken over the pointer; only the page it still refers to may reset it.
    if (g_instance == this)
        g_instance = nullptr;
    // This runs before the QWidget destructor deletes the child fields, so for a moment the fields
    // outlive their parameters.
    qDeleteAll(m_parameters);
}

TabHartTrimCurrent *TabHartTrimCurrent::instance()
{
    return g_instance;
}

void TabHartTrimCurrent::buildPage()
{
    // The content has to be in place before the base class finishes the page.
    buildLayout();
    Tab::buildPage();
}

AnalogOutput TabHartTrimCurrent::output() const
{
    const HartHandler *h = HartHandler::instance();
    // Without an engine a default AnalogOutput decides the captions, levels and units.
    return h ? h->analogOutput() : AnalogOutput();
}

// Makes the measured row show volts or milliamperes. The unit the engine reports for the
// measurement wins; a negative unit means none is known, and then the output's own unit is used.
void TabHartTrimCurrent::showMeasuredUnit()
{
    if (!m_measuredField)
        return;
    const HartHandler *h = HartHandler::instance();
    const int unit = h ? h->measuredUnit() : -1;
    const bool volts = unit >= 0 ? unit == AnalogOutput::Volt : outputVolts();
    ParameterDouble *shown = volts ? measuredVoltage : measuredCurrent;
    // Nothing is touched while the right parameter is already shown, so this can be called on each
    // reading.
    if (m_measuredField->parameter() == shown)
        return;
    // Parameter and unit are switched together, or a voltage would appear with the milliampere
    // sign.
    m_measuredField->setParameter(shown);
    m_measuredField->setUnit(volts ? &texts()->unitVolt : &texts()->unitMilliampere);
    m_measuredField->update();
}

// Adds a field through the base class and gives it a unit. The unit is a pointer, so callers pass
// a string that lives on in GlobalTexts, or null for none.
QWidget *TabHartTrimCurrent::addField(HParameter *parameter, int row, int column, const QString *unit)
{
    QWidget *field = addParameterField(parameter, row, column);
    if (auto *pf = qobject_cast<ParameterField *>(field))
        pf->setUnit(unit);
    return field;
}

// Places a ParameterField directly into the grid, without the base class helper and without
// setting a unit.
QWidget *TabHartTrimCurrent::addPlainField(HParameter *parameter, int row, int column)
{
    auto *field = new ParameterField(parameter, contentWidget());
    contentLayout()->addWidget(field, row, column);
    return field;
}

// The slot is passed as a member pointer, so a wrong name or signature is caught when compiling.
HButton *TabHartTrimCurrent::addButton(const QString &text, int row, int column,
                                       void (TabHartTrimCurrent::*slot)())
{
    auto *button = new HButton(text, contentWidget());
    contentLayout()->addWidget(button, row, column);
    connect(button, &HButton::clicked, this, slot);
    return button;
}

HLabel *TabHartTrimCurrent::addLabel(const QString &text, int row, int column)
{
    auto *label = new HLabel(text, contentWidget());
    contentLayout()->addWidget(label, row, column);
    return label;
}

// Lays out the grid for the connected device: rows up to 12 serve every model, and the rows below
// depend on the model flags. Row numbers are fixed per setting, so a device lacking one simply
// leaves its row empty. Before reusing a row, check which flags can be set together, as two
// widgets in one cell would overlap.
void TabHartTrimCurrent::buildLayout()
{
    const HartHandler *h = HartHandler::instance();
    // Without an engine each model test is false, and only the common rows are built.
    auto is = [h](bool (HartHandler::*p)() const) { return h && (h->*p)(); };
    GlobalTexts *t = texts();
    // The output is read once, so the captions, fixed levels, units and button slots of one build
    // agree with each other.
    const AnalogOutput out = output();
    const bool volts = out.volts();

    createScrollArea();
    createTitleBar(1, -1);
    m_readButton = addTitleBarButton(0, tr("Чтение параметров"), 200);
    connect(m_readButton, &HButton::clicked, this, &TabHartTrimCurrent::ReadBtnCurentClicked);
    m_writeButton = addTitleBarButton(0, tr("Запись параметров"), 200);
    connect(m_writeButton, &HButton::clicked, this, &TabHartTrimCurrent::WriteBtnCurentClicked);
    // These widgets come from an earlier build, and the three buttons are made only for some
    // devices. Without the reset, a rebuild for another model would keep pointers to buttons that
    // its layout does not have.
    m_fixedValueButtons.clear();
    m_testRelayButton = m_namurButton = m_clearTrimsButton = nullptr;

    // Rows for every device.
    const QString pointText = volts ? tr("Подстройка напр-я %1 В") : tr("Подстройка тока %1 мA");
    const QLocale &locale = GlobalTexts::locale();
    // pointText keeps its %1 so that it can serve both end points, each filled in with one decimal
    // in the user's locale: a lower level of 4 reads 4.0 or 4,0.
    m_lowerPointLabel = addLabel(pointText.arg(locale.toString(double(out.lower), 'f', 1)), 3, 0);
    const QString *pointUnit = volts ? &t->unitVolt : &t->unitMilliampere;
    addField(actual4mA, 4, 0, pointUnit);
    // The actual values start locked after each build, as no trim step is under way in the new
    // layout.
    actual4mA->setEditable(false);
    addPlainField(dataSource, 5, 0);
    m_upperPointLabel = addLabel(pointText.arg(locale.toString(double(out.upper), 'f', 1)), 6, 0);
    addField(actual20mA, 7, 0, pointUnit);
    actual20mA->setEditable(false);

    auto *group = new QWidget(contentWidget());
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->setSpacing(2);
    groupLayout->setContentsMargins(0, 3, 0, 0);
    if (volts) {
        // The output's own end levels, then 5 V where the output has it between them: a
        // level the output cannot give or one offered already is no button.
        const double low = twoDecimals(out.lower), high = twoDecimals(out.upper);
        // The index doubles as the button's id, so a level left out does not shift the ids of the
        // others.
        const double values[3] = {low, high, 5};
        for (int id = 0; id < 3; ++id) {
            // 5 V must lie strictly between the ends, whichever end is larger. A 0 to 10 V output
            // gets it as a third button; for 1 to 5 V the test 5 < 5 fails, as 5 V is already the
            // upper end.
            if (id == 2 && !(std::min(low, high) < 5 && 5 < std::max(low, high)))
                continue;
            m_fixedValueButtons.append(addRadioButton(
                id, tr("Фикс-ное Напряж-е %1 В").arg(locale.toString(values[id], 'g', 6)), group));
        }
    } else {
        // The ids 0 to 4 stand for 4, 8, 12, 16 and 20 mA, from 4 + 4 * id.
        for (int id = 0; id < 5; ++id) {
            m_fixedValueButtons.append(addRadioButton(
                id, tr("Фиксированный ток %1 мА").arg(QString::number(4 + 4 * id, 'g', 6)), group));
        }
    }
    // The list is never empty here: the voltage branch adds at least two buttons and the current
    // branch five.
    m_fixedValueButtons.first()->setChecked(true);
    // The group spans rows 8 to 12 of the left column, beside the fix buttons and readings on the
    // right.
    contentLayout()->addWidget(group, 8, 0, 5, 1);

    m_adjust4maButton = addButton(tr("Старт Подстройки "), 3, 1, &TabHartTrimCurrent::BtnAdjust4maClicked);
    m_break4maButton = addButton(tr("Отмена"), 4, 1, &TabHartTrimCurrent::BtnBreak4maClicked);
    // There is nothing to cancel until a trim has been started.
    m_break4maButton->setEnabled(false);
    m_trimHintLabel = addLabel(QString(), 5, 1);
    QFont hintFont = m_trimHintLabel->font();
    hintFont.setPointSize(8);
    m_trimHintLabel->setFont(hintFont);
    PaletteHelper::instance()->setTextColor(m_trimHintLabel, QColor(255, 0, 255));
    m_adjust20maButton = addButton(tr("Старт подстройки"), 6, 1, &TabHartTrimCurrent::BtnAdjust20maClicked);
    m_break20maButton = addButton(tr("Отмена"), 7, 1, &TabHartTrimCurrent::BtnBreak20maClicked);
    m_break20maButton->setEnabled(false);
    // Both branches fill the same two members, so later code need not know the output's kind. Only
    // the slot that sets the value differs; clearing uses the same slot for volts and current.
    if (volts) {
        m_fixButton =
            addButton(tr("Установить фикс-ное значение"), 8, 1, &TabHartTrimCurrent::BtnFixVoltClicked);
        m_clearFixButton =
            addButton(tr("Сброс фикс-ного значения"), 9, 1, &TabHartTrimCurrent::BtnClearFixCurentClicked);
    } else {
        m_fixButton =
            addButton(tr("Установить фиксированный ток"), 8, 1, &TabHartTrimCurrent::BtnFixCurentClicked);
        m_clearFixButton =
            addButton(tr("Сброс фиксированного тока"), 9, 1, &TabHartTrimCurrent::BtnClearFixCurentClicked);
    }
    // The output's reading in its own unit: the 3051C LP's channel level (command 60),
    // any other device's output (command 3).
    if (volts)
        addField(pvVoltage, 10, 1, &t->unitVolt);
    else
        addField(pvCurrent, 10, 1, &t->unitMilliampere);
    // The row starts as a current in milliamperes, and showMeasuredUnit() right after switches it
    // to volts if needed. It has to come second, because it does nothing while m_measuredField is
    // null.
    m_measuredField = qobject_cast<ParameterField *>(addField(measuredCurrent, 11, 1, &t->unitMilliampere));
    showMeasuredUnit();
    const bool dav10sh = is(&HartHandler::isDav10sh);
    if (dav10sh) {
        addField(namurConfig, 12, 1, nullptr);
        m_namurButton =
            addButton(tr("Установить\\Снять NAMUR"), 13, 1, &TabHartTrimCurrent::BtnSetNamurClicked);
    }

    const bool px = is(&HartHandler::isPx612m3h), veya = is(&HartHandler::isVeyaTm2ex),
               sk = is(&HartHandler::isSk612vt), dav30m = is(&HartHandler::isDav30m),
               dav20h = is(&HartHandler::isDav20h);
    const QString *empty = &t->emptyText;
    // Models with their own analog output settings share this branch; EJX and Deltabar S are
    // looked at only when none of these flags is set.
    if (px || veya || sk || dav30m || dav20h || dav10sh) {
        addLabel(tr("Аналоговый выход:"), 13, 0);
        addPlainField(loopCurrentMode, 14, 0);
        addPlainField(dav20h || dav10sh ? alarmLevelExtended : alarmLevel, 15, 0);
        if (dav20h)
            addField(alarmDelay, 16, 0, &t->unitSecond);
        // Only px, veya, sk and dav10sh have saturation currents; on the other two models rows 17
        // and 18 stay empty.
        if (!dav30m && !dav20h) {
            addField(saturationHigh, 17, 0, &t->unitMilliampere);
            addField(saturationLow, 18, 0, &t->unitMilliampere);
        }
        addField(alarmCurrentHigh, 19, 0, &t->unitMilliampere);
        addField(alarmCurrentLow, 20, 0, &t->unitMilliampere);
        // These rows, 21 to 23, run into the mask block at rows 22 to 27 below, which works
        // because that block belongs to other models.
        if (dav20h) {
            addPlainField(holdType, 21, 0);
            addPlainField(holdTime, 22, 0);
            addPlainField(currentScaleShift, 23, 0);
        }
        if (dav20h || dav10sh) {
            addPlainField(outputCurrentType, 24, 0);
            addLabel(tr("Параметры Индикации:"), 25, 0);
            addPlainField(displayMode, 26, 0);
            addPlainField(decimals, 27, 0);
            addLabel(tr("Параметры Защиты:"), 28, 0);
            addPlainField(reedZero, 29, 0);
        }
        if (dav20h)
            addPlainField(buttonZero, 30, 0);
        if (px || veya || sk) {
            addLabel(tr("Маска сигнализации\nаналогового выхода:"), 22, 0);
            ParameterInt *const masks[] = {maskElectronics, maskSensor, maskOutOfSpec, maskFunctionCheck,
                                           maskMaintenance};
            for (int i = 0; i < 5; ++i)
                addField(masks[i], 23 + i, 0, empty);
        }
        // The mask starts at row 31 here because the display and protection settings of this model
        // reach row 29. Its six bits take rows 32 to 37 and include power and configuration in
        // place of maintenance.
        if (dav10sh) {
            addLabel(tr("Маска сигнализации\nаналогового выхода:"), 31, 0);
            ParameterInt *const masks[] = {maskElectronics, maskSensor,        maskOutOfSpec,
                                           maskPower,       maskFunctionCheck, maskConfiguration};
            for (int i = 0; i < 6; ++i)
                addField(masks[i], 32 + i, 0, empty);
        }
        // The first relay's settings are shared by veya and dav30m. Row 14 differs: veya can lock
        // its relay, while dav30m shows a heading, as it has two relays to tell apart.
        if (veya || dav30m) {
            addLabel(tr("Дискретный выход:"), 13, 1);
            if (veya)
                addPlainField(relayLock, 14, 1);
            else
                addLabel(tr("Параметры реле1:"), 14, 1);
            addPlainField(relayDefault, 15, 1);
            addPlainField(relayErrorReaction, 16, 1);
            addPlainField(setpointType, 17, 1);
            addField(setpoint, 18, 1, &t->unitCelsius);
            addField(hysteresis, 19, 1, &t->unitCelsius);
            addField(relayOnDelay, 20, 1, &t->unitSecond);
        }
        // Only veya has a switch-off delay, a mask for the discrete output and the relay test
        // button.
        if (veya) {
            addField(relayOffDelay, 21, 1, &t->unitSecond);
            addLabel(tr("Маска сигнализации\nдискретного выхода:"), 22, 1);
            ParameterInt *const masks[] = {relayMaskElectronics, relayMaskSensor, relayMaskOutOfSpec,
                                           relayMaskFunctionCheck, relayMaskMaintenance};
            for (int i = 0; i < 5; ++i)
                addField(masks[i], 23 + i, 1, empty);
            m_testRelayButton =
                addButton(tr("Тест реле"), 28, 1, &TabHartTrimCurrent::BtnTestRelayCurentClicked);
        }
        // The second relay continues the right column from row 21 down to its status rows. The
        // first relay's status goes to rows 28 to 32 on the left, which are free because this
        // model's left column ends at row 20.
        if (dav30m) {
            addLabel(tr("Параметры реле2:"), 21, 1);
            addPlainField(relay2Default, 22, 1);
            addPlainField(relay2ErrorReaction, 23, 1);
            addPlainField(relay2SetpointType, 24, 1);
            addField(relay2Setpoint, 25, 1, &t->unitCelsius);
            addField(relay2Hysteresis, 26, 1, &t->unitCelsius);
            addField(relay2OnDelay, 27, 1, &t->unitSecond);
            addLabel(tr("Статус реле2:"), 28, 1);
            addPlainField(relay2SetpointActive, 29, 1);
            addPlainField(relay2ErrorActive, 30, 1);
            addPlainField(relay2On, 31, 1);
            addPlainField(relay2DelayTimer, 32, 1);
            addLabel(tr("Статус реле1:"), 28, 0);
            addPlainField(relay1SetpointActive, 29, 0);
            addPlainField(relay1ErrorActive, 30, 0);
            addPlainField(relay1On, 31, 0);
            addPlainField(relay1DelayTimer, 32, 0);
        }
    } else if (is(&HartHandler::isEjx)) {
        addLabel(tr("Параметры Аналог.выхода:"), 13, 0);
        addPlainField(alarmLatchType, 14, 0);
        addPlainField(autoRecovery, 15, 0);
        addPlainField(lowerLimit, 16, 0);
        addPlainField(upperLimit, 17, 0);
        // Clearing the current trims is offered for EJX only; on other models the member stays
        // null after the reset at the top.
        m_clearTrimsButton =
            addButton(tr("Очистка подстроек тока"), 18, 0, &TabHartTrimCurrent::BtnClearTrimCurentClicked);
        addLabel(tr("Параметры Дискрет. выхода:"), 13, 1);
        addPlainField(doState, 14, 1);
        addPlainField(doParameter, 15, 1);
        addPlainField(doSignalType, 16, 1);
    } else if (is(&HartHandler::isDeltabarS)) {
        addPlainField(simulationMode, 17, 0);
    }
}

void TabHartTrimCurrent::showEvent(QShowEvent *event)
{
    Tab::showEvent(event);
    // Paired with the signal in hideEvent(), so receivers can tell whether this page is on view.
    emit SgnSet_flag_OutCurrent_View();
}

void TabHartTrimCurrent::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit SgnClear_flag_OutCurrent_View();
}

// The content widget does not exist before the first build, and clearDeviceValues() already gets
// here from the constructor.
void TabHartTrimCurrent::repaintContent()
{
    if (contentWidget())
        contentWidget()->update();
}

// Forgets what the last device reported and ends its trim sequence on the page. The constructor
// calls this before any layout exists, so whatever is added here must cope with missing widgets.
void TabHartTrimCurrent::clearDeviceValues()
{
    for (HParameter *p : m_parameters) {
        // The source of the actual value is the user's choice, not the device's.
        if (p != dataSource)
            p->clearValue();
    }
    // A trim stage of the device before is no step of the next: the engine ends it there,
    // and the next device's configuration finds the page idle.
    m_trimMask = -1;
    // The state is reset before showIdleControls(), so the controls are set for the idle page
    // rather than for the stage just dropped.
    m_trimState = NoConfiguration;
    showIdleControls();
    repaintContent();
}

// Takes the device's output as f0 and the measured value as f1. Each goes into both its current
// and its voltage parameter, since only the one in the right unit is on the page: an f1 of 4.2 is
// shown as 4.2 mA or 4.2 V.
void TabHartTrimCurrent::Read_PV_Iout_Update(float f0, float f1)
{
    pvCurrent->setValue(f0);
    pvVoltage->setValue(f0);
    measuredCurrent->setValue(f1);
    measuredVoltage->setValue(f1);
    // The unit of the measurement may have changed with this reading, so the row is checked again
    // before the repaint.
    showMeasuredUnit();
    repaintContent();
}

// Registers how the page is made, not a page: the handler calls the lambda when it needs one. This
// has to run before the trim page is requested.
void registerTrimCurrentPage()
{
    TabHandler::setPageFactory(Tab::PageTrimCurrent,
                               [](QWidget *parent) { return new TabHartTrimCurrent(parent); });
}

} // namespace NavuHart

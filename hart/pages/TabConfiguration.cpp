/*
 * Builds the HART configuration page for the current device model and connects it to the engine.
 * buildPage() runs buildLayout(), which reads the model flags, picks one of three families, has
 * buildParameters() create that family's parameters in m_slots and then places rows, labels and
 * buttons in a two-column grid. The parameters have to exist before the rows are placed, since a
 * null slot gets no row. Read requests leave through signalDisplay and answers arrive in the two
 * update slots; writes leave through the SgnWrite signals.
 */
#include "hart/pages/TabConfiguration.h"

#include "hart/data/HartDictionary.h"
#include "hart/engine/HartHandler.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/UiStyle.h"

#include <QGridLayout>

namespace NavuHart {

namespace {

// The most recently constructed page, returned by instance(); null once that page is destroyed.
TabHartConfiguration *g_page = nullptr;

constexpr uchar Own = HParameter::OwnName;
// Bound for number rows that have no narrower one: those that accept negative values run from -1e6
// to 1e6, many others from 0 to 1e6.
constexpr double Big = 1e6;

} // namespace

// Without an engine the page can still be built, but none of these connections exist, so requests
// go nowhere. The answer slots are connected here, ahead of the first build, so the reply to the
// first read already has its receiver.
TabHartConfiguration::TabHartConfiguration(QWidget *parent) : Tab(tr("HART\nпараметры"), parent)
{
    setRebuildOnShow(true);
    g_page = this;
    HartDictionary::init();
    if (HartHandler *engine = HartHandler::instance()) {
        connect(this, &Tab::signalDisplay, engine, &HartHandler::ReadParamAction);
        connect(engine, &HartHandler::hartReadParamFlow, this, &TabHartConfiguration::ReadParamFlowUpdate);
        connect(engine, &HartHandler::hartReadParamPositioner, this,
                &TabHartConfiguration::ReadParamPositionerUpdate);
        connect(this, &TabHartConfiguration::SgnWriteBtnParamQEX, engine, &HartHandler::WriteParamActionQEX);
        connect(this, &TabHartConfiguration::SgnWriteBtnOneParam, engine, &HartHandler::WriteOneParamAction);
    }
}

TabHartConfiguration::~TabHartConfiguration()
{
    // A new page may be constructed before the old one is destroyed. The test keeps the old page's
    // destructor from clearing the pointer to the new one.
    if (g_page == this)
        g_page = nullptr;
}

TabHartConfiguration *TabHartConfiguration::instance()
{
    return g_page;
}

// Takes a snapshot of the engine's model flags for one build. A later change of device does not
// alter the returned copy, so the rows fit the new device only after a rebuild. Without an engine
// the flags keep the defaults of Models.
TabHartConfiguration::Models TabHartConfiguration::currentModels()
{
    Models m;
    const HartHandler *e = HartHandler::instance();
    if (!e)
        return m;
    m.ejx = e->isEjx();
    m.px612m3h = e->isPx612m3h();
    m.sk612vt = e->isSk612vt();
    m.veya = e->isVeyaTm2ex();
    m.wika = e->isWikaT32();
    m.pr5335 = e->isPr5335();
    m.pr5337 = e->isPr5337();
    m.dav20h = e->isDav20h();
    m.flowMeter = e->isFlowMeter();
    m.dav10h = e->isDav10h();
    m.dav30m = e->isDav30m();
    m.dav10sh = e->isDav10sh();
    m.rosemount644 = e->isRosemount644();
    m.tmt82 = e->isTmt82();
    m.eja = e->isEja();
    m.deltabarS = e->isDeltabarS();
    m.sitrans = e->isSitransPDs();
    m.lp3051 = e->isRosemount3051cLp();
    m.samson = e->isSamson373X_3();
    return m;
}

// The signal sent at the end is the one the constructor connects to ReadParamAction, so emitting
// it starts a read. It comes after the layout so that the answer finds the new rows in place.
void TabHartConfiguration::buildPage()
{
    buildLayout();
    Tab::buildPage();
    // The new set starts empty; a page rebuilt while on screen gets no show event,
    // so it asks for the values itself (the engine answers from its record).
    if (isVisible())
        emit signalDisplay();
}

// The guard is entered before m_family is read. A refused entry gives false, the same answer as
// for a page whose parameters have not been built.
bool TabHartConfiguration::builtNow()
{
    PageGuard::Entry entry(m_guard);
    return entry && m_family != FamilyNone;
}

// Called by buildParameters() with the guard already entered. Parameter pointers copied out of
// m_slots before this call dangle afterwards, so code that runs across a rebuild has to fetch them
// from m_slots again.
void TabHartConfiguration::clearParameterSlots()
{
    // The rows of the old set may outlive it until their deferred deletion: they
    // follow their parameters and show nothing once these are gone.
    m_slots = ConfigSlots();
}

namespace {

// Creates a parameter, hands it to s.owned and returns the plain pointer for the slot. Callers
// must not delete that pointer, and P has to derive from HParameter because the vector stores base
// pointers.
template <class P, class... A> P *make(ConfigSlots &s, A &&...args)
{
    auto *p = new P(std::forward<A>(args)...);
    s.owned.emplace_back(p);
    return p;
}

// With `fixed2` both format and precision are set to 2; otherwise ParameterDouble keeps its own
// defaults. The ranges and sensor limits of the standard family use it, coefficients such as the
// CVD ones do not.
ParameterDouble *makeDouble(ConfigSlots &s, const QString &caption, double min, double max,
                            bool fixed2 = false)
{
    auto *p = make<ParameterDouble>(s, caption, min, max, Own);
    if (fixed2) {
        p->setFormat(2);
        p->setPrecision(2);
    }
    return p;
}

ParameterEnum *makeEnum(ConfigSlots &s, const QString &caption, const QList<EnumItem> *items)
{
    return make<ParameterEnum>(s, caption, items, Own);
}

} // namespace

void TabHartConfiguration::buildParameters(ConfigurationFamily family)
{
    PageGuard::Entry entry(m_guard);
    // FamilyNone means no set has been built yet, so the first build has nothing to drop. Building
    // the same family again still discards the old set, since the models within it may differ.
    if (m_family != FamilyNone)
        clearParameterSlots();
    const Models m = currentModels();
    switch (family) {
    case FamilyFlowMeter:
        buildFlowMeterParameters();
        break;
    case FamilyPositioner:
        buildPositionerParameters(m);
        break;
    // FamilyStandard has no case of its own and is handled here.
    default:
        buildStandardParameters(m);
        break;
    }
    // Set last, once the slots are filled: builtNow() takes it as the sign of a complete set, and
    // layoutStandard() reads it to choose its rows.
    m_family = family;
}

// Creates the sensor column shared by the three families. The flag does more than change captions:
// on the flow meter and positioner, sensorType offers flow meter types, wiring becomes the
// temperature source, lineResistance the PV damping time and rc0 the flow cutoff. It also decides
// the number format, as its negation is passed as `fixed2` for the two limits and the minimum
// span. Code using these slots must therefore know the family before it gives a value its meaning.
void TabHartConfiguration::buildSensorColumnParameters(bool flowMeterCaptions)
{
    using namespace HartDictionary;
    ConfigSlots &s = m_slots;
    // The longest serial a family answers: 32 packed-ASCII characters.
    s.sensorSerial = make<ParameterString>(s, tr("Серийный номер:"), uchar(32), Own);
    s.sensorLowerLimit = makeDouble(s, tr("Нижняя граница\nсенсора:"), -Big, Big, !flowMeterCaptions);
    s.sensorUpperLimit = makeDouble(s, tr("Верхняя граница\nсенсора:"), -Big, Big, !flowMeterCaptions);
    s.minimumSpan = makeDouble(s, tr("Минимальный\nдиапазон:"), -Big, Big, !flowMeterCaptions);
    if (flowMeterCaptions) {
        s.sensorType = makeEnum(s, tr("Тип расходомера:"), &flowMeterTypeList);
        s.wiring = makeEnum(s, tr("Фикс./Измер.\nТемпература"), &cjcValueSourceList);
        s.lineResistance = makeDouble(s, tr("PV время\nдемпфирования"), 0, Big);
        s.rc0 = makeDouble(s, tr("Отсечка\nрасхода"), 0, Big);
    } else {
        s.sensorType = makeEnum(s, tr("Тип датчика:"), &sensorTypeList);
        s.wiring = makeEnum(s, tr("Схема\nподключения"), &wiringList);
        s.lineResistance = makeDouble(s, tr("Сопротивление\nлинии"), 0, Big);
        s.rc0 = makeDouble(s, tr("Сопротивление\nRc0"), 0, Big);
    }
}

// Creates the full standard set whatever the model is; the flags in `m` only choose item lists.
// Which of these parameters become visible is decided later in layoutStandard(), so many slots are
// non-null without having a row. A test for null tells whether the family has a parameter, not
// whether the user can see it.
void TabHartConfiguration::buildStandardParameters(const Models &m)
{
    using namespace HartDictionary;
    ConfigSlots &s = m_slots;
    s.flowPvVariable = makeEnum(s, tr("PV-параметр\nосн. переменной:"), &flowQuantityListA);
    s.flowSvVariable = makeEnum(s, tr("SV-параметр\nвтор. переменной"), &flowQuantityListB);
    s.flowTvVariable = makeEnum(s, tr("TV-параметр\nтрет. переменной"), &flowQuantityListB);
    s.flowQvVariable = makeEnum(s, tr("QV-параметр\nчетв. переменной"), &flowQuantityListB);
    s.rangeLower = makeDouble(s, tr("Миним. преоб-я\nосн. переменной:"), -Big, Big, true);
    s.rangeUpper = makeDouble(s, tr("Максим. преоб-я\n\r осн. переменной"), -Big, Big, true);
    s.damping = makeDouble(s, tr("Время демпф-я\nОсн.перем-ой"), 0, 100, true);
    s.transferFunction = makeEnum(s, tr("Передаточная\n функция"), &transferFunctionList);

    // The first matching model decides, and lists it does not name stay general. For deltabarS,
    // PV, SV and TV get pressureUnitListC and QV gets temperatureUnitListA. For lp3051 only PV
    // changes, so SV, TV and QV still offer unitList. TV normally follows SV, with the EJA as the
    // exception below.
    const QList<EnumItem> *pvList = &unitList, *svList = &unitList, *qvList = &unitList;
    if (m.eja) {
        pvList = &pressureUnitListA;
        svList = &temperatureUnitListC;
    } else if (m.sitrans) {
        pvList = svList = qvList = &pressureUnitListB;
    } else if (m.deltabarS) {
        pvList = svList = &pressureUnitListC;
        qvList = &temperatureUnitListA;
    } else if (m.lp3051) {
        pvList = &pressureUnitListD;
    }
    // The EJA's TV is a pressure like its PV.
    const QList<EnumItem> *tvList = m.eja ? &pressureUnitListA : svList;
    s.pvUnits = makeEnum(s, tr("Ед.Измерения\nОсн.переменной"), pvList);
    s.svUnits = makeEnum(s, tr("Ед.Измерения\nВторой перем-й "), svList);
    s.tvUnits = makeEnum(s, tr("Ед.Измерения\nТретьей перем-й "), tvList);
    s.qvUnits = makeEnum(s, tr("Ед.Измерения\nЧетв-й перем-й "), qvList);
    s.writeProtection = makeEnum(s, tr("Защита от\n записи "), &enabledList);

    s.spLowerRange = makeDouble(s, tr("SP(Абс\\ИзбДавл)\nНижнПредДиап-на"), 0, Big, true);
    s.spUpperRange = makeDouble(s, tr("SP(Абс\\ИзбДавл)\nВерхПредДиап-на"), 0, Big, true);
    s.spLowerSensorLimit = makeDouble(s, tr("SP(Абс\\ИзбДавл)\nНижнПредСенc-а"), 0, Big, true);
    s.spUpperSensorLimit = makeDouble(s, tr("SP(Абс\\ИзбДавл)\nВерхПредСенc-а"), 0, Big, true);
    s.spDamping = makeDouble(s, tr("SP(Абс\\ИзбДавл)\nВремяДемпфир-я"), 0, Big);
    s.spSide = makeEnum(s, tr("SP(Абс\\ИзбДавл)\nВыс/НизкСтороне"), &spSideList);
    s.spGaugeAbsolute = makeEnum(s, tr("SP(Абс\\ИзбДавл)\nA/G(Абс./Изб.)"), &spGaugeAbsoluteList);
    s.spAtmosphericPressure = makeDouble(s, tr("SP(Абс\\ИзбДавл)\nАтмДавление"), 0, Big, true);
    s.spMinimumSpan = makeDouble(s, tr("SP(Абс\\ИзбДавл)\nМинРазницаДиап"), 0, Big, true);

    s.secondSensorOption = makeEnum(s, tr("Опц.Второго\nсенсора"), &enabledList);
    s.hotBackupOption = makeEnum(s, tr("Опц.ГорячРезерв.\nиПредуп.ОбУходе"), &enabledList);
    s.degradationOption = makeEnum(s, tr("Опц.ДеградацТП\nиМинМаксУход"), &enabledList);
    s.openSensorResponse = makeEnum(s, tr("Скор.Реакции\nнаОткр.Сенсор"), &responseSpeedList);
    s.mainsFilter = makeEnum(s, tr("Фильтр-яШума\nЧаст.Сети~Тока"), &mainsFrequencyList);
    s.noiseFilterThreshold = makeDouble(s, tr("Фильтр-яШума\nПорогЗнач."), 0, Big);
    s.alarmSwitchPosition = makeEnum(s, tr("Полож.Перекл.\nТревоги сенсора"), &alarmLevelOptionList);
    s.alarmHighValue = makeDouble(s, tr("ВерхнееЗнач.\nТревоги."), 0, Big);
    s.alarmLowValue = makeDouble(s, tr("НижнееЗнач.\nТревоги."), 0, Big);
    s.saturationHighValue = makeDouble(s, tr("ВерхнееЗнач.\nНасыщения"), 0, Big);
    s.saturationLowValue = makeDouble(s, tr("НижнееЗнач.\nНасыщения"), 0, Big);
    s.alarmSaturationType = makeEnum(s, tr("Тип Трев.-Насыщ.\n сенсора"), &saturationStandardList);
    // The lower bound is negative because an offset can point either way, unlike the compensation
    // and alarm values around it, which start at 0.
    s.sensorOffset = makeDouble(s, tr("Смещение\nСенсора1."), -100000, Big);
    s.twoWireCompensation = makeDouble(s, tr("Компенсация при\n2-провод.соед.1."), 0, Big);
    s.cjcCompensation = makeEnum(s, tr("Компенсация\nХол.Спая1."), &cjcCompensationList);
    s.lowCutoffPoint = makeDouble(s, tr("Нижняя точка\nсреза (%)"), 0, Big);
    s.lowCutoffMode = makeEnum(s, tr("Режим среза\nвнизу"), &scaleModeList);
    s.fixedCjcValue = makeDouble(s, tr("Фикс.Знач-е\nКомп.ХС.1"), 0, Big);

    buildSensorColumnParameters(false);
    s.sensorConnection = makeEnum(s, tr("Подключение сенсоров"), &sensorCountList);
    s.cjcTemperature = makeDouble(s, tr("Температура КХС (Град.С)"), 0, Big);
    s.cjcType = makeEnum(s, tr("Тип КХС:"), &cjcModeList);
    s.wireR1 = makeDouble(s, tr("Провод R1(Ом)"), 0, Big);
    s.wireR2 = makeDouble(s, tr("Провод R2(Ом)"), 0, Big);
    s.wireCjc = makeDouble(s, tr("Провод КХС(Ом)"), 0, Big);
    s.cvdR0 = makeDouble(s, tr("КВД R0(Ом)"), 0, Big);
    s.cvdA = makeDouble(s, tr("КВД A"), -Big, Big);
    s.cvdB = makeDouble(s, tr("КВД B"), -Big, Big);
    s.cvdC = makeDouble(s, tr("КВД C"), -Big, Big);
    s.crc = make<ParameterInt>(s, tr(" CRC "), 0, 1000000, uchar(0x0B));
    s.safetyProfile = makeEnum(s, tr("Профиль\nбезопасности:"), &safetyProfileList);
    s.inputBreakDiagnostics = makeEnum(s, tr("Дианостика\nобрыва и КЗ вх.:"), &diagnosticSwitchListA);
    s.inputResistanceDiagnostics = makeEnum(s, tr("Диагностика сопр.\nвх.цепей:"), &diagnosticSwitchListB);
    s.outputDiagnostics = makeEnum(s, tr("Диагностика\nаналог.выхода:"), &diagnosticSwitchListC);
    // The item list differs for sk612vt, while the slot and its row stay the same.
    s.adcRate = makeEnum(s, tr("Скорость АЦП:"), m.sk612vt ? &levelListB : &levelListA);

    // As with the units, the first match wins. PV has a list of its own in two cases: the
    // dual-sensor default, and dav30m, where PV uses variableAssignmentListD and the others
    // variableAssignmentDav30m. The remaining branches give one list to all four variables. A new
    // model needs its branch here as well as its rows in layoutStandard().
    const QList<EnumItem> *pvAssign = &dualSensorAssignmentPv, *otherAssign = &dualSensorAssignmentSv;
    if (m.dav30m) {
        pvAssign = &variableAssignmentListD;
        otherAssign = &variableAssignmentDav30m;
    } else if (m.dav20h || m.dav10sh || m.dav10h) {
        pvAssign = otherAssign = &variableAssignmentListA;
    } else if (m.eja) {
        pvAssign = otherAssign = &variableAssignmentEja;
    } else if (m.ejx) {
        pvAssign = otherAssign = &variableAssignmentEjx;
    } else if (m.rosemount644) {
        pvAssign = otherAssign = &variableAssignmentRosemount644;
    } else if (m.tmt82) {
        pvAssign = otherAssign = &variableAssignmentSensor1;
    } else if (m.deltabarS) {
        pvAssign = otherAssign = &variableAssignmentPressure;
    } else if (m.sitrans) {
        pvAssign = otherAssign = &variableAssignmentListB;
    } else if (m.lp3051) {
        pvAssign = otherAssign = &variableAssignmentListC;
    }
    s.pvAssignment = makeEnum(s, tr("Сенсоры для PV"), pvAssign);
    s.svAssignment = makeEnum(s, tr("Сенсоры для SV"), otherAssign);
    s.tvAssignment = makeEnum(s, tr("Сенсоры для TV"), otherAssign);
    s.qvAssignment = makeEnum(s, tr("Сенсоры для QV"), otherAssign);

    // These seven flow, level and pressure values get rows only on the dav30m; on other standard
    // models they exist without being shown.
    s.flowUpperValue = makeDouble(s, tr("Верхнее значение расхода"), 0, Big);
    s.levelUpperValue = makeDouble(s, tr("Верхнее значение уровня"), 0, Big);
    s.levelLowerValue = makeDouble(s, tr("Нижнее значение уровня"), 0, Big);
    s.flowCutoff = makeDouble(s, tr("Отсечка расхода"), 0, Big);
    s.flowHysteresis = makeDouble(s, tr("Гистерезис расхода"), 0, Big);
    s.pressureAtMinimum = makeDouble(s, tr("Давление при Мин.расходе|уровне"), 0, Big);
    s.pressureAtMaximum = makeDouble(s, tr("Давление при Макс.расходе|уровне"), 0, Big);

    // The dav and peak slots down to peakDeviceTempMax are laid out for dav20h and dav10sh, except
    // the chamber polarity, which only dav20h shows.
    s.davSensorPrinciple = makeEnum(s, tr("Тип сенсора"), &sensorPrincipleList);
    s.davSensorCode = makeEnum(s, tr("Код сенсора"), &pressureRangeTypeList);
    s.davMinTemperature = makeDouble(s, tr("Минимальная\nтемп-ра"), -100, Big);
    s.davMaxTemperature = makeDouble(s, tr("Максимальная\nтемп-ра"), -100, Big);
    s.davAccuracyClass = make<ParameterString>(s, tr("Класс\nточности"), uchar(4), Own);
    s.davPressureOffset = makeDouble(s, tr("Смещение\nдавления"), -1000, Big);
    s.davChamberPolarity = makeEnum(s, tr("Полярность камер"), &signalDirectionList);
    s.peakAbsMin = makeDouble(s, tr("P абсол.\nминимум"), -1000, Big);
    s.peakAbsMax = makeDouble(s, tr("P абсол.\nмаксимум"), -1000, Big);
    s.peakUserMin = makeDouble(s, tr("P пользов.\nминимум"), -1000, Big);
    s.peakUserMax = makeDouble(s, tr("P пользов.\nмаксимум"), -1000, Big);
    s.peakSensorTempMin = makeDouble(s, tr("Tсенсора:абс.\nминимум"), -1000, Big);
    s.peakSensorTempMax = makeDouble(s, tr("Tсенсора:абс.\nмаксимум"), -1000, Big);
    s.peakDeviceTempMax = makeDouble(s, tr("Tприб.:абс.\nмаксимум"), -1000, Big);
    s.moduleType = makeEnum(s, tr("Тип модуля"), &pressureTypeListA);
    // This slot and the next two can share a caption because the layout places at most one of
    // them, in the sensor-type cell of its model.
    s.deltabarSensorType = makeEnum(s, tr("Тип Сенсора"), &pressureTypeListB);
    s.sitransMeasuredQuantity = makeEnum(s, tr("Тип Сенсора"), &measuredQuantityList);
    s.lpSensorType = makeEnum(s, tr("Тип Сенсора"), &pressureTypeListC);
}

// Creates a much smaller set than the standard family. Assignment, static pressure and maker slots
// stay null, which layoutStandard() relies on: it can run its common calls for this family too,
// and placeField() skips what is absent. Range, damping and transfer function are created but get
// no row, because the flow variables take their cells.
void TabHartConfiguration::buildFlowMeterParameters()
{
    using namespace HartDictionary;
    ConfigSlots &s = m_slots;
    s.flowPvVariable = makeEnum(s, tr("PV-параметр\nосн. переменной:"), &flowQuantityListA);
    s.flowSvVariable = makeEnum(s, tr("SV-параметр\nвтор. переменной"), &flowQuantityListB);
    s.flowTvVariable = makeEnum(s, tr("TV-параметр\nтрет. переменной"), &flowQuantityListB);
    s.flowQvVariable = makeEnum(s, tr("QV-параметр\nчетв. переменной"), &flowQuantityListB);
    s.rangeLower = makeDouble(s, tr("Миним. преоб-я\nосн. переменной:"), -Big, Big);
    s.rangeUpper = makeDouble(s, tr("Максим. преоб-я\n\r осн. переменной"), -Big, Big);
    s.damping = makeDouble(s, tr("Время\n демпфирования"), 0, 100);
    s.transferFunction = makeEnum(s, tr("Передаточная\n функция"), &transferFunctionList);
    s.pvUnits = makeEnum(s, tr("Ед.Измерения\nОсн.переменной"), &unitList);
    s.svUnits = makeEnum(s, tr("Ед.Измерения\nВторой перем-й "), &unitList);
    s.tvUnits = makeEnum(s, tr("Ед.Измерения\nТретьей перем-й "), &unitList);
    s.qvUnits = makeEnum(s, tr("Ед.Измерения\nЧетв-й перем-й "), &unitList);
    s.writeProtection = makeEnum(s, tr("Защита от\n записи "), &enabledList);
    buildSensorColumnParameters(true);
}

// Creates the start-up, reference and fault parameters of the positioner. The sensor column is
// created as well, with the flow meter's captions, so its slots are non-null although
// layoutPositioner() gives them no rows.
void TabHartConfiguration::buildPositionerParameters(const Models &m)
{
    using namespace HartDictionary;
    ConfigSlots &s = m_slots;
    s.positionerActualMode = makeEnum(s, tr("Текущий режим\nActual mode:"), &positionerModeList);
    s.positionerApplication = makeEnum(s, tr("Тип применения:"), &valveKindList);
    s.positionerDisplayAdaptation = makeEnum(s, tr("Адаптация дисплея:"), &pneumaticConnectionList);
    s.positionerInitMode = makeEnum(s, tr("Режим инициализации"), &travelRangeModeList);
    s.positionerInitWithRefTest = makeEnum(s, tr("Иниц-ия с Ref.тестом"), &presenceList);
    s.positionerPinPosition = makeEnum(s, tr("Позиция штифта"), &pinPositionList);
    s.positionerFailureMode = makeEnum(s, tr("Аварийный режим"), &failureModeList);
    s.positionerNominalRange = makeDouble(s, tr("Определенный\nНоминДиап-н, mm"), -Big, Big);
    s.positionerFailSafe = makeEnum(s, tr("Fail-safe(Безоп-е полож-е) "), &pneumaticActionList);
    s.positionerPressureLimit = makeEnum(s, tr("Предел давления"), &pressureLimitList);
    s.positionerInitialised = makeEnum(s, tr("Позиц-р иниц-ан"), &presenceList);
    s.positionerRefPointDiag = makeEnum(s, tr("Диаг.реф-х тчк"), &referenceTestStateList);
    s.positionerMinOpenTime = makeDouble(s, tr("Мин.время открытия(сек.)"), -Big, Big);
    s.positionerMinCloseTime = makeDouble(s, tr("Мин.время закрытия(сек.)"), -Big, Big);
    s.positionerInitStatus = makeEnum(s, tr("Статус иниц-ии"), &initialisationStateList);
    s.positionerDirection = makeEnum(s, tr("Направление движения"), &directionOfActionList);
    s.positionerStartCurrent = makeDouble(s, tr("Начал.знач-е(ma)"), 0, Big);
    s.positionerEndCurrent = makeDouble(s, tr("Конеч.знач-е(ma)"), 0, Big);
    s.positionerStartTravel = makeDouble(s, tr("Нач.Путь/угол(mm/%)"), 0, Big);
    s.positionerEndTravel = makeDouble(s, tr("Кон.Путь/угол(mm/%)"), 0, Big);
    s.positionerCharacteristic = makeEnum(s, tr("Харак-ка клапана"), &valveCharacteristicList);
    s.positionerProportionalGain = makeDouble(s, tr("Коэф.Пропорц-ти"), 0, 100000);
    s.positionerDerivativeGain = makeEnum(s, tr("Дифференц.Коэф"), &derivativeCoefficientList);
    s.positionerFaultMode = makeEnum(s, tr("Аварийн.Режим"), &limitSwitchLogicList);
    s.positionerDeadBand = makeDouble(s, tr("Зона нечувст-вительности,%"), 0, 100000);
    s.positionerDelayTime = makeDouble(s, tr("Время запазды-вания,сек."), 0, 100000);
    s.positionerZeroLimit = makeDouble(s, tr("Ограничение по нулевой точке,%"), 0, 100000);
    buildSensorColumnParameters(true);
    // buildLayout() picks this family by the same flag, so its positioner pages have the four
    // assignments. They share one list, unlike the standard family's default, which separates PV
    // from the rest.
    if (m.samson) {
        s.pvAssignment = makeEnum(s, tr("Сенсоры для PV"), &positionerVariableList);
        s.svAssignment = makeEnum(s, tr("Сенсоры для SV"), &positionerVariableList);
        s.tvAssignment = makeEnum(s, tr("Сенсоры для TV"), &positionerVariableList);
        s.qvAssignment = makeEnum(s, tr("Сенсоры для QV"), &positionerVariableList);
    }
}

// Null is also the result if the widget made for the parameter is not a ParameterField. Callers
// that keep the pointer must test it before connecting to it.
ParameterField *TabHartConfiguration::placeField(HParameter *parameter, int row, int column)
{
    // A slot the family does not create gets no row.
    if (!parameter)
        return nullptr;
    return qobject_cast<ParameterField *>(addParameterField(parameter, row, column));
}

// The content widget is the label's parent and deletes it. Word wrap lets a long heading grow in
// height instead of forcing its column wider.
HLabel *TabHartConfiguration::placeLabel(const QString &text, int row, int column)
{
    auto *label = new HLabel(text, contentWidget());
    label->setWordWrap(true);
    contentLayout()->addWidget(label, row, column);
    return label;
}

// Makes a button whose click runs a method of this page. The content widget owns it, so callers
// may ignore the result unless they want to change the button, as layoutPositioner() does to
// disable some.
HButton *TabHartConfiguration::placeButton(const QString &text, int row, int column,
                                           void (TabHartConfiguration::*slot)())
{
    auto *button = new HButton(text, contentWidget());
    button->setFixedHeight(UiMetrics::instance()->rowHeight);
    contentLayout()->addWidget(button, row, column);
    connect(button, &HButton::focusSignal, this, &Tab::updateScrollAreaFocus);
    connect(button, &HButton::clicked, this, slot);
    return button;
}

void TabHartConfiguration::buildLayout()
{
    // Comes first, because the calls below work on contentLayout() and contentWidget().
    createScrollArea();
    // Two columns of captioned rows on 800 pixels: the captions need every pixel.
    contentLayout()->setContentsMargins(2, 2, 2, 2);
    contentLayout()->setHorizontalSpacing(4);
    contentLayout()->setColumnStretch(0, 1);
    contentLayout()->setColumnStretch(1, 1);
    createTitleBar(1, -1);
    const Models m = currentModels();
    // The flow meter flag is tested first, so it would win over the positioner flag if both were
    // set. A device with neither gets the standard family.
    const ConfigurationFamily family =
        m.flowMeter ? FamilyFlowMeter : (m.samson ? FamilyPositioner : FamilyStandard);
    buildParameters(family);

    // Entered only now because buildParameters() enters the same guard itself; the two entries
    // follow one another instead of nesting.
    PageGuard::Entry entry(m_guard);
    // These pointers refer to rows of the previous layout. They are reset before anything is
    // placed because no layout is bound to set them all: the positioner has no sensor-type row, so
    // without the reset m_sensorTypeField would still point at an old widget.
    m_sensorTypeField = nullptr;
    m_pvUnitsField = nullptr;
    m_pvAssignmentField = m_svAssignmentField = m_tvAssignmentField = m_qvAssignmentField = nullptr;
    m_temperatureSourceField = nullptr;
    m_noticeLabel = nullptr;

    HButton *read = addTitleBarButton(0, tr("Чтение параметров"), 200);
    connect(read, &HButton::clicked, this, &TabHartConfiguration::ReadBtnParamClicked);
    m_writeButton = addTitleBarButton(0, tr("Запись параметров"), 200);
    connect(m_writeButton, &HButton::clicked, this, &TabHartConfiguration::WriteBtnParamClicked);
    // The positioner has no write of its parameters: its write button would do nothing.
    m_writeButton->setEnabled(family != FamilyPositioner);

    placeLabel(family == FamilyPositioner ? QStringLiteral("Запуск в работу(Start-up)")
                                          : QStringLiteral("Параметры"),
               1, 0);
    if (family == FamilyPositioner)
        layoutPositioner();
    else
        layoutStandard(m);
}

// Lays out both the standard and the flow meter family; `flow` picks between them where they
// differ. Row numbers are fixed, and the blocks for different models reuse the same numbers,
// relying on their flags not being set together. QGridLayout accepts two widgets in one cell and
// draws them over each other, so a new row has to be checked against every block that can be
// active for the same model.
void TabHartConfiguration::layoutStandard(const Models &m)
{
    ConfigSlots &s = m_slots;
    const bool flow = m_family == FamilyFlowMeter;
    using Self = TabHartConfiguration;

    // Column 0: ranges or flow variables, units, protection.
    if (flow) {
        placeField(s.flowPvVariable, 2, 0);
        placeField(s.flowSvVariable, 3, 0);
        placeField(s.flowTvVariable, 4, 0);
        placeField(s.flowQvVariable, 5, 0);
    } else {
        placeField(s.rangeLower, 2, 0);
        placeField(s.rangeUpper, 3, 0);
        placeField(s.damping, 4, 0);
        placeField(s.transferFunction, 5, 0);
    }
    // Kept for the change handler connected at the end, which deltabarS needs on its PV units.
    m_pvUnitsField = placeField(s.pvUnits, 6, 0);
    placeField(s.svUnits, 7, 0);
    placeField(s.tvUnits, 8, 0);
    placeField(s.qvUnits, 9, 0);
    placeField(s.writeProtection, 10, 0);
    // Takes up spare height between the common rows above and the model rows, which start at 12 in
    // this column. The layout owns the spacer.
    contentLayout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 11, 0);

    if (m.ejx) {
        // The array order is the order on screen: row 12 holds the lower range and row 20 the
        // minimum span. The loop count is written out, so it has to change together with the
        // array.
        HParameter *rows[] = {s.spLowerRange, s.spUpperRange, s.spLowerSensorLimit, s.spUpperSensorLimit,
                              s.spDamping,    s.spSide,       s.spGaugeAbsolute,    s.spAtmosphericPressure,
                              s.spMinimumSpan};
        for (int i = 0; i < 9; ++i)
            placeField(rows[i], 12 + i, 0);
    }
    // The common maker buttons use rows 12 to 15, 20 and 21. The gaps are left for the blocks that
    // follow: px612m3h and veya fill 17, 22 and 23, while dav20h and dav10sh use 16 and 22 to 24.
    // Only dav20h adds its polarity in 17 and 18.
    if (m.maker()) {
        placeButton(tr("Защита от записи"), 12, 0, &Self::WriteProtectBtnParamClicked);
        placeButton(tr("Сброс устройства"), 13, 0, &Self::SbrosDeviceBtnParamClicked);
        placeButton(tr("Восстановление завод\nских параметров"), 14, 0,
                    &Self::RecoveryDefaultBtnParamClicked);
        placeButton(tr("Сменить пароль"), 15, 0, &Self::ChangePasswordBtnParamClicked);
        placeLabel(tr("Симуляция"), 20, 0);
        placeButton(tr("Симуляция PV"), 21, 0, &Self::SimulPVBtnParamClicked);
    }
    if (m.px612m3h || m.veya) {
        placeButton(tr("Калибровка линии"), 17, 0, &Self::CalibrLineBtnParamClicked);
        placeButton(tr("Симуляция статусов"), 22, 0, &Self::SimulStatusBtnParamClicked);
        placeButton(tr("Тестир-е индикации"), 23, 0, &Self::TestIndBtnParamClicked);
    }
    if (m.dav20h || m.dav10sh) {
        placeButton(tr("Приложить ко входу\nи применить значение"), 16, 0, &Self::ActtoInputBtnParamClicked);
        placeLabel(tr("Смещение шкалы"), 22, 0);
        placeField(s.davPressureOffset, 23, 0);
        placeButton(tr("Сброс пиковых значений"), 24, 0, &Self::SbrosPikBtnParamClicked);
    }
    if (m.dav20h) {
        placeLabel(tr("Дифференциальный сенсор"), 17, 0);
        placeField(s.davChamberPolarity, 18, 0);
    }
    if (m.rosemount644) {
        // The filter and sensor options take rows 14 to 19 and the alarm and saturation values
        // rows 21 to 26; row 20 stays empty as a gap between the groups.
        HParameter *upper[] = {s.noiseFilterThreshold, s.mainsFilter,     s.openSensorResponse,
                               s.secondSensorOption,   s.hotBackupOption, s.degradationOption};
        for (int i = 0; i < 6; ++i)
            placeField(upper[i], 14 + i, 0);
        HParameter *lower[] = {s.alarmSwitchPosition, s.alarmHighValue,     s.alarmLowValue,
                               s.saturationHighValue, s.saturationLowValue, s.alarmSaturationType};
        for (int i = 0; i < 6; ++i)
            placeField(lower[i], 21 + i, 0);
    }
    if (m.tmt82) {
        placeField(s.sensorOffset, 14, 0);
        placeField(s.twoWireCompensation, 15, 0);
        placeField(s.cjcCompensation, 16, 0);
        placeField(s.fixedCjcValue, 17, 0);
    }
    if (m.eja) {
        placeField(s.lowCutoffPoint, 13, 0);
        placeField(s.lowCutoffMode, 14, 0);
    }

    // Column 1: the sensor.
    placeLabel(tr("Информация о сенсоре"), 1, 1);
    m_noticeLabel = placeLabel(QStringLiteral(" Внимание:"), 7, 1);
    placeField(s.sensorSerial, 2, 1);
    placeField(s.sensorLowerLimit, 3, 1);
    placeField(s.sensorUpperLimit, 4, 1);
    placeField(s.minimumSpan, 5, 1);
    // Row 6 shows the sensor type, but the parameter behind it depends on the model. Whichever is
    // placed is kept in m_sensorTypeField, so the handler chosen below is attached to the visible
    // row. On dav20h and dav10sh the rows 7 to 10 go to the sensor code, temperature limits and
    // accuracy class.
    if (!flow && (m.dav20h || m.dav10sh)) {
        m_sensorTypeField = placeField(s.davSensorPrinciple, 6, 1);
        placeField(s.davSensorCode, 7, 1);
        placeField(s.davMinTemperature, 8, 1);
        placeField(s.davMaxTemperature, 9, 1);
        placeField(s.davAccuracyClass, 10, 1);
    } else if (!flow && m.deltabarS) {
        m_sensorTypeField = placeField(s.deltabarSensorType, 6, 1);
    } else if (!flow && m.sitrans) {
        m_sensorTypeField = placeField(s.sitransMeasuredQuantity, 6, 1);
    } else if (!flow && m.lp3051) {
        m_sensorTypeField = placeField(s.lpSensorType, 6, 1);
    } else {
        m_sensorTypeField = placeField(s.sensorType, 6, 1);
    }
    if (m.eja)
        placeField(s.moduleType, 7, 1);
    // Wiring, line resistance and Rc0 are left out for these pressure devices. Rows 8 to 10 are
    // needed for other values there: temperature limits and accuracy class on dav20h and dav10sh,
    // flow values on dav30m.
    const bool davNoWiring = !flow && m.dav();
    if (!davNoWiring) {
        ParameterField *wiring = placeField(s.wiring, 8, 1);
        // On the flow meter the wiring slot holds the fixed or measured temperature choice, so its
        // row is remembered under that role. In the standard family the pointer stays null.
        if (flow)
            m_temperatureSourceField = wiring;
        placeField(s.lineResistance, 9, 1);
        placeField(s.rc0, 10, 1);
    }
    // PV stands apart in row 12 and SV, TV and QV follow in 16 to 18. The rows between are used by
    // the sensor connection block or by the level values of dav30m. On the flow meter the slots
    // are null, and so are these four pointers.
    m_pvAssignmentField = placeField(s.pvAssignment, 12, 1);
    m_svAssignmentField = placeField(s.svAssignment, 16, 1);
    m_tvAssignmentField = placeField(s.tvAssignment, 17, 1);
    m_qvAssignmentField = placeField(s.qvAssignment, 18, 1);
    // Fills the gap in rows 13 to 15 and then continues below the assignments, with the wire
    // resistances in rows 20 to 22.
    if (m.makerTemperature()) {
        placeField(s.sensorConnection, 13, 1);
        placeField(s.cjcTemperature, 14, 1);
        placeField(s.cjcType, 15, 1);
        placeLabel(tr("Параметры соединения"), 19, 1);
        placeField(s.wireR1, 20, 1);
        placeField(s.wireR2, 21, 1);
        placeField(s.wireCjc, 22, 1);
    }
    // The CVD coefficients keep the same rows, 24 to 27, on both kinds of device. The rosemount644
    // has no rows 19 to 22 above them, and an empty grid row takes no height of its own beyond the
    // spacing.
    if (m.makerTemperature() || m.rosemount644) {
        placeLabel(tr("Коэф-ты Кал.-Ван Дюзена(КВД)"), 23, 1);
        placeField(s.cvdR0, 24, 1);
        placeField(s.cvdA, 25, 1);
        placeField(s.cvdB, 26, 1);
        placeField(s.cvdC, 27, 1);
    }
    // Continues directly after the coefficients: the CRC in row 28, then the operating profile
    // down to the ADC rate in row 34.
    if (m.makerTemperature()) {
        placeField(s.crc, 28, 1);
        placeLabel(tr("Профиль работы"), 29, 1);
        placeField(s.safetyProfile, 30, 1);
        placeField(s.inputBreakDiagnostics, 31, 1);
        placeField(s.inputResistanceDiagnostics, 32, 1);
        placeField(s.outputDiagnostics, 33, 1);
        placeField(s.adcRate, 34, 1);
    }
    // Flow values take the rows freed by the missing wiring block, level values the gap between PV
    // and SV assignment, and the pressure conversion follows QV. Moving an assignment row would
    // therefore also affect this block.
    if (m.dav30m) {
        placeLabel(tr("Параметры расхода:"), 7, 1);
        placeField(s.flowUpperValue, 8, 1);
        placeField(s.flowCutoff, 9, 1);
        placeField(s.flowHysteresis, 10, 1);
        placeLabel(tr("Параметры уровня:"), 13, 1);
        placeField(s.levelUpperValue, 14, 1);
        placeField(s.levelLowerValue, 15, 1);
        placeLabel(tr("Пар-ры преобр-я давления \n в расход|уровень:"), 19, 1);
        placeField(s.pressureAtMinimum, 20, 1);
        placeField(s.pressureAtMaximum, 21, 1);
    }
    if (m.dav20h || m.dav10sh) {
        placeLabel(tr("Пиковый детектор"), 20, 1);
        // Seven peak values go to rows 21 to 27, under their heading in row 20. The order of the
        // array is the order on screen.
        HParameter *peaks[] = {s.peakAbsMin,        s.peakAbsMax,        s.peakUserMin,      s.peakUserMax,
                               s.peakSensorTempMin, s.peakSensorTempMax, s.peakDeviceTempMax};
        for (int i = 0; i < 7; ++i)
            placeField(peaks[i], 21 + i, 1);
    }

    // Change handlers.
    if (m_sensorTypeField && !flow) {
        if (m.makerTemperature())
            rebindSensorType(&Self::onFldSensorTypeChanged_px612m3h);
        else if (m.wika)
            rebindSensorType(&Self::onFldSensorTypeChanged_wika_t32);
        else if (m.pr5335)
            rebindSensorType(&Self::onFldSensorTypeChanged_pr5335);
        else if (m.pr5337)
            rebindSensorType(&Self::onFldSensorTypeChanged_pr5337);
        else if (m.tmt82)
            rebindSensorType(&Self::onFldSensorTypeChanged_endressTMT82);
        else if (!m.dav30m && !m.rosemount644)
            rebindSensorType(&Self::onFldSensorTypeChanged);
    }
    // On this model the page also reacts when the PV units change, in addition to the general
    // sensor-type handler connected above.
    if (m.deltabarS && m_pvUnitsField)
        connect(m_pvUnitsField, &ParameterField::signalChanged, this,
                &Self::onFld_PVUnitsCodeChanged_Endress_DeltabarS_FMD78);
    // On dav30m the PV assignment is the row whose change the page handles, in place of the sensor
    // type. UniqueConnection prevents the same slot from being connected twice to one field.
    if (m.dav30m && m_pvAssignmentField)
        connect(m_pvAssignmentField, &ParameterField::signalChanged, this,
                &Self::onFldPVSensorTypeChanged_dav30, Qt::UniqueConnection);
}

// Places the positioner's rows: start-up settings and initialisation in column 0, assignments,
// reference values, working range and fault handling in column 1. None of the rows gets a change
// handler here. The arrays list parameters in screen order, and their loop counts have to be kept
// equal to their lengths.
void TabHartConfiguration::layoutPositioner()
{
    ConfigSlots &s = m_slots;
    using Self = TabHartConfiguration;
    HParameter *startUp[] = {
        s.positionerApplication,     s.positionerDisplayAdaptation, s.positionerInitMode,
        s.positionerInitWithRefTest, s.positionerPinPosition,       s.positionerFailureMode,
        s.positionerNominalRange,    s.positionerFailSafe,          s.positionerPressureLimit};
    // Nine start-up parameters fill rows 2 to 10, directly above the first button in row 11.
    for (int i = 0; i < 9; ++i)
        placeField(startUp[i], 2 + i, 0);
    // The positioner's own procedures are not offered by the engine: their buttons
    // stay disabled instead of doing nothing.
    QList<HButton *> idle;
    idle << placeButton(tr("Старт с параметрами по умолчанию"), 11, 0, &Self::BtnStartDefaultClicked);
    idle << placeButton(tr("Рестарт диагностики"), 12, 0, &Self::BtnRestartDiagnosisClicked);
    placeLabel(QStringLiteral("Инициализация"), 13, 0);
    placeField(s.positionerInitialised, 14, 0);
    placeField(s.positionerRefPointDiag, 15, 0);
    placeField(s.positionerMinOpenTime, 16, 0);
    placeField(s.positionerMinCloseTime, 17, 0);
    placeField(s.positionerActualMode, 18, 0);
    // Deliberately not added to `idle`, so the target mode button stays enabled while the
    // procedures around it are disabled.
    placeButton(tr("Уст.режим\nTarget mode"), 19, 0, &Self::SetBtnModeClicked);
    placeField(s.positionerInitStatus, 20, 0);
    idle << placeButton(tr("Инициализация"), 21, 0, &Self::InitializationClicked);
    idle << placeButton(tr("Сброс инициализации"), 22, 0, &Self::SbrosInitClicked);

    // The assignments start in row 1, beside the page heading, since this column has no heading of
    // its own at the top.
    m_pvAssignmentField = placeField(s.pvAssignment, 1, 1);
    m_svAssignmentField = placeField(s.svAssignment, 2, 1);
    m_tvAssignmentField = placeField(s.tvAssignment, 3, 1);
    m_qvAssignmentField = placeField(s.qvAssignment, 4, 1);
    placeLabel(tr("Уставки(Ref.variable)"), 5, 1);
    placeField(s.positionerDirection, 6, 1);
    placeField(s.positionerStartCurrent, 7, 1);
    placeField(s.positionerEndCurrent, 8, 1);
    placeLabel(tr("Рабочий диапазон"), 9, 1);
    HParameter *travel[] = {s.positionerStartTravel, s.positionerEndTravel, s.positionerCharacteristic,
                            s.positionerProportionalGain, s.positionerDerivativeGain};
    // Five parameters fill rows 10 to 14, so the fault heading fits in row 15 and its four
    // parameters in 16 to 19.
    for (int i = 0; i < 5; ++i)
        placeField(travel[i], 10 + i, 1);
    placeLabel(tr("Упр-е Ошибками"), 15, 1);
    HParameter *faults[] = {s.positionerFaultMode, s.positionerDeadBand, s.positionerDelayTime,
                            s.positionerZeroLimit};
    for (int i = 0; i < 4; ++i)
        placeField(faults[i], 16 + i, 1);
    idle << placeButton(tr("Подстройка нуля"), 21, 1, &Self::ZeroPointAdjustClicked);
    idle << placeButton(tr("Сброс подстройки нуля"), 22, 1, &Self::SbrosZeroPointAdjustClicked);
    // `idle` only collects pointers for this loop; the buttons belong to the content widget.
    for (HButton *button : idle)
        button->setEnabled(false);
}

// Joins the two type bytes into one number and looks up its mask in the page table. High byte 1
// and low byte 2 give 1 * 256 + 2 = 258; the arithmetic is done in int, so even 255 and 255 fit,
// as 65535.
int TabHartConfiguration::pageMask(uchar typeHigh, uchar typeLow) const
{
    return HartDictionary::deviceMask(typeHigh * 256 + typeLow, HartDictionary::parameterPageMasks);
}

void TabHartConfiguration::repaintContent()
{
    // There may be no content widget before the first build. update() only schedules the repaint,
    // so several calls in a row can be merged into one.
    if (QWidget *content = contentWidget())
        content->update();
}

// Swaps the handler of the sensor-type row. Passing a null slot leaves the row without one, and
// before the row exists the call does nothing.
void TabHartConfiguration::rebindSensorType(void (TabHartConfiguration::*slot)())
{
    if (!m_sensorTypeField)
        return;
    // At most one sensor-type handler on the field.
    disconnect(m_sensorTypeField, &ParameterField::signalChanged, this, nullptr);
    if (slot)
        connect(m_sensorTypeField, &ParameterField::signalChanged, this, slot);
}

} // namespace NavuHart

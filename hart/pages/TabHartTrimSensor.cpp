/*
 * Shows a sensor trim page whose rows and buttons depend on the device family HartHandler reports.
 * The parameter objects are made once in the constructor and live until the destructor, while
 * buildLayout makes the widgets that display them. Readings arrive through ReadSensorUpdate and
 * ReadSensorUpdate_Cor, which fill the parameters and decide from a device mask or the service
 * block what may be edited. A write gathers values from the parameters, marks which were edited
 * and emits both in one signal. Flags are matched to values by argument position, so signatures
 * and indexes must change together.
 */
#include "hart/pages/TabHartTrimSensor.h"

#include "hart/data/HParameter.h"
#include "hart/data/HartDictionary.h"
#include "hart/engine/HartHandler.h"
#include "hart/pages/PageRegistration.h"
#include "hart/pages/ShownGiven.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/NumberDialog.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/UiStyle.h"

#include <QGridLayout>
#include <QInputDialog>

#include <cmath>

// Construction, layout, reading and writing of the sensor trim page.
namespace NavuHart {

namespace {

constexpr uchar Own = HParameter::OwnName;
constexpr uchar OwnDisplay = HParameter::OwnName | HParameter::Display;

// Creates the shared texts on first use, so buildLayout can take the percent unit from them
// without depending on who ran first.
GlobalTexts *texts()
{
    if (!GlobalTexts::instance())
        GlobalTexts::create();
    return GlobalTexts::instance();
}

// Turns a code that arrives as a float into a byte by dropping the fraction and keeping the low
// eight bits: 5.0 gives 5, 260.0 gives 4. NaN and infinity give 0, because converting them to an
// integer is undefined in C++.
uchar codeOf(float f)
{
    return std::isfinite(f) ? uchar(qint64(f) & 0xFF) : uchar(0);
}

} // namespace

// Creates the parameters, but no rows or buttons; those come later from buildLayout. Label and
// widget pointers may therefore still be null in whatever runs from here, such as
// clearDeviceValues.
TabHartTrimSensor::TabHartTrimSensor(QWidget *parent) : Tab(tr("HART\nподстройка сенсора"), parent)
{
    setRebuildOnShow(true);
    // Runs before the enum rows below, which are handed the addresses of the dictionary's lists.
    HartDictionary::init();
    // Creates a numeric row and appends it to m_parameters. That list is what the destructor
    // deletes and clearDeviceValues walks, so a row left out of it would leak and keep the
    // previous device's value.
    auto dbl = [this](const QString &name, double min, double max) {
        auto *p = new ParameterDouble(name, min, max, Own);
        m_parameters.append(p);
        return p;
    };
    // The row gets the address of the list and not a copy, so pass a list that outlives the page,
    // as the dictionary's do, and never a temporary.
    auto enm = [this](const QString &name, const QList<EnumItem> &list, uchar flags = Own) {
        auto *p = new ParameterEnum(name, &list, flags);
        m_parameters.append(p);
        return p;
    };
    const double big = 1000000;
    measuredValue = dbl(tr("Измеряемое\nзначение:"), -big, big);
    measuredValue->setEditable(false);
    actualValue = dbl(tr("Действительное\nзначение:"), -big, big);
    lowerTrimPoint = dbl(tr("Нижняя точка:"), -big, big);
    upperTrimPoint = dbl(tr("Верхняя точка:"), -big, big);
    linearizationThreshold = enm(tr("Порог линеаризации:"), HartDictionary::accuracyClassListA, OwnDisplay);
    cutoffThreshold = enm(tr("Порог отсечки:"), HartDictionary::accuracyClassListB, OwnDisplay);
    hysteresisWidth = dbl(tr("Ширина гистерезиса:"), 0, 100);
    emulationValue = dbl(tr("Знач-е воспр-го\nсигнала:"), 0, 10000);
    // This default and the one for emulationSignal outlast the clearDeviceValues call at the end
    // of the setup, which skips these two rows.
    emulationValue->setValue(0);
    emulationSignal = enm(tr("Тип воспр-го\n сигнала"), HartDictionary::reproducedSignalList);
    emulationSignal->setValue(2);
    lowerPointValue = dbl(tr("Знач.Нижней точки:"), -big, big);
    upperPointValue = dbl(tr("Знач.Верхней точки:"), -big, big);
    lowerPointDeviation = dbl(tr("Отклон.Нижней точки:"), -big, big);
    upperPointDeviation = dbl(tr("Отклон.Верхней точки:"), -big, big);
    spTrimValue = dbl(tr("Руч/Авт ВводЗнПодстрSP:"), -big, big);
    pressurePointLow = dbl(tr("НижнТочка\nРегулСенсДавл-я:"), -big, big);
    pressurePointHigh = dbl(tr("ВерхТочка\nРегулСенсДавл-я:"), -big, big);
    pressurePointUnit = enm(tr("ЕдинИзмерТочек\nРегулСенсДавл-я:"), HartDictionary::unitList);
    zeroCorrectionPosition = dbl(tr("Позиция Кор-\nрекции Нуля:"), -big, big);
    zeroCalibrationOffset = dbl(tr("Смещение Ка-\nлибровки нуля:"), -big, big);
    serviceBlock = enm(tr("Сервисная\nблокировка"), HartDictionary::presenceList);
    serviceBlock->setValue(0);
    correctionMode = enm(tr("Коррекция"), HartDictionary::onOffList);
    correctionMode->setValue(1);
    // Built by hand because neither helper makes an integer row, so it also has to be appended to
    // m_parameters by hand. Its upper limit of 8 matches the size of the two correction arrays.
    correctionPointCount = new ParameterInt(tr("Кол-во точек"), 0, 8, Own);
    correctionPointCount->setValue(8);
    m_parameters.append(correctionPointCount);
    for (int i = 0; i < 8; ++i) {
        correctionInputs[i] = dbl(tr("Значение входа %1:").arg(i + 1), 0, big);
        correctionInputs[i]->setValue(i + 1);
        // Read-only at first; ReadSensorUpdate_Cor sets the editable state of the inputs and
        // outputs from the service block the device reports.
        correctionInputs[i]->setEditable(false);
    }
    for (int i = 0; i < 8; ++i) {
        correctionOutputs[i] = dbl(tr("Знач-е выхода %1:").arg(i + 1), 0, big);
        correctionOutputs[i]->setValue(i + 1);
        correctionOutputs[i]->setEditable(false);
    }
    // Nothing shows a device's value before a device gave it.
    clearDeviceValues();

    // The connections are made here and depend on the engine already existing. If the page is
    // constructed before HartHandler, this block is skipped and the signals listed in it reach no
    // engine slot.
    if (HartHandler *h = HartHandler::instance()) {
        connect(this, &Tab::signalDisplay, h, &HartHandler::ReadSensorAction);
        connect(this, &TabHartTrimSensor::SgnSensorTaketoInputBtn, h, &HartHandler::ReadSVAndExit);
        connect(h, &HartHandler::sv_update, this, &TabHartTrimSensor::SltSensorSVupdated);
        connect(this, &TabHartTrimSensor::SgnSetSPlimit0, h, &HartHandler::SetSPLimit0);
        connect(this, &TabHartTrimSensor::SgnSetSPlimit100, h, &HartHandler::SetSPLimit100);
        connect(this, &TabHartTrimSensor::SgnSensorSPtrimtBtn, h, &HartHandler::SetSPTrim);
        connect(this, &TabHartTrimSensor::SgnSensorSPtrimtClearBtn, h, &HartHandler::SPTrimClear);
        connect(this, &TabHartTrimSensor::SgnSensorPositZeroBtn, h, &HartHandler::PositZero);
    }
}

TabHartTrimSensor::~TabHartTrimSensor()
{
    // The page owns the parameters. They are deleted here and not in a rebuild, so their values do
    // not depend on how often the widgets are made again.
    qDeleteAll(m_parameters);
}

void TabHartTrimSensor::showEvent(QShowEvent *event)
{
    // The engine is told before the base class handles the event, and in hideEvent after it, so
    // the flag is set during the whole of both base calls.
    if (HartHandler *engine = HartHandler::instance())
        engine->setSensorViewShown(true);
    Tab::showEvent(event);
}

void TabHartTrimSensor::hideEvent(QHideEvent *event)
{
    Tab::hideEvent(event);
    if (HartHandler *engine = HartHandler::instance())
        engine->setSensorViewShown(false);
}

void TabHartTrimSensor::buildPage()
{
    // The page's own widgets are placed first, and the base class step then runs on a filled
    // layout.
    buildLayout();
    Tab::buildPage();
}

// The button is a child of the content widget, so Qt deletes it together with that widget. The
// returned pointer is for access only and must not be deleted by the caller.
HButton *TabHartTrimSensor::addButton(const QString &text, int row, int column,
                                      void (TabHartTrimSensor::*slot)())
{
    auto *button = new HButton(text, contentWidget());
    contentLayout()->addWidget(button, row, column);
    connect(button, &HButton::clicked, this, slot);
    return button;
}

HLabel *TabHartTrimSensor::addLabel(const QString &text, int row, int column)
{
    auto *label = new HLabel(text, contentWidget());
    contentLayout()->addWidget(label, row, column);
    return label;
}

// Places the widgets on a grid with parameters mostly in column 0 and buttons mostly in column 1.
// Several families use the same row numbers for different rows, so a new row has to be checked
// against each branch that can run with it.
void TabHartTrimSensor::buildLayout()
{
    const HartHandler *h = HartHandler::instance();
    // Without an engine every family test is false. The page then gets the common layout,
    // including the threshold rows, since ejx is false too.
    auto is = [h](bool (HartHandler::*p)() const) { return h && (h->*p)(); };
    const bool ejx = is(&HartHandler::isEjx), eja = is(&HartHandler::isEja),
               px = is(&HartHandler::isPx612m3h);
    GlobalTexts *t = texts();

    createScrollArea();
    createTitleBar(1, -1);
    m_readButton = addTitleBarButton(0, tr("Чтение параметров"), 200);
    m_writeButton = addTitleBarButton(0, tr("Запись параметров"), 200);
    connect(m_readButton, &HButton::clicked, this, &TabHartTrimSensor::ReadBtnSensorClicked);
    connect(m_writeButton, &HButton::clicked, this, &TabHartTrimSensor::WriteBtnSensorClicked);
    // These buttons exist for some families only. Clearing the pointers first means that a family
    // without such a button leaves null here and not the address of a button from an earlier
    // build.
    m_serviceBlockButton = m_servicePasswordButton = m_applyToInputButton = nullptr;
    m_spTrimClearButton = m_spTrimButton = m_restoreCalibrationButton = m_positionZeroButton = nullptr;

    addLabel(QString::fromUtf8("Подстройка диапазона"), 2, 0);
    addParameterField(measuredValue, 3, 0);
    addParameterField(actualValue, 4, 0);
    addParameterField(lowerTrimPoint, 6, 0);
    addParameterField(upperTrimPoint, 7, 0);
    m_instructionLabel = addLabel(QString(), 8, 0);
    m_instructionLabel->setWordWrap(true);
    // The rows from 9 down in this column are used here for the other families and by the ejx
    // block at the end for its SP controls. The two conditions must stay opposites, or the widgets
    // would share cells.
    if (!ejx) {
        addLabel(QString::fromUtf8("Подстройка хар-ки по 2-м точкам"), 5, 0);
        addLabel(QString::fromUtf8("Корнеизвлекающая зависимость"), 9, 0);
        int row = 10;
        // The three rows have different types, so each is cast to the common base to fit one list.
        // They land on rows 10, 11 and 12.
        for (HParameter *p :
             {static_cast<HParameter *>(linearizationThreshold), static_cast<HParameter *>(cutoffThreshold),
              static_cast<HParameter *>(hysteresisWidth)}) {
            // The percent unit is set only when the returned widget really is a ParameterField;
            // the cast gives null for another kind and the row then stays without this unit.
            if (auto *pf = qobject_cast<ParameterField *>(addParameterField(p, row++, 0)))
                pf->setUnit(&t->unitPercent);
        }
        if (eja) {
            addLabel(QString::fromUtf8("Точки регулировки сенсора:"), 13, 0);
            addParameterField(pressurePointHigh, 14, 0);
            addParameterField(pressurePointLow, 15, 0);
            addParameterField(pressurePointUnit, 16, 0);
        }
    }
    if (px) {
        addLabel(QString::fromUtf8("Сервис коррекции по точкам"), 14, 0);
        addParameterField(serviceBlock, 15, 0);
        addParameterField(correctionMode, 16, 0);
        addParameterField(correctionPointCount, 16, 1);
        // Inputs and outputs with the same index share a grid row, so each point reads across:
        // point 1 is on row 17 and point 8 on row 24.
        for (int i = 0; i < 8; ++i)
            addParameterField(correctionInputs[i], 17 + i, 0);
        for (int i = 0; i < 8; ++i)
            addParameterField(correctionOutputs[i], 17 + i, 1);
    } else if (is(&HartHandler::isDeltabarS)) {
        addLabel(QString::fromUtf8("Настройки установки нуля "), 13, 0);
        addParameterField(zeroCorrectionPosition, 14, 0);
        addParameterField(zeroCalibrationOffset, 15, 0);
    } else if (is(&HartHandler::isSitransPDs)) {
        addLabel(QString::fromUtf8("Калибровка нуле-\nвой точки(позиция)"), 13, 0);
        m_positionZeroButton = addButton(tr("Произвести"), 14, 0, &TabHartTrimSensor::BtnSensorPositClicked);
    }

    // The six trim buttons are created for every family. Whether one can be pressed is decided in
    // ReadSensorUpdate from the device mask.
    m_setZeroButton = addButton(tr("Установить ноль"), 1, 1, &TabHartTrimSensor::WriteBtnSetZeroClicked);
    m_spacerLabel = addLabel(QString(), 2, 1);
    m_zeroTrimButton = addButton(tr("Подстройка нуля"), 3, 1, &TabHartTrimSensor::BtnAdjustZeroClicked);
    m_spanTrimButton = addButton(tr("Подстройка диапазона"), 4, 1, &TabHartTrimSensor::BtnAdjustdiapClicked);
    m_twoPointTrimButton =
        addButton(tr("Подстройка хар-ки по 2 точкам"), 6, 1, &TabHartTrimSensor::BtnAdjust2pointsClicked);
    m_twoPointCancelButton = addButton(tr("Отмена"), 7, 1, &TabHartTrimSensor::BtnBreak2pointsClicked);
    m_twoPointResetButton = addButton(tr("Сброс"), 8, 1, &TabHartTrimSensor::BtnSbros2pointsClicked);
    if (is(&HartHandler::isRosemount644)) {
        m_restoreCalibrationButton = addButton(tr("Восстановить Заводскую \nКалибровку"), 13, 1,
                                               &TabHartTrimSensor::BtnRestoreCalibrClicked);
    }
    addLabel(QString::fromUtf8("Воспроизведение сигнала:"), 9, 1);
    addParameterField(emulationSignal, 10, 1);
    addParameterField(emulationValue, 11, 1);
    m_emulateButton = addButton(tr("Воспроизвести"), 12, 1, &TabHartTrimSensor::BtnSetEmulClicked);
    if (px) {
        m_servicePasswordButton =
            addButton(tr("Сменить сервисный пароль"), 14, 1, &TabHartTrimSensor::BtnChangeServPswClicked);
        m_serviceBlockButton =
            addButton(tr("Сервисная блокировка"), 15, 1, &TabHartTrimSensor::BtnServBlockClicked);
    }
    // In column 1 these rows follow the emulation button on row 12. In column 0 the SP controls
    // start at row 9, which is free because the square-root block was skipped for this family.
    if (ejx) {
        addParameterField(lowerPointValue, 13, 1);
        addParameterField(upperPointValue, 14, 1);
        addParameterField(lowerPointDeviation, 15, 1);
        addParameterField(upperPointDeviation, 16, 1);
        addLabel(QString::fromUtf8("Подстройка границ SP\nпо приложенному давл-ю"), 9, 0);
        m_applyToInputButton =
            addButton(tr("Приложить ко входу "), 10, 0, &TabHartTrimSensor::BtnSensorTaketoInputClicked);
        addLabel(QString::fromUtf8("Подстройка SP\n(Абс./Изб. давление)"), 11, 0);
        m_spTrimButton = addButton(tr("Подстроить "), 12, 0, &TabHartTrimSensor::BtnSensorSPTrimClicked);
        addParameterField(spTrimValue, 13, 0);
        m_spTrimClearButton = addButton(tr("Очистка подстр.SP\n(к завод./ знач-м)"), 14, 0,
                                        &TabHartTrimSensor::BtnSPtrimcClearClicked);
    }
}

// Joins the two type bytes into one key, high byte first, so 1 and 2 give 258, and looks up the
// mask under it. The lowest 16 bits are kept, which covers the flags tested in ReadSensorUpdate.
int TabHartTrimSensor::sensorTrimMask(uchar typeHigh, uchar typeLow)
{
    const int mask =
        HartDictionary::deviceMask(typeHigh * 256 + typeLow, HartDictionary::sensorTrimPageMasks);
    return mask & 0xFFFF;
}

// Accepts a null button, so callers need not know whether the layout has been built. A null
// caption leaves the text as it is.
void TabHartTrimSensor::setButton(HButton *button, bool enabled, const QString *caption)
{
    if (!button)
        return;
    button->setEnabled(enabled);
    if (caption)
        button->setText(*caption);
}

// The null test matters because clearDeviceValues calls this from the constructor, when the
// content may not exist yet.
void TabHartTrimSensor::repaintContent()
{
    if (contentWidget())
        contentWidget()->update();
}

// Takes one full reading and resets the page to match it: lock, armed trim, button states,
// captions and values. The last groups of arguments are family-specific, and only the group of the
// current family is shown.
void TabHartTrimSensor::ReadSensorUpdate(uchar typeHigh, uchar typeLow, float f1, float f2, float f3,
                                         float f4, float f5, float f11, float f12, float f13, float f14,
                                         float f15, float f16, uchar f17, float f18, float f19, float f20,
                                         float f21)
{
    // Arguments by their place: f1 is argument 2, f4 and f5 are 5 and 6, f11 to f21 are 7 to 17.
    const ArgsGiven g = m_shown.given(ReadBackList::SensorSnapshot);
    // The answer has arrived, so the page may start another exchange. Any range trim that was
    // armed is dropped as well, since the button captions go back to their first stage below.
    Tab::setExchangeLocked(false);
    m_armedRangeTrim = 0;
    const HartHandler *h = HartHandler::instance();
    auto is = [h](bool (HartHandler::*p)() const) { return h && (h->*p)(); };
    int mask = sensorTrimMask(typeHigh, typeLow);
    // A zero mask disables all six trim buttons and makes the fields governed by the mask
    // read-only. A generic device gets this whatever the table holds for its type.
    if (h && h->isGenericDevice(typeHigh, typeLow))
        mask = 0;
    const bool ejx = is(&HartHandler::isEjx);

    const QString zero = QString::fromUtf8("Подстроить ноль"),
                  span = QString::fromUtf8("Подстройка диапазона"),
                  twoPoints = QString::fromUtf8("Подстройка хар-ки по 2-м точкам"),
                  cancel = QString::fromUtf8("Отмена"), reset = QString::fromUtf8("Сброс");
    // One mask bit per button, from 0x80 down to 0x04. A mask of 0x00E0, for example, enables set
    // zero, zero trim and span trim, and leaves the three two-point buttons disabled.
    setButton(m_setZeroButton, mask & 0x80);
    setButton(m_zeroTrimButton, mask & 0x40, &zero);
    if (m_spacerLabel)
        m_spacerLabel->clear();
    setButton(m_spanTrimButton, mask & 0x20, &span);
    setButton(m_twoPointTrimButton, mask & 0x10, &twoPoints);
    setButton(m_twoPointCancelButton, mask & 0x08, &cancel);
    setButton(m_twoPointResetButton, mask & 0x04, &reset);

    // Each reading wipes the measured and actual values, including what the user typed. This must
    // come before the ejx branch below, which puts the reported value f15 into the measured row.
    measuredValue->setValue(NAN);
    measuredValue->setEditable(mask & 0x8000);
    actualValue->setValue(NAN);
    actualValue->setEditable(mask & 0x4000);
    showGiven(lowerTrimPoint, f4, g[5]);
    lowerTrimPoint->setEditable(mask & 0x2000);
    if (m_instructionLabel) {
        // The hint on the order of steps is for this one family; for others the label is emptied,
        // so the text does not stay after a change of device.
        if (is(&HartHandler::isWikaT32)) {
            m_instructionLabel->setText(
                QStringLiteral("%1%2%3%4")
                    .arg(QStringLiteral(" "),
                         QString::fromUtf8("Сначало задать точки температурного диапазона подлежащие  "),
                         QString::fromUtf8(
                             "\nкорректировке и нажать <Запись параметров>,\n а "
                             "затем,последовательно,ввести установившиеся значения нижней и\nверхней "
                             "точек подстройки ."),
                         QStringLiteral(" ")));
            m_instructionLabel->setCyanText();
            m_instructionLabel->setFont(UiFonts::instance()[5]);
        } else {
            m_instructionLabel->clear();
        }
        m_instructionLabel->update();
    }
    showGiven(upperTrimPoint, f5, g[6]);
    upperTrimPoint->setEditable(mask & 0x1000);
    if (!ejx) {
        // These families have no thresholds to read: the page shows its own code for them.
        const bool noThresholds = is(&HartHandler::isSitransPDs) || is(&HartHandler::isRosemount3051cLp);
        // Here f1 and f2 are ignored and both rows get the code 5. Whether they can be edited
        // still follows the mask.
        if (noThresholds) {
            linearizationThreshold->setValue(5);
            cutoffThreshold->setValue(5);
        } else {
            showGiven(linearizationThreshold, codeOf(f1), g[2]);
            showGiven(cutoffThreshold, codeOf(f2), g[3]);
        }
        linearizationThreshold->setEditable(mask & 0x0800);
        cutoffThreshold->setEditable(mask & 0x0400);
        showGiven(hysteresisWidth, f3, g[4]);
        hysteresisWidth->setEditable(mask & 0x0200);
    }
    if (ejx) {
        // The pairs arrive upper point first, so the lower row takes the later argument: f12 with
        // g[8], then f11 with g[7]. The deviations in f14 and f13 follow the same pattern.
        // Swapping a value without its flag would mark the wrong row as given.
        showGiven(lowerPointValue, f12, g[8]);
        showGiven(upperPointValue, f11, g[7]);
        showGiven(lowerPointDeviation, f14, g[10]);
        showGiven(upperPointDeviation, f13, g[9]);
        showGiven(measuredValue, f15, g[11]);
        showGiven(spTrimValue, f16, g[12]);
    } else if (is(&HartHandler::isEja)) {
        showGiven(pressurePointHigh, f18, g[14]);
        showGiven(pressurePointLow, f19, g[15]);
        showGiven(pressurePointUnit, f17, g[13]);
        // These three rows are fixed as read-only and the two zero rows of the next branch as
        // editable, without asking the mask.
        pressurePointHigh->setEditable(false);
        pressurePointLow->setEditable(false);
        pressurePointUnit->setEditable(false);
    } else if (is(&HartHandler::isDeltabarS)) {
        showGiven(zeroCalibrationOffset, f20, g[16]);
        showGiven(zeroCorrectionPosition, f21, g[17]);
        zeroCalibrationOffset->setEditable(true);
        zeroCorrectionPosition->setEditable(true);
    }
    repaintContent();
}

// Shows the point correction table and applies the service block to it. A block value of 1 makes
// the block row, mode, count and all sixteen points read-only.
void TabHartTrimSensor::ReadSensorUpdate_Cor(uchar block, uchar correction, uchar count, float in1,
                                             float out1, float in2, float out2, float in3, float out3,
                                             float in4, float out4, float in5, float out5, float in6,
                                             float out6, float in7, float out7, float in8, float out8)
{
    // Arguments by their place: input i is argument 3 + 2i, output i the one after it.
    const ArgsGiven g = m_shown.given(ReadBackList::SensorCorrection);
    showGiven(serviceBlock, block, g[0]);
    // The decision uses the value now held by the row, not the block argument, so this line has to
    // stay after the row is updated.
    const bool editable = serviceBlock->value() != 1;
    serviceBlock->setEditable(editable);
    showGiven(correctionMode, correction, g[1]);
    correctionMode->setEditable(editable);
    showGiven(correctionPointCount, count, g[2]);
    correctionPointCount->setEditable(editable);
    const float ins[8] = {in1, in2, in3, in4, in5, in6, in7, in8};
    const float outs[8] = {out1, out2, out3, out4, out5, out6, out7, out8};
    for (int i = 0; i < 8; ++i) {
        // Three single values come before the pairs, so for i = 2 the input uses g[7] and the
        // output g[8]; the last pair uses g[17] and g[18].
        showGiven(correctionInputs[i], ins[i], g[3 + 2 * i]);
        correctionInputs[i]->setEditable(editable);
        showGiven(correctionOutputs[i], outs[i], g[4 + 2 * i]);
        correctionOutputs[i]->setEditable(editable);
    }
}

// Empties the rows that hold device data and cancels unfinished trim steps. The constructor calls
// it too, so it must cope with a page that has no widgets yet.
void TabHartTrimSensor::clearDeviceValues()
{
    for (HParameter *p : m_parameters) {
        // The signal to reproduce is the calibrator's, chosen by the user.
        if (p != emulationSignal && p != emulationValue)
            p->clearValue();
    }
    // No step of the device before goes on for the next: no armed trim, no trim points
    // of its stage, no static-pressure step waiting for its reading.
    m_armedRangeTrim = 0;
    m_trimGiven = ArgsGiven::none();
    m_applyAt100 = false;
    m_spStepOpen = false;
    if (m_instructionLabel)
        m_instructionLabel->clear();
    repaintContent();
}

void TabHartTrimSensor::ReadBtnSensorClicked()
{
    requestLocked([this] { emit SgnReadBtnSensor(); });
}

// Collects the rows into one store request. The signal has the same arguments for all families;
// those that do not apply to the current one are sent as 0, and their edited bits are not set.
void TabHartTrimSensor::WriteBtnSensorClicked()
{
    const HartHandler *h = HartHandler::instance();
    auto is = [h](bool (HartHandler::*p)() const) { return h && (h->*p)(); };
    const bool ejx = is(&HartHandler::isEjx), eja = is(&HartHandler::isEja),
               px = is(&HartHandler::isPx612m3h), deltabar = is(&HartHandler::isDeltabarS);
    // Taken before the password dialog and tested after it, because a modal dialog keeps
    // processing events and the state the user started from can change while it is open.
    const ChoiceMark mark;
    ushort password = 0;
    if (px) {
        // A negative result means the dialog was cancelled, and nothing is sent. Zero is a valid
        // password and goes on.
        const int typed = askPassword(tr("Ввод пароля"), tr("Введи пароль:"));
        if (typed < 0 || !mark.holds())
            return;
        password = ushort(typed);
    }
    // Points are stored as input and output in turn: input i at 2i and output i at 2i + 1, so
    // point 4 fills places 6 and 7. For other families the array stays zero.
    float points[16] = {};
    if (px) {
        for (int i = 0; i < 8; ++i) {
            points[2 * i] = float(correctionInputs[i]->value());
            points[2 * i + 1] = float(correctionOutputs[i]->value());
        }
    }
    // One argument serves two purposes: the number of points for px, the pressure unit for eja.
    // The edited bit 7 below tests px and eja in the same order, so value and flag come from the
    // same row.
    const uchar byte8 = px    ? uchar(correctionPointCount->value() & 0xFF)
                        : eja ? pressurePointUnit->value()
                              : 0;
    // Argument k comes from the row the page takes its value from.
    EditedSet edited;
    // Bit numbers equal the positions in SgnWriteBtnSensor. The points take 8 to 23, and position
    // 5 is the password, which has no row and so no bit.
    if (!ejx)
        edited.add(0, linearizationThreshold).add(1, cutoffThreshold).add(2, hysteresisWidth);
    edited.add(3, eja ? static_cast<HParameter *>(pressurePointLow) : lowerTrimPoint);
    edited.add(4, eja ? static_cast<HParameter *>(pressurePointHigh) : upperTrimPoint);
    if (px) {
        edited.add(6, correctionMode).add(7, correctionPointCount);
        for (int i = 0; i < 8; ++i)
            edited.add(8 + 2 * i, correctionInputs[i]).add(9 + 2 * i, correctionOutputs[i]);
    } else if (eja) {
        edited.add(7, pressurePointUnit);
    }
    if (deltabar)
        edited.add(24, zeroCorrectionPosition).add(25, zeroCalibrationOffset);
    // The lambda uses local variables by reference, so it relies on being run before requestLocked
    // returns. If the call were ever deferred, the locals would have to be captured by value. When
    // no request is raised, the edited marks are kept for the next attempt.
    const bool raised = requestLocked([&] {
        emit SgnWriteBtnSensor(
            ejx ? 0.0f : float(linearizationThreshold->value()), ejx ? 0.0f : float(cutoffThreshold->value()),
            ejx ? 0.0f : float(hysteresisWidth->value()),
            eja ? pressurePointLow->value() : lowerTrimPoint->value(),
            eja ? pressurePointHigh->value() : upperTrimPoint->value(), password,
            px ? correctionMode->value() : uchar(0), byte8, points[0], points[1], points[2], points[3],
            points[4], points[5], points[6], points[7], points[8], points[9], points[10], points[11],
            points[12], points[13], points[14], points[15], deltabar ? zeroCorrectionPosition->value() : 0.0,
            deltabar ? zeroCalibrationOffset->value() : 0.0, edited.bits());
    });
    // The edits went with the store: a later write sends only what is edited since.
    if (raised)
        clearEdits();
}

// Returns the position of the chosen entry, or -1 if the dialog was cancelled or the entry is
// empty. The position is found by text, so two equal entries would both give the first one; keep
// the items distinct.
int TabHartTrimSensor::chooseItem(const QString &title, const QStringList &items)
{
    bool ok = false;
    const QString choice = QInputDialog::getItem(this, title, tr("Выбери действие:"), items, 0, false, &ok);
    if (!ok || choice.isEmpty())
        return -1;
    return items.indexOf(choice);
}

// Limits the entry to 0 to 9999, which fits the ushort used by the write. Cancelling gives -1, a
// value that cannot be typed.
int TabHartTrimSensor::askPassword(const QString &title, const QString &label)
{
    double value = 0;
    return NumberDialog::ask(this, title, label, {tr("Пароль"), 0, 9999, 0}, &value) ? int(value) : -1;
}

// Registers a factory and creates no page itself; the page is constructed when the factory is
// called with its parent. This has to run before the sensor trim page is first requested.
void registerTrimSensorPage()
{
    TabHandler::setPageFactory(Tab::PageTrimSensor,
                               [](QWidget *parent) { return new TabHartTrimSensor(parent); });
}

} // namespace NavuHart

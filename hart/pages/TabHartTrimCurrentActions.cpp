/*
 * Moves the loop-current configuration between the device engine and the page's rows, and steers
 * the two-point output trim. A configuration arrives through SetCurrentConf, which drops a running
 * trim, fills the rows that fit the device family and then decides which of them may be edited.
 * Button presses check their values where needed and go out as signals; the page moves into or out
 * of a trim step only when the engine reports back through the Current4ma and Current20ma updates.
 * m_trimState ties both directions together: it tells a press that starts a step from one that
 * sends the actual value. The write sends the rows' values together with a set marking the edited
 * ones, so argument numbering and mask bit order have to agree between filling, marking and
 * writing.
 */
#include "hart/data/HParameter.h"
#include "hart/data/HartDictionary.h"
#include "hart/engine/HartHandler.h"
#include "hart/pages/ShownGiven.h"
#include "hart/pages/TabHartTrimCurrent.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/MessageBox.h"

#include <QInputDialog>

#include <cmath>

// The loop-current trim page's configuration in and out, the trim steps, the fixed
// output, NAMUR, the relay test and the clearing of the trims.
namespace NavuHart {

namespace {

// What a loop-current output can drive: below 3.5 mA a loop-powered device stops,
// above 23 mA no transmitter goes, alarm levels included.
constexpr double MinCurrent = 3.5;
constexpr double MaxCurrent = 23.0;
// Voltage outputs: 0..5 V, with room for the trim.
constexpr double MinVoltage = 0.0;
constexpr double MaxVoltage = 5.5;

// Packs rows into a byte, first row in bit 0: values 1, 0, 1 give 5. Anything other than 1 leaves
// its bit clear, so a row without a set value cannot be told from a 0 here; maskToWrite makes that
// distinction.
uchar bitsOf(std::initializer_list<const ParameterInt *> rows)
{
    uchar bits = 0;
    int bit = 0;
    for (const ParameterInt *row : rows) {
        if (row->value() == 1)
            bits |= uchar(1 << bit);
        ++bit;
    }
    return bits;
}

// Rows that each show one bit of a byte field: "-" in every row when the byte was not given.
template <class Row> void showBits(uchar bits, bool given, std::initializer_list<Row *> rows)
{
    // The reverse of bitsOf, so the rows must be listed in the same order in both. The shift binds
    // tighter than the &, and bit advances after use: bits = 5 puts 1, 0, 1 into the first three
    // rows.
    int bit = 0;
    for (Row *row : rows)
        showGiven(row, bits >> bit++ & 1, given);
}

} // namespace

// Takes a complete configuration from the engine. The steps depend on their order: the given flags
// and the output kind come first, then the running trim is cancelled and the controls reset, then
// the rows are filled, and only after that is their editability settled.
void TabHartTrimCurrent::SetCurrentConf(uchar u1, uchar a1, uchar a2, uchar, uchar a4, float a5, float a6,
                                        float a7, float a8, float a9, uchar a10, uchar a11, uchar a12,
                                        uchar a13, uchar a14, float a15, float a16, float a17, float a18,
                                        uchar a19, uchar a20, float a21, float a22, uchar a23, float a24,
                                        float a25, float a26, uchar a27, uchar a28, uchar a29, float a30,
                                        float a31, float a32, uchar a33, uchar a34, uchar a35, uchar a36,
                                        uchar a37, float a38, float a39, uchar a40, uchar a41, uchar a42,
                                        uchar a43, uchar a44, uchar a45, float a46, float a47, uchar a48,
                                        uchar a49, uchar a50)
{
    // Arguments are numbered as they come: u1 is argument 0, aN argument N.
    m_given = m_shown.given(ReadBackList::CurrentConf);
    // g[k] tells whether argument k really came with this configuration; showGiven uses it to
    // choose between the value and "-".
    const ArgsGiven &g = m_given;
    // Without an engine the generic-device test is skipped and the mask comes from the table,
    // under a key made of both bytes: a1 = 1 and a2 = 2 give 258. The & 0xFFFF keeps the mask from
    // being negative, so it cannot be mistaken for the -1 that means no configuration yet.
    const HartHandler *h = HartHandler::instance();
    m_outputMode = u1;
    if (h && h->isGenericDevice(a1, a2))
        m_trimMask = 0;
    else
        m_trimMask = HartDictionary::deviceMask(a1 * 256 + a2, HartDictionary::currentTrimPageMasks) & 0xFFFF;
    // Kind 1 is shown as choice 0 and kind 3 as choice 1. Another kind leaves the row as it was,
    // because the list has no entry to show for it here.
    if (h && (h->isDav20h() || h->isDav10sh()) && (u1 == 1 || u1 == 3)) {
        // The mode shown is the output kind the device gave (its own block for the DAV-10SH).
        showGiven(outputCurrentType, u1 == 1 ? 0 : 1, g[0]);
    }
    // A new configuration ends a trim that is still running. This has to happen before the state
    // is overwritten below, since the state is what tells which of the two points to cancel.
    if (m_trimState == Trim4ma)
        emit SgnBtnBreak4maClicked();
    else if (m_trimState == Trim20ma)
        emit SgnBtnBreak20maClicked();
    // Idle is set only after the controls have been put back, because endTrim takes Idle to mean
    // that there is nothing left to restore.
    m_trimState = NoConfiguration;
    showIdleControls();
    m_trimState = Idle;

    const QString pointText = outputVolts() ? tr("Подстройка напр-я %1 Вольт") : tr("Подстройка тока %1 мА");
    const QLocale &locale = GlobalTexts::locale();
    // The labels are null until the layout has made them, while the configuration may come
    // earlier. One test covers both, so they have to be created together. A lower point of 4 is
    // written with one decimal, in the page's locale.
    if (m_lowerPointLabel) {
        m_lowerPointLabel->setText(pointText.arg(locale.toString(lowerPoint(), 'f', 1)));
        m_upperPointLabel->setText(pointText.arg(locale.toString(upperPoint(), 'f', 1)));
    }
    // Relies on m_given set above: the flags there belong to exactly these arguments.
    fillFamilyData(a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
                   a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36, a37, a38, a39, a40,
                   a41, a42, a43, a44, a45, a46, a47, a48, a49, a50);
    // Must follow the filling, because the hold rows are unlocked according to the alarm level
    // just shown.
    markWrittenRows();
    repaintContent();
}

// Makes a row editable only if the engine's output write carries its argument for this device.
// Without an engine the rows keep the editability they had.
void TabHartTrimCurrent::markWrittenRows()
{
    const HartHandler *h = HartHandler::instance();
    if (!h)
        return;
    const quint64 written = h->curentWriteArgs();
    // Argument n sits in bit n - 1: a set of 5 means that arguments 1 and 3 are sent. The
    // numbering is that of SgnWriteBtnCurent, not that of SetCurrentConf.
    auto sent = [written](int n) { return (written >> (n - 1) & 1) != 0; };
    // Argument n of the output write and its rows (the NAMUR configuration goes with its
    // own button).
    const struct {
        int n;
        std::initializer_list<HParameter *> rows;
    } args[] = {
        {1, {saturationHigh}},
        {2, {saturationLow}},
        {3, {alarmCurrentHigh}},
        {4, {alarmCurrentLow}},
        {5, {alarmLevel, alarmLevelExtended}},
        {6, {alarmDelay}},
        {7, {loopCurrentMode}},
        {8,
         {maskElectronics, maskSensor, maskOutOfSpec, maskFunctionCheck, maskMaintenance, maskPower,
          maskConfiguration}},
        {9, {relayLock}},
        {10, {relayDefault}},
        {11, {relayErrorReaction}},
        {12, {setpointType}},
        {13, {setpoint}},
        {14, {hysteresis}},
        {15, {relayOnDelay}},
        {16, {relayOffDelay}},
        {17,
         {relayMaskElectronics, relayMaskSensor, relayMaskOutOfSpec, relayMaskFunctionCheck,
          relayMaskMaintenance}},
        {18, {relay2Default}},
        {19, {relay2ErrorReaction}},
        {20, {relay2SetpointType}},
        {21, {relay2Setpoint}},
        {22, {relay2Hysteresis}},
        {23, {relay2OnDelay}},
        {26, {currentScaleShift}},
        {27, {outputCurrentType}},
        {28, {displayMode}},
        {29, {decimals}},
        {30, {reedZero}},
        {31, {buttonZero}},
        {32, {autoRecovery}},
        {33, {lowerLimit}},
        {34, {upperLimit}},
        {35, {doParameter}},
        {36, {doSignalType}},
    };
    // The rows of a mask share one argument, so they are locked or unlocked together. Arguments 24
    // and 25 are absent from the table because the hold rows need a second condition, applied
    // below.
    for (const auto &arg : args) {
        for (HParameter *row : arg.rows)
            row->setEditable(sent(arg.n));
    }
    // The hold rows are editable only with the hold level chosen, and when they are sent.
    const bool hold = alarmLevelExtended->hasValue() && alarmLevelExtended->value() == 242;
    // Both conditions must hold: with level 242 shown but bit 23 of the written set clear,
    // holdType stays read-only. An alarm level without a value counts as no hold.
    holdType->setEditable(hold && sent(24));
    holdTime->setEditable(hold && sent(25));
}

// Returns one edited row to stand for the whole mask, so that the mask can be marked as edited
// like a single value. The device takes the mask as one byte, which is why an edit of one bit
// needs known values for the others.
const HParameter *TabHartTrimCurrent::maskToWrite(std::initializer_list<ParameterInt *> rows) const
{
    // Both searches share the loop and keep the first hit, so the message names the first row
    // without a value.
    const ParameterInt *missing = nullptr;
    const ParameterInt *edited = nullptr;
    for (const ParameterInt *row : rows) {
        if (!edited && row->isEdited())
            edited = row;
        if (!missing && !row->hasValue())
            missing = row;
    }
    // A mask nobody edited passes silently even when some of its bits are unknown; the warning is
    // only for an edit that would drag unknown bits along.
    if (!edited || !missing)
        return edited;
    // A bit neither read nor set would go as a guess.
    const QString text = tr("Нет значения «%1»: маска не записана.").arg(missing->name().simplified());
    // Without a message handler the refusal still reaches the log.
    if (MessageHandler *messages = MessageHandler::instance())
        messages->showWarning(text);
    else
        qWarning("%s", qPrintable(text));
    return nullptr;
}

// Maps the arguments to rows by device family. Families differ in which argument feeds a row, so
// the same row can be filled from different places. A device of no listed family gets no row
// filled here.
void TabHartTrimCurrent::fillFamilyData(uchar a4, float a5, float a6, float a7, float a8, float a9, uchar a10,
                                        uchar a11, uchar a12, uchar a13, uchar a14, float a15, float a16,
                                        float a17, float a18, uchar a19, uchar a20, float a21, float a22,
                                        uchar a23, float a24, float a25, float a26, uchar a27, uchar a28,
                                        uchar a29, float a30, float a31, float a32, uchar a33, uchar a34,
                                        uchar a35, uchar a36, uchar a37, float a38, float a39, uchar a40,
                                        uchar a41, uchar a42, uchar a43, uchar a44, uchar a45, float a46,
                                        float a47, uchar a48, uchar a49, uchar a50)
{
    // The index into g must be the number of the argument shown in the same call; otherwise a
    // value would be shown or hidden by another argument's flag.
    const ArgsGiven &g = m_given;
    const HartHandler *h = HartHandler::instance();
    if (!h)
        return;
    const bool px = h->isPx612m3h(), veya = h->isVeyaTm2ex(), sk = h->isSk612vt(), dav30m = h->isDav30m(),
               dav20h = h->isDav20h(), dav10sh = h->isDav10sh();
    if (px || veya || sk || dav30m || dav20h || dav10sh) {
        // The row has two choices, so any nonzero byte becomes 1: a40 = 7 shows choice 1. The
        // extended alarm level below is passed on as its raw code instead, because markWrittenRows
        // compares it with 242.
        showGiven(loopCurrentMode, a40 != 0 ? 1 : 0, g[40]);
        if (dav30m)
            showGiven(alarmLevel, a20 != 0 ? 1 : 0, g[20]);
        else if (dav20h || dav10sh)
            showGiven(alarmLevelExtended, a20, g[20]);
        else
            showGiven(alarmLevel, a4 != 0 ? 1 : 0, g[4]);
        showGiven(alarmDelay, a5, g[5]);
        showGiven(saturationHigh, a6, g[6]);
        showGiven(saturationLow, a7, g[7]);
        // These three families bring their alarm currents in arguments 21 and 22, the others in 8
        // and 9; the rows are the same.
        if (dav30m || dav20h || dav10sh) {
            showGiven(alarmCurrentHigh, a21, g[21]);
            showGiven(alarmCurrentLow, a22, g[22]);
        } else {
            showGiven(alarmCurrentHigh, a8, g[8]);
            showGiven(alarmCurrentLow, a9, g[9]);
        }
        if (dav20h || dav10sh) {
            showGiven(holdType, a37, g[37]);
            showGiven(holdTime, a38, g[38]);
            showGiven(currentScaleShift, a39, g[39]);
            showGiven(displayMode, a41, g[41]);
            showGiven(decimals, a42, g[42]);
            showGiven(reedZero, a43, g[43]);
            if (dav20h)
                showGiven(buttonZero, a44, g[44]);
        }
        if (dav10sh) {
            // The bit order differs by family: a10 = 8 sets maskPower here but maskFunctionCheck
            // in the other list. WriteBtnCurentClicked packs the byte in these same two orders, so
            // a change here must be made there too.
            showBits(a10, g[10],
                     {maskElectronics, maskSensor, maskOutOfSpec, maskPower, maskFunctionCheck,
                      maskConfiguration});
            showGiven(namurConfig, a11, g[11]);
        } else {
            showBits(a10, g[10],
                     {maskElectronics, maskSensor, maskOutOfSpec, maskFunctionCheck, maskMaintenance});
        }
        // A lock code outside the list is not shown; the write gives the device's code back.
        showGiven(relayLock, a11, g[11]);
        if (a11 > 2)
            relayLock->clearValue();
        // This family fills two relays from arguments 23 to 34; the others fill one relay from 12
        // to 17. The off delay and the relay mask after this block are common to both.
        if (dav30m) {
            showGiven(setpointType, a23, g[23]);
            showGiven(setpoint, a24, g[24]);
            showGiven(hysteresis, a25, g[25]);
            showGiven(relayOnDelay, a26, g[26]);
            showGiven(relayDefault, a27, g[27]);
            showGiven(relayErrorReaction, a28, g[28]);
            showGiven(relay2SetpointType, a29, g[29]);
            showGiven(relay2Setpoint, a30, g[30]);
            showGiven(relay2Hysteresis, a31, g[31]);
            showGiven(relay2OnDelay, a32, g[32]);
            showGiven(relay2Default, a33, g[33]);
            showGiven(relay2ErrorReaction, a34, g[34]);
            // Relay states come packed in a byte: a35 = 5 sets relay1SetpointActive and relay1On
            // and leaves the error and the delay timer at 0.
            showBits(a35, g[35], {relay1SetpointActive, relay1ErrorActive, relay1On, relay1DelayTimer});
            showBits(a36, g[36], {relay2SetpointActive, relay2ErrorActive, relay2On, relay2DelayTimer});
        } else {
            showGiven(relayDefault, a12, g[12]);
            showGiven(relayErrorReaction, a13, g[13]);
            showGiven(setpointType, a14, g[14]);
            showGiven(setpoint, a15, g[15]);
            showGiven(hysteresis, a16, g[16]);
            showGiven(relayOnDelay, a17, g[17]);
        }
        showGiven(relayOffDelay, a18, g[18]);
        showBits(a19, g[19],
                 {relayMaskElectronics, relayMaskSensor, relayMaskOutOfSpec, relayMaskFunctionCheck,
                  relayMaskMaintenance});
    } else if (h->isEjx()) {
        showGiven(autoRecovery, a45, g[45]);
        showGiven(lowerLimit, a46, g[46]);
        showGiven(upperLimit, a47, g[47]);
        showGiven(doParameter, a48, g[48]);
        showGiven(doSignalType, a49, g[49]);
    } else if (h->isDeltabarS()) {
        // This row has no argument in the output write, so markWrittenRows never touches it and it
        // is locked here.
        showGiven(simulationMode, a50, g[50]);
        simulationMode->setEditable(false);
    }
}

// Puts the controls back to where a trim can be started. It leaves m_trimState alone; both
// SetCurrentConf and endTrim set Idle after calling it.
void TabHartTrimCurrent::showIdleControls()
{
    const HartHandler *h = HartHandler::instance();
    const bool samson = h && h->isSamson373X_3();
    // A zero mask takes away only the two trims and leaves the fixed output usable; the Samson
    // devices tested here lose both.
    const bool trims = m_trimMask != 0 && !samson;
    // The buttons exist only once the layout is built, and this one stands for the whole group.
    // The parameter rows below are used without such a test.
    if (m_adjust4maButton) {
        m_adjust4maButton->setText(tr("Старт Подстройки"));
        m_adjust4maButton->setEnabled(trims);
        m_break4maButton->setText(tr("Отмена"));
        m_break4maButton->setEnabled(false);
        m_adjust20maButton->setText(tr("Старт Подстройки"));
        m_adjust20maButton->setEnabled(trims);
        m_break20maButton->setText(tr("Отмена"));
        m_break20maButton->setEnabled(false);
        m_trimHintLabel->clear();
        m_fixButton->setEnabled(!samson);
        m_clearFixButton->setEnabled(!samson);
    }
    // An actual value can be entered only during its own step, which beginTrim opens.
    actual4mA->setEditable(false);
    actual20mA->setEditable(false);
    repaintContent();
}

// Runs for each report of the engine during a step. The first report for a point switches the
// controls over; later ones only bring a new measurement.
void TabHartTrimCurrent::beginTrim(bool lowPoint, double current)
{
    const TrimState running = lowPoint ? Trim4ma : Trim20ma;
    // Without this test each report would clear the actual value again and wipe out what the user
    // is typing.
    if (m_trimState != running) {
        if (m_adjust4maButton) {
            HButton *adjust = lowPoint ? m_adjust4maButton : m_adjust20maButton;
            HButton *cancel = lowPoint ? m_break4maButton : m_break20maButton;
            HButton *otherAdjust = lowPoint ? m_adjust20maButton : m_adjust4maButton;
            HButton *otherCancel = lowPoint ? m_break20maButton : m_break4maButton;
            adjust->setText(tr("Подстройка"));
            adjust->setEnabled(true);
            cancel->setText(tr("Отмена"));
            cancel->setEnabled(true);
            otherAdjust->setText(tr("Старт Подстройки"));
            otherAdjust->setEnabled(false);
            otherCancel->setText(tr("Отмена"));
            otherCancel->setEnabled(false);
            // The hint names the level of the point being trimmed, with one decimal: 20 is shown
            // as 20.0.
            const QString point = QString::number(lowPoint ? lowerPoint() : upperPoint(), 'f', 1);
            const QString hint =
                outputVolts()
                    ? tr("Установлено фикс. напряжение %1 Вольт.\nВведите действительное значение \nи "
                         "нажмите "
                         "«Подстройка»")
                    : tr("Установлен фиксированный ток %1 мА.\nВведите действительное значение \nи нажмите "
                         "«Подстройка»");
            m_trimHintLabel->setText(hint.arg(point));
            m_fixButton->setEnabled(false);
            m_clearFixButton->setEnabled(false);
        }
        // The step starts without a value: what the field held before (its initial
        // value, an earlier step's) is never sent; the workstation's measurement or
        // the user's entry fills it.
        (lowPoint ? actual4mA : actual20mA)->setValue(std::nan(""));
        (lowPoint ? actual4mA : actual20mA)->setEditable(true);
        (lowPoint ? actual20mA : actual4mA)->setEditable(false);
        repaintContent();
        // From now on a press of this point's adjust button goes through acceptActualValue. The
        // press that started the step did not, because the state was still another one.
        m_trimState = running;
    }
    // The engine reports no value for a measurement in another unit than the output's.
    if (dataSource->value() == 0) {
        (lowPoint ? actual4mA : actual20mA)->setValue(current);
        // Unlike the actual value, the measured rows keep their last finite reading when a report
        // brings none.
        if (std::isfinite(current)) {
            measuredCurrent->setValue(current);
            measuredVoltage->setValue(current);
        }
    }
    repaintContent();
}

void TabHartTrimCurrent::endTrim()
{
    // An end report that arrives when no step is open, for example after SetCurrentConf has
    // already reset the page, changes no control.
    if (m_trimState == Idle) {
        repaintContent();
        return;
    }
    showIdleControls();
    m_trimState = Idle;
}

void TabHartTrimCurrent::Current4maUpdate(double current)
{
    beginTrim(true, current);
}

// endTrim restores the controls of both points, so it needs no flag for which one has ended.
void TabHartTrimCurrent::Current4maUpdateEnd()
{
    endTrim();
}

void TabHartTrimCurrent::Current20maUpdate(double current)
{
    beginTrim(false, current);
}

void TabHartTrimCurrent::Current20maUpdateEnd()
{
    endTrim();
}

// Checks a value against the range of its unit, limits included: 3.5 mA passes, 3.4 mA does not.
// The caller picks the unit, which need not follow the output mode.
bool TabHartTrimCurrent::acceptOutputValue(double value, bool current)
{
    const double low = current ? MinCurrent : MinVoltage;
    const double high = current ? MaxCurrent : MaxVoltage;
    // NaN and infinities are refused here and appear as "-" in the message.
    if (std::isfinite(value) && value >= low && value <= high)
        return true;
    const QLocale &locale = GlobalTexts::locale();
    const QString text = tr("Недопустимое значение: %1.\nДопустимо от %2 до %3 %4.")
                             .arg(std::isfinite(value) ? locale.toString(value) : QStringLiteral("-"))
                             .arg(locale.toString(low))
                             .arg(locale.toString(high))
                             .arg(current ? tr("мА") : tr("В"));
    if (MessageHandler *messages = MessageHandler::instance())
        messages->showWarning(text);
    else
        qWarning("%s", qPrintable(text));
    return false;
}

void TabHartTrimCurrent::ReadBtnCurentClicked()
{
    requestLocked([this] { emit SgnReadBtnCurent(); });
}

namespace {

// The text is put after the preposition «в» in the message, so the fallback is worded in that
// case: code 40 reads «единицах с кодом 40».
QString unitText(int code)
{
    if (code == AnalogOutput::Milliampere)
        return TabHartTrimCurrent::tr("мА");
    if (code == AnalogOutput::Volt)
        return TabHartTrimCurrent::tr("В");
    return TabHartTrimCurrent::tr("единицах с кодом %1").arg(code);
}

} // namespace

// Explains why a workstation measurement is missing before the plain range check is made. Without
// these two branches a NaN would only be reported as a value out of range.
bool TabHartTrimCurrent::acceptActualValue(double value)
{
    const HartHandler *h = HartHandler::instance();
    // A negative unit means that none is known, so no mismatch can be claimed; a missing value
    // then gets the second message, which asks to wait.
    const int measuredUnit = h ? h->measuredUnit() : -1;
    const AnalogOutput out = output();
    if (dataSource->value() == 0 && std::isnan(value) && measuredUnit >= 0 && measuredUnit != out.unit) {
        // The workstation measures in another unit than the output's: no actual value.
        const QString text = tr("Ток НАВУ измерен в %1, а выход прибора — в %2.\nВыберите «Ручной ввод» и "
                                "введите действительное значение.")
                                 .arg(unitText(measuredUnit), unitText(out.unit));
        if (MessageHandler *messages = MessageHandler::instance())
            messages->showWarning(text);
        else
            qWarning("%s", qPrintable(text));
        return false;
    }
    if (dataSource->value() == 0 && std::isnan(value)) {
        // The step takes only a measurement of the output as the device fixed it.
        const QString text = tr("Нет измерения фиксированного тока.\nДождитесь измерения и нажмите "
                                "«Подстройка» снова.");
        if (MessageHandler *messages = MessageHandler::instance())
            messages->showWarning(text);
        else
            qWarning("%s", qPrintable(text));
        return false;
    }
    // Applies to measured and entered values alike. With manual entry an empty field arrives as
    // NaN and is refused here.
    return acceptOutputValue(value, !out.volts());
}

void TabHartTrimCurrent::BtnAdjust4maClicked()
{
    // The second press trims the device with the actual value.
    if (m_trimState == Trim4ma && !acceptActualValue(actual4mA->value()))
        return;
    // One signal serves both presses, and the engine's reports move the page on. Only in the
    // Trim4ma state has the value been checked; a press that starts the step passes along whatever
    // the row holds.
    emit SgnBtnAdjust4maClicked(float(actual4mA->value()));
}

void TabHartTrimCurrent::BtnAdjust20maClicked()
{
    // The same two-press scheme for the upper point, with its own state and its own row.
    if (m_trimState == Trim20ma && !acceptActualValue(actual20mA->value()))
        return;
    emit SgnBtnAdjust20maClicked(float(actual20mA->value()));
}

void TabHartTrimCurrent::BtnBreak4maClicked()
{
    // The page stays in the step until the engine answers with Current4maUpdateEnd, which restores
    // the controls.
    emit SgnBtnBreak4maClicked();
}

void TabHartTrimCurrent::BtnBreak20maClicked()
{
    emit SgnBtnBreak20maClicked();
}

void TabHartTrimCurrent::BtnFixCurentClicked()
{
    int id = 0;
    for (HRadioButton *button : m_fixedValueButtons) {
        if (button->isChecked()) {
            id = button->id();
            break;
        }
    }
    // Buttons 1 to 4 give 8, 12, 16 and 20 mA; any other id, or none checked, gives 4 mA.
    const double value = id >= 1 && id <= 4 ? 4.0 + 4.0 * id : 4.0;
    // The buttons name a current in mA, whatever the output mode.
    if (!acceptOutputValue(value, true))
        return;
    emit SgnBtnFixCurentClicked(float(value));
}

void TabHartTrimCurrent::BtnFixVoltClicked()
{
    int id = 0;
    for (HRadioButton *button : m_fixedValueButtons) {
        if (button->isChecked()) {
            id = button->id();
            break;
        }
    }
    const AnalogOutput out = output();
    // Rounding by way of text drops digits past the second decimal: 5.004 becomes 5. Both
    // conversions use the C locale, so a decimal comma in the user's locale does not matter.
    const double lower = QString::number(double(out.lower), 'f', 2).toDouble();
    const double upper = QString::number(double(out.upper), 'f', 2).toDouble();
    // Button 1 takes the upper trim point, button 2 a flat 5 V, and anything else, including no
    // checked button, the lower point.
    const double value = id == 1 ? upper : id == 2 ? 5.0 : lower;
    if (!acceptOutputValue(value, false))
        return;
    emit SgnBtnFixCurentClicked(float(value));
}

void TabHartTrimCurrent::BtnClearFixCurentClicked()
{
    // Zero is the HART request to leave fixed-current mode, not a level to drive. It therefore
    // bypasses acceptOutputValue, which would refuse it as below 3.5 mA.
    emit SgnBtnFixCurentClicked(0.0f);
}

void TabHartTrimCurrent::BtnTestRelayCurentClicked()
{
    // Taken before the dialog opens and asked again once it closes: the modal dialog runs its own
    // event loop, so the page can change while the user is choosing.
    const ChoiceMark mark;
    const QStringList items{tr("Выключить"), tr("Включить"), tr("Выйти из тестирования")};
    bool ok = false;
    const QString choice = QInputDialog::getItem(this, tr("QInputDialog::getItem()"), tr("Выбери действие:"),
                                                 items, 0, false, &ok);
    // A cancelled dialog tests nothing.
    if (!ok || choice.isEmpty() || !mark.holds())
        return;
    // The code sent is the position in the list: «Включить» gives 1. A text not in the list would
    // give 255.
    const int index = items.indexOf(choice);
    emit SgnTestRelayBtnCurent(index < 0 ? uchar(255) : uchar(index));
}

// Sends all 36 values at once, along with the set of those the user edited. The family decides
// which row supplies arguments 5 and 9 and how the analog mask is packed.
void TabHartTrimCurrent::WriteBtnCurentClicked()
{
    const HartHandler *h = HartHandler::instance();
    const bool dav10sh = h && h->isDav10sh();
    const bool extended = h && (h->isDav20h() || dav10sh);
    // The lists must follow the bit order used by fillFamilyData for the same family, or an
    // unchanged mask would go back with its bits swapped.
    const uchar analogMask =
        dav10sh ? bitsOf({maskElectronics, maskSensor, maskOutOfSpec, maskPower, maskFunctionCheck,
                          maskConfiguration})
                : bitsOf({maskElectronics, maskSensor, maskOutOfSpec, maskFunctionCheck, maskMaintenance});
    const uchar relayMask = bitsOf({relayMaskElectronics, relayMaskSensor, relayMaskOutOfSpec,
                                    relayMaskFunctionCheck, relayMaskMaintenance});
    // An edited mask is the user's as a whole: each bit as its row shows it.
    const HParameter *analogMaskEdited =
        dav10sh
            ? maskToWrite({maskElectronics, maskSensor, maskOutOfSpec, maskPower, maskFunctionCheck,
                           maskConfiguration})
            : maskToWrite({maskElectronics, maskSensor, maskOutOfSpec, maskFunctionCheck, maskMaintenance});
    // A refused mask comes back as null, like an unedited one. The warning does not stop the
    // write; the other arguments still go out.
    const HParameter *relayMaskEdited =
        maskToWrite({relayMaskElectronics, relayMaskSensor, relayMaskOutOfSpec, relayMaskFunctionCheck,
                     relayMaskMaintenance});
    // Argument n comes from the row at n - 1 (a mask from one of its rows, as edited).
    const HParameter *const rows[36] = {saturationHigh,
                                        saturationLow,
                                        alarmCurrentHigh,
                                        alarmCurrentLow,
                                        extended ? alarmLevelExtended : alarmLevel,
                                        alarmDelay,
                                        loopCurrentMode,
                                        analogMaskEdited,
                                        dav10sh ? namurConfig : relayLock,
                                        relayDefault,
                                        relayErrorReaction,
                                        setpointType,
                                        setpoint,
                                        hysteresis,
                                        relayOnDelay,
                                        relayOffDelay,
                                        relayMaskEdited,
                                        relay2Default,
                                        relay2ErrorReaction,
                                        relay2SetpointType,
                                        relay2Setpoint,
                                        relay2Hysteresis,
                                        relay2OnDelay,
                                        holdType,
                                        holdTime,
                                        currentScaleShift,
                                        outputCurrentType,
                                        displayMode,
                                        decimals,
                                        reedZero,
                                        buttonZero,
                                        autoRecovery,
                                        lowerLimit,
                                        upperLimit,
                                        doParameter,
                                        doSignalType};
    // Position k stands for argument k + 1: the analog mask at index 7 is argument 8, the relay
    // mask at 16 is argument 17. The array, the signal's parameters and the table in
    // markWrittenRows must keep this one order.
    EditedSet edited;
    for (int k = 0; k < 36; ++k)
        edited.add(k, rows[k]);
    // The lambda uses the locals by reference, so it must run before this method returns. If the
    // request is not raised, the edits stay marked and the next press can send them.
    const bool raised = requestLocked([&] {
        emit SgnWriteBtnCurent(
            float(saturationHigh->value()), float(saturationLow->value()), float(alarmCurrentHigh->value()),
            float(alarmCurrentLow->value()), extended ? alarmLevelExtended->value() : alarmLevel->value(),
            float(alarmDelay->value()), loopCurrentMode->value(), analogMask,
            dav10sh ? namurConfig->value() : relayLock->value(), relayDefault->value(),
            relayErrorReaction->value(), setpointType->value(), float(setpoint->value()),
            float(hysteresis->value()), float(relayOnDelay->value()), float(relayOffDelay->value()),
            relayMask, relay2Default->value(), relay2ErrorReaction->value(), relay2SetpointType->value(),
            float(relay2Setpoint->value()), float(relay2Hysteresis->value()), float(relay2OnDelay->value()),
            holdType->value(), float(holdTime->value()), float(currentScaleShift->value()),
            // An output kind the page does not show is no code (the engine leaves the device's).
            outputCurrentType->hasValue() ? outputCurrentType->value() : uchar(0xFF), displayMode->value(),
            decimals->value(), reedZero->value(), buttonZero->value(), autoRecovery->value(),
            float(lowerLimit->value()), float(upperLimit->value()), doParameter->value(),
            doSignalType->value(), edited.bits());
    });
    // The edits went with the store: a later write sends only what is edited since.
    if (raised)
        clearEdits();
}

void TabHartTrimCurrent::BtnSetNamurClicked()
{
    // Carries no value from the namurConfig row; the engine is only asked to act.
    emit SgnBtnSetNamurClicked();
}

void TabHartTrimCurrent::BtnClearTrimCurentClicked()
{
    // Sent without a question to the user or a check of the trim state on this side.
    emit SgnBtnClearTrimCurentClicked();
}

} // namespace NavuHart

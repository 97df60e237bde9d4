#include "hart/data/HParameter.h"
#include "hart/data/HartDictionary.h"
#include "hart/engine/HartHandler.h"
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

void setBits(uchar bits, std::initializer_list<ParameterInt *> rows)
{
    int bit = 0;
    for (ParameterInt *row : rows)
        row->setValue(bits >> bit++ & 1);
}

void setStatusBits(uchar bits, std::initializer_list<ParameterEnum *> rows)
{
    int bit = 0;
    for (ParameterEnum *row : rows)
        row->setValue(bits >> bit++ & 1);
}

} // namespace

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
    const HartHandler *h = HartHandler::instance();
    m_outputMode = u1;
    if (h && h->isGenericDevice(a1, a2))
        m_trimMask = 0;
    else
        m_trimMask = HartDictionary::deviceMask(a1 * 256 + a2, HartDictionary::currentTrimPageMasks) & 0xFFFF;
    if (h && (h->isDav20h() || h->isDav10sh())) {
        if (u1 == 1)
            outputCurrentType->setValue(0);
        else if (u1 == 3)
            outputCurrentType->setValue(1);
    }
    if (m_trimState == Trim4ma)
        emit SgnBtnBreak4maClicked();
    else if (m_trimState == Trim20ma)
        emit SgnBtnBreak20maClicked();
    m_trimState = NoConfiguration;
    showIdleControls();
    m_trimState = Idle;

    const QString pointText = isVoltageLp() ? tr("Подстройка напр-я %1 Вольт") : tr("Подстройка тока %1 мА");
    const QLocale &locale = GlobalTexts::locale();
    if (m_lowerPointLabel) {
        m_lowerPointLabel->setText(pointText.arg(locale.toString(lowerPoint(), 'f', 1)));
        m_upperPointLabel->setText(pointText.arg(locale.toString(upperPoint(), 'f', 1)));
    }
    fillFamilyData(a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20, a21, a22,
                   a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36, a37, a38, a39, a40,
                   a41, a42, a43, a44, a45, a46, a47, a48, a49, a50);
    repaintContent();
}

void TabHartTrimCurrent::fillFamilyData(uchar a4, float a5, float a6, float a7, float a8, float a9, uchar a10,
                                        uchar a11, uchar a12, uchar a13, uchar a14, float a15, float a16,
                                        float a17, float a18, uchar a19, uchar a20, float a21, float a22,
                                        uchar a23, float a24, float a25, float a26, uchar a27, uchar a28,
                                        uchar a29, float a30, float a31, float a32, uchar a33, uchar a34,
                                        uchar a35, uchar a36, uchar a37, float a38, float a39, uchar a40,
                                        uchar a41, uchar a42, uchar a43, uchar a44, uchar a45, float a46,
                                        float a47, uchar a48, uchar a49, uchar a50)
{
    const HartHandler *h = HartHandler::instance();
    if (!h)
        return;
    const bool px = h->isPx612m3h(), veya = h->isVeyaTm2ex(), sk = h->isSk612vt(), dav30m = h->isDav30m(),
               dav20h = h->isDav20h(), dav10sh = h->isDav10sh();
    if (px || veya || sk || dav30m || dav20h || dav10sh) {
        loopCurrentMode->setValue(a40 != 0 ? 1 : 0);
        if (dav30m)
            alarmLevel->setValue(a20 != 0 ? 1 : 0);
        else if (dav20h || dav10sh)
            alarmLevelExtended->setValue(a20);
        else
            alarmLevel->setValue(a4 != 0 ? 1 : 0);
        alarmDelay->setValue(a5);
        saturationHigh->setValue(a6);
        saturationLow->setValue(a7);
        const bool davAlarm = dav30m || dav20h || dav10sh;
        alarmCurrentHigh->setValue(davAlarm ? a21 : a8);
        alarmCurrentLow->setValue(davAlarm ? a22 : a9);
        if (dav20h || dav10sh) {
            holdType->setValue(a37);
            holdTime->setValue(a38);
            currentScaleShift->setValue(a39);
            const bool hold = alarmLevelExtended->value() == 242;
            holdType->setEditable(hold);
            holdTime->setEditable(hold);
            displayMode->setValue(a41);
            decimals->setValue(a42);
            reedZero->setValue(a43);
            if (dav20h)
                buttonZero->setValue(a44);
        }
        if (dav10sh) {
            setBits(a10, {maskElectronics, maskSensor, maskOutOfSpec, maskPower, maskFunctionCheck,
                          maskConfiguration});
            namurConfig->setValue(a11);
        } else {
            setBits(a10, {maskElectronics, maskSensor, maskOutOfSpec, maskFunctionCheck, maskMaintenance});
        }
        if (a11 <= 2)
            relayLock->setValue(a11);
        if (dav30m) {
            setpointType->setValue(a23);
            setpoint->setValue(a24);
            hysteresis->setValue(a25);
            relayOnDelay->setValue(a26);
            relayDefault->setValue(a27);
            relayErrorReaction->setValue(a28);
            relay2SetpointType->setValue(a29);
            relay2Setpoint->setValue(a30);
            relay2Hysteresis->setValue(a31);
            relay2OnDelay->setValue(a32);
            relay2Default->setValue(a33);
            relay2ErrorReaction->setValue(a34);
            setStatusBits(a35, {relay1SetpointActive, relay1ErrorActive, relay1On, relay1DelayTimer});
            setStatusBits(a36, {relay2SetpointActive, relay2ErrorActive, relay2On, relay2DelayTimer});
        } else {
            relayDefault->setValue(a12);
            relayErrorReaction->setValue(a13);
            setpointType->setValue(a14);
            setpoint->setValue(a15);
            hysteresis->setValue(a16);
            relayOnDelay->setValue(a17);
        }
        relayOffDelay->setValue(a18);
        setBits(a19, {relayMaskElectronics, relayMaskSensor, relayMaskOutOfSpec, relayMaskFunctionCheck,
                      relayMaskMaintenance});
    } else if (h->isEjx()) {
        autoRecovery->setValue(a45);
        lowerLimit->setValue(a46);
        upperLimit->setValue(a47);
        doParameter->setValue(a48);
        doSignalType->setValue(a49);
    } else if (h->isDeltabarS()) {
        simulationMode->setValue(a50);
        simulationMode->setEditable(false);
    }
}

void TabHartTrimCurrent::showIdleControls()
{
    const HartHandler *h = HartHandler::instance();
    const bool samson = h && h->isSamson373X_3();
    const bool trims = m_trimMask != 0 && !samson;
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
    actual4mA->setEditable(false);
    actual20mA->setEditable(false);
    repaintContent();
}

void TabHartTrimCurrent::beginTrim(bool lowPoint, double current)
{
    const TrimState running = lowPoint ? Trim4ma : Trim20ma;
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
            const QString point = QString::number(lowPoint ? lowerPoint() : upperPoint(), 'f', 1);
            const QString hint =
                isVoltageLp()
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
        m_trimState = running;
    }
    if (dataSource->value() == 0) {
        (lowPoint ? actual4mA : actual20mA)->setValue(current);
        measuredCurrent->setValue(current);
    }
    repaintContent();
}

void TabHartTrimCurrent::endTrim()
{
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

bool TabHartTrimCurrent::acceptOutputValue(double value, bool current)
{
    const double low = current ? MinCurrent : MinVoltage;
    const double high = current ? MaxCurrent : MaxVoltage;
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
    Tab::setExchangeLocked(true);
    emit SgnReadBtnCurent();
}

bool TabHartTrimCurrent::acceptActualValue(double value)
{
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
    return acceptOutputValue(value, currentOutput());
}

void TabHartTrimCurrent::BtnAdjust4maClicked()
{
    // The second press trims the device with the actual value.
    if (m_trimState == Trim4ma && !acceptActualValue(actual4mA->value()))
        return;
    emit SgnBtnAdjust4maClicked(float(actual4mA->value()));
}

void TabHartTrimCurrent::BtnAdjust20maClicked()
{
    if (m_trimState == Trim20ma && !acceptActualValue(actual20mA->value()))
        return;
    emit SgnBtnAdjust20maClicked(float(actual20mA->value()));
}

void TabHartTrimCurrent::BtnBreak4maClicked()
{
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
    const HartHandler *h = HartHandler::instance();
    const double lower = h ? QString::number(double(h->analogLowerEndpoint()), 'f', 2).toDouble() : NAN;
    const double upper = h ? QString::number(double(h->analogUpperEndpoint()), 'f', 2).toDouble() : NAN;
    const double value = id == 1 ? upper : id == 2 ? 5.0 : lower;
    if (!acceptOutputValue(value, false))
        return;
    emit SgnBtnFixCurentClicked(float(value));
}

void TabHartTrimCurrent::BtnClearFixCurentClicked()
{
    emit SgnBtnFixCurentClicked(0.0f);
}

void TabHartTrimCurrent::BtnTestRelayCurentClicked()
{
    const QStringList items{tr("Выключить"), tr("Включить"), tr("Выйти из тестирования")};
    bool ok = false;
    const QString choice = QInputDialog::getItem(this, tr("QInputDialog::getItem()"), tr("Выбери действие:"),
                                                 items, 0, false, &ok);
    // A cancelled dialog tests nothing.
    if (!ok || choice.isEmpty())
        return;
    const int index = items.indexOf(choice);
    emit SgnTestRelayBtnCurent(index < 0 ? uchar(255) : uchar(index));
}

void TabHartTrimCurrent::WriteBtnCurentClicked()
{
    const HartHandler *h = HartHandler::instance();
    const bool dav10sh = h && h->isDav10sh();
    const bool extended = h && (h->isDav20h() || dav10sh);
    const uchar analogMask =
        dav10sh ? bitsOf({maskElectronics, maskSensor, maskOutOfSpec, maskPower, maskFunctionCheck,
                          maskConfiguration})
                : bitsOf({maskElectronics, maskSensor, maskOutOfSpec, maskFunctionCheck, maskMaintenance});
    const uchar relayMask = bitsOf({relayMaskElectronics, relayMaskSensor, relayMaskOutOfSpec,
                                    relayMaskFunctionCheck, relayMaskMaintenance});
    Tab::setExchangeLocked(true);
    emit SgnWriteBtnCurent(
        float(saturationHigh->value()), float(saturationLow->value()), float(alarmCurrentHigh->value()),
        float(alarmCurrentLow->value()), extended ? alarmLevelExtended->value() : alarmLevel->value(),
        float(alarmDelay->value()), loopCurrentMode->value(), analogMask,
        dav10sh ? namurConfig->value() : relayLock->value(), relayDefault->value(),
        relayErrorReaction->value(), setpointType->value(), float(setpoint->value()),
        float(hysteresis->value()), float(relayOnDelay->value()), float(relayOffDelay->value()), relayMask,
        relay2Default->value(), relay2ErrorReaction->value(), relay2SetpointType->value(),
        float(relay2Setpoint->value()), float(relay2Hysteresis->value()), float(relay2OnDelay->value()),
        holdType->value(), float(holdTime->value()), float(currentScaleShift->value()),
        outputCurrentType->value(), displayMode->value(), decimals->value(), reedZero->value(),
        buttonZero->value(), autoRecovery->value(), float(lowerLimit->value()), float(upperLimit->value()),
        doParameter->value(), doSignalType->value());
}

void TabHartTrimCurrent::BtnSetNamurClicked()
{
    emit SgnBtnSetNamurClicked();
}

void TabHartTrimCurrent::BtnClearTrimCurentClicked()
{
    emit SgnBtnClearTrimCurentClicked();
}

} // namespace NavuHart

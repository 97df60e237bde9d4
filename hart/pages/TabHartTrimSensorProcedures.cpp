/*
 * Turns the engine's reports about a trim into what the page shows, and turns button presses into
 * signals for the engine. A report sets buttons from the device's mask, locks or opens fields and
 * writes the instruction; a press collects field values or a dialog's answer and emits one signal.
 * Two-point reports first store which arguments were given, then share one display routine, as the
 * zero and span reports share another. The armed range trim decides whether a later press needs an
 * actual value. Dialog handlers take a ChoiceMark before asking and drop the answer if it no
 * longer holds.
 */
#include "hart/data/HParameter.h"
#include "hart/engine/HartHandler.h"
#include "hart/pages/ShownGiven.h"
#include "hart/pages/TabHartTrimSensor.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/UiStyle.h"

#include <QInputDialog>

#include <cmath>

// The sensor trim page's procedures (set zero, zero and span trims, two-point trim,
// its reset, the factory calibration) and services (signal reproduction, service
// password and block, static pressure of the EJX, position zero).
namespace NavuHart {

namespace {

// Without an engine this is false for every model, so callers take the branch meant for other
// devices.
bool isModel(bool (HartHandler::*p)() const)
{
    const HartHandler *h = HartHandler::instance();
    return h && (h->*p)();
}

} // namespace

// Does nothing while the label does not exist. Colour and font are set again with each text, so
// the look does not depend on what the label showed before.
void TabHartTrimSensor::showInstruction(const QString &text)
{
    if (!m_instructionLabel)
        return;
    m_instructionLabel->setText(text);
    m_instructionLabel->setMagentaText();
    m_instructionLabel->setFont(UiFonts::instance()[5]);
}

namespace {

// A bound of a trim step for the instruction: "-" when the device did not give it.
QString bound(double value, bool given)
{
    // A value that is NaN or infinite also becomes "-", even if it is marked as given.
    if (!given || !std::isfinite(value))
        return QStringLiteral("-");
    // Five decimals make the text at least seven characters, so the width of 3 never pads: 1.5
    // gives "1.50000".
    return QStringLiteral("%1").arg(value, 3, 'f', 5);
}

} // namespace

// Stage 0 asks for the lower point and any other value gets the caption of the upper one. The
// routine reads m_trimGiven, so the caller must refresh it from the same report first.
void TabHartTrimSensor::showTwoPointStage(int stage, uchar typeHigh, uchar typeLow, float lower, float upper,
                                          float lowerWindowLow, float upperWindowLow, float lowerWindowHigh,
                                          float upperWindowHigh)
{
    const int mask = sensorTrimMask(typeHigh, typeLow);
    const bool r644 = isModel(&HartHandler::isRosemount644);
    const QString trimCaption = stage == 0 ? QString::fromUtf8("Подстройка Нижней точки")
                                           : QString::fromUtf8("Подстройка Верхней точки");
    const QString cancel = QString::fromUtf8("Отмена");
    // A two-point step ends an armed zero or span trim; otherwise the next press of those buttons
    // would still demand an actual value.
    m_armedRangeTrim = 0;
    setButton(m_setZeroButton, false);
    // Each mask bit opens one control. A mask of 0x54, for example, is 0x40 + 0x10 + 0x04: zero
    // trim, two-point trim and reset are enabled, span trim and cancel are not.
    setButton(m_zeroTrimButton, mask & 0x40);
    setButton(m_spanTrimButton, mask & 0x20);
    setButton(m_twoPointTrimButton, mask & 0x10, mask & 0x10 ? &trimCaption : nullptr);
    setButton(m_twoPointCancelButton, mask & 0x08, mask & 0x08 ? &cancel : nullptr);
    setButton(m_twoPointResetButton, mask & 0x04);
    measuredValue->setEditable(mask & 0x8000);
    // On the Rosemount 644 the lower step leaves this field's editable state as it was.
    if (!(stage == 0 && r644))
        actualValue->setEditable(mask & 0x4000);
    // The index into m_trimGiven is the argument's position in the engine's report: the two type
    // bytes are 0 and 1, lower is 2, upper 3, and the four window bounds 4 to 7. Changing the
    // order of the report's arguments means changing these indices too.
    showGiven(lowerTrimPoint, lower, m_trimGiven[2]);
    // Only the point of the current stage can be typed in, and only if its mask bit allows it.
    lowerTrimPoint->setEditable(stage == 0 && (mask & 0x2000));
    showGiven(upperTrimPoint, upper, m_trimGiven[3]);
    upperTrimPoint->setEditable(stage == 1 && (mask & 0x1000));
    // The EJX keeps the state of these three settings during a trim; for other devices they are
    // locked.
    if (!isModel(&HartHandler::isEjx)) {
        linearizationThreshold->setEditable(false);
        cutoffThreshold->setEditable(false);
        hysteresisWidth->setEditable(false);
    }
    // The bounds of the step as the device gave them (its trim points or guidelines).
    double x, y;
    bool xGiven, yGiven;
    QString request;
    // For the Rosemount 644 the range in the text is the pair of trim points themselves, in both
    // stages; the window bounds are not used.
    if (r644) {
        x = lower;
        y = upper;
        xGiven = m_trimGiven[2];
        yGiven = m_trimGiven[3];
        request = stage == 0
                      ? QString::fromUtf8("\n Введи установившееся значение с клавиатуры в поле Нижняя "
                                          "точка и  \n Нажми *Подстройка Нижней точки* ")
                      : QString::fromUtf8("\n Введи установившееся значение с клавиатуры в поле Верхняя "
                                          "точка и  \n Нажми *Подстройка Верхней точки* ");
    } else if (stage == 0) {
        // The report lists the low bounds of both points before the high ones, so the lower
        // point's window is arguments 4 and 6, not 4 and 5.
        x = lowerWindowLow;
        y = lowerWindowHigh;
        xGiven = m_trimGiven[4];
        yGiven = m_trimGiven[6];
        request = QString::fromUtf8("\n Введи установившееся значение с клавиатуры в поле Нижняя точка и \n "
                                    "Нажми *Подстройка Нижней точки* ");
    } else {
        x = upperWindowLow;
        y = upperWindowHigh;
        xGiven = m_trimGiven[5];
        yGiven = m_trimGiven[7];
        request = QString::fromUtf8(
            "\n Введи установившееся значение с клавиатуры и \n Нажми *Подстройка Верхней точки* ");
    }
    // All pieces go into one arg() call, which substitutes them in a single pass, so a percent
    // sign inside a piece is not taken for a placeholder. A low bound of 0.5 and a high bound not
    // given read "0.50000 и -".
    showInstruction(QStringLiteral("%1%2%3%4%5%6%7")
                        .arg(QStringLiteral(" "), QString::fromUtf8("Установи  физ.величину в диапазоне: "),
                             bound(x, xGiven), QString::fromUtf8(" и "), bound(y, yGiven), request,
                             QStringLiteral(" ")));
    repaintContent();
}

// The button of the running trim carries its action and the other one is captioned as the cancel,
// so the two swap roles between the zero and the span step.
void TabHartTrimSensor::showRangeStep(bool zero, uchar typeHigh, uchar typeLow, float value)
{
    const int mask = sensorTrimMask(typeHigh, typeLow);
    const QString zeroCaption =
        zero ? QString::fromUtf8("Подстроить ноль") : QString::fromUtf8("Отмена Подстройки");
    const QString spanCaption =
        zero ? QString::fromUtf8("Отмена Подстройки нуля") : QString::fromUtf8("Подстроить диапазон");
    const QString twoPoints = QString::fromUtf8("Подстройка хар-ки по 2-м точкам");
    // Read by the two range button handlers to tell the trimming press from the cancelling one.
    m_armedRangeTrim = zero ? 1 : 2;
    setButton(m_setZeroButton, false);
    setButton(m_zeroTrimButton, mask & 0x40, mask & 0x40 ? &zeroCaption : nullptr);
    setButton(m_spanTrimButton, mask & 0x20, mask & 0x20 ? &spanCaption : nullptr);
    // The button is disabled but its general caption is set again, since a two-point stage may
    // have left the name of a single point on it.
    setButton(m_twoPointTrimButton, false, &twoPoints);
    setButton(m_twoPointCancelButton, false);
    setButton(m_twoPointResetButton, false);
    measuredValue->setValue(value);
    measuredValue->setEditable(mask & 0x8000);
    actualValue->setEditable(mask & 0x4000);
    lowerTrimPoint->setEditable(false);
    upperTrimPoint->setEditable(false);
    if (!isModel(&HartHandler::isEjx)) {
        linearizationThreshold->setEditable(false);
        cutoffThreshold->setEditable(false);
        hysteresisWidth->setEditable(false);
    }
    showInstruction(QStringLiteral("%1%2").arg(
        QStringLiteral(" "),
        zero ? QString::fromUtf8("Установи  физ.величину равную нижнему пределу измерений: ")
             : QString::fromUtf8("Установи  физ.величину равную верхнему пределу измерений: ")));
    repaintContent();
}

void TabHartTrimSensor::Trim2points0stageUpdate(uchar typeHigh, uchar typeLow, float lower, float upper,
                                                float lowerWindowLow, float upperWindowLow,
                                                float lowerWindowHigh, float upperWindowHigh)
{
    // Must come before the display call, which takes the given flags from this member and not from
    // its arguments.
    m_trimGiven = m_shown.given(ReadBackList::TrimPoints);
    showTwoPointStage(0, typeHigh, typeLow, lower, upper, lowerWindowLow, upperWindowLow, lowerWindowHigh,
                      upperWindowHigh);
}

void TabHartTrimSensor::Trim2points1stageUpdate(uchar typeHigh, uchar typeLow, float lower, float upper,
                                                float lowerWindowLow, float upperWindowLow,
                                                float lowerWindowHigh, float upperWindowHigh)
{
    m_trimGiven = m_shown.given(ReadBackList::TrimPoints);
    showTwoPointStage(1, typeHigh, typeLow, lower, upper, lowerWindowLow, upperWindowLow, lowerWindowHigh,
                      upperWindowHigh);
}

// Refreshes the live value alone; the buttons, the instruction and the armed trim stay as the step
// set them.
void TabHartTrimSensor::Trim2pointsMeasureValueUpdate(uchar typeHigh, uchar typeLow, float value)
{
    measuredValue->setValue(value);
    measuredValue->setEditable(sensorTrimMask(typeHigh, typeLow) & 0x8000);
    repaintContent();
}

void TabHartTrimSensor::AdjustZeroActUpdate(uchar typeHigh, uchar typeLow, float value)
{
    showRangeStep(true, typeHigh, typeLow, value);
}

void TabHartTrimSensor::AdjustdiapActUpdate(uchar typeHigh, uchar typeLow, float value)
{
    showRangeStep(false, typeHigh, typeLow, value);
}

void TabHartTrimSensor::WriteBtnSetZeroClicked()
{
    // The Deltabar's zero is read back; the others answer nothing that ends a lock.
    if (isModel(&HartHandler::isDeltabarS))
        requestLocked([this] { emit SgnSetZeroBtnSensor(); });
    else
        emit SgnSetZeroBtnSensor();
}

// Rejects infinity as well as NaN. The result is false even when there is no message handler to
// show the warning.
bool TabHartTrimSensor::acceptActualValue()
{
    if (std::isfinite(actualValue->value()))
        return true;
    const QString text = tr("Введите действительное значение: без него подстройка невозможна.");
    if (MessageHandler *messages = MessageHandler::instance())
        messages->showWarning(text);
    return false;
}

// With the span trim armed this button is the cancel, so it goes through without an actual value.
void TabHartTrimSensor::BtnAdjustZeroClicked()
{
    // While the zero trim is armed this press trims the device with the actual value.
    if (m_armedRangeTrim == 1 && !acceptActualValue())
        return;
    emit SgnBtnAdjustZeroClicked(float(actualValue->value()));
}

// Mirror of the zero button: the value is required when the span trim is armed, not when this
// button cancels a zero trim.
void TabHartTrimSensor::BtnAdjustdiapClicked()
{
    if (m_armedRangeTrim == 2 && !acceptActualValue())
        return;
    emit SgnBtnAdjustdiapClicked(float(actualValue->value()));
}

// The page stores no stage, so both points go out on each press.
void TabHartTrimSensor::BtnAdjust2pointsClicked()
{
    emit SgnBtnAdjust2pointsClicked(float(lowerTrimPoint->value()), float(upperTrimPoint->value()));
}

void TabHartTrimSensor::BtnBreak2pointsClicked()
{
    emit SgnBtnBreak2pointsClicked();
}

// Devices other than the PX 0612/M3-H get code 0 without a question. There the dialog picks the
// code: "T1 correct" sends 8, "T2 correct" sends 9.
void TabHartTrimSensor::BtnSbros2pointsClicked()
{
    const ChoiceMark mark;
    uchar code = 0;
    if (isModel(&HartHandler::isPx612m3h)) {
        const QStringList items{tr("T1 correct"), tr("T2 correct")};
        bool ok = false;
        const QString choice = QInputDialog::getItem(this, tr("QInputDialog::getItem()"),
                                                     tr("Выбери параметр для сброса:"), items, 0, false, &ok);
        // A cancelled choice resets nothing.
        if (!ok || choice.isEmpty() || !items.contains(choice) || !mark.holds())
            return;
        code = choice == items.at(0) ? 8 : 9;
    }
    emit SgnBtnSbros2pointsClicked(code);
}

void TabHartTrimSensor::BtnRestoreCalibrClicked()
{
    emit SgnBtnRestoreCalibrClicked();
}

void TabHartTrimSensor::BtnSetEmulClicked()
{
    uchar kind = emulationSignal->value();
    // A value of 120 with kind 1 is sent as kind 2; 600 with kind 3 stays 3, and 120 with kind 5
    // stays 5.
    const double x = emulationValue->value();
    // A resistance of at most 500 Ohm is reproduced in the 500 Ohm range.
    if (x <= 500 && kind <= 3)
        kind = 2;
    emit SgnBtnEmulSendClicked(kind, float(x));
}

void TabHartTrimSensor::BtnChangeServPswClicked()
{
    // One mark covers both prompts, so a change during either of them, or a cancel, sends nothing.
    const ChoiceMark mark;
    const int current = askPassword(tr("Ввод пароля"), tr("Введи пароль:"));
    if (current < 0 || !mark.holds())
        return;
    const int replacement = askPassword(tr("Ввод нового пароля"), tr("Введи новый пароль:"));
    if (replacement < 0 || !mark.holds())
        return;
    emit SgnBtnSetServPsw(ushort(current), ushort(replacement));
}

void TabHartTrimSensor::BtnServBlockClicked()
{
    const ChoiceMark mark;
    // Stays 0 unless the block's value is 1, the one case that prompts.
    int password = 0;
    if (serviceBlock->value() == 1) {
        password = askPassword(tr("Ввод пароля"), tr("Введи пароль:"));
        if (password < 0 || !mark.holds())
            return;
    }
    // The lambda holds the local password by reference, so it has to run before this method
    // returns.
    requestLocked([&] { emit SgnBtnServBlock(ushort(password)); });
}

void TabHartTrimSensor::BtnSensorTaketoInputClicked()
{
    const ChoiceMark mark;
    const int choice = chooseItem(tr("QInputDialog::getItem()"),
                                  {tr("Установите 0%"), tr("Установите 100%"), tr("Выйти из режима")});
    // Leaving the mode, or cancelling, reads nothing and sets no point.
    if (choice < 0 || choice == 2 || !mark.holds())
        return;
    // Kept in a member because the reading arrives later, in SltSensorSVupdated, which words its
    // question by it.
    m_applyAt100 = choice != 0;
    m_spStepOpen = requestLocked([&] { emit SgnSensorTaketoInputBtn(uchar(choice)); });
}

void TabHartTrimSensor::SltSensorSVupdated(float sp)
{
    // Comes before any return, so the exchange is unlocked even when the reading is then ignored.
    Tab::setExchangeLocked(false);
    // A reading for a step a device choice ended is no one's.
    if (!m_spStepOpen)
        return;
    const ChoiceMark mark;
    const int choice = chooseItem(tr("Текущее значение SP = ") + QString::number(double(sp), 'g', 6),
                                  {m_applyAt100 ? tr("Установить как 100%") : tr("Установить как 0%"),
                                   tr("Считать SP еще раз"), tr("Оставить как было")});
    // Another device chosen while the dialog waited: its answer sets nothing there.
    if (!m_spStepOpen || !mark.holds())
        return;
    // Setting the point, leaving it or cancelling closes the step; only a repeated reading keeps
    // it open. The flag stays true during the dialog so that clearing it meanwhile can be noticed
    // above.
    m_spStepOpen = choice == 1;
    if (choice == 0) {
        if (m_applyAt100)
            emit SgnSetSPlimit100();
        else
            emit SgnSetSPlimit0();
    } else if (choice == 1) {
        // m_applyAt100 is not touched, so the new reading leads back to the question for the same
        // point.
        m_spStepOpen = requestLocked([this] { emit SgnSensorTaketoInputBtn(1); });
    }
}

void TabHartTrimSensor::BtnSensorSPTrimClicked()
{
    const ChoiceMark mark;
    const int choice = chooseItem(tr("Подстройка SP  "),
                                  {tr("Выйти из режима"), tr("В автом режиме Нижняя точка"),
                                   tr("В автом режиме Верхняя точка"), tr("В ручн. режиме Нижняя точка"),
                                   tr("В ручн. режиме Верхняя точка")});
    if (choice < 0 || !mark.holds())
        return;
    // The item's position is the code sent, so the order of the list matters. Leaving the mode is
    // item 0 and is sent too; only a cancel sends nothing.
    emit SgnSensorSPtrimtBtn(uchar(choice));
}

void TabHartTrimSensor::BtnSPtrimcClearClicked()
{
    emit SgnSensorSPtrimtClearBtn();
}

void TabHartTrimSensor::BtnSensorPositClicked()
{
    requestLocked([this] { emit SgnSensorPositZeroBtn(); });
}

} // namespace NavuHart

// The configuration page's writes, dialogs and password-guarded actions.

#include "hart/engine/HartGroupDataValuesAndStatuses.h"
#include "hart/engine/HartHandler.h"
#include "hart/pages/TabConfiguration.h"

#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/NumberDialog.h"

#include <QInputDialog>
#include <QMessageBox>

#include <cmath>

namespace NavuHart {

namespace {

// Title askItem falls back to when its caller passes none.
const QString ItemDialogTitle = QStringLiteral("QInputDialog::getItem()");

// A missing slot becomes 0, and a present one is narrowed to float. A NaN value stays NaN, so "no
// value" survives the conversion, unlike "no slot".
float f(const ParameterDouble *p)
{
    return p ? float(p->value()) : 0.0f;
}
// Enum counterpart of f: a missing slot gives code 0, which looks the same as a real 0. The edited
// bits sent alongside come from the parameters themselves.
uchar c(const ParameterEnum *p)
{
    return p ? p->value() : uchar(0);
}

// Status items and the status code each stands for (8 × byte + bit).
struct StatusItem {
    // UTF-8 bytes; SimulStatusBtnParamClicked decodes them with fromUtf8 before display.
    const char *text;
    uchar code;
};

// Builds the list in display order and computes each code from the position, so inserting or
// moving a text shifts the codes of the entries after it. The texts must also stay distinct,
// because askItem finds the chosen one by its wording.
QList<StatusItem> statusItems()
{
    static const char *const texts[] = {
        "PV за эксплуат.пределами",
        "Одна из SV за пределами ",
        "Токовый выход в насыщении",
        "Токовый выход зафиксирован",
        "Сбой питания или перезагрузка",
        "Изменение конфигурации",
        "Неисправность или сбой устр-ва",
        "Таймаут измерений",
        "Насыщение АЦП",
        "Обрыв сенсора",
        "Корот.замыкание сенсора",
        "Переключение на резер-й сенсор",
        "Сопротивление линии сенсора",
        "Ошибка аналогового выхода",
        "Ошибка конфигурации",
        "Обрыв К1К2",
        "Обрыв К3К4",
        "Обрыв К1К4",
        "Обрыв К2К3",
        "Обрыв сенсора 1",
        "Обрыв сенсора 2",
        "Обрыв КХС",
        "Лог.Ош1 Таймаут АЦП",
        "Лог.Ош2 Ошибка иниц-ии АЦП",
        "Лог.Ош3 Логич.ошибка АЦП",
        "Лог.Ош4 Коммуник-я ошибка АЦП",
        "Лог.Ош5 Ошибка Осциллятора",
        "Лог.Ош6 Нарушено ПО в ПЗУ",
        "Лог.Ош7 Ошибка теста ОЗУ",
        "Лог.Ош8 Ошибка байт-последов-ти",
        "Аппаратная блокировка - jumper",
        "Ошибка теста ОЗУ",
        "Восстановление параметров",
        "Ошибка параметра в ПЗУ",
        "Заводской параметра ошибочен",
        "Ошибка загрузки",
        "Ошибка параметра в ОЗУ",
        "Ошибка восстановления параметра",
        "Ток ошибки Вкл.\\Выкл.",
        "Задержка Тока ошибки",
        "Тест аналогового выхода",
        "Низкое напряжение аналог.выхода",
        "Низкое разрешение аналог.выхода",
        "Насыщение на нижнем уровне аналог.выхода",
        "Насыщение на верхнем уровне аналог.выхода",
        "Ошибка калибровки аналог.выхода",
        "Тревога или авария от переменной устр-ва",
        "Устр-во в режиме симуляции",
        "Ошибка в ПЗУ",
        "Ошибка в ОЗУ",
        "Сработал сторожевой таймер",
        "Питание вне допустимых рамок",
        "Внешние условия вне допуска",
        "Сбой электроники",
        "Конфигурация устр-ва защищена",
    };
    QList<StatusItem> items;
    for (int i = 0; i < int(sizeof texts / sizeof *texts); ++i) {
        // The ranges skip codes that have no text. Positions 0 to 3 keep their number; 4 becomes 5
        // (byte 0, bit 5), which skips 4; 22 becomes 24 (byte 3, bit 0), which skips 23; 46
        // becomes 57 (byte 7, bit 1); and 47 becomes 72 (byte 9, bit 0), running up to 79 for the
        // last text.
        int code = i;
        if (i >= 4 && i <= 21)
            code = i + 1;
        else if (i >= 22 && i <= 45)
            code = i + 2;
        else if (i == 46)
            code = 57;
        else if (i >= 47)
            code = i + 25;
        items.append({texts[i], uchar(code)});
    }
    return items;
}

// The position in this list is sent as the mode byte, so the order is part of the protocol with
// the signal's receivers. SimulPVBtnParamClicked also relies on position 2 being the exit.
QStringList simulationModes()
{
    return {QStringLiteral("Выкл.(Бит симуляции=0)"), QStringLiteral("Включить(Бит симуляции=1)"),
            QStringLiteral("Выход из симуляции")};
}

} // namespace

// Packs four decimal digits as BCD with the first pair in the low byte: 1234 becomes bytes 0x12
// and 0x34, hence 0x3412, and 7 is padded to 0007, hence 0x0700.
ushort TabHartConfiguration::passwordToBcd(int password)
{
    const QByteArray digits = QByteArray::number(password).rightJustified(4, '0');
    const QByteArray bytes = QByteArray::fromHex(digits);
    // Five or more digits are not cut by rightJustified and give three bytes or more, which ends
    // here as 0xFFFF. Passwords from 0 to 9999 always yield two bytes.
    if (bytes.size() != 2)
        return 0xFFFF;
    return ushort(uchar(bytes.at(0)) + 256 * uchar(bytes.at(1)));
}

// Tells the user which field has no value. restWritten selects the wording: true says only the
// range is left out, false says the whole write is not carried out.
void TabHartConfiguration::refuseMissingValue(const HParameter *field, bool restWritten)
{
    QString name = field->name();
    // Field names may hold line breaks for the page layout; they are flattened so that the message
    // reads as one line.
    name.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString text = restWritten ? tr("Нет значения «%1»: диапазон не записан.").arg(name.simplified())
                                     : tr("Нет значения «%1»: запись не выполнена.").arg(name.simplified());
    // Without a message handler the text still reaches the log.
    if (MessageHandler *messages = MessageHandler::instance())
        messages->showWarning(text);
    else
        qWarning("%s", qPrintable(text));
}

// Returns true when an end has no value and the user has been told. With alone set, the range is
// the whole request, so two missing ends are reported too; otherwise two missing ends pass
// silently. A missing slot counts as "no range here" and returns false.
bool TabHartConfiguration::rangeIncomplete(const ParameterDouble *lower, const ParameterDouble *upper,
                                           bool alone)
{
    if (!lower || !upper)
        return false;
    // NaN and infinity both count as having no value.
    const bool lowerHeld = std::isfinite(lower->value());
    const bool upperHeld = std::isfinite(upper->value());
    // The device takes both ends in one command: an end whose partner has no value is
    // not written, and the user is told which end has none.
    if (lowerHeld == upperHeld && (lowerHeld || !alone))
        return false;
    // Names the end that is missing. For lower 0 and upper NaN it is the upper one; when both are
    // missing it is the lower one.
    refuseMissingValue(lowerHeld ? upper : lower, !alone);
    return true;
}

// Returns false on cancel and then leaves *password untouched. The limit of 9999 keeps the number
// within the four digits passwordToBcd packs.
bool TabHartConfiguration::askPassword(const QString &title, const QString &label, int *password)
{
    double typed = 0;
    if (!NumberDialog::ask(this, title, label, {tr("Пароль"), 0, 9999, 0}, &typed))
        return false;
    *password = int(typed);
    return true;
}

// Returns the position of the chosen text, or false with *index at -1 on cancel. The position is
// found by comparing texts, so two equal entries would both give the first one's index.
bool TabHartConfiguration::askItem(const QString &label, const QStringList &items, int *index,
                                   const QString &title)
{
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, title.isEmpty() ? ItemDialogTitle : title, label, items, 0, false, &ok);
    *index = ok ? int(items.indexOf(chosen)) : -1;
    return ok && *index >= 0;
}

// Passes the current PV assignment with the read request, or 0 when the page cannot be entered.
void TabHartConfiguration::ReadBtnParamClicked()
{
    uchar pv = 0;
    {
        // The inner block ends the guard entry before requestLocked is called; only the copied
        // byte is carried on.
        PageGuard::Entry entry(m_guard);
        // The flow meter has no PV assignment: its read carries 0.
        if (entry && m_slots.pvAssignment)
            pv = m_slots.pvAssignment->value();
    }
    requestLocked([this, pv] { emit SgnReadBtnParam(pv); });
}

// Starts a write. The Deltabar S first asks what to write: choice 0 is the full write, 1 to 6 send
// one parameter, 7 leaves. Other devices go straight to the full write.
void TabHartConfiguration::WriteBtnParamClicked()
{
    if (!builtNow())
        return;
    // Taken before the dialog because a modal dialog runs its own event loop, and the page may
    // change while it is open. If the mark no longer holds afterwards, the answer is dropped; the
    // other handlers use it the same way.
    const ChoiceMark mark;
    const HartHandler *engine = HartHandler::instance();
    if (engine && engine->isDeltabarS()) {
        const QStringList modes = {
            QStringLiteral("Запись Всех Пар-ов"),          QStringLiteral("Запись только Min диапазон"),
            QStringLiteral("Запись только Max Диапазо"),   QStringLiteral("Запись только ЕдинИзмер PV"),
            QStringLiteral("Запись только ЕдинИзмер SV "), QStringLiteral("Запись только ЕдинИзмер TV"),
            QStringLiteral("Запись только ЕдинИзмер QV"),  QStringLiteral("Выход")};
        int index = -1;
        // Cancel writes nothing, like "Выход".
        if (!askItem(tr("Выбери режим Записи:"), modes, &index) || index == 7 || !mark.holds())
            return;
        if (index >= 1) {
            // Entered only after the dialog has closed, so the guard is not held while the user
            // decides, and the slots are read fresh.
            PageGuard::Entry entry(m_guard);
            if (!entry || m_family == FamilyNone)
                return;
            const ConfigSlots &s = m_slots;
            // Meaningful for choices 1 and 2 only; later choices also get the upper end here but
            // never use it.
            const ParameterDouble *range = index == 1 ? s.rangeLower : s.rangeUpper;
            // Indexed by choice minus 3: choice 3 is the PV unit, choice 6 the QV unit.
            const ParameterEnum *units[] = {s.pvUnits, s.svUnits, s.tvUnits, s.qvUnits};
            // Even a single end needs its partner to hold a value, so a gap in either one stops
            // the write with a message.
            if (index <= 2 && rangeIncomplete(s.rangeLower, s.rangeUpper, true))
                return;
            // A single write leaves the screen free.
            if (index <= 2 && range)
                emit SgnWriteBtnOneParam(uchar(index), range->value(), EditedSet().add(0, range).bits());
            else if (index >= 3 && units[index - 3] && !units[index - 3]->hasValue())
                refuseMissingValue(units[index - 3]); // "-": the device gave no unit to write back
            else if (index >= 3 && units[index - 3])
                emit SgnWriteBtnOneParam(uchar(index), double(units[index - 3]->value()),
                                         EditedSet().add(0, units[index - 3]).bits());
            return;
        }
    }
    // Reached by choice 0 and by devices without the menu.
    requestLocked([this] { writeAllParameters(); });
}

// Gathers the slots into the write signals for the current model. A flow meter has a signal of its
// own, the positioner sends nothing, and other models emit the DAV signal followed by the general
// one. Each signal ends with a bit set of edited parameters, where bit n belongs to argument n, so
// argument order and bit numbers must change together. clearEdits comes last because the bits are
// collected from the parameters' edit state.
void TabHartConfiguration::writeAllParameters()
{
    PageGuard::Entry entry(m_guard);
    if (!entry || m_family == FamilyNone)
        return;
    const Models m = currentModels();
    const ConfigSlots &s = m_slots;
    // Bits 0 to 11 follow the twelve value arguments in order; note that the upper sensor limit
    // (8) comes before the lower one (9), the reverse of the general signal.
    if (m.flowMeter) {
        emit SgnWriteBtnParamQEX(c(s.flowPvVariable), c(s.flowSvVariable), c(s.flowTvVariable),
                                 c(s.flowQvVariable), c(s.pvUnits), c(s.svUnits), c(s.tvUnits), c(s.qvUnits),
                                 f(s.sensorUpperLimit), f(s.sensorLowerLimit), f(s.minimumSpan),
                                 f(s.lineResistance),
                                 EditedSet()
                                     .add(0, s.flowPvVariable)
                                     .add(1, s.flowSvVariable)
                                     .add(2, s.flowTvVariable)
                                     .add(3, s.flowQvVariable)
                                     .add(4, s.pvUnits)
                                     .add(5, s.svUnits)
                                     .add(6, s.tvUnits)
                                     .add(7, s.qvUnits)
                                     .add(8, s.sensorUpperLimit)
                                     .add(9, s.sensorLowerLimit)
                                     .add(10, s.minimumSpan)
                                     .add(11, s.lineResistance)
                                     .bits());
        // The edits went with the store: a later write sends only what is edited since.
        clearEdits();
    } else if (m.samson) {
        // The positioner has no write of its parameters.
        return;
    } else {
        // Written only when the set is complete: a family without these slots never
        // reaches here, but a missing one sends nothing rather than a made-up value.
        if (!s.rangeLower || !s.spLowerRange)
            return;
        // The rest is written; the TMT82 writes each end on its own.
        if (!m.tmt82)
            rangeIncomplete(s.rangeLower, s.rangeUpper, false);
        // The EJX has a second range to check. The results of both checks are ignored: they only
        // warn the user, and the signals below are still emitted with the NaN of the missing end.
        if (m.ejx)
            rangeIncomplete(s.spLowerRange, s.spUpperRange, false);
        const bool dav = m.dav20h || m.dav10sh;
        // The accuracy class is text but travels as four byte arguments. A text of "0,5" gives
        // 0x30, 0x2C, 0x35 and 0; anything past four UTF-8 bytes is cut off.
        uchar accuracy[4] = {0, 0, 0, 0};
        if (dav && s.davAccuracyClass) {
            const QByteArray utf8 = s.davAccuracyClass->value().toUtf8();
            for (int i = 0; i < 4 && i < utf8.size(); ++i)
                accuracy[i] = uchar(utf8.at(i));
        }
        // Yields 0 on models other than these two DAV ones, even if the slot exists.
        auto df = [dav](const ParameterDouble *p) { return dav ? f(p) : 0.0f; };
        // Stays empty without a DAV model, so the signal below then marks nothing as edited.
        EditedSet davEdited;
        if (dav) {
            davEdited.add(0, s.davSensorPrinciple).add(1, s.davSensorCode).add(2, s.davMinTemperature);
            davEdited.add(3, s.davMaxTemperature);
            // One text parameter fills arguments 4 to 7, so an edit of it has to set all four
            // bits. The pressure offset therefore continues at bit 8.
            for (int k = 0; k < 4; ++k)
                davEdited.add(4 + k, s.davAccuracyClass);
            davEdited.add(8, s.davPressureOffset).add(9, s.davChamberPolarity).add(10, s.peakAbsMin);
            davEdited.add(11, s.peakAbsMax).add(12, s.peakUserMin).add(13, s.peakUserMax);
            davEdited.add(14, s.peakSensorTempMin).add(15, s.peakSensorTempMax).add(16, s.peakDeviceTempMax);
        }
        // Emitted for each model that reaches this branch, not only the DAV ones, and before the
        // general signal. The edits are kept until both have gone out.
        emit SgnWriteBtnParam_dav20h(
            c(s.davSensorPrinciple), c(s.davSensorCode), f(s.davMinTemperature), f(s.davMaxTemperature),
            accuracy[0], accuracy[1], accuracy[2], accuracy[3], df(s.davPressureOffset),
            dav ? c(s.davChamberPolarity) : uchar(0), df(s.peakAbsMin), df(s.peakAbsMax), df(s.peakUserMin),
            df(s.peakUserMax), df(s.peakSensorTempMin), df(s.peakSensorTempMax), df(s.peakDeviceTempMax),
            davEdited.bits());
        // The rows the arguments come from, in the order of the signal's arguments.
        const HParameter *connectionRow =
            m.sitrans ? static_cast<HParameter *>(s.qvUnits) : s.sensorConnection;
        // The row pointers name the parameter each argument is taken from. Where a model puts
        // another parameter into an argument, value and row must be switched together, or the
        // edited bit would describe a different field than the one sent.
        const HParameter *cjcTemperatureRow = s.cjcTemperature;
        const HParameter *cjcRow = s.cjcType;
        uchar sensorConnection = c(s.sensorConnection);
        float cjcTemperature = f(s.cjcTemperature);
        // The general case sends the list value plus one: 0 goes out as 1, and a missing slot also
        // gives 1. The model branches below replace this with the plain code, without the offset.
        uchar cjc = uchar(c(s.cjcType) + 1);
        // The Sitrans carries its QV unit in the sensor connection argument, matching
        // connectionRow above.
        if (m.sitrans)
            sensorConnection = c(s.qvUnits);
        // Some models reuse the two cold junction arguments. The TMT82 sends its own fixed value
        // and compensation mode; EJA and Sitrans put the TV unit, and the Deltabar S the QV unit,
        // in the second one. Those three send temperature 0 with a null row, since no parameter
        // stands behind it.
        if (m.tmt82) {
            cjcTemperature = f(s.fixedCjcValue);
            cjc = c(s.cjcCompensation);
            cjcTemperatureRow = s.fixedCjcValue;
            cjcRow = s.cjcCompensation;
        } else if (m.eja) {
            cjcTemperature = 0;
            cjc = c(s.tvUnits);
            cjcTemperatureRow = nullptr;
            cjcRow = s.tvUnits;
        } else if (m.deltabarS) {
            cjcTemperature = 0;
            cjc = c(s.qvUnits);
            cjcTemperatureRow = nullptr;
            cjcRow = s.qvUnits;
        } else if (m.sitrans) {
            cjcTemperature = 0;
            cjc = c(s.tvUnits);
            cjcTemperatureRow = nullptr;
            cjcRow = s.tvUnits;
        }
        // The same four model choices are repeated in the rows table at positions 34, 35, 45 and
        // 46; a change here needs the matching change there.
        const float cutoff = m.tmt82 ? f(s.sensorOffset) : f(s.flowCutoff);
        const float hysteresis = m.tmt82 ? f(s.twoWireCompensation) : f(s.flowHysteresis);
        const float threshold = m.eja ? f(s.lowCutoffPoint) : f(s.noiseFilterThreshold);
        const uchar filter = m.eja ? c(s.lowCutoffMode) : c(s.mainsFilter);
        // Position k holds the parameter behind argument k of SgnWriteBtnParam and becomes edited
        // bit k: rangeLower is 0, pvUnits 7, openSensorResponse 47. A new argument needs an entry
        // at the same position, and both the array size and the loop bound of 48 have to grow with
        // it. Entries can be null, either for an absent slot or for an argument with no parameter
        // behind it.
        const HParameter *const rows[48] = {
            s.rangeLower,
            s.rangeUpper,
            s.damping,
            s.sensorType,
            s.wiring,
            s.lineResistance,
            s.transferFunction,
            s.pvUnits,
            s.sensorLowerLimit,
            s.sensorUpperLimit,
            s.minimumSpan,
            s.rc0,
            s.pvAssignment,
            connectionRow,
            cjcTemperatureRow,
            cjcRow,
            s.wireR1,
            s.wireR2,
            s.wireCjc,
            s.cvdR0,
            s.cvdA,
            s.cvdB,
            s.cvdC,
            s.safetyProfile,
            s.inputBreakDiagnostics,
            s.inputResistanceDiagnostics,
            s.outputDiagnostics,
            s.adcRate,
            s.svAssignment,
            s.tvAssignment,
            s.qvAssignment,
            s.flowUpperValue,
            s.levelUpperValue,
            s.levelLowerValue,
            m.tmt82 ? static_cast<HParameter *>(s.sensorOffset) : s.flowCutoff,
            m.tmt82 ? static_cast<HParameter *>(s.twoWireCompensation) : s.flowHysteresis,
            s.pressureAtMinimum,
            s.pressureAtMaximum,
            s.spLowerRange,
            s.spUpperRange,
            s.svUnits,
            s.spAtmosphericPressure,
            s.spDamping,
            s.spSide,
            s.spGaugeAbsolute,
            m.eja ? static_cast<HParameter *>(s.lowCutoffPoint) : s.noiseFilterThreshold,
            m.eja ? static_cast<HParameter *>(s.lowCutoffMode) : s.mainsFilter,
            s.openSensorResponse,
        };
        // Built before the emit so that the bits describe the same state as the values passed with
        // them.
        EditedSet edited;
        for (int k = 0; k < 48; ++k)
            edited.add(k, rows[k]);
        // The argument order must match the rows table entry by entry; the compiler cannot catch
        // two swapped floats.
        emit SgnWriteBtnParam(
            f(s.rangeLower), f(s.rangeUpper), f(s.damping), c(s.sensorType), c(s.wiring), f(s.lineResistance),
            c(s.transferFunction), c(s.pvUnits), f(s.sensorLowerLimit), f(s.sensorUpperLimit),
            f(s.minimumSpan), f(s.rc0), c(s.pvAssignment), sensorConnection, cjcTemperature, cjc, f(s.wireR1),
            f(s.wireR2), f(s.wireCjc), f(s.cvdR0), f(s.cvdA), f(s.cvdB), f(s.cvdC), c(s.safetyProfile),
            c(s.inputBreakDiagnostics), c(s.inputResistanceDiagnostics), c(s.outputDiagnostics), c(s.adcRate),
            c(s.svAssignment), c(s.tvAssignment), c(s.qvAssignment), f(s.flowUpperValue),
            f(s.levelUpperValue), f(s.levelLowerValue), cutoff, hysteresis, f(s.pressureAtMinimum),
            f(s.pressureAtMaximum), f(s.spLowerRange), f(s.spUpperRange), c(s.svUnits),
            f(s.spAtmosphericPressure), f(s.spDamping), c(s.spSide), c(s.spGaugeAbsolute), threshold, filter,
            c(s.openSensorResponse), edited.bits());
        // The edits went with the store: a later write sends only what is edited since.
        clearEdits();
    }
}

// Sends the password together with the protection state the page held at the click.
void TabHartConfiguration::WriteProtectBtnParamClicked()
{
    const ChoiceMark mark;
    bool on = false;
    {
        PageGuard::Entry entry(m_guard);
        if (!entry || m_family == FamilyNone)
            return;
        // Read before the dialog opens, so the flag reflects what the user saw when clicking.
        // Without a protection slot it is false.
        on = m_slots.writeProtection && m_slots.writeProtection->value() != 0;
    }
    int password = 0;
    if (!askPassword(tr("Ввод пароля"), tr("Введи пароль:"), &password))
        return;
    // Both checks follow the dialog, because the page may have changed or gone while the password
    // was being typed.
    if (!mark.holds() || !builtNow())
        return;
    // The password goes out as a plain number, not in BCD; 9999 fits a short.
    requestLocked([&] { emit SgnBtnSetProtect(short(password), on); });
}

// Emits on the click itself, without a password or a confirmation; the only condition is that the
// page is built.
void TabHartConfiguration::SbrosDeviceBtnParamClicked()
{
    if (!builtNow())
        return;
    emit SgnBtnSbrosDevice();
}

void TabHartConfiguration::RecoveryDefaultBtnParamClicked()
{
    if (!builtNow())
        return;
    const ChoiceMark mark;
    int password = 0;
    // The order matters: the dialog runs first, then the mark and the page are tested for what
    // happened in the meantime. The page is tested twice, here and before the dialog, so no
    // password is asked for in vain.
    if (!askPassword(tr("Ввод пароля"), tr("Введи пароль:"), &password) || !mark.holds() || !builtNow())
        return;
    emit SgnBtnRecoveryDevice(ushort(password));
}

// Asks for the current password, then the new one, and sends both in BCD. Cancelling either dialog
// sends nothing.
void TabHartConfiguration::ChangePasswordBtnParamClicked()
{
    if (!builtNow())
        return;
    const ChoiceMark mark;
    int current = 0, replacement = 0;
    // The mark is tested after this dialog as well, so the second question does not appear for a
    // page that has changed.
    if (!askPassword(tr("Ввод текущего пароля"), tr("Введи текущий пароль:"), &current) || !mark.holds())
        return;
    if (!askPassword(tr("Ввод нового пароля"), tr("Введи новый пароль:"), &replacement) || !mark.holds() ||
        !builtNow())
        return;
    // Replacing 1234 with 7 sends 0x3412 and 0x0700.
    emit SgnBtnSetPassword(passwordToBcd(current), passwordToBcd(replacement));
}

// Sends the password as a plain number; a cancelled dialog or a changed page ends the action.
void TabHartConfiguration::SbrosPikBtnParamClicked()
{
    const ChoiceMark mark;
    int password = 0;
    if (!askPassword(tr("Ввод пароля"), tr("Введи пароль:"), &password) || !mark.holds())
        return;
    emit SgnSbrosPikBtn(ushort(password));
}

// Asks for a mode and, where needed, a PV value, then sends both. The DAV models offer two modes
// and the others three, so the same mode number means different things: 1 is normal operation on a
// DAV but simulation on elsewhere.
void TabHartConfiguration::SimulPVBtnParamClicked()
{
    if (!builtNow())
        return;
    const ChoiceMark mark;
    const HartHandler *engine = HartHandler::instance();
    const bool dav = engine && (engine->isDav30m() || engine->isDav20h() || engine->isDav10sh());
    int mode = -1;
    const bool chosen =
        dav ? askItem(tr("Выбери режим :"),
                      {QStringLiteral("Фиксиров. значение "), QStringLiteral("Нормальная работа")}, &mode)
            : askItem(tr("Выбери режим симуляции:"), simulationModes(), &mode);
    if (!chosen || !mark.holds())
        return;
    // Remains 0 and is sent as such when the simulation is being left.
    double value = 0;
    // Leaving the simulation takes no value.
    const bool leaving = !dav && mode == 2;
    // The test of leaving comes first so that the exit mode skips the dialog; in the other modes a
    // cancel ends the action.
    if (!leaving && !NumberDialog::ask(this, tr("Ввод значения PV"), tr("Введи значение для симуляции PV:"),
                                       {tr("Значение PV"), 0, 9999, 1}, &value))
        return;
    if (!mark.holds() || !builtNow())
        return;
    emit SgnBtnSimulPVDevice(float(value), uchar(mode));
}

// Asks for a status and then a mode. What is sent is the status code, not the list position:
// "Обрыв сенсора" stands at position 9 and goes out as 10, that is byte 1, bit 2.
void TabHartConfiguration::SimulStatusBtnParamClicked()
{
    // The texts are copied in the same order, which is why the index chosen among them can be used
    // on items at the end.
    const QList<StatusItem> items = statusItems();
    QStringList texts;
    for (const StatusItem &item : items)
        texts << QString::fromUtf8(item.text);
    const ChoiceMark mark;
    int status = -1, mode = -1;
    if (!askItem(tr("Выбери статус:"), texts, &status) || !mark.holds())
        return;
    if (!askItem(tr("Выбери режим симуляции:"), simulationModes(), &mode) || !mark.holds())
        return;
    emit SgnBtnSimulStatusDevice(items.at(status).code, uchar(mode));
}

void TabHartConfiguration::TestIndBtnParamClicked()
{
    const ChoiceMark mark;
    int index = -1;
    // Cancel sends nothing: switching the indicator test off is a choice of its own.
    if (!askItem(tr("Включить тестирование индикатора:"),
                 {QStringLiteral("Выключить"), QStringLiteral("Включить")}, &index) ||
        !mark.holds())
        return;
    // The list position is the value sent: 0 switches the test off, 1 switches it on.
    emit SgnBtnTestIndDevice(uchar(index));
}

void TabHartConfiguration::SetBtnModeClicked()
{
    const ChoiceMark mark;
    int index = -1;
    if (!askItem(
            tr("Выберете режим работы позиционера:"),
            {QStringLiteral("Automatic"), QStringLiteral("Manual"), QStringLiteral("Fail-Safe position")},
            &index) ||
        !mark.holds())
        return;
    // The position is the mode code: 0 automatic, 1 manual, 2 fail-safe, so the list order must
    // not change.
    emit SgnBtnSetModePositioner(uchar(index));
}

// Shows the current PV until the user applies or cancels, then lets them assign it to 4 or 20 mA.
// The set signal at the start and the clear signal after the dialogs form a pair around the whole
// exchange.
void TabHartConfiguration::ActtoInputBtnParamClicked()
{
    const ChoiceMark mark;
    emit SgnSet_flag_values_and_statuses();
    // Looked up anew on every call, so each round shows the latest value; an empty text appears
    // while there is none.
    auto pvText = [] {
        const HartGroupDataValuesAndStatuses *values = HartGroupDataValuesAndStatuses::instance();
        return values && values->prPvValue ? values->prPvValue->toString() : QString();
    };
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // Ok means "read again": the loop builds a new box with the current text. Apply and Cancel
    // both end it, and only Apply leads on to the choice.
    while (answer == QMessageBox::Ok) {
        QMessageBox box;
        box.setText(tr("Текущее значение PV =") + pvText());
        box.setInformativeText(tr("Перечитать(Ok) или использовать(Apply) ?"));
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Apply | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        answer = QMessageBox::StandardButton(box.exec());
    }
    int index = -1;
    // Cancel of the value box ends the action before the choice.
    const bool chosen = answer == QMessageBox::Apply &&
                        askItem(tr("Выйти или Применить значение PV при: ") + QStringLiteral(" :"),
                                {QStringLiteral("4ma"), QStringLiteral("20ma"), QStringLiteral("Выход")},
                                &index, tr("Применить значение"));
    // Stands before the early return so that cancelling, or a page that has changed, still undoes
    // the set signal above.
    emit SgnClear_flag_values_and_statuses();
    if (!chosen || !mark.holds())
        return;
    // The codes run against the list order: 4 mA sends 2 and 20 mA sends 1. The third entry, the
    // exit, sends nothing.
    if (index == 0)
        emit SgnBtnActtoInputDevice(2);
    else if (index == 1)
        emit SgnBtnActtoInputDevice(1);
}

// Asks which wire to calibrate, shows how to connect it, and starts only after the user confirms.
// The list position is the wire number sent.
void TabHartConfiguration::CalibrLineBtnParamClicked()
{
    if (!builtNow())
        return;
    const ChoiceMark mark;
    int wire = -1;
    // Cancel of the choice ends the action.
    if (!askItem(tr("Калибруем:"),
                 {QStringLiteral("Выкл."), QStringLiteral("Провод R1"), QStringLiteral("провод R2"),
                  QStringLiteral("Провод КХС")},
                 &wire) ||
        !mark.holds())
        return;
    QMessageBox box;
    // Wire 0, the switch-off entry, needs no connection, so its box shows only the question
    // whether to go on.
    switch (wire) {
    case 1:
        box.setText(tr("Подключите кабель ТС1 к цепи К1К2 и замкните кабель."));
        break;
    case 2:
        box.setText(tr("Подключите кабель ТС2 к цепи К3К4 и замкните кабель."));
        break;
    case 3:
        box.setText(tr("Подключите кабель КХС к цепи К3К4 и замкните К1К2."));
        break;
    default:
        break;
    }
    box.setInformativeText(tr("Продолжить(Ok) или прервать калибровку?"));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    // Cancel is the default, so pressing Enter by habit does not start a calibration before the
    // cable is in place.
    box.setDefaultButton(QMessageBox::Cancel);
    // The user may take a while to connect the cable with this box open, so the mark and the page
    // are tested again before the signal goes out.
    if (box.exec() != QMessageBox::Ok || !mark.holds() || !builtNow())
        return;
    emit SgnBtnCalibrLineDevice(wire);
}

} // namespace NavuHart

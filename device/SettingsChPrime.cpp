/*
 * Holds the main channel's configuration and derives from it the valid interval, the units, the
 * number of decimals and the characteristic of the selected resistance thermometer. Control
 * centres on updateInterval, which refreshes the signal list, chooses limits by activity, mode and
 * signal, and passes them to setInterval, where the range is applied and listeners are told. A
 * polled counter state takes a separate path: it is moved to this object's thread, ignored while
 * the ready flag is down, and announced only when it differs from the stored state. Changing the
 * interval resets that stored state.
 */
#include "device/SettingsChPrime.h"

#include "device/DeviceNavu.h"
#include "device/ModelControl.h"
#include "framework/GlobalTexts.h"
#include "framework/StartOptions.h"
#include "framework/ValueText.h"
#include "metrology/RtdNsx.h"
#include "metrology/SignalScale.h"
#include "metrology/ThermocoupleNsx.h"

#include <QMetaObject>
#include <QThread>

#include <cmath>

SettingsChPrime::SettingsChPrime(QObject *parent) : QObject(parent)
{
    // The shared converters are created before anything here can ask for their instances. The
    // device pointer is read at this moment, so what the thermocouple converter receives depends
    // on whether the device was created earlier.
    RtdNsx::create();
    ThermocoupleNsx::create(DeviceNavu::instance());

    GlobalTexts *t = GlobalTexts::instance();
    const double nan = std::nan("");
    prConfigMode = new ParameterEnum(tr("Конфигурация"), &t->listConfigurationLevels);
    prActive = new ParameterEnum(tr("Канал 2"), &t->listOffOn);
    prActiveRelay = new ParameterEnum(tr("Реле"), &t->listOffOn);
    prActiveExt = new ParameterEnum(tr("Внешний эталон"), &t->listOffOn);
    prIntervalLo = new ParameterDouble(t->strEmpty, nan, nan);
    prIntervalHi = new ParameterDouble(t->strEmpty, nan, nan);
    prIntervalText = new ParameterString(tr("Диапазон"), 50, HParameter::FlagReadOnly);
    prDisplayDecimals = new ParameterEnum(tr("Кол-во знаков после запятой"), &t->listDigits);
    prMode = new ParameterEnum(tr("Режим"), &t->listChannelModes);
    prSignal = new ParameterEnum(tr("Тип сигнала"), &t->listMeasureSignalTypes);
    pr24V = new ParameterEnum(tr("24 В"), &t->listOffOn);
    prWire = new ParameterEnum(tr("Схема подкл."), &t->listWiring);
    prResPolarity = new ParameterEnum(tr("Полярность"), &t->listPolarities);
    prRwire = new ParameterDouble(tr("R провода"), -1000, 1000);
    prR0Shift = new ParameterDouble(tr("Смещение R0"), -500, 500);
    prUscTp = new ParameterEnum(tr("НСХ"), &t->listThermocoupleTypes);
    prUscTs = new ParameterEnum(tr("НСХ"), &t->listRtdTypes);
    prUscShift = new ParameterEnum(tr("Эталонная термопара"), &t->listReferenceThermocouple);
    prUscFormat = new ParameterEnum(tr("Описание ИСХ"), &t->listCharacteristicForms);
    prCompMode = new ParameterEnum(tr("Способ компенсации"), &t->listCompensationModes);
    prCompValue = new ParameterDouble(tr("Значение компенсации"), -40, 85);
    prValueEmul = new ParameterDouble(tr("Значение воспроизводимого сигнала"), -1000, 1000);
    prFrqLevelOut = new ParameterDouble(tr("Уровень сигнала"), 0, 21.6122);
    prFrqLevelInp = new ParameterDouble(tr("Уровень срабатывания"), -0.129, 20.9055);
    prCounterMode = new ParameterEnum(tr("Режим запуска"), &t->listStartModes);
    prCounterFrq = new ParameterDouble(tr("Частота"), 0.03, 50000);
    prFrqPowerMode = new ParameterEnum(tr("Тип входа"), &t->listInputTypes);
    prOneWireSensor = new ParameterEnum(tr("Сенсор"), &t->listSensors);
    prCounterState = new ParameterEnum(t->strEmpty, &t->listRunStop, HParameter::FlagReadOnly);
    prOneWireReadMode = new ParameterEnum(tr("Режим отображения"), &t->listDisplayModes);

    prFrqLevelOut->setFormat('f');
    prFrqLevelOut->setPrecision(2);
    prFrqLevelInp->setFormat('f');
    prFrqLevelInp->setPrecision(2);

    stPrime = new SignalScale;
}

SettingsChPrime::~SettingsChPrime()
{
    delete prConfigMode;
    delete prActive;
    delete prActiveRelay;
    delete prActiveExt;
    delete prIntervalLo;
    delete prIntervalHi;
    delete prIntervalText;
    delete prDisplayDecimals;
    delete prMode;
    delete prSignal;
    delete pr24V;
    delete prWire;
    delete prResPolarity;
    delete prRwire;
    delete prR0Shift;
    delete prUscTp;
    delete prUscTs;
    delete prUscShift;
    delete prUscFormat;
    delete prCompMode;
    delete prCompValue;
    delete prValueEmul;
    delete prFrqLevelOut;
    delete prFrqLevelInp;
    delete prCounterMode;
    delete prCounterFrq;
    delete prFrqPowerMode;
    delete prOneWireSensor;
    delete prCounterState;
    delete prOneWireReadMode;
    delete stPrime;
    // These exist only if rtdConverter or tcConverter had to make them; deleting a null pointer
    // does nothing. The shared converters are not owned here and must not be deleted.
    delete m_privateRtd;
    delete m_privateTc;
}

// Without a ModelControl parent the shared converters are used. Private ones serve only a parent
// that does not share process data, so that setting a type there leaves the shared converters as
// they are.
bool SettingsChPrime::usesSharedConverters() const
{
    auto *owner = qobject_cast<ModelControl *>(parent());
    return !owner || owner->sharesProcessData();
}

// The private converter is made on first use and kept for the life of this object. The caller gets
// a borrowed pointer, and since the choice is repeated on every call, it should not be stored.
RtdNsx *SettingsChPrime::rtdConverter()
{
    if (usesSharedConverters())
        return RtdNsx::instance();
    if (!m_privateRtd)
        m_privateRtd = new RtdNsx;
    return m_privateRtd;
}

ThermocoupleNsx *SettingsChPrime::tcConverter()
{
    if (usesSharedConverters())
        return ThermocoupleNsx::instance();
    if (!m_privateTc)
        m_privateTc = new ThermocoupleNsx;
    return m_privateTc;
}

bool SettingsChPrime::isActive() const
{
    return prActive->value() != 0;
}

// Reproduction never counts, even with code 6. For code 12 the answer depends on the input chosen
// in the scale.
bool SettingsChPrime::isCurrentMode() const
{
    if (prMode->value() == 1)
        return false;
    const uchar s = prSignal->value();
    if (s == 6 || s == 7)
        return true;
    return s == 12 && stPrime->isCurrentMeasure();
}

// The list and the scale mode are switched together and must stay in step. The channel mode is
// tested first, so prConfigMode has an effect only in measurement.
void SettingsChPrime::updateSignalList()
{
    GlobalTexts *t = GlobalTexts::instance();
    if (prMode->value() != 0) {
        prSignal->setItems(&t->listReproduceSignalTypes);
        stPrime->setMode(3);
    } else if (prConfigMode->value() == 1) {
        prSignal->setItems(&t->listMeasureSignalTypesNoCurrent);
        stPrime->setMode(2);
    } else {
        prSignal->setItems(&t->listMeasureSignalTypes);
        stPrime->setMode(0);
    }
}

// Common end of each interval choice. The custom text is read here, so a caller that needs it must
// assign it beforehand. The signal is emitted even if the limits are the same as before.
void SettingsChPrime::setInterval(uchar unit, double lo, double hi)
{
    m_intervalUnit = unit;
    m_intervalUnitText = unitCaption(unit, m_intervalCustomText);
    prValueEmul->setRange(lo, hi);
    // Reset without announcing it. If the next poll still reports a running counter, it differs
    // from this value and signalFrqSetActiveState is emitted again.
    m_counterState.store(false);
    emit signalIntervalChanged();
}

void SettingsChPrime::setSignalUnit(uchar unit)
{
    m_signalUnit = unit;
    m_signalUnitText = unitCaption(unit, m_signalCustomText);
}

// The interval comes from the output side of the scale and the signal unit from its input side.
// With output levels 0 and 100 the reproduced value is limited to 0..100, whatever the input span
// is.
void SettingsChPrime::setUnified()
{
    m_intervalCustomText = stPrime->prOutUnitsTxt->value();
    setInterval(0, stPrime->prOutLevelLo->value(), stPrime->prOutLevelHi->value());
    setSignalUnit(stPrime->prInpUnits->value());
}

void SettingsChPrime::updateInterval()
{
    updateSignalList();
    // Read after the list has been replaced, so the interval matches the value that prSignal holds
    // with the new list.
    const uchar s = prSignal->value();
    if (!isActive()) {
        // An inactive channel still gets an interval when it is set to a current. Otherwise the
        // former interval stays and no signal is emitted.
        if (!isCurrentMode())
            return;
        if (s == 7)
            setInterval(1, -100, 100);
        else if (s == 6)
            setInterval(1, -25, 25);
        else if (s == 12)
            setUnified();
        return;
    }

    // Fetched only past the inactive branch, so an inactive channel does not cause private
    // converters to be created.
    RtdNsx *rtd = rtdConverter();
    ThermocoupleNsx *tc = tcConverter();
    if (prMode->value() != 0) {
        switch (s) {
        case 0:
            // The type must be set before the limits are read, since they belong to the selected
            // characteristic. The last argument is true for reproduction and false for
            // measurement.
            rtd->setType(prUscTs->value(), true);
            setInterval(4, double(rtd->temperatureMin()), double(rtd->temperatureMax()));
            break;
        case 1:
            tc->setType(prUscTp->value(), prUscShift->value(), prUscFormat->value(), true);
            setInterval(4, double(tc->temperatureMin()), double(tc->temperatureMax()));
            break;
        case 2:
            setInterval(5, 0, 500);
            break;
        case 3:
        case 5:
            setInterval(5, 0, 4000);
            break;
        case 4:
            setInterval(5, 0, 2000);
            break;
        case 6:
            // The calibration start option widens the reproduced range from 25 to 100.
            setInterval(1, 0, StartOptions::instance().calibration ? 100 : 25);
            break;
        case 8:
            setInterval(3, 0, 12);
            break;
        case 10:
            setInterval(2, -100, 1000);
            break;
        case 12:
            setUnified();
            break;
        case 13:
            setInterval(6, 0.03, 50000);
            break;
        case 14:
            // Assigned before the call because setInterval builds the unit text from it.
            // Reproduction starts at 1, while measurement of the same code starts at 0.
            m_intervalCustomText = QStringLiteral(" ");
            setInterval(0, 1, 10000000);
            break;
        default:
            // A code without a reproduction range, such as 7, 9, 11 or 15, collapses to 0..0.
            setInterval(0, 0, 0);
            break;
        }
        return;
    }

    switch (s) {
    case 0:
        rtd->setType(prUscTs->value(), false);
        setInterval(4, double(rtd->temperatureMin()), double(rtd->temperatureMax()));
        // The interval is in unit 4 but the underlying signal has a unit of its own, here the one
        // used for signals 2 and 3. For thermocouples below it is the unit of signals 10 and 11.
        setSignalUnit(5);
        break;
    case 1:
        tc->setType(prUscTp->value(), prUscShift->value(), prUscFormat->value(), false);
        setInterval(4, double(tc->temperatureMin()), double(tc->temperatureMax()));
        setSignalUnit(2);
        break;
    case 2:
        setInterval(5, 0, 500);
        break;
    case 3:
        setInterval(5, 0, 4000);
        break;
    case 6:
        setInterval(1, -25, 25);
        break;
    case 7:
        setInterval(1, -100, 100);
        break;
    case 8:
        setInterval(3, 0, 12);
        break;
    case 9:
        setInterval(3, 0, 60);
        break;
    case 10:
        setInterval(2, -78, 78);
        break;
    case 11:
        setInterval(2, -300, 300);
        break;
    case 12:
        setUnified();
        break;
    case 13:
        setInterval(6, 0, 50000);
        break;
    case 14:
        m_intervalCustomText = QStringLiteral(" ");
        setInterval(0, 0, 10000000);
        break;
    case 15:
        setInterval(4, -55, 125);
        break;
    default:
        setInterval(0, 0, 0);
        break;
    }
}

// Code 14 is shown without decimals in either mode. In reproduction the computed number wins, so
// code 6 shows 4, and the user's setting applies only when nothing could be computed.
int SettingsChPrime::displayDecimals() const
{
    if (prSignal->value() == 14)
        return 0;
    if (prMode->value() == 1) {
        const int d = computeDecimals();
        if (d != -1)
            return d;
    }
    return prDisplayDecimals->value();
}

// Decimals of a frequency by the reproduced value.
static int frequencyDecimals(double value)
{
    // The resolution falls as the value grows: 499 gets 3 decimals, 500 gets 2, and 5000 up to and
    // including 50000 gets 1. Larger values and NaN fail every test and give -1.
    if (value < 500)
        return 3;
    if (value < 5000)
        return 2;
    if (value <= 50000)
        return 1;
    return -1;
}

// Decimals fixed by a signal code; -1 when the code fixes none.
static int signalDecimals(int code, double emulValue)
{
    switch (code) {
    case 3:
        return 2;
    case 6:
        return 4;
    case 8:
        return 5;
    case 2:
    case 10:
        return 3;
    case 14:
        return 0;
    case 13:
        return frequencyDecimals(emulValue);
    default:
        return -1;
    }
}

// For a unified signal the decimals of the input kind are shifted by the order of magnitude of
// input span over output span. With a base of 4 and an input of 4..20, an output of 0..1000 gives
// a ratio of 0.016, a shift of -1 and 3 decimals; an output of 0..1 gives 16, a shift of 2 and 6
// decimals.
int SettingsChPrime::computeDecimals() const
{
    const int s = prSignal->value();
    const double emul = prValueEmul->value();
    if (s != 12)
        return signalDecimals(s, emul);

    const int kind = stPrime->inputKind();
    // Code 14 would return a valid 0 and be shifted like the rest, so it is excluded explicitly.
    const int base = kind == 14 ? -1 : signalDecimals(kind, emul);
    if (base < 0)
        return -1;
    const double ratio = (stPrime->prInpLevelHi->value() - stPrime->prInpLevelLo->value()) /
                         (stPrime->prOutLevelHi->value() - stPrime->prOutLevelLo->value());
    // Equal output levels make the ratio infinite or NaN, and equal input levels make it 0, which
    // has no logarithm. The caller then falls back to the user's setting.
    if (std::isnan(ratio) || ratio == 0 || std::isinf(ratio))
        return -1;
    const double k = std::ceil(std::log10(std::fabs(ratio)));
    if (std::fabs(k) > 10)
        return -1;
    return base + int(k);
}

// From another thread the flag is raised through the event queue, so polled states queued earlier
// are still judged by its old value. If this object is destroyed first, the queued call is
// dropped.
void SettingsChPrime::markCounterStateWritten()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { m_counterStateReady.store(true); }, Qt::QueuedConnection);
        return;
    }
    m_counterStateReady.store(true);
}

// Any non-zero register value means on. The value is reduced to a bool before queuing, so the
// later call does not depend on the caller's data.
void SettingsChPrime::onCounterStatePolled(ushort value)
{
    const bool on = value != 0;
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, on] { applyPolledState(on); }, Qt::QueuedConnection);
        return;
    }
    applyPolledState(on);
}

void SettingsChPrime::applyPolledState(bool on)
{
    // Repeated polls with the same state stop here, so listeners hear only of changes. While the
    // flag is down a poll does not alter the stored state either.
    if (!m_counterStateReady.load() || on == m_counterState.load())
        return;
    m_counterState.store(on);
    emit signalFrqSetActiveState(on);
}

// The shift is added to every result: type 5 with a shift of 0.5 gives 46.5. Types 16 and 17 take
// their value from the shared converter's parameters and become NaN if it does not exist.
double SettingsChPrime::nominalR0() const
{
    RtdNsx *rtd = RtdNsx::instance();
    double r0;
    switch (prUscTs->value()) {
    case 0:
    case 13:
        r0 = 1000;
        break;
    case 1:
    case 14:
        r0 = 500;
        break;
    case 3:
    case 6:
    case 8:
    case 11:
        r0 = 50;
        break;
    case 5:
        r0 = 46;
        break;
    case 9:
    case 12:
        r0 = 53;
        break;
    case 16:
        r0 = rtd ? rtd->prR0->value() : std::nan("");
        break;
    case 17:
        r0 = rtd ? rtd->prRtt->value() : std::nan("");
        break;
    default:
        // Types 2, 4, 7, 10 and 15 arrive here and get 100. Types from 18 on have no nominal
        // value, so only the shift remains.
        r0 = prUscTs->value() >= 18 ? 0 : 100;
        break;
    }
    return r0 + prR0Shift->value();
}

// Each test relies on the ones before it, so type 5 falls in the 4..6 group. The groups are the
// same as in resistanceAt, and a new type has to be placed in both.
long double SettingsChPrime::coefficientA() const
{
    const uchar type = prUscTs->value();
    RtdNsx *rtd = RtdNsx::instance();
    if (type <= 3)
        return 0.0039083;
    if (type <= 6)
        return 0.003969;
    if (type <= 9)
        return 0.00426;
    if (type <= 12)
        return 0.00428;
    if (type <= 15)
        return 0.0054963;
    if (type == 16)
        return rtd ? rtd->prA->value() : std::nan("");
    if (type == 17)
        return rtd ? rtd->prA1->value() : std::nan("");
    return 0;
}

// The nominal resistance passed on already contains the R0 shift, so the shift affects the whole
// curve and not only its zero point. Types from 18 on return 0.
long double SettingsChPrime::resistanceAt(long double t) const
{
    const uchar type = prUscTs->value();
    const double r0 = nominalR0();
    if (type <= 3)
        return RtdNsx::resistancePt385(t, r0);
    if (type <= 6)
        return RtdNsx::resistancePt391(t, r0);
    if (type <= 9)
        return RtdNsx::resistanceCu426(t, r0);
    if (type <= 12)
        return RtdNsx::resistanceCu428(t, r0);
    if (type <= 15)
        return RtdNsx::resistanceNi617(t, r0);
    if (type == 16)
        return RtdNsx::resistanceCvd(t, r0);
    if (type == 17) {
        // This calculation runs on the converter object, unlike the static functions above, so a
        // missing instance yields NaN.
        RtdNsx *rtd = RtdNsx::instance();
        return rtd ? rtd->resistanceIts90(t, r0) : std::nanl("");
    }
    return 0;
}

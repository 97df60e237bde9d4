// The steps the automatic calibration procedures are made of.

#include "calibration/CalibrationPoint.h"
#include "calibration/CalibrationRecordStore.h"
#include "calibration/FlukeHandler.h"
#include "calibration/GPIB488.h"
#include "calibration/KR70Handler.h"
#include "calibration/NavuHandler.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelInfo.h"
#include "framework/GlobalTexts.h"
#include "framework/StatisticsBuffer.h"
#include "framework/Timing.h"
#include "framework/ValueText.h"

#include <QDate>
#include <QDebug>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QMutexLocker>
#include <QThread>

#include <cmath>
#include <limits>

using Field = CalibrationModelAccess::Field;

namespace {

// Gives the enum name of an action for messages. valueToKey returns null for a number the enum
// does not contain, and then the number itself is shown.
QString actionKey(int action)
{
    const char *key = QMetaEnum::fromType<ModbusHandler::enumActions>().valueToKey(action);
    return key ? QString::fromLatin1(key) : QString::number(action);
}

// The literal is the fallback for the time when no GlobalTexts instance exists.
QString degreeText()
{
    return GlobalTexts::instance() ? GlobalTexts::instance()->unitCelsius : QStringLiteral("°C");
}

// Register 434 of the image: the temperature-calibration step (0 none, 1..6).
quint16 thermoStepOf(DeviceNavu *device)
{
    // The block is indexed from register 336, so register 434 is element 98. Without a device the
    // answer is 0, the same as no step running, and measureThermoStep refuses that.
    return device ? device->blockCalibration.data(434 - 336) : 0;
}

} // namespace

// Besides showing the text with type 0, this keeps it as the current step text. showError and
// showResult leave that text alone.
void FlukeHandler::showInfo(const QString &text)
{
    m_stepText = text;
    emit signalDisplayText(text, 0);
}

void FlukeHandler::showError(const QString &text)
{
    emit signalDisplayText(text, 1);
}

void FlukeHandler::showResult(const QString &text)
{
    emit signalDisplayText(text, 3);
}

void FlukeHandler::stepProgress()
{
    // A total of 0 means that no progress is being counted, and the test also keeps the division
    // below from dividing by zero.
    if (progressTotal == 0)
        return;
    ++progressCount;
    // Step 61 of 242 gives 6100 / 242 = 25. More steps than planned can lead past 100, so the
    // value is bounded to what a uchar holds.
    emit signalProgress(uchar(qBound(0, progressCount * 100 / progressTotal, 255)));
}

// Sleeps in slices of stepMs so that a stop is noticed within about one slice. The result is false
// only for a stop, which callers treat as a failed step.
bool FlukeHandler::waitMs(int ms, int stepMs)
{
    QElapsedTimer timer;
    timer.start();
    const int limit = Timing::ms(ms);
    for (;;) {
        // The stop is tested before the time, so a stop wins even when the wait has just run out.
        if (stopRequested.load())
            return false;
        if (timer.elapsed() >= limit)
            return true;
        Timing::sleep(stepMs);
    }
}

// Lists the procedures in which the device puts out the value and the reference measures it. No
// kind is in both this list and that of isMeasurementKind; one in neither makes measureThermoStep
// fail.
bool FlukeHandler::isReproductionKind() const
{
    switch (m_runningKind.load()) {
    case 6:
    case 7:
    case 8:
    case 9:
    case 12:
    case 15:
    case 19:
        return true;
    default:
        return false;
    }
}

bool FlukeHandler::isMeasurementKind() const
{
    switch (m_runningKind.load()) {
    case 10:
    case 11:
    case 13:
    case 14:
    case 16:
    case 20:
        return true;
    default:
        return false;
    }
}

// Modes 1 to 3 are the temperature modes, each with its own window in measureThermoStep. Other
// modes take the normal calibration and check.
bool FlukeHandler::thermalPath() const
{
    const int m = m_settings.autoCalibMode;
    return m == 1 || m == 2 || m == 3;
}

// ---------------------------------------------------------------- driver

bool FlukeHandler::waitDriverAction(int action, int timeoutMs, int counted, bool stoppable)
{
    // The end of an action is seen by its finish count rising above counted. The caller must
    // therefore read the count before sending the request, or an action that ends quickly would be
    // missed and waited for until the time-out.
    QElapsedTimer timer;
    timer.start();
    const int limit = Timing::linkMs(timeoutMs);
    for (;;) {
        // Tested before the stop, so an action that has already finished counts as done even if a
        // stop arrived in the meantime.
        if (finishCount(action) > counted)
            return true;
        // A wait that is not stoppable ignores the stop request but still ends when m_closing is
        // set. Neither case is noted as unanswered; only the time-out is.
        if ((stoppable && stopRequested.load()) || m_closing.load())
            return false;
        if (timer.elapsed() >= limit) {
            noteUnanswered();
            return false;
        }
        Timing::sleep(10);
    }
}

// The driver's own wait for a free request slot (up to 100 s) does not see a
// stop or a close; this one does, and hands the request over once the slot is
// free.
bool FlukeHandler::requestDriver(int action, bool stoppable)
{
    if (!m_driver)
        return false;
    QElapsedTimer timer;
    timer.start();
    const int limit = Timing::ms(100000);
    while (m_driver->nextAction() != 0) {
        // The program's close ends a wait that is not stoppable only here, before anything went out.
        if ((stoppable ? stopRequested.load() : m_ending.load()) || m_closing.load())
            return false;
        if (timer.elapsed() >= limit) {
            noteUnanswered();
            return false;
        }
        Timing::sleep(10);
    }
    // The slot was free a moment ago, yet the driver may still refuse; a refusal is noted like a
    // time-out.
    if (m_driver->requestAction(action))
        return true;
    noteUnanswered();
    return false;
}

// A time-out or a stop during the wait is a failure of the step.
bool FlukeHandler::runDriverAction(int action, int timeoutMs)
{
    if (!m_driver)
        return false;
    // Read before the request goes out, as waitDriverAction needs it.
    const int counted = finishCount(action);
    if (!requestDriver(action))
        return false;
    if (!waitDriverAction(action, timeoutMs, counted)) {
        showError(tr("Таймаут ожидания завершения дейтсвия %1").arg(actionKey(action)));
        return false;
    }
    return true;
}

// Succeeds once no action is running and none is waiting. Looking at the current one alone would
// return between two queued actions.
bool FlukeHandler::waitDriverIdle()
{
    if (!m_driver)
        return false;
    QElapsedTimer timer;
    timer.start();
    const int limit = Timing::linkMs(30000);
    for (;;) {
        Timing::sleep(10);
        if (m_driver->currentAction() == 0 && m_driver->nextAction() == 0)
            return true;
        if (stopRequested.load())
            return false;
        if (timer.elapsed() >= limit) {
            noteUnanswered();
            return false;
        }
    }
}

void FlukeHandler::noteUnanswered()
{
    m_unanswered = true;
}

// Combines the time-outs noted here with the driver's own silence counter, compared with the mark,
// so a missing answer is seen whichever side noticed it.
bool FlukeHandler::stepUnanswered() const
{
    return m_unanswered || (m_driver && m_driver->silenceCount() != m_silenceMark);
}

// Reads the status anew and confirms that the device is still in mode 4 and that the driver's
// error count has not passed the mark. The outcome is also left in result, which writeChain and
// pressButton look at later.
bool FlukeHandler::checkCalibrationMode(bool stoppable)
{
    if (!m_driver || !m_device)
        return false;
    const int counted = finishCount(ModbusHandler::actReadStatus);
    if (!requestDriver(ModbusHandler::actReadStatus, stoppable))
        return false;
    if (!waitDriverAction(ModbusHandler::actReadStatus, 10000, counted, stoppable)) {
        showError(tr("Таймаут ожидания завершения дейтсвия %1").arg(actionKey(ModbusHandler::actReadStatus)));
        result = 1;
        return false;
    }
    if (m_device->mode() != 4) {
        result = 1;
        return false;
    }
    // Set before the error count is tested; a count above m_errorMark turns it back to 1. That
    // count covers errors since the mark was set, not only those of this read.
    result = 0;
    if (m_driver->errorCount() > m_errorMark) {
        showError(tr("Ошибка обмена с НАВУ!"));
        result = 1;
        return false;
    }
    return true;
}

bool FlukeHandler::checkConnection()
{
    // The meter is not contacted when the auxiliary reference is used; the device's own mode is
    // checked in both cases.
    if (!auxiliaryReference.load()) {
        showInfo(tr("Подключение к Fluke..."));
        if (!gpib || !gpib->connectDevice()) {
            result = 1;
            showError(tr("Ошибка подключения!"));
            return false;
        }
        result = 0;
        showInfo(tr("Связь установлена"));
    }
    showInfo(tr("Проверка режима работы НАВУ..."));
    // The status is read directly and not through checkCalibrationMode, so that a device outside
    // mode 4 gets the message that calibration is not started.
    if (!runDriverAction(ModbusHandler::actReadStatus, 10000))
        return false;
    if (!m_device || m_device->mode() != 4) {
        result = 1;
        showError(tr("Градуировка не запущена!"));
        return false;
    }
    result = 0;
    showInfo(tr("Проверка режима работы НАВУ успешно завершена"));
    return true;
}

bool FlukeHandler::pressButton(uchar button, int timeoutMs)
{
    switch (button) {
    case 3:
        // The display receives minus infinity for the lower limit and plus infinity for the upper
        // one, since no numeric value is known at this point.
        emit signalPutDisplay(0, -std::numeric_limits<double>::infinity());
        showInfo(tr("Воспроизведение нижнего предела диапазона..."));
        break;
    case 4:
        emit signalPutDisplay(0, std::numeric_limits<double>::infinity());
        showInfo(tr("Воспроизведение верхнего предела диапазона..."));
        break;
    case 8:
        showInfo(tr("Чтение значения НАВУ..."));
        break;
    case 9:
        showInfo(tr("Расчёт коэффициентов..."));
        break;
    case 10:
        // The same button starts and stops the correction, so the text depends on whether a step
        // is running before it is pressed.
        showInfo(thermoStepOf(m_device) != 0 ? tr("Остановка режима термокоррекции...")
                                             : tr("Запуск режима термокоррекции..."));
        break;
    case 11:
        showInfo(tr("Переход на следующий шаг термокоррекции..."));
        break;
    case 12:
        showInfo(tr("Чтение сигнала НАВУ..."));
        break;
    case 13:
        showInfo(tr("Чтение температуры НАВУ..."));
        break;
    default:
        break;
    }
    if (!m_driver || !m_device)
        return false;
    // The button number must be in the control block before the request below, which is what makes
    // the driver send it.
    m_device->blockCalibrationControl.setData(0, button);
    // The wait is for the calibration read and not for the button action itself, so the step is
    // complete only when a fresh read has finished after the press.
    const int counted = finishCount(ModbusHandler::actCalibrationRead);
    if (!requestDriver(ModbusHandler::actCalibrationHandleButton))
        return false;
    if (!waitDriverAction(ModbusHandler::actCalibrationRead, timeoutMs, counted)) {
        showError(tr("Таймаут ожидания завершения дейтсвия %1 при выполнении %2")
                      .arg(actionKey(ModbusHandler::actCalibrationRead),
                           actionKey(ModbusHandler::actCalibrationHandleButton)));
        return false;
    }
    if (!checkCalibrationMode())
        return false;
    if (!waitMs(2000, 100))
        return false;
    return result == 0;
}

// Closes and reopens the session between thermo steps, then confirms that the device came back in
// mode 4 without new exchange errors.
bool FlukeHandler::restartSession()
{
    if (!waitDriverIdle())
        return false;
    const int counted = finishCount(ModbusHandler::actSessionCloseOpen);
    if (!requestDriver(ModbusHandler::actSessionCloseOpen))
        return false;
    if (!waitDriverAction(ModbusHandler::actSessionCloseOpen, 10000, counted)) {
        showError(
            tr("Таймаут ожидания завершения дейтсвия %1").arg(actionKey(ModbusHandler::actSessionCloseOpen)));
        return false;
    }
    if (!waitMs(1000, 10))
        return false;
    if (!runDriverAction(ModbusHandler::actReadStatus, 10000))
        return false;
    if (m_device->mode() != 4) {
        result = 1;
        return false;
    }
    if (m_driver->errorCount() > m_errorMark) {
        showError(tr("Ошибка НАВУ!"));
        result = 1;
        return false;
    }
    result = 0;
    return true;
}

// ---------------------------------------------------------------- range and coefficients

bool FlukeHandler::setCalibrationRange(uchar mode, uchar signalType)
{
    showInfo(tr("Установка режима градуировки НАВУ..."));
    // The device's registers are read first, so that the comparison below is made after a fresh
    // read and not on what an earlier step left.
    if (!waitDriverIdle() || !runDriverAction(ModbusHandler::actCalibrationRead, 10000) ||
        !checkCalibrationMode() || !waitDriverIdle())
        return false;
    // Compares mode and signal type with the wanted pair. Without a registered model it answers
    // false, so the method goes on to the change, which then fails.
    auto holds = [&] {
        bool same = false;
        const bool present = withModel([&](CalibrationModelAccess *m) {
            same = int(m->field(CalibrationModelAccess::CalibrationMode)) == mode &&
                   int(m->field(CalibrationModelAccess::SignalType)) == signalType;
        });
        if (!present)
            qWarning() << "FlukeHandler: no calibration model is registered";
        return same;
    };
    // A range that is already active is left alone, which saves the write and the pause.
    if (holds())
        return true;
    // Mode and type are set before the limits are applied, since the limits follow the mode, and
    // the registers are stored last so that they carry the complete change to the device.
    const bool stored = changeModel([&](CalibrationModelAccess *m) {
        m->setField(CalibrationModelAccess::CalibrationMode, mode);
        m->setField(CalibrationModelAccess::SignalType, signalType);
        m->applyModeLimits();
        m->storeToRegisters();
    });
    if (!stored)
        return false;
    if (!runDriverAction(ModbusHandler::actCalibrationSetMode, 10000) || !checkCalibrationMode() ||
        !waitDriverIdle() || !checkCalibrationMode())
        return false;
    if (!waitMs(1000, 100))
        return false;
    // A completed action alone is not enough: the pair must really be held after the pause,
    // otherwise later writes would go to another range.
    if (!holds())
        return false;
    showInfo(tr("Установка режима градуировки НАВУ завершена"));
    return true;
}

// The common path of configuration writes: model to registers, write, pause, read back, pause. It
// counts one progress step on success. An index below 0 means an ordinary write without a
// temperature point.
bool FlukeHandler::writeChain(int writeAction, int thermoIndex)
{
    showInfo(tr("Конфигурация НАВУ..."));
    if (!changeModel([](CalibrationModelAccess *m) { m->storeToRegisters(); }))
        return false;
    if (!waitDriverIdle())
        return false;
    // A failure left in result by an earlier step skips both the write and the read-back. The
    // method then still goes through the waits and ends in the error text below.
    if (result == 0) {
        if (thermoIndex >= 0)
            m_device->setTemperaturePointIndex(thermoIndex);
        if (!runDriverAction(writeAction, 10000) || !checkCalibrationMode())
            return false;
    }
    if (!waitMs(2000, 100) || !waitDriverIdle())
        return false;
    if (result == 0) {
        if (!runDriverAction(ModbusHandler::actCalibrationRead, 10000) || !checkCalibrationMode())
            return false;
    }
    if (!waitMs(2000, 100) || !waitDriverIdle())
        return false;
    if (result != 0) {
        showError(tr("Ошибка конфигурации НАВУ!"));
        result = 1;
        return false;
    }
    showInfo(tr("Конфигурация НАВУ успешно завершена"));
    result = 0;
    stepProgress();
    return true;
}

bool FlukeHandler::writeConfiguration()
{
    return writeChain(ModbusHandler::actCalibrationWriteSelect, -1);
}

// The index counts from 0 while the steps count from 1, so measureThermoStep passes k - 1.
bool FlukeHandler::writeThermoConfiguration(int index)
{
    return writeChain(ModbusHandler::actCalibrationThermoWrite, index);
}

// Sends just the named fields. The old selection is cleared first, or fields of an earlier write
// would go out again. The caller must have put the new values into the model before this call.
bool FlukeHandler::writeSet(const QList<Field> &fields)
{
    const bool selected = withModel([&](CalibrationModelAccess *m) {
        m->clearWriteSelection();
        for (Field f : fields)
            m->selectForWrite(f);
    });
    return selected && writeConfiguration();
}

bool FlukeHandler::readBackCalibration()
{
    if (!waitDriverIdle() || !runDriverAction(ModbusHandler::actCalibrationRead, 10000) ||
        !waitDriverIdle() || !checkCalibrationMode())
        return false;
    return result == 0;
}

bool FlukeHandler::saveCoefficients()
{
    showResult(tr("Сохранение калибровочных коэффициентов в энергонезависимую память..."));
    if (!runDriverAction(ModbusHandler::actCalibrationSave, 10000))
        return false;
    return checkCalibrationMode();
}

bool FlukeHandler::startThermoCorrection()
{
    // Button 10 toggles, so a correction still running is stopped first and the press below starts
    // a new one. One press alone would just switch it off.
    if (thermoStepOf(m_device) != 0 && !pressButton(10, 10000))
        return false;
    if (!pressButton(10, 10000))
        return false;
    const int m = m_settings.autoCalibMode;
    // Skips the steps of the lower modes, two for each: mode 1 presses 0 times, mode 2 twice and
    // mode 3 four times. The two measured steps of the mode follow.
    for (int i = 0; i < 2 * m - 2; ++i) {
        if (!pressButton(11, 10000))
            return false;
    }
    return true;
}

bool FlukeHandler::finishThermoCorrection()
{
    const int m = m_settings.autoCalibMode;
    // Passes the steps that remain after the two measured ones: 4 in mode 1, 2 in mode 2 and 0 in
    // mode 3. Together with startThermoCorrection and two measureThermoStep calls, this makes 6
    // presses in each mode.
    for (int i = 0; i < 6 - 2 * m; ++i) {
        if (!pressButton(11, 10000))
            return false;
    }
    showResult(tr("Сохранение калибровочных коэффициентов в энергонезависимую память..."));
    return runDriverAction(ModbusHandler::actCalibrationSave, 10000) && checkCalibrationMode();
}

// Performs one step at one nominal: takes the reference value, writes it into the row of the step,
// has the device read its temperature, checks that against the window of the mode, then moves on.
// The point is filled only after the move and the session restart have succeeded.
bool FlukeHandler::measureThermoStep(CalibrationPoint *point, double nominal, bool stabilise)
{
    double lower = 0, upper = 0;
    switch (m_settings.autoCalibMode) {
    case 1:
        lower = 25;
        upper = 55;
        break;
    case 2:
        lower = 45;
        upper = 75;
        break;
    case 3:
        lower = -20;
        upper = 10;
        break;
    default:
        return false;
    }
    if (!waitDriverIdle())
        return false;
    // The step number comes from the device and not from a counter here, so the row written is the
    // one the device is really on.
    const int k = thermoStepOf(m_device);
    if (k < 1 || k > 6)
        return false;
    auto readRow = [&] {
        return waitDriverIdle() && runDriverAction(ModbusHandler::actCalibrationRead, 10000) &&
               waitDriverIdle() && checkCalibrationMode() && result == 0;
    };
    using Step = CalibrationModelAccess::StepField;
    if (isReproductionKind()) {
        double ref = 0;
        // The reference is the stable reading of the meter, not the nominal; the nominal only sets
        // the window in which it is accepted.
        if (!waitStable(&ref, point, nominal) || !readRow())
            return false;
        if (!changeModel([&](CalibrationModelAccess *m) {
                m->setStepField(k, CalibrationModelAccess::StepReference, ref);
            }))
            return false;
        if (!writeThermoConfiguration(k - 1) || !pressButton(13, 10000) || !readBackCalibration())
            return false;
    } else if (isMeasurementKind()) {
        // With stabilise set, the measured mean replaces nominal and becomes the reference.
        // Without it the passed nominal is used as it is, as for fixed resistors.
        if (stabilise && (!waitStable(&nominal, point, nominal) || !waitDriverIdle()))
            return false;
        if (!readRow())
            return false;
        if (!changeModel([&](CalibrationModelAccess *m) {
                m->setStepField(k, CalibrationModelAccess::StepReference, nominal);
            }))
            return false;
        // Temperature first, then the signal. The signal read gets 200 s instead of the usual 10
        // s.
        if (!writeThermoConfiguration(k - 1) || !pressButton(13, 10000) || !waitDriverIdle() ||
            !pressButton(12, 200000) || !readBackCalibration())
            return false;
        double m = NAN;
        withModel([&](CalibrationModelAccess *model) { m = model->stepField(k, Step::StepMeasurement); });
        showResult(tr("Измеренное значение НАВУ: %1 %2").arg(numberText(m, decimals), unitsText()));
    } else {
        return false;
    }
    double t = NAN, r = NAN, m = NAN;
    withModel([&](CalibrationModelAccess *model) {
        t = model->stepField(k, Step::StepTemperature);
        r = model->stepField(k, Step::StepReference);
        m = model->stepField(k, Step::StepMeasurement);
    });
    const QString degree = degreeText();
    showResult(tr("Температура: %1 %4  Эталон: %2 %5  НАВУ: %3 %5")
                   .arg(numberText(t, 3), numberText(r, 5), numberText(m, 5), degree, unitsText()));
    // Written as a negated range, so a NaN temperature, for instance when the model could not be
    // read, is refused as well.
    if (!(t >= lower && t <= upper)) {
        showError(tr("Температура %1 %4 выходит за пределы [%2, %3]")
                      .arg(numberText(t, 3), numberText(lower, 1), numberText(upper, 1), degree));
        return false;
    }
    // The device moves to the next step only after the temperature was accepted. The order must
    // stay, because the register read at the top of the next call depends on it.
    if (!pressButton(11, 10000) || !restartSession())
        return false;
    // Odd steps fill thermo[0] to thermo[2], even ones thermo[3] to thermo[5]. In mode 2 step 3 is
    // the first half and step 4 the second. queueRecord relies on the order temperature,
    // measurement, reference.
    double *pair = ((k - 1) % 2 == 0) ? point->thermo : point->thermo + 3;
    pair[0] = t;
    pair[1] = m;
    pair[2] = r;
    return true;
}

// ---------------------------------------------------------------- input value and prompts

uchar FlukeHandler::valueSource() const
{
    // The auxiliary reference takes precedence over the emulation setting, which counts only for
    // kinds 10, 11 and 14. Elsewhere the answer is 0 and setSourceValue asks the user.
    if (auxiliaryReference.load())
        return 2;
    const uchar kind = m_runningKind.load();
    if (kind == 10 || kind == 11 || kind == 14)
        return uchar(m_settings.measUEmulMode);
    return 0;
}

// Source 0 has nothing to reset, but it still counts a progress step and succeeds, so procedures
// can call this whatever the source.
bool FlukeHandler::resetSource()
{
    const uchar source = valueSource();
    if (source == 1) {
        showInfo(tr("Сброс компаратора..."));
        if (!kr70 || !kr70->reset()) {
            showInfo(tr("Ошибка сброса компаратора"));
            return false;
        }
        showInfo(tr("Сброс компаратора выполнен"));
    } else if (source == 2) {
        showInfo(tr("Сброс вспомогательного НАВУ..."));
        if (!navu || !navu->reset()) {
            showInfo(tr("Ошибка сброса вспомогательного НАВУ"));
            return false;
        }
        showInfo(tr("Сброс вспомогательного НАВУ выполнен"));
    }
    stepProgress();
    return true;
}

bool FlukeHandler::setSourceValue(double value)
{
    if (stopRequested.load())
        return false;
    const uchar source = valueSource();
    const uchar kind = m_runningKind.load();
    if (source == 1) {
        showInfo(tr("Установка значения компаратора..."));
        bool ok = false;
        // A missing comparator or a kind without a branch leaves ok false and fails below. The
        // kind selects the unit of the value: 11 volts, 14 milliamps, 10 millivolts.
        if (kr70) {
            if (kind == 11)
                ok = kr70->setVoltage(value);
            else if (kind == 14)
                ok = kr70->setMilliamps(value);
            else if (kind == 10)
                ok = kr70->setMillivolts(value);
        }
        if (!ok) {
            showInfo(tr("Ошибка установки значения компаратора"));
            return false;
        }
    } else if (source == 2) {
        showInfo(tr("Установка значения вспомогательного НАВУ..."));
        // Zero stands for a procedure the auxiliary calibrator has no signal for, and it is
        // refused before setValue is called.
        uchar navuKind = 0;
        if (kind == 10)
            navuKind = 2;
        else if (kind == 11)
            navuKind = 3;
        else if (kind == 14 || kind == 20)
            navuKind = 1;
        else if (kind == 16)
            navuKind = 5;
        if (!navu || navuKind == 0 || !navu->setValue(value, navuKind)) {
            showError(tr("Ошибка установки значения вспомогательного НАВУ"));
            return false;
        }
    } else {
        showInfo(tr("Ожидание установки воспроизводимого значения..."));
        // Raised before the message goes out. In the opposite order a quick answer could clear the
        // flag first, and the procedure would then wait for a second one.
        waitingForUser.store(true);
        emit signalMessage(tr("Установите на входе НАВУ %1 %2 и нажмите «Далее».")
                               .arg(generalNumberText(value), unitsText()));
        if (!waitForUser())
            return false;
    }
    showInfo(tr("Установлено значение %1 %2...").arg(generalNumberText(value), unitsText()));
    stepProgress();
    return true;
}

bool FlukeHandler::setPolarity(bool direct)
{
    if (stopRequested.load())
        return false;
    // With the comparator the direction is only stored in the object, without a prompt. With the
    // other sources the user has to switch over by hand.
    if (valueSource() == 1) {
        if (kr70)
            kr70->polarityDirect = direct;
        return kr70 != nullptr;
    }
    waitingForUser.store(true);
    emit signalMessage(direct ? tr("Переключите на прямую полярность и нажмите «Далее».")
                              : tr("Переключите на обратную полярность и нажмите «Далее»."));
    return waitForUser();
}

bool FlukeHandler::setAuxiliaryMode(uchar signal)
{
    if (!auxiliaryReference.load())
        return true;
    // The auxiliary device can be prepared as a meter only when the calibrated device puts out the
    // value; for other kinds this fails instead of measuring nothing.
    if (isReproductionKind())
        return navu && navu->prepareMeasurement(signal);
    return false;
}

bool FlukeHandler::waitForUser()
{
    // The flag is tested before the stop: once it has been cleared the wait succeeds, even if a
    // stop was requested too. askCustomAction therefore tests the stop again itself.
    while (waitingForUser.load()) {
        if (stopRequested.load())
            return false;
        Timing::sleep(100);
    }
    return true;
}

// Prompts and waits for the answer. The rewire flag adds just the two status texts around the
// wait.
bool FlukeHandler::askUser(const QString &text, bool rewire)
{
    if (rewire)
        showInfo(tr("Ожидание перекоммутации..."));
    waitingForUser.store(true);
    emit signalMessage(text);
    // A prompt answered with a stop ends the procedure.
    if (!waitForUser())
        return false;
    if (rewire)
        showInfo(tr("Перекоммутация завершена"));
    return true;
}

bool FlukeHandler::askFinished()
{
    // Sent as a fixed 100, because the counted steps need not add up to the planned total.
    emit signalProgress(100);
    return askUser(tr("Процесс завершен!"), false);
}

bool FlukeHandler::askCustomAction(uchar code)
{
    waitingForUser.store(true);
    emit signalCustomAction(code);
    if (!waitForUser())
        return false;
    // The dialog may have changed settings (the reference resistor).
    inGui([this] { takeSettings(); });
    return !stopRequested.load();
}

// ---------------------------------------------------------------- measurement

bool FlukeHandler::configureFluke(uchar range)
{
    // Returns before flukeRange and result are touched, so a run with the auxiliary reference
    // keeps the values they had.
    if (auxiliaryReference.load())
        return true;
    showInfo(tr("Конфигурация Fluke..."));
    flukeRange = range;
    const bool ok = gpib && gpib->selectRange(range);
    if (ok) {
        result = 0;
        showInfo(tr("Конфигурация Fluke успешно завершена"));
    } else {
        result = 1;
        showError(tr("Ошибка конфигурации Fluke!"));
    }
    return ok;
}

// Units of the procedure per unit of the reference: the meter reads volts
// (ohms), the auxiliary calibrator the procedure's own units.
double FlukeHandler::referenceUnits() const
{
    if (auxiliaryReference.load() || unitMode == 0)
        return 1.0;
    // In mode 1 the scale is used as given, otherwise the current follows from the voltage across
    // the resistor: with 100 the factor is 1000 / 100 = 10, and 0.5 V stands for 5 units.
    const double f = unitMode == 1 ? unitScale : 1000.0 / m_settings.currentReffR;
    // A resistor of 0 makes the factor infinite and a scale of 0 would make it useless as a
    // divisor; both become NaN, which stillPrevious tests for.
    return std::isfinite(f) && f != 0 ? f : NAN;
}

// A slow bench may go on showing the previous point's value well past the
// settling delay, also the last point of the previous procedure: a stable
// reading that is nearer the value taken at that point than its own nominal,
// while the nominal moved, is that point's, not this one's.
bool FlukeHandler::stillPrevious(double mean, double nominal, double limit) const
{
    const double f = referenceUnits();
    // No comparison is possible before the first stable value, without a usable factor, or after a
    // change of the reference. The reading is then taken as the new point's own.
    if (std::isnan(m_lastStableValue) || std::isnan(f) || m_lastStableAux != auxiliaryReference.load())
        return false;
    // If the nominal moved by no more than twice the stability limit, old and new value cannot be
    // told apart, and refusing one would keep the wait going for nothing.
    if (std::fabs(nominal / f - m_lastStableNominal) <= 2 * limit / f)
        return false;
    // Last point 0 read as 0, new nominal 25, mean 0.001: the distance to the old value is 0.001
    // and to the new nominal 24.999, so the reading is the old one. Both sides are in reference
    // units, which keeps procedures with different units comparable.
    return std::fabs(mean / f - m_lastStableValue) < std::fabs(mean / f - nominal / f);
}

// Takes a reading about once a second until the mean is settled, inside the window and not the
// previous point's, and only then writes it to value. There is no time-out for the settling: a
// mean that stays outside the window keeps the loop going until a stop or a read error.
bool FlukeHandler::waitStable(double *value, CalibrationPoint *point, double nominal)
{
    const bool aux = auxiliaryReference.load();
    showInfo(tr("Стабилизация измерений %1...").arg(aux ? tr("вспомогательного НАВУ") : tr("Fluke")));
    if (!waitMs(1000, 100))
        return false;
    StatisticsBuffer buffer(10);
    const double low = nominal - point->band;
    const double high = nominal + point->band;
    // A point can bring its own settling delay in milliseconds; otherwise the pause of the
    // settings applies, which is in seconds.
    const qint64 delay = point->ownDelay ? point->delayMs : qint64(m_settings.measurePauseS) * 1000;
    // Limited before the cast to int, so a very long delay cannot overflow.
    const qint64 delayScaled = Timing::ms(int(qMin<qint64>(delay, std::numeric_limits<int>::max())));
    QElapsedTimer since;
    since.start();
    QElapsedTimer hold;
    bool holding = false;
    // A settled mean in the window that was refused as the previous point's; the user, who sees no
    // end to the wait, is told it when he stops.
    double stale = NAN;
    while (!stopRequested.load()) {
        double v = 0;
        if (aux) {
            if (isMeasurementKind()) {
                // In a measurement procedure the auxiliary calibrator is the source, so there is
                // no reading to fetch. The nominal is fed in and settles by itself.
                v = nominal;
            } else if (!navu || !navu->readNewValue(&v)) {
                result = 1;
                return false;
            }
        } else {
            if (!gpib || !gpib->readValue() || !convertReading(gpib->lastReply(), &v)) {
                showError(tr("Ошибка обмена!"));
                result = 1;
                return false;
            }
            result = 0;
        }
        buffer.append(v);
        emit signalPutDisplay(1, v);
        emit signalPutDisplay(2, double(buffer.standardDeviation()));
        emit signalPutDisplay(3, double(buffer.maxStep()));
        emit signalPutDisplay(4, point->stabilityLimit);
        // Two conditions at once: the buffered readings are settled and the delay since the start
        // is over. Settling early does not shorten the delay.
        if (buffer.isSettled(point->stabilityLimit) && since.elapsed() > delayScaled) {
            // The readings must then stay settled for more than 3 s. One unsettled reading clears
            // holding and the time starts again.
            if (holding && hold.elapsed() > Timing::ms(3000)) {
                const double mean = double(buffer.mean());
                const bool inWindow = mean >= low && mean <= high;
                // Cleared at each settled evaluation, so the message after a stop refers to the
                // latest mean and not to an older refusal.
                stale = NAN;
                if (inWindow && stillPrevious(mean, nominal, point->stabilityLimit)) {
                    stale = mean;
                } else if (inWindow) {
                    // Kept in reference units for stillPrevious at the next point, which may
                    // belong to a procedure with other units.
                    m_lastStableValue = mean / referenceUnits();
                    m_lastStableNominal = nominal / referenceUnits();
                    m_lastStableAux = aux;
                    *value = mean;
                    showResult(tr("Значение: %1 %2").arg(numberText(mean, decimals), unitsText()));
                    // Five steps for each stable value.
                    for (int i = 0; i < 5; ++i)
                        stepProgress();
                    return true;
                }
            } else if (!holding) {
                hold.start();
                holding = true;
            }
        } else {
            holding = false;
            stale = NAN;
        }
        if (!waitMs(1000, 10))
            break;
    }
    // Reached by a stop. Without a refused mean the method ends silently, since the user caused
    // the end himself.
    if (!std::isnan(stale))
        showError(tr("Показание %1 %2 не принято: оно ближе к значению предыдущей точки %3 %2, чем к %4 %2")
                      .arg(numberText(stale, decimals), unitsText(),
                           numberText(m_lastStableValue * referenceUnits(), decimals),
                           numberText(nominal, decimals)));
    return false;
}

// ---------------------------------------------------------------- points and records

void FlukeHandler::reportPoint(uchar type, const QString &verdict, double nominal, double deviation,
                               double secondNominal, CalibrationPoint *point)
{
    const QString units = unitsText();
    emit signalDisplayText(
        pointFormat.arg(numberText(nominal, decimals), numberText(deviation, decimals), verdict, units),
        type);
    // Marks graded points as not yet recorded, but only in runs that do write records: a store
    // exists and the run is thermal or a full check. writeRecords clears the mark.
    m_pointsUnrecorded = s_store.load() && (thermalPath() || (m_settings.activeCheck != 0 && !simplified.load()));
    // The record gets the same format as the display but plain numbers, its own nominal and an
    // empty verdict. The text is appended, so several checks of one point add up.
    point->row.info +=
        pointFormat.arg(plainNumberText(secondNominal), plainNumberText(deviation), QString(), units);
}

void FlukeHandler::showVerdict()
{
    const QString navuText = tr("НАВУ");
    // The worst result is tested first. A point outside B must decide the verdict even if the flag
    // for class A is set as well.
    if (outsideClassB)
        showError(navuText + QLatin1Char(' ') + verdictNone);
    else if (outsideClassA)
        showResult(navuText + QLatin1Char(' ') + verdictB);
    else
        showResult(navuText + QLatin1Char(' ') + verdictA);
}

// Completes the row of a point and hands it to the store's queue; the database is reached later,
// in writeRecords. Without a store the call succeeds, so calibration also works with no database.
bool FlukeHandler::queueRecord(CalibrationPoint *point)
{
    CalibrationRecordStore *store = s_store.load();
    if (!store)
        return true;
    CalibRecord &row = point->row;
    // Only the date is kept; the time is set to midnight.
    row.datetime = QDateTime(QDate::currentDate(), QTime(0, 0));
    uint serial = 0;
    inGui([&] {
        if (ModelInfo *info = ModelInfo::instance())
            serial = info->serialNumber();
    });
    row.serial = serial;
    // Mode and record type are numbered differently: mode 1 becomes type 2 and mode 2 type 1,
    // while 3 stays 3. Type 0 marks a run without thermal correction.
    switch (m_settings.autoCalibMode) {
    case 1:
        row.type = 2;
        break;
    case 2:
        row.type = 1;
        break;
    case 3:
        row.type = 3;
        break;
    default:
        row.type = 0;
        break;
    }
    // The class of the point: 0 within A, 1 outside A, 2 outside B. B is tested first because it
    // outranks A.
    row.index = point->outsideB ? 2 : (point->outsideA ? 1 : 0);
    // A thermal record reuses the ordinary columns: the first step goes to temperature, measured
    // value and coefficient, the second to valLo, valHi and the reference value. Whoever reads the
    // row must look at type first.
    if (row.type != 0) {
        row.coeff = point->thermo[2];
        row.tmperature = point->thermo[0];
        row.valMeas = point->thermo[1];
        row.valEtal = point->thermo[5];
        row.valLo = point->thermo[3];
        row.valHi = point->thermo[4];
    }
    return store->enqueueRecord(row);
}

bool FlukeHandler::writeRecords()
{
    CalibrationRecordStore *store = s_store.load();
    if (!store)
        return true;
    showInfo(tr("Запись в базу данных..."));
    bool ok = false;
    CalibrationRecordStore::Waiting waiting = CalibrationRecordStore::Waiting::No;
    QString kept;
    QString waitingPath;
    const bool ran = inGui([&] {
        // The pointer is loaded again because the store may have changed since the test above. If
        // it is gone, ok stays false and the write counts as failed.
        if (CalibrationRecordStore *s = s_store.load()) {
            ok = s->writeRecords();
            if (!ok) {
                // Fetched in the same call as the failed write, so the text, the state and the
                // path describe the same moment.
                kept = s->keptRecordsText();
                waiting = s->recordsWaiting();
                waitingPath = s->waitingPath();
            }
        }
    });
    // Rows that wait safely for the database are no failure of the calibration: the run goes on,
    // and its end says where they wait.
    if (ran && !ok && waiting != CalibrationRecordStore::Waiting::No) {
        m_pointsUnrecorded = false;
        {
            // The path is a string shared with other code, so it is set under the lock; the state
            // beside it is atomic.
            QMutexLocker locker(&m_textLock);
            m_waitingPath = waitingPath;
        }
        showInfo(kept);
        // The state tells where the rows are: 4 for rows kept in a file, 5 for those waiting
        // otherwise.
        m_recordsWaiting.store(waiting == CalibrationRecordStore::Waiting::InFile ? 4 : 5);
        return true;
    }
    // Reached if the call did not run at all, or if the write failed and no rows are waiting. The
    // unrecorded mark stays as it was.
    if (!ran || !ok) {
        showError(tr("Ошибка записи в базу данных!"));
        if (!kept.isEmpty())
            showInfo(kept);
        return false;
    }
    // Every queued row is in the database now, also those an earlier write of the run left waiting.
    m_recordsWaiting.store(0);
    m_pointsUnrecorded = false;
    showInfo(tr("Запись в базу данных успешно завершена"));
    return true;
}

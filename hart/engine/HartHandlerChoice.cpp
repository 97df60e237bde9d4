#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"

#include <QMutexLocker>

#include <cstring>
#include <limits>

// What begins for a device ends with that device: a choice ends the steps open for the
// device before (an output left fixed is released there, by a command addressed to that
// device) and drops every request raised before it; the worker serves a request only
// while its record describes the device chosen last.
namespace NavuHart {

namespace {

const QString kReleased = QStringLiteral(" (выход прибора освобождён)");

} // namespace

bool HartHandler::servesChoice() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_recordChoice == m_choices;
}

QVector<QPair<int, QByteArray>> HartHandler::releaseCommands(const HartDeviceRecord &device)
{
    if (device.isModel(ModelTmt82))
        return {{9071, bytes({8, 0x12, 0x80, 0xEC})}};
    if (device.isModel(ModelDeltabarS))
        return {{9473, bytes({0, 0x96, 0, 0})}};
    if (device.isModel(ModelRosemount3051CLp)) {
        // Its channel is fixed by command 66 in the unit command 70 gave; this pattern
        // leaves that mode. A channel never read was never fixed here.
        const AnalogOutput out = device.analogOutput();
        if (!out.known())
            return {};
        return {{66, bytes({1, out.unit, 0x7F, 0xA0, 0, 0})}};
    }
    QByteArray level;
    appendFloatBE(level, 0.0f);
    return {{40, level}};
}

void HartHandler::noteOutputFixed(bool fixed)
{
    QMutexLocker lock(&m_recordMutex);
    if (m_recordChoice != m_choices) {
        // Another device was chosen while this went out: the fix ends on its own device.
        if (fixed) {
            m_endings.push_back(Ending{*m_record, releaseCommands(*m_record)});
            m_choiceNotes << QStringLiteral("завершено: Фиксированный ток") + kReleased;
        }
        return;
    }
    m_outputFixed = fixed;
    if (fixed)
        m_outputFixedOn = *m_record;
}

bool HartHandler::lineCalibrationGoesOn(unsigned serial)
{
    QMutexLocker lock(&m_recordMutex);
    if (serial == m_lineCalibrationSerial.load())
        return true;
    // A choice came while the first phase went out: it is switched off on its device.
    m_endings.push_back(Ending{m_lineCalibrationOn, {{7351, bytes({0})}}});
    m_choiceNotes << QStringLiteral("завершено: Калибровка линии");
    return false;
}

void HartHandler::endDeviceSteps()
{
    QStringList ended;
    QStringList dropped;
    auto note = [](QStringList &list, const QString &name) {
        if (!list.contains(name))
            list << name;
    };

    // A loop-current trim stage (its fix, its trim or its cancel still to be sent) ends on
    // the device it began on.
    const bool stage4 = flag_4maStarted.load() || flag_Fix4ma.load() || flag_Trim4ma.load();
    const bool stage20 = flag_20maStarted.load() || flag_Fix20ma.load() || flag_Trim20ma.load();
    if (stage4 || stage20 || flag_BreakCurrent.load()) {
        // A stage raised without its press (no device kept) ends on the device shown.
        const HartDeviceRecord &on = m_trimStageOn.expandedType() != 0 ? m_trimStageOn : *m_published;
        m_endings.push_back(Ending{on, releaseCommands(on)});
        note(ended,
             (stage20 ? QStringLiteral("Подстройка тока 20 мА") : QStringLiteral("Подстройка тока 4 мА")) +
                 kReleased);
        const bool sameDevice =
            std::memcmp(m_outputFixedOn.uniqueAddress, on.uniqueAddress, sizeof on.uniqueAddress) == 0;
        if (sameDevice)
            m_outputFixed = false;
    }
    if (m_outputFixed) {
        m_endings.push_back(Ending{m_outputFixedOn, releaseCommands(m_outputFixedOn)});
        note(ended, QStringLiteral("Фиксированный ток") + kReleased);
    }
    m_outputFixed = false;
    ++m_trimStageSerial;
    for (std::atomic<uchar> *f :
         {&flag_Fix4ma, &flag_Trim4ma, &flag_4maStarted, &flag_4maFixed, &flag_Fix20ma, &flag_Trim20ma,
          &flag_20maStarted, &flag_20maFixed, &flag_BreakCurrent})
        *f = 0;

    // A line calibration whose first phase went out is switched off on its device.
    if (flag_CalibrLine.load() && flag_CalibrLineWaiting.load()) {
        m_endings.push_back(Ending{m_lineCalibrationOn, {{7351, bytes({0})}}});
        note(ended, QStringLiteral("Калибровка линии"));
    } else if (flag_CalibrLine.load()) {
        note(dropped, QStringLiteral("Калибровка линии"));
    }
    ++m_lineCalibrationSerial;
    flag_CalibrLine = 0;
    flag_CalibrLineWaiting = 0;
    flag_CalibrLineTimerFired = 0;

    // Steps that live only here: the two-point trim's stage, an armed zero or span trim.
    if (twoPointStage.exchange(0) != 0 || flag_Adjust2points.load())
        note(ended, QStringLiteral("Подстройка по двум точкам"));
    flag_Adjust2points = 0;
    trimPointArg = 0;
    trimLowerAppliedArg = std::numeric_limits<float>::quiet_NaN();
    trimUpperAppliedArg = std::numeric_limits<float>::quiet_NaN();
    const bool zero = flag_AdjustZeroArmed.exchange(0) != 0;
    if (flag_AdjustZero.exchange(0) != 0 || zero)
        note(ended, QStringLiteral("Подстройка нуля"));
    const bool span = flag_AdjustdiapArmed.exchange(0) != 0;
    if (flag_Adjustdiap.exchange(0) != 0 || span)
        note(ended, QStringLiteral("Подстройка диапазона"));

    // Every other raised request is dropped.
    const struct {
        std::atomic<uchar> *flag;
        const char *name;
    } requests[] = {
        {&flag_Za, "Запись адреса"},
        {&flag_Write, "Запись информации"},
        {&flag_WriteParam, "Запись параметров"},
        {&flag_WriteOneParam, "Запись параметра"},
        {&flag_WriteCurent, "Запись параметров выхода"},
        {&flag_WriteSensor, "Запись параметров сенсора"},
        {&flag_SetZeroSensor, "Установка нуля"},
        {&flag_Sbros2points, "Сброс подстройки"},
        {&flag_FixCurrent, "Фиксированный ток"},
        {&flag_TestRelay, "Тест реле"},
        {&flag_SetNamur, "Установка NAMUR"},
        {&flag_ClearTrimCurent, "Очистка подстройки тока"},
        {&flag_ReadSV, "Чтение SP"},
        {&flag_SetSPLimit0, "Установка SP 0%"},
        {&flag_SetSPLimit100, "Установка SP 100%"},
        {&flag_SetSPTrim1, "Подстройка SP"},
        {&flag_SetSPTrim2, "Подстройка SP"},
        {&flag_SetSPTrim3, "Подстройка SP"},
        {&flag_SetSPTrim4, "Подстройка SP"},
        {&flag_SPTrimClear, "Очистка подстройки SP"},
        {&flag_PositZero, "Установка нуля позиции"},
        {&flag_SetProtect, "Защита от записи"},
        {&flag_SendAnyCommand, "Посылка команды"},
        {&flag_SetPassword, "Смена пароля"},
        {&flag_SbrosDevice, "Сброс прибора"},
        {&flag_Recovery, "Восстановление заводских настроек"},
        {&flag_SimulPV, "Имитация PV"},
        {&flag_SimulStatus, "Имитация статуса"},
        {&flag_TestInd, "Тест индикатора"},
        {&flag_ActtoInput, "Применение PV"},
        {&flag_SetModePositioner, "Режим позиционера"},
        {&flag_Sbros_Config_Count, "Сброс счётчика изменений"},
        {&flag_SetSetServPsw, "Смена сервисного пароля"},
        {&flag_SetServBlock, "Сервисная блокировка"},
        {&flag_SbrosPik, "Сброс пиковых значений"},
        {&flag_RestoreCalibr, "Восстановление калибровки"},
    };
    for (const auto &request : requests) {
        if (request.flag->exchange(0))
            note(dropped, QString::fromUtf8(request.name));
    }
    if (writeOneParamKind.exchange(0) > 0)
        note(dropped, QStringLiteral("Запись параметра"));
    m_writeOneEdited = false;

    if (ended.isEmpty() && dropped.isEmpty())
        return;
    QStringList lines{QStringLiteral("Выбран другой прибор. Для прежнего прибора:")};
    for (const QString &line : ended)
        lines << QStringLiteral("завершено: ") + line;
    if (!dropped.isEmpty())
        lines << QStringLiteral("отменено: ") + dropped.join(QStringLiteral(", "));
    m_choiceNotes << lines;
}

void HartHandler::serveEndings()
{
    std::vector<Ending> endings;
    QStringList notes;
    {
        QMutexLocker lock(&m_recordMutex);
        endings.swap(m_endings);
        notes.swap(m_choiceNotes);
    }
    if (endings.empty() && notes.isEmpty())
        return;
    // One box: what the choice ended or dropped, and any ending the device did not take.
    EngineReports::ActionScope action;
    if (!notes.isEmpty())
        EngineReports::showError(notes.join(QLatin1Char('\n')));
    for (Ending &ending : endings) {
        beginSequence(ShowTransfers);
        for (const auto &command : ending.commands)
            transaction(command.first, &ending.device, command.second);
        endSequence(ShowTransfers);
    }
}

} // namespace NavuHart

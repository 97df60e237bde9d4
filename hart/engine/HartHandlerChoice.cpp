#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"

#include <QMutexLocker>

#include <cmath>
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

QString HartHandler::keptEnded(KeptState state)
{
    switch (state) {
    case KeptOutputFixed:
        return QStringLiteral("Фиксированный ток") + kReleased;
    case KeptSimulPV:
        return QStringLiteral("Имитация PV (имитация выключена)");
    case KeptSimulStatus:
        return QStringLiteral("Имитация статуса (выход из имитации)");
    case KeptRelayTest:
        return QStringLiteral("Тест реле (выход из тестирования)");
    case KeptStates:
        break;
    }
    return QString();
}

QVector<QPair<int, QByteArray>> HartHandler::leaveCommands(KeptState state, const HartDeviceRecord &device)
{
    switch (state) {
    case KeptOutputFixed:
        return releaseCommands(device);
    case KeptSimulPV: {
        // The page's "off" choice with the value simulated: "Нормальная работа" on the
        // DAV families (the status goes back as the device reported it), mode 0 on the others.
        const float value = std::isfinite(device.simulationValue) ? device.simulationValue : 0.0f;
        if (device.isModel(ModelDav30M) || device.isModel(ModelDav20H) || device.isModel(ModelDav10ShB)) {
            if (!device.given(RECORD_FIELD(pvStatus)))
                return {};
            QByteArray data = bytes({0, 0, 12});
            appendFloatBE(data, value);
            data.append(char(device.pvStatus));
            return {{8179, data}};
        }
        QByteArray data = bytes({0});
        appendFloatBE(data, value);
        return {{7361, data}};
    }
    case KeptSimulStatus:
        // "Выход из симуляции": command 31 with 0x020E and 0.
        return {{31, bytes({2, 14, 0})}};
    case KeptRelayTest:
        // "Выйти из тестирования".
        return {{8035, bytes({0xFA})}};
    case KeptStates:
        break;
    }
    return {};
}

void HartHandler::noteKept(KeptState state, bool on)
{
    QMutexLocker lock(&m_recordMutex);
    if (m_recordChoice != m_choices) {
        // Another device was chosen while this went out: the state ends on its own device.
        if (on)
            tellChoiceNotes({endKept(state, *m_record)});
        return;
    }
    m_kept[state].on = on;
    if (on)
        m_kept[state].device = *m_record;
}

QString HartHandler::endKept(KeptState state, const HartDeviceRecord &device)
{
    const auto commands = leaveCommands(state, device);
    if (commands.isEmpty()) {
        // What its leaving commands carry the device never gave: it stays in the state.
        return QStringLiteral("не завершено (прибору ничего не послано): ") +
               keptEnded(state).section(QLatin1String(" ("), 0, 0);
    }
    m_endings.push_back(Ending{device, commands});
    return QStringLiteral("завершено: ") + keptEnded(state);
}

bool HartHandler::lineCalibrationGoesOn(unsigned serial)
{
    QMutexLocker lock(&m_recordMutex);
    if (serial == m_lineCalibrationSerial.load())
        return true;
    // A choice came while the first phase went out: it is switched off on its device.
    m_endings.push_back(Ending{m_lineCalibrationOn, {{7351, bytes({0})}}});
    tellChoiceNotes({QStringLiteral("завершено: Калибровка линии")});
    return false;
}

void HartHandler::endDeviceSteps()
{
    QStringList ended;
    QStringList keptLines;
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
        Kept &fixed = m_kept[KeptOutputFixed];
        const bool sameDevice =
            std::memcmp(fixed.device.uniqueAddress, on.uniqueAddress, sizeof on.uniqueAddress) == 0;
        if (sameDevice)
            fixed.on = false;
    }
    // A device left fixed, simulating or testing leaves that state by its own commands.
    for (int state = 0; state < KeptStates; ++state) {
        Kept &kept = m_kept[state];
        if (!kept.on)
            continue;
        kept.on = false;
        note(keptLines, endKept(KeptState(state), kept.device));
    }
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

    if (ended.isEmpty() && keptLines.isEmpty() && dropped.isEmpty())
        return;
    QStringList lines;
    for (const QString &line : ended)
        lines << QStringLiteral("завершено: ") + line;
    lines << keptLines;
    if (!dropped.isEmpty())
        lines << QStringLiteral("отменено: ") + dropped.join(QStringLiteral(", "));
    tellChoiceNotes(lines);
}

void HartHandler::tellChoiceNotes(const QStringList &lines)
{
    // Lines of several choices before the worker tells them make one list.
    const QString head = QStringLiteral("Выбран другой прибор. Для прежнего прибора:");
    if (!m_choiceNotes.contains(head))
        m_choiceNotes << head;
    for (const QString &line : lines) {
        if (!m_choiceNotes.contains(line))
            m_choiceNotes << line;
    }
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

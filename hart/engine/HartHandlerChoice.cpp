#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartFrame.h"
#include "hart/engine/HartHandler.h"

#include <QMutexLocker>
#include <QtDebug>

#include <algorithm>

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
const QString kLineCalibration = QStringLiteral("Калибровка линии");

bool sameDevice(const HartDeviceRecord &a, const HartDeviceRecord &b)
{
    return std::memcmp(a.uniqueAddress, b.uniqueAddress, sizeof a.uniqueAddress) == 0;
}

QVector<QPair<int, QByteArray>> lineCalibrationOff()
{
    return {{7351, bytes({0})}};
}

} // namespace

bool HartHandler::servesChoice(unsigned *choice) const
{
    QMutexLocker lock(&m_recordMutex);
    if (choice)
        *choice = m_choices;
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

QString HartHandler::keptName(KeptState state)
{
    switch (state) {
    case KeptOutputFixed:
        return QStringLiteral("Фиксированный ток");
    case KeptSimulPV:
        return QStringLiteral("Имитация PV");
    case KeptSimulStatus:
        return QStringLiteral("Имитация статуса");
    case KeptRelayTest:
        return QStringLiteral("Тест реле");
    case KeptSimulFound:
        return QStringLiteral("Имитация");
    case KeptStates:
        break;
    }
    return QString();
}

QString HartHandler::keptEnded(KeptState state)
{
    switch (state) {
    case KeptOutputFixed:
        return keptName(state) + kReleased;
    case KeptSimulPV:
        return keptName(state) + QStringLiteral(" (имитация выключена)");
    case KeptSimulStatus:
        return keptName(state) + QStringLiteral(" (выход из имитации)");
    case KeptRelayTest:
        return keptName(state) + QStringLiteral(" (выход из тестирования)");
    case KeptSimulFound:
        return keptName(state) + QStringLiteral(" (имитация выключена)");
    case KeptStates:
        break;
    }
    return QString();
}

QString HartHandler::keptRemains(KeptState state)
{
    switch (state) {
    case KeptOutputFixed:
        return QStringLiteral("выход прибора остаётся фиксированным");
    case KeptSimulPV:
    case KeptSimulStatus:
    case KeptSimulFound:
        return QStringLiteral("имитация в приборе остаётся включённой");
    case KeptRelayTest:
        return QStringLiteral("реле прибора остаётся в тестировании");
    case KeptStates:
        break;
    }
    return QString();
}

HartHandler::Commands HartHandler::leaveCommands(KeptState state, const HartDeviceRecord &device)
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
    case KeptSimulFound:
        // Which simulation is on the device does not say: both are left, the PV's where
        // what its leaving carries is known.
        return leaveCommands(KeptSimulPV, device) + leaveCommands(KeptSimulStatus, device);
    case KeptStates:
        break;
    }
    return {};
}

bool HartHandler::sameWay(const Kept &kept, const Commands &commands)
{
    return kept.state != KeptOutputFixed || kept.commands == commands;
}

void HartHandler::keep(const Kept &kept)
{
    for (const Kept &k : m_kept) {
        if (k.state == kept.state && sameDevice(k.device, kept.device) && sameWay(k, kept.commands))
            return;
    }
    m_kept.push_back(kept);
}

void HartHandler::noteKept(KeptState state, bool on, const Commands &leave)
{
    QMutexLocker lock(&m_recordMutex);
    const Commands commands = leave.isEmpty() ? leaveCommands(state, *m_record) : leave;
    if (m_recordChoice != m_choices) {
        // Another device was chosen while this went out: the state ends on its own device.
        if (on) {
            const QString line = endKept(state, *m_record, commands);
            if (!line.isEmpty())
                tellChoiceNotes(deviceLabel(*m_record), {line});
        }
        return;
    }
    // Each way a state began is a record of its own, ended only by its own commands (an
    // output fixed by 40 stays fixed through a trim stage the family leaves otherwise).
    const HartDeviceRecord &device = *m_record;
    // An output the device no longer says is fixed is free whichever way it was fixed.
    const bool outputFree = state == KeptOutputFixed && !on && (device.deviceStatus & 0x08) == 0;
    m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(),
                                [&](const Kept &k) {
                                    return k.state == state && sameDevice(k.device, device) &&
                                           (sameWay(k, commands) || outputFree);
                                }),
                 m_kept.end());
    if (on)
        m_kept.push_back(Kept{state, device, commands});
}

QString HartHandler::endKept(KeptState state, const HartDeviceRecord &device, const Commands &commands)
{
    if (commands.isEmpty()) {
        // What its leaving commands carry the device never gave: it stays in the state.
        return QStringLiteral("не завершено (прибору ничего не послано): ") + keptName(state);
    }
    m_endings.push_back(
        Ending{device, commands, state, keptName(state), keptEnded(state), keptRemains(state)});
    return QString();
}

bool HartHandler::simulationActive(const HartDeviceRecord &device)
{
    return device.given(RECORD_FIELD(additionalStatus[8])) && (device.additionalStatus[8] & 0x01) != 0;
}

void HartHandler::readMoreStatus()
{
    bool more, modeAsked;
    {
        QMutexLocker lock(&m_recordMutex);
        more = (m_record->deviceStatus & 0x10) != 0;
        // A fixed loop current may be the multidrop mode's: its mode tells.
        modeAsked = (m_record->deviceStatus & 0x08) != 0 && m_record->protocolRevision >= 6 &&
                    !m_record->given(RECORD_FIELD(loopCurrentMode));
    }
    if (!more && !modeAsked)
        return;
    // A device without the command, or silent to it, tells nothing more here.
    EngineReports::ActionScope quiet;
    const bool shown = m_linkSettings->showTransferError.exchange(false);
    if (modeAsked)
        transaction(7, m_record, QByteArray());
    if (more)
        transaction(48, m_record, QByteArray());
    m_linkSettings->showTransferError = shown;
    quiet.take();
}

QString HartHandler::noteFoundStates(unsigned choice, bool *endable)
{
    *endable = false;
    const HartDeviceRecord &device = *m_published;
    // A multidrop device's current is held by its mode, not by a step to end.
    const bool fixed = (device.deviceStatus & 0x08) != 0 && device.loopCurrentSignalling();
    const bool simulating = simulationActive(device);
    if (choice == m_foundToldChoice || (!fixed && !simulating) || device.expandedType() == 0)
        return QString();
    m_foundToldChoice = choice;
    auto kept = [&](std::initializer_list<KeptState> states) {
        return std::any_of(m_kept.begin(), m_kept.end(), [&](const Kept &k) {
            return std::find(states.begin(), states.end(), k.state) != states.end() &&
                   sameDevice(k.device, device);
        });
    };
    const QString later = QStringLiteral(" при выборе другого прибора или выходе из программы.");
    QStringList lines;
    if (fixed && !kept({KeptOutputFixed})) {
        // Fixed by 40, or by the family's own fixed mode where it has one (TMT82, Deltabar S,
        // the LP's 66): which, the status does not say, and each is left its own way.
        Commands commands = device.isModel(ModelRosemount3051CLp) ? releaseCommands(device)
                                                                  : Commands{{40, QByteArray(4, '\0')}};
        if (device.isModel(ModelTmt82) || device.isModel(ModelDeltabarS))
            commands = releaseCommands(device) + commands;
        lines << QStringLiteral("Прибор сообщает: выход фиксирован (ток фиксирован).");
        if (!commands.isEmpty()) {
            m_kept.push_back(Kept{KeptOutputFixed, device, commands});
            lines << QStringLiteral("Выход будет освобождён") + later;
            *endable = true;
        }
    }
    if (simulating && !kept({KeptSimulPV, KeptSimulStatus, KeptSimulFound})) {
        m_kept.push_back(Kept{KeptSimulFound, device, leaveCommands(KeptSimulFound, device)});
        *endable = true;
        lines << QStringLiteral("Прибор сообщает: включена имитация.")
              << QStringLiteral("Имитация будет выключена") + later;
    }
    return lines.join(QLatin1Char('\n'));
}

void HartHandler::endFoundStates(unsigned choice)
{
    QMutexLocker lock(&m_recordMutex);
    if (choice != m_choices)
        return;
    QStringList lines;
    for (auto k = m_kept.begin(); k != m_kept.end();) {
        if ((k->state == KeptOutputFixed || k->state == KeptSimulFound) &&
            sameDevice(k->device, *m_published)) {
            const QString line = endKept(k->state, k->device, k->commands);
            if (!line.isEmpty())
                lines << line;
            k = m_kept.erase(k);
        } else {
            ++k;
        }
    }
    // No choice: the device's own lines alone.
    if (m_choiceNotes.isEmpty() && m_endings.empty())
        m_notesHead.clear();
    if (!lines.isEmpty())
        tellChoiceNotes(deviceLabel(*m_published), lines);
}

void HartHandler::forgetTrimStage()
{
    QMutexLocker lock(&m_recordMutex);
    for (std::atomic<uchar> HartHandler::*f : trimStageFlags()) {
        if (f != &HartHandler::flag_4maFixed && f != &HartHandler::flag_20maFixed && (this->*f).load())
            return;
    }
    m_trimStageKept = false;
}

bool HartHandler::lineCalibrationGoesOn(unsigned serial)
{
    QMutexLocker lock(&m_recordMutex);
    if (serial == m_lineCalibrationSerial.load())
        return true;
    // A choice came while the first phase went out: it is switched off on its device.
    m_endings.push_back(Ending{m_lineCalibrationOn, lineCalibrationOff(), KeptStates, kLineCalibration,
                               kLineCalibration, QStringLiteral("калибровка линии в приборе не выключена")});
    return false;
}

const std::vector<std::atomic<uchar> HartHandler::*> &HartHandler::trimStageFlags()
{
    using H = HartHandler;
    static const std::vector<std::atomic<uchar> H::*> flags = {
        &H::flag_4maStarted, &H::flag_Fix4ma,      &H::flag_Trim4ma,
        &H::flag_4maFixed,   &H::flag_20maStarted, &H::flag_Fix20ma,
        &H::flag_Trim20ma,   &H::flag_20maFixed,   &H::flag_BreakCurrent};
    return flags;
}

void HartHandler::ChoiceEnd::note(QStringList &list, const QString &name)
{
    if (!list.contains(name))
        list << name;
}

void HartHandler::endTrimStage(ChoiceEnd &end)
{
    // A loop-current trim stage (its fix, its trim or its cancel still to be sent) ends on
    // the device it began on; a cancel raised after its stage ended has nothing to end.
    const bool stage4 = flag_4maStarted.load() || flag_Fix4ma.load() || flag_Trim4ma.load();
    const bool stage20 = flag_20maStarted.load() || flag_Fix20ma.load() || flag_Trim20ma.load();
    if (stage4 || stage20 || (flag_BreakCurrent.load() && m_trimStageKept)) {
        // A stage raised without its press (no device kept) ends on the device shown.
        const HartDeviceRecord &on = m_trimStageKept ? m_trimStageOn : *m_published;
        const QString name =
            stage20 ? QStringLiteral("Подстройка тока 20 мА") : QStringLiteral("Подстройка тока 4 мА");
        const Commands commands = releaseCommands(on);
        if (commands.isEmpty())
            tellChoiceNotes(deviceLabel(on),
                            {QStringLiteral("не завершено (прибору ничего не послано): ") + name});
        else
            m_endings.push_back(
                Ending{on, commands, KeptOutputFixed, name, name + kReleased, keptRemains(KeptOutputFixed)});
        // Its ending is the one of an output fixed the same way; one fixed otherwise (a
        // TMT82's fix by 40) is ended by its own commands.
        m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(),
                                    [&](const Kept &k) {
                                        return k.state == KeptOutputFixed && sameDevice(k.device, on) &&
                                               sameWay(k, commands);
                                    }),
                     m_kept.end());
    } else if (flag_BreakCurrent.load()) {
        end.note(end.dropped, QStringLiteral("Отмена подстройки тока"));
    }
    m_trimStageKept = false;
    ++m_trimStageSerial;
    for (std::atomic<uchar> HartHandler::*f : trimStageFlags())
        this->*f = 0;
}

void HartHandler::endWithTrimStage(ChoiceEnd &)
{
    // The stage's rows end with it (endTrimStage).
}

void HartHandler::endLineCalibration(ChoiceEnd &end)
{
    // A line calibration whose first phase went out is switched off on its device.
    if (flag_CalibrLine.load() && flag_CalibrLineWaiting.load()) {
        m_endings.push_back(Ending{m_lineCalibrationOn, lineCalibrationOff(), KeptStates, kLineCalibration,
                                   kLineCalibration,
                                   QStringLiteral("калибровка линии в приборе не выключена")});
    } else if (flag_CalibrLine.load()) {
        end.note(end.dropped, kLineCalibration);
    }
    ++m_lineCalibrationSerial;
    flag_CalibrLine = 0;
    flag_CalibrLineWaiting = 0;
    flag_CalibrLineTimerFired = 0;
}

void HartHandler::endTwoPointTrim(ChoiceEnd &end)
{
    // The two-point trim's stage lives only here.
    if (twoPointStage.exchange(0) != 0 || flag_Adjust2points.load())
        end.note(end.ended, QStringLiteral("Подстройка по двум точкам"));
    flag_Adjust2points = 0;
    trimPointArg = 0;
    trimLowerAppliedArg = std::numeric_limits<float>::quiet_NaN();
    trimUpperAppliedArg = std::numeric_limits<float>::quiet_NaN();
}

void HartHandler::endZeroTrim(ChoiceEnd &end)
{
    const bool armed = flag_AdjustZeroArmed.exchange(0) != 0;
    if (flag_AdjustZero.exchange(0) != 0 || armed)
        end.note(end.ended, QStringLiteral("Подстройка нуля"));
}

void HartHandler::endSpanTrim(ChoiceEnd &end)
{
    const bool armed = flag_AdjustdiapArmed.exchange(0) != 0;
    if (flag_Adjustdiap.exchange(0) != 0 || armed)
        end.note(end.ended, QStringLiteral("Подстройка диапазона"));
}

void HartHandler::endDeviceSteps(const QString &head)
{
    // A message not told yet keeps the head of the choice that began it.
    if (m_choiceNotes.isEmpty() && m_endings.empty())
        m_notesHead = head;
    ChoiceEnd end;
    QStringList &ended = end.ended;
    QStringList &dropped = end.dropped;
    auto note = [](QStringList &list, const QString &name) { ChoiceEnd::note(list, name); };

    // Each kind of request ends the way its row of the table says: a step that lives only
    // here (a trim stage, an armed trim, a line calibration) by its own ending; any other
    // raised request is dropped, while the one whose sequence is on the wire goes on to
    // its end on the device it began on.
    for (const RequestKind &kind : requestKinds()) {
        if (kind.end) {
            (this->*kind.end)(end);
            continue;
        }
        if (!kind.flag || !kind.name)
            continue;
        std::atomic<uchar> &flag = this->*kind.flag;
        const uchar raised = flag.exchange(0);
        if (!raised)
            continue;
        // The sequence on the wire is told done or not once it has ended.
        if (&flag == m_serving)
            m_servingLeft = true;
        if (&flag != m_serving || raised != m_servingValue)
            note(dropped, QString::fromUtf8(kind.name));
    }
    // A device left fixed, simulating or testing leaves that state by the commands that
    // leave it the way it was entered.
    for (const Kept &kept : m_kept) {
        const QString line = endKept(kept.state, kept.device, kept.commands);
        if (!line.isEmpty())
            tellChoiceNotes(deviceLabel(kept.device), {line});
    }
    m_kept.clear();
    if (writeOneParamKind.exchange(0) > 0 && m_serving != &flag_WriteOneParam)
        note(dropped, QStringLiteral("Запись параметра"));
    m_writeOneEdited = false;

    QStringList lines;
    for (const QString &line : ended)
        lines << (line.startsWith(QStringLiteral("не завершено")) ? line
                                                                  : QStringLiteral("завершено: ") + line);
    if (!dropped.isEmpty())
        lines << QStringLiteral("отменено: ") + dropped.join(QStringLiteral(", "));
    // What was begun for the device shown is told under its name.
    if (!lines.isEmpty())
        tellChoiceNotes(deviceLabel(*m_published), lines);
}

QString HartHandler::leavingMessage() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_leavingMessage;
}

void HartHandler::tellChoiceNotes(const QString &device, const QStringList &lines)
{
    // Lines of several choices before the worker tells them make one list.
    addNotes(m_choiceNotes, device, lines);
}

void HartHandler::addNotes(QVector<NoteGroup> &groups, const QString &device, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&device](const NoteGroup &g) { return g.device == device; });
    if (group == groups.end()) {
        groups.append(NoteGroup{device, {}});
        group = groups.end() - 1;
    }
    for (const QString &line : lines) {
        if (!group->lines.contains(line))
            group->lines << line;
    }
}

QString HartHandler::notesText(const QString &head, const QVector<NoteGroup> &groups)
{
    // Every line is told under the device it is about; one device shares the head's line.
    QStringList out;
    if (groups.size() != 1 && !head.isEmpty())
        out << head;
    for (const NoteGroup &group : groups) {
        const QString title = QStringLiteral("Для прибора %1:").arg(group.device);
        out << (groups.size() == 1 && !head.isEmpty() ? head + QLatin1Char(' ') + title : title);
        out << group.lines;
    }
    return out.join(QLatin1Char('\n'));
}

void HartHandler::serveEndings(bool last)
{
    std::vector<Ending> endings;
    QVector<NoteGroup> groups;
    QString head;
    {
        QMutexLocker lock(&m_recordMutex);
        endings.swap(m_endings);
        groups.swap(m_choiceNotes);
        head = m_notesHead;
    }
    if (endings.empty() && groups.isEmpty())
        return;
    // One box: what the choice ended or dropped, and what each device answered to its
    // ending. An ending is done only when the device took every command of it and, for an
    // output, no longer says it is fixed; otherwise the state stays kept for the next
    // choice or exit.
    EngineReports::ActionScope action;
    // Lines of endings not done, tried again by an exit that came meanwhile.
    QVector<NoteGroup> retried;
    for (size_t i = 0; i < endings.size(); ++i) {
        Ending &ending = endings[i];
        const QString device = deviceLabel(ending.device);
        QString failure;
        const bool simulation =
            ending.state == KeptSimulPV || ending.state == KeptSimulStatus || ending.state == KeptSimulFound;
        // What the wire did: a frame that never went out (the exit's bound came first), one
        // that went out and got no answer, one the device refused.
        auto failed = [this, &ending](int commandId) {
            const int number = foldCommandId(uint(commandId));
            if (!m_lastSent)
                return QStringLiteral("команда %1 не отправлена").arg(number);
            return ending.device.hasError() ? QStringLiteral("команда %1 отклонена прибором").arg(number)
                                            : QStringLiteral("команда %1 без ответа").arg(number);
        };
        bool nothingToEnd = false;
        beginSequence(QuietTransfers);
        // The device's refusals join the box, except the one that says there is nothing to end.
        EngineReports::ActionScope refusals;
        for (const auto &command : ending.commands) {
            ending.device.responseCode = 0;
            if (transaction(command.first, &ending.device, command.second))
                continue;
            // A device in multidrop holds its current by its mode: no fix of ours to end.
            if (ending.state == KeptOutputFixed && ending.device.responseCode == 11) {
                nothingToEnd = true;
                refusals.take();
                break;
            }
            // A simulation found on the device is left by each way there is; one the
            // device refuses is not its way. Its status tells the end.
            if (ending.state == KeptSimulFound && ending.device.hasError())
                continue;
            failure = failed(command.first);
            break;
        }
        // A device that still says more status is available is asked whether it simulates.
        if (failure.isEmpty() && !nothingToEnd && simulation && (ending.device.deviceStatus & 0x10) != 0) {
            ending.device.responseCode = 0;
            if (!transaction(48, &ending.device, QByteArray()))
                failure = failed(48);
            else if (simulationActive(ending.device))
                failure = QStringLiteral("прибор сообщает: имитация включена");
        }
        endSequence(QuietTransfers);
        if (nothingToEnd)
            continue;
        // An output fixed another way too is still fixed until that way's ending: the
        // device's status judges the last of them.
        const bool outputEndingFollows =
            std::any_of(endings.begin() + long(i) + 1, endings.end(), [&ending](const Ending &later) {
                return later.state == KeptOutputFixed && sameDevice(later.device, ending.device);
            });
        const bool saysFixed = ending.state == KeptOutputFixed && (ending.device.deviceStatus & 0x08) != 0;
        if (failure.isEmpty() && saysFixed && !outputEndingFollows && ending.device.loopCurrentSignalling())
            failure = QStringLiteral("прибор сообщает: ток фиксирован");
        if (failure.isEmpty()) {
            // Released only where the device's status says so.
            addNotes(groups, device,
                     {QStringLiteral("завершено: ") + (saysFixed ? ending.name : ending.ended)});
            continue;
        }
        const QString line =
            QStringLiteral("не завершено: %1 (%2) — %3").arg(ending.name, failure, ending.remains);
        if (ending.state != KeptStates) {
            QMutexLocker lock(&m_recordMutex);
            keep(Kept{ending.state, ending.device, ending.commands});
            addNotes(retried, device, {line});
        }
        addNotes(groups, device, {line});
    }
    if (m_leaving.load() && !last) {
        // The exit came meanwhile: its endings try again what was not done, and tell this
        // choice's lines with theirs, in the one message of the exit.
        QMutexLocker lock(&m_recordMutex);
        for (const NoteGroup &group : qAsConst(groups)) {
            QStringList lines = group.lines;
            for (const NoteGroup &again : qAsConst(retried)) {
                if (again.device == group.device) {
                    for (const QString &line : again.lines)
                        lines.removeAll(line);
                }
            }
            tellChoiceNotes(group.device, lines);
        }
        return;
    }
    if (groups.isEmpty())
        return;
    const QString text = notesText(head, groups);
    if (m_leaving.load()) {
        // The window shows the exit's message as it goes; the program writes it on standard
        // output for the workstation, and this log line puts it on standard error.
        qWarning("%s", qUtf8Printable(text));
        QMutexLocker lock(&m_recordMutex);
        m_leavingMessage += (m_leavingMessage.isEmpty() ? QString() : QStringLiteral("\n")) + text;
        return;
    }
    // What all went well is no fault.
    const QStringList refusals = action.take();
    const bool allWell = std::all_of(groups.begin(), groups.end(), [](const NoteGroup &group) {
        return std::all_of(group.lines.begin(), group.lines.end(), [](const QString &line) {
            return line.startsWith(QStringLiteral("завершено: ")) ||
                   line.startsWith(QStringLiteral("выполнено: ")) ||
                   line.startsWith(QStringLiteral("отменено: "));
        });
    });
    if (refusals.isEmpty() && allWell)
        EngineReports::showNotice(text);
    else
        EngineReports::showError((refusals + QStringList{text}).join(QLatin1Char('\n')));
}

} // namespace NavuHart

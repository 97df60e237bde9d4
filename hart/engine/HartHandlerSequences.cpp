/*
 * Picks the sequence for an action number and supplies what such sequences share: link settings
 * opened and closed around the sends, a record copy taken under the mutex, and gates that turn a
 * plain send into an outcome. A sequence opens the link, sends through a gate built on the copy,
 * closes the link and lets the gate report. A gate learns why a send failed from members the last
 * transaction left behind, so they are read straight after it.
 */
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartWriteGate.h"

#include "framework/Timing.h"

#include <QMutexLocker>

// The dispatcher and the conventions shared by the sequences the worker runs itself.
namespace NavuHart {

// Type 8 leaves without hartActionHandled when twoPointTrim returns false, while a type with no
// case runs nothing and still emits it.
int HartHandler::runAction(int type)
{
    switch (type) {
    case 0:
        searchStep(); // emits its own closing signal
        return 0;
    case 1:
        readAll();
        break;
    case 2:
        writeParameters();
        break;
    case 4:
        writePollingAddress();
        break;
    case 10:
        writeInformation();
        break;
    case 8:
        if (!twoPointTrim())
            return 0;
        break;
    case 9:
        resetTrim();
        break;
    case 11:
        setZero();
        break;
    case 12:
        sendAnyCommand();
        break;
    default:
        break;
    }
    emit hartActionHandled(type, false);
    return 0;
}

void HartHandler::beginSequence(TransferErrors errors)
{
    m_linkSettings->longAddress = 1;
    m_linkSettings->showTransferError = errors == ShowTransfers;
}

void HartHandler::endSequence(TransferErrors)
{
    m_linkSettings->longAddress = 0;
    m_linkSettings->showTransferError = false;
}

bool HartHandler::sendInOrder(std::initializer_list<std::pair<int, QByteArray>> steps)
{
    WriteGate tx = sequenceGate(recordCopy(), StopAtFailure);
    bool all = true;
    // The gate call stands left of &&, so the steps after a failure still reach the gate, which
    // was built to stop there and can name them.
    for (const auto &step : steps)
        all = tx.always(step.first, step.second) && all;
    tx.report();
    return all;
}

HartDeviceRecord HartHandler::recordCopy() const
{
    QMutexLocker lock(&m_recordMutex);
    return *m_record;
}

bool HartHandler::send(int commandId, const QByteArray &data)
{
    return transaction(commandId, m_record, data);
}

WriteGate HartHandler::sequenceGate(const HartDeviceRecord &r, SequenceSteps steps)
{
    WriteGate gate(
        r,
        [this](int id, const QByteArray &data) {
            if (send(id, data))
                return WriteGate::Outcome::Taken;
            return m_lastNoAnswer ? WriteGate::Outcome::NoAnswer : WriteGate::Outcome::Failed;
        },
        QStringLiteral("Не отправлено:"));
    gate.nameCommands();
    if (steps == StopAtFailure)
        gate.stopAt(WriteGate::Steps::StopAtFailure, QStringLiteral("Не выполнено:"),
                    QStringLiteral("Выполнено:"));
    return gate;
}

// Unlike sequenceGate, it tells a command the device does not know from one that failed, because
// StopPastUnknown treats the two apart.
WriteGate HartHandler::writeGate(const HartDeviceRecord &r)
{
    WriteGate gate(r, [this](int id, const QByteArray &data) {
        if (send(id, data))
            return WriteGate::Outcome::Taken;
        if (m_lastNoAnswer)
            return WriteGate::Outcome::NoAnswer;
        return m_lastUnknownCommand ? WriteGate::Outcome::Unknown : WriteGate::Outcome::Failed;
    });
    gate.stopAt(WriteGate::Steps::StopPastUnknown);
    return gate;
}

void HartHandler::tellOnce(PeriodicTold &told, const QStringList &lines)
{
    // Told again only for another device, or once the view was off for a pass.
    QByteArray device;
    {
        QMutexLocker lock(&m_recordMutex);
        device = QByteArray(reinterpret_cast<const char *>(m_record->expandedDeviceType), 2) +
                 QByteArray(reinterpret_cast<const char *>(m_record->deviceId), 3) +
                 char(m_record->pollingAddress);
    }
    const unsigned pass = m_passesDone.load();
    // Unsigned subtraction survives the counter's wrap. A last pass of 6 and a pass of 7 give 1
    // and keep the told lines; 5 and 7 give 2 and clear them.
    if (!told.any || told.device != device || pass - told.lastPass > 1)
        told.lines.clear();
    told.any = true;
    told.device = device;
    told.lastPass = pass;
    QStringList fresh;
    for (const QString &line : lines) {
        if (!told.lines.contains(line)) {
            told.lines << line;
            fresh << line;
        }
    }
    if (!fresh.isEmpty())
        EngineReports::showError(fresh.join(QLatin1Char('\n')));
}

void HartHandler::pause(int milliseconds)
{
    // Slices of at most 1000 let an abort end the wait early: 2500 sleeps 1000, 1000 and 500, and
    // zero or less returns at once.
    for (int left = milliseconds; left > 0 && !m_linkSettings->abort.load(); left -= 1000)
        Timing::sleep(qMin(left, 1000));
}

} // namespace NavuHart

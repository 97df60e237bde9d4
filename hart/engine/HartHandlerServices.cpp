#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartGroupDataValuesAndStatuses.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartWriteGate.h"

#include "framework/Timing.h"

#include <QMutexLocker>
#include <QTimer>
#include <QtEndian>

// Device services (protection, passwords, reset, restore, simulations, indicator test,
// line calibration, counters, service block, peak reset) and the values polling.
namespace NavuHart {

namespace {

// A password of the request codes travels low byte first.
QByteArray lowFirst(quint16 value)
{
    return bytes({value & 0xFF, value >> 8});
}

// A password held in the record (host value) travels high byte first.
QByteArray highFirst(quint16 value)
{
    return bytes({value >> 8, value & 0xFF});
}

} // namespace

void HartHandler::serveValuesAndStatuses()
{
    const HartDeviceRecord r = recordCopy();
    QStringList refusals;
    bool valuesAnswered = true;
    bool slotsAnswered = false;
    bool statusAnswered;
    {
        // The device's refusals of this periodic read are told once, not every pass.
        EngineReports::ActionScope action;
        beginSequence(QuietTransfers);
        WriteGate tx = sequenceGate(r);
        if (r.isModel(ModelSitransPDs)) {
            for (int i = 0; i < 4; ++i)
                tx.always(9732, bytes({i}));
            tx.always(9662, bytes({40}));
            QMutexLocker lock(&m_recordMutex);
            m_record->operatingHours = float(m_record->operatingSeconds / 3600u);
        } else {
            valuesAnswered = tx.always(3);
        }
        if (!r.isModel(ModelPretop5335) && !r.isModel(ModelEjxC) && r.protocolRevision > 5) {
            // The variables asked for are the device's own assignment where it has one.
            const QString assignment = QStringLiteral("Назначение переменных");
            const QString values = QStringLiteral("Значения переменных");
            if (r.isModel(ModelPx0612M3H) || r.isModel(ModelDav30M) || r.isModel(ModelVeyaTm2Ex) ||
                r.isModel(ModelTmt82))
                slotsAnswered = tx({{RECORD_FIELD(pvCode), assignment},
                                    {RECORD_FIELD(svCode), assignment},
                                    {RECORD_FIELD(tvCode), assignment},
                                    {RECORD_FIELD(qvCode), assignment}},
                                   values, 9, bytes({r.pvCode, r.svCode, r.tvCode, r.qvCode}));
            else if (r.isModel(ModelDav20H))
                slotsAnswered = tx({{RECORD_FIELD(pvCode), assignment},
                                    {RECORD_FIELD(svCode), assignment},
                                    {RECORD_FIELD(tvCode), assignment}},
                                   values, 9, bytes({r.pvCode, r.svCode, r.tvCode}));
            else if (r.isModel(ModelQex) || r.isModel(ModelQj))
                slotsAnswered = tx({{RECORD_FIELD(flowVariableCodes), assignment}}, values, 9,
                                   QByteArray(reinterpret_cast<const char *>(r.flowVariableCodes), 4));
            else
                slotsAnswered = tx.always(9, bytes({0, 1, 2, 3}));
        }
        statusAnswered = tx.always(48);
        if (r.isModel(ModelPx0612M3H)) {
            tx.always(95);
            tx.always(7328);
        }
        endSequence(QuietTransfers);
        tx.report();
        refusals = action.take();
    }
    tellOnce(m_toldValues, refusals);
    // The process-wide data set (made in the GUI thread) follows the device; what this
    // pass did not get is shown as no value, not as the last pass left it.
    if (instance() == this) {
        HartDeviceRecord shown = recordCopy();
        if (!valuesAnswered)
            shown.forget(RECORD_FIELD(loopCurrent));
        if (!valuesAnswered && !slotsAnswered)
            shown.forget(RECORD_FIELD(dynamicVariables));
        if (!statusAnswered)
            shown.forget(RECORD_FIELD(additionalStatus));
        HartGroupDataValuesAndStatuses::instance()->updateFromRecord(shown);
    }
    emit hartRead_values_and_statuses();
}

void HartHandler::serveSetProtect()
{
    beginSequence(ShowTransfers);
    send(7362, bytes({protectState.load() ? 0 : 1}) + lowFirst(requestPassword.load()));
    endSequence(ShowTransfers);
    m_linkSettings->repollRequest = true;
}

void HartHandler::serveSetPassword()
{
    beginSequence(ShowTransfers);
    send(7363, lowFirst(oldPassword.load()) + lowFirst(newPassword.load()));
    endSequence(ShowTransfers);
}

void HartHandler::serveTestInd()
{
    uchar test;
    {
        QMutexLocker lock(&m_recordMutex);
        test = m_record->indicatorTest;
    }
    beginSequence(ShowTransfers);
    send(7365, bytes({test == 1 ? 1 : 0}));
    endSequence(ShowTransfers);
}

void HartHandler::serveSbrosDevice()
{
    beginSequence(ShowTransfers);
    send(42);
    endSequence(ShowTransfers);
}

void HartHandler::serveRecovery()
{
    bool px;
    {
        QMutexLocker lock(&m_recordMutex);
        px = m_record->isModel(ModelPx0612M3H);
    }
    beginSequence(ShowTransfers);
    send(px ? 7364 : 136, lowFirst(oldPassword.load()));
    endSequence(ShowTransfers);
    m_linkSettings->repollRequest = true;
}

void HartHandler::serveSimulPV()
{
    beginSequence(ShowTransfers);
    if (!send(48)) {
        endSequence(ShowTransfers);
        return;
    }
    const HartDeviceRecord r = recordCopy();
    WriteGate tx = sequenceGate(r);
    const QString name = QStringLiteral("Имитация PV");
    // A simulation the device took stays on it until it is switched off (a choice ends it).
    if (r.isModel(ModelDav30M) || r.isModel(ModelDav20H) || r.isModel(ModelDav10ShB)) {
        QByteArray data = bytes({0, r.simulationCode == 0 ? 1 : 0, 12});
        appendFloatBE(data, r.simulationValue);
        data.append(char(r.pvStatus));
        // The status goes back as the device reported it.
        if (tx({{RECORD_FIELD(pvStatus), QStringLiteral("Статус PV")}}, name, 8179, data,
               allFinite({r.simulationValue})))
            noteKept(KeptSimulPV, r.simulationCode == 0);
    } else if (r.simulationCode <= 1) {
        QByteArray data = bytes({r.simulationCode});
        appendFloatBE(data, r.simulationValue);
        if (tx.always(7361, data))
            noteKept(KeptSimulPV, r.simulationCode == 1);
    } else if (r.simulationCode == 2) {
        // "Выход из симуляции": the simulation is switched off, as a choice would end it.
        bool left = true;
        for (const auto &command : leaveCommands(KeptSimulPV, r))
            left = tx.always(command.first, command.second, name) && left;
        if (left)
            noteKept(KeptSimulPV, false);
    } else {
        // Only simulation on (1) and off (0) have a mode byte.
        EngineReports::showError(tr("Неизвестный режим имитации!"));
    }
    endSequence(ShowTransfers);
    tx.report();
}

void HartHandler::serveSimulStatus()
{
    uchar code, byte;
    {
        QMutexLocker lock(&m_recordMutex);
        code = m_record->simulationCode;
        byte = m_record->simulationByte;
    }
    beginSequence(ShowTransfers);
    // Command 31 carries the expanded command number first (0x020E, 0x020F). The device
    // stays in the simulation it entered until it leaves it (a choice ends it).
    if (code <= 1) {
        if (send(31, bytes({2, 14, 1}))) {
            noteKept(KeptSimulStatus, true);
            sendInOrder({{31, bytes({2, 15, byte, code})}, {48, QByteArray()}});
        }
    } else if (code == 2) {
        if (send(31, bytes({2, 14, 0}))) {
            noteKept(KeptSimulStatus, false);
            send(48);
        }
    } else {
        send(48);
    }
    endSequence(ShowTransfers);
}

void HartHandler::serveCalibrLine()
{
    const bool fired = flag_CalibrLineTimerFired.load();
    const bool waiting = flag_CalibrLineWaiting.load();
    if (!fired && !waiting) {
        uchar wire;
        {
            QMutexLocker lock(&m_recordMutex);
            wire = m_record->lineCalibrationWire;
        }
        {
            // A choice before the second phase switches it off on this device.
            QMutexLocker lock(&m_recordMutex);
            m_lineCalibrationOn = *m_record;
        }
        const unsigned serial = m_lineCalibrationSerial.load();
        beginSequence(ShowTransfers);
        send(7351, bytes({wire}));
        endSequence(ShowTransfers);
        if (!lineCalibrationGoesOn(serial))
            return;
        // The timer runs in the GUI thread, the thread of its target; a calibration a
        // choice ended meanwhile has no second phase.
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                QTimer::singleShot(Timing::ms(5000), this, [this, serial] {
                    if (serial == m_lineCalibrationSerial.load())
                        slotTimerAlarm();
                });
            },
            Qt::QueuedConnection);
        flag_CalibrLineWaiting = 1;
        return;
    }
    if (!fired)
        return;
    beginSequence(ShowTransfers);
    const bool answered = send(7351, bytes({0}));
    endSequence(ShowTransfers);
    flag_CalibrLineTimerFired = 0;
    flag_CalibrLineWaiting = 0;
    flag_CalibrLine = 0;
    // Only a fresh answer tells the status; a failed command is reported as a failure.
    if (!answered) {
        EngineReports::showError(tr("Статус операции: Ошибка!"));
        return;
    }
    uchar status;
    {
        QMutexLocker lock(&m_recordMutex);
        status = m_record->lineCalibrationStatus;
    }
    static const char *const texts[4] = {"Статус операции: Не производится !", "Статус операции: В работе !",
                                         "Статус операции: Успешно !", "Статус операции: Ошибка!"};
    if (status > 3)
        return;
    const QString text = tr(texts[status]);
    if (status == 3) {
        EngineReports::showError(text);
        return;
    }
    // Not an error: shown as information by the GUI thread's message box.
    QMetaObject::invokeMethod(
        this, [text] { EngineReports::showMessageBox(tr("Калибровка линии"), text); }, Qt::QueuedConnection);
}

void HartHandler::serveSbrosConfigCount()
{
    beginSequence(ShowTransfers);
    send(38);
    endSequence(ShowTransfers);
}

void HartHandler::serveSetServPsw()
{
    // The device's password the user matched and the new one travel with the request.
    beginSequence(ShowTransfers);
    send(7356, highFirst(servicePasswordArg.load()) + highFirst(servicePassword2Arg.load()));
    endSequence(ShowTransfers);
}

void HartHandler::serveSetServBlock()
{
    beginSequence(ShowTransfers);
    send(7355, bytes({serviceBlockArg.load()}) + highFirst(serviceBlockPasswordArg.load()));
    endSequence(ShowTransfers);
    m_linkSettings->repollRequest = true;
}

void HartHandler::serveSbrosPik()
{
    beginSequence(ShowTransfers);
    send(8477, lowFirst(requestPassword.load()));
    endSequence(ShowTransfers);
    m_linkSettings->repollRequest = true;
}

} // namespace NavuHart

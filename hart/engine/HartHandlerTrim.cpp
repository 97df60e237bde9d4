/*
 * Runs the trim steps of a HART device, sets its zero and sends a command typed as hex. The
 * two-point trim works as a small state machine: each call copies the record, does the work of the
 * stage found there for the device model, and stores the next stage, with 0 at the end. Trim
 * writes pass through a write gate that is told which fields they rest on, while the zero set and
 * the typed command do without one. The link settings are shared with the other handler methods,
 * so a step sets them before it talks to the device.
 */
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartFrame.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartWriteGate.h"

#include "framework/Timing.h"

#include <QMutexLocker>

#include <cmath>
#include <cstring>

// Dispatcher cases 8 (two-point sensor trim), 9 (trim reset), 11 (zero set) and 12
// (the typed single command).
namespace NavuHart {

namespace {

// Four bytes of a float, most significant first.
QByteArray bigEndian(float value)
{
    // The copy reads the bits without breaking the aliasing rules, and the reversal gives the wire
    // order on a little-endian host: 100.0f lies in memory as 00 00 C8 42 and leaves as 42 C8 00
    // 00.
    char b[4];
    std::memcpy(b, &value, 4);
    reverseBytes(b, 4);
    return QByteArray(b, 4);
}

} // namespace

// One press handles one stage. The WIKA T32 gets both points in a single command, the other models
// one point per press. True also comes back after a refusal, which has been shown by then; false
// means that a command failed or the sequence was stopped.
bool HartHandler::twoPointTrim()
{
    HartLinkSettings &s = *m_linkSettings;
    HartDeviceRecord r;
    {
        QMutexLocker lock(&m_recordMutex);
        r = *m_record;
    }
    // The procedure moves on only from the stage this press asked for: a cancel or a
    // device choice meanwhile keeps it where they left it.
    auto setStage = [&](uchar next) {
        {
            QMutexLocker lock(&m_recordMutex);
            m_record->trimStage = next;
        }
        // A failed exchange writes the value it found into its first argument, so a local copy is
        // passed and r.trimStage keeps the stage of this press.
        uchar asked = r.trimStage;
        twoPointStage.compare_exchange_strong(asked, next);
    };
    auto linkFor = [&](bool device) {
        s.longAddress = device ? 1 : 0;
        s.showTransferError = device;
    };
    const uchar stage = r.trimStage;
    WriteGate tx = sequenceGate(r, StopAtFailure);
    // A refusal of the gate ends the step as a device's refusal does, after its message.
    auto refused = [&] {
        linkFor(false);
        setStage(0);
        tx.report();
        return true;
    };
    const QString name = QStringLiteral("Подстройка по двум точкам");
    if (r.isModel(ModelWikaT32)) {
        // The first press sends nothing here and only moves on to the second point, since the
        // command below needs both.
        if (stage == 1) {
            setStage(2);
        } else if (stage == 2) {
            linkFor(true);
            QByteArray data;
            data.append(char(0)).append(char(r.trimPointMode));
            // Each point goes as its value followed by its applied value, lower point first: 2 + 4
            // * 4 = 18 data bytes. The field list below has another order, which does not affect
            // the data.
            data += bigEndian(r.trimLowerValue) + bigEndian(r.trimLowerApplied) +
                    bigEndian(r.trimUpperValue) + bigEndian(r.trimUpperApplied);
            const bool sent =
                tx({RECORD_FIELD(trimPointMode), RECORD_FIELD(trimLowerValue), RECORD_FIELD(trimUpperValue),
                    RECORD_FIELD(trimLowerApplied), RECORD_FIELD(trimUpperApplied)},
                   QStringLiteral("Точки подстройки"), 5773, data,
                   allFinite({r.trimLowerValue, r.trimLowerApplied, r.trimUpperValue, r.trimUpperApplied}));
            if (tx.stopped())
                return false;
            // Entries in notWritten() set a command held back by the gate apart from a failed
            // exchange, where only the result is false.
            if (!tx.notWritten().isEmpty())
                return refused();
            if (!sent)
                return false;
            setStage(0);
            linkFor(false);
        } else {
            setStage(0);
        }
        return true;
    }
    if (r.isModel(ModelRosemount644)) {
        if (stage != 1 && stage != 2) {
            setStage(0);
            return true;
        }
        const bool lower = stage == 1;
        const float x = r.adjustValue;
        const float u = r.rosemountCmd142Block.values[0];
        const float l = r.rosemountCmd142Block.values[1];
        // The window comes from the device's trim limits and the unit is its own.
        const std::vector<WriteGate::Named> limits = {
            {RECORD_ITEM(rosemountCmd142Block.values, 0), QStringLiteral("Верхний предел подстройки")},
            {RECORD_ITEM(rosemountCmd142Block.values, 1), QStringLiteral("Нижний предел подстройки")},
            {RECORD_FIELD(trimPointsUnit), QStringLiteral("Единицы подстройки")}};
        if (!r.given({limits[0].field, limits[1].field, limits[2].field}) || !allFinite({u, l})) {
            // The false stands where other calls pass allFinite, so the gate refuses this command
            // and has the names of the limits for the report.
            tx(limits, name, lower ? 8844 : 8843, QByteArray(), false);
            return refused();
        }
        const float d = (u - l) * 0.25f;
        // The window is a quarter of the span to each side of the limit, ends excluded. With
        // limits 0 and 100, d is 25: the lower point must lie between -25 and 25, the upper one
        // between 75 and 125.
        const float centre = lower ? l : u;
        // A point outside its window is refused before anything is sent.
        if (!(x > centre - d && x < centre + d)) {
            // The negated test also catches a NaN, for which both comparisons are false. The stage
            // stays as it is, so the user can enter another value for the same point.
            EngineReports::showError(tr("Значение точки подстройки вне допустимого диапазона!"));
            return true;
        }
        linkFor(true);
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end. The result is not tested here: the gate was built with StopAtFailure.
        tx.always(8845, QByteArray("\x00\x01", 2), QStringLiteral("Режим подстройки"));
        QByteArray data;
        data.append(char(0)).append(char(r.trimPointsUnit));
        data += bigEndian(x);
        // The point goes only once the device took the trim mode.
        if (!tx.always(lower ? 8844 : 8843, data,
                       lower ? QStringLiteral("Нижняя точка подстройки")
                             : QStringLiteral("Верхняя точка подстройки"))) {
            linkFor(false);
            setStage(0);
            tx.report();
            return false;
        }
        emit WaitCursorAdjustAct(r.expandedDeviceType[0], r.expandedDeviceType[1]);
        // Waits for up to ten pauses and looks at the abort flag before each, so a cancel takes
        // effect after the current pause at the latest.
        for (int i = 0; i < 10 && !s.abort.load(); ++i)
            Timing::sleep(1000);
        emit ArrowCursorAdjustAct(r.expandedDeviceType[0], r.expandedDeviceType[1]);
        transaction(48, m_record, QByteArray());
        linkFor(false);
        setStage(lower ? 2 : 0);
        return true;
    }
    const uchar variable = r.isModel(ModelPx0612M3H) ? 8 : 0;
    QByteArray data;
    // Stage 1 selects point 1, and whatever other stage is stored counts as point 2, after which
    // the procedure returns to 0.
    data.append(char(variable)).append(char(stage == 1 ? 1 : 2)).append(char(r.trimPointsUnit));
    data += bigEndian(r.adjustValue);
    if (!std::isfinite(r.adjustValue)) {
        // The value is checked here because the gate call below passes no finite flag for it.
        tx.refuse(QStringLiteral("«%1»: значение не задано").arg(name));
        return refused();
    }
    linkFor(true);
    const bool sent =
        tx({{RECORD_FIELD(trimPointsUnit), QStringLiteral("Единицы подстройки")}}, name, 82, data);
    if (tx.stopped())
        return false;
    if (!tx.notWritten().isEmpty())
        return refused();
    if (!sent)
        return false;
    setStage(stage == 1 ? 2 : 0);
    linkFor(false);
    return true;
}

void HartHandler::resetTrim()
{
    HartLinkSettings &s = *m_linkSettings;
    s.longAddress = 1;
    s.showTransferError = true;
    const HartDeviceRecord r = recordCopy();
    WriteGate tx = sequenceGate(r);
    // A WIKA T32 matches neither branch below, so no reset command goes to it.
    const QByteArray data(1, char(r.trimDeviceVariable));
    // The DAV-30M resets the trim of its primary variable's code (command 50).
    if (r.isModel(ModelDav30M))
        tx({{RECORD_FIELD(pvCode), QStringLiteral("Назначение переменных")}},
           QStringLiteral("Сброс подстройки"), 83, data);
    else if (!r.isModel(ModelWikaT32))
        tx.always(83, data);
    s.longAddress = 0;
    s.showTransferError = false;
    tx.report();
}

void HartHandler::setZero()
{
    HartLinkSettings &s = *m_linkSettings;
    s.longAddress = 1;
    s.showTransferError = true;
    bool deltabar, sitrans;
    {
        QMutexLocker lock(&m_recordMutex);
        // The model is read under the mutex, which is released before the exchange so that the
        // record is not locked here while the device answers.
        deltabar = m_record->isModel(ModelDeltabarS);
        sitrans = m_record->isModel(ModelSitransPDs);
    }
    if (deltabar)
        transaction(9473, m_record, QByteArray("\x00\x94\x01", 3));
    else if (sitrans)
        transaction(9552, m_record, QByteArray(1, '\0'));
    else
        transaction(43, m_record, QByteArray());
    s.longAddress = 0;
    s.showTransferError = false;
}

void HartHandler::sendAnyCommand()
{
    const QString text = anyCommandText();
    if (text.size() < 4)
        return;
    const QByteArray all = QByteArray::fromHex(text.toLatin1());
    const uint command = all.isEmpty() ? 0 : uchar(all.at(0));
    // The first two characters give the command, the next two are skipped and the data starts at
    // the fifth: "2B00" is command 43 without data. The offset counts characters, so the digits
    // must stand without separators.
    QByteArray frame = QByteArray::fromHex(text.mid(4).toLatin1());
    {
        QMutexLocker lock(&m_recordMutex);
        if (!buildHartFrame(frame, m_record, command, 1))
            return;
    }
    const int attempts = 2;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // The exchange gets a pointer to the request, so each attempt starts from a fresh copy of
        // the frame.
        QByteArray request = frame;
        QByteArray answer;
        if (exchangeFrame(&request, &answer)) {
            int checked;
            {
                QMutexLocker lock(&m_recordMutex);
                checked = checkHartAnswer(answer, m_record, command, 1);
            }
            setAnyCommandAnswer(answer);
            emit ReadAnyHartCommand(answer);
            // A check result of 0 leads to the second attempt, so the listeners can receive two
            // answers for one typed command.
            if (m_linkSettings->abort.load() || checked != 0)
                return;
        } else if (m_linkSettings->abort.load()) {
            return;
        }
        if (attempt < attempts)
            Timing::sleep(AttemptPauseMs);
    }
}

} // namespace NavuHart

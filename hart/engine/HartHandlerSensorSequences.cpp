/*
 * Runs the device exchanges behind the sensor page's requests. The serve methods take their
 * arguments from a copy of the shared record or from a flag, exchange commands between
 * beginSequence and endSequence, and then signal the pages or the workstation. Gated writes go
 * through a WriteGate, whose report() is called once the sequence has ended. Several sequences
 * that change the device finish by setting repollRequest, which searchStep takes in a pass that
 * finds the search stopped, so that repoll() reads the device afresh.
 */
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartResponseParser.h"
#include "hart/engine/HartWriteGate.h"

#include "framework/ExternalCommand.h"

#include <QMutexLocker>

#include <cmath>

// The sensor page's sequences: sensor write, zero and span adjustment with their live
// reading, the trim's measured value, factory calibration, range ends, the
// single-parameter range write, static-pressure services, SV and the read-PV mode.
namespace NavuHart {

namespace {

// Takes the head by value and returns it, so calls can be nested to chain floats: the innermost
// float comes first in the frame.
QByteArray withFloat(QByteArray head, float value)
{
    appendFloatBE(head, value);
    return head;
}

} // namespace

// Sends the page's settings in the frames particular to the connected model; a model named in none
// of the branches gets no write here. Each gated write names the record fields it carries, a label
// for the user, the command, the data and whether its floats are finite.
void HartHandler::serveWriteSensor()
{
    // All frames are built from this one copy, so a change to the record during the transfers
    // cannot mix old and new values.
    HartDeviceRecord r = recordCopy();
    beginSequence(ShowTransfers);
    WriteGate tx = writeGate(r);
    if (r.isModel(ModelDav20H) || r.isModel(ModelBeryl22) || r.isModel(ModelTorvel100) ||
        r.isModel(ModelDav10ShB)) {
        QByteArray data;
        for (float a : r.alarmCurrents)
            appendFloatBE(data, a);
        tx(fieldRun(RECORD_ITEM(alarmCurrents, 0), 3), QStringLiteral("Токи аварии"), 131, data,
           allFinite({r.alarmCurrents[0], r.alarmCurrents[1], r.alarmCurrents[2]}));
    }
    if (r.isModel(ModelWikaT32)) {
        {
            QMutexLocker lock(&m_recordMutex);
            m_record->trimLowerApplied = m_record->trimLowerValue;
            m_record->trimUpperApplied = m_record->trimUpperValue;
        }
        // Each trim point goes twice in a row: points 4 and 20 give 0, mode, 4, 4, 20, 20.
        QByteArray data = bytes({0, r.trimPointMode});
        appendFloatBE(data, r.trimLowerValue);
        appendFloatBE(data, r.trimLowerValue);
        appendFloatBE(data, r.trimUpperValue);
        appendFloatBE(data, r.trimUpperValue);
        tx({RECORD_FIELD(trimPointMode), RECORD_FIELD(trimLowerValue), RECORD_FIELD(trimUpperValue)},
           QStringLiteral("Точки подстройки"), 5773, data, allFinite({r.trimLowerValue, r.trimUpperValue}));
    }
    if (r.isModel(ModelPx0612M3H)) {
        const auto &b = r.inHouseCmd152Block;
        QByteArray data = bytes({b.head[0], b.head[1]});
        for (float v : b.values)
            appendFloatBE(data, v);
        std::vector<FieldBytes> fields = fieldRun(RECORD_ITEM(inHouseCmd152Block.values, 0), 16);
        fields.push_back(RECORD_FIELD(inHouseCmd152Block.head));
        // The block travels as one frame, so a single NaN or infinity among the values marks the
        // whole write as not finite.
        bool finite = true;
        for (float v : b.values)
            finite = finite && std::isfinite(v);
        tx(fields, QStringLiteral("Коррекция"), 7353, data, finite);
    }
    if (r.isModel(ModelEja)) {
        // The indexes run against the order of sending: the lower point is values[1] with command
        // 9231, the upper one values[0] with 9230.
        tx({RECORD_FIELD(ejaBlock.code), RECORD_ITEM(ejaBlock.values, 1)}, QStringLiteral("Нижняя точка"),
           9231, withFloat(bytes({r.ejaBlock.code}), r.ejaBlock.values[1]),
           allFinite({r.ejaBlock.values[1]}));
        tx({RECORD_FIELD(ejaBlock.code), RECORD_ITEM(ejaBlock.values, 0)}, QStringLiteral("Верхняя точка"),
           9230, withFloat(bytes({r.ejaBlock.code}), r.ejaBlock.values[0]),
           allFinite({r.ejaBlock.values[0]}));
    }
    if (r.isModel(ModelDeltabarS)) {
        // Both parameters share command 9473; the second data byte selects which one, 0x4D being
        // 77 and 0x4C being 76.
        tx({RECORD_FIELD(deltabarValue77)}, QStringLiteral("Параметр 77"), 9473,
           withFloat(bytes({0, 0x4D}), r.deltabarValue77), allFinite({r.deltabarValue77}));
        tx({RECORD_FIELD(deltabarValue76)}, QStringLiteral("Параметр 76"), 9473,
           withFloat(bytes({0, 0x4C}), r.deltabarValue76), allFinite({r.deltabarValue76}));
    }
    endSequence(ShowTransfers);
    confirmWritten(tx);
    tx.report();
    emit WaitCursorAdjustAct(r.expandedDeviceType[0], r.expandedDeviceType[1]);
    // Set last, after the transfers, so the re-poll reads the device as the writes left it.
    m_linkSettings->repollRequest = true;
}

// Sends command 1 and returns the PV from the record, or NaN when it was not answered, so an
// earlier reading is never passed off as live. Refusals are gathered by the ActionScope and handed
// to tellOnce, since the callers repeat this while a step waits.
float HartHandler::livePrimaryValue()
{
    // Read every pass while a step waits: a refusal shows no value and is told once.
    bool answered;
    QStringList refusals;
    {
        EngineReports::ActionScope action;
        beginSequence(ShowTransfers);
        answered = send(1);
        endSequence(ShowTransfers);
        refusals = action.take();
    }
    tellOnce(m_toldLive, refusals);
    QMutexLocker lock(&m_recordMutex);
    return answered ? m_record->pvValue : std::nanf("");
}

void HartHandler::serveArmedReading()
{
    // Picked before the transfer, which takes time; the armed flags are therefore looked at again
    // after it.
    const bool zero = flag_AdjustZeroArmed.load();
    const float pv = livePrimaryValue();
    const HartDeviceRecord r = recordCopy();
    // A step a choice ended meanwhile shows nothing on the next device's page.
    if (!servesChoice() || !(flag_AdjustZeroArmed.load() || flag_AdjustdiapArmed.load()))
        return;
    if (zero)
        emit hartAdjustZeroAct(r.expandedDeviceType[0], r.expandedDeviceType[1], pv);
    else
        emit hartAdjustdiapAct(r.expandedDeviceType[0], r.expandedDeviceType[1], pv);
}

void HartHandler::serveAdjustZero()
{
    adjustRangeEnd(true);
    emitSensorSnapshot(&HartHandler::EndAdjustZeroAct);
}

void HartHandler::serveAdjustdiap()
{
    adjustRangeEnd(false);
}

// Adjusts one end of the range: the zero when the argument is true, otherwise the span. The model
// decides the command and layout, and those not named use command 82.
void HartHandler::adjustRangeEnd(bool zero)
{
    const HartDeviceRecord r = recordCopy();
    beginSequence(ShowTransfers);
    WriteGate tx = sequenceGate(r);
    // The value is the one the user entered for the adjustment; the unit is the device's.
    const float value = r.adjustValue;
    const QString name = zero ? QStringLiteral("Подстройка нуля") : QStringLiteral("Подстройка диапазона");
    const WriteGate::Named pvUnit{RECORD_FIELD(pvUnit), QStringLiteral("Единицы измерения PV")};
    const bool typed = std::isfinite(value);
    // Tested ahead of the typed value because these commands carry no data: this model is adjusted
    // even when no value was entered, while the others are refused.
    if (r.isModel(ModelEja)) {
        tx.always(zero ? 37 : 36);
    } else if (!typed) {
        tx.refuse(QStringLiteral("«%1»: значение не задано").arg(name));
    } else if (r.isModel(ModelEjx)) {
        tx.always(5165, withFloat(bytes({zero ? 1 : 2}), value));
    } else if (r.isModel(ModelMetran150)) {
        tx({pvUnit}, name, zero ? 131 : 130, withFloat(bytes({r.pvUnit}), value));
    } else if (r.isModel(ModelSitransPDs)) {
        tx({pvUnit}, name, zero ? 9631 : 9630, withFloat(bytes({r.pvUnit}), value));
    } else if (r.isModel(ModelRosemount3051CLp)) {
        tx({pvUnit}, name, zero ? 9931 : 9930, withFloat(bytes({r.pvUnit}), value));
    } else {
        // Variable 8 applies only to the zero of this model; its span, and both ends of other
        // models, use 0. A zero adjustment elsewhere sends 0, 1, the unit and the value.
        const int variable = zero && r.isModel(ModelPx0612M3H) ? 8 : 0;
        tx({{RECORD_FIELD(trimPointsUnit), QStringLiteral("Единицы подстройки")}}, name, 82,
           withFloat(bytes({variable, zero ? 1 : 2, r.trimPointsUnit}), value));
    }
    endSequence(ShowTransfers);
    tx.report();
    emit WaitCursorAdjustAct(r.expandedDeviceType[0], r.expandedDeviceType[1]);
    m_linkSettings->repollRequest = true;
}

void HartHandler::serveMeasuredValueUpdate()
{
    const float pv = livePrimaryValue();
    const HartDeviceRecord r = recordCopy();
    // The stage is read after the transfer, so a reading that arrives once the two-point trim has
    // left stages 1 and 2 is dropped.
    const uchar stage = twoPointStage.load();
    if ((stage == 1 || stage == 2) && servesChoice())
        emit hartTrim2pointsMeasureValueUpdate(r.expandedDeviceType[0], r.expandedDeviceType[1], pv);
}

void HartHandler::serveRestoreCalibr()
{
    const HartDeviceRecord r = recordCopy();
    beginSequence(ShowTransfers);
    send(8845, bytes({0, 0}));
    emit WaitCursorAdjustAct(r.expandedDeviceType[0], r.expandedDeviceType[1]);
    // The wait is kept inside the sequence, and the re-poll is requested only after it, so the
    // read-out does not begin earlier.
    pause(5000);
    emit ArrowCursorAdjustAct(r.expandedDeviceType[0], r.expandedDeviceType[1]);
    endSequence(ShowTransfers);
    m_linkSettings->repollRequest = true;
}

void HartHandler::serveActtoInput()
{
    uchar select;
    {
        QMutexLocker lock(&m_recordMutex);
        select = m_record->applyToInputSelect;
    }
    beginSequence(ShowTransfers);
    // The same pairing as for ModelEja in adjustRangeEnd: 36 for the span end, 37 for the zero
    // end. With another selection nothing is sent.
    if (select == 1)
        send(36);
    else if (select == 2)
        send(37);
    endSequence(ShowTransfers);
}

// Writes just the parameter chosen by writeOneParamKind: 1 and 2 the range, 3 to 5 the PV unit, 6
// the temperature unit. Other kinds send nothing, and no re-poll is requested.
void HartHandler::serveWriteOneParam()
{
    const int kind = writeOneParamKind.load();
    const HartDeviceRecord r = recordCopy();
    beginSequence(QuietTransfers);
    // A step the device did not take (or did not answer) is told as such.
    WriteGate tx = writeGate(r);
    if (kind == 1 || kind == 2) {
        // Both ends travel together: one left undefined by a failed read is not sent.
        tx(WriteGate::rangeFields(), QStringLiteral("Диапазон"), 35,
           withFloat(withFloat(bytes({r.rangeUnit}), r.upperRangeValue), r.lowerRangeValue),
           allFinite({r.upperRangeValue, r.lowerRangeValue}));
    } else if (kind >= 3 && kind <= 5) {
        tx({RECORD_FIELD(rangeUnit)}, QStringLiteral("Единицы измерения PV"), 44, bytes({r.rangeUnit}));
    } else if (kind == 6) {
        // Same command as the ModelDeltabarS writes in serveWriteSensor, here with parameter 0x43,
        // that is 67. The unit code is converted to the device's own numbering first.
        tx({RECORD_FIELD(deltabarUnitCode)}, QStringLiteral("Единицы измерения температуры"), 9473,
           bytes({0, 0x43, deltabarUnitToDevice(r.deltabarUnitCode)}));
    }
    endSequence(QuietTransfers);
    tx.report();
}

void HartHandler::serveReadPVAndExit()
{
    // The workstation is told the answer's code: no box of its own.
    beginSequence(QuietTransfers);
    send(1);
    endSequence(QuietTransfers);
    ExternalByteDouble pv;
    {
        QMutexLocker lock(&m_recordMutex);
        // Code and value are copied under one lock, so they belong together.
        pv.code = m_record->responseCode;
        pv.value = double(m_record->pvValue);
    }
    // The record has to be set before send(4), and the flush comes last, the same order
    // sendSummary keeps.
    m_link->setPvRecord(pv.toBytes());
    m_link->send(4);
    m_link->flush();
}

void HartHandler::serveReadSV()
{
    beginSequence(ShowTransfers);
    send(3);
    endSequence(ShowTransfers);
    float sv;
    {
        QMutexLocker lock(&m_recordMutex);
        sv = m_record->dynamicVariables[1].value;
    }
    emit sv_update(sv);
}

// Point 0 selects command 5141 and any other point 5142; command 48 is queued behind it.
void HartHandler::serveSetSPLimit(int point)
{
    beginSequence(ShowTransfers);
    sendInOrder({{point == 0 ? 5141 : 5142, QByteArray()}, {48, QByteArray()}});
    endSequence(ShowTransfers);
}

// The kind indexes the table below, so it must lie within 0 to 4; the trim points are 1 to 4 and
// entry 0 is a filler.
void HartHandler::serveSetSPTrim(int kind)
{
    const HartDeviceRecord r = recordCopy();
    // Points 1 and 2 carry the second and first value, 3 and 4 the fourth and third.
    static const int source[5] = {0, 1, 0, 3, 2};
    // For kind 3 this gives index 3, the fourth value, and the frame is the byte 3 followed by
    // that float.
    const int k = source[kind];
    const float value = r.ejxCmd169Block.values[k];
    beginSequence(ShowTransfers);
    WriteGate tx = sequenceGate(r);
    // The save follows only a trim the device took.
    if (tx({{RECORD_ITEM(ejxCmd169Block.values, k), QStringLiteral("Точка подстройки SP %1").arg(kind)}},
           QStringLiteral("Подстройка SP"), 5166, withFloat(bytes({kind}), value), allFinite({value})))
        tx.always(48);
    endSequence(ShowTransfers);
    tx.report();
}

void HartHandler::serveSPTrimClear()
{
    beginSequence(ShowTransfers);
    sendInOrder({{5172, bytes({2})}, {48, QByteArray()}});
    endSequence(ShowTransfers);
}

void HartHandler::servePositZero()
{
    beginSequence(ShowTransfers);
    send(9640, bytes({4}));
    endSequence(ShowTransfers);
    // The zero shifts what the device reports, so the pages are refilled by a re-poll.
    m_linkSettings->repollRequest = true;
}

} // namespace NavuHart

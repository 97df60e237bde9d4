/*
 * Runs the transfer sequences behind the loop-current page and builds their payloads by device
 * family. Sequences that need record data copy it under m_recordMutex and then send between
 * beginSequence and endSequence with the mutex free, through a WriteGate or by plain sends. A trim
 * takes two steps: serveFix holds the output at its low or high point, then trimOutput sends the
 * measured value and releases the output. The trim, break, fixed-current and relay-test sequences
 * tell noteKept whether the device is left in a special state, so that it can still be ended
 * later.
 */
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartWriteGate.h"

#include "framework/Timing.h"

#include <QMutexLocker>

#include <cmath>
#include <cstddef>
#include <initializer_list>

// The loop-current page's sequences: output configuration, the 4 and 20 mA trims,
// fixed current, trim clearing, the output view, relay test and NAMUR levels.
namespace NavuHart {

namespace {

// Takes head by value, so calls nest into a payload in wire order:
// withFloat(withFloat(QByteArray(), a), b) gives eight bytes with a first, and the caller's array
// stays unchanged. The value 4.0 becomes 40 80 00 00.
QByteArray withFloat(QByteArray head, float value)
{
    appendFloatBE(head, value);
    return head;
}

// Why an output whose kind or levels the device never gave is neither fixed nor trimmed.
QString unknownOutputLine(const HartDeviceRecord &r)
{
    if (!r.isModel(ModelRosemount3051CLp))
        return QStringLiteral("«Тип выхода»: не прочитан с прибора (команда 40)");
    // Two causes are told apart for the 3051C LP. If the unit and both levels arrived and the
    // levels are finite, the message names the unit code; if one of the three is absent or not a
    // number, it says that the levels were not read.
    const auto &c = r.analogChannel70;
    const bool read = r.given({RECORD_FIELD(analogChannel70.unit), RECORD_FIELD(analogChannel70.lower),
                               RECORD_FIELD(analogChannel70.upper)}) &&
                      std::isfinite(c.lower) && std::isfinite(c.upper);
    if (read)
        return QStringLiteral("«Единицы уровня выхода»: код %1, не мА и не В (команда 66)")
            .arg(r.analogChannel70.unit);
    return WriteGate::notReadLine(QStringLiteral("Уровни аналогового выхода")) +
           QStringLiteral(" (команда 66)");
}

// Leaves the fixed output the way the family's trim step entered it; an ending, sent
// also after a failed step.
bool leaveFixedOutput(const HartDeviceRecord &r, WriteGate &tx)
{
    // An empty list means there is no known way to release this output. The false returned then
    // makes the callers go on treating the output as fixed.
    const auto commands = HartHandler::releaseCommands(r);
    if (commands.isEmpty()) {
        tx.refuse(unknownOutputLine(r));
        return false;
    }
    bool sent = true;
    // The call to ending() stands left of the &&, so each command is handed over even after an
    // earlier one failed. With the operands swapped, the first failure would skip the rest and
    // could leave the device halfway out of its fixed mode.
    for (const auto &command : commands)
        sent = tx.ending(command.first, command.second, QStringLiteral("Выход из фиксированного режима")) &&
               sent;
    return sent;
}

} // namespace

// Returns a bit mask of argument numbers. Number n, counted from 1, sets bit n - 1, so {3, 4, 5,
// 7} gives 4 + 8 + 16 + 64 = 92. The family tests mirror the branches of serveWriteCurent, so a
// change to what a branch sends has to be carried over here.
quint64 HartHandler::curentWriteArgs() const
{
    bool px, dav30m, dav10sh, dav20h, veya, ejx;
    {
        // The family is settled into plain flags inside this scope, so the mutex is free again
        // before the mask is built.
        QMutexLocker lock(&m_recordMutex);
        const HartDeviceRecord &r = *m_published;
        px = r.isModel(ModelPx0612M3H) || r.isModel(ModelSk0612Vt);
        dav30m = r.isModel(ModelDav30M);
        dav10sh = r.isModel(ModelDav10ShB);
        dav20h = r.isModel(ModelDav20H);
        veya = r.isModel(ModelVeyaTm2Ex);
        ejx = r.isModel(ModelEjx);
    }
    // The arguments whose fields serveWriteCurent sends for the family.
    quint64 args = 0;
    auto add = [&args](std::initializer_list<int> list) {
        for (int n : list)
            args |= quint64(1) << (n - 1);
    };
    // This group and the DAV-30M have complete sets of their own and return early. The families
    // after them add to a common base, so a device that matches several tests gets the union.
    if (px) {
        add({1, 2, 3, 4, 5, 6, 7, 8});
        return args;
    }
    if (dav30m) {
        add({3, 4, 5, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23});
        return args;
    }
    if (dav10sh)
        add({1, 2, 3, 4, 5, 7, 8, 27, 28, 29, 30, 31});
    else
        add({3, 4, 5, 7});
    if (dav20h)
        add({26, 27, 28, 29, 30, 31});
    if (veya)
        add({9, 10, 11, 12, 13, 14, 15, 16, 17});
    if (ejx)
        add({32, 33, 34, 35, 36});
    return args;
}

void HartHandler::serveWriteCurent()
{
    // One copy serves the whole sequence, so a record change during the transfers cannot mix old
    // and new fields in a payload.
    const HartDeviceRecord r = recordCopy();
    beginSequence(ShowTransfers);
    // The tx calls below name the record fields their bytes come from, a label, the command number
    // and the payload. Where the payload holds floats, allFinite goes along too, so a NaN or an
    // infinity is known before anything is sent.
    WriteGate tx = writeGate(r);
    const QString limits = QStringLiteral("Пределы тока");
    const QString outputType = QStringLiteral("Тип выхода");
    // The device's own loop current mode (command 7) goes back with its address.
    auto pollingAddress = [&] {
        // Command 6 carries the address and the mode together, so writing the mode means repeating
        // the address. The mask keeps the address to its low eight bits, the one byte it has in
        // the frame. Just the mode is named as a source field.
        tx({RECORD_FIELD(loopCurrentMode)}, QStringLiteral("Режим токовой петли"), 6,
           bytes({r.pollingAddressInt & 0xFF, r.loopCurrentMode}));
    };
    if (r.isModel(ModelPx0612M3H) || r.isModel(ModelSk0612Vt)) {
        const auto &b = r.inHouseCmd129Block;
        tx({RECORD_FIELD(inHouseCmd129Block.v1), RECORD_FIELD(inHouseCmd129Block.v2)},
           QStringLiteral("Токи аварии"), 7330, withFloat(withFloat(QByteArray(), b.v1), b.v2),
           allFinite({b.v1, b.v2}));
        tx({RECORD_FIELD(inHouseCmd129Block.v4), RECORD_FIELD(inHouseCmd129Block.v5)}, limits, 7334,
           withFloat(withFloat(QByteArray(), b.v4), b.v5), allFinite({b.v4, b.v5}));
        tx({RECORD_ITEM(inHouseCmd129Block.head, 2)}, QStringLiteral("Режим выхода"), 7331,
           bytes({b.head[2]}));
        tx({RECORD_FIELD(inHouseCmd129Block.v3)}, QStringLiteral("Ток при неисправности"), 7332,
           withFloat(QByteArray(), b.v3), allFinite({b.v3}));
        tx({RECORD_FIELD(inHouseCmd129Block.flag)}, QStringLiteral("Признак тока"), 7333, bytes({b.flag}));
        pollingAddress();
    } else {
        // The DAV-30M gets neither command 129 nor command 6 here; its output settings go by
        // commands of its own further down.
        if (!r.isModel(ModelDav30M)) {
            // Both forms of command 129 carry ten bytes: two codes, then the lower and the upper
            // limit as floats. The DAV-10SH takes them from its own block, the other families from
            // the general output fields.
            if (r.isModel(ModelDav10ShB)) {
                const auto &b = r.dav10shCmd128Block;
                QByteArray data = bytes({b.head[0], b.head[1]});
                appendFloatBE(data, b.values[0]);
                appendFloatBE(data, b.values[1]);
                tx({RECORD_FIELD(dav10shCmd128Block.head), RECORD_ITEM(dav10shCmd128Block.values, 0),
                    RECORD_ITEM(dav10shCmd128Block.values, 1)},
                   limits, 129, data, allFinite({b.values[0], b.values[1]}));
                tx({RECORD_ITEM(dav10shCmd128Block.values, 2), RECORD_ITEM(dav10shCmd128Block.values, 3)},
                   QStringLiteral("Токи аварии"), 8686,
                   withFloat(withFloat(QByteArray(), b.values[2]), b.values[3]),
                   allFinite({b.values[2], b.values[3]}));
                tx({RECORD_FIELD(dav10shCmd187Byte)}, QStringLiteral("Режим выхода"), 8688,
                   bytes({r.dav10shCmd187Byte}));
            } else {
                QByteArray data = bytes({r.outputIsCurrent, r.outputOption});
                appendFloatBE(data, r.outputLimits[0]);
                appendFloatBE(data, r.outputLimits[1]);
                tx({RECORD_FIELD(outputIsCurrent), RECORD_FIELD(outputOption), RECORD_ITEM(outputLimits, 0),
                    RECORD_ITEM(outputLimits, 1)},
                   limits, 129, data, allFinite({r.outputLimits[0], r.outputLimits[1]}));
            }
            pollingAddress();
            if (r.isModel(ModelDav20H))
                tx({RECORD_FIELD(dav20hCmd147Value)}, QStringLiteral("Параметр 147"), 8448,
                   withFloat(QByteArray(), r.dav20hCmd147Value), allFinite({r.dav20hCmd147Value}));
            if (r.isModel(ModelDav20H) || r.isModel(ModelDav10ShB)) {
                // Held as answer byte 1, then byte 0: sent back in the answer's order.
                tx({RECORD_FIELD(dav20hCmd132Block)}, QStringLiteral("Параметр 132"), 8433,
                   bytes({r.dav20hCmd132Block[1], r.dav20hCmd132Block[0]}));
                tx({RECORD_FIELD(dav20hCmd134Block)}, QStringLiteral("Параметр 134"), 8435,
                   bytes({r.dav20hCmd134Block[0], r.dav20hCmd134Block[1]}));
            }
        }
        if (r.isModel(ModelDav30M)) {
            tx({RECORD_FIELD(outputIsCurrent)}, outputType, 8235, bytes({r.outputIsCurrent}));
            QByteArray output = bytes({r.outputOption});
            appendFloatBE(output, r.outputLimits[0]);
            appendFloatBE(output, r.outputLimits[1]);
            tx({RECORD_FIELD(outputOption), RECORD_ITEM(outputLimits, 0), RECORD_ITEM(outputLimits, 1)},
               limits, 8273, output, allFinite({r.outputLimits[0], r.outputLimits[1]}));
            const HartDeviceRecord::Dav30mSet *sets[2] = {&r.dav30mSet1, &r.dav30mSet2};
            const size_t setAt[2] = {offsetof(HartDeviceFields, dav30mSet1),
                                     offsetof(HartDeviceFields, dav30mSet2)};
            using Set = HartDeviceRecord::Dav30mSet;
            // Gives the place of a setpoint member within the whole record: the offset of the set
            // plus the offset of the member inside Set. So part(1, offsetof(Set, values) + 8, 4)
            // is dav30mSet2.values[2]. The arrays sets and setAt must keep the same order, or the
            // bytes of one set would be sent under the fields of the other.
            auto part = [&](int i, size_t at, size_t size) { return FieldBytes{setAt[i] + at, size}; };
            const QString setName = QStringLiteral("Уставка %1");
            // Each of the three commands covers both sets before the next command starts. The
            // device gets the index as 0 or 1 while the label shows 1 or 2. Here the payload is
            // six bytes: index, code and values[0].
            for (int i = 0; i < 2; ++i) {
                tx({part(i, offsetof(Set, code), 1), part(i, offsetof(Set, values), 4)}, setName.arg(i + 1),
                   8265, withFloat(bytes({i, sets[i]->code}), sets[i]->values[0]),
                   allFinite({sets[i]->values[0]}));
            }
            for (int i = 0; i < 2; ++i) {
                tx({part(i, offsetof(Set, values) + 4, 4), part(i, offsetof(Set, values) + 8, 4)},
                   setName.arg(i + 1), 8266,
                   withFloat(withFloat(bytes({i}), sets[i]->values[1]), sets[i]->values[2]),
                   allFinite({sets[i]->values[1], sets[i]->values[2]}));
            }
            for (int i = 0; i < 2; ++i)
                tx({part(i, offsetof(Set, tail), 2)}, setName.arg(i + 1), 8267,
                   bytes({i, sets[i]->tail[0], sets[i]->tail[1]}));
        }
        if (r.isModel(ModelVeyaTm2Ex)) {
            const auto &b = r.veyaCmd136Block;
            const QString relays = QStringLiteral("Настройки реле");
            // The command number runs with the index: head[0] to head[3] go by 8037 to 8040 and
            // values[0] to values[3] by 8041 to 8044, with 8045 for the tail. Sending one field
            // per command lets the gate judge each on its own.
            for (int i = 0; i < 4; ++i)
                tx({RECORD_ITEM(veyaCmd136Block.head, i)}, relays, 8037 + i, bytes({b.head[i]}));
            for (int i = 0; i < 4; ++i) {
                tx({RECORD_ITEM(veyaCmd136Block.values, i)}, relays, 8041 + i,
                   withFloat(QByteArray(), b.values[i]), allFinite({b.values[i]}));
            }
            tx({RECORD_FIELD(veyaCmd136Block.tail)}, relays, 8045, bytes({b.tail}));
        }
        if (r.isModel(ModelEjx)) {
            tx({RECORD_ITEM(ejxCmd183Block, 0)}, QStringLiteral("Режим аварийного тока"), 5184,
               bytes({r.ejxCmd183Block[0]}));
            tx(fieldRun(RECORD_ITEM(ejxCmd130Block.values, 0), 2), limits, 5133,
               withFloat(withFloat(QByteArray(), r.ejxCmd130Block.values[0]), r.ejxCmd130Block.values[1]),
               allFinite({r.ejxCmd130Block.values[0], r.ejxCmd130Block.values[1]}));
            tx({RECORD_ITEM(ejxCmd183Block, 1), RECORD_ITEM(ejxCmd183Block, 2)},
               QStringLiteral("Параметр 147"), 5147, bytes({r.ejxCmd183Block[1], r.ejxCmd183Block[2]}));
        }
    }
    // The sequence is closed before the writes are confirmed and reported. The repoll request
    // comes last, so that the page is filled from a fresh poll and not from what was sent.
    endSequence(ShowTransfers);
    confirmWritten(tx);
    tx.report();
    emit WaitCursorAdjustAct(r.expandedDeviceType[0], r.expandedDeviceType[1]);
    m_linkSettings->repollRequest = true;
}

void HartHandler::serveFix(bool lowPoint)
{
    // The serial is taken before the transfers start. trimFixEnded receives it with the result and
    // can compare it with the current one, in case the trim stage changed while the device was
    // busy.
    const unsigned serial = m_trimStageSerial.load();
    double level = std::nan("");
    const bool confirmed = fixOutput(lowPoint, &level);
    // The result is posted, so the lambda runs later in the event loop of this object's thread; it
    // captures by value because the locals are gone by then. The level stays NaN unless fixOutput
    // wrote one, which happens for the 3051C LP alone.
    QMetaObject::invokeMethod(
        this,
        [this, serial, confirmed, level, lowPoint] { trimFixEnded(lowPoint, serial, confirmed, level); },
        Qt::QueuedConnection);
}

// Returns true when the steps of the family's sequence were confirmed. The TMT82 and the Deltabar
// S are sent 4.0 or 20.0. The other families get the lower or upper level from analogOutput(), so
// an output of 1 to 5 V would be fixed at 1.0 for the low point.
bool HartHandler::fixOutput(bool lowPoint, double *level)
{
    const HartDeviceRecord r = recordCopy();
    beginSequence(ShowTransfers);
    WriteGate tx = sequenceGate(r, StopAtFailure);
    const QString fixedMode = QStringLiteral("Фиксированный режим выхода");
    const QString fixedLevel = QStringLiteral("Уровень выхода");
    const float point = lowPoint ? 4.0f : 20.0f;
    const AnalogOutput out = r.analogOutput();
    // The level of the point in the output's own unit (command 70 or the output kind).
    const float end = lowPoint ? out.lower : out.upper;
    bool confirmed;
    if (r.isModel(ModelTmt82)) {
        // The mode has to be entered before the level is set. As the gate stops at a failure, the
        // level does not go to an output that refused the mode.
        confirmed = tx.always(9071, bytes({8, 0x12, 0x80, 0xEE}), fixedMode);
        confirmed = tx.always(9071, withFloat(bytes({8, 0x13}), point), fixedLevel) && confirmed;
    } else if (r.isModel(ModelDeltabarS)) {
        confirmed = tx.always(9473, bytes({0, 0x96, 5}), fixedMode);
        confirmed = tx.always(9473, withFloat(bytes({3, 0xEE}), point), fixedLevel) && confirmed;
    } else if (!out.known()) {
        // Current or voltage decides the level: an output kind never read is not guessed.
        tx.refuse(unknownOutputLine(r));
        confirmed = false;
    } else if (r.isModel(ModelRosemount3051CLp)) {
        confirmed = tx.always(66, withFloat(bytes({1, out.unit}), end), fixedLevel);
        // The level is the one command 60 reports now, none when it did not answer or
        // gave it in another unit than the output's.
        const bool answered = tx.always(60, bytes({1, 0}), QStringLiteral("Чтение уровня выхода"));
        confirmed = answered && confirmed;
        // Locked after both transfers, so the mutex is not held while the line is busy. The scope
        // covers the stored value and the unit comparison, so both use the same answer.
        QMutexLocker lock(&m_recordMutex);
        if (answered)
            m_record->dynamicVariables[2].value = m_record->analogChannel60.level;
        *level = answered && m_record->analogChannel60.unit == out.unit
                     ? double(m_record->analogChannel60.level)
                     : std::nan("");
    } else {
        confirmed = tx.always(40, withFloat(QByteArray(), end), fixedLevel);
    }
    endSequence(ShowTransfers);
    tx.report();
    return confirmed;
}

// The flag is cleared whatever the trim's outcome, which trimOutput reports itself.
void HartHandler::serveTrim4ma()
{
    trimOutput(true);
    flag_Fix4ma = 0;
}

void HartHandler::serveTrim20ma()
{
    trimOutput(false);
    flag_Fix20ma = 0;
}

// Second step of a trim: sends the measurement, then releases the output. The result of the trim
// command is not consulted, so the release is tried after a failed trim too. For a general family,
// 3.98 measured at the low point goes out as command 45 with 3.98, followed by the release
// commands.
void HartHandler::trimOutput(bool lowPoint)
{
    const HartDeviceRecord r = recordCopy();
    beginSequence(ShowTransfers);
    WriteGate tx = sequenceGate(r, StopAtFailure);
    const QString trim = lowPoint ? QStringLiteral("Подстройка 4 мА") : QStringLiteral("Подстройка 20 мА");
    // The reference is the measurement the user trims to: no record field, but a number.
    const float reference = r.fixedCurrent;
    // fixedCurrent has two uses: here it is the measured value, in serveFixCurrent the level to
    // hold.
    const bool measured = std::isfinite(reference);
    const QString name = QStringLiteral("Измеренный ток");
    const AnalogOutput out = r.analogOutput();
    // Whether the output left its fixed mode; otherwise it stays kept for an ending.
    bool left = false;
    if (!measured) {
        tx.refuse(QStringLiteral("«%1»: нет измерения").arg(name));
    } else if (r.isModel(ModelTmt82)) {
        tx.always(9071, withFloat(bytes({8, lowPoint ? 0x15 : 0x14}), reference), trim);
        left = leaveFixedOutput(r, tx);
    } else if (r.isModel(ModelDeltabarS)) {
        tx.always(9473, withFloat(bytes({3, lowPoint ? 0xF2 : 0xF3}), reference), trim);
        left = leaveFixedOutput(r, tx);
    } else if (r.isModel(ModelRosemount3051CLp)) {
        // The reference is in the unit the channel's levels are in.
        if (!out.known()) {
            tx.refuse(unknownOutputLine(r));
        } else {
            tx.always(lowPoint ? 67 : 68, withFloat(bytes({1, out.unit}), reference), trim);
            left = leaveFixedOutput(r, tx);
        }
    } else {
        tx.always(lowPoint ? 45 : 46, withFloat(QByteArray(), reference), trim);
        left = leaveFixedOutput(r, tx);
    }
    endSequence(ShowTransfers);
    tx.report();
    // A refusal for a missing measurement or an unknown output also leaves left false. The output
    // then still counts as fixed, and the commands that would free it are noted along with it.
    noteKept(KeptOutputFixed, !left, releaseCommands(r));
    forgetTrimStage();
}

// Ends the fixed mode without sending a measurement, so the device's trim is not changed. If the
// release fails, the output stays noted as fixed.
void HartHandler::serveBreakCurrent()
{
    const HartDeviceRecord r = recordCopy();
    beginSequence(ShowTransfers);
    WriteGate tx = sequenceGate(r, StopAtFailure);
    const bool left = leaveFixedOutput(r, tx);
    endSequence(ShowTransfers);
    tx.report();
    noteKept(KeptOutputFixed, !left, releaseCommands(r));
    flag_Fix4ma = 0;
    flag_Trim4ma = 0;
    flag_4maStarted = 0;
    forgetTrimStage();
}

// Holds the output at fixedCurrent, or releases it when that is 0. The note changes just when the
// device took the command: 12.0 on a general family marks the output as fixed with command 40 and
// 0.0 as its release, a later 0 clears the mark, and a failed transfer leaves it as it was.
void HartHandler::serveFixCurrent()
{
    const HartDeviceRecord r = recordCopy();
    beginSequence(ShowTransfers);
    WriteGate tx = sequenceGate(r);
    const QString name = QStringLiteral("Фиксированный ток");
    const AnalogOutput out = r.analogOutput();
    // Whether the device took the level: a fixed output ends with its device.
    bool sent = false;
    if (!std::isfinite(r.fixedCurrent)) {
        tx.refuse(QStringLiteral("«%1»: значение не задано").arg(name));
    } else if (r.isModel(ModelRosemount3051CLp)) {
        // The channel is fixed at the level in its own unit (command 70), and left by 0.
        if (!out.known())
            tx.refuse(unknownOutputLine(r));
        else if (r.fixedCurrent == 0.0f)
            sent = leaveFixedOutput(r, tx);
        else
            sent = tx.always(66, withFloat(bytes({1, out.unit}), r.fixedCurrent));
    } else if (r.fixedCurrent != 0.0f && !out.known()) {
        // A level means a current or a voltage by the output kind: one never read is not
        // guessed. Leaving the fixed output (0) needs no kind.
        tx.refuse(unknownOutputLine(r));
    } else {
        sent = tx.always(40, withFloat(QByteArray(), r.fixedCurrent));
    }
    endSequence(ShowTransfers);
    tx.report();
    // The output is left the way it was fixed: by 40 with 0, or the 3051C LP's pattern.
    if (sent)
        noteKept(KeptOutputFixed, r.fixedCurrent != 0.0f,
                 r.isModel(ModelRosemount3051CLp) ? releaseCommands(r)
                                                  : Commands{{40, withFloat(QByteArray(), 0.0f)}});
}

// Nothing here comes from the record, so no gate is used. Command 48 is HART's read of additional
// device status and is sent without data.
void HartHandler::serveClearTrimCurent()
{
    beginSequence(ShowTransfers);
    sendInOrder({{5172, bytes({3})}, {48, QByteArray()}});
    endSequence(ShowTransfers);
}

void HartHandler::serveOutCurrentView()
{
    bool lp;
    {
        QMutexLocker lock(&m_recordMutex);
        lp = m_record->isModel(ModelRosemount3051CLp);
    }
    // What the device does not answer shows as no value; its reason is told once.
    float output = std::nanf("");
    QStringList refusals;
    {
        EngineReports::ActionScope action;
        beginSequence(QuietTransfers);
        // Command 3 is sent for the 3051C LP as well, but the level shown for that family depends
        // on the answer to command 60.
        const bool answered3 = send(3);
        if (lp) {
            const bool answered60 = send(60, bytes({1, 0}));
            QMutexLocker lock(&m_recordMutex);
            if (answered60) {
                m_record->dynamicVariables[2].value = m_record->analogChannel60.level;
                output = m_record->analogChannel60.level;
            }
        } else if (answered3) {
            QMutexLocker lock(&m_recordMutex);
            output = m_record->loopCurrent;
        }
        endSequence(QuietTransfers);
        // The refusals are taken before the scope closes. tellOnce then holds them against
        // m_toldOutputView, so a poll that keeps failing in the same way does not repeat its
        // message.
        refusals = action.take();
    }
    tellOnce(m_toldOutputView, refusals);
    emit hartRead_PV_Iout(output, float(m_link->measuredCurrent()));
}

// Codes 0 and 1 go to the device unchanged and put the relay in a test; code 2 goes as 0xFA and
// ends it. A higher code sends nothing: it is reset to 0 and the output view resumes.
void HartHandler::serveTestRelay()
{
    uchar code;
    {
        QMutexLocker lock(&m_recordMutex);
        code = m_record->relayTestCode;
    }
    beginSequence(ShowTransfers);
    if (code <= 2) {
        // The relay stays in its test until the test is left (a choice leaves it).
        if (send(8035, bytes({code == 2 ? 0xFA : code})))
            noteKept(KeptRelayTest, code != 2);
        // The pause of the output view follows the chosen code, not the result of the send, unlike
        // the note above.
        m_outputViewPaused = code != 2;
    } else {
        QMutexLocker lock(&m_recordMutex);
        m_record->relayTestCode = 0;
        m_outputViewPaused = false;
    }
    endSequence(ShowTransfers);
}

void HartHandler::serveSetNamur()
{
    uchar mode;
    {
        QMutexLocker lock(&m_recordMutex);
        mode = m_record->namurMode;
    }
    // The view is paused before the command goes out and stays so through the wait after it, so
    // that its readings do not fall into the time the device holds the chosen level.
    m_outputViewPaused = true;
    beginSequence(ShowTransfers);
    send(8691, bytes({mode}));
    pause(5000);
    m_outputViewPaused = false;
    endSequence(ShowTransfers);
    m_linkSettings->repollRequest = true;
}

} // namespace NavuHart

/*
 * Sends the stored configuration to the connected device, one command per group of settings. It
 * works on a snapshot of the record, and the blocks, chosen by model, run from top to bottom; one
 * model can match several of them. Each gated call names the fields it rests on, a title for
 * messages, the command number and the finished data. The field list decides whether the command
 * may go and the byte list what goes, so the two must be changed together. After the last command
 * the same gate serves to confirm and report the result.
 */
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartResponseParser.h"
#include "hart/engine/HartWriteGate.h"

#include <QMutexLocker>

#include <cmath>
#include <cstring>
#include <initializer_list>

// Dispatcher case 2: the configuration stored in the record goes to the device. A command
// goes only with fields the device gave or the user chose, and never with a value that is
// not finite; the first command that fails ends the write (one the device does not have
// is skipped).
namespace NavuHart {

namespace {

QByteArray be(float value)
{
    char b[4];
    std::memcpy(b, &value, 4);
    reverseBytes(b, 4);
    return QByteArray(b, 4);
}

// A value the record keeps in the device's byte order goes back as it is.
QByteArray asHeld(float value)
{
    // The explicit length matters, since a float often holds zero bytes, at which a C string would
    // end.
    return QByteArray(reinterpret_cast<const char *>(&value), 4);
}

// The unit of dynamic variable k (1 SV, 2 TV, 3 QV).
FieldBytes slotUnit(int k)
{
    // Adds the start of the slot array, k whole slots and the place of the unit inside a slot. For
    // k = 2 this is the one unit byte of the TV slot, two slots after the first.
    return FieldBytes{offsetof(HartDeviceFields, dynamicVariables) + size_t(k) * sizeof(DeviceVariableSlot) +
                          offsetof(DeviceVariableSlot, unit),
                      1};
}

QString variableUnit(int k)
{
    // The mask below keeps the index inside the four names whatever k is: 5 gives SV.
    static const char *const names[] = {"PV", "SV", "TV", "QV"};
    return QStringLiteral("Единицы измерения %1").arg(QLatin1String(names[k & 3]));
}

} // namespace

// The order of the blocks is the order on the wire, and a failure ends the write, so a command
// placed earlier can keep later ones from being sent. A model added to the program has to be
// entered in each list that applies to it, and also in the exclusion lists of commands 34 and 35
// if it must not get them.
void HartHandler::writeParameters()
{
    HartLinkSettings &s = *m_linkSettings;
    s.longAddress = 1;
    s.showTransferError = true;
    HartDeviceRecord r;
    Asked asked;
    {
        // The record and m_asked are taken under one lock so that they belong to the same moment.
        // Emptying m_asked here leaves whatever is added afterwards to the next write.
        QMutexLocker lock(&m_recordMutex);
        r = *m_record;
        asked = m_asked;
        m_asked = Asked();
    }
    // The test uses the snapshot, so the choice of blocks stays the same throughout the write even
    // if the record changes meanwhile.
    auto is = [&](std::initializer_list<unsigned> ids) {
        for (unsigned id : ids) {
            if (r.isModel(id))
                return true;
        }
        return false;
    };
    WriteGate tx = writeGate(r);
    // This has to come before the first command, so that the gate knows what to leave out from the
    // start.
    tx.leaveOut(asked.fields, asked.lines);
    const QString sensorType = QStringLiteral("Тип датчика");
    const QString lineResistance = QStringLiteral("Сопротивление линии");
    const QString range = QStringLiteral("Диапазон");
    const QString unit = QStringLiteral("Единицы измерения PV");
    const QString damping = QStringLiteral("Время демпфирования");
    const QString assignment = QStringLiteral("Назначение переменных");
    // The wiring the sensor type is sent with, by the name the user enters it.
    const WriteGate::Named wiring{RECORD_FIELD(sensorWires), QStringLiteral("Схема подключения")};

    if (is({ModelDav20H}))
        tx.always(134);
    // All four codes travel in one request, so all four are listed: one that was neither read nor
    // chosen holds back the whole assignment.
    if (is({ModelPx0612M3H, ModelSk0612Vt, ModelVeyaTm2Ex, ModelDav30M, ModelSitransPDs}))
        tx({RECORD_FIELD(pvCode), RECORD_FIELD(svCode), RECORD_FIELD(tvCode), RECORD_FIELD(qvCode)},
           assignment, 51, bytes({r.pvCode, r.svCode, r.tvCode, r.qvCode}));
    if (is({ModelPx0612M1H})) {
        tx({{RECORD_FIELD(sensorCode), QString()}, wiring}, sensorType, 31,
           bytes({0x04, 0x80, 0x00, r.sensorCode, r.sensorWires}));
        // The data is built before the gate is called, so a value that is not finite is encoded as
        // well; the last argument is what keeps it from being sent.
        tx({RECORD_FIELD(lineResistance)}, lineResistance, 161, bytes({0}) + be(r.lineResistance),
           allFinite({r.lineResistance}));
    }
    if (is({ModelKrt0612M2H, ModelPxm0613M0H, ModelVeyaTmEx})) {
        // The last three bytes of the request are sent as zero.
        tx({RECORD_FIELD(sensorClass), RECORD_FIELD(lineResistance), RECORD_FIELD(sensorR0)}, sensorType, 139,
           bytes({r.sensorClass}) + be(r.lineResistance) + be(r.sensorR0) + QByteArray(3, '\0'),
           allFinite({r.lineResistance, r.sensorR0}));
        tx({RECORD_FIELD(lowerSensorLimit), RECORD_FIELD(upperSensorLimit), RECORD_FIELD(minimumSpan)},
           QStringLiteral("Пределы датчика"), 140,
           be(r.lowerSensorLimit) + be(r.upperSensorLimit) + be(r.minimumSpan),
           allFinite({r.lowerSensorLimit, r.upperSensorLimit, r.minimumSpan}));
        tx({RECORD_FIELD(sensorScheme)}, QStringLiteral("Схема подключения"), 126,
           bytes({0x04, r.sensorScheme}));
        // The record holds these coefficients as plain bytes, four for each value. They are copied
        // into floats so that be() can turn them into wire order.
        float raw[6];
        for (int k = 0; k < 6; ++k) {
            std::memcpy(&raw[k], r.sensorRawValues + 4 * k, 4);
        }
        QByteArray data = bytes({0x05});
        for (float v : raw)
            data += be(v);
        // The second coefficient is sent again at the end, which makes 1 + 6 * 4 + 4 = 29 data
        // bytes.
        data += be(raw[1]);
        // The run covers six fields of 4 bytes, so each coefficient must be present. The repeated
        // one is already covered and needs no entry.
        tx(fieldRun(FieldBytes{offsetof(HartDeviceFields, sensorRawValues), 4}, 6),
           QStringLiteral("Коэффициенты датчика"), 126, data);
    }
    if (is({ModelPx0612M3H, ModelSk0612Vt, ModelVeyaTm2Ex})) {
        // This code is the third data byte of each command 31 in this block, and its field is
        // therefore listed with each of them. The second byte, 0x80 to 0x85, tells these requests
        // apart.
        const uchar c = r.inHousePvCode;
        const FieldBytes pv = RECORD_FIELD(inHousePvCode);
        tx({{pv, QString()}, {RECORD_FIELD(inHouseSensorCode), QString()}, wiring}, sensorType, 31,
           bytes({0x04, 0x80, c, r.inHouseSensorCode, r.sensorWires}));
        // The SK 0612 VT skips this inner part and goes on with the coefficients and diagnostics
        // below.
        if (is({ModelPx0612M3H, ModelVeyaTm2Ex})) {
            tx({pv, RECORD_FIELD(inHouseSensorByte1)}, QStringLiteral("Подключение сенсора"), 31,
               bytes({0x04, 0x82, c, r.inHouseSensorByte1}));
            // The PX 0612/M3-H answers its cold-junction temperature in an order of its
            // own, which the record keeps: it is written back in that order.
            const QByteArray cjc = is({ModelPx0612M3H}) ? asHeld(r.cjcTemperature) : be(r.cjcTemperature);
            // Bytes held as a b c d leave in that order for the PX 0612/M3-H and as d c b a for
            // the other model.
            tx({pv, RECORD_FIELD(inHouseSensorByte3), RECORD_FIELD(cjcTemperature)},
               QStringLiteral("Температура ХС"), 31, bytes({0x04, 0x84, c, r.inHouseSensorByte3}) + cjc,
               allFinite({r.cjcTemperature}));
            tx({pv, RECORD_FIELD(cjcMode)}, QStringLiteral("Компенсация ХС"), 31,
               bytes({0x04, 0x83, c, r.cjcMode}));
            tx({RECORD_FIELD(lineResistanceExt)}, lineResistance, 7349, be(r.lineResistanceExt),
               allFinite({r.lineResistanceExt}));
            tx({RECORD_FIELD(resistanceR1), RECORD_FIELD(resistanceR2), RECORD_FIELD(resistanceCjc)},
               QStringLiteral("Сопротивления R1, R2, RХС"), 7350,
               be(r.resistanceR1) + be(r.resistanceR2) + be(r.resistanceCjc),
               allFinite({r.resistanceR1, r.resistanceR2, r.resistanceCjc}));
        }
        tx({pv, RECORD_FIELD(cvdA), RECORD_FIELD(cvdB), RECORD_FIELD(cvdC), RECORD_FIELD(cvdR0)},
           QStringLiteral("Коэффициенты КВД"), 31,
           bytes({0x04, 0x85, c}) + be(r.cvdA) + be(r.cvdB) + be(r.cvdC) + be(r.cvdR0),
           allFinite({r.cvdA, r.cvdB, r.cvdC, r.cvdR0}));
        const auto &d = r.inHouseDiagBlock;
        tx({RECORD_FIELD(inHouseDiagBlock.safetyProfile), RECORD_FIELD(inHouseDiagBlock.inputDiagnostics),
            RECORD_FIELD(inHouseDiagBlock.corrosionDiagnostics),
            RECORD_FIELD(inHouseDiagBlock.lineDiagnostics), RECORD_FIELD(inHouseDiagBlock.adcRate)},
           QStringLiteral("Диагностика"), 7347,
           bytes(
               {d.safetyProfile, d.inputDiagnostics, d.corrosionDiagnostics, d.lineDiagnostics, d.adcRate}));
    }
    if (is({ModelPr5337})) {
        // Only element 1 of the block is used, both as the field to check and as the byte to send.
        tx({{RECORD_ITEM(pr5337SensorBlock, 1), QString()}, wiring}, sensorType, 31,
           bytes({0x04, 0x80, 0x00, r.pr5337SensorBlock[1], r.sensorWires}));
        tx({RECORD_FIELD(lineResistance)}, lineResistance, 6043, bytes({0}) + be(r.lineResistance),
           allFinite({r.lineResistance}));
    }
    if (is({ModelPretop5335})) {
        // The data is the two codes, the two extra bytes and three floats, 4 + 12 = 16 bytes. The
        // extra field is listed once for both its bytes.
        const auto &b = r.pr5335SensorBlock;
        tx({RECORD_FIELD(pr5335SensorBlock.sensorCode), RECORD_FIELD(pr5335SensorBlock.wiringCode),
            RECORD_FIELD(pr5335SensorBlock.extra), RECORD_ITEM(pr5335SensorBlock.values, 0),
            RECORD_ITEM(pr5335SensorBlock.values, 1), RECORD_ITEM(pr5335SensorBlock.values, 2)},
           sensorType, 5441,
           bytes({b.sensorCode, b.wiringCode, b.extra[0], b.extra[1]}) + be(b.values[0]) + be(b.values[1]) +
               be(b.values[2]));
        tx({RECORD_FIELD(lineResistance)}, lineResistance, 5443, bytes({0}) + be(r.lineResistance),
           allFinite({r.lineResistance}));
    }
    if (is({ModelWikaT32})) {
        const uchar *b = r.t32SensorBlock;
        // Bytes 0 to 2 and 12 to 14 of the block are sent. Bytes 3 to 11 are neither sent nor
        // listed, so a gap there does not hold the command back.
        tx({FieldBytes{offsetof(HartDeviceFields, t32SensorBlock), 3}, RECORD_ITEM(t32SensorBlock, 12),
            RECORD_ITEM(t32SensorBlock, 13), RECORD_ITEM(t32SensorBlock, 14)},
           sensorType, 5731, bytes({b[0], b[1], b[2], b[12], b[13], b[14]}));
    }
    if (is({ModelQex, ModelQj})) {
        const uchar *c = r.flowVariableCodes;
        tx({RECORD_FIELD(flowVariableCodes)}, assignment, 7751, bytes({c[0], c[1], c[2], c[3]}));
    }
    if (is({ModelRosemount644})) {
        // A type above 28 is replaced by 0 in the request below: 28 goes as 28, 29 as 0.
        const uchar type = r.rosemountSensorBlock[0];
        tx({{RECORD_ITEM(rosemountSensorBlock, 0), QString()}, wiring}, sensorType, 8841,
           bytes({0, type <= 28 ? type : 0, r.sensorWires}));
        tx({RECORD_FIELD(adcThreshold)}, QStringLiteral("Порог АЦП"), 8888, be(r.adcThreshold),
           allFinite({r.adcThreshold}));
        tx({RECORD_FIELD(adcFilter)}, QStringLiteral("Фильтр АЦП"), 8851, bytes({r.adcFilter}));
        tx({RECORD_FIELD(openSensorHoldoff)}, QStringLiteral("Задержка обрыва сенсора"), 8877,
           bytes({r.openSensorHoldoff}));
    }
    if (is({ModelTmt82})) {
        const auto &b = r.tmt82SensorBlock;
        // The unit the user chose (byte 0 of the block), then the device's sensor code (byte 2).
        tx({RECORD_ITEM(tmt82SensorBlock.head, 0)}, unit, 9071, bytes({40, 1, b.head[0]}));
        // Command 9071 starts with two bytes that select the parameter, followed by the new value.
        // Where a field name has a number, it is the first byte times 256 plus the second: 24 and
        // 10 give 6154.
        tx({RECORD_ITEM(tmt82SensorBlock.head, 2)}, sensorType, 9071, bytes({24, 4, b.head[2]}));
        {
            QMutexLocker lock(&m_recordMutex);
            // The index is 24 * 256 + 14 = 6158, the same pair that command 9070 sends next, so
            // both must be changed together. It is set in the live record; the values sent further
            // down still come from the snapshot.
            m_record->tmt82ParamIndex = quint16(24 * 256 + 14);
        }
        tx.always(9070, bytes({24, 14}));
        // The two limits are separate commands here, so one can go while the other is held back
        // for a missing value.
        tx({RECORD_FIELD(lowerRangeValue)}, range, 9071, bytes({8, 26}) + be(r.lowerRangeValue),
           allFinite({r.lowerRangeValue}));
        tx({RECORD_FIELD(upperRangeValue)}, range, 9071, bytes({8, 27}) + be(r.upperRangeValue),
           allFinite({r.upperRangeValue}));
        // Whole seconds only from a damping that was read (the byte is made only then).
        const bool dampingRead = allFinite({r.damping}) && std::fabs(r.damping) < 2147483647.0f;
        // The conversion is evaluated before the gate decides, and turning a NaN or a value
        // outside the int range into int is undefined, hence the guard. 2147483647.0f rounds to 2
        // to the power 31, which the strict comparison excludes. A damping of 2.7 goes as 2, and
        // the mask keeps the low byte.
        tx({RECORD_FIELD(damping)}, damping, 9071,
           bytes({56, 103, dampingRead ? int(std::trunc(r.damping)) & 0xFF : 0}), dampingRead);
        tx({RECORD_FIELD(sensorWires)}, QStringLiteral("Схема подключения"), 9071,
           bytes({24, 11, r.sensorWires}));
        tx({RECORD_FIELD(tmt82Param6154)}, QStringLiteral("Параметр 6154"), 9071,
           bytes({24, 10}) + be(r.tmt82Param6154), allFinite({r.tmt82Param6154}));
        tx({RECORD_FIELD(tmt82Param6158)}, QStringLiteral("Параметр 6158"), 9071,
           bytes({24, 14}) + be(r.tmt82Param6158), allFinite({r.tmt82Param6158}));
        tx({RECORD_FIELD(tmt82Param6159)}, QStringLiteral("Параметр 6159"), 9071,
           bytes({24, 15, r.tmt82Param6159}));
        tx({RECORD_FIELD(tmt82Param6160)}, QStringLiteral("Параметр 6160"), 9071,
           bytes({24, 16}) + be(r.tmt82Param6160), allFinite({r.tmt82Param6160}));
    }
    // The TMT82 already got its range through command 9071, and the two flow models get no range
    // command. The upper limit goes before the lower one: a range of 0 to 100 is the unit byte, 42
    // C8 00 00, then four zero bytes.
    if (!is({ModelQex, ModelQj, ModelTmt82})) {
        tx(WriteGate::rangeFields(), range, 35,
           bytes({r.rangeUnit}) + be(r.upperRangeValue) + be(r.lowerRangeValue),
           allFinite({r.upperRangeValue, r.lowerRangeValue}));
        if (is({ModelMetran150, ModelMetran75}))
            tx({RECORD_FIELD(rangeUnit)}, unit, 44, bytes({r.rangeUnit}));
    }
    // Only the TMT82 is left out, as its damping went with its own parameters; the flow models
    // excluded from the range do get this command.
    if (!is({ModelTmt82}))
        tx({RECORD_FIELD(damping)}, damping, 34, be(r.damping), allFinite({r.damping}));
    if (is({ModelEjx, ModelKrt0612M2H, ModelPretop5335, ModelDav20H, ModelBeryl22, ModelTorvel100, ModelQex,
            ModelDav10H, ModelRosemount644, ModelEja, ModelDeltabarS, ModelRosemount3051CLp})) {
        // This model gets no command 35, so its unit comes from pvUnit, while the others repeat
        // the unit that went with their range.
        if (is({ModelQex}))
            tx({RECORD_FIELD(pvUnit)}, unit, 44, bytes({r.pvUnit}));
        else
            tx({RECORD_FIELD(rangeUnit)}, unit, 44, bytes({r.rangeUnit}));
        if (is({ModelDeltabarS})) {
            // The record keeps its own code for this unit, so it is translated for the device just
            // before sending.
            tx({RECORD_FIELD(deltabarUnitCode)}, QStringLiteral("Единицы измерения температуры"), 9473,
               bytes({0, 67, deltabarUnitToDevice(r.deltabarUnitCode)}));
        }
    }
    if (is({ModelSitransPDs})) {
        // The loop starts at 1 because slot 0 belongs to the PV. The slot number is also the first
        // data byte, so k = 2 sends 2 and the TV unit.
        for (int k = 1; k <= 3; ++k)
            tx({slotUnit(k)}, variableUnit(k), 53, bytes({k, r.dynamicVariables[k].unit}));
    }
    if (is({ModelQex, ModelQj})) {
        // Here the first data byte is not the slot number: 0xF7 goes with slot 1 and 0xF8 with
        // slot 2.
        tx({slotUnit(1)}, variableUnit(1), 7753, bytes({0xF7, r.dynamicVariables[1].unit}));
        tx({slotUnit(2)}, variableUnit(2), 7753, bytes({0xF8, r.dynamicVariables[2].unit}));
    }
    if (is({ModelEjx, ModelKrt0612M2H, ModelDav20H, ModelBeryl22, ModelTorvel100, ModelDav10H, ModelDav10ShB,
            ModelEja, ModelSitransPDs, ModelRosemount3051CLp}))
        tx({RECORD_FIELD(transferFunction)}, QStringLiteral("Передаточная функция"), 47,
           bytes({r.transferFunction}));
    if (is({ModelDav30M})) {
        // The five floats have no separators or tags, so only their order tells the device which
        // is which, 20 bytes in all.
        tx({RECORD_FIELD(pmax), RECORD_FIELD(pmin), RECORD_FIELD(hfv), RECORD_FIELD(hlv), RECORD_FIELD(llv)},
           QStringLiteral("Пределы давления"), 8269,
           be(r.pmax) + be(r.pmin) + be(r.hfv) + be(r.hlv) + be(r.llv),
           allFinite({r.pmax, r.pmin, r.hfv, r.hlv, r.llv}));
        tx({RECORD_FIELD(cofv), RECORD_FIELD(histfv)}, QStringLiteral("Коэффициенты давления"), 8271,
           be(r.cofv) + be(r.histfv), allFinite({r.cofv, r.histfv}));
    }
    if (is({ModelDav20H, ModelDav10ShB})) {
        tx({RECORD_FIELD(dav20hPressureOffset)}, QStringLiteral("Смещение давления"), 8446,
           be(r.dav20hPressureOffset), allFinite({r.dav20hPressureOffset}));
        // The polarity goes only when this configuration byte is 2. The byte is listed as a field
        // although it is not sent, so that the decision rests on a value that was really obtained.
        if (r.dav20hConfig.bytes[2] == 2)
            tx({RECORD_ITEM(dav20hConfig.bytes, 2), RECORD_FIELD(dav20hChamberPolarity)},
               QStringLiteral("Полярность камер"), 8479, bytes({r.dav20hChamberPolarity}));
    }
    if (is({ModelEjxC})) {
        const QString spUnit = QStringLiteral("Единицы измерения SP");
        tx({RECORD_FIELD(spUnit)}, spUnit, 5137, bytes({r.spUnit}));
        // These two calls name no fields, since their data does not depend on the record.
        tx.always(3, bytes({0, 1, 2, 3}));
        tx.always(48);
        // The static-pressure settings only when they were read.
        tx({RECORD_FIELD(spUnit), RECORD_FIELD(spHighRange), RECORD_FIELD(spLowRange)},
           QStringLiteral("Диапазон SP"), 5136, bytes({r.spUnit}) + be(r.spHighRange) + be(r.spLowRange),
           allFinite({r.spHighRange, r.spLowRange}));
        tx({RECORD_FIELD(spDamping)}, QStringLiteral("Время демпфирования SP"), 5138, be(r.spDamping),
           allFinite({r.spDamping}));
        // The unit travels again with the pressure, so it is listed here too; the data is three
        // single bytes and a float, 7 bytes.
        tx({RECORD_FIELD(spHighLowSelect), RECORD_FIELD(spAbsGaugeSelect), RECORD_FIELD(spUnit),
            RECORD_FIELD(spAtmPressure)},
           QStringLiteral("Атмосферное давление SP"), 5139,
           bytes({r.spHighLowSelect, r.spAbsGaugeSelect, r.spUnit}) + be(r.spAtmPressure),
           allFinite({r.spAtmPressure}));
    }
    if (is({ModelEja})) {
        const auto &b = r.ejaBlock;
        // The pair shares one command and is held back together, whereas the two parameters after
        // it go or stay on their own.
        tx({RECORD_ITEM(ejaBlock.tail, 1), RECORD_ITEM(ejaBlock.tail, 2)}, QStringLiteral("Параметры 168"),
           9268, bytes({b.tail[1], b.tail[2]}));
        tx({RECORD_ITEM(ejaBlock.values, 2)}, QStringLiteral("Параметр 151"), 9251, be(b.values[2]),
           allFinite({b.values[2]}));
        tx({RECORD_ITEM(ejaBlock.tail, 0)}, QStringLiteral("Параметр 152"), 9252, bytes({b.tail[0]}));
    }
    s.longAddress = 0;
    s.showTransferError = false;
    // Both calls need the finished gate, so they must stay after the last command.
    confirmWritten(tx);
    tx.report();
}

} // namespace NavuHart

#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartResponseParser.h"

#include <QMutexLocker>

#include <cmath>
#include <cstring>
#include <initializer_list>

// Dispatcher case 2: the configuration stored in the record goes to the device. Every
// result is ignored; values a failed read left behind (NaN) are never written back.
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
    return QByteArray(reinterpret_cast<const char *>(&value), 4);
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v & 0xFF));
    return out;
}

} // namespace

void HartHandler::writeParameters()
{
    HartLinkSettings &s = *m_linkSettings;
    s.longAddress = 1;
    s.showTransferError = true;
    HartDeviceRecord r;
    {
        QMutexLocker lock(&m_recordMutex);
        r = *m_record;
    }
    auto is = [&](std::initializer_list<unsigned> ids) {
        for (unsigned id : ids) {
            if (r.isModel(id))
                return true;
        }
        return false;
    };
    auto tx = [&](int id, const QByteArray &data = QByteArray()) { transaction(id, m_record, data); };

    if (is({ModelDav20H}))
        tx(134);
    if (is({ModelPx0612M3H, ModelSk0612Vt, ModelVeyaTm2Ex, ModelDav30M, ModelSitransPDs}))
        tx(51, bytes({r.pvCode, r.svCode, r.tvCode, r.qvCode}));
    if (is({ModelPx0612M1H})) {
        tx(31, bytes({0x04, 0x80, 0x00, r.sensorCode, r.sensorWires}));
        if (allFinite({r.lineResistance}))
            tx(161, bytes({0}) + be(r.lineResistance));
    }
    if (is({ModelKrt0612M2H, ModelPxm0613M0H, ModelVeyaTmEx})) {
        // The last three bytes of the request are sent as zero.
        if (allFinite({r.lineResistance, r.sensorR0}))
            tx(139, bytes({r.sensorClass}) + be(r.lineResistance) + be(r.sensorR0) + QByteArray(3, '\0'));
        if (allFinite({r.lowerSensorLimit, r.upperSensorLimit, r.minimumSpan}))
            tx(140, be(r.lowerSensorLimit) + be(r.upperSensorLimit) + be(r.minimumSpan));
        tx(126, bytes({0x04, r.sensorScheme}));
        float raw[6];
        for (int k = 0; k < 6; ++k) {
            std::memcpy(&raw[k], r.sensorRawValues + 4 * k, 4);
        }
        QByteArray data = bytes({0x05});
        for (float v : raw)
            data += be(v);
        data += be(raw[1]);
        tx(126, data);
    }
    if (is({ModelPx0612M3H, ModelSk0612Vt, ModelVeyaTm2Ex})) {
        const uchar c = r.inHousePvCode;
        tx(31, bytes({0x04, 0x80, c, r.inHouseSensorCode, r.sensorWires}));
        if (is({ModelPx0612M3H, ModelVeyaTm2Ex})) {
            tx(31, bytes({0x04, 0x82, c, r.inHouseSensorByte1}));
            // The PX 0612/M3-H answers its cold-junction temperature in an order of its
            // own, which the record keeps: it is written back in that order.
            const QByteArray cjc = is({ModelPx0612M3H}) ? asHeld(r.cjcTemperature) : be(r.cjcTemperature);
            if (allFinite({r.cjcTemperature}))
                tx(31, bytes({0x04, 0x84, c, r.inHouseSensorByte3}) + cjc);
            tx(31, bytes({0x04, 0x83, c, r.cjcMode}));
            if (allFinite({r.lineResistanceExt}))
                tx(7349, be(r.lineResistanceExt));
            if (allFinite({r.resistanceR1, r.resistanceR2, r.resistanceCjc}))
                tx(7350, be(r.resistanceR1) + be(r.resistanceR2) + be(r.resistanceCjc));
        }
        if (allFinite({r.cvdA, r.cvdB, r.cvdC, r.cvdR0}))
            tx(31, bytes({0x04, 0x85, c}) + be(r.cvdA) + be(r.cvdB) + be(r.cvdC) + be(r.cvdR0));
        const auto &d = r.inHouseDiagBlock;
        tx(7347, bytes({d.safetyProfile, d.inputDiagnostics, d.corrosionDiagnostics, d.lineDiagnostics,
                        d.adcRate}));
    }
    if (is({ModelPr5337})) {
        tx(31, bytes({0x04, 0x80, 0x00, r.pr5337SensorBlock[1], r.sensorWires}));
        if (allFinite({r.lineResistance}))
            tx(6043, bytes({0}) + be(r.lineResistance));
    }
    if (is({ModelPretop5335})) {
        const auto &b = r.pr5335SensorBlock;
        tx(5441, bytes({b.sensorCode, b.wiringCode, b.extra[0], b.extra[1]}) + be(b.values[0]) +
                     be(b.values[1]) + be(b.values[2]));
        if (allFinite({r.lineResistance}))
            tx(5443, bytes({0}) + be(r.lineResistance));
    }
    if (is({ModelWikaT32})) {
        const uchar *b = r.t32SensorBlock;
        tx(5731, bytes({b[0], b[1], b[2], b[12], b[13], b[14]}));
    }
    if (is({ModelQex, ModelQj})) {
        const uchar *c = r.flowVariableCodes;
        tx(7751, bytes({c[0], c[1], c[2], c[3]}));
    }
    if (is({ModelRosemount644})) {
        const uchar type = r.rosemountSensorBlock[0];
        tx(8841, bytes({0, type <= 28 ? type : 0, r.sensorWires}));
        if (allFinite({r.adcThreshold}))
            tx(8888, be(r.adcThreshold));
        tx(8851, bytes({r.adcFilter}));
        tx(8877, bytes({r.openSensorHoldoff}));
    }
    if (is({ModelTmt82})) {
        const auto &b = r.tmt82SensorBlock;
        // The unit the user chose (byte 0 of the block), then the device's sensor code (byte 2).
        tx(9071, bytes({40, 1, b.head[0]}));
        tx(9071, bytes({24, 4, b.head[2]}));
        {
            QMutexLocker lock(&m_recordMutex);
            m_record->tmt82ParamIndex = quint16(24 * 256 + 14);
        }
        tx(9070, bytes({24, 14}));
        if (allFinite({r.lowerRangeValue}))
            tx(9071, bytes({8, 26}) + be(r.lowerRangeValue));
        if (allFinite({r.upperRangeValue}))
            tx(9071, bytes({8, 27}) + be(r.upperRangeValue));
        // Whole seconds only from a damping that was read.
        if (allFinite({r.damping}) && std::fabs(r.damping) < 2147483647.0f)
            tx(9071, bytes({56, 103, int(std::trunc(r.damping)) & 0xFF}));
        tx(9071, bytes({24, 11, r.sensorWires}));
        if (allFinite({r.tmt82Param6154}))
            tx(9071, bytes({24, 10}) + be(r.tmt82Param6154));
        if (allFinite({r.tmt82Param6158}))
            tx(9071, bytes({24, 14}) + be(r.tmt82Param6158));
        tx(9071, bytes({24, 15, r.tmt82Param6159}));
        if (allFinite({r.tmt82Param6160}))
            tx(9071, bytes({24, 16}) + be(r.tmt82Param6160));
    }
    if (!is({ModelQex, ModelQj, ModelTmt82})) {
        if (allFinite({r.upperRangeValue, r.lowerRangeValue}))
            tx(35, bytes({r.rangeUnit}) + be(r.upperRangeValue) + be(r.lowerRangeValue));
        if (is({ModelMetran150, ModelMetran75}))
            tx(44, bytes({r.rangeUnit}));
    }
    if (!is({ModelTmt82}) && allFinite({r.damping}))
        tx(34, be(r.damping));
    if (is({ModelEjx, ModelKrt0612M2H, ModelPretop5335, ModelDav20H, ModelBeryl22, ModelTorvel100, ModelQex,
            ModelDav10H, ModelRosemount644, ModelEja, ModelDeltabarS, ModelRosemount3051CLp})) {
        tx(44, bytes({is({ModelQex}) ? r.pvUnit : r.rangeUnit}));
        if (is({ModelDeltabarS})) {
            tx(9473, bytes({0, 67, deltabarUnitToDevice(r.deltabarUnitCode)}));
        }
    }
    if (is({ModelSitransPDs})) {
        for (int k = 1; k <= 3; ++k)
            tx(53, bytes({k, r.dynamicVariables[k].unit}));
    }
    if (is({ModelQex, ModelQj})) {
        tx(7753, bytes({0xF7, r.dynamicVariables[1].unit}));
        tx(7753, bytes({0xF8, r.dynamicVariables[2].unit}));
    }
    if (is({ModelEjx, ModelKrt0612M2H, ModelDav20H, ModelBeryl22, ModelTorvel100, ModelDav10H, ModelDav10ShB,
            ModelEja, ModelSitransPDs, ModelRosemount3051CLp}))
        tx(47, bytes({r.transferFunction}));
    if (is({ModelDav30M})) {
        if (allFinite({r.pmax, r.pmin, r.hfv, r.hlv, r.llv}))
            tx(8269, be(r.pmax) + be(r.pmin) + be(r.hfv) + be(r.hlv) + be(r.llv));
        if (allFinite({r.cofv, r.histfv}))
            tx(8271, be(r.cofv) + be(r.histfv));
    }
    if (is({ModelDav20H, ModelDav10ShB})) {
        if (allFinite({r.dav20hPressureOffset}))
            tx(8446, be(r.dav20hPressureOffset));
        if (r.dav20hConfig.bytes[2] == 2)
            tx(8479, bytes({r.dav20hChamberPolarity}));
    }
    if (is({ModelEjxC})) {
        tx(5137, bytes({r.spUnit}));
        tx(3, bytes({0, 1, 2, 3}));
        tx(48);
        // The static-pressure settings only when they were read.
        if (allFinite({r.spHighRange, r.spLowRange}))
            tx(5136, bytes({r.spUnit}) + be(r.spHighRange) + be(r.spLowRange));
        if (allFinite({r.spDamping}))
            tx(5138, be(r.spDamping));
        if (allFinite({r.spAtmPressure}))
            tx(5139, bytes({r.spHighLowSelect, r.spAbsGaugeSelect, r.spUnit}) + be(r.spAtmPressure));
    }
    if (is({ModelEja})) {
        const auto &b = r.ejaBlock;
        tx(9268, bytes({b.tail[1], b.tail[2]}));
        if (allFinite({b.values[2]}))
            tx(9251, be(b.values[2]));
        tx(9252, bytes({b.tail[0]}));
    }
    s.longAddress = 0;
    s.showTransferError = false;
}

} // namespace NavuHart

#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartHandler.h"

#include <QMutexLocker>

#include <cstring>
#include <limits>

// Read-back slots (GUI thread): record fields into the pages' signals, no traffic.
namespace NavuHart {

namespace {

// Arguments of hartReadParamRight: the base every family starts from.
struct RightPart {
    uchar serial[3];
    double upperLimit, lowerLimit, minimumSpan;
    uchar sensorType, wires;
    double lineResistance;
    uchar type[2];
    float r0;
    uchar kind = 0;
    uchar a14 = 0;
    float a15 = 0, a16 = 0;
    uchar a17 = 0, a18 = 0;
    float a19to26[8] = {};
    ushort a27 = 0;
    uchar a28to32[5] = {};
    uchar a33to35[3] = {1, 2, 3};
};

const float kNoValue = std::numeric_limits<float>::quiet_NaN();

// A value this device did not give goes to the pages as no value ("-"), never as the
// record's start value.
float shown(const HartDeviceRecord &r, float value, FieldBytes field)
{
    return r.given(field) ? value : kNoValue;
}

} // namespace

HartDeviceRecord HartHandler::readBackRecord() const
{
    QMutexLocker lock(&m_recordMutex);
    HartDeviceRecord r = *m_published;
    for (const Pending &p : m_pending)
        r.layChosen(p.record);
    return r;
}

bool HartHandler::given(FieldBytes field) const
{
    return readBackRecord().given(field);
}

void HartHandler::ReadParamAction()
{
    if (!deviceChosen())
        return;
    HartDeviceRecord r;
    {
        QMutexLocker lock(&m_recordMutex);
        // The shown part of the family's text ends where the device's text ends.
        for (HartDeviceRecord *d : {m_record, m_published}) {
            if (d->isModel(ModelEja) || d->isModel(ModelTmt82)) {
                std::memset(d->asciiText + 17, ' ', 7);
            } else if (d->isModel(ModelDeltabarS)) {
                std::memset(d->asciiText + 12, ' ', 12);
                std::memset(d->asciiTextTail + 12, ' ', 12);
            }
        }
    }
    r = readBackRecord();
    auto is = [&r](unsigned id) { return r.isModel(id); };
    auto g = [&r](float value, FieldBytes field) { return shown(r, value, field); };
    const bool flow = is(ModelQex) || is(ModelQj);
    const uchar t0 = r.expandedDeviceType[0], t1 = r.expandedDeviceType[1];
    const auto &dv = r.dynamicVariables;

    // Left part.
    if (flow) {
        const uchar *c = r.flowVariableCodes;
        emit hartReadParamFlow(c[0], c[1], c[2], c[3], r.pvUnit, dv[1].unit, dv[2].unit, dv[3].unit,
                               r.writeProtect, t0, t1);
    } else if (is(ModelSamson373x3)) {
        const auto &b = r.samsonBlock;
        float v[13];
        std::memcpy(v, &b.samsonValues, sizeof v);
        emit hartReadParamPositioner(
            t0, t1, b.samsonParam86, b.samsonCmd171Bytes[0], b.samsonParam109, b.samsonParam57,
            b.samsonCmd171Bytes[1], b.samsonParam72, b.samsonParam49, v[3], b.samsonParam87, b.samsonParam111,
            b.samsonParam94b, b.samsonCmd171Bytes[2], v[4], v[5], b.samsonParam94, b.samsonParam60, v[6],
            v[7], v[8], v[9], b.samsonParam62, b.samsonParam105, b.samsonParam106, b.samsonParam110, v[10],
            v[11], v[12]);
    } else {
        emit hartReadParam(double(g(r.lowerRangeValue, RECORD_FIELD(lowerRangeValue))),
                           double(g(r.upperRangeValue, RECORD_FIELD(upperRangeValue))),
                           double(g(r.damping, RECORD_FIELD(damping))), r.transferFunction, r.pvUnit,
                           dv[1].unit, dv[2].unit, dv[3].unit, r.writeProtect, t0, t1);
        const auto &e = r.ejxCmd173Block;
        emit hartReadParamLeftEJX(r.spUnit, g(r.spHighRange, RECORD_FIELD(spHighRange)),
                                  g(r.spLowRange, RECORD_FIELD(spLowRange)),
                                  g(r.spDamping, RECORD_FIELD(spDamping)), r.spHighLowSelect,
                                  r.spAbsGaugeSelect, g(r.spAtmPressure, RECORD_FIELD(spAtmPressure)),
                                  g(e.values[0], RECORD_ITEM(ejxCmd173Block.values, 0)),
                                  g(e.values[1], RECORD_ITEM(ejxCmd173Block.values, 1)),
                                  g(e.values[2], RECORD_ITEM(ejxCmd173Block.values, 2)));
    }

    // Right part, by the first family that matches.
    RightPart p;
    std::memcpy(p.serial, r.transducerSerial, 3);
    p.upperLimit = double(g(r.upperSensorLimit, RECORD_FIELD(upperSensorLimit)));
    p.lowerLimit = double(g(r.lowerSensorLimit, RECORD_FIELD(lowerSensorLimit)));
    p.minimumSpan = double(g(r.minimumSpan, RECORD_FIELD(minimumSpan)));
    p.sensorType = r.sensorType;
    p.wires = r.sensorWires;
    p.lineResistance = double(g(r.lineResistance, RECORD_FIELD(lineResistance)));
    p.type[0] = t0;
    p.type[1] = t1;
    p.r0 = g(r.sensorR0, RECORD_FIELD(sensorR0));
    auto codes = [&] {
        p.a18 = r.pvCode;
        p.a33to35[0] = r.svCode;
        p.a33to35[1] = r.tvCode;
        p.a33to35[2] = r.qvCode;
    };
    auto davValues = [&] {
        const float v[7] = {g(r.hfv, RECORD_FIELD(hfv)),       g(r.hlv, RECORD_FIELD(hlv)),
                            g(r.llv, RECORD_FIELD(llv)),       g(r.cofv, RECORD_FIELD(cofv)),
                            g(r.histfv, RECORD_FIELD(histfv)), g(r.pmin, RECORD_FIELD(pmin)),
                            g(r.pmax, RECORD_FIELD(pmax))};
        std::memcpy(p.a19to26, v, sizeof v);
    };
    bool peaks = false;
    bool right = true;
    if (is(ModelPretop5335)) {
        p.kind = 1;
    } else if (is(ModelWikaT32)) {
        p.kind = 2;
        p.a14 = r.t32Cmd134Block.bytes[0];
    } else if (is(ModelPr5337)) {
        p.kind = 3;
        p.a14 = r.pr5337SensorBlock[2];
    } else if (is(ModelPx0612M3H) || is(ModelVeyaTm2Ex) || is(ModelSk0612Vt)) {
        p.kind = 5;
        p.a14 = r.cjcMode;
        p.a16 = g(r.cjcTemperature, RECORD_FIELD(cjcTemperature));
        p.a17 = r.inHouseSensorByte1;
        codes();
        const float v[8] = {g(r.lineResistanceExt, RECORD_FIELD(lineResistanceExt)),
                            g(r.resistanceR1, RECORD_FIELD(resistanceR1)),
                            g(r.resistanceR2, RECORD_FIELD(resistanceR2)),
                            g(r.resistanceCjc, RECORD_FIELD(resistanceCjc)),
                            g(r.cvdR0, RECORD_FIELD(cvdR0)),
                            g(r.cvdA, RECORD_FIELD(cvdA)),
                            g(r.cvdB, RECORD_FIELD(cvdB)),
                            g(r.cvdC, RECORD_FIELD(cvdC))};
        std::memcpy(p.a19to26, v, sizeof v);
        const auto &d = r.inHouseDiagBlock;
        // Two bytes of the device's block, most significant first.
        p.a27 = ushort(d.head[3] << 8 | d.head[4]);
        p.a28to32[0] = d.safetyProfile;
        p.a28to32[1] = d.inputDiagnostics;
        p.a28to32[2] = d.corrosionDiagnostics;
        p.a28to32[3] = d.lineDiagnostics;
        p.a28to32[4] = is(ModelVeyaTm2Ex) ? 2 : d.adcRate;
    } else if (flow) {
        const auto &f = r.flowConfig;
        p.kind = 4;
        p.sensorType = f.head[0];
        p.wires = f.flag;
        p.lineResistance = double(g(r.damping, RECORD_FIELD(damping)));
        p.r0 = g(f.v6, RECORD_FIELD(flowConfig.v6));
        p.a14 = f.mid[0];
        p.a15 = g(f.v2, RECORD_FIELD(flowConfig.v2));
        p.a16 = g(f.v1, RECORD_FIELD(flowConfig.v1));
    } else if (is(ModelDav30M)) {
        p.kind = 6;
        p.wires = 0;
        p.lineResistance = 0;
        p.r0 = 0;
        codes();
        davValues();
    } else if (is(ModelDav20H) || is(ModelDav10H) || is(ModelDav10Sh)) {
        p.kind = 7;
        const bool dav10h = is(ModelDav10H) && !is(ModelDav20H);
        p.sensorType = dav10h ? 0 : r.dav20hConfig.bytes[0];
        p.wires = dav10h ? 0 : r.dav20hConfig.bytes[2];
        p.lineResistance = 0;
        p.r0 = dav10h ? 0.0f : g(r.dav20hConfig.minTemperature, RECORD_FIELD(dav20hConfig.minTemperature));
        p.a14 = r.dav20hChamberPolarity;
        if (!dav10h)
            p.a15 = g(r.dav20hConfig.maxTemperature, RECORD_FIELD(dav20hConfig.maxTemperature));
        codes();
        davValues();
        p.a19to26[7] = g(r.cmd145Value, RECORD_FIELD(cmd145Value));
        if (!dav10h)
            std::memcpy(p.a28to32 + 1, r.dav20hAccuracyClasses, 4);
        peaks = !dav10h;
    } else if (is(ModelEjx)) {
        p.kind = 8;
    } else if (is(ModelRosemount644)) {
        float rv[4];
        for (int k = 0; k < 4; ++k)
            rv[k] = g(r.rosemountCmd189Values[k], RECORD_ITEM(rosemountCmd189Values, k));
        p.kind = 9;
        p.a15 = rv[3];
        p.a16 = rv[0];
        codes();
        p.a19to26[1] = rv[1];
        p.a19to26[2] = rv[2];
        p.a19to26[3] = g(r.adcThreshold, RECORD_FIELD(adcThreshold));
        const float cvd[4] = {g(r.cvdR0, RECORD_FIELD(cvdR0)), g(r.cvdA, RECORD_FIELD(cvdA)),
                              g(r.cvdB, RECORD_FIELD(cvdB)), g(r.cvdC, RECORD_FIELD(cvdC))};
        std::memcpy(p.a19to26 + 4, cvd, sizeof cvd);
        p.a28to32[0] = r.rosemountCmd138Byte;
        p.a28to32[1] = r.openSensorHoldoff;
        p.a28to32[2] = r.adcFilter;
    } else if (is(ModelTmt82)) {
        p.kind = 10;
        p.a14 = r.tmt82Param6159;
        p.a15 = g(r.tmt82Param6154, RECORD_FIELD(tmt82Param6154));
        p.a16 = g(r.tmt82Param6158, RECORD_FIELD(tmt82Param6158));
        codes();
        p.a19to26[3] = g(r.tmt82Param6160, RECORD_FIELD(tmt82Param6160));
        const float cvd[4] = {g(r.cvdR0, RECORD_FIELD(cvdR0)), g(r.cvdA, RECORD_FIELD(cvdA)),
                              g(r.cvdB, RECORD_FIELD(cvdB)), g(r.cvdC, RECORD_FIELD(cvdC))};
        std::memcpy(p.a19to26 + 4, cvd, sizeof cvd);
    } else if (is(ModelEja)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        p.kind = 11;
        p.sensorType = r.ejaBlock.head[0];
        p.r0 = nan;
        p.a14 = r.ejaBlock.tail[0];
        p.a15 = g(r.ejaBlock.values[2], RECORD_ITEM(ejaBlock.values, 2));
        p.a19to26[0] = nan;
    } else if (is(ModelDeltabarS)) {
        p.kind = 12;
        p.a14 = r.deltabarParam47;
        codes();
    } else if (is(ModelSitransPDs)) {
        p.kind = 13;
        p.a14 = r.sitransCmd174Byte;
        codes();
    } else if (is(ModelRosemount3051CLp)) {
        p.kind = 14;
        p.a14 = r.lp3051Byte;
        codes();
        p.a33to35[2] = 250;
    } else if (is(ModelSamson373x3)) {
        right = false;
        emit hartReadParamRight_Samson373X_3(t0, t1, r.pvCode, r.svCode, r.tvCode, r.qvCode);
    }
    if (right) {
        const float *f = p.a19to26;
        const uchar *b = p.a28to32;
        emit hartReadParamRight(p.serial[0], p.serial[1], p.serial[2], p.upperLimit, p.lowerLimit,
                                p.minimumSpan, p.sensorType, p.wires, p.lineResistance, p.type[0], p.type[1],
                                p.r0, p.kind, p.a14, p.a15, p.a16, p.a17, p.a18, f[0], f[1], f[2], f[3], f[4],
                                f[5], f[6], f[7], p.a27, b[0], b[1], b[2], b[3], b[4], p.a33to35[0],
                                p.a33to35[1], p.a33to35[2]);
    }
    if (peaks) {
        float k[7];
        for (int i = 0; i < 7; ++i)
            k[i] = g(r.dav20hPeakLimits[i], RECORD_ITEM(dav20hPeakLimits, i));
        emit hartReadParamRightPik(k[0], k[1], k[2], k[3], k[4], k[5], k[6]);
    }

    // Text part.
    const uchar *text = nullptr;
    if (is(ModelEja) || is(ModelTmt82) || is(ModelEjx))
        text = r.asciiText;
    else if (is(ModelDeltabarS))
        text = r.asciiTextTail;
    if (text) {
        const uchar *t = text;
        emit hartReadParamRightEJX(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                                   t[12], t[13], t[14], t[15], t[16], t[17], t[18], t[19], t[20], t[21],
                                   t[22], t[23]);
    }
}

void HartHandler::ReadAction()
{
    if (!deviceChosen())
        return;
    HartDeviceRecord r = readBackRecord();
    const uchar hw = uchar(r.hardwareRevision >> 3);
    if (r.isModel(ModelDeltabarS) || r.isModel(ModelSitransPDs)) {
        const uchar *t = r.asciiText;
        emit hartRepoll_ascii(r.expandedDeviceType[0], r.expandedDeviceType[1], r.protocolRevision,
                              r.deviceRevision, r.softwareRevision, hw, r.ejxCmd178Value, t[0], t[1], t[2],
                              t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13], t[14],
                              t[15], t[16], t[17], t[18], t[19], t[20], t[21], t[22], t[23]);
        const uchar *v = r.softwareRevisionText;
        emit hartRepoll_softwarerev_ascii(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    } else {
        emit hartRepoll(r.expandedDeviceType[0], r.expandedDeviceType[1], r.protocolRevision,
                        r.deviceRevision, r.softwareRevision, hw, r.deviceId[0], r.deviceId[1], r.deviceId[2],
                        r.deviceIdLow, r.ejxCmd178Value);
    }
    const uchar *g = r.tag;
    emit InfoRightResetTag(r.pollingAddressInt, g[0], g[1], g[2], g[3], g[4], g[5]);
    const uchar *d = r.descriptor;
    emit InfoRightResetDescriptor(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11]);
    emit InfoRightResetDate(r.date[0], r.date[1], r.date[2]);
    const uchar *m = r.message;
    emit InfoRightResetNote(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12],
                            m[13], m[14], m[15], m[16], m[17], m[18], m[19], m[20], m[21], m[22], m[23]);
    emit InfoRightResetPreamble(r.responsePreambles, r.deviceFlags);
    const uchar *l = r.longTag;
    emit InfoRightResetLongTag(l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], l[10], l[11],
                               l[12], l[13], l[14], l[15], l[16], l[17], l[18], l[19], l[20], l[21], l[22],
                               l[23], l[24], l[25], l[26], l[27], l[28], l[29], l[30], l[31]);
}

void HartHandler::ReadSensorAction()
{
    if (!deviceChosen())
        return;
    emitSensorSnapshot(&HartHandler::hartReadSensor);
    HartDeviceRecord r = readBackRecord();
    const auto &b = r.inHouseCmd152Block;
    float v[16];
    for (int k = 0; k < 16; ++k)
        v[k] = b.values[k];
    emit hartReadSensor_Cor(r.serviceBlock, b.head[0], b.head[1], v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                            v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]);
}

void HartHandler::ReadCurentAction()
{
    if (!deviceChosen())
        return;
    HartDeviceRecord r = readBackRecord();
    // Values this device did not give go out as no value.
    const HartDeviceRecord device = r;
    auto g = [&device](float value, FieldBytes field) { return shown(device, value, field); };
    {
        auto &c = r.inHouseCmd129Block;
        c.v1 = g(c.v1, RECORD_FIELD(inHouseCmd129Block.v1));
        c.v2 = g(c.v2, RECORD_FIELD(inHouseCmd129Block.v2));
        c.v3 = g(c.v3, RECORD_FIELD(inHouseCmd129Block.v3));
        c.v4 = g(c.v4, RECORD_FIELD(inHouseCmd129Block.v4));
        c.v5 = g(c.v5, RECORD_FIELD(inHouseCmd129Block.v5));
        for (int i = 0; i < 4; ++i) {
            r.veyaCmd136Block.values[i] =
                g(r.veyaCmd136Block.values[i], RECORD_ITEM(veyaCmd136Block.values, i));
            r.dav10shCmd128Block.values[i] =
                g(r.dav10shCmd128Block.values[i], RECORD_ITEM(dav10shCmd128Block.values, i));
        }
        for (int i = 0; i < 2; ++i) {
            r.outputLimits[i] = g(r.outputLimits[i], RECORD_ITEM(outputLimits, i));
            r.ejxCmd130Block.values[i] = g(r.ejxCmd130Block.values[i], RECORD_ITEM(ejxCmd130Block.values, i));
        }
        for (int i = 0; i < 3; ++i) {
            r.dav30mSet1.values[i] = g(r.dav30mSet1.values[i], RECORD_ITEM(dav30mSet1.values, i));
            r.dav30mSet2.values[i] = g(r.dav30mSet2.values[i], RECORD_ITEM(dav30mSet2.values, i));
        }
        r.dav20hCmd174Block.value = g(r.dav20hCmd174Block.value, RECORD_FIELD(dav20hCmd174Block.value));
        r.dav20hCmd147Value = g(r.dav20hCmd147Value, RECORD_FIELD(dav20hCmd147Value));
    }
    const auto &c = r.inHouseCmd129Block;
    const auto &v = r.veyaCmd136Block;
    const auto &s1 = r.dav30mSet1;
    const auto &s2 = r.dav30mSet2;
    // An output kind never read is taken as the HART loop's current output.
    uchar outputType = r.given(RECORD_FIELD(outputIsCurrent)) ? r.outputIsCurrent : uchar(1);
    if (r.isModel(ModelRosemount3051CLp) && r.tvUnit() == 58)
        outputType = 2; // a voltage output
    float first = c.v1, second = c.v2;
    uchar afterThird = c.flag, namur = v.head[0], option = r.outputOption;
    float upperLimit = r.outputLimits[1], lowerLimit = r.outputLimits[0];
    if (r.isModel(ModelDav10ShB)) {
        const auto &d = r.dav10shCmd128Block;
        outputType = d.head[0];
        first = d.values[3];
        second = d.values[2];
        afterThird = r.dav10shCmd187Byte;
        namur = r.namurMode;
        option = d.head[1];
        upperLimit = d.values[1];
        lowerLimit = d.values[0];
    }
    emit setcurrentconf(
        outputType, r.expandedDeviceType[0], r.expandedDeviceType[1], c.head[1], c.head[2], c.v3, first,
        second, c.v4, c.v5, afterThird, namur, v.head[1], v.head[2], v.head[3], v.values[0], v.values[1],
        v.values[2], v.values[3], v.tail, option, upperLimit, lowerLimit, s1.code, s1.values[0], s1.values[1],
        s1.values[2], s1.tail[1], s1.tail[0], s2.code, s2.values[0], s2.values[1], s2.values[2], s2.tail[1],
        s2.tail[0], r.dav30mCmd172Block[0], r.dav30mCmd172Block[1], r.dav20hCmd174Block.code,
        r.dav20hCmd174Block.value, r.dav20hCmd147Value, r.loopCurrentMode, r.dav20hCmd132Block[0],
        r.dav20hCmd132Block[1], r.dav20hCmd134Block[0], r.dav20hCmd134Block[1], r.ejxCmd183Block[0],
        r.ejxCmd130Block.values[1], r.ejxCmd130Block.values[0], r.ejxCmd183Block[1], r.ejxCmd183Block[2],
        r.deltabarParam150);
}

} // namespace NavuHart

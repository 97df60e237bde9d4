/*
 * Turns the device record into the signals that fill the pages. An action returns at once when no
 * device is chosen, takes a copy from readBackRecord and emits in pairs: readBackGiven with a bit
 * mask of the arguments that carry a value, then the signal it describes. Missing floats mostly go
 * out as NaN, while bytes have no such marker and rely on the mask alone. Bit numbers follow the
 * argument order, so a signal, its mask and the code that fills the mask have to change together.
 */
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/ReadBackGiven.h"

#include <QMutexLocker>

#include <cstring>
#include <limits>

// Read-back slots (GUI thread): record fields into the pages' signals, no traffic.
namespace NavuHart {

namespace {

// Arguments of hartReadParamRight: the base every family starts from, and which of
// them carry a value.
struct RightPart {
    // Positions in the signal's argument list. The A names count from 1 and the values from 0, so
    // A14 is bit 13. Serial stands for bits 0 to 2, and A19, A27 and A28 also begin runs.
    // Positions 9, 10 and 12, the type bytes and the kind, have no name because their marks are
    // not touched.
    enum Arg {
        Serial = 0,
        SensorType = 6,
        Wires = 7,
        LineResistance = 8,
        R0 = 11,
        A14 = 13,
        A15 = 14,
        A16 = 15,
        A17 = 16,
        A18 = 17,
        A19 = 18,
        A27 = 26,
        A28 = 27,
        A33 = 32,
    };
    // A default ArgsGiven counts as fully given; ReadAction uses it as the opposite of none().
    // Whatever is absent therefore has to be cleared explicitly.
    ArgsGiven given;
    // The members from here to r0 have no initializer: ReadParamAction fills them from the record
    // before it looks at the family. The ones after r0 start at fixed values, which go out as they
    // are when the family does not fill them.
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
    // Start codes for families that do not call codes(). Their bits, 32 to 34, stay marked as
    // given.
    uchar a33to35[3] = {1, 2, 3};
};

// NaN survives the conversion to double that some signals need. It compares unequal to itself, so
// it has to be tested with isnan and not with ==.
const float kNoValue = std::numeric_limits<float>::quiet_NaN();

// A value this device did not give goes to the pages as no value ("-"), never as the
// record's start value.
float shown(const HartDeviceRecord &r, float value, FieldBytes field)
{
    return r.given(field) ? value : kNoValue;
}

} // namespace

// Builds the record as the pages should show it: the published state with the waiting choices laid
// over it in list order, so that a later choice of the same field wins. One lock covers both,
// which keeps the state and the list in step. The result is a copy, which callers may alter and
// use without the lock.
HartDeviceRecord HartHandler::readBackRecord() const
{
    QMutexLocker lock(&m_recordMutex);
    HartDeviceRecord r = *m_published;
    for (const Pending &p : m_pending)
        r.layChosen(p.record);
    return r;
}

// Copies and overlays the whole record for a single answer. Code with many fields to ask about
// should take one readBackRecord() and ask that, as the actions below do; its answers then also
// belong to one moment.
bool HartHandler::given(FieldBytes field) const
{
    return readBackRecord().given(field);
}

// Emits the left part, the right part, the peak limits where the family has them, and the text
// where it has one. They come from one copy of the record, so the parts agree with each other.
void HartHandler::ReadParamAction()
{
    if (!deviceChosen())
        return;
    HartDeviceRecord r = readBackRecord();
    // The shown part of the family's text ends where the device's text ends.
    if (r.isModel(ModelEja) || r.isModel(ModelTmt82)) {
        // Of the 24 bytes shown, 17 are kept and the 7 from offset 17 become blanks. The change is
        // made in the local copy, so the record keeps its full text.
        std::memset(r.asciiText + 17, ' ', 7);
    } else if (r.isModel(ModelDeltabarS)) {
        // Both texts keep their first 12 bytes, and the 12 after them are blanked.
        std::memset(r.asciiText + 12, ' ', 12);
        std::memset(r.asciiTextTail + 12, ' ', 12);
    }
    auto is = [&r](unsigned id) { return r.isModel(id); };
    auto g = [&r](float value, FieldBytes field) { return shown(r, value, field); };
    // Hides the member function given() within this method. It announces the mask for the signal
    // that follows it, so each call has to stay directly ahead of its signal.
    auto given = [this](ReadBackList list, ArgsGiven set) { emit readBackGiven(int(list), set.bits()); };
    const bool flow = is(ModelQex) || is(ModelQj);
    const uchar t0 = r.expandedDeviceType[0], t1 = r.expandedDeviceType[1];
    const auto &dv = r.dynamicVariables;

    // Left part.
    if (flow) {
        // The nine marks cover arguments 0 to 8. The type bytes at 9 and 10 keep the default mark.
        const uchar *c = r.flowVariableCodes;
        ArgsGiven a;
        for (int k = 0; k < 4; ++k)
            a.set(k, r.given(RECORD_ITEM(flowVariableCodes, k)));
        a.set(4, r.given(RECORD_FIELD(pvUnit)));
        a.set(5, r.given(RECORD_FIELD(dynamicVariables[1].unit)));
        a.set(6, r.given(RECORD_FIELD(dynamicVariables[2].unit)));
        a.set(7, r.given(RECORD_FIELD(dynamicVariables[3].unit)));
        a.set(8, r.given(RECORD_FIELD(writeProtect)));
        given(ReadBackList::ParamFlow, a);
        emit hartReadParamFlow(c[0], c[1], c[2], c[3], r.pvUnit, dv[1].unit, dv[2].unit, dv[3].unit,
                               r.writeProtect, t0, t1);
    } else if (is(ModelSamson373x3)) {
        const auto &b = r.samsonBlock;
        float v[13];
        // All 13 floats are copied so that the indexes match SAMSON_VALUE, though the signal uses
        // only v[3] to v[12].
        std::memcpy(v, &b.samsonValues, sizeof v);
#define SAMSON(member) RECORD_FIELD(samsonBlock.member)
#define SAMSON_VALUE(k) RECORD_ITEM(samsonBlock.samsonValues, k)
        // Listed in the argument order of the signal below, so entry k describes argument k + 2:
        // SAMSON_VALUE(3) is entry 7 and sets bit 9, where v[3] stands. An entry added in one
        // place alone would shift the marks after it.
        const FieldBytes fields[] = {SAMSON(samsonParam86),
                                     SAMSON(samsonCmd171Bytes[0]),
                                     SAMSON(samsonParam109),
                                     SAMSON(samsonParam57),
                                     SAMSON(samsonCmd171Bytes[1]),
                                     SAMSON(samsonParam72),
                                     SAMSON(samsonParam49),
                                     SAMSON_VALUE(3),
                                     SAMSON(samsonParam87),
                                     SAMSON(samsonParam111),
                                     SAMSON(samsonParam94b),
                                     SAMSON(samsonCmd171Bytes[2]),
                                     SAMSON_VALUE(4),
                                     SAMSON_VALUE(5),
                                     SAMSON(samsonParam94),
                                     SAMSON(samsonParam60),
                                     SAMSON_VALUE(6),
                                     SAMSON_VALUE(7),
                                     SAMSON_VALUE(8),
                                     SAMSON_VALUE(9),
                                     SAMSON(samsonParam62),
                                     SAMSON(samsonParam105),
                                     SAMSON(samsonParam106),
                                     SAMSON(samsonParam110),
                                     SAMSON_VALUE(10),
                                     SAMSON_VALUE(11),
                                     SAMSON_VALUE(12)};
#undef SAMSON_VALUE
#undef SAMSON
        // The arguments after the two type bytes.
        ArgsGiven a;
        for (int k = 0; k < int(sizeof fields / sizeof fields[0]); ++k)
            a.set(2 + k, r.given(fields[k]));
        // The floats of this family go out as the record holds them and are not replaced by NaN,
        // so the mask is the sole sign of a missing one.
        given(ReadBackList::ParamPositioner, a);
        emit hartReadParamPositioner(
            t0, t1, b.samsonParam86, b.samsonCmd171Bytes[0], b.samsonParam109, b.samsonParam57,
            b.samsonCmd171Bytes[1], b.samsonParam72, b.samsonParam49, v[3], b.samsonParam87, b.samsonParam111,
            b.samsonParam94b, b.samsonCmd171Bytes[2], v[4], v[5], b.samsonParam94, b.samsonParam60, v[6],
            v[7], v[8], v[9], b.samsonParam62, b.samsonParam105, b.samsonParam106, b.samsonParam110, v[10],
            v[11], v[12]);
    } else {
        ArgsGiven a;
        a.set(0, r.given(RECORD_FIELD(lowerRangeValue)));
        a.set(1, r.given(RECORD_FIELD(upperRangeValue)));
        a.set(2, r.given(RECORD_FIELD(damping)));
        a.set(3, r.given(RECORD_FIELD(transferFunction)));
        a.set(4, r.given(RECORD_FIELD(pvUnit)));
        a.set(5, r.given(RECORD_FIELD(dynamicVariables[1].unit)));
        a.set(6, r.given(RECORD_FIELD(dynamicVariables[2].unit)));
        a.set(7, r.given(RECORD_FIELD(dynamicVariables[3].unit)));
        a.set(8, r.given(RECORD_FIELD(writeProtect)));
        given(ReadBackList::Param, a);
        // The three floats pass through g() and become NaN when missing. The transfer function,
        // the units and the write protection are bytes and go out as held.
        emit hartReadParam(double(g(r.lowerRangeValue, RECORD_FIELD(lowerRangeValue))),
                           double(g(r.upperRangeValue, RECORD_FIELD(upperRangeValue))),
                           double(g(r.damping, RECORD_FIELD(damping))), r.transferFunction, r.pvUnit,
                           dv[1].unit, dv[2].unit, dv[3].unit, r.writeProtect, t0, t1);
        // This second signal goes out for each family that reaches the branch, not just for the
        // EJX. On a device that never gave these fields its floats are NaN and its marks are
        // cleared.
        const auto &e = r.ejxCmd173Block;
        const FieldBytes sp[] = {RECORD_FIELD(spUnit),
                                 RECORD_FIELD(spHighRange),
                                 RECORD_FIELD(spLowRange),
                                 RECORD_FIELD(spDamping),
                                 RECORD_FIELD(spHighLowSelect),
                                 RECORD_FIELD(spAbsGaugeSelect),
                                 RECORD_FIELD(spAtmPressure),
                                 RECORD_ITEM(ejxCmd173Block.values, 0),
                                 RECORD_ITEM(ejxCmd173Block.values, 1),
                                 RECORD_ITEM(ejxCmd173Block.values, 2)};
        ArgsGiven left;
        for (int k = 0; k < int(sizeof sp / sizeof sp[0]); ++k)
            left.set(k, r.given(sp[k]));
        given(ReadBackList::ParamLeftEjx, left);
        emit hartReadParamLeftEJX(r.spUnit, g(r.spHighRange, RECORD_FIELD(spHighRange)),
                                  g(r.spLowRange, RECORD_FIELD(spLowRange)),
                                  g(r.spDamping, RECORD_FIELD(spDamping)), r.spHighLowSelect,
                                  r.spAbsGaugeSelect, g(r.spAtmPressure, RECORD_FIELD(spAtmPressure)),
                                  g(e.values[0], RECORD_ITEM(ejxCmd173Block.values, 0)),
                                  g(e.values[1], RECORD_ITEM(ejxCmd173Block.values, 1)),
                                  g(e.values[2], RECORD_ITEM(ejxCmd173Block.values, 2)));
    }

    // Right part, by the first family that matches. An argument is given when the
    // field it came from is; one the engine sets itself for the family is always given,
    // one it leaves at its start value never.
    RightPart p;
    // From here a is the mask inside p. Marking an argument again replaces its earlier mark, which
    // lets a family point a base argument at another field by a second call to from().
    ArgsGiven &a = p.given;
    auto from = [&r, &a](int arg, FieldBytes field) { a.set(arg, r.given(field)); };
    std::memcpy(p.serial, r.transducerSerial, 3);
    a.setRun(RightPart::Serial, 3, r.given(RECORD_FIELD(transducerSerial)));
    p.upperLimit = double(g(r.upperSensorLimit, RECORD_FIELD(upperSensorLimit)));
    from(3, RECORD_FIELD(upperSensorLimit));
    p.lowerLimit = double(g(r.lowerSensorLimit, RECORD_FIELD(lowerSensorLimit)));
    from(4, RECORD_FIELD(lowerSensorLimit));
    p.minimumSpan = double(g(r.minimumSpan, RECORD_FIELD(minimumSpan)));
    from(5, RECORD_FIELD(minimumSpan));
    p.sensorType = r.sensorType;
    from(RightPart::SensorType, RECORD_FIELD(sensorType));
    p.wires = r.sensorWires;
    from(RightPart::Wires, RECORD_FIELD(sensorWires));
    p.lineResistance = double(g(r.lineResistance, RECORD_FIELD(lineResistance)));
    from(RightPart::LineResistance, RECORD_FIELD(lineResistance));
    p.type[0] = t0;
    p.type[1] = t1;
    p.r0 = g(r.sensorR0, RECORD_FIELD(sensorR0));
    from(RightPart::R0, RECORD_FIELD(sensorR0));
    // The family's own arguments carry nothing until the family fills them.
    a.setRun(RightPart::A14, 4, false);
    // With the run above, these clear bits 13 to 16, 18 to 25 and 26 to 31. Bit 17 and bits 32 to
    // 34 are left set, so a family that does not call codes() sends the start codes 0, 1, 2 and 3
    // as given.
    a.setRun(RightPart::A19, 8, false);
    a.setRun(RightPart::A27, 6, false);
    // The four variable codes are not adjacent in the signal: the first goes to A18, the other
    // three to A33 and the two places after it.
    auto codes = [&] {
        p.a18 = r.pvCode;
        p.a33to35[0] = r.svCode;
        p.a33to35[1] = r.tvCode;
        p.a33to35[2] = r.qvCode;
        from(RightPart::A18, RECORD_FIELD(pvCode));
        from(RightPart::A33, RECORD_FIELD(svCode));
        from(RightPart::A33 + 1, RECORD_FIELD(tvCode));
        from(RightPart::A33 + 2, RECORD_FIELD(qvCode));
    };
    // The index k counts within the eight floats: value(4, ...) fills a19to26[4] and marks bit 18
    // + 4 = 22.
    auto value = [&](int k, float v, FieldBytes field) {
        p.a19to26[k] = g(v, field);
        from(RightPart::A19 + k, field);
    };
    // Fills slots 0 to 6 and leaves slot 7 free for one more value. It shares slots 4 to 6 with
    // cvd(), so a family may call one of the two but not both.
    auto davValues = [&] {
        const FieldBytes f[7] = {RECORD_FIELD(hfv),  RECORD_FIELD(hlv),    RECORD_FIELD(llv),
                                 RECORD_FIELD(cofv), RECORD_FIELD(histfv), RECORD_FIELD(pmin),
                                 RECORD_FIELD(pmax)};
        const float v[7] = {r.hfv, r.hlv, r.llv, r.cofv, r.histfv, r.pmin, r.pmax};
        for (int k = 0; k < 7; ++k)
            value(k, v[k], f[k]);
    };
    auto cvd = [&] {
        value(4, r.cvdR0, RECORD_FIELD(cvdR0));
        value(5, r.cvdA, RECORD_FIELD(cvdA));
        value(6, r.cvdB, RECORD_FIELD(cvdB));
        value(7, r.cvdC, RECORD_FIELD(cvdC));
    };
    // A byte cannot say that it is missing, so v goes out in any case and the mark decides whether
    // it counts. number() below can put NaN in place of a missing float.
    auto byte = [&](int arg, uchar &to, uchar v, FieldBytes field) {
        to = v;
        from(arg, field);
    };
    auto number = [&](int arg, float &to, float v, FieldBytes field) {
        to = g(v, field);
        from(arg, field);
    };
    // Set by the engine for the family, with no read behind it.
    auto set = [&a](int arg) { a.set(arg, true); };
    auto unset = [&a](int arg) { a.set(arg, false); };
    bool peaks = false;
    // Cleared by the family that has a right-hand signal of its own. A device that matches none of
    // the branches still sends the base arguments, with kind 0.
    bool right = true;
    if (is(ModelPretop5335)) {
        p.kind = 1;
    } else if (is(ModelWikaT32)) {
        p.kind = 2;
        byte(RightPart::A14, p.a14, r.t32Cmd134Block.bytes[0], RECORD_FIELD(t32Cmd134Block.bytes[0]));
    } else if (is(ModelPr5337)) {
        p.kind = 3;
        byte(RightPart::A14, p.a14, r.pr5337SensorBlock[2], RECORD_ITEM(pr5337SensorBlock, 2));
    } else if (is(ModelPx0612M3H) || is(ModelVeyaTm2Ex) || is(ModelSk0612Vt)) {
        // Among the family's own arguments just A15 is left without a value in this branch. The
        // four resistances take slots 0 to 3 and cvd() takes 4 to 7.
        p.kind = 5;
        byte(RightPart::A14, p.a14, r.cjcMode, RECORD_FIELD(cjcMode));
        number(RightPart::A16, p.a16, r.cjcTemperature, RECORD_FIELD(cjcTemperature));
        byte(RightPart::A17, p.a17, r.inHouseSensorByte1, RECORD_FIELD(inHouseSensorByte1));
        codes();
        value(0, r.lineResistanceExt, RECORD_FIELD(lineResistanceExt));
        value(1, r.resistanceR1, RECORD_FIELD(resistanceR1));
        value(2, r.resistanceR2, RECORD_FIELD(resistanceR2));
        value(3, r.resistanceCjc, RECORD_FIELD(resistanceCjc));
        cvd();
        const auto &d = r.inHouseDiagBlock;
        // Two bytes of the device's block, most significant first.
        p.a27 = ushort(d.head[3] << 8 | d.head[4]);
        // One mark covers both bytes from head[3] on, so the number counts as given only as a
        // whole. Bytes 01 and 2C give 0x012C, which is 300.
        from(RightPart::A27, FieldBytes{RECORD_FIELD(inHouseDiagBlock.head[3]).at, 2});
        byte(RightPart::A28, p.a28to32[0], d.safetyProfile, RECORD_FIELD(inHouseDiagBlock.safetyProfile));
        byte(RightPart::A28 + 1, p.a28to32[1], d.inputDiagnostics,
             RECORD_FIELD(inHouseDiagBlock.inputDiagnostics));
        byte(RightPart::A28 + 2, p.a28to32[2], d.corrosionDiagnostics,
             RECORD_FIELD(inHouseDiagBlock.corrosionDiagnostics));
        byte(RightPart::A28 + 3, p.a28to32[3], d.lineDiagnostics,
             RECORD_FIELD(inHouseDiagBlock.lineDiagnostics));
        // The last byte is the record's ADC rate for the other models of this branch. For this
        // model it is the constant 2, so its mark does not depend on a read.
        if (is(ModelVeyaTm2Ex)) {
            p.a28to32[4] = 2;
            set(RightPart::A28 + 4);
        } else {
            byte(RightPart::A28 + 4, p.a28to32[4], d.adcRate, RECORD_FIELD(inHouseDiagBlock.adcRate));
        }
    } else if (flow) {
        // The flow families reuse base arguments: the sensor type carries head[0], the wires the
        // flag, the line resistance the damping and R0 carries v6. The marks move with the values;
        // otherwise they would still speak for the base fields.
        const auto &f = r.flowConfig;
        p.kind = 4;
        byte(RightPart::SensorType, p.sensorType, f.head[0], RECORD_FIELD(flowConfig.head[0]));
        byte(RightPart::Wires, p.wires, f.flag, RECORD_FIELD(flowConfig.flag));
        p.lineResistance = double(g(r.damping, RECORD_FIELD(damping)));
        from(RightPart::LineResistance, RECORD_FIELD(damping));
        number(RightPart::R0, p.r0, f.v6, RECORD_FIELD(flowConfig.v6));
        byte(RightPart::A14, p.a14, f.mid[0], RECORD_FIELD(flowConfig.mid[0]));
        number(RightPart::A15, p.a15, f.v2, RECORD_FIELD(flowConfig.v2));
        number(RightPart::A16, p.a16, f.v1, RECORD_FIELD(flowConfig.v1));
    } else if (is(ModelDav30M)) {
        p.kind = 6;
        // The zero for the wires is sent as a known value, while the zeros for the line resistance
        // and R0 are marked as no value. The number alone does not tell these cases apart.
        p.wires = 0;
        set(RightPart::Wires);
        p.lineResistance = 0;
        unset(RightPart::LineResistance);
        p.r0 = 0;
        unset(RightPart::R0);
        codes();
        davValues();
    } else if (is(ModelDav20H) || is(ModelDav10H) || is(ModelDav10Sh)) {
        p.kind = 7;
        // A device that answers to both ids is treated as a DAV-20H, so it gets the configuration
        // block and the peak limits.
        const bool dav10h = is(ModelDav10H) && !is(ModelDav20H);
        p.lineResistance = 0;
        unset(RightPart::LineResistance);
        if (dav10h) {
            p.sensorType = 0;
            set(RightPart::SensorType);
            p.wires = 0;
            set(RightPart::Wires);
            p.r0 = 0.0f;
            unset(RightPart::R0);
        } else {
            const auto &c = r.dav20hConfig;
            byte(RightPart::SensorType, p.sensorType, c.bytes[0], RECORD_FIELD(dav20hConfig.bytes[0]));
            byte(RightPart::Wires, p.wires, c.bytes[2], RECORD_FIELD(dav20hConfig.bytes[2]));
            number(RightPart::R0, p.r0, c.minTemperature, RECORD_FIELD(dav20hConfig.minTemperature));
            number(RightPart::A15, p.a15, c.maxTemperature, RECORD_FIELD(dav20hConfig.maxTemperature));
            // The four classes go to a28to32[1] to a28to32[4], bits 28 to 31, under one common
            // mark. The byte before them is not filled and stays unmarked.
            std::memcpy(p.a28to32 + 1, r.dav20hAccuracyClasses, 4);
            a.setRun(RightPart::A28 + 1, 4, r.given(RECORD_FIELD(dav20hAccuracyClasses)));
        }
        byte(RightPart::A14, p.a14, r.dav20hChamberPolarity, RECORD_FIELD(dav20hChamberPolarity));
        codes();
        davValues();
        // Takes the one float slot that davValues() leaves free.
        value(7, r.cmd145Value, RECORD_FIELD(cmd145Value));
        peaks = !dav10h;
    } else if (is(ModelEjx)) {
        p.kind = 8;
    } else if (is(ModelRosemount644)) {
        p.kind = 9;
        auto rv = [&r](int k) { return RECORD_ITEM(rosemountCmd189Values, k); };
        float v[4];
        // The four floats are not sent in their own order: v[3] goes to A15, v[0] to A16, and v[1]
        // and v[2] to slots 1 and 2. Slot 0 is not filled and stays unmarked.
        std::memcpy(v, r.rosemountCmd189Values, sizeof v);
        number(RightPart::A15, p.a15, v[3], rv(3));
        number(RightPart::A16, p.a16, v[0], rv(0));
        codes();
        value(1, v[1], rv(1));
        value(2, v[2], rv(2));
        value(3, r.adcThreshold, RECORD_FIELD(adcThreshold));
        cvd();
        byte(RightPart::A28, p.a28to32[0], r.rosemountCmd138Byte, RECORD_FIELD(rosemountCmd138Byte));
        byte(RightPart::A28 + 1, p.a28to32[1], r.openSensorHoldoff, RECORD_FIELD(openSensorHoldoff));
        byte(RightPart::A28 + 2, p.a28to32[2], r.adcFilter, RECORD_FIELD(adcFilter));
    } else if (is(ModelTmt82)) {
        p.kind = 10;
        byte(RightPart::A14, p.a14, r.tmt82Param6159, RECORD_FIELD(tmt82Param6159));
        number(RightPart::A15, p.a15, r.tmt82Param6154, RECORD_FIELD(tmt82Param6154));
        number(RightPart::A16, p.a16, r.tmt82Param6158, RECORD_FIELD(tmt82Param6158));
        codes();
        // Slot 3 and the four from cvd() are filled; slots 0 to 2 keep their start value and their
        // cleared marks.
        value(3, r.tmt82Param6160, RECORD_FIELD(tmt82Param6160));
        cvd();
    } else if (is(ModelEja)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        p.kind = 11;
        byte(RightPart::SensorType, p.sensorType, r.ejaBlock.head[0], RECORD_FIELD(ejaBlock.head[0]));
        // R0 goes out as NaN but is marked as given. The NaN written to slot 0 at the end of this
        // branch leaves that slot's mark cleared, because no set() goes with it.
        p.r0 = nan;
        set(RightPart::R0);
        byte(RightPart::A14, p.a14, r.ejaBlock.tail[0], RECORD_FIELD(ejaBlock.tail[0]));
        number(RightPart::A15, p.a15, r.ejaBlock.values[2], RECORD_ITEM(ejaBlock.values, 2));
        p.a19to26[0] = nan;
    } else if (is(ModelDeltabarS)) {
        p.kind = 12;
        byte(RightPart::A14, p.a14, r.deltabarParam47, RECORD_FIELD(deltabarParam47));
        codes();
    } else if (is(ModelSitransPDs)) {
        p.kind = 13;
        byte(RightPart::A14, p.a14, r.sitransCmd174Byte, RECORD_FIELD(sitransCmd174Byte));
        codes();
    } else if (is(ModelRosemount3051CLp)) {
        p.kind = 14;
        byte(RightPart::A14, p.a14, r.lp3051Byte, RECORD_FIELD(lp3051Byte));
        // Has to run before the QV is set below, because codes() writes qvCode and its mark to the
        // same place.
        codes();
        // The QV the family always has.
        p.a33to35[2] = 250;
        set(RightPart::A33 + 2);
    } else if (is(ModelSamson373x3)) {
        // This family has a signal of six arguments in place of the common one, so the common one
        // is held back.
        right = false;
        ArgsGiven s;
        // The four codes follow the two type bytes.
        s.set(2, r.given(RECORD_FIELD(pvCode)));
        s.set(3, r.given(RECORD_FIELD(svCode)));
        s.set(4, r.given(RECORD_FIELD(tvCode)));
        s.set(5, r.given(RECORD_FIELD(qvCode)));
        given(ReadBackList::ParamRightSamson, s);
        emit hartReadParamRight_Samson373X_3(t0, t1, r.pvCode, r.svCode, r.tvCode, r.qvCode);
    }
    if (right) {
        const float *f = p.a19to26;
        const uchar *b = p.a28to32;
        given(ReadBackList::ParamRight, a);
        emit hartReadParamRight(p.serial[0], p.serial[1], p.serial[2], p.upperLimit, p.lowerLimit,
                                p.minimumSpan, p.sensorType, p.wires, p.lineResistance, p.type[0], p.type[1],
                                p.r0, p.kind, p.a14, p.a15, p.a16, p.a17, p.a18, f[0], f[1], f[2], f[3], f[4],
                                f[5], f[6], f[7], p.a27, b[0], b[1], b[2], b[3], b[4], p.a33to35[0],
                                p.a33to35[1], p.a33to35[2]);
    }
    if (peaks) {
        float k[7];
        ArgsGiven pk;
        // Argument i comes from item i, and each limit has its own mark, so a partly read block
        // still shows what arrived.
        for (int i = 0; i < 7; ++i) {
            k[i] = g(r.dav20hPeakLimits[i], RECORD_ITEM(dav20hPeakLimits, i));
            pk.set(i, r.given(RECORD_ITEM(dav20hPeakLimits, i)));
        }
        given(ReadBackList::ParamRightPeaks, pk);
        emit hartReadParamRightPik(k[0], k[1], k[2], k[3], k[4], k[5], k[6]);
    }

    // Text part.
    const uchar *text = nullptr;
    // The Deltabar S sends the tail of its text, twelve bytes of it its serial.
    FieldBytes textField = RECORD_FIELD(asciiText);
    // The text of the EJX goes out in full. For the other families here the end was blanked at the
    // top of the method.
    if (is(ModelEja) || is(ModelTmt82) || is(ModelEjx)) {
        text = r.asciiText;
    } else if (is(ModelDeltabarS)) {
        text = r.asciiTextTail;
        textField = FieldBytes{RECORD_FIELD(asciiTextTail).at, 12};
    }
    if (text) {
        const uchar *t = text;
        ArgsGiven tg;
        // The 24 arguments share one mark. For the Deltabar S the first twelve bytes of the tail
        // decide it, since the other twelve are blanks put in by this method.
        tg.setRun(0, 24, r.given(textField));
        given(ReadBackList::ParamRightText, tg);
        emit hartReadParamRightEJX(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                                   t[12], t[13], t[14], t[15], t[16], t[17], t[18], t[19], t[20], t[21],
                                   t[22], t[23]);
    }
}

// Works on the caller's record instead of taking a new copy, so the identity agrees with what
// ReadAction sends after it.
void HartHandler::emitIdentity(const HartDeviceRecord &r)
{
    auto given = [this](ReadBackList list, ArgsGiven set) { emit readBackGiven(int(list), set.bits()); };
    // In the HART identity answer this byte holds the hardware revision in its upper five bits and
    // the signalling code in the lower three, so 42 becomes 5. The mark below is that of the whole
    // byte.
    const uchar hw = uchar(r.hardwareRevision >> 3);
    ArgsGiven a;
    a.setRun(0, 2, r.given(RECORD_FIELD(expandedDeviceType)));
    a.set(2, r.given(RECORD_FIELD(protocolRevision)));
    a.set(3, r.given(RECORD_FIELD(deviceRevision)));
    a.set(4, r.given(RECORD_FIELD(softwareRevision)));
    a.set(5, r.given(RECORD_FIELD(hardwareRevision)));
    // The two signals agree on arguments 0 to 5 and differ after them. Here ejxCmd178Value is
    // argument 6 and the text follows as 7 to 30; in the other signal the device id comes first
    // and ejxCmd178Value is argument 10.
    if (r.isModel(ModelDeltabarS) || r.isModel(ModelSitransPDs)) {
        const uchar *t = r.asciiText;
        a.set(6, r.given(RECORD_FIELD(ejxCmd178Value)));
        // The SITRANS P DS's serial is its whole text, the Deltabar S's the first twelve bytes.
        const bool whole = r.isModel(ModelSitransPDs);
        a.setRun(7, 24, r.given(FieldBytes{RECORD_FIELD(asciiText).at, whole ? sizeof r.asciiText : 12}));
        given(ReadBackList::IdentityText, a);
        emit hartRepoll_ascii(r.expandedDeviceType[0], r.expandedDeviceType[1], r.protocolRevision,
                              r.deviceRevision, r.softwareRevision, hw, r.ejxCmd178Value, t[0], t[1], t[2],
                              t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], t[12], t[13], t[14],
                              t[15], t[16], t[17], t[18], t[19], t[20], t[21], t[22], t[23]);
    } else {
        a.setRun(6, 3, r.given(RECORD_FIELD(deviceId)));
        a.set(9, r.given(RECORD_FIELD(deviceIdLow)));
        a.set(10, r.given(RECORD_FIELD(ejxCmd178Value)));
        given(ReadBackList::Identity, a);
        emit hartRepoll(r.expandedDeviceType[0], r.expandedDeviceType[1], r.protocolRevision,
                        r.deviceRevision, r.softwareRevision, hw, r.deviceId[0], r.deviceId[1], r.deviceId[2],
                        r.deviceIdLow, r.ejxCmd178Value);
    }
}

// Sends the identity first, then the information fields one signal at a time, each with its own
// mask. A field the device did not give therefore does not affect the marks of the others.
void HartHandler::ReadAction()
{
    if (!deviceChosen())
        return;
    HartDeviceRecord r = readBackRecord();
    auto given = [this](ReadBackList list, ArgsGiven set) { emit readBackGiven(int(list), set.bits()); };
    // For signals filled from a single field: the mask is fully set or fully cleared, whatever the
    // number of arguments.
    auto all = [&r](FieldBytes field) { return r.given(field) ? ArgsGiven() : ArgsGiven::none(); };
    emitIdentity(r);
    if (r.isModel(ModelDeltabarS) || r.isModel(ModelSitransPDs)) {
        const uchar *v = r.softwareRevisionText;
        given(ReadBackList::SoftwareRevisionText, all(RECORD_FIELD(softwareRevisionText)));
        emit hartRepoll_softwarerev_ascii(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    }
    // Tag, descriptor and message go out as HART's packed ASCII, four characters in three bytes:
    // their 6, 12 and 24 bytes stand for 8, 16 and 32 characters. Unpacking is left to the
    // receivers.
    const uchar *g = r.tag;
    // The address comes ahead of the tag bytes in the same signal, so a tag that was not read
    // clears its mark too. The next line restores it.
    ArgsGiven tag = all(RECORD_FIELD(tag));
    tag.set(0, true); // the address the engine talks to
    given(ReadBackList::InfoTag, tag);
    emit InfoRightResetTag(r.pollingAddressInt, g[0], g[1], g[2], g[3], g[4], g[5]);
    const uchar *d = r.descriptor;
    given(ReadBackList::InfoDescriptor, all(RECORD_FIELD(descriptor)));
    emit InfoRightResetDescriptor(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11]);
    // HART holds a date as day, month and the year less 1900, so a third byte of 124 means 2024.
    // The bytes are passed on without conversion.
    given(ReadBackList::InfoDate, all(RECORD_FIELD(date)));
    emit InfoRightResetDate(r.date[0], r.date[1], r.date[2]);
    const uchar *m = r.message;
    given(ReadBackList::InfoNote, all(RECORD_FIELD(message)));
    emit InfoRightResetNote(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12],
                            m[13], m[14], m[15], m[16], m[17], m[18], m[19], m[20], m[21], m[22], m[23]);
    // Two separate fields share this signal, so each argument gets its own mark.
    ArgsGiven preamble;
    preamble.set(0, r.given(RECORD_FIELD(responsePreambles)));
    preamble.set(1, r.given(RECORD_FIELD(deviceFlags)));
    given(ReadBackList::InfoPreamble, preamble);
    emit InfoRightResetPreamble(r.responsePreambles, r.deviceFlags);
    // Unlike the short tag, the long tag is not packed: its 32 bytes are one character each.
    const uchar *l = r.longTag;
    given(ReadBackList::InfoLongTag, all(RECORD_FIELD(longTag)));
    emit InfoRightResetLongTag(l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], l[10], l[11],
                               l[12], l[13], l[14], l[15], l[16], l[17], l[18], l[19], l[20], l[21], l[22],
                               l[23], l[24], l[25], l[26], l[27], l[28], l[29], l[30], l[31]);
}

void HartHandler::ReadSensorAction()
{
    if (!deviceChosen())
        return;
    // The signal to emit is handed over as a member pointer. The correction values below come from
    // a copy taken afterwards.
    emitSensorSnapshot(&HartHandler::hartReadSensor);
    HartDeviceRecord r = readBackRecord();
    const auto &b = r.inHouseCmd152Block;
    float v[16];
    ArgsGiven given;
    // Argument 0 is the service block, 1 and 2 are the head bytes, and the values follow from 3,
    // so values[15] sets bit 18. The floats go out as held, without NaN, so the mask has to be
    // consulted.
    given.set(0, r.given(RECORD_FIELD(serviceBlock)));
    given.set(1, r.given(RECORD_ITEM(inHouseCmd152Block.head, 0)));
    given.set(2, r.given(RECORD_ITEM(inHouseCmd152Block.head, 1)));
    for (int k = 0; k < 16; ++k) {
        v[k] = b.values[k];
        given.set(3 + k, r.given(RECORD_ITEM(inHouseCmd152Block.values, k)));
    }
    emit readBackGiven(int(ReadBackList::SensorCorrection), given.bits());
    emit hartReadSensor_Cor(r.serviceBlock, b.head[0], b.head[1], v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                            v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]);
}

// Packs the output settings of the different families into one signal. Missing floats are first
// turned into NaN in r, then the marks are set from the general sources, and last the DAV-10SH
// replaces the arguments it keeps elsewhere. A given device fills some of the arguments; the mask
// tells the page which.
void HartHandler::ReadCurentAction()
{
    if (!deviceChosen())
        return;
    HartDeviceRecord r = readBackRecord();
    // Values this device did not give go out as no value.
    const HartDeviceRecord device = r;
    // Asks the untouched copy, while the block below writes its results into r.
    auto g = [&device](float value, FieldBytes field) { return shown(device, value, field); };
    {
        auto &c = r.inHouseCmd129Block;
        c.v1 = g(c.v1, RECORD_FIELD(inHouseCmd129Block.v1));
        c.v2 = g(c.v2, RECORD_FIELD(inHouseCmd129Block.v2));
        c.v3 = g(c.v3, RECORD_FIELD(inHouseCmd129Block.v3));
        c.v4 = g(c.v4, RECORD_FIELD(inHouseCmd129Block.v4));
        c.v5 = g(c.v5, RECORD_FIELD(inHouseCmd129Block.v5));
        // Just the floats of these blocks are replaced. Their byte members have no value that
        // could stand for a missing one and depend on the mask.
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
    // Which of the 51 arguments below carry a value, by the field each comes from.
    ArgsGiven a;
    // The number is the zero-based place in setcurrentconf; 1 and 2 are the type bytes and keep
    // the default mark. A later call for the same number replaces the earlier mark, which the two
    // family cases below make use of.
    auto from = [&device, &a](int arg, FieldBytes field) { a.set(arg, device.given(field)); };
    // An output kind never read is taken as the HART loop's current output for the
    // page's layout, but it is no value.
    uchar outputType = r.given(RECORD_FIELD(outputIsCurrent)) ? r.outputIsCurrent : uchar(1);
    from(0, RECORD_FIELD(outputIsCurrent));
    // The kind is derived from the channel's unit in this case, so the mark has to follow that
    // field and not outputIsCurrent.
    if (r.isModel(ModelRosemount3051CLp) && r.analogOutput().volts()) {
        outputType = 2; // a voltage output: its channel's levels are in volts (command 70)
        from(0, RECORD_FIELD(analogChannel70.unit));
    }
    from(3, RECORD_ITEM(inHouseCmd129Block.head, 1));
    from(4, RECORD_ITEM(inHouseCmd129Block.head, 2));
    from(5, RECORD_FIELD(inHouseCmd129Block.v3));
    from(6, RECORD_FIELD(inHouseCmd129Block.v1));
    from(7, RECORD_FIELD(inHouseCmd129Block.v2));
    from(8, RECORD_FIELD(inHouseCmd129Block.v4));
    from(9, RECORD_FIELD(inHouseCmd129Block.v5));
    from(10, RECORD_FIELD(inHouseCmd129Block.flag));
    for (int k = 0; k < 4; ++k) {
        from(11 + k, RECORD_ITEM(veyaCmd136Block.head, k));
        from(15 + k, RECORD_ITEM(veyaCmd136Block.values, k));
    }
    from(19, RECORD_FIELD(veyaCmd136Block.tail));
    from(20, RECORD_FIELD(outputOption));
    // The numbers follow the order in the signal, not in the record: the upper limit,
    // outputLimits[1], is 21 and the lower one 22. The same reversal holds for the tails of the
    // two sets and for the EJX limits at 46 and 47.
    from(21, RECORD_ITEM(outputLimits, 1));
    from(22, RECORD_ITEM(outputLimits, 0));
    from(23, RECORD_FIELD(dav30mSet1.code));
    from(29, RECORD_FIELD(dav30mSet2.code));
    // Each set takes six places, 23 to 28 and 29 to 34: the code, three values and two tail bytes.
    // For k = 2 this marks 26 and 32.
    for (int k = 0; k < 3; ++k) {
        from(24 + k, RECORD_ITEM(dav30mSet1.values, k));
        from(30 + k, RECORD_ITEM(dav30mSet2.values, k));
    }
    from(27, RECORD_ITEM(dav30mSet1.tail, 1));
    from(28, RECORD_ITEM(dav30mSet1.tail, 0));
    from(33, RECORD_ITEM(dav30mSet2.tail, 1));
    from(34, RECORD_ITEM(dav30mSet2.tail, 0));
    from(35, RECORD_ITEM(dav30mCmd172Block, 0));
    from(36, RECORD_ITEM(dav30mCmd172Block, 1));
    from(37, RECORD_FIELD(dav20hCmd174Block.code));
    from(38, RECORD_FIELD(dav20hCmd174Block.value));
    from(39, RECORD_FIELD(dav20hCmd147Value));
    from(40, RECORD_FIELD(loopCurrentMode));
    from(41, RECORD_ITEM(dav20hCmd132Block, 0));
    from(42, RECORD_ITEM(dav20hCmd132Block, 1));
    from(43, RECORD_ITEM(dav20hCmd134Block, 0));
    from(44, RECORD_ITEM(dav20hCmd134Block, 1));
    from(45, RECORD_ITEM(ejxCmd183Block, 0));
    from(46, RECORD_ITEM(ejxCmd130Block.values, 1));
    from(47, RECORD_ITEM(ejxCmd130Block.values, 0));
    from(48, RECORD_ITEM(ejxCmd183Block, 1));
    from(49, RECORD_ITEM(ejxCmd183Block, 2));
    from(50, RECORD_FIELD(deltabarParam150));
    // These are copies, so the DAV-10SH can replace them without changing r. They have to be taken
    // after the NaN pass above in order to carry its result.
    float first = c.v1, second = c.v2;
    uchar afterThird = c.flag, namur = v.head[0], option = r.outputOption;
    float upperLimit = r.outputLimits[1], lowerLimit = r.outputLimits[0];
    if (r.isModel(ModelDav10ShB)) {
        // The DAV-10SH gives its output settings in a block of its own.
        const auto &d = r.dav10shCmd128Block;
        // Each replacement in this block comes with a from() for the same argument; without it the
        // mark would still speak for the general field.
        outputType = d.head[0];
        from(0, RECORD_ITEM(dav10shCmd128Block.head, 0));
        // The pair is taken in reverse, values[3] before values[2]. The limits further down follow
        // the general rule, with values[1] as the upper and values[0] as the lower.
        first = d.values[3];
        from(6, RECORD_ITEM(dav10shCmd128Block.values, 3));
        second = d.values[2];
        from(7, RECORD_ITEM(dav10shCmd128Block.values, 2));
        afterThird = r.dav10shCmd187Byte;
        from(10, RECORD_FIELD(dav10shCmd187Byte));
        namur = r.namurMode;
        from(11, RECORD_FIELD(namurMode));
        option = d.head[1];
        from(20, RECORD_ITEM(dav10shCmd128Block.head, 1));
        upperLimit = d.values[1];
        from(21, RECORD_ITEM(dav10shCmd128Block.values, 1));
        lowerLimit = d.values[0];
        from(22, RECORD_ITEM(dav10shCmd128Block.values, 0));
    }
    // The bits are read after the last replacement, since a from() called later would no longer
    // reach the page.
    emit readBackGiven(int(ReadBackList::CurrentConf), a.bits());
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

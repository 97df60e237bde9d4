#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"

#include <QMutexLocker>
#include <QtEndian>
#include <QtGlobal>

#include <cmath>
#include <cstring>
#include <limits>

// Configuration stores (GUI thread): each slot lays the page's values into the record
// fields the write sequences send from, under the record lock, and raises its request
// flag last. No traffic, no signals. A page gives back what it was shown unless the user
// changed it: the bytes a store changes are the user's choice and count as given; the
// others keep their marks, so a value the device never gave stays unsent.
namespace NavuHart {

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const int None = -1;

// Codes written for one entry of the sensor-type list; None leaves the field as it is.
struct SensorRow {
    int code, sensorClass, scheme; // scheme 78: 7 or 8 by the wiring, none for four wires
    int pCode;                     // Pretop 5335: code, then the second and third value
    float pValue2, pValue3;
    int t32Code, prCode, inHouseCode, rosemountCode, tmt82Code;
};

const int Scheme78 = 78;

const SensorRow kSensorRows[] = {
    {12, 2, Scheme78, 0, 1.0f, 7000.0f, 0, 1, 1, 0, 12},
    {11, 2, Scheme78, 1, 1.0f, 850.0f, 1, 2, 3, 1, 13},
    {32, 3, Scheme78, 2, 1.0f, 250.0f, 2, 128, 12, 2, 14},
    {31, 3, Scheme78, 5, 1.0f, 100.0f, 3, 129, 14, 3, 15},
    {105, 0, Scheme78, 128, kNaN, 1820.0f, 5, 130, 15, 4, 22},
    {104, 0, Scheme78, 129, kNaN, 1820.0f, 5, 11, 104, 5, 72},
    {92, 1, Scheme78, 130, kNaN, 1000.0f, 6, 12, 105, 6, 73},
    {91, 1, Scheme78, 131, kNaN, 1200.0f, 7, 13, 106, 7, 248},
    {137, 4, 6, 132, kNaN, 900.0f, 8, 34, 107, 8, 249},
    {136, 5, 6, 133, kNaN, 1300.0f, 9, 15, 129, 9, 246},
    {142, 6, 6, 134, kNaN, 1760.0f, 10, 71, 131, 10, 131},
    {140, 7, 6, 135, kNaN, 1760.0f, 11, 72, 134, 11, 132},
    {131, 8, 6, 136, kNaN, 400.0f, 12, 73, 136, 12, 133},
    {138, 10, 6, 137, kNaN, 600.0f, 13, 74, 137, 13, 134},
    {129, 11, 0, 138, kNaN, 2300.0f, 14, 131, 138, 14, 136},
    {1, 11, 9, 139, kNaN, 2300.0f, 15, 134, 139, 15, 137},
    {252, 11, 10, 140, kNaN, 1000.0f, 16, 136, 140, 16, 138},
    {252, 11, 10, 141, kNaN, 1000.0f, 17, 137, 141, 17, 139},
    {252, 11, 10, None, 0, 0, 18, 142, 148, 18, 140},
    {252, 11, 10, None, 0, 0, 19, 148, 240, 19, 141},
    {252, 11, 10, None, 0, 0, 20, 138, 241, 20, 142},
    {252, 11, 10, None, 0, 0, 21, 139, 242, 21, 148},
    {252, 11, 10, None, 0, 0, 22, 140, 243, 22, 143},
    {None, None, None, None, 0, 0, None, 141, 244, 23, 241},
    {None, None, None, None, 0, 0, None, 143, 245, 24, 242},
    {None, None, None, None, 0, 0, None, 133, 246, 25, 243},
    {None, None, None, None, 0, 0, None, 132, None, 26, 105},
    {None, None, None, None, 0, 0, None, 240, None, 27, 244},
    {None, None, None, None, 0, 0, None, None, None, 28, 245},
    {None, None, None, None, 0, 0, None, None, None, None, 3},
    {None, None, None, None, 0, 0, None, None, None, None, 240},
    {None, None, None, None, 0, 0, None, None, None, None, 247},
    {None, None, None, None, 0, 0, None, None, None, None, 1},
    {None, None, None, None, 0, 0, None, None, None, None, 2},
    {None, None, None, None, 0, 0, None, None, None, None, 129},
};
const int kSensorRowCount = int(sizeof kSensorRows / sizeof kSensorRows[0]);
// Every index past the list.
const SensorRow kOtherSensor = {252, 11, 10, None, 0, 0, 23, 252, 252, 29, 1};

void putFloat(uchar *bytes, float value)
{
    std::memcpy(bytes, &value, 4);
}

// The sensor-type index into the codes of every family (the inverse of the mappings
// that turn a device's code back into the index when it is read).
void translateSensorType(HartDeviceRecord &r, uchar wtd, uchar wires, uchar wpvs, uchar wsencon, float wtcjc,
                         uchar wcjc, uchar wuncod)
{
    const bool other = wtd >= kSensorRowCount;
    const SensorRow &row = other ? kOtherSensor : kSensorRows[wtd];
    if (row.code != None)
        r.sensorCode = uchar(row.code);
    if (row.sensorClass != None)
        r.sensorClass = uchar(row.sensorClass);
    if (row.scheme == Scheme78) {
        if (wires == 2)
            r.sensorScheme = 7;
        else if (wires == 3)
            r.sensorScheme = 8;
    } else if (row.scheme != None) {
        r.sensorScheme = uchar(row.scheme);
    }
    if (!other && wtd <= 17) {
        auto &p = r.pr5335SensorBlock;
        p.sensorCode = uchar(row.pCode);
        p.wiringCode = uchar(wires == 2 ? 13 : wires == 3 ? 14 : 15);
        p.extra[0] = 0;
        p.extra[1] = 0;
        float values[3] = {0.0f, row.pValue2, row.pValue3};
        std::memcpy(&p.values, values, sizeof values);
    }
    if (row.t32Code != None)
        r.t32SensorBlock[0] = uchar(row.t32Code);
    if (!other && wtd <= 22)
        r.t32SensorBlock[1] = 1;
    if (other || wtd <= 27) {
        uchar *b = r.pr5337SensorBlock;
        b[0] = 0;
        b[1] = uchar(row.prCode);
        b[2] = 1;
        b[3] = 32;
        std::memset(b + 4, 0, 4);
        if (wtd == 19) {
            // The block holds the device's bytes: the value most significant byte first.
            putFloat(b + 4, wtcjc);
            reverseBytes(b + 4, 4);
        }
    }
    if (other) {
        r.inHouseSensorCode = 252;
        r.inHousePvCode = 0;
        r.inHouseSensorByte1 = 1;
        r.cjcMode = 3;
        r.inHouseSensorByte3 = 32;
        r.cjcTemperature = 0.0f;
    } else if (wtd <= 25) {
        r.inHouseSensorCode = uchar(row.inHouseCode);
        r.inHousePvCode = wpvs;
        r.inHouseSensorByte1 = wsencon == 1 ? 240 : 1;
        r.cjcMode = wcjc;
        r.inHouseSensorByte3 = 32;
        r.cjcTemperature = wtcjc;
    }
    if (row.rosemountCode != None)
        r.rosemountSensorBlock[0] = uchar(row.rosemountCode);
    r.tmt82SensorBlock.head[2] = uchar(row.tmt82Code);
    if (wtd != 30)
        r.tmt82SensorBlock.head[0] = wuncod;
}

// Unit codes come as numbers: only a finite value within 16 bits is a code.
bool unitFrom(double value, uchar *unit)
{
    if (!std::isfinite(value) || value <= -32769.0 || value >= 65536.0)
        return false;
    *unit = uchar(int(std::trunc(value)) & 0xFF);
    return true;
}

// The bytes of a packed text field: those given, packed spaces after them.
void copyPacked(uchar *field, int size, const QByteArray &bytes)
{
    static const uchar spaces[3] = {0x82, 0x08, 0x20};
    for (int i = 0; i < size; ++i)
        field[i] = i < bytes.size() ? uchar(bytes.at(i)) : spaces[i % 3];
}

// Marks what the store changed when it leaves its scope (every return included).
struct MarkChanges {
    HartDeviceRecord &record;
    const HartDeviceRecord &before;
    ~MarkChanges() { record.markChangedSince(before); }
};

// A field the page showed from another one (`shown`, with the value `was`): the user's
// choice when the value now differs from what was shown, else given only when both were.
template <class T>
void markShownFrom(HartDeviceRecord &r, const HartDeviceRecord &before, FieldBytes field, FieldBytes shown,
                   T was, T value)
{
    if (value != was || (before.given(field) && before.given(shown)))
        r.markGiven(field);
    else
        r.forget(field);
}

// The page shows a packed text unpacked and without its trailing spaces, and nothing for
// a text the device did not give: the same text given back is no change, and the field
// keeps what it held.
void keepOrCopyPacked(uchar *field, int size, bool given, const QByteArray &bytes)
{
    QByteArray packed(size, '\0');
    copyPacked(reinterpret_cast<uchar *>(packed.data()), size, bytes);
    auto text = [](const char *b, int n) {
        QString t = unpackAscii(b, n);
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t;
    };
    const QString typed = text(packed.constData(), size);
    const QString shown = given ? text(reinterpret_cast<const char *>(field), size) : QString();
    if (typed != shown)
        std::memcpy(field, packed.constData(), size_t(size));
}

} // namespace

void HartHandler::WriteParamAction(float wdown, float wupper, float wdempf, uchar wtd, uchar wshem, float wrl,
                                   uchar wpf, uchar wuncod, float wlosens, float whisens, float wminspan,
                                   float wrc0, uchar wpvs, uchar wsencon, float wtcjc, uchar wcjc, float wr1,
                                   float wr2, float wrcjc, float wkbd_r0, float wkbd_a, float wkbd_b,
                                   float wkbd_c, uchar wsaf_prof, uchar winp_diag, uchar wcorr_diag,
                                   uchar wline_diag, uchar wads_rate, uchar wsvs, uchar wtvs, uchar wqvs,
                                   float whfv, float whlv, float wllv, float wcofv, float whistfv,
                                   float wpmin, float wpmax, float wsplowpr, float wsphighpr, uchar wspuncod,
                                   float wspatmp, float wspdempf, uchar wsphlsel, uchar wspagsel,
                                   float wadc_porog, uchar wadc_filter, uchar wopensens_holdoff)
{
    {
        QMutexLocker lock(&m_recordMutex);
        HartDeviceRecord &r = *m_record;
        const HartDeviceRecord before = r;
        r.lowerRangeValue = wdown;
        r.sensorType = wtd;
        r.upperRangeValue = wupper;
        r.damping = wdempf;

        const uchar wires = wshem == 0 ? 2 : wshem == 1 ? 3 : 4;
        r.sensorWires = wires;
        r.t32SensorBlock[2] = wires;
        // The family codes follow the sensor type only when it is the device's or the
        // user's: a type never read would otherwise bring codes of its own.
        if (wtd != before.sensorType || before.given(RECORD_FIELD(sensorType)))
            translateSensorType(r, wtd, wires, wpvs, wsencon, wtcjc, wcjc, wuncod);

        r.lineResistance = wrl;
        r.transferFunction = wpf;
        r.sensorR0 = wrc0;
        r.rangeUnit = wuncod;
        r.ejaBlock.tail[1] = wspuncod;
        r.ejaBlock.tail[2] = wcjc;
        r.deltabarUnitCode = wcjc;
        if (r.isModel(ModelSitransPDs)) {
            r.dynamicVariables[0].unit = wuncod;
            r.dynamicVariables[1].unit = wspuncod;
            r.dynamicVariables[2].unit = wcjc;
            r.dynamicVariables[3].unit = wsencon;
        }
        if (!r.isModel(ModelDav30M)) {
            r.upperSensorLimit = whisens;
            r.lowerSensorLimit = wlosens;
            r.minimumSpan = wminspan;
        }

        r.lineResistanceExt = wrl;
        r.resistanceR1 = wr1;
        r.resistanceR2 = wr2;
        r.resistanceCjc = wrcjc;
        r.cvdR0 = wkbd_r0;
        r.cvdA = wkbd_a;
        r.cvdB = wkbd_b;
        r.cvdC = wkbd_c;
        r.inHouseDiagBlock.safetyProfile = wsaf_prof;
        r.inHouseDiagBlock.inputDiagnostics = winp_diag;
        r.inHouseDiagBlock.corrosionDiagnostics = wcorr_diag;
        r.inHouseDiagBlock.lineDiagnostics = wline_diag;
        r.inHouseDiagBlock.adcRate = wads_rate;
        r.pvCode = wpvs;
        r.svCode = wsvs;
        r.tvCode = wtvs;
        r.qvCode = wqvs;
        r.hfv = whfv;
        r.hlv = whlv;
        r.llv = wllv;

        if (r.isModel(ModelTmt82)) {
            r.tmt82Param6159 = wcjc;
            r.tmt82Param6154 = wcofv;
            r.tmt82Param6158 = whistfv;
            r.tmt82Param6160 = wtcjc;
        } else {
            r.cofv = wcofv;
            r.histfv = whistfv;
        }

        r.spUnit = wspuncod;
        r.pmin = wpmin;
        r.pmax = wpmax;
        r.spHighLowSelect = wsphlsel;
        r.spHighRange = wsphighpr;
        r.spAbsGaugeSelect = wspagsel;
        r.spLowRange = wsplowpr;
        r.spAtmPressure = wspatmp;
        r.spDamping = wspdempf;

        if (r.isModel(ModelEja)) {
            r.ejaBlock.values[2] = wadc_porog;
            r.ejaBlock.tail[0] = wadc_filter;
        } else {
            r.adcThreshold = wadc_porog;
            r.adcFilter = wadc_filter;
        }
        r.openSensorHoldoff = wopensens_holdoff;

        r.markChangedSince(before);
        // Units the page showed from the variables' units and writes into fields of their own.
        const FieldBytes pvUnit = RECORD_FIELD(pvUnit);
        const FieldBytes svUnit = RECORD_FIELD(dynamicVariables[1].unit);
        markShownFrom(r, before, RECORD_FIELD(rangeUnit), pvUnit, before.pvUnit, wuncod);
        markShownFrom(r, before, RECORD_ITEM(tmt82SensorBlock.head, 0), pvUnit, before.pvUnit, wuncod);
        markShownFrom(r, before, RECORD_FIELD(spUnit), svUnit, before.dynamicVariables[1].unit, wspuncod);
        markShownFrom(r, before, RECORD_ITEM(ejaBlock.tail, 1), svUnit, before.dynamicVariables[1].unit,
                      wspuncod);
        if (r.isModel(ModelEja))
            markShownFrom(r, before, RECORD_ITEM(ejaBlock.tail, 2), RECORD_FIELD(dynamicVariables[2].unit),
                          before.dynamicVariables[2].unit, wcjc);
        if (r.isModel(ModelDeltabarS))
            markShownFrom(r, before, RECORD_FIELD(deltabarUnitCode), RECORD_FIELD(dynamicVariables[3].unit),
                          before.dynamicVariables[3].unit, wcjc);
    }
    raiseRequest(flag_WriteParam);
}

void HartHandler::WriteParamActionQEX(uchar wPV, uchar wSV, uchar wTV, uchar wQV, uchar wPVcod, uchar wSVcod,
                                      uchar wTVcod, uchar wQVcod, float whisens, float wlosens,
                                      float wminspan, float wdempf)
{
    {
        QMutexLocker lock(&m_recordMutex);
        HartDeviceRecord &r = *m_record;
        const HartDeviceRecord before = r;
        const MarkChanges marks{r, before};
        r.flowVariableCodes[0] = wPV;
        r.flowVariableCodes[1] = wSV;
        r.flowVariableCodes[2] = wTV;
        r.flowVariableCodes[3] = wQV;
        r.pvUnit = wPVcod;
        r.dynamicVariables[1].unit = wSVcod;
        r.dynamicVariables[2].unit = wTVcod;
        r.dynamicVariables[3].unit = wQVcod;
        r.upperSensorLimit = whisens;
        r.lowerSensorLimit = wlosens;
        r.minimumSpan = wminspan;
        r.damping = wdempf;
    }
    raiseRequest(flag_WriteParam);
}

void HartHandler::WriteParamAction_dav20h(uchar wtypesens, uchar wcodesens, float wmintemp, float wmaxtemp,
                                          uchar wclassaccur1, uchar wclassaccur2, uchar wclassaccur3,
                                          uchar wclassaccur4, float wpoffset, uchar wpolarcam,
                                          float wppikabsmin, float wppikabsmax, float wppikusermin,
                                          float wppikusermax, float wppiktsensabsmin, float wppiktsensabsmax,
                                          float wppiktdevabsmin)
{
    QMutexLocker lock(&m_recordMutex);
    HartDeviceRecord &r = *m_record;
    const HartDeviceRecord before = r;
    const MarkChanges marks{r, before};
    r.dav20hConfig.bytes[0] = wtypesens;
    r.dav20hConfig.bytes[2] = wcodesens;
    r.dav20hConfig.minTemperature = wmintemp;
    r.dav20hConfig.maxTemperature = wmaxtemp;
    r.dav20hAccuracyClasses[0] = wclassaccur1;
    r.dav20hAccuracyClasses[1] = wclassaccur2;
    r.dav20hAccuracyClasses[2] = wclassaccur3;
    r.dav20hAccuracyClasses[3] = wclassaccur4;
    r.dav20hPressureOffset = wpoffset;
    r.dav20hChamberPolarity = wpolarcam;
    const float peaks[7] = {wppikabsmin,      wppikabsmax,      wppikusermin,   wppikusermax,
                            wppiktsensabsmin, wppiktsensabsmax, wppiktdevabsmin};
    std::memcpy(&r.dav20hPeakLimits, peaks, sizeof peaks);
}

void HartHandler::WriteOneParamAction(uchar k, double parval)
{
    {
        QMutexLocker lock(&m_recordMutex);
        HartDeviceRecord &r = *m_record;
        const HartDeviceRecord before = r;
        const MarkChanges marks{r, before};
        if (k == 1) {
            r.lowerRangeValue = float(parval);
        } else if (k == 2) {
            r.upperRangeValue = float(parval);
        } else if (k >= 3 && k <= 6) {
            uchar unit = 0;
            if (!unitFrom(parval, &unit)) {
                // No unit code: nothing is stored and nothing is written.
                qWarning("HART: unit value %g is no unit code", parval);
                return;
            }
            if (k == 6)
                r.deltabarUnitCode = unit;
            else
                r.rangeUnit = unit;
        }
        // Under the lock the worker clears a served request under.
        writeOneParamKind = k;
        raiseRequest(flag_WriteOneParam);
    }
}

void HartHandler::WriteCurentAction(float a1, float a2, float a3, float a4, uchar a5, float a6, uchar a7,
                                    uchar a8, uchar a9, uchar a10, uchar a11, uchar a12, float a13, float a14,
                                    float a15, float a16, uchar a17, uchar a18, uchar a19, uchar a20,
                                    float a21, float a22, float a23, uchar a24, float a25, float a26,
                                    uchar a27, uchar a28, uchar a29, uchar a30, uchar a31, uchar a32,
                                    float a33, float a34, uchar a35, uchar a36)
{
    if (!deviceChosen())
        return;
    {
        QMutexLocker lock(&m_recordMutex);
        HartDeviceRecord &r = *m_record;
        const HartDeviceRecord before = r;
        const bool dav10sh = r.isModel(ModelDav10Sh);
        auto &c = r.inHouseCmd129Block;
        auto &d = r.dav10shCmd128Block;
        auto &v = r.veyaCmd136Block;
        c.v1 = a1;
        c.v2 = a2;
        c.v4 = a3;
        r.outputLimits[1] = a3;
        c.v5 = a4;
        r.outputLimits[0] = a4;
        c.head[2] = a5;
        r.outputOption = a5;
        if (dav10sh) {
            d.values[3] = a1;
            d.values[2] = a2;
            d.values[1] = a3;
            d.values[0] = a4;
            d.head[1] = a5;
        }
        c.v3 = a6;
        r.loopCurrentMode = a7;
        c.flag = a8;
        if (dav10sh) {
            r.dav10shCmd187Byte = a8;
            r.namurMode = a9;
        } else {
            v.head[0] = a9;
        }
        v.head[1] = a10;
        r.dav30mSet1.tail[1] = a10;
        v.head[2] = a11;
        r.dav30mSet1.tail[0] = a11;
        v.head[3] = a12;
        r.dav30mSet1.code = a12;
        const float set1[3] = {a13, a14, a15};
        const float veya[4] = {a13, a14, a15, a16};
        std::memcpy(&v.values, veya, sizeof veya);
        std::memcpy(&r.dav30mSet1.values, set1, sizeof set1);
        v.tail = a17;
        r.dav30mSet2.tail[1] = a18;
        r.dav30mSet2.tail[0] = a19;
        r.dav30mSet2.code = a20;
        const float set2[3] = {a21, a22, a23};
        std::memcpy(&r.dav30mSet2.values, set2, sizeof set2);
        r.dav20hCmd174Block.code = a24;
        r.dav20hCmd174Block.value = a25;
        r.dav20hCmd147Value = a26;
        if (a27 <= 1) {
            const uchar outputType = a27 == 0 ? 1 : 3;
            if (r.isModel(ModelDav20H))
                r.outputIsCurrent = outputType;
            else if (dav10sh)
                d.head[0] = outputType;
        }
        r.dav20hCmd132Block[0] = a28;
        r.dav20hCmd132Block[1] = a29;
        r.dav20hCmd134Block[0] = a30;
        r.dav20hCmd134Block[1] = a31;
        r.ejxCmd183Block[0] = a32;
        r.ejxCmd130Block.values[1] = a33;
        r.ejxCmd130Block.values[0] = a34;
        r.ejxCmd183Block[1] = a35;
        r.ejxCmd183Block[2] = a36;

        r.markChangedSince(before);
        // The loop current mode is written back only as command 7 read it (the user
        // may change it then); a mode never read is never sent.
        if (!before.given(RECORD_FIELD(loopCurrentMode)))
            r.forget(RECORD_FIELD(loopCurrentMode));
    }
    raiseRequest(flag_WriteCurent);
}

void HartHandler::WriteSensorAction(float alarm1, float alarm2, float alarm3, double lowerTrim,
                                    double upperTrim, ushort password, uchar byte1, uchar byte2, float v1,
                                    float v2, float v3, float v4, float v5, float v6, float v7, float v8,
                                    float v9, float v10, float v11, float v12, float v13, float v14,
                                    float v15, float v16, double deltabar77, double deltabar76)
{
    if (!deviceChosen())
        return;
    bool raise = false;
    bool wrongPassword = false;
    {
        QMutexLocker lock(&m_recordMutex);
        HartDeviceRecord &r = *m_record;
        const HartDeviceRecord before = r;
        const MarkChanges marks{r, before};
        if (r.isModel(ModelDav20H) || r.isModel(ModelBeryl22) || r.isModel(ModelTorvel100) ||
            r.isModel(ModelDav10Sh) || r.isModel(ModelDav10H) || r.isModel(ModelWikaT32)) {
            const float alarms[3] = {alarm1, alarm2, alarm3};
            std::memcpy(&r.alarmCurrents, alarms, sizeof alarms);
            r.trimLowerValue = float(lowerTrim);
            r.trimUpperValue = float(upperTrim);
            raise = true;
        }
        if (r.isModel(ModelPx0612M3H)) {
            // The first byte the device reported is the low byte of the password.
            if (password == qFromLittleEndian(r.servicePassword)) {
                auto &b = r.inHouseCmd152Block;
                b.head[0] = byte1;
                b.head[1] = byte2;
                const float values[16] = {v1, v2,  v3,  v4,  v5,  v6,  v7,  v8,
                                          v9, v10, v11, v12, v13, v14, v15, v16};
                std::memcpy(&b.values, values, sizeof values);
                raise = true;
            } else {
                wrongPassword = true;
            }
        }
        if (r.isModel(ModelEja)) {
            r.ejaBlock.code = byte2;
            r.ejaBlock.values[1] = float(lowerTrim);
            r.ejaBlock.values[0] = float(upperTrim);
            raise = true;
        }
        if (r.isModel(ModelDeltabarS)) {
            r.deltabarValue77 = float(deltabar77);
            r.deltabarValue76 = float(deltabar76);
            raise = true;
        }
    }
    if (wrongPassword)
        EngineReports::showMessageBox(QStringLiteral("Неверный пароль!"), QStringLiteral("Пароль неверен!"));
    if (raise)
        raiseRequest(flag_WriteSensor);
}

void HartHandler::WriteAction(QByteArray tag, uchar day, uchar month, uchar year, QByteArray descriptor,
                              QByteArray message, QString longTag, uchar responsePreambles)
{
    // HART long tags are ISO Latin-1 (the page refuses what Latin-1 cannot carry).
    const QByteArray local = longTag.toLatin1();
    {
        QMutexLocker lock(&m_recordMutex);
        HartDeviceRecord &r = *m_record;
        const HartDeviceRecord before = r;
        const MarkChanges marks{r, before};
        keepOrCopyPacked(r.tag, int(sizeof r.tag), r.given(RECORD_FIELD(tag)), tag);
        r.date[0] = day;
        r.date[1] = month;
        r.date[2] = year;
        keepOrCopyPacked(r.descriptor, int(sizeof r.descriptor), r.given(RECORD_FIELD(descriptor)),
                         descriptor);
        keepOrCopyPacked(r.message, int(sizeof r.message), r.given(RECORD_FIELD(message)), message);
        // The page shows the long tag without its trailing spaces and zero bytes: the
        // same text is no change.
        auto trimmed = [](QByteArray text) {
            while (!text.isEmpty() && (text.endsWith(' ') || text.endsWith('\0')))
                text.chop(1);
            return text;
        };
        if (trimmed(local) !=
            trimmed(QByteArray(reinterpret_cast<const char *>(r.longTag), sizeof r.longTag)))
            copyToField(r.longTag, local, ' ');
        r.responsePreambles = responsePreambles;
    }
    raiseRequest(flag_Write);
}

} // namespace NavuHart

#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartHandler.h"

#include <QMutexLocker>

// Read-back slots (GUI thread): record fields into the pages' signals, no traffic.
namespace NavuHart {

void HartHandler::ReadAction()
{
    if (!deviceChosen())
        return;
    HartDeviceRecord r;
    {
        QMutexLocker lock(&m_recordMutex);
        r = *m_record;
    }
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
    HartDeviceRecord r;
    {
        QMutexLocker lock(&m_recordMutex);
        r = *m_record;
    }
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
    HartDeviceRecord r;
    {
        QMutexLocker lock(&m_recordMutex);
        r = *m_record;
    }
    const auto &c = r.inHouseCmd129Block;
    const auto &v = r.veyaCmd136Block;
    const auto &s1 = r.dav30mSet1;
    const auto &s2 = r.dav30mSet2;
    uchar outputType = r.outputIsCurrent;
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

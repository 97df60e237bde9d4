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

} // namespace NavuHart

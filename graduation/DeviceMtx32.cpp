/*
 * Translates between the meter's register images and sensor records, and passes state on to the
 * two tables. After a read, updateModels() decodes the id and coefficient images and queues the
 * records to the data table; for a write, tableRows() supplies records and writeSensors() encodes
 * them back into the images. Calls from the worker to the tables are queued, so the worker does
 * not wait for them.
 */
#include "graduation/DeviceMtx32.h"

#include "framework/ConfiguratorBackend.h"
#include "graduation/ModelMtxData.h"
#include "graduation/ModelMtxInfo.h"

#include <QMetaObject>

#include <cmath>
#include <cstring>
#include <limits>

DeviceMtx32::DeviceMtx32(QObject *parent) : QObject(parent)
{
    // Registered by name so that the records can be an argument of queued signals.
    qRegisterMetaType<MtxSensorRecords>("MtxSensorRecords");
    m_infoModel = new ModelMtxInfo(this, this);
    m_dataModel = new ModelMtxData(this, this);
}

int DeviceMtx32::sensorCount() const
{
    // The cap keeps readSensors() inside its fixed arrays: an uncapped 255 would ask for 765 id
    // registers where the block has 96.
    return qMin(int(m_countBlock.data(0)), MaxSensors);
}

bool DeviceMtx32::isIdentified() const
{
    return m_infoBlock.data(0) == TypeMtx;
}

void DeviceMtx32::setConnected(bool on)
{
    // exchange() hands back the old state in the same atomic step, so reporting an unchanged state
    // does nothing and does not wipe the written marks again.
    if (m_connected.exchange(on) == on)
        return;
    ModelMtxInfo *info = m_infoModel;
    // The model is the context object: the lambda runs in its thread, and Qt drops the call if the
    // model is destroyed first.
    QMetaObject::invokeMethod(
        info, [info] { info->stateChanged(); }, Qt::QueuedConnection);
    // What was written went to the meter of the last link: a new link, even to a
    // meter holding the same sensors, starts with nothing marked as written.
    if (on) {
        ModelMtxData *data = m_dataModel;
        QMetaObject::invokeMethod(
            data, [data] { data->forgetApplied(); }, Qt::QueuedConnection);
    }
}

void DeviceMtx32::markWriteFailed()
{
    ModelMtxData *data = m_dataModel;
    QMetaObject::invokeMethod(
        data, [data] { data->markWriteFailed(); }, Qt::QueuedConnection);
}

void DeviceMtx32::setWriteLock(bool locked)
{
    m_unlockBlock.setData(0, locked ? 0 : m_unlockValue.load());
}

void DeviceMtx32::exchangeSettings(ConfiguratorBackend *backend)
{
    const QString key = QStringLiteral("prMtxUnlock");
    if (backend->writing) {
        backend->saveValue(key, QString::number(m_unlockValue.load()));
        return;
    }
    // A missing or unusable entry keeps the value (0 would lock the write for
    // good); an unusable one is named to the store.
    QString text;
    backend->loadValue(key, text);
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // The upper limit guards the cast, which would turn 65536 into 0. An empty text counts as a
    // missing entry and is not reported.
    if (ok && value > 0 && value <= 0xFFFF)
        m_unlockValue.store(quint16(value));
    else if (!text.isEmpty())
        backend->noteUnread(key, text, tr("не целое число от 1 до 65535"));
}

quint64 DeviceMtx32::decodeId(quint16 r0, quint16 r1, quint16 r2)
{
    // Each register's two bytes exchanged, the first register most significant.
    auto swap = [](quint16 v) { return quint64(quint16((v << 8) | (v >> 8))); };
    // Registers 0x0201, 0x0403, 0x0605 give 0x010203040506. The lambda returns 64 bits because a
    // shift by 32 is undefined on a 32-bit value.
    return swap(r0) << 32 | swap(r1) << 16 | swap(r2);
}

void DeviceMtx32::encodeId(quint64 id, quint16 out[3])
{
    for (int k = 0; k < 3; ++k) {
        // Shifts of 32, 16 and 0 take the id from the top down, the reverse of decodeId(). Bits
        // above the 48th are not sent.
        const quint16 v = quint16((id >> (32 - 16 * k)) & 0xFFFF);
        out[k] = quint16((v << 8) | (v >> 8));
    }
}

float DeviceMtx32::decodeFloat(quint16 high, quint16 low)
{
    // The high word comes first: 0x3F80 and 0x0000 make 1.0. memcpy reinterprets the bits without
    // breaking the aliasing rules.
    const quint32 bits = quint32(high) << 16 | low;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void DeviceMtx32::encodeFloat(float value, quint16 out[2])
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    out[0] = quint16(bits >> 16);
    out[1] = quint16(bits & 0xFFFF);
}

MtxSensorRecords DeviceMtx32::readSensors() const
{
    MtxSensorRecords records;
    const int n = sensorCount();
    quint16 ids[3 * MaxSensors];
    quint16 coeffs[6 * MaxSensors];
    // If either copy fails the list is returned empty, so ids are never paired with coefficients
    // that were not read.
    if (!m_idBlock.copyTo(0, 3 * n, ids) || !m_coeffBlock.copyTo(0, 6 * n, coeffs))
        return records;
    records.reserve(n);
    // A sensor takes 3 id registers and 6 coefficient registers: index 1 uses ids 3 to 5 and
    // coefficients 6 to 11.
    for (int i = 0; i < n; ++i) {
        MtxSensorRecord r;
        r.id = decodeId(ids[3 * i], ids[3 * i + 1], ids[3 * i + 2]);
        r.a = decodeFloat(coeffs[6 * i], coeffs[6 * i + 1]);
        r.b = decodeFloat(coeffs[6 * i + 2], coeffs[6 * i + 3]);
        r.c = decodeFloat(coeffs[6 * i + 4], coeffs[6 * i + 5]);
        records.append(r);
    }
    return records;
}

// Fills only the images. Records beyond 32 are ignored, and slots behind the last record keep
// their former content.
void DeviceMtx32::writeSensors(const MtxSensorRecords &records)
{
    const int n = qMin(records.size(), MaxSensors);
    for (int i = 0; i < n; ++i) {
        const MtxSensorRecord &r = records.at(i);
        quint16 id[3];
        encodeId(r.id, id);
        m_idBlock.copyFrom(3 * i, 3, id);
        quint16 coeffs[6];
        encodeFloat(r.a, coeffs);
        encodeFloat(r.b, coeffs + 2);
        encodeFloat(r.c, coeffs + 4);
        m_coeffBlock.copyFrom(6 * i, 6, coeffs);
    }
}

void DeviceMtx32::updateModels(bool writeReadBack)
{
    // Called by the worker: the tables change in their own thread.
    ModelMtxInfo *info = m_infoModel;
    QMetaObject::invokeMethod(
        info, [info] { info->refresh(); }, Qt::QueuedConnection);
    ModelMtxData *data = m_dataModel;
    // Decoded now, in the calling thread, and captured by value, so the table receives this state
    // even if the images change before the queued call runs.
    const MtxSensorRecords records = readSensors();
    const ModelMtxData::Marks marks = writeReadBack ? ModelMtxData::KeepMarks : ModelMtxData::ClearMarks;
    QMetaObject::invokeMethod(
        data, [data, records, marks] { data->loadRecords(records, marks); }, Qt::QueuedConnection);
}

MtxSensorRecords DeviceMtx32::tableRows() const
{
    return m_dataModel->rowsToWrite();
}

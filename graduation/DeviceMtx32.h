#pragma once

#include "Source/Protocols/Modbus/RegisterBlock.h"
#include "graduation/MtxSensorRecord.h"

#include <QObject>

#include <atomic>

class ConfiguratorBackend;
class ModelMtxData;
class ModelMtxInfo;

// The MTX 32-channel 1-Wire meter: its register images, the conversions
// between registers and sensor ids and floats, and the two tables that show
// it. The images belong to the meter's worker; the tables live in the GUI
// thread and receive what a read brought queued.
class DeviceMtx32 : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 TypeMtx = 117;
    static constexpr quint16 CountNotReady = 255;
    static constexpr int MaxSensors = 32;
    // The value of the unlock register that opens the coefficient write,
    // unless the settings give another.
    static constexpr quint16 DefaultUnlockValue = 0x4D54;

    explicit DeviceMtx32(QObject *parent = nullptr);

    // Register 2351, capped at 32 (the not-ready 255 also gives 32).
    int sensorCount() const;
    // Register 1024 is the meter's type.
    bool isIdentified() const;
    // The unlock image: 0 when locked, else the unlock value (the write action sends it).
    void setWriteLock(bool locked);
    quint16 unlockValue() const { return m_unlockValue.load(); }
    void setUnlockValue(quint16 value) { m_unlockValue.store(value); }
    // Hands the unlock value to the store as "prMtxUnlock" (inside an open group).
    void exchangeSettings(ConfiguratorBackend *backend);

    MtxSensorRecords readSensors() const;
    void writeSensors(const MtxSensorRecords &records);

    // Hands the images' content to the two tables (queued to their thread); a
    // write's read-back keeps the rows' written marks, a plain read clears them.
    void updateModels(bool writeReadBack = false);
    // The coefficient table's rows as last changed (any thread).
    MtxSensorRecords tableRows() const;

    // Conversions of one id (three registers) and one float (two registers).
    static quint64 decodeId(quint16 r0, quint16 r1, quint16 r2);
    static void encodeId(quint64 id, quint16 out[3]);
    static float decodeFloat(quint16 high, quint16 low);
    static void encodeFloat(float value, quint16 out[2]);

    RegisterBlock *infoBlock() { return &m_infoBlock; }
    RegisterBlock *block1048() { return &m_block1048; }
    RegisterBlock *block1050() { return &m_block1050; }
    RegisterBlock *countBlock() { return &m_countBlock; }
    RegisterBlock *unlockBlock() { return &m_unlockBlock; }
    RegisterBlock *idBlock() { return &m_idBlock; }
    RegisterBlock *coeffBlock() { return &m_coeffBlock; }
    const RegisterBlock *infoBlock() const { return &m_infoBlock; }

    bool connected() const { return m_connected.load(); }
    // Set by the worker at each connect and disconnect; the state row follows (queued).
    void setConnected(bool on);
    // After a failed write the meter may hold the old, the new or part of the
    // sent coefficients: the table shows the rows it changed as unknown (queued).
    void markWriteFailed();
    ModelMtxInfo *infoModel() const { return m_infoModel; }
    ModelMtxData *dataModel() const { return m_dataModel; }

private:
    RegisterBlock m_infoBlock{1024, 9, RegisterBlock::Holding};
    RegisterBlock m_block1048{1048, 1, RegisterBlock::Holding};
    RegisterBlock m_block1050{1050, 1, RegisterBlock::Holding};
    RegisterBlock m_countBlock{2351, 1, RegisterBlock::Holding};
    RegisterBlock m_unlockBlock{2352, 1, RegisterBlock::Holding};
    RegisterBlock m_idBlock{2400, 96, RegisterBlock::Holding};
    RegisterBlock m_coeffBlock{2500, 301, RegisterBlock::Holding};
    std::atomic<bool> m_connected{false};
    std::atomic<quint16> m_unlockValue{DefaultUnlockValue};
    ModelMtxInfo *m_infoModel = nullptr;
    ModelMtxData *m_dataModel = nullptr;
};

#pragma once

#include "Source/Protocols/Modbus/ModbusControl.h"
#include "framework/HParameter.h"
#include "graduation/MtxSensorRecord.h"

#include <QList>
#include <QMutex>
#include <QSet>

#include <atomic>

class DeviceMtx32;

// Worker of the MTX meter on a Modbus RTU link of its own: connects,
// disconnects, reads the sensors and writes their coefficients, one action at
// a time in its own thread, and reports each with signalActionFinished.
class MtxHandler : public ModbusControl {
    Q_OBJECT

public:
    enum enumActions { idle = 0, connect = 1, disconnect = 2, read = 3, write = 4 };
    Q_ENUM(enumActions)

    explicit MtxHandler(QObject *parent = nullptr);
    ~MtxHandler() override;

    void setDevice(DeviceMtx32 *device);
    DeviceMtx32 *device() const { return m_device.load(); }

    ParameterEnum *port() const { return m_port; }
    ParameterInt *address() const { return m_address; }

    // Every serial port (and the ports the user named), the calibrator's too;
    // a port chosen by name stays chosen while it is absent (Settings::settlePort).
    void updatePorts();
    // False after "Порт не выбран!" when the chosen port is not listed.
    bool isPortSelected();
    // Requests an action (GUI thread); false when an earlier chain does not end in time.
    bool startAction(int act);

    // Results of a write beyond the link's own: the meter holds other sensors than the
    // rows being written, or one id in several slots (nothing written), or its
    // read-back differs from what was sent.
    enum WriteResult { resultSensorsChanged = 10, resultReadBackDiffers = 11, resultRepeatedId = 12 };
    // The slots behind the last such result: "слот N: <serial>" each, or
    // "<serial> (слоты N, M)" for a repeated id (GUI thread).
    QStringList writeMismatch() const;
    // A write stopped after its unlock and no lock was answered since: the meter
    // may accept any write until the next connect to it locks it again.
    bool mayBeUnlocked() const { return m_mayBeUnlocked.load(); }
    // The file that keeps, one a line, the serials of meters a write may have left
    // open, so that the next connect to each locks it, also after a restart or a
    // crash (the serial is kept before the unlock is sent). Set before start.
    void setUnlockedList(const QString &path);
    // The last write's open meter is in that file (else only this run knows it).
    bool unlockedKept() const { return m_unlockedKept.load(); }
    // The last write sent every coefficient and the meter closed the write
    // again: only its read-back may be missing.
    bool sentWhole() const { return m_sentWhole.load(); }

    // Why the last connect failed.
    enum ConnectFailure {
        NoFailure = 0,
        PortNotOpened = 1,
        NoAnswer = 2,
        NotMeter = 3,
        PortBusy = 4,
        NotLocked = 5
    };
    int connectFailure() const { return m_connectFailure.load(); }

signals:
    void signalActionFinished(int act, int result);

public slots:
    void onStopPressed();

protected:
    void deviceLoop() override;

private:
    void executeAction(int act);
    bool handleConnectProcess(bool connect);
    bool waitReady();
    // A write's read-back keeps the rows' written marks; a plain read clears them.
    bool readSensors(bool writeReadBack);
    bool writeSensors();
    // The sensors and coefficients the meter holds now, slot by slot, read into images of their own.
    bool readHeld(MtxSensorRecords *held);
    // "<serial> (слоты N, M)" for each id held in more than one slot.
    static QStringList repeatedIds(const MtxSensorRecords &held);
    void setWriteMismatch(const QStringList &list);
    // Writes 0 into the unlock register, also after a failed or stopped write.
    void relock();
    void noteUnlocked(bool unlocked);
    // The serials in the file; false when it is there but cannot be read.
    bool readUnlockedList(QSet<quint32> *serials) const;
    bool writeUnlockedList(const QSet<quint32> &serials) const;
    void fail();

    ParameterEnum *m_port = nullptr;
    ParameterInt *m_address = nullptr;
    bool lockShown = false;
    std::atomic<DeviceMtx32 *> m_device{nullptr};
    std::atomic<int> currentAction{0};
    std::atomic<int> nextAction{0};
    std::atomic<int> m_connectFailure{NoFailure};
    std::atomic<bool> m_mayBeUnlocked{false};
    std::atomic<bool> m_unlockedKept{false};
    std::atomic<bool> m_sentWhole{false};
    QString m_unlockedList;          // set before start, read by the worker
    QSet<quint32> m_unlockedSerials; // worker: meters this run may have left open
    QList<EnumItem> ports;
    QMutex actionMutex;
    mutable QMutex mismatchMutex;
    QStringList m_writeMismatch;
};

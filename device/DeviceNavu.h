#pragma once

#include "Source/Protocols/Modbus/RegisterBlock.h"

#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>

// Register image of the connected calibrator: its 34 register blocks, the
// connection state and a few values derived from the registers.
class DeviceNavu : public QObject {
    Q_OBJECT

public:
    explicit DeviceNavu(QObject *parent = nullptr);
    ~DeviceNavu() override;

    // The process-wide register map (created once by the main window).
    static void create(QObject *parent = nullptr);
    static DeviceNavu *instance();

    void setConnected(bool state);
    bool isConnected() const { return m_connected.load(); }
    // Whether the connected calibrator answers the poll: false once a poll has
    // failed (the live values in the image are then old), true again with the
    // next answer and with every change of the connection.
    void setAnswering(bool answering);
    bool isAnswering() const { return m_answering.load(); }
    // Whether the live values in the image are those of the last poll and no
    // request went unanswered since: false from the first unanswered request
    // or failed poll until a whole poll is answered again (an action answered
    // meanwhile makes the calibrator answering, not its old values current).
    void setLiveCurrent(bool current);
    bool isLiveCurrent() const { return m_liveCurrent.load(); }
    // Whether another program polls the calibrator too (it moved the external
    // sensor chooser under a poll); once seen, it stays until the program ends.
    void setSharedPolling(bool shared);
    bool isSharedPolling() const { return m_sharedPolling.load(); }

    quint16 mode() const { return blockMode.data(0); }
    // Order index (register 59) when it is 0 or 1, else 0.
    quint16 orderIndex() const;

    void updateExternalSensorCounts();
    uchar externalCountA() const { return m_externalCountA.load(); }
    uchar externalCountB() const { return m_externalCountB.load(); }
    uchar externalSensorCount() const { return qMax(externalCountA(), externalCountB()); }

    int temperaturePointIndex() const { return m_temperaturePointIndex.load(); }
    void setTemperaturePointIndex(int k) { m_temperaturePointIndex.store(k); }

    // Ranges written by the selective calibration write and then discarded.
    void appendPendingWrite(const RegisterRange &range);
    QList<RegisterRange> takePendingWrites();
    int pendingWriteCount() const;

    // The blocks, in the calibrator's register map order.
    RegisterBlock blockMode;               // I0: working mode
    RegisterBlock blockIdentity;           // I1..10: identity text
    RegisterBlock blockDateTime;           // H13..16: clock
    RegisterBlock blockInfo;               // I16..59: device information
    RegisterBlock blockLive;               // I80..136: live values
    RegisterBlock blockExternal;           // I144..154: external sensors
    RegisterBlock blockMeasureSettings;    // H48..64
    RegisterBlock blockChannelSettings;    // H80..138
    RegisterBlock blockCommand;            // H0: command register
    RegisterBlock blockBusy;               // H1: busy register
    RegisterBlock blockSettings;           // H17..26: device settings
    RegisterBlock blockCalibration;        // H336..434
    RegisterBlock blockCalibrationControl; // H435
    RegisterBlock blockCoefficients;       // H436..559
    RegisterBlock blockSettings2;          // H768..821: device settings 2
    RegisterBlock blockChannelConfig1;     // H1264..1267
    RegisterBlock blockChannelConfig2;     // H1281..1372
    RegisterBlock blockChannelConfig3;     // H1373..1416
    RegisterBlock blockChannelConfig4;     // H1417..1420
    RegisterBlock blockNameList1;          // H1421..1438: sensor names
    RegisterBlock blockTcExp;              // H1440..1485: user thermocouple tables
    RegisterBlock blockNameList2;          // H1486..1517: user unit captions
    RegisterBlock blockCounterState;       // H1518
    RegisterBlock blockHartRequest;        // H1536..2047
    RegisterBlock blockHartAnswerHeader;   // H1536..1538
    RegisterBlock blockHartAnswer;         // H1538..2048
    RegisterBlock blockHartRequestLength;  // H2048
    RegisterBlock blockArchiveCount;       // H2304..2305
    RegisterBlock blockArchiveIndex;       // H2306..2307
    RegisterBlock blockArchiveOffset;      // H2308..2309
    RegisterBlock blockArchiveSize;        // H2310..2311
    RegisterBlock blockArchiveName;        // H2312..2332
    RegisterBlock blockArchiveData;        // H2336..2461
    RegisterBlock blockVerification;       // H2561..2664

    static constexpr int BlockCount = 34;
    // The blocks in the order above (0..33).
    RegisterBlock *block(int n);

signals:
    void signalConnectionChanged(bool state);
    void signalAnsweringChanged(bool answering);
    void signalLiveCurrentChanged(bool current);
    void signalSharedPollingChanged(bool shared);

private:
    std::atomic<int> m_temperaturePointIndex{0};
    QList<RegisterRange> m_pendingWrites;
    mutable QMutex m_pendingLock;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_answering{true};
    std::atomic<bool> m_liveCurrent{true};
    std::atomic<bool> m_sharedPolling{false};
    std::atomic<uchar> m_externalCountA{0};
    std::atomic<uchar> m_externalCountB{0};
};

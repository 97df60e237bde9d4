#pragma once

#include "Source/Protocols/Modbus/ExternalDeviceHandler.h"
#include "graduation/GrRecord.h"
#include "graduation/SensorPick.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

class DeviceMtx32;
class ScreenLocker;

// Worker of the graduation records: matches sensors with their records in a
// thread of its own while an overlay locks the main window. Every record is
// read in the GUI thread (a blocking queued request), and every change of a
// model is made there too.
class DatabaseHandler : public ExternalDeviceHandler {
    Q_OBJECT

public:
    enum Action { actPick = 0, actAutoPick = 1, actApply = 2 };
    // Result of actApply when grad.db could not be read (already told): nothing applied.
    enum { ApplyReadFailed = 8 };

    explicit DatabaseHandler(QObject *parent = nullptr);
    ~DatabaseHandler() override;

    // Locks the overlay and runs the action once in a new thread.
    void startAction(int action);

    void setDevice(DeviceMtx32 *device) { m_device.store(device); }
    DeviceMtx32 *device() const { return m_device.load(); }
    int lastResult() const { return m_lastResult.load(); }
    // After an apply (GUI thread): the meter's sensors without a record, those
    // whose newest record holds coefficients the meter cannot take, those whose
    // newest record's coefficients are not the fit of its own points, those
    // whose newest record's points cannot be read ("serial (why)"), and those
    // whose record rests on fewer points than planned ("serial — how").
    QStringList missingSerials() const { return m_missingSerials; }
    QStringList unusableSerials() const { return m_unusableSerials; }
    QStringList otherFitSerials() const { return m_otherFitSerials; }
    QStringList noPointsSerials() const { return m_noPointsSerials; }
    QStringList noPointsReasons() const { return m_noPointsReasons; }
    QStringList thinFits() const { return m_thinFits; }
    // Puts the coefficients an apply found into the meter's rows, to be
    // written (GUI thread, once the user agreed); false when there are none.
    bool takeFound();
    qint64 readCount() const { return m_readCount; }
    ScreenLocker *locker() const { return m_locker; }

    // The pick's tolerance a, b and K and the number of sensors it ends with;
    // taken from the record table's pick parameters at each start when it exists.
    struct PickParameters {
        double a = 1;
        double b = 0;
        double k = 1;
        int count = 5;
    };
    void setPickParameters(const PickParameters &p) { m_pick = p; }
    PickParameters pickParameters() const { return m_pick; }

signals:
    void signalActionFinish(uchar key, uchar result);
    void signalSendProgress(int key);
    void signalReadData(QString txtSerial);
    void signalSelectRow(int key);

public slots:
    void onFinished();
    void onResize();
    void onHandleRead(QString txtSerial);

protected:
    void deviceLoop() override;

private:
    uchar applyCoefficients();
    uchar pickSensors();
    uchar autoPickSensors();
    // Read request: the newest record of the serial into readBuffer.
    bool readRequest(const QString &serial);
    // Runs work in the GUI thread and waits for it.
    void inGuiThread(const std::function<void()> &work);

    std::atomic<int> m_action{0};
    std::atomic<int> m_lastResult{0};
    ScreenLocker *m_locker = nullptr;
    std::atomic<DeviceMtx32 *> m_device{nullptr};
    qint64 m_readCount = 0;
    GrRecord reference;
    GrRecord readBuffer;
    bool readFound = false;
    bool readFailed = false; // the file could not be read (busy or damaged)
    PickParameters m_pick;
    QStringList m_missingSerials;
    QStringList m_unusableSerials;
    QStringList m_otherFitSerials;
    QStringList m_noPointsSerials;
    QStringList m_noPointsReasons;
    QStringList m_thinFits;
    // What the last apply found: the meter's serials, slot by slot, and the
    // record of each (found[i] false: the slot keeps what the meter holds).
    QStringList m_foundSerials;
    QVector<GrRecord> m_foundRecords;
    QVector<bool> m_found;
};

#pragma once

#include "Source/Protocols/Modbus/ExternalDeviceHandler.h"
#include "calibration/CalibRecord.h"

#include <QString>

class ModelDatabaseCalibDataTable;
class ModelDatabaseCalibList;
class ScreenLocker;

// The calibration database page's helper: selects the connected calibrator's serial in
// the list, and reads a serial's newest record for a worker through a blocking request.
class DatabaseCalibHandler : public ExternalDeviceHandler {
    Q_OBJECT
public:
    explicit DatabaseCalibHandler(QObject *parent);
    ~DatabaseCalibHandler() override;

    void selectConnectedSerial();
    bool lastReadResult() const { return m_lastResult; }
    const CalibRecord &lastRecord() const { return m_records[1]; }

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
    ScreenLocker *m_locker = nullptr;
    quint64 m_readCount = 0;
    ModelDatabaseCalibList *m_list = nullptr;
    ModelDatabaseCalibDataTable *m_table = nullptr;
    CalibRecord m_records[2];
    bool m_lastResult = false;
};

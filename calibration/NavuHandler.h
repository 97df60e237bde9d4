#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class DeviceNavu;
class FlukeHandler;
class ModbusHandler;
class ModelControl;

// How the auxiliary calibrator is reached: mode 0 Modbus TCP, else Modbus RTU.
struct NavuLinkSettings {
    int mode = 1;
    QString portName;
    QString tcpAddress = QStringLiteral("192.168.0.4");
    int tcpPort = 502; // the workstation's own Modbus TCP port unless set
};

// The auxiliary NAVU-7700 of the calibration rig, as a source (current,
// voltage, resistance) or as a reference meter. It owns a calibrator link of
// its own: a driver with its worker thread, a register image and a channel
// model over it, built at the first operation. Every call comes from the
// calibration worker thread; every failure is false and leaves the link. The
// channel model lives in the GUI thread: the worker hands its changes over
// and waits for them.
class NavuHandler : public QObject {
    Q_OBJECT

public:
    explicit NavuHandler(FlukeHandler *settings, QObject *parent = nullptr);
    // Stops the driver's worker and waits for it before anything is freed.
    ~NavuHandler() override;

    // The link of the next ensureLink (the controller copies its settings here).
    void setLinkSettings(const NavuLinkSettings &link);
    NavuLinkSettings linkSettings() const { return link; }

    // Waits end early and fail when *stop turns true (the controller's stop flag).
    void setStopFlag(const std::atomic<bool> *stop) { stopFlag = stop; }

    // Kind 1 current (mA), 2 millivolts, 3 volts, 5 resistance (Ω); others fail.
    bool setValue(double value, uchar kind);
    bool reproduce(double value, uchar signal);
    bool reset();
    bool prepareMeasurement(uchar signal);
    // A fresh reading of the main measured value: the first that differs from
    // the one held on entry, or after 60 s the one held then. False when the
    // unit is not connected, a read fails or the value is no number.
    bool readNewValue(double *value);

    bool performAction(int action);
    bool waitIdle();

    FlukeHandler *settingsOwner() const { return settings; }
    ModbusHandler *driver() const { return modbus; }
    DeviceNavu *image() const { return device; }
    ModelControl *model() const { return control; }

private:
    bool ensureLink();
    // Runs `work` on the channel model in the model's thread and waits for it;
    // false when it could not run (stop, time-out). `work` must capture no
    // more than the model and values: it may run after the worker gave up.
    bool withModel(const std::function<void(ModelControl *)> &work);
    bool opening();
    bool pause(int ms);
    bool stopped() const { return stopFlag && stopFlag->load(); }

    FlukeHandler *settings = nullptr;
    ModbusHandler *modbus = nullptr;
    DeviceNavu *device = nullptr;
    ModelControl *control = nullptr;
    NavuLinkSettings link;
    const std::atomic<bool> *stopFlag = nullptr;
    // The last action the driver reported and its result (written by its worker).
    std::atomic<int> finishedAction{-1};
    std::atomic<int> finishedResult{0};
};

/*
 * Drives an auxiliary calibrator through a Modbus driver with blocking calls that may run in a
 * worker thread. The first call that needs the link builds the driver, the device image and the
 * channel model; reproducing, resetting and preparing a measurement then each start with
 * opening(), which connects and stops the unit. A typical step changes the model in its own thread
 * through withModel(), and performAction() has the driver carry out the transfer and waits for it.
 * The waits give up early once stopped() is true. prepareMeasurement() comes before
 * readNewValue(), which picks its reading by the signal set in the model.
 */
#include "calibration/NavuHandler.h"

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "framework/HParameter.h"
#include "framework/Settings.h"
#include "framework/Timing.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include <memory>
#include <mutex>

#include <cmath>
#include <limits>

// The port from the program settings is only a default: setLinkSettings() replaces the whole link
// structure, its port included.
NavuHandler::NavuHandler(FlukeHandler *settings, QObject *parent) : QObject(parent), settings(settings)
{
    if (Settings *s = Settings::instance())
        link.tcpPort = s->prModbusTcpPort->value();
}

NavuHandler::~NavuHandler()
{
    // The driver first: its worker reports into this object until it has ended.
    delete modbus;
    modbus = nullptr;
    if (control) {
        // Freed in its own thread, after any change still queued there.
        if (QThread::currentThread() == control->thread())
            delete control;
        else
            control->deleteLater();
        control = nullptr;
    }
    delete device;
    device = nullptr;
}

// Takes effect only before ensureLink() has succeeded: from then on a driver exists and link is
// not looked at again.
void NavuHandler::setLinkSettings(const NavuLinkSettings &value)
{
    link = value;
}

// Sleeps in steps of 10 so that a stop is noticed during a long wait. The check after the loop
// catches a stop that came in the last step, and makes a wait of 0 a plain test for it.
bool NavuHandler::pause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    const int limit = Timing::ms(ms);
    while (timer.elapsed() < limit) {
        if (stopped())
            return false;
        Timing::sleep(10);
    }
    return !stopped();
}

// Builds the link once and returns true at once when it exists. True means the driver was started,
// not that the unit answers; opening() finds that out.
bool NavuHandler::ensureLink()
{
    if (modbus)
        return true;
    modbus = new ModbusHandler(this);
    device = new DeviceNavu(this);
    // The model goes to the GUI thread, where models change; the image is
    // guarded by its own locks and serves both threads.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        // A QObject must live in the thread of its parent, so this object can own the model only
        // here, where no hand-over is needed.
        control = new ModelControl(device, this);
    } else {
        // The hand-over is given up under its lock, so a model is never made over
        // an image the worker has already freed.
        struct Handover {
            std::mutex lock;
            ModelControl *made = nullptr;
            bool abandoned = false;
        };
        auto handover = std::make_shared<Handover>();
        DeviceNavu *image = device;
        QMetaObject::invokeMethod(
            app,
            [handover, image, app] {
                std::lock_guard<std::mutex> guard(handover->lock);
                if (handover->abandoned)
                    return;
                // Owned by the application until the handler takes it.
                handover->made = new ModelControl(image, app);
            },
            Qt::QueuedConnection);
        QElapsedTimer timer;
        timer.start();
        const int limit = Timing::linkMs(30000);
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(handover->lock);
                // A model already made is taken even when the stop or the time limit is reached in
                // the same pass, so it is not left without a user.
                if (handover->made || stopped() || timer.elapsed() >= limit) {
                    control = handover->made;
                    handover->abandoned = !control;
                    break;
                }
            }
            Timing::sleep(10);
        }
        // Everything is taken down again, because a remaining driver would make the next call
        // report a complete link without a model.
        if (!control) {
            delete modbus;
            modbus = nullptr;
            delete device;
            device = nullptr;
            return false;
        }
    }
    modbus->setDevice(device);
    // The direct connection runs the lambda in the emitting thread. A queued one would need this
    // object's event loop, which is blocked while performAction() waits.
    connect(
        modbus, &ModbusHandler::signalActionFinished, this,
        [this](int action, int result) {
            // The result is stored before the action, so whoever sees the new action number also
            // finds the result belonging to it.
            finishedResult.store(result);
            finishedAction.store(action);
        },
        Qt::DirectConnection);
    modbus->setMode(link.mode == 0 ? 0 : 1);
    modbus->setSlaveId(1);
    // Mode 0 is TCP; every other value is the serial line with fixed 115200 baud, 8 data bits, no
    // parity and 1 stop bit.
    if (link.mode != 0) {
        ModbusRtuSettings rtu;
        rtu.portName = link.portName;
        rtu.baudRate = 115200;
        rtu.parity = 'N';
        rtu.dataBits = 8;
        rtu.stopBits = 1;
        modbus->setRtuSettings(rtu);
    } else {
        ModbusTcpSettings tcp;
        tcp.address = link.tcpAddress;
        tcp.port = link.tcpPort;
        modbus->setTcpSettings(tcp);
    }
    modbus->start();
    return true;
}

// Runs work in the model's thread and returns once it is done. False means that work did not run
// and will not run later.
bool NavuHandler::withModel(const std::function<void(ModelControl *)> &work)
{
    if (!control)
        return false;
    if (QThread::currentThread() == control->thread()) {
        work(control);
        return true;
    }
    // A call given up by the worker never runs later: its work may refer to the
    // worker's locals.
    struct Call {
        std::mutex lock;
        bool done = false;
        bool abandoned = false;
    };
    auto call = std::make_shared<Call>();
    ModelControl *model = control;
    // Dropped by Qt when the model is gone before the GUI thread gets to it.
    QMetaObject::invokeMethod(
        model,
        [work, model, call] {
            // The lock is held while work runs, so the waiting thread cannot give up halfway
            // through; a long work can therefore stretch the wait beyond its limit.
            std::lock_guard<std::mutex> guard(call->lock);
            if (call->abandoned)
                return;
            work(model);
            call->done = true;
        },
        Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    const int limit = Timing::linkMs(30000);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(call->lock);
            if (call->done)
                return true;
            if (stopped() || timer.elapsed() >= limit) {
                call->abandoned = true;
                if (!stopped())
                    qDebug() << "NavuHandler: the channel model did not answer in time";
                return false;
            }
        }
        Timing::sleep(10);
    }
}

bool NavuHandler::waitIdle()
{
    if (!modbus)
        return false;
    QElapsedTimer timer;
    timer.start();
    // The driver may be waiting for its peer: a link time-out.
    const int limit = Timing::linkMs(30000);
    for (;;) {
        // Both are tested because a requested action may still be waiting its turn while none is
        // running.
        if (modbus->currentAction() == 0 && modbus->nextAction() == 0)
            return true;
        if (timer.elapsed() >= limit || stopped())
            return false;
        Timing::sleep(10);
    }
}

// True means only that the driver accepted the action and became idle again. Whether the action
// succeeded is told by finishedResult or by the state of the device.
bool NavuHandler::performAction(int action)
{
    if (!waitIdle()) {
        qDebug() << "NavuHandler: the driver stays busy before action" << action;
        return false;
    }
    if (!modbus->requestAction(action)) {
        qDebug() << "NavuHandler: the driver refused action" << action;
        return false;
    }
    if (!waitIdle()) {
        qDebug() << "NavuHandler: action" << action << "did not end in time";
        return false;
    }
    return true;
}

bool NavuHandler::opening()
{
    if (!ensureLink())
        return false;
    if (!pause(5000))
        return false;
    // The return value is ignored on purpose: the device's own connection state decides on the
    // next line.
    performAction(ModbusHandler::actConnect);
    if (!device->isConnected()) {
        qDebug() << "NavuHandler: the auxiliary calibrator is not connected";
        return false;
    }
    if (!performAction(ModbusHandler::actStop))
        return false;
    return pause(500);
}

bool NavuHandler::setValue(double value, uchar kind)
{
    switch (kind) {
    case 1:
        return reproduce(value, 6);
    case 2:
        return reproduce(value, 10);
    case 3:
        return reproduce(value, 8);
    case 5:
        // For example, 500.0 selects signal 2 and 500.1 selects signal 3. Other kinds, 4 among
        // them, fail before the link is touched.
        return reproduce(value, value <= 500.0 ? 2 : 3);
    default:
        return false;
    }
}

bool NavuHandler::reproduce(double value, uchar signal)
{
    if (!opening())
        return false;
    if (!withModel([](ModelControl *m) { m->loadAll(); }))
        return false;
    if (!performAction(ModbusHandler::actStop) || !pause(500))
        return false;
    // The output is started with 0, and the wanted value goes out only later together with its
    // signal, so an old value is not reproduced under the new settings.
    if (!withModel([](ModelControl *m) {
            m->chPrime()->prValueEmul->setValue(0);
            m->storeEmulValue();
        }))
        return false;
    if (!performAction(ModbusHandler::actEmulWriteValue) || !performAction(ModbusHandler::actEmulStart))
        return false;
    if (!withModel([value, signal](ModelControl *m) {
            SettingsChPrime *p = m->chPrime();
            p->prMode->setValue(0);
            p->prActive->setValue(1);
            p->pr24V->setValue(signal == 6 ? 1 : 0);
            p->prSignal->setValue(signal);
            // This model sets no interval for the reproduced value: its initial
            // range of ±1000 would clamp a resistance above 1000 Ω. The unit
            // keeps to its own limits.
            p->prValueEmul->setRange(std::numeric_limits<double>::lowest(),
                                     std::numeric_limits<double>::max());
            p->prValueEmul->setValue(value);
            m->choose(p->prValueEmul);
            m->storeAll();
        }))
        return false;
    return performAction(ModbusHandler::actEmulWriteSettings);
}

// Writes 0 before stopping, so the previous value does not remain set for the next start.
bool NavuHandler::reset()
{
    if (!opening())
        return false;
    if (!withModel([](ModelControl *m) {
            m->loadAll();
            m->chPrime()->prValueEmul->setValue(0);
            m->storeEmulValue();
        }))
        return false;
    if (!performAction(ModbusHandler::actEmulWriteValue) || !performAction(ModbusHandler::actStop))
        return false;
    return pause(1000);
}

// Measuring is started before the settings are written. The signal stored here also decides which
// entry readNewValue() reads.
bool NavuHandler::prepareMeasurement(uchar signal)
{
    if (!opening())
        return false;
    if (!withModel([](ModelControl *m) { m->loadAll(); }))
        return false;
    if (!performAction(ModbusHandler::actStop) || !pause(500))
        return false;
    if (!performAction(ModbusHandler::actMeasureStart))
        return false;
    if (!withModel([signal](ModelControl *m) {
            SettingsChPrime *p = m->chPrime();
            p->prMode->setValue(0);
            p->prActive->setValue(1);
            p->pr24V->setValue(0);
            p->prSignal->setValue(signal);
            p->prDisplayDecimals->setValue(5);
            m->chAux()->prDisplayDecimals->setValue(5);
            m->storeAll();
        }))
        return false;
    return performAction(ModbusHandler::actMeasureWriteSettings);
}

// Waits for a reading that differs from the one present at entry. A null value pointer is allowed:
// the wait and the result are the same, only the number is not handed out.
bool NavuHandler::readNewValue(double *value)
{
    if (!modbus) {
        // Without a prepared link there is nothing to read: connect first.
        if (!ensureLink())
            return false;
        performAction(ModbusHandler::actConnect);
    }
    if (!device->isConnected())
        return false;
    // Shared with the lambda, so the storage exists as long as the queued call does.
    auto signalCode = std::make_shared<std::atomic<int>>(0);
    if (!withModel([signalCode](ModelControl *m) { signalCode->store(m->chPrime()->prSignal->value()); }))
        return false;
    const int signal = signalCode->load();
    // Signals 6 and 7 use entry 2 of the live block, all others entry 12.
    const int index = (signal == 6 || signal == 7) ? 82 - 80 : 92 - 80;
    const double entry = device->blockLive.dataDouble(index);
    double last = entry;
    QElapsedTimer timer;
    timer.start();
    const int limit = Timing::ms(60000);
    for (;;) {
        // Reaching the limit is not a failure: a steady input gives the same number each time, so
        // the last finite reading is returned. Elapsed time is in whole milliseconds, so this is
        // true from the limit itself onwards.
        if (timer.elapsed() > limit - 1) {
            if (!std::isfinite(last))
                return false;
            if (value)
                *value = last;
            return true;
        }
        if (!pause(1000))
            return false;
        // Cleared so that the end of an earlier read cannot pass for the end of this one.
        finishedAction.store(-1);
        if (!performAction(ModbusHandler::actReadMeasureData))
            return false;
        if (finishedAction.load() != ModbusHandler::actReadMeasureData ||
            finishedResult.load() != ModbusControl::resultOk || !device->isConnected())
            return false;
        last = device->blockLive.dataDouble(index);
        // With 4.0 at entry, reads of 4.0, 4.0 and 4.1 return 4.1 on the third. NaN is tested
        // separately since it differs even from itself: a NaN at entry accepts the first finite
        // read, and a NaN read fails at once.
        if (last != entry || std::isnan(last) || std::isnan(entry)) {
            if (!std::isfinite(last))
                return false;
            if (value)
                *value = last;
            return true;
        }
    }
}

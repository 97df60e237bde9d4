#include "calibration/NavuHandler.h"

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "framework/HParameter.h"
#include "framework/Settings.h"
#include "framework/Timing.h"

#include <QElapsedTimer>

#include <cmath>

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
    delete control;
    control = nullptr;
    delete device;
    device = nullptr;
}

void NavuHandler::setLinkSettings(const NavuLinkSettings &value)
{
    link = value;
}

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

bool NavuHandler::ensureLink()
{
    if (modbus)
        return true;
    modbus = new ModbusHandler(this);
    device = new DeviceNavu(this);
    control = new ModelControl(device, this);
    modbus->setDevice(device);
    connect(
        modbus, &ModbusHandler::signalActionFinished, this,
        [this](int action, int result) {
            finishedResult.store(result);
            finishedAction.store(action);
        },
        Qt::DirectConnection);
    modbus->setMode(link.mode == 0 ? 0 : 1);
    modbus->setSlaveId(1);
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

bool NavuHandler::waitIdle()
{
    if (!modbus)
        return false;
    QElapsedTimer timer;
    timer.start();
    // The driver may be waiting for its peer: a link time-out.
    const int limit = Timing::linkMs(30000);
    for (;;) {
        if (modbus->currentAction() == 0 && modbus->nextAction() == 0)
            return true;
        if (timer.elapsed() >= limit || stopped())
            return false;
        Timing::sleep(10);
    }
}

bool NavuHandler::performAction(int action)
{
    if (!waitIdle())
        return false;
    if (!modbus->requestAction(action))
        return false;
    return waitIdle();
}

bool NavuHandler::opening()
{
    if (!ensureLink())
        return false;
    if (!pause(5000))
        return false;
    performAction(ModbusHandler::actConnect);
    if (!device->isConnected())
        return false;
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
        return reproduce(value, value <= 500.0 ? 2 : 3);
    default:
        return false;
    }
}

bool NavuHandler::reproduce(double value, uchar signal)
{
    if (!opening())
        return false;
    SettingsChPrime *m = control->chPrime();
    control->loadAll();
    if (!performAction(ModbusHandler::actStop) || !pause(500))
        return false;
    m->prValueEmul->setValue(0);
    control->storeEmulValue();
    if (!performAction(ModbusHandler::actEmulWriteValue) || !performAction(ModbusHandler::actEmulStart))
        return false;
    m->prMode->setValue(0);
    m->prValueEmul->setValue(value);
    m->prActive->setValue(1);
    m->pr24V->setValue(signal == 6 ? 1 : 0);
    m->prSignal->setValue(signal);
    control->storeAll();
    return performAction(ModbusHandler::actEmulWriteSettings);
}

bool NavuHandler::reset()
{
    if (!opening())
        return false;
    control->loadAll();
    control->chPrime()->prValueEmul->setValue(0);
    control->storeEmulValue();
    if (!performAction(ModbusHandler::actEmulWriteValue) || !performAction(ModbusHandler::actStop))
        return false;
    return pause(1000);
}

bool NavuHandler::prepareMeasurement(uchar signal)
{
    if (!opening())
        return false;
    control->loadAll();
    if (!performAction(ModbusHandler::actStop) || !pause(500))
        return false;
    if (!performAction(ModbusHandler::actMeasureStart))
        return false;
    SettingsChPrime *m = control->chPrime();
    m->prMode->setValue(0);
    m->prActive->setValue(1);
    m->pr24V->setValue(0);
    m->prSignal->setValue(signal);
    m->prDisplayDecimals->setValue(5);
    control->chAux()->prDisplayDecimals->setValue(5);
    control->storeAll();
    return performAction(ModbusHandler::actMeasureWriteSettings);
}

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
    const int signal = control->chPrime()->prSignal->value();
    const int index = (signal == 6 || signal == 7) ? 82 - 80 : 92 - 80;
    const double entry = device->blockLive.dataDouble(index);
    double last = entry;
    QElapsedTimer timer;
    timer.start();
    const int limit = Timing::ms(60000);
    for (;;) {
        if (timer.elapsed() > limit - 1) {
            if (!std::isfinite(last))
                return false;
            if (value)
                *value = last;
            return true;
        }
        if (!pause(1000))
            return false;
        finishedAction.store(-1);
        if (!performAction(ModbusHandler::actReadMeasureData))
            return false;
        if (finishedAction.load() != ModbusHandler::actReadMeasureData ||
            finishedResult.load() != ModbusControl::resultOk || !device->isConnected())
            return false;
        last = device->blockLive.dataDouble(index);
        if (last != entry || std::isnan(last) || std::isnan(entry)) {
            if (!std::isfinite(last))
                return false;
            if (value)
                *value = last;
            return true;
        }
    }
}

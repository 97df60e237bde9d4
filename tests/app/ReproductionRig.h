#pragma once

// The window's calibrator simulator reproducing a value, and what the calibrator holds read by
// a client of the test's own (apart from the workstation's master).

#include "app/WindowRig.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/HParameter.h"
#include "support/NavuLinkProbe.h"

#include <cmath>

namespace ReproductionRig {

// The simulator started in the reproduction mode (6).
inline bool startSimulator(NavuSimProcess &sim)
{
    return WindowRig::startSimulator(sim, {QStringLiteral("--mode"), QStringLiteral("6")});
}

// The calibrator's mode (input register 0); -1 when it does not answer.
inline int calibratorMode(quint16 port)
{
    const QVector<quint16> regs = NavuLinkProbe::readInput(port, 0, 1);
    return regs.isEmpty() ? -1 : regs.first();
}

// The reproduced value H119..122; NaN when it does not answer.
inline double reproducedValue(quint16 port)
{
    const QVector<quint16> regs = NavuLinkProbe::readHolding(port, 119, 4);
    return regs.size() == 4 ? NavuLinkProbe::doubleAt(regs, 0) : std::nan("");
}

// The value sent as the reproduction page sends it; true once the calibrator holds it and the
// link is idle again.
inline bool reproduce(quint16 port, double value)
{
    ModelControl::instance()->chPrime()->prValueEmul->setValue(value);
    SettingsChPrime::sendEmulValue();
    return QTest::qWaitFor([&] { return reproducedValue(port) == value; }, 20000) &&
           QTest::qWaitFor([] { return !ModbusHandler::instance()->actionPending(); }, 20000);
}

// The window connected to the simulator in the reproduction mode, the calibrator reproducing
// `value`; nullptr when any of it did not come.
inline MainWindow *reproducingWindow(WindowRig &rig, NavuSimProcess &sim, double value)
{
    if (!startSimulator(sim))
        return nullptr;
    MainWindow *w = rig.buildConnected(sim.port());
    if (!w || DeviceNavu::instance()->mode() != 6 || !reproduce(sim.port(), value))
        return nullptr;
    return w;
}

} // namespace ReproductionRig

#pragma once

// The HART bridge in this process against navu-sim, with the real configurator
// NAVU_HART as the program the bridge starts: a wrapper script starts it on the
// test's own link ports (bounded, should the test die).
#include "DriverRig.h"
#include "device/ExternalCommandHandler.h"
#include "device/HartProgramProcess.h"
#include "device/HartResender.h"
#include "framework/Settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

struct ConfiguratorBridgeRig {
    SimRig sim;
    QTemporaryDir dir;
    std::unique_ptr<DriverRig> rig;
    std::unique_ptr<HartResender> bridge;

    // The lines of the frame log the tests give the simulator ("hart.log" in the rig's folder).
    QStringList hartLog() const
    {
        QFile f(dir.filePath(QStringLiteral("hart.log")));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Starts navu-sim with `simArguments`, points the bridge at a wrapper that runs
    // `program` with `environment` (shell assignments) and `arguments`, connects the
    // driver and creates the bridge. False when any step fails.
    bool start(const QStringList &simArguments, const QString &program, const QString &environment,
               const QString &arguments)
    {
        Settings::create(nullptr);
        if (!dir.isValid() || !sim.start(simArguments))
            return false;
        const quint16 own = TestSupport::freeUdpPort();
        const quint16 peer = TestSupport::freeUdpPort();
        if (own == peer)
            return false;
        ExternalCommandHandler::setPorts(own, peer);
        const QString starter = dir.filePath(QStringLiteral("NAVU_HART"));
        QFile script(starter);
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write(QStringLiteral("#!/bin/sh\nNAVU_HART_LINK_PORTS=%1:%2 %3 exec timeout 120 '%4' %5\n")
                         .arg(peer)
                         .arg(own)
                         .arg(environment, program, arguments)
                         .toUtf8());
        script.close();
        if (!script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        HartProgramProcess::setProgramPath(starter);

        rig.reset(new DriverRig);
        rig->useTcp(sim.sim.port());
        rig->driver.start();
        if (!rig->connectDevice())
            return false;
        bridge.reset(new HartResender(&rig->driver));
        return true;
    }

    void stop()
    {
        bridge.reset();
        rig.reset();
        ExternalCommandHandler::setPorts(ExternalCommandHandler::DefaultOwnPort,
                                         ExternalCommandHandler::DefaultPeerPort);
        HartProgramProcess::setProgramPath(QString());
        sim.sim.stop();
        delete Settings::instance();
    }
};

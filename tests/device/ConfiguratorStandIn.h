#pragma once

// The configurator the bridge starts, played by a program that only runs until
// it is ended: the tests speak the link themselves.

#include "device/HartProgramProcess.h"

#include <QFile>
#include <QTemporaryDir>

inline bool useConfiguratorStandIn(const QTemporaryDir &dir)
{
    const QString standIn = dir.filePath(QStringLiteral("NAVU_HART"));
    QFile script(standIn);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\nexec sleep 60\n") < 0)
        return false;
    script.close();
    if (!script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    HartProgramProcess::setProgramPath(standIn);
    return true;
}

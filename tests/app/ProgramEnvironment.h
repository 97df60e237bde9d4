#pragma once

// The environment of a built program a test starts as a user starts it.

#include "support/TestSupport.h"

#include <QProcessEnvironment>
#include <QString>

// Headless, in a home folder of its own, with the clock sped up.
inline QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("NAVU_TIME_SCALE"), QStringLiteral("0.05"));
    // The configurator's link on free ports, away from other tests.
    env.insert(QStringLiteral("NAVU_HART_LINK_PORTS"),
               QStringLiteral("%1:%2").arg(TestSupport::freeUdpPort()).arg(TestSupport::freeUdpPort()));
    return env;
}

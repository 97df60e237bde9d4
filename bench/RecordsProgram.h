#pragma once

// What a records benchmark's program sets up after its QApplication: an empty home of its own (so
// no user's grad.db or waiting file is touched), the configurator, messages printed, and the load.

#include "bench/BenchReport.h"
#include "framework/Configurator.h"
#include "framework/UserMessage.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace Bench {

inline void startRecordsProgram(QApplication &app, const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    Configurator::create(&app);
    UserMessage::setHandler([](const QString &text) { std::printf("message: %s\n", qPrintable(text)); });
    printLoad("before");
}

} // namespace Bench

#pragma once

#include <QStringList>

// The start options of the configurator.
namespace NavuHart {

struct StartOptions {
    enum Mode { Interactive, ReadDevice, ReadPv, Search };
    Mode mode = Interactive;
    int address = 0;
    bool offscreen = false;
    // The colour mode asked for, -1 when none was given or it was refused.
    int colourMode = -1;

    // Reads the arguments as the application object leaves them; nothing is
    // reported, a broken option simply selects nothing.
    static StartOptions parse(const QStringList &arguments);
};

} // namespace NavuHart

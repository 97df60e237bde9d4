#pragma once

// The offscreen platform warns on every raise() of a top-level window. A bench without the main
// window shows the protocol writer's overlay as a window of its own and raises it once a run; in the
// program the overlay is a child of the main window and no such warning is printed. The warning is
// dropped so that writing it to the terminal is not timed with each run; every other message passes.

#include <QString>
#include <QtGlobal>

namespace Bench {

inline void dropOffscreenRaiseWarning()
{
    static QtMessageHandler previous = nullptr;
    previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (type == QtWarningMsg && text == QLatin1String("This plugin does not support raise()"))
                return;
            if (previous)
                previous(type, context, text);
        });
}

} // namespace Bench

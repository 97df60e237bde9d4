#pragma once

#include <functional>

class QObject;

// A terminate request (SIGTERM: the workstation ending the configurator, a session's end,
// kill; SIGINT, SIGQUIT, SIGHUP: Ctrl+C, Ctrl+\ in a terminal, the terminal or the remote
// login closed) becomes an orderly close: the handler only writes a byte into a socket pair,
// never waiting (a full pair already holds a request), and the GUI thread, reading it, runs
// `onTerminate` there. Requests that wait in the pair together (a burst while the GUI thread
// was busy) are served as one. The reader lives as long as `owner`. A second request while
// the close runs asks the same again: the close's own bound still ends the process.
namespace TerminationSignal {
// Catches the signals from the program's first moment: a request that comes before
// install() waits in the pair and is served as soon as the reader exists.
bool catchEarly();
bool install(QObject *owner, std::function<void()> onTerminate);
// True from the moment a terminate request reached the GUI thread: from then on nothing may
// wait for a user (a close asks no question, a box takes its safe answer).
bool requested();
} // namespace TerminationSignal

#pragma once

#include <functional>

class QObject;

namespace NavuHart {

// A terminate request (SIGTERM, as the workstation ends the program) becomes an orderly
// close: the handler only writes a byte into a socket pair, and the GUI thread, reading
// it, runs `onTerminate` there. The reader lives as long as `owner`.
namespace TerminationSignal {
bool install(QObject *owner, std::function<void()> onTerminate);
} // namespace TerminationSignal

} // namespace NavuHart

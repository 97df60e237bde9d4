#include "framework/TerminationSignal.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pair[2] = {-1, -1};
bool g_requested = false;

extern "C" void onTerminateSignal(int)
{
    const int savedErrno = errno; // the interrupted code may be about to read it
    const char byte = 1;
    // Async-signal-safe and never blocking: the pair is read only by the GUI thread, which this
    // handler may have interrupted, and a full pair already holds a request.
    const ssize_t written = ::write(g_pair[0], &byte, 1);
    (void)written;
    errno = savedErrno;
}

} // namespace

bool TerminationSignal::catchEarly()
{
    if (g_pair[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pair) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0)
        return false;
    // Ctrl+C, Ctrl+\ and a closed terminal or remote login ask the same. One the program was
    // started with ignored stays so (a job put in the background by a shell, a program started
    // under nohup): it did not end the program before either.
    for (const int terminal : {SIGINT, SIGQUIT, SIGHUP}) {
        struct sigaction inherited = {};
        if (::sigaction(terminal, nullptr, &inherited) != 0)
            return false;
        if (inherited.sa_handler != SIG_IGN && ::sigaction(terminal, &action, nullptr) != 0)
            return false;
    }
    return true;
}

bool TerminationSignal::install(QObject *owner, std::function<void()> onTerminate)
{
    if (!catchEarly())
        return false;
    auto *reader = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, owner);
    QObject::connect(reader, &QSocketNotifier::activated, reader, [onTerminate = std::move(onTerminate)] {
        // A burst of signals is one request: the pair is emptied before it is served.
        char bytes[256];
        ssize_t got = 0;
        bool any = false;
        while ((got = ::read(g_pair[1], bytes, sizeof bytes)) > 0)
            any = true;
        if (!any)
            return;
        g_requested = true;
        if (onTerminate)
            onTerminate();
    });
    return true;
}

bool TerminationSignal::requested()
{
    return g_requested;
}

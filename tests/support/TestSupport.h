#pragma once

#include "framework/Timing.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace TestSupport {

// Path of a program built by the project (tools, programs) in the build's bin folder.
QString binPath(const QString &program);

// A free TCP port on 127.0.0.1 (bound and released; good enough for one test run).
quint16 freeTcpPort();
// A free UDP port on 127.0.0.1.
quint16 freeUdpPort();

// Runs a python3 script (Debian's, with openpyxl) with the arguments; true when it ended with 0.
// Its standard output goes to output when given; its errors are logged on failure.
bool runPython(const char *script, const QStringList &args, QByteArray *output = nullptr);

// True when the test runs on the xcb platform with an X display.
bool onXDisplay();

// Off an X display, runs this test program again under a virtual X server (xvfb-run) on the
// xcb platform, as its first step in main(). Where that cannot be done (no xvfb-run, or it
// does not start) the test program says why and ends failed: it never passes having tested
// nothing. The system's OpenGL stays out: the tests draw with the raster engine, and the GL
// driver's own start-up allocations are none of the leak check's business.
void rerunOnXServer(int argc, char **argv);

// Ctrl+C, Ctrl+\ and a terminal's close (SIGINT, SIGQUIT, SIGHUP) back to their default, as a
// program started in a terminal has them: a test run in the background inherits some of them
// ignored, and the programs keep ignored what they were started with ignored.
void defaultTerminalSignals();
// The signals the programs take as a terminate request (SIGTERM, SIGINT, SIGQUIT, SIGHUP), by
// name; 0 for any other name.
int terminateSignal(const QString &name);

// A row that must be its process's last act (a terminate request) runs in a process of its
// own: this test program again, given only the current row. There it returns false: run the
// row. In the calling process it runs that one to its end, its output forwarded, and returns
// true with `passed` telling whether the row passed there.
bool runRowAlone(bool &passed);

// Waits beside a loaded machine (the sanitizer build beside a compile-like load: three CPU hogs
// per core, memory and disk pressure), where the program, its peers and the test itself stall
// for seconds at a time.
//
// The link floor (Timing::setLinkFloor) of a test whose peers answer what they are asked: an
// answer the machine delivers late is still taken, and one that comes in time costs no wait.
// A test that makes a peer silent on purpose lowers the floor for that part only.
constexpr int LoadedLinkFloorMs = 10000;

// The bound of a wait for an event a quiet machine gives within `quietMs`: many times that,
// and the link's own waits (the floor in force) on top.
inline int loadedMs(int quietMs)
{
    return 4 * qMax(quietMs, 0) + 2 * Timing::linkFloor();
}

// Runs the event loop until pred() is true or timeoutMs passes; true when pred() held.
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 5000);

// Records a signal like QSignalSpy, but receives it queued in the thread that
// made the spy: a signal emitted by a worker thread is appended there, never
// while the test reads the list.
class QueuedSpy : public QObject, public QList<QList<QVariant>> {
public:
    template <typename Sender, typename Owner, typename... Args>
    QueuedSpy(const Sender *sender, void (Owner::*signal)(Args...))
    {
        QObject::connect(
            sender, signal, this,
            [this](Args... args) {
                append(QList<QVariant>{QVariant::fromValue(std::decay_t<Args>(args))...});
            },
            Qt::QueuedConnection);
    }
    // Waits until one more signal has arrived.
    bool wait(int timeoutMs = 8000);
    // Waits until a signal whose first argument is `first` has arrived.
    bool waitForFirst(const QVariant &first, int timeoutMs = 8000);
    bool containsFirst(const QVariant &first) const;
};

// A child process that the kernel kills when the test process ends, however
// it ends (a failed check, a sanitizer abort, a time-out kill).
class ChildProcess : public QProcess {
public:
    using QProcess::QProcess;
    ~ChildProcess() override;

protected:
    void setupChildProcess() override;
};

// A pair of connected pseudo-terminals made by socat; paths are valid while it runs.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    bool start(int timeoutMs = 5000);
    void stop();
    QString first() const { return m_first; }
    QString second() const { return m_second; }

private:
    ChildProcess m_socat;
    QString m_dir, m_first, m_second;
};

} // namespace TestSupport

/*
 * Gives the tests their surroundings: free ports, child processes, a virtual X display,
 * pseudo-terminals and waits that keep the event loop running. Two of the helpers start this test
 * program again, and each marks the new process with an environment variable so that it does not
 * start yet another. The bounded waits on conditions go through waitFor(), which delivers queued
 * signals in the calling thread while it polls. ChildProcess ties a started program's life to the
 * test's, and PtyPair runs socat through it.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace TestSupport {

QString binPath(const QString &program)
{
    return QDir(QStringLiteral(NAVU_BIN_DIR)).filePath(program);
}

bool runPython(const char *script, const QStringList &args, QByteArray *output)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    // A script that cannot start, runs past 60 s, crashes or exits with another code than 0 counts
    // as failed.
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        qWarning("python3: %s", p.readAllStandardError().constData());
    // Filled on failure too, with whatever the script printed until then.
    if (output)
        *output = p.readAllStandardOutput();
    return ok;
}

quint16 freeTcpPort()
{
    // Port 0 lets the system choose. The socket closes on return, so the caller can bind the
    // number; 0 means none was found.
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

quint16 freeUdpPort()
{
    QUdpSocket s;
    if (!s.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return s.localPort();
}

bool onXDisplay()
{
    return qgetenv("QT_QPA_PLATFORM") == "xcb" && !qgetenv("DISPLAY").isEmpty();
}

namespace {

// A test that needs an X server and cannot have one fails: it never passes having tested nothing.
[[noreturn]] void cannotRunOnXServer(const char *why)
{
    std::fprintf(stderr, "FAIL: this test needs an X server and cannot run: %s\n", why);
    std::fflush(stderr);
    std::exit(1);
}

} // namespace

void rerunOnXServer(int argc, char **argv)
{
    // The variable is set before the exec below, so the process started by xvfb-run returns here
    // even if it finds no X display, instead of starting itself without end.
    if (onXDisplay() || !qEnvironmentVariableIsEmpty("NAVU_XVFB_CHILD"))
        return;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
        cannotRunOnXServer("xvfb-run is not on PATH (Debian package xvfb, scripts/install-deps.sh)");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    setenv("NAVU_XVFB_CHILD", "1", 1);
    // The X keyboard library hands strndup buffers without a final NUL, which the strict
    // string checks take for an overflow.
    QByteArray asan = qgetenv("ASAN_OPTIONS");
    asan.replace("strict_string_checks=1", "strict_string_checks=0");
    setenv("ASAN_OPTIONS", asan.constData(), 1);
    const QByteArray path = xvfb.toLocal8Bit();
    // For a program called with one argument the list is xvfb-run, -a, argv[0], argv[1], null.
    // With -a xvfb-run looks for a free display number, so parallel tests do not collide.
    std::vector<char *> args{const_cast<char *>(path.constData()), const_cast<char *>("-a")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    // On success this process becomes xvfb-run and nothing below runs; coming back at all means
    // failure.
    execv(path.constData(), args.data());
    const QByteArray why = "xvfb-run could not be started: " + QByteArray(std::strerror(errno));
    cannotRunOnXServer(why.constData());
}

void defaultTerminalSignals()
{
    for (const int terminal : {SIGINT, SIGQUIT, SIGHUP})
        std::signal(terminal, SIG_DFL);
}

int terminateSignal(const QString &name)
{
    // value() gives 0 for a name not in the map.
    const QMap<QString, int> requests{{QStringLiteral("SIGTERM"), SIGTERM},
                                      {QStringLiteral("SIGINT"), SIGINT},
                                      {QStringLiteral("SIGQUIT"), SIGQUIT},
                                      {QStringLiteral("SIGHUP"), SIGHUP}};
    return requests.value(name);
}

bool runRowAlone(bool &passed)
{
    // Also false in the process that has to run the row itself, so the return value must be looked
    // at first.
    passed = false;
    if (!qEnvironmentVariableIsEmpty("NAVU_TEST_ROW_ALONE"))
        return false;
    // Qt Test takes one row as function:tag; a test without data gives the bare function name.
    QString row = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        row += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());
    ChildProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NAVU_TEST_ROW_ALONE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {row});
    // Bounded by the test's own watchdog, which ends the child with this process.
    passed = child.waitForStarted(30000) && child.waitForFinished(-1) &&
             child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return true;
}

bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested at least once, even with a zero timeout, and once more after the
    // time is up, since the last events may have fulfilled it.
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

bool QueuedSpy::wait(int timeoutMs)
{
    // Counts from the call: with two signals recorded it waits for a third. One emitted earlier
    // but still queued counts as new.
    const int before = size();
    return waitFor([&] { return size() > before; }, timeoutMs);
}

bool QueuedSpy::containsFirst(const QVariant &first) const
{
    for (const QList<QVariant> &args : *this) {
        if (!args.isEmpty() && args.first() == first)
            return true;
    }
    return false;
}

bool QueuedSpy::waitForFirst(const QVariant &first, int timeoutMs)
{
    // Unlike wait(), a matching signal recorded before the call ends this at once.
    return waitFor([&] { return containsFirst(first); }, timeoutMs);
}

ChildProcess::~ChildProcess()
{
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(3000);
    }
}

void ChildProcess::setupChildProcess()
{
    // Runs in the child between fork and exec.
    const pid_t parent = getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // _exit leaves out the exit handlers and stdio buffers copied from the parent.
    if (getppid() != parent) // the parent died before the line above
        ::_exit(1);
}

PtyPair::PtyPair() = default;

PtyPair::~PtyPair()
{
    stop();
}

bool PtyPair::start(int timeoutMs)
{
    // Gives each start() in this process its own folder, such as navu-pty-1234-1 and then
    // navu-pty-1234-2; the process id keeps parallel tests apart.
    static int counter = 0;
    m_dir = QDir::temp().filePath(
        QStringLiteral("navu-pty-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter));
    QDir().mkpath(m_dir);
    m_first = m_dir + QStringLiteral("/a");
    m_second = m_dir + QStringLiteral("/b");
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(m_first),
                                            QStringLiteral("pty,raw,echo=0,link=%1").arg(m_second)});
    if (!m_socat.waitForStarted(timeoutMs))
        return false;
    // socat makes the links some time after it starts, so a running process is not enough. The
    // timeout applies to each of the two waits, so 5000 ms can become about 10 s.
    return waitFor([this] { return QFileInfo::exists(m_first) && QFileInfo::exists(m_second); }, timeoutMs);
}

void PtyPair::stop()
{
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(2000)) {
            m_socat.kill();
            m_socat.waitForFinished(2000);
        }
    }
    // Removed after socat has been ended, as its links lie in there. The cleared name makes a
    // second stop(), such as the destructor's, do nothing.
    if (!m_dir.isEmpty()) {
        QDir(m_dir).removeRecursively();
        m_dir.clear();
    }
}

} // namespace TestSupport

// Start and memory of the workstation as a user meets them.
//
//   bench_start [starts] [seconds]      (default 5 starts, 60 s of polling)
//
// Runs the real ARM_NAVU of this build (every page registered, as scripts/run.sh starts it) on a
// virtual display of its own (Xvfb), each time in a fresh home folder. From outside, through the X
// server, it sees the program's window mapped and then painted (the black of the root window under
// it gives way to the program's own pixels). Then it lets one program connect to
// navu-sim over TCP with the menu's shortcut (Ctrl+Shift+C, sent as a user's key presses), polls
// for the given seconds, and reads its memory from /proc: resident (RSS), proportional (PSS) and the
// part taken by OpenGL libraries (Mesa's software renderer when no GPU is there).
// Goals: window shown within 1 s of the process start, memory at most 80 MB.
//
// Release build, 8 cores, load 13-19, median of 5 starts, 60 s polling:
//   Qt's default GLX integration (Mesa's software renderer loaded)   painted 1462 ms, RSS 94.6 MB
//   no OpenGL integration unless the user sets one                    painted  774 ms, RSS 42.5 MB
// (QT_XCB_GL_INTEGRATION=xcb_glx in the bench's environment reaches the program and shows the first.)

#include "bench/BenchReport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// A free port in the range the port setting accepts (502 ... 2000).
quint16 freePort()
{
    for (quint16 port = 1500; port < 2000; ++port) {
        QTcpServer s;
        if (s.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

// The fields of /proc/<pid>/smaps_rollup or status in kB ("Rss", "Pss", "VmRSS", ...).
std::map<std::string, long> procFields(qint64 pid, const char *file)
{
    std::map<std::string, long> fields;
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return fields;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            fields[line.left(colon).toStdString()] =
                line.mid(colon + 1).trimmed().split(' ').value(0).toLong();
    }
    return fields;
}

// CPU time the process has used so far, all its threads (utime + stime of /proc/<pid>/stat).
double processCpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // The fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000.0 /
           double(sysconf(_SC_CLK_TCK));
}

bool isOpenGlLibrary(const QByteArray &path)
{
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return name.startsWith("libGL") || name.startsWith("libEGL") || name.startsWith("libglapi") ||
           name.contains("_dri.so") || name.startsWith("libgallium") || name.startsWith("libLLVM") ||
           name.startsWith("libdrm") || name.startsWith("libvulkan") || name.startsWith("libxcb-glx") ||
           name.startsWith("libqxcb-glx");
}

// Resident kB of the OpenGL libraries mapped into the process, and their names.
long openGlResidentKb(qint64 pid, QStringList *names)
{
    QFile f(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    long total = 0;
    bool inGl = false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 5 && parts.at(0).contains('-') && !parts.at(0).endsWith(':')) {
            // A mapping's first line: range, permissions, offset, device, inode[, path].
            const QByteArray path = parts.size() >= 6 ? parts.at(5) : QByteArray();
            inGl = isOpenGlLibrary(path);
            if (inGl) {
                const QString name = QString::fromLocal8Bit(path.mid(path.lastIndexOf('/') + 1));
                if (!names->contains(name))
                    names->append(name);
            }
        } else if (inGl && line.startsWith("Rss:")) {
            total += line.mid(4).trimmed().split(' ').value(0).toLong();
        }
    }
    return total;
}

// The virtual display: Xvfb on the first free display number, which it tells on its output.
class VirtualDisplay {
public:
    bool start()
    {
        // -br: a black root window, so that what the program has not painted yet stays black.
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-br")});
        if (!xvfb.waitForStarted(5000) || !xvfb.waitForReadyRead(10000))
            return false;
        name = QByteArray(":") + xvfb.readLine().trimmed();
        display = XOpenDisplay(name.constData());
        if (!display)
            return false;
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
        return true;
    }
    ~VirtualDisplay()
    {
        if (display)
            XCloseDisplay(display);
        xvfb.terminate();
        xvfb.waitForFinished(3000);
    }

    // Forgets the events so far (those of an earlier program).
    void drain()
    {
        XSync(display, False);
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
        }
    }

    // The next top-level window mapped within the time, or 0.
    Window waitForMap(int ms, const QElapsedTimer &clock)
    {
        const qint64 end = clock.elapsed() + ms;
        while (clock.elapsed() < end) {
            while (XPending(display)) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == MapNotify && !e.xmap.override_redirect)
                    return e.xmap.window;
            }
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, 1);
        }
        return 0;
    }

    // Whether the window shows the program's painting: most of a grid of points is no longer
    // the black of the root window.
    bool painted(Window w)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, w, &a) || a.width < 10 || a.height < 10)
            return false;
        int lit = 0;
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) {
                XImage *img =
                    XGetImage(display, w, a.width * i / 4, a.height * j / 4, 1, 1, AllPlanes, ZPixmap);
                if (!img)
                    return false;
                lit += (XGetPixel(img, 0, 0) & 0xffffff) != 0;
                XDestroyImage(img);
            }
        }
        return lit >= 6;
    }

    // Gives the window the keyboard, as a window manager would, and waits until the server has put
    // it there (a program still starting may move it).
    bool focus(Window w, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            XSetInputFocus(display, w, RevertToParent, CurrentTime);
            XSync(display, False);
            Window focused = None;
            int revert = 0;
            XGetInputFocus(display, &focused, &revert);
            if (focused == w)
                return true;
            QThread::msleep(50);
        } while (clock.elapsed() < timeoutMs);
        return false;
    }

    // Sends the focused window a key with modifiers.
    void sendKey(Window w, KeySym key, unsigned int modifiers)
    {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent e{};
            e.xkey.type = type;
            e.xkey.display = display;
            e.xkey.window = w;
            e.xkey.root = DefaultRootWindow(display);
            e.xkey.subwindow = None;
            e.xkey.time = CurrentTime;
            e.xkey.x = e.xkey.y = e.xkey.x_root = e.xkey.y_root = 1;
            e.xkey.same_screen = True;
            e.xkey.keycode = XKeysymToKeycode(display, key);
            e.xkey.state = modifiers;
            XSendEvent(display, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
        }
        XSync(display, False);
    }

    QProcess xvfb;
    QByteArray name;
    Display *display = nullptr;
};

// The simulator on a free port.
class Simulator {
public:
    bool start()
    {
        port = freePort();
        sim.start(QStringLiteral(NAVU_BIN_DIR "/navu-sim"), {QStringLiteral("--tcp"), QString::number(port)});
        return port && sim.waitForStarted(5000) && sim.waitForReadyRead(10000) &&
               sim.readLine().startsWith("ready");
    }
    ~Simulator()
    {
        sim.kill();
        sim.waitForFinished(3000);
    }
    // Whether a connection to the simulator's port is established (its own side in /proc/net/tcp).
    bool connected() const
    {
        QFile f(QStringLiteral("/proc/net/tcp"));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        const QByteArray local =
            QByteArray(":") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() > 3 && parts.at(1).endsWith(local) && parts.at(3) == "01")
                return true;
        }
        return false;
    }

    QProcess sim;
    quint16 port = 0;
};

// One start of the program in a fresh home whose settings name the simulator's port.
class Workstation {
public:
    bool start(const VirtualDisplay &screen, quint16 simPort)
    {
        const QString conf = home.path() + QStringLiteral("/Documents/АРМ НАВУ-7700");
        QDir().mkpath(conf);
        QFile ini(conf + QStringLiteral("/conf.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        ini.write(QStringLiteral("[SETTINGS]\nprModbusMode=0\nprModbusTcpIp=127.0.0.1\nprModbusTcpPort=%1\n")
                      .arg(simPort)
                      .toUtf8());
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(screen.name));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "NAVU_TIME_SCALE"})
            env.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(env);
        // Its messages about settings missing from a fresh home are of no interest here.
        program.setStandardErrorFile(QProcess::nullDevice());
        clock.start();
        program.start(QStringLiteral(NAVU_BIN_DIR "/ARM_NAVU"), QStringList());
        return program.waitForStarted(10000);
    }
    ~Workstation()
    {
        program.terminate();
        if (!program.waitForFinished(5000)) {
            program.kill();
            program.waitForFinished(3000);
        }
    }

    QTemporaryDir home;
    QProcess program;
    QElapsedTimer clock;
};

struct Shown {
    Window window = 0;
    double mappedMs = -1;
    double paintedMs = -1;
    double cpuMs = -1; // the program's CPU time until painted
};

Shown waitShown(VirtualDisplay &screen, Workstation &w)
{
    Shown s;
    s.window = screen.waitForMap(30000, w.clock);
    if (!s.window)
        return s;
    s.mappedMs = double(w.clock.nsecsElapsed()) / 1e6;
    while (w.clock.elapsed() < 30000 && w.program.state() == QProcess::Running) {
        if (screen.painted(s.window)) {
            s.paintedMs = double(w.clock.nsecsElapsed()) / 1e6;
            s.cpuMs = processCpuMs(w.program.processId());
            break;
        }
        QThread::msleep(2);
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int starts = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;
    const int seconds = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 60;

    VirtualDisplay screen;
    if (!screen.start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    Simulator sim;
    if (!sim.start()) {
        std::fprintf(stderr, "navu-sim did not start\n");
        return 1;
    }
    Bench::printLoad("before");

    // The first start warms the disk cache and the fonts' cache; it is shown but not counted.
    std::vector<double> mapped, painted, cpu;
    for (int run = 0; run <= starts; ++run) {
        Workstation w;
        screen.drain();
        if (!w.start(screen, sim.port)) {
            std::fprintf(stderr, "ARM_NAVU did not start\n");
            return 1;
        }
        const Shown s = waitShown(screen, w);
        if (!s.window || s.paintedMs < 0) {
            std::fprintf(stderr, "no window shown\n");
            return 1;
        }
        std::printf(
            "start %d%s: window mapped %.0f ms, painted %.0f ms after the process start, %.0f ms CPU\n", run,
            run == 0 ? " (warm-up)" : "", s.mappedMs, s.paintedMs, s.cpuMs);
        std::fflush(stdout);
        if (run > 0) {
            mapped.push_back(s.mappedMs);
            painted.push_back(s.paintedMs);
            cpu.push_back(s.cpuMs);
        }
    }

    // Memory while polling: one program connected by the user's shortcut.
    Workstation w;
    screen.drain();
    if (!w.start(screen, sim.port)) {
        std::fprintf(stderr, "ARM_NAVU did not start\n");
        return 1;
    }
    const Shown s = waitShown(screen, w);
    if (!s.window) {
        std::fprintf(stderr, "no window shown\n");
        return 1;
    }
    const long shownRss = procFields(w.program.processId(), "status")["VmRSS"];
    // A key that reaches the program before it has taken the focus in (a busy machine) goes
    // nowhere: the shortcut is pressed again, as a user would, until the program connects.
    QElapsedTimer wait;
    wait.start();
    int presses = 0;
    while (!sim.connected() && wait.elapsed() < 60000) {
        if (!screen.focus(s.window, 5000))
            continue;
        QThread::msleep(200);
        screen.sendKey(s.window, XK_c, ControlMask | ShiftMask);
        ++presses;
        QElapsedTimer answer;
        answer.start();
        while (!sim.connected() && answer.elapsed() < 5000)
            QThread::msleep(20);
    }
    if (presses > 1)
        std::printf("the connect shortcut was pressed %d times\n", presses);
    if (!sim.connected()) {
        std::fprintf(stderr, "the program did not connect to navu-sim\n");
        return 1;
    }
    // Samples of the memory over the polling; the figure is the median of the last 10 s.
    std::vector<double> rss, pss;
    QElapsedTimer polling;
    polling.start();
    while (polling.elapsed() < seconds * 1000) {
        QThread::msleep(1000);
        if (polling.elapsed() < (seconds - qMin(seconds, 10)) * 1000)
            continue;
        auto rollup = procFields(w.program.processId(), "smaps_rollup");
        rss.push_back(double(rollup["Rss"]) / 1024.0);
        pss.push_back(double(rollup["Pss"]) / 1024.0);
    }
    if (!sim.connected() || w.program.state() != QProcess::Running) {
        std::fprintf(stderr, "the program stopped polling\n");
        return 1;
    }
    QStringList glNames;
    const long glKb = openGlResidentKb(w.program.processId(), &glNames);

    std::printf("ARM_NAVU on Xvfb %s, median of %d starts (ms from the process start):\n",
                screen.name.constData(), starts);
    std::printf(
        "  window mapped %.0f, window painted %.0f; the program's CPU time until painted %.0f (a figure\n"
        "  other work on the machine disturbs less; the wall time on an idle machine is close to it)\n",
        Bench::median(mapped), Bench::median(painted), Bench::median(cpu));
    std::printf("memory, window shown: RSS %.1f MB\n", double(shownRss) / 1024.0);
    std::printf(
        "memory after %d s polling navu-sim over TCP (median of the last 10 s): RSS %.1f MB, PSS %.1f MB\n",
        seconds, Bench::median(rss), Bench::median(pss));
    std::printf("  of which OpenGL libraries: %.1f MB resident%s%s\n", double(glKb) / 1024.0,
                glNames.isEmpty() ? "" : ": ", glNames.join(QStringLiteral(", ")).toLocal8Bit().constData());
    Bench::printLoad("after");
    Bench::goal("start-window-shown", Bench::median(painted), Bench::AtMost, 1000, " ms");
    Bench::goal("polling-memory-rss", Bench::median(rss), Bench::AtMost, 80, " MB");
    return 0;
}

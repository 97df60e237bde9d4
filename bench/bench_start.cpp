// Start of the workstation against the calibrator simulator.
//
//   bench_start [seconds]        (default 10 s of polling)
//
// Runs offscreen in a home folder of its own: starts navu-sim on a free TCP
// port, then builds and shows the main window as the program does and reports
// the time from the application's creation to the window being exposed; then
// connects and reports the time to the first update of the live channel
// table, and the resident memory of the process after the given seconds of
// polling. Goals: window under 1 s, resident memory under 80 MB.

#include "app/MainWindow.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelChannels.h"
#include "framework/Settings.h"
#include "framework/StartOptions.h"
#include "framework/UserMessage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Resident memory of this process in kB (VmRSS of /proc/self/status).
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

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

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());

    QApplication app(argc, argv);
    const qint64 appMs = clock.elapsed();
    UserMessage::setHandler(
        [](const QString &text) { std::fprintf(stderr, "message: %s\n", text.toUtf8().constData()); });
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 10;

    // Started before the clock of the window: the calibrator is there already.
    QProcess sim;
    const quint16 port = freePort();
    sim.start(QStringLiteral(NAVU_BIN_DIR "/navu-sim"), {QStringLiteral("--tcp"), QString::number(port)});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000) || !sim.readLine().startsWith("ready")) {
        std::fprintf(stderr, "navu-sim did not start\n");
        return 1;
    }

    const qint64 simMs = clock.elapsed() - appMs;
    QElapsedTimer window;
    window.start();
    StartOptions::instance().parse();
    int result = 0;
    {
        MainWindow w;
        w.show();
        if (!QTest::qWaitForWindowExposed(&w, 5000)) {
            std::fprintf(stderr, "window not exposed\n");
            return 1;
        }
        const qint64 windowMs = window.elapsed();
        const qint64 startMs = clock.elapsed() - simMs;

        Settings *s = Settings::instance();
        s->prModbusMode->setValue(0);
        s->prModbusTcpIp->setValue(QHostAddress(QStringLiteral("127.0.0.1")));
        s->prModbusTcpPort->setValue(port);
        s->applyConnectionSettings();
        bool updated = false;
        QObject::connect(ModelChannels::instance(), &ModelChannels::signalDataUpdate, &w,
                         [&updated] { updated = true; });
        QElapsedTimer live;
        live.start();
        ModbusHandler::instance()->requestAction(ModbusHandler::actConnect);
        while (!updated && live.elapsed() < 20000)
            QTest::qWait(5);
        const qint64 liveMs = live.elapsed();
        if (!updated) {
            std::fprintf(stderr, "no live table update\n");
            result = 1;
        }
        QTest::qWait(seconds * 1000);
        const long rss = residentKb();

        std::printf("program start to window exposed: %lld ms (goal < 1000 ms; simulator start left out)\n",
                    (long long)startMs);
        std::printf("main window built and exposed:   %lld ms\n", (long long)windowMs);
        std::printf("connect to first live update:    %lld ms\n", (long long)liveMs);
        std::printf("resident memory after %d s poll:  %.1f MB (goal < 80 MB)\n", seconds,
                    double(rss) / 1024.0);
        w.close();
        QTest::qWait(1000);
    }
    sim.kill();
    sim.waitForFinished(3000);
    return result;
}

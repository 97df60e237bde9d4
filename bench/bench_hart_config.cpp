// Building and filling the configurator's configuration page for each device family
// from a read device record: the page rebuilt for the device, then the engine's
// record emitted into it (no HART traffic). hart-sim supplies each device once.
// Goal: the page ready within one frame (16 ms) for every family.

#include "BenchReport.h"

#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/pages/PageRegistration.h"
#include "hart/pages/TabConfiguration.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/TabHandler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUdpSocket>

#include <cstdio>
#include <memory>

using namespace NavuHart;

namespace {

// Binding to port 0 makes the system choose an unused UDP port. The socket closes on return, so
// the number can then be bound by its real user.
quint16 freePort()
{
    QUdpSocket s;
    s.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return s.localPort();
}

// Runs the event loop in slices of at most 20 ms between checks, because the awaited conditions
// come true through this thread's events. The last call of `done` decides the result, so a
// condition met in the final slice still counts.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// One hart-sim process serving one device. It lives for one pass of the family loop, so its port
// is free again before the next family's simulator starts on it.
class Sim {
public:
    bool start(quint16 port, quint16 peer, const QString &type)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The same factor as Timing::setScale(0.01) in main, which keeps the simulator and the
        // engine on one time scale.
        env.insert(QStringLiteral("NAVU_TIME_SCALE"), QStringLiteral("0.01"));
        m_proc.setProcessEnvironment(env);
        // The device type fills the third field: for EJX the argument reads "0:7:3751:010203".
        m_proc.start(QStringLiteral(NAVU_BIN_DIR "/hart-sim"),
                     {QStringLiteral("--port"), QString::number(port), QStringLiteral("--peer"),
                      QString::number(peer), QStringLiteral("--device"),
                      QStringLiteral("0:7:%1:010203").arg(type)});
        if (!m_proc.waitForStarted(5000))
            return false;
        // Only a complete line is read. A first line that does not begin with "ready", or none
        // within 5 s, counts as a failed start.
        return waitUntil([this] { return m_proc.canReadLine(); }, 5000) &&
               m_proc.readLine().startsWith("ready");
    }
    ~Sim()
    {
        m_proc.kill();
        m_proc.waitForFinished(3000);
    }

private:
    QProcess m_proc;
};

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which reads the variable when it is created; a platform set by
    // the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Timing::setScale(0.01);
    const quint16 own = freePort(), peer = freePort();
    // The simulator receives the same pair swapped, in sim.start(peer, own).
    ExternalCommandHandler::setPorts(own, peer);
    registerPages();
    auto window = std::make_unique<MainMenu>();
    window->resize(800, 480);
    window->show();
    EngineReports::setErrorHandler([](const QString &) {});

    const char *families[][2] = {
        {"generic", "1234"},      {"EJX", "3751"},         {"Pretop 5335", "6DEF"},
        {"WIKA T32", "6BEF"},     {"PR 5337", "6DEB"},     {"PX 0612/M3-H", "E4D5"},
        {"SK 0612-VT", "E47A"},   {"VEYA TM-2Ex", "E332"}, {"QEX", "E4B8"},
        {"QJ", "E4C2"},           {"DAV-30M", "E330"},     {"DAV-20H", "E0CB"},
        {"DAV-10SH", "E1F1"},     {"DAV-10H", "E0CA"},     {"Rosemount 644", "2618"},
        {"TMT82", "11CC"},        {"Deltabar S", "1117"},  {"EJA", "3704"},
        {"SITRANS P DS", "2A0B"}, {"3051C LP", "260F"},    {"Samson 373X-3", "42EF"}};
    Bench::printLoad("at start");
    bool allMet = true;
    for (const auto &family : families) {
        Sim sim;
        if (!sim.start(peer, own, QString::fromLatin1(family[1]))) {
            std::printf("hart-sim did not start\n");
            return 1;
        }
        bool done = false;
        // Connected before the double click, so the signal cannot be missed. The lambda refers to
        // this pass's `done`, so the connection is cut below before the time-out path can leave
        // the pass.
        QMetaObject::Connection c =
            QObject::connect(HartHandler::instance(), &HartHandler::ArrowCursorAdjustAct, window.get(),
                             [&done] { done = true; });
        TabHandler::instance()->onDblClickTabSlt(0);
        const bool read = waitUntil([&done] { return done; }, 30000);
        QObject::disconnect(c);
        if (!read) {
            std::printf("%s: device not read\n", family[0]);
            allMet = false;
            continue;
        }
        // Opened and its events handled before the timing, so the first opening is not part of the
        // figures.
        TabHandler::instance()->openPage(Tab::PageConfiguration);
        QCoreApplication::processEvents();
        auto *page =
            dynamic_cast<TabHartConfiguration *>(TabHandler::instance()->page(Tab::PageConfiguration));
        if (!page)
            return 1;
        // Each of the 15 runs ends by handling events, so whatever the rebuild and the emitted
        // record queue is counted too.
        const Bench::Times t = Bench::medianTimes(15, [page] {
            page->buildPage();
            HartHandler::instance()->ReadParamAction();
            QCoreApplication::processEvents();
        });
        const double paintMs = Bench::medianMs(5, [page] { page->contentWidget()->grab(); });
        std::printf("%s: build and fill %.2f ms (thread CPU %.2f ms); painting the whole content %.2f ms\n",
                    family[0], t.wallMs, t.cpuMs, paintMs);
        const QByteArray name = QByteArray("configuration page ready, ") + family[0];
        // The goal stands left of && so that it is evaluated and reported for each family read,
        // even after an earlier miss.
        allMet = Bench::goal(name.constData(), t.wallMs, Bench::AtMost, 16.0, " ms") && allMet;
    }
    Bench::printLoad("at end");
    // The widgets must go before the QApplication, which is destroyed on return.
    window.reset();
    return allMet ? 0 : 2;
}

#include "device/HartResender.h"

#include "device/ExternalCommandHandler.h"
#include "device/HartProgramProcess.h"
#include "device/ModbusHandler.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QWindow>
#include <QtDebug>

#include <memory>
#include <utility>

namespace {

QPointer<HartResender> g_instance;

// One switch handed from the driver's thread to the bridge's own thread.
struct SwitchHandOver {
    enum { Queued, Taken, GivenUp };
    std::atomic<int> state{Queued};
    QSemaphore done;
};

} // namespace

HartResender *HartResender::create(QObject *parent)
{
    if (!g_instance)
        g_instance = new HartResender(ModbusHandler::instance(), parent);
    return g_instance.data();
}

HartResender *HartResender::instance()
{
    return g_instance.data();
}

HartResender::HartResender(ModbusHandler *driver, QObject *parent)
    : ExternalDeviceHandler(parent), m_driver(driver), m_process(new HartProgramProcess(this))
{
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus) { onProcessFinished(code); });
    // Emitted in the driver's thread: it waits until the program and the worker
    // have been switched here.
    connect(
        this, &HartResender::signalSetActive, this,
        [this](bool value) {
            if (QThread::currentThread() == thread())
                setActive(value);
            else
                switchFromWorker(value);
        },
        Qt::DirectConnection);
    if (m_driver) {
        connect(m_driver, &ModbusHandler::signalHartSetActive, this, &HartResender::signalSetActive,
                Qt::DirectConnection);
        // The driver relays the configurator's last frames while it ends.
        connect(
            m_driver, &ModbusHandler::signalHartProgramEnd, this,
            [this] {
                m_endAsked.store(true);
                m_process->terminate();
            },
            Qt::QueuedConnection);
        connect(m_process, &QProcess::stateChanged, this, [this](QProcess::ProcessState state) {
            m_driver->setHartProgramRunning(state != QProcess::NotRunning);
        });
    }
}

HartResender::~HartResender()
{
    m_active.store(false);
    // The driver has stopped: nothing relays the program's frames any more.
    m_process->killProgram(HartProgramProcess::ShortEndWaitMs);
    stopAndWait();
}

void HartResender::setActive(bool value)
{
    if (value) {
        if (m_active.load())
            return;
        // The link's worker of a program still ending goes on for the new one. A configurator
        // started on a link the workstation does not hold would work with whatever holds it.
        if (!isRunning()) {
            const int link = startLink();
            if (link != LinkHeld) {
                stopAndWait();
                if (m_driver)
                    m_driver->refuseHartStart();
                UserMessage::post(
                    link == LinkTaken
                        ? tr("Порт UDP %1 для связи с HART-конфигуратором занят другой программой: "
                             "HART-конфигуратор не запущен.")
                              .arg(ExternalCommandHandler::ownPort())
                        : tr("Связь с HART-конфигуратором не открыта: HART-конфигуратор не запущен."));
                return;
            }
        }
        m_endAsked.store(false);
        m_active.store(true);
        // A program still ending is not waited for here: the new one starts once it has.
        if (m_process->state() == QProcess::NotRunning)
            m_process->startProgram();
        else
            m_startWhenEnded = true;
        return;
    }
    if (!m_active.load())
        return;
    // Cleared first: the program ended here is no reason to leave HART mode. Asked to end
    // by the driver, it has had its time while the driver relayed its frames. Nothing
    // waits for its end in this (the GUI) thread: the link stops once it has ended.
    m_active.store(false);
    m_startWhenEnded = false;
    if (m_process->state() == QProcess::NotRunning) {
        stopAndWait();
        return;
    }
    m_ending = true;
    m_process->endProgram(m_endAsked.load() ? int(HartProgramProcess::ShortEndWaitMs)
                                            : int(HartProgramProcess::EndWaitMs));
}

int HartResender::startLink()
{
    {
        QMutexLocker lock(&m_linkLock);
        m_link = LinkPending;
    }
    start();
    QDeadlineTimer deadline(Timing::linkMs(SwitchTimeoutMs));
    QMutexLocker lock(&m_linkLock);
    while (m_link == LinkPending) {
        if (!m_linkTold.wait(&m_linkLock, deadline))
            break;
    }
    return m_link;
}

void HartResender::tellLink(int state)
{
    QMutexLocker lock(&m_linkLock);
    m_link = state;
    m_linkTold.wakeAll();
}

// The owner's thread may itself be waiting for the driver to stop (closing), and
// would never run a switch the driver waited for: the driver gives the switch up
// once it is told to stop, and waits no longer than a bound in any case.
void HartResender::switchFromWorker(bool value)
{
    auto handOver = std::make_shared<SwitchHandOver>();
    QMetaObject::invokeMethod(
        this,
        [this, value, handOver] {
            int queued = SwitchHandOver::Queued;
            if (!handOver->state.compare_exchange_strong(queued, SwitchHandOver::Taken))
                return; // given up: the driver has gone on without it
            setActive(value);
            handOver->done.release();
        },
        Qt::QueuedConnection);
    QElapsedTimer waited;
    waited.start();
    const int limit = Timing::linkMs(SwitchTimeoutMs);
    while (!handOver->done.tryAcquire(1, 10)) {
        const bool stopping = m_driver && !m_driver->isRunning();
        if (!stopping && waited.elapsed() < limit)
            continue;
        int queued = SwitchHandOver::Queued;
        if (handOver->state.compare_exchange_strong(queued, SwitchHandOver::GivenUp)) {
            qWarning() << "HART bridge: switch not run,"
                       << (stopping ? "the driver is stopping" : "time-out");
            return;
        }
        // Taken just now: the owner's thread is switching and waits for nothing of ours.
        if (!handOver->done.tryAcquire(1, limit))
            qWarning() << "HART bridge: switch still running after the time-out";
        return;
    }
}

void HartResender::onProcessFinished(int result)
{
    Q_UNUSED(result)
    if (std::exchange(m_ending, false)) {
        // The program that HART mode's end asked to end has ended: the link stops, or
        // serves the program started since.
        if (std::exchange(m_startWhenEnded, false) && m_active.load())
            m_process->startProgram();
        else if (!m_active.load())
            stopAndWait();
        emit signalProcessFinish();
        return;
    }
    // A program the driver asked to end is already being left.
    if (m_active.load() && m_driver && !m_endAsked.load())
        m_driver->requestAction(ModbusHandler::actHartStop);
    emit signalProcessFinish();
}

void HartResender::onNavuHartReadId(qint64 windowId)
{
    if (windowId == 0)
        return;
    QWindow *window = QWindow::fromWinId(WId(windowId));
    if (!window)
        return;
    window->setTitle(tr("АРМ НАВУ-7700: HART"));
    connect(this, &HartResender::signalProcessFinish, window, &QObject::deleteLater);
}

void HartResender::deviceLoop()
{
    auto *loop = new QEventLoop;
    ExternalCommandHandler *link = ExternalCommandHandler::create(loop);
    if (!link->isBound()) {
        tellLink(LinkTaken);
        delete loop;
        return;
    }
    tellLink(LinkHeld);
    connect(link, &ExternalCommandHandler::signalReadIdFinish, this, &HartResender::onNavuHartReadId);
    connect(
        link, &ExternalCommandHandler::signalReadRequest, link,
        [this, link](QByteArray request) { onNavuHartReadRequest(link, request); }, Qt::DirectConnection);
    if (m_driver) {
        ModbusHandler *driver = m_driver;
        connect(
            link, &ExternalCommandHandler::signalReportCurrent, link,
            [driver](bool on) { driver->setCurrentReport(on); }, Qt::DirectConnection);
        connect(m_driver, &ModbusHandler::signalHartCurrentRead, link,
                &ExternalCommandHandler::onNavuCurrentMeasure);
    }
    while (isRunning()) {
        loop->processEvents(QEventLoop::AllEvents);
        msleep(5);
    }
    // The handler and its socket go with the loop, in this thread.
    delete loop;
}

void HartResender::onNavuHartReadRequest(ExternalCommandHandler *link, const QByteArray &request)
{
    if (!m_driver)
        return;
    // A frame the request registers cannot hold would never reach the modem:
    // the configurator gets an empty answer at once instead of a time-out.
    if (request.size() > MaxRequestLength) {
        link->onHartAnswer(QByteArray());
        return;
    }
    m_driver->setHartRequest(request);
    QElapsedTimer timer;
    timer.start();
    const int timeout = Timing::linkMs(AnswerTimeoutMs);
    while (isRunning() && timer.elapsed() < timeout) {
        if (m_driver->hartAnswerReady()) {
            link->onHartAnswer(m_driver->hartAnswer());
            return;
        }
        msleep(5);
    }
}

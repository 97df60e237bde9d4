#include "device/ModbusHandler.h"

#include "device/DeviceNavu.h"
#include "device/ModelChannels.h"
#include "framework/GlobalTexts.h"
#include "framework/Settings.h"
#include "framework/TerminationGuard.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

namespace {
ModbusHandler *g_instance = nullptr;

const char kIdentity[] = "NAVU-7700";

DeviceDateTime packDateTime(const QDateTime &t)
{
    DeviceDateTime d;
    const QDate date = t.date();
    const QTime time = t.time();
    d.year = uchar(qBound(0, date.year() - 2000, 255));
    d.month = uchar(date.month());
    d.day = uchar(date.day());
    d.hour = uchar(time.hour());
    d.minute = uchar(time.minute());
    d.second = uchar(time.second());
    d.millisecond = ushort(time.msec());
    return d;
}
} // namespace

ModbusHandler::ModbusHandler(QObject *parent) : ModbusControl(parent)
{
    qRegisterMetaType<ThermocoupleTableImage>("ThermocoupleTableImage");
    m_reportClock.start();
}

ModbusHandler::~ModbusHandler()
{
    stopAndWait();
    if (g_instance == this)
        g_instance = nullptr;
}

void ModbusHandler::create(QObject *parent)
{
    if (g_instance)
        return;
    g_instance = new ModbusHandler(parent);
    if (Settings *settings = Settings::instance())
        settings->setLinkControl(g_instance);
}

ModbusHandler *ModbusHandler::instance()
{
    return g_instance;
}

void ModbusHandler::setDevice(DeviceNavu *device)
{
    QMutexLocker locker(&deviceMutex());
    m_device = device;
}

void ModbusHandler::setHooks(const Hooks &hooks)
{
    {
        QMutexLocker locker(&m_hooksLock);
        m_hooks = hooks;
    }
    refreshSettings();
}

ModbusHandler::Hooks ModbusHandler::hooks() const
{
    return currentHooks();
}

ModbusHandler::Hooks ModbusHandler::currentHooks() const
{
    QMutexLocker locker(&m_hooksLock);
    return m_hooks;
}

void ModbusHandler::refreshSettings()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        return;
    DriverSettings s;
    if (Settings *settings = Settings::instance())
        s.pollPeriodMs = settings->pollPeriodMs();
    const Hooks h = currentHooks();
    if (h.driverSettings)
        h.driverSettings(&s);
    QMutexLocker locker(&m_settingsLock);
    m_publishedSettings = s;
}

void ModbusHandler::takeSettings()
{
    QMutexLocker locker(&m_settingsLock);
    m_settings = m_publishedSettings;
}

void ModbusHandler::askForSettings()
{
    // One request at a time; the handler object lives in the GUI thread.
    if (m_settingsAsked.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_settingsAsked.store(false);
            refreshSettings();
        },
        Qt::QueuedConnection);
}

void ModbusHandler::setMode(int mode)
{
    // Kept until the loop is between actions, where the link lock is free.
    m_pendingMode.store(mode);
    if (!isRunning())
        applyPendingLink();
}

void ModbusHandler::applyPendingLink()
{
    const int mode = m_pendingMode.exchange(-1);
    if (mode >= 0)
        ModbusControl::setMode(mode);
}

// ---------------------------------------------------------------- requests

bool ModbusHandler::requestAction(int action)
{
    return requestAction(action, nullptr);
}

bool ModbusHandler::requestAction(int action, const std::function<bool()> &whenIdle)
{
    QCoreApplication *app = QCoreApplication::instance();
    const bool mainThread = app && QThread::currentThread() == app->thread();
    for (int sleeps = 0;; ++sleeps) {
        // A driver that has ended serves nothing: no request waits for it.
        if (ended())
            return false;
        // The settings the action will work with are copied when it may be taken.
        if (mainThread && m_nextAction.load() == 0)
            refreshSettings();
        // Tested and stored under the lock the worker takes a request under: two
        // callers never both find the slot free. The lock is held only briefly;
        // a caller that does not get it at once waits on like one that found the
        // slot taken.
        bool free = false;
        bool withdrawn = false;
        if (m_actionMutex.tryLock(Timing::ms(10))) {
            QThread *holder = m_slotHolder.load();
            free = m_nextAction.load() == 0 && (!holder || holder == QThread::currentThread()) &&
                   (!whenIdle || m_currentAction.load() == actIdle);
            // Under the lock the worker takes nothing new: no read lands over what is stored here.
            if (free && whenIdle && !whenIdle()) {
                free = false;
                withdrawn = true;
            }
            if (free) {
                m_slotHolder.store(nullptr);
                if (action == actWriteDateTime && Settings::instance() && mainThread) {
                    QMutexLocker clock(&m_clockLock);
                    m_clockToWrite = Settings::instance()->deviceDateTime->value();
                }
                m_nextAction.store(action);
            }
            m_actionMutex.unlock();
        }
        if (free)
            return true;
        if (withdrawn)
            return false;
        if (sleeps >= 10002)
            break;
        Timing::sleep(10);
        if (mainThread)
            QCoreApplication::processEvents();
    }
    // The user's page is told that its request did not go out.
    if (mainThread && !ended())
        UserMessage::post(tr("Калибратор занят: запрос не выполнен. Повторите действие."));
    return false;
}

bool ModbusHandler::waitAction(int action, int timeoutMs, const bool *stop)
{
    if (!m_waitMutex.tryLock(Timing::ms(1000)))
        return false;
    m_waiting.store(true);
    m_awaitedAction.store(action);
    m_waitMutex.unlock();
    QElapsedTimer timer;
    timer.start();
    const int limit = Timing::ms(timeoutMs);
    for (;;) {
        if (timer.elapsed() >= limit) {
            if (m_waitMutex.tryLock(Timing::ms(1000))) {
                m_awaitedAction.store(0);
                m_waiting.store(false);
                m_waitMutex.unlock();
            }
            return false;
        }
        if (!m_waiting.load())
            return true;
        if (stop && *stop)
            return false;
        Timing::sleep(10);
    }
}

void ModbusHandler::holdSlotForCurrentThread()
{
    QMutexLocker locker(&m_actionMutex);
    m_slotHolder.store(QThread::currentThread());
}

void ModbusHandler::releaseSlot()
{
    QMutexLocker locker(&m_actionMutex);
    if (m_slotHolder.load() == QThread::currentThread())
        m_slotHolder.store(nullptr);
}

void ModbusHandler::actionDone(int action)
{
    if (!m_waitMutex.tryLock(Timing::ms(1000)))
        return;
    if (m_awaitedAction.load() == action) {
        m_awaitedAction.store(0);
        m_waiting.store(false);
    }
    m_waitMutex.unlock();
}

void ModbusHandler::onStopPressed()
{
    setStopRequested(true);
    QMutexLocker locker(&m_actionMutex);
    m_nextAction.store(actDisconnect);
    emit signalLockProgress(100);
}

void ModbusHandler::setHartRequest(const QByteArray &request)
{
    QMutexLocker locker(&m_hartLock);
    m_answerReady.store(false);
    m_hartAnswer.clear();
    m_hartRequest = request;
    ++m_hartGeneration;
}

QByteArray ModbusHandler::hartAnswer() const
{
    QMutexLocker locker(&m_hartLock);
    return m_hartAnswer;
}

// ---------------------------------------------------------------- handshake

bool ModbusHandler::waitReady(int ms)
{
    RegisterBlock *busy = m_device ? &m_device->blockBusy : nullptr;
    if (!busy) {
        mark();
        return false;
    }
    busy->setData(0, 2);
    const int polls = ms / 100;
    for (int i = 0; i < polls; ++i) {
        // A read left unanswered has spent its retries: a silent calibrator is not
        // asked again for the rest of the wait (a long one would last hours). Nor
        // is it asked once the worker is stopped, unless these are its last steps.
        if (!readRegistersGroup(busy) || (!isRunning() && !finishing()))
            break;
        const quint16 v = busy->data(0);
        if (v == 0 || v == 2)
            break;
        msleep(100);
    }
    if (busy->data(0) == 0) {
        setLastResult(resultOk);
        return true;
    }
    mark();
    return false;
}

bool ModbusHandler::sendCommand(int code, int waitMs)
{
    if (!m_device) {
        mark();
        return false;
    }
    m_device->blockCommand.setData(0, quint16(code));
    if (!writeRegisters(&m_device->blockCommand))
        return false;
    return waitReady(waitMs);
}

void ModbusHandler::mark()
{
    setLastResult(resultError);
    countError();
}

void ModbusHandler::idle()
{
    // A nested action's return to idle is no end of the chain: the next action
    // stays non-zero, so no request slips in, and the chain's progress runs on.
    if (m_depth > 1)
        return;
    m_nextAction.store(actIdle);
    setProgressActive(false);
}

void ModbusHandler::resumeCounterReports()
{
    const Hooks h = currentHooks();
    if (h.resumeCounterReports)
        h.resumeCounterReports();
}

bool ModbusHandler::modeIn(std::initializer_list<int> modes) const
{
    const int mode = m_device ? m_device->mode() : -1;
    for (int m : modes) {
        if (m == mode)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- connection

bool ModbusHandler::connectDevice(bool open)
{
    if (!m_device) {
        m_nextAction.store(actIdle);
        setProgressActive(false);
        mark();
        return false;
    }
    if (m_device->isConnected())
        m_device->setConnected(false);
    m_linkDropped.store(false);
    if (!openConnection(open)) {
        m_nextAction.store(actIdle);
        setProgressActive(false);
        mark();
        return false;
    }
    if (!open) {
        m_nextAction.store(actIdle);
        setProgressActive(false);
        setLastResult(resultOk);
        return true;
    }
    if (!readRegistersGroup(&m_device->blockIdentity)) {
        m_device->setConnected(false);
        m_nextAction.store(actIdle);
        setProgressActive(false);
        emit signalLockProgress(100);
        return true;
    }
    bool match = true;
    for (int k = 0; k < 9; ++k) {
        const QChar c = QLatin1Char(kIdentity[k]);
        const quint16 expected = c.unicode() > 255 ? 0 : c.unicode();
        if (m_device->blockIdentity.data(k) != expected)
            match = false;
    }
    if (!match) {
        m_device->setConnected(false);
        m_nextAction.store(actIdle);
        setProgressActive(false);
        setLastResult(resultInvalid);
        return false;
    }
    m_device->setConnected(true);
    m_modeLeftUnconfirmed.store(0); // what a disconnection left is this calibrator's to tell again
    setLastResult(resultOk);
    m_nextAction.store(actReadAll);
    emit signalLockProgress(100);
    return true;
}

// ---------------------------------------------------------------- loop

void ModbusHandler::updateLock()
{
    const int current = m_currentAction.load();
    if (!m_lockSuppressed.load()) {
        const uchar wanted = (current != actIdle && current != actEmulWriteValue) ? 1 : 0;
        if (wanted != lockState()) {
            setLockState(wanted);
            emit signalLockScreen(wanted != 0);
        }
    } else if (lockState()) {
        setLockState(0);
        emit signalLockScreen(false);
    }
}

void ModbusHandler::deviceLoop()
{
    m_loopEntered.store(true);
    while (isRunning()) {
        updateLock();
        applyPendingLink();
        deviceMutex().lock();
        setStopRequested(false);
        executeAction(m_currentAction.load());
        noteLinkLoss();
        deviceMutex().unlock();
        askForSettings();
        m_actionMutex.lock();
        m_currentAction.store(m_nextAction.load());
        m_actionMutex.unlock();
        msleep(5);
    }
    finishWork();
}

// A link that died under a connected calibrator (peer restarted, serial port
// gone) ends the connection as a failed disconnection: the pages and the status
// bar show the calibrator disconnected, the poll stops, and connecting again
// opens a fresh link.
void ModbusHandler::noteLinkLoss()
{
    if (!linkLost() || !m_device || !m_device->isConnected())
        return;
    m_linkDropped.store(true);
    QMutexLocker locker(&m_actionMutex);
    const int next = m_nextAction.load();
    if (next != actConnect && next != actDisconnect)
        m_nextAction.store(actDisconnect);
}

void ModbusHandler::finishWork()
{
    TerminationGuard::Work work(tr("выход калибратора из режима и закрытие связи с ним"));
    deviceMutex().lock();
    m_modeNotLeft.store(0);
    m_modeNotLeftLinkLost.store(false);
    if (m_device && !m_device->isConnected() && m_modeLeftUnconfirmed.load() != 0) {
        m_modeNotLeft.store(m_modeLeftUnconfirmed.load());
        m_modeNotLeftLinkLost.store(m_modeLeftUnanswered.load());
    }
    if (m_device && m_device->isConnected()) {
        // The configurator's last frames (what it ends on a device) are the driver's own
        // last steps: a request is not cut short because the worker is ending.
        setFinishing(true);
        endHartProgram();
        setFinishing(false);
        const int mode = m_device->mode();
        if (modeIn({4, 5, 6, 8})) {
            setFinishing(true);
            // Each command goes out whatever the calibrator's readiness after the one before, but
            // none after a write the line did not take (its retries spent): a silent line costs
            // one request's wait, not four. The mode read back tells whether it was left.
            const int commands[3] = {1, 3, 2};
            bool taken = true;
            for (int i = 0; i < 3; ++i) {
                if (taken) {
                    m_device->blockCommand.setData(0, quint16(commands[i]));
                    taken = writeRegisters(&m_device->blockCommand);
                    if (taken)
                        waitReady(1500);
                }
                emit signalLockProgress(25 * (i + 1));
            }
            if (!taken || !readRegistersGroup(&m_device->blockMode) || modeIn({4, 5, 6, 8}))
                m_modeNotLeft.store(mode);
        }
        connectDevice(false);
        setFinishing(false);
    }
    m_currentAction.store(actIdle);
    m_nextAction.store(actIdle);
    deviceMutex().unlock();
}

void ModbusHandler::emitFinished(int action, int result)
{
    if (action == actIdle)
        return;
    if (stopRequested()) {
        setStopRequested(false);
        return;
    }
    emit signalActionFinished(action, result);
}

void ModbusHandler::executeAction(int action)
{
    const int errorMark = errorCount();
    if (m_depth == 0)
        takeSettings();
    ++m_depth;
    if (action >= 0 && action < ActionCount) {
        runAction(action);
    } else {
        // Unknown numbers do nothing and return to idle.
        idle();
    }
    --m_depth;
    // A failed step anywhere in the action, nested actions included, is its result.
    int result = lastResult();
    if (result == resultOk && failedSince(errorMark))
        result = resultError;
    if (action != actIdle)
        setLastResult(result);
    // A requested action carried out without a failed transfer: the calibrator
    // answers, even in a mode without a poll (its live values stay old until a
    // poll is answered).
    if (m_depth == 0 && action > actIdle && action < ActionCount && result == resultOk && m_device &&
        m_device->isConnected()) {
        m_device->setAnswering(true);
    }
    emitFinished(action, result);
}

void ModbusHandler::runAction(int action)
{
    DeviceNavu *d = m_device;
    if (!d && action != actIdle && action != actReadMeasureArchive) {
        mark();
        idle();
        return;
    }
    switch (action) {
    case actIdle:
        idlePoll();
        break;
    case actConnect:
        connectDevice(true);
        break;
    case actDisconnect:
        actDisconnectSteps();
        break;
    case actReadInfo:
        emit signalLockProgress(0);
        readRegistersGroup(&d->blockInfo);
        emit signalLockProgress(100);
        idle();
        break;
    case actReadStatus:
        if (!readRegistersGroup(&d->blockMode))
            d->blockMode.clear();
        actionDone(actReadStatus);
        idle();
        break;
    case actReadMeasureArchive:
        setLastResult(resultOk);
        idle();
        break;
    case actReadMainSettings:
        readRegistersGroup(&d->blockIdentity);
        idle();
        break;
    case actReadAll:
        actReadAllSteps();
        break;
    case actReadSettings:
        if (!readRegistersGroup(&d->blockSettings))
            mark();
        if (!readRegistersGroup(&d->blockSettings2))
            mark();
        idle();
        break;
    case actWriteSettings:
        actWriteSettingsSteps();
        break;
    case actReadDateTime:
        readDateTime();
        idle();
        break;
    case actWriteDateTime:
        actWriteDateTimeSteps(false);
        break;
    case actWriteDateTimePc:
        actWriteDateTimeSteps(true);
        break;
    case actStop: {
        if (!openSession()) {
            idle();
            break;
        }
        const bool left = leaveMode();
        resumeCounterReports();
        sendCommand(2, 1500);
        if (!left)
            mark();
        then(actReadStatus);
        break;
    }
    case actMeasureStart:
        actModeStartSteps(7, actMeasureReadSettings);
        break;
    case actEmulStart:
        actModeStartSteps(8, actEmulReadSettings);
        break;
    case actMeasureReadSettings:
        actReadChannelSettings(false);
        break;
    case actEmulReadSettings:
        actReadChannelSettings(true);
        break;
    case actMeasureWriteSettings:
        actWriteChannelSettings(false);
        break;
    case actEmulWriteSettings:
        actWriteChannelSettings(true);
        break;
    case actWriteConfigMode:
        // As the channel settings write: a configuration the calibrator did not take is not
        // applied, and nothing is read back after the step that failed.
        noteUnwritten(-1, 0);
        if (!writeRegisters(&d->blockChannelSettings, 0, 1)) {
            noteUnwritten(d->blockChannelSettings.start(), 1);
            mark();
            idle();
            break;
        }
        if (!sendCommands({11})) {
            idle();
            break;
        }
        if (d->mode() == 5)
            then(actMeasureReadSettings);
        else if (d->mode() == 6)
            then(actEmulReadSettings);
        else
            idle();
        break;
    case actHartStart:
        actHartSteps(true);
        break;
    case actHartStop:
        actHartSteps(false);
        break;
    case actEmulWriteValue:
        if (!writeRegisterRange(&d->blockChannelSettings, 119, 123))
            mark();
        idle();
        break;
    case actEmulWriteCounterState: {
        const Hooks h = currentHooks();
        if (h.counterState)
            d->blockCounterState.setData(0, h.counterState());
        if (!writeRegisters(&d->blockCounterState))
            mark();
        resumeCounterReports();
        idle();
        break;
    }
    case actSessionCloseOpen:
        if (!sendCommand(2, 1500) || !sendCommand(1, 1500)) {
            mark();
            idle();
            break;
        }
        actionDone(actSessionCloseOpen);
        idle();
        break;
    case actReadMeasureData:
        readMeasureData();
        idle();
        break;
    default:
        runProcedureAction(action);
        break;
    }
}

void ModbusHandler::idlePoll()
{
    if (!isRunning() || !m_device || !m_device->isConnected()) {
        msleep(100);
        return;
    }
    const int mode = m_device->mode();
    if (mode == 5 || mode == 6 || mode == 8)
        readMeasureData();
    else if (mode == 7)
        relayHart();
}

// ---------------------------------------------------------------- link and reading

void ModbusHandler::actDisconnectSteps()
{
    if (m_linkDropped.exchange(false)) {
        // The calibrator stays in the mode it had: the close says so, as nothing can end it now.
        if (modeIn({4, 5, 6, 8}))
            keepModeLeftUnconfirmed(true);
        connectDevice(false);
        mark();
        return;
    }
    if (modeIn({4, 5, 6, 8})) {
        const int silences = silenceCount();
        bool left = false;
        if (sendCommand(1, 1500)) {
            emit signalLockProgress(25);
            // The mode's end (3) done is the calibrator out of its mode; the session's close
            // after it is the link's business.
            left = sendCommand(3, 1500);
            if (left) {
                emit signalLockProgress(50);
                if (sendCommand(2, 1500))
                    emit signalLockProgress(75);
            }
        }
        if (!left) {
            // The link closes all the same, but the calibrator may still be in its mode: the
            // close says so, as after a lost link.
            keepModeLeftUnconfirmed(silenceCount() != silences);
            connectDevice(false);
            mark();
            return;
        }
    }
    connectDevice(false);
}

void ModbusHandler::keepModeLeftUnconfirmed(bool unanswered)
{
    m_modeLeftUnanswered.store(unanswered);
    m_modeLeftUnconfirmed.store(m_device->mode());
}

void ModbusHandler::actReadAllSteps()
{
    if (!m_device->isConnected()) {
        idle();
        return;
    }
    beginProgress(100);
    const int nested[5] = {actReadInfo, actReadStatus, actReadSettings, actReadDateTime, actReadStatus};
    for (int a : nested)
        executeAction(a);
    switch (m_device->mode()) {
    case 4:
        executeAction(actCalibrationRead);
        break;
    case 5:
        executeAction(actMeasureReadSettings);
        break;
    case 6:
        executeAction(actEmulReadSettings);
        break;
    case 8:
        executeAction(actVerificationRead);
        break;
    default:
        break;
    }
    idle();
}

void ModbusHandler::actWriteSettingsSteps()
{
    noteUnwritten(-1, 0);
    if (!openSession()) {
        mark();
        idle();
        return;
    }
    // The first write not taken ends the action: nothing goes out after it.
    for (RegisterBlock *block : {&m_device->blockSettings, &m_device->blockSettings2}) {
        if (!writeRegisters(block)) {
            noteUnwritten(block->start(), block->count());
            mark();
            idle();
            return;
        }
    }
    sendCommand(2, 1500);
    then(actReadSettings);
}

// ---------------------------------------------------------------- clock

bool ModbusHandler::readDateTime()
{
    RegisterBlock &b = m_device->blockDateTime;
    if (!readRegistersGroup(&b))
        return false;
    DeviceDateTime t;
    t.year = uchar(b.data(0) >> 8);
    t.month = uchar(b.data(0) & 0xFF);
    t.day = uchar(b.data(1) >> 8);
    t.hour = uchar(b.data(1) & 0xFF);
    t.minute = uchar(b.data(2) >> 8);
    t.second = uchar(b.data(2) & 0xFF);
    t.millisecond = b.data(3);
    const qint64 readAt = QDateTime::currentMSecsSinceEpoch();
    // The settings belong to the GUI thread: the value goes there queued and
    // arrives before this action's finished signal.
    auto apply = [t, readAt] {
        if (Settings *s = Settings::instance()) {
            s->clockReadMs = readAt;
            s->deviceDateTime->setDeviceTime(t);
        }
    };
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        apply();
    else
        QMetaObject::invokeMethod(app, apply, Qt::QueuedConnection);
    return true;
}

bool ModbusHandler::writeDateTime(const QDateTime &value)
{
    const DeviceDateTime t = packDateTime(value);
    RegisterBlock &b = m_device->blockDateTime;
    b.setData(0, quint16(t.year << 8 | t.month));
    b.setData(1, quint16(t.day << 8 | t.hour));
    b.setData(2, quint16(t.minute << 8 | t.second));
    b.setData(3, t.millisecond);
    if (!writeRegisters(&b))
        return false;
    return waitReady(3500);
}

void ModbusHandler::actWriteDateTimeSteps(bool pcTime)
{
    then(actReadDateTime);
    const bool opened = openSession();
    if (!opened) {
        if (!pcTime)
            mark();
        return;
    }
    QDateTime value;
    Settings *s = Settings::instance();
    if (pcTime) {
        value = QDateTime::currentDateTime().addMSecs(500);
        if (s) {
            const ParameterDateTime *p = s->deviceDateTime;
            if (p->minimum().isValid() && value < p->minimum())
                value = p->minimum();
            if (p->maximum().isValid() && value > p->maximum())
                value = p->maximum();
            auto apply = [value] {
                if (Settings *settings = Settings::instance())
                    settings->deviceDateTime->setValue(value);
            };
            QCoreApplication *app = QCoreApplication::instance();
            if (!app || QThread::currentThread() == app->thread())
                apply();
            else
                QMetaObject::invokeMethod(app, apply, Qt::QueuedConnection);
        }
    } else {
        QMutexLocker clock(&m_clockLock);
        value = m_clockToWrite;
        m_clockToWrite = QDateTime();
        if (!value.isValid() && s)
            value = s->deviceDateTime->value();
    }
    const bool written = value.isValid() && writeDateTime(value);
    sendCommand(2, 1500);
    if (!written)
        mark();
}

// ---------------------------------------------------------------- working mode

void ModbusHandler::actModeStartSteps(int command, int nextAction)
{
    if (!openSession()) {
        idle();
        return;
    }
    // No start of a mode on a calibrator that did not confirm leaving its own.
    if (modeIn({4, 7, 8}) && !leaveMode()) {
        mark();
        resumeCounterReports();
        idle();
        return;
    }
    if (!sendCommand(command, 1500))
        mark();
    resumeCounterReports();
    msleep(100);
    then(nextAction);
}

void ModbusHandler::actHartSteps(bool start)
{
    if (!openSession()) {
        idle();
        return;
    }
    if (!start)
        endHartProgram();
    const bool left = leaveMode();
    if (start) {
        m_currentReport.store(false);
        if (!sendCommand(9, 1500))
            mark();
        msleep(100);
        m_hartStartRefused.store(false);
    } else {
        sendCommand(2, 1500);
        if (!left)
            mark();
    }
    emit signalHartSetActive(start);
    // The bridge has switched (the signal waits for it); one that could not hold its link
    // started no configurator, and the calibrator leaves HART mode as "Стоп" leaves it.
    if (start && m_hartStartRefused.exchange(false)) {
        const bool leftAgain = leaveMode();
        sendCommand(2, 1500);
        if (!leftAgain)
            mark();
    }
    then(actReadStatus);
}

// ---------------------------------------------------------------- HART relay

void ModbusHandler::endHartProgram()
{
    if (!m_hartProgramRunning.load() || !m_device || m_device->mode() != 7)
        return;
    emit signalHartProgramEnd();
    QElapsedTimer waited;
    waited.start();
    while (m_hartProgramRunning.load() && waited.elapsed() < Timing::linkMs(HartEndWaitMs)) {
        relayHart();
        msleep(5);
    }
}

void ModbusHandler::relayHart()
{
    DeviceNavu *d = m_device;
    if (!d)
        return;
    if (m_currentReport.load() && m_reportClock.elapsed() > Timing::ms(int(m_currentReportPeriodMs))) {
        if (readRegistersGroup(&d->blockLive)) {
            QByteArray record;
            record.append(char(d->blockLive.data(1) & 0xFF));
            const quint16 words[4] = {d->blockLive.data(2), d->blockLive.data(3), d->blockLive.data(4),
                                      d->blockLive.data(5)};
            for (quint16 w : words) {
                record.append(char(w & 0xFF));
                record.append(char(w >> 8));
            }
            emit signalHartCurrentRead(record);
            m_reportClock.restart();
        }
    }
    QByteArray request;
    quint64 generation = 0;
    {
        QMutexLocker locker(&m_hartLock);
        request = m_hartRequest;
        generation = m_hartGeneration;
    }
    if (request.isEmpty())
        return;
    const int length = qMin(request.size(), 1024);
    QByteArray bytes = request.left(length);
    d->blockHartRequest.setBytes(bytes);
    d->blockHartRequestLength.setData(0, quint16(request.size() & 0xFFFF));
    d->blockHartAnswer.clear();
    d->blockHartAnswerHeader.setData(0, 0);
    d->blockHartAnswerHeader.setData(1, 0);
    const int registers = qMin(length / 2 + 1, d->blockHartRequest.count());
    if (!writeRegisters(&d->blockHartRequest, 0, registers) || !writeRegisters(&d->blockHartRequestLength)) {
        msleep(1000);
        return;
    }
    emit signalHartDisplay(0, request);
    {
        QMutexLocker locker(&m_hartLock);
        if (m_hartGeneration == generation)
            m_hartRequest.clear();
    }
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (timer.elapsed() >= Timing::linkMs(int(m_hartAnswerTimeoutMs))) {
            setLastResult(resultOk);
            return;
        }
        if (!readRegistersGroup(&d->blockHartAnswerHeader))
            return;
        if (d->blockHartAnswerHeader.data(0) != 0) {
            QByteArray answer;
            const int answerLength = qMin(int(d->blockHartAnswerHeader.data(1)), 1022);
            if (answerLength > 0) {
                if (!readRegistersGroup(&d->blockHartAnswer))
                    return;
                answer = d->blockHartAnswer.toBytes(1022).left(answerLength);
            }
            {
                // A request handed over meanwhile waits for its own answer: this
                // one belongs to a request the bridge has given up on.
                QMutexLocker locker(&m_hartLock);
                if (m_hartGeneration == generation) {
                    m_hartAnswer = answer;
                    m_answerReady.store(true);
                }
            }
            emit signalHartDisplay(1, answer);
            msleep(200);
            setLastResult(resultOk);
            return;
        }
        msleep(50);
    }
}

#include "Source/Protocols/Modbus/ModbusControl.h"

#include "framework/Timing.h"

#include <QHash>
#include <QMetaMethod>
#include <QSerialPortInfo>
#include <QVector>
#include <QtDebug>

#include <modbus/modbus.h>

#include <cerrno>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

void splitUs(long long us, uint32_t *sec, uint32_t *usec)
{
    *sec = uint32_t(us / 1000000);
    *usec = uint32_t(us % 1000000);
}

// Errors after which the link cannot carry another request.
bool deadLinkError(int error)
{
    switch (error) {
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ENOTCONN:
    case ESHUTDOWN:
    case EBADF:
    case EIO:
    case ENXIO:
    case ENODEV:
        return true;
    default:
        return false;
    }
}

} // namespace

ModbusControl::ModbusControl(QObject *parent) : ExternalDeviceHandler(parent) {}

ModbusControl::~ModbusControl()
{
    stopAndWait();
    closeContext();
}

void ModbusControl::setMode(int mode)
{
    if (!m_mutex.tryLock(Timing::ms(1000)))
        return;
    m_mode.store(mode);
    m_mutex.unlock();
}

void ModbusControl::setTcpSettings(const ModbusTcpSettings &settings)
{
    QMutexLocker locker(&m_settingsLock);
    m_tcpSettings = settings;
}

void ModbusControl::setRtuSettings(const ModbusRtuSettings &settings)
{
    QMutexLocker locker(&m_settingsLock);
    m_rtuSettings = settings;
}

void ModbusControl::setSlaveId(int id)
{
    QMutexLocker locker(&m_settingsLock);
    m_slaveId = id;
}

ModbusTcpSettings ModbusControl::tcpSettings() const
{
    QMutexLocker locker(&m_settingsLock);
    return m_tcpSettings;
}

ModbusRtuSettings ModbusControl::rtuSettings() const
{
    QMutexLocker locker(&m_settingsLock);
    return m_rtuSettings;
}

int ModbusControl::slaveId() const
{
    QMutexLocker locker(&m_settingsLock);
    return m_slaveId;
}

int ModbusControl::quietWindowMs()
{
    return Timing::linkMs(int(LinkTimeoutUs / 1000));
}

void ModbusControl::closeContext()
{
    modbus_t *ctx = m_context.exchange(nullptr);
    if (ctx) {
        modbus_close(ctx);
        modbus_free(ctx);
    }
    releasePort();
}

bool ModbusControl::claimPort(const QByteArray &device)
{
#ifdef Q_OS_UNIX
    // One program per port: the claim is taken before the port is set up, so a
    // second opener never changes the line of the first. The lock dies with the
    // process however it ends; the port's exclusive mode (TIOCEXCL) is not used:
    // a pseudo-terminal keeps it after a crash, and the port stays refused.
    const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_openFailure.store(errno == EBUSY ? OpenBusy : OpenFailed);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_openFailure.store(errno == EWOULDBLOCK ? OpenBusy : OpenFailed);
        ::close(fd);
        return false;
    }
    m_claimFd.store(fd);
#else
    Q_UNUSED(device)
#endif
    return true;
}

void ModbusControl::releasePort()
{
#ifdef Q_OS_UNIX
    const int fd = m_claimFd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
#endif
}

QString ModbusControl::serialDeviceName(const QString &portName)
{
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\") + portName;
#else
    if (portName.isEmpty() || portName.contains(QLatin1Char('/')))
        return portName;
    return QStringLiteral("/dev/") + portName;
#endif
}

QStringList ModbusControl::availablePorts(const QStringList &extraPaths)
{
    QStringList ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        ports.append(info.portName());
    for (const QString &path : extraPaths) {
        if (!path.isEmpty() && !ports.contains(path))
            ports.append(path);
    }
    return ports;
}

bool ModbusControl::openConnection(bool open)
{
    if (!open) {
        closeContext();
        m_linkLost.store(false);
        emit signalLockProgress(100);
        return true;
    }
    emit signalLockProgress(0);
    emit signalLockMode(1);
    closeContext();
    m_openFailure.store(OpenFailed);
    m_linkLost.store(false);
    m_unsettled = false;
    m_strayAnswer = false;
    m_retried = false;
    m_lastFailed = false;
    m_lastRequest = RequestKey();
    m_capture.reset();
    const ModbusTcpSettings tcp = tcpSettings();
    const ModbusRtuSettings rtu = rtuSettings();
    modbus_t *ctx = nullptr;
    if (m_mode.load() == 0) {
        const QByteArray address = tcp.address.toUtf8();
        const QByteArray port = QByteArray::number(tcp.port);
        ctx = modbus_new_tcp_pi(address.constData(), port.constData());
    } else {
        const QByteArray device = serialDeviceName(rtu.portName).toUtf8();
        if (!claimPort(device))
            return false;
        ctx = modbus_new_rtu(device.constData(), rtu.baudRate, rtu.parity, rtu.dataBits, rtu.stopBits);
    }
    if (!ctx) {
        releasePort();
        return false;
    }
    modbus_set_slave(ctx, slaveId());
    modbus_flush(ctx);
    uint32_t sec = 0, usec = 0;
    splitUs(Timing::linkUs(LinkTimeoutUs), &sec, &usec);
    modbus_set_response_timeout(ctx, sec, usec);
    modbus_set_byte_timeout(ctx, sec, usec);
    if (modbus_connect(ctx) == -1) {
        modbus_free(ctx);
        releasePort();
        return false;
    }
    m_context.store(ctx);
    m_openFailure.store(OpenOk);
    return true;
}

void ModbusControl::prepareLine(const RequestKey &key)
{
    const bool same = key == m_lastRequest;
    // A retry after a time-out or a stray answer: the answers to the earlier
    // attempts, and the one to this attempt when an earlier answer is taken for
    // it, may still come. (An exception, short or damaged answer was the whole
    // answer to its attempt and leaves nothing on the way.)
    if (same && m_lastFailed && m_unsettled)
        m_retried = true;
    if (m_unsettled && (m_strayAnswer || !same))
        settleLine();
    m_lastRequest = key;
    if (modbus_t *ctx = m_context.load())
        flushLine(ctx);
}

void ModbusControl::flushLine(modbus_t *ctx)
{
#ifdef Q_OS_UNIX
    // A flush costs a driver call (and wakes a pseudo-terminal's other end):
    // skipped when nothing waits to be read or to be sent.
    const int fd = modbus_get_socket(ctx);
    int in = -1, out = -1;
    if (fd >= 0 && ::ioctl(fd, FIONREAD, &in) == 0 && in == 0 && ::ioctl(fd, TIOCOUTQ, &out) == 0 && out == 0)
        return;
#endif
    modbus_flush(ctx);
}

void ModbusControl::settleLine()
{
    modbus_t *ctx = m_context.load();
    const int fd = ctx ? modbus_get_socket(ctx) : -1;
    if (fd < 0) {
        m_unsettled = false;
        return;
    }
    // After a retried request an answer may come as late as the one the retry
    // took, well after the retry's own end: the line is given two windows.
    const int quietMs = m_retried ? 2 * quietWindowMs() : quietWindowMs();
#ifdef Q_OS_UNIX
    // Whatever arrives is a late answer to an abandoned request: it is read
    // and dropped until the line has been silent for the whole window. A line
    // that never falls silent is given up on after two windows.
    QElapsedTimer total;
    total.start();
    while (m_lineClock.elapsed() < quietMs && total.elapsed() < 2 * qint64(quietMs)) {
        if (m_stopRequested.load())
            return;
        pollfd p{fd, POLLIN, 0};
        const int wait = int(qBound<qint64>(1, quietMs - m_lineClock.elapsed(), 50));
        const int n = ::poll(&p, 1, wait);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (p.revents & (POLLERR | POLLNVAL))) {
            loseLink();
            return;
        }
        if (n == 0)
            continue;
        char stray[260];
        const ssize_t got = ::read(fd, stray, sizeof stray);
        if (got > 0) {
            m_lineClock.start();
        } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            loseLink(); // end of stream: the peer has gone
            return;
        }
    }
#else
    while (m_lineClock.elapsed() < quietMs && !m_stopRequested.load()) {
        modbus_flush(ctx);
        msleep(10);
    }
#endif
    m_unsettled = false;
    m_strayAnswer = false;
    m_retried = false;
}

void ModbusControl::noteOutcome(bool ok, int error)
{
    m_lastFailed = !ok;
    if (m_retried) {
        // Whatever its outcome, a retried request leaves the line unsettled
        // from its end on.
        m_unsettled = true;
        m_lineClock.start();
    }
    if (ok)
        return;
    if (deadLinkError(error)) {
        m_silenceCount.fetch_add(1);
        loseLink();
        noteRequestUnanswered();
        return;
    }
    if (error == ETIMEDOUT) {
        m_silenceCount.fetch_add(1);
        m_unsettled = true;
        m_lineClock.start();
        noteRequestUnanswered();
    } else if (m_unsettled) {
        // Most likely the late answer to an earlier attempt (over TCP, one with
        // another transaction id): the answer to this attempt is still to come.
        m_strayAnswer = true;
        m_lineClock.start();
    }
}

void ModbusControl::loseLink()
{
    m_linkLost.store(true);
    m_unsettled = false;
    m_strayAnswer = false;
    m_retried = false;
    m_lastFailed = false;
    closeContext();
}

bool ModbusControl::infoWanted() const
{
    // The text is built for every request: only when someone shows it.
    static const QMetaMethod info = QMetaMethod::fromSignal(&ModbusControl::signalModbusInfo);
    return isSignalConnected(info);
}

void ModbusControl::pauseAfterRequest()
{
    const int pause = m_requestPauseMs.load();
    if (pause > 0)
        msleep(pause);
}

// A stopped worker whose last request went unanswered sends nothing more (nor
// waits for the line to settle) until its last steps: the rest of the action
// it was in fails at once instead of costing a time-out per request.
bool ModbusControl::stoppedOnSilence() const
{
    return m_lastFailed && m_unsettled && workerGone() && !m_finishing.load();
}

bool ModbusControl::failRequest()
{
    m_errorCount.fetch_add(1);
    m_lastResult.store(resultError);
    return false;
}

void ModbusControl::emitCapturedFrames()
{
    if (m_capture.sentLength() > 0)
        emit signalModbusDisplay(0, m_capture.sentFrame());
    if (m_capture.receivedLength() > 0)
        emit signalModbusDisplay(1, m_capture.receivedFrame());
}

bool ModbusControl::readRegistersGroup(RegisterBlock *block, int count)
{
    if (!block)
        return failRequest();
    if (count > block->count()) {
        qWarning() << "readRegistersGroup"
                   << "OUT OF LIMITS" << block->count() << count;
        return false;
    }
    if (block->kind() != RegisterBlock::Holding && block->kind() != RegisterBlock::Input)
        return failRequest();
    int remaining = count < 0 ? block->count() : count;
    int address = block->start();
    int index = 0;
    int failures = 0;
    // Registers land in a scratch copy and reach the image under its lock, one
    // whole call at a time, so a reader never sees a value half transferred.
    QVector<quint16> scratch(qMax(remaining, 1));
    auto commit = [&] { block->copyFrom(0, index, scratch.constData()); };
    if (stoppedOnSilence())
        return failRequest();
    while (remaining > 0) {
        const int chunk = qMin(remaining, MaxReadCount);
        prepareLine({block->kind() == RegisterBlock::Holding ? 3 : 4, address, chunk, 0});
        if (m_stopRequested.load()) {
            commit();
            return failRequest();
        }
        int rc = -1;
        if (modbus_t *ctx = m_context.load()) {
            rc = block->kind() == RegisterBlock::Holding
                     ? modbus_read_registers(ctx, address, chunk, scratch.data() + index)
                     : modbus_read_input_registers(ctx, address, chunk, scratch.data() + index);
            noteOutcome(rc == chunk, rc < 0 ? errno : 0);
        }
        if (infoWanted())
            emit signalModbusInfo(tr("Чтение регистров (%1)...").arg(remaining));
        emitCapturedFrames();
        pauseAfterRequest();
        if (rc == chunk) {
            address += chunk;
            index += chunk;
            remaining -= chunk;
        } else if (++failures > 3) {
            commit();
            return failRequest();
        }
        // At shutdown the worker is already stopped; the closing commands still
        // read the busy register, so reads go on while finishing.
        if (workerGone() && !m_finishing.load()) {
            commit();
            return failRequest();
        }
    }
    commit();
    stepProgress();
    m_lastResult.store(resultOk);
    return true;
}

bool ModbusControl::readRegister(RegisterBlock *block, int *value)
{
    if (!readRegistersGroup(block, -1))
        return false;
    if (value)
        *value = block->data(0);
    return true;
}

bool ModbusControl::writeRegister(RegisterBlock *block)
{
    if (!block || block->count() < 1)
        return failRequest();
    const quint16 value = block->data(0);
    if (stoppedOnSilence())
        return failRequest();
    const RequestKey key{6, block->start(), 1, value};
    prepareLine(key);
    if (m_stopRequested.load())
        return failRequest();
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0)
            prepareLine(key);
        modbus_t *ctx = m_context.load();
        const int rc = ctx ? modbus_write_register(ctx, block->start(), value) : -1;
        if (ctx)
            noteOutcome(rc >= 0, rc < 0 ? errno : 0);
        if (infoWanted())
            emit signalModbusInfo(tr("Запись регистра..."));
        emitCapturedFrames();
        stepProgress();
        pauseAfterRequest();
        if (rc >= 0) {
            msleep(100);
            m_lastResult.store(resultOk);
            return true;
        }
        if (workerGone() && !m_finishing.load())
            break;
    }
    return failRequest();
}

bool ModbusControl::writeRegisters(RegisterBlock *block, int offset, int count)
{
    if (!block)
        return false;
    const int index = offset > 0 ? offset : 0;
    // No count: everything from the offset to the block's end.
    int n = count > 0 ? count : block->count() - index;
    if (n <= 0 || index + n > block->count())
        return false;
    QVector<quint16> scratch(qMax(n, 1));
    if (!block->copyTo(index, n, scratch.data()))
        return false;
    if (stoppedOnSilence())
        return failRequest();
    int first = block->start() + index;
    int done = 0;
    int failures = 0;
    while (n > 0) {
        const int chunk = qMin(n, MaxWriteCount);
        prepareLine(
            {16, first, chunk, qHashBits(scratch.constData() + done, sizeof(quint16) * size_t(chunk))});
        if (m_stopRequested.load())
            return failRequest();
        modbus_t *ctx = m_context.load();
        const int rc = ctx ? modbus_write_registers(ctx, first, chunk, scratch.constData() + done) : -1;
        if (ctx)
            noteOutcome(rc == chunk, rc < 0 ? errno : 0);
        if (infoWanted())
            emit signalModbusInfo(tr("Запись регистров (%1)...").arg(chunk));
        emitCapturedFrames();
        pauseAfterRequest();
        if (rc == chunk) {
            first += chunk;
            done += chunk;
            n -= chunk;
        } else if (++failures > 3) {
            return failRequest();
        }
        if (workerGone() && !m_finishing.load())
            return failRequest();
    }
    stepProgress();
    msleep(100);
    m_lastResult.store(resultOk);
    return true;
}

bool ModbusControl::writeRegisterValue(RegisterBlock *block, int value)
{
    if (!block)
        return false;
    block->setData(0, quint16(value));
    return writeRegisters(block, -1, -1);
}

bool ModbusControl::writeRegisterRange(RegisterBlock *block, int from, int to)
{
    if (!block)
        return false;
    const int offset = from - block->start();
    const int count = to - from;
    // A range starting before the block or empty would otherwise fall back to the
    // whole block.
    if (offset < 0 || count <= 0)
        return false;
    return writeRegisters(block, offset, count);
}

bool ModbusControl::readTextList(RegisterBlock *block, QStringList *texts, bool keepEmpty, bool *moved)
{
    if (!block || !texts || block->count() < 3)
        return false;
    if (!readRegistersGroup(block, -1))
        return false;
    const int number = block->data(0);
    QStringList fresh;
    for (int i = 0; i < number; ++i) {
        block->setData(1, quint16(i));
        if (!writeRegisters(block, 1, 1))
            return false;
        if (!readRegistersGroup(block, -1))
            return false;
        // The index comes back with the text in one read: the text is entry i
        // only when the index still is i.
        if (block->data(1) != quint16(i)) {
            if (moved)
                *moved = true;
            return false;
        }
        const QString text = block->dataString(2, block->count() - 2);
        if (!keepEmpty && text.isEmpty())
            break;
        fresh.append(text);
    }
    if (fresh != *texts)
        *texts = fresh;
    return true;
}

bool ModbusControl::readItemList(RegisterBlock *block, QList<EnumItem> *list, bool keepEmpty)
{
    if (!list)
        return false;
    QStringList old;
    const QList<EnumItem> current = enumListSnapshot(list);
    for (const EnumItem &item : current)
        old.append(item.text);
    QStringList texts = old;
    if (!readTextList(block, &texts, keepEmpty))
        return false;
    if (texts == old)
        return true;
    QList<EnumItem> fresh;
    for (int i = 0; i < texts.size(); ++i)
        fresh.append(EnumItem(texts.at(i), uchar(i)));
    replaceEnumList(list, fresh);
    return true;
}

void ModbusControl::beginProgress(int steps)
{
    if (m_progressActive.load())
        return;
    m_progressTotal = 0;
    m_progressActive.store(true);
    m_progressStep = 1000 / qMax(1, steps);
}

void ModbusControl::stepProgress()
{
    if (!m_progressActive.load())
        return;
    m_progressTotal += m_progressStep;
    if (m_progressTotal <= 999)
        emit signalLockProgress(m_progressTotal / 10);
}

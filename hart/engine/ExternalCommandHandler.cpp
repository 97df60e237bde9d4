/*
 * Exchanges typed datagrams with a peer on localhost through one UDP socket and keeps the latest
 * records. Incoming datagrams pass from onReadyRead() to decode(), which stores a record or queues
 * an answer. Outgoing ones are queued by send() and written in the handler's own thread after
 * flush(). A request leaves only if beginExchange() came before it, and answers are accepted from
 * the moment it is written until endExchange(). m_recordMutex guards the records and the exchange
 * state, m_queueMutex the outgoing queue; where both are held, m_recordMutex is taken first.
 */
#include "hart/engine/ExternalCommandHandler.h"

#include "framework/Timing.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QThread>
#include <QUdpSocket>
#include <QtEndian>

#include <cstring>
#include <limits>

#include <sys/ioctl.h>

namespace NavuHart {

namespace {

std::atomic<ExternalCommandHandler *> g_instance{nullptr};
std::atomic<quint16> g_ownPort{ExternalCommandHandler::DefaultOwnPort};
std::atomic<quint16> g_peerPort{ExternalCommandHandler::DefaultPeerPort};

// Bytes that cross between the GUI thread and the worker are never shared by
// reference counting: each side gets a copy of its own.
QByteArray ownCopy(const QByteArray &bytes)
{
    return QByteArray(bytes.constData(), bytes.size());
}

} // namespace

// Returns the registered handler if there is one, and then ignores parent. A new handler is
// registered even when its bind fails, so callers learn about the socket from isBound().
ExternalCommandHandler *ExternalCommandHandler::create(QObject *parent)
{
    if (ExternalCommandHandler *existing = g_instance.load())
        return existing;
    auto *handler = new ExternalCommandHandler(parent);
    handler->initConnection();
    g_instance.store(handler);
    return handler;
}

ExternalCommandHandler *ExternalCommandHandler::instance()
{
    return g_instance.load();
}

// The ports are read in the constructor only, so a change affects handlers created afterwards, not
// an existing one.
void ExternalCommandHandler::setPorts(quint16 ownPort, quint16 peerPort)
{
    g_ownPort.store(ownPort);
    g_peerPort.store(peerPort);
}

ExternalCommandHandler::ExternalCommandHandler(QObject *parent)
    : QObject(parent), m_socket(new QUdpSocket(this)), m_current(9, 0), m_summary(HartDeviceSummary::Size, 0),
      m_pvRecord(9, 0), m_emulRecord(9, 0), m_ownPort(g_ownPort.load()), m_peerPort(g_peerPort.load())
{
}

ExternalCommandHandler::~ExternalCommandHandler()
{
    ExternalCommandHandler *self = this;
    // Clears the global pointer only if it still names this object, so destroying another handler
    // leaves the registered one in place.
    g_instance.compare_exchange_strong(self, nullptr);
}

// Does nothing once bound; after a failed bind it can be called again.
bool ExternalCommandHandler::initConnection()
{
    if (m_bound)
        return true;
    m_bound = m_socket->bind(QHostAddress(QHostAddress::LocalHost), m_ownPort);
    if (!m_bound) {
        qWarning("ExternalCommandHandler::initConnection bind error!");
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &ExternalCommandHandler::onReadyRead);
    // Kept in an atomic so that unreadDatagrams() can query the socket from another thread without
    // touching the QUdpSocket.
    m_descriptor.store(m_socket->socketDescriptor());
    return true;
}

bool ExternalCommandHandler::isBound() const
{
    return m_bound;
}

void ExternalCommandHandler::onReadyRead()
{
    // Said before a datagram leaves the socket and cleared once what it held is handed over.
    m_reading.store(true);
    while (m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->pendingDatagramSize();
        // The pending size is -1 when no datagram is available, hence the lower bound of zero.
        m_receiveBuffer.resize(int(qMax<qint64>(size, 0)));
        QHostAddress sender;
        quint16 port = 0;
        const qint64 n =
            m_socket->readDatagram(m_receiveBuffer.data(), m_receiveBuffer.size(), &sender, &port);
        if (n < 0)
            break;
        m_receiveBuffer.resize(int(n));
        // Only the workstation's socket on this host is a peer.
        if (port != m_peerPort || !sender.isEqual(QHostAddress(QHostAddress::LocalHost)))
            continue;
        if (m_receiveBuffer.isEmpty())
            continue;
        decode(m_receiveBuffer);
        emit toTabCurent();
    }
    m_reading.store(false);
    // writeQueued() stepped back because datagrams were waiting. They have been read now, so the
    // held request can go out.
    if (m_writeDeferred) {
        m_writeDeferred = false;
        writeQueued();
    }
}

// The first byte is the type and the rest the payload. Except for requests and answers, whose
// length varies, a payload of the wrong size is ignored and the stored record stays as it was.
void ExternalCommandHandler::decode(const QByteArray &datagram)
{
    const int type = uchar(datagram.at(0));
    const QByteArray payload = datagram.mid(1);
    const bool sized = payload.size() == externalPayloadSize(type);
    switch (type) {
    case extCurrent:
        if (sized) {
            QMutexLocker lock(&m_recordMutex);
            m_current = ownCopy(payload);
            ++m_currentReports;
            m_measured.store(true);
        }
        break;
    case extCurrentReport:
        if (sized) {
            QMutexLocker lock(&m_recordMutex);
            m_currentReport = uchar(payload.at(0));
        }
        break;
    case extDeviceSummary:
        if (sized)
            setDeviceSummary(payload);
        break;
    case extPvRecord:
        if (sized)
            setPvRecord(payload);
        break;
    case extWindowId:
        if (sized)
            setWindowId(qFromLittleEndian<qint64>(payload.constData()));
        break;
    case extHartRequest:
        setRequest(payload);
        break;
    case extHartAnswer: {
        bool taken = false;
        {
            QMutexLocker lock(&m_recordMutex);
            // m_awaiting stays set after the first answer, so further answers to the same request
            // are queued too, up to QueueLimit, until the exchange ends or a new one begins.
            if (m_awaiting && m_answers.size() < QueueLimit) {
                m_answer = ownCopy(payload);
                m_answers.append(ownCopy(payload));
                m_answerArrived.store(true);
                m_answerReady.wakeAll();
                taken = true;
            } else {
                // A late answer to an earlier request, or one nobody asked for.
                ++m_droppedAnswers;
                noteStrayLocked();
            }
        }
        // Emitted after the lock is released, so a directly connected slot does not run with
        // m_recordMutex held.
        if (taken)
            emit signalArmAnswer();
        break;
    }
    case extEmulSensor:
        if (sized)
            setEmulRecord(payload);
        break;
    case extMouseState:
        if (sized)
            emit signalMouseConnectStateChanged(payload.at(0) != 0);
        break;
    default:
        break;
    }
}

// Takes a snapshot of the stored value at the time of the call; later changes to the record don't
// alter a queued command. A type without a case here is queued with an empty payload. Nothing is
// written until flush().
void ExternalCommandHandler::send(int type)
{
    ExternalCommand cmd;
    cmd.type = uchar(type);
    {
        QMutexLocker lock(&m_recordMutex);
        switch (type) {
        case extCurrent:
            cmd.payload = m_current;
            break;
        case extCurrentReport:
            cmd.payload = QByteArray(1, char(m_currentReport & 0xFF));
            break;
        case extDeviceSummary:
            cmd.payload = m_summary;
            break;
        case extPvRecord:
            cmd.payload = m_pvRecord;
            break;
        case extWindowId:
            cmd.payload.resize(8);
            qToLittleEndian<qint64>(m_windowId, cmd.payload.data());
            break;
        case extHartRequest:
            cmd.payload = m_request;
            break;
        case extHartAnswer:
            cmd.payload = m_answer;
            break;
        case extEmulSensor:
            cmd.payload = m_emulRecord;
            break;
        default:
            break;
        }
    }
    cmd.payload = ownCopy(cmd.payload);
    // The command is dropped without notice if the queue stays locked this long, and likewise
    // below when the queue is full.
    if (!m_queueMutex.tryLock(Timing::ms(1000)))
        return;
    if (m_queue.size() < QueueLimit)
        m_queue.append(cmd);
    m_queueMutex.unlock();
}

// The socket is used only in the handler's thread: a call from there writes at once, a call from
// another thread just schedules the write.
void ExternalCommandHandler::flush()
{
    if (QThread::currentThread() == thread())
        writeQueued();
    else // by name: the queued call is made and freed inside Qt, whose reference counts the
         // thread sanitizer cannot see (a functor call object would be freed in our code)
        QMetaObject::invokeMethod(this, "writeQueued", Qt::QueuedConnection);
}

// Takes one command at a time and releases m_queueMutex before locking m_recordMutex.
// withdrawLocked() locks them the other way round, so holding both here could deadlock.
void ExternalCommandHandler::writeQueued()
{
    for (;;) {
        ExternalCommand cmd;
        {
            QMutexLocker lock(&m_queueMutex);
            if (m_queue.isEmpty())
                return;
            // Whatever arrived before a request is no answer to it: it is read first.
            // Only the socket's own notification reads it: a read from here could
            // take a datagram whose notification is already due, and that notification
            // would then find nothing and leave the socket deaf to the answer.
            if (m_queue.first().type == extHartRequest && m_bound && m_socket->hasPendingDatagrams()) {
                m_writeDeferred = true;
                return;
            }
            cmd = m_queue.takeFirst();
        }
        if (cmd.type == extHartRequest) {
            QMutexLocker lock(&m_recordMutex);
            // Only the request of the exchange that waits for it goes out: one whose
            // exchange has ended would be answered while a later request waits.
            if (!m_exchangePending || cmd.payload != m_request)
                continue;
            // The exchange moves from pending to awaiting before the datagram is written, so an
            // answer can't come back while decode() would still drop it. The wake is for
            // waitForWritten().
            m_exchangePending = false;
            m_awaiting = true;
            m_answerReady.wakeAll();
        }
        m_sendBuffer = cmd.toDatagram();
        m_socket->writeDatagram(m_sendBuffer, QHostAddress(QHostAddress::LocalHost), m_peerPort);
    }
}

int ExternalCommandHandler::queuedCount() const
{
    QMutexLocker lock(&m_queueMutex);
    return m_queue.size();
}

void ExternalCommandHandler::setWindowId(qint64 id)
{
    QMutexLocker lock(&m_recordMutex);
    m_windowId = id;
}

qint64 ExternalCommandHandler::windowId() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_windowId;
}

void ExternalCommandHandler::setCurrentReport(int value)
{
    QMutexLocker lock(&m_recordMutex);
    m_currentReport = value;
}

int ExternalCommandHandler::currentReport() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_currentReport;
}

// A summary of any other size is ignored and the previous one kept.
void ExternalCommandHandler::setDeviceSummary(const QByteArray &summary)
{
    if (summary.size() != HartDeviceSummary::Size)
        return;
    QMutexLocker lock(&m_recordMutex);
    m_summary = ownCopy(summary);
}

QByteArray ExternalCommandHandler::deviceSummary() const
{
    QMutexLocker lock(&m_recordMutex);
    return ownCopy(m_summary);
}

void ExternalCommandHandler::setPvRecord(const QByteArray &record)
{
    if (record.size() != 9)
        return;
    QMutexLocker lock(&m_recordMutex);
    m_pvRecord = ownCopy(record);
}

QByteArray ExternalCommandHandler::pvRecord() const
{
    QMutexLocker lock(&m_recordMutex);
    return ownCopy(m_pvRecord);
}

void ExternalCommandHandler::setEmulRecord(const QByteArray &record)
{
    if (record.size() != 9)
        return;
    QMutexLocker lock(&m_recordMutex);
    m_emulRecord = ownCopy(record);
}

QByteArray ExternalCommandHandler::emulRecord() const
{
    QMutexLocker lock(&m_recordMutex);
    return ownCopy(m_emulRecord);
}

QByteArray ExternalCommandHandler::currentRecord() const
{
    QMutexLocker lock(&m_recordMutex);
    return ownCopy(m_current);
}

double ExternalCommandHandler::measuredCurrent() const
{
    // The record starts as zeros: before the first measurement there is no current.
    if (!m_measured.load())
        return std::numeric_limits<double>::quiet_NaN();
    ExternalByteDouble record;
    ExternalByteDouble::fromBytes(currentRecord(), &record);
    return record.value;
}

// Gives -1 until the first measurement has arrived, as measuredCurrent() gives NaN.
int ExternalCommandHandler::measuredUnit() const
{
    if (!m_measured.load())
        return -1;
    ExternalByteDouble record;
    ExternalByteDouble::fromBytes(currentRecord(), &record);
    return record.code;
}

// Replacing the request while an exchange is pending makes the queued one differ from m_request,
// and writeQueued() then discards it.
void ExternalCommandHandler::setRequest(const QByteArray &request)
{
    QMutexLocker lock(&m_recordMutex);
    m_request = ownCopy(request);
}

QByteArray ExternalCommandHandler::request() const
{
    QMutexLocker lock(&m_recordMutex);
    return ownCopy(m_request);
}

void ExternalCommandHandler::setAnswer(const QByteArray &answer)
{
    QMutexLocker lock(&m_recordMutex);
    m_answer = ownCopy(answer);
}

QByteArray ExternalCommandHandler::answer() const
{
    QMutexLocker lock(&m_recordMutex);
    return ownCopy(m_answer);
}

bool ExternalCommandHandler::answerArrived() const
{
    return m_answerArrived.load();
}

// Passing true delivers no answer: it interrupts the exchange, so that waitForAnswer() returns
// false and takeAnswer() reports an empty answer. The interruption lasts until false is passed or
// the next exchange begins.
void ExternalCommandHandler::setAnswerArrived(bool arrived)
{
    QMutexLocker lock(&m_recordMutex);
    m_answerArrived.store(arrived);
    m_interrupted = arrived;
    if (arrived)
        m_answerReady.wakeAll();
}

// Must come before send(extHartRequest), which copies m_request, and before the write, which
// requires m_exchangePending. Answers left from the previous exchange and an earlier interruption
// are discarded here.
void ExternalCommandHandler::beginExchange(const QByteArray &request)
{
    QMutexLocker lock(&m_recordMutex);
    m_answerArrived.store(false);
    m_answer.clear();
    m_answers.clear();
    m_interrupted = false;
    m_awaiting = false;
    m_exchangePending = true;
    m_request = ownCopy(request);
}

// Takes back a request that has not been written yet; answers arriving from now on are counted as
// dropped.
void ExternalCommandHandler::endExchange()
{
    QMutexLocker lock(&m_recordMutex);
    withdrawLocked();
    m_awaiting = false;
    m_answers.clear();
}

// The caller holds m_recordMutex, so writeQueued() can't move the exchange to awaiting in the
// meantime. A request it has already taken from the queue fails its m_exchangePending check
// afterwards.
void ExternalCommandHandler::withdrawLocked()
{
    if (m_exchangePending) {
        QMutexLocker queueLock(&m_queueMutex);
        // Runs backwards so that a removal doesn't shift entries still to be checked: with
        // requests at 1 and 2, removing 2 leaves 1 where it was.
        for (int i = m_queue.size() - 1; i >= 0; --i) {
            if (m_queue.at(i).type == extHartRequest)
                m_queue.removeAt(i);
        }
    }
    m_exchangePending = false;
}

// The caller holds m_recordMutex. Answers come out in order of arrival.
bool ExternalCommandHandler::takeAnswerLocked(QByteArray *answer)
{
    if (m_answers.isEmpty())
        return false;
    *answer = m_answers.takeFirst();
    return true;
}

// Does not block. A queued answer is returned before an interruption is reported, so true with an
// empty answer can mean the exchange was stopped.
bool ExternalCommandHandler::takeAnswer(QByteArray *answer)
{
    QMutexLocker lock(&m_recordMutex);
    if (takeAnswerLocked(answer))
        return true;
    if (m_interrupted) {
        // Woken without an answer (the engine's stop).
        answer->clear();
        return true;
    }
    return false;
}

// Unlike takeAnswer(), it lets an interruption win over a queued answer. On false, *answer is left
// untouched.
bool ExternalCommandHandler::waitForAnswer(QByteArray *answer, int timeoutMs, const std::atomic<bool> *abort)
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_recordMutex);
    for (;;) {
        // A stop sets the abort flag and then wakes this wait under the same lock.
        if (m_interrupted || (abort && abort->load()))
            return false;
        // Checked again after each wake, because m_answerReady is also signalled for a written
        // request and a stray answer. Coming before the deadline test, it returns an answer
        // already queued even with a timeout of zero.
        if (takeAnswerLocked(answer))
            return true;
        if (deadline.hasExpired() || !m_answerReady.wait(&m_recordMutex, deadline))
            return false;
    }
}

bool ExternalCommandHandler::waitInterrupted() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_interrupted;
}

bool ExternalCommandHandler::waitForWritten(int timeoutMs, const std::atomic<bool> *abort)
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_recordMutex);
    for (;;) {
        if (m_awaiting)
            return true;
        // The wait can time out just as writeQueued() marks the request written. The second look
        // at m_awaiting catches this, and the next pass returns true.
        if (m_interrupted || (abort && abort->load()) || deadline.hasExpired() ||
            (!m_answerReady.wait(&m_recordMutex, deadline) && !m_awaiting)) {
            // Given up under the same hold as the request is taken back: the link's thread
            // either wrote it before (and this returns true) or never writes it.
            withdrawLocked();
            return false;
        }
    }
}

bool ExternalCommandHandler::unreadDatagrams() const
{
    const qintptr fd = m_descriptor.load();
    if (fd < 0)
        return false;
    // The size of the next datagram; reading it is left to the socket's own thread. Asked in
    // this order: a datagram that thread takes meanwhile is still in its hands (m_reading),
    // or else its answer is queued.
    int size = 0;
    if (::ioctl(int(fd), FIONREAD, &size) == 0 && size > 0)
        return true;
    if (m_reading.load())
        return true;
    QMutexLocker lock(&m_recordMutex);
    return !m_answers.isEmpty();
}

int ExternalCommandHandler::droppedAnswers() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_droppedAnswers;
}

// Remembers that an answer to this frame may still come. settle() uses the key and the clock
// started here to decide whether and how long to wait before the next request.
void ExternalCommandHandler::noteTimedOut(const QByteArray &key)
{
    QMutexLocker lock(&m_recordMutex);
    ++m_timedOut;
    m_unsettled = true;
    m_unsettledKey = ownCopy(key);
    m_lineClock.start();
}

int ExternalCommandHandler::timedOutExchanges() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_timedOut;
}

void ExternalCommandHandler::noteRefusedAnswer()
{
    QMutexLocker lock(&m_recordMutex);
    noteStrayLocked();
}

// The caller holds m_recordMutex. A stray answer matters only after a timeout; it restarts the
// quiet period and wakes settle() to work out its remaining wait anew.
void ExternalCommandHandler::noteStrayLocked()
{
    if (!m_unsettled)
        return;
    m_strayAnswer = true;
    m_lineClock.start();
    m_answerReady.wakeAll();
}

// Waits until the line has been quiet for quietMs, but at most about twice that from the call.
// With quietMs 100 and a call 30 ms after the timeout, the first wait is 70 ms; a stray answer 30
// ms into it restarts the clock, and the wait ends about 130 ms after the call, within the limit
// of 200.
void ExternalCommandHandler::settle(const QByteArray &key, bool retry, int quietMs,
                                    const std::atomic<bool> *abort)
{
    QMutexLocker lock(&m_recordMutex);
    if (!m_unsettled)
        return;
    if (!m_strayAnswer && (retry || key != m_unsettledKey))
        return; // a late answer would be refused, or it answers this very frame
    QElapsedTimer total;
    total.start();
    const qint64 limit = 2 * qint64(quietMs);
    while (m_lineClock.elapsed() < quietMs && total.elapsed() < limit) {
        // Leaves m_unsettled set, so a later call still sees the line as unsettled.
        if (m_interrupted || (abort && abort->load()))
            return;
        const qint64 left = qMin(quietMs - m_lineClock.elapsed(), limit - total.elapsed());
        // The clocks run on after the loop condition was tested, so the remainder may have reached
        // zero or less; at least 1 ms is waited.
        m_answerReady.wait(&m_recordMutex, QDeadlineTimer(qMax<qint64>(left, 1)));
    }
    m_unsettled = false;
    m_strayAnswer = false;
}

} // namespace NavuHart

/*
 * Exchanges typed records with the HART configurator as UDP datagrams on the loopback address.
 * Incoming datagrams pass from onReadyRead to decode, which stores the payload under m_recordMutex
 * and emits signals for some types. Outgoing ones are built by send from the same stored records,
 * wait in m_queue under m_queueMutex and leave in flush. One set of records serves both
 * directions, so a send carries whatever was stored last, whether received or set locally. Ports
 * must be set before a handler is created, because the constructor copies them.
 */
#include "device/ExternalCommandHandler.h"

#include "framework/Timing.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QUdpSocket>
#include <QtEndian>

#include <atomic>

namespace {

// Does not own the handler: the QObject parent does, and the destructor clears this pointer.
std::atomic<ExternalCommandHandler *> g_instance{nullptr};
std::atomic<quint16> g_ownPort{ExternalCommandHandler::DefaultOwnPort};
std::atomic<quint16> g_peerPort{ExternalCommandHandler::DefaultPeerPort};

} // namespace

ExternalCommandHandler *ExternalCommandHandler::create(QObject *parent)
{
    auto *handler = new ExternalCommandHandler(parent);
    g_instance.store(handler);
    return handler;
}

ExternalCommandHandler *ExternalCommandHandler::instance()
{
    return g_instance.load();
}

void ExternalCommandHandler::setPorts(quint16 ownPort, quint16 peerPort)
{
    g_ownPort.store(ownPort);
    g_peerPort.store(peerPort);
}

quint16 ExternalCommandHandler::ownPort()
{
    return g_ownPort.load();
}

quint16 ExternalCommandHandler::peerPort()
{
    return g_peerPort.load();
}

// The fixed-size records start zero-filled at full length, so a send before any record has arrived
// still carries a complete payload.
ExternalCommandHandler::ExternalCommandHandler(QObject *parent)
    : QObject(parent), m_socket(new QUdpSocket(this)), m_current(9, 0), m_summary(HartDeviceSummary::Size, 0),
      m_pvRecord(9, 0), m_ownPort(g_ownPort.load()), m_peerPort(g_peerPort.load())
{
    // A failed bind leaves the object alive but without the readyRead connection, so the creator
    // has to ask isBound(); the bridge then drops the handler and reports the port as taken.
    m_bound = m_socket->bind(QHostAddress(QHostAddress::LocalHost), m_ownPort);
    if (m_bound)
        connect(m_socket, &QUdpSocket::readyRead, this, &ExternalCommandHandler::onReadyRead,
                Qt::DirectConnection);
    else
        qWarning("ExternalCommandHandler::initConnection bind error!");
}

ExternalCommandHandler::~ExternalCommandHandler()
{
    // Clears the instance only if it is still this handler. If A is created, then B, and A is
    // deleted last, the exchange fails and B stays registered.
    ExternalCommandHandler *self = this;
    g_instance.compare_exchange_strong(self, nullptr);
}

bool ExternalCommandHandler::isBound() const
{
    return m_bound;
}

void ExternalCommandHandler::onReadyRead()
{
    // Every pending datagram is taken: a notification may stand for several.
    while (m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->pendingDatagramSize();
        // pendingDatagramSize() gives -1 when nothing can be read, and resize needs a length of at
        // least 0.
        m_receiveBuffer.resize(int(qMax<qint64>(size, 0)));
        QHostAddress sender;
        quint16 port = 0;
        const qint64 n =
            m_socket->readDatagram(m_receiveBuffer.data(), m_receiveBuffer.size(), &sender, &port);
        if (n < 0)
            break;
        // Cut to the bytes actually read, since decode derives the payload length from the buffer
        // size.
        m_receiveBuffer.resize(int(n));
        m_senderPort = port;
        // Only the configurator's socket on this host is a peer.
        if (port != m_peerPort || !sender.isEqual(QHostAddress(QHostAddress::LocalHost)))
            continue;
        // UDP allows empty datagrams, and decode reads byte 0 without checking.
        if (m_receiveBuffer.isEmpty())
            continue;
        decode(m_receiveBuffer);
        // Emitted for each accepted datagram, even when decode ignored its type or length.
        emit toTabCurent();
    }
}

void ExternalCommandHandler::decode(const QByteArray &datagram)
{
    // Through uchar, a type byte of 0x80 or above stays positive where char is signed.
    const int type = uchar(datagram.at(0));
    const QByteArray payload = datagram.mid(1);
    const int expected = externalPayloadSize(type);
    switch (type) {
    case extCurrent:
    case extPvRecord:
        // A fixed-size record of the wrong length is ignored whole, so the previous record stays
        // and no partial one is ever sent on.
        if (payload.size() == expected) {
            QMutexLocker lock(&m_recordMutex);
            (type == extCurrent ? m_current : m_pvRecord) = payload;
        }
        break;
    case extCurrentReport:
        if (payload.size() == expected) {
            {
                QMutexLocker lock(&m_recordMutex);
                m_reportByte = uchar(payload.at(0));
            }
            // Emitted after the inner block has released the lock: the mutex is not recursive, and
            // a directly connected slot may call reportByte().
            emit signalReportCurrent(payload.at(0) != 0);
        }
        break;
    case extDeviceSummary:
        if (payload.size() == expected) {
            QMutexLocker lock(&m_recordMutex);
            m_summary = payload;
        }
        break;
    case extWindowId:
        if (payload.size() == expected) {
            // The id travels low byte first: 2A 01 followed by six zero bytes is 0x12A, or 298.
            // send writes it back in the same order.
            const qint64 id = qFromLittleEndian<qint64>(payload.constData());
            {
                QMutexLocker lock(&m_recordMutex);
                m_windowId = id;
            }
            emit signalReadIdFinish(id);
        }
        break;
    case extHartRequest: {
        QMutexLocker lock(&m_recordMutex);
        m_request = payload;
    }
        // The bridge's direct slot runs inside this emit until the calibrator answers or the time
        // runs out, and it calls onHartAnswer, which takes m_recordMutex. Emitting with the lock
        // held would deadlock.
        emit signalReadRequest(payload);
        break;
    case extHartAnswer: {
        QMutexLocker lock(&m_recordMutex);
        m_answer = payload;
        break;
    }
    default:
        break;
    }
}

void ExternalCommandHandler::send(int type)
{
    ExternalCommand cmd;
    cmd.type = uchar(type);
    {
        // The record is copied under its own lock, which is released before the queue lock is
        // taken; the two are never held together, so they cannot deadlock against each other.
        QMutexLocker lock(&m_recordMutex);
        switch (type) {
        case extCurrent:
            cmd.payload = m_current;
            break;
        case extCurrentReport:
            cmd.payload = QByteArray(1, char(m_reportByte));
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
        default:
            break;
        }
    }
    // If the queue stays locked for the whole wait, the command is dropped and the caller is not
    // told.
    if (!m_queueMutex.tryLock(Timing::ms(1000)))
        return;
    // A full queue drops the newest command: with ten waiting, an eleventh is discarded and the
    // older ones keep their order.
    if (m_queue.size() < QueueLimit)
        m_queue.append(cmd);
    m_queueMutex.unlock();
}

void ExternalCommandHandler::flush()
{
    for (;;) {
        ExternalCommand cmd;
        {
            // The lock covers only the removal of one command, so send is not held up while the
            // socket writes. Call flush in the handler's thread, to which the socket belongs.
            QMutexLocker lock(&m_queueMutex);
            if (m_queue.isEmpty())
                return;
            cmd = m_queue.takeFirst();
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

void ExternalCommandHandler::onNavuCurrentMeasure(QByteArray baData)
{
    if (baData.size() != 9)
        return;
    {
        QMutexLocker lock(&m_recordMutex);
        // Stored before send, which takes its payload from m_current and not from an argument.
        m_current = baData;
    }
    send(extCurrent);
    flush();
}

void ExternalCommandHandler::onHartAnswer(QByteArray answer)
{
    // An empty answer is valid here: the bridge passes one for a request too long to relay.
    setHartAnswer(answer);
    send(extHartAnswer);
    flush();
}

qint64 ExternalCommandHandler::windowId() const
{
    // Zero until a window id has arrived.
    QMutexLocker lock(&m_recordMutex);
    return m_windowId;
}

QByteArray ExternalCommandHandler::hartRequest() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_request;
}

void ExternalCommandHandler::setHartAnswer(const QByteArray &answer)
{
    QMutexLocker lock(&m_recordMutex);
    m_answer = answer;
}

QByteArray ExternalCommandHandler::hartAnswer() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_answer;
}

uchar ExternalCommandHandler::reportByte() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_reportByte;
}

QByteArray ExternalCommandHandler::currentRecord() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_current;
}

QByteArray ExternalCommandHandler::deviceSummary() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_summary;
}

QByteArray ExternalCommandHandler::pvRecord() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_pvRecord;
}

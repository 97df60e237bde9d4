/*
 * Carries Modbus requests from a TCP socket or a serial line to the simulated device, and control
 * commands from standard input. Received bytes collect in a buffer, since one read may hold part
 * of a frame or several; each complete request is cut off the front, stripped to its PDU and
 * passed to SimDevice::process. The outcome then decides whether an answer goes out, and in what
 * shape. TCP finds the end of a frame from its header, RTU from the function's known length or a
 * silence on the line. The links share one device and so see the same registers and faults.
 */
#include "tools/navu-sim/SimLinks.h"

#include "framework/Timing.h"
#include "tools/navu-sim/ModbusFrames.h"
#include "tools/navu-sim/SimDevice.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

TcpLink::TcpLink(SimDevice *device, QObject *parent)
    : QObject(parent), m_device(device), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TcpLink::onConnection);
}

bool TcpLink::listen(quint16 port)
{
    // Only loopback clients can connect. With port 0 the system picks a free port, which port()
    // then reports.
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 TcpLink::port() const
{
    return m_server->serverPort();
}

void TcpLink::onConnection()
{
    // One newConnection signal may stand for several waiting clients, so the queue is emptied
    // until it returns null.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TcpLink::onReadable(QTcpSocket *socket)
{
    // A socket whose entry was removed is one being closed; data still arriving on it is ignored
    // here.
    if (!m_buffers.contains(socket))
        return;
    QByteArray &buf = m_buffers[socket];
    buf.append(socket->readAll());
    // Seven bytes are the whole header: transaction, protocol and length, two bytes each, then the
    // unit.
    while (buf.size() >= 7) {
        const int protocol = (quint8(buf[2]) << 8) | quint8(buf[3]);
        const int length = (quint8(buf[4]) << 8) | quint8(buf[5]);
        // The length counts the unit byte and the PDU, so 2 is a bare function code and 254 the
        // largest PDU of 253 bytes.
        if (protocol != 0 || length < 2 || length > 254) {
            // Not a Modbus TCP frame: nothing after it can be trusted. The answers
            // to the frames before it still go out before the connection closes.
            m_device->logLine(QStringLiteral("- - - bad-frame"));
            // Removing the entry leaves buf dangling, so nothing may touch it afterwards.
            // disconnectFromHost still sends what was written, unlike the abort() used for Drop.
            m_buffers.remove(socket);
            socket->disconnectFromHost();
            return;
        }
        if (buf.size() < 6 + length)
            return;
        const quint16 transaction = quint16((quint8(buf[0]) << 8) | quint8(buf[1]));
        const quint8 unit = quint8(buf[6]);
        // With a length of 6 the frame takes 12 bytes: the PDU is the 5 bytes from offset 7, and
        // all 12 leave the buffer before the request is handled, so every way on continues at the
        // next frame.
        const QByteArray pdu = buf.mid(7, length - 1);
        buf.remove(0, 6 + length);
        if (unit != m_device->unit()) {
            m_device->logLine(QStringLiteral("- - - other-unit:%1").arg(unit));
            continue;
        }
        QByteArray reply;
        const SimDevice::Outcome outcome = m_device->process(pdu, &reply);
        // Requests already buffered behind the dropped one are discarded with the connection, and
        // abort() also throws away answers not yet sent.
        if (outcome == SimDevice::Outcome::Drop) {
            m_buffers.remove(socket);
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (outcome == SimDevice::Outcome::Reply)
            socket->write(ModbusFrames::tcpFrame(transaction, unit, reply));
        else if (outcome == SimDevice::Outcome::Corrupt) // another transaction's answer
            socket->write(ModbusFrames::tcpFrame(quint16(transaction + 1), unit, reply));
        else if (outcome == SimDevice::Outcome::Garbage)
            socket->write(reply);
    }
}

namespace {

// Any rate not listed, 115200 among them, gives B115200.
speed_t baudConstant(int baud)
{
    switch (baud) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 230400:
        return B230400;
    default:
        return B115200;
    }
}

} // namespace

RtuLink::RtuLink(SimDevice *device, QObject *parent) : QObject(parent), m_device(device)
{
    m_gap.setSingleShot(true);
    connect(&m_gap, &QTimer::timeout, this, &RtuLink::onGap);
}

RtuLink::~RtuLink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RtuLink::open(const QString &path, int baud)
{
    // O_NONBLOCK lets the read loop end with EAGAIN instead of hanging the event loop; O_NOCTTY
    // keeps the port from becoming the process's controlling terminal.
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    termios tio{};
    // A path that is no terminal fails here and is used without line settings.
    if (tcgetattr(m_fd, &tio) == 0) {
        // Raw mode switches off echo and the translation of line ends and control characters,
        // which would alter binary frames.
        cfmakeraw(&tio);
        cfsetispeed(&tio, baudConstant(baud));
        cfsetospeed(&tio, baudConstant(baud));
        // CLOCAL ignores the modem control lines, CREAD enables the receiver.
        tio.c_cflag |= CLOCAL | CREAD;
        tcsetattr(m_fd, TCSANOW, &tio);
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RtuLink::onReadable);
    return true;
}

// Drains the descriptor before looking for frames, so bytes that came just before the other end
// closed are still handled. Each arrival that leaves a remainder restarts the gap timer, which
// therefore measures silence since the last bytes.
void RtuLink::onReadable()
{
    char chunk[512];
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            m_buffer.append(chunk, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // The other end went away (a pseudo-terminal pair closing): stop listening.
            m_notifier->setEnabled(false);
        }
        break;
    }
    takeFrames();
    // A frame left incomplete after a silence is dropped, as on a real line.
    if (!m_buffer.isEmpty())
        m_gap.start(Timing::ms(50));
}

void RtuLink::takeFrames()
{
    while (!m_buffer.isEmpty()) {
        const int length = ModbusFrames::rtuRequestLength(m_buffer);
        // Zero or a length not reached yet leaves the bytes in place until more arrive or the gap
        // timer fires.
        if (length == 0 || (length > 0 && m_buffer.size() < length))
            return;
        if (length < 0) {
            // A function we do not know the length of: wait for the line to fall silent.
            return;
        }
        const QByteArray frame = m_buffer.left(length);
        const quint16 crc = ModbusFrames::crc16(frame.left(length - 2));
        // The CRC travels low byte first. After a mismatch the start of the next frame is unknown,
        // so the whole buffer goes, not just this frame.
        if (quint8(frame[length - 2]) != (crc & 0xFF) || quint8(frame[length - 1]) != (crc >> 8)) {
            m_device->logLine(QStringLiteral("- - - bad-crc"));
            m_buffer.clear();
            return;
        }
        m_buffer.remove(0, length);
        const quint8 unit = quint8(frame[0]);
        if (unit != m_device->unit()) {
            m_device->logLine(QStringLiteral("- - - other-unit:%1").arg(unit));
            continue;
        }
        QByteArray reply;
        // The PDU lies between the unit byte and the two CRC bytes: 5 bytes of an 8-byte frame.
        // Silent and Drop both send nothing, as a serial line has no connection to close.
        const SimDevice::Outcome outcome = m_device->process(frame.mid(1, length - 3), &reply);
        if (outcome == SimDevice::Outcome::Reply || outcome == SimDevice::Outcome::Corrupt) {
            QByteArray out = ModbusFrames::rtuFrame(unit, reply);
            // Flipping every bit of the last byte guarantees that the CRC no longer matches.
            if (outcome == SimDevice::Outcome::Corrupt) // a damaged CRC
                out[out.size() - 1] = char(out[out.size() - 1] ^ 0xFF);
            const ssize_t written = ::write(m_fd, out.constData(), size_t(out.size()));
            Q_UNUSED(written)
        } else if (outcome == SimDevice::Outcome::Garbage) {
            const ssize_t written = ::write(m_fd, reply.constData(), size_t(reply.size()));
            Q_UNUSED(written)
        }
    }
}

void RtuLink::onGap()
{
    // The timer may still be running from an earlier remainder that later bytes completed.
    if (m_buffer.isEmpty())
        return;
    const int length = ModbusFrames::rtuRequestLength(m_buffer);
    // Four bytes are the least a frame can have: unit, function and CRC. The CRC check here covers
    // everything received up to the silence, and a mismatch or another unit gets no answer and no
    // log line.
    if (length < 0 && m_buffer.size() >= 4) {
        // Unknown function: the whole burst is one frame; answer "illegal function" when it is ours.
        const QByteArray frame = m_buffer;
        m_buffer.clear();
        const quint16 crc = ModbusFrames::crc16(frame.left(frame.size() - 2));
        if (quint8(frame[frame.size() - 2]) == (crc & 0xFF) &&
            quint8(frame[frame.size() - 1]) == (crc >> 8) && quint8(frame[0]) == m_device->unit()) {
            QByteArray reply;
            if (m_device->process(frame.mid(1, frame.size() - 3), &reply) == SimDevice::Outcome::Reply) {
                const QByteArray out = ModbusFrames::rtuFrame(quint8(frame[0]), reply);
                const ssize_t written = ::write(m_fd, out.constData(), size_t(out.size()));
                Q_UNUSED(written)
            }
        }
        return;
    }
    m_device->logLine(QStringLiteral("- - - incomplete"));
    m_buffer.clear();
}

ControlChannel::ControlChannel(SimDevice *device, QObject *parent)
    : QObject(parent), m_device(device),
      m_notifier(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &ControlChannel::onReadable);
}

void ControlChannel::onReadable()
{
    char chunk[1024];
    // Reads once per activation, because standard input may be blocking and a second read could
    // stall the event loop. Whatever is left activates the notifier again.
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
        // At end of input the descriptor stays readable, so the notifier would fire without pause
        // if left enabled.
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            m_notifier->setEnabled(false);
        return;
    }
    m_buffer.append(chunk, int(n));
    int nl;
    // A line is handled only once its newline has arrived; the rest waits in the buffer.
    while ((nl = m_buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_buffer.left(nl)).trimmed();
        m_buffer.remove(0, nl + 1);
        if (line.isEmpty())
            continue;
        const QString error = m_device->control(line);
        const QByteArray answer = error.isEmpty() ? QByteArray("ok\n") : ("error " + error.toUtf8() + '\n');
        std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
        // Standard output is block-buffered when it is a pipe, so without the flush the
        // controlling program would wait for its answer.
        std::fflush(stdout);
    }
}

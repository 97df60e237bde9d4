#pragma once

#include <QByteArray>
#include <QSerialPort>

#include <atomic>
#include <functional>

namespace NavuHart {

class ExternalCommandHandler;

// Holder of the HART serial settings and of the request buffer. The port is never
// opened: every exchange goes over the link to the workstation.
class UART : public QSerialPort {
    Q_OBJECT
public:
    enum { RequestBufferSize = 512, AnswerTimeoutMs = 5000 };

    explicit UART(ExternalCommandHandler *link, QObject *parent = nullptr);

    // An exchange waiting for its answer ends as soon as this flag is set.
    void setAbortFlag(const std::atomic<bool> *abort) { m_abort = abort; }

    char *requestBuffer() { return m_request.data(); }
    int requestLength() const { return m_length; }
    void setRequestLength(int length);
    QByteArray request() const { return m_request.left(m_length); }

    // Accepts or ignores one received frame (leading 0xFF bytes removed).
    using AnswerFilter = std::function<bool(const QByteArray &frame)>;

    // Sends the request as datagram type 6 and waits for its answer (type 7): true
    // with the answer, leading 0xFF bytes removed, when a non-empty one that `accept`
    // (when given) takes arrived in time. Frames it refuses and datagrams of 0xFF
    // bytes only are ignored: the wait goes on until the time-out.
    bool exchange(QByteArray &answer, const AnswerFilter &accept = {});

private:
    ExternalCommandHandler *m_link;
    const std::atomic<bool> *m_abort = nullptr;
    QByteArray m_request;
    int m_length = 0;
};

} // namespace NavuHart

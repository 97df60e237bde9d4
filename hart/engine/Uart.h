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
    // After a time-out, a request waits until no answer has come for QuietMs. The link's
    // thread (the GUI's) writes the request and reads its answer: while a loaded machine
    // holds it up, an exchange waits for it up to StallFactor answer time-outs.
    enum {
        RequestBufferSize = 512,
        AnswerTimeoutMs = 5000,
        QuietMs = AnswerTimeoutMs,
        StallFactor = 4,
        UnreadPollMs = 20
    };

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
    // (when given) takes arrived in time. Frames it refuses are ignored: the wait goes
    // on until the time-out. An answer without a frame (empty, or 0xFF bytes only:
    // the modem heard nothing) ends the wait at once with false.
    //
    // The time-out counts from the request's writing, and at its end an answer that
    // arrived but the link's thread has not read yet is still waited for. A request
    // the link's thread has not written when its exchange ends is never written.
    //
    // A late answer to a request that timed out would pass for the answer of the next
    // request to the same address with the same command: such a request first waits
    // until the link fell quiet (ExternalCommandHandler::settle). `retry` marks the
    // same transaction's next attempt with the very same frame, whose late answer is
    // an answer to it as well; it waits only once a stray answer was seen.
    bool exchange(QByteArray &answer, const AnswerFilter &accept = {}, bool retry = false);
    // Whether the last exchange sent its request (one stopped before it sends nothing).
    bool sent() const { return m_sent; }

    // What a late answer would match: delimiter, address and command of the request
    // (preambles skipped); the whole request when it holds no frame.
    static QByteArray answerKey(const QByteArray &request);

private:
    ExternalCommandHandler *m_link;
    const std::atomic<bool> *m_abort = nullptr;
    QByteArray m_request;
    int m_length = 0;
    bool m_sent = false;
};

} // namespace NavuHart

/*
 * Carries out one request and answer at a time over the workstation link, using QSerialPort only
 * as a base class. wrapFrame fills the request buffer and sets its length; exchange then settles
 * the link, sends the request and sorts the received frames until one is accepted, an empty one
 * comes or time runs out. The buffer, its length and the abort flag are shared state, so a frame
 * must be wrapped before exchange is called.
 */
#include "hart/engine/Uart.h"

#include "framework/Timing.h"
#include "hart/engine/ExternalCommand.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartFrame.h"
#include "hart/engine/HartLinkSettings.h"

#include <QElapsedTimer>
#include <QThread>

namespace NavuHart {

UART::UART(ExternalCommandHandler *link, QObject *parent)
    : QSerialPort(parent), m_link(link), m_request(RequestBufferSize, char(0))
{
}

void UART::setRequestLength(int length)
{
    m_length = qBound(0, length, int(RequestBufferSize));
}

QByteArray UART::answerKey(const QByteArray &request)
{
    int pos = 0;
    while (pos < request.size() && uchar(request.at(pos)) == 0xFF)
        ++pos;
    if (pos >= request.size())
        return request;
    // The delimiter's top bit selects the address size: 0x82 gives 1 + 5 + 1 = 7 key bytes, 0x02
    // gives 1 + 1 + 1 = 3.
    const int addressLength = (uchar(request.at(pos)) & 0x80) ? 5 : 1;
    const int length = 1 + addressLength + 1;
    if (pos + length > request.size())
        return request;
    return request.mid(pos, length);
}

bool UART::exchange(QByteArray &answer, const AnswerFilter &accept, bool retry)
{
    answer.clear();
    m_sent = false;
    if (!m_link || m_length <= 0)
        return false;
    const QByteArray key = answerKey(request());
    m_link->settle(key, retry, Timing::linkMs(QuietMs), m_abort);
    if (m_abort && m_abort->load())
        return false;
    m_link->beginExchange(request());
    m_link->send(extHartRequest);
    m_link->flush();
    const int timeout = Timing::linkMs(AnswerTimeoutMs);
    // Run from the link's own thread, nothing of the link moves while this waits.
    const bool linkThread = QThread::currentThread() == m_link->thread();
    // If linkMs leaves 5000 ms unchanged, another thread may wait 4 * 5000 = 20000 ms in all, the
    // link's own thread only 5000.
    const qint64 stallLimit = linkThread ? timeout : qint64(StallFactor) * timeout;
    QElapsedTimer total;
    total.start();
    if (!m_link->waitForWritten(int(stallLimit), m_abort)) {
        m_link->endExchange();
        return false;
    }
    m_sent = true;
    QElapsedTimer timer;
    timer.start();
    bool taken = false;
    bool heardNothing = false;
    for (;;) {
        if (m_abort && m_abort->load())
            break;
        int remaining = timeout - int(timer.elapsed());
        if (remaining <= 0) {
            // Datagrams the link's thread has not read yet may hold the answer.
            if (total.elapsed() >= stallLimit || !m_link->unreadDatagrams())
                break;
            remaining = Timing::ms(UnreadPollMs);
        }
        QByteArray received;
        if (!m_link->waitForAnswer(&received, remaining, m_abort)) {
            if (m_link->waitInterrupted())
                break;
            // No answer and no interruption: the loop works out the time left again.
            continue;
        }
        int start = 0;
        while (start < received.size() && uchar(received.at(start)) == 0xFF)
            ++start;
        received.remove(0, start);
        if (received.isEmpty()) {
            // The workstation's modem heard no frame: that is this request's answer,
            // and no later one will come.
            heardNothing = true;
            break;
        }
        if (!accept || accept(received)) {
            answer = received;
            taken = true;
            break;
        }
        m_link->noteRefusedAnswer();
    }
    m_link->endExchange();
    // Uses the same key that settle gets, so a later matching request can be held back.
    if (!taken && !heardNothing && !(m_abort && m_abort->load()))
        m_link->noteTimedOut(key);
    return taken;
}

void HartLinkSettings::wrapFrame(const QByteArray &frame, UART *uart) const
{
    if (!uart)
        return;
    const int length = wrapHartFrame(frame, preambleCount.load(), trailingCount.load(), uart->requestBuffer(),
                                     UART::RequestBufferSize);
    // A failed wrap gives length 0, which makes exchange return false before anything is sent.
    uart->setRequestLength(length < 0 ? 0 : length);
}

} // namespace NavuHart

#include "hart/engine/Uart.h"

#include "framework/Timing.h"
#include "hart/engine/ExternalCommand.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartFrame.h"
#include "hart/engine/HartLinkSettings.h"

#include <QElapsedTimer>

namespace NavuHart {

UART::UART(ExternalCommandHandler *link, QObject *parent)
    : QSerialPort(parent), m_link(link), m_request(RequestBufferSize, char(0))
{
}

void UART::setRequestLength(int length)
{
    m_length = qBound(0, length, int(RequestBufferSize));
}

bool UART::exchange(QByteArray &answer, const AnswerFilter &accept)
{
    answer.clear();
    if (!m_link || m_length <= 0)
        return false;
    m_link->beginExchange(request());
    m_link->send(extHartRequest);
    m_link->flush();
    QElapsedTimer timer;
    timer.start();
    const int timeout = Timing::linkMs(AnswerTimeoutMs);
    bool taken = false;
    for (;;) {
        const int remaining = timeout - int(timer.elapsed());
        if (remaining <= 0 || (m_abort && m_abort->load()))
            break;
        QByteArray received;
        if (!m_link->waitForAnswer(&received, remaining, m_abort))
            break;
        int start = 0;
        while (start < received.size() && uchar(received.at(start)) == 0xFF)
            ++start;
        received.remove(0, start);
        if (received.isEmpty())
            continue; // no frame at all
        if (!accept || accept(received)) {
            answer = received;
            taken = true;
            break;
        }
    }
    m_link->endExchange();
    return taken;
}

void HartLinkSettings::wrapFrame(const QByteArray &frame, UART *uart) const
{
    if (!uart)
        return;
    const int length = wrapHartFrame(frame, preambleCount.load(), trailingCount.load(), uart->requestBuffer(),
                                     UART::RequestBufferSize);
    uart->setRequestLength(length < 0 ? 0 : length);
}

} // namespace NavuHart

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

bool UART::exchange(QByteArray &answer)
{
    answer.clear();
    if (!m_link || m_length <= 0)
        return false;
    m_link->beginExchange(request());
    m_link->send(extHartRequest);
    m_link->flush();
    QElapsedTimer timer;
    timer.start();
    const int timeout = Timing::ms(AnswerTimeoutMs);
    QByteArray taken;
    bool arrived = false;
    for (;;) {
        if (m_link->takeAnswer(&taken)) {
            arrived = true;
            break;
        }
        if (timer.elapsed() >= timeout || (m_abort && m_abort->load()))
            break;
        Timing::sleep(PollMs);
    }
    if (!arrived)
        return false;
    int start = 0;
    while (start < taken.size() && uchar(taken.at(start)) == 0xFF)
        ++start;
    answer = taken.mid(start);
    return !answer.isEmpty();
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

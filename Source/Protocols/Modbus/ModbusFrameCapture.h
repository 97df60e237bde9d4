#pragma once

#include <QByteArray>

// Copies of the last request sent and the last response received on a Modbus
// link. The Modbus library offers no hook to observe its frames, and nothing in
// the workstation turns capture on, so this layer keeps both copies empty: the
// master still asks it after every request and shows whatever it holds.
class ModbusFrameCapture {
public:
    static constexpr int SentSize = 521;
    static constexpr int ReceivedSize = 523;

    // Switches capture on or off; a new link starts with capture off and empty copies.
    void setCapture(bool on) { m_capture = on; }
    bool isCapturing() const { return m_capture; }
    void reset()
    {
        m_capture = false;
        m_sent.clear();
        m_received.clear();
    }

    int sentLength() const { return m_sent.size(); }
    int receivedLength() const { return m_received.size(); }
    QByteArray sentFrame() const { return m_sent; }
    QByteArray receivedFrame() const { return m_received; }

private:
    bool m_capture = false;
    QByteArray m_sent;
    QByteArray m_received;
};

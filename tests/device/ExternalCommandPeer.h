#pragma once

// Drives tests/device/link_peer.py, an independent peer of the local UDP link
// written with Python's socket and struct modules.

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>

class ExternalCommandPeer {
public:
    ~ExternalCommandPeer()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.write("quit\n");
            if (!m_proc.waitForFinished(2000))
                m_proc.kill();
            m_proc.waitForFinished(2000);
        }
    }

    bool start(quint16 port, quint16 peer)
    {
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(NAVU_SOURCE_DIR "/tests/device/link_peer.py"), QString::number(port),
                      QString::number(peer)});
        // Python starts late on a loaded machine; a start in time costs no wait.
        if (!m_proc.waitForStarted(TestSupport::loadedMs(5000)))
            return false;
        return readLine(TestSupport::loadedMs(5000)) == QLatin1String("ready");
    }

    // Sends one command and returns its answer line. While waiting the caller's
    // event loop runs, so that the handler under test can read and write.
    QString command(const QString &line, int timeoutMs = TestSupport::loadedMs(5000))
    {
        m_proc.write(line.toUtf8() + '\n');
        return readLine(timeoutMs);
    }

private:
    QString readLine(int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!m_proc.canReadLine() && t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            m_proc.waitForReadyRead(5);
        }
        return QString::fromUtf8(m_proc.readLine()).trimmed();
    }

    TestSupport::ChildProcess m_proc;
};

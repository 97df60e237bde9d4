#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace TestSupport {

// Path of a program built by the project (tools, programs) in the build's bin folder.
QString binPath(const QString &program);

// A free TCP port on 127.0.0.1 (bound and released; good enough for one test run).
quint16 freeTcpPort();
// A free UDP port on 127.0.0.1.
quint16 freeUdpPort();

// Runs the event loop until pred() is true or timeoutMs passes; true when pred() held.
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 5000);

// A pair of connected pseudo-terminals made by socat; paths are valid while it runs.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    bool start(int timeoutMs = 5000);
    void stop();
    QString first() const { return m_first; }
    QString second() const { return m_second; }

private:
    QProcess m_socat;
    QString m_dir, m_first, m_second;
};

} // namespace TestSupport

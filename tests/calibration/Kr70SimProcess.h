#pragma once

// The KR70 comparator simulator on one end of a pseudo-terminal pair; the
// other end is the port a test hands to the driver. Bench models use it too:
// outputs() holds what the comparator put out ("<value> <unit>").

#include "framework/Timing.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

class Kr70SimProcess {
public:
    ~Kr70SimProcess() { stop(); }

    bool start(const QStringList &extraArgs = QStringList())
    {
        if (!m_pty.start())
            return false;
        // Held open so that the line survives the driver closing its end.
        m_holdFd = ::open(m_pty.first().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_holdFd < 0)
            return false;
        m_log = m_dir.filePath(QStringLiteral("kr70.log"));
        m_valueFile = m_dir.filePath(QStringLiteral("kr70-output.txt"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NAVU_TIME_SCALE"), QString::number(Timing::scale()));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(TestSupport::binPath(QStringLiteral("kr70-sim")),
                        QStringList{QStringLiteral("--port"), m_pty.second(), QStringLiteral("--log"), m_log,
                                    QStringLiteral("--value-file"), m_valueFile} +
                            extraArgs);
        // A loaded machine starts the sanitizer build of the simulator late; a start in time costs
        // no wait.
        if (!m_process.waitForStarted(TestSupport::loadedMs(5000)))
            return false;
        return readReply() == "ready";
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
        if (m_holdFd >= 0) {
            ::close(m_holdFd);
            m_holdFd = -1;
        }
        m_pty.stop();
    }

    // The port the driver opens.
    QString port() const { return m_pty.first(); }

    // One fault command; true when accepted.
    bool control(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        m_process.waitForBytesWritten(2000);
        return readReply() == "ok";
    }

    // Request log lines: "<request hex> -> <answer hex | silent | invalid>".
    QStringList log() const
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The requests alone, as compact hex.
    QStringList requests() const
    {
        QStringList out;
        for (const QString &l : log())
            out.append(l.section(QStringLiteral(" -> "), 0, 0).remove(QLatin1Char(' ')));
        return out;
    }
    void clearLog() { QFile::remove(m_log); }

    // The present output, "<value> <unit>".
    QString output() const
    {
        QFile f(m_valueFile);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return QString();
        return QString::fromUtf8(f.readAll()).trimmed();
    }
    // Outputs announced on standard output so far, in order.
    QStringList outputs()
    {
        drain();
        return m_outputs;
    }

private:
    void drain()
    {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("output "))
                m_outputs.append(QString::fromUtf8(line.mid(7)));
            else
                m_replies.append(line);
        }
    }
    QByteArray readReply()
    {
        for (;;) {
            drain();
            if (!m_replies.isEmpty())
                return m_replies.takeFirst();
            if (!m_process.waitForReadyRead(TestSupport::loadedMs(5000)))
                return QByteArray();
        }
    }

    TestSupport::PtyPair m_pty;
    TestSupport::ChildProcess m_process;
    QTemporaryDir m_dir;
    QString m_log;
    QString m_valueFile;
    int m_holdFd = -1;
    QStringList m_outputs;
    QList<QByteArray> m_replies;
};

#pragma once

// Starts the calibrator simulator for a test and talks to its control channel.

#include "support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include "framework/Timing.h"

class NavuSimProcess {
public:
    ~NavuSimProcess() { stop(); }

    // Starts navu-sim with the given arguments plus a log file; true once it is
    // ready. With "--tcp 0" the simulator takes a free port: see port().
    bool start(const QStringList &args)
    {
        m_logPath = m_dir.filePath(QStringLiteral("sim.log"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NAVU_TIME_SCALE"), QString::number(Timing::scale()));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(TestSupport::binPath(QStringLiteral("navu-sim")),
                        args + QStringList{QStringLiteral("--log"), m_logPath});
        // A loaded machine starts the sanitizer build of the simulator late; a start in time costs
        // no wait.
        if (!m_process.waitForStarted(TestSupport::loadedMs(5000)))
            return false;
        const QByteArray line = readLine();
        if (!line.startsWith("ready "))
            return false;
        m_port = quint16(line.mid(6).toUInt());
        return true;
    }

    // The TCP port the simulator listens on (0 without TCP).
    quint16 port() const { return m_port; }

    // Ends the simulator. It runs with the sanitizers of the test build: a
    // report it wrote ends the test program with that report.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
        const QByteArray report = sanitizerReport();
        if (!report.isEmpty())
            qFatal("navu-sim: sanitizer report:\n%s", report.constData());
    }

    // True while the simulator runs and has reported no fault of its own.
    bool healthy() { return m_process.state() == QProcess::Running && sanitizerReport().isEmpty(); }

    // What the sanitizers wrote on the simulator's standard error so far.
    QByteArray sanitizerReport()
    {
        m_errors.append(m_process.readAllStandardError());
        if (m_errors.contains("runtime error:") || m_errors.contains("Sanitizer"))
            return m_errors;
        return QByteArray();
    }

    // Sends one control command; true when the simulator accepted it.
    bool control(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        m_process.waitForBytesWritten(2000);
        return readLine() == "ok";
    }

    // Transaction log lines written so far ("<function> <address> <count> <outcome>").
    QStringList log() const
    {
        QFile f(m_logPath);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Lines after the first `mark` ones.
    QStringList logSince(int mark) const { return log().mid(mark); }
    int mark() const { return log().size(); }

private:
    QByteArray readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(TestSupport::loadedMs(5000)))
                return QByteArray();
        }
        return m_process.readLine().trimmed();
    }

    QTemporaryDir m_dir;
    QString m_logPath;
    quint16 m_port = 0;
    TestSupport::ChildProcess m_process;
    QByteArray m_errors;
};

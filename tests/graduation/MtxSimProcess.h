/*
 * Runs mtx-sim as a child process on one end of a pseudo-terminal pair and gives the name of the
 * other end to whoever connects to the meter. start() has to succeed first: it opens the pair,
 * names the log and consumes the child's ready line. From then on control() and registers() share
 * the child's input and output in strict turn, one line written and one line read, so a reply left
 * unread would be taken for the answer to the next command. The log is a separate file, read anew
 * from its start at each call.
 */
#pragma once

#include "support/TestSupport.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// mtx-sim on the second end of a pseudo-terminal pair, with its transaction log.
class MtxSimProcess {
public:
    bool start(const QStringList &args = QStringList())
    {
        if (!m_pty.start())
            return false;
        m_log = m_dir.filePath(QStringLiteral("mtx.log"));
        m_sim.setProgram(TestSupport::binPath(QStringLiteral("mtx-sim")));
        m_sim.setArguments(
            QStringList{QStringLiteral("--rtu"), m_pty.second(), QStringLiteral("--log"), m_log} + args);
        m_sim.start();
        if (!m_sim.waitForStarted(10000))
            return false;
        return TestSupport::waitFor([this] { return m_sim.canReadLine(); }, 10000) &&
               m_sim.readLine().trimmed() == "ready";
    }
    // One control command; true on "ok".
    bool control(const QString &line)
    {
        m_sim.write(line.toUtf8() + '\n');
        if (!TestSupport::waitFor([this] { return m_sim.canReadLine(); }, 10000))
            return false;
        return m_sim.readLine().trimmed() == "ok";
    }
    // The meter's registers from address on, as hexadecimal texts ("4D54"); empty on failure.
    QStringList registers(int address, int count = 1)
    {
        m_sim.write(QStringLiteral("get %1 %2\n").arg(address).arg(count).toUtf8());
        if (!TestSupport::waitFor([this] { return m_sim.canReadLine(); }, 10000))
            return QStringList();
        const QStringList words =
            QString::fromUtf8(m_sim.readLine()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words.first().trimmed() != QLatin1String("ok"))
            return QStringList();
        QStringList values = words.mid(1);
        // The last word still carries the line end: "ok 4D54 0000" has to give "4D54" and "0000"
        // for callers that compare whole texts.
        for (QString &v : values)
            v = v.trimmed();
        return values;
    }
    QString port() const { return m_pty.first(); }
    // The log lines written so far.
    QStringList log() const
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return QStringList();
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    // Declared first and so destroyed last: the log's directory outlives the process object whose
    // child writes there.
    QTemporaryDir m_dir;
    TestSupport::PtyPair m_pty;
    TestSupport::ChildProcess m_sim;
    QString m_log;
};

#pragma once

// Runs tools/hart-sim, the simulated HART field devices behind the workstation's end
// of the UDP link, for the engine's tests.

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>

class HartSimProcess {
public:
    // A float as a request carries it and the log shows it: four bytes, most significant first, in hex.
    static QString floatHex(float value)
    {
        uchar b[4];
        std::memcpy(b, &value, 4);
        QByteArray be;
        for (int i = 3; i >= 0; --i)
            be.append(char(b[i]));
        return QString::fromLatin1(be.toHex());
    }

    ~HartSimProcess() { stop(); }

    bool start(quint16 port, quint16 peer, const QStringList &extra, double timeScale = 0.01)
    {
        m_log = m_dir.filePath(QStringLiteral("requests.log"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NAVU_TIME_SCALE"), QString::number(timeScale));
        m_proc.setProcessEnvironment(env);
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(TestSupport::binPath(QStringLiteral("hart-sim")),
                     QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--peer"),
                                 QString::number(peer), QStringLiteral("--log"), m_log} +
                         extra);
        // A loaded machine starts the sanitizer build of the simulator late; a start in time costs
        // no wait.
        const int bound = TestSupport::loadedMs(5000);
        if (!m_proc.waitForStarted(bound))
            return false;
        QElapsedTimer t;
        t.start();
        while (!m_proc.canReadLine() && t.elapsed() < bound)
            m_proc.waitForReadyRead(50);
        return m_proc.readLine().startsWith("ready");
    }

    void stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        // Killed rather than asked to quit: the sanitizers' exit checks of the
        // simulator would only slow the tests down.
        m_proc.kill();
        m_proc.waitForFinished(3000);
    }

    // A control line ("fault silence*1", "clear"); waits until the simulator logged it.
    bool control(const QString &line)
    {
        const int before = logLines().size();
        m_proc.write(line.toUtf8() + '\n');
        return TestSupport::waitFor([&] { return logLines().size() > before; }, TestSupport::loadedMs(10000));
    }

    QStringList logLines() const
    {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The logged HART requests (type-6 datagrams).
    QStringList requests() const { return logLines().filter(QStringLiteral(" REQ ")); }

    // The requests from the `from`-th on that went to the device at polling `address`, as
    // "command data": a short frame names it by the address, a long one by its
    // identification number, which ends in `id`.
    QStringList framesTo(int address, const QString &id, int from) const
    {
        static const QRegularExpression re(
            QStringLiteral("(short|long) addr=([0-9a-f]+) cmd=(\\d+) data=([0-9a-f]*)"));
        QStringList out;
        const QStringList lines = requests();
        for (int i = from; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = re.match(lines.at(i));
            if (!m.hasMatch())
                continue;
            const QString addr = m.captured(2);
            const bool mine = m.captured(1) == QLatin1String("long")
                                  ? addr.endsWith(id)
                                  : (addr.toInt(nullptr, 16) & 0x3F) == address;
            if (mine)
                out << (m.captured(3) + QLatin1Char(' ') + m.captured(4)).trimmed();
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
    QString m_log;
    TestSupport::ChildProcess m_proc;
};

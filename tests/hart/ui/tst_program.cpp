// The NAVU_HART program itself against the simulated field devices: its window id,
// its run modes and their ends.

#include "hart/engine/HartHandler.h"
#include "hart/engine/HartSimProcess.h"
#include "support/TestSupport.h"

#include <QMetaMethod>
#include <QProcess>
#include <QtTest>

using namespace NavuHart;

namespace {

// The engine's request slots land one by one; a mode is tested once its slot exists.
bool engineOffers(const char *slot)
{
    const QMetaObject *mo = &HartHandler::staticMetaObject;
    for (int i = 0; i < mo->methodCount(); ++i) {
        if (mo->method(i).name() == slot)
            return true;
    }
    return false;
}

class Program {
public:
    ~Program()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
    bool start(const QStringList &args, quint16 own, quint16 peer)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NAVU_HART_LINK_PORTS"), QStringLiteral("%1:%2").arg(own).arg(peer));
        env.insert(QStringLiteral("NAVU_TIME_SCALE"), QStringLiteral("0.01"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_proc.setProcessEnvironment(env);
        m_proc.setProcessChannelMode(QProcess::ForwardedChannels);
        m_proc.start(TestSupport::binPath(QStringLiteral("NAVU_HART")), args);
        return m_proc.waitForStarted(10000);
    }
    bool running() const { return m_proc.state() != QProcess::NotRunning; }
    // Waits for the program's own end; true with its exit code when it ended.
    bool finished(int timeoutMs, int *code)
    {
        if (!m_proc.waitForFinished(timeoutMs))
            return false;
        *code = m_proc.exitStatus() == QProcess::NormalExit ? m_proc.exitCode() : -1;
        return true;
    }

private:
    QProcess m_proc;
};

QStringList datagrams(const HartSimProcess &sim, int type)
{
    QStringList out;
    const QString marker = QStringLiteral(" TYPE%1 ").arg(type);
    for (const QString &line : sim.logLines()) {
        const int at = line.indexOf(marker);
        if (at >= 0)
            out.append(line.mid(at + marker.size()));
    }
    return out;
}

} // namespace

class TstProgram : public QObject {
    Q_OBJECT

    quint16 m_own = 0;  // the configurator's end
    quint16 m_peer = 0; // the simulated workstation's end

private slots:
    void init()
    {
        m_own = TestSupport::freeUdpPort();
        m_peer = TestSupport::freeUdpPort();
        QVERIFY(m_own != m_peer);
    }

    // Without a valid mode the program starts interactive: it announces its window
    // once (type 5, 8 bytes) and keeps running.
    void interactive_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("offscreen") << QStringList{"-offscreen"};
        QTest::newRow("address 16") << QStringList{"-read", "pv", "-address", "16", "-offscreen"};
        QTest::newRow("address not a number") << QStringList{"-read", "main", "-address", "x", "-offscreen"};
        QTest::newRow("misspelt address word") << QStringList{"-read", "main", "-adress", "3", "-offscreen"};
    }

    void interactive()
    {
        QFETCH(QStringList, args);
        HartSimProcess sim;
        QVERIFY(sim.start(m_peer, m_own, {QStringLiteral("--device"), QStringLiteral("2:7")}));
        Program program;
        QVERIFY(program.start(args, m_own, m_peer));
        QVERIFY(TestSupport::waitFor([&] { return !datagrams(sim, 5).isEmpty(); }, 20000));
        const QStringList id = datagrams(sim, 5);
        QCOMPARE(id.first().split(QLatin1Char(' '), Qt::SkipEmptyParts).size(), 8);
        QTest::qWait(500);
        QCOMPARE(datagrams(sim, 5).size(), 1);
        QVERIFY(program.running());
        QVERIFY(datagrams(sim, 3).isEmpty());
    }

    // The search mode reports once (type 3), announces its window and ends with 0.
    void searchAndExit()
    {
        if (!engineOffers("SearchAndExit"))
            QSKIP("the engine has no search-and-exit mode yet");
        // A device on every address the search polls: no address waits in silence.
        QStringList devices;
        for (int address = 0; address <= 16; ++address)
            devices << QStringLiteral("--device")
                    << QStringLiteral("%1:7:E4D5:0100%2").arg(address).arg(address, 2, 16, QLatin1Char('0'));
        HartSimProcess sim;
        QVERIFY(sim.start(m_peer, m_own, devices));
        Program program;
        QVERIFY(program.start({QStringLiteral("-search"), QStringLiteral("-offscreen")}, m_own, m_peer));
        int code = -2;
        QVERIFY(program.finished(60000, &code));
        QCOMPARE(code, 0);
        QCOMPARE(datagrams(sim, 3).size(), 1);
        QCOMPARE(datagrams(sim, 5).size(), 1);
    }

    // Reading one device re-polls it, reports it (type 3) without a window and ends.
    void readDeviceAndExit()
    {
        if (!engineOffers("onRePollDevAction"))
            QSKIP("the engine has no re-poll yet");
        HartSimProcess sim;
        QVERIFY(sim.start(m_peer, m_own, {QStringLiteral("--device"), QStringLiteral("2:7")}));
        Program program;
        QVERIFY(program.start({"-read", "main", "-address", "2", "-search"}, m_own, m_peer));
        int code = -2;
        QVERIFY(program.finished(60000, &code));
        QCOMPARE(code, 0);
        QCOMPARE(datagrams(sim, 3).size(), 1);
        QVERIFY(datagrams(sim, 5).isEmpty());
    }

    // The primary-variable mode reads the device without a window and is ended only
    // from outside.
    void readPvRunsUntilEnded()
    {
        if (!engineOffers("ReadPVAndExit"))
            QSKIP("the engine has no primary-variable mode yet");
        HartSimProcess sim;
        QVERIFY(sim.start(m_peer, m_own, {QStringLiteral("--device"), QStringLiteral("2:7")}));
        Program program;
        QVERIFY(program.start({"-read", "pv", "-address", "2"}, m_own, m_peer));
        QVERIFY(TestSupport::waitFor([&] { return !sim.requests().isEmpty(); }, 20000));
        QTest::qWait(1000);
        QVERIFY(program.running());
        QVERIFY(datagrams(sim, 5).isEmpty());
    }
};

QTEST_MAIN(TstProgram)
#include "tst_program.moc"

#pragma once

// The calibrator driver with its register map, run against the calibrator
// simulator, and the records a test reads back.

#include "Source/Protocols/Modbus/NavuSimProcess.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "framework/Settings.h"
#include "framework/Timing.h"
#include "support/NavuLinkProbe.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QObject>
#include <QPair>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// The simulator with a command log beside its transaction log.
class SimRig {
public:
    bool start(QStringList args)
    {
        m_commandLog = m_dir.filePath(QStringLiteral("commands.log"));
        args << QStringLiteral("--command-log") << m_commandLog;
        return sim.start(args);
    }
    // Command codes written to H0 so far.
    QList<int> commands() const
    {
        QFile f(m_commandLog);
        QList<int> codes;
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return codes;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &l : lines)
            codes.append(l.toInt());
        return codes;
    }
    int commandMark() const { return commands().size(); }

    // Transactions since `mark`, with the repeated reads of the busy register
    // folded into one (how often it is polled depends on timing).
    QStringList transcript(int mark) const
    {
        QStringList out;
        for (const QString &line : sim.logSince(mark)) {
            if (line == QLatin1String("3 1 1 ok") && !out.isEmpty() && out.last() == line)
                continue;
            out.append(line);
        }
        return out;
    }

    NavuSimProcess sim;

private:
    QTemporaryDir m_dir;
    QString m_commandLog;
};

// A driver on its own register map, its worker running.
class DriverRig : public QObject {
public:
    DriverRig()
    {
        driver.setDevice(&device);
        QObject::connect(&driver, &ModbusHandler::signalActionFinished, this,
                         [this](int act, int result) { finished.append(qMakePair(act, result)); });
        QObject::connect(&driver, &ModbusControl::signalLockScreen, this,
                         [this](bool state) { locks.append(state); });
    }
    ~DriverRig() override { driver.stopAndWait(); }

    void useTcp(quint16 port)
    {
        driver.setMode(0);
        driver.setTcpSettings({QStringLiteral("127.0.0.1"), port});
    }
    void useRtu(const QString &path)
    {
        driver.setMode(1);
        ModbusRtuSettings rtu;
        rtu.portName = path;
        driver.setRtuSettings(rtu);
    }

    // Index of the first report of `act` from position `from`, or -1.
    int indexOf(int act, int from = 0) const
    {
        for (int i = from; i < finished.size(); ++i) {
            if (finished.at(i).first == act)
                return i;
        }
        return -1;
    }
    int resultOf(int act, int from = 0) const
    {
        const int i = indexOf(act, from);
        return i < 0 ? -1 : finished.at(i).second;
    }

    // Requests `act` and waits until `last` has been reported after it and the chain has ended.
    bool run(int act, int last = -1, int timeoutMs = 8000)
    {
        const int from = finished.size();
        if (!driver.requestAction(act))
            return false;
        const int until = last < 0 ? act : last;
        return TestSupport::waitFor([&] { return indexOf(until, from) >= 0 && driver.nextAction() == 0; },
                                    timeoutMs);
    }

    // Connects and waits for the read chain to end; true with a confirmed identity.
    bool connectDevice(int timeoutMs = 8000)
    {
        if (!run(ModbusHandler::actConnect, -1, timeoutMs))
            return false;
        if (!device.isConnected())
            return false;
        return TestSupport::waitFor([&] { return indexOf(ModbusHandler::actReadAll) >= 0; }, timeoutMs);
    }

    QList<int> actions(int from = 0) const
    {
        QList<int> a;
        for (int i = from; i < finished.size(); ++i)
            a.append(finished.at(i).first);
        return a;
    }

    DeviceNavu device;
    ModbusHandler driver;
    QList<QPair<int, int>> finished;
    QList<bool> locks;
};

// The simulator on a TCP port and on one end of a pseudo-terminal pair, shared by
// the driver tests that run over both links.
class DriverSimFixture {
protected:
    SimRig m_sim;
    TestSupport::PtyPair m_pty;
    quint16 m_port = 0;
    int m_holdFd = -1;

    void setUp(DriverRig &rig, const QString &transport)
    {
        if (transport == QLatin1String("rtu"))
            rig.useRtu(m_pty.first());
        else
            rig.useTcp(m_port);
        rig.driver.start();
    }

    static void addTransports()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("tcp") << QStringLiteral("tcp");
        QTest::newRow("rtu") << QStringLiteral("rtu");
    }

    bool control(const QString &c) { return m_sim.sim.control(c); }

    // Holding registers as a second client of the simulator reads them over TCP.
    QVector<quint16> readHolding(int address, int count) const
    {
        return NavuLinkProbe::readHolding(m_port, address, count);
    }

    // Starts the simulator in measurement mode; the pty's first end stays open so
    // the link survives the driver closing it.
    bool startSimulator()
    {
        Timing::setScale(0.03);
        Settings::create(nullptr);
        if (!m_pty.start())
            return false;
        m_holdFd = ::open(m_pty.first().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_holdFd < 0)
            return false;
        m_port = TestSupport::freeTcpPort();
        return m_sim.start({QStringLiteral("--tcp"), QString::number(m_port), QStringLiteral("--rtu"),
                            m_pty.second(), QStringLiteral("--mode"), QStringLiteral("5")});
    }

    void stopSimulator()
    {
        m_sim.sim.stop();
        if (m_holdFd >= 0)
            ::close(m_holdFd);
        m_pty.stop();
        delete Settings::instance();
    }

    // A calibrator with the right identity in measurement mode, faults cleared.
    bool resetSimulator()
    {
        return control(QStringLiteral("clear")) && control(QStringLiteral("identity NAVU-7700")) &&
               control(QStringLiteral("set I 0 5"));
    }
};

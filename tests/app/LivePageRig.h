#pragma once

// The connection page and the two live pages over the process-wide objects,
// made in the main window's order, against the calibrator simulator on a TCP
// port and on one end of a pseudo-terminal pair; plus a second Modbus client
// that reads the simulator's registers on its own.

#include "app/TabEmulation.h"
#include "app/TabMeasure.h"
#include "device/DeviceNavu.h"
#include "device/DriverRig.h"
#include "device/ModbusHandler.h"
#include "device/ModelChannels.h"
#include "device/ModelControl.h"
#include "device/ModelInfo.h"
#include "device/ModelSettings.h"
#include "device/PageRig.h"
#include "device/SettingsChPrime.h"
#include "device/TabConnection.h"
#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HTabWidget.h"
#include "framework/IconSet.h"
#include "framework/LayoutBuilder.h"
#include "framework/Settings.h"
#include "framework/StyleSet.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "support/NavuLinkProbe.h"

#include <QHostAddress>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

class LivePageRig {
public:
    ~LivePageRig()
    {
        if (ModbusHandler *driver = ModbusHandler::instance())
            driver->stopAndWait();
        delete tabs;
        UserMessage::setHandler(nullptr);
        sim.sim.stop();
        if (m_holdFd >= 0)
            ::close(m_holdFd);
        m_pty.stop();
    }

    // Simulator first (its serial end must be listed as a port), then the
    // objects and the pages; the driver's worker runs at the end.
    bool start(const QStringList &simArgs)
    {
        Timing::setScale(0.04);
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
        if (!m_pty.start())
            return false;
        m_holdFd = ::open(m_pty.first().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        qputenv("NAVU_SERIAL_PORTS", m_pty.first().toUtf8());
        port = PageRig::startSimulator(sim, QStringList{QStringLiteral("--rtu"), m_pty.second()} + simArgs);
        if (port == 0 || m_holdFd < 0)
            return false;

        GlobalTexts::create();
        Settings::create(nullptr);
        ModbusHandler::create(nullptr);
        DeviceNavu::create(nullptr);
        ModbusHandler::instance()->setDevice(DeviceNavu::instance());
        LayoutBuilder::create();
        ModelInfo::create(nullptr);
        ModelSettings::create(nullptr);
        ModelChannels::create(nullptr);
        ModelControl::create(DeviceNavu::instance(), nullptr);
        Configurator::create(nullptr);
        IconSet::instance()->load();
        StyleSet::create();
        UserMessage::setHandler([this](const QString &text) { messages.append(text); });
        QObject::connect(ModbusHandler::instance(), &ModbusHandler::signalActionFinished, &m_context,
                         [this](int act, int result) { finished.append(qMakePair(act, result)); });

        tabs = new HTabWidget;
        connection = new TabConnection(tabs);
        measure = new TabMeasure(tabs);
        emulation = new TabEmulation(tabs);
        tabs->addTab(connection);
        tabs->addTab(measure);
        tabs->addTab(emulation);
        QObject::connect(DeviceNavu::instance(), &DeviceNavu::signalConnectionChanged, tabs,
                         &HTabWidget::setConnected);
        tabs->resize(1280, 800);
        tabs->show();
        tabs->setConnected(false);
        ModbusHandler::instance()->start();
        return QTest::qWaitForWindowExposed(tabs);
    }

    // With NAVU_SCREENSHOT_DIR set, the pages as shown go there as PNG files to look at.
    void screenshot(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            tabs->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    static ModbusHandler *driver() { return ModbusHandler::instance(); }
    static SettingsChPrime *prime() { return ModelControl::instance()->chPrime(); }

    int indexOf(int act, int from = 0) const
    {
        for (int i = from; i < finished.size(); ++i) {
            if (finished.at(i).first == act)
                return i;
        }
        return -1;
    }
    // Bounds for a busy machine: a full read over RTU beside heavy load takes seconds.
    bool waitFinished(int act, int from, int timeoutMs = 30000)
    {
        return TestSupport::waitFor([&] { return indexOf(act, from) >= 0 && driver()->nextAction() == 0; },
                                    timeoutMs);
    }
    // Clicks a page button and waits for the report of `act`.
    bool click(HButton *button, int act)
    {
        const int from = finished.size();
        QTest::mouseClick(button, Qt::LeftButton);
        return waitFinished(act, from);
    }

    // Connects from the connection page over "tcp" or "rtu" (disconnecting first).
    bool connectOver(const QString &transport)
    {
        // The button's click follows the page, which learns of a connection
        // the driver ended by itself (a dropped link) only when that
        // disconnection has finished: wait until the two agree.
        const bool settled = TestSupport::waitFor(
            [&] {
                return driver()->nextAction() == 0 && driver()->currentAction() == ModbusHandler::actIdle &&
                       connection->connectButton()->id() == (DeviceNavu::instance()->isConnected() ? 1 : 0);
            },
            30000);
        if (!settled)
            return false;
        if (DeviceNavu::instance()->isConnected() && transport == m_transport)
            return true;
        m_transport = transport;
        if (DeviceNavu::instance()->isConnected()) {
            if (!click(connection->connectButton(), ModbusHandler::actDisconnect))
                return false;
        }
        Settings *s = Settings::instance();
        if (transport == QLatin1String("rtu")) {
            s->updatePorts();
            bool found = false;
            for (const EnumItem &item : GlobalTexts::listSnapshot(&GlobalTexts::instance()->listPorts)) {
                if (item.text == m_pty.first()) {
                    s->prModbusRtuPort->setValue(item.code);
                    found = true;
                }
            }
            if (!found)
                return false;
            s->prModbusMode->setValue(1);
        } else {
            s->prModbusMode->setValue(0);
            s->prModbusTcpIp->setValue(QHostAddress(QStringLiteral("127.0.0.1")));
            s->prModbusTcpPort->setValue(port);
        }
        s->applyConnectionSettings();
        const int from = finished.size();
        QTest::mouseClick(connection->connectButton(), Qt::LeftButton);
        return TestSupport::waitFor(
            [&] {
                return DeviceNavu::instance()->isConnected() && indexOf(ModbusHandler::actReadAll, from) >= 0;
            },
            60000);
    }

    // Holding registers read by a client of our own over TCP.
    QVector<quint16> readHolding(int address, int count) const
    {
        return NavuLinkProbe::readHolding(port, address, count);
    }
    // A double in four registers, lowest word first.
    double readHoldingDouble(int address) const
    {
        const QVector<quint16> r = readHolding(address, 4);
        return r.size() == 4 ? NavuLinkProbe::doubleAt(r, 0) : std::nan("");
    }

    SimRig sim;
    quint16 port = 0;
    HTabWidget *tabs = nullptr;
    TabConnection *connection = nullptr;
    TabMeasure *measure = nullptr;
    TabEmulation *emulation = nullptr;
    QList<QPair<int, int>> finished;
    QStringList messages;

private:
    QTemporaryDir m_home;
    TestSupport::PtyPair m_pty;
    int m_holdFd = -1;
    QString m_transport;
    QObject m_context;
};

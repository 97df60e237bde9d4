#pragma once

// The process-wide objects the device pages and models stand on, made in the
// main window's order, with the driver's worker running against the simulator.

#include "device/DeviceNavu.h"
#include "device/DriverRig.h"
#include "device/ModbusHandler.h"
#include "device/ModelInfo.h"
#include "device/ModelSettings.h"
#include "framework/GlobalTexts.h"
#include "framework/LayoutBuilder.h"
#include "framework/Settings.h"
#include "framework/StyleSet.h"
#include "framework/UserMessage.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

class PageRig {
public:
    PageRig()
    {
        GlobalTexts::create();
        Settings::create(nullptr);
        StyleSet::create();
        LayoutBuilder::create();
        DeviceNavu::create(nullptr);
        ModbusHandler::create(nullptr);
        ModbusHandler::instance()->setDevice(DeviceNavu::instance());
        ModelInfo::create(nullptr);
        ModelSettings::create(nullptr);
        UserMessage::setHandler([this](const QString &text) { messages.append(text); });
        QObject::connect(ModbusHandler::instance(), &ModbusHandler::signalActionFinished, &m_context,
                         [this](int act, int result) { finished.append(qMakePair(act, result)); });
    }
    ~PageRig()
    {
        driver()->stopAndWait();
        UserMessage::setHandler(nullptr);
        delete ModelSettings::instance();
        delete ModelInfo::instance();
        delete ModbusHandler::instance();
        delete DeviceNavu::instance();
        delete Settings::instance();
    }

    // Starts the simulator on a port the workstation's TCP port setting accepts
    // (502..2000), trying random ones so that tests running side by side do not meet.
    static quint16 startSimulator(SimRig &sim, const QStringList &args)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const quint16 port = quint16(1100 + QRandomGenerator::global()->bounded(900));
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, port))
                continue;
            probe.close();
            if (sim.start(QStringList{QStringLiteral("--tcp"), QString::number(port)} + args))
                return port;
        }
        return 0;
    }

    // A port in the same range that nothing listens on.
    static quint16 unusedSettingsPort()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const quint16 port = quint16(1100 + QRandomGenerator::global()->bounded(900));
            QTcpServer probe;
            if (probe.listen(QHostAddress::LocalHost, port))
                return port;
        }
        return 0;
    }

    // Points the workstation's settings at the simulator over Ethernet.
    void useSimulator(quint16 port)
    {
        Settings *s = Settings::instance();
        s->prModbusMode->setValue(0);
        s->prModbusTcpIp->setValue(QHostAddress(QStringLiteral("127.0.0.1")));
        s->prModbusTcpPort->setValue(port);
        s->applyConnectionSettings();
    }

    static ModbusHandler *driver() { return ModbusHandler::instance(); }
    static DeviceNavu *device() { return DeviceNavu::instance(); }

    int indexOf(int act, int from = 0) const
    {
        for (int i = from; i < finished.size(); ++i) {
            if (finished.at(i).first == act)
                return i;
        }
        return -1;
    }
    // Waits for `act` reported from position `from` and the end of its chain.
    bool waitFinished(int act, int from, int timeoutMs = 8000)
    {
        return TestSupport::waitFor([&] { return indexOf(act, from) >= 0 && driver()->nextAction() == 0; },
                                    timeoutMs);
    }
    bool run(int act, int last = -1)
    {
        const int from = finished.size();
        return driver()->requestAction(act) && waitFinished(last < 0 ? act : last, from);
    }

    QList<QPair<int, int>> finished;
    QStringList messages;

private:
    QObject m_context;
};

#pragma once

// The workstation's main window built headless in a home folder of its own,
// with the user messages, restart launches and restart answers of a test, and
// the calibrator simulator to connect to.

#include "Source/Protocols/Modbus/NavuSimProcess.h"
#include "app/MainWindow.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "framework/Configurator.h"
#include "framework/HTabWidget.h"
#include "framework/Settings.h"
#include "framework/StartOptions.h"
#include "framework/Tab.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

class WindowRig {
public:
    struct Launch {
        QString program;
        QStringList arguments;
        bool driverRunning = false;
    };

    WindowRig()
    {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
        UserMessage::setHandler([this](const QString &text) {
            messages.append(text);
            closeStatesSaid.append(window && window->isVisible() ? window->closeState() : -1);
            if (onMessage)
                onMessage(text);
        });
        MainWindow::setLauncher([this](const QString &program, const QStringList &arguments) {
            ModbusHandler *driver = ModbusHandler::instance();
            launches.append({program, arguments, driver && driver->isRunning()});
            return true;
        });
    }
    ~WindowRig()
    {
        destroyWindow();
        MainWindow::setLauncher({});
        UserMessage::setHandler({});
        Settings::setRestartQuestion({});
    }

    MainWindow *build()
    {
        destroyWindow();
        window.reset(new MainWindow);
        return window.get();
    }
    void destroyWindow() { window.reset(); }

    // "conf.ini" in the configuration folder of this home.
    QString confPath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
               QStringLiteral("/АРМ НАВУ-7700/conf.ini");
    }

    // The window built and shown (at `size` when given); nullptr when it was not exposed.
    MainWindow *buildShown(const QSize &size = QSize())
    {
        MainWindow *w = build();
        if (size.isValid())
            w->resize(size);
        w->show();
        return QTest::qWaitForWindowExposed(w) ? w : nullptr;
    }

    // The window built, shown and connected over TCP to the simulator, with the driver idle;
    // nullptr when any of it did not come.
    MainWindow *buildConnected(quint16 port)
    {
        MainWindow *w = buildShown();
        if (!w || !connectTcp(port))
            return nullptr;
        const bool idle =
            TestSupport::waitFor([] { return !ModbusHandler::instance()->actionPending(); }, 20000);
        return idle ? w : nullptr;
    }

    // Every message given so far came while the window was shown (in the close when `closing`).
    bool allSaidWhileShown(bool closing = false) const
    {
        for (int state : closeStatesSaid)
            if (state < 0 || (closing && state != 1))
                return false;
        return true;
    }

    // Page titles in tab order.
    QStringList pageTitles() const
    {
        QStringList titles;
        HTabWidget *tabs = window->tabWidget();
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles;
    }

    // Points the settings at the simulator over TCP and connects from the menu's action.
    bool connectTcp(quint16 port, int timeoutMs = 15000)
    {
        Settings *s = Settings::instance();
        s->prModbusMode->setValue(0);
        s->prModbusTcpIp->setValue(QHostAddress(QStringLiteral("127.0.0.1")));
        s->prModbusTcpPort->setValue(port);
        s->applyConnectionSettings();
        if (!ModbusHandler::instance()->requestAction(ModbusHandler::actConnect))
            return false;
        return TestSupport::waitFor([] { return DeviceNavu::instance()->isConnected(); }, timeoutMs);
    }

    // The simulator on a TCP port the settings accept (502..2000).
    static bool startSimulator(NavuSimProcess &sim, const QStringList &args)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const quint16 port = quint16(1100 + QRandomGenerator::global()->bounded(900));
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, port))
                continue;
            probe.close();
            if (sim.start(QStringList{QStringLiteral("--tcp"), QString::number(port)} + args))
                return true;
        }
        return false;
    }

    // Waits until a message holding `part` has been said: a message is often posted, and
    // shown only once the event loop comes round to it, later than the event that raised it.
    bool waitForMessage(const QString &part, int timeoutMs = 30000)
    {
        return TestSupport::waitFor([&] { return !messages.filter(part).isEmpty(); }, timeoutMs);
    }

    std::unique_ptr<MainWindow> window;
    QStringList messages;
    // The window's close state as each message was given (-1: not shown); kept when a test
    // clears `messages`.
    QList<int> closeStatesSaid;
    // Called with each message once it is recorded (e.g. to hold its box open).
    std::function<void(const QString &)> onMessage;
    QList<Launch> launches;

private:
    QTemporaryDir m_home;
};

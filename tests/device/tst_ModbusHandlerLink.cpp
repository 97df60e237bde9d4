// The calibrator driver when its link dies under a connected calibrator: the
// simulator killed and restarted on the same port (TCP), the serial port pair
// torn down (RTU). The user is told, the poll stops, and connecting again works.

#include "device/DriverRig.h"
#include "device/PageRig.h"
#include "device/TabConnection.h"
#include "framework/HButton.h"

#include <QSignalSpy>
#include <QtTest>

using H = ModbusHandler;

class TestModbusHandlerLink : public QObject {
    Q_OBJECT

private:
    // The simulator in measurement mode, so that the driver polls between actions.
    static bool startTcp(SimRig &sim, quint16 port)
    {
        return sim.start(
            {QStringLiteral("--tcp"), QString::number(port), QStringLiteral("--mode"), QStringLiteral("5")});
    }
    static bool startRtu(SimRig &sim, TestSupport::PtyPair &pty)
    {
        return pty.start() && sim.start({QStringLiteral("--rtu"), pty.second(), QStringLiteral("--mode"),
                                         QStringLiteral("5")});
    }

    // True when the error count stays put over several poll periods: nothing
    // keeps asking the dead link.
    static bool quiet(const ModbusHandler &driver)
    {
        const int errors = driver.errorCount();
        QTest::qWait(Timing::ms(Settings::instance()->pollPeriodMs()) * 5 + 100);
        return driver.errorCount() == errors;
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.04);
        qRegisterMetaType<ModbusControl::enumResult>();
    }

    void linkDropEndsTheConnection_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("tcp: peer restarted") << QStringLiteral("tcp");
        QTest::newRow("rtu: port gone") << QStringLiteral("rtu");
    }
    void linkDropEndsTheConnection()
    {
        QFETCH(QString, transport);
        const bool tcp = transport == QLatin1String("tcp");
        Settings::create(nullptr);
        SimRig sim;
        TestSupport::PtyPair pty;
        const quint16 port = TestSupport::freeTcpPort();
        DriverRig rig;
        if (tcp) {
            QVERIFY(startTcp(sim, port));
            rig.useTcp(port);
        } else {
            QVERIFY(startRtu(sim, pty));
            rig.useRtu(pty.first());
        }
        rig.driver.start();
        QVERIFY(rig.connectDevice());
        TestSupport::QueuedSpy changed(&rig.device, &DeviceNavu::signalConnectionChanged);
        const int from = rig.finished.size();

        sim.sim.stop();
        if (!tcp)
            pty.stop();
        QVERIFY(TestSupport::waitFor([&] { return rig.indexOf(H::actDisconnect, from) >= 0; }, 10000));
        QCOMPARE(rig.resultOf(H::actDisconnect, from), int(ModbusControl::resultError));
        QVERIFY(!rig.device.isConnected());
        QVERIFY(!rig.driver.isOpen());
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toBool(), false);
        QVERIFY(TestSupport::waitFor([&] { return rig.driver.nextAction() == 0; }));
        QVERIFY(quiet(rig.driver));
        QCOMPARE(rig.actions(from).count(H::actDisconnect), 1);

        // The calibrator back (same port, or a new serial pair): connecting works again.
        SimRig again;
        TestSupport::PtyPair pty2;
        if (tcp) {
            QVERIFY(startTcp(again, port));
        } else {
            QVERIFY(startRtu(again, pty2));
            rig.useRtu(pty2.first());
        }
        QVERIFY(rig.connectDevice());
        QVERIFY(rig.device.isConnected());
        QCOMPARE(changed.last().at(0).toBool(), true);
        QVERIFY(TestSupport::waitFor([&] { return again.sim.log().contains(QStringLiteral("4 80 57 ok")); }));
        rig.driver.stopAndWait();
        delete Settings::instance();
    }

    // What the user sees: the connection page offers "Подключить" again and says
    // the link failed; the information table shows the calibrator disconnected.
    void connectionPageShowsTheDrop()
    {
        PageRig rig;
        SimRig sim;
        const quint16 port = PageRig::startSimulator(sim, {QStringLiteral("--mode"), QStringLiteral("5")});
        QVERIFY(port != 0);
        rig.useSimulator(port);
        TabConnection page;
        page.show();
        PageRig::driver()->start();
        int from = rig.finished.size();
        QTest::mouseClick(page.connectButton(), Qt::LeftButton);
        QVERIFY(rig.waitFinished(H::actReadAll, from));
        QVERIFY(TestSupport::waitFor([&] { return page.connectButton()->id() == 1; }));

        from = rig.finished.size();
        sim.sim.stop();
        QVERIFY(TestSupport::waitFor([&] { return page.connectButton()->id() == 0; }, 10000));
        QCOMPARE(page.connectButton()->text(), QStringLiteral("Подключить"));
        QVERIFY(TestSupport::waitFor([&] { return !rig.messages.isEmpty(); }));
        QCOMPARE(rig.messages, QStringList{QStringLiteral("Ошибка подключения")});
        QVERIFY(!PageRig::device()->isConnected());
        ModelInfo::instance()->refresh();
        QAbstractItemModel *info = ModelInfo::instance();
        QCOMPARE(info->data(info->index(0, 1)).toString(), QStringLiteral("Не подключен"));

        SimRig back;
        QVERIFY(back.start(
            {QStringLiteral("--tcp"), QString::number(port), QStringLiteral("--mode"), QStringLiteral("5")}));
        from = rig.finished.size();
        QTest::mouseClick(page.connectButton(), Qt::LeftButton);
        QVERIFY(rig.waitFinished(H::actReadAll, from));
        QVERIFY(TestSupport::waitFor([&] { return page.connectButton()->id() == 1; }));
        QCOMPARE(page.connectButton()->text(), QStringLiteral("Отключить"));
        QCOMPARE(rig.messages.size(), 1);
    }
};

QTEST_MAIN(TestModbusHandlerLink)
#include "tst_ModbusHandlerLink.moc"

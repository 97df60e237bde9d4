// A second Modbus client polls the calibrator's 1-Wire sensors through the same
// chooser (H1025) as the driver, moving it away and putting it back around
// reads. Its own program: once a second poller is seen, the calibrator counts
// as shared until the program ends.

#include "ChannelsFixture.h"

#include "Source/Protocols/Modbus/NavuSimProcess.h"
#include "device/ModbusHandler.h"
#include "framework/HStatusBar.h"
#include "framework/Settings.h"
#include "framework/Timing.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace ChannelsFixture;

namespace {
ModelChannels *table()
{
    return ModelChannels::instance();
}
} // namespace

class TestModelChannelsShared : public QObject {
    Q_OBJECT

private:
    NavuSimProcess m_sim;
    ModbusHandler *m_driver = nullptr;

    // Runs the event loop over table updates; check() looks at each one and
    // returns true to stop. False when `updates` more came first.
    bool watchUpdates(int updates, const std::function<bool()> &check)
    {
        QSignalSpy spy(table(), &ModelChannels::signalDataUpdate);
        int seen = 0;
        return TestSupport::waitFor(
            [&] {
                if (spy.count() == seen)
                    return false;
                seen = spy.count();
                return check() || seen >= updates;
            },
            60000);
    }

    // A sensor value shown that is not its own (30 + its place on the main
    // channel), or empty.
    static QString foreignValue()
    {
        for (int k = 0; k < 5; ++k) {
            const ChannelValue v = table()->channelValue(14 + k);
            if (v.status != 4 && (v.status != 0 || std::fabs(v.value - (30 + k)) > 0.25))
                return QStringLiteral("sensor %1: %2 (state %3)").arg(k).arg(v.value).arg(v.status);
        }
        return QString();
    }

    static bool allNoLink()
    {
        for (int k = 0; k < 5; ++k) {
            const ChannelValue v = table()->channelValue(14 + k);
            if (v.status != 4 || !std::isnan(v.value))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.02);
        Settings::create(nullptr);
        GlobalTexts::create();
        DeviceNavu::create();
        ModbusHandler::create(nullptr);
        createAll();
        QVERIFY(m_sim.start(
            {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mode"), QStringLiteral("5")}));
        m_driver = ModbusHandler::instance();
        m_driver->setDevice(device());
        m_driver->setMode(0);
        m_driver->setTcpSettings({QStringLiteral("127.0.0.1"), m_sim.port()});
        m_driver->start();
        QVERIFY(m_driver->requestAction(ModbusHandler::actConnect));
        QVERIFY(TestSupport::waitFor([&] { return device()->isConnected() && m_driver->nextAction() == 0; },
                                     8000));
        prime()->prActive->setValue(1);
        prime()->prSignal->setValue(15);
        prime()->prOneWireReadMode->setValue(1);
        control()->publishSettings();
        QVERIFY(watchUpdates(100, [] { return std::fabs(table()->channelValue(18).value - 34) <= 0.25; }));
        QVERIFY(!device()->isSharedPolling());
    }

    void cleanupTestCase()
    {
        if (m_driver)
            m_driver->stopAndWait();
        delete m_driver;
        m_sim.stop();
        delete Settings::instance();
    }

    // The second client (pymodbus) reads the chooser, moves it on and puts it
    // back, as fast as it can. Whenever it is seen, from then on every sensor
    // shows no link, also once it has stopped; no sensor ever shows another's
    // value after that.
    void restoringSecondClient()
    {
        HStatusBar bar(nullptr);
        connect(device(), &DeviceNavu::signalSharedPollingChanged, &bar, &HStatusBar::onSharedPollingChanged);
        TestSupport::ChildProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from pymodbus.client import ModbusTcpClient
c = ModbusTcpClient('127.0.0.1', port=int(sys.argv[1]))
if not c.connect():
    sys.exit(1)
print('ready', flush=True)
while True:
    r = c.read_holding_registers(1025, 1, slave=1)
    if r.isError():
        continue
    v = r.registers[0]
    c.write_register(1025, (v + 1) % 5, slave=1)
    c.write_register(1025, v, slave=1)
)"),
                                                          QString::number(m_sim.port())});
        QVERIFY(TestSupport::waitFor([&] { return client.canReadLine(); }, 20000));
        QCOMPARE(client.readLine().trimmed(), QByteArray("ready"));

        QVERIFY(watchUpdates(1000, [] { return device()->isSharedPolling(); }));
        QVERIFY(device()->isSharedPolling());
        // The updates queued before it was seen have reached the table.
        QVERIFY(watchUpdates(2, [] { return false; }));
        QString foreign;
        QVERIFY(watchUpdates(10, [&] {
            foreign = foreignValue();
            return !foreign.isEmpty() || !allNoLink();
        }));
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign));
        QVERIFY(allNoLink());
        QTRY_COMPARE(bar.noteLabel()->text(),
                     QStringLiteral("Калибратор опрашивает другая программа: показания 1-Wire сенсоров не "
                                    "принимаются до перезапуска программы"));

        client.kill();
        client.waitForFinished();
        QVERIFY(m_sim.healthy());
        // Stopped or only putting the chooser back unseen: no one can tell.
        QVERIFY(watchUpdates(10, [] { return !allNoLink(); }));
        QVERIFY(allNoLink());
        QVERIFY(device()->isSharedPolling());
        QVERIFY(!bar.noteLabel()->text().isEmpty());
    }
};

QTEST_MAIN(TestModelChannelsShared)
#include "tst_ModelChannelsShared.moc"

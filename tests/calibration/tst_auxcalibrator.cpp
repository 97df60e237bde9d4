// The auxiliary calibrator against a second calibrator simulator: what the
// handler writes is read back from the simulator over a Modbus probe of the
// test's own. Operations run in a worker thread, as the controller runs them.

#include "Source/Protocols/Modbus/NavuSimProcess.h"
#include "calibration/NavuHandler.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelControl.h"
#include "framework/GlobalTexts.h"
#include "framework/Settings.h"
#include "framework/Timing.h"
#include "support/NavuLinkProbe.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// Runs `work` in a thread of its own, as the calibration worker does, and
// waits for it with the test's event loop running.
bool inWorker(const std::function<void()> &work, int timeoutMs = 60000)
{
    QThread *t = QThread::create(work);
    t->start();
    const bool ended = TestSupport::waitFor([t] { return t->isFinished(); }, timeoutMs);
    // Joined, so that what the worker wrote is seen here.
    if (ended && t->wait(timeoutMs))
        delete t;
    return ended;
}

// Main channel registers of the simulator (holding 80..138).
struct Channel {
    QVector<quint16> regs;
    bool valid() const { return regs.size() == 59; }
    quint16 at(int address) const { return regs.value(address - 80); }
    double doubleAt(int address) const { return NavuLinkProbe::doubleAt(regs, address - 80); }
};

} // namespace

class TestAuxCalibrator : public QObject {
    Q_OBJECT

private:
    NavuSimProcess m_sim;
    quint16 m_deadPort = 0;

    NavuLinkSettings tcpLink(quint16 port) const
    {
        NavuLinkSettings link;
        link.mode = 0;
        link.tcpAddress = QStringLiteral("127.0.0.1");
        link.tcpPort = port;
        return link;
    }
    Channel channel() { return Channel{NavuLinkProbe::readHolding(m_sim.port(), 80, 59)}; }
    quint16 holding(int address) { return NavuLinkProbe::readHolding(m_sim.port(), address, 1).value(0); }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.02);
        // The driver's whole connect chain may take long on a loaded machine.
        Timing::setLinkFloor(5000);
        GlobalTexts::create();
        Settings::create(nullptr);
        // The calibrator under calibration has the process-wide objects.
        DeviceNavu::create();
        ModelControl::create(DeviceNavu::instance());
        QVERIFY(m_sim.start(
            {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mode"), QStringLiteral("5")}));
        m_deadPort = TestSupport::freeTcpPort();
    }
    void cleanupTestCase()
    {
        m_sim.stop();
        delete ModelControl::instance();
        delete DeviceNavu::instance();
        delete Settings::instance();
    }
    void init() { QVERIFY(m_sim.control(QStringLiteral("clear"))); }

    void linkDefaultsFromWorkstation()
    {
        Settings::instance()->prModbusTcpPort->setValue(1502);
        NavuHandler handler(nullptr);
        QCOMPARE(handler.linkSettings().tcpPort, 1502);
        QCOMPARE(handler.linkSettings().mode, 1);
        QCOMPARE(handler.linkSettings().tcpAddress, QStringLiteral("192.168.0.4"));
        Settings::instance()->prModbusTcpPort->setValue(502);
    }

    // Each source kind reproduces its signal; the 24 V supply only for current.
    void reproducesByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("supply");
        QTest::newRow("25 mA") << 1 << 25.0 << 6 << 1;
        QTest::newRow("1000 mV") << 2 << 1000.0 << 10 << 0;
        QTest::newRow("12 V") << 3 << 12.0 << 8 << 0;
        QTest::newRow("500 ohm") << 5 << 500.0 << 2 << 0;
        QTest::newRow("500.01 ohm") << 5 << 500.01 << 3 << 0;
        QTest::newRow("3990 ohm") << 5 << 3990.0 << 3 << 0;
        QTest::newRow("4000 ohm") << 5 << 4000.0 << 3 << 0;
    }
    void reproducesByKind()
    {
        QFETCH(int, kind);
        QFETCH(double, value);
        QFETCH(int, signal);
        QFETCH(int, supply);
        const QByteArray mainImage = DeviceNavu::instance()->blockChannelSettings.toBytes(59);
        bool ok = false;
        QVERIFY(inWorker([&] {
            NavuHandler handler(nullptr);
            handler.setLinkSettings(tcpLink(m_sim.port()));
            ok = handler.setValue(value, uchar(kind));
        }));
        QVERIFY(ok);
        const Channel c = channel();
        QVERIFY(c.valid());
        QCOMPARE(int(c.at(96)), 0);      // mode
        QCOMPARE(int(c.at(81)), 1);      // channel on
        QCOMPARE(int(c.at(82)), supply); // 24 V
        QCOMPARE(int(c.at(97)), signal);
        QCOMPARE(c.doubleAt(119), value);
        // The calibrator under calibration is left alone.
        QCOMPARE(DeviceNavu::instance()->blockChannelSettings.toBytes(59), mainImage);
    }

    void unknownKindCreatesNoLink_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("0") << 0;
        QTest::newRow("4") << 4;
        QTest::newRow("6") << 6;
    }
    void unknownKindCreatesNoLink()
    {
        QFETCH(int, kind);
        const int mark = m_sim.mark();
        NavuHandler handler(nullptr);
        handler.setLinkSettings(tcpLink(m_sim.port()));
        QVERIFY(!handler.setValue(1.0, uchar(kind)));
        QVERIFY(!handler.driver());
        QCOMPARE(m_sim.mark(), mark);
    }

    // The second operation reuses the link, and connects again first.
    void secondOperationReusesLink()
    {
        bool first = false;
        bool second = false;
        ModbusHandler *driverAfterFirst = nullptr;
        ModbusHandler *driverAfterSecond = nullptr;
        bool modelInGui = false;
        qint64 secondMs = 0;
        QList<int> actions;
        QVERIFY(inWorker([&] {
            NavuHandler handler(nullptr);
            handler.setLinkSettings(tcpLink(m_sim.port()));
            first = handler.reproduce(4.0, 6);
            driverAfterFirst = handler.driver();
            if (!driverAfterFirst)
                return;
            QObject::connect(
                driverAfterFirst, &ModbusHandler::signalActionFinished, driverAfterFirst,
                [&actions](int act, int) { actions.append(act); }, Qt::DirectConnection);
            QElapsedTimer timer;
            timer.start();
            second = handler.reproduce(20.0, 6);
            secondMs = timer.elapsed();
            driverAfterSecond = handler.driver();
            // The channel model is changed in the GUI thread only.
            modelInGui =
                handler.model() && handler.model()->thread() == QCoreApplication::instance()->thread();
        }));
        QVERIFY(modelInGui);
        QVERIFY(first);
        QVERIFY(second);
        QCOMPARE(driverAfterSecond, driverAfterFirst);
        // The opening pause comes with every operation, not only the first.
        QVERIFY(secondMs >= Timing::ms(5000));
        QVERIFY(!actions.isEmpty());
        QCOMPARE(actions.first(), int(ModbusHandler::actConnect));
        QVERIFY(actions.contains(ModbusHandler::actEmulWriteSettings));
        QCOMPARE(channel().doubleAt(119), 20.0);
    }

    void resetPutsZero()
    {
        bool reproduced = false;
        bool reset = false;
        QVERIFY(inWorker([&] {
            NavuHandler handler(nullptr);
            handler.setLinkSettings(tcpLink(m_sim.port()));
            reproduced = handler.setValue(12.0, 3);
            reset = handler.reset();
        }));
        QVERIFY(reproduced);
        QVERIFY(reset);
        QCOMPARE(channel().doubleAt(119), 0.0);
    }

    void preparesMeasurement()
    {
        bool ok = false;
        QVERIFY(inWorker([&] {
            NavuHandler handler(nullptr);
            handler.setLinkSettings(tcpLink(m_sim.port()));
            ok = handler.prepareMeasurement(11);
        }));
        QVERIFY(ok);
        const Channel c = channel();
        QVERIFY(c.valid());
        QCOMPARE(int(c.at(96)), 0);
        QCOMPARE(int(c.at(81)), 1);
        QCOMPARE(int(c.at(82)), 0);
        QCOMPARE(int(c.at(97)), 11);
        QCOMPARE(int(c.at(92)), 5);
        QCOMPARE(int(holding(59)), 5); // decimals of the auxiliary channel
    }

    // A fresh reading: the current register pair for current signals, else the voltage pair.
    void readsFreshValue_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("current") << 6 << 4.0 << 20.0;
        QTest::newRow("voltage") << 11 << 19.0 << 21.0;
    }
    void readsFreshValue()
    {
        QFETCH(int, signal);
        QFETCH(double, low);
        QFETCH(double, high);
        bool prepared = false;
        bool read = false;
        double v = NAN;
        QVERIFY(inWorker([&] {
            NavuHandler handler(nullptr);
            handler.setLinkSettings(tcpLink(m_sim.port()));
            prepared = handler.prepareMeasurement(uchar(signal));
            read = handler.readNewValue(&v);
        }));
        QVERIFY(prepared);
        QVERIFY(read);
        QVERIFY2(v >= low && v <= high, qPrintable(QString::number(v)));
    }

    // Without a prepared link the reading connects first instead of failing on nothing.
    void readWithoutLinkConnectsFirst()
    {
        bool read = false;
        bool linked = false;
        double v = NAN;
        QVERIFY(inWorker([&] {
            NavuHandler handler(nullptr);
            handler.setLinkSettings(tcpLink(m_sim.port()));
            read = handler.readNewValue(&v);
            linked = handler.driver() != nullptr;
        }));
        QVERIFY(linked);
        QVERIFY(read);
        QVERIFY(std::isfinite(v));
    }

    // A unit that cannot be reached fails every operation, the reading included.
    void unreachableUnitFails()
    {
        bool reproduced = true;
        bool prepared = true;
        bool read = true;
        bool resetOk = true;
        QVERIFY(inWorker([&] {
            NavuHandler handler(nullptr);
            handler.setLinkSettings(tcpLink(m_deadPort));
            reproduced = handler.setValue(10.0, 1);
            prepared = handler.prepareMeasurement(6);
            resetOk = handler.reset();
            double v = 0;
            read = handler.readNewValue(&v);
        }));
        QVERIFY(!reproduced);
        QVERIFY(!prepared);
        QVERIFY(!resetOk);
        QVERIFY(!read);
    }

    // A reading that never changes is taken once the minute is over; a NaN reading
    // is a failure, never a value.
    void heldReading_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("expectRead");
        QTest::addColumn<double>("expected");
        QTest::newRow("unchanged value") << QStringLiteral("12.25") << true << 12.25;
        QTest::newRow("not a number") << QStringLiteral("nan") << false << 0.0;
    }
    void heldReading()
    {
        QFETCH(QString, held);
        QFETCH(bool, expectRead);
        QFETCH(double, expected);
        // The current channel's measured value (input registers 82..85).
        QVERIFY(m_sim.control(QStringLiteral("live 82 ") + held));
        bool prepared = false;
        bool read = !expectRead;
        double v = -1;
        QVERIFY(inWorker([&] {
            NavuHandler handler(nullptr);
            handler.setLinkSettings(tcpLink(m_sim.port()));
            prepared = handler.prepareMeasurement(6);
            read = handler.readNewValue(&v);
        }));
        QVERIFY(prepared);
        QCOMPARE(read, expectRead);
        if (expectRead)
            QCOMPARE(v, expected);
        else
            QCOMPARE(v, -1.0);
    }

    // The GUI thread too busy to make the link's model in time: the worker gives
    // the link up, and the late hand-over makes nothing over the freed image.
    void modelHandoverGivenUp()
    {
        const int floor = Timing::linkFloor();
        Timing::setLinkFloor(100);
        const auto restore = qScopeGuard([floor] { Timing::setLinkFloor(floor); });
        const int modelsBefore = qApp->findChildren<ModelControl *>().size();
        bool prepared = true;
        QThread *worker = QThread::create([&] {
            NavuHandler handler(nullptr);
            handler.setLinkSettings(tcpLink(m_sim.port()));
            prepared = handler.prepareMeasurement(6);
        });
        worker->start();
        // Busy here, without an event loop, until the worker has given up.
        QVERIFY(worker->wait(30000));
        delete worker;
        QVERIFY(!prepared);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(qApp->findChildren<ModelControl *>().size(), modelsBefore);
    }

    // A reading whose register transfer fails is no reading.
    void failedReadingFails()
    {
        std::atomic<int> stage{0}; // 1 prepared, 2 fault set
        bool prepared = false;
        bool read = true;
        double v = 123;
        QThread *worker = QThread::create([&] {
            NavuHandler handler(nullptr);
            handler.setLinkSettings(tcpLink(m_sim.port()));
            prepared = handler.prepareMeasurement(6);
            stage.store(1);
            QElapsedTimer t;
            t.start();
            while (stage.load() != 2 && t.elapsed() < 20000)
                QThread::msleep(5);
            read = handler.readNewValue(&v);
        });
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(stage.load() == 1, 30000);
        // Every read of input registers answered with exception 4.
        QVERIFY(m_sim.control(QStringLiteral("exception 4 -1 4")));
        stage.store(2);
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 30000);
        QVERIFY(worker->wait(30000));
        delete worker;
        QVERIFY(prepared);
        QVERIFY(!read);
        QCOMPARE(v, 123.0);
    }

    // A stop ends the waits at once and fails the operation.
    void stopEndsWaits()
    {
        std::atomic<bool> stop{false};
        bool prepared = false;
        bool read = true;
        bool reproduced = true;
        qint64 readMs = 0;
        QVERIFY(inWorker([&] {
            NavuHandler handler(nullptr);
            handler.setLinkSettings(tcpLink(m_sim.port()));
            handler.setStopFlag(&stop);
            prepared = handler.prepareMeasurement(6);
            stop.store(true);
            QElapsedTimer t;
            t.start();
            double v = 0;
            read = handler.readNewValue(&v);
            readMs = t.elapsed();
            reproduced = handler.setValue(5.0, 1);
        }));
        QVERIFY(prepared);
        QVERIFY(!read);
        QVERIFY(!reproduced);
        QVERIFY(readMs < 5000);
    }

    // Over Modbus RTU: the serial port name and the RTU link of the unit.
    void reproducesOverRtu()
    {
        TestSupport::PtyPair pty;
        QVERIFY(pty.start());
        const int hold = ::open(pty.first().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(hold >= 0);
        NavuSimProcess rtuSim;
        QVERIFY(rtuSim.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--rtu"),
                              pty.second(), QStringLiteral("--mode"), QStringLiteral("5")}));
        bool ok = false;
        QVERIFY(inWorker([&] {
            NavuHandler handler(nullptr);
            NavuLinkSettings link;
            link.mode = 1;
            link.portName = pty.first();
            handler.setLinkSettings(link);
            ok = handler.setValue(7.5, 1);
        }));
        QVERIFY(ok);
        const QVector<quint16> regs = NavuLinkProbe::readHolding(rtuSim.port(), 119, 4);
        QCOMPARE(NavuLinkProbe::doubleAt(regs, 0), 7.5);
        rtuSim.stop();
        ::close(hold);
    }

    // Destroying the handler while its driver works stops and waits for the
    // worker before anything is freed.
    void destructionDuringAction()
    {
        bool prepared = false;
        QVERIFY(inWorker([&] {
            auto *handler = new NavuHandler(nullptr);
            handler->setLinkSettings(tcpLink(m_sim.port()));
            prepared = handler->prepareMeasurement(6);
            if (handler->driver())
                handler->driver()->requestAction(ModbusHandler::actReadAll);
            delete handler;
        }));
        QVERIFY(prepared);
        QVERIFY(m_sim.healthy());
    }
};

QTEST_MAIN(TestAuxCalibrator)
#include "tst_auxcalibrator.moc"

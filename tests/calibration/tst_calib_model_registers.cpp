// The manual calibration model against the simulated calibrator: what it
// stores reaches the calibrator's registers word for word (read by a second
// Modbus client), a selective write touches only the chosen registers, and
// what the calibrator holds comes back into the parameters.

#include "BenchRig.h"
#include "calibration/ModelCalibration.h"
#include "framework/ValueText.h"

#include <QColor>
#include <QtTest>

#include <modbus.h>

#include <cstring>

class TestCalibModelRegisters : public QObject {
    Q_OBJECT

private:
    SimChild m_sim;
    quint16 m_port = 0;
    DeviceNavu m_device;
    ModbusHandler m_driver;
    ModelCalibration *m_model = nullptr;
    modbus_t *m_peer = nullptr;

    // Requests `action` and waits for `awaited` (the action itself, or the
    // read the driver follows it with) to finish without error.
    bool runAction(int action, int awaited = -1)
    {
        if (awaited < 0)
            awaited = action;
        TestSupport::QueuedSpy finished(&m_driver, &ModbusHandler::signalActionFinished);
        if (!m_driver.requestAction(action))
            return false;
        if (!finished.waitForFirst(awaited, 20000))
            return false;
        // The chain ends before the next step stores values (a read still under way would land
        // over them) and before the spy goes while the driver still emits to it.
        if (!TestSupport::waitFor([&] { return m_driver.currentAction() == 0 && m_driver.nextAction() == 0; },
                                  20000))
            return false;
        for (const auto &args : finished) {
            if (args.at(0).toInt() == awaited)
                return args.at(1).toInt() == 0;
        }
        return false;
    }

    QVector<quint16> peerRead(int address, int count)
    {
        QVector<quint16> words(count);
        if (modbus_read_registers(m_peer, address, count, words.data()) != count)
            return {};
        return words;
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        Timing::setLinkFloor(3000);
        GlobalTexts::create();
        QVERIFY(m_sim.start(QStringLiteral("navu-sim"), {QStringLiteral("--tcp"), QStringLiteral("0"),
                                                         QStringLiteral("--mode"), QStringLiteral("4")}));
        m_port = quint16(m_sim.readyLine.mid(6).toUInt());
        m_driver.setDevice(&m_device);
        m_driver.setMode(0);
        m_driver.setTcpSettings({QStringLiteral("127.0.0.1"), m_port});
        m_driver.start();
        QVERIFY(m_driver.requestAction(ModbusHandler::actConnect));
        QVERIFY(TestSupport::waitFor([&] { return m_device.isConnected() && m_device.mode() == 4; }, 10000));
        QVERIFY(TestSupport::waitFor(
            [&] { return m_driver.currentAction() == 0 && m_driver.nextAction() == 0; }, 10000));
        m_model = new ModelCalibration(&m_device);
        m_model->setEnabled(true);
        m_peer = modbus_new_tcp("127.0.0.1", m_port);
        QVERIFY(m_peer);
        QCOMPARE(modbus_connect(m_peer), 0);
        modbus_set_slave(m_peer, 1);
    }
    void cleanupTestCase()
    {
        if (m_peer) {
            modbus_close(m_peer);
            modbus_free(m_peer);
        }
        delete m_model;
        m_driver.stopAndWait();
        m_sim.stop();
    }

    // A whole write: mode and range codes, 32-bit codes low word first and
    // IEEE 754 doubles lowest word first, as the calibrator expects them.
    void wholeWrite()
    {
        ModelCalibration &m = *m_model;
        m.calibrationMode.setValue(1);
        m.signalType.setValue(2);
        m.applyModeLimits();
        m.offsetCode.setValue(-1251);
        m.offsetCodeHi.setValue(536);
        m.valueLo.setValue(0.5);
        m.valueHi.setValue(1000.25);
        m.steps[1].reference.setValue(-0.003);
        m.coeffLow.b0.setValue(1);
        m.coeffHigh.b0.setValue(1);
        m.storeToRegisters();
        QVERIFY(runAction(ModbusHandler::actCalibrationWrite, ModbusHandler::actCalibrationRead));
        const QVector<quint16> main = peerRead(336, 99);
        QCOMPARE(main.size(), 99);
        QCOMPARE(main.at(0), quint16(1));
        QCOMPARE(main.at(1), quint16(2));
        QCOMPARE(main.mid(340 - 336, 2), (QVector<quint16>{0xFB1D, 0xFFFF}));
        QCOMPARE(main.mid(344 - 336, 2), (QVector<quint16>{536, 0}));
        QCOMPARE(main.mid(346 - 336, 4), (QVector<quint16>{0, 0, 0, 0x3FE0}));
        QCOMPARE(main.mid(350 - 336, 4), (QVector<quint16>{0, 0, 0x4200, 0x408F}));
        const QVector<quint16> coeff = peerRead(436, 124);
        QCOMPARE(coeff.size(), 124);
        QCOMPARE(coeff.mid(504 - 436, 4), (QVector<quint16>{0x7EFA, 0xBC6A, 0x9374, 0xBF68}));
        // b0 of the lower set (H452) and of the upper set (H476): 1.0.
        QCOMPARE(coeff.mid(452 - 436, 4), (QVector<quint16>{0, 0, 0, 0x3FF0}));
        QCOMPARE(coeff.mid(476 - 436, 4), (QVector<quint16>{0, 0, 0, 0x3FF0}));
    }

    // A selective write sends the chosen registers only.
    void selectiveWrite()
    {
        ModelCalibration &m = *m_model;
        m.calibrationMode.setValue(1);
        m.signalType.setValue(0);
        m.applyModeLimits();
        m.storeToRegisters();
        QVERIFY(runAction(ModbusHandler::actCalibrationWrite, ModbusHandler::actCalibrationRead));
        // The calibrator holds another LO value than the model.
        QVERIFY(m_sim.control(QStringLiteral("set H 346 0 0 0 0x4000")));
        m.offsetCode.setValue(417);
        m.valueLo.setValue(12.5);
        m.clearWriteSelection();
        m.selectForWrite(&m.offsetCode);
        m.storeToRegisters();
        QVERIFY(runAction(ModbusHandler::actCalibrationWriteSelect, ModbusHandler::actCalibrationRead));
        QCOMPARE(peerRead(340, 2), (QVector<quint16>{417, 0}));
        QCOMPARE(peerRead(346, 4), (QVector<quint16>{0, 0, 0, 0x4000}));
        // The read-back that ends the write brings the calibrator's value in.
        m.loadFromRegisters();
        QCOMPARE(m.valueLo.value(), 2.0);
        QCOMPARE(m.offsetCode.value(), 417);
    }

    // Coefficients the calibrator holds outside their limits are shown
    // clamped, with the held value beside them, and a write meant for another
    // coefficient sends them back as held; one the user changes is written.
    void heldOutsideLimits()
    {
        ModelCalibration &m = *m_model;
        auto words = [](double v) {
            quint64 bits;
            std::memcpy(&bits, &v, sizeof bits);
            QStringList w;
            for (int k = 0; k < 4; ++k)
                w << QString::number((bits >> (16 * k)) & 0xFFFF);
            return w.join(QLatin1Char(' '));
        };
        auto held = [&](int address) {
            const QVector<quint16> r = peerRead(address, 4);
            quint64 bits = 0;
            for (int k = 3; k >= 0; --k)
                bits = bits << 16 | r.value(k);
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        };
        // A0 = 5000 and B0 = 3.0 below Tн, B0 = 0.2 above it.
        QVERIFY(m_sim.control(QStringLiteral("set H 440 ") + words(5000)));
        QVERIFY(m_sim.control(QStringLiteral("set H 452 ") + words(3.0)));
        QVERIFY(m_sim.control(QStringLiteral("set H 476 ") + words(0.2)));
        QVERIFY(runAction(ModbusHandler::actCalibrationRead));
        m.loadFromRegisters();
        m.rebuildRows();
        QCOMPARE(m.coeffLow.a0.value(), 1000.0);
        QCOMPARE(m.coeffLow.b0.value(), 1.5);
        QCOMPARE(m.coeffHigh.b0.value(), 0.5);
        QStringList shown;
        for (int row = 0; row < m.rowCount(); ++row) {
            if (m.parameterAt(row) == &m.coeffLow.a0 || m.parameterAt(row) == &m.coeffHigh.b0)
                shown << m.data(m.index(row, 1)).toString();
        }
        QCOMPARE(shown,
                 (QStringList{
                     editNumberText(1000.0, m.coeffLow.a0.precision()) + QStringLiteral(" (в калибраторе ") +
                         editNumberText(5000.0, m.coeffLow.a0.precision()) + QLatin1Char(')'),
                     editNumberText(0.5, m.coeffHigh.b0.precision()) + QStringLiteral(" (в калибраторе ") +
                         editNumberText(0.2, m.coeffHigh.b0.precision()) + QLatin1Char(')')}));

        m.coeffLow.a1.setValue(2.5);
        m.storeToRegisters();
        QVERIFY(runAction(ModbusHandler::actCalibrationWrite, ModbusHandler::actCalibrationRead));
        QCOMPARE(held(444), 2.5);
        QCOMPARE(held(440), 5000.0);
        QCOMPARE(held(452), 3.0);
        QCOMPARE(held(476), 0.2);

        m.loadFromRegisters();
        m.coeffLow.b0.setValue(1.25);
        m.storeToRegisters();
        QVERIFY(runAction(ModbusHandler::actCalibrationWrite, ModbusHandler::actCalibrationRead));
        QCOMPARE(held(452), 1.25);
        QCOMPARE(held(440), 5000.0);
        m.loadFromRegisters();
        QCOMPARE(m.data(m.index(0, 1)).toString(), m.parameterAt(0)->toString());
        // In limits again for the tests that follow.
        m.coeffLow.a0.setValue(0);
        m.coeffHigh.b0.setValue(1);
        QVERIFY(m_sim.control(QStringLiteral("set H 440 ") + words(0)));
        QVERIFY(m_sim.control(QStringLiteral("set H 476 ") + words(1)));
        QVERIFY(runAction(ModbusHandler::actCalibrationRead));
        m.loadFromRegisters();
    }

    // What the calibrator holds, read as the page does after a read: mode,
    // range, limits, the temperature step and its rows.
    void readBack()
    {
        ModelCalibration &m = *m_model;
        // Mode 3, range R4 500 Ом, measured 499.987 Ом, polarity 1, step 2.
        QVERIFY(m_sim.control(QStringLiteral("set H 336 3 9")));
        QVERIFY(m_sim.control(QStringLiteral("set H 362 0x126f 0xc083 0x3fca 0x407f")));
        // Polarity "прямая" with a high byte.
        QVERIFY(m_sim.control(QStringLiteral("set H 426 0x0101")));
        QVERIFY(m_sim.control(QStringLiteral("set H 434 2")));
        QVERIFY(runAction(ModbusHandler::actCalibrationRead));
        m.loadFromRegisters();
        m.applyModeLimits();
        m.loadFromRegisters();
        QCOMPARE(int(m.calibrationMode.value()), 3);
        QCOMPARE(int(m.signalType.value()), 9);
        QCOMPARE(m.signalType.toString(), QStringLiteral("R4 500 Ом"));
        QCOMPARE(m.measuredValue.value(), 499.987);
        QCOMPARE(m.polarity.toString(), QStringLiteral("прямая"));
        QCOMPARE(m.temperatureStep(), quint16(2));
        QCOMPARE(m.value.maximum(), 6000.0);
        QCOMPARE(m.parameterAt(0), static_cast<HParameter *>(&m.polarity));
        // Shown as the list has it, marked with what the calibrator holds as held numbers are.
        QCOMPARE(m.data(m.index(0, 1)).toString(), QStringLiteral("прямая (в калибраторе [257])"));
        QCOMPARE(m.data(m.index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QCOMPARE(m.parameterAt(m.rowCount() - 3), static_cast<HParameter *>(&m.steps[1].temperature));
        QCOMPARE(m.parameterAt(m.rowCount() - 1), static_cast<HParameter *>(&m.steps[1].reference));
        QCOMPARE(m.headerTemperature.value(), QStringLiteral("шаг 2: T = +22 °C (диапазон)"));
        QVERIFY(m_sim.control(QStringLiteral("set H 434 0")));
    }
};

QTEST_MAIN(TestCalibModelRegisters)
#include "tst_calib_model_registers.moc"

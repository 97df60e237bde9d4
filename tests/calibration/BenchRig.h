#pragma once

// The calibration bench: the calibrator under calibration (navu-sim in
// calibration mode), the KR70 comparator (kr70-sim on a pseudo-terminal pair)
// and the reference meter (the gpib-sim library), tied together by a bench
// model: what the calibrator reproduces is what the meter reads, what the
// comparator puts out is what the meter and the calibrator measure. The
// controller runs against it with the manual calibration model bound to the
// calibrator's registers.

#include "calibration/CalibrationRecordStore.h"
#include "calibration/FlukeHandler.h"
#include "calibration/GPIB488.h"
#include "calibration/ModelCalibration.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "framework/GlobalTexts.h"
#include "framework/Settings.h"
#include "framework/Timing.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QMutex>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <modbus.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

// A simulator program started for the test; ready once it printed "ready".
class SimChild {
public:
    bool start(const QString &program, const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NAVU_TIME_SCALE"), QString::number(Timing::scale()));
        m_process.setProcessEnvironment(env);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(TestSupport::binPath(program), args);
        // A loaded machine starts the sanitizer build of the simulator late; a start in time costs
        // no wait.
        if (!m_process.waitForStarted(TestSupport::loadedMs(5000)))
            return false;
        const QByteArray line = readLine();
        if (!line.startsWith("ready"))
            return false;
        readyLine = line;
        return true;
    }
    bool control(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        m_process.waitForBytesWritten(2000);
        for (;;) {
            const QByteArray line = readLine();
            if (line.isEmpty())
                return false;
            if (line == "ok")
                return true;
            if (line.startsWith("error"))
                return false;
        }
    }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    QByteArray readyLine;

private:
    QByteArray readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(TestSupport::loadedMs(5000)))
                return QByteArray();
        }
        return m_process.readLine().trimmed();
    }
    TestSupport::ChildProcess m_process;
};

// The records the procedures hand over, queued from the worker and written
// in the GUI thread.
class RecordStoreRig : public CalibrationRecordStore {
public:
    bool enqueueRecord(const CalibRecord &row) override
    {
        QMutexLocker locker(&m_lock);
        m_queue.append(row);
        return true;
    }
    bool writeRecords() override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offThread.fetch_add(1);
        QMutexLocker locker(&m_lock);
        written += m_queue;
        m_queue.clear();
        return !failWrites;
    }
    QList<CalibRecord> written;
    bool failWrites = false;
    std::atomic<int> offThread{0};

private:
    QMutex m_lock;
    QList<CalibRecord> m_queue;
};

// The physics of the bench. What the calibrator under calibration puts out,
// measures and computes follows its handshakes, as a real calibrator's does:
// a calibration button and a written output value take effect before the
// calibrator reports the action done (react(), in the driver's thread), and
// the meter's input follows every finished action at once. A thread of its
// own keeps the meter's input and the temperature of a thermal-correction
// step current between actions (the comparator, the operator's resistor).
class BenchModel : public QThread {
public:
    quint16 port = 0;        // its Modbus TCP port
    QString meterSource;     // the quantity at the meter's input, written whole
    QString comparatorValue; // what the comparator puts out ("<value> <unit>")
    double resistor = 10;    // reference resistor of the current ranges
    // Errors of the calibrator under calibration, in the range's units.
    std::atomic<double> reproductionError{0};
    std::atomic<double> measurementError{0};
    std::atomic<double> temperature{32};
    std::atomic<bool> quit{false};
    quint16 auxPort = 0;                   // the auxiliary calibrator's simulator
    std::atomic<bool> useAuxiliary{false}; // it feeds the calibrator, not the comparator
    std::atomic<int> buttons{0};           // calibration buttons seen
    QString resistanceFile;                // the resistance the calibrator emulates (navu-sim)
    // The reference resistor at the calibrator's input (NaN: none), and the
    // measurement errors of the ranges R4 500 and R4 4000 Ом on top of
    // measurementError.
    std::atomic<double> inputResistance{NAN};
    std::atomic<double> resistanceError500{0};
    std::atomic<double> resistanceError4000{0};

    // What the auxiliary calibrator measures when it is the reference: the
    // calibrator's output with its reproduction error, in the range's units.
    double auxiliaryReading() const
    {
        if (m_mode.load() == 1) {
            const double r = emulatedResistance();
            if (!std::isnan(r))
                return r;
        }
        return m_output.load() + reproductionError.load();
    }

protected:
    void run() override
    {
        modbus_t *ctx = connectTo(port);
        if (!ctx)
            return;
        modbus_t *aux = auxPort ? connectTo(auxPort) : nullptr;
        while (!quit.load()) {
            follow(ctx);
            publishMeter(ctx, aux);
            QThread::msleep(2);
        }
        release(ctx);
        release(aux);
    }

private:
    static modbus_t *connectTo(quint16 tcpPort)
    {
        modbus_t *ctx = modbus_new_tcp("127.0.0.1", tcpPort);
        if (!ctx)
            return nullptr;
        if (modbus_connect(ctx) != 0) {
            modbus_free(ctx);
            return nullptr;
        }
        modbus_set_slave(ctx, 1);
        // A loaded machine may keep the simulator from answering for a while.
        modbus_set_response_timeout(ctx, 10, 0);
        return ctx;
    }
    static void release(modbus_t *ctx)
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
    static double readDouble(modbus_t *ctx, int address)
    {
        uint16_t r[4] = {0, 0, 0, 0};
        if (modbus_read_registers(ctx, address, 4, r) != 4)
            return NAN;
        quint64 bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= quint64(r[k]) << (16 * k);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    static void writeDouble(modbus_t *ctx, int address, double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        uint16_t r[4];
        for (int k = 0; k < 4; ++k)
            r[k] = uint16_t(bits >> (16 * k));
        modbus_write_registers(ctx, address, 4, r);
    }
    static int readRegister(modbus_t *ctx, int address)
    {
        uint16_t r = 0;
        return modbus_read_registers(ctx, address, 1, &r) == 1 ? r : -1;
    }
    static void writeRegister(modbus_t *ctx, int address, int v)
    {
        const uint16_t r = uint16_t(v);
        modbus_write_registers(ctx, address, 1, &r);
    }

    // The comparator's output as "<value> <unit>".
    bool comparator(double *value, QString *unit) const
    {
        QFile f(comparatorValue);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QStringList w = QString::fromUtf8(f.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.size() < 2)
            return false;
        *value = w.at(0).toDouble();
        *unit = w.at(1).trimmed();
        return true;
    }

    // The signal at the calibrator's input in the units of its range: what
    // the auxiliary calibrator reproduces (H119, already in those units) or
    // what the comparator puts out.
    double input(modbus_t *aux, int mode, int range) const
    {
        if (useAuxiliary.load())
            return aux ? readDouble(aux, 119) : 0;
        if (mode == 3 && (range == 9 || range == 10) && !std::isnan(inputResistance.load()))
            return inputResistance.load() +
                   (range == 9 ? resistanceError500.load() : resistanceError4000.load());
        double v = 0;
        QString unit;
        if (!comparator(&v, &unit))
            return 0;
        if (mode == 3 && (range == 3 || range == 4) && unit == QLatin1String("mV"))
            return v / 1000;
        return v;
    }

    // The emulated resistance as navu-sim presents it to the meter; NaN before any.
    double emulatedResistance() const
    {
        QFile f(resistanceFile);
        bool ok = false;
        const double r = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toDouble(&ok) : 0;
        return ok ? r : NAN;
    }

    // What the meter reads; NaN when a register could not be read.
    double meterQuantity(modbus_t *ctx, modbus_t *aux) const
    {
        const int mode = readRegister(ctx, 336);
        const int range = readRegister(ctx, 337);
        const int step = readRegister(ctx, 434);
        if (mode < 0 || range < 0 || step < 0)
            return NAN;
        m_mode.store(mode);
        if (mode == 2 || mode == 3) {
            const double x = input(aux, mode, range);
            if (mode == 2)
                return x / 1000 * resistor;
            return range == 3 || range == 4 ? x : x / 1000;
        }
        // Out of thermal correction the emulated resistance is navu-sim's;
        // in it, the step's point below.
        if (mode == 1 && (step < 1 || step > 6)) {
            const double r = emulatedResistance();
            if (!std::isnan(r))
                return r;
        }
        const double out = m_output.load() + reproductionError.load();
        if (mode == 0)
            return range == 0 ? out / 1000 : range == 1 ? out : out / 1000 * resistor;
        if (mode == 4)
            return out / 1000;
        return out;
    }

    // The meter's input, computed and handed over under one lock: a later
    // computation is never overwritten by an earlier one. The file is
    // renamed into place without a flush to disk, which a loaded disk would
    // make the meter wait for.
    void publishMeter(modbus_t *ctx, modbus_t *aux)
    {
        QMutexLocker locker(&m_meterLock);
        const double q = meterQuantity(ctx, aux);
        if (std::isnan(q))
            return;
        const QString text = QString::number(q, 'g', 12);
        if (text == m_lastSource)
            return;
        const QString part = meterSource + QStringLiteral(".part");
        QFile f(part);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        const bool written = f.write(text.toUtf8()) == text.toUtf8().size();
        f.close();
        if (written &&
            std::rename(QFile::encodeName(part).constData(), QFile::encodeName(meterSource).constData()) == 0)
            m_lastSource = text;
    }

    // The temperature of the thermal-correction step in progress.
    void follow(modbus_t *ctx)
    {
        const int step = readRegister(ctx, 434);
        if (step < 1 || step > 6)
            return;
        const int row = 488 + 12 * (step - 1);
        if (readDouble(ctx, row) != temperature.load())
            writeDouble(ctx, row, temperature.load());
    }

public:
    // Runs in the calibrator driver's thread when it has finished an action,
    // before it reads the calibrator back: the calibrator's answer to a
    // calibration button (the reproduced point, the thermal-correction step,
    // its measurement and coefficient) and to a written output value; then
    // the meter's input.
    void react(int action)
    {
        QMutexLocker locker(&m_syncLock);
        if (!m_sync && !(m_sync = connectTo(port)))
            return;
        if (auxPort && !m_syncAux)
            m_syncAux = connectTo(auxPort);
        if (action == ModbusHandler::actWriteEmulValue)
            m_output.store(readDouble(m_sync, 358));
        else if (action == ModbusHandler::actCalibrationHandleButton)
            button(m_sync, m_syncAux);
        publishMeter(m_sync, m_syncAux);
    }
    ~BenchModel() override
    {
        release(m_sync);
        release(m_syncAux);
    }

private:
    void button(modbus_t *ctx, modbus_t *aux)
    {
        const int code = readRegister(ctx, 435);
        const int mode = readRegister(ctx, 336);
        const int range = readRegister(ctx, 337);
        const int step = readRegister(ctx, 434);
        static const double lo[5][3] = {{-150, -1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-1, -0.35, 0}};
        static const double hi[5][3] = {{1150, 12, 31}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0.35, 0}};
        const bool known = mode >= 0 && mode <= 4 && range >= 0 && range <= 2;
        const bool measuring = mode == 2 || mode == 3;
        buttons.fetch_add(1);
        switch (code) {
        case 3:
            m_output.store(known ? lo[mode][range] : 0);
            break;
        case 4:
            m_output.store(known ? hi[mode][range] : 0);
            break;
        // The calibrator measures its input (8), the signal of the
        // thermal-correction step (12), and computes the coefficient from
        // the reference value and its last measurement (9).
        case 8:
            if (measuring)
                writeDouble(ctx, 362, input(aux, mode, range) + measurementError.load());
            break;
        case 12:
            if (measuring && step >= 1 && step <= 6)
                writeDouble(ctx, 488 + 12 * (step - 1) + 8,
                            input(aux, mode, range) + measurementError.load());
            break;
        case 9:
            if (measuring) {
                const double measured = readDouble(ctx, 362);
                writeDouble(ctx, 370, measured != 0 ? readDouble(ctx, 366) / measured : 1);
            }
            break;
        case 10:
        case 11: {
            const int next = code == 10 ? (step == 0 ? 1 : 0) : (step >= 1 && step <= 5 ? step + 1 : 0);
            writeRegister(ctx, 434, next);
            // In thermal correction the calibrator puts out the step's point:
            // zero on odd steps, the range point on even ones.
            static const double point[5][3] = {
                {1000, 12, 22.5}, {500, 2000, 4000}, {0, 0, 0}, {0, 0, 0}, {1, 0.35, 0}};
            if (next != 0) {
                m_output.store(next % 2 == 1 ? 0 : (known ? point[mode][range] : 0));
                writeDouble(ctx, 488 + 12 * (next - 1), temperature.load());
            }
            break;
        }
        default:
            break;
        }
    }

    std::atomic<double> m_output{0};     // what the calibrator reproduces, in its range's units
    mutable std::atomic<int> m_mode{-1}; // the calibration mode last seen
    modbus_t *m_sync = nullptr;          // links of react()
    modbus_t *m_syncAux = nullptr;
    QMutex m_syncLock;
    QMutex m_meterLock;
    QString m_lastSource; // the meter's input last handed over
};

// The whole bench with the controller on it.
class BenchRig : public QObject {
public:
    // Lines of a log that start with a text.
    static int countStarting(const QStringList &lines, const QString &text)
    {
        int n = 0;
        for (const QString &l : lines)
            n += l.startsWith(text) ? 1 : 0;
        return n;
    }

    // The number of the first line "<prefix><number> <units>" whose number has
    // five decimals (the coefficient lines); NaN when there is none.
    static double fixedValue(const QStringList &lines, const QString &prefix, const QString &units)
    {
        const QRegularExpression form(
            QStringLiteral("^%1(-?\\d+[.,]\\d{5}) %2$")
                .arg(QRegularExpression::escape(prefix), QRegularExpression::escape(units)));
        for (const QString &l : lines) {
            const QRegularExpressionMatch m = form.match(l);
            if (m.hasMatch())
                return m.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        }
        return NAN;
    }

    // Before each test: no recorded lines, messages or records, no injected
    // errors, and the controller's options as the procedures expect them.
    void reset()
    {
        lines.clear();
        messages.clear();
        customActions.clear();
        records.written.clear();
        bench.reproductionError.store(0);
        bench.measurementError.store(0);
        bench.useAuxiliary.store(false);
        bench.inputResistance.store(NAN);
        bench.resistanceError500.store(0);
        bench.resistanceError4000.store(0);
        for (int range = 0; range < 3; ++range)
            navu.control(QStringLiteral("resistance range %1 0 0 0 0").arg(range));
        navu.control(QStringLiteral("resistance polarity direct"));
        feedAuxiliary(false);
        handler->prAutoCalibMode->setValue(0);
        handler->prActiveCalib->setValue(1);
        handler->prActiveCheck->setValue(1);
        handler->prMeasUEmulMode->setValue(1);
        handler->simplified.store(false);
        handler->useR500.store(true);
        handler->useR2000.store(true);
        handler->useR4000.store(true);
    }

    // While on, the auxiliary calibrator's measured values (both channels)
    // follow what the calibrator under calibration reproduces, with a noise
    // far below any stability limit so that every read brings a new value.
    // Off: the simulator's own live values again.
    void feedAuxiliary(bool on)
    {
        if (!m_auxFeed) {
            m_auxFeed = new QTimer(this);
            m_auxFeed->setInterval(3);
            QObject::connect(m_auxFeed, &QTimer::timeout, this, [this] {
                m_noiseSign = -m_noiseSign;
                const QString v = QString::number(bench.auxiliaryReading() + m_noiseSign * 1e-8, 'g', 17);
                auxiliary.control(QStringLiteral("live 82 ") + v);
                auxiliary.control(QStringLiteral("live 92 ") + v);
            });
        }
        if (on) {
            m_auxFeed->start();
            return;
        }
        m_auxFeed->stop();
        auxiliary.control(QStringLiteral("live 82 off"));
        auxiliary.control(QStringLiteral("live 92 off"));
    }

    // Starts the simulators and connects the calibrator driver; `gpib` loads
    // the meter library (false: the controller finds none).
    bool start(bool gpib = true)
    {
        if (!m_dir.isValid() || !m_pty.start())
            return false;
        // Whole driver actions and the close of the controller are waited for
        // as link time-outs; on a loaded machine they need a wider floor.
        Timing::setLinkFloor(3000);
        GlobalTexts::create();
        if (!Settings::instance())
            Settings::create(nullptr);
        Settings::instance()->setUserPorts({m_pty.first()});
        if (!m_auxPty.start())
            return false;
        Settings::instance()->setUserPorts({m_pty.first(), m_auxPty.first()});

        const QString navuLog = m_dir.filePath(QStringLiteral("navu.log"));
        if (!navu.start(QStringLiteral("navu-sim"),
                        {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mode"),
                         QStringLiteral("4"), QStringLiteral("--busy-ms"), QStringLiteral("1000"),
                         QStringLiteral("--log"), navuLog}))
            return false;
        const quint16 port = quint16(navu.readyLine.mid(6).toUInt());
        // The auxiliary calibrator: RTU on a pseudo-terminal for the
        // controller, TCP for the bench model.
        m_auxHold = ::open(m_auxPty.first().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (!auxiliary.start(QStringLiteral("navu-sim"),
                             {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--rtu"),
                              m_auxPty.second(), QStringLiteral("--mode"), QStringLiteral("5"),
                              QStringLiteral("--busy-ms"), QStringLiteral("1000")}))
            return false;
        auxiliaryPort = quint16(auxiliary.readyLine.mid(6).toUInt());
        comparatorLog = m_dir.filePath(QStringLiteral("kr70.log"));
        const QString comparatorValue = m_dir.filePath(QStringLiteral("kr70.value"));
        if (!kr70.start(QStringLiteral("kr70-sim"),
                        {QStringLiteral("--port"), m_pty.second(), QStringLiteral("--log"), comparatorLog,
                         QStringLiteral("--value-file"), comparatorValue}))
            return false;

        meterControl = m_dir.filePath(QStringLiteral("meter.control"));
        meterLog = m_dir.filePath(QStringLiteral("meter.log"));
        const QString source = m_dir.filePath(QStringLiteral("meter.source"));
        meterDefault = QStringLiteral("source %1\nnoise 0.00000002\nsettle 0.5\n").arg(source);
        setMeter(meterDefault);
        qputenv("NAVU_GPIB_SIM_CONTROL", meterControl.toUtf8());
        qputenv("NAVU_GPIB_SIM_LOG", meterLog.toUtf8());
        // The meter's own delays run on the test's clock.
        qputenv("NAVU_TIME_SCALE", QByteArray::number(Timing::scale()));
#ifdef NAVU_GPIB_SIM
        qputenv("NAVU_GPIB_LIBRARY",
                gpib ? QByteArray(NAVU_GPIB_SIM) : QByteArray("/nonexistent/libgpib.so.0"));
#endif

        device.setParent(nullptr);
        driver.setDevice(&device);
        driver.setMode(0);
        driver.setTcpSettings({QStringLiteral("127.0.0.1"), port});
        driver.start();
        if (!driver.requestAction(ModbusHandler::actConnect))
            return false;
        if (!TestSupport::waitFor([&] { return device.isConnected() && device.mode() == 4; }, 10000))
            return false;
        if (!TestSupport::waitFor([&] { return driver.currentAction() == 0 && driver.nextAction() == 0; },
                                  10000))
            return false;

        bench.port = port;
        bench.meterSource = source;
        bench.comparatorValue = comparatorValue;
        bench.auxPort = auxiliaryPort;
        bench.resistanceFile = m_dir.filePath(QStringLiteral("navu.resistance"));
        if (!navu.control(QStringLiteral("resistance file ") + bench.resistanceFile))
            return false;
        QObject::connect(
            &driver, &ModbusHandler::signalActionFinished, &driver,
            [this](int act, int) {
                {
                    QMutexLocker locker(&m_driverActsLock);
                    m_driverActs.append(act);
                }
                bench.react(act);
            },
            Qt::DirectConnection);
        bench.start();

        model = new ModelCalibration(&device);
        model->setEnabled(true);
        // The model belongs to the GUI thread: a reset from any other thread
        // is a fault of the hand-over.
        QObject::connect(
            model, &QAbstractItemModel::modelAboutToBeReset, model,
            [this] {
                if (QThread::currentThread() != QCoreApplication::instance()->thread())
                    modelOffThread.fetch_add(1);
            },
            Qt::DirectConnection);
        FlukeHandler::setCalibrationModel(model);
        FlukeHandler::setRecordStore(&records);
        makeHandler();
        return true;
    }

    ~BenchRig() override
    {
        if (m_auxFeed)
            m_auxFeed->stop();
        delete handler;
        FlukeHandler::setCalibrationModel(nullptr);
        FlukeHandler::setRecordStore(nullptr);
        delete model;
        bench.quit.store(true);
        bench.wait(10000);
        driver.stopAndWait();
        kr70.stop();
        auxiliary.stop();
        navu.stop();
        m_pty.stop();
        if (m_auxHold >= 0)
            ::close(m_auxHold);
        m_auxPty.stop();
    }

    // A fresh controller on the bench, its prompts answered as configured.
    void makeHandler()
    {
        delete handler;
        handler = new FlukeHandler();
        handler->setDriver(&driver, &device);
        QObject::connect(
            handler, &FlukeHandler::signalDisplayText, this,
            [this](const QString &text, uchar type) { lines.append(qMakePair(text, int(type))); });
        QObject::connect(handler, &FlukeHandler::signalFilish, this, [this](uchar action, uchar result) {
            finished.append(qMakePair(int(action), int(result)));
        });
        QObject::connect(handler, &FlukeHandler::signalMessage, this, [this](const QString &text) {
            messages.append(text);
            // The operator's hands: the meter's leads swapped, a reference
            // resistor connected.
            if (text.startsWith(QStringLiteral("Переключите на прямую")))
                navu.control(QStringLiteral("resistance polarity direct"));
            else if (text.startsWith(QStringLiteral("Переключите на обратную")))
                navu.control(QStringLiteral("resistance polarity reverse"));
            static const QRegularExpression resistor(
                QStringLiteral("^Установите на входе НАВУ (.+) Ом и нажмите"));
            const QRegularExpressionMatch m = resistor.match(text);
            if (m.hasMatch())
                bench.inputResistance.store(GlobalTexts::instance()->locale()->toDouble(m.captured(1)));
            if (answerPrompts)
                handler->waitingForUser.store(false);
        });
        QObject::connect(handler, &FlukeHandler::signalCustomAction, this, [this](uchar code) {
            customActions.append(code);
            if (answerPrompts)
                handler->waitingForUser.store(false);
        });
        QObject::connect(handler, &FlukeHandler::signalProgress, this,
                         [this](uchar p) { progress.append(p); });
        handler->initialize();
        handler->updatePorts();
        handler->prDeviceMk70Port->setValue(Settings::listedPortCode(m_pty.first()));
        handler->prDeviceNavu7700Mode->setValue(1);
        handler->prDeviceNavu7700Port->setValue(Settings::listedPortCode(m_auxPty.first()));
        handler->prFlukeMeasurePause->setValue(15);
    }

    // The meter model (control file of the library), written whole.
    void setMeter(const QString &text)
    {
        QSaveFile f(meterControl);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(text.toUtf8());
            f.commit();
        }
    }
    QStringList meterCalls() const
    {
        return fileLines(meterLog);
    }
    QStringList comparatorRequests() const
    {
        return fileLines(comparatorLog);
    }
    static QStringList fileLines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Runs `action` and waits for its end; its result code, or -1.
    int run(uchar action, int timeoutMs = 60000)
    {
        const int from = finished.size();
        if (!handler->requestAction(action))
            return -1;
        if (!TestSupport::waitFor(
                [&] {
                    for (int i = from; i < finished.size(); ++i)
                        if (finished.at(i).first == action)
                            return true;
                    return false;
                },
                timeoutMs))
            return -1;
        for (int i = from; i < finished.size(); ++i)
            if (finished.at(i).first == action)
                return finished.at(i).second;
        return -1;
    }

    QStringList texts(int type = -1) const
    {
        QStringList out;
        for (const auto &l : lines)
            if (type < 0 || l.second == type)
                out.append(l.first);
        return out;
    }

    SimChild navu;
    SimChild auxiliary;
    quint16 auxiliaryPort = 0;
    SimChild kr70;
    DeviceNavu device;
    ModbusHandler driver;
    BenchModel bench;
    ModelCalibration *model = nullptr;
    std::atomic<int> modelOffThread{0};
    RecordStoreRig records;
    FlukeHandler *handler = nullptr;
    QString meterControl, meterLog, comparatorLog, meterDefault;
    QList<int> progress;
    bool answerPrompts = true;
    QList<QPair<QString, int>> lines;
    QList<QPair<int, int>> finished;

    // The driver's finished actions, recorded in its thread for as long as it
    // lives (a spy made and dropped by a test could meet an emission in flight).
    QList<int> driverActions() const
    {
        QMutexLocker locker(&m_driverActsLock);
        return m_driverActs;
    }
    void clearDriverActions()
    {
        QMutexLocker locker(&m_driverActsLock);
        m_driverActs.clear();
    }

    QStringList messages;
    QList<uchar> customActions;

private:
    mutable QMutex m_driverActsLock;
    QList<int> m_driverActs;
    QTemporaryDir m_dir;
    TestSupport::PtyPair m_pty;
    TestSupport::PtyPair m_auxPty;
    int m_auxHold = -1;
    QTimer *m_auxFeed = nullptr;
    double m_noiseSign = 1;
};

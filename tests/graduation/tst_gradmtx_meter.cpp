// The MTX meter's worker against mtx-sim over a pseudo-terminal pair.

#include "framework/GlobalTexts.h"
#include "framework/Settings.h"
#include "framework/Timing.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/ModelMtxData.h"
#include "graduation/ModelMtxInfo.h"
#include "graduation/MtxHandler.h"
#include "graduation/MtxSimProcess.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The register texts python's struct gives for big-endian floats, e.g. "3F80 0000".
QStringList floatRegisters(const QList<float> &values)
{
    QStringList args;
    for (float v : values)
        args << QString::number(double(v), 'g', 9);
    QByteArray out;
    if (!TestSupport::runPython("import struct,sys\n"
                                "for a in sys.argv[1:]:\n"
                                "    h = struct.pack('>f', float(a)).hex().upper()\n"
                                "    print(h[:4], h[4:])\n",
                                args, &out))
        return QStringList();
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The sensor id python reads from three registers' bytes (each register's bytes exchanged).
QString pythonId(const QString &registers)
{
    QByteArray out;
    TestSupport::runPython("import struct,sys\n"
                           "r = [int(x, 16) for x in sys.argv[1:]]\n"
                           "b = b''.join(struct.pack('<H', v) for v in r)\n"
                           "print(int.from_bytes(b, 'big'))\n",
                           registers.split(QLatin1Char(' ')), &out);
    return QString::fromLatin1(out).trimmed();
}

} // namespace

class TestMtxMeter : public QObject {
    Q_OBJECT

    // A meter page's objects: the device, its worker and the recorded results.
    struct Rig {
        DeviceMtx32 device;
        MtxHandler handler;
        std::unique_ptr<TestSupport::QueuedSpy> finished;

        // Lists the ports (portPath alone by default) and chooses portPath.
        explicit Rig(const QString &portPath, const QStringList &listed = QStringList())
        {
            finished = std::make_unique<TestSupport::QueuedSpy>(&handler, &MtxHandler::signalActionFinished);
            handler.setDevice(&device);
            Settings::instance()->setUserPorts(listed.isEmpty() ? QStringList{portPath} : listed);
            handler.updatePorts();
            for (const EnumItem &item : handler.port()->itemList()) {
                if (item.text == portPath)
                    handler.port()->setValue(item.code);
            }
            handler.start();
        }
        // The next finished action not yet taken, waited for; "act,result" or empty.
        QString next(int timeoutMs = 30000)
        {
            if (!TestSupport::waitFor([&] { return finished->size() > taken; }, timeoutMs))
                return QString();
            const QList<QVariant> &args = finished->at(taken++);
            return QStringLiteral("%1,%2").arg(args.at(0).toInt()).arg(args.at(1).toInt());
        }
        int taken = 0;
    };

    static QStringList linesFrom(const QStringList &log, int from) { return log.mid(from); }

    // Row i takes coefficients from its graduation record, as the coefficient application does.
    static void applyRecord(ModelMtxData *data, int i, const QList<float> &abc)
    {
        data->setResetting(true);
        MtxSensorRow &row = data->rows()[i];
        row.coeffA = row.appliedA = abc.at(0);
        row.coeffB = row.appliedB = abc.at(1);
        row.coeffC = row.appliedC = abc.at(2);
        row.applied = true;
        data->setResetting(false);
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.02);
        qputenv("NAVU_TIME_SCALE", "0.02");
        GlobalTexts::create();
        Settings::create(nullptr);
    }
    void cleanupTestCase() { delete Settings::instance(); }

    // Connect reads the meter; a write sends unlock, coefficients, 1050, 1048, and locks again.
    void connectReadWrite()
    {
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("3"), QStringLiteral("--sensor"),
                           QStringLiteral("34127856BC9A:1:0.5:-0.25")}));
        QVERIFY(sim.control(QStringLiteral("set 2400 0x1234 0x5678 0x9ABC")));
        Rig rig(sim.port());
        QVERIFY(rig.handler.startAction(MtxHandler::connect));
        QCOMPARE(rig.next(), QStringLiteral("1,0"));
        QCOMPARE(rig.next(), QStringLiteral("3,0"));
        QVERIFY(rig.device.connected());
        ModelMtxData *data = rig.device.dataModel();
        QTRY_COMPARE(data->rowCount(), 3);
        QCOMPARE(data->rows().at(0).serial, pythonId(QStringLiteral("1234 5678 9ABC")));
        QCOMPARE(data->rows().at(0).serial, QString::number(0x34127856BC9AULL));
        QCOMPARE(data->rows().at(0).coeffA, 1.0f);
        QCOMPARE(data->rows().at(0).coeffB, 0.5f);
        QCOMPARE(data->rows().at(0).coeffC, -0.25f);
        QCOMPARE(data->rows().at(1).serial, QString::number(0x280000000002ULL));
        QCOMPARE(rig.device.infoModel()->rowCount(), 8);

        // Sensor 2 keeps what the meter holds; 1 and 3 get new coefficients from their records.
        const QList<float> fresh{0.125f, -1.5e-3f, 2.5e-6f, -0.75f, 1e-3f, 0.f};
        applyRecord(data, 0, fresh.mid(0, 3));
        applyRecord(data, 2, fresh.mid(3, 3));
        const int mark = sim.log().size();
        QVERIFY(rig.handler.startAction(MtxHandler::write));
        // The write is told once its read-back is done: no read of its own follows.
        QCOMPARE(rig.next(), QStringLiteral("4,0"));

        const QStringList regs = floatRegisters(fresh + QList<float>{0.f, 0.f, 0.f});
        QCOMPARE(regs.size(), 9);
        const QStringList sent = linesFrom(sim.log(), mark);
        QVERIFY(sent.size() >= 6);
        const QString unlock =
            QStringLiteral("%1").arg(DeviceMtx32::DefaultUnlockValue, 4, 16, QLatin1Char('0')).toUpper();
        QVERIFY(sent.size() >= 9);
        QCOMPARE(sent.at(0), QStringLiteral("06 2352 1 ok ") + unlock);
        // Whom the write goes to and what the slot without a record holds: the sensors
        // and their coefficients are read again before any coefficient is sent.
        QVERIFY(sent.at(1).startsWith(QStringLiteral("03 2351 1 ok")));
        QVERIFY(sent.at(2).startsWith(QStringLiteral("03 2400 9 ok")));
        QVERIFY(sent.at(3).startsWith(QStringLiteral("03 2500 18 ok")));
        // Slot 2 carries back the zeros the meter held.
        const QString coeffs =
            QStringList{regs[0], regs[1], regs[2], regs[6], regs[7], regs[8], regs[3], regs[4], regs[5]}.join(
                QLatin1Char(' '));
        QCOMPARE(sent.at(4), QStringLiteral("16 2500 18 ok ") + coeffs);
        QCOMPARE(sent.at(5), QStringLiteral("06 1050 1 ok 0000"));
        QCOMPARE(sent.at(6), QStringLiteral("06 1048 1 ok 0000"));
        QCOMPARE(sent.at(7), QStringLiteral("06 2352 1 ok 0000"));
        QVERIFY(sent.at(8).startsWith(QStringLiteral("03 2351 1 ")));
        // The read-back shows what the meter now holds.
        QTRY_COMPARE(data->rows().at(2).coeffA, -0.75f);
        QCOMPARE(data->rows().at(0).coeffC, 2.5e-6f);
        QCOMPARE(data->rows().at(1).coeffA, 0.f);
    }

    // The same read and write against pymodbus's RTU slave holding the meter's registers.
    void independentSlave()
    {
        TestSupport::PtyPair pty;
        QVERIFY(pty.start());
        QTemporaryDir dir;
        const QString logPath = dir.filePath(QStringLiteral("writes.log"));
        TestSupport::ChildProcess slave;
        slave.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        slave.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(NAVU_SOURCE_DIR "/tests/graduation/mtx_slave.py"), pty.second(), logPath});
        QVERIFY(TestSupport::waitFor([&] { return slave.canReadLine(); }, 20000));
        QCOMPARE(slave.readLine().trimmed(), QByteArray("ready"));

        Rig rig(pty.first());
        QVERIFY(rig.handler.startAction(MtxHandler::connect));
        QCOMPARE(rig.next(), QStringLiteral("1,0"));
        QCOMPARE(rig.next(), QStringLiteral("3,0"));
        ModelMtxData *data = rig.device.dataModel();
        QTRY_COMPARE(data->rowCount(), 2);
        QCOMPARE(data->rows().at(0).serial, QString::number(0x28FF0A0B0C0DULL));
        QCOMPARE(data->rows().at(0).coeffA, 0.25f);
        QCOMPARE(data->rows().at(0).coeffB, -0.001f);
        QCOMPARE(data->rows().at(0).coeffC, 1e-6f);
        QCOMPARE(data->rows().at(1).serial, QString::number(0x28FF01020304ULL));
        QCOMPARE(data->rows().at(1).coeffA, -1.5f);
        QCOMPARE(rig.device.infoModel()->index(3, 1).data().toString(), QStringLiteral("7"));
        QCOMPARE(rig.device.infoModel()->index(6, 1).data().toString(), QStringLiteral("2025.06.15"));

        const QList<float> fresh{-0.0625f, 3.5e-3f, -7e-7f};
        applyRecord(data, 0, fresh);
        QVERIFY(rig.handler.startAction(MtxHandler::write));
        QCOMPARE(rig.next(), QStringLiteral("4,0"));
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList writes =
            QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList regs = floatRegisters(fresh + QList<float>{-1.5f, 0.f, 0.f});
        QCOMPARE(regs.size(), 6);
        const QString unlock =
            QStringLiteral("%1").arg(DeviceMtx32::DefaultUnlockValue, 4, 16, QLatin1Char('0')).toUpper();
        QCOMPARE(writes, QStringList({QStringLiteral("2352 ") + unlock,
                                      QStringLiteral("2500 ") + regs.join(QLatin1Char(' ')),
                                      QStringLiteral("1050 0000"), QStringLiteral("1048 0000"),
                                      QStringLiteral("2352 0000")}));
        QTRY_COMPARE(data->rows().at(0).coeffB, 3.5e-3f);
    }

    // A meter refusing the coefficients is locked again and the link closed.
    void failedWriteRelocks()
    {
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("1"), QStringLiteral("--unlock"),
                           QStringLiteral("0x1111")}));
        Rig rig(sim.port());
        QVERIFY(rig.handler.startAction(MtxHandler::connect));
        QCOMPARE(rig.next(), QStringLiteral("1,0"));
        QCOMPARE(rig.next(), QStringLiteral("3,0"));
        const int mark = sim.log().size();
        QVERIFY(rig.handler.startAction(MtxHandler::write));
        QCOMPARE(rig.next(), QStringLiteral("4,2"));
        QCOMPARE(rig.next(), QStringLiteral("2,0"));
        QVERIFY(!rig.handler.isOpen());
        const QStringList sent = linesFrom(sim.log(), mark);
        QVERIFY(!sent.isEmpty());
        QVERIFY(sent.first().startsWith(QStringLiteral("06 2352 1 ok")));
        QVERIFY(sent.contains(QStringLiteral("16 2500 6 exception:4")));
        QCOMPARE(sent.last(), QStringLiteral("06 2352 1 ok 0000"));
        QVERIFY(!sent.join(QLatin1Char('\n')).contains(QStringLiteral("06 1048")));
    }

    // One program per meter: while a link of this program or another program holds
    // the port, a connect says the port is busy and sends nothing; a connected link
    // keeps out another program that claims the port the same way.
    void portHeldByOne_data()
    {
        QTest::addColumn<bool>("otherProgram"); // else a second link of this program
        QTest::newRow("second link") << false;
        QTest::newRow("another program") << true;
    }
    void portHeldByOne()
    {
        QFETCH(bool, otherProgram);
        // A program that takes the port as this one does (flock), says "held" or "busy",
        // and keeps it until its input closes.
        const char *holder = "import fcntl,os,sys\n"
                             "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)\n"
                             "try:\n"
                             "    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                             "except OSError:\n"
                             "    print('busy', flush=True); sys.exit(0)\n"
                             "print('held', flush=True)\n"
                             "sys.stdin.read()\n";
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("1")}));
        auto startHolder = [&](TestSupport::ChildProcess &p) {
            p.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QString::fromLatin1(holder), sim.port()});
            return TestSupport::waitFor([&] { return p.canReadLine(); }, 20000) ? p.readLine().trimmed()
                                                                                : QByteArray();
        };
        auto first = std::make_unique<Rig>(sim.port());
        TestSupport::ChildProcess other;
        if (otherProgram) {
            QCOMPARE(startHolder(other), QByteArray("held"));
        } else {
            QVERIFY(first->handler.startAction(MtxHandler::connect));
            QCOMPARE(first->next(), QStringLiteral("1,0"));
            QCOMPARE(first->next(), QStringLiteral("3,0"));
        }
        const int mark = sim.log().size();
        {
            Rig second(sim.port());
            QVERIFY(second.handler.startAction(MtxHandler::connect));
            QCOMPARE(second.next(), QStringLiteral("1,2"));
            QCOMPARE(second.handler.connectFailure(), int(MtxHandler::PortBusy));
            QVERIFY(!second.handler.isOpen());
        }
        QCOMPARE(linesFrom(sim.log(), mark), QStringList());
        if (otherProgram) {
            // The port is free once the other program lets it go.
            other.closeWriteChannel();
            QVERIFY(other.waitForFinished(20000));
            QVERIFY(first->handler.startAction(MtxHandler::connect));
            QCOMPARE(first->next(), QStringLiteral("1,0"));
            QCOMPARE(first->next(), QStringLiteral("3,0"));
            return;
        }
        // The connected link keeps the other program out, and lets the port go when it disconnects.
        TestSupport::ChildProcess late;
        QCOMPARE(startHolder(late), QByteArray("busy"));
        QVERIFY(first->handler.startAction(MtxHandler::disconnect));
        QCOMPARE(first->next(), QStringLiteral("2,0"));
        TestSupport::ChildProcess after;
        QCOMPARE(startHolder(after), QByteArray("held"));
    }

    // Connects that end without a meter close the port again.
    void connectFailureClosesPort_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("result");
        QTest::newRow("other device") << QStringLiteral("type 118") << QStringLiteral("1,3");
        QTest::newRow("no answer") << QStringLiteral("silence -1") << QStringLiteral("1,2");
    }
    void connectFailureClosesPort()
    {
        QFETCH(QString, fault);
        QFETCH(QString, result);
        MtxSimProcess sim;
        QVERIFY(sim.start());
        QVERIFY(sim.control(fault));
        Rig rig(sim.port());
        QVERIFY(rig.handler.startAction(MtxHandler::connect));
        QCOMPARE(rig.next(), result);
        QVERIFY(!rig.device.connected());
        QTRY_VERIFY(!rig.handler.isOpen());
        QCOMPARE(rig.device.infoModel()->rowCount(), 1);
        QCOMPARE(rig.device.infoModel()->index(0, 1).data().toString(), QStringLiteral("Не подключен"));
    }

    // A stop while the meter does not answer the connect: the port is closed, and a
    // disconnect reports it.
    void stopDuringConnect()
    {
        MtxSimProcess sim;
        QVERIFY(sim.start());
        QVERIFY(sim.control(QStringLiteral("silence -1")));
        Rig rig(sim.port());
        QVERIFY(rig.handler.startAction(MtxHandler::connect));
        QVERIFY(TestSupport::waitFor([&] { return rig.handler.isOpen(); }, 20000));
        QMetaObject::invokeMethod(&rig.handler, "onStopPressed");
        QCOMPARE(rig.next(), QStringLiteral("2,0"));
        QVERIFY(!rig.handler.isOpen());
        QVERIFY(!rig.device.connected());
        QCOMPARE(rig.finished->size(), 1);
    }

    // A count that stays "not ready" fails the read after 10 s; no sensors read nothing more.
    void sensorCount()
    {
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("0")}));
        Rig rig(sim.port());
        QVERIFY(rig.handler.startAction(MtxHandler::connect));
        QCOMPARE(rig.next(), QStringLiteral("1,0"));
        QCOMPARE(rig.next(), QStringLiteral("3,0"));
        QCOMPARE(rig.device.dataModel()->rowCount(), 0);
        QVERIFY(!sim.log().join(QLatin1Char('\n')).contains(QStringLiteral("03 2400")));

        QVERIFY(sim.control(QStringLiteral("notready -1")));
        QVERIFY(rig.handler.startAction(MtxHandler::read));
        QCOMPARE(rig.next(), QStringLiteral("3,2"));
        QCOMPARE(rig.next(), QStringLiteral("2,0"));
        QVERIFY(!rig.handler.isOpen());
    }

    // The tables change in the GUI thread only.
    void modelsChangeInGuiThread()
    {
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("2")}));
        Rig rig(sim.port());
        QList<QThread *> threads;
        connect(
            rig.device.dataModel(), &QAbstractItemModel::modelReset, this,
            [&threads] { threads.append(QThread::currentThread()); }, Qt::DirectConnection);
        connect(
            rig.device.infoModel(), &QAbstractItemModel::modelReset, this,
            [&threads] { threads.append(QThread::currentThread()); }, Qt::DirectConnection);
        QVERIFY(rig.handler.startAction(MtxHandler::connect));
        QCOMPARE(rig.next(), QStringLiteral("1,0"));
        QCOMPARE(rig.next(), QStringLiteral("3,0"));
        QTRY_COMPARE(threads.size(), 2);
        for (QThread *t : threads)
            QCOMPARE(t, QThread::currentThread());
    }

    // Ports whose names share their digits (ttyS0, ttyUSB0, ttyACM0): the port
    // chosen is the one opened, wherever it is listed.
    void portChosenAmongSharedDigits_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::newRow("ttyS0") << 0;
        QTest::newRow("ttyUSB0") << 1;
        QTest::newRow("ttyACM0") << 2;
    }
    void portChosenAmongSharedDigits()
    {
        QFETCH(int, chosen);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        MtxSimProcess sims[3];
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(sims[i].start());
            if (i != chosen)
                QVERIFY(sims[i].control(QStringLiteral("silence -1")));
            const QString name = dir.filePath(QStringList{"ttyS0", "ttyUSB0", "ttyACM0"}.at(i));
            QVERIFY(QFile::link(sims[i].port(), name));
            names << name;
        }
        Rig rig(names.at(chosen), names);
        QCOMPARE(rig.handler.port()->toString(), names.at(chosen));
        QCOMPARE(Settings::portOfCode(rig.handler.port()->value()), names.at(chosen));
        QVERIFY(rig.handler.startAction(MtxHandler::connect));
        QCOMPARE(rig.next(), QStringLiteral("1,0"));
        QCOMPARE(rig.next(), QStringLiteral("3,0"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(sims[i].log().isEmpty(), i != chosen);
    }

    // Modbus slave addresses only.
    void addressRange_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("kept");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("247") << 247 << 247;
        QTest::newRow("248") << 248 << 247;
        QTest::newRow("256") << 256 << 247;
    }
    void addressRange()
    {
        QFETCH(int, given);
        QFETCH(int, kept);
        MtxHandler handler;
        handler.address()->setValue(given);
        QCOMPARE(handler.address()->value(), kept);
    }
};

QTEST_MAIN(TestMtxMeter)
#include "tst_gradmtx_meter.moc"

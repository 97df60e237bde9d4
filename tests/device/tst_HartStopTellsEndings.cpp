// The workstation's "Стоп" tells what the configurator's leaving ended or could not end.
// The calibrator simulator relays the HART frames to a simulated field device; the bridge
// starts the real configurator, which the test drives as its user would, by the mouse
// through Qt's VNC platform: "Поиск", then the device found. The device's output was
// fixed before (by a frame relayed through the calibrator), so the configurator finds it
// fixed and keeps it to release; then the workstation stops HART mode.

#include "ConfiguratorBridgeRig.h"
#include "device/ExternalCommandHandler.h"
#include "device/HartProgramProcess.h"
#include "device/HartResender.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

const double kScale = 0.2;

// Where the configurator's window (800 x 480) has the search key and the first device found.
const QPoint kSearchKey(497, 46);
const QPoint kFirstDevice(100, 85);

// A VNC viewer that only clicks: the protocol's version 3.3 without authentication, then
// pointer events (type 5: buttons, x, y).
class VncMouse {
public:
    bool connectTo(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!m_socket.waitForConnected(10000))
            return false;
        QByteArray version;
        if (!read(12, &version) || !version.startsWith("RFB 003."))
            return false;
        m_socket.write("RFB 003.003\n");
        QByteArray security;
        if (!read(4, &security) || qFromBigEndian<quint32>(security.constData()) != 1)
            return false;
        m_socket.write(QByteArray(1, '\1')); // shared
        QByteArray init;
        if (!read(24, &init))
            return false;
        QByteArray name;
        return read(int(qFromBigEndian<quint32>(init.constData() + 20)), &name);
    }

    bool click(const QPoint &at)
    {
        for (const int buttons : {0, 1, 0}) {
            QByteArray event(6, '\0');
            event[0] = 5;
            event[1] = char(buttons);
            qToBigEndian<quint16>(quint16(at.x()), event.data() + 2);
            qToBigEndian<quint16>(quint16(at.y()), event.data() + 4);
            m_socket.write(event);
        }
        return m_socket.waitForBytesWritten(5000) || m_socket.bytesToWrite() == 0;
    }

private:
    bool read(int count, QByteArray *out)
    {
        out->clear();
        while (out->size() < count) {
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(10000))
                return false;
            out->append(m_socket.read(count - out->size()));
        }
        return true;
    }

    QTcpSocket m_socket;
};

// A HART frame to the device at polling address 0: preambles, delimiter 02, address 80,
// the command, its data and the checksum (the XOR of every byte from the delimiter on).
QByteArray shortFrame(int command, const QByteArray &data)
{
    QByteArray body = QByteArray::fromHex("0280");
    body.append(char(command));
    body.append(char(data.size()));
    body.append(data);
    char sum = 0;
    for (const char b : body)
        sum = char(sum ^ b);
    return QByteArray(5, char(0xFF)) + body + sum;
}

} // namespace

class TestHartStopTellsEndings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void stopTellsTheEndings_data();
    void stopTellsTheEndings();

private:
    QStringList hartLog() const { return m_bridgeRig.hartLog(); }
    // Relays one frame to the device through the calibrator while HART mode is on; the
    // device's status byte of its answer, -1 without one.
    int relay(const QByteArray &frame)
    {
        m_rig->driver.setHartRequest(frame);
        if (!TestSupport::waitFor([this] { return m_rig->driver.hartAnswerReady(); }, 20000))
            return -1;
        const QByteArray answer = m_rig->driver.hartAnswer();
        int i = 0;
        while (i < answer.size() && uchar(answer.at(i)) == 0xFF)
            ++i;
        // Delimiter, address, command, count, response code, then the status.
        return i + 5 < answer.size() ? uchar(answer.at(i + 5)) : -1;
    }

    ConfiguratorBridgeRig m_bridgeRig;
    SimRig &m_sim = m_bridgeRig.sim;
    QTemporaryDir &m_dir = m_bridgeRig.dir;
    std::unique_ptr<DriverRig> &m_rig = m_bridgeRig.rig;
    std::unique_ptr<HartResender> &m_bridge = m_bridgeRig.bridge;
    quint16 m_vncPort = 0;
};

void TestHartStopTellsEndings::initTestCase()
{
    const QString program = TestSupport::binPath(QStringLiteral("NAVU_HART"));
    if (!QFileInfo(program).isExecutable())
        QSKIP("NAVU_HART is not built");
    Timing::setScale(kScale);
    m_vncPort = TestSupport::freeTcpPort();
    QVERIFY(m_bridgeRig.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mode"),
                               QStringLiteral("5"), QStringLiteral("--hart-device"),
                               QStringLiteral("0:7:E4D5:010203"), QStringLiteral("--hart-log"),
                               m_dir.filePath(QStringLiteral("hart.log"))},
                              program,
                              QStringLiteral("QT_QPA_PLATFORM=vnc:port=%1:size=800x480 NAVU_TIME_SCALE=%2")
                                  .arg(m_vncPort)
                                  .arg(kScale),
                              QString()));
}

void TestHartStopTellsEndings::cleanupTestCase()
{
    m_bridgeRig.stop();
}

void TestHartStopTellsEndings::stopTellsTheEndings_data()
{
    QTest::addColumn<QString>("loopCurrent");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("endingFrames");

    QTest::newRow("fixed output released")
        << QStringLiteral("41400000") << QString()
        << QStringLiteral("завершено: Фиксированный ток (выход прибора освобождён)") << QStringLiteral("ANS");
    QTest::newRow("release unanswered")
        << QStringLiteral("41400000") << QStringLiteral("silence@40*2")
        << QStringLiteral("не завершено: Фиксированный ток (команда 40 без ответа) — выход прибора "
                          "остаётся фиксированным")
        << QStringLiteral("silent silent");
    // A device left free: nothing began, nothing is told.
    QTest::newRow("nothing begun") << QStringLiteral("00000000") << QString() << QString() << QString();
}

void TestHartStopTellsEndings::stopTellsTheEndings()
{
    QFETCH(QString, loopCurrent);
    QFETCH(QString, fault);
    QFETCH(QString, told);
    QFETCH(QString, endingFrames);

    QVERIFY(m_rig->run(ModbusHandler::actHartStart, ModbusHandler::actReadStatus));
    QVERIFY(m_bridge->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(
        ExternalCommandHandler::instance() && ExternalCommandHandler::instance()->windowId() != 0, 30000);
    ExternalCommandHandler *link = ExternalCommandHandler::instance();
    QMutex lock;
    bool summarised = false;
    const QMetaObject::Connection taken = connect(
        link, &ExternalCommandHandler::toTabCurent, link,
        [&lock, &summarised, link] {
            // Each datagram is told; the summary of a device read says it was found.
            const bool read = link->deviceSummary().startsWith('\1');
            QMutexLocker locker(&lock);
            summarised = summarised || read;
        },
        Qt::DirectConnection);
    auto summaryCame = [&lock, &summarised] {
        QMutexLocker locker(&lock);
        return summarised;
    };

    // The configurator is idle on its search page: the frame that fixes (or frees) the
    // output goes to the device alone.
    const int status = relay(shortFrame(40, QByteArray::fromHex(loopCurrent.toLatin1())));
    QVERIFY(status >= 0);
    QCOMPARE((status & 0x08) != 0, loopCurrent != QLatin1String("00000000"));
    if (!fault.isEmpty())
        QVERIFY(m_sim.sim.control(QStringLiteral("hart fault ") + fault));

    VncMouse mouse;
    QVERIFY(mouse.connectTo(m_vncPort));
    QVERIFY(mouse.click(kSearchKey));
    QVERIFY(TestSupport::waitFor(
        [this] { return hartLog().filter(QStringLiteral("short addr=80 cmd=0 ")).size() >= 1; }, 30000));
    // The device shows in the list once the search has told the page: clicked until chosen.
    QVERIFY(TestSupport::waitFor(
        [&] {
            if (summaryCame())
                return true;
            mouse.click(kFirstDevice);
            return TestSupport::waitFor(summaryCame, 2000);
        },
        60000));
    disconnect(taken);

    const int mark = hartLog().size();
    QSignalSpy message(m_bridge->process(), &HartProgramProcess::signalLeavingMessage);
    QSignalSpy finished(m_bridge.get(), &HartResender::signalProcessFinish);
    QVERIFY(m_rig->run(ModbusHandler::actHartStop, ModbusHandler::actReadStatus));
    QVERIFY(finished.size() == 1 || finished.wait(30000));
    QVERIFY(!m_bridge->isActive());
    // Asked to end, it ended by itself.
    QCOMPARE(m_bridge->process()->exitStatus(), QProcess::NormalExit);

    // The endings went out through the calibrator before HART mode was left.
    QStringList endings;
    for (const QString &line : hartLog().mid(mark)) {
        if (line.contains(QLatin1String("long addr=a4d5010203 cmd=40 data=00000000")))
            endings << (line.contains(QLatin1String("| ANS ")) ? QStringLiteral("ANS")
                                                               : line.section(QLatin1String("| "), -1));
    }
    QVERIFY2(endings.join(QLatin1Char(' ')) == endingFrames, qPrintable(hartLog().join(QLatin1Char('\n'))));

    if (told.isEmpty()) {
        QCOMPARE(message.size(), 0);
        return;
    }
    QCOMPARE(message.size(), 1);
    const QStringList lines = message.first().first().toString().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    // Under the device's name: its model and polling address.
    QVERIFY2(lines.first().startsWith(QStringLiteral("Работа с прибором завершена. Для прибора ")) &&
                 lines.first().endsWith(QStringLiteral(", адрес 0:")),
             qPrintable(lines.first()));
    QCOMPARE(lines.last(), told);
}

QTEST_MAIN(TestHartStopTellsEndings)
#include "tst_HartStopTellsEndings.moc"

// The HART bridge end to end through real processes: the calibrator simulator with
// a simulated field device behind its HART modem, the calibrator driver and the
// bridge in this process, and the real configurator NAVU_HART started by the
// bridge, finding and reading the device through the calibrator.

#include "ConfiguratorBridgeRig.h"
#include "device/ExternalCommandHandler.h"
#include "device/HartProgramProcess.h"
#include "device/HartResender.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// One text field of the device summary: UTF-8 up to the first NUL.
QString summaryText(const QByteArray &summary, int offset)
{
    const QByteArray field = summary.mid(offset, 30);
    return QString::fromUtf8(field.left(field.indexOf('\0')));
}

double summaryDouble(const QByteArray &summary, int offset)
{
    quint64 bits = 0;
    for (int k = 7; k >= 0; --k)
        bits = (bits << 8) | uchar(summary.at(offset + k));
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

class TestHartBridgeEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void configuratorReadsDeviceThroughCalibrator();

private:
    QStringList hartLog() const { return m_bridgeRig.hartLog(); }

    ConfiguratorBridgeRig m_bridgeRig;
    SimRig &m_sim = m_bridgeRig.sim;
    QTemporaryDir &m_dir = m_bridgeRig.dir;
    std::unique_ptr<DriverRig> &m_rig = m_bridgeRig.rig;
    std::unique_ptr<HartResender> &m_bridge = m_bridgeRig.bridge;
};

void TestHartBridgeEndToEnd::initTestCase()
{
    const QString program = TestSupport::binPath(QStringLiteral("NAVU_HART"));
    if (!QFileInfo(program).isExecutable())
        QSKIP("NAVU_HART is not built");
    Timing::setScale(0.2);
    // HART 7 device E4D5 with id 010203 at polling address 0; its first command 0
    // goes unanswered, so the configurator has to try again. The configurator is
    // started in its mode that reads the device at polling address 0, reports it
    // and ends.
    QVERIFY(m_bridgeRig.start(
        {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mode"), QStringLiteral("5"),
         QStringLiteral("--hart-device"), QStringLiteral("0:7:E4D5:010203"), QStringLiteral("--hart-fault"),
         QStringLiteral("silence@0*1"), QStringLiteral("--hart-log"),
         m_dir.filePath(QStringLiteral("hart.log"))},
        program, QStringLiteral("NAVU_TIME_SCALE=0.2"), QStringLiteral("-read main -address 0 -search")));
}

void TestHartBridgeEndToEnd::cleanupTestCase()
{
    m_bridgeRig.stop();
}

void TestHartBridgeEndToEnd::configuratorReadsDeviceThroughCalibrator()
{
    QSignalSpy programEnded(m_bridge.get(), &HartResender::signalProcessFinish);
    const int from = m_rig->finished.size();
    const int mark = m_sim.sim.mark();
    QVERIFY(m_rig->run(ModbusHandler::actHartStart, ModbusHandler::actReadStatus));
    QVERIFY(m_bridge->isActive());

    // The device summary (type 3) is kept by the link handler, which goes with the
    // worker once the configurator has ended: take it as it arrives.
    QMutex lock;
    QByteArray summary;
    QTRY_VERIFY_WITH_TIMEOUT(
        ExternalCommandHandler::instance() && ExternalCommandHandler::instance()->isBound(), 5000);
    ExternalCommandHandler *link = ExternalCommandHandler::instance();
    const QMetaObject::Connection taken = connect(
        link, &ExternalCommandHandler::toTabCurent, link,
        [&lock, &summary, link] {
            QMutexLocker locker(&lock);
            summary = link->deviceSummary();
        },
        Qt::DirectConnection);
    {
        // On a busy machine the summary can come before the connection is made.
        QMutexLocker locker(&lock);
        if (summary.isEmpty())
            summary = link->deviceSummary();
    }

    // The configurator ends by itself once it has reported; the bridge then leaves HART mode.
    QVERIFY(programEnded.wait(60000));
    QVERIFY(
        TestSupport::waitFor([&] { return m_rig->indexOf(ModbusHandler::actHartStop, from) >= 0; }, 10000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_bridge->isActive() && !m_bridge->isRunning(), 10000);
    disconnect(taken);

    QByteArray report;
    {
        QMutexLocker locker(&lock);
        report = summary;
    }
    // The summary's layout: found, polling address, range, then the unit, device id
    // and model texts of 30 bytes each.
    QCOMPARE(report.size(), 108);
    QCOMPARE(int(uchar(report.at(0))), 1);
    QCOMPARE(int(uchar(report.at(1))), 0);
    QCOMPARE(summaryDouble(report, 2), 0.0);
    QCOMPARE(summaryDouble(report, 10), 100.0);
    QCOMPARE(summaryText(report, 18), QStringLiteral("кПа"));
    QCOMPARE(summaryText(report, 48), QString::number(0x010203));

    // Every frame the device saw went through the calibrator's request registers:
    // command 0 at polling address 0, the first one unanswered, then the device's
    // long address; all but the first were answered.
    const QStringList frames = hartLog();
    QVERIFY2(frames.size() >= 3, qPrintable(frames.join(QLatin1Char('\n'))));
    QVERIFY2(frames.at(0).contains(QLatin1String("short addr=80 cmd=0 ")) &&
                 frames.at(0).contains(QLatin1String("silent")),
             qPrintable(frames.at(0)));
    bool identified = false;
    for (int i = 1; i < frames.size(); ++i) {
        const QString &f = frames.at(i);
        identified = identified || f.contains(QLatin1String("short addr=80 cmd=0 "));
        QVERIFY2(f.contains(QLatin1String("| ANS ")), qPrintable(f));
        QVERIFY2(f.contains(QLatin1String("short addr=80 cmd=0 ")) ||
                     (identified && f.contains(QLatin1String("long addr=a4d5010203 "))),
                 qPrintable(f));
    }
    QCOMPARE(m_sim.sim.logSince(mark).count(QStringLiteral("16 2048 1 ok")), frames.size());
}

QTEST_MAIN(TestHartBridgeEndToEnd)
#include "tst_HartBridgeEndToEnd.moc"

// Both ends of the local UDP link talking to each other: the workstation's handler
// and the configurator's handler on their own ports in one process.

#include "device/ExternalCommandHandler.h"
#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Sends records from one handler to the other and compares what arrives, which shows that two
// separate implementations agree on types, sizes and byte layout. Both live through the whole run
// and share one event loop, so stored records carry over between tests while the signal spies
// start anew in each. A value is first stored in the sender, then queued with send() and sent with
// flush(); the test then waits for a signal or state of the receiver.
class TestExternalCommandPair : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void requestAndAnswer();
    void windowIdAndReportSwitch();
    void currentReportReachesTheConfigurator();
    void summaryAndPvRecord();

private:
    std::unique_ptr<ExternalCommandHandler> m_ws;
    std::unique_ptr<NavuHart::ExternalCommandHandler> m_cfg;
};

void TestExternalCommandPair::initTestCase()
{
    Timing::setScale(0.01);
    const quint16 ws = TestSupport::freeUdpPort();
    quint16 cfg;
    do
        cfg = TestSupport::freeUdpPort();
    while (cfg == ws);
    // The same two numbers are passed in opposite order: the port one side listens on is the one
    // the other sends to.
    ExternalCommandHandler::setPorts(ws, cfg);
    NavuHart::ExternalCommandHandler::setPorts(cfg, ws);
    m_ws.reset(ExternalCommandHandler::create(nullptr));
    m_cfg.reset(NavuHart::ExternalCommandHandler::create(nullptr));
    QVERIFY(m_ws->isBound());
    QVERIFY(m_cfg->isBound());
}

void TestExternalCommandPair::requestAndAnswer()
{
    // The workstation answers every request the way the HART bridge does.
    const QByteArray answer = QByteArray::fromHex("ffff0680000e0000fe");
    connect(m_ws.get(), &ExternalCommandHandler::signalReadRequest, m_ws.get(),
            [&](const QByteArray &) { m_ws->onHartAnswer(answer); });
    const QByteArray request = QByteArray::fromHex("ffffffff0280000082ffff");
    // send(6) takes only the type, so the request has to be handed over first.
    m_cfg->beginExchange(request);
    m_cfg->send(6);
    m_cfg->flush();
    QTRY_VERIFY_WITH_TIMEOUT(m_cfg->answerArrived(), TestSupport::loadedMs(3000));
    QCOMPARE(m_ws->hartRequest(), request);
    QByteArray got;
    QVERIFY(m_cfg->takeAnswer(&got));
    QCOMPARE(got, answer);
    // The lambda refers to `answer` on this function's stack, so the connection must not outlive
    // the test.
    disconnect(m_ws.get(), &ExternalCommandHandler::signalReadRequest, m_ws.get(), nullptr);
}

void TestExternalCommandPair::windowIdAndReportSwitch()
{
    QSignalSpy id(m_ws.get(), &ExternalCommandHandler::signalReadIdFinish);
    QSignalSpy report(m_ws.get(), &ExternalCommandHandler::signalReportCurrent);
    // The id needs more than 32 bits, so a cut to an int would show.
    m_cfg->setWindowId(Q_INT64_C(0x123456789A));
    m_cfg->send(5);
    m_cfg->setCurrentReport(1);
    m_cfg->send(2);
    m_cfg->flush();
    // Both datagrams leave in one flush, the id first. Once the report has arrived the id must be
    // there too, so its count is checked without a wait.
    QTRY_COMPARE_WITH_TIMEOUT(report.count(), 1, TestSupport::loadedMs(3000));
    QCOMPARE(id.count(), 1);
    QCOMPARE(id.first().first().toLongLong(), Q_INT64_C(0x123456789A));
    QCOMPARE(report.first().first().toBool(), true);
}

void TestExternalCommandPair::currentReportReachesTheConfigurator()
{
    QSignalSpy any(m_cfg.get(), &NavuHart::ExternalCommandHandler::toTabCurent);
    // 4.125 is 33/8 and has an exact binary form, so no rounding enters the comparison.
    ExternalByteDouble record{39, 4.125};
    m_ws->onNavuCurrentMeasure(record.toBytes());
    QTRY_COMPARE_WITH_TIMEOUT(any.count(), 1, TestSupport::loadedMs(3000));
    QCOMPARE(m_cfg->measuredCurrent(), 4.125);
}

void TestExternalCommandPair::summaryAndPvRecord()
{
    QSignalSpy any(m_ws.get(), &ExternalCommandHandler::toTabCurent);
    NavuHart::HartDeviceSummary s;
    s.found = 1;
    s.pollingAddress = 2;
    s.lowerRange = 0.0;
    s.upperRange = 1.6;
    // Cyrillic text checks that both sides use the same encoding for characters outside Latin-1.
    s.unitText = QString::fromUtf8("МПа");
    s.deviceIdText = QStringLiteral("123");
    s.modelName = QStringLiteral("PR 5337");
    m_cfg->setDeviceSummary(s.toBytes());
    m_cfg->send(3);
    m_cfg->setPvRecord(NavuHart::ExternalByteDouble{0, 0.75}.toBytes());
    m_cfg->send(4);
    m_cfg->flush();
    QTRY_COMPARE_WITH_TIMEOUT(any.count(), 2, TestSupport::loadedMs(3000));
    HartDeviceSummary got;
    // The bytes were produced by the type of the other namespace, so decoding them here tests one
    // layout against the other.
    QVERIFY(HartDeviceSummary::fromBytes(m_ws->deviceSummary(), &got));
    QCOMPARE(int(got.found), 1);
    QCOMPARE(int(got.pollingAddress), 2);
    // Passed through a float, 1.6 would come back as about 1.60000002 and fail the comparison.
    QCOMPARE(got.upperRange, 1.6);
    QCOMPARE(got.unitText, QString::fromUtf8("МПа"));
    QCOMPARE(got.deviceIdText, QStringLiteral("123"));
    QCOMPARE(got.modelName, QStringLiteral("PR 5337"));
    ExternalByteDouble pv;
    QVERIFY(ExternalByteDouble::fromBytes(m_ws->pvRecord(), &pv));
    QCOMPARE(pv.value, 0.75);
}

QTEST_GUILESS_MAIN(TestExternalCommandPair)
#include "tst_externalcommand_pair.moc"

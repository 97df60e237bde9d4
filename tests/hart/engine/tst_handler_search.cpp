// The device search of the engine against hart-sim: the sweep over polling addresses
// 0..16, the idle pass, the re-poll with the 108-byte summary that reaches the
// workstation's end of the link, and the exit modes.

#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartSimProcess.h"
#include "hart/engine/Uart.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

using namespace NavuHart;

namespace {

const double kScale = 0.03;

// A copy of a packed record field.
template <typename T> T val(T v)
{
    return v;
}

// A summary as the workstation receives it, read field by field from its offsets.
struct Summary {
    int found = -1;
    int address = -1;
    double lower = 0.0, upper = 0.0;
    QByteArray unit, id, model; // the bytes before the NUL
    bool padded = true;         // every byte after each NUL is zero

    static Summary parse(const QByteArray &b)
    {
        Summary s;
        if (b.size() != 108)
            return s;
        s.found = quint8(b.at(0));
        s.address = quint8(b.at(1));
        s.lower = qFromLittleEndian<double>(b.constData() + 2);
        s.upper = qFromLittleEndian<double>(b.constData() + 10);
        auto text = [&](int offset, QByteArray *out) {
            const QByteArray field = b.mid(offset, 30);
            const int nul = field.indexOf('\0');
            if (nul < 0) {
                s.padded = false;
                return;
            }
            *out = field.left(nul);
            if (field.mid(nul).count('\0') != field.size() - nul)
                s.padded = false;
        };
        text(18, &s.unit);
        text(48, &s.id);
        text(78, &s.model);
        return s;
    }
};

} // namespace

class TestHandlerSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sweepReportsEveryAnsweringAddress();
    void emptyBusReportsAddressZeroOnly();
    void emptyAnswersEndTheirAttemptsAtOnce();
    void idlePassSendsNothing();
    void repollSendsTheSummary_data();
    void repollSendsTheSummary();
    void unansweredRepollBlanksThePages();
    void cutIdentityIsNoDevice();
    void cutIdentitiesAreNoDevices();
    void cutRangeKeepsNothing();
    void deviceChosenDuringRepollIsReadNext_data();
    void deviceChosenDuringRepollIsReadNext();
    void exitModes_data();
    void exitModes();
    void searchAndExitWaitsForTheSweep();
    void readAllRequests_data();
    void readAllRequests();
    void pollingAddressWriteGoesToTheChosenDevice();
    void informationWrite();
    void heldPortIsSaid();

private:
    // Runs one step of the search in a thread of its own while this thread serves the link.
    // Runs one pass of the engine; `sim` is the simulator the engine talks to (the rig's by default).
    void runStep(HartSimProcess *sim = nullptr);
    QList<QByteArray> summaries() const;
    // "CMD DATA" of each request logged from line `from` on.
    QStringList requestsFrom(int from) const;
    void expectNoAnswer()
    {
        Timing::setScale(kScale / 6);
        Timing::setLinkFloor(20);
    }

    quint16 m_wsPort = 0, m_cfgPort = 0;
    std::unique_ptr<HartSimProcess> m_sim;
    std::unique_ptr<HartHandler> m_engine;
    QMutex m_mutex;
    QList<int> m_asked;
    QList<QPair<int, QByteArray>> m_found;
    QList<int> m_exits;
};

// Devices at every polling address 0..16, each with its own type and id; the one at 3
// is a PR 5337, the one at 4 a SITRANS P DS, the one at 5 of a type nobody lists, the
// one at 7 a HART 5 device, the one at 8 an EJX.
void TestHandlerSearch::initTestCase()
{
    Timing::setScale(kScale);
    m_wsPort = TestSupport::freeUdpPort();
    do
        m_cfgPort = TestSupport::freeUdpPort();
    while (m_cfgPort == m_wsPort);
    QStringList args;
    for (int a = 0; a <= 16; ++a) {
        QString type = QStringLiteral("E4%1").arg(a + 0x10, 2, 16, QLatin1Char('0'));
        if (a == 3)
            type = QStringLiteral("6DEB");
        else if (a == 4)
            type = QStringLiteral("2A0B");
        else if (a == 5)
            type = QStringLiteral("0101");
        else if (a == 6)
            type = QStringLiteral("2649");
        else if (a == 8)
            type = QStringLiteral("3751");
        args << QStringLiteral("--device")
             << QStringLiteral("%1:%2:%3:0001%4")
                    .arg(a)
                    .arg(a == 7 ? 5 : 7)
                    .arg(type)
                    .arg(a, 2, 16, QLatin1Char('0'));
    }
    // The PR 5337's serial number as its command 148 tells it: decimal text, the last
    // byte unused.
    args << QStringLiteral("--answer")
         << QStringLiteral("3:148:") +
                QString::fromLatin1(QByteArray("12345678").leftJustified(24, ' ').toHex());
    m_sim.reset(new HartSimProcess);
    QVERIFY(m_sim->start(m_wsPort, m_cfgPort, args, kScale));
    ExternalCommandHandler::setPorts(m_cfgPort, m_wsPort);
    EngineReports::setErrorHandler([](const QString &) {});
    EngineReports::setExitHandler([this](int code) {
        QMutexLocker lock(&m_mutex);
        m_exits.append(code);
    });
}

void TestHandlerSearch::cleanupTestCase()
{
    m_sim.reset();
}

void TestHandlerSearch::init()
{
    m_engine.reset(new HartHandler);
    QVERIFY(m_engine->link()->isBound());
    {
        QMutexLocker lock(&m_mutex);
        m_asked.clear();
        m_found.clear();
        m_exits.clear();
    }
    connect(
        m_engine.get(), &HartHandler::hartDevTekAdr, this,
        [this](int a) {
            QMutexLocker lock(&m_mutex);
            m_asked.append(a);
        },
        Qt::DirectConnection);
    connect(
        m_engine.get(), &HartHandler::hartDevFound, this,
        [this](int a, QByteArray type) {
            QMutexLocker lock(&m_mutex);
            m_found.append(qMakePair(a, type));
        },
        Qt::DirectConnection);
}

void TestHandlerSearch::cleanup()
{
    m_engine.reset();
    ExternalCommandHandler::setPorts(m_cfgPort, m_wsPort);
    Timing::setScale(kScale);
    Timing::setLinkFloor(1000);
}

void TestHandlerSearch::runStep(HartSimProcess *sim)
{
    if (!sim)
        sim = m_sim.get();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        m_engine->runAction(0);
        done = true;
    });
    TestSupport::waitFor([&] { return done.load(); }, 60000);
    worker.join();
    if (!m_engine->link()->isBound())
        return; // a link without its port sends nothing
    // Whatever the step sent has reached the simulator's log once a datagram sent after it has: the
    // link writes its datagrams in order.
    auto reports = [sim] { return sim->logLines().filter(QStringLiteral(" TYPE5 ")).size(); };
    const int before = reports();
    m_engine->link()->send(5); // the window id, which the simulator only logs
    m_engine->link()->flush();
    QVERIFY(TestSupport::waitFor([&] { return reports() > before; }, 30000));
}

QStringList TestHandlerSearch::requestsFrom(int from) const
{
    static const QRegularExpression re(QStringLiteral("cmd=(\\d+) data=([0-9a-f]*)"));
    QStringList out;
    const QStringList lines = m_sim->requests();
    for (int i = from; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = re.match(lines.at(i));
        if (m.hasMatch())
            out << (m.captured(1) + QLatin1Char(' ') + m.captured(2)).trimmed();
    }
    return out;
}

QList<QByteArray> TestHandlerSearch::summaries() const
{
    QList<QByteArray> out;
    for (const QString &line : m_sim->logLines()) {
        const int at = line.indexOf(QStringLiteral(" TYPE3 "));
        if (at >= 0)
            out.append(QByteArray::fromHex(line.mid(at + 7).toLatin1()));
    }
    return out;
}

void TestHandlerSearch::sweepReportsEveryAnsweringAddress()
{
    m_engine->linkSettings()->searchStopped = false;
    QSignalSpy closing(m_engine.get(), &HartHandler::hartActionHandled);
    runStep();
    QList<int> all;
    QList<QPair<int, QByteArray>> expected;
    for (int a = 0; a <= 16; ++a) {
        all << a;
        QByteArray type = QByteArray::fromHex(QByteArray::number(0xE400 + a + 0x10, 16));
        if (a == 3)
            type = QByteArray::fromHex("6deb");
        else if (a == 4)
            type = QByteArray::fromHex("2a0b");
        else if (a == 5)
            type = QByteArray::fromHex("0101");
        else if (a == 6)
            type = QByteArray::fromHex("2649");
        else if (a == 8)
            type = QByteArray::fromHex("3751");
        expected << qMakePair(a, type);
    }
    QMutexLocker lock(&m_mutex);
    QCOMPARE(m_asked, all);
    QCOMPARE(m_found, expected);
    QCOMPARE(closing.count(), 1);
    QCOMPARE(closing.first().at(0).toInt(), 0);
    QCOMPARE(closing.first().at(1).toBool(), false);
    // Short frames, no transfer-error messages; the record holds the last identity.
    QCOMPARE(m_engine->linkSettings()->longAddress.load(), 0);
    QVERIFY(!m_engine->linkSettings()->showTransferError.load());
    QCOMPARE(int(m_engine->record()->expandedDeviceType[1]), 0x20);
    QVERIFY(summaries().isEmpty());
}

void TestHandlerSearch::emptyBusReportsAddressZeroOnly()
{
    const quint16 ws = TestSupport::freeUdpPort();
    quint16 cfg;
    do
        cfg = TestSupport::freeUdpPort();
    while (cfg == ws || cfg == m_cfgPort);
    HartSimProcess empty;
    QVERIFY(empty.start(ws, cfg, {}, kScale));
    m_engine.reset();
    ExternalCommandHandler::setPorts(cfg, ws);
    init();
    expectNoAnswer();
    m_engine->linkSettings()->attempts = 1;
    m_engine->linkSettings()->searchStopped = false;
    runStep(&empty);
    QMutexLocker lock(&m_mutex);
    QCOMPARE(m_asked.size(), 17);
    QCOMPARE(m_found, (QList<QPair<int, QByteArray>>{qMakePair(0, QByteArray())}));
    QCOMPARE(empty.requests().size(), 17);
}

// The workstation answers an address where its modem heard nothing with an empty
// datagram at once: each such address costs its two attempts and their pauses, never
// an answer wait. Devices at 0, 5 and 15 of the 17 addresses.
void TestHandlerSearch::emptyAnswersEndTheirAttemptsAtOnce()
{
    const quint16 ws = TestSupport::freeUdpPort();
    quint16 cfg;
    do
        cfg = TestSupport::freeUdpPort();
    while (cfg == ws || cfg == m_cfgPort);
    HartSimProcess sim;
    QVERIFY(sim.start(ws, cfg,
                      {QStringLiteral("--absent"), QStringLiteral("empty"), QStringLiteral("--device"),
                       QStringLiteral("0:7:E410:000100"), QStringLiteral("--device"),
                       QStringLiteral("5:7:E415:000105"), QStringLiteral("--device"),
                       QStringLiteral("15:5:E41F:00010f")},
                      kScale));
    m_engine.reset();
    ExternalCommandHandler::setPorts(cfg, ws);
    init();
    // The full, unscaled answer wait: an exchange that waited it out is counted by the link.
    Timing::setLinkFloor(60000);
    QCOMPARE(Timing::linkMs(UART::AnswerTimeoutMs), int(UART::AnswerTimeoutMs));
    m_engine->linkSettings()->searchStopped = false;
    const int timedOutBefore = m_engine->link()->timedOutExchanges();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        m_engine->runAction(0);
        done = true;
    });
    const bool ended = TestSupport::waitFor([&] { return done.load(); }, 300000);
    m_engine->stop(); // a sweep still waiting ends now
    worker.join();
    QVERIFY(ended);
    QCOMPARE(m_engine->link()->timedOutExchanges() - timedOutBefore, 0);
    QMutexLocker lock(&m_mutex);
    QCOMPARE(m_asked.size(), 17);
    QCOMPARE(m_found, (QList<QPair<int, QByteArray>>{qMakePair(0, QByteArray::fromHex("e410")),
                                                     qMakePair(5, QByteArray::fromHex("e415")),
                                                     qMakePair(15, QByteArray::fromHex("e41f"))}));
    // Both attempts at every empty address, one request to each device.
    QMap<int, int> perAddress;
    static const QRegularExpression re(QStringLiteral("short addr=([0-9a-f]{2}) cmd=0 "));
    for (const QString &line : sim.requests()) {
        const QRegularExpressionMatch m = re.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        ++perAddress[m.captured(1).toInt(nullptr, 16) & 0x3F];
    }
    QCOMPARE(perAddress.size(), 17);
    for (int a = 0; a <= 16; ++a)
        QCOMPARE(perAddress.value(a), (a == 0 || a == 5 || a == 15) ? 1 : 2);
}

// `-read main` against a device whose identity answer is cut to one data byte: no
// device is reported, and nothing of the answer is kept.
void TestHandlerSearch::cutIdentityIsNoDevice()
{
    QVERIFY(m_sim->control(QStringLiteral("fault short=1@0")));
    const int before = summaries().size();
    const int sentBefore = m_sim->requests().size();
    m_engine->onRePollDevAction(2, true);
    expectNoAnswer();
    runStep();
    QVERIFY(m_sim->control(QStringLiteral("clear")));
    QTRY_COMPARE_WITH_TIMEOUT(summaries().size(), before + 1, 10000);
    const Summary s = Summary::parse(summaries().last());
    QCOMPARE(s.found, 0);
    QCOMPARE(s.address, 2);
    QCOMPARE(s.id, QByteArray());
    QCOMPARE(s.model, QByteArray());
    QMutexLocker lock(&m_mutex);
    QCOMPARE(m_exits, QList<int>{0});
    // Two attempts of command 0 and nothing after them.
    QCOMPARE(requestsFrom(sentBefore), (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
    QCOMPARE(m_engine->record()->expandedType(), 0);
    QCOMPARE(int(m_engine->record()->protocolRevision), 0);
}

// `-search` over devices whose identity answers are all cut short finds none of them.
void TestHandlerSearch::cutIdentitiesAreNoDevices()
{
    QVERIFY(m_sim->control(QStringLiteral("fault short=11@0")));
    m_engine->linkSettings()->attempts = 1;
    m_engine->linkSettings()->searchStopped = false;
    expectNoAnswer();
    runStep();
    QVERIFY(m_sim->control(QStringLiteral("clear")));
    QMutexLocker lock(&m_mutex);
    QCOMPARE(m_asked.size(), 17);
    QCOMPARE(m_found, (QList<QPair<int, QByteArray>>{qMakePair(0, QByteArray())}));
    QCOMPARE(m_engine->record()->expandedType(), 0);
}

// A range answer cut to one data byte is a transfer error: the read goes on, and the
// record keeps no range, unit or damping from it.
void TestHandlerSearch::cutRangeKeepsNothing()
{
    QStringList messages;
    EngineReports::setErrorHandler([&messages](const QString &text) { messages << text; });
    QVERIFY(m_sim->control(QStringLiteral("fault short=1@15")));
    const int before = summaries().size();
    const int sentBefore = m_sim->requests().size();
    m_engine->onRePollDevAction(2, false);
    runStep();
    QVERIFY(m_sim->control(QStringLiteral("clear")));
    EngineReports::setErrorHandler([](const QString &) {});
    QTRY_COMPARE_WITH_TIMEOUT(summaries().size(), before + 1, 10000);
    const Summary s = Summary::parse(summaries().last());
    QCOMPARE(s.found, 1);
    QVERIFY(std::isnan(s.lower));
    QVERIFY(std::isnan(s.upper));
    const QString transferError = QStringLiteral("Ошибка при передаче данных!");
    QCOMPARE(messages.value(0), transferError);
    QCOMPARE(messages.count(transferError), 1);
    const QStringList sent = requestsFrom(sentBefore);
    QCOMPARE(sent.mid(0, 5), (QStringList{QStringLiteral("0"), QStringLiteral("13"), QStringLiteral("15"),
                                          QStringLiteral("15"), QStringLiteral("14")}));
    QMutexLocker lock(m_engine->recordMutex());
    const HartDeviceRecord &r = *m_engine->record();
    QVERIFY(std::isnan(float(r.upperRangeValue)));
    QVERIFY(std::isnan(float(r.lowerRangeValue)));
    QVERIFY(std::isnan(float(r.damping)));
    QCOMPARE(int(r.rangeUnit), 250);
    QCOMPARE(int(r.alarmSelection), 0);
}

void TestHandlerSearch::idlePassSendsNothing()
{
    m_engine->record()->setAddress(7);
    const int before = m_sim->requests().size();
    runStep();
    QMutexLocker lock(&m_mutex);
    QCOMPARE(m_asked, QList<int>{0});
    QVERIFY(m_found.isEmpty());
    QCOMPARE(int(m_engine->record()->pollingAddress), 0);
    QCOMPARE(m_sim->requests().size(), before);
    QVERIFY(summaries().isEmpty());
}

void TestHandlerSearch::repollSendsTheSummary_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<bool>("asciiIdentity");
    QTest::newRow("generic device: the 24-bit id") << 2 << QByteArray("258") << QByteArray() << false;
    // Its 32-bit serial number, decoded from command 148.
    QTest::newRow("PR 5337: the serial number")
        << 3 << QByteArray("12345678") << QByteArray("PR 5337") << false;
    QTest::newRow("SITRANS P DS: identity with its text")
        << 4 << QByteArray("260") << QByteArray("SITRANS P DS") << true;
    QTest::newRow("unlisted type") << 5 << QByteArray("261") << QString::fromUtf8("Неизвестное уст").toUtf8()
                                   << false;
    // A model name of 51 bytes keeps its first 29.
    QTest::newRow("long model name") << 6 << QByteArray("262") << QByteArray("3051SMV with Fully Compensated")
                                     << false;
}

void TestHandlerSearch::repollSendsTheSummary()
{
    QFETCH(int, address);
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, model);
    QFETCH(bool, asciiIdentity);
    QSignalSpy repolled(m_engine.get(), &HartHandler::hartRepoll);
    QSignalSpy repolledAscii(m_engine.get(), &HartHandler::hartRepoll_ascii);
    QSignalSpy arrow(m_engine.get(), &HartHandler::ArrowCursorAdjustAct);
    QSignalSpy info(m_engine.get(), &HartHandler::update_info_after_repoll);
    QSignalSpy current(m_engine.get(), &HartHandler::update_curent_after_repoll);
    QSignalSpy infoTag(m_engine.get(), &HartHandler::InfoRightResetTag);
    QSignalSpy paramLeft(m_engine.get(), &HartHandler::hartReadParam);
    QSignalSpy paramRight(m_engine.get(), &HartHandler::hartReadParamRight);
    const int before = summaries().size();
    m_engine->onRePollDevAction(address, false);
    runStep();
    QTRY_COMPARE_WITH_TIMEOUT(summaries().size(), before + 1, 10000);
    const Summary s = Summary::parse(summaries().last());
    QCOMPARE(s.found, 1);
    QCOMPARE(s.address, address);
    QVERIFY(s.padded);
    QCOMPARE(s.id, id);
    // The range of command 15, its unit named by the units list.
    QCOMPARE(s.lower, 0.0);
    QCOMPARE(s.upper, 100.0);
    QCOMPARE(s.unit, QString::fromUtf8("кПа").toUtf8());
    if (!model.isEmpty())
        QCOMPARE(s.model, model.left(29));
    if (!asciiIdentity) {
        // Type bytes, revisions, id bytes, low id byte.
        const QList<QVariant> a = repolled.first();
        QCOMPARE(a.at(2).value<uchar>(), uchar(7));
        // The PR 5337's serial number 12345678 is 00 BC 61 4E.
        const bool serial = address == 3;
        QCOMPARE(a.at(7).value<uchar>(), uchar(serial ? 0xBC : 0x01));
        QCOMPARE(a.at(8).value<uchar>(), uchar(serial ? 0x61 : address));
        QCOMPARE(a.at(9).value<uchar>(), uchar(serial ? 0x4E : 0));
    }
    QCOMPARE(arrow.count(), 1);
    QCOMPARE(info.count(), 1);
    QCOMPARE(current.count(), 1);
    // The info page's read-back runs once, in this (the engine's own) thread.
    QTRY_COMPARE_WITH_TIMEOUT(infoTag.count(), 1, 10000);
    QCOMPARE(infoTag.first().at(0).toInt(), address);
    // So does the parameter page's, with the range just read.
    QTRY_COMPARE_WITH_TIMEOUT(paramRight.count(), 1, 10000);
    QCOMPARE(paramLeft.count(), 1);
    QCOMPARE(paramLeft.first().at(1).toDouble(), 100.0);
    // The identity went out from the re-poll itself and again from that read-back.
    QCOMPARE(repolled.count(), asciiIdentity ? 0 : 2);
    QCOMPARE(repolledAscii.count(), asciiIdentity ? 2 : 0);
    QVERIFY(!m_engine->linkSettings()->repollRequest.load());
    // Back to short frames without messages for the next search step.
    QCOMPARE(m_engine->linkSettings()->longAddress.load(), 0);
    QCOMPARE(m_exits, QList<int>{});
}

void TestHandlerSearch::unansweredRepollBlanksThePages()
{
    QSignalSpy menus(m_engine.get(), &HartHandler::signalOpenMenu);
    QSignalSpy repolled(m_engine.get(), &HartHandler::hartRepoll);
    QSignalSpy tag(m_engine.get(), &HartHandler::InfoRightResetTag);
    QSignalSpy param(m_engine.get(), &HartHandler::hartReadParam);
    QSignalSpy right(m_engine.get(), &HartHandler::hartReadParamRight);
    const int before = summaries().size();
    m_engine->onRePollDevAction(20, false);
    m_engine->flag_ReadPVAndExit = 1;
    expectNoAnswer();
    runStep();
    QTRY_COMPARE_WITH_TIMEOUT(summaries().size(), before + 1, 10000);
    const Summary s = Summary::parse(summaries().last());
    QCOMPARE(s.found, 0);
    QCOMPARE(s.address, 20);
    QCOMPARE(s.lower, 0.0);
    QCOMPARE(s.upper, 0.0);
    QCOMPARE(s.unit, QString::fromUtf8("мА").toUtf8());
    QCOMPARE(s.id, QByteArray());
    QCOMPARE(s.model, QByteArray());
    QVERIFY(s.padded);
    QCOMPARE(menus.count(), 2);
    QCOMPARE(menus.at(0).at(0).toInt(), 12);
    QCOMPARE(menus.at(1).at(0).toInt(), 9);
    QCOMPARE(repolled.count(), 1);
    QCOMPARE(repolled.first().last().toFloat(), 0.0f);
    QCOMPARE(tag.count(), 1);
    QCOMPARE(tag.first().at(0).toInt(), 20);
    QCOMPARE(tag.first().at(1).value<uchar>(), uchar(0x20));
    QCOMPARE(param.count(), 1);
    QVERIFY(std::isnan(param.first().at(0).toDouble()));
    QCOMPARE(param.first().at(4).value<uchar>(), uchar(250));
    QCOMPARE(right.count(), 1);
    QCOMPARE(right.first().size(), 35);
    QCOMPARE(right.first().at(6).value<uchar>(), uchar(24));
    QCOMPARE(right.first().at(34).value<uchar>(), uchar(3));
    QVERIFY(m_engine->linkSettings()->searchStopped.load());
    QVERIFY(!m_engine->linkSettings()->repollRequest.load());
    QCOMPARE(int(m_engine->flag_ReadPVReady), 1);
    QVERIFY(std::isnan(float(m_engine->record()->lowerRangeValue)));
    QCOMPARE(int(m_engine->record()->expandedDeviceType[0]), 0);
}

// Another device chosen while a re-poll is on its way (the GUI thread's slot runs
// between the re-poll's command 0 and its end) is re-polled by the next step: the
// running re-poll does not swallow the new request.
void TestHandlerSearch::deviceChosenDuringRepollIsReadNext_data()
{
    QTest::addColumn<int>("first");
    QTest::newRow("answered re-poll of an EJX") << 8;
    // Its read lays its sensor code and type into the record after the choice.
    QTest::newRow("answered re-poll of a PR 5337") << 3;
    QTest::newRow("unanswered re-poll") << 20;
}

void TestHandlerSearch::deviceChosenDuringRepollIsReadNext()
{
    QFETCH(int, first);
    constexpr int second = 2;
    std::atomic<bool> chosen{false};
    const QMetaObject::Connection hook = connect(
        m_engine.get(), &HartHandler::hartCommandHandled, this,
        [this, &chosen](int commandId, bool) {
            if (commandId != 0 || chosen.exchange(true))
                return;
            QMetaObject::invokeMethod(
                m_engine.get(), [this] { m_engine->onRePollDevAction(second, false); },
                Qt::BlockingQueuedConnection);
        },
        Qt::DirectConnection);
    const int before = summaries().size();
    m_engine->onRePollDevAction(first, false);
    if (first > 16)
        expectNoAnswer();
    runStep();
    disconnect(hook);
    QVERIFY(chosen.load());
    QTRY_COMPARE_WITH_TIMEOUT(summaries().size(), before + 1, 10000);
    QCOMPARE(Summary::parse(summaries().last()).address, first);
    QVERIFY(m_engine->linkSettings()->repollRequest.load());
    QCOMPARE(m_engine->linkSettings()->chosenAddress.load(), second);

    Timing::setScale(kScale);
    Timing::setLinkFloor(1000);
    runStep();
    QTRY_COMPARE_WITH_TIMEOUT(summaries().size(), before + 2, 10000);
    const Summary s = Summary::parse(summaries().last());
    QCOMPARE(s.found, 1);
    QCOMPARE(s.address, second);
    QCOMPARE(s.id, QByteArray("258"));
    QVERIFY(!m_engine->linkSettings()->repollRequest.load());
    QMutexLocker lock(m_engine->recordMutex());
    QCOMPARE(int(m_engine->record()->pollingAddressInt), second);
    QCOMPARE(m_engine->record()->expandedType(), 0xE412);
    // The second device reads no sensor code: none is left from the first one.
    QCOMPARE(int(m_engine->record()->sensorCode), 252);
    QCOMPARE(int(m_engine->record()->sensorType), 24);
    QCOMPARE(int(m_engine->record()->sensorClass), 11);
}

void TestHandlerSearch::exitModes_data()
{
    QTest::addColumn<bool>("repoll");
    QTest::addColumn<bool>("exitOption");
    QTest::addColumn<bool>("searchAndExit");
    QTest::addColumn<int>("found");
    QTest::addColumn<QList<int>>("exits");
    QTest::newRow("re-poll with the exit option") << true << true << false << 1 << QList<int>{0};
    QTest::newRow("search and exit without a chosen device") << false << false << true << 0 << QList<int>{0};
    QTest::newRow("search and exit after a re-poll") << true << false << true << 1 << QList<int>{0};
    QTest::newRow("exit option left set on an idle pass") << false << true << false << 0 << QList<int>{0};
}

void TestHandlerSearch::exitModes()
{
    QFETCH(bool, repoll);
    QFETCH(bool, exitOption);
    QFETCH(bool, searchAndExit);
    QFETCH(int, found);
    QFETCH(QList<int>, exits);
    const int before = summaries().size();
    if (repoll && !searchAndExit)
        m_engine->onRePollDevAction(1, exitOption);
    else
        m_engine->linkSettings()->exitOption = exitOption;
    if (searchAndExit) {
        // As the program's shell does: the request starts the search; one sweep, then
        // the search is stopped.
        m_engine->SearchAndExit(true);
        m_engine->PuskStopSearchLockAction();
        runStep();
        QCOMPARE(summaries().size(), before);
        m_engine->PuskStopSearchLockAction();
        if (repoll)
            m_engine->onRePollDevAction(1, exitOption);
    }
    runStep();
    QTRY_COMPARE_WITH_TIMEOUT(summaries().size(), before + 1, 10000);
    QCOMPARE(Summary::parse(summaries().last()).found, found);
    QMutexLocker lock(&m_mutex);
    QCOMPARE(m_exits, exits);
    QVERIFY(!m_engine->loopRunning.load());
    QCOMPARE(int(m_engine->flag_SearchAndExit), 0);
}

// A worker pass that falls between the search-and-exit request and the start of the
// search finds the search still stopped: it must neither report nor end the program.
void TestHandlerSearch::searchAndExitWaitsForTheSweep()
{
    const int before = summaries().size();
    bool gapRun = false;
    connect(m_engine.get(), &HartHandler::startSearch, this, [&] {
        runStep();
        gapRun = true;
        m_engine->PuskStopSearchLockAction();
    });
    m_engine->SearchAndExit(true);
    QVERIFY(gapRun);
    QVERIFY(!m_engine->linkSettings()->searchStopped.load());
    {
        QMutexLocker lock(&m_mutex);
        QVERIFY(m_exits.isEmpty());
        QVERIFY(m_found.isEmpty());
    }
    QCOMPARE(summaries().size(), before);
    QVERIFY(m_engine->loopRunning.load());

    runStep();
    {
        QMutexLocker lock(&m_mutex);
        QCOMPARE(m_found.size(), 17);
        QVERIFY(m_exits.isEmpty());
    }
    QCOMPARE(summaries().size(), before);

    // The search ends without a chosen device: the no-device summary, then the exit.
    m_engine->PuskStopSearchLockAction();
    runStep();
    QTRY_COMPARE_WITH_TIMEOUT(summaries().size(), before + 1, 10000);
    QCOMPARE(Summary::parse(summaries().last()).found, 0);
    QMutexLocker lock(&m_mutex);
    QCOMPARE(m_exits, QList<int>{0});
    QVERIFY(!m_engine->loopRunning.load());
    QCOMPARE(int(m_engine->flag_SearchAndExit), 0);
}

// The read-out of a re-poll, command by command after the re-poll's command 0; the
// simulated devices refuse the family commands they lack, which stops nothing.
void TestHandlerSearch::readAllRequests_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("readPvOnly");
    QTest::addColumn<QStringList>("requests");
    QTest::newRow("generic HART 7") << 2 << false
                                    << QStringList{"13", "15",         "14",    "12",    "20", "1",
                                                   "50", "9 00010203", "80 00", "81 00", "128"};
    QTest::newRow("generic HART 5") << 7 << false << QStringList{"13", "15",         "14",    "12",   "1",
                                                                 "50", "3 00010203", "80 00", "81 00"};
    QTest::newRow("read-PV mode") << 2 << true << QStringList{"15", "1", "50", "9 00010203"};
    QTest::newRow("PR 5337") << 3 << false
                             << QStringList{"13",     "15",        "148",   "14",         "12",
                                            "20",     "1",         "50",    "9 00010203", "31 040100",
                                            "142 00", "31 040200", "80 00", "81 00",      "146 00"};
    // Devices of these two families report their makers' codes: the output kind is read
    // with the family's own command (PR 5337) or taken without asking (EJX).
    // Its third model number reads the dynamic variables with command 3, whatever the
    // revision, and takes the assignments without asking.
    QTest::newRow("EJX") << 8 << false
                         << QStringList{"13",     "15",     "177",        "178",    "14",     "12",
                                        "20",     "1",      "3 00010203", "168 00", "135 00", "173 00",
                                        "169 00", "130 00", "183 00",     "146 00"};
}

void TestHandlerSearch::readAllRequests()
{
    QFETCH(int, address);
    QFETCH(bool, readPvOnly);
    QFETCH(QStringList, requests);
    m_engine->onRePollDevAction(address, false);
    m_engine->flag_ReadPVAndExit = readPvOnly ? 1 : 0;
    const int before = m_sim->requests().size();
    runStep();
    const QStringList sent = requestsFrom(before);
    QVERIFY2(!sent.isEmpty() && sent.first() == QLatin1String("0"), qPrintable(sent.join(QLatin1Char(','))));
    QCOMPARE(sent.mid(1).join(QLatin1Char(',')), requests.join(QLatin1Char(',')));
    QCOMPARE(int(m_engine->flag_ReadPVReady), readPvOnly ? 1 : 0);
}

void TestHandlerSearch::pollingAddressWriteGoesToTheChosenDevice()
{
    HartHandler &e = *m_engine;
    // A sweep leaves the identity of the device at 16 in the record.
    e.linkSettings()->searchStopped = false;
    runStep();
    QCOMPARE(int(e.record()->deviceId[2]), 0x10);
    e.linkSettings()->searchStopped = true;
    e.linkSettings()->chosenAddress = 9;
    e.ZaAction(20);
    int before = m_sim->requests().size();
    std::atomic<bool> done{false};
    auto runWrite = [&] {
        done = false;
        std::thread worker([&] {
            e.runAction(4);
            done = true;
        });
        TestSupport::waitFor([&] { return done.load(); }, 30000);
        worker.join();
    };
    runWrite();
    QStringList lines = m_sim->requests().mid(before);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).contains(QStringLiteral("short addr=89 cmd=0 ")), qPrintable(lines.at(0)));
    // The unique address of the device at 9; the sweep read no loop-current mode (command
    // 7), so the address goes alone and the device sets its mode by its own rule.
    QVERIFY2(lines.at(1).contains(QStringLiteral("long addr=a419000109 cmd=6 data=14 ")) ||
                 lines.at(1).endsWith(QStringLiteral("long addr=a419000109 cmd=6 data=14")),
             qPrintable(lines.at(1)));
    QCOMPARE(int(e.record()->pollingAddress), 20);
    QCOMPARE(val(e.record()->pollingAddressInt), 20);
    QCOMPARE(e.linkSettings()->chosenAddress.load(), 20);
    QCOMPARE(e.linkSettings()->longAddress.load(), 0);
    // Back to 9: the device answers at its new address.
    e.ZaAction(9);
    before = m_sim->requests().size();
    runWrite();
    lines = m_sim->requests().mid(before);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).contains(QStringLiteral("short addr=94 cmd=0 ")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).contains(QStringLiteral("cmd=6 data=09 ")) ||
                 lines.at(1).endsWith(QStringLiteral("cmd=6 data=09")),
             qPrintable(lines.at(1)));
    QCOMPARE(e.linkSettings()->chosenAddress.load(), 9);
}

void TestHandlerSearch::informationWrite()
{
    HartHandler &e = *m_engine;
    e.onRePollDevAction(10, false);
    runStep();
    const int before = m_sim->requests().size();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        e.runAction(10);
        done = true;
    });
    TestSupport::waitFor([&] { return done.load(); }, 30000);
    worker.join();
    const QStringList sent = requestsFrom(before);
    QCOMPARE(sent.size(), 4);
    // The device's own texts go back: packed tag, descriptor and date, message, long
    // tag, preamble count.
    QCOMPARE(sent.at(0), QStringLiteral("18 4c93605011e0"
                                        "20149481324d54c0543d2820"
                                        "0e077c"));
    QCOMPARE(sent.at(1), QStringLiteral("17 4c935530150512018914c1201055890c5820820820820820"));
    QCOMPARE(sent.at(2), QStringLiteral("22 ") + QByteArray("SIMULATED LONG TAG").toHex() +
                             QString(28, QLatin1Char('0')));
    QCOMPARE(sent.at(3), QStringLiteral("59 05"));
    QCOMPARE(e.linkSettings()->longAddress.load(), 0);
}

// Another copy of the program holds the link's port: the start says so once, and the
// search sends nothing it could never get an answer to.
void TestHandlerSearch::heldPortIsSaid()
{
    m_engine.reset();
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress(QHostAddress::LocalHost), m_cfgPort));
    QStringList said;
    QMutex saidMutex;
    EngineReports::setErrorHandler([&](const QString &text) {
        QMutexLocker lock(&saidMutex);
        said << text;
    });
    m_engine.reset(new HartHandler);
    QVERIFY(!m_engine->link()->isBound());
    m_engine->linkSettings()->searchStopped = false;
    const int before = m_sim->requests().size();
    runStep();
    runStep();
    EngineReports::setErrorHandler([](const QString &) {});
    QCOMPARE(requestsFrom(before), QStringList());
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(QStringLiteral("Порт UDP %1 занят").arg(m_cfgPort)),
             qPrintable(said.first()));
    m_engine.reset();
}

QTEST_GUILESS_MAIN(TestHandlerSearch)
#include "tst_handler_search.moc"

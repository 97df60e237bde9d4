// The engine's transactions against a raw workstation peer of the test's own: a UDP
// socket on the workstation's side, served by a helper thread, that answers HART
// requests as the frame rules say and sends the calibrator's current reports (type 1)
// as often as it is told to.

#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartDeviceRecord.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "support/TestSupport.h"

#include <QtEndian>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace NavuHart;

namespace {

uchar xorOf(const QByteArray &bytes)
{
    uchar x = 0;
    for (char c : bytes)
        x ^= uchar(c);
    return x;
}

// A HART request frame taken apart by the data-link rules: preambles, delimiter
// (bit 7 long address, bits 2-0 the frame type), address, command, byte count, data,
// check byte over everything from the delimiter on.
struct ParsedRequest {
    bool valid = false;
    int preambles = 0;
    uchar delimiter = 0;
    QByteArray address;
    int command = -1;
    QByteArray data;
    int trailing = 0;

    static ParsedRequest parse(const QByteArray &bytes)
    {
        ParsedRequest r;
        int pos = 0;
        while (pos < bytes.size() && uchar(bytes.at(pos)) == 0xFF)
            ++pos;
        r.preambles = pos;
        if (pos >= bytes.size())
            return r;
        r.delimiter = uchar(bytes.at(pos));
        const int addressLength = (r.delimiter & 0x80) ? 5 : 1;
        const int countAt = pos + 1 + addressLength + 1;
        if (countAt >= bytes.size())
            return r;
        const int count = uchar(bytes.at(countAt));
        const int checkAt = countAt + 1 + count;
        if (checkAt >= bytes.size())
            return r;
        r.address = bytes.mid(pos + 1, addressLength);
        r.command = uchar(bytes.at(countAt - 1));
        r.data = bytes.mid(countAt + 1, count);
        if (uchar(bytes.at(checkAt)) != xorOf(bytes.mid(pos, checkAt - pos)))
            return r;
        const QByteArray rest = bytes.mid(checkAt + 1);
        r.trailing = rest.size();
        r.valid = (r.delimiter & 0x07) == 0x02 && rest.count('\xFF') == rest.size();
        return r;
    }
};

// The workstation's end of the link: answers every request for command 1 (PV 12.5 in
// unit 12) when told to, and sends a current report every `reportEveryUs` and right
// before and after each answer.
class WorkstationPeer {
public:
    ~WorkstationPeer() { stop(); }

    bool start(quint16 ownPort, quint16 configuratorPort, bool answer, int reportEveryUs)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (m_fd < 0)
            return false;
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_port = htons(ownPort);
        own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&own), sizeof own) != 0)
            return false;
        m_peer = own;
        m_peer.sin_port = htons(configuratorPort);
        m_answer = answer;
        m_reportEveryUs = reportEveryUs;
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int requestCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests.size();
    }
    QList<QByteArray> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QList<QByteArray> copy;
        for (const QByteArray &r : m_requests)
            copy.append(QByteArray(r.constData(), r.size()));
        return copy;
    }
    int reportsSent() const { return m_reports.load(); }
    // Milliseconds between the first two requests received.
    qint64 firstRequestGapMs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_requestTimes.size() < 2)
            return -1;
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_requestTimes.at(1) -
                                                                     m_requestTimes.at(0))
            .count();
    }

private:
    void sendDatagram(uchar type, const QByteArray &payload)
    {
        const QByteArray datagram = QByteArray(1, char(type)) + payload;
        ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), 0,
                 reinterpret_cast<sockaddr *>(&m_peer), sizeof m_peer);
    }

    void sendReport()
    {
        // Unit 39 (mA) and the current as a little-endian double.
        QByteArray payload(9, '\0');
        payload[0] = char(39);
        qToLittleEndian<double>(4.0 + 0.001 * (m_reports.load() % 1000), payload.data() + 1);
        sendDatagram(1, payload);
        ++m_reports;
    }

    // The device's answer to command 1 by the frame rules: acknowledge delimiter, the
    // request's address, the command, byte count, response code 0, status 0, unit 12
    // and 12.5 as a big-endian float, the check byte.
    static QByteArray answerTo(const ParsedRequest &request)
    {
        QByteArray frame;
        frame.append(char((request.delimiter & 0x80) ? 0x86 : 0x06));
        frame.append(request.address);
        frame.append(char(request.command));
        frame.append(char(7));
        frame.append(QByteArray::fromHex("00000c41480000"));
        frame.append(char(xorOf(frame)));
        return QByteArray(2, '\xFF') + frame;
    }

    void run()
    {
        using Clock = std::chrono::steady_clock;
        auto nextReport = Clock::now();
        char buffer[1024];
        while (!m_stop.load()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 1) > 0 && (p.revents & POLLIN)) {
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0,
                                             reinterpret_cast<sockaddr *>(&from), &fromLength);
                if (n > 0 && from.sin_port == m_peer.sin_port && uchar(buffer[0]) == 6) {
                    const QByteArray request(buffer + 1, int(n) - 1);
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_requests.append(request);
                        m_requestTimes.push_back(Clock::now());
                    }
                    const ParsedRequest parsed = ParsedRequest::parse(request);
                    if (m_answer && parsed.valid && parsed.command == 1) {
                        sendReport();
                        sendDatagram(7, answerTo(parsed));
                        sendReport();
                    }
                }
            }
            // Reports keep their pace also when a loaded machine wakes this thread late.
            for (int due = 0; m_reportEveryUs > 0 && Clock::now() >= nextReport && due < 100; ++due) {
                sendReport();
                nextReport += std::chrono::microseconds(m_reportEveryUs);
            }
            if (m_reportEveryUs > 0 && Clock::now() >= nextReport)
                nextReport = Clock::now();
        }
    }

    int m_fd = -1;
    sockaddr_in m_peer{};
    bool m_answer = false;
    int m_reportEveryUs = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_reports{0};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_requests;
    std::vector<std::chrono::steady_clock::time_point> m_requestTimes;
};

} // namespace

class TestLinkWorkstation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answersAmidCurrentReportsAreNeverMissed();
    void readPvWithoutDeviceAddressesTheBroadcastAsPrimaryMaster();
    void currentReportsDoNotKeepTheLinkFromSettling();

private:
    bool startPeer(bool answer, int reportEveryUs);
    // Runs `work` in a thread of its own while this thread serves the link end.
    void runWorker(const std::function<void()> &work, int timeoutMs = 120000);

    quint16 m_wsPort = 0, m_cfgPort = 0;
    std::unique_ptr<WorkstationPeer> m_peer;
    std::unique_ptr<HartHandler> m_engine;
};

void TestLinkWorkstation::initTestCase()
{
    EngineReports::setErrorHandler([](const QString &) {});
}

void TestLinkWorkstation::init()
{
    Timing::setScale(0.03);
    Timing::setLinkFloor(1000);
    m_wsPort = TestSupport::freeUdpPort();
    do
        m_cfgPort = TestSupport::freeUdpPort();
    while (m_cfgPort == m_wsPort);
    ExternalCommandHandler::setPorts(m_cfgPort, m_wsPort);
    m_engine.reset(new HartHandler);
    QVERIFY(m_engine->link()->isBound());
}

void TestLinkWorkstation::cleanup()
{
    m_peer.reset();
    m_engine.reset();
    Timing::setLinkFloor(1000);
}

bool TestLinkWorkstation::startPeer(bool answer, int reportEveryUs)
{
    m_peer.reset(new WorkstationPeer);
    return m_peer->start(m_wsPort, m_cfgPort, answer, reportEveryUs);
}

void TestLinkWorkstation::runWorker(const std::function<void()> &work, int timeoutMs)
{
    // A plain event loop, as the program runs: the link end answers at once.
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

// Reports arrive every millisecond, also right before and after each answer: every
// answer is taken by the attempt that asked for it, so each transaction sends exactly
// one request.
void TestLinkWorkstation::answersAmidCurrentReportsAreNeverMissed()
{
    QVERIFY(startPeer(true, 1000));
    m_engine->record()->setAddress(0);
    const int transactions = 3000;
    int done = 0;
    int failedAt = -1;
    int requestsAtFailure = 0;
    runWorker([&] {
        for (; done < transactions; ++done) {
            const bool ok = m_engine->transaction(1, m_engine->record(), QByteArray());
            const int requests = m_peer->requestCount();
            if (!ok || requests != done + 1) {
                failedAt = done;
                requestsAtFailure = requests;
                return;
            }
        }
    });
    QVERIFY2(failedAt < 0, qPrintable(QStringLiteral("transaction %1 made the peer see %2 requests")
                                          .arg(failedAt + 1)
                                          .arg(requestsAtFailure)));
    QCOMPARE(done, transactions);
    QCOMPARE(m_peer->requestCount(), transactions);
    QVERIFY(m_peer->reportsSent() > transactions);
    QCOMPARE(float(m_engine->record()->pvValue), 12.5f);
}

// Read-PV before any device was found: the long frame goes to the all-zero address,
// and its first address byte still carries the primary master's bit.
void TestLinkWorkstation::readPvWithoutDeviceAddressesTheBroadcastAsPrimaryMaster()
{
    QVERIFY(startPeer(false, 0));
    m_engine->linkSettings()->attempts = 1;
    Timing::setLinkFloor(50);
    m_engine->flag_ReadPVAndExit = 1;
    m_engine->flag_ReadPVReady = 1;
    runWorker([&] { m_engine->runPass(); });
    QVERIFY(TestSupport::waitFor([&] { return m_peer->requestCount() >= 1; }, 10000));
    const QList<QByteArray> requests = m_peer->requests();
    QCOMPARE(requests.size(), 1);
    const ParsedRequest r = ParsedRequest::parse(requests.first());
    QVERIFY2(r.valid, requests.first().toHex(' ').constData());
    QCOMPARE(r.preambles, 10);
    QCOMPARE(r.trailing, 2);
    QCOMPARE(int(r.delimiter), 0x82); // start of text, master to device, long address
    QCOMPARE(r.command, 1);
    QVERIFY(r.data.isEmpty());
    QCOMPARE(r.address.size(), 5);
    const uchar first = uchar(r.address.at(0));
    QVERIFY2(first & 0x80, qPrintable(QStringLiteral("first address byte %1").arg(first, 2, 16)));
    QCOMPARE(first & 0x40, 0); // not a burst frame
    QCOMPARE(first & 0x3F, 0); // the broadcast address: every identity bit zero
    QCOMPARE(r.address.mid(1), QByteArray(4, '\0'));
}

// After a time-out the next read of the same device waits until answers fell quiet
// for a whole answer wait; the current reports that keep coming meanwhile are no
// answers and do not make it wait longer (at most twice that wait).
void TestLinkWorkstation::currentReportsDoNotKeepTheLinkFromSettling()
{
    QVERIFY(startPeer(false, 1000));
    m_engine->record()->setAddress(0);
    m_engine->linkSettings()->attempts = 1;
    m_engine->linkSettings()->showTransferError = false;
    const int wait = 1500;
    Timing::setLinkFloor(wait); // the answer wait and the quiet wait
    runWorker([&] {
        m_engine->transaction(1, m_engine->record(), QByteArray());
        m_engine->transaction(1, m_engine->record(), QByteArray());
    });
    QCOMPARE(m_peer->requestCount(), 2);
    // Request, its wait, the quiet wait, the second request: two waits. A quiet wait that the
    // reports kept restarting would only end at its limit of two waits: three in all. Half a wait
    // between the two leaves room for a busy machine and still tells them apart.
    const qint64 gap = m_peer->firstRequestGapMs();
    QVERIFY2(gap >= 2 * wait - 50, qPrintable(QString::number(gap)));
    QVERIFY2(gap < 2 * wait + wait / 2, qPrintable(QString::number(gap)));
    QVERIFY(m_peer->reportsSent() > wait);
}

QTEST_GUILESS_MAIN(TestLinkWorkstation)
#include "tst_link_workstation.moc"

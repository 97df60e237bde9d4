// The master's line discipline against a slave of the test's own: late answers
// never land in another request, and a link that dies is closed at once.

#include "Source/Protocols/Modbus/JobMaster.h"
#include "Source/Protocols/Modbus/ModbusControl.h"
#include "framework/Timing.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// CRC of the Modbus serial line as the standard describes it (shift right,
// polynomial 0xA001, start 0xFFFF), low byte first on the wire.
QByteArray withCrc(const QByteArray &frame)
{
    quint16 crc = 0xFFFF;
    for (char c : frame) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return frame + char(crc & 0xFF) + char(crc >> 8);
}

quint16 be(const QByteArray &b, int at)
{
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

// A slave of unit 1 that serves function 03 with every holding register
// holding its own address. It works on one request at a time, like a device
// on a serial line: its first answer comes `lateMs` after the request, past the
// master's time-out; each later one `pauseMs` after the slave got to it.
class LateSlave {
public:
    // With `twice`, every answer goes out twice in one burst.
    LateSlave(int lateMs, int pauseMs, bool twice = false)
        : m_lateMs(lateMs), m_pauseMs(pauseMs), m_twice(twice)
    {
    }
    ~LateSlave() { stop(); }

    bool startRtu(const QString &path)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return false;
        termios tio{};
        if (tcgetattr(m_fd, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(m_fd, TCSANOW, &tio);
        }
        m_thread = std::thread([this] { loop(); });
        return true;
    }

    // Listens on a free loopback port for one master at a time.
    bool startTcp()
    {
        m_tcp = true;
        m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_listenFd < 0)
            return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(m_listenFd, 1) != 0 ||
            ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return false;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { loop(); });
        return true;
    }
    quint16 port() const { return m_port; }

    // Every request for the registers from `address` is answered `delayMs` after
    // it came; answers still go out in the order the requests came.
    void setSlowBlock(int address, int delayMs)
    {
        m_slowAddress = address;
        m_slowMs = delayMs;
    }

    // Closes the master's connection (TCP) as a restarting peer does.
    void closePeer() { m_closePeer.store(true); }

    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        m_fd = m_listenFd = -1;
    }

private:
    struct Pending {
        QByteArray frame;
        qint64 due;
    };

    // The answer to the request at the start of `in`, taken from it; empty while incomplete.
    QByteArray takeRequest(QByteArray *in, int *first = nullptr)
    {
        const int size = m_tcp ? 12 : 8;
        if (in->size() < size)
            return QByteArray();
        const QByteArray request = in->left(size);
        in->remove(0, size);
        const QByteArray pdu = m_tcp ? request.mid(7, 5) : request.mid(1, 5);
        if (quint8(pdu[0]) != 0x03 || (!m_tcp && withCrc(request.left(6)) != request))
            return QByteArray();
        const int start = be(pdu, 1), count = be(pdu, 3);
        if (first)
            *first = start;
        QByteArray answer;
        answer.append('\x03').append(char(2 * count));
        for (int k = 0; k < count; ++k)
            answer.append(char((start + k) >> 8)).append(char((start + k) & 0xFF));
        if (!m_tcp)
            return withCrc(QByteArray(1, '\x01') + answer);
        QByteArray mbap = request.left(4); // transaction and protocol as asked
        mbap.append(char(0)).append(char(answer.size() + 1)).append('\x01');
        return mbap + answer;
    }

    void loop()
    {
        QElapsedTimer clock;
        clock.start();
        QByteArray in;
        std::deque<Pending> queue;
        qint64 lastDue = 0;
        int served = 0;
        while (!m_stop.load()) {
            if (m_tcp && m_closePeer.exchange(false) && m_fd >= 0) {
                ::close(m_fd);
                m_fd = -1;
            }
            if (m_tcp && m_fd < 0) {
                pollfd l{m_listenFd, POLLIN, 0};
                if (::poll(&l, 1, 20) > 0) {
                    m_fd = ::accept(m_listenFd, nullptr, nullptr);
                    in.clear();
                    queue.clear();
                }
                continue;
            }
            const qint64 now = clock.elapsed();
            const int wait = queue.empty() ? 20 : int(qBound<qint64>(0, queue.front().due - now, 20));
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, wait) > 0 && (p.revents & POLLIN)) {
                char buf[512];
                const ssize_t got = ::read(m_fd, buf, sizeof buf);
                if (got > 0) {
                    in.append(buf, int(got));
                } else if (m_tcp && got == 0) {
                    ::close(m_fd);
                    m_fd = -1;
                    continue;
                }
            }
            for (;;) {
                int first = -1;
                const QByteArray answer = takeRequest(&in, &first);
                if (answer.isEmpty())
                    break;
                const qint64 t = clock.elapsed();
                qint64 due = served++ == 0 ? t + m_lateMs : qMax(t, lastDue) + m_pauseMs;
                if (first == m_slowAddress)
                    due = qMax(t + m_slowMs, lastDue);
                lastDue = due;
                queue.push_back({answer, due});
            }
            while (!queue.empty() && queue.front().due <= clock.elapsed()) {
                const QByteArray f =
                    m_twice ? queue.front().frame + queue.front().frame : queue.front().frame;
                const ssize_t n = ::write(m_fd, f.constData(), size_t(f.size()));
                Q_UNUSED(n)
                queue.pop_front();
            }
        }
    }

    const int m_lateMs;
    const int m_pauseMs;
    const bool m_twice;
    int m_slowAddress = -1;
    int m_slowMs = 0;
    bool m_tcp = false;
    int m_fd = -1;
    int m_listenFd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closePeer{false};
    std::thread m_thread;
};

} // namespace

class TestModbusLine : public QObject {
    Q_OBJECT

private:
    // The master's response time-out in real milliseconds.
    static int timeoutMs() { return int(Timing::linkUs(ModbusControl::LinkTimeoutUs) / 1000); }

    static void addTransports()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("tcp") << QStringLiteral("tcp");
        QTest::newRow("rtu") << QStringLiteral("rtu");
    }

    // The slave on the transport and a master with its link open to it.
    static bool connect(JobMaster &m, LateSlave &slave, TestSupport::PtyPair &pty, const QString &transport)
    {
        if (transport == QLatin1String("rtu")) {
            if (!pty.start() || !slave.startRtu(pty.second()))
                return false;
            m.setMode(1);
            ModbusRtuSettings rtu;
            rtu.portName = pty.first();
            m.setRtuSettings(rtu);
        } else {
            if (!slave.startTcp())
                return false;
            m.setMode(0);
            m.setTcpSettings({QStringLiteral("127.0.0.1"), slave.port()});
        }
        bool opened = false;
        return m.run([&] { opened = m.openConnection(true); }) && opened;
    }

private slots:
    void initTestCase() { Timing::setScale(0.1); }

    // The first answer comes half a time-out late; the retry's answer then comes
    // while the next block of the same size is asked for. Each block holds its
    // own registers.
    void lateAnswerNeverLandsInAnotherBlock_data() { addTransports(); }
    void lateAnswerNeverLandsInAnotherBlock()
    {
        QFETCH(QString, transport);
        LateSlave slave(timeoutMs() * 3 / 2, timeoutMs() / 5);
        TestSupport::PtyPair pty;
        JobMaster m;
        QVERIFY(connect(m, slave, pty, transport));
        RegisterBlock a(100, 10, RegisterBlock::Holding);
        RegisterBlock b(300, 10, RegisterBlock::Holding);
        bool okA = false, okB = false;
        QVERIFY(m.run([&] {
            okA = m.readRegistersGroup(&a);
            okB = m.readRegistersGroup(&b);
        }));
        // A retry may take the late answer to its own first attempt (the same
        // registers); over TCP, where that answer carries another transaction
        // id, the retry after it waits for the line to fall quiet.
        QVERIFY(okA);
        for (int k = 0; k < 10; ++k)
            QCOMPARE(int(a.data(k)), 100 + k);
        QVERIFY(okB);
        for (int k = 0; k < 10; ++k)
            QCOMPARE(int(b.data(k)), 300 + k);
        QVERIFY(!m.linkLost());
    }

    // A slave that answers every request for block A a little after the
    // time-out: over RTU, A's retry takes the late answer to A's first attempt,
    // and the answer to the retry comes later still. The next blocks wait for
    // the line to fall quiet and get their own registers.
    void retriedRequestLetsTheLineFallQuiet_data() { addTransports(); }
    void retriedRequestLetsTheLineFallQuiet()
    {
        QFETCH(QString, transport);
        LateSlave slave(0, 0);
        slave.setSlowBlock(100, timeoutMs() + 100);
        TestSupport::PtyPair pty;
        JobMaster m;
        QVERIFY(connect(m, slave, pty, transport));
        RegisterBlock a(100, 10, RegisterBlock::Holding);
        RegisterBlock b(300, 10, RegisterBlock::Holding);
        RegisterBlock c(500, 10, RegisterBlock::Holding);
        bool okA = false, okB = false, okC = false;
        QVERIFY(m.run([&] {
            okA = m.readRegistersGroup(&a);
            okB = m.readRegistersGroup(&b);
            okC = m.readRegistersGroup(&c);
        }));
        // Over TCP every answer to A carries an earlier attempt's transaction id:
        // A fails there, but never with another block's registers.
        if (transport == QLatin1String("rtu"))
            QVERIFY(okA);
        for (int k = 0; okA && k < 10; ++k)
            QCOMPARE(int(a.data(k)), 100 + k);
        QVERIFY(okB);
        QVERIFY(okC);
        for (int k = 0; k < 10; ++k) {
            QCOMPARE(int(b.data(k)), 300 + k);
            QCOMPARE(int(c.data(k)), 500 + k);
        }
        QVERIFY(!m.linkLost());
    }

    // An answer that came twice: the copy left on the line is flushed before
    // the next request, never taken as its answer.
    void repeatedAnswerIsFlushed_data() { addTransports(); }
    void repeatedAnswerIsFlushed()
    {
        QFETCH(QString, transport);
        LateSlave slave(0, 0, true);
        TestSupport::PtyPair pty;
        JobMaster m;
        QVERIFY(connect(m, slave, pty, transport));
        RegisterBlock a(100, 10, RegisterBlock::Holding);
        RegisterBlock b(300, 10, RegisterBlock::Holding);
        bool okA = false, okB = false;
        QVERIFY(m.run([&] {
            okA = m.readRegistersGroup(&a);
            okB = m.readRegistersGroup(&b);
        }));
        QVERIFY(okA);
        QVERIFY(okB);
        for (int k = 0; k < 10; ++k) {
            QCOMPARE(int(a.data(k)), 100 + k);
            QCOMPARE(int(b.data(k)), 300 + k);
        }
    }

    // A peer that closes the connection or a serial port that goes away ends the
    // link at once: no waiting out time-outs, the link closed and marked lost.
    void deadLinkIsClosed_data() { addTransports(); }
    void deadLinkIsClosed()
    {
        QFETCH(QString, transport);
        LateSlave slave(0, 0);
        TestSupport::PtyPair pty;
        JobMaster m;
        QVERIFY(connect(m, slave, pty, transport));
        RegisterBlock block(7, 3, RegisterBlock::Holding);
        bool ok = false;
        QVERIFY(m.run([&] { ok = m.readRegistersGroup(&block); }));
        QVERIFY(ok);
        if (transport == QLatin1String("rtu")) {
            pty.stop();
        } else {
            slave.closePeer();
            QTest::qWait(100); // the close reaches the master's socket
        }
        QElapsedTimer t;
        t.start();
        QVERIFY(m.run([&] { ok = m.readRegistersGroup(&block); }));
        QVERIFY(!ok);
        QVERIFY(m.linkLost());
        QVERIFY(!m.isOpen());
        // Well short of the four time-outs a silent peer costs.
        QVERIFY2(t.elapsed() < 2 * timeoutMs(), qPrintable(QString::number(t.elapsed())));
        QCOMPARE(m.lastResult(), int(ModbusControl::resultError));
        // The next open starts afresh.
        if (transport == QLatin1String("tcp")) {
            bool opened = false;
            QVERIFY(m.run([&] { opened = m.openConnection(true) && m.readRegistersGroup(&block); }));
            QVERIFY(opened);
            QVERIFY(!m.linkLost());
        }
    }
};

QTEST_GUILESS_MAIN(TestModbusLine)
#include "tst_ModbusLine.moc"

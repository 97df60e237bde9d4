// The calibrator simulator checked with raw frames built here from the Modbus
// rules, independently of the master.

#include "Source/Protocols/Modbus/NavuSimProcess.h"
#include "framework/Timing.h"
#include "support/TestSupport.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

quint16 be(const QByteArray &b, int at)
{
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

// Reference CRC of the Modbus serial line, written from the standard's
// description (shift right, polynomial 0xA001, start 0xFFFF).
quint16 referenceCrc(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x0001) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray withCrc(const QByteArray &frame)
{
    const quint16 crc = referenceCrc(frame);
    return frame + char(crc & 0xFF) + char(crc >> 8);
}

double doubleOf(const QByteArray &pdu, int firstRegisterAt)
{
    quint64 bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = (bits << 16) | be(pdu, firstRegisterAt + 2 * k);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// A HART request frame: five preambles, the frame and its check byte, the XOR of
// every byte from the delimiter on.
QByteArray hartRequest(quint8 delimiter, const QByteArray &address, quint8 command)
{
    QByteArray frame;
    frame.append(char(delimiter)).append(address).append(char(command)).append('\0');
    quint8 check = 0;
    for (char c : frame)
        check ^= quint8(c);
    return QByteArray(5, char(0xFF)) + frame + char(check);
}

// A slave's answer read by the HART frame rules: preambles, an acknowledge
// delimiter (0x06 short, 0x86 long address), the address, the command, the byte
// count, the response code and device status, the data and the check byte.
struct HartAnswer {
    QString fault; // empty when the frame keeps the rules
    QByteArray address;
    int command = -1;
    int code = -1;
    QByteArray data;
};

HartAnswer readHartAnswer(const QByteArray &bytes)
{
    HartAnswer a;
    int i = 0;
    while (i < bytes.size() && quint8(bytes[i]) == 0xFF)
        ++i;
    if (i < 2 || i >= bytes.size()) {
        a.fault = QStringLiteral("preambles");
        return a;
    }
    const int start = i;
    const quint8 delimiter = quint8(bytes[i]);
    if (delimiter != 0x06 && delimiter != 0x86) {
        a.fault = QStringLiteral("delimiter %1").arg(delimiter, 2, 16);
        return a;
    }
    const int addressLength = delimiter & 0x80 ? 5 : 1;
    if (bytes.size() < start + 1 + addressLength + 2 + 2 + 1) {
        a.fault = QStringLiteral("short frame");
        return a;
    }
    a.address = bytes.mid(start + 1, addressLength);
    i = start + 1 + addressLength;
    a.command = quint8(bytes[i]);
    const int count = quint8(bytes[i + 1]);
    if (count < 2 || bytes.size() != i + 2 + count + 1) {
        a.fault = QStringLiteral("byte count %1 in %2 bytes").arg(count).arg(bytes.size());
        return a;
    }
    a.code = quint8(bytes[i + 2]);
    a.data = bytes.mid(i + 4, count - 2);
    quint8 check = 0;
    for (int k = start; k < i + 2 + count; ++k)
        check ^= quint8(bytes[k]);
    if (check != quint8(bytes.back()))
        a.fault = QStringLiteral("check byte");
    return a;
}

} // namespace

class TestNavuSim : public QObject {
    Q_OBJECT

private:
    NavuSimProcess m_sim;
    TestSupport::PtyPair m_pty;
    QTemporaryDir m_archive;
    quint16 m_port = 0;
    int m_fd = -1;
    QTcpSocket m_socket;
    quint16 m_transaction = 0;
    // How long a command keeps the simulator busy and a HART answer takes,
    // before scaling: long enough that the state before can be seen.
    static constexpr int BusyMs = 2000;
    static constexpr int HartMs = 2000;

    // One Modbus TCP transaction; the response PDU, empty on no answer.
    QByteArray tcp(const QByteArray &pdu, int waitMs = TestSupport::loadedMs(5000))
    {
        const quint16 tid = ++m_transaction;
        QByteArray frame;
        frame.append(char(tid >> 8)).append(char(tid & 0xFF)).append('\0').append('\0');
        frame.append(char((pdu.size() + 1) >> 8)).append(char((pdu.size() + 1) & 0xFF)).append('\x01');
        m_socket.write(frame + pdu);
        m_socket.flush();
        QByteArray in;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < waitMs) {
            // A whole frame, or a header that is none: nothing more to wait for.
            if (in.size() >= 7 && (in.size() >= 6 + be(in, 4) || be(in, 0) != tid || be(in, 2) != 0))
                break;
            m_socket.waitForReadyRead(20);
            in.append(m_socket.readAll());
        }
        if (in.size() < 7)
            return QByteArray();
        if (be(in, 0) != tid || be(in, 2) != 0 || quint8(in[6]) != 1)
            return QByteArray("bad header");
        return in.mid(7, be(in, 4) - 1);
    }

    QByteArray readH(int address, int count)
    {
        QByteArray pdu = hex("03");
        pdu.append(char(address >> 8)).append(char(address & 0xFF)).append('\0').append(char(count));
        return tcp(pdu);
    }
    QByteArray readI(int address, int count)
    {
        QByteArray pdu = hex("04");
        pdu.append(char(address >> 8)).append(char(address & 0xFF)).append('\0').append(char(count));
        return tcp(pdu);
    }
    bool writeH(int address, const QVector<quint16> &values)
    {
        QByteArray pdu = hex("10");
        pdu.append(char(address >> 8)).append(char(address & 0xFF)).append('\0').append(char(values.size()));
        pdu.append(char(2 * values.size()));
        for (quint16 v : values)
            pdu.append(char(v >> 8)).append(char(v & 0xFF));
        const QByteArray r = tcp(pdu);
        return r.size() == 5 && quint8(r[0]) == 0x10 && be(r, 3) == values.size();
    }
    quint16 regH(int address) { return be(readH(address, 1), 2); }

    // One RTU exchange: the answer once it is complete (its length known from
    // its function code), or what arrived within waitMs.
    QByteArray rtu(const QByteArray &frame, int waitMs = TestSupport::loadedMs(5000))
    {
        tcflush(m_fd, TCIOFLUSH);
        const ssize_t n = ::write(m_fd, frame.constData(), size_t(frame.size()));
        if (n != frame.size())
            return QByteArray();
        auto complete = [](const QByteArray &in) {
            if (in.size() < 3)
                return false;
            const int fn = quint8(in[1]);
            const int length = (fn & 0x80) ? 5 : (fn == 0x03 || fn == 0x04) ? 5 + quint8(in[2]) : 8;
            return in.size() >= length;
        };
        QByteArray in;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < waitMs && !complete(in)) {
            char buf[300];
            const ssize_t got = ::read(m_fd, buf, sizeof buf);
            if (got > 0)
                in.append(buf, int(got));
            else
                QThread::msleep(2);
        }
        return in;
    }

    // Nothing comes back within a while.
    QByteArray rtuUnanswered(const QByteArray &frame) { return rtu(frame, 300); }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.1);
        QVERIFY(m_pty.start());
        m_fd = ::open(m_pty.first().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(m_fd >= 0);
        termios tio{};
        QCOMPARE(tcgetattr(m_fd, &tio), 0);
        cfmakeraw(&tio);
        tcsetattr(m_fd, TCSANOW, &tio);
        QVERIFY(m_archive.isValid());
        QFile first(m_archive.filePath(QStringLiteral("17")));
        QVERIFY(first.open(QIODevice::WriteOnly));
        for (int i = 0; i < 300; ++i)
            first.putChar(char(i & 0xFF));
        first.close();
        QFile second(m_archive.filePath(QStringLiteral("18")));
        QVERIFY(second.open(QIODevice::WriteOnly));
        second.close();
        QVERIFY(m_sim.start({"--tcp", "0", "--rtu", m_pty.second(), "--archive-dir", m_archive.path(),
                             "--busy-ms", QString::number(BusyMs), "--hart-ms", QString::number(HartMs),
                             "--hart-device", "0:7:E4D5:010203", "--hart-device", "5:5:2611:00ABCD"}));
        m_port = m_sim.port();
        QVERIFY(m_port != 0);
        m_socket.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(m_socket.waitForConnected(10000));
    }

    void cleanupTestCase()
    {
        m_socket.abort();
        m_sim.stop();
        if (m_fd >= 0)
            ::close(m_fd);
        m_pty.stop();
    }

    void init() { QVERIFY(m_sim.control(QStringLiteral("clear"))); }

    // The frame of the Modbus serial-line guide: read 10 holding registers from 0.
    void rtuPublishedRequest()
    {
        QCOMPARE(withCrc(hex("01030000000A")), hex("01030000000AC5CD"));
        QVERIFY(m_sim.control(QStringLiteral("set H 2 0x1234 0xABCD")));
        const int mark = m_sim.mark();
        const QByteArray reply = rtu(hex("01030000000AC5CD"));
        QCOMPARE(reply.size(), 3 + 20 + 2);
        QCOMPARE(reply.left(3), hex("010314"));
        QCOMPARE(reply.mid(3 + 4, 4), hex("1234ABCD"));
        QCOMPARE(reply.right(2), withCrc(reply.left(reply.size() - 2)).right(2));
        QCOMPARE(m_sim.logSince(mark), QStringList({"3 0 10 ok"}));
    }

    void rtuRejectsBadFrames()
    {
        int mark = m_sim.mark();
        QCOMPARE(rtuUnanswered(hex("01030000000AC5CE")), QByteArray());      // damaged CRC
        QCOMPARE(rtuUnanswered(withCrc(hex("02030000000A"))), QByteArray()); // another unit
        QCOMPARE(m_sim.logSince(mark), QStringList({"- - - bad-crc", "- - - other-unit:2"}));
        // The line recovers for the next good frame; an unknown function gets exception 01.
        QCOMPARE(rtu(withCrc(hex("010400010001"))), withCrc(hex("010402004E")));
        QCOMPARE(rtu(withCrc(hex("0107"))), withCrc(hex("018701")));
    }

    void tcpFrames()
    {
        m_transaction = 0x1233;
        QByteArray pdu = readI(1, 9);
        QCOMPARE(pdu, hex("0412004E00410056005500"
                          "2D0037003700300030"));
        QCOMPARE(tcp(hex("2B0E0100")), hex("AB01"));         // unknown function
        QCOMPARE(tcp(hex("0300000000")), hex("8303"));       // zero registers
        QCOMPARE(tcp(hex("030000007E")), hex("8303"));       // 126 registers
        QCOMPARE(tcp(hex("10000000010300")), hex("9003"));   // byte count mismatch
        QCOMPARE(tcp(hex("04FFFF0002")), hex("8402"));       // past the last address
        QCOMPARE(tcp(hex("0600200102")), hex("0600200102")); // single write echoed
        QCOMPARE(regH(0x20), quint16(0x0102));
    }

    void faults()
    {
        QVERIFY(m_sim.control(QStringLiteral("exception 6 1")));
        QCOMPARE(readH(0, 1), hex("8306"));
        QVERIFY(m_sim.control(QStringLiteral("short 1 4")));
        QCOMPARE(readH(0, 2).size(), 6);        // function 04 only
        QCOMPARE(readI(1, 2), hex("0402004E")); // one register too few
        QVERIFY(m_sim.control(QStringLiteral("silence 1")));
        QCOMPARE(tcp(hex("0300000001"), 200), QByteArray());
        QVERIFY(m_sim.control(QStringLiteral("garbage 1")));
        QCOMPARE(tcp(hex("0300000001")), QByteArray("bad header")); // no frame at all
        QCOMPARE(readH(0, 1).size(), 4);                                 // one request only
        // A fault limited to one function and first register leaves every other request alone.
        QVERIFY(m_sim.control(QStringLiteral("exception 6 1 4 0")));
        QCOMPARE(readH(0, 1).size(), 4);    // another function
        QCOMPARE(readI(1, 1).size(), 4);    // another register
        QCOMPARE(readI(0, 1), hex("8406")); // the one it names
        QCOMPARE(readI(0, 1).size(), 4);    // taken once
        QVERIFY(!m_sim.control(QStringLiteral("silence 1 4 -2")));
        QVERIFY(m_sim.control(QStringLiteral("identity NAVU-7701")));
        QCOMPARE(readI(9, 1), hex("04020031"));
        QVERIFY(m_sim.control(QStringLiteral("identity NAVU-7700")));
        QVERIFY(!m_sim.control(QStringLiteral("busy sideways")));
        QVERIFY(!m_sim.control(QStringLiteral("frobnicate")));
    }

    void droppedConnection()
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(s.waitForConnected(10000));
        QVERIFY(m_sim.control(QStringLiteral("drop 1")));
        s.write(hex("000100000006010300000001"));
        QVERIFY(TestSupport::waitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }, TestSupport::loadedMs(2000)));
    }

    void commandsAndBusy_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("busy");
        QTest::addColumn<int>("busyAfter");
        QTest::addColumn<int>("mode");
        QTest::newRow("measurement") << 7 << "ok" << 0 << 5;
        QTest::newRow("reproduction") << 8 << "ok" << 0 << 6;
        QTest::newRow("HART") << 9 << "ok" << 0 << 7;
        QTest::newRow("verification") << 10 << "ok" << 0 << 8;
        QTest::newRow("calibration") << 4 << "ok" << 0 << 4;
        QTest::newRow("leave") << 3 << "ok" << 0 << 0;
        QTest::newRow("unknown command") << 99 << "ok" << 2 << -1;
        QTest::newRow("busy error") << 1 << "error" << 2 << -1;
        QTest::newRow("busy stuck") << 2 << "stuck" << 1 << -1;
        QTest::newRow("calibration operation in H435") << -1 << "ok" << 0 << -1;
    }
    void commandsAndBusy()
    {
        QFETCH(int, command);
        QFETCH(QString, busy);
        QFETCH(int, busyAfter);
        QFETCH(int, mode);
        QVERIFY(m_sim.control(QStringLiteral("busy ") + busy));
        QVERIFY(m_sim.control(QStringLiteral("set I 0 5")));
        QVERIFY(writeH(command < 0 ? 435 : 0, {quint16(qAbs(command))}));
        QCOMPARE(regH(1), quint16(1)); // busy right after the command
        if (busy == QLatin1String("stuck")) {
            QTest::qWait(Timing::ms(BusyMs) + 50);
            QCOMPARE(regH(1), quint16(1));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(regH(1), quint16(busyAfter), 10000);
        }
        QCOMPARE(int(be(readI(0, 1), 2)), mode < 0 ? 5 : mode);
    }

    void clockRunsAndCanBeSet()
    {
        // 2031-05-06 07:08:09.500 in the calibrator's packing.
        QVERIFY(writeH(13, {quint16(31 << 8 | 5), quint16(6 << 8 | 7), quint16(8 << 8 | 9), 500}));
        const QByteArray r = readH(13, 4);
        QCOMPARE(be(r, 2), quint16(31 << 8 | 5));
        QCOMPARE(be(r, 4), quint16(6 << 8 | 7));
        QCOMPARE(be(r, 6) >> 8, 8);
        const int second = be(r, 6) & 0xFF; // the clock runs on from 9.5 s
        QVERIFY2(second >= 9 && second <= 11, qPrintable(QString::number(second)));
    }

    void liveValuesChange()
    {
        const QByteArray a = readI(80, 57);
        const QByteArray b = readI(80, 57);
        QCOMPARE(a.size(), 2 + 114);
        QCOMPARE(be(a, 2), quint16(0x0005)); // channels 1 and 2 active
        QVERIFY(doubleOf(a, 2 + 2 * 2) != doubleOf(b, 2 + 2 * 2));
        QVERIFY(doubleOf(a, 2 + 2 * 12) != doubleOf(b, 2 + 2 * 12));
    }

    void externalSensorSelection()
    {
        QVERIFY(m_sim.control(QStringLiteral("set I 144 0x0305")));
        QVERIFY(writeH(1025, {2}));
        const QByteArray r = readI(144, 11);
        QCOMPARE(be(r, 2), quint16(0x0305));
        QCOMPARE(doubleOf(r, 2 + 2 * 2), 22.0);
        QCOMPARE(doubleOf(r, 2 + 2 * 7), 32.0);
    }

    void nameListSelector()
    {
        QVERIFY(m_sim.control(QStringLiteral("names2 кПа;МПа")));
        QCOMPARE(regH(1486), quint16(2));
        QVERIFY(writeH(1487, {1}));
        const QByteArray r = readH(1488, 4);
        QCOMPARE(r.mid(2), hex("9CD09FD0B0D00000")); // "М" "П" "а" low byte first, then the end
    }

    void thermocoupleWindows()
    {
        QVERIFY(writeH(1441, {1}));
        QVERIFY(writeH(1442, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 3}));
        QVERIFY(writeH(1459, {2}));
        QVERIFY(writeH(1460, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}));
        QVERIFY(writeH(1441, {0}));
        QCOMPARE(regH(1442), quint16(0));
        QCOMPARE(regH(1458), quint16(0));
        QVERIFY(writeH(1441, {1}));
        QCOMPARE(regH(1442), quint16(1));
        QCOMPARE(regH(1458), quint16(3));
        QVERIFY(writeH(1459, {2}));
        QCOMPARE(regH(1471), quint16(32));
        QVERIFY(writeH(1473, {4}));
        QVERIFY(writeH(1474, {7}));
        QVERIFY(writeH(1473, {0}));
        QCOMPARE(regH(1474), quint16(0));
        QVERIFY(writeH(1473, {4}));
        QCOMPARE(regH(1474), quint16(7));
    }

    // Writes a HART request as the workstation does: the frame two bytes a
    // register from H1536, low half first, then its length to H2048.
    bool writeHartRequest(const QByteArray &request)
    {
        QVector<quint16> regs;
        for (int b = 0; b < request.size(); b += 2) {
            const quint16 hi = b + 1 < request.size() ? quint8(request[b + 1]) : 0;
            regs.append(quint16(quint8(request[b]) | (hi << 8)));
        }
        return writeH(1536, regs) && writeH(2048, {quint16(request.size())});
    }
    // The answer bytes the modem gives: H1537 of them from H1538, low half first.
    QByteArray hartAnswerBytes()
    {
        const int length = regH(1537);
        const QByteArray r = readH(1538, qMax(1, (length + 1) / 2));
        QByteArray out;
        for (int k = 0; k < length; ++k) {
            const quint16 v = be(r, 2 + 2 * (k / 2));
            out.append(char(k % 2 ? v >> 8 : v & 0xFF));
        }
        return out;
    }

    // Requests relayed to the simulated field devices; the answer checked by the
    // frame rules and the command's data layout. Offsets name data bytes after
    // the response code and status.
    void hartRelay_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("dataSize");   // -1: no device answers
        QTest::addColumn<QString>("fields"); // "OFFSET:HEX ..."

        // Command 0: 254, expanded device type, ..., HART revision at 4, device id at 9.
        QTest::newRow("command 0, HART 7 at address 0")
            << hartRequest(0x02, hex("80"), 0) << 22 << "0:fe 1:e4d5 4:07 9:010203";
        QTest::newRow("command 0, HART 5 at address 5")
            << hartRequest(0x02, hex("85"), 0) << 12 << "0:fe 1:2611 4:05 9:00abcd";
        // Command 1 to the long address (type bits 5-0, type, id): PV unit kPa (12),
        // PV 12.5 as an IEEE float, most significant byte first.
        QTest::newRow("command 1, long address")
            << hartRequest(0x82, hex("a4d5010203"), 1) << 5 << "0:0c 1:41480000";
        QTest::newRow("no device at address 7") << hartRequest(0x02, hex("87"), 0) << -1 << "";
        QTest::newRow("long address of nobody") << hartRequest(0x82, hex("a4d5010204"), 1) << -1 << "";
    }
    void hartRelay()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, dataSize);
        QFETCH(QString, fields);
        QVERIFY(writeHartRequest(request));
        QCOMPARE(regH(1536), quint16(0)); // no answer yet
        QTRY_COMPARE_WITH_TIMEOUT(regH(1536), quint16(1), 10000);
        const QByteArray bytes = hartAnswerBytes();
        if (dataSize < 0) {
            QCOMPARE(regH(1537), quint16(0));
            return;
        }
        const HartAnswer a = readHartAnswer(bytes);
        QVERIFY2(a.fault.isEmpty(), qPrintable(a.fault + QStringLiteral(": ") + bytes.toHex()));
        const int at = 6; // five preambles and the delimiter
        QCOMPARE(a.address, request.mid(at, a.address.size()));
        QCOMPARE(a.command, quint8(request[at + a.address.size()]));
        QCOMPARE(a.code, 0);
        QCOMPARE(a.data.size(), dataSize);
        for (const QString &field : fields.split(QLatin1Char(' '))) {
            const int offset = field.section(QLatin1Char(':'), 0, 0).toInt();
            const QByteArray value = QByteArray::fromHex(field.section(QLatin1Char(':'), 1).toLatin1());
            QCOMPARE(a.data.mid(offset, value.size()).toHex(), value.toHex());
        }
    }

    // A new request clears the answer status and length at once; a silent modem
    // never reports an answer.
    void hartRequestClearsAnswer()
    {
        const QByteArray request = hartRequest(0x02, hex("80"), 0);
        QVERIFY(writeHartRequest(request));
        QTRY_COMPARE_WITH_TIMEOUT(regH(1536), quint16(1), 10000);
        QVERIFY(regH(1537) > 0);
        QVERIFY(writeHartRequest(request));
        const QByteArray status = readH(1536, 2);
        QCOMPARE(be(status, 2), quint16(0));
        QCOMPARE(be(status, 4), quint16(0));
        QTRY_COMPARE_WITH_TIMEOUT(regH(1536), quint16(1), 10000);

        QVERIFY(m_sim.control(QStringLiteral("hart silent")));
        QVERIFY(writeHartRequest(request));
        QTest::qWait(Timing::ms(HartMs) + 50);
        QCOMPARE(regH(1536), quint16(0));
        QCOMPARE(regH(1537), quint16(0));
    }

    void archiveWindow()
    {
        QVERIFY(writeH(0, {12}));
        QCOMPARE(readH(2304, 2).mid(2), hex("00020000")); // two files, lowest word first
        QVERIFY(writeH(2306, {0, 0}));
        QByteArray r = readH(2310, 5);
        QCOMPARE(r.mid(2, 4), hex("012C0000"));  // 300 bytes
        QCOMPARE(r.mid(6), hex("003100370000")); // "17", ended
        QVERIFY(writeH(2308, {250, 0}));
        r = readH(2336, 125);
        QCOMPARE(r.size(), 2 + 250);
        // Byte 2k in the low half of register k: 250, 251 -> 0xFBFA.
        QCOMPARE(be(r, 2), quint16(0xFBFA));
        QCOMPARE(be(r, 2 + 2 * 24), quint16(0x2B2A)); // bytes 298 (0x2A) and 299 (0x2B)
        QCOMPARE(be(r, 2 + 2 * 25), quint16(0));      // past the end
        QVERIFY(writeH(2306, {1, 0}));
        QCOMPARE(readH(2310, 2).mid(2), hex("00000000"));
    }

    // Any offset a master can write into H2308..2309 (lowest word first) serves
    // the window: bytes of the file where they exist, zeros elsewhere.
    void archiveWindowOffsets_data()
    {
        QTest::addColumn<quint16>("low");
        QTest::addColumn<quint16>("high");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("start") << quint16(0) << quint16(0) << qint64(0);
        QTest::newRow("last byte of the file") << quint16(299) << quint16(0) << qint64(299);
        QTest::newRow("odd offset") << quint16(5) << quint16(0) << qint64(5);
        QTest::newRow("largest offset") << quint16(0xFFFF) << quint16(0x7FFF) << qint64(0x7FFFFFFF);
        QTest::newRow("smallest offset") << quint16(0) << quint16(0x8000) << -qint64(0x80000000);
        QTest::newRow("minus one") << quint16(0xFFFF) << quint16(0xFFFF) << qint64(-1);
        QTest::newRow("just before the file") << quint16(0xFF00) << quint16(0xFFFF) << qint64(-256);
        QTest::newRow("beyond 65535") << quint16(0x0000) << quint16(0x0001) << qint64(65536);
    }
    void archiveWindowOffsets()
    {
        QFETCH(quint16, low);
        QFETCH(quint16, high);
        QFETCH(qint64, offset);
        QVERIFY(writeH(0, {12}));
        QVERIFY(writeH(2306, {0, 0})); // file "17": byte i is i & 0xFF, 300 bytes
        QVERIFY(writeH(2308, {low, high}));
        QVERIFY(m_sim.healthy());
        const QByteArray r = readH(2336, 125);
        QCOMPARE(r.size(), 2 + 250);
        auto byteAt = [](qint64 i) { return (i >= 0 && i < 300) ? quint16(i & 0xFF) : quint16(0); };
        for (int k = 0; k < 125; ++k) {
            const quint16 expected = quint16(byteAt(offset + 2 * k) | (byteAt(offset + 2 * k + 1) << 8));
            QCOMPARE(be(r, 2 + 2 * k), expected);
        }
        // The two words written one at a time with function 06 give the same window.
        QVERIFY(writeH(2306, {0, 0}));
        QCOMPARE(tcp(hex("060904") + char(low >> 8) + char(low & 0xFF)).size(), 5);
        QCOMPARE(tcp(hex("060905") + char(high >> 8) + char(high & 0xFF)).size(), 5);
        QCOMPARE(readH(2336, 125), r);
        QVERIFY(m_sim.healthy());
    }

    // Selector values of the thermocouple windows over the whole 16-bit range
    // keep one record each: an interval's points never land on another's.
    void thermocoupleSelectorRange_data()
    {
        QTest::addColumn<quint16>("interval");
        QTest::addColumn<quint16>("point");
        QTest::newRow("0x7FFF") << quint16(0x7FFF) << quint16(0x7FFF);
        QTest::newRow("0x8000") << quint16(0x8000) << quint16(0x8000);
        QTest::newRow("0xFFFF") << quint16(0xFFFF) << quint16(0xFFFF);
        QTest::newRow("0x8000, point 0") << quint16(0x8000) << quint16(0);
    }
    void thermocoupleSelectorRange()
    {
        QFETCH(quint16, interval);
        QFETCH(quint16, point);
        const quint16 other = quint16(interval ^ 0x8000); // same low bits, other sign
        QVERIFY(writeH(1441, {interval}));
        QVERIFY(writeH(1442, {interval}));
        QVERIFY(writeH(1459, {point}));
        QVERIFY(writeH(1460, {0xA1, point}));
        QVERIFY(writeH(1441, {other}));
        QVERIFY(writeH(1459, {point}));
        QVERIFY(writeH(1460, {0xB2, point}));
        QVERIFY(m_sim.healthy());
        QVERIFY(writeH(1441, {interval}));
        QCOMPARE(regH(1442), interval);
        QVERIFY(writeH(1459, {point}));
        QCOMPARE(regH(1460), quint16(0xA1));
        QCOMPARE(regH(1461), point);
        QVERIFY(writeH(1441, {other}));
        QVERIFY(writeH(1459, {point}));
        QCOMPARE(regH(1460), quint16(0xB2));
        QVERIFY(writeH(1473, {interval}));
        QVERIFY(writeH(1474, {0xC3}));
        QVERIFY(writeH(1473, {other}));
        QVERIFY(writeH(1474, {0xD4}));
        QVERIFY(writeH(1473, {interval}));
        QCOMPARE(regH(1474), quint16(0xC3));
        QVERIFY(writeH(1473, {other}));
        QCOMPARE(regH(1474), quint16(0xD4));
        QVERIFY(m_sim.healthy());
    }

    // The answers to the frames before a malformed header still arrive; the
    // connection then closes, and nothing after the bad header is served.
    void malformedHeaderInTheSameSegment_data()
    {
        QTest::addColumn<QByteArray>("segment");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray read = hex("000700000006010400010001"); // I1, transaction 7
        const QByteArray badProtocol = hex("000800010006010400010001");
        const QByteArray badLength = hex("000900000101010400010001");
        QTest::newRow("valid, then another protocol") << read + badProtocol
                                                      << hex("00070000000501"
                                                             "0402004E");
        QTest::newRow("valid, then a length past 254") << read + badLength
                                                       << hex("00070000000501"
                                                              "0402004E");
        QTest::newRow("valid twice, then garbage") << read + read + QByteArray(8, '\xFF')
                                                   << hex("00070000000501"
                                                          "0402004E"
                                                          "00070000000501"
                                                          "0402004E");
        QTest::newRow("garbage first") << badProtocol + read << QByteArray();
    }
    void malformedHeaderInTheSameSegment()
    {
        QFETCH(QByteArray, segment);
        QFETCH(QByteArray, answer);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(s.waitForConnected(10000));
        const int mark = m_sim.mark();
        QCOMPARE(s.write(segment), qint64(segment.size())); // one write: one segment on the loopback
        QVERIFY(s.flush() || s.bytesToWrite() == 0);
        QByteArray in;
        QVERIFY(TestSupport::waitFor(
            [&] {
                in.append(s.readAll());
                return s.state() == QAbstractSocket::UnconnectedState;
            },
            5000));
        in.append(s.readAll());
        QCOMPARE(in, answer);
        QCOMPARE(m_sim.logSince(mark).last(), QStringLiteral("- - - bad-frame"));
        QVERIFY(m_sim.healthy());
    }

    // Every value a master can write, anywhere in the holding table, is taken;
    // the registers with a behaviour behind them are then read and written again.
    // Last: it leaves the register map scrambled.
    void extremeValuesEverywhere_data()
    {
        QTest::addColumn<quint16>("value");
        for (quint16 v : {quint16(0x0000), quint16(0x7FFF), quint16(0x8000), quint16(0xFFFF)})
            QTest::newRow(qPrintable(QStringLiteral("0x%1").arg(v, 4, 16, QLatin1Char('0')))) << v;
    }
    void extremeValuesEverywhere()
    {
        QFETCH(quint16, value);
        for (int first = 0; first < 65536; first += 123) {
            const int count = qMin(123, 65536 - first);
            if (!writeH(first, QVector<quint16>(count, value)))
                QFAIL(qPrintable(QStringLiteral("write of %1 registers at %2").arg(count).arg(first)));
        }
        QVERIFY(m_sim.healthy());
        const int behaviours[] = {0,    1,    13,   14,   15,   16,   435,  1025, 1422,
                                  1441, 1442, 1458, 1459, 1460, 1473, 1474, 1487, 1536,
                                  1537, 1538, 2048, 2306, 2307, 2308, 2309};
        for (int address : behaviours) {
            QByteArray pdu = hex("06");
            pdu.append(char(address >> 8)).append(char(address & 0xFF)).append(char(value >> 8));
            pdu.append(char(value & 0xFF));
            QCOMPARE(tcp(pdu), pdu);
        }
        const QPair<int, int> holdingReads[] = {{1, 1},    {13, 4},     {1421, 18}, {1440, 46}, {1486, 32},
                                                {1536, 3}, {1538, 125}, {2304, 32}, {2336, 125}};
        for (const auto &r : holdingReads)
            QCOMPARE(readH(r.first, r.second).size(), 2 + 2 * r.second);
        QCOMPARE(readI(80, 57).size(), 2 + 114);
        QCOMPARE(readI(144, 11).size(), 2 + 22);
        QVERIFY(m_sim.healthy());
    }
};

QTEST_GUILESS_MAIN(TestNavuSim)
#include "tst_NavuSim.moc"

// mtx-sim: an MTX multichannel 1-Wire temperature meter on Modbus RTU, for tests and bench work.

#include "framework/Timing.h"
#include "tools/navu-sim/ModbusFrames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QVector>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char *kDescription = R"(Plays an MTX 32-channel 1-Wire meter as a Modbus RTU slave (unit 1 unless told).

Holding registers (functions 03, 06 and 16):
  1024 device type (117), 1025..1026 serial (high word first), 1027 hardware
  and 1028 software version, 1029..1031 day, month, year-2000, 1032 address
  2351 number of sensors; 255 while not ready (after start with
       --not-ready-ms, after a write to 1048 for --restart-ms)
  2352 write unlock: the --unlock value opens ids and coefficients for
       writing, any other value closes them; written while closed they are
       refused with exception 4
  2400+3i sensor ids, 2500+6i coefficients A, B, C as floats, high word first
  1048, 1050 plain storage; writing 1048 makes the meter busy (2351 = 255)
every other register is plain storage.

Every transaction goes to the --log file as "<function> <address> <count>
<outcome>" (outcome ok, silent or exception:<code>), a write followed by
its values in hexadecimal.

Faults (--fault, repeatable, or one per line on standard input, each answered
with "ok" or "error <reason>" on standard output):
  silence [N]        no answer to the next N requests (-1: all)
  cut ADDR [N]       once a write to ADDR is answered, no answer to the next
                     N requests (default -1: all), as a line lost right then
  type V             serve V as the device type
  notready MS|-1     2351 reads 255 for MS ms from now (-1: always)
  set ADDR V...      store register values
  get ADDR [N]       answer "ok" with N (default 1) register values in hexadecimal
  forget             answer coefficient writes but keep the coefficients held
  clear              remove the faults (type back to 117, ready)
Numbers may be 0x-prefixed. Waits are scaled by NAVU_TIME_SCALE.
When the port is open the simulator prints "ready" on standard output.)";

// One entry for each 16-bit Modbus address, so an address indexes the table directly.
constexpr int kRegisters = 65536;
constexpr int kType = 1024;
constexpr int kCount = 2351;
constexpr int kUnlock = 2352;
constexpr int kIdBase = 2400;
constexpr int kCoeffBase = 2500;
// Exclusive end, 2801. With kIdBase it bounds the area the write lock covers, with kCoeffBase the
// area that "forget" preserves.
constexpr int kCoeffEnd = 2500 + 301;
constexpr int kApply = 1048;

// Leaves *out untouched when the text is no number, so a caller's default survives. "0x10" gives
// 16, "-1" is read as decimal.
bool toNumber(const QString &text, int *out)
{
    bool ok = false;
    const int v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                                                                            : text.toInt(&ok, 10);
    if (ok)
        *out = v;
    return ok;
}

// Takes the upper half of the float's bit pattern, copied with memcpy because a pointer cast would
// break the aliasing rules. 1.0 is 0x3F800000: 0x3F80 here, 0x0000 from floatLow.
quint16 floatHigh(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    return quint16(bits >> 16);
}

quint16 floatLow(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    return quint16(bits & 0xFFFF);
}

quint16 swapBytes(quint16 v)
{
    return quint16((v << 8) | (v >> 8));
}

// Holds the register table and the fault state. process() answers the master's requests, control()
// changes the same state from command lines; both run on the event loop's thread, so no locking is
// needed.
class Meter : public QObject {
public:
    int unit = 1;
    quint16 unlockValue = 0;
    int restartMs = 300;

    Meter() : regs(kRegisters, 0) { readyClock.start(); }

    bool openLog(const QString &path)
    {
        log.setFileName(path);
        return log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    }

    // Fills the table directly, past the write lock and the "forget" fault. The index is not
    // checked: the caller must keep it within the slots.
    void setSensor(int i, quint64 id, float a, float b, float c)
    {
        // Six id bytes, most significant first: low, high byte of each register.
        for (int k = 0; k < 3; ++k) {
            // Shifts of 32, 16 and 0 pick the pairs from the top. Id 280000000001 gives 2800,
            // 0000, 0001, stored byte-swapped as 0028, 0000, 0100. Bits above the 48th are
            // dropped.
            const quint16 pair = quint16((id >> (32 - 16 * k)) & 0xFFFF);
            regs[kIdBase + 3 * i + k] = swapBytes(pair);
        }
        const float f[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            // Each sensor takes six registers: A at offset 0, B at 2, C at 4. Coefficient B of
            // sensor 1 therefore starts at 2500 + 6 + 2 = 2508.
            regs[kCoeffBase + 6 * i + 2 * k] = floatHigh(f[k]);
            regs[kCoeffBase + 6 * i + 2 * k + 1] = floatLow(f[k]);
        }
    }

    // Starts a new busy period in place of a running one, without adding to it. Zero means ready
    // at once, a negative value busy until changed.
    void setNotReady(int ms)
    {
        notReadyMs = ms;
        readyClock.restart();
    }

    // One control line; an error text, or empty with *answer (if any) following "ok".
    QString control(const QString &line, QString *answer = nullptr)
    {
        // Stands in for a missing answer pointer, so the code below can write *answer without a
        // test.
        QString ignored;
        if (!answer)
            answer = &ignored;
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty())
            return QString();
        int v = 0;
        if (w[0] == QLatin1String("silence")) {
            // The default of one request applies when no count follows; a count of 0 ends a
            // running silence.
            silence = 1;
            if (w.size() > 1 && !toNumber(w[1], &silence))
                return QStringLiteral("bad count");
            return QString();
        }
        // The last test stores the address as it parses, so the cut is armed on entering the
        // branch. The count is only kept for later: process() moves it into silence once the write
        // has been answered.
        if (w[0] == QLatin1String("cut") && (w.size() == 2 || w.size() == 3) && toNumber(w[1], &cutAddress)) {
            cutCount = -1;
            if (w.size() == 3 && !toNumber(w[2], &cutCount))
                return QStringLiteral("bad count");
            return QString();
        }
        if (w[0] == QLatin1String("type") && w.size() == 2 && toNumber(w[1], &v)) {
            regs[kType] = quint16(v);
            return QString();
        }
        if (w[0] == QLatin1String("notready") && w.size() == 2 && toNumber(w[1], &v)) {
            setNotReady(v);
            return QString();
        }
        // Values go straight into the table, not through write(), so "set 2352 ..." does not move
        // the lock and "set 1048 ..." does not make the meter busy.
        if (w[0] == QLatin1String("set") && w.size() >= 3 && toNumber(w[1], &v)) {
            for (int k = 2; k < w.size(); ++k) {
                int value = 0;
                // Word k lands at v + k - 2: "set 100 7 8" stores 7 at 100 and 8 at 101. Values
                // ahead of a bad one stay stored.
                if (!toNumber(w[k], &value) || v + k - 2 >= kRegisters)
                    return QStringLiteral("bad value");
                regs[v + k - 2] = quint16(value);
            }
            return QString();
        }
        if (w[0] == QLatin1String("get") && (w.size() == 2 || w.size() == 3) && toNumber(w[1], &v)) {
            int n = 1;
            if ((w.size() == 3 && !toNumber(w[2], &n)) || v < 0 || n < 1 || v + n > kRegisters)
                return QStringLiteral("bad address or count");
            QString values;
            // Reads the stored values, so 2351 shows the sensor count here even while the master
            // is being given 255. Each value brings its own leading space, which lets the caller
            // append the text right after "ok".
            for (int r = v; r < v + n; ++r)
                values += QStringLiteral(" %1").arg(regs[r], 4, 16, QLatin1Char('0')).toUpper();
            *answer = values;
            return QString();
        }
        if (w[0] == QLatin1String("forget") && w.size() == 1) {
            forgetCoefficients = true;
            return QString();
        }
        // Resets the faults only: the lock, the sensor data and values stored with "set" stay,
        // apart from the device type. A cut address of -1 matches no request, so the old cut count
        // can remain.
        if (w[0] == QLatin1String("clear")) {
            silence = 0;
            cutAddress = -1;
            forgetCoefficients = false;
            regs[kType] = 117;
            notReadyMs = 0;
            return QString();
        }
        return QStringLiteral("unknown command");
    }

    // Answers one request PDU; false: stay silent.
    bool process(const QByteArray &pdu, QByteArray *reply)
    {
        const quint8 fc = quint8(pdu[0]);
        // Address and count are big-endian: bytes 04 00 give 1024. Short requests yield 0 in place
        // of a read past the end.
        const int address = pdu.size() >= 3 ? (quint8(pdu[1]) << 8 | quint8(pdu[2])) : 0;
        int count = pdu.size() >= 5 ? (quint8(pdu[3]) << 8 | quint8(pdu[4])) : 0;
        // In function 06 these two bytes are the value to write, not a count; the range and lock
        // checks need the true width of one register.
        if (fc == 0x06)
            count = 1;
        QString line = QStringLiteral("%1 %2 %3").arg(fc, 2, 10, QLatin1Char('0')).arg(address).arg(count);
        // Tested before the request is examined, so a silenced write changes no register and a
        // malformed request uses up the count too. A negative count is never decremented and lasts
        // until a command changes it.
        if (silence != 0) {
            if (silence > 0)
                --silence;
            logLine(line + QStringLiteral(" silent"));
            return false;
        }
        int exception = 0;
        QVector<quint16> values;
        if (fc == 0x03) {
            // 125 registers make 250 data bytes, which still fit the reply's one-byte length. The
            // address test keeps the read loop inside the table.
            if (count < 1 || count > 125 || address + count > kRegisters)
                exception = 3;
        } else if (fc == 0x06) {
            values.append(quint16(quint8(pdu[3]) << 8 | quint8(pdu[4])));
        } else if (fc == 0x10) {
            // Data starts at byte 6, after the byte count in byte 5. The loop also stops at the
            // end of the PDU, so a request with too little data leaves fewer values than announced
            // and is refused below.
            for (int k = 0; k < count && 6 + 2 * k + 1 < pdu.size(); ++k)
                values.append(quint16(quint8(pdu[6 + 2 * k]) << 8 | quint8(pdu[7 + 2 * k])));
            if (count < 1 || count > 123 || values.size() != count || address + count > kRegisters)
                exception = 3;
        } else {
            exception = 1;
        }
        // Overlap test on half-open ranges: two registers at 2399 reach 2401, above 2400, and are
        // refused; two at 2398 end at 2400 and pass. One locked register refuses the whole write,
        // before anything is stored. Reads carry no values and pass.
        if (!exception && !values.isEmpty() && locked && address < kCoeffEnd && address + count > kIdBase)
            exception = 4; // ids and coefficients are locked
        if (exception) {
            logLine(line + QStringLiteral(" exception:%1").arg(exception));
            // The high bit marks an exception reply: function 10 hexadecimal comes back as 90,
            // followed by the code.
            reply->append(char(fc | 0x80));
            reply->append(char(exception));
            return true;
        }
        if (fc == 0x03) {
            reply->append(char(fc));
            reply->append(char(2 * count));
            for (int r = address; r < address + count; ++r) {
                // Goes through read() and not the table, so that a busy meter shows 255 in 2351.
                const quint16 v = read(r);
                reply->append(char(v >> 8));
                reply->append(char(v & 0xFF));
            }
            logLine(line + QStringLiteral(" ok"));
            return true;
        }
        QString hex;
        for (int k = 0; k < values.size(); ++k) {
            // Registers are written in address order, each with its own side effect. The log lists
            // the values received, even those that write() discards under "forget".
            write(address + k, values[k]);
            hex += QStringLiteral(" %1").arg(values[k], 4, 16, QLatin1Char('0')).toUpper();
        }
        // The reply set below repeats the request's first five bytes: function, address, then the
        // value for 06 or the register count for 16.
        logLine(line + QStringLiteral(" ok") + hex);
        *reply = pdu.left(5);
        // Only the start address is compared, so a block write that merely covers the cut address
        // does not trigger it. This write still gets its reply; the silence begins with the next
        // request. The address is reset, so a cut happens once.
        if (address == cutAddress) {
            silence = cutCount;
            cutAddress = -1;
        }
        return true;
    }

private:
    quint16 read(int r) const
    {
        // The real sensor count stays in the table and shows again by itself when the busy period
        // ends.
        if (r == kCount && notReady())
            return 255;
        return regs[r];
    }

    void write(int r, quint16 v)
    {
        // A meter that answers a coefficient write but keeps what it held.
        if (forgetCoefficients && r >= kCoeffBase && r < kCoeffEnd)
            return;
        // Stored before the side effects, so the values of 2352 and 1048 can be read back like
        // those of other registers.
        regs[r] = v;
        if (r == kUnlock)
            locked = v != unlockValue;
        else if (r == kApply)
            setNotReady(restartMs); // the meter restarts with its new coefficients
    }

    bool notReady() const
    {
        // Nothing has to fire when the period ends: each call compares the time elapsed since
        // setNotReady() with the scaled duration.
        if (notReadyMs < 0)
            return true;
        return notReadyMs > 0 && readyClock.elapsed() < Timing::ms(notReadyMs);
    }

    void logLine(const QString &line)
    {
        if (!log.isOpen())
            return;
        log.write(line.toUtf8() + '\n');
        // Flushed line by line. Since process() logs before the reply is sent, a master that has
        // its answer can already find the transaction in the file.
        log.flush();
    }

    QVector<quint16> regs;
    QFile log;
    // Requests still to be left unanswered: 0 answers normally, a positive number counts down, a
    // negative one stays.
    int silence = 0;
    int cutAddress = -1; // a write here is the last one answered
    int cutCount = -1;
    bool forgetCoefficients = false;
    // The meter starts locked, so a master must write the unlock value before its first change to
    // ids or coefficients.
    bool locked = true;
    int notReadyMs = 0;
    QElapsedTimer readyClock;

public:
    // Stores without the side effects of write(), for filling the table at start.
    void setRegister(int r, quint16 v) { regs[r] = v; }
};

// Cuts the serial byte stream into Modbus RTU frames, hands each PDU addressed to this unit to the
// meter and writes back what it answers. The meter is not owned and must outlive the port.
class RtuPort : public QObject {
public:
    explicit RtuPort(Meter *meter) : m_meter(meter)
    {
        m_gap.setSingleShot(true);
        // A partial frame with nothing following is dropped; otherwise its bytes would be taken
        // for the head of the next request.
        connect(&m_gap, &QTimer::timeout, this, [this] { m_buffer.clear(); });
    }
    ~RtuPort() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool open(const QString &path)
    {
        // Non-blocking, because the read loop below runs until the descriptor has no more to give;
        // a blocking read would hold up the event loop.
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return false;
        termios tio{};
        // If the path is not a terminal, the settings are skipped and the port is served all the
        // same.
        if (tcgetattr(m_fd, &tio) == 0) {
            // Raw mode keeps the terminal driver from echoing, translating or swallowing bytes,
            // which would corrupt binary frames. CLOCAL below ignores the modem control lines.
            cfmakeraw(&tio);
            cfsetispeed(&tio, B9600);
            cfsetospeed(&tio, B9600);
            tio.c_cflag |= CLOCAL | CREAD;
            tcsetattr(m_fd, TCSANOW, &tio);
        }
        auto *notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            char chunk[512];
            for (;;) {
                const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
                if (n > 0) {
                    m_buffer.append(chunk, int(n));
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                // End of file or a real error would keep the notifier firing, so it is turned off.
                // An empty descriptor is the normal way out. In both cases the bytes already read
                // are still processed below.
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    notifier->setEnabled(false);
                break;
            }
            takeFrames();
            // Starting a running timer begins its wait anew, so the limit counts from the latest
            // bytes, not from the start of the frame.
            if (!m_buffer.isEmpty())
                m_gap.start(Timing::ms(50));
        });
        return true;
    }

private:
    void takeFrames()
    {
        while (!m_buffer.isEmpty()) {
            const int length = ModbusFrames::rtuRequestLength(m_buffer);
            // An unknown or incomplete length leaves the bytes in place, either for more input to
            // complete or for the gap timer to drop.
            if (length == 0 || length < 0 || m_buffer.size() < length)
                return;
            const QByteArray frame = m_buffer.left(length);
            m_buffer.remove(0, length);
            const quint16 crc = ModbusFrames::crc16(frame.left(length - 2));
            // The CRC travels low byte first. After a mismatch the frame boundaries can't be
            // relied on, so the whole buffer goes, and the master gets no reply.
            if (quint8(frame[length - 2]) != (crc & 0xFF) || quint8(frame[length - 1]) != (crc >> 8)) {
                m_buffer.clear();
                return;
            }
            // A frame for another unit is consumed without reply or log line, and the loop goes on
            // with the bytes behind it.
            if (quint8(frame[0]) != m_meter->unit)
                continue;
            QByteArray reply;
            // Strips the unit address in front and the two CRC bytes behind: a read request of 8
            // bytes becomes a PDU of 5.
            if (m_meter->process(frame.mid(1, length - 3), &reply)) {
                const QByteArray out = ModbusFrames::rtuFrame(quint8(frame[0]), reply);
                const ssize_t written = ::write(m_fd, out.constData(), size_t(out.size()));
                Q_UNUSED(written)
            }
        }
    }

    Meter *m_meter;
    int m_fd = -1;
    QByteArray m_buffer;
    QTimer m_gap;
};

} // namespace

// Sets up the meter completely before the port opens, so the first request already meets the
// chosen registers and faults. Bad arguments or an unwritable log exit with 2, a port that can't
// be opened with 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mtx-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addHelpOption();
    const QCommandLineOption rtuOpt(
        QStringLiteral("rtu"), QStringLiteral("Serve on the serial device <path>."), QStringLiteral("path"));
    const QCommandLineOption unitOpt(QStringLiteral("unit"), QStringLiteral("Modbus address (default 1)."),
                                     QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption logOpt(QStringLiteral("log"),
                                    QStringLiteral("Write the transaction log to <file>."),
                                    QStringLiteral("file"));
    const QCommandLineOption serialOpt(QStringLiteral("serial"),
                                       QStringLiteral("Serial number (default 65538)."), QStringLiteral("n"),
                                       QStringLiteral("65538"));
    const QCommandLineOption sensorsOpt(QStringLiteral("sensors"),
                                        QStringLiteral("Number of sensors reported (default 3)."),
                                        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption sensorOpt(
        QStringLiteral("sensor"),
        QStringLiteral("Sensor of the next slot: ID:A:B:C, id in hexadecimal (repeatable; the others get "
                       "ids 28000000000N and zero coefficients)."),
        QStringLiteral("spec"));
    const QCommandLineOption unlockOpt(QStringLiteral("unlock"),
                                       QStringLiteral("Value of 2352 that opens the write (default 0x4D54)."),
                                       QStringLiteral("v"), QStringLiteral("0x4D54"));
    const QCommandLineOption notReadyOpt(QStringLiteral("not-ready-ms"),
                                         QStringLiteral("2351 reads 255 this long after start (-1: always)."),
                                         QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption restartOpt(QStringLiteral("restart-ms"),
                                        QStringLiteral("Not ready after a write to 1048 (default 300)."),
                                        QStringLiteral("ms"), QStringLiteral("300"));
    const QCommandLineOption faultOpt(QStringLiteral("fault"), QStringLiteral("A fault command (see above)."),
                                      QStringLiteral("command"));
    parser.addOptions({rtuOpt, unitOpt, logOpt, serialOpt, sensorsOpt, sensorOpt, unlockOpt, notReadyOpt,
                       restartOpt, faultOpt});
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(rtuOpt)) {
        err << "mtx-sim: give --rtu <path> (see --help)\n";
        return 2;
    }
    Meter meter;
    int v = 0;
    if (!toNumber(parser.value(unitOpt), &meter.unit) || !toNumber(parser.value(unlockOpt), &v) ||
        !toNumber(parser.value(restartOpt), &meter.restartMs)) {
        err << "mtx-sim: bad number\n";
        return 2;
    }
    meter.unlockValue = quint16(v);
    const quint32 serial = parser.value(serialOpt).toUInt();
    // Goes to registers 1024 to 1032 in this order. The default serial 65538 is split into 1 (high
    // word) and 2 (low word).
    const quint16 info[9] = {117, quint16(serial >> 16), quint16(serial & 0xFFFF), 3, 12, 5, 3,
                             24,  quint16(meter.unit)};
    for (int k = 0; k < 9; ++k)
        meter.setRegister(kType + k, info[k]);
    int sensors = 0;
    toNumber(parser.value(sensorsOpt), &sensors);
    meter.setRegister(kCount, quint16(sensors));
    // All 32 slots are filled, whatever number of sensors is reported, with ids ending in 1 to 32
    // (01 to 20 hexadecimal). The --sensor values then replace them from slot 0 on.
    for (int i = 0; i < 32; ++i)
        meter.setSensor(i, 0x280000000000ULL + quint64(i + 1), 0, 0, 0);
    const QStringList specs = parser.values(sensorOpt);
    for (int i = 0; i < specs.size() && i < 32; ++i) {
        const QStringList p = specs[i].split(QLatin1Char(':'));
        bool ok = p.size() == 4;
        // The id is parsed only when there are four parts; the conversion then reports through the
        // same flag, so one test covers both errors.
        const quint64 id = ok ? p[0].toULongLong(&ok, 16) : 0;
        if (!ok) {
            err << "mtx-sim: bad --sensor " << specs[i] << "\n";
            return 2;
        }
        meter.setSensor(i, id, p[1].toFloat(), p[2].toFloat(), p[3].toFloat());
    }
    // The period runs from this point, not from the opening of the port.
    if (toNumber(parser.value(notReadyOpt), &v) && v != 0)
        meter.setNotReady(v);
    if (parser.isSet(logOpt) && !meter.openLog(parser.value(logOpt))) {
        err << "mtx-sim: cannot write the log " << parser.value(logOpt) << "\n";
        return 2;
    }
    // Applied after the defaults, so a "type" or "set" given here overrides the registers filled
    // above.
    for (const QString &fault : parser.values(faultOpt)) {
        const QString error = meter.control(fault);
        if (!error.isEmpty()) {
            err << "mtx-sim: --fault " << fault << ": " << error << "\n";
            return 2;
        }
    }
    // Declared after the meter and so destroyed before it, which keeps the port's pointer valid.
    RtuPort port(&meter);
    if (!port.open(parser.value(rtuOpt))) {
        err << "mtx-sim: cannot open " << parser.value(rtuOpt) << "\n";
        return 1;
    }
    // Control commands, one a line on standard input.
    QByteArray pending;
    QSocketNotifier control(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&control, &QSocketNotifier::activated, [&] {
        char chunk[1024];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            // End of input stops the control channel only, and the meter goes on serving. An
            // interrupted or empty read is temporary and leaves the notifier on.
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                control.setEnabled(false);
            return;
        }
        pending.append(chunk, int(n));
        int nl;
        // One read may bring several commands or part of one; an unfinished line waits in pending
        // for its newline.
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (line.isEmpty())
                continue;
            QString values;
            const QString error = meter.control(line, &values);
            // The values begin with a space, so "get 2351" with three sensors answers "ok 0003";
            // commands without a result answer a bare "ok".
            const QByteArray answer =
                error.isEmpty() ? ("ok" + values.toUtf8() + '\n') : ("error " + error.toUtf8() + '\n');
            std::fwrite(answer.constData(), 1, size_t(answer.size()), stdout);
            std::fflush(stdout);
        }
    });
    // Printed only once the port is open, so a parent process can wait for this line before
    // sending its first request.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

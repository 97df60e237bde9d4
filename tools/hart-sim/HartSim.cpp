/*
 * Simulates HART field devices on a local UDP link, holding their state in memory and answering a
 * master's request frames as real devices would. parseArguments fills an Options value with
 * devices, canned answers and faults; the Simulator copies it, start() binds the socket, and from
 * then on onReadyRead drives the work. A type 6 datagram goes to answerRequest, which checks the
 * frame, finds the addressed device, takes a matching fault, asks commandData for the data (and
 * that asks familyCommandData from command 128 up), then wraps the result in a frame that is sent
 * back as type 7. Write commands change the Device objects inside m_options, so later reads, the
 * status byte and the loop current follow them. The control lines change the same options between
 * requests, and a fault with a count is used up as requests arrive.
 */
#include "tools/hart-sim/HartSim.h"

#include "framework/Timing.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkDatagram>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace HartSim {

namespace {

// The manufacturer code a device of this expanded type reports (defined with the
// family table below).
quint8 makerOf(quint8 high, quint8 low);

// HART sends floats as IEEE 754 single precision, most significant byte first. The bits are copied
// out with memcpy and shifted, so the result does not depend on the host's byte order: 100.0 is
// 0x42C80000 and is appended as 42 C8 00 00.
void appendFloat(QByteArray &out, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((bits >> shift) & 0xFF));
}

// Inverse of appendFloat. Data that end before the fourth byte give 0.0 instead of a read past the
// end; the command handlers check the length first, so that a short request is refused and not
// taken as a zero.
float readFloat(const QByteArray &data, int at)
{
    if (at + 4 > data.size())
        return 0.0f;
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | quint8(data.at(at + i));
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

// The HART check byte: the XOR of the bytes from the delimiter to the last data byte, without the
// preambles. No bytes give 0; 02 80 00 00 gives 82.
quint8 xorOf(const QByteArray &bytes)
{
    quint8 x = 0;
    for (char c : bytes)
        x ^= quint8(c);
    return x;
}

// Spaces between digits are allowed, an odd number of digits is not. Empty text is valid and gives
// an empty array, so callers that need a fixed size compare it themselves.
bool parseHex(const QString &text, QByteArray *out)
{
    QString clean = text;
    clean.remove(QLatin1Char(' '));
    if (clean.size() % 2 != 0)
        return false;
    // QByteArray::fromHex skips characters that are no hex digits without reporting them, so a
    // typo such as 'G' has to be caught before the conversion.
    for (QChar c : clean) {
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            return false;
    }
    *out = QByteArray::fromHex(clean.toLatin1());
    return true;
}

// Device variable classification by the quantity of a unit code.
quint8 classificationOf(quint8 unit)
{
    if ((unit >= 1 && unit <= 14) || (unit >= 237 && unit <= 239))
        return 65; // pressure
    if (unit >= 32 && unit <= 35)
        return 64; // temperature
    if (unit == 39)
        return 84; // current
    if (unit == 36 || unit == 58)
        return 83; // EMF
    if (unit == 37)
        return 85; // resistance
    if (unit == 38)
        return 80; // frequency
    // Unit 250, the value callers start with for an unknown variable, ends here too.
    return 0;      // not classified
}

// QString::toInt gives 0 on failure, so *value is overwritten even then; callers must look at the
// result before using the number.
bool parseInt(const QString &text, int *value, int base = 10)
{
    bool ok = false;
    *value = text.toInt(&ok, base);
    return ok;
}

} // namespace

// The output is exactly the given number of bytes, whatever the text's length. Four characters
// fill three bytes, so 6, 12 and 24 bytes hold 8, 16 and 32 characters, and longer text is cut.
// "SIM " has the codes 010011 001001 001101 100000, which become 4C 93 60.
QByteArray packAscii(const QString &text, int bytes)
{
    // Six bits per character, most significant first; characters outside the
    // packed-ASCII set become spaces; lower case is folded to upper case.
    const int chars = bytes * 4 / 3;
    QByteArray out(bytes, 0);
    const QString upper = text.toUpper();
    int bit = 0;
    for (int i = 0; i < chars; ++i) {
        // Short text is filled up with spaces, which pack as 100000. A padded field is therefore
        // not zero at its end, which matters where packed tags are compared byte by byte.
        int c = i < upper.size() ? upper.at(i).unicode() : ' ';
        if (c < 0x20 || c > 0x5F)
            c = ' ';
        // Dropping bit 6 keeps the codes distinct within 0x20 to 0x5F: '@' (0x40) becomes 0, 'A'
        // becomes 1 and a space stays 0x20.
        const int code = c & 0x3F;
        // The bit counter runs on across characters, so a code may straddle two bytes: the second
        // character starts at bit 6 of the output and ends at bit 11.
        for (int b = 5; b >= 0; --b, ++bit) {
            if (code & (1 << b))
                out[bit / 8] = char(quint8(out.at(bit / 8)) | (0x80 >> (bit % 8)));
        }
    }
    return out;
}

// Gives a device the contents that --device cannot set, or sets only in part. The lengths matter
// more than the texts, because the read commands send these arrays as they stand and the write
// commands replace them with slices of the same size.
Device::Device()
{
    // Tag, descriptor and date take 6, 12 and 3 bytes. Command 13 joins them into 21 bytes, and
    // command 18 splits its data at the same places.
    tag = packAscii(QStringLiteral("SIM TAG"), 6);
    descriptor = packAscii(QStringLiteral("HART SIMULATOR"), 12);
    date = QByteArray("\x0E\x07\x7C", 3); // 14.07.2024
    message = packAscii(QStringLiteral("SIMULATED FIELD DEVICE"), 24);
    // The long tag is plain characters, not packed ones, padded with zero bytes to 32. Command 21
    // compares all 32 bytes, so a request must carry the same padding to match.
    longTag = QByteArray("SIMULATED LONG TAG").leftJustified(32, '\0');
    // The explicit length is needed because the leading zero bytes would otherwise end the string
    // at once.
    finalAssembly = QByteArray("\x00\x00\x2A", 3);
    // Sensor connection code 0xF0, cold-junction mode 2, byte 33, cold junction at 21.5
    // most significant byte first; Pt100 by IEC 60751.
    expansionSensorBlock = QByteArray("\xF0\x02\x21", 3);
    // Completes the block to seven bytes: sensor code, mode, one more byte and the temperature.
    // The sensor sub-commands of command 31 overwrite bytes at these fixed positions.
    appendFloat(expansionSensorBlock, 21.5f);
    // Callendar-Van Dusen coefficients in the order A, B, C, R0, four bytes each. The resulting 16
    // bytes are also what sub-command 0x0485 stores.
    for (float v : {3.9083e-3f, -5.775e-7f, -4.183e-12f, 100.0f})
        appendFloat(expansionCvd, v);
}

// From HART 6 on the loop current mode decides and the address does not matter, so a device at
// address 3 with mode 1 still signals. Before that, any address other than 0 parks the current.
bool Device::signallingDisabled() const
{
    return revision >= 6 ? loopCurrentMode == 0 : pollingAddress != 0;
}

// The order of the checks sets the priority: a fixed level beats multidrop, and multidrop beats
// the measured value. With a range of 0 to 100, a PV of 25 gives 4 + 16 * 0.25 = 8 mA, while a PV
// of 110 would give 21.6 and is held at 20.5.
float Device::loopCurrent() const
{
    if (fixedCurrent)
        return fixedLevel;
    if (signallingDisabled())
        return 4.0f;
    const float span = upperRange - lowerRange;
    // A zero span counts as 0 percent, which avoids a division by zero and gives 4 mA. A reversed
    // range works without special care: with 100 as lower and 0 as upper value, a PV of 25 gives
    // -75 / -100 = 0.75.
    const float percent = span == 0.0f ? 0.0f : (primary() - lowerRange) / span;
    return qBound(3.8f, 4.0f + 16.0f * percent, 20.5f);
}

// The five bytes of a long address. Only the low six bits of the first type byte fit, as the upper
// two carry the master and burst bits in a frame. Type E4D5 with id 010203 gives 24 D5 01 02 03.
QByteArray Device::uniqueId() const
{
    QByteArray u;
    u.append(char(type[0] & 0x3F));
    u.append(char(type[1]));
    u.append(reinterpret_cast<const char *>(id), 3);
    return u;
}

// Takes the suffixes off from the right, so they must be written in the order +, @CMD, *COUNT. For
// "error=5+@3*2" the count 2 goes first, then command 3, then the plus sign, which leaves "error"
// with argument 5. On failure *fault is left alone and *error holds the reason.
bool parseFault(const QString &text, Fault *fault, QString *error)
{
    Fault f;
    f.text = text;
    QString rest = text.trimmed();
    const int star = rest.indexOf(QLatin1Char('*'));
    if (star >= 0) {
        // A count of 0 is refused because takeFault uses up only counts above 0, so 0 would mean a
        // fault without limit and not one that never strikes.
        if (!parseInt(rest.mid(star + 1), &f.count) || f.count < 1) {
            *error = QStringLiteral("bad count in fault '%1'").arg(text);
            return false;
        }
        rest = rest.left(star);
    }
    const int at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        if (!parseInt(rest.mid(at + 1), &f.command) || f.command < 0 || f.command > 255) {
            *error = QStringLiteral("bad command in fault '%1'").arg(text);
            return false;
        }
        rest = rest.left(at);
    }
    // The plus sign can only be seen at the end once the count and the command have been cut off.
    if (rest.endsWith(QLatin1Char('+'))) {
        f.thenAnswer = true;
        rest.chop(1);
    }
    QString name = rest;
    QString arg;
    const int eq = rest.indexOf(QLatin1Char('='));
    if (eq >= 0) {
        name = rest.left(eq);
        arg = rest.mid(eq + 1);
    }
    struct Entry {
        const char *name;
        Fault::Kind kind;
        bool needsArg;
    };
    // The names accepted on the command line and by the control line "fault". "busy" and "error"
    // share one kind, since both only replace the response code.
    static const Entry entries[] = {
        {"silence", Fault::Silence, false},
        {"badcheck", Fault::BadCheck, false},
        {"wrongaddr", Fault::WrongAddress, false},
        {"wrongcmd", Fault::WrongCommand, false},
        {"busy", Fault::Code, false},
        {"error", Fault::Code, true},
        {"truncate", Fault::Truncate, true},
        {"late", Fault::Late, true},
        {"burst", Fault::Burst, false},
        {"ffonly", Fault::OnlyPreambles, false},
        {"empty", Fault::Empty, false},
        {"short", Fault::Short, true},
    };
    for (const Entry &e : entries) {
        if (name != QLatin1String(e.name))
            continue;
        f.kind = e.kind;
        // Busy is the fixed response code 32 and takes no number from the text.
        if (name == QLatin1String("busy"))
            f.arg = 32;
        // A missing argument is an empty string, which parseInt rejects, so "late" without a
        // number fails here and does not become a delay of 0.
        if (e.needsArg && (!parseInt(arg, &f.arg) || f.arg < 0)) {
            *error = QStringLiteral("fault '%1' needs a number").arg(text);
            return false;
        }
        *fault = f;
        return true;
    }
    *error = QStringLiteral("unknown fault '%1'").arg(text);
    return false;
}

// This text is written by hand and not derived from the parsers. A new option, fault kind, control
// line or default has to be entered here as well.
QString usage()
{
    return QStringLiteral(
        "Usage: hart-sim [options]\n"
        "Simulated HART field devices behind the workstation's end of the local UDP link.\n"
        "The simulator binds 127.0.0.1:PORT, takes datagrams only from 127.0.0.1:PEER and\n"
        "answers each HART request (type 6) with the device's answer (type 7).\n"
        "\n"
        "Options:\n"
        "  --port N            port to bind (the workstation's end), default 5201\n"
        "  --peer N            the configurator's port, default 5202\n"
        "  --device SPEC       a device: ADDR:REV[:TYPE[:ID[:TAG]]] with the polling\n"
        "                      address, the HART revision (5, 6 or 7), the device type as\n"
        "                      4 hex digits, the device id as 6 hex digits and the tag\n"
        "                      (up to 8 characters, default SIM TAG);\n"
        "                      e.g. --device 0:7:E4D5:010203 (repeatable)\n"
        "  --answer SPEC       canned answer ADDR:CMD:HEXDATA[:CODE] for a command of the\n"
        "                      device at ADDR (repeatable)\n"
        "  --fault SPEC        fault KIND[=ARG][+][@CMD][*COUNT] (repeatable): silence,\n"
        "                      badcheck, wrongaddr, wrongcmd, busy, error=CODE,\n"
        "                      truncate=BYTES (keep that many frame bytes), late=MS, burst,\n"
        "                      ffonly, empty, short=BYTES (a whole frame whose data are\n"
        "                      cut to that many bytes); '+' sends the right answer after\n"
        "                      the faulty frame, @CMD limits it to one command, *COUNT to\n"
        "                      that many requests\n"
        "  --absent MODE       requests to an address without a device: 'silent' (no\n"
        "                      answer, the default) or 'empty' (an empty answer at once)\n"
        "  --preambles N       preamble bytes before each answer, default 2\n"
        "  --current X         loop current sent as type 1 while reporting is on, default 4.0\n"
        "  --current-unit N    unit code of that report, default 39 (mA); 58 for volts\n"
        "  --analog SPEC       analog channel 1 of a device: ADDR:UNIT:LOWER:UPPER (command 70;\n"
        "                      60, 66, 67 and 68 then take that unit only)\n"
        "  --multidrop-fixed ADDR  the device at ADDR says its loop current is fixed\n"
        "                      (status 0x08) while its loop current signalling is off\n"
        "                      (multidrop), as many field devices do\n"
        "  --log FILE          request log, one line per datagram ('-' for stdout)\n"
        "  --help              this text\n"
        "\n"
        "A device whose type is one of the configurator's device families answers that\n"
        "family's device-specific commands: reads with zero data of the family's length\n"
        "(but the EJX and Deltabar S sensor serial numbers), command 128 with the output\n"
        "kind where the family has no command 128 of its own (in-house and SITRANS P DS;\n"
        "the others refuse it with code 64); a family's device reports its maker's\n"
        "manufacturer code (the in-house code 0x60 for the rest),\n"
        "settings writes and actions with the request's data; TMT82 and Deltabar S keep\n"
        "each parameter as last written and read it back. Command 31's sensor\n"
        "sub-commands read and write the device's sensor code, wiring, sensor block and\n"
        "Callendar-Van Dusen coefficients.\n"
        "A PV simulation (command 79 of variable 0, or 161 of the in-house families) and\n"
        "a status simulation (command 31, 0x020E) stay until the device is told to leave\n"
        "them; the simulated PV is reported and drives the loop, and command 48 says\n"
        "\"simulation active\" (standardized status 0, bit 0) meanwhile (HART 6 and 7), and\n"
        "every answer's field device status says \"more status available\" (0x10).\n"
        "\n"
        "Once bound the simulator prints 'ready PORT' on stdout. Lines on stdin control it:\n"
        "'fault SPEC', 'clear' (drop all faults), 'current X', 'unit N', 'quit'.\n"
        "Waits honour NAVU_TIME_SCALE.\n");
}

// Returns false with *error set on the first bad option; by then *options may already hold the
// earlier ones, so it should not be used. A help option returns true with *help set and leaves the
// remaining arguments unread.
bool parseArguments(const QStringList &args, Options *options, QString *error, bool *help)
{
    *help = false;
    // Canned answers and analog channels are held back until all arguments are read, so they may
    // stand before the --device they refer to.
    QList<QStringList> answers, analogs;
    for (int i = 1; i < args.size(); ++i) {
        const QString opt = args.at(i);
        if (opt == QLatin1String("--help") || opt == QLatin1String("-h")) {
            *help = true;
            return true;
        }
        // Apart from help, which was handled above, an option takes exactly one value as a
        // separate argument.
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("option %1 needs a value").arg(opt);
            return false;
        }
        const QString value = args.at(++i);
        int n = 0;
        if (opt == QLatin1String("--port") || opt == QLatin1String("--peer")) {
            if (!parseInt(value, &n) || n < 1 || n > 65535) {
                *error = QStringLiteral("bad port %1").arg(value);
                return false;
            }
            (opt == QLatin1String("--port") ? options->ownPort : options->peerPort) = quint16(n);
        } else if (opt == QLatin1String("--device")) {
            const QStringList p = value.split(QLatin1Char(':'));
            Device d;
            int rev = 0;
            QByteArray type, id;
            // The order of these tests matters: the count of parts comes first, so at(0) and at(1)
            // exist, and type and id are looked at only when given. An empty type as in
            // "0:7::010203" is refused, so an id cannot be given without a type.
            if (p.size() < 2 || p.size() > 5 || !parseInt(p.at(0), &d.pollingAddress) ||
                d.pollingAddress < 0 || d.pollingAddress > 63 || !parseInt(p.at(1), &rev) || rev < 5 ||
                rev > 7 || (p.size() > 2 && (!parseHex(p.at(2), &type) || type.size() != 2)) ||
                (p.size() > 3 && (!parseHex(p.at(3), &id) || id.size() != 3))) {
                *error = QStringLiteral("bad device %1").arg(value);
                return false;
            }
            d.revision = rev;
            // Multidrop devices keep their loop current at 4 mA.
            d.loopCurrentMode = d.pollingAddress == 0 ? 1 : 0;
            // An empty array here means that the part was left out; the device then keeps its
            // default type and manufacturer.
            if (!type.isEmpty()) {
                d.type[0] = quint8(type.at(0));
                d.type[1] = quint8(type.at(1));
                d.manufacturer[1] = makerOf(d.type[0], d.type[1]);
            }
            // The PX 0612/M3-H keeps its cold-junction temperature least significant
            // byte first.
            if (d.type[0] == 0xE4 && d.type[1] == 0xD5)
                std::reverse(d.expansionSensorBlock.begin() + 3, d.expansionSensorBlock.end());
            if (!id.isEmpty())
                std::memcpy(d.id, id.constData(), 3);
            // packAscii brings the tag to the packed form command 11 compares: cut after eight
            // characters, filled with spaces, in upper case.
            if (p.size() > 4)
                d.tag = packAscii(p.at(4), 6);
            // Addresses are not checked for duplicates. findShort answers with the first device at
            // an address, whereas canned answers and analog channels are given to all devices
            // there.
            options->devices.append(d);
        } else if (opt == QLatin1String("--answer")) {
            answers.append(value.split(QLatin1Char(':')));
        } else if (opt == QLatin1String("--fault")) {
            Fault f;
            if (!parseFault(value, &f, error))
                return false;
            options->faults.append(f);
        } else if (opt == QLatin1String("--preambles")) {
            if (!parseInt(value, &n) || n < 0 || n > 30) {
                *error = QStringLiteral("bad preamble count %1").arg(value);
                return false;
            }
            // Applies to devices without a count of their own; command 59 gives a device its own
            // count, which then wins.
            options->answerPreambles = n;
        } else if (opt == QLatin1String("--current")) {
            bool ok = false;
            options->current = value.toDouble(&ok);
            if (!ok) {
                *error = QStringLiteral("bad current %1").arg(value);
                return false;
            }
        } else if (opt == QLatin1String("--current-unit")) {
            if (!parseInt(value, &n) || n < 0 || n > 255) {
                *error = QStringLiteral("bad unit %1").arg(value);
                return false;
            }
            options->currentUnit = quint8(n);
        } else if (opt == QLatin1String("--analog")) {
            analogs.append(value.split(QLatin1Char(':')));
        } else if (opt == QLatin1String("--absent")) {
            if (value != QLatin1String("silent") && value != QLatin1String("empty")) {
                *error = QStringLiteral("bad absent mode %1").arg(value);
                return false;
            }
            options->emptyWhenAbsent = value == QLatin1String("empty");
        } else if (opt == QLatin1String("--multidrop-fixed")) {
            // Unlike --answer and --analog this is resolved at once, so the option must follow the
            // --device it names. A value that is no number leaves found false and is reported the
            // same way.
            bool found = false;
            if (parseInt(value, &n)) {
                for (Device &d : options->devices) {
                    if (d.pollingAddress == n) {
                        d.fixedInMultidrop = true;
                        found = true;
                    }
                }
            }
            if (!found) {
                *error = QStringLiteral("multidrop status for an address without device: %1").arg(value);
                return false;
            }
        } else if (opt == QLatin1String("--log")) {
            options->logPath = value;
        } else {
            *error = QStringLiteral("unknown option %1").arg(opt);
            return false;
        }
    }
    for (const QStringList &p : analogs) {
        int addr = 0, unit = 0;
        bool lowOk = false, highOk = false;
        // value() gives an empty string for an index past the end, so a specification with too few
        // parts fails the conversion here instead of reading outside the list; its size is checked
        // next.
        const float lower = p.value(2).toFloat(&lowOk), upper = p.value(3).toFloat(&highOk);
        if (p.size() != 4 || !parseInt(p.at(0), &addr) || !parseInt(p.at(1), &unit) || unit < 0 ||
            unit > 255 || !lowOk || !highOk) {
            *error = QStringLiteral("bad analog channel %1").arg(p.join(QLatin1Char(':')));
            return false;
        }
        bool found = false;
        // Runs after all devices are known. The loop does not stop at the first match, so devices
        // sharing the address all get the channel.
        for (Device &d : options->devices) {
            if (d.pollingAddress == addr) {
                d.analogKnown = true;
                d.analogUnit = quint8(unit);
                d.analogLower = lower;
                d.analogUpper = upper;
                found = true;
            }
        }
        if (!found) {
            *error = QStringLiteral("analog channel for an address without device: %1").arg(addr);
            return false;
        }
    }
    for (const QStringList &p : answers) {
        // The code stays 0, meaning success, when the optional fourth part is missing. The hex
        // part may be empty, which gives an answer with only the two status bytes.
        int addr = 0, cmd = 0, code = 0;
        QByteArray data;
        if (p.size() < 3 || p.size() > 4 || !parseInt(p.at(0), &addr) || !parseInt(p.at(1), &cmd) ||
            cmd < 0 || cmd > 255 || !parseHex(p.at(2), &data) ||
            (p.size() == 4 && !parseInt(p.at(3), &code))) {
            *error = QStringLiteral("bad answer %1").arg(p.join(QLatin1Char(':')));
            return false;
        }
        bool found = false;
        for (Device &d : options->devices) {
            if (d.pollingAddress == addr) {
                d.canned.insert(cmd, qMakePair(quint8(code), data));
                found = true;
            }
        }
        if (!found) {
            *error = QStringLiteral("answer for an address without device: %1").arg(addr);
            return false;
        }
    }
    return true;
}

// Keeps its own copy of the options, because requests and control lines change the devices and
// faults in it. The signals are connected before start() binds the socket, so the first datagram
// already finds its handler.
Simulator::Simulator(const Options &options, QObject *parent) : QObject(parent), m_options(options)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &Simulator::onReadyRead);
    connect(&m_reportTimer, &QTimer::timeout, this, &Simulator::onReportTimer);
}

// Opens the log before binding, so a bad log path fails without the port being taken. The file is
// opened for appending and keeps the lines of earlier runs. A path of "-" opens nothing here;
// log() writes to stdout for it.
bool Simulator::start(QString *error)
{
    if (!m_options.logPath.isEmpty() && m_options.logPath != QLatin1String("-")) {
        m_logFile.reset(new QFile(m_options.logPath));
        if (!m_logFile->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            *error = QStringLiteral("cannot open log %1").arg(m_options.logPath);
            return false;
        }
    }
    // Binding to the loopback address keeps the simulator unreachable from other hosts.
    if (!m_socket.bind(QHostAddress(QHostAddress::LocalHost), m_options.ownPort)) {
        *error =
            QStringLiteral("cannot bind 127.0.0.1:%1: %2").arg(m_options.ownPort).arg(m_socket.errorString());
        return false;
    }
    return true;
}

// Starts each line with the time in milliseconds since the epoch and flushes it at once, so that a
// program following the log sees a request without waiting for a buffer to fill. Without a log
// path nothing is written.
void Simulator::log(const QString &line)
{
    const QString text = QStringLiteral("%1 %2\n").arg(QDateTime::currentMSecsSinceEpoch()).arg(line);
    if (m_logFile) {
        m_logFile->write(text.toUtf8());
        m_logFile->flush();
    } else if (m_options.logPath == QLatin1String("-")) {
        std::fputs(text.toUtf8().constData(), stdout);
        std::fflush(stdout);
    }
}

// Carries out one control line between requests. The options are read anew for each request and
// report, so a change applies from the next one on. The outcome goes to the log, including unknown
// commands and bad faults; "quit" and an empty line log nothing.
void Simulator::control(const QString &line)
{
    const QString cmd = line.trimmed();
    if (cmd.isEmpty())
        return;
    if (cmd == QLatin1String("quit")) {
        QCoreApplication::quit();
    } else if (cmd == QLatin1String("clear")) {
        // Drops the waiting faults only; what a device has stored or is simulating stays until
        // "release".
        m_options.faults.clear();
        log(QStringLiteral("CTL clear"));
    } else if (cmd == QLatin1String("release")) {
        // Every device leaves what it keeps until told: a fixed output and the simulations.
        for (Device &d : m_options.devices) {
            d.fixedCurrent = false;
            d.familyFixed = false;
            // Bit 0x08 reports a fixed loop current and has to go together with fixedCurrent,
            // otherwise the status byte would contradict the current. The cast keeps the low eight
            // bits of the complement, 0xF7.
            d.status &= quint8(~0x08);
            d.pvSimulated = false;
            d.statusSimulated = false;
        }
        log(QStringLiteral("CTL release"));
    } else if (cmd.startsWith(QLatin1String("fault "))) {
        Fault f;
        QString error;
        if (parseFault(cmd.mid(6), &f, &error)) {
            m_options.faults.append(f);
            log(QStringLiteral("CTL fault %1").arg(f.text));
        } else {
            log(QStringLiteral("CTL error %1").arg(error));
        }
    } else if (cmd.startsWith(QLatin1String("current "))) {
        // Changes only the type 1 reports, not the loop current a device calculates from its PV.
        // Text that is no number gives 0.
        m_options.current = cmd.mid(8).toDouble();
        log(QStringLiteral("CTL current %1").arg(m_options.current));
    } else if (cmd.startsWith(QLatin1String("unit "))) {
        m_options.currentUnit = quint8(cmd.mid(5).toInt());
        log(QStringLiteral("CTL unit %1").arg(m_options.currentUnit));
    } else {
        log(QStringLiteral("CTL unknown %1").arg(cmd));
    }
}

// Looks a device up by polling address, ignoring the two upper bits of the address byte. The
// pointer refers into m_options.devices and is good only while that list keeps its elements in
// place.
Device *Simulator::findShort(quint8 address)
{
    for (Device &d : m_options.devices) {
        // Before HART 6 a short address has four bits. A HART 5 device set to address 20 is
        // therefore not found here and can be reached only by its long address or its tag.
        const int limit = d.revision >= 6 ? 63 : 15;
        if ((address & 0x3F) == d.pollingAddress && d.pollingAddress <= limit)
            return &d;
    }
    return nullptr;
}

// Command 11 names the packed tag in 6 bytes, command 21 the long tag in 32, known only from HART
// 6 on. Shorter data match nothing, bytes beyond the tag are ignored, and of several devices with
// the same tag the first one answers.
Device *Simulator::findByTag(int command, const QByteArray &data)
{
    for (Device &d : m_options.devices) {
        if (command == 11 && data.size() >= 6 && data.left(6) == d.tag)
            return &d;
        if (command == 21 && d.revision >= 6 && data.size() >= 32 && data.left(32) == d.longTag)
            return &d;
    }
    return nullptr;
}

// Expects the five address bytes of a long frame, a length answerRequest has already ensured.
Device *Simulator::findLong(const QByteArray &address)
{
    // Bit 7 of the first byte names the master, bit 6 the burst mode: neither is part
    // of the device's identity.
    for (Device &d : m_options.devices) {
        const QByteArray u = d.uniqueId();
        if ((quint8(address.at(0)) & 0x3F) == quint8(u.at(0)) && address.mid(1) == u.mid(1))
            return &d;
    }
    return nullptr;
}

// Hands out the first fault in list order that fits the command; a negative command fits all of
// them. A count is lowered on each use and the fault removed at zero, so "*2" strikes twice. A
// fault without a positive count stays until "clear".
bool Simulator::takeFault(int command, Fault *fault)
{
    for (int i = 0; i < m_options.faults.size(); ++i) {
        Fault &f = m_options.faults[i];
        if (f.command >= 0 && f.command != command)
            continue;
        *fault = f;
        // The copy in *fault was made before this, because removing the element makes the
        // reference f invalid.
        if (f.count > 0 && --f.count == 0)
            m_options.faults.removeAt(i);
        return true;
    }
    return false;
}

// Carries out one command on the device and returns the data that follow the two status bytes.
// *code becomes 0 or the response code of a refusal, and a refusal leaves the stored settings as
// they were. The answer to a write is normally an echo of what was stored.
QByteArray Simulator::commandData(Device &dev, int command, const QByteArray &data, quint8 *code)
{
    *code = 0;
    QByteArray out;
    // A canned answer wins over everything below, including the length checks. A write command
    // answered this way is not stored.
    if (dev.canned.contains(command)) {
        *code = dev.canned.value(command).first;
        return dev.canned.value(command).second;
    }
    const bool rev6 = dev.revision >= 6;
    const bool rev7 = dev.revision >= 7;
    // Sets response code 5, too few data bytes. Handlers call it before touching the data, so the
    // indexing after it stays in bounds and a short write changes nothing.
    auto tooFew = [&](int n) {
        if (data.size() < n) {
            *code = 5;
            return true;
        }
        return false;
    };
    // The identity grows with the revision: 12 bytes for HART 5, 17 for HART 6 and 22 for HART 7.
    // Commands 0, 11 and 21 share it, so a master learns the same whichever way it finds the
    // device.
    auto identity = [&]() {
        out.append(char(254));
        out.append(char(dev.type[0]));
        out.append(char(dev.type[1]));
        out.append(char(dev.preamblesToDevice));
        out.append(char(dev.revision));
        out.append(char(dev.deviceRevision));
        out.append(char(dev.softwareRevision));
        // The hardware revision takes the upper five bits of this byte; the lower three, the
        // signalling code, stay 0. Revision 1 is sent as 08.
        out.append(char(quint8(dev.hardwareRevision << 3)));
        out.append(char(0)); // flags
        out.append(reinterpret_cast<const char *>(dev.id), 3);
        if (rev6) {
            out.append(char(dev.preamblesFromDevice));
            out.append(char(4)); // maximum number of device variables
            out.append(char(dev.configChanges >> 8));
            out.append(char(dev.configChanges & 0xFF));
            out.append(char(0)); // extended field device status
        }
        if (rev7) {
            out.append(reinterpret_cast<const char *>(dev.manufacturer), 2);
            out.append(reinterpret_cast<const char *>(dev.manufacturer), 2); // private label
            out.append(char(1));                                             // device profile
        }
    };
    // Looks up a device variable by code. For an unknown code it returns false and leaves both
    // outputs alone, so the callers' starting values, unit 250 and 0.0, are what goes out.
    auto variable = [&](int code, quint8 *unit, float *value) {
        switch (code) {
        case 0:
            *unit = dev.pvUnit;
            *value = dev.primary();
            return true;
        case 1:
            *unit = dev.svUnit;
            *value = dev.sv;
            return true;
        case 2:
            *unit = dev.tvUnit;
            *value = dev.tv;
            return true;
        case 3:
            *unit = dev.qvUnit;
            *value = dev.qv;
            return true;
        default:
            return false;
        }
    };
    // Not limited, unlike the loop current: with a range of 0 to 100 and a PV of 110 it gives 110
    // while the current stays at 20.5 mA.
    auto percent = [&]() {
        const float span = dev.upperRange - dev.lowerRange;
        return span == 0.0f ? 0.0f : (dev.primary() - dev.lowerRange) / span * 100.0f;
    };
    // A configuration write counts and raises the configuration-changed status bit.
    auto changed = [&]() {
        // The counter goes out in the identity from HART 6 on and is what command 38 compares; the
        // status bit stays up until command 38 clears it.
        ++dev.configChanges;
        dev.status |= 0x40;
    };
    // A case that returns has dealt with the command. One that breaks out of this switch ends at
    // the bottom with code 64, which is how commands newer than the device's revision are refused.
    switch (command) {
    case 0:
    case 11: // the tag was matched by the caller
        identity();
        return out;
    case 21:
        if (!rev6)
            break;
        identity();
        return out;
    case 1:
        out.append(char(dev.pvUnit));
        appendFloat(out, dev.primary());
        return out;
    case 2:
        appendFloat(out, dev.loopCurrent());
        appendFloat(out, percent());
        return out;
    case 3:
        appendFloat(out, dev.loopCurrent());
        // Four groups are sent even when fewer variables are assigned, so the answer is 4 + 4 * 5
        // = 24 bytes long in any case.
        for (int k = 0; k < 4; ++k) {
            quint8 unit = 250;
            float value = 0.0f;
            variable(dev.variableCodes[k], &unit, &value);
            out.append(char(unit));
            appendFloat(out, value);
        }
        return out;
    case 6:
        if (tooFew(1))
            return out;
        // The highest address is 63 from HART 6 on and 15 before. The test comes before the
        // assignment, so a refused request leaves the address as it was.
        if (quint8(data.at(0)) > (rev6 ? 63 : 15)) {
            *code = 2;
            return out;
        }
        dev.pollingAddress = quint8(data.at(0));
        // Without the mode byte (and always before HART 6) the address decides it.
        if (rev6 && data.size() >= 2)
            dev.loopCurrentMode = quint8(data.at(1)) != 0 ? 1 : 0;
        else
            dev.loopCurrentMode = dev.pollingAddress == 0 ? 1 : 0;
        // loopCurrent() looks at the fixed level before multidrop, so a level left over here would
        // keep a parked device from going to 4 mA.
        if (dev.signallingDisabled()) {
            dev.fixedCurrent = false;
            dev.status &= quint8(~0x08);
        }
        changed();
        out.append(char(dev.pollingAddress));
        if (rev6)
            out.append(char(dev.loopCurrentMode));
        return out;
    case 7:
        if (!rev6)
            break;
        out.append(char(dev.pollingAddress));
        out.append(char(dev.loopCurrentMode));
        return out;
    case 8:
        if (!rev6)
            break;
        for (int k = 0; k < 4; ++k) {
            quint8 unit = 250;
            float value = 0.0f;
            out.append(char(variable(dev.variableCodes[k], &unit, &value) ? classificationOf(unit) : 0));
        }
        return out;
    case 9: {
        if (!rev6)
            break;
        if (tooFew(1))
            return out;
        out.append(char(0)); // extended field device status
        // HART 7 takes up to eight codes and HART 6 up to four; further ones are ignored. Each
        // gives eight bytes, so two codes on HART 7 make 1 + 16 + 4 = 21 bytes.
        for (int i = 0; i < qMin(int(data.size()), rev7 ? 8 : 4); ++i) {
            const quint8 vc = quint8(data.at(i));
            quint8 unit = 250;
            float value = 0.0f;
            const bool known = variable(vc, &unit, &value);
            out.append(char(vc));
            out.append(char(known ? classificationOf(unit) : 0));
            out.append(char(unit));
            appendFloat(out, value);
            out.append(char(known ? 0xC0 : 0x30)); // good / bad status
        }
        if (rev7)
            out.append(QByteArray("\x00\x01\x02\x03", 4)); // time stamp
        return out;
    }
    case 12:
        return dev.message;
    case 13:
        return dev.tag + dev.descriptor + dev.date;
    case 14:
        out.append(reinterpret_cast<const char *>(dev.sensorSerial), 3);
        out.append(char(dev.pvUnit));
        appendFloat(out, dev.upperSensorLimit);
        appendFloat(out, dev.lowerSensorLimit);
        appendFloat(out, dev.minimumSpan);
        return out;
    case 15:
        out.append(char(dev.alarmSelection));
        out.append(char(dev.transferFunction));
        out.append(char(dev.rangeUnit));
        appendFloat(out, dev.upperRange);
        appendFloat(out, dev.lowerRange);
        appendFloat(out, dev.damping);
        out.append(char(dev.writeProtect));
        out.append(char(250)); // reserved / private label
        if (rev6)
            out.append(char(0)); // analog channel flags
        return out;
    case 16:
        return dev.finalAssembly;
    case 17:
        if (tooFew(24))
            return out;
        // Stored as received, still packed, so command 12 gives back the same 24 bytes. Data after
        // them are ignored.
        dev.message = data.left(24);
        changed();
        return dev.message;
    case 18:
        if (tooFew(21))
            return out;
        // The tag takes effect at once: the next command 11 must name the new one.
        dev.tag = data.left(6);
        dev.descriptor = data.mid(6, 12);
        dev.date = data.mid(18, 3);
        changed();
        return dev.tag + dev.descriptor + dev.date;
    case 19:
        if (tooFew(3))
            return out;
        dev.finalAssembly = data.left(3);
        changed();
        return dev.finalAssembly;
    case 20:
        if (!rev6)
            break;
        return dev.longTag;
    case 22:
        if (!rev6)
            break;
        if (tooFew(32))
            return out;
        dev.longTag = data.left(32);
        changed();
        return dev.longTag;
    case 31: {
        // 16-bit command expansion: the sub-command number, then its data.
        if (tooFew(2))
            return out;
        // The sub-command number is sent high byte first: 04 80 is 0x0480.
        const int sub = quint8(data.at(0)) << 8 | quint8(data.at(1));
        const quint8 variable = data.size() > 2 ? quint8(data.at(2)) : 0;
        // Read answers start with the sub-command number, then the variable, then the values.
        // Write answers do not use this and return the request's data whole.
        out = data.left(2);
        switch (sub) {
        case 0x0401:
            // Reads return from inside this switch; the writes below break out of it instead, to
            // reach changed().
            out.append(char(variable)).append(char(dev.expansionSensorCode)).append(char(dev.expansionWires));
            return out;
        case 0x0402:
            return out.append(char(variable)).append(dev.expansionSensorBlock);
        case 0x0403:
            return out.append(char(variable)).append(dev.expansionCvd);
        case 0x0480:
            // Two bytes of number, one of variable and two of values. A refusal returns a new
            // empty array because out already holds the sub-command number.
            if (tooFew(5))
                return QByteArray();
            dev.expansionSensorCode = quint8(data.at(3));
            dev.expansionWires = quint8(data.at(4));
            break;
        case 0x0482:
        case 0x0483:
            if (tooFew(4))
                return QByteArray();
            // The two sub-commands differ only in the byte they set: 0x0482 sets byte 0, the
            // sensor code, and 0x0483 byte 1, the cold-junction mode.
            dev.expansionSensorBlock[sub == 0x0482 ? 0 : 1] = data.at(3);
            break;
        case 0x0484:
            if (tooFew(8))
                return QByteArray();
            // Replaces bytes 2 to 6, the byte before the temperature and the temperature itself,
            // with as many new ones, so the block stays seven bytes long. The bytes are kept in
            // the order the master sent them.
            dev.expansionSensorBlock.replace(2, 5, data.mid(3, 5));
            break;
        case 0x0485:
            if (tooFew(19))
                return QByteArray();
            dev.expansionCvd = data.mid(3, 16);
            break;
        case 0x020E:
            // Enter (1) or leave (0) the status simulation.
            if (tooFew(3))
                return QByteArray();
            if (variable > 1) {
                *code = 2; // invalid selection
                return QByteArray();
            }
            // Returns without going through changed(), as a simulation is no setting: neither the
            // change counter nor the status bit moves.
            dev.statusSimulated = variable == 1;
            return data;
        default:
            return data; // an action: answered with its data
        }
        // Reached only by the sub-commands that stored something.
        changed();
        return data;
    }
    case 33:
        // Up to four codes are answered, six bytes for each. Without any code the answer is empty
        // and still a success.
        for (int i = 0; i < qMin(int(data.size()), 4); ++i) {
            quint8 unit = 250;
            float value = 0.0f;
            variable(quint8(data.at(i)), &unit, &value);
            out.append(data.at(i));
            out.append(char(unit));
            appendFloat(out, value);
        }
        return out;
    case 34:
        if (tooFew(4))
            return out;
        // The answer is made from the stored value, so the master sees what the device now holds.
        dev.damping = readFloat(data, 0);
        changed();
        appendFloat(out, dev.damping);
        return out;
    case 35:
        if (tooFew(9))
            return out;
        // Unit first, then the upper and after it the lower value, the same order command 15
        // reports them in.
        dev.rangeUnit = quint8(data.at(0));
        dev.upperRange = readFloat(data, 1);
        dev.lowerRange = readFloat(data, 5);
        changed();
        return data.left(9);
    case 36:
        // Only one end of the range moves; the other keeps its value, so the span changes. This
        // uses the stored pv and not primary(), which the reading commands use.
        dev.upperRange = dev.pv;
        changed();
        return out;
    case 37:
        dev.lowerRange = dev.pv;
        changed();
        return out;
    case 38:
        // HART 7: the master names the change counter it saw; another one is refused.
        if (rev7 && data.size() >= 2 &&
            ((quint8(data.at(0)) << 8) | quint8(data.at(1))) != dev.configChanges) {
            *code = 9;
            return out;
        }
        // Only the flag is cleared; the counter keeps its value, so a later change can still be
        // told apart. A HART 7 request without a counter clears the flag unconditionally.
        dev.status &= quint8(~0x40);
        if (rev7) {
            out.append(char(dev.configChanges >> 8));
            out.append(char(dev.configChanges & 0xFF));
        }
        return out;
    case 40: {
        if (tooFew(4))
            return out;
        if (dev.signallingDisabled()) {
            *code = 11; // multidrop: the loop current cannot be fixed
            return out;
        }
        const float level = readFloat(data, 0);
        // Level 0 leaves the fixed-current mode: the current follows the PV again.
        dev.fixedCurrent = level != 0.0f;
        // Once the range and mode checks have passed, the level is taken as it is: 41 40 00 00
        // fixes the current at 12 mA.
        dev.fixedLevel = level;
        // The status bit must follow fixedCurrent in both directions, since the master learns of a
        // fixed loop from this bit.
        if (dev.fixedCurrent)
            dev.status |= 0x08;
        else
            dev.status &= quint8(~0x08);
        appendFloat(out, level);
        return out;
    }
    case 41:
    case 42:
        // Self-test and reset are acknowledged without data and leave the device's state alone.
        return out;
    case 43:
        // Sets the stored PV itself to zero, and does not count as a configuration change.
        dev.pv = 0.0f;
        return out;
    case 44:
        if (tooFew(1))
            return out;
        // The PV and the range share the unit. Only the code changes; the numbers are not
        // converted.
        dev.pvUnit = dev.rangeUnit = quint8(data.at(0));
        changed();
        return data.left(1);
    case 45:
    case 46:
        if (tooFew(4))
            return out;
        // The loop trims are acknowledged with the level they were given; nothing is stored, and
        // the reported current does not shift.
        return data.left(4);
    case 48:
        // The first argument is the fill byte and the second the new size, so this makes an
        // all-zero answer whose length depends on the revision.
        out.fill(0, rev7 ? 25 : rev6 ? 9 : 6);
        // Standardized status 0, bit 0: simulation active.
        if (dev.moreStatus())
            out[8] = char(0x01);
        return out;
    case 50:
        out.append(reinterpret_cast<const char *>(dev.variableCodes), 4);
        return out;
    case 51:
        if (tooFew(1))
            return out;
        // A request with fewer than four codes changes only the first positions. Codes are not
        // checked; an unknown one later reads as unit 250 with value 0.0.
        for (int i = 0; i < qMin(int(data.size()), 4); ++i)
            dev.variableCodes[i] = quint8(data.at(i));
        changed();
        return data.left(4);
    case 59:
        if (tooFew(1))
            return out;
        // The allowed count is 5 to 20. Code 4 says the value is too small, code 3 that it is too
        // large.
        if (quint8(data.at(0)) < 5 || quint8(data.at(0)) > 20) {
            *code = quint8(data.at(0)) < 5 ? 4 : 3;
            return out;
        }
        dev.preamblesFromDevice = quint8(data.at(0));
        // From here on this device no longer follows --preambles. answerRequest builds the
        // preambles after the command has run, so the answer to this command already has the new
        // number.
        dev.answerPreambles = dev.preamblesFromDevice;
        changed();
        return data.left(1);
    case 60:
        // Analog channel and percent of range; every channel is the loop current, or the
        // channel of --analog in its unit over its levels.
        if (tooFew(1))
            return out;
        out.append(data.at(0));
        if (dev.analogKnown) {
            out.append(char(dev.analogUnit));
            // The channel is limited to its end levels, unlike the percentage sent after it. With
            // levels 1 and 5, 50 percent gives 3 and 110 percent gives 5.
            appendFloat(out, dev.fixedCurrent ? dev.fixedLevel
                                              : dev.analogLower + (dev.analogUpper - dev.analogLower) *
                                                                      qBound(0.0f, percent() / 100.0f, 1.0f));
        } else {
            out.append(char(39)); // mA
            appendFloat(out, dev.loopCurrent());
        }
        appendFloat(out, percent());
        return out;
    case 70:
        // Analog channel endpoint values: channel, unit, upper and lower level.
        if (!dev.analogKnown) {
            *code = 64; // command not implemented
            return out;
        }
        // The length is checked only after the channel is known to exist, so a device without one
        // reports code 64 even for an empty request.
        if (tooFew(1))
            return out;
        out.append(data.at(0));
        out.append(char(dev.analogUnit));
        appendFloat(out, dev.analogUpper);
        appendFloat(out, dev.analogLower);
        return out;
    case 66: {
        // Enter/exit fixed analog channel mode; not-a-number leaves it.
        if (tooFew(6))
            return out;
        // The refusals come before the first assignment, so neither multidrop nor a wrong unit
        // disturbs a level fixed earlier.
        if (dev.signallingDisabled()) {
            *code = 11;
            return out;
        }
        if (dev.analogKnown && quint8(data.at(1)) != dev.analogUnit) {
            *code = 12; // invalid units code
            return out;
        }
        const float level = readFloat(data, 2);
        // Not-a-number is the release signal because 0 can be a valid level of a channel; command
        // 40 uses 0 for the same purpose.
        dev.fixedCurrent = !std::isnan(level);
        dev.fixedLevel = dev.fixedCurrent ? level : 0.0f;
        if (dev.fixedCurrent)
            dev.status |= 0x08;
        else
            dev.status &= quint8(~0x08);
        return data.left(6);
    }
    case 67:
    case 68:
        // Trim analog channel zero / gain: the channel, units and the level measured.
        if (tooFew(6))
            return out;
        // A trim needs a known output, so the channel must have been fixed before, by command 66
        // or 40. The measured level is only echoed.
        if (!dev.fixedCurrent) {
            *code = 9; // not in the proper analog channel mode
            return out;
        }
        if (dev.analogKnown && quint8(data.at(1)) != dev.analogUnit) {
            *code = 12; // invalid units code
            return out;
        }
        return data.left(6);
    case 79:
        // Write device variable: code, command code (0 normal, 1 fixed), units, value, status.
        if (tooFew(8))
            return out;
        if (quint8(data.at(0)) > 3) {
            *code = 2;
            return out;
        }
        // Variable 0 fixed at the value (1) or back to normal (0): the PV simulated.
        if (quint8(data.at(0)) == 0) {
            // A command code other than 1 ends the simulation. The value starts at byte 3, after
            // variable, command code and unit. Variables 1 to 3 are acknowledged but not
            // simulated.
            dev.pvSimulated = quint8(data.at(1)) == 1;
            if (dev.pvSimulated)
                dev.simulatedPv = readFloat(data, 3);
        }
        return data.left(8);
    case 95:
        // Communication statistics: STX received, ACK sent, BACK sent.
        out.append(char(dev.requestsReceived >> 8)).append(char(dev.requestsReceived & 0xFF));
        // Both counters were raised before this command ran, so the answer counts itself. A
        // request silenced by a fault raises only the first one.
        out.append(char(dev.answersSent >> 8)).append(char(dev.answersSent & 0xFF));
        out.append(char(0)).append(char(0));
        return out;
    case 80:
        if (tooFew(1))
            return out;
        out.append(data.at(0));
        out.append(char(dev.pvUnit));
        appendFloat(out, dev.lowerTrim);
        appendFloat(out, dev.upperTrim);
        return out;
    case 81:
        if (tooFew(1))
            return out;
        out.append(data.at(0));
        out.append(char(3)); // lower and upper trim points supported
        out.append(char(dev.pvUnit));
        // The span in which each trim point may lie: the lower one within 10 units above the lower
        // sensor limit, the upper one within 10 below the upper limit. The minimum distance
        // follows.
        appendFloat(out, dev.lowerSensorLimit);
        appendFloat(out, dev.lowerSensorLimit + 10.0f);
        appendFloat(out, dev.upperSensorLimit - 10.0f);
        appendFloat(out, dev.upperSensorLimit);
        appendFloat(out, dev.minimumSpan);
        return out;
    case 82:
        if (tooFew(7))
            return out;
        // Point 1 is the lower one and other numbers mean the upper one. The value follows the
        // variable, point and unit bytes; it is not held against the limits command 81 reports.
        if (data.at(1) == 1)
            dev.lowerTrim = readFloat(data, 3);
        else
            dev.upperTrim = readFloat(data, 3);
        return data.left(7);
    case 83:
        if (tooFew(1))
            return out;
        dev.lowerTrim = 0.0f;
        dev.upperTrim = 100.0f;
        return data.left(1);
    default:
        // False means that the device belongs to no family, so the command ends with code 64 like
        // other unknown ones.
        if (command >= 128 && familyCommandData(dev, command, data, code, &out))
            return out;
        break;
    }
    *code = 64; // command not implemented
    return QByteArray();
}

namespace {

// Device families by expanded device type, with the data length of each of their
// device-specific read commands. A family's other commands at 128 and above are
// settings writes and actions, answered with the request's data.
// The sensor serial numbers the EJX and the Deltabar S read, each at its whole length.
const char EjxSensorSerial[] = "EJX SENSOR SERIAL 0123456789AB";
// Sixteen characters fill the twelve packed bytes exactly.
const char DeltabarSensorSerial[] = "DBS SENSOR 01234";

// One read command and the length of its answer, which is filled with zeros unless
// familyCommandData has a value for it.
struct FamilyRead {
    int command;
    int length;
};
// One device family, found by the two type bytes. With byParameter set, some commands carry a
// parameter number and reach Device::parameters; other commands still go through the list of
// reads.
struct Family {
    quint8 type[2];
    bool byParameter; // reads and writes by parameter number
    QList<FamilyRead> reads;
};

// The table is built on the first call and lives until the program ends, so familyOf can hand out
// pointers into it. The two shared lists stand first because table entries are made from them.
const QList<Family> &families()
{
    // Command 128 is listed here with 18 bytes. The lists are searched first, so these devices
    // give that read and not the output kind.
    static const QList<FamilyRead> inHouse = {{128, 18}, {129, 24}, {146, 25}, {148, 16},
                                              {151, 2},  {152, 66}, {154, 71}};
    static const QList<FamilyRead> dav20h = {{130, 12}, {132, 2},  {134, 2}, {145, 4}, {147, 4},
                                             {174, 5},  {176, 29}, {178, 1}, {180, 74}};
    static const QList<Family> table = {
        // METRAN-150: its output kind, settings commands
        {{0x99, 0x79}, false, {{188, 1}}},
        // EJX
        {{0x37, 0x51},
         false,
         {{130, 14}, {135, 19}, {146, 1}, {168, 9}, {169, 17}, {173, 13}, {177, 24}, {178, 4}, {183, 3}}},
        // Pretop 5335, WIKA T32, PR 5337
        {{0x6D, 0xEF}, false, {{140, 16}, {142, 5}, {146, 16}, {148, 24}}},
        {{0x6B, 0xEF}, false, {{130, 19}, {134, 10}, {140, 16}, {172, 18}}},
        {{0x6D, 0xEB}, false, {{142, 5}, {146, 16}, {148, 24}}},
        // PX 0612/M3-H, СК 0612-ВТ, VEYA TM-2Ex
        {{0xE4, 0xD5}, false, inHouse},
        {{0xE4, 0x7A}, false, inHouse},
        {{0xE3, 0x32}, false, inHouse + QList<FamilyRead>{{136, 22}}},
        // QEX and QJ flow meters
        {{0xE4, 0xB8}, false, {{132, 46}}},
        {{0xE4, 0xC2}, false, {{132, 46}}},
        // DAV-30M, DAV-20H, DAV-10SH, DAV-10H
        {{0xE3, 0x30}, false, {{164, 16}, {168, 20}, {170, 8}, {172, 2}}},
        {{0xE0, 0xCB}, false, dav20h},
        {{0xE1, 0xF1}, false, dav20h + QList<FamilyRead>{{128, 18}, {187, 1}, {190, 1}}},
        {{0xE0, 0xCA}, false, dav20h},
        // Rosemount 644
        {{0x26, 0x18},
         false,
         {{136, 5},
          {138, 1},
          {140, 5},
          {142, 19},
          {146, 2},
          {150, 1},
          {174, 17},
          {176, 1},
          {186, 5},
          {189, 16}}},
        // TMT82, Deltabar S: parameters
        {{0x11, 0xCC}, true, {{174, 17}, {189, 3}}},
        {{0x11, 0x17}, true, {}},
        // EJA, SITRANS P DS, 3051C LP, 373X-3
        {{0x37, 0x04}, false, {{150, 7}, {160, 18}, {163, 9}, {169, 24}}},
        {{0x2A, 0x0B}, false, {{154, 16}, {162, 6}, {168, 10}, {174, 1}, {232, 8}}},
        {{0x26, 0x0F}, false, {{128, 12}}},
        {{0x42, 0xEF}, false, {{128, 20}, {130, 8}, {134, 14}, {136, 29}, {171, 1}}},
    };
    return table;
}

// Type 0x3751 gives 0x37, type 0xE4D5 gives 0x60, and a type that is not in the table gives 0x60
// whatever its first byte.
quint8 makerOf(quint8 high, quint8 low)
{
    // A family of another maker than the in-house one has that maker's code as the
    // first byte of its type; devices of no family are the in-house maker's.
    for (const Family &f : families()) {
        if (f.type[0] == high && f.type[1] == low)
            return high >= 0xE0 && high <= 0xE4 ? 0x60 : high;
    }
    return 0x60;
}

// Returns nullptr for a type outside the table; such a device has no commands from 128 up except
// canned ones.
const Family *familyOf(const Device &dev)
{
    for (const Family &f : families()) {
        if (f.type[0] == dev.type[0] && f.type[1] == dev.type[1])
            return &f;
    }
    return nullptr;
}

// Length of a parameter's value when it was never written: texts and codes by
// number, four bytes (a value) for the rest.
int parameterLength(bool tmt82, quint16 number)
{
    // Reads as a chain: 24 bytes for parameter 27, one byte for 6159 (24 * 256 + 15) and 6155, and
    // four for the rest.
    if (tmt82)
        return number == 27 ? 24 : number == 24 * 256 + 15 || number == 24 * 256 + 11 ? 1 : 4;
    switch (number) {
    case 41:
    case 164:
        return 16;
    case 160:
        return 8;
    case 47:
    case 67:
    case 150:
        return 1;
    default:
        return 4;
    }
}

// A parameter never written: Deltabar S parameter 41, the sensor serial number, is 16
// packed characters in its first 12 bytes; the rest read as zeros.
QByteArray parameterDefault(bool tmt82, quint16 number)
{
    // Starts with the full length in zeros. The serial number replaces the first 12 of parameter
    // 41's 16 bytes, so the length stays 16.
    QByteArray value(parameterLength(tmt82, number), '\0');
    if (!tmt82 && number == 41)
        value.replace(0, 12, packAscii(QString::fromLatin1(DeltabarSensorSerial), 12));
    return value;
}

} // namespace

// Answers the device-specific commands. It returns false only for a device without a family; true
// means answered, which includes refusals with *code set. The order of the steps matters:
// parameter access, listed reads, the output kind, the PV simulation, and last the echo that takes
// whatever is left.
bool Simulator::familyCommandData(Device &dev, int command, const QByteArray &data, quint8 *code,
                                  QByteArray *out)
{
    const Family *family = familyOf(dev);
    if (!family)
        return false;
    if (family->byParameter) {
        // The two families that work by parameter are told apart by the low type byte alone.
        const bool tmt82 = family->type[1] == 0xCC;
        // TMT82 170 and Deltabar S 170/172 read with the number in front of the
        // value, Deltabar S 174 the value alone; TMT82 171 and Deltabar S 173 write.
        const bool read = command == 170 || (!tmt82 && (command == 172 || command == 174));
        const bool write = tmt82 ? command == 171 : command == 173;
        // Other commands of these families go on to the list below. That is why 174 is excluded as
        // a parameter read for the TMT82: there it is a listed read of 17 bytes.
        if (read || write) {
            if (data.size() < 2) {
                *code = 5; // too few data bytes
                return true;
            }
            // The number is sent high byte first: 00 96 is parameter 150.
            const quint16 number = quint16(quint8(data.at(0)) << 8 | quint8(data.at(1)));
            if (write) {
                // Stored without a length check, so a later read returns just as many bytes as
                // were written.
                dev.parameters.insert(number, data.mid(2));
                // The trim's fixed-output mode: TMT82 0x80EE enters it, 0x80EC leaves it;
                // Deltabar S 5 enters it, 0 leaves it.
                if (tmt82 && number == 0x0812)
                    dev.familyFixed = data.mid(2) == QByteArray("\x80\xEE", 2);
                else if (!tmt82 && number == 0x0096)
                    dev.familyFixed = data.size() > 2 && data.at(2) != 0;
                // The same bookkeeping as changed(), which exists only inside commandData.
                ++dev.configChanges;
                dev.status |= 0x40;
                *out = data;
                return true;
            }
            // The default is used only for a number that was never written; a value written as
            // empty stays empty.
            const QByteArray value = dev.parameters.value(number, parameterDefault(tmt82, number));
            *out = command == 174 ? value : data.left(2) + value;
            return true;
        }
    }
    // The request's data are ignored for listed reads, and the length comes from the table.
    for (const FamilyRead &r : family->reads) {
        if (r.command == command) {
            *out = QByteArray(r.length, '\0');
            // EJX: the sensor serial number, 32 packed characters in all 24 bytes.
            if (family->type[0] == 0x37 && family->type[1] == 0x51 && command == 177)
                *out = packAscii(QString::fromLatin1(EjxSensorSerial), 24);
            return true;
        }
    }
    if (command == 128) {
        // The output kind (current output, no option, output limits 3.8 and 20.5 mA) is
        // known to the in-house and SITRANS devices the configurator asks it of; the
        // other families do not know the command.
        const bool inHouse = family->type[0] >= 0xE0 && family->type[0] <= 0xE4;
        const bool sitrans = family->type[0] == 0x2A && family->type[1] == 0x0B;
        if (!inHouse && !sitrans) {
            *code = 64; // command not implemented
            return true;
        }
        *out = QByteArray("\x01\x00", 2);
        // Two code bytes and two floats make ten bytes: 01 00, then 40 73 33 33 for 3.8 and 41 A4
        // 00 00 for 20.5.
        appendFloat(*out, 3.8f);
        appendFloat(*out, 20.5f);
        return true;
    }
    // Five bytes are needed even to switch off, where the value is not used. 01 41 C8 00 00
    // simulates a PV of 25.0.
    if (command == 161 && family->type[0] >= 0xE0 && family->type[0] <= 0xE4) {
        // The in-house PV simulation: on (1) or off (0), then the value.
        if (data.size() < 5) {
            *code = 5; // too few data bytes
            return true;
        }
        if (quint8(data.at(0)) > 1) {
            *code = 2; // invalid selection
            return true;
        }
        dev.pvSimulated = data.at(0) == 1;
        if (dev.pvSimulated)
            dev.simulatedPv = readFloat(data, 1);
        *out = data;
        return true;
    }
    // Settings writes and actions answer with what they were given.
    *out = data;
    // The echo counts as success but stores nothing, so a setting written this way cannot be read
    // back.
    return true;
}

// Turns one request into the bytes to send and writes a full account into *logText. A null result
// means that nothing is sent, while an empty but non-null one is sent as a datagram without a
// frame; callers must test isNull() and not isEmpty(). *delayMs and *followUp are set only by
// faults, and followUp may be nullptr.
QByteArray Simulator::answerRequest(const QByteArray &request, QString *logText, int *delayMs,
                                    QByteArray *followUp)
{
    *delayMs = 0;
    if (followUp)
        followUp->clear();
    QString &text = *logText;
    text = QStringLiteral("REQ %1").arg(QString::fromLatin1(request.toHex(' ')));
    int pos = 0;
    // Any number of preambles is accepted, even none; the number is only logged.
    while (pos < request.size() && quint8(request.at(pos)) == 0xFF)
        ++pos;
    const int preambles = pos;
    if (pos >= request.size()) {
        text += QStringLiteral(" | no frame");
        return QByteArray();
    }
    // Delimiter: bit 7 long address, bits 6-5 expansion bytes, bits 2-0 frame type.
    const quint8 delimiter = quint8(request.at(pos));
    // Delimiter 0x82 means a long address, no expansion bytes and frame type 2. The address then
    // has 5 bytes and the header 1 + 5 + 0 + 2 = 8.
    const bool longAddress = delimiter & 0x80;
    const int expansion = (delimiter >> 5) & 0x03;
    const int frameType = delimiter & 0x07;
    const int addressLength = longAddress ? 5 : 1;
    const int header = 1 + addressLength + expansion + 2; // delimiter .. byte count
    // Type 2 is a request from a master. Others, such as a device's own answers, must stay
    // unanswered.
    if (frameType != 2) {
        text += QStringLiteral(" | not a start-of-text frame");
        return QByteArray();
    }
    // Must come before the command and the byte count are read, as both lie at the end of the
    // header.
    if (request.size() - pos < header) {
        text += QStringLiteral(" | short frame");
        return QByteArray();
    }
    const QByteArray address = request.mid(pos + 1, addressLength);
    const int command = quint8(request.at(pos + 1 + addressLength + expansion));
    const int count = quint8(request.at(pos + header - 1));
    // The extra byte is the check byte. Bytes after it are ignored.
    if (request.size() - pos < header + count + 1) {
        text += QStringLiteral(" | frame shorter than its byte count");
        return QByteArray();
    }
    const QByteArray data = request.mid(pos + header, count);
    const QByteArray checked = request.mid(pos, header + count);
    const quint8 check = quint8(request.at(pos + header + count));
    text += QStringLiteral(" | pre=%1 %2 addr=%3 cmd=%4 data=%5")
                .arg(preambles)
                .arg(longAddress ? QStringLiteral("long") : QStringLiteral("short"))
                .arg(QString::fromLatin1(address.toHex()))
                .arg(command)
                .arg(QString::fromLatin1(data.toHex()));
    // A damaged request is met with silence, as its address cannot be relied on. It reaches no
    // device, raises no counter and uses up no fault.
    if (xorOf(checked) != check) {
        text += QStringLiteral(" | parity error");
        return QByteArray();
    }
    // The broadcast address is all zeros once the master and burst bits are masked out. It is
    // answered only for the two commands that name a tag, as otherwise several devices would be
    // meant.
    const bool broadcast =
        longAddress && (quint8(address.at(0)) & 0x3F) == 0 && address.mid(1) == QByteArray(4, '\0');
    const bool byTag = command == 11 || command == 21;
    Device *dev = nullptr;
    if (broadcast && byTag)
        dev = findByTag(command, data);
    else if (!broadcast)
        dev = longAddress ? findLong(address) : findShort(quint8(address.at(0)));
    // Commands 11 and 21 are answered only by the device whose tag they name.
    if (dev && byTag && !broadcast && findByTag(command, data) != dev)
        dev = nullptr;
    if (!dev) {
        text += QStringLiteral(" | no device");
        if (m_options.emptyWhenAbsent) {
            text += QStringLiteral(" | ANS ");
            // Empty but not null, so the caller still sends a datagram.
            return QByteArray("", 0);
        }
        return QByteArray();
    }
    ++dev->requestsReceived;
    Fault fault;
    // Taken only after a device was found, so requests to absent addresses do not use up a fault's
    // count.
    const bool faulty = takeFault(command, &fault);
    if (faulty)
        text += QStringLiteral(" | fault %1").arg(fault.text);
    // Returns before the command runs, so a silenced write leaves the device unchanged, as if the
    // request had been lost on the way.
    if (faulty && fault.kind == Fault::Silence) {
        text += QStringLiteral(" | silent");
        return QByteArray();
    }
    ++dev->answersSent;
    quint8 code = 0;
    QByteArray answerData;
    // The command is not carried out here: a write answered with busy or an error code stores
    // nothing. The other faults below run it and spoil only the answer.
    if (faulty && fault.kind == Fault::Code)
        code = quint8(fault.arg);
    else
        answerData = commandData(*dev, command, data, &code);
    const QByteArray rightData = answerData;
    // Cut before the frame is built, so the byte count and the check byte fit the shorter data and
    // the frame itself is valid.
    if (faulty && fault.kind == Fault::Short)
        answerData.truncate(fault.arg);
    const QByteArray commandBytes = request.mid(pos + 1 + addressLength, expansion);
    // The right answer frame; a fault then spoils a copy of it.
    auto buildFrame = [&](const QByteArray &answerAddress, int answerCommand) {
        QByteArray frame;
        frame.append(char(longAddress ? 0x86 : 0x06));
        frame.append(answerAddress);
        frame.append(commandBytes);
        frame.append(char(answerCommand));
        // The two status bytes count as well, so one byte of data gives a count of 3.
        frame.append(char(answerData.size() + 2));
        frame.append(char(code));
        // Read after the command has run, so the answer to a write already shows the
        // configuration-changed bit.
        frame.append(char(dev->fieldStatus()));
        frame.append(answerData);
        // The XOR is taken before the byte is appended, so it covers the frame from the delimiter
        // to the last data byte.
        frame.append(char(xorOf(frame)));
        return frame;
    };
    // A negative count means that the device has none of its own.
    const QByteArray preamble(dev->answerPreambles >= 0 ? dev->answerPreambles : m_options.answerPreambles,
                              char(0xFF));
    QByteArray answerAddress = address;
    // Sets the burst bit in the long address; a short address is left as it is.
    if (faulty && fault.kind == Fault::Burst && longAddress)
        answerAddress[0] = char(quint8(answerAddress.at(0)) | 0x40);
    // Flips the lowest bit of the last address byte, so an id ending in 03 comes back as 02. The
    // check byte is worked out afterwards and is right, which leaves the address as the only
    // fault.
    if (faulty && fault.kind == Fault::WrongAddress)
        answerAddress[addressLength - 1] = char(quint8(answerAddress.at(addressLength - 1)) ^ 0x01);
    // A wrong command is the next higher number, with 255 wrapping round to 0.
    QByteArray frame = buildFrame(
        answerAddress, faulty && fault.kind == Fault::WrongCommand ? (command + 1) & 0xFF : command);
    // XOR with a value other than zero always changes the byte, so the check is certain to fail.
    if (faulty && fault.kind == Fault::BadCheck)
        frame[frame.size() - 1] = char(quint8(frame.back()) ^ 0x5A);
    // Counts frame bytes only; the preambles are added later and stay whole. A number above the
    // frame's length changes nothing.
    if (faulty && fault.kind == Fault::Truncate)
        frame = frame.left(fault.arg);
    if (faulty && fault.kind == Fault::OnlyPreambles)
        frame.clear();
    if (faulty && fault.kind == Fault::Late)
        *delayMs = fault.arg;
    const QByteArray answer = faulty && fault.kind == Fault::Empty ? QByteArray("", 0) : preamble + frame;
    text += QStringLiteral(" | ANS %1").arg(QString::fromLatin1(answer.toHex(' ')));
    if (faulty && fault.thenAnswer && followUp) {
        // buildFrame reads answerData by reference, so the data that a "short" fault cut must be
        // put back before the second frame is built.
        answerData = rightData;
        *followUp = preamble + buildFrame(address, command);
        text += QStringLiteral(" | THEN %1").arg(QString::fromLatin1(followUp->toHex(' ')));
    }
    return answer;
}

// The first byte of each datagram is its type and the payload follows. It goes to the peer port on
// the local host.
void Simulator::sendDatagram(quint8 type, const QByteArray &payload)
{
    QByteArray datagram;
    datagram.append(char(type));
    datagram.append(payload);
    m_socket.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), m_options.peerPort);
}

// Reads until the queue is empty, because Qt does not signal readyRead again for datagrams left
// unread. One call may therefore answer several requests, in the order they came.
void Simulator::onReadyRead()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket.receiveDatagram();
        const QByteArray bytes = d.data();
        // Both address and port must be those of the peer, so a stray local program cannot change
        // a device's state.
        if (d.senderAddress() != QHostAddress(QHostAddress::LocalHost) ||
            d.senderPort() != m_options.peerPort) {
            log(QStringLiteral("DROP from %1:%2").arg(d.senderAddress().toString()).arg(d.senderPort()));
            continue;
        }
        if (bytes.isEmpty()) {
            log(QStringLiteral("DROP empty"));
            continue;
        }
        const quint8 type = quint8(bytes.at(0));
        const QByteArray payload = bytes.mid(1);
        if (type == 6) {
            QString text;
            int delay = 0;
            QByteArray followUp;
            const QByteArray answer = answerRequest(payload, &text, &delay, &followUp);
            log(text);
            // Null stands for silence. An empty answer passes this test and goes out as the single
            // type byte 7.
            if (answer.isNull())
                continue;
            if (delay > 0) {
                // The answer is copied into the lambda, as the local one is gone when the timer
                // fires. Giving this as context drops the call if the simulator is destroyed
                // first. Other requests are served in the meantime.
                QTimer::singleShot(Timing::ms(delay), this, [this, answer] {
                    sendDatagram(7, answer);
                    log(QStringLiteral("LATE %1").arg(QString::fromLatin1(answer.toHex(' '))));
                });
            } else {
                sendDatagram(7, answer);
            }
            if (!followUp.isEmpty())
                sendDatagram(7, followUp);
        } else if (type == 2 && payload.size() == 1) {
            log(QStringLiteral("TYPE2 %1").arg(quint8(payload.at(0))));
            if (payload.at(0) != 0) {
                // Starting a running timer begins its interval anew, so a repeated request does
                // not add a second series of reports.
                m_reportTimer.start(Timing::ms(1000));
            } else {
                m_reportTimer.stop();
            }
        } else {
            log(QStringLiteral("TYPE%1 %2").arg(type).arg(QString::fromLatin1(payload.toHex(' '))));
        }
    }
}

// Sends the configured current and not that of a device. The value is a double with its least
// significant byte first, unlike the floats in HART frames: 4.0 in unit 39 makes the datagram 01
// 27 00 00 00 00 00 00 10 40.
void Simulator::onReportTimer()
{
    QByteArray payload;
    payload.append(char(m_options.currentUnit));
    const double value = m_options.current;
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    char bytes[8];
    qToLittleEndian<quint64>(bits, bytes);
    payload.append(bytes, 8);
    sendDatagram(1, payload);
}

} // namespace HartSim

// kr70-sim: the KR70 comparator on a serial line, for tests and bench work.
//
// It reads request frames (destination 1, length = size - 3, control 0x44,
// source 0, command, payload, check byte over bytes 1 .. size-2) and answers
// each valid one with the 6-byte frame 00 03 04 01 <command> <check>.
// Command 1 resets the output to zero; command 16 sets it from its payload
// (8 packed BCD digits, the range code, 0x03 0xE8). Invalid requests get no
// answer.
//
// Bench coupling: every change of the output is printed on standard output as
// "output <value> <unit>" (unit mV or mA, sign from the polarity of the range
// code) and written whole to the --value-file as "<value> <unit>", so a bench
// model can hand what the comparator puts out to the calibrator it feeds.
//
// Every request goes to the --log file as one line: the request's bytes in
// hexadecimal, " -> ", then the answer's bytes, "silent" or "invalid".
//
// Faults (--fault, repeatable, or one per line on standard input, each answered
// "ok" or "error <reason>" on standard output):
//   silence [N]        no answer to the next N valid requests (-1: all)
//   badcheck [N]       a wrong check byte in the next N answers
//   wrongcommand [N]   another command number in the next N answers
//   short [N]          answers of 5 bytes only
//   badcontrol [N]     bit 6 set in the control byte of the next N answers
//   badaddress [N]     answers from source address 2 instead of 1
//   clear              remove all faults
// Prints "ready" once the port is open.

#include "framework/Timing.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

uchar checkByteOf(const QByteArray &data)
{
    uchar c = 0;
    uchar p = 0;
    for (const char ch : data) {
        uchar b = uchar(ch);
        // Bitwise CRC-8, generator 0xCA, most significant bit first.
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80) ? uchar((c << 1) ^ 0xCA) : uchar(c << 1);
        for (; b; b &= uchar(b - 1))
            p ^= 1;
    }
    return uchar(~((p << 7) | (c >> 1)));
}

struct Fault {
    QString kind;
    int remaining = 0; // -1: always
};

class Kr70Sim : public QObject {
public:
    QString logPath;
    QString valueFile;

    bool open(const QString &path)
    {
        m_port.setPortName(path);
        if (!m_port.open(QIODevice::ReadWrite))
            return false;
        m_port.setBaudRate(57600);
        m_port.setDataBits(QSerialPort::Data8);
        m_port.setParity(QSerialPort::MarkParity);
        m_port.setStopBits(QSerialPort::OneStop);
        m_port.setFlowControl(QSerialPort::NoFlowControl);
        connect(&m_port, &QSerialPort::readyRead, this, &Kr70Sim::onReadable);
        m_stale.setSingleShot(true);
        connect(&m_stale, &QTimer::timeout, this, [this] { m_buffer.clear(); });
        return true;
    }

    QString control(const QString &line)
    {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return QStringLiteral("empty command");
        const QString kind = words.at(0);
        if (kind == QLatin1String("clear")) {
            m_faults.clear();
            return QString();
        }
        static const QStringList kinds = {QStringLiteral("silence"),      QStringLiteral("badcheck"),
                                          QStringLiteral("wrongcommand"), QStringLiteral("short"),
                                          QStringLiteral("badcontrol"),   QStringLiteral("badaddress")};
        if (!kinds.contains(kind))
            return QStringLiteral("unknown fault ") + kind;
        Fault f;
        f.kind = kind;
        f.remaining = 1;
        if (words.size() > 1) {
            bool ok = false;
            f.remaining = words.at(1).toInt(&ok);
            if (!ok)
                return QStringLiteral("bad count ") + words.at(1);
        }
        m_faults.append(f);
        return QString();
    }

private:
    void onReadable()
    {
        m_buffer.append(m_port.readAll());
        // A frame's bytes arrive close together; a rest left alone is dropped.
        m_stale.start(Timing::ms(500));
        for (;;) {
            while (!m_buffer.isEmpty() && uchar(m_buffer.at(0)) != 1) {
                log(m_buffer.left(1), QStringLiteral("invalid"));
                m_buffer.remove(0, 1);
            }
            if (m_buffer.size() < 2)
                return;
            const int size = uchar(m_buffer.at(1)) + 3;
            if (size < 6) {
                log(m_buffer.left(2), QStringLiteral("invalid"));
                m_buffer.remove(0, 2);
                continue;
            }
            if (m_buffer.size() < size)
                return;
            const QByteArray frame = m_buffer.left(size);
            m_buffer.remove(0, size);
            handle(frame);
        }
    }

    QString takeFault()
    {
        for (Fault &f : m_faults) {
            if (f.remaining == 0)
                continue;
            if (f.remaining > 0)
                --f.remaining;
            return f.kind;
        }
        return QString();
    }

    void handle(const QByteArray &frame)
    {
        const int n = frame.size();
        const bool valid = uchar(frame.at(2)) == 0x44 && uchar(frame.at(3)) == 0 &&
                           checkByteOf(frame.mid(1, n - 2)) == uchar(frame.at(n - 1));
        const uchar command = uchar(frame.at(4));
        const QByteArray payload = frame.mid(5, n - 6);
        if (!valid || (command == 16 && !setOutput(payload)) || (command != 1 && command != 16)) {
            log(frame, QStringLiteral("invalid"));
            return;
        }
        if (command == 1)
            publish(0.0, m_unit);
        const QString fault = takeFault();
        if (fault == QLatin1String("silence")) {
            log(frame, QStringLiteral("silent"));
            return;
        }
        QByteArray answer;
        answer.append(char(0)).append(char(3));
        answer.append(char(fault == QLatin1String("badcontrol") ? 0x44 : 0x04));
        answer.append(char(fault == QLatin1String("badaddress") ? 2 : 1));
        answer.append(char(fault == QLatin1String("wrongcommand") ? uchar(command + 1) : command));
        answer.append(char(checkByteOf(answer.mid(1))));
        if (fault == QLatin1String("badcheck"))
            answer[5] = char(uchar(answer.at(5)) ^ 0x01);
        if (fault == QLatin1String("short")) {
            answer.chop(1);
        }
        // Logged first: a driver that has its answer may look at the log at once.
        log(frame, QString::fromLatin1(answer.toHex(' ')));
        m_port.write(answer);
        m_port.flush();
    }

    // Command 16: BCD value, range code, 0x03 0xE8.
    bool setOutput(const QByteArray &payload)
    {
        if (payload.size() != 7 || uchar(payload.at(5)) != 0x03 || uchar(payload.at(6)) != 0xE8)
            return false;
        quint32 v = 0;
        for (int i = 0; i < 4; ++i) {
            const uchar b = uchar(payload.at(i));
            if ((b >> 4) > 9 || (b & 0x0F) > 9)
                return false;
            v = v * 100 + (b >> 4) * 10 + (b & 0x0F);
        }
        double scale = 0;
        double sign = 1;
        QString unit;
        switch (uchar(payload.at(4))) {
        case 5:
            sign = -1;
            [[fallthrough]];
        case 0:
            scale = 100000;
            unit = QStringLiteral("mV");
            break;
        case 6:
            sign = -1;
            [[fallthrough]];
        case 1:
            scale = 10000;
            unit = QStringLiteral("mV");
            break;
        case 3:
            sign = -1;
            [[fallthrough]];
        case 8:
            scale = 100;
            unit = QStringLiteral("mV");
            break;
        case 12:
            sign = -1;
            [[fallthrough]];
        case 17:
            scale = 100000;
            unit = QStringLiteral("mA");
            break;
        default:
            return false;
        }
        publish(sign * double(v) / scale, unit);
        return true;
    }

    void publish(double value, const QString &unit)
    {
        m_unit = unit;
        const QString text = QStringLiteral("%1 %2").arg(value, 0, 'g', 12).arg(unit);
        std::printf("output %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        if (!valueFile.isEmpty()) {
            QSaveFile f(valueFile);
            if (f.open(QIODevice::WriteOnly)) {
                f.write(text.toUtf8() + '\n');
                f.commit();
            }
        }
    }

    void log(const QByteArray &frame, const QString &outcome)
    {
        if (logPath.isEmpty())
            return;
        QFile f(logPath);
        if (f.open(QIODevice::Append | QIODevice::Text))
            f.write(frame.toHex(' ') + " -> " + outcome.toLatin1() + '\n');
    }

    QSerialPort m_port;
    QByteArray m_buffer;
    QTimer m_stale;
    QList<Fault> m_faults;
    QString m_unit = QStringLiteral("mV");
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kr70-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays the KR70 comparator on a serial line."));
    parser.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Serial device to serve."),
                                     QStringLiteral("path"));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Request log file."),
                                    QStringLiteral("file"));
    const QCommandLineOption valueOpt(QStringLiteral("value-file"),
                                      QStringLiteral("File that holds the present output."),
                                      QStringLiteral("file"));
    const QCommandLineOption faultOpt(QStringLiteral("fault"), QStringLiteral("A fault command."),
                                      QStringLiteral("command"));
    parser.addOptions({portOpt, logOpt, valueOpt, faultOpt});
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(portOpt)) {
        err << "kr70-sim: give --port <path>\n";
        return 2;
    }
    Kr70Sim sim;
    sim.logPath = parser.value(logOpt);
    sim.valueFile = parser.value(valueOpt);
    for (const QString &f : parser.values(faultOpt)) {
        const QString error = sim.control(f);
        if (!error.isEmpty()) {
            err << "kr70-sim: --fault " << f << ": " << error << "\n";
            return 2;
        }
    }
    if (!sim.open(parser.value(portOpt))) {
        err << "kr70-sim: cannot open " << parser.value(portOpt) << "\n";
        return 1;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(chunk, int(n));
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (line.isEmpty())
                continue;
            const QString error = sim.control(line);
            std::printf("%s\n", error.isEmpty() ? "ok" : ("error " + error).toUtf8().constData());
            std::fflush(stdout);
        }
    });

    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

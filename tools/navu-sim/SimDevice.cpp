/*
 * Simulates a calibrator that is seen through two tables of 65536 Modbus registers. A request PDU
 * first meets the queue of injected faults, then the checks of its function. A read runs the hooks
 * that overlap its range before the registers are fetched; a write stores all its words before its
 * hooks run. The hooks do the device's work: commands, clock, live values, HART relay, archive and
 * table windows, which share state through the registers and the members. Text commands of the
 * control channel queue faults or change that state directly.
 */
#include "tools/navu-sim/SimDevice.h"

#include "tools/navu-sim/SimChannels.h"
#include "tools/navu-sim/SimDefaults.h"

#include "framework/Timing.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

enum : int { FnReadHolding = 0x03, FnReadInput = 0x04, FnWriteSingle = 0x06, FnWriteMultiple = 0x10 };

quint16 word(const QByteArray &b, int at)
{
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

void appendWord(QByteArray *b, quint16 v)
{
    b->append(char(v >> 8));
    b->append(char(v & 0xFF));
}

bool parseNumber(const QString &text, int *out)
{
    bool ok = false;
    const int v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                                                                            : text.toInt(&ok, 10);
    if (ok)
        *out = v;
    return ok;
}

const QStringList kNames1 = {QStringLiteral("Pt100 001A"), QStringLiteral("Pt500 00FF"),
                             QStringLiteral("ТСМ-50М"), QStringLiteral("DS18B20")};
const QStringList kNames2 = {QStringLiteral("кПа"), QStringLiteral("МПа"), QString(),
                             QStringLiteral("кгс/см²"), QStringLiteral("мм рт.ст.")};

} // namespace

// Fills the tables first, then the identity registers, then the list of behaviours. Hooks run in
// the order they are registered here, which matters where one write reaches two of them, such as
// H435 or the archive's index and offset.
SimDevice::SimDevice(const Options &options)
    : m_options(options), m_hart(new HartSim::Simulator(options.hart))
{
    m_clock.start();
    m_regs[Holding].fill(0, 65536);
    m_regs[Input].fill(0, 65536);
    m_names1 = kNames1;
    m_names2 = kNames2;

    // Identity, device information, mode.
    setReg(Input, 0, quint16(options.initialMode));
    putText(Input, 1, 10, options.identity);
    putText(Input, 16, 20, QStringLiteral("NAVU-7700"));
    putText(Input, 36, 20, options.serial);
    setReg(Input, 56, 1);
    setReg(Input, 57, 1);
    setReg(Input, 58, 10);
    setReg(Input, 59, 0);
    setReg(Input, 80, 0x0005); // channels 1 and 2 active
    setReg(Holding, 1421, quint16(m_names1.size()));
    setReg(Holding, 1486, quint16(m_names2.size()));

    // Register behaviours: table, first, last, before a read, after a write.
    on(Holding, 0, 0, nullptr, [this](int, int) { command(reg(Holding, 0)); });
    on(Holding, 1, 1, [this](int, int) { refreshBusy(); });
    on(
        Holding, 13, 16, [this](int, int) { readClock(); }, [this](int, int) { writeClock(); });
    // A calibration operation written to H435 keeps the device busy like a command.
    on(Holding, 435, 435, nullptr, [this](int, int) {
        m_busyUntil = now() + Timing::ms(m_options.busyMs);
        m_busyResult = 0;
    });
    // The resistance emulated in calibration follows the calibration registers and buttons.
    on(Holding, 336, 435, nullptr, [this](int address, int count) {
        m_resistance.written([this](int a) { return reg(Holding, a); },
                             [this](int a, quint16 v) { setReg(Holding, a, v); }, address,
                             address + count - 1);
    });
    on(Input, 80, 136, [this](int, int) { refreshLive(); });
    on(Input, 144, 154, [this](int, int) {
        // The chooser moves first, so that the values of the same read belong to the sensor it
        // moved to.
        moveChooser();
        refreshExternal();
    });
    on(
        Holding, 1421, 1438, [this](int, int) { moveNameChooser(); },
        [this](int address, int) {
            // A write that starts in the text registers leaves them as written; one that starts at
            // or before the selector brings in the selected name.
            if (address <= 1422)
                selectName(m_names1, 1423, 16, reg(Holding, 1422));
        });
    on(Holding, 1487, 1487, nullptr,
       [this](int, int) { selectName(m_names2, 1488, 30, reg(Holding, 1487)); });
    // Writing the length starts the request, so the frame's bytes from H1536 on have to be stored
    // by then.
    on(Holding, 2048, 2048, nullptr, [this](int, int) { hartRequest(); });
    on(Holding, 1536, 1538, [this](int, int) { hartAnswer(); });
    // Selecting a file sets the offset back to 0, so a master writes the offset after the index,
    // in a request of its own.
    on(Holding, 2306, 2307, nullptr, [this](int, int) { selectArchiveFile(); });
    on(Holding, 2308, 2309, nullptr, [this](int, int) { fillArchiveWindow(); });

    installDefaults();

    // User thermocouple tables: an interval (with its point count), a point of the
    // selected interval, a point of the second table, each behind its selector.
    m_windows.append({1442, 17, [this] { return qint64(reg(Holding, 1441)); }, {}});
    // The key joins both selectors, the interval in the high part: interval 2, point 3 is 2 *
    // 65536 + 3 = 131075, so each interval keeps its own points.
    m_windows.append(
        {1460, 12, [this] { return qint64(reg(Holding, 1441)) * 65536 + reg(Holding, 1459); }, {}});
    m_windows.append({1474, 12, [this] { return qint64(reg(Holding, 1473)); }, {}});
    const int selectors[3] = {1441, 1459, 1473};
    for (int w = 0; w < 3; ++w) {
        on(Holding, selectors[w], selectors[w], nullptr, [this, w](int, int) {
            // A new interval also changes the key of the point window, so that window is loaded
            // again too.
            loadWindow(m_windows[w]);
            if (w == 0)
                loadWindow(m_windows[1]);
        });
        Window &win = m_windows[w];
        on(Holding, win.first, win.first + win.size - 1, nullptr,
           [this, w](int, int) { saveWindow(m_windows[w]); });
    }
}

SimDevice::~SimDevice() = default;

void SimDevice::on(Table t, int first, int last, std::function<void(int, int)> onRead,
                   std::function<void(int, int)> onWrite)
{
    m_behaviours.append({t, first, last, std::move(onRead), std::move(onWrite)});
}

bool SimDevice::openLog(const QString &path)
{
    m_log.setFileName(path);
    return m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

bool SimDevice::openCommandLog(const QString &path)
{
    m_commandLog.setFileName(path);
    return m_commandLog.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

bool SimDevice::openHartLog(const QString &path)
{
    m_hartLog.setFileName(path);
    return m_hartLog.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

void SimDevice::logLine(const QString &line)
{
    if (!m_log.isOpen())
        return;
    m_log.write(line.toUtf8() + '\n');
    m_log.flush();
}

// Finds the fault for this request and uses up one of its counts. The first queued entry that fits
// wins; function 0 and a negative address fit anything. A negative count is not counted down, so
// the entry stays until the queue is cleared. The returned pointer refers to m_applied, which the
// next fitting request overwrites.
const SimDevice::Fault *SimDevice::takeFault(int function, int address)
{
    for (int i = 0; i < m_faults.size(); ++i) {
        Fault &f = m_faults[i];
        if ((f.function != 0 && f.function != function) || (f.address >= 0 && f.address != address))
            continue;
        // Copied before the count-down, since removeAt invalidates f.
        m_applied = f;
        if (f.remaining > 0 && --f.remaining == 0)
            m_faults.removeAt(i);
        // Pass uses up a count yet leaves the request alone, which holds back the faults queued
        // behind it: pass 2 followed by silence lets two requests through and leaves the third
        // unanswered.
        return m_applied.kind == Fault::Pass ? nullptr : &m_applied;
    }
    return nullptr;
}

QByteArray SimDevice::exception(int function, int code) const
{
    QByteArray pdu;
    pdu.append(char((function | 0x80) & 0xFF));
    pdu.append(char(code));
    return pdu;
}

// Runs the read hooks whose inclusive range shares at least one register with the request. Each
// gets the request's whole range, not the shared part. A read of H50 with count 2 reaches H51 and
// so refreshes the intervals.
void SimDevice::runReadHooks(Table t, int address, int count)
{
    for (const Behaviour &b : qAsConst(m_behaviours)) {
        if (b.table == t && b.onRead && address <= b.last && address + count - 1 >= b.first)
            b.onRead(address, count);
    }
}

void SimDevice::runWriteHooks(Table t, int address, int count)
{
    for (const Behaviour &b : qAsConst(m_behaviours)) {
        if (b.table == t && b.onWrite && address <= b.last && address + count - 1 >= b.first)
            b.onWrite(address, count);
    }
}

// Handles one request PDU, which starts at the function code, and tells the caller through the
// outcome what kind of reply it got. A fault is taken before the request is checked, so a
// malformed request uses one up too. An empty PDU is ignored without a log line.
SimDevice::Outcome SimDevice::process(const QByteArray &pdu, QByteArray *reply)
{
    reply->clear();
    if (pdu.isEmpty())
        return Outcome::Silent;
    const int fn = quint8(pdu[0]);
    int address = -1, count = -1;
    if ((fn == FnReadHolding || fn == FnReadInput || fn == FnWriteSingle || fn == FnWriteMultiple) &&
        pdu.size() >= 5) {
        address = word(pdu, 1);
        count = fn == FnWriteSingle ? 1 : word(pdu, 3);
    }
    bool corrupt = false;
    auto log = [&](QString outcome) {
        if (corrupt && outcome == QLatin1String("ok"))
            outcome = QStringLiteral("corrupt");
        logLine(QStringLiteral("%1 %2 %3 %4")
                    .arg(fn)
                    .arg(address < 0 ? QStringLiteral("-") : QString::number(address))
                    .arg(count < 0 ? QStringLiteral("-") : QString::number(count))
                    .arg(outcome));
    };

    const Fault *fault = takeFault(fn, address);
    if (fault && fault->kind == Fault::Slow) {
        // A slow device: the answer, a normal one, comes late (the line waits with it).
        QThread::msleep(unsigned(fault->code));
        fault = nullptr;
    }
    if (fault && fault->kind == Fault::Corrupt) {
        // The request is carried out and answered as usual; what marks the answer is the Corrupt
        // outcome. A refused request keeps its exception in the log, because the lambda replaces
        // "ok" alone.
        corrupt = true;
        fault = nullptr;
    }
    const Outcome replied = corrupt ? Outcome::Corrupt : Outcome::Reply;
    // Silence, drop, garbage and a forced exception return before the switch, so a write hit by
    // one of them changes no register and runs no hook.
    if (fault && fault->kind == Fault::Silence) {
        log(QStringLiteral("silent"));
        return Outcome::Silent;
    }
    if (fault && fault->kind == Fault::Drop) {
        log(QStringLiteral("drop"));
        return Outcome::Drop;
    }
    if (fault && fault->kind == Fault::Garbage) {
        log(QStringLiteral("garbage"));
        *reply = QByteArray::fromHex("ff005aa5c33c0ff0e11e");
        return Outcome::Garbage;
    }
    if (fault && fault->kind == Fault::Exception) {
        log(QStringLiteral("exception:%1").arg(fault->code));
        *reply = exception(fn, fault->code);
        return replied;
    }
    const bool shortAnswer = fault && fault->kind == Fault::Short;

    auto refuse = [&](int code) {
        log(QStringLiteral("exception:%1").arg(code));
        *reply = exception(fn, code);
        return replied;
    };

    switch (fn) {
    case FnReadHolding:
    case FnReadInput: {
        if (pdu.size() != 5)
            return refuse(3);
        // 125 registers make 250 bytes, which still fits the one-byte count of the answer.
        if (count < 1 || count > 125)
            return refuse(3);
        // The last register is address + count - 1, so 65535 passes with count 1 and gets
        // exception 2 with count 2.
        if (address + count > 65536)
            return refuse(2);
        const Table t = fn == FnReadHolding ? Holding : Input;
        runReadHooks(t, address, count);
        // A short answer is consistent in itself, as the byte count shrinks with the data: 10
        // registers asked give 9 and a byte count of 18.
        const int served = shortAnswer ? count - 1 : count;
        reply->append(char(fn));
        reply->append(char(2 * served));
        for (int k = 0; k < served; ++k)
            appendWord(reply, reg(t, address + k));
        log(shortAnswer ? QStringLiteral("short") : QStringLiteral("ok"));
        return replied;
    }
    case FnWriteSingle: {
        if (pdu.size() != 5)
            return refuse(3);
        // A shortened write answer stands for a write that did not happen: the register keeps its
        // value and no hook runs.
        if (shortAnswer) {
            reply->append(char(fn));
            appendWord(reply, quint16(address));
            log(QStringLiteral("short"));
            return replied;
        }
        setReg(Holding, address, word(pdu, 3));
        runWriteHooks(Holding, address, 1);
        *reply = pdu;
        log(QStringLiteral("ok"));
        return replied;
    }
    case FnWriteMultiple: {
        if (pdu.size() < 6)
            return refuse(3);
        const int bytes = quint8(pdu[5]);
        if (count < 1 || count > 123 || bytes != 2 * count || pdu.size() != 6 + bytes)
            return refuse(3);
        if (address + count > 65536)
            return refuse(2);
        reply->append(char(fn));
        appendWord(reply, quint16(address));
        if (shortAnswer) {
            appendWord(reply, quint16(count - 1));
            log(QStringLiteral("short"));
            return replied;
        }
        for (int k = 0; k < count; ++k)
            setReg(Holding, address + k, word(pdu, 6 + 2 * k));
        runWriteHooks(Holding, address, count);
        appendWord(reply, quint16(count));
        log(QStringLiteral("ok"));
        return replied;
    }
    default:
        return refuse(1);
    }
}

// Carries out one line of the control channel. An empty result means done, or an empty line; other
// text is the message for whoever sent it. Command words are compared in lower case, while names
// and texts keep the case they were typed in.
QString SimDevice::control(const QString &line)
{
    const QStringList w = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.isEmpty())
        return QString();
    const QString cmd = w[0].toLower();
    // A missing word gives the fallback and leaves ok alone; an unreadable one gives 0 and clears
    // ok. The lambda does not set ok back to true, so several calls can share one check.
    auto number = [&](int at, int fallback, bool *ok) {
        if (at >= w.size())
            return fallback;
        int v = 0;
        if (!parseNumber(w[at], &v))
            *ok = false;
        return v;
    };
    bool ok = true;
    if (cmd == QLatin1String("resistance"))
        return m_resistance.control(
            w, [this](int a) { return reg(Holding, a); },
            [this](int a, quint16 v) { setReg(Holding, a, v); });
    if (cmd == QLatin1String("silence") || cmd == QLatin1String("short") || cmd == QLatin1String("drop") ||
        cmd == QLatin1String("pass") || cmd == QLatin1String("corrupt") || cmd == QLatin1String("garbage")) {
        Fault f{};
        f.kind = cmd == QLatin1String("silence")   ? Fault::Silence
                 : cmd == QLatin1String("short")   ? Fault::Short
                 : cmd == QLatin1String("pass")    ? Fault::Pass
                 : cmd == QLatin1String("corrupt") ? Fault::Corrupt
                 : cmd == QLatin1String("garbage") ? Fault::Garbage
                                                   : Fault::Drop;
        // With an empty queue, silence 2 3 100 leaves the next two requests of function 3 at
        // address 100 unanswered. Without further words the fault hits the next request, whatever
        // it is.
        f.remaining = number(1, 1, &ok);
        f.function = number(2, 0, &ok);
        f.address = number(3, -1, &ok);
        if (!ok || f.remaining == 0 || f.address < -1)
            return QStringLiteral("bad count, function or address");
        m_faults.append(f);
        return QString();
    }
    if (cmd == QLatin1String("slow")) {
        Fault f{};
        f.kind = Fault::Slow;
        f.code = number(1, -1, &ok);
        f.remaining = number(2, 1, &ok);
        f.function = number(3, 0, &ok);
        f.address = number(4, -1, &ok);
        if (!ok || f.code < 0 || f.code > 60000 || f.remaining == 0 || f.address < -1)
            return QStringLiteral("bad delay, count, function or address");
        m_faults.append(f);
        return QString();
    }
    if (cmd == QLatin1String("exception")) {
        Fault f{};
        f.kind = Fault::Exception;
        f.code = number(1, 4, &ok);
        f.remaining = number(2, 1, &ok);
        f.function = number(3, 0, &ok);
        f.address = number(4, -1, &ok);
        if (!ok || f.remaining == 0 || f.code < 1 || f.code > 255 || f.address < -1)
            return QStringLiteral("bad exception code, count, function or address");
        m_faults.append(f);
        return QString();
    }
    if (cmd == QLatin1String("clear")) {
        // Ends faults, pins and moving choosers. Sensor deviations, name lists, held intervals and
        // the registers themselves stay as they are.
        m_faults.clear();
        m_archiveNames.clear();
        m_busyFault = BusyFault::None;
        m_hartSilent = false;
        m_pinned.clear();
        m_chooserMoves = 0;
        m_nameChooserMoves = 0;
        return QString();
    }
    if (cmd == QLatin1String("busy") && w.size() == 2) {
        const QString how = w[1].toLower();
        if (how == QLatin1String("ok"))
            m_busyFault = BusyFault::None;
        else if (how == QLatin1String("stuck"))
            m_busyFault = BusyFault::Stuck;
        else if (how == QLatin1String("error"))
            m_busyFault = BusyFault::Error;
        else
            return QStringLiteral("busy takes ok, stuck or error");
        return QString();
    }
    if (cmd == QLatin1String("hart") && w.size() == 3 && w[1].toLower() == QLatin1String("fault")) {
        HartSim::Fault f;
        QString error;
        if (!HartSim::parseFault(w[2], &f, &error))
            return error;
        m_hart->control(QStringLiteral("fault ") + w[2]);
        return QString();
    }
    if (cmd == QLatin1String("hart") && w.size() == 2) {
        m_hartSilent = w[1].toLower() == QLatin1String("silent");
        return QString();
    }
    if (cmd == QLatin1String("live") && w.size() == 3) {
        const int address = number(1, 0, &ok);
        if (!ok || address < 0)
            return QStringLiteral("bad address");
        const QString how = w[2].toLower();
        if (how == QLatin1String("off")) {
            m_pinned.remove(address);
            return QString();
        }
        double v = std::numeric_limits<double>::quiet_NaN();
        if (how != QLatin1String("nan")) {
            v = w[2].toDouble(&ok);
            if (!ok)
                return QStringLiteral("live takes a number, nan or off");
        }
        // Pins a double on the four input registers from address on. The command live 92 25.5
        // holds channel 2 at 25.5 until live 92 off; after that the next refresh writes the moving
        // value again.
        m_pinned.insert(address, v);
        applyPins();
        return QString();
    }
    if (cmd == QLatin1String("sensor") && (w.size() == 3 || w.size() == 5)) {
        const int sensor = number(1, 0, &ok);
        if (!ok || sensor < 0)
            return QStringLiteral("bad sensor");
        if (w.size() == 3) {
            if (w[2].toLower() != QLatin1String("off"))
                return QStringLiteral("sensor takes A B C or off");
            m_deviations.remove(sensor);
            return QString();
        }
        Deviation dev{};
        double *k[] = {&dev.a, &dev.b, &dev.c};
        for (int i = 0; i < 3; ++i) {
            *k[i] = w[2 + i].toDouble(&ok);
            if (!ok || !std::isfinite(*k[i]))
                return QStringLiteral("sensor takes A B C or off");
        }
        m_deviations.insert(sensor, dev);
        refreshExternal();
        return QString();
    }
    if (cmd == QLatin1String("onewire") && w.size() == 2) {
        // The whole bus at once, as a re-enumeration gives it: names, counts and
        // each place's deviation change in one step.
        QStringList names;
        // Gathered in local lists, so a return from the loop leaves the previous bus in place.
        QHash<int, Deviation> deviations;
        const QStringList sensors = w[1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (int i = 0; i < sensors.size(); ++i) {
            const QStringList f = sensors.at(i).split(QLatin1Char(':'));
            Deviation dev{};
            double *k[] = {&dev.a, &dev.b, &dev.c};
            for (int j = 0; j < 3 && f.size() == 4; ++j) {
                *k[j] = f.at(1 + j).toDouble(&ok);
                ok = ok && std::isfinite(*k[j]);
            }
            if (f.size() != 4 || !ok || f.at(0).isEmpty() || sensors.size() > 255)
                return QStringLiteral("onewire takes NAME:A:B:C;...");
            names.append(f.at(0));
            deviations.insert(i, dev);
        }
        if (names.isEmpty())
            return QStringLiteral("onewire takes NAME:A:B:C;...");
        m_names1 = names;
        setReg(Holding, 1421, quint16(names.size()));
        // Both bytes get the same count, 0x0303 for three sensors, which is why a bus holds at
        // most 255.
        setReg(Input, 144, quint16(names.size() << 8 | names.size()));
        m_deviations = deviations;
        refreshExternal();
        return QString();
    }
    if (cmd == QLatin1String("chooser") && w.size() >= 2 && w.size() <= 4 &&
        w[1].toLower() == QLatin1String("move")) {
        // Without a count each read of the chooser's registers moves it, until "chooser keep" or
        // "clear"; a count of 2 moves it before the next two reads.
        const int moves = number(2, -1, &ok);
        const int chooser = number(3, 1025, &ok);
        if (!ok || (chooser != 1025 && chooser != 1422))
            return QStringLiteral("chooser move takes a count and 1025 or 1422");
        (chooser == 1025 ? m_chooserMoves : m_nameChooserMoves) = moves;
        return QString();
    }
    if (cmd == QLatin1String("chooser") && w.size() == 2 && w[1].toLower() == QLatin1String("keep")) {
        m_chooserMoves = 0;
        m_nameChooserMoves = 0;
        return QString();
    }
    if (cmd == QLatin1String("identity")) {
        putText(Input, 1, 10, line.simplified().section(QLatin1Char(' '), 1));
        return QString();
    }
    if (cmd == QLatin1String("names1") || cmd == QLatin1String("names2")) {
        // Empty parts stay here, so a;;b gives three names, the second blank. The text registers
        // change with the next selection, not now.
        const QString rest = line.simplified().section(QLatin1Char(' '), 1);
        QStringList names = rest.isEmpty() ? QStringList() : rest.split(QLatin1Char(';'));
        if (cmd == QLatin1String("names1")) {
            m_names1 = names;
            setReg(Holding, 1421, quint16(names.size()));
        } else {
            m_names2 = names;
            setReg(Holding, 1486, quint16(names.size()));
        }
        return QString();
    }
    if (cmd == QLatin1String("archive-name") && w.size() >= 2) {
        const int index = number(1, 0, &ok);
        if (!ok)
            return QStringLiteral("bad index");
        m_archiveNames.insert(index, line.simplified().section(QLatin1Char(' '), 2));
        return QString();
    }
    if (cmd == QLatin1String("set") && w.size() >= 4) {
        const QString table = w[1].toUpper();
        if (table != QLatin1String("H") && table != QLatin1String("I"))
            return QStringLiteral("set takes H or I");
        const Table t = table == QLatin1String("H") ? Holding : Input;
        const int address = number(2, 0, &ok);
        // Stores straight into the table without running write hooks: set H 0 12 starts no
        // command. Live values set this way are overwritten at the next read, while interval
        // registers are kept through holdRanges.
        for (int k = 3; k < w.size() && ok; ++k)
            setReg(t, address + k - 3, quint16(number(k, 0, &ok)));
        holdRanges(t, address, int(w.size()) - 3);
        return ok ? QString() : QStringLiteral("bad number");
    }
    return QStringLiteral("unknown command");
}

// Puts one character in each register, its first UTF-8 byte low and the second high: ° (C2 B0)
// becomes 0xB0C2. Registers past the end of the text become 0, which wipes a longer earlier text.
// A text that fills all the registers has no closing zero.
void SimDevice::putText(Table t, int address, int registers, const QString &text)
{
    const QVector<uint> chars = text.toUcs4();
    for (int k = 0; k < registers; ++k) {
        quint16 r = 0;
        if (k < chars.size()) {
            const QByteArray u = QString::fromUcs4(&chars[k], 1).toUtf8();
            r = quint8(u[0]);
            if (u.size() > 1)
                r |= quint16(quint8(u[1]) << 8);
        }
        setReg(t, address + k, r);
    }
}

// Lowest word first: 1.0 gives 0, 0, 0, 0x3FF0. doubleAt reads the same order back.
void SimDevice::putDouble(Table t, int address, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 4; ++k)
        setReg(t, address + k, quint16(bits >> (16 * k)));
}

// Low word first, although the bytes inside a word travel high first: 65538 becomes 2 and 1, and
// -1 becomes two words of 0xFFFF.
void SimDevice::putInt32(Table t, int address, qint32 value)
{
    setReg(t, address, quint16(quint32(value) & 0xFFFF));
    setReg(t, address + 1, quint16(quint32(value) >> 16));
}

qint32 SimDevice::int32At(Table t, int address) const
{
    return qint32(quint32(reg(t, address)) | (quint32(reg(t, address + 1)) << 16));
}

// Starts the busy time for each code, known or not, and sets the result that refreshBusy shows in
// H1 once it is over. The new mode in I0 and the archive list are in place at once, before the
// busy time ends. An unlisted code, 0 included, ends with result 2.
void SimDevice::command(int code)
{
    if (m_commandLog.isOpen()) {
        m_commandLog.write(QByteArray::number(code) + '\n');
        m_commandLog.flush();
    }
    m_busyUntil = now() + Timing::ms(m_options.busyMs);
    m_busyResult = 0;
    switch (code) {
    case 1:
    case 2:
    case 11:
        break;
    case 3:
        setReg(Input, 0, 0);
        break;
    case 4:
        setReg(Input, 0, 4);
        break;
    case 7:
        setReg(Input, 0, 5);
        break;
    case 8:
        setReg(Input, 0, 6);
        break;
    case 9:
        setReg(Input, 0, 7);
        break;
    case 10:
        setReg(Input, 0, 8);
        break;
    case 12:
        prepareArchive();
        break;
    default:
        m_busyResult = 2;
        break;
    }
}

// H1 is worked out when it is read, so no timer is needed. Stuck comes before the time check and
// holds 1 until the fault is changed; the error fault replaces the command's own result, but not
// before the time is up.
void SimDevice::refreshBusy()
{
    quint16 v;
    if (m_busyFault == BusyFault::Stuck)
        v = 1;
    else if (now() < m_busyUntil)
        v = 1;
    else if (m_busyFault == BusyFault::Error)
        v = 2;
    else
        v = quint16(m_busyResult);
    setReg(Holding, 1, v);
}

// The clock: H13 (year - 2000) high, month low; H14 day high, hour low;
// H15 minute high, second low; H16 milliseconds.
void SimDevice::readClock()
{
    // The device keeps its distance to the host's clock instead of a time, so it runs on by itself
    // after being set.
    const QDateTime t = QDateTime::currentDateTime().addMSecs(m_clockOffsetMs);
    const QDate d = t.date();
    const QTime c = t.time();
    setReg(Holding, 13, quint16(((d.year() - 2000) & 0xFF) << 8 | d.month()));
    setReg(Holding, 14, quint16(d.day() << 8 | c.hour()));
    setReg(Holding, 15, quint16(c.minute() << 8 | c.second()));
    setReg(Holding, 16, quint16(c.msec()));
}

void SimDevice::writeClock()
{
    const QDate d(2000 + (reg(Holding, 13) >> 8), reg(Holding, 13) & 0xFF, reg(Holding, 14) >> 8);
    const QTime c(reg(Holding, 14) & 0xFF, reg(Holding, 15) >> 8, reg(Holding, 15) & 0xFF,
                  reg(Holding, 16) % 1000);
    const QDateTime t(d, c);
    // An impossible date or time leaves the old offset, and the next read puts the running time
    // back in the registers. A write to one of the four registers is combined with the other three
    // as last stored.
    if (t.isValid())
        m_clockOffsetMs = QDateTime::currentDateTime().msecsTo(t);
}

void SimDevice::refreshLive()
{
    // The values move with each read, not with time. At tick 25 the phase is 0.25: 8 mA, signal
    // value 6.25, channel 2 at 21 and 100.25 in I97.
    ++m_liveTick;
    const double phase = double(m_liveTick % 100) / 100.0;
    putDouble(Input, 82, 4.0 + 16.0 * phase);                         // channel 1: a current in mA
    putDouble(Input, 87, 25.0 * phase);                               // its signal value
    putDouble(Input, 92, 20.0 + std::sin(phase * 6.283185307179586)); // channel 2
    putDouble(Input, 97, 100.0 + phase);
    SimChannels::refreshLive(*this, m_liveTick);
    // Last, so that pinned registers win over the values just written.
    applyPins();
}

void SimDevice::applyPins()
{
    for (auto it = m_pinned.cbegin(); it != m_pinned.cend(); ++it)
        putDouble(Input, it.key(), it.value());
}

void SimDevice::refreshExternal()
{
    const int sensor = reg(Holding, 1025);
    setReg(Input, 145, 0);
    putDouble(Input, 146, 20.0 + sensor);
    setReg(Input, 150, 0);
    putDouble(Input, 151, 30.0 + sensor);
    if (m_deviations.contains(sensor)) {
        // t − ref = A + B·t + C·t², solved for the root near the reference.
        const Deviation dev = m_deviations.value(sensor);
        const double ref = doubleAt(Input, 92);
        // With b = 1 - B the equation is C·t² - b·t + (A + ref) = 0. This form of the root has no
        // division by C, so C = 0 works: A = 0.5, B = 0 and a reference of 20 give 41 / 2 = 20.5.
        const double b = 1.0 - dev.b;
        const double root = std::sqrt(b * b - 4.0 * dev.c * (dev.a + ref));
        const double t = 2.0 * (dev.a + ref) / (b + root);
        putDouble(Input, 146, t);
        putDouble(Input, 151, t);
    }
    // Sets the status words after the lines above, so a sensor beyond a channel's count shows 4 in
    // place of their 0.
    SimChannels::refreshExternal(*this, m_liveTick);
    applyPins();
}

void SimDevice::moveChooser()
{
    if (m_chooserMoves == 0)
        return;
    if (m_chooserMoves > 0)
        --m_chooserMoves;
    // Another client chose the next sensor just before this read.
    const quint16 counts = reg(Input, 144);
    // The longer channel sets the cycle: counts 0x0503 give 5, and sensor 4 is followed by 0. The
    // lower bound of 1 avoids a modulo by zero while no counts are set.
    const int n = qMax(1, qMax(counts & 0xFF, counts >> 8));
    setReg(Holding, 1025, quint16((reg(Holding, 1025) + 1) % n));
}

void SimDevice::moveNameChooser()
{
    if (m_nameChooserMoves == 0)
        return;
    if (m_nameChooserMoves > 0)
        --m_nameChooserMoves;
    // Another client chose the next entry just before this read.
    const int n = qMax(1, int(m_names1.size()));
    setReg(Holding, 1422, quint16((reg(Holding, 1422) + 1) % n));
    // The text has to follow the moved selector, or the read would return its number with the
    // previous entry's name.
    selectName(m_names1, 1423, 16, reg(Holding, 1422));
}

void SimDevice::selectName(const QStringList &names, int textAddress, int registers, int selector)
{
    putText(Holding, textAddress, registers, selector < names.size() ? names.at(selector) : QString());
}

// Copies the record of the current selectors into the window registers. A record not saved yet
// reads as zeros, so nothing of the previous one remains.
void SimDevice::loadWindow(Window &w)
{
    const QVector<quint16> rec = w.store.value(w.key(), QVector<quint16>(w.size, 0));
    for (int k = 0; k < w.size; ++k)
        setReg(Holding, w.first + k, rec.at(k));
}

// Stores the whole window under the current key even when a write touched part of it, taking the
// other words from the registers. The selector must therefore be written before the data.
void SimDevice::saveWindow(Window &w)
{
    QVector<quint16> rec(w.size);
    for (int k = 0; k < w.size; ++k)
        rec[k] = reg(Holding, w.first + k);
    w.store.insert(w.key(), rec);
}

void SimDevice::hartRequest()
{
    // 1024 bytes fill H1536 to H2047, so the limit stops short of the length register itself.
    const int length = qMin(int(reg(Holding, 2048)), 1024);
    m_hartRequest.clear();
    for (int b = 0; b < length; ++b) {
        const quint16 r = reg(Holding, 1536 + b / 2);
        m_hartRequest.append(char((b % 2) ? (r >> 8) : (r & 0xFF)));
    }
    // A new request: no answer is ready until the modem has one.
    setReg(Holding, 1536, 0);
    setReg(Holding, 1537, 0);
    m_hartAnswer.clear();
    if (m_hartSilent) {
        // A negative time means that no answer is pending, so H1536 stays 0 however long the
        // master polls.
        m_hartAnswerAt = -1;
        return;
    }
    // The field devices see the frame now; the modem hands their answer over after
    // the relay delay (plus a late device's own delay). A frame no device answers
    // comes back as an empty answer.
    QString text;
    int lateMs = 0;
    m_hartAnswer = m_hart->answerRequest(m_hartRequest, &text, &lateMs).left(1022);
    if (m_hartLog.isOpen()) {
        m_hartLog.write(text.toUtf8() + '\n');
        m_hartLog.flush();
    }
    m_hartAnswerAt = now() + Timing::ms(m_options.hartMs) + (lateMs > 0 ? Timing::ms(lateMs) : 0);
}

// Hands the answer over once, on the first poll after its time. The hook runs before the registers
// are fetched, so that same poll already sees H1536 at 1, the length and the first two bytes.
void SimDevice::hartAnswer()
{
    if (m_hartAnswerAt < 0 || now() < m_hartAnswerAt)
        return;
    m_hartAnswerAt = -1;
    const QByteArray &answer = m_hartAnswer;
    for (int k = 0; k < 511; ++k) {
        const int b = 2 * k;
        const quint16 lo = b < answer.size() ? quint8(answer[b]) : 0;
        const quint16 hi = b + 1 < answer.size() ? quint8(answer[b + 1]) : 0;
        setReg(Holding, 1538 + k, quint16(lo | (hi << 8)));
    }
    setReg(Holding, 1537, quint16(answer.size()));
    setReg(Holding, 1536, 1);
}

void SimDevice::installDefaults()
{
    // The intervals are worked out again before each read, so what a master writes there lasts
    // until the next read unless the interval is held.
    on(Holding, 51, 58, [this](int, int) { refreshRanges(); });
    on(Holding, 84, 91, [this](int, int) { refreshRanges(); });
    if (m_options.archiveDir.isEmpty()) {
        for (const auto &file : SimDefaults::archiveFiles())
            m_builtInArchive.insert(file.first, file.second);
    }
}

// The interval registers follow the signals the channels are set to, as the
// calibrator's own do: auxiliary H51..58 by H60 (scale output H1336..1343),
// main H84..91 by mode H96, signal H97, thermocouple type H110, thermometer
// type H111 (scale output H1290..1297).
void SimDevice::refreshRanges()
{
    if (!m_auxRangeHeld) {
        const SimDefaults::Range r =
            SimDefaults::auxRange(reg(Holding, 60), {doubleAt(Holding, 1336), doubleAt(Holding, 1340)});
        putDouble(Holding, 51, r.low);
        putDouble(Holding, 55, r.high);
    }
    if (!m_mainRangeHeld) {
        const SimDefaults::Range r =
            SimDefaults::mainRange(reg(Holding, 96), reg(Holding, 97), reg(Holding, 111), reg(Holding, 110),
                                   {doubleAt(Holding, 1290), doubleAt(Holding, 1294)});
        putDouble(Holding, 84, r.low);
        putDouble(Holding, 88, r.high);
    }
}

// Interval registers set by hand keep their values.
void SimDevice::holdRanges(Table t, int address, int count)
{
    if (t != Holding || count <= 0)
        return;
    const int last = address + count - 1;
    // One shared register is enough: set H 58 0 holds the whole auxiliary interval. A hold once
    // set survives later calls for other registers.
    m_auxRangeHeld = m_auxRangeHeld || (address <= 58 && last >= 51);
    m_mainRangeHeld = m_mainRangeHeld || (address <= 91 && last >= 84);
}

double SimDevice::doubleAt(Table t, int address) const
{
    quint64 bits = 0;
    for (int k = 0; k < 4; ++k)
        bits |= quint64(reg(t, address + k)) << (16 * k);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Takes the snapshot of the file list that later indexes refer to. Until command 12 has run the
// list is empty and each selection comes back with size 0 and a blank name.
void SimDevice::prepareArchive()
{
    m_archiveFiles.clear();
    m_archiveData.clear();
    if (!m_options.archiveDir.isEmpty()) {
        QDir dir(m_options.archiveDir);
        m_archiveFiles = dir.entryList(QDir::Files, QDir::Name);
    } else {
        m_archiveFiles = m_builtInArchive.keys();
        m_archiveFiles.sort();
    }
    putInt32(Holding, 2304, m_archiveFiles.size());
}

void SimDevice::selectArchiveFile()
{
    const int index = int32At(Holding, 2306);
    m_archiveData.clear();
    QString name;
    if (index >= 0 && index < m_archiveFiles.size()) {
        name = m_archiveNames.value(index, m_archiveFiles.at(index));
        // Opened under its real name; a name given by archive-name is just what H2312 shows.
        QFile f(QDir(m_options.archiveDir).filePath(m_archiveFiles.at(index)));
        if (m_options.archiveDir.isEmpty())
            m_archiveData = m_builtInArchive.value(m_archiveFiles.at(index));
        else if (f.open(QIODevice::ReadOnly))
            m_archiveData = f.readAll();
    }
    putInt32(Holding, 2310, m_archiveData.size());
    putText(Holding, 2312, 20, name);
    setReg(Holding, 2332, 0);
    putInt32(Holding, 2308, 0);
    fillArchiveWindow();
}

// Puts 252 bytes of the selected file into H2336 to H2461, low byte first. The built-in
// measurement of 352 + 20 * 152 = 3392 bytes takes 14 windows, at offsets 0, 252 and so on up to
// 3276. Past the end the registers read 0, so the master has to go by the size in H2310. A window
// is one register longer than a single read may ask for, so fetching all of it takes two.
void SimDevice::fillArchiveWindow()
{
    // Any offset a master writes, negative or near the 32-bit limit, stays in range.
    const qint64 offset = int32At(Holding, 2308);
    for (int k = 0; k < 126; ++k) {
        const qint64 b = offset + 2 * k;
        const quint16 lo = (b >= 0 && b < m_archiveData.size()) ? quint8(m_archiveData[int(b)]) : 0;
        const quint16 hi =
            (b + 1 >= 0 && b + 1 < m_archiveData.size()) ? quint8(m_archiveData[int(b + 1)]) : 0;
        setReg(Holding, 2336 + k, quint16(lo | (hi << 8)));
    }
}

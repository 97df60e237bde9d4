// gpib-sim: a GPIB library playing the reference multimeter, for tests and
// bench work. It exports ibdev, ibwrt and ibrd (C linkage; ibwrt and ibrd
// return the status word: 0x8000 error, 0x4000 time-out, 0x2000 end, 0x0100
// complete) and answers "*IDN?", "RDG?" and the twelve range commands.
//
// The model is steered by a control file named by NAVU_GPIB_SIM_CONTROL,
// read again at every call when its text has changed (write it whole, e.g.
// to a temporary name and rename it over). One setting a line:
//   boards B...          boards with a meter (default 0); ibdev on others gives -1
//   idn TEXT             identification reply (default "SIM,GPIB-METER,0,1.0";
//                        "idn" alone: an empty reply)
//   value V              the quantity at the meter's input, in the unit of the
//                        present function (ohms, volts, amperes); in an ohms
//                        function ("OHMS 1999, FOUR_WR", "OHMS 19999, FOUR_WR")
//                        a resistance above 120 % of the range reads "OVLD"
//   source PATH          read that quantity from PATH instead (a file holding
//                        one number): the bench model writes what the
//                        calibrator reproduces there, again whole by rename,
//                        without touching the faults of the control file
//   offset V             zero error added to every reading
//   noise SD             Gaussian noise of that standard deviation (fixed seed)
//   settle F             each reading keeps the fraction F (0..1) of the
//                        distance to a new quantity: readings settle over time
//   lag MS               a slow bench: a new quantity reaches the readings MS
//                        milliseconds after a reading first met it (scaled by
//                        NAVU_TIME_SCALE like the system's waits); until then
//                        the meter reads the quantity before it
//   fault KIND [N] [CMD] the next N exchanges (default all) of command CMD
//                        (the rest of the line; default "RDG?") fail: nan (the reply "OVLD", no
//                        number), error (ibwrt returns the error status),
//                        silence (ibrd times out with nothing), empty (an
//                        empty reply without error)
// Each call is appended to the log file NAVU_GPIB_SIM_LOG:
//   "ibdev <board> <descriptor>", "ibwrt <ud> <text>", "ibrd <ud> <reply>"
// with the reply's line end left out, or "ibrd <ud> !timeout" / "!error".

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iomanip>
#include <locale>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kErr = 0x8000;
constexpr int kTimo = 0x4000;
constexpr int kEnd = 0x2000;
constexpr int kCmpl = 0x0100;
constexpr int kDescriptorBase = 16;

struct Fault {
    std::string kind;
    int remaining = -1; // -1: every time
    std::string command = "RDG?";
};

struct Model {
    std::string controlText;
    bool controlRead = false;
    std::vector<int> boards{0};
    std::string idn = "SIM,GPIB-METER,0,1.0";
    double value = 0;
    std::string source;
    double offset = 0;
    double noise = 0;
    double settle = 0;
    double lagMs = 0;
    std::vector<Fault> faults;
    std::deque<std::pair<double, double>> arrivals; // (time in ms, quantity) under a lag

    std::mt19937 random{12345};
    double shown = NAN;
    std::string function;  // last range command
    std::string lastWrite; // command of the pending read
    std::string pendingFault;
};

std::mutex g_lock;
Model g_model;

std::string envText(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string readFile(const std::string &path, bool *ok)
{
    std::ifstream in(path, std::ios::binary);
    *ok = bool(in);
    std::ostringstream s;
    if (in)
        s << in.rdbuf();
    return s.str();
}

void logLine(const std::string &line)
{
    const std::string path = envText("NAVU_GPIB_SIM_LOG");
    if (path.empty())
        return;
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << line << '\n';
}

std::string trimmed(const std::string &s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Takes the control file again when its text has changed.
void refresh(Model &m)
{
    const std::string path = envText("NAVU_GPIB_SIM_CONTROL");
    if (path.empty())
        return;
    bool ok = false;
    const std::string text = readFile(path, &ok);
    if (!ok || (m.controlRead && text == m.controlText))
        return;
    m.controlText = text;
    m.controlRead = true;
    m.boards = {0};
    m.idn = "SIM,GPIB-METER,0,1.0";
    m.value = 0;
    m.source.clear();
    m.offset = 0;
    m.noise = 0;
    m.settle = 0;
    m.lagMs = 0;
    m.arrivals.clear();
    m.faults.clear();
    m.shown = NAN;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        words.imbue(std::locale::classic());
        std::string key;
        words >> key;
        if (key == "boards") {
            m.boards.clear();
            int b;
            while (words >> b)
                m.boards.push_back(b);
        } else if (key == "idn") {
            std::string rest;
            std::getline(words, rest);
            m.idn = trimmed(rest);
        } else if (key == "value") {
            words >> m.value;
        } else if (key == "source") {
            words >> m.source;
        } else if (key == "offset") {
            words >> m.offset;
        } else if (key == "noise") {
            words >> m.noise;
        } else if (key == "settle") {
            words >> m.settle;
        } else if (key == "lag") {
            words >> m.lagMs;
        } else if (key == "fault") {
            Fault f;
            words >> f.kind;
            if (!(words >> f.remaining))
                f.remaining = -1;
            std::string command;
            std::getline(words, command);
            if (!trimmed(command).empty())
                f.command = trimmed(command);
            m.faults.push_back(f);
        }
    }
}

// The fault that takes this exchange, if any (its count goes down).
std::string takeFault(Model &m, const std::string &command)
{
    for (Fault &f : m.faults) {
        if (f.command != command || f.remaining == 0)
            continue;
        if (f.remaining > 0)
            --f.remaining;
        return f.kind;
    }
    return std::string();
}

bool knownDescriptor(const Model &m, int ud)
{
    for (int b : m.boards) {
        if (ud == kDescriptorBase + b)
            return true;
    }
    return false;
}

#ifndef GPIB_SIM_NO_IBRD
// Numbers in the files and on the bus are written with a point, whatever locale the program that
// loaded the library runs in (strtod and printf would follow LC_NUMERIC).
bool parseNumber(const std::string &text, double *out)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0;
    if (!(in >> v))
        return false;
    *out = v;
    return true;
}

double inputValue(const Model &m)
{
    if (m.source.empty())
        return m.value;
    bool ok = false;
    const std::string text = readFile(m.source, &ok);
    double v = 0;
    return ok && parseNumber(text, &v) ? v : m.value;
}

// Full scale of an ohms function ("OHMS 1999, FOUR_WR": 1999 ohms), 0 for
// the other functions.
double ohmsRange(const std::string &function)
{
    double v = 0;
    if (function.compare(0, 5, "OHMS ") != 0 || !parseNumber(function.substr(5), &v))
        return 0;
    return v;
}

double timeScale()
{
    double v = 1.0;
    return parseNumber(envText("NAVU_TIME_SCALE"), &v) && std::isfinite(v) && v > 0 ? v : 1.0;
}

// The quantity the readings follow: under a lag, the last one that arrived
// at least the lag ago (the first one met while none has).
double laggedInput(Model &m, double input)
{
    if (!(m.lagMs > 0))
        return input;
    const double now =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (m.arrivals.empty() || m.arrivals.back().second != input)
        m.arrivals.emplace_back(now, input);
    const double lag = m.lagMs * timeScale();
    while (m.arrivals.size() > 1 && m.arrivals[1].first <= now - lag)
        m.arrivals.pop_front();
    return m.arrivals.front().second;
}

std::string reading(Model &m)
{
    const double target = laggedInput(m, inputValue(m)) + m.offset;
    // A resistance beyond the ohms range's overrange (20 %) reads as overload.
    const double fullScale = ohmsRange(m.function);
    if (fullScale > 0 && std::fabs(target) > 1.2 * fullScale) {
        m.shown = NAN;
        return "OVLD\r\n";
    }
    if (std::isnan(m.shown))
        m.shown = target;
    else
        m.shown = target + (m.shown - target) * m.settle;
    double v = m.shown;
    if (m.noise > 0) {
        std::normal_distribution<double> d(0.0, m.noise);
        v += d(m.random);
    }
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::showpos << std::uppercase << std::scientific << std::setprecision(8) << v << "\r\n";
    return text.str();
}

#endif

} // namespace

#define GPIB_EXPORT extern "C" __attribute__((visibility("default")))

GPIB_EXPORT int ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    std::lock_guard<std::mutex> locker(g_lock);
    refresh(g_model);
    int ud = -1;
    for (int b : g_model.boards) {
        if (b == board && pad == 1)
            ud = kDescriptorBase + board;
    }
    logLine("ibdev " + std::to_string(board) + " " + std::to_string(ud) + " " + std::to_string(pad) + " " +
            std::to_string(sad) + " " + std::to_string(tmo) + " " + std::to_string(eot) + " " +
            std::to_string(eos));
    return ud;
}

GPIB_EXPORT int ibwrt(int ud, const void *buf, long count)
{
    std::lock_guard<std::mutex> locker(g_lock);
    refresh(g_model);
    const std::string text(static_cast<const char *>(buf), count > 0 ? size_t(count) : 0);
    logLine("ibwrt " + std::to_string(ud) + " " + text);
    Model &m = g_model;
    m.lastWrite = text;
    m.pendingFault.clear();
    if (!knownDescriptor(m, ud))
        return kErr;
    const std::string fault = takeFault(m, text);
    if (fault == "error") {
        m.lastWrite.clear();
        return kErr | kCmpl;
    }
    m.pendingFault = fault;
    if (text != "*IDN?" && text != "RDG?" && !text.empty())
        m.function = text;
    return kEnd | kCmpl;
}

#ifndef GPIB_SIM_NO_IBRD
GPIB_EXPORT int ibrd(int ud, void *buf, long count)
{
    std::lock_guard<std::mutex> locker(g_lock);
    refresh(g_model);
    Model &m = g_model;
    const std::string command = m.lastWrite;
    const std::string fault = m.pendingFault;
    m.lastWrite.clear();
    m.pendingFault.clear();
    std::string answer;
    int status = kEnd | kCmpl;
    if (!knownDescriptor(m, ud)) {
        status = kErr;
    } else if (fault == "silence") {
        status = kErr | kTimo;
    } else if (fault == "empty") {
        answer.clear();
    } else if (fault == "nan") {
        answer = "OVLD\r\n";
    } else if (command == "*IDN?") {
        answer = m.idn.empty() ? std::string() : m.idn + "\r\n";
    } else if (command == "RDG?") {
        answer = reading(m);
    } else {
        // A range command has no answer: the read times out.
        status = kErr | kTimo;
    }
    const size_t n = count > 0 ? std::min(size_t(count), answer.size()) : 0;
    if (n)
        std::memcpy(buf, answer.data(), n);
    if (status & kTimo)
        logLine("ibrd " + std::to_string(ud) + " !timeout");
    else if (status & kErr)
        logLine("ibrd " + std::to_string(ud) + " !error");
    else
        logLine("ibrd " + std::to_string(ud) + " " + trimmed(answer));
    return status;
}
#endif

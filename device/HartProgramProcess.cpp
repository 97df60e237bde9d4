/*
 * Runs the HART configurator as a child process and bounds the time its ending may take.
 * startProgram resets the output state, launches the program and registers its pid with
 * TerminationGuard; the finished handler unregisters it, reads the remaining output and emits the
 * last leaving message. readOutput joins chunks into lines, and takeLine keeps the text of a
 * marked one until that moment. endProgram returns at once and leaves the kill to a timer, while
 * killProgram blocks its caller.
 */
#include "device/HartProgramProcess.h"

#include "framework/TerminationGuard.h"
#include "framework/Timing.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

namespace {

QMutex g_pathLock;
QString g_programPath;

} // namespace

HartProgramProcess::HartProgramProcess(QObject *parent) : QProcess(parent)
{
    connect(this, &QProcess::readyReadStandardOutput, this, &HartProgramProcess::readOutput);
    // Connected in the constructor, so it runs before slots attached later. The bridge may start
    // the next program from its own finished slot, and by then this run's state is already
    // cleared.
    connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, [this] {
        TerminationGuard::forgetProgram(m_guardedPid);
        m_guardedPid = 0;
        readOutput();
        // Copied out before the emit, since a receiver that starts a new program clears m_leaving.
        const QString text = m_leaving;
        m_leaving.clear();
        m_line.clear();
        m_lineTooLong = false;
        if (!text.isEmpty())
            emit signalLeavingMessage(text);
    });
}

HartProgramProcess::~HartProgramProcess()
{
    killProgram(ShortEndWaitMs);
    TerminationGuard::forgetProgram(m_guardedPid);
}

void HartProgramProcess::setProgramPath(const QString &path)
{
    QMutexLocker locker(&g_pathLock);
    g_programPath = path;
}

QString HartProgramProcess::programPath()
{
    {
        QMutexLocker locker(&g_pathLock);
        if (!g_programPath.isEmpty())
            return g_programPath;
    }
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QStringLiteral("/NAVU_HART.exe");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/NAVU_HART");
#endif
}

bool HartProgramProcess::startProgram()
{
    m_leaving.clear();
    m_line.clear();
    m_lineTooLong = false;
    // The program and its (empty) argument list are handed over apart, so no
    // character of the path is read as a separator or a quote.
    ++m_runs;
    start(programPath(), QStringList(), QIODevice::ReadWrite);
    if (!waitForStarted(Timing::linkMs(1000)))
        return false;
    // A program ended by its bound asks the configurator to end too.
    m_guardedPid = processId();
    TerminationGuard::endWithProgram(m_guardedPid);
    return true;
}

void HartProgramProcess::endProgram(int endWaitMs)
{
    if (state() == QProcess::NotRunning)
        return;
    terminate();
    // The timer compares run numbers: if run 3 ends early and run 4 starts within the wait, 3 no
    // longer equals 4 and the new program is left alone.
    const unsigned run = m_runs;
    QTimer::singleShot(Timing::linkMs(endWaitMs), this, [this, run] {
        if (run == m_runs && state() != QProcess::NotRunning)
            kill();
    });
}

bool HartProgramProcess::killProgram(int endWaitMs)
{
    if (state() == QProcess::NotRunning)
        return true;
    // A program still starting is not asked to end but killed directly.
    if (state() == QProcess::Running) {
        // Asked to end, the configurator ends what it began on the device first.
        terminate();
        if (waitForFinished(Timing::linkMs(endWaitMs)))
            return true;
    }
    kill();
    waitForFinished(Timing::linkMs(3000));
    return state() == QProcess::NotRunning;
}

// The output is read as it comes, so that it never piles up; only the last marked
// line is kept.
void HartProgramProcess::readOutput()
{
    // A chunk may stop in the middle of a line, so m_line carries the beginning over: "NAVU_HART
    // lea" and then "ving: done\n" give one marked line.
    const QByteArray data = readAllStandardOutput();
    int from = 0;
    while (from < data.size()) {
        const int end = data.indexOf('\n', from);
        const int stop = end < 0 ? data.size() : end;
        if (!m_lineTooLong) {
            // Checked before appending, so m_line never exceeds the limit; exactly 16384 bytes
            // still pass. The rest of a longer line is skipped up to its newline.
            if (m_line.size() + (stop - from) > MaxLineBytes) {
                m_lineTooLong = true;
                m_line.clear();
            } else {
                m_line.append(data.constData() + from, stop - from);
            }
        }
        if (end < 0)
            break;
        if (!m_lineTooLong)
            takeLine(m_line);
        m_line.clear();
        m_lineTooLong = false;
        from = end + 1;
    }
}

void HartProgramProcess::takeLine(const QByteArray &line)
{
    const QByteArray marker(leavingMarker());
    if (!line.startsWith(marker))
        return;
    // Decoded only once the line is whole, so a UTF-8 character split between two chunks stays
    // intact.
    const QString escaped = QString::fromUtf8(line.mid(marker.size()));
    QString text;
    text.reserve(escaped.size());
    // Pairs are consumed from left to right: two backslashes followed by n give one backslash and
    // the letter n, not a line break. A lone backslash at the end is kept.
    for (int i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        if (c != QLatin1Char('\\') || i + 1 == escaped.size()) {
            text += c;
            continue;
        }
        const QChar next = escaped.at(++i);
        if (next == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else
            text += next;
    }
    m_leaving = text;
}

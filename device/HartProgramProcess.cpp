#include "device/HartProgramProcess.h"

#include "framework/Timing.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex g_pathLock;
QString g_programPath;

} // namespace

HartProgramProcess::HartProgramProcess(QObject *parent) : QProcess(parent) {}

HartProgramProcess::~HartProgramProcess()
{
    killProgram(ShortEndWaitMs);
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
    // The program and its (empty) argument list are handed over apart, so no
    // character of the path is read as a separator or a quote.
    start(programPath(), QStringList(), QIODevice::ReadWrite);
    return waitForStarted(Timing::linkMs(1000));
}

bool HartProgramProcess::killProgram(int endWaitMs)
{
    if (state() == QProcess::NotRunning)
        return true;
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

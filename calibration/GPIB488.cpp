/*
 * Binds three C functions of a GPIB library at run time and carries text commands and replies
 * through them. Control runs from load(), which fills the function pointers, to connectDevice(),
 * which finds a descriptor, and then to range commands and readings, which go through exchange().
 * The latest reply stays in a member that number parsing and the identification callback read.
 * Only the library name and the table of opened libraries are shared between instances, both under
 * one mutex.
 */
#include "calibration/GPIB488.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>

namespace {

// Indexed by range number, so the order is part of the interface: 0 gives "OHMS 1999, FOUR_WR", 11
// gives "DCI 0.00019".
const char *const kRangeCommands[GPIB488::RangeCount] = {
    "OHMS 1999, FOUR_WR", "OHMS 19999, FOUR_WR", "DCV 0.19, TWO_WR", "DCV 1.9, TWO_WR",
    "DCV 19, TWO_WR",     "DCV 199, TWO_WR",     "DCI 1.9",          "DCI 19",
    "DCI 0.0019",         "DCI 0.019",           "DCI 0.190",        "DCI 0.00019"};

const char kDefaultLibrary[] = "libgpib.so.0";
const char kLibraryVariable[] = "NAVU_GPIB_LIBRARY";

// Not recursive: libraryFor() and the name accessors each take it, so none may call another while
// holding it.
QMutex g_lock;
QString g_libraryName = QString::fromLatin1(kDefaultLibrary);

// Libraries stay loaded until the program ends: one handle per file.
QLibrary *libraryFor(const QString &path)
{
    static QHash<QString, QLibrary *> libraries;
    QMutexLocker locker(&g_lock);
    // A new path inserts a null pointer here, and the reference lets the assignment below fill
    // that same entry.
    QLibrary *&lib = libraries[path];
    if (!lib)
        lib = new QLibrary(path);
    return lib;
}

} // namespace

GPIB488::GPIB488() = default;

QString GPIB488::rangeCommand(int range)
{
    if (range < 0 || range >= RangeCount)
        return QString();
    return QString::fromLatin1(kRangeCommands[range]);
}

QString GPIB488::libraryName()
{
    QMutexLocker locker(&g_lock);
    return g_libraryName;
}

// An empty name restores the default. The change matters at the next load; pointers already bound
// stay as they are.
void GPIB488::setLibraryName(const QString &name)
{
    QMutexLocker locker(&g_lock);
    g_libraryName = name.isEmpty() ? QString::fromLatin1(kDefaultLibrary) : name;
}

QStringList GPIB488::windowsCandidates(const QString &windir, const QString &appDir)
{
    QString w = windir;
    w.replace(QLatin1String("\\\\"), QLatin1String("/"));
    w.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (w.isEmpty())
        w = QStringLiteral("C:/Windows");
    return {w + QStringLiteral("/System32/gpib-32.dll"), w + QStringLiteral("/SysWOW64/gpib-32.dll"),
            appDir + QStringLiteral("/gpib/gpib-32.dll")};
}

QString GPIB488::libraryPath()
{
#ifdef Q_OS_WIN
    const QStringList candidates =
        windowsCandidates(qEnvironmentVariable("windir"), QCoreApplication::applicationDirPath());
    for (const QString &c : candidates) {
        if (QFileInfo::exists(c))
            return c;
    }
    return QString();
#else
    // The environment variable wins over the stored setting.
    QString name = qEnvironmentVariable(kLibraryVariable);
    if (name.isEmpty())
        name = libraryName();
    // A path must exist; a bare name is left to the system's library search.
    if (name.contains(QLatin1Char('/')) && !QFileInfo(name).isFile())
        return QString();
    return name;
#endif
}

// A nonzero flag is printed after the text; zero leaves it out.
void GPIB488::gpibLog(const QString &text, int flag)
{
    if (flag)
        qDebug().noquote() << text << flag;
    else
        qDebug().noquote() << text;
}

int GPIB488::loadDllDynamically()
{
    error.clear();
    const QString path = libraryPath();
    if (path.isEmpty()) {
        const QString wanted = qEnvironmentVariableIsEmpty(kLibraryVariable)
                                   ? libraryName()
                                   : qEnvironmentVariable(kLibraryVariable);
        error = QStringLiteral("Библиотека GPIB не найдена: %1").arg(wanted);
        gpibLog(QStringLiteral("int GPIB488::loadDllDynamically() %1 0 0").arg(wanted));
        return LoadNoLibrary;
    }
    QLibrary *lib = libraryFor(path);
    // Instances using the same path share one QLibrary, so a later call finds it loaded already.
    const bool ok = lib->isLoaded() || lib->load();
    gpibLog(
        QStringLiteral("int GPIB488::loadDllDynamically() %1 %2 %3")
            .arg(path, ok ? QStringLiteral("1") : QStringLiteral("0"), ok ? QString() : lib->errorString()));
    if (!ok) {
        gpibLog(QStringLiteral("failed load lib"), 1);
        // A bare name the system cannot find is a missing library, not a broken one.
        if (!path.contains(QLatin1Char('/'))) {
            error = QStringLiteral("Библиотека GPIB не найдена: %1").arg(path);
            return LoadNoLibrary;
        }
        error = QStringLiteral("Библиотека GPIB не загружается: %1").arg(lib->errorString());
        return LoadFailed;
    }
    const char *names[] = {"ibdev", "ibwrt", "ibrd"};
    // Resolved into locals first, so a missing function leaves the member pointers untouched.
    QFunctionPointer found[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i) {
        found[i] = lib->resolve(names[i]);
        if (!found[i]) {
            gpibLog(QStringLiteral("failed find %1").arg(QLatin1String(names[i])), 1);
            error = QStringLiteral("В библиотеке GPIB %1 нет функции %2").arg(path, QLatin1String(names[i]));
            return LoadFailed;
        }
    }
    ibdevProc = reinterpret_cast<IbdevProc>(found[0]);
    ibwrtProc = reinterpret_cast<IbwrtProc>(found[1]);
    ibrdProc = reinterpret_cast<IbrdProc>(found[2]);
    gpibLog(QStringLiteral("lib load success"), 0);
    return LoadOk;
}

bool GPIB488::load()
{
    gpibLog(QStringLiteral("load lib..."));
    const int code = loadDllDynamically();
    gpibLog(QString());
    if (code != LoadOk)
        return false;
    loaded = true;
    return true;
}

// Clears the output before anything can fail, so no old reply survives a failed call. Because of
// that, `command` must not be the same string object as the output. A null `out` selects the
// member reply.
bool GPIB488::exchange(const QString &command, QString *out, bool commandOnly)
{
    gpibLog(QStringLiteral("Запись: ") + command);
    QString &text = out ? *out : reply;
    text.clear();
    if (!loaded)
        return false;
    const QByteArray bytes = command.toLatin1();
    const int written = ibwrtProc(descriptor, bytes.constData(), long(bytes.size()));
    QByteArray buffer(ReadBufferSize, '\0');
    // The last byte stays NUL whatever the library writes.
    const int status = ibrdProc(descriptor, buffer.data(), long(buffer.size() - 1));
    // Dropping the NUL padding makes a read that delivered nothing an empty text, which fails a
    // query below.
    text = QString::fromLatin1(buffer).remove(QChar(0));
    gpibLog(QStringLiteral("Чтение: ") + text);
    gpibLog(QString());
    if (written & StatusError)
        return false;
    if (commandOnly)
        return true;
    return !(status & StatusError) && !text.isEmpty();
}

bool GPIB488::readValue()
{
    return exchange(QStringLiteral("RDG?"), &reply, false);
}

bool GPIB488::parseNumber(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

bool GPIB488::readNumber(double *value)
{
    return readValue() && parseNumber(reply, value);
}

bool GPIB488::sendCommand(const QString &text)
{
    return exchange(text, &reply, true);
}

bool GPIB488::selectRange(int range)
{
    // Checked here too, because rangeCommand() would return an empty text and exchange() would
    // still write it.
    if (range < 0 || range >= RangeCount) {
        gpibLog(QStringLiteral("unknown range ") + QString::number(range), 1);
        return false;
    }
    return sendCommand(rangeCommand(range));
}

bool GPIB488::identify()
{
    if (!exchange(QStringLiteral("*IDN?"), &reply, false))
        return false;
    // The callback runs inside the search, before `connected` is set.
    if (owner && displayReply)
        displayReply(reply);
    return true;
}

// Calls ibdevProc unchecked, so a successful load must come first; connectDevice() ensures that.
// Any nonempty answer is accepted without comparing its content. On failure `descriptor` keeps the
// result of board 5, so it alone doesn't prove a connection.
bool GPIB488::findDevice()
{
    for (int board = 0; board < 6; ++board) {
        gpibLog(QStringLiteral("init device..."));
        // Boards 0 to 5 are tried with the same settings: pad 1, sad 0, tmo 13, eot 1, eos 0.
        descriptor = ibdevProc(board, 1, 0, 13, 1, 0);
        gpibLog(QStringLiteral("DEV  ") + QString::number(descriptor));
        gpibLog(QString());
        if (descriptor >= 0 && identify())
            return true;
    }
    return false;
}

bool GPIB488::connectDevice()
{
    if (!loaded)
        return false;
    if (!findDevice())
        return false;
    connected = true;
    return true;
}

void GPIB488::setOwner(FlukeHandler *handler, std::function<void(const QString &)> display)
{
    owner = handler;
    displayReply = std::move(display);
}

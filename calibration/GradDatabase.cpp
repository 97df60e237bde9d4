#include "calibration/GradDatabase.h"

#include "framework/Configurator.h"
#include "framework/FileErrorText.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <limits>
#include <unistd.h>

namespace GradDatabase {

namespace {

// SQLite's primary result codes the file's state depends on.
constexpr int kSqliteError = 1;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoError = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADatabase = 26;

enum class FileState { Unchecked, Checked, Damaged };

struct State {
    FileState file = FileState::Unchecked;
    bool checking = false;
    bool damageTold = false;
    bool unwritableTold = false;
    bool lastBusy = false;
    bool lastUnwritable = false;
    bool quiet = false;
    bool pagesChecked = false;
    // The busy box is on its way or shown: statements failing meanwhile belong to the same action.
    bool busyTelling = false;
    // The last failure was told (or is on its way to the user): the caller adds no box of its own.
    bool lastTold = false;
    // A file held when the tables were made is looked at again a wait later.
    bool lookAgain = false;
    QStringList pendingTables;
};

State &state()
{
    static State s;
    return s;
}

// Counts the closes: a look due for a file closed since is not taken.
quint64 &closes()
{
    static quint64 n = 0;
    return n;
}

// The columns each of our tables must have; a table of that name without them
// belongs to some other program.
const QList<QPair<QString, QString>> &ourTables()
{
    static const QList<QPair<QString, QString>> tables{
        {QStringLiteral("table_calib"),
         QStringLiteral("`serial`, `datetime`, `device`, `signal`, `type`, `index`, `coeff`, `tmperature`, "
                        "`valMeas`, `valEtal`, `valLo`, `valHi`, `valShift`, `shiftLo`, `shiftHi`, `info`")},
        {QStringLiteral("table_grad"),
         QStringLiteral("`serial`, `datetime`, `maxDelta`, `coeffA`, `coeffB`, `coeffC`, `data`")}};
    return tables;
}

int sqliteCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

void tellBusy()
{
    State &s = state();
    if (s.quiet)
        return;
    s.lastTold = true;
    // Once per user action: the action's later statements find the box on its way. It is shown
    // once the action is over, with no lock of the caller's held; the flag clears as it closes.
    if (s.busyTelling)
        return;
    s.busyTelling = true;
    UserMessage::post(busyText(), [] { state().busyTelling = false; });
}

void tellDamaged(const QString &reason)
{
    State &s = state();
    s.file = FileState::Damaged;
    s.pendingTables.clear();
    s.lastTold = true;
    if (s.damageTold)
        return;
    s.damageTold = true;
    UserMessage::post(damagedText(reason));
}

// Why the file or its folder takes no writes, in the user's words; empty when both seem to.
QString unwritableReason()
{
    const QFileInfo info(filePath());
    // The journal is made beside the file: the folder must take new files.
    const QString folder = info.absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QCoreApplication::translate("GradDatabase", "папка %1: %2")
            .arg(QDir::toNativeSeparators(folder), FileErrorText::ofSystem(errno));
    if (info.exists() && ::access(QFile::encodeName(info.filePath()).constData(), W_OK) != 0)
        return FileErrorText::ofSystem(errno);
    return QString();
}

// Why a statement failed, in the user's words (SQLite's own, in English, goes to the log).
QString reasonOf(const QSqlError &error)
{
    const int code = sqliteCode(error);
    if (code == kSqliteCantOpen || code == kSqliteReadOnly) {
        // SQLite tells no more; the file itself does.
        const QFileInfo info(filePath());
        if (info.isDir())
            return FileErrorText::ofSystem(EISDIR);
        if (!QFileInfo(info.absolutePath()).isDir())
            return FileErrorText::ofSystem(ENOENT);
        QFile probe(info.filePath());
        if (info.exists() && !probe.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            return FileErrorText::of(probe);
        const QString reason = unwritableReason();
        if (!reason.isEmpty())
            return reason;
    }
    return FileErrorText::ofSqlite(code);
}

// A file that takes no writes (read-only, or its folder takes no journal) is told once, with the
// cause; reading it goes on.
void tellUnwritable(const QString &reason)
{
    State &s = state();
    s.lastTold = true;
    if (s.unwritableTold)
        return;
    s.unwritableTold = true;
    UserMessage::post(unwritableText(reason));
}

// `schema`: the statement read our own schema, so any refusal means a file not ours; `table`: the
// table of ours whose columns it read.
void failed(const QSqlError &error, bool schema = false, const QString &table = QString())
{
    qDebug() << "ERROR" << error;
    const int code = sqliteCode(error);
    state().lastBusy = isBusy(error);
    state().lastUnwritable = !schema && (code == kSqliteReadOnly || code == kSqliteCantOpen);
    state().lastTold = false;
    if (isBusy(error))
        tellBusy();
    else if (schema && !table.isEmpty() && code == kSqliteError)
        tellDamaged(QCoreApplication::translate("GradDatabase", "у таблицы %1 не те столбцы").arg(table));
    else if (schema || code == kSqliteIoError || code == kSqliteCorrupt || code == kSqliteNotADatabase)
        tellDamaged(reasonOf(error));
    else if (code == kSqliteReadOnly || code == kSqliteCantOpen)
        tellUnwritable(reasonOf(error));
}

bool changesFile(const QSqlQuery &query)
{
    return !query.lastQuery().trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

// Runs one statement of the check without the checks of exec().
bool run(QSqlQuery &query, bool schema, const QString &table = QString())
{
    if (!query.lastError().isValid() && query.exec())
        return true;
    failed(query.lastError(), schema, table);
    return false;
}

// Reads the schema and checks the columns of our tables the file holds, then
// creates the tables still missing. Stops at the first failure; a busy file is
// checked again before the next statement.
bool settle()
{
    State &s = state();
    if (s.file != FileState::Unchecked || s.checking)
        return s.file == FileState::Checked;
    // The failed open was told already.
    if (!isOpen()) {
        qDebug() << "ERROR"
                 << "grad.db is not open";
        s.lastBusy = false;
        s.lastUnwritable = false;
        s.lastTold = false;
        return false;
    }
    s.checking = true;
    QStringList present;
    QSqlQuery names;
    names.setForwardOnly(true);
    names.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    bool ok = run(names, true);
    while (ok && names.next())
        present.append(names.value(0).toString());
    if (ok && names.lastError().isValid()) {
        failed(names.lastError(), true);
        ok = false;
    }
    // Pages no statement has read yet may be damaged too: a write must never go into such a file.
    if (ok && !s.pagesChecked) {
        QSqlQuery check;
        check.setForwardOnly(true);
        check.prepare(QStringLiteral("PRAGMA quick_check(1)"));
        ok = run(check, true);
        if (ok && !check.next()) {
            ok = false;
            if (check.lastError().isValid())
                failed(check.lastError(), true);
        } else if (ok) {
            const QString verdict = check.value(0).toString();
            s.pagesChecked = verdict == QLatin1String("ok");
            if (!s.pagesChecked) {
                ok = false;
                qDebug() << "ERROR" << verdict;
                tellDamaged(QCoreApplication::translate("GradDatabase", "проверка файла нашла повреждения"));
            }
        }
    }
    for (int i = 0; ok && i < ourTables().size(); ++i) {
        const auto &table = ourTables().at(i);
        if (!present.contains(table.first))
            continue;
        QSqlQuery probe;
        probe.prepare(QStringLiteral("SELECT ") + table.second + QStringLiteral(" FROM ") + table.first +
                      QStringLiteral(" LIMIT 0"));
        ok = run(probe, true, table.first);
    }
    while (ok && !s.pendingTables.isEmpty()) {
        QSqlQuery create;
        create.prepare(s.pendingTables.first());
        ok = run(create, false);
        if (ok)
            s.pendingTables.removeFirst();
    }
    if (ok)
        s.file = FileState::Checked;
    s.checking = false;
    return ok;
}

} // namespace

QString filePath()
{
    return Configurator::userFolder() + QStringLiteral("grad.db");
}

QString busyText()
{
    return QCoreApplication::translate(
               "GradDatabase", "Файл базы данных %1 занят другой программой. Повторите действие позже.")
        .arg(QDir::toNativeSeparators(filePath()));
}

QString unwritableText(const QString &reason)
{
    return QCoreApplication::translate(
               "GradDatabase", "В файл базы данных %1 нельзя записать: %2. Записи в него не вносятся, "
                               "пока это так.")
        .arg(QDir::toNativeSeparators(filePath()), reason);
}

QString writableReason()
{
    if (!isOpen())
        return FileErrorText::ofSqlite(kSqliteCantOpen);
    if (isDamaged())
        return FileErrorText::ofSqlite(kSqliteCorrupt);
    return unwritableReason();
}

QString damagedText(const QString &reason)
{
    return QCoreApplication::translate(
               "GradDatabase", "Файл базы данных %1 поврежден или не является базой записей программы: "
                               "%2. Программа не изменяет этот файл.")
        .arg(QDir::toNativeSeparators(filePath()), reason);
}

bool isOpen()
{
    return QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)) &&
           QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).isOpen();
}

bool open()
{
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
        return isOpen();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    const QString folder = Configurator::userFolder();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    db.setHostName(QStringLiteral("NAVU"));
    db.setDatabaseName(filePath());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(Timing::ms(kBusyWaitMs)));
    if (!db.open()) {
        qWarning() << "grad.db:" << db.lastError().text();
        UserMessage::show(QStringLiteral("Ошибка создания базы данных! ") + reasonOf(db.lastError()));
        return false;
    }
    // The file is checked before the first statement: createTable() or exec().
    return true;
}

void close()
{
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection))) {
        QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }
    state() = State();
    ++closes();
}

namespace {

// Sets the connection's wait for a held file; the wait it had before, -1 when unknown.
int setBusyWait(int ms);

// The file checked now without waiting for a holder; `quiet`: a held file is not told.
bool settleAtOnce(bool quiet)
{
    State &s = state();
    const bool wasQuiet = s.quiet;
    s.quiet = wasQuiet || quiet;
    const int saved = setBusyWait(0);
    const bool ok = settle();
    setBusyWait(saved);
    s.quiet = wasQuiet;
    return ok;
}

// A file still held a statement's wait after the tables were asked for is told once; one freed
// meanwhile was only briefly held, as a statement would have waited for it.
void lookAgainLater()
{
    State &s = state();
    if (s.lookAgain)
        return;
    s.lookAgain = true;
    const quint64 closed = closes();
    QTimer::singleShot(Timing::ms(kBusyWaitMs), QCoreApplication::instance(), [closed] {
        if (closed != closes())
            return;
        state().lookAgain = false;
        if (isOpen() && state().file == FileState::Unchecked)
            settleAtOnce(false);
    });
}

} // namespace

bool createTable(const QString &sql)
{
    State &s = state();
    if (s.file == FileState::Damaged)
        return false;
    if (!s.pendingTables.contains(sql))
        s.pendingTables.append(sql);
    if (s.file == FileState::Checked)
        s.file = FileState::Unchecked;
    // Asked for as the program starts: a file another program holds is not waited for, the window
    // would wait with it. The first statement that finds it free makes the tables.
    if (settleAtOnce(true))
        return true;
    if (s.lastBusy && !s.quiet && QCoreApplication::instance())
        lookAgainLater();
    return false;
}

namespace {

// Sets the connection's wait for a held file; the wait it had before, -1 when unknown.
int setBusyWait(int ms)
{
    if (ms < 0 || !isOpen())
        return -1;
    QSqlQuery pragma;
    int before = -1;
    if (pragma.exec(QStringLiteral("PRAGMA busy_timeout")) && pragma.next())
        before = pragma.value(0).toInt();
    if (!pragma.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms)))
        qDebug() << "ERROR" << pragma.lastError();
    return before;
}

} // namespace

QuietRetry::QuietRetry()
{
    state().quiet = true;
    m_savedWait = setBusyWait(0);
}

QuietRetry::~QuietRetry()
{
    setBusyWait(m_savedWait);
    state().quiet = false;
}

bool lastFailureBusy()
{
    return state().lastBusy;
}

bool lastFailureUnwritable()
{
    return state().lastUnwritable;
}

bool lastFailureTold()
{
    return state().lastTold;
}

bool isDamaged()
{
    return state().file == FileState::Damaged;
}

bool isBusy(const QSqlError &error)
{
    const int code = sqliteCode(error);
    if (code >= 0)
        return code == kSqliteBusy || code == kSqliteLocked;
    // Some of the driver's failures (a transaction's end) carry SQLite's words but not its code.
    const QString text = error.databaseText();
    return text.contains(QLatin1String("database is locked")) ||
           text.contains(QLatin1String("database table is locked")) ||
           text.contains(QLatin1String("database schema is locked"));
}

bool exec(QSqlQuery &query)
{
    // A failed prepare leaves its error; exec() would replace it by Qt's own.
    if (query.lastError().isValid()) {
        failed(query.lastError());
        return false;
    }
    if (isDamaged() && changesFile(query)) {
        state().lastBusy = false;
        state().lastUnwritable = false;
        // The user heard of the damage when it was found.
        state().lastTold = true;
        qDebug() << "ERROR"
                 << "grad.db is damaged, not written";
        return false;
    }
    if (!isDamaged() && !settle())
        return false;
    if (query.exec())
        return true;
    failed(query.lastError());
    return false;
}

bool ready()
{
    return isOpen() && !isDamaged() && settle();
}

bool begin()
{
    // A file not checked yet (held until now) is checked by the first statement, as always.
    if (!isOpen() || state().file != FileState::Checked)
        return false;
    QSqlQuery query;
    return query.exec(QStringLiteral("BEGIN"));
}

bool commit()
{
    // As statements, not through the driver's commit(): that one drops SQLite's code, and a COMMIT
    // a reader keeps waiting must be seen as busy.
    QSqlQuery query;
    if (query.exec(QStringLiteral("COMMIT")))
        return true;
    failed(query.lastError());
    QSqlQuery rollback;
    if (!rollback.exec(QStringLiteral("ROLLBACK")))
        qDebug() << "ERROR" << rollback.lastError();
    return false;
}

bool rowsRead(const QSqlQuery &query)
{
    if (!query.lastError().isValid())
        return true;
    failed(query.lastError());
    return false;
}

double realValue(const QVariant &value)
{
    if (value.isNull() || value.type() == QVariant::String || value.type() == QVariant::ByteArray)
        return std::nan("");
    bool ok = false;
    const double x = value.toDouble(&ok);
    return ok && std::isfinite(x) ? x : std::nan("");
}

bool integerValue(const QVariant &value, qint64 *out)
{
    switch (value.type()) {
    case QVariant::Int:
    case QVariant::LongLong:
    case QVariant::UInt:
    case QVariant::ULongLong:
        // SQLite keeps 64-bit integers; an unsigned one comes back as its bits.
        *out = value.toLongLong();
        return true;
    default:
        return false;
    }
}

bool wholeValue(const QVariant &value, quint64 max, quint64 *out)
{
    qint64 v = 0;
    if (!integerValue(value, &v) || v < 0 || quint64(v) > max)
        return false;
    if (out)
        *out = quint64(v);
    return true;
}

} // namespace GradDatabase

#pragma once

#include <QString>
#include <QVariant>

class QSqlError;
class QSqlQuery;

// The records file "grad.db" in the user folder, on the application's default
// connection: the calibration records and the graduation records share it. Opened
// once, in the GUI thread, by whichever records model comes first.
//
// Every statement on the file goes through exec(): a file another program holds
// is waited for briefly (busyWaitMs) and then reported as busy; a damaged file or
// one whose tables are not ours is reported once, with SQLite's reason, and is
// never written to.
namespace GradDatabase {

// Opens the file on the default connection (creating the user folder when needed);
// later calls only return whether it is open. Before the first statement the file
// is checked: the tables of ours it already holds must have our columns. A failure to open is shown to the
// user with "Ошибка создания базы данных! " and the driver's text.
bool open();
bool isOpen();
// Closes the file and forgets what was learnt of it: the next open() starts afresh.
void close();
// Where the file is (the user folder followed by "grad.db").
QString filePath();

// Creates one of our tables (a "CREATE TABLE IF NOT EXISTS" statement) unless
// the file is damaged or foreign. Asked for as the program starts, it never waits for a
// file another program holds: the table is created before the next statement that finds
// it free, and a file still held a statement's wait later is told once.
bool createTable(const QString &sql);

// Executes a prepared query (a failed prepare counts as its failure). A failure
// writes the debug line "ERROR" with the driver's error and is told to the user
// when the file is busy or damaged: once the caller's action is over (never under
// the caller's locks), and a busy file once per action. Statements that change the file are refused
// once it is known to be damaged or foreign.
bool exec(QSqlQuery &query);
// Whether statements can go to the file now: it is open, not damaged, and checked (a file held
// until now is checked here; its failure is told as by exec).
bool ready();

// Many statements written as one: begin() opens a transaction (false: none is open, each statement
// stands alone); commit() ends it, false (told as by exec) when the file took none of them.
bool begin();
bool commit();

// After a query's rows were read: false (told as by exec) when reading stopped
// at an error rather than at the end of the rows.
bool rowsRead(const QSqlQuery &query);
// Whether the last failure was the file being held by another connection.
bool isBusy(const QSqlError &error);
bool lastFailureBusy();
// Whether the last failure was the file taking no writes (read-only, no journal in its folder).
bool lastFailureUnwritable();
// Whether the user is told of the last failure (a busy or damaged file): a caller adds no
// message of its own for it.
bool lastFailureTold();
bool isDamaged();

// While one lives, statements neither wait for a file another program holds nor tell the user it
// is busy: a retry in the background, which the user has been told of already.
class QuietRetry {
public:
    QuietRetry();
    ~QuietRetry();
    QuietRetry(const QuietRetry &) = delete;
    QuietRetry &operator=(const QuietRetry &) = delete;

private:
    int m_savedWait = -1;
};

// How long one statement waits for a file another program holds (unscaled ms).
constexpr int kBusyWaitMs = 1000;

// A stored real: a finite number, else (NULL, text, infinity) no value (NaN).
double realValue(const QVariant &value);
// A stored integer (its 64 bits); false for NULL, text and reals.
bool integerValue(const QVariant &value, qint64 *out);
// A stored whole number in 0..max; false for NULL, text, fractions and values out of range.
bool wholeValue(const QVariant &value, quint64 max, quint64 *out);

QString busyText();
QString damagedText(const QString &reason);
// A file that takes no writes: read-only, or its folder takes no new files.
QString unwritableText(const QString &reason);
// Why writes into the file cannot succeed now (not open, damaged, read-only file or folder), in the
// user's words; empty when nothing is known against them.
QString writableReason();

} // namespace GradDatabase

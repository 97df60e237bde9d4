#pragma once

#include <QString>

// What a terminate request ends with beyond the close it starts: no dialog waits for a user,
// and the process ends within a bound, saying what did not end.
namespace TerminationGuard {

// From the call on, every dialog open or shown later takes its safe answer: a message box the
// answer of its Esc key (its text goes to standard error), another dialog its rejection. After
// `boundMs` a watchdog names on standard error the work that has not ended and ends the
// process. GUI thread; later calls change nothing.
void begin(int boundMs);
// True once begin() was called.
bool active();
// The program's own end came first: the watchdog stays silent.
void finished();

// A program this one started and that must not outlive it: the watchdog asks it to end
// (SIGTERM) before it ends this process. Any thread.
void endWithProgram(qint64 pid);
void forgetProgram(qint64 pid);

// Writes one line to standard error as it is (UTF-8); any thread.
void say(const QString &text);

// Work the end waits for, named in the watchdog's report while it lasts; any thread.
class Work {
public:
    explicit Work(const QString &what);
    ~Work();
    Work(const Work &) = delete;
    Work &operator=(const Work &) = delete;

private:
    quint64 m_id;
};

} // namespace TerminationGuard

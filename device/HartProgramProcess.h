#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// The HART configurator NAVU_HART as the workstation's child process.
class HartProgramProcess : public QProcess {
    Q_OBJECT

public:
    explicit HartProgramProcess(QObject *parent = nullptr);
    ~HartProgramProcess() override;

    // The program started by startProgram(); an empty path restores the
    // configurator beside the workstation's own executable.
    static void setProgramPath(const QString &path);
    static QString programPath();

    // Starts the configurator without arguments; true once it runs.
    bool startProgram();
    // Ends a running configurator: a terminate request, a wait long enough for it to
    // end what it began on a device, then a kill. The configurator bounds its own endings
    // after a terminate request (four unanswered commands, about 23 s), and the
    // wait covers that with room to spare; shorter where nothing can relay its frames any
    // more. True when no program runs any more. This waits in the calling thread: the
    // GUI thread uses endProgram().
    enum { EndWaitMs = 35000, ShortEndWaitMs = 200 };
    bool killProgram(int endWaitMs = EndWaitMs);
    // The same without waiting: the terminate request now, the kill once the wait is over
    // and the program still runs; finished() tells its end.
    void endProgram(int endWaitMs = EndWaitMs);

    // The configurator's output line that carries what its leaving ended or could not
    // end; a longer line is not read.
    static const char *leavingMarker() { return "NAVU_HART leaving: "; }
    enum { MaxLineBytes = 16384 };

signals:
    // The ended program's leaving message (text only: nothing of it is run or opened).
    void signalLeavingMessage(const QString &text);

private:
    void readOutput();
    void takeLine(const QByteArray &line);

    QByteArray m_line;
    bool m_lineTooLong = false;
    // Counts the programs started: a kill timed for one never ends the next.
    unsigned m_runs = 0;
    QString m_leaving;
    qint64 m_guardedPid = 0; // the running configurator, known to the termination watchdog
};

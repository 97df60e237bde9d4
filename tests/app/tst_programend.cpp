// The workstation's end on a terminate request (SIGTERM, and Ctrl+C, Ctrl+\ or a closed
// terminal: SIGINT, SIGQUIT, SIGHUP), as the built program meets it: a box that waits for the
// user does not keep the process alive, its word is said on standard error, and the process
// ends by itself within the bound. A terminal's signal the program was started with ignored
// (a background job, nohup) stays ignored.
#include "app/ProgramEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestProgramEnd : public QObject {
    Q_OBJECT

private slots:
    void terminateWithABoxOpen_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("ignoredAtStart"); // sent first, and left unanswered
        for (const char *request : {"SIGTERM", "SIGINT", "SIGQUIT", "SIGHUP"})
            QTest::newRow(request) << QString::fromLatin1(request) << QString();
        QTest::newRow("SIGHUP ignored at start, SIGTERM")
            << QStringLiteral("SIGTERM") << QStringLiteral("SIGHUP");
        QTest::newRow("SIGINT ignored at start, SIGTERM")
            << QStringLiteral("SIGTERM") << QStringLiteral("SIGINT");
    }
    // conf.ini with a value the program cannot read: the box that names it is open when the
    // request comes (or would open after it); the program ends with code 0, the box's text on
    // standard error.
    void terminateWithABoxOpen()
    {
        QFETCH(QString, request);
        QFETCH(QString, ignoredAtStart);
        const int ignored = TestSupport::terminateSignal(ignoredAtStart);
        // The program inherits what this process has: a terminal's, or one signal ignored.
        TestSupport::defaultTerminalSignals();
        if (ignored)
            std::signal(ignored, SIG_IGN);
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("Documents/АРМ НАВУ-7700"));
        QVERIFY(QDir().mkpath(folder));
        QFile conf(folder + QStringLiteral("/conf.ini"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[SETTINGS]\nprModbusTcpPort=5,02\n");
        conf.close();

        TestSupport::ChildProcess program;
        program.setProcessEnvironment(programEnvironment(home.path()));
        program.start(TestSupport::binPath(QStringLiteral("ARM_NAVU")), QStringList());
        const bool started = program.waitForStarted(10000);
        TestSupport::defaultTerminalSignals();
        QVERIFY(started);
        // The copy is kept right before the box is posted.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).entryList({QStringLiteral("conf.ini.copy-*")}).isEmpty() ||
                                     program.state() == QProcess::NotRunning,
                                 60000);
        QCOMPARE(program.state(), QProcess::Running);
        if (ignored)
            ::kill(pid_t(program.processId()), ignored);
        // The box has its time to open; whether it is open yet or not, it must not wait.
        QTest::qWait(1000);
        QCOMPARE(program.state(), QProcess::Running);
        ::kill(pid_t(program.processId()), TestSupport::terminateSignal(request));
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString said = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("prModbusTcpPort=5,02")), qPrintable(said));
    }
};

QTEST_GUILESS_MAIN(TestProgramEnd)
#include "tst_programend.moc"

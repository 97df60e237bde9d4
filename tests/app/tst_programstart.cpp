// The built programs started as a user starts them: the workstation's help and
// version texts, and both programs under a file-size limit.
#include "app/ProgramEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Signals the process ignores, from the kernel's own record.
quint64 ignoredSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

// Starts a program under "ulimit -f blocks" (blocks of 512 bytes).
void startLimited(QProcess &process, int blocks, const QString &program, const QStringList &arguments)
{
    process.start(QStringLiteral("/bin/bash"),
                  QStringList{QStringLiteral("-c"),
                              QStringLiteral("ulimit -f %1; exec \"$0\" \"$@\"").arg(blocks),
                              TestSupport::binPath(program)} +
                      arguments);
}

// Runs ARM_NAVU with the arguments in a home of its own; true when it ended by
// itself with code 0.
bool runWorkstation(QProcess &program, const QString &home, const QStringList &arguments)
{
    program.setProcessEnvironment(programEnvironment(home));
    program.start(TestSupport::binPath(QStringLiteral("ARM_NAVU")), arguments);
    return program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit &&
           program.exitCode() == 0;
}

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The programs start with the signal's default action unless they change it.
        std::signal(SIGXFSZ, SIG_DFL);
        QVERIFY(QFile::exists(TestSupport::binPath(QStringLiteral("ARM_NAVU"))));
        QVERIFY(QFile::exists(TestSupport::binPath(QStringLiteral("NAVU_HART"))));
    }

    // --help lists every start option with its description and ends the
    // program with code 0 before the main window (which makes the
    // configuration folders) is built.
    void help_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("after other options") << QStringList{"-w", "--calibration", "--help"};
    }
    void help()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir home;
        QProcess program;
        QVERIFY(runWorkstation(program, home.path(), arguments));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        for (const char *line : {"--calibration", "Страницы и процедуры градуировки НАВУ.",
                                 "--no-calibration", "Без градуировки НАВУ, даже с --calibration.",
                                 "--onewiregrad", "Страницы градуировки датчиков 1-Wire.", "-w",
                                 "То же, что --onewiregrad.", "--help", "--version", "АРМ НАВУ-7700"})
            QVERIFY2(out.contains(QString::fromUtf8(line)), line);
        QVERIFY(!QDir(home.path()).exists(QStringLiteral("Documents")));
    }

    void version_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--version") << QStringList{"--version"};
        QTest::newRow("-v") << QStringList{"-v"};
    }
    void version()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir home;
        QProcess program;
        QVERIFY(runWorkstation(program, home.path(), arguments));
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()).trimmed(),
                 QStringLiteral("ARM_NAVU 1.1.10"));
        QVERIFY(!QDir(home.path()).exists(QStringLiteral("Documents")));
    }

    // An unknown option is still refused with the parser's message.
    void unknownOptionRefused()
    {
        QTemporaryDir home;
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home.path()));
        program.start(TestSupport::binPath(QStringLiteral("ARM_NAVU")), QStringList{"--verbose"});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY(program.exitCode() != 0);
        QVERIFY(QString::fromUtf8(program.readAllStandardError()).contains(QStringLiteral("verbose")));
    }

    // Under a file-size limit a running program ignores the limit's signal, so
    // a write past the limit fails (and is reported by the saver) instead of
    // ending the program.
    void runsUnderFileSizeLimit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("ARM_NAVU") << QStringLiteral("ARM_NAVU") << QStringList();
        QTest::newRow("NAVU_HART") << QStringLiteral("NAVU_HART") << QStringList{"-offscreen"};
    }
    void runsUnderFileSizeLimit()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QTemporaryDir home;
        TestSupport::ChildProcess program;
        program.setProcessEnvironment(programEnvironment(home.path()));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        startLimited(program, 1, name, arguments);
        QVERIFY(program.waitForStarted(10000));
        const quint64 bit = quint64(1) << (SIGXFSZ - 1);
        QTRY_VERIFY_WITH_TIMEOUT((ignoredSignals(program.processId()) & bit) != 0 ||
                                     program.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        QVERIFY(program.waitForFinished(60000));
    }

    // A terminate request (a session's end, kill) closes the workstation as its
    // window's close does: the settings reach conf.ini and the program ends by itself.
    void terminateClosesInOrder()
    {
        QTemporaryDir home;
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home.path()));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(TestSupport::binPath(QStringLiteral("ARM_NAVU")), QStringList());
        QVERIFY(program.waitForStarted(10000));
        // The user folder exists once the settings are read; the request is caught from
        // the program's first moment, so its timing matters no further.
        const QString folder = home.filePath(QStringLiteral("Documents/АРМ НАВУ-7700"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder).isDir() || program.state() == QProcess::NotRunning, 60000);
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(!QFile::exists(folder + QStringLiteral("/conf.ini")));
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(QFile::exists(folder + QStringLiteral("/conf.ini")));
    }

    // The workstation's output past the limit: the write fails, the program
    // ends normally with its own code instead of being killed.
    void outputPastFileSizeLimit()
    {
        QTemporaryDir home;
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home.path()));
        program.setStandardOutputFile(home.filePath(QStringLiteral("help.txt")));
        startLimited(program, 0, QStringLiteral("ARM_NAVU"), QStringList{"--help"});
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QFileInfo(home.filePath(QStringLiteral("help.txt"))).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_programstart.moc"

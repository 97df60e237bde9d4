/*
 * Tests how StartOptions turns command-line arguments into its four flags, both within the test
 * process and through a real child process. For the child, commandLine() and rejected() start this
 * same executable again with NAVU_START_OPTIONS_CHILD set, and main() then parses and prints
 * instead of running tests. The parent compares the child's output, exit code and error text with
 * the rows from the _data() slots.
 */
#include "framework/StartOptions.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

// Run with NAVU_START_OPTIONS_CHILD set, the program parses its own command
// line the way the workstation's main does and prints the four flags.
static const char *kChildVariable = "NAVU_START_OPTIONS_CHILD";

class TestStartOptions : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void commandLine_data();
    void commandLine();
    void rejected_data();
    void rejected();
    void instanceStartsWithDefaults();
};

void TestStartOptions::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("calibration");
    QTest::addColumn<bool>("onewiregrad");

    QTest::newRow("none") << QStringList() << false << false;
    QTest::newRow("calibration") << QStringList{"--calibration"} << true << false;
    QTest::newRow("no-calibration") << QStringList{"--no-calibration"} << false << false;
    // Calibration stays off when both switches are given, whichever comes last, so
    // --no-calibration outranks --calibration instead of the last one winning.
    QTest::newRow("both") << QStringList{"--calibration", "--no-calibration"} << false << false;
    QTest::newRow("both, other order") << QStringList{"--no-calibration", "--calibration"} << false << false;
    QTest::newRow("onewiregrad") << QStringList{"--onewiregrad"} << false << true;
    QTest::newRow("w") << QStringList{"-w"} << false << true;
    QTest::newRow("w and calibration") << QStringList{"-w", "--calibration"} << true << true;
    QTest::newRow("positional text") << QStringList{"file.txt"} << false << false;
}

void TestStartOptions::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, calibration);
    QFETCH(bool, onewiregrad);
    // A fresh local object keeps one row's flags out of the next and leaves instance() untouched
    // for instanceStartsWithDefaults().
    StartOptions options;
    // The first element stands for the program name, as in a real argument list, so the row's own
    // arguments start at index 1.
    options.parse(QStringList{QStringLiteral("ARM_NAVU")} + arguments);
    QCOMPARE(options.calibration, calibration);
    QCOMPARE(options.onewiregrad, onewiregrad);
    // No row passes an option for these two, so they must keep their defaults.
    QCOMPARE(options.log, false);
    QCOMPARE(options.hart, true);
}

void TestStartOptions::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("flags");
    QTest::newRow("none") << QStringList() << "calibration=0 log=0 hart=1 onewiregrad=0";
    QTest::newRow("calibration") << QStringList{"--calibration"}
                                 << "calibration=1 log=0 hart=1 onewiregrad=0";
    QTest::newRow("w") << QStringList{"-w"} << "calibration=0 log=0 hart=1 onewiregrad=1";
}

// The real command line of a started program.
void TestStartOptions::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, flags);
    QProcess child;
    // setProcessEnvironment() replaces the whole environment, so the child gets a copy of the
    // current one plus the variable; otherwise it would lose settings such as library paths.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // False both on a timeout after 30 seconds and when the child could not start, so the exit
    // code is read only after a finished run.
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), flags);
}

void TestStartOptions::rejected_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--verbose"} << "verbose";
    QTest::newRow("value to a switch") << QStringList{"--calibration=yes"} << "calibration";
    QTest::newRow("value to help") << QStringList{"--help=yes"} << "help";
}

// An unknown option or a value given to a switch ends the program with the
// parser's message and a failure code, before anything else runs.
void TestStartOptions::rejected()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(child.waitForFinished(30000));
    QVERIFY(child.exitCode() != 0);
    // The child prints its flags right after parsing, so empty output shows that it ended inside
    // parse().
    QCOMPARE(child.readAllStandardOutput(), QByteArray());
    QVERIFY(QString::fromUtf8(child.readAllStandardError()).contains(message));
}

void TestStartOptions::instanceStartsWithDefaults()
{
    StartOptions &options = StartOptions::instance();
    QCOMPARE(&options, &StartOptions::instance());
    QCOMPARE(options.calibration, false);
    QCOMPARE(options.log, false);
    QCOMPARE(options.hart, true);
    QCOMPARE(options.onewiregrad, false);
}

int main(int argc, char **argv)
{
    // This has to come before qExec(): a child that ran the tests would hand options such as
    // --calibration to Qt Test and never print its flags.
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        QCoreApplication app(argc, argv);
        StartOptions::instance().parse();
        const StartOptions &o = StartOptions::instance();
        printf("calibration=%d log=%d hart=%d onewiregrad=%d\n", o.calibration, o.log, o.hart, o.onewiregrad);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestStartOptions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startoptions.moc"

// The GPIB binding and the meter commands against the simulated meter library:
// what crosses the library's three calls is read back from its call log.

#include "calibration/GPIB488.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cmath>

namespace {

// Filled by collect() and emptied in init(), so a check on it sees the messages of the current
// test function or data row alone.
QStringList g_messages;

// Keeps the bare text and drops the message type, so a debug line and a warning look the same to
// the checks. Nothing is passed on to the handler that was installed before.
void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages.append(text);
}

// Matches by prefix, not by the whole line: "failed" counts both "failed load lib" and "failed
// find ibrd", and "ibdev" counts the call for any board.
int countOf(const QStringList &lines, const QString &text)
{
    int n = 0;
    for (const QString &l : lines)
        n += l.startsWith(text) ? 1 : 0;
    return n;
}

} // namespace

// The simulated meter is steered from outside the binding: setModel() writes its control file, the
// library named in NAVU_GPIB_LIBRARY plays that model, and callLog() reads back what it was asked.
// The usual order in a test is setModel(), loadSim(), connectDevice(), then clearLog() if the
// identification exchange should not be part of the comparison.
class TestGpib488 : public QObject {
    Q_OBJECT

private:
    // Holds the control file, the call log and the value files of the bench tests; the folder goes
    // away with the test object.
    QTemporaryDir m_dir;
    QString m_control;
    QString m_log;
    QtMessageHandler m_previous = nullptr;

    // The meter model for the next calls, written whole.
    void setModel(const QString &text)
    {
        // QSaveFile puts the new text in place on commit(), so a reader gets the old model or the
        // new one but no half-written file. A failing QVERIFY leaves just this helper: the failure
        // is recorded, yet the calling test runs on.
        QSaveFile f(m_control);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        QVERIFY(f.commit());
    }
    QStringList callLog() const
    {
        // A log that cannot be opened reads as an empty list, which is how the tests prove that no
        // call reached the library after clearLog() removed the file.
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void clearLog() { QFile::remove(m_log); }

    // A binding loaded with the simulated meter.
    void loadSim(GPIB488 &gpib)
    {
        // Has to be set before load(), and it wins over setLibraryName(). cleanup() removes it
        // again, so a test that needs the simulator calls this helper itself.
        qputenv("NAVU_GPIB_LIBRARY", NAVU_GPIB_SIM);
        QVERIFY(gpib.load());
        QVERIFY(gpib.isLoaded());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_control = m_dir.filePath(QStringLiteral("meter.txt"));
        m_log = m_dir.filePath(QStringLiteral("calls.log"));
        // Both paths stay the same for the whole run, so they are exported once, before any test
        // loads the simulator; later only the contents of the files change.
        qputenv("NAVU_GPIB_SIM_CONTROL", m_control.toLocal8Bit());
        qputenv("NAVU_GPIB_SIM_LOG", m_log.toLocal8Bit());
    }

    void init()
    {
        // An empty model selects the simulator's defaults. Tests that set no model of their own
        // then see a meter with descriptor 16 that answers the identification but stays silent
        // after a range command.
        setModel(QString());
        clearLog();
        g_messages.clear();
        // Installed last, so that messages from the preparation above do not land in the list.
        m_previous = qInstallMessageHandler(collect);
    }
    void cleanup()
    {
        // The handler, the environment variable and the library name are process-wide. Qt Test
        // runs cleanup() after a failed test too, so the next one starts from the defaults, which
        // libraryNameSettingAndOverride() relies on for its first check.
        qInstallMessageHandler(m_previous);
        qunsetenv("NAVU_GPIB_LIBRARY");
        GPIB488::setLibraryName(QString());
    }

    void windowsLibraryCandidates_data()
    {
        QTest::addColumn<QString>("windir");
        QTest::addColumn<QStringList>("expected");
        // The order matters as well as the paths: System32, then SysWOW64, then the gpib folder
        // beside the application. Backslashes, single or doubled, must come out as one forward
        // slash.
        const QStringList standard = {QStringLiteral("C:/Windows/System32/gpib-32.dll"),
                                      QStringLiteral("C:/Windows/SysWOW64/gpib-32.dll"),
                                      QStringLiteral("D:/app/gpib/gpib-32.dll")};
        QTest::newRow("single backslash") << QStringLiteral("C:\\Windows") << standard;
        QTest::newRow("doubled backslashes") << QStringLiteral("C:\\\\Windows") << standard;
        // With no Windows folder given, the candidates fall back to C:/Windows.
        QTest::newRow("missing") << QString() << standard;
        QTest::newRow("other folder") << QStringLiteral("E:\\WinNT")
                                      << QStringList{QStringLiteral("E:/WinNT/System32/gpib-32.dll"),
                                                     QStringLiteral("E:/WinNT/SysWOW64/gpib-32.dll"),
                                                     QStringLiteral("D:/app/gpib/gpib-32.dll")};
    }
    void windowsLibraryCandidates()
    {
        QFETCH(QString, windir);
        QFETCH(QStringList, expected);
        QCOMPARE(GPIB488::windowsCandidates(windir, QStringLiteral("D:/app")), expected);
    }

    void libraryNameSettingAndOverride()
    {
        // The three sources are checked from weakest to strongest: built-in default, configured
        // name, environment variable. The configured name is still set when the variable is added,
        // so the last check shows which of the two wins.
        QCOMPARE(GPIB488::libraryPath(), QStringLiteral("libgpib.so.0"));
        GPIB488::setLibraryName(QStringLiteral("libgpib-other.so.1"));
        QCOMPARE(GPIB488::libraryPath(), QStringLiteral("libgpib-other.so.1"));
        qputenv("NAVU_GPIB_LIBRARY", NAVU_GPIB_SIM);
        QCOMPARE(GPIB488::libraryPath(), QStringLiteral(NAVU_GPIB_SIM));
    }

    // Missing files are -18 without any "failed" line; unusable ones -40.
    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("library");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("failedLine");
        // An empty last column means that no message may start with "failed". The path here is
        // absolute, while the next row gives a bare name for the loader to search: the code is the
        // same -18, but that row does expect a "failed load lib" line.
        QTest::newRow("no such path") << QByteArray("/nonexistent/libgpib.so.0") << -18 << QString();
        QTest::newRow("no such name")
            << QByteArray("libnavu-no-such-gpib.so.7") << -18 << QStringLiteral("failed load lib");
        QTest::newRow("not a library") << QByteArray(NAVU_SOURCE_DIR "/tests/calibration/CMakeLists.txt")
                                       << -40 << QStringLiteral("failed load lib");
        QTest::newRow("without ibrd")
            << QByteArray(NAVU_GPIB_SIM_NO_IBRD) << -40 << QStringLiteral("failed find ibrd");
    }
    void loadFailures()
    {
        QFETCH(QByteArray, library);
        QFETCH(int, code);
        QFETCH(QString, failedLine);
        qputenv("NAVU_GPIB_LIBRARY", library);
        GPIB488 gpib;
        // loadDllDynamically() gives the numeric code and load() the plain yes or no; both are
        // tried on the same object, so the message checks below cover two attempts.
        QCOMPARE(gpib.loadDllDynamically(), code);
        QVERIFY(!gpib.errorText().isEmpty());
        QVERIFY(!gpib.load());
        QVERIFY(!gpib.isLoaded());
        if (failedLine.isEmpty())
            QCOMPARE(countOf(g_messages, QStringLiteral("failed")), 0);
        else
            QVERIFY2(countOf(g_messages, failedLine) > 0, qPrintable(g_messages.join(QLatin1Char('|'))));
        QCOMPARE(countOf(g_messages, QStringLiteral("lib load success")), 0);
        // Nothing reaches a library that did not load.
        QVERIFY(!gpib.connectDevice());
        QVERIFY(!gpib.readValue());
        QVERIFY(callLog().isEmpty());
    }

    void connectBeforeLoadCallsNothing()
    {
        GPIB488 gpib;
        QVERIFY(!gpib.connectDevice());
        QVERIFY(!gpib.isConnected());
        QVERIFY(callLog().isEmpty());
    }

    // The meter answers on board 2 only: boards 0 and 1 give negative descriptors.
    void findsMeterOnFirstAnsweringBoard()
    {
        setModel(QStringLiteral("boards 2\nidn SIM,METER,42,1.0\n"));
        GPIB488 gpib;
        loadSim(gpib);
        QStringList shown;
        // The callback is set but the owner is null, and the last check of this test shows that
        // the callback alone is not enough to get the reply delivered.
        gpib.setOwner(nullptr, [&](const QString &t) { shown.append(t); });
        QVERIFY(gpib.connectDevice());
        QVERIFY(gpib.isConnected());
        // 18 is the descriptor the simulator hands out for board 2, as the third ibdev line of the
        // log shows; the search must stop there.
        QCOMPARE(gpib.deviceDescriptor(), 18);
        QCOMPARE(countOf(g_messages, QStringLiteral("init device...")), 3);
        QVERIFY(g_messages.contains(QStringLiteral("DEV  -1")));
        QVERIFY(g_messages.contains(QStringLiteral("DEV  18")));
        // Board, primary 1, secondary 0, time-out code 13, EOI 1, no end-of-string.
        QCOMPARE(
            callLog(),
            QStringList({QStringLiteral("ibdev 0 -1 1 0 13 1 0"), QStringLiteral("ibdev 1 -1 1 0 13 1 0"),
                         QStringLiteral("ibdev 2 18 1 0 13 1 0"), QStringLiteral("ibwrt 18 *IDN?"),
                         QStringLiteral("ibrd 18 SIM,METER,42,1.0")}));
        // The reply is kept with its line end, whereas the call log shows it without.
        QCOMPARE(gpib.lastReply(), QStringLiteral("SIM,METER,42,1.0\r\n"));
        // No owner: the reply goes nowhere.
        QVERIFY(shown.isEmpty());
    }

    void identificationReplyReachesOwner()
    {
        setModel(QStringLiteral("idn SIM,METER,7\n"));
        GPIB488 gpib;
        loadSim(gpib);
        QStringList shown;
        // The test object merely serves as a non-null owner. It is not of the type it is cast to,
        // so this works only as long as the owner pointer is not dereferenced.
        gpib.setOwner(reinterpret_cast<FlukeHandler *>(this), [&](const QString &t) { shown.append(t); });
        QVERIFY(gpib.connectDevice());
        QCOMPARE(shown, QStringList{QStringLiteral("SIM,METER,7\r\n")});
    }

    void emptyIdentificationOnEveryBoardFails()
    {
        // All six boards give a descriptor, but "idn" without text makes the identification empty.
        // A descriptor alone must therefore not count as a found meter: each board is opened and
        // asked, giving six ibdev and six ibwrt calls before the failure.
        setModel(QStringLiteral("boards 0 1 2 3 4 5\nidn\n"));
        GPIB488 gpib;
        loadSim(gpib);
        QVERIFY(!gpib.connectDevice());
        QVERIFY(!gpib.isConnected());
        const QStringList calls = callLog();
        QCOMPARE(countOf(calls, QStringLiteral("ibdev")), 6);
        QCOMPARE(countOf(calls, QStringLiteral("ibwrt")), 6);
        QCOMPARE(countOf(g_messages, QStringLiteral("init device...")), 6);
    }

    // Each range number sends its command text byte for byte; the meter's
    // silence after a command is no failure.
    void rangeCommandsReachMeter_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("text");
        // The position in this array is the range number, so the order is part of the expectation:
        // range 7 is "DCI 19".
        const char *texts[] = {
            "OHMS 1999, FOUR_WR", "OHMS 19999, FOUR_WR", "DCV 0.19, TWO_WR", "DCV 1.9, TWO_WR",
            "DCV 19, TWO_WR",     "DCV 199, TWO_WR",     "DCI 1.9",          "DCI 19",
            "DCI 0.0019",         "DCI 0.019",           "DCI 0.190",        "DCI 0.00019"};
        for (int i = 0; i < 12; ++i)
            QTest::addRow("range %d", i) << i << QString::fromLatin1(texts[i]);
        // 12 and -1 lie just outside the valid numbers 0 to 11; an empty text is expected for
        // them.
        QTest::newRow("above the table") << 12 << QString();
        QTest::newRow("negative") << -1 << QString();
    }
    void rangeCommandsReachMeter()
    {
        QFETCH(int, range);
        QFETCH(QString, text);
        GPIB488 gpib;
        loadSim(gpib);
        QVERIFY(gpib.connectDevice());
        clearLog();
        QCOMPARE(GPIB488::rangeCommand(range), text);
        QVERIFY(gpib.sendCommand(GPIB488::rangeCommand(range)));
        // For the two rows outside the table the text is empty, yet sendCommand() still writes it
        // and succeeds. Refusing a bad number is the job of selectRange(), checked below.
        const QString written = QStringLiteral("ibwrt 16 ") + text;
        // Each command is followed by one read. The meter has nothing to say, the read times out,
        // and the command still counts as sent.
        QCOMPARE(callLog(), QStringList({written, QStringLiteral("ibrd 16 !timeout")}));
        // Selecting a range by number sends the same text; a number outside
        // the table fails and sends nothing.
        clearLog();
        QCOMPARE(gpib.selectRange(range), !text.isEmpty());
        QCOMPARE(callLog().size(), text.isEmpty() ? 0 : 2);
        if (!text.isEmpty())
            QCOMPARE(callLog().first(), written);
    }

    void readsNumbers()
    {
        setModel(QStringLiteral("value 0.1234567\n"));
        GPIB488 gpib;
        loadSim(gpib);
        QVERIFY(gpib.connectDevice());
        clearLog();
        // Starts as NaN so that a reading which reported success without storing a value would
        // fail the comparison.
        double v = NAN;
        QVERIFY(gpib.readNumber(&v));
        QCOMPARE(v, 0.1234567);
        QCOMPARE(callLog(),
                 QStringList({QStringLiteral("ibwrt 16 RDG?"), QStringLiteral("ibrd 16 +1.23456700E-01")}));
        QVERIFY(g_messages.contains(QStringLiteral("Запись: RDG?")));
    }

    // A faulty exchange fails the reading once; the next one succeeds.
    void readingFaults_data()
    {
        QTest::addColumn<QString>("fault");
        // Tells whether the bare query succeeds while the number fails. The text "nan" arrives as
        // a proper reply and is refused only when parsed; the other faults already break the
        // exchange.
        QTest::addColumn<bool>("queryOk");
        QTest::newRow("not a number") << QStringLiteral("nan") << true;
        QTest::newRow("error status on write") << QStringLiteral("error") << false;
        QTest::newRow("silence") << QStringLiteral("silence") << false;
        QTest::newRow("empty reply") << QStringLiteral("empty") << false;
    }
    void readingFaults()
    {
        QFETCH(QString, fault);
        QFETCH(bool, queryOk);
        // The fault lasts for two readings: the first readNumber() uses up one, readValue() the
        // other, and the last readNumber() gets -2.5. The identification in connectDevice() does
        // not use any up.
        setModel(QStringLiteral("value -2.5\nfault %1 2\n").arg(fault));
        GPIB488 gpib;
        loadSim(gpib);
        QVERIFY(gpib.connectDevice());
        double v = 99;
        QVERIFY(!gpib.readNumber(&v));
        // A failed reading must leave the caller's variable untouched.
        QCOMPARE(v, 99.0);
        QCOMPARE(gpib.readValue(), queryOk);
        QVERIFY(gpib.readNumber(&v));
        QCOMPARE(v, -2.5);
    }

    void commandWithErrorStatusFails()
    {
        // The fault applies once and to the text "DCI 19", which is range 7. Connecting is
        // therefore not disturbed, the first command fails and its repetition passes.
        setModel(QStringLiteral("fault error 1 DCI 19\n"));
        GPIB488 gpib;
        loadSim(gpib);
        QVERIFY(gpib.connectDevice());
        QVERIFY(!gpib.sendCommand(GPIB488::rangeCommand(7)));
        QVERIFY(gpib.sendCommand(GPIB488::rangeCommand(7)));
    }

    void parsesMeterReplies_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("exponent with line end") << QStringLiteral("+1.00000000E+01\r\n") << true << 10.0;
        QTest::newRow("blanks") << QStringLiteral("  -0.5 ") << true << -0.5;
        QTest::newRow("overload text") << QStringLiteral("OVLD\r\n") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        // Qt's own number conversion accepts "inf", so finiteness needs a check of its own.
        QTest::newRow("not finite") << QStringLiteral("inf") << false << 0.0;
        QTest::newRow("decimal comma") << QStringLiteral("1,5") << false << 0.0;
    }
    void parsesMeterReplies()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double v = 0;
        QCOMPARE(GPIB488::parseNumber(text, &v), ok);
        if (ok)
            QCOMPARE(v, value);
    }

    // The bench model: the quantity comes from a value file and settles over
    // the readings; the zero offset is added.
    void simulatedMeterSettlesOnNewValue()
    {
        const QString source = m_dir.filePath(QStringLiteral("source.txt"));
        auto putSource = [&](double x) {
            QSaveFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Seventeen significant digits bring a double back unchanged, so the expected readings
            // carry no rounding from the file.
            f.write(QByteArray::number(x, 'g', 17));
            QVERIFY(f.commit());
        };
        putSource(1.0);
        setModel(QStringLiteral("source %1\nsettle 0.5\noffset 0.001\n").arg(source));
        GPIB488 gpib;
        loadSim(gpib);
        QVERIFY(gpib.connectDevice());
        double v = 0;
        QVERIFY(gpib.readNumber(&v));
        // The first reading shows the full value plus the offset, 1.0 + 0.001; settling begins
        // with a change of the source.
        QCOMPARE(v, 1.001);
        putSource(2.0);
        QVERIFY(gpib.readNumber(&v));
        // With settle 0.5 a reading covers half of the remaining distance: 1.0 + 0.5 * (2.0 - 1.0)
        // = 1.5, then 1.5 + 0.5 * 0.5 = 1.75. The offset 0.001 is added to the result and does not
        // build up.
        QCOMPARE(v, 1.501);
        QVERIFY(gpib.readNumber(&v));
        QCOMPARE(v, 1.751);
    }

    // Loaded into the workstation under the users' locale (a decimal comma), the meter still reads
    // its files and answers with a point, as the real meter does.
    void simulatedMeterInUsersLocale()
    {
        // Copied at once, because a later setlocale() call may overwrite the string it returned.
        const QByteArray before = setlocale(LC_ALL, nullptr);
        QVERIFY2(setlocale(LC_ALL, "ru_RU.UTF-8"),
                 "the locale ru_RU.UTF-8 is missing: run scripts/install-deps.sh");
        const QString source = m_dir.filePath(QStringLiteral("source.txt"));
        {
            QSaveFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("2.25");
            QVERIFY(f.commit());
        }
        setModel(QStringLiteral("source %1\noffset 0.5\n").arg(source));
        GPIB488 gpib;
        loadSim(gpib);
        // The outcome is kept in variables and checked after the old locale is back. A QVERIFY
        // that failed here would return at once and leave the following tests under the decimal
        // comma.
        const bool connected = gpib.connectDevice();
        clearLog();
        double v = NAN;
        const bool read = gpib.readNumber(&v);
        const QStringList calls = callLog();
        setlocale(LC_ALL, before.constData());
        QVERIFY(connected);
        QVERIFY(read);
        QCOMPARE(calls,
                 QStringList({QStringLiteral("ibwrt 16 RDG?"), QStringLiteral("ibrd 16 +2.75000000E+00")}));
        QCOMPARE(v, 2.75);
    }
};

QTEST_GUILESS_MAIN(TestGpib488)
#include "tst_gpib488.moc"

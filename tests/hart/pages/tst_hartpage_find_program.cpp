// NAVU_HART started with "-search": its search page sweeps the loop for real
// (command 0 to every polling address) and the program ends with the no-device
// summary when nobody chose a device.

#include "hart/engine/HartSimProcess.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// Runs the built program as a child process against a simulated loop and judges it from outside,
// by its exit code and the simulator's log. Settings reach the child through its environment and
// command line. Once it has exited, the logged requests show which addresses were polled, and the
// logged TYPE3 line shows the summary it sent.
class TstHartPageFindProgram : public QObject {
    Q_OBJECT

private slots:
    void searchSweepsThenReportsNoDevice()
    {
        const quint16 own = TestSupport::freeUdpPort();
        const quint16 peer = TestSupport::freeUdpPort();
        HartSimProcess sim;
        // The two ports go in here in the opposite order to NAVU_HART_LINK_PORTS below, so each
        // side sends to where the other listens. Devices sit at 0 and 4, so the summary stays
        // empty for want of a choice, not of answers.
        QVERIFY(sim.start(peer, own,
                          {QStringLiteral("--device"), QStringLiteral("0:5:E4D5:010203"),
                           QStringLiteral("--device"), QStringLiteral("4:7:1234:000004")},
                          0.05));
        TestSupport::ChildProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NAVU_HART_LINK_PORTS"), QStringLiteral("%1:%2").arg(own).arg(peer));
        env.insert(QStringLiteral("NAVU_TIME_SCALE"), QStringLiteral("0.05"));
        env.insert(QStringLiteral("NAVU_LINK_FLOOR_MS"), QStringLiteral("400"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(TestSupport::binPath(QStringLiteral("NAVU_HART")),
                      {QStringLiteral("-search"), QStringLiteral("-offscreen")});
        QVERIFY(program.waitForStarted(10000));
        // Nothing here stops the program: it has to finish by itself within the two minutes.
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        static const QRegularExpression poll(QStringLiteral(R"(\| pre=\d+ short addr=([0-9a-f]+) cmd=0 )"));
        // A set, since an address may be polled more than once.
        QSet<QString> polled;
        for (const QString &line : sim.requests()) {
            const QRegularExpressionMatch m = poll.match(line);
            if (m.hasMatch())
                polled.insert(m.captured(1));
        }
        // The log holds the address byte in hex with its top bit set: 0 is looked up as "80", 16
        // as "90".
        for (int address = 0; address <= 16; ++address)
            QVERIFY2(polled.contains(QString::number(0x80 | address, 16)),
                     qPrintable(QString::number(address)));

        QStringList summaries;
        for (const QString &line : sim.logLines()) {
            const int at = line.indexOf(QStringLiteral(" TYPE3 "));
            // " TYPE3 " is seven characters long, so the rest starts at the first byte.
            if (at >= 0)
                summaries << line.mid(at + 7);
        }
        // Exactly one summary; this also guards first() below, as a failed check leaves the test.
        QCOMPARE(summaries.size(), 1);
        const QStringList bytes = summaries.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(bytes.size(), 108);
        QCOMPARE(bytes.at(0), QStringLiteral("00")); // no device
        // The unit text of the no-device summary: "мА" in UTF-8.
        QCOMPARE(bytes.mid(18, 5).join(QLatin1Char(' ')), QStringLiteral("d0 bc d0 90 00"));
    }
};

QTEST_MAIN(TstHartPageFindProgram)
#include "tst_hartpage_find_program.moc"

// The KR70 comparator link: frames byte for byte (the documented examples and
// an independent python formulation), range choice, retries and faults,
// played against kr70-sim on a pseudo-terminal pair.

#include "Kr70SimProcess.h"
#include "calibration/KR70Handler.h"
#include "framework/Timing.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <atomic>

// Each test makes a fresh KR70Handler, which therefore remembers no range, and points it at the
// pseudo-terminal of the shared simulator. Expected frames come from the python formulation or
// from literals, actual ones from the simulator's request log, both as hex text. The simulator's
// output() then shows what the frames achieved.
class TestKr70 : public QObject {
    Q_OBJECT

private:
    // One simulator serves the whole program: started in initTestCase(), cleared before each test,
    // stopped in cleanupTestCase().
    Kr70SimProcess m_sim;

    // The python formulation's answer to each request line.
    static QStringList pythonFrames(const QStringList &requests)
    {
        // The requests go to the script's standard input, one per line, and one line of output
        // comes back for each. A "value" request yields two frames separated by a blank: first the
        // zero on the new range, then the value. If the script does not start, finish in time or
        // exit with 0, the list is empty.
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(NAVU_SOURCE_DIR "/tests/calibration/kr70_frames.py")});
        if (!py.waitForStarted(TestSupport::loadedMs(5000)))
            return {};
        py.write(requests.join(QLatin1Char('\n')).toLatin1() + '\n');
        // Ends the script's input, so that it sees the end of the requests and can finish.
        py.closeWriteChannel();
        if (!py.waitForFinished(60000) || py.exitCode() != 0)
            return {};
        return QString::fromLatin1(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static QString hexOf(const QByteArray &frame) { return QString::fromLatin1(frame.toHex()); }

private slots:
    void initTestCase()
    {
        // Set before the simulator starts and before any handler is made; nothing in these tests
        // changes it afterwards, so they share one scale.
        Timing::setScale(0.01);
        QVERIFY(m_sim.start());
    }
    void init()
    {
        // The simulator outlives the single test, so a fault that one test armed and did not use
        // up must not reach the next.
        QVERIFY(m_sim.control(QStringLiteral("clear")));
        m_sim.clearLog();
    }
    void cleanupTestCase() { m_sim.stop(); }

    void documentedFrames()
    {
        KR70Handler kr70;
        KR70Request reset;
        kr70.buildFrame(reset.frame, KR70Handler::CommandReset);
        // The length byte 03 counts the bytes between itself and the check byte: 44, 00 and the
        // command 01.
        QCOMPARE(hexOf(reset.frame), QStringLiteral("010344000174"));
        KR70Request set;
        // The payload is put into the frame first and buildFrame() wraps it in place, so the same
        // byte array is input and output. A reset has no payload and starts from an empty one.
        set.frame = KR70Handler::valuePayload(2500000, 17);
        kr70.buildFrame(set.frame, KR70Handler::CommandSetValue);
        // After command 10 come the value 2500000 as eight BCD digits, 02 50 00 00 with the
        // highest first, the range code 17 as hex 11, and the constant pair 03 e8.
        QCOMPARE(hexOf(set.frame), QStringLiteral("010a440010025000001103e8d5"));
        QVERIFY(set.lengthMatches());
        // The frame has 13 bytes. Its length byte 0a stands for the ten between itself and the
        // check byte, and checkedLength() is one more than that.
        QCOMPARE(int(set.checkedLength()), 11);
        QCOMPARE(KR70Package::checkByteOf(set.checkedData()), set.checkByte());
    }

    // Set frames with every range code and assorted BCD values against the
    // python formulation.
    void setFramesAgreeWithPython()
    {
        // 99999999 is the largest value that fits eight BCD digits. The last two do not fit, and
        // there too both formulations must build the same frame.
        const quint32 values[] = {0,        1,        9,        10,        99999999,
                                  12345678, 87654321, 50505050, 100000000, 4294967295u};
        const uchar codes[] = {0, 1, 3, 5, 6, 8, 12, 17};
        QStringList ours;
        QTemporaryFile list;
        QVERIFY(list.open());
        KR70Handler kr70;
        for (quint32 v : values) {
            for (uchar c : codes) {
                KR70Request r;
                r.frame = KR70Handler::valuePayload(v, c);
                kr70.buildFrame(r.frame, KR70Handler::CommandSetValue);
                ours.append(hexOf(r.frame));
                // Written in the same order as the frames are collected, since the lists are
                // compared position by position: 10 values times 8 codes give 80 frames.
                list.write(QByteArray::number(v) + ' ' + QByteArray::number(c) + '\n');
            }
        }
        // The script opens the file by its name while this object still holds it, so buffered
        // lines must be written out first.
        list.flush();
        QProcess py;
        // Loads kr70_frames.py by path and calls its set_frame() directly, because raw values and
        // codes are wanted here; the "value" requests of pythonFrames() choose the code
        // themselves.
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, importlib.util as u\n"
                                 "s = u.spec_from_file_location('k', '" NAVU_SOURCE_DIR
                                 "/tests/calibration/kr70_frames.py')\n"
                                 "m = u.module_from_spec(s)\n"
                                 "s.loader.exec_module(m)\n"
                                 "for line in open(sys.argv[1]):\n"
                                 "    v, c = map(int, line.split())\n"
                                 "    print(m.set_frame(v, c).hex())\n"),
                  list.fileName()});
        QVERIFY(py.waitForFinished(60000));
        QCOMPARE(py.exitCode(), 0);
        const QStringList theirs =
            QString::fromLatin1(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(ours, theirs);
    }

    // The first value of a handler resets the comparator, sends zero on the
    // new range, then the value; a second value on the same range sends only
    // itself. Frames as the python formulation builds them.
    void setValueFrames_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("value");
        // A request reads "value", amount, kind, polarity. The kinds are 0 for mV, 1 for V and 2
        // for mA; polarity 1 is direct and 0 reversed. Volts are given in millivolts, so 12 V
        // becomes "value 12000 1 1".
        QTest::addColumn<QString>("pythonRequest");
        QTest::addColumn<QString>("output");
        QTest::newRow("25 mA") << "mA" << 25.0 << "value 25 2 1"
                               << "25 mA";
        QTest::newRow("100 mA on the last row") << "mA" << 100.0 << "value 100 2 1"
                                                << "100 mA";
        QTest::newRow("12 V") << "V" << 12.0 << "value 12000 1 1"
                              << "12000 mV";
        QTest::newRow("101 mV on the second row") << "mV" << 101.0 << "value 101 0 1"
                                                  << "101 mV";
        QTest::newRow("100.99 mV on the first row") << "mV" << 100.99 << "value 100.99 0 1"
                                                    << "100.99 mV";
        // Half of the smallest step shown here, 0.00001 mV, must be rounded up to a whole step and
        // not down to zero.
        QTest::newRow("0.000005 mV rounds half up") << "mV" << 0.000005 << "value 0.000005 0 1"
                                                    << "1e-05 mV";
        QTest::newRow("60 V") << "V" << 60.0 << "value 60000 1 1"
                              << "60000 mV";
    }
    void setValueFrames()
    {
        QFETCH(QString, operation);
        QFETCH(double, value);
        QFETCH(QString, pythonRequest);
        QFETCH(QString, output);
        const QStringList expected = pythonFrames({QStringLiteral("reset"), pythonRequest});
        QCOMPARE(expected.size(), 2);
        const QStringList pair = expected.at(1).split(QLatin1Char(' '));
        KR70Handler kr70;
        kr70.setPortName(m_sim.port());
        auto set = [&](double v) {
            if (operation == QLatin1String("mA"))
                return kr70.setMilliamps(v);
            if (operation == QLatin1String("V"))
                return kr70.setVoltage(v);
            return kr70.setMillivolts(v);
        };
        QVERIFY(set(value));
        // The order is part of the check: the reset, zero on the new range, then the value. Zero
        // before the value keeps the old setting from appearing on the new range.
        QCOMPARE(m_sim.requests(), QStringList({expected.at(0), pair.at(0), pair.at(1)}));
        QCOMPARE(m_sim.output(), output);
        m_sim.clearLog();
        QVERIFY(set(value));
        // The row is now remembered, so repeating the value leaves out both the reset and the zero
        // frame.
        QCOMPARE(m_sim.requests(), QStringList({pair.at(1)}));
    }

    // Polarity alone changes the code of the same row: one frame.
    void reversePolarity()
    {
        const QStringList expected =
            pythonFrames({QStringLiteral("value 25 2 1"), QStringLiteral("value 25 2 0")});
        KR70Handler kr70;
        kr70.setPortName(m_sim.port());
        QVERIFY(kr70.setMilliamps(25));
        m_sim.clearLog();
        // Changed on a handler that already has its row, so the next call differs from the
        // previous one in polarity alone.
        kr70.polarityDirect = false;
        QVERIFY(kr70.setMilliamps(25));
        // Of the pair in the answer only the second frame, the value, is expected, because the row
        // did not change and no zero frame goes out.
        QCOMPARE(m_sim.requests(), QStringList({expected.at(1).section(QLatin1Char(' '), 1, 1)}));
        // Range code 12 as hex 0c, followed by the constant pair 03 e8 that ends the payload.
        QVERIFY(m_sim.requests().first().contains(QStringLiteral("0c03e8")));
        QCOMPARE(m_sim.output(), QStringLiteral("-25 mA"));
    }

    // A value no row serves: the output goes to zero with code 0, no reset,
    // the remembered row stays, and the request fails.
    void valueOutsideEveryRange_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("value");
        QTest::newRow("101 mA") << 2 << 101.0;
        QTest::newRow("1001 mV") << 0 << 1001.0;
        // For kind 1 the value is in millivolts, so 100001 is 100.001 V.
        QTest::newRow("100.001 V") << 1 << 100001.0;
        QTest::newRow("negative") << 2 << -1.0;
        // Comparisons with NaN are false, so it must not slip through a limit check that merely
        // looks for values beyond the bounds.
        QTest::newRow("not a number") << 0 << double(NAN);
        QTest::newRow("unknown kind") << 3 << 1.0;
    }
    void valueOutsideEveryRange()
    {
        QFETCH(int, kind);
        QFETCH(double, value);
        // One request serves all the rows: the frame that sets zero with code 0 depends neither on
        // the kind nor on the refused value. The second frame of the pair is the one taken.
        const QStringList expected = pythonFrames({QStringLiteral("value 101 2 1")});
        KR70Handler kr70;
        kr70.setPortName(m_sim.port());
        QVERIFY(!kr70.setValue(value, uchar(kind)));
        QCOMPARE(m_sim.requests(), QStringList({expected.at(0).section(QLatin1Char(' '), 1, 1)}));
        // A new handler has no row, and the refused value must not give it one.
        QCOMPARE(kr70.currentRangeId(), -1);
        QCOMPARE(m_sim.output(), QStringLiteral("0 mV"));
    }

    // Rejected answers are tried once more; silence ends the request at once.
    void answerFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("ok");
        // The number of frames sent in total: 2 is the first attempt plus the one retry, 1 means
        // that there was no retry.
        QTest::addColumn<int>("requests");
        QTest::newRow("one bad check byte") << "badcheck 1" << true << 2;
        QTest::newRow("two bad check bytes") << "badcheck 2" << false << 2;
        QTest::newRow("one wrong command") << "wrongcommand 1" << true << 2;
        // The count -1 keeps the fault on for good, and the handler must still stop after its
        // second attempt.
        QTest::newRow("wrong command always") << "wrongcommand -1" << false << 2;
        QTest::newRow("5-byte answer") << "short 1" << true << 2;
        QTest::newRow("control bit 6 set") << "badcontrol 1" << true << 2;
        QTest::newRow("control bit 6 set twice") << "badcontrol 2" << false << 2;
        QTest::newRow("answer from another address") << "badaddress 2" << false << 2;
        QTest::newRow("silence") << "silence 1" << false << 1;
    }
    void answerFaults()
    {
        QFETCH(QString, fault);
        QFETCH(bool, ok);
        QFETCH(int, requests);
        KR70Handler kr70;
        kr70.setPortName(m_sim.port());
        QVERIFY(m_sim.control(fault));
        QCOMPARE(kr70.reset(), ok);
        QCOMPARE(m_sim.requests(),
                 QStringList(QVector<QString>(requests, QStringLiteral("010344000174")).toList()));
    }

    // A silent comparator during a value: the request fails, nothing is retried.
    void silenceDuringValueFails()
    {
        KR70Handler kr70;
        kr70.setPortName(m_sim.port());
        QVERIFY(kr70.setMilliamps(20));
        // Armed after 20 mA went through, so the silence meets the first frame for 10 mA. One
        // logged request then proves that neither a retry nor a further frame followed.
        QVERIFY(m_sim.control(QStringLiteral("silence 1")));
        m_sim.clearLog();
        QVERIFY(!kr70.setMilliamps(10));
        QCOMPARE(m_sim.requests().size(), 1);
    }

    void portThatCannotOpen()
    {
        KR70Handler kr70;
        kr70.setPortName(QStringLiteral("/nonexistent/tty-kr70"));
        QVERIFY(!kr70.reset());
        QVERIFY(!kr70.setMillivolts(10));
        // The driver is usable again on a good port.
        kr70.setPortName(m_sim.port());
        // The same handler is used on purpose: a failed opening must not leave it marked as busy
        // or tied to the old name.
        QVERIFY(kr70.reset());
    }

    // While one exchange holds the port, another fails at once without touching it.
    void busyPortFailsAtOnce()
    {
        KR70Handler kr70;
        kr70.setPortName(m_sim.port());
        // The missing answer keeps the first exchange waiting, which gives the second call time to
        // find the port taken.
        QVERIFY(m_sim.control(QStringLiteral("silence 1")));
        std::atomic<bool> firstDone{false};
        QThread *first = QThread::create([&] {
            kr70.reset();
            firstDone.store(true);
        });
        first->start();
        // Once the simulator has logged the frame, the first exchange is known to hold the port.
        // The check after it makes sure that it has not finished yet; otherwise the second call
        // would not meet a busy port.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.log().size() == 1, 10000);
        QVERIFY(!firstDone.load());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!kr70.reset());
        // The limit tells an immediate refusal from a call that queued up or waited for an answer
        // itself.
        QVERIFY(timer.elapsed() < 900);
        // The thread uses kr70 and firstDone by reference, so it must have ended before either
        // goes out of scope.
        QVERIFY(first->wait(20000));
        delete first;
        // Still the one frame of the first exchange: the refused call wrote nothing.
        QCOMPARE(m_sim.log().size(), 1);
    }

    // A stop during the pause after a frame fails the value.
    void stopDuringPause()
    {
        std::atomic<bool> stop{false};
        KR70Handler kr70;
        kr70.setPortName(m_sim.port());
        // The handler is given a pointer to the flag. The flag is declared first and so outlives
        // the handler.
        kr70.setStopFlag(&stop);
        QVERIFY(kr70.setMilliamps(5));
        stop.store(true);
        QVERIFY(!kr70.setMilliamps(5));
        // The frame went out; only the settling pause was cut short.
        QCOMPARE(m_sim.requests().size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestKr70)
#include "tst_kr70.moc"

/*
 * Checks how one process-wide scale stretches or shrinks waits, link timeouts and sleeps, and how
 * a fresh process reads that scale from its environment. Table rows give a scale and a wait
 * together with the exact result expected. Since the scale and the link floor are shared by the
 * whole process, a test that changes them puts them back at its end, or the next test would start
 * from a foreign scale. The same program doubles as the child of the environment test.
 */
#include "framework/Timing.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstring>

class TestTiming : public QObject {
    Q_OBJECT

private slots:
    void scaledWaits_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("wait");
        QTest::addColumn<int>("expected");
        QTest::newRow("unscaled") << 1.0 << 1500 << 1500;
        QTest::newRow("tenth") << 0.1 << 1500 << 150;
        // 5 ms at 0.001 is 0.005 ms; the result is 1, so that a real wait does not turn into a
        // zero one. Zero itself and -1 come back unchanged.
        QTest::newRow("positive never becomes zero") << 0.001 << 5 << 1;
        QTest::newRow("zero stays zero") << 0.1 << 0 << 0;
        QTest::newRow("negative passes through") << 0.1 << -1 << -1;
        // 2000000000 times 1000 is far beyond int, so the largest int is expected and not a
        // wrapped value.
        QTest::newRow("saturates") << 1000.0 << 2000000000 << 2147483647;
    }
    void scaledWaits()
    {
        QFETCH(double, scale);
        QFETCH(int, wait);
        QFETCH(int, expected);
        Timing::setScale(scale);
        QCOMPARE(Timing::ms(wait), expected);
        Timing::setScale(1.0);
    }

    void linkTimeoutsKeepTheirFloor_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("floor");
        QTest::addColumn<int>("wait");
        QTest::addColumn<int>("expected");
        QTest::newRow("unscaled") << 1.0 << 1000 << 1500 << 1500;
        QTest::newRow("scaled below the floor") << 0.01 << 1000 << 1500 << 1000;
        QTest::newRow("scaled above the floor") << 0.5 << 200 << 1500 << 750;
        // The floor never lengthens a timeout: 300 ms shrinks to 3, the floor is 1000, yet the
        // answer is the original 300. Compare 1500 at 0.01, which shrinks to 15 and is lifted to
        // 1000.
        QTest::newRow("shorter than the floor unscaled") << 0.01 << 1000 << 300 << 300;
        QTest::newRow("no floor") << 0.01 << 0 << 1500 << 15;
        QTest::newRow("zero stays zero") << 0.01 << 1000 << 0 << 0;
    }
    void linkTimeoutsKeepTheirFloor()
    {
        QFETCH(double, scale);
        QFETCH(int, floor);
        QFETCH(int, wait);
        QFETCH(int, expected);
        const int oldFloor = Timing::linkFloor();
        Timing::setScale(scale);
        Timing::setLinkFloor(floor);
        QCOMPARE(Timing::linkMs(wait), expected);
        // The microsecond variant must agree with the millisecond one, floor included: 1500 ms at
        // 0.5 gives 750 and 750000.
        QCOMPARE(Timing::linkUs(1000LL * wait), 1000LL * expected);
        Timing::setScale(1.0);
        Timing::setLinkFloor(oldFloor);
    }

    void invalidScaleIgnored()
    {
        // Starts from 0.5 and not 1.0, so that a bad value which reset the scale to its default
        // would show.
        Timing::setScale(0.5);
        Timing::setScale(0.0);
        Timing::setScale(-2.0);
        Timing::setScale(qQNaN());
        QCOMPARE(Timing::scale(), 0.5);
        Timing::setScale(1.0);
    }

    // The scale a test hands to the programs it starts is read alike in the user's locale, where a
    // number's separator is a comma: read in a fresh process of this test.
    void scaleFromEnvironmentInAnyLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << QStringLiteral("C.UTF-8");
        QTest::newRow("ru_RU") << QStringLiteral("ru_RU.UTF-8");
    }
    void scaleFromEnvironmentInAnyLocale()
    {
        QFETCH(QString, locale);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides the other locale variables, so the locale of the machine running the
        // test has no say.
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("NAVU_TIME_SCALE"), QStringLiteral("0.25"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-scale")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()).trimmed(), QStringLiteral("0.25"));
    }

    void sleepIsScaled()
    {
        Timing::setScale(0.01);
        QElapsedTimer t;
        t.start();
        Timing::sleep(10000);
        // 100 ms scaled, 10 s not: half of that leaves a loaded machine's stalls room.
        QVERIFY(t.elapsed() < 5000);
        Timing::setScale(1.0);
    }
};

// "--print-scale": the scale this process read from its environment, after the application object
// set the locale of the environment.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--print-scale") == 0) {
        // QByteArray::number writes a dot in any locale, so the parent can compare with "0.25"
        // whatever the child's locale is.
        std::printf("%s\n", QByteArray::number(Timing::scale()).constData());
        return 0;
    }
    TestTiming test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_timing.moc"

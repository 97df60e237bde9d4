// A burst of terminate requests (Ctrl+C held in a terminal, a supervisor's kill loop) while the
// GUI thread is busy: the requests wait in the socket pair, the busy thread goes on, and once it
// is back in its event loop the burst is served as one request and the program ends. The
// interrupted code finds errno as it left it.
#include "framework/TerminationSignal.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

const char kChildVariable[] = "NAVU_TERMINATION_SIGNAL_CHILD";

// The program: its GUI thread is held in a busy step until a line comes on standard input,
// taking signals all the while; then its event loop serves the request.
int busyChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int served = 0;
    if (!TerminationSignal::install(&app, [&] {
            ++served;
            QCoreApplication::quit();
        }))
        return 3;
    std::printf("held\n");
    std::fflush(stdout);
    int clobbered = 0;
    for (;;) {
        errno = ENOTTY;
        for (volatile int i = 0; i < 20000; i = i + 1) {
        }
        if (errno != ENOTTY)
            ++clobbered;
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) > 0)
            break;
    }
    std::printf("released\n");
    std::fflush(stdout);
    const int result = app.exec();
    std::printf("served %d clobbered %d\n", served, clobbered);
    std::fflush(stdout);
    return result;
}

} // namespace

class TestTerminationSignal : public QObject {
    Q_OBJECT

private slots:
    void burstWhileBusy_data()
    {
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("Ctrl+C held") << QStringList{QStringLiteral("SIGINT")};
        QTest::newRow("kill loop") << QStringList{QStringLiteral("SIGTERM")};
        QTest::newRow("every kind in turn")
            << QStringList{QStringLiteral("SIGINT"), QStringLiteral("SIGTERM"), QStringLiteral("SIGQUIT"),
                           QStringLiteral("SIGHUP")};
    }
    // A thousand requests a millisecond or so apart, far more than the pair holds, while the
    // GUI thread is held: it goes on when let go, and the program ends at once.
    void burstWhileBusy()
    {
        QFETCH(QStringList, requests);
        TestSupport::defaultTerminalSignals();
        TestSupport::ChildProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() != QProcess::Running, 30000);
        QCOMPARE(child.readLine(), QByteArray("held\n"));
        const pid_t pid = pid_t(child.processId());
        for (int i = 0; i < 1000; ++i) {
            ::kill(pid, TestSupport::terminateSignal(requests.at(i % requests.size())));
            ::usleep(1000);
        }
        child.write("go\n");
        QVERIFY2(child.waitForFinished(TestSupport::loadedMs(2000)),
                 "still running after the burst: the held thread never came back");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QByteArray out = child.readAllStandardOutput();
        QVERIFY2(out.contains("released\n"), out.constData());
        QVERIFY2(out.contains("served 1 clobbered 0\n"), out.constData());
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return busyChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestTerminationSignal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminationsignal.moc"

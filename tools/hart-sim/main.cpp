/*
 * Starts the simulator from the command line, then leaves Qt's event loop to drive it while
 * complete lines from standard input go to its control method. The process exits with 2 for bad
 * arguments and 1 for a failed start.
 */
#include "tools/hart-sim/HartSim.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    HartSim::Options options;
    QString error;
    bool help = false;
    if (!HartSim::parseArguments(app.arguments(), &options, &error, &help)) {
        std::fprintf(stderr, "hart-sim: %s\n\n%s", qPrintable(error), qPrintable(HartSim::usage()));
        return 2;
    }
    if (help) {
        std::fputs(qPrintable(HartSim::usage()), stdout);
        return 0;
    }
    HartSim::Simulator sim(options);
    if (!sim.start(&error)) {
        std::fprintf(stderr, "hart-sim: %s\n", qPrintable(error));
        return 1;
    }

    // Control lines on stdin; end of input leaves the simulator running.
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&]() {
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            // At end of input the descriptor stays readable, so a notifier left enabled would fire
            // without pause.
            notifier.setEnabled(false);
            return;
        }
        pending.append(buf, int(n));
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            sim.control(QString::fromUtf8(pending.left(nl)));
            pending.remove(0, nl + 1);
        }
    });

    std::printf("ready %u\n", unsigned(options.ownPort));
    // On a pipe standard output is block buffered; without the flush a waiting parent process
    // would not see the line.
    std::fflush(stdout);
    return app.exec();
}

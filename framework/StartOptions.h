#pragma once

#include <QStringList>

// The switches the workstation is started with. main parses the command line
// once, before the main window is built; afterwards they are only read.
class StartOptions {
public:
    // The process-wide record, made with the defaults on first use.
    static StartOptions &instance();

    // Reads QCoreApplication::arguments().
    void parse();
    // Reads the given arguments (the first is the program). An unknown option or
    // a value given to one of these options ends the program with the parser's
    // own message and exit code; --help and --version print the options or the
    // application's version and end it with code 0.
    void parse(const QStringList &arguments);

    bool calibration = false; // calibration pages and procedures
    bool log = false;         // the exchange log page; no option sets it
    bool hart = true;         // the HART page
    bool onewiregrad = false; // the graduation pages
};

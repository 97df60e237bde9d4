// Start options of the configurator: the run mode, the polling address, the
// offscreen flag and the colour mode, with every broken option selecting nothing.

#include "hart/ui/StartOptions.h"

#include <QtTest>

using namespace NavuHart;

// Makes Mode known to Qt's meta-type system, so that addColumn can store it in a row and QFETCH
// can check its type.
Q_DECLARE_METATYPE(StartOptions::Mode)

class TstStartOptions : public QObject {
    Q_OBJECT

private slots:
    // Expected values go by column order: mode, address, offscreen, colour. A colour of -1 stands
    // for no colour chosen, and the address counts only in rows that expect a read mode.
    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<StartOptions::Mode>("mode");
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("offscreen");
        QTest::addColumn<int>("colour");
        const QString prog = QStringLiteral("NAVU_HART");
        // Puts the program name in front of the arguments, so the options start at index 1 of the
        // list handed to parse.
        auto row = [&](const char *name, QStringList args, StartOptions::Mode mode, int address,
                       bool offscreen, int colour) {
            args.prepend(prog);
            QTest::newRow(name) << args << mode << address << offscreen << colour;
        };
        row("none", {}, StartOptions::Interactive, 0, false, -1);
        row("offscreen alone", {"-offscreen"}, StartOptions::Interactive, 0, true, -1);
        row("read main", {"-read", "main", "-address", "7"}, StartOptions::ReadDevice, 7, false, -1);
        row("read pv", {"-read", "pv", "-address", "15"}, StartOptions::ReadPv, 15, false, -1);
        // 15 is the highest address accepted. A broken address drops the whole read option, so the
        // mode falls back to Interactive instead of reading from some default address.
        row("address 16", {"-read", "pv", "-address", "16"}, StartOptions::Interactive, 0, false, -1);
        row("negative address", {"-read", "main", "-address", "-1"}, StartOptions::Interactive, 0, false, -1);
        row("address not a number", {"-read", "main", "-address", "x3"}, StartOptions::Interactive, 0, false,
            -1);
        row("misspelt address word", {"-read", "main", "-adress", "3"}, StartOptions::Interactive, 0, false,
            -1);
        row("address missing", {"-read", "main", "-address"}, StartOptions::Interactive, 0, false, -1);
        row("unknown read kind", {"-read", "sv", "-address", "3"}, StartOptions::Interactive, 0, false, -1);
        row("leading zero", {"-read", "main", "-address", "03"}, StartOptions::ReadDevice, 3, false, -1);
        // The first valid mode wins: a later -search does not replace the read, and in the next
        // row a later -read does not replace the search.
        row("read then search", {"-read", "main", "-address", "3", "-search"}, StartOptions::ReadDevice, 3,
            false, -1);
        row("search then read", {"-search", "-read", "pv", "-address", "2"}, StartOptions::Search, 0, false,
            -1);
        row("search offscreen", {"-search", "-offscreen"}, StartOptions::Search, 0, true, -1);
        row("offscreen after a mode", {"-read", "pv", "-address", "1", "-offscreen"}, StartOptions::ReadPv, 1,
            true, -1);
        // A read without its address claims no mode, so the -search after it still takes effect,
        // unlike in "read then search".
        row("broken read then search", {"-read", "main", "-search"}, StartOptions::Search, 0, false, -1);
        row("case matters", {"-Search", "-OFFSCREEN"}, StartOptions::Interactive, 0, false, -1);
        row("prefix is no match", {"-searching", "-offscreen1"}, StartOptions::Interactive, 0, false, -1);
        // Colour modes run from 0 to 5; 6, -1 and text leave -1. The flag works beside the mode,
        // so a missing value at the end of the list still leaves the search selected.
        row("style 5", {"-style_navu", "5"}, StartOptions::Interactive, 0, false, 5);
        row("style 0", {"-style_navu", "0"}, StartOptions::Interactive, 0, false, 0);
        row("style 6", {"-style_navu", "6"}, StartOptions::Interactive, 0, false, -1);
        row("style -1", {"-style_navu", "-1"}, StartOptions::Interactive, 0, false, -1);
        row("style text", {"-style_navu", "blue"}, StartOptions::Interactive, 0, false, -1);
        row("style last", {"-search", "-style_navu"}, StartOptions::Search, 0, false, -1);
        row("style then search", {"-style_navu", "4", "-search"}, StartOptions::Search, 0, false, 4);
    }

    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(StartOptions::Mode, mode);
        QFETCH(int, address);
        QFETCH(bool, offscreen);
        QFETCH(int, colour);
        const StartOptions options = StartOptions::parse(args);
        QCOMPARE(options.mode, mode);
        // Rows that expect Interactive or Search carry 0 only as a filler; the address is compared
        // just for the two modes that read a device.
        if (mode == StartOptions::ReadDevice || mode == StartOptions::ReadPv)
            QCOMPARE(options.address, address);
        QCOMPARE(options.offscreen, offscreen);
        QCOMPARE(options.colourMode, colour);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TstStartOptions)
#include "tst_start_options.moc"

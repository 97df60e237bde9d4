// navu-sim: a NAVU-7700 calibrator on Modbus TCP and Modbus RTU, for tests and bench work.

#include "tools/navu-sim/SimDevice.h"
#include "tools/navu-sim/SimLinks.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// The help text is a raw string literal, so quotes and line breaks stand as typed, and it ends at
// the first closing parenthesis followed directly by a double quote; that pair must not occur
// inside it. The descriptions of --hart-device and --fault say "see above" and mean this text, so
// a change to their syntax has to be described here too.
const char *kDescription = R"(Plays a NAVU-7700 calibrator as a Modbus slave (unit 1 unless told otherwise).

It serves the calibrator's register map: identity and device information,
mode register I0, command register H0 with busy register H1 (also busy
after a calibration operation written to H435), the clock
H13..16 (it runs; writing it sets it), live values
I80..136, external sensors I144..154 (sensor chosen by H1025), name lists
H1421.. and H1486.., user thermocouple tables H1440..1485 behind their
selectors, the HART relay H1536..2048 and the archive window H2304..2461
over the files of --archive-dir (without it, three built-in recordings: a
measurement, a reproduction and a verification); every other register is
plain storage.

The channel intervals H51..58 (auxiliary) and H84..91 (main) follow the
signals the channels are set to (H60; H96, H97, H110, H111; the scales'
output limits for the unified signal), as a calibrator's do, until a "set"
command writes them.

HART relay: writing the request length to H2048 sends the frame in H1536..
to the simulated HART field devices and clears the answer status H1536 and
length H1537; after --hart-ms the answer lies in H1538.. with its length in
H1537 and status 1 in H1536. A frame no device answers gives status 1 and
length 0. Devices are given with --hart-device ADDR:REV[:TYPE[:ID[:TAG]]]
(polling address, HART revision 5, 6 or 7, device type as 4 hex digits,
device id as 6 hex digits, tag), as hart-sim's --device; without one the
modem has a single HART 7 device at polling address 0 (type 1234, id
000001, tag SIM TAG, PV 12.5 kPa). --hart-fault takes hart-sim's fault
syntax, e.g. "silence@0*2" or "late=3000". --hart-log writes each relayed
frame with the devices' answer, in hart-sim's log form.

Every transaction goes to the --log file as "<function> <address> <count>
<outcome>" (outcome ok, short, silent, drop, corrupt, garbage or
exception:<code>).

Faults (--fault, repeatable, or one per line on standard input, each answered
with "ok" or "error <reason>" on standard output):
  silence [N] [FC] [ADDR]   no answer to the next N requests (-1: all)
  short [N] [FC] [ADDR]     one register too few in the next N answers
  exception [CODE] [N] [FC] [ADDR]
                            exception CODE (default 4) to the next N requests
  drop [N] [FC] [ADDR]      close the TCP connection instead of answering
  corrupt [N] [FC] [ADDR]   damage the next N answers (RTU: the CRC; TCP:
                            another transaction number)
  garbage [N] [FC] [ADDR]   answer the next N requests with bytes that form
                            no Modbus frame
  slow MS [N] [FC] [ADDR]   answer the next N requests normally, MS ms late
  pass [N] [FC] [ADDR]      answer the next N requests normally (queues the
                            faults given after it behind them)
  busy ok|stuck|error       busy register after commands
  hart silent|ok            whether the HART modem reports answers at all
  hart fault SPEC           one more fault of the HART field devices, in
                            --hart-fault's syntax (kept by clear)
  identity TEXT             text served in I1..10
  names1 A;B;C, names2 A;B  entries of the name lists
  set H|I ADDR V...         store register values
  live ADDR V|nan|off       hold the input-register double at ADDR (four
                            registers) at V or NaN, whatever the live values do
  sensor K A B C | off      external sensor K reads t with t - ref = A + B*t +
                            C*t*t, ref the main channel's value (I92)
  onewire NAME:A:B:C;...    the 1-Wire bus in one step: names1, both sensor
                            counts (I144) and each place's sensor deviation
                            (as sensor K A B C), as a re-enumeration gives them
  chooser move [N] [H] | keep
                            before each of the next N reads of I144..154 (-1
                            or none: all) another client moves the sensor
                            chooser H1025 to the next sensor; with H = 1422,
                            before each read of H1421..1438 it moves the name
                            chooser H1422 to the next entry; keep: no more
  archive-name N TEXT       serve TEXT as the name of archive file N
  resistance file PATH      write the resistance emulated in calibration mode 1
                            (H336 = 1, range H337) to PATH whenever it changes
  resistance polarity direct|reverse
                            direction of the meter's current through it
  resistance range R ELO EHI DLO DHI
                            output error of range R at its lower and upper
                            point, and the difference direct minus reverse
                            there with no offset code (ohms); the calibrator
                            corrects them with its offset codes (H340 at the
                            buttons 3 and 4, H342/H344 for a value) and its
                            values H346/H350 (a value H358 follows the line
                            through them)
  clear                     remove all faults
FC limits a fault to one function code (0: any), ADDR to the requests whose
first register is ADDR; numbers may be 0x-prefixed.

When both links are up the simulator prints "ready <tcp port>" on standard
output. Waits are scaled by NAVU_TIME_SCALE like the workstation's.)";

} // namespace

// Start-up runs in one fixed order: command line, device options, logs, initial faults, links,
// ready line, event loop. Whatever is wrong with the arguments, the log files or a fault command
// ends the program with code 2 before a link is opened; a link that cannot be opened ends it with
// code 1, so a script can tell the two apart.
int main(int argc, char **argv)
{
    // The application object comes first because the parser is processed against it and the event
    // loop at the end belongs to it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("navu-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addHelpOption();
    // There is no default value on purpose of the logic below: isSet() alone decides whether the
    // TCP link listens. With 0 the system picks the port, and the caller learns it from the ready
    // line.
    const QCommandLineOption tcpOpt(QStringLiteral("tcp"),
                                    QStringLiteral("Listen on 127.0.0.1:<port> (0: any free port)."),
                                    QStringLiteral("port"));
    const QCommandLineOption rtuOpt(QStringLiteral("rtu"),
                                    QStringLiteral("Serve RTU on the serial device <path>."),
                                    QStringLiteral("path"));
    // Defaults are texts, as the parser hands out texts; they are turned into numbers where they
    // are used. The rate matters only together with --rtu.
    const QCommandLineOption baudOpt(QStringLiteral("baud"),
                                     QStringLiteral("RTU baud rate (default 115200)."),
                                     QStringLiteral("rate"), QStringLiteral("115200"));
    const QCommandLineOption unitOpt(QStringLiteral("unit"),
                                     QStringLiteral("Modbus unit address (default 1)."), QStringLiteral("n"),
                                     QStringLiteral("1"));
    const QCommandLineOption logOpt(QStringLiteral("log"),
                                    QStringLiteral("Write the transaction log to <file>."),
                                    QStringLiteral("file"));
    const QCommandLineOption commandLogOpt(
        QStringLiteral("command-log"), QStringLiteral("Write every command code written to H0 to <file>."),
        QStringLiteral("file"));
    const QCommandLineOption idOpt(QStringLiteral("identity"),
                                   QStringLiteral("Identity text (default NAVU-7700)."),
                                   QStringLiteral("text"), QStringLiteral("NAVU-7700"));
    const QCommandLineOption serialOpt(QStringLiteral("serial"), QStringLiteral("Serial number text."),
                                       QStringLiteral("text"), QStringLiteral("00001234"));
    const QCommandLineOption modeOpt(QStringLiteral("mode"),
                                     QStringLiteral("Working mode at start (default 5)."),
                                     QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption busyOpt(
        QStringLiteral("busy-ms"), QStringLiteral("How long a command keeps the device busy (default 200)."),
        QStringLiteral("ms"), QStringLiteral("200"));
    const QCommandLineOption hartOpt(QStringLiteral("hart-ms"),
                                     QStringLiteral("Delay of a HART answer (default 100)."),
                                     QStringLiteral("ms"), QStringLiteral("100"));
    const QCommandLineOption hartDeviceOpt(
        QStringLiteral("hart-device"),
        QStringLiteral("A HART field device behind the modem (see above; repeatable)."),
        QStringLiteral("spec"));
    const QCommandLineOption hartFaultOpt(QStringLiteral("hart-fault"),
                                          QStringLiteral("A fault of the HART field devices (repeatable)."),
                                          QStringLiteral("spec"));
    const QCommandLineOption hartLogOpt(
        QStringLiteral("hart-log"), QStringLiteral("Write every relayed HART request and answer to <file>."),
        QStringLiteral("file"));
    const QCommandLineOption archiveOpt(
        QStringLiteral("archive-dir"),
        QStringLiteral("Folder whose files the archive serves (default: the built-in recordings)."),
        QStringLiteral("dir"));
    // The whole fault command is one argument, so a command with spaces needs quotes in a shell,
    // as in --fault "silence 2 3" for no answer to the next two requests with function code 3.
    const QCommandLineOption faultOpt(QStringLiteral("fault"), QStringLiteral("A fault command (see above)."),
                                      QStringLiteral("command"));
    // An option missing from this list is unknown to the parser: process() would refuse it on the
    // command line. A new option therefore needs its declaration above and an entry here.
    parser.addOptions({tcpOpt, rtuOpt, baudOpt, unitOpt, logOpt, commandLogOpt, idOpt, serialOpt, modeOpt,
                       busyOpt, hartOpt, hartDeviceOpt, hartFaultOpt, hartLogOpt, archiveOpt, faultOpt});
    // process() ends the program by itself on --help, on an unknown option and on a missing value,
    // so the code below sees only a command line that could be parsed.
    parser.process(app);

    // Errors go to standard error because standard output carries the ready line and the answers
    // to fault commands. The stream is buffered and writes out when it is destroyed; each message
    // below is followed by a return, which does that.
    QTextStream err(stderr);
    // Without a link nothing could reach the device, so at least one is required. Both may be
    // given, and they then serve the same device.
    if (!parser.isSet(tcpOpt) && !parser.isSet(rtuOpt)) {
        err << "navu-sim: give --tcp <port> and/or --rtu <path> (see --help)\n";
        return 2;
    }

    // The options are complete before the device is constructed from them. The numeric ones pass
    // through toInt(), which yields 0 for text that is no number.
    SimDevice::Options options;
    options.unit = parser.value(unitOpt).toInt();
    options.identity = parser.value(idOpt);
    options.serial = parser.value(serialOpt);
    options.initialMode = parser.value(modeOpt).toInt();
    options.busyMs = parser.value(busyOpt).toInt();
    options.hartMs = parser.value(hartOpt).toInt();
    options.archiveDir = parser.value(archiveOpt);
    // The field devices are read by hart-sim's own parser.
    QStringList hartArgs{QStringLiteral("navu-sim")};
    QStringList hartDevices = parser.values(hartDeviceOpt);
    // The built-in device (polling address 0, HART 7) stands in only when no --hart-device was
    // given. With --hart-device 3:5 there is one device, at address 3 with revision 5, and none at
    // address 0.
    if (hartDevices.isEmpty())
        hartDevices.append(QStringLiteral("0:7"));
    // qAsConst keeps the loop from detaching the list. The specs are rebuilt as a command line of
    // their own: with no device given and the fault late=3000 the list reads navu-sim, --device,
    // 0:7, --fault, late=3000.
    for (const QString &spec : qAsConst(hartDevices))
        hartArgs << QStringLiteral("--device") << spec;
    for (const QString &spec : parser.values(hartFaultOpt))
        hartArgs << QStringLiteral("--fault") << spec;
    QString hartError;
    bool hartHelp = false;
    // The parser fills options.hart, so this must come before the device is constructed. A request
    // for hart-sim's help counts as a failed start as well.
    if (!HartSim::parseArguments(hartArgs, &options.hart, &hartError, &hartHelp) || hartHelp) {
        err << "navu-sim: " << hartError << "\n";
        return 2;
    }
    // Both links and the control channel keep working on this one object through its address. It
    // is declared before them and so destroyed after them; moving it below would leave them with a
    // dangling pointer during shutdown.
    SimDevice device(options);

    // The logs are opened before any link, so that the first transaction is already recorded.
    // isSet() is tested first: without the option no file is opened and that is no error.
    if (parser.isSet(logOpt) && !device.openLog(parser.value(logOpt))) {
        err << "navu-sim: cannot write the log " << parser.value(logOpt) << "\n";
        return 2;
    }
    if (parser.isSet(commandLogOpt) && !device.openCommandLog(parser.value(commandLogOpt))) {
        err << "navu-sim: cannot write the command log " << parser.value(commandLogOpt) << "\n";
        return 2;
    }
    if (parser.isSet(hartLogOpt) && !device.openHartLog(parser.value(hartLogOpt))) {
        err << "navu-sim: cannot write the HART log " << parser.value(hartLogOpt) << "\n";
        return 2;
    }
    // Faults are applied in the order given and before the links exist, so the very first request
    // can meet one. The order counts: "pass 2" followed by "silence 1" answers two requests and
    // leaves the third unanswered.
    for (const QString &fault : parser.values(faultOpt)) {
        // control() returns an empty text on success and the reason otherwise; the first refused
        // command ends the start.
        const QString error = device.control(fault);
        if (!error.isEmpty()) {
            err << "navu-sim: --fault " << fault << ": " << error << "\n";
            return 2;
        }
    }

    // The link object exists in every case, as the ready line refers to it further down, but it
    // listens only with --tcp.
    TcpLink tcp(&device);
    if (parser.isSet(tcpOpt)) {
        bool ok = false;
        const uint port = parser.value(tcpOpt).toUInt(&ok);
        // The range is checked on the wide number, before the cast to 16 bits: 65536 would
        // otherwise become 0 and silently mean any free port, and 65537 would become port 1. Text
        // that is no unsigned number is caught by ok.
        if (!ok || port > 65535 || !tcp.listen(quint16(port))) {
            err << "navu-sim: cannot listen on 127.0.0.1:" << parser.value(tcpOpt) << "\n";
            return 1;
        }
    }
    RtuLink rtu(&device);
    // The short-circuit keeps the serial device untouched unless --rtu was given.
    if (parser.isSet(rtuOpt) && !rtu.open(parser.value(rtuOpt), parser.value(baudOpt).toInt())) {
        err << "navu-sim: cannot open " << parser.value(rtuOpt) << "\n";
        return 1;
    }
    // The control channel is created before the ready line is printed, so a script that waits for
    // that line finds the channel in place.
    ControlChannel control(&device);

    // The port printed is the one really bound, which matters for --tcp 0. With --rtu alone the
    // line is "ready 0". Both branches are unsigned to match %u.
    std::printf("ready %u\n", parser.isSet(tcpOpt) ? unsigned(tcp.port()) : 0u);
    // Standard output is fully buffered when it is a pipe; without the flush a waiting script
    // would not see the line while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}

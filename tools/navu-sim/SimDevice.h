#pragma once

#include "tools/hart-sim/HartSim.h"
#include "tools/navu-sim/SimResistance.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

// The simulated calibrator: its registers, the behaviour behind some of them,
// the Modbus PDU handling and the faults injected on request.
class SimDevice {
public:
    enum Table { Holding = 0, Input = 1 };

    // What to do with a request after it has been handled.
    // Corrupt: reply with a damaged frame; Garbage: send the reply's bytes as they
    // are, no frame around them.
    enum class Outcome { Reply, Silent, Drop, Corrupt, Garbage };

    struct Options {
        int unit = 1;
        QString identity = QStringLiteral("NAVU-7700");
        QString serial = QStringLiteral("00001234");
        int initialMode = 5;
        int busyMs = 200;
        int hartMs = 100;
        QString archiveDir;
        // The HART field devices behind the calibrator's modem.
        HartSim::Options hart;
    };

    explicit SimDevice(const Options &options);
    ~SimDevice();

    int unit() const { return m_options.unit; }

    // Handles one request PDU; *reply gets the response PDU when the outcome is Reply.
    Outcome process(const QByteArray &pdu, QByteArray *reply);

    // Every transaction is logged as "<function> <address> <count> <outcome>".
    bool openLog(const QString &path);
    // Every command code written to H0 goes to this file, one per line.
    bool openCommandLog(const QString &path);
    // Every HART request relayed to the field devices and their answer, one line each.
    bool openHartLog(const QString &path);
    void logLine(const QString &line);

    // One control command (the same words as the --fault option and the control
    // channel); returns an empty string on success, otherwise the error.
    QString control(const QString &command);

    quint16 reg(Table t, int address) const { return m_regs[t][address & 0xFFFF]; }
    void setReg(Table t, int address, quint16 value) { m_regs[t][address & 0xFFFF] = value; }

private:
    // A register behaviour: hooks run before registers of the range are served
    // and after registers of the range were stored. Adding a behaviour is one
    // more entry in the table built by the constructor.
    struct Behaviour {
        Table table;
        int first;
        int last;
        std::function<void(int address, int count)> onRead;
        std::function<void(int address, int count)> onWrite;
    };
    void on(Table t, int first, int last, std::function<void(int, int)> onRead,
            std::function<void(int, int)> onWrite = nullptr);

    struct Fault {
        enum Kind { Silence, Exception, Short, Drop, Pass, Corrupt, Garbage, Slow } kind;
        int remaining; // -1: for ever
        int function;  // 0: any
        int code; // exception code; Slow: the delay in ms
        int address; // first register of the request; -1: any
    };
    const Fault *takeFault(int function, int address);

    QByteArray exception(int function, int code) const;
    void runReadHooks(Table t, int address, int count);
    void runWriteHooks(Table t, int address, int count);

    // Text one character per register, the UTF-8 bytes low byte first.
    void putText(Table t, int address, int registers, const QString &text);
    void putDouble(Table t, int address, double value);
    void putInt32(Table t, int address, qint32 value);
    qint32 int32At(Table t, int address) const;
    qint64 now() const { return m_clock.elapsed(); }

    void command(int code);
    void refreshBusy();
    void readClock();
    void writeClock();
    void refreshLive();
    void refreshExternal();
    void selectName(const QStringList &names, int textAddress, int registers, int selector);
    void hartRequest();
    void hartAnswer();
    // Defaults of a calibrator fresh from the factory: the channel ranges by
    // the configured signals (unless set by hand) and the built-in archive.
    void installDefaults();
    void refreshRanges();
    void holdRanges(Table t, int address, int count);
    bool m_auxRangeHeld = false;
    bool m_mainRangeHeld = false;
    double doubleAt(Table t, int address) const;

    void prepareArchive();
    void selectArchiveFile();
    void fillArchiveWindow();

    // Selector windows: registers [first, first+size) hold the record chosen by a key.
    struct Window {
        int first;
        int size;
        std::function<qint64()> key;
        QHash<qint64, QVector<quint16>> store;
    };
    void loadWindow(Window &w);
    void saveWindow(Window &w);

    Options m_options;
    QVector<quint16> m_regs[2];
    QList<Behaviour> m_behaviours;
    QList<Fault> m_faults;
    Fault m_applied{};
    QFile m_log;
    QFile m_commandLog;
    QFile m_hartLog;
    QElapsedTimer m_clock;

    enum class BusyFault { None, Stuck, Error };
    BusyFault m_busyFault = BusyFault::None;
    qint64 m_busyUntil = 0;
    int m_busyResult = 0;

    qint64 m_clockOffsetMs = 0; // device clock minus the PC clock
    quint64 m_liveTick = 0;
    QStringList m_names1;
    QStringList m_names2;
    QList<Window> m_windows;

    std::unique_ptr<HartSim::Simulator> m_hart; // never started: it opens no socket
    QByteArray m_hartRequest;
    QByteArray m_hartAnswer;
    qint64 m_hartAnswerAt = -1;
    bool m_hartSilent = false;
    // Input-register doubles held at a value the live refresh does not overwrite.
    QHash<int, double> m_pinned;
    void applyPins();
    // 1-Wire sensors that follow the main channel's reading (I92) with their own
    // deviation A + B·t + C·t² of their reading t.
    struct Deviation {
        double a, b, c;
    };
    QHash<int, Deviation> m_deviations;
    // Reads of I144..154 still to come before which another client moves the
    // sensor chooser H1025 on (-1: every one).
    int m_chooserMoves = 0;
    void moveChooser();
    // The same for the name chooser H1422 before reads of the first name list
    // H1421..1438: the text then is the next entry's.
    int m_nameChooserMoves = 0;
    void moveNameChooser();

    SimResistance m_resistance; // emulated resistance of calibration mode 1

    QStringList m_archiveFiles;
    QHash<QString, QByteArray> m_builtInArchive; // served without --archive-dir
    QByteArray m_archiveData;
    QHash<int, QString> m_archiveNames; // names served instead of the files' own
};

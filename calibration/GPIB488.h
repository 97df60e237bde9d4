#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class FlukeHandler;

// The reference multimeter on GPIB: binds the GPIB library at run time
// (ibdev, ibwrt, ibrd), finds the meter on the first of six boards that
// answers "*IDN?", sends range commands and reads measurements with "RDG?".
// Used from one worker thread, one exchange at a time; load() runs before.
class GPIB488 {
public:
    // The three calls of the GPIB library, in their common C form. ibwrt and
    // ibrd return the status word (bit 15 an error, bit 14 a time-out).
    using IbdevProc = int (*)(int board, int pad, int sad, int tmo, int eot, int eos);
    using IbwrtProc = int (*)(int ud, const void *buf, long count);
    using IbrdProc = int (*)(int ud, void *buf, long count);

    static constexpr int LoadOk = 0;
    static constexpr int LoadNoLibrary = -18; // no library file found
    static constexpr int LoadFailed = -40;    // it does not load, or a call is missing
    static constexpr int StatusError = 0x8000;
    static constexpr int StatusTimeout = 0x4000;
    static constexpr int RangeCount = 12;
    static constexpr int ReadBufferSize = 1024;

    GPIB488();

    // The meter's command of a range number; empty above the table (not an error).
    static QString rangeCommand(int range);

    // The library file: on Windows the first existing of the system folders and
    // the program's "gpib" folder; elsewhere NAVU_GPIB_LIBRARY when set, else
    // libraryName(). Empty when nothing can be found.
    static QString libraryPath();
    // The library file name used outside Windows (a setting; "libgpib.so.0" unless set).
    static QString libraryName();
    static void setLibraryName(const QString &name);
    // Windows candidates in search order for a "windir" value and the program's folder.
    static QStringList windowsCandidates(const QString &windir, const QString &appDir);

    // 0, LoadNoLibrary or LoadFailed; errorText() tells why.
    int loadDllDynamically();
    bool load();

    // One write and one read. A command succeeds unless the write reports an
    // error; a query needs a reply that is not empty and no error status.
    bool exchange(const QString &command, QString *reply, bool commandOnly);
    bool readValue();
    // "RDG?" and its reply as a number; false on a failed query or a reply
    // that is no number.
    bool readNumber(double *value);
    // A meter reply as a number (blanks and line ends around it ignored).
    static bool parseNumber(const QString &text, double *value);
    bool sendCommand(const QString &text);
    // The range command of `range`; an index outside the table is a failure
    // and sends nothing.
    bool selectRange(int range);
    bool identify();
    bool findDevice();
    bool connectDevice();

    bool isLoaded() const { return loaded; }
    bool isConnected() const { return connected; }
    int deviceDescriptor() const { return descriptor; }
    QString lastReply() const { return reply; }
    // Why the last load failed, for the user.
    QString errorText() const { return error; }

    // The owner gets the identification reply for its log through `display`.
    void setOwner(FlukeHandler *handler, std::function<void(const QString &)> display);
    FlukeHandler *ownerHandler() const { return owner; }

private:
    static void gpibLog(const QString &text, int flag = 0);

    IbdevProc ibdevProc = nullptr;
    IbwrtProc ibwrtProc = nullptr;
    IbrdProc ibrdProc = nullptr;
    bool loaded = false;
    bool connected = false;
    int descriptor = 0;
    QString reply;
    FlukeHandler *owner = nullptr;
    std::function<void(const QString &)> displayReply;
    QString error;
};

// Generated from the relay tables: stand-in pages with every request signal of
// their page id, recording each update the relay calls on them.
#pragma once

#include "hart/ui/PageUpdates.h"
#include "hart/ui/Tab.h"
#include "hart/ui/TabHandler.h"

#include <QStringList>

namespace RelayFixture {

// Support code for testing a relay between HART pages and an engine: pages that log what is called
// on them and emit requests on demand, plus tables of samples and names. Downwards, callResult
// drives a TabHandler slot by name, page overrides append a Call to their own list, and resultArgs
// gives the texts to compare with. Upwards, fire emits one page signal, and requestRows names the
// relay signal and engine slot paired with it. Arguments are compared as text, so pages of
// different signatures share one log format. Sample values count up from 1 by position, which
// makes swapped or dropped arguments show.
template <class T> QString text(const T &v)
{
    // Going through double makes a uchar print as a number, so uchar(65) reads "65" and not "A".
    // QString::number then keeps six significant digits: 0.1f widens to 0.100000001... and still
    // reads "0.1", but 1234567 reads "1.23457e+06", so large values that differ only in late
    // digits become equal text.
    return QString::number(double(v));
}
// As a non-template with an exact match, this overload wins over the generic one, which could not
// convert a QByteArray to double. It has to stay inline because the header may be included in
// several translation units.
inline QString text(const QByteArray &v)
{
    // Latin-1 maps a byte such as 0xE9 straight to U+00E9. Decoding as UTF-8 could turn different
    // high bytes into the same replacement character and make unequal payloads compare equal.
    return QString::fromLatin1(v);
}
// Passes strings through untouched, so a page that receives a QString and a table that holds one
// compare by exact content, including case and spaces.
inline QString text(const QString &v)
{
    return v;
}
// Without this overload a bool would take the generic route and read "1" or "0", the same as a
// number. With it, a flag is recognisable in the log and a test must expect "true" or "false".
inline QString text(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
// The text overloads must all be declared above this template. For bool, QString and QByteArray,
// argument-dependent lookup does not search this namespace, so an overload added further down
// would not be found here; a bool would then silently fall back to the numeric form.
template <class... A> QStringList texts(const A &...a)
{
    // Expands to one text per argument in call order, since a braced list is evaluated left to
    // right. For example texts(uchar(1), true, float(2.5f)) gives "1", "true", "2.5", and a call
    // with no arguments gives an empty list.
    return QStringList{text(a)...};
}

// One logged page update. The overrides build it with plain braces, {name, args}, so the order of
// the two fields matters: swapping them would break every append in the page classes.
struct Call {
    QString name;
    // One text per parameter, in declaration order, so args[i] belongs to parameter a<i>. The C++
    // type is not kept: uchar(3), float(3) and ushort(3) all read "3".
    QStringList args;
};

// Common base of the numbered pages. It holds the log and the build counter, and inherits the
// constructors of Tab, which the pages use to pass a title and a parent. It stays abstract because
// of fire, so only the concrete pages can be created. In those pages it must remain the first
// base: moc expects the QObject side of a multiple inheritance to come first.
class RecordingPage : public NavuHart::Tab {
public:
    using NavuHart::Tab::Tab;
    // Grows by one entry per update, oldest first, and is not cleared by anything here. A test
    // that runs several steps on one page has to clear it or compare from a remembered size. Each
    // page object has its own list, so an update that reaches the wrong page is visible.
    QList<Call> calls;
    // Starts at zero and rises with each buildPage call, so a test can tell a page that was never
    // built from one built once or repeatedly.
    int builds = 0;
    // Counts the build, creates the content, then hands over to the base implementation. Pages do
    // not override this further, so all of them count in the same way.
    void buildPage() override
    {
        // Incremented before any other work, so the count covers a build that has begun, even
        // while createContent or the base version is still running.
        ++builds;
        createContent();
        // The qualified name is essential. A plain buildPage() would dispatch virtually back to
        // this override and recurse without end.
        NavuHart::Tab::buildPage();
    }
    // Emits the page signal with exactly this name, using fixed sample arguments, and returns
    // true; an unknown name emits nothing and returns false. Signals are thereby reachable from a
    // table of names through a RecordingPage pointer, without knowing the concrete page class.
    virtual bool fire(const QByteArray &name) = 0;
};

class Page10 : public RecordingPage, public NavuHart::SearchPageUpdates {
    Q_OBJECT
public:
    // The title is one string with a line break in it, and the number in its second line is the
    // page id used in requestRows. The parent goes to Tab unchanged.
    explicit Page10(QWidget *parent) : RecordingPage(QStringLiteral("HART\npage 10"), parent) {}
    // Ten uchars followed by one float. These are the same types, in the same order, as the
    // samples callResult gives toTabSearchUpdateRightPanel, so arguments forwarded unchanged would
    // be logged as "1" to "11".
    void updateIdentity(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5, uchar a6, uchar a7,
                        uchar a8, uchar a9, float a10) override
    {
        calls.append({QStringLiteral("updateIdentity"), texts(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10)});
    }
    // Thirty-one parameters with a single float at a6 among the uchars. The log does not show that
    // type, only its place: with the samples of callResult, the float(7) belongs at args[6] as
    // "7". When a parameter is added, extend both the signature and the texts call, or the log
    // will lack it without any compile error.
    void updateIdentityAscii(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5, float a6, uchar a7,
                             uchar a8, uchar a9, uchar a10, uchar a11, uchar a12, uchar a13, uchar a14,
                             uchar a15, uchar a16, uchar a17, uchar a18, uchar a19, uchar a20, uchar a21,
                             uchar a22, uchar a23, uchar a24, uchar a25, uchar a26, uchar a27, uchar a28,
                             uchar a29, uchar a30) override
    {
        calls.append({QStringLiteral("updateIdentityAscii"),
                      texts(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17,
                            a18, a19, a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30)});
    }
    // Eight uchars, logged one by one and not joined into a string, so a test sees the raw codes:
    // the letter A arrives as "65".
    void updateSoftwareRevisionAscii(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5, uchar a6,
                                     uchar a7) override
    {
        calls.append({QStringLiteral("updateSoftwareRevisionAscii"), texts(a0, a1, a2, a3, a4, a5, a6, a7)});
    }
    // The int is logged with its sign, so a negative value stays visible, for instance -1 as "-1".
    void setCurrentAddress(int a0) override
    {
        calls.append({QStringLiteral("setCurrentAddress"), texts(a0)});
    }
    // Goes through the bool overload: setSearching(true) logs a single argument "true", not "1".
    void setSearching(bool a0) override { calls.append({QStringLiteral("setSearching"), texts(a0)}); }
    // Both records the call and answers it. The caller gets whatever the test has stored in
    // foundLine, which makes it possible to check what is done with the returned line as well as
    // what was passed in.
    QString addFoundDevice(int a0, const QByteArray &a1) override
    {
        // Logged before the return, so the entry exists whatever the reply is. The byte array
        // becomes Latin-1 text: the sample call (1, QByteArray::number(2)) would log "1", "2".
        calls.append({QStringLiteral("addFoundDevice"), texts(a0, a1)});
        return foundLine;
    }
    // The canned reply of addFoundDevice. It is a null string until a test assigns it, and it
    // stays in force for later calls, so it must be set before the update that should return it.
    QString foundLine;
    // Compares the name case-sensitively against this page's own signals and emits at most one.
    // Slots connected directly have already run when it returns, so a test can look at the result
    // at once; queued ones need the event loop first.
    bool fire(const QByteArray &name) override
    {
        if (name == "signalSearchStateUpdate") {
            emit signalSearchStateUpdate();
            return true;
        }
        if (name == "signalSelectDevice") {
            // The cast states the parameter type of the signal. Here it changes nothing, but in
            // longer lists it keeps value and type side by side and makes a shifted argument
            // easier to spot.
            emit signalSelectDevice(int(1));
            return true;
        }
        if (name == "signalWriteAddress") {
            emit signalWriteAddress(uchar(1));
            return true;
        }
        // Reached only when no name matched. A test should check this result, because a misspelt
        // table entry would otherwise look like a signal that nobody received.
        return false;
    }
signals:
    void signalSearchStateUpdate();
    void signalSelectDevice(int a0);
    void signalWriteAddress(uchar a0);
};

class Page11 : public RecordingPage, public NavuHart::InfoPageUpdates {
    Q_OBJECT
public:
    explicit Page11(QWidget *parent) : RecordingPage(QStringLiteral("HART\npage 11"), parent) {}
    void updateIdentity(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5, uchar a6, uchar a7,
                        uchar a8, uchar a9, float a10) override
    {
        calls.append({QStringLiteral("updateIdentity"), texts(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10)});
    }
    void updateIdentityAscii(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5, float a6, uchar a7,
                             uchar a8, uchar a9, uchar a10, uchar a11, uchar a12, uchar a13, uchar a14,
                             uchar a15, uchar a16, uchar a17, uchar a18, uchar a19, uchar a20, uchar a21,
                             uchar a22, uchar a23, uchar a24, uchar a25, uchar a26, uchar a27, uchar a28,
                             uchar a29, uchar a30) override
    {
        calls.append({QStringLiteral("updateIdentityAscii"),
                      texts(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17,
                            a18, a19, a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30)});
    }
    // The name literal is written by hand beside the method, and the log knows the update only by
    // it. If the method is renamed, the literal has to follow, or comparisons will still run
    // against the old name.
    void updateSoftwareRevisionAscii(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5, uchar a6,
                                     uchar a7) override
    {
        calls.append({QStringLiteral("updateSoftwareRevisionAscii"), texts(a0, a1, a2, a3, a4, a5, a6, a7)});
    }
    // Takes finished text, one QString, whereas toInfoTagUpdateRightPanel in callResult takes
    // seven numbers. The single entry in args therefore cannot be compared one for one with
    // resultArgs for that slot.
    void setTag(const QString &a0) override { calls.append({QStringLiteral("setTag"), texts(a0)}); }
    void setDescriptor(const QString &a0) override
    {
        calls.append({QStringLiteral("setDescriptor"), texts(a0)});
    }
    // Three separate numbers in the order received. No date is formed or checked here, so an
    // impossible combination is logged as it came.
    void setDate(uchar a0, uchar a1, uchar a2) override
    {
        calls.append({QStringLiteral("setDate"), texts(a0, a1, a2)});
    }
    void setMessage(const QString &a0) override { calls.append({QStringLiteral("setMessage"), texts(a0)}); }
    // Two uchars logged as plain decimal numbers. If a value holds bit flags, the test has to
    // compare the whole number: bits 0 and 2 set read "5".
    void setPreamblesAndFlags(uchar a0, uchar a1) override
    {
        calls.append({QStringLiteral("setPreamblesAndFlags"), texts(a0, a1)});
    }
    void setLongTag(const QString &a0) override { calls.append({QStringLiteral("setLongTag"), texts(a0)}); }
    // Logs its text like the setters above but under its own name, so the log also shows whether
    // it came before or after them.
    void applyInformation(const QString &a0) override
    {
        calls.append({QStringLiteral("applyInformation"), texts(a0)});
    }
    // Only two requests exist on this page: one without arguments and one that carries nine values
    // of mixed types.
    bool fire(const QByteArray &name) override
    {
        if (name == "sgnReadBtn") {
            emit sgnReadBtn();
            return true;
        }
        if (name == "sgnWriteBtn") {
            // QByteArray::number(5) is the digit text "5", not a byte of value 5. As text() turns
            // it back into "5", the nine arguments read "1" to "9" whatever their types, and an
            // expected list can be built from positions alone.
            emit sgnWriteBtn(QByteArray::number(1), uchar(2), uchar(3), uchar(4), QByteArray::number(5),
                             QByteArray::number(6), QString::number(7), uchar(8), quint64(9));
            return true;
        }
        return false;
    }
signals:
    void sgnReadBtn();
    // The samples in fire must follow this signature. Numeric types convert implicitly, so after a
    // change here a float sample handed to a uchar parameter may still compile; the casts are
    // there to be compared with this list by eye.
    void sgnWriteBtn(const QByteArray &a0, uchar a1, uchar a2, uchar a3, const QByteArray &a4,
                     const QByteArray &a5, const QString &a6, uchar a7, quint64 a8);
};

class Page12 : public RecordingPage, public NavuHart::ConfigurationPageUpdates {
    Q_OBJECT
public:
    explicit Page12(QWidget *parent) : RecordingPage(QStringLiteral("HART\npage 12"), parent) {}
    // Three doubles, then eight uchars. The doubles are logged with six significant digits, so a
    // test value such as 1.23456789 would have to be expected as "1.23457".
    void ReadParamUpdate(double a0, double a1, double a2, uchar a3, uchar a4, uchar a5, uchar a6, uchar a7,
                         uchar a8, uchar a9, uchar a10) override
    {
        calls.append({QStringLiteral("ReadParamUpdate"), texts(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10)});
    }
    // Floats and uchars alternate in blocks: a0 is a uchar, a1 to a3 are floats, a4 and a5 uchars,
    // a6 to a9 floats. If two neighbours of different type are exchanged, the compiler converts
    // them silently, and only the distinct sample values reveal it.
    void ReadParamLeftEJXUpdate(uchar a0, float a1, float a2, float a3, uchar a4, uchar a5, float a6,
                                float a7, float a8, float a9) override
    {
        calls.append(
            {QStringLiteral("ReadParamLeftEJXUpdate"), texts(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9)});
    }
    void ReadParamRightPikUpdate(float a0, float a1, float a2, float a3, float a4, float a5,
                                 float a6) override
    {
        calls.append({QStringLiteral("ReadParamRightPikUpdate"), texts(a0, a1, a2, a3, a4, a5, a6)});
    }
    // Thirty-five parameters that mix uchar, double, float and one ushort at a26. The matching
    // sample is ushort(27) in callResult, which would be logged at args[26] as "27".
    void ReadParamRightUpdate(uchar a0, uchar a1, uchar a2, double a3, double a4, double a5, uchar a6,
                              uchar a7, double a8, uchar a9, uchar a10, float a11, uchar a12, uchar a13,
                              float a14, float a15, uchar a16, uchar a17, float a18, float a19, float a20,
                              float a21, float a22, float a23, float a24, float a25, ushort a26, uchar a27,
                              uchar a28, uchar a29, uchar a30, uchar a31, uchar a32, uchar a33,
                              uchar a34) override
    {
        calls.append(
            {QStringLiteral("ReadParamRightUpdate"),
             texts(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19,
                   a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34)});
    }
    // Here a2 is a ushort, while callResult gives the slot of the corresponding name a uchar(3) in
    // that place. Both forms read "3", so widening from one to the other leaves no trace in the
    // log.
    void ReadParamRight_Samson373X_3_Update(uchar a0, uchar a1, ushort a2, uchar a3, uchar a4,
                                            uchar a5) override
    {
        calls.append({QStringLiteral("ReadParamRight_Samson373X_3_Update"), texts(a0, a1, a2, a3, a4, a5)});
    }
    // Twenty-four uchars, so the compiler cannot notice any exchange among them. With the samples
    // of callResult a correct log has args[i] equal to i + 1, from "1" at index 0 to "24" at index
    // 23.
    void ReadParamRightUpdateEJX(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5, uchar a6,
                                 uchar a7, uchar a8, uchar a9, uchar a10, uchar a11, uchar a12, uchar a13,
                                 uchar a14, uchar a15, uchar a16, uchar a17, uchar a18, uchar a19, uchar a20,
                                 uchar a21, uchar a22, uchar a23) override
    {
        calls.append({QStringLiteral("ReadParamRightUpdateEJX"),
                      texts(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17,
                            a18, a19, a20, a21, a22, a23)});
    }
    // Some names here are the beginning of others, such as SgnWriteBtnParam and
    // SgnWriteBtnParam_dav20h. Comparison is on the whole name, so the order of the tests does not
    // matter; a prefix match would pick the wrong signal.
    bool fire(const QByteArray &name) override
    {
        if (name == "SgnReadBtnParam") {
            emit SgnReadBtnParam(uchar(1));
            return true;
        }
        if (name == "SgnWriteBtnParam") {
            // Forty-nine arguments, numbered by position. A receiver that gets float(32) as its
            // 32nd value, index 31, has the order right up to there. The last one is a quint64, as
            // in the other write requests with long lists on these pages.
            emit SgnWriteBtnParam(
                float(1), float(2), float(3), uchar(4), uchar(5), float(6), uchar(7), uchar(8), float(9),
                float(10), float(11), float(12), uchar(13), uchar(14), float(15), uchar(16), float(17),
                float(18), float(19), float(20), float(21), float(22), float(23), uchar(24), uchar(25),
                uchar(26), uchar(27), uchar(28), uchar(29), uchar(30), uchar(31), float(32), float(33),
                float(34), float(35), float(36), float(37), float(38), float(39), float(40), uchar(41),
                float(42), float(43), uchar(44), uchar(45), float(46), uchar(47), uchar(48), quint64(49));
            return true;
        }
        if (name == "SgnWriteBtnParam_dav20h") {
            // A separate, shorter list of eighteen values with its own type order. It is not a
            // prefix of the longer request above: here the first two values are uchars, there they
            // are floats.
            emit SgnWriteBtnParam_dav20h(uchar(1), uchar(2), float(3), float(4), uchar(5), uchar(6), uchar(7),
                                         uchar(8), float(9), uchar(10), float(11), float(12), float(13),
                                         float(14), float(15), float(16), float(17), quint64(18));
            return true;
        }
        if (name == "SgnBtnSetProtect") {
            // A bool cannot carry the position number 2, so true is used. Passed through texts,
            // the pair reads "1", "true"; an expected list made only by counting would be wrong
            // for this signal.
            emit SgnBtnSetProtect(short(1), true);
            return true;
        }
        if (name == "SgnBtnSetPassword") {
            // The two parameters have the same type, so only the different values 1 and 2 can show
            // whether they were passed on in the right order.
            emit SgnBtnSetPassword(ushort(1), ushort(2));
            return true;
        }
        if (name == "SgnBtnSbrosDevice") {
            emit SgnBtnSbrosDevice();
            return true;
        }
        if (name == "SgnBtnRecoveryDevice") {
            emit SgnBtnRecoveryDevice(ushort(1));
            return true;
        }
        if (name == "SgnBtnSimulPVDevice") {
            emit SgnBtnSimulPVDevice(float(1), uchar(2));
            return true;
        }
        if (name == "SgnBtnCalibrLineDevice") {
            emit SgnBtnCalibrLineDevice(int(1));
            return true;
        }
        if (name == "SgnBtnSimulStatusDevice") {
            emit SgnBtnSimulStatusDevice(uchar(1), uchar(2));
            return true;
        }
        if (name == "SgnBtnTestIndDevice") {
            emit SgnBtnTestIndDevice(uchar(1));
            return true;
        }
        if (name == "SgnSbrosPikBtn") {
            emit SgnSbrosPikBtn(ushort(1));
            return true;
        }
        // Page16 has a signal of the same name. They are separate signals of separate classes, so
        // firing this one says nothing about the connection of the other; both have to be tried.
        if (name == "SgnSet_flag_values_and_statuses") {
            emit SgnSet_flag_values_and_statuses();
            return true;
        }
        if (name == "SgnClear_flag_values_and_statuses") {
            emit SgnClear_flag_values_and_statuses();
            return true;
        }
        if (name == "SgnBtnActtoInputDevice") {
            emit SgnBtnActtoInputDevice(uchar(1));
            return true;
        }
        if (name == "SgnBtnSetModePositioner") {
            emit SgnBtnSetModePositioner(uchar(1));
            return true;
        }
        return false;
    }
signals:
    void SgnReadBtnParam(uchar a0);
    // Parameter a<n> receives the sample n + 1, so a48 gets 49. Inserting a parameter shifts all
    // samples after it, and the list in fire must then be renumbered to keep that rule.
    void SgnWriteBtnParam(float a0, float a1, float a2, uchar a3, uchar a4, float a5, uchar a6, uchar a7,
                          float a8, float a9, float a10, float a11, uchar a12, uchar a13, float a14,
                          uchar a15, float a16, float a17, float a18, float a19, float a20, float a21,
                          float a22, uchar a23, uchar a24, uchar a25, uchar a26, uchar a27, uchar a28,
                          uchar a29, uchar a30, float a31, float a32, float a33, float a34, float a35,
                          float a36, float a37, float a38, float a39, uchar a40, float a41, float a42,
                          uchar a43, uchar a44, float a45, uchar a46, uchar a47, quint64 a48);
    void SgnWriteBtnParam_dav20h(uchar a0, uchar a1, float a2, float a3, uchar a4, uchar a5, uchar a6,
                                 uchar a7, float a8, uchar a9, float a10, float a11, float a12, float a13,
                                 float a14, float a15, float a16, quint64 a17);
    // The only request signal of these pages with a short or a bool parameter.
    void SgnBtnSetProtect(short a0, bool a1);
    void SgnBtnSetPassword(ushort a0, ushort a1);
    void SgnBtnSbrosDevice();
    void SgnBtnRecoveryDevice(ushort a0);
    void SgnBtnSimulPVDevice(float a0, uchar a1);
    void SgnBtnCalibrLineDevice(int a0);
    void SgnBtnSimulStatusDevice(uchar a0, uchar a1);
    void SgnBtnTestIndDevice(uchar a0);
    void SgnSbrosPikBtn(ushort a0);
    void SgnSet_flag_values_and_statuses();
    void SgnClear_flag_values_and_statuses();
    void SgnBtnActtoInputDevice(uchar a0);
    void SgnBtnSetModePositioner(uchar a0);
};

class Page13 : public RecordingPage, public NavuHart::TrimCurrentPageUpdates {
    Q_OBJECT
public:
    explicit Page13(QWidget *parent) : RecordingPage(QStringLiteral("HART\npage 13"), parent) {}
    // With the sample double(1) this and Current20maUpdate both log the single argument "1"; a
    // test must compare the name too.
    void Current4maUpdate(double a0) override
    {
        calls.append({QStringLiteral("Current4maUpdate"), texts(a0)});
    }
    // The inner braces are an empty argument list, the same as texts() without arguments would
    // give. The entry still counts, so the end of a sequence can be located in the log by its
    // name.
    void Current4maUpdateEnd() override { calls.append({QStringLiteral("Current4maUpdateEnd"), {}}); }
    void Current20maUpdate(double a0) override
    {
        calls.append({QStringLiteral("Current20maUpdate"), texts(a0)});
    }
    void Current20maUpdateEnd() override { calls.append({QStringLiteral("Current20maUpdateEnd"), {}}); }
    // The longest update, with fifty-one parameters. The log follows the signature by index: a46
    // is a float, its sample in callResult is float(47), and so args[46] should read "47".
    void SetCurrentConf(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, float a5, float a6, float a7,
                        float a8, float a9, uchar a10, uchar a11, uchar a12, uchar a13, uchar a14, float a15,
                        float a16, float a17, float a18, uchar a19, uchar a20, float a21, float a22,
                        uchar a23, float a24, float a25, float a26, uchar a27, uchar a28, uchar a29,
                        float a30, float a31, float a32, uchar a33, uchar a34, uchar a35, uchar a36,
                        uchar a37, float a38, float a39, uchar a40, uchar a41, uchar a42, uchar a43,
                        uchar a44, uchar a45, float a46, float a47, uchar a48, uchar a49, uchar a50) override
    {
        calls.append(
            {QStringLiteral("SetCurrentConf"),
             texts(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19,
                   a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35, a36, a37,
                   a38, a39, a40, a41, a42, a43, a44, a45, a46, a47, a48, a49, a50)});
    }
    // Two floats of equal type; the samples 1 and 2 keep them apart, so an exchange would be
    // logged as "2", "1".
    void Read_PV_Iout_Update(float a0, float a1) override
    {
        calls.append({QStringLiteral("Read_PV_Iout_Update"), texts(a0, a1)});
    }
    // The requests without arguments can only be checked for arrival. Those with one argument all
    // send 1, so if two of them were wired to each other's targets, the value would not show it;
    // the test has to watch which target was reached.
    bool fire(const QByteArray &name) override
    {
        if (name == "SgnReadBtnCurent") {
            emit SgnReadBtnCurent();
            return true;
        }
        if (name == "SgnBtnAdjust4maClicked") {
            emit SgnBtnAdjust4maClicked(float(1));
            return true;
        }
        if (name == "SgnBtnBreak4maClicked") {
            emit SgnBtnBreak4maClicked();
            return true;
        }
        if (name == "SgnBtnAdjust20maClicked") {
            emit SgnBtnAdjust20maClicked(float(1));
            return true;
        }
        if (name == "SgnBtnBreak20maClicked") {
            emit SgnBtnBreak20maClicked();
            return true;
        }
        if (name == "SgnBtnFixCurentClicked") {
            emit SgnBtnFixCurentClicked(float(1));
            return true;
        }
        if (name == "SgnBtnSetNamurClicked") {
            emit SgnBtnSetNamurClicked();
            return true;
        }
        if (name == "SgnSet_flag_OutCurrent_View") {
            emit SgnSet_flag_OutCurrent_View();
            return true;
        }
        if (name == "SgnClear_flag_OutCurrent_View") {
            emit SgnClear_flag_OutCurrent_View();
            return true;
        }
        if (name == "SgnWriteBtnCurent") {
            // Thirty-seven values in the type order of the signal. All are small whole numbers,
            // which uchar, float and quint64 hold exactly, so rounding cannot cause a difference
            // in a comparison.
            emit SgnWriteBtnCurent(float(1), float(2), float(3), float(4), uchar(5), float(6), uchar(7),
                                   uchar(8), uchar(9), uchar(10), uchar(11), uchar(12), float(13), float(14),
                                   float(15), float(16), uchar(17), uchar(18), uchar(19), uchar(20),
                                   float(21), float(22), float(23), uchar(24), float(25), float(26),
                                   uchar(27), uchar(28), uchar(29), uchar(30), uchar(31), uchar(32),
                                   float(33), float(34), uchar(35), uchar(36), quint64(37));
            return true;
        }
        if (name == "SgnTestRelayBtnCurent") {
            emit SgnTestRelayBtnCurent(uchar(1));
            return true;
        }
        if (name == "SgnBtnClearTrimCurentClicked") {
            emit SgnBtnClearTrimCurentClicked();
            return true;
        }
        return false;
    }
signals:
    void SgnReadBtnCurent();
    void SgnBtnAdjust4maClicked(float a0);
    void SgnBtnBreak4maClicked();
    void SgnBtnAdjust20maClicked(float a0);
    void SgnBtnBreak20maClicked();
    void SgnBtnFixCurentClicked(float a0);
    void SgnBtnSetNamurClicked();
    void SgnSet_flag_OutCurrent_View();
    void SgnClear_flag_OutCurrent_View();
    void SgnWriteBtnCurent(float a0, float a1, float a2, float a3, uchar a4, float a5, uchar a6, uchar a7,
                           uchar a8, uchar a9, uchar a10, uchar a11, float a12, float a13, float a14,
                           float a15, uchar a16, uchar a17, uchar a18, uchar a19, float a20, float a21,
                           float a22, uchar a23, float a24, float a25, uchar a26, uchar a27, uchar a28,
                           uchar a29, uchar a30, uchar a31, float a32, float a33, uchar a34, uchar a35,
                           quint64 a36);
    void SgnTestRelayBtnCurent(uchar a0);
    void SgnBtnClearTrimCurentClicked();
};

class Page14 : public RecordingPage, public NavuHart::TrimSensorPageUpdates {
    Q_OBJECT
public:
    explicit Page14(QWidget *parent) : RecordingPage(QStringLiteral("HART\npage 14"), parent) {}
    // Eighteen parameters. In callResult three slots take samples of exactly this shape: the plain
    // sensor read, the one for breaking off the two-point stage and the one that ends the zero
    // adjustment.
    void ReadSensorUpdate(uchar a0, uchar a1, float a2, float a3, float a4, float a5, float a6, float a7,
                          float a8, float a9, float a10, float a11, float a12, uchar a13, float a14,
                          float a15, float a16, float a17) override
    {
        calls.append({QStringLiteral("ReadSensorUpdate"),
                      texts(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17)});
    }
    // Not an extension of ReadSensorUpdate at the end: it has a third leading uchar and floats
    // from a3 on. Positions therefore differ between the two, and a13 is a uchar there but a float
    // here.
    void ReadSensorUpdate_Cor(uchar a0, uchar a1, uchar a2, float a3, float a4, float a5, float a6, float a7,
                              float a8, float a9, float a10, float a11, float a12, float a13, float a14,
                              float a15, float a16, float a17, float a18) override
    {
        calls.append(
            {QStringLiteral("ReadSensorUpdate_Cor"),
             texts(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18)});
    }
    // Same eight types as Trim2points1stageUpdate. Arguments alone cannot tell which stage was
    // reported, since the samples for both slots run from 1 to 8.
    void Trim2points0stageUpdate(uchar a0, uchar a1, float a2, float a3, float a4, float a5, float a6,
                                 float a7) override
    {
        calls.append({QStringLiteral("Trim2points0stageUpdate"), texts(a0, a1, a2, a3, a4, a5, a6, a7)});
    }
    void Trim2points1stageUpdate(uchar a0, uchar a1, float a2, float a3, float a4, float a5, float a6,
                                 float a7) override
    {
        calls.append({QStringLiteral("Trim2points1stageUpdate"), texts(a0, a1, a2, a3, a4, a5, a6, a7)});
    }
    // Shares its shape of two uchars and a float with the two adjust updates below, so calls to
    // all three look alike except for the name.
    void Trim2pointsMeasureValueUpdate(uchar a0, uchar a1, float a2) override
    {
        calls.append({QStringLiteral("Trim2pointsMeasureValueUpdate"), texts(a0, a1, a2)});
    }
    void AdjustZeroActUpdate(uchar a0, uchar a1, float a2) override
    {
        calls.append({QStringLiteral("AdjustZeroActUpdate"), texts(a0, a1, a2)});
    }
    void AdjustdiapActUpdate(uchar a0, uchar a1, float a2) override
    {
        calls.append({QStringLiteral("AdjustdiapActUpdate"), texts(a0, a1, a2)});
    }
    // Twelve requests, from empty ones to a list of twenty-seven values. As on the other pages,
    // the return value tells only that the signal was emitted, not that anything was connected to
    // it.
    bool fire(const QByteArray &name) override
    {
        if (name == "SgnReadBtnSensor") {
            emit SgnReadBtnSensor();
            return true;
        }
        if (name == "SgnSetZeroBtnSensor") {
            emit SgnSetZeroBtnSensor();
            return true;
        }
        if (name == "SgnBtnAdjust2pointsClicked") {
            emit SgnBtnAdjust2pointsClicked(float(1), float(2));
            return true;
        }
        if (name == "SgnBtnBreak2pointsClicked") {
            emit SgnBtnBreak2pointsClicked();
            return true;
        }
        if (name == "SgnBtnSbros2pointsClicked") {
            emit SgnBtnSbros2pointsClicked(uchar(1));
            return true;
        }
        if (name == "SgnBtnAdjustZeroClicked") {
            emit SgnBtnAdjustZeroClicked(float(1));
            return true;
        }
        if (name == "SgnBtnAdjustdiapClicked") {
            emit SgnBtnAdjustdiapClicked(float(1));
            return true;
        }
        if (name == "SgnWriteBtnSensor") {
            // The types change several times: three floats, two doubles, a ushort, two uchars,
            // then sixteen floats, two doubles and the closing quint64. Counting the values in
            // that order gives 3 + 2 + 1 + 2 + 16 + 2 + 1 = 27.
            emit SgnWriteBtnSensor(float(1), float(2), float(3), double(4), double(5), ushort(6), uchar(7),
                                   uchar(8), float(9), float(10), float(11), float(12), float(13), float(14),
                                   float(15), float(16), float(17), float(18), float(19), float(20),
                                   float(21), float(22), float(23), float(24), double(25), double(26),
                                   quint64(27));
            return true;
        }
        if (name == "SgnBtnEmulSendClicked") {
            // A uchar followed by a float. If the two were exchanged on the way, the receiver
            // would get 2 and 1.
            emit SgnBtnEmulSendClicked(uchar(1), float(2));
            return true;
        }
        if (name == "SgnBtnSetServPsw") {
            emit SgnBtnSetServPsw(ushort(1), ushort(2));
            return true;
        }
        if (name == "SgnBtnServBlock") {
            emit SgnBtnServBlock(ushort(1));
            return true;
        }
        if (name == "SgnBtnRestoreCalibrClicked") {
            emit SgnBtnRestoreCalibrClicked();
            return true;
        }
        return false;
    }
signals:
    void SgnReadBtnSensor();
    void SgnSetZeroBtnSensor();
    void SgnBtnAdjust2pointsClicked(float a0, float a1);
    void SgnBtnBreak2pointsClicked();
    void SgnBtnSbros2pointsClicked(uchar a0);
    void SgnBtnAdjustZeroClicked(float a0);
    void SgnBtnAdjustdiapClicked(float a0);
    void SgnWriteBtnSensor(float a0, float a1, float a2, double a3, double a4, ushort a5, uchar a6, uchar a7,
                           float a8, float a9, float a10, float a11, float a12, float a13, float a14,
                           float a15, float a16, float a17, float a18, float a19, float a20, float a21,
                           float a22, float a23, double a24, double a25, quint64 a26);
    void SgnBtnEmulSendClicked(uchar a0, float a1);
    void SgnBtnSetServPsw(ushort a0, ushort a1);
    void SgnBtnServBlock(ushort a0);
    void SgnBtnRestoreCalibrClicked();
};

class Page15 : public RecordingPage, public NavuHart::AnyCommandPageUpdates {
    Q_OBJECT
public:
    explicit Page15(QWidget *parent) : RecordingPage(QStringLiteral("HART\npage 15"), parent) {}
    // The whole byte array becomes one argument, not one per byte: the sample
    // QByteArray::number(1) logs a single "1".
    void onUpdateTabAnyHartCommand(const QByteArray &a0) override
    {
        calls.append({QStringLiteral("onUpdateTabAnyHartCommand"), texts(a0)});
    }
    bool fire(const QByteArray &name) override
    {
        if (name == "SgnBtnSendAnyClicked") {
            // QString::number(1) is the text "1", which keeps the counting rule for a string
            // parameter.
            emit SgnBtnSendAnyClicked(QString::number(1));
            return true;
        }
        return false;
    }
signals:
    void SgnBtnSendAnyClicked(const QString &a0);
};

class Page16 : public RecordingPage, public NavuHart::ValuesPageUpdates {
    Q_OBJECT
public:
    explicit Page16(QWidget *parent) : RecordingPage(QStringLiteral("HART\npage 16"), parent) {}
    void Read_values_and_statuses_Update() override
    {
        // No values travel with this update. Its log entry shows only that it happened and where
        // it came in the sequence.
        calls.append({QStringLiteral("Read_values_and_statuses_Update"), {}});
    }
    bool fire(const QByteArray &name) override
    {
        // Page12 answers to the same name. Which signal is emitted depends on the object fire is
        // called on, so a test has to select the page by its id first.
        if (name == "SgnSet_flag_values_and_statuses") {
            emit SgnSet_flag_values_and_statuses();
            return true;
        }
        if (name == "SgnClear_flag_values_and_statuses") {
            emit SgnClear_flag_values_and_statuses();
            return true;
        }
        if (name == "SgnBtnSbrosConfigCount") {
            emit SgnBtnSbrosConfigCount();
            return true;
        }
        return false;
    }
signals:
    void SgnSet_flag_values_and_statuses();
    void SgnClear_flag_values_and_statuses();
    void SgnBtnSbrosConfigCount();
};

// Calls the relay result slot with arguments 1, 2, 3, ...; false for an unknown name.
inline bool callResult(NavuHart::TabHandler *t, const QByteArray &name)
{
    // Names are compared in turn and the first match makes one direct call on t, so the slot has
    // finished when this returns. The handler must be a valid object: t is dereferenced without a
    // check as soon as a name matches, and not touched when none does.
    if (name == "onSearchButtonPressed") {
        t->onSearchButtonPressed();
        return true;
    }
    if (name == "toTabInsertDevAdr") {
        // The second sample is the digit text "2". That is why resultArgs must use the same
        // QByteArray::number(2) and not a number or a raw byte.
        t->toTabInsertDevAdr(int(1), QByteArray::number(2));
        return true;
    }
    if (name == "toTabClearHashDev") {
        t->toTabClearHashDev();
        return true;
    }
    if (name == "toTabInsertTekAdr") {
        t->toTabInsertTekAdr(int(1));
        return true;
    }
    if (name == "toTabSearchUpdateRightPanel") {
        // The casts mirror the lines for the same name in resultArgs. Both lists are separate
        // code, so a change of a slot's parameters has to be made in both places.
        t->toTabSearchUpdateRightPanel(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), uchar(7),
                                       uchar(8), uchar(9), uchar(10), float(11));
        return true;
    }
    if (name == "toTabSearchUpdateRightPanel_ascii") {
        t->toTabSearchUpdateRightPanel_ascii(
            uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), float(7), uchar(8), uchar(9),
            uchar(10), uchar(11), uchar(12), uchar(13), uchar(14), uchar(15), uchar(16), uchar(17), uchar(18),
            uchar(19), uchar(20), uchar(21), uchar(22), uchar(23), uchar(24), uchar(25), uchar(26), uchar(27),
            uchar(28), uchar(29), uchar(30), uchar(31));
        return true;
    }
    if (name == "toTabSearchUpdateRightPanel_softwarerev_ascii") {
        t->toTabSearchUpdateRightPanel_softwarerev_ascii(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5),
                                                         uchar(6), uchar(7), uchar(8));
        return true;
    }
    if (name == "toTabReadParamUpdate") {
        t->toTabReadParamUpdate(double(1), double(2), double(3), uchar(4), uchar(5), uchar(6), uchar(7),
                                uchar(8), uchar(9), uchar(10), uchar(11));
        return true;
    }
    if (name == "toTabReadParamLeftEJXUpdate") {
        t->toTabReadParamLeftEJXUpdate(uchar(1), float(2), float(3), float(4), uchar(5), uchar(6), float(7),
                                       float(8), float(9), float(10));
        return true;
    }
    if (name == "toTabReadParamRightPikUpdate") {
        t->toTabReadParamRightPikUpdate(float(1), float(2), float(3), float(4), float(5), float(6), float(7));
        return true;
    }
    if (name == "toTabReadParamRightUpdate") {
        // Thirty-five samples, with the doubles at 4 to 6 and 9 and the ushort at 27, matching the
        // positions in Page12::ReadParamRightUpdate.
        t->toTabReadParamRightUpdate(uchar(1), uchar(2), uchar(3), double(4), double(5), double(6), uchar(7),
                                     uchar(8), double(9), uchar(10), uchar(11), float(12), uchar(13),
                                     uchar(14), float(15), float(16), uchar(17), uchar(18), float(19),
                                     float(20), float(21), float(22), float(23), float(24), float(25),
                                     float(26), ushort(27), uchar(28), uchar(29), uchar(30), uchar(31),
                                     uchar(32), uchar(33), uchar(34), uchar(35));
        return true;
    }
    if (name == "toTabReadParamRight_Samson373X_3_Update") {
        t->toTabReadParamRight_Samson373X_3_Update(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5),
                                                   uchar(6));
        return true;
    }
    if (name == "toTabReadParamRightUpdateEJX") {
        t->toTabReadParamRightUpdateEJX(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), uchar(7),
                                        uchar(8), uchar(9), uchar(10), uchar(11), uchar(12), uchar(13),
                                        uchar(14), uchar(15), uchar(16), uchar(17), uchar(18), uchar(19),
                                        uchar(20), uchar(21), uchar(22), uchar(23), uchar(24));
        return true;
    }
    if (name == "toTabReadSensorUpdate") {
        t->toTabReadSensorUpdate(uchar(1), uchar(2), float(3), float(4), float(5), float(6), float(7),
                                 float(8), float(9), float(10), float(11), float(12), float(13), uchar(14),
                                 float(15), float(16), float(17), float(18));
        return true;
    }
    if (name == "toTabReadSensorUpdate_Cor") {
        t->toTabReadSensorUpdate_Cor(uchar(1), uchar(2), uchar(3), float(4), float(5), float(6), float(7),
                                     float(8), float(9), float(10), float(11), float(12), float(13),
                                     float(14), float(15), float(16), float(17), float(18), float(19));
        return true;
    }
    if (name == "toTabTrim2points0stageSensorUpdate") {
        t->toTabTrim2points0stageSensorUpdate(uchar(1), uchar(2), float(3), float(4), float(5), float(6),
                                              float(7), float(8));
        return true;
    }
    if (name == "toTabBreak2points0stageSensorUpdate") {
        // The same eighteen samples as for toTabReadSensorUpdate. A page that receives the wrong
        // one of these would log equal arguments, so a test should clear the log between the
        // calls.
        t->toTabBreak2points0stageSensorUpdate(uchar(1), uchar(2), float(3), float(4), float(5), float(6),
                                               float(7), float(8), float(9), float(10), float(11), float(12),
                                               float(13), uchar(14), float(15), float(16), float(17),
                                               float(18));
        return true;
    }
    if (name == "toTabTrim2points1stageSensorUpdate") {
        t->toTabTrim2points1stageSensorUpdate(uchar(1), uchar(2), float(3), float(4), float(5), float(6),
                                              float(7), float(8));
        return true;
    }
    if (name == "toTabTrim2pointsMeasureValueUpdate") {
        t->toTabTrim2pointsMeasureValueUpdate(uchar(1), uchar(2), float(3));
        return true;
    }
    if (name == "toTabAdjustZeroActSensorUpdate") {
        t->toTabAdjustZeroActSensorUpdate(uchar(1), uchar(2), float(3));
        return true;
    }
    if (name == "toTabEndAdjustZeroActSensorUpdate") {
        t->toTabEndAdjustZeroActSensorUpdate(uchar(1), uchar(2), float(3), float(4), float(5), float(6),
                                             float(7), float(8), float(9), float(10), float(11), float(12),
                                             float(13), uchar(14), float(15), float(16), float(17),
                                             float(18));
        return true;
    }
    if (name == "toTabAdjustdiapActSensorUpdate") {
        t->toTabAdjustdiapActSensorUpdate(uchar(1), uchar(2), float(3));
        return true;
    }
    if (name == "toTabAdjustActCursorWait") {
        // This slot and the Arrow one take the same two samples; to tell their effects apart, a
        // test needs to call them separately.
        t->toTabAdjustActCursorWait(uchar(1), uchar(2));
        return true;
    }
    if (name == "toTabAdjustActCursorArrow") {
        t->toTabAdjustActCursorArrow(uchar(1), uchar(2));
        return true;
    }
    if (name == "toTab4maCurrentUpdate") {
        t->toTab4maCurrentUpdate(double(1));
        return true;
    }
    if (name == "toTab4maCurrentUpdateEnd") {
        t->toTab4maCurrentUpdateEnd();
        return true;
    }
    if (name == "toTab20maCurrentUpdate") {
        t->toTab20maCurrentUpdate(double(1));
        return true;
    }
    if (name == "toTab20maCurrentUpdateEnd") {
        t->toTab20maCurrentUpdateEnd();
        return true;
    }
    if (name == "toTabSetCurrentConf") {
        // The highest sample is 51, well below the 255 a uchar can hold, so the counting scheme
        // does not wrap round even for the longest list.
        t->toTabSetCurrentConf(
            uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), float(6), float(7), float(8), float(9),
            float(10), uchar(11), uchar(12), uchar(13), uchar(14), uchar(15), float(16), float(17), float(18),
            float(19), uchar(20), uchar(21), float(22), float(23), uchar(24), float(25), float(26), float(27),
            uchar(28), uchar(29), uchar(30), float(31), float(32), float(33), uchar(34), uchar(35), uchar(36),
            uchar(37), uchar(38), float(39), float(40), uchar(41), uchar(42), uchar(43), uchar(44), uchar(45),
            uchar(46), float(47), float(48), uchar(49), uchar(50), uchar(51));
        return true;
    }
    if (name == "toInfoTagUpdateRightPanel") {
        // Starts with an int, then six uchars. The count still begins at 1 with the int, so the
        // first uchar is 2.
        t->toInfoTagUpdateRightPanel(int(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), uchar(7));
        return true;
    }
    if (name == "toInfoDescriptorUpdateRightPanel") {
        t->toInfoDescriptorUpdateRightPanel(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6),
                                            uchar(7), uchar(8), uchar(9), uchar(10), uchar(11), uchar(12));
        return true;
    }
    if (name == "toInfoDateUpdateRightPanel") {
        t->toInfoDateUpdateRightPanel(uchar(1), uchar(2), uchar(3));
        return true;
    }
    if (name == "toInfoNoteUpdateRightPanel") {
        // Twenty-four single codes go in here, while the text setters of Page11 take one QString
        // each. Samples 1 to 24 are control codes and not printable letters, so they suit a check
        // of order better than one of readable text.
        t->toInfoNoteUpdateRightPanel(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), uchar(7),
                                      uchar(8), uchar(9), uchar(10), uchar(11), uchar(12), uchar(13),
                                      uchar(14), uchar(15), uchar(16), uchar(17), uchar(18), uchar(19),
                                      uchar(20), uchar(21), uchar(22), uchar(23), uchar(24));
        return true;
    }
    if (name == "toInfoPreambleUpdateRightPanel") {
        t->toInfoPreambleUpdateRightPanel(uchar(1), uchar(2));
        return true;
    }
    if (name == "toInfoLongTagUpdateRightPanel") {
        // Thirty-two uchars, 1 to 32, the longest list of one single type here. Only the last, 32,
        // is the code of a space; those before it are control codes in ASCII.
        t->toInfoLongTagUpdateRightPanel(
            uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), uchar(7), uchar(8), uchar(9),
            uchar(10), uchar(11), uchar(12), uchar(13), uchar(14), uchar(15), uchar(16), uchar(17), uchar(18),
            uchar(19), uchar(20), uchar(21), uchar(22), uchar(23), uchar(24), uchar(25), uchar(26), uchar(27),
            uchar(28), uchar(29), uchar(30), uchar(31), uchar(32));
        return true;
    }
    if (name == "toSendAnyTagUpdate") {
        t->toSendAnyTagUpdate(QByteArray::number(1));
        return true;
    }
    if (name == "toTabRead_values_and_statuses_Update") {
        t->toTabRead_values_and_statuses_Update();
        return true;
    }
    if (name == "toTabRead_PV_Iout_Update") {
        t->toTabRead_PV_Iout_Update(float(1), float(2));
        return true;
    }
    // No slot was called. Checking for false separates a name missing from this chain from a slot
    // that ran without a visible effect.
    return false;
}

// The texts of the arguments 1, 2, 3, ... the result slot of that name passes on.
inline QStringList resultArgs(const QByteArray &name)
{
    // The empty braces become an empty QStringList: a slot without parameters has nothing to
    // compare. The samples are repeated here and not shared with callResult, so both functions
    // must stay in step name by name.
    if (name == "onSearchButtonPressed")
        return {};
    // Gives "1", "2": the int goes through the numeric form and the digit bytes through Latin-1,
    // with the same result as a page logging the same two values.
    if (name == "toTabInsertDevAdr")
        return texts(int(1), QByteArray::number(2));
    if (name == "toTabClearHashDev")
        return {};
    if (name == "toTabInsertTekAdr")
        return texts(int(1));
    if (name == "toTabSearchUpdateRightPanel")
        return texts(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), uchar(7), uchar(8), uchar(9),
                     uchar(10), float(11));
    // The text for float(7) is "7" without a decimal point, because the number format drops
    // trailing zeros. The list therefore reads "1" to "31" with no sign of the different type.
    if (name == "toTabSearchUpdateRightPanel_ascii")
        return texts(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), float(7), uchar(8), uchar(9),
                     uchar(10), uchar(11), uchar(12), uchar(13), uchar(14), uchar(15), uchar(16), uchar(17),
                     uchar(18), uchar(19), uchar(20), uchar(21), uchar(22), uchar(23), uchar(24), uchar(25),
                     uchar(26), uchar(27), uchar(28), uchar(29), uchar(30), uchar(31));
    if (name == "toTabSearchUpdateRightPanel_softwarerev_ascii")
        return texts(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), uchar(7), uchar(8));
    if (name == "toTabReadParamUpdate")
        return texts(double(1), double(2), double(3), uchar(4), uchar(5), uchar(6), uchar(7), uchar(8),
                     uchar(9), uchar(10), uchar(11));
    if (name == "toTabReadParamLeftEJXUpdate")
        return texts(uchar(1), float(2), float(3), float(4), uchar(5), uchar(6), float(7), float(8), float(9),
                     float(10));
    if (name == "toTabReadParamRightPikUpdate")
        return texts(float(1), float(2), float(3), float(4), float(5), float(6), float(7));
    if (name == "toTabReadParamRightUpdate")
        return texts(uchar(1), uchar(2), uchar(3), double(4), double(5), double(6), uchar(7), uchar(8),
                     double(9), uchar(10), uchar(11), float(12), uchar(13), uchar(14), float(15), float(16),
                     uchar(17), uchar(18), float(19), float(20), float(21), float(22), float(23), float(24),
                     float(25), float(26), ushort(27), uchar(28), uchar(29), uchar(30), uchar(31), uchar(32),
                     uchar(33), uchar(34), uchar(35));
    // Six uchars, giving "1" to "6". The ushort parameter of the page's update produces the same
    // text for the third value, so the lists still compare equal.
    if (name == "toTabReadParamRight_Samson373X_3_Update")
        return texts(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6));
    if (name == "toTabReadParamRightUpdateEJX")
        return texts(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), uchar(7), uchar(8), uchar(9),
                     uchar(10), uchar(11), uchar(12), uchar(13), uchar(14), uchar(15), uchar(16), uchar(17),
                     uchar(18), uchar(19), uchar(20), uchar(21), uchar(22), uchar(23), uchar(24));
    if (name == "toTabReadSensorUpdate")
        return texts(uchar(1), uchar(2), float(3), float(4), float(5), float(6), float(7), float(8), float(9),
                     float(10), float(11), float(12), float(13), uchar(14), float(15), float(16), float(17),
                     float(18));
    if (name == "toTabReadSensorUpdate_Cor")
        return texts(uchar(1), uchar(2), uchar(3), float(4), float(5), float(6), float(7), float(8), float(9),
                     float(10), float(11), float(12), float(13), float(14), float(15), float(16), float(17),
                     float(18), float(19));
    if (name == "toTabTrim2points0stageSensorUpdate")
        return texts(uchar(1), uchar(2), float(3), float(4), float(5), float(6), float(7), float(8));
    // Equal to the list for toTabReadSensorUpdate, eighteen texts from "1" to "18".
    if (name == "toTabBreak2points0stageSensorUpdate")
        return texts(uchar(1), uchar(2), float(3), float(4), float(5), float(6), float(7), float(8), float(9),
                     float(10), float(11), float(12), float(13), uchar(14), float(15), float(16), float(17),
                     float(18));
    if (name == "toTabTrim2points1stageSensorUpdate")
        return texts(uchar(1), uchar(2), float(3), float(4), float(5), float(6), float(7), float(8));
    if (name == "toTabTrim2pointsMeasureValueUpdate")
        return texts(uchar(1), uchar(2), float(3));
    if (name == "toTabReadSensorUpdate")
        return texts(uchar(1), uchar(2), float(3), float(4), float(5), float(6), float(7), float(8), float(9),
                     float(10), float(11), float(12), float(13), uchar(14), float(15), float(16), float(17),
                     float(18));
    if (name == "toTabAdjustZeroActSensorUpdate")
        return texts(uchar(1), uchar(2), float(3));
    if (name == "toTabEndAdjustZeroActSensorUpdate")
        return texts(uchar(1), uchar(2), float(3), float(4), float(5), float(6), float(7), float(8), float(9),
                     float(10), float(11), float(12), float(13), uchar(14), float(15), float(16), float(17),
                     float(18));
    if (name == "toTabAdjustdiapActSensorUpdate")
        return texts(uchar(1), uchar(2), float(3));
    if (name == "toTabAdjustActCursorWait")
        return texts(uchar(1), uchar(2));
    if (name == "toTabAdjustActCursorArrow")
        return texts(uchar(1), uchar(2));
    if (name == "toTab4maCurrentUpdate")
        return texts(double(1));
    if (name == "toTab4maCurrentUpdateEnd")
        return {};
    if (name == "toTab20maCurrentUpdate")
        return texts(double(1));
    if (name == "toTab20maCurrentUpdateEnd")
        return {};
    // Fifty-one texts in the order of Page13::SetCurrentConf. The casts do not influence the
    // result, since whole numbers of any of these types print alike, but they allow a direct
    // comparison with callResult.
    if (name == "toTabSetCurrentConf")
        return texts(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), float(6), float(7), float(8), float(9),
                     float(10), uchar(11), uchar(12), uchar(13), uchar(14), uchar(15), float(16), float(17),
                     float(18), float(19), uchar(20), uchar(21), float(22), float(23), uchar(24), float(25),
                     float(26), float(27), uchar(28), uchar(29), uchar(30), float(31), float(32), float(33),
                     uchar(34), uchar(35), uchar(36), uchar(37), uchar(38), float(39), float(40), uchar(41),
                     uchar(42), uchar(43), uchar(44), uchar(45), uchar(46), float(47), float(48), uchar(49),
                     uchar(50), uchar(51));
    // Describes the seven numbers that go into the slot. A setTag entry holds one text, so this
    // list is no direct expectation for it.
    if (name == "toInfoTagUpdateRightPanel")
        return texts(int(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), uchar(7));
    if (name == "toInfoDescriptorUpdateRightPanel")
        return texts(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), uchar(7), uchar(8), uchar(9),
                     uchar(10), uchar(11), uchar(12));
    if (name == "toInfoDateUpdateRightPanel")
        return texts(uchar(1), uchar(2), uchar(3));
    if (name == "toInfoNoteUpdateRightPanel")
        return texts(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), uchar(7), uchar(8), uchar(9),
                     uchar(10), uchar(11), uchar(12), uchar(13), uchar(14), uchar(15), uchar(16), uchar(17),
                     uchar(18), uchar(19), uchar(20), uchar(21), uchar(22), uchar(23), uchar(24));
    if (name == "toInfoPreambleUpdateRightPanel")
        return texts(uchar(1), uchar(2));
    if (name == "toInfoLongTagUpdateRightPanel")
        return texts(uchar(1), uchar(2), uchar(3), uchar(4), uchar(5), uchar(6), uchar(7), uchar(8), uchar(9),
                     uchar(10), uchar(11), uchar(12), uchar(13), uchar(14), uchar(15), uchar(16), uchar(17),
                     uchar(18), uchar(19), uchar(20), uchar(21), uchar(22), uchar(23), uchar(24), uchar(25),
                     uchar(26), uchar(27), uchar(28), uchar(29), uchar(30), uchar(31), uchar(32));
    // One byte array, hence one text, "1", in the same form that Page15 logs.
    if (name == "toSendAnyTagUpdate")
        return texts(QByteArray::number(1));
    if (name == "toTabRead_values_and_statuses_Update")
        return {};
    if (name == "toTabRead_PV_Iout_Update")
        return texts(float(1), float(2));
    // An unknown name gives the same empty list as a slot without parameters. The result of
    // callResult is what tells the two cases apart.
    return {};
}

// One request path by name: which page emits it, and the relay signal and engine slot that go with
// it. The pointers refer to string literals, which live as long as the program, so rows can be
// copied freely and nothing has to be released.
struct RequestRow {
    // Part of the key together with pageSignal, because pages 12 and 16 both have the signals that
    // set and clear flag_values_and_statuses.
    int page;
    // Must be spelt exactly as in the fire method of the page with this id, as that is how a row
    // is turned into an emitted signal.
    const char *pageSignal;
    const char *relaySignal;
    // Not unique: pages 11, 13 and 14 all lead to RepollAction, while page 12 has RepollAction2. A
    // test that counts calls of a slot must therefore reset between rows.
    const char *engineSlot;
};
// Builds a new list on every call, so a caller may change its copy without affecting others. There
// are 49 rows, and each pageSignal has its branch in fire on the page of that id; a new request
// needs the signal, the branch and a row here.
inline QList<RequestRow> requestRows()
{
    // Rows are grouped by page id from 10 to 16. As an example of reading one, {14,
    // "SgnBtnServBlock", ...} means: Page14::fire("SgnBtnServBlock") emits ushort(1), and the
    // names to watch are onServBlockPressedSgn on the relay and SetServBlockAction on the engine.
    return {
        {10, "signalSearchStateUpdate", "onPuskStopPressedSgn", "PuskStopSearchLockAction"},
        {10, "signalSelectDevice", "onDblClickTabSgn", "onRePollDevAction"},
        {10, "signalWriteAddress", "onZaPressedSgn", "ZaAction"},
        {11, "sgnReadBtn", "onReadPressedSgn", "RepollAction"},
        {11, "sgnWriteBtn", "onWritePressedSgn", "WriteAction"},
        {12, "SgnReadBtnParam", "onReadParamPressedSgn", "RepollAction2"},
        {12, "SgnWriteBtnParam", "onWriteParamPressedSgn", "WriteParamAction"},
        {12, "SgnWriteBtnParam_dav20h", "onWriteParamPressedSgn_dav20h", "WriteParamAction_dav20h"},
        {12, "SgnBtnSetProtect", "onSetProtectSgn", "SetProtectAction"},
        {12, "SgnBtnSetPassword", "onSetPasswordSgn", "SetPasswordAction"},
        {12, "SgnBtnSbrosDevice", "onSbrosDeviceSgn", "SbrosDeviceAction"},
        {12, "SgnBtnRecoveryDevice", "onRecoveryDeviceSgn", "RecoveryDeviceAction"},
        {12, "SgnBtnSimulPVDevice", "onSimulPVDeviceSgn", "SimulPVDeviceAction"},
        {12, "SgnBtnCalibrLineDevice", "onCalibrLineDeviceSgn", "CalibrLineDeviceAction"},
        {12, "SgnBtnSimulStatusDevice", "onSimulStatusDeviceSgn", "SimulStatusDeviceAction"},
        {12, "SgnBtnTestIndDevice", "onTestIndDeviceSgn", "TestIndDeviceAction"},
        {12, "SgnSbrosPikBtn", "onSbrosPikPressedSgn", "SbrosPikAction"},
        {12, "SgnSet_flag_values_and_statuses", "onTabHandlerSgnonSet_flag_values_and_statuses",
         "Set_flag_values_and_statuses_Action"},
        {12, "SgnClear_flag_values_and_statuses", "onTabHandlerSgnonClear_flag_values_and_statuses",
         "Clear_flag_values_and_statuses_Action"},
        {12, "SgnBtnActtoInputDevice", "onBtnActtoInputDeviceSgn", "ActtoInputDeviceAction"},
        {12, "SgnBtnSetModePositioner", "onBtnSetModePositionerSgn", "SetModePositionerAction"},
        {13, "SgnReadBtnCurent", "onReadCurentPressedSgn", "RepollAction"},
        {13, "SgnBtnAdjust4maClicked", "onBtnAdjust4maPressedSgn", "onBtnAdjust4maCurrentAction"},
        {13, "SgnBtnBreak4maClicked", "onBtnBreak4maPressedSgn", "onBtnBreak4maCurrentAction"},
        {13, "SgnBtnAdjust20maClicked", "onBtnAdjust20maPressedSgn", "onBtnAdjust20maCurrentAction"},
        {13, "SgnBtnBreak20maClicked", "onBtnBreak20maPressedSgn", "onBtnBreak20maCurrentAction"},
        {13, "SgnBtnFixCurentClicked", "onBtnFixCurentPressedSgn", "onBtnFixCurrentAction"},
        {13, "SgnBtnSetNamurClicked", "onBtnSetNamurPressedSgn", "onBtnSetNamurAction"},
        {13, "SgnSet_flag_OutCurrent_View", "onTabHandlerSgnonSet_flag_OutCurrent_View",
         "Set_flag_OutCurrent_View_Action"},
        {13, "SgnClear_flag_OutCurrent_View", "onTabHandlerSgnonClear_flag_OutCurrent_View",
         "Clear_flag_OutCurrent_View_Action"},
        {13, "SgnWriteBtnCurent", "onWriteCurentPressedSgn", "WriteCurentAction"},
        {13, "SgnTestRelayBtnCurent", "onTestRelayCurrentPressetSgn", "TestRelayAction"},
        {13, "SgnBtnClearTrimCurentClicked", "onClearTrimCurentPressedSgn", "onBtnClearTrimCurentAction"},
        {14, "SgnReadBtnSensor", "onReadSensorPressedSgn", "RepollAction"},
        {14, "SgnSetZeroBtnSensor", "onSetZeroSensorPressedSgn", "SetZeroSensorAction"},
        {14, "SgnBtnAdjust2pointsClicked", "onBtnAdjust2pointsPressedSgn", "onBtnAdjust2pointsSensorAction"},
        {14, "SgnBtnBreak2pointsClicked", "onBtnBreak2pointsPressedSgn", "onBtnBreak2pointsSensorAction"},
        {14, "SgnBtnSbros2pointsClicked", "onBtnSbros2pointsPressedSgn", "onBtnSbros2pointsSensorAction"},
        {14, "SgnBtnAdjustZeroClicked", "onBtnAdjustZeroPressedSgn", "onBtnAdjustZeroSensorAction"},
        {14, "SgnBtnAdjustdiapClicked", "onBtnAdjustdiapPressedSgn", "onBtnAdjustdiapSensorAction"},
        {14, "SgnWriteBtnSensor", "onWriteSensorPressedSgn", "WriteSensorAction"},
        {14, "SgnBtnEmulSendClicked", "onBtnSendEmulPressedSgn", "onBtnSendEmulSensorAction"},
        {14, "SgnBtnSetServPsw", "onSetServPswPressedSgn", "SetSetServPswAction"},
        {14, "SgnBtnServBlock", "onServBlockPressedSgn", "SetServBlockAction"},
        {14, "SgnBtnRestoreCalibrClicked", "onBtnRestoreCalibrPressedSgn", "onBtnRestoreCalibrSensorAction"},
        {15, "SgnBtnSendAnyClicked", "onTabHandlerSgnSendAny", "SendAnyCommandAction"},
        {16, "SgnSet_flag_values_and_statuses", "onTabHandlerSgnonSet_flag_values_and_statuses",
         "Set_flag_values_and_statuses_Action"},
        {16, "SgnClear_flag_values_and_statuses", "onTabHandlerSgnonClear_flag_values_and_statuses",
         "Clear_flag_values_and_statuses_Action"},
        {16, "SgnBtnSbrosConfigCount", "onTabHandlerSgnSbrosConfigCount", "Sbros_Config_Count_Action"},
    };
}

} // namespace RelayFixture

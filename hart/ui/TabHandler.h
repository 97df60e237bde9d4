/*
 * Creates and tracks the pages, and carries calls both ways between them and an engine object,
 * joining the hops by method names kept as text in two tables. A request runs from page signal to
 * relay slot to relay signal to engine slot; a result runs from engine signal to relay slot and on
 * to a page looked up by id. create() has to come before instance() can serve anyone, and pages
 * and engine can be connected only once the handler exists. The lists of pages and the names of
 * the found devices are the state that outlives a single call.
 */
#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The registry of the configurator's pages and the relay between them and the HART
// engine: pages emit requests, the relay passes them to the engine; the engine's
// results come back here and go to the page of the right id.
namespace NavuHart {

// This class and Tab are only declared here, since the header uses them through pointers alone. A
// source file that calls their methods or converts between Tab and a derived page needs their full
// definitions.
class IdentityUpdates;
class Tab;

// A plain pair with no destructor of its own, so deleting an entry leaves its page alive and
// deleting the page leaves the pointer here dangling. Whoever removes one has to deal with the
// other.
struct PageEntry {
    int pageId;
    Tab *page;
};

// Hops of the relay, by name: a page's request signal, the relay slot it reaches,
// the relay signal that slot emits and the engine slot behind it.
struct RelayRequest {
    // Selects the page whose signal this row describes. One page takes as many rows as it has
    // request signals, so the id is not a unique key of the table.
    int pageId;
    // The hop names are text, so the compiler does not notice when a method is renamed or its
    // parameters change. The mismatch shows only at run time, in the lists that connectPage() and
    // connectEngine() return.
    const char *pageSignal;
    const char *relaySlot;
    // Qt keeps duplicate connections and calls the slot once for each. If two pages share a relay
    // slot and both rows named the relay signal, connecting row by row would run the engine slot
    // twice for one press; with null in the second row it runs once. Test for null before using
    // this as a string.
    const char *relaySignal; // null where the relay slot is shared with another page
    const char *engineSlot;
};
// An engine result signal and the relay slot it reaches.
struct RelayResult {
    // A result has one hop fewer than a request: the relay slot is the last name in the row,
    // because from there the page is reached by id and not by a connection.
    const char *engineSignal;
    const char *relaySlot;
};

// Moc has to process this class, because its slots and signals are found by name at run time. A
// method moved out of the slots or signals sections still compiles but can no longer be found by
// its text.
class TabHandler : public QObject {
    Q_OBJECT
public:
    using PageFactory = std::function<Tab *(QWidget *parent)>;

    // The constructor is private, so outside code gets a handler through here. Nothing is
    // returned; callers fetch the object with instance() afterwards.
    static void create(QObject *parent);
    // The handler is a QObject built with a parent, and Qt deletes children together with their
    // parent. Do not keep this pointer longer than that parent lives.
    static TabHandler *instance();
    ~TabHandler() override;

    // The program registers the page class of each id; an id without one gets a
    // plain page with its title.
    static void setPageFactory(int id, PageFactory factory);

    // Returns the entry by pointer, the same type that both page lists hold, whereas createPage()
    // hands out only the page itself.
    PageEntry *createPageEntry(int id);
    Tab *createPage(int id);
    void openPage(int id);
    // Takes no id, so the choice of page rests on what the handler has recorded from earlier
    // calls.
    void showTopPage();
    void setExitOnBack(bool on) { m_exitOnBack = on; }
    bool exitOnBack() const { return m_exitOnBack; }
    void disableDevicePages();
    // The first registered page of that id, or null.
    Tab *page(int id) const;
    // The reference follows the live list, so creating a page while iterating over it can
    // invalidate the iterators; copy the list first if the loop may add pages. The const covers
    // the list only: the entries behind the pointers can still be changed.
    const QList<PageEntry *> &pages() const { return m_pages; }
    // Returned by value, so the caller may open or close pages while walking the result.
    QList<int> openPageIds() const;

    // Found devices by polling address, and the name of the one last reported.
    const QMap<int, QString> &deviceNames() const { return m_deviceNames; }
    // A string separate from the map, so changing or removing a map entry does not by itself
    // change this name. Code that renames or clears devices has to consider both.
    const QString &currentDeviceName() const { return m_currentDeviceName; }
    // A device written to a new polling address keeps its name there.
    void moveDeviceName(int from, int to);

    // The argument is an 8-bit page type, while page ids elsewhere are int. An id above 255 would
    // be narrowed silently: 300 would arrive as 300 - 256 = 44 and select by the wrong number.
    static QIcon *pageIcon(uchar pageType);
    static QColor *pageColor(uchar pageType);

    // Static, so both tables can be read without a handler, for example to check the names against
    // a page class. A new request needs a row here as well as its slot and signal.
    static const QList<RelayRequest> &requestTable();
    static const QList<RelayResult> &resultTable();
    // Connects the page's request signals to the relay; returns the signals the page
    // lacks.
    QStringList connectPage(int id, Tab *page);
    // Connects the relay with the engine both ways; returns the hops the engine
    // lacks (its slots and signals land one by one).
    QStringList connectEngine(QObject *engine);

signals:
    void onPuskStopPressedSgn();
    // The bool is added inside the relay: the matching slot takes only the int, so no page
    // supplies the second value.
    void onDblClickTabSgn(int a0, bool a1);
    void onZaPressedSgn(uchar a0);
    void onReadPressedSgn();
    // The five write requests with long value lists, this one included, end in the same quint64
    // named edited. Keep it last and of the same type at each hop, because Qt matches a signal to
    // a slot by the order and types of the parameters.
    void onWritePressedSgn(const QByteArray &a0, uchar a1, uchar a2, uchar a3, const QByteArray &a4,
                           const QByteArray &a5, const QString &a6, uchar a7, quint64 edited);
    void onReadParamPressedSgn(uchar a0);
    // 48 values, a0 to a47, come before edited, and many neighbours share a type. Swapping two
    // floats compiles and connects without complaint but sends each value in the other's place, so
    // change the order in the page, slot, signal and engine together.
    void onWriteParamPressedSgn(float a0, float a1, float a2, uchar a3, uchar a4, float a5, uchar a6,
                                uchar a7, float a8, float a9, float a10, float a11, uchar a12, uchar a13,
                                float a14, uchar a15, float a16, float a17, float a18, float a19, float a20,
                                float a21, float a22, uchar a23, uchar a24, uchar a25, uchar a26, uchar a27,
                                uchar a28, uchar a29, uchar a30, float a31, float a32, float a33, float a34,
                                float a35, float a36, float a37, float a38, float a39, uchar a40, float a41,
                                float a42, uchar a43, uchar a44, float a45, uchar a46, uchar a47,
                                quint64 edited);
    // Has its own name instead of being an overload, and 17 values instead of 48. The positions
    // differ too: a0 is a uchar here and a float in the general request, so an index from one list
    // means nothing in the other.
    void onWriteParamPressedSgn_dav20h(uchar a0, uchar a1, float a2, float a3, uchar a4, uchar a5, uchar a6,
                                       uchar a7, float a8, uchar a9, float a10, float a11, float a12,
                                       float a13, float a14, float a15, float a16, quint64 edited);
    void onSetProtectSgn(ushort a0, bool a1);
    void onSetPasswordSgn(ushort a0, ushort a1);
    void onSbrosDeviceSgn();
    void onRecoveryDeviceSgn(ushort a0);
    void onSimulPVDeviceSgn(float a0, uchar a1);
    void onCalibrLineDeviceSgn(int a0);
    void onSimulStatusDeviceSgn(uchar a0, uchar a1);
    void onTestIndDeviceSgn(uchar a0);
    void onSbrosPikPressedSgn(ushort a0);
    void onTabHandlerSgnonSet_flag_values_and_statuses();
    void onTabHandlerSgnonClear_flag_values_and_statuses();
    void onBtnActtoInputDeviceSgn(uchar a0);
    void onBtnSetModePositionerSgn(uchar a0);
    void onReadCurentPressedSgn();
    void onBtnAdjust4maPressedSgn(float a0);
    void onBtnBreak4maPressedSgn();
    void onBtnAdjust20maPressedSgn(float a0);
    void onBtnBreak20maPressedSgn();
    void onBtnFixCurentPressedSgn(float a0);
    void onBtnSetNamurPressedSgn();
    void onTabHandlerSgnonSet_flag_OutCurrent_View();
    void onTabHandlerSgnonClear_flag_OutCurrent_View();
    void onWriteCurentPressedSgn(float a0, float a1, float a2, float a3, uchar a4, float a5, uchar a6,
                                 uchar a7, uchar a8, uchar a9, uchar a10, uchar a11, float a12, float a13,
                                 float a14, float a15, uchar a16, uchar a17, uchar a18, uchar a19, float a20,
                                 float a21, float a22, uchar a23, float a24, float a25, uchar a26, uchar a27,
                                 uchar a28, uchar a29, uchar a30, uchar a31, float a32, float a33, uchar a34,
                                 uchar a35, quint64 edited);
    void onTestRelayCurrentPressetSgn(uchar a0);
    void onClearTrimCurentPressedSgn();
    void onReadSensorPressedSgn();
    void onSetZeroSensorPressedSgn();
    void onBtnAdjust2pointsPressedSgn(float a0, float a1);
    void onBtnBreak2pointsPressedSgn();
    void onBtnSbros2pointsPressedSgn(uchar a0);
    void onBtnAdjustZeroPressedSgn(float a0);
    void onBtnAdjustdiapPressedSgn(float a0);
    // a3, a4, a24 and a25 are double among floats. A hop declared with float there would not match
    // by type, and converting would lose digits: 16777217 held as a float becomes 16777216.
    void onWriteSensorPressedSgn(float a0, float a1, float a2, double a3, double a4, ushort a5, uchar a6,
                                 uchar a7, float a8, float a9, float a10, float a11, float a12, float a13,
                                 float a14, float a15, float a16, float a17, float a18, float a19, float a20,
                                 float a21, float a22, float a23, double a24, double a25, quint64 edited);
    void onBtnSendEmulPressedSgn(uchar a0, float a1);
    void onSetServPswPressedSgn(ushort a0, ushort a1);
    void onServBlockPressedSgn(ushort a0);
    void onBtnRestoreCalibrPressedSgn();
    void onTabHandlerSgnSendAny(const QString &a0);
    void onTabHandlerSgnSbrosConfigCount();
    void signalOpenMenu(int pageId);
    void onBackButtonPressedSgn();

public slots:
    // This slot and the two after it receive no page id, so they have to act on the handler's own
    // state and not on the sender's arguments.
    void onSearchButtonPressed();
    void onMenuButtonPressed();
    void onBackButtonPressed();
    void onPuskStopPressedSlt();
    void onDblClickTabSlt(int a0);
    void onZaPressedSlt(uchar a0);
    void onReadPressedSlt();
    void onWritePressedSlt(const QByteArray &a0, uchar a1, uchar a2, uchar a3, const QByteArray &a4,
                           const QByteArray &a5, const QString &a6, uchar a7, quint64 edited);
    void onReadParamPressedSlt(uchar a0);
    void onWriteParamPressedSlt(float a0, float a1, float a2, uchar a3, uchar a4, float a5, uchar a6,
                                uchar a7, float a8, float a9, float a10, float a11, uchar a12, uchar a13,
                                float a14, uchar a15, float a16, float a17, float a18, float a19, float a20,
                                float a21, float a22, uchar a23, uchar a24, uchar a25, uchar a26, uchar a27,
                                uchar a28, uchar a29, uchar a30, float a31, float a32, float a33, float a34,
                                float a35, float a36, float a37, float a38, float a39, uchar a40, float a41,
                                float a42, uchar a43, uchar a44, float a45, uchar a46, uchar a47,
                                quint64 edited);
    void onWriteParamPressedSlt_dav20h(uchar a0, uchar a1, float a2, float a3, uchar a4, uchar a5, uchar a6,
                                       uchar a7, float a8, uchar a9, float a10, float a11, float a12,
                                       float a13, float a14, float a15, float a16, quint64 edited);
    // The slot takes a short and the signal a ushort, so a page has to declare its signal with
    // short to match. Passing the value on converts it modulo 65536: -1 leaves as 65535.
    void onSetProtectSlt(short a0, bool a1);
    void onSetPasswordSlt(ushort a0, ushort a1);
    void onSbrosDeviceSlt();
    void onRecoveryDeviceSlt(ushort a0);
    void onSimulPVDeviceSlt(float a0, uchar a1);
    void onCalibrLineDeviceSlt(int a0);
    void onSimulStatusDeviceSlt(uchar a0, uchar a1);
    void onTestIndDeviceSlt(uchar a0);
    void onSbrosPikPressedSlt(ushort a0);
    void onSet_flag_values_and_statuses();
    void onClear_flag_values_and_statuses();
    void onBtnActtoInputDeviceSlt(uchar a0);
    void onBtnSetModePositionerSlt(uchar a0);
    void onReadCurentPressedSlt();
    void onBtnAdjust4maPressedSlt(float a0);
    void onBtnBreak4maPressedSlt();
    void onBtnAdjust20maPressedSlt(float a0);
    void onBtnBreak20maPressedSlt();
    void onBtnFixCurentPressedSlt(float a0);
    void onBtnSetNamurPressedSlt();
    void onSet_flag_OutCurrent_View();
    void onClear_flag_OutCurrent_View();
    void onWriteCurentPressedSlt(float a0, float a1, float a2, float a3, uchar a4, float a5, uchar a6,
                                 uchar a7, uchar a8, uchar a9, uchar a10, uchar a11, float a12, float a13,
                                 float a14, float a15, uchar a16, uchar a17, uchar a18, uchar a19, float a20,
                                 float a21, float a22, uchar a23, float a24, float a25, uchar a26, uchar a27,
                                 uchar a28, uchar a29, uchar a30, uchar a31, float a32, float a33, uchar a34,
                                 uchar a35, quint64 edited);
    // Slot and signal names do not follow one rule: replacing Slt by Sgn here gives a name that no
    // signal has. Look a pair up in the request table instead of deriving it.
    void onTestRelayCurentPressedSlt(uchar a0);
    void onClearTrimCurentPressedSlt();
    void onReadSensorPressedSlt();
    void onSetZeroSensorPressedSlt();
    void onBtnAdjust2pointsPressedSlt(float a0, float a1);
    void onBtnBreak2pointsPressedSlt();
    void onBtnSbros2pointsPressedSlt(uchar a0);
    void onBtnAdjustZeroPressedSlt(float a0);
    void onBtnAdjustdiapPressedSlt(float a0);
    void onWriteSensorPressedSlt(float a0, float a1, float a2, double a3, double a4, ushort a5, uchar a6,
                                 uchar a7, float a8, float a9, float a10, float a11, float a12, float a13,
                                 float a14, float a15, float a16, float a17, float a18, float a19, float a20,
                                 float a21, float a22, float a23, double a24, double a25, quint64 edited);
    void onBtnEmulSendPressedSlt(uchar a0, float a1);
    void onSetServPswSlt(ushort a0, ushort a1);
    void onServBlockSlt(ushort a0);
    void onBtnRestoreCalibrPressedSlt();
    void onBtnSendAnyClicked(const QString &a0);
    void onSbrosCongigCountSlt();
    void toTabClearHashDev();
    // The address is the key of the device name map, which holds one name per key, so two devices
    // answering at one address cannot both have an entry.
    void toTabInsertDevAdr(int address, const QByteArray &identity);
    void toTabInsertTekAdr(int address);
    void toTabSearchUpdateRightPanel(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5, uchar a6,
                                     uchar a7, uchar a8, uchar a9, float a10);
    void toTabSearchUpdateRightPanel_ascii(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5,
                                           float a6, uchar a7, uchar a8, uchar a9, uchar a10, uchar a11,
                                           uchar a12, uchar a13, uchar a14, uchar a15, uchar a16, uchar a17,
                                           uchar a18, uchar a19, uchar a20, uchar a21, uchar a22, uchar a23,
                                           uchar a24, uchar a25, uchar a26, uchar a27, uchar a28, uchar a29,
                                           uchar a30);
    void toTabSearchUpdateRightPanel_softwarerev_ascii(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4,
                                                       uchar a5, uchar a6, uchar a7);
    void toTabAdjustActCursorWait(uchar a0, uchar a1);
    void toTabAdjustActCursorArrow(uchar a0, uchar a1);
    // Six bytes are the size of HART's packed short tag: 6 x 8 = 48 bits, or eight characters of 6
    // bits. This is the only toInfo slot that brings the polling address; the others cannot tell
    // by their arguments which device they describe.
    void toInfoTagUpdateRightPanel(int address, uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5);
    // Packed like the short tag: 12 bytes are 96 bits, which give 16 characters.
    void toInfoDescriptorUpdateRightPanel(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5,
                                          uchar a6, uchar a7, uchar a8, uchar a9, uchar a10, uchar a11);
    // A uchar cannot hold a full year. HART counts it from 1900, so 124 stands for 2024.
    void toInfoDateUpdateRightPanel(uchar day, uchar month, uchar year);
    // Packed text again: 24 bytes are 192 bits, which give 32 characters.
    void toInfoNoteUpdateRightPanel(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5, uchar a6,
                                    uchar a7, uchar a8, uchar a9, uchar a10, uchar a11, uchar a12, uchar a13,
                                    uchar a14, uchar a15, uchar a16, uchar a17, uchar a18, uchar a19,
                                    uchar a20, uchar a21, uchar a22, uchar a23);
    void toInfoPreambleUpdateRightPanel(uchar preambles, uchar flags);
    // The long tag is not packed: HART gives each of its 32 characters a whole byte, so it must
    // not go through the 6-bit unpacking that the shorter texts need.
    void toInfoLongTagUpdateRightPanel(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5, uchar a6,
                                       uchar a7, uchar a8, uchar a9, uchar a10, uchar a11, uchar a12,
                                       uchar a13, uchar a14, uchar a15, uchar a16, uchar a17, uchar a18,
                                       uchar a19, uchar a20, uchar a21, uchar a22, uchar a23, uchar a24,
                                       uchar a25, uchar a26, uchar a27, uchar a28, uchar a29, uchar a30,
                                       uchar a31);
    void onOpenMenuRequest(int pageId);
    void toTabReadParamUpdate(double a0, double a1, double a2, uchar a3, uchar a4, uchar a5, uchar a6,
                              uchar a7, uchar a8, uchar a9, uchar a10);
    void toTabReadParamLeftEJXUpdate(uchar a0, float a1, float a2, float a3, uchar a4, uchar a5, float a6,
                                     float a7, float a8, float a9);
    void toTabReadParamRightPikUpdate(float a0, float a1, float a2, float a3, float a4, float a5, float a6);
    void toTabReadParamRightUpdate(uchar a0, uchar a1, uchar a2, double a3, double a4, double a5, uchar a6,
                                   uchar a7, double a8, uchar a9, uchar a10, float a11, uchar a12, uchar a13,
                                   float a14, float a15, uchar a16, uchar a17, float a18, float a19,
                                   float a20, float a21, float a22, float a23, float a24, float a25,
                                   ushort a26, uchar a27, uchar a28, uchar a29, uchar a30, uchar a31,
                                   uchar a32, uchar a33, uchar a34);
    void toTabReadParamRight_Samson373X_3_Update(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5);
    void toTabReadParamRightUpdateEJX(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5, uchar a6,
                                      uchar a7, uchar a8, uchar a9, uchar a10, uchar a11, uchar a12,
                                      uchar a13, uchar a14, uchar a15, uchar a16, uchar a17, uchar a18,
                                      uchar a19, uchar a20, uchar a21, uchar a22, uchar a23);
    void toTabReadSensorUpdate(uchar a0, uchar a1, float a2, float a3, float a4, float a5, float a6, float a7,
                               float a8, float a9, float a10, float a11, float a12, uchar a13, float a14,
                               float a15, float a16, float a17);
    void toTabReadSensorUpdate_Cor(uchar a0, uchar a1, uchar a2, float a3, float a4, float a5, float a6,
                                   float a7, float a8, float a9, float a10, float a11, float a12, float a13,
                                   float a14, float a15, float a16, float a17, float a18);
    void toTabTrim2points0stageSensorUpdate(uchar a0, uchar a1, float a2, float a3, float a4, float a5,
                                            float a6, float a7);
    void toTabBreak2points0stageSensorUpdate(uchar a0, uchar a1, float a2, float a3, float a4, float a5,
                                             float a6, float a7, float a8, float a9, float a10, float a11,
                                             float a12, uchar a13, float a14, float a15, float a16,
                                             float a17);
    void toTabTrim2points1stageSensorUpdate(uchar a0, uchar a1, float a2, float a3, float a4, float a5,
                                            float a6, float a7);
    void toTabTrim2pointsMeasureValueUpdate(uchar a0, uchar a1, float a2);
    void toTabAdjustZeroActSensorUpdate(uchar a0, uchar a1, float a2);
    // Has the same 18 parameter types as toTabReadSensorUpdate and
    // toTabBreak2points0stageSensorUpdate, while toTabReadSensorUpdate_Cor has a third leading
    // uchar that shifts the floats by one. Check which layout applies before sharing code between
    // them.
    void toTabEndAdjustZeroActSensorUpdate(uchar a0, uchar a1, float a2, float a3, float a4, float a5,
                                           float a6, float a7, float a8, float a9, float a10, float a11,
                                           float a12, uchar a13, float a14, float a15, float a16, float a17);
    void toTabAdjustdiapActSensorUpdate(uchar a0, uchar a1, float a2);
    // The result is a double although the request to adjust carries a float. Do not compare the
    // two for equality: 4.1 stored as a float and widened is about 4.0999999, not 4.1.
    void toTab4maCurrentUpdate(double a0);
    void toTab4maCurrentUpdateEnd();
    void toTab20maCurrentUpdate(double a0);
    void toTab20maCurrentUpdateEnd();
    // 51 values, a0 to a50, against 36 in the write request for the same page group, and a0 is a
    // uchar here but a float there. Values read have to be matched to values written by meaning,
    // not by index.
    void toTabSetCurrentConf(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, float a5, float a6, float a7,
                             float a8, float a9, uchar a10, uchar a11, uchar a12, uchar a13, uchar a14,
                             float a15, float a16, float a17, float a18, uchar a19, uchar a20, float a21,
                             float a22, uchar a23, float a24, float a25, float a26, uchar a27, uchar a28,
                             uchar a29, float a30, float a31, float a32, uchar a33, uchar a34, uchar a35,
                             uchar a36, uchar a37, float a38, float a39, uchar a40, uchar a41, uchar a42,
                             uchar a43, uchar a44, uchar a45, float a46, float a47, uchar a48, uchar a49,
                             uchar a50);
    // The request goes out as a QString but the answer arrives as raw bytes. It may contain zeros
    // or bytes that are not valid text, so use its size and do not treat it as a terminated
    // string.
    void toSendAnyTagUpdate(const QByteArray &a0);
    // Carries no values: it only tells that there is something to refresh, so the data must be
    // obtained from elsewhere.
    void toTabRead_values_and_statuses_Update();
    void toTabRead_PV_Iout_Update(float a0, float a1);

private:
    explicit TabHandler(QObject *parent);
    // The body is not in the header, so the template can be used only in the source file that
    // defines it. Being private, it is out of reach of other code anyway.
    template <class T> T *pageAs(int id) const;
    // Takes the change as a callable, so the lookup of the receiver stays in one place and each
    // caller supplies only the call to make on it. The callable is passed by reference; copy it if
    // it has to run after this call returns.
    void identityUpdate(const std::function<void(IdentityUpdates *)> &update);
    void applyInformation();

    QList<PageEntry *> m_pages;
    // Holds the same kind of pointer as m_pages, so one entry can stand in both lists. Take it out
    // of both before deleting it, or the other keeps a dangling pointer.
    QList<PageEntry *> m_openPages;
    // QMap keeps its keys sorted, so walking the names goes by ascending polling address whatever
    // the order in which devices were found.
    QMap<int, QString> m_deviceNames;
    QString m_currentDeviceName;
    // Off until setExitOnBack() is called, so a program that wants the back button to be able to
    // end it has to ask for that.
    bool m_exitOnBack = false;
};

} // namespace NavuHart

/*
 * Sits between the pages and the exchange engine: it makes and stacks the pages, and passes
 * requests one way and answers the other. A page's signal reaches a relay slot here, which emits
 * the handler's own signal to the engine; an engine result reaches a toTab or toInfo slot, which
 * looks the page up by id and calls its update interface. Both routes are wired by name from two
 * tables, pages as they are created and the engine through connectEngine. Pages can therefore come
 * and go without touching the engine's connections, and an answer for a page that does not exist
 * is dropped.
 */
#include "hart/ui/TabHandler.h"

#include "hart/engine/HartEncoding.h"
#include "hart/engine/HartGroupDataValuesAndStatuses.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/PageUpdates.h"
#include "hart/ui/Tab.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/UiStyle.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QPointer>

namespace NavuHart {

namespace {

// A QPointer, so instance() gives null before create() and again once the handler has been
// destroyed, for example by its parent.
QPointer<TabHandler> g_tabs;

// Built on first use and kept apart from the handler, so factories can be registered before
// create() and outlive a handler that create() replaces.
QMap<int, TabHandler::PageFactory> &factories()
{
    static QMap<int, TabHandler::PageFactory> map;
    return map;
}

// A page whose class has not been registered: its title bar and an empty body.
class BasicPage : public Tab {
public:
    // A page of this class implements none of the update interfaces, so pageAs() gives null for it
    // and the answers meant for its id change nothing on screen.
    BasicPage(const QString &title, bool rebuild, QWidget *parent) : Tab(title, parent)
    {
        setRebuildOnShow(rebuild);
    }
    void buildPage() override
    {
        createContent();
        createTitleBar(0, -1);
        Tab::buildPage();
    }
};

// Second argument of each page: whether openPage() lays it out again when it is shown once more.
// Menu, search and send-command pages keep their layout; the information, parameter, trim and
// value pages are rebuilt.
Tab *basicPage(int id, QWidget *parent)
{
    switch (id) {
    case Tab::PageMenu:
        return new BasicPage(Tab::tr("HART"), false, parent);
    case Tab::PageSearch:
        return new BasicPage(Tab::tr("HART поиск\nприборов"), false, parent);
    case Tab::PageInfo:
        return new BasicPage(Tab::tr("HART\nинформация о приборе"), true, parent);
    case Tab::PageConfiguration:
        return new BasicPage(Tab::tr("HART\nпараметры"), true, parent);
    case Tab::PageTrimCurrent:
        return new BasicPage(Tab::tr("HART\nподстройка тока"), true, parent);
    case Tab::PageTrimSensor:
        return new BasicPage(Tab::tr("HART\nподстройка сенсора"), true, parent);
    case Tab::PageAnyCommand:
        return new BasicPage(Tab::tr("HART\nпослать команду"), false, parent);
    // Reached only by PageValues: createPageEntry() lets through ids 9 to 16, and the cases above
    // take 9 to 15.
    default:
        return new BasicPage(Tab::tr("HART\nТекущие значения и статусы"), true, parent);
    }
}

// Connects two methods found by name whose argument lists match exactly.
bool connectByName(QObject *sender, const char *signalName, QObject *receiver, const char *slotName)
{
    // metaObject() is virtual, so signals declared in a page's own class are found even though the
    // caller holds a plain Tab pointer. The method lists include inherited methods.
    const QMetaObject *sm = sender->metaObject();
    const QMetaObject *rm = receiver->metaObject();
    // Tries each overload of the signal against each overload of the receiver's method and stops
    // at the first pair that connects. The receiving method need not be a slot: connectEngine()
    // also joins signal to signal this way.
    for (int i = 0; i < sm->methodCount(); ++i) {
        const QMetaMethod signal = sm->method(i);
        if (signal.methodType() != QMetaMethod::Signal || signal.name() != signalName)
            continue;
        for (int j = 0; j < rm->methodCount(); ++j) {
            const QMetaMethod slot = rm->method(j);
            // checkConnectArgs() alone also accepts a receiver that takes fewer arguments than the
            // signal carries. Without the equal count, a slot that had lost a parameter would
            // still connect and quietly drop the last values.
            if (slot.name() != slotName || slot.parameterCount() != signal.parameterCount() ||
                !QMetaObject::checkConnectArgs(signal, slot))
                continue;
            // No unique-connection flag is given, so wiring the same pair of objects twice would
            // deliver each signal twice.
            if (QObject::connect(sender, signal, receiver, slot))
                return true;
        }
    }
    // False covers both an unknown name and a name whose parameters differ; the caller cannot tell
    // the two apart.
    return false;
}

} // namespace

// Gives the update interface of a page, or null when the page does not exist or its class does not
// implement T. Callers must test the result, since pages are created only when first opened or
// asked for.
template <class T> T *TabHandler::pageAs(int id) const
{
    return dynamic_cast<T *>(page(id));
}

// Replaces the handler at once for instance(), while the former one is only deleted when control
// returns to the event loop. Pages and engine connections belong to one handler: a new one starts
// without pages and needs its own connectEngine() call.
void TabHandler::create(QObject *parent)
{
    if (g_tabs)
        g_tabs->deleteLater();
    g_tabs = new TabHandler(parent);
}

TabHandler *TabHandler::instance()
{
    return g_tabs.data();
}

TabHandler::TabHandler(QObject *parent) : QObject(parent)
{
    // Queued: the slot runs from the event loop after the emitting call has returned, not nested
    // inside the engine's work.
    connect(this, &TabHandler::signalOpenMenu, this, &TabHandler::onOpenMenuRequest, Qt::QueuedConnection);
}

// m_pages owns the entries. m_openPages holds the same pointers and owns nothing, so it must not
// be deleted from as well.
TabHandler::~TabHandler()
{
    qDeleteAll(m_pages);
}

// A later registration for the same id replaces the earlier one. Pages already created stay as
// they are; the new factory is used the next time createPageEntry() runs for that id.
void TabHandler::setPageFactory(int id, PageFactory factory)
{
    factories().insert(id, std::move(factory));
}

// Makes, wires and lays out a page, then puts it in place of an earlier page with the same id. It
// returns null for an id outside 9 to 16 or when the factory gives no page, and in both cases the
// existing page is left alone. The page is not shown here; openPage() does that.
PageEntry *TabHandler::createPageEntry(int id)
{
    if (id < Tab::PageMenu || id > Tab::PageValues)
        return nullptr;
    QWidget *parent = MainMenu::instance();
    // value() gives an empty function for an id that was never registered, which tests false and
    // leads to the basic page.
    const PageFactory factory = factories().value(id);
    Tab *page = factory ? factory(parent) : basicPage(id, parent);
    if (!page)
        return nullptr;
    // Wired before buildPage(), so a request signal raised while the page lays itself out already
    // has its receiver.
    const QStringList missing = connectPage(id, page);
    // Only pages from a factory are reported. A basic page declares no request signals, so for it
    // each row of the table would be listed as missing.
    if (factory && !missing.isEmpty())
        qWarning("Page %d lacks the request signals %s", id, qUtf8Printable(missing.join(QLatin1Char(' '))));
    // Set ahead of buildPage(), because the type decides the page's icon and colour and the layout
    // may ask for them.
    page->setPageType(uchar(id));
    page->move(UiMetrics::instance()->contentPos);
    page->buildPage();
    // Walks backwards so that takeAt() does not shift entries still to be visited. The entry
    // leaves m_openPages before it is deleted, otherwise the stack of open pages would keep a
    // dangling pointer.
    for (int i = m_pages.size() - 1; i >= 0; --i) {
        if (m_pages.at(i)->pageId == id) {
            m_openPages.removeAll(m_pages.at(i));
            delete m_pages.takeAt(i);
        }
    }
    auto *entry = new PageEntry{id, page};
    m_pages.append(entry);
    return entry;
}

// Creates the page without opening it. If a page with this id was open, it also leaves the stack
// of open pages, and openPage() is needed to bring the new one up.
Tab *TabHandler::createPage(int id)
{
    PageEntry *entry = createPageEntry(id);
    return entry ? entry->page : nullptr;
}

// Null when no page with that id has been created; being created does not mean being open or
// visible.
Tab *TabHandler::page(int id) const
{
    for (PageEntry *entry : m_pages) {
        if (entry->pageId == id)
            return entry->page;
    }
    return nullptr;
}

// Ordered from the bottom of the stack to the top; the last id is the page being shown.
QList<int> TabHandler::openPageIds() const
{
    QList<int> ids;
    for (PageEntry *entry : m_openPages)
        ids.append(entry->pageId);
    return ids;
}

// Shows a page, creating it on first use. The page moves to the top of the stack rather than being
// added again, so each page is in it at most once: with 9, 10, 11 open, opening 10 gives 9, 11,
// 10, and Back then returns to 11.
void TabHandler::openPage(int id)
{
    PageEntry *entry = nullptr;
    for (PageEntry *e : m_pages) {
        if (e->pageId == id && e->page) {
            entry = e;
            break;
        }
    }
    if (entry) {
        // Only a page that already existed is rebuilt here; a new one has just been laid out by
        // createPageEntry().
        if (entry->page->rebuildOnShow())
            entry->page->buildPage();
    } else {
        entry = createPageEntry(id);
        if (!entry)
            return;
    }
    // Removing before appending keeps the entry unique in the stack. A duplicate would make Back
    // show the same page twice.
    m_openPages.removeAll(entry);
    m_openPages.append(entry);
    showTopPage();
}

// Leaves exactly the last page of the stack visible. It touches only pages that are in the stack,
// so a page being taken out has to be hidden by the caller.
void TabHandler::showTopPage()
{
    if (m_openPages.isEmpty())
        return;
    for (PageEntry *entry : m_openPages)
        entry->page->setVisible(entry == m_openPages.last());
    // Placed after the visibility change, so the focus is chosen with the new top page already
    // showing.
    if (MainMenu *menu = MainMenu::instance())
        menu->focusFirstWidget();
}

// Goes one page back, or ends the program when the last page is reached or m_exitOnBack is set.
// With pages 9 and 11 open, the first press hides 11 and shows 9; the second finds one page left
// and closes the window.
void TabHandler::onBackButtonPressed()
{
    if (m_openPages.size() <= 1 || m_exitOnBack) {
        // The program ends as its window closes: what was begun on the device ends first.
        if (MainMenu *window = MainMenu::instance()) {
            window->close();
            return;
        }
        // Without a main window the engine is told first, through the signal connectEngine() ties
        // to ExitWhile. exit() only asks the event loop to end, so the lines after it still run.
        emit onBackButtonPressedSgn();
        QCoreApplication::exit(0);
        showTopPage();
        return;
    }
    // Hidden before it leaves the stack, since showTopPage() no longer reaches it afterwards and
    // it would stay on screen.
    m_openPages.last()->page->hide();
    m_openPages.removeLast();
    showTopPage();
}

// Leaves the search page usable, because choosing a device there is what enables the others again,
// in onDblClickTabSlt(). Pages created after this call are not affected.
void TabHandler::disableDevicePages()
{
    for (PageEntry *entry : m_pages) {
        if (entry->pageId != Tab::PageSearch && entry->page)
            entry->page->setEnabledByNavigation(false);
    }
}

// The page to open is the id of the button whose signal activated this slot. It relies on
// sender(), so a sender that is not an HButton is ignored.
void TabHandler::onMenuButtonPressed()
{
    if (auto *button = qobject_cast<HButton *>(sender()))
        openPage(button->id());
}

// The page is opened first, which creates it if needed, so that the lookup that follows can find
// it. The engine's startSearch signal leads here too, not only a button.
void TabHandler::onSearchButtonPressed()
{
    openPage(Tab::PageSearch);
    if (auto *search = pageAs<SearchPageUpdates>(Tab::PageSearch))
        search->setSearching(true);
}

// A device is chosen: everything shown for the previous one is wiped, the screen is locked, the
// device pages are enabled and only then the engine is asked. Without a search page nothing but
// the menu is touched and no request goes out.
void TabHandler::onDblClickTabSlt(int a0)
{
    if (auto *menu = pageAs<MenuPageUpdates>(Tab::PageMenu))
        menu->setMenuEnabled(true);
    if (!page(Tab::PageSearch))
        return;
    if (auto *search = pageAs<SearchPageUpdates>(Tab::PageSearch))
        search->clearIdentity();
    if (auto *trimCurrent = pageAs<TrimCurrentPageUpdates>(Tab::PageTrimCurrent))
        trimCurrent->clearDeviceValues();
    if (auto *trimSensor = pageAs<TrimSensorPageUpdates>(Tab::PageTrimSensor))
        trimSensor->clearDeviceValues();
    // The shared store is cleared along with the pages, so a values page built later does not
    // start from the previous device's readings.
    HartGroupDataValuesAndStatuses::instance()->clearValues();
    // Locked before the request is emitted. With a direct connection the engine may answer inside
    // the emit, and a lock set after that would stay on with its answer already gone.
    Tab::setExchangeLocked(true);
    // Edits are dropped on the search page as well, but only the others get the navigation flag,
    // the exact reverse of disableDevicePages().
    for (PageEntry *entry : m_pages) {
        if (entry->page)
            entry->page->clearEdits();
        if (entry->pageId != Tab::PageSearch && entry->page)
            entry->page->setEnabledByNavigation(true);
    }
    // Comes last: an answer delivered directly would otherwise have its fresh values wiped by the
    // clearing above.
    emit onDblClickTabSgn(a0, false);
}

void TabHandler::onOpenMenuRequest(int) {}

// Maps a page type to a slot of the shared icon set. Types 9 to 16, which are the page ids, all
// give slot 12, while type 17 gives slot 7. Types above 26 give null, so callers have to check.
// The icon belongs to UiIcons and must not be deleted.
QIcon *TabHandler::pageIcon(uchar pageType)
{
    // Indexed directly by page type: the array size and the limit of 26 below must change
    // together.
    static const int iconSlot[27] = {1,  10, 10, 11, 11, 13, 13, 14, 14, 12, 12, 12, 12, 12,
                                     12, 12, 12, 7,  8,  16, 15, 2,  18, 17, 19, 9,  9};
    if (pageType > 26)
        return nullptr;
    return &UiIcons::instance()->icons[iconSlot[pageType]];
}

// The page type is ignored: each page gets the same colour object, owned by the palette, so
// changing it through this pointer changes it for all of them.
QColor *TabHandler::pageColor(uchar)
{
    return &UiPalette::instance()->pageColour;
}

// The route of each request, in the order page id, page signal, relay slot, relay signal, engine
// slot. The names are plain strings matched at run time: after renaming a method the code still
// compiles, and the mismatch shows only in the lists that connectPage() and connectEngine()
// return. Names must therefore be copied letter for letter, odd spellings included.
const QList<RelayRequest> &TabHandler::requestTable()
{
    // The first two rows of page 16 have no relay signal or engine slot. They share their relay
    // slots with page 12, whose rows already tie the relay signals to the engine; naming them
    // again would make each request reach the engine twice.
    static const QList<RelayRequest> table = {
        {10, "signalSearchStateUpdate", "onPuskStopPressedSlt", "onPuskStopPressedSgn",
         "PuskStopSearchLockAction"},
        {10, "signalSelectDevice", "onDblClickTabSlt", "onDblClickTabSgn", "onRePollDevAction"},
        {10, "signalWriteAddress", "onZaPressedSlt", "onZaPressedSgn", "ZaAction"},
        {11, "sgnReadBtn", "onReadPressedSlt", "onReadPressedSgn", "RepollAction"},
        {11, "sgnWriteBtn", "onWritePressedSlt", "onWritePressedSgn", "WriteAction"},
        {12, "SgnReadBtnParam", "onReadParamPressedSlt", "onReadParamPressedSgn", "RepollAction2"},
        {12, "SgnWriteBtnParam", "onWriteParamPressedSlt", "onWriteParamPressedSgn", "WriteParamAction"},
        {12, "SgnWriteBtnParam_dav20h", "onWriteParamPressedSlt_dav20h", "onWriteParamPressedSgn_dav20h",
         "WriteParamAction_dav20h"},
        {12, "SgnBtnSetProtect", "onSetProtectSlt", "onSetProtectSgn", "SetProtectAction"},
        {12, "SgnBtnSetPassword", "onSetPasswordSlt", "onSetPasswordSgn", "SetPasswordAction"},
        {12, "SgnBtnSbrosDevice", "onSbrosDeviceSlt", "onSbrosDeviceSgn", "SbrosDeviceAction"},
        {12, "SgnBtnRecoveryDevice", "onRecoveryDeviceSlt", "onRecoveryDeviceSgn", "RecoveryDeviceAction"},
        {12, "SgnBtnSimulPVDevice", "onSimulPVDeviceSlt", "onSimulPVDeviceSgn", "SimulPVDeviceAction"},
        {12, "SgnBtnCalibrLineDevice", "onCalibrLineDeviceSlt", "onCalibrLineDeviceSgn",
         "CalibrLineDeviceAction"},
        {12, "SgnBtnSimulStatusDevice", "onSimulStatusDeviceSlt", "onSimulStatusDeviceSgn",
         "SimulStatusDeviceAction"},
        {12, "SgnBtnTestIndDevice", "onTestIndDeviceSlt", "onTestIndDeviceSgn", "TestIndDeviceAction"},
        {12, "SgnSbrosPikBtn", "onSbrosPikPressedSlt", "onSbrosPikPressedSgn", "SbrosPikAction"},
        {12, "SgnSet_flag_values_and_statuses", "onSet_flag_values_and_statuses",
         "onTabHandlerSgnonSet_flag_values_and_statuses", "Set_flag_values_and_statuses_Action"},
        {12, "SgnClear_flag_values_and_statuses", "onClear_flag_values_and_statuses",
         "onTabHandlerSgnonClear_flag_values_and_statuses", "Clear_flag_values_and_statuses_Action"},
        {12, "SgnBtnActtoInputDevice", "onBtnActtoInputDeviceSlt", "onBtnActtoInputDeviceSgn",
         "ActtoInputDeviceAction"},
        {12, "SgnBtnSetModePositioner", "onBtnSetModePositionerSlt", "onBtnSetModePositionerSgn",
         "SetModePositionerAction"},
        {13, "SgnReadBtnCurent", "onReadCurentPressedSlt", "onReadCurentPressedSgn", "RepollAction"},
        {13, "SgnBtnAdjust4maClicked", "onBtnAdjust4maPressedSlt", "onBtnAdjust4maPressedSgn",
         "onBtnAdjust4maCurrentAction"},
        {13, "SgnBtnBreak4maClicked", "onBtnBreak4maPressedSlt", "onBtnBreak4maPressedSgn",
         "onBtnBreak4maCurrentAction"},
        {13, "SgnBtnAdjust20maClicked", "onBtnAdjust20maPressedSlt", "onBtnAdjust20maPressedSgn",
         "onBtnAdjust20maCurrentAction"},
        {13, "SgnBtnBreak20maClicked", "onBtnBreak20maPressedSlt", "onBtnBreak20maPressedSgn",
         "onBtnBreak20maCurrentAction"},
        {13, "SgnBtnFixCurentClicked", "onBtnFixCurentPressedSlt", "onBtnFixCurentPressedSgn",
         "onBtnFixCurrentAction"},
        {13, "SgnBtnSetNamurClicked", "onBtnSetNamurPressedSlt", "onBtnSetNamurPressedSgn",
         "onBtnSetNamurAction"},
        {13, "SgnSet_flag_OutCurrent_View", "onSet_flag_OutCurrent_View",
         "onTabHandlerSgnonSet_flag_OutCurrent_View", "Set_flag_OutCurrent_View_Action"},
        {13, "SgnClear_flag_OutCurrent_View", "onClear_flag_OutCurrent_View",
         "onTabHandlerSgnonClear_flag_OutCurrent_View", "Clear_flag_OutCurrent_View_Action"},
        {13, "SgnWriteBtnCurent", "onWriteCurentPressedSlt", "onWriteCurentPressedSgn", "WriteCurentAction"},
        {13, "SgnTestRelayBtnCurent", "onTestRelayCurentPressedSlt", "onTestRelayCurrentPressetSgn",
         "TestRelayAction"},
        {13, "SgnBtnClearTrimCurentClicked", "onClearTrimCurentPressedSlt", "onClearTrimCurentPressedSgn",
         "onBtnClearTrimCurentAction"},
        {14, "SgnReadBtnSensor", "onReadSensorPressedSlt", "onReadSensorPressedSgn", "RepollAction"},
        {14, "SgnSetZeroBtnSensor", "onSetZeroSensorPressedSlt", "onSetZeroSensorPressedSgn",
         "SetZeroSensorAction"},
        {14, "SgnBtnAdjust2pointsClicked", "onBtnAdjust2pointsPressedSlt", "onBtnAdjust2pointsPressedSgn",
         "onBtnAdjust2pointsSensorAction"},
        {14, "SgnBtnBreak2pointsClicked", "onBtnBreak2pointsPressedSlt", "onBtnBreak2pointsPressedSgn",
         "onBtnBreak2pointsSensorAction"},
        {14, "SgnBtnSbros2pointsClicked", "onBtnSbros2pointsPressedSlt", "onBtnSbros2pointsPressedSgn",
         "onBtnSbros2pointsSensorAction"},
        {14, "SgnBtnAdjustZeroClicked", "onBtnAdjustZeroPressedSlt", "onBtnAdjustZeroPressedSgn",
         "onBtnAdjustZeroSensorAction"},
        {14, "SgnBtnAdjustdiapClicked", "onBtnAdjustdiapPressedSlt", "onBtnAdjustdiapPressedSgn",
         "onBtnAdjustdiapSensorAction"},
        {14, "SgnWriteBtnSensor", "onWriteSensorPressedSlt", "onWriteSensorPressedSgn", "WriteSensorAction"},
        {14, "SgnBtnEmulSendClicked", "onBtnEmulSendPressedSlt", "onBtnSendEmulPressedSgn",
         "onBtnSendEmulSensorAction"},
        {14, "SgnBtnSetServPsw", "onSetServPswSlt", "onSetServPswPressedSgn", "SetSetServPswAction"},
        {14, "SgnBtnServBlock", "onServBlockSlt", "onServBlockPressedSgn", "SetServBlockAction"},
        {14, "SgnBtnRestoreCalibrClicked", "onBtnRestoreCalibrPressedSlt", "onBtnRestoreCalibrPressedSgn",
         "onBtnRestoreCalibrSensorAction"},
        {15, "SgnBtnSendAnyClicked", "onBtnSendAnyClicked", "onTabHandlerSgnSendAny", "SendAnyCommandAction"},
        {16, "SgnSet_flag_values_and_statuses", "onSet_flag_values_and_statuses", nullptr, nullptr},
        {16, "SgnClear_flag_values_and_statuses", "onClear_flag_values_and_statuses", nullptr, nullptr},
        {16, "SgnBtnSbrosConfigCount", "onSbrosCongigCountSlt", "onTabHandlerSgnSbrosConfigCount",
         "Sbros_Config_Count_Action"},
    };
    return table;
}

// The route of each answer: engine signal, then the slot of this handler. Two signals may share a
// slot, as hartReadSensor and hartTrim2points2stage do: the end of a two-point trim is shown as an
// ordinary sensor read and releases the exchange lock in the same way.
const QList<RelayResult> &TabHandler::resultTable()
{
    static const QList<RelayResult> table = {
        {"startSearch", "onSearchButtonPressed"},
        {"hartDevFound", "toTabInsertDevAdr"},
        {"hartHashClear", "toTabClearHashDev"},
        {"hartDevTekAdr", "toTabInsertTekAdr"},
        {"hartRepoll", "toTabSearchUpdateRightPanel"},
        {"hartRepoll_ascii", "toTabSearchUpdateRightPanel_ascii"},
        {"hartRepoll_softwarerev_ascii", "toTabSearchUpdateRightPanel_softwarerev_ascii"},
        {"hartReadParam", "toTabReadParamUpdate"},
        {"hartReadParamLeftEJX", "toTabReadParamLeftEJXUpdate"},
        {"hartReadParamRightPik", "toTabReadParamRightPikUpdate"},
        {"hartReadParamRight", "toTabReadParamRightUpdate"},
        {"hartReadParamRight_Samson373X_3", "toTabReadParamRight_Samson373X_3_Update"},
        {"hartReadParamRightEJX", "toTabReadParamRightUpdateEJX"},
        {"hartReadSensor", "toTabReadSensorUpdate"},
        {"hartReadSensor_Cor", "toTabReadSensorUpdate_Cor"},
        {"hartTrim2points0stage", "toTabTrim2points0stageSensorUpdate"},
        {"hartBreak2points0stage", "toTabBreak2points0stageSensorUpdate"},
        {"hartTrim2points1stage", "toTabTrim2points1stageSensorUpdate"},
        {"hartTrim2pointsMeasureValueUpdate", "toTabTrim2pointsMeasureValueUpdate"},
        {"hartTrim2points2stage", "toTabReadSensorUpdate"},
        {"hartAdjustZeroAct", "toTabAdjustZeroActSensorUpdate"},
        {"EndAdjustZeroAct", "toTabEndAdjustZeroActSensorUpdate"},
        {"hartAdjustdiapAct", "toTabAdjustdiapActSensorUpdate"},
        {"WaitCursorAdjustAct", "toTabAdjustActCursorWait"},
        {"ArrowCursorAdjustAct", "toTabAdjustActCursorArrow"},
        {"hart4maCurrentBegin", "toTab4maCurrentUpdate"},
        {"hart4maCurrentEnd", "toTab4maCurrentUpdateEnd"},
        {"hart20maCurrentBegin", "toTab20maCurrentUpdate"},
        {"hart20maCurrentEnd", "toTab20maCurrentUpdateEnd"},
        {"setcurrentconf", "toTabSetCurrentConf"},
        {"InfoRightResetTag", "toInfoTagUpdateRightPanel"},
        {"InfoRightResetDescriptor", "toInfoDescriptorUpdateRightPanel"},
        {"InfoRightResetDate", "toInfoDateUpdateRightPanel"},
        {"InfoRightResetNote", "toInfoNoteUpdateRightPanel"},
        {"InfoRightResetPreamble", "toInfoPreambleUpdateRightPanel"},
        {"InfoRightResetLongTag", "toInfoLongTagUpdateRightPanel"},
        {"ReadAnyHartCommand", "toSendAnyTagUpdate"},
        {"hartRead_values_and_statuses", "toTabRead_values_and_statuses_Update"},
        {"hartRead_PV_Iout", "toTabRead_PV_Iout_Update"},
    };
    return table;
}

// Ties the page's request signals to the relay slots and returns the signals that could not be
// tied. It must run once for a page; a second run would double its requests. Page 9 has no rows,
// so its list is always empty.
QStringList TabHandler::connectPage(int id, Tab *page)
{
    QStringList missing;
    for (const RelayRequest &row : requestTable()) {
        if (row.pageId == id && !connectByName(page, row.pageSignal, this, row.relaySlot))
            missing.append(QString::fromLatin1(row.pageSignal));
    }
    return missing;
}

// Ties the handler to the engine in both directions and returns the engine's names that did not
// match; an empty list means complete wiring. Call it once for an engine, as a repeated call would
// double requests and answers. It does not depend on pages, so it may run before the first one
// exists.
QStringList TabHandler::connectEngine(QObject *engine)
{
    QStringList missing;
    for (const RelayRequest &row : requestTable()) {
        // Rows without a relay signal are skipped. An engine slot that serves several rows, such
        // as RepollAction for pages 11, 13 and 14, is listed once for each row that failed.
        if (row.relaySignal && !connectByName(this, row.relaySignal, engine, row.engineSlot))
            missing.append(QString::fromLatin1(row.engineSlot));
    }
    if (!connectByName(this, "onBackButtonPressedSgn", engine, "ExitWhile"))
        missing.append(QStringLiteral("ExitWhile"));
    // The direction is reversed here: the engine sends and the handler receives, so a failed row
    // is reported by the engine's signal name.
    for (const RelayResult &row : resultTable()) {
        if (!connectByName(engine, row.engineSignal, this, row.relaySlot))
            missing.append(QString::fromLatin1(row.engineSignal));
    }
    // The engine asks for a page through its own signal.
    if (!connectByName(engine, "signalOpenMenu", this, "signalOpenMenu"))
        missing.append(QStringLiteral("signalOpenMenu"));
    return missing;
}

// From here on, the relay slots pass a page's request on with its arguments in the same order and
// take no lock themselves; covering the screen is the business of the code that raises the
// request. A changed parameter list has to be changed alike in the page's signal, the slot, the
// relay signal and the engine's slot, or connectByName() refuses the pair.
void TabHandler::onPuskStopPressedSlt()
{
    emit onPuskStopPressedSgn();
}

void TabHandler::onZaPressedSlt(uchar a0)
{
    emit onZaPressedSgn(a0);
}

void TabHandler::onReadPressedSlt()
{
    emit onReadPressedSgn();
}

void TabHandler::onWritePressedSlt(const QByteArray &a0, uchar a1, uchar a2, uchar a3, const QByteArray &a4,
                                   const QByteArray &a5, const QString &a6, uchar a7, quint64 edited)
{
    emit onWritePressedSgn(a0, a1, a2, a3, a4, a5, a6, a7, edited);
}

void TabHandler::onReadParamPressedSlt(uchar a0)
{
    emit onReadParamPressedSgn(a0);
}

// Carries 48 values and then edited, by position alone. Many neighbours have the same type, so two
// swapped arguments would compile and connect, and send a value under another parameter's place.
void TabHandler::onWriteParamPressedSlt(float a0, float a1, float a2, uchar a3, uchar a4, float a5, uchar a6,
                                        uchar a7, float a8, float a9, float a10, float a11, uchar a12,
                                        uchar a13, float a14, uchar a15, float a16, float a17, float a18,
                                        float a19, float a20, float a21, float a22, uchar a23, uchar a24,
                                        uchar a25, uchar a26, uchar a27, uchar a28, uchar a29, uchar a30,
                                        float a31, float a32, float a33, float a34, float a35, float a36,
                                        float a37, float a38, float a39, uchar a40, float a41, float a42,
                                        uchar a43, uchar a44, float a45, uchar a46, uchar a47, quint64 edited)
{
    emit onWriteParamPressedSgn(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16,
                                a17, a18, a19, a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31,
                                a32, a33, a34, a35, a36, a37, a38, a39, a40, a41, a42, a43, a44, a45, a46,
                                a47, edited);
}

// A request of its own with 17 values and edited, tied to a separate engine slot. It is not an
// overload of the slot above, so the table has to name the suffixed methods.
void TabHandler::onWriteParamPressedSlt_dav20h(uchar a0, uchar a1, float a2, float a3, uchar a4, uchar a5,
                                               uchar a6, uchar a7, float a8, uchar a9, float a10, float a11,
                                               float a12, float a13, float a14, float a15, float a16,
                                               quint64 edited)
{
    emit onWriteParamPressedSgn_dav20h(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15,
                                       a16, edited);
}

// The page sends a short and the engine takes a ushort. As connections need identical types, the
// change is made here; the bits stay the same, so -1 goes out as 65535.
void TabHandler::onSetProtectSlt(short a0, bool a1)
{
    emit onSetProtectSgn(ushort(a0), a1);
}

void TabHandler::onSetPasswordSlt(ushort a0, ushort a1)
{
    emit onSetPasswordSgn(a0, a1);
}

void TabHandler::onSbrosDeviceSlt()
{
    emit onSbrosDeviceSgn();
}

void TabHandler::onRecoveryDeviceSlt(ushort a0)
{
    emit onRecoveryDeviceSgn(a0);
}

void TabHandler::onSimulPVDeviceSlt(float a0, uchar a1)
{
    emit onSimulPVDeviceSgn(a0, a1);
}

void TabHandler::onCalibrLineDeviceSlt(int a0)
{
    emit onCalibrLineDeviceSgn(a0);
}

void TabHandler::onSimulStatusDeviceSlt(uchar a0, uchar a1)
{
    emit onSimulStatusDeviceSgn(a0, a1);
}

void TabHandler::onTestIndDeviceSlt(uchar a0)
{
    emit onTestIndDeviceSgn(a0);
}

void TabHandler::onSbrosPikPressedSlt(ushort a0)
{
    emit onSbrosPikPressedSgn(a0);
}

// Serves pages 12 and 16 alike: both raise a signal tied to this slot, and the engine gets one
// request whichever page asked.
void TabHandler::onSet_flag_values_and_statuses()
{
    emit onTabHandlerSgnonSet_flag_values_and_statuses();
}

void TabHandler::onClear_flag_values_and_statuses()
{
    emit onTabHandlerSgnonClear_flag_values_and_statuses();
}

void TabHandler::onBtnActtoInputDeviceSlt(uchar a0)
{
    emit onBtnActtoInputDeviceSgn(a0);
}

void TabHandler::onBtnSetModePositionerSlt(uchar a0)
{
    emit onBtnSetModePositionerSgn(a0);
}

void TabHandler::onReadCurentPressedSlt()
{
    emit onReadCurentPressedSgn();
}

void TabHandler::onBtnAdjust4maPressedSlt(float a0)
{
    emit onBtnAdjust4maPressedSgn(a0);
}

void TabHandler::onBtnBreak4maPressedSlt()
{
    emit onBtnBreak4maPressedSgn();
}

void TabHandler::onBtnAdjust20maPressedSlt(float a0)
{
    emit onBtnAdjust20maPressedSgn(a0);
}

void TabHandler::onBtnBreak20maPressedSlt()
{
    emit onBtnBreak20maPressedSgn();
}

void TabHandler::onBtnFixCurentPressedSlt(float a0)
{
    emit onBtnFixCurentPressedSgn(a0);
}

void TabHandler::onBtnSetNamurPressedSlt()
{
    emit onBtnSetNamurPressedSgn();
}

void TabHandler::onSet_flag_OutCurrent_View()
{
    emit onTabHandlerSgnonSet_flag_OutCurrent_View();
}

void TabHandler::onClear_flag_OutCurrent_View()
{
    emit onTabHandlerSgnonClear_flag_OutCurrent_View();
}

// 36 values and edited, matched by position only; the order has to equal that of
// onWriteCurentPressedSgn.
void TabHandler::onWriteCurentPressedSlt(float a0, float a1, float a2, float a3, uchar a4, float a5, uchar a6,
                                         uchar a7, uchar a8, uchar a9, uchar a10, uchar a11, float a12,
                                         float a13, float a14, float a15, uchar a16, uchar a17, uchar a18,
                                         uchar a19, float a20, float a21, float a22, uchar a23, float a24,
                                         float a25, uchar a26, uchar a27, uchar a28, uchar a29, uchar a30,
                                         uchar a31, float a32, float a33, uchar a34, uchar a35,
                                         quint64 edited)
{
    emit onWriteCurentPressedSgn(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16,
                                 a17, a18, a19, a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31,
                                 a32, a33, a34, a35, edited);
}

void TabHandler::onTestRelayCurentPressedSlt(uchar a0)
{
    emit onTestRelayCurrentPressetSgn(a0);
}

void TabHandler::onClearTrimCurentPressedSlt()
{
    emit onClearTrimCurentPressedSgn();
}

void TabHandler::onReadSensorPressedSlt()
{
    emit onReadSensorPressedSgn();
}

void TabHandler::onSetZeroSensorPressedSlt()
{
    emit onSetZeroSensorPressedSgn();
}

void TabHandler::onBtnAdjust2pointsPressedSlt(float a0, float a1)
{
    emit onBtnAdjust2pointsPressedSgn(a0, a1);
}

void TabHandler::onBtnBreak2pointsPressedSlt()
{
    emit onBtnBreak2pointsPressedSgn();
}

void TabHandler::onBtnSbros2pointsPressedSlt(uchar a0)
{
    emit onBtnSbros2pointsPressedSgn(a0);
}

void TabHandler::onBtnAdjustZeroPressedSlt(float a0)
{
    emit onBtnAdjustZeroPressedSgn(a0);
}

void TabHandler::onBtnAdjustdiapPressedSlt(float a0)
{
    emit onBtnAdjustdiapPressedSgn(a0);
}

// 26 values and edited. a3, a4, a24 and a25 are double among floats; giving one of them as float
// in just one of the declarations would break the connection, as the types must be identical.
void TabHandler::onWriteSensorPressedSlt(float a0, float a1, float a2, double a3, double a4, ushort a5,
                                         uchar a6, uchar a7, float a8, float a9, float a10, float a11,
                                         float a12, float a13, float a14, float a15, float a16, float a17,
                                         float a18, float a19, float a20, float a21, float a22, float a23,
                                         double a24, double a25, quint64 edited)
{
    emit onWriteSensorPressedSgn(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16,
                                 a17, a18, a19, a20, a21, a22, a23, a24, a25, edited);
}

void TabHandler::onBtnEmulSendPressedSlt(uchar a0, float a1)
{
    emit onBtnSendEmulPressedSgn(a0, a1);
}

void TabHandler::onSetServPswSlt(ushort a0, ushort a1)
{
    emit onSetServPswPressedSgn(a0, a1);
}

void TabHandler::onServBlockSlt(ushort a0)
{
    emit onServBlockPressedSgn(a0);
}

void TabHandler::onBtnRestoreCalibrPressedSlt()
{
    emit onBtnRestoreCalibrPressedSgn();
}

void TabHandler::onBtnSendAnyClicked(const QString &a0)
{
    emit onTabHandlerSgnSendAny(a0);
}

void TabHandler::onSbrosCongigCountSlt()
{
    emit onTabHandlerSgnSbrosConfigCount();
}

// Empties the address-to-name map. m_currentDeviceName keeps its value until the next found device
// or the next tag answer replaces it.
void TabHandler::toTabClearHashDev()
{
    m_deviceNames.clear();
}

// Adds a found device to the search page and remembers its name for the information page. Without
// a search page the device is not recorded at all, because the name is taken from the line that
// page returns.
void TabHandler::toTabInsertDevAdr(int address, const QByteArray &identity)
{
    // Done before the page is looked up, so the answer restarts the watchdog's time even when
    // there is no page to show it.
    Tab::exchangeAlive();
    auto *search = pageAs<SearchPageUpdates>(Tab::PageSearch);
    if (!search)
        return;
    const QString line = search->addFoundDevice(address, identity);
    // Takes everything from the third space-separated field on, inner spaces included: a line such
    // as "5 x Model A" would give "Model A". A line with fewer than three fields gives an empty
    // name.
    m_currentDeviceName = line.section(QLatin1Char(' '), 2);
    // Keyed by polling address: two devices of one model keep their own entries.
    m_deviceNames.insert(address, m_currentDeviceName);
}

// Carries a name over when a device gets another polling address. A name already kept under the
// new address is overwritten: with 1 as "A" and 2 as "B", moving 1 to 2 leaves only 2 as "A".
void TabHandler::moveDeviceName(int from, int to)
{
    // An unknown source address must be caught here, since take() would return an empty name and
    // that would replace the one stored under the target address.
    if (from == to || !m_deviceNames.contains(from))
        return;
    m_deviceNames.insert(to, m_deviceNames.take(from));
}

void TabHandler::toTabInsertTekAdr(int address)
{
    if (auto *search = pageAs<SearchPageUpdates>(Tab::PageSearch))
        search->setCurrentAddress(address);
}

// Common path of the three identity answers. The callback runs once for the search page and once
// for the information page, as far as they exist, and the parameter page is laid out again between
// them. The lock is released if at least one of the three pages exists. The callback is finished
// with before this returns, so callers may capture their arguments by reference.
void TabHandler::identityUpdate(const std::function<void(IdentityUpdates *)> &update)
{
    Tab::exchangeAlive();
    if (auto *search = pageAs<SearchPageUpdates>(Tab::PageSearch)) {
        update(search);
        Tab::setExchangeLocked(false);
    }
    // The parameter page does not receive the identity values; it is only rebuilt, so page() is
    // enough and a basic page is handled as well.
    if (Tab *configuration = page(Tab::PageConfiguration)) {
        Tab::setExchangeLocked(false);
        // Laid out for the device just read; the user keeps the place on the page.
        configuration->rebuildInPlace();
    }
    if (auto *info = pageAs<InfoPageUpdates>(Tab::PageInfo)) {
        update(info);
        Tab::setExchangeLocked(false);
    }
}

void TabHandler::toTabSearchUpdateRightPanel(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5,
                                             uchar a6, uchar a7, uchar a8, uchar a9, float a10)
{
    identityUpdate(
        [&](IdentityUpdates *p) { p->updateIdentity(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10); });
}

// a6 is the one float among bytes here, whereas the plain variant above has its float last. The
// argument order follows the engine's signal and differs between the two.
void TabHandler::toTabSearchUpdateRightPanel_ascii(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5,
                                                   float a6, uchar a7, uchar a8, uchar a9, uchar a10,
                                                   uchar a11, uchar a12, uchar a13, uchar a14, uchar a15,
                                                   uchar a16, uchar a17, uchar a18, uchar a19, uchar a20,
                                                   uchar a21, uchar a22, uchar a23, uchar a24, uchar a25,
                                                   uchar a26, uchar a27, uchar a28, uchar a29, uchar a30)
{
    identityUpdate([&](IdentityUpdates *p) {
        p->updateIdentityAscii(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17,
                               a18, a19, a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30);
    });
}

void TabHandler::toTabSearchUpdateRightPanel_softwarerev_ascii(uchar a0, uchar a1, uchar a2, uchar a3,
                                                               uchar a4, uchar a5, uchar a6, uchar a7)
{
    identityUpdate(
        [&](IdentityUpdates *p) { p->updateSoftwareRevisionAscii(a0, a1, a2, a3, a4, a5, a6, a7); });
}

// Locks the screen for an adjustment step, but only if the sensor trim page exists. The two values
// that come with the signal are not used.
void TabHandler::toTabAdjustActCursorWait(uchar, uchar)
{
    if (page(Tab::PageTrimSensor))
        Tab::setExchangeLocked(true);
}

// Counterpart of toTabAdjustActCursorWait(), with a wider condition: any one of the five listed
// pages is enough to release the lock, not just the sensor trim page.
void TabHandler::toTabAdjustActCursorArrow(uchar, uchar)
{
    for (int id : {Tab::PageSearch, Tab::PageTrimSensor, Tab::PageTrimCurrent, Tab::PageInfo,
                   Tab::PageConfiguration}) {
        if (page(id))
            Tab::setExchangeLocked(false);
    }
}

// Last step of each information answer: the page has just been given one field, and is now told to
// apply its information under the current device name.
void TabHandler::applyInformation()
{
    if (auto *info = pageAs<InfoPageUpdates>(Tab::PageInfo))
        info->applyInformation(m_currentDeviceName);
}

// The only information answer that carries an address, and so the one that sets the device name.
// The descriptor, date, note, preamble and long tag answers reuse that name, which is why the tag
// has to come first for them to show the right device.
void TabHandler::toInfoTagUpdateRightPanel(int address, uchar a0, uchar a1, uchar a2, uchar a3, uchar a4,
                                           uchar a5)
{
    Tab::exchangeAlive();
    auto *info = pageAs<InfoPageUpdates>(Tab::PageInfo);
    if (!info)
        return;
    // The casts are required, as braces do not allow an implicit uchar to char narrowing. Values
    // above 127 keep their bits.
    const char raw[] = {char(a0), char(a1), char(a2), char(a3), char(a4), char(a5)};
    const QByteArray bytes(raw, 6);
    // Packed ASCII holds four characters in three bytes, so these 6 bytes make a tag of 8
    // characters.
    info->setTag(Tab::packedText(bytes, 6));
    // An address that is not in the map gives an empty name, which also replaces the previous
    // device's name.
    m_currentDeviceName = m_deviceNames.value(address);
    applyInformation();
}

void TabHandler::toInfoDescriptorUpdateRightPanel(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5,
                                                  uchar a6, uchar a7, uchar a8, uchar a9, uchar a10,
                                                  uchar a11)
{
    auto *info = pageAs<InfoPageUpdates>(Tab::PageInfo);
    if (!info)
        return;
    const char bytes[] = {char(a0), char(a1), char(a2), char(a3), char(a4),  char(a5),
                          char(a6), char(a7), char(a8), char(a9), char(a10), char(a11)};
    // 12 bytes unpack to 16 characters. A field of zero bytes is shown as empty text, as it would
    // otherwise come out as sixteen '@' signs.
    info->setDescriptor(Tab::holdsPackedText(QByteArray(bytes, 12), 12) ? unpackAscii(bytes, 12) : QString());
    applyInformation();
}

void TabHandler::toInfoDateUpdateRightPanel(uchar day, uchar month, uchar year)
{
    auto *info = pageAs<InfoPageUpdates>(Tab::PageInfo);
    if (!info)
        return;
    // The three bytes go on as received, in the order day, month, year; any conversion of the year
    // is left to the page.
    info->setDate(day, month, year);
    applyInformation();
}

void TabHandler::toInfoNoteUpdateRightPanel(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5,
                                            uchar a6, uchar a7, uchar a8, uchar a9, uchar a10, uchar a11,
                                            uchar a12, uchar a13, uchar a14, uchar a15, uchar a16, uchar a17,
                                            uchar a18, uchar a19, uchar a20, uchar a21, uchar a22, uchar a23)
{
    auto *info = pageAs<InfoPageUpdates>(Tab::PageInfo);
    if (!info)
        return;
    const char bytes[] = {char(a0),  char(a1),  char(a2),  char(a3),  char(a4),  char(a5),
                          char(a6),  char(a7),  char(a8),  char(a9),  char(a10), char(a11),
                          char(a12), char(a13), char(a14), char(a15), char(a16), char(a17),
                          char(a18), char(a19), char(a20), char(a21), char(a22), char(a23)};
    // 24 bytes unpack to 32 characters, with the same treatment of an empty field as for the
    // descriptor.
    info->setMessage(Tab::holdsPackedText(QByteArray(bytes, 24), 24) ? unpackAscii(bytes, 24) : QString());
    applyInformation();
}

void TabHandler::toInfoPreambleUpdateRightPanel(uchar preambles, uchar flags)
{
    auto *info = pageAs<InfoPageUpdates>(Tab::PageInfo);
    if (!info)
        return;
    info->setPreamblesAndFlags(preambles, flags);
    applyInformation();
}

// Unlike the tag, descriptor and note, the long tag is not packed: each of its 32 bytes is one
// character.
void TabHandler::toInfoLongTagUpdateRightPanel(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5,
                                               uchar a6, uchar a7, uchar a8, uchar a9, uchar a10, uchar a11,
                                               uchar a12, uchar a13, uchar a14, uchar a15, uchar a16,
                                               uchar a17, uchar a18, uchar a19, uchar a20, uchar a21,
                                               uchar a22, uchar a23, uchar a24, uchar a25, uchar a26,
                                               uchar a27, uchar a28, uchar a29, uchar a30, uchar a31)
{
    auto *info = pageAs<InfoPageUpdates>(Tab::PageInfo);
    if (!info)
        return;
    const uchar bytes[] = {a0,  a1,  a2,  a3,  a4,  a5,  a6,  a7,  a8,  a9,  a10, a11, a12, a13, a14, a15,
                           a16, a17, a18, a19, a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31};
    // Length up to the first zero byte, or 32 when there is none; the limit is tested first, so
    // the array is not read past its end. "PT-101" followed by zeros gives 6.
    int length = 0;
    while (length < 32 && bytes[length] != 0)
        ++length;
    // HART long tags are ISO Latin-1.
    info->setLongTag(QString::fromLatin1(reinterpret_cast<const char *>(bytes), length));
    applyInformation();
}

// Like the other parameter answers below, this restarts the watchdog and hands the values to page
// 12 in the engine's order. It leaves the exchange lock as it is, unlike toTabReadSensorUpdate().
void TabHandler::toTabReadParamUpdate(double a0, double a1, double a2, uchar a3, uchar a4, uchar a5, uchar a6,
                                      uchar a7, uchar a8, uchar a9, uchar a10)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<ConfigurationPageUpdates>(12))
        p->ReadParamUpdate(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10);
}

void TabHandler::toTabReadParamLeftEJXUpdate(uchar a0, float a1, float a2, float a3, uchar a4, uchar a5,
                                             float a6, float a7, float a8, float a9)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<ConfigurationPageUpdates>(12))
        p->ReadParamLeftEJXUpdate(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

void TabHandler::toTabReadParamRightPikUpdate(float a0, float a1, float a2, float a3, float a4, float a5,
                                              float a6)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<ConfigurationPageUpdates>(12))
        p->ReadParamRightPikUpdate(a0, a1, a2, a3, a4, a5, a6);
}

// 35 values by position. a26 is a ushort between floats and bytes, so it marks a handy point for
// checking the order when the list is changed.
void TabHandler::toTabReadParamRightUpdate(uchar a0, uchar a1, uchar a2, double a3, double a4, double a5,
                                           uchar a6, uchar a7, double a8, uchar a9, uchar a10, float a11,
                                           uchar a12, uchar a13, float a14, float a15, uchar a16, uchar a17,
                                           float a18, float a19, float a20, float a21, float a22, float a23,
                                           float a24, float a25, ushort a26, uchar a27, uchar a28, uchar a29,
                                           uchar a30, uchar a31, uchar a32, uchar a33, uchar a34)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<ConfigurationPageUpdates>(12))
        p->ReadParamRightUpdate(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16,
                                a17, a18, a19, a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31,
                                a32, a33, a34);
}

void TabHandler::toTabReadParamRight_Samson373X_3_Update(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4,
                                                         uchar a5)
{
    Tab::exchangeAlive();
    // a2 arrives as one byte and is widened to ushort for the page, so it can only be 0 to 255
    // here.
    if (auto *p = pageAs<ConfigurationPageUpdates>(12))
        p->ReadParamRight_Samson373X_3_Update(a0, a1, ushort(a2), a3, a4, a5);
}

void TabHandler::toTabReadParamRightUpdateEJX(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, uchar a5,
                                              uchar a6, uchar a7, uchar a8, uchar a9, uchar a10, uchar a11,
                                              uchar a12, uchar a13, uchar a14, uchar a15, uchar a16,
                                              uchar a17, uchar a18, uchar a19, uchar a20, uchar a21,
                                              uchar a22, uchar a23)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<ConfigurationPageUpdates>(12))
        p->ReadParamRightUpdateEJX(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16,
                                   a17, a18, a19, a20, a21, a22, a23);
}

// Shows a complete sensor read and ends the exchange. The lock is released even when the page does
// not exist, otherwise the screen would stay covered with nothing to show the answer on.
void TabHandler::toTabReadSensorUpdate(uchar a0, uchar a1, float a2, float a3, float a4, float a5, float a6,
                                       float a7, float a8, float a9, float a10, float a11, float a12,
                                       uchar a13, float a14, float a15, float a16, float a17)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimSensorPageUpdates>(14))
        p->ReadSensorUpdate(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17);
    Tab::setExchangeLocked(false);
}

// Variant with 19 values, the first three of them bytes, going to its own page method. It releases
// the lock just like the plain read.
void TabHandler::toTabReadSensorUpdate_Cor(uchar a0, uchar a1, uchar a2, float a3, float a4, float a5,
                                           float a6, float a7, float a8, float a9, float a10, float a11,
                                           float a12, float a13, float a14, float a15, float a16, float a17,
                                           float a18)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimSensorPageUpdates>(14))
        p->ReadSensorUpdate_Cor(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16,
                                a17, a18);
    Tab::setExchangeLocked(false);
}

// An intermediate stage of the two-point trim: the page gets the values and the lock is left
// alone, since the procedure goes on. The final stage arrives through toTabReadSensorUpdate().
void TabHandler::toTabTrim2points0stageSensorUpdate(uchar a0, uchar a1, float a2, float a3, float a4,
                                                    float a5, float a6, float a7)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimSensorPageUpdates>(14))
        p->Trim2points0stageUpdate(a0, a1, a2, a3, a4, a5, a6, a7);
}

void TabHandler::toTabTrim2points1stageSensorUpdate(uchar a0, uchar a1, float a2, float a3, float a4,
                                                    float a5, float a6, float a7)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimSensorPageUpdates>(14))
        p->Trim2points1stageUpdate(a0, a1, a2, a3, a4, a5, a6, a7);
}

void TabHandler::toTabTrim2pointsMeasureValueUpdate(uchar a0, uchar a1, float a2)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimSensorPageUpdates>(14))
        p->Trim2pointsMeasureValueUpdate(a0, a1, a2);
}

// Breaking off the trim brings the same 18 values as a full sensor read, so the page shows them
// through ReadSensorUpdate(). The difference from toTabReadSensorUpdate() is that the lock is not
// released here.
void TabHandler::toTabBreak2points0stageSensorUpdate(uchar a0, uchar a1, float a2, float a3, float a4,
                                                     float a5, float a6, float a7, float a8, float a9,
                                                     float a10, float a11, float a12, uchar a13, float a14,
                                                     float a15, float a16, float a17)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimSensorPageUpdates>(14))
        p->ReadSensorUpdate(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17);
}

void TabHandler::toTabAdjustZeroActSensorUpdate(uchar a0, uchar a1, float a2)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimSensorPageUpdates>(14))
        p->AdjustZeroActUpdate(a0, a1, a2);
}

// The end of the zero adjustment also comes with a full set of sensor values and uses the page's
// normal read path, without touching the lock.
void TabHandler::toTabEndAdjustZeroActSensorUpdate(uchar a0, uchar a1, float a2, float a3, float a4, float a5,
                                                   float a6, float a7, float a8, float a9, float a10,
                                                   float a11, float a12, uchar a13, float a14, float a15,
                                                   float a16, float a17)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimSensorPageUpdates>(14))
        p->ReadSensorUpdate(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17);
}

void TabHandler::toTabAdjustdiapActSensorUpdate(uchar a0, uchar a1, float a2)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimSensorPageUpdates>(14))
        p->AdjustdiapActUpdate(a0, a1, a2);
}

// The 4 mA and 20 mA trims each have a begin answer with a value and an end answer without one.
// They go to separate page methods, so the page can tell which point is being trimmed.
void TabHandler::toTab4maCurrentUpdate(double a0)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimCurrentPageUpdates>(13))
        p->Current4maUpdate(a0);
}

void TabHandler::toTab4maCurrentUpdateEnd()
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimCurrentPageUpdates>(13))
        p->Current4maUpdateEnd();
}

void TabHandler::toTab20maCurrentUpdate(double a0)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimCurrentPageUpdates>(13))
        p->Current20maUpdate(a0);
}

void TabHandler::toTab20maCurrentUpdateEnd()
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimCurrentPageUpdates>(13))
        p->Current20maUpdateEnd();
}

// 51 values matched by position, the longest list in the handler. Bytes and floats alternate in
// runs, and since the two convert into each other silently, a shifted argument in the call below
// would still compile.
void TabHandler::toTabSetCurrentConf(uchar a0, uchar a1, uchar a2, uchar a3, uchar a4, float a5, float a6,
                                     float a7, float a8, float a9, uchar a10, uchar a11, uchar a12, uchar a13,
                                     uchar a14, float a15, float a16, float a17, float a18, uchar a19,
                                     uchar a20, float a21, float a22, uchar a23, float a24, float a25,
                                     float a26, uchar a27, uchar a28, uchar a29, float a30, float a31,
                                     float a32, uchar a33, uchar a34, uchar a35, uchar a36, uchar a37,
                                     float a38, float a39, uchar a40, uchar a41, uchar a42, uchar a43,
                                     uchar a44, uchar a45, float a46, float a47, uchar a48, uchar a49,
                                     uchar a50)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimCurrentPageUpdates>(13))
        p->SetCurrentConf(a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18,
                          a19, a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33, a34, a35,
                          a36, a37, a38, a39, a40, a41, a42, a43, a44, a45, a46, a47, a48, a49, a50);
}

void TabHandler::toTabRead_PV_Iout_Update(float a0, float a1)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<TrimCurrentPageUpdates>(13))
        p->Read_PV_Iout_Update(a0, a1);
}

// The answer is handed over as raw bytes; nothing is decoded or checked on the way to the page.
void TabHandler::toSendAnyTagUpdate(const QByteArray &a0)
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<AnyCommandPageUpdates>(15))
        p->onUpdateTabAnyHartCommand(a0);
}

// The signal carries no values: it only tells page 16 that it should refresh.
void TabHandler::toTabRead_values_and_statuses_Update()
{
    Tab::exchangeAlive();
    if (auto *p = pageAs<ValuesPageUpdates>(16))
        p->Read_values_and_statuses_Update();
}

} // namespace NavuHart

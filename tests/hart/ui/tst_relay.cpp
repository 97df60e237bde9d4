// The relay between the pages and the engine, hop by hop: a page's request reaches
// the relay signal bound to the engine with its arguments; an engine result reaches
// the update of the right page, with or without releasing the exchange lock.

#include "RelayFixture.h"

#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartHandler.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "hart/ui/kit/UiStyle.h"
#include "support/TestSupport.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace NavuHart;
using namespace RelayFixture;

namespace {

// Drives a real TabHandler between recording pages and, in one test, a real engine, checking each
// hop separately. A request is fired on a page and caught by a spy on the relay's signal; a result
// is called on a relay slot and read back from the page's recorded calls. Signals are found by
// name at run time, and the leading "2" is the mark QSignalSpy expects from the SIGNAL macro. The
// pages live through the whole run, while their records are emptied before each row. The exchange
// lock is static state, so tests that take it also release it.
QByteArray signalSignature(const QObject *object, const char *name)
{
    const QMetaObject *mo = object->metaObject();
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.name() == name)
            return "2" + m.methodSignature();
    }
    return QByteArray();
}

// Matches by name alone, whatever the arguments, so a slot that exists with a different argument
// list still counts as offered and its failed connection is reported.
bool hasMethod(const QObject *object, const char *name)
{
    const QMetaObject *mo = object->metaObject();
    for (int i = 0; i < mo->methodCount(); ++i) {
        if (mo->method(i).name() == name)
            return true;
    }
    return false;
}

// Turns signal arguments into text so that rows of different types compare as string lists.
// Numbers pass through double with six significant digits: 4.125 stays "4.125", but 1234567 would
// become "1.23457e+06".
QStringList variantTexts(const QList<QVariant> &values)
{
    QStringList out;
    for (const QVariant &v : values) {
        if (v.userType() == QMetaType::Bool)
            out.append(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        else if (v.userType() == QMetaType::QString || v.userType() == QMetaType::QByteArray)
            out.append(v.toString());
        else
            out.append(QString::number(v.toDouble()));
    }
    return out;
}

} // namespace

class TstRelay : public QObject {
    Q_OBJECT

    QWidget m_host;
    // Set once in initTestCase and kept there: the last test creates another registry, which this
    // pointer does not follow.
    TabHandler *m_tabs = nullptr;
    QList<Tab *> m_pages;

    // The list is filled in id order from 10, so the id less 10 is the index: page 12 is at index
    // 2. Ids outside 10 to 16 are out of range. The static cast holds because the registered
    // factories build recording pages.
    RecordingPage *page(int id) const { return static_cast<RecordingPage *>(m_pages.at(id - 10)); }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        // There is no main window here to prepare the shared metrics, palette, texts and message
        // handlers, so they are set up by hand before the first page is built.
        UiMetrics::init();
        UiPalette::fill();
        GlobalTexts::create();
        ScreenLocker::setHost(&m_host, nullptr);
        MessageHandler::create(&m_host);
        ProgressHandler::create(&m_host);
        // The factories have to be registered before createPage below, which builds the page for
        // an id through them.
        TabHandler::setPageFactory(10, [](QWidget *p) { return new Page10(p); });
        TabHandler::setPageFactory(11, [](QWidget *p) { return new Page11(p); });
        TabHandler::setPageFactory(12, [](QWidget *p) { return new Page12(p); });
        TabHandler::setPageFactory(13, [](QWidget *p) { return new Page13(p); });
        TabHandler::setPageFactory(14, [](QWidget *p) { return new Page14(p); });
        TabHandler::setPageFactory(15, [](QWidget *p) { return new Page15(p); });
        TabHandler::setPageFactory(16, [](QWidget *p) { return new Page16(p); });
        TabHandler::create(&m_host);
        m_tabs = TabHandler::instance();
        for (int id = 10; id <= 16; ++id) {
            m_pages.append(m_tabs->createPage(id));
            // A failed check in initTestCase keeps the test functions from running, so page()
            // never meets a null entry.
            QVERIFY(m_pages.last());
        }
    }

    void cleanupTestCase()
    {
        qDeleteAll(m_pages);
        Tab::setExchangeLocked(false);
    }

    // Qt Test calls this before each data row as well as each plain test, so counts such as one
    // call or three builds start from zero every time.
    void init()
    {
        for (int id = 10; id <= 16; ++id) {
            page(id)->calls.clear();
            page(id)->builds = 0;
        }
    }

    void requests_data()
    {
        QTest::addColumn<int>("pageId");
        QTest::addColumn<QByteArray>("pageSignal");
        QTest::addColumn<QByteArray>("relaySignal");
        QTest::addColumn<QStringList>("expected");
        for (const RequestRow &row : requestRows()) {
            QStringList expected;
            const QByteArray name = row.pageSignal;
            // This request does not arrive as it was sent, so its arguments are written out. For
            // the other rows the list stays empty, which tells requests() to expect the page's own
            // numbering.
            if (name == "signalSelectDevice")
                expected = QStringList{"1", "false"}; // a re-poll that keeps the program running
            // The page number goes into the row name so that two pages with a signal of the same
            // name keep distinct rows.
            const QByteArray tag = QByteArray::number(row.page) + ' ' + name;
            QTest::newRow(tag.constData()) << row.page << name << QByteArray(row.relaySignal) << expected;
        }
    }

    // Every page request leaves the relay on the signal bound to its engine slot,
    // with the page's arguments unchanged.
    void requests()
    {
        QFETCH(int, pageId);
        QFETCH(QByteArray, pageSignal);
        QFETCH(QByteArray, relaySignal);
        QFETCH(QStringList, expected);
        const QByteArray signature = signalSignature(m_tabs, relaySignal.constData());
        QVERIFY2(!signature.isEmpty(), relaySignal.constData());
        // The spy has to be connected before the page fires, since it records only what is emitted
        // afterwards.
        QSignalSpy spy(m_tabs, signature.constData());
        QVERIFY(page(pageId)->fire(pageSignal));
        QCOMPARE(spy.count(), 1);
        const QStringList got = variantTexts(spy.first());
        // The expectation is built from the position of each argument: a number, a flag and a
        // number must arrive as "1", "true", "3". A flag that turned false, or two swapped
        // numbers, would differ from it. A signal without arguments leaves both lists empty and
        // passes.
        if (expected.isEmpty()) {
            // The page sent 1, 2, 3, ... (true for a flag); they arrive unchanged.
            for (int k = 0; k < got.size(); ++k)
                expected.append(got.at(k) == QLatin1String("true") ? got.at(k) : QString::number(k + 1));
        }
        QCOMPARE(got, expected);
        // The lock a request may have left on would otherwise carry over into the next row.
        Tab::setExchangeLocked(false);
    }

    // The relay's signals reach the engine's slots of the same name, and its results
    // come back, wherever the engine offers them; argument lists must match exactly.
    void engineHops()
    {
        ExternalCommandHandler::setPorts(TestSupport::freeUdpPort(), TestSupport::freeUdpPort());
        // Created without a parent, so the unique_ptr is the engine's only owner and deletes it at
        // the end of the test, also after a failed check.
        std::unique_ptr<HartHandler> engine(HartHandler::create(nullptr));
        // The returned list names the engine methods that could not be connected. A name may stand
        // in it only if the engine has no method of that name; if the method exists, its presence
        // means the argument lists differ.
        const QStringList missing = m_tabs->connectEngine(engine.get());
        for (const RelayRequest &row : TabHandler::requestTable()) {
            // Rows without a relay signal have nothing to connect and are passed over.
            if (row.relaySignal && hasMethod(engine.get(), row.engineSlot))
                QVERIFY2(!missing.contains(QLatin1String(row.engineSlot)), row.engineSlot);
        }
        for (const RelayResult &row : TabHandler::resultTable()) {
            if (hasMethod(engine.get(), row.engineSignal))
                QVERIFY2(!missing.contains(QLatin1String(row.engineSignal)), row.engineSignal);
        }
        // Required without asking hasMethod first, because the back request below depends on this
        // connection to end the engine's loop.
        QVERIFY(!missing.contains(QLatin1String("ExitWhile")));

        // Results the engine already emits, through the real connections.
        emit engine->WaitCursorAdjustAct(1, 2);
        // Read straight after the emit with no event loop in between, so the connection has to
        // deliver directly, within one thread.
        QVERIFY(Tab::isExchangeLocked());
        emit engine->ArrowCursorAdjustAct(1, 2);
        QVERIFY(!Tab::isExchangeLocked());
        emit engine->hart4maCurrentBegin(4.125);
        QCOMPARE(page(13)->calls.size(), 1);
        QCOMPARE(page(13)->calls.first().name, QStringLiteral("Current4maUpdate"));
        // 4.125 is exact in binary and short enough to print whole, so the text comparison is not
        // disturbed by rounding.
        QCOMPARE(page(13)->calls.first().args, QStringList{"4.125"});
        QSignalSpy back(m_tabs, &TabHandler::onBackButtonPressedSgn);
        // Raised by hand, as no loop runs here; only then does the false below show that the back
        // signal reached the engine.
        engine->loopRunning = true;
        emit m_tabs->onBackButtonPressedSgn();
        QVERIFY(!engine->loopRunning.load());
        QSignalSpy open(m_tabs, &TabHandler::signalOpenMenu);
        emit engine->signalOpenMenu(12);
        QCOMPARE(open.count(), 1);
        engine->stop();
    }

    void results_data()
    {
        QTest::addColumn<QByteArray>("relaySlot");
        QTest::addColumn<int>("pageId");
        QTest::addColumn<QString>("update");
        QTest::addColumn<bool>("unlocks");
        // The slot's name serves as the row name too, so each relay slot can have one row.
        auto row = [](const char *slot, int page, const char *update, bool unlocks) {
            QTest::newRow(slot) << QByteArray(slot) << page << QString::fromLatin1(update) << unlocks;
        };
        row("toTabReadParamUpdate", 12, "ReadParamUpdate", false);
        row("toTabReadParamLeftEJXUpdate", 12, "ReadParamLeftEJXUpdate", false);
        row("toTabReadParamRightPikUpdate", 12, "ReadParamRightPikUpdate", false);
        row("toTabReadParamRightUpdate", 12, "ReadParamRightUpdate", false);
        row("toTabReadParamRight_Samson373X_3_Update", 12, "ReadParamRight_Samson373X_3_Update", false);
        row("toTabReadParamRightUpdateEJX", 12, "ReadParamRightUpdateEJX", false);
        // This row and the next release the lock. ReadSensorUpdate is also reached from two later
        // rows that keep it, so the release depends on the relay slot called and not on the page's
        // update.
        row("toTabReadSensorUpdate", 14, "ReadSensorUpdate", true);
        row("toTabReadSensorUpdate_Cor", 14, "ReadSensorUpdate_Cor", true);
        row("toTabTrim2points0stageSensorUpdate", 14, "Trim2points0stageUpdate", false);
        row("toTabBreak2points0stageSensorUpdate", 14, "ReadSensorUpdate", false);
        row("toTabTrim2points1stageSensorUpdate", 14, "Trim2points1stageUpdate", false);
        row("toTabTrim2pointsMeasureValueUpdate", 14, "Trim2pointsMeasureValueUpdate", false);
        row("toTabAdjustZeroActSensorUpdate", 14, "AdjustZeroActUpdate", false);
        row("toTabEndAdjustZeroActSensorUpdate", 14, "ReadSensorUpdate", false);
        row("toTabAdjustdiapActSensorUpdate", 14, "AdjustdiapActUpdate", false);
        row("toTab4maCurrentUpdate", 13, "Current4maUpdate", false);
        row("toTab4maCurrentUpdateEnd", 13, "Current4maUpdateEnd", false);
        row("toTab20maCurrentUpdate", 13, "Current20maUpdate", false);
        row("toTab20maCurrentUpdateEnd", 13, "Current20maUpdateEnd", false);
        row("toTabSetCurrentConf", 13, "SetCurrentConf", false);
        row("toTabRead_PV_Iout_Update", 13, "Read_PV_Iout_Update", false);
        row("toSendAnyTagUpdate", 15, "onUpdateTabAnyHartCommand", false);
        row("toTabRead_values_and_statuses_Update", 16, "Read_values_and_statuses_Update", false);
        row("toTabInsertTekAdr", 10, "setCurrentAddress", false);
    }

    // An engine result calls the update of its page with the result's arguments.
    void results()
    {
        QFETCH(QByteArray, relaySlot);
        QFETCH(int, pageId);
        QFETCH(QString, update);
        QFETCH(bool, unlocks);
        // Locked beforehand so that both outcomes show: an unlocking slot has to clear the lock,
        // and the others must leave it as it was.
        Tab::setExchangeLocked(true);
        QVERIFY(callResult(m_tabs, relaySlot));
        QCOMPARE(page(pageId)->calls.size(), 1);
        QCOMPARE(page(pageId)->calls.first().name, update);
        QCOMPARE(page(pageId)->calls.first().args, resultArgs(relaySlot));
        // A result sent to a second page would pass the checks above, so the remaining six pages
        // must have recorded nothing.
        for (int id = 10; id <= 16; ++id) {
            if (id != pageId)
                QVERIFY2(page(id)->calls.isEmpty(), qPrintable(QString::number(id)));
        }
        QCOMPARE(Tab::isExchangeLocked(), !unlocks);
        Tab::setExchangeLocked(false);
    }

    // One device read: the three identity results update the search and information
    // pages, rebuild the configuration page each time and leave the screen unlocked.
    void identityRead()
    {
        Tab::setExchangeLocked(true);
        QVERIFY(callResult(m_tabs, "toTabSearchUpdateRightPanel"));
        QVERIFY(callResult(m_tabs, "toTabSearchUpdateRightPanel_ascii"));
        QVERIFY(callResult(m_tabs, "toTabSearchUpdateRightPanel_softwarerev_ascii"));
        // Looked at only after the third result, so this fixes the state at the end of the read
        // and not which of the three released the lock.
        QVERIFY(!Tab::isExchangeLocked());
        // One build for each of the three results; init() set the count to zero.
        QCOMPARE(page(12)->builds, 3);
        for (int id : {10, 11}) {
            QCOMPARE(page(id)->calls.size(), 3);
            QCOMPARE(page(id)->calls.at(0).name, QStringLiteral("updateIdentity"));
            QCOMPARE(page(id)->calls.at(0).args, resultArgs("toTabSearchUpdateRightPanel"));
            QCOMPARE(page(id)->calls.at(1).args, resultArgs("toTabSearchUpdateRightPanel_ascii"));
            QCOMPARE(page(id)->calls.at(2).name, QStringLiteral("updateSoftwareRevisionAscii"));
        }
    }

    // Two found devices of the same model keep an entry each; the information page
    // gets the name of the device at the tag's address.
    void foundDevicesByAddress()
    {
        auto *search = static_cast<Page10 *>(page(10));
        auto *info = static_cast<Page11 *>(page(11));
        // Names left by an earlier test would spoil the count of two below.
        m_tabs->toTabClearHashDev();
        // The line the search page gives for the device. The relay keeps what follows the two
        // leading numbers as the name, and files it under the address passed to the slot.
        search->foundLine = QStringLiteral("3 1 Metran-150 ДИ");
        m_tabs->toTabInsertDevAdr(3, QByteArray("\x97\x0a", 2));
        search->foundLine = QStringLiteral("5 1 Metran-150 ДИ");
        m_tabs->toTabInsertDevAdr(5, QByteArray("\x97\x0a", 2));
        // Both devices have the same type bytes and the same name, so a map keyed by either would
        // hold one entry; the address keeps them apart.
        QCOMPARE(m_tabs->deviceNames().size(), 2);
        QCOMPARE(m_tabs->deviceNames().value(3), QStringLiteral("Metran-150 ДИ"));
        QCOMPARE(m_tabs->deviceNames().value(5), QStringLiteral("Metran-150 ДИ"));
        QCOMPARE(search->calls.first().name, QStringLiteral("addFoundDevice"));
        QCOMPARE(search->calls.first().args, (QStringList{"3", QString::fromLatin1("\x97\x0a")}));

        // Tag bytes 0x04 0x20 0xE0 twice: "ABC ABC " in packed ASCII.
        m_tabs->toInfoTagUpdateRightPanel(5, 0x04, 0x20, 0xE0, 0x04, 0x20, 0xE0);
        // The 24 bits of 0x04 0x20 0xE0 split into the six-bit codes 1, 2, 3 and 32, which are A,
        // B, C and a blank. Six bytes therefore give eight characters, and here the last blank is
        // kept.
        QCOMPARE(info->calls.at(0).name, QStringLiteral("setTag"));
        QCOMPARE(info->calls.at(0).args, QStringList{"ABC ABC "});
        // The second call carries the name stored under address 5, the first argument of the slot.
        QCOMPARE(info->calls.at(1).args, QStringList{"Metran-150 ДИ"});
        info->calls.clear();
        // Zero bytes (a tag never read) are no text: nothing is shown, not "@@@@@@@@".
        m_tabs->toInfoTagUpdateRightPanel(9, 0, 0, 0, 0, 0, 0);
        QCOMPARE(info->calls.at(0).args, QStringList{QString()});
        // Address 9 was never entered, so its name is empty as well.
        QCOMPARE(info->calls.at(1).args, QStringList{QString()});

        // An empty line (address 0 without identity) maps the empty name.
        search->foundLine.clear();
        m_tabs->toTabInsertDevAdr(0, QByteArray());
        QCOMPARE(m_tabs->currentDeviceName(), QString());
        // Asks contains and not value, because value gives an empty name for a missing address
        // too. Address 0 is a key like the others.
        QVERIFY(m_tabs->deviceNames().contains(0));
        m_tabs->toTabClearHashDev();
        QVERIFY(m_tabs->deviceNames().isEmpty());
    }

    void informationFields()
    {
        auto *info = static_cast<Page11 *>(page(11));
        // Descriptor "HELLO" packed in 12 bytes, trailing blanks cut by the engine's decoder.
        const QByteArray descriptor = Tab::packAscii(QStringLiteral("HELLO"), 12);
        // Read as unsigned bytes, since packed codes can set the top bit and a plain char may be
        // negative. The pointer is good only while descriptor lives.
        const auto d = reinterpret_cast<const uchar *>(descriptor.constData());
        m_tabs->toInfoDescriptorUpdateRightPanel(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9],
                                                 d[10], d[11]);
        // Twelve bytes hold sixteen six-bit characters, so HELLO is followed by eleven blanks,
        // which must not reach the page.
        QCOMPARE(info->calls.at(0).args, QStringList{"HELLO"});
        info->calls.clear();
        m_tabs->toInfoLongTagUpdateRightPanel('T', 'a', 'g', 0, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // The long tag is plain text, one character to a byte. It ends at the first zero, so the
        // "x" after it is dropped.
        QCOMPARE(info->calls.at(0).args, QStringList{"Tag"});
        info->calls.clear();
        m_tabs->toInfoLongTagUpdateRightPanel(0, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // With a zero in front the text is already over, and the "x" behind it does not count.
        QCOMPARE(info->calls.at(0).args, QStringList{QString()});
        info->calls.clear();
        m_tabs->toInfoDateUpdateRightPanel(14, 12, 126);
        // The three date values pass in order and unconverted.
        QCOMPARE(info->calls.at(0).args, (QStringList{"14", "12", "126"}));
        // The date is followed by a second call, which has the page apply the information.
        QCOMPARE(info->calls.at(1).name, QStringLiteral("applyInformation"));
    }

    // A password above 32767 reaches the engine's side unchanged.
    void servicePasswordKeepsItsValue()
    {
        QSignalSpy spy(m_tabs, &TabHandler::onSetServPswPressedSgn);
        m_tabs->onSetServPswSlt(1234, 40000);
        QCOMPARE(spy.count(), 1);
        // Squeezed through a signed 16-bit type, 40000 would come out as -25536.
        QCOMPARE(spy.first().at(1).toUInt(), 40000u);
    }

    void pageIcons_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("slot"); // -1: no icon
        // Types and icon slots follow no formula, and types 9 and 16 share slot 12, so the pairs
        // are listed.
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("2") << 2 << 10;
        QTest::newRow("8") << 8 << 14;
        QTest::newRow("9") << 9 << 12;
        QTest::newRow("16") << 16 << 12;
        QTest::newRow("20") << 20 << 15;
        QTest::newRow("24") << 24 << 19;
        QTest::newRow("26") << 26 << 9;
        QTest::newRow("27") << 27 << -1;
    }

    void pageIcons()
    {
        QFETCH(int, type);
        QFETCH(int, slot);
        QIcon *icon = TabHandler::pageIcon(uchar(type));
        // Compares addresses: the relay has to hand out the shared icon itself, not a copy. Type
        // 27 has none and gives null, and the array is not indexed with -1.
        QCOMPARE(icon, slot < 0 ? nullptr : &UiIcons::instance()->icons[slot]);
        QCOMPARE(TabHandler::pageColor(uchar(type)), &UiPalette::instance()->pageColour);
    }

    // Without registered pages results change nothing, and a device choice without
    // the search page locks nothing and asks the engine for nothing. (Runs last: it
    // replaces the registry.)
    void emptyRegistry()
    {
        // Owns the new registry and is local, so the registry goes when this test returns.
        QObject owner;
        TabHandler::create(&owner);
        TabHandler *empty = TabHandler::instance();
        // Calls the result slots with no page to receive them; each must return normally although
        // its target is absent.
        for (const RelayResult &row : TabHandler::resultTable()) {
            // (The search start opens the search page: it is no result for a page.)
            if (qstrcmp(row.relaySlot, "onSearchButtonPressed") != 0)
                QVERIFY(callResult(empty, row.relaySlot));
        }
        QVERIFY(empty->pages().isEmpty());
        QVERIFY(!Tab::isExchangeLocked());
        QSignalSpy spy(empty, &TabHandler::onDblClickTabSgn);
        empty->onDblClickTabSlt(2);
        QCOMPARE(spy.count(), 0);
        // A lock taken without a request would stay on, as no engine result would come to release
        // it.
        QVERIFY(!Tab::isExchangeLocked());
    }
};

QTEST_MAIN(TstRelay)
#include "moc_RelayFixture.cpp"
#include "tst_relay.moc"

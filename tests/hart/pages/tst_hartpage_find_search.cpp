// The device search page end to end: the relay and the real engine sweep a multidrop
// loop of HART 5 and 7 devices in hart-sim, the page lists exactly the devices that
// answered, a chosen device is read and shown, and its polling address is written.
// The search-and-exit mode ends with the summary of the chosen device.

#include "FindPageRig.h"

#include "hart/data/HParameter.h"
#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartLinkSettings.h"
#include "hart/pages/ModelDevices.h"
#include "hart/pages/TabHartInfo.h"
#include "hart/pages/TabHartSearch.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/MessageBox.h"

#include <QLabel>
#include <QListView>
#include <QtTest>

#include <atomic>

using namespace NavuHart;

namespace {

// Polling address, HART revision, expanded type, device id.
const QStringList loop = {
    QStringLiteral("0:5:E4D5:010203"),  QStringLiteral("1:7:1234:000001"),  QStringLiteral("3:7:E4D5:0A0B0C"),
    QStringLiteral("5:7:1234:000005"),  QStringLiteral("7:5:1234:000007"),  QStringLiteral("9:7:1234:000009"),
    QStringLiteral("12:7:1234:00000C"), QStringLiteral("14:7:1234:00000E"),
};
const QList<int> loopAddresses = {0, 1, 3, 5, 7, 9, 12, 14};

std::atomic<int> g_exitCode{-1};

} // namespace

class TstHartPageFindSearch : public QObject {
    Q_OBJECT

    FindPageRig m_rig;

    TabHartSearch *search() const { return m_rig.page<TabHartSearch>(Tab::PageSearch); }
    TabHartInfo *info() const { return m_rig.page<TabHartInfo>(Tab::PageInfo); }
    static ModelDevices *devices() { return ModelDevices::instance(); }

    QList<int> listedAddresses() const
    {
        QList<int> out;
        for (int row = 0; row < devices()->rowCount(); ++row)
            out << devices()->data(devices()->index(row), ModelDevices::AddressRole).toInt();
        return out;
    }

    bool sweepOver()
    {
        return TestSupport::waitFor([this] { return !search()->isSearching(); }, FindPageRig::EventMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start(loop));
        QVERIFY(search());
        QVERIFY(devices());
        EngineReports::setExitHandler([](int code) { g_exitCode = code; });
    }

    void cleanupTestCase() { m_rig.stop(); }

    // "Поиск" starts one sweep of command 0 over addresses 0 to 15 (short frames);
    // the page lists the devices, in address order, and nothing else, and
    // returns to "Поиск" by itself after address 16.
    void sweepFindsEveryDeviceAndOnlyThose()
    {
        const int before = m_rig.requests().size();
        search()->searchButton()->click();
        QCOMPARE(search()->searchButton()->text(), QStringLiteral("Стоп"));
        QVERIFY(search()->searchButton()->isChecked());
        QVERIFY(!search()->addressLabel()->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(search()->addressLabel()->text().startsWith(QStringLiteral("Адрес ")),
                                 FindPageRig::EventMs);
        QVERIFY(sweepOver());
        QCOMPARE(search()->searchButton()->text(), QStringLiteral("Поиск"));
        QVERIFY(!search()->searchButton()->isChecked());
        QVERIFY(search()->addressLabel()->isHidden());

        QCOMPARE(listedAddresses(), loopAddresses);
        const QString ids[] = {"0xE4D5", "0x1234", "0xE4D5", "0x1234",
                               "0x1234", "0x1234", "0x1234", "0x1234"};
        for (int row = 0; row < 8; ++row)
            QCOMPARE(devices()->data(devices()->index(row), ModelDevices::IdRole).toString(), ids[row]);
        QCOMPARE(devices()->data(devices()->index(0), ModelDevices::NameRole).toString(),
                 QStringLiteral("PX 0612/M3-H"));
        QCOMPARE(devices()->data(devices()->index(1), ModelDevices::NameRole).toString(),
                 QStringLiteral("Неизвестное устройство"));

        // Stopped: once the last address has had its attempts, later passes poll
        // nothing and the list stays.
        QVERIFY(FindPageRig::passes(3));
        const int after = m_rig.requests(0).size();
        QVERIFY(FindPageRig::passes(3));
        QCOMPARE(m_rig.requests(0).size(), after);
        QCOMPARE(listedAddresses(), loopAddresses);

        QSet<QString> polled;
        for (const FindPageRig::Request &r : m_rig.requests(0, before)) {
            QVERIFY(!r.longFrame);
            polled.insert(r.address);
        }
        for (int address = 0; address <= 15; ++address)
            QVERIFY2(polled.contains(QString::number(0x80 | address, 16)),
                     qPrintable(QString::number(address)));
    }

    // Once the page has ended the search, what the engine still reports (a sweep it
    // began before it learnt of the end, address 16 once more) changes nothing.
    void lateReportsKeepTheList()
    {
        QVERIFY(!search()->isSearching());
        QSignalSpy toggles(search(), &TabHartSearch::signalSearchStateUpdate);
        search()->setCurrentAddress(16);
        QCOMPARE(search()->addFoundDevice(0, QByteArray::fromHex("E4D5")),
                 QStringLiteral("0 e4d5 PX 0612/M3-H"));
        QCOMPARE(search()->addFoundDevice(1, QByteArray()), QString());
        QCOMPARE(toggles.count(), 0);
        QCOMPARE(listedAddresses(), loopAddresses);
    }

    // Choosing a row re-polls that device; the panel shows its identity and every
    // device page opens up.
    void chosenDeviceIsReadAndShown()
    {
        const int row = listedAddresses().indexOf(3);
        QVERIFY(row >= 0);
        QVERIFY(!TabHandler::instance()->page(Tab::PageInfo)->isEnabled());
        const int before = m_rig.requests().size();
        QSignalSpy chosen(search(), &TabHartSearch::signalSelectDevice);
        search()->deviceList()->setCurrentIndex(devices()->index(row));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), 3);
        QVERIFY(devices()->selectedDevice().selected);
        QCOMPARE(search()->address()->value(), 3);
        QVERIFY(TabHandler::instance()->page(Tab::PageInfo)->isEnabled());
        // 0x0A0B0C = 658188; hart-sim reports hardware revision 3 and software revision 2.
        QTRY_COMPARE_WITH_TIMEOUT(search()->identityTexts(),
                                  (QStringList{"0xe4:d5", "7", "1", "2", "3", "658188"}),
                                  FindPageRig::EventMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), FindPageRig::EventMs);
        m_rig.screenshot(Tab::PageSearch, QStringLiteral("search"));
        const QList<FindPageRig::Request> polls = m_rig.requests(0, before);
        QVERIFY(!polls.isEmpty());
        QCOMPARE(polls.first().address, QStringLiteral("83"));
        QVERIFY(!polls.first().longFrame);
    }

    // Another device chosen while answers go missing: the panel shows nothing of the
    // device before while the new one is read; the screen stays locked through the
    // engine's attempts and unlocks with the new identity; the read says
    // "Ошибка при передаче данных!" in one message that names the failed commands, and
    // nothing else adds a message.
    void missingAnswersKeepOneLockAndOneMessageEach()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), FindPageRig::EventMs);
        QCOMPARE(search()->identityTexts().first(), QStringLiteral("0xe4:d5"));
        m_rig.closeMessages();
        // Three reads of the device's texts and limits unanswered in both their attempts (the
        // workstation's modem heard nothing: an empty answer at once, no answer wait).
        for (int command : {13, 14, 12})
            QVERIFY(m_rig.sim.control(QStringLiteral("fault empty@%1*2").arg(command)));
        TestSupport::QueuedSpy shown(MessageHandler::instance(), &MessageHandler::signalShowMessage);
        // A HART 5 device: every read it is asked has an answer of its own.
        const int row = listedAddresses().indexOf(7);
        QVERIFY(row >= 0);
        search()->deviceList()->setCurrentIndex(devices()->index(row));
        QCOMPARE(search()->identityTexts(), QStringList({"-", "-", "-", "-", "-", "-"}));
        QVERIFY(Tab::isExchangeLocked());
        QVERIFY(TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, FindPageRig::EventMs));
        QCOMPARE(search()->identityTexts().first(), QStringLiteral("0x12:34"));
        QCoreApplication::processEvents();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toString(),
                 QStringLiteral("Ошибка при передаче данных! (команды 13, 14, 12)"));
        QVERIFY(m_rig.sim.control(QStringLiteral("clear")));
        m_rig.closeMessages();
        // The device at 3 is chosen again for the tests after this one.
        search()->deviceList()->setCurrentIndex(devices()->index(listedAddresses().indexOf(3)));
        QTRY_COMPARE_WITH_TIMEOUT(search()->identityTexts().first(), QStringLiteral("0xe4:d5"),
                                  FindPageRig::EventMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), FindPageRig::EventMs);
    }

    // A message shown over the window while "Записать адрес" holds the focus, the window
    // shown but not active (a display without a window manager): Space and Enter reach
    // the message alone, which closes; no address write goes to the device.
    void keysGoToTheMessageNotThePage()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), FindPageRig::EventMs);
        m_rig.closeMessages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainMenu *window = m_rig.window.get();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QWidget other;
        other.resize(50, 50);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!window->isActiveWindow());
        const int before = m_rig.requests().size();
        QSignalSpy written(search(), &TabHartSearch::signalWriteAddress);
        MessageHandler::instance()->showError(QStringLiteral("Команда 7 : Неизвестная команда"));
        QTRY_COMPARE(window->findChildren<MessageBox *>().size(), 1);
        MessageBox *box = window->findChildren<MessageBox *>().first();
        QSignalSpy closed(box, &MessageBox::signalAction);
        // The page behind takes the focus back, as a page filled by a read does.
        search()->writeAddressButton()->setFocus();
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(FindPageRig::passes(2));
        QCOMPARE(written.count(), 0);
        QVERIFY(m_rig.requests(6, before).isEmpty());
        window->hide();
    }

    // "Записать адрес" hands the address field's value to the engine, which writes it
    // with command 6 to the chosen device; the screen is not locked for it. The
    // device keeps its name at the new address: the information page read there
    // names it.
    void writeAddress()
    {
        QTRY_COMPARE_WITH_TIMEOUT(info()->deviceName()->value(), QStringLiteral("PX 0612/M3-H"),
                                  FindPageRig::EventMs);
        const int before = m_rig.requests().size();
        // 4 is free on the loop.
        search()->address()->setValue(4);
        QSignalSpy written(search(), &TabHartSearch::signalWriteAddress);
        search()->writeAddressButton()->click();
        QCOMPARE(written.count(), 1);
        QCOMPARE(written.at(0).at(0).value<uchar>(), uchar(4));
        QVERIFY(!Tab::isExchangeLocked());
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.requests(6, before).isEmpty(), FindPageRig::EventMs);
        const FindPageRig::Request write = m_rig.requests(6, before).first();
        QVERIFY(write.longFrame);
        // New address 4, loop current off (multidrop).
        QCOMPARE(write.data, QStringLiteral("0400"));
        // The engine follows the device to its new address.
        QTRY_COMPARE_WITH_TIMEOUT(HartHandler::instance()->linkSettings()->chosenAddress.load(), 4,
                                  FindPageRig::EventMs);
        // So does the list: the chosen row shows the address the device answers at now.
        QTRY_COMPARE_WITH_TIMEOUT(int(devices()->selectedDevice().address), 4, FindPageRig::EventMs);
        QVERIFY(!listedAddresses().contains(3));
        QCOMPARE(search()->address()->value(), 4);

        // The information page's read polls the device at 4 and names it.
        const int reread = m_rig.requests().size();
        info()->setTag(QString());
        info()->applyInformation(QString());
        info()->readButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.requests(13, reread).isEmpty(), FindPageRig::EventMs);
        QCOMPARE(m_rig.requests(0, reread).value(0).address, QStringLiteral("84"));
        QTRY_COMPARE_WITH_TIMEOUT(info()->tag()->value(), QStringLiteral("SIM TAG "), FindPageRig::EventMs);
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), FindPageRig::EventMs);
        QCOMPARE(info()->deviceName()->value(), QStringLiteral("PX 0612/M3-H"));
        // The workstation is told of the device at its new address; the next test counts the
        // summaries from here.
        auto lastSummary = [this] {
            const QStringList all = m_rig.datagrams(3);
            return all.isEmpty() ? QString() : all.last().left(5);
        };
        QTRY_COMPARE_WITH_TIMEOUT(lastSummary(), QStringLiteral("01 04"), FindPageRig::EventMs);
    }

    // A new search: the identity of the device chosen from the last list goes with it, and
    // stays away while the new list fills. The last list goes at the press: none of its
    // devices can be chosen while the search runs (before the engine reports address 0).
    void newSearchClearsTheIdentityAndTheList()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), FindPageRig::EventMs);
        QCOMPARE(search()->identityTexts().first(), QStringLiteral("0xe4:d5"));
        const int oldRows = devices()->rowCount();
        QVERIFY(oldRows >= 8);
        QSignalSpy chosen(search(), &TabHartSearch::signalSelectDevice);
        search()->searchButton()->click();
        QVERIFY(search()->isSearching());
        QCOMPARE(devices()->rowCount(), 0);
        QVERIFY(!devices()->hasSelectedDevice());
        // A click where the last list's rows stood chooses nothing and stops nothing.
        QListView *list = search()->deviceList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        search()->onListRowChanged(0);
        QCOMPARE(chosen.count(), 0);
        QVERIFY(search()->isSearching());
        const QStringList none = {"-", "-", "-", "-", "-", "-"};
        QCOMPARE(search()->identityTexts(), none);
        QVERIFY(sweepOver());
        QCOMPARE(chosen.count(), 0);
        QVERIFY(listedAddresses().contains(4));
        QCOMPARE(search()->identityTexts(), none);
    }

    // Search and exit: the search runs for real; the user chooses a device while it
    // runs, and the program ends with that device's summary (found, its address).
    void searchAndExitEndsWithTheChosenDevice()
    {
        g_exitCode = -1;
        const int summaries = m_rig.datagrams(3).size();
        // The device at 7 is chosen as the sweep reaches address 8, in the order the page
        // learns of it: the list holds what the sweep found up to there.
        QObject receiver;
        QList<int> listedThen;
        bool searchingThen = false;
        bool stoppedByChoice = false;
        connect(
            HartHandler::instance(), &HartHandler::hartDevTekAdr, &receiver,
            [&](int address) {
                if (address != 8 || !listedThen.isEmpty())
                    return;
                listedThen = listedAddresses();
                searchingThen = search()->isSearching();
                if (listedThen.contains(7))
                    search()->deviceList()->setCurrentIndex(devices()->index(listedThen.indexOf(7)));
                stoppedByChoice = !search()->isSearching();
            },
            Qt::QueuedConnection);
        HartHandler::instance()->SearchAndExit(true);
        QVERIFY(search()->isSearching());
        QTRY_VERIFY_WITH_TIMEOUT(!listedThen.isEmpty(), FindPageRig::EventMs);
        QVERIFY(searchingThen);
        QCOMPARE(listedThen, (QList<int>{0, 1, 4, 5, 7})); // 3 moved to 4 above
        QVERIFY(stoppedByChoice);
        QTRY_COMPARE_WITH_TIMEOUT(g_exitCode.load(), 0, FindPageRig::EventMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.datagrams(3).size(), summaries + 1, FindPageRig::EventMs);
        const QStringList bytes = m_rig.datagrams(3).last().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(bytes.size(), 108);
        QCOMPARE(bytes.at(0), QStringLiteral("01")); // found
        QCOMPARE(bytes.at(1), QStringLiteral("07")); // polling address
    }
};

QTEST_MAIN(TstHartPageFindSearch)
#include "tst_hartpage_find_search.moc"

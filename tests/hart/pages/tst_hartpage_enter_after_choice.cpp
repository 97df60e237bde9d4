// No Enter writes what the user did not press: after a device is chosen and its boxes are
// closed with Enter, Enter pressed once more (and again) sends no write, as the focus rests
// on the device list; after a write button was clicked and its boxes closed, a later Enter
// does not press it again. The address write sends the loop-current mode only of a device
// that reported one. In the configurator's window against hart-sim, the frames read from
// hart-sim's log.

#include "tst_hartpage_service_rig.h"

#include "hart/pages/TabHartSearch.h"
#include "hart/pages/TabHartTrimCurrent.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"

#include <QListView>
#include <QScrollArea>
#include <QWindow>

using namespace NavuHart;

namespace {

// Commands that change what a device holds, as the pages send them.
bool isWrite(int command)
{
    static const QList<int> writes{6,  17, 18, 19, 22, 34, 35, 36, 37, 38,
                                   40, 44, 45, 46, 47, 53, 59, 79, 191};
    return writes.contains(command);
}

QStringList writesOf(const QList<ServiceRig::Request> &sent)
{
    QStringList out;
    for (const ServiceRig::Request &r : sent) {
        if (isWrite(r.command))
            out << QStringLiteral("%1 %2").arg(r.command).arg(QString::fromLatin1(r.data.toHex()));
    }
    return out;
}

// Enter at the window as each box comes, until the screen is free.
bool closeBoxesWithEnter(QWindow *window)
{
    return TestSupport::waitFor(
        [&] {
            if (!ServiceRig::messageBoxes().isEmpty()) {
                QTest::keyClick(window, Qt::Key_Return);
                return false;
            }
            return !Tab::isExchangeLocked() && ScreenLocker::visibleCount() == 0;
        },
        60000);
}

} // namespace

class TstHartPageEnterAfterChoice : public QObject {
    Q_OBJECT

    ServiceRig::Rig m_rig;

    // Only these faults from now on.
    bool faults(const QStringList &specs)
    {
        if (!m_rig.sim.control(QStringLiteral("clear")))
            return false;
        for (const QString &f : specs) {
            if (!m_rig.sim.control(QStringLiteral("fault ") + f))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start({QStringLiteral("--device"), QStringLiteral("0:7:E4D5:020300"),
                             QStringLiteral("--device"), QStringLiteral("1:7:260F:020301"),
                             QStringLiteral("--device"), QStringLiteral("6:7:E330:020302"),
                             QStringLiteral("--device"), QStringLiteral("2:7:E1F1:020303")}));
    }
    void cleanupTestCase() { m_rig.stop(); }

    void enterAfterAChoiceWritesNothing_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("PX 0612/M3-H, 7 refused") << 0 << QStringList{"error=64@7"};
        QTest::newRow("PX 0612/M3-H, reads refused")
            << 0 << QStringList{"error=64@31", "error=64@148", "error=17@80"};
        QTest::newRow("3051C LP") << 1 << QStringList{};
        QTest::newRow("DAV-30M") << 6 << QStringList{};
    }
    void enterAfterAChoiceWritesNothing()
    {
        QFETCH(int, address);
        QFETCH(QStringList, faults);
        QVERIFY(this->faults(faults));
        QWindow *window = m_rig.window->windowHandle();
        QVERIFY(window);
        TabHandler::instance()->openPage(Tab::PageSearch);
        auto *search = dynamic_cast<TabHartSearch *>(TabHandler::instance()->page(Tab::PageSearch));
        QVERIFY(search && search->deviceList());
        const int mark = m_rig.mark();
        TabHandler::instance()->onDblClickTabSlt(address);
        QVERIFY(closeBoxesWithEnter(window));
        m_rig.settle(3);
        QVERIFY(closeBoxesWithEnter(window));
        // The focus the program placed is on the list, on no button that writes.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search->deviceList()));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window, Qt::Key_Return);
        m_rig.settle(3);
        QVERIFY(closeBoxesWithEnter(window));
        const QStringList sent = writesOf(m_rig.requestsSince(mark));
        QVERIFY2(sent.isEmpty(), qPrintable(sent.join(QStringLiteral(", "))));
    }

    // A write button clicked (a DAV-10SH's NAMUR setting), its write done and its boxes
    // closed with Enter: Enter once more presses nothing.
    void enterAfterAClickedWriteDoesNotRepeatIt()
    {
        QVERIFY(faults({}));
        QVERIFY(m_rig.chooseDevice(2, 0xE1F1));
        QWindow *window = m_rig.window->windowHandle();
        QVERIFY(closeBoxesWithEnter(window));
        auto *page = m_rig.open<TabHartTrimCurrent>(Tab::PageTrimCurrent);
        QVERIFY(page && page->namurButton() && page->scrollArea());
        QVERIFY(closeBoxesWithEnter(window));
        HButton *namur = page->namurButton();
        page->scrollArea()->ensureWidgetVisible(namur);
        QTRY_VERIFY(m_rig.window->rect().contains(namur->mapTo(m_rig.window.get(), namur->rect().center())));
        int mark = m_rig.mark();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          namur->mapTo(m_rig.window.get(), namur->rect().center()));
        QVERIFY(m_rig.waitForCommand(mark, 191));
        QVERIFY(closeBoxesWithEnter(window));
        m_rig.settle(3);
        QVERIFY(closeBoxesWithEnter(window));
        mark = m_rig.mark();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window, Qt::Key_Return);
        m_rig.settle(3);
        QVERIFY(closeBoxesWithEnter(window));
        const QStringList sent = writesOf(m_rig.requestsSince(mark));
        QVERIFY2(sent.isEmpty(), qPrintable(sent.join(QStringLiteral(", "))));
    }

    // The address write: the mode goes with the address only when the device reported its
    // own; without it the address goes alone (the device then sets its mode by the address).
    void addressWriteSendsNoModeNobodyRead_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("7 answered") << QStringList{} << QByteArray("\x03\x00", 2);
        QTest::newRow("7 refused") << QStringList{"error=64@7"} << QByteArray("\x03", 1);
    }
    void addressWriteSendsNoModeNobodyRead()
    {
        QFETCH(QStringList, faults);
        QFETCH(QByteArray, data);
        QVERIFY(this->faults(faults));
        QVERIFY(m_rig.chooseDevice(0, 0xE4D5));
        ServiceRig::closeMessages();
        auto *search = dynamic_cast<TabHartSearch *>(TabHandler::instance()->page(Tab::PageSearch));
        QVERIFY(search && search->writeAddressButton());
        search->address()->setValue(3);
        search->address()->markEdited();
        const int mark = m_rig.mark();
        search->writeAddressButton()->click();
        QVERIFY(m_rig.waitForCommand(mark, 6));
        QByteArray sent;
        for (const ServiceRig::Request &r : m_rig.requestsSince(mark)) {
            if (r.command == 6)
                sent = r.data;
        }
        m_rig.settle(3);
        ServiceRig::closeMessages();
        // Back at 0 for what follows.
        const int back = m_rig.mark();
        search->address()->setValue(0);
        search->address()->markEdited();
        search->writeAddressButton()->click();
        QVERIFY(m_rig.waitForCommand(back, 6));
        m_rig.settle(3);
        ServiceRig::closeMessages();
        QCOMPARE(sent.toHex(), data.toHex());
    }
};

QTEST_MAIN(TstHartPageEnterAfterChoice)
#include "tst_hartpage_enter_after_choice.moc"

// Page requests through the relay and the real engine to simulated devices, and the
// engine's results back to the pages: a device chosen on the search page is read and
// its identity reaches the pages; the search start finds the devices.

#include "RelayFixture.h"

#include "framework/Timing.h"
#include "hart/engine/ExternalCommandHandler.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartSimProcess.h"
#include "hart/ui/MainMenu.h"
#include "hart/ui/TabHandler.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <memory>

using namespace NavuHart;
using namespace RelayFixture;

namespace {

bool called(const RecordingPage *page, const QString &name)
{
    for (const Call &call : page->calls) {
        if (call.name == name)
            return true;
    }
    return false;
}

} // namespace

class TstRelaySim : public QObject {
    Q_OBJECT

    HartSimProcess m_sim;
    std::unique_ptr<MainMenu> m_window;

    RecordingPage *page(int id) const
    {
        return static_cast<RecordingPage *>(TabHandler::instance()->page(id));
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        const quint16 own = TestSupport::freeUdpPort();
        const quint16 peer = TestSupport::freeUdpPort();
        QVERIFY(m_sim.start(peer, own,
                            {QStringLiteral("--device"), QStringLiteral("0:7:E4D5:010203"),
                             QStringLiteral("--device"), QStringLiteral("1:7:E4D5:010204")}));
        ExternalCommandHandler::setPorts(own, peer);
        TabHandler::setPageFactory(10, [](QWidget *p) { return new Page10(p); });
        TabHandler::setPageFactory(11, [](QWidget *p) { return new Page11(p); });
        TabHandler::setPageFactory(12, [](QWidget *p) { return new Page12(p); });
        TabHandler::setPageFactory(13, [](QWidget *p) { return new Page13(p); });
        TabHandler::setPageFactory(14, [](QWidget *p) { return new Page14(p); });
        TabHandler::setPageFactory(15, [](QWidget *p) { return new Page15(p); });
        TabHandler::setPageFactory(16, [](QWidget *p) { return new Page16(p); });
        m_window = std::make_unique<MainMenu>();
    }

    void cleanupTestCase() { m_window.reset(); }

    // The device chosen on the search page (its signal carries polling address 1):
    // the screen locks, the device pages open up, the engine reads the device and
    // its identity reaches the pages, which releases the lock.
    void chosenDeviceIsRead()
    {
        if (m_window->missingEngineHops().contains(QStringLiteral("onRePollDevAction")) ||
            m_window->missingEngineHops().contains(QStringLiteral("hartRepoll")))
            QSKIP("the engine has no re-poll yet");
        QVERIFY(!page(12)->isEnabled());
        const int builds = page(12)->builds;
        QVERIFY(page(10)->fire("signalSelectDevice"));
        QVERIFY(Tab::isExchangeLocked());
        QVERIFY(page(12)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(called(page(10), QStringLiteral("updateIdentity")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), 20000);
        QVERIFY(called(page(11), QStringLiteral("updateIdentity")));
        QVERIFY(page(12)->builds > builds);
        QVERIFY(!m_sim.requests().isEmpty());
    }

    // The search start on the search page runs the engine's search, which reports
    // the answering devices to the search page by address.
    void searchFindsTheDevices()
    {
        if (m_window->missingEngineHops().contains(QStringLiteral("PuskStopSearchLockAction")) ||
            m_window->missingEngineHops().contains(QStringLiteral("hartDevFound")))
            QSKIP("the engine has no search yet");
        page(10)->calls.clear();
        QVERIFY(page(10)->fire("signalSearchStateUpdate"));
        auto found = [this](const QString &address) {
            for (const Call &call : page(10)->calls) {
                if (call.name == QLatin1String("addFoundDevice") && call.args.value(0) == address &&
                    !call.args.value(1).isEmpty())
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(found(QStringLiteral("0")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(found(QStringLiteral("1")), 20000);
        QVERIFY(called(page(10), QStringLiteral("setCurrentAddress")));
        // Stop the search again.
        QVERIFY(page(10)->fire("signalSearchStateUpdate"));
    }
};

QTEST_MAIN(TstRelaySim)
#include "moc_RelayFixture.cpp"
#include "tst_relay_sim.moc"

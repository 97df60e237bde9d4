// The configurator whose own UDP port another program holds: no device can answer it, so
// "Поиск" says so and runs no search, and the search-and-exit mode ends at once with no
// device instead of waiting for a search that cannot run.

#include "FindPageRig.h"

#include "hart/engine/HartEngineReports.h"
#include "hart/engine/HartHandler.h"
#include "hart/engine/HartLinkSettings.h"
#include "hart/pages/ModelDevices.h"
#include "hart/pages/TabHartSearch.h"
#include "hart/ui/kit/HButton.h"

#include <QLabel>
#include <QtTest>

#include <atomic>

using namespace NavuHart;

namespace {

std::atomic<int> g_exitCode{-1};

} // namespace

class TstHartPageSearchUnbound : public QObject {
    Q_OBJECT

    FindPageRig m_rig;

    TabHartSearch *search() const { return m_rig.page<TabHartSearch>(Tab::PageSearch); }
    HartHandler *engine() const { return HartHandler::instance(); }

    QStringList unboundMessages() const { return m_rig.messages().filter(QStringLiteral("Порт UDP")); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start({QStringLiteral("0:7:1234:000010")}, {}, true));
        QVERIFY(search());
        QVERIFY(!ExternalCommandHandler::instance()->isBound());
        EngineReports::setExitHandler([](int code) { g_exitCode = code; });
        // The engine says it once as it starts.
        QTRY_COMPARE_WITH_TIMEOUT(unboundMessages().size(), 1, FindPageRig::EventMs);
        m_rig.closeMessages();
    }

    void cleanupTestCase() { m_rig.stop(); }

    // Each press of "Поиск" says why no search runs; the button stays "Поиск", the engine
    // stays stopped and nothing goes out.
    void searchSaysWhyAndDoesNotRun()
    {
        const QString text = engine()->unboundLinkText();
        QVERIFY(text.contains(QString::number(ExternalCommandHandler::instance()->ownPort())));
        for (int press = 0; press < 2; ++press) {
            QSignalSpy toggles(search(), &TabHartSearch::signalSearchStateUpdate);
            search()->searchButton()->click();
            QVERIFY(!search()->isSearching());
            QCOMPARE(search()->searchButton()->text(), QStringLiteral("Поиск"));
            QVERIFY(!search()->searchButton()->isChecked());
            QVERIFY(search()->addressLabel()->isHidden());
            QCOMPARE(toggles.count(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(unboundMessages(), QStringList{text}, FindPageRig::EventMs);
            m_rig.closeMessages();
        }
        QVERIFY(FindPageRig::passes(3));
        QVERIFY(engine()->linkSettings()->searchStopped.load());
        QCOMPARE(ModelDevices::instance()->rowCount(), 0);
        QVERIFY(m_rig.sim.requests().isEmpty());
    }

    // The search-and-exit mode: told once more, then the program ends as after a search
    // that found nothing.
    void searchAndExitEndsAtOnce()
    {
        g_exitCode = -1;
        engine()->SearchAndExit(true);
        QVERIFY(!search()->isSearching());
        QTRY_COMPARE_WITH_TIMEOUT(g_exitCode.load(), 0, FindPageRig::EventMs);
        QCOMPARE(unboundMessages().size(), 1);
        QVERIFY(m_rig.sim.requests().isEmpty());
    }
};

QTEST_MAIN(TstHartPageSearchUnbound)
#include "tst_hartpage_search_unbound.moc"

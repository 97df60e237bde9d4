// The loop-current page shows the calibrator's current ("Ток НАВУ") only once the
// workstation has measured it: before the first measurement, and again after another
// device is chosen, the row shows "-", never 0 mA.

#include "tst_hartpage_service_rig.h"

#include "hart/pages/TabHartTrimCurrent.h"

#include <cmath>

using namespace NavuHart;

class TstHartPageLoopCurrentUnmeasured : public QObject {
    Q_OBJECT

    ServiceRig::Rig m_rig;

    // The device chosen and its loop-current page showing the engine's next output read.
    TabHartTrimCurrent *openAndRead(int address, int type)
    {
        if (!m_rig.chooseDevice(address, type))
            return nullptr;
        TestSupport::QueuedSpy outputRead(HartHandler::instance(), &HartHandler::hartRead_PV_Iout);
        auto *page = m_rig.open<TabHartTrimCurrent>(Tab::PageTrimCurrent);
        if (!page || !outputRead.wait(30000))
            return nullptr;
        return page;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_rig.start({QStringLiteral("--device"), QStringLiteral("0:7:E4D5:010203"),
                             QStringLiteral("--device"), QStringLiteral("1:7:3E01:010204")}));
    }
    void cleanupTestCase() { m_rig.stop(); }

    void noCurrentBeforeAMeasurement()
    {
        TabHartTrimCurrent *page = openAndRead(0, 0xE4D5);
        QVERIFY(page);
        QVERIFY(std::isnan(page->measuredCurrent->value()));
        QCOMPARE(page->measuredCurrent->toString(), QStringLiteral("-"));

        m_rig.peer.reportCurrent(7.5);
        QTRY_COMPARE_WITH_TIMEOUT(page->measuredCurrent->value(), 7.5, 30000);

        // Another device: its page waits for a measurement of its own.
        page = openAndRead(1, 0x3E01);
        QVERIFY(page);
        QCOMPARE(page->measuredCurrent->toString(), QStringLiteral("-"));
        m_rig.peer.reportCurrent(12.25);
        QTRY_COMPARE_WITH_TIMEOUT(page->measuredCurrent->value(), 12.25, 30000);
    }
};

QTEST_MAIN(TstHartPageLoopCurrentUnmeasured)
#include "tst_hartpage_loop_current_unmeasured.moc"

// Only the page shown reads the device periodically: the output page's readings stop while
// another page (the search page) is shown, also when a NAMUR request or a relay test that
// paused them ends meanwhile; a waiting sensor trim step reads its live value only while
// the sensor page is shown. Checked on the frames hart-sim logs.

#include "FindPageRig.h"

#include "hart/engine/HartHandler.h"

#include <QtTest>

#include <functional>

using namespace NavuHart;

namespace {

// Polling address, HART revision, expanded type, device id.
const QStringList loop = {
    QStringLiteral("0:7:E1F1:000100"), // DAV-10SH: NAMUR levels
    QStringLiteral("1:7:E332:000101"), // VEYA TM-2Ex: relay test
    QStringLiteral("2:7:E4D5:000102"), // PX 0612/M3-H: zero trim
};

} // namespace

class TstHartPageHiddenReads : public QObject {
    Q_OBJECT

    FindPageRig m_rig;

    HartHandler *engine() const { return HartHandler::instance(); }
    void show(int pageId)
    {
        m_rig.window->onTabMenuOpen(pageId);
        QCoreApplication::processEvents();
    }
    // Requests of `command` in the passes after the ones already running have ended.
    int readsOver(int command, unsigned passes)
    {
        if (!FindPageRig::passes(2))
            return -1;
        const int mark = m_rig.requests().size();
        if (!FindPageRig::passes(passes))
            return -1;
        return m_rig.requests(command, mark).size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start(loop));
        m_rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_rig.window.get()));
    }

    void cleanupTestCase() { m_rig.stop(); }

    // The output page reads command 3 every pass while shown; the search page shown after
    // it (as its tab does), nothing, whatever ended meanwhile.
    void hiddenOutputPageReadsNothing_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("request");
        QTest::newRow("page hidden") << 0 << -1 << 0;
        QTest::newRow("NAMUR levels set meanwhile") << 0 << 191 << 0;
        QTest::newRow("relay test ended meanwhile") << 1 << 135 << 2;
    }

    void hiddenOutputPageReadsNothing()
    {
        QFETCH(int, address);
        QFETCH(int, command);
        QFETCH(int, request);
        QVERIFY(m_rig.choose(address));
        m_rig.closeMessages();
        show(Tab::PageTrimCurrent);
        QVERIFY(FindPageRig::passes(1));
        const int shown = m_rig.requests().size();
        QVERIFY(FindPageRig::passes(2));
        QVERIFY(!m_rig.requests(3, shown).isEmpty());

        const int asked = m_rig.requests().size();
        if (command == 191)
            engine()->onBtnSetNamurAction();
        else if (command == 135)
            engine()->TestRelayAction(uchar(request));
        show(Tab::PageSearch);
        if (command >= 0)
            QTRY_VERIFY_WITH_TIMEOUT(!m_rig.requests(command, asked).isEmpty(), FindPageRig::EventMs);
        QCOMPARE(readsOver(3, 3), 0);

        // Shown again, it reads again.
        show(Tab::PageTrimCurrent);
        QVERIFY(readsOver(3, 2) > 0);
        show(Tab::PageSearch);
        QCOMPARE(readsOver(3, 2), 0);
    }

    // A zero trim step waits for the user and reads the live value (command 1) every pass
    // while the sensor page is shown, none while the search page is; the step itself stays.
    void waitingSensorStepReadsOnlyWhileShown()
    {
        QVERIFY(m_rig.choose(2));
        m_rig.closeMessages();
        show(Tab::PageTrimSensor);
        engine()->onBtnAdjustZeroSensorAction(0.0f);
        QVERIFY(engine()->flag_AdjustZeroArmed.load() != 0);
        QVERIFY(readsOver(1, 2) > 0);

        show(Tab::PageSearch);
        QCOMPARE(readsOver(1, 3), 0);
        QVERIFY(engine()->flag_AdjustZeroArmed.load() != 0);

        show(Tab::PageTrimSensor);
        QVERIFY(readsOver(1, 2) > 0);
        engine()->flag_AdjustZeroArmed = 0;
        show(Tab::PageSearch);
    }
};

QTEST_MAIN(TstHartPageHiddenReads)
#include "tst_hartpage_hidden_reads.moc"

// The device settings page, driven headless against the calibrator simulator.

#include "device/PageRig.h"
#include "device/TabSettings.h"
#include "framework/HButton.h"
#include "framework/HTableEditItem.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"

#include <QDateTime>
#include <QLabel>
#include <QtTest>

using H = ModbusHandler;

// Drives one settings page by simulated clicks and compares the model fields, the table rows and
// the simulator's transcript with what each action should leave behind. The slots share one
// simulator, rig and page and run in the order they are declared, so registers and selections left
// by one test are still there for the next. A test usually scripts the simulator, lets click()
// wait until the device action has finished, and then polls for the effect on the page, which may
// follow later through the event loop.
class TestTabSettings : public QObject {
    Q_OBJECT

private:
    SimRig m_sim;
    PageRig *m_rig = nullptr;
    TabSettings *m_page = nullptr;

    HButton *button(uchar id) const
    {
        for (HButton *b : m_page->findChildren<HButton *>()) {
            if (b->id() == id)
                return b;
        }
        return nullptr;
    }
    // The number of finished actions is taken before the click, so an earlier finish of the same
    // action cannot end the wait. The id must belong to a button of the page, because button()
    // gives null for an unknown one.
    bool click(uchar id, int last)
    {
        const int from = m_rig->finished.size();
        QTest::mouseClick(button(id), Qt::LeftButton);
        return m_rig->waitFinished(last, from);
    }
    int rows() const { return m_page->table()->model()->rowCount(); }

private slots:
    void initTestCase()
    {
        // The scale is set before the rig, the page and the driver exist, so none of them is built
        // under the default timing.
        Timing::setScale(0.04);
        m_rig = new PageRig;
        const quint16 port = PageRig::startSimulator(m_sim, {QStringLiteral("--mode"), QStringLiteral("0")});
        QVERIFY(port != 0);
        // Settings as a calibrator keeps them: 100 %, dimming off, 50 %, 30 s, blue, 30 minutes, 4, 2, on,
        // off.
        QVERIFY(m_sim.sim.control(QStringLiteral("set H 17 8 0 4 0x1E00 0 2 4 2 1 0")));
        m_rig->useSimulator(port);
        m_page = new TabSettings;
        m_page->show();
        PageRig::driver()->start();
        QVERIFY(m_rig->run(H::actConnect, H::actReadAll));
        QVERIFY(PageRig::device()->isConnected());
    }

    void cleanupTestCase()
    {
        // The page goes before the rig it was driven with, and the simulator stops only after both
        // are gone.
        delete m_page;
        delete m_rig;
        m_sim.sim.stop();
    }

    void init()
    {
        QVERIFY(m_sim.sim.control(QStringLiteral("clear")));
        // Tests check that this list is empty or compare its entries, so a message left by the
        // previous test would decide their result.
        m_rig->messages.clear();
    }

    void readsEditsAndWrites()
    {
        QVERIFY(click(0, H::actReadSettings));
        QVERIFY(TestSupport::waitFor([&] { return rows() == 12; }));
        ModelSettings *m = ModelSettings::instance();
        // The values come from the ten registers set in initTestCase: H17 = 8 is the brightness
        // and H23 = 4 the averages. The high byte of 0x1E00 is 30, which matches the delay of 30
        // s.
        QCOMPARE(m->prBrightness->value(), uchar(8));
        QCOMPARE(m->prDimmingDelay->value(), QTime(0, 0, 30));
        QCOMPARE(m->prHardwareAverages->value(), 4);
        QVERIFY(!m_page->writeButton()->isHighlighted());

        // An edit in the table shows the dependent rows at once and marks the write button.
        m->prDimming->setValue(1);
        auto *delegate = qobject_cast<HTableEditItem *>(m_page->table()->itemDelegateForColumn(1));
        QVERIFY(delegate);
        // No editor is opened here, so the test emits the delegate's signal itself. The rows are
        // compared without waiting: switching dimming on must add two rows at once, 12 + 2 = 14.
        emit delegate->signalChange();
        QCOMPARE(rows(), 14);
        QVERIFY(m_page->writeButton()->isHighlighted());

        // Writing copies every value into the image and sends both blocks.
        m->prHardwareAverages->setValue(9);
        // The mark limits the transcript to this write, leaving out the traffic of the connection
        // and the first read.
        const int mark = m_sim.sim.mark();
        // The write also ends with actReadSettings, so the wait covers both the write and the read
        // after it.
        QVERIFY(click(1, H::actReadSettings));
        QVERIFY(!m_page->writeButton()->isHighlighted());
        const QStringList log = m_sim.transcript(mark);
        // Modbus function 16 writes several registers: 10 from address 17, then 54 from address
        // 768.
        QVERIFY(log.contains(QStringLiteral("16 17 10 ok")));
        QVERIFY(log.contains(QStringLiteral("16 768 54 ok")));
        // Read back from the simulator into a cleared image.
        PageRig::device()->blockSettings.clear();
        QVERIFY(click(0, H::actReadSettings));
        // The block is indexed from its first register, H17, so H23 is element 6 and H18 is
        // element 1.
        QCOMPARE(PageRig::device()->blockSettings.data(23 - 17), quint16(9));
        QCOMPARE(PageRig::device()->blockSettings.data(18 - 17), quint16(1));
        QCOMPARE(m->prHardwareAverages->value(), 9);
        QCOMPARE(rows(), 14);
        QVERIFY(m_rig->messages.isEmpty());
    }

    void readErrorIsShownAndTheTableStillRefreshed()
    {
        // The four attempts of the read of H17..26 are refused.
        QVERIFY(m_sim.sim.control(QStringLiteral("exception 4 4 3")));
        // Highlighted beforehand, so that finding it plain later shows the refresh ran although
        // the read failed.
        m_page->writeButton()->setHighlighted(true);
        QVERIFY(click(0, H::actReadSettings));
        QVERIFY(TestSupport::waitFor([&] { return !m_rig->messages.isEmpty(); }));
        QCOMPARE(m_rig->messages, QStringList{QStringLiteral("Ошибка чтения параметров!")});
        QVERIFY(!m_page->writeButton()->isHighlighted());
        QVERIFY(rows() > 0);
    }

    void statusReadInMeasurementDisablesThePage()
    {
        QVERIFY(m_sim.sim.control(QStringLiteral("set I 0 5")));
        QVERIFY(m_rig->run(H::actReadStatus));
        QVERIFY(TestSupport::waitFor([&] { return !m_page->isEnabled(); }));
        // In Qt a child of a disabled widget reports itself disabled too, so the table and the
        // buttons follow the page.
        QVERIFY(!m_page->table()->isEnabled());
        QVERIFY(!button(2)->isEnabled());
        // The register is put back because a disabled page ignores mouse clicks, and the clock
        // tests below click its buttons.
        QVERIFY(m_sim.sim.control(QStringLiteral("set I 0 0")));
        QVERIFY(m_rig->run(H::actReadStatus));
        QVERIFY(TestSupport::waitFor([&] { return m_page->isEnabled(); }));
    }

    // The calibrator's clock set 90 s ahead of the PC reads back with that difference.
    void clockDifference()
    {
        Settings *s = Settings::instance();
        // The extra half second leaves room for the time the exchange takes, so the difference
        // still counts as 90 whole seconds, shown as 1 min 30 s.
        s->deviceDateTime->setValue(QDateTime::currentDateTime().addMSecs(90500));
        QVERIFY(click(3, H::actReadDateTime));
        QVERIFY(TestSupport::waitFor([&] { return !m_page->clockLabel()->text().isEmpty(); }));
        QCOMPARE(s->deviceClockOffset(), qint64(90));
        QCOMPARE(m_page->clockLabel()->text(), QStringLiteral("Разница во времени с ПК:  1 мин 30 c"));

        // The PC's time: no difference left.
        QVERIFY(click(4, H::actReadDateTime));
        // The offset holds 90 from the first half until the new reading arrives. The wait has only
        // an upper bound, so the next line also limits how far it may be negative.
        QVERIFY(TestSupport::waitFor([&] { return s->deviceClockOffset() < 2; }));
        QVERIFY(qAbs(s->deviceClockOffset()) <= 1);
        QVERIFY(qAbs(s->deviceDateTime->value().secsTo(QDateTime::currentDateTime())) <= 2);
        QVERIFY(m_rig->messages.isEmpty());
    }

    void clockWriteFailureIsShown()
    {
        QVERIFY(m_sim.sim.control(QStringLiteral("busy error")));
        // The sequence still reaches actReadDateTime after the failed write, so click() succeeds
        // and the failure shows only in the message.
        QVERIFY(click(3, H::actReadDateTime));
        QVERIFY(TestSupport::waitFor([&] { return !m_rig->messages.isEmpty(); }));
        QCOMPARE(m_rig->messages.first(), QStringLiteral("Ошибка записи параметров!"));
    }
};

QTEST_MAIN(TestTabSettings)
#include "tst_TabSettings.moc"

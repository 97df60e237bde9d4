// The sensor page's writes with no edit against hart-sim, each read of each family
// refused or cut in turn.

#include "writes_given_rig.h"

using namespace WritesGiven;

class TstHartPageWritesGivenSensor : public QObject {
    Q_OBJECT

    PageWrites m_writes;

private slots:
    void initTestCase() { QVERIFY(m_writes.start()); }
    void cleanupTestCase() { m_writes.stop(); }

    void nothingRefusedWritesTheDevicesValues_data()
    {
        PageWrites::nothingRefusedRows(PageWrites::onPage(Tab::PageTrimSensor));
    }
    void nothingRefusedWritesTheDevicesValues() { m_writes.nothingRefusedWritesTheDevicesValues(); }

    void failedReadIsNotWritten_data()
    {
        PageWrites::failedReadRows(PageWrites::onPage(Tab::PageTrimSensor));
    }
    void failedReadIsNotWritten() { m_writes.failedReadIsNotWritten(); }
};

QTEST_MAIN(TstHartPageWritesGivenSensor)
#include "tst_hartpage_writes_given_sensor.moc"

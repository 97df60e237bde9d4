// The configuration page's writes with no edit against hart-sim for the second third of
// its families, each read refused or cut in turn.

#include "writes_given_rig.h"

using namespace WritesGiven;

class TstHartPageWritesGivenConfigB : public QObject {
    Q_OBJECT

    PageWrites m_writes;

private slots:
    void initTestCase() { QVERIFY(m_writes.start()); }
    void cleanupTestCase() { m_writes.stop(); }

    void nothingRefusedWritesTheDevicesValues_data()
    {
        PageWrites::nothingRefusedRows(PageWrites::part(Tab::PageConfiguration, 1, 3));
    }
    void nothingRefusedWritesTheDevicesValues() { m_writes.nothingRefusedWritesTheDevicesValues(); }

    void failedReadIsNotWritten_data()
    {
        PageWrites::failedReadRows(PageWrites::part(Tab::PageConfiguration, 1, 3));
    }
    void failedReadIsNotWritten() { m_writes.failedReadIsNotWritten(); }
};

QTEST_MAIN(TstHartPageWritesGivenConfigB)
#include "tst_hartpage_writes_given_config_b.moc"

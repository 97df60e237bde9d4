// The information page's writes with no edit against hart-sim for the last third of the
// families, each read refused or cut in turn.

#include "writes_given_rig.h"

using namespace WritesGiven;

class TstHartPageWritesGivenInfoC : public QObject {
    Q_OBJECT

    PageWrites m_writes;

private slots:
    void initTestCase() { QVERIFY(m_writes.start()); }
    void cleanupTestCase() { m_writes.stop(); }

    void nothingRefusedWritesTheDevicesValues_data()
    {
        PageWrites::nothingRefusedRows(PageWrites::part(Tab::PageInfo, 2, 3));
    }
    void nothingRefusedWritesTheDevicesValues() { m_writes.nothingRefusedWritesTheDevicesValues(); }

    void failedReadIsNotWritten_data() { PageWrites::failedReadRows(PageWrites::part(Tab::PageInfo, 2, 3)); }
    void failedReadIsNotWritten() { m_writes.failedReadIsNotWritten(); }
};

QTEST_MAIN(TstHartPageWritesGivenInfoC)
#include "tst_hartpage_writes_given_info_c.moc"

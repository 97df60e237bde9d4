// One page's writes with no edit against hart-sim, for part WRITES_PART of WRITES_PARTS
// of its families, each read refused or cut in turn. Built once per part (see
// CMakeLists.txt): the cases of a page would take too long for one executable.

#include "writes_given_rig.h"

using namespace WritesGiven;

class TstHartPageWritesGivenPart : public QObject {
    Q_OBJECT

    PageWrites m_writes;

    static PageWrites::Filter cases()
    {
        return PageWrites::part(Tab::PageId(WRITES_PAGE), WRITES_PART, WRITES_PARTS);
    }

private slots:
    void initTestCase() { QVERIFY(m_writes.start()); }
    void cleanupTestCase() { m_writes.stop(); }

    void nothingRefusedWritesTheDevicesValues_data() { PageWrites::nothingRefusedRows(cases()); }
    void nothingRefusedWritesTheDevicesValues() { m_writes.nothingRefusedWritesTheDevicesValues(); }

    void failedReadIsNotWritten_data() { PageWrites::failedReadRows(cases()); }
    void failedReadIsNotWritten() { m_writes.failedReadIsNotWritten(); }
};

QTEST_MAIN(TstHartPageWritesGivenPart)
#include "writes_given_part.moc"

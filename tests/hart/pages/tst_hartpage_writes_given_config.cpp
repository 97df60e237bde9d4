// The configuration page's writes with no edit against hart-sim for the rest of its
// families (the first part runs in tst_hartpage_writes_given), each read refused or cut
// in turn.

#include "writes_given_rig.h"

using namespace WritesGiven;

namespace {

bool rest(const Dependency &d)
{
    return d.page == Tab::PageConfiguration && !firstConfigurationPart(d);
}

} // namespace

class TstHartPageWritesGivenConfig : public QObject {
    Q_OBJECT

    PageWrites m_writes;

private slots:
    void initTestCase() { QVERIFY(m_writes.start()); }
    void cleanupTestCase() { m_writes.stop(); }

    void nothingRefusedWritesTheDevicesValues_data() { PageWrites::nothingRefusedRows(rest); }
    void nothingRefusedWritesTheDevicesValues() { m_writes.nothingRefusedWritesTheDevicesValues(); }

    void failedReadIsNotWritten_data() { PageWrites::failedReadRows(rest); }
    void failedReadIsNotWritten() { m_writes.failedReadIsNotWritten(); }
};

QTEST_MAIN(TstHartPageWritesGivenConfig)
#include "tst_hartpage_writes_given_config.moc"

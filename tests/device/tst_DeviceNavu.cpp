/*
 * Checks the in-memory image of the calibrator: 34 register blocks, reached by number or by name,
 * and the state kept beside them. Registers are addressed inside a block by offset, the register
 * address minus the block's start. Connecting and disconnecting drives a change signal and the
 * clearing of the information block, while sensor counts and pending writes are taken over only
 * when asked for. Most tests build a device of their own; the last one covers the single instance
 * shared by the process.
 */
#include "device/DeviceNavu.h"

#include <QSignalSpy>
#include <QtTest>

class TestDeviceNavu : public QObject {
    Q_OBJECT

private slots:
    // The calibrator's register map: block order, start, count and kind.
    void blocks_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("kind");
        const int I = RegisterBlock::Input, H = RegisterBlock::Holding;
        // Start, count and kind by block number. The order is part of the contract, since an
        // address does not name one block: 80 starts both an input and a holding block, and
        // 1536+512, 1536+3 and 1538+511 overlap.
        const int map[34][3] = {{0, 1, I},      {1, 10, I},    {13, 4, H},     {16, 44, I},    {80, 57, I},
                                {144, 11, I},   {48, 17, H},   {80, 59, H},    {0, 1, H},      {1, 1, H},
                                {17, 10, H},    {336, 99, H},  {435, 1, H},    {436, 124, H},  {768, 54, H},
                                {1264, 4, H},   {1281, 92, H}, {1373, 44, H},  {1417, 4, H},   {1421, 18, H},
                                {1440, 46, H},  {1486, 32, H}, {1518, 1, H},   {1536, 512, H}, {1536, 3, H},
                                {1538, 511, H}, {2048, 1, H},  {2304, 2, H},   {2306, 2, H},   {2308, 2, H},
                                {2310, 2, H},   {2312, 21, H}, {2336, 126, H}, {2561, 104, H}};
        // Row names count from 1, the index from 0, so the row "5: 80+57" tests block(4).
        for (int n = 0; n < 34; ++n)
            QTest::addRow("%d: %d+%d", n + 1, map[n][0], map[n][1])
                << n << map[n][0] << map[n][1] << map[n][2];
    }
    void blocks()
    {
        QFETCH(int, n);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(int, kind);
        DeviceNavu d;
        RegisterBlock *b = d.block(n);
        // A null pointer has to end the test here, before the block is used.
        QVERIFY(b);
        QCOMPARE(b->start(), start);
        QCOMPARE(b->count(), count);
        QCOMPARE(int(b->kind()), kind);
        // A new device starts with zeros in its registers.
        for (int i = 0; i < count; ++i)
            QCOMPARE(b->data(i), quint16(0));
    }

    void namedBlocks()
    {
        DeviceNavu d;
        QCOMPARE(d.block(4), &d.blockLive);
        QCOMPARE(d.block(33), &d.blockVerification);
        // The last valid number is 33; the one after it gives null and not a block.
        QCOMPARE(d.block(34), nullptr);
        d.blockMode.setData(0, 7);
        QCOMPARE(d.mode(), quint16(7));
        // Typed values are placed by address minus the block's start.
        d.blockExternal.setDataDouble(146 - 144, 21.5);
        QCOMPARE(d.blockExternal.dataDouble(2), 21.5);
    }

    void connection()
    {
        DeviceNavu d;
        QSignalSpy changed(&d, &DeviceNavu::signalConnectionChanged);
        // A new device is already disconnected, so this changes nothing and sends no signal.
        d.setConnected(false);
        QCOMPARE(changed.count(), 0);
        d.blockInfo.setDataString(0, QStringLiteral("NAVU-7700"), 20);
        // Offset 43 is the last register of the block, 16 + 43 = 59. Filling both ends lets the
        // check below notice a block cleared only in part.
        d.blockInfo.setData(43, 1);
        d.setConnected(true);
        QVERIFY(d.isConnected());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        QCOMPARE(d.blockInfo.dataString(0, 20), QStringLiteral("NAVU-7700")); // kept while connected
        // Setting the same state again must not signal a second time.
        d.setConnected(true);
        QCOMPARE(changed.count(), 1);
        d.setConnected(false);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toBool(), false);
        for (int i = 0; i < 44; ++i)
            QCOMPARE(d.blockInfo.data(i), quint16(0)); // registers 16..59 cleared

        // A calibrator seen polled by another program stays so over connections.
        d.setSharedPolling(true);
        d.setConnected(true);
        d.setConnected(false);
        d.setConnected(true);
        QVERIFY(d.isSharedPolling());
    }

    void orderIndex_data()
    {
        QTest::addColumn<int>("reg59");
        QTest::addColumn<int>("index");
        QTest::newRow("A") << 0 << 0;
        QTest::newRow("B") << 1 << 1;
        // Only the value 1 selects index 1; 2 and 0xFFFF fall back to 0 like 0 itself.
        QTest::newRow("2") << 2 << 0;
        QTest::newRow("0xFFFF") << 0xFFFF << 0;
    }
    void orderIndex()
    {
        QFETCH(int, reg59);
        QFETCH(int, index);
        DeviceNavu d;
        d.blockInfo.setData(59 - 16, quint16(reg59));
        QCOMPARE(int(d.orderIndex()), index);
    }

    void externalSensorCounts()
    {
        DeviceNavu d;
        // One register carries two counts: 0x0305 has 5 in the low byte for A and 3 in the high
        // byte for B.
        d.blockExternal.setData(0, 0x0305);
        QCOMPARE(int(d.externalSensorCount()), 0); // taken only on request
        d.updateExternalSensorCounts();
        QCOMPARE(int(d.externalCountA()), 5);
        QCOMPARE(int(d.externalCountB()), 3);
        // The result is 5 and not the sum 8.
        QCOMPARE(int(d.externalSensorCount()), 5);
    }

    void pendingWrites()
    {
        DeviceNavu d;
        // A range is given by register address and turns it into an offset: 340 - 336 = 4 here,
        // and 492 - 436 = 56 for the next one.
        d.appendPendingWrite(RegisterRange(&d.blockCalibration, 340, 2));
        d.appendPendingWrite(RegisterRange(&d.blockCoefficients, 492, 4));
        QCOMPARE(d.pendingWriteCount(), 2);
        // Taking hands over the ranges in the order they were added and empties the queue, so none
        // is written twice.
        const QList<RegisterRange> taken = d.takePendingWrites();
        QCOMPARE(taken.size(), 2);
        QCOMPARE(taken[0].offset(), 4);
        QCOMPARE(taken[1].offset(), 56);
        QCOMPARE(d.pendingWriteCount(), 0);
    }

    void processWideInstance()
    {
        // Qt Test runs the functions in the order of declaration, so this also shows that the
        // devices of the tests above left no instance behind.
        QCOMPARE(DeviceNavu::instance(), nullptr);
        DeviceNavu::create(this);
        DeviceNavu *first = DeviceNavu::instance();
        QVERIFY(first);
        // A second call keeps the existing device, so pointers already handed out stay valid.
        DeviceNavu::create(this);
        QCOMPARE(DeviceNavu::instance(), first);
        // Deleting the device also resets the shared pointer, so instance() does not return a
        // dangling one.
        delete first;
        QCOMPARE(DeviceNavu::instance(), nullptr);
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestDeviceNavu)
#include "tst_DeviceNavu.moc"

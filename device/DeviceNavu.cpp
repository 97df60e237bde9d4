/*
 * Holds the register image as separate blocks, each set to a fixed address range in the
 * constructor, together with state flags, the external sensor counts and a queue of written
 * ranges. The flags and counts are atomics and the queue has its own mutex, so these can be used
 * from several threads. Flag setters emit their signal only when the value really changes, and a
 * change of connection also resets the answering and live flags. The object is reached through one
 * global pointer, which create() sets and the destructor clears.
 */
#include "device/DeviceNavu.h"

namespace {
DeviceNavu *g_instance = nullptr;
}

DeviceNavu::DeviceNavu(QObject *parent) : QObject(parent)
{
    // Each init() takes the first register, the number of registers and the register kind, so
    // blockDateTime with 13 and 4 covers H13 to H16. Holding and input registers are numbered
    // separately: H16 belongs to the clock, while I16 starts blockInfo.
    const uchar H = RegisterBlock::Holding;
    const uchar I = RegisterBlock::Input;
    blockMode.init(0, 1, I);
    blockIdentity.init(1, 10, I);
    blockDateTime.init(13, 4, H);
    blockInfo.init(16, 44, I);
    blockLive.init(80, 57, I);
    blockExternal.init(144, 11, I);
    blockMeasureSettings.init(48, 17, H);
    blockChannelSettings.init(80, 59, H);
    blockCommand.init(0, 1, H);
    blockBusy.init(1, 1, H);
    blockSettings.init(17, 10, H);
    blockCalibration.init(336, 99, H);
    blockCalibrationControl.init(435, 1, H);
    blockCoefficients.init(436, 124, H);
    blockSettings2.init(768, 54, H);
    blockChannelConfig1.init(1264, 4, H);
    blockChannelConfig2.init(1281, 92, H);
    blockChannelConfig3.init(1373, 44, H);
    blockChannelConfig4.init(1417, 4, H);
    blockNameList1.init(1421, 18, H);
    blockTcExp.init(1440, 46, H);
    blockNameList2.init(1486, 32, H);
    blockCounterState.init(1518, 1, H);
    // The next four blocks overlap: the request covers H1536 to H2047, the answer header H1536 to
    // H1538, the answer H1538 to H2048, and the length H2048 alone. Each is a RegisterBlock of its
    // own, so code has to pick the one that matches the exchange.
    blockHartRequest.init(1536, 512, H);
    blockHartAnswerHeader.init(1536, 3, H);
    blockHartAnswer.init(1538, 511, H);
    blockHartRequestLength.init(2048, 1, H);
    blockArchiveCount.init(2304, 2, H);
    blockArchiveIndex.init(2306, 2, H);
    blockArchiveOffset.init(2308, 2, H);
    blockArchiveSize.init(2310, 2, H);
    blockArchiveName.init(2312, 21, H);
    blockArchiveData.init(2336, 126, H);
    blockVerification.init(2561, 104, H);
}

DeviceNavu::~DeviceNavu()
{
    // The constructor is public, so an instance made without create() must not reset the pointer
    // to the shared one when it is destroyed.
    if (g_instance == this)
        g_instance = nullptr;
}

void DeviceNavu::create(QObject *parent)
{
    if (!g_instance)
        g_instance = new DeviceNavu(parent);
}

// Null until create() has run and again after the shared object is destroyed.
DeviceNavu *DeviceNavu::instance()
{
    return g_instance;
}

RegisterBlock *DeviceNavu::block(int n)
{
    // The position in this table is the block's number, so the order must match the declarations
    // in the header: 0 is blockMode and 8 is blockCommand. A new block needs BlockCount raised as
    // well; with too few entries the rest of the table would be null.
    RegisterBlock *const all[BlockCount] = {&blockMode,
                                            &blockIdentity,
                                            &blockDateTime,
                                            &blockInfo,
                                            &blockLive,
                                            &blockExternal,
                                            &blockMeasureSettings,
                                            &blockChannelSettings,
                                            &blockCommand,
                                            &blockBusy,
                                            &blockSettings,
                                            &blockCalibration,
                                            &blockCalibrationControl,
                                            &blockCoefficients,
                                            &blockSettings2,
                                            &blockChannelConfig1,
                                            &blockChannelConfig2,
                                            &blockChannelConfig3,
                                            &blockChannelConfig4,
                                            &blockNameList1,
                                            &blockTcExp,
                                            &blockNameList2,
                                            &blockCounterState,
                                            &blockHartRequest,
                                            &blockHartAnswerHeader,
                                            &blockHartAnswer,
                                            &blockHartRequestLength,
                                            &blockArchiveCount,
                                            &blockArchiveIndex,
                                            &blockArchiveOffset,
                                            &blockArchiveSize,
                                            &blockArchiveName,
                                            &blockArchiveData,
                                            &blockVerification};
    return (n >= 0 && n < BlockCount) ? all[n] : nullptr;
}

void DeviceNavu::setConnected(bool state)
{
    // exchange() returns the old value, so a repeated call with the same state leaves the flags
    // and blockInfo untouched and emits nothing.
    if (m_connected.exchange(state) == state)
        return;
    // Both flags are stored without their own change signals; listeners have to reread them on
    // signalConnectionChanged.
    m_answering.store(true);
    m_liveCurrent.store(true);
    // Done before the signal, so that directly connected slots no longer find the old device
    // information. The other blocks are not cleared here.
    if (!state)
        blockInfo.clear();
    emit signalConnectionChanged(state);
}

void DeviceNavu::setSharedPolling(bool shared)
{
    if (m_sharedPolling.exchange(shared) != shared)
        emit signalSharedPollingChanged(shared);
}

void DeviceNavu::setAnswering(bool answering)
{
    if (m_answering.exchange(answering) != answering)
        emit signalAnsweringChanged(answering);
}

void DeviceNavu::setLiveCurrent(bool current)
{
    if (m_liveCurrent.exchange(current) != current)
        emit signalLiveCurrentChanged(current);
}

quint16 DeviceNavu::orderIndex() const
{
    // data() counts from the start of the block, which is register 16, so register 59 is offset
    // 43, the last of the 44. A value such as 5 gives 0.
    const quint16 v = blockInfo.data(59 - 16);
    return v <= 1 ? v : 0;
}

void DeviceNavu::updateExternalSensorCounts()
{
    // One register, I144, carries both counts: 0x0203 gives A = 3 and B = 2, and
    // externalSensorCount() then returns 3. The counts do not follow the block by themselves, so
    // this has to be called after blockExternal is updated.
    const quint16 r = blockExternal.data(0);
    m_externalCountA.store(uchar(r & 0xFF));
    m_externalCountB.store(uchar(r >> 8));
}

void DeviceNavu::appendPendingWrite(const RegisterRange &range)
{
    QMutexLocker locker(&m_pendingLock);
    // Ranges stay in the order of writing, and repeated ones are kept.
    m_pendingWrites.append(range);
}

QList<RegisterRange> DeviceNavu::takePendingWrites()
{
    QMutexLocker locker(&m_pendingLock);
    QList<RegisterRange> out;
    // Swapping under the lock takes the whole list and leaves the queue empty in one step, so a
    // range appended at the same time lands either in this batch or in the next, never in both.
    out.swap(m_pendingWrites);
    return out;
}

int DeviceNavu::pendingWriteCount() const
{
    QMutexLocker locker(&m_pendingLock);
    return m_pendingWrites.size();
}

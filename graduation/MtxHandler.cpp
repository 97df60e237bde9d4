/*
 * Runs the meter's actions in a worker thread: deviceLoop copies nextAction into currentAction and
 * executes it with the device mutex held. An action names its successor in nextAction, so a
 * connect leads to a read and then idle, while a failed read or write leads to a disconnect. A
 * write unlocks the meter, checks that the same sensors are in place, sends the coefficients,
 * locks again and compares a read-back. The serial of an unlocked meter stays in a set and, where
 * possible, in a file until a lock is answered, and connecting consults both.
 */
#include "graduation/MtxHandler.h"

#include "framework/Settings.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "graduation/DeviceMtx32.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaEnum>
#include <QSaveFile>
#include <QThread>
#include <QtDebug>

#include <algorithm>

namespace {

// Modbus slave addresses a request may carry.
constexpr int kMaxSlaveAddress = 247;

} // namespace

namespace {

// The meter holds the record when the sensor and every coefficient's bits agree.
bool sameRecord(const MtxSensorRecord &a, const MtxSensorRecord &b)
{
    // A record takes six words, two for each coefficient. Comparing words instead of floats avoids
    // NaN being unequal to itself; fromRecord takes no part.
    quint16 x[6], y[6];
    DeviceMtx32::encodeFloat(a.a, x);
    DeviceMtx32::encodeFloat(a.b, x + 2);
    DeviceMtx32::encodeFloat(a.c, x + 4);
    DeviceMtx32::encodeFloat(b.a, y);
    DeviceMtx32::encodeFloat(b.b, y + 2);
    DeviceMtx32::encodeFloat(b.c, y + 4);
    return a.id == b.id && std::equal(x, x + 6, y);
}

} // namespace

MtxHandler::MtxHandler(QObject *parent) : ModbusControl(parent)
{
    m_port = new ParameterEnum(tr("Порт"), &ports, HParameter::FlagOwnName);
    m_address = new ParameterInt(tr("Адрес"), 1, kMaxSlaveAddress, HParameter::FlagOwnName);
    m_address->setValue(1);
    setMode(1);
}

MtxHandler::~MtxHandler()
{
    // The worker reads both parameters while connecting, so it has to end before they are deleted.
    stopAndWait();
    delete m_port;
    delete m_address;
}

void MtxHandler::setDevice(DeviceMtx32 *device)
{
    // The loop holds this mutex for a whole action, so the device cannot change under a running
    // one; the call waits until that action ends.
    QMutexLocker locker(&deviceMutex());
    m_device.store(device);
}

void MtxHandler::updatePorts()
{
    if (Settings *s = Settings::instance()) {
        s->scanPorts(&ports, false, false, m_port);
    } else {
        QList<EnumItem> list;
        for (const QString &name : ModbusControl::availablePorts())
            list.append(EnumItem(name, Settings::listedPortCode(name)));
        replaceEnumList(&ports, list);
    }
    Settings::settlePort(m_port);
}

bool MtxHandler::isPortSelected()
{
    const QString absent = Settings::absentPortName(m_port);
    if (!absent.isEmpty()) {
        UserMessage::show(tr("Порт %1 не найден").arg(absent));
        return false;
    }
    if (m_port->hasValidValue())
        return true;
    UserMessage::show(tr("Порт не выбран!"));
    return false;
}

bool MtxHandler::startAction(int act)
{
    qDebug() << "";
    qDebug() << "MtxHandler::startAction" << QMetaEnum::fromType<enumActions>().valueToKey(act);
    QCoreApplication *app = QCoreApplication::instance();
    const bool mainThread = app && QThread::currentThread() == app->thread();
    int sleeps = 0;
    // nextAction stays nonzero while an action is queued or running, so this waits for the whole
    // chain, such as connect and then read. Events are processed in the main thread meanwhile, so
    // the interface keeps responding. The wait gives up on sleep 10002.
    while (nextAction.load() != 0) {
        Timing::sleep(10);
        if (++sleeps >= 10002)
            return false;
        if (mainThread)
            QCoreApplication::processEvents();
    }
    // The same mutex guards the copy in deviceLoop, so a request is not stored in the middle of
    // that handover.
    if (!actionMutex.tryLock(Timing::ms(5000)))
        return false;
    nextAction.store(act);
    actionMutex.unlock();
    return true;
}

void MtxHandler::onStopPressed()
{
    setStopRequested(true);
    nextAction.store(disconnect);
    emit signalLockProgress(100);
}

void MtxHandler::deviceLoop()
{
    while (isRunning()) {
        // The signal goes out just when busy changes to idle or back, not on every turn of the
        // loop.
        const bool lock = currentAction.load() != idle;
        if (lock != lockShown) {
            lockShown = lock;
            emit signalLockScreen(lock);
        }
        deviceMutex().lock();
        // A stop belongs to the action it interrupted. Clearing it here lets the disconnect queued
        // by onStopPressed run without being stopped itself.
        setStopRequested(false);
        executeAction(currentAction.load());
        deviceMutex().unlock();
        actionMutex.lock();
        // nextAction is copied, not cleared, so an action that left it unchanged would run again.
        // Every path through an action must therefore set it.
        currentAction.store(nextAction.load());
        actionMutex.unlock();
        msleep(100);
    }
}

void MtxHandler::fail()
{
    countError();
    setLastResult(resultError);
    qDebug() << "FAIL";
    nextAction.store(disconnect);
}

void MtxHandler::executeAction(int act)
{
    DeviceMtx32 *dev = m_device.load();
    switch (act) {
    case idle:
        msleep(100);
        return;
    case connect: {
        beginProgress(8);
        ModbusRtuSettings rtu;
        rtu.portName = Settings::chosenPortName(m_port);
        rtu.baudRate = 9600;
        rtu.parity = 'N';
        rtu.dataBits = 8;
        rtu.stopBits = 2;
        setRtuSettings(rtu);
        setSlaveId(m_address->value());
        handleConnectProcess(true);
        break;
    }
    case disconnect:
        beginProgress(2);
        handleConnectProcess(false);
        break;
    case read:
        if (!dev || !readSensors(false))
            fail();
        break;
    case write:
        // A null device also ends up here, hence the second test before the rows are marked as
        // unknown.
        if (!dev || !writeSensors()) {
            if (dev)
                dev->markWriteFailed();
            fail();
        }
        break;
    default:
        nextAction.store(idle);
        return;
    }
    // A stopped action is not reported; the disconnect queued by the stop sends its own signal.
    if (stopRequested()) {
        setStopRequested(false);
        // A stopped write that may have left the meter open is still told.
        if (act != write || !mayBeUnlocked())
            return;
    }
    emit signalActionFinished(act, lastResult());
}

bool MtxHandler::readSensors(bool writeReadBack)
{
    DeviceMtx32 *dev = m_device.load();
    qDebug() << "READ DATA...";
    beginProgress(5);
    if (!waitReady())
        return false;
    qDebug() << "OK";
    // The count is valid only after waitReady. Two sensors need 3 * 2 = 6 id registers and 6 * 2 =
    // 12 coefficient registers.
    const int n = dev->sensorCount();
    if (!readRegistersGroup(dev->idBlock(), 3 * n))
        return false;
    qDebug() << "OK";
    if (!readRegistersGroup(dev->coeffBlock(), 6 * n))
        return false;
    qDebug() << "OK";
    dev->updateModels(writeReadBack);
    setProgressActive(false);
    nextAction.store(idle);
    return true;
}

// True means the exchange was completed, not that the coefficients were stored. Refusals and a
// differing read-back also return true, with lastResult naming the outcome, and the link stays
// open. False makes executeAction mark the rows as unknown and disconnect.
bool MtxHandler::writeSensors()
{
    DeviceMtx32 *dev = m_device.load();
    qDebug() << "WRITE DATA...";
    beginProgress(105);
    setWriteMismatch({});
    m_sentWhole.store(false);
    // The rows being written, each with the sensor it was read from.
    const MtxSensorRecords rows = dev->tableRows();
    qDebug() << "WRITE UNLOCK...";
    // From here until a lock is answered the meter may be open for writing.
    noteUnlocked(true);
    dev->setWriteLock(false);
    // An unanswered unlock may still have reached the meter, so the lock is sent on this failure
    // too.
    if (!writeRegister(dev->unlockBlock())) {
        relock();
        return false;
    }
    // Whom the write goes to, read right before it: sensors move between slots when
    // they are re-plugged or the meter restarts with another set, and a slot without
    // a record keeps what the meter holds now, whoever wrote it since the read.
    MtxSensorRecords now;
    if (!readHeld(&now)) {
        relock();
        return false;
    }
    QStringList moved;
    // The loop runs to the longer list, so added and missing sensors both count. Rows with ids 5,
    // 7 against held ids 5, 9, 4 report slot 2 with 9 and slot 3 with 4.
    for (int i = 0; i < qMax(rows.size(), now.size()); ++i) {
        if (i >= now.size())
            moved << tr("слот %1: нет сенсора").arg(i + 1);
        else if (i >= rows.size() || rows.at(i).id != now.at(i).id)
            moved << tr("слот %1: %2").arg(i + 1).arg(now.at(i).id);
    }
    const QStringList repeated = repeatedIds(now);
    // Repeated ids take precedence over moved ones, because comparing slots means little when an
    // id does not name one sensor.
    const QStringList refused = repeated.isEmpty() ? moved : repeated;
    const int refusal = repeated.isEmpty() ? resultSensorsChanged : resultRepeatedId;
    if (!refused.isEmpty()) {
        // The lock goes first because relock sets the last result itself; the refusal stored
        // afterwards would otherwise be lost. If the lock fails, that error outweighs the refusal.
        relock();
        if (lastResult() != resultOk)
            return false;
        setWriteMismatch(refused);
        setLastResult(refusal);
        nextAction.store(read); // the table shows what the meter holds now
        return true;
    }
    // Both lists have the same length and ids by now, so now.at(i) is valid and belongs to the
    // same sensor as sent[i].
    MtxSensorRecords sent = rows;
    for (int i = 0; i < sent.size(); ++i) {
        if (sent.at(i).fromRecord)
            continue;
        sent[i].a = now.at(i).a;
        sent[i].b = now.at(i).b;
        sent[i].c = now.at(i).c;
    }
    dev->writeSensors(sent);
    qDebug() << "WRITE DATA...";
    const int n = sent.size();
    // No sensor, nothing to send (a count of 0 would mean the whole image).
    const bool written = n == 0 || writeRegisters(dev->coeffBlock(), 0, 6 * n);
    if (!written) {
        relock();
        return false;
    }
    // This and the next write belong to the unlocked stretch, so they must precede the relock
    // below.
    if (!writeRegister(dev->block1050())) {
        relock();
        return false;
    }
    msleep(100);
    if (!writeRegister(dev->block1048())) {
        relock();
        return false;
    }
    relock();
    if (lastResult() != resultOk)
        return false;
    // Set after the lock was answered, so a later failure can concern nothing but the read-back.
    m_sentWhole.store(true);
    // A hundred pauses of 100 ms give the meter about 10 seconds before the read-back, with
    // progress moving at each.
    for (int i = 0; i < 100; ++i) {
        msleep(100);
        stepProgress();
    }
    // The write is told only once the meter reads back what was sent.
    if (!readSensors(true))
        return false;
    const MtxSensorRecords back = dev->readSensors();
    QStringList differs;
    // A slot present in one list alone counts as differing; its id comes from what was sent, or
    // from the read-back when nothing was sent there.
    for (int i = 0; i < qMax(sent.size(), back.size()); ++i) {
        if (i >= back.size() || i >= sent.size() || !sameRecord(sent.at(i), back.at(i)))
            differs << tr("слот %1: %2").arg(i + 1).arg(i < sent.size() ? sent.at(i).id : back.at(i).id);
    }
    if (!differs.isEmpty()) {
        setWriteMismatch(differs);
        setLastResult(resultReadBackDiffers);
    }
    return true;
}

QStringList MtxHandler::repeatedIds(const MtxSensorRecords &held)
{
    // A 1-Wire id is unique: one id in two slots means a slot misread or a
    // damaged table, and the sensor in the other slot would get its graduation.
    QStringList repeated;
    QVector<quint64> told;
    for (int i = 0; i < held.size(); ++i) {
        const quint64 id = held.at(i).id;
        if (told.contains(id))
            continue;
        QStringList slotNumbers;
        // Searching from i is enough, since an id seen earlier was either unique so far or already
        // in told. Ids 5, 7, 5 give one entry, "5 (слоты 1, 3)", and the second 5 is skipped.
        for (int k = i; k < held.size(); ++k) {
            if (held.at(k).id == id)
                slotNumbers << QString::number(k + 1);
        }
        if (slotNumbers.size() < 2)
            continue;
        told.append(id);
        repeated << tr("%1 (слоты %2)").arg(id).arg(slotNumbers.join(QStringLiteral(", ")));
    }
    return repeated;
}

bool MtxHandler::readHeld(MtxSensorRecords *held)
{
    DeviceMtx32 *dev = m_device.load();
    // Reading into local blocks leaves the device's own images as they were, so a refused write
    // does not alter them.
    RegisterBlock count(dev->countBlock()->start(), 1, RegisterBlock::Holding);
    RegisterBlock idImage(dev->idBlock()->start(), 3 * DeviceMtx32::MaxSensors, RegisterBlock::Holding);
    RegisterBlock coeffImage(dev->coeffBlock()->start(), 6 * DeviceMtx32::MaxSensors, RegisterBlock::Holding);
    QElapsedTimer notReady;
    notReady.start();
    do {
        if (!readRegistersGroup(&count))
            return false;
        if (count.data(0) != DeviceMtx32::CountNotReady)
            break;
        if (notReady.elapsed() > Timing::ms(10000))
            return false;
        msleep(100);
    } while (true);
    // The count is capped to what the images can hold. Zero sensors skip both reads and give an
    // empty list with success.
    const int n = qMin(int(count.data(0)), DeviceMtx32::MaxSensors);
    if (n > 0 && (!readRegistersGroup(&idImage, 3 * n) || !readRegistersGroup(&coeffImage, 6 * n)))
        return false;
    held->clear();
    for (int i = 0; i < n; ++i) {
        MtxSensorRecord r;
        // Slot 3 has i = 2, so its id is in words 6 to 8 and its coefficients in words 12 to 17.
        r.id = DeviceMtx32::decodeId(idImage.data(3 * i), idImage.data(3 * i + 1), idImage.data(3 * i + 2));
        r.a = DeviceMtx32::decodeFloat(coeffImage.data(6 * i), coeffImage.data(6 * i + 1));
        r.b = DeviceMtx32::decodeFloat(coeffImage.data(6 * i + 2), coeffImage.data(6 * i + 3));
        r.c = DeviceMtx32::decodeFloat(coeffImage.data(6 * i + 4), coeffImage.data(6 * i + 5));
        held->append(r);
    }
    return true;
}

void MtxHandler::setWriteMismatch(const QStringList &list)
{
    QMutexLocker locker(&mismatchMutex);
    m_writeMismatch = list;
}

QStringList MtxHandler::writeMismatch() const
{
    QMutexLocker locker(&mismatchMutex);
    return m_writeMismatch;
}

void MtxHandler::relock()
{
    DeviceMtx32 *dev = m_device.load();
    // The lock goes back even when the user stopped the write.
    const bool stop = stopRequested();
    // The outcome so far is put aside with the stop flag and restored at the end, so callers can
    // judge the write and the lock together by lastResult.
    const int result = lastResult();
    setStopRequested(false);
    dev->setWriteLock(true);
    const bool ok = writeRegister(dev->unlockBlock());
    qDebug() << "WRITE LOCK" << (ok ? "OK" : "FAIL");
    // Without an answer the serial stays noted, and the next connect to this meter tries the lock
    // again.
    if (ok)
        noteUnlocked(false);
    setStopRequested(stop);
    // A failed lock fails a write that went through; a failed write stays failed.
    setLastResult(ok ? result : resultError);
}

void MtxHandler::setUnlockedList(const QString &path)
{
    // The worker reads the path during actions, which run under this mutex.
    QMutexLocker locker(&deviceMutex());
    m_unlockedList = path;
}

bool MtxHandler::readUnlockedList(QSet<quint32> *serials) const
{
    serials->clear();
    // No path means failure, while a path without a file means an empty list and success:
    // writeUnlockedList removes the file when no serial is left.
    if (m_unlockedList.isEmpty() || !QFile::exists(m_unlockedList))
        return !m_unlockedList.isEmpty();
    QFile file(m_unlockedList);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        bool ok = false;
        const quint32 serial = line.trimmed().toUInt(&ok);
        // Lines that are not numbers are skipped, among them the empty one after the last line
        // break.
        if (ok)
            serials->insert(serial);
    }
    return true;
}

bool MtxHandler::writeUnlockedList(const QSet<quint32> &serials) const
{
    if (m_unlockedList.isEmpty())
        return false;
    if (serials.isEmpty())
        return !QFile::exists(m_unlockedList) || QFile::remove(m_unlockedList);
    // QSaveFile replaces the old file at commit, so an interrupted write leaves the earlier list
    // whole. A failed write also makes commit return false.
    QSaveFile file(m_unlockedList);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    for (quint32 serial : serials)
        file.write(QByteArray::number(serial) + '\n');
    return file.commit();
}

void MtxHandler::noteUnlocked(bool unlocked)
{
    // The meter is known by its serial number (registers 1025, 1026).
    const RegisterBlock *info = m_device.load()->infoBlock();
    // The information block must hold this meter's registers by now; connecting reads it before
    // any lock or unlock.
    const quint32 serial = quint32(info->data(1)) << 16 | info->data(2);
    m_mayBeUnlocked.store(unlocked);
    // The set in memory is updated whatever happens to the file, so this run can still lock the
    // meter when the file cannot be written.
    if (unlocked)
        m_unlockedSerials.insert(serial);
    else
        m_unlockedSerials.remove(serial);
    // The file keeps what this run learnt, and what earlier runs left in it.
    QSet<quint32> kept;
    const bool read = readUnlockedList(&kept);
    if (unlocked)
        kept.insert(serial);
    else
        kept.remove(serial);
    // A list that could not be read is not written back, which would drop the serials of other
    // meters.
    const bool written = read && writeUnlockedList(kept);
    if (unlocked)
        m_unlockedKept.store(written);
    if (!written && !m_unlockedList.isEmpty())
        qWarning() << "MTX: the list of meters left open was not written:" << m_unlockedList;
}

bool MtxHandler::handleConnectProcess(bool open)
{
    qDebug() << "bool MtxHandler::handleConnectProcess(bool)" << (open ? "true" : "false");
    DeviceMtx32 *dev = m_device.load();
    // The device counts as disconnected from the first step and becomes connected again only after
    // the port, the identification and any pending lock have succeeded.
    if (dev)
        dev->setConnected(false);
    if (open)
        m_connectFailure.store(NoFailure);
    if (!openConnection(open)) {
        if (open)
            m_connectFailure.store(openFailure() == OpenBusy ? PortBusy : PortNotOpened);
        setProgressActive(false);
        nextAction.store(idle);
        countError();
        setLastResult(resultError);
        return false;
    }
    if (!open) {
        setProgressActive(false);
        nextAction.store(idle);
        setLastResult(resultOk);
        return true;
    }
    if (!dev || !readRegistersGroup(dev->infoBlock())) {
        // No answer, or the user stopped: the port is closed again.
        m_connectFailure.store(NoAnswer);
        setProgressActive(false);
        openConnection(false);
        setLastResult(resultError);
        if (stopRequested()) {
            // The disconnect queued by the stop reports the closed port.
            nextAction.store(disconnect);
        } else {
            nextAction.store(idle);
        }
        emit signalLockProgress(100);
        return false;
    }
    if (!dev->isIdentified()) {
        m_connectFailure.store(NotMeter);
        setProgressActive(false);
        openConnection(false);
        nextAction.store(idle);
        setLastResult(resultInvalid);
        return false;
    }
    // A write that stopped after the unlock left this meter open (in this run or an
    // earlier one): the lock goes back first.
    const quint32 serial = quint32(dev->infoBlock()->data(1)) << 16 | dev->infoBlock()->data(2);
    QSet<quint32> kept;
    // An unreadable list leaves kept empty, and the decision then rests on the serials noted in
    // this run.
    readUnlockedList(&kept);
    if (m_unlockedSerials.contains(serial) || kept.contains(serial)) {
        relock();
        // A meter that cannot be locked is not connected. Its serial remains noted, so another
        // attempt starts with the lock again.
        if (lastResult() != resultOk) {
            m_connectFailure.store(NotLocked);
            setProgressActive(false);
            openConnection(false);
            nextAction.store(stopRequested() ? disconnect : idle);
            emit signalLockProgress(100);
            return false;
        }
    }
    dev->setConnected(true);
    setLastResult(resultOk);
    // A successful connect continues with a read, which fills the table without a request from the
    // user.
    nextAction.store(read);
    emit signalLockProgress(100);
    return true;
}

bool MtxHandler::waitReady()
{
    DeviceMtx32 *dev = m_device.load();
    if (!readRegistersGroup(dev->countBlock()))
        return false;
    QElapsedTimer notReady;
    // The timer starts at the first "not ready" count, so a meter that is ready at once has no
    // time limit to meet. Reading into the device's own count block is what lets readSensors take
    // the sensor count afterwards.
    while (dev->countBlock()->data(0) == DeviceMtx32::CountNotReady) {
        if (!notReady.isValid())
            notReady.start();
        if (!readRegistersGroup(dev->countBlock()))
            return false;
        if (notReady.elapsed() > Timing::ms(10000))
            return false;
        msleep(100);
    }
    msleep(200);
    return true;
}

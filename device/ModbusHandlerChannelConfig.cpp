// The driver's channel configuration: the reads and writes of the channel settings, the sensor
// names and the user thermocouple table, and the record of where a settings write stopped.

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelChannels.h"
#include "framework/GlobalTexts.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <QVector>

namespace {

// Replaces a dictionary list in the GUI thread, where its readers live.
void replaceListInGuiThread(QList<EnumItem> *list, const QList<EnumItem> &items)
{
    // Called from the driver's worker, this only queues the replacement, so the caller goes on
    // before the list has changed. The lambda holds its own copy of the items but just the pointer
    // to the list, which must still exist when the GUI thread gets to the event. With no
    // application object there is no thread to post to, and the list is replaced at once.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        GlobalTexts::replaceList(list, items);
        return;
    }
    QMetaObject::invokeMethod(
        app, [list, items] { GlobalTexts::replaceList(list, items); }, Qt::QueuedConnection);
}

} // namespace

// Works on the last four characters alone: "T-00FF" becomes "T-00FF   255", while "T-00FG" and
// names shorter than four characters come back unchanged.
QString ModbusHandler::sensorListText(const QString &name)
{
    if (name.size() < 4)
        return name;
    // Four hexadecimal digits exactly: no sign, blank or "0x" prefix.
    const QString tail = name.right(4);
    for (const QChar c : tail) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f')))
            return name;
    }
    // The loop has already proved four hexadecimal digits, so the conversion cannot fail and its
    // ok flag is not needed; the largest value is FFFF, 65535.
    return name + QStringLiteral("   ") + QString::number(tail.toUInt(nullptr, 16));
}

// Reads the names into a local list first, so a failed read leaves both the sensor list and the
// external sensor texts as they were.
bool ModbusHandler::readSensorNames()
{
    QStringList texts;
    bool moved = false;
    const bool read = readTextList(&m_device->blockNameList1, &texts, false, &moved);
    // Reported before the result is checked, so that a move of the chooser is passed on even when
    // the read itself failed.
    noteSharedChooser(m_device, moved);
    if (!read)
        return false;
    QList<EnumItem> items;
    QStringList external;
    for (int i = 0; i < texts.size(); ++i) {
        const QString text = sensorListText(texts.at(i));
        // The item's value is its position in the calibrator's list, so the order of the texts
        // must be kept.
        items.append(EnumItem(text, uchar(i)));
        external.append(text);
    }
    GlobalTexts *t = GlobalTexts::instance();
    // An unchanged list is not replaced, which spares its readers in the GUI thread a needless
    // update on every settings read.
    if (t && items != GlobalTexts::listSnapshot(&t->listSensors))
        replaceListInGuiThread(&t->listSensors, items);
    // The graduation reads the same texts as the external 1-Wire sensors.
    if (t)
        t->setExternalSensorTexts(external);
    return true;
}

// Works like readSensorNames(), but the texts are shown as read, with no decimal value appended.
bool ModbusHandler::readUserUnits()
{
    QStringList texts;
    if (!readTextList(&m_device->blockNameList2, &texts, true))
        return false;
    QList<EnumItem> items;
    for (int i = 0; i < texts.size(); ++i)
        items.append(EnumItem(texts.at(i), uchar(i)));
    GlobalTexts *t = GlobalTexts::instance();
    if (t && items != GlobalTexts::listSnapshot(&t->listUserUnits))
        replaceListInGuiThread(&t->listUserUnits, items);
    return true;
}

// The table is read through windows: an index goes into a selector register, then the window block
// is read for that index. A double takes four registers, so an interval's 16 hold four values and
// a point's 12 hold three. The blocks together span 1440 to 1485, the 46 registers of
// ThermocoupleTableCount. The first failed transfer ends the read with nothing emitted.
bool ModbusHandler::readThermocoupleTable()
{
    RegisterBlock count(1440, 1, RegisterBlock::Holding);
    RegisterBlock intervalSelector(1441, 1, RegisterBlock::Holding);
    RegisterBlock interval(1442, 16, RegisterBlock::Holding);
    RegisterBlock pointCount(1458, 1, RegisterBlock::Holding);
    RegisterBlock pointSelector(1459, 1, RegisterBlock::Holding);
    RegisterBlock point(1460, 12, RegisterBlock::Holding);
    RegisterBlock itemCount(1472, 1, RegisterBlock::Holding);
    RegisterBlock itemSelector(1473, 1, RegisterBlock::Holding);
    RegisterBlock item(1474, 12, RegisterBlock::Holding);

    auto readPoint = [this](RegisterBlock &selector, RegisterBlock &block, int j,
                            ThermocoupleTableImage::Point *p) {
        // The selector must be written before the window is read; if that write fails the read is
        // skipped, as its values could belong to another point.
        if (!writeRegisterValue(&selector, j) || !readRegistersGroup(&block))
            return false;
        p->temperature = block.dataDouble(0);
        p->signal = block.dataDouble(4);
        p->coefficient = block.dataDouble(8);
        return true;
    };

    ThermocoupleTableImage table;
    if (!readRegistersGroup(&count))
        return false;
    // The clamp bounds the loop whatever the register holds: 0 gives one interval, 20 gives eight.
    const int intervals = qBound(1, int(count.data(0)), 8);
    for (int k = 0; k < intervals; ++k) {
        ThermocoupleTableImage::Interval in;
        if (!writeRegisterValue(&intervalSelector, k) || !readRegistersGroup(&interval))
            return false;
        in.signalLow = interval.dataDouble(0);
        in.signalHigh = interval.dataDouble(4);
        in.temperatureLow = interval.dataDouble(8);
        in.temperatureHigh = interval.dataDouble(12);
        // Read inside the loop, after the interval selector was written, because each interval has
        // its own number of points.
        if (!readRegistersGroup(&pointCount))
            return false;
        const int points = qBound(3, int(pointCount.data(0)), 15);
        for (int j = 0; j < points; ++j) {
            ThermocoupleTableImage::Point p;
            if (!readPoint(pointSelector, point, j, &p))
                return false;
            in.points.append(p);
        }
        table.intervals.append(in);
    }
    if (!readRegistersGroup(&itemCount))
        return false;
    const int items = qBound(3, int(itemCount.data(0)), 15);
    for (int j = 0; j < items; ++j) {
        ThermocoupleTableImage::Point p;
        if (!readPoint(itemSelector, item, j, &p))
            return false;
        table.items.append(p);
    }
    // Only a complete table is handed over.
    emit signalThermocoupleTableRead(table);
    return true;
}

// A failed step is marked and the reading goes on, so one block not answered does not keep the
// others from being refreshed. The status read follows in either case.
void ModbusHandler::actReadChannelSettings(bool emulation)
{
    DeviceNavu *d = m_device;
    beginProgress(35);
    RegisterBlock *blocks[5] = {&d->blockMeasureSettings, &d->blockChannelSettings, &d->blockChannelConfig2,
                                &d->blockChannelConfig3, &d->blockChannelConfig1};
    for (RegisterBlock *b : blocks) {
        if (!readRegistersGroup(b))
            mark();
    }
    if (!readSensorNames())
        mark();
    if (!readRegistersGroup(&d->blockChannelConfig4))
        mark();
    if (!readThermocoupleTable())
        mark();
    if (!readRegistersGroup(&d->blockLive)) {
        // Only a live block that was really read is handed on, and only when this device is the
        // process-wide one.
        mark();
    } else if (ModelChannels *channels = ModelChannels::instance(); channels && d == DeviceNavu::instance()) {
        // The rows the page builds after this read follow its live block.
        channels->takeSettingsRead(d->blockLive.registers());
    }
    if (!readUserUnits())
        mark();
    if (emulation && !readRegistersGroup(&d->blockCounterState))
        mark();
    if (!readRegistersGroup(&d->blockExternal))
        mark();
    d->updateExternalSensorCounts();
    then(actReadStatus);
}

// Sends the values first, then the thermocouple table if the main channel uses it, then the
// commands. Success chains to the settings read of the same mode; a stop at any step is noted for
// the user's message, marks the action failed and ends in idle().
void ModbusHandler::actWriteChannelSettings(bool emulation)
{
    DeviceNavu *d = m_device;
    // Clears the record of the previous write, its unanswered command included, so that what is
    // reported later belongs to this one.
    noteUnwritten(-1, 0);
    if (emulation) {
        // The index is the register number less the block's first register: 1419 - 1417 = 2. Both
        // zeros must be in the image before the last step sends this block.
        d->blockChannelConfig4.setData(1419 - 1417, 0);
        d->blockChannelConfig4.setData(1420 - 1417, 0);
    }
    // One write a step, in this order; the first one not taken ends the write:
    // nothing after it goes out, neither values nor the mode and its commands.
    struct Step {
        RegisterBlock *block;
        int from; // -1: the whole block
        // Exclusive: 1328 to 1332 means the four registers 1328 to 1331, and a failure there is
        // noted as (1328, 4).
        int to;
    };
    const Step steps[] = {
        {&d->blockMeasureSettings, -1, 0},     {&d->blockChannelSettings, -1, 0},
        {&d->blockChannelConfig2, -1, 0},      {&d->blockChannelConfig2, 1328, 1332},
        {&d->blockChannelConfig2, 1332, 1336}, {&d->blockChannelConfig2, 1282, 1286},
        {&d->blockChannelConfig2, 1286, 1290}, {&d->blockChannelConfig3, -1, 0},
        {&d->blockChannelConfig1, -1, 0},      {&d->blockChannelConfig4, -1, 0},
    };
    for (const Step &step : steps) {
        const bool written =
            step.from < 0 ? writeRegisters(step.block) : writeRegisterRange(step.block, step.from, step.to);
        if (!written) {
            if (step.from < 0)
                noteUnwritten(step.block->start(), step.block->count());
            else
                noteUnwritten(step.from, step.to - step.from);
            mark();
            idle();
            return;
        }
    }
    // The upload tells only success or failure, so a failure is noted as the table's whole range,
    // H1440–H1485.
    if (m_settings.mainUploadsTable() && !writeThermocoupleTables()) {
        noteUnwritten(ThermocoupleTableFirst, ThermocoupleTableCount);
        mark();
        idle();
        return;
    }
    // The commands end the same way: no start of the mode after a leave that was not
    // answered, no apply after a start that was not.
    QVector<int> commands;
    // Measurement sends 3, 7, 11 and emulation 3, 8, 11. While a verification write runs, the mode
    // is neither left nor started and only 11 goes out.
    if (!m_verificationWriting.load())
        commands << 3 << (emulation ? 8 : 7);
    commands << 11;
    // sendCommands() has already noted the command and marked the failure, so only the chain is
    // ended here.
    if (!sendCommands(commands)) {
        idle();
        return;
    }
    then(emulation ? actEmulReadSettings : actMeasureReadSettings);
}

bool ModbusHandler::sendCommands(const QVector<int> &commands)
{
    for (int i = 0; i < commands.size(); ++i) {
        if (!sendCommand(commands.at(i), 1500)) {
            // For 3, 7, 11 with 7 not confirmed, this notes 7 as unanswered and 11 as unsent; when
            // the last command fails, the unsent list is empty.
            noteUnansweredCommand(commands.at(i), commands.mid(i + 1));
            mark();
            return false;
        }
    }
    return true;
}

// A write stops either at a range or at a command, so setting one clears the other under the same
// lock. Passing (-1, 0) therefore clears the whole record.
void ModbusHandler::noteUnwritten(int first, int count)
{
    QMutexLocker locker(&m_unwrittenLock);
    m_unwritten = qMakePair(first, count);
    m_unansweredCommand = -1;
    m_unsentCommands.clear();
}

// Commands go out only after all values were taken, hence the range is reset here.
void ModbusHandler::noteUnansweredCommand(int command, const QVector<int> &unsent)
{
    QMutexLocker locker(&m_unwrittenLock);
    m_unwritten = qMakePair(-1, 0);
    m_unansweredCommand = command;
    m_unsentCommands = unsent;
}

int ModbusHandler::unansweredCommand() const
{
    QMutexLocker locker(&m_unwrittenLock);
    return m_unansweredCommand;
}

// Both parts are tested under one lock, so a record being changed is never seen half updated.
bool ModbusHandler::writeStopped() const
{
    QMutexLocker locker(&m_unwrittenLock);
    return m_unwritten.first >= 0 || m_unansweredCommand >= 0;
}

QString ModbusHandler::unansweredCommandText() const
{
    int command = -1;
    QVector<int> unsent;
    {
        // The command and its unsent list are copied together, so they belong to the same write;
        // the text is then built without holding the lock.
        QMutexLocker locker(&m_unwrittenLock);
        command = m_unansweredCommand;
        unsent = m_unsentCommands;
    }
    if (command < 0)
        return QString();
    const auto name = [](int code) {
        const QString what = code == 3    ? tr("выход из режима")
                             : code == 7  ? tr("запуск режима измерений")
                             : code == 8  ? tr("запуск режима воспроизведения")
                             : code == 10 ? tr("запуск режима поверки")
                             : code == 11 ? tr("применение конфигурации каналов")
                                          : QString();
        // Code 7 gives its number with the description in brackets; a code without a description
        // appears as the bare number.
        return what.isEmpty() ? QString::number(code) : QStringLiteral("%1 (%2)").arg(code).arg(what);
    };
    QString text =
        QLatin1Char('\n') +
        tr("Калибратор принял значения параметров, но не подтвердил команду %1.").arg(name(command));
    if (!unsent.isEmpty()) {
        QStringList names;
        for (const int code : qAsConst(unsent))
            names << name(code);
        text += QLatin1Char('\n') +
                tr("Команды после неё не отправлялись: %1.").arg(names.join(QStringLiteral(", ")));
    }
    return text;
}

QPair<int, int> ModbusHandler::unwritten() const
{
    QMutexLocker locker(&m_unwrittenLock);
    return m_unwritten;
}

// The range (1440, 46) is shown as H1440–H1485, since the last register is first + count - 1, and
// (1419, 1) as H1419 alone. The text starts with a line break because it is appended to a message.
QString ModbusHandler::unwrittenText(const QPair<int, int> &range, const QStringList &names)
{
    if (range.first < 0 || range.second <= 0)
        return QString();
    const QString registers =
        range.second == 1 ? QStringLiteral("H%1").arg(range.first)
                          : QStringLiteral("H%1–H%2").arg(range.first).arg(range.first + range.second - 1);
    QString text = QLatin1Char('\n') + tr("Калибратор не принял запись %1").arg(registers);
    if (!names.isEmpty()) {
        QStringList quoted;
        for (const QString &name : names)
            quoted.append(QStringLiteral("«%1»").arg(name));
        text += QStringLiteral(": ") + quoted.join(QStringLiteral(", "));
    }
    return text + QStringLiteral(".\n") + tr("Значения после неё не отправлялись.");
}

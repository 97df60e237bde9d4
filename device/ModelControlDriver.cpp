// The channel control model's links with the calibrator driver.

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "metrology/TcExpData.h"
#include "metrology/ThermocoupleNsx.h"

#include <QPointer>
#include <QThread>

// Notes the register's present mode before storeConfigMode() runs, so that restoreConfigMode() can
// put it back if the change has to be undone. Returns whether the driver took the write request,
// and false when there is no driver instance.
bool ModelControl::onConfigModeChanged()
{
    const ControlRow *row = rowOf(m_chPrime->prConfigMode);
    // The register address is absolute, so the block's start is taken off to get the index. A
    // register value fits 0..65535, which leaves -1 free to mean that nothing was held.
    m_configModeHeld =
        row && m_device
            ? m_device->blockChannelSettings.data(row->address - m_device->blockChannelSettings.start())
            : -1;
    storeConfigMode();
    bool requested = false;
    if (ModbusHandler *driver = ModbusHandler::instance())
        requested = driver->requestAction(ModbusHandler::actWriteConfigMode);
    // Which rows are shown depends on the configuration mode, so they are rebuilt whether or not
    // the write was requested.
    rebuildRows();
    return requested;
}

// Undoes onConfigModeChanged() locally: the held value goes back into the register block, the
// parameter is loaded from it, and the rows follow. It sends nothing to the calibrator by a write
// request of its own.
void ModelControl::restoreConfigMode()
{
    const ControlRow *row = rowOf(m_chPrime->prConfigMode);
    // A negative held value means there was no row or device when the mode changed, and it must
    // not reach the quint16 cast below.
    if (!row || !m_device || m_configModeHeld < 0)
        return;
    RegisterBlock &block = m_device->blockChannelSettings;
    block.setData(row->address - block.start(), quint16(m_configModeHeld));
    // Loads after setData(), since the row takes its value from the register just restored.
    row->load();
    rebuildRows();
}

// Picks the message for a write that stopped. An unanswered command takes precedence; otherwise
// the range of unwritten registers is described, with the caller's names or, if none were given,
// with names looked up from the range. Without a driver the text is empty.
QString ModelControl::stoppedWriteText(const ModbusHandler *driver, const QStringList &names)
{
    if (!driver)
        return QString();
    const QString command = driver->unansweredCommandText();
    if (!command.isEmpty())
        return command;
    const QPair<int, int> range = driver->unwritten();
    const ModelControl *control = instance();
    // Being static, this method has to fetch the model for the lookup; with no model the range is
    // described with the names list as it came.
    if (!names.isEmpty() || !control)
        return ModbusHandler::unwrittenText(range, names);
    return ModbusHandler::unwrittenText(range, control->namesOfRegisters(range.first, range.second));
}

namespace {
ThermocoupleTableImage::Point tablePoint(const TcExpItem *item)
{
    ThermocoupleTableImage::Point p;
    p.temperature = item->prTemperature->value();
    p.signal = item->prSignal->value();
    p.coefficient = item->prCoeff->value();
    return p;
}

// The shared user thermocouple table as it goes out to the calibrator.
ThermocoupleTableImage tableImage(const TcExpData *tc)
{
    // Takes values out of the parameter objects into a plain image, so the receiver needs no
    // access to the parameters. Just the active intervals and items are taken, so the list sizes
    // in the image are the counts in use.
    ThermocoupleTableImage image;
    for (const TcExpInterval *in : tc->activeIntervals) {
        ThermocoupleTableImage::Interval interval;
        interval.signalLow = in->prSignalLo->value();
        interval.signalHigh = in->prSignalHi->value();
        interval.temperatureLow = in->prTemperatureLo->value();
        interval.temperatureHigh = in->prTemperatureHi->value();
        for (const TcExpItem *item : in->activeItems)
            interval.points.append(tablePoint(item));
        image.intervals.append(interval);
    }
    for (const TcExpItem *item : tc->activeItems)
        image.items.append(tablePoint(item));
    return image;
}
} // namespace

// Installs the callbacks through which the driver asks for the model's state, and subscribes to
// tables read from the calibrator. Until this has run, publishSettings() does nothing.
void ModelControl::attachDriver(ModbusHandler *driver)
{
    if (!driver)
        return;
    m_driver = driver;
    // The hooks are stored in the driver and may be called after the model or its settings are
    // destroyed; the guarded pointers turn null then, and each hook checks them.
    QPointer<ModelControl> self(this);
    QPointer<SettingsChPrime> m(m_chPrime);
    // Starts from the hooks already set, so that setHooks() keeps those not replaced here.
    ModbusHandler::Hooks h = driver->hooks();
    // These two run in the driver's thread: the counter state is atomic and
    // its reports go over queued.
    h.resumeCounterReports = [m] {
        if (m)
            m->markCounterStateWritten();
    };
    h.counterState = [m]() -> quint16 { return m && m->counterState() ? 1 : 0; };
    // Runs in the GUI thread, which owns the settings.
    h.driverSettings = [self](DriverSettings *s) {
        // On a call from another thread, or after the model is gone, the settings structure is
        // left as the driver passed it in.
        if (!self || QThread::currentThread() != self->thread())
            return;
        const SettingsChPrime *main = self->chPrime();
        const SettingsChAux *aux = self->chAux();
        s->mainOn = main->isChannelOn();
        s->mainSignal = main->prSignal->value();
        s->mainOneWireReadMode = main->prOneWireReadMode->value();
        s->mainConfigMode = main->prConfigMode->value();
        s->auxOn = aux->prActive->value() != 0;
        s->auxSignal = aux->prSignal->value();
        s->auxOneWireReadMode = aux->prOneWireReadMode->value();
        ThermocoupleNsx *nsx = ThermocoupleNsx::instance();
        if (nsx && self->sharesProcessData())
            s->thermocoupleTable = tableImage(nsx->tcExp());
    };
    driver->setHooks(h);
    // The unique connection keeps a second attach of the same driver from applying each table
    // twice.
    connect(driver, &ModbusHandler::signalThermocoupleTableRead, this, &ModelControl::applyThermocoupleTable,
            Qt::UniqueConnection);
}

void ModelControl::publishSettings()
{
    if (m_driver)
        m_driver->refreshSettings();
}

// The reverse of tableImage(): writes a table read from the calibrator into the shared user table.
// A model that does not share the process data ignores it.
void ModelControl::applyThermocoupleTable(const ThermocoupleTableImage &table)
{
    ThermocoupleNsx *nsx = ThermocoupleNsx::instance();
    if (!nsx || !sharesProcessData())
        return;
    TcExpData *tc = nsx->tcExp();
    // The count is set first because it determines the active intervals filled below. The loop
    // stops at the shorter list: with 5 intervals in the image and 3 active, the first 3 are
    // filled.
    tc->setIntervalCount(table.intervals.size());
    for (int i = 0; i < tc->activeIntervals.size() && i < table.intervals.size(); ++i) {
        const ThermocoupleTableImage::Interval &src = table.intervals.at(i);
        TcExpInterval *in = tc->activeIntervals.at(i);
        in->prSignalLo->setValue(src.signalLow);
        in->prSignalHi->setValue(src.signalHigh);
        in->prTemperatureLo->setValue(src.temperatureLow);
        in->prTemperatureHi->setValue(src.temperatureHigh);
        // Same order within an interval: size it, then fill the points that both sides have.
        in->setItemsCount(src.points.size());
        for (int j = 0; j < in->activeItems.size() && j < src.points.size(); ++j) {
            TcExpItem *item = in->activeItems.at(j);
            item->prTemperature->setValue(src.points.at(j).temperature);
            item->prSignal->setValue(src.points.at(j).signal);
            item->prCoeff->setValue(src.points.at(j).coefficient);
        }
    }
    tc->setItemsCount(table.items.size());
    for (int j = 0; j < tc->activeItems.size() && j < table.items.size(); ++j) {
        TcExpItem *item = tc->activeItems.at(j);
        item->prTemperature->setValue(table.items.at(j).temperature);
        item->prSignal->setValue(table.items.at(j).signal);
        item->prCoeff->setValue(table.items.at(j).coefficient);
    }
    // The driver's settings include an image of this table, so they are refreshed once it is
    // completely filled.
    publishSettings();
}

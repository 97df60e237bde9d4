// The driver's channel routines: the live measurement poll with the external
// 1-Wire sensors, and the upload of the user thermocouple table. Both run in
// the worker and read the channel settings only from the driver's copy of them.

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelChannels.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/Timing.h"

#include <QElapsedTimer>
#include <QVector>

#include <cmath>

void ModbusHandler::readMeasureData()
{
    QElapsedTimer timer;
    timer.start();
    DeviceNavu *d = m_device;
    // The live models show the process-wide calibrator only; a private driver
    // (an auxiliary calibrator) reads its own image and leaves them alone.
    ModelChannels *channels = ModelChannels::instance();
    ModelControl *control = ModelControl::instance();
    const bool feedsModels = d && d == DeviceNavu::instance();
    if (!feedsModels) {
        channels = nullptr;
        control = nullptr;
    }

    const DriverSettings &s = settings();
    const int silence = silenceCount();
    const bool answered = d && readRegistersGroup(&d->blockLive);
    if (answered) {
        ChannelPoll poll;
        poll.live = d->blockLive.registers();
        poll.sensorsRead = channels && s.oneWireExternal();
        if (poll.sensorsRead)
            readExternalSensors(d, &poll);
        // The values count as now only after a pass that every request of it
        // answered; a request left unanswered has already shown them as old.
        noteAnswer(d, silenceCount() == silence);
        if (channels)
            channels->takePoll(poll);
    } else if (d) {
        noteAnswer(d, false);
    }

    if (d && control && s.mainSignal == 14 && readRegistersGroup(&d->blockCounterState))
        control->chPrime()->onCounterStatePolled(d->blockCounterState.data(0));

    const qint64 period = s.pollPeriodMs;
    while (isRunning() && !actionPending()) {
        Timing::sleep(100);
        if (timer.elapsed() >= Timing::ms(int(period)))
            return;
    }
}

// One poll of the external 1-Wire sensors, each chosen in turn through H1025.
// Who sits at each place is read before and after the readings: a bus that
// changed in between (a sensor unplugged, added, the order changed) or a read
// that failed leaves the whole pass without values, so that no reading is
// shown under another sensor's place. Only the places the table has are read.
void ModbusHandler::readExternalSensors(DeviceNavu *d, ChannelPoll *poll)
{
    ExternalSensorPass &pass = poll->pass;
    QVector<ChannelValue> &aux = poll->aux;
    QVector<ChannelValue> &main = poll->main;
    RegisterBlock &ext = d->blockExternal;
    bool whole = readRegistersGroup(&ext);
    if (whole)
        d->updateExternalSensorCounts();
    const quint16 counts = ext.data(0);
    pass.count = d->externalSensorCount();
    bool moved = false;
    whole = whole && readSensorIdentities(&pass.names, &moved);
    const int n = qMin<int>(pass.count, ModelChannels::SensorCount);
    RegisterBlock selector(1025, 1, RegisterBlock::Holding);
    for (int i = 0; whole && i < n; ++i) {
        int chosen = -1;
        whole = writeRegisterValue(&selector, i);
        if (whole) {
            ext.clear();
            whole = readRegistersGroup(&ext) && ext.data(0) == counts;
        }
        // Another program polling the calibrator moves the chooser too: the
        // block read may then hold another sensor's value.
        whole = whole && readRegister(&selector, &chosen);
        if (!whole)
            break;
        moved = moved || chosen != i;
        ChannelValue a, m;
        a.status = uchar(ext.data(145 - 144) & 0xFF);
        a.value = ext.dataDouble(146 - 144);
        m.status = uchar(ext.data(150 - 144) & 0xFF);
        m.value = ext.dataDouble(151 - 144);
        aux.append(a);
        main.append(m);
    }
    QStringList after;
    whole = whole && readSensorIdentities(&after, &moved) && after == pass.names;
    noteSharedChooser(d, moved);
    // While another program polls, even a chooser read back unchanged may have
    // been moved away and back under the block read: no value of the pass is
    // shown, as none can be told from another sensor's.
    pass.identified = whole && !d->isSharedPolling();
    if (!pass.identified) {
        aux.clear();
        main.clear();
    }
}

bool ModbusHandler::readSensorIdentities(QStringList *names, bool *moved)
{
    RegisterBlock list(1421, 18, RegisterBlock::Holding);
    QStringList texts;
    if (!readTextList(&list, &texts, false, moved))
        return false;
    names->clear();
    for (const QString &text : qAsConst(texts))
        names->append(sensorListText(text));
    return true;
}

// A chooser (H1025 or the name chooser H1422) moved by another program tells
// that the calibrator is shared; it stays so until the program ends, as a
// program that puts the sensor chooser back cannot be seen at all.
void ModbusHandler::noteSharedChooser(DeviceNavu *d, bool moved)
{
    if (moved)
        d->setSharedPolling(true);
}

// A poll without an answer shows the calibrator as not answering, its last
// values as old: no reading older than the last pass is shown or taken. Only
// a whole pass answered shows it answering again, with that pass's values.
void ModbusHandler::noteAnswer(DeviceNavu *d, bool answered)
{
    d->setLiveCurrent(answered);
    d->setAnswering(answered);
}

// Any request the calibrator leaves unanswered (a poll's, an action's, a
// retried one's) shows it as not answering right then, not at the end of the
// retries or of the action.
void ModbusHandler::noteRequestUnanswered()
{
    DeviceNavu *d = m_device;
    if (d && d->isConnected()) {
        d->setLiveCurrent(false);
        d->setAnswering(false);
    }
}

bool ModbusHandler::writeThermocoupleTables()
{
    const ThermocoupleTableImage &tc = settings().thermocoupleTable;
    const int H = RegisterBlock::Holding;
    RegisterBlock intervalCount(1440, 1, H);
    RegisterBlock intervalIndex(1441, 1, H);
    RegisterBlock intervalValues(1442, 16, H);
    RegisterBlock pointCount(1458, 1, H);
    RegisterBlock pointIndex(1459, 1, H);
    RegisterBlock pointValues(1460, 12, H);
    RegisterBlock itemCount(1472, 1, H);
    RegisterBlock itemIndex(1473, 1, H);
    RegisterBlock itemValues(1474, 12, H);

    if (!writeRegisterValue(&intervalCount, tc.intervals.size()))
        return false;
    for (int i = 0; i < tc.intervals.size(); ++i) {
        const ThermocoupleTableImage::Interval &in = tc.intervals.at(i);
        if (!writeRegisterValue(&intervalIndex, i))
            return false;
        intervalValues.setDataDouble(0, in.signalLow);
        intervalValues.setDataDouble(4, in.signalHigh);
        intervalValues.setDataDouble(8, in.temperatureLow);
        intervalValues.setDataDouble(12, in.temperatureHigh);
        if (!writeRegisters(&intervalValues))
            return false;
        if (!writeRegisterValue(&pointCount, in.points.size()))
            return false;
        for (int j = 0; j < in.points.size(); ++j) {
            const ThermocoupleTableImage::Point &p = in.points.at(j);
            if (!writeRegisterValue(&pointIndex, j))
                return false;
            pointValues.setDataDouble(0, p.temperature);
            pointValues.setDataDouble(4, p.signal);
            pointValues.setDataDouble(8, p.coefficient);
            if (!writeRegisters(&pointValues))
                return false;
        }
    }

    if (!writeRegisterValue(&itemCount, tc.items.size()))
        return false;
    for (int k = 0; k < tc.items.size(); ++k) {
        const ThermocoupleTableImage::Point &p = tc.items.at(k);
        if (!writeRegisterValue(&itemIndex, k))
            return false;
        itemValues.setDataDouble(0, p.temperature);
        itemValues.setDataDouble(4, p.signal);
        itemValues.setDataDouble(8, p.coefficient);
        if (!writeRegisters(&itemValues))
            return false;
    }
    return true;
}

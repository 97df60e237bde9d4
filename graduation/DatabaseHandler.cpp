/*
 * Matches sensors with their stored records in a worker thread and reports each action by a result
 * code. startAction() sets up the overlay, the pick parameters and empty result lists, then starts
 * the thread, whose deviceLoop() runs one action and emits signalActionFinish. The worker gets
 * records one at a time through readRequest() and touches the models' rows through inGuiThread().
 * An apply only collects records; takeFound() has to follow it to put them into the meter's table.
 */
#include "graduation/DatabaseHandler.h"

#include "framework/MainWindowHooks.h"
#include "framework/ScreenLocker.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/ModelDatabaseDataTable.h"
#include "graduation/ModelDatabaseList.h"
#include "graduation/ModelGrResults.h"
#include "graduation/ModelMtxData.h"

#include "framework/HParameter.h"

#include <QMetaObject>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QtDebug>

#include <cmath>

namespace {

// The list's rows, whose check flags the pick sets directly, inside the list's
// reset bracket or without a change signal (GUI thread).
QList<SerialRow> &checkRows(ModelDatabaseList *list)
{
    return const_cast<QList<SerialRow> &>(list->serials());
}

} // namespace

DatabaseHandler::DatabaseHandler(QObject *parent) : ExternalDeviceHandler(parent)
{
    connect(this, &ExternalDeviceHandler::signalFinish, this, &DatabaseHandler::onFinished);
    // The blocking connection holds the worker until the slot has run in the GUI thread. Emitting
    // the signal from the GUI thread itself would deadlock, so readRequest() belongs to the worker
    // alone.
    connect(this, &DatabaseHandler::signalReadData, this, &DatabaseHandler::onHandleRead,
            Qt::BlockingQueuedConnection);
}

DatabaseHandler::~DatabaseHandler()
{
    // The worker uses members of this class, so it must end here: by the time the base destructor
    // runs they are already destroyed.
    stopAndWait();
    if (m_locker)
        m_locker->deleteLater();
}

void DatabaseHandler::startAction(int action)
{
    QWidget *window = MainWindowHooks::window();
    // The overlay is made at the first start that finds a main window and is reused afterwards.
    // Without a window it stays null and the action runs with no progress shown.
    if (!m_locker && window) {
        m_locker = new ScreenLocker(window);
        m_locker->setText(tr("Идет поиск..."));
    }
    onResize();
    DeviceMtx32 *dev = m_device.load();
    // Apply counts its reads per meter row, the picks per listed sensor.
    ModelDatabaseList *list = ModelDatabaseList::instance();
    int n = list ? list->rowCount() : 0;
    if (action == actApply)
        n = dev ? dev->dataModel()->rowCount() : 0;
    if (m_locker) {
        // An automatic pick reads n records to order them, then up to n more for each of at most n
        // references: the reference itself and the n - 1 others. With 5 sensors that is 5 + 5 * 5
        // = 30 = 5 * 6. It often ends sooner.
        m_locker->setMaxPorgress(action == actAutoPick ? n * (n + 1) : n);
        m_locker->setLockerMode(0);
        m_locker->setLocked(true);
    }
    // Copied before the thread starts, so the worker reads plain values and not the table's
    // parameters. Without a table the values set earlier, or the defaults, stay.
    if (ModelDatabaseDataTable *table = ModelDatabaseDataTable::instance()) {
        m_pick.a = table->prPickCoeffA->value();
        m_pick.b = table->prPickCoeffB->value();
        m_pick.k = table->prPickCoeffK->value();
        m_pick.count = table->prPickCount->value();
    }
    m_action.store(action);
    // Whatever the last run left is dropped before start(). After a pick, or an apply that stopped
    // on a read failure, takeFound() then finds nothing old to use.
    m_readCount = 0;
    m_missingSerials.clear();
    m_unusableSerials.clear();
    m_otherFitSerials.clear();
    m_noPointsSerials.clear();
    m_noPointsReasons.clear();
    m_thinFits.clear();
    m_foundSerials.clear();
    m_foundRecords.clear();
    m_found.clear();
    start();
}

void DatabaseHandler::onFinished()
{
    if (m_locker)
        m_locker->setLocked(false);
}

void DatabaseHandler::onResize()
{
    QWidget *window = MainWindowHooks::window();
    if (m_locker && window)
        m_locker->resize(window->geometry().width(), window->geometry().height());
}

void DatabaseHandler::onHandleRead(QString txtSerial)
{
    ModelDatabaseList *list = ModelDatabaseList::instance();
    // The worker is waiting in readRequest() meanwhile, so the buffer and both flags can be
    // written here without a lock.
    readFound = list && list->readLastRecord(txtSerial, &readBuffer, &readFailed);
    ++m_readCount;
    if (m_locker)
        m_locker->setProgress(int(m_readCount));
}

void DatabaseHandler::deviceLoop()
{
    m_lastResult.store(0);
    const int action = m_action.load();
    uchar result = 0;
    switch (action) {
    case actPick:
        result = pickSensors();
        break;
    case actAutoPick:
        result = autoPickSensors();
        break;
    case actApply:
        result = applyCoefficients();
        break;
    default:
        emit signalActionFinish(uchar(action), 0);
        return;
    }
    // Stored before the signal goes out, so a receiver that asks lastResult() gets the result of
    // this action.
    m_lastResult.store(result);
    emit signalActionFinish(uchar(action), result);
}

// The record stays in readBuffer only until the next request; a caller copies what it needs for
// longer.
bool DatabaseHandler::readRequest(const QString &serial)
{
    emit signalReadData(serial);
    return readFound;
}

void DatabaseHandler::inGuiThread(const std::function<void()> &work)
{
    // A blocking queued call to the current thread would wait for itself forever, hence the direct
    // call. As both ways return only after the work is done, the callers' lambdas can capture
    // local variables by reference.
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

// Gives 0 when every row has a usable record, 7 when some lack one, 6 when none has one or no
// device is set, and ApplyReadFailed when reading failed. The meter's rows are not changed here.
uchar DatabaseHandler::applyCoefficients()
{
    DeviceMtx32 *dev = m_device.load();
    if (!dev)
        return 6;
    ModelMtxData *model = dev->dataModel();
    QStringList serials;
    inGuiThread([&] {
        for (const MtxSensorRow &row : qAsConst(model->rows()))
            serials.append(row.serial);
    });
    // The records first; the rows change only once the user agreed (takeFound).
    QVector<GrRecord> records(serials.size());
    // Rows without a usable record keep their entry too, so index i means the same slot in
    // `serials`, `records` and `found`.
    QVector<bool> found(serials.size(), false);
    QStringList missingSerials, unusableSerials, otherFitSerials, noPointsSerials, noPointsReasons, thinFits;
    for (int i = 0; i < serials.size(); ++i) {
        if (!readRequest(serials.at(i))) {
            // A file that cannot be read now says nothing of which records exist: the
            // write stops here, told once by the read that failed.
            if (readFailed)
                return ApplyReadFailed;
            missingSerials.append(serials.at(i));
            continue;
        }
        // Coefficients the meter's float cannot hold (none fitted, text, beyond
        // the float range) give nothing to write; nor do coefficients that are
        // not the fit of the points stored with them, or whose points cannot be read.
        QString thin, why;
        const ModelGrResults::RecordFit fit = ModelGrResults::recordFit(readBuffer, &thin, &why);
        // Each rejection ends the turn, so a serial lands in at most one of the four lists and
        // their sizes add up to `missing` without double counting. A record that fails on several
        // grounds is listed under the first one tested.
        if (!usableCoefficients(readBuffer.coeffA, readBuffer.coeffB, readBuffer.coeffC)) {
            unusableSerials.append(serials.at(i));
            continue;
        }
        if (fit == ModelGrResults::RecordFit::NoPoints) {
            noPointsSerials.append(serials.at(i));
            noPointsReasons.append(QStringLiteral("%1 (%2)").arg(serials.at(i), why));
            continue;
        }
        if (fit == ModelGrResults::RecordFit::OtherFit) {
            otherFitSerials.append(serials.at(i));
            continue;
        }
        found[i] = true;
        records[i] = readBuffer;
        // A thin fit is still taken; its text is a remark and does not count as missing.
        if (!thin.isEmpty())
            thinFits.append(serials.at(i) + QStringLiteral(" — ") + thin);
    }
    const int missing =
        missingSerials.size() + unusableSerials.size() + otherFitSerials.size() + noPointsSerials.size();
    // The loop filled local variables; they reach the members in one step in the GUI thread, where
    // the getters are read. The early return above leaves the members empty, as startAction() made
    // them.
    inGuiThread([&] {
        m_missingSerials = missingSerials;
        m_unusableSerials = unusableSerials;
        m_otherFitSerials = otherFitSerials;
        m_noPointsSerials = noPointsSerials;
        m_noPointsReasons = noPointsReasons;
        m_thinFits = thinFits;
        m_foundSerials = serials;
        m_foundRecords = records;
        m_found = found;
    });
    // With 4 sensors in both the meter and the table, 4 rejected give 6, 1 rejected gives 7 and
    // none gives 0. A meter with no sensors gives 6 as well, both counts being 0.
    if (missing == dev->sensorCount())
        return 6;
    return missing > 0 ? 7 : 0;
}

bool DatabaseHandler::takeFound()
{
    DeviceMtx32 *dev = m_device.load();
    if (!dev || !m_found.contains(true))
        return false;
    ModelMtxData *model = dev->dataModel();
    model->setResetting(true);
    QVector<MtxSensorRow> &rows = model->rows();
    // The table may have been reloaded since the apply, so both lengths bound the loop and the
    // serial is compared again for each slot.
    for (int i = 0; i < m_foundSerials.size() && i < rows.size(); ++i) {
        MtxSensorRow &row = rows[i];
        if (row.serial != m_foundSerials.at(i))
            continue; // another sensor came into the slot meanwhile
        // A sensor without a record keeps what the meter holds; one with a record shows
        // it as written only once the meter reads it back.
        row.applied = false;
        row.pending = m_found.at(i);
        if (!m_found.at(i))
            continue;
        // Narrowed from the record's numbers to the meter's float; usableCoefficients() has
        // already turned away those that do not fit.
        row.appliedA = float(m_foundRecords.at(i).coeffA);
        row.appliedB = float(m_foundRecords.at(i).coeffB);
        row.appliedC = float(m_foundRecords.at(i).coeffC);
    }
    model->setResetting(false);
    // A result can be taken once: a second call finds no true entry and returns false.
    m_found.clear();
    return true;
}

// Uses the one checked sensor as the reference and checks the sensors closest to it. Gives 2 when
// there is no list or nothing is checked, 3 when several are checked, 4 when the reference has no
// record, 5 when too few others lie within the band, and 0 on success.
uchar DatabaseHandler::pickSensors()
{
    ModelDatabaseList *list = ModelDatabaseList::instance();
    if (!list)
        return 2;
    QStringList checked;
    QList<SerialRow> rows;
    inGuiThread([&] {
        checked = list->checkedSerials();
        rows = list->serials();
    });
    if (checked.isEmpty())
        return 2;
    if (checked.size() > 1)
        return 3;
    if (!readRequest(checked.first()))
        return 4;
    reference = readBuffer;
    const PickParameters p = m_pick;
    // The reference is one of the sensors wanted, so a count of 5 looks for 4 others.
    const int m = p.count - 1;
    const SensorPick::Curve ref{reference.coeffA, reference.coeffB, reference.coeffC};
    QVector<SensorPick::PickCandidate> candidates;
    for (const SerialRow &row : qAsConst(rows)) {
        if (row.checked || !readRequest(row.serial))
            continue;
        // Built anew for each record, because withinBand() gets the band by pointer and anything
        // it writes there must not reach the next comparison.
        QVector<SensorPick::PickBandPoint> band = SensorPick::band(ref, p.a, p.b, p.k);
        double value = 0;
        if (SensorPick::withinBand(&band, {readBuffer.coeffA, readBuffer.coeffB, readBuffer.coeffC}, &value))
            candidates.append(SensorPick::PickCandidate{row.serial, value});
    }
    // Tested before any flag is touched, so a failed pick leaves the checks as they were.
    if (candidates.size() < m)
        return 5;
    SensorPick::keepClosest(&candidates, m);
    inGuiThread([&] {
        list->beginEndReset(true);
        int count = 0;
        for (SerialRow &row : checkRows(list)) {
            if (count >= m)
                break;
            for (const SensorPick::PickCandidate &c : qAsConst(candidates)) {
                if (c.serial == row.serial) {
                    row.checked = true;
                    ++count;
                    break;
                }
            }
        }
        // The signal follows the closed bracket, so its receivers find the final flags.
        list->beginEndReset(false);
        emit list->signalUpdateCheckstate();
    });
    return 0;
}

// Tries the sensors one after another as the reference of pickSensors() and stops at the first
// that gathers enough neighbours. Gives 2 when no record can be ordered and 5 when every attempt
// failed; after the latter nothing is checked.
uchar DatabaseHandler::autoPickSensors()
{
    ModelDatabaseList *list = ModelDatabaseList::instance();
    if (!list)
        return 2;
    QList<SerialRow> rows;
    inGuiThread([&] {
        list->setAllChecked(false);
        rows = list->serials();
    });
    QVector<SensorPick::PickCandidate> candidates;
    for (const SerialRow &row : qAsConst(rows)) {
        if (!readRequest(row.serial))
            continue;
        const SensorPick::Curve curve{readBuffer.coeffA, readBuffer.coeffB, readBuffer.coeffC};
        // Only the size of the deviation counts for the order: -0.3 and 0.3 rank alike.
        const double value = std::fabs(SensorPick::deviationAt(curve, -40));
        // A record without fitted coefficients has no place in the order.
        if (std::isfinite(value))
            candidates.append(SensorPick::PickCandidate{row.serial, value});
    }
    if (candidates.isEmpty())
        return 2;
    // The order made in these two steps decides the outcome, since the first candidate that
    // succeeds ends the search.
    SensorPick::keepClosest(&candidates, -1);
    SensorPick::alternate(&candidates);
    // pickSensors() accepts exactly one checked row. The flags are therefore cleared before the
    // first attempt and again after each failed one; a leftover check would make the next attempt
    // return 3.
    inGuiThread([&] { list->setAllChecked(false); });
    for (const SensorPick::PickCandidate &candidate : qAsConst(candidates)) {
        inGuiThread([&] {
            for (SerialRow &row : checkRows(list)) {
                if (row.serial == candidate.serial) {
                    row.checked = true;
                    break;
                }
            }
        });
        if (pickSensors() == 0) {
            // The row number comes from the copy taken at the start and relies on the list keeping
            // its order during the search.
            for (int i = 0; i < rows.size(); ++i) {
                if (rows.at(i).serial == candidate.serial)
                    emit signalSelectRow(i);
            }
            return 0;
        }
        inGuiThread([&] { list->setAllChecked(false); });
    }
    return 5;
}

/*
 * Builds the live table of a graduation run and takes its points. setSensors makes row 0 for the
 * reference and a row for each sensor, with one cell per point; onDataUpdate fills the live
 * readings of the current point; acceptPoint fixes them, passes them to ModelGrResults and moves
 * on to the next point not yet taken. Row r stands for place r - 1 on the bus, and ownPlace checks
 * that tie before a sensor's reading counts. A current point of -1 means that nothing is being
 * measured. m_mutex is held while rows are rebuilt, filled or taken.
 */
#include "graduation/ModelGrDisplay.h"

#include "device/DeviceNavu.h"
#include "device/ModelChannels.h"
#include "framework/Configurator.h"
#include "framework/EditField.h"
#include "framework/FontHandler.h"
#include "framework/TypedNumber.h"
#include "framework/UserMessage.h"
#include "framework/ValueText.h"
#include "graduation/ModelDatabaseList.h"
#include "graduation/ModelGrConfig.h"
#include "graduation/ModelGrResults.h"

#include <QColor>

namespace {
ModelGrDisplay *g_instance = nullptr;

constexpr int kMaxSensors = 10;
constexpr uchar kReferenceChannel = 2;
// Sensor i of the list reads channel 14 + i, so with at most 10 sensors the rows use channels 14
// to 23.
constexpr uchar kFirstSensorChannel = 14;

ModelGrConfig *config()
{
    return ModelGrConfig::instance();
}

// A state of 0 is not enough: NaN or infinity with state 0 would otherwise be stored as a taken
// point.
bool usable(const GrReading &r)
{
    return r.state == 0 && std::isfinite(r.value);
}
} // namespace

void ModelGrDisplay::create(QObject *parent)
{
    if (!g_instance)
        g_instance = new ModelGrDisplay(parent);
}

ModelGrDisplay *ModelGrDisplay::instance()
{
    return g_instance;
}

ModelGrDisplay::ModelGrDisplay(QObject *parent) : HAbstractTableModel(parent)
{
    setCellSize(QStringLiteral("000000000000000000000000"), 200, 10);
}

ModelGrDisplay::~ModelGrDisplay()
{
    if (g_instance == this)
        g_instance = nullptr;
    qDeleteAll(m_rows);
}

int ModelGrDisplay::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int ModelGrDisplay::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

void ModelGrDisplay::announceAll()
{
    if (m_rowCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, m_columnCount - 1));
}

void ModelGrDisplay::setActive(bool on)
{
    m_referenceValue = std::nan("");
    ModelChannels *channels = ModelChannels::instance();
    if (!channels)
        return;
    // Disconnecting first keeps a repeated setActive(true) from connecting twice, which would run
    // onDataUpdate twice for each signal.
    disconnect(channels, &ModelChannels::signalDataUpdate, this, &ModelGrDisplay::onDataUpdate);
    if (on)
        connect(channels, &ModelChannels::signalDataUpdate, this, &ModelGrDisplay::onDataUpdate);
}

// Takes the text after the first dash up to the next blank, reads it as hexadecimal and returns it
// in decimal: "28-1F x" gives "31". Text without a dash is read from its start, and a part that is
// no hexadecimal number or exceeds 64 bits is returned as it is. Must not be applied twice, since
// "31" would become "49".
QString ModelGrDisplay::sensorNumber(const QString &text)
{
    const int dash = text.indexOf(QLatin1Char('-'));
    QString part = text.mid(dash + 1);
    const int blank = part.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        part.truncate(blank);
    bool ok = false;
    const quint64 number = part.toULongLong(&ok, 16);
    return ok ? QString::number(number) : part;
}

// Builds the new rows aside and compares them with the present ones. With the same names in the
// same order and the same point count the old rows stay, with their live and taken cells;
// otherwise they are replaced and refilled from the results by restoreTaken.
void ModelGrDisplay::setSensors(int pointCount, const QStringList &texts)
{
    QMutexLocker locker(&m_mutex);
    const int n = std::min<int>(texts.size(), kMaxSensors);
    QList<GrDisplayRow *> rows;
    auto makeRow = [pointCount](const QString &name, uchar channel) {
        auto *row = new GrDisplayRow;
        row->name = name;
        row->channel = channel;
        row->cells.resize(pointCount);
        return row;
    };
    rows.append(makeRow(tr("Эталон"), kReferenceChannel));
    for (int i = 0; i < n; ++i)
        rows.append(makeRow(sensorNumber(texts.at(i)), uchar(kFirstSensorChannel + i)));
    // The whole list is kept, even beyond the 10 rows, because ownPlace and sensorChange compare
    // it with the names of a later pass.
    m_runTexts = texts;
    // -1 stands for an unknown count and switches off the count checks in ownPlace and
    // sensorChange.
    m_runCount = DeviceNavu::instance() ? DeviceNavu::instance()->externalSensorCount() : -1;
    m_toldChange.clear();
    m_takenSincePass.clear();
    bool unchanged = rows.size() == m_rows.size() && pointCount == m_pointCount;
    for (int i = 0; unchanged && i < rows.size(); ++i)
        unchanged = rows.at(i)->name == m_rows.at(i)->name;
    for (int i = 1; i < rows.size(); ++i)
        readRecord(*rows[i]);
    if (!unchanged) {
        beginResetModel();
        qDeleteAll(m_rows);
        m_rows = rows;
        m_rowCount = m_rows.size();
        m_columnCount = pointCount + 1;
        m_pointCount = pointCount;
        endResetModel();
    } else {
        // The same sensors: their records may have changed since.
        for (int i = 1; i < rows.size(); ++i) {
            m_rows[i]->inDatabase = rows.at(i)->inDatabase;
            m_rows[i]->record = rows.at(i)->record;
            m_rows[i]->recordUnusable = rows.at(i)->recordUnusable;
        }
        qDeleteAll(rows);
        announceAll();
    }
    // New rows show what the results hold of their sensors, and the run goes
    // on at a point not yet taken.
    if (!unchanged)
        restoreTaken();
    if (!unchanged || m_currentPoint < 0 || m_currentPoint >= m_pointCount) {
        // The current point is kept as the start if the new point count still has it, otherwise
        // the search starts at point 0.
        const int from = m_currentPoint >= 0 && m_currentPoint < m_pointCount ? m_currentPoint : 0;
        const int next = untakenFrom(from);
        if (next != m_currentPoint || m_currentPoint < 0)
            setCurrentPoint(next);
    }
    const int reported = std::max<int>(texts.size(), m_runCount);
    if (reported > kMaxSensors)
        UserMessage::post(tr("К калибратору подключено сенсоров: %1. В таблице градуировки и в опросе только "
                             "первые %2, остальные не градуируются.")
                              .arg(reported)
                              .arg(kMaxSensors));
}

// Tells whether the sensor now at this zero-based place is the one of row index + 1. An
// unidentified pass, a place beyond the count or the names, and a place without a row all give
// false.
bool ModelGrDisplay::ownPlace(int index, const ExternalSensorPass &pass) const
{
    if (!pass.identified || index < 0 || index >= pass.count || index >= pass.names.size() ||
        index + 1 >= m_rows.size())
        return false;
    // A count that changed under an unchanged name list tells no one's place.
    if (m_runCount >= 0 && pass.count != m_runCount && pass.names == m_runTexts)
        return false;
    return sensorNumber(pass.names.at(index)) == m_rows.at(index + 1)->name;
}

// The search starts at row 1, so the reference channel is never owned.
bool ModelGrDisplay::ownsChannel(int channel) const
{
    const ModelChannels *channels = ModelChannels::instance();
    if (!channels)
        return false;
    for (int r = 1; r < m_rows.size(); ++r)
        if (m_rows.at(r)->channel == channel)
            return ownPlace(r - 1, channels->externalPass());
    return false;
}

// Describes how the pass differs from the list the run was started with, or returns an empty text
// for no difference or an unidentified pass; callers have to check identified to tell these apart.
// With A, B, C at the start and A, C now, B is reported as gone, and both B and C are listed as
// rows without a link, because C moved to B's place.
QString ModelGrDisplay::sensorChange(const ExternalSensorPass &pass) const
{
    if (!pass.identified || m_rows.size() < 2)
        return QString();
    QStringList run;
    for (const QString &text : m_runTexts)
        run.append(sensorNumber(text));
    QStringList now;
    for (const QString &text : pass.names)
        now.append(sensorNumber(text));
    QStringList parts;
    for (const QString &serial : qAsConst(run))
        if (!now.contains(serial))
            parts.append(tr("Сенсор %1 отключён").arg(serial));
    for (const QString &serial : qAsConst(now))
        if (!run.contains(serial))
            parts.append(tr("Сенсор %1 подключён").arg(serial));
    if (parts.isEmpty() && now != run)
        parts.append(tr("Порядок сенсоров изменился"));
    if (parts.isEmpty() && m_runCount >= 0 && pass.count != m_runCount)
        parts.append(tr("Число сенсоров изменилось: было %1, стало %2").arg(m_runCount).arg(pass.count));
    QStringList touched;
    for (int r = 1; r < m_rows.size(); ++r)
        if (!ownPlace(r - 1, pass))
            touched.append(m_rows.at(r)->name);
    // Rows beyond the count from the start show no link without a change to tell.
    if (parts.isEmpty())
        return QString();
    QString text = parts.join(QStringLiteral("; ")) + QLatin1Char('.');
    if (!touched.isEmpty())
        text += QLatin1Char(' ') + tr("Сенсоры %1 показывают «Нет связи», точки для них не принимаются. "
                                      "Чтобы перестроить таблицу, остановите и снова запустите градуировку.")
                                       .arg(touched.join(QStringLiteral(", ")));
    return text;
}

// Fills fresh rows from ModelGrResults, matching by serial and point number, so points taken
// before the rebuild stay taken. Only measured points count, and of several result rows with one
// serial the first is used.
void ModelGrDisplay::restoreTaken()
{
    const ModelGrResults *results = ModelGrResults::instance();
    if (!results || m_rows.isEmpty())
        return;
    GrDisplayRow *reference = m_rows.first();
    for (int r = 1; r < m_rows.size(); ++r) {
        GrDisplayRow *row = m_rows[r];
        for (const GrResultRow &result : results->rows()) {
            if (result.serial.isEmpty() || result.serial != row->name)
                continue;
            for (int k = 0; k < result.points.size() && k < row->cells.size(); ++k) {
                const GrResultPoint &p = result.points.at(k);
                if (!p.measured)
                    continue;
                row->cells[k].taken = true;
                row->cells[k].fixed = {p.sensor, 0};
                // Each sensor keeps the reference of its own taking. Row 0 has a single value per
                // point, from the first sensor found, so deviations of taken cells are worked out
                // from this field instead.
                row->cells[k].fixedReference = {p.reference, 0};
                if (k < reference->cells.size() && !reference->cells.at(k).taken) {
                    reference->cells[k].taken = true;
                    reference->cells[k].fixed = {p.reference, 0};
                    reference->cells[k].fixedReference = {p.reference, 0};
                }
            }
            break;
        }
    }
    announceAll();
}

// Tries the points from the given one onwards and wraps round: with 4 points, from 2, and 2, 3 and
// 0 taken, the result is 1. Returns -1 when all are taken and 0 for an empty table. from must not
// be negative, because % would keep the sign.
int ModelGrDisplay::untakenFrom(int from) const
{
    if (m_rows.isEmpty() || m_pointCount <= 0)
        return 0;
    for (int step = 0; step < m_pointCount; ++step) {
        const int point = (from + step) % m_pointCount;
        if (!isTaken(point))
            return point;
    }
    return -1;
}

void ModelGrDisplay::retakePoint(int point)
{
    // The current point keeps its live readings.
    if (point != m_currentPoint)
        setCurrentPoint(point);
    // Set after setCurrentPoint, which clears the consent.
    m_retakeConsent = point;
}

// Consent holds for one point and ends with the next setCurrentPoint. With no current point
// isTaken is false, so none is asked for.
bool ModelGrDisplay::needsRetakeConsent() const
{
    return isTaken(m_currentPoint) && m_retakeConsent != m_currentPoint;
}

// Copies the channel values into the live cells of the current point, then compares the pass with
// the run's sensors. An update that finds the lock held is dropped instead of waiting; a later
// signal brings newer values.
void ModelGrDisplay::onDataUpdate()
{
    if (!m_mutex.tryLock())
        return;
    ModelChannels *channels = ModelChannels::instance();
    if (!channels) {
        m_mutex.unlock();
        return;
    }
    // A reading is shown only under the sensor it was read from: a place whose
    // sensor is not the table's (unplugged, added, moved) shows no link.
    const ExternalSensorPass pass = channels->externalPass();
    // With every point taken nothing is live, but a change is told all the same.
    const bool measuring = m_currentPoint >= 0 && m_currentPoint < m_pointCount;
    const bool manual = config() && config()->isManualReference();
    for (int r = 0; measuring && r < m_rows.size(); ++r) {
        GrDisplayRow *row = m_rows[r];
        if (m_currentPoint >= row->cells.size())
            continue;
        // A typed reference must not be overwritten by the channel's value.
        if (r == 0 && manual)
            continue;
        const ChannelValue v = channels->channelValue(row->channel);
        GrDisplayCell &c = row->cells[m_currentPoint];
        c.live = {v.value, v.status};
        if (r > 0 && !ownPlace(r - 1, pass))
            c.live = GrReading();
        if (r == 0)
            m_referenceValue = v.value;
    }
    QString change = sensorChange(pass);
    const bool tell = pass.identified && change != m_toldChange;
    // Remembered before the sentence on doubtful points is added, or the next pass would compare
    // unequal and tell the same change again. An empty text is remembered too, so a sensor lost,
    // returned and lost again is reported each time.
    if (pass.identified)
        m_toldChange = change;
    // The calibrator may list its sensors anew after their readings moved: a point
    // taken on the pass before the change was seen may hold a neighbour's reading.
    if (tell && !change.isEmpty() && !m_takenSincePass.isEmpty()) {
        QStringList points;
        for (const int point : qAsConst(m_takenSincePass))
            points.append(QString::number(point + 1));
        change += QLatin1Char(' ') + tr("Точки %1 приняты по опросу перед этим изменением и могут содержать "
                                        "показания соседних сенсоров; измерьте их заново.")
                                         .arg(points.join(QStringLiteral(", ")));
    }
    // Points taken before this pass have now been checked against it, so later changes no longer
    // put them in doubt.
    if (pass.identified)
        m_takenSincePass.clear();
    bool busChanged = false;
    if (pass.identified) {
        QStringList bus;
        for (int i = 0; i < pass.count && i < pass.names.size(); ++i)
            bus.append(sensorNumber(pass.names.at(i)));
        busChanged = !m_busKnown || bus != m_busSerials;
        m_busSerials = bus;
        m_busKnown = true;
    }
    if (measuring) {
        if (m_rowCount > 0)
            emit dataChanged(index(manual ? 1 : 0, 0), index(m_rowCount - 1, m_columnCount - 1));
        // takeCurrentPoint refuses a point while this is 0, so at least one update has to reach
        // the point before it can be taken.
        ++m_updateCount;
    }
    m_mutex.unlock();
    if (busChanged)
        showBusInResults();
    if (tell && !change.isEmpty())
        UserMessage::post(change);
}

void ModelGrDisplay::showBusInResults() const
{
    if (ModelGrResults *results = ModelGrResults::instance())
        if (m_busKnown)
            results->setLiveSerials(m_busSerials);
}

// Makes a point the measured one; -1 ends measuring. A call with the point already current starts
// it afresh, with consent and update count cleared.
void ModelGrDisplay::setCurrentPoint(int point)
{
    m_retakeConsent = -1;
    m_updateCount = 0;
    m_currentPoint = point;
    announceAll();
    onDataUpdate();
    if (config() && config()->isManualReference() && !m_rows.isEmpty() && point >= 0 &&
        point < m_rows.first()->cells.size()) {
        GrDisplayCell &c = m_rows.first()->cells[point];
        // A value typed at this point earlier is kept; only NaN is replaced by the temperature of
        // the setup, for instance -35 at the first point by default. With state 0 it can be taken
        // without typing.
        if (std::isnan(c.live.value)) {
            c.live.value = config()->pointTemperature(point);
            c.live.state = 0;
        }
        emit signalRequestEdit(0, point + 1);
    }
}

// A message can come with either result: a point may be accepted while some sensors were left out,
// and some refusals are silent.
bool ModelGrDisplay::acceptPoint()
{
    // The messages wait for the user: they are shown after the lock is released.
    QString message;
    const bool accepted = takeCurrentPoint(&message);
    if (!message.isEmpty())
        UserMessage::show(message);
    return accepted;
}

// Works in a fixed order: checks that change nothing, the layout of the results, the sensor cells,
// then the reference cell, the temporary save and the next point. The message explains a refusal
// or names the sensors left out.
bool ModelGrDisplay::takeCurrentPoint(QString *message)
{
    QMutexLocker locker(&m_mutex);
    if (m_currentPoint < 0 && m_pointCount > 0 && !m_rows.isEmpty()) {
        // A sensor that joined after them, or had no valid reading, lacks some.
        QStringList without;
        for (int r = 1; r < m_rows.size(); ++r)
            for (const GrDisplayCell &c : qAsConst(m_rows.at(r)->cells))
                if (!c.taken || !usable(c.fixed)) {
                    without.append(m_rows.at(r)->name);
                    break;
                }
        *message = tr("Все точки уже приняты.");
        if (!without.isEmpty())
            *message += QLatin1Char(' ') + tr("Показания сенсоров %1 приняты не во всех точках.")
                                               .arg(without.join(QStringLiteral(", ")));
        *message += QLatin1Char(' ') + tr("Чтобы измерить точку заново, щёлкните по её заголовку в таблице.");
        return false;
    }
    if (m_currentPoint < 0 || m_currentPoint >= m_pointCount || m_updateCount == 0 || m_rows.isEmpty())
        return false;
    const int point = m_currentPoint;
    const GrReading reference = m_rows.first()->cells.at(point).live;
    if (!usable(reference)) {
        *message = tr("Точка не принята: нет действительного значения эталона");
        return false;
    }
    // The list the rows were built from: one read again since (the sensors
    // changed meanwhile) has other sensors at the rows' places.
    QStringList serials;
    for (const QString &text : qAsConst(m_runTexts))
        serials.append(sensorNumber(text));
    // Only a reading of the row's own sensor enters the point; a point no
    // sensor's reading entered is not taken at all.
    QList<int> readable;
    QStringList skipped;
    for (int i = 1; i < m_rows.size(); ++i) {
        if (usable(m_rows.at(i)->cells.at(point).live))
            readable.append(i);
        else
            skipped.append(m_rows.at(i)->name);
    }
    // Nothing taken: which rows had no reading of their own sensor.
    auto refusal = [&skipped] {
        return tr("Точка не принята: нет действительных показаний сенсоров: %1 (сенсор отключён, на его "
                  "месте другой, калибратор не отвечает или его опрашивает другая программа).")
            .arg(skipped.join(QStringLiteral(", ")));
    };
    if (readable.isEmpty()) {
        *message = m_rows.size() > 1 ? refusal() : tr("Точка не принята: в таблице нет сенсоров");
        return false;
    }
    ModelGrResults *results = ModelGrResults::instance();
    QStringList detached;
    // The layout has to be settled before setPoint is called by place. A refusal returns here with
    // no cell changed.
    if (results && !results->setLayout(m_pointCount, serials, &detached)) {
        *message = tr("Точка не принята: в списке результатов нет места для подключенных сенсоров. В нём "
                      "хранятся результаты сенсоров, которые сейчас не подключены: %1. Сохраните их и "
                      "очистите список (ответ «Очистить» при старте градуировки).")
                       .arg(detached.join(QStringLiteral(", ")));
        return false;
    }
    // The layout names the run's sensors; the bus may hold fewer of them now.
    showBusInResults();
    QList<int> took;
    for (const int i : qAsConst(readable)) {
        GrDisplayRow *row = m_rows[i];
        GrDisplayCell &c = row->cells[point];
        // Row i lies at place i - 1 of the layout, as row 0 is the reference. A reading the
        // results refuse is counted as skipped, so table and results do not disagree.
        if (results && !results->setPoint(point, i - 1, row->name, reference.value, c.live.value)) {
            skipped.append(row->name);
            continue;
        }
        c.taken = true;
        c.fixed = c.live;
        c.fixedReference = reference;
        took.append(i);
    }
    if (took.isEmpty()) {
        *message = refusal();
        return false;
    }
    // Remembered until the next identified pass, in which onDataUpdate may name the point as
    // doubtful.
    if (!m_takenSincePass.contains(point))
        m_takenSincePass.append(point);
    GrDisplayCell &referenceCell = m_rows.first()->cells[point];
    // Marked only after at least one sensor was stored. isTaken looks at this cell alone, so
    // marking it earlier would count a point without any sensor reading as done.
    referenceCell.taken = true;
    referenceCell.fixed = reference;
    referenceCell.fixedReference = reference;
    // A row left out keeps what it took at this point before, if anything.
    QStringList kept;
    for (int i = 1; i < m_rows.size(); ++i) {
        const GrDisplayCell &c = m_rows.at(i)->cells.at(point);
        if (c.taken && !took.contains(i))
            kept.append(m_rows.at(i)->name);
    }
    QString notice;
    if (results)
        results->writeTmp(&notice);
    else if (Configurator *conf = Configurator::instance())
        conf->saveTmp();
    if (results)
        emit results->signalUpdateGraph();
    if (!skipped.isEmpty())
        *message = tr("Нет действительных показаний сенсоров: %1. Для них точка не принята.")
                       .arg(skipped.join(QStringLiteral(", ")));
    if (!kept.isEmpty())
        *message +=
            QLatin1Char(' ') +
            tr("Остаются показания, принятые в этой точке ранее: %1.").arg(kept.join(QStringLiteral(", ")));
    if (!notice.isEmpty())
        *message = message->isEmpty() ? notice : *message + QStringLiteral("\n\n") + notice;
    // The next point not taken follows; with every point taken none does, so
    // no taken value is shown live over.
    int next = -1;
    // Starts behind the point just taken and ends with it: with 4 points after point 3 the order
    // is 0, 1, 2, 3. The last try fails, since that point is now taken, and next stays -1.
    for (int step = 1; step <= m_pointCount && next < 0; ++step) {
        const int candidate = (point + step) % m_pointCount;
        if (!m_rows.first()->cells.at(candidate).taken)
            next = candidate;
    }
    setCurrentPoint(next);
    return true;
}

// Row 0 answers for the whole point; a single sensor may still lack its reading there.
bool ModelGrDisplay::isTaken(int point) const
{
    return !m_rows.isEmpty() && point >= 0 && point < m_rows.first()->cells.size() &&
           m_rows.first()->cells.at(point).taken;
}

// Only the flags are cleared: data shows a fixed value just where taken is set. If all points had
// been taken, measuring starts again at the first.
void ModelGrDisplay::clearTaken()
{
    for (GrDisplayRow *row : qAsConst(m_rows))
        for (GrDisplayCell &c : row->cells)
            c.taken = false;
    announceAll();
    if (m_currentPoint < 0 && m_pointCount > 0)
        setCurrentPoint(0);
}

void ModelGrDisplay::setAllActive(bool on)
{
    for (GrDisplayRow *row : qAsConst(m_rows))
        row->active = on;
    announceAll();
    emit signalActiveStatesUpdate();
}

QList<int> ModelGrDisplay::activeChannels() const
{
    QList<int> channels;
    for (const GrDisplayRow *row : m_rows)
        if (row->active)
            channels.append(row->channel);
    return channels;
}

int ModelGrDisplay::activeCount() const
{
    return activeChannels().size();
}

int ModelGrDisplay::inactiveCount() const
{
    return m_rows.size() - activeCount();
}

bool ModelGrDisplay::correctionOn() const
{
    return config() && config()->isCorrectedOutput();
}

bool ModelGrDisplay::corrects(const GrDisplayRow &row) const
{
    return row.inDatabase && row.recordUnusable.isEmpty() && correctionOn();
}

// Looks up the sensor's record and decides whether it may correct readings. The coefficients are
// examined first and their relation to the record's points second; a reason left empty means the
// correction may be used. The record has meaning only while inDatabase is true.
void ModelGrDisplay::readRecord(GrDisplayRow &row)
{
    ModelDatabaseList *database = ModelDatabaseList::instance();
    row.inDatabase = database && database->readLastRecord(row.name, &row.record);
    row.recordUnusable.clear();
    if (!row.inDatabase)
        return;
    // The meter write refuses the same records.
    QString why;
    const ModelGrResults::RecordFit fit = ModelGrResults::recordFit(row.record, nullptr, &why);
    if (!usableCoefficients(row.record.coeffA, row.record.coeffB, row.record.coeffC))
        row.recordUnusable = tr("Запись сенсора %1 в базе данных не содержит коэффициентов, которыми можно "
                                "исправить показания; показания без поправки.")
                                 .arg(row.name);
    else if (fit == ModelGrResults::RecordFit::OtherFit)
        row.recordUnusable = tr("Коэффициенты в записи сенсора %1 в базе данных вычислены не по точкам этой "
                                "записи; показания без поправки.")
                                 .arg(row.name);
    else if (fit == ModelGrResults::RecordFit::NoPoints)
        row.recordUnusable =
            tr("Точки в записи сенсора %1 в базе данных не читаются (%2), и проверить по ним "
               "коэффициенты нельзя; показания без поправки.")
                .arg(row.name, why);
}

QString ModelGrDisplay::readingText(const GrReading &reading, const GrDisplayRow &row) const
{
    double v = reading.value;
    // The correction is a polynomial of the measured value: with a = 0.1, b = 0.01 and c = 0 a
    // reading of 20 is lowered by 0.1 + 0.2 to 19.7.
    if (corrects(row))
        v -= row.record.coeffA + row.record.coeffB * v + row.record.coeffC * v * v;
    switch (reading.state) {
    case 0:
        return std::isfinite(v) ? fixedNumberText(v, 3) : numberTextOrDash(qQNaN(), 3);
    case 1:
    case 2:
    case 3:
        return QStringLiteral(" – ");
    case 4:
        return tr("Нет связи");
    case 5:
        return QStringLiteral("↑");
    case 6:
        return QStringLiteral("↓");
    default:
        return tr("Ошибка %1!").arg(reading.state);
    }
}

QString ModelGrDisplay::deviationText(const GrReading &sensor, const GrReading &reference,
                                      const GrDisplayRow &row) const
{
    // Without a valid reference there is no deviation; the cell then shows the sensor's own
    // reading, uncorrected, through a copy of the row without its record.
    if (reference.state != 0) {
        GrDisplayRow plain = row;
        plain.inDatabase = false;
        return readingText(sensor, plain);
    }
    double d = sensor.value - reference.value;
    if (corrects(row)) {
        // The correction depends on the sensor's reading, not on the deviation. With the
        // coefficients 0.1, 0.01 and 0, sensor 20.5 and reference 20: 0.5 - (0.1 + 0.205) = 0.195.
        const double v = sensor.value;
        d -= row.record.coeffA + row.record.coeffB * v + row.record.coeffC * v * v;
    }
    // d is already corrected; passing the caller's row would subtract the polynomial again, and
    // with the deviation as its argument. The sensor's state goes along, so a lost link or an
    // arrow still shows.
    GrDisplayRow plain;
    return readingText({d, sensor.state}, plain);
}

QVariant ModelGrDisplay::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const GrDisplayRow &row = *m_rows.at(index.row());
    const int column = index.column();
    const int p = column - 1;
    if (column > 0 && p >= row.cells.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        if (column == 0)
            return row.name;
        const GrDisplayCell &c = row.cells.at(p);
        const bool current = p == m_currentPoint;
        if (config() && config()->isDeviationMode() && index.row() != 0) {
            if (m_rows.isEmpty() || p >= m_rows.first()->cells.size())
                return QVariant();
            const GrDisplayCell &ref = m_rows.first()->cells.at(p);
            // The current point comes before taken, so a point being retaken shows live readings
            // instead of the fixed ones.
            if (current)
                return deviationText(c.live, ref.live, row);
            if (c.taken)
                return deviationText(c.fixed, c.fixedReference, row);
            return QVariant();
        }
        if (current)
            return readingText(c.live, row);
        if (c.taken)
            return readingText(c.fixed, row);
        return QVariant();
    }
    case Qt::EditRole:
        if (column == 0)
            return row.name;
        return editNumberText(row.cells.at(p).live.value, 7);
    case Qt::FontRole:
        if (column > 0 && p == m_currentPoint)
            return FontHandler::instance().headerFont;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (column > 0)
            return int(Qt::AlignCenter);
        return QVariant();
    case Qt::BackgroundRole:
        if (p == m_currentPoint)
            return QColor(QStringLiteral("#E0F4FC"));
        // A record that cannot correct marks the row as no record does.
        if (correctionOn() && index.row() != 0)
            return corrects(row) ? QColor(QStringLiteral("#f7f7e6")) : QColor(255, 163, 26);
        return QVariant();
    case Qt::ToolTipRole:
        if (correctionOn() && index.row() != 0 && row.inDatabase)
            return row.recordUnusable.isEmpty() ? QVariant() : QVariant(row.recordUnusable);
        return QVariant();
    case Qt::CheckStateRole:
        if (column == 0)
            return int(row.active ? Qt::Checked : Qt::Unchecked);
        return QVariant();
    case Qt::SizeHintRole:
        return cellSize();
    case Qt::UserRole + 3:
        return int(row.channel);
    default:
        return QVariant();
    }
}

QVariant ModelGrDisplay::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return HAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (section == 0)
            return tr("Сенсор");
        const int point = section - 1;
        double t = config() ? config()->pointTemperature(point) : 0.0;
        // A point taken is named by the temperature it was taken at, as the results name it.
        if (isTaken(point) && usable(m_rows.first()->cells.at(point).fixed))
            t = m_rows.first()->cells.at(point).fixed.value;
        return numberText(t, 3) + QStringLiteral(" °C");
    }
    if (section == 0)
        return tr("Э");
    return section;
}

Qt::ItemFlags ModelGrDisplay::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = HAbstractTableModel::flags(index);
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    // Typing is meant for a single cell: the reference at the current point, in manual mode.
    // setData repeats the condition, and both have to stay alike.
    if (config() && config()->isManualReference() && index.row() == 0 && index.column() == m_currentPoint + 1)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ModelGrDisplay::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::EditRole && config() && config()->isManualReference() && index.isValid() &&
        index.row() == 0 && index.column() == m_currentPoint + 1 && !m_rows.isEmpty() &&
        m_currentPoint < m_rows.first()->cells.size()) {
        // The one reading of a typed number: a decimal comma or point, whatever the locale;
        // anything else ("1,500.5", "1 500") is refused whole, the user told, and the cell keeps
        // its value.
        const QString text = value.toString().trimmed();
        const TypedNumber typed = TypedNumber::read(text);
        if (!typed.number) {
            if (!text.isEmpty())
                UserMessage::show(EditField::notNumberText(text, m_rows.first()->name));
            return false;
        }
        const double x = typed.value;
        GrDisplayCell &c = m_rows.first()->cells[m_currentPoint];
        c.live = {x, 0};
        m_referenceValue = x;
        // Only this cell is announced; the deviations in the sensor rows are redrawn with the next
        // update.
        emit dataChanged(index, index);
        return true;
    }
    if (role == Qt::CheckStateRole) {
        if (!index.isValid() || !index.model())
            return false;
        if (index.row() >= m_rows.size())
            return HAbstractTableModel::setData(index, value, role);
        m_rows[index.row()]->active = value.toBool();
        announceAll();
        emit signalActiveStatesUpdate();
        return true;
    }
    return HAbstractTableModel::setData(index, value, role);
}

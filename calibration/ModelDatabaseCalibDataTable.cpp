/*
 * Turns calibration records into a read-only text table, one row per combination of device, signal
 * and temperature step, headed by a serial number and a date. The constructor builds the full
 * catalogue of rows once; loadRecords then matches records to entries, formats their text and
 * notes which entries were filled. What a view sees is a list of pointers into that catalogue,
 * rebuilt inside a model reset whenever the records, the loaded flag or the details flag change.
 * Those pointers stay valid only while the catalogue is not resized, so rows are appended in the
 * constructor alone.
 */
#include "calibration/ModelDatabaseCalibDataTable.h"

#include "framework/HParameter.h"
#include "framework/StyleSet.h"
#include "framework/ValueText.h"

#include <QColor>

namespace {

// Null until create() runs and again after the destructor, so callers of instance() must allow for
// null.
ModelDatabaseCalibDataTable *s_instance = nullptr;

// One kind of calibration; takeRecord finds its entry by the device and signal pair together with
// the step, so a pair must not occur twice in the table below.
struct Group {
    const char *caption;
    uchar device;
    uchar signal;
};

// The captions are only marked for translation here and pass through tr() in the constructor, so
// the context string must stay equal to the class name or the lookup misses.
const Group kGroups[16] = {
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Воспроизведение мВ"), 0, 0},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Воспроизведение В"), 0, 1},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Воспроизведение мА"), 0, 2},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Воспроизведение 500 Ом"), 1, 0},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Воспроизведение 2000 Ом"), 1, 1},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Воспроизведение 4000 Ом"), 1, 2},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Воспроизведение ток для 500 Ом"), 4, 0},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Воспроизведение ток для 4000 Ом"), 4, 1},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Измерение 25 мА"), 2, 3},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Измерение 100 мА"), 2, 4},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Измерение 78 мВ"), 3, 1},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Измерение 300 мВ"), 3, 2},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Измерение 12 В"), 3, 3},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Измерение 60 В"), 3, 4},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Измерение 500 Ом"), 3, 9},
    {QT_TRANSLATE_NOOP("ModelDatabaseCalibDataTable", "Измерение 4000 Ом"), 3, 10},
};

QString n(double x, int decimals)
{
    return numberTextOrDash(x, decimals);
}

// Reads the colour through a pointer to member, so one helper serves any StyleSet colour; the
// fallback applies while no StyleSet exists.
QColor styleColor(QColor StyleSet::*member, const char *fallback)
{
    if (StyleSet *s = StyleSet::instance())
        return s->*member;
    return QColor(QLatin1String(fallback));
}

} // namespace

// Only the first call makes the model; while it exists, a later call leaves it in place and
// ignores its parent argument.
void ModelDatabaseCalibDataTable::create(QObject *parent)
{
    if (!s_instance)
        s_instance = new ModelDatabaseCalibDataTable(parent);
}

ModelDatabaseCalibDataTable *ModelDatabaseCalibDataTable::instance()
{
    return s_instance;
}

ModelDatabaseCalibDataTable::ModelDatabaseCalibDataTable(QObject *parent) : HParameterTableModel(parent)
{
    m_serial = new ParameterString(tr("Серийый №"), 50, HParameter::FlagReadOnly);
    m_date = new ParameterDate(tr("Дата"), HParameter::FlagReadOnly);
    // The step is the outer loop, so the 16 groups repeat as a block for each of the 4 steps: 4 ×
    // 16 = 64 entries, which EntryCount has to hold.
    for (uchar step = 0; step < 4; ++step)
        for (const Group &g : kGroups)
            addEntry(g.device, g.signal, step, tr(g.caption));
    // The serial number and the date must be appended first, because rebuildShownRows takes them
    // by position as rows 0 and 1.
    m_catalogue.append(CalibRow{m_serial, 0, 0, 0, 0, 0, QString()});
    m_catalogue.append(CalibRow{m_date, 0, 0, 0, 0, 0, QString()});
    for (int i = 0; i < m_entryCount; ++i)
        m_catalogue.append(CalibRow{m_entries[i].value, 0, 0, 0, 0, 0, QString()});
    setCellSize(m_date->name() + QStringLiteral("  "), 100, 10);
    // Leaves the sample unset so that the first rebuild measures the cells even when its longest
    // name is empty and equals the initial m_cellSample.
    m_cellSampleSet = false;
}

// The parameters are plain heap objects owned by this model, so copies got from loadedRows() must
// not be used after it is gone.
ModelDatabaseCalibDataTable::~ModelDatabaseCalibDataTable()
{
    if (s_instance == this)
        s_instance = nullptr;
    for (int i = 0; i < m_entryCount; ++i)
        delete m_entries[i].value;
    delete m_date;
    delete m_serial;
}

void ModelDatabaseCalibDataTable::addEntry(uchar device, uchar signal, uchar step, const QString &caption)
{
    // Entries beyond the capacity of the array are dropped silently; a new group or step needs a
    // larger EntryCount.
    if (m_entryCount >= EntryCount)
        return;
    QString prefix;
    // Step 2 is the run at +22 °C.
    if (step == 1)
        prefix = QStringLiteral("T +50 ") + tr("°C") + QLatin1Char(' ');
    else if (step == 2)
        prefix = QStringLiteral("T +22 ") + tr("°C") + QLatin1Char(' ');
    else if (step == 3)
        prefix = QStringLiteral("T -20 ") + tr("°C") + QLatin1Char(' ');
    CalibEntry &e = m_entries[m_entryCount++];
    e.device = device;
    e.signal = signal;
    e.step = step;
    e.value = new ParameterString(prefix + caption, 255, HParameter::FlagReadOnly | HParameter::FlagOwnName);
}

// Signal numbers have a meaning only within their device: signal 1 is volts for device 0 but
// millivolts for device 3. Unknown pairs of devices 0 and 3, and unknown devices, give an empty
// unit.
QString ModelDatabaseCalibDataTable::unitText(uchar device, uchar signal)
{
    switch (device) {
    case 0:
        return signal == 0 ? tr("мВ") : signal == 1 ? tr("В") : signal == 2 ? tr("мА") : QString();
    case 1:
        return tr("Ом");
    case 2:
    case 4:
        return tr("мА");
    case 3:
        if (signal == 1 || signal == 2)
            return tr("мВ");
        if (signal == 3 || signal == 4)
            return tr("В");
        if (signal == 9 || signal == 10)
            return tr("Ом");
        return QString();
    default:
        return QString();
    }
}

QString ModelDatabaseCalibDataTable::valueText(const CalibRecord &r) const
{
    const QString u = unitText(r.device, r.signal);
    // Records of a temperature step reuse the general fields: tmperature, valMeas and coeff form
    // the LO triple, valLo, valHi and valEtal the HI triple. Here valLo is therefore a temperature
    // shown in °C with 3 decimals, not a signal limit. The single arg() call fills all places in
    // one pass, so inserted text is never taken for a placeholder.
    if (r.type != 0)
        return tr("LO: %1 %7  НАВУ: %2  Эталон: %3  HI: %4 %7  НАВУ: %5  Эталон: %6")
            .arg(n(r.tmperature, 3), n(r.valMeas, 10), n(r.coeff, 10), n(r.valLo, 3), n(r.valHi, 10),
                 n(r.valEtal, 10), tr("°C"));
    QString text;
    if (r.device == 0 || r.device == 4)
        text = tr("LO: %1 %4  HI: %2 %4  Смещение: %3 %4")
                   .arg(n(r.valLo, 10), n(r.valHi, 10), n(r.valShift, 10), u);
    else if (r.device == 1)
        text = tr("LO: %1 %5  HI: %2 %5  Смещение LO: %3  Смещение HI: %4")
                   .arg(n(r.valLo, 10), n(r.valHi, 10), n(r.shiftLo, 0), n(r.shiftHi, 0), u);
    else if (r.device == 2 || r.device == 3)
        text = tr("Измерение: %1 %4  Эталон: %2 %4  Коэффициент: %3")
                   .arg(n(r.valMeas, 10), n(r.valEtal, 10), n(r.coeff, 10), u);
    // The class prefix is reached only by records of type 0, since the temperature steps returned
    // above; an index other than 0, 1 or 2 adds no prefix.
    if (r.index == 0)
        text = tr("Класс: А") + QStringLiteral("  ") + text;
    else if (r.index == 1)
        text = tr("Класс: B") + QStringLiteral("  ") + text;
    else if (r.index == 2)
        text = tr("Класс: -") + QStringLiteral("  ") + text;
    return text;
}

void ModelDatabaseCalibDataTable::loadRecords(const QVector<CalibRecord> &records)
{
    // One reset for the whole selection: a view lays itself out again after each.
    beginResetModel();
    // No row of the previous selection stays on view.
    m_loadedEntries.clear();
    // A record without a matching entry is skipped and the rest still load. The flag is only
    // raised here; lowering it is left to setLoaded.
    for (const CalibRecord &record : records)
        if (takeRecord(record))
            m_loaded = true;
    rebuildShownRows();
    endResetModel();
}

// Fills the entry whose device, signal and step equal the record's device, signal and type, and
// returns false when there is none. For example, device 3, signal 9, type 2 lands in the 500 Ом
// measurement at +22 °C.
bool ModelDatabaseCalibDataTable::takeRecord(const CalibRecord &record)
{
    // Set before the lookup, so even an unmatched record changes the heading; with several records
    // the last one decides the serial number and date.
    m_serial->setString(QString::number(record.serial));
    m_date->setValue(record.datetime.date());
    CalibEntry *entry = nullptr;
    for (int i = 0; i < m_entryCount && !entry; ++i)
        if (m_entries[i].device == record.device && m_entries[i].signal == record.signal &&
            m_entries[i].step == record.type)
            entry = &m_entries[i];
    if (!entry)
        return false;
    m_loadedEntries.append(entry);
    // The catalogue row is found by its parameter pointer, which it shares with the entry; the
    // text goes into the parameter, the class and info into the row.
    for (CalibRow &row : m_catalogue)
        if (row.parameter == entry->value) {
            row.index = record.index;
            row.type = record.type;
            row.signal = record.signal;
            row.device = record.device;
            row.info = record.info;
            break;
        }
    entry->value->setString(valueText(record));
    return true;
}

// Lowering the flag hides the rows but keeps the filled entries, so raising it again shows the
// same selection.
void ModelDatabaseCalibDataTable::setLoaded(bool loaded)
{
    beginResetModel();
    m_loaded = loaded;
    rebuildShownRows();
    endResetModel();
}

void ModelDatabaseCalibDataTable::setDetailsShown(bool shown)
{
    beginResetModel();
    m_detailsShown = shown;
    rebuildShownRows();
    endResetModel();
}

// Changes the row count and the row pointers together, so callers must wrap it in beginResetModel
// and endResetModel. Rows appear only when both flags are set, and the entries follow the order of
// the records, not that of the catalogue.
void ModelDatabaseCalibDataTable::rebuildShownRows()
{
    m_shownRows.clear();
    if (m_loaded && m_detailsShown) {
        m_shownRows.append(&m_catalogue[0]);
        m_shownRows.append(&m_catalogue[1]);
        for (CalibEntry *entry : qAsConst(m_loadedEntries))
            for (CalibRow &row : m_catalogue)
                if (row.parameter == entry->value) {
                    m_shownRows.append(&row);
                    break;
                }
    }
    rows = m_shownRows.size();
    QString longest;
    for (const CalibRow *row : qAsConst(m_shownRows))
        if (row->parameter->name().size() > longest.size())
            longest = row->parameter->name();
    // Measuring the text is the costly part of a rebuild: only a new longest name is measured.
    if (longest != m_cellSample || !m_cellSampleSet) {
        m_cellSample = longest;
        m_cellSampleSet = true;
        setCellSize(longest + QStringLiteral("    "), 10, 10);
    }
}

// Returns copies of the filled rows in record order, whatever the loaded and details flags say;
// the serial number and date rows are not among them.
QList<ModelDatabaseCalibDataTable::CalibRow> ModelDatabaseCalibDataTable::loadedRows() const
{
    QList<CalibRow> out;
    for (const CalibEntry *entry : m_loadedEntries)
        for (const CalibRow &row : m_catalogue)
            if (row.parameter == entry->value) {
                out.append(row);
                break;
            }
    return out;
}

// Gives null for an index outside the shown rows, which data() and flags() take as the signal to
// fall back to the base model.
const ModelDatabaseCalibDataTable::CalibRow *ModelDatabaseCalibDataTable::rowAt(int index) const
{
    return index >= 0 && index < m_shownRows.size() ? m_shownRows.at(index) : nullptr;
}

QVariant ModelDatabaseCalibDataTable::data(const QModelIndex &index, int role) const
{
    const CalibRow *row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row)
        return HParameterTableModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return row->parameter->name();
        if (index.column() == 1) {
            QString text = row->parameter->toString();
            if (row->unit != 0)
                text += QLatin1Char(' ') + unitCaption(row->unit, QString());
            return text;
        }
        return HParameterTableModel::data(index, role);
    case Qt::BackgroundRole:
        // The index is the class: 0 for А and 2 for none, the latter in red. The serial number and
        // date rows keep index 0 from the constructor and so share the class А colour.
        if (row->index == 0)
            return styleColor(&StyleSet::colorReadOnlyText, "#edf1eb");
        if (row->index == 2)
            return QColor(235, 84, 54);
        return styleColor(&StyleSet::colorReadOnly, "#f7f7e6");
    case ParameterRole:
        return QVariant::fromValue(static_cast<void *>(row->parameter));
    case ButtonTextRole:
        return row->parameter->toString();
    case InfoTextRole:
        return row->info;
    case Qt::SizeHintRole:
        return cellSize();
    default:
        return HParameterTableModel::data(index, role);
    }
}

Qt::ItemFlags ModelDatabaseCalibDataTable::flags(const QModelIndex &index) const
{
    const CalibRow *row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row || index.column() != 1)
        return HParameterTableModel::flags(index);
    // Starts from the Qt base flags, bypassing HParameterTableModel, and then decides editability
    // itself. A row with info text becomes editable although its parameter is read-only, because a
    // view opens no editor on a cell without this flag.
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (row->parameter->isEditable() || !row->info.isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}

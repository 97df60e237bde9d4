/*
 * Turns a constant description of 16 measuring ranges into a flat table of caption and point rows,
 * and judges the points against tolerances. The rows are built once, and setTolerances fills in
 * the tolerance set chosen by the header's accuracy index. Values then come from database records,
 * through loadFromDatabase, fillFromRecords and fillRange, or from typing into the first two
 * columns, after which recalculate has to run to bring the errors up to date. Checks, cell texts
 * and the copy for the protocol writer read the same row objects, in which NaN marks a value that
 * is not there.
 */
#include "calibration/ModelCalibProtocolPoints.h"

#include "calibration/ModelCalibProtocolCommon.h"
#include "calibration/ModelDatabaseCalibDataTable.h"
#include "calibration/ModelDatabaseCalibList.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "framework/StyleSet.h"
#include "framework/TypedNumber.h"
#include "framework/ValueText.h"
#include "verification/CalProtocolData.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace {

// Set by create and cleared when that object is destroyed. A model built directly with the
// constructor is not registered here.
ModelCalibProtocolPoints *s_instance = nullptr;

// The order must match the fallback array in unitText, which is indexed by these values.
enum Unit { MilliVolt, MicroVolt, Volt, Ohm, MilliAmpere, MicroAmpere, Hertz, Celsius };

// Template for one caption row and its points. The two sets hold one tolerance per point, in
// errorUnit, assigned by position; fillRange sorts loaded points by nominal value, so position n
// means the n-th smallest nominal.
struct Range {
    const char *caption;
    int points;
    Unit valueUnit;
    Unit errorUnit;
    // Factor from a difference in valueUnit to errorUnit. With 1000 for millivolts to microvolts,
    // a deviation of 0.005 mV becomes an error of 5 µV.
    double errorScale;
    std::initializer_list<double> setA;
    std::initializer_list<double> setB;
};

// The index here is the range number used by calibRangeIndex, pointRow and protocolData, so
// inserting or moving an entry means changing the pairs in calibRangeIndex too. Each set must have
// as many values as points says: a surplus value finds no row and is dropped, a missing one leaves
// the tolerance NaN, and such a point can never pass.
const Range kRanges[ModelCalibProtocolPoints::RangeCount] = {
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints",
                       "Воспроизведение напряжения в диапазоне от минус 100 до 1000 мВ"),
     8,
     MilliVolt,
     MicroVolt,
     1000,
     {5, 4, 3, 4, 5, 15, 30, 50},
     {7, 5.5, 4, 5.5, 7, 21, 42, 70}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints", "Воспроизведение напряжения в диапазоне от 0 до 12 В"),
     3,
     Volt,
     MilliVolt,
     1000,
     {0.2, 0.56, 0.92},
     {0.4, 1, 1.6}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints",
                       "Воспроизведение сопротивления в диапазоне от 0 до 500 Ом"),
     4,
     Ohm,
     Ohm,
     1,
     {0.009, 0.009, 0.009, 0.009},
     {0.015, 0.015, 0.015, 0.015}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints",
                       "Воспроизведение сопротивления в диапазоне от 0 до 4000 Ом"),
     4,
     Ohm,
     Ohm,
     1,
     {0.05, 0.06, 0.13, 0.21},
     {0.07, 0.08, 0.17, 0.27}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints",
                       "Воспроизведение силы постоянного тока в диапазоне от 0 до 25 мА"),
     3,
     MilliAmpere,
     MicroAmpere,
     1000,
     {0.2, 0.45, 0.7},
     {0.3, 0.68, 1.05}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints", "Воспроизведение частоты"),
     5,
     Hertz,
     Hertz,
     1,
     {0.00001, 0.00005, 0.005, 0.05, 0.5},
     {0.00001, 0.00005, 0.005, 0.05, 0.5}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints", "Измерение напряжения (от минус 78 до 78 мВ)"),
     5,
     MilliVolt,
     MicroVolt,
     1000,
     {4.56, 3.78, 3, 3.78, 4.56},
     {6.34, 5.17, 4, 5.17, 6.34}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints", "Измерение напряжения (от минус 300 до 300 мВ)"),
     5,
     MilliVolt,
     MicroVolt,
     1000,
     {18, 10.5, 3, 10.5, 18},
     {19, 11.5, 4, 11.5, 19}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints", "Измерение напряжения (от 0 до 12 В)"),
     3,
     Volt,
     MilliVolt,
     1000,
     {0.2, 0.56, 0.92},
     {0.4, 1, 1.6}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints", "Измерение напряжения (от 0 до 60 В) "),
     3,
     Volt,
     MilliVolt,
     1000,
     {0.5, 2, 3.5},
     {0.5, 2, 3.5}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints",
                       "Измерение сопротивления постоянному току (от 0 до 500 Ом)"),
     3,
     Ohm,
     Ohm,
     1,
     {0.003, 0.005, 0.015},
     {0.005, 0.008, 0.025}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints",
                       "Измерение сопротивления постоянному току (от 0 до 4000 Ом)"),
     4,
     Ohm,
     Ohm,
     1,
     {0.02, 0.04, 0.1, 0.15},
     {0.03, 0.06, 0.15, 0.23}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints", "Измерение силы постоянного тока (от минус 25 до 25 мА)"),
     5,
     MilliAmpere,
     MicroAmpere,
     1000,
     {0.7, 0.45, 0.2, 0.45, 0.7},
     {1.05, 0.68, 0.3, 0.68, 1.05}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints",
                       "Измерение силы постоянного тока (от минус 100 до 100 мА)"),
     5,
     MilliAmpere,
     MicroAmpere,
     1000,
     {11, 6, 1, 6, 11},
     {16.5, 9, 1.5, 9, 16.5}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints", "Измерение частоты"),
     6,
     Hertz,
     Hertz,
     1,
     {0.0000003, 0.00001, 0.00005, 0.005, 0.05, 0.5},
     {0.0000003, 0.00001, 0.00005, 0.005, 0.05, 0.5}},
    {QT_TRANSLATE_NOOP("ModelCalibProtocolPoints", "Измерение в комплекте с блоком СДК-90"),
     1,
     Celsius,
     Celsius,
     1,
     {0.15},
     {0.15}},
};

// The shared unit texts, or texts of this file while the dictionary does not exist.
const QString *unitText(Unit unit)
{
    GlobalTexts *t = GlobalTexts::instance();
    // Static because the rows keep the returned address for as long as they live.
    static const QString fallback[] = {QStringLiteral("мВ"), QStringLiteral("мкВ"), QStringLiteral("В"),
                                       QStringLiteral("Ом"), QStringLiteral("мА"),  QStringLiteral("мкА"),
                                       QStringLiteral("Гц"), QStringLiteral("°C")};
    if (!t)
        return &fallback[unit];
    switch (unit) {
    case MilliVolt:
        return &t->unitMillivolt;
    case MicroVolt:
        return &t->unitMicrovolt;
    case Volt:
        return &t->unitVolt;
    case Ohm:
        return &t->unitOhm;
    case MilliAmpere:
        return &t->unitMilliampere;
    case MicroAmpere:
        return &t->unitMicroampere;
    case Hertz:
        return &t->unitHertz;
    case Celsius:
        return &t->unitCelsius;
    }
    return &fallback[unit];
}

const QString &emptyName()
{
    // The function returns a reference, so the substitute has to outlive the call.
    static const QString empty;
    GlobalTexts *t = GlobalTexts::instance();
    return t ? t->strEmpty : empty;
}

// The value starts as NaN, so an untouched point shows a dash and counts as not measured. The
// caller owns the result; in buildRows it goes to a row, whose destructor deletes it.
ParameterDouble *newValue()
{
    auto *p = new ParameterDouble(emptyName(), NAN, NAN);
    p->setValue(NAN);
    return p;
}

QString valueText(double x, const QString *unit)
{
    // NaN gives a bare dash without a unit, so that a missing value cannot be taken for a number.
    if (std::isnan(x))
        return QStringLiteral("-");
    return numberText(x, 7) + QLatin1Char(' ') + (unit ? *unit : QString());
}

} // namespace

// A point row owns its four parameters; in a caption row they are null, which delete accepts. The
// unit texts are only borrowed. Rows must be handled by pointer, because two copies of one would
// delete the same parameters.
CalibProtocolRow::~CalibProtocolRow()
{
    delete point;
    delete measurement;
    delete error;
    delete tolerance;
}

// Captions and points lacking an error or a tolerance count as not in tolerance. The sign of the
// error does not matter. For a tolerance of 5 the limit is 5.000000005, so -5.000000000001 passes
// and 5.001 fails.
bool CalibProtocolRow::isInTolerance() const
{
    if (kind != 1 || !error || !tolerance)
        return false;
    const double e = error->value();
    const double t = tolerance->value();
    // The error comes from a difference of typed values: an error on the tolerance itself
    // must not fail on the last bits of that difference.
    return !std::isnan(e) && !std::isnan(t) && std::fabs(e) <= t + std::fabs(t) * 1e-9;
}

// The result 16 equals RangeCount, one past the last valid index, so it must be tested before use.
// Device 0 with signal 0 is not listed, although its records belong to range 0; fillFromRecords
// handles that pair itself. Ranges 5, 14 and 15 have no pair, so records do not fill them and
// their points have to be typed.
int calibRangeIndex(uchar device, uchar signal)
{
    struct Pair {
        uchar device, signal;
        int range;
    };
    static const Pair pairs[] = {{0, 1, 1},  {0, 2, 4},  {1, 0, 2},  {1, 1, 3}, {1, 2, 3},
                                 {2, 3, 12}, {2, 4, 13}, {3, 1, 6},  {3, 2, 7}, {3, 3, 8},
                                 {3, 4, 9},  {3, 9, 10}, {3, 10, 11}};
    for (const Pair &p : pairs)
        if (p.device == device && p.signal == signal)
            return p.range;
    return 16;
}

// A later call keeps the existing model and ignores the new parent.
void ModelCalibProtocolPoints::create(QObject *parent)
{
    if (!s_instance)
        s_instance = new ModelCalibProtocolPoints(parent);
}

ModelCalibProtocolPoints *ModelCalibProtocolPoints::instance()
{
    return s_instance;
}

ModelCalibProtocolPoints::ModelCalibProtocolPoints(QObject *parent) : HAbstractTableModel(parent)
{
    setCellSize(QStringLiteral("00000000000000"), 10, 10);
    buildRows();
}

ModelCalibProtocolPoints::~ModelCalibProtocolPoints()
{
    // The test keeps the destruction of some other model from unregistering the shared one.
    if (s_instance == this)
        s_instance = nullptr;
    qDeleteAll(m_rows);
}

// Meant to run once, from the constructor: it appends without emptying m_rows, so a second call
// would double the table. The 16 captions and 67 points make 83 rows. Captions are translated and
// unit addresses taken at this moment only.
void ModelCalibProtocolPoints::buildRows()
{
    beginResetModel();
    for (int range = 0; range < RangeCount; ++range) {
        const Range &r = kRanges[range];
        auto *header = new CalibProtocolRow;
        header->kind = 0;
        header->range = uchar(range);
        header->caption = tr(r.caption);
        m_rows.append(header);
        for (int n = 0; n < r.points; ++n) {
            auto *row = new CalibProtocolRow;
            row->kind = 1;
            row->range = uchar(range);
            row->point = newValue();
            row->measurement = newValue();
            row->error = newValue();
            row->tolerance = newValue();
            row->valueUnit = unitText(r.valueUnit);
            row->errorUnit = unitText(r.errorUnit);
            row->errorScale = r.errorScale;
            m_rows.append(row);
        }
    }
    endResetModel();
    // Has to come after the loop, because tolerances are put into existing rows, and after
    // endResetModel, because it makes a model reset of its own.
    setTolerances();
}

int ModelCalibProtocolPoints::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent index has no children; columnCount follows the same
    // rule.
    return parent.isValid() ? 0 : m_rows.size();
}

int ModelCalibProtocolPoints::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

CalibProtocolRow *ModelCalibProtocolPoints::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

// Finds point n, counted from 0, by walking the rows; k moves on only for point rows of the wanted
// range, because && stops earlier for the others. Range 0 takes rows 0 to 8 with its caption,
// range 1 has its caption in row 9, so pointRow(1, 0) returns row 10. Null when the range has no
// such point.
CalibProtocolRow *ModelCalibProtocolPoints::pointRow(int range, int n) const
{
    if (n < 0)
        return nullptr;
    int k = 0;
    for (CalibProtocolRow *row : m_rows)
        if (row->kind == 1 && row->range == range && k++ == n)
            return row;
    return nullptr;
}

int ModelCalibProtocolPoints::pointCount(int range) const
{
    if (range < 0 || range >= RangeCount)
        return 0;
    int count = 0;
    for (const CalibProtocolRow *row : m_rows)
        if (row->kind == 1 && row->range == range)
            ++count;
    return count;
}

// The columns are those of the table. Column 4 gives the verdict as 1 or 0, and 0 also covers a
// point without data; a NaN in column 2 tells the two apart. A missing row or an unknown column
// gives NaN.
double ModelCalibProtocolPoints::pointValue(int range, int column, int n) const
{
    const CalibProtocolRow *row = pointRow(range, n);
    if (!row)
        return NAN;
    switch (column) {
    case 0:
        return row->point->value();
    case 1:
        return row->measurement->value();
    case 2:
        return row->error->value();
    case 3:
        return row->tolerance->value();
    case 4:
        return row->isInTolerance() ? 1.0 : 0.0;
    default:
        return NAN;
    }
}

// Index 0, also assumed while there is no header model, selects setA and index 1 selects setB;
// another index leaves the tolerances as they are. It has to be called again when the accuracy
// index changes. The errors need no recalculation then, since the verdict is worked out from error
// and tolerance at each request.
void ModelCalibProtocolPoints::setTolerances()
{
    ModelCalibProtocolCommon *common = ModelCalibProtocolCommon::instance();
    const int code = common ? common->accuracyIndex() : 0;
    beginResetModel();
    if (code == 0 || code == 1) {
        for (int range = 0; range < RangeCount; ++range) {
            const std::initializer_list<double> &set = code == 0 ? kRanges[range].setA : kRanges[range].setB;
            int n = 0;
            for (double value : set)
                if (CalibProtocolRow *row = pointRow(range, n++))
                    row->tolerance->setValue(value);
        }
    }
    endResetModel();
}

// A NaN in either operand carries over into the error, so a half-filled point still reads as
// having no data. Point 10 and measurement 10.005 with scale 1000 give 5, apart from the last bits
// of the subtraction.
void ModelCalibProtocolPoints::recalculate()
{
    for (CalibProtocolRow *row : qAsConst(m_rows))
        if (row->kind == 1)
            row->error->setValue((row->measurement->value() - row->point->value()) * row->errorScale);
    emit dataChanged(QModelIndex(), QModelIndex());
}

bool ModelCalibProtocolPoints::allPointsMeasured() const
{
    for (const CalibProtocolRow *row : m_rows)
        if (row->kind == 1 && std::isnan(row->error->value()))
            return false;
    return true;
}

// Points without an error are passed over, so an empty protocol gives true. A verdict on the whole
// protocol needs allPointsMeasured as well.
bool ModelCalibProtocolPoints::allPointsInTolerance() const
{
    for (const CalibProtocolRow *row : m_rows)
        if (row->kind == 1 && !std::isnan(row->error->value()) && !row->isInTolerance())
            return false;
    return true;
}

QString ModelCalibProtocolPoints::resultText(const CalibProtocolRow *row)
{
    // Missing data is tested first, because isInTolerance is false for it too and the point would
    // be reported as out of tolerance.
    if (!row || !row->error || std::isnan(row->error->value()))
        return tr("НЕТ ДАННЫХ");
    return row->isInTolerance() ? tr("OK") : tr("ВНЕ ДОПУСКА");
}

// The output is written only on success; on false the caller's number stays as it was.
bool ModelCalibProtocolPoints::serialNumber(const QString &text, quint64 *serial)
{
    const TypedNumber typed = TypedNumber::read(text);
    // Exact as a double: far beyond the 15 digits a serial may have.
    if (!typed.whole() || typed.value < 0 || typed.value > 9007199254740992.0)
        return false;
    *serial = quint64(typed.value);
    return true;
}

// Clears the points but not the tolerances, looks up the header's serial, reads its dates and
// copies the records of each date into the rows. Typed values are lost even when the load fails.
bool ModelCalibProtocolPoints::loadFromDatabase(bool *noRecords)
{
    if (noRecords)
        *noRecords = false;
    beginResetModel();
    for (CalibProtocolRow *row : qAsConst(m_rows))
        if (row->kind == 1) {
            row->loaded = false;
            row->point->setValue(NAN);
            row->measurement->setValue(NAN);
            row->error->setValue(NAN);
        }
    bool ok = false;
    ModelDatabaseCalibList *list = ModelDatabaseCalibList::instance();
    ModelCalibProtocolCommon *common = ModelCalibProtocolCommon::instance();
    if (list && common) {
        // The serial is looked up directly, whatever the database page's filter shows.
        // A serial that is no whole number is none: never looked up as 0.
        quint64 serial = 0;
        bool ran = false;
        // For a text that is no serial the && stops before the query, so ran stays false and
        // noRecords is not raised. It is raised only when the query ran and found nothing.
        const bool stored = serialNumber(common->serial->value(), &serial) &&
                            ModelDatabaseCalibList::hasSerial(serial, &ran) && ran;
        if (!stored && ran && noRecords)
            *noRecords = true;
        ok = stored && list->readDates(QString::number(serial));
        if (ok) {
            const QList<EnumItem> dates = list->dateChoice()->itemList();
            // Runs from the last date to the first. A later pass overwrites points filled by an
            // earlier one, so where several dates hold the same range, the entry at index 0 wins.
            for (int i = dates.size() - 1; i >= 0 && ok; --i) {
                // Select, load and copy must keep this order, because fillFromRecords takes
                // whatever records the shared data table holds at that moment. The date choice of
                // the shared list is changed on the way.
                list->dateChoice()->setValue(dates.at(i).code);
                ok = list->loadSelectedRecords() && fillFromRecords();
            }
        }
    }
    endResetModel();
    return ok;
}

// False only when the data table model does not exist. Records of another type or without a
// matching range are skipped and do not count as a failure.
bool ModelCalibProtocolPoints::fillFromRecords()
{
    ModelDatabaseCalibDataTable *table = ModelDatabaseCalibDataTable::instance();
    if (!table)
        return false;
    for (const ModelDatabaseCalibDataTable::CalibRow &record : table->loadedRows()) {
        if (record.type != 0)
            continue;
        const int range =
            record.device == 0 && record.signal == 0 ? 0 : calibRangeIndex(record.device, record.signal);
        if (range == 16)
            continue;
        // The large end means no limit of its own: past the last point of the range pointRow
        // returns null and nothing is written.
        int first = 0, end = 65535;
        // Two signals of device 1 share the four points of range 3: signal 1 fills points 0 and 1,
        // signal 2 points 2 and 3. Without these windows both would write from point 0 and the
        // later record would replace the earlier.
        if (record.device == 1 && record.signal == 1) {
            first = 0;
            end = 2;
        } else if (record.device == 1 && record.signal == 2) {
            first = 2;
            end = 4;
        }
        fillRange(range, record.info, first, end);
    }
    return true;
}

// Splits the text at the word "Точка" into nominal and deviation pairs and writes them, sorted, to
// the points from first up to but not including end. In range 0 the part "10 мВ, ΔА=0,005 мВ"
// shrinks to "10ΔА=0.005", which gives point 10, measurement 10.005 and error 5 µV. Points the
// text does not reach keep their values.
void ModelCalibProtocolPoints::fillRange(int range, const QString &info, int first, int end)
{
    const QString delta = QStringLiteral("ΔА=");
    QList<QPair<double, double>> pairs;
    int n = first;
    for (QString part : info.split(QStringLiteral("Точка"))) {
        if (part.isEmpty())
            continue;
        if (n >= end)
            break;
        const CalibProtocolRow *row = pointRow(range, n++);
        if (!row)
            continue;
        const QString unit = row->valueUnit ? *row->valueUnit : QString();
        if (!unit.isEmpty()) {
            part.remove(unit + QLatin1Char(','));
            part.remove(unit);
        }
        part.remove(QLatin1Char(' '));
        part.remove(QChar(0x00A0));
        part.replace(QLatin1Char(','), QLatin1Char('.'));
        const QStringList pieces = part.split(delta);
        if (pieces.size() != 2)
            continue;
        bool okNominal = false, okDeviation = false;
        const double nominal = pieces.at(0).toDouble(&okNominal);
        const double deviation = pieces.at(1).toDouble(&okDeviation);
        if (okNominal && okDeviation)
            pairs.append(qMakePair(nominal, deviation));
    }
    // Tolerances belong to row positions, so the nominals must ascend whatever order the text has.
    // Equal nominals keep their order from the text.
    std::stable_sort(
        pairs.begin(), pairs.end(),
        [](const QPair<double, double> &a, const QPair<double, double> &b) { return a.first < b.first; });
    int m = first;
    for (const auto &pair : qAsConst(pairs)) {
        CalibProtocolRow *row = pointRow(range, m++);
        if (!row)
            continue;
        row->point->setValue(pair.first);
        row->measurement->setValue(pair.first + pair.second);
        // Taken from the stored deviation, not from measurement minus point, which spares it the
        // rounding of that subtraction.
        row->error->setValue(pair.second * row->errorScale);
        row->loaded = true;
    }
}

QVariant ModelCalibProtocolPoints::data(const QModelIndex &index, int role) const
{
    const CalibProtocolRow *row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row)
        return HAbstractTableModel::data(index, role);
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A caption row returns its caption for each column.
        if (row->kind == 0)
            return row->caption;
        switch (column) {
        case 0:
            return valueText(row->point->value(), row->valueUnit);
        case 1:
            return valueText(row->measurement->value(), row->valueUnit);
        case 2:
            return valueText(row->error->value(), row->errorUnit);
        case 3:
            return std::isnan(row->tolerance->value())
                       ? QStringLiteral("-")
                       : QStringLiteral("± ") + valueText(row->tolerance->value(), row->errorUnit);
        case 4:
            return resultText(row);
        default:
            break;
        }
        break;
    case Qt::TextAlignmentRole:
        return row->kind == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter)
                              : int(Qt::AlignHCenter | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (row->kind == 0 || column >= 2) {
            if (StyleSet *s = StyleSet::instance())
                return s->colorBackground5;
            return QColor(245, 250, 187).lighter(125);
        }
        break;
    case Qt::ForegroundRole:
        // A point without data is not in tolerance either, so its result text is red as well.
        if (row->kind == 1 && column == 4)
            return row->isInTolerance() ? QColor(Qt::green).darker(200) : QColor(Qt::red);
        break;
    case ParameterRole:
        if (row->kind == 1 && column >= 0 && column <= 3) {
            ParameterDouble *p[] = {row->point, row->measurement, row->error, row->tolerance};
            // The cast to HParameter comes before the one to void, so that a receiver can cast the
            // void pointer back to HParameter, whatever the parameter's own class.
            return QVariant::fromValue(static_cast<void *>(static_cast<HParameter *>(p[column])));
        }
        break;
    default:
        break;
    }
    return HAbstractTableModel::data(index, role);
}

QVariant ModelCalibProtocolPoints::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Vertical)
            return QString::number(section + 1);
        static const char *captions[] = {QT_TR_NOOP("Точка"), QT_TR_NOOP("Измерение"),
                                         QT_TR_NOOP("Погрешность"), QT_TR_NOOP("Допуск"),
                                         QT_TR_NOOP("Результат")};
        if (section >= 0 && section < 5)
            return tr(captions[section]);
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return HAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ModelCalibProtocolPoints::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index) | Qt::ItemIsSelectable;
    const CalibProtocolRow *row = index.isValid() ? rowAt(index.row()) : nullptr;
    // Only nominal value and measurement can be typed; error, tolerance and result are derived
    // from them and from the accuracy index.
    if (row && row->kind == 1 && (index.column() == 0 || index.column() == 1))
        f |= Qt::ItemIsEditable;
    return f;
}

// Works without either model: the matching part of the result then keeps its initial values. The
// header numbers are copied as texts, the points as doubles in which NaN still means no value.
CalProtocolData ModelCalibProtocolPoints::protocolData()
{
    CalProtocolData d;
    if (ModelCalibProtocolCommon *common = ModelCalibProtocolCommon::instance()) {
        d.accuracyIndex = common->accuracyIndex();
        d.serial = common->serial->toString();
        d.verifier = common->verifier->toString();
        d.date = common->date->value();
        d.temperature = common->temperature->toString();
        d.humidity = common->humidity->toString();
        d.pressure = common->pressure->toString();
    }
    if (ModelCalibProtocolPoints *points = instance())
        for (int range = 0; range < RangeCount; ++range)
            for (int n = 0; n < points->pointCount(range); ++n) {
                CalProtocolData::Point p;
                for (int column = 0; column < CalProtocolData::ColumnCount; ++column)
                    p[size_t(column)] = points->pointValue(range, column, n);
                d.points[size_t(range)].append(p);
            }
    return d;
}

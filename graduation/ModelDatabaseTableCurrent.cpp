/*
 * Shows calibration deviations and coefficients as a table whose column layout depends on the mode
 * given at construction. Rows come from stored records through addRecord(), from one decoded
 * record through loadCurrentRecord(), or from another table of this class through
 * loadSerialsFrom() and loadSpreadFrom(). Each row keeps its points in column order, and NaN marks
 * a value that is missing and shown as a dash. Every row must hold m_pointCount points, which
 * resizePoints() maintains, and changes to rows or points belong inside a model reset.
 */
#include "graduation/ModelDatabaseTableCurrent.h"

#include "framework/HParameter.h"
#include "framework/ValueText.h"
#include "graduation/ModelDatabaseDataTable.h"
#include "graduation/ModelGrResults.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The deviation at temperature t, not the reading itself: with a = 1, b = 0.1 and c = 0.01, t = 40
// gives 4 + 1 + 16 = 21.
double curveAt(double a, double b, double c, double t)
{
    return (b * t + a) + c * t * t;
}

// Reference points for evaluating stored curves. addRecord() and loadSpreadFrom() also rely on the
// count of four, so changing the array means changing them too.
const double kTemperatures[4] = {-40, 0, 40, 80};

// A coefficient the record does not hold is shown as "-".
QVariant coefficientCell(double x)
{
    return std::isfinite(x) ? QVariant(x) : QVariant(numberTextOrDash(qQNaN(), 3));
}

} // namespace

ModelDatabaseTableCurrent::CurrentPoint ModelDatabaseTableCurrent::nanPoint()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return CurrentPoint{nan, nan, nan};
}

ModelDatabaseTableCurrent::ModelDatabaseTableCurrent(int mode, QObject *parent)
    : HAbstractTableModel(parent), m_mode(mode)
{
    // Runs before any row exists, so in mode 2 the caption comes from the base class.
    setCellSize(headerData(0, Qt::Horizontal).toString(), 10, 10);
    if (mode == 0) {
        // The row has to exist before setPointCount(), which then fills its points with NaN.
        m_rows.resize(1);
        setPointCount(4);
    } else if (mode == 2) {
        m_rows.resize(1);
        setPointCount(5);
    } else if (mode == 3) {
        setPointCount(3);
    }
}

int ModelDatabaseTableCurrent::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int ModelDatabaseTableCurrent::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // An empty first column, five deviations and three coefficients.
    if (m_mode == 2)
        return 9;
    // Serial, date and three deviations.
    if (m_mode == 3)
        return 5;
    // Serial, date, the points, then A, B and C: four points make 9 columns.
    return m_pointCount + 5;
}

QString ModelDatabaseTableCurrent::temperatureText(double v)
{
    if (!std::isfinite(v))
        return numberTextOrDash(qQNaN(), 3);
    return numberText(v, 3) + QLatin1Char(' ') + tr("°C");
}

QVariant ModelDatabaseTableCurrent::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    // Serials, dates and the spread row's cells fit their own texts; the
    // other columns share what is left.
    if (role == Qt::SizeHintRole)
        return m_mode == 2 || index.column() <= 1 ? QVariant() : QVariant(cellSize());
    if (role != Qt::DisplayRole || !loaded || index.row() >= m_rows.size())
        return QVariant();
    const CurrentRow &row = m_rows.at(index.row());
    const int column = index.column();
    // A point outside the row gives an empty cell, while a point holding NaN gives a dash.
    auto deviation = [&](int point) {
        return point >= 0 && point < row.points.size()
                   ? QVariant(temperatureText(row.points.at(point).deviation))
                   : QVariant(QString());
    };
    switch (m_mode) {
    case 2:
        if (column == 0)
            return QVariant();
        // Column 1 shows point 0, the largest spread; columns 2 to 5 show points 1 to 4, one per
        // temperature.
        if (column <= 5)
            return deviation(column - 1);
        return coefficientCell(column == 6 ? row.a : column == 7 ? row.b : row.c);
    case 3:
        if (column == 0)
            return row.serial;
        if (column == 1)
            return row.date;
        return deviation(column - 2);
    default:
        if (column == 0)
            return row.serial;
        if (column == 1)
            return row.date;
        // Points start after serial and date, so with four of them columns 2 to 5 are deviations
        // and 6 to 8 the coefficients. headerData() must divide the sections the same way.
        if (column < m_pointCount + 2)
            return deviation(column - 2);
        if (column == m_pointCount + 2)
            return coefficientCell(row.a);
        if (column == m_pointCount + 3)
            return coefficientCell(row.b);
        if (column == m_pointCount + 4)
            return coefficientCell(row.c);
        return QVariant();
    }
}

QVariant ModelDatabaseTableCurrent::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return HAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // The first row names the temperature for the whole column, so all rows need the same
    // references in the same order. Before loading, the NaN turns into a dash.
    auto referenceOf = [&](int point) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        if (!loaded || m_rows.isEmpty() || point >= m_rows.first().points.size())
            return nan;
        return m_rows.first().points.at(point).reference;
    };
    switch (m_mode) {
    case 2:
        if (m_rows.isEmpty() || section == 0)
            return HAbstractTableModel::headerData(section, orientation, role);
        if (section == 1)
            return tr("δTmax");
        if (section <= 5)
            return QStringLiteral("δTmax(%1)").arg(temperatureText(referenceOf(section - 1)));
        if (section <= 8)
            return abc.at(section - 6);
        break;
    case 3:
        if (section == 0)
            return tr("Серийный №");
        if (section == 1)
            return tr("Дата");
        if (section <= 4) {
            const QStringList captions{QStringLiteral("ΔT(-40)"), QStringLiteral("ΔT(20)"),
                                       QStringLiteral("ΔT(80)")};
            return captions.at(section - 2);
        }
        break;
    default:
        if (section == 0)
            return tr("Серийный №");
        if (section == 1)
            return tr("Дата");
        if (section < m_pointCount + 2) {
            // Without rows there is no reference to show, so points are numbered from 1: section 2
            // becomes point 1.
            if (m_rows.isEmpty())
                return QStringLiteral("ΔT") + subscriptText(QString::number(section - 1));
            return temperatureText(referenceOf(section - 2));
        }
        if (section < m_pointCount + 5)
            return abc.at(section - m_pointCount - 2);
        break;
    }
    return HAbstractTableModel::headerData(section, orientation, role);
}

bool ModelDatabaseTableCurrent::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // data() fixes the alignment to centred, so attempts to store another one are refused.
    if (role == Qt::TextAlignmentRole)
        return false;
    return HAbstractTableModel::setData(index, value, role);
}

// Sends no reset itself, although the column count may change: callers open one first, or for
// addRecord() have one open. Shrinking drops the last points; growing keeps the old ones.
void ModelDatabaseTableCurrent::resizePoints(int n)
{
    m_pointCount = n;
    for (CurrentRow &row : m_rows) {
        const int before = row.points.size();
        row.points.resize(n);
        // New points must read as missing, not as a deviation of zero.
        for (int i = before; i < n; ++i)
            row.points[i] = nanPoint();
    }
}

void ModelDatabaseTableCurrent::setPointCount(int n)
{
    beginResetModel();
    resizePoints(qMax(0, n));
    endResetModel();
}

// Runs its own reset, so it must be called before beginEndReset(true), not inside that pair. The
// point count drops to 0 and addRecord() raises it again.
void ModelDatabaseTableCurrent::clear()
{
    beginResetModel();
    m_rows.clear();
    m_pointCount = 0;
    loaded = false;
    endResetModel();
}

void ModelDatabaseTableCurrent::beginEndReset(bool begin)
{
    if (begin)
        beginResetModel();
    else
        endResetModel();
}

// Notifies no view, so callers put it between beginEndReset(true) and beginEndReset(false), which
// also lets many records share one reset. The deviations are computed from the stored
// coefficients; the decoded record supplies only the serial text.
void ModelDatabaseTableCurrent::addRecord(const GrRecord &record)
{
    GrResultRow decoded;
    ModelGrResults::decodeRecord(decoded, record);
    // Rows added earlier are widened along with the count, so all rows keep the same length.
    if (m_pointCount < 4)
        resizePoints(4);
    CurrentRow row;
    row.serial = decoded.serial.isEmpty() ? QString::number(record.serial) : decoded.serial;
    row.date = record.datetime.toString(QStringLiteral("yyyy.MM.dd"));
    row.a = record.coeffA;
    row.b = record.coeffB;
    row.c = record.coeffC;
    const bool usable = usableCoefficients(row.a, row.b, row.c);
    for (double t : kTemperatures) {
        // The curve gives a deviation, so adding t yields the sensor reading: 21 at t = 40 becomes
        // a reading of 61, and 61 - 40 gives 21 back. Unusable coefficients make both NaN.
        const double sensor = usable ? curveAt(row.a, row.b, row.c, t) + t : qQNaN();
        row.points.append(CurrentPoint{sensor - t, sensor, t});
    }
    // A table set to more than four points gets the rest of the new row filled as missing.
    while (row.points.size() < m_pointCount)
        row.points.append(nanPoint());
    m_rows.append(row);
    loaded = true;
}

// Fills the first row from the decoded points of one record, so these deviations are sensor minus
// reference and not values of the fitted curve. When the source holds nothing, old rows stay but
// `loaded` hides them.
void ModelDatabaseTableCurrent::loadCurrentRecord(const ModelDatabaseDataTable &table)
{
    beginResetModel();
    if (!table.isLoaded()) {
        loaded = false;
        endResetModel();
        return;
    }
    if (m_rows.isEmpty())
        m_rows.resize(1);
    resizePoints(table.decodedPointCount());
    // Taken only after the rows and points have their final size, since resizing m_rows could
    // leave the reference dangling.
    CurrentRow &row = m_rows[0];
    row.serial = table.prSerial->value();
    row.date = table.prDateTime->value().toString(QStringLiteral("yyyy.MM.dd"));
    row.a = table.prCoeffA->value();
    row.b = table.prCoeffB->value();
    row.c = table.prCoeffC->value();
    for (int j = 0; j < row.points.size(); ++j) {
        const ModelDatabaseDataTable::PointSlot &slot = table.points().at(j);
        row.points[j].sensor = slot.sensor->value();
        row.points[j].reference = slot.reference->value();
        row.points[j].deviation = row.points[j].sensor - row.points[j].reference;
    }
    loaded = true;
    endResetModel();
}

// Copies serials and dates only; no deviation is taken over from the source table.
void ModelDatabaseTableCurrent::loadSerialsFrom(const ModelDatabaseTableCurrent &selected)
{
    beginResetModel();
    loaded = !selected.m_rows.isEmpty();
    m_rows.resize(selected.m_rows.size());
    resizePoints(3);
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i].serial = selected.m_rows.at(i).serial;
        m_rows[i].date = selected.m_rows.at(i).date;
    }
    endResetModel();
}

// Condenses the curves of another table into one row: the spread at each temperature, the largest
// spread, and the coefficients of a curve fitted through the middle of the band. `selected` must
// be a different table, because the own rows are cut to one before the source is read.
void ModelDatabaseTableCurrent::loadSpreadFrom(const ModelDatabaseTableCurrent &selected)
{
    beginResetModel();
    if (selected.m_rows.isEmpty()) {
        m_rows.clear();
        loaded = false;
        endResetModel();
        return;
    }
    m_rows.resize(1);
    resizePoints(5);
    loaded = true;
    CurrentRow &row = m_rows[0];
    // Only the curves the records hold: a record without usable coefficients
    // adds nothing, and with none there is no spread to show.
    QVector<const CurrentRow *> curves;
    for (const CurrentRow &r : selected.m_rows)
        if (usableCoefficients(r.a, r.b, r.c))
            curves.append(&r);
    GrResultRow middle;
    for (int k = 0; k < 4; ++k) {
        const double t = kTemperatures[k];
        // Shifted by one, as point 0 is reserved for the largest spread.
        row.points[k + 1].reference = t;
        row.points[k + 1].deviation = qQNaN();
        if (curves.isEmpty())
            continue;
        // Starting at the opposite extremes lets the first curve set both limits. A single curve
        // thus gives a spread of 0.
        double high = -std::numeric_limits<double>::max();
        double low = std::numeric_limits<double>::max();
        for (const CurrentRow *r : qAsConst(curves)) {
            const double v = curveAt(r->a, r->b, r->c, t);
            high = std::max(high, v);
            low = std::min(low, v);
        }
        row.points[k + 1].deviation = high - low;
        // Taken as measured: the fit leaves points never measured out.
        middle.points.append(GrResultPoint{true, t + (high + low) * 0.5, t});
    }
    // Set before the fit, so with no curves or a failed fit the coefficient cells show dashes and
    // no values from an earlier load.
    row.a = row.b = row.c = qQNaN();
    if (!curves.isEmpty()) {
        ModelGrResults::fitRow(middle);
        if (!middle.fitFailed) {
            row.a = middle.coeffA;
            row.b = middle.coeffB;
            row.c = middle.coeffC;
        }
    }
    // NaN means nothing found yet. It needs the isnan test, because std::max() with NaN as first
    // argument would keep returning NaN.
    double largest = qQNaN();
    for (int k = 1; k < row.points.size(); ++k)
        if (std::isfinite(row.points.at(k).deviation))
            largest = std::isnan(largest) ? std::fabs(row.points.at(k).deviation)
                                          : std::max(largest, std::fabs(row.points.at(k).deviation));
    row.points[0].deviation = largest;
    endResetModel();
}

/*
 * Turns entered thermocouple points or coefficients into polynomials for converting between EMF
 * and temperature. The table model edits one row list, its own or one lent through setRows(), and
 * derives from it the correction added to the converter's nominal characteristic. The list model
 * keeps the intervals of the user characteristic and, in points mode, refits them from the points
 * of the first interval. Setting the modified flag on either model triggers its recalculation.
 * Where both locks are needed, the list model's is taken before the table model's.
 */
#include "metrology/ThermocoupleModels.h"

#include "framework/GlobalTexts.h"
#include "metrology/RangePolynomial.h"
#include "metrology/ThermocoupleNsx.h"

#include <QLocale>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

const long double kNaN = std::numeric_limits<long double>::quiet_NaN();
const int kMinRows = 3;
const int kMaxRows = 15;
const int kMaxIntervals = 8;
const uchar kTypeUser = 13;

QString localeExponent(long double x)
{
    GlobalTexts *texts = GlobalTexts::instance();
    const QLocale locale = texts && texts->locale() ? *texts->locale() : QLocale();
    return locale.toString(double(x), 'e', 7);
}

// Points (x, y) in ascending order of x.
void sortByX(QVector<long double> &x, QVector<long double> &y)
{
    // Sorting an index list keeps each pair together: x = 30, 10, 20 gives the order 1, 2, 0,
    // which is then applied to both vectors. Points with equal x stay in their entered sequence.
    std::vector<int> order(x.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x[a] < x[b]; });
    QVector<long double> sx, sy;
    for (int i : order) {
        sx.append(x[i]);
        sy.append(y[i]);
    }
    x = sx;
    y = sy;
}

} // namespace

// Builds the n by n normal equations, eliminates below the diagonal and substitutes back. For the
// points (0, 1) and (2, 5) with n = 2 the system is 2a + 2b = 6 and 2a + 4b = 10; elimination
// leaves 2b = 4, so b = 2 and a = 1, which is 1 + 2x.
QVector<long double> fitPolynomial(const QVector<long double> &x, const QVector<long double> &y, int n)
{
    QVector<long double> solution(qMax(n, 0), 0.0L);
    if (n <= 0)
        return solution;
    std::vector<std::vector<long double>> a(n, std::vector<long double>(n, 0.0L));
    std::vector<long double> b(n, 0.0L);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < x.size(); ++k)
                a[i][j] += std::pow(x[k], static_cast<long double>(i + j));
        for (int k = 0; k < x.size(); ++k)
            b[i] += std::pow(x[k], static_cast<long double>(i)) * y[k];
    }
    for (int j = 0; j < n; ++j) {
        if (a[j][j] != 0.0L)
            continue;
        for (int k = 0; k < n; ++k) {
            // Both entries must be non-zero, since the swap puts a[k][j] on the diagonal of row j
            // and a[j][k] on that of row k.
            if (k != j && a[k][j] != 0.0L && a[j][k] != 0.0L) {
                std::swap(a[k], a[j]);
                std::swap(b[k], b[j]);
            }
        }
    }
    for (int p = 0; p < n; ++p) {
        // A zero pivot is passed over to avoid dividing by it, and its coefficient stays 0. Two
        // equal points (1, 3) with n = 2 give such a pivot in the second row, and the result is
        // the constant 3.
        if (a[p][p] == 0.0L)
            continue;
        for (int r = p + 1; r < n; ++r) {
            const long double f = a[r][p] / a[p][p];
            for (int c = p; c < n; ++c)
                a[r][c] -= f * a[p][c];
            b[r] -= f * b[p];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        if (a[i][i] == 0.0L)
            continue;
        long double sum = b[i];
        for (int c = i + 1; c < n; ++c)
            sum -= a[i][c] * solution[c];
        solution[i] = sum / a[i][i];
    }
    return solution;
}

ThermocoupleInterval::ThermocoupleInterval()
    : points(QList<ThermocouplePoint>() << ThermocouplePoint() << ThermocouplePoint() << ThermocouplePoint())
{
}

// ---------------------------------------------------------------------------

ModelTableThermocouple::ModelTableThermocouple(QObject *parent)
    : HTableModel(parent), m_shownRows(&m_ownRows), m_correction(new RangePolynomial(kMaxRows))
{
    m_ownRows.reserve(kMaxRows);
    recompute();
}

ModelTableThermocouple::~ModelTableThermocouple()
{
    lock();
    delete m_correction;
    m_correction = nullptr;
    unlock();
}

// While enabled, the action row follows the data rows as long as there is room: 3 data rows report
// 4, while 15 report 15.
int ModelTableThermocouple::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const int rows = m_shownRows->size();
    return rows + (m_addRowShown && rows <= kMaxRows - 1 ? 1 : 0);
}

int ModelTableThermocouple::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 6;
}

QVariant ModelTableThermocouple::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const int row = index.row();
    const int rows = m_shownRows->size();
    if (row >= rows) {
        if (index.column() == 0 && row == rows)
            return tr("Добавить");
        return QVariant();
    }
    const ThermocouplePoint &p = m_shownRows->at(row);
    switch (index.column()) {
    case 0:
        return tr("Удалить");
    case 1:
        return row + 1;
    case 2:
        return double(p.temperature);
    case 3:
        return double(p.signal);
    case 4: {
        const bool user = m_tableKind == KindUser || m_tableKind == KindUserPoints;
        return QString(user ? QStringLiteral("A%1") : QStringLiteral("B%1")).arg(row);
    }
    case 5:
        if (role == Qt::DisplayRole)
            return localeExponent(p.coefficient);
        return double(p.coefficient);
    default:
        return QVariant();
    }
}

QVariant ModelTableThermocouple::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 1:
        return tr("№");
    case 2:
        return tr("Температура, °C");
    case 3:
        return tr("Термоэдс, мВ");
    case 4:
        return tr("Название");
    case 5:
        return tr("Значение");
    default:
        return QVariant();
    }
}

bool ModelTableThermocouple::isEmpty() const
{
    return m_shownRows->isEmpty();
}

int ModelTableThermocouple::count() const
{
    return m_shownRows->size();
}

void ModelTableThermocouple::setModified(bool on)
{
    HTableModel::setModified(on);
    if (on)
        recompute();
}

// The mode numbers differ from the TableKind values: correction mode 1 selects the fit to points
// (kind 2) and 2 the entered coefficients (kind 1), while user mode 0 selects points (kind 4) and
// 1 coefficients (kind 3). Other modes keep the present kind.
void ModelTableThermocouple::setType(uchar type, uchar correctionMode, uchar userMode)
{
    uchar kind = m_tableKind;
    if (type != kTypeUser) {
        setRows(&m_ownRows);
        if (correctionMode == 1)
            kind = KindCorrectionFit;
        else if (correctionMode == 2)
            kind = KindCorrection;
    } else if (userMode == 0) {
        kind = KindUserPoints;
    } else if (userMode == 1) {
        kind = KindUser;
    }
    if (kind != m_tableKind) {
        m_tableKind = kind;
        lock();
        normaliseRows();
        unlock();
        recompute();
    } else if (type != m_lastType && correctionMode != 0) {
        // The same kind under another thermocouple type still needs a new calculation, as a fitted
        // correction depends on the nominal characteristic.
        recompute();
    }
    m_lastType = type;
}

void ModelTableThermocouple::recompute()
{
    switch (m_tableKind) {
    case KindCorrection:
    case KindUser: {
        lock();
        normaliseRows();
        // The count drops to 0 before the coefficients are replaced and is set last, so the
        // polynomial gets its length only when they are in place.
        m_correction->setCount(0);
        for (int i = 0; i < m_shownRows->size(); ++i)
            m_correction->setCoefficient(i, m_shownRows->at(i).coefficient);
        m_correction->setCount(m_shownRows->size());
        unlock();
        break;
    }
    case KindCorrectionFit: {
        lock();
        normaliseRows();
        // A user table (type 13) has no nominal characteristic; asking it here
        // would also take the list model's lock after this one.
        ThermocoupleNsx *nominal = ThermocoupleNsx::instance();
        if (nominal && nominal->type() == kTypeUser)
            nominal = nullptr;
        QVector<long double> x, y;
        for (const ThermocouplePoint &p : qAsConst(*m_shownRows)) {
            // The value to fit is the entered temperature minus the nominal temperature of the
            // entered EMF: 100 °C against a nominal 98.5 °C gives 1.5. Without a nominal
            // characteristic the difference is NaN, which carries over into the fitted
            // coefficients.
            const long double tn = nominal ? nominal->temperature(p.signal, false) : kNaN;
            x.append(p.temperature);
            y.append(p.temperature - tn);
        }
        sortByX(x, y);
        const int n = x.size();
        const QVector<long double> c = fitPolynomial(x, y, n);
        m_correction->setCount(0);
        // Writes all 15 slots, so that no coefficient of an earlier, longer fit remains beyond n.
        for (int i = 0; i < kMaxRows; ++i)
            m_correction->setCoefficient(i, i < n ? c[i] : 0.0L);
        m_correction->setCount(n);
        unlock();
        break;
    }
    case KindUserPoints:
        // Nothing is fitted here; the coefficients of this kind are written by the list model's
        // rebuildIntervals().
        lock();
        normaliseRows();
        unlock();
        break;
    default:
        clearRows();
        break;
    }
    emit signalComputeCoeff();
}

// The list is not copied: it must live as long as it is shown, and edits go straight into it. The
// lock is released before recompute(), which takes it itself.
void ModelTableThermocouple::setRows(QList<ThermocouplePoint> *rows)
{
    if (!rows || rows == m_shownRows)
        return;
    lock();
    beginResetModel();
    m_shownRows = rows;
    endResetModel();
    unlock();
    recompute();
}

// Zero points are added at the end or surplus ones dropped there, so 2 rows become 3 and 17 become
// 15. Within these limits no model reset is issued.
void ModelTableThermocouple::normaliseRows()
{
    const int rows = m_shownRows->size();
    if (rows >= kMinRows && rows <= kMaxRows)
        return;
    beginResetModel();
    while (m_shownRows->size() < kMinRows)
        m_shownRows->append(ThermocouplePoint());
    while (m_shownRows->size() > kMaxRows)
        m_shownRows->removeLast();
    endResetModel();
}

void ModelTableThermocouple::clearRows()
{
    beginResetModel();
    m_shownRows->clear();
    endResetModel();
}

// Position -1 appends; others are clamped, so with 4 rows 20 means the end and -5 the front. The
// upper row limit is left to normaliseRows().
void ModelTableThermocouple::insertRow(const ThermocouplePoint &point, int position)
{
    beginResetModel();
    if (position == -1)
        m_shownRows->append(point);
    else
        m_shownRows->insert(qBound(0, position, m_shownRows->size()), point);
    endResetModel();
}

void ModelTableThermocouple::removeRow(int row)
{
    lock();
    beginResetModel();
    if (row >= 0 && row < m_shownRows->size())
        m_shownRows->removeAt(row);
    endResetModel();
    unlock();
}

// The correction is evaluated at the nominal temperature: if the EMF corresponds to 100 °C and the
// correction there is 1.5, the result is 101.5 °C.
long double ModelTableThermocouple::correctedTemperature(long double emf)
{
    ThermocoupleNsx *nominal = ThermocoupleNsx::instance();
    if (!nominal || !m_correction)
        return kNaN;
    const long double tn = nominal->temperature(emf, false);
    return tn + m_correction->evaluate(tn);
}

// Subtracts the correction taken at t itself, so 101.5 °C with a constant correction of 1.5 leads
// back to 100 °C. With a varying correction the two directions agree only as closely as its values
// at both temperatures.
long double ModelTableThermocouple::correctedEmf(long double t)
{
    ThermocoupleNsx *nominal = ThermocoupleNsx::instance();
    if (!nominal || !m_correction)
        return kNaN;
    return nominal->emf(t - m_correction->evaluate(t), false);
}

void ModelTableThermocouple::onActionClick(int row)
{
    int index;
    if (row < m_shownRows->size() || row > kMaxRows - 1) {
        removeRow(row);
        index = qMax(row, 0);
    } else {
        lock();
        const ThermocouplePoint last = m_shownRows->isEmpty() ? ThermocouplePoint() : m_shownRows->last();
        insertRow(last, -1);
        unlock();
        // Points at the new last row: a click on action row 4 leaves 5 rows, and min(5, 4) selects
        // 4.
        index = qMin(row + 1, m_shownRows->size() - 1);
    }
    ThermocoupleNsx *converter = ThermocoupleNsx::instance();
    ModelListThermocouple *list = converter ? converter->modelList() : nullptr;
    // The user kinds feed the list model's characteristic, so that model is marked modified; the
    // others recompute here. The table lock is already free at this point, which preserves the
    // order of the two locks.
    if (m_tableKind == KindUser || m_tableKind == KindUserPoints) {
        if (list)
            list->setModified(true);
    } else {
        setModified(true);
    }
    emit signalIndexChanged(index, 0);
}

// ---------------------------------------------------------------------------

ModelListThermocouple::ModelListThermocouple(QObject *parent) : HListModel(parent)
{
    insertInterval(-1);
}

QVariant ModelListThermocouple::data(const QModelIndex &index, int role) const
{
    if (isValidRow(index.row()) && index.isValid() && role == Qt::SizeHintRole)
        return QSize(0, m_rowHeight);
    return QVariant();
}

QVariant ModelListThermocouple::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

bool ModelListThermocouple::isEmpty() const
{
    return m_intervals.isEmpty();
}

int ModelListThermocouple::maxCount() const
{
    return kMaxIntervals;
}

int ModelListThermocouple::count() const
{
    return m_intervals.size();
}

bool ModelListThermocouple::hookA()
{
    return true;
}

bool ModelListThermocouple::hookB()
{
    return true;
}

void ModelListThermocouple::setModified(bool on)
{
    HListModel::setModified(on);
    if (on)
        refresh();
}

void ModelListThermocouple::setType(uchar type, uchar, uchar userMode)
{
    // Only points mode refits; in user mode 1 a rebuild would overwrite the entered coefficients.
    if (type == kTypeUser && userMode == 0)
        rebuildIntervals();
    m_type = type;
    m_userMode = userMode;
    emit signalDataChanged();
}

void ModelListThermocouple::refresh()
{
    setType(m_type, 0, m_userMode);
}

namespace {

// The table model of the process-wide converter, whose lock is taken after the list's.
ModelTableThermocouple *tableModel()
{
    ThermocoupleNsx *converter = ThermocoupleNsx::instance();
    return converter ? converter->modelTable() : nullptr;
}

} // namespace

bool ModelListThermocouple::intervalCoefficients(long double x, bool bySignal,
                                                 QVector<long double> *coefficients)
{
    lock();
    for (const ThermocoupleInterval &interval : qAsConst(m_intervals)) {
        const bool holds = bySignal ? interval.signalLo <= x && x <= interval.signalHi
                                    : interval.temperatureLo <= x && x <= interval.temperatureHi;
        if (!holds)
            continue;
        ModelTableThermocouple *table = tableModel();
        if (table)
            table->lock();
        coefficients->clear();
        for (const auto &point : interval.points)
            coefficients->append(point.coefficient);
        if (table)
            table->unlock();
        unlock();
        return true;
    }
    unlock();
    return false;
}

namespace {

void setCoefficients(RangePolynomial &p, const QVector<long double> &coefficients)
{
    for (int i = 0; i < coefficients.size(); ++i)
        p.setCoefficient(i, coefficients.at(i));
}

} // namespace

long double ModelListThermocouple::temperature(long double e)
{
    QVector<long double> c;
    if (!intervalCoefficients(e, true, &c))
        return kNaN;
    RangePolynomial p(c.size());
    setCoefficients(p, c);
    return p.inverse(e);
}

long double ModelListThermocouple::emf(long double t)
{
    QVector<long double> c;
    if (!intervalCoefficients(t, false, &c))
        return kNaN;
    RangePolynomial p(c.size());
    setCoefficients(p, c);
    return p.evaluate(t);
}

// Gives the outer limits only: intervals 0..10 and 20..30 yield 0..30, although 15 lies in neither
// and converts to NaN.
void ModelListThermocouple::computeRanges(long double &emfMin, long double &emfMax, long double &tMin,
                                          long double &tMax)
{
    emfMin = emfMax = tMin = tMax = kNaN;
    lock();
    for (int i = 0; i < m_intervals.size(); ++i) {
        const ThermocoupleInterval &v = m_intervals.at(i);
        // The first interval seeds the results, because qMax() with NaN as its first argument
        // would keep returning that NaN.
        if (i == 0) {
            emfMin = v.signalLo;
            emfMax = v.signalHi;
            tMin = v.temperatureLo;
            tMax = v.temperatureHi;
            continue;
        }
        emfMin = qMin(emfMin, v.signalLo);
        emfMax = qMax(emfMax, v.signalHi);
        tMin = qMin(tMin, v.temperatureLo);
        tMax = qMax(tMax, v.temperatureHi);
    }
    unlock();
}

// A valid index inserts a copy right behind that interval, so 1 puts the copy at 2; otherwise a
// default interval goes to the front. With eight intervals present nothing happens.
void ModelListThermocouple::insertInterval(int after)
{
    lock();
    if (m_intervals.size() >= kMaxIntervals) {
        unlock();
        return;
    }
    beginResetModel();
    const bool valid = after >= 0 && after < m_intervals.size();
    const ThermocoupleInterval copy = valid ? m_intervals.at(after) : ThermocoupleInterval();
    m_intervals.insert(valid ? after + 1 : 0, copy);
    endResetModel();
    unlock();
    // Called after unlocking, because the refresh may run rebuildIntervals(), which takes the
    // lock. In points mode the first interval's points then decide the number of intervals anew.
    setModified(true);
}

void ModelListThermocouple::setIntervalCount(int n)
{
    n = qBound(0, n, kMaxIntervals);
    beginResetModel();
    while (m_intervals.size() < n)
        m_intervals.append(ThermocoupleInterval());
    while (m_intervals.size() > n)
        m_intervals.removeLast();
    endResetModel();
}

// Uses minimum and maximum because the signal need not rise with temperature. Both vectors must be
// non-empty, since the iterators are dereferenced; makeInterval passes at least two points.
void ModelListThermocouple::setGroupRanges(const QVector<long double> &t, const QVector<long double> &e,
                                           ThermocoupleInterval &interval)
{
    interval.signalLo = *std::min_element(e.begin(), e.end());
    interval.signalHi = *std::max_element(e.begin(), e.end());
    interval.temperatureLo = *std::min_element(t.begin(), t.end());
    interval.temperatureHi = *std::max_element(t.begin(), t.end());
}

void ModelListThermocouple::fitInterval(const QVector<long double> &t, const QVector<long double> &e,
                                        ThermocoupleInterval &interval)
{
    const QVector<long double> c = fitPolynomial(t, e, t.size());
    while (interval.points.size() < c.size())
        interval.points.append(ThermocouplePoint());
    // Only coefficients change, because the first interval holds the source points of all groups.
    // Its surplus coefficients are zeroed: with 7 points and a group of three, A3 to A6 become 0.
    for (int i = 0; i < interval.points.size(); ++i)
        interval.points[i].coefficient = i < c.size() ? c[i] : 0.0L;
}

// Splits the sorted points into triples, each interpolated by a parabola and sharing its end point
// with the next. Seven points give 0-2, 2-4 and 4-6. Six give 0-2 and 2-4, and the remaining pair
// 4-5 is joined by point 3; two points alone give a straight line.
void ModelListThermocouple::rebuildIntervals()
{
    lock();
    ModelTableThermocouple *table = tableModel();
    if (table)
        table->lock();
    if (!m_intervals.isEmpty()) {
        QVector<long double> t, e;
        for (const ThermocouplePoint &p : qAsConst(m_intervals.first().points)) {
            t.append(p.temperature);
            e.append(p.signal);
        }
        sortByX(t, e);

        int groups = 0;
        auto makeInterval = [&](int from, int to, int extra) {
            // points from..to of the sorted list, plus the point `extra` (-1: none) in front
            QVector<long double> gt, ge;
            if (extra >= 0) {
                gt.append(t[extra]);
                ge.append(e[extra]);
            }
            for (int i = from; i <= to; ++i) {
                gt.append(t[i]);
                ge.append(e[i]);
            }
            // Appended before the reference is taken, since growing the list can invalidate
            // references into it.
            if (groups >= m_intervals.size())
                m_intervals.append(ThermocoupleInterval());
            ThermocoupleInterval &interval = m_intervals[groups];
            setGroupRanges(gt, ge, interval);
            fitInterval(gt, ge, interval);
            ++groups;
        };

        int start = 0;
        while (start + 2 < t.size() && groups < kMaxIntervals) {
            makeInterval(start, start + 2, -1);
            start += 2; // the next group starts with the last point of this one
        }
        if (groups < kMaxIntervals && start + 1 == t.size() - 1)
            makeInterval(start, start + 1, start > 0 ? start - 1 : -1);
        // Drops intervals left from an earlier, longer division. With fewer than two points there
        // is no group, and the intervals stay as they were.
        if (groups > 0)
            setIntervalCount(groups);
    }
    if (table)
        table->unlock();
    unlock();
}

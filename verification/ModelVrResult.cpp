#include "verification/ModelVrResult.h"

#include "framework/GlobalTexts.h"
#include "framework/ValueText.h"

#include <QPointer>

#include <cmath>

namespace {

QPointer<ModelVrResult> g_instance;

const char *const kHeaders[VrResultPoint::ColumnCount] = {
    "Сигнал", "Эталон", "Погрешность", "Допуск", "Результат", "Неопределённость", "СКО Сигнал", "СКО Эталон"};

// What the present setup says; neutral answers while it does not exist.
double marginCoefficient()
{
    return 1.0;
}

uchar setupKind()
{
    return 0;
}

uchar setupSignalKind()
{
    return 0;
}

} // namespace

void VrResultCell::clear()
{
    value = std::nan("");
    state = 4;
    sampleId = 0;
    unit.clear();
    tip.clear();
}

void VrResultPoint::reset()
{
    selected = true;
    kind = setupKind();
    signalKind = setupSignalKind();
    for (VrResultCell &c : cells)
        c.clear();
}

void VrResultPoint::evaluate()
{
    evaluate(marginCoefficient());
}

void VrResultPoint::evaluate(double coefficient)
{
    double deviation = std::fabs(cells[ColError].value);
    if (kind == 1 && signalKind == 0)
        deviation += std::fabs(cells[ColUncertainty].value);
    const double limit = coefficient * std::fabs(cells[ColTolerance].value);
    // Any comparison with NaN is false: a missing value fails the point.
    VrResultCell &r = cells[ColResult];
    r.value = limit >= deviation ? 1.0 : 0.0;
    r.state = 0;
}

ModelVrResult::ModelVrResult(QObject *parent) : HAbstractTableModel(parent)
{
    setCellSize(QString::fromUtf8("Допуск"), 10, 10);
}

ModelVrResult::~ModelVrResult() = default;

void ModelVrResult::create(QObject *parent)
{
    g_instance = new ModelVrResult(parent);
}

ModelVrResult *ModelVrResult::instance()
{
    return g_instance.data();
}

int ModelVrResult::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_points.size();
}

int ModelVrResult::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(VrResultPoint::ColumnCount);
}

QVariant ModelVrResult::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < VrResultPoint::ColumnCount)
        return QString::fromUtf8(kHeaders[section]);
    return HAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ModelVrResult::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = HAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QString ModelVrResult::cellText(const VrResultCell &cell)
{
    if (std::isnan(cell.value))
        return QStringLiteral("-");
    QString t = numberText(cell.value, 8);
    t += QLatin1Char(' ');
    t += cell.unit;
    return t;
}

QVariant ModelVrResult::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_points.size() || index.column() >= VrResultPoint::ColumnCount)
        return QVariant();
    const VrResultPoint &p = m_points.at(index.row());
    const VrResultCell &cell = p.cells[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == VrResultPoint::ColResult) {
            const GlobalTexts *t = GlobalTexts::instance();
            if (cell.value > 0)
                return t ? t->strConforms : QString::fromUtf8("соответствует");
            return t ? t->strNotConforms : QString::fromUtf8("не соответствует");
        }
        return cellText(cell);
    case Qt::ToolTipRole:
        if (index.column() == VrResultPoint::ColUncertainty)
            return cell.tip;
        return QVariant();
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return p.selected ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::SizeHintRole:
        return cellSize();
    default:
        return QVariant();
    }
}

bool ModelVrResult::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::CheckStateRole && index.isValid() && index.column() == 0 &&
        index.row() < m_points.size()) {
        m_points[index.row()].selected = value.toBool();
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    return HAbstractTableModel::setData(index, value, role);
}

void ModelVrResult::setCellValue(int column, double x, uchar state)
{
    if (column < 0 || column >= VrResultPoint::ColumnCount)
        return;
    VrResultCell &c = m_current.cells[size_t(column)];
    if (state != 0) {
        c.value = std::nan("");
        c.state = state;
    } else {
        c.value = x;
        c.state = std::isnan(x) ? 3 : 0;
    }
}

void ModelVrResult::connectMeasure(bool on)
{
    m_measureConnected = on;
}

void ModelVrResult::updateUnits()
{
    m_signalBuffer.clear();
    m_etalonBuffer.clear();
}

void ModelVrResult::onDataMeasure()
{
    m_current.evaluate();
    emit signalMeasure();
}

void ModelVrResult::takeChannel(VrResultCell &, int) {}

bool ModelVrResult::addCurrentPoint()
{
    return addPoint(m_current);
}

bool ModelVrResult::addPoint(const VrResultPoint &point)
{
    beginResetModel();
    m_points.append(point);
    endResetModel();
    return true;
}

void ModelVrResult::clear()
{
    beginResetModel();
    m_points.clear();
    endResetModel();
}

void ModelVrResult::removeUnselected()
{
    beginResetModel();
    for (int i = m_points.size() - 1; i >= 0; --i)
        if (!m_points.at(i).selected)
            m_points.removeAt(i);
    endResetModel();
}

void ModelVrResult::setAllSelected(bool on)
{
    beginResetModel();
    for (VrResultPoint &p : m_points)
        p.selected = on;
    endResetModel();
}

bool ModelVrResult::anySelected() const
{
    for (const VrResultPoint &p : m_points)
        if (p.selected)
            return true;
    return false;
}

bool ModelVrResult::allPass() const
{
    bool any = false;
    for (const VrResultPoint &p : m_points) {
        if (!p.selected)
            continue;
        any = true;
        if (!p.passes())
            return false;
    }
    return any;
}

const VrResultPoint *ModelVrResult::selectedPoint(int n) const
{
    if (n < 0)
        return nullptr;
    for (const VrResultPoint &p : m_points) {
        if (!p.selected)
            continue;
        if (n == 0)
            return &p;
        --n;
    }
    return nullptr;
}

void ModelVrResult::reevaluateAll()
{
    const double coefficient = marginCoefficient();
    for (VrResultPoint &p : m_points)
        p.evaluate(coefficient);
    if (!m_points.isEmpty())
        emit dataChanged(index(0, 0), index(m_points.size() - 1, VrResultPoint::ColumnCount - 1));
}

/*
 * Keeps the verification points: one current point that follows the live channel readings, and a
 * list of stored points shown as a table. While connected, a channel update runs onDataMeasure,
 * which fills in the readings, derives tolerance, error, deviations and uncertainty from the setup
 * in ModelVrDevice and ModelVrConfig, and ends with the verdict. addCurrentPoint copies that point
 * into the list, where it no longer follows the channels. A verdict needs every column that
 * missingForVerdict asks for to hold a valid value. The setup models may be absent, so they are
 * looked up and tested at each use.
 */
#include "verification/ModelVrResult.h"

#include "device/ModelChannels.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "framework/ValueText.h"
#include "verification/ModelVrConfig.h"
#include "verification/ModelVrDevice.h"

#include <QPointer>
#include <QStringList>

#include <cmath>

namespace {

// QPointer turns null when the model is destroyed, for example by its parent, so instance() then
// gives null and not a dangling pointer.
QPointer<ModelVrResult> g_instance;

// Indexed by VrResultPoint::Column, so the order must match that enum. The same texts name the
// missing columns in refusals and tooltips.
const char *const kHeaders[VrResultPoint::ColumnCount] = {
    "Сигнал", "Эталон", "Погрешность", "Допуск", "Результат", "Неопределённость", "СКО Сигнал", "СКО Эталон"};

// What the present setup says; neutral answers while it does not exist.
double marginCoefficient()
{
    ModelVrConfig *config = ModelVrConfig::instance();
    return config && config->prCoeffReserve ? config->prCoeffReserve->value() : 1.0;
}

// Without a config the kind is 0, and the verdict then leaves the uncertainty out: it is added
// only for kind 1 with signal kind 0.
uchar setupKind()
{
    ModelVrConfig *config = ModelVrConfig::instance();
    return config && config->prVrType ? config->prVrType->value() : 0;
}

uchar setupSignalKind()
{
    ModelVrDevice *device = ModelVrDevice::instance();
    return device && device->prSignal ? device->prSignal->value() : 0;
}

QString deviceUnits()
{
    ModelVrDevice *device = ModelVrDevice::instance();
    return device && device->prUnits ? device->prUnits->toString() : QString();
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
    // The kinds are copied into the point, so a stored point is still judged by the setup it was
    // measured under after that setup has changed.
    kind = setupKind();
    signalKind = setupSignalKind();
    margin = 1.0;
    for (VrResultCell &c : cells)
        c.clear();
}

void VrResultPoint::evaluate()
{
    evaluate(marginCoefficient());
}

QVector<int> VrResultPoint::missingForVerdict() const
{
    // With kind 1 and signal kind 0, a point whose only invalid cell is the uncertainty returns
    // {5} and gets no verdict. With kind 0 the same cells return an empty list and the point is
    // judged.
    QVector<int> columns{ColSignal, ColEtalon, ColError, ColTolerance};
    if (kind == 1 && signalKind == 0)
        columns.append(ColUncertainty);
    QVector<int> missing;
    for (const int c : qAsConst(columns))
        if (!cells[size_t(c)].holdsValue())
            missing.append(c);
    return missing;
}

void VrResultPoint::evaluate(double coefficient)
{
    // Recorded before the check below, so the point names the coefficient last applied even when
    // no verdict comes out.
    margin = coefficient;
    VrResultCell &r = cells[ColResult];
    // A value missing or marked invalid gives no verdict either way: the page, the result and
    // the protocol all decide by this one rule.
    if (!missingForVerdict().isEmpty()) {
        // NaN makes hasVerdict() false and passes() false too, since NaN > 0 is false. A selected
        // point without a verdict therefore keeps allPass() from being true.
        r.value = std::nan("");
        r.state = 3;
        return;
    }
    // Example with coefficient 0.8, tolerance 0.5 and error -0.3: the limit is 0.4 and the
    // deviation 0.3, a pass. Where an uncertainty of 0.2 is added, the deviation becomes 0.5 and
    // the point fails.
    double deviation = std::fabs(cells[ColError].value);
    if (kind == 1 && signalKind == 0)
        deviation += std::fabs(cells[ColUncertainty].value);
    const double limit = coefficient * std::fabs(cells[ColTolerance].value);
    // An infinite tolerance (a device range of zero span) would cover any error: it fails.
    r.value = std::isfinite(limit) && limit >= deviation ? 1.0 : 0.0;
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
    // A table has no children, so a valid parent gets 0 rows, as Qt expects of table models.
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
    if (!cell.holdsValue())
        return QStringLiteral("-");
    QString t = numberText(cell.value, 8);
    t += QLatin1Char(' ');
    t += cell.unit;
    return t;
}

QString ModelVrResult::noVerdictText(const VrResultPoint &point)
{
    // Asks the same function as evaluate(), so the tooltip and the verdict cannot disagree on
    // which columns are missing.
    const QVector<int> missing = point.missingForVerdict();
    if (missing.isEmpty())
        return QString();
    QStringList names;
    for (const int c : missing)
        names << QString::fromUtf8(kHeaders[c]);
    return tr("Нет результата: нет достоверного значения (%1)").arg(names.join(QStringLiteral(", ")));
}

QVariant ModelVrResult::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_points.size() || index.column() >= VrResultPoint::ColumnCount)
        return QVariant();
    const VrResultPoint &p = m_points.at(index.row());
    const VrResultCell &cell = p.cells[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // The result cell holds a flag, 1.0 or 0.0, so it is shown in words and does not go
        // through cellText. The literal texts stand in when GlobalTexts does not exist.
        if (index.column() == VrResultPoint::ColResult) {
            if (!p.hasVerdict())
                return QStringLiteral("-");
            const GlobalTexts *t = GlobalTexts::instance();
            if (cell.value > 0)
                return t ? t->strConforms : QString::fromUtf8("соответствует");
            return t ? t->strNotConforms : QString::fromUtf8("не соответствует");
        }
        return cellText(cell);
    case Qt::ToolTipRole:
        if (index.column() == VrResultPoint::ColUncertainty)
            return cell.tip;
        if (index.column() == VrResultPoint::ColResult)
            return noVerdictText(p);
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
        // A view sends Qt::Checked as 2 and Qt::Unchecked as 0, which toBool() turns into true and
        // false.
        m_points[index.row()].selected = value.toBool();
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    return HAbstractTableModel::setData(index, value, role);
}

// Changes only value and state. The unit and sample id stay, and the verdict is not renewed until
// the point is evaluated again. A cell that is fed from a channel is overwritten by the next
// measurement.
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
    ModelChannels *channels = ModelChannels::instance();
    // Disconnecting first keeps repeated calls with on = true from stacking connections, which
    // would run onDataMeasure several times per update and feed the buffers the same reading more
    // than once.
    if (channels)
        disconnect(channels, &ModelChannels::signalDataUpdate, this, &ModelVrResult::onDataMeasure);
    m_measureConnected = on && channels;
    if (m_measureConnected)
        connect(channels, &ModelChannels::signalDataUpdate, this, &ModelVrResult::onDataMeasure);
}

void ModelVrResult::updateUnits()
{
    ModelVrDevice *device = ModelVrDevice::instance();
    const QString unit = device && device->errorInDegrees() ? QString::fromUtf8("°C") : QStringLiteral("%");
    m_current.cells[VrResultPoint::ColError].unit = unit;
    m_current.cells[VrResultPoint::ColTolerance].unit = unit;
    // The statistics must not mix samples taken before and after a change of setup.
    m_signalBuffer.clear();
    m_etalonBuffer.clear();
}

void ModelVrResult::takeChannel(VrResultCell &cell, int channel)
{
    ModelChannels *channels = ModelChannels::instance();
    if (!channels) {
        // Without the channel model the cell must not keep its last reading, or it would still
        // count as valid.
        cell.value = std::nan("");
        cell.state = 3;
        cell.sampleId = 0;
        return;
    }
    const ChannelValue v = channels->channelValue(channel);
    // A reading the calibrator marks as invalid (no link, out of range, error) is no number.
    cell.value = v.status == 0 ? v.value : std::nan("");
    // A non-zero status is kept as the state, so holdsValue() is false and the cell still tells
    // which status the channel gave.
    cell.state = v.status;
    cell.sampleId = v.word;
    cell.unit = ModelChannels::unitText(v.unit, channel);
}

// The order matters: both readings come first, because tolerance, error and uncertainty are
// computed from them; the verdict comes last, because it rests on those results.
void ModelVrResult::onDataMeasure()
{
    ModelVrDevice *device = ModelVrDevice::instance();
    ModelVrConfig *config = ModelVrConfig::instance();
    VrResultCell &sig = m_current.cells[VrResultPoint::ColSignal];
    VrResultCell &ref = m_current.cells[VrResultPoint::ColEtalon];
    const uchar measure = device ? device->measureSource() : 0;

    switch (measure) {
    case 1:
    case 3:
        takeChannel(sig, 0);
        break;
    case 2: {
        ModelControl *control = ModelControl::instance();
        // Source 2 reads channel 0 while the prime channel is in current mode and channel 2
        // otherwise, which includes the case of no control model or no prime channel.
        const bool current = control && control->chPrime() && control->chPrime()->isCurrentMode();
        takeChannel(sig, current ? 0 : 2);
        break;
    }
    default: // manual entry
        // The value itself is left alone here: it is the one setCellValue() put in. Emptying the
        // buffer on each pass keeps an unchanged manual number from piling up as if it were
        // repeated samples.
        sig.unit = deviceUnits();
        sig.sampleId = -1;
        m_signalBuffer.clear();
        break;
    }

    const uchar etalon = device ? device->etalonSource() : 0;
    // Sources 0 and 3 mean the reference is entered by hand and is treated like a manual signal.
    // The others read it from channel 4.
    if (etalon == 0 || etalon == 3) {
        ref.unit = deviceUnits();
        ref.sampleId = -1;
        m_etalonBuffer.clear();
    } else {
        takeChannel(ref, 4);
    }

    VrResultCell &tol = m_current.cells[VrResultPoint::ColTolerance];
    VrResultCell &err = m_current.cells[VrResultPoint::ColError];
    const bool degrees = device && device->errorInDegrees();
    // The tolerance is taken at the reference value, not at the instrument's reading, and in the
    // same unit as the error so that the verdict can compare the two.
    if (device)
        tol.value = double(degrees ? device->tolerance(ref.value) : device->tolerancePercent(ref.value));
    else
        tol.value = std::nan("");
    tol.state = std::isnan(tol.value) ? 3 : 0;
    // The sign is reading minus reference: 100.2 against 100.0 gives about +0.2. In degrees mode
    // that difference is the error; otherwise the device converts it to percent, and without a
    // device there is no error value.
    double error = sig.value - ref.value;
    if (!degrees)
        error = device ? double(device->errorPercent(error)) : std::nan("");
    err.value = error;
    err.state = std::isnan(error) ? 3 : 0;

    m_signalBuffer.appendSample(sig.value, sig.sampleId);
    m_etalonBuffer.appendSample(ref.value, ref.sampleId);
    VrResultCell &sdSig = m_current.cells[VrResultPoint::ColSdSignal];
    VrResultCell &sdRef = m_current.cells[VrResultPoint::ColSdEtalon];
    sdSig.value = double(m_signalBuffer.sampleStandardDeviation());
    sdSig.state = std::isnan(sdSig.value) ? 3 : 0;
    sdSig.unit = sig.unit;
    sdRef.value = double(m_etalonBuffer.sampleStandardDeviation());
    sdRef.state = std::isnan(sdRef.value) ? 3 : 0;
    sdRef.unit = ref.unit;
    if (config && config->showSdFields()) {
        m_signalBuffer.toText(sdSig.tip);
        m_etalonBuffer.toText(sdRef.tip);
    }

    VrResultCell &unc = m_current.cells[VrResultPoint::ColUncertainty];
    QString budget;
    // The reference comes before the signal here, in the values and in the deviations alike. All
    // four are plain doubles, so the compiler would not notice a swap.
    unc.value = config ? config->pointUncertainty(ref.value, sig.value,
                                                  double(m_etalonBuffer.meanStandardDeviation()),
                                                  double(m_signalBuffer.meanStandardDeviation()), budget)
                       : std::nan("");
    unc.state = std::isnan(unc.value) ? 3 : 0;
    unc.unit = sig.unit;
    unc.tip = budget;

    // Must precede evaluate(), which decides by these two whether the uncertainty counts.
    m_current.kind = setupKind();
    m_current.signalKind = setupSignalKind();
    m_current.evaluate();
    // Sent last, so that a receiver reading currentPoint() sees values, verdict and kinds that
    // belong together.
    emit signalMeasure();
}

bool ModelVrResult::addCurrentPoint(QString *refusal)
{
    QStringList missing;
    // Only the two readings are required. A point that lacks, say, its tolerance is still stored,
    // but without a verdict.
    for (int column : {int(VrResultPoint::ColSignal), int(VrResultPoint::ColEtalon)}) {
        if (!m_current.cells[size_t(column)].holdsValue())
            missing << QString::fromUtf8(kHeaders[column]);
    }
    if (!missing.isEmpty()) {
        if (refusal)
            *refusal = tr("Точка не добавлена: нет показаний (%1)!").arg(missing.join(QStringLiteral(", ")));
        return false;
    }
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
    // Runs from the end, so a removal shifts only rows already looked at.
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
    // False when nothing is selected: an empty selection does not count as passed.
    return any;
}

// The pointer leads into the stored list, so use it at once and do not keep it across calls that
// add or remove points.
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
    // Read once, so that all points are judged by the same coefficient. Cell values and kinds stay
    // as measured; only the margin and the result change.
    const double coefficient = marginCoefficient();
    for (VrResultPoint &p : m_points)
        p.evaluate(coefficient);
    // With an empty list the last row would be -1, which makes no valid index.
    if (!m_points.isEmpty())
        emit dataChanged(index(0, 0), index(m_points.size() - 1, VrResultPoint::ColumnCount - 1));
}

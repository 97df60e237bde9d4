/*
 * Presents one stored graduation record as table rows and keeps the pick parameters that are
 * exchanged with the settings. The constructor makes all parameters and a fixed catalogue of rows
 * once; loading a record only changes their values, and the visible list is then cut from the
 * front of the catalogue. Rows appear only while a record is loaded and details are switched on,
 * two states that are set independently and in either order. Each change of state resets the
 * model, so views read everything again.
 */
#include "graduation/ModelDatabaseDataTable.h"

#include "framework/ConfiguratorBackend.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "framework/StyleSet.h"
#include "framework/ValueText.h"
#include "graduation/ModelGrResults.h"

#include <QColor>

#include <cmath>

namespace {

// Set by create() alone and cleared when that object is destroyed, after which create() can make a
// new one. A model constructed directly is not registered here.
ModelDatabaseDataTable *g_instance = nullptr;

QString dash()
{
    const GlobalTexts *texts = GlobalTexts::instance();
    return texts ? texts->strDash : QStringLiteral("-");
}

// A reading of a stored point; "-" for one the record does not hold.
QString readingText(double x)
{
    return std::isfinite(x) ? fixedNumberText(x, 3) : dash();
}

// Takes a pointer to a StyleSet member, so one helper serves several colours; the fallback applies
// while no StyleSet exists.
QColor styleColour(QColor StyleSet::*member, const char *fallback)
{
    const StyleSet *style = StyleSet::instance();
    return style ? style->*member : QColor(QLatin1String(fallback));
}

} // namespace

void ModelDatabaseDataTable::create(QObject *parent)
{
    if (!g_instance)
        g_instance = new ModelDatabaseDataTable(parent);
}

ModelDatabaseDataTable *ModelDatabaseDataTable::instance()
{
    return g_instance;
}

ModelDatabaseDataTable::ModelDatabaseDataTable(QObject *parent) : HParameterTableModel(parent)
{
    // The record's parameters are read-only; the pick parameters carry only the own-name flag, and
    // are not in the catalogue, so they never become rows here.
    const uchar own = HParameter::FlagOwnName;
    const uchar fixed = own | HParameter::FlagReadOnly;
    prSerial = new ParameterString(tr("Серийый №"), 50, fixed);
    prDateTime = new ParameterDateTime(tr("Дата и время"), fixed);
    prMaxDelta = new ParameterDouble(tr("Максимальное отклонение"), qQNaN(), qQNaN(), fixed);
    prCoeffA = new ParameterDouble(tr("Коэффициент А"), qQNaN(), qQNaN(), fixed);
    prCoeffB = new ParameterDouble(tr("Коэффициент B"), qQNaN(), qQNaN(), fixed);
    prCoeffC = new ParameterDouble(tr("Коэффициент C"), qQNaN(), qQNaN(), fixed);
    prPointCount = new ParameterInt(tr("Количество точек"), 2, MaxPoints, fixed);
    prPickCoeffA = new ParameterDouble(tr("a"), qQNaN(), qQNaN(), own);
    prPickCoeffA->setValue(1);
    prPickCoeffB = new ParameterDouble(tr("b"), qQNaN(), qQNaN(), own);
    prPickCoeffB->setValue(0);
    prPickCoeffK = new ParameterDouble(tr("Коэффициент допуска"), 0.1, 1, own);
    prPickCoeffK->setValue(1);
    prPickCount = new ParameterInt(tr("Количество сенсоров"), 2, MaxPoints, own);
    prPickCount->setValue(5);
    owned << prSerial << prDateTime << prMaxDelta << prCoeffA << prCoeffB << prCoeffC << prPointCount
          << prPickCoeffA << prPickCoeffB << prPickCoeffK << prPickCount;
    // All slots are made up front, so their parameter pointers stay the same from record to
    // record.
    slots_.resize(MaxPoints);
    for (int i = 0; i < MaxPoints; ++i) {
        PointSlot &slot = slots_[i];
        slot.reference = new ParameterDouble(QString(), qQNaN(), qQNaN(), fixed);
        slot.sensor = new ParameterDouble(QString(), qQNaN(), qQNaN(), fixed);
        slot.text = new ParameterString(tr("Точка %1").arg(i + 1), 250, fixed);
        owned << slot.reference << slot.sensor << slot.text;
    }
    pointsWhy = new ParameterString(tr("Точки"), 250, fixed);
    owned << pointsWhy;
    // The order matters: rebuildRows() counts on exactly seven record rows before the point rows,
    // and the unit below is set by index.
    catalogue << ParameterRow(prSerial) << ParameterRow(prDateTime) << ParameterRow(prMaxDelta)
              << ParameterRow(prCoeffA) << ParameterRow(prCoeffB) << ParameterRow(prCoeffC)
              << ParameterRow(prPointCount);
    catalogue[2].flags = 4; // the unit of the largest deviation
    for (const PointSlot &slot : qAsConst(slots_))
        catalogue << ParameterRow(slot.text);
    setCellSize(prMaxDelta->name() + QStringLiteral("  "), 100, 10);
}

ModelDatabaseDataTable::~ModelDatabaseDataTable()
{
    if (g_instance == this)
        g_instance = nullptr;
    qDeleteAll(owned);
}

// The record's own fields are filled before the points are decoded, so serial, time and
// coefficients are shown even when the points cannot be read.
void ModelDatabaseDataTable::loadRecord(const GrRecord &record)
{
    prSerial->setString(QString::number(record.serial));
    prDateTime->setValue(record.datetime);
    prMaxDelta->setValue(record.maxDelta);
    prCoeffA->setValue(record.coeffA);
    prCoeffB->setValue(record.coeffB);
    prCoeffC->setValue(record.coeffC);
    GrResultRow row;
    QString why;
    if (ModelGrResults::decodeRecord(row, record, &why)) {
        pointsWhy->setString(QString());
        // Points beyond the 50 slots are dropped. Slots past decodedPoints keep the values of an
        // earlier record, so readers of points() must stop at decodedPointCount().
        decodedPoints = qMin(row.points.size(), MaxPoints);
        prPointCount->setValue(decodedPoints);
        const QString unit = tr("°C");
        for (int i = 0; i < decodedPoints; ++i) {
            const GrResultPoint &p = row.points.at(i);
            slots_[i].reference->setValue(p.reference);
            slots_[i].sensor->setValue(p.sensor);
            // Each arg() replaces the lowest-numbered marker left, so the unit fills all three %1
            // first. With sensor 20.125 and reference 20 the deviation is 0.125; if either reading
            // is NaN, the deviation is NaN too and shows the dash.
            slots_[i].text->setString(tr("Отклонение: %2 %1  Сенсор: %3 %1 Эталон %4 %1")
                                          .arg(unit)
                                          .arg(readingText(p.sensor - p.reference), 10)
                                          .arg(readingText(p.sensor), 10)
                                          .arg(readingText(p.reference), 10));
        }
    } else {
        // The same reading as the meter write's: a record it refuses shows no point, and why.
        decodedPoints = 0;
        prPointCount->setValue(0);
        pointsWhy->setString(why);
    }
    // Comes after all values are set, and is needed even if a record was already loaded, because
    // the number of rows may differ. The signal goes last, when the rows already match the record.
    setLoaded(true);
    emit signalLoadFinish();
}

void ModelDatabaseDataTable::setLoaded(bool on)
{
    beginResetModel();
    loaded = on;
    rebuildRows();
    endResetModel();
}

void ModelDatabaseDataTable::setDetailsShown(bool on)
{
    beginResetModel();
    detailsShown = on;
    rebuildRows();
    endResetModel();
}

// Call only between beginResetModel() and endResetModel(), since it replaces the row list.
void ModelDatabaseDataTable::rebuildRows()
{
    rowList.clear();
    if (loaded && detailsShown) {
        // Three decoded points give the first 10 catalogue rows. With unreadable points only the
        // seven record rows remain, followed by the reason. These are copies, so marking them
        // visible leaves the catalogue alone.
        rowList = catalogue.mid(0, 7 + decodedPoints);
        if (!pointsWhy->value().isEmpty())
            rowList << ParameterRow(pointsWhy);
    }
    for (ParameterRow &row : rowList)
        row.visible = 1;
    updateVisibleRows();
    QString longest;
    for (const ParameterRow &row : qAsConst(rowList)) {
        // Length is compared in characters, not drawn width; with no rows only the padding is
        // left.
        if (row.parameter->name().size() > longest.size())
            longest = row.parameter->name();
    }
    setCellSize(longest + QStringLiteral("    "), 10, 10);
}

// Only the pick parameters are exchanged; the loaded record is not part of the settings.
void ModelDatabaseDataTable::exchangeSettings(ConfiguratorBackend *backend)
{
    backend->parameter(QStringLiteral("prPickCoeffA"), prPickCoeffA);
    backend->parameter(QStringLiteral("prPickCoeffB"), prPickCoeffB);
    backend->parameter(QStringLiteral("prPickCoeffK"), prPickCoeffK);
    backend->parameter(QStringLiteral("prPickCount"), prPickCount);
}

QVariant ModelDatabaseDataTable::data(const QModelIndex &index, int role) const
{
    const ParameterRow *row = index.isValid() ? shownRow(index.row()) : nullptr;
    if (!row || !row->parameter)
        return HParameterTableModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == 0)
            return row->parameter->name();
        if (index.column() == 1) {
            // NULL or text in a number column is no value; nor is the count of points not read.
            if (row->parameter->type() == HParameter::TypeDouble &&
                !std::isfinite(static_cast<const ParameterDouble *>(row->parameter)->value()))
                return dash();
            if (row->parameter == prPointCount && !pointsWhy->value().isEmpty())
                return dash();
            QString text = row->parameter->toString();
            // Of the rows built here only the largest deviation has a unit. A missing value has
            // already returned as a bare dash, without one.
            if (row->flags != 0)
                text += QLatin1Char(' ') + unitCaption(row->flags, QString());
            return text;
        }
        return HParameterTableModel::data(index, role);
    case Qt::BackgroundRole:
        if (row->parameter->isEditable())
            return HParameterTableModel::data(index, role);
        if (row->parameter->type() == HParameter::TypeString)
            return styleColour(&StyleSet::colorReadOnlyText, "#edf1eb");
        return styleColour(&StyleSet::colorReadOnly, "#f7f7e6");
    case Qt::UserRole:
        // Hands out the parameter itself as an untyped pointer; the model still owns it, and it
        // dies with the model.
        return QVariant::fromValue(static_cast<void *>(row->parameter));
    case Qt::UserRole + 2:
        // The parameter's plain text, without the unit or the dash that the display role puts in.
        return row->parameter->toString();
    case Qt::SizeHintRole:
        return cellSize();
    default:
        return HParameterTableModel::data(index, role);
    }
}

Qt::ItemFlags ModelDatabaseDataTable::flags(const QModelIndex &index) const
{
    const ParameterRow *row = index.isValid() ? shownRow(index.row()) : nullptr;
    if (row && index.column() == 1) {
        // Starts from Qt's plain table flags, bypassing the parent model's, and adds editing only
        // if the parameter allows it.
        const Qt::ItemFlags base = QAbstractTableModel::flags(index);
        return row->parameter->isEditable() ? base | Qt::ItemIsEditable : base;
    }
    return HParameterTableModel::flags(index);
}

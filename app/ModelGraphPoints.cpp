/*
 * Shows the samples of a GraphData as a read-only table: column 0 takes its text from the shared
 * time buffer, the other columns from the pens' value buffers, shifted by one. No sample is copied
 * here, so rowCount() and data() answer from the live buffers, and reset() has to follow a change
 * before views ask again.
 */
#include "app/ModelGraphPoints.h"

#include "app/GraphData.h"
#include "framework/GlobalTexts.h"
#include "framework/ValueText.h"

#include <cmath>

ModelGraphPoints::ModelGraphPoints(GraphData *data, QObject *parent)
    : QAbstractTableModel(parent), m_data(data)
{
}

int ModelGraphPoints::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_data->sharedX)
        return 0;
    return m_data->sharedX->count;
}

int ModelGraphPoints::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_data->pens.size() + 1;
}

QVariant ModelGraphPoints::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const int row = index.row();
    // rowCount() is 0 without a time buffer, so this check also keeps sharedX from being used
    // while null.
    if (row >= rowCount())
        return QVariant();
    if (index.column() == 0)
        return hmsText(m_data->sharedX->value(row));
    const GraphPen *pen = m_data->pen(index.column() - 1);
    // A pen may hold fewer samples than the time buffer; its cells past the end stay empty, while
    // a NaN sample shows a dash.
    if (!pen || row >= pen->yBuffer->count)
        return QVariant();
    const float y = pen->yBuffer->value(row);
    if (std::isnan(y)) {
        const GlobalTexts *texts = GlobalTexts::instance();
        return texts ? texts->strDash : QStringLiteral("-");
    }
    return double(y);
}

QVariant ModelGraphPoints::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    if (section == 0) {
        const GlobalTexts *texts = GlobalTexts::instance();
        return texts ? texts->strTime : tr("Время");
    }
    const GraphPen *pen = m_data->pen(section - 1);
    return pen ? QVariant(pen->name) : QVariant();
}

Qt::ItemFlags ModelGraphPoints::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index);
}

void ModelGraphPoints::reset()
{
    beginResetModel();
    endResetModel();
}

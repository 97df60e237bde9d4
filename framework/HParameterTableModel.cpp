/*
 * Presents a list of parameters as a flat table, reaching each one through an index of the rows
 * currently shown. Rebuilding that index also sets the row count, so it has to follow every change
 * of the row list or of a parameter's visibility. Reads go from the shown row to the parameter and
 * its text. An edit arrives only as a notice that the parameter was changed, which is passed to a
 * hook and then to the views.
 */
#include "framework/HParameterTableModel.h"

#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"

HParameterTableModel::HParameterTableModel(QObject *parent) : HAbstractTableModel(parent) {}

int HParameterTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so any valid parent has no rows.
    return parent.isValid() ? 0 : rows;
}

int HParameterTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

const ParameterRow *HParameterTableModel::shownRow(int row) const
{
    if (row < 0 || row >= visibleRows.size())
        return nullptr;
    // Checked again because rowList may have shrunk since updateVisibleRows(). The returned
    // pointer leads into rowList and must not be kept across changes to it.
    const int k = visibleRows.at(row);
    if (k < 0 || k >= rowList.size())
        return nullptr;
    return &rowList.at(k);
}

HParameter *HParameterTableModel::parameterAt(int row) const
{
    const ParameterRow *r = shownRow(row);
    return r ? r->parameter : nullptr;
}

void HParameterTableModel::updateVisibleRows()
{
    visibleRows.clear();
    for (int i = 0; i < rowList.size(); ++i) {
        const ParameterRow &r = rowList.at(i);
        // If the middle of three rows is hidden, visibleRows is 0, 2 and rows is 2, so shown row 1
        // leads to rowList entry 2. Rows without a parameter are left out.
        if (r.visible && r.parameter && r.parameter->isVisible())
            visibleRows.append(i);
    }
    rows = visibleRows.size();
}

QVariant HParameterTableModel::data(const QModelIndex &index, int role) const
{
    const ParameterRow *r = index.isValid() ? shownRow(index.row()) : nullptr;
    if (!r || !r->parameter)
        return HAbstractTableModel::data(index, role);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case 0:
            return r->parameter->name();
        case 1: {
            QString text = r->parameter->toString();
            // The unit is added for the edit role as well, so that text can be "12.5 mm" and not a
            // bare number.
            if (r->unit && !r->unit->isEmpty())
                text += QLatin1Char(' ') + *r->unit;
            return text;
        }
        // Reached only when a derived model raises columns above the default of 2.
        case 3:
            return r->marker;
        default:
            break;
        }
    } else if (role == ParameterRole) {
        // Stored as void *, so readers must ask for void * and cast back to HParameter *, as
        // setData() does.
        return QVariant::fromValue(static_cast<void *>(r->parameter));
    }
    return HAbstractTableModel::data(index, role);
}

QVariant HParameterTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        if (orientation == Qt::Vertical)
            return QString::number(section + 1);
        GlobalTexts *texts = GlobalTexts::instance();
        // Without the shared texts, horizontal titles fall through to the base answer.
        if (texts) {
            switch (section) {
            case 0:
                return texts->strHeaderName;
            case 1:
                return texts->strHeaderValue;
            case 2:
                return texts->strHeaderAction;
            case 3:
                return texts->strHeaderTemplateMark;
            default:
                break;
            }
        }
    }
    return HAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags HParameterTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 1)
        f |= Qt::ItemIsEditable;
    return f;
}

bool HParameterTableModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    // The passed value is ignored: the new value is expected to be in the parameter already.
    if (role != EditedRole || !index.isValid() || index.column() != 1)
        return false;
    // The parameter the cell's editor edits, however the model keeps its rows.
    auto *p = static_cast<HParameter *>(data(index, ParameterRole).value<void *>());
    if (!p)
        return false;
    // The hook runs before the signal, so views redraw with whatever it changed; the whole row is
    // announced because other cells may depend on the value.
    parameterEdited(p);
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    return true;
}

void HParameterTableModel::parameterEdited(HParameter *) {}

QString HParameterTableModel::configName() const
{
    return QString();
}

void HParameterTableModel::exchangeSettings(ConfiguratorBackend *) {}

// Empty bodies let a derived model override only the hooks it needs.
void HParameterTableModel::settingsTaken() {}

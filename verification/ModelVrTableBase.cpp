/*
 * Shows parameters as an editable table in which a derived model supplies the entries and this
 * class maps visible rows to them. m_rows holds the entry numbers on display, and reading, flags
 * and editing go through shownEntry() to find the parameter behind a row. An accepted edit is
 * converted by setParameterText() and then handed to the derived model's applyEdit(), which may
 * change the row list. exchangeParameter() uses the same conversion for stored settings, but
 * reports a bad value to the backend and keeps the parameter as it was.
 */
#include "verification/ModelVrTableBase.h"

#include "framework/ConfiguratorBackend.h"
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/HParameter.h"
#include "framework/StyleSet.h"
#include "framework/TypedNumber.h"

#include <cmath>

ModelVrTableBase::ModelVrTableBase(QObject *parent) : HParameterTableModel(parent)
{
    // Column 0 is the name, 1 the value and 3 the marker. Column 2 gets no text from this class.
    columns = 4;
}

int ModelVrTableBase::shownEntry(int row) const
{
    // With m_rows {0, 2, 5}, row 1 gives entry 2 and row 3 gives -1. Callers treat -1 as no entry.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : -1;
}

void ModelVrTableBase::showEntries(const QList<int> &entries, bool always)
{
    // A reset makes views drop their selection and open editors, so an unchanged list skips it.
    // Pass always when the entries behind the same numbers have changed.
    if (!always && entries == m_rows)
        return;
    beginResetModel();
    m_rows = entries;
    // The row count must change together with m_rows inside the reset, or a view could ask for
    // rows that are not there.
    rows = m_rows.size();
    endResetModel();
}

QVariant ModelVrTableBase::data(const QModelIndex &index, int role) const
{
    const int entry = index.isValid() ? shownEntry(index.row()) : -1;
    if (entry < 0)
        return HAbstractTableModel::data(index, role);
    HParameter *p = entryParameter(entry);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case 0:
            return p->name();
        case 1:
            return entryValueText(entry);
        case 3:
            return entryMarker(entry);
        default:
            return QVariant();
        }
    case Qt::BackgroundRole:
        if (!p->isEditable())
            if (StyleSet *style = StyleSet::instance())
                return style->colorReadOnlyText;
        return HAbstractTableModel::data(index, role);
    case ParameterRole:
        // Handed out as void *, so the receiver must cast it back to HParameter *. It gains no
        // ownership.
        return QVariant::fromValue(static_cast<void *>(p));
    default:
        return HAbstractTableModel::data(index, role);
    }
}

Qt::ItemFlags ModelVrTableBase::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int entry = index.isValid() && index.column() == 1 ? shownEntry(index.row()) : -1;
    if (entry >= 0 && entryParameter(entry)->isEditable())
        f |= Qt::ItemIsEditable;
    return f;
}

bool ModelVrTableBase::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int entry =
        role == Qt::EditRole && index.isValid() && index.column() == 1 ? shownEntry(index.row()) : -1;
    if (entry < 0)
        return false;
    HParameter *p = entryParameter(entry);
    if (!p->isEditable() || !setParameterText(p, value.toString()))
        return false;
    // May rebuild the rows, so the entry number found above must not be used after this call.
    applyEdit();
    // A changed row list has reset the model already.
    if (index.row() < m_rows.size())
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columns - 1));
    return true;
}

bool ModelVrTableBase::setParameterText(HParameter *parameter, const QString &text)
{
    if (!parameter)
        return false;
    bool ok = false;
    switch (parameter->type()) {
    // The one reading of a typed number every editor shares.
    case HParameter::TypeDouble: {
        const TypedNumber n = TypedNumber::read(text);
        if (!n.kept())
            return false;
        static_cast<ParameterDouble *>(parameter)->setValue(n.value);
        return true;
    }
    case HParameter::TypeInt: {
        // A whole number has no separator: "4.0" is refused as "4,5" is.
        const TypedNumber n = TypedNumber::read(text);
        // The bound is checked before the cast, because converting a double outside the range of
        // int is undefined. It is symmetric, so -2147483648 is refused too.
        if (!n.whole() || std::fabs(n.value) > 2147483647.0)
            return false;
        static_cast<ParameterInt *>(parameter)->setValue(int(n.value));
        return true;
    }
    case HParameter::TypeEnum: {
        auto *e = static_cast<ParameterEnum *>(parameter);
        const int code = text.trimmed().toInt(&ok);
        // A number from 0 to 255 is taken as a code without looking it up in the item list. Other
        // text, such as "300", must equal an item's text exactly, blanks included.
        if (ok && code >= 0 && code <= 255) {
            e->setValue(uchar(code));
            return true;
        }
        // The item's text selects it too.
        for (const EnumItem &item : e->itemList())
            if (item.text == text) {
                e->setValue(item.code);
                return true;
            }
        return false;
    }
    case HParameter::TypeString:
    case HParameter::TypeStringEnum:
        static_cast<ParameterString *>(parameter)->setString(text);
        return true;
    case HParameter::TypePath:
        static_cast<ParameterPath *>(parameter)->setPath(text);
        return true;
    default:
        return false;
    }
}

void ModelVrTableBase::exchangeParameter(ConfiguratorBackend *backend, const QString &key,
                                         HParameter *parameter)
{
    const uchar type = parameter->type();
    if (backend->writing ||
        (type != HParameter::TypeDouble && type != HParameter::TypeInt && type != HParameter::TypeEnum)) {
        backend->parameter(key, parameter);
        return;
    }
    // A marker that tells a missing key from a stored empty text: if it comes back unchanged,
    // nothing was stored and the parameter keeps its value.
    const QString missing = QStringLiteral("\x01");
    QString text = missing;
    backend->value(key, text);
    if (text == missing)
        return;
    // A stored number that does not read, or lies beyond the row's limits, is
    // named to the store and not taken, never clamped.
    const TypedNumber n = TypedNumber::read(text);
    bool beyond = false;
    QString why = ConfiguratorBackendDirect::numberProblem(
        parameter, type == HParameter::TypeInt ? n.whole() : n.kept(), n.value, &beyond);
    // The parameter is touched only when numberProblem() found nothing. An enum text can still
    // fail here, because setParameterText() wants a whole code or an item's text.
    if (why.isEmpty() && !setParameterText(parameter, text))
        why = tr("не код значения");
    if (!why.isEmpty())
        backend->noteUnread(key, text, why, beyond);
}

// Checks a text without changing the parameter; an empty answer means no problem. For an enum it
// is stricter than setParameterText(): only a code from 0 to 255 will do, not an item's text.
QString ModelVrTableBase::storedTextProblem(const HParameter *parameter, const QString &text)
{
    switch (parameter->type()) {
    case HParameter::TypeDouble:
        return TypedNumber::read(text).kept() ? QString() : tr("не число");
    case HParameter::TypeInt: {
        const TypedNumber n = TypedNumber::read(text);
        return n.whole() && std::fabs(n.value) <= 2147483647.0 ? QString() : tr("не целое число");
    }
    case HParameter::TypeEnum: {
        bool ok = false;
        const int code = text.trimmed().toInt(&ok);
        return ok && code >= 0 && code <= 255 ? QString() : tr("не код значения");
    }
    case HParameter::TypeString:
    case HParameter::TypeStringEnum: {
        const int most = static_cast<const ParameterString *>(parameter)->maxLength();
        return text.size() > most ? tr("длиннее %1 знаков").arg(most) : QString();
    }
    default:
        return QString();
    }
}

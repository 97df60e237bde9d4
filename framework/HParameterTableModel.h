#pragma once

#include "framework/HAbstractTableModel.h"

#include <QList>
#include <QString>

class ConfiguratorBackend;
class HParameter;

// One row of a parameter table: the parameter (not owned), its settings key,
// its template marker and an optional unit text kept by address.
struct ParameterRow {
    ParameterRow() = default;
    ParameterRow(HParameter *parameter, const QString &key = QString(), const QString &marker = QString(),
                 const QString *unit = nullptr)
        : parameter(parameter), key(key), marker(marker), unit(unit)
    {
    }

    uchar visible = 1;
    uchar flags = 0;
    HParameter *parameter = nullptr;
    QString key;
    QString marker;
    const QString *unit = nullptr;
};

// Two-column table of parameters (name, value) with an editable value column.
// A derived model either answers data() itself, or fills rowList, calls
// updateVisibleRows() and lets the base answer from the shown rows.
class HParameterTableModel : public HAbstractTableModel {
    Q_OBJECT
public:
    explicit HParameterTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // From the shown rows: column 0 the name, column 1 the text (and a blank
    // and the unit when the row has one), column 3 the marker; ParameterRole
    // the parameter. Invalid for anything else.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Horizontal 0..3 "Название", "Значение", "Действие", "Метка шаблона";
    // vertical section + 1; else the base answer.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Those of QAbstractTableModel, plus Qt::ItemIsEditable in column 1.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // EditedRole on a value cell: parameterEdited() for its parameter, the cell
    // shown again. Nothing else is set through the model.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Name proposed for a saved named set; empty in the base.
    virtual QString configName() const;
    // Hands each stored parameter to the store, inside an open group; nothing in the base.
    virtual void exchangeSettings(ConfiguratorBackend *backend);
    // A saved set was read into the table whole (a set refused is put back as
    // it was and does not come here); nothing in the base.
    virtual void settingsTaken();

    // The parameter of shown row `row`, null outside.
    HParameter *parameterAt(int row) const;

protected:
    // The user applied a value to p in the table, whether or not it differs
    // from the value before; nothing in the base.
    virtual void parameterEdited(HParameter *p);

    // Shown rows := rows whose visible flag is set and whose parameter is
    // visible; rows := their count. Callers wrap it in a model reset.
    void updateVisibleRows();
    const ParameterRow *shownRow(int row) const;

    int columns = 2;
    int rows = 0;
    QList<ParameterRow> rowList;
    QList<int> visibleRows; // positions in rowList
};

#pragma once

#include "framework/HParameterTableModel.h"

#include <QList>
#include <QString>

class ConfiguratorBackend;
class HParameter;

// What the verification setup and device tables share: the shown rows are positions in the
// derived model's entry list, and each entry gives the row's parameter, value text and marker.
class ModelVrTableBase : public HParameterTableModel {
    Q_OBJECT
public:
    explicit ModelVrTableBase(QObject *parent = nullptr);

    // DisplayRole and EditRole: column 0 the name, column 1 the value text, column 3 the marker.
    // BackgroundRole: the style's background 1 for a read-only row. ParameterRole: the parameter.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Column 1 of an editable row is editable.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Column 1 takes a typed text, refused when it does not fit the parameter; an accepted one is
    // applied by the derived model.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Writes a number typed into a numeric row; refused (false, value kept) when the text is no
    // number. Other rows take the text through their own setter.
    static bool setParameterText(HParameter *parameter, const QString &text);
    // Reads or writes one parameter; a stored number that does not parse or lies beyond the
    // row's limits leaves it as it is and is named to the store (noteUnread).
    static void exchangeParameter(ConfiguratorBackend *backend, const QString &key, HParameter *parameter);
    // Why a stored text is no value of the parameter's kind, whatever its limits (a number that
    // does not read, a code beyond a byte, a text too long); empty when it is one.
    static QString storedTextProblem(const HParameter *parameter, const QString &text);

protected:
    virtual HParameter *entryParameter(int entry) const = 0;
    virtual QString entryValueText(int entry) const = 0;
    virtual QString entryMarker(int entry) const = 0;
    // An edit of a shown row was accepted.
    virtual void applyEdit() = 0;

    // The entry of shown row `row`, or -1.
    int shownEntry(int row) const;
    // Shows these entries, inside a model reset; unless `always`, only when they differ.
    void showEntries(const QList<int> &entries, bool always);

private:
    QList<int> m_rows; // positions in the entry list
};

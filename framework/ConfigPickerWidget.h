#pragma once

#include "framework/HParameter.h"

#include <QList>
#include <QWidget>

class ConfiguratorBackendDirect;
class HButton;
class HParameterTableModel;
class PrField;

// Named sets of the settings shown in one parameter table: pick a saved set to
// load it, save the table under a name, delete a saved set. Each set is an INI
// file (group "SETTINGS") in the configuration folder's
// "ConfigSelect/<folder>/", written and read through the table's
// exchangeSettings hook.
class ConfigPickerWidget : public QWidget {
    Q_OBJECT

public:
    ConfigPickerWidget(const QString &folder, HParameterTableModel *target, QWidget *parent);
    ~ConfigPickerWidget() override;

    void setTitle(const QString &title);
    const QString &title() const { return m_title; }
    // Selects "no saved set" (the table no longer equals a saved set).
    void resetSelection();

    void refreshList();
    // Loads the set whole, or refuses it whole with a message (the table keeps
    // its values, a copy of the file is kept): true when it was taken.
    bool loadConfig(const QString &name);
    // Writes the table into the set's file with the store's safe replacement;
    // on failure the old file stays, a message is shown and false returned. A
    // set refused whose copy could not be made is not written over.
    bool saveConfig(const QString &name);
    bool deleteConfig(const QString &name);

    // The folder of this picker's sets (ending with "/").
    QString setFolder() const;
    QString setFilePath(const QString &name) const;
    // Texts of the list (item 0 is the empty "no saved set" entry).
    QStringList names() const;
    // Code of the selected entry; 0 when no saved set is selected.
    uchar selectedCode() const;
    QString selectedName() const;
    PrField *field() const { return m_field; }
    HButton *addButton() const { return m_addButton; }
    HButton *deleteButton() const { return m_deleteButton; }

public slots:
    void onButtonPressed();
    void onFieldChanged();

signals:
    void signalChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addSet();
    void deleteSelected();

    QString m_folder;
    QString m_title;
    int m_headerHeight;
    QList<EnumItem> m_names;
    ParameterEnum *m_selection = nullptr;
    PrField *m_field = nullptr;
    HParameterTableModel *m_target;
    ConfiguratorBackendDirect *m_store = nullptr;
    HButton *m_addButton = nullptr;
    HButton *m_deleteButton = nullptr;
};

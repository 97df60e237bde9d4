#pragma once

#include "verification/ModelVrTableBase.h"

#include <QList>
#include <QString>
#include <QStringList>

class ConfiguratorBackend;
class HParameter;
class ParameterDouble;
class ParameterEnum;
class ParameterPath;
class ParameterString;
class UndefConfig;

// One row of the verification setup table.
struct VrConfigEntry {
    bool visible = true;
    bool transient = false;          // the value is never saved
    HParameter *parameter = nullptr; // owned by the model
    HParameter *group = nullptr;     // header above the row; a header points to itself
    QString key;                     // settings key; empty for read-only rows
    QString marker;                  // template marker; empty for read-only rows
    const QString *unit = nullptr;   // unit drawn after the value, or null
};

// The process-wide verification setup: kind, sources, margin, conditions, protocol header and
// the uncertainty model. Rows exist only while the device model is running.
class ModelVrConfig : public ModelVrTableBase {
    Q_OBJECT
public:
    explicit ModelVrConfig(QObject *parent = nullptr);
    ~ModelVrConfig() override;

    // Creates the single instance once (no-op when it exists).
    static void create(QObject *parent);
    static ModelVrConfig *instance();

    // The shared answers; SizeHintRole of column 1 at least the width of the longest kind.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QString configName() const override;
    void exchangeSettings(ConfiguratorBackend *backend) override;
    // "conf.ini" only: the template-marker view flag, then exchangeSettings().
    void exchangeConf(ConfiguratorBackend *backend);

    // "Все параметры" followed by the group names.
    QStringList filterItems() const;
    void setFilter(const QString &text);
    QString filterText() const { return m_filter; }

    void rebuildRows();
    void applySetup();
    // True when the error model's modes changed.
    bool applyErrorMode();
    bool checkErrorMode();

    VrConfigEntry *findEntry(HParameter *parameter);
    const QList<VrConfigEntry> &entries() const { return m_entries; }
    const QList<HParameter *> &groups() const { return m_groups; }

    // Expanded uncertainty of one point; the budget text goes to text.
    double pointUncertainty(double ref, double sig, double msdRef, double msdSig, QString &text);

    UndefConfig *errorModel() const { return m_undef; }

    // View flags of the menu "Вид" -> "Поверка"; each change emits signalViewChanged().
    bool showTemplateMarkers() const { return m_showTemplateMarkers; }
    bool showSdFields() const { return m_showSdFields; }
    bool showUncertaintyField() const { return m_showUncertaintyField; }
    void setShowTemplateMarkers(bool on);
    void setShowSdFields(bool on);
    void setShowUncertaintyField(bool on);

    ParameterEnum *prVrType;
    ParameterEnum *prMeasureMode;
    ParameterString *prEmulation; // "Воспроизведение", read-only
    ParameterEnum *prEtalonMode;
    ParameterDouble *prCoeffReserve;
    ParameterString *grConditions;
    ParameterString *prConTemperature;
    ParameterString *prConHumidity;
    ParameterString *prConPressure;
    ParameterString *grProtocol;
    ParameterEnum *prProtocolType;
    ParameterEnum *prProtocolVrType;
    ParameterEnum *prProtocolSelect;
    ParameterPath *prProtocolTemplate;
    ParameterString *prProtocolNumber;
    ParameterString *prProtocolDate;
    ParameterString *grAddition;
    ParameterString *prAdditionVerifPos;
    ParameterString *prAdditionChefPos;
    ParameterString *prProtocolVerif;
    ParameterString *prAdditionChef;
    ParameterString *prAdditionCrtNum;
    ParameterString *prAdditionOrg;
    ParameterString *prAdditionAddress;
    ParameterString *prAdditionEtAuxList;
    ParameterString *prAdditionDoc;
    ParameterString *grUncertainty;
    ParameterEnum *prUncModeEtal;
    ParameterDouble *prUncValueEtal;
    ParameterEnum *prUncModeDevice;
    ParameterDouble *prUncValueDevice;

signals:
    void signalViewChanged();

protected:
    HParameter *entryParameter(int entry) const override { return m_entries.at(entry).parameter; }
    QString entryValueText(int entry) const override;
    QString entryMarker(int entry) const override { return m_entries.at(entry).marker; }
    void applyEdit() override { applySetup(); }

private:
    void addEntry(HParameter *p, const QString &key, const QString &marker, bool transient = false,
                  const QString *unit = nullptr);
    void setEntryVisible(HParameter *p, bool visible);

    UndefConfig *m_undef = nullptr;
    QList<HParameter *> m_owned;
    QList<VrConfigEntry> m_entries;
    QList<HParameter *> m_groups;
    HParameter *m_currentGroup = nullptr;
    QString m_filter;
    int m_minValueWidth = 0;
    bool m_showTemplateMarkers = false;
    bool m_showSdFields = true;
    bool m_showUncertaintyField = true;
    QString m_unitTemperature;
    QString m_unitHumidity;
    QString m_unitPressure;
};

#pragma once

#include "framework/HParameterTableModel.h"

#include <QList>
#include <memory>
#include <vector>

class ConfiguratorBackend;
class HParameter;
class ParameterDouble;
class ParameterEnum;
class ParameterInt;
class ParameterString;
struct EnumItem;

// The setup of a graduation run as a name/value table: how the live table
// shows its values, the temperature reference (the reference thermometer on
// the main channel or values typed in), the reference thermometer's Rtt and
// deviation coefficients, and the graduation points. Saved in "conf.ini"
// group "SPEC". One instance of the GUI thread, with the graduation option.
class ModelGrConfig : public HParameterTableModel {
    Q_OBJECT
public:
    static void create(QObject *parent);
    // Null without the graduation option.
    static ModelGrConfig *instance();

    explicit ModelGrConfig(QObject *parent = nullptr);
    ~ModelGrConfig() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void exchangeSettings(ConfiguratorBackend *backend) override;

    void rebuildRows();
    // Locks the reference data and the points while a run is in progress; the
    // caller rebuilds the rows afterwards.
    void setRunning(bool on);
    bool isRunning() const { return m_running; }
    void setChanged(bool on);
    bool isChanged() const { return m_changed; }

    bool isDeviationMode() const;
    bool isManualReference() const;
    bool isCorrectedOutput() const;
    int pointCount() const;
    double pointTemperature(int i) const;

    // Puts the main channel into the reference-thermometer configuration with
    // this setup's Rtt and coefficients and the auxiliary channel into the
    // 1-Wire configuration, into the channel models and their register image.
    // GUI thread (the driver hands it over).
    void configureChannel();

    ParameterEnum *displayMode = nullptr;
    ParameterEnum *etalonType = nullptr;
    ParameterDouble *etalonR0 = nullptr;
    ParameterDouble *etalonA = nullptr;
    ParameterDouble *etalonB = nullptr;
    ParameterDouble *etalonC = nullptr;
    ParameterInt *pointsCount = nullptr;
    ParameterString *headerCoefficients = nullptr;
    ParameterString *formulaPositive = nullptr;
    ParameterString *formulaNegative = nullptr;
    ParameterString *headerPoints = nullptr;
    ParameterString *writeRequest = nullptr;
    QList<ParameterDouble *> points;
    ParameterEnum *dataOutput = nullptr;

private:
    struct SetupRow {
        HParameter *parameter;
        uchar kind; // 255 a plain row, 2 a button row
        uchar unit; // 4 "°C", 8 none
    };
    const SetupRow *rowOf(const HParameter *p) const;

    bool m_running = false;
    bool m_changed = false;
    std::vector<SetupRow> m_allRows;
    QList<const SetupRow *> m_rows;
    QList<EnumItem> *m_displayModeItems;
    QList<EnumItem> *m_etalonTypeItems;
    QList<EnumItem> *m_outputItems;
    std::vector<std::unique_ptr<HParameter>> m_owned;
};

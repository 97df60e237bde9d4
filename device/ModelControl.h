#pragma once

#include "device/HeldValues.h"
#include "framework/HParameterTableModel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class DeviceNavu;
class HParameter;
class ModbusHandler;
class RegisterBlock;
class SettingsChAux;
class SettingsChPrime;
struct ThermocoupleTableImage;

// One row of the channel control model: the parameter shown, the settings key
// it is saved under (empty: not saved) and the copies between the parameter
// and its holding registers in the register image.
struct ControlRow {
    QString key;
    HParameter *parameter = nullptr; // not owned
    std::function<void()> load;
    std::function<void()> store;
    qint8 buttonKey = -1; // -1 plain, -2 highlighted, 0.. a button cell
    uchar unit = 8;       // unit code shown after the value; 8 none
    int address = -1;     // first holding register; -1 none
    int count = 0;
};

// The configuration of the calibrator's two measuring channels as a table of
// name and value rows, each bound to its holding registers.
class ModelControl : public HParameterTableModel {
    Q_OBJECT
public:
    ModelControl(DeviceNavu *device, QObject *parent = nullptr);
    ~ModelControl() override;

    // The process-wide model; create() does nothing once it exists.
    static void create(DeviceNavu *device, QObject *parent = nullptr);
    static ModelControl *instance();

    // Registers the driver's hooks: the counter state, and the copy of the
    // channel settings its worker reads (handed over whenever this model loads,
    // stores or rebuilds, and at each request). The driver's user thermocouple
    // table read reaches applyThermocoupleTable, queued.
    void attachDriver(ModbusHandler *driver);
    // Hands the present channel settings to the attached driver.
    void publishSettings();
    // Takes the user thermocouple table read from the calibrator into the
    // shared table; a private model leaves it alone.
    void applyThermocoupleTable(const ThermocoupleTableImage &table);

    SettingsChPrime *chPrime() const { return m_chPrime; }
    SettingsChAux *chAux() const { return m_chAux; }
    DeviceNavu *device() const { return m_device; }

    // Image -> parameters (model reset) and parameters -> image, in row order.
    void loadAll();
    void storeAll();
    void storeEmulValue();
    void storeConfigMode();
    // Recomputes the shown rows, the automatic settings and the cell size.
    void rebuildRows();

    // A row whose read value was clamped into its limits shows what the
    // calibrator holds and writes nothing until the value is chosen: edited in
    // the table, read from a saved set, or given by a procedure (choose).
    void choose(HParameter *p);

    const ControlRow *rowOf(HParameter *p) const;
    // Names of the shown rows bound to holding registers first..first+count-1.
    QStringList namesOfRegisters(int first, int count) const;
    // What a failed write of the driver's stopped at, for the lines after its message's head:
    // the command not confirmed, or the registers not taken named by the process-wide model's rows.
    // `names`, when given, name the registers not taken instead.
    static QString stoppedWriteText(const ModbusHandler *driver, const QStringList &names = QStringList());
    // The configuration shown again as the calibrator was last known to hold it, after its
    // write was not taken.
    void restoreConfigMode();
    // Parameters of the export sets that are shown now, in display order.
    QList<HParameter *> parameterSet1() const;
    QList<HParameter *> parameterSet2() const;
    QList<HParameter *> parameterSetCommon() const;
    // The same sets whole, shown or not, in creation order.
    const QList<HParameter *> &allOfSet1() const { return m_exportSet1; }
    const QList<HParameter *> &allOfSet2() const { return m_exportSet2; }
    const QList<HParameter *> &allOfSetCommon() const { return m_exportSetCommon; }

    // Every row in creation order, and the rows shown in display order.
    const QList<ControlRow> &allRows() const { return m_rows; }

    // True for the process-wide model (or while there is none): the model that
    // loads the shared thermometer and thermocouple data.
    bool sharesProcessData() const;
    QList<const ControlRow *> shownRows() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QString configName() const override;
    void exchangeSettings(ConfiguratorBackend *backend) override;
    void settingsTaken() override;

public slots:
    // True when the write went to the driver.
    bool onConfigModeChanged();

protected:
    void parameterEdited(HParameter *p) override;

private:
    void addRegisterRow(int address, int count, HParameter *p, qint8 buttonKey, const QString &key);
    void addComputedRow(HParameter *p, qint8 buttonKey, std::function<void()> load);
    void addPlainRow(HParameter *p);
    void addKeyedRow(HParameter *p, const QString &key);
    void appendRow(const ControlRow &row, HParameter *p);
    void createRows();
    void createTcExpRows();
    void setRowUnit(HParameter *p, uchar unit);
    void loadIntervalTextAux();
    void loadIntervalTextPrime();
    QList<HParameter *> shownFrom(const QList<HParameter *> &set) const;

    QList<ControlRow> m_rows;
    QList<int> m_visibleRows; // positions in m_rows
    QList<HParameter *> m_exportSet1;
    QList<HParameter *> m_exportSet2;
    QList<HParameter *> m_exportSetCommon;
    SettingsChPrime *m_chPrime = nullptr;
    SettingsChAux *m_chAux = nullptr;
    DeviceNavu *m_device = nullptr;

    // Construction state.
    RegisterBlock *m_block = nullptr;
    int m_mark = 0;
    // Rows bound to the process-wide thermometer and thermocouple data.
    QList<int> m_sharedRows;
    QPointer<ModbusHandler> m_driver;
    HeldValues m_held;
    // H80 as it was before the last configuration change went out; -1 none.
    int m_configModeHeld = -1;
};

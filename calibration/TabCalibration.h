#pragma once

#include "framework/Tab.h"

#include <functional>

class DeviceNavu;
class FlukeHandler;
class ModbusHandler;
class HButton;
class HTabWidget;
class HTableView;
class PrField;
class TabCalibAuto;
class TabCalibDatabase;
class TabCalibProtocol;

// The calibration page "Градуировка НАВУ": one button bar over the manual,
// automatic, records and protocol sub-pages, the one automatic calibration
// controller, and the switch between idle and the calibrator's calibration
// mode as the status reads report it.
class TabCalibration : public Tab {
    Q_OBJECT

public:
    explicit TabCalibration(QWidget *parent);

    // Registers the page, the calibration models and the close hook with the
    // main window; the program calls it before it builds the window.
    static void registerInMainWindow();

    // The calibrator driver and register image the page and its controller
    // use: the process-wide ones unless set.
    void setDriver(ModbusHandler *driver, DeviceNavu *device);

    void updateView() override;
    void setCalibrationMode(bool on);
    // At program close: "grad.ini" and "protocol.ini" when changed.
    void saveSettings();
    // At program close: stops a running procedure and waits for its end, at
    // most waitMs; false when it had to give up.
    bool finishProcedure(int waitMs);
    // Makes the sub-page with that id current; false when there is none.
    bool showSubTab(uchar id);

    bool isCalibrationMode() const { return calibrationMode; }
    FlukeHandler *handler() const { return flukeHandler; }
    TabCalibAuto *autoPage() const { return autoTab; }
    HTabWidget *subTabs() const { return subPages; }
    HTableView *table() const { return manualTable; }
    HButton *barButton(int position) const;
    PrField *modeEditor() const { return modeField; }
    PrField *signalTypeEditor() const { return signalTypeField; }

    // How long closing waits for a running procedure, then for the calibrator's calibration
    // mode to be put back.
    static constexpr int CloseWaitMs = 30000;
    static constexpr int ModeReturnWaitMs = 15000;

public slots:
    void onButtonPressed();
    void onActionFinished(int act, int result);
    void onItemPrimeChange();
    void onTableButtonPressed(qint8 key);
    void onTableItemChange();
    void onTabIndexChanged(int index);

private:
    void request(int action);
    // Stores what a request sends into the register image as the driver takes the request, idle:
    // a read still under way (a procedure's, which runs with the window unlocked) would land
    // after the store, and the write would send back what the calibrator held.
    void storeAndRequest(int action, const std::function<void()> &store);
    bool valuesAreNumbers();
    // True, and said, while a procedure runs: `what` names what was not sent.
    bool refusedDuringRun(const QString &what);
    void writeEdited();
    void reloadTable();

    ModbusHandler *m_driver = nullptr;
    DeviceNavu *m_device = nullptr;
    FlukeHandler *flukeHandler = nullptr;
    HTabWidget *subPages = nullptr;
    TabCalibAuto *autoTab = nullptr;
    TabCalibDatabase *databaseTab = nullptr;
    TabCalibProtocol *protocolTab = nullptr;
    HTableView *manualTable = nullptr;
    HButton *startStopButton = nullptr;
    HButton *readButton = nullptr;
    HButton *writeButton = nullptr;
    HButton *saveButton = nullptr;
    HButton *loadButton = nullptr;
    HButton *saveResultsButton = nullptr;
    HButton *refreshButton = nullptr;
    HButton *deleteButton = nullptr;
    HButton *loadFromDatabaseButton = nullptr;
    HButton *makeProtocolButton = nullptr;
    PrField *modeField = nullptr;
    PrField *signalTypeField = nullptr;
    bool calibrationMode = false;
    bool readRequested = false;
    // The page asked for the selective write now under way.
    bool writeRequested = false;
    // A request waits for the driver to store what it sends.
    bool storing = false;
    // Set by the close: what its steps could not do is said by its one message.
    bool closing = false;
};

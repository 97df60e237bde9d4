#pragma once

#include "framework/Tab.h"

#include <QItemSelection>

class DatabaseHandler;
class HHeaderViewCheck;
class HTableView;
class ModelDatabaseTableCurrent;
class PrField;
class QCheckBox;
class QComboBox;

// "База данных": the graduated sensors of the records, narrowed by a filter,
// the graduation times of the chosen serial, the chosen record, the newest
// records of the ticked serials with their spread, and the sensor pick.
class TabGrDatabase : public Tab {
    Q_OBJECT

public:
    explicit TabGrDatabase(QWidget *parent);
    ~TabGrDatabase() override;

    void refresh();
    void deleteRecords();
    void pick();
    void refreshChecks();
    void updateView() override;

    DatabaseHandler *handler() const { return worker; }
    HTableView *serialView() const { return serialTable; }
    HTableView *detailsView() const { return detailsTable; }
    HHeaderViewCheck *header() const { return checkHeader; }
    QComboBox *filterEdit() const { return filterBox; }
    QCheckBox *detailsCheck() const { return detailsBox; }
    PrField *dateEdit() const { return dateField; }
    HTableView *currentRecordView() const { return currentView; }
    HTableView *selectedRecordsView() const { return selectedView; }
    HTableView *spreadRecordsView() const { return spreadView; }
    ModelDatabaseTableCurrent *selectedRecords() const { return selectedTable; }
    ModelDatabaseTableCurrent *spreadRecords() const { return spreadTable; }
    ModelDatabaseTableCurrent *currentRecord() const { return currentTable; }

public slots:
    void onSerailCahnged(const QItemSelection &selection);
    void onDataTimeEdit();
    void onFilterChanged();
    void onDataLoadFinish();
    void onCheckStateChanged();
    void onReadListModel();
    void onAttitionCheckChanged(int state);
    void onDbActionResult(uchar key, uchar result);
    void onChannelHeaderCheck(int index, bool state);
    void onHandlerRowSelect(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readEmptySerialDates();
    // The chosen date's record into the record view and the curve table.
    void loadChosenRecord();
    // After the list was read again: the chosen serial's dates and record,
    // or none when the list no longer holds it.
    void followSerial();

    HTableView *serialTable = nullptr;
    HTableView *detailsTable = nullptr;
    HHeaderViewCheck *checkHeader = nullptr;
    PrField *dateField = nullptr;
    QComboBox *filterBox = nullptr;
    QString lastFilterText;
    QCheckBox *detailsBox = nullptr;
    QWidget *rightPanel = nullptr;
    HTableView *currentView = nullptr;
    HTableView *selectedView = nullptr;
    HTableView *spreadView = nullptr;
    HTableView *deviationView = nullptr;
    ModelDatabaseTableCurrent *currentTable = nullptr;
    ModelDatabaseTableCurrent *selectedTable = nullptr;
    ModelDatabaseTableCurrent *spreadTable = nullptr;
    ModelDatabaseTableCurrent *deviationTable = nullptr;
    DatabaseHandler *worker = nullptr;
};

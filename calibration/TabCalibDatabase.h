#pragma once

#include "framework/OncePerPass.h"
#include "framework/Tab.h"

#include <QItemSelection>

class DatabaseCalibHandler;
class HTableView;
class ModelDatabaseCalibDataTable;
class ModelDatabaseCalibList;
class PrField;
class QComboBox;

// The page "База данных НАВУ": the serials that have calibration records (with a
// filter), the record dates of the chosen serial and the records of the chosen date.
// The calibration page's buttons "Обновить" and "Удалить" call readDatabase and
// deleteRecords.
class TabCalibDatabase : public Tab {
    Q_OBJECT
public:
    explicit TabCalibDatabase(QWidget *parent);
    ~TabCalibDatabase() override;

    void updateView() override;

    HTableView *serialView() const { return m_serialView; }
    HTableView *dataView() const { return m_dataView; }
    PrField *dateField() const { return m_dateField; }
    QComboBox *filterBox() const { return m_filterBox; }
    DatabaseCalibHandler *handler() const { return m_handler; }

public slots:
    void readDatabase();
    void deleteRecords();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void onSerailCahnged(QItemSelection selection);
    void onDataTimeEdit();
    void onFilterChanged();
    void onDataLoadFinish();
    void onReadListModel();
    void onHandlerRowSelect(int row);

private:
    void selectNoSerial();
    bool selectChosenSerial(const QString &chosen);
    // The dates of that serial and the records of its newest date.
    void showSerial(const QString &text);

    HTableView *m_serialView = nullptr;
    HTableView *m_dataView = nullptr;
    PrField *m_dateField = nullptr;
    QComboBox *m_filterBox = nullptr;
    QWidget *m_rightPanel = nullptr;
    DatabaseCalibHandler *m_handler = nullptr;
    ModelDatabaseCalibList *m_list = nullptr;
    ModelDatabaseCalibDataTable *m_table = nullptr;
    OncePerPass m_filterPass;
    QString m_filterAsked; // the filter text last applied
};

#pragma once

#include "framework/Tab.h"

class HHeaderViewCheck;
class HSplitter;
class HTablePressItem;
class HTableView;
class QVBoxLayout;

// "Измерение": the graduation setup beside the live graduation table and the
// trend graph, which follows the ticked rows.
class TabGrMeasure : public Tab {
    Q_OBJECT

public:
    explicit TabGrMeasure(QWidget *parent);

    void setLiveEnabled(bool on);
    void tickAll();
    void refreshChecks();
    void fitColumns();
    void updateView() override;

    HTableView *liveTable() const { return displayTable; }
    // Asks whether the taken point (from 0) is to be measured again.
    static bool askRetake(int point);
    HTableView *configTable() const { return setupTable; }
    HHeaderViewCheck *header() const { return checkHeader; }
    QWidget *livePanel() const { return rightPanel; }

signals:
    void signalChanged(bool state);

public slots:
    void onControllChanged();
    void onChannelHeaderCheck(int index, bool state);
    void onChannelHeaderClick(int index);
    void onCheckStateUpdate();
    void onSplitterMove(int pos, int index);
    void onTableEditRequest(int row, int column);
    void onTableButtonPressed(qint8 key);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Sizes the setup's columns so that its names and values show whole.
    void fitSetupTable();
    // The widths the live table's columns need to show their texts whole: the
    // names' column and the table as a whole.
    int nameColumnWidth() const;
    int liveTableWidth() const;
    HTableView *displayTable = nullptr;
    HTableView *setupTable = nullptr;
    HTablePressItem *pressDelegate = nullptr;
    HHeaderViewCheck *checkHeader = nullptr;
    QVBoxLayout *rightLayout = nullptr;
    HSplitter *splitter = nullptr;
    QWidget *rightPanel = nullptr;
};

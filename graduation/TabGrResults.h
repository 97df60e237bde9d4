#pragma once

#include "framework/Tab.h"

class GraphWidget;
class HHeaderViewCheck;
class HTableView;

// "Результаты": the graduation results and every ticked sensor's deviation from
// the reference over the reference temperature.
class TabGrResults : public Tab {
    Q_OBJECT

public:
    explicit TabGrResults(QWidget *parent);

    void refresh();
    void refreshChecks();
    void updateView() override;
    // The connection state does not change this page.
    void setConnected(bool) override {}

    HTableView *table() const { return resultsTable; }
    GraphWidget *graphWidget() const { return graph; }
    HHeaderViewCheck *header() const { return checkHeader; }

public slots:
    void onUpdateGraph();
    void onChannelHeaderCheck(int index, bool state);

private:
    HTableView *resultsTable = nullptr;
    GraphWidget *graph = nullptr;
    HHeaderViewCheck *checkHeader = nullptr;
};

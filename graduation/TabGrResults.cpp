#include "graduation/TabGrResults.h"

#include "app/GraphData.h"
#include "app/GraphWidget.h"
#include "device/ModelChannels.h"
#include "framework/HHeaderViewCheck.h"
#include "framework/HTableCheckItem.h"
#include "framework/HTableView.h"
#include "framework/TabId.h"
#include "graduation/GrPointOrder.h"
#include "graduation/ModelGrResults.h"

#include <QGridLayout>
#include <QHeaderView>

#include <algorithm>
#include <cmath>

namespace {

// Pens 14.. stand for the results' rows (the 1-Wire channels' colours).
constexpr int kFirstSensorPen = 14;
constexpr int kMaxSensorPens = 10;

} // namespace

TabGrResults::TabGrResults(QWidget *parent) : Tab(tr("Результаты"), TabId::GrResults, parent)
{
    setLayoutTarget(contentWidget());
    ModelGrResults *results = ModelGrResults::instance();
    resultsTable = addTable(results);
    resultsTable->verticalHeader()->setVisible(true);
    if (QGridLayout *grid = contentLayout()) {
        const int at = grid->indexOf(resultsTable);
        int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
        if (at >= 0)
            grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        grid->addWidget(resultsTable, row, 0, Qt::AlignTop);
    }
    resultsTable->setItemDelegateForColumn(0, new HTableCheckItem(resultsTable));
    checkHeader = new HHeaderViewCheck(Qt::Horizontal, resultsTable);
    checkHeader->setStretchLastSection(true);
    checkHeader->setCheckable(0, true);
    checkHeader->setSectionResizeMode(QHeaderView::Stretch);
    resultsTable->setHorizontalHeader(checkHeader);
    // The serials are read whole however many points share the rest.
    checkHeader->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    graph = new GraphWidget(3, 3, contentWidget());
    graph->setAttribute(Qt::WA_TransparentForMouseEvents);
    ModelChannels *channels = ModelChannels::instance();
    for (int i = 0; i < ModelChannels::ChannelCount; ++i) {
        QColor colour;
        ModelChannels::channelColor(uint(i), &colour);
        graph->addPen(i, channels ? channels->channelName(i) : QString(),
                      QPen(colour, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    }
    graph->setMinimumHeight(300);
    graph->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    GraphData *data = graph->graphData();
    data->controlPanelHeight = 0;
    data->controlPanelWidth = 0;
    data->scaleMode = 1; // the reference range widened by a minute's worth on each side
    addWidget(graph);

    refresh();
    if (results) {
        connect(results, &ModelGrResults::signalUpdateGraph, this, &TabGrResults::onUpdateGraph);
        connect(results, &ModelGrResults::signalActiveStatesUpdate, this, &TabGrResults::onUpdateGraph);
    }
    // Results restored before the page existed are drawn at once.
    onUpdateGraph();
    connect(checkHeader, &HHeaderViewCheck::toggled, this, &TabGrResults::onChannelHeaderCheck);
}

void TabGrResults::refresh()
{
    fitTableHeight(resultsTable);
    refreshChecks();
}

void TabGrResults::refreshChecks()
{
    ModelGrResults *results = ModelGrResults::instance();
    if (!results)
        return;
    checkHeader->setCheckable(0, results->rowCount() > 1);
    if (results->tickedCount() == 0)
        checkHeader->setChecked(0, 0);
    else if (results->untickedCount() != 0)
        checkHeader->setChecked(0, 2);
    else
        checkHeader->setChecked(0, 1);
}

void TabGrResults::updateView()
{
    fitTableHeight(resultsTable);
    Tab::updateView();
}

void TabGrResults::onChannelHeaderCheck(int, bool state)
{
    if (ModelGrResults *results = ModelGrResults::instance())
        results->setAllTicked(state);
}

void TabGrResults::onUpdateGraph()
{
    graph->setVisible(false);
    GraphData *data = graph->graphData();
    if (data->sharedX)
        data->sharedX->clear();
    for (GraphPen *pen : qAsConst(data->pens)) {
        graph->hidePen(pen->id);
        if (pen->xBuffer)
            pen->xBuffer->clear();
        if (pen->yBuffer)
            pen->yBuffer->clear();
    }
    ModelGrResults *results = ModelGrResults::instance();
    if (!results)
        return;
    const QVector<GrResultRow> &rows = results->rows();
    if (rows.isEmpty())
        return;
    const int m = qMin(results->rowCount(), kMaxSensorPens);
    int visible = 0;
    for (int k = kFirstSensorPen; k < kFirstSensorPen + m; ++k) {
        const int row = k - kFirstSensorPen;
        if (row >= rows.size())
            continue;
        if (results->data(results->index(row, 0), Qt::CheckStateRole).toBool()) {
            graph->showPen(k);
            ++visible;
        }
    }
    // One axis for every pen: each temperature a point was taken at, in
    // ascending order, so that every sensor's point stands on its own
    // temperature, also for a sensor that missed a point. A point no sensor
    // has taken has no place on the axis.
    struct AxisPoint {
        bool measured;
        double reference;
    };
    QVector<AxisPoint> axis;
    for (int row = 0; row < m && row < rows.size(); ++row)
        for (const GrResultPoint &point : rows.at(row).points)
            if (point.measured && std::isfinite(point.reference))
                axis.append({true, point.reference});
    GrPointOrder::sort(axis);
    axis.erase(std::unique(axis.begin(), axis.end(),
                           [](const AxisPoint &a, const AxisPoint &b) { return a.reference == b.reference; }),
               axis.end());
    // Each sensor's deviation at every temperature of the axis; no value where it has
    // no point (the X axis is shared, so every pen takes one value per temperature).
    const int usedRows = qMin(m, rows.size());
    QVector<QVector<float>> deviations(usedRows, QVector<float>(axis.size(), std::nanf("")));
    for (int row = 0; row < usedRows; ++row) {
        for (int a = 0; a < axis.size(); ++a) {
            for (const GrResultPoint &point : rows.at(row).points) {
                if (point.measured && point.reference == axis.at(a).reference) {
                    deviations[row][a] = float(point.sensor - point.reference);
                    break;
                }
            }
        }
        // Between two of its points the curve goes straight on, across temperatures
        // only other sensors were taken at; it does not reach past its own points.
        int last = -1;
        for (int a = 0; a < axis.size(); ++a) {
            if (!std::isfinite(deviations[row][a]))
                continue;
            for (int gap = last + 1; last >= 0 && gap < a; ++gap) {
                const double t = (axis.at(gap).reference - axis.at(last).reference) /
                                 (axis.at(a).reference - axis.at(last).reference);
                deviations[row][gap] =
                    float(deviations[row][last] + t * (deviations[row][a] - deviations[row][last]));
            }
            last = a;
        }
    }
    for (int a = 0; a < axis.size(); ++a) {
        for (int row = 0; row < usedRows; ++row)
            data->appendY(kFirstSensorPen + row, deviations.at(row).at(a));
        data->appendX(float(axis.at(a).reference * 60000));
    }
    const bool taken = !axis.isEmpty();
    graph->setVisible(visible > 0 && taken);
    graph->refresh();
    refreshChecks();
}

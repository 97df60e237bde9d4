#pragma once

#include <QPen>
#include <QString>
#include <QTableView>
#include <QWidget>

class GraphData;
class GraphPlot;
class ModelGraphPoints;
class QAbstractButton;
class QIODevice;
class QMutex;

class GraphTableView : public QTableView {
public:
    explicit GraphTableView(QWidget *parent = nullptr) : QTableView(parent) {}
};

// The trend graph: the plot, a table of the same samples and a vertical panel
// of tools (zoom, pan, save, clear, table). The samples are appended by the
// owner through graphData(); refresh() shows them.
class GraphWidget : public QWidget {
    Q_OBJECT
public:
    // penPanelKind 3: no pen panel (the only kind). controlPanelKind 0: the
    // tool panel at the right; 3: none (the caller sets the panel sizes).
    GraphWidget(int penPanelKind, int controlPanelKind, QWidget *parent);
    ~GraphWidget() override;

    void addPen(int id, const QString &name, const QPen &pen);
    GraphData *graphData() const { return data; }
    GraphPlot *graphPlot() const { return plot; }
    GraphTableView *tableView() const { return table; }
    // The tool button with the id, or null.
    QAbstractButton *controlButton(int id) const;

    void refresh();
    void showPen(int pen);
    void showPenChecked(int pen, bool checked);
    void hidePen(int pen);
    void setTableShown(bool on);
    bool isTableShown() const { return tableShown; }
    void updateColumns();
    void lock();
    void unlock();
    // Empties every pen's buffers; the time axis starts again at the next sample.
    void clearSamples();

    // Writes the samples of the checked pens as ";"-separated text; false when
    // the data lock was not had within 5 s or a write fell short.
    bool writeExport(QIODevice *device);
    // Saves the export into the file, replacing it only once everything was
    // written; tells the user what failed. True on success.
    bool exportToFile(const QString &fileName);

    // Tool ids: 0 zoom in, 1 zoom out, 2 automatic scale, 3 pan left, 4 pan
    // right, 5 export, 6 clear, 7 table.
    virtual void buttonAction(int id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onControlButton();
    void exportData();
    void layoutChildren();
    void setTableColumnsFitted(bool fitted);

    GraphData *data;
    GraphPlot *plot;
    GraphTableView *table;
    ModelGraphPoints *model;
    QWidget *penPanel = nullptr;
    QWidget *controlPanel = nullptr;
    QMutex *mutex;
    bool tableShown = false;
    QAbstractButton *tableButton = nullptr;
};

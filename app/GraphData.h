#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QPen>
#include <QString>
#include <QVector>

#include <climits>

class QAbstractButton;
class QMutex;
class GraphData;

// A fixed-capacity ring of float samples; a full ring overwrites its oldest
// sample, so appending never allocates.
class GraphPointBuffer {
public:
    explicit GraphPointBuffer(int capacity);

    void append(float x);
    // The i-th oldest sample; i below count.
    float value(int i) const { return data[(i + start) % capacity]; }
    void clear();
    // With ascending samples: the index of the first sample not below x (count when none is).
    int lowerBound(float x) const;

    QVector<float> data;
    int count = 0;
    int start = 0;
    int lastIndex = 0;
    int capacityMinusOne = -1;
    int capacity = 0;
    // Every sample held is a number not below the one before (times of a
    // running clock); lets readers of a window skip the samples outside it.
    bool ascending = true;
};

// One curve: a channel's buffers with its colour and caption.
class GraphPen {
public:
    GraphPen(GraphData *owner, int id, const QString &name, const QPen &pen);
    ~GraphPen();
    GraphPen(const GraphPen &) = delete;
    GraphPen &operator=(const GraphPen &) = delete;

    bool isDrawn() const { return visible && checked; }

    GraphData *owner;
    QAbstractButton *button = nullptr;
    int id;
    QString name;
    QPen pen;
    bool visible = true;
    bool checked = true;
    GraphPointBuffer *xBuffer = nullptr;
    GraphPointBuffer *yBuffer = nullptr;
    int lastYPixel = INT_MIN;
    int lastXPixel = INT_MIN;
};

// The trend graph's samples, geometry and axis ranges, with the automatic
// scaling. Time mode (0): every pen shares one buffer of sample times in
// milliseconds; XY mode (1): every pen has its own X buffer.
class GraphData {
public:
    GraphData();
    ~GraphData();
    GraphData(const GraphData &) = delete;
    GraphData &operator=(const GraphData &) = delete;

    void setMode(int m);
    void addPen(int id, const QString &name, const QPen &pen);
    // Null for an unknown index.
    GraphPen *pen(int index) const { return index >= 0 && index < pens.size() ? pens.at(index) : nullptr; }

    void appendTime();
    void appendX(float x);
    void appendY(int pen, float y);
    void appendPoint(int pen, float y, float x);

    void zoomX(float factor);
    void panX(float fraction);
    void setManualRange(bool on) { manualRange = on; }
    void setOutOfRange(bool on) { outOfRange = on; }

    QString xLabel(float x) const;
    void rescale();

    QList<GraphPen *> pens;
    QList<int> visiblePens;
    GraphPointBuffer *sharedX = nullptr;
    QElapsedTimer timeBase;
    QMutex *mutex = nullptr;
    int penPanelPosition = 0;
    int controlPanelPosition = 0;
    int penPanelHeight = 30;
    int penPanelWidth = 90;
    int controlPanelHeight = 50;
    int controlPanelWidth = 60;
    int plotHeight = 0;
    int plotWidth = 0;
    int leftMargin = 75;
    int rightMargin = 10;
    int topMargin = 10;
    int bottomMargin = 50;
    int capacity = 1000;
    int yDivisions = 10;
    int xDivisions = 5;
    int yMinorDivisions = 10;
    int xMinorDivisions = 10;
    int yLabelLength = 0;
    int scaleMode = 0;
    float yMin = 0, yMax = 0, xMin = 0, xMax = 0;
    float ySpan = 0, xSpan = 0;
    float yUnitsPerPixel = 0, xUnitsPerPixel = 0;
    float yStep = 0, xStep = 0;
    float yMinorStep = 0, xMinorStep = 0;
    QColor background = Qt::white;
    QColor plotBackground = Qt::lightGray;
    QColor plotFrame;
    QColor gridColour = Qt::darkGray;
    QColor textColour = Qt::black;
    int mode = 1;
    bool outOfRange = true;
    bool manualRange = false;

private:
    void appendSharedX(float x);
    void computeExtents();
};

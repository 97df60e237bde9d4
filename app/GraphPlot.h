#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

#include <climits>

class GraphData;
class GraphPen;
class QPixmap;

// Paints the trend graph of a GraphData into a pixmap (the axes with their
// labels) and an image of the plot area (the grid and the curves); paintEvent
// only copies them. Dragging the plot horizontally pans the time window.
class GraphPlot : public QWidget {
public:
    GraphPlot(GraphData *data, QWidget *parent);
    ~GraphPlot() override;

    // Full redraw from the data; dropped while another redraw or a paint holds the pixmaps.
    void redraw();
    void updateMargin();

    struct Label {
        int position;
        QString text;
    };
    // The value-axis labels of the last redraw.
    QVector<Label> valueLabels() const { return yLabels; }
    QRect plotArea() const { return plotRect; }
    // Lines the last redraw drew for the curves (all pens).
    int curveLineCount() const { return lineCount; }
    // Pixel format of the plot image (Invalid while there is none).
    QImage::Format pixmapFormat() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildGeometry();
    void drawCurve(GraphPen *pen, bool &minLast);
    int xPixel(float x) const;
    int yPixel(float y) const;

    GraphData *data;
    QPixmap *axisPixmap = nullptr;
    QImage plotImage;           // null while the widget is smaller than its margins
    QColor axisPlotFill;        // colour of the axis pixmap's plot area
    QImage::Format imageFormat; // what a pixmap of the screen holds: copied to the window as it is
    QMutex pixmapMutex;         // guards both pictures and the labels
    QVector<Label> yLabels;
    QPoint origin;
    QSize plotSize;
    QRect plotRect;
    bool dragging = false;
    int dragDX = 0;
    int dragDY = 0;
    int pressX = 0;
    int pressY = 0;
    const int none = INT_MIN;
    QFont font;
    int fontHeight = 0;
    int digitWidth = 0;
    int labelPadding = 10;
    int lineCount = 0;
    QVector<QLine> lineBatch;
};

#pragma once

#include <QImage>
#include <QRgb>

// The curves' lines written straight into the rows of a 32-bit image, in the pixels Qt's raster
// engine lights for an aliased solid pen of 1 or 2 pixels, each column a line crosses as one run
// of rows, clipped to the image: a few stores per column, whatever the machine's line rasterizer.
// Ends may lie anywhere in the int range; what shows is the part of the exact line on the image.
class LineWriter {
public:
    LineWriter(QImage &image, QRgb colour, int penPixels);

    void line(int x1, int y1, int x2, int y2);

private:
    void thinLine(int x1, int y1, int x2, int y2);
    void wideLine(int x1, int y1, int x2, int y2);
    void run(int x, int top, int bottom);
    void pixel(int x, int y);

    uchar *bits;
    qsizetype stride;
    int width;
    int height;
    QRgb colour;
    bool wide;
};

// Redraw time of the trend graph: 10 curves of a full buffer at 1600 x 900,
// beside QCustomPlot drawing the same data, and the cost of one new sample
// with a redraw for buffers of 1,500 and 15,000 samples.
// Run: bench_graph [repetitions]   (offscreen unless QT_QPA_PLATFORM is set)

#include "app/GraphData.h"
#include "app/GraphPlot.h"
#include "app/GraphWidget.h"

#ifdef NAVU_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {
constexpr int Curves = 10;
constexpr int Width = 1600;
constexpr int Height = 900;
constexpr float SamplePeriodMs = 200.0f;

float sampleValue(int curve, int i)
{
    const float t = float(i) * 0.01f;
    return 10.0f * float(curve) + 4.0f * std::sin(t * (1.0f + 0.3f * float(curve))) +
           0.5f * std::sin(float(i) * 1.7f + float(curve));
}

QColor curveColour(int curve)
{
    return QColor::fromHsv((curve * 36) % 360, 255, 200);
}

// Median of `runs` timings of `step`, in milliseconds.
double medianMs(int runs, const std::function<void()> &step)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

struct OurGraph {
    GraphWidget widget{3, 0, nullptr};
    GraphData *data = widget.graphData();
    int next = 0;

    explicit OurGraph(int samples, int penWidth = 2)
    {
        data->capacity = samples;
        data->setMode(0);
        for (int c = 0; c < Curves; ++c)
            widget.addPen(c, QStringLiteral("Канал %1").arg(c + 1),
                          QPen(curveColour(c), penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        for (int i = 0; i < samples; ++i)
            append();
        widget.resize(Width + data->controlPanelWidth, Height);
        widget.show();
        QApplication::processEvents();
    }
    void append()
    {
        for (int c = 0; c < Curves; ++c)
            data->appendY(c, sampleValue(c, next));
        data->appendX(float(next) * SamplePeriodMs);
        ++next;
    }
    // The redraw into the pixmaps and the copy to the screen.
    void redraw()
    {
        widget.graphPlot()->redraw();
        widget.graphPlot()->repaint();
    }
};

#ifdef NAVU_HAVE_QCUSTOMPLOT
struct TheirGraph {
    QCustomPlot plot;
    int samples;
    int next = 0;

    TheirGraph(int samples, bool antialiased, int penWidth) : samples(samples)
    {
        if (!antialiased)
            plot.setNotAntialiasedElements(QCP::aeAll);
        for (int c = 0; c < Curves; ++c) {
            QVector<double> keys;
            QVector<double> values;
            for (int i = 0; i < samples; ++i) {
                keys.append(double(i) * SamplePeriodMs);
                values.append(sampleValue(c, i));
            }
            QCPGraph *g = plot.addGraph();
            g->setPen(QPen(curveColour(c), penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            g->setData(keys, values, true);
        }
        next = samples;
        plot.rescaleAxes();
        plot.resize(Width, Height);
        plot.show();
        QApplication::processEvents();
    }
    void append()
    {
        for (int c = 0; c < Curves; ++c) {
            QCPGraph *g = plot.graph(c);
            g->data()->removeBefore(double(next - samples + 1) * SamplePeriodMs);
            g->addData(double(next) * SamplePeriodMs, sampleValue(c, next));
        }
        ++next;
    }
    void redraw()
    {
        plot.rescaleAxes();
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
};
#endif
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(5, QString::fromLocal8Bit(argv[1]).toInt()) : 60;
    QTextStream out(stdout);
    out << "Trend graph redraw, " << Curves << " curves at " << Width << "x" << Height << ", median of "
        << runs << " runs (ms)\n";

    for (int samples : {1500, 15000}) {
        OurGraph ours(samples);
        const double full = medianMs(runs, [&] { ours.redraw(); });
        const double refresh = medianMs(runs, [&] { ours.widget.refresh(); });
        const double appendRedraw = medianMs(runs, [&] {
            ours.append();
            ours.redraw();
        });
        out << "  ours,  " << samples << " samples: redraw " << full << ", widget refresh " << refresh
            << ", one sample + redraw " << appendRedraw << "\n";
        if (samples > 1500) {
            // A window zoomed to the newest 1500 samples.
            GraphData *d = ours.data;
            d->setManualRange(true);
            d->xMax = float(ours.next) * SamplePeriodMs;
            d->xMin = d->xMax - 1500.0f * SamplePeriodMs;
            const double zoomed = medianMs(runs, [&] {
                ours.append();
                ours.redraw();
            });
            d->setManualRange(false);
            out << "  ours,  " << samples << " samples, window of the newest 1500: one sample + redraw "
                << zoomed << "\n";
        }
        {
            OurGraph thin(samples, 1);
            out << "  ours (1-pixel pens), " << samples << " samples: redraw "
                << medianMs(runs, [&] { thin.redraw(); }) << "\n";
        }
#ifdef NAVU_HAVE_QCUSTOMPLOT
        struct Variant {
            bool antialiased;
            int penWidth;
            const char *name;
        };
        for (const Variant &v : {Variant{false, 2, "aliased"}, Variant{true, 2, "antialiased"},
                                 Variant{false, 1, "aliased, 1-pixel pens"}}) {
            TheirGraph theirs(samples, v.antialiased, v.penWidth);
            const double theirFull = medianMs(runs, [&] { theirs.redraw(); });
            const double theirAppend = medianMs(runs, [&] {
                theirs.append();
                theirs.redraw();
            });
            out << "  QCustomPlot (" << v.name << "), " << samples << " samples: replot " << theirFull
                << ", one sample + replot " << theirAppend << "\n";
        }
#else
        out << "  QCustomPlot not found: no comparison\n";
#endif
        out.flush();
    }
    return 0;
}

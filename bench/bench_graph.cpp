// Redraw time of the trend graph at 1600 x 900 beside QCustomPlot's fastest comparable setup
// (aliased, fast polylines, its adaptive sampling) drawing the same data with the same pens:
// 10 and 24 curves (24 is the program's most), buffers of 1,500 and 15,000 samples, 1- and 2-pixel
// pens; then the cost of one new sample with a redraw and of a window zoomed to the newest samples.
// Run: bench_graph [repetitions]   (offscreen unless QT_QPA_PLATFORM is set)
// Goals: ours no slower than QCustomPlot at either pen width, and 24 curves of 15,000 samples
// redrawn within 16 ms (one frame at 60 Hz).
//
// Release build, 8 cores, load 12.7, median of 21 (ms, 24 curves x 15,000 samples; 1-px / 2-px pens):
//   samples read through the ring's index arithmetic    ours 14.1 / 19.5   QCustomPlot 21.9 / 54.5
//   rings read along memory, pixel factors read once    ours  8.2 / 13.6   QCustomPlot 15.0 / 39.2
// (QCustomPlot's default wide polylines with 2-px pens took 530 ms for 10 curves.) What remains is
// mostly the raster engine's lines: about two a pixel column and curve, and a 2-px pen strokes each.
//
// A machine whose processor reaches memory slowly (a Xeon with AVX-512: 10 curves of 1,500 samples
// 15 ms, 4.5 times QCustomPlot) paid for whole-area passes, not for curves: per redraw the axis
// pixmap was filled and its plot area filled again, the plot pixmap filled with the frame colour and
// then its inside with the background, and the paint filled the widget's background before copying
// both pixmaps over it. Now each pixel is filled and copied once (plot area filled once and framed,
// axis margins only, an opaque paint copying each pixmap's own part), axis-aligned lines are filled
// as rectangles instead of stroked pixel by pixel, and the rings are read in runs contiguous in memory.
// Cache lines from memory per redraw with a 2 MB last-level cache (cachegrind), 1-px pens:
//   10 x 1,500: before 799k, after 285k, QCustomPlot 496k; 24 x 15,000: 874k, 364k, 783k
// Release build, AMD EPYC with AVX-512, 8 cores, load 23-32, median of 21 (ms CPU, before / after):
//   10 x 1,500, 1 px   ours 4.29 / 2.46 (QCustomPlot 4.2-4.9)   24 x 15,000, 1 px  ours 9.27 / 8.36
//   24 x 15,000, 2 px  ours 14.72 / 14.53 (QCustomPlot 43-50)    without the curves: 1.1-1.6 / 0.4-0.6
//
// On another machine of the kind the same code gave ours/QCustomPlot 1.6-2.6 with 1-pixel pens: about
// half of ours was Qt's line rasterizer, whose speed differs from machine to machine. The curves are
// now written into the plot image's rows by our code, one run of rows per column and line (Qt's
// painter draws only fills, grid, labels and pens that are not plain solid 1- or 2-pixel lines).
// Release build, AMD EPYC, 8 cores, load 14-17 (others building), median of 31, best of three
// (ms CPU, before / after; after: share in Qt's painter; QCustomPlot: share in Qt's painter):
//   10 x  1,500, 1 px  13.3 / 1.7 (27 %)   QCustomPlot  8.0-9.9 (83-88 %)   ours/theirs 1.46 / 0.17
//   24 x  1,500, 1 px  19.2 / 2.5 (25 %)   QCustomPlot 10.9-16 (76-79 %)    1.24 / 0.22
//   10 x 15,000, 1 px  25.2 / 3.0 (15 %)   QCustomPlot 15.9-18 (70-79 %)    1.54 / 0.17
//   24 x 15,000, 1 px  36.5 / 7.6 (9 %)    QCustomPlot 26-30 (67-71 %)      1.22 / 0.28
//   24 x 15,000, 2 px  43.3 / 10.6 (11 %)  QCustomPlot 126-145 (88-91 %)    0.31 / 0.08
//   one sample + redraw, 10 x 1,500 / 15,000: 13.8 / 3.2, 28.9 / 5.8; zoomed window 18.8 / 3.3
// What a faster or slower rasterizer changes is only the share in Qt's painter: 9-30 % of ours,
// 67-93 % of QCustomPlot's. With a painter k times faster (the rest of the processor alike) ours
// keeps at least 70 % of its time and QCustomPlot 7-33 % plus its painter share / k: ours stays
// below theirs up to k = 20 (10 x 1,500 and 10 x 15,000, 1 px) or for any k (24 x 15,000); a slower
// painter only widens the gap. Our own part reads the rings (8 bytes a sample), QCustomPlot's its
// data (16 bytes a sample), so a slower memory does not turn it either.

#include "app/GraphData.h"
#include "app/GraphPlot.h"
#include "app/GraphWidget.h"
#include "bench/BenchReport.h"

#ifdef NAVU_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include <QApplication>
#include <QMetaEnum>
#include <QPaintEngine>
#include <QPainter>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <link.h>
#include <map>
#include <sys/time.h>
#include <ucontext.h>

namespace {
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

struct OurGraph {
    GraphWidget widget{3, 0, nullptr};
    GraphData *data = widget.graphData();
    int curves;
    int next = 0;

    OurGraph(int curves, int samples, int penWidth) : curves(curves)
    {
        data->capacity = samples;
        data->setMode(0);
        for (int c = 0; c < curves; ++c)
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
        for (int c = 0; c < curves; ++c)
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
    // The same redraw with no curve: axes, grid, fills and the copy to the screen.
    Bench::Times withoutCurves(int runs)
    {
        for (GraphPen *pen : qAsConst(data->pens))
            pen->checked = false;
        const Bench::Times t = Bench::medianTimes(runs, [&] { redraw(); });
        for (GraphPen *pen : qAsConst(data->pens))
            pen->checked = true;
        return t;
    }
};

const char *formatName(QImage::Format format)
{
    return QMetaEnum::fromType<QImage::Format>().valueToKey(format);
}

// The format of what a widget paints into (the window's surface), seen from inside its paint event.
struct SurfaceFormat : QObject {
    QImage::Format format = QImage::Format_Invalid;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            QPainter painter(static_cast<QWidget *>(watched));
            const QPaintDevice *device =
                painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
            if (device && device->devType() == QInternal::Image)
                format = static_cast<const QImage *>(device)->format();
        }
        return false;
    }
};

// The pixel formats of the plot's pixmaps and of the surface they are copied to: when they
// differ, every paint converts the pixels instead of copying them.
void printFormats()
{
    OurGraph graph(1, 10, 1);
    SurfaceFormat surface;
    GraphPlot *plot = graph.widget.graphPlot();
    plot->installEventFilter(&surface);
    plot->repaint();
    plot->removeEventFilter(&surface);
    const QImage::Format pixmap = plot->pixmapFormat();
    std::printf("pixmaps %s, window surface %s: %s\n", formatName(pixmap), formatName(surface.format),
                pixmap == surface.format ? "copied as they are" : "converted on every paint");
}

// Where the processor is while a step runs: the profiling timer's samples of the program counter,
// counted in libQt5Gui (Qt's painter with its raster engine, image fills and copies, text) and in
// this program (our code, linked in statically). What a machine's painter costs shows in the first.
namespace Where {
enum Kind { Elsewhere, QtGui, Ours, KindCount };
struct Range {
    uintptr_t from;
    uintptr_t to;
    Kind kind;
};
Range ranges[64];
int rangeCount = 0;
std::atomic<int> counts[KindCount];

int addRanges(dl_phdr_info *info, size_t, void *)
{
    const char *name = info->dlpi_name ? info->dlpi_name : "";
    const Kind kind = !*name ? Ours : std::strstr(name, "libQt5Gui") ? QtGui : Elsewhere;
    for (int i = 0; kind != Elsewhere && i < info->dlpi_phnum && rangeCount < 64; ++i) {
        const ElfW(Phdr) &h = info->dlpi_phdr[i];
        if (h.p_type == PT_LOAD && (h.p_flags & PF_X))
            ranges[rangeCount++] = {info->dlpi_addr + h.p_vaddr, info->dlpi_addr + h.p_vaddr + h.p_memsz,
                                    kind};
    }
    return 0;
}

void onSample(int, siginfo_t *, void *context)
{
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    const uintptr_t pc = uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    const uintptr_t pc = uintptr_t(uc->uc_mcontext.pc);
#else
    const uintptr_t pc = 0;
    (void)uc;
#endif
    Kind kind = Elsewhere;
    for (int i = 0; i < rangeCount; ++i) {
        if (pc >= ranges[i].from && pc < ranges[i].to)
            kind = ranges[i].kind;
    }
    counts[kind].fetch_add(1, std::memory_order_relaxed);
}

struct Shares {
    double qtGui; // percent of the samples, NaN when none could be taken
    double ours;
};

// Runs the step for at least `cpuMs` of CPU time, sampled every millisecond of it.
Shares measure(const std::function<void()> &step, double cpuMs = 1500)
{
    if (!rangeCount)
        dl_iterate_phdr(addRanges, nullptr);
    for (auto &c : counts)
        c = 0;
    struct sigaction action = {};
    action.sa_sigaction = onSample;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    sigaction(SIGPROF, &action, &previous);
    itimerval timer = {{0, 1000}, {0, 1000}};
    setitimer(ITIMER_PROF, &timer, nullptr);
    const double start = Bench::threadCpuMs();
    while (Bench::threadCpuMs() - start < cpuMs)
        step();
    timer = {};
    setitimer(ITIMER_PROF, &timer, nullptr);
    sigaction(SIGPROF, &previous, nullptr);
    const double total = counts[Elsewhere] + counts[QtGui] + counts[Ours];
    if (total == 0)
        return {std::nan(""), std::nan("")};
    return {100.0 * counts[QtGui] / total, 100.0 * counts[Ours] / total};
}
} // namespace Where

#ifdef NAVU_HAVE_QCUSTOMPLOT
// QCustomPlot at its fastest for these pens: nothing antialiased, fast polylines, adaptive sampling
// (its default) thinning the samples of a pixel column.
struct TheirGraph {
    QCustomPlot plot;
    int curves;
    int samples;
    int next = 0;

    TheirGraph(int curves, int samples, int penWidth) : curves(curves), samples(samples)
    {
        plot.setNotAntialiasedElements(QCP::aeAll);
        plot.setPlottingHint(QCP::phFastPolylines, true);
        for (int c = 0; c < curves; ++c) {
            QVector<double> keys;
            QVector<double> values;
            for (int i = 0; i < samples; ++i) {
                keys.append(double(i) * SamplePeriodMs);
                values.append(sampleValue(c, i));
            }
            QCPGraph *g = plot.addGraph();
            g->setAdaptiveSampling(true);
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
        for (int c = 0; c < curves; ++c) {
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
    const int runs = argc > 1 ? qMax(5, QString::fromLocal8Bit(argv[1]).toInt()) : 31;
    std::printf("Trend graph redraw at %dx%d, median of %d runs (ms); QCustomPlot %s\n", Width, Height, runs,
#ifdef NAVU_HAVE_QCUSTOMPLOT
                "aliased with fast polylines and adaptive sampling"
#else
                "not found: no comparison"
#endif
    );
    Bench::printLoad("before");
    printFormats();

    // Ratio of ours to theirs per pen width, worst over the setups (CPU time of the drawing thread,
    // which other work on the machine disturbs less than the wall time).
    std::map<int, double> worstRatio;
    Bench::Times most{-1, -1};
    for (int samples : {1500, 15000}) {
        for (int curves : {10, 24}) {
            for (int penWidth : {1, 2}) {
                OurGraph ours(curves, samples, penWidth);
                const Bench::Times our = Bench::medianTimes(runs, [&] { ours.redraw(); });
                const Bench::Times bare = ours.withoutCurves(runs);
                const Where::Shares where = Where::measure([&] { ours.redraw(); });
                std::printf(
                    "  %2d curves x %5d samples, %d-pixel pens: ours %6.2f (CPU %6.2f, %2.0f %% without "
                    "the curves, %2.0f %% in Qt's painter, %2.0f %% in ours)",
                    curves, samples, penWidth, our.wallMs, our.cpuMs, 100.0 * bare.cpuMs / our.cpuMs,
                    where.qtGui, where.ours);
                if (curves == 24 && samples == 15000 && penWidth == 2)
                    most = our;
#ifdef NAVU_HAVE_QCUSTOMPLOT
                TheirGraph theirs(curves, samples, penWidth);
                const Bench::Times their = Bench::medianTimes(runs, [&] { theirs.redraw(); });
                const Where::Shares theirWhere = Where::measure([&] { theirs.redraw(); });
                const double ratio = our.cpuMs / their.cpuMs;
                worstRatio[penWidth] = qMax(worstRatio[penWidth], ratio);
                std::printf(
                    ", QCustomPlot %6.2f (CPU %6.2f, %2.0f %% in Qt's painter), ours/theirs %.2f (CPU)",
                    their.wallMs, their.cpuMs, theirWhere.qtGui, ratio);
#endif
                std::printf("\n");
                std::fflush(stdout);
            }
        }
    }

    // Live drawing: one new sample per pen, then the redraw.
    for (int samples : {1500, 15000}) {
        OurGraph ours(10, samples, 2);
        const double oursAppend = Bench::medianMs(runs, [&] {
            ours.append();
            ours.redraw();
        });
        const double refresh = Bench::medianMs(runs, [&] { ours.widget.refresh(); });
        std::printf("  10 curves x %5d samples, one sample + redraw: ours %.2f (widget refresh %.2f)",
                    samples, oursAppend, refresh);
#ifdef NAVU_HAVE_QCUSTOMPLOT
        TheirGraph theirs(10, samples, 2);
        std::printf(", QCustomPlot %.2f", Bench::medianMs(runs, [&] {
                        theirs.append();
                        theirs.redraw();
                    }));
#endif
        std::printf("\n");
        if (samples > 1500) {
            // A window zoomed to the newest 1500 samples.
            GraphData *d = ours.data;
            d->setManualRange(true);
            d->xMax = float(ours.next) * SamplePeriodMs;
            d->xMin = d->xMax - 1500.0f * SamplePeriodMs;
            const double zoomed = Bench::medianMs(runs, [&] {
                ours.append();
                ours.redraw();
            });
            d->setManualRange(false);
            std::printf(
                "  10 curves x %5d samples, window of the newest 1500: one sample + redraw: ours %.2f\n",
                samples, zoomed);
        }
        std::fflush(stdout);
    }

    Bench::printLoad("after");
#ifdef NAVU_HAVE_QCUSTOMPLOT
    Bench::goal("graph-vs-qcustomplot-fast-1px-cpu", worstRatio[1], Bench::AtMost, 1.0, "x");
    Bench::goal("graph-vs-qcustomplot-fast-2px-cpu", worstRatio[2], Bench::AtMost, 1.0, "x");
#endif
    std::printf("24 curves x 15000 samples, 2-pixel pens: %.2f ms wall, %.2f ms CPU\n", most.wallMs,
                most.cpuMs);
    Bench::goal("graph-24-curves-15000-samples-cpu", most.cpuMs, Bench::AtMost, 16, " ms");
    return 0;
}

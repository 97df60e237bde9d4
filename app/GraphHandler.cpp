/*
 * Feeds a trend graph from the channel table and works out each channel's statistics. The
 * constructor builds the widget with one pen per channel and connects the table's signals. Each
 * data update then passes through updateData(), which stores one value per channel, stores one
 * shared time, recomputes the statistics from the rings and redraws. Pen index and channel number
 * must stay equal, and a pass of values must be closed by exactly one time, because curves pair
 * the two by position.
 */
#include "app/GraphHandler.h"

#include "app/GraphData.h"
#include "app/GraphWidget.h"
#include "device/DeviceNavu.h"
#include "device/ModelChannels.h"
#include "framework/MainWindowHooks.h"

#include <QMutex>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {
GraphHandler *g_instance = nullptr;

// A function-local static is built on first use, so a source can be registered before the handler
// exists.
GraphHandler::DeviationSource &deviationSource()
{
    static GraphHandler::DeviationSource source;
    return source;
}

GraphHandler::SensorFilter &sensorFilter()
{
    static GraphHandler::SensorFilter filter;
    return filter;
}

constexpr int MainChannel = 2;
// Both ends belong to the range: channels 14 and 23 are treated as sensors, 13 and 24 are not.
constexpr int FirstSensor = 14;
constexpr int LastSensor = 23;

// A reading as a float sample; beyond the float range it becomes an infinity
// of its sign, which the graph leaves out like a missing value.
float toSample(double v)
{
    if (std::isnan(v))
        return std::numeric_limits<float>::quiet_NaN();
    // Tested before the cast, because converting a finite double beyond the float range is
    // undefined in C++. A reading of 1e39 becomes +infinity here.
    if (v > double(FLT_MAX))
        return std::numeric_limits<float>::infinity();
    if (v < -double(FLT_MAX))
        return -std::numeric_limits<float>::infinity();
    return float(v);
}
} // namespace

void GraphHandler::create(QObject *parent)
{
    // The pointer need not be kept here: the constructor stores it in g_instance, and the parent
    // owns the object.
    if (!g_instance)
        new GraphHandler(parent);
}

GraphHandler *GraphHandler::instance()
{
    return g_instance;
}

void GraphHandler::setDeviationSource(DeviationSource source)
{
    deviationSource() = std::move(source);
}

void GraphHandler::setSensorFilter(SensorFilter filter)
{
    sensorFilter() = std::move(filter);
}

GraphHandler::GraphHandler(QObject *parent) : QObject(parent)
{
    g_instance = this;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Also sizes the vector, so that updateData() can assign by channel number without a range
    // check.
    m_statistics.fill({nan, nan, nan, nan}, ModelChannels::ChannelCount);

    m_widget = new GraphWidget(3, 0, MainWindowHooks::window());
    ModelChannels *channels = ModelChannels::instance();
    for (int i = 0; i < ModelChannels::ChannelCount; ++i) {
        QColor colour;
        ModelChannels::channelColor(uint(i), &colour);
        QPen pen(colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        m_widget->addPen(i, channels ? channels->channelName(i) : QString(), pen);
    }
    m_widget->setMinimumHeight(300);
    m_widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (channels) {
        connect(channels, &ModelChannels::signalDataUpdate, this, &GraphHandler::updateData);
        connect(channels, &ModelChannels::signalActiveStatesUpdate, this, &GraphHandler::updateActiveStates);
    }
    if (DeviceNavu *device = DeviceNavu::instance())
        connect(device, &DeviceNavu::signalConnectionChanged, this, &GraphHandler::onConnectionChanged);
    // The signal reports only later changes, so the pens take their present state here.
    updateActiveStates();
}

void GraphHandler::onConnectionChanged(bool connected)
{
    // The widget pointer is a QPointer and turns null if the window deletes the widget first.
    if (!connected || !m_widget)
        return;
    GraphData *data = m_widget->graphData();
    bool held = false;
    // With no sample held there is no older series to part from, and the graph stays empty.
    for (const GraphPen *p : qAsConst(data->pens))
        held = held || p->yBuffer->count > 0;
    if (!held)
        return;
    for (int i = 0; i < data->pens.size(); ++i)
        data->appendY(i, std::numeric_limits<float>::quiet_NaN());
    data->appendTime();
    m_widget->refresh();
}

GraphHandler::~GraphHandler()
{
    // Without a window to own it, the widget goes with the handler.
    if (m_widget && !m_widget->parent())
        delete m_widget;
    if (g_instance == this)
        g_instance = nullptr;
}

void GraphHandler::lock()
{
    if (m_widget)
        m_widget->lock();
}

void GraphHandler::unlock()
{
    if (m_widget)
        m_widget->unlock();
}

void GraphHandler::clear()
{
    if (m_widget)
        m_widget->clearSamples();
}

GraphHandler::Statistics GraphHandler::statistics(int channel) const
{
    if (channel < 0 || channel >= m_statistics.size()) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan, nan};
    }
    return m_statistics.at(channel);
}

void GraphHandler::updateActiveStates()
{
    ModelChannels *channels = ModelChannels::instance();
    if (!m_widget || !channels)
        return;
    int checked = 0;
    for (int i = 0; i < ModelChannels::ChannelCount; ++i) {
        const ChannelValue v = channels->channelValue(i);
        // Only active channels count towards showing the graph: a checked but inactive one leaves
        // it hidden.
        if (v.active) {
            m_widget->showPenChecked(i, v.checked);
            if (v.checked)
                ++checked;
        } else {
            m_widget->hidePen(i);
        }
    }
    if (m_widget->isTableShown())
        m_widget->updateColumns();
    m_widget->setVisible(checked > 0);
    m_widget->refresh();
}

void GraphHandler::updateData()
{
    ModelChannels *channels = ModelChannels::instance();
    if (!m_widget || !channels)
        return;
    GraphData *data = m_widget->graphData();
    double reference = 0;
    const DeviationSource &source = deviationSource();
    // Asked once per update, so all sensors in one sample are set against the same reference.
    const bool deviation = source && source(&reference);
    const SensorFilter &filter = sensorFilter();
    bool active[ModelChannels::ChannelCount];
    for (int i = 0; i < ModelChannels::ChannelCount; ++i) {
        const ChannelValue v = channels->channelValue(i);
        active[i] = v.active;
        double sample = std::numeric_limits<double>::quiet_NaN();
        const bool sensor = i >= FirstSensor && i <= LastSensor;
        // A nonzero status, or a sensor the filter refuses, leaves NaN: a gap in the curve.
        // Otherwise, with deviations on, a sensor at 20.5 and a reference of 20.0 store 0.5, while
        // channel 2 stores a gap.
        if (v.status == 0 && !(sensor && filter && !filter(i))) {
            sample = v.value;
            if (deviation && i == MainChannel)
                sample = std::numeric_limits<double>::quiet_NaN();
            else if (deviation && sensor)
                sample = v.value - reference;
        }
        // Inactive channels get a value too, which keeps every ring in step with the shared times.
        data->appendY(i, toSample(sample));
    }
    data->appendTime();

    for (int i = 0; i < ModelChannels::ChannelCount; ++i) {
        // A skipped channel keeps its last computed statistics. The skip must stay ahead of
        // lock(), or the lock would not be released.
        if (!active[i] || !data->pen(i))
            continue;
        double sum = 0;
        double lo = 0;
        double hi = 0;
        int n = 0;
        m_widget->lock();
        const GraphPointBuffer *b = data->pen(i)->yBuffer;
        for (int k = 0; k < b->count; ++k) {
            const double x = b->value(k);
            if (!std::isfinite(x))
                continue;
            // The first finite sample sets both ends, so the initial zeros never count as
            // readings.
            lo = n == 0 ? x : std::min(lo, x);
            hi = n == 0 ? x : std::max(hi, x);
            sum += x;
            ++n;
        }
        double mean = std::numeric_limits<double>::quiet_NaN();
        double deviationOfSamples = mean;
        // The deviation divides by n, not n - 1, so a single sample gives 0. Samples 3, NaN, 5
        // give n = 2, mean 4, squares 1 + 1 and deviation 1.
        if (n > 0) {
            mean = sum / n;
            double s = 0;
            for (int k = 0; k < b->count; ++k) {
                const double x = b->value(k);
                if (std::isfinite(x))
                    s += (mean - x) * (mean - x);
            }
            deviationOfSamples = std::sqrt(s / n);
        } else {
            // Replaces the initial zeros with NaN, so an empty channel does not report a range of
            // 0 to 0.
            lo = hi = mean;
        }
        m_widget->unlock();
        m_statistics[i] = {mean, lo, hi, deviationOfSamples};
    }
    m_widget->refresh();
}

/*
 * Recomputes each active channel's figures from scratch whenever the channel model signals new
 * data. The constructor makes one buffer per channel, so a channel number is also the buffer's
 * index. The slot appends the reading, rescans that buffer and writes the results straight into
 * the model's row, then announces the changes once for the whole table.
 */
#include "device/ModelChannelsStatistics.h"

#include "device/ModelChannels.h"
#include "framework/StatisticsBuffer.h"

#include <QMutexLocker>

#include <cmath>
#include <limits>

ChannelStatistics::ChannelStatistics(ModelChannels *model, int capacity, QObject *parent)
    : QObject(parent), m_model(model)
{
    for (int i = 0; i < ModelChannels::ChannelCount; ++i)
        m_buffers.push_back(std::make_unique<StatisticsBuffer>(capacity));
    connect(model, &ModelChannels::signalDataUpdate, this, &ChannelStatistics::onDataUpdate);
}

// Defined here because unique_ptr needs the complete StatisticsBuffer, which the header only
// declares.
ChannelStatistics::~ChannelStatistics() = default;

void ChannelStatistics::clear()
{
    for (auto &b : m_buffers)
        b->clear();
}

int ChannelStatistics::sampleCount(int channel) const
{
    if (channel < 0 || channel >= int(m_buffers.size()))
        return 0;
    return m_buffers.at(channel)->count();
}

void ChannelStatistics::onDataUpdate()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    bool changed = false;
    for (int ch = 0; ch < ModelChannels::ChannelCount; ++ch) {
        const ChannelValue v = m_model->channelValue(ch);
        if (!v.active)
            continue;
        StatisticsBuffer &b = *m_buffers.at(ch);
        b.append(v.status == 0 ? v.value : nan);

        long double sum = 0;
        long double lo = 0;
        long double hi = 0;
        int n = 0;
        const int count = b.count();
        {
            QMutexLocker locker(&b.mutex());
            for (int i = 0; i < count; ++i) {
                const long double x = b.at(i);
                // Invalid readings are left out of n too: 2, NaN, 4 give a sum of 6, n = 2 and an
                // average of 3.
                if (std::isnan(x))
                    continue;
                // The first valid reading seeds both limits; otherwise the initial 0 would be the
                // minimum of all-positive readings.
                lo = n == 0 ? x : std::min(lo, x);
                hi = n == 0 ? x : std::max(hi, x);
                sum += x;
                ++n;
            }
        }
        ChannelRow &row = m_model->channelRow(ch);
        row.average = n ? double(sum / n) : nan;
        row.minimum = n ? double(lo) : nan;
        row.maximum = n ? double(hi) : nan;
        row.deviation = n ? double(b.standardDeviation()) : nan;
        changed = true;
    }
    if (changed && m_model->rowCount() > 0)
        emit m_model->dataChanged(m_model->index(0, 2), m_model->index(m_model->rowCount() - 1, 5));
}

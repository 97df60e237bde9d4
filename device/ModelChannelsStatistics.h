#pragma once

#include <QObject>

#include <memory>
#include <vector>

class ModelChannels;
class StatisticsBuffer;

// Statistics columns of the live channel table: after every poll each active
// channel's reading (NaN unless its status is valid) goes into a ring of the
// latest readings, and the mean, minimum, maximum and standard deviation of
// the valid ones are stored in the channel's row. Inactive channels keep
// their previous figures.
class ChannelStatistics : public QObject {
    Q_OBJECT
public:
    explicit ChannelStatistics(ModelChannels *model, int capacity = 1000, QObject *parent = nullptr);
    ~ChannelStatistics() override;

    // Drops every reading kept (the rows keep their figures until the next poll).
    void clear();
    int sampleCount(int channel) const;

public slots:
    void onDataUpdate();

private:
    ModelChannels *m_model;
    std::vector<std::unique_ptr<StatisticsBuffer>> m_buffers;
};

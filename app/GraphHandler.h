#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>

class GraphWidget;

// Owns the one trend graph of the measurement and reproduction pages: one pen
// per channel of the channel table, one sample of every channel per update of
// the table, and the statistics of each channel's samples.
class GraphHandler : public QObject {
    Q_OBJECT
public:
    // Creates the process-wide handler once; later calls do nothing.
    static void create(QObject *parent);
    static GraphHandler *instance();
    ~GraphHandler() override;

    GraphWidget *widget() const { return m_widget; }
    void lock();
    void unlock();
    // Empties every pen's buffers (no lock, no redraw).
    void clear();

    // Statistics of the samples the graph holds for a channel (NaN without a
    // valid sample); they feed the graph only, not the channel table.
    struct Statistics {
        double mean;
        double minimum;
        double maximum;
        double deviation;
    };
    Statistics statistics(int channel) const;

    // The sensor graduation registers where the 1-Wire sensors are drawn as
    // deviations: the source returns true while that is so and gives the
    // reference value. An empty source (the default) draws plain values.
    using DeviationSource = std::function<bool(double *reference)>;
    static void setDeviationSource(DeviationSource source);
    // Whether a 1-Wire channel's present reading may be drawn: the sensor
    // graduation draws a pen only while its run's sensor sits at the pen's
    // place. An empty filter (the default) draws every reading.
    using SensorFilter = std::function<bool(int channel)>;
    static void setSensorFilter(SensorFilter filter);

public slots:
    void updateData();
    void updateActiveStates();
    // A new connection starts a new series: one sample without values parts
    // it from what the graph holds of the calibrator before.
    void onConnectionChanged(bool connected);

private:
    explicit GraphHandler(QObject *parent);

    QPointer<GraphWidget> m_widget;
    QVector<Statistics> m_statistics;
};

// The graph handler over the channel table: one pen per channel, one sample
// per table update, and the statistics of the samples held.

#include "device/ChannelsFixture.h"

#include "app/GraphData.h"
#include "app/GraphHandler.h"
#include "app/GraphWidget.h"
#include "framework/StyleSet.h"

#include <QtTest>

#include <cmath>

using namespace ChannelsFixture;

namespace {
ModelChannels *table()
{
    return ModelChannels::instance();
}

GraphData *graph()
{
    return GraphHandler::instance()->widget()->graphData();
}

float last(int pen)
{
    const GraphPointBuffer *b = graph()->pens.at(pen)->yBuffer;
    return b->count > 0 ? b->value(b->count - 1) : -12345.0f;
}

// Channel 0 ("Канал 1") and 2 ("Канал 2") with their statuses and values.
void setMainChannels(bool on0, uchar status0, double value0, bool on2, uchar status2, double value2)
{
    setLive(80, quint16((on0 ? 1 : 0) | (on2 ? 4 : 0)));
    setLive(81, status0);
    setLiveDouble(82, value0);
    setLive(91, status2);
    setLiveDouble(92, value2);
    table()->updateModelDataList();
}

// One poll of the channel table.
void poll()
{
    table()->updateModelData();
}
} // namespace

class TestGraphHandler : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        StyleSet::create();
        createAll();
        setIdentified(true);
        GraphHandler::create(nullptr);
        QVERIFY(GraphHandler::instance());
    }

    void cleanupTestCase() { delete GraphHandler::instance(); }

    void init()
    {
        GraphHandler::setDeviationSource({});
        GraphHandler::instance()->clear();
        table()->setAllChecked(true);
    }

    void pens()
    {
        GraphHandler *first = GraphHandler::instance();
        GraphHandler::create(nullptr);
        QCOMPARE(GraphHandler::instance(), first);

        GraphWidget *w = first->widget();
        QCOMPARE(graph()->pens.size(), ModelChannels::ChannelCount);
        QCOMPARE(graph()->capacity, 15000);
        QCOMPARE(graph()->mode, 0);
        QCOMPARE(w->minimumHeight(), 300);
        QCOMPARE(w->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(w->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        for (int i = 0; i < ModelChannels::ChannelCount; ++i) {
            const GraphPen *p = graph()->pens.at(i);
            QCOMPARE(p->id, i);
            QCOMPARE(p->name, table()->channelName(i));
            QColor colour;
            ModelChannels::channelColor(uint(i), &colour);
            QCOMPARE(p->pen.color(), colour);
            QCOMPARE(p->pen.width(), 2);
            QCOMPARE(p->pen.capStyle(), Qt::SquareCap);
            QCOMPARE(p->pen.joinStyle(), Qt::BevelJoin);
        }
        QCOMPARE(graph()->pens.at(0)->name, QStringLiteral("Канал 1"));
        QCOMPARE(graph()->pens.at(23)->name, QStringLiteral("1-Wire 10"));
    }

    // Inactive channels are hidden; the widget shows while any pen is checked.
    void activeStates()
    {
        setMainChannels(true, 0, 1, false, 0, 1);
        table()->setAllChecked(true);
        const GraphPen *ch0 = graph()->pens.at(0);
        const GraphPen *ch2 = graph()->pens.at(2);
        QVERIFY(ch0->visible && ch0->checked);
        QVERIFY(!ch2->visible && !ch2->checked);
        QVERIFY(!GraphHandler::instance()->widget()->isHidden());

        table()->setAllChecked(false);
        QVERIFY(ch0->visible && !ch0->checked);
        QVERIFY(GraphHandler::instance()->widget()->isHidden());
        table()->setAllChecked(true);
        QVERIFY(!GraphHandler::instance()->widget()->isHidden());
    }

    // A channel without a valid value records a gap, never 0.
    void samples_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("value");
        QTest::addColumn<float>("sample");

        QTest::newRow("valid") << 0 << 12.5 << 12.5f;
        QTest::newRow("no link") << 4 << 12.5 << NAN;
        QTest::newRow("above the range") << 5 << 12.5 << NAN;
        QTest::newRow("below the range") << 6 << -3.0 << NAN;
        QTest::newRow("dash") << 1 << 0.0 << NAN;
        QTest::newRow("beyond a float") << 0 << 1e300 << INFINITY;
    }

    void samples()
    {
        QFETCH(int, status);
        QFETCH(double, value);
        QFETCH(float, sample);

        setMainChannels(true, uchar(status), value, true, 0, 7.25);
        poll();
        QCOMPARE(graph()->sharedX->count, 1);
        for (const GraphPen *p : qAsConst(graph()->pens))
            QCOMPARE(p->yBuffer->count, 1);
        if (std::isnan(sample))
            QVERIFY(std::isnan(last(0)));
        else
            QCOMPARE(last(0), sample);
        QCOMPARE(last(2), 7.25f);
        poll();
        QCOMPARE(graph()->sharedX->count, 2);
    }

    // A new connection parts the samples of before from the new ones by one
    // sample without values (the plot leaves a gap, the export a "-" row);
    // an empty graph gets none, nor does a disconnection.
    void newConnectionStartsSeries()
    {
        device()->setConnected(false);
        device()->setConnected(true);
        QCOMPARE(graph()->sharedX->count, 0);
        setMainChannels(true, 0, 1.5, true, 0, 7.25);
        poll();
        device()->setConnected(false);
        QCOMPARE(graph()->sharedX->count, 1);
        device()->setConnected(true);
        QCOMPARE(graph()->sharedX->count, 2);
        for (const GraphPen *p : qAsConst(graph()->pens)) {
            QCOMPARE(p->yBuffer->count, 2);
            QVERIFY(std::isnan(p->yBuffer->value(1)));
        }
        poll();
        QCOMPARE(last(2), 7.25f);
    }

    // Statistics over the samples held, missing ones left out; they stay out
    // of the channel table, which has a writer of its own.
    void statistics()
    {
        const double before = table()->channelRow(0).average;
        for (int i = 0; i < 4; ++i) {
            setMainChannels(true, i == 3 ? 4 : 0, 1.0 + i, true, 4, 5);
            poll();
        }
        GraphHandler::Statistics s = GraphHandler::instance()->statistics(0);
        QCOMPARE(s.mean, 2.0);
        QCOMPARE(s.minimum, 1.0);
        QCOMPARE(s.maximum, 3.0);
        QCOMPARE(s.deviation, std::sqrt(2.0 / 3.0));
        // Only missing samples: everything NaN.
        s = GraphHandler::instance()->statistics(2);
        QVERIFY(std::isnan(s.mean) && std::isnan(s.minimum) && std::isnan(s.maximum) &&
                std::isnan(s.deviation));
        const double after = table()->channelRow(0).average;
        QVERIFY(after == before || (std::isnan(after) && std::isnan(before)));

        // An inactive channel keeps its figures.
        setMainChannels(false, 0, 100, true, 4, 5);
        poll();
        QCOMPARE(GraphHandler::instance()->statistics(0).mean, 2.0);
    }

    // During a graduation in deviation mode the main channel is empty and the
    // 1-Wire sensors show their deviation from the reference.
    void deviationMode()
    {
        setMainChannels(true, 0, 1.5, true, 0, 2.5);
        for (int k = 0; k < ModelChannels::SensorCount; ++k) {
            table()->setAuxSensorValue(k, 0, 25.5 + k);
            table()->setMainSensorValue(k, 0, 25.5 + k);
        }
        QTRY_COMPARE(table()->channelValue(14).value, 25.5);
        QTRY_COMPARE(table()->channelValue(23).value, 34.5);

        poll();
        QCOMPARE(last(2), 2.5f);
        QCOMPARE(last(14), 25.5f);

        GraphHandler::setDeviationSource([](double *reference) {
            *reference = 20.0;
            return true;
        });
        poll();
        QCOMPARE(last(0), 1.5f);
        QVERIFY(std::isnan(last(2)));
        QCOMPARE(last(14), 5.5f);
        QCOMPARE(last(23), 14.5f);

        // Graduation not running in that mode: plain values.
        GraphHandler::setDeviationSource([](double *) { return false; });
        poll();
        QCOMPARE(last(2), 2.5f);
        QCOMPARE(last(14), 25.5f);
    }
};

QTEST_MAIN(TestGraphHandler)
#include "tst_graphhandler.moc"

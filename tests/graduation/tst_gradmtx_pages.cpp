// The meter page over the meter's tables, and the order of the results graph's points.

#include "app/GraphData.h"
#include "app/GraphWidget.h"
#include "framework/GlobalTexts.h"
#include "framework/HHeaderViewCheck.h"
#include "framework/HTableView.h"
#include "framework/StyleSet.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/GrPointOrder.h"
#include "graduation/ModelGrResults.h"
#include "graduation/ModelMtxData.h"
#include "graduation/ModelMtxInfo.h"
#include "graduation/MtxHandler.h"
#include "graduation/TabGrDevice.h"
#include "graduation/TabGrResults.h"

#include <QHeaderView>
#include <QSplitter>
#include <QVector>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

struct Point {
    double reference;
    double sensor;
    bool measured;
};

} // namespace

class TestGradPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        GlobalTexts::create();
        StyleSet::create();
    }

    // The page shows the identification left and the sensors right.
    void meterPage()
    {
        QWidget window;
        DeviceMtx32 device;
        MtxHandler handler;
        handler.setDevice(&device);
        const quint16 regs[9] = {117, 0, 4242, 2, 7, 14, 11, 26, 1};
        device.infoBlock()->copyFrom(0, 9, regs);
        device.infoModel()->refresh();
        device.dataModel()->loadRecords({MtxSensorRecord{0x28FF0A0B0C0DULL, 0.25f, -1e-3f, 2e-6f},
                                         MtxSensorRecord{0x28FF01020304ULL, -1.5f, 0, 0}});
        auto *page = new TabGrDevice(&handler, &window);
        QCOMPARE(page->title(), QStringLiteral("МТХ 32 1W"));
        QCOMPARE(int(page->tabId()), 16);
        QCOMPARE(page->infoView()->model(), device.infoModel());
        QCOMPARE(page->sensorView()->model(), device.dataModel());
        QVERIFY(!page->sensorView()->verticalHeader()->isHidden());
        QCOMPARE(page->infoView()->editTriggers(), QAbstractItemView::NoEditTriggers);
        auto *splitter = qobject_cast<QSplitter *>(page->infoView()->parentWidget());
        QVERIFY(splitter);
        QCOMPARE(splitter->indexOf(page->sensorView()), 1);
        window.resize(1000, 500);
        page->resize(1000, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString shot = QDir::temp().filePath(QStringLiteral("gradmtx_meter_page.png"));
        QVERIFY(window.grab().save(shot));
        qInfo() << "meter page picture:" << shot;
    }

    // Points accepted out of temperature order are drawn by ascending reference;
    // unticked sensors draw nothing.
    void resultsGraph()
    {
        ModelGrResults::create(nullptr);
        ModelGrResults *results = ModelGrResults::instance();
        QWidget window;
        auto *page = new TabGrResults(&window);
        QCOMPARE(page->title(), QStringLiteral("Результаты"));
        QCOMPARE(int(page->tabId()), 14);
        results->clear();
        page->onUpdateGraph();
        QVERIFY(page->graphWidget()->isHidden());

        results->setLayout(4, {QStringLiteral("101"), QStringLiteral("102")});
        results->setPoint(0, 0, QStringLiteral("101"), 80, 80.5);
        results->setPoint(1, 0, QStringLiteral("101"), -40, -39.75);
        results->setPoint(2, 0, QStringLiteral("101"), 20, 20.25);
        results->setPoint(0, 1, QStringLiteral("102"), 20, 19.5);
        page->onUpdateGraph();
        QVERIFY(!page->graphWidget()->isHidden());
        const GraphPen *pen = page->graphWidget()->graphData()->pen(14);
        QVERIFY(pen && pen->visible);
        // The fourth point, taken by no sensor, has no place on the axis.
        QCOMPARE(pen->yBuffer->count, 3);
        QCOMPARE(pen->yBuffer->value(0), 0.25f);
        QCOMPARE(pen->yBuffer->value(1), 0.25f);
        QCOMPARE(pen->yBuffer->value(2), 0.5f);
        // A sensor that missed points draws each of its own on its temperature.
        const GraphPen *missed = page->graphWidget()->graphData()->pen(15);
        QCOMPARE(missed->yBuffer->count, 3);
        QVERIFY(std::isnan(missed->yBuffer->value(0)));
        QCOMPARE(missed->yBuffer->value(1), -0.5f);
        QVERIFY(std::isnan(missed->yBuffer->value(2)));
        const GraphPointBuffer *x = page->graphWidget()->graphData()->sharedX;
        QVERIFY(x);
        QCOMPARE(x->count, 3);
        QCOMPARE(x->value(1), float(20 * 60000));
        QVERIFY(!page->graphWidget()->graphData()->pen(16)->visible);

        window.resize(900, 700);
        page->resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        page->updateView();
        QVERIFY(window.grab().save(QDir::temp().filePath(QStringLiteral("gradmtx_results_page.png"))));

        results->setAllTicked(false);
        page->onUpdateGraph();
        QVERIFY(page->graphWidget()->isHidden());
        QCOMPARE(int(page->header()->checkState(0)), 0);
        delete page;
        delete results;
    }

    // A sensor whose two points are not next to each other on the shared axis is drawn
    // as one curve through them: the temperature between, taken by another sensor
    // only, carries its straight-line value; nothing is drawn beyond its own points.
    void resultsGraphJoinsTwoPoints()
    {
        ModelGrResults::create(nullptr);
        ModelGrResults *results = ModelGrResults::instance();
        QWidget window;
        auto *page = new TabGrResults(&window);
        results->clear();
        results->setLayout(3, {QStringLiteral("101"), QStringLiteral("102")});
        results->setPoint(0, 0, QStringLiteral("101"), -40, -39.75);
        results->setPoint(1, 0, QStringLiteral("101"), 20, 20.25);
        results->setPoint(2, 0, QStringLiteral("101"), 80, 80.5);
        results->setPoint(2, 1, QStringLiteral("102"), -40, -40.5);
        results->setPoint(0, 1, QStringLiteral("102"), 80, 80.75);
        page->onUpdateGraph();
        const GraphPen *two = page->graphWidget()->graphData()->pen(15);
        QVERIFY(two && two->visible);
        QCOMPARE(two->yBuffer->count, 3);
        QCOMPARE(two->yBuffer->value(0), -0.5f);
        QCOMPARE(two->yBuffer->value(1), 0.125f); // halfway from -40 to 80
        QCOMPARE(two->yBuffer->value(2), 0.75f);

        // Only one point: nothing to join, and no value elsewhere.
        results->clear();
        results->setLayout(2, {QStringLiteral("101"), QStringLiteral("102")});
        results->setPoint(0, 0, QStringLiteral("101"), -40, -39.75);
        results->setPoint(1, 0, QStringLiteral("101"), 20, 20.25);
        results->setPoint(1, 1, QStringLiteral("102"), 20, 19.5);
        page->onUpdateGraph();
        const GraphPen *one = page->graphWidget()->graphData()->pen(15);
        QVERIFY(std::isnan(one->yBuffer->value(0)));
        QCOMPARE(one->yBuffer->value(1), -0.5f);
        delete page;
        delete results;
    }

    // Measured points by reference; unmeasured ones after them, as they were.
    void graphPointOrder()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QVector<Point> points{{40, 0, false}, {20, 20.1, true}, {-10, 0, false}, {-40, -39.8, true},
                              {nan, 1, true}, {80, 80.3, true}, {5, 0, false}};
        GrPointOrder::sort(points);
        const QVector<double> refs{-40, 20, 80};
        for (int i = 0; i < refs.size(); ++i) {
            QVERIFY(points[i].measured);
            QCOMPARE(points[i].reference, refs[i]);
        }
        QVERIFY(points[3].measured && std::isnan(points[3].reference));
        QCOMPARE(points[4].reference, 40.0);
        QCOMPARE(points[5].reference, -10.0);
        QCOMPARE(points[6].reference, 5.0);

        // The order is a strict weak ordering over every pair (irreflexive, asymmetric,
        // transitive incomparability), which std::sort relies on.
        for (const Point &a : points) {
            QVERIFY(!GrPointOrder::before(a, a));
            for (const Point &b : points) {
                QVERIFY(!(GrPointOrder::before(a, b) && GrPointOrder::before(b, a)));
                for (const Point &c : points) {
                    const bool ab = !GrPointOrder::before(a, b) && !GrPointOrder::before(b, a);
                    const bool bc = !GrPointOrder::before(b, c) && !GrPointOrder::before(c, b);
                    const bool ac = !GrPointOrder::before(a, c) && !GrPointOrder::before(c, a);
                    QVERIFY(!(ab && bc) || ac);
                }
            }
        }
    }
};

QTEST_MAIN(TestGradPages)
#include "tst_gradmtx_pages.moc"

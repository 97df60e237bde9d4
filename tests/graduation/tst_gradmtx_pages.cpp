// The meter page over the meter's tables, and the order of the results graph's points.

#include "framework/GlobalTexts.h"
#include "framework/HTableView.h"
#include "framework/StyleSet.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/GrPointOrder.h"
#include "graduation/ModelMtxData.h"
#include "graduation/ModelMtxInfo.h"
#include "graduation/MtxHandler.h"
#include "graduation/TabGrDevice.h"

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

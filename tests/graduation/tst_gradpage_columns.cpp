// The graduation pages at 1024×768 and 1280×800 with 14-digit serials: the
// window stays within the screen, and every cell that holds a serial is as
// wide as its text needs (nothing elided), with the results table holding many
// points and a sensor marked as not connected, and the live table of a run.

#include "GradTabRig.h"
#include "MtxSimProcess.h"
#include "Source/Protocols/Modbus/NavuSimProcess.h"
#include "framework/HTableCheckItem.h"
#include "framework/HTableView.h"
#include "graduation/ModelGrDisplay.h"
#include "graduation/ModelGrResults.h"
#include "graduation/TabGrDatabase.h"
#include "graduation/TabGrMeasure.h"

#include <QAbstractItemView>
#include <QDir>
#include <QScopeGuard>
#include <QStyle>
#include <QTableView>

namespace {

const QStringList kSerials{QStringLiteral("43980465111297"), QStringLiteral("43980465111298"),
                           QStringLiteral("43980465111299")};

} // namespace

class TestGradPageColumns : public GradTabRig {
    Q_OBJECT

    void savePicture(const QString &name)
    {
        const QString shot =
            QDir::temp().filePath(QStringLiteral("gradpage_columns_%1_%2.png")
                                      .arg(name, QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(rig.window->grab().save(shot));
        qInfo() << "picture:" << shot;
    }

    // The first visible cell of the page's tables whose serial is cut ("text: shown of
    // needed px"), or of too few serials seen; empty when every one is whole.
    static QString cutSerial(QWidget *page, int expected)
    {
        int seen = 0;
        for (QTableView *view : page->findChildren<QTableView *>()) {
            if (!view->isVisible() || !view->model())
                continue;
            QAbstractItemModel *m = view->model();
            for (int row = 0; row < m->rowCount(); ++row) {
                for (int column = 0; column < m->columnCount(); ++column) {
                    const QModelIndex index = m->index(row, column);
                    const QString text = index.data().toString();
                    bool holdsSerial = false;
                    for (const QString &serial : kSerials)
                        holdsSerial = holdsSerial || text.contains(serial);
                    if (!holdsSerial)
                        continue;
                    ++seen;
                    // The text, its check box and the item's margins as the style lays them
                    // out, and the colour square a sensor's cell draws at its right edge,
                    // measured apart from the size the model or delegate claim.
                    QStyle *style = view->style();
                    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
                    const bool checkable = index.data(Qt::CheckStateRole).isValid();
                    const int box =
                        checkable ? style->pixelMetric(QStyle::PM_IndicatorWidth) + 2 * margin : 0;
                    const int square =
                        qobject_cast<HTableCheckItem *>(view->itemDelegateForColumn(column)) ? 16 : 0;
                    const int shown = view->visualRect(index).width();
                    const QVariant font = index.data(Qt::FontRole);
                    const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : view->font());
                    const int needed = metrics.horizontalAdvance(text) + 2 * margin + box + square;
                    if (shown < needed)
                        return QStringLiteral("\"%1\" shown %2 px of %3 px").arg(text).arg(shown).arg(needed);
                }
            }
        }
        return seen >= expected ? QString() : QStringLiteral("%1 serials seen").arg(seen);
    }

    // The window at the size of the data row's screen; false when its content
    // needs more than the screen.
    static void screenSizes()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1024x768") << QSize(1024, 768);
        QTest::newRow("1280x800") << QSize(1280, 800);
    }
    bool fitScreen(const QSize &screen)
    {
        // Asked again until the page's layout settles.
        return TestSupport::waitFor(
            [&] {
                rig.window->resize(screen);
                return rig.window->size() == screen;
            },
            10000);
    }
    // The first visible button of the tab reaching past the window's right edge, or empty.
    QString cutButton() const
    {
        for (QAbstractButton *b : tab->findChildren<QAbstractButton *>()) {
            if (b->isVisibleTo(rig.window.get()) && !b->text().isEmpty() &&
                b->mapTo(rig.window.get(), QPoint(b->width(), 0)).x() > rig.window->width())
                return b->text();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        startGraduation();
        showTab();
        for (const QString &serial : kSerials)
            QVERIFY(shell(QStringLiteral("INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, 0.3, 0.004, "
                                         "2e-05, '');")
                              .arg(serial)));
    }
    // A case that failed with the meter connected leaves none to the next.
    void cleanup() { leaveMeter(); }
    void cleanupTestCase()
    {
        tab = nullptr;
        rig.destroyWindow();
        if (m_sim)
            QVERIFY(m_sim->healthy());
    }

    void databasePage_data() { screenSizes(); }
    void databasePage()
    {
        QFETCH(QSize, screen);
        tab->pageWidget()->setCurrentIndex(2);
        fitScreen(screen); // checked once the page is drawn
        const auto picture = qScopeGuard([this] { savePicture(QStringLiteral("database")); });
        tab->button(7)->click();
        auto *page = tab->findChild<TabGrDatabase *>();
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->serialView()->model()->rowCount(), kSerials.size(), 30000);
        // The page lays its columns out on the events that follow.
        QTRY_COMPARE_WITH_TIMEOUT(cutSerial(page, kSerials.size()), QString(), 10000);
        // A record chosen: its curve table's columns share the page.
        page->serialView()->setCurrentIndex(page->serialView()->model()->index(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(cutSerial(page, kSerials.size()), QString(), 10000);
        QCOMPARE(cutButton(), QString());
        QCOMPARE(rig.window->size(), screen);
    }

    // The meter's sensors as it reads them (ids 0x280000000101..103 are the serials).
    void meterPage()
    {
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("3"), QStringLiteral("--sensor"),
                           QStringLiteral("280000000101:0.5:0.001:0"), QStringLiteral("--sensor"),
                           QStringLiteral("280000000102:0:0:0"), QStringLiteral("--sensor"),
                           QStringLiteral("280000000103:0:0:0")}));
        connectMeter(sim.port());
        QTRY_COMPARE_WITH_TIMEOUT(tab->meterDevice()->dataModel()->rows().size(), kSerials.size(), 30000);
        QCOMPARE(tab->meterDevice()->dataModel()->rows().at(0).serial, kSerials.at(0));
        QTRY_COMPARE_WITH_TIMEOUT(cutSerial(tab->pageWidget()->currentWidget(), kSerials.size()), QString(),
                                  10000);
        savePicture(QStringLiteral("meter"));
        tab->button(11)->click();
        waitDisconnected();
    }

    // Eight points and the last sensor no longer connected.
    void resultsPage_data() { screenSizes(); }
    void resultsPage()
    {
        QFETCH(QSize, screen);
        tab->pageWidget()->setCurrentIndex(1);
        fitScreen(screen); // checked once the page is drawn
        const auto picture = qScopeGuard([this] { savePicture(QStringLiteral("results")); });
        ModelGrResults *results = ModelGrResults::instance();
        QVERIFY(results);
        QVERIFY(results->setLayout(8, kSerials));
        for (int row = 0; row < kSerials.size(); ++row)
            results->setPoint(0, row, kSerials.at(row), 20.0, 20.25);
        results->setLiveSerials(kSerials.mid(0, 2));
        QVERIFY(!results->isConnected(2));
        QTRY_COMPARE_WITH_TIMEOUT(cutSerial(tab->pageWidget()->currentWidget(), kSerials.size()), QString(),
                                  10000);
        QCOMPARE(cutButton(), QString());
        QCOMPARE(rig.window->size(), screen);
    }

    // A run going against the calibrator simulator, its three sensors listed.
    void measurePage_data() { screenSizes(); }
    void measurePage()
    {
        if (!m_sim) {
            m_sim.reset(new NavuSimProcess);
            QVERIFY(WindowRig::startSimulator(*m_sim, {}));
            QStringList names;
            for (const QString &serial : kSerials)
                names << QStringLiteral("28-%1").arg(serial.toULongLong(), 0, 16);
            QVERIFY(m_sim->control(QStringLiteral("names1 ") + names.join(QLatin1Char(';'))));
            QVERIFY(m_sim->control(QStringLiteral("set I 144 0x0303")));
            QVERIFY(m_sim->control(QStringLiteral("live 92 20")));
            QVERIFY(rig.connectTcp(m_sim->port()));
            ModelGrResults::instance()->clear(); // no question before the run
            tab->pageWidget()->setCurrentIndex(0);
            QTRY_VERIFY_WITH_TIMEOUT(tab->button(0) && tab->button(0)->isEnabled(), 30000);
            tab->button(0)->click();
            QTRY_VERIFY_WITH_TIMEOUT(tab->button(1) != nullptr, 30000);
        }
        QFETCH(QSize, screen);
        tab->pageWidget()->setCurrentIndex(0);
        fitScreen(screen); // checked once the page is drawn
        const auto picture = qScopeGuard([this] { savePicture(QStringLiteral("measure")); });
        QTRY_COMPARE_WITH_TIMEOUT(ModelGrDisplay::instance()->rowCount(), kSerials.size() + 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(cutSerial(tab->pageWidget()->currentWidget(), kSerials.size()), QString(),
                                  10000);
        QCOMPARE(cutButton(), QString());
        QCOMPARE(rig.window->size(), screen);
    }

private:
    std::unique_ptr<NavuSimProcess> m_sim;
};

QTEST_MAIN(TestGradPageColumns)
#include "tst_gradpage_columns.moc"

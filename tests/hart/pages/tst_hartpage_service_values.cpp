// The values-and-statuses page in the configurator's window, against hart-sim through
// the real relay and engine: the rows of each device family, the polling that follows
// the page's visibility, the reset of the configuration-changed flag, and the rows'
// painting, which never waits for the data set the engine's worker writes.

#include "tst_hartpage_service_rig.h"

#include "hart/engine/HartGroupDataValuesAndStatuses.h"
#include "hart/pages/TabHartValuesAndStatuses.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/ParameterField.h"

#include <QGridLayout>
#include <QSet>

#include <atomic>
#include <thread>

using namespace NavuHart;
using Set = HartGroupDataValuesAndStatuses;

namespace {

struct Cell {
    QWidget *widget;
    int row;
    int column;
};

QList<Cell> cells(const Tab *page)
{
    QList<Cell> out;
    QGridLayout *grid = page->contentLayout();
    for (int i = 0; i < grid->count(); ++i) {
        QWidget *w = grid->itemAt(i)->widget();
        if (!w)
            continue;
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        out.append({w, row, column});
    }
    return out;
}

// Data-set positions of the rows of one column, top to bottom.
QList<int> positionsInColumn(const Tab *page, int column)
{
    QMap<int, int> byRow;
    for (const Cell &c : cells(page)) {
        auto *field = qobject_cast<ParameterField *>(c.widget);
        if (!field || c.column != column)
            continue;
        for (int p = 0; p <= 520; ++p) {
            if (Set::instance()->member(p + 1) == field->parameter()) {
                byRow.insert(c.row, p);
                break;
            }
        }
    }
    return byRow.values();
}

QStringList headersInColumn(const Tab *page, int column)
{
    QMap<int, QString> byRow;
    for (const Cell &c : cells(page)) {
        if (auto *label = qobject_cast<HLabel *>(c.widget); label && c.column == column)
            byRow.insert(c.row, label->text());
    }
    return byRow.values();
}

QList<int> range(int first, int last)
{
    QList<int> out;
    for (int p = first; p <= last; ++p)
        out.append(p);
    return out;
}

} // namespace

class TstHartPageServiceValues : public QObject {
    Q_OBJECT

    ServiceRig::Rig m_rig;

    TabHartValuesAndStatuses *openValues() { return m_rig.open<TabHartValuesAndStatuses>(Tab::PageValues); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start({QStringLiteral("--device"), QStringLiteral("0:7:E4D5:010203"),
                             QStringLiteral("--device"), QStringLiteral("1:7:42EF:010204"),
                             QStringLiteral("--device"), QStringLiteral("2:7:1234:010205"),
                             QStringLiteral("--device"), QStringLiteral("3:7:1117:010206")}));
    }

    void cleanupTestCase() { m_rig.stop(); }

    // Rows, headers and the reset button by family; no two widgets share a cell (the
    // reset button's cell is row 20 unless the rows above reach it).
    void layoutByFamily_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("column0");
        QTest::addColumn<QList<int>>("column1");
        QTest::addColumn<int>("headers1");
        QTest::addColumn<int>("resetRow");
        const QList<int> standard = range(25, 46);
        QTest::newRow("PX 0612/M3-H, communication counters")
            << 0 << 0xE4D5 << range(0, 17)
            << standard + range(47, 54) + range(130, 136) + range(224, 231) + range(287, 294) +
                   range(343, 350) + range(397, 402)
            << 9 << 21;
        QTest::newRow("Samson 373X-3, positioner")
            << 1 << 0x42EF << range(0, 12) + QList<int>{16, 17} + range(18, 24)
            << standard + range(122, 129) + range(217, 223) + range(280, 286) + range(335, 342) +
                   range(389, 396)
            << 9 << 20;
        QTest::newRow("no family") << 2 << 0x1234 << range(0, 12) + QList<int>{16, 17} << standard << 9 << 20;
        QTest::newRow("Deltabar S, further groups")
            << 3 << 0x1117 << range(0, 12) + QList<int>{16, 17}
            << standard + range(103, 109) + range(194, 201) + range(264, 271) + range(321, 328) +
                   range(381, 388) + range(419, 426) + range(434, 441) + range(461, 468) + range(496, 503)
            << 12 << 20;
    }

    void layoutByFamily()
    {
        QFETCH(int, address);
        QFETCH(int, type);
        QFETCH(QList<int>, column0);
        QFETCH(QList<int>, column1);
        QFETCH(int, headers1);
        QFETCH(int, resetRow);
        QVERIFY(m_rig.chooseDevice(address, type));
        TabHartValuesAndStatuses *page = openValues();
        QVERIFY(page);
        QCOMPARE(positionsInColumn(page, 0), column0);
        QCOMPARE(positionsInColumn(page, 1), column1);
        const QStringList headers = headersInColumn(page, 1);
        QCOMPARE(headers.size(), headers1);
        QCOMPARE(headers.at(3),
                 QString::fromUtf8("Специфический статусы 0 :\n(Specific Status 0 см. cmd48 and "
                                   "DD-patcher file)"));
        QSet<QPair<int, int>> taken;
        int buttonRow = -1;
        for (const Cell &c : cells(page)) {
            QVERIFY2(!taken.contains({c.row, c.column}),
                     qPrintable(QStringLiteral("two widgets in row %1, column %2").arg(c.row).arg(c.column)));
            taken.insert({c.row, c.column});
            if (c.widget == page->resetButton())
                buttonRow = c.row;
        }
        QCOMPARE(buttonRow, resetRow);
        if (type == 0x42EF)
            QCOMPARE(headersInColumn(page, 0).last(), QString::fromUtf8("Текущее состояние позиционера:"));
        QVERIFY(m_rig.screenshot(QStringLiteral("values-%1").arg(type, 4, 16)));
    }

    // Polling runs exactly while the page is visible; the rows show the device's values.
    void pollingFollowsTheVisiblePage()
    {
        QVERIFY(m_rig.chooseDevice(0, 0xE4D5));
        HartHandler *engine = HartHandler::instance();
        TabHartValuesAndStatuses *page = openValues();
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(int(engine->flag_values_and_statuses.load()), 1, 5000);
        // hart-sim's PV 12.5 and its loop current over 0..100 kPa: 4 + 16 * 0.125 mA.
        QTRY_COMPARE_WITH_TIMEOUT(Set::instance()->prPvValue->value(), 12.5, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(Set::instance()->prLoopCurrent->value(), 6.0, 30000);
        const int polled = m_rig.mark();
        QVERIFY(m_rig.waitForCommand(polled, 3));

        m_rig.open<Tab>(Tab::PageTrimCurrent);
        QVERIFY(!page->isVisible());
        QCOMPARE(int(engine->flag_values_and_statuses.load()), 0);
        m_rig.settle();
        const int hidden = m_rig.mark();
        m_rig.settle();
        QVERIFY(!m_rig.commandsSince(hidden).contains(48));

        openValues();
        QTRY_COMPARE_WITH_TIMEOUT(int(engine->flag_values_and_statuses.load()), 1, 5000);
        QVERIFY(m_rig.waitForCommand(m_rig.mark(), 48));
    }

    // The reset button asks the device to clear its configuration-changed flag
    // (command 38); the page sends nothing else for it and locks nothing.
    void resetButtonClearsTheConfigurationFlag()
    {
        QVERIFY(m_rig.chooseDevice(0, 0xE4D5));
        TabHartValuesAndStatuses *page = openValues();
        QVERIFY(page && page->resetButton());
        const int mark = m_rig.mark();
        page->resetButton()->click();
        QVERIFY(!Tab::isExchangeLocked());
        QVERIFY(m_rig.waitForCommand(mark, 38));
        QTRY_COMPARE_WITH_TIMEOUT(Set::instance()->prDeviceStatusBits[6]->value(), 0, 30000);
    }

    // A row paints only under the data set's lock, taken without waiting: while another
    // thread holds it the row stays unpainted (and the GUI thread goes on); the next
    // values update paints it.
    void rowsPaintWithoutWaitingForTheWorker()
    {
        QVERIFY(m_rig.chooseDevice(0, 0xE4D5));
        TabHartValuesAndStatuses *page = openValues();
        QVERIFY(page);
        QWidget *row = nullptr;
        for (const Cell &c : cells(page)) {
            if (qobject_cast<ParameterField *>(c.widget) && c.row == 3 && c.column == 0)
                row = c.widget;
        }
        QVERIFY(row);
        std::atomic<bool> held{false}, release{false};
        std::thread worker([&] {
            Set::instance()->groupMutex()->lock();
            held = true;
            while (!release.load())
                std::this_thread::yield();
            Set::instance()->groupMutex()->unlock();
        });
        while (!held.load())
            std::this_thread::yield();
        QElapsedTimer clock;
        clock.start();
        row->repaint();
        const bool pending = page->repaintPending();
        release = true;
        worker.join();
        QVERIFY(pending);
        QVERIFY(clock.elapsed() < 5000);

        page->Read_values_and_statuses_Update();
        QVERIFY(!page->repaintPending());
        row->repaint();
        QVERIFY(!page->repaintPending());
    }

    // The rows repaint again and again while the engine's worker refreshes the data set
    // (the thread sanitizer build checks that both sides keep to the lock).
    void repaintingWhileTheEnginePolls()
    {
        QVERIFY(m_rig.chooseDevice(0, 0xE4D5));
        TabHartValuesAndStatuses *page = openValues();
        QVERIFY(page);
        const int mark = m_rig.mark();
        QElapsedTimer clock;
        clock.start();
        while (m_rig.commandsSince(mark).count(3) < 3 && clock.elapsed() < 60000) {
            page->contentWidget()->repaint();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QVERIFY(m_rig.commandsSince(mark).count(3) >= 3);
    }
};

QTEST_MAIN(TstHartPageServiceValues)
#include "tst_hartpage_service_values.moc"

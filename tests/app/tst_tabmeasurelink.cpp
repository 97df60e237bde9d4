// The measurement page and the status bar when the connected calibrator stops
// answering, or answers with exceptions, short or damaged replies, while the
// link itself stays up (Ethernet and USB through a pseudo-terminal pair): after
// a few failed polls the status bar says so and the old values are no value;
// with answers back, both show the calibrator again.

#include "LivePageRig.h"

#include "framework/HStatusBar.h"
#include "framework/HTableView.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QtTest>

using H = ModbusHandler;

class TestTabMeasureLink : public QObject {
    Q_OBJECT

private:
    LivePageRig *m_rig = nullptr;
    HStatusBar *m_bar = nullptr;

    // The value column of the page's channel table, row by row, as shown.
    QStringList shownValues() const
    {
        QAbstractItemModel *m = m_rig->measure->channelTable()->model();
        QStringList values;
        for (int row = 0; row < m->rowCount(); ++row)
            values.append(m->data(m->index(row, 1)).toString());
        return values;
    }
    QString linkText() const { return m_bar->stateLabel()->text(); }
    bool allDashes() const
    {
        const QStringList values = shownValues();
        return !values.isEmpty() && values.count(QStringLiteral("-")) == values.size();
    }
    bool allCurrent() const
    {
        const QStringList values = shownValues();
        return !values.isEmpty() && !values.contains(QStringLiteral("-")) && !values.first().isEmpty();
    }

private slots:
    void initTestCase()
    {
        m_rig = new LivePageRig;
        QVERIFY(m_rig->start({QStringLiteral("--mode"), QStringLiteral("0")}));
        m_rig->tabs->setCurrentWidget(m_rig->measure);
        // Wired as the main window wires it.
        m_bar = new HStatusBar(nullptr);
        QObject::connect(DeviceNavu::instance(), &DeviceNavu::signalConnectionChanged, m_bar,
                         &HStatusBar::onConnectionChanged);
        QObject::connect(DeviceNavu::instance(), &DeviceNavu::signalAnsweringChanged, m_bar,
                         &HStatusBar::onAnsweringChanged);
    }
    void cleanupTestCase()
    {
        delete m_rig;
        delete m_bar;
    }

    // Each case starts with a calibrator that answers.
    void init() { QVERIFY(m_rig->sim.sim.control(QStringLiteral("clear"))); }

    void calibratorStopsAnswering_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("fault");
        for (const QString &t : {QStringLiteral("tcp"), QStringLiteral("rtu")}) {
            const QByteArray p = t.toLatin1() + ": ";
            QTest::newRow(p + "silent") << t << QStringLiteral("silence -1");
            QTest::newRow(p + "exceptions") << t << QStringLiteral("exception 4 -1");
            QTest::newRow(p + "short replies") << t << QStringLiteral("short -1");
            QTest::newRow(p + "damaged replies") << t << QStringLiteral("corrupt -1");
            QTest::newRow(p + "garbage") << t << QStringLiteral("garbage -1");
        }
    }
    void calibratorStopsAnswering()
    {
        QFETCH(QString, transport);
        QFETCH(QString, fault);
        TabDisplay *page = m_rig->measure;
        QVERIFY(m_rig->connectOver(transport));
        if (page->startButton()->id() != 1) {
            QVERIFY(m_rig->click(page->startButton(), H::actReadStatus));
            QTRY_COMPARE(int(page->startButton()->id()), 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(allCurrent(), 10000);
        QCOMPARE(linkText(), QStringLiteral("Связь установлена"));

        QVERIFY(m_rig->sim.sim.control(fault));
        QTRY_COMPARE_WITH_TIMEOUT(linkText(), QStringLiteral("Нет связи"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(allDashes(), TestSupport::loadedMs(5000));
        m_rig->screenshot(QStringLiteral("measure-silent-") + transport);
        // Old values are no value for every reader of the table, not only on screen.
        const ChannelValue first = ModelChannels::instance()->channelValue(0);
        QCOMPARE(int(first.status), 4);
        QVERIFY(std::isnan(first.value));
        // The calibrator is still connected: only its answers are missing.
        QVERIFY(DeviceNavu::instance()->isConnected());
        QCOMPARE(int(page->startButton()->id()), 1);

        QVERIFY(m_rig->sim.sim.control(QStringLiteral("clear")));
        QTRY_COMPARE_WITH_TIMEOUT(linkText(), QStringLiteral("Связь установлена"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(allCurrent(), TestSupport::loadedMs(5000));
        const QString reading = shownValues().first();
        QTRY_VERIFY_WITH_TIMEOUT(shownValues().first() != reading, 10000);
    }
};

QTEST_MAIN(TestTabMeasureLink)
#include "tst_tabmeasurelink.moc"

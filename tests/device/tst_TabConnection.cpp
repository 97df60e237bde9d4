// The connection page and the device information model, driven headless
// against the calibrator simulator.

#include "device/PageRig.h"
#include "device/TabConnection.h"
#include "framework/HButton.h"
#include "framework/HMessageBox.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"
#include "framework/UserMessage.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

using H = ModbusHandler;

// Runs the connection page against a simulator process: clicks its one button, waits until the
// driver reports the awaited action as finished, then checks the button, the fields, the
// information table and the messages. Simulator, rig and page are shared, and init() removes
// faults before each test. A test that connects also disconnects, because the next one expects the
// button to offer a connection. The page follows the driver with a delay, so many checks wait
// instead of looking once.
class TestTabConnection : public QObject {
    Q_OBJECT

private:
    SimRig m_sim;
    // Kept after the start because connectUsesWhatThePageShows() has to put the right port back; 0
    // means that the simulator did not start.
    quint16 m_port = 0;
    PageRig *m_rig = nullptr;
    TabConnection *m_page = nullptr;

    // Reads through the view's model, so the tests check what the table is given to show.
    QString cell(int row, int column) const
    {
        QAbstractItemModel *m = m_page->infoView()->model();
        return m->data(m->index(row, column)).toString();
    }

    // last is the action that ends the expected sequence: actReadAll after a connection that
    // works, actConnect after one that fails.
    bool clickConnect(int last)
    {
        // Marked before the click, so that the same action finished in an earlier test is not
        // taken for this one.
        const int from = m_rig->finished.size();
        QTest::mouseClick(m_page->connectButton(), Qt::LeftButton);
        return m_rig->waitFinished(last, from);
    }

private slots:
    void initTestCase()
    {
        // Comes before the rig, simulator and driver are set up, so that none of them begins with
        // unscaled times.
        Timing::setScale(0.04);
        m_rig = new PageRig;
        m_port = PageRig::startSimulator(m_sim, {QStringLiteral("--mode"), QStringLiteral("0")});
        QVERIFY(m_port != 0);
        // The address has to be in the settings before the page is built on them, and the driver
        // starts last, when both are ready.
        m_rig->useSimulator(m_port);
        m_page = new TabConnection;
        m_page->show();
        PageRig::driver()->start();
    }

    void cleanupTestCase()
    {
        delete m_page;
        delete m_rig;
        m_sim.sim.stop();
    }

    void init()
    {
        // Drops faults left by the previous test, such as the silence of the "silent peer" row.
        // The identity is then set again, since the "wrong identity" row changes it.
        QVERIFY(m_sim.sim.control(QStringLiteral("clear")));
        QVERIFY(m_sim.sim.control(QStringLiteral("identity NAVU-7700")));
        m_rig->messages.clear();
    }

    void showsTheFieldsOfTheConnectionType()
    {
        Settings *s = Settings::instance();
        s->prModbusMode->setValue(1);
        // The value was set in the settings and not in the field, so the page's slot is called by
        // name. The call returns false if there is no such slot, and the check reports it.
        QVERIFY(QMetaObject::invokeMethod(m_page, "onModbusModeChanged"));
        // isVisibleTo() asks whether the field would show within the page, whatever the state of
        // the window.
        QVERIFY(m_page->portField()->isVisibleTo(m_page));
        QVERIFY(m_page->updateButton()->isVisibleTo(m_page));
        QVERIFY(!m_page->ipField()->isVisibleTo(m_page));
        QVERIFY(!m_page->tcpPortField()->isVisibleTo(m_page));
        QVERIFY(TestSupport::waitFor([] { return PageRig::driver()->mode() == 1; }));

        // Mode 0 comes second for a reason too: the later tests reach the simulator over TCP and
        // need this mode to stay set.
        s->prModbusMode->setValue(0);
        QVERIFY(QMetaObject::invokeMethod(m_page, "onModbusModeChanged"));
        QVERIFY(!m_page->portField()->isVisibleTo(m_page));
        QVERIFY(!m_page->updateButton()->isVisibleTo(m_page));
        QVERIFY(m_page->ipField()->isVisibleTo(m_page));
        QVERIFY(m_page->tcpPortField()->isVisibleTo(m_page));
        QVERIFY(TestSupport::waitFor([] { return PageRig::driver()->mode() == 0; }));
    }

    void connectsShowsInformationAndDisconnects()
    {
        QCOMPARE(m_page->infoView()->model()->rowCount(), 1);
        QCOMPARE(cell(0, 0), QStringLiteral("Состояние"));
        QCOMPARE(cell(0, 1), QStringLiteral("Не подключен"));

        QVERIFY(clickConnect(H::actReadAll));
        // The button's id tells what the next click does: 0 connects, 1 disconnects. It changes
        // some time after the last action has finished.
        QVERIFY(TestSupport::waitFor([&] { return m_page->connectButton()->id() == 1; }));
        QCOMPARE(m_page->connectButton()->text(), QStringLiteral("Отключить"));
        QVERIFY(!m_page->ipField()->isEnabled());
        QVERIFY(!m_page->modeField()->isEnabled());
        QVERIFY(!m_page->updateButton()->isEnabled());
        // The single status row grows to six: state, model and four more lines read from the
        // device.
        QVERIFY(TestSupport::waitFor([&] { return m_page->infoView()->model()->rowCount() == 6; }));
        QCOMPARE(cell(0, 1), QStringLiteral("Подключен"));
        QCOMPARE(cell(1, 0), QStringLiteral("Модель"));
        QCOMPARE(cell(1, 1), QStringLiteral("NAVU-7700"));
        QCOMPARE(cell(2, 1), QStringLiteral("00001234"));
        QCOMPARE(cell(3, 1), QStringLiteral("A"));
        QCOMPARE(cell(4, 1), QStringLiteral("1.1.10"));
        QCOMPARE(cell(5, 1), QStringLiteral("ТОРВЕЛ-НАВУ-7700 ПО"));
        QVERIFY(m_rig->messages.isEmpty());

        QVERIFY(clickConnect(H::actDisconnect));
        QVERIFY(TestSupport::waitFor([&] { return m_page->connectButton()->id() == 0; }));
        QCOMPARE(m_page->connectButton()->text(), QStringLiteral("Подключить"));
        QVERIFY(m_page->ipField()->isEnabled());
        // Refreshes the model by hand, so that the row count can be checked at once without
        // waiting.
        ModelInfo::instance()->refresh();
        QCOMPARE(m_page->infoView()->model()->rowCount(), 1);
        QCOMPARE(cell(0, 1), QStringLiteral("Не подключен"));
    }

    // Another device, or one that never answers: the page tells the user and stays disconnected.
    void failedConnectionShowsTheError_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("wrong identity") << QStringLiteral("identity OTHER-1");
        QTest::newRow("silent peer") << QStringLiteral("silence -1");
    }
    void failedConnectionShowsTheError()
    {
        QFETCH(QString, fault);
        QVERIFY(m_sim.sim.control(fault));
        // Waits for actConnect and not for actReadAll, because no reading follows a connection
        // that failed.
        QVERIFY(clickConnect(H::actConnect));
        QVERIFY(TestSupport::waitFor([&] { return !m_rig->messages.isEmpty(); }));
        QCOMPARE(m_rig->messages, QStringList{QStringLiteral("Ошибка подключения")});
        QCOMPARE(m_page->connectButton()->id(), 0);
        QVERIFY(m_page->ipField()->isEnabled());
    }

    // A failed connection while a box is open: its message waits for that box, never lies over it.
    void failureWaitsForAnOpenBox()
    {
        // Turns off the collecting of texts, so that real message boxes open; the handler is put
        // back at the end.
        UserMessage::setHandler(nullptr);
        auto boxes = [] {
            QStringList texts;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<HMessageBox *>(w))
                    if (box->isVisible())
                        texts << box->text();
            return texts;
        };
        // Each change of the boxes on screen, as the texts open at once.
        QStringList history;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [&] {
            // Two boxes open together would be recorded as one entry, "a|b", which matches neither
            // expected list.
            const QString open = boxes().join(QLatin1Char('|'));
            if (!open.isEmpty() && (history.isEmpty() || history.last() != open))
                history << open;
            // Closes the failure box after its text was recorded in this same tick, so nothing has
            // to click it away and its text is not missed.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<HMessageBox *>(w))
                    if (box->isVisible() && box->text() == QStringLiteral("Ошибка подключения"))
                        box->done(0);
        });
        HMessageBox first;
        first.setText(QStringLiteral("первое сообщение"));
        first.setWindowModality(Qt::ApplicationModal);
        // show() does not block as exec() would, so the test can go on and cause the failure under
        // the open box.
        first.show();
        watch.start();
        QVERIFY(m_sim.sim.control(QStringLiteral("silence -1")));
        QVERIFY(clickConnect(H::actConnect));
        // Gives a box that does not wait its chance to appear before the history is checked.
        QTest::qWait(Timing::ms(500));
        QCOMPARE(history, QStringList{QStringLiteral("первое сообщение")});
        first.done(0);
        QVERIFY(TestSupport::waitFor([&] { return history.size() > 1; }, 30000));
        QCOMPARE(history,
                 (QStringList{QStringLiteral("первое сообщение"), QStringLiteral("Ошибка подключения")}));
        watch.stop();
        UserMessage::setHandler([this](const QString &text) { m_rig->messages.append(text); });
    }

    // The connection takes the address the page shows.
    void connectUsesWhatThePageShows()
    {
        Settings *s = Settings::instance();
        // Hands the driver a port where the simulator is not listening. The right port is set
        // afterwards without being applied, so a connection succeeds only if the click passes on
        // what the field shows.
        s->prModbusTcpPort->setValue(PageRig::unusedSettingsPort());
        s->applyConnectionSettings();
        // The field shows the simulator's port again; the edit reaches the driver.
        s->prModbusTcpPort->setValue(m_port);
        m_page->tcpPortField()->refresh();
        QVERIFY(clickConnect(H::actReadAll));
        QVERIFY(PageRig::device()->isConnected());
        QVERIFY(clickConnect(H::actDisconnect));
    }
};

QTEST_MAIN(TestTabConnection)
#include "tst_TabConnection.moc"

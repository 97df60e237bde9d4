// The close of the window takes the calibrator out of reproduction and checks that it left:
// when the line is silent the user is told, before the window goes, that the calibrator still
// reproduces and what; the registers are read by a client of the test's own.

#include "app/ReproductionRig.h"

#include <QRegularExpression>

using namespace ReproductionRig;

class TestCloseLeave : public QObject {
    Q_OBJECT

    // The window closed, then the calibrator read by the test's own client: with `said` empty it
    // left the mode and nothing was said; else it still reproduces 12.5 and the close said one
    // message matching `said`, naming the unit, while the window was still there.
    static void closeAndCheck(WindowRig &rig, NavuSimProcess &sim, const QString &said)
    {
        const int before = rig.messages.size();
        rig.window->close();
        QTRY_VERIFY_WITH_TIMEOUT(rig.window->closeState() == 2, 60000);
        QVERIFY(sim.control(QStringLiteral("clear")));
        QCOMPARE(calibratorMode(sim.port()), said.isEmpty() ? 0 : 6);
        QCOMPARE(reproducedValue(sim.port()), 12.5);
        const QStringList close = rig.messages.mid(before);
        if (said.isEmpty()) {
            QCOMPARE(close, QStringList());
            return;
        }
        QCOMPARE(close.size(), 1);
        QVERIFY(rig.allSaidWhileShown());
        QVERIFY2(close.first().contains(QRegularExpression(said)), qPrintable(close.first()));
        QVERIFY2(close.first().contains(ModelControl::instance()->chPrime()->unitText()),
                 qPrintable(close.first()));
    }

private slots:
    void initTestCase() { Timing::setScale(0.05); }

    // Reproducing 12.5, the window closed: on an answering line the calibrator leaves the mode
    // and nothing is said; on a silent line one message, given while the window is still
    // there, names the mode and the value, and the calibrator is found as it was.
    void closeLeavesReproduction_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("boxLeftOpen"); // longer than the close waits for the driver
        const QString notLeft = QStringLiteral("^Не удалось вывести калибратор из режима воспроизведения: "
                                               "он воспроизводит 12[.,]5 ");
        QTest::newRow("line answers") << QString() << QString() << false;
        QTest::newRow("line silent") << QStringLiteral("silence -1") << notLeft << false;
        QTest::newRow("writes silent") << QStringLiteral("silence -1 16") << notLeft << false;
        QTest::newRow("line silent, box left open") << QStringLiteral("silence -1") << notLeft << true;
    }
    void closeLeavesReproduction()
    {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        QFETCH(bool, boxLeftOpen);
        NavuSimProcess sim;
        WindowRig rig;
        rig.onMessage = [&](const QString &) {
            if (boxLeftOpen && rig.messages.size() == 1)
                QTest::qWait(MainWindow::terminationBoundMs());
        };
        QVERIFY(reproducingWindow(rig, sim, 12.5));
        rig.messages.clear();
        if (!fault.isEmpty())
            QVERIFY(sim.control(fault));
        closeAndCheck(rig, sim, said);
    }

    // Reproducing 12.5, the link lost (the calibrator's end drops every connection): nothing can
    // take the calibrator out of the mode, and the close says so while the window is there,
    // naming the mode and the value the calibrator was last known to reproduce.
    void closeAfterLostLink()
    {
        NavuSimProcess sim;
        WindowRig rig;
        QVERIFY(reproducingWindow(rig, sim, 12.5));
        QVERIFY(sim.control(QStringLiteral("drop -1")));
        QTRY_VERIFY_WITH_TIMEOUT(!DeviceNavu::instance()->isConnected(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!ModbusHandler::instance()->actionPending(), 30000);
        // The loss itself is told first (its message is posted).
        QTRY_VERIFY_WITH_TIMEOUT(rig.messages.contains(QStringLiteral("Ошибка подключения")), 30000);
        closeAndCheck(rig, sim,
                      QStringLiteral("^Связь с калибратором потеряна: он может оставаться в режиме "
                                     "воспроизведения и воспроизводить 12[.,]5 "));
    }

    // Reproducing 12.5, the user's "Отключить" meets a calibrator that does not confirm the end of
    // the mode (the line silent, or the command answered but never done): the disconnection is not
    // reported as done, and the close, the last the user sees, names the mode the calibrator may
    // still be in and the value it was last known to reproduce.
    void closeAfterDisconnectNotConfirmed_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said"); // empty: nothing, and the close ends the mode
        const QString mayStay = QStringLiteral("^Связь с калибратором потеряна: он может оставаться "
                                               "в режиме воспроизведения и воспроизводить 12[.,]5 ");
        QTest::newRow("commands silent") << QStringLiteral("silence -1 16 0") << mayStay;
        // Connected again, the calibrator is the driver's to end once more.
        QTest::newRow("commands silent, connected again") << QStringLiteral("silence -1 16 0") << QString();
        QTest::newRow("line silent") << QStringLiteral("silence -1") << mayStay;
        QTest::newRow("command never done") << QStringLiteral("busy stuck")
                                            << QStringLiteral("^Не удалось вывести калибратор из режима "
                                                              "воспроизведения: он воспроизводит 12[.,]5 ");
    }
    void closeAfterDisconnectNotConfirmed()
    {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        NavuSimProcess sim;
        WindowRig rig;
        QVERIFY(reproducingWindow(rig, sim, 12.5));
        ModbusHandler *driver = ModbusHandler::instance();
        QVERIFY(sim.control(fault));
        rig.messages.clear();
        QVERIFY(driver->requestAction(ModbusHandler::actDisconnect));
        QTRY_VERIFY_WITH_TIMEOUT(!DeviceNavu::instance()->isConnected() && !driver->actionPending(), 30000);
        // The disconnection that left the mode unconfirmed is not reported as done.
        QTRY_VERIFY_WITH_TIMEOUT(rig.messages.contains(QStringLiteral("Ошибка подключения")), 30000);
        if (said.isEmpty()) {
            QVERIFY(sim.control(QStringLiteral("clear")));
            QVERIFY(rig.connectTcp(sim.port()));
            QTRY_VERIFY_WITH_TIMEOUT(!driver->actionPending(), 20000);
        }
        closeAndCheck(rig, sim, said);
    }
};

QTEST_MAIN(TestCloseLeave)
#include "tst_closeleave.moc"

// A terminate request while a box waits for the user (the message of a reproduced value the
// calibrator did not take): the box takes its answer, the window closes as its close does, and
// what could not be done is said on standard error. The request is the process's last act, so
// this program holds this one case.

#include "app/ReproductionRig.h"
#include "framework/TerminationGuard.h"
#include "support/StandardErrorCapture.h"

#include <QMessageBox>

#include <csignal>
#include <unistd.h>

using namespace ReproductionRig;

class TestTerminate : public QObject {
    Q_OBJECT

private slots:
    void terminateWithABoxOpen()
    {
        Timing::setScale(0.05);
        NavuSimProcess sim;
        QVERIFY(startSimulator(sim));
        WindowRig rig;
        UserMessage::setHandler({}); // the program's own boxes
        MainWindow *w = rig.build();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(MainWindow::endOnTerminateRequest(w));
        QVERIFY(rig.connectTcp(sim.port()));
        QTRY_VERIFY_WITH_TIMEOUT(!ModbusHandler::instance()->actionPending(), 20000);
        QVERIFY(reproduce(sim.port(), 12.5));
        SettingsChPrime *prime = ModelControl::instance()->chPrime();

        // The calibrator takes no write any more: the next value fails with a box, and the
        // request comes while it waits.
        QVERIFY(sim.control(QStringLiteral("silence -1 16")));
        QString boxText;
        QElapsedTimer clock; // from the request on
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !boxText.isEmpty())
                return;
            boxText = box->text();
            clock.start();
            ::kill(::getpid(), SIGTERM);
        });
        watch.start();
        TestSupport::StandardErrorCapture errors;
        prime->prValueEmul->setValue(40);
        SettingsChPrime::sendEmulValue();
        QTRY_VERIFY_WITH_TIMEOUT(w->closeState() == 2 && !w->isVisible(), 60000);
        const qint64 tookMs = clock.elapsed();
        TerminationGuard::finished();
        watch.stop();
        const QString said = errors.text();
        QVERIFY2(tookMs < MainWindow::terminationBoundMs(), qPrintable(QString::number(tookMs)));
        QVERIFY2(boxText.startsWith(QStringLiteral("Ошибка записи воспроизводимого значения")),
                 qPrintable(boxText));
        QVERIFY(!QApplication::activeModalWidget());
        // The box's word and the calibrator's state, on standard error.
        QVERIFY2(said.contains(boxText), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Не удалось вывести калибратор из режима воспроизведения")),
                 qPrintable(said));
        QVERIFY(sim.control(QStringLiteral("clear")));
        QCOMPARE(calibratorMode(sim.port()), 6);
        QCOMPARE(reproducedValue(sim.port()), 12.5);
        rig.destroyWindow();
    }
};

QTEST_MAIN(TestTerminate)
#include "tst_terminate.moc"

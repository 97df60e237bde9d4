// A terminate request in the middle of the automatic calibration while the calibrator has
// fallen silent: the program ends on its own within its bound (its watchdog would end this
// test's process otherwise), says on standard error that the calibrator may stay in its
// calibration mode, and leaves nothing running. The waits run in the ratios they have in real
// time: the link's floor is lowered with the time scale. The request is the process's last
// act, so this program holds this one case.

#include "calibration/CalibRunRig.h"
#include "framework/TerminationGuard.h"
#include "support/StandardErrorCapture.h"

#include <csignal>

using namespace CalibRunRig;

class TestCalibPageTerminate : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        Timing::setScale(0.2);
        // The run starts with every answer waited for as long as a busy machine needs; the
        // silent calibrator's close then waits on a short floor.
        Timing::setLinkFloor(TestSupport::LoadedLinkFloorMs);
        setUpProgram(m_dir);
    }

    void terminateWithTheCalibratorSilent()
    {
        NavuSimProcess sim;
        QVERIFY(startSimulator(sim));
        WindowRig rig;
        MainWindow *w = shownWindow(rig);
        QVERIFY(w);
        QVERIFY(MainWindow::endOnTerminateRequest(w));
        ModalAnswers answers({});
        startRun(w, rig, sim, answers);
        if (QTest::currentTestFailed())
            return;
        FlukeHandler *h = page(w)->handler();
        const QVector<quint16> emulating = mode(sim);

        const int asked = answers.texts.size();
        Timing::setLinkFloor(300);
        QVERIFY(sim.control(QStringLiteral("silence -1")));
        TestSupport::StandardErrorCapture errors;
        QElapsedTimer clock;
        clock.start();
        ::raise(SIGTERM);
        // Within the bound or not at all: past it the watchdog ends this process.
        QVERIFY(TestSupport::waitFor([&] { return w->closeState() == 2; },
                                     10 * MainWindow::terminationBoundMs()));
        TerminationGuard::finished();
        const QString said = errors.text();
        QCOMPARE(answers.texts.size(), asked); // nothing asked
        qInfo("ended in %lld ms of %d", clock.elapsed(), MainWindow::terminationBoundMs());
        QVERIFY(!h->isRunning());
        const QString all = said + rig.messages.join('\n');
        QVERIFY2(all.contains(QStringLiteral("Режим градуировки НАВУ не возвращён")), qPrintable(all));
        QVERIFY(sim.control(QStringLiteral("clear")));
        QCOMPARE(mode(sim), emulating);
    }
};

QTEST_MAIN(TestCalibPageTerminate)
#include "tst_calib_page_terminate.moc"

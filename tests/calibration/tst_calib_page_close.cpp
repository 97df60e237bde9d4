// Closing the program while the automatic calibration has the calibrator emulating: the
// window's close and Ctrl+Q ask first ("Нет" keeps the run), a terminate request (SIGTERM, and
// Ctrl+C, Ctrl+\ or a closed terminal: SIGINT, SIGQUIT, SIGHUP) does not; on the close the run
// is stopped and the calibrator's calibration mode put back before the link closes, also after
// a run that ended. The registers are read by a client of the test's own.

#include "calibration/CalibRunRig.h"
#include "framework/ScreenLocker.h"
#include "framework/TerminationGuard.h"

#include <csignal>

using namespace CalibRunRig;

class TestCalibPageClose : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The close's return of the calibration mode has 10 s and 15 s waits: scaled, they keep
        // room for the simulator's actions on a loaded machine.
        Timing::setScale(0.15);
        // As a program started in a terminal has them.
        TestSupport::defaultTerminalSignals();
        // Every exchange the calibrator answers is waited for as long as a busy machine needs;
        // a row that silences it waits on the usual floor from there on.
        Timing::setLinkFloor(TestSupport::LoadedLinkFloorMs);
        setUpProgram(m_dir);
    }
    void cleanup() { Timing::setLinkFloor(TestSupport::LoadedLinkFloorMs); }

    // The user reads the calibrator over and over (as "Считать все" does, the window unlocked
    // during the run) while the run sets the calibrator's mode and range, every calibration
    // read answered late: no read of the user's lands between the run's store and its write,
    // so the mode reaches the calibrator and the run goes on to its stabilisation.
    void userReadsDuringRun()
    {
        NavuSimProcess sim;
        QVERIFY(startSimulator(sim));
        QVERIFY(sim.control(QStringLiteral("slow 400 -1 3 336")));
        WindowRig rig;
        MainWindow *w = shownWindow(rig);
        QVERIFY(w);
        TabCalibration *p = page(w);
        QVERIFY(p);
        int reads = 0;
        bool reading = false;
        QTimer reader;
        reader.setInterval(150);
        connect(&reader, &QTimer::timeout, w, [&] {
            if (reading || !p->handler()->isRunning())
                return;
            reading = true;
            if (ModbusHandler::instance()->requestAction(ModbusHandler::actReadAll))
                ++reads;
            reading = false;
        });
        reader.start();
        ModalAnswers answers({});
        startRun(w, rig, sim, answers);
        reader.stop();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(reads > 0);
        QVERIFY(p->handler()->isRunning());
        QCOMPARE(mode(sim).value(0), quint16(1));

        answers.add(answers.press(QStringLiteral("Да")));
        QApplication::setActiveWindow(w);
        QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(TestSupport::waitFor([&] { return w->closeState() == 2; }, 90000));
        // The run stopped and the mode put back without a word.
        QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.messages.join('\n')));
        QVERIFY(!p->handler()->isRunning());
        QVERIFY(sim.control(QStringLiteral("clear")));
        QCOMPARE(mode(sim), (QVector<quint16>{0, 0}));
    }

    // How the close comes: the window's own close, Ctrl+Q, a terminate request, each during the
    // run, or after the run was stopped with "Остановить градуировку". The terminate request is
    // last: it holds for the rest of the program.
    void closeLeavesCalibrationMode_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("silent");   // the calibrator answers nothing from before the close on
        QTest::addColumn<bool>("leftover"); // found emulating, as an earlier program left it
        // Every calibration read answered late: the read that ends the stopped run's restore of
        // the coefficients is still under way when the close puts the mode back.
        QTest::addColumn<bool>("slowReads");
        QTest::newRow("window close, first kept")
            << QStringLiteral("close") << true << false << false << false;
        QTest::newRow("Ctrl+Q") << QStringLiteral("ctrl+q") << true << false << false << false;
        QTest::newRow("after the run") << QStringLiteral("after") << false << false << false << false;
        QTest::newRow("Ctrl+Q, calibrator silent")
            << QStringLiteral("ctrl+q") << true << true << false << false;
        // The window's close asked again while the first close waits for the calibrator.
        QTest::newRow("Ctrl+Q and close, calibrator silent")
            << QStringLiteral("ctrl+q twice") << true << true << false << false;
        QTest::newRow("Ctrl+Q, found emulating")
            << QStringLiteral("ctrl+q") << true << false << true << false;
        QTest::newRow("Ctrl+Q, reads slow") << QStringLiteral("ctrl+q") << true << false << false << true;
        QTest::newRow("Ctrl+Q, found emulating, reads slow")
            << QStringLiteral("ctrl+q") << true << false << true << true;
        for (const char *request : {"SIGTERM", "SIGINT", "SIGQUIT", "SIGHUP"})
            QTest::addRow("terminate request, %s", request)
                << QString::fromLatin1(request) << false << false << false << false;
    }
    void closeLeavesCalibrationMode()
    {
        QFETCH(QString, how);
        QFETCH(bool, asks);
        QFETCH(bool, silent);
        QFETCH(bool, leftover);
        QFETCH(bool, slowReads);
        const int request = TestSupport::terminateSignal(how);
        bool passed = false;
        // A served request closes every window the process builds after it.
        if (request && TestSupport::runRowAlone(passed)) {
            QVERIFY(passed);
            return;
        }
        NavuSimProcess sim;
        QVERIFY(startSimulator(sim));
        if (leftover)
            QVERIFY(sim.control(QStringLiteral("set H 336 1 2")));
        const QVector<quint16> before = mode(sim);
        QCOMPARE(before.value(0), quint16(leftover ? 1 : 0));

        WindowRig rig;
        MainWindow *w = shownWindow(rig);
        QVERIFY(w);
        if (request)
            QVERIFY(MainWindow::endOnTerminateRequest(w));
        TabCalibration *p = page(w);
        QVERIFY(p);
        ModalAnswers answers({});
        startRun(w, rig, sim, answers);
        if (QTest::currentTestFailed())
            return;
        FlukeHandler *h = p->handler();

        if (how == QLatin1String("after")) {
            procedureButton(p, 0)->click();
            QVERIFY(TestSupport::waitFor(
                [&] {
                    return !h->isRunning() &&
                           p->autoPage()->logView()->toPlainText().contains(QStringLiteral("прервана"));
                },
                TestSupport::loadedMs(30000)));
            QCOMPARE(mode(sim).value(0), quint16(1));
            // The stop says the mode stays until the close.
            QVERIFY(p->autoPage()->logView()->toPlainText().contains(
                QStringLiteral("НАВУ остаётся в режиме градуировки")));
        }
        if (how == QLatin1String("close")) {
            answers.add(answers.press(QStringLiteral("Нет")));
            w->close();
            QVERIFY(TestSupport::waitFor([&] { return answers.done(); }, TestSupport::loadedMs(10000)));
            QTest::qWait(Timing::ms(2000));
            QCOMPARE(int(w->closeState()), 0);
            QVERIFY(h->isRunning());
            QCOMPARE(mode(sim).value(0), quint16(1));
        }
        const QVector<quint16> emulating = mode(sim);
        if (slowReads) {
            // Well inside the link's time-out.
            QVERIFY(sim.control(QStringLiteral("slow 400 -1 3 336")));
            QTest::qWait(Timing::ms(3000));
        }
        if (silent) {
            Timing::setLinkFloor(1000);
            QVERIFY(sim.control(QStringLiteral("silence -1")));
            // A calibration read of the close's return that fails on the silent line, as one
            // does in real time while the close waits for the calibrator.
            auto *closeWatch = new QTimer(w);
            closeWatch->setInterval(5);
            connect(closeWatch, &QTimer::timeout, w, [w, closeWatch] {
                // Once the close runs (it locks the window first).
                if (w->closeState() != 1 || !ScreenLocker::instance()->isLocked())
                    return;
                closeWatch->stop();
                emit ModbusHandler::instance()->signalActionFinished(ModbusHandler::actCalibrationRead,
                                                                     ModbusHandler::resultError);
            });
            closeWatch->start();
        }
        const int asked = answers.texts.size();
        const int said = rig.messages.size();
        if (asks)
            answers.add(answers.press(QStringLiteral("Да")));
        // Whether the window was still there each time the close said something.
        QList<bool> windowShown;
        UserMessage::setHandler([&](const QString &text) {
            rig.messages.append(text);
            windowShown.append(w->isVisible() && w->windowHandle() && w->windowHandle()->handle());
        });
        // Whether the page took input at any moment of the close (its start button usable).
        bool startUsable = false;
        auto *inputWatch = new QTimer(w);
        inputWatch->setInterval(5);
        connect(inputWatch, &QTimer::timeout, w, [&startUsable, w, p] {
            HButton *start = procedureButton(p, 1);
            if (w->closeState() == 1 && start && start->isVisible() && start->isEnabled())
                startUsable = true;
        });
        inputWatch->start();
        if (how == QLatin1String("ctrl+q twice")) {
            // Once the close runs, its question answered: the window system holds back a close
            // of a window under an open box, and this event, sent straight to the window, does
            // not pass that check.
            auto *again = new QTimer(w);
            again->setInterval(5);
            connect(again, &QTimer::timeout, w, [w, again] {
                if (w->closeState() != 1 || QApplication::activeModalWidget())
                    return;
                again->stop();
                // As the window system asks it: the close event of the window itself.
                QCloseEvent event;
                QCoreApplication::sendEvent(w->windowHandle(), &event);
            });
            again->start();
        }
        if (how.startsWith(QLatin1String("ctrl+q"))) {
            QApplication::setActiveWindow(w);
            QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
        } else if (request) {
            ::raise(request);
            // Asked again while the close runs (Ctrl+C pressed twice): the close goes on as it was.
            QVERIFY(TestSupport::waitFor([&] { return w->closeState() != 0; }, 30000));
            ::raise(request);
        } else {
            w->close();
        }
        QVERIFY(TestSupport::waitFor([&] { return w->closeState() == 2; }, 90000));
        if (request)
            TerminationGuard::finished(); // the program's end, before its watchdog's bound
        if (asks) {
            QCOMPARE(answers.texts.size(), asked + 1);
            QVERIFY2(answers.texts.last().contains(QStringLiteral("прервать градуировку?")),
                     qPrintable(answers.texts.last()));
        } else {
            QCOMPARE(answers.texts.size(), asked);
        }
        QVERIFY(!h->isRunning());
        // The driver's end of each exchange of the close does not unlock the window: no run can
        // be started in it while the close still talks to the calibrator.
        QVERIFY(!startUsable);
        const QStringList undone = rig.messages.filter(QStringLiteral("Режим градуировки НАВУ не возвращён"));
        if (silent) {
            // What could not be done is said; the calibrator still holds the run's mode.
            QCOMPARE(undone.size(), 1);
            QVERIFY2(undone.first().contains(QStringLiteral("верните режим на самом приборе")),
                     qPrintable(undone.first()));
            QVERIFY2(!windowShown.contains(false),
                     qPrintable(QStringLiteral("said with the window shown: %1 of %2")
                                    .arg(windowShown.indexOf(false))
                                    .arg(rig.messages.mid(said).join(QLatin1Char('|')))));
            // The close's one message: no box of a page's failed read inside the close.
            QVERIFY2(rig.messages.mid(said).filter(QStringLiteral("Ошибка чтения параметров")).isEmpty(),
                     qPrintable(rig.messages.mid(said).join('\n')));
            QVERIFY(sim.control(QStringLiteral("clear")));
            QCOMPARE(mode(sim), emulating);
        } else {
            QVERIFY2(undone.isEmpty(), qPrintable(rig.messages.join('\n')));
            QCOMPARE(mode(sim), before);
            // Put back as found, and said: the mode found may emulate.
            const QStringList found = rig.messages.filter(QStringLiteral("до запуска процедуры"));
            QCOMPARE(found.size(), leftover ? 1 : 0);
        }
    }
};

QTEST_MAIN(TestCalibPageClose)
#include "tst_calib_page_close.moc"

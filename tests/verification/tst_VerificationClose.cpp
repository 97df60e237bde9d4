// The window's close with verification points taken: points that are in no protocol yet are
// not dropped without a question, as "Удалить все точки" asks; "Отмена" keeps the window and
// the points, "Удалить" lets the close go on.

#include "ModalAnswers.h"
#include "app/WindowRig.h"
#include "framework/TerminationGuard.h"
#include "support/StandardErrorCapture.h"
#include "verification/ExcelHandler.h"
#include "verification/ModelVrResult.h"
#include "verification/TabVerification.h"

#include <QMessageBox>
#include <QSignalSpy>

#include <csignal>
#include <unistd.h>

namespace {

// A point whose reference and reading are both valid (state 0) and equal. The cells are filled
// between reset(), which prepares the point, and evaluate(), which works out the rest from them.
VrResultPoint measuredPoint(double value)
{
    VrResultPoint p;
    p.reset();
    for (int c : {int(VrResultPoint::ColEtalon), int(VrResultPoint::ColSignal)}) {
        p.cells[size_t(c)].value = value;
        p.cells[size_t(c)].state = 0;
    }
    p.evaluate();
    return p;
}

} // namespace

// Both tests install their answers before calling close(), since close() does not return while its
// modal question is open. A refused close leaves closeState() at 0 with the window visible; a
// finished one reaches 2 with the window hidden, some time after close() has returned, so that end
// is polled for.
class TestVerificationClose : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Timed waits are cut to a twentieth, which keeps the repeated window closes short.
        Timing::setScale(0.05);
        TabVerification::registerInMainWindow();
    }

    void closeAsksForUnwrittenPoints_data()
    {
        QTest::addColumn<int>("taken");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("takenAfter");
        QTest::addColumn<bool>("removedAll");
        QTest::addColumn<int>("asked"); // the count the question names; 0: no question
        QTest::newRow("no points") << 0 << false << 0 << false << 0;
        QTest::newRow("points taken") << 3 << false << 0 << false << 3;
        QTest::newRow("all in a protocol") << 3 << true << 0 << false << 0;
        // The question counts all the points held, not just the unwritten ones: 3 in the protocol
        // and 1 taken later give 4. With nothing taken later, the row above expects no question at
        // all.
        QTest::newRow("one after the protocol") << 3 << true << 1 << false << 4;
        QTest::newRow("all removed") << 3 << false << 0 << true << 0;
    }
    void closeAsksForUnwrittenPoints()
    {
        QFETCH(int, taken);
        QFETCH(bool, written);
        QFETCH(int, takenAfter);
        QFETCH(bool, removedAll);
        QFETCH(int, asked);
        WindowRig rig;
        MainWindow *w = rig.build();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        ModelVrResult *points = ModelVrResult::instance();
        for (int i = 0; i < taken; ++i)
            points->addPoint(measuredPoint(i + 1));
        if (written) {
            ExcelHandler *writer = ExcelHandler::instance();
            // The spy is attached before the run starts, so the end of a quick run is not missed.
            // The signal's first argument is the result code, checked below.
            QSignalSpy finished(writer, &ExcelHandler::signalFinished);
            QVERIFY(writer->startRun(0, QStringLiteral("Закрытие")));
            QVERIFY(finished.wait(60000));
            QCOMPARE(finished.first().first().toInt(), int(ExcelHandler::ResultOk));
        }
        for (int i = 0; i < takenAfter; ++i)
            points->addPoint(measuredPoint(10 + i));
        if (removedAll)
            points->clear();
        // Taken after the additions and the clearing, as the count each refused close must leave
        // untouched; 4 in the row "one after the protocol".
        const int held = points->pointCount();

        if (asked > 0) {
            const QString question =
                QStringLiteral("Точки поверки (%1) не записаны в протокол. Удалить их и закрыть программу?")
                    .arg(asked);
            // Enter and Escape keep the points and the window: only "Удалить" drops them.
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QString keyed;
                // Runs inside close(), while the question is open. A failed QVERIFY in it leaves
                // the lambda only, so keyed stays empty and the comparison after the close fails
                // too.
                ModalAnswers answer({[&keyed, key](QWidget *modal) {
                    auto *box = qobject_cast<QMessageBox *>(modal);
                    QVERIFY(box);
                    keyed = box->text();
                    // The key goes to the widget that has the focus, as a real keystroke would,
                    // and to the box itself if none has it.
                    QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
                }});
                w->close();
                QVERIFY(answer.done());
                QCOMPARE(keyed, question);
                QCOMPARE(w->closeState(), uchar(0));
                QVERIFY(w->isVisible());
                QCOMPARE(points->pointCount(), held);
            }
            // Built empty and filled afterwards, because press() is called on the very object that
            // will hold the answer.
            ModalAnswers cancel({});
            cancel.add(cancel.press(QStringLiteral("Отмена")));
            w->close();
            QVERIFY(cancel.done());
            // Comparing the whole list also proves that the question came once, with no second box
            // after it.
            QCOMPARE(cancel.texts, QStringList{question});
            QCOMPARE(w->closeState(), uchar(0));
            QVERIFY(w->isVisible());
            QCOMPARE(points->pointCount(), held);

            // The same window is closed again after four refusals, so this also shows that a
            // refused close does not block a later one.
            ModalAnswers remove({});
            remove.add(remove.press(QStringLiteral("Удалить")));
            w->close();
            QVERIFY(remove.done());
            QCOMPARE(remove.texts, QStringList{question});
        } else {
            QPointer<QWidget> box;
            ModalAnswers none({[&box](QWidget *modal) {
                box = modal;
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
            }});
            w->close();
            QVERIFY(!box);
        }
        // Shared by both branches: with or without a question, the close must run to its end.
        QTRY_VERIFY_WITH_TIMEOUT(w->closeState() == 2 && !w->isVisible(), 30000);
        QCOMPARE(rig.messages, QStringList());
    }

    // A terminate request while the question is open: the question takes its answer, the close
    // goes on and the loss is said on standard error. The request is this process's last act.
    void terminateWhileAsked()
    {
        WindowRig rig;
        // Set after the rig is constructed and before the window is built. This test reads what is
        // said from standard error, not from rig.messages.
        UserMessage::setHandler({});
        MainWindow *w = rig.build();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Has to come before the signal is sent: SIGTERM's default action would end the test
        // process at once.
        QVERIFY(MainWindow::endOnTerminateRequest(w));
        ModelVrResult::instance()->addPoint(measuredPoint(1));
        ModelVrResult::instance()->addPoint(measuredPoint(2));
        QString asked;
        // The handler notes the text and presses no button. It signals its own process from inside
        // the open question, so it is the terminate request that must end the question and let
        // close() return.
        ModalAnswers answers({[&asked](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                asked = box->text();
            ::kill(::getpid(), SIGTERM);
        }});
        // Capturing starts just before the close, so output from building the window stays out of
        // the text checked below.
        TestSupport::StandardErrorCapture errors;
        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(w->closeState() == 2 && !w->isVisible(), 30000);
        TerminationGuard::finished();
        const QString said = errors.text();
        QVERIFY(answers.done());
        QCOMPARE(asked,
                 QStringLiteral("Точки поверки (2) не записаны в протокол. Удалить их и закрыть программу?"));
        // The question must be gone as well, not left open over a hidden window.
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY2(said.contains(QStringLiteral(
                     "Точки поверки (2) не записаны в протокол: с завершением программы они удалены.")),
                 qPrintable(said));
        rig.destroyWindow();
    }
};

QTEST_MAIN(TestVerificationClose)
#include "tst_VerificationClose.moc"

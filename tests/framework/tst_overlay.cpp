// The window-locking overlay over a registered main window, the message box,
// the button dialog and the name and parameter dialogs, driven while modal.
#include "framework/DialogNamePick.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HButtonDialog.h"
#include "framework/HMessageBox.h"
#include "framework/HParameter.h"
#include "framework/MainWindowHooks.h"
#include "framework/PrField.h"
#include "framework/ScreenLocker.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include "OffscreenLeaks.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
// Runs `act` on the modal dialog once it is shown (polled from the event loop).
void whenModal(const std::function<void(QWidget *)> &act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

QPushButton *buttonWithText(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

class StopReceiver : public QObject {
    Q_OBJECT
public:
    int stops = 0;
public slots:
    void onStopPressed() { ++stops; }
};
} // namespace

// Records the value a progress bar shows each time it is painted.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QProgressBar *bar) : m_bar(bar) { bar->installEventFilter(this); }
    ~PaintRecorder() override { m_bar->removeEventFilter(this); }
    QList<int> values;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && event->type() == QEvent::Paint)
            values.append(m_bar->value());
        return false;
    }

private:
    QProgressBar *m_bar;
};

class TestOverlay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        GlobalTexts::create();
        window.setWindowTitle(QStringLiteral("АРМ НАВУ-7700"));
        window.setCentralWidget(new QWidget);
        window.menuBar()->addMenu(QStringLiteral("Файл"));
        window.resize(800, 600);
        window.show();
        MainWindowHooks::registerWindow(&window);
        ScreenLocker::create(&window);
        ScreenLocker::instance()->bringToFront();
    }

    void lockAndUnlock()
    {
        ScreenLocker *locker = ScreenLocker::instance();
        QVERIFY(locker);
        QCOMPARE(locker->parentWidget(), &window);
        QVERIFY(!locker->isVisible());
        QCOMPARE(locker->progressBar()->format(), QStringLiteral("Идет обмен... %p%"));
        locker->setProgress(40);
        locker->setLocked(true);
        QVERIFY(locker->isVisible());
        QVERIFY(!window.centralWidget()->isEnabled());
        QVERIFY(!window.menuBar()->isEnabled());
        QCOMPARE(locker->progressBar()->value(), 0);
        QVERIFY(!locker->cancelButton()->isVisible());
        QCOMPARE(locker->geometry(), window.rect());
        // A second lock does not reset the progress.
        locker->setProgress(55);
        locker->setLocked(true);
        QCOMPARE(locker->progressBar()->value(), 55);
        locker->setText(QStringLiteral("Идет формирование протокола..."));
        QCOMPARE(locker->progressBar()->format(), QStringLiteral("Идет формирование протокола... %p%"));
        locker->setLocked(false);
        QVERIFY(!locker->isVisible());
        QVERIFY(window.centralWidget()->isEnabled());
        QVERIFY(window.menuBar()->isEnabled());
    }

    void cancelReachesItsReceiver()
    {
        ScreenLocker *locker = ScreenLocker::instance();
        StopReceiver receiver;
        connect(locker, &ScreenLocker::signalStop, &receiver, &StopReceiver::onStopPressed);
        locker->setLocked(true);
        locker->setLockerMode(1);
        QVERIFY(locker->cancelButton()->isVisible());
        QCOMPARE(locker->cancelButton()->text(), QStringLiteral("Отмена"));
        QTest::mouseClick(locker->cancelButton(), Qt::LeftButton);
        QCOMPARE(receiver.stops, 1);
        // The owner of the work decides; the overlay stays until unlocked.
        QVERIFY(locker->isLocked());
        locker->setLockerMode(2);
        QVERIFY(!locker->cancelButton()->isVisible());
        locker->setLockerMode(1);
        locker->setLocked(false);
        locker->setLocked(true);
        QVERIFY(!locker->cancelButton()->isVisible());
        QCOMPARE(locker->lockerMode(), uchar(0));
        locker->setLocked(false);
        disconnect(locker, nullptr, &receiver, nullptr);
    }

    // Lock requests from a worker thread arrive queued.
    void lockFromAnotherThread()
    {
        ScreenLocker *locker = ScreenLocker::instance();
        QThread thread;
        QObject sender;
        sender.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(&sender, [locker]() {
            QMetaObject::invokeMethod(locker, "setLocked", Qt::QueuedConnection, Q_ARG(bool, true));
            QMetaObject::invokeMethod(locker, "setProgress", Qt::QueuedConnection, Q_ARG(int, 30));
        });
        QTRY_VERIFY(locker->isLocked());
        QTRY_COMPARE(locker->progressBar()->value(), 30);
        QVERIFY(!window.centralWidget()->isEnabled());
        thread.quit();
        thread.wait();
        locker->setLocked(false);
        QVERIFY(window.centralWidget()->isEnabled());
    }

    void resizeRecentres()
    {
        ScreenLocker *locker = ScreenLocker::instance();
        QSignalSpy resized(locker, &ScreenLocker::signalResize);
        window.resize(1000, 700);
        QTRY_COMPARE(locker->size(), window.size());
        // A hidden overlay gets its resize when shown.
        locker->setLocked(true);
        QTRY_VERIFY(resized.count() >= 1);
        QCOMPARE(locker->panel()->geometry(), QRect(350, 315, 300, 70));
        window.resize(900, 500);
        QTRY_COMPARE(locker->panel()->geometry(), QRect(300, 215, 300, 70));
        locker->setLocked(false);
    }

    // A burst of progress values, as a worker reports them, is painted a few times with the last
    // value, not once per value.
    void progressBurstPaintsTheLastValue()
    {
        ScreenLocker *locker = ScreenLocker::instance();
        locker->setLocked(true);
        QProgressBar *bar = locker->progressBar();
        QTRY_VERIFY(bar->isVisible());
        QTest::qWait(100); // the first paints of the shown overlay and any spacing of repaints end
        PaintRecorder paints(bar);
        for (int p = 1; p <= 100; ++p)
            locker->setProgress(p);
        QCOMPARE(bar->value(), 100);
        QTRY_VERIFY(!paints.values.isEmpty() && paints.values.last() == 100);
        QVERIFY2(paints.values.size() <= 2, qPrintable(QString::number(paints.values.size())));
        locker->setLocked(false);
    }

    void lockHandlerReplacesDefault()
    {
        QList<bool> calls;
        MainWindowHooks::setLockHandler([&calls](bool locked) { calls.append(locked); });
        ScreenLocker other(&window);
        other.setLocked(true);
        other.setLocked(false);
        QCOMPARE(calls, QList<bool>({true, false}));
        QVERIFY(window.centralWidget()->isEnabled());
        MainWindowHooks::setLockHandler({});
    }

    void showMessageHasOneOkButton()
    {
        QString seenText, seenTitle;
        int buttons = -1;
        whenModal([&](QWidget *w) {
            auto *box = qobject_cast<HMessageBox *>(w);
            QVERIFY(box);
            seenText = box->text();
            seenTitle = box->windowTitle();
            buttons = box->buttons().size();
            box->buttons().first()->click();
        });
        showMessage(QString());
        QCOMPARE(seenText, QString());
        QCOMPARE(seenTitle, QStringLiteral("АРМ НАВУ-7700"));
        QCOMPARE(buttons, 1);
    }

    // Messages raised below the widget layer reach the message box.
    void userMessagesShowTheBox()
    {
        QString seen;
        whenModal([&](QWidget *w) {
            seen = qobject_cast<HMessageBox *>(w)->text();
            qobject_cast<HMessageBox *>(w)->buttons().first()->click();
        });
        UserMessage::show(QStringLiteral("Порт не выбран!"));
        QCOMPARE(seen, QStringLiteral("Порт не выбран!"));
    }

    // Messages posted while one is open (a retry inside the box's own loop, a second cause of one
    // start, a cause told beside an action's own result box) wait for it: one box at a time, in
    // their order, each `closed` after its own box. The shown box's caller goes on first also when
    // a loaded machine brings the answer to it and the waiting one's next try in one turn of its
    // loop (the box is hidden then, but its show() has not returned).
    void postedMessagesOneAtATime_data()
    {
        QTest::addColumn<bool>("firstShown");
        QTest::addColumn<bool>("heldUp");
        QTest::newRow("posted while a posted box is open") << false << false;
        QTest::newRow("posted while a shown box is open") << true << false;
        QTest::newRow("shown box answered in the turn the posted one tries again") << true << true;
    }
    void postedMessagesOneAtATime()
    {
        QFETCH(bool, firstShown);
        QFETCH(bool, heldUp);
        QStringList seen;
        QStringList closed;
        int most = 0;
        int ticks = 0;
        int waitingTicks = 0;
        bool held = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            int open = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox *>(w) && w->isVisible())
                    ++open;
            most = qMax(most, open);
            auto *box = qobject_cast<HMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (seen.isEmpty() || seen.last() != box->text())
                seen << box->text();
            if (heldUp && !held) {
                // Once the second has been told to wait (a turn after it was posted), the thread is
                // held up past its next try: this poll's next tick, which answers the first, and
                // that try come due together.
                if (UserMessage::postedPending() && ++waitingTicks > 1) {
                    QThread::msleep(unsigned(Timing::ms(300)));
                    held = true;
                }
                return;
            }
            // The first is read a while: the second is posted from inside its loop meanwhile.
            if (seen.size() > 1 || held || ++ticks > 20)
                box->buttons().first()->click();
        });
        poll.start();
        QTimer::singleShot(50, this, [&] {
            UserMessage::post(QStringLiteral("Второе"), [&] { closed << QStringLiteral("второе"); });
        });
        if (firstShown) {
            UserMessage::show(QStringLiteral("Первое"));
            closed << QStringLiteral("первое");
        } else {
            UserMessage::post(QStringLiteral("Первое"), [&] { closed << QStringLiteral("первое"); });
        }
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 2, 30000);
        QCOMPARE(seen, QStringList({QStringLiteral("Первое"), QStringLiteral("Второе")}));
        QCOMPARE(closed, QStringList({QStringLiteral("первое"), QStringLiteral("второе")}));
        QCOMPARE(most, 1);
    }

    void messageBoxReturnsButtonPosition()
    {
        HMessageBox box;
        box.setText(QStringLiteral("Удалить конфигурацию «А»?"));
        box.addButton(QStringLiteral("Удалить"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
        whenModal([](QWidget *w) { buttonWithText(w, QStringLiteral("Отмена"))->click(); });
        QCOMPARE(box.exec(), 1);
        whenModal([](QWidget *w) { buttonWithText(w, QStringLiteral("Удалить"))->click(); });
        QCOMPARE(box.exec(), 0);
    }

    void buttonDialogReturnsIds()
    {
        HButtonDialog dialog(nullptr, Qt::WindowFlags());
        dialog.setText(QStringLiteral("Что сделать?"));
        dialog.addButton(QStringLiteral("Сохранить"), 3);
        dialog.addButton(QStringLiteral("Оставить"), 7);
        auto buttons = dialog.findChildren<HButton *>();
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons.at(0)->isDefault());
        QVERIFY(!buttons.at(1)->isDefault());
        whenModal([](QWidget *w) { buttonWithText(w, QStringLiteral("Оставить"))->click(); });
        QCOMPARE(dialog.exec(), 7);
        whenModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
        QCOMPARE(dialog.exec(), 0);
        whenModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); });
        QCOMPARE(dialog.exec(), 3);
    }

    void namePick()
    {
        const QString longName = QStringLiteral("я").repeated(120);
        DialogNamePick dialog(QStringLiteral("Выбор имени конфигурации"), longName, 100);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("АРМ НАВУ-7700"));
        QCOMPARE(dialog.minimumWidth(), dialog.fontMetrics().horizontalAdvance(QLatin1Char('#')) * 65);
        QCOMPARE(dialog.name(), longName.left(100));
        QLineEdit *line = dialog.field()->findChild<QLineEdit *>();
        QCOMPARE(line->maxLength(), 100);
        QString selected;
        whenModal([&](QWidget *) {
            selected = line->selectedText();
            QTest::keyClicks(line, "Measure A");
            QTest::keyClick(line, Qt::Key_Return);
        });
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(selected, longName.left(100));
        QCOMPARE(dialog.name(), QStringLiteral("Measure A"));
        whenModal([](QWidget *w) { buttonWithText(w, QStringLiteral("Отмена"))->click(); });
        QCOMPARE(dialog.exec(), 0);
    }

    void parameterEdit()
    {
        ParameterInt p(QStringLiteral("Количество точек"), 2, 10);
        p.setValue(5);
        DialogParameterEdit dialog(QStringLiteral("Введите количество точек"), &p);
        QSignalSpy changed(dialog.field(), &PrField::changed);
        whenModal([&](QWidget *w) {
            QLineEdit *line = dialog.field()->findChild<QLineEdit *>();
            QTest::keyClicks(line, "8");
            buttonWithText(w, QStringLiteral("Выбрать"))->click();
        });
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(p.value(), 8);
        QCOMPARE(changed.count(), 1);
        whenModal([&](QWidget *w) {
            QLineEdit *line = dialog.field()->findChild<QLineEdit *>();
            QTest::keyClicks(line, "3");
            buttonWithText(w, QStringLiteral("Отмена"))->click();
        });
        // Cancelling returns 0; a value the field applied on losing the focus
        // stays in the parameter (callers keep the old value themselves).
        QCOMPARE(dialog.exec(), 0);
    }

private:
    QMainWindow window;
};

QTEST_MAIN(TestOverlay)
#include "tst_overlay.moc"

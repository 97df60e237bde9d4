// The calibration page in the main window as the program registers it: shown
// with the calibration option, its sub-pages reached by id, and the close that
// runs every closing hook in order and writes "grad.ini" only when changed.

#include "CalibDbFixture.h"
#include "app/MainWindow.h"
#include "app/WindowRig.h"
#include "calibration/DialogCalibAutoMeas.h"
#include "calibration/FlukeHandler.h"
#include "calibration/PendingCalibRecords.h"
#include "calibration/TabCalibAuto.h"
#include "calibration/TabCalibration.h"
#include "framework/Configurator.h"
#include "framework/HTabWidget.h"
#include "framework/StartOptions.h"
#include "framework/TabId.h"
#include "framework/Timing.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestCalibPageWindow : public QObject {
    Q_OBJECT

private:
    static TabCalibration *page(MainWindow *w)
    {
        return qobject_cast<TabCalibration *>(w->tabWidget()->tab(TabId::Calibration));
    }
    static QString gradPath()
    {
        return Configurator::instance()->configFolder() + QStringLiteral("grad.ini");
    }
    // Closes the window through its close protocol; true when it closed.
    static bool closeWindow(MainWindow *w)
    {
        w->close();
        return TestSupport::waitFor([&] { return w->closeState() == 2; }, 20000);
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.05);
        StartOptions::instance().parse({QStringLiteral("ARM_NAVU"), QStringLiteral("--calibration")});
    }

    void pageAndSubPages()
    {
        TabCalibration::registerInMainWindow();
        WindowRig rig;
        MainWindow *w = rig.build();
        TabCalibration *calibration = page(w);
        QVERIFY(calibration);
        QCOMPARE(calibration->title(), QStringLiteral("Градуировка НАВУ"));
        QVERIFY(w->showTab(TabId::CalibDatabase));
        QCOMPARE(w->tabWidget()->currentWidget(), calibration);
        QCOMPARE(calibration->subTabs()->currentWidget(), calibration->subTabs()->tab(TabId::CalibDatabase));
        QVERIFY(w->showTab(TabId::CalibManual));
        QCOMPARE(calibration->subTabs()->currentIndex(), 0);
        QVERIFY(w->showTab(TabId::CalibAuto));
        QCOMPARE(calibration->subTabs()->currentIndex(), 1);
        // The verification sub-pages are not the calibration page's.
        QVERIFY(!w->showTab(TabId::VrDisplay));
    }

    // Pictures of the pages and dialogs at the window's size, to be looked at.
    void pictures()
    {
        TabCalibration::registerInMainWindow();
        WindowRig rig;
        MainWindow *w = rig.build();
        w->resize(1100, 760);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        TabCalibration *calibration = page(w);
        calibration->setCalibrationMode(true);
        for (uchar id : {TabId::CalibManual, TabId::CalibAuto, TabId::CalibDatabase, TabId::CalibProtocol}) {
            QVERIFY(w->showTab(id));
            w->tabWidget()->updateViews();
            QCoreApplication::processEvents();
            QVERIFY(w->grab().save(QStringLiteral("/tmp/calib_page_%1.png").arg(id)));
        }
        FlukeHandler *h = calibration->handler();
        h->prMeasUEmulMode->setValue(2);
        DialogCalibAutoMeasMa current(h);
        DialogCalibAutoMeasR resistors(h);
        DialogCalibAutoMeasMv voltage(h);
        int n = 0;
        for (QDialog *d : {static_cast<QDialog *>(&current), static_cast<QDialog *>(&resistors),
                           static_cast<QDialog *>(&voltage)}) {
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            QCOMPARE(d->windowTitle(), w->windowTitle());
            QVERIFY(d->grab().save(QStringLiteral("/tmp/calib_dialog_%1.png").arg(++n)));
        }
        calibration->autoPage()->addInfoText(
            QStringLiteral("Запуск процедуры градуировки измерения тока..."));
        calibration->autoPage()->setRunning(true, 9);
        QVERIFY(w->showTab(TabId::CalibAuto));
        QVERIFY(w->grab().save(QStringLiteral("/tmp/calib_page_running.png")));
        calibration->autoPage()->setRunning(false, 0);
    }

    // Every closing hook runs, in the order registered; the controller's
    // settings are written only after a change.
    void closeRunsHooksInOrder()
    {
        QStringList order;
        MainWindow::setStageHook(MainWindow::StageClosing,
                                 [&](MainWindow *) { order << QStringLiteral("first"); });
        TabCalibration::registerInMainWindow();
        MainWindow::addStageHook(MainWindow::StageClosing, [&](MainWindow *w) {
            order << QStringLiteral("last");
            // The calibration hook ran before: "grad.ini" is there when it should be.
            order << (QFile::exists(gradPath()) ? QStringLiteral("grad") : QStringLiteral("no grad"));
            Q_UNUSED(w);
        });
        {
            WindowRig rig;
            MainWindow *w = rig.build();
            QFile::remove(gradPath());
            QVERIFY(closeWindow(w));
            QCOMPARE(order, (QStringList{QStringLiteral("first"), QStringLiteral("last"),
                                         QStringLiteral("no grad")}));
        }
        order.clear();
        {
            WindowRig rig;
            MainWindow *w = rig.build();
            QFile::remove(gradPath());
            FlukeHandler *h = page(w)->handler();
            h->prFlukeMeasurePause->setValue(42);
            h->onParameterChange();
            QVERIFY(closeWindow(w));
            QCOMPARE(order,
                     (QStringList{QStringLiteral("first"), QStringLiteral("last"), QStringLiteral("grad")}));
            QFile f(gradPath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll().contains("42"));
        }
        MainWindow::setStageHook(MainWindow::StageClosing, {});
    }

    // Records a held "grad.db" kept out when the window closes: the user is told where they wait,
    // and the next start of the program writes them.
    void closeWithRecordsWaiting()
    {
        TabCalibration::registerInMainWindow();
        CalibDb::LockHolder holder;
        {
            GradDatabase::close(); // this home's file, not an earlier window's
            WindowRig rig;
            MainWindow *w = rig.build();
            ModelDatabaseCalibList *records = ModelDatabaseCalibList::instance();
            QVERIFY(records);
            QVERIFY(holder.lock());
            QVERIFY(records->enqueueRecord(CalibDb::record(66, QDate(2026, 6, 1), 3, 2)));
            QVERIFY(!records->writeRecords());
            QTRY_COMPARE(rig.messages, QStringList{GradDatabase::busyText()});
            QVERIFY(closeWindow(w));
            QCOMPARE(rig.messages.size(), 2);
            QVERIFY2(
                rig.messages.last().contains(QStringLiteral("(1)")) &&
                    rig.messages.last().contains(QDir::toNativeSeparators(PendingCalibRecords::filePath())),
                qPrintable(rig.messages.last()));
            rig.destroyWindow();
            GradDatabase::close();
            QVERIFY(holder.release());

            // The program started again in the same home.
            w = rig.build();
            QTRY_COMPARE_WITH_TIMEOUT(
                CalibDb::shell(QStringLiteral("SELECT serial, device, signal FROM table_calib;")),
                QStringLiteral("66|3|2"), 20000);
            QVERIFY(!QFile::exists(PendingCalibRecords::filePath()));
            QVERIFY(closeWindow(w));
            QCOMPARE(rig.messages.size(), 2);
            rig.destroyWindow();
            GradDatabase::close();
        }
        MainWindow::setStageHook(MainWindow::StageClosing, {});
    }
};

QTEST_MAIN(TestCalibPageWindow)
#include "tst_calib_page_window.moc"

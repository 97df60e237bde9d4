// The manual calibration page's writes while the automatic calibration runs (the window is
// unlocked during a run): the meter follows what navu-sim reproduces, and the R 4000 Ом run is at
// the stabilisation of its lower point. Nothing the user did not edit reaches the calibrator, a
// write that would move what the run set is refused with a word, and the run goes on. What
// reached the calibrator is read from the simulator's own log.

#include "calibration/CalibRunRig.h"
#include "calibration/ModelCalibration.h"
#include "framework/HAbstractTableModel.h"

#include <QFile>
#include <QScopeGuard>

#include <cmath>

using namespace CalibRunRig;

namespace {

// A write the calibrator took that touches the calibration registers (H336..559), from the
// simulator's log lines ("<function> <address> <count> <outcome>").
QStringList calibrationWrites(const QStringList &logged)
{
    QStringList writes;
    for (const QString &line : logged) {
        const QStringList w = line.split(QLatin1Char(' '));
        if (w.size() < 4 || (w.at(0) != QLatin1String("6") && w.at(0) != QLatin1String("16")))
            continue;
        const int first = w.at(1).toInt();
        const int last = first + w.at(2).toInt() - 1;
        if (last >= 336 && first <= 559)
            writes << line;
    }
    return writes;
}

double fileNumber(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nan("");
    bool ok = false;
    const double v = QString::fromLatin1(f.readAll()).trimmed().toDouble(&ok);
    return ok ? v : std::nan("");
}

} // namespace

class TestCalibPageRunWrite : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        Timing::setScale(0.15);
        // The run's waits for the driver keep the floor a loaded machine needs (as the close's do).
        Timing::setLinkFloor(TestSupport::LoadedLinkFloorMs);
        setUpProgram(m_dir);
    }

    // What the user does on "Ручная градуировка" during the run: "Записать" untouched, "Записать"
    // after typing a coefficient, "Установить" of "Значение" (which sets the output), "Сохранить"
    // or "Загрузить" (the saved calibration, H435), or "Считать", which is let through without a
    // word. Nothing reaches the calibration registers, the calibrator keeps the lower point the run
    // set, and the run takes it and goes on.
    void manualWriteDuringRun_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("said"); // the start of the one message
        QTest::newRow("Записать untouched")
            << QStringLiteral("write")
            << QStringLiteral("Изменённых значений нет: в калибратор ничего не записано.");
        QTest::newRow("Записать after an edit")
            << QStringLiteral("edit B0")
            << QStringLiteral("Идёт процедура градуировки: значения «B0» не записаны");
        QTest::newRow("Установить of Значение")
            << QStringLiteral("set value")
            << QStringLiteral("Идёт процедура градуировки: нажатие кнопки строки");
        QTest::newRow("Сохранить") << QStringLiteral("save")
                                   << QStringLiteral(
                                          "Идёт процедура градуировки: калибровочные параметры не сохранены");
        QTest::newRow("Загрузить") << QStringLiteral("load")
                                   << QStringLiteral(
                                          "Идёт процедура градуировки: калибровочные параметры не загружены");
        QTest::newRow("Считать") << QStringLiteral("read") << QString();
    }
    void manualWriteDuringRun()
    {
        QFETCH(QString, action);
        QFETCH(QString, said);
        // The meter reads what the calibrator reproduces.
        const QString reproduced = m_dir.filePath(QStringLiteral("navu.resistance"));
        QFile::remove(reproduced);
        QVERIFY(setMeter(QStringLiteral("source %1\nnoise 0.00000002\n").arg(reproduced).toUtf8()));
        NavuSimProcess sim;
        QVERIFY(startSimulator(sim));
        QVERIFY(sim.control(QStringLiteral("resistance file ") + reproduced));

        WindowRig rig;
        MainWindow *w = shownWindow(rig);
        QVERIFY(w);
        TabCalibration *p = page(w);
        QVERIFY(p);
        FlukeHandler *h = p->handler();
        // A settling delay long enough for the user's press to come inside it.
        h->prFlukeMeasurePause->setValue(60);
        ModalAnswers answers({});
        // The run ends with the case, whatever the case found.
        auto stopRun = qScopeGuard([p] { p->finishProcedure(TabCalibration::CloseWaitMs); });
        startRun(w, rig, sim, answers, 12);
        if (QTest::currentTestFailed())
            return;
        // The lower point of the range.
        QVERIFY2(TestSupport::waitFor([&] { return std::fabs(fileNumber(reproduced) - 2000) < 1; }, 20000),
                 qPrintable(QString::number(fileNumber(reproduced)) + QLatin1Char('\n') +
                            p->autoPage()->logView()->toPlainText()));
        const double lower = fileNumber(reproduced);

        QVERIFY(w->showTab(TabId::CalibManual));
        rig.messages.clear();
        const int mark = sim.mark();
        if (action == QLatin1String("edit B0")) {
            ModelCalibration *model = ModelCalibration::instance();
            int row = 0;
            while (row < model->rowCount() && model->index(row, 0).data().toString() != QStringLiteral("B0"))
                ++row;
            QVERIFY(row < model->rowCount());
            model->coeffLow.b0.setValue(model->coeffLow.b0.value() == 1.25 ? 1.125 : 1.25);
            QVERIFY(model->setData(model->index(row, 1), QVariant(), EditedRole));
        }
        // The bar's buttons by their place: "Считать", "Записать", "Загрузить", "Сохранить".
        const int place = action == QLatin1String("read")   ? 1
                          : action == QLatin1String("load") ? 3
                          : action == QLatin1String("save") ? 4
                                                            : 2;
        HButton *pressed = p->barButton(place);
        QVERIFY(pressed->isVisible() && pressed->isEnabled());
        if (action == QLatin1String("set value"))
            p->onTableButtonPressed(14);
        else
            QTest::mouseClick(pressed, Qt::LeftButton);
        QTest::qWait(Timing::ms(3000));
        QVERIFY(h->isRunning());
        QVERIFY2(!p->autoPage()->logView()->toPlainText().contains(QStringLiteral("Значение:")),
                 "the lower point was taken before the press was looked at");
        QCOMPARE(calibrationWrites(sim.logSince(mark)), QStringList());
        if (said.isEmpty()) {
            QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.messages.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(rig.messages.size(), 1);
            QVERIFY2(rig.messages.first().startsWith(said), qPrintable(rig.messages.first()));
        }
        QCOMPARE(fileNumber(reproduced), lower);

        // The run takes the lower point the calibrator still reproduces, and goes on to the upper one.
        QVERIFY2(TestSupport::waitFor([&] { return std::fabs(fileNumber(reproduced) - 4000) < 1; }, 60000),
                 qPrintable(p->autoPage()->logView()->toPlainText()));

        procedureButton(p, 0)->click();
        QVERIFY(TestSupport::waitFor([&] { return !h->isRunning(); }, 30000));
        w->close();
        QVERIFY(TestSupport::waitFor([&] { return w->closeState() == 2; }, 90000));
    }

    // The run stopped mid-way, by the page's "Стоп" (which also takes the calibrator out of its
    // calibration mode, and that stops the run once more) or by the procedure's own "Остановить":
    // the run's end loads the calibrator's saved calibration (H435 := 1) and the log says how that
    // ended, done or not confirmed with what the calibrator may hold; never a time-out for a load
    // that then goes out.
    void stopRestoresSavedCalibration_data()
    {
        QTest::addColumn<QString>("stop");  // "page" or "procedure"
        QTest::addColumn<bool>("answered"); // the calibrator answers the load's write of H435
        QTest::addColumn<QString>("said");
        const QString done =
            QStringLiteral("Калибровочные коэффициенты НАВУ восстановлены из энергонезависимой памяти.");
        const QString unconfirmed = QStringLiteral("Восстановление калибровочных коэффициентов НАВУ не "
                                                   "подтверждено калибратором: НАВУ может хранить "
                                                   "коэффициенты, установленные процедурой.");
        QTest::newRow("page's Стоп") << QStringLiteral("page") << true << done;
        QTest::newRow("page's Стоп, load unanswered") << QStringLiteral("page") << false << unconfirmed;
        QTest::newRow("Остановить") << QStringLiteral("procedure") << true << done;
        QTest::newRow("Остановить, load unanswered") << QStringLiteral("procedure") << false << unconfirmed;
    }
    void stopRestoresSavedCalibration()
    {
        QFETCH(QString, stop);
        QFETCH(bool, answered);
        QFETCH(QString, said);
        // The meter reads a resistance far from every point: the run waits for it to settle.
        QVERIFY(setMeter("value 250\nnoise 0.00000002\n"));
        NavuSimProcess sim;
        QVERIFY(startSimulator(sim));
        WindowRig rig;
        MainWindow *w = shownWindow(rig);
        QVERIFY(w);
        TabCalibration *p = page(w);
        QVERIFY(p);
        FlukeHandler *h = p->handler();
        ModalAnswers answers({});
        auto stopRun = qScopeGuard([p] { p->finishProcedure(TabCalibration::CloseWaitMs); });
        startRun(w, rig, sim, answers, 12);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(sim.control(QStringLiteral("set H 435 0")));
        if (!answered)
            QVERIFY(sim.control(QStringLiteral("silence -1 16 435")));
        const int mark = sim.mark();
        QTextBrowser *log = p->autoPage()->logView();
        const int logMark = log->toPlainText().size();
        if (stop == QLatin1String("page")) {
            HButton *button = p->barButton(0);
            QCOMPARE(int(button->id()), 3);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            procedureButton(p, 0)->click();
        }
        QVERIFY(TestSupport::waitFor(
            [&] {
                return !h->isRunning() &&
                       log->toPlainText().mid(logMark).contains(QStringLiteral("прервана"));
            },
            TestSupport::loadedMs(60000)));
        // The driver's last steps of the stop (the load's calibration read) run out.
        QVERIFY(TestSupport::waitFor([] { return !ModbusHandler::instance()->actionPending(); },
                                     TestSupport::loadedMs(30000)));
        QVERIFY(sim.control(QStringLiteral("clear")));
        const QString told = log->toPlainText().mid(logMark);
        QVERIFY2(told.contains(said), qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("Таймаут")), qPrintable(told));
        // At the far end: the load went out once, and the calibrator holds it when it answered.
        const QStringList loads =
            sim.logSince(mark).filter(QRegularExpression(QStringLiteral("^(6|16) 435 ")));
        QVERIFY2(!loads.isEmpty(), qPrintable(sim.logSince(mark).join(QLatin1Char('|'))));
        QVERIFY2(loads.filter(QStringLiteral(" ok")).size() == (answered ? 1 : 0),
                 qPrintable(loads.join('|')));
        QCOMPARE(NavuLinkProbe::readHolding(sim.port(), 435, 1), QVector<quint16>{quint16(answered ? 1 : 0)});
        QVERIFY2(rig.messages.isEmpty(), qPrintable(rig.messages.join(QLatin1Char('\n'))));

        w->close();
        QVERIFY(TestSupport::waitFor([&] { return w->closeState() == 2; }, 90000));
    }
};

QTEST_MAIN(TestCalibPageRunWrite)
#include "tst_calib_page_runwrite.moc"

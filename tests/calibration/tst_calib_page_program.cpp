// The calibration page in the program as it starts (the process-wide objects
// made by the main window in its own order), connected to the calibrator
// simulator: the automatic log saved into the connected calibrator's folder,
// and numbers typed into the manual table reaching the calibrator as typed.

#include "app/MainWindow.h"
#include "app/WindowRig.h"
#include "calibration/TabCalibAuto.h"
#include "calibration/TabCalibration.h"
#include "framework/EditField.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HTabWidget.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"
#include "framework/ScreenLocker.h"
#include "framework/StartOptions.h"
#include "framework/TabId.h"
#include "support/NavuLinkProbe.h"
#include "verification/ModalAnswers.h"
#include "support/TestSupport.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

namespace {

const QString kSerial = QStringLiteral("7700042");

// Key clicks carrying any text (QTest::keyClicks takes ASCII only).
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestCalibPageProgram : public QObject {
    Q_OBJECT

private:
    NavuSimProcess m_sim;
    WindowRig *m_rig = nullptr;
    TabCalibration *m_page = nullptr;

    // Reads the calibrator's status so that the page follows its mode.
    bool inCalibrationMode()
    {
        ModbusHandler *driver = ModbusHandler::instance();
        return TestSupport::waitFor(
            [&] {
                if (m_page->barButton(0)->id() == 3)
                    return true;
                driver->requestAction(ModbusHandler::actReadStatus);
                return false;
            },
            20000);
    }

    // The editor of the first row of the manual table captioned `name`, opened; its line edit.
    QLineEdit *openManualEditor(const QString &name)
    {
        if (!unlocked())
            return nullptr;
        HTableView *table = m_page->table();
        QAbstractItemModel *model = table->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString() != name)
                continue;
            const QModelIndex cell = model->index(r, 1);
            // An editor closed before is gone first.
            table->setCurrentIndex(model->index(r, 0));
            if (!TestSupport::waitFor([&] { return !table->indexWidget(cell); }, TestSupport::loadedMs(5000)))
                return nullptr;
            table->scrollTo(cell);
            table->setCurrentIndex(cell);
            if (!table->indexWidget(cell))
                table->edit(cell);
            auto *field = qobject_cast<PrField *>(table->indexWidget(cell));
            QLineEdit *line = field ? field->editor()->editor()->findChild<QLineEdit *>() : nullptr;
            if (line) {
                line->setFocus();
                line->selectAll();
            }
            return line;
        }
        return nullptr;
    }

    // The window unlocked after the driver's last action.
    static bool unlocked()
    {
        return TestSupport::waitFor([] { return !ScreenLocker::instance()->isLocked(); }, 20000);
    }

    // "Записать" and the end of the write it asks for.
    bool writeToCalibrator()
    {
        TestSupport::QueuedSpy finished(ModbusHandler::instance(), &ModbusHandler::signalActionFinished);
        QTest::mouseClick(m_page->barButton(2), Qt::LeftButton);
        return finished.waitForFirst(int(ModbusHandler::actCalibrationWriteSelect), 20000) && unlocked();
    }

    double calibratorB0() const
    {
        const QVector<quint16> regs = NavuLinkProbe::readHolding(m_sim.port(), 452, 4);
        return regs.size() == 4 ? NavuLinkProbe::doubleAt(regs, 0) : std::nan("");
    }

private slots:
    void initTestCase()
    {
        // No GPIB library: the meter is not this test's.
        qputenv("NAVU_GPIB_LIBRARY", QByteArray("/nonexistent/libgpib.so.0"));
        Timing::setScale(0.05);
        StartOptions::instance().parse({QStringLiteral("ARM_NAVU"), QStringLiteral("--calibration")});
        TabCalibration::registerInMainWindow();
        QVERIFY(WindowRig::startSimulator(
            m_sim, {QStringLiteral("--serial"), kSerial, QStringLiteral("--mode"), QStringLiteral("4")}));
        m_rig = new WindowRig;
        MainWindow *w = m_rig->build();
        w->resize(1280, 800);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        m_page = qobject_cast<TabCalibration *>(w->tabWidget()->tab(TabId::Calibration));
        QVERIFY(m_page);
    }
    void cleanupTestCase()
    {
        delete m_rig;
        *GlobalTexts::instance()->locale() = QLocale::system();
    }
    void init() { m_rig->messages.clear(); }

    // Connected, the file dialog offers the calibrator's own folder and nothing
    // is reported; a serial that names no folder is refused once, with its reason.
    void saveLogIntoCalibratorFolder()
    {
        QVERIFY(m_rig->connectTcp(m_sim.port()));
        QVERIFY(inCalibrationMode());
        QVERIFY(unlocked());
        QVERIFY(m_rig->window->showTab(TabId::CalibAuto));
        m_page->autoPage()->addInfoText(QStringLiteral("Запуск процедуры градуировки"));
        m_page->autoPage()->addInfoText(QStringLiteral("Точка 1 В, ΔА = 0.0001 В"), 3);
        HButton *save = m_page->barButton(5);
        QCOMPARE(int(save->id()), 6);
        QTRY_VERIFY(save->isEnabled());
        QString offered;
        ModalAnswers answers({[&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            offered = dialog->selectedFiles().value(0);
            dialog->reject();
        }});
        save->click();
        QVERIFY(answers.done());
        QCOMPARE(m_rig->messages, QStringList());
        const QString folder =
            Configurator::instance()->configFolder() + QStringLiteral("Calibration/") + kSerial;
        QVERIFY2(offered.startsWith(folder + QLatin1Char('/')), qPrintable(offered));
        QVERIFY(QDir(folder).exists());

        // What the calibrator said of its serial, as a calibrator without one says it.
        RegisterBlock &info = DeviceNavu::instance()->blockInfo;
        info.setDataString(20, QString(), 20);
        save->click();
        info.setDataString(20, kSerial, 20);
        QCOMPARE(m_rig->messages.size(), 1);
        QVERIFY2(m_rig->messages.first().startsWith(QStringLiteral("Серийный номер прибора")),
                 qPrintable(m_rig->messages.first()));
    }

    // B0 (0,5..1,5) typed with either separator in either locale reaches the
    // calibrator as typed; a number outside the range is refused with a
    // message and "Записать" sends the value kept, never a limit.
    void typedB0Written_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("written");
        QTest::newRow("comma locale, point") << "ru_RU"
                                             << "0.75" << 0.75;
        QTest::newRow("comma locale, comma") << "ru_RU"
                                             << "0,625" << 0.625;
        QTest::newRow("point locale, comma") << "C"
                                             << "0,9" << 0.9;
        QTest::newRow("point locale, point") << "C"
                                             << "0.55" << 0.55;
    }
    void typedB0Written()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(double, written);
        *GlobalTexts::instance()->locale() = QLocale(locale);
        if (!DeviceNavu::instance()->isConnected())
            QVERIFY(m_rig->connectTcp(m_sim.port()));
        QVERIFY(inCalibrationMode());
        QVERIFY(m_rig->window->showTab(TabId::CalibManual));

        QLineEdit *line = openManualEditor(QStringLiteral("B0"));
        QVERIFY(line);
        typeText(line, typed);
        // Kept as typed until the edit ends: the keystroke filter changes no character.
        QCOMPARE(line->text(), typed);
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(writeToCalibrator());
        QTRY_COMPARE(calibratorB0(), written);

        line = openManualEditor(QStringLiteral("B0"));
        QVERIFY(line);
        typeText(line, QStringLiteral("2"));
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(m_rig->messages.size(), 1);
        QVERIFY2(m_rig->messages.first().contains(QStringLiteral("«B0»")),
                 qPrintable(m_rig->messages.first()));
        // The refused number is no edit: nothing is written, and that is said.
        TestSupport::QueuedSpy finished(ModbusHandler::instance(), &ModbusHandler::signalActionFinished);
        QTest::mouseClick(m_page->barButton(2), Qt::LeftButton);
        QCOMPARE(m_rig->messages.size(), 2);
        QCOMPARE(m_rig->messages.last(),
                 QStringLiteral("Изменённых значений нет: в калибратор ничего не записано."));
        QTest::qWait(Timing::ms(2000));
        QVERIFY(!finished.containsFirst(int(ModbusHandler::actCalibrationWriteSelect)));
        QCOMPARE(calibratorB0(), written);
    }

    // A value sent ("Записать", a row's "Установить") while a procedure's read
    // (procedures run with the window unlocked) is still under way, its answer
    // late: the value typed reaches the calibrator and stays in the image, not
    // the one the read brought back.
    void sendWaitsForProcedureRead_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("action"); // the write that sends it
        QTest::newRow("Записать") << QStringLiteral("B0") << 452
                                  << int(ModbusHandler::actCalibrationWriteSelect);
        QTest::newRow("Установить") << QStringLiteral("Значение") << 358
                                    << int(ModbusHandler::actWriteEmulValue);
    }
    void sendWaitsForProcedureRead()
    {
        QFETCH(QString, row);
        QFETCH(int, address);
        QFETCH(int, action);
        *GlobalTexts::instance()->locale() = QLocale(QStringLiteral("C"));
        if (!DeviceNavu::instance()->isConnected())
            QVERIFY(m_rig->connectTcp(m_sim.port()));
        QVERIFY(inCalibrationMode());
        QVERIFY(m_rig->window->showTab(TabId::CalibManual));
        auto held = [&] {
            const QVector<quint16> regs = NavuLinkProbe::readHolding(m_sim.port(), address, 4);
            return regs.size() == 4 ? NavuLinkProbe::doubleAt(regs, 0) : std::nan("");
        };
        const double typed = held() == 0.8 ? 0.7 : 0.8;
        QLineEdit *line = openManualEditor(row);
        QVERIFY(line);
        typeText(line, QString::number(typed));
        QTest::keyClick(line, Qt::Key_Return);

        ModbusHandler *driver = ModbusHandler::instance();
        QVERIFY(m_sim.control(QStringLiteral("slow 900 1 3 %1").arg(address < 436 ? 336 : 436)));
        TestSupport::QueuedSpy finished(driver, &ModbusHandler::signalActionFinished);
        driver->setLockSuppressed(true);
        const bool asked = driver->requestAction(ModbusHandler::actCalibrationRead);
        if (action == ModbusHandler::actCalibrationWriteSelect)
            QTest::mouseClick(m_page->barButton(2), Qt::LeftButton);
        else
            m_page->onTableButtonPressed(14);
        driver->setLockSuppressed(false);
        QVERIFY(asked);
        QVERIFY(finished.waitForFirst(action, 30000));
        QVERIFY(unlocked());
        QCOMPARE(held(), typed);
        RegisterBlock &block = address < 436 ? DeviceNavu::instance()->blockCalibration
                                             : DeviceNavu::instance()->blockCoefficients;
        QCOMPARE(block.dataDouble(address - block.start()), typed);
        QVERIFY(m_sim.control(QStringLiteral("clear")));
    }

    // "Считать" the calibrator leaves unanswered: the refusal names the silent line.
    void silentReadNamed()
    {
        if (!DeviceNavu::instance()->isConnected())
            QVERIFY(m_rig->connectTcp(m_sim.port()));
        QVERIFY(inCalibrationMode());
        QVERIFY(m_rig->window->showTab(TabId::CalibManual));
        QVERIFY(unlocked());
        QVERIFY(m_sim.control(QStringLiteral("silence -1")));
        TestSupport::QueuedSpy finished(ModbusHandler::instance(), &ModbusHandler::signalActionFinished);
        QTest::mouseClick(m_page->barButton(1), Qt::LeftButton);
        const bool read = finished.waitForFirst(int(ModbusHandler::actCalibrationRead), 60000);
        QVERIFY(m_sim.control(QStringLiteral("clear")));
        QVERIFY(read);
        QTRY_VERIFY(!m_rig->messages.isEmpty());
        QCOMPARE(m_rig->messages.first(), QStringLiteral("Ошибка чтения параметров!\nКалибратор не отвечает: "
                                                         "параметры градуировки не считаны."));
        QVERIFY(unlocked());
    }
};

QTEST_MAIN(TestCalibPageProgram)
#include "tst_calib_page_program.moc"

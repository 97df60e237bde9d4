// The calibration page on the bench (the calibrator and auxiliary calibrator
// simulators, the comparator simulator and the simulated meter, clock sped
// up): the bar and the calibration mode as status reads report it, ranges run
// from the page's buttons with their prompts answered, a stop, the close
// during a run, and manual values written into the simulated calibrator.

#include "BenchRig.h"
#include "calibration/TabCalibAuto.h"
#include "calibration/TabCalibration.h"
#include "framework/HButton.h"
#include "framework/HTabWidget.h"
#include "framework/TabId.h"
#include "framework/UserMessage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTextBrowser>
#include <QtTest>

namespace {

// A second Modbus client of the calibrator simulator: what the calibrator holds.
class SecondClient {
public:
    explicit SecondClient(quint16 port) : m_ctx(modbus_new_tcp("127.0.0.1", port))
    {
        if (m_ctx && modbus_connect(m_ctx) != 0) {
            modbus_free(m_ctx);
            m_ctx = nullptr;
        }
        if (m_ctx) {
            modbus_set_slave(m_ctx, 1);
            const int ms = Timing::linkMs(5000);
            modbus_set_response_timeout(m_ctx, uint32_t(ms / 1000), uint32_t(ms % 1000) * 1000);
        }
    }
    ~SecondClient()
    {
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }
    bool isOpen() const { return m_ctx != nullptr; }
    // An IEEE 754 double in four holding registers, lowest word first.
    double readDouble(int address)
    {
        uint16_t r[4] = {};
        if (!m_ctx || modbus_read_registers(m_ctx, address, 4, r) != 4)
            return NAN;
        quint64 bits = 0;
        for (int k = 3; k >= 0; --k)
            bits = (bits << 16) | r[k];
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    modbus_t *m_ctx;
};

// Answers the operator messages of a run with "Далее", as they come, and
// records their texts; any other modal window takes the next queued step.
class MessageAnswerer : public QObject {
public:
    using Step = std::function<void(QWidget *)>;
    MessageAnswerer()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w == m_last)
                return;
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == QStringLiteral("Далее")) {
                        m_last = w;
                        texts << box->text();
                        b->click();
                        return;
                    }
            }
            if (steps.isEmpty())
                return;
            m_last = w;
            dialogs << QString::fromLatin1(w->metaObject()->className());
            steps.takeFirst()(w);
        });
        m_timer.start();
    }
    QStringList texts;
    QStringList dialogs;
    QList<Step> steps;

private:
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

HButton *procedureButton(TabCalibAuto *page, uchar key)
{
    for (HButton *b : page->startButtons())
        if (b->id() == key)
            return b;
    return nullptr;
}

} // namespace

class TestCalibPageBench : public QObject {
    Q_OBJECT

private:
    BenchRig *m_rig = nullptr;
    TabCalibration *m_page = nullptr;
    QTemporaryDir m_home;
    QStringList m_messages;
    MessageAnswerer *m_answerer = nullptr;

    // The page's controller set up as the bench's own: the same ports and delay.
    void setUpPage()
    {
        m_page = new TabCalibration(nullptr);
        m_page->setDriver(&m_rig->driver, &m_rig->device);
        FlukeHandler *h = m_page->handler();
        h->updatePorts();
        h->prDeviceMk70Port->setValue(m_rig->handler->prDeviceMk70Port->value());
        h->prDeviceNavu7700Mode->setValue(1);
        h->prDeviceNavu7700Port->setValue(m_rig->handler->prDeviceNavu7700Port->value());
        h->prFlukeMeasurePause->setValue(15);
        h->prMeasUEmulMode->setValue(1);
        // The records page registered the real store: the bench keeps its own.
        FlukeHandler::setRecordStore(&m_rig->records);
    }

    // Reads the calibrator's status through the driver and lets the page see it.
    bool readStatus()
    {
        const int before = m_rig->driverActions().count(ModbusHandler::actReadStatus);
        if (!m_rig->driver.requestAction(ModbusHandler::actReadStatus))
            return false;
        return TestSupport::waitFor(
            [&] { return m_rig->driverActions().count(ModbusHandler::actReadStatus) > before; }, 10000);
    }

    QString logText() const { return m_page->autoPage()->logView()->toPlainText(); }

    // Presses a procedure button and waits for the run's end line; the line, or empty.
    QString runFromButton(uchar key, int timeoutMs = 120000)
    {
        TabCalibAuto *page = m_page->autoPage();
        HButton *b = procedureButton(page, key);
        if (!b || b->isHidden())
            return QString();
        b->click();
        if (!page->isRunning())
            return QString();
        if (!TestSupport::waitFor([&] { return !page->isRunning(); }, timeoutMs))
            return QString();
        return logText().split(QLatin1Char('\n')).last();
    }

private slots:
    void initTestCase()
    {
        // The records page opens its database in the home's documents.
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
        Timing::setScale(0.01);
        UserMessage::setHandler([this](const QString &text) { m_messages << text; });
        m_answerer = new MessageAnswerer;
        m_rig = new BenchRig;
        QVERIFY(m_rig->start());
        setUpPage();
    }
    void cleanupTestCase()
    {
        // The driver's thread ends before the page goes: a signal emitted there while
        // its receiver is deleted leaves Qt's connection record behind.
        m_rig->driver.stopAndWait();
        delete m_page;
        delete m_rig;
        delete m_answerer;
        UserMessage::setHandler(nullptr);
    }
    void init()
    {
        m_rig->reset();
        m_messages.clear();
        m_page->handler()->prAutoCalibMode->setValue(0);
        m_page->handler()->prActiveCalib->setValue(1);
        m_page->handler()->prActiveCheck->setValue(1);
        m_page->autoPage()->onAutoCalibModeChange();
    }

    // Idle at first with the automatic page in front; a status read in the
    // calibration mode turns "Старт" into "Стоп" and enables the pages.
    void barAndCalibrationMode()
    {
        TabCalibration &page = *m_page;
        auto shown = [&] {
            QList<int> ids;
            for (int i = 0; i < 10; ++i)
                if (page.barButton(i)->isVisibleTo(&page))
                    ids << page.barButton(i)->id();
            return ids;
        };
        HButton *start = page.barButton(0);
        QCOMPARE(page.subTabs()->currentIndex(), 1);
        QCOMPARE(shown(), (QList<int>{2, 6}));
        QCOMPARE(start->text(), QStringLiteral("Старт"));
        QVERIFY(!page.autoPage()->isEnabled());
        QVERIFY(page.showSubTab(TabId::CalibManual));
        QCOMPARE(shown(), (QList<int>{2, 0, 1, 5, 4}));
        for (int i = 1; i < 5; ++i)
            QVERIFY(!page.barButton(i)->isEnabled());
        QVERIFY(page.showSubTab(TabId::CalibDatabase));
        QCOMPARE(shown(), (QList<int>{2, 7, 8}));
        QVERIFY(page.showSubTab(TabId::CalibProtocol));
        QCOMPARE(shown(), (QList<int>{2, 9, 10}));
        QVERIFY(!page.showSubTab(TabId::Calibration));

        QVERIFY(readStatus());
        QVERIFY(TestSupport::waitFor([&] { return page.isCalibrationMode(); }, 10000));
        QCOMPARE(start->text(), QStringLiteral("Стоп"));
        QCOMPARE(int(start->id()), 3);
        for (int i = 1; i < 5; ++i)
            QVERIFY(page.barButton(i)->isEnabled());
        QVERIFY(page.autoPage()->isEnabled());
        // The same report again changes nothing.
        QVERIFY(readStatus());
        QCOMPARE(int(start->id()), 3);
        QVERIFY(page.showSubTab(TabId::CalibAuto));
        QCOMPARE(shown(), (QList<int>{3, 6}));
    }

    // U 12 В from its button: the run ends well and the calibrator holds the
    // lower and upper points as its coefficients.
    void reproductionRangeFromButton()
    {
        QVERIFY(m_page->isCalibrationMode());
        const QString last = runFromButton(3);
        QVERIFY2(last.endsWith(QStringLiteral(
                     "Процедура градуировки воспроизведения напряжения 12 В успешно завершена")),
                 qPrintable(logText()));
        const QStringList lines = logText().split(QLatin1Char('\n'));
        QVERIFY(lines.first().endsWith(
            QStringLiteral("Запуск процедуры градуировки воспроизведения напряжения 12 В...")));
        SecondClient client(m_rig->bench.port);
        QVERIFY(client.isOpen());
        QVERIFY(std::fabs(client.readDouble(346) - -1.0) < 1e-4);
        QVERIFY(std::fabs(client.readDouble(350) - 12.0) < 1e-4);
        QCOMPARE(m_rig->records.written.size(), 1);
        QCOMPARE(m_answerer->texts.last(), QStringLiteral("Процесс завершен!"));
    }

    // U 300 мВ through the comparator: the voltage dialog answered with
    // "Выбрать", both ranges' coefficients computed and recorded.
    void measurementRangeWithDialog()
    {
        m_answerer->dialogs.clear();
        m_answerer->steps = {[](QWidget *w) {
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                if (b->text() == QStringLiteral("Выбрать"))
                    b->click();
        }};
        const QString last = runFromButton(5);
        QVERIFY2(
            last.endsWith(QStringLiteral("Процедура градуировки измерения напряжения мВ успешно завершена")),
            qPrintable(logText()));
        QCOMPARE(m_answerer->dialogs, QStringList{QStringLiteral("DialogCalibAutoMeasMv")});
        QCOMPARE(logText().count(QStringLiteral("Коэффициент: ")), 2);
        QCOMPARE(m_rig->records.written.size(), 2);
    }

    // I 25 мА asks for the reference resistor; the value typed is the one used.
    void resistorPromptAnswered()
    {
        m_answerer->dialogs.clear();
        m_answerer->steps = {[](QWidget *w) {
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->accept();
        }};
        const QString last = runFromButton(4);
        QCOMPARE(m_answerer->dialogs, QStringList{QStringLiteral("DialogParameterEdit")});
        QVERIFY2(
            last.endsWith(QStringLiteral("Процедура градуировки воспроизведения тока успешно завершена")),
            qPrintable(logText()));
    }

    // The stop button ends a run as stopped; the displays go.
    void stopButton()
    {
        TabCalibAuto *page = m_page->autoPage();
        procedureButton(page, 3)->click();
        QVERIFY(page->isRunning());
        QVERIFY(TestSupport::waitFor([&] { return logText().count(QLatin1Char('\n')) >= 4; }, 20000));
        procedureButton(page, 0)->click();
        QVERIFY(TestSupport::waitFor([&] { return !page->isRunning(); }, 60000));
        QVERIFY2(logText().endsWith(
                     QStringLiteral("Процедура градуировки воспроизведения напряжения 12 В прервана")),
                 qPrintable(logText()));
        QVERIFY(!m_page->handler()->isRunning());
    }

    // Closing during a run stops it and waits for its end.
    void closeDuringRun()
    {
        TabCalibAuto *page = m_page->autoPage();
        procedureButton(page, 2)->click();
        QVERIFY(page->isRunning());
        QVERIFY(TestSupport::waitFor([&] { return logText().count(QLatin1Char('\n')) >= 4; }, 20000));
        QVERIFY(m_page->finishProcedure(TabCalibration::CloseWaitMs));
        QVERIFY(!m_page->handler()->isRunning());
        QVERIFY(TestSupport::waitFor([&] { return !page->isRunning(); }, 10000));
        QVERIFY(logText().endsWith(QStringLiteral("прервана")));
        // Nothing running: nothing to wait for.
        QVERIFY(m_page->finishProcedure(TabCalibration::CloseWaitMs));
    }

    // Values typed in the manual table reach the calibrator with "Записать", each range alone;
    // "Значение", which sets the calibrator's output, goes only by its own "Установить"; a value
    // that is no number is refused and nothing is sent.
    void manualWrite()
    {
        ModelCalibration *model = m_rig->model;
        model->setField(CalibrationModelAccess::CalibrationMode, 0);
        model->setField(CalibrationModelAccess::SignalType, 1);
        model->applyModeLimits();
        model->rebuildRows();
        // As the table's editor reports a value the user applied.
        auto type = [model](ParameterDouble *p, double v) {
            p->setValue(v);
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex cell = model->index(row, 1);
                if (cell.data(ParameterRole).value<void *>() == static_cast<void *>(p))
                    return model->setData(cell, QVariant(), EditedRole);
            }
            return false;
        };
        QVERIFY(type(&model->valueLo, -0.75));
        QVERIFY(type(&model->valueHi, 11.5));
        // What the editor or a read of the calibrator left in a value: no number.
        QVERIFY(type(&model->offsetValue, NAN));
        model->value.setValue(NAN);
        QVERIFY(m_page->showSubTab(TabId::CalibManual));
        HButton *write = m_page->barButton(2);
        QCOMPARE(int(write->id()), 1);
        m_rig->clearDriverActions();
        write->click();
        m_page->onTableButtonPressed(14);
        QCOMPARE(m_messages.size(), 2);
        QTest::qWait(200);
        QVERIFY(!m_rig->driverActions().contains(ModbusHandler::actCalibrationWriteSelect));
        QVERIFY(!m_rig->driverActions().contains(ModbusHandler::actWriteEmulValue));

        SecondClient client(m_rig->bench.port);
        QVERIFY(client.isOpen());
        const double held = client.readDouble(358);
        QVERIFY(type(&model->offsetValue, 0.5));
        QVERIFY(type(&model->value, held == 3.25 ? 2.5 : 3.25));
        write->click();
        QVERIFY(TestSupport::waitFor(
            [&] { return m_rig->driverActions().contains(ModbusHandler::actCalibrationWriteSelect); },
            10000));
        QCOMPARE(client.readDouble(346), -0.75);
        QCOMPARE(client.readDouble(350), 11.5);
        QCOMPARE(client.readDouble(354), 0.5);
        QCOMPARE(client.readDouble(358), held);
        QCOMPARE(m_messages.size(), 3);
        QVERIFY2(
            m_messages.last().contains(QStringLiteral("«Значение» передаётся в калибратор только кнопкой")),
            qPrintable(m_messages.last()));

        // "Значение" alone edited, once the write's read-back is in: nothing goes, and why is said.
        QVERIFY(TestSupport::waitFor(
            [&] { return m_rig->driverActions().contains(ModbusHandler::actReadStatus); }, 10000));
        QTest::qWait(100);
        m_rig->clearDriverActions();
        QVERIFY(type(&model->value, 1.5));
        write->click();
        QCOMPARE(m_messages.size(), 4);
        QCOMPARE(m_messages.last(),
                 QStringLiteral("«Значение» передаётся в калибратор только кнопкой «Установить» "
                                "своей строки. В калибратор ничего не записано."));
        QTest::qWait(200);
        QVERIFY(!m_rig->driverActions().contains(ModbusHandler::actCalibrationWriteSelect));
        QCOMPARE(client.readDouble(358), held);
    }
};

QTEST_MAIN(TestCalibPageBench)
#include "tst_calib_page_bench.moc"

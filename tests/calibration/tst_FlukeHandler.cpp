// The automatic calibration controller: its settings file, its actions table,
// one action at a time, stop and close while an action runs, the averaged
// meter reading and the meter's zero offsets, on the calibration bench.

#include "BenchRig.h"
#include "calibration/TabCalibAuto.h"
#include "framework/Configurator.h"
#include "framework/UserMessage.h"

#include <QLabel>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

class TestFlukeHandler : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    BenchRig *m_rig = nullptr;

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool waitForLine(const QString &start, int timeoutMs = 20000)
    {
        return TestSupport::waitFor(
            [&] {
                for (const auto &l : m_rig->lines)
                    if (l.first.startsWith(start))
                        return true;
                return false;
            },
            timeoutMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
        Configurator::create(this);
        Timing::setScale(0.01);
        m_rig = new BenchRig;
        QVERIFY(m_rig->start());
    }
    void cleanupTestCase() { delete m_rig; }

    void init()
    {
        m_rig->lines.clear();
        m_rig->messages.clear();
        m_rig->progress.clear();
        m_rig->answerPrompts = true;
        m_rig->setMeter(m_rig->meterDefault);
        m_rig->handler->readIntervalMs = 1000;
        m_rig->handler->prActiveCalib->setValue(1);
    }

    // The ten resistance measures share one key and keep their order.
    void settingsRoundTrip()
    {
        FlukeHandler saved;
        saved.prAutoCalibMode->setValue(3);
        saved.prFlukeCurrentReffR->setValue(12.5);
        saved.prDeviceNavu7700TcpIp->setValue(QHostAddress(QStringLiteral("10.1.2.3")));
        for (int i = 0; i < 10; ++i)
            saved.resPoints.at(i)->setValue(100.5 + i * 7);
        saved.onParameterChange();
        QVERIFY(Configurator::instance()->saveGrad(&saved));
        QVERIFY(!saved.settingsChanged.load());
        const QString text =
            QString::fromUtf8(readFile(Configurator::instance()->configFolder() + "grad.ini"));
        QVERIFY(text.startsWith(QStringLiteral("[COMMON]\n")));
        QVERIFY(text.contains(QStringLiteral("prAutoCalibMode=3\n")));
        QVERIFY(text.contains(QStringLiteral("prDeviceNavu7700TcpIp=10.1.2.3\n")));
        QCOMPARE(text.count(QStringLiteral("resPoint=")), 10);
        QVERIFY(text.indexOf(QStringLiteral("resPoint=100.5\n")) <
                text.indexOf(QStringLiteral("resPoint=163.5\n")));

        FlukeHandler loaded;
        Configurator::instance()->loadGrad(&loaded);
        QCOMPARE(int(loaded.prAutoCalibMode->value()), 3);
        QCOMPARE(loaded.prFlukeCurrentReffR->value(), 12.5);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(loaded.resPoints.at(i)->value(), 100.5 + i * 7);
    }

    // Without the GPIB library the settings are still read, so closing does
    // not write the defaults over the user's file; initializing again loads nothing.
    void missingLibraryKeepsSettings()
    {
        FlukeHandler saved;
        saved.prFlukeMeasurePause->setValue(77);
        QVERIFY(Configurator::instance()->saveGrad(&saved));

        const QByteArray library = qgetenv("NAVU_GPIB_LIBRARY");
        qputenv("NAVU_GPIB_LIBRARY", m_home.filePath("none/libgpib.so.0").toUtf8());
        FlukeHandler handler;
        QSignalSpy finished(&handler, &FlukeHandler::signalFilish);
        QVERIFY(!handler.initialize());
        qputenv("NAVU_GPIB_LIBRARY", library);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<uchar>(), uchar(1));
        QCOMPARE(finished.at(0).at(1).value<uchar>(), uchar(1));
        QCOMPARE(handler.prFlukeMeasurePause->value(), 77);
        QVERIFY(!handler.initialize());
        QCOMPARE(finished.size(), 1);
        // Meter actions fail at once.
        TestSupport::QueuedSpy ended(&handler, &FlukeHandler::signalFilish);
        QVERIFY(handler.requestAction(4));
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.at(0).at(1).value<uchar>(), uchar(1));
    }

    // grad.ini as another editor leaves it is read whole: "Градуировка" off stays
    // off. A value that does not read refuses the file whole (every value keeps
    // its own, not the minimum), is named with file, key and text, and the file
    // is kept in a copy.
    void gradIniAsEditorsLeaveIt_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("unread");
        QTest::addColumn<int>("pause");

        const QByteArray grad("[COMMON]\nprAutoCalibMode=2\nprActiveCalib=0\nprActiveCheck=1\n"
                              "prFlukeMeasurePause=40\nprFlukeCurrentReffR=12.5\n\n");
        QByteArray crlf = grad;
        crlf.replace("\n", "\r\n");
        QTest::newRow("as saved") << grad << QString() << 40;
        QTest::newRow("CR LF") << crlf << QString() << 40;
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + grad << QString() << 40;
        QTest::newRow("header with trailing space")
            << QByteArray(grad).replace("[COMMON]\n", "[COMMON] \t\n") << QString() << 40;
        QTest::newRow("pause with an exponent")
            << QByteArray(crlf).replace("=40", "=2e1") << "prFlukeMeasurePause=2e1" << 77;
        QTest::newRow("pause with a comma")
            << QByteArray(grad).replace("=40", "=4,0") << "prFlukeMeasurePause=4,0" << 77;
    }
    void gradIniAsEditorsLeaveIt()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, unread);
        Configurator *c = Configurator::instance();
        const QString folder = c->configFolder();
        for (const QString &copy : QDir(folder).entryList({"grad.ini.copy-*"}, QDir::Files))
            QVERIFY(QFile::remove(folder + copy));
        // The file as it was goes back at the end, for the tests after this one.
        const QByteArray before = readFile(folder + "grad.ini");
        auto restore = qScopeGuard([&] {
            QFile back(folder + "grad.ini");
            if (back.open(QIODevice::WriteOnly | QIODevice::Truncate))
                back.write(before);
            for (const QString &copy : QDir(folder).entryList({"grad.ini.copy-*"}, QDir::Files))
                QFile::remove(folder + copy);
            UserMessage::setHandler(UserMessage::Handler());
        });
        QFile out(folder + "grad.ini");
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(file), file.size());
        out.close();
        QStringList told;
        UserMessage::setHandler([&told](const QString &text) { told << text; });

        FlukeHandler loaded;
        loaded.prFlukeMeasurePause->setValue(77);
        const int mode = loaded.prAutoCalibMode->value();
        const int calib = loaded.prActiveCalib->value();
        const double reference = loaded.prFlukeCurrentReffR->value();
        c->loadGrad(&loaded);
        // A file with a value that does not read is refused whole: nothing of it is taken.
        QCOMPARE(int(loaded.prAutoCalibMode->value()), unread.isEmpty() ? 2 : mode);
        QCOMPARE(int(loaded.prActiveCalib->value()), unread.isEmpty() ? 0 : calib);
        QCOMPARE(loaded.prFlukeCurrentReffR->value(), unread.isEmpty() ? 12.5 : reference);
        QTEST(loaded.prFlukeMeasurePause->value(), "pause");
        const QStringList copies = QDir(folder).entryList({"grad.ini.copy-*"}, QDir::Files);
        if (unread.isEmpty()) {
            QCoreApplication::processEvents();
            QCOMPARE(told, QStringList());
            QCOMPARE(copies, QStringList());
        } else {
            QTRY_COMPARE(told.size(), 1);
            QVERIFY2(told.first().contains(QDir::toNativeSeparators(folder + "grad.ini")),
                     qPrintable(told.first()));
            QVERIFY2(told.first().contains("[COMMON] " + unread + ":"), qPrintable(told.first()));
            QCOMPARE(copies.size(), 1);
            QVERIFY2(told.first().contains(copies.first()), qPrintable(told.first()));
            QCOMPARE(readFile(folder + copies.first()), file);
        }
    }

    void actionsTable_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("call"); // meter call the action makes
        QTest::newRow("connect") << 4 << QString() << 0 << QStringLiteral("ibwrt 16 *IDN?");
        QTest::newRow("identify") << 2 << QString() << 0 << QStringLiteral("ibwrt 16 *IDN?");
        QTest::newRow("command") << 5 << QStringLiteral("DCI 0.0019") << 0
                                 << QStringLiteral("ibwrt 16 DCI 0.0019");
        QTest::newRow("stop") << 1 << QString() << 0 << QString();
        QTest::newRow("unknown") << 22 << QString() << 2 << QString();
        QTest::newRow("far beyond") << 200 << QString() << 2 << QString();
    }
    void actionsTable()
    {
        QFETCH(int, action);
        QFETCH(QString, command);
        QFETCH(int, result);
        QFETCH(QString, call);
        const int calls = m_rig->meterCalls().size();
        m_rig->handler->setCommandText(command);
        QCOMPARE(m_rig->run(uchar(action)), result);
        const QStringList made = m_rig->meterCalls().mid(calls);
        if (call.isEmpty())
            QVERIFY2(made.isEmpty(), qPrintable(made.join('\n')));
        else
            QVERIFY2(made.contains(call), qPrintable(made.join('\n')));
    }

    // Action 0 runs nothing and reports nothing.
    void idleActionIsSilent()
    {
        const int before = m_rig->finished.size();
        QVERIFY(m_rig->handler->requestAction(0));
        QVERIFY(m_rig->handler->requestAction(1));
        QVERIFY(TestSupport::waitFor([&] { return m_rig->finished.size() > before; }, 10000));
        QTest::qWait(50);
        QCOMPARE(m_rig->finished.size(), before + 1);
        QCOMPARE(m_rig->finished.last(), qMakePair(1, 0));
    }

    // Five readings, each shown, then mean, deviation and range.
    void averagedReading()
    {
        QCOMPARE(m_rig->run(3), 0);
        QCOMPARE(m_rig->progress, (QList<int>{16, 33, 50, 66, 83, 100}));
        int values = 0;
        for (const auto &l : m_rig->lines) {
            bool number = false;
            l.first.toDouble(&number);
            values += (l.second == 0 && number) ? 1 : 0;
        }
        QCOMPARE(values, 5);
        const QStringList results = m_rig->texts(3);
        QCOMPARE(results.size(), 3);
        QVERIFY(results.at(0).startsWith(QStringLiteral("Значение: ")));
        QVERIFY(results.at(1).startsWith(QStringLiteral("СКО: ")));
        QVERIFY(results.at(2).startsWith(QStringLiteral("Разница: ")));
    }

    // A reading that is no number, an error status or no answer fails the action.
    void meterFaultFailsReading_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("not a number") << QStringLiteral("nan");
        QTest::newRow("error status") << QStringLiteral("error");
        QTest::newRow("no answer") << QStringLiteral("silence");
    }
    void meterFaultFailsReading()
    {
        QFETCH(QString, fault);
        m_rig->setMeter(m_rig->meterDefault + QStringLiteral("fault %1\n").arg(fault));
        QCOMPARE(m_rig->run(3), 1);
        QCOMPARE(m_rig->texts(1), QStringList{QStringLiteral("Ошибка обмена!")});
        // No result lines, only the restore of the stored coefficients and how it ended.
        QCOMPARE(
            m_rig->texts(3),
            (QStringList{
                QStringLiteral("Восстановление калибровочных коэффициентов из энергонезависимой памяти..."),
                QStringLiteral(
                    "Калибровочные коэффициенты НАВУ восстановлены из энергонезависимой памяти.")}));
    }

    // A failed procedure restores the stored coefficients when calibration is on.
    void failedProcedureRestores_data()
    {
        QTest::addColumn<int>("activeCalib");
        QTest::newRow("calibration on") << 1;
        QTest::newRow("calibration off") << 0;
    }
    void failedProcedureRestores()
    {
        QFETCH(int, activeCalib);
        m_rig->clearDriverActions();
        m_rig->handler->prActiveCalib->setValue(uchar(activeCalib));
        m_rig->setMeter(m_rig->meterDefault + QStringLiteral("fault nan\n"));
        QCOMPARE(m_rig->run(8), 1);
        const bool restored = m_rig->texts(3).contains(
            QStringLiteral("Восстановление калибровочных коэффициентов из энергонезависимой памяти..."));
        QCOMPARE(restored, activeCalib == 1);
        QCOMPARE(m_rig->driverActions().contains(int(ModbusHandler::actCalibrationLoad)), activeCalib == 1);
    }

    // While an action runs another request is refused, not taken and then
    // dropped; a stop during a wait ends the action as stopped.
    void oneActionAtATime()
    {
        FlukeHandler *h = m_rig->handler;
        h->readIntervalMs = 10000000;
        const int before = m_rig->finished.size();
        QVERIFY(h->requestAction(3));
        QVERIFY(!h->requestAction(2));
        QVERIFY(TestSupport::waitFor([&] { return m_rig->progress.size() >= 2; }, 20000));
        QVERIFY(h->isRunning());
        QVERIFY(!h->requestAction(2));
        h->stopRequested.store(true);
        QVERIFY(TestSupport::waitFor([&] { return m_rig->finished.size() > before; }, 20000));
        QCOMPARE(m_rig->finished.at(before), qMakePair(3, 3));
        QCOMPARE(m_rig->run(4), 0);
        QCOMPARE(m_rig->finished.size(), before + 2);
    }

    // A calibrator that stays busy after a button: the wait for its read-back
    // times out, which fails the procedure instead of letting it go on.
    void buttonTimeOutFails()
    {
        BenchRig &r = *m_rig;
        QVERIFY(r.navu.control(QStringLiteral("busy stuck")));
        const int result = r.run(8);
        QVERIFY(r.navu.control(QStringLiteral("busy ok")));
        QCOMPARE(result, 1);
        QVERIFY2(
            r.texts(1).contains(QStringLiteral("Таймаут ожидания завершения дейтсвия actCalibrationRead при "
                                               "выполнении actCalibrationHandleButton")),
            qPrintable(r.texts(1).join('\n')));
        QVERIFY(!r.texts(0).contains(QStringLiteral("Стабилизация измерений Fluke...")));
        // The driver ends its wait and the rest of its chain.
        QVERIFY(TestSupport::waitFor(
            [&] { return r.driver.currentAction() == 0 && r.driver.nextAction() == 0; }, 60000));
    }

    // Zero offsets of the meter's 0.19 V and 1.9 V ranges, measured with the
    // inputs shorted and added to later readings of those ranges.
    void zeroOffsets()
    {
        QVERIFY(m_rig->handler->offsetsText().isEmpty());
        m_rig->setMeter(QStringLiteral("value 0\noffset 0.00002\n"));
        QCOMPARE(m_rig->run(21, 60000), 0);
        QCOMPARE(m_rig->handler->offsetsText(),
                 QStringLiteral("Смещение Fluke для 0.2 В:\t-0.02 мВ\nСмещение Fluke для 2 В:\t-0.02 мВ"));
        QCOMPARE(m_rig->messages,
                 (QStringList{QStringLiteral("Замкните входы измерения мВ, В Fluke и нажмите «Далее»."),
                              QStringLiteral("Процесс завершен!")}));
        // The page shows them with its next update.
        TabCalibAuto page(m_rig->handler, nullptr);
        QVERIFY(!page.offsetsLabel()->isHidden());
        QCOMPARE(page.offsetsLabel()->text(), m_rig->handler->offsetsText());
        const QStringList calls = m_rig->meterCalls();
        QVERIFY(calls.contains(QStringLiteral("ibwrt 16 DCV 0.19, TWO_WR")));
        QVERIFY(calls.contains(QStringLiteral("ibwrt 16 DCV 1.9, TWO_WR")));
    }

    // Closing while an action runs stops it and waits for the worker before
    // anything is freed (the sanitizers catch a use after free).
    void closeWhileRunning()
    {
        m_rig->handler->readIntervalMs = 10000000;
        QVERIFY(m_rig->handler->requestAction(3));
        QVERIFY(TestSupport::waitFor([&] { return m_rig->progress.size() >= 2; }, 20000));
        QElapsedTimer timer;
        timer.start();
        delete m_rig->handler;
        m_rig->handler = nullptr;
        QVERIFY(timer.elapsed() < 5000);
        QTest::qWait(50);
        m_rig->makeHandler();
        QCOMPARE(m_rig->run(4), 0);
    }

    // Closing while the worker waits for a calibrator driver that takes no
    // request (its worker is not running, so a request stays pending): the
    // wait ends with the close at once, and nothing the worker uses is
    // freed under it (the sanitizers catch a use after free).
    void closeWhileDriverBusy()
    {
        DeviceNavu device;
        ModbusHandler stalled;
        stalled.setDevice(&device);
        QVERIFY(stalled.requestAction(ModbusHandler::actReadStatus));
        auto *handler = new FlukeHandler();
        handler->setDriver(&stalled, &device);
        handler->initialize();
        QStringList texts;
        connect(handler, &FlukeHandler::signalDisplayText, this,
                [&](const QString &text, uchar) { texts.append(text); });
        QVERIFY(handler->requestAction(8));
        QVERIFY(QTest::qWaitFor(
            [&] { return texts.contains(QStringLiteral("Проверка режима работы НАВУ...")); }, 20000));
        QTest::qWait(50);
        QElapsedTimer timer;
        timer.start();
        delete handler;
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_MAIN(TestFlukeHandler)
#include "tst_FlukeHandler.moc"

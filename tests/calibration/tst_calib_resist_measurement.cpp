// The four-wire resistance measurement procedure on the bench: the operator
// connects each reference resistor when asked (the test answers the prompt,
// and the bench puts that resistance at the calibrator's input), the
// simulated calibrator measures it with a known error per range.

#include "BenchRig.h"
#include "framework/ValueText.h"

#include <QPointer>
#include <QThread>
#include <QtTest>

#include <cmath>

class TestCalibResistMeasurement : public QObject {
    Q_OBJECT

private:
    BenchRig *m_rig = nullptr;

    void setMeasures(const QList<double> &values, int count)
    {
        for (int i = 0; i < values.size(); ++i)
            m_rig->handler->resPoints.at(i)->setValue(values.at(i));
        m_rig->handler->prResPointCount->setValue(uchar(count));
    }

    // The resistors the operator was asked to connect, in order.
    QList<double> asked() const
    {
        QList<double> out;
        static const QRegularExpression form(QStringLiteral("^Установите на входе НАВУ (.+) Ом и нажмите"));
        for (const QString &m : m_rig->messages) {
            const QRegularExpressionMatch match = form.match(m);
            if (match.hasMatch())
                out.append(GlobalTexts::instance()->locale()->toDouble(match.captured(1)));
        }
        return out;
    }

    QStringList pointLines() const { return m_rig->texts().filter(QRegularExpression("^Точка ")); }

    static QString pointPrefix(double v)
    {
        return QStringLiteral("Точка ") + plainNumberText(v) + QStringLiteral(" Ом,");
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        m_rig = new BenchRig;
        QVERIFY(m_rig->start());
    }
    void cleanupTestCase() { delete m_rig; }
    void init()
    {
        m_rig->reset();
        m_rig->clearDriverActions();
        setMeasures({10, 150, 500, 1000, 2500, 3800, 4000, 4000, 4000, 4000}, 6);
    }

    // The default measures: the R 500 coefficient at 500 Ω and the R 4000
    // one at 3800 Ω against the calibrator's errors, the R 500 check at 10,
    // 150 and 500 Ω, the R 4000 check at 10, 1000, 2500 and 3800 Ω, two records.
    void defaultMeasures()
    {
        BenchRig &r = *m_rig;
        r.bench.resistanceError500.store(0.004);
        r.bench.resistanceError4000.store(0.025);
        QCOMPARE(r.run(13, 180000), 0);
        QVERIFY2(r.texts(1).isEmpty(), qPrintable(r.texts(1).join('\n')));
        QCOMPARE(r.customActions, QList<uchar>{2});
        QCOMPARE(asked(), (QList<double>{500, 3800, 10, 150, 500, 10, 1000, 2500, 3800}));
        QVERIFY(r.meterCalls().filter(QStringLiteral("OHMS 19999, FOUR_WR")).size() > 0);

        QCOMPARE(r.records.written.size(), 2);
        const CalibRecord &r500 = r.records.written.at(0);
        const CalibRecord &r4000 = r.records.written.at(1);
        QCOMPARE(int(r500.device), 3);
        QCOMPARE(int(r500.signal), 9);
        QCOMPARE(int(r4000.device), 3);
        QCOMPARE(int(r4000.signal), 10);
        // The calibrator's coefficient: reference over its own reading.
        QVERIFY2(std::fabs(r500.coeff - 500 / 500.004) < 1e-9,
                 qPrintable(QString::number(r500.coeff, 'g', 12)));
        QVERIFY(std::fabs(r4000.coeff - 3800 / 3800.025) < 1e-9);
        QCOMPARE(r500.valEtal, 500.0);
        QVERIFY(std::fabs(r500.valMeas - 500.004) < 1e-9);
        QCOMPARE(r4000.valEtal, 3800.0);

        // Lines: R 500 carries 10, 150 and 500; R 4000 carries 10, 1000, 2500, 3800.
        QCOMPARE(r500.info.count(QStringLiteral("Точка ")), 3);
        QVERIFY(r500.info.startsWith(pointPrefix(10)));
        QCOMPARE(r4000.info.count(QStringLiteral("Точка ")), 4);
        QVERIFY(r4000.info.startsWith(pointPrefix(10)));
        // 10 Ω is 0.004 off on R 500 (class B there) and 0.025 off on R 4000 (class B).
        const QStringList points = pointLines();
        QCOMPARE(points.size(), 7);
        QCOMPARE(points.filter(QStringLiteral("соответствует классу B")).size(), 2);
        QCOMPARE(int(r500.index), 0);
        QCOMPARE(int(r4000.index), 0);
        QVERIFY(r.texts(3).contains(QStringLiteral("НАВУ соответствует классу B")));
        QVERIFY(r.driverActions().contains(ModbusHandler::actCalibrationSave));
        QCOMPARE(r.modelOffThread.load(), 0);
    }

    // The auxiliary calibrator emulates the measures (10, 490 and 3990 Ω):
    // no operator prompt, each range's coefficient against the measure the
    // auxiliary calibrator puts out, the check from 10 Ω. 3990 Ω lies beyond
    // the R 500 range the auxiliary calibrator may have been left in.
    void auxiliarySource_data()
    {
        QTest::addColumn<bool>("r4000");
        QTest::addColumn<double>("measure");
        QTest::newRow("R 500 at 490") << false << 490.0;
        QTest::newRow("R 4000 at 3990") << true << 3990.0;
    }
    void auxiliarySource()
    {
        QFETCH(bool, r4000);
        QFETCH(double, measure);
        BenchRig &r = *m_rig;
        r.bench.useAuxiliary.store(true);
        r.bench.measurementError.store(0.002);
        r.handler->useR500.store(!r4000);
        r.handler->useR4000.store(r4000);
        const int result = r.run(16, 180000);
        QVERIFY2(result == 0, qPrintable(r.texts().mid(qMax(0, r.texts().size() - 12)).join('\n')));
        QVERIFY(r.customActions.isEmpty());
        QVERIFY(asked().isEmpty());
        QCOMPARE(r.records.written.size(), 2);
        const CalibRecord &record = r.records.written.at(r4000 ? 1 : 0);
        QCOMPARE(int(record.signal), r4000 ? 10 : 9);
        QVERIFY2(std::fabs(record.coeff - measure / (measure + 0.002)) < 1e-9,
                 qPrintable(QString::number(record.coeff, 'g', 15)));
        QCOMPARE(record.valEtal, measure);
        QVERIFY2(std::fabs(record.valMeas - (measure + 0.002)) < 1e-9,
                 qPrintable(QString::number(record.valMeas, 'g', 15)));
        QCOMPARE(pointLines().size(), 2);
        QCOMPARE(record.info.count(QStringLiteral("Точка ")), 2);
        QVERIFY2(record.info.startsWith(pointPrefix(10)), qPrintable(record.info));
        QVERIFY2(record.info.contains(pointPrefix(measure)), qPrintable(record.info));
        QCOMPARE(r.texts(0).filter(QStringLiteral("Сброс вспомогательного НАВУ")).last(),
                 QStringLiteral("Сброс вспомогательного НАВУ выполнен"));
    }

    // The R 500 point that is also the smallest measure is graded on both
    // ranges: its R 500 record keeps its own line and class, the R 4000
    // grading goes into the R 4000 record.
    void smallestIsR500Point()
    {
        BenchRig &r = *m_rig;
        r.handler->prActiveCalib->setValue(0);
        setMeasures({500, 1000, 2500, 3800, 3900, 4000}, 6);
        // Errors exact in binary, so that the record lines read plainly.
        r.bench.resistanceError500.store(0.0078125);
        r.bench.resistanceError4000.store(0.0625);
        QCOMPARE(r.run(13, 180000), 0);
        QCOMPARE(asked(), (QList<double>{500, 500, 1000, 2500, 3800, 3900, 4000}));
        QCOMPARE(r.records.written.size(), 2);
        const CalibRecord &r500 = r.records.written.at(0);
        const CalibRecord &r4000 = r.records.written.at(1);
        // 0.0078125 Ω at 500 Ω: class A on R 500 (0.015).
        QCOMPARE(int(r500.index), 0);
        QCOMPARE(r500.info.count(QStringLiteral("Точка ")), 1);
        QVERIFY2(r500.info.contains(QStringLiteral("ΔА = 0.0078125 Ом")), qPrintable(r500.info));
        // 0.0625 Ω at 500 Ω is outside class B on R 4000 (0.03): that line is
        // in the R 4000 record, whose own point (4000 Ω) is in class A.
        QCOMPARE(r4000.info.count(QStringLiteral("Точка ")), 6);
        QVERIFY2(r4000.info.startsWith(pointPrefix(500) + QStringLiteral("  ΔА = 0.0625 Ом")),
                 qPrintable(r4000.info));
        QCOMPARE(int(r4000.index), 0);
        QVERIFY(r.texts(1).contains(QStringLiteral("НАВУ не соответствует классу А и B")));
    }

    // Thermal correction at +22 °C: each range at the smallest measure, then
    // at its chosen one; both records, whatever the options.
    void thermalPath()
    {
        BenchRig &r = *m_rig;
        r.handler->prAutoCalibMode->setValue(1);
        r.handler->useR500.store(false);
        r.handler->prActiveCheck->setValue(0);
        r.bench.resistanceError4000.store(0.03);
        const int result = r.run(13, 180000);
        QVERIFY2(result == 0, qPrintable(r.texts().mid(qMax(0, r.texts().size() - 12)).join('\n')));
        QCOMPARE(asked(), (QList<double>{10, 500, 10, 3800}));
        QCOMPARE(r.records.written.size(), 2);
        const CalibRecord &r4000 = r.records.written.at(1);
        QCOMPARE(int(r4000.signal), 10);
        QCOMPARE(int(r4000.type), 2);
        // The second step's pair: the calibrator's reading and the measure.
        QCOMPARE(r4000.valEtal, 3800.0);
        QVERIFY(std::fabs(r4000.valHi - 3800.03) < 1e-6);
    }

    // Which measures are chosen and graded.
    void choice_data()
    {
        QTest::addColumn<QList<double>>("measures");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("simplified");
        QTest::addColumn<QList<double>>("graded");
        QTest::newRow("450 and 600, simplified")
            << QList<double>{600, 100, 200, 300, 450, 400} << 6 << true << QList<double>{450, 600};
        QTest::newRow("100 graded on both ranges")
            << QList<double>{600, 100, 200, 300, 450, 400} << 6 << false
            << QList<double>{100, 200, 300, 400, 450, 100, 600};
        QTest::newRow("4015 is in, 4015.01 is out") << QList<double>{10, 4015.01, 500, 4015, 1000, 2000} << 6
                                                    << false << QList<double>{10, 500, 10, 1000, 2000, 4015};
        QTest::newRow("count code 3 uses six") << QList<double>{10, 20, 500, 1000, 2000, 3000, 5, 5} << 3
                                               << false << QList<double>{10, 20, 500, 10, 1000, 2000, 3000};
        QTest::newRow("count code 8") << QList<double>{10, 20, 500, 1000, 2000, 3000, 5, 4100} << 8 << false
                                      << QList<double>{5, 10, 20, 500, 5, 1000, 2000, 3000};
    }
    void choice()
    {
        QFETCH(QList<double>, measures);
        QFETCH(int, count);
        QFETCH(bool, simplified);
        QFETCH(QList<double>, graded);
        BenchRig &r = *m_rig;
        r.handler->prActiveCalib->setValue(0);
        r.handler->simplified.store(simplified);
        setMeasures(measures, count);
        QCOMPARE(r.run(13, 180000), 0);
        QCOMPARE(asked(), graded);
        QCOMPARE(r.records.written.size(), simplified ? 0 : 2);
    }

    // A set without a measure up to 510 Ω fails before the calibrator's mode is touched.
    void noUsableSet()
    {
        BenchRig &r = *m_rig;
        setMeasures({600, 700, 800, 900, 1000, 1100}, 6);
        QCOMPARE(r.run(13, 60000), 1);
        QVERIFY(r.texts(1).contains(
            QStringLiteral("Градуировки с выбранным набором мер сопротивления невозможна!")));
        QVERIFY(!r.driverActions().contains(ModbusHandler::actCalibrationSetMode));
        QVERIFY(asked().isEmpty());
    }

    // The calibrator's reading not a number: a failure, the coefficients restored.
    void calibratorReadsNaN()
    {
        BenchRig &r = *m_rig;
        r.bench.resistanceError500.store(NAN);
        QCOMPARE(r.run(13, 120000), 1);
        QVERIFY(r.texts(1).contains(QStringLiteral("Ошибка обмена с НАВУ!")));
        QVERIFY(r.texts(3).filter(QStringLiteral("Коэффициент")).isEmpty());
        QVERIFY(r.driverActions().contains(ModbusHandler::actCalibrationLoad));
        QVERIFY(r.records.written.isEmpty());
    }

    // A stop as the answer to the resistor prompt: nothing follows it.
    void stopAtResistorPrompt()
    {
        BenchRig &r = *m_rig;
        r.answerPrompts = false;
        QMetaObject::Connection a = connect(r.handler, &FlukeHandler::signalCustomAction, this,
                                            [&](uchar) { r.handler->waitingForUser.store(false); });
        QMetaObject::Connection b = connect(r.handler, &FlukeHandler::signalMessage, this,
                                            [&](const QString &) { r.handler->stopRequested.store(true); });
        const int result = r.run(13, 120000);
        disconnect(a);
        disconnect(b);
        r.answerPrompts = true;
        QCOMPARE(result, 3);
        QCOMPARE(asked(), QList<double>{500});
        QVERIFY(r.texts(0).filter(QStringLiteral("Установлено значение")).isEmpty());
        QVERIFY(r.texts(0).filter(QStringLiteral("Чтение значения НАВУ")).isEmpty());
        QVERIFY(r.driverActions().contains(ModbusHandler::actCalibrationLoad));
        QVERIFY(r.records.written.isEmpty());
    }

    // A stop while the GUI thread is busy ends the hand-over of model work:
    // the run ends without waiting for the GUI thread.
    void stopWhileGuiBusy()
    {
        BenchRig &r = *m_rig;
        r.handler->prActiveCalib->setValue(0); // no restore: it would need the GUI thread
        bool endedWhileBusy = false;
        QMetaObject::Connection c = connect(r.handler, &FlukeHandler::signalCustomAction, this, [&](uchar) {
            // The answer is given, then the GUI thread stays busy: the
            // procedure now waits for it to take its settings.
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < 300)
                QThread::msleep(5);
            r.handler->stopRequested.store(true);
            // The worker's end, however long a loaded machine lets it take; the bound only keeps a
            // worker that never ends from holding the suite.
            while (busy.elapsed() < 300000 && r.handler->isRunning())
                QThread::msleep(5);
            endedWhileBusy = !r.handler->isRunning();
        });
        const int result = r.run(13, 60000);
        disconnect(c);
        QVERIFY(endedWhileBusy);
        QCOMPARE(result, 3);
        QVERIFY(asked().isEmpty());
    }

    // Closing the controller during a run (waiting at a prompt) ends the run
    // and frees everything; a new controller works again.
    void closeDuringRun_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("measurement") << 13;
        QTest::newRow("reproduction") << 6;
    }
    void closeDuringRun()
    {
        QFETCH(int, action);
        BenchRig &r = *m_rig;
        r.answerPrompts = false;
        const int before = r.messages.size() + r.customActions.size();
        QVERIFY(r.handler->requestAction(uchar(action)));
        QVERIFY(
            TestSupport::waitFor([&] { return r.messages.size() + r.customActions.size() > before; }, 60000));
        const int finishedBefore = r.finished.size();
        // The close joins the worker: the old controller's thread goes with it, never left behind.
        QPointer<QThread> worker = r.handler->findChild<QThread *>();
        QVERIFY(worker);
        r.makeHandler();
        QVERIFY(!worker);
        // The closed run reported itself stopped.
        QVERIFY(TestSupport::waitFor(
            [&] { return r.finished.mid(finishedBefore).contains(qMakePair(action, 3)); }, 10000));
        r.answerPrompts = true;
        QVERIFY(r.records.written.isEmpty());
        r.reset();
        r.handler->useR500.store(false);
        r.handler->useR2000.store(false);
        r.handler->simplified.store(true);
        r.handler->prActiveCalib->setValue(0);
        const int result = r.run(6, 120000);
        QVERIFY2(result == 0, qPrintable(r.texts().join('\n')));
    }
};

QTEST_MAIN(TestCalibResistMeasurement)
#include "tst_calib_resist_measurement.moc"

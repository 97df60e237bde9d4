// A fresh simulator, started without settings of its own, as a newcomer meets
// it through the workstation's driver: channel intervals by the configured
// signals and an archive that downloads and reads without errors.

#include "device/ArchiveRig.h"

#include <QtTest>

#include <ctime>

using H = ModbusHandler;

class TestNavuSimDefaults : public QObject {
    Q_OBJECT

private:
    ArchiveRig *m_a = nullptr;

    PageRig *rig() const { return m_a->pages; }
    static double mainLow() { return PageRig::device()->blockChannelSettings.dataDouble(84 - 80); }
    static double mainHigh() { return PageRig::device()->blockChannelSettings.dataDouble(88 - 80); }
    static double auxLow() { return PageRig::device()->blockMeasureSettings.dataDouble(51 - 48); }
    static double auxHigh() { return PageRig::device()->blockMeasureSettings.dataDouble(55 - 48); }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
        m_a = new ArchiveRig;
        QVERIFY(m_a->startSimulator({}));
        // Connecting in measurement mode reads the channel settings.
        QVERIFY(rig()->run(H::actConnect, H::actReadAll));
        QVERIFY(PageRig::device()->isConnected());
    }
    void cleanupTestCase() { delete m_a; }

    // As started: a Pt100 on the main channel (-200 ... 850 °C), the 25 mA
    // input on the auxiliary one.
    void freshIntervals()
    {
        QCOMPARE(mainLow(), -200.0);
        QCOMPARE(mainHigh(), 850.0);
        QCOMPARE(auxLow(), -25.0);
        QCOMPARE(auxHigh(), 25.0);
    }

    // The intervals follow the signal the channels are set to (the main
    // channel's tables of measurement and reproduction; thermocouple K from
    // -270 °C, measured from -200 °C, up to 1372 °C).
    void intervalsFollowTheSignal_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("reproduced current") << "set H 96 1 6" << 0.0 << 25.0;
        QTest::newRow("measured current") << "set H 96 0 6" << -25.0 << 25.0;
        QTest::newRow("reproduced millivolts") << "set H 96 1 10" << -100.0 << 1000.0;
        QTest::newRow("measured millivolts") << "set H 96 0 10" << -78.0 << 78.0;
        QTest::newRow("reproduced frequency") << "set H 96 1 13" << 0.03 << 50000.0;
        QTest::newRow("reproduced pulses") << "set H 96 1 14" << 1.0 << 10000000.0;
        QTest::newRow("copper thermometer") << "set H 96 0 0" << -180.0 << 200.0;
        QTest::newRow("reproduced thermocouple K") << "set H 96 1 1" << -270.0 << 1372.0;
        QTest::newRow("measured thermocouple K") << "set H 96 0 1" << -200.0 << 1372.0;
    }
    void intervalsFollowTheSignal()
    {
        QFETCH(QString, setting);
        QFETCH(double, low);
        QFETCH(double, high);
        QVERIFY(m_a->sim.sim.control(QStringLiteral("set H 110 5 10")));
        QVERIFY(m_a->sim.sim.control(setting));
        QVERIFY(rig()->run(H::actMeasureReadSettings));
        QCOMPARE(mainLow(), low);
        QCOMPARE(mainHigh(), high);
    }

    // Intervals written by hand stay as written.
    void intervalsSetByHand()
    {
        QVERIFY(m_a->sim.sim.control(QStringLiteral("set H 84 0 0 0 0 0 0 0 0")));
        QVERIFY(m_a->sim.sim.control(QStringLiteral("set H 96 1 6")));
        QVERIFY(rig()->run(H::actMeasureReadSettings));
        QCOMPARE(mainLow(), 0.0);
        QCOMPARE(mainHigh(), 0.0);
        QCOMPARE(auxHigh(), 25.0);
    }

    // The built-in archive downloads into the calibrator's folder and every
    // file reads whole: a verification, a reproduction and a measurement.
    void builtInArchive()
    {
        const int from = rig()->finished.size();
        QVERIFY(PageRig::driver()->requestAction(H::actDownloadArchive));
        QVERIFY(rig()->waitFinished(H::actDownloadArchive, from, 20000));
        QCOMPARE(rig()->finished.at(rig()->indexOf(H::actDownloadArchive, from)).second, 0);
        const QString folder = m_a->archive() + QStringLiteral("TORVEL-NAVU-00001234/Archive/");
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"1", "2", "3"}));
        ModelArchive *model = ModelArchive::instance();
        model->reload(folder);
        QCOMPARE(model->rowCount(), 3);
        const QStringList captions{
            QStringLiteral("Поверка ТСП-1:Pt100  Количество точек: 5  2026.03.02 11:00:00"),
            QStringLiteral("Воспроизведение I 25 мА  Количество точек: 5  2026.03.02 10:00:00"),
            QStringLiteral("Измерение ТП °C, I 25 мА  Количество точек: 20  2026.03.02 09:00:00")};
        const QList<int> counts{5, 5, 20};
        for (int r = 0; r < 3; ++r) {
            const QModelIndex file = model->index(r, 0);
            QCOMPARE(file.data().toString(), captions.at(r));
            QCOMPARE(model->rowCount(file), counts.at(r));
        }
        QCOMPARE(model->index(0, 0, model->index(0, 0)).data().toString(),
                 QStringLiteral("Время: 11:00:00  Канал 2: 0.04 °C  Канал 2: 100.02 Ом  Ввод:  –   "
                                "Эталон: 0.000 °C  Δ: 0.04000 °C  Δ доп: 0.30000 °C  "));
        QCOMPARE(model->index(4, 0, model->index(1, 0)).data().toString(),
                 QStringLiteral("Время: 10:04:00  Канал 2: 20.0000 мА  "));
        QVERIFY(rig()->messages.isEmpty());
    }
};

QTEST_MAIN(TestNavuSimDefaults)
#include "tst_NavuSimDefaults.moc"

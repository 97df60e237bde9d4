/*
 * Tests of the channel table model without a driver: they write register images and channel
 * settings straight into shared objects, have the model rebuild its rows and compare what it
 * shows. Because table, device and settings live on from test to test, init() puts the common
 * state back before every test function and data row. Rows and channels are numbered apart:
 * index() takes the row as shown, channelValue() and channelRow() the fixed channel number, 0 to
 * 23. Tests that compare rows first call updateModelDataList() or switch the display mode, which
 * rebuilds the row list.
 */
#include "ChannelsFixture.h"

#include "device/ModelChannelsStatistics.h"
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/StyleSet.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace ChannelsFixture;

namespace {
ModelChannels *table()
{
    return ModelChannels::instance();
}

// Goes through the rows in display order, so comparing with a list checks their number and order
// as well as the names.
QStringList shownNames()
{
    QStringList names;
    for (int r = 0; r < table()->rowCount(); ++r)
        names << table()->index(r, 0).data().toString();
    return names;
}

QList<bool> shownChecks()
{
    QList<bool> checks;
    for (int r = 0; r < table()->rowCount(); ++r)
        checks << (table()->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked);
    return checks;
}

void channelsOff()
{
    // Active flag, signal and read mode together decide whether compensator and 1-Wire rows
    // appear, so all three go to 0 on both channels.
    prime()->prActive->setValue(0);
    prime()->prSignal->setValue(0);
    prime()->prOneWireReadMode->setValue(0);
    aux()->prActive->setValue(0);
    aux()->prSignal->setValue(0);
    aux()->prOneWireReadMode->setValue(0);
}

// The external-sensor counts of I144 (low and high byte).
void setSensorCounts(int low, int high)
{
    // Counts 3 and 5 give 3 | 5 << 8 = 0x0503. Each must fit in a byte, or the low one would spill
    // into the high one.
    device()->blockExternal.setData(0, quint16(low | (high << 8)));
    device()->updateExternalSensorCounts();
}
} // namespace

class TestModelChannels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The palette must exist before colours_data() reads it; Qt Test runs initTestCase() ahead
        // of the data functions.
        StyleSet::create();
        createAll();
    }

    void init()
    {
        // notIdentified() leaves the device unidentified, which would keep the table empty in the
        // tests after it.
        setIdentified(true);
        channelsOff();
        clearLive();
        setSensorCounts(0, 0);
        // Setting the mode already in force does not rebuild the rows, so those of the previous
        // test may still be there when a test starts.
        table()->setDisplayMode(0);
    }

    void construction()
    {
        // The live image starts with every byte 1: statuses show a dash.
        DeviceNavu other;
        // Device and model are local, which leaves the shared table alone. The device is declared
        // first and so outlives the model that was given its address.
        ModelChannels fresh(&other);
        QCOMPARE(other.blockLive.data(0), quint16(0x0101));
        // Index 56 is the last of the 57 registers that start at 80, so both ends of the block are
        // looked at.
        QCOMPARE(other.blockLive.data(56), quint16(0x0101));
        QCOMPARE(fresh.rowCount(), 0);
        QCOMPARE(fresh.columnCount(), 6);
        QCOMPARE(fresh.channelName(0), QStringLiteral("Канал 1"));
        QCOMPARE(fresh.channelName(13), QStringLiteral("Компенсатор"));
        QCOMPARE(fresh.channelName(23), QStringLiteral("1-Wire 10"));
        // Channels end at 23; the numbers just outside, 24 and -1, must give an empty name.
        QCOMPARE(fresh.channelName(24), QString());
        QCOMPARE(fresh.channelName(-1), QString());
        const QStringList headers{"Канал", "Значение", "Среднее", "Мин", "Макс", "СКО"};
        for (int c = 0; c < 6; ++c)
            QCOMPARE(fresh.headerData(c, Qt::Horizontal).toString(), headers.at(c));
        QCOMPARE(fresh.headerData(4, Qt::Vertical).toString(), QStringLiteral("5"));
        QVERIFY(!fresh.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        // A number past the end yields a complete value without a reading: inactive, NaN and
        // status 4, the status a sensor also gets when its reading is discarded.
        const ChannelValue none = fresh.channelValue(30);
        QVERIFY(!none.active);
        QVERIFY(std::isnan(none.value));
        QCOMPARE(int(none.status), 4);
    }

    void notIdentified()
    {
        setIdentified(false);
        setLive(80, 0x00FF);
        table()->updateModelDataList();
        QCOMPARE(table()->rowCount(), 0);
    }

    // Channels 1 and 2 checked together only with the same units.
    void checksByUnit_data()
    {
        QTest::addColumn<int>("unitAux");
        QTest::addColumn<int>("unitMain");
        QTest::addColumn<QList<bool>>("checks");
        QTest::newRow("same units") << 1 << 1 << QList<bool>{true, true};
        QTest::newRow("other units") << 1 << 4 << QList<bool>{true, false};
    }
    void checksByUnit()
    {
        QFETCH(int, unitAux);
        QFETCH(int, unitMain);
        QFETCH(QList<bool>, checks);
        // Bit n stands for channel n: 0x0005 has bits 0 and 2, which are "Канал 1" and "Канал 2".
        setLive(80, 0x0005);
        setReg(50, quint16(unitAux));
        setReg(83, quint16(unitMain));
        QSignalSpy spy(table(), &ModelChannels::signalActiveStatesUpdate);
        table()->updateModelDataList();
        QCOMPARE(shownNames(), (QStringList{"Канал 1", "Канал 2"}));
        QCOMPARE(shownChecks(), checks);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(table()->checkedCount(), checks.count(true));
        QCOMPARE(table()->uncheckedCount(), checks.count(false));
    }

    void displayModes()
    {
        setLive(80, 0x0004);
        // The compensator has no bit in 0x0004. It is shown because the main channel is active
        // with signal 1, and signal 0 below takes the row away.
        prime()->prActive->setValue(1);
        prime()->prSignal->setValue(1);
        // A changed mode rebuilds the rows by itself, so no updateModelDataList() is needed. Mode
        // 2 gives four temperature rows, mode 1 a single one.
        table()->setDisplayMode(2);
        QCOMPARE(shownNames(), (QStringList{"Канал 2", "Компенсатор", "Сред. температура",
                                            "Посл. температура", "Температура 1", "Температура 2"}));
        table()->setDisplayMode(1);
        QCOMPARE(shownNames(), (QStringList{"Канал 2", "Компенсатор", "Температура"}));
        prime()->prSignal->setValue(0);
        table()->updateModelDataList();
        QCOMPARE(shownNames(), (QStringList{"Канал 2", "Температура"}));
    }

    // External 1-Wire sensors: rows by the sensor counts.
    void oneWireRows_data()
    {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("sensors");
        QTest::newRow("no sensors reported") << 0 << 0 << 0x000C << 1;
        // The larger count decides, with one row as the minimum: 3 and 5 give 5 rows, 0 and 0 give
        // 1.
        QTest::newRow("3 and 5") << 3 << 5 << 0x000C << 5;
        // Bit 15 belongs to the second sensor (channel 14 + 1), so it adds a row beyond the count
        // of 1.
        QTest::newRow("one, bit 15") << 1 << 0 << 0x800C << 2;
        QTest::newRow("ten") << 10 << 2 << 0x000C << 10;
    }
    void oneWireRows()
    {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, state);
        QFETCH(int, sensors);
        prime()->prActive->setValue(1);
        // Signal 15 with read mode 1 puts the main channel into the external sensor mode; for the
        // auxiliary channel sensorValues() uses signal 5.
        prime()->prSignal->setValue(15);
        prime()->prOneWireReadMode->setValue(1);
        setLive(80, quint16(state));
        setSensorCounts(low, high);
        QVERIFY(table()->oneWireExternal());
        QVERIFY(table()->mainOneWireExternal());
        table()->updateModelDataList();
        QStringList expected{"Канал 2"}; // "Канал 2 сигнал" stays out in this mode
        for (int k = 1; k <= sensors; ++k)
            expected << QStringLiteral("1-Wire %1").arg(k);
        QCOMPARE(shownNames(), expected);
        // Bit 3 is set in every state used here, yet channel 3 must be inactive while the sensors
        // are shown.
        QVERIFY(!table()->channelValue(3).active);
        QVERIFY(table()->channelValue(14).active);
        QCOMPARE(table()->channelValue(14 + sensors - 1).active, true);
        // With ten sensors the next number would be 24, past the last channel, so this is checked
        // only for fewer.
        if (sensors < 10)
            QCOMPARE(table()->channelValue(14 + sensors).active, false);
    }

    // Sensor entries come from the main or the auxiliary list by the channel mode.
    void sensorValues()
    {
        prime()->prActive->setValue(1);
        prime()->prSignal->setValue(15);
        prime()->prOneWireReadMode->setValue(1);
        table()->setMainSensorValue(0, 0, 21.5);
        // The same place gets another status and value in the auxiliary list, so reading the wrong
        // list would show up below.
        table()->setAuxSensorValue(0, 6, 30.0);
        table()->setMainSensorValue(10, 0, 99.0); // ignored
        table()->setMainSensorValue(-1, 0, 99.0); // ignored
        ChannelValue v = table()->channelValue(14);
        QCOMPARE(v.value, 21.5);
        QCOMPARE(int(v.status), 0);
        QCOMPARE(int(v.unit), 4);
        QCOMPARE(v.word, 0);
        prime()->prActive->setValue(0);
        aux()->prActive->setValue(1);
        aux()->prSignal->setValue(5);
        aux()->prOneWireReadMode->setValue(1);
        QVERIFY(table()->auxOneWireExternal());
        v = table()->channelValue(14);
        QCOMPARE(v.value, 30.0);
        QCOMPARE(int(v.status), 6);
        // Bit 1 adds no row, because the auxiliary channel is now in sensor mode. Both counts are
        // 0, which leaves one sensor row, and its status 6 puts an arrow where the number would
        // be.
        setLive(80, 0x0003);
        table()->updateModelDataList();
        QCOMPARE(shownNames(), (QStringList{"Канал 1", "1-Wire 1"}));
        QCOMPARE(table()->index(1, 1).data().toString(), QStringLiteral("↓"));
    }

    // Sensor values handed over by the driver's thread reach the table queued.
    void sensorValuesFromWorker()
    {
        prime()->prActive->setValue(1);
        prime()->prSignal->setValue(15);
        prime()->prOneWireReadMode->setValue(1);
        // Called from the table's own thread this takes effect at once, which gives the later
        // checks an old value to tell from 42.0.
        table()->setMainSensorValue(1, 0, 1.0);
        QSignalSpy spy(table(), &ModelChannels::signalDataUpdate);
        QThread *worker = QThread::create([] {
            table()->setMainSensorValue(1, 0, 42.0);
            emit table()->signalUpdateModelData();
        });
        worker->start();
        // wait() blocks this thread without running its event loop, so what the worker posted
        // stays queued. The worker must also have ended before the delete, as destroying a running
        // QThread aborts the program.
        QVERIFY(worker->wait(5000));
        delete worker;
        // Nothing changed in the table's thread yet.
        QCOMPARE(table()->channelValue(15).value, 1.0);
        QCOMPARE(spy.count(), 0);
        // Now the event loop runs. Events posted by one thread to one object arrive in order, so
        // the value is in place before the update is announced.
        QVERIFY(spy.wait(TestSupport::loadedMs(2000)));
        QCOMPARE(table()->channelValue(15).value, 42.0);
    }

    // A new connection shows no sensor reading of the one before.
    void sensorsOfAnEarlierConnection()
    {
        prime()->prActive->setValue(1);
        prime()->prSignal->setValue(15);
        prime()->prOneWireReadMode->setValue(1);
        ExternalSensorPass pass;
        pass.identified = true;
        pass.count = 1;
        ChannelValue v;
        v.status = 0;
        v.value = 40.5;
        // The last list is the main channel's, the one shown with these settings.
        table()->setExternalPass(pass, {}, {v});
        QCOMPARE(table()->channelValue(14).value, 40.5);
        device()->setConnected(true);
        QTRY_COMPARE_WITH_TIMEOUT(int(table()->channelValue(14).status), 4, TestSupport::loadedMs(5000));
        QVERIFY(std::isnan(table()->channelValue(14).value));
        QVERIFY(!table()->externalPass().identified);
        // Filled again, as otherwise status 4 would still be there from the connect and the
        // disconnect would go untested.
        table()->setExternalPass(pass, {}, {v});
        device()->setConnected(false);
        QTRY_COMPARE_WITH_TIMEOUT(int(table()->channelValue(14).status), 4, TestSupport::loadedMs(5000));
    }

    // Decoding of the live block.
    void decode()
    {
        // Channels 0 to 7 become active, so rows 0 to 7 have the numbers of their channels; the
        // row checks at the end rely on that.
        setLive(80, 0x00FF);
        setLive(81, 0);
        // A double takes four registers, lowest word first: 12.5 is 0x4029000000000000, so 82 to
        // 84 hold 0 and 85 holds 0x4029.
        setLiveDouble(82, 12.5);
        setLive(86, 0x0105); // status is the low byte
        setLiveDouble(87, 3.0);
        setLive(112, 0);
        setLive(113, 1);
        setLive(114, 0);
        setLive(115, 0);
        setLiveDouble(116, 36.6);
        setLiveDouble(120, 37.0);
        setLiveDouble(128, 38.0);
        setLiveDouble(133, 22.0);
        // The two bytes differ to show which one is the unit: channel 0 must give 1, the low byte.
        setReg(50, 0x0201);
        ChannelValue v = table()->channelValue(0);
        QVERIFY(v.active);
        QCOMPARE(v.value, 12.5);
        QCOMPARE(int(v.unit), 1);
        QCOMPARE(v.word, 0x00FF);
        v = table()->channelValue(1);
        QCOMPARE(int(v.status), 5);
        // Its state word is I85, the last register of channel 1's value.
        QCOMPARE(v.word, 0x4029);
        QCOMPARE(int(v.unit), 0);
        v = table()->channelValue(6);
        QCOMPARE(v.value, 1.0);
        // Channels 8 and 9 share the value at register 116, while 10 and 12 read 120 and 128.
        QCOMPARE(table()->channelValue(8).value, 36.6);
        QCOMPARE(table()->channelValue(9).value, 36.6);
        QCOMPARE(table()->channelValue(10).value, 37.0);
        QCOMPARE(table()->channelValue(12).value, 38.0);
        // Channel 12 is active although 0x00FF has no bit 12.
        QVERIFY(table()->channelValue(12).active);
        QCOMPARE(int(table()->channelValue(12).unit), 4);
        QVERIFY(!table()->channelValue(13).active);
        prime()->prActive->setValue(1);
        prime()->prSignal->setValue(1);
        QVERIFY(table()->channelValue(13).active);
        QCOMPARE(table()->channelValue(13).value, 22.0);

        table()->updateModelDataList();
        const QStringList names = shownNames();
        QCOMPARE(names.at(6), QStringLiteral("Реле 1"));
        QCOMPARE(table()->index(6, 1).data().toString(), QStringLiteral("ВКЛ"));
        QCOMPARE(table()->index(7, 1).data().toString(), QStringLiteral("выкл"));
        QCOMPARE(table()->index(3, 0).data(ColorMarkRole).toInt(), 3);
    }

    // Statistics columns: ten decimals; empty when NaN and on the relay rows.
    void statistics()
    {
        setLive(80, 0x0041);
        table()->updateModelDataList();
        QCOMPARE(shownNames(), (QStringList{"Канал 1", "Реле 1"}));
        ChannelRow &row = table()->channelRow(0);
        row.average = 4.5;
        row.minimum = std::nan("");
        // The relay is channel 6 but stands in row 1. It gets an average only to show that its
        // cell stays empty all the same.
        table()->channelRow(6).average = 1;
        const QString point = QLocale::system().decimalPoint();
        QCOMPARE(table()->index(0, 2).data().toString(),
                 QStringLiteral("4") + point + QStringLiteral("5000000000"));
        QCOMPARE(table()->index(0, 3).data().toString(), QString());
        QCOMPARE(table()->index(1, 2).data().toString(), QString());
        // The row belongs to the shared table and would carry the made-up average into later
        // tests.
        row.average = std::nan("");
    }

    // Statistics of the valid readings; invalid ones count as gaps.
    void statisticsFeed()
    {
        setLive(80, 0x0001);
        ChannelStatistics stats(table(), 4);
        const double values[] = {1, 2, 99, 3, 4, 5};
        const int statuses[] = {0, 0, 5, 0, 0, 0};
        for (int i = 0; i < 6; ++i) {
            setLive(81, quint16(statuses[i]));
            setLiveDouble(82, values[i]);
            stats.onDataUpdate();
        }
        // The ring keeps the latest four: the gap, 3, 4 and 5.
        const ChannelRow &row = table()->channelRow(0);
        // The gap takes up a place among the samples but not in the figures: (3 + 4 + 5) / 3 = 4,
        // and 99 is not the maximum.
        QCOMPARE(stats.sampleCount(0), 4);
        QCOMPARE(row.minimum, 3.0);
        QCOMPARE(row.maximum, 5.0);
        QCOMPARE(row.average, 4.0);
        // The divisor is the number of valid readings: sqrt((1 + 0 + 1) / 3) = 0.8165. Dividing by
        // one less would give 1.
        QVERIFY(std::fabs(row.deviation - 0.816496580927726) < 1e-12);
        // An inactive channel keeps what it had.
        setLive(80, 0);
        // Drops the samples but leaves the figures in the row; the update after it adds none, as
        // the channel is inactive.
        stats.clear();
        stats.onDataUpdate();
        QCOMPARE(row.average, 4.0);
        QCOMPARE(stats.sampleCount(0), 0);
    }

    void checks()
    {
        setLive(80, 0x0007);
        setReg(50, 1);
        setReg(83, 4);
        table()->updateModelDataList();
        QSignalSpy states(table(), &ModelChannels::signalActiveStatesUpdate);
        QSignalSpy changed(table(), &QAbstractItemModel::dataChanged);
        // The check state is accepted through column 3 too, though flags() marks column 0 and not
        // column 1 as checkable.
        QVERIFY(table()->setData(table()->index(1, 3), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(states.count(), 1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(table()->channelValue(1).checked);
        QVERIFY(!table()->setData(table()->index(1, 0), Qt::Checked, Qt::EditRole));
        table()->setAllChecked(false);
        QCOMPARE(table()->checkedCount(), 0);
        table()->setCheckedKinds({2});
        QCOMPARE(shownChecks(), (QList<bool>{false, false, true}));
        QVERIFY(table()->flags(table()->index(0, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(table()->flags(table()->index(0, 1)) & Qt::ItemIsUserCheckable));
        // The same display mode again keeps the user's checks.
        table()->setDisplayMode(0);
        QCOMPARE(shownChecks(), (QList<bool>{false, false, true}));
        // A rebuild replaces them.
        table()->updateModelDataList();
        QCOMPARE(shownChecks(), (QList<bool>{true, false, false}));
    }

    void colours_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QColor>("colour");
        const QVector<QColor> g = StyleSet::instance()->graphColors;
        QTest::newRow("0") << 0 << g.at(0);
        // For 0, 1 and 3 the palette entry is the number divided by two, with odd ones at half
        // brightness: 3 gives entry 1, darkened. From 7 on the entries are used as they are.
        QTest::newRow("1 darker") << 1 << g.at(0).darker(200);
        QTest::newRow("3 darker") << 3 << g.at(1).darker(200);
        QTest::newRow("7") << 7 << g.at(4);
        QTest::newRow("9") << 9 << g.at(5);
        QTest::newRow("12") << 12 << g.at(8);
        QTest::newRow("13") << 13 << QColor("#966B96");
        QTest::newRow("14") << 14 << QColor("#FF0000");
        QTest::newRow("23") << 23 << QColor("#5EC4CE");
        QTest::newRow("24") << 24 << g.at(9);
    }
    void colours()
    {
        QFETCH(int, channel);
        QFETCH(QColor, colour);
        QColor c;
        ModelChannels::channelColor(uint(channel), &c);
        QCOMPARE(c, colour);
        QCOMPARE(StyleSet::instance()->graphColors.at(0), QColor("#d63222"));
    }

    // View settings in "conf.ini": the display mode and the options of columns 2..5.
    void viewSettings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conf.ini"));
        table()->setDisplayMode(1);
        // One option is on, so the file holds a 1 that the replacement of "&prState=0" below
        // cannot touch.
        table()->setViewOption(3, true);
        ConfiguratorBackendDirect w;
        w.open(true, path);
        w.beginGroup(QStringLiteral("VIEW"));
        // One method serves both directions; whether the backend was opened with true or false
        // decides if values are written or read.
        table()->exchangeSettings(&w);
        w.endGroup();
        QVERIFY(w.close());

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        QVERIFY2(text.contains(QStringLiteral("&prDisplayTemp=1")), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("&prState=")), 4);
        // A hand-edited file: out-of-range numbers.
        text.replace(QStringLiteral("&prDisplayTemp=1"), QStringLiteral("&prDisplayTemp=7"));
        // Every option stored as 0 becomes 5. With options 2, 4 and 5 off, three of them and the
        // display mode are unreadable, four values in all.
        text.replace(QStringLiteral("&prState=0"), QStringLiteral("&prState=5"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();

        // Switched off in memory, so only a real read can bring it back on.
        table()->setViewOption(3, false);
        bool before[6] = {};
        for (int i = 2; i <= 5; ++i)
            before[i] = table()->viewOption(i);
        ConfiguratorBackendDirect r;
        r.open(false, path);
        r.beginGroup(QStringLiteral("VIEW"));
        table()->exchangeSettings(&r);
        r.endGroup();
        // Named, not clamped: the choices stay as they were.
        QCOMPARE(r.unreadValues().size(), 1 + int(!before[2]) + int(!before[4]) + int(!before[5]));
        QCOMPARE(r.unreadValues().first().key, QStringLiteral("&prDisplayTemp"));
        r.close();
        QCOMPARE(table()->displayMode(), 1);
        QVERIFY(table()->viewOption(3));
        for (int i : {2, 4, 5})
            QCOMPARE(table()->viewOption(i), before[i]);
        QVERIFY(table()->viewOption(0));
        QVERIFY(table()->viewOption(1));
        // init() resets the display mode but not these options, so they are switched off here.
        for (int i = 2; i <= 5; ++i)
            table()->setViewOption(uchar(i), false);
    }
};

QTEST_MAIN(TestModelChannels)
#include "tst_ModelChannels.moc"

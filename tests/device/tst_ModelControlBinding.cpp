/*
 * Checks the table model that ties the calibrator's settings to its Modbus registers, without a
 * connection to a device. A test sets a parameter, calls storeAll() and looks at the holding
 * registers, or fills the registers, calls loadAll() and looks at the parameter. What the table
 * shows is a separate step: tests of cells, range text or export sets call rebuildRows() after
 * changing settings. The tests share the model, the registers and the process-wide converters from
 * the fixture, so each one sets the values it depends on. Two tests build a model of their own on
 * a second device to see how it starts and what it leaves alone.
 */
#include "ChannelsFixture.h"

#include "device/ModbusHandler.h"
#include "framework/ConfiguratorBackendDirect.h"
#include "metrology/RtdNsx.h"
#include "metrology/SignalScale.h"
#include "metrology/TcExpData.h"
#include "metrology/ThermocoupleNsx.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace ChannelsFixture;

namespace {
// Every register-bound row: key, first holding register, encoding.
struct Binding {
    const char *key;
    int address;
    char enc; // E enumeration, D double, T text of 29 characters
};
// A double fills four registers, so prIntervalLo at 51 is followed by prIntervalHi at 55. A text
// fills 29, so the one at 1344 ends at 1372 and prA starts at 1373. A row's position here also
// picks its sample value in roundTrip(), so inserting a row changes the samples of the rows after
// it.
const Binding Bindings[] = {
    {"chAux->prActive", 48, 'E'},
    {"chAux->pr24V", 49, 'E'},
    {"chAux->prIntervalLo", 51, 'D'},
    {"chAux->prIntervalHi", 55, 'D'},
    {"chAux->prDisplayDecimals", 59, 'E'},
    {"chAux->prSignal", 60, 'E'},
    {"stAux->prInpUnits", 1327, 'E'},
    {"stAux->prInpLevelLo", 1328, 'D'},
    {"stAux->prInpLevelHi", 1332, 'D'},
    {"stAux->prOutLevelLo", 1336, 'D'},
    {"stAux->prOutLevelHi", 1340, 'D'},
    {"stAux->prOutUnitsTxt", 1344, 'T'},
    {"chPrime->prConfigMode", 80, 'E'},
    {"chPrime->prActive", 81, 'E'},
    {"chPrime->pr24V", 82, 'E'},
    {"chPrime->prIntervalLo", 84, 'D'},
    {"chPrime->prIntervalHi", 88, 'D'},
    {"chPrime->prDisplayDecimals", 92, 'E'},
    {"chPrime->prMode", 96, 'E'},
    {"chPrime->prSignal", 97, 'E'},
    {"chPrime->prWire", 99, 'E'},
    {"chPrime->prResPolarity", 100, 'E'},
    {"chPrime->prRwire", 102, 'D'},
    {"chPrime->prR0Shift", 106, 'D'},
    {"chPrime->prUscTp", 110, 'E'},
    {"chPrime->prUscTs", 111, 'E'},
    {"chPrime->prUscShift", 112, 'E'},
    {"chPrime->prUscFormat", 113, 'E'},
    {"chPrime->prCompMode", 114, 'E'},
    {"chPrime->prCompValue", 115, 'D'},
    {"chPrime->prValueEmul", 119, 'D'},
    {"chPrime->prFrqLevelOut", 123, 'D'},
    {"chPrime->prFrqLevelInp", 127, 'D'},
    {"chPrime->prCounterMode", 131, 'E'},
    {"chPrime->prCounterFrq", 132, 'D'},
    {"chPrime->prFrqPowerMode", 136, 'E'},
    {"chPrime->prActiveRelay", 137, 'E'},
    {"chPrime->prActiveExt", 138, 'E'},
    {"stPrime->prInpUnits", 1281, 'E'},
    {"stPrime->prInpLevelLo", 1282, 'D'},
    {"stPrime->prInpLevelHi", 1286, 'D'},
    {"stPrime->prOutLevelLo", 1290, 'D'},
    {"stPrime->prOutLevelHi", 1294, 'D'},
    {"stPrime->prOutUnitsTxt", 1298, 'T'},
    {"thermoResistance->prR0", 1264, 'D'},
    {"thermoResistance->prA", 1373, 'D'},
    {"thermoResistance->prB", 1377, 'D'},
    {"thermoResistance->prC", 1381, 'D'},
    {"thermoResistance->prRtt", 1385, 'D'},
    {"thermoResistance->prWal", 1389, 'D'},
    {"thermoResistance->prA1", 1393, 'D'},
    {"thermoResistance->prB1", 1397, 'D'},
    {"thermoResistance->prC1", 1401, 'D'},
    {"thermoResistance->prD1", 1405, 'D'},
    {"thermoResistance->prA2", 1409, 'D'},
    {"thermoResistance->prB2", 1413, 'D'},
    {"chAux->prOneWireSensor", 1417, 'E'},
    {"chPrime->prOneWireSensor", 1418, 'E'},
    {"chAux->prOneWireReadMode", 1419, 'E'},
    {"chPrime->prOneWireReadMode", 1420, 'E'},
};

// Searches every row of the model, also those not shown at present. Returns null for an unknown
// key, so the caller has to check before using the row.
const ControlRow *rowByKey(const QString &key)
{
    for (const ControlRow &row : control()->allRows()) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}

// A value inside the parameter's limits that differs from zero and from its neighbours.
double sampleDouble(ParameterDouble *p, int n)
{
    // Limits beyond 1e300 count as open and are replaced by -1000 and 1000, otherwise the
    // interpolation below would overflow or lose all precision.
    const double lo = p->minimum() < -1e300 ? -1000 : p->minimum();
    const double hi = p->maximum() > 1e300 ? 1000 : p->maximum();
    // With open limits, n = 3 gives -1000 + 2000 * 0.28 + 0.125 = -439.875. At n = 25 the first
    // two terms cancel out, and the added 0.125 is what keeps the sample off zero. The factor runs
    // from 0.25 to 0.74 and starts over at n = 50, far from the value just before it.
    return lo + (hi - lo) * (0.25 + 0.01 * (n % 50)) + 0.125;
}

// Registers of a text, one UTF-8 character per register, low byte first.
QVector<quint16> textRegisters(const QString &text, int count)
{
    // Registers past the end of the text stay zero, and a text longer than count is cut off.
    QVector<quint16> regs(count, 0);
    for (int i = 0; i < text.size() && i < count; ++i) {
        const QByteArray u = text.mid(i, 1).toUtf8();
        // The Cyrillic "к" is D0 BA in UTF-8 and becomes 0xBAD0. An ASCII character has one byte
        // and leaves the high byte zero. A third byte would be dropped, so this suits characters
        // of one or two bytes.
        regs[i] = quint16(uchar(u.at(0))) | (u.size() > 1 ? quint16(uchar(u.at(1))) << 8 : 0);
    }
    return regs;
}
} // namespace

class TestModelControlBinding : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. The objects made here serve all tests, so parameter values
    // carry over from one test to the next.
    void initTestCase() { createAll(); }

    void init()
    {
        // Qt Test calls init() before every test and every data row. Zeroed registers make a
        // nonzero value found later the work of that test. Mode 1 is needed because in mode 0 the
        // store writes 1 to H81 whatever prActive holds, which would spoil that parameter's round
        // trip.
        clearHolding();
        prime()->prConfigMode->setValue(1);
    }

    // Parameter -> registers -> parameter for every bound row.
    void roundTrip_data()
    {
        // The column names and types must match the QFETCH lines in roundTrip(), and their order
        // must match the values streamed into each row below.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("address");
        QTest::addColumn<char>("enc");
        QTest::addColumn<int>("n");
        int n = 0;
        for (const Binding &b : Bindings) {
            // The key is also the name of the data row, so a failure names its parameter and a
            // single binding can be run by itself.
            QTest::newRow(b.key) << QString::fromLatin1(b.key) << b.address << b.enc << n;
            ++n;
        }
    }
    void roundTrip()
    {
        QFETCH(QString, key);
        QFETCH(int, address);
        QFETCH(char, enc);
        QFETCH(int, n);
        const ControlRow *row = rowByKey(key);
        // A failed check leaves the test here, before the null row is used.
        QVERIFY2(row, qPrintable(key));
        HParameter *p = row->parameter;

        if (enc == 'D') {
            // The cast is unchecked and relies on the letter in Bindings. A wrong letter there
            // would treat the parameter as a type it is not.
            auto *d = static_cast<ParameterDouble *>(p);
            d->setValue(sampleDouble(d, n));
            const double x = d->value();
            control()->storeAll();
            QCOMPARE(regDouble(address), x);
            // Both sides are wiped before the way back, so the value can only return through the
            // register write and loadAll().
            d->setValue(0);
            clearHolding();
            setRegDouble(address, x);
            control()->loadAll();
            QCOMPARE(d->value(), x);
        } else if (enc == 'E') {
            auto *e = static_cast<ParameterEnum *>(p);
            // Codes run from 1 to 5, never 0, because a cleared register would look the same as a
            // stored 0. For n = 13 the code is 1 + 3 = 4.
            const uchar code = uchar(1 + n % 5);
            e->setValue(code);
            if (key == QLatin1String("chPrime->prConfigMode"))
                e->setValue(1);
            // Taken from the parameter and not from code, since the configuration mode was just
            // set to 1 instead.
            const uchar expected = e->value();
            control()->storeAll();
            QCOMPARE(int(reg(address)), int(expected));
            e->setValue(0);
            clearHolding();
            // The high byte of an enumeration register is not part of the code.
            setReg(address, quint16(0x0100 | expected));
            // H98 is loaded after H82 into the same parameter. Left at zero it would overwrite the
            // value under test.
            if (key == QLatin1String("chPrime->pr24V"))
                setReg(98, expected);
            control()->loadAll();
            QCOMPARE(int(e->value()), int(expected));
        } else {
            auto *s = static_cast<ParameterString *>(p);
            QCOMPARE(int(s->maxLength()), 29);
            s->setString(QStringLiteral("кПа"));
            control()->storeAll();
            // Three filled registers followed by 26 zeros. The zeros are compared too, so the
            // store has to write or leave the unused tail empty.
            const QVector<quint16> expected = textRegisters(QStringLiteral("кПа"), 29);
            for (int i = 0; i < 29; ++i)
                QCOMPARE(reg(address + i), expected.at(i));
            s->setString(QString());
            clearHolding();
            for (int i = 0; i < 29; ++i)
                setReg(address + i, expected.at(i));
            control()->loadAll();
            QCOMPARE(s->value(), QStringLiteral("кПа"));
        }
    }

    // The 24 V switch has two registers; H98 is loaded last.
    void supplyTwice()
    {
        prime()->pr24V->setValue(1);
        control()->storeAll();
        QCOMPARE(reg(82), quint16(1));
        QCOMPARE(reg(98), quint16(1));
        // The two registers now disagree, which shows which one wins: the switch ends up at 0,
        // from H98.
        setReg(82, 1);
        setReg(98, 0);
        control()->loadAll();
        QCOMPARE(int(prime()->pr24V->value()), 0);
    }

    // The simplified configuration switches the main channel on when stored.
    void simplifiedStoresActive()
    {
        prime()->prConfigMode->setValue(0);
        prime()->prActive->setValue(0);
        control()->storeAll();
        QCOMPARE(reg(81), quint16(1));
        // The same prActive of 0 is now stored as it is, so the forced 1 depends on the mode at
        // the time of the store.
        prime()->prConfigMode->setValue(1);
        prime()->prActive->setValue(0);
        control()->storeAll();
        QCOMPARE(reg(81), quint16(0));
    }

    // Single stores touch only their own registers; unbound registers are never written.
    void partialStores()
    {
        // Three parameters differ from their zeroed registers, but only prValueEmul may reach its
        // own. A store that wrote more would leave 1 in H80 or 8 in H97.
        prime()->prValueEmul->setValue(12.5);
        prime()->prConfigMode->setValue(1);
        prime()->prSignal->setValue(8);
        control()->storeEmulValue();
        QCOMPARE(regDouble(119), 12.5);
        QCOMPARE(reg(80), quint16(0));
        QCOMPARE(reg(97), quint16(0));
        clearHolding();
        control()->storeConfigMode();
        QCOMPARE(reg(80), quint16(1));
        for (int r = 81; r <= 138; ++r)
            QCOMPARE(reg(r), quint16(0));

        // These registers lie in the gaps between bound ones, such as H83 between the 24 V switch
        // at 82 and the double at 84. The nonzero pattern reveals a write of zero as well. H98 is
        // left out because the 24 V switch is stored there.
        for (int r : {50, 61, 62, 63, 64, 83, 93, 94, 95, 101})
            setReg(r, 0x5A5A);
        control()->storeAll();
        for (int r : {50, 61, 62, 63, 64, 83, 93, 94, 95, 101})
            QCOMPARE(reg(r), quint16(0x5A5A));
    }

    // The range text shows only for the signal the calibrator is set to.
    void intervalText()
    {
        SettingsChPrime *m = prime();
        // Signal 8 and the limits 0 and 12 go in through the registers, so after loadAll()
        // parameter and register agree on the signal and the text can appear.
        setReg(97, 8);
        setRegDouble(84, 0);
        setRegDouble(88, 12);
        m->prConfigMode->setValue(1);
        setReg(80, 1);
        setReg(81, 1);
        setReg(96, 0);
        control()->loadAll();
        setIdentified(true);
        control()->rebuildRows();
        QCOMPARE(m->prIntervalText->value(), QStringLiteral("0 ... 12 В"));
        // The calibrator now runs another signal than the parameter holds.
        setReg(97, 9);
        // Without a loadAll() in between, the parameter still holds 8 while H97 says 9. The
        // rebuild compares the two and clears the text.
        control()->rebuildRows();
        QCOMPARE(int(m->prSignal->value()), 8);
        QCOMPARE(m->prIntervalText->value(), QString());
    }

    // Units after the values, button cells and background colours.
    void cells()
    {
        SettingsChPrime *m = prime();
        setIdentified(true);
        m->prConfigMode->setValue(0);
        m->prMode->setValue(0);
        m->prSignal->setValue(0);
        m->prUscTs->setValue(2);
        m->prR0Shift->setValue(0.5);
        m->prWire->setValue(2);
        control()->rebuildRows();
        ModelControl *c = control();
        bool sawShift = false;
        for (int r = 0; r < c->rowCount(); ++r) {
            // The model hands out the row's parameter as an untyped pointer, so the cell is
            // recognised by object identity and not by its caption or position.
            HParameter *p = static_cast<HParameter *>(c->index(r, 1).data(ParameterRole).value<void *>());
            if (p == m->prR0Shift) {
                // The unit belongs to the cell text only. The parameter's own toString() does not
                // contain it.
                QCOMPARE(c->index(r, 1).data().toString(), m->prR0Shift->toString() + QStringLiteral(" Ом"));
                sawShift = true;
            }
        }
        QVERIFY(sawShift);

        m->prSignal->setValue(14);
        m->prCounterState->setValue(1);
        control()->rebuildRows();
        int button = -1;
        for (int r = 0; r < c->rowCount(); ++r) {
            // Rows without a button report a negative key, so zero already counts as a button.
            if (c->index(r, 0).data(ButtonKeyRole).value<signed char>() >= 0)
                button = r;
        }
        QVERIFY(button >= 0);
        // The button row has no display text in either column. Its caption comes through
        // ButtonTextRole and follows prCounterState, here 1.
        QVERIFY(!c->index(button, 0).data().isValid());
        QVERIFY(!c->index(button, 1).data().isValid());
        QCOMPARE(c->index(button, 0).data(ButtonKeyRole).value<signed char>(), (signed char)0);
        QCOMPARE(c->index(button, 0).data(ButtonTextRole).toString(), QStringLiteral("Стоп"));
        QCOMPARE(c->index(button, 0).data(Qt::BackgroundRole).value<QColor>(), QColor("#f7f7e6"));
        // The range text is a read-only string.
        const int last = c->rowCount() - 3;
        // Counted from the bottom: with 20 rows the range text would be row 17. The offset holds
        // for the signal chosen above and must change if rows are added below the range text.
        QCOMPARE(static_cast<HParameter *>(c->index(last, 1).data(ParameterRole).value<void *>()),
                 static_cast<HParameter *>(m->prIntervalText));
        QCOMPARE(c->index(last, 1).data(Qt::BackgroundRole).value<QColor>(), QColor("#edf1eb"));
        QVERIFY(!c->index(0, 1).data(Qt::BackgroundRole).isValid());
    }

    // The configuration set holds every key in row order.
    void configurationSet()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("set.ini"));
        SettingsChPrime *m = prime();
        m->prSignal->setValue(10);
        m->prCompValue->setValue(21.5);
        setIdentified(true);
        // Counts model resets over both halves of the test: still none after the save, one in
        // total after the load.
        QSignalSpy resets(control(), &QAbstractItemModel::modelReset);
        ConfiguratorBackendDirect w;
        w.open(true, path);
        w.beginGroup(QStringLiteral("SET"));
        // The same call serves both directions. The flag given to open() decides whether the
        // parameters are written to the file or read from it.
        control()->exchangeSettings(&w);
        w.endGroup();
        QVERIFY(w.close());
        QCOMPARE(resets.count(), 0); // saving does not rebuild

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList keys;
        for (const QByteArray &line : f.readAll().split('\n')) {
            // Only lines with text before an equals sign count as keys, which skips group headers
            // and blank lines.
            const int eq = line.indexOf('=');
            if (eq > 0)
                keys << QString::fromUtf8(line.left(eq));
        }
        QVERIFY(keys.size() > 400);
        QVERIFY2(keys.first().contains(QLatin1String("chAux")), qPrintable(keys.first()));
        QVERIFY2(keys.first().contains(QLatin1String("prActive")), qPrintable(keys.first()));
        // The last key must carry the single index [14]. A pair such as [0][0] would contain "]["
        // and belong to a temperature item, not to a coefficient.
        QVERIFY2(
            keys.last().contains(QLatin1String("item")) && keys.last().contains(QLatin1String("prCoeff")) &&
                keys.last().contains(QLatin1String("[14]")) && !keys.last().contains(QLatin1String("][")),
            qPrintable(keys.last()));

        // Overwritten so that 10 and 21.5 can only come back from the file.
        m->prSignal->setValue(0);
        m->prCompValue->setValue(0);
        ConfiguratorBackendDirect r;
        r.open(false, path);
        r.beginGroup(QStringLiteral("SET"));
        control()->exchangeSettings(&r);
        r.endGroup();
        r.close();
        QCOMPARE(resets.count(), 1); // loading does
        QCOMPARE(int(m->prSignal->value()), 10);
        QCOMPARE(m->prCompValue->value(), 21.5);
    }

    // A new model has every row but shows none until its first rebuild.
    void freshModel()
    {
        DeviceNavu other;
        other.blockInfo.setData(0, 'N');
        ModelControl fresh(&other);
        // 74 rows of settings, then the 456 rows of the user thermocouple that tcExpRows() counts.
        QCOMPARE(fresh.allRows().size(), 74 + 456);
        QCOMPARE(fresh.rowCount(), 0);
        QCOMPARE(fresh.columnCount(), 2);
        QCOMPARE(fresh.allRows().first().key, QStringLiteral("chAux->prActive"));
        // Fixed positions in the full list: a row inserted before them shifts these checks, even
        // if nothing else changes.
        QCOMPARE(fresh.allRows().at(43).buttonKey, qint8(0));
        QCOMPARE(int(fresh.allRows().at(28).unit), 5);
        fresh.rebuildRows();
        QVERIFY(fresh.rowCount() > 0);
    }

    // Keys of the user thermocouple rows: 456 of them, intervals before items.
    void tcExpRows()
    {
        int first = -1;
        int count = 0;
        const QList<ControlRow> &rows = control()->allRows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).key == QLatin1String("tcExp->prComment"))
                first = i;
        }
        QVERIFY(first > 0);
        // Counts from the comment row to the end of the list, so the thermocouple rows have to
        // stay last. A row added after them would change the count.
        count = rows.size() - first;
        QCOMPARE(count, 456);
        QCOMPARE(rows.at(first + 2).key, QString()); // the caption of range 1
        QCOMPARE(rows.at(first + 3).key, QStringLiteral("interval->prSignalLo[0]"));
        QCOMPARE(rows.at(first + 8).key, QStringLiteral("item->prTemperature[0][0]"));
        QCOMPARE(rows.last().key, QStringLiteral("item->prCoeff[14]"));
    }

    // A private model of an auxiliary calibrator never overwrites the shared
    // thermometer coefficients of the process-wide model.
    void privateModelKeepsSharedData()
    {
        RtdNsx *rtd = RtdNsx::instance();
        // A known value in the shared converter, different from the 0.0042 placed in the second
        // device below, so an overwrite would show.
        rtd->prA->setValue(0.0039);
        DeviceNavu other;
        ModelControl privateModel(&other);
        other.blockChannelConfig3.setDataDouble(0, 0.0042);
        // This block starts at register 80, so the signal at H97 has index 17. Its value 3 does
        // arrive in the private model, which proves that loadAll() ran and only skipped the shared
        // coefficient.
        other.blockChannelSettings.setData(97 - 80, 3);
        privateModel.loadAll();
        QCOMPARE(rtd->prA->value(), 0.0039);
        QCOMPARE(int(privateModel.chPrime()->prSignal->value()), 3);
        // Its store still writes them into its own image.
        privateModel.storeAll();
        // The 0.0042 read earlier is replaced by the shared 0.0039: a private model gives shared
        // coefficients out but does not take them in.
        QCOMPARE(other.blockChannelConfig3.dataDouble(0), 0.0039);
        // It takes no user thermocouple table read from its calibrator.
        ThermocoupleTableImage image;
        image.intervals.resize(4);
        image.items.resize(9);
        // Noted before the call, as the shared table may hold any number of intervals at this
        // point.
        const int intervals = ThermocoupleNsx::instance()->tcExp()->activeIntervals.size();
        privateModel.applyThermocoupleTable(image);
        QCOMPARE(ThermocoupleNsx::instance()->tcExp()->activeIntervals.size(), intervals);
        // Its rows and intervals leave the process-wide converters' type alone.
        const int rtdType = RtdNsx::instance()->type();
        other.blockInfo.setData(0, 'N');
        privateModel.chPrime()->prConfigMode->setValue(0);
        privateModel.chPrime()->prMode->setValue(0);
        privateModel.chPrime()->prSignal->setValue(0);
        // Picks a sensor type other than the shared one, 9 if that is 8 and 8 otherwise, so a
        // change to the shared converter could not go unnoticed.
        privateModel.chPrime()->prUscTs->setValue(rtdType == 8 ? 9 : 8);
        privateModel.rebuildRows();
        QCOMPARE(int(RtdNsx::instance()->type()), rtdType);
        QCOMPARE(int(privateModel.chPrime()->intervalUnit()), 4);
        // The process-wide model loads them.
        setRegDouble(1373, 0.0041);
        // The counterpart: the same coefficient, now at H1373 of the shared device, does reach the
        // converter when the process-wide model loads.
        control()->loadAll();
        QCOMPARE(rtd->prA->value(), 0.0041);
    }

    // Export sets: which visible parameters each set yields.
    void parameterSets()
    {
        SettingsChPrime *m = prime();
        setIdentified(true);
        m->prConfigMode->setValue(0);
        m->prMode->setValue(0);
        m->prSignal->setValue(0);
        m->prUscTs->setValue(2);
        // The sets are drawn from the visible rows, so they follow a changed signal only after a
        // rebuild.
        control()->rebuildRows();
        QCOMPARE(control()->parameterSetCommon(), QList<HParameter *>() << m->prUscTs);
        m->prSignal->setValue(1);
        m->prUscTp->setValue(5);
        control()->rebuildRows();
        QCOMPARE(control()->parameterSetCommon(), QList<HParameter *>() << m->prUscTp);
        // With signal 1 the sensor type comes from prUscTp, and the second set offers the
        // compensation mode but not the wire count, whose row is not shown.
        QVERIFY(control()->parameterSet2().contains(m->prCompMode));
        QVERIFY(!control()->parameterSet2().contains(m->prWire));
    }
};

// Supplies main() and runs the private slots in the order they are declared. The generated moc
// code is included after it because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_MAIN(TestModelControlBinding)
#include "tst_ModelControlBinding.moc"

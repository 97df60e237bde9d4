/*
 * Writes channel states into the shared parameters of a fixture, has the control model rebuild its
 * rows, and compares what it then shows, locks, copies or names with fixed expectations. Most
 * tests take the same path: fill a State, pass it to apply(), call rebuildRows(), then look at the
 * shown rows or the parameters. The main channel, the auxiliary channel and the model come from
 * ChannelsFixture and live through the whole run, so a value set in one test is still there in the
 * next unless it is written again. The order matters: parameters first, then the rebuild, then the
 * checks.
 */
#include "ChannelsFixture.h"

#include "metrology/SignalScale.h"
#include "metrology/TcExpData.h"
#include "metrology/ThermocoupleNsx.h"

#include <QtTest>

using namespace ChannelsFixture;

namespace {
// The channel state a scenario starts from.
struct State {
    // As the scenarios use it, 0 is the simplified configuration, 1 the extended one, and 2 a
    // value with no configuration behind it.
    int config = 0;
    int auxActive = 0;
    int auxSignal = 0;
    int mainActive = 1;
    // 0 measures and 1 reproduces. The same signal index can mean different things in the two
    // modes: 14 is the counter in one and pulses in the other.
    int mode = 0;
    int signal = 0;
    // 0 is the two-wire connection and 1 the three-wire one; they differ in a single row, 28
    // against 29.
    int wire = 2;
    int rtd = 2;
    // 5 is thermocouple K, and 13 the user characteristic, which brings in the user table rows.
    int tc = 5;
    int shift = 0;
    int compMode = 0;
    // Matters to the scenarios with the scaled signal 12, where 1 is current, 5 resistance and 6
    // frequency.
    int units = 1;
};

// Writes the whole state, so a scenario does not depend on what the previous one left in these
// parameters. It does not rebuild the rows; the caller does that afterwards.
void apply(const State &s)
{
    SettingsChPrime *m = prime();
    SettingsChAux *a = aux();
    m->prConfigMode->setValue(uchar(s.config));
    a->prActive->setValue(uchar(s.auxActive));
    a->prSignal->setValue(uchar(s.auxSignal));
    m->prActive->setValue(uchar(s.mainActive));
    m->prMode->setValue(uchar(s.mode));
    // The signal list is refreshed once configuration and mode are in place and before the signal
    // index is written, because the index is a position in that list. configName() keeps the same
    // order.
    m->updateSignalList();
    m->prSignal->setValue(uchar(s.signal));
    m->prWire->setValue(uchar(s.wire));
    m->prUscTs->setValue(uchar(s.rtd));
    m->prUscTp->setValue(uchar(s.tc));
    m->prUscShift->setValue(uchar(s.shift));
    m->prCompMode->setValue(uchar(s.compMode));
    m->stPrime->prInpUnits->setValue(uchar(s.units));
}

// Row numbers of the binding table (1..74) of the shown rows, the user
// thermocouple rows (75 on) folded into one 75.
QList<int> shownNumbers()
{
    QList<int> numbers;
    // Rows are matched by address, so shownRows() has to hand out pointers to the elements of this
    // very list, not to copies.
    const QList<ControlRow> &all = control()->allRows();
    for (const ControlRow *row : control()->shownRows()) {
        // A row that is not in the table keeps -1, which no expected list contains, so the
        // comparison fails visibly.
        int k = -1;
        for (int i = 0; i < all.size(); ++i) {
            if (&all.at(i) == row)
                k = i + 1;
        }
        if (k > 74)
            k = 75;
        // Only neighbouring user rows merge: 75, 75, 21 becomes 75, 21, while a user row after the
        // 21 would add a second 75. The empty check comes first because last() needs an element.
        if (k == 75 && !numbers.isEmpty() && numbers.last() == 75)
            continue;
        numbers.append(k);
    }
    return numbers;
}
} // namespace

// Lets a State travel in a QVariant, which addColumn() and QFETCH need. It has to stand outside
// the namespace and before the first use.
Q_DECLARE_METATYPE(State)

class TestModelControlRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { createAll(); }
    // Runs before each test function and each data row, so notIdentified() cannot leave the
    // calibrator unidentified for the tests after it.
    void init() { setIdentified(true); }

    // Which rows show, in which order (75 stands for the user table rows).
    void scenarios_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QList<int>>("rows");
        // One State is changed step by step, and each row stores a copy. A row therefore inherits
        // what was set since the last reset to State().
        State s;
        s.signal = 6;
        QTest::newRow("simplified, I 25") << s << QList<int>{24, 18, 22, 21, 43, 42};
        s = State();
        s.config = 1;
        s.mainActive = 0;
        QTest::newRow("extended, both off") << s << QList<int>{1, 17, 43, 42};
        // Reproduction alone adds row 36, even with both channels off; cellWidth() relies on this.
        s.mode = 1;
        QTest::newRow("extended, both off, reproduction") << s << QList<int>{1, 17, 36, 43, 42};
        s = State();
        s.config = 1;
        s.mainActive = 0;
        s.auxActive = 1;
        QTest::newRow("extended, auxiliary current") << s << QList<int>{1, 7, 2, 6, 5, 17, 43, 42};
        s.auxSignal = 5;
        QTest::newRow("extended, auxiliary 1-Wire") << s << QList<int>{1, 7, 2, 6, 71, 73, 5, 17, 43, 42};
        // Scaling replaces row 5 with the scale rows 8 to 15, where 15 stands before 13 and 14.
        // The main channel's scale has the same pattern further down, with 52 before 50 and 51.
        s.auxSignal = 2;
        QTest::newRow("extended, auxiliary scaled")
            << s << QList<int>{1, 7, 2, 6, 8, 9, 10, 11, 12, 15, 13, 14, 17, 43, 42};
        s = State();
        s.rtd = 17;
        s.wire = 0;
        QTest::newRow("ITS-90, 2W") << s << QList<int>{24, 18, 22, 26, 27, 28, 31, 68, 69, 70, 57,
                                                       58, 59, 60, 61, 62, 63, 64, 75, 21, 43, 42};
        s.rtd = 2;
        s.wire = 1;
        QTest::newRow("Pt100, 3W") << s << QList<int>{24, 18, 22, 26, 27, 29, 31, 21, 43, 42};
        // The three-wire setting is still in force here, yet rows 26, 27 and 29 are gone, since
        // reproduction does not show the connection rows.
        s.rtd = 16;
        s.mode = 1;
        QTest::newRow("Callendar-Van Dusen, reproduction")
            << s << QList<int>{24, 18, 31, 36, 65, 66, 67, 53, 54, 55, 56, 75, 21, 43, 42};
        s = State();
        s.signal = 1;
        s.compMode = 1;
        QTest::newRow("thermocouple K") << s << QList<int>{24, 18, 22, 30, 32, 34, 35, 21, 43, 42};
        s.shift = 1;
        QTest::newRow("thermocouple K, corrected")
            << s << QList<int>{24, 18, 22, 30, 32, 34, 35, 75, 21, 43, 42};
        // The correction stays on from the row above, so the one difference is row 33 in place of
        // 32.
        s.tc = 13;
        QTest::newRow("user characteristic") << s << QList<int>{24, 18, 22, 30, 33, 34, 35, 75, 21, 43, 42};
        s = State();
        s.signal = 14;
        QTest::newRow("counter, measurement") << s << QList<int>{24, 18, 38, 39, 41, 44, 21, 43, 42};
        s.mode = 1;
        QTest::newRow("pulses, reproduction") << s << QList<int>{24, 18, 36, 37, 40, 44, 21, 43, 42};
        s = State();
        s.signal = 13;
        QTest::newRow("frequency, measurement") << s << QList<int>{24, 18, 22, 38, 41, 21, 43, 42};
        s.mode = 1;
        QTest::newRow("frequency, reproduction") << s << QList<int>{24, 18, 36, 37, 21, 43, 42};
        s = State();
        s.signal = 12;
        s.units = 1;
        QTest::newRow("scaled current")
            << s << QList<int>{24, 18, 22, 45, 46, 47, 48, 49, 52, 50, 51, 43, 42};
        s.units = 5;
        s.wire = 0;
        QTest::newRow("scaled resistance, 2W")
            << s << QList<int>{24, 18, 22, 26, 27, 28, 45, 46, 47, 48, 49, 52, 50, 51, 43, 42};
        // The wire setting is still 0 from the resistance row, but a reproduced frequency shows 36
        // and 37 and no connection rows.
        s.units = 6;
        s.mode = 1;
        QTest::newRow("scaled frequency, reproduction")
            << s << QList<int>{24, 18, 36, 37, 45, 46, 47, 48, 49, 52, 50, 51, 43, 42};
        s = State();
        s.signal = 15;
        QTest::newRow("1-Wire") << s << QList<int>{24, 18, 22, 72, 74, 21, 43, 42};
        s.signal = 2;
        s.wire = 0;
        QTest::newRow("R 500, 2W") << s << QList<int>{24, 18, 22, 26, 27, 28, 21, 43, 42};
        s.mode = 1;
        QTest::newRow("R 500, reproduction") << s << QList<int>{24, 18, 36, 21, 43, 42};
        s = State();
        // With a configuration that is neither 0 nor 1, what remains is 43 and 42, the pair that
        // closes every list above.
        s.config = 2;
        QTest::newRow("unknown configuration") << s << QList<int>{43, 42};
    }
    void scenarios()
    {
        QFETCH(State, state);
        QFETCH(QList<int>, rows);
        apply(state);
        control()->rebuildRows();
        QCOMPARE(shownNumbers(), rows);
        // shownNumbers() folds the user rows into one, so the real number of rows is compared
        // separately.
        QCOMPARE(control()->rowCount(), control()->shownRows().size());
    }

    // The simplified configuration picks the channel that measures.
    void simplifiedSwitches()
    {
        State s;
        s.signal = 6;
        // apply() writes main on and auxiliary off both times. Signal 6 must make the rebuild swap
        // the two, and signal 8 must leave them as written.
        s.mainActive = 1;
        apply(s);
        control()->rebuildRows();
        QCOMPARE(int(prime()->prActive->value()), 0);
        QCOMPARE(int(aux()->prActive->value()), 1);
        s.signal = 8;
        apply(s);
        control()->rebuildRows();
        QCOMPARE(int(prime()->prActive->value()), 1);
        QCOMPARE(int(aux()->prActive->value()), 0);
    }

    // The compensation value is editable only with manual compensation.
    void compensationEditable()
    {
        State s;
        s.signal = 1;
        s.compMode = 1;
        apply(s);
        control()->rebuildRows();
        QVERIFY(!prime()->prCompValue->isEditable());
        int row = control()->shownRows().indexOf(control()->rowOf(prime()->prCompValue));
        // indexOf() gives -1 for a hidden row, and an index made from that would have no
        // background at all, so the last check of this test would pass without proving anything.
        QVERIFY(row >= 0);
        QCOMPARE(control()->index(row, 1).data(Qt::BackgroundRole).value<QColor>(), QColor("#f7f7e6"));
        s.compMode = 0;
        apply(s);
        control()->rebuildRows();
        QVERIFY(prime()->prCompValue->isEditable());
        // The row number from the first rebuild is used again, which holds as long as the
        // compensation mode does not move the row.
        QVERIFY(!control()->index(row, 1).data(Qt::BackgroundRole).isValid());
    }

    // A scaled current copies the main scale into the auxiliary one.
    void scaledCurrentCopiesScale()
    {
        State s;
        s.signal = 12;
        s.units = 1;
        apply(s);
        SignalScale *st = prime()->stPrime;
        st->setMode(0);
        st->applySignalType();
        // The limits are set after setMode() and applySignalType(), so nothing those calls do to
        // the scale can replace the test's numbers.
        st->prInpLevelLo->setValue(4);
        st->prInpLevelHi->setValue(20);
        st->prOutLevelLo->setValue(-1);
        st->prOutLevelHi->setValue(6);
        st->prOutUnitsTxt->setString(QStringLiteral("бар"));
        // apply() ran before the scale was filled, so this rebuild is the one that has to carry
        // the final values across.
        control()->rebuildRows();
        SignalScale *sa = aux()->stAux;
        QCOMPARE(sa->prInpLevelLo->value(), 4.0);
        QCOMPARE(sa->prInpLevelHi->value(), 20.0);
        QCOMPARE(sa->prOutLevelLo->value(), -1.0);
        QCOMPARE(sa->prOutLevelHi->value(), 6.0);
        QCOMPARE(sa->prOutUnitsTxt->value(), QStringLiteral("бар"));
    }

    // The user table shows the rows of the table kind in force.
    void userTableRows()
    {
        State s;
        s.signal = 1;
        s.tc = 13;
        apply(s);
        control()->rebuildRows();
        TcExpData *tc = ThermocoupleNsx::instance()->tcExp();
        // The kind is read, not set, so the branch taken below depends on the table the model
        // holds at this moment.
        const int kind = ThermocoupleNsx::instance()->modelTable()->tableKind();
        QList<HParameter *> shown;
        for (const ControlRow *row : control()->shownRows())
            shown.append(row->parameter);
        QVERIFY(shown.contains(tc->prComment));
        if (kind == 3) {
            QVERIFY(shown.contains(tc->prIntervalCount));
            // The bool becomes the expected count: 1 for an active interval, 0 for an inactive
            // one. Counting also catches a caption shown twice.
            QCOMPARE(shown.count(tc->allIntervals.at(0)->intervalCaption),
                     int(tc->activeIntervals.contains(tc->allIntervals.at(0))));
        } else if (kind == 4) {
            QVERIFY(shown.contains(tc->activeIntervals.first()->prItemsCount));
            QVERIFY(!shown.contains(tc->prIntervalCount));
        }
        // Rows of inactive items never show.
        for (TcExpItem *item : qAsConst(tc->allItems)) {
            if (!tc->activeItems.contains(item))
                QVERIFY(!shown.contains(item->prCoeff));
        }
    }

    // No calibrator identified: no rows, parameters untouched.
    void notIdentified()
    {
        State s;
        s.signal = 6;
        s.mainActive = 1;
        apply(s);
        // Identification is dropped after the state is written. The same state with an identified
        // calibrator ends with the main channel off, as simplifiedSwitches() shows, so a value of
        // 1 proves the rebuild changed nothing.
        setIdentified(false);
        control()->rebuildRows();
        QCOMPARE(control()->rowCount(), 0);
        QCOMPARE(int(prime()->prActive->value()), 1);
    }

    // The cells fit the longest caption shown, never less than "Значение".
    void cellWidth()
    {
        State s;
        s.config = 1;
        s.mainActive = 0;
        apply(s);
        control()->rebuildRows();
        const int narrow = control()->cellSize().width();
        // The mode adds row 36 and nothing else to the list, so any gain in width comes from that
        // row.
        s.mode = 1;
        apply(s);
        control()->rebuildRows();
        const int wide = control()->cellSize().width();
        QVERIFY2(wide > narrow, qPrintable(QStringLiteral("%1 %2").arg(wide).arg(narrow)));
        // A second model on the same device measures the minimum text, which leaves the cell size
        // of the shared model alone.
        ModelControl probe(device());
        probe.setCellSize(QStringLiteral("Значение  "), 100, 10);
        QVERIFY(narrow >= probe.cellSize().width());
    }

    // The proposed name of a saved set.
    void configName_data()
    {
        QTest::addColumn<int>("config");
        QTest::addColumn<int>("mainActive");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("auxActive");
        QTest::addColumn<int>("ext");
        QTest::addColumn<int>("relay");
        QTest::addColumn<QString>("name");
        // The names are compared character by character, including the two spaces after a comma
        // and the leading space when the main channel is off.
        QTest::newRow("all off") << 1 << 0 << 0 << 0 << 0 << 0 << "";
        QTest::newRow("thermocouple and auxiliary") << 1 << 1 << 0 << 1 << 0 << 0 << "ТП °C,  I 25 мА";
        // In reproduction the word for measurement goes in front of the auxiliary signal, because
        // the main channel is then the source and not the meter.
        QTest::newRow("reproduction and auxiliary")
            << 1 << 1 << 1 << 1 << 0 << 0 << "ТП °C Измерение: I 25 мА";
        QTest::newRow("reproduction, reference")
            << 1 << 1 << 1 << 0 << 1 << 0 << "ТП °C,  Измерение: Внешний эталон";
        QTest::newRow("reference and relay") << 1 << 0 << 0 << 0 << 1 << 1 << " Внешний эталон,  Реле";
    }
    void configName()
    {
        QFETCH(int, config);
        QFETCH(int, mainActive);
        QFETCH(int, mode);
        QFETCH(int, auxActive);
        QFETCH(int, ext);
        QFETCH(int, relay);
        QFETCH(QString, name);
        // The parameters are set directly, as State has no fields for the reference and the relay.
        // No rebuild is needed, since configName() works from the parameters.
        SettingsChPrime *m = prime();
        m->prConfigMode->setValue(uchar(config));
        m->prActive->setValue(uchar(mainActive));
        m->prMode->setValue(uchar(mode));
        m->updateSignalList();
        m->prSignal->setValue(1);
        aux()->prActive->setValue(uchar(auxActive));
        aux()->prSignal->setValue(0);
        m->prActiveExt->setValue(uchar(ext));
        m->prActiveRelay->setValue(uchar(relay));
        QCOMPARE(control()->configName(), name);
        // apply() does not write these two, so they are switched off here for the tests that
        // follow.
        m->prActiveExt->setValue(0);
        m->prActiveRelay->setValue(0);
    }
};

QTEST_MAIN(TestModelControlRows)
#include "tst_ModelControlRows.moc"

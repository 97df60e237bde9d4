// The reproduced-value switch: its point lists, the pendulum of next(), the
// settings kept per range, automatic stepping and the "STEPS" group of "conf.ini".

#include "app/EmulValueSwitch.h"
#include "device/DeviceNavu.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "framework/Timing.h"

#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>
#include <QtTest>

#include <cmath>

// Drives an EmulValueSwitch directly and compares the values it sends, the settings it keeps per
// range and the text it saves. Most tests build a SwitchRig, set the limits first, then the
// fields, then call rebuildPoints(), and read the outcome from the list of sent values or from the
// fields. The file tests pass through writeSteps() and readSteps(), usually with a second rig
// standing for the restarted program. Two tests use the switch installed on ModelControl's channel
// instead, and so share its state. The metatype lets the data tables carry lists of doubles.
Q_DECLARE_METATYPE(QList<double>)

namespace {

// A switch whose sent values become the reproduced value, as the page does.
struct SwitchRig {
    // The connection's context is prime, so it goes when the destructor deletes prime, and the
    // lambda cannot run on a rig that is gone.
    SwitchRig() : prime(new SettingsChPrime), sw(new EmulValueSwitch(prime, prime))
    {
        // The value is recorded as sent, before prValueEmul takes it. Writing it back matters too:
        // next() looks for its place from the present value.
        QObject::connect(sw, &EmulValueSwitch::signalSendValue, prime, [this](double v) {
            sent.append(v);
            prime->prValueEmul->setValue(v);
        });
    }
    ~SwitchRig() { delete prime; }

    // Fills the first values.size() point fields and selects them by mode 1. The list may hold at
    // most ten values, and the switch's limits must already span them. The rebuild comes last
    // because the point list is made from the mode, count and values set above it.
    void fixedSteps(const QList<double> &values)
    {
        sw->mode->setValue(1);
        sw->pointCount->setValue(uchar(values.size()));
        for (int i = 0; i < values.size(); ++i)
            sw->pointValues.at(i)->setValue(values.at(i));
        sw->rebuildPoints();
    }

    // Declared before sw, since members are initialised in this order and sw is constructed with
    // prime.
    SettingsChPrime *prime;
    EmulValueSwitch *sw;
    QList<double> sent;
};

// Saves the switch's settings and returns the whole file as text. The store is closed before the
// file is opened again, so the text is what another reader would find.
QString writeSteps(EmulValueSwitch *sw, const QString &path)
{
    ConfiguratorBackendDirect store;
    store.open(true, path);
    store.beginGroup(QStringLiteral("STEPS"));
    // The same call serves saving and reading; the flag given to open() decides the direction,
    // true here and false in readSteps().
    sw->exchangeSettings(&store);
    store.endGroup();
    store.close();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// The values the read named ("key=text: why", one a line).
QString readSteps(EmulValueSwitch *sw, const QString &path)
{
    // An empty result means that no value was refused. Otherwise a line reads like
    // "A\1\buff=0;10;2,5;...: поле 3 «2,5» не число", with the key, the stored text and the
    // reason.
    ConfiguratorBackendDirect store;
    store.open(false, path);
    store.beginGroup(QStringLiteral("STEPS"));
    sw->exchangeSettings(&store);
    store.endGroup();
    QStringList unread;
    // The refused values are collected after the exchange, which finds them, and before the store
    // is closed.
    for (const ConfiguratorBackendDirect::UnreadValue &v : store.unreadValues())
        unread << v.key + QLatin1Char('=') + v.text + QStringLiteral(": ") + v.why;
    store.close();
    return unread.join(QLatin1Char('\n'));
}

// A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
// runs on. The file is closed by the QFile's destructor, so its content is complete when the
// caller reads it.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

class TestEmulValueSwitch : public QObject {
    Q_OBJECT

private:
    // Each file test uses names of its own in this directory, so none reads what another test has
    // written.
    QTemporaryDir m_dir;

private slots:
    // ModelControl is not created here: the tests that need it create it on the DeviceNavu
    // instance made now.
    void initTestCase()
    {
        GlobalTexts::create();
        DeviceNavu::create();
    }

    // Mode 0 divides the span from lo to hi into ten equal steps, which makes eleven points; mode
    // 1 takes the first count of the point fields. countAfter is what the count field must hold
    // once the list is rebuilt.
    void points_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<double>>("expected");
        QTest::addColumn<int>("countAfter");
        const QList<double> tenths{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        QList<double> down;
        for (int i = 0; i <= 10; ++i)
            down << 10 - i;
        // From 0 to 10 the step is 1, giving 0, 1, ... 10. The count of 2 plays no part in mode 0
        // and stays 2.
        QTest::newRow("eleven steps") << 0 << 0.0 << 10.0 << 2 << tenths << 2;
        QTest::newRow("descending") << 0 << 10.0 << 0.0 << 2 << down << 2;
        // A span of zero gives an empty list, not eleven equal points; nextWithoutPoints() covers
        // what next() does then.
        QTest::newRow("equal limits") << 0 << 3.0 << 3.0 << 2 << QList<double>{} << 2;
        QTest::newRow("fixed three") << 1 << 0.0 << 1.0 << 3 << QList<double>{4, 12, 20} << 3;
        QTest::newRow("count 0 is one") << 1 << 0.0 << 1.0 << 0 << QList<double>{4} << 1;
        // All ten fields are used for a count of 12, and the count itself comes back as 10. At the
        // other end, the row above has 0 raised to 1.
        QTest::newRow("count above ten")
            << 1 << 0.0 << 1.0 << 12 << QList<double>{4, 12, 20, 5, 6, 7, 8, 9, 10, 11} << 10;
        // A mode other than 0 and 1 yields no points and leaves the count alone.
        QTest::newRow("unknown mode") << 2 << 0.0 << 10.0 << 3 << QList<double>{} << 3;
    }
    void points()
    {
        QFETCH(int, mode);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(int, count);
        QFETCH(QList<double>, expected);
        QFETCH(int, countAfter);
        SwitchRig rig;
        // A new switch has the range 0 ... 10, too narrow for the points 12, 20 and 11 used below.
        rig.sw->setLimits(-100, 100);
        const QList<double> values{4, 12, 20, 5, 6, 7, 8, 9, 10, 11};
        for (int i = 0; i < values.size(); ++i)
            rig.sw->pointValues.at(i)->setValue(values.at(i));
        rig.sw->mode->setValue(uchar(mode));
        rig.sw->minValue->setValue(lo);
        rig.sw->maxValue->setValue(hi);
        rig.sw->pointCount->setValue(uchar(count));
        rig.sw->rebuildPoints();
        const QList<double> got = rig.sw->points();
        // Sizes are compared first, because a mismatch returns here and the loop below then never
        // indexes past the expected list.
        QCOMPARE(got.size(), expected.size());
        // The points of mode 0 are calculated, so they are compared with a tolerance; the message
        // gives the index of the point that differs.
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(std::fabs(got.at(i) - expected.at(i)) < 1e-12, qPrintable(QString::number(i)));
        QCOMPARE(int(rig.sw->pointCount->value()), countAfter);
    }

    // The value runs up and down the list from the point nearest to the present value.
    void pendulum_data()
    {
        QTest::addColumn<QList<double>>("points");
        QTest::addColumn<double>("start");
        QTest::addColumn<QList<double>>("expected");
        // Starting on 4 the value climbs to 20, turns, falls to 4 and turns again. An end point is
        // sent once per turn, not twice.
        QTest::newRow("from the first")
            << QList<double>{4, 12, 20} << 4.0 << QList<double>{12, 20, 12, 4, 12, 20};
        QTest::newRow("from the last") << QList<double>{4, 12, 20} << 20.0 << QList<double>{12, 4, 12, 20};
        // 8 is 4 away from both 4 and 12. With 4 taken as the present point the next is 12; with
        // 12 taken it would have been 20.
        QTest::newRow("tie takes the lower") << QList<double>{4, 12, 20} << 8.0 << QList<double>{12, 20};
        // 10 is 2 away from 12 and 6 away from 4, so 12 counts as the present point: 20 follows,
        // then the turn back to 12.
        QTest::newRow("nearer point") << QList<double>{4, 12, 20} << 10.0 << QList<double>{20, 12};
        QTest::newRow("two points") << QList<double>{1, 2} << 1.0 << QList<double>{2, 1, 2, 1};
        QTest::newRow("one point keeps the value") << QList<double>{5} << 5.0 << QList<double>{5, 5};
    }
    void pendulum()
    {
        QFETCH(QList<double>, points);
        QFETCH(double, start);
        QFETCH(QList<double>, expected);
        SwitchRig rig;
        rig.sw->setLimits(-100, 100);
        rig.fixedSteps(points);
        // The reproduced value has a range of its own, apart from the switch's limits. It must
        // span the start and the points, as each sent point is written back to it.
        rig.prime->prValueEmul->setRange(-100, 100);
        rig.prime->prValueEmul->setValue(start);
        for (int i = 0; i < expected.size(); ++i)
            rig.sw->next();
        QCOMPARE(rig.sent, expected);
    }

    // Without points (equal limits) next() sends the present value again.
    void nextWithoutPoints()
    {
        SwitchRig rig;
        rig.sw->setLimits(-100, 100);
        rig.sw->minValue->setValue(7);
        rig.sw->maxValue->setValue(7);
        rig.sw->rebuildPoints();
        // 3.5 differs from the limits' 7, so the value sent can only have come from the reproduced
        // value.
        rig.prime->prValueEmul->setValue(3.5);
        rig.sw->next();
        QCOMPARE(rig.sent, QList<double>{3.5});
    }

    // A range of no width would leave the fields a single possible value. For 5 ... 5 the limits
    // become -10000 ... 10000 instead, on the span fields and on the point fields alike.
    void equalLimitsWiden()
    {
        SwitchRig rig;
        rig.sw->setLimits(5, 5);
        QCOMPARE(rig.sw->minValue->minimum(), -10000.0);
        QCOMPARE(rig.sw->pointValues.last()->maximum(), 10000.0);
    }

    // Each range keeps its own values; mode and period are not the range's and stay.
    void presetsPerRange()
    {
        SwitchRig rig;
        rig.sw->setLimits(0, 20);
        rig.fixedSteps({4, 12, 20});
        rig.sw->minValue->setValue(4);
        rig.sw->maxValue->setValue(18);
        rig.sw->period->setValue(QTime(0, 0, 30));

        // Leaving 0 ... 20 stores its span 4 ... 18 and its three points. The range -10 ... 10 has
        // no settings yet, so it starts from the defaults checked below: span 0 ... 1 and a count
        // of 2.
        rig.sw->setLimits(-10, 10);
        QCOMPARE(int(rig.sw->mode->value()), 1);
        QCOMPARE(rig.sw->period->value(), QTime(0, 0, 30));
        QCOMPARE(rig.sw->minValue->value(), 0.0);
        QCOMPARE(rig.sw->maxValue->value(), 1.0);
        QCOMPARE(int(rig.sw->pointCount->value()), 2);
        // A value that is neither the default 1 nor the other range's 18, so that finding it again
        // later shows it was kept for this range.
        rig.sw->maxValue->setValue(-3);

        // Coming back brings the stored span, count and points into the fields, while the period
        // is simply left as it was.
        rig.sw->setLimits(0, 20);
        QCOMPARE(rig.sw->minValue->value(), 4.0);
        QCOMPARE(rig.sw->maxValue->value(), 18.0);
        QCOMPARE(int(rig.sw->pointCount->value()), 3);
        QCOMPARE(rig.sw->pointValues.at(1)->value(), 12.0);
        QCOMPARE(rig.sw->period->value(), QTime(0, 0, 30));

        rig.sw->setLimits(-10, 10);
        QCOMPARE(rig.sw->maxValue->value(), -3.0);
        // The same range again stores nothing new.
        const int presets = rig.sw->presets().size();
        rig.sw->setLimits(-10, 10);
        QCOMPARE(rig.sw->presets().size(), presets);
    }

    // A new range from the main channel switches automatic stepping off.
    void intervalChangeFromOwner()
    {
        GlobalTexts *t = GlobalTexts::instance();
        Q_UNUSED(t);
        ModelControl::create(DeviceNavu::instance());
        SettingsChPrime *prime = ModelControl::instance()->chPrime();
        // install() makes one switch per channel: a second call returns the same object, and of()
        // finds it.
        EmulValueSwitch *sw = EmulValueSwitch::install(prime);
        QVERIFY(sw);
        QCOMPARE(EmulValueSwitch::install(prime), sw);
        QCOMPARE(EmulValueSwitch::of(prime), sw);
        sw->setAutoSwitch(true);
        QVERIFY(sw->isAuto());
        // Reproduction of 4-20 mA current: signal 6 of the reproduction list.
        prime->prActive->setValue(1);
        prime->prMode->setValue(1);
        prime->prSignal->setValue(6);
        // The new range reaches the switch within this call: the checks that follow run without
        // any return to the event loop.
        prime->updateInterval();
        QVERIFY(!sw->isAuto());
        QCOMPARE(sw->minValue->minimum(), prime->prValueEmul->minimum());
        QCOMPARE(sw->minValue->maximum(), prime->prValueEmul->maximum());
    }

    // Covers one start and one stop of automatic stepping. The time scale outlives the test, so it
    // is set back to 1 at the end for the tests that follow.
    void autoStepping()
    {
        Timing::setScale(0.05);
        SwitchRig rig;
        rig.sw->setLimits(-100, 100);
        rig.fixedSteps({1, 2, 3});
        rig.sw->period->setValue(QTime(0, 0, 1));
        QSignalSpy state(rig.sw, &EmulValueSwitch::signalAutoSwitchStateChange);
        rig.sw->setAutoSwitch(true);
        // Switching on what is already on changes nothing and emits nothing, hence one signal and
        // not two.
        rig.sw->setAutoSwitch(true);
        QCOMPARE(state.count(), 1);
        QVERIFY(rig.sw->remainingMsecs() > 0);
        QVERIFY(rig.sw->remainingMsecs() <= 1000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.sent.size() >= 3, 10000);
        // Stepping begins with the first point, 1, and goes up. Only the first three values are
        // compared, as more may have arrived by the time the wait ends.
        QCOMPARE(rig.sent.mid(0, 3), (QList<double>{1, 2, 3}));
        rig.sw->setAutoSwitch(false);
        QCOMPARE(state.count(), 2);
        const int sent = rig.sent.size();
        // qWait() keeps the event loop running, so a timer still active after the stop would add
        // to the list.
        QTest::qWait(300);
        QCOMPARE(rig.sent.size(), sent);
        Timing::setScale(1);
    }

    // A box's own event loop (a failed write's message) holds the stepping: a step there
    // would wait for the driver inside the box. It goes on once the box is closed.
    void noStepInsideABox()
    {
        Timing::setScale(0.05);
        SwitchRig rig;
        rig.sw->setLimits(-100, 100);
        rig.fixedSteps({1, 2, 3});
        rig.sw->period->setValue(QTime(0, 0, 1));
        rig.sw->setAutoSwitch(true);
        // The box is opened only after a first step, which proves that stepping was running before
        // it was held.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.sent.isEmpty(), 10000);
        QMessageBox box;
        box.setText(QStringLiteral("Ошибка записи воспроизводимого значения!"));
        // -1 stands for "not reached": the check for at least 1 fails if the first shot never
        // fired.
        int atOpen = -1;
        int atClose = -1;
        // A zero timer fires only when an event loop runs, here the one inside box.exec(), so the
        // count is taken with the box already open.
        QTimer::singleShot(0, &box, [&] { atOpen = rig.sent.size(); });
        // Several periods with the box open.
        QTimer::singleShot(Timing::ms(5000), &box, [&] {
            // Counted before accept(), so that no step made after the box closes is included.
            atClose = rig.sent.size();
            box.accept();
        });
        box.exec();
        QVERIFY(atOpen >= 1);
        QCOMPARE(atClose, atOpen);
        // Stepping resumes by itself: setAutoSwitch() is not called again after the box.
        QTRY_VERIFY_WITH_TIMEOUT(rig.sent.size() > atClose, 10000);
        rig.sw->setAutoSwitch(false);
        Timing::setScale(1);
    }

    // The text stored per range, as a second reader sees the file.
    void savedText()
    {
        SwitchRig rig;
        rig.sw->setLimits(0, 20);
        rig.fixedSteps({4, 12, 20});
        rig.sw->minValue->setValue(4);
        rig.sw->maxValue->setValue(20);
        rig.sw->setLimits(-5, 5); // stores the range 0 ... 20
        rig.sw->mode->setValue(1);
        rig.sw->period->setValue(QTime(0, 1, 2));
        const QString path = m_dir.filePath(QStringLiteral("saved.ini"));
        const QString text = writeSteps(rig.sw, path);
        QVERIFY2(text.contains(QStringLiteral("[STEPS]")), qPrintable(text));
        const QStringList lines = text.split(QLatin1Char('\n'));
        // The fields are the range (0, 20), the span (4, 20), the count 3 and always ten points,
        // the unused seven written as 0. Either of two positions is accepted, since the order of
        // the ranges is not what is tested.
        QVERIFY2(lines.contains(QStringLiteral("A\\2\\buff=0;20;4;20;3;4;12;20;0;0;0;0;0;0;0;")) ||
                     lines.contains(QStringLiteral("A\\1\\buff=0;20;4;20;3;4;12;20;0;0;0;0;0;0;0;")),
                 qPrintable(text));
        // The ranges 0 ... 10 (the first), 0 ... 20 and the present one.
        QVERIFY2(lines.contains(QStringLiteral("C=3")), qPrintable(text));

        SwitchRig other;
        readSteps(other.sw, path);
        QCOMPARE(int(other.sw->mode->value()), 1);
        QCOMPARE(other.sw->period->value(), QTime(0, 1, 2));
        // The ranges read take the place of the new switch's own: its 0 ... 10 is among the three
        // in the file and is not added a second time.
        QCOMPARE(other.sw->presets().size(), 3);
        other.sw->setLimits(0, 20);
        QCOMPARE(other.sw->minValue->value(), 4.0);
        QCOMPARE(int(other.sw->pointCount->value()), 3);
        QCOMPARE(other.sw->pointValues.at(2)->value(), 20.0);
    }

    // Every range the user stepped in keeps its settings through a save and a
    // read, also past a hundred ranges; past the kept number the oldest other
    // range gives way, so what is written is always read whole.
    void manyRangesReadWhole_data()
    {
        QTest::addColumn<int>("ranges");
        QTest::addColumn<int>("kept");
        // The switch's first range (0 ... 10) is one of them.
        QTest::newRow("150 ranges") << 150 << 151;
        // With the first range there are MaxPresets + 8 ranges in all, so the eight oldest give
        // way.
        QTest::newRow("beyond the kept number")
            << EmulValueSwitch::MaxPresets + 7 << int(EmulValueSwitch::MaxPresets);
    }
    void manyRangesReadWhole()
    {
        QFETCH(int, ranges);
        QFETCH(int, kept);
        SwitchRig rig;
        // Each pass opens a new range and gives it values derived from k, so that a range read
        // back can be recognised: k = 50 has the range 0 ... 60 and the upper value 60.
        for (int k = 1; k <= ranges; ++k) {
            rig.sw->setLimits(0, 10 + k);
            rig.sw->minValue->setValue(k % 10);
            rig.sw->maxValue->setValue(10 + k);
        }
        rig.sw->mode->setValue(1);
        rig.sw->period->setValue(QTime(0, 0, 2));
        const QString path = m_dir.filePath(QStringLiteral("many.ini"));
        const QString first = writeSteps(rig.sw, path);
        QCOMPARE(rig.sw->presets().size(), kept);
        QVERIFY(first.contains(QStringLiteral("\nC=%1\n").arg(kept)));

        SwitchRig other;
        // Nothing may be refused here: what the switch writes, it must be able to read in full.
        QCOMPARE(readSteps(other.sw, path), QString());
        QCOMPARE(other.sw->presets().size(), kept);
        QCOMPARE(int(other.sw->mode->value()), 1);
        QCOMPARE(other.sw->period->value(), QTime(0, 0, 2));
        // Saved again as it was, while its first range is kept (the new switch starts on it).
        if (kept == ranges + 1)
            QCOMPARE(writeSteps(other.sw, m_dir.filePath(QStringLiteral("many2.ini"))), first);
        // The newest range and the hundredth before it are there as set.
        for (int k : {ranges, ranges - 100}) {
            other.sw->setLimits(0, 10 + k);
            QCOMPARE(other.sw->minValue->value(), double(k % 10));
            QCOMPARE(other.sw->maxValue->value(), double(10 + k));
        }
    }

    // Damage never stops the read: a field that cannot be read becomes 0 and the number of ranges
    // is held between 0 and MaxPresets.
    void readDamaged_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("presets");
        QTest::addColumn<QList<double>>("first"); // rangeMin, rangeMax, min, max, count, value 1
        QTest::newRow("no group") << QByteArray("[VIEW]\ntxtGeometry=00\n") << 0 << QList<double>{};
        // One range more than the limit is announced and none has a text, so MaxPresets ranges are
        // made, all zeros.
        QTest::newRow("count above the limit")
            << "[STEPS]\nC=" + QByteArray::number(EmulValueSwitch::MaxPresets + 1) + "\n"
            << EmulValueSwitch::MaxPresets << QList<double>{0, 0, 0, 0, 0, 0};
        QTest::newRow("negative count") << QByteArray("[STEPS]\nC=-3\n") << 0 << QList<double>{};
        // "x" and the empty field become 0, and so does the count 7.5, which is not cut to 7. The
        // good fields 1, 4 and 6 keep their places.
        QTest::newRow("damaged fields")
            << QByteArray("[STEPS]\nC=1\nA\\1\\buff=1;x;;4;7.5;6\n") << 1 << QList<double>{1, 0, 0, 4, 0, 6};
        QTest::newRow("missing text") << QByteArray("[STEPS]\nC=1\n") << 1 << QList<double>{0, 0, 0, 0, 0, 0};
    }
    void readDamaged()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, presets);
        QFETCH(QList<double>, first);
        const QString path = m_dir.filePath(QStringLiteral("damaged.ini"));
        writeFile(path, file);
        SwitchRig rig;
        // Mode and period are moved off their defaults first, so that the 0 and 5 seconds found
        // afterwards must come from the read and not from the constructor.
        rig.sw->mode->setValue(1);
        rig.sw->period->setValue(QTime(1, 0, 0));
        readSteps(rig.sw, path);
        QCOMPARE(int(rig.sw->mode->value()), 0);
        QCOMPARE(rig.sw->period->value(), QTime(0, 0, 5));
        QCOMPARE(rig.sw->presets().size(), presets);
        // An empty list marks the rows that leave no ranges, where first() would have nothing to
        // return.
        if (!first.isEmpty()) {
            const EmulValueSwitch::StepPreset *p = rig.sw->presets().first();
            QCOMPARE(p->rangeMin, first.at(0));
            QCOMPARE(p->rangeMax, first.at(1));
            QCOMPARE(p->minValue, first.at(2));
            QCOMPARE(p->maxValue, first.at(3));
            QCOMPARE(double(p->pointCount), first.at(4));
            QCOMPARE(p->values[0], first.at(5));
        }
    }

    // What the user set for the present range comes back after a restart, where
    // the switch starts on another range and gets the calibrator's range later.
    void settingsSurviveRestart()
    {
        const QString path = m_dir.filePath(QStringLiteral("restart.ini"));
        {
            // The inner scope destroys this rig before the next is made, so only the file carries
            // the settings over. The range is never left before saving: the save itself must store
            // the present one.
            SwitchRig rig;
            rig.sw->setLimits(-200, 200);
            rig.sw->minValue->setValue(-100);
            rig.sw->maxValue->setValue(100);
            rig.sw->period->setValue(QTime(0, 0, 2));
            writeSteps(rig.sw, path);
        }
        SwitchRig rig;
        readSteps(rig.sw, path);
        // The switch still has 0 ... 10 here; this call finds the stored range and also rebuilds
        // the points, -100 to 100 in steps of 20.
        rig.sw->setLimits(-200, 200);
        QCOMPARE(int(rig.sw->mode->value()), 0);
        QCOMPARE(rig.sw->period->value(), QTime(0, 0, 2));
        QCOMPARE(rig.sw->minValue->value(), -100.0);
        QCOMPARE(rig.sw->maxValue->value(), 100.0);
        QCOMPARE(rig.sw->points().size(), 11);
    }

    // A new range ends stepping before its settings are taken: no step runs on them.
    void rangeChangeStopsBeforePreset()
    {
        // An earlier test may already have created ModelControl and installed the switch; run
        // alone, this test has to do both.
        if (!ModelControl::instance())
            ModelControl::create(DeviceNavu::instance());
        SettingsChPrime *prime = ModelControl::instance()->chPrime();
        EmulValueSwitch *sw = EmulValueSwitch::install(prime);
        sw->setAutoSwitch(true);
        const double oldLow = sw->minValue->minimum();
        const double oldHigh = sw->minValue->maximum();
        QList<double> rangeWhenStopped;
        // Connected after stepping was switched on, so only the stop is recorded. The lambda holds
        // references to locals and is therefore disconnected before the test ends.
        QMetaObject::Connection c = connect(sw, &EmulValueSwitch::signalAutoSwitchStateChange, this, [&] {
            rangeWhenStopped << sw->minValue->minimum() << sw->minValue->maximum();
        });
        prime->prActive->setValue(1);
        prime->prMode->setValue(1);
        // Toggles between signals 6 and 8, because an earlier test may have left 6 set and the
        // range must really change.
        prime->prSignal->setValue(prime->prSignal->value() == 6 ? 8 : 6);
        prime->updateInterval();
        disconnect(c);
        QVERIFY(!sw->isAuto());
        // Without a real change of range, the comparison below would prove nothing.
        QVERIFY(sw->minValue->minimum() != oldLow || sw->minValue->maximum() != oldHigh);
        // Exactly two numbers mean exactly one signal, and the old limits show that it came while
        // the previous range was still in place.
        QCOMPARE(rangeWhenStopped, (QList<double>{oldLow, oldHigh}));
    }

    // Settings read while their range is the present one are shown at once and
    // survive the next range change.
    // A stored preset with a field that is no number is named to the store (the
    // file is then refused whole); one written by the program reads whole.
    void presetNotNumberIsNamed_data()
    {
        QTest::addColumn<QByteArray>("buff");
        QTest::addColumn<QString>("unread");
        QTest::newRow("as written") << QByteArray("0;10;2;8;4;1;2;3;4;0;0;0;0;0;0;") << QString();
        // Fifteen digits round the largest double, 1.7976931348623157e+308, up to a text slightly
        // beyond it. Such a range must still be read without complaint.
        QTest::newRow("a range without limits")
            << QByteArray("-1.79769313486232e+308;1.79769313486232e+308;2;8;4;"
                          "1;2;3;4;0;0;0;0;0;0;")
            << QString();
        // Fields are numbered from 1, so the lower span value after the two range limits is field
        // 3.
        QTest::newRow("a value with a comma")
            << QByteArray("0;10;2,5;8;4;1;2;3;4;0;0;0;0;0;0;")
            << "A\\1\\buff=0;10;2,5;8;4;1;2;3;4;0;0;0;0;0;0;: поле 3 «2,5» не число";
        QTest::newRow("a count not whole") << QByteArray("0;10;2;8;4.5;1;2;3;4;0;0;0;0;0;0;")
                                           << "A\\1\\buff=0;10;2;8;4.5;1;2;3;4;0;0;0;0;0;0;: поле 5 «4.5» не "
                                              "целое число";
        // Five fields precede the points, which makes the second point field 7.
        QTest::newRow("a point not a number")
            << QByteArray("0;10;2;8;4;1;x;3;4;0;0;0;0;0;0;")
            << "A\\1\\buff=0;10;2;8;4;1;x;3;4;0;0;0;0;0;0;: поле 7 «x» не число";
    }
    void presetNotNumberIsNamed()
    {
        QFETCH(QByteArray, buff);
        const QString path = m_dir.filePath(QStringLiteral("buff.ini"));
        // The file has no mode and no period; the row that expects an empty result shows that
        // missing keys are not named as unread.
        writeFile(path, "[STEPS]\nC=1\nA\\1\\buff=" + buff + "\n");
        SwitchRig rig;
        QTEST(readSteps(rig.sw, path), "unread");
    }

    // No setLimits() is needed to see the stored values when the range matches. Going to -20 ...
    // 20 and back then stores and restores them, which would lose them had the read filled only
    // the stored list and not the fields.
    void presentRangeSurvivesLoad()
    {
        const QString path = m_dir.filePath(QStringLiteral("present.ini"));
        writeFile(path, "[STEPS]\nC=1\nA\\1\\buff=0;10;2;8;4;1;2;3;4;0;0;0;0;0;0;\n");
        SwitchRig rig; // a new switch has the range 0 ... 10
        readSteps(rig.sw, path);
        QCOMPARE(rig.sw->minValue->value(), 2.0);
        QCOMPARE(rig.sw->maxValue->value(), 8.0);
        QCOMPARE(int(rig.sw->pointCount->value()), 4);
        rig.sw->setLimits(-20, 20);
        rig.sw->setLimits(0, 10);
        QCOMPARE(rig.sw->minValue->value(), 2.0);
        QCOMPARE(rig.sw->pointValues.at(3)->value(), 4.0);
    }
};

// With Qt Widgets in use this macro creates a QApplication, which the QMessageBox test needs.
QTEST_MAIN(TestEmulValueSwitch)
#include "tst_emulvalueswitch.moc"

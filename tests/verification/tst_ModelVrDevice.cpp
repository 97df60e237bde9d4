/*
 * Tests the model of the instrument under verification together with the channel settings, the
 * register image and the Modbus driver. The tests set a kind, a source and a signal through
 * setup(), which rebuilds the device model, and then look at tolerances, visible rows, channel
 * switches or registers. In the other direction they fill the register image and let
 * readRegisters() bring it into the models, correcting codes that the lists lack. The last two
 * tests add a driver thread, first against a simulator process and then against a deliberately
 * blocked GUI thread. All tests share the same singletons, so init() puts back the values that
 * most of them start from.
 */
#include "Source/Protocols/Modbus/NavuSimProcess.h"
#include "Source/Protocols/Modbus/RegisterBlock.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "framework/Timing.h"
#include "metrology/SignalScale.h"
#include "support/TestSupport.h"
#include "verification/VrModelsFixture.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <cstring>

using namespace VrModels;

namespace {

SettingsChPrime *prime()
{
    return ModelControl::instance()->chPrime();
}
SettingsChAux *aux()
{
    return ModelControl::instance()->chAux();
}
// Returned by reference, so setData() through it changes the image that the device model itself
// reads and writes.
RegisterBlock &block()
{
    return DeviceNavu::instance()->blockVerification;
}

// The double the calibrator keeps in four registers, lowest word first.
double registerDouble(int index)
{
    quint64 bits = 0;
    // The loop starts at the highest word, since each pass shifts the earlier words up by 16 bits.
    // Registers 0, 0, 0, 0x3FD0 thus give 0x3FD0000000000000, which is 0.25.
    for (int k = 3; k >= 0; --k)
        bits = (bits << 16) | block().data(index + k);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The inverse of registerDouble(): word k takes the bits from 16 * k upwards, so -1 is stored as
// 0, 0, 0, 0xBFF0.
void putRegisterDouble(int index, double x)
{
    quint64 bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int k = 0; k < 4; ++k)
        block().setData(index + k, quint16(bits >> (16 * k)));
}

// Kind, sources and signal as the settings page sets them, then the device rebuilt.
void setup(int kind, int measure, int signal)
{
    config()->prVrType->setValue(uchar(kind));
    config()->prMeasureMode->setValue(uchar(measure));
    // The kind and the source are applied before the signal is set, because the kind decides which
    // signals are on offer. The closing rebuild() carries the signal on to the main channel.
    config()->applySetup();
    device()->prSignal->setValue(uchar(signal));
    device()->rebuild();
}

} // namespace

class TestModelVrDevice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tolerance_data();
    void tolerance();
    void pressureKindFollowsScale();
    void classListsFollowSensorType_data();
    void classListsFollowSensorType();
    void rowsOnlyWhileRunning();
    void channelConfiguration_data();
    void channelConfiguration();
    void registersRoundTrip();
    void registerCodesCorrected();
    void classOutsideListTakesFirst();
    void numberEditsRefused_data();
    void numberEditsRefused();
    void savedSetWithBadNumber();
    void driverReadAndWrite();
    void readGivenUpNeverRunsLate();
};

void TestModelVrDevice::initTestCase()
{
    // Timings are scaled down to a twentieth before the models exist, so that nothing is created
    // with the full ones.
    Timing::setScale(0.05);
    VrModels::create(this);
}

void TestModelVrDevice::init()
{
    // Rows are absent until a test calls setRunning(true) itself. The reference source is reset
    // here because setup() does not touch it. Sensor types, the class and the texts keep what an
    // earlier test left, so a test that depends on them sets them.
    device()->setRunning(false);
    config()->prEtalonMode->setValue(0);
    device()->prAccuracy->setValue(0.1);
    device()->prLimitLo->setValue(0);
    device()->prLimitHi->setValue(100);
    prime()->stPrime->prOutLevelLo->setValue(0);
    prime()->stPrime->prOutLevelHi->setValue(100);
    setup(1, 0, 0);
}

// Permissible deviations of IEC 60751 (thermometers) and IEC 60584-1 (thermocouples).
void TestModelVrDevice::tolerance_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("cls");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("accuracy");

    // For thermometers the class codes 1 to 4 stand for AA, A, B and C, and the deviation grows
    // with the absolute temperature. Class A at 100 gives 0.15 + 0.002 x 100 = 0.35, and class B
    // at -50 gives 0.3 + 0.005 x 50 = 0.55.
    QTest::newRow("Pt100 AA 100") << 0 << 2 << 1 << 100.0 << 0.27 << 0.1;
    QTest::newRow("Pt100 A 100") << 0 << 2 << 2 << 100.0 << 0.35 << 0.1;
    QTest::newRow("Pt100 B -50") << 0 << 2 << 3 << -50.0 << 0.55 << 0.1;
    QTest::newRow("50M C 150") << 0 << 8 << 4 << 150.0 << 2.1 << 0.1;
    // Here the larger of a fixed and a proportional part counts. At 300 the share 0.0075 x 300 =
    // 2.25 stays below the fixed 2.5, while at 400 it reaches 3.0, so the two rows lie on either
    // side of the change.
    QTest::newRow("K 2 at 300") << 1 << 5 << 2 << 300.0 << 2.5 << 0.1;
    QTest::newRow("K 2 at 400") << 1 << 5 << 2 << 400.0 << 3.0 << 0.1;
    QTest::newRow("K 1 at 500") << 1 << 5 << 1 << 500.0 << 2.0 << 0.1;
    // The proportional part uses the absolute temperature: 0.015 x 200 = 3.0 wins at -200, but
    // 0.015 x 100 = 1.5 loses to the fixed 2.5 at -100.
    QTest::newRow("K 3 at -200") << 1 << 5 << 3 << -200.0 << 3.0 << 0.1;
    QTest::newRow("K 3 at -100") << 1 << 5 << 3 << -100.0 << 2.5 << 0.1;
    QTest::newRow("T 1 at 100") << 1 << 7 << 1 << 100.0 << 0.5 << 0.1;
    QTest::newRow("T 1 at 200") << 1 << 7 << 1 << 200.0 << 0.8 << 0.1;
    // Above 1100 the first class of this type rises from 1 degree: 1 + 0.003 x (1200 - 1100) =
    // 1.3.
    QTest::newRow("S 1 at 1200") << 1 << 0 << 1 << 1200.0 << 1.3 << 0.1;
    QTest::newRow("S 2 at 1000") << 1 << 0 << 2 << 1000.0 << 2.5 << 0.1;
    QTest::newRow("B 3 at 1000") << 1 << 2 << 3 << 1000.0 << 5.0 << 0.1;
    QTest::newRow("L 2 at 500") << 1 << 3 << 2 << 500.0 << 3.2 << 0.1;
    QTest::newRow("J 3 at 500") << 1 << 8 << 3 << 500.0 << 2.0 << 0.1;
    QTest::newRow("M below 0") << 1 << 9 << 1 << -50.0 << 1.35 << 0.1;
    QTest::newRow("M above 0") << 1 << 9 << 1 << 50.0 << 1.0 << 0.1;
    QTest::newRow("A-1 3 at 1000") << 1 << 10 << 3 << 1000.0 << 7.0 << 0.1;
    // A user characteristic and a unified signal fall back to the accuracy: 0.1 % of 0..100.
    QTest::newRow("user table") << 1 << 13 << 2 << 300.0 << 0.1 << 0.1;
    QTest::newRow("unified signal") << 12 << 0 << 2 << 50.0 << 0.1 << 0.1;
    // An accuracy of 0 is none given: no tolerance where it counts, the classes unchanged.
    QTest::newRow("unified signal, accuracy 0") << 12 << 0 << 2 << 50.0 << qQNaN() << 0.0;
    QTest::newRow("user table, accuracy 0") << 1 << 13 << 2 << 300.0 << qQNaN() << 0.0;
    QTest::newRow("Pt100 A 100, accuracy 0") << 0 << 2 << 2 << 100.0 << 0.35 << 0.0;
    QTest::newRow("K 2 at 400, accuracy 0") << 1 << 5 << 2 << 400.0 << 3.0 << 0.0;
}

void TestModelVrDevice::tolerance()
{
    QFETCH(int, signal);
    QFETCH(int, type);
    QFETCH(int, cls);
    QFETCH(double, t);
    QFETCH(double, expected);
    QFETCH(double, accuracy);
    device()->prAccuracy->setValue(accuracy);
    // Both sensor parameters get the same code because the signal decides which one counts: 0 is a
    // resistance thermometer and 1 a thermocouple. The other one has no influence on the result.
    prime()->prUscTs->setValue(uchar(type));
    prime()->prUscTp->setValue(uchar(type));
    setup(1, 0, signal);
    // The class list may not hold the class: the parameter keeps the code it is given.
    device()->prAccuracyClass->setValue(uchar(cls));
    // Shows that the rebuild has passed the signal to the main channel; otherwise the tolerance
    // would be computed for another sensor.
    QCOMPARE(int(prime()->prSignal->value()), signal);
    const double got = double(device()->tolerance(t));
    // NaN compares unequal to everything, itself included, so a missing tolerance needs its own
    // check instead of the difference.
    if (std::isnan(expected))
        QVERIFY2(std::isnan(got), qPrintable(QString::number(got)));
    else
        QVERIFY(std::fabs(got - expected) < 1e-9);
}

void TestModelVrDevice::pressureKindFollowsScale()
{
    prime()->stPrime->prOutLevelLo->setValue(0);
    prime()->stPrime->prOutLevelHi->setValue(1.6);
    prime()->stPrime->prOutUnitsTxt->setString(QStringLiteral("МПа"));
    setup(2, 2, 12);
    // The main channel takes the unified signal with the first pass; the scale shows with it.
    device()->rebuild();
    device()->setRunning(true);
    QCOMPARE(int(device()->prSignal->value()), 12);
    QVERIFY(!device()->prSignal->isEditable());
    QVERIFY(!device()->errorInDegrees());
    // init() had set this limit to 100, so 1.6 can only have come from the output scale of the
    // main channel. The units follow the scale in the same way.
    QCOMPARE(device()->prLimitHi->value(), 1.6);
    QCOMPARE(device()->prUnits->toString(), QStringLiteral("МПа"));
    device()->prAccuracy->setValue(0.25);
    // 0.25 % of a 1.6 MPa span, and the error in percent of span.
    QVERIFY(std::fabs(double(device()->tolerance(1.0)) - 0.004) < 1e-12);
    QVERIFY(std::fabs(double(device()->tolerancePercent(1.0)) - 0.25) < 1e-12);
    // An absolute error of 0.008 on the span of 1.6 is 0.5 percent.
    QVERIFY(std::fabs(double(device()->errorPercent(0.008)) - 0.5) < 1e-12);
    // The scale gives the range, so the range rows are not shown.
    QVERIFY(!device()->findEntry(device()->prLimitHi)->visible);
    QVERIFY(!device()->findEntry(device()->prUnits)->visible);
    QVERIFY(rowOf(device(), QStringLiteral("Погрешность")) >= 0);
}

void TestModelVrDevice::classListsFollowSensorType_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("classes");
    QTest::addColumn<bool>("editable");

    QTest::newRow("Pt100") << 0 << 2 << "AA A B C" << true;
    QTest::newRow("100M") << 0 << 7 << "A B C" << true;
    // A list with a single class leaves nothing to choose, so the row is shown but cannot be
    // edited. The same goes for the type whose one entry is a dash.
    QTest::newRow("Ni100") << 0 << 15 << "C" << false;
    QTest::newRow("K") << 1 << 5 << "3 2 1" << true;
    QTest::newRow("S") << 1 << 0 << "2 1" << true;
    QTest::newRow("B") << 1 << 2 << "3 2" << true;
    QTest::newRow("M") << 1 << 9 << "-" << false;
}

void TestModelVrDevice::classListsFollowSensorType()
{
    QFETCH(int, signal);
    QFETCH(int, type);
    QFETCH(QString, classes);
    QFETCH(bool, editable);
    // As in tolerance(), both types are set and the signal picks the one that applies.
    prime()->prUscTs->setValue(uchar(type));
    prime()->prUscTp->setValue(uchar(type));
    setup(1, 0, signal);
    device()->setRunning(true);
    QStringList texts;
    for (const EnumItem &item : device()->prAccuracyClass->itemList())
        texts << item.text;
    QCOMPARE(texts.join(QLatin1Char(' ')), classes);
    QCOMPARE(device()->prAccuracyClass->isEditable(), editable);
    // The class row and the accuracy row exclude each other: a sensor with a class list hides the
    // accuracy, even when the list has one entry.
    QVERIFY(rowOf(device(), QStringLiteral("Класс допуска")) >= 0);
    QCOMPARE(rowOf(device(), QStringLiteral("Погрешность")), -1);
}

void TestModelVrDevice::rowsOnlyWhileRunning()
{
    QCOMPARE(device()->rowCount(), 0);
    QCOMPARE(config()->rowCount(), 0);
    device()->setRunning(true);
    // The number of rows and the place of the class row are kept to show that stopping and
    // starting again restores the same table.
    const int shown = device()->rowCount();
    QVERIFY(shown > 6);
    QVERIFY(config()->rowCount() > 10);
    const int classRow = rowOf(device(), QStringLiteral("Класс допуска"));
    QVERIFY(classRow >= 0);
    // Column 3 carries the marker that stands for this value in a protocol template.
    QCOMPARE(device()->index(classRow, 3).data().toString(), QStringLiteral("&CD_CLASS"));
    device()->setRunning(false);
    QCOMPARE(device()->rowCount(), 0);
    QCOMPARE(config()->rowCount(), 0);
    device()->setRunning(true);
    QCOMPARE(device()->rowCount(), shown);
    QCOMPARE(rowOf(device(), QStringLiteral("Класс допуска")), classRow);
}

void TestModelVrDevice::channelConfiguration_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("measure");
    QTest::addColumn<QVector<int>>("expected"); // aux on, main on, relay, reference, mode, configuration

    // The simplified configuration keeps the main channel on (the channel model's rule).
    QTest::newRow("temperature, manual") << 1 << 0 << QVector<int>{0, 1, 0, 1, 0, 0};
    QTest::newRow("temperature, signal") << 1 << 2 << QVector<int>{0, 1, 0, 1, 0, 0};
    // Pressure differs from temperature in the relay switch alone, which is on for both of its
    // sources.
    QTest::newRow("pressure, manual") << 2 << 0 << QVector<int>{0, 1, 1, 1, 0, 0};
    // With HART the measured value comes over the auxiliary channel. It is the one row here with
    // the main channel off, and it needs configuration mode 1, since mode 0 would keep the main
    // channel on.
    QTest::newRow("temperature, HART") << 1 << 3 << QVector<int>{1, 0, 0, 1, 0, 1};
    QTest::newRow("pressure, signal") << 2 << 2 << QVector<int>{0, 1, 1, 1, 0, 0};
    // A secondary instrument gets its signal from the calibrator, so the main channel works in
    // mode 1 and the reference channel is off. The auxiliary channel is on when the current is
    // measured and off for manual input.
    QTest::newRow("secondary, current") << 3 << 1 << QVector<int>{1, 1, 0, 0, 1, 1};
    QTest::newRow("secondary, manual") << 3 << 0 << QVector<int>{0, 1, 0, 0, 1, 1};
}

void TestModelVrDevice::channelConfiguration()
{
    QFETCH(int, kind);
    QFETCH(int, measure);
    QFETCH(QVector<int>, expected);
    // Pressure works with the unified signal 12, and the other kinds are tested with signal 0.
    setup(kind, measure, kind == 2 ? 12 : 0);
    const QVector<int> got{aux()->prActive->value(),        prime()->prActive->value(),
                           prime()->prActiveRelay->value(), prime()->prActiveExt->value(),
                           prime()->prMode->value(),        prime()->prConfigMode->value()};
    // The lists are compared as text so that a failure prints all six switches at once.
    auto text = [](const QVector<int> &v) {
        QStringList l;
        for (int x : v)
            l << QString::number(x);
        return l.join(QLatin1Char(' '));
    };
    QCOMPARE(text(got), text(expected));
    if (measure == 3)
        QCOMPARE(int(aux()->prSignal->value()), 4);
    // There was no call of writeRegisters(): setup() alone must already have brought the kind and
    // the source into the register image.
    QCOMPARE(int(block().data(ModelVrDevice::RegKind)), kind);
    QCOMPARE(int(block().data(ModelVrDevice::RegMeasure)), measure);
}

void TestModelVrDevice::registersRoundTrip()
{
    device()->prSerial->setString(QStringLiteral("A-42"));
    device()->prName->setString(QStringLiteral("ТСП"));
    device()->prAccuracy->setValue(0.5);
    device()->prLimitLo->setValue(-50);
    device()->prLimitHi->setValue(150);
    // The values differ from those set in init(), so registers left over from an earlier write
    // cannot pass for this one. The units were not set by the test and follow from the temperature
    // kind.
    device()->writeRegisters();
    QCOMPARE(registerDouble(ModelVrDevice::RegAccuracy), 0.5);
    QCOMPARE(registerDouble(ModelVrDevice::RegLimitLo), -50.0);
    QCOMPARE(registerDouble(ModelVrDevice::RegLimitHi), 150.0);
    QCOMPARE(block().dataString(ModelVrDevice::RegSerial, ModelVrDevice::StringRegisters),
             QStringLiteral("A-42"));
    QCOMPARE(block().dataString(ModelVrDevice::RegName, ModelVrDevice::StringRegisters),
             QStringLiteral("ТСП"));
    QCOMPARE(block().dataString(ModelVrDevice::RegUnits, ModelVrDevice::StringRegisters),
             QStringLiteral("°C"));

    // What the calibrator holds: a pressure setup with its own accuracy and range. Applying
    // the kind rewrites the image, yet the values read must survive it.
    prime()->prSignal->setValue(12);
    block().setData(ModelVrDevice::RegKind, 2);
    block().setData(ModelVrDevice::RegMeasure, 2);
    block().setData(ModelVrDevice::RegReference, 2);
    block().setData(ModelVrDevice::RegClass, 1);
    putRegisterDouble(ModelVrDevice::RegAccuracy, 0.25);
    putRegisterDouble(ModelVrDevice::RegLimitLo, -1);
    putRegisterDouble(ModelVrDevice::RegLimitHi, 2.5);
    // The result tells whether a code had to be corrected. False means that the models now hold
    // just what the registers gave.
    QVERIFY(!device()->readRegisters());
    QCOMPARE(int(config()->prVrType->value()), 2);
    QCOMPARE(int(config()->prMeasureMode->value()), 2);
    QCOMPARE(int(config()->prEtalonMode->value()), 2);
    QCOMPARE(device()->prAccuracy->value(), 0.25);
    QCOMPARE(device()->prLimitLo->value(), -1.0);
    QCOMPARE(device()->prLimitHi->value(), 2.5);
    // The kind and the source in use are checked besides the parameters, because reading must also
    // apply the setup and not merely store the codes.
    QCOMPARE(device()->kind(), uchar(2));
    QCOMPARE(device()->measureSource(), uchar(2));
}

void TestModelVrDevice::registerCodesCorrected()
{
    // A kind the list lacks becomes the first one.
    block().setData(ModelVrDevice::RegKind, 7);
    block().setData(ModelVrDevice::RegMeasure, 0);
    prime()->prSignal->setValue(0);
    // True reports a correction. Kind 7 is in no list, so the kind falls back to 1, temperature.
    QVERIFY(device()->readRegisters());
    QCOMPARE(int(config()->prVrType->value()), 1);

    // A main-channel signal the temperature list lacks (I 100 mA) becomes its first item, and
    // the main channel follows.
    block().setData(ModelVrDevice::RegKind, 1);
    prime()->prSignal->setValue(7);
    ModelControl::instance()->storeAll();
    QVERIFY(device()->readRegisters());
    QCOMPARE(int(device()->prSignal->value()), 0);
    // The correction has to reach the main channel as well, or the channel would go on measuring a
    // signal that the verification does not offer.
    QCOMPARE(int(prime()->prSignal->value()), 0);

    // Sources the temperature lists lack ("ток", a pressure transducer), read while the kind stays.
    block().setData(ModelVrDevice::RegMeasure, 1);
    block().setData(ModelVrDevice::RegReference, 2);
    QVERIFY(device()->readRegisters());
    QCOMPARE(config()->prMeasureMode->toString(), QStringLiteral("ручной ввод"));
    QCOMPARE(config()->prEtalonMode->toString(), QStringLiteral("ручной ввод"));
    // The sources in use must agree with the corrected rows; a row showing manual input over an
    // old source code would mislead the user.
    QCOMPARE(int(device()->measureSource()), 0);
    QCOMPARE(int(device()->referenceSource()), 0);
    // Codes the lists hold stay as read.
    block().setData(ModelVrDevice::RegMeasure, 2);
    block().setData(ModelVrDevice::RegReference, 1);
    QVERIFY(!device()->readRegisters());
    QCOMPARE(int(config()->prMeasureMode->value()), 2);
    QCOMPARE(int(config()->prEtalonMode->value()), 1);
}

// A calibrator that holds no class (code 0): the class row shows the list's first class and the
// tolerance follows it, not the accuracy that the class row hides.
void TestModelVrDevice::classOutsideListTakesFirst()
{
    prime()->prSignal->setValue(0);
    prime()->prUscTs->setValue(2); // Pt100
    setup(1, 0, 0);
    QCOMPARE(device()->prAccuracyClass->itemList().size(), 4); // AA, A, B, C
    block().setData(ModelVrDevice::RegKind, 1);
    block().setData(ModelVrDevice::RegMeasure, 0);
    block().setData(ModelVrDevice::RegReference, 0);
    block().setData(ModelVrDevice::RegClass, 0);
    // An accuracy of 5 on the range 0 to 100 would give a tolerance of 5, far from the 0.27 of
    // class AA, so the check below tells which of the two was used.
    putRegisterDouble(ModelVrDevice::RegAccuracy, 5);
    putRegisterDouble(ModelVrDevice::RegLimitLo, 0);
    putRegisterDouble(ModelVrDevice::RegLimitHi, 100);
    // The return value is left unchecked, since this test looks at the class after the rebuild and
    // not at the report of a correction.
    device()->readRegisters();
    device()->rebuild(); // as the driver does after the read
    device()->setRunning(true);
    QCOMPARE(device()->prAccuracyClass->toString(), QStringLiteral("AA"));
    const int row = rowOf(device(), QStringLiteral("Класс допуска"));
    QVERIFY(row >= 0);
    QCOMPARE(device()->index(row, 1).data().toString(), QStringLiteral("AA"));
    QCOMPARE(rowOf(device(), QStringLiteral("Погрешность")), -1);
    // Class AA of IEC 60751 at 100 °C: 0.1 + 0.0017 x 100.
    QVERIFY(std::fabs(double(device()->tolerance(100)) - 0.27) < 1e-9);
    // The corrected class goes out with the next write.
    device()->writeRegisters();
    QCOMPARE(int(block().data(ModelVrDevice::RegClass)), 1);
}

void TestModelVrDevice::numberEditsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");

    QTest::newRow("letters") << "abc" << false << 0.1;
    QTest::newRow("empty") << "" << false << 0.1;
    QTest::newRow("blank") << "  " << false << 0.1;
    QTest::newRow("number and junk") << "0.5x" << false << 0.1;
    QTest::newRow("not finite") << "inf" << false << 0.1;
    // Zero is a valid entry and means that no accuracy is given; tolerance() then returns NaN for
    // a unified signal.
    QTest::newRow("zero") << "0" << true << 0.0;
    QTest::newRow("point") << "0.5" << true << 0.5;
    QTest::newRow("comma") << "0,5" << true << 0.5;
}

void TestModelVrDevice::numberEditsRefused()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    // The unified signal has no class list, so the accuracy row is visible and can be edited. With
    // signal 0 the class row would take its place.
    setup(1, 0, 12);
    device()->setRunning(true);
    const int row = rowOf(device(), QStringLiteral("Погрешность"));
    QVERIFY(row >= 0);
    QCOMPARE(device()->setData(device()->index(row, 1), text), accepted);
    QCOMPARE(device()->prAccuracy->value(), value);
    // An accepted edit reaches the register image at once, without writeRegisters(). A refused one
    // must leave both the parameter and the registers at 0.1.
    QCOMPARE(registerDouble(ModelVrDevice::RegAccuracy), value);
}

void TestModelVrDevice::savedSetWithBadNumber()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.ini"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[SETTINGS]\nprSerial=B-7\nprAccuracy=abc\nprLimitLo=\nprLimitHi=250\n");
    }
    // 0.4 differs from the 0.1 of init(), so the check below tells a value that was kept from one
    // that was reset.
    device()->prAccuracy->setValue(0.4);
    QVERIFY(exchangeIni(path, false, [](ConfiguratorBackend *store) { device()->exchangeSettings(store); }));
    QCOMPARE(device()->prSerial->value(), QStringLiteral("B-7"));
    QCOMPARE(device()->prAccuracy->value(), 0.4);
    // An empty entry counts as unreadable and keeps the 0 from init(). The limit after it is still
    // taken, so one bad number does not stop the rest of the set.
    QCOMPARE(device()->prLimitLo->value(), 0.0);
    QCOMPARE(device()->prLimitHi->value(), 250.0);
}

// The driver's verification actions against the simulator: the start reads the calibrator's
// setup into the models, a write sends the models and reads them back.
void TestModelVrDevice::driverReadAndWrite()
{
    NavuSimProcess sim;
    // Port 0 lets the system choose a free port, so parallel test runs do not collide. The chosen
    // one is asked for with sim.port() below.
    QVERIFY(sim.start({QStringLiteral("--tcp"), QStringLiteral("0")}));
    ModbusHandler driver;
    driver.setDevice(DeviceNavu::instance());
    driver.start();
    device()->attachDriver(&driver);
    QList<QPair<int, int>> finished;
    // With this object as context the lambda runs in the test's own thread, so the list needs no
    // lock. It fills only while events are processed, which the waits below have to do.
    connect(&driver, &ModbusHandler::signalActionFinished, this,
            [&finished](int act, int result) { finished.append(qMakePair(act, result)); });
    driver.setMode(0);
    driver.setTcpSettings({QStringLiteral("127.0.0.1"), sim.port()});

    // The calibrator keeps a pressure verification, 0.25 % over -1 .. 2.5.
    QVERIFY(sim.control(QStringLiteral("set H 2561 2 2 2 0")));
    QVERIFY(sim.control(QStringLiteral("set H 2565 0 0 0 0x3FD0")));
    QVERIFY(sim.control(QStringLiteral("set H 2569 0 0 0 0xBFF0")));
    QVERIFY(sim.control(QStringLiteral("set H 2573 0 0 0 0x4004")));
    // Gives the index of the first report of an action at or after a position, or -1. The start
    // position keeps reports of earlier requests from being counted for a later one.
    auto reported = [&finished](int act, int from) {
        for (int i = from; i < finished.size(); ++i)
            if (finished.at(i).first == act)
                return i;
        return -1;
    };
    QVERIFY(driver.requestAction(ModbusHandler::actConnect));
    QVERIFY(TestSupport::waitFor([&] { return reported(ModbusHandler::actReadAll, 0) >= 0; }, 20000));
    // Reports before this point belong to the connection and must not satisfy the next wait.
    int from = finished.size();
    QVERIFY(driver.requestAction(ModbusHandler::actVerificationStart));
    QVERIFY(TestSupport::waitFor(
        [&] {
            const int read = reported(ModbusHandler::actVerificationRead, from);
            // The status read is searched from the position of the verification read, so one that
            // finished earlier does not count. The device mode checked below relies on this order.
            return read >= 0 && reported(ModbusHandler::actReadStatus, read) >= 0;
        },
        20000));
    QCOMPARE(finished.at(reported(ModbusHandler::actVerificationRead, from)).second,
             int(ModbusHandler::resultOk));
    QCOMPARE(DeviceNavu::instance()->mode(), quint16(8));
    QCOMPARE(int(config()->prVrType->value()), 2);
    QCOMPARE(device()->prAccuracy->value(), 0.25);
    QCOMPARE(device()->prLimitLo->value(), -1.0);
    QCOMPARE(device()->prLimitHi->value(), 2.5);

    // The user's setup goes out and comes back.
    device()->prSerial->setString(QStringLiteral("S-99"));
    device()->prAccuracy->setValue(0.5);
    // Marks the end of the simulator's log, so that the search below sees just the traffic of this
    // write.
    const int mark = sim.mark();
    from = finished.size();
    QVERIFY(driver.requestAction(ModbusHandler::actVerificationWrite));
    QVERIFY(TestSupport::waitFor([&] { return reported(ModbusHandler::actVerificationWrite, from) >= 0; },
                                 20000));
    // The write ends only when the page releases it.
    driver.actionDone(ModbusHandler::actVerificationWrite);
    QVERIFY(TestSupport::waitFor(
        [&] {
            // Releasing the write makes the driver read the setup back, so the test waits for that
            // read and the status read after it before comparing anything.
            const int read = reported(ModbusHandler::actVerificationRead, from);
            return read >= 0 && reported(ModbusHandler::actReadStatus, read) >= 0;
        },
        20000));
    QCOMPARE(finished.at(reported(ModbusHandler::actVerificationWrite, from)).second,
             int(ModbusHandler::resultOk));
    // Function 16 of Modbus writes several registers: the whole setup, 104 registers from 2561,
    // goes out in a single request.
    QVERIFY(sim.logSince(mark).contains(QStringLiteral("16 2561 104 ok")));
    QCOMPARE(device()->prAccuracy->value(), 0.5);
    // The strings are not read back into the models, but the image read holds what the
    // calibrator stored.
    QCOMPARE(block().dataString(ModelVrDevice::RegSerial, ModelVrDevice::StringRegisters),
             QStringLiteral("S-99"));
    // Stops the driver while the simulator and the list of reports still exist; locals are
    // destroyed in reverse order, and the driver's signals write into that list.
    driver.stopAndWait();
}

// The GUI thread too busy to take the registers in time: the driver gives the read up, and the
// late call never reads the image the driver has meanwhile moved on with.
void TestModelVrDevice::readGivenUpNeverRunsLate()
{
    const double scale = Timing::scale();
    const int floor = Timing::linkFloor();
    Timing::setScale(0.001);
    Timing::setLinkFloor(100);
    // Restores both timing values on every way out, since a failing QVERIFY returns from the
    // function early and would leave the shortened times to whatever runs next.
    const auto restore = qScopeGuard([scale, floor] {
        Timing::setScale(scale);
        Timing::setLinkFloor(floor);
    });
    ModbusHandler driver;
    driver.setDevice(DeviceNavu::instance());
    driver.start();
    device()->attachDriver(&driver);
    const ModbusHandler::Hooks hooks = driver.hooks();
    // attachDriver() has to install this hook; calling an empty std::function would end in an
    // exception on the worker thread.
    QVERIFY(hooks.verificationReadRegisters);
    // The models hold kind 1 and the image now says 2, so a read that runs after all would show up
    // as a changed kind.
    QCOMPARE(int(config()->prVrType->value()), 1);
    block().setData(ModelVrDevice::RegKind, 2);

    // Starts as true so that the false checked below must come from the hook that gave up.
    bool corrected = true;
    // The worker takes the place of the driver's thread: called from there, the hook has to hand
    // the reading over to the GUI thread and wait for it.
    QThread *worker = QThread::create([&] { corrected = hooks.verificationReadRegisters(); });
    worker->start();
    // Busy here, without an event loop, until the driver's side has given up.
    QVERIFY(worker->wait(30000));
    delete worker;
    QVERIFY(!corrected);
    // Now a call still in the queue gets its chance to run. It must find that the read was given
    // up and leave the models alone, so the kind stays 1.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(int(config()->prVrType->value()), 1);
    driver.stopAndWait();
}

QTEST_MAIN(TestModelVrDevice)
#include "tst_ModelVrDevice.moc"

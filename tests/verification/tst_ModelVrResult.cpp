/*
 * Checks the verification result model: the pass rule of a point, the texts its cells show, the
 * selection and removal of rows, and manual entry into the current point. Test points come from a
 * helper that leaves the result cell cleared; the verdict appears once evaluate(), reevaluateAll()
 * or applySetup() has run, and is then read through the item model calls the table uses. Model,
 * setup and device are singletons that live for the whole run, so init() has to empty the model
 * and reset the margin before each test and each data row.
 */
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "framework/StyleSet.h"
#include "verification/ModelVrConfig.h"
#include "verification/ModelVrDevice.h"
#include "verification/ModelVrResult.h"

#include <QLocale>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// NaN stands for a missing value. It compares unequal even to itself, so it is tested with
// std::isnan.
const double NaN = std::nan("");
const double Inf = std::numeric_limits<double>::infinity();

// Signal and etalon are fixed at 20.0, since the verdict rests on the other arguments. The result
// cell stays cleared, so a caller must have the point evaluated before it checks a verdict.
VrResultPoint makePoint(uchar kind, uchar signalKind, double error, double uncertainty, double tolerance)
{
    VrResultPoint p;
    p.kind = kind;
    p.signalKind = signalKind;
    for (VrResultCell &c : p.cells)
        c.clear();
    const auto set = [&p](int column, double x) {
        p.cells[size_t(column)].value = x;
        // State 3 goes with a value that is no number, 0 with a usable one. Infinity is not NaN,
        // so an infinite tolerance enters with state 0.
        p.cells[size_t(column)].state = std::isnan(x) ? 3 : 0;
    };
    set(VrResultPoint::ColSignal, 20.0);
    set(VrResultPoint::ColEtalon, 20.0);
    set(VrResultPoint::ColError, error);
    set(VrResultPoint::ColUncertainty, uncertainty);
    set(VrResultPoint::ColTolerance, tolerance);
    return p;
}

} // namespace

// QtTest runs the private slots in the order they are declared; a slot ending in _data supplies
// the rows for the test of the same name.
class TstModelVrResult : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void passRule_data();
    void passRule();
    void displayTexts_data();
    void displayTexts();
    void selection();
    void marginChangeReevaluatesStoredPoints();
    void manualSignalStartsStatisticsOver();
    void checkBoxSelects();

private:
    // Set once in initTestCase() and shared by the tests, which never delete it.
    ModelVrResult *m_model = nullptr;
};

void TstModelVrResult::initTestCase()
{
    StyleSet::create();
    GlobalTexts::create();
    ModelVrConfig::create(this);
    ModelVrDevice::create(this);
    ModelVrResult::create(this);
    m_model = ModelVrResult::instance();
    // A failure here keeps QtTest from running any test, so the others use m_model without a
    // check.
    QVERIFY(m_model);
}

void TstModelVrResult::init()
{
    m_model->clear();
    // At 1.0 the limit is |tolerance| itself. The margin test ends at 0.1, under which an error of
    // 0.1 against a tolerance of 0.5 would fail, the limit being 0.05.
    ModelVrConfig::instance()->prCoeffReserve->setValue(1.0);
}

// Margin coefficient x |tolerance| must cover |error|; a resistance thermometer verified as a
// temperature sensor adds |uncertainty| to the error.
void TstModelVrResult::passRule_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("signalKind");
    QTest::addColumn<double>("error");
    QTest::addColumn<double>("uncertainty");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<double>("coefficient");
    QTest::addColumn<int>("verdict"); // 1 passes, 0 fails, -1 none

    // The limit is 0.40 and |error| 0.39. Adding the uncertainty of 0.2 would give 0.59, so the
    // row also shows that kind 2 leaves it out.
    QTest::newRow("0.8 x 0.5 covers -0.39") << 2 << 12 << -0.39 << 0.2 << 0.5 << 0.8 << 1;
    QTest::newRow("0.8 x 0.5 misses 0.41") << 2 << 12 << 0.41 << 0.0 << 0.5 << 0.8 << 0;
    // The tolerance counts by magnitude, and the limit itself still passes.
    QTest::newRow("limit equal to error passes") << 2 << 12 << 0.5 << 0.0 << -0.5 << 1.0 << 1;
    // 0.3 + 0.1 = 0.4 exceeds 0.35, though the error alone would pass.
    QTest::newRow("thermometer adds uncertainty") << 1 << 0 << 0.3 << 0.1 << 0.35 << 1.0 << 0;
    // Magnitudes are added, so signs cannot cancel: 0.3 + 0.1 again.
    QTest::newRow("thermometer, negative uncertainty") << 1 << 0 << -0.3 << -0.1 << 0.35 << 1.0 << 0;
    QTest::newRow("thermocouple ignores uncertainty") << 1 << 1 << 0.3 << 0.1 << 0.35 << 1.0 << 1;
    // The uncertainty counts only for kind 1 together with signal kind 0; this row and the one
    // before each break one half of that condition.
    QTest::newRow("secondary instrument ignores uncertainty") << 3 << 0 << 0.3 << 0.1 << 0.35 << 1.0 << 1;
    // A value that is no number gives no verdict either way.
    QTest::newRow("thermometer without uncertainty") << 1 << 0 << 0.0 << NaN << 0.35 << 1.0 << -1;
    // A missing uncertainty matters only where the rule uses it.
    QTest::newRow("thermocouple without uncertainty") << 1 << 1 << 0.0 << NaN << 0.35 << 1.0 << 1;
    QTest::newRow("no error") << 2 << 12 << NaN << 0.0 << 0.5 << 1.0 << -1;
    QTest::newRow("no tolerance") << 2 << 12 << 0.0 << 0.0 << NaN << 1.0 << -1;
    // A device range of zero span gives infinite percentages: no verdict can rest on them.
    QTest::newRow("infinite tolerance fails") << 2 << 12 << 1e6 << 0.0 << Inf << 1.0 << 0;
    // A plain comparison would let an infinite limit cover an infinite error; the row expects a
    // definite fail (0), not a missing verdict (-1).
    QTest::newRow("infinite tolerance and error fail") << 2 << 12 << -Inf << 0.0 << Inf << 1.0 << 0;
}

void TstModelVrResult::passRule()
{
    QFETCH(int, kind);
    QFETCH(int, signalKind);
    QFETCH(double, error);
    QFETCH(double, uncertainty);
    QFETCH(double, tolerance);
    QFETCH(double, coefficient);
    QFETCH(int, verdict);

    // Through the setup's margin coefficient, then shown by the table.
    ModelVrConfig::instance()->prCoeffReserve->setValue(coefficient);
    VrResultPoint p = makePoint(uchar(kind), uchar(signalKind), error, uncertainty, tolerance);
    // evaluate() takes no coefficient, so the setup must already hold it.
    p.evaluate();
    // Two separate questions: verdict 0 has a verdict but does not pass, -1 has none and does not
    // pass either.
    QCOMPARE(p.hasVerdict(), verdict >= 0);
    QCOMPARE(p.passes(), verdict > 0);
    if (verdict >= 0)
        QCOMPARE(p.cells[VrResultPoint::ColResult].value, double(verdict));
    QCOMPARE(int(p.cells[VrResultPoint::ColResult].state), verdict >= 0 ? 0 : 3);
    m_model->addPoint(p);
    // Indexed by verdict + 1, so the order must stay none, fail, pass.
    const QString texts[] = {QStringLiteral("-"), QStringLiteral("не соответствует"),
                             QStringLiteral("соответствует")};
    QCOMPARE(m_model->data(m_model->index(0, VrResultPoint::ColResult)).toString(), texts[verdict + 1]);
}

void TstModelVrResult::displayTexts_data()
{
    // The table writes numbers with the system's separator, so the expected texts are built with
    // it and hold for a comma as well as a point.
    const QChar dp = QLocale::system().decimalPoint();
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("text");
    // The digit comes in through its own %2: written out as "1%15", it would be read as place
    // marker 15.
    QTest::newRow("trailing zeros dropped") << 1.5 << "мА" << QStringLiteral("1%1%2 мА").arg(dp).arg(5);
    QTest::newRow("whole number") << 100.0 << "°C" << QStringLiteral("100 °C");
    // The ninth decimal, 9, rounds the eighth up from 8 to 9.
    QTest::newRow("eight decimals rounded")
        << -0.123456789 << "%" << QStringLiteral("-0%1%2 %").arg(dp).arg("12345679");
    QTest::newRow("no number, no unit") << NaN << "мА" << QStringLiteral("-");
}

void TstModelVrResult::displayTexts()
{
    QFETCH(double, value);
    QFETCH(QString, unit);
    QFETCH(QString, text);
    VrResultPoint p = makePoint(2, 12, 0, 0, 1);
    // Only the value is replaced, so in the NaN row the cell is handed over with state 0 and the
    // dash has to follow from the value.
    p.cells[VrResultPoint::ColSignal].value = value;
    p.cells[VrResultPoint::ColSignal].unit = unit;
    p.cells[VrResultPoint::ColUncertainty].tip = QStringLiteral("бюджет");
    m_model->addPoint(p);
    QCOMPARE(m_model->data(m_model->index(0, VrResultPoint::ColSignal)).toString(), text);
    QCOMPARE(m_model->data(m_model->index(0, VrResultPoint::ColUncertainty), Qt::ToolTipRole).toString(),
             QStringLiteral("бюджет"));
    // A cell without a tip gives an invalid variant rather than some default text.
    QVERIFY(!m_model->data(m_model->index(0, VrResultPoint::ColSignal), Qt::ToolTipRole).isValid());
}

void TstModelVrResult::selection()
{
    // Points: fail, pass, fail.
    m_model->addPoint(makePoint(2, 12, 1.0, 0, 0.5));
    m_model->addPoint(makePoint(2, 12, 0.1, 0, 0.5));
    m_model->addPoint(makePoint(2, 12, 2.0, 0, 0.5));
    // With the margin at 1.0 the limit is 0.5: errors 1.0 and 2.0 fail, 0.1 passes.
    m_model->reevaluateAll();
    QCOMPARE(m_model->rowCount(), 3);

    // Added points start out checked, so the selection is emptied first.
    m_model->setAllSelected(false);
    QVERIFY(!m_model->anySelected());
    QVERIFY(!m_model->allPass()); // nothing selected is no pass
    QVERIFY(!m_model->selectedPoint(0));

    QVERIFY(m_model->setData(m_model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(m_model->anySelected());
    QVERIFY(m_model->allPass()); // the failing points are not selected
    // The argument counts selected points, not rows: index 0 here is row 1, and index 1 does not
    // exist until row 2 is checked too.
    QVERIFY(m_model->selectedPoint(0));
    QCOMPARE(m_model->selectedPoint(0)->cells[VrResultPoint::ColError].value, 0.1);
    QVERIFY(!m_model->selectedPoint(1));

    QVERIFY(m_model->setData(m_model->index(2, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!m_model->allPass());
    QCOMPARE(m_model->selectedPoint(1)->cells[VrResultPoint::ColError].value, 2.0);

    m_model->removeUnselected();
    QCOMPARE(m_model->rowCount(), 2);
    // The kept points move up and keep their order.
    QCOMPARE(m_model->point(0).cells[VrResultPoint::ColError].value, 0.1);
    QCOMPARE(m_model->point(1).cells[VrResultPoint::ColError].value, 2.0);
    m_model->clear();
    QCOMPARE(m_model->rowCount(), 0);
}

void TstModelVrResult::marginChangeReevaluatesStoredPoints()
{
    // 0.45 lies between the limits of the two margins: 0.5 at 1.0 and 0.40 at 0.8.
    m_model->addPoint(makePoint(2, 12, 0.45, 0, 0.5));
    m_model->reevaluateAll();
    QVERIFY(m_model->point(0).passes());
    // An edit of the setup applies the new margin to the stored points.
    ModelVrConfig::instance()->prCoeffReserve->setValue(0.8);
    ModelVrConfig::instance()->applySetup();
    QVERIFY(!m_model->point(0).passes());
    QCOMPARE(m_model->data(m_model->index(0, VrResultPoint::ColResult)).toString(),
             QStringLiteral("не соответствует"));
    // The margin is clamped to 0.1 .. 1.0 by its parameter.
    ModelVrConfig::instance()->prCoeffReserve->setValue(5.0);
    QCOMPARE(ModelVrConfig::instance()->prCoeffReserve->value(), 1.0);
    m_model->reevaluateAll();
    // Clamped to 1.0, the margin gives 0.5 again and 0.45 passes; clamped to 0.1 below, it gives
    // 0.05 and the point fails.
    QVERIFY(m_model->point(0).passes());
    ModelVrConfig::instance()->prCoeffReserve->setValue(0.01);
    QCOMPARE(ModelVrConfig::instance()->prCoeffReserve->value(), 0.1);
    m_model->reevaluateAll();
    QVERIFY(!m_model->point(0).passes());
}

void TstModelVrResult::manualSignalStartsStatisticsOver()
{
    // Manual entry of both values (the device model starts with manual sources).
    QCOMPARE(int(ModelVrDevice::instance()->measureSource()), 0);
    QCOMPARE(int(ModelVrDevice::instance()->etalonSource()), 0);
    m_model->setCellValue(VrResultPoint::ColSignal, 4.0, 0);
    m_model->setCellValue(VrResultPoint::ColEtalon, 4.0, 0);
    // Created after the two entries, so it counts only what onDataMeasure() emits.
    QSignalSpy measured(m_model, &ModelVrResult::signalMeasure);
    m_model->onDataMeasure();
    QCOMPARE(measured.count(), 1);
    // Had the earlier 4.0 stayed in the buffer, 4.0 and 4.5 would give a deviation.
    m_model->setCellValue(VrResultPoint::ColSignal, 4.5, 0);
    m_model->onDataMeasure();
    const VrResultPoint &p = m_model->currentPoint();
    QCOMPARE(p.cells[VrResultPoint::ColSignal].value, 4.5);
    QCOMPARE(p.cells[VrResultPoint::ColSignal].sampleId, -1);
    // The buffer was cleared before the entry, so one value: no deviation.
    QVERIFY(std::isnan(p.cells[VrResultPoint::ColSdSignal].value));
    QCOMPARE(ModelVrResult::cellText(p.cells[VrResultPoint::ColSdSignal]), QStringLiteral("-"));

    // A cell set with a state carries no value.
    m_model->setCellValue(VrResultPoint::ColSignal, 7.0, 5);
    QVERIFY(std::isnan(m_model->currentPoint().cells[VrResultPoint::ColSignal].value));
    QCOMPARE(int(m_model->currentPoint().cells[VrResultPoint::ColSignal].state), 5);
    // NaN handed over with state 0 is given state 3 by the model itself.
    m_model->setCellValue(VrResultPoint::ColSignal, NaN, 0);
    QCOMPARE(int(m_model->currentPoint().cells[VrResultPoint::ColSignal].state), 3);
}

void TstModelVrResult::checkBoxSelects()
{
    m_model->addPoint(makePoint(2, 12, 0, 0, 1));
    const QModelIndex first = m_model->index(0, 0);
    QVERIFY(m_model->flags(first) & Qt::ItemIsUserCheckable);
    // The check box belongs to column 0; column 1 neither offers one nor returns a check state.
    QVERIFY(!(m_model->flags(m_model->index(0, 1)) & Qt::ItemIsUserCheckable));
    QCOMPARE(m_model->data(first, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(m_model->setData(first, Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(m_model->data(first, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!m_model->data(m_model->index(0, 1), Qt::CheckStateRole).isValid());
    QCOMPARE(m_model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Неопределённость"));
    QCOMPARE(m_model->columnCount(), 8);
}

QTEST_MAIN(TstModelVrResult)
#include "tst_ModelVrResult.moc"

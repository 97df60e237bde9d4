// A whole graduation run through the workstation against the calibrator
// simulator, whose 1-Wire sensors follow known deviations from the reference:
// setup written to the calibrator, live table, points accepted, coefficients
// fitted and stored, and the results back after a restart.
#include "GradHome.h"
#include "ModalAnswer.h"
#include "app/GraphData.h"
#include "app/GraphWidget.h"
#include "app/WindowRig.h"
#include "device/ModelChannels.h"
#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HTableView.h"
#include "framework/UserMessage.h"
#include "graduation/GraduationLayer.h"
#include "graduation/ModelDatabaseList.h"
#include "graduation/ModelGrConfig.h"
#include "graduation/ModelGrDisplay.h"
#include "graduation/ModelGrResults.h"
#include "graduation/TabGrMeasure.h"
#include "graduation/TabGrResults.h"
#include "graduation/TabGraduation.h"
#include "metrology/RtdNsx.h"

#include <QDir>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QStyle>
#include <QtTest>

#include <cmath>

namespace {
// One simulated 1-Wire sensor. The same numbers are sent to the simulator, turned into expected
// readings by reading(), and expected back as fitted coefficients, so a change here moves all
// three together.
struct Sensor {
    QString text;   // as the calibrator lists it
    // The hexadecimal digits after "28-" taken as a number: "28-0000001F0042" gives 0x1F0042,
    // which the program shows in decimal as 2031682.
    quint64 serial; // its number
    // The polynomial takes the sensor's own reading t, not the reference, so finding the reading
    // for a given reference means solving for t.
    double a, b, c; // deviation from the reference, of its own reading
};

// The index in this array is also the sensor's number in the simulator, its row in the results
// and, plus one, its row in the live table. The third sensor has a plain offset, which sends
// reading() through its linear branch.
const Sensor kSensors[] = {
    {QStringLiteral("28-00000A1B2C3D"), 0xA1B2C3DULL, 0.12, -0.0031, 2.4e-5},
    {QStringLiteral("28-0000001F0042"), 0x1F0042ULL, -0.35, 0.002, -1.1e-5},
    {QStringLiteral("28-000000ABCDEF"), 0xABCDEFULL, 0.05, 0.0, 0.0},
};
// These serve both as the configured points and as the reference temperatures simulated at them.
// Three points with three unknown coefficients make the fit pass through the points, so it can be
// compared with the sensors' own numbers.
const double kReferences[] = {-20.0, 25.0, 70.0};

// The reading t of a sensor at the reference: t − ref = A + B·t + C·t².
double reading(const Sensor &s, double ref)
{
    // With c at zero the quadratic formula below would divide by zero. The equation is then
    // linear, t·(1 − b) = a + ref: the third sensor at 25 reads 25.05.
    if (s.c == 0)
        return (s.a + ref) / (1 - s.b);
    // Rearranged, the deviation formula becomes c·t² − q·t + (a + ref) = 0 with q = 1 − b.
    const double q = 1 - s.b;
    // Of the two roots this is the one near the reference; the other lies tens of thousands of
    // degrees away. For the first sensor at 25, q is 1.0031 and a + ref is 25.12, which gives
    // about 25.057.
    return (q - std::sqrt(q * q - 4 * s.c * (s.a + ref))) / (2 * s.c);
}

// The bound itself counts as close. A NaN on either side makes the comparison false, so a missing
// number never passes as a match.
bool close(double x, double y, double tolerance)
{
    return std::fabs(x - y) <= tolerance;
}

// The live column of point p shows the reference and every sensor at it.
bool showsPoint(ModelGrDisplay *display, int p)
{
    // Row 0 of the live table is the reference, and sensor i stands in row i + 1. A cell's index
    // is the point number, while the model's columns are one higher because column 0 holds the
    // name.
    const GrDisplayCell &ref = display->row(0)->cells.at(p);
    if (ref.live.state != 0 || !close(ref.live.value, kReferences[p], 1e-12))
        return false;
    // The sensors are read one after another, so some rows may still hold values for the previous
    // reference. Waiting for all of them keeps acceptPoint() from taking a mixture.
    for (int i = 0; i < 3; ++i) {
        const GrDisplayCell &c = display->row(i + 1)->cells.at(p);
        if (c.live.state != 0 || !close(c.live.value, reading(kSensors[i], kReferences[p]), 1e-9))
            return false;
    }
    return true;
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and the tests here rely on it:
// they share one window and one simulator, and each starts from the points, results and files the
// earlier ones left. Moving or running one alone changes its starting state.
class TestGradRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void setupIsWrittenToTheCalibrator();
    void invalidReadingsAreNotTaken();
    void refusedResultsFileKeptOnFirstPoint();
    void pointsAreTakenFromTheLiveTable();
    void coefficientsAreThoseOfTheSensors();
    void restartRestoresTheResults();
    void liveTableCorrectsWithStoredCoefficients();
    void unpluggedSensorKeepsItsResults();
    void restartKeepsTakenPoints();
    void retakenPointIsFittedBeforeItIsSaved();

private:
    bool buildAndConnect();
    // Presses the graduation tab's start; true once the tab runs.
    bool startFromTab();

    // The window is destroyed and built again within the run to imitate a restart of the program.
    WindowRig m_rig;
    // The simulator keeps running across those restarts, so the rebuilt window connects to the
    // same port and finds the settings sent earlier.
    NavuSimProcess m_sim;
};

void TestGradRun::initTestCase()
{
    // The timing scale, the start option and the layer's registration are all in place before
    // buildAndConnect() builds the window.
    Timing::setScale(0.05);
    StartOptions::instance().onewiregrad = true;
    GraduationLayer::registerInMainWindow();
    QVERIFY(WindowRig::startSimulator(m_sim, {}));
    QStringList names;
    for (const Sensor &s : kSensors)
        names << s.text;
    // The names go in the order of kSensors, so that the position in the list agrees with the
    // index used by the "sensor" command below.
    QVERIFY(m_sim.control(QStringLiteral("names1 ") + names.join(QLatin1Char(';'))));
    QVERIFY(m_sim.control(QStringLiteral("set I 144 0x0303")));
    // Seventeen significant digits carry a double through text without loss. Shorter text would
    // shift the simulated readings away from reading() and spoil the comparisons at 1e-9.
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_sim.control(QStringLiteral("sensor %1 %2 %3 %4")
                                  .arg(i)
                                  .arg(kSensors[i].a, 0, 'g', 17)
                                  .arg(kSensors[i].b, 0, 'g', 17)
                                  .arg(kSensors[i].c, 0, 'g', 17)));
    // This command sets the temperature the simulated reference shows; the tests below move from
    // point to point with it.
    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(kReferences[0])));
    // The connection comes last, when the simulator already has its sensors and a reference. If
    // anything here fails, Qt Test skips the tests.
    QVERIFY(buildAndConnect());
}

// The window goes first, so the simulator's health is judged after the program has let go of it.
void TestGradRun::cleanupTestCase()
{
    m_rig.destroyWindow();
    QVERIFY(m_sim.healthy());
}

// Builds the window, then makes sure the graduation models came with it before connecting. The
// tests use these singletons without checking them again, so a missing one has to stop the run
// here.
bool TestGradRun::buildAndConnect()
{
    m_rig.build();
    if (!ModelGrConfig::instance() || !ModelGrResults::instance() || !ModelGrDisplay::instance() ||
        !ModelDatabaseList::instance())
        return false;
    return m_rig.connectTcp(m_sim.port());
}

// Expects a stopped tab: button 0 exists while it is stopped and button 1 once it runs. Called
// during a run it returns false, so tests that may inherit a running tab press button 1 first and
// wait for button 0.
bool TestGradRun::startFromTab()
{
    auto *tab = m_rig.window->findChild<TabGraduation *>();
    if (!tab || !tab->button(0) ||
        !TestSupport::waitFor([tab] { return tab->button(0)->isEnabled(); }, 30000))
        return false;
    tab->button(0)->click();
    return TestSupport::waitFor([tab] { return tab->button(1) != nullptr; }, 30000);
}

void TestGradRun::setupIsWrittenToTheCalibrator()
{
    ModelGrConfig *config = ModelGrConfig::instance();
    // Setup is entered through the configuration model before the start, since the start is what
    // sends it to the calibrator.
    config->pointsCount->setValue(3);
    for (int i = 0; i < 3; ++i)
        config->points[i]->setValue(kReferences[i]);
    config->etalonR0->setValue(25.5);
    config->etalonA->setValue(1e-5);
    config->etalonB->setValue(-2e-6);
    config->etalonC->setValue(0);

    // The spy is made before the start so that an action finishing early is still counted.
    TestSupport::QueuedSpy finished(ModbusHandler::instance(), &ModbusHandler::signalActionFinished);
    QVERIFY(startFromTab());
    // The settings are compared only after the graduation read has finished; before that the
    // models could still hold their earlier values.
    QVERIFY(finished.waitForFirst(int(ModbusHandler::actGraduationRead), 30000));

    SettingsChPrime *prime = ModelControl::instance()->chPrime();
    SettingsChAux *aux = ModelControl::instance()->chAux();
    QCOMPARE(int(prime->prConfigMode->value()), 1);
    QCOMPARE(int(prime->prUscTs->value()), 17);
    QCOMPARE(int(prime->prWire->value()), 2);
    QCOMPARE(int(aux->prSignal->value()), 5);
    QCOMPARE(int(aux->prOneWireReadMode->value()), 1);
    // The coefficients of the reference entered in the setup must arrive in RtdNsx. The single A
    // value is expected in both prA1 and prA2.
    QCOMPARE(RtdNsx::instance()->prRtt->value(), 25.5);
    QCOMPARE(RtdNsx::instance()->prA1->value(), 1e-5);
    QCOMPARE(RtdNsx::instance()->prA2->value(), 1e-5);
    QCOMPARE(RtdNsx::instance()->prB1->value(), -2e-6);

    // The graduation tab builds the live table from the sensors read back.
    QCOMPARE(GlobalTexts::instance()->externalSensorTexts().size(), 3);
    ModelGrDisplay *display = ModelGrDisplay::instance();
    // Four rows are the reference and the three sensors.
    QTRY_COMPARE_WITH_TIMEOUT(display->rowCount(), 4, 30000);
    QCOMPARE(display->activeCount(), 4);
    // A row is named by the decimal serial, not by the text the calibrator lists, so this also
    // checks that the hexadecimal name was converted.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(display->row(i + 1)->name, QString::number(kSensors[i].serial));
}

// A reference without a number refuses the point; a sensor without one keeps
// its point unmeasured, and with no sensor reading a number the point is
// refused. Neither enters the results as a number.
void TestGradRun::invalidReadingsAreNotTaken()
{
    ModelGrDisplay *display = ModelGrDisplay::instance();
    // The table must still be the one built by the setup test, as the rows are addressed by number
    // from here on.
    QVERIFY(display->rowCount() == 4);
    m_rig.messages.clear();
    QVERIFY(m_sim.control(QStringLiteral("live 92 nan")));
    // The table refreshes and comes to read the reference without a number; refreshes
    // of reads made before the change may still be on their way to it, more of them on
    // a loaded machine.
    TestSupport::QueuedSpy refreshes(ModelChannels::instance(), &ModelChannels::signalDataUpdate);
    QVERIFY(refreshes.wait(30000));
    QVERIFY(refreshes.wait(30000));
    // Both the table cell and referenceValue() have to lose the number, because this step waits on
    // the display's state and not on a count of refreshes.
    QVERIFY(TestSupport::waitFor(
        [&] {
            return std::isnan(display->row(0)->cells.at(0).live.value) &&
                   std::isnan(display->referenceValue());
        },
        30000));
    QVERIFY(std::isnan(display->row(0)->cells.at(0).live.value));
    QVERIFY(std::isnan(display->referenceValue()));
    // Column 1 is point 0. A reading without a number is shown as a dash, not as "nan" or zero.
    QCOMPARE(display->data(display->index(0, 1)).toString(), QStringLiteral("-"));
    // The message waits for the user with the table's lock free: the live
    // values still reach the table.
    QList<bool> lockFree;
    // This handler runs inside acceptPoint(), at the moment the user would be looking at the
    // message. It calls onDataUpdate() there and counts dataChanged: a count above zero shows that
    // the update got through while the message was open.
    UserMessage::setHandler([&](const QString &text) {
        m_rig.messages.append(text);
        int changes = 0;
        const QMetaObject::Connection counting =
            connect(display, &QAbstractItemModel::dataChanged, this, [&changes] { ++changes; });
        display->onDataUpdate();
        disconnect(counting);
        lockFree.append(changes > 0);
    });
    // The refusal must leave no trace: the cell is not taken, the current point does not advance,
    // and there is a single message, which names the reference.
    QVERIFY(!display->acceptPoint());
    QVERIFY(!display->row(1)->cells.at(0).taken);
    QCOMPARE(display->currentPoint(), 0);
    QCOMPARE(m_rig.messages.size(), 1);
    QVERIFY(m_rig.messages.first().contains(QStringLiteral("эталона")));
    QCOMPARE(lockFree, QList<bool>{true});

    // The reference gets its number back first, so the next refusal can only come from the
    // sensors.
    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(kReferences[0])));
    QVERIFY(m_sim.control(QStringLiteral("live 146 nan")));
    // The calibrator reads its 1-Wire sensors one after another through one
    // register: every sensor row comes to read no number in turn.
    QVERIFY(TestSupport::waitFor(
        [&] {
            // One sensor still reading a number would be enough for the point to be accepted, so
            // all three must have lost theirs before acceptPoint() is tried.
            for (int i = 1; i <= 3; ++i)
                if (!std::isnan(display->row(i)->cells.at(0).live.value))
                    return false;
            return display->row(0)->cells.at(0).live.value == kReferences[0];
        },
        30000));
    // This time the reference is good and no sensor is. The results must stay unmeasured, and the
    // message must name the sensors by serial.
    QVERIFY(!display->acceptPoint());
    for (const GrResultRow &row : ModelGrResults::instance()->rows())
        QVERIFY(!row.points[0].measured);
    QVERIFY(!display->isTaken(0));
    QCOMPARE(display->currentPoint(), 0);
    QVERIFY(m_rig.messages.last().startsWith(QStringLiteral("Точка не принята")));
    QVERIFY(m_rig.messages.last().contains(QString::number(kSensors[1].serial)));
    // Two refusals gave two messages, and the live table accepted an update during each.
    QCOMPARE(lockFree, (QList<bool>{true, true}));
    // The handler above holds a reference to the local lockFree, so it has to be replaced before
    // this function returns. The new one only collects the texts.
    UserMessage::setHandler([this](const QString &text) { m_rig.messages.append(text); });
    // Ending the override gives the sensors their computed readings again for the tests that
    // follow.
    QVERIFY(m_sim.control(QStringLiteral("live 146 off")));
    display->setCurrentPoint(0);
}

// A results file refused on loading is copied aside before the first point
// taken writes the new results over it, and the user learns where.
void TestGradRun::refusedResultsFileKeptOnFirstPoint()
{
    ModelGrDisplay *display = ModelGrDisplay::instance();
    Configurator *conf = Configurator::instance();
    // The file in which the program keeps the points taken so far, read by loadTmp() and rewritten
    // as points are accepted.
    const QString path = conf->configFolder() + QStringLiteral("tmp.ini");
    // The negative countD makes the loader refuse the file. The record below it gives the copy
    // some content that would be missed if it were lost.
    const QByteArray text("[COMMON]\ncountD=-5\ncountP=3\n\n[0]\n&prSerial=777\n&prCoeffA=0.25\n\n");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    m_rig.messages.clear();
    conf->loadTmp();
    // The refusal itself is reported once. The list is cleared again below, so that the message
    // about the copy can be told apart from this one.
    QCOMPARE(m_rig.messages.size(), 1);

    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(kReferences[0])));
    QVERIFY(m_sim.control(QStringLiteral("live 146 off")));
    display->setCurrentPoint(0);
    // The point can only be accepted after the live column has settled, and accepting it is what
    // writes the file.
    QVERIFY(TestSupport::waitFor([&] { return showsPoint(display, 0); }, 30000));
    m_rig.messages.clear();
    QVERIFY(display->acceptPoint());
    const QStringList copies =
        QDir(conf->configFolder()).entryList({QStringLiteral("tmp-refused-*.ini")}, QDir::Files);
    // Exactly one copy is expected, and it must hold the refused text byte for byte.
    QCOMPARE(copies.size(), 1);
    QFile copy(conf->configFolder() + copies.first());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), text);
    QCOMPARE(m_rig.messages.size(), 1);
    // The path is compared with the separators of the platform, as the user sees it.
    QVERIFY2(m_rig.messages.first().contains(QDir::toNativeSeparators(copy.fileName())),
             qPrintable(m_rig.messages.first()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // The file in place now describes the three connected sensors and no longer the refused
    // record.
    QVERIFY(written.contains("countD=3"));
    QVERIFY(written.contains(QByteArray::number(kSensors[0].serial)));
    // Accepting moved the current point on to the next one. The following test begins at point 0
    // and takes it again.
    display->setCurrentPoint(0);
}

void TestGradRun::pointsAreTakenFromTheLiveTable()
{
    ModelGrDisplay *display = ModelGrDisplay::instance();
    QVERIFY(display->rowCount() == 4);
    for (int p = 0; p < 3; ++p) {
        // acceptPoint() moves to the next point still to be taken, so the loop only changes the
        // reference and never selects a point.
        QCOMPARE(display->currentPoint(), p);
        QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(kReferences[p])));
        // The wait has to come before acceptPoint(), which takes whatever the live column shows at
        // that moment.
        const bool live = TestSupport::waitFor([&] { return showsPoint(display, p); }, 30000);
        QVERIFY2(live, qPrintable(QStringLiteral("point %1").arg(p)));
        QVERIFY(display->acceptPoint());
    }
    // Every point taken: none follows, and the taken values stay shown.
    QCOMPARE(display->currentPoint(), -1);
    const QString taken = display->data(display->index(1, 1)).toString();
    QVERIFY(!taken.isEmpty());
    // The reference moves to 75, outside the three points, so a cell that still followed the live
    // value would change its text.
    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(kReferences[2] + 5)));
    TestSupport::QueuedSpy refreshes(ModelChannels::instance(), &ModelChannels::signalDataUpdate);
    // Two refreshes are awaited because the first may belong to a read made before the reference
    // was moved.
    QVERIFY(refreshes.wait(30000));
    QVERIFY(refreshes.wait(30000));
    QCOMPARE(display->data(display->index(1, 1)).toString(), taken);
    // Another "Принять" takes nothing, and says why.
    m_rig.messages.clear();
    QVERIFY(!display->acceptPoint());
    QCOMPARE(m_rig.messages,
             QStringList{
                 "Все точки уже приняты. Чтобы измерить точку заново, щёлкните по её заголовку в таблице."});

    // A taken point is measured again only when the user says so.
    TabGrMeasure *page = m_rig.window->findChild<TabGrMeasure *>();
    QVERIFY(page);
    {
        ModalAnswer answers;
        // Enter, Escape and "Отмена" keep it: nothing is measured again by a reflex.
        const QStringList keep{QStringLiteral("<Enter>"), QStringLiteral("<Escape>"),
                               QStringLiteral("Отмена")};
        // Each of the three ways of declining is tried on its own, and the point must remain
        // unselected after each.
        for (const QString &answer : keep) {
            answers.answer({answer});
            // Header section 0 belongs to the names, so section 1 is point 0, which the question
            // calls "Точка 1".
            page->onChannelHeaderClick(1);
            // The texts in the list differ, so the position plus one is the number of questions
            // asked so far: 1, 2, then 3.
            QCOMPARE(answers.seen().size(), keep.indexOf(answer) + 1);
            QCOMPARE(answers.seen().last().text, QStringLiteral("Точка 1 уже принята. Измерить её заново?"));
            QVERIFY2(display->currentPoint() == -1, qPrintable(answer));
        }
        answers.answer({QStringLiteral("Измерить заново")});
        page->onChannelHeaderClick(1);
        QCOMPARE(display->currentPoint(), 0);
    }
    // Withdraws the repeated measurement just agreed to. Nothing was accepted meanwhile, so the
    // results keep the values checked at the end of this test.
    display->setCurrentPoint(-1);
    // Each sensor's name is read whole on the live table at 1280×800.
    {
        HTableView *live = page->liveTable();
        m_rig.window->resize(1280, 800);
        m_rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_rig.window.get()));
        auto *graduation = m_rig.window->findChild<TabGraduation *>();
        QVERIFY(graduation);
        // The table becomes visible only when both the graduation tab and its first page are in
        // front.
        m_rig.window->tabWidget()->setCurrentWidget(graduation);
        graduation->pageWidget()->setCurrentIndex(0);
        QTRY_VERIFY(live->isVisible());
        page->updateView();
        for (int r = 0; r < display->rowCount(); ++r) {
            const QModelIndex index = display->index(r, 0);
            const QString text = index.data().toString();
            // Rows that offer a check box need room for the indicator and a gap of 4 pixels; a row
            // without a check state needs none.
            const int box = index.data(Qt::CheckStateRole).isValid()
                                ? live->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4
                                : 0;
            // The extra 8 pixels allow for the margins around the text. A narrower column would
            // cut the serial short.
            const int needed = live->fontMetrics().horizontalAdvance(text) + box + 8;
            QVERIFY2(
                live->columnWidth(0) >= needed,
                qPrintable(
                    QStringLiteral("\"%1\": %2 of %3 px").arg(text).arg(live->columnWidth(0)).arg(needed)));
        }
    }
    // The results hold sensors only, without a reference row, so sensor i is row i here and row i
    // + 1 in the live table.
    const QVector<GrResultRow> &rows = ModelGrResults::instance()->rows();
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows[i].serial, QString::number(kSensors[i].serial));
        for (int p = 0; p < 3; ++p) {
            QVERIFY(rows[i].points[p].measured);
            QCOMPARE(rows[i].points[p].reference, kReferences[p]);
        }
    }
}

void TestGradRun::coefficientsAreThoseOfTheSensors()
{
    ModelGrResults *results = ModelGrResults::instance();
    // The coefficients must be computed before saving, as saveAll() stores what the fit has left
    // in the rows.
    results->computeAll();
    results->saveAll();
    QVERIFY2(m_rig.messages.contains(QStringLiteral("Сохранение успешно завершено")),
             qPrintable(m_rig.messages.join(QLatin1Char('\n'))));
    for (int i = 0; i < 3; ++i) {
        const GrResultRow &row = results->rows()[i];
        QVERIFY(!row.fitFailed);
        // The tolerances shrink with the power each coefficient multiplies. At 70 degrees an error
        // of 1e-8 in B shifts the result by 7e-7, and one of 1e-10 in C by about 5e-7.
        QVERIFY2(close(row.coeffA, kSensors[i].a, 1e-7), qPrintable(QString::number(row.coeffA, 'g', 17)));
        QVERIFY2(close(row.coeffB, kSensors[i].b, 1e-8), qPrintable(QString::number(row.coeffB, 'g', 17)));
        QVERIFY2(close(row.coeffC, kSensors[i].c, 1e-10), qPrintable(QString::number(row.coeffC, 'g', 17)));
    }
    // The records as the sqlite3 shell reads them.
    QProcess shell;
    // A separate process opens the database file, so the check covers what was really written and
    // not what the program's own connection holds.
    shell.start(
        QStringLiteral("sqlite3"),
        {QStringLiteral("-batch"), QSqlDatabase::database().databaseName(),
         QStringLiteral("SELECT serial, round(coeffA, 6), round(coeffB, 7), round(coeffC, 9) FROM table_grad "
                        "ORDER BY serial")});
    QVERIFY(shell.waitForFinished(30000));
    // Rounding in the query removes the last digits of fitting error and makes the text
    // predictable. Sorted by number, the serials are 2031682, 11259375 and 169552957, hence the
    // order second, third, first sensor.
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()).trimmed(),
             QStringLiteral("%1|-0.35|0.002|-1.1e-05\n%2|0.05|0.0|0.0\n%3|0.12|-0.0031|2.4e-05")
                 .arg(kSensors[1].serial)
                 .arg(kSensors[2].serial)
                 .arg(kSensors[0].serial));
}

void TestGradRun::restartRestoresTheResults()
{
    // A copy and not a reference: destroying the window also removes the model that owns the rows.
    const QVector<GrResultRow> before = ModelGrResults::instance()->rows();
    QVERIFY(Configurator::instance()->saveConf()); // as closing the window does
    m_rig.destroyWindow();
    // With the old model gone, whatever the new one shows must have come from the files.
    QVERIFY(!ModelGrResults::instance());
    // The window is built without connecting, so the results have to return without the
    // calibrator.
    m_rig.build();
    ModelGrResults *results = ModelGrResults::instance();
    QVERIFY(results);
    QCOMPARE(results->pointCount(), 3);
    QCOMPARE(results->rows().size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(results->rows()[i].serial, before[i].serial);
        QCOMPARE(results->rows()[i].coeffA, before[i].coeffA);
        QCOMPARE(results->rows()[i].coeffB, before[i].coeffB);
        QCOMPARE(results->rows()[i].coeffC, before[i].coeffC);
        for (int p = 0; p < 3; ++p)
            QCOMPARE(results->rows()[i].points[p].sensor, before[i].points[p].sensor);
    }
    // The results graph shows the restored points at once, on their temperatures.
    TabGrResults *resultsPage = m_rig.window->findChild<TabGrResults *>();
    QVERIFY(resultsPage);
    GraphData *graph = resultsPage->graphWidget()->graphData();
    // The pointer is tested first because the next line reads through it.
    QVERIFY(graph->sharedX);
    QCOMPARE(graph->sharedX->count, 3);
    // The graph's axis holds temperatures multiplied by 60000 as floats, so −20 stands at
    // −1200000. The expected value goes through float as well, to be rounded in the same way.
    for (int p = 0; p < 3; ++p)
        QCOMPARE(double(graph->sharedX->value(p)), double(float(kReferences[p] * 60000)));
    // The setup came back from "conf.ini" as well.
    QCOMPARE(ModelGrConfig::instance()->pointCount(), 3);
    QCOMPARE(ModelGrConfig::instance()->etalonR0->value(), 25.5);
}

// After the restart the sensors are found in the records: with the correction
// option the live deviation of each sensor is corrected to the reference.
void TestGradRun::liveTableCorrectsWithStoredCoefficients()
{
    QVERIFY(m_rig.connectTcp(m_sim.port()));
    ModelGrConfig *config = ModelGrConfig::instance();
    TestSupport::QueuedSpy finished(ModbusHandler::instance(), &ModbusHandler::signalActionFinished);
    // The restored results are kept when the run starts.
    ModalAnswer answers;
    // The answer is prepared before the start because the question is modal: without it the run
    // would stop there and wait for a user.
    answers.answer({QStringLiteral("Оставить")});
    QVERIFY(startFromTab());
    QVERIFY(finished.waitForFirst(int(ModbusHandler::actGraduationRead), 30000));
    ModelGrDisplay *display = ModelGrDisplay::instance();
    QTRY_COMPARE_WITH_TIMEOUT(display->rowCount(), 4, 30000);
    // The question appears some time after the start, so its arrival is awaited before the test
    // looks at what became of the results.
    QTRY_COMPARE_WITH_TIMEOUT(answers.seen().size(), 1, 30000);
    QCOMPARE(answers.seen().first().text, QStringLiteral("Очистить список результатов градуировки?"));
    QVERIFY(!ModelGrResults::instance()->isEmpty());
    for (int i = 0; i < 3; ++i) {
        QVERIFY(display->row(i + 1)->inDatabase);
        // The record found for the sensor must be its own; these coefficients are what the
        // correction below works with.
        QVERIFY(close(display->row(i + 1)->record.coeffA, kSensors[i].a, 1e-7));
    }
    QVERIFY(!display->row(0)->inDatabase);
    // Every point came back taken: the first one is measured again, as its header offers.
    QCOMPARE(display->currentPoint(), -1);
    // Makes the point current again directly, without the question a click on the header asks.
    display->retakePoint(0);
    // A temperature between the fitted points, so a correction that only worked at the points
    // themselves would show.
    const double ref = 50.0;
    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(ref)));
    QVERIFY(TestSupport::waitFor(
        [&] {
            for (int i = 0; i < 3; ++i) {
                // The expected readings are computed for 50 and not for a value in kReferences, so
                // showsPoint() does not apply here.
                const GrDisplayCell &c = display->row(i + 1)->cells.at(display->currentPoint());
                if (c.live.state != 0 || !close(c.live.value, reading(kSensors[i], ref), 1e-9))
                    return false;
            }
            return display->row(0)->cells.at(display->currentPoint()).live.value == ref;
        },
        30000));
    const int column = display->currentPoint() + 1;
    for (int i = 0; i < 3; ++i) {
        const QModelIndex cell = display->index(i + 1, column);
        config->dataOutput->setValue(0);
        const double plain =
            display->data(cell).toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        // Without the correction the cell shows the reading minus the reference: 0.05 for the
        // third sensor. The tolerance is half a unit of the third decimal, enough for the rounding
        // of the text.
        QVERIFY2(close(plain, reading(kSensors[i], ref) - ref, 0.0005),
                 qPrintable(display->data(cell).toString()));
        // With the correction on, the stored polynomial removes the sensor's deviation and the
        // same cell comes to zero.
        config->dataOutput->setValue(1);
        const double corrected =
            display->data(cell).toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        QVERIFY2(close(corrected, 0.0, 0.0005), qPrintable(display->data(cell).toString()));
        // Any point column other than the current one will do: column 2 when the current one is 1,
        // otherwise column 1.
        const QModelIndex other = display->index(i + 1, column == 1 ? 2 : 1);
        QCOMPARE(display->data(other, Qt::BackgroundRole).value<QColor>(), QColor("#f7f7e6"));
    }
    // The option and the active display are put back, so the next test does not inherit corrected
    // values.
    config->dataOutput->setValue(0);
    display->setActive(false);
}

// The next run sees one sensor fewer; "Оставить" keeps every result: the
// unplugged sensor's row, points and coefficients, and those of the others,
// in the table and in "tmp.ini" after the next point taken.
void TestGradRun::unpluggedSensorKeepsItsResults()
{
    auto *tab = m_rig.window->findChild<TabGraduation *>();
    QVERIFY(tab);
    // A copy taken before the run, against which every row is compared after the next accepted
    // point.
    const QVector<GrResultRow> before = ModelGrResults::instance()->rows();
    QCOMPARE(before.size(), 3);
    // The previous test left the tab running. The list of sensors is changed only after it has
    // stopped, which button 0 coming back shows.
    if (tab->button(1)) {
        tab->button(1)->click();
        QTRY_VERIFY_WITH_TIMEOUT(tab->button(0) != nullptr, 30000);
    }
    // The third sensor disappears from the list while the first two keep their places.
    QVERIFY(m_sim.control(QStringLiteral("names1 %1;%2").arg(kSensors[0].text, kSensors[1].text)));
    TestSupport::QueuedSpy finished(ModbusHandler::instance(), &ModbusHandler::signalActionFinished);
    ModalAnswer answers;
    answers.answer({QStringLiteral("Оставить")});
    QVERIFY(startFromTab());
    QVERIFY(finished.waitForFirst(int(ModbusHandler::actGraduationRead), 30000));
    ModelGrDisplay *display = ModelGrDisplay::instance();
    // The live table shrinks to the reference and two sensors, while the results below keep three
    // rows.
    QTRY_COMPARE_WITH_TIMEOUT(display->rowCount(), 3, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(answers.seen().size(), 1, 30000);
    ModelGrResults *results = ModelGrResults::instance();
    QCOMPARE(results->rows().size(), 3);
    const QString away = QString::number(kSensors[2].serial);

    const double ref = kReferences[1];
    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(ref)));
    display->setCurrentPoint(1);
    // showsPoint() cannot be used here, as it would look for a fourth row the table no longer has.
    QVERIFY(TestSupport::waitFor(
        [&] {
            for (int i = 0; i < 2; ++i) {
                const GrDisplayCell &c = display->row(i + 1)->cells.at(1);
                if (c.live.state != 0 || !close(c.live.value, reading(kSensors[i], ref), 1e-9))
                    return false;
            }
            return display->row(0)->cells.at(1).live.value == ref;
        },
        30000));
    QVERIFY(display->acceptPoint());
    const QVector<GrResultRow> &rows = results->rows();
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows[i].serial, before[i].serial);
        for (int p = 0; p < 3; ++p)
            QVERIFY(rows[i].points[p].measured);
    }
    // The sensors measured again have no fit of their new points yet; the unplugged one keeps its own.
    for (int i = 0; i < 2; ++i)
        QVERIFY(std::isnan(rows[i].coeffA) && std::isnan(rows[i].coeffB) && std::isnan(rows[i].coeffC));
    QCOMPARE(rows[2].coeffA, before[2].coeffA);
    QCOMPARE(rows[2].coeffB, before[2].coeffB);
    QCOMPARE(rows[2].coeffC, before[2].coeffC);
    QCOMPARE(rows[2].points[1].sensor, before[2].points[1].sensor);
    // The row stays in the results and says that its sensor is not connected.
    QCOMPARE(results->index(2, 0).data().toString(), away + QStringLiteral(" (не подключен)"));
    QVERIFY(close(rows[0].points[1].sensor, reading(kSensors[0], ref), 1e-9));

    QByteArray stored;
    // An independent parser reads the file. Assigning optionxform keeps the capital letters in the
    // keys, which configparser would otherwise turn to lower case; section "2" is the third row,
    // the unplugged sensor.
    QVERIFY(TestSupport::runPython(R"(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.optionxform = str
c.read(sys.argv[1], encoding='utf-8')
print(c['COMMON']['countD'], c['2']['&prSerial'], repr(float(c['2']['&prCoeffA'])), end='')
)",
                                   {Configurator::instance()->configFolder() + QStringLiteral("tmp.ini")},
                                   &stored));
    const QStringList fields = QString::fromUtf8(stored).split(QLatin1Char(' '));
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[0], QStringLiteral("3"));
    QCOMPARE(fields[1], away);
    QCOMPARE(fields[2].toDouble(), before[2].coeffA);
    display->setActive(false);
}

// "tmp.ini" holds two points of three taken; after a restart, "Старт" and
// "Оставить" the live table shows them taken and goes on at the third; "Принять"
// over a taken point asks first, and "Отмена" keeps the file as it was.
void TestGradRun::restartKeepsTakenPoints()
{
    auto *tab = m_rig.window->findChild<TabGraduation *>();
    if (tab && tab->button(1)) {
        tab->button(1)->click();
        QTRY_VERIFY_WITH_TIMEOUT(tab->button(0) != nullptr, 30000);
    }
    QStringList names;
    for (const Sensor &s : kSensors)
        names << s.text;
    QVERIFY(m_sim.control(QStringLiteral("names1 ") + names.join(QLatin1Char(';'))));
    // What the earlier run took, each reading a little off what the simulator gives now.
    auto taken = [](int i, int p) { return reading(kSensors[i], kReferences[p]) + 0.0625 * (i + 1); };
    // The file is written by hand in the program's own layout: a common section with the counts,
    // then one section per sensor.
    QByteArray text("[COMMON]\ncountD=3\ncountP=3\n\n");
    for (int i = 0; i < 3; ++i) {
        text += QStringLiteral("[%1]\n&prSerial=%2\n&prCoeffA=0\n&prCoeffB=0\n&prCoeffC=0\n&prCheck=1\n"
                               "&prCoeffError=0\n")
                    .arg(i)
                    .arg(kSensors[i].serial)
                    .toUtf8();
        for (int p = 0; p < 2; ++p)
            text += QStringLiteral("P\\%1\\&prInit=1\nP\\%1\\&prDevice=%2\nP\\%1\\&prEtalon=%3\n")
                        .arg(p)
                        .arg(taken(i, p), 0, 'g', 17)
                        .arg(kReferences[p], 0, 'g', 17)
                        .toUtf8();
        // The third point is marked as not measured, which is where the run must go on.
        text += "P\\2\\&prInit=0\nP\\2\\&prDevice=0\nP\\2\\&prEtalon=0\n\n";
    }
    // The configuration is saved while the window still exists, and "tmp.ini" is written after the
    // window is gone, so nothing done by the closing program can replace it.
    QVERIFY(Configurator::instance()->saveConf());
    m_rig.destroyWindow();
    const QString path = Configurator::userFolder() + QStringLiteral("tmp.ini");
    {
        // The block closes the file, and so flushes it, before the rebuilt window reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(text), qint64(text.size()));
    }
    QVERIFY(buildAndConnect());
    m_rig.messages.clear();
    ModelGrConfig::instance()->pointsCount->setValue(3);
    ModelGrDisplay *display = ModelGrDisplay::instance();
    ModelGrResults *results = ModelGrResults::instance();
    QCOMPARE(results->rows().size(), 3);
    tab = m_rig.window->findChild<TabGraduation *>();
    QVERIFY(tab);
    // The reference is already at the third point, the one the run is expected to offer.
    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(kReferences[2])));

    ModalAnswer answers;
    answers.answer({QStringLiteral("Оставить")});
    QVERIFY(startFromTab());
    QTRY_COMPARE_WITH_TIMEOUT(answers.seen().size(), 1, 30000);
    QCOMPARE(answers.seen().first().text, QStringLiteral("Очистить список результатов градуировки?"));
    QCOMPARE(display->rowCount(), 4);
    // The points of the file are taken, shown with the readings it holds.
    for (int p = 0; p < 2; ++p) {
        QVERIFY(display->isTaken(p));
        // The fixed part of a cell holds the taken value and the live part the present one. Only
        // the fixed part is compared, since the reference now stands elsewhere.
        QCOMPARE(display->row(0)->cells.at(p).fixed.value, kReferences[p]);
        for (int i = 0; i < 3; ++i) {
            const GrDisplayCell &c = display->row(i + 1)->cells.at(p);
            QVERIFY(c.taken);
            QCOMPARE(c.fixed.state, uchar(0));
            QCOMPARE(c.fixed.value, taken(i, p));
            QVERIFY(!display->index(i + 1, p + 1).data().toString().isEmpty());
        }
    }
    QVERIFY(!display->isTaken(2));
    QCOMPARE(display->currentPoint(), 2);

    // The third point is taken without a question.
    QVERIFY(TestSupport::waitFor([&] { return showsPoint(display, 2); }, 30000));
    // Button 4 is "Принять". Unlike a direct call of acceptPoint(), it asks before it replaces a
    // taken point; this one is new, so the number of questions stays at one.
    tab->button(4)->click();
    QCOMPARE(answers.seen().size(), 1);
    QCOMPARE(display->currentPoint(), -1);
    QVERIFY(close(results->rows()[0].points[2].sensor, reading(kSensors[0], kReferences[2]), 1e-9));
    // Taking the third point must leave the readings restored from the file as they were.
    QCOMPARE(results->rows()[1].points[0].sensor, taken(1, 0));
    tab->button(4)->click();
    QCOMPARE(m_rig.messages.last(),
             QStringLiteral(
                 "Все точки уже приняты. Чтобы измерить точку заново, щёлкните по её заголовку в таблице."));

    // A taken point made current again: "Принять" asks, and "Отмена" changes nothing.
    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(kReferences[0])));
    // Selecting the point this way asks nothing, so the question is still due when "Принять" is
    // pressed.
    display->setCurrentPoint(0);
    QVERIFY(TestSupport::waitFor([&] { return showsPoint(display, 0); }, 30000));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The whole file is kept as bytes, so that even a rewrite with other formatting would be
    // noticed after "Отмена".
    const QByteArray before = f.readAll();
    f.close();
    answers.answer({QStringLiteral("Отмена")});
    tab->button(4)->click();
    QCOMPARE(answers.seen().size(), 2);
    QCOMPARE(answers.seen().last().text, QStringLiteral("Точка 1 уже принята. Измерить её заново?"));
    QCOMPARE(results->rows()[2].points[0].sensor, taken(2, 0));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    f.close();
    QCOMPARE(display->currentPoint(), 0);

    // "Измерить заново": the live readings replace the taken ones, asked once.
    answers.answer({QStringLiteral("Измерить заново")});
    tab->button(4)->click();
    QCOMPARE(answers.seen().size(), 3);
    // The offsets of the file are gone from point 0, which now holds the simulator's readings,
    // while point 1 still has its offset.
    for (int i = 0; i < 3; ++i)
        QVERIFY(close(results->rows()[i].points[0].sensor, reading(kSensors[i], kReferences[0]), 1e-9));
    QCOMPARE(results->rows()[2].points[1].sensor, taken(2, 1));
    QByteArray stored;
    // Prints nine readings, the sensor changing slowly and the point quickly, so the value of
    // sensor i at point p is number 3·i + p.
    QVERIFY(TestSupport::runPython(R"(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.optionxform = str
c.read(sys.argv[1], encoding='utf-8')
print(' '.join(repr(float(c[g]['P\\%d\\&prDevice' % k])) for g in ('0', '1', '2') for k in (0, 1, 2)), end='')
)",
                                   {path}, &stored));
    const QStringList values = QString::fromUtf8(stored).split(QLatin1Char(' '));
    QCOMPARE(values.size(), 9);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(close(values[3 * i].toDouble(), reading(kSensors[i], kReferences[0]), 1e-9));
        QCOMPARE(values[3 * i + 1].toDouble(), taken(i, 1));
        QVERIFY(close(values[3 * i + 2].toDouble(), reading(kSensors[i], kReferences[2]), 1e-9));
    }

    // Through the column's header the question comes once, not again at "Принять".
    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(kReferences[1])));
    TabGrMeasure *page = m_rig.window->findChild<TabGrMeasure *>();
    QVERIFY(page);
    answers.answer({QStringLiteral("Измерить заново")});
    // Section 2 is point 1. The consent given here also covers the "Принять" that follows, so the
    // count of questions stays at four.
    page->onChannelHeaderClick(2);
    QCOMPARE(answers.seen().size(), 4);
    QCOMPARE(display->currentPoint(), 1);
    QVERIFY(TestSupport::waitFor([&] { return showsPoint(display, 1); }, 30000));
    tab->button(4)->click();
    QCOMPARE(answers.seen().size(), 4);
    QVERIFY(close(results->rows()[1].points[1].sensor, reading(kSensors[1], kReferences[1]), 1e-9));
    // The run is stopped so that the next test can press the start again.
    tab->button(1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(tab->button(0) != nullptr, 30000);
}

// "Вычислить" and "Сохранить", then the last point measured again at another
// temperature with another reading: saving waits for "Вычислить", and the
// record then stored is the fit of the points stored with it.
void TestGradRun::retakenPointIsFittedBeforeItIsSaved()
{
    auto *tab = m_rig.window->findChild<TabGraduation *>();
    QVERIFY(tab);
    ModelGrDisplay *display = ModelGrDisplay::instance();
    ModelGrResults *results = ModelGrResults::instance();
    ModalAnswer answers;
    answers.answer({QStringLiteral("Оставить")});
    QVERIFY(startFromTab());
    QTRY_COMPARE_WITH_TIMEOUT(answers.seen().size(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(display->rowCount(), 4, 30000);
    // The three points come from the previous test, whose last one taken has not been fitted yet.
    for (int p = 0; p < 3; ++p)
        QVERIFY(display->isTaken(p));
    // The second page brings the buttons for computing and saving, numbers 6 and 5, so it is
    // opened before they are looked up.
    tab->pageWidget()->setCurrentIndex(1);
    HButton *compute = tab->button(6);
    HButton *save = tab->button(5);
    QVERIFY(compute && save);
    // Points without a fit cannot be saved: the button stays disabled until "Вычислить" has run.
    QVERIFY(!save->isEnabled());
    m_rig.messages.clear();
    compute->click();
    QVERIFY(save->isEnabled());
    save->click();
    QCOMPARE(m_rig.messages.last(), QStringLiteral("Сохранение успешно завершено"));
    const quint64 serial = kSensors[0].serial;
    const QString path = QSqlDatabase::database().databaseName();
    // The newest record is the last in the list and carries the references it was fitted on. After
    // the second measurement the same check must end in 80.
    QCOMPARE(GradHome::recordsAgainstTheirPoints(serial, path).last(), QStringLiteral("own -20 25 70"));

    // The sensor re-seated reads 0.25 °C higher; its last point is measured again at 80 °C.
    Sensor moved = kSensors[0];
    moved.a += 0.25;
    QVERIFY(m_sim.control(QStringLiteral("sensor 0 %1 %2 %3")
                              .arg(moved.a, 0, 'g', 17)
                              .arg(moved.b, 0, 'g', 17)
                              .arg(moved.c, 0, 'g', 17)));
    // A failed check returns from the function at once, so the sensor's own numbers are put back
    // by a guard and not by a line at the end.
    const auto restore = qScopeGuard([this] {
        m_sim.control(QStringLiteral("sensor 0 %1 %2 %3")
                          .arg(kSensors[0].a, 0, 'g', 17)
                          .arg(kSensors[0].b, 0, 'g', 17)
                          .arg(kSensors[0].c, 0, 'g', 17));
    });
    QVERIFY(m_sim.control(QStringLiteral("live 92 80")));
    TabGrMeasure *page = m_rig.window->findChild<TabGrMeasure *>();
    QVERIFY(page);
    answers.answer({QStringLiteral("Измерить заново")});
    // Section 3 is the third point. Its configured temperature remains 70, but it will be measured
    // at 80.
    page->onChannelHeaderClick(3);
    QCOMPARE(display->currentPoint(), 2);
    // The reference and the moved sensor must both have reached the new state. showsPoint() would
    // wait for 70 and for the sensor's former offset.
    QVERIFY(TestSupport::waitFor(
        [&] {
            const GrDisplayCell &c = display->row(1)->cells.at(2);
            return display->row(0)->cells.at(2).live.value == 80.0 && c.live.state == 0 &&
                   close(c.live.value, reading(moved, 80.0), 1e-9);
        },
        30000));
    tab->button(4)->click();
    QVERIFY(close(results->rows()[0].points[2].sensor, reading(moved, 80.0), 1e-9));

    // Saving waits for the fit of the new points; the sensor shows no coefficients meanwhile.
    QVERIFY(!save->isEnabled());
    // Columns 1 to 3 are the coefficients. A dash keeps the earlier fit from being read as that of
    // the new points.
    for (int c = 1; c <= 3; ++c)
        QCOMPARE(results->index(0, c).data().toString(), QStringLiteral("-"));
    compute->click();
    QVERIFY(save->isEnabled());
    QVERIFY(std::isfinite(results->rows()[0].coeffA));
    m_rig.messages.clear();
    save->click();
    // The whole list is compared, so a warning beside the success message would fail the test too.
    QCOMPARE(m_rig.messages, QStringList{QStringLiteral("Сохранение успешно завершено")});
    const QStringList records = GradHome::recordsAgainstTheirPoints(serial, path);
    // The stored references end in 80, the temperature really measured, and not in the configured
    // 70.
    QCOMPARE(records.last(), QStringLiteral("own -20 25 80"));
    // Earlier records are checked as well: saving the new fit must not have separated any of them
    // from its own points.
    for (const QString &record : records)
        QVERIFY2(record.startsWith(QStringLiteral("own ")), qPrintable(records.join('\n')));
    // Not the fit it replaced.
    QProcess shell;
    // The two newest records of this sensor are the fit just saved and the one it follows.
    shell.start(
        QStringLiteral("sqlite3"),
        {QStringLiteral("-batch"), path,
         QStringLiteral("SELECT coeffA FROM table_grad WHERE serial = %1 ORDER BY datetime DESC LIMIT 2")
             .arg(serial)});
    QVERIFY(shell.waitForFinished(30000));
    const QStringList newest =
        QString::fromUtf8(shell.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(newest.size(), 2);
    // The reading at the third point changed, so the coefficient must change too; equal values
    // would mean the old fit was stored again.
    QVERIFY2(newest[0] != newest[1], qPrintable(newest.join(' ')));
    tab->button(1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(tab->button(0) != nullptr, 30000);
}

// Supplies main() with an application object for the widgets. The class with Q_OBJECT is declared
// in this source file, which is why its moc output is included below.
QTEST_MAIN(TestGradRun)
#include "tst_grad_run.moc"

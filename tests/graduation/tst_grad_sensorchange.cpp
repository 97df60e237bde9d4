// The calibrator's 1-Wire bus changes in the middle of a graduation run (a
// sensor unplugged, one added, the order changed): every reading stays under
// the sensor it was read from, in the live table, in "tmp.ini" and in grad.db.
#include "ModalAnswer.h"
#include "app/GraphData.h"
#include "app/GraphHandler.h"
#include "app/GraphWidget.h"
#include "app/WindowRig.h"
#include "device/ModelChannels.h"
#include "framework/Configurator.h"
#include "framework/HButton.h"
#include "framework/ValueText.h"
#include "graduation/GraduationLayer.h"
#include "graduation/ModelGrConfig.h"
#include "graduation/ModelGrDisplay.h"
#include "graduation/ModelGrResults.h"
#include "graduation/TabGraduation.h"

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QtTest>

#include <cmath>

namespace {
// Each sensor reads the reference plus its own offset: a reading under
// another sensor's serial shows another offset.
struct Sensor {
    QString key;
    QString text;   // as the calibrator lists it
    QString serial; // its number in the table
    double offset;
};

const Sensor kSensors[] = {
    {QStringLiteral("A"), QStringLiteral("28-280000000101"), QStringLiteral("43980465111297"), 0.125},
    {QStringLiteral("B"), QStringLiteral("28-280000000102"), QStringLiteral("43980465111298"), 0.375},
    {QStringLiteral("C"), QStringLiteral("28-280000000103"), QStringLiteral("43980465111299"), -0.25},
    {QStringLiteral("D"), QStringLiteral("28-280000000104"), QStringLiteral("43980465111300"), 0.625},
};
const double kReferences[] = {-20.0, 25.0, 70.0};

const Sensor &sensor(const QString &key)
{
    for (const Sensor &s : kSensors)
        if (s.key == key)
            return s;
    return kSensors[0];
}

const Sensor *bySerial(const QString &serial)
{
    for (const Sensor &s : kSensors)
        if (s.serial == serial)
            return &s;
    return nullptr;
}

// navu-sim's bus in one step, e.g. "ABC".
QString busCommand(const QString &keys)
{
    QStringList parts;
    for (const QChar k : keys) {
        const Sensor &s = sensor(QString(k));
        parts << QStringLiteral("%1:%2:0:0").arg(s.text).arg(s.offset, 0, 'g', 17);
    }
    return QStringLiteral("onewire ") + parts.join(QLatin1Char(';'));
}

bool close(double x, double y)
{
    return std::fabs(x - y) <= 1e-9;
}
} // namespace

class TestGradSensorChange : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void readingsStayWithTheirSensor_data();
    void readingsStayWithTheirSensor();
    void listReadAgainMidRun_data();
    void listReadAgainMidRun();
    void pointWithoutOwnReadings_data();
    void pointWithoutOwnReadings();
    void changeWithEveryPointTaken_data();
    void changeWithEveryPointTaken();
    void sensorOffTheBusKeepsItsPoints();
    void namesListedAfterTheReadingsMoved();

private:
    // Stops a running run and starts one on the calibrator's present sensors,
    // answering the question about the results with `answer`.
    bool restartRun(const QString &answer);
    // A new run, its results cleared, on sensors A, B and C; their serials in *serials.
    bool freshRun(QStringList *serials);
    // Sets the reference, waits for the current point to show it and every
    // row that is its own sensor's at it, then takes the point.
    bool takePoint(int point, const QStringList &ownRows);
    // The same through the "Принять" button, agreeing to measure a taken point
    // again; the boxes shown go to *asked.
    bool pressAccept(int point, const QStringList &ownRows, QStringList *asked);
    // Waits until the current point shows the reference and every own row its
    // own sensor's reading, and every other row "Нет связи".
    bool pointShows(int point, const QStringList &ownRows);
    // Every measured point of "tmp.ini" holds its own sensor's reading; the
    // measured points as "serial@point".
    QStringList storedPoints(QString *wrong);
    // Checks the trend graph's samples of each poll from now on, as the run's
    // rows colour the sensor pens: a row's pen draws its own sensor's deviation
    // from the same poll's reference, and nothing while another sensor sits at
    // its place. What is drawn otherwise goes to *wrong.
    QMetaObject::Connection watchGraph(const QStringList &ownRows, QString *wrong);

    // The reference at a point: its setup temperature, shifted by m_shift.
    double referenceAt(int point) const { return kReferences[point] + m_shift; }

    WindowRig m_rig;
    NavuSimProcess m_sim;
    double m_shift = 0;
};

void TestGradSensorChange::initTestCase()
{
    Timing::setScale(0.05);
    StartOptions::instance().onewiregrad = true;
    GraduationLayer::registerInMainWindow();
    QVERIFY(WindowRig::startSimulator(m_sim, {}));
    QVERIFY(m_sim.control(busCommand(QStringLiteral("ABC"))));
    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(kReferences[0])));
    m_rig.build();
    QVERIFY(ModelGrDisplay::instance() && ModelGrResults::instance());
    QVERIFY(m_rig.connectTcp(m_sim.port()));
    ModelGrConfig *config = ModelGrConfig::instance();
    config->pointsCount->setValue(3);
    for (int i = 0; i < 3; ++i)
        config->points[i]->setValue(kReferences[i]);
}

void TestGradSensorChange::cleanupTestCase()
{
    m_rig.destroyWindow();
    QVERIFY(m_sim.healthy());
}

bool TestGradSensorChange::restartRun(const QString &answer)
{
    auto *tab = m_rig.window->findChild<TabGraduation *>();
    if (!tab)
        return false;
    if (tab->button(1)) {
        tab->button(1)->click();
        if (!TestSupport::waitFor([tab] { return tab->button(0) != nullptr && tab->button(0)->isEnabled(); },
                                  30000))
            return false;
    }
    if (!TestSupport::waitFor([tab] { return tab->button(0) && tab->button(0)->isEnabled(); }, 30000))
        return false;
    const bool ask = !ModelGrResults::instance()->isEmpty();
    ModalAnswer answers;
    answers.answer({answer});
    TestSupport::QueuedSpy finished(ModbusHandler::instance(), &ModbusHandler::signalActionFinished);
    tab->button(0)->click();
    return finished.waitForFirst(int(ModbusHandler::actGraduationRead), 30000) &&
           TestSupport::waitFor([tab] { return tab->button(1) != nullptr; }, 30000) &&
           (!ask || TestSupport::waitFor([&] { return answers.seen().size() == 1; }, 30000));
}

bool TestGradSensorChange::freshRun(QStringList *serials)
{
    if (!m_sim.control(busCommand(QStringLiteral("ABC"))) || !restartRun(QStringLiteral("Очистить")) ||
        !TestSupport::waitFor([] { return ModelGrDisplay::instance()->rowCount() == 4; }, 30000))
        return false;
    serials->clear();
    for (const QChar k : QStringLiteral("ABC"))
        *serials << sensor(QString(k)).serial;
    return true;
}

bool TestGradSensorChange::pointShows(int point, const QStringList &ownRows)
{
    ModelGrDisplay *display = ModelGrDisplay::instance();
    const double ref = referenceAt(point);
    return TestSupport::waitFor(
        [&] {
            if (display->currentPoint() != point || display->row(0)->cells.at(point).live.value != ref)
                return false;
            for (int r = 1; r < display->rowCount(); ++r) {
                const GrDisplayRow *row = display->row(r);
                const GrReading &live = row->cells.at(point).live;
                if (!ownRows.contains(row->name)) {
                    if (display->index(r, point + 1).data().toString() != QStringLiteral("Нет связи"))
                        return false;
                    continue;
                }
                if (live.state != 0 || !close(live.value, ref + bySerial(row->name)->offset))
                    return false;
            }
            return true;
        },
        30000);
}

bool TestGradSensorChange::takePoint(int point, const QStringList &ownRows)
{
    ModelGrDisplay *display = ModelGrDisplay::instance();
    if (!m_sim.control(QStringLiteral("live 92 %1").arg(referenceAt(point))))
        return false;
    display->setCurrentPoint(point);
    return pointShows(point, ownRows) && display->acceptPoint();
}

bool TestGradSensorChange::pressAccept(int point, const QStringList &ownRows, QStringList *asked)
{
    ModelGrDisplay *display = ModelGrDisplay::instance();
    auto *tab = m_rig.window->findChild<TabGraduation *>();
    if (!tab || !tab->button(4) || !m_sim.control(QStringLiteral("live 92 %1").arg(referenceAt(point))))
        return false;
    if (display->currentPoint() != point)
        display->setCurrentPoint(point);
    if (!pointShows(point, ownRows))
        return false;
    ModalAnswer answers;
    answers.answer({QStringLiteral("Измерить заново")});
    const int before = m_rig.messages.size();
    tab->button(4)->click();
    for (const ModalAnswer::Seen &seen : answers.seen())
        asked->append(seen.text);
    // Whatever "Принять" says comes after its question.
    return TestSupport::waitFor([&] { return m_rig.messages.size() > before || display->isTaken(point); },
                                30000);
}

QStringList TestGradSensorChange::storedPoints(QString *wrong)
{
    QByteArray out;
    const bool read =
        TestSupport::runPython(R"(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.optionxform = str
c.read(sys.argv[1], encoding='utf-8')
for d in range(int(c['COMMON']['countD'])):
    g = c[str(d)]
    for p in range(int(c['COMMON']['countP'])):
        if g.get('P\\%d\\&prInit' % p) == '1':
            print(g['&prSerial'], p, repr(float(g['P\\%d\\&prDevice' % p]) -
                                           float(g['P\\%d\\&prEtalon' % p])))
)",
                               {Configurator::instance()->configFolder() + QStringLiteral("tmp.ini")}, &out);
    if (!read) {
        *wrong = QStringLiteral("tmp.ini not read");
        return {};
    }
    QStringList points;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(' '));
        const Sensor *s = f.size() == 3 ? bySerial(f[0]) : nullptr;
        if (!s || std::fabs(f[2].toDouble() - s->offset) > 1e-9)
            *wrong += line + QLatin1Char('\n');
        points << f.value(0) + QLatin1Char('@') + f.value(1);
    }
    points.sort();
    return points;
}

QMetaObject::Connection TestGradSensorChange::watchGraph(const QStringList &ownRows, QString *wrong)
{
    ModelChannels *channels = ModelChannels::instance();
    // Connected after the graph's own update: the samples of this poll are in.
    return connect(channels, &ModelChannels::signalDataUpdate, this, [channels, ownRows, wrong] {
        ModelGrDisplay *display = ModelGrDisplay::instance();
        GraphData *data = GraphHandler::instance()->widget()->graphData();
        const ChannelValue reference = channels->channelValue(2);
        for (int r = 1; r < display->rowCount(); ++r) {
            const GrDisplayRow *row = display->row(r);
            const GraphPen *pen = data->pen(row->channel);
            if (!pen || pen->yBuffer->count == 0)
                continue;
            const double y = double(pen->yBuffer->value(pen->yBuffer->count - 1));
            const ChannelValue v = channels->channelValue(row->channel);
            const bool own = ownRows.contains(row->name) && v.status == 0 && reference.status == 0;
            const double expected = own ? double(float(v.value - reference.value)) : std::nan("");
            if (std::isnan(y) != std::isnan(expected) || (own && y != expected))
                *wrong += QStringLiteral("%1: %2 drawn, %3 expected\n").arg(row->name).arg(y).arg(expected);
        }
    });
}

void TestGradSensorChange::readingsStayWithTheirSensor_data()
{
    QTest::addColumn<QString>("after"); // the bus after the change
    QTest::addColumn<QString>("own");   // rows still read from their own sensor
    QTest::addColumn<QString>("told");  // what the user is told
    QTest::newRow("first unplugged, the others move up") << "BC"
                                                         << ""
                                                         << "Сенсор 43980465111297 отключён";
    QTest::newRow("last unplugged") << "AB"
                                    << "AB"
                                    << "Сенсор 43980465111299 отключён";
    QTest::newRow("one added in front") << "DABC"
                                        << ""
                                        << "Сенсор 43980465111300 подключён";
    QTest::newRow("one added behind") << "ABCD"
                                      << "ABC"
                                      << "Сенсор 43980465111300 подключён";
    QTest::newRow("order changed") << "CAB"
                                   << ""
                                   << "Порядок сенсоров изменился";
    QTest::newRow("two swapped") << "ACB"
                                 << "A"
                                 << "Порядок сенсоров изменился";
}

void TestGradSensorChange::readingsStayWithTheirSensor()
{
    QFETCH(QString, after);
    QFETCH(QString, own);
    QFETCH(QString, told);
    ModelGrDisplay *display = ModelGrDisplay::instance();
    QStringList all;
    QVERIFY(freshRun(&all));
    for (int r = 1; r < 4; ++r)
        QCOMPARE(display->row(r)->name, all.at(r - 1));
    QVERIFY(takePoint(0, all));

    // The bus changes; the polls that follow are read.
    m_rig.messages.clear();
    QVERIFY(m_sim.control(busCommand(after)));
    TestSupport::QueuedSpy refreshes(ModelChannels::instance(), &ModelChannels::signalDataUpdate);
    QVERIFY(refreshes.wait(30000));
    QVERIFY(refreshes.wait(30000));
    QStringList ownRows;
    for (const QChar k : own)
        ownRows << sensor(QString(k)).serial;
    // The graph's pens across the change of the reference too.
    QString drawn;
    const QMetaObject::Connection watch = watchGraph(ownRows, &drawn);
    QCOMPARE(takePoint(1, ownRows), !ownRows.isEmpty());
    QVERIFY(refreshes.wait(30000));
    disconnect(watch);
    QVERIFY2(drawn.isEmpty(), qPrintable(drawn));

    // "tmp.ini": every point its own sensor's; point 1 only for the rows read
    // from their own sensor.
    QString wrong;
    QStringList expected;
    for (const QString &serial : qAsConst(all))
        expected << serial + QStringLiteral("@0");
    for (const QString &serial : qAsConst(ownRows))
        expected << serial + QStringLiteral("@1");
    expected.sort();
    const QStringList stored = storedPoints(&wrong);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(stored, expected);

    // The rows the change touched show no link; the user was told what changed.
    for (int r = 1; r < 4; ++r) {
        const GrDisplayRow *row = display->row(r);
        const QString text = display->index(r, 2).data().toString();
        if (ownRows.contains(row->name))
            QVERIFY2(!row->cells.at(1).fixed.state && text != QStringLiteral("Нет связи"), qPrintable(text));
        else
            QCOMPARE(display->data(display->index(r, display->currentPoint() + 1)).toString(),
                     QStringLiteral("Нет связи"));
    }
    QVERIFY(TestSupport::waitFor([&] { return !m_rig.messages.filter(told).isEmpty(); }, 30000));
    QCOMPARE(m_rig.messages.filter(told).size(), 1);

    // A new run on the changed bus goes on; what is fitted and stored is each
    // sensor's own.
    QVERIFY(restartRun(QStringLiteral("Оставить")));
    QTRY_COMPARE_WITH_TIMEOUT(display->rowCount(), after.size() + 1, 30000);
    QStringList now;
    for (const QChar k : after)
        now << sensor(QString(k)).serial;
    QVERIFY(takePoint(1, now));
    QVERIFY(takePoint(2, now));
    storedPoints(&wrong);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // An unplugged sensor has one point and is not fitted; the others are saved.
    ModelGrResults::instance()->computeAll();
    ModelGrResults::instance()->saveAll();
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QSqlDatabase::database().databaseName(),
                                            QStringLiteral("SELECT serial, coeffA FROM table_grad")});
    QVERIFY(shell.waitForFinished(30000));
    QStringList saved;
    for (const QString &line :
         QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('|'));
        const Sensor *s = bySerial(f.value(0));
        QVERIFY2(s && std::fabs(f.value(1).toDouble() - s->offset) <= 1e-7, qPrintable(line));
        saved << f.value(0);
    }
    for (const QString &serial : qAsConst(now))
        if (all.contains(serial))
            QVERIFY2(saved.contains(serial), qPrintable(serial));
}

// The calibrator's list is read again in the middle of a run (the measurement
// page's "Считать") while the bus differs from the run's, and the bus then
// comes back as the run has it: every row reads its own sensor again, and its
// point is stored under that sensor, not under the row the new list has at
// its place.
void TestGradSensorChange::listReadAgainMidRun_data()
{
    QTest::addColumn<QString>("between"); // the bus while the list is read
    QTest::newRow("first unplugged and plugged back") << "BC";
    QTest::newRow("last unplugged and plugged back") << "AB";
    QTest::newRow("two swapped and put back") << "BAC";
    QTest::newRow("one in front, then taken away") << "DABC";
}

void TestGradSensorChange::listReadAgainMidRun()
{
    QFETCH(QString, between);
    QStringList all;
    QVERIFY(freshRun(&all));
    QVERIFY(takePoint(0, all));

    QVERIFY(m_sim.control(busCommand(between)));
    TestSupport::QueuedSpy finished(ModbusHandler::instance(), &ModbusHandler::signalActionFinished);
    ModbusHandler::instance()->requestAction(ModbusHandler::actMeasureReadSettings);
    QVERIFY(finished.waitForFirst(int(ModbusHandler::actMeasureReadSettings), 30000));
    QVERIFY(m_sim.control(busCommand(QStringLiteral("ABC"))));
    TestSupport::QueuedSpy refreshes(ModelChannels::instance(), &ModelChannels::signalDataUpdate);
    QVERIFY(refreshes.wait(30000));
    QVERIFY(refreshes.wait(30000));
    QVERIFY(takePoint(1, all));

    QString wrong;
    const QStringList stored = storedPoints(&wrong);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QStringList expected;
    for (const QString &serial : qAsConst(all))
        expected << serial + QStringLiteral("@0") << serial + QStringLiteral("@1");
    expected.sort();
    QCOMPARE(stored, expected);
}

// "Принять" at a point where some or no row reads its own sensor (a sensor
// unplugged, the bus re-enumerated, the calibrator silent under a typed
// reference): only readings of their own sensors are taken; a point no
// sensor's reading entered is not taken at all, and the user is told why.
// A point taken before keeps, for the rows without a reading now, what they
// took then. "Принять" over the point once the bus is back behaves as over
// any point: over a taken one it asks first.
void TestGradSensorChange::pointWithoutOwnReadings_data()
{
    QTest::addColumn<QString>("after"); // the bus at point 1; "silent": the calibrator does not answer
    QTest::addColumn<QString>("own");   // rows read from their own sensor at point 1
    QTest::addColumn<bool>("before");   // point 1 was taken with every sensor first
    QTest::newRow("every row another sensor's") << "D"
                                                << "" << false;
    QTest::newRow("calibrator silent, reference typed") << "silent"
                                                        << "" << false;
    QTest::newRow("one row without its sensor") << "AB"
                                                << "AB" << false;
    QTest::newRow("taken before, every row another sensor's now") << "DCB"
                                                                  << "" << true;
    QTest::newRow("taken before, one row without its sensor now") << "BC"
                                                                  << "" << true;
    QTest::newRow("taken before, the first keeps its place") << "AC"
                                                             << "A" << true;
}

void TestGradSensorChange::pointWithoutOwnReadings()
{
    QFETCH(QString, after);
    QFETCH(QString, own);
    QFETCH(bool, before);
    ModelGrDisplay *display = ModelGrDisplay::instance();
    ModelGrConfig *config = ModelGrConfig::instance();
    const bool silent = after == QStringLiteral("silent");
    QStringList all;
    QVERIFY(freshRun(&all));
    QVERIFY(takePoint(0, all));
    if (before)
        QVERIFY(takePoint(1, all));
    QStringList ownRows;
    for (const QChar k : own)
        ownRows << sensor(QString(k)).serial;

    // Point 1 again, on the changed bus, at another reference; a typed
    // reference is the point's setup temperature.
    if (silent)
        config->etalonType->setValue(1);
    else
        m_shift = 1.5;
    auto restore = qScopeGuard([&] {
        m_shift = 0;
        config->etalonType->setValue(0);
        m_sim.control(QStringLiteral("clear"));
    });
    QString wrong;
    const QStringList stored = storedPoints(&wrong);
    QVERIFY(m_sim.control(silent ? QStringLiteral("silence -1") : busCommand(after)));
    TestSupport::QueuedSpy refreshes(ModelChannels::instance(), &ModelChannels::signalDataUpdate);
    QVERIFY(refreshes.wait(30000));
    QVERIFY(refreshes.wait(30000));
    if (silent) {
        display->setCurrentPoint(1);
        QVERIFY(display->setData(display->index(0, 2), QString::number(kReferences[1]), Qt::EditRole));
    }
    m_rig.messages.clear();
    QStringList asked;
    QVERIFY(pressAccept(1, ownRows, &asked));
    QCOMPARE(asked.size(), before ? 1 : 0);

    // Display and "tmp.ini" alike: the own rows took the point, the others
    // keep what they had.
    QCOMPARE(display->isTaken(1), before || !ownRows.isEmpty());
    for (int r = 1; r < 4; ++r) {
        const GrDisplayRow *row = display->row(r);
        const GrDisplayCell &c = row->cells.at(1);
        QCOMPARE(c.taken, before || ownRows.contains(row->name));
        if (c.taken) {
            QCOMPARE(c.fixed.state, uchar(0));
            const double ref = ownRows.contains(row->name) ? referenceAt(1) : kReferences[1];
            QVERIFY2(close(c.fixed.value, ref + bySerial(row->name)->offset), qPrintable(row->name));
        }
        // A taken cell shows its own deviation, one not taken nothing.
        const QString text = display->index(r, 2).data().toString();
        if (display->currentPoint() != 1)
            QCOMPARE(text, c.taken ? fixedNumberText(bySerial(row->name)->offset, 3) : QString());
    }
    QStringList expected = stored;
    for (const QString &serial : qAsConst(ownRows))
        if (!expected.contains(serial + QStringLiteral("@1")))
            expected << serial + QStringLiteral("@1");
    expected.sort();
    QCOMPARE(storedPoints(&wrong), expected);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    const QStringList refusal = m_rig.messages.filter(QStringLiteral("Точка не принята"));
    if (ownRows.isEmpty()) {
        QCOMPARE(refusal.size(), 1);
        QVERIFY2(refusal.first().contains(QStringLiteral("показаний сенсоров")), qPrintable(refusal.first()));
        for (const QString &serial : qAsConst(all))
            QVERIFY2(refusal.first().contains(serial), qPrintable(refusal.first()));
    } else {
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal.join(QLatin1Char('\n'))));
    }

    // The bus back: "Принять" over point 1 asks when it was taken (not again
    // when the user agreed and nothing was taken), then takes every row's own
    // reading.
    restore.dismiss();
    m_shift = 0;
    config->etalonType->setValue(0);
    QVERIFY(m_sim.control(QStringLiteral("clear")));
    QVERIFY(m_sim.control(busCommand(QStringLiteral("ABC"))));
    QVERIFY(refreshes.wait(30000));
    QVERIFY(refreshes.wait(30000));
    asked.clear();
    QVERIFY(pressAccept(1, all, &asked));
    QCOMPARE(asked.size(), ownRows.isEmpty() ? 0 : 1);
    for (int r = 1; r < 4; ++r)
        QVERIFY(display->row(r)->cells.at(1).taken);
    expected.clear();
    for (const QString &serial : qAsConst(all))
        expected << serial + QStringLiteral("@0") << serial + QStringLiteral("@1");
    expected.sort();
    QCOMPARE(storedPoints(&wrong), expected);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// Every point taken: the run has no current point. The bus changes: the user
// is told at once; a point made current again to measure it anew shows the
// moved rows "Нет связи" at once, and "Принять" there takes nothing of
// another sensor.
void TestGradSensorChange::changeWithEveryPointTaken_data()
{
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("told");
    QTest::newRow("first unplugged") << "BC"
                                     << ""
                                     << "Сенсор 43980465111297 отключён";
    QTest::newRow("two swapped") << "ACB"
                                 << "A"
                                 << "Порядок сенсоров изменился";
    QTest::newRow("one added behind") << "ABCD"
                                      << "ABC"
                                      << "Сенсор 43980465111300 подключён";
}

void TestGradSensorChange::changeWithEveryPointTaken()
{
    QFETCH(QString, after);
    QFETCH(QString, own);
    QFETCH(QString, told);
    ModelGrDisplay *display = ModelGrDisplay::instance();
    QStringList all;
    QVERIFY(freshRun(&all));
    for (int p = 0; p < 3; ++p)
        QVERIFY(takePoint(p, all));
    QCOMPARE(display->currentPoint(), -1);

    m_rig.messages.clear();
    QVERIFY(m_sim.control(busCommand(after)));
    QVERIFY(TestSupport::waitFor([&] { return !m_rig.messages.filter(told).isEmpty(); }, 30000));
    TestSupport::QueuedSpy refreshes(ModelChannels::instance(), &ModelChannels::signalDataUpdate);
    QVERIFY(refreshes.wait(30000));
    QCOMPARE(m_rig.messages.filter(told).size(), 1);

    // The user picks point 1 to measure it again: the moved rows show no link
    // before any further poll.
    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(kReferences[1])));
    QVERIFY(refreshes.wait(30000));
    display->retakePoint(1);
    QStringList ownRows;
    for (const QChar k : own)
        ownRows << sensor(QString(k)).serial;
    for (int r = 1; r < 4; ++r) {
        const GrDisplayRow *row = display->row(r);
        if (!ownRows.contains(row->name))
            QCOMPARE(display->index(r, 2).data().toString(), QStringLiteral("Нет связи"));
    }
    QVERIFY(pointShows(1, ownRows));
    QCOMPARE(display->acceptPoint(), !ownRows.isEmpty());
    QString wrong;
    QStringList expected;
    for (const QString &serial : qAsConst(all))
        for (int p = 0; p < 3; ++p)
            expected << serial + QStringLiteral("@%1").arg(p);
    expected.sort();
    QCOMPARE(storedPoints(&wrong), expected);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    for (int r = 1; r < 4; ++r)
        QVERIFY(close(display->row(r)->cells.at(1).fixed.value,
                      kReferences[1] + bySerial(display->row(r)->name)->offset));
}

// A sensor leaves the bus after two points; the third is taken without it.
// Its two points stay in the results and in "tmp.ini", shown as not connected,
// named as a fit on fewer points than planned, and kept across "Стоп"/"Старт".
void TestGradSensorChange::sensorOffTheBusKeepsItsPoints()
{
    ModelGrResults *results = ModelGrResults::instance();
    QStringList all;
    QVERIFY(freshRun(&all));
    QVERIFY(takePoint(0, all));
    QVERIFY(takePoint(1, all));
    QVERIFY(m_sim.control(busCommand(QStringLiteral("AB"))));
    TestSupport::QueuedSpy refreshes(ModelChannels::instance(), &ModelChannels::signalDataUpdate);
    QVERIFY(refreshes.wait(30000));
    QVERIFY(refreshes.wait(30000));
    const QStringList on{sensor(QStringLiteral("A")).serial, sensor(QStringLiteral("B")).serial};
    const QString away = sensor(QStringLiteral("C")).serial;
    QVERIFY(takePoint(2, on));

    auto keptWhole = [&](const QString &when) {
        int row = -1;
        for (int r = 0; r < results->rows().size(); ++r)
            if (results->rows().at(r).serial == away)
                row = r;
        if (row < 0)
            return when + QStringLiteral(": no row");
        const GrResultRow &r = results->rows().at(row);
        if (r.points.size() != 3 || !r.points[0].measured || !r.points[1].measured || r.points[2].measured)
            return when + QStringLiteral(": points not kept");
        if (results->index(row, 0).data().toString() != away + QStringLiteral(" (не подключен)"))
            return when + QStringLiteral(": shown as ") + results->index(row, 0).data().toString();
        QString wrong;
        QStringList expected;
        for (const QString &serial : qAsConst(on))
            for (int p = 0; p < 3; ++p)
                expected << serial + QStringLiteral("@%1").arg(p);
        expected << away + QStringLiteral("@0") << away + QStringLiteral("@1");
        expected.sort();
        const QStringList stored = storedPoints(&wrong);
        if (!wrong.isEmpty() || stored != expected)
            return when + QStringLiteral(": tmp.ini holds ") + stored.join(' ') + wrong;
        return QString();
    };
    QString fault = keptWhole(QStringLiteral("accepted"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    m_rig.messages.clear();
    results->computeAll();
    QCOMPARE(m_rig.messages.size(), 1);
    QVERIFY2(m_rig.messages[0].endsWith(QStringLiteral("Коэффициенты вычислены не по всем точкам:\n") + away +
                                        QStringLiteral(" — 2 из 3 точек: прямая через две точки (C = 0)")),
             qPrintable(m_rig.messages[0]));

    QVERIFY(restartRun(QStringLiteral("Оставить")));
    QTRY_COMPARE_WITH_TIMEOUT(ModelGrDisplay::instance()->rowCount(), 3, 30000);
    QVERIFY(refreshes.wait(30000));
    fault = keptWhole(QStringLiteral("started again"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// The first two sensors' readings change places while the calibrator still
// lists them as before, and a point is taken then; when the list follows, the
// change told names that point as one that may hold a neighbour's reading.
void TestGradSensorChange::namesListedAfterTheReadingsMoved()
{
    ModelGrDisplay *display = ModelGrDisplay::instance();
    QStringList all;
    QVERIFY(freshRun(&all));
    QVERIFY(takePoint(0, all));
    const Sensor &a = sensor(QStringLiteral("A"));
    const Sensor &b = sensor(QStringLiteral("B"));
    QVERIFY(m_sim.control(QStringLiteral("sensor 0 %1 0 0").arg(b.offset, 0, 'g', 17)));
    QVERIFY(m_sim.control(QStringLiteral("sensor 1 %1 0 0").arg(a.offset, 0, 'g', 17)));
    QVERIFY(m_sim.control(QStringLiteral("live 92 %1").arg(referenceAt(1))));
    display->setCurrentPoint(1);
    QVERIFY(TestSupport::waitFor(
        [&] {
            const GrReading &first = display->row(1)->cells.at(1).live;
            return display->row(0)->cells.at(1).live.value == referenceAt(1) && first.state == 0 &&
                   close(first.value, referenceAt(1) + b.offset);
        },
        30000));
    // The table follows the polls only when told here, so that no pass comes between
    // the point and the new list.
    display->setActive(false);
    const auto active = qScopeGuard([display] { display->setActive(true); });
    QVERIFY(display->acceptPoint());
    m_rig.messages.clear();
    QVERIFY(m_sim.control(
        QStringLiteral("names1 %1;%2;%3").arg(b.text, a.text, sensor(QStringLiteral("C")).text)));
    QVERIFY(TestSupport::waitFor(
        [&] {
            const ExternalSensorPass pass = ModelChannels::instance()->externalPass();
            return pass.identified && !pass.names.isEmpty() &&
                   ModelGrDisplay::sensorNumber(pass.names.first()) == b.serial;
        },
        30000));
    display->onDataUpdate();
    QVERIFY(TestSupport::waitFor(
        [&] { return !m_rig.messages.filter(QStringLiteral("Порядок сенсоров изменился")).isEmpty(); },
        30000));
    const QString told = m_rig.messages.filter(QStringLiteral("Порядок сенсоров изменился")).first();
    QVERIFY2(told.endsWith(QStringLiteral("Точки 2 приняты по опросу перед этим изменением и могут содержать "
                                          "показания соседних сенсоров; измерьте их заново.")),
             qPrintable(told));

    // A change seen with no point taken since the pass before it names none.
    display->setActive(true);
    m_rig.messages.clear();
    QVERIFY(m_sim.control(busCommand(QStringLiteral("ACB"))));
    QVERIFY(TestSupport::waitFor(
        [&] { return !m_rig.messages.filter(QStringLiteral("Порядок сенсоров изменился")).isEmpty(); },
        30000));
    for (const QString &message : qAsConst(m_rig.messages))
        QVERIFY2(!message.contains(QStringLiteral("приняты по опросу")), qPrintable(message));
}

QTEST_MAIN(TestGradSensorChange)
#include "tst_grad_sensorchange.moc"

// The results of a graduation run: their shape, "tmp.ini" across a restart and
// the records they are saved as.
#include "GradHome.h"
#include "calibration/GradDatabase.h"
#include "framework/Configurator.h"
#include "framework/UserMessage.h"
#include "graduation/ModelDatabaseList.h"
#include "graduation/ModelGrResults.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <sys/stat.h>

// Many tests share the one results model, m_model; others build a fresh one that plays the
// restarted program. Which model loadTmp() fills is decided by the Configurator hook, so a test
// that hooks its own model has to hand the hook back to m_model. init() empties the messages and
// removes "tmp.ini" before each test, but the rows of m_model and the records in table_grad live
// on. Tests therefore clear the model or use serials of their own, and count only these.
class TestGradResults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void layoutKeepsTheSensorsPoints();
    void layoutOfTheSameSensorsChangesNothing();
    void sensorsNotConnectedKeepTheirResults();
    void fullTableRefusesNewSensors();
    void pointOutsideChangesNothing();
    void pointGoesToItsSensorsRow();
    void twoPointResultSurvivesRestart();
    void fitIsInTheFileWhenTold();
    void storedCountsOutsideAreRefused_data();
    void storedCountsOutsideAreRefused();
    void storedNumbersThatAreNoValue();
    void refusedFileIsKeptBeforeItIsWritten_data();
    void refusedFileIsKeptBeforeItIsWritten();
    void windowsLineEndsAreRead();
    void emptyRowsAreNoFailedFits();
    void withoutFileTheTableStays();
    void writtenFilesAreAccepted_data();
    void writtenFilesAreAccepted();
    void emptyTableHasNothingToComputeOrSave();
    void handEditedFilesLoadWholeOrAreRefused_data();
    void handEditedFilesLoadWholeOrAreRefused();
    void pipeInItsPlaceIsRefused();
    void repeatedSerialIsNotSaved_data();
    void repeatedSerialIsNotSaved();
    void saveAllStoresGoodRowsAndNamesTheOthers();
    void repeatedSaveStoresEachRecordOnce();
    void recordIsTheFitOfItsOwnPoints();
    void thinFitIsNamed_data();
    void thinFitIsNamed();
    void displayTexts();

private:
    // Loads "tmp.ini" into a fresh results model as a restarted program does.
    void loadInto(ModelGrResults *model);
    // The folder text is expected to end with a separator; the file name is appended directly.
    QString tmpPath() const { return Configurator::instance()->configFolder() + QStringLiteral("tmp.ini"); }
    // Writes the bytes untranslated (no text mode), so line ends and byte order marks reach the
    // file as given. An existing file is replaced. The file is closed when the function returns,
    // so a load may follow at once.
    bool writeTmpFile(const QByteArray &bytes) const
    {
        QFile f(tmpPath());
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // The copies kept of refused files, oldest name first.
    QStringList refusedCopies() const
    {
        // Gives bare file names; callers put the config folder in front of them.
        return QDir(Configurator::instance()->configFolder())
            .entryList({QStringLiteral("tmp-refused-*.ini")}, QDir::Files, QDir::Name);
    }

    // Constructed before initTestCase() runs and destroyed after the last test.
    GradHome m_home;
    // The texts shown to the user since init(), in order. The handler set in initTestCase()
    // collects them, so no message waits for a click.
    QStringList m_messages;
    // Borrowed from ModelGrResults::instance(). It outlives the single tests, and so do its rows.
    ModelGrResults *m_model = nullptr;
};

void TestGradResults::initTestCase()
{
    // Set before the singletons are created, so that a message from their creation is collected
    // too.
    UserMessage::setHandler([this](const QString &text) { m_messages << text; });
    Configurator::create(this);
    ModelDatabaseList::create(this);
    ModelGrResults::create(this);
    m_model = ModelGrResults::instance();
    // The model hooked between tests. loadInto() and the scope guards return to this state.
    Configurator::instance()->setHook(Configurator::TmpGraduationResults, m_model);
}

void TestGradResults::init()
{
    m_messages.clear();
    // The result is not checked: there is often no file to remove.
    QFile::remove(tmpPath());
}

// Hooks the given model just for the load. The model is often a local of the test, so the hook
// must not keep pointing at it after the test has returned.
void TestGradResults::loadInto(ModelGrResults *model)
{
    Configurator *conf = Configurator::instance();
    conf->setHook(Configurator::TmpGraduationResults, model);
    conf->loadTmp();
    conf->setHook(Configurator::TmpGraduationResults, m_model);
}

void TestGradResults::layoutKeepsTheSensorsPoints()
{
    // setLayout() takes the number of points and then the serials by row. setPoint() takes point,
    // row, serial, reference and sensor reading, in this order: sensor 11 reads 20.5 at a
    // reference of 20.
    m_model->setLayout(3, {"11", "22"});
    m_model->setPoint(0, 0, "11", 20.0, 20.5);
    m_model->setPoint(1, 1, "22", 40.0, 40.25);
    QSignalSpy save(m_model, &ModelGrResults::signalSaveEnable);
    m_model->setLayout(4, {"33", "22", "11"});
    // A new layout switches saving off, and says so once.
    QCOMPARE(save.count(), 1);
    QCOMPARE(save.first().first().toBool(), false);
    QCOMPARE(m_model->rowCount(), 3);
    // Four fixed columns (serial and three coefficients) and one for each of the four points.
    QCOMPARE(m_model->columnCount(), 8);
    const QVector<GrResultRow> &rows = m_model->rows();
    QVERIFY(!rows[0].points[0].measured);
    QVERIFY(rows[1].points[1].measured);
    // Points move with their serial: 22 stays in row 1, 11 goes from row 0 to row 2, and 33 starts
    // without points. The kept rows grow to the new number of points.
    QCOMPARE(rows[1].points[1].sensor, 40.25);
    QVERIFY(rows[2].points[0].measured);
    QCOMPARE(rows[2].points[0].reference, 20.0);
    QCOMPARE(rows[2].points.size(), 4);
    QCOMPARE(rows[2].serial, QStringLiteral("11"));
}

// The same sensors in the same order: nothing changes. Other sensors of the
// same number never take over a sensor's points.
void TestGradResults::layoutOfTheSameSensorsChangesNothing()
{
    // Without this, rows measured in the test before would be kept behind the new ones and change
    // the counts.
    m_model->clear();
    m_model->setLayout(2, {"1", "2"});
    m_model->setPoint(0, 0, "1", 1.0, 1.5);
    QSignalSpy reset(m_model, &QAbstractItemModel::modelReset);
    m_model->setLayout(2, {"1", "2"});
    QCOMPARE(reset.count(), 0);
    m_model->setLayout(2, {"7", "8"});
    // 7 and 8 come first, then 1 with its measured point. 2 had no point, so nothing of it is
    // worth keeping and its row is dropped.
    QCOMPARE(m_model->rows().size(), 3);
    QCOMPARE(m_model->rows()[0].serial, QStringLiteral("7"));
    QVERIFY(!m_model->rows()[0].points[0].measured);
    QCOMPARE(m_model->rows()[2].serial, QStringLiteral("1"));
    QCOMPARE(m_model->rows()[2].points[0].sensor, 1.5);
}

// A sensor unplugged between runs keeps its row, points and coefficients, and
// so do the others; its row says it is not connected, and "tmp.ini" keeps it.
// A measured point beyond the new point count stays too.
void TestGradResults::sensorsNotConnectedKeepTheirResults()
{
    m_model->clear();
    const QStringList serials{"301", "302", "303"};
    m_model->setLayout(3, serials);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            // References -20, 25 and 70. The deviation is a straight line with its own offset for
            // each sensor, so mixed up rows would show in the coefficients.
            const double t = -20.0 + 45.0 * k;
            m_model->setPoint(k, r, serials[r], t, t + 0.1 * (r + 1) + 0.002 * t);
        }
    m_model->computeAll();
    // A copy, because rows() gives a reference to the model's own rows, which the next layout
    // rearranges.
    const QVector<GrResultRow> before = m_model->rows();
    QVERIFY(!before[2].fitFailed);

    m_model->setLayout(2, {"302", "301"});
    const QVector<GrResultRow> &rows = m_model->rows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(m_model->rowCount(), 3);
    // Two points are asked for, but the third is already measured, so the table stays at three.
    QCOMPARE(m_model->pointCount(), 3);
    // Maps each new row to its old one: 302 was in row 1, 301 in row 0, and 303, now not
    // connected, stays in row 2.
    const int order[] = {1, 0, 2};
    for (int r = 0; r < 3; ++r) {
        const GrResultRow &was = before[order[r]];
        QCOMPARE(rows[r].serial, was.serial);
        QCOMPARE(rows[r].coeffA, was.coeffA);
        QCOMPARE(rows[r].coeffB, was.coeffB);
        QCOMPARE(rows[r].coeffC, was.coeffC);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(rows[r].points[k].sensor, was.points[k].sensor);
    }
    QVERIFY(m_model->isConnected(0));
    QVERIFY(!m_model->isConnected(2));
    QCOMPARE(m_model->index(2, 0).data().toString(), QStringLiteral("303 (не подключен)"));
    // The note about the connection is for display only; EditRole still gives the bare serial.
    QCOMPARE(m_model->index(2, 0).data(Qt::EditRole).toString(), QStringLiteral("303"));
    QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("302"));

    // The next point taken writes all three rows.
    m_model->setPoint(0, 0, "302", -20.0, -19.8);
    QVERIFY(m_model->writeTmp());
    QByteArray stored;
    // Python's configparser reads the file apart from the program's own reader. It folds keys to
    // lower case unless optionxform is replaced, so with str the spelling of the keys is checked
    // as well. Interpolation is off so that a percent sign would have no meaning.
    QVERIFY(TestSupport::runPython(R"(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.optionxform = str
c.read(sys.argv[1], encoding='utf-8')
print(c['COMMON']['countD'], ','.join(c[str(i)]['&prSerial'] for i in range(3)), repr(float(c['2']['&prCoeffA'])), end='')
)",
                                   {tmpPath()}, &stored));
    const QStringList fields = QString::fromUtf8(stored).split(QLatin1Char(' '));
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[0], QStringLiteral("3"));
    QCOMPARE(fields[1], QStringLiteral("302,301,303"));
    // 303 got no new point, so the file must still hold the coefficients it had before it was
    // unplugged.
    QCOMPARE(fields[2].toDouble(), before[2].coeffA);
}

// Rows of sensors not connected are kept while the table has room; a new
// set of sensors that would leave no room is refused, naming them.
void TestGradResults::fullTableRefusesNewSensors()
{
    m_model->clear();
    m_model->setLayout(2, {"1", "2"});
    m_model->setPoint(0, 0, "1", 10.0, 10.5);
    m_model->setPoint(1, 1, "2", 20.0, 20.5);
    // Nine serials at first. Together with the measured rows 1 and 2 they make eleven, one more
    // than the table takes, so the layout is refused, the two in the way are named and the table
    // stays as it was.
    QStringList ten;
    for (int i = 0; i < 9; ++i)
        ten << QString::number(100 + i);
    QStringList detached;
    QVERIFY(!m_model->setLayout(2, ten, &detached));
    QCOMPARE(detached, (QStringList{"1", "2"}));
    QCOMPARE(m_model->rows().size(), 2);
    // Eight new rows and two kept ones fill the ten exactly. The kept rows follow in their old
    // order, so 2 is the last.
    ten.removeLast();
    QVERIFY(m_model->setLayout(2, ten));
    QCOMPARE(m_model->rows().size(), 10);
    QCOMPARE(m_model->rows()[9].serial, QStringLiteral("2"));
    m_model->clear();
}

// A point handed with the row where its sensor was expected lands in its
// sensor's own row; a row of another sensor is never renamed to take it.
void TestGradResults::pointGoesToItsSensorsRow()
{
    m_model->clear();
    m_model->setLayout(2, {"11", "22"});
    // The row is only a hint. 22 is found in row 1 and gets the point there; 33 has no row at all,
    // so its point is turned down.
    QVERIFY(m_model->setPoint(0, 0, "22", 20.0, 20.5));
    QVERIFY(!m_model->setPoint(1, 1, "33", 40.0, 40.25));
    QCOMPARE(m_model->rows()[0].serial, QStringLiteral("11"));
    QVERIFY(!m_model->rows()[0].points[0].measured);
    QCOMPARE(m_model->rows()[1].serial, QStringLiteral("22"));
    QVERIFY(m_model->rows()[1].points[0].measured);
    QCOMPARE(m_model->rows()[1].points[0].sensor, 20.5);
    QVERIFY(!m_model->rows()[1].points[1].measured);
    m_model->clear();
}

void TestGradResults::pointOutsideChangesNothing()
{
    m_model->clear();
    m_model->setLayout(2, {"77"});
    // With two points and one row, point 2, row 1 and point -1 are each just outside. The serial 9
    // is used nowhere else, so a row renamed by mistake would show it.
    m_model->setPoint(2, 0, "9", 1.0, 2.0);
    m_model->setPoint(0, 1, "9", 1.0, 2.0);
    m_model->setPoint(-1, 0, "9", 1.0, 2.0);
    QCOMPARE(m_model->rows()[0].serial, QStringLiteral("77"));
    QVERIFY(!m_model->rows()[0].points[0].measured);
    QVERIFY(!m_model->rows()[0].points[1].measured);
}

// A run of two points is a whole graduation: it comes back unchanged.
void TestGradResults::twoPointResultSurvivesRestart()
{
    m_model->setLayout(2, {"101", "102"});
    m_model->setPoint(0, 0, "101", -35.0, -34.5);
    m_model->setPoint(1, 0, "101", 75.0, 75.8);
    m_model->setPoint(0, 1, "102", -35.0, -35.25);
    m_model->setPoint(1, 1, "102", 75.0, 74.9);
    // One row is unticked, because ticked is the usual state and would not show whether the mark
    // is stored at all.
    m_model->setData(m_model->index(1, 0), int(Qt::Unchecked), Qt::CheckStateRole);
    // computeAll() fits the points and also writes "tmp.ini"; no writeTmp() is called in this
    // test.
    m_model->computeAll();
    QCOMPARE(m_messages, QStringList{"Вычисление коэффициентов завершено"});
    QVERIFY(QFile::exists(tmpPath()));

    QByteArray counts;
    QVERIFY(TestSupport::runPython(R"(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1], encoding='utf-8')
print(c['COMMON']['countD'], c['COMMON']['countP'], end='')
)",
                                   {tmpPath()}, &counts));
    QCOMPARE(counts, QByteArray("2 2"));

    ModelGrResults restarted;
    loadInto(&restarted);
    QCOMPARE(restarted.rowCount(), 2);
    QCOMPARE(restarted.pointCount(), 2);
    for (int r = 0; r < 2; ++r) {
        const GrResultRow &a = m_model->rows()[r];
        const GrResultRow &b = restarted.rows()[r];
        QCOMPARE(b.serial, a.serial);
        QCOMPARE(b.coeffA, a.coeffA);
        QCOMPARE(b.coeffB, a.coeffB);
        QCOMPARE(b.coeffC, a.coeffC);
        QCOMPARE(b.ticked, a.ticked);
        QCOMPARE(b.fitFailed, a.fitFailed);
        for (int k = 0; k < 2; ++k) {
            QCOMPARE(b.points[k].measured, true);
            QCOMPARE(b.points[k].sensor, a.points[k].sensor);
            QCOMPARE(b.points[k].reference, a.points[k].reference);
        }
    }
    // Checked by itself as well: the loop would also pass if both models had lost the mark.
    QVERIFY(!restarted.rows()[1].ticked);
}

// "Вычисление коэффициентов завершено" waits for the user; a program ended
// while it is shown still has the fit at its next start.
void TestGradResults::fitIsInTheFileWhenTold()
{
    m_model->setLayout(2, {"111"});
    m_model->setPoint(0, 0, "111", -20.0, -19.5);
    m_model->setPoint(1, 0, "111", 40.0, 40.25);
    // Puts a file without the fit in place first. The coefficients found later must then come from
    // a write made before the message is shown.
    QVERIFY(m_model->writeTmp());
    QByteArray held;
    // The handler runs while the message is on show, so what it reads is what a program ended at
    // that moment would leave behind. Only the first text read is kept.
    UserMessage::setHandler([&](const QString &text) {
        m_messages << text;
        QFile f(tmpPath());
        if (held.isEmpty() && f.open(QIODevice::ReadOnly))
            held = f.readAll();
    });
    // The handler above refers to the local held, so the usual one must be back before this test
    // returns, also when a check fails.
    const auto restore =
        qScopeGuard([this] { UserMessage::setHandler([this](const QString &text) { m_messages << text; }); });
    m_model->computeAll();
    QCOMPARE(m_messages, QStringList{"Вычисление коэффициентов завершено"});
    QByteArray coefficients;
    QVERIFY(TestSupport::runPython(R"(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1], encoding='utf-8')
print(c['0']['&prCoeffA'], c['0']['&prCoeffB'], end='')
)",
                                   {tmpPath()}, &coefficients));
    QVERIFY(!held.isEmpty());
    // The coefficients in the finished file must stand in the text read during the message, digit
    // for digit.
    QVERIFY2(held.contains("&prCoeffA=" + coefficients.split(' ').at(0) + "\n") &&
                 held.contains("&prCoeffB=" + coefficients.split(' ').at(1) + "\n"),
             held.constData());
    // A fit of all zeros would not show that anything was computed. The deviation falls from 0.5
    // to 0.25, so the slope is not zero.
    QVERIFY(m_model->rows().at(0).coeffB != 0.0);
}

// Counts out of range or not numbers are refused like missing ones: nothing
// of the file is taken, and the file stays as it was.
void TestGradResults::storedCountsOutsideAreRefused_data()
{
    QTest::addColumn<QString>("counts");
    // The table takes at most ten sensors, and a fit needs at least two points, so both ends of
    // the ranges are tried, then text that is no whole number.
    QTest::newRow("too many rows") << QStringLiteral("countD=12\ncountP=3");
    QTest::newRow("too many points") << QStringLiteral("countD=2\ncountP=60");
    QTest::newRow("no row") << QStringLiteral("countD=0\ncountP=3");
    QTest::newRow("negative rows") << QStringLiteral("countD=-5\ncountP=3");
    QTest::newRow("one point") << QStringLiteral("countD=2\ncountP=1");
    QTest::newRow("points not a number") << QStringLiteral("countD=2\ncountP=abc");
    QTest::newRow("rows with a fraction") << QStringLiteral("countD=1.5\ncountP=3");
    QTest::newRow("rows empty") << QStringLiteral("countD=\ncountP=3");
}

void TestGradResults::storedCountsOutsideAreRefused()
{
    QFETCH(QString, counts);
    // The file holds a sensor with a coefficient, so there is something that could be taken by
    // mistake in spite of the counts.
    const QByteArray text =
        QStringLiteral("[COMMON]\n%1\n\n[0]\n&prSerial=401\n&prCoeffA=0.5\n\n").arg(counts).toUtf8();
    QFile f(tmpPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    ModelGrResults restarted;
    loadInto(&restarted);
    // The table stays as it started: no row, no point column.
    QCOMPARE(restarted.rowCount(), 0);
    // The four fixed columns only: not even the point count of the file was taken over.
    QCOMPARE(restarted.columnCount(), 4);
    QVERIFY(restarted.rows().isEmpty());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared byte for byte: a refused load must not write the file.
    QCOMPARE(f.readAll(), text);
}

// Coefficients of "tmp.ini" in the store's own text of a value that is no
// number are no value (a fit gives them again); such a row is not saved, and
// the message says why. Other text is refused with the file.
void TestGradResults::storedNumbersThatAreNoValue()
{
    const QStringList coefficients{"inf", "nan", "-inf"};
    // One row for each coefficient text that is no number, and a good one after them as the
    // control: serials 501 to 504.
    const int rows = coefficients.size() + 1;
    QString text = QStringLiteral("[COMMON]\ncountD=%1\ncountP=2\n\n").arg(rows);
    for (int i = 0; i < rows; ++i) {
        const QString a = i < coefficients.size() ? coefficients.at(i) : QStringLiteral("0.5");
        text += QStringLiteral("[%1]\n&prSerial=%2\n&prCoeffA=%3\n&prCoeffB=0.001\n&prCoeffC=0\n"
                               "&prCheck=1\n&prCoeffError=0\n")
                    .arg(i)
                    .arg(501 + i)
                    .arg(a);
        // The last row's coefficients are the line through its points.
        const bool fitted = i == coefficients.size();
        // With A = 0.5 and B = 0.001 the deviation at a reading of 20.5 is 0.5205, which gives the
        // reference 19.9795; at 40.75 it is 0.54075, which gives 40.20925. The row can therefore
        // be saved without a new fit. The other rows have plain references, as their coefficients
        // are no value anyway.
        text += QStringLiteral("P\\0\\&prInit=1\nP\\0\\&prDevice=20.5\nP\\0\\&prEtalon=%1\n")
                    .arg(fitted ? "19.9795" : "20");
        text += QStringLiteral("P\\1\\&prInit=1\nP\\1\\&prDevice=40.75\nP\\1\\&prEtalon=%1\n\n")
                    .arg(fitted ? "40.20925" : "40");
    }
    QFile f(tmpPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    ModelGrResults restarted;
    loadInto(&restarted);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(restarted.rowCount(), rows);
    for (int i = 0; i < coefficients.size(); ++i) {
        QVERIFY2(std::isnan(restarted.rows()[i].coeffA), qPrintable(coefficients.at(i)));
        // Only the damaged coefficient is lost; its neighbour in the same row is still read.
        QCOMPARE(restarted.rows()[i].coeffB, 0.001);
    }
    QCOMPARE(restarted.rows()[rows - 1].coeffA, 0.5);
    QVERIFY(restarted.rows()[rows - 1].points[0].measured);
    QCOMPARE(restarted.rows()[rows - 1].points[1].sensor, 40.75);
    // Shown as no value, never as "nan".
    for (int i = 0; i < coefficients.size(); ++i) {
        QCOMPARE(restarted.index(i, 1).data().toString(), QStringLiteral("-"));
        QVERIFY2(restarted.index(i, 4).data().toString().endsWith(QStringLiteral("   (-)")),
                 qPrintable(restarted.index(i, 4).data().toString()));
    }
    QCOMPARE(restarted.index(rows - 1, 1).data().toDouble(), 0.5);

    m_messages.clear();
    // No computeAll() before this, so the rows are judged by the coefficients from the file.
    restarted.saveAll();
    QCOMPARE(m_messages.size(), 1);
    for (int i = 0; i < coefficients.size(); ++i)
        QVERIFY2(m_messages[0].contains(
                     QStringLiteral("%1 — коэффициенты не вычислены по нынешним точкам").arg(501 + i)),
                 qPrintable(m_messages[0]));
    // The good row is stored although three others were turned down: 501 + 4 - 1 = 504.
    QCOMPARE(
        GradHome::sqlite(QStringLiteral("SELECT serial FROM table_grad WHERE serial BETWEEN 501 AND 510")),
        QString::number(501 + rows - 1));
}

// A file whose counts are refused keeps its results: before the first write
// after it a copy of it is made, and the user is told where; a file that was
// loaded is written over as always.
void TestGradResults::refusedFileIsKeptBeforeItIsWritten_data()
{
    QTest::addColumn<QString>("common");
    QTest::addColumn<QString>("rowTail"); // more lines of row 0
    // Chooses whether "Вычислить" or "Сохранить" makes the first write after the load; both have
    // to keep the copy.
    QTest::addColumn<bool>("byCompute");
    QTest::addColumn<bool>("refused");
    QTest::newRow("negative rows, compute")
        << QStringLiteral("[COMMON]\ncountD=-5\ncountP=2\n\n") << QString() << true << true;
    QTest::newRow("points not a number, save")
        << QStringLiteral("[COMMON]\ncountD=1\ncountP=abc\n\n") << QString() << false << true;
    QTest::newRow("no counts, compute") << QString() << QString() << true << true;
    // The control: a file whose counts match its contents. It is loaded, and the later write must
    // make no copy.
    QTest::newRow("counts within range, save")
        << QStringLiteral("[COMMON]\ncountD=1\ncountP=2\n\n")
        << QStringLiteral("P\\1\\&prInit=0\nP\\1\\&prDevice=0\nP\\1\\&prEtalon=0\n") << false << false;
    // Counts within range that cover less than the file holds.
    QTest::newRow("more rows than counted, save")
        << QStringLiteral("[COMMON]\ncountD=1\ncountP=2\n\n[2]\n&prSerial=403\n\n[1]\n&prSerial=404\n\n")
        << QString() << false << true;
    // Points 2 and 3 are taken, but countP=2 covers points 0 and 1 only. Reading by the counts
    // would lose two measurements without a word.
    QTest::newRow("more points than counted, compute")
        << QStringLiteral("[COMMON]\ncountD=1\ncountP=2\n\n")
        << QStringLiteral("P\\2\\&prInit=1\nP\\2\\&prDevice=40.5\nP\\2\\&prEtalon=40\n"
                          "P\\3\\&prInit=1\nP\\3\\&prDevice=60.5\nP\\3\\&prEtalon=60\n")
        << true << true;
    // Rows or points numbered beyond the counts, or after a gap: read, they would be left
    // out and the next write would drop them.
    QTest::newRow("a row beyond after a gap, save")
        << QStringLiteral("[COMMON]\ncountD=2\ncountP=2\n\n[3]\n&prSerial=403\n\n") << QString() << false
        << true;
    // Three rows are counted, but only [0] and [2] are there; the total alone would not show which
    // sensor is missing.
    QTest::newRow("a gap in the rows, compute")
        << QStringLiteral("[COMMON]\ncountD=3\ncountP=2\n\n[2]\n&prSerial=403\n\n") << QString() << true
        << true;
    // Points 0 to 3 match countP=4, point 4 is missing and point 5 is taken. A search that stops
    // at the first missing number would not find it.
    QTest::newRow("a point beyond after a gap, save")
        << QStringLiteral("[COMMON]\ncountD=1\ncountP=4\n\n")
        << QStringLiteral("P\\1\\&prInit=0\nP\\2\\&prInit=0\nP\\3\\&prInit=0\n"
                          "P\\5\\&prInit=1\nP\\5\\&prDevice=60.5\nP\\5\\&prEtalon=60\n")
        << false << true;
    QTest::newRow("a gap in the points, compute")
        << QStringLiteral("[COMMON]\ncountD=1\ncountP=3\n\n")
        << QStringLiteral("P\\2\\&prInit=1\nP\\2\\&prDevice=60.5\nP\\2\\&prEtalon=60\n") << true << true;
}

// Rows of no sensor (as a cleared table writes them) are empty: "Вычислить"
// neither fits nor reports them, and they show no coefficient.
void TestGradResults::emptyRowsAreNoFailedFits()
{
    // Row 0 has two taken points and no coefficients yet, so there is one real fit to make beside
    // the two empty rows.
    const QString text = QStringLiteral("[COMMON]\ncountD=3\ncountP=2\n\n"
                                        "[0]\n&prSerial=401\n"
                                        "P\\0\\&prInit=1\nP\\0\\&prDevice=20.5\nP\\0\\&prEtalon=20\n"
                                        "P\\1\\&prInit=1\nP\\1\\&prDevice=40.25\nP\\1\\&prEtalon=40\n\n"
                                        "[1]\n&prSerial=\nP\\0\\&prInit=0\nP\\1\\&prInit=0\n\n"
                                        "[2]\n&prSerial=\nP\\0\\&prInit=0\nP\\1\\&prInit=0\n\n");
    QVERIFY(writeTmpFile(text.toUtf8()));
    ModelGrResults restarted;
    loadInto(&restarted);
    QCOMPARE(restarted.rowCount(), 3);
    m_messages.clear();
    restarted.computeAll();
    // The plain text and nothing more: a row counted as a failed fit would add to it.
    QCOMPARE(m_messages, QStringList{QStringLiteral("Вычисление коэффициентов завершено")});
    for (int row = 1; row < 3; ++row) {
        QVERIFY(!restarted.rows().at(row).fitFailed);
        // An empty row gives no value at all, unlike the row of a sensor that is not fitted, which
        // shows "-".
        for (int column = 1; column <= 3; ++column)
            QVERIFY(!restarted.index(row, column).data().isValid());
    }
    QVERIFY(restarted.index(0, 1).data().isValid());
}

// A file saved with Windows line ends is read as the same file with plain ones.
void TestGradResults::windowsLineEndsAreRead()
{
    // Row 1 has no B and no C. Coefficients that are missing do not make a file refused; only
    // those with unreadable text do.
    const QString text = QStringLiteral("[COMMON]\ncountD=2\ncountP=2\n\n"
                                        "[0]\n&prSerial=401\n&prCoeffA=0.5\n&prCoeffB=0.001\n&prCoeffC=0\n"
                                        "P\\0\\&prInit=1\nP\\0\\&prDevice=20.5\nP\\0\\&prEtalon=20\n"
                                        "P\\1\\&prInit=1\nP\\1\\&prDevice=40.25\nP\\1\\&prEtalon=40\n\n"
                                        "[1]\n&prSerial=402\n&prCoeffA=-0.25\n"
                                        "P\\0\\&prInit=0\nP\\1\\&prInit=0\n\n");
    // replace() changes its string in place and text is const, so it works on a copy.
    QVERIFY(writeTmpFile(QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n")).toUtf8()));
    ModelGrResults restarted;
    loadInto(&restarted);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(restarted.rowCount(), 2);
    QCOMPARE(restarted.pointCount(), 2);
    // A CR left at the end of a line would show here first, as part of the serial.
    QCOMPARE(restarted.rows().at(0).serial, QStringLiteral("401"));
    QCOMPARE(restarted.rows().at(1).serial, QStringLiteral("402"));
    QCOMPARE(restarted.rows().at(1).coeffA, -0.25);
    QCOMPARE(restarted.rows().at(0).points.at(1).sensor, 40.25);
}

void TestGradResults::refusedFileIsKeptBeforeItIsWritten()
{
    QFETCH(QString, common);
    QFETCH(QString, rowTail);
    QFETCH(bool, byCompute);
    QFETCH(bool, refused);
    // init() removes only "tmp.ini". Copies from the case before would spoil the count of one
    // below.
    for (const QString &name : refusedCopies())
        QVERIFY(QFile::remove(Configurator::instance()->configFolder() + name));
    // rowTail follows directly on point 0, so its lines still belong to group [0]; further groups
    // come in through common, ahead of it.
    const QByteArray text = (common +
                             QStringLiteral("[0]\n&prSerial=401\n&prCoeffA=0.5\n&prCoeffB=0.001\n"
                                            "&prCoeffC=0\n&prCheck=1\n&prCoeffError=0\n"
                                            "P\\0\\&prInit=1\nP\\0\\&prDevice=20.5\n"
                                            "P\\0\\&prEtalon=20\n") +
                             rowTail + QStringLiteral("\n"))
                                .toUtf8();
    QFile f(tmpPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    Configurator *conf = Configurator::instance();
    ModelGrResults restarted;
    conf->setHook(Configurator::TmpGraduationResults, &restarted);
    // Declared after restarted, so it runs first when the test returns: the hook leaves the model
    // before the model is destroyed. The model stays hooked for the whole test, as it also writes
    // the file.
    const auto restore = qScopeGuard([&] { conf->setHook(Configurator::TmpGraduationResults, m_model); });
    conf->loadTmp();
    const QString file = QDir::toNativeSeparators(tmpPath());
    if (refused) {
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains(QStringLiteral("не загружены")) && m_messages[0].contains(file),
                 qPrintable(m_messages[0]));
        QVERIFY(restarted.rows().isEmpty());
        // Not written at the close: only new results write it, after its copy.
        QVERIFY2(m_messages[0].endsWith(QStringLiteral(
                     "\nФайл останется как есть, пока в программе не появятся новые результаты градуировки; "
                     "прежде чем записать их, программа сохранит копию файла.")),
                 qPrintable(m_messages[0]));
    } else {
        QCOMPARE(m_messages, QStringList());
        // The one row of the file, which clear() below takes away again.
        QCOMPARE(restarted.rows().size(), 1);
    }

    // A new run writes its results, the old ones cleared.
    restarted.clear();
    restarted.setLayout(2, {"402"});
    restarted.setPoint(0, 0, "402", -20.0, -19.5);
    restarted.setPoint(1, 0, "402", 40.0, 40.25);
    m_messages.clear();
    // saveAll() has no fit to store here, as nothing was computed, but it too must bring the new
    // points into "tmp.ini".
    if (byCompute)
        restarted.computeAll();
    else
        restarted.saveAll();
    const QStringList copies = refusedCopies();
    if (refused) {
        QCOMPARE(copies.size(), 1);
        QFile copy(conf->configFolder() + copies.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy holds the file's bytes as they were, not a rewritten form of them.
        QCOMPARE(copy.readAll(), text);
        // The second message names both the file and its copy, so the user can find the old
        // results.
        QCOMPARE(m_messages.size(), 2);
        QVERIFY2(m_messages[1].contains(file) &&
                     m_messages[1].contains(QDir::toNativeSeparators(copy.fileName())),
                 qPrintable(m_messages[1]));
    } else {
        QCOMPARE(copies, QStringList());
        QCOMPARE(m_messages.size(), 1);
    }
    QByteArray stored;
    QVERIFY(TestSupport::runPython(R"(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1], encoding='utf-8')
print(c['COMMON']['countD'], c['COMMON']['countP'], c['0']['&prSerial'], end='')
)",
                                   {tmpPath()}, &stored));
    // One sensor, two points, serial 402: nothing of the refused file is mixed into the new one.
    QCOMPARE(stored, QByteArray("1 2 402"));

    // One copy is enough: later writes go to the file alone.
    m_messages.clear();
    restarted.computeAll();
    QCOMPARE(m_messages, QStringList{"Вычисление коэффициентов завершено"});
    QCOMPARE(refusedCopies(), copies);

    // What was written loads back whole at the next start.
    m_messages.clear();
    // A third model, so that the file is read without help from the state of restarted.
    ModelGrResults again;
    loadInto(&again);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(again.rows().size(), 1);
    QCOMPARE(again.rows().at(0).serial, QStringLiteral("402"));
    QCOMPARE(again.rows().at(0).points.size(), 2);
    QCOMPARE(again.rows().at(0).points.at(1).sensor, 40.25);
}

void TestGradResults::withoutFileTheTableStays()
{
    // init() has removed the file, so there is nothing to load.
    ModelGrResults restarted;
    loadInto(&restarted);
    // The table stays as it started: no row, no point column.
    QCOMPARE(restarted.rowCount(), 0);
    QCOMPARE(restarted.columnCount(), 4);
    QVERIFY(restarted.rows().isEmpty());
    QVERIFY(restarted.isEmpty());
}

namespace {
// The table in one of the states a run leaves it in, with "tmp.ini" written
// as the program writes it there (a point taken, "Вычислить").
void buildState(ModelGrResults &model, const QString &state)
{
    // Lays out the table and measures each point. The references spread evenly from -40 to 85, so
    // points must be at least 2 or the division is by zero. Offset and curvature depend on the
    // row, so no two sensors get the same fit.
    auto takeAll = [&model](const QStringList &serials, int points) {
        model.setLayout(points, serials);
        for (int r = 0; r < serials.size(); ++r)
            for (int k = 0; k < points; ++k) {
                const double t = -40.0 + 125.0 * k / (points - 1);
                model.setPoint(k, r, serials[r], t, t + 0.05 * (r + 1) - 0.0013 * t + 2e-6 * r * t * t);
            }
    };
    // No layout at all: computeAll() has no points and leaves no file, the case in which the test
    // returns early.
    if (state == QLatin1String("nothing computed")) {
        model.computeAll();
    } else if (state == QLatin1String("points taken")) {
        model.setLayout(3, {"11", "22"});
        model.setPoint(0, 0, "11", -20.0, -19.75);
        model.setPoint(1, 1, "22", 25.0, 25.125);
        model.writeTmp();
    } else if (state == QLatin1String("fitted")) {
        takeAll({"11", "22", "33"}, 4);
        model.computeAll();
    } else if (state == QLatin1String("fit failed")) {
        // One of two points is taken, too few for a fit, so the file has to carry the mark of a
        // failed fit.
        model.setLayout(2, {"5"});
        model.setPoint(1, 0, "5", 40.0, 40.5);
        model.computeAll();
    } else if (state == QLatin1String("cleared")) {
        takeAll({"11", "22"}, 3);
        model.clear();
        model.writeTmp();
    } else if (state == QLatin1String("sensor not connected")) {
        takeAll({"11", "22", "33"}, 3);
        model.computeAll();
        // 33 moves to the front and 44 is new; 11 and 22 are no longer connected but keep their
        // rows, so four rows are written.
        model.setLayout(2, {"33", "44"});
        model.setPoint(0, 1, "44", 1.0, 1.25);
        model.writeTmp();
    } else if (state == QLatin1String("largest")) {
        // Twelve sensors are more than the ten rows a table may have. The test demands just that
        // no more than ten result and that whatever is written loads again.
        QStringList serials;
        for (int i = 0; i < 12; ++i)
            serials << QString::number(900 + i);
        takeAll(serials, 50);
        model.setAllTicked(false);
        model.computeAll();
    } else if (state == QLatin1String("readings no number")) {
        model.setLayout(3, {"71"});
        // A NaN or infinite value makes the point count as not taken, so the file must not offer
        // these two as measured. Point 2 is a good one.
        model.setPoint(0, 0, "71", 0.0, std::nan(""));
        model.setPoint(1, 0, "71", std::numeric_limits<double>::infinity(), 20.0);
        model.setPoint(2, 0, "71", 50.0, 50.5);
        model.writeTmp();
    }
}

// NaN is not equal to itself, so two missing coefficients would otherwise count as different.
// Other values have to be identical, with no tolerance.
bool sameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}
} // namespace

// Every "tmp.ini" the program writes is one its loader takes whole.
void TestGradResults::writtenFilesAreAccepted_data()
{
    QTest::addColumn<QString>("state");
    // Each name must match a branch of buildState(): an unknown one builds nothing, and the test
    // would then return early as if there were nothing to keep.
    for (const char *state : {"nothing computed", "points taken", "fitted", "fit failed", "cleared",
                              "sensor not connected", "largest", "readings no number"})
        QTest::newRow(state) << QString::fromLatin1(state);
}

void TestGradResults::writtenFilesAreAccepted()
{
    QFETCH(QString, state);
    Configurator *conf = Configurator::instance();
    ModelGrResults written;
    conf->setHook(Configurator::TmpGraduationResults, &written);
    // Comes after written in the code and so runs before it is destroyed, which keeps the hook
    // from pointing at a dead model.
    const auto restore = qScopeGuard([&] { conf->setHook(Configurator::TmpGraduationResults, m_model); });
    buildState(written, state);
    QVERIFY(written.rows().size() <= 10);
    // A missing file is right only for a table without rows; otherwise results would be lost at
    // the end of the program.
    if (!QFile::exists(tmpPath())) {
        QVERIFY(written.rows().isEmpty()); // nothing to keep
        return;
    }

    m_messages.clear();
    ModelGrResults loaded;
    loadInto(&loaded);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(loaded.rowCount(), written.rowCount());
    QCOMPARE(loaded.pointCount(), written.pointCount());
    QCOMPARE(loaded.rows().size(), written.rows().size());
    for (int r = 0; r < written.rows().size(); ++r) {
        const GrResultRow &a = written.rows()[r];
        const GrResultRow &b = loaded.rows()[r];
        QCOMPARE(b.serial, a.serial);
        QVERIFY(sameNumber(b.coeffA, a.coeffA));
        QVERIFY(sameNumber(b.coeffB, a.coeffB));
        QVERIFY(sameNumber(b.coeffC, a.coeffC));
        QCOMPARE(b.ticked, a.ticked);
        QCOMPARE(b.fitFailed, a.fitFailed);
        QCOMPARE(b.points.size(), a.points.size());
        for (int k = 0; k < a.points.size(); ++k) {
            QCOMPARE(b.points[k].measured, a.points[k].measured);
            QCOMPARE(b.points[k].sensor, a.points[k].sensor);
            QCOMPARE(b.points[k].reference, a.points[k].reference);
        }
    }
}

// "Вычислить" and "Сохранить" on a table without results write nothing and
// say there is nothing to do.
void TestGradResults::emptyTableHasNothingToComputeOrSave()
{
    Configurator *conf = Configurator::instance();
    ModelGrResults fresh;
    conf->setHook(Configurator::TmpGraduationResults, &fresh);
    const auto restore = qScopeGuard([&] { conf->setHook(Configurator::TmpGraduationResults, m_model); });
    // Other tests leave records in the table, so the count is compared with itself and not with
    // zero.
    const QString before = GradHome::sqlite(QStringLiteral("SELECT count(*) FROM table_grad"));
    QSignalSpy save(&fresh, &ModelGrResults::signalSaveEnable);
    fresh.computeAll();
    fresh.saveAll();
    QCOMPARE(m_messages,
             (QStringList{"Нет измеренных точек: вычислять нечего", "Нет результатов для сохранения"}));
    QVERIFY(!QFile::exists(tmpPath()));
    // With nothing computed or saved, the state of the save button is not touched either.
    QCOMPARE(save.count(), 0);

    // Cleared: rows without results.
    fresh.setLayout(2, {"61"});
    // A real point is taken first, so that clear() has something to remove and saveAll() could
    // find leftovers.
    fresh.setPoint(0, 0, "61", 10.0, 10.5);
    fresh.clear();
    m_messages.clear();
    fresh.saveAll();
    QCOMPARE(m_messages, QStringList{"Нет результатов для сохранения"});
    QCOMPARE(GradHome::sqlite(QStringLiteral("SELECT count(*) FROM table_grad")), before);
}

namespace {
// "tmp.ini" of three sensors with three points, two of them taken; every
// reading differs from every other.
QByteArray handTmp()
{
    // A reading is its reference + 0.25 + 0.125 for each sensor + 0.0625 for each point: 25.3125
    // for sensor 0 at point 1, -19.625 for sensor 1 at point 0. These fractions print exactly in
    // six digits, and the cases below search for such texts. The head takes 4 lines and each
    // sensor 17, which the line numbers in the expected messages rely on.
    QByteArray text("[COMMON]\ncountD=3\ncountP=3\n\n");
    for (int i = 0; i < 3; ++i) {
        text += QStringLiteral("[%1]\n&prSerial=%2\n&prCoeffA=0\n&prCoeffB=0\n&prCoeffC=0\n&prCheck=1\n"
                               "&prCoeffError=0\n")
                    .arg(i)
                    .arg(401 + i)
                    .toUtf8();
        const double references[] = {-20.0, 25.0};
        for (int k = 0; k < 2; ++k)
            text += QStringLiteral("P\\%1\\&prInit=1\nP\\%1\\&prDevice=%2\nP\\%1\\&prEtalon=%3\n")
                        .arg(k)
                        .arg(references[k] + 0.25 + 0.125 * i + k * 0.0625)
                        .arg(references[k])
                        .toUtf8();
        text += "P\\2\\&prInit=0\nP\\2\\&prDevice=0\nP\\2\\&prEtalon=0\n\n";
    }
    return text;
}

// The text with `from` replaced by `to` once, within group [group].
QByteArray inGroup(QByteArray text, int group, const QByteArray &from, const QByteArray &to)
{
    // The search starts at the group's header but does not stop at its end, so the text looked for
    // must occur in that group. If it is not found, the result is no INI text at all, and the case
    // fails instead of testing an unchanged file.
    const int start = text.indexOf("[" + QByteArray::number(group) + "]\n");
    const int at = text.indexOf(from, start);
    return start < 0 || at < 0 ? QByteArray("<no such text>") : text.replace(at, from.size(), to);
}

// The taken points of INI files as a plain reading of their lines sees them,
// apart from our reader: every group header starts a group of its own (also a
// repeated one), blanks, empty lines, a byte order mark (UTF-8 or UTF-16),
// any line end and a decimal comma do not matter. One line "serial sensor reference" per point, sorted.
const char *kTakenPoints = R"(
import math, re, sys
found = set()
for path in sys.argv[1:]:
    try:
        raw = open(path, 'rb').read()
    except OSError:
        continue
    utf16 = raw[:2] in (b'\xff\xfe', b'\xfe\xff')
    text = raw.decode('utf-16' if utf16 else 'utf-8-sig')
    groups, group = [], None
    for line in text.splitlines():
        line = line.strip()
        if re.fullmatch(r'\[.*\]', line):
            group = {}
            groups.append(group)
        elif group is not None and '=' in line:
            key, value = line.split('=', 1)
            group.setdefault(key.strip(), value.strip())
    def number(v):
        try:
            x = float(v.replace(',', '.'))
            return x if math.isfinite(x) else None
        except ValueError:
            return None
    for g in groups:
        for key, value in g.items():
            m = re.fullmatch(r'P\\(\d+)\\&prInit', key)
            if not m or (number(value) or 0) <= 0:
                continue
            s = number(g.get('P\\%s\\&prDevice' % m.group(1), ''))
            r = number(g.get('P\\%s\\&prEtalon' % m.group(1), ''))
            if s is not None and r is not None:
                found.add('%s %.6f %.6f' % (g.get('&prSerial', ''), s, r))
print('\n'.join(sorted(found)), end='')
)";

QStringList takenPoints(const QStringList &paths)
{
    QByteArray out;
    // A failed run gives a text that is no point; an empty list would look like a file without
    // points.
    if (!TestSupport::runPython(kTakenPoints, paths, &out))
        return {QStringLiteral("<python failed>")};
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Writes the points exactly as kTakenPoints prints them, with six decimals and sorted, so the two
// lists can be compared as text.
QStringList modelPoints(const ModelGrResults &model)
{
    QStringList points;
    for (const GrResultRow &row : model.rows())
        for (const GrResultPoint &p : row.points)
            if (p.measured)
                points << QStringLiteral("%1 %2 %3")
                              .arg(row.serial, QString::number(p.sensor, 'f', 6),
                                   QString::number(p.reference, 'f', 6));
    points.sort();
    return points;
}
} // namespace

// "tmp.ini" as a hand or another program may leave it. Each file is taken
// whole, or refused whole with the cause named and a copy kept; after the next
// "Вычислить" every point it held taken is in "tmp.ini" or in that copy.
void TestGradResults::handEditedFilesLoadWholeOrAreRefused_data()
{
    QTest::addColumn<QByteArray>("file"); // "<folder>": a folder in its place
    QTest::addColumn<QString>("refusal"); // what the refusal names; empty: taken whole
    const QByteArray good = handTmp();
    // The first cases differ from the written form only in ways that leave the meaning clear
    // (marks, line ends, blanks, empty lines), so they are taken whole.
    QTest::newRow("as written") << good << QString();
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF") + good << QString();
    QTest::newRow("byte order mark, CR LF")
        << QByteArray("\xEF\xBB\xBF") + QByteArray(good).replace("\n", "\r\n") << QString();
    QTest::newRow("blank after a header") << QByteArray(good).replace("[2]\n", "[2] \n") << QString();
    QTest::newRow("empty line before the points")
        << inGroup(good, 1, "&prCoeffError=0\n", "&prCoeffError=0\n\n") << QString();
    QTest::newRow("blanks around a serial")
        << inGroup(good, 1, "&prSerial=402\n", "&prSerial= 402\t \n") << QString();
    QTest::newRow("no empty line between groups") << QByteArray(good).replace("\n\n[", "\n[") << QString();
    // The second [1] brings another sensor, 409. Merging the two groups or choosing one of them
    // would lose a measured point, so the file is refused.
    QTest::newRow("repeated header")
        << good + "[1]\n&prSerial=409\nP\\0\\&prInit=1\nP\\0\\&prDevice=30.5\nP\\0\\&prEtalon=30\n\n"
        << QStringLiteral("группа [1] записана в файле не один раз");
    QTest::newRow("repeated common group") << good + "[COMMON]\ncountD=1\n\n"
                                           << QStringLiteral("группа [COMMON] записана в файле не один раз");
    // The added note alone is 2,600,000 bytes, beyond the 2,500,000 that a group may have.
    QTest::newRow("group over 2.5 MB")
        << inGroup(good, 1, "&prCheck=1\n", "&prCheck=1\n&prNote=" + QByteArray(2600000, 'x') + "\n")
        << QStringLiteral("[1]: группа длиннее 2500000 байт");
    // Our loader refuses the comma, while kTakenPoints reads it as a decimal point. The point thus
    // counts as held by the file and must turn up in the copy.
    QTest::newRow("decimal comma in a reading")
        << inGroup(good, 2, "P\\1\\&prDevice=25.", "P\\1\\&prDevice=25,")
        << QStringLiteral("точка P\\1 датчика [2]: &prDevice=25,");
    // Unlike a coefficient, which a new fit gives again, a reading cannot be recovered, so nan and
    // inf are refused here as well.
    for (const char *value : {"abc", "nan", "inf", "-inf", ""}) {
        QTest::newRow(qPrintable(QStringLiteral("sensor reading %1").arg(value)))
            << inGroup(good, 0, "P\\1\\&prDevice=25.3125", QByteArray("P\\1\\&prDevice=") + value)
            << QStringLiteral("точка P\\1 датчика [0]: &prDevice=%1 — не число.").arg(value);
        QTest::newRow(qPrintable(QStringLiteral("reference %1").arg(value)))
            << inGroup(good, 1, "P\\0\\&prEtalon=-20", QByteArray("P\\0\\&prEtalon=") + value)
            << QStringLiteral("точка P\\0 датчика [1]: &prEtalon=%1 — не число.").arg(value);
    }
    QTest::newRow("taken flag not a whole number")
        << inGroup(good, 1, "P\\1\\&prInit=1", "P\\1\\&prInit=1,0")
        << QStringLiteral("точка P\\1 датчика [1]: &prInit=1,0 — не число.");
    QTest::newRow("a key written twice")
        << inGroup(good, 0, "P\\1\\&prDevice=25.3125\n", "P\\1\\&prDevice=99\nP\\1\\&prDevice=25.3125\n")
        << QStringLiteral("ключ P\\1\\&prDevice записан в группе [0] не один раз; не прочитана строка");
    // Even two equal lines are refused: the rule is one line for each key, whatever the values.
    QTest::newRow("a key written twice alike")
        << inGroup(good, 1, "&prCheck=1\n", "&prCheck=1\n&prCheck=1\n")
        << QStringLiteral("ключ &prCheck записан в группе [1] не один раз");
    QTest::newRow("a count written twice")
        << QByteArray(good).replace("countP=3\n", "countP=3\ncountP=3\n")
        << QStringLiteral("ключ countP записан в группе [COMMON] не один раз");
    QTest::newRow("no counts group") << good.mid(good.indexOf("[0]\n"))
                                     << QStringLiteral("в файле нет группы [COMMON]");
    QTest::newRow("a line no reader takes")
        << inGroup(good, 0, "&prCheck=1\n", "&prCheck=1\nкомментарий\n") << QStringLiteral("«комментарий»");
    // A blank before a key is refused, although blanks around a value are taken.
    QTest::newRow("a key with a blank before it") << inGroup(good, 0, "P\\1\\&prDevice", " P\\1\\&prDevice")
                                                  << QStringLiteral("«P\\1\\&prDevice=25.3125»");
    // Cut or edited so that a result is not whole.
    const int lastGroup = good.indexOf("[2]\n");
    // The end of the line that marks point 1 of the last sensor as taken. A file cut here is well
    // formed up to its last line but lacks the readings.
    const int takenFlag = good.indexOf("P\\1\\&prInit=1\n", lastGroup) + int(qstrlen("P\\1\\&prInit=1\n"));
    QTest::newRow("cut after a taken flag")
        << good.left(takenFlag)
        << QStringLiteral("точка P\\1 датчика [2] принята (&prInit=1), но в файле нет её показаний "
                          "(&prDevice, &prEtalon).");
    const int number = good.indexOf("P\\1\\&prDevice=25.", lastGroup) + int(qstrlen("P\\1\\&prDevice=2"));
    QTest::newRow("cut inside a number")
        << good.left(number) << QStringLiteral("последняя строка 50 «P\\1\\&prDevice=2» не закончена");
    // The text ends in "0", a line end and an empty line; without these three bytes the last key
    // has no value.
    QTest::newRow("cut inside the last line")
        << good.left(good.size() - 3) << QStringLiteral("«P\\2\\&prEtalon=» не закончена");
    QTest::newRow("both readings missing")
        << inGroup(good, 1, "P\\0\\&prDevice=-19.625\nP\\0\\&prEtalon=-20\n", "")
        << QStringLiteral("точка P\\0 датчика [1] принята (&prInit=1), но в файле нет её показаний");
    QTest::newRow("reference reading missing") << inGroup(good, 0, "P\\1\\&prEtalon=25\n", "")
                                               << QStringLiteral("нет её показания эталона (&prEtalon)");
    // 1e999 overflows a double and is refused, while the store's own words nan and inf are taken,
    // as storedNumbersThatAreNoValue() shows.
    for (const char *value : {"0,3", "abc", "", "1e999", "0.3x"})
        QTest::newRow(qPrintable(QStringLiteral("coefficient %1").arg(value)))
            << inGroup(good, 1, "&prCoeffB=0\n", QByteArray("&prCoeffB=") + value + "\n")
            << QStringLiteral("датчик [1]: &prCoeffB=%1 — не число.").arg(value);
    QTest::newRow("a sensor group missing")
        << good.left(lastGroup) << QStringLiteral("датчика [2] нет в файле, хотя число датчиков countD=3.");
    QTest::newRow("a point missing") << inGroup(good, 1,
                                                "P\\2\\&prInit=0\nP\\2\\&prDevice=0\nP\\2\\&prEtalon=0\n", "")
                                     << QStringLiteral(
                                            "точки P\\2 датчика [1] нет в файле, хотя число точек countP=3.");
    // The same text in two bytes for each character, low byte first and high byte first. The text
    // is plain ASCII, so one byte of each pair is zero, and that is what gives the file away once
    // its mark is cut off.
    QByteArray utf16le("\xFF\xFE");
    QByteArray utf16be("\xFE\xFF");
    for (const QChar c : QString::fromUtf8(good)) {
        utf16le += char(c.unicode() & 0xFF);
        utf16le += char(c.unicode() >> 8);
        utf16be += char(c.unicode() >> 8);
        utf16be += char(c.unicode() & 0xFF);
    }
    QTest::newRow("UTF-16") << utf16le << QStringLiteral("в кодировке UTF-16");
    QTest::newRow("UTF-16 big-endian") << utf16be << QStringLiteral("в кодировке UTF-16");
    QTest::newRow("UTF-16 without its mark") << utf16le.mid(2) << QStringLiteral("нулевые байты");
    QTest::newRow("CR alone") << QByteArray(good).replace("\n", "\r")
                              << QStringLiteral("строки файла разделены только знаком CR");
    QTest::newRow("CR alone in one line")
        << inGroup(good, 1, "&prCheck=1\n", "&prCheck=1\r") << QStringLiteral("в строке 27 знак CR без LF");
    QTest::newRow("a folder in its place")
        << QByteArray("<folder>") << QStringLiteral("файл не удалось прочитать");
    // The bytes are good; the test recognises this row by its name and takes the read permission
    // away. A new name here must be changed there too.
    QTest::newRow("not readable") << good << QStringLiteral("файл не удалось прочитать");
}

void TestGradResults::handEditedFilesLoadWholeOrAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, refusal);
    Configurator *conf = Configurator::instance();
    for (const QString &name : refusedCopies())
        QVERIFY(QFile::remove(conf->configFolder() + name));
    const bool folder = file == "<folder>";
    const bool unreadable = QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("not readable");
    // Gives back the permissions that one case takes away and removes the folder that another
    // creates. init() could not do the latter, as QFile::remove() does not delete folders.
    auto cleanup = qScopeGuard([&] {
        QFile::setPermissions(tmpPath(), QFile::ReadOwner | QFile::WriteOwner);
        QDir(tmpPath()).removeRecursively();
    });
    if (folder) {
        QVERIFY(QDir().mkpath(tmpPath()));
    } else {
        QVERIFY(writeTmpFile(file));
    }
    if (unreadable) {
        QVERIFY(QFile::setPermissions(tmpPath(), QFileDevice::Permissions()));
        QFile probe(tmpPath());
        // A user such as root reads the file whatever its permissions say, and then the case
        // cannot be tested.
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("files stay readable for this user");
    }
    // Read before the program touches the file, as the record of what must not get lost. A folder
    // or unreadable file gives an empty list, because the script skips what it cannot open.
    const QStringList original = takenPoints({tmpPath()});
    // Expected for the oversized group. The test framework fails the case if this warning does not
    // appear.
    if (file.size() > 2500000)
        QTest::ignoreMessage(QtWarningMsg, "BUFFER GROUP READ OVERFLOW!");

    ModelGrResults restarted;
    conf->setHook(Configurator::TmpGraduationResults, &restarted);
    const auto restore = qScopeGuard([&] { conf->setHook(Configurator::TmpGraduationResults, m_model); });
    conf->loadTmp();
    if (refusal.isEmpty()) {
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(restarted.rows().size(), 3);
        QCOMPARE(restarted.pointCount(), 3);
        // Three sensors with two taken points each; the third point of each is not taken.
        QCOMPARE(original.size(), 6);
        QCOMPARE(modelPoints(restarted), original);
    } else {
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains(QStringLiteral("не загружены")) &&
                     m_messages[0].contains(QDir::toNativeSeparators(tmpPath())) &&
                     m_messages[0].contains(refusal),
                 qPrintable(m_messages[0]));
        QVERIFY(restarted.rows().isEmpty());
    }

    // A new sensor measured, then "Вычислить".
    QVERIFY(restarted.setLayout(3, {"499"}));
    restarted.setPoint(0, 0, "499", 10.0, 10.5);
    restarted.setPoint(1, 0, "499", 30.0, 30.25);
    m_messages.clear();
    restarted.computeAll();
    const QStringList copies = refusedCopies();
    // A point may be in the new file or in the copy; what counts is that the two together still
    // hold it.
    QStringList kept{tmpPath()};
    for (const QString &name : copies)
        kept << conf->configFolder() + name;
    const QStringList after = takenPoints(kept);
    for (const QString &point : original)
        QVERIFY2(after.contains(point), qPrintable(point));
    // The new measurement is saved too, except where the old file could neither be copied nor be
    // written over.
    QVERIFY(after.contains(QStringLiteral("499 30.250000 30.000000")) || folder || unreadable);
    if (refusal.isEmpty() || folder || unreadable) {
        QCOMPARE(copies, QStringList());
    } else {
        QCOMPARE(copies.size(), 1);
        QFile copy(conf->configFolder() + copies.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), file);
    }
    if (folder || unreadable) {
        // No copy can be made: the file stays as it is, and the user learns so.
        QVERIFY2(m_messages.join("\n").contains(QStringLiteral("Результаты не записаны в файл")),
                 qPrintable(m_messages.join("\n")));
        // Writing must not have replaced the folder by a file.
        QCOMPARE(QFileInfo(tmpPath()).isDir(), folder);
    }
}

// One sensor is one record: a serial in two rows that hold results is named by
// "Сохранить" and stored for neither; the other sensors are stored.
// A pipe named "tmp.ini" is neither read nor copied, either of which would wait
// for a writer forever; it is named and left as it is.
void TestGradResults::pipeInItsPlaceIsRefused()
{
    // Fails if anything of that name is left over, so it depends on init() having removed the
    // file.
    QVERIFY(::mkfifo(QFile::encodeName(tmpPath()).constData(), 0644) == 0);
    // Takes the pipe away also when a check fails, so that no later test opens it.
    const auto cleanup = qScopeGuard([this] { QFile::remove(tmpPath()); });
    ModelGrResults restarted;
    loadInto(&restarted);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].contains(QStringLiteral("не загружены")) &&
                 m_messages[0].contains(QStringLiteral("это не файл")),
             qPrintable(m_messages[0]));
    QVERIFY(restarted.rows().isEmpty());

    QVERIFY(restarted.setLayout(2, {"499"}));
    restarted.setPoint(0, 0, "499", 10.0, 10.5);
    restarted.setPoint(1, 0, "499", 30.0, 30.25);
    m_messages.clear();
    restarted.computeAll();
    QVERIFY2(m_messages.join("\n").contains(QStringLiteral("Результаты не записаны в файл")),
             qPrintable(m_messages.join("\n")));
    // Exists but is no regular file: the pipe is still there, and no results were written in its
    // place.
    QVERIFY(!QFileInfo(tmpPath()).isFile() && QFileInfo::exists(tmpPath()));
    QCOMPARE(refusedCopies(), QStringList());
}

void TestGradResults::repeatedSerialIsNotSaved_data()
{
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("stored");
    // Serials beyond 32 bits, differing only in the last digit, so a cut or rounded number could
    // not pass as a match.
    QTest::newRow("one serial twice in the live table")
        << QStringList{"43980465111297", "43980465111297", "43980465111299"} << false
        << QStringLiteral("43980465111297") << QStringLiteral("43980465111299");
    // Stored as numbers, 7701 and 07701 would be the same sensor, so comparing the texts is not
    // enough.
    QTest::newRow("a leading zero names the same sensor")
        << QStringList{"7701", "7702", "07701"} << false << QStringLiteral("7701") << QStringLiteral("7702");
    QTest::newRow("one serial twice in tmp.ini")
        << QStringList{"7801", "7802", "7801"} << true << QStringLiteral("7801") << QStringLiteral("7802");
}

void TestGradResults::repeatedSerialIsNotSaved()
{
    QFETCH(QStringList, serials);
    QFETCH(bool, fromFile);
    QFETCH(QString, repeated);
    QFETCH(QString, stored);
    Configurator *conf = Configurator::instance();
    ModelGrResults results;
    conf->setHook(Configurator::TmpGraduationResults, &results);
    const auto restore = qScopeGuard([&] { conf->setHook(Configurator::TmpGraduationResults, m_model); });
    if (fromFile) {
        // No coefficients in the file: they are fitted by computeAll() below, as in the live
        // table.
        QByteArray text = QStringLiteral("[COMMON]\ncountD=%1\ncountP=3\n\n").arg(serials.size()).toUtf8();
        for (int r = 0; r < serials.size(); ++r) {
            text += QStringLiteral("[%1]\n&prSerial=%2\n").arg(r).arg(serials[r]).toUtf8();
            for (int k = 0; k < 3; ++k)
                text += QStringLiteral("P\\%1\\&prInit=1\nP\\%1\\&prDevice=%2\nP\\%1\\&prEtalon=%3\n")
                            .arg(k)
                            .arg(-30.0 + 40.0 * k + 0.1 * (r + 1))
                            .arg(-30.0 + 40.0 * k)
                            .toUtf8();
            text += "\n";
        }
        QVERIFY(writeTmpFile(text));
        conf->loadTmp();
        QCOMPARE(m_messages, QStringList());
        // The repeated serial does not stop the load; both rows stay visible, and it is the save
        // that objects.
        QCOMPARE(results.rows().size(), serials.size());
    } else {
        QVERIFY(results.setLayout(3, serials));
        // The row is given with each point, so both rows of the repeated serial get results of
        // their own.
        for (int r = 0; r < serials.size(); ++r)
            for (int k = 0; k < 3; ++k)
                results.setPoint(k, r, serials[r], -30.0 + 40.0 * k, -30.0 + 40.0 * k + 0.1 * (r + 1));
    }
    // Each row is fitted first, so that the serial is the sole reason left for not storing one.
    results.computeAll();
    m_messages.clear();
    results.saveAll();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].startsWith(
                 QStringLiteral("Один серийный номер в нескольких строках!\nНе сохранены:\n")) &&
                 m_messages[0].contains(QStringLiteral(" — тот же серийный номер в строке ")),
             qPrintable(m_messages[0]));
    // The sensor with a serial of its own is not blamed, and its record is stored.
    QVERIFY(!m_messages[0].contains(stored));
    // Neither of the two rows is stored: nothing tells which of them belongs to the sensor.
    QCOMPARE(
        GradHome::sqlite(QStringLiteral("SELECT count(*) FROM table_grad WHERE serial = %1").arg(repeated)),
        QStringLiteral("0"));
    QCOMPARE(
        GradHome::sqlite(QStringLiteral("SELECT count(*) FROM table_grad WHERE serial = %1").arg(stored)),
        QStringLiteral("1"));
}

// A row without a decimal serial and a row whose fit failed are not stored; the
// others are, and the user learns which were not.
void TestGradResults::saveAllStoresGoodRowsAndNamesTheOthers()
{
    // The middle row has points but no serial, and the last has a serial but too few points: one
    // row for each cause.
    m_model->setLayout(3, {"201", "", "203"});
    for (int k = 0; k < 3; ++k) {
        const double t = -30.0 + 40.0 * k;
        m_model->setPoint(k, 0, "201", t, t + 0.2 + 0.001 * t);
        m_model->setPoint(k, 1, "", t, t + 0.1);
    }
    m_model->setPoint(0, 2, "203", 10.0, 10.4); // one point only: no fit
    m_model->computeAll();
    QVERIFY(m_model->rows()[2].fitFailed);
    QVERIFY(!m_model->rows()[0].fitFailed);
    m_messages.clear();
    m_model->saveAll();
    QCOMPARE(m_messages.size(), 1);
    // Headed by the causes, not by a database error that did not happen.
    QVERIFY2(m_messages[0].startsWith(QStringLiteral(
                 "Серийный номер не задан числом!\nКоэффициенты не вычислены!\nНе сохранены:\n")),
             qPrintable(m_messages[0]));
    QVERIFY(!m_messages[0].contains(QStringLiteral("Ошибка сохранения в базу данных!")));
    // A row without a serial is named by its number, counted from 1, so index 1 is row 2.
    QVERIFY(m_messages[0].contains(QStringLiteral("строка 2 — серийный номер не задан числом")));
    QVERIFY(m_messages[0].contains(QStringLiteral("203 — коэффициенты не вычислены")));
    QVERIFY(!m_messages[0].contains(QStringLiteral("201")));
    QCOMPARE(GradHome::sqlite(QStringLiteral("SELECT serial FROM table_grad WHERE serial IN (201, 203)")),
             QStringLiteral("201"));
    // deviation 0.2 + 0.001·t of the reference t is 0.2 − 0.0002/1.001 + (0.001/1.001)·s of the reading s
    const QString stored = GradHome::sqlite(QStringLiteral(
        "SELECT round(coeffA, 9), round(coeffB, 9), maxDelta FROM table_grad WHERE serial = 201"));
    // The largest of the three deviations: 0.17 at -30, 0.21 at 10 and 0.25 at 50.
    QCOMPARE(stored, QStringLiteral("0.1998002|0.000999001|0.25"));
}

// A "Сохранить" that grad.db refused for one sensor is repeated: the sensors
// stored the first time are not stored again. A result changed since, or a
// record deleted since, is stored anew.
void TestGradResults::repeatedSaveStoresEachRecordOnce()
{
    const QStringList serials{"301", "302", "303"};
    m_model->clear();
    m_model->setLayout(3, serials);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            const double t = -30.0 + 40.0 * k;
            m_model->setPoint(k, r, serials[r], t, t + 0.1 * (r + 1) + 0.001 * t);
        }
    m_model->computeAll();
    // One line for each serial that has records; a serial without any is missing from the text.
    auto counts = [] {
        return GradHome::sqlite(QStringLiteral(
            "SELECT serial, count(*) FROM table_grad WHERE serial BETWEEN 301 AND 303 GROUP BY serial"));
    };
    // The file refuses the second sensor's record (as a busy or full file would).
    QVERIFY(!GradHome::sqlite(QStringLiteral("CREATE TRIGGER refuse302 BEFORE INSERT ON table_grad WHEN "
                                             "NEW.serial = 302 BEGIN SELECT RAISE(ABORT, 'refused'); END;"))
                 .startsWith(QLatin1Char('<')));
    m_messages.clear();
    m_model->saveAll();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].contains(QStringLiteral("302 — база данных отказала в записи")),
             qPrintable(m_messages[0]));
    // The refusal of 302 stops neither the row before it nor the one after it.
    QCOMPARE(counts(), QStringLiteral("301|1\n303|1"));
    QVERIFY(!GradHome::sqlite(QStringLiteral("DROP TRIGGER refuse302;")).startsWith(QLatin1Char('<')));

    m_messages.clear();
    // Only 302 is still to be stored; 301 and 303 are known as stored and get no second record.
    m_model->saveAll();
    QCOMPARE(m_messages, QStringList{QStringLiteral("Сохранение успешно завершено")});
    QCOMPARE(counts(), QStringLiteral("301|1\n302|1\n303|1"));
    m_model->saveAll();
    QCOMPARE(counts(), QStringLiteral("301|1\n302|1\n303|1"));

    // Measured again: a new result is a new record; a deleted record is stored again.
    m_model->setPoint(1, 0, "301", 10.0, 10.5);
    m_model->computeAll();
    QVERIFY(!GradHome::sqlite(QStringLiteral("DELETE FROM table_grad WHERE serial = 303;"))
                 .startsWith(QLatin1Char('<')));
    m_messages.clear();
    m_model->saveAll();
    QCOMPARE(m_messages, QStringList{QStringLiteral("Сохранение успешно завершено")});
    // 301 has its old and its new record, 302 is left alone, and 303 was missing from the file and
    // is stored again. What counts is the file, not just the memory of an earlier save.
    QCOMPARE(counts(), QStringLiteral("301|2\n302|1\n303|1"));
}

// A point taken after "Вычислить" leaves its sensor without coefficients and
// saving off until the points are fitted again; whatever saves meanwhile (also
// a restarted program from "tmp.ini") stores no fit of other points.
void TestGradResults::recordIsTheFitOfItsOwnPoints()
{
    const QStringList serials{"401", "402"};
    const double refs[] = {-30.0, 10.0, 50.0, 75.0};
    m_model->clear();
    m_model->setLayout(4, serials);
    // Deviation 0.1 for each sensor + 0.002·t + 1e-5·t², a true parabola, so the two sensors get
    // different but equally good fits.
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 4; ++k)
            m_model->setPoint(k, r, serials[r], refs[k],
                              refs[k] + 0.1 * (r + 1) + 0.002 * refs[k] + 1e-5 * refs[k] * refs[k]);
    m_model->computeAll();
    m_model->saveAll();
    QCOMPARE(m_messages.last(), QStringLiteral("Сохранение успешно завершено"));

    // Point 4 of the first sensor measured again, at 80 °C and 0.3 °C off the curve.
    QSignalSpy save(m_model, &ModelGrResults::signalSaveEnable);
    // At 80 the curve gives 0.1 + 0.16 + 0.064; the added 0.3 puts the point off it, so the old
    // coefficients do not fit the new set.
    QVERIFY(m_model->setPoint(3, 0, "401", 80.0, 80.0 + 0.1 + 0.16 + 0.064 + 0.3));
    QCOMPARE(save.size(), 1);
    QCOMPARE(save.last().first().toBool(), false);
    for (int c = 1; c <= 3; ++c)
        QCOMPARE(m_model->index(0, c).data().toString(), QStringLiteral("-"));
    // Column 7 is the fourth point (4 fixed columns + 3). It still shows the measured deviation,
    // but no corrected one.
    QVERIFY(m_model->index(0, 7).data().toString().endsWith(QStringLiteral("   (-)")));
    // The other sensor has no new point and keeps its fit.
    QVERIFY(std::isfinite(m_model->rows()[1].coeffA));

    // A save now, and one by a program restarted from "tmp.ini", store nothing of the first sensor.
    const QString refused = QStringLiteral("401 — коэффициенты не вычислены по нынешним точкам");
    m_messages.clear();
    m_model->saveAll();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].contains(refused), qPrintable(m_messages[0]));
    QVERIFY(!m_messages[0].contains(QStringLiteral("402")));
    {
        // In a block of its own, so that the restarted model is gone before the next one is made.
        ModelGrResults restarted;
        loadInto(&restarted);
        QCOMPARE(restarted.rowCount(), 2);
        QVERIFY(std::isnan(restarted.rows()[0].coeffA));
        m_messages.clear();
        restarted.saveAll();
        QVERIFY2(m_messages.size() == 1 && m_messages[0].contains(refused),
                 qPrintable(m_messages.join('\n')));
    }
    // Still just the record saved at first: neither save has paired the old fit with the point at
    // 80.
    QCOMPARE(GradHome::recordsAgainstTheirPoints(401), QStringList{QStringLiteral("own -30 10 50 75")});

    // A file that pairs a fit with other points (written by hand or by an older
    // program) is no fit of its points either.
    {
        QVERIFY(m_model->writeTmp());
        QFile f(tmpPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        // 17 digits carry a double through text unchanged, so the edited file holds the
        // coefficients of 402 exactly.
        const QString fitted = QString::number(m_model->rows()[1].coeffA, 'g', 17);
        // Makes sure there is something to replace; otherwise the edits below would do nothing.
        QVERIFY(text.contains("&prCoeffA=nan"));
        text.replace("&prCoeffA=nan", "&prCoeffA=" + fitted.toUtf8());
        text.replace("&prCoeffB=nan", "&prCoeffB=" + QByteArray::number(m_model->rows()[1].coeffB, 'g', 17));
        text.replace("&prCoeffC=nan", "&prCoeffC=" + QByteArray::number(m_model->rows()[1].coeffC, 'g', 17));
        QVERIFY(writeTmpFile(text));
        ModelGrResults restarted;
        loadInto(&restarted);
        // The loader takes the foreign coefficients as they stand. Only the save compares them
        // with the points and refuses.
        QCOMPARE(restarted.index(0, 1).data().toDouble(), fitted.toDouble());
        m_messages.clear();
        restarted.saveAll();
        QVERIFY2(m_messages.size() == 1 && m_messages[0].contains(refused),
                 qPrintable(m_messages.join('\n')));
        // Writes the true state over the edited file.
        QVERIFY(m_model->writeTmp());
    }

    // Fitted again, the record is the fit of the points it is stored with.
    m_model->computeAll();
    QCOMPARE(save.last().first().toBool(), true);
    m_messages.clear();
    m_model->saveAll();
    QCOMPARE(m_messages, QStringList{QStringLiteral("Сохранение успешно завершено")});
    // A second record beside the first, each with the points of its own fit. 402 was not changed
    // and keeps its single one.
    QCOMPARE(GradHome::recordsAgainstTheirPoints(401),
             (QStringList{QStringLiteral("own -30 10 50 75"), QStringLiteral("own -30 10 50 80")}));
    QCOMPARE(GradHome::recordsAgainstTheirPoints(402), QStringList{QStringLiteral("own -30 10 50 75")});
}

// A fit on fewer points than planned is named at "Вычислить" with how many of
// how many and what the fit then is; a full fit is not.
void TestGradResults::thinFitIsNamed_data()
{
    QTest::addColumn<int>("planned");
    QTest::addColumn<int>("taken");
    QTest::addColumn<QString>("named"); // empty: not named
    QTest::newRow("two of four") << 4 << 2 << "2 из 4 точек: прямая через две точки (C = 0)";
    QTest::newRow("three of four") << 4 << 3
                                   << "3 из 4 точек: парабола точно через три точки, без сглаживания";
    QTest::newRow("four of five") << 5 << 4 << "4 из 5 точек: парабола по 4 точкам";
    QTest::newRow("all four") << 4 << 4 << "";
    // Too few points for any fit: this is a failed fit, not a thin one, and must not be listed
    // here.
    QTest::newRow("one of four: no fit") << 4 << 1 << "";
}

void TestGradResults::thinFitIsNamed()
{
    QFETCH(int, planned);
    QFETCH(int, taken);
    QFETCH(QString, named);
    m_model->clear();
    m_model->setLayout(planned, {"601", "602"});
    for (int k = 0; k < planned; ++k) {
        const double t = -40.0 + 30.0 * k;
        // The second sensor has each planned point and must never be named.
        m_model->setPoint(k, 1, "602", t, t + 0.25 + 0.001 * t);
        // The first sensor gets only the first points of the plan, up to taken, on a curve that a
        // line would not match.
        if (k < taken)
            m_model->setPoint(k, 0, "601", t, t + 0.5 - 0.002 * t + 2e-5 * t * t);
    }
    m_messages.clear();
    m_model->computeAll();
    QCOMPARE(m_messages.size(), 1);
    const QString heading = QStringLiteral("Коэффициенты вычислены не по всем точкам:");
    // Covers the full fit and the failed one; a failure may add its own words to the message, so
    // only the heading is ruled out.
    if (named.isEmpty()) {
        QVERIFY2(!m_messages[0].contains(heading), qPrintable(m_messages[0]));
        QCOMPARE(m_model->thinFits(), QStringList());
        return;
    }
    QCOMPARE(m_messages[0], QStringLiteral("Вычисление коэффициентов завершено\n") + heading +
                                QStringLiteral("\n601 — ") + named);
    QCOMPARE(m_model->thinFits(), QStringList{QStringLiteral("601 — ") + named});
    // Two points fix a line and say nothing about curvature, so C is exactly zero.
    if (taken == 2)
        QCOMPARE(m_model->rows()[0].coeffC, 0.0);
}

void TestGradResults::displayTexts()
{
    m_model->clear();
    m_model->setLayout(2, {"5"});
    m_model->setPoint(0, 0, "5", 20.0, 20.5);
    // A reading that is no number is no point.
    m_model->setPoint(1, 0, "5", 40.0, std::nan(""));
    // Not fitted yet: no corrected deviation.
    QCOMPARE(m_model->index(0, 4).data().toString(), QStringLiteral("0.500   (-)"));
    QVERIFY(!m_model->rows()[0].points[1].measured);
    QCOMPARE(m_model->index(0, 5).data().toString(), QString());
    QCOMPARE(m_model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("-"));
    // The same point again with a usable reading: now it counts, and its reference of 40 can head
    // the column.
    m_model->setPoint(1, 0, "5", 40.0, 40.25);
    QCOMPARE(m_model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(m_model->index(0, 0).data(Qt::UserRole + 3).toInt(), 14);
    QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Серийный №"));
    QVERIFY(m_model->headerData(4, Qt::Horizontal).toString().endsWith(QStringLiteral(" °C")));
    // Two points use columns 4 and 5, so column 6 does not exist and has no heading, not even "-".
    QVERIFY(!m_model->headerData(6, Qt::Horizontal).isValid());
    // A point not yet taken has no temperature to head its column.
    m_model->setLayout(3, {"5"});
    QCOMPARE(m_model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("40 °C"));
    QCOMPARE(m_model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("-"));
}

QTEST_MAIN(TestGradResults)
#include "tst_grad_results.moc"

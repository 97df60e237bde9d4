// The results of a graduation run: their shape, "tmp.ini" across a restart and
// the records they are saved as.
#include "GradHome.h"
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

class TestGradResults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void layoutKeepsTheSensorsPoints();
    void layoutOfTheSameShapeChangesNothing();
    void pointOutsideChangesNothing();
    void twoPointResultSurvivesRestart();
    void storedCountsOutsideAreRefused_data();
    void storedCountsOutsideAreRefused();
    void storedNumbersThatAreNoValue();
    void refusedFileIsKeptBeforeItIsWritten_data();
    void refusedFileIsKeptBeforeItIsWritten();
    void withoutFileTheTableStays();
    void saveAllStoresGoodRowsAndNamesTheOthers();
    void displayTexts();

private:
    // Loads "tmp.ini" into a fresh results model as a restarted program does.
    void loadInto(ModelGrResults *model);
    QString tmpPath() const { return Configurator::instance()->configFolder() + QStringLiteral("tmp.ini"); }
    // The copies kept of refused files, oldest name first.
    QStringList refusedCopies() const
    {
        return QDir(Configurator::instance()->configFolder())
            .entryList({QStringLiteral("tmp-refused-*.ini")}, QDir::Files, QDir::Name);
    }

    GradHome m_home;
    QStringList m_messages;
    ModelGrResults *m_model = nullptr;
};

void TestGradResults::initTestCase()
{
    UserMessage::setHandler([this](const QString &text) { m_messages << text; });
    Configurator::create(this);
    ModelDatabaseList::create(this);
    ModelGrResults::create(this);
    m_model = ModelGrResults::instance();
    Configurator::instance()->setHook(Configurator::TmpGraduationResults, m_model);
}

void TestGradResults::init()
{
    m_messages.clear();
    QFile::remove(tmpPath());
}

void TestGradResults::loadInto(ModelGrResults *model)
{
    Configurator *conf = Configurator::instance();
    conf->setHook(Configurator::TmpGraduationResults, model);
    conf->loadTmp();
    conf->setHook(Configurator::TmpGraduationResults, m_model);
}

void TestGradResults::layoutKeepsTheSensorsPoints()
{
    m_model->setLayout(3, {"11", "22"});
    m_model->setPoint(0, 0, "11", 20.0, 20.5);
    m_model->setPoint(1, 1, "22", 40.0, 40.25);
    QSignalSpy save(m_model, &ModelGrResults::signalSaveEnable);
    m_model->setLayout(4, {"33", "22", "11"});
    QCOMPARE(save.count(), 1);
    QCOMPARE(save.first().first().toBool(), false);
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(m_model->columnCount(), 8);
    const QVector<GrResultRow> &rows = m_model->rows();
    QVERIFY(!rows[0].points[0].measured);
    QVERIFY(rows[1].points[1].measured);
    QCOMPARE(rows[1].points[1].sensor, 40.25);
    QVERIFY(rows[2].points[0].measured);
    QCOMPARE(rows[2].points[0].reference, 20.0);
    QCOMPARE(rows[2].points.size(), 4);
    QVERIFY(rows[2].serial.isEmpty()); // the next point names it again
}

void TestGradResults::layoutOfTheSameShapeChangesNothing()
{
    m_model->setLayout(2, {"1", "2"});
    m_model->setPoint(0, 0, "1", 1.0, 1.5);
    QSignalSpy reset(m_model, &QAbstractItemModel::modelReset);
    m_model->setLayout(2, {"7", "8"});
    QCOMPARE(reset.count(), 0);
    QCOMPARE(m_model->rows()[0].serial, QStringLiteral("1"));
    QVERIFY(m_model->rows()[0].points[0].measured);
}

void TestGradResults::pointOutsideChangesNothing()
{
    m_model->setLayout(2, {"77"});
    m_model->setPoint(2, 0, "9", 1.0, 2.0);
    m_model->setPoint(0, 1, "9", 1.0, 2.0);
    m_model->setPoint(-1, 0, "9", 1.0, 2.0);
    QVERIFY(m_model->rows()[0].serial.isEmpty());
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
    m_model->setData(m_model->index(1, 0), int(Qt::Unchecked), Qt::CheckStateRole);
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
    QVERIFY(!restarted.rows()[1].ticked);
}

// Counts out of range or not numbers are refused like missing ones: nothing
// of the file is taken, and the file stays as it was.
void TestGradResults::storedCountsOutsideAreRefused_data()
{
    QTest::addColumn<QString>("counts");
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
    const QByteArray text = QStringLiteral("[COMMON]\n%1\n\n[0]\n&prSerial=401\n&prCoeffA=0.5\n\n")
                                .arg(counts)
                                .toUtf8();
    QFile f(tmpPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    ModelGrResults restarted;
    loadInto(&restarted);
    QCOMPARE(restarted.rowCount(), 1);
    QVERIFY(restarted.rows().isEmpty());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), text);
}

// Coefficients and readings of "tmp.ini" that are not finite numbers are no
// value; such a row is not saved, and the message says why.
void TestGradResults::storedNumbersThatAreNoValue()
{
    const QStringList coefficients{"inf", "1e999", "nan", "abc", "", "-inf"};
    QString text = QStringLiteral("[COMMON]\ncountD=7\ncountP=2\n\n");
    for (int i = 0; i < 7; ++i) {
        const QString a = i < coefficients.size() ? coefficients.at(i) : QStringLiteral("0.5");
        text += QStringLiteral("[%1]\n&prSerial=%2\n&prCoeffA=%3\n&prCoeffB=0.001\n&prCoeffC=0\n"
                               "&prCheck=1\n&prCoeffError=0\n")
                    .arg(i)
                    .arg(501 + i)
                    .arg(a);
        text += QStringLiteral("P\\0\\&prInit=1\nP\\0\\&prDevice=%1\nP\\0\\&prEtalon=20\n")
                    .arg(i == 6 ? QStringLiteral("abc") : QStringLiteral("20.5"));
        text += QStringLiteral("P\\1\\&prInit=1\nP\\1\\&prDevice=40.75\nP\\1\\&prEtalon=40\n\n");
    }
    QFile f(tmpPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    ModelGrResults restarted;
    loadInto(&restarted);
    QCOMPARE(restarted.rowCount(), 7);
    for (int i = 0; i < coefficients.size(); ++i) {
        QVERIFY2(std::isnan(restarted.rows()[i].coeffA), qPrintable(coefficients.at(i)));
        QCOMPARE(restarted.rows()[i].coeffB, 0.001);
    }
    QCOMPARE(restarted.rows()[6].coeffA, 0.5);
    QVERIFY(std::isnan(restarted.rows()[6].points[0].sensor));
    QCOMPARE(restarted.rows()[6].points[1].sensor, 40.75);

    m_messages.clear();
    restarted.saveAll();
    QCOMPARE(m_messages.size(), 1);
    for (int i = 0; i < coefficients.size(); ++i)
        QVERIFY2(m_messages[0].contains(QStringLiteral("%1 — коэффициенты не заданы числами").arg(501 + i)),
                 qPrintable(m_messages[0]));
    QCOMPARE(GradHome::sqlite(QStringLiteral("SELECT serial FROM table_grad WHERE serial BETWEEN 501 AND 507")),
             QStringLiteral("507"));
}

// A file whose counts are refused keeps its results: before the first write
// after it a copy of it is made, and the user is told where; a file that was
// loaded is written over as always.
void TestGradResults::refusedFileIsKeptBeforeItIsWritten_data()
{
    QTest::addColumn<QString>("common");
    QTest::addColumn<bool>("byCompute");
    QTest::addColumn<bool>("refused");
    QTest::newRow("negative rows, compute")
        << QStringLiteral("[COMMON]\ncountD=-5\ncountP=2\n\n") << true << true;
    QTest::newRow("points not a number, save")
        << QStringLiteral("[COMMON]\ncountD=1\ncountP=abc\n\n") << false << true;
    QTest::newRow("no counts, compute") << QString() << true << true;
    QTest::newRow("counts within range, save")
        << QStringLiteral("[COMMON]\ncountD=1\ncountP=2\n\n") << false << false;
}

void TestGradResults::refusedFileIsKeptBeforeItIsWritten()
{
    QFETCH(QString, common);
    QFETCH(bool, byCompute);
    QFETCH(bool, refused);
    for (const QString &name : refusedCopies())
        QVERIFY(QFile::remove(Configurator::instance()->configFolder() + name));
    const QByteArray text = (common + QStringLiteral("[0]\n&prSerial=401\n&prCoeffA=0.5\n&prCoeffB=0.001\n"
                                                     "&prCoeffC=0\n&prCheck=1\n&prCoeffError=0\n"
                                                     "P\\0\\&prInit=1\nP\\0\\&prDevice=20.5\n"
                                                     "P\\0\\&prEtalon=20\n\n"))
                                .toUtf8();
    QFile f(tmpPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    Configurator *conf = Configurator::instance();
    ModelGrResults restarted;
    conf->setHook(Configurator::TmpGraduationResults, &restarted);
    const auto restore = qScopeGuard([&] { conf->setHook(Configurator::TmpGraduationResults, m_model); });
    conf->loadTmp();
    const QString file = QDir::toNativeSeparators(tmpPath());
    if (refused) {
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains(QStringLiteral("не загружены")) && m_messages[0].contains(file),
                 qPrintable(m_messages[0]));
        QVERIFY(restarted.rows().isEmpty());
    } else {
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(restarted.rows().size(), 1);
    }

    // A new run writes its results.
    restarted.setLayout(2, {"402"});
    restarted.setPoint(0, 0, "402", -20.0, -19.5);
    restarted.setPoint(1, 0, "402", 40.0, 40.25);
    m_messages.clear();
    if (byCompute)
        restarted.computeAll();
    else
        restarted.saveAll();
    const QStringList copies = refusedCopies();
    if (refused) {
        QCOMPARE(copies.size(), 1);
        QFile copy(conf->configFolder() + copies.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), text);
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
    QCOMPARE(stored, QByteArray("1 2 402"));

    // One copy is enough: later writes go to the file alone.
    m_messages.clear();
    restarted.computeAll();
    QCOMPARE(m_messages, QStringList{"Вычисление коэффициентов завершено"});
    QCOMPARE(refusedCopies(), copies);
}

void TestGradResults::withoutFileTheTableStays()
{
    ModelGrResults restarted;
    loadInto(&restarted);
    QCOMPARE(restarted.rowCount(), 1);
    QVERIFY(restarted.rows().isEmpty());
    QVERIFY(restarted.isEmpty());
}

// A row without a decimal serial and a row whose fit failed are not stored; the
// others are, and the user learns which were not.
void TestGradResults::saveAllStoresGoodRowsAndNamesTheOthers()
{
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
    QVERIFY2(m_messages[0].startsWith(QStringLiteral("Ошибка сохранения в базу данных!")),
             qPrintable(m_messages[0]));
    QVERIFY(m_messages[0].contains(QStringLiteral("строка 2 — серийный номер не задан числом")));
    QVERIFY(m_messages[0].contains(QStringLiteral("203 — коэффициенты не вычислены")));
    QVERIFY(!m_messages[0].contains(QStringLiteral("201")));
    QCOMPARE(GradHome::sqlite(QStringLiteral("SELECT serial FROM table_grad WHERE serial IN (201, 203)")),
             QStringLiteral("201"));
    // deviation 0.2 + 0.001·t of the reference t is 0.2 − 0.0002/1.001 + (0.001/1.001)·s of the reading s
    const QString stored = GradHome::sqlite(QStringLiteral(
        "SELECT round(coeffA, 9), round(coeffB, 9), maxDelta FROM table_grad WHERE serial = 201"));
    QCOMPARE(stored, QStringLiteral("0.1998002|0.000999001|0.25"));
}

void TestGradResults::displayTexts()
{
    m_model->setLayout(2, {"5"});
    m_model->setPoint(0, 0, "5", 20.0, 20.5);
    m_model->setPoint(1, 0, "5", 40.0, std::nan(""));
    QCOMPARE(m_model->index(0, 4).data().toString().endsWith(QStringLiteral("   (0.500)")), true);
    QCOMPARE(m_model->index(0, 5).data().toString(), QStringLiteral("-"));
    QCOMPARE(m_model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(m_model->index(0, 0).data(Qt::UserRole + 3).toInt(), 14);
    QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Серийный №"));
    QVERIFY(m_model->headerData(4, Qt::Horizontal).toString().endsWith(QStringLiteral(" °C")));
    QVERIFY(!m_model->headerData(6, Qt::Horizontal).isValid());
    // A point not yet taken has no temperature to head its column.
    m_model->setLayout(3, {"5"});
    QCOMPARE(m_model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("40 °C"));
    QCOMPARE(m_model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("-"));
}

QTEST_MAIN(TestGradResults)
#include "tst_grad_results.moc"

// The graduation setup table: its rows, locks, "conf.ini" keys and the channel
// configuration it gives the calibrator.
#include "device/DeviceNavu.h"
#include "device/ModelControl.h"
#include "device/SettingsChAux.h"
#include "device/SettingsChPrime.h"
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "framework/TypedNumber.h"
#include "graduation/ModelGrConfig.h"
#include "metrology/RtdNsx.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Reads column 0, the row titles, in row order. The position of a title in the list is therefore
// its row number, and the tests use it directly as a row for index().
QStringList shownNames(const QAbstractItemModel *model)
{
    QStringList names;
    for (int r = 0; r < model->rowCount(); ++r)
        names << model->index(r, 0).data().toString();
    return names;
}

// Saving and loading share this one path; only the write flag given to open() differs. The same
// exchangeSettings() call serves both directions inside the SPEC group, and the result is whatever
// close() returns.
bool exchange(const QString &path, bool write, ModelGrConfig *config)
{
    ConfiguratorBackendDirect store;
    store.open(write, path);
    store.beginGroup(QStringLiteral("SPEC"));
    config->exchangeSettings(&store);
    store.endGroup();
    return store.close();
}
} // namespace

class TestGradSetup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void defaultRows();
    void manualReferenceRows();
    void pointCountIsClamped();
    void runningLocksReferenceAndPoints();
    void changedIsAnnouncedOnce();
    void settingsKeepTheUsedPoints();
    void channelConfiguration();
    void numbersShownAsRead_data();
    void numbersShownAsRead();

private:
    // Lives as long as the test object and is removed with its contents on destruction, so the
    // conf.ini written here never lands in a real settings folder.
    QTemporaryDir m_dir;
};

// Qt Test runs this once before the other slots. The order matters: ModelControl::create() is
// handed the device instance, so the device has to be created first. These singletons are shared
// by all the tests that follow, including any values left in them.
void TestGradSetup::initTestCase()
{
    GlobalTexts::create();
    DeviceNavu::create();
    DeviceNavu::instance()->blockInfo.setData(0, 1);
    ModelControl::create(DeviceNavu::instance());
}

void TestGradSetup::defaultRows()
{
    ModelGrConfig config;
    QCOMPARE(config.rowCount(), 0); // until the pages ask for the rows
    config.rebuildRows();
    const QStringList names = shownNames(&config);
    // Twelve fixed rows plus the four default points make 16. The points sit in rows 11 to 14,
    // which is why row 11 is Точка 1 and row 14 is Точка 4 below.
    QCOMPARE(names.size(), 16);
    QCOMPARE(names.mid(0, 2), (QStringList{"Режим отображения", "Тип эталона"}));
    QCOMPARE(names.mid(4, 6), (QStringList{"t от -50 ˚C до 0 ˚C", "Rtt", "a", "b", "c", ""}));
    QCOMPARE(names.mid(10),
             (QStringList{"Количество точек", "Точка 1", "Точка 2", "Точка 3", "Точка 4", "Вывод данных"}));
    QCOMPARE(config.index(2, 1).data().toString(), QStringLiteral("Коэффициенты отклонения от МТШ-90"));
    QCOMPARE(config.index(11, 1).data().toString(), QStringLiteral("-35 °C"));
    QCOMPARE(config.index(14, 1).data().toString(), QStringLiteral("75 °C"));
    // pointTemperature() counts from 0 while the titles count from 1, so this is Точка 2.
    QCOMPARE(config.pointTemperature(1), 2.0);
    QCOMPARE(config.etalonR0->value(), 100.0);
    QVERIFY(config.isDeviationMode());
    QVERIFY(!config.isManualReference());
    QVERIFY(!config.isCorrectedOutput());
}

void TestGradSetup::manualReferenceRows()
{
    ModelGrConfig config;
    config.etalonType->setValue(1);
    config.pointsCount->setValue(50);
    config.rebuildRows();
    const QStringList names = shownNames(&config);
    // With the manual reference only five rows are not points: 50 + 5 = 55. The last point is in
    // row 53, and one row follows it.
    QCOMPARE(names.size(), 55);
    QVERIFY(!names.contains(QStringLiteral("Rtt")));
    QCOMPARE(names.at(53), QStringLiteral("Точка 50"));
    QVERIFY(config.isManualReference());
}

// Both limits are exercised: 1 is raised to 2 and 60 is lowered to 50. The check goes through
// pointCount(), the figure the other code should rely on.
void TestGradSetup::pointCountIsClamped()
{
    ModelGrConfig config;
    config.pointsCount->setValue(1);
    QCOMPARE(config.pointCount(), 2);
    config.pointsCount->setValue(60);
    QCOMPARE(config.pointCount(), 50);
}

void TestGradSetup::runningLocksReferenceAndPoints()
{
    ModelGrConfig config;
    config.setRunning(true);
    config.rebuildRows();
    QVERIFY(config.isRunning());
    // points[49] lies far beyond the default four points, so the lock must reach the points that
    // have no row as well as the shown ones.
    for (HParameter *p : std::initializer_list<HParameter *>{
             config.etalonR0, config.etalonA, config.pointsCount, config.points[0], config.points[49]})
        QVERIFY(!p->isEditable());
    QVERIFY(config.displayMode->isEditable());
    QVERIFY(config.etalonType->isEditable());
    QVERIFY(config.dataOutput->isEditable());
    // The row is looked up by title so that the colour check follows Rtt if rows are moved. Row 2,
    // a heading, keeps its own colour during a run.
    const int rtt = shownNames(&config).indexOf(QStringLiteral("Rtt"));
    QCOMPARE(config.index(rtt, 1).data(Qt::BackgroundRole).value<QColor>(), QColor("#f7f7e6"));
    QCOMPARE(config.index(2, 1).data(Qt::BackgroundRole).value<QColor>(), QColor("#edf1eb"));
    config.setRunning(false);
    QVERIFY(config.points[0]->isEditable());
}

void TestGradSetup::changedIsAnnouncedOnce()
{
    ModelGrConfig config;
    config.rebuildRows();
    // The spy is attached after rebuildRows(), so only signals caused by setChanged() are counted.
    // The second call passes the value already set and must emit nothing.
    QSignalSpy changes(&config, &QAbstractItemModel::dataChanged);
    config.setChanged(true);
    config.setChanged(true);
    QCOMPARE(changes.count(), 1);
}

void TestGradSetup::settingsKeepTheUsedPoints()
{
    const QString path = m_dir.filePath(QStringLiteral("conf.ini"));
    ModelGrConfig saved;
    saved.pointsCount->setValue(3);
    saved.points[2]->setValue(42.5);
    saved.points[3]->setValue(99); // beyond the count: not saved
    saved.etalonR0->setValue(25.5);
    saved.etalonA->setValue(1.25e-5);
    saved.dataOutput->setValue(1); // not saved
    QVERIFY(exchange(path, true, &saved));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The key is stored with a literal "[i]", not an index, so it occurs once per saved point:
    // three for a count of 3.
    QCOMPARE(text.count(QStringLiteral("arrPointInfo[i]")), 3);
    int at = 0;
    for (const char *key : {"prDisplayMode", "prEtalonType", "prEtalonR0", "prEtalonA", "prEtalonB",
                            "prEtalonC", "prPointsCount"}) {
        // Checks presence and order together. A missing key gives -1 and a misplaced one gives an
        // offset below the previous key's; either fails next > at.
        const int next = text.indexOf(QLatin1String(key));
        QVERIFY2(next > at, key);
        at = next;
    }

    ModelGrConfig loaded;
    // A marker outside the saved count. It must still be -7 after loading, which shows that
    // neither the 99 nor a default was put into the fourth point.
    loaded.points[3]->setValue(-7);
    QVERIFY(exchange(path, false, &loaded));
    QCOMPARE(loaded.pointCount(), 3);
    QCOMPARE(loaded.pointTemperature(0), -35.0);
    QCOMPARE(loaded.pointTemperature(2), 42.5);
    QCOMPARE(loaded.pointTemperature(3), -7.0);
    QCOMPARE(loaded.etalonR0->value(), 25.5);
    // QCOMPARE on doubles uses a relative tolerance, so rounding this to six decimals in the file,
    // 0.000013 for example, would fail.
    QCOMPARE(loaded.etalonA->value(), 1.25e-5);
    // The saved setup had 1 here; 0 is the untouched value of the new object.
    QCOMPARE(int(loaded.dataOutput->value()), 0);
}

void TestGradSetup::channelConfiguration()
{
    ModelGrConfig config;
    config.etalonR0->setValue(25.5);
    config.etalonA->setValue(1e-5);
    config.etalonB->setValue(-2e-6);
    config.etalonC->setValue(0);
    RtdNsx *nsx = RtdNsx::instance();
    QVERIFY(nsx);
    // RtdNsx is a shared instance, so these two are made non-zero first. The zeros expected below
    // can then only come from configureChannel().
    nsx->prD1->setValue(3);
    nsx->prB2->setValue(4);
    config.configureChannel();
    SettingsChPrime *prime = ModelControl::instance()->chPrime();
    SettingsChAux *aux = ModelControl::instance()->chAux();
    QCOMPARE(int(prime->prConfigMode->value()), 1);
    QCOMPARE(int(prime->prActive->value()), 1);
    QCOMPARE(int(prime->prSignal->value()), 0);
    QCOMPARE(int(prime->prUscTs->value()), 17);
    QCOMPARE(int(prime->prWire->value()), 2);
    QCOMPARE(int(prime->prActiveExt->value()), 0);
    QCOMPARE(int(prime->prActiveRelay->value()), 0);
    QCOMPARE(nsx->prRtt->value(), 25.5);
    QCOMPARE(nsx->prA1->value(), 1e-5);
    // The single coefficient a is written to both prA1 and prA2, whereas b goes to prB1 alone and
    // prB2 is cleared.
    QCOMPARE(nsx->prA2->value(), 1e-5);
    QCOMPARE(nsx->prB1->value(), -2e-6);
    QCOMPARE(nsx->prC1->value(), 0.0);
    QCOMPARE(nsx->prD1->value(), 0.0);
    QCOMPARE(nsx->prB2->value(), 0.0);
    QCOMPARE(int(aux->prActive->value()), 1);
    QCOMPARE(int(aux->prSignal->value()), 5);
    QCOMPARE(int(aux->prDisplayDecimals->value()), 3);
    QCOMPARE(int(aux->prOneWireReadMode->value()), 1);
}

// A point or Rtt of four digits is shown as the editors read it back, in
// every locale: no group separator ("1,500" would be read as 1.5).
void TestGradSetup::numbersShownAsRead_data()
{
    QTest::addColumn<QLocale>("locale");
    QLocale c = QLocale::c();
    // QLocale::c() omits group separators by default. Without this reset 1500 would have no comma
    // and the row would not exercise the case.
    c.setNumberOptions(QLocale::DefaultNumberOptions); // as the system's C locale gives it
    QTest::newRow("C") << c;
    QTest::newRow("ru_RU") << QLocale(QStringLiteral("ru_RU"));
    QTest::newRow("en_US") << QLocale(QStringLiteral("en_US"));
}

void TestGradSetup::numbersShownAsRead()
{
    QFETCH(QLocale, locale);
    ModelGrConfig setup;
    ModelGrConfig *config = &setup;
    // This points at the locale shared by the whole program, so it is overwritten in place and
    // must be put back. Both texts are fetched before the restore, and the checks come after it
    // because a failing QVERIFY2 returns at once and would leave the wrong locale to later code.
    QLocale *shown = GlobalTexts::instance()->locale();
    const QLocale before = *shown;
    *shown = locale;
    config->points[0]->setValue(1500);
    config->etalonR0->setValue(1234.5);
    config->rebuildRows();
    const QStringList names = shownNames(config);
    const QString pointText = config->index(names.indexOf(QStringLiteral("Точка 1")), 1).data().toString();
    const QString rttText = config->index(names.indexOf(QStringLiteral("Rtt")), 1).data().toString();
    *shown = before;
    QVERIFY2(pointText.endsWith(QStringLiteral(" °C")), qPrintable(pointText));
    // Drops the three characters of " °C", whose presence was just checked, leaving only the
    // number for TypedNumber.
    const TypedNumber p = TypedNumber::read(pointText.chopped(3));
    QVERIFY2(p.number && p.value == 1500, qPrintable(pointText));
    const TypedNumber r = TypedNumber::read(rttText);
    QVERIFY2(r.number && r.value == 1234.5, qPrintable(rttText));
}

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(TestGradSetup)
#include "tst_grad_setup.moc"

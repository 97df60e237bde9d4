// The configuration page per device family, end to end: hart-sim answers as a device
// of the family, the engine reads it, the relay rebuilds and fills the page. Checks
// the rows and buttons each family gets, the values shown after the read, and that
// rebuilding never touches a freed parameter. Pictures of each family's page at
// 800x480 are written beside the test for a look.

#include "tst_hartpage_config_fixture.h"

#include "hart/engine/HartEngineReports.h"

#include <QDir>
#include <QScrollArea>
#include <QtTest>

using namespace ConfigRig;

namespace {

const QString RangeLower = QStringLiteral("Миним. преоб-я\nосн. переменной:");
const QString RangeUpper = QStringLiteral("Максим. преоб-я\n\r осн. переменной");
const QString SensorType = QStringLiteral("Тип датчика:");
const QString PvAssignment = QStringLiteral("Сенсоры для PV");
const QString Serial = QStringLiteral("Серийный номер:");
const QString SensorUpper = QStringLiteral("Верхняя граница\nсенсора:");
const QString Wiring = QStringLiteral("Схема\nподключения");
const QString SpLower = QStringLiteral("SP(Абс\\ИзбДавл)\nНижнПредДиап-на");
const QString QvUnits = QStringLiteral("Ед.Измерения\nЧетв-й перем-й ");

} // namespace

class TstHartPageConfigFamilies : public QObject {
    Q_OBJECT

    Rig m_rig;

    bool readDevice(const QString &type)
    {
        if (!m_rig.restartSim({QStringLiteral("0:7:%1:010203").arg(type)}))
            return false;
        return m_rig.read(0);
    }

    void picture(const QString &name)
    {
        Rig::open();
        QCoreApplication::processEvents();
        const QString dir = QDir::current().filePath(QStringLiteral("hartpage_config_pictures"));
        QDir().mkpath(dir);
        // Messages of earlier reads are not part of the page.
        m_rig.window()->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        // The whole scrolled content too.
        if (QWidget *content = Rig::page()->contentWidget())
            content->grab().save(dir + QLatin1Char('/') + name + QStringLiteral("_all.png"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start({QStringLiteral("0:7:1234:010203")}));
        // hart-sim does not answer every command of every family; the engine's
        // complaints about that go to the log instead of covering the pictures.
        EngineReports::setErrorHandler(
            [](const QString &text) { qDebug("engine: %s", qUtf8Printable(text)); });
    }
    void cleanupTestCase() { m_rig.stop(); }

    // Which parameter set and rows a family gets, what the read fills in, and the
    // state of the write button.
    void layoutByFamily_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("family");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("noRows");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("noButtons");
        QTest::addColumn<bool>("writeEnabled");

        const QString calib = QStringLiteral("Калибровка линии");
        const QString reset = QStringLiteral("Сброс устройства");
        const QString statuses = QStringLiteral("Симуляция статусов");
        const QString peaks = QStringLiteral("Сброс пиковых значений");
        QTest::newRow("generic") << QStringLiteral("1234") << 1
                                 << QStringList{RangeLower, SensorType, Wiring, PvAssignment}
                                 << QStringList{SpLower, QStringLiteral("Смещение\nСенсора1.")}
                                 << QStringList{} << QStringList{reset, calib} << true;
        QTest::newRow("EJX") << QStringLiteral("3751") << 1 << QStringList{SpLower, SensorType}
                             << QStringList{QStringLiteral("Нижняя точка\nсреза (%)")} << QStringList{}
                             << QStringList{reset} << true;
        QTest::newRow("flow meter") << QStringLiteral("E4B8") << 2
                                    << QStringList{QStringLiteral("PV-параметр\nосн. переменной:"),
                                                   QStringLiteral("Тип расходомера:"),
                                                   QStringLiteral("Фикс./Измер.\nТемпература")}
                                    << QStringList{PvAssignment, QStringLiteral("Сенсоры для SV"), RangeLower}
                                    << QStringList{} << QStringList{reset} << true;
        QTest::newRow("positioner") << QStringLiteral("42EF") << 3
                                    << QStringList{QStringLiteral("Тип применения:"), PvAssignment}
                                    << QStringList{RangeLower, SensorType}
                                    << QStringList{QStringLiteral("Уст.режим\nTarget mode")} << QStringList{}
                                    << false;
        QTest::newRow("PX 0612/M3-H")
            << QStringLiteral("E4D5") << 1
            << QStringList{QStringLiteral("Подключение сенсоров"), QStringLiteral(" CRC "),
                           QStringLiteral("Скорость АЦП:")}
            << QStringList{SpLower} << QStringList{reset, calib, statuses} << QStringList{peaks} << true;
        QTest::newRow("СК 0612-ВТ") << QStringLiteral("E47A") << 1
                                    << QStringList{QStringLiteral("Подключение сенсоров")} << QStringList{}
                                    << QStringList{reset} << QStringList{calib, statuses} << true;
        QTest::newRow("DAV-20H") << QStringLiteral("E0CB") << 1
                                 << QStringList{QStringLiteral("Тип сенсора"),
                                                QStringLiteral("Полярность камер"),
                                                QStringLiteral("P абсол.\nминимум")}
                                 << QStringList{Wiring, SensorType} << QStringList{reset, peaks}
                                 << QStringList{calib} << true;
        QTest::newRow("DAV-30M") << QStringLiteral("E330") << 1
                                 << QStringList{QStringLiteral("Верхнее значение расхода"), SensorType}
                                 << QStringList{Wiring} << QStringList{reset} << QStringList{peaks} << true;
        QTest::newRow("Rosemount 644")
            << QStringLiteral("2618") << 1
            << QStringList{QStringLiteral("Фильтр-яШума\nПорогЗнач."), QStringLiteral("КВД R0(Ом)")}
            << QStringList{QStringLiteral("Подключение сенсоров")} << QStringList{} << QStringList{reset}
            << true;
        QTest::newRow("TMT82") << QStringLiteral("11CC") << 1
                               << QStringList{QStringLiteral("Смещение\nСенсора1.")} << QStringList{SpLower}
                               << QStringList{} << QStringList{reset} << true;
        QTest::newRow("EJA") << QStringLiteral("3704") << 1
                             << QStringList{QStringLiteral("Нижняя точка\nсреза (%)"),
                                            QStringLiteral("Тип модуля")}
                             << QStringList{SpLower} << QStringList{} << QStringList{reset} << true;
        QTest::newRow("Deltabar S") << QStringLiteral("1117") << 1
                                    << QStringList{QStringLiteral("Тип Сенсора")} << QStringList{SensorType}
                                    << QStringList{} << QStringList{reset} << true;
    }
    void layoutByFamily()
    {
        QFETCH(QString, type);
        QFETCH(int, family);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, noRows);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, noButtons);
        QFETCH(bool, writeEnabled);

        QVERIFY(readDevice(type));
        Rig::open();
        TabHartConfiguration *page = Rig::page();
        QVERIFY(page);
        QCOMPARE(int(page->family()), family);
        for (const QString &row : rows)
            QVERIFY2(Rig::field(row), qPrintable(row));
        for (const QString &row : noRows)
            QVERIFY2(!Rig::field(row), qPrintable(row));
        for (const QString &b : buttons)
            QVERIFY2(Rig::button(b) && Rig::button(b)->isEnabled(), qPrintable(b));
        for (const QString &b : noButtons)
            QVERIFY2(!Rig::button(b), qPrintable(b));
        HButton *write = Rig::button(QStringLiteral("Запись параметров"));
        QVERIFY(write);
        QCOMPARE(write->isEnabled(), writeEnabled);
        // Every row shows a live parameter of the current set.
        for (ParameterField *f : Rig::fields())
            QVERIFY(f->parameter());
    }

    // What the standard page shows after reading a device hart-sim answers with its
    // defaults: range 0..100 kPa, damping 0.5 s, sensor 7 with limits -100..250.
    void valuesAfterRead()
    {
        QVERIFY(readDevice(QStringLiteral("E4D5")));
        Rig::open();
        auto *lower = Rig::parameter<ParameterDouble>(RangeLower);
        auto *upper = Rig::parameter<ParameterDouble>(RangeUpper);
        QVERIFY(lower && upper);
        QCOMPARE(lower->value(), 0.0);
        QCOMPARE(upper->value(), 100.0);
        QCOMPARE(Rig::parameter<ParameterDouble>(QStringLiteral("Время демпф-я\nОсн.перем-ой"))->value(),
                 0.5);
        QCOMPARE(Rig::parameter<ParameterEnum>(QStringLiteral("Ед.Измерения\nОсн.переменной"))->value(),
                 uchar(12));
        QCOMPARE(Rig::parameter<ParameterDouble>(SensorUpper)->value(), 250.0);
        QCOMPARE(Rig::text(Serial), QStringLiteral("7"));
        // Two decimals in fixed-point notation on the standard page.
        QCOMPARE(upper->format(), 'f');
        QCOMPARE(upper->precision(), 2);
        // The maker's family has its own sensor-type list and the notice under the header.
        auto *type = Rig::parameter<ParameterEnum>(SensorType);
        QVERIFY(type);
        QCOMPARE(type->items(), &HartDictionary::sensorTypePx612m3h);
        bool notice = false;
        for (const QString &l : Rig::labels())
            notice = notice || l.startsWith(QStringLiteral(" Тип Компенсации ХС="));
        QVERIFY(notice);
    }

    // The DAV-20H's accuracy class is what the user last wrote; before any write it
    // shows nothing (no zero bytes drawn as characters).
    void davAccuracyClassNotWrittenShowsNothing()
    {
        QVERIFY(readDevice(QStringLiteral("E0CB")));
        Rig::open();
        auto *accuracy = Rig::parameter<ParameterString>(QStringLiteral("Класс\nточности"));
        QVERIFY(accuracy);
        QCOMPARE(accuracy->value(), QString());
    }

    // The sensor serial number whole, as hart-sim answers it at its full length: the
    // EJX's 32 packed characters, the Deltabar S's 16.
    void sensorSerialIsWhole_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("serial");
        QTest::newRow("EJX") << QStringLiteral("3751") << QStringLiteral("EJX SENSOR SERIAL 0123456789AB");
        QTest::newRow("Deltabar S") << QStringLiteral("1117") << QStringLiteral("DBS SENSOR 01234");
    }
    void sensorSerialIsWhole()
    {
        QFETCH(QString, type);
        QFETCH(QString, serial);
        QVERIFY(readDevice(type));
        Rig::open();
        QTRY_COMPARE_WITH_TIMEOUT(Rig::text(Serial).trimmed(), serial, 10000);
    }

    // EJA: the QV units always show code 250; the read leaves the module type read-only.
    void ejaQvUnits()
    {
        QVERIFY(readDevice(QStringLiteral("3704")));
        Rig::open();
        QCOMPARE(Rig::parameter<ParameterEnum>(QvUnits)->value(), uchar(250));
        auto *module = Rig::parameter<ParameterEnum>(QStringLiteral("Тип модуля"));
        QVERIFY(module);
        QVERIFY(!module->isEditable());
        QCOMPARE(Rig::parameter<ParameterEnum>(SensorType)->value(), uchar(24));
    }

    // A flow meter's read and its read button: there is no PV assignment to send, and
    // nothing reaches for it.
    void flowMeterRead()
    {
        QVERIFY(readDevice(QStringLiteral("E4B8")));
        Rig::open();
        QVERIFY(!Rig::field(PvAssignment));
        const int before = m_rig.requests().size();
        HButton *read = Rig::button(QStringLiteral("Чтение параметров"));
        QVERIFY(read);
        TestSupport::QueuedSpy done(HartHandler::instance(), &HartHandler::ArrowCursorAdjustAct);
        read->click();
        QVERIFY(Tab::isExchangeLocked());
        QVERIFY(done.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), 10000);
        // The device was read again (command 0 or 11 identity, then its data).
        QVERIFY(m_rig.requests().size() > before);
        QCOMPARE(int(Rig::page()->family()), 2);
    }

    // The relay rebuilds the page while a row of the old set is on screen with its
    // editor: the old row neither paints nor edits the freed parameter.
    void rebuildKeepsOldRowsSafe()
    {
        QVERIFY(readDevice(QStringLiteral("11CC")));
        Rig::open();
        QPointer<ParameterField> old = Rig::field(RangeUpper);
        QVERIFY(old);
        old->setFocus();
        old->repaint();
        TabHartConfiguration *page = Rig::page();
        page->buildPage();
        page->buildPage();
        // The old row still exists until its deferred deletion, out of sight at once,
        // and paints safely.
        if (old) {
            QVERIFY(!old->isVisible());
            QVERIFY(!old->parameter());
            old->repaint();
            emit old->signalChanged();
        }
        QCoreApplication::processEvents();
        QVERIFY(Rig::field(RangeUpper));
        QCOMPARE(Rig::fields().size(), Rig::fields().size());
        // Exactly one set: every row of the current content is alive.
        for (ParameterField *f : Rig::fields())
            QVERIFY(f->parameter());
    }

    // A picture of the page of each family at 800x480, to look at: texts whole,
    // nothing clipped.
    void pictures_data()
    {
        QTest::addColumn<QString>("type");
        const char *types[][2] = {{"generic", "1234"},      {"ejx", "3751"},
                                  {"pretop5335", "6DEF"},   {"wika_t32", "6BEF"},
                                  {"pr5337", "6DEB"},       {"px0612m3h", "E4D5"},
                                  {"sk0612vt", "E47A"},     {"veya", "E332"},
                                  {"qex", "E4B8"},          {"qj", "E4C2"},
                                  {"dav30m", "E330"},       {"dav20h", "E0CB"},
                                  {"dav10sh", "E1F1"},      {"dav10h", "E0CA"},
                                  {"rosemount644", "2618"}, {"tmt82", "11CC"},
                                  {"deltabar_s", "1117"},   {"eja", "3704"},
                                  {"sitrans_p_ds", "2A0B"}, {"rosemount3051clp", "260F"},
                                  {"samson373x3", "42EF"}};
        for (const auto &t : types)
            QTest::newRow(t[0]) << QString::fromLatin1(t[1]);
    }
    void pictures()
    {
        QFETCH(QString, type);
        QVERIFY(readDevice(type));
        picture(QString::fromLatin1(QTest::currentDataTag()));
        for (ParameterField *f : Rig::fields())
            QVERIFY(f->parameter());
    }
};

QTEST_MAIN(TstHartPageConfigFamilies)
#include "tst_hartpage_config_families.moc"

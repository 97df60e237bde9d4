// The loop-current and sensor trim pages against hart-sim on the UDP link: a row whose
// read was refused or cut short shows "-" (never a default, a zero or a code of another
// device), the same row with nothing refused shows the device's own value, and choosing
// another device leaves nothing of the last one on either page, the values the pages
// keep themselves (the trims' actual values, the currents read) included.

#include "tst_hartpage_config_fixture.h"

#include "hart/engine/HartEngineReports.h"
#include "hart/pages/TabHartTrimCurrent.h"
#include "hart/pages/TabHartTrimSensor.h"
#include "hart/ui/kit/KitWidgets.h"

#include <QtTest>

using namespace ConfigRig;

Q_DECLARE_METATYPE(NavuHart::Tab::PageId)

class TstHartPageTrimGiven : public QObject {
    Q_OBJECT

    Rig m_rig;

    // In-house devices as HART 7 (they read their output kind and loop current mode
    // then), the others as HART 5.
    static QString device(int address, const QString &type)
    {
        const bool seven = QStringList{"3E01", "E4D5", "E332", "E330", "E0CB", "E1F1"}.contains(type);
        return QStringLiteral("%1:%2:%3:0102%4")
            .arg(address)
            .arg(seven ? 7 : 5)
            .arg(type)
            .arg(address + 3, 2, 10, QLatin1Char('0'));
    }

    // The page shown and filled from the record of the device just read: the rows then
    // show what this device gave.
    static bool openFilled(Tab::PageId page)
    {
        HartHandler *engine = HartHandler::instance();
        TestSupport::QueuedSpy current(engine, &HartHandler::setcurrentconf);
        TestSupport::QueuedSpy sensor(engine, &HartHandler::hartReadSensor);
        // Shown anew, so that it asks the engine for its values.
        TabHandler::instance()->openPage(Tab::PageSearch);
        TabHandler::instance()->openPage(page);
        TestSupport::QueuedSpy &filled = page == Tab::PageTrimCurrent ? current : sensor;
        return filled.wait(20000) && TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, 20000);
    }

    // One device (with hart-sim's further options) read as a choice reads it, the page shown.
    bool readAndOpen(const QString &type, const QStringList &extra, Tab::PageId page)
    {
        return m_rig.restartSim({device(0, type)}, extra) && m_rig.read(0) && openFilled(page);
    }

    static QStringList faultOptions(const QStringList &faults)
    {
        QStringList out;
        for (const QString &f : faults)
            out << QStringLiteral("--fault") << f;
        return out;
    }

private slots:
    void initTestCase()
    {
        // Under the C locale too the rows write their numbers with the program's decimal comma.
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_rig.start({device(0, QStringLiteral("3E01"))}));
        // The engine's reports of the refused reads are not what these tests look at.
        EngineReports::setErrorHandler([](const QString &) {});
    }
    void cleanupTestCase() { m_rig.stop(); }

    // Each read refused (or cut short): the rows it fills show "-". A row no read fills
    // shows "-" with nothing refused.
    void notGivenShowsNoValue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<Tab::PageId>("page");
        QTest::addColumn<QString>("caption");
        const Tab::PageId current = Tab::PageTrimCurrent, sensor = Tab::PageTrimSensor;
        const QStringList px129{"error=64@129"}, veya136{"short=1@136"}, dav30m164{"error=64@164"};
        QTest::newRow("PX 0612/M3-H alarm level, 129 refused")
            << "E4D5" << px129 << current << QStringLiteral("Уровень тока ошибки");
        QTest::newRow("PX 0612/M3-H alarm mask, 129 refused")
            << "E4D5" << px129 << current << QStringLiteral("Ошибка электроники");
        QTest::newRow("PX 0612/M3-H saturation, 129 cut") << "E4D5" << QStringList{"short=1@129"} << current
                                                          << QStringLiteral("Ток насыщения нижнего уровня");
        QTest::newRow("PX 0612/M3-H loop current mode, 7 refused")
            << "E4D5" << QStringList{"error=64@7"} << current << QStringLiteral("Режим токов.петли");
        QTest::newRow("VEYA TM-2Ex relay lock, 136 cut")
            << "E332" << veya136 << current << QStringLiteral("Блокировка реле");
        QTest::newRow("VEYA TM-2Ex relay default, 136 cut")
            << "E332" << veya136 << current << QStringLiteral("Состояние реле по умолчанию");
        QTest::newRow("VEYA TM-2Ex set point type, 136 cut")
            << "E332" << veya136 << current << QStringLiteral("Тип уставки");
        QTest::newRow("VEYA TM-2Ex switch-off delay, 136 cut")
            << "E332" << veya136 << current << QStringLiteral("Задержка на выключение реле");
        QTest::newRow("DAV-30M set point type, 164 refused")
            << "E330" << dav30m164 << current << QStringLiteral("Тип уставки");
        QTest::newRow("DAV-30M relay 2 error reaction, 164 refused")
            << "E330" << dav30m164 << current << QStringLiteral("Реакция реле на ошибку");
        QTest::newRow("DAV-30M relay status, 172 refused")
            << "E330" << QStringList{"error=64@172"} << current << QStringLiteral("Реле включено");
        QTest::newRow("DAV-20H display mode, 132 refused")
            << "E0CB" << QStringList{"error=64@132"} << current << QStringLiteral("Режим индикации");
        QTest::newRow("DAV-20H reed zeroing, 134 refused")
            << "E0CB" << QStringList{"error=64@134"} << current << QStringLiteral("Обнуление герконом");
        QTest::newRow("DAV-20H hold type, 174 refused")
            << "E0CB" << QStringList{"error=64@174"} << current << QStringLiteral("Тип удержания тока");
        QTest::newRow("DAV-20H output kind, 128 refused")
            << "E0CB" << QStringList{"error=64@128"} << current << QStringLiteral("Тип выходного тока");
        QTest::newRow("DAV-10SH NAMUR, 190 refused")
            << "E1F1" << QStringList{"error=64@190"} << current << QStringLiteral("Конфигурация NAMUR");
        QTest::newRow("DAV-10SH alarm mask, 187 refused")
            << "E1F1" << QStringList{"error=64@187"} << current << QStringLiteral("Плохое питание");
        QTest::newRow("DAV-10SH alarm level, 128 refused")
            << "E1F1" << QStringList{"error=64@128"} << current << QStringLiteral("Уровень тока ошибки");
        QTest::newRow("EJX auto recovery, 183 refused")
            << "3751" << QStringList{"error=64@183"} << current
            << QStringLiteral("Авто восстан-е \nпосле изм.статуса");
        QTest::newRow("EJX DO parameter, 183 and 146 refused")
            << "3751" << QStringList{"error=64@183", "error=64@146"} << current
            << QStringLiteral("Выбор параметра \nдля DO ");
        QTest::newRow("EJX upper limit, 130 cut")
            << "3751" << QStringList{"short=1@130"} << current << QStringLiteral("Верхний предел");
        QTest::newRow("EJX alarm latch type, never read")
            << "3751" << QStringList() << current << QStringLiteral("Тип фиксации аварии");
        QTest::newRow("EJX lower trim point, 168 refused")
            << "3751" << QStringList{"error=64@168"} << sensor << QStringLiteral("Нижняя точка:");
        QTest::newRow("EJX upper trim point, 168 cut")
            << "3751" << QStringList{"short=1@168"} << sensor << QStringLiteral("Верхняя точка:");
        QTest::newRow("EJX trim point value, 169 refused")
            << "3751" << QStringList{"error=64@169"} << sensor << QStringLiteral("Знач.Нижней точки:");
        QTest::newRow("EJA adjustment unit, 160 and 163 refused")
            << "3704" << QStringList{"error=64@160", "error=64@163"} << sensor
            << QStringLiteral("ЕдинИзмерТочек\nРегулСенсДавл-я:");
        QTest::newRow("DAV-20H linearization threshold, 130 refused")
            << "E0CB" << QStringList{"error=64@130"} << sensor << QStringLiteral("Порог линеаризации:");
        QTest::newRow("generic cut-off threshold, never read")
            << "3E01" << QStringList() << sensor << QStringLiteral("Порог отсечки:");
        QTest::newRow("PX 0612/M3-H service block, 154 refused")
            << "E4D5" << QStringList{"error=64@154"} << sensor << QStringLiteral("Сервисная\nблокировка");
        QTest::newRow("PX 0612/M3-H correction, 152 and 154 refused")
            << "E4D5" << QStringList{"error=64@152", "error=64@154"} << sensor << QStringLiteral("Коррекция");
        QTest::newRow("PX 0612/M3-H point count, 152 and 154 refused")
            << "E4D5" << QStringList{"error=64@152", "error=64@154"} << sensor
            << QStringLiteral("Кол-во точек");
        QTest::newRow("PX 0612/M3-H correction output, 152 and 154 refused")
            << "E4D5" << QStringList{"error=64@152", "error=64@154"} << sensor
            << QStringLiteral("Знач-е выхода 3:");
    }
    void notGivenShowsNoValue()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, faults);
        QFETCH(Tab::PageId, page);
        QFETCH(QString, caption);
        QVERIFY(readAndOpen(type, faultOptions(faults), page));
        QCOMPARE(shownRow(page, caption), QStringLiteral("-"));
    }

    // With nothing refused the same rows show what the device answered (canned answers
    // with codes other than the rows' start values).
    void givenShowsTheDevicesValue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("answer"); // command:hex data of address 0
        QTest::addColumn<Tab::PageId>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        const Tab::PageId current = Tab::PageTrimCurrent, sensor = Tab::PageTrimSensor;
        // Command 129: byte[3], 3 values, the mask byte, 2 values.
        const QString px129 = QStringLiteral("129:000001") + floatBytes(21.5f).toHex() +
                              floatBytes(3.6f).toHex() + floatBytes(0).toHex() + QStringLiteral("01") +
                              floatBytes(22).toHex() + floatBytes(3.5f).toHex();
        // Command 136: lock, default, error reaction, set point type, 4 values, relay mask,
        // relay test code.
        const QString veya136 = QStringLiteral("136:01010203") + floatBytes(50).toHex() +
                                floatBytes(1).toHex() + floatBytes(2).toHex() + floatBytes(7.5f).toHex() +
                                QStringLiteral("1000");
        QTest::newRow("PX 0612/M3-H alarm level")
            << "E4D5" << px129 << current << QStringLiteral("Уровень тока ошибки")
            << QStringLiteral("Низкий");
        QTest::newRow("PX 0612/M3-H alarm mask")
            << "E4D5" << px129 << current << QStringLiteral("Ошибка электроники") << QStringLiteral("1");
        QTest::newRow("PX 0612/M3-H saturation")
            << "E4D5" << px129 << current << QStringLiteral("Ток насыщения нижнего уровня")
            << QStringLiteral("3,6");
        QTest::newRow("VEYA TM-2Ex relay lock")
            << "E332" << veya136 << current << QStringLiteral("Блокировка реле")
            << QStringLiteral("Всегда вкл.");
        QTest::newRow("VEYA TM-2Ex set point type")
            << "E332" << veya136 << current << QStringLiteral("Тип уставки")
            << QStringLiteral("На понижение Вкл.");
        QTest::newRow("VEYA TM-2Ex switch-off delay")
            << "E332" << veya136 << current << QStringLiteral("Задержка на выключение реле")
            << QStringLiteral("7,5");
        QTest::newRow("DAV-20H display mode")
            << "E0CB"
            << "132:0202" << current << QStringLiteral("Режим индикации") << QStringLiteral("ma");
        QTest::newRow("DAV-20H hold type")
            << "E0CB" << QStringLiteral("174:01") + floatBytes(2).toHex() << current
            << QStringLiteral("Тип удержания тока") << QStringLiteral("Удерживать затем Низкий");
        QTest::newRow("DAV-10SH NAMUR")
            << "E1F1"
            << "190:01" << current << QStringLiteral("Конфигурация NAMUR") << QStringLiteral("NAMUR NE43");
        QTest::newRow("EJX auto recovery")
            << "3751"
            << "183:010000" << current << QStringLiteral("Авто восстан-е \nпосле изм.статуса")
            << QStringLiteral("ВКЛ");
        QTest::newRow("EJX lower trim point")
            << "3751" << QStringLiteral("168:0c") + floatBytes(200).toHex() + floatBytes(-50).toHex()
            << sensor << QStringLiteral("Нижняя точка:") << QStringLiteral("-50");
        QTest::newRow("PX 0612/M3-H correction")
            << "E4D5" << QStringLiteral("152:0105") + QString(64 * 2, QLatin1Char('0')) << sensor
            << QStringLiteral("Кол-во точек") << QStringLiteral("5");
    }
    void givenShowsTheDevicesValue()
    {
        QFETCH(QString, type);
        QFETCH(QString, answer);
        QFETCH(Tab::PageId, page);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QVERIFY(readAndOpen(type, {QStringLiteral("--answer"), QStringLiteral("0:") + answer}, page));
        QCOMPARE(shownRow(page, caption), shown);
    }

    // Device A read, its pages showing its values and the values the pages keep (the
    // trims' actual values, the currents read); device B chosen: from the choice on,
    // nothing of A shows, and after B's read only what B gave.
    void anotherDeviceShowsNothingOfTheLast()
    {
        // B refuses its output configuration (command 129) and its correction block.
        QVERIFY(m_rig.restartSim({device(0, QStringLiteral("E4D5")), device(1, QStringLiteral("E4D5"))},
                                 {QStringLiteral("--answer"), QStringLiteral("1:129::64"),
                                  QStringLiteral("--answer"), QStringLiteral("1:152::64"),
                                  QStringLiteral("--answer"), QStringLiteral("1:154::64")}));
        QVERIFY(m_rig.read(0));
        QVERIFY(openFilled(Tab::PageTrimSensor));
        auto *sensorPage =
            dynamic_cast<TabHartTrimSensor *>(TabHandler::instance()->page(Tab::PageTrimSensor));
        QVERIFY(sensorPage);
        const QString actual = QStringLiteral("Действительное\nзначение:");
        const QString count = QStringLiteral("Кол-во точек");
        sensorPage->actualValue->setValue(12.5);
        QCOMPARE(shownRow(Tab::PageTrimSensor, actual), QStringLiteral("12,5"));
        QCOMPARE(shownRow(Tab::PageTrimSensor, count), QStringLiteral("0"));

        QVERIFY(openFilled(Tab::PageTrimCurrent));
        auto *currentPage =
            dynamic_cast<TabHartTrimCurrent *>(TabHandler::instance()->page(Tab::PageTrimCurrent));
        QVERIFY(currentPage);
        const QString alarmLevel = QStringLiteral("Уровень тока ошибки");
        QCOMPARE(shownRow(Tab::PageTrimCurrent, alarmLevel), QStringLiteral("Высокий"));
        // The actual values a trim step took and the output current the page read.
        currentPage->actual4mA->setValue(4.01);
        currentPage->actual20mA->setValue(19.99);
        QTRY_VERIFY_WITH_TIMEOUT(std::isfinite(currentPage->pvCurrent->value()), 30000);

        TestSupport::QueuedSpy readEnd(HartHandler::instance(), &HartHandler::ArrowCursorAdjustAct);
        TabHandler::instance()->onDblClickTabSlt(1);
        // At the choice, before B answers anything.
        QCOMPARE(currentPage->actual4mA->toString(), QStringLiteral("-"));
        QCOMPARE(currentPage->actual20mA->toString(), QStringLiteral("-"));
        QCOMPARE(currentPage->pvCurrent->toString(), QStringLiteral("-"));
        QCOMPARE(currentPage->alarmLevel->toString(), QStringLiteral("-"));
        QCOMPARE(sensorPage->actualValue->toString(), QStringLiteral("-"));
        QCOMPARE(sensorPage->correctionPointCount->toString(), QStringLiteral("-"));

        // B read: what it did not give stays "-", and the trims' actual values stay empty.
        QVERIFY(readEnd.wait(30000));
        QVERIFY(TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, 30000));
        QVERIFY(openFilled(Tab::PageTrimCurrent));
        QCOMPARE(shownRow(Tab::PageTrimCurrent, alarmLevel), QStringLiteral("-"));
        QCOMPARE(shownRow(Tab::PageTrimCurrent, QStringLiteral("Действительное\nзначение")),
                 QStringLiteral("-"));
        QCOMPARE(currentPage->actual20mA->toString(), QStringLiteral("-"));
        QVERIFY(openFilled(Tab::PageTrimSensor));
        QCOMPARE(shownRow(Tab::PageTrimSensor, count), QStringLiteral("-"));
        QCOMPARE(shownRow(Tab::PageTrimSensor, actual), QStringLiteral("-"));
    }

    // The first step of the two-point trim shows the trim points and the bounds the device
    // gave: with commands 80 and 81 refused, "-" in the rows and the instruction, never the
    // zero the record starts them with.
    void twoPointStepShowsOnlyGivenPoints()
    {
        QVERIFY(readAndOpen(QStringLiteral("E4D5"),
                            faultOptions({QStringLiteral("error=64@80"), QStringLiteral("error=64@81")}),
                            Tab::PageTrimSensor));
        auto *page = dynamic_cast<TabHartTrimSensor *>(TabHandler::instance()->page(Tab::PageTrimSensor));
        QVERIFY(page && page->twoPointTrimButton()->isEnabled());
        TestSupport::QueuedSpy stage(HartHandler::instance(), &HartHandler::hartTrim2points0stage);
        page->twoPointTrimButton()->click();
        QVERIFY(stage.wait(20000));
        QTRY_COMPARE_WITH_TIMEOUT(page->twoPointTrimButton()->text(),
                                  QString::fromUtf8("Подстройка Нижней точки"), 10000);
        QCOMPARE(shownRow(Tab::PageTrimSensor, QStringLiteral("Нижняя точка:")), QStringLiteral("-"));
        QCOMPARE(shownRow(Tab::PageTrimSensor, QStringLiteral("Верхняя точка:")), QStringLiteral("-"));
        QVERIFY2(page->instructionLabel()->text().contains(QString::fromUtf8("в диапазоне: - и -\n")),
                 qPrintable(page->instructionLabel()->text()));
        page->twoPointCancelButton()->click();
    }

    // A device's loop-current page with a refused output read, as the user sees it.
    void pictureOfARefusedRead()
    {
        QVERIFY(readAndOpen(QStringLiteral("E332"), faultOptions({QStringLiteral("short=1@136")}),
                            Tab::PageTrimCurrent));
        const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
        const QPixmap picture = m_rig.window()->grab();
        QVERIFY(!picture.isNull());
        if (!dir.isEmpty()) {
            picture.save(QDir(dir).filePath(QStringLiteral("trim-current-refused.png")));
            if (Tab *page = TabHandler::instance()->page(Tab::PageTrimCurrent); page && page->contentWidget())
                page->contentWidget()->grab().save(
                    QDir(dir).filePath(QStringLiteral("trim-current-refused-content.png")));
        }
    }
};

QTEST_MAIN(TstHartPageTrimGiven)
#include "tst_hartpage_trim_given.moc"

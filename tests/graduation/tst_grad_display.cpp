// The live graduation table without a calibrator: sensor numbers, rebuilding
// from the sensor list, the manual reference entry and the correction by the records.
#include "GradHome.h"
#include "GradPointList.h"

#include "framework/GlobalTexts.h"
#include "framework/UserMessage.h"
#include "graduation/ModelDatabaseList.h"
#include "graduation/ModelGrConfig.h"
#include "graduation/ModelGrDisplay.h"
#include "graduation/ModelGrResults.h"

#include <QColor>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <cmath>

// Each test builds its own ModelGrDisplay, but the settings, the results, the database list and
// the global texts are single objects made once in initTestCase. A test that changes a setting,
// the locale or the message handler therefore sets it back at its end, and the tests that fill the
// results clear them before and after.
class TestGradDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sensorNumber_data();
    void sensorNumber();
    void rowsFromTheSensorList();
    void sameSensorsKeepTheTable();
    void manualReferenceEntry_data();
    void manualReferenceEntry();
    void acceptWithoutRefreshDoesNothing();
    void allTakenNamesSensorsWithoutPoints_data();
    void allTakenNamesSensorsWithoutPoints();
    void correctionOnlyByRecordsThatFitTheirPoints_data();
    void correctionOnlyByRecordsThatFitTheirPoints();

private:
    // A member, so it is constructed with the test object, before initTestCase creates the models.
    GradHome m_home;
    ModelGrConfig *m_config = nullptr;
};

void TestGradDisplay::initTestCase()
{
    GlobalTexts::create();
    ModelGrConfig::create(this);
    // This is the shared settings object, not a copy: a value set through it stays for the tests
    // that follow until it is set back.
    m_config = ModelGrConfig::instance();
    ModelGrResults::create(this);
    ModelDatabaseList::create(this);
}

void TestGradDisplay::sensorNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number");
    // The digits after the dash, up to the first blank, are read as hexadecimal and given back in
    // decimal: 1F is 1 * 16 + 15 = 31. Without a dash the whole text is read, and digits that are
    // not hexadecimal come back as they stand.
    QTest::newRow("hex after the dash") << QStringLiteral("28-1F DS18B20") << QStringLiteral("31");
    QTest::newRow("no dash") << QStringLiteral("1F") << QStringLiteral("31");
    QTest::newRow("not hex") << QStringLiteral("28-ZZ x") << QStringLiteral("ZZ");
    QTest::newRow("as the calibrator lists it")
        << QStringLiteral("28-00000A1B2C3D   11325") << QString::number(0xA1B2C3DULL);
    // The largest 64-bit value, 2^64 - 1: a conversion through a signed or a 32-bit number could
    // not give it.
    QTest::newRow("64 bits") << QStringLiteral("28-FFFFFFFFFFFFFFFF")
                             << QStringLiteral("18446744073709551615");
}

void TestGradDisplay::sensorNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, number);
    QCOMPARE(ModelGrDisplay::sensorNumber(text), number);
}

void TestGradDisplay::rowsFromTheSensorList()
{
    ModelGrDisplay display;
    QStringList texts;
    // Twelve sensors, 28-0001 to 28-000c, are two more than the table takes.
    for (int i = 0; i < 12; ++i)
        texts << QStringLiteral("28-%1").arg(i + 1, 4, 16, QLatin1Char('0'));
    // The message is waited for below rather than expected at once, so setSensors is free to send
    // it from the event loop.
    QStringList told;
    UserMessage::setHandler([&told](const QString &text) { told << text; });
    display.setSensors(4, texts);
    // The sensors beyond the table are said, once.
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(told.first(), QStringLiteral("К калибратору подключено сенсоров: 12. В таблице градуировки и в "
                                          "опросе только первые 10, остальные не градуируются."));
    // Eleven rows are the reference row and ten sensors; five columns are the leading column and
    // one for each of the four points.
    QCOMPARE(display.rowCount(), 11);
    QCOMPARE(display.columnCount(), 5);
    QCOMPARE(display.row(0)->name, QStringLiteral("Эталон"));
    QCOMPARE(int(display.row(0)->channel), 2);
    QCOMPARE(display.row(10)->name, QStringLiteral("10"));
    // Sensor channels run on from 14 in row 1, so row 10 has 14 + 9 = 23. The reference row lies
    // outside that sequence, with channel 2.
    QCOMPARE(int(display.row(10)->channel), 23);
    QCOMPARE(display.headerData(1, Qt::Horizontal).toString(), QStringLiteral("-35 °C"));
    QCOMPARE(display.headerData(0, Qt::Vertical).toString(), QStringLiteral("Э"));
    // Point 3 is the last of four and does not exist in the layout of two points that follows, so
    // the rebuild has to bring the current point back to 0.
    display.setCurrentPoint(3);
    display.setSensors(2, texts.mid(0, 3));
    QCOMPARE(display.currentPoint(), 0);
    QCOMPARE(display.rowCount(), 4);
    QCOMPARE(display.columnCount(), 3);
    // Three sensors fit the table. Pending events are run first, so that a second message still in
    // the queue would be counted here.
    QCoreApplication::processEvents();
    QCOMPARE(told.size(), 1);
    // The handler holds a reference to the local list, so it has to go before the list does.
    UserMessage::setHandler({});
}

void TestGradDisplay::sameSensorsKeepTheTable()
{
    ModelGrDisplay display;
    const QStringList texts{QStringLiteral("28-0A"), QStringLiteral("28-0B")};
    display.setSensors(4, texts);
    // The check mark in column 0 makes a sensor active. It is the state that a needless rebuild
    // would lose, which is why it is set before the same list is given again.
    display.setData(display.index(1, 0), int(Qt::Checked), Qt::CheckStateRole);
    QCOMPARE(display.activeChannels(), QList<int>{14});
    // Created after the first setSensors, so the rebuild that filled the table is not counted.
    QSignalSpy reset(&display, &QAbstractItemModel::modelReset);
    display.setSensors(4, texts);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(display.activeCount(), 1);
    // The order of the sensors counts: the same two swapped are another list, so the model resets
    // and the mark is gone. The three inactive rows are both sensors and the reference row.
    display.setSensors(4, {texts[1], texts[0]});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(display.activeCount(), 0);
    QCOMPARE(display.inactiveCount(), 3);
}

void TestGradDisplay::manualReferenceEntry_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");
    // The same texts go through a locale with a decimal comma and two with a decimal point,
    // because the reading of a typed number must not depend on the locale.
    for (const char *l : {"ru_RU", "C", "en_US"}) {
        const QString locale = QString::fromLatin1(l);
        auto row = [&](const char *name, const QString &typed, bool accepted, double value) {
            QTest::addRow("%s, %s", l, name) << locale << typed << accepted << value;
        };
        row("point", QStringLiteral("12.5"), true, 12.5);
        row("comma", QStringLiteral("-0,25"), true, -0.25);
        row("exponent", QStringLiteral("1e2"), true, 100.0);
        // One reading in every locale: a separator is the decimal one, never a group separator.
        row("1,500", QStringLiteral("1,500"), true, 1.5);
        row("1.500", QStringLiteral("1.500"), true, 1.5);
        // The refused rows expect 2.0, the setup temperature of the point under test, which means
        // the cell was left as it was.
        row("1 500", QStringLiteral("1 500"), false, 2.0);
        // Russian number formatting puts a no-break space between thousands, so a reader that
        // follows the locale could take this for 1500.
        row("1 500 with a no-break space", QStringLiteral("1\u00a0500"), false, 2.0);
        row("1,2,3", QStringLiteral("1,2,3"), false, 2.0);
        // With both separators present one of them would have to group thousands, and no reading
        // allows that.
        row("1,500.5", QStringLiteral("1,500.5"), false, 2.0);
        row("not a number", QStringLiteral("abc"), false, 2.0);
        // Refused like the others but without a message, since there is no typed text to name.
        row("empty", QString(), false, 2.0);
        // Well formed as a number, but beyond the range of a double: it overflows to infinity and
        // has to be refused for its value, not for its spelling.
        row("infinite", QStringLiteral("1e999"), false, 2.0);
    }
}

// A typed reference that is no one number is refused with a message naming it:
// the cell keeps the point's temperature, it never becomes 0 °C or another number.
void TestGradDisplay::manualReferenceEntry()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    *GlobalTexts::instance()->locale() = QLocale(locale);
    QStringList messages;
    UserMessage::setHandler([&messages](const QString &text) { messages << text; });
    // With this setting at 1 the reference is typed by hand, so choosing a point asks for an
    // editor. It is set before the display is built and goes back to 0 at the end.
    m_config->etalonType->setValue(1);
    ModelGrDisplay display;
    display.setSensors(4, {QStringLiteral("28-0A")});
    QSignalSpy edit(&display, &ModelGrDisplay::signalRequestEdit);
    display.setCurrentPoint(1);
    QCOMPARE(edit.count(), 1);
    // The second argument of the signal is the column. Column 0 belongs to no point, so point 1 is
    // edited in column 2.
    QCOMPARE(edit.first().at(1).toInt(), 2);
    QCOMPARE(display.row(0)->cells[1].live.value, 2.0); // the point's setup temperature
    // The reference cell of the current point can be edited, while that of its neighbour, point 0,
    // cannot.
    QVERIFY(display.flags(display.index(0, 2)) & Qt::ItemIsEditable);
    QVERIFY(!(display.flags(display.index(0, 1)) & Qt::ItemIsEditable));
    QCOMPARE(display.setData(display.index(0, 2), typed, Qt::EditRole), accepted);
    QCOMPARE(display.row(0)->cells[1].live.value, value);
    QCOMPARE(int(display.row(0)->cells[1].live.state), 0);
    if (accepted)
        QCOMPARE(display.referenceValue(), value);
    // Tells the silent refusal of an empty text from the refusals that must name what was typed.
    const bool told = !accepted && !typed.isEmpty();
    QCOMPARE(messages.size(), told ? 1 : 0);
    if (told)
        QCOMPARE(messages.first(),
                 QStringLiteral("Значение %1 не принято: «Эталон» допускает только числа.").arg(typed));
    // The editor opens on the value in the form it reads back: no group separator.
    display.setData(display.index(0, 2), QStringLiteral("1234.5"), Qt::EditRole);
    QCOMPARE(display.data(display.index(0, 2), Qt::EditRole).toString(),
             QStringLiteral("1234") + QLocale(locale).decimalPoint() + QStringLiteral("5"));
    UserMessage::setHandler({});
    *GlobalTexts::instance()->locale() = QLocale::c();
    m_config->etalonType->setValue(0);
}

void TestGradDisplay::acceptWithoutRefreshDoesNothing()
{
    ModelGrDisplay display;
    display.setSensors(4, {QStringLiteral("28-0A")});
    // A point is current, but no reading has reached the display since it was built. Accepting
    // must then fail, mark no cell as taken and leave the current point where it is instead of
    // moving on.
    display.setCurrentPoint(0);
    QVERIFY(!display.acceptPoint());
    QVERIFY(!display.row(1)->cells[0].taken);
    QCOMPARE(display.currentPoint(), 0);
}

void TestGradDisplay::allTakenNamesSensorsWithoutPoints_data()
{
    QTest::addColumn<int>("lastTaken"); // points the results hold of the last sensor
    QTest::addColumn<QString>("told");
    // The closing hint is the same in each message; the sentence about incomplete sensors stands
    // before it where one is expected.
    const QString retake = QStringLiteral("Чтобы измерить точку заново, щёлкните по её заголовку в таблице.");
    QTest::newRow("every sensor at every point") << 2 << QStringLiteral("Все точки уже приняты. ") + retake;
    // Sensor 34 has no point at all here and one of two in the next row. Both give the same text,
    // because the message names the sensor and not the number of points it lacks.
    QTest::newRow("a sensor joined after the run")
        << 0
        << QStringLiteral("Все точки уже приняты. Показания сенсоров 34 приняты не во всех точках. ") +
               retake;
    QTest::newRow("a sensor at one point of two")
        << 1
        << QStringLiteral("Все точки уже приняты. Показания сенсоров 34 приняты не во всех точках. ") +
               retake;
}

// Points restored from the results are taken; "Принять" with every point taken
// says so, and names the sensors that still lack a point.
void TestGradDisplay::allTakenNamesSensorsWithoutPoints()
{
    QFETCH(int, lastTaken);
    QFETCH(QString, told);
    ModelGrResults *results = ModelGrResults::instance();
    results->clear();
    // These are the decimal numbers of the sensors given to the display below, 0x1F = 31 up to
    // 0x22 = 34. They have to agree for the display to find its points in the results.
    const QStringList serials{"31", "32", "33", "34"};
    QVERIFY(results->setLayout(2, serials));
    // The first three sensors get both points and the fourth as many as the data row says. The
    // reference comes before the reading, so point 1 is 20.25 read at 20.
    for (int i = 0; i < 4; ++i)
        for (int p = 0; p < (i < 3 ? 2 : lastTaken); ++p)
            results->setPoint(p, i, serials.at(i), 20.0 * p, 20.0 * p + 0.25);
    QStringList messages;
    UserMessage::setHandler([&messages](const QString &text) { messages << text; });
    ModelGrDisplay display;
    display.setSensors(2, {"28-1F", "28-20", "28-21", "28-22"});
    // A point counts as taken even when one sensor lacks it, as sensor 34 does in two of the data
    // rows.
    QVERIFY(display.isTaken(0) && display.isTaken(1));
    // With no point left to measure there is no current one, which -1 stands for.
    QCOMPARE(display.currentPoint(), -1);
    QVERIFY(!display.acceptPoint());
    UserMessage::setHandler({});
    QCOMPARE(messages, QStringList{told});
    results->clear();
}

void TestGradDisplay::correctionOnlyByRecordsThatFitTheirPoints_data()
{
    QTest::addColumn<QString>("record"); // coefficients and data of the sensor's newest record, "" none
    QTest::addColumn<double>("shown");   // the reading 20.5 at 20 °C as the table shows its deviation
    QTest::addColumn<QString>("told");   // what the row says of its record
    const QString fit = GradPointList::fitted(0.1, 0.002, 1e-5);
    // The raw deviation is 20.5 - 20 = 0.5. The record's curve at the reading 20.5 gives 0.1 +
    // 0.041 + 0.0042025 = 0.1452025, and what is left is about 0.3548.
    const double corrected = 0.5 - (0.1 + 0.002 * 20.5 + 1e-5 * 20.5 * 20.5);
    QTest::newRow("coefficients fitted from its points")
        << QStringLiteral("0.1, 0.002, 1e-5, '%1'").arg(fit) << corrected << QString();
    // Points that cannot be read judge nothing: the record corrects nothing, and says why.
    const QString unread =
        QStringLiteral("Точки в записи сенсора 10753 в базе данных не читаются (%1), и проверить "
                       "по ним коэффициенты нельзя; показания без поправки.");
    QTest::newRow("points empty") << QStringLiteral("0.1, 0.002, 1e-5, ''") << 0.5
                                  << unread.arg(QStringLiteral("точки не записаны"));
    QTest::newRow("points NULL") << QStringLiteral("0.1, 0.002, 1e-5, NULL") << 0.5
                                 << unread.arg(QStringLiteral("точки не записаны"));
    // The search starts one character before the end and so passes over the bar that closes the
    // text. Cutting after the bar it finds drops the last point whole, while the count in front
    // still says 4.
    QString cut = GradPointList::text(4, {-20, 25, 70, 110}, 0.1, 0.002, 1e-5);
    cut.truncate(cut.lastIndexOf(QLatin1Char('|'), -2) + 1);
    QTest::newRow("point list cut") << QStringLiteral("0.1, 0.002, 1e-5, '%1'").arg(cut) << 0.5
                                    << unread.arg(QStringLiteral("записаны 3 из 4 точек"));
    // The points are those of A = 0.1 and the record holds 0.2, so the points can be read but the
    // coefficients do not follow from them.
    QTest::newRow("coefficients not from its points")
        << QStringLiteral("0.2, 0.002, 1e-5, '%1'").arg(fit) << 0.5
        << QStringLiteral("Коэффициенты в записи сенсора 10753 в базе данных вычислены не по точкам этой "
                          "записи; показания без поправки.");
    QTest::newRow("no coefficients")
        << QStringLiteral("NULL, NULL, NULL, '%1'").arg(fit) << 0.5
        << QStringLiteral("Запись сенсора 10753 в базе данных не содержит коэффициентов, которыми можно "
                          "исправить показания; показания без поправки.");
    // A missing record leaves the reading uncorrected as well, but there is nothing to explain, so
    // no text is expected.
    QTest::newRow("no record") << QString() << 0.5 << QString();
}

// "с поправкой из базы данных" corrects a sensor only by a record that the meter write would
// take: one whose coefficients are the fit of its own points, read whole.
// Any other row is marked as one without a record and says why; the same sensors read again
// take their newer record.
void TestGradDisplay::correctionOnlyByRecordsThatFitTheirPoints()
{
    QFETCH(QString, record);
    QFETCH(double, shown);
    QFETCH(QString, told);
    const QString serial = QStringLiteral("10753"); // 28-2A01
    // The table is emptied first, so a record left by the data row before cannot be the newest one
    // here.
    QCOMPARE(GradHome::sqlite(QStringLiteral("DELETE FROM table_grad;")), QString());
    if (!record.isEmpty())
        QCOMPARE(
            GradHome::sqlite(QStringLiteral("INSERT INTO table_grad VALUES (%1, 1770000000000, 0.1, %2);")
                                 .arg(serial, record)),
            QString());
    ModelGrResults *results = ModelGrResults::instance();
    results->clear();
    QVERIFY(results->setLayout(3, {serial}));
    QVERIFY(results->setPoint(0, 0, serial, 20.0, 20.5));
    // Switches the table to deviations corrected by the records. It is set before the display is
    // built and goes back to 0 at the end.
    m_config->dataOutput->setValue(1);
    ModelGrDisplay display;
    display.setSensors(3, {QStringLiteral("28-2A01")});
    QVERIFY(display.isTaken(0));
    const QModelIndex cell = display.index(1, 1);
    auto number = [&display, &cell] {
        return display.data(cell).toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    };
    // Rounding to three decimals moves a value by 0.0005 at most, which the tolerance of 0.0006
    // covers.
    QVERIFY2(std::fabs(number() - shown) < 0.0006, qPrintable(display.data(cell).toString()));
    // 0.5 is the uncorrected deviation, so any other expected value means that the record was
    // applied.
    const bool corrects = shown != 0.5;
    QCOMPARE(display.data(cell, Qt::BackgroundRole).value<QColor>(),
             corrects ? QColor("#f7f7e6") : QColor(255, 163, 26));
    QCOMPARE(display.data(cell, Qt::ToolTipRole).toString(), told);
    // The explanation belongs to the row: the leading cell says the same as the cell of the point.
    QCOMPARE(display.data(display.index(1, 0), Qt::ToolTipRole).toString(), told);

    // A newer record fitted from its points, the same sensors again: it corrects.
    QCOMPARE(
        GradHome::sqlite(QStringLiteral("INSERT INTO table_grad VALUES (%1, 1780000000000, 0.1, 0.1, 0.002, "
                                        "1e-5, '%2');")
                             .arg(serial, GradPointList::fitted(0.1, 0.002, 1e-5))),
        QString());
    // An unchanged list does not rebuild the table, yet the records have to be read again. The new
    // one has the later time, 1780000000000 against 1770000000000, and so replaces the one from
    // the data row.
    display.setSensors(3, {QStringLiteral("28-2A01")});
    QVERIFY2(std::fabs(number() - (0.5 - (0.1 + 0.002 * 20.5 + 1e-5 * 20.5 * 20.5))) < 0.0006,
             qPrintable(display.data(cell).toString()));
    QCOMPARE(display.data(cell, Qt::BackgroundRole).value<QColor>(), QColor("#f7f7e6"));
    QVERIFY(!display.data(cell, Qt::ToolTipRole).isValid());
    m_config->dataOutput->setValue(0);
    results->clear();
}

QTEST_MAIN(TestGradDisplay)
#include "tst_grad_display.moc"

// The calibration protocol page: its questions, the load of a serial's records written by the
// sqlite3 shell, and the protocol workbook the writer fills from the page's models, read back with
// openpyxl (and turned into a PDF with LibreOffice where it is installed).

#include "CalibDbFixture.h"

#include "../verification/ModalAnswers.h"
#include "calibration/ModelCalibProtocolCommon.h"
#include "calibration/ModelCalibProtocolPoints.h"
#include "calibration/TabCalibProtocol.h"
#include "framework/GlobalTexts.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"
#include "framework/StyleSet.h"
#include "verification/ExcelHandler.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QUrl>
#include <QtTest>

#include <cmath>

using namespace CalibDb;

// Takes the folders the writer opens with the desktop.
class UrlSink : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were opened. The list is never emptied between cases, so its
    // first entry is the first folder opened in the whole run; generateQuestions() checks that the
    // writer is not running, and the last case reads entry 0 as its own.
    QList<QUrl> opened;
public slots:
    // Called by its name, given as the string "open" to setUrlHandler(), so it has to stay a slot
    // that takes one QUrl.
    void open(const QUrl &url) { opened << url; }
};

// All cases share one page, one database home and the singleton models. What a case leaves behind
// is undone by init() and cleanup(), so a new case that changes other state has to put it back
// itself.
class TestCalibProtocolPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test runs the cases in the order they are declared here; a slot whose name ends in _data
    // supplies the rows for the case of the same name.
    void loadCancelledLeavesTable();
    void loadOfSerialNotStored();
    void serialThatIsNoWholeNumber_data();
    void serialThatIsNoWholeNumber();
    void generateQuestions_data();
    void generateQuestions();
    void accuracyIndexEditedOnPage();
    void captionRowsSpanAllColumns();
    void emptyMeasurementEditor();
    void protocolOfSerialWithSeveralRangesAndDates();

private:
    // Fills table_calib through the sqlite3 shell, not through the program's own models, so the
    // load is tested against rows the program did not write.
    void writeRecords();
    ModalAnswers::Step nameProtocol(const QString &name);
    // Puts the system's decimal sign into an expected number: "0.25" becomes "0,25" under a
    // Russian locale. Each dot in the text is replaced, so pass the bare number only.
    static QString dec(const char *text)
    {
        return QString::fromUtf8(text).replace(QLatin1Char('.'), QLocale::system().decimalPoint());
    }

    Home m_home;
    UrlSink m_urls;
    TabCalibProtocol *m_page = nullptr;
    ModelCalibProtocolPoints *m_points = nullptr;
    ModelCalibProtocolCommon *m_common = nullptr;
};

void TestCalibProtocolPage::initTestCase()
{
    StyleSet::create();
    GlobalTexts::create();
    QVERIFY(m_home.start(this));
    ExcelHandler::create(this);
    ExcelHandler::instance()->setRowPause(0);
    // From here on a "file" address opened through QDesktopServices goes to m_urls, so no file
    // manager starts and the test can see which folder was opened.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    m_page = new TabCalibProtocol(nullptr, nullptr);
    m_page->resize(1400, 800);
    m_points = ModelCalibProtocolPoints::instance();
    m_common = ModelCalibProtocolCommon::instance();
}

// Runs before each case, and before each data row: emptied home, default heading, tolerances set
// again. The page has to be exposed because cases open cell editors and type into them.
void TestCalibProtocolPage::init()
{
    m_home.clear();
    m_common->setDefaults();
    m_points->setTolerances();
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
}

void TestCalibProtocolPage::cleanup()
{
    // Runs after a failed case too, so no workbook of one case can be taken for the result of the
    // next. Anything worth keeping must be copied elsewhere before the case ends.
    QDir(Configurator::instance()->protocolsFolder()).removeRecursively();
}

// Serial 4321: two days; several ranges on each; the later day overwrites range 0.
void TestCalibProtocolPage::writeRecords()
{
    // The days become %1 and %2 in the statement. The rows are built to trip a careless load:
    // range 0 is on both days, the 400, 10 and 200 Ohm points are out of order and on the first
    // day only, one row has type 2, and one belongs to serial 77.
    const qint64 d1 = midnight(QDate(2026, 10, 1)), d2 = midnight(QDate(2026, 11, 2));
    const QString sql = QStringLiteral(
        "INSERT INTO table_calib (serial, datetime, device, signal, type, `index`, info) VALUES "
        "(4321, %1, 0, 0, 0, 0, 'Точка 100 мВ,  ΔА = 0.009 мВ  '),"
        "(4321, %1, 3, 9, 0, 0, 'Точка 400 Ом,  ΔА = 0.004 Ом  Точка 10 Ом,  ΔА = -0.001 Ом  Точка 200 Ом,  "
        "ΔА = "
        "0.002 Ом  '),"
        "(4321, %2, 0, 0, 0, 0, 'Точка -100 мВ,  ΔА = -0.002 мВ  Точка 0 мВ,  ΔА = 0.0005 мВ  Точка 100 мВ,  "
        "ΔА = "
        "0.0012 мВ  '),"
        "(4321, %2, 0, 1, 0, 2, 'Точка 1 В,  ΔА = 0.0001 В  Точка 6 В,  ΔА = 0.0009 В  Точка 11 В,  ΔА = "
        "-0.0002 В  "
        "'),"
        "(4321, %2, 1, 1, 0, 0, 'Точка 10 Ом,  ΔА = 0.01 Ом  Точка 1000 Ом,  ΔА = -0.02 Ом  '),"
        "(4321, %2, 1, 2, 0, 0, 'Точка 2000 Ом,  ΔА = 0.05 Ом  Точка 3990 Ом,  ΔА = 0.1 Ом  '),"
        "(4321, %2, 2, 3, 0, 0, 'Точка -20 мА,  ΔА = 0.0003 мА  Точка 0 мА,  ΔА = 0 мА  '),"
        "(4321, %2, 2, 3, 2, 0, 'Точка 5 мА,  ΔА = 1 мА  '),"
        "(77, %2, 0, 0, 0, 0, 'Точка 100 мВ,  ΔА = 1 мВ  ');");
    // The shell prints nothing when the insert succeeds, so an empty answer is the check that the
    // rows went in.
    QCOMPARE(shell(sql.arg(d1).arg(d2)), QString());
}

// Returns a step that types the name and closes the dialog as accepted. The name is captured by
// value because the step runs later, when the dialog is up. A widget that is no dialog, or has no
// line edit, is left untouched.
ModalAnswers::Step TestCalibProtocolPage::nameProtocol(const QString &name)
{
    return [name](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        QLineEdit *edit = w->findChild<QLineEdit *>();
        if (!dialog || !edit)
            return;
        edit->setText(name);
        dialog->done(1);
    };
}

void TestCalibProtocolPage::loadCancelledLeavesTable()
{
    writeRecords();
    m_common->serial->setString(QStringLiteral("4321"));
    // The 7 is a mark in the first point of range 5: it survives if the table was left alone and
    // is gone if the table was reset.
    m_points->pointRow(5, 0)->point->setValue(7);
    // Answers are queued before the call, because the question is put and answered inside
    // loadFromDatabase().
    ModalAnswers answers({});
    answers.add(answers.press(QStringLiteral("Отмена")));
    m_page->loadFromDatabase();
    QVERIFY(answers.done());
    QCOMPARE(answers.texts,
             QStringList({QStringLiteral(
                 "Загрузить значения из базы данных для серийного номера «4321» (перед загрузкой "
                 "все данные таблицы будут сброшены)?")}));
    QCOMPARE(m_points->pointValue(5, 0, 0), 7.0);
}

void TestCalibProtocolPage::loadOfSerialNotStored()
{
    writeRecords();
    // A neighbour of the stored 4321, so the database is readable and has records, just none for
    // this serial.
    m_common->serial->setString(QStringLiteral("4322"));
    m_points->pointRow(5, 0)->point->setValue(7);
    ModalAnswers answers({});
    answers.add(answers.press(QStringLiteral("Загрузить")));
    answers.add(answers.press(QStringLiteral("OK")));
    m_page->loadFromDatabase();
    // Waits, since the notice that follows the question need not have been answered by the time
    // loadFromDatabase() returns.
    QTRY_VERIFY(answers.done());
    // Told as what it is, not as a damaged database.
    QCOMPARE(answers.texts.value(1), QStringLiteral("В базе данных нет записей серийного номера 4322."));
    // The mark is gone: once the user agrees to the load the table is reset, even when no records
    // are found.
    QVERIFY(std::isnan(m_points->pointValue(5, 0, 0)));
}

void TestCalibProtocolPage::serialThatIsNoWholeNumber_data()
{
    QTest::addColumn<QString>("serial");
    // As ru_RU prints the thousands of 4711, with a blank or a no-break space; a fraction; an
    // exponent; a sign.
    for (const QString &serial :
         {QStringLiteral("4 711"), QStringLiteral("4\u00a0711"), QStringLiteral("4.711"),
          QStringLiteral("4,711"), QStringLiteral("4e3"), QStringLiteral("-4711"), QStringLiteral("47x")})
        QTest::newRow(qPrintable(serial)) << serial;
}

// A serial that is no whole number is refused before anything is asked or loaded: the table keeps
// its values and no other serial's records are looked up.
void TestCalibProtocolPage::serialThatIsNoWholeNumber()
{
    QFETCH(QString, serial);
    writeRecords();
    // Both serials a lenient conversion could end at are stored: 4711, if the blank or the
    // separator were dropped from "4 711", and 0, the usual result of a failed conversion of
    // "47x". A wrong lookup would therefore find records and replace the mark.
    QCOMPARE(shell(QStringLiteral("INSERT INTO table_calib (serial, datetime, device, signal, type, `index`, "
                                  "info) VALUES (4711, %1, 0, 0, 0, 0, 'Точка 100 мВ,  ΔА = 0.009 мВ  '),"
                                  "(0, %1, 0, 0, 0, 0, 'Точка 100 мВ,  ΔА = 0.009 мВ  ');")
                       .arg(midnight(QDate(2026, 10, 1)))),
             QString());
    m_common->serial->setString(serial);
    m_points->pointRow(5, 0)->point->setValue(7);
    ModalAnswers answers({});
    answers.add(answers.press(QStringLiteral("OK")));
    m_page->loadFromDatabase();
    QTRY_VERIFY(answers.done());
    // The whole list is compared, so the refusal is the only message: the question whether to load
    // was never put. It quotes the serial just as it was typed.
    QCOMPARE(answers.texts,
             QStringList{
                 QStringLiteral("Значение %1 не принято: «Серийный номер» допускает только целые значения.")
                     .arg(serial)});
    QCOMPARE(m_points->pointValue(5, 0, 0), 7.0);
}

void TestCalibProtocolPage::generateQuestions_data()
{
    QTest::addColumn<bool>("allMeasured");
    QTest::addColumn<bool>("oneOutside");
    QTest::addColumn<QString>("question");
    QTest::newRow("all fine") << true << false << QString();
    QTest::newRow("missing") << false << false
                             << QStringLiteral("Часть точек таблицы не заданы! Сформировать протокол?");
    QTest::newRow("outside") << true << true
                             << QStringLiteral("Часть точек вне допуска! Сформировать протокол?");
    QTest::newRow("both") << false << true
                          << QStringLiteral(
                                 "Часть точек таблицы не заданы, часть точек вне допуска! Сформировать "
                                 "протокол?");
}

void TestCalibProtocolPage::generateQuestions()
{
    QFETCH(bool, allMeasured);
    QFETCH(bool, oneOutside);
    QFETCH(QString, question);
    for (int r = 0; r < m_points->rowCount(); ++r) {
        CalibProtocolRow *row = m_points->rowAt(r);
        // Caption rows have no point to fill; only rows of kind 1 do.
        if (row->kind != 1)
            continue;
        // Row 0 is the caption of range 0, so without allMeasured its first five points, rows 1 to
        // 5, stay empty. The others get point 1 and measurement 1, a deviation of 0.
        row->point->setValue(allMeasured || r > 5 ? 1 : NAN);
        row->measurement->setValue(1);
    }
    // The second point of range 4 now deviates by 1. It lies below row 5, so it keeps its point
    // value in the "both" row as well, and the two conditions do not disturb each other.
    if (oneOutside)
        m_points->pointRow(4, 1)->measurement->setValue(2);
    // The values went straight into the rows' parameters and not through setData(), so the model
    // is told to recalculate before the page looks at them.
    m_points->recalculate();

    // Answering "Отмена" to the question starts nothing; without a question the name is asked.
    ModalAnswers answers({});
    // With a question, "Отмена" ends it there. Without one the next dialog is the one for the
    // name, and done(0) rejects it; it leaves no entry in answers.texts, hence the empty list
    // expected below.
    if (!question.isEmpty())
        answers.add(answers.press(QStringLiteral("Отмена")));
    else
        answers.add([](QWidget *w) {
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->done(0);
        });
    m_page->generateProtocol();
    QTRY_VERIFY(answers.done());
    QCOMPARE(answers.texts, question.isEmpty() ? QStringList() : QStringList({question}));
    QVERIFY(!ExcelHandler::instance()->isRunning());
}

void TestCalibProtocolPage::accuracyIndexEditedOnPage()
{
    // Cleared first, so that the flag seen at the end can only come from this edit.
    m_common->changed = false;
    HTableView *view = m_page->headerView();
    const QModelIndex cell = m_common->index(1, 1);
    view->edit(cell);
    // An item view's editors are children of its viewport, which is why the combo box is looked
    // for there.
    QComboBox *combo = view->viewport()->findChild<QComboBox *>();
    QVERIFY(combo);
    combo->setCurrentIndex(1);
    // Changing the index from code only alters the editor; the key press makes the view commit it
    // to the model.
    QTest::keyClick(combo, Qt::Key_Return);
    QTRY_COMPARE(int(m_common->accuracyIndex()), 1);
    QTRY_VERIFY(m_common->changed);
    // The new index reaches the other model's tolerances: the first limit of range 0, which is 5
    // in the protocol made with the default index, is now 7.
    QCOMPARE(m_points->pointValue(0, 3, 0), 7.0);
    QCOMPARE(m_points->pointValue(12, 3, 2), 0.3);
}

void TestCalibProtocolPage::captionRowsSpanAllColumns()
{
    m_points->setTolerances(); // a reset of the points
    // Spans belong to the view and not to the model, so they are checked after a reset: a caption
    // (kind 0) covers all five columns, a point row has single cells.
    for (int r = 0; r < m_points->rowCount(); ++r)
        QCOMPARE(m_page->pointsView()->columnSpan(r, 0), m_points->rowAt(r)->kind == 0 ? 5 : 1);
}

// A point without data opens an empty editor (no "NAN" to type over); leaving
// it untouched keeps the point empty, a typed measurement is taken.
void TestCalibProtocolPage::emptyMeasurementEditor()
{
    HTableView *view = m_page->pointsView();
    int row = 0;
    while (row < m_points->rowCount() && m_points->rowAt(row)->kind == 0)
        ++row;
    QVERIFY(row < m_points->rowCount());
    const QModelIndex cell = m_points->index(row, 1);
    // A measurement without data, as after the start.
    auto *measurement = static_cast<ParameterDouble *>(cell.data(Qt::UserRole).value<void *>());
    QVERIFY(measurement);
    measurement->setValue(NAN);
    m_points->recalculate();
    QCOMPARE(cell.data().toString(), QStringLiteral("-"));
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *field = qobject_cast<PrField *>(view->indexWidget(cell));
    QVERIFY(field);
    QLineEdit *line = field->findChild<QLineEdit *>();
    QVERIFY(line);
    QCOMPARE(line->text(), QString());
    QTest::keyClick(line, Qt::Key_Return);
    // The editor goes away through the event loop, so its end is waited for before the cell is
    // read.
    QTRY_VERIFY(!view->indexWidget(cell));
    QCOMPARE(m_points->index(row, 1).data().toString(), QStringLiteral("-"));

    view->edit(cell);
    // The first editor is closed by now, so the field and its line edit are fetched anew; the old
    // pointers must not be used.
    field = qobject_cast<PrField *>(view->indexWidget(cell));
    QVERIFY(field);
    line = field->findChild<QLineEdit *>();
    line->setFocus();
    QTest::keyClicks(line, "0.25");
    QTest::keyClick(line, Qt::Key_Return);
    // Only the start is compared, which leaves room for a unit after the number.
    QTRY_VERIFY(m_points->index(row, 1).data().toString().startsWith(dec("0.25")));
}

void TestCalibProtocolPage::protocolOfSerialWithSeveralRangesAndDates()
{
    writeRecords();
    // The leading zeros must not hinder the lookup of 4321, yet the protocol has to print the
    // number as typed, which the header check below confirms.
    m_common->serial->setString(QStringLiteral("004321"));
    m_common->verifier->setString(QStringLiteral("Петров П. П."));
    m_common->date->setValue(QDate(2026, 11, 3));
    m_common->temperature->setValue(21.5);
    m_common->humidity->setValue(45);
    m_common->pressure->setValue(750);
    // The database page shows another serial only.
    ModelDatabaseCalibList::instance()->setFilter(QStringLiteral("77"));

    ModalAnswers answers({});
    answers.add(answers.press(QStringLiteral("Загрузить")));
    m_page->loadFromDatabase();
    QVERIFY(answers.done());
    QCOMPARE(m_points->pointValue(0, 0, 2), 100.0);
    // The record's 0.0012 mV is shown as 1.2 µV. The first day's 0.009 mV would be 9 µV, over this
    // point's limit of 3, so the value and the "OK" below both show that the later day won.
    QCOMPARE(m_points->data(m_points->index(3, 2)).toString(), dec("1.2") + QStringLiteral(" мкВ"));
    QCOMPARE(m_points->data(m_points->index(3, 4)).toString(), QStringLiteral("OK"));
    // 0.9 mV on 6 V against 0.56 mV.
    const int r6v = 1 + 8 + 1 + 1;
    QCOMPARE(m_points->data(m_points->index(r6v, 4)).toString(), QStringLiteral("ВНЕ ДОПУСКА"));
    QCOMPARE(m_points->data(m_points->index(r6v - 1, 4)).toString(), QStringLiteral("OK"));

    answers.add(answers.press(QStringLiteral("Сформировать")));
    answers.add(nameProtocol(QStringLiteral("Калибровка 4321")));
    // Has to exist before the writer starts, or a quick finish would go unrecorded.
    QSignalSpy finished(ExcelHandler::instance(), &ExcelHandler::signalFinished);
    m_page->generateProtocol();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toInt(), 0);
    QVERIFY(answers.done());
    QCOMPARE(
        answers.texts.value(1),
        QStringLiteral("Часть точек таблицы не заданы, часть точек вне допуска! Сформировать протокол?"));
    const QString path =
        ExcelHandler::instance()->protocolDirectory(1) + QStringLiteral("Калибровка 4321.xlsx");
    QVERIFY2(QFile::exists(path), qPrintable(path));
    // protocolDirectory() ends in a slash and the opened address may or may not, so the slash is
    // taken off both sides.
    QCOMPARE(m_urls.opened.value(0).toLocalFile().remove(QRegularExpression(QStringLiteral("/$"))),
             ExcelHandler::instance()->protocolDirectory(1).chopped(1));

    // Every marker of the template with what took its place, in sheet order.
    const char *script = R"(
import json, sys
from openpyxl import load_workbook
tpl = load_workbook(sys.argv[1])
out = load_workbook(sys.argv[2])
res = {'header': [], 'points': {}}
for ws in tpl:
    filled = out[ws.title]
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            if isinstance(v, str) and '&CALIB_CD' in v:
                res['header'].append(filled[c.coordinate].value)
            elif isinstance(v, str) and v.startswith('&CB_'):
                key = v[:-2] if v.endswith('_I') or v.endswith('_D') else v
                res['points'].setdefault(key, []).append(filled[c.coordinate].value)
print(json.dumps(res, ensure_ascii=False))
)";
    QByteArray json;
    // The script gets the template and the finished workbook. Wherever the template holds a marker
    // it collects the workbook's cell at the same place; markers differing only in a final _I or
    // _D share one list.
    QVERIFY(TestSupport::runPython(
        script, {QStringLiteral(NAVU_BIN_DIR "/templates/calib/calib_a.xlsx"), path}, &json));
    const QJsonObject res = QJsonDocument::fromJson(json).object();
    const QJsonArray header = res.value(QStringLiteral("header")).toArray();
    QVERIFY(header.contains(QStringLiteral("калибратора многофункционального НАВУ-7700 (Индекс заказа А)")));
    QVERIFY(header.contains(QStringLiteral("Заводской номер: 004321")));
    QVERIFY(header.contains(QStringLiteral("Дата калибровки: 2026.11.03")));
    bool conditions = false;
    // One matching header cell is enough, and text may follow the pressure.
    for (const QJsonValue &v : header)
        conditions |= v.toString().startsWith(QStringLiteral("Условия: температура ") + dec("21.5") +
                                              QStringLiteral(" °C, влажность 45 %, давление 750 мм рт. ст."));
    QVERIFY2(conditions, json.constData());

    const QJsonObject points = res.value(QStringLiteral("points")).toObject();
    // Gives the cells that replaced a marker, in sheet order. An unknown marker gives an empty
    // list, and a cell stored as a number gives an empty string, so the comparisons also demand
    // text cells.
    auto column = [&](const char *marker) {
        QStringList texts;
        for (const QJsonValue &v : points.value(QLatin1String(marker)).toArray())
            texts << v.toString();
        return texts;
    };
    const QString dash = QStringLiteral("-");
    // Three points come from the record; the other five rows of the range have no data and get a
    // dash.
    QCOMPARE(column("&CB_P_EU1000MV"), QStringList({QStringLiteral("-100"), QStringLiteral("0"),
                                                    QStringLiteral("100"), dash, dash, dash, dash, dash}));
    // The database holds only point and deviation, so the measurement is their sum: -100 +
    // (-0.002) = -100.002.
    QCOMPARE(column("&CB_M_EU1000MV").mid(0, 3),
             QStringList({dec("-100.002"), dec("0.0005"), dec("100.0012")}));
    QCOMPARE(column("&CB_D_EU1000MV").mid(0, 3), QStringList({QStringLiteral("-2"), dec("0.5"), dec("1.2")}));
    // Limits are printed for all eight rows, including the five without data.
    QCOMPARE(
        column("&CB_A_EU1000MV"),
        QStringList({QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("4"),
                     QStringLiteral("5"), QStringLiteral("15"), QStringLiteral("30"), QStringLiteral("50")}));
    // Recorded in volts, printed in millivolts: 0.0009 V becomes 0.9.
    QCOMPARE(column("&CB_D_EU12V").mid(0, 3), QStringList({dec("0.1"), dec("0.9"), dec("-0.2")}));
    // Two records, signals 1 and 2 of device 1, fill this one range in turn. Thousands are written
    // with the system's group separator, so the expected texts are formed the same way.
    QCOMPARE(column("&CB_P_ER4000").mid(0, 4),
             QStringList({QStringLiteral("10"), QLocale::system().toString(1000),
                          QLocale::system().toString(2000), QLocale::system().toString(3990)}));
    QCOMPARE(column("&CB_D_ER4000").mid(0, 4),
             QStringList({dec("0.01"), dec("-0.02"), dec("0.05"), dec("0.1")}));
    // Sorted by value although recorded as 400, 10, 200, and kept from the first day because the
    // later day has no record for this range.
    QCOMPARE(column("&CB_P_MR500").mid(0, 3),
             QStringList({QStringLiteral("10"), QStringLiteral("200"), QStringLiteral("400")}));
    QCOMPARE(column("&CB_D_MI25MA").mid(0, 2), QStringList({dec("0.3"), QStringLiteral("0")}));
    // The 5 mA point of the type 2 record must not turn up behind the two of type 0.
    QCOMPARE(column("&CB_P_MI25MA").value(2), dash);
    QCOMPARE(column("&CB_P_EFRQ").value(0), dash);
    QCOMPARE(column("&CB_A_MCOMP").value(0), dec("0.15"));

    const QString office = QStringLiteral("/usr/bin/soffice");
    if (QFile::exists(office)) {
        QTemporaryDir pdfDir;
        TestSupport::ChildProcess convert;
        convert.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                               QStringLiteral("pdf"), QStringLiteral("--outdir"), pdfDir.path(), path});
        QVERIFY(convert.waitForFinished(300000));
        const QString pdf = pdfDir.path() + QStringLiteral("/Калибровка 4321.pdf");
        QVERIFY(QFile::exists(pdf));
        const QString kept = QDir::tempPath() + QStringLiteral("/tst_calib_protocol_page.pdf");
        // QFile::copy() does not overwrite, so the copy of an earlier run is removed first. The
        // copy is needed because pdfDir deletes its folder when the block ends.
        QFile::remove(kept);
        QVERIFY(QFile::copy(pdf, kept));
        qInfo() << "protocol as PDF:" << kept;
    }
    const QString picture = QDir::tempPath() + QStringLiteral("/tst_calib_protocol_page.png");
    QVERIFY(m_page->grab().save(picture));
    qInfo() << "page picture:" << picture;
}

QTEST_MAIN(TestCalibProtocolPage)
#include "tst_calib_protocol_page.moc"

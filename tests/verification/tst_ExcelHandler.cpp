/*
 * Runs ExcelHandler against real and purpose-made xlsx templates, then reads the workbook it wrote
 * back as JSON and compares sheets, cells, merged ranges and page setup. A run starts with a kind,
 * 0 for a verification protocol or 1 for a calibration protocol, works in the background and ends
 * with signalFinished carrying a result code. The codes checked here are 0 for success, 1 for a
 * template not found, 2 for a failed write, 3 for a cancelled run and 4 for a template that cannot
 * be read. The tests share the fixture's m_data as input, m_messages for what the user was told,
 * and m_home for their own templates. Fixture setup and cleanup around the tests let them list the
 * protocols folder and expect exact contents.
 */
#include "Source/Protocols/Modbus/NavuSimProcess.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/ProtocolDataLists.h"
#include "framework/ScreenLocker.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "support/TestSupport.h"
#include "verification/ExcelHandler.h"
#include "verification/ModelVrConfig.h"
#include "verification/ModelVrDevice.h"
#include "verification/ModelVrResult.h"
#include "verification/ProtocolRunFixture.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace ProtocolRun;

// QObject has to stay the first base, because moc requires it. QtTest runs the private slots as
// tests in the order declared here, and a slot ending in _data supplies the rows for the slot of
// the same name.
class TstExcelHandler : public QObject, ProtocolRun::State {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fullProtocol();
    void filledTextsReadBack();
    void prefixedTemplate();
    void verificationRunAgainstSimulator();
    void calibrationProtocol_data();
    void calibrationProtocol();
    void calibrationMarkers();
    void templateFaults_data();
    void templateFaults();
    void failedOverwriteKeepsOldProtocol();
    void failureSaysErrorOnce_data();
    void failureSaysErrorOnce();
    void cancelledRun_data();
    void cancelledRun();

private:
    int runToEnd(ExcelHandler &handler, const QString &name);
};

void TstExcelHandler::initTestCase()
{
    // A failure here makes QtTest skip the test functions, so a missing template shows up as one
    // clear failure instead of one per test.
    QVERIFY2(startHome(this), "a home folder, and the verification template beside the programs");
}

// QtTest calls this before each test function and before each data row. Setting the scale again
// matters because cancelledRun() raises it to 1.0, which would otherwise slow down whatever runs
// next.
void TstExcelHandler::init()
{
    newRun();
    Timing::setScale(0.01);
}

// Runs after a failed test as well, so a protocol left by one test cannot upset the file counts of
// the next.
void TstExcelHandler::cleanup()
{
    removeProtocols();
}

int TstExcelHandler::runToEnd(ExcelHandler &handler, const QString &name)
{
    // The member hides the namespace function of the same name, so the call must be qualified.
    // Without the qualifier the compiler would find just the two-argument member and reject the
    // call.
    return ProtocolRun::runToEnd(handler, m_data, name);
}

void TstExcelHandler::fullProtocol()
{
    ExcelHandler handler(nullptr);
    // The spy is attached before the run starts so that the first progress value is recorded too.
    TestSupport::QueuedSpy progress(&handler, &ExcelHandler::signalLockProgress);
    QCOMPARE(runToEnd(handler, QStringLiteral("Поверка: 17/2026")), 0);
    QVERIFY(m_messages.isEmpty());
    QVERIFY(!handler.isRunning());
    QVERIFY(!handler.locker()->isLocked());

    // Slash and colon are encoded in the file name.
    const QString path =
        Configurator::instance()->protocolsFolder() + QStringLiteral("Поверка%3a 17%2f2026.xlsx");
    QVERIFY(QFile::exists(path));
    // A file created for its owner alone, as temporary files usually are, would fail here: the
    // finished protocol has to be readable by other users.
    QVERIFY(QFileInfo(path).permissions() & QFileDevice::ReadOther);
    // Hidden files are listed as well, so a leftover working file with a leading dot would raise
    // the count above one.
    QCOMPARE(QDir(Configurator::instance()->protocolsFolder()).entryList(QDir::Files | QDir::Hidden).size(),
             1);
    // The returned object holds "sheets" as a list of names, and "cells", "merged" and "page" as
    // objects keyed by sheet name. Cells are keyed by reference, such as "A1".
    const QJsonObject book = readBack(path);
    // The certificate sheet is kept because the result is positive. A run without a verdict keeps
    // the protocol sheet alone, as the end of verificationRunAgainstSimulator() shows.
    QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Протокол", "Свидетельство"}));

    const QJsonObject cells = book.value("cells").toObject().value("Протокол").toObject();
    // A cell that does not exist reads as an empty string, the same as an empty one. Where absence
    // itself matters, the tests ask cells.contains() instead.
    auto at = [&cells](const char *ref) { return cells.value(QLatin1String(ref)).toString(); };
    QCOMPARE(at("A1"), QStringLiteral("Лаборатория"));
    QCOMPARE(at("A4"), QStringLiteral("Протокол первичной поверки № 17 от 14.12.2026"));
    QCOMPARE(at("D6"), QStringLiteral("ТСМ термометр"));
    QCOMPARE(at("D10"), QStringLiteral("0 ... 100 °C"));
    QCOMPARE(at("D11"), QStringLiteral("Pt100"));
    QCOMPARE(at("D15"),
             QStringLiteral("температура 21 °C, влажность 45 %, атмосферное давление 750 мм рт. ст."));
    QCOMPARE(at("A17"), QStringLiteral("Внешний осмотр: соответствует. Опробование: соответствует."));
    QCOMPARE(at("C19"), QStringLiteral("Показания, °C"));
    // One table row per point, numbered by a formula that follows its row.
    const QStringList rows[] = {{"=ROW()-19", "0", "0.5", "0.5", "1", "0.25", "0.125"},
                                {"=ROW()-19", "50", "50.25", "0.25", "1", "0.25", "-"},
                                {"=ROW()-19", "100", "99.75", "-0.25", "1", "0.25", "0.125"}};
    // The points fill rows 20, 21 and 22, where =ROW()-19 yields 1, 2 and 3. Errors are reading
    // minus reference: 50.25 - 50 = 0.25, and 99.75 - 100 = -0.25. The dash in the second row
    // stands where that point has no value.
    for (int i = 0; i < 3; ++i) {
        QStringList got;
        // For i = 1 and c = 'C' this builds "C21". The temporary byte array lives until the end of
        // the full expression, so the pointer handed to at() stays valid for the call.
        for (char c = 'A'; c <= 'G'; ++c)
            got << at(QByteArray(1, c).append(QByteArray::number(20 + i)).constData());
        QCOMPARE(got, rows[i]);
        // The table ends at column G, and copying its row must not leave a cell to the right of
        // it.
        QVERIFY(!cells.contains(QStringLiteral("H%1").arg(20 + i)));
    }
    QCOMPARE(at("A24"), QStringLiteral("Результаты поверки положительны: Прибор годен."));
    QCOMPARE(at("A25"), QStringLiteral("Выписано свидетельство о поверке № 17 от 14.12.2026"));
    QCOMPARE(at("A26"), QStringLiteral("Примечания: -"));
    QCOMPARE(at("A28"), QStringLiteral("Поверитель"));
    QCOMPARE(at("F28"), QStringLiteral("Петров П. П."));
    QCOMPARE(at("F30"), QStringLiteral("Сидоров С. С."));
    // No marker is left in any sheet.
    const QJsonObject sheets = book.value("cells").toObject();
    // Markers begin with an ampersand, so one left in a cell means a marker was not replaced. This
    // works as long as the texts in m_data contain no ampersand of their own.
    for (auto s = sheets.begin(); s != sheets.end(); ++s)
        for (const QJsonValue &v : s.value().toObject())
            QVERIFY2(!v.toString().contains(QLatin1Char('&')), qPrintable(s.key() + ": " + v.toString()));

    // Merged ranges below the table moved down with their rows.
    const QJsonArray merged = book.value("merged").toObject().value("Протокол").toArray();
    for (const char *range : {"A1:G1", "A4:G4", "D15:G15", "A24:G24", "A28:C28", "F28:G28", "F30:G30"})
        QVERIFY2(merged.contains(QLatin1String(range)), range);
    // One table row in the template becomes three, so whatever stood at row 22 moves by two to row
    // 24. Finding the old range here would mean it was copied or left behind instead of moved.
    QVERIFY(!merged.contains(QLatin1String("A22:G22")));
    // A4 portrait, one page wide, page numbers in the footer, on every sheet kept.
    const QJsonArray page{"9", "portrait", "1", "Страница &P из &N", "0.6"};
    // The ampersands in the footer are Excel's own codes for page number and page count, so they
    // have to survive the filling, unlike markers in cells.
    QCOMPARE(book.value("page").toObject().value("Протокол").toArray(), page);
    QCOMPARE(book.value("page").toObject().value("Свидетельство").toArray(), page);
    const QJsonObject certificate = sheets.value("Свидетельство").toObject();
    QVERIFY(certificate.value("A13").toString().startsWith(QStringLiteral(
        "Средство измерений на основании результатов первичной поверки признано соответствующим")));

    // On request, the protocol as LibreOffice prints it.
    const QString shots = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
    if (!shots.isEmpty() && QFile::exists(QStringLiteral("/usr/bin/soffice"))) {
        // QFile::copy() refuses to overwrite, so a copy from an earlier run has to go first.
        QFile::remove(shots + QStringLiteral("/protocol.xlsx"));
        QVERIFY(QFile::copy(path, shots + QStringLiteral("/protocol.xlsx")));
        QProcess office;
        office.start(QStringLiteral("/usr/bin/soffice"), {"--headless", "--convert-to", "pdf", "--outdir",
                                                          shots, shots + QStringLiteral("/protocol.xlsx")});
        // The limit is two minutes because LibreOffice can be slow to start. The call tells just
        // that the process ended, not that the conversion succeeded.
        QVERIFY(office.waitForFinished(120000));
        QVERIFY(QFile::exists(shots + QStringLiteral("/protocol.pdf")));
    }

    // Progress rises and stays below 100.
    QVERIFY(!progress.isEmpty());
    // Starting from -1 lets a first value of 0 pass. The comparison is strict, so a repeated value
    // fails as well: 0, 40, 40 would stop at the second 40.
    int last = -1;
    for (const QList<QVariant> &args : progress) {
        QVERIFY(args.first().toInt() > last);
        last = args.first().toInt();
    }
    QVERIFY(last < 100);
}

// Texts with XML's special characters, characters outside the basic plane, line breaks and
// outer blanks reach the protocol unchanged.
void TstExcelHandler::filledTextsReadBack()
{
    const QString path = m_home.filePath(QStringLiteral("texts.xlsx"));
    // &CD_ORG stands alone in A1 and amid other text in A2, so both ways of filling a cell are
    // covered. A2 also puts markers right next to <, > and a quote, and holds a lone ampersand
    // that starts no marker and has to stay. A3 places characters outside the basic plane on both
    // sides of a marker.
    const char *script = R"(
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "&DEV_SH"
ws["A1"] = "&CD_ORG"
ws["A2"] = "<&CD_ORG> & &D_OWNER\"&CD_ADDRESS'"
ws["A3"] = "𝔄 &CD_ADDRESS 😀"
wb.save(sys.argv[1])
)";
    QVERIFY(TestSupport::runPython(script, {path}));
    m_data.templatePath = path;
    // The text begins and ends with a blank, which XML readers may drop unless told to keep it,
    // and contains "]]>", which XML forbids in plain character data. The owner text below is
    // joined from two literals because a hex escape takes every hex digit that follows: "\x01e"
    // would be the single character U+001E.
    const QString org = QStringLiteral(" ООО «Рога & Копыта» <цех №1> \"A\" 'B' ]]> ");
    // Characters XML cannot hold are written in the spreadsheet's "_xHHHH_" form, and so is a
    // text that looks like that form.
    const QString owner = QStringLiteral("a\r\nb\nc\td\x01") + QStringLiteral("e_x0041_f") + QChar(0xFFFE);
    const QString address = QString::fromUtf8("г. 𝔈нск 😀, 𠀀");
    // The texts are replaced in place through the reference, so m_data carries them into the run.
    // If a marker were absent from the list, its text would stay as it was and the comparison at
    // the end would fail.
    for (auto &m : m_data.parameterMarkers) {
        if (m.marker == QLatin1String("&CD_ORG"))
            m.text = org;
        else if (m.marker == QLatin1String("&D_OWNER"))
            m.text = owner;
        else if (m.marker == QLatin1String("&CD_ADDRESS"))
            m.text = address;
    }
    ExcelHandler handler(nullptr);
    QCOMPARE(runToEnd(handler, QStringLiteral("тексты")), 0);
    // openpyxl leaves the _xHHHH_ forms as they are when loading, so unescape() turns them back
    // into characters. The literal text "_x0041_" comes back whole only if the writer escaped its
    // first underscore; otherwise it would be read as the letter A.
    const char *read = R"(
import json, sys
from openpyxl import load_workbook
from openpyxl.utils.escape import unescape
ws = load_workbook(sys.argv[1])["Протокол"]
print(json.dumps({c.coordinate: unescape(c.value) for row in ws.iter_rows() for c in row if c.value is not None}))
)";
    QByteArray out;
    QVERIFY(TestSupport::runPython(
        read, {Configurator::instance()->protocolsFolder() + QStringLiteral("тексты.xlsx")}, &out));
    const QJsonObject cells = QJsonDocument::fromJson(out).object();
    QCOMPARE(cells.value("A1").toString(), org);
    QCOMPARE(cells.value("A2").toString(), "<" + org + "> & " + owner + "\"" + address + "'");
    QCOMPARE(cells.value("A3").toString(), QString::fromUtf8("𝔄 ") + address + QString::fromUtf8(" 😀"));
}

// A template whose sheet names its elements with a prefix, as some programs write it, is filled
// like any other: markers, list copies with their merged ranges and formulas.
void TstExcelHandler::prefixedTemplate()
{
    const QString path = m_home.filePath(QStringLiteral("prefixed.xlsx"));
    // openpyxl writes the sheet without a prefix, so the script renames the tags afterwards: <row
    // r="3"> becomes <s:row r="3">, and the default namespace is bound to s. The XML declaration
    // is untouched, since the pattern wants a letter after the bracket. All parts are read first
    // because zipfile cannot replace an entry in place. The raw string needs its own delimiter, as
    // the regular expression contains )" and would end a plain one.
    const char *script = R"py(
import re, sys, zipfile
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "&DEV_SH"
ws["A1"] = "№ &CD_NUM"
ws["A3"] = "&LST_F"
ws["B3"] = "&D_VAL_I"
ws["C3"] = "=ROW()-2"
ws["D3"] = "x"
ws.merge_cells("D3:E3")
ws["A4"] = "&D_TYPE"
ws.merge_cells("A4:C4")
wb.save(sys.argv[1])
z = zipfile.ZipFile(sys.argv[1])
parts = {n: z.read(n) for n in z.namelist()}
z.close()
text = parts["xl/worksheets/sheet1.xml"].decode()
text = re.sub(r"<(/?)([A-Za-z]+)([ />])", r"<\1s:\2\3", text)
text = text.replace('xmlns="http://schemas', 'xmlns:s="http://schemas')
parts["xl/worksheets/sheet1.xml"] = text.encode()
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as out:
    for n, d in parts.items():
        out.writestr(n, d)
)py";
    QVERIFY(TestSupport::runPython(script, {path}));
    m_data.templatePath = path;
    ExcelHandler handler(nullptr);
    QCOMPARE(runToEnd(handler, QStringLiteral("префикс")), 0);
    const QJsonObject book =
        readBack(Configurator::instance()->protocolsFolder() + QStringLiteral("префикс.xlsx"));
    const QJsonObject cells = book.value("cells").toObject().value("Протокол").toObject();
    auto at = [&cells](const char *ref) { return cells.value(QLatin1String(ref)).toString(); };
    QCOMPARE(at("A1"), QStringLiteral("№ 17"));
    // The row marked &LST_F is repeated once per point, so the three readings land in rows 3, 4
    // and 5.
    QCOMPARE(QStringList({at("B3"), at("B4"), at("B5")}), QStringList({"0.5", "50.25", "99.75"}));
    // The formula is copied unchanged and still numbers the rows, because ROW()-2 gives 1, 2 and 3
    // in rows 3 to 5.
    QCOMPARE(QStringList({at("C3"), at("C4"), at("C5")}), QStringList({"=ROW()-2", "=ROW()-2", "=ROW()-2"}));
    // The list marker marks the row and is no content, so its cell must be gone and not merely
    // blank.
    QVERIFY(!cells.contains(QStringLiteral("A3")));
    // The row below the list moves by the two added rows, from 4 to 6, and its merged range A4:C4
    // becomes A6:C6. The range inside the list row, D3:E3, is repeated for each copy.
    QCOMPARE(at("A6"), QStringLiteral("ТСМ"));
    QCOMPARE(book.value("merged").toObject().value("Протокол").toArray(),
             QJsonArray({"A6:C6", "D3:E3", "D4:E4", "D5:E5"}));
}

// A whole verification: the calibrator switched into verification mode and its setup read, the
// instrument described and the setup written back, three points entered, and the protocol written
// from the models.
void TstExcelHandler::verificationRunAgainstSimulator()
{
    // DeviceNavu has to exist before ModelControl, which is given its instance. The three ModelVr
    // models are what the handlers later in this test take their data from.
    GlobalTexts::create();
    ProtocolDataLists::create();
    DeviceNavu::create();
    ModelControl::create(DeviceNavu::instance());
    ModelVrConfig::create(this);
    ModelVrDevice::create(this);
    ModelVrResult::create(this);
    ModelVrConfig *config = ModelVrConfig::instance();
    ModelVrDevice *device = ModelVrDevice::instance();
    ModelVrResult *result = ModelVrResult::instance();

    NavuSimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--tcp"), QStringLiteral("0")}));
    // Stored in the calibrator: temperature sensors, manual entry, class 2, range 0 .. 400.
    QVERIFY(sim.control(QStringLiteral("set H 2561 1 0 0 2")));
    // The four 16-bit registers hold one double with the low word first: 0x4079000000000000 is
    // 400.0, the upper limit expected in prLimitHi below.
    QVERIFY(sim.control(QStringLiteral("set H 2573 0 0 0 0x4079")));
    ModbusHandler driver;
    driver.setDevice(DeviceNavu::instance());
    device->attachDriver(&driver);
    QList<QPair<int, int>> finished;
    // With this as the context object, a report emitted in another thread is queued to the test's
    // thread. The list is then changed while the test waits with its event loop running, not in
    // the middle of a check.
    connect(&driver, &ModbusHandler::signalActionFinished, this,
            [&finished](int act, int code) { finished.append(qMakePair(act, code)); });
    // Returns the index of the first report of an action at or after a given position, or -1 if
    // there is none yet.
    auto reported = [&finished](int act, int from) {
        for (int i = from; i < finished.size(); ++i)
            if (finished.at(i).first == act)
                return i;
        return -1;
    };
    // The read counts as ended when a status report follows the verification read. The search for
    // the status starts at the read's own index, so a status reported before it does not end the
    // wait.
    auto readEnded = [&](int from) {
        const int read = reported(ModbusHandler::actVerificationRead, from);
        return read >= 0 && reported(ModbusHandler::actReadStatus, read) >= 0;
    };
    driver.setMode(0);
    // The simulator was started with port 0, so the port to connect to is asked from it.
    driver.setTcpSettings({QStringLiteral("127.0.0.1"), sim.port()});
    driver.start();
    QVERIFY(driver.requestAction(ModbusHandler::actConnect));
    // The first connection is followed by a full read. Waiting for it keeps its reports apart from
    // those of the verification start.
    QVERIFY(TestSupport::waitFor([&] { return reported(ModbusHandler::actReadAll, 0) >= 0; }, 30000));
    // The position is noted before the request, so that reports already in the list cannot satisfy
    // the wait.
    int from = finished.size();
    QVERIFY(driver.requestAction(ModbusHandler::actVerificationStart));
    QVERIFY(TestSupport::waitFor([&] { return readEnded(from); }, 30000));
    QCOMPARE(DeviceNavu::instance()->mode(), quint16(8));
    device->setRunning(true);
    // These values were set in the simulator's registers and not in the models, so they prove that
    // the setup came through the driver.
    QCOMPARE(int(config->prVrType->value()), 1);
    QCOMPARE(device->prLimitHi->value(), 400.0);

    // A type K thermocouple of class 2.
    ModelControl::instance()->chPrime()->prUscTp->setValue(5);
    device->prSignal->setValue(1);
    device->rebuild();
    device->prAccuracyClass->setValue(2);
    device->prType->setString(QStringLiteral("ТХА"));
    device->prName->setString(QStringLiteral("термопреобразователь"));
    device->prSerial->setString(QStringLiteral("K-17"));
    device->prOwner->setString(QStringLiteral("Завод"));
    config->prConTemperature->setString(QStringLiteral("21"));
    config->prConHumidity->setString(QStringLiteral("45"));
    config->prConPressure->setString(QStringLiteral("750"));
    config->prProtocolNumber->setString(QStringLiteral("17"));
    config->prProtocolDate->setString(QStringLiteral("2026.12.14"));
    config->prAdditionOrg->setString(QStringLiteral("Лаборатория"));
    config->prProtocolVerif->setString(QStringLiteral("Петров П. П."));
    // Noted again before the write. The same position serves the wait for the write, the wait for
    // the read that follows and the lookup of the write's result code.
    from = finished.size();
    QVERIFY(driver.requestAction(ModbusHandler::actVerificationWrite));
    QVERIFY(TestSupport::waitFor([&] { return reported(ModbusHandler::actVerificationWrite, from) >= 0; },
                                 30000));
    // The test calls actionDone() itself once the write has been reported, and then waits for a
    // fresh verification read followed by a status.
    driver.actionDone(ModbusHandler::actVerificationWrite);
    QVERIFY(TestSupport::waitFor([&] { return readEnded(from); }, 30000));
    QCOMPARE(finished.at(reported(ModbusHandler::actVerificationWrite, from)).second, 0);
    // Read back from the calibrator.
    QCOMPARE(int(device->prAccuracyClass->value()), 2);
    QCOMPARE(int(device->prSignal->value()), 1);

    // Reference and reading entered by hand.
    result->clear();
    const double points[][2] = {{100, 100.5}, {200, 201}, {350, 349}};
    // The order matters: both cells are set, onDataMeasure() takes them up into the current point,
    // and addCurrentPoint() then appends it or refuses.
    for (const auto &p : points) {
        result->setCellValue(VrResultPoint::ColEtalon, p[0], 0);
        result->setCellValue(VrResultPoint::ColSignal, p[1], 0);
        result->onDataMeasure();
        QVERIFY(result->addCurrentPoint());
    }
    // The errors are 0.5, 1 and -1 against tolerances of 2.5, 2.5 and 0.0075 * 350 = 2.625, so
    // every point passes.
    QVERIFY(result->allPass());
    driver.stopAndWait();

    // No verification source is set on this handler, unlike in cancelledRun(), so the protocol is
    // filled from the models prepared above.
    ExcelHandler handler(nullptr);
    QSignalSpy done(&handler, &ExcelHandler::signalFinished);
    QVERIFY(handler.startRun(0, QStringLiteral("Поверка K-17")));
    QVERIFY(done.wait(60000));
    QCOMPARE(done.first().first().toInt(), 0);
    const QString path = Configurator::instance()->protocolsFolder() + QStringLiteral("Поверка K-17.xlsx");
    const QJsonObject book = readBack(path);
    QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Протокол", "Свидетельство"}));
    const QJsonObject cells = book.value("cells").toObject().value("Протокол").toObject();
    auto at = [&cells](const char *ref) { return cells.value(QLatin1String(ref)).toString(); };
    QCOMPARE(at("A1"), QStringLiteral("Лаборатория"));
    // The date appears exactly as it was typed into the model, year first, and is not reformatted.
    QCOMPARE(at("A4"), QStringLiteral("Протокол первичной поверки № 17 от 2026.12.14"));
    QCOMPARE(at("D6"), QStringLiteral("ТХА термопреобразователь"));
    QCOMPARE(at("D7"), QStringLiteral("K-17"));
    QCOMPARE(at("D9"), QStringLiteral("Завод"));
    QCOMPARE(at("D10"), QStringLiteral("0 ... 400 °C"));
    QCOMPARE(at("D11"), QStringLiteral("ТП °C"));
    QCOMPARE(at("D15"),
             QStringLiteral("температура 21 °C, влажность 45 %, атмосферное давление 750 мм рт. ст."));
    // Tolerances of class 2 type K: 2.5 °C up to 333 °C, 0.0075 |t| above.
    const QStringList rows[] = {
        {"100", "100.5", "0.5", "2.5"}, {"200", "201", "1", "2.5"}, {"350", "349", "-1", "2.625"}};
    for (int i = 0; i < 3; ++i) {
        QStringList got;
        for (char c = 'B'; c <= 'E'; ++c)
            got << at(QByteArray(1, c).append(QByteArray::number(20 + i)).constData());
        QCOMPARE(got, rows[i]);
        QCOMPARE(at(QByteArray("A").append(QByteArray::number(20 + i)).constData()),
                 QStringLiteral("=ROW()-19"));
    }
    // Row 23 separates the table, which ends at row 22 with three points, from the result in row
    // 24.
    QVERIFY(!cells.contains(QStringLiteral("A23")));
    QCOMPARE(at("A24"), QStringLiteral("Результаты поверки положительны: Прибор годен."));
    QCOMPARE(at("F28"), QStringLiteral("Петров П. П."));
    const QJsonObject sheets = book.value("cells").toObject();
    for (auto s = sheets.begin(); s != sheets.end(); ++s)
        for (const QJsonValue &v : s.value().toObject())
            QVERIFY2(!v.toString().contains(QLatin1Char('&')), qPrintable(s.key() + ": " + v.toString()));
    const QJsonArray merged = book.value("merged").toObject().value("Протокол").toArray();
    for (const char *range : {"A1:G1", "A4:G4", "D10:G10", "A24:G24", "F28:G28"})
        QVERIFY2(merged.contains(QLatin1String(range)), range);
    QCOMPARE(book.value("page").toObject().value("Протокол").toArray(),
             QJsonArray({"9", "portrait", "1", "Страница &P из &N", "0.6"}));

    // No reading, no point: refused with the reason.
    result->clear();
    result->setCellValue(VrResultPoint::ColEtalon, 100, 0);
    // Not-a-number stands for a missing reading. The point must be refused with a text for the
    // user, and the list must stay empty.
    result->setCellValue(VrResultPoint::ColSignal, std::nan(""), 0);
    result->onDataMeasure();
    QString refusal;
    QVERIFY(!result->addCurrentPoint(&refusal));
    QCOMPARE(result->pointCount(), 0);
    QCOMPARE(refusal, QStringLiteral("Точка не добавлена: нет показаний (Сигнал)!"));
    // A point whose error is no number (as from an archive) has no verdict, and neither has the
    // protocol: no certificate, no notice of unfitness.
    result->setCellValue(VrResultPoint::ColSignal, 100.5, 0);
    // The reference of 100 is still set from the refused attempt, so replacing the reading is
    // enough to make this point valid with an error of 0.5.
    result->onDataMeasure();
    QVERIFY(result->addCurrentPoint());
    // A copy of the valid point is altered, so its verdict is out of date until evaluate() runs
    // again on the changed cells.
    VrResultPoint blank = result->currentPoint();
    blank.cells[VrResultPoint::ColError].value = std::nan("");
    blank.cells[VrResultPoint::ColError].state = 3;
    blank.evaluate();
    QVERIFY(!blank.hasVerdict());
    // addPoint() takes the point as it is given, whereas addCurrentPoint() above refused one
    // without a reading. This is how a point without a verdict gets into the list.
    result->addPoint(blank);
    QCOMPARE(result->data(result->index(1, VrResultPoint::ColResult)).toString(), QStringLiteral("-"));
    // The first point passes, but a point without a verdict does not count as passed, so the whole
    // list does not pass either.
    QVERIFY(!result->allPass());
    ExcelHandler second(nullptr);
    QSignalSpy secondDone(&second, &ExcelHandler::signalFinished);
    QVERIFY(second.startRun(0, QStringLiteral("Поверка K-17 без результата")));
    QVERIFY(secondDone.wait(60000));
    QCOMPARE(secondDone.first().first().toInt(), 0);
    const QJsonObject noVerdict = readBack(Configurator::instance()->protocolsFolder() +
                                           QStringLiteral("Поверка K-17 без результата.xlsx"));
    QCOMPARE(noVerdict.value("sheets").toArray(), QJsonArray({"Протокол"}));
    const QJsonObject page = noVerdict.value("cells").toObject().value("Протокол").toObject();
    // D21 is the error of the second point, in row 20 + 1. With two points the template grows by
    // one row, so the result text stands in row 23, not in row 24 as with three.
    QCOMPARE(page.value(QStringLiteral("D21")).toString(), QStringLiteral("-"));
    QCOMPARE(page.value(QStringLiteral("A23")).toString(), QStringLiteral("Результаты поверки -: -."));
}

namespace {

// Range 8 ("MU12V") with three points, the second without a measured value; range 15 with one.
CalProtocolData calibrationData(int index)
{
    CalProtocolData d;
    d.accuracyIndex = index;
    d.serial = QStringLiteral("00001234");
    d.verifier = QStringLiteral("Иванов И. И.");
    d.date = QDate(2026, 12, 14);
    d.temperature = QStringLiteral("20,5");
    d.humidity = QStringLiteral("40");
    d.pressure = QStringLiteral("745");
    const double nan = std::nan("");
    // The fields run point, measured value, error, tolerance and a last one that is 1 here for
    // measured points and 0 for the other. The third error is 11.998 - 12 = -0.002.
    d.points[8] = {{0, 0.001, 0.001, 0.0025, 1}, {6, nan, nan, 0.0031, 0}, {12, 11.998, -0.002, 0.0037, 1}};
    // This single point supplies the 0.3 that &CB_A_MCOMP_I yields in calibrationMarkers().
    d.points[15] = {{25, 25.1, 0.1, 0.3, 1}};
    return d;
}

// Writes an xlsx workbook with openpyxl: sheet name -> {cell -> text}.
bool makeWorkbook(const QString &path, const QJsonObject &sheets)
{
    // A new openpyxl workbook already has one sheet, which is removed so that the file holds just
    // the sheets asked for.
    const char *script = R"(
import json, sys
from openpyxl import Workbook
wb = Workbook()
wb.remove(wb.active)
for name, cells in json.loads(sys.argv[2]).items():
    ws = wb.create_sheet(name)
    for ref, text in cells.items():
        ws[ref] = text
wb.save(sys.argv[1])
)";
    // openpyxl does not create folders when saving, and the templates folder may not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    return TestSupport::runPython(
        script, {path, QString::fromUtf8(QJsonDocument(sheets).toJson(QJsonDocument::Compact))});
}

} // namespace

void TstExcelHandler::calibrationProtocol_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("indexText");
    // The two order letters come from different alphabets. If either were retyped as its
    // look-alike, the comparison would fail although the text looks the same.
    QTest::newRow("A") << 0 << QStringLiteral("(Индекс заказа А)"); // Cyrillic А
    QTest::newRow("B") << 1 << QStringLiteral("(Индекс заказа B)"); // Latin B
}

// The calibration protocol from our templates: the index picks the template and its text, the
// points of a range fill its rows in order and the rows past the last point read "-".
void TstExcelHandler::calibrationProtocol()
{
    QFETCH(int, index);
    QFETCH(QString, indexText);
    ExcelHandler handler(nullptr);
    // The index is captured by value, so the source does not depend on a local variable while the
    // run calls it.
    handler.setCalibrationSource([index]() { return calibrationData(index); });
    QSignalSpy finished(&handler, &ExcelHandler::signalFinished);
    // Kind 1 writes into the calib subfolder of the protocols folder, which is where the file is
    // looked for below.
    QVERIFY(handler.startRun(1, QStringLiteral("calibration")));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toInt(), 0);
    QVERIFY(m_messages.isEmpty());
    const QString path =
        Configurator::instance()->protocolsFolder() + QStringLiteral("calib/calibration.xlsx");
    const QJsonObject book = readBack(path);
    QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Протокол"}));
    const QJsonObject cells = book.value("cells").toObject().value("Протокол").toObject();
    // The texts are gathered without their positions, so the header lines may move within the
    // template and still be found. The table further down is checked cell by cell.
    QStringList texts;
    for (const QJsonValue &v : cells)
        texts << v.toString();
    QVERIFY(texts.contains(QStringLiteral("калибратора многофункционального НАВУ-7700 ") + indexText));
    QVERIFY(texts.contains(QStringLiteral("Заводской номер: 00001234")));
    QVERIFY(texts.contains(QStringLiteral("Дата калибровки: 2026.12.14")));
    QVERIFY(texts.contains(
        QStringLiteral("Условия: температура 20,5 °C, влажность 40 %, давление 745 мм рт. ст.")));
    QVERIFY(texts.contains(QStringLiteral("Калибровку выполнил: Иванов И. И.")));
    for (const QString &t : texts)
        QVERIFY2(!t.contains(QLatin1Char('&')), qPrintable(t));

    // The rows of range "MU12V": point, measured, error, tolerance.
    int first = -1;
    // The table starts two rows below its heading, so a heading in A12 gives 14. Dropping one
    // character from the reference assumes a single column letter, which holds for columns A to Z.
    for (auto c = cells.begin(); c != cells.end(); ++c)
        if (c.value().toString() == QStringLiteral("Измерение напряжения постоянного тока, до 12 В"))
            first = c.key().mid(1).toInt() + 2;
    // Without the heading, first would stay -1 and the lookups below would yield empty strings
    // instead of naming the real cause.
    QVERIFY(first > 0);
    const QStringList rows[] = {{"0", "0.001", "0.001", "0.0025"},
                                {"6", "-", "-", "0.0031"},
                                {"12", "11.998", "-0.002", "0.0037"},
                                {"-", "-", "-", "-"},
                                {"-", "-", "-", "-"}};
    // The template has five rows for this range and the data three points, so the last two rows
    // are dashes throughout. The second point was not measured: its value and error are dashes,
    // while its nominal value and tolerance are still printed.
    for (int i = 0; i < 5; ++i) {
        QStringList got;
        for (char c = 'B'; c <= 'E'; ++c)
            got << cells.value(QString(QLatin1Char(c)) + QString::number(first + i)).toString();
        QCOMPARE(got, rows[i]);
    }
    QCOMPARE(book.value("page").toObject().value("Протокол").toArray().at(0).toString(), QStringLiteral("9"));
}

// Backward markers, markers without a suffix, unknown prefixes and ranges, header markers amid
// text, and every sheet kept under its name.
void TstExcelHandler::calibrationMarkers()
{
    // In a marker the letter after CB_ picks the field: P the point, M the measured value, D the
    // error, A the tolerance. The ending _I walks the points forwards and _D backwards. X and R
    // are no known fields and XX12V is no known range, so those cells must come out unchanged.
    const QString templatePath = m_home.filePath(QStringLiteral("templates/calib-fixture.xlsx"));
    QJsonObject first{{"A1", "Дата: &CALIB_CD_DATE, поверитель &CALIB_CD_NAME"},
                      {"A2", "&CB_D_MU12V_D"},
                      {"A3", "&CB_D_MU12V_D"},
                      {"A4", "&CB_D_MU12V_D"},
                      {"A5", "&CB_D_MU12V_D"},
                      {"B2", "&CB_P_MU12V"},
                      {"B3", "&CB_P_MU12V_I мВ"},
                      {"C2", "&CB_X_MU12V_I"},
                      {"C3", "&CB_M_XX12V_I"},
                      {"C4", "&CB_R_MU12V_I"}};
    QJsonObject second{{"A1", "&CB_A_MCOMP_I"}, {"A2", "&DEV_SH"}};
    QVERIFY(makeWorkbook(templatePath, {{"Первый", first}, {"&DEV_VCR", second}}));
    CalProtocolData data = calibrationData(0);
    data.templatePath = templatePath;
    ExcelHandler handler(nullptr);
    // The lambda holds its own copy of data, so the template path changed further down reaches the
    // second handler alone.
    handler.setCalibrationSource([data]() { return data; });
    QSignalSpy finished(&handler, &ExcelHandler::signalFinished);
    QVERIFY(handler.startRun(1, QStringLiteral("markers")));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toInt(), 0);
    const QJsonObject book =
        readBack(Configurator::instance()->protocolsFolder() + QStringLiteral("calib/markers.xlsx"));
    // The fixture's sheets come in key order; a sheet marker means nothing here.
    QCOMPARE(book.value("sheets").toArray(), QJsonArray({"&DEV_VCR", "Первый"}));
    const QJsonObject a = book.value("cells").toObject().value("Первый").toObject();
    QCOMPARE(a.value("A1").toString(), QStringLiteral("Дата: 2026.12.14, поверитель Иванов И. И."));
    // Errors of points 3, 2 (none measured) and 1, then none left.
    QCOMPARE(a.value("A2").toString(), QStringLiteral("-0.002"));
    QCOMPARE(a.value("A3").toString(), QStringLiteral("-"));
    QCOMPARE(a.value("A4").toString(), QStringLiteral("0.001"));
    QCOMPARE(a.value("A5").toString(), QStringLiteral("-"));
    // A marker without an ending walks forwards like one with _I and shares its position: B2 takes
    // point 0 and B3 the next one, 6. The four error markers in column A do not use up points for
    // column B.
    QCOMPARE(a.value("B2").toString(), QStringLiteral("0"));
    // The template's unit after the marker is gone, because a point marker replaces the whole
    // cell. Header markers, as in A1, replace just their own part of the text.
    QCOMPARE(a.value("B3").toString(), QStringLiteral("6"));
    QCOMPARE(a.value("C2").toString(), QStringLiteral("&CB_X_MU12V_I"));
    QCOMPARE(a.value("C3").toString(), QStringLiteral("&CB_M_XX12V_I"));
    QCOMPARE(a.value("C4").toString(), QStringLiteral("&CB_R_MU12V_I"));
    const QJsonObject b = book.value("cells").toObject().value("&DEV_VCR").toObject();
    QCOMPARE(b.value("A1").toString(), QStringLiteral("0.3"));
    QCOMPARE(b.value("A2").toString(), QStringLiteral("&DEV_SH"));

    // A missing template is the template error.
    data.templatePath = m_home.filePath(QStringLiteral("templates/none.xlsx"));
    ExcelHandler missing(nullptr);
    missing.setCalibrationSource([data]() { return data; });
    QSignalSpy ended(&missing, &ExcelHandler::signalFinished);
    QVERIFY(missing.startRun(1, QStringLiteral("none")));
    QVERIFY(ended.wait(60000));
    // This test waits for the signal itself instead of going through runToEnd(), so it also has to
    // collect the posted messages before comparing them.
    ProtocolRun::takePostedMessages();
    QCOMPARE(ended.first().first().toInt(), 1);
    QCOMPARE(m_messages,
             QStringList{QStringLiteral("Ошибка!: Шаблон протокола не найден!\n") + data.templatePath});
}

// Each row gives what to put at the template's path, the expected result code and the message. A
// template that is absent gives 1, and one that is there but unusable gives 4.
void TstExcelHandler::templateFaults_data()
{
    QTest::addColumn<QString>("kind"); // what stands in the template's place
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    // The %1 is left open here and filled with the template's path in templateFaults(), where that
    // path is known.
    const QString unread = QStringLiteral("Ошибка!: Шаблон протокола не читается: \"%1\"!\n");
    QByteArray real;
    {
        QFile f(kTemplate);
        if (f.open(QIODevice::ReadOnly))
            real = f.readAll();
    }
    QTest::newRow("missing") << "none" << QByteArray() << 1
                             << QStringLiteral("Ошибка!: Шаблон протокола не найден!\n%1");
    QTest::newRow("not a workbook") << "file" << QByteArray("just text, no zip") << 4
                                    << unread +
                                           QStringLiteral("файл оборван или не является книгой Excel (xlsx)");
    // A zip archive keeps its directory at the end, so half of the file has none and cannot be
    // opened as an archive.
    QTest::newRow("cut short") << "file" << real.left(real.size() / 2) << 4
                               << unread + QStringLiteral("файл оборван или не является книгой Excel (xlsx)");
    QByteArray damaged = real;
    // The first entry's packed bytes (past its local header and name), stirred.
    for (int i = 60; i < 90 && i < damaged.size(); ++i)
        damaged[i] = char(damaged[i] ^ 0x5a);
    // The directory at the end is intact, so the archive opens and the fault shows when the entry
    // is unpacked. That is why the cause differs from the row cut short.
    QTest::newRow("damaged entry") << "file" << damaged << 4
                                   << unread + QStringLiteral("архив книги повреждён");
    QTest::newRow("zip without a workbook")
        << "file" << QByteArray::fromHex("504b0506000000000000000000000000000000000000") << 4
        << unread + QStringLiteral("в архиве нет книги Excel");
    QTest::newRow("folder") << "folder" << QByteArray() << 4
                            << unread + QStringLiteral("на месте файла папка или устройство");
    // The content is the real template, so the denied permission is the one thing that can make
    // this row fail.
    QTest::newRow("no permission") << "unreadable" << real << 4 << unread + QStringLiteral("доступ запрещён");
}

// Whatever stands in the template's place, the message names the cause in Russian, never in the
// system's or the xlsx layer's English.
void TstExcelHandler::templateFaults()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(QString, message);
    const QString path = m_home.filePath(QStringLiteral("templates/broken.xlsx"));
    // The rows share one path, and an earlier one may have left a file without permissions or a
    // folder there. Permissions come first, then both forms are removed, since QFile::remove()
    // does not delete a folder.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(path);
    QDir(path).removeRecursively();
    if (kind == QLatin1String("file") || kind == QLatin1String("unreadable"))
        QVERIFY(writeBytes(path, content));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    if (kind == QLatin1String("unreadable")) {
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        // Root can open files regardless of their permissions, so the fault cannot be staged for
        // that user and the row is skipped.
        QFile probe(path);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("the file stays readable to this user (root)");
    }
    m_data.templatePath = path;
    ExcelHandler handler(nullptr);
    QCOMPARE(runToEnd(handler, QStringLiteral("p")), result);
    QCOMPARE(m_messages, QStringList{message.contains(QLatin1String("%1")) ? message.arg(path) : message});
    // No English word but the format's names.
    const QString words = QString(m_messages.first())
                              .remove(path)
                              .remove(QStringLiteral("(xlsx)"))
                              .remove(QStringLiteral("Excel"));
    // With the path and the two format names removed, three Latin letters in a row mean that a
    // foreign error text slipped through. Shorter runs are tolerated.
    QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))), qPrintable(words));
    QVERIFY(!QFile::exists(Configurator::instance()->protocolsFolder() + QStringLiteral("p.xlsx")));
    // The lock has to be released after a failure too, or the window would stay blocked.
    QVERIFY(!handler.locker()->isLocked());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void TstExcelHandler::failedOverwriteKeepsOldProtocol()
{
    const QString old = Configurator::instance()->protocolsFolder() + QStringLiteral("p.xlsx");
    const QByteArray oldBytes("the protocol written before");
    QVERIFY(writeBytes(old, oldBytes));
    // Files may grow to 512 bytes only: the new protocol cannot be written, the old one fits.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write beyond the
    // limit fails with an error that the handler can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The soft limit alone is lowered. The hard limit stays as it was, so the saved value can be
    // restored without special rights.
    small.rlim_cur = 512;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    ExcelHandler handler(nullptr);
    const int result = runToEnd(handler, QStringLiteral("p"));
    // The limit and the signal action are restored before the result is compared, because a
    // failing QCOMPARE leaves the function at once and later tests would inherit the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QCOMPARE(result, 2);
    // The message names the file and the system's reason, in Russian.
    QCOMPARE(m_messages.size(), 1);
    const QStringList lines = m_messages.first().split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("Ошибка при записи протокола! Проверьте свободное место и "
                                           "доступ на запись для директории протоколов: \"%1\"!")
                                .arg(Configurator::instance()->protocolsFolder()));
    // The first line gives the advice with the folder, the second the file and the reason.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.last(), old + QStringLiteral(": файл слишком велик"));
    QCOMPARE(fileBytes(old), oldBytes);
    // The failed attempt must not leave a partly written or hidden file beside the old protocol.
    QCOMPARE(QDir(Configurator::instance()->protocolsFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"p.xlsx"});
}

// Code 3 has no row because a cancelled run shows no message, as cancelledRun() checks.
void TstExcelHandler::failureSaysErrorOnce_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("start");
    QTest::newRow("no template") << 1 << QStringLiteral("Ошибка!: Шаблон протокола не найден!");
    QTest::newRow("write failed") << 2 << QStringLiteral("Ошибка при записи протокола! ");
    QTest::newRow("unreadable template") << 4 << QStringLiteral("Ошибка!: Шаблон протокола не читается");
}

void TstExcelHandler::failureSaysErrorOnce()
{
    QFETCH(int, result);
    QFETCH(QString, start);
    // The message is built from the code and the texts alone, so no run has to be staged to check
    // the wording.
    const QString text =
        ExcelHandler::resultMessage(result, QStringLiteral("/p/"), QStringLiteral("/t/v.xlsx"),
                                    QStringLiteral("/p/a.xlsx"), QStringLiteral("нет места"));
    QVERIFY2(text.startsWith(start), qPrintable(text));
    // The beginning already contains the word, so a count of one proves that neither a caption nor
    // the rest of the text repeats it.
    QCOMPARE(text.count(QStringLiteral("Ошибка")), 1);
}

void TstExcelHandler::cancelledRun_data()
{
    QTest::addColumn<bool>("closing");
    QTest::newRow("cancel button") << false;
    QTest::newRow("window closes") << true;
}

void TstExcelHandler::cancelledRun()
{
    QFETCH(bool, closing);
    // Real row pauses, so that the run outlasts the cancel by far.
    Timing::setScale(1.0);
    const QString old = Configurator::instance()->protocolsFolder() + QStringLiteral("p.xlsx");
    const QByteArray oldBytes("the protocol written before");
    QVERIFY(writeBytes(old, oldBytes));
    // Held by pointer so that the closing case can destroy the handler in the middle of the test.
    auto handler = std::make_unique<ExcelHandler>(nullptr);
    handler->setVerificationSource([this]() { return m_data; });
    QSignalSpy finished(handler.get(), &ExcelHandler::signalFinished);
    QVERIFY(handler->startRun(0, QStringLiteral("p")));
    // The lock is in place as soon as startRun() returns, before the event loop has run.
    QVERIFY(handler->locker()->isLocked());
    // A second start is refused while a run is active. The file list at the end also shows that no
    // protocol named q was made.
    QVERIFY(!handler->startRun(0, QStringLiteral("q")));
    if (closing) {
        // finishRun() has to return true before the handler is destroyed, since Qt aborts the
        // program when a QThread object is destroyed while its thread runs.
        QVERIFY(handler->finishRun(60000));
        handler.reset(); // no running thread is destroyed
    } else {
        QTest::mouseClick(handler->locker()->cancelButton(), Qt::LeftButton);
        QVERIFY(finished.wait(60000));
        ProtocolRun::takePostedMessages();
        QCOMPARE(finished.first().first().toInt(), 3);
        QVERIFY(!handler->locker()->isLocked());
    }
    // Cancelling is the user's own choice, so neither way of ending the run reports anything.
    QVERIFY(m_messages.isEmpty());
    // The old protocol has to be untouched, byte for byte, and the list below shows that nothing
    // was left beside it.
    QCOMPARE(fileBytes(old), oldBytes);
    QCOMPARE(QDir(Configurator::instance()->protocolsFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"p.xlsx"});
}

// The macro creates the application object before the tests run. The moc file included below is
// needed because the Q_OBJECT class is defined in a .cpp file; without it the class's meta-object
// code would be missing and the program would not link.
QTEST_MAIN(TstExcelHandler)
#include "tst_ExcelHandler.moc"

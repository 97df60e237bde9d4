// A whole verification in the workstation against the calibrator simulator: start, setup written
// to and read from the calibrator, points measured live and entered by hand, and the protocol
// written and read back with openpyxl.

#include "verification/VerificationRig.h"

#include "device/ModelArchive.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/Configurator.h"
#include "framework/DialogNamePick.h"
#include "framework/DisplayVrValue.h"
#include "framework/HParameter.h"
#include "framework/HTableEditItem.h"
#include "framework/WidgetLocale.h"
#include "verification/ExcelHandler.h"
#include "verification/TabVrDisplay.h"
#include "verification/TabVrSettings.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <cmath>

namespace {

// Every sheet read back with openpyxl: names, cell texts, merged ranges and page setup.
QJsonObject readBack(const QString &path)
{
    const char *script = R"(
import json, sys
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "cells": {}, "merged": {}, "page": {}, "hidden": {}}
for ws in wb.worksheets:
    out["cells"][ws.title] = {c.coordinate: str(c.value) for row in ws.iter_rows() for c in row if c.value is not None}
    out["merged"][ws.title] = sorted(str(r) for r in ws.merged_cells.ranges)
    out["page"][ws.title] = {"paper": str(ws.page_setup.paperSize), "orientation": ws.page_setup.orientation,
                             "fitToWidth": str(ws.page_setup.fitToWidth), "left": str(ws.page_margins.left)}
print(json.dumps(out))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The same sheets of the template, for the layout the protocol must keep.
QJsonObject templateLayout(const QString &path)
{
    return readBack(path);
}

double cellNumber(const QString &text)
{
    QString t = text;
    t.replace(widgetLocale().decimalPoint(), QLatin1Char('.'));
    bool ok = false;
    const double x = t.toDouble(&ok);
    return ok ? x : std::nan("");
}

// A text of the calibrator's register strings: one character a register, its UTF-8 bytes low
// byte first, ended by a zero register.
QString registerText(const QVector<quint16> &regs)
{
    QByteArray utf8;
    for (quint16 r : regs) {
        if (r == 0)
            break;
        utf8.append(char(r & 0xFF));
        if (r >> 8)
            utf8.append(char(r >> 8));
    }
    return QString::fromUtf8(utf8);
}

} // namespace

class TstVerificationRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fullRun();
    void toleranceOnScreenAndPaper_data();
    void toleranceOnScreenAndPaper();
    void writeWithoutThePagesValuesIsRefused();
    void failedWriteShowsOneBox_data();
    void failedWriteShowsOneBox();
    void invalidSlotsOnScreenAndPaper_data();
    void invalidSlotsOnScreenAndPaper();
    void closeWhileWriting();
    void cleanupTestCase();

private:
    void editSetup(const std::function<void()> &edit);
    void writeProtocol(const QString &name, QString *path);
    void writeSetup();
    void grab(QWidget *w, const QString &name);

    VerificationRig m_rig;
};

void TstVerificationRun::initTestCase()
{
    // The simulator answers all along; the floor also bounds the write's wait for the window's
    // thread, which a loaded machine holds up for seconds.
    Timing::setLinkFloor(TestSupport::LoadedLinkFloorMs);
    QVERIFY(m_rig.start());
    QVERIFY(m_rig.page());
}

void TstVerificationRun::cleanupTestCase()
{
    if (m_rig.window.window->isVisible())
        m_rig.stopVerification();
}

void TstVerificationRun::grab(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name);
}

// An edit of the setup as the settings page's editors report it.
void TstVerificationRun::editSetup(const std::function<void()> &edit)
{
    edit();
    TabVrSettings *settings = m_rig.page()->settingsPage();
    emit settings->configDelegate()->signalChange();
    emit settings->deviceDelegate()->signalChange();
}

// The protocol of the selected points written as the display page's button does, named in the
// writer's dialog; its path.
void TstVerificationRun::writeProtocol(const QString &name, QString *path)
{
    ExcelHandler *writer = ExcelHandler::instance();
    QVERIFY(writer);
    *path = writer->protocolFilePath(name);
    QFile::remove(*path);
    QSignalSpy finished(writer, &ExcelHandler::signalFinished);
    ModalAnswers answers({[&](QWidget *w) {
        auto *dialog = qobject_cast<QDialog *>(w);
        QLineEdit *edit = w->findChild<QLineEdit *>();
        QVERIFY(dialog && edit);
        edit->setText(name);
        dialog->done(1);
    }});
    QVERIFY(VerificationRig::click(m_rig.page()->displayPage()->button(1)));
    QVERIFY(finished.count() > 0 || finished.wait(60000));
    QCOMPARE(finished.first().first().toInt(), int(ExcelHandler::ResultOk));
}

void TstVerificationRun::writeSetup()
{
    TabVerification *page = m_rig.page();
    QVERIFY(page->writeButton()->isHighlighted());
    QVERIFY(!page->displayPage()->displayArea()->isEnabledTo(page));
    QVERIFY(m_rig.press(page->writeButton(), TestSupport::loadedMs(5000)));
    // The write is followed by a read: the setup is saved and the display takes entries again.
    QTRY_VERIFY2_WITH_TIMEOUT(!page->writeButton()->isHighlighted(),
                              qPrintable(m_rig.window.messages.join(QLatin1Char('\n'))),
                              TestSupport::loadedMs(5000));
    QVERIFY(m_rig.waitIdle());
    QVERIFY(page->displayPage()->displayArea()->isEnabledTo(page));
}

void TstVerificationRun::fullRun()
{
    TabVerification *page = m_rig.page();
    ModelVrConfig *config = ModelVrConfig::instance();
    ModelVrDevice *device = ModelVrDevice::instance();
    ModelVrResult *result = ModelVrResult::instance();
    QVERIFY(config && device && result);
    QVERIFY(!page->settingsPage()->isEnabledTo(page));

    // Start: the calibrator enters its verification mode and the setup is read from it.
    const bool started = m_rig.startVerification();
    if (!started)
        qWarning() << "running" << page->isRunning() << "mode" << DeviceNavu::instance()->mode() << "pending"
                   << ModbusHandler::instance()->actionPending() << "enabled"
                   << page->startButton()->isEnabled()
                   << m_rig.sim.log().filter(QRegularExpression(QStringLiteral("^(?!4 80 57)")));
    QVERIFY(started);
    QCOMPARE(page->startButton()->text(), QStringLiteral("Стоп"));
    QVERIFY(device->isRunning());
    QVERIFY(page->settingsPage()->isEnabledTo(page));
    QVERIFY(page->displayPage()->isEnabledTo(page));
    QVERIFY(page->readButton()->isEnabledTo(page));
    QVERIFY(config->rowCount() > 0);
    QVERIFY(device->rowCount() > 0);
    QVERIFY(m_rig.readHolding(0, 1).size() == 1);
    m_rig.window.window->showTab(7);
    grab(page, QStringLiteral("verification-settings-running.png"));

    // Temperature sensors, the reading from the calibrator's measuring channel, the reference by hand.
    editSetup([&] {
        config->prVrType->setValue(uchar(1));
        config->prMeasureMode->setValue(uchar(2));
        config->prEtalonMode->setValue(uchar(0));
        // The verdicts use half the tolerance; the protocol's "Допуск" is the table's.
        config->prCoeffReserve->setValue(0.5);
        config->prProtocolNumber->setString(QStringLiteral("17/26"));
        config->prAdditionOrg->setString(QStringLiteral("ООО «Поверочная лаборатория»"));
        device->prSerial->setString(QStringLiteral("SN0042"));
        device->prName->setString(QStringLiteral("ТСП-100"));
        device->prType->setString(QStringLiteral("Термопреобразователь"));
    });
    writeSetup();
    QCOMPARE(int(device->measureSource()), 2);
    const QVector<quint16> regs = m_rig.readHolding(2561, 103);
    QCOMPARE(regs.size(), 103);
    QCOMPARE(regs[0] & 0xFF, 1); // kind
    QCOMPARE(regs[1] & 0xFF, 2); // measure source
    QCOMPARE(regs[2] & 0xFF, 0); // reference source
    QCOMPARE(registerText(regs.mid(45, 29)), QStringLiteral("SN0042"));
    QCOMPARE(registerText(regs.mid(74, 29)), QStringLiteral("ТСП-100"));
    QCOMPARE(registerText(regs.mid(16, 29)), QStringLiteral("°C")); // temperature sensors: units fixed

    // Two points measured live against a typed reference.
    TabVrDisplay *display = page->displayPage();
    m_rig.window.window->showTab(9);
    QVERIFY(display->display(TabVrDisplay::DisplayEtalon)->isEditable());
    QVERIFY(!display->display(TabVrDisplay::DisplaySignal)->isEditable());
    typeInto(display->display(TabVrDisplay::DisplayEtalon), decimal(QStringLiteral("20.25")));
    QCOMPARE(result->currentPoint().cells[VrResultPoint::ColEtalon].value, 20.25);
    for (int n = 0; n < 2; ++n) {
        QSignalSpy measured(result, &ModelVrResult::signalMeasure);
        QVERIFY(measured.wait(20000));
        const VrResultPoint &p = result->currentPoint();
        QVERIFY(!std::isnan(p.cells[VrResultPoint::ColSignal].value));
        QCOMPARE(p.cells[VrResultPoint::ColError].value,
                 p.cells[VrResultPoint::ColSignal].value - p.cells[VrResultPoint::ColEtalon].value);
        QCOMPARE(p.cells[VrResultPoint::ColError].unit, QStringLiteral("°C"));
        QVERIFY(VerificationRig::click(display->button(0)));
    }
    QCOMPARE(result->rowCount(), 2);
    grab(display, QStringLiteral("verification-display-live.png"));

    // "Считать" reads back what was written.
    QVERIFY(m_rig.press(page->readButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_rig.driverBusy(), 20000);
    QCOMPARE(int(config->prMeasureMode->value()), 2);
    QCOMPARE(int(config->prVrType->value()), 1);

    // A third point with the reading typed in as well.
    editSetup([&] { config->prMeasureMode->setValue(uchar(0)); });
    writeSetup();
    QVERIFY(display->display(TabVrDisplay::DisplaySignal)->isEditable());
    typeInto(display->display(TabVrDisplay::DisplayEtalon), decimal(QStringLiteral("100")));
    typeInto(display->display(TabVrDisplay::DisplaySignal), decimal(QStringLiteral("100.125")));
    QCOMPARE(result->currentPoint().cells[VrResultPoint::ColError].value, 0.125);
    QVERIFY(VerificationRig::click(display->button(0)));
    QCOMPARE(result->rowCount(), 3);
    QVERIFY(result->anySelected());

    // The protocol, named in the writer's dialog.
    QString path;
    writeProtocol(QStringLiteral("Поверка SN0042"), &path);
    QVERIFY2(QFile::exists(path), qPrintable(path));

    const QJsonObject book = readBack(path);
    QVERIFY(!book.isEmpty());
    if (!qEnvironmentVariableIsEmpty("NAVU_SCREENSHOT_DIR")) {
        const QString copy =
            qEnvironmentVariable("NAVU_SCREENSHOT_DIR") + QStringLiteral("/verification-protocol.xlsx");
        QFile::remove(copy);
        QFile::copy(path, copy);
    }
    const QJsonObject layout =
        templateLayout(QStringLiteral(NAVU_BIN_DIR "/templates/Протокол поверки.xlsx"));
    QVERIFY(!layout.isEmpty());
    const QJsonArray sheets = book.value(QStringLiteral("sheets")).toArray();
    QVERIFY(sheets.contains(QStringLiteral("Протокол")));
    const QJsonObject cells =
        book.value(QStringLiteral("cells")).toObject().value(QStringLiteral("Протокол")).toObject();

    // No marker is left anywhere, and the header took the setup.
    const QRegularExpression marker(QStringLiteral("&[A-Z]"));
    for (const QJsonValue &sheet : book.value(QStringLiteral("cells")).toObject())
        for (const QJsonValue &text : sheet.toObject())
            QVERIFY2(!marker.match(text.toString()).hasMatch(), qPrintable(text.toString()));
    QVERIFY(cells.value(QStringLiteral("A1"))
                .toString()
                .contains(QStringLiteral("ООО «Поверочная лаборатория»")));
    QVERIFY(cells.value(QStringLiteral("A4")).toString().contains(QStringLiteral("№ 17/26")));
    QCOMPARE(cells.value(QStringLiteral("D7")).toString(), QStringLiteral("SN0042"));
    QVERIFY(cells.value(QStringLiteral("D6")).toString().contains(QStringLiteral("ТСП-100")));

    // One row per selected point, each copied from the template's point row.
    for (int i = 0; i < 3; ++i) {
        const VrResultPoint &p = result->point(i);
        const QString row = QString::number(20 + i);
        QCOMPARE(cells.value(QStringLiteral("A") + row).toString(), QStringLiteral("=ROW()-19"));
        QVERIFY(std::fabs(cellNumber(cells.value(QStringLiteral("B") + row).toString()) -
                          p.cells[VrResultPoint::ColEtalon].value) < 1e-7);
        QVERIFY(std::fabs(cellNumber(cells.value(QStringLiteral("C") + row).toString()) -
                          p.cells[VrResultPoint::ColSignal].value) < 1e-7);
        QVERIFY(std::fabs(cellNumber(cells.value(QStringLiteral("D") + row).toString()) -
                          p.cells[VrResultPoint::ColError].value) < 1e-7);
        // The tolerance as the result table shows it; the verdict took half of it.
        const double tolerance = cellNumber(cells.value(QStringLiteral("E") + row).toString());
        QVERIFY2(std::fabs(tolerance - p.cells[VrResultPoint::ColTolerance].value) < 1e-6,
                 qPrintable(cells.value(QStringLiteral("E") + row).toString()));
        // A measuring channel's verdict also counts the measurement's uncertainty.
        double deviation = std::fabs(p.cells[VrResultPoint::ColError].value);
        if (p.kind == 1 && p.signalKind == 0)
            deviation += std::fabs(p.cells[VrResultPoint::ColUncertainty].value);
        QCOMPARE(p.passes(), deviation <= 0.5 * std::fabs(tolerance));
    }
    QCOMPARE(cells.value(QStringLiteral("E19")).toString(), QStringLiteral("Допуск, °C"));
    // The template has no place for the margin coefficient: the verdict names it.
    QVERIFY2(cells.value(QStringLiteral("A24"))
                 .toString()
                 .contains(decimal(QStringLiteral("(коэффициент запаса 0.5)"))),
             qPrintable(cells.value(QStringLiteral("A24")).toString()));
    QCOMPARE(cellNumber(cells.value(QStringLiteral("D22")).toString()), 0.125);

    // Everything below the point rows moved down by the two copies; the page layout stays.
    const QJsonArray merged =
        book.value(QStringLiteral("merged")).toObject().value(QStringLiteral("Протокол")).toArray();
    const QJsonArray templateMerged =
        layout.value(QStringLiteral("merged")).toObject().value(QStringLiteral("&DEV_SH")).toArray();
    QCOMPARE(merged.size(), templateMerged.size());
    QVERIFY(templateMerged.contains(QStringLiteral("A26:C26")));
    QVERIFY(merged.contains(QStringLiteral("A28:C28")));
    QVERIFY(merged.contains(QStringLiteral("F30:G30")));
    QCOMPARE(book.value(QStringLiteral("page")).toObject().value(QStringLiteral("Протокол")),
             layout.value(QStringLiteral("page")).toObject().value(QStringLiteral("&DEV_SH")));
    QCOMPARE(book.value(QStringLiteral("page"))
                 .toObject()
                 .value(QStringLiteral("Протокол"))
                 .toObject()
                 .value(QStringLiteral("paper"))
                 .toString(),
             QStringLiteral("9")); // A4

    // The protocol list shows the new protocol.
    m_rig.window.window->showTab(10);
    grab(page, QStringLiteral("verification-protocols.png"));
}

// The tolerance the display shows is the one the protocol prints, without the margin coefficient,
// which the verdict names; an accuracy of 0 is none given, shown and printed as "-", never as a
// limit of 0, and with no tolerance there is no verdict. Where the class decides the tolerance, the
// limits line names that class, whatever the accuracy holds.
void TstVerificationRun::toleranceOnScreenAndPaper_data()
{
    QTest::addColumn<int>("signal"); // the device's "Тип сигнала": 15 1-Wire, 1 thermocouple, 0 RTD
    QTest::addColumn<int>("cls");    // "Класс допуска", -1 left alone
    QTest::addColumn<int>("tc");     // the thermocouple type
    QTest::addColumn<double>("accuracy");
    QTest::addColumn<double>("margin");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("tolerance"); // shown and printed
    QTest::addColumn<QString>("limits");    // "Пределы допускаемой погрешности"
    QTest::addColumn<QString>("verdict");
    // "#" stands for the decimal separator.

    QTest::newRow("0.5 % of 0..100, margin 1") << 15 << -1 << 5 << 0.5 << 1.0 << "50#3"
                                               << "0#5"
                                               << "0#5"
                                               << "Прибор годен.";
    QTest::newRow("0.5 % of 0..100, margin 0.5") << 15 << -1 << 5 << 0.5 << 0.5 << "50#3"
                                                 << "0#5"
                                                 << "0#5"
                                                 << "Прибор непригоден (коэффициент запаса 0#5).";
    QTest::newRow("accuracy 0") << 15 << -1 << 5 << 0.0 << 1.0 << "50"
                                << "-"
                                << "-"
                                << "-.";
    // Type K, class 2 at 50 °C: 2.5 °C whatever the accuracy.
    QTest::newRow("thermocouple class, margin 0.8") << 1 << 2 << 5 << 0.0 << 0.8 << "51#9"
                                                    << "2#5"
                                                    << "класс допуска 2"
                                                    << "Прибор годен (коэффициент запаса 0#8).";
    // Type M has one tolerance whatever the class: 1 °C at 50 °C.
    QTest::newRow("thermocouple type M") << 1 << -1 << 9 << 0.0 << 1.0 << "50#6"
                                         << "1"
                                         << "по НСХ ТМК (M)"
                                         << "Прибор годен.";
    // Resistance thermometer of class AA at 50 °C: 0.1 + 0.0017·50 °C, not the 0.5 % given.
    QTest::newRow("resistance thermometer class AA") << 0 << 1 << 5 << 0.5 << 1.0 << "50#1"
                                                     << "0#185"
                                                     << "класс допуска AA"
                                                     << "Прибор годен.";
}

void TstVerificationRun::toleranceOnScreenAndPaper()
{
    QFETCH(int, signal);
    QFETCH(int, cls);
    QFETCH(int, tc);
    QFETCH(double, accuracy);
    QFETCH(double, margin);
    QFETCH(QString, reading);
    QFETCH(QString, tolerance);
    QFETCH(QString, limits);
    QFETCH(QString, verdict);
    const auto local = [](QString text) {
        return text.replace(QLatin1Char('#'), widgetLocale().decimalPoint());
    };
    TabVerification *page = m_rig.page();
    ModelVrConfig *config = ModelVrConfig::instance();
    ModelVrDevice *device = ModelVrDevice::instance();
    ModelVrResult *result = ModelVrResult::instance();
    QVERIFY(page->isRunning());
    result->clear();
    editSetup([&] {
        config->prVrType->setValue(uchar(1));
        config->prMeasureMode->setValue(uchar(0));
        config->prEtalonMode->setValue(uchar(0));
        config->prCoeffReserve->setValue(margin);
        ModelControl::instance()->chPrime()->prUscTp->setValue(uchar(tc));
        ModelControl::instance()->chPrime()->prUscTs->setValue(uchar(0)); // classes AA, A, B, C
        device->prSignal->setValue(uchar(signal));
        device->prLimitLo->setValue(0);
        device->prLimitHi->setValue(100);
        device->prAccuracy->setValue(accuracy);
    });
    if (cls >= 0)
        device->prAccuracyClass->setValue(uchar(cls));
    writeSetup();
    QCOMPARE(device->prAccuracy->value(), accuracy);

    TabVrDisplay *display = page->displayPage();
    m_rig.window.window->showTab(9);
    typeInto(display->display(TabVrDisplay::DisplayEtalon), decimal(QStringLiteral("50")));
    typeInto(display->display(TabVrDisplay::DisplaySignal), local(reading));
    const QString shown =
        tolerance == QStringLiteral("-") ? tolerance : local(tolerance) + QStringLiteral(" °C");
    QCOMPARE(display->display(TabVrDisplay::DisplayTolerance)->valueText(), shown);
    QVERIFY(VerificationRig::click(display->button(0)));
    QCOMPARE(result->rowCount(), 1);
    QCOMPARE(result->data(result->index(0, VrResultPoint::ColTolerance)).toString(), shown);

    static int protocols = 0;
    QString path;
    writeProtocol(QStringLiteral("Допуск %1").arg(++protocols), &path);
    if (QTest::currentTestFailed())
        return;
    const QJsonObject cells =
        readBack(path).value(QStringLiteral("cells")).toObject().value(QStringLiteral("Протокол")).toObject();
    QCOMPARE(cells.value(QStringLiteral("A12")).toString(),
             QStringLiteral("Пределы допускаемой погрешности"));
    QCOMPARE(cells.value(QStringLiteral("D12")).toString(), local(limits));
    QCOMPARE(cells.value(QStringLiteral("E20")).toString(), local(tolerance));
    QCOMPARE(cells.value(QStringLiteral("A22")).toString(),
             QStringLiteral("Результаты поверки ") +
                 (verdict.startsWith(QStringLiteral("Прибор годен")) ? QStringLiteral("положительны: ")
                  : verdict.startsWith(QLatin1Char('-'))             ? QStringLiteral("-: ")
                                                         : QStringLiteral("отрицательны: ")) +
                 local(verdict));
    result->clear();
}

// The write takes the page's values on the window's thread. Where that thread does not come round
// within the bound (a loaded machine), the image still holds the calibrator's own setup: written
// and read back it would stand for the user's, and the edit would be gone with "Записать" dark.
// The write is refused instead, and the edit stays to be written.
void TstVerificationRun::writeWithoutThePagesValuesIsRefused()
{
    TabVerification *page = m_rig.page();
    ModelVrDevice *device = ModelVrDevice::instance();
    QVERIFY(page->isRunning());
    QVERIFY(m_rig.waitIdle());
    const double edited = device->prLimitHi->value() + 7;
    editSetup([&] { device->prLimitHi->setValue(edited); });
    QVERIFY(page->writeButton()->isHighlighted());

    // The hand-over's bound made short, and the window's thread held past it.
    const double scale = Timing::scale();
    const int floor = Timing::linkFloor();
    Timing::setScale(0.01);
    Timing::setLinkFloor(50);
    QVERIFY(VerificationRig::click(page->writeButton()));
    QThread::msleep(1000);
    Timing::setScale(scale);
    Timing::setLinkFloor(floor);
    QVERIFY(m_rig.waitIdle());
    QCOMPARE(device->prLimitHi->value(), edited);
    if (page->writeButton()->isHighlighted()) {
        QVERIFY(m_rig.window.waitForMessage(QStringLiteral("Ошибка записи параметров!")));
        // Pressed again on time, the edit reaches the calibrator.
        writeSetup();
        QCOMPARE(device->prLimitHi->value(), edited);
    }
}

// A setup write the calibrator leaves unanswered at one of its steps (the verification block, the
// channel settings written inside it, the command applying them): one box for the write, naming
// where it stopped, and nothing sent after that step. Answered again, the edit is written.
void TstVerificationRun::failedWriteShowsOneBox_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("unanswered"); // the silent request as the simulator logs it
    QTest::addColumn<QString>("said");       // the start of the one box
    QTest::newRow("verification block")
        << QStringLiteral("silence -1 16 2561") << QStringLiteral("16 2561 104 silent")
        << QStringLiteral("Ошибка записи параметров!\nКалибратор не принял запись H2561–H2664.");
    QTest::newRow("channel settings")
        << QStringLiteral("silence -1 16 80") << QStringLiteral("16 80 59 silent")
        << QStringLiteral("Ошибка записи параметров!\nКалибратор не принял запись H80–H138");
    QTest::newRow("apply") << QStringLiteral("silence -1 16 0") << QStringLiteral("16 0 1 silent")
                           << QStringLiteral(
                                  "Ошибка записи параметров!\nКалибратор принял значения параметров, "
                                  "но не подтвердил команду 11 (применение конфигурации каналов).");
}

void TstVerificationRun::failedWriteShowsOneBox()
{
    QFETCH(QString, fault);
    QFETCH(QString, unanswered);
    QFETCH(QString, said);
    TabVerification *page = m_rig.page();
    ModelVrDevice *device = ModelVrDevice::instance();
    QVERIFY(m_rig.startVerification());
    QVERIFY(m_rig.waitIdle());
    const double edited = device->prLimitHi->value() + 3;
    editSetup([&] { device->prLimitHi->setValue(edited); });
    QVERIFY(page->writeButton()->isHighlighted());

    const int floor = Timing::linkFloor();
    Timing::setLinkFloor(500);
    QVERIFY(m_rig.sim.control(fault));
    const int mark = m_rig.sim.mark();
    m_rig.window.messages.clear();
    const bool pressed = m_rig.press(page->writeButton(), 120000);
    // The boxes are posted: they come once the reports' handling is over.
    QTest::qWait(500);
    QCoreApplication::processEvents();
    QVERIFY(m_rig.sim.control(QStringLiteral("clear")));
    Timing::setLinkFloor(floor);
    QVERIFY(pressed);
    QVERIFY2(m_rig.window.messages.size() == 1, qPrintable(m_rig.window.messages.join(QLatin1Char('|'))));
    QVERIFY2(m_rig.window.messages.first().startsWith(said), qPrintable(m_rig.window.messages.first()));
    // At the far end the unanswered request's own attempts are the last writes of the press.
    const QStringList log = m_rig.sim.logSince(mark);
    const int at = log.indexOf(unanswered);
    QVERIFY2(at >= 0, qPrintable(log.join(QLatin1Char('|'))));
    for (int i = at; i < log.size(); ++i)
        QVERIFY2(log.at(i) == unanswered || !log.at(i).startsWith(QLatin1String("16 ")),
                 qPrintable(log.mid(at).join(QLatin1Char('|'))));
    QVERIFY(page->writeButton()->isHighlighted());

    writeSetup();
    QCOMPARE(device->prLimitHi->value(), edited);
}

// A verification reading of the calibrator's archive whose slot the calibrator marked (state other
// than 0) holds no value, whatever its value bytes: the table shows "-" there, the point has no
// verdict and says why, and the protocol, written from the page, agrees: that value "-", no
// verdict, and neither the certificate nor the notice of unfitness.
void TstVerificationRun::invalidSlotsOnScreenAndPaper_data()
{
    QTest::addColumn<int>("column"); // the slot marked, -1 none
    QTest::addColumn<int>("state");
    QTest::addColumn<double>("error");
    QTest::addColumn<QString>("verdict"); // the table's, "-" for none
    QTest::addColumn<QString>("sheet");   // the verdict's sheet, empty for none

    QTest::newRow("all valid, within") << -1 << 0 << 0.5 << "соответствует"
                                       << "Свидетельство";
    QTest::newRow("all valid, beyond") << -1 << 0 << 0.9 << "не соответствует"
                                       << "Извещение";
    QTest::newRow("error marked 1") << int(VrResultPoint::ColError) << 1 << 0.5 << "-" << QString();
    QTest::newRow("error marked 5, beyond") << int(VrResultPoint::ColError) << 5 << 0.9 << "-" << QString();
    QTest::newRow("tolerance marked 1") << int(VrResultPoint::ColTolerance) << 1 << 0.5 << "-" << QString();
    QTest::newRow("reference marked 2") << int(VrResultPoint::ColEtalon) << 2 << 0.5 << "-" << QString();
    QTest::newRow("reading marked 3") << int(VrResultPoint::ColSignal) << 3 << 0.5 << "-" << QString();
    QTest::newRow("reading marked 4") << int(VrResultPoint::ColSignal) << 4 << 0.5 << "-" << QString();
}

void TstVerificationRun::invalidSlotsOnScreenAndPaper()
{
    QFETCH(int, column);
    QFETCH(int, state);
    QFETCH(double, error);
    QFETCH(QString, verdict);
    QFETCH(QString, sheet);
    const ModelArchive::VerificationHooks &hooks = ModelArchive::verificationHooks();
    QVERIFY(hooks.addPoint);
    ModelVrResult *result = ModelVrResult::instance();
    result->clear();
    ModelVrConfig::instance()->prCoeffReserve->setValue(1.0);

    // Value bytes that alone would give a verdict.
    const QString unit = QStringLiteral("°C");
    ArchiveTransferPoint reading;
    reading.signal = {100.0 + error, 0, unit};
    reading.reference = {100.0, 0, unit};
    reading.error = {error, 0, unit};
    reading.errorLimit = {0.8, 0, unit};
    ArchiveTransferCell *given[] = {&reading.signal, &reading.reference, &reading.error, &reading.errorLimit};
    if (column >= 0)
        given[column]->state = state;
    hooks.addPoint(reading);
    QCOMPARE(result->rowCount(), 1);

    // The page's table.
    const QString cells[] = {QStringLiteral("C20"), QStringLiteral("B20"), QStringLiteral("D20"),
                             QStringLiteral("E20")};
    QStringList shown;
    for (int c = 0; c < 4; ++c) {
        const QString text = result->data(result->index(0, c)).toString();
        QCOMPARE(text == QStringLiteral("-"), c == column);
        shown << text;
    }
    QCOMPARE(result->data(result->index(0, VrResultPoint::ColResult)).toString(), verdict);
    const QString why = result->data(result->index(0, VrResultPoint::ColResult), Qt::ToolTipRole).toString();
    if (column >= 0)
        QVERIFY2(why.contains(result->headerData(column, Qt::Horizontal).toString()), qPrintable(why));
    else
        QVERIFY2(why.isEmpty(), qPrintable(why));

    // The protocol written from the page, read back.
    static int protocols = 0;
    QString path;
    writeProtocol(QStringLiteral("Архив %1").arg(++protocols), &path);
    if (QTest::currentTestFailed())
        return;
    const QJsonObject book = readBack(path);
    QVERIFY(!book.isEmpty());
    QStringList sheets;
    for (const QJsonValue &name : book.value(QStringLiteral("sheets")).toArray())
        sheets << name.toString();
    const QStringList expected = sheet.isEmpty() ? QStringList{QStringLiteral("Протокол")}
                                                 : QStringList{QStringLiteral("Протокол"), sheet};
    QCOMPARE(sheets, expected);
    const QJsonObject paper =
        book.value(QStringLiteral("cells")).toObject().value(QStringLiteral("Протокол")).toObject();
    for (int c = 0; c < 4; ++c) {
        // The table shows the value with its unit, the protocol without.
        const QString printed = paper.value(cells[c]).toString();
        QCOMPARE(printed == QStringLiteral("-"), c == column);
        if (c != column)
            QCOMPARE(printed + QLatin1Char(' ') + unit, shown.at(c));
    }
    const QString a22 = paper.value(QStringLiteral("A22")).toString();
    const QString a23 = paper.value(QStringLiteral("A23")).toString();
    if (sheet.isEmpty()) {
        QCOMPARE(a22, QStringLiteral("Результаты поверки -: -."));
        QCOMPARE(a23, QStringLiteral("-"));
    } else {
        QCOMPARE(a22.contains(QStringLiteral("положительны")), verdict == QStringLiteral("соответствует"));
        QVERIFY2(!a23.startsWith(QLatin1Char('-')), qPrintable(a23));
    }
    result->clear();
}

// Closing the window while a protocol is written cancels the writer and waits for it: the window
// closes, the writer's thread has ended and no half-written protocol is left.
void TstVerificationRun::closeWhileWriting()
{
    ModelVrResult *result = ModelVrResult::instance();
    VrResultPoint p;
    p.reset();
    p.cells[VrResultPoint::ColEtalon].value = 1;
    p.cells[VrResultPoint::ColSignal].value = 1;
    p.cells[VrResultPoint::ColEtalon].state = p.cells[VrResultPoint::ColSignal].state = 0;
    for (int i = 0; i < 300; ++i)
        result->addPoint(p);
    ExcelHandler *writer = ExcelHandler::instance();
    QSignalSpy finished(writer, &ExcelHandler::signalFinished);
    const QString name = QStringLiteral("Закрытие");
    const QString path = writer->protocolFilePath(name);
    QVERIFY(!QFile::exists(path));
    QVERIFY(writer->startRun(0, name));
    QVERIFY(writer->isRunning());
    MainWindow *w = m_rig.window.window.get();
    // The points are in no protocol yet: the close asks first.
    ModalAnswers answers({});
    answers.add(answers.press(QStringLiteral("Удалить")));
    QVERIFY(!w->close()); // the close protocol starts: the writer is finished first
    QVERIFY(answers.done());
    QVERIFY2(answers.texts.value(0).startsWith(QStringLiteral("Точки поверки (300) не записаны в протокол.")),
             qPrintable(answers.texts.value(0)));
    QVERIFY(finished.count() > 0 || finished.wait(20000));
    const int code = finished.first().first().toInt();
    QVERIFY2(code == ExcelHandler::ResultOk || code == ExcelHandler::ResultAborted,
             qPrintable(QString::number(code)));
    QVERIFY(!writer->isRunning());
    if (code == ExcelHandler::ResultAborted)
        QVERIFY(!QFile::exists(path));
    else
        QVERIFY(!readBack(path).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 20000);

    // The close saved the setup and the device under verification into "conf.ini".
    QSettings conf(m_rig.window.confPath(), QSettings::IniFormat);
    conf.beginGroup(QStringLiteral("VERIFICATION"));
    QVERIFY2(conf.contains(QStringLiteral("prVrType")), qPrintable(conf.allKeys().join(QLatin1Char(' '))));
    QVERIFY(conf.contains(QStringLiteral("prCoeffReserve")));
    QCOMPARE(conf.value(QStringLiteral("prSerial")).toString(), ModelVrDevice::instance()->prSerial->value());
    QVERIFY(!conf.contains(QStringLiteral("prProtocolNumber"))); // never saved
}

QTEST_MAIN(TstVerificationRun)
#include "tst_VerificationRun.moc"

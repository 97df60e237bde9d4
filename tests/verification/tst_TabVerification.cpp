// The verification page and its sub-pages in the workstation, against the calibrator simulator.

#include "verification/VerificationRig.h"

#include "app/EmulValueSwitch.h"
#include "app/HMenuBar.h"
#include "app/OutputValueSelector.h"
#include "app/OutputValueSelectorPrivate.h"
#include "app/TabDisplay.h"
#include "device/ModelArchive.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/ConfigPickerWidget.h"
#include "framework/DisplayVrValue.h"
#include "framework/HAction.h"
#include "framework/HParameter.h"
#include "framework/HTabWidget.h"
#include "framework/HTableEditItem.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"
#include "framework/WidgetLocale.h"
#include "verification/TabVrDisplay.h"
#include "verification/TabVrProtocols.h"
#include "verification/TabVrSettings.h"

#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>

#include <cmath>
#include <cstring>

namespace {

// Compared with the full text of the question box in startAsksOnceToClearPoints, so it has to
// match the page's wording character for character.
const QString kClearQuestion = QStringLiteral("Очистить список результатов повекри?");

// Builds a finished point without the calibrator: the reference is fixed at 20, the signal is 20
// plus the error, and the tolerance is 1. storedPoint(0.1) gives signal 20.1 and error 0.1, well
// inside the tolerance; storedPoint(2.0) gives signal 22 and a failing verdict.
VrResultPoint storedPoint(double error)
{
    VrResultPoint p;
    // Every cell is cleared first, so the columns missing from the table below hold the cleared
    // state rather than whatever a new point starts with.
    for (VrResultCell &c : p.cells)
        c.clear();
    const double values[][2] = {{VrResultPoint::ColSignal, 20.0 + error},
                                {VrResultPoint::ColEtalon, 20.0},
                                {VrResultPoint::ColError, error},
                                {VrResultPoint::ColTolerance, 1.0}};
    for (const auto &v : values) {
        // The column ids share an array of doubles with the values, so they are cast back to an
        // index here. Small whole numbers survive that round trip exactly.
        p.cells[size_t(v[0])].value = v[1];
        p.cells[size_t(v[0])].state = 0;
    }
    // Runs last, since the verdict depends on the error and tolerance cells filled in above.
    p.evaluate(1.0);
    return p;
}

// Writes of the reproduced value (holding registers 119..122) in the simulator's log lines.
int emulValueWrites(const QStringList &lines)
{
    // The pattern is anchored at both ends: function 16, start register 119, four registers,
    // answered "ok". Writes to other registers, or to this one with another outcome, are not
    // counted.
    return lines.filter(QRegularExpression(QStringLiteral("^16 119 4 ok$"))).size();
}

} // namespace

// Drives the real main window against the simulator. Tests act through buttons, typed text or
// emitted signals, then compare three places: the widgets, the model singletons and the
// simulator's log. The window, the models and the calibrator's state are shared by all tests, so a
// test that needs a running verification starts it itself, and one that changes a view flag, a
// coefficient or a simulator register puts it back. Log checks take a mark first and read only the
// lines after it.
class TstTabVerification : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    // Qt Test runs the slots in the order of declaration. This one expects a stopped verification
    // without stopping it, so it has to stay ahead of the tests that start one.
    void subPages();
    void startAsksOnceToClearPoints_data();
    void startAsksOnceToClearPoints();
    void foreignVerificationModeIsStopped();
    void failedStatusReadKeepsPages();
    void registerErrorsShown_data();
    void registerErrorsShown();
    void typedReferenceReevaluatesAtOnce();
    void reproducedReference();
    void invalidReadingIsNoNumber();
    void resultTableTextsWhole_data();
    void resultTableTextsWhole();
    void removeAsks_data();
    void removeAsks();
    void protocolNeedsSelectedPoints();
    void emptyTipCopiesNothing();
    void viewFlagsShowFields();
    void viewMenuSetsFlags();
    void deviceEditResetsPickers();
    void archiveReadingsBecomePoints();
    void steppingStaysOnItsPage();

private:
    void setSetup(uchar kind, uchar measure, uchar etalon);
    void grab(QWidget *w, const QString &name);

    // One rig for the whole run: initTestCase starts it once and the tests reuse its window and
    // simulator.
    VerificationRig m_rig;
    // Null until initTestCase has taken it from the rig; the tests use it without checking again.
    TabVerification *m_page = nullptr;
};

void TstTabVerification::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip all the tests, so none of them runs with a null
    // page or a rig that did not start.
    QVERIFY(m_rig.start());
    m_page = m_rig.page();
    QVERIFY(m_page);
}

void TstTabVerification::cleanup()
{
    // Runs after each test and after each data row, passed or failed. Several tests compare the
    // whole message list with a single expected text, so a message left from an earlier one would
    // fail them.
    m_rig.window.messages.clear();
}

void TstTabVerification::grab(QWidget *w, const QString &name)
{
    // Screenshots are optional: without the variable nothing is written. The result of save() is
    // ignored, so a missing folder does not fail a test.
    const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name);
}

// Applies a setup as the settings page's editor does, and writes it to the calibrator.
void TstTabVerification::setSetup(uchar kind, uchar measure, uchar etalon)
{
    // The kind is set and signalled on its own before the two modes, so whatever the page does in
    // answer to a new kind is over before the modes get their values. setValue() is followed by
    // the delegate's signal because that is how the page hears of an edit.
    ModelVrConfig *config = ModelVrConfig::instance();
    config->prVrType->setValue(kind);
    emit m_page->settingsPage()->configDelegate()->signalChange();
    config->prMeasureMode->setValue(measure);
    config->prEtalonMode->setValue(etalon);
    emit m_page->settingsPage()->configDelegate()->signalChange();
    // The highlight marks changes not yet written. It has to be on before the press and go out
    // after it, which shows that the edit was noticed and then that the write went through.
    QVERIFY(m_page->writeButton()->isHighlighted());
    QVERIFY(m_rig.press(m_page->writeButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->writeButton()->isHighlighted(), 20000);
    // The driver has to be idle before the caller goes on, so that traffic caused by this setup
    // does not mix with what the test does next. The kind is then checked in the device model, not
    // in the configuration it was typed into.
    QVERIFY(m_rig.waitIdle());
    QCOMPARE(int(ModelVrDevice::instance()->kind()), int(kind));
}

void TstTabVerification::subPages()
{
    // The main window addresses the sub-pages by the same ids as the page itself: 7 is the
    // settings, 9 the display and 10 the protocols. The gap at 8 has to be refused at both levels,
    // here and through showTab() below.
    QVERIFY(!m_page->showSubTab(8)); // no sub-page has id 8
    MainWindow *w = m_rig.window.window.get();
    QVERIFY(w->showTab(9));
    QCOMPARE(w->tabWidget()->currentWidget(), m_page);
    QCOMPARE(m_page->subTabs()->currentWidget(), m_page->displayPage());
    QVERIFY(w->showTab(10));
    QCOMPARE(m_page->subTabs()->currentWidget(), m_page->protocolsPage());
    QVERIFY(!w->showTab(8));
    QVERIFY(w->showTab(7));
    QCOMPARE(m_page->subTabs()->currentWidget(), m_page->settingsPage());
    // Stopped: both setup tables empty, the setup pages and the register buttons disabled.
    QVERIFY(!m_page->isRunning());
    QCOMPARE(ModelVrConfig::instance()->rowCount(), 0);
    QCOMPARE(ModelVrDevice::instance()->rowCount(), 0);
    // isEnabledTo() looks only at the widgets between this one and the page, so the answer does
    // not depend on whether something above the page is disabled.
    QVERIFY(!m_page->settingsPage()->isEnabledTo(m_page));
    QVERIFY(!m_page->readButton()->isEnabledTo(m_page));
    QVERIFY(!m_page->writeButton()->isEnabledTo(m_page));
    QVERIFY(m_page->protocolsPage()->isEnabledTo(m_page));
    grab(m_page, QStringLiteral("verification-stopped.png"));
}

// An empty answer means that no question may appear at all. "left" is the number of points
// expected right after the start.
void TstTabVerification::startAsksOnceToClearPoints_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("no points, no question") << 0 << QString() << 0;
    QTest::newRow("kept") << 2 << QStringLiteral("Оставить") << 2;
    QTest::newRow("cleared") << 2 << QStringLiteral("Очистить") << 0;
}

void TstTabVerification::startAsksOnceToClearPoints()
{
    QFETCH(int, points);
    QFETCH(QString, answer);
    QFETCH(int, left);
    // The question belongs to the start, so the verification is stopped first; otherwise
    // startVerification() might find it running already and nothing would be asked.
    QVERIFY(m_rig.stopVerification());
    ModelVrResult *result = ModelVrResult::instance();
    result->clear();
    for (int i = 0; i < points; ++i)
        result->addPoint(storedPoint(0.1 * i));

    // The list of answers starts empty and gets one only when a question is expected. The texts of
    // the boxes are collected in any case, so an unexpected question shows up in the comparison
    // below.
    ModalAnswers answers({});
    if (!answer.isEmpty())
        answers.add(answers.press(answer));
    QVERIFY(m_rig.startVerification());
    QCOMPARE(answers.texts, answer.isEmpty() ? QStringList() : QStringList{kClearQuestion});
    QCOMPARE(result->rowCount(), left);

    // Further status reads of the running verification ask nothing more.
    result->addPoint(storedPoint(0.2));
    QVERIFY(m_rig.press(m_page->readButton()));
    QCOMPARE(answers.texts.size(), answer.isEmpty() ? 0 : 1);
    QCOMPARE(result->rowCount(), left + 1);
    QVERIFY(m_page->isRunning());
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Стоп"));
    result->clear();
}

void TstTabVerification::foreignVerificationModeIsStopped()
{
    QVERIFY(m_rig.stopVerification());
    // The calibrator is put into its verification mode from its own keyboard.
    QVERIFY(m_rig.sim.control(QStringLiteral("set I 0 8")));
    // Taken before the status read that lets the page discover the foreign mode, so its answering
    // write cannot be missed, and after stopVerification(), whose own writes must not count.
    const int mark = m_rig.sim.mark();
    QVERIFY(ModbusHandler::instance()->requestAction(ModbusHandler::actReadStatus));
    // The page did not start it, so it ends it again.
    QVERIFY(TestSupport::waitFor(
        [&] {
            // The mode is register 0. Either Modbus write function will do, 6 for a single
            // register or 16 for several, as long as exactly one register is written and accepted.
            return !m_rig.sim.logSince(mark)
                        .filter(QRegularExpression(QStringLiteral("^(6|16) 0 1 ok$")))
                        .isEmpty();
        },
        20000));
    QVERIFY(m_rig.waitIdle());
    QVERIFY(TestSupport::waitFor([&] { return !m_page->isRunning(); }, 20000));
    QVERIFY(DeviceNavu::instance()->mode() != 8);
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Старт"));
}

// A status read that failed shows the stopped look but leaves the sub-pages as they were; the next
// good one brings the running look back.
void TstTabVerification::failedStatusReadKeepsPages()
{
    QVERIFY(m_rig.startVerification());
    QVERIFY(m_page->settingsPage()->isEnabledTo(m_page));
    // Only the signal is faked: nothing failed on the line and the calibrator is still in its
    // verification mode. That is why one real status read further down is enough to bring the
    // running look back without a new start.
    emit ModbusHandler::instance()->signalActionFinished(ModbusHandler::actReadStatus,
                                                         ModbusHandler::resultError);
    QTRY_COMPARE(m_page->startButton()->text(), QStringLiteral("Старт"));
    QVERIFY(!m_page->isRunning());
    QVERIFY(m_page->settingsPage()->isEnabledTo(m_page));
    QVERIFY(m_page->displayPage()->isEnabledTo(m_page));
    // Unlike the sub-pages, the register buttons follow the running state at once, even when it
    // was lost to a failed read.
    QVERIFY(!m_page->writeButton()->isEnabledTo(m_page));
    QVERIFY(ModbusHandler::instance()->requestAction(ModbusHandler::actReadStatus));
    QTRY_VERIFY_WITH_TIMEOUT(m_page->isRunning(), 20000);
    QCOMPARE(m_page->startButton()->text(), QStringLiteral("Стоп"));
    QVERIFY(m_rig.waitIdle());
}

// After a failed write the edits still exist only in the workstation, so the write button has to
// stay highlighted; after a failed read it goes out.
void TstTabVerification::registerErrorsShown_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stillChanged");
    QTest::newRow("read") << int(ModbusHandler::actVerificationRead)
                          << QStringLiteral("Ошибка чтения параметров!") << false;
    QTest::newRow("write") << int(ModbusHandler::actVerificationWrite)
                           << QStringLiteral("Ошибка записи параметров!") << true;
}

// A failed read or write of the verification registers is reported; a read, even a failed one,
// leaves no unsaved changes behind.
void TstTabVerification::registerErrorsShown()
{
    QFETCH(int, action);
    QFETCH(QString, message);
    QFETCH(bool, stillChanged);
    QVERIFY(m_rig.startVerification());
    // Marks the page as changed without touching a parameter, so the test needs no real edit to
    // undo. The highlight belongs to the shared page, which is why onChanged(false) ends the test.
    m_page->onChanged(true);
    QVERIFY(m_page->writeButton()->isHighlighted());
    emit ModbusHandler::instance()->signalActionFinished(action, ModbusHandler::resultError);
    // Comparing the whole list also proves that the error is reported once and not twice.
    QTRY_COMPARE(m_rig.window.messages, QStringList{message});
    QCOMPARE(m_page->writeButton()->isHighlighted(), stillChanged);
    QVERIFY(m_page->isRunning());
    m_page->onChanged(false);
}

void TstTabVerification::typedReferenceReevaluatesAtOnce()
{
    QVERIFY(m_rig.startVerification());
    setSetup(1, 2, 0); // temperature sensors, reading measured, reference typed
    TabVrDisplay *display = m_page->displayPage();
    QVERIFY(m_rig.window.window->showTab(9));
    // With a measured reading and a typed reference only the reference may accept text; typing
    // over the signal would compete with the measurements.
    QVERIFY(display->display(TabVrDisplay::DisplayEtalon)->isEditable());
    QVERIFY(!display->display(TabVrDisplay::DisplaySignal)->isEditable());

    QSignalSpy measured(ModelVrResult::instance(), &ModelVrResult::signalMeasure);
    measured.clear();
    typeInto(display->display(TabVrDisplay::DisplayEtalon), decimal(QStringLiteral("36.6")));
    QVERIFY(measured.count() >= 1); // evaluated at once, not at the next measurement
    const VrResultPoint &p = ModelVrResult::instance()->currentPoint();
    QCOMPARE(p.cells[VrResultPoint::ColEtalon].value, 36.6);
    // A typed reference carries the sample id -1.
    QCOMPARE(p.cells[VrResultPoint::ColEtalon].sampleId, -1);
    QCOMPARE(display->display(TabVrDisplay::DisplayEtalon)->value(), 36.6);

    // A text that is no number changes nothing.
    typeInto(display->display(TabVrDisplay::DisplayEtalon), QStringLiteral("-"));
    QCOMPARE(ModelVrResult::instance()->currentPoint().cells[VrResultPoint::ColEtalon].value, 36.6);
    QCOMPARE(display->display(TabVrDisplay::DisplayEtalon)->value(), 36.6);
    grab(display, QStringLiteral("verification-display.png"));
}

void TstTabVerification::reproducedReference()
{
    QVERIFY(m_rig.startVerification());
    setSetup(3, 0, 0); // secondary instruments: the calibrator reproduces the reference
    // The setup has to lead to a reproduced reference first, since everything below depends on a
    // typed value travelling on to the main channel's output parameter.
    QCOMPARE(int(ModelVrDevice::instance()->etalonSource()), 3);
    TabVrDisplay *display = m_page->displayPage();
    QVERIFY(m_rig.window.window->showTab(9));
    DisplayVrValue *etalon = display->display(TabVrDisplay::DisplayEtalon);
    QVERIFY(etalon->isEditable());
    QVERIFY(display->display(TabVrDisplay::DisplaySignal)->isEditable());
    ParameterDouble *emul = ModelControl::instance()->chPrime()->prValueEmul;

    // A typed value has to arrive in three places: the output parameter, the calibrator and the
    // current point. Only the calibrator is waited for, because its write goes through the driver
    // and ends later.
    int mark = m_rig.sim.mark();
    typeInto(etalon, decimal(QStringLiteral("12.5")));
    QCOMPARE(emul->value(), 12.5);
    QVERIFY(TestSupport::waitFor([&] { return emulValueWrites(m_rig.sim.logSince(mark)) > 0; }, 20000));
    QCOMPARE(ModelVrResult::instance()->currentPoint().cells[VrResultPoint::ColEtalon].value, 12.5);

    // Beyond the channel's limit: the calibrator gets the limit, and so do the display and the point.
    QVERIFY(m_rig.waitIdle());
    typeInto(etalon, QStringLiteral("99999"));
    // Guards the test itself: if the limit were 99999 or more, nothing would be cut back and the
    // comparisons below would prove nothing.
    QVERIFY(emul->maximum() < 99999);
    QCOMPARE(emul->value(), emul->maximum());
    QCOMPARE(etalon->value(), emul->maximum());
    QCOMPARE(ModelVrResult::instance()->currentPoint().cells[VrResultPoint::ColEtalon].value,
             emul->maximum());

    // An entry that is no number never sends 0 to the output.
    QVERIFY(m_rig.waitIdle());
    // Brings the output back from the limit to a known 12.5. The mark is taken only once the
    // driver is idle again, so that the writes of this preparation are not counted against the bad
    // entry.
    emul->setValue(12.5);
    typeInto(etalon, decimal(QStringLiteral("12.5")));
    QVERIFY(m_rig.waitIdle());
    mark = m_rig.sim.mark();
    typeInto(etalon, QStringLiteral("-"));
    QCOMPARE(emul->value(), 12.5);
    QCOMPARE(etalon->value(), 12.5);
    QVERIFY(m_rig.waitIdle());
    // A write that must not happen cannot be waited for, so a delayed one gets 200 ms to show
    // itself before the log is counted.
    QTest::qWait(200);
    QCOMPARE(emulValueWrites(m_rig.sim.logSince(mark)), 0);

    // A reference the calibrator did not take: the reference is what it still reproduces.
    QVERIFY(m_rig.sim.control(QStringLiteral("silence -1 16 119")));
    const auto restore = qScopeGuard([this] { m_rig.sim.control(QStringLiteral("clear")); });
    // The wait below accepts any message as the sign of the failed write, so older ones have to go
    // first.
    m_rig.window.messages.clear();
    typeInto(etalon, decimal(QStringLiteral("15")));
    QVERIFY(TestSupport::waitFor([&] { return !m_rig.window.messages.isEmpty(); }, 30000));
    QVERIFY(m_rig.waitIdle(30000));
    // Read back from the registers themselves, because the workstation's own copies are what is
    // being tested.
    const QVector<quint16> held = m_rig.readHolding(119, 4);
    QCOMPARE(held.size(), 4);
    quint64 bits = 0;
    // The value is a 64-bit double spread over four registers, lowest word first: register 119
    // holds bits 0 to 15 and 122 holds bits 48 to 63. For 12.5, which is 0x4029000000000000, the
    // first three are 0 and the last is 0x4029.
    for (int k = 0; k < 4; ++k)
        bits |= quint64(held.at(k)) << (16 * k);
    double calibrator = 0;
    // Copies the bit pattern; a plain conversion would turn the integer into a number of the same
    // size instead.
    std::memcpy(&calibrator, &bits, sizeof calibrator);
    QCOMPARE(calibrator, 12.5);
    QCOMPARE(etalon->value(), 12.5);
    QCOMPARE(ModelVrResult::instance()->currentPoint().cells[VrResultPoint::ColEtalon].value, 12.5);
    QCOMPARE(emul->value(), 12.5);
}

// A reading the calibrator marks as out of range carries no number, whatever its value registers
// still hold: the point shows "-", has no verdict and is not taken.
void TstTabVerification::invalidReadingIsNoNumber()
{
    QVERIFY(m_rig.startVerification());
    setSetup(1, 2, 0); // the reading is the main channel's measurement (table channel 2)
    QVERIFY(!ModelControl::instance()->chPrime()->isCurrentMode());
    QVERIFY(m_rig.window.window->showTab(9));
    TabVrDisplay *display = m_page->displayPage();
    // With a valid reference in place, the missing error and verdict below can only come from the
    // signal.
    typeInto(display->display(TabVrDisplay::DisplayEtalon), QStringLiteral("20"));
    ModelVrResult *result = ModelVrResult::instance();
    // A reference into the current point, not a copy, so the polls below see each new measurement
    // as it arrives.
    const VrResultCell &signal = result->currentPoint().cells[VrResultPoint::ColSignal];
    // Starts from a valid reading, so the later change to state 5 and to no number is caused by
    // the register set next and was not there before.
    QTRY_VERIFY_WITH_TIMEOUT(std::isfinite(signal.value) && signal.state == 0, 20000);

    QVERIFY(m_rig.sim.control(QStringLiteral("set I 91 5"))); // status of channel 2: above range
    // Puts the status back even if a check fails, so the tests that follow get valid readings
    // again. The same command near the end of the test is sent openly because the recovery is
    // checked too.
    const auto restore = qScopeGuard([this] { m_rig.sim.control(QStringLiteral("set I 91 0")); });
    QTRY_VERIFY_WITH_TIMEOUT(signal.state == 5, 20000);
    QVERIFY(std::isnan(signal.value));
    const VrResultPoint &p = result->currentPoint();
    QVERIFY(std::isnan(p.cells[VrResultPoint::ColError].value));
    QVERIFY(!p.hasVerdict());
    QCOMPARE(display->display(TabVrDisplay::DisplaySignal)->valueText(), QStringLiteral("-"));
    result->clear();
    // "Добавить точку" takes no point and says why.
    m_rig.window.messages.clear();
    // Button 0 adds the current point. The refusal has to leave the list empty and name the cell
    // that lacks a reading.
    QVERIFY(VerificationRig::click(display->button(0)));
    QCOMPARE(result->pointCount(), 0);
    QCOMPARE(m_rig.window.messages,
             QStringList{QStringLiteral("Точка не добавлена: нет показаний (Сигнал)!")});
    result->clear();

    QVERIFY(m_rig.sim.control(QStringLiteral("set I 91 0")));
    QTRY_VERIFY_WITH_TIMEOUT(std::isfinite(signal.value) && signal.state == 0, 20000);
}

// The first two rows use ordinary values at two window sizes, where the columns must fit. The
// third widens the signal column so far that the sections no longer fit in the smaller window.
void TstTabVerification::resultTableTextsWhole_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("signal");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("1280x800") << QSize(1280, 800) << 20.80901699 << false;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << 20.80901699 << false;
    // Too wide for the pane: the table scrolls rather than cut a text short.
    QTest::newRow("1280x800, long values") << QSize(1280, 800) << -123456.12345678 << true;
}

// Every header and cell text of the points table shows whole, and the sections fill the table's
// width where there is room.
void TstTabVerification::resultTableTextsWhole()
{
    QFETCH(QSize, window);
    QFETCH(double, signal);
    QFETCH(bool, scrolls);
    QVERIFY(m_rig.startVerification());
    MainWindow *w = m_rig.window.window.get();
    w->resize(window);
    QVERIFY(w->showTab(9));
    ModelVrResult *result = ModelVrResult::instance();
    result->clear();
    // The signal, reference and uncertainty cells are replaced only to get texts of a certain
    // width. Error 2.0 against tolerance 1.0 stays as built, so the row keeps its long failing
    // verdict.
    VrResultPoint p = storedPoint(2.0); // fails: "не соответствует"
    p.cells[VrResultPoint::ColSignal] = {signal, 0, 0, QStringLiteral("°C"), QString()};
    p.cells[VrResultPoint::ColEtalon] = {20.25, 0, 0, QStringLiteral("°C"), QString()};
    p.cells[VrResultPoint::ColUncertainty] = {0.00857011, 0, 0, QStringLiteral("°C"), QString()};
    result->addPoint(p);
    result->addPoint(storedPoint(0.5));

    HTableView *table = m_page->displayPage()->table();
    QHeaderView *header = table->horizontalHeader();
    // Column widths mean something only once the table is laid out, so the test waits for a
    // plausible width and then lets the pending events run.
    QTRY_VERIFY(table->isVisible() && table->viewport()->width() > 100);
    QApplication::processEvents();
    const QFontMetrics cells(table->font());
    // The model may supply its own header font. The titles have to be measured with the font they
    // are drawn in, or a bolder one would be cut without the test noticing.
    const QVariant headerFont = result->headerData(0, Qt::Horizontal, Qt::FontRole);
    const QFontMetrics heads(headerFont.isValid() ? headerFont.value<QFont>() : header->font());
    // The style's header margin lies on both sides of the title, hence twice.
    const int headerMargin = 2 * table->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int total = 0;
    for (int c = 0; c < result->columnCount(); ++c) {
        if (table->isColumnHidden(c))
            continue;
        const int width = header->sectionSize(c);
        total += width;
        const QString title = result->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(heads.horizontalAdvance(title) + headerMargin <= width, qPrintable(title));
        for (int r = 0; r < result->rowCount(); ++r) {
            const QString text = result->index(r, c).data().toString();
            QVERIFY2(cells.horizontalAdvance(text) + 4 <= width, qPrintable(text));
        }
    }
    // A smaller total would leave an empty strip beside the last column. Together with the scroll
    // bar check it separates the cases: a range of 0 means that the sections fit, a range above 0
    // that they are wider than the pane.
    QVERIFY(total >= table->viewport()->width());
    QCOMPARE(table->horizontalScrollBar()->maximum() > 0, scrolls);
    grab(w, QStringLiteral("verification-results-%1.png").arg(QTest::currentDataTag()));
    result->clear();
    // The window is shared, so the 1920x1080 row must not leave its size to the tests that follow.
    w->resize(1280, 800);
}

// Button 4 removes all points and button 5 the unselected ones. Three points are stored and one is
// unselected, so a confirmed removal leaves 0 or 2, and a refused one leaves 3.
void TstTabVerification::removeAsks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("answer"); // a button's caption, or a key: "Esc", "Enter", "Return"
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("left");
    QTest::newRow("all, cancel") << 4 << QStringLiteral("Отмена") << QStringLiteral("Удалить все точки?")
                                 << 3;
    // No key drops the points: only a press of "Удалить".
    QTest::newRow("all, Esc") << 4 << QStringLiteral("Esc") << QStringLiteral("Удалить все точки?") << 3;
    QTest::newRow("all, Enter") << 4 << QStringLiteral("Enter") << QStringLiteral("Удалить все точки?") << 3;
    QTest::newRow("all, Return") << 4 << QStringLiteral("Return") << QStringLiteral("Удалить все точки?")
                                 << 3;
    QTest::newRow("unselected, Return")
        << 5 << QStringLiteral("Return") << QStringLiteral("Удалить невыбранные точки?") << 3;
    QTest::newRow("unselected, Esc") << 5 << QStringLiteral("Esc")
                                     << QStringLiteral("Удалить невыбранные точки?") << 3;
    QTest::newRow("all, delete") << 4 << QStringLiteral("Удалить") << QStringLiteral("Удалить все точки?")
                                 << 0;
    QTest::newRow("unselected, cancel")
        << 5 << QStringLiteral("Отмена") << QStringLiteral("Удалить невыбранные точки?") << 3;
    QTest::newRow("unselected, delete")
        << 5 << QStringLiteral("Удалить") << QStringLiteral("Удалить невыбранные точки?") << 2;
}

void TstTabVerification::removeAsks()
{
    QFETCH(int, button);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(int, left);
    QVERIFY(m_rig.startVerification());
    QVERIFY(m_rig.window.window->showTab(9));
    ModelVrResult *result = ModelVrResult::instance();
    result->clear();
    for (int i = 0; i < 3; ++i)
        result->addPoint(storedPoint(0.1 * i));
    // Unchecks the middle row through the model, the way its check box does, so that exactly one
    // point counts as unselected.
    QVERIFY(result->setData(result->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));

    QString asked;
    // Called with the box while the click below is still waiting for it. If no box appears,
    // "asked" stays empty and the comparison after the click fails.
    ModalAnswers answers({[&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        asked = box->text();
        const QMap<QString, Qt::Key> keys{{QStringLiteral("Esc"), Qt::Key_Escape},
                                          {QStringLiteral("Enter"), Qt::Key_Enter},
                                          {QStringLiteral("Return"), Qt::Key_Return}};
        if (keys.contains(answer)) {
            // To what has the keyboard in the box, as a user's key goes.
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, keys.value(answer));
            return;
        }
        for (QAbstractButton *b : box->buttons())
            if (b->text() == answer)
                b->click();
    }});
    QVERIFY(VerificationRig::click(m_page->displayPage()->button(button)));
    QCOMPARE(asked, question);
    QCOMPARE(result->rowCount(), left);
    result->clear();
}

void TstTabVerification::protocolNeedsSelectedPoints()
{
    QVERIFY(m_rig.startVerification());
    QVERIFY(m_rig.window.window->showTab(9));
    ModelVrResult *result = ModelVrResult::instance();
    result->clear();
    // Button 1 makes the protocol. Its two refusals are told apart: first the list is empty, then
    // it has a point but none is selected.
    HButton *protocol = m_page->displayPage()->button(1);
    QVERIFY(VerificationRig::click(protocol));
    QCOMPARE(m_rig.window.messages, QStringList{QStringLiteral("Список точек пуст!")});

    result->addPoint(storedPoint(0.1));
    QVERIFY(VerificationRig::click(m_page->displayPage()->button(3))); // "Очистить выбор точек"
    QVERIFY(!result->anySelected());
    QVERIFY(VerificationRig::click(protocol));
    // The first refusal is still in the list, since cleanup() runs only after the test, so only
    // the last entry is compared.
    QCOMPARE(m_rig.window.messages.last(), QStringLiteral("Точки не выбраны!"));
    QVERIFY(VerificationRig::click(m_page->displayPage()->button(2))); // "Выбрать все точки"
    QVERIFY(result->anySelected());
    result->clear();
}

void TstTabVerification::emptyTipCopiesNothing()
{
    QVERIFY(m_rig.startVerification());
    QVERIFY(m_rig.window.window->showTab(9));
    // A known text on the clipboard makes an unwanted copy visible: even copying an empty tip
    // would replace it.
    QApplication::clipboard()->setText(QStringLiteral("прежний текст"));
    ModelVrResult::instance()->currentPoint().cells[VrResultPoint::ColSdSignal].tip.clear();
    DisplayVrValue *sd = m_page->displayPage()->display(TabVrDisplay::DisplaySdSignal);
    QTest::mouseClick(sd, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("прежний текст"));

    // The counterpart: a click on a display with a tip does copy it, so the check above does not
    // pass merely because clicks have no effect.
    ModelVrResult::instance()->currentPoint().cells[VrResultPoint::ColUncertainty].tip =
        QStringLiteral("бюджет");
    QTest::mouseClick(m_page->displayPage()->display(TabVrDisplay::DisplayUncertainty), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("бюджет"));
}

void TstTabVerification::deviceEditResetsPickers()
{
    QVERIFY(m_rig.startVerification());
    setSetup(1, 2, 0);
    QVERIFY(m_rig.window.window->showTab(7));
    TabVrSettings *settings = m_page->settingsPage();
    ModelVrDevice *device = ModelVrDevice::instance();
    // Fixes the starting sensor before anything is saved, so that the later change from 0 to 1 is
    // a real one.
    device->prSignal->setValue(uchar(0)); // resistance thermometer
    emit settings->deviceDelegate()->signalChange();
    QVERIFY(settings->configPicker()->saveConfig(QStringLiteral("Набор А")));
    QVERIFY(settings->devicePicker()->saveConfig(QStringLiteral("Датчик А")));
    // Picks the set just saved. The list has to be refreshed first, or the combo box might not
    // hold it yet; entry 1 is expected to be a saved set, and a selected code of 0 means that none
    // is picked.
    auto pick = [](ConfigPickerWidget *picker) {
        picker->refreshList();
        QComboBox *combo = picker->field()->findChild<QComboBox *>();
        QVERIFY(combo);
        combo->setCurrentIndex(1);
        QVERIFY(picker->selectedCode() != 0);
    };

    // A device value that leaves the error model alone: only the device picker forgets its set.
    pick(settings->configPicker());
    pick(settings->devicePicker());
    device->prSerial->setString(QStringLiteral("N-1"));
    emit settings->deviceDelegate()->signalChange();
    QVERIFY(settings->configPicker()->selectedCode() != 0);
    QCOMPARE(int(settings->devicePicker()->selectedCode()), 0);

    // A thermocouple in place of a resistance thermometer changes the error model: both forget.
    pick(settings->devicePicker());
    device->prSignal->setValue(uchar(1));
    emit settings->deviceDelegate()->signalChange();
    QCOMPARE(int(settings->configPicker()->selectedCode()), 0);
    QCOMPARE(int(settings->devicePicker()->selectedCode()), 0);
    QVERIFY(m_page->writeButton()->isHighlighted());

    // The template-marker column follows the view flag.
    QVERIFY(settings->configTable()->isColumnHidden(3));
    ModelVrConfig::instance()->setShowTemplateMarkers(true);
    QVERIFY(!settings->configTable()->isColumnHidden(3));
    QVERIFY(!settings->deviceTable()->isColumnHidden(3));
    QVERIFY(settings->configTable()->isColumnHidden(2));
    grab(m_page, QStringLiteral("verification-settings.png"));
    ModelVrConfig::instance()->setShowTemplateMarkers(false);
    QVERIFY(settings->configTable()->isColumnHidden(3));
}

// The menu's view flags show and hide the deviation and uncertainty displays.
void TstTabVerification::viewFlagsShowFields()
{
    QVERIFY(m_rig.startVerification());
    QVERIFY(m_rig.window.window->showTab(9));
    TabVrDisplay *display = m_page->displayPage();
    ModelVrConfig *config = ModelVrConfig::instance();
    // isVisibleTo() asks whether the display itself is hidden within the page, whatever the state
    // of the window around it.
    auto shown = [display](int id) { return display->display(id)->isVisibleTo(display); };
    QVERIFY(shown(TabVrDisplay::DisplaySdSignal) && shown(TabVrDisplay::DisplayUncertainty));
    config->setShowSdFields(false);
    QVERIFY(!shown(TabVrDisplay::DisplaySdSignal) && !shown(TabVrDisplay::DisplaySdEtalon));
    // Each flag has its own displays: hiding the deviations must leave the uncertainty alone.
    QVERIFY(shown(TabVrDisplay::DisplayUncertainty));
    config->setShowUncertaintyField(false);
    QVERIFY(!shown(TabVrDisplay::DisplayUncertainty));
    // The flags live in the shared configuration, so both are switched on again for the tests that
    // follow, and the displays have to come back with them.
    config->setShowSdFields(true);
    config->setShowUncertaintyField(true);
    QVERIFY(shown(TabVrDisplay::DisplaySdEtalon) && shown(TabVrDisplay::DisplayUncertainty));
}

// "Вид" -> "Поверка": the three entries are the setup's view flags.
void TstTabVerification::viewMenuSetsFlags()
{
    HMenuBar *menu = m_rig.window.window->hMenuBar();
    // Brings the entries up to date before their enabled and checked states are read.
    menu->updateActions();
    ModelVrConfig *config = ModelVrConfig::instance();
    HAction *markers = menu->action(13);
    HAction *sd = menu->action(14);
    QVERIFY(markers && sd);
    QVERIFY(markers->isEnabled());
    QCOMPARE(markers->isChecked(), config->showTemplateMarkers());
    QCOMPARE(sd->isChecked(), config->showSdFields());
    markers->trigger();
    QVERIFY(config->showTemplateMarkers());
    QVERIFY(!m_page->settingsPage()->configTable()->isColumnHidden(3));
    sd->trigger();
    QVERIFY(!config->showSdFields());
    // A second trigger turns each flag back, which tests the other direction and also restores the
    // shared configuration.
    markers->trigger();
    sd->trigger();
    QVERIFY(!config->showTemplateMarkers());
    QVERIFY(config->showSdFields());
}

// The archive page hands verification readings over through the hooks the page registered.
void TstTabVerification::archiveReadingsBecomePoints()
{
    const ModelArchive::VerificationHooks &hooks = ModelArchive::verificationHooks();
    // Each hook is a callable that has to be set before it is used; calling an empty one would end
    // the test badly instead of failing it here.
    QVERIFY(hooks.running && hooks.addPoint && hooks.showResults);
    QVERIFY(m_rig.startVerification());
    QVERIFY(hooks.running());
    ModelVrResult *result = ModelVrResult::instance();
    result->clear();
    // With a reserve of 0.8 and a limit of 0.5 % the allowed error is 0.4 %. The reading of 0.39
    // passes and 0.41 fails, although it is still below the full limit, so the test fails if the
    // coefficient is not applied.
    ModelVrConfig::instance()->prCoeffReserve->setValue(0.8);

    ArchiveTransferPoint reading;
    reading.error = {0.39, 0, QStringLiteral("%")};
    reading.errorLimit = {0.5, 0, QStringLiteral("%")};
    reading.reference = {50.0, 0, QStringLiteral("кПа")};
    reading.signal = {12.0, 0, QStringLiteral("мА")};
    hooks.addPoint(reading);
    reading.error.value = 0.41; // beyond 0.8 x 0.5
    hooks.addPoint(reading);
    QCOMPARE(result->rowCount(), 2);
    const VrResultPoint &first = result->point(0);
    QVERIFY(first.selected);
    QCOMPARE(first.cells[VrResultPoint::ColSignal].value, 12.0);
    QCOMPARE(first.cells[VrResultPoint::ColEtalon].unit, QStringLiteral("кПа"));
    // The reading sets no uncertainty, and the cell has to be exactly zero: the fuzzy comparison
    // of QCOMPARE allows no deviation when one side is 0.
    QCOMPARE(first.cells[VrResultPoint::ColUncertainty].value, 0.0);
    QCOMPARE(result->data(result->index(0, VrResultPoint::ColResult)).toString(),
             QStringLiteral("соответствует"));
    QCOMPARE(result->data(result->index(1, VrResultPoint::ColResult)).toString(),
             QStringLiteral("не соответствует"));
    QCOMPARE(result->data(result->index(0, VrResultPoint::ColTolerance)).toString(),
             QStringLiteral("0%1%2 %").arg(widgetLocale().decimalPoint()).arg(5));
    hooks.showResults();
    QCOMPARE(m_page->subTabs()->currentWidget(), m_page->displayPage());
    // The coefficient is shared too, and 0.8 would change the verdicts of points evaluated later.
    ModelVrConfig::instance()->prCoeffReserve->setValue(1.0);
    result->clear();
}

// Automatic stepping on the reproduction page ends when the page is left: going to the
// verification and starting it sends no reproduced value the user did not choose, and the
// step settings are the user's when the page is shown again.
void TstTabVerification::steppingStaysOnItsPage()
{
    MainWindow *w = m_rig.window.window.get();
    QVERIFY(w->showTab(5));
    auto *emulation = qobject_cast<TabDisplay *>(w->tabWidget()->tab(5));
    QVERIFY(emulation);
    // The button's id tells its state. It is pressed only when the id is not 5 yet, because
    // pressing it in that state would not lead to the wanted one.
    if (emulation->startButton()->id() != 5)
        QVERIFY(m_rig.press(emulation->startButton()));
    QTRY_COMPARE_WITH_TIMEOUT(int(emulation->startButton()->id()), 5, 20000);
    OutputValueSelector *selector = emulation->outputValueSelector();
    EmulValueSwitch *steps = selector->valueSwitch();
    // The range comes from the parameter's own limits, so the steps stay valid whatever range the
    // channel has. The upper end is set to the middle of that range.
    const double low = steps->minValue->minimum();
    const double high = steps->minValue->maximum();
    steps->mode->setValue(0);
    steps->minValue->setValue(low);
    steps->maxValue->setValue(low + (high - low) / 2);
    steps->period->setValue(QTime(0, 0, 1));
    // Comes after the mode, limits and period, so that the points are built from the new settings.
    steps->rebuildPoints();
    const int mark = m_rig.sim.mark();
    // Clicked where the user sees it once it takes clicks: a value write still on its way to
    // the calibrator (a busy machine delivers its end late) locks the selector, and the page
    // just shown is laid out.
    QTRY_VERIFY_WITH_TIMEOUT(selector->isEnabled() && !VerificationRig::driverBusy(),
                             TestSupport::loadedMs(5000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTest::mouseClick(
        selector, Qt::LeftButton, Qt::NoModifier,
        selector->privateObject()->modeButton(OutputValueSelectorPrivate::ButtonAuto).rect.center());
    QVERIFY(steps->isAuto());
    // Two writes are required because a single one could be the first value sent on switching
    // over; the second shows that the stepping goes on by itself.
    QVERIFY(TestSupport::waitFor([&] { return emulValueWrites(m_rig.sim.logSince(mark)) >= 2; }, 30000));

    QVERIFY(w->showTab(6));
    // Checked without waiting: changing the page has to end the stepping by itself, before any
    // verification is started.
    QVERIFY(!steps->isAuto());
    QVERIFY(m_rig.waitIdle());
    // Taken after the driver is idle, so a last step that was already on its way when the page
    // changed is not held against the verification.
    const int left = m_rig.sim.mark();
    QVERIFY(m_rig.startVerification());
    QTest::qWait(500); // several periods of the stepping
    QVERIFY(m_rig.waitIdle());
    QCOMPARE(emulValueWrites(m_rig.sim.logSince(left)), 0);

    QVERIFY(w->showTab(5));
    QCOMPARE(steps->period->value(), QTime(0, 0, 1));
    QCOMPARE(int(steps->mode->value()), 0);
}

// Supplies main() with a QApplication, which the widgets need. The test class is declared in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(TstTabVerification)
#include "tst_TabVerification.moc"

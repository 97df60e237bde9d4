// The loop-current trim page in the configurator's window, against hart-sim through the
// real relay and engine; the calibrator's measured current comes from the test's own
// workstation-side peer as type-1 datagrams. The trims of both points (measured and
// typed), the refusal of values a loop output cannot take, the fixed current entered
// and left, the trim mask after a trim's end, the relay test and its cancel.

#include "WheelRoll.h"
#include "tst_hartpage_service_rig.h"

#include "hart/data/HParameter.h"
#include "hart/engine/HartGroupDataValuesAndStatuses.h"
#include "hart/pages/TabHartTrimCurrent.h"
#include "hart/ui/kit/EditField.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/ScreenLocker.h"

#include <QGridLayout>
#include <QSet>

#include <cmath>

using namespace NavuHart;

namespace {

constexpr int Px612m3h = 0xE4D5;
constexpr int Veya = 0xE332;
constexpr int Samson = 0x42EF;

// The requests since the mark but the output reads of the visible page (command 3).
QList<ServiceRig::Request> actions(const ServiceRig::Rig &rig, int mark)
{
    QList<ServiceRig::Request> out;
    for (const ServiceRig::Request &r : rig.requestsSince(mark)) {
        if (r.command != 3)
            out.append(r);
    }
    return out;
}

// Waits until a request with this command and this first float has come since the mark.
bool waitForValue(const ServiceRig::Rig &rig, int mark, int command, float value)
{
    return TestSupport::waitFor(
        [&] {
            for (const ServiceRig::Request &r : rig.requestsSince(mark)) {
                if (r.command == command && r.data.size() >= 4 && ServiceRig::floatAt(r.data, 0) == value)
                    return true;
            }
            return false;
        },
        30000);
}

} // namespace

class TstHartPageServiceTrimCurrent : public QObject {
    Q_OBJECT

    ServiceRig::Rig m_rig;

    TabHartTrimCurrent *openPage(int address, int type)
    {
        if (!m_rig.chooseDevice(address, type))
            return nullptr;
        // The engine ignores trim presses while an earlier trim's steps are pending.
        HartHandler *engine = HartHandler::instance();
        TestSupport::waitFor(
            [engine] {
                return !engine->flag_Fix4ma && !engine->flag_Trim4ma && !engine->flag_Fix20ma &&
                       !engine->flag_Trim20ma && !engine->flag_BreakCurrent && !engine->flag_FixCurrent;
            },
            30000);
        auto *page = m_rig.open<TabHartTrimCurrent>(Tab::PageTrimCurrent);
        if (page)
            TestSupport::waitFor([page] { return page->trimState() == TabHartTrimCurrent::Idle; }, 10000);
        ServiceRig::closeMessages();
        return page;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_rig.start(
            {QStringLiteral("--device"), QStringLiteral("0:7:E4D5:010203"), QStringLiteral("--device"),
             QStringLiteral("1:7:E332:010204"), QStringLiteral("--device"), QStringLiteral("2:7:42EF:010205"),
             QStringLiteral("--device"), QStringLiteral("3:7:E1F1:010206"), QStringLiteral("--device"),
             QStringLiteral("4:7:3751:010207"), QStringLiteral("--device"), QStringLiteral("5:7:E330:010208"),
             QStringLiteral("--device"), QStringLiteral("6:7:1234:010209"),
             // Its output-kind read (command 128) answers "not a current output": output mode 0.
             QStringLiteral("--device"), QStringLiteral("7:7:1234:01020A"), QStringLiteral("--answer"),
             QStringLiteral("7:128:00000000000000000000"),
             // Its output configuration read (command 129) fails: the alarm currents stay unread.
             QStringLiteral("--device"), QStringLiteral("8:7:E4D5:01020B"), QStringLiteral("--answer"),
             QStringLiteral("8:129::64")}));
    }

    void cleanupTestCase() { m_rig.stop(); }

    // Output settings the device never gave are shown as "-" and the write of the
    // output configuration leaves out the commands that would carry them (130, 134:
    // the saturation and alarm currents of the refused command 129), while it writes
    // the loop current mode that command 7 read (command 6).
    // First of all: the engine's record then holds no other device's settings.
    void outputWriteLeavesOutValuesNotRead()
    {
        TabHartTrimCurrent *page = openPage(8, Px612m3h);
        QVERIFY(page);
        QVERIFY(std::isnan(page->alarmCurrentHigh->value()));
        QCOMPARE(page->alarmCurrentLow->toString(), QStringLiteral("-"));
        const int mark = m_rig.mark();
        page->writeButton()->click();
        QVERIFY(m_rig.waitForCommand(mark, 6));
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), 30000);
        const QList<int> sent = m_rig.commandsSince(mark);
        QVERIFY(!sent.contains(130));
        QVERIFY(!sent.contains(134));
    }

    // The configuration of a current output: trim points 4 and 20 in the captions (the
    // program's decimal comma), no actual value before a step, the start buttons on,
    // the page reading the output and the workstation's measured current while it is
    // visible.
    void configurationAndOutputView()
    {
        TabHartTrimCurrent *page = openPage(0, Px612m3h);
        QVERIFY(page);
        QCOMPARE(page->outputMode(), uchar(1));
        QCOMPARE(page->actual4mA->toString(), QStringLiteral("-"));
        QCOMPARE(page->actual20mA->toString(), QStringLiteral("-"));
        QCOMPARE(page->lowerPointLabel()->text(), QString::fromUtf8("Подстройка тока 4,0 мА"));
        QCOMPARE(page->upperPointLabel()->text(), QString::fromUtf8("Подстройка тока 20,0 мА"));
        QVERIFY(page->adjust4maButton()->isEnabled() && page->adjust20maButton()->isEnabled());
        QVERIFY(!page->break4maButton()->isEnabled() && !page->break20maButton()->isEnabled());
        QCOMPARE(page->fixedValueButtons().size(), 5);
        QVERIFY(page->fixedValueButtons().first()->isChecked());
        m_rig.peer.reportCurrent(6.0625);
        // hart-sim's loop current follows its PV: 4 + 16 * 12.5 / 100 mA.
        QTRY_COMPARE_WITH_TIMEOUT(page->pvCurrent->value(), 6.0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(page->measuredCurrent->value(), 6.0625, 30000);
        QVERIFY(m_rig.screenshot(QStringLiteral("trim-current-px")));
    }

    // The rows and buttons of each family; no two widgets share a cell.
    void layoutByFamily_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<QString>("label");
        QTest::newRow("PX 0612/M3-H")
            << 0 << Px612m3h << QString() << QString::fromUtf8("Маска сигнализации\nаналогового выхода:");
        QTest::newRow("VEYA TM-2Ex") << 1 << Veya << QStringLiteral("relay")
                                     << QString::fromUtf8("Маска сигнализации\nдискретного выхода:");
        QTest::newRow("DAV-10SH") << 3 << 0xE1F1 << QStringLiteral("namur")
                                  << QString::fromUtf8("Параметры Индикации:");
        QTest::newRow("EJX") << 4 << 0x3751 << QStringLiteral("clear")
                             << QString::fromUtf8("Параметры Дискрет. выхода:");
        QTest::newRow("DAV-30M") << 5 << 0xE330 << QString() << QString::fromUtf8("Статус реле2:");
        QTest::newRow("no family") << 6 << 0x1234 << QString() << QString::fromUtf8("Подстройка тока 4,0 мА");
    }

    void layoutByFamily()
    {
        QFETCH(int, address);
        QFETCH(int, type);
        QFETCH(QString, buttons);
        QFETCH(QString, label);
        TabHartTrimCurrent *page = openPage(address, type);
        QVERIFY(page);
        QStringList shown;
        if (page->testRelayButton())
            shown << QStringLiteral("relay");
        if (page->namurButton())
            shown << QStringLiteral("namur");
        if (page->clearTrimsButton())
            shown << QStringLiteral("clear");
        QCOMPARE(shown.join(QLatin1Char(' ')), buttons);
        QSet<QPair<int, int>> taken;
        QStringList labels;
        QGridLayout *grid = page->contentLayout();
        for (int i = 0; i < grid->count(); ++i) {
            QWidget *w = grid->itemAt(i)->widget();
            if (!w)
                continue;
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            for (int r = row; r < row + rowSpan; ++r) {
                QVERIFY2(!taken.contains({r, column}),
                         qPrintable(QStringLiteral("two widgets in row %1, column %2").arg(r).arg(column)));
                taken.insert({r, column});
            }
            if (auto *l = qobject_cast<HLabel *>(w))
                labels << l->text();
        }
        QVERIFY2(labels.contains(label), qPrintable(labels.join(QStringLiteral(" | "))));
        // Generic devices and the EJX have no analog-output group.
        QCOMPARE(labels.contains(QString::fromUtf8("Аналоговый выход:")), type != 0x1234 && type != 0x3751);
        QVERIFY(m_rig.screenshot(QStringLiteral("trim-current-%1").arg(type, 4, 16), page));
    }

    // The 4 mA trim with the measured current: the output is fixed at 4 mA, each report
    // of the workstation fills the actual value, the second press trims the device with
    // it (command 45) and leaves the fixed output.
    void lowerPointTrimWithTheMeasuredCurrent()
    {
        TabHartTrimCurrent *page = openPage(0, Px612m3h);
        QVERIFY(page);
        page->dataSource->setValue(0);
        m_rig.peer.reportCurrent(3.984375);
        QTRY_COMPARE_WITH_TIMEOUT(page->measuredCurrent->value(), 3.984375, 30000);
        const int mark = m_rig.mark();
        page->adjust4maButton()->click();
        // The step opens once the device confirmed the fixed output.
        QTRY_COMPARE_WITH_TIMEOUT(page->trimState(), uchar(TabHartTrimCurrent::Trim4ma), 30000);
        QCOMPARE(page->adjust4maButton()->text(), QString::fromUtf8("Подстройка"));
        QVERIFY(page->break4maButton()->isEnabled());
        QVERIFY(!page->adjust20maButton()->isEnabled() && !page->fixButton()->isEnabled());
        QVERIFY(page->trimHintLabel()->text().startsWith(
            QString::fromUtf8("Установлен фиксированный ток 4.0 мА.")));
        QVERIFY(page->actual4mA->isEditable() && !page->actual20mA->isEditable());
        QVERIFY(waitForValue(m_rig, mark, 40, 4.0f));
        // The device's output follows the fixed level.
        QTRY_COMPARE_WITH_TIMEOUT(page->pvCurrent->value(), 4.0, 30000);

        m_rig.peer.reportCurrent(4.015625);
        QTRY_COMPARE_WITH_TIMEOUT(page->actual4mA->value(), 4.015625, 10000);
        QCOMPARE(page->measuredCurrent->value(), 4.015625);
        QCOMPARE(page->adjust4maButton()->text(), QString::fromUtf8("Подстройка"));
        QVERIFY(m_rig.screenshot(QStringLiteral("trim-current-running")));

        const int trim = m_rig.mark();
        page->adjust4maButton()->click();
        QCOMPARE(page->trimState(), uchar(TabHartTrimCurrent::Idle));
        QCOMPARE(page->adjust4maButton()->text(), QString::fromUtf8("Старт Подстройки"));
        QVERIFY(page->trimHintLabel()->text().isEmpty());
        QVERIFY(waitForValue(m_rig, trim, 45, 4.015625f));
        QVERIFY(waitForValue(m_rig, trim, 40, 0.0f));
        QTRY_COMPARE_WITH_TIMEOUT(page->pvCurrent->value(), 6.0, 30000);
    }

    // The 20 mA trim with a typed value: the workstation's reports leave the typed value
    // and the measured row alone; the device is trimmed with what was typed (command 46).
    void upperPointTrimWithATypedValue()
    {
        TabHartTrimCurrent *page = openPage(0, Px612m3h);
        QVERIFY(page);
        page->dataSource->setValue(1);
        const int mark = m_rig.mark();
        page->adjust20maButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->trimState(), uchar(TabHartTrimCurrent::Trim20ma), 30000);
        QVERIFY(page->trimHintLabel()->text().startsWith(
            QString::fromUtf8("Установлен фиксированный ток 20.0 мА.")));
        QVERIFY(waitForValue(m_rig, mark, 40, 20.0f));
        page->actual20mA->setValue(20.03125);
        m_rig.peer.reportCurrent(19.5);
        // The output view shows the report; the typed value stays.
        QTRY_COMPARE_WITH_TIMEOUT(page->measuredCurrent->value(), 19.5, 30000);
        QCOMPARE(page->actual20mA->value(), 20.03125);

        const int trim = m_rig.mark();
        page->adjust20maButton()->click();
        QVERIFY(waitForValue(m_rig, trim, 46, 20.03125f));
        page->dataSource->setValue(0);
    }

    // A trim value that is not a number, or one no loop output can take, is refused with
    // a message and nothing goes to the device; the trim stays open until cancelled.
    void valuesBeyondTheOutputAreRefused_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("not a number") << double(NAN);
        QTest::newRow("above the output") << 50.0;
        QTest::newRow("below the output") << 0.5;
        QTest::newRow("negative") << -4.0;
    }

    void valuesBeyondTheOutputAreRefused()
    {
        QFETCH(double, value);
        TabHartTrimCurrent *page = openPage(0, Px612m3h);
        QVERIFY(page);
        page->dataSource->setValue(1);
        const int mark = m_rig.mark();
        page->adjust4maButton()->click();
        QVERIFY(m_rig.waitForCommand(mark, 40));
        QTRY_COMPARE_WITH_TIMEOUT(page->trimState(), uchar(TabHartTrimCurrent::Trim4ma), 30000);
        page->actual4mA->setValue(value);
        const int refused = m_rig.mark();
        page->adjust4maButton()->click();
        QCOMPARE(page->trimState(), uchar(TabHartTrimCurrent::Trim4ma));
        QTRY_VERIFY_WITH_TIMEOUT(ServiceRig::messageShown(QString::fromUtf8("Недопустимое значение")), 5000);
        m_rig.settle();
        QVERIFY(!m_rig.commandsSince(refused).contains(45));
        QVERIFY(actions(m_rig, refused).isEmpty());
        ServiceRig::closeMessages();

        // The cancel leaves the fixed output and ends the trim.
        page->break4maButton()->click();
        QCOMPARE(page->trimState(), uchar(TabHartTrimCurrent::Idle));
        QVERIFY(waitForValue(m_rig, refused, 40, 0.0f));
        QVERIFY(!m_rig.commandsSince(refused).contains(45));
        page->dataSource->setValue(0);
    }

    // A trim step never sends a value left from before it began: with "Ручной ввод"
    // the step's field starts empty, the workstation's reports leave it so, and a
    // press without an entry is refused with nothing sent; the typed value then goes.
    void untouchedActualValueIsRefused_data()
    {
        QTest::addColumn<bool>("lowPoint");
        QTest::newRow("4 mA") << true;
        QTest::newRow("20 mA") << false;
    }

    void untouchedActualValueIsRefused()
    {
        QFETCH(bool, lowPoint);
        TabHartTrimCurrent *page = openPage(0, Px612m3h);
        QVERIFY(page);
        page->dataSource->setValue(1);
        ParameterDouble *actual = lowPoint ? page->actual4mA : page->actual20mA;
        HButton *adjust = lowPoint ? page->adjust4maButton() : page->adjust20maButton();
        const int trimCommand = lowPoint ? 45 : 46;
        const float point = lowPoint ? 4.0f : 20.0f;
        // A plausible value left in the field before the step.
        actual->setValue(point);
        const int mark = m_rig.mark();
        adjust->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            page->trimState(), uchar(lowPoint ? TabHartTrimCurrent::Trim4ma : TabHartTrimCurrent::Trim20ma),
            30000);
        QVERIFY(waitForValue(m_rig, mark, 40, point));
        QVERIFY(std::isnan(actual->value()));
        QCOMPARE(actual->toString(), QStringLiteral("-"));
        m_rig.peer.reportCurrent(double(point) + 0.25);
        QTRY_COMPARE_WITH_TIMEOUT(page->measuredCurrent->value(), double(point) + 0.25, 30000);
        QVERIFY(std::isnan(actual->value()));

        const int refused = m_rig.mark();
        adjust->click();
        QCOMPARE(page->trimState(),
                 uchar(lowPoint ? TabHartTrimCurrent::Trim4ma : TabHartTrimCurrent::Trim20ma));
        QTRY_VERIFY_WITH_TIMEOUT(ServiceRig::messageShown(QString::fromUtf8("Недопустимое значение")), 5000);
        m_rig.settle();
        QVERIFY(!m_rig.commandsSince(refused).contains(trimCommand));
        ServiceRig::closeMessages();

        const float typed = lowPoint ? 4.0078125f : 19.984375f;
        actual->setValue(double(typed));
        const int trim = m_rig.mark();
        adjust->click();
        QVERIFY(waitForValue(m_rig, trim, trimCommand, typed));
        QVERIFY(waitForValue(m_rig, trim, 40, 0.0f));
        page->dataSource->setValue(0);
    }

    // A trim step takes only a measurement of the output the device confirmed fixed:
    // "Подстройка" pressed before the device answered the fix is refused with a message
    // and leaves the fix to be sent; the hint comes with the confirmation; until a
    // measurement follows it a press is refused again; the trim then carries that
    // measurement, never the one from before the step.
    void trimTakesOnlyAMeasurementOfTheFixedOutput_data()
    {
        QTest::addColumn<bool>("lowPoint");
        QTest::newRow("4 mA") << true;
        QTest::newRow("20 mA") << false;
    }

    void trimTakesOnlyAMeasurementOfTheFixedOutput()
    {
        QFETCH(bool, lowPoint);
        TabHartTrimCurrent *page = openPage(0, Px612m3h);
        QVERIFY(page);
        page->dataSource->setValue(0);
        HButton *adjust = lowPoint ? page->adjust4maButton() : page->adjust20maButton();
        ParameterDouble *actual = lowPoint ? page->actual4mA : page->actual20mA;
        const int trimCommand = lowPoint ? 45 : 46;
        const float point = lowPoint ? 4.0f : 20.0f;
        const auto running = uchar(lowPoint ? TabHartTrimCurrent::Trim4ma : TabHartTrimCurrent::Trim20ma);
        // The output before the step.
        m_rig.peer.reportCurrent(11.75);
        QTRY_COMPARE_WITH_TIMEOUT(page->measuredCurrent->value(), 11.75, 30000);
        const int mark = m_rig.mark();
        adjust->click();
        adjust->click();
        QCOMPARE(page->trimState(), uchar(TabHartTrimCurrent::Idle));
        QVERIFY(page->trimHintLabel()->text().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            ServiceRig::messageShown(QString::fromUtf8("Прибор ещё не подтвердил фиксированный ток")), 10000);
        QVERIFY(waitForValue(m_rig, mark, 40, point));
        QTRY_COMPARE_WITH_TIMEOUT(page->trimState(), running, 30000);
        QVERIFY(page->trimHintLabel()->text().startsWith(
            QString::fromUtf8("Установлен фиксированный ток %1 мА.").arg(double(point), 0, 'f', 1)));
        QVERIFY(std::isnan(actual->value()));
        ServiceRig::closeMessages();

        // No measurement of the fixed output yet.
        adjust->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            ServiceRig::messageShown(QString::fromUtf8("Нет измерения фиксированного тока")), 10000);
        QCOMPARE(page->trimState(), running);
        ServiceRig::closeMessages();

        const double measured = double(point) + 0.015625;
        m_rig.peer.reportCurrent(measured);
        QTRY_COMPARE_WITH_TIMEOUT(actual->value(), measured, 30000);
        adjust->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->trimState(), uchar(TabHartTrimCurrent::Idle), 10000);
        QVERIFY(waitForValue(m_rig, mark, trimCommand, float(measured)));
        // The trim ends by leaving the fixed output; by then every trim of the step is out.
        QVERIFY(waitForValue(m_rig, mark, 40, 0.0f));
        for (const ServiceRig::Request &r : m_rig.requestsSince(mark)) {
            if (r.command == trimCommand)
                QCOMPARE(ServiceRig::floatAt(r.data, 0), float(measured));
        }
    }

    // A request made while the last one is still being sent is served after it: the
    // fixed output left while the command that fixed it waits for its answer.
    void requestDuringTheLastOnesExchangeIsServed()
    {
        TabHartTrimCurrent *page = openPage(0, Px612m3h);
        QVERIFY(page);
        // The device answers the next fix late (300 ms at the test's time scale).
        QVERIFY(m_rig.sim.control(QStringLiteral("fault late=30000@40*1")));
        page->fixedValueButtons().at(3)->setChecked(true);
        const int mark = m_rig.mark();
        page->fixButton()->click();
        QVERIFY(waitForValue(m_rig, mark, 40, 16.0f));
        page->clearFixButton()->click();
        QVERIFY(waitForValue(m_rig, mark, 40, 0.0f));
        QTRY_COMPARE_WITH_TIMEOUT(page->pvCurrent->value(), 6.0, 30000);
        QVERIFY(m_rig.sim.control(QStringLiteral("clear")));
    }

    // A device whose output-kind read says "not a current output" gets its fixed levels in
    // volts, at its own end levels (0.1 and 5 V): each button fixes its level
    // (command 40), and the reset button leaves the fixed mode.
    void fixedLevelsOfAVoltageOutput_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<float>("level");
        QTest::newRow("0.1 V") << 0 << 0.1f;
        QTest::newRow("5 V") << 1 << 5.0f;
    }

    void fixedLevelsOfAVoltageOutput()
    {
        QFETCH(int, button);
        QFETCH(float, level);
        TabHartTrimCurrent *page = openPage(7, 0x1234);
        QVERIFY(page);
        QCOMPARE(page->outputMode(), uchar(0));
        // 5 V is its upper level: no third button repeats it.
        QCOMPARE(page->fixedValueButtons().size(), 2);
        QCOMPARE(
            page->fixedValueButtons().at(button)->text(),
            QString::fromUtf8("Фикс-ное Напряж-е %1 В").arg(GlobalTexts::locale().toString(double(level))));
        QCOMPARE(page->fixButton()->text(), QString::fromUtf8("Установить фикс-ное значение"));
        QCOMPARE(page->clearFixButton()->text(), QString::fromUtf8("Сброс фикс-ного значения"));
        page->fixedValueButtons().at(button)->setChecked(true);
        int mark = m_rig.mark();
        page->fixButton()->click();
        QVERIFY(waitForValue(m_rig, mark, 40, level));
        QVERIFY(!ServiceRig::messageShown(QString::fromUtf8("Недопустимое значение")));
        // The fix has been served before the reset is asked for.
        QVERIFY(TestSupport::waitFor([] { return !HartHandler::instance()->flag_FixCurrent; }, 30000));
        m_rig.settle();
        mark = m_rig.mark();
        page->clearFixButton()->click();
        QVERIFY(waitForValue(m_rig, mark, 40, 0.0f));
    }

    // Rolling the wheel over the page's drop-downs while scrolling changes none of them;
    // the write sends the device's own loop-current mode (command 6, second byte).
    void wheelOverEditorsChangesNothing()
    {
        TabHartTrimCurrent *page = openPage(0, Px612m3h);
        QVERIFY(page);
        QApplication::setActiveWindow(m_rig.window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_rig.window.get()));
        auto editorOf = [page](HParameter *p) -> QWidget * {
            for (ParameterField *f : page->contentWidget()->findChildren<ParameterField *>()) {
                if (f->parameter() == p && f->isVisible())
                    return f->editField()->editor();
            }
            return nullptr;
        };
        QCOMPARE(page->loopCurrentMode->value(), uchar(1));
        QCOMPARE(page->dataSource->value(), uchar(0));
        QWidget *mode = editorOf(page->loopCurrentMode);
        QWidget *source = editorOf(page->dataSource);
        QVERIFY(mode && source && mode->isVisible() && source->isVisible());
        WheelRoll::roll(mode, 1, page);
        WheelRoll::roll(source, -1, page);
        QCOMPARE(page->loopCurrentMode->value(), uchar(1));
        QCOMPARE(page->dataSource->value(), uchar(0));
        const int mark = m_rig.mark();
        page->writeButton()->click();
        QVERIFY(m_rig.waitForCommand(mark, 6));
        QTRY_VERIFY_WITH_TIMEOUT(!Tab::isExchangeLocked(), 30000);
        for (const ServiceRig::Request &r : m_rig.requestsSince(mark)) {
            if (r.command == 6)
                QCOMPARE(r.data, QByteArray::fromHex("0001"));
        }
    }

    // The fixed current: the fourth button fixes 16 mA (command 40), the device's fixed
    // status bit and loop current follow; the clear button leaves the fixed mode.
    void fixedCurrentEnteredAndLeft()
    {
        TabHartTrimCurrent *page = openPage(0, Px612m3h);
        QVERIFY(page);
        page->fixedValueButtons().at(3)->setChecked(true);
        int mark = m_rig.mark();
        page->fixButton()->click();
        QVERIFY(!Tab::isExchangeLocked());
        QVERIFY(waitForValue(m_rig, mark, 40, 16.0f));
        QTRY_COMPARE_WITH_TIMEOUT(page->pvCurrent->value(), 16.0, 30000);

        using Set = HartGroupDataValuesAndStatuses;
        m_rig.open<Tab>(Tab::PageValues);
        QTRY_COMPARE_WITH_TIMEOUT(ServiceRig::shown(Set::instance()->prLoopCurrent), 16.0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(ServiceRig::shown(Set::instance()->prDeviceStatusBits[3]), 1, 30000);

        page = m_rig.open<TabHartTrimCurrent>(Tab::PageTrimCurrent);
        mark = m_rig.mark();
        page->clearFixButton()->click();
        QVERIFY(waitForValue(m_rig, mark, 40, 0.0f));
        QTRY_COMPARE_WITH_TIMEOUT(page->pvCurrent->value(), 6.0, 30000);
        m_rig.open<Tab>(Tab::PageValues);
        QTRY_COMPARE_WITH_TIMEOUT(ServiceRig::shown(Set::instance()->prDeviceStatusBits[3]), 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(ServiceRig::shown(Set::instance()->prLoopCurrent), 6.0, 30000);
    }

    // A device whose trim mask is 0 keeps its trim buttons off after a trim's end
    // report too (the engine's cancel), and has no fixed output.
    void trimEndKeepsTheDevicesMask()
    {
        TabHartTrimCurrent *page = openPage(2, Samson);
        QVERIFY(page);
        QVERIFY(!page->adjust4maButton()->isEnabled() && !page->adjust20maButton()->isEnabled());
        QVERIFY(!page->fixButton()->isEnabled() && !page->clearFixButton()->isEnabled());
        HartHandler *engine = HartHandler::instance();
        // The engine's report of an open stage (this device, in multidrop, refuses a fix).
        emit engine->hart4maCurrentBegin(4.0);
        QCOMPARE(page->trimState(), uchar(TabHartTrimCurrent::Trim4ma));
        engine->onBtnBreak4maCurrentAction();
        QCOMPARE(page->trimState(), uchar(TabHartTrimCurrent::Idle));
        QVERIFY(!page->adjust4maButton()->isEnabled());
        QVERIFY(!page->adjust20maButton()->isEnabled());
        QVERIFY(!page->fixButton()->isEnabled());
        m_rig.settle();
    }

    // An output write the device refuses a command of: its one box comes once the read
    // after the write is over, on top of the window and holding the keys (no "Идет
    // обмен..." panel over it), and names the refusal.
    void refusedOutputWriteBoxOnTop()
    {
        TabHartTrimCurrent *page = openPage(0, Px612m3h);
        QVERIFY(page);
        m_rig.settle();
        ServiceRig::closeMessages();
        QVERIFY(m_rig.sim.control(QStringLiteral("fault error=64@6")));
        // How the window stood as each box came.
        QStringList arrivals;
        QObject context;
        connect(
            MessageHandler::instance(), &MessageHandler::signalShowMessage, &context,
            [&arrivals](const QString &text) {
                // Runs after the box was made for the same message.
                QStringList progress;
                for (QWidget *w : QApplication::allWidgets()) {
                    if (auto *p = qobject_cast<ScreenLockerProgress *>(w); p && p->isShown())
                        progress << QStringLiteral("progress shown");
                }
                bool active = false;
                for (NavuHart::MessageBox *box : ServiceRig::messageBoxes())
                    active = active || box->panel()->isActive();
                arrivals << text + (active ? QStringLiteral(" [active]") : QStringLiteral(" [waiting]")) +
                                progress.join(QLatin1Char(' '));
            },
            Qt::QueuedConnection);
        const int mark = m_rig.mark();
        page->writeButton()->click();
        QVERIFY(m_rig.waitForCommand(mark, 6));
        QTRY_VERIFY_WITH_TIMEOUT(!arrivals.isEmpty(), 30000);
        m_rig.settle(2);
        QCoreApplication::processEvents();
        QCOMPARE(arrivals.size(), 1);
        QVERIFY2(arrivals.first().contains(QStringLiteral("Команда 6")), qPrintable(arrivals.first()));
        QVERIFY2(arrivals.first().endsWith(QStringLiteral(" [active]")), qPrintable(arrivals.first()));
        QVERIFY(!Tab::isExchangeLocked());
        const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            m_rig.window->grab().save(QDir(dir).filePath(QStringLiteral("trim-current-refused-write.png")));
        QVERIFY(m_rig.sim.control(QStringLiteral("clear")));
        ServiceRig::closeMessages();
    }

    // A configuration that arrives while a trim runs cancels it once.
    void newConfigurationCancelsTheRunningTrim()
    {
        TabHartTrimCurrent *page = openPage(0, Px612m3h);
        QVERIFY(page);
        page->adjust20maButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->trimState(), uchar(TabHartTrimCurrent::Trim20ma), 30000);
        const int mark = m_rig.mark();
        QSignalSpy cancels(page, &TabHartTrimCurrent::SgnBtnBreak20maClicked);
        HartHandler::instance()->ReadCurentAction();
        QCOMPARE(cancels.size(), 1);
        QCOMPARE(page->trimState(), uchar(TabHartTrimCurrent::Idle));
        QVERIFY(waitForValue(m_rig, mark, 40, 0.0f));
    }

    // The relay test of the VEYA TM-2Ex: a chosen action is sent; a cancelled dialog
    // sends nothing.
    void relayTest()
    {
        TabHartTrimCurrent *page = openPage(1, Veya);
        QVERIFY(page && page->testRelayButton());
        QVERIFY(m_rig.screenshot(QStringLiteral("trim-current-veya")));
        m_rig.settle();
        int mark = m_rig.mark();
        ServiceRig::cancelDialog();
        page->testRelayButton()->click();
        m_rig.settle();
        QVERIFY2(actions(m_rig, mark).isEmpty(), "a cancelled relay test reached the device");

        mark = m_rig.mark();
        QStringList offered;
        ServiceRig::chooseItem(QString::fromUtf8("Включить"), &offered);
        page->testRelayButton()->click();
        QCOMPARE(offered, (QStringList{QString::fromUtf8("Выключить"), QString::fromUtf8("Включить"),
                                       QString::fromUtf8("Выйти из тестирования")}));
        QVERIFY(TestSupport::waitFor([&] { return !actions(m_rig, mark).isEmpty(); }, 30000));
        const ServiceRig::Request sent = actions(m_rig, mark).first();
        QCOMPARE(sent.data.right(1), QByteArray(1, '\x01'));
        // A loaded machine may make the engine send it twice: the next mark follows its end.
        QVERIFY(
            TestSupport::waitFor([] { return HartHandler::instance()->flag_TestRelay.load() == 0; }, 30000));

        mark = m_rig.mark();
        ServiceRig::chooseItem(QString::fromUtf8("Выйти из тестирования"));
        page->testRelayButton()->click();
        QVERIFY(TestSupport::waitFor([&] { return !actions(m_rig, mark).isEmpty(); }, 30000));
        QCOMPARE(actions(m_rig, mark).first().data.right(1), QByteArray(1, '\xFA'));
    }
};

QTEST_MAIN(TstHartPageServiceTrimCurrent)
#include "tst_hartpage_service_trimcurrent.moc"

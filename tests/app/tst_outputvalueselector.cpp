// The output value selector: digits and their buttons, the editor (a text that
// is no number never becomes a value), the mode buttons and the step settings.

#include "app/EmulValueSwitch.h"
#include "app/OutputValueSelector.h"
#include "app/OutputValueSelectorPrivate.h"
#include "device/DeviceNavu.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/GlobalTexts.h"
#include "framework/HParameter.h"
#include "framework/PrField.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTime>
#include <QtTest>

#include <memory>

namespace {

// Expected texts are written with a point and converted with this, so the tests hold for either
// decimal separator.
QString dp()
{
    return QString(GlobalTexts::instance()->locale()->decimalPoint());
}

} // namespace

// Each data row builds its own widget with make(), while the device, the model and the texts are
// created once and shared by all tests. State set in the shared objects can therefore reach later
// tests, whereas cleanup() destroys the widget and resets the time scale.
class TestOutputValueSelector : public QObject {
    Q_OBJECT

private:
    // Empty until make() has run; d() and sw() go through it, so they must not be called earlier.
    std::unique_ptr<OutputValueSelector> m_w;
    // Texts passed to UserMessage during the current row, in the order they came.
    QStringList m_messages;

    OutputValueSelectorPrivate *d() const { return m_w->privateObject(); }
    EmulValueSwitch *sw() const { return m_w->valueSwitch(); }
    // Belongs to the shared ModelControl, not to the widget, so a test that depends on its range
    // or value sets them first.
    SettingsChPrime *prime() const { return ModelControl::instance()->chPrime(); }

    // A shown, active selector over -10 ... 100 with two decimals.
    void make(double min = -10, double max = 100, int decimals = 2, int width = 900)
    {
        m_w.reset(new OutputValueSelector);
        m_w->setUnits(QStringLiteral("мА"));
        // The range comes before the value, because setValue() limits to it: with a range of 0 to
        // 8 the 5 stays, with 0 to 1 it becomes 1.
        m_w->setRange(min, max, uchar(decimals));
        m_w->setValue(5);
        m_w->setHeaderHeight(24);
        // The default width of 900 leaves room for the mode buttons; narrowWidget() shows them
        // vanish when space runs out.
        m_w->resize(width, m_w->height());
        // An inactive selector is disabled and would ignore the clicks of the tests.
        m_w->setActive(true);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        // Setting the variable saves a picture of the widget; the checks do not depend on it.
        if (qEnvironmentVariableIsSet("NAVU_SCREENSHOT_DIR"))
            m_w->grab().save(qEnvironmentVariable("NAVU_SCREENSHOT_DIR") + QStringLiteral("/selector.png"));
    }

    QRect plusOf(int exponent) const
    {
        for (const DigitButtonPair &p : d()->digitButtonList()) {
            if (p.plusExponent == exponent)
                return p.plusRect;
        }
        // A digit that is not shown has no button. The null rectangle lets click() report that
        // instead of pressing at some arbitrary point.
        return QRect();
    }
    QRect minusOf(int exponent) const
    {
        for (const DigitButtonPair &p : d()->digitButtonList()) {
            if (p.minusExponent == exponent)
                return p.minusRect;
        }
        return QRect();
    }
    void click(const QRect &r)
    {
        QVERIFY(!r.isNull());
        QTest::mouseClick(m_w.get(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

private slots:
    void initTestCase()
    {
        GlobalTexts::create();
        // The device has to exist before the model, which is given its instance.
        DeviceNavu::create();
        ModelControl::create(DeviceNavu::instance());
        UserMessage::setHandler([this](const QString &text) { m_messages << text; });
    }
    // The handler captures this test object, so it is removed before the object goes away.
    void cleanupTestCase() { UserMessage::setHandler({}); }
    void init() { m_messages.clear(); }
    void cleanup()
    {
        // Automatic stepping is switched off while the widget, through which the switch is
        // reached, still exists.
        if (sw())
            sw()->setAutoSwitch(false);
        m_w.reset();
        // Some tests shorten the timings. Resetting here also covers those that stop at a failed
        // check.
        Timing::setScale(1);
    }

    void rangeTemplate_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("sizeTemplate");
        // The template reserves room for the widest text of the range. 100 needs three integer
        // digits, the negative minimum adds a minus sign and two decimals add ".00", which gives "
        // -000.00 мА".
        QTest::newRow("-10..100") << -10.0 << 100.0 << 2 << 3 << QStringLiteral(" -000.00 мА");
        // Both limits are below one in size, so no integer digit is reserved and the template
        // starts at the separator.
        QTest::newRow("within one") << -0.5 << 0.9 << 3 << 0 << QStringLiteral(" -.000 мА");
        // With neither digits nor decimals only the leading space, the space before the units and
        // the units remain.
        QTest::newRow("zero limits") << 0.0 << 0.0 << 0 << 0 << QStringLiteral("  мА");
        QTest::newRow("0..20") << 0.0 << 20.0 << 1 << 2 << QStringLiteral(" 00.0 мА");
        QTest::newRow("0..9999") << 0.0 << 9999.0 << 0 << 4 << QStringLiteral(" 0000 мА");
    }
    void rangeTemplate()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, decimals);
        QFETCH(int, digits);
        QFETCH(QString, sizeTemplate);
        make(min, max, decimals);
        QCOMPARE(int(d()->integerDigits), digits);
        QCOMPARE(d()->sizeTemplate(), sizeTemplate.replace(QLatin1Char('.'), dp()));
    }

    // Shown text and the digit pairs: one per digit, exponents from the units digit down.
    void digits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("exponents");
        // The buttons follow the digits shown, not the range: 5.00 has no tens button although the
        // range reaches 100.
        QTest::newRow("5") << 5.0 << QStringLiteral("5.00") << QList<int>{0, -1, -2};
        // The minus sign gets no buttons of its own.
        QTest::newRow("-7.25") << -7.25 << QStringLiteral("-7.25") << QList<int>{0, -1, -2};
        QTest::newRow("42.005 rounds up") << 42.005 << QStringLiteral("42.01") << QList<int>{1, 0, -1, -2};
        // The value is limited to 100 first, so the pairs begin at the hundreds, exponent 2.
        QTest::newRow("above the maximum")
            << 250.0 << QStringLiteral("100.00") << QList<int>{2, 1, 0, -1, -2};
        QTest::newRow("NaN is 0") << std::nan("") << QStringLiteral("0.00") << QList<int>{0, -1, -2};
    }
    void digits()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(QList<int>, exponents);
        make();
        // Created after make(), so the value set there is not counted.
        QSignalSpy changed(m_w.get(), &OutputValueSelector::valueChanged);
        m_w->setValue(value);
        QCOMPARE(d()->valueText, text.replace(QLatin1Char('.'), dp()));
        QList<int> got;
        for (const DigitButtonPair &p : d()->digitButtonList()) {
            got << p.plusExponent;
            QCOMPARE(p.minusExponent, p.plusExponent);
            // Screen coordinates grow downwards, so this puts each plus button above its minus
            // button.
            QVERIFY(p.plusRect.bottom() < p.minusRect.top());
        }
        QCOMPARE(got, exponents);
        // A value set by the program is not announced as a change; clicks, the editor and
        // onExtValueApply() do announce theirs.
        QCOMPARE(changed.count(), 0);
    }

    // "+" of the units digit: one step at once, then repeats while held, up to the maximum.
    void holdPlus()
    {
        Timing::setScale(0.05);
        make(0, 8, 2);
        QSignalSpy changed(m_w.get(), &OutputValueSelector::valueChanged);
        // The position can be taken once, because from 5.00 to 8.00 the number of digits, and with
        // it the layout, stays the same.
        const QPoint at = plusOf(0).center();
        QVERIFY(!at.isNull());
        QTest::mousePress(m_w.get(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(m_w->value(), 6.0);
        QCOMPARE(changed.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_w->value(), 8.0, TestSupport::loadedMs(5000));
        // Time for further repeats at the maximum, which must not emit anything.
        QTest::qWait(100);
        // The value went from 5 to 6 on the press, then to 7 and 8 by repeats, which makes three
        // changes.
        QCOMPARE(changed.count(), 3);
        QTest::mouseRelease(m_w.get(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(!d()->reclickTimer.isActive());
        // The minus of the tenths digit takes off 0.1, from 8.0 to 7.9.
        click(minusOf(-1));
        QCOMPARE(m_w->value(), 7.9);
        QCOMPARE(changed.count(), 4);
    }

    void editor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("expected");
        // The number of valueChanged signals expected.
        QTest::addColumn<int>("emitted");
        QTest::newRow("number") << QStringLiteral("42.5") << int(Qt::Key_Return) << 42.5 << 1;
        // A comma is taken as decimal separator whatever the locale's own is. This row also covers
        // the Enter key of the keypad.
        QTest::newRow("comma") << QStringLiteral("1,25") << int(Qt::Key_Enter) << 1.25 << 1;
        // Refused with a message, never made into a limit.
        QTest::newRow("above the maximum refused")
            << QStringLiteral("150") << int(Qt::Key_Return) << 5.0 << 0;
        QTest::newRow("below the minimum refused")
            << QStringLiteral("-20") << int(Qt::Key_Return) << 5.0 << 0;
        // The text is accepted, but as the value stays 5 nothing is emitted.
        QTest::newRow("same value") << QStringLiteral("5") << int(Qt::Key_Return) << 5.0 << 0;
        QTest::newRow("escape") << QStringLiteral("42") << int(Qt::Key_Escape) << 5.0 << 0;
        // The ending "refused" of a row's name is evaluated in editor(), which then expects a
        // message unless the text is empty, as it is here.
        QTest::newRow("empty is refused") << QString() << int(Qt::Key_Return) << 5.0 << 0;
        QTest::newRow("minus alone is refused") << QStringLiteral("-") << int(Qt::Key_Return) << 5.0 << 0;
        QTest::newRow("letters are refused") << QStringLiteral("abc") << int(Qt::Key_Return) << 5.0 << 0;
        QTest::newRow("point alone is refused") << QStringLiteral(".") << int(Qt::Key_Return) << 5.0 << 0;
        // One text, one number: never the digits around a second separator.
        QTest::newRow("1,2,3 refused") << QStringLiteral("1,2,3") << int(Qt::Key_Return) << 5.0 << 0;
        QTest::newRow("1,234.5 refused") << QStringLiteral("1,234.5") << int(Qt::Key_Return) << 5.0 << 0;
        QTest::newRow("1.234,5 refused") << QStringLiteral("1.234,5") << int(Qt::Key_Return) << 5.0 << 0;
        // Exponent notation counts as a number: 1e1 is 10.
        QTest::newRow("exponent") << QStringLiteral("1e1") << int(Qt::Key_Return) << 10.0 << 1;
    }
    void editor()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(double, expected);
        QFETCH(int, emitted);
        make();
        QSignalSpy changed(m_w.get(), &OutputValueSelector::valueChanged);
        QTest::mouseClick(m_w.get(), Qt::LeftButton, Qt::NoModifier, d()->valueRect.center());
        QLineEdit *editor = m_w->editor();
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->text(), QStringLiteral("5") + dp() + QStringLiteral("00"));
        // The whole text is selected on opening, so the first key typed replaces the old value.
        QCOMPARE(editor->selectedText(), editor->text());
        // setText() does not consult a validator, so even "abc" gets as far as the evaluation.
        // Typed letters are covered by editorTypingAndFocus().
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key(key));
        QVERIFY(!editor->isVisible());
        // A refused text leaves the 5 from make() in place.
        QCOMPARE(m_w->value(), expected);
        QCOMPARE(changed.count(), emitted);
        // The shown text follows the value kept.
        QCOMPARE(d()->valueText, QString::number(expected, 'f', 2).replace(QLatin1Char('.'), dp()));
        // Every refusal of a text is told, naming it; an emptied editor or Escape is no entry.
        if (QByteArray(QTest::currentDataTag()).endsWith("refused") && !text.isEmpty()) {
            QCOMPARE(m_messages.size(), 1);
            QVERIFY2(m_messages.first().startsWith(QStringLiteral("Значение ") + text +
                                                   QStringLiteral(" не принято")),
                     qPrintable(m_messages.first()));
        } else {
            // Accepted numbers, Escape and an emptied editor produce no message.
            QCOMPARE(m_messages, QStringList());
        }
    }

    // Typing letters is stopped by the validator; focus loss applies what was typed.
    void editorTypingAndFocus()
    {
        make();
        QSignalSpy changed(m_w.get(), &OutputValueSelector::valueChanged);
        m_w->onOpenEdit();
        QLineEdit *editor = m_w->editor();
        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("x7y"));
        // The validator drops x and y as they are typed and lets the 7 through.
        QCOMPARE(editor->text(), QStringLiteral("7"));
        editor->clearFocus();
        QTRY_VERIFY(!editor->isVisible());
        QCOMPARE(m_w->value(), 7.0);
        QCOMPARE(changed.count(), 1);
        m_w->onOpenEdit();
        // Resizing closes an open editor. Its text is untouched at this point, so the count of
        // changes stays at 1.
        m_w->resize(m_w->width() - 10, m_w->height());
        QVERIFY(!editor->isVisible());
        QCOMPARE(changed.count(), 1);
    }

    // The value, its digit buttons and the mode buttons are drawn below the title.
    void paints()
    {
        make();
        m_w->setTitle(QStringLiteral("Воспроизводимое значение"));
        const QImage img = m_w->grab().toImage();
        // Counts the pixels that differ from the one just inside the top left corner, which is
        // taken as background. The rectangle has to lie within the image, and that corner must be
        // free of drawing.
        auto inks = [&img](const QRect &r) {
            const QRgb background = img.pixel(r.topLeft() + QPoint(1, 1));
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x)
                    n += img.pixel(x, y) != background ? 1 : 0;
            }
            return n;
        };
        // Shrunk by 2 pixels so that an outline along the edge of the value field does not count
        // as ink.
        QVERIFY(inks(d()->valueRect.adjusted(2, 2, -2, -2)) > 100);
        // Grown by one pixel on each side, so the sampled pixel is the corner of the button
        // itself.
        QVERIFY(inks(plusOf(0).adjusted(-1, -1, 1, 1)) > 10);
        QVERIFY(inks(d()->modeButton(OutputValueSelectorPrivate::ButtonAuto).rect.adjusted(-1, -1, 1, 1)) >
                10);
    }

    // A value read that the decimals shown cannot show exactly is marked with what the calibrator
    // holds; a value the user gives is shown as it is.
    void heldValueMarked_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("read");
        QTest::addColumn<QString>("shown");
        // Without decimals 12.5 is shown as 13, which differs from the value read, so the mark
        // with 12.5 is added.
        QTest::newRow("no decimals, 12.5") << 0 << 12.5 << QStringLiteral("13 (в калибраторе 12.5)");
        QTest::newRow("no decimals, 12") << 0 << 12.0 << QStringLiteral("12");
        QTest::newRow("two decimals, 12.005")
            << 2 << 12.005 << QStringLiteral("12.01 (в калибраторе 12.005)");
        // 12.50 shows 12.5 exactly, so there is no mark despite the extra zero.
        QTest::newRow("two decimals, 12.5") << 2 << 12.5 << QStringLiteral("12.50");
        // Limiting to the range also makes the shown value differ from the one read, and so earns
        // the mark.
        QTest::newRow("above the maximum") << 2 << 150.0 << QStringLiteral("100.00 (в калибраторе 150)");
    }
    void heldValueMarked()
    {
        QFETCH(int, decimals);
        QFETCH(double, read);
        QFETCH(QString, shown);
        make(-10, 100, decimals);
        // Values read from the device arrive through setValue(), those given by the user through
        // onExtValueApply() below.
        m_w->setValue(read);
        // Replaces every point, so the number inside the mark is expected with the locale's
        // separator too.
        QCOMPARE(d()->shownText(), shown.replace(QLatin1Char('.'), dp()));
        // The picture is taken even when none is to be saved, so the marked text goes through
        // painting in every row.
        const QImage marked = m_w->grab().toImage();
        if (qEnvironmentVariableIsSet("NAVU_SCREENSHOT_DIR"))
            marked.save(qEnvironmentVariable("NAVU_SCREENSHOT_DIR") + QStringLiteral("/selector-held.png"));
        // Given by the user: no mark.
        m_w->onExtValueApply(7);
        QCOMPARE(d()->shownText(),
                 QStringLiteral("7") + (decimals ? dp() + QStringLiteral("00") : QString()));
    }

    void externalValues()
    {
        make();
        QSignalSpy changed(m_w.get(), &OutputValueSelector::valueChanged);
        m_w->onExtValueApply(12);
        // Applying the same value again emits nothing.
        m_w->onExtValueApply(12);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_w->value(), 12.0);
    }

    // The mode buttons sit right, one pixel apart, above the lowest minus button.
    void modeButtons()
    {
        make();
        // The rectangles are copied here and reused for the clicks further down.
        const auto settings = d()->modeButton(OutputValueSelectorPrivate::ButtonSettings).rect;
        const auto next = d()->modeButton(OutputValueSelectorPrivate::ButtonNext).rect;
        const auto autoRect = d()->modeButton(OutputValueSelectorPrivate::ButtonAuto).rect;
        QVERIFY(!settings.isNull() && !next.isNull() && !autoRect.isNull());
        QCOMPARE(autoRect.right(), d()->buttonsRect.right() - 2);
        // QRect::right() is the last pixel inside the rectangle. With right() at 99 the next
        // button starts at 101, which leaves pixel 100 free between them.
        QCOMPARE(next.right() + 2, autoRect.left());
        QCOMPARE(settings.right() + 2, next.left());
        // A button that is not shown has a null rectangle; the counter button appears in counter
        // mode only.
        QVERIFY(d()->modeButton(OutputValueSelectorPrivate::ButtonCounter).rect.isNull());
        const QRect lastMinus = d()->digitButtonList().last().minusRect;
        QCOMPARE(autoRect.bottom(), lastMinus.bottom() - 1);

        // "Далее" steps the switch; the value comes back as a change.
        sw()->setLimits(-10, 100);
        // Mode 1 steps through fixed points, here 4, 12 and 20.
        sw()->mode->setValue(1);
        sw()->pointCount->setValue(3);
        sw()->pointValues.at(0)->setValue(4);
        sw()->pointValues.at(1)->setValue(12);
        sw()->pointValues.at(2)->setValue(20);
        // Called once the mode, the count and the values are set, so that the list of points is
        // built from all of them.
        sw()->rebuildPoints();
        prime()->prValueEmul->setRange(-10, 100);
        // Starts from the first point, so one step leads to 12.
        prime()->prValueEmul->setValue(4);
        QSignalSpy changed(m_w.get(), &OutputValueSelector::valueChanged);
        click(next);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_w->value(), 12.0);

        // The same button switches automatic stepping on and off, and the display timer runs just
        // as long as stepping does.
        click(autoRect);
        QVERIFY(sw()->isAuto());
        QVERIFY(d()->displayTimer.isActive());
        click(autoRect);
        QVERIFY(!sw()->isAuto());
        QVERIFY(!d()->displayTimer.isActive());

        click(settings);
        QVERIFY(m_w->stepSettings()->isVisible());
        QVERIFY(m_w->stepSettings()->isFloating());
        QVERIFY(d()->settingsShown);
        // Closing the window by itself, without the button, must clear the flag as well.
        m_w->stepSettings()->close();
        QVERIFY(!d()->settingsShown);
    }

    // Steps finer than the decimals shown would round back to the value shown:
    // "Далее" says so, and automatic stepping ends instead of running unseen.
    void stepFinerThanShown_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("next") << false;
        QTest::newRow("auto") << true;
    }
    void stepFinerThanShown()
    {
        QFETCH(bool, automatic);
        make(0, 1, 0);
        // make() sets 5, which this range limits to 1, so the value is moved back to the start.
        m_w->setValue(0);
        sw()->setLimits(0, 1);
        // Mode 0 steps by 10 % between the two limits. From 0 to 1 that is 0.1, which without
        // decimals is still shown as 0.
        sw()->mode->setValue(0);
        sw()->minValue->setValue(0);
        sw()->maxValue->setValue(1);
        sw()->period->setValue(QTime(0, 0, 1));
        sw()->rebuildPoints();
        prime()->prValueEmul->setRange(0, 1);
        prime()->prValueEmul->setValue(0);
        QSignalSpy changed(m_w.get(), &OutputValueSelector::valueChanged);
        if (automatic) {
            // Shortened only after the widget is built and before automatic stepping starts, so
            // that the one-second period does not hold up the test.
            Timing::setScale(0.05);
            click(d()->modeButton(OutputValueSelectorPrivate::ButtonAuto).rect);
            QVERIFY(sw()->isAuto());
            // Nothing in the test switches stepping off here; the selector has to end it by
            // itself.
            QTRY_VERIFY_WITH_TIMEOUT(!sw()->isAuto(), 30000);
        } else {
            click(d()->modeButton(OutputValueSelectorPrivate::ButtonNext).rect);
        }
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_w->value(), 0.0);
        // Exactly one message, in automatic stepping too, where every further period could have
        // repeated it.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().startsWith(QStringLiteral("Шаг переключения меньше")),
                 qPrintable(m_messages.first()));
        // Steps the decimals show go on as before.
        m_messages.clear();
        // With one decimal the same step of 0.1 becomes visible, so the value moves and no message
        // appears.
        m_w->setRange(0, 1, 1);
        m_w->setValue(0);
        click(d()->modeButton(OutputValueSelectorPrivate::ButtonNext).rect);
        QCOMPARE(m_w->value(), 0.1);
        QVERIFY(m_messages.isEmpty());
    }

    // Too narrow for the mode buttons: none shown, automatic stepping off.
    void narrowWidget()
    {
        make();
        sw()->setAutoSwitch(true);
        // Space needed to the right of the last digit button: a gap of 10, three mode buttons and
        // 3 pixels more. The test stays 5 pixels to either side of this width, clear of the exact
        // limit.
        const int required =
            d()->digitButtonList().last().plusRect.right() + 10 + 3 * d()->buttonWidth[0] + 3;
        m_w->resize(required + 5, m_w->height());
        // Checked first with enough room, to show that it is the narrower width which ends the
        // stepping.
        QVERIFY(!d()->modeButton(OutputValueSelectorPrivate::ButtonAuto).rect.isNull());
        QVERIFY(sw()->isAuto());
        m_w->resize(required - 5, m_w->height());
        QVERIFY(d()->modeButton(OutputValueSelectorPrivate::ButtonAuto).rect.isNull());
        QVERIFY(d()->modeButton(OutputValueSelectorPrivate::ButtonNext).rect.isNull());
        QVERIFY(!sw()->isAuto());
    }

    void enabledState_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("enabled");
        // The selector is enabled only when it is active and not locked.
        QTest::newRow("active") << true << false << true;
        QTest::newRow("active, locked") << true << true << false;
        QTest::newRow("inactive") << false << false << false;
    }
    void enabledState()
    {
        QFETCH(bool, active);
        QFETCH(bool, locked);
        QFETCH(bool, enabled);
        make();
        // Switched on before the state changes, so that the check below can see disabling end it.
        sw()->setAutoSwitch(true);
        m_w->setActive(active);
        m_w->setLocked(locked);
        QCOMPARE(m_w->isEnabled(), enabled);
        QCOMPARE(sw()->isAuto(), enabled);
        // A disabled selector ignores presses.
        QSignalSpy changed(m_w.get(), &OutputValueSelector::valueChanged);
        QTest::mouseClick(m_w.get(), Qt::LeftButton, Qt::NoModifier, plusOf(0).center());
        // When enabled, the press takes 5 to 6 with a single change.
        QCOMPARE(changed.count(), enabled ? 1 : 0);
    }

    void counterMode()
    {
        make();
        m_w->setCounterMode(true);
        const QRect counter = d()->modeButton(OutputValueSelectorPrivate::ButtonCounter).rect;
        QVERIFY(!counter.isNull());
        // The counter button takes the place at the right edge that the automatic button has
        // otherwise.
        QCOMPARE(counter.right(), d()->buttonsRect.right() - 2);
        QVERIFY(d()->modeButton(OutputValueSelectorPrivate::ButtonAuto).rect.isNull());
        // The counter state lives in the shared model and may be left over from elsewhere, so the
        // test compares with what it finds.
        const bool before = prime()->counterState();
        click(counter);
        QCOMPARE(prime()->counterState(), !before);
        m_w->setCounterMode(false);
        QVERIFY(d()->modeButton(OutputValueSelectorPrivate::ButtonCounter).rect.isNull());
        QVERIFY(!d()->modeButton(OutputValueSelectorPrivate::ButtonAuto).rect.isNull());
    }

    // A point value typed in the step settings: a text that is no number keeps the value.
    void stepSettingsInput_data()
    {
        QTest::addColumn<QString>("typed");
        // True finishes the entry with Return, false by moving the focus to another field; both
        // ways must treat the text alike.
        QTest::addColumn<bool>("enter");
        QTest::addColumn<double>("expected");
        QTest::newRow("number") << QStringLiteral("7") << true << 7.0;
        // 4 is the value the point has before typing, so it is what a refused text leaves behind.
        QTest::newRow("empty") << QString() << true << 4.0;
        QTest::newRow("minus") << QStringLiteral("-") << true << 4.0;
        QTest::newRow("letters") << QStringLiteral("abc") << true << 4.0;
        QTest::newRow("empty, focus leaves") << QString() << false << 4.0;
        QTest::newRow("second separator") << QStringLiteral("1,2,3") << true << 4.0;
        QTest::newRow("second separator, focus leaves") << QStringLiteral("1.234,5") << false << 4.0;
    }
    void stepSettingsInput()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(double, expected);
        make();
        sw()->setLimits(-10, 100);
        sw()->mode->setValue(1);
        sw()->pointCount->setValue(3);
        sw()->pointValues.at(0)->setValue(4);
        sw()->rebuildPoints();
        m_w->setStepSettingsVisible(true);
        OutputValueSelectorStepSettings *s = m_w->stepSettings();
        QVERIFY(QTest::qWaitForWindowExposed(s));
        auto *line = s->valueFields().at(0)->findChild<QLineEdit *>();
        QVERIFY(line);
        // A field gets keyboard focus only in an active window, and this is a window separate from
        // the selector.
        s->activateWindow();
        line->setFocus();
        QTRY_VERIFY(line->hasFocus());
        line->selectAll();
        // Emptied and filled by key presses, so the text passes through the field's own input
        // checks, which setText() would skip.
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, typed);
        if (enter) {
            QTest::keyClick(line, Qt::Key_Return);
        } else {
            s->modeField()->setFocus();
            QTRY_VERIFY(!line->hasFocus());
        }
        // The parameter and the list of points are compared separately, since the list is built
        // from the parameter and has to follow it.
        QCOMPARE(sw()->pointValues.at(0)->value(), expected);
        QCOMPARE(sw()->points().value(0), expected);
        m_w->setStepSettingsVisible(false);
    }

    // Rows of the step settings window by switch mode and point count.
    void stepSettingsRows_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("limits");
        QTest::addColumn<int>("values");
        // The count of 3 has no effect in this mode: the limits are shown and no point fields.
        QTest::newRow("10 % steps") << 0 << 3 << true << 0;
        QTest::newRow("three fixed") << 1 << 3 << false << 3;
        QTest::newRow("ten fixed") << 1 << 10 << false << 10;
    }
    void stepSettingsRows()
    {
        QFETCH(int, mode);
        QFETCH(int, count);
        QFETCH(bool, limits);
        QFETCH(int, values);
        make();
        sw()->mode->setValue(uchar(mode));
        sw()->pointCount->setValue(uchar(count));
        // Opened after mode and count are set, and needed because isVisible() is false for
        // children of a hidden window.
        m_w->setStepSettingsVisible(true);
        OutputValueSelectorStepSettings *s = m_w->stepSettings();
        QVERIFY(s->modeField()->isVisible());
        QVERIFY(s->timeField()->isVisible());
        QCOMPARE(s->minField()->isVisible(), limits);
        QCOMPARE(s->maxField()->isVisible(), limits);
        // The limits and the point count exclude each other, so one column covers both.
        QCOMPARE(s->countField()->isVisible(), !limits);
        int shown = 0;
        // Counts the visible fields instead of the length of the list, which may hold more fields
        // than are shown.
        for (PrField *f : s->valueFields())
            shown += f->isVisible() ? 1 : 0;
        QCOMPARE(shown, values);
        if (qEnvironmentVariableIsSet("NAVU_SCREENSHOT_DIR"))
            s->grab().save(
                qEnvironmentVariable("NAVU_SCREENSHOT_DIR") + QStringLiteral("/steps-") +
                QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')) +
                QStringLiteral(".png"));
        m_w->setStepSettingsVisible(false);
    }
};

QTEST_MAIN(TestOutputValueSelector)
#include "tst_outputvalueselector.moc"

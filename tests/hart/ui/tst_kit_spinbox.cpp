// The decimal spin box: Russian texts, typed input with either separator, steps of
// a tenth within the limits, and a value that is no number.
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HDoubleSpinBox.h"
#include "hart/ui/kit/UiStyle.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace NavuHart;

namespace {
QLineEdit *edit(HDoubleSpinBox &box)
{
    return box.findChild<QLineEdit *>();
}
} // namespace

class TstKitSpinBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The system's locale must not matter: run under one with a decimal point.
        QLocale::setDefault(QLocale::c());
        UiMetrics::init();
        UiPalette::fill();
        GlobalTexts::create();
    }

    void texts_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("trimmed") << 2 << 2 << 3.5 << "3,5";
        QTest::newRow("whole keeps one decimal") << 2 << 2 << 3.0 << "3,0";
        QTest::newRow("rounded") << 2 << 2 << 3.14159 << "3,14";
        QTest::newRow("negative") << 0 << 4 << -0.0625 << "-0,0625";
        QTest::newRow("exponent") << 1 << 3 << 1234.56 << "1,235E+03";
        // A coefficient too small for the decimals (a Callendar-Van Dusen C) is not shown as a zero.
        QTest::newRow("too small for the decimals") << 0 << 7 << -4.183e-12 << "-4,183E-12";
        QTest::newRow("negative zero") << 2 << 2 << -0.0 << "0,0";
        // No value shows "-", never "nan" nor a number.
        QTest::newRow("no number") << 2 << 2 << std::nan("") << "-";
        QTest::newRow("infinity") << 2 << 2 << std::numeric_limits<double>::infinity() << "-";
        QTest::newRow("minus infinity exponent") << 1 << 3 << -std::numeric_limits<double>::infinity() << "-";
    }

    void texts()
    {
        QFETCH(int, format);
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(QString, text);
        HDoubleSpinBox box;
        box.setFormat(uchar(format));
        box.setDecimals(decimals);
        box.setRange(-1e6, 1e6);
        box.setValue(value);
        QCOMPARE(edit(box)->text(), text);
        // The text read back keeps the value (to the decimals shown).
        if (!std::isfinite(value))
            QVERIFY(std::isnan(box.value()));
        else
            QVERIFY(qAbs(box.value() - value) <= 0.5 * std::pow(10.0, -decimals) * (format == 1 ? 1000 : 1));
        // A value shown in exponent form because of its size is read back exactly.
        if (format != 1 && edit(box)->text().contains(QLatin1Char('E')))
            QCOMPARE(box.value(), value);
    }

    void typedInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << "2,5" << 2.5;
        QTest::newRow("point") << "2.5" << 2.5;
        QTest::newRow("negative") << "-12,75" << -12.75;
    }

    void typedInput()
    {
        QFETCH(QString, typed);
        QFETCH(double, value);
        HDoubleSpinBox box;
        box.setDecimals(3);
        box.setRange(-100, 100);
        box.show();
        edit(box)->clear();
        QSignalSpy finished(&box, &QAbstractSpinBox::editingFinished);
        QTest::keyClicks(edit(box), typed);
        QCOMPARE(box.value(), value);
        QTest::keyClick(edit(box), Qt::Key_Return);
        QCOMPARE(finished.count(), 1);
    }

    void refusesOtherCharacters()
    {
        HDoubleSpinBox box;
        box.setDecimals(2);
        box.setRange(0, 100);
        box.show();
        edit(box)->clear();
        QTest::keyClicks(edit(box), QStringLiteral("1x2"));
        QCOMPARE(edit(box)->text(), QStringLiteral("12"));
    }

    // A group separator typed between thousands stays as typed and makes the text no
    // number: never joined into another one. The box shows its own values without one.
    void groupSeparatorsKept()
    {
        HDoubleSpinBox box;
        box.setDecimals(2);
        box.setRange(0, 1e7);
        const QString typed = QStringLiteral("1") + box.locale().groupSeparator() + QStringLiteral("234,5");
        QString text = typed;
        box.fixup(text);
        QCOMPARE(text, typed);
        edit(box)->setText(typed);
        QVERIFY(std::isnan(box.value()));
        box.setValue(1234567.5);
        QCOMPARE(edit(box)->text(), QStringLiteral("1234567,5"));
    }

    void steps()
    {
        HDoubleSpinBox box;
        box.setDecimals(2);
        box.setRange(0, 1);
        box.setValue(0.95);
        box.stepBy(3);
        QCOMPARE(box.value(), 1.0);
        QCOMPARE(edit(box)->text(), QStringLiteral("1,0"));
        box.setValue(0);
        box.stepBy(-1);
        QCOMPARE(box.value(), 0.0);
        box.setValue(0.5);
        box.stepBy(-2);
        QCOMPARE(edit(box)->text(), QStringLiteral("0,3"));
    }

    // Typing over the no-value mark replaces it: the first digit does not become a
    // negative number; a lone minus typed by the user is still a sign.
    void typingOverNoValue()
    {
        HDoubleSpinBox box;
        box.setDecimals(3);
        box.setRange(-100, 100);
        box.setValue(std::nan(""));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setFocus();
        edit(box)->end(false);
        // Keys reach the box, which hands them to its line.
        QTest::keyClicks(&box, QStringLiteral("4,5"));
        QCOMPARE(edit(box)->text(), QStringLiteral("4,5"));
        QCOMPARE(box.value(), 4.5);
        edit(box)->clear();
        QTest::keyClicks(&box, QStringLiteral("-2"));
        QCOMPARE(box.value(), -2.0);
    }

    // The wheel changes the value only while the box has the focus; a wheel over a
    // box without it never gives it the focus.
    void wheelOnlyWithFocus()
    {
        QWidget window;
        auto *other = new QLineEdit(&window);
        auto *box = new HDoubleSpinBox(&window);
        box->move(0, 40);
        box->setDecimals(2);
        box->setRange(0, 10);
        box->setValue(5);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY((box->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
        other->setFocus();
        auto roll = [box] {
            const QPoint at = box->rect().center();
            QWheelEvent wheel(QPointF(at), QPointF(box->mapToGlobal(at)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
            return wheel.isAccepted();
        };
        QVERIFY(!roll());
        QCOMPARE(box->value(), 5.0);
        box->setFocus();
        QVERIFY(box->hasFocus());
        roll();
        QCOMPARE(box->value(), 5.1);
    }

    void stepEnabledAtTheLimits()
    {
        HDoubleSpinBox box;
        box.setRange(0, 1);
        box.setValue(0);
        QVERIFY(!(box.stepEnabled() & QAbstractSpinBox::StepDownEnabled));
        QVERIFY(box.stepEnabled() & QAbstractSpinBox::StepUpEnabled);
        box.setValue(1);
        QVERIFY(!(box.stepEnabled() & QAbstractSpinBox::StepUpEnabled));
    }
};

QTEST_MAIN(TstKitSpinBox)
#include "tst_kit_spinbox.moc"

// The decimal spin box: Russian texts, typed input with either separator, steps of
// a tenth within the limits, and a value that is no number.
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HDoubleSpinBox.h"
#include "hart/ui/kit/UiStyle.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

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
        QTest::newRow("no number") << 2 << 2 << std::nan("") << "NAN";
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
        if (std::isnan(value))
            QVERIFY(std::isnan(box.value()));
        else
            QVERIFY(qAbs(box.value() - value) <= 0.5 * std::pow(10.0, -decimals) * (format == 1 ? 1000 : 1));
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

    void groupSeparatorsRemoved()
    {
        HDoubleSpinBox box;
        QString text = QStringLiteral("1") + box.locale().groupSeparator() + QStringLiteral("234,5");
        box.fixup(text);
        QCOMPARE(text, QStringLiteral("1234,5"));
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

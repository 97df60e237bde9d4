// Parameter editors driven with typed keys in a decimal-comma and a
// decimal-point locale.
#include "framework/EditField.h"
#include "framework/GlobalTexts.h"
#include "framework/HComboBox.h"
#include "framework/HDoubleSpinBox.h"
#include "framework/HDoubleValidator.h"
#include "framework/HIntSpinBox.h"
#include "framework/HParameter.h"
#include "framework/HPathPicker.h"
#include "framework/PrField.h"
#include "framework/UserMessage.h"

#include "OffscreenLeaks.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <limits>

#include <cmath>
#include <memory>

namespace {
// Overwrites the shared QLocale in place through the pointer GlobalTexts hands out, so the
// instance must already exist; initTestCase creates it. Tests that set a locale call this before
// they build their editor.
void setLocale(const QString &name)
{
    *GlobalTexts::instance()->locale() = QLocale(name);
}

// Searches the children of w at any depth and gives null when there is none. A widget that is
// itself a QLineEdit is not its own child, which is why typeAndReturn tries a cast before it comes
// here.
QLineEdit *lineOf(QWidget *w)
{
    return w->findChild<QLineEdit *>();
}

// Key clicks carrying any text (QTest::keyClicks takes ASCII only).
void typeText(QWidget *w, const QString &text)
{
    // One event goes out per QChar, so the editor's keystroke filter judges each partial text in
    // turn: "150" is seen as "1", "15" and "150". The keys go to w itself, so a spin box or combo
    // box gets them the way it would from a user. An empty text sends nothing.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Selects the editor's whole text, types over it, then presses Return.
void typeAndReturn(QWidget *editor, const QString &text)
{
    // The editor may be a plain line edit, as in the string and path tests, or a widget that holds
    // one, such as a spin box or an editable combo box.
    QLineEdit *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        line = lineOf(editor);
    // QVERIFY returns from this helper only. On a failure the calling test goes on to its own
    // checks, although the failure is already recorded.
    QVERIFY(line);
    // With the old text selected, the first accepted key replaces it; otherwise the new characters
    // would be added to the old number. If no key is accepted, the old text stays.
    line->selectAll();
    typeText(editor, text);
    // Return goes to the editor, not to its inner line, so it takes the same way as the typed keys
    // and ends the edit there.
    QTest::keyClick(editor, Qt::Key_Return);
}
} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, once per row. The tests build a parameter, wrap it in a field, act on the editor and then
// compare parameter, shown text, change signals and messages. m_messages is the state they share:
// the handler appends to it, and init empties it before each row, so an expected count covers one
// row only.
class TestEditors : public QObject {
    Q_OBJECT

    QStringList m_messages;

private slots:
    void initTestCase()
    {
        // Must come before the first setLocale, which writes through the instance made here.
        GlobalTexts::create();
        // Refusal messages land in m_messages, where a test can compare their exact wording and
        // number.
        UserMessage::setHandler([this](const QString &text) { m_messages << text; });
    }
    // The handler captures this, so it is taken out while the test object still exists.
    void cleanupTestCase() { UserMessage::setHandler({}); }
    // Runs before each data row too, not just before each test function. Without it a refusal in
    // one row would count in the next.
    void init() { m_messages.clear(); }
    // Also runs after a failed row, so a comma locale cannot leak into the next one. Tests that
    // set no locale depend on this: selectAllSelectsText expects "42.0" with a point.
    void cleanup() { setLocale(QStringLiteral("C")); }

    // The parameter starts at 1.0, so a stored value of 1.0 marks a row in which the typed text
    // was refused. For this reason no row may type 1 as a valid number.
    void doubleTyped_data()
    {
        // The types streamed into a row must match the columns exactly. A double column needs 7.0,
        // because a bare 7 is an int and makes Qt Test abort. String literals are the exception:
        // Qt Test stores them as QString.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        const QString ru = QStringLiteral("ru_RU"), c = QStringLiteral("C");
        QTest::newRow("comma locale, comma") << ru << -100.0 << 100.0 << "12,5" << 12.5 << "12,5";
        QTest::newRow("comma locale, point") << ru << -100.0 << 100.0 << "12.5" << 12.5 << "12,5";
        QTest::newRow("point locale, point") << c << -100.0 << 100.0 << "12.5" << 12.5 << "12.5";
        QTest::newRow("point locale, comma") << c << -100.0 << 100.0 << "12,5" << 12.5 << "12.5";
        // In German the point groups digits. A reading that followed the locale strictly could
        // turn "12.5" into 125, so this row fixes that the point still counts as the decimal
        // separator.
        QTest::newRow("point-group locale, point")
            << QStringLiteral("de_DE") << -100.0 << 100.0 << "12.5" << 12.5 << "12,5";
        QTest::newRow("whole number shows one decimal") << ru << -100.0 << 100.0 << "7" << 7.0 << "7,0";
        // Never clamped into another number: refused, the value stays (a message says why).
        QTest::newRow("above maximum refused") << ru << -100.0 << 100.0 << "150" << 1.0 << "1,0";
        QTest::newRow("below minimum refused") << c << -10.0 << 100.0 << "-50" << 1.0 << "1.0";
        // The upper limit is 10000 here so that 1e3, which is 1000, lies inside. The exponent is
        // accepted as input but not kept in the shown form.
        QTest::newRow("exponent") << c << 0.0 << 10000.0 << "1e3" << 1000.0 << "1000.0";
        QTest::newRow("letters refused") << ru << -100.0 << 100.0 << "abc" << 1.0 << "1,0";
        // Precision is 3, yet the text shown is "-0,25" and not "-0,250": zeros at the end are
        // left out, down to the one decimal that "7,0" keeps.
        QTest::newRow("negative typed") << ru << -100.0 << 100.0 << "-0,25" << -0.25 << "-0,25";
    }
    void doubleTyped()
    {
        QFETCH(QString, locale);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        setLocale(locale);
        // The parameter is declared before the field that points to it, so it is destroyed after
        // the field. Tests that change this order would leave the field with a dangling pointer.
        ParameterDouble p(QStringLiteral("Значение"), min, max);
        p.setPrecision(3);
        p.setValue(1.0);
        EditField field(&p, nullptr);
        // The spy starts after the initial value is set and the field is built, so it counts only
        // what the edit itself causes.
        QSignalSpy changed(&field, &EditField::changed);
        // qobject_cast gives null if the field built another kind of editor, so the QVERIFY below
        // also checks which editor a double parameter gets.
        auto *spin = qobject_cast<HDoubleSpinBox *>(field.editor());
        QVERIFY(spin);
        typeAndReturn(spin, typed);
        // QCOMPARE compares doubles with a small relative tolerance, so values such as -0.25 or
        // 0.8 need no rounding here.
        QCOMPARE(p.value(), stored);
        QCOMPARE(lineOf(spin)->text(), shown);
        // 1.0 is the starting value: if it is still stored, nothing was applied and no signal may
        // come. An accepted number gives exactly one.
        QCOMPARE(changed.count(), stored == 1.0 ? 0 : 1);
        // Only a number outside the range is reported.
        const bool outside = QByteArray(QTest::currentDataTag()).contains("imum refused");
        // The expected count hangs on the row's name: "above maximum refused" and "below minimum
        // refused" contain "imum refused", while "letters refused" does not. Renaming a row can
        // change what is expected. Letters give no message because the filter stops them at the
        // key, so the text never changes.
        QCOMPARE(m_messages.size(), outside ? 1 : 0);
    }

    // Text that is no number yet ("", "-", ",") must never reach the
    // parameter as 0: the old value stays and is shown again.
    void unfinishedNumberKeepsTheValue_data()
    {
        QTest::addColumn<bool>("integer");
        QTest::addColumn<QString>("text");
        // The same three texts run against both number editors. The lone comma and the open
        // exponent are added for the double only.
        for (const bool integer : {false, true}) {
            const char *kind = integer ? "int" : "double";
            QTest::addRow("%s emptied", kind) << integer << QString();
            QTest::addRow("%s lone minus", kind) << integer << QStringLiteral("-");
            QTest::addRow("%s lone plus", kind) << integer << QStringLiteral("+");
        }
        QTest::addRow("double lone comma") << false << QStringLiteral(",");
        QTest::addRow("double open exponent") << false << QStringLiteral("1e");
    }
    void unfinishedNumberKeepsTheValue()
    {
        QFETCH(bool, integer);
        QFETCH(QString, text);
        setLocale(QStringLiteral("ru_RU"));
        ParameterDouble d(QStringLiteral("Значение"), -100.0, 100.0);
        d.setPrecision(3);
        d.setValue(7.5);
        ParameterInt i(QStringLiteral("n"), -50, 500);
        i.setValue(3);
        // The two parameter types have no common pointer type for the conditional operator.
        // Casting one branch to the base class lets the other convert to it.
        EditField field(integer ? static_cast<HParameter *>(&i) : &d, nullptr);
        QLineEdit *line = lineOf(field.editor());
        QVERIFY(line);
        // The text is put in whole instead of typed, since an empty text has no keys to send.
        // Return is then the step that must turn it down.
        line->setText(text);
        QTest::keyClick(field.editor(), Qt::Key_Return);
        // Both parameters are checked in each row, so a write to the one that is not being edited
        // would show as well.
        QCOMPARE(d.value(), 7.5);
        QCOMPARE(i.value(), 3);
        // The old value returns in the locale's form: 7.5 reads "7,5" under ru_RU.
        QCOMPARE(line->text(), integer ? QStringLiteral("3") : QStringLiteral("7,5"));
    }

    void doubleShownText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2.5 comma") << "ru_RU" << 2.5 << 0 << "2,5";
        QTest::newRow("4 comma") << "ru_RU" << 4.0 << 0 << "4,0";
        QTest::newRow("4 point") << "C" << 4.0 << 0 << "4.0";
        // NAN is a float constant, and the column holds double, hence the cast.
        QTest::newRow("NaN is no value: empty") << "ru_RU" << double(NAN) << 0 << "";
        // With format 1 the three decimals of the precision are all written, "1.500E+03", whereas
        // format 0 shortens 4.0 to "4.0".
        QTest::newRow("exponent") << "C" << 1500.0 << 1 << "1.500E+03";
    }
    void doubleShownText()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(int, format);
        QFETCH(QString, shown);
        setLocale(locale);
        // NaN for both limits makes a parameter without limits, so none of the values in the table
        // can be outside.
        ParameterDouble p(QStringLiteral("x"), NAN, NAN);
        p.setPrecision(3);
        // The column is an int, so the value is narrowed to the char that setFormat is given.
        p.setFormat(char(format));
        p.setValue(value);
        EditField field(&p, nullptr);
        QCOMPARE(lineOf(field.editor())->text(), shown);
    }

    // A number outside the range is no value while typing (more typing may
    // bring it in); ended so, it is refused with one message naming the field
    // and its limits, and the value from before the edit stays, not the last
    // one in range ("15" on the way to "150").
    void outsideRangeWhileTyping_data()
    {
        // whileTyping is the value the editor reports after the last key but before Return. With
        // limits 0 to 50, "150" passes through 1 and 15 and then leaves the range, so 15 remains;
        // "99" leaves 9.
        QTest::addColumn<bool>("integer");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("whileTyping");
        for (const QString &locale : {QStringLiteral("ru_RU"), QStringLiteral("C")}) {
            // The byte array is a named variable so that the pointer from constData stays valid
            // while addRow formats the row's name.
            const QByteArray l = locale.toUtf8();
            QTest::addRow("double, %s", l.constData()) << false << locale << QStringLiteral("150") << 15.0;
            // The int validator takes no more digits than the maximum has.
            QTest::addRow("int, %s", l.constData()) << true << locale << QStringLiteral("99") << 9.0;
        }
    }
    // Follows one refused edit from the first key to Return, then makes a second edit in the same
    // field to show that nothing of the first is left behind.
    void outsideRangeWhileTyping()
    {
        QFETCH(bool, integer);
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(double, whileTyping);
        setLocale(locale);
        ParameterDouble d(QStringLiteral("x"), 0, 50);
        d.setValue(10);
        ParameterInt i(QStringLiteral("x"), 0, 50);
        i.setValue(10);
        EditField field(integer ? static_cast<HParameter *>(&i) : &d, nullptr);
        QSignalSpy changed(&field, &EditField::changed);
        lineOf(field.editor())->selectAll();
        typeText(field.editor(), typed);
        // The out-of-range text must stay in the line. If the filter stopped the last digit, the
        // field would hold "15" and Return would accept a number nobody meant.
        QCOMPARE(lineOf(field.editor())->text(), typed);
        // The two spin boxes are separate types with their own value(), so the int result is
        // converted to let both branches yield a double.
        const double shownValue = integer ? double(qobject_cast<HIntSpinBox *>(field.editor())->value())
                                          : qobject_cast<HDoubleSpinBox *>(field.editor())->value();
        QCOMPARE(shownValue, whileTyping);
        QTest::keyClick(field.editor(), Qt::Key_Return);
        // Comparing the whole list checks the wording and also that the refusal is reported once,
        // not a second time by another signal at the end of the edit. The limits are written as 0
        // and 50, without decimals.
        QCOMPARE(
            m_messages,
            QStringList{
                QStringLiteral("Значение %1 не принято: «x» допускает значения от 0 до 50.").arg(typed)});
        // The value kept is 10, from before the edit, and not the 15 that the editor held a moment
        // earlier.
        QCOMPARE(d.value(), 10.0);
        QCOMPARE(i.value(), 10);
        QCOMPARE(changed.count(), 0);
        // The double comes back with one decimal in the row's locale, "10,0" or "10.0"; the int
        // comes back as "10".
        QCOMPARE(lineOf(field.editor())->text(),
                 integer ? QStringLiteral("10") : QLocale(locale).toString(10.0, 'f', 1));
        // The next edit starts from the kept value.
        lineOf(field.editor())->selectAll();
        typeText(field.editor(), QStringLiteral("7"));
        QTest::keyClick(field.editor(), Qt::Key_Return);
        QCOMPARE(integer ? double(i.value()) : d.value(), 7.0);
        // The spy has been counting since before the refused edit, so a total of 1 means that only
        // the accepted 7 was signalled.
        QCOMPARE(changed.count(), 1);
    }

    // Every bounded editor keeps a number as typed while it can still become
    // valid: a decimal separator after a leading 0, in a field whose minimum
    // is above 0, is not dropped; the end of the edit shows the value in the
    // locale's form.
    void separatorAfterLeadingZero_data()
    {
        // The editor column selects the path through the test: "spin box" builds a whole field,
        // "validator" uses the bare validator on a line edit. The text and value columns matter
        // only to the first.
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        for (const QString &editor : {QStringLiteral("spin box"), QStringLiteral("validator")}) {
            const QByteArray e = editor.toUtf8();
            // Typing "0.75" begins with "0", which is below the minimum of 0.5. If that partial
            // text were refused or corrected, the separator would have nothing to follow and the
            // result would be another number.
            QTest::addRow("%s, comma locale, point", e.constData())
                << editor << QStringLiteral("ru_RU") << 0.5 << 1.5 << QStringLiteral("0.75")
                << QStringLiteral("0,75") << 0.75;
            QTest::addRow("%s, comma locale, comma", e.constData())
                << editor << QStringLiteral("ru_RU") << 0.5 << 1.5 << QStringLiteral("0,75")
                << QStringLiteral("0,75") << 0.75;
            QTest::addRow("%s, comma locale, reserve", e.constData())
                << editor << QStringLiteral("ru_RU") << 0.1 << 1.0 << QStringLiteral("0.8")
                << QStringLiteral("0,8") << 0.8;
            QTest::addRow("%s, point locale, comma", e.constData())
                << editor << QStringLiteral("C") << 0.1 << 1.0 << QStringLiteral("0,9")
                << QStringLiteral("0.9") << 0.9;
            QTest::addRow("%s, point locale, point", e.constData())
                << editor << QStringLiteral("C") << 0.5 << 1.5 << QStringLiteral("0.75")
                << QStringLiteral("0.75") << 0.75;
            // The mirrored case: with limits -1.5 and -0.5 the partial text "-0" is above the
            // maximum, and only the next digits bring it inside.
            QTest::addRow("%s, negative range", e.constData())
                << editor << QStringLiteral("ru_RU") << -1.5 << -0.5 << QStringLiteral("-0.6")
                << QStringLiteral("-0,6") << -0.6;
        }
    }
    void separatorAfterLeadingZero()
    {
        QFETCH(QString, editor);
        QFETCH(QString, locale);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(double, value);
        setLocale(locale);
        // The bare validator has no field behind it that could rewrite the text, so this branch
        // ends once the text and its state are checked.
        if (editor == QLatin1String("validator")) {
            QLineEdit line;
            HDoubleValidator validator;
            validator.setNotation(QDoubleValidator::StandardNotation);
            validator.setDecimals(3);
            validator.setBottom(min);
            validator.setTop(max);
            line.setValidator(&validator);
            typeText(&line, typed);
            // The separator stays as typed, even a point under ru_RU. Putting it into the locale's
            // form is left to the end of an edit.
            QCOMPARE(line.text(), typed);
            // The finished number must be acceptable, not just tolerated as a partial text, or the
            // line edit would not report the end of editing on Return.
            QVERIFY(line.hasAcceptableInput());
            return;
        }
        ParameterDouble p(QStringLiteral("B0"), min, max);
        p.setPrecision(6);
        p.setValue(1.0);
        EditField field(&p, nullptr);
        auto *spin = qobject_cast<HDoubleSpinBox *>(field.editor());
        QVERIFY(spin);
        lineOf(spin)->selectAll();
        typeText(spin, typed);
        // Checked before Return on purpose: up to this moment the text is the user's, and only
        // afterwards may "0.75" turn into "0,75".
        QCOMPARE(lineOf(spin)->text(), typed);
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(p.value(), value);
        QCOMPARE(lineOf(spin)->text(), text);
    }

    // Return without a change applies nothing.
    void returnWithoutChange()
    {
        // Checks the quiet case: ending an edit is not in itself a change, so the signal must
        // depend on the value having become different.
        ParameterDouble p(QStringLiteral("x"), 0, 50);
        p.setValue(10);
        EditField field(&p, nullptr);
        QSignalSpy changed(&field, &EditField::changed);
        QTest::keyClick(field.editor(), Qt::Key_Return);
        QCOMPARE(changed.count(), 0);
    }

    // Arrow and page keys and the wheel change nothing.
    void noStepping()
    {
        ParameterDouble d(QStringLiteral("x"), -10, 10);
        d.setValue(1.5);
        ParameterInt i(QStringLiteral("n"), -10, 10);
        i.setValue(4);
        EditField fd(&d, nullptr), fi(&i, nullptr);
        QSignalSpy changedD(&fd, &EditField::changed), changedI(&fi, &EditField::changed);
        // Both editors get the same keys and wheel turn, so a stepping path left open in just one
        // of them is noticed.
        for (QWidget *w : {fd.editor(), fi.editor()}) {
            for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown})
                QTest::keyClick(w, key);
            // An angle delta of 120 is one notch of an ordinary mouse wheel, which a standard spin
            // box takes as one step up.
            QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(0, 0), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent delivers the event before it returns, so its effect is there for the
            // checks without running the event loop.
            QApplication::sendEvent(w, &wheel);
            // Return ends the edit, so a value that had been stepped would be written to the
            // parameter now and show up below.
            QTest::keyClick(w, Qt::Key_Return);
        }
        QCOMPARE(qobject_cast<HDoubleSpinBox *>(fd.editor())->value(), 1.5);
        QCOMPARE(qobject_cast<HIntSpinBox *>(fi.editor())->value(), 4);
        // Counts cannot be negative, so a sum of 0 means that neither field signalled.
        QCOMPARE(changedD.count() + changedI.count(), 0);
        QCOMPARE(d.value(), 1.5);
        QCOMPARE(i.value(), 4);
    }

    // The keystroke filter passes every character a number can hold and never
    // changes the text: the end of the edit reads it, or refuses it whole.
    void validatorLeavesTheText_data()
    {
        // The state is held as int, which spares registering QValidator::State as a column type.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        for (const char *locale : {"ru_RU", "C", "de_DE"}) {
            auto row = [locale](const char *text, QValidator::State state) {
                QTest::addRow("%s, %s", locale, text)
                    << QString::fromLatin1(locale) << QString::fromUtf8(text) << int(state);
            };
            // Either separator must be acceptable in each of the three locales, including de_DE,
            // where the point groups digits.
            row("1.5", QValidator::Acceptable);
            row("1,5", QValidator::Acceptable);
            row("1e3", QValidator::Acceptable);
            // Two separators make no number, but the state is Intermediate and not Invalid. An
            // invalid state would swallow the key, and "1,2,3" could end up as "1,23"; so the text
            // is let in and left to the end of the edit.
            row("1,2,3", QValidator::Intermediate);
            row("1,234.5", QValidator::Intermediate);
            row("1.234,5", QValidator::Intermediate);
            row("-", QValidator::Intermediate);
            // A character no number contains is stopped at the key. The spaces in the next rows
            // are treated alike, including the no-break space some locales use to group digits.
            row("x", QValidator::Invalid);
            row("1 500", QValidator::Invalid);
            row("1\u00a0500", QValidator::Invalid);
        }
    }
    void validatorLeavesTheText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(int, state);
        setLocale(locale);
        const QString typed = text;
        HDoubleValidator v;
        // validate and fixup take the text by reference and may rewrite it, as their Qt contract
        // allows. The copy in typed is what shows that they do not.
        int pos = text.size();
        QCOMPARE(int(v.validate(text, pos)), state);
        QCOMPARE(text, typed);
        v.fixup(text);
        QCOMPARE(text, typed);
        // The number boxes filter alike.
        HDoubleSpinBox d;
        HIntSpinBox i;
        QCOMPARE(int(d.validate(text, pos)), state);
        // Even the whole-number box lets "1.5" through as acceptable here. It is refused when the
        // edit ends, as intTyped checks, so the user sees the text that was typed along with the
        // reason.
        QCOMPARE(int(i.validate(text, pos)), state);
        d.fixup(text);
        i.fixup(text);
        QCOMPARE(text, typed);
    }

    // An editor shows its number in the form it reads back: no group separator in
    // any locale ("1,601" would be one and six tenths to the reading), so a field
    // entered and left untouched, by Return or by the focus, keeps its value
    // without a word.
    void untouchedFieldKeepsItsValue_data()
    {
        // The values are large enough for a locale to group their digits, and max lies above the
        // value in each row, so the range can never be the reason for a message.
        QTest::addColumn<bool>("integer");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("byFocus");
        for (const bool byFocus : {false, true}) {
            const char *how = byFocus ? "focus left" : "Return";
            QTest::addRow("port 1601, C, %s", how) << true << "C" << 2000.0 << 1601.0 << "1601" << byFocus;
            QTest::addRow("code 123456, C, %s", how)
                << true << "C" << 1000000.0 << 123456.0 << "123456" << byFocus;
            QTest::addRow("code 123456, ru_RU, %s", how)
                << true << "ru_RU" << 1000000.0 << 123456.0 << "123456" << byFocus;
            QTest::addRow("1500.5, C, %s", how) << false << "C" << 1e6 << 1500.5 << "1500.5" << byFocus;
            QTest::addRow("1500.5, ru_RU, %s", how)
                << false << "ru_RU" << 1e6 << 1500.5 << "1500,5" << byFocus;
            // Grouped, this would read "1,234,567.25". With several separators the editor could
            // not read back its own text and would complain about a field nobody had touched.
            QTest::addRow("1234567.25, en_US, %s", how)
                << false << "en_US" << 1e7 << 1234567.25 << "1234567.25" << byFocus;
        }
    }
    void untouchedFieldKeepsItsValue()
    {
        QFETCH(bool, integer);
        QFETCH(QString, locale);
        QFETCH(double, max);
        QFETCH(double, value);
        QFETCH(QString, shown);
        QFETCH(bool, byFocus);
        setLocale(locale);
        // Both parameters are set up in every row, though only one gets a field. The largest max,
        // 1e7, still fits an int.
        ParameterInt i(QStringLiteral("Порт"), 0, int(max));
        i.setValue(int(value));
        ParameterDouble d(QStringLiteral("Значение"), 0, max);
        d.setPrecision(3);
        d.setValue(value);
        // Focus events need a real, active window, so the field is placed in one. Window, field
        // and second line are declared after the parameters; the window deletes its children
        // first, while the parameters still exist.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new EditField(integer ? static_cast<HParameter *>(&i) : &d, &window);
        // A second widget that can take the focus, so that the editor can lose it.
        auto *other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        // Without an active window setFocus would only note the wish, and the focus-out that ends
        // the edit would never come.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy changed(field, &EditField::changed);
        QLineEdit *line = lineOf(field->editor());
        QCOMPARE(line->text(), shown);
        field->editor()->setFocus();
        // The focus may arrive later than the call, so this keeps the event loop running until it
        // does or the time runs out.
        QTRY_VERIFY(field->editor()->hasFocus());
        if (byFocus)
            other->setFocus();
        else
            QTest::keyClick(field->editor(), Qt::Key_Return);
        // The first check is on silence: a message here would mean that the editor could not read
        // the text it had written itself.
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(integer ? double(i.value()) : d.value(), value);
        QCOMPARE(line->text(), shown);
        QCOMPARE(changed.count(), 0);
    }

    // A whole-number field takes the number as typed or refuses it with a
    // message: a decimal separator, either one, in either locale, never drops
    // out to join the digits around it ("1.5" is not 15).
    void intTyped_data()
    {
        // The parameter starts at 3, so a stored 3 stands for a refusal. The message column is
        // empty where nothing is to be reported.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("message");
        // The %1 is filled in per row with the text as typed; the limits -50 and 500 are those of
        // the parameter built in intTyped.
        const QString outside =
            QStringLiteral("Значение %1 не принято: «n» допускает значения от -50 до 500.");
        const QString fraction =
            QStringLiteral("Значение %1 не принято: «n» допускает только целые значения от -50 до 500.");
        QTest::newRow("plain") << "C"
                               << "42" << 42 << QString();
        QTest::newRow("comma locale") << "ru_RU"
                                      << "-42" << -42 << QString();
        QTest::newRow("above maximum refused") << "C"
                                               << "999" << 3 << outside.arg(QStringLiteral("999"));
        QTest::newRow("below a negative minimum refused") << "ru_RU"
                                                          << "-99" << 3 << outside.arg(QStringLiteral("-99"));
        // No message is expected, because "z" is stopped at the key. The field still shows its old
        // text when Return comes.
        QTest::newRow("letters refused") << "C"
                                         << "zz" << 3 << QString();
        const QString notNumber = QStringLiteral("Значение %1 не принято: «n» допускает только числа.");
        // The first list holds texts that are one number but are not written as a whole one. "4.0"
        // and "1e2" belong to it although their values, 4 and 100, are whole and in range: the way
        // of writing decides, not the value. The second list holds texts that cannot be read as a
        // single number.
        for (const char *locale : {"ru_RU", "C"}) {
            // Nor is a second separator or an exponent dropped: the text is refused whole.
            for (const char *typed :
                 {"1.5", "1,5", "2.", ",5", "-1.5", "1,500", "1.500", "4.0", "1e3", "1e2", "1E2"})
                QTest::addRow("%s, %s refused", locale, typed)
                    << locale << typed << 3 << fraction.arg(QString::fromLatin1(typed));
            // A text that is no number is told so, not given the limits.
            for (const char *typed : {".", "1,2,3", "1,234.5", "1.234,5", "12-", "+-4"})
                QTest::addRow("%s, %s no number", locale, typed)
                    << locale << typed << 3 << notNumber.arg(QString::fromLatin1(typed));
        }
    }
    void intTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(QString, message);
        setLocale(locale);
        ParameterInt p(QStringLiteral("n"), -50, 500);
        p.setValue(3);
        EditField field(&p, nullptr);
        QSignalSpy changed(&field, &EditField::changed);
        auto *spin = qobject_cast<HIntSpinBox *>(field.editor());
        QVERIFY(spin);
        lineOf(spin)->selectAll();
        typeText(spin, typed);
        // What was typed is what the field shows until the edit ends.
        if (!message.isEmpty())
            QCOMPARE(lineOf(spin)->text(), typed);
        // Refusal is settled here and not at the keys, so the text still has to be complete, as
        // the check above makes sure.
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(p.value(), stored);
        // The limits keep stored values to three digits at most, so QLocale has nothing to group
        // and its text can be compared directly.
        QCOMPARE(lineOf(spin)->text(), QLocale(locale).toString(stored));
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(changed.count(), stored == 3 ? 0 : 1);
    }

    // A decimal field takes no more decimals than it shows: more are refused
    // with a message, never dropped while typing or rounded.
    void doubleDecimals_data()
    {
        // The parameter starts at 1.0, which is again what a refused row must leave stored.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("message");
        // The message quotes the text as typed.
        for (const char *locale : {"ru_RU", "C"}) {
            QTest::addRow("%s, as many as shown", locale) << locale << 2 << "12.25" << 12.25 << QString();
            QTest::addRow("%s, one more, point", locale)
                << locale << 2 << "12.255" << 1.0
                << "Значение 12.255 не принято: в «x» знаков после запятой не больше 2.";
            QTest::addRow("%s, one more, comma", locale)
                << locale << 1 << "0,75" << 1.0
                << "Значение 0,75 не принято: в «x» знаков после запятой не больше 1.";
            // Trailing zeros after the separator are no decimals; neither separator groups digits.
            QTest::addRow("%s, trailing zero, comma", locale) << locale << 1 << "12,50" << 12.5 << QString();
            // "4.00" passes although the precision is 0, because the zeros add nothing to the
            // value. "12.5" with the same precision does not.
            QTest::addRow("%s, trailing zeros, point", locale) << locale << 0 << "4.00" << 4.0 << QString();
            QTest::addRow("%s, 1,500 is one and a half", locale)
                << locale << 2 << "1,500" << 1.5 << QString();
            // With a precision of 0 the message speaks of whole values and does not say "no more
            // than 0 decimals".
            QTest::addRow("%s, whole numbers only", locale)
                << locale << 0 << "12.5" << 1.0
                << "Значение 12.5 не принято: «x» допускает только целые значения.";
        }
    }
    void doubleDecimals()
    {
        QFETCH(QString, locale);
        QFETCH(int, precision);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, message);
        setLocale(locale);
        ParameterDouble p(QStringLiteral("x"), -100, 100);
        // The precision is set before the field is built, so the editor starts out with it.
        p.setPrecision(precision);
        p.setValue(1.0);
        EditField field(&p, nullptr);
        auto *spin = qobject_cast<HDoubleSpinBox *>(field.editor());
        QVERIFY(spin);
        lineOf(spin)->selectAll();
        typeText(spin, typed);
        // Only the length is compared before Return: a decimal dropped while typing would make the
        // text shorter than what was typed.
        QCOMPARE(lineOf(spin)->text().size(), typed.size());
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(p.value(), stored);
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // A text that is no one number is refused whole in a decimal field, with the
    // field's message naming the text as typed; it never becomes the number its
    // digits make without a separator ("1,2,3" is not 1.23, "1,234.5" not 1.2345).
    void doubleTextRefusedWhole_data()
    {
        // The reason column holds just the end of the message; the test puts the typed text and
        // the field's name in front.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        const QString range = QStringLiteral("допускает значения от -100 до 100.");
        const QString numbers = QStringLiteral("допускает только числа.");
        // "1e3" is the odd one out: it is a proper number, 1000, so it is refused for its range
        // and not for its form. qstrcmp compares the characters, since comparing two char pointers
        // would compare addresses.
        for (const char *locale : {"ru_RU", "C"})
            for (const char *typed : {"1,2,3", "1,234.5", "1.234,5", "12,5,", "1e3", "1e", "--1", "1-"})
                QTest::addRow("%s, %s", locale, typed)
                    << QString::fromLatin1(locale) << QString::fromLatin1(typed)
                    << (qstrcmp(typed, "1e3") == 0 ? range : numbers);
    }
    void doubleTextRefusedWhole()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        setLocale(locale);
        ParameterDouble p(QStringLiteral("Верхний предел"), -100, 100);
        p.setPrecision(3);
        // 4.5 is a number that none of the typed texts can yield, so a partial reading that got
        // stored would be noticed.
        p.setValue(4.5);
        EditField field(&p, nullptr);
        QSignalSpy changed(&field, &EditField::changed);
        auto *spin = qobject_cast<HDoubleSpinBox *>(field.editor());
        QVERIFY(spin);
        lineOf(spin)->selectAll();
        typeText(spin, typed);
        QCOMPARE(lineOf(spin)->text(), typed);
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(p.value(), 4.5);
        QCOMPARE(changed.count(), 0);
        // The kept value has one decimal, so formatting with 'f' and 1 gives exactly the text the
        // editor should show.
        QCOMPARE(lineOf(spin)->text(), QLocale(locale).toString(4.5, 'f', 1));
        QFETCH(QString, reason);
        QCOMPARE(
            m_messages,
            QStringList{QStringLiteral("Значение %1 не принято: «Верхний предел» ").arg(typed) + reason});
    }

    // A field without limits takes a number as typed or refuses it: never one it would store or
    // show as another.
    void unboundedDigits_data()
    {
        // The limit is 15 significant digits, as many as a double is sure to give back unchanged.
        // With 16, the stored number could already differ from the typed one.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("thirty digits") << "123456789012345678901234567890" << 100.0 << true;
        // Thirteen digits before the comma and three after make 16. The three decimals fit the
        // precision, so the digit count is the only ground for refusal.
        QTest::newRow("sixteen digits, comma") << "1234567890123,456" << 100.0 << true;
        QTest::newRow("fifteen digits") << "123456789012345" << 123456789012345.0 << false;
        // Zeros at the end only set the size of the number, so these 31 characters count as one
        // significant digit.
        QTest::newRow("one and thirty zeros") << "1000000000000000000000000000000" << 1e30 << false;
        // Zeros in front do not count either: "12,5" has three significant digits however many
        // zeros precede it.
        QTest::newRow("leading zeros") << "0000000000000000012,5" << 12.5 << false;
    }
    void unboundedDigits()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(bool, refused);
        setLocale(QStringLiteral("ru_RU"));
        ParameterDouble p(QStringLiteral("Верхний предел"), std::nan(""), std::nan(""));
        p.setPrecision(3);
        p.setValue(100);
        EditField field(&p, nullptr);
        auto *spin = qobject_cast<HDoubleSpinBox *>(field.editor());
        QVERIFY(spin);
        lineOf(spin)->selectAll();
        typeText(spin, typed);
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(p.value(), stored);
        // If this count is wrong, the test ends here, which keeps first() below from being called
        // on an empty list.
        QCOMPARE(m_messages.size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(m_messages.first(),
                     QStringLiteral("Значение %1 не принято: в «Верхний предел» не больше "
                                    "15 значащих цифр.")
                         .arg(typed));
            QCOMPARE(lineOf(spin)->text(), QStringLiteral("100,0"));
        }
    }

    // The one refusal text of every number editor: a text that is no number
    // says so, a space inside a number is named, a limit at the edge of the
    // type is never printed.
    void refusalTexts_data()
    {
        // The text is built by a static function from plain values, so these rows need no field or
        // parameter and can use limits that editors seldom have.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("reason"); // after "Значение <typed> не принято: "
        // The largest double stands for "no limit" on either side. A message then has to leave
        // that side out.
        const double big = std::numeric_limits<double>::max();
        QTest::newRow("no limits, no number")
            << "1,2,3" << -big << big << 3 << false << "«f» допускает только числа.";
        // 1e400 is beyond the largest double, about 1.8e308, so it has no finite value and counts
        // as no number.
        QTest::newRow("no limits, not finite")
            << "1e400" << -big << big << 3 << false << "«f» допускает только числа.";
        QTest::newRow("limits, letters")
            << "abc" << -1000.0 << 1000.0 << 3 << false << "«f» допускает только числа.";
        QTest::newRow("limits, outside")
            << "2000" << -1000.0 << 1000.0 << 3 << false << "«f» допускает значения от -1000 до 1000.";
        // With one real limit the message names that one alone: "не меньше 0" here, "не больше 1"
        // in the next row.
        QTest::newRow("lower limit only")
            << "-5" << 0.0 << big << 3 << false << "«f» допускает значения не меньше 0.";
        QTest::newRow("upper limit only")
            << "5" << -big << 1.0 << 3 << false << "«f» допускает значения не больше 1.";
        QTest::newRow("too many decimals")
            << "1.2345" << -1000.0 << 1000.0 << 3 << false << "в «f» знаков после запятой не больше 3.";
        QTest::newRow("whole, space inside")
            << "4 711" << 0.0 << 9999.0 << 0 << true << "в «f» число пишется без пробелов.";
        QTest::newRow("whole, no-break space inside") << QStringLiteral("4\u00a0711") << 0.0 << 9999.0 << 0
                                                      << true << "в «f» число пишется без пробелов.";
        QTest::newRow("decimal, space inside")
            << "1 234,5" << 0.0 << 9999.0 << 1 << false << "в «f» число пишется без пробелов.";
        QTest::newRow("whole, fraction")
            << "4.5" << 0.0 << 9999.0 << 0 << true << "«f» допускает только целые значения от 0 до 9999.";
        QTest::newRow("whole, letters")
            << "abc" << 0.0 << 9999.0 << 0 << true << "«f» допускает только числа.";
        QTest::newRow("no limits, more digits than a value keeps")
            << "123456789012345678901234567890" << -big << big << 3 << false
            << "в «f» не больше 15 значащих цифр.";
        // Fifteen decimals are allowed and the value lies well inside the limits, so only the
        // sixteen digits are left to object to.
        QTest::newRow("limits, sixteen digits inside")
            << "1,234567890123456" << -1000.0 << 1000.0 << 15 << false << "в «f» не больше 15 значащих цифр.";
        // The order of reasons: a number that is out of range is told the limits, even when it has
        // too many digits as well.
        QTest::newRow("limits, many digits outside") << "123456789012345678" << -1000.0 << 1000.0 << 3
                                                     << false << "«f» допускает значения от -1000 до 1000.";
        // Here both the space and the fraction would be wrong in a whole number; the space is the
        // one that is named.
        QTest::newRow("whole, a space and a comma")
            << "1 2,3" << 0.0 << 9999.0 << 0 << true << "в «f» число пишется без пробелов.";
    }
    void refusalTexts()
    {
        QFETCH(QString, typed);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, decimals);
        QFETCH(bool, whole);
        const QString text = EditField::refusalText(typed, QStringLiteral("f"), min, max, decimals, whole);
        // Cuts off the expected opening by its length and compares the rest with the reason
        // column. The next line confirms that the text really began that way, otherwise the cut
        // would fall in a wrong place.
        QTEST(text.mid(QStringLiteral("Значение %1 не принято: ").arg(typed).size()), "reason");
        QVERIFY(text.startsWith(QStringLiteral("Значение %1 не принято: ").arg(typed)));
        // Catches the edge of the type in either spelling: with an exponent it contains "308", and
        // written out it has over 300 digits, which breaks the length limit.
        QVERIFY2(!text.contains(QStringLiteral("308")) && text.size() < 120, qPrintable(text));
    }

    void enumCombo()
    {
        // The codes are neither in order nor without gaps, so a mix-up of code and row shows at
        // once: code 4 is row 2 and code 5 is row 1. The parameter gets the list by address, so it
        // is declared first to outlive it.
        const QList<EnumItem> items{{QStringLiteral("Синий"), 0},
                                    {QStringLiteral("Темный"), 5},
                                    {QStringLiteral("Темный, контрастный"), 4}};
        ParameterEnum p(QStringLiteral("Стиль"), &items);
        p.setValue(4);
        EditField field(&p, nullptr);
        QSignalSpy changed(&field, &EditField::changed);
        auto *combo = qobject_cast<QComboBox *>(field.editor());
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->currentIndex(), 2);
        // Refilling does not write into the parameter.
        p.setValue(5);
        field.refresh();
        // refresh moves the box to the row of code 5. That also changes the current index, but
        // unlike a choice by the user it must not be signalled or written back.
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(p.value(), uchar(5));
        // A choice in the box is applied at once, without Return.
        combo->setCurrentIndex(0);
        QCOMPARE(p.value(), uchar(0));
        QCOMPARE(changed.count(), 1);
        // A code that no item carries shows no entry.
        p.setValue(9);
        field.refresh();
        QCOMPARE(combo->currentIndex(), -1);
        // Showing no entry must not alter the parameter: the unknown code 9 is kept and not
        // replaced by the code of some row.
        QCOMPARE(p.value(), uchar(9));
    }

    void enumList()
    {
        const QList<EnumItem> items{
            {QStringLiteral("2W"), 0}, {QStringLiteral("3W"), 1}, {QStringLiteral("4W"), 2}};
        // FlagList makes the same kind of parameter use a list widget in place of the combo box.
        ParameterEnum p(QStringLiteral("Схема подкл."), &items, HParameter::FlagList);
        p.setValue(7);
        EditField field(&p, nullptr);
        auto *list = qobject_cast<QListWidget *>(field.editor());
        QVERIFY(list);
        // Code 7 is not in the list, so no row is current. Showing the first row would suggest a
        // value the parameter does not have.
        QCOMPARE(list->currentRow(), -1);
        list->setCurrentRow(2);
        QCOMPARE(p.value(), uchar(2));
    }

    void stringLine()
    {
        ParameterString p(QStringLiteral("Имя"), 5);
        p.setString(QStringLiteral("abc"));
        EditField field(&p, nullptr);
        auto *line = qobject_cast<QLineEdit *>(field.editor());
        QVERIFY(line);
        // The parameter's length limit is handed to the line edit, which ignores further keys: of
        // "Привет, мир" only the first five characters, "Приве", get in.
        QCOMPARE(line->maxLength(), 5);
        typeAndReturn(line, QStringLiteral("Привет, мир"));
        QCOMPARE(p.value(), QStringLiteral("Приве"));
    }

    void stringMultiLineIsCut()
    {
        // For a string, FlagList selects a multi-line QTextEdit. That class has no length limit of
        // its own, so the field has to cut the text.
        ParameterString p(QStringLiteral("Текст"), 4, HParameter::FlagList);
        EditField field(&p, nullptr);
        QSignalSpy changed(&field, &EditField::changed);
        auto *text = qobject_cast<QTextEdit *>(field.editor());
        QVERIFY(text);
        text->setPlainText(QStringLiteral("абвгде"));
        QCOMPARE(p.value(), QStringLiteral("абвг"));
        QCOMPARE(text->toPlainText(), QStringLiteral("абвг"));
        // Cutting the text changes the editor a second time. Still, the six letters put in may
        // lead to one change signal only, not to one for the long text and another for the short.
        QCOMPARE(changed.count(), 1);
    }

    // Walks through one history in order, each step building on the one before: a new text is
    // typed, an old entry deleted, then another entry chosen.
    void stringHistory()
    {
        StringEnumList history(5, 20, {QStringLiteral("°C"), QStringLiteral("мА"), QStringLiteral("В")});
        ParameterStringEnum p(QStringLiteral("Ед."), &history);
        p.setString(QStringLiteral("мА"));
        EditField field(&p, nullptr);
        auto *combo = qobject_cast<HComboBox *>(field.editor());
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->currentText(), QStringLiteral("мА"));
        // Typing a new text applies when editing ends and puts it in front.
        typeAndReturn(combo, QStringLiteral("кПа"));
        QCOMPARE(p.value(), QStringLiteral("кПа"));
        // The typed text goes into the shared history as well as the parameter, and takes the
        // first place.
        QCOMPARE(history.texts().first(), QStringLiteral("кПа"));
        // Delete in the popup removes the entry from the box and the history.
        field.refresh();
        const int row = combo->findText(QStringLiteral("В"));
        QVERIFY(row >= 0);
        // Makes the entry current in the popup's view alone. The box itself keeps its choice, so
        // the deletion is not mixed up with selecting "В".
        combo->view()->setCurrentIndex(combo->model()->index(row, 0));
        // The key goes to the view, not to the box, where Delete would edit the text.
        QTest::keyClick(combo->view(), Qt::Key_Delete);
        QCOMPARE(combo->findText(QStringLiteral("В")), -1);
        // Both places are checked: an entry removed only from the box would return with the next
        // refresh from the history.
        QCOMPARE(history.indexOf(QStringLiteral("В")), -1);
        // Choosing an entry applies at once.
        combo->setCurrentIndex(combo->findText(QStringLiteral("°C")));
        // No Return was pressed, so the choice alone must have written the parameter.
        QCOMPARE(p.value(), QStringLiteral("°C"));
    }

    // A time outside the limits is refused with the field's message, never moved to a limit.
    void timeOutsideLimitsRefused()
    {
        ParameterTime p(QStringLiteral("Время"), QTime(8, 0), QTime(18, 0));
        p.setValue(QTime(9, 0));
        EditField field(&p, nullptr);
        auto *edit = qobject_cast<QTimeEdit *>(field.editor());
        QVERIFY(edit);
        QCOMPARE(edit->displayFormat(), QStringLiteral("hh:mm:ss"));
        // The editor takes 20:15 although the limit is 18:00. If the limits were set on the
        // widget, QTimeEdit would move the time to 18:00, and the refusal would have nothing to
        // report.
        edit->setTime(QTime(20, 15, 0));
        // Until Return the parameter keeps its value; a time out of range is never stored in
        // passing.
        QCOMPARE(p.value(), QTime(9, 0));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(p.value(), QTime(9, 0));
        QCOMPARE(edit->time(), QTime(9, 0));
        // The refused time and both limits are written in the editor's display format, seconds
        // included.
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral(
                     "Значение 20:15:00 не принято: «Время» допускает значения от 08:00:00 до 18:00:00.")});
    }

    void timeTyped_data()
    {
        // The parameter starts at 9:00 and its upper limit is 18:00 in each row; only the lower
        // one varies. A stored 9:00 marks a refusal.
        QTest::addColumn<QTime>("min");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QTime>("stored");
        QTest::addColumn<QString>("message");
        const QTime eight(8, 0);
        // Digits only: a full section moves on to the next by itself.
        QTest::newRow("inside the limits") << eight << "123456" << QTime(12, 34, 56) << "";
        QTest::newRow("after the maximum")
            << eight << "201500" << QTime(9, 0)
            << "Значение 20:15:00 не принято: «Время» допускает значения от 08:00:00 до 18:00:00.";
        // One second before the lower limit of 08:00:00, to show that the limit is compared to the
        // second.
        QTest::newRow("before the minimum")
            << eight << "075959" << QTime(9, 0)
            << "Значение 07:59:59 не принято: «Время» допускает значения от 08:00:00 до 18:00:00.";
        // A switching period of no time is no period: refused, not made one second.
        QTest::newRow("zero below a one-second minimum")
            << QTime(0, 0, 1) << "000000" << QTime(9, 0)
            << "Значение 00:00:00 не принято: «Время» допускает значения от 00:00:01 до 18:00:00.";
    }
    void timeTyped()
    {
        QFETCH(QTime, min);
        QFETCH(QString, typed);
        QFETCH(QTime, stored);
        QFETCH(QString, message);
        ParameterTime p(QStringLiteral("Время"), min, QTime(18, 0));
        p.setValue(QTime(9, 0));
        EditField field(&p, nullptr);
        auto *edit = qobject_cast<QTimeEdit *>(field.editor());
        // Typing has to begin in the hours, or the first two digits would go into whichever
        // section was current.
        edit->setSelectedSection(QDateTimeEdit::HourSection);
        // keyClicks takes ASCII only, which is enough for digits. Each pair fills a section, so
        // "123456" becomes 12:34:56 without separators.
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(p.value(), stored);
        QCOMPARE(edit->time(), stored);
        QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // Dates refuse what lies outside their limits as times do.
    void dateOutsideLimitsRefused()
    {
        ParameterDate d(QStringLiteral("Дата"), QDate(2024, 1, 1), QDate(2024, 12, 31));
        d.setValue(QDate(2024, 6, 1));
        // An invalid QDateTime as the upper limit means there is none, so the message speaks of
        // the lower limit alone.
        ParameterDateTime dt(QStringLiteral("Дата и время"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)),
                             QDateTime());
        dt.setValue(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
        EditField fd(&d, nullptr), fdt(&dt, nullptr);
        auto *de = qobject_cast<QDateEdit *>(fd.editor());
        auto *dte = qobject_cast<QDateTimeEdit *>(fdt.editor());
        QVERIFY(de && dte);
        // Past the upper limit; the date and time below is set before the lower one, so both
        // directions are covered between the two editors.
        de->setDate(QDate(2025, 2, 3));
        QTest::keyClick(de, Qt::Key_Return);
        QCOMPARE(d.value(), QDate(2024, 6, 1));
        QCOMPARE(de->date(), QDate(2024, 6, 1));
        dte->setDateTime(QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9)));
        QTest::keyClick(dte, Qt::Key_Return);
        QCOMPARE(dt.value(), QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
        // The messages are expected in the order of the two edits. The extra parentheses keep the
        // comma in the braces from splitting the macro's arguments.
        QCOMPARE(
            m_messages,
            (QStringList{QStringLiteral("Значение 2025.02.03 не принято: «Дата» допускает значения от "
                                        "2024.01.01 до 2024.12.31."),
                         QStringLiteral("Значение 2023.05.06 07:08:09 не принято: «Дата и время» допускает "
                                        "значения не меньше 2024.01.01 00:00:00.")}));
    }

    void dateAndDateTime()
    {
        // Built without limits, so whatever valid date is entered must be stored on Return.
        ParameterDate d(QStringLiteral("Дата"));
        ParameterDateTime dt(QStringLiteral("Дата и время"));
        EditField fd(&d, nullptr), fdt(&dt, nullptr);
        auto *de = qobject_cast<QDateEdit *>(fd.editor());
        auto *dte = qobject_cast<QDateTimeEdit *>(fdt.editor());
        QVERIFY(de && dte);
        QCOMPARE(de->displayFormat(), QStringLiteral("yyyy.MM.dd"));
        QCOMPARE(dte->displayFormat(), QStringLiteral("yyyy.MM.dd hh:mm:ss"));
        // 29 February exists in 2024, a leap year, so the date must come back exactly and not
        // slide to a neighbouring day.
        de->setDate(QDate(2024, 2, 29));
        QTest::keyClick(de, Qt::Key_Return);
        QCOMPARE(d.value(), QDate(2024, 2, 29));
        dte->setDateTime(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
        QTest::keyClick(dte, Qt::Key_Return);
        QCOMPARE(dt.value(), QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    }

    // The address field shows the address in use: a text that is not one yet
    // ("1.2.3", "155"), ended by Return or by leaving the field, is refused
    // with a message and the address in use comes back.
    void hostAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byFocus");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("valid") << "192.168.0.3" << false << "192.168.0.3" << false;
        // "25" is accepted, but a 6 would make 256, so that key is dropped. The point that follows
        // ends the octet at 25, which gives 25.1.1.1.
        QTest::newRow("octet above 255: the 6 is refused") << "256.1.1.1" << false << "25.1.1.1" << false;
        QTest::newRow("three octets") << "1.2.3" << false << "10.0.0.1" << true;
        QTest::newRow("three octets, focus left") << "10.0.0" << true << "10.0.0.1" << true;
        QTest::newRow("one number, focus left") << "155" << true << "10.0.0.1" << true;
        QTest::newRow("largest") << "255.255.255.255" << false << "255.255.255.255" << false;
        QTest::newRow("valid, focus left") << "127.0.0.1" << true << "127.0.0.1" << false;
    }
    void hostAddress()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byFocus);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        ParameterHostAddress p(QStringLiteral("IP"));
        p.setValue(QHostAddress(QStringLiteral("10.0.0.1")));
        // As in untouchedFieldKeepsItsValue, an active window and a second line are needed for the
        // rows that end the edit by moving the focus.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new EditField(&p, &window);
        auto *other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *line = qobject_cast<QLineEdit *>(field->editor());
        QVERIFY(line);
        line->setFocus();
        line->selectAll();
        typeText(line, typed);
        if (byFocus)
            other->setFocus();
        else
            QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(p.value().toString(), stored);
        QCOMPARE(line->text(), stored);
        // The expected message comes from the same static function the editors use, so this checks
        // that it appears once, with the typed text and the field's name, and leaves the wording
        // open.
        QCOMPARE(m_messages, refused ? QStringList{EditField::addressRefusedText(typed, QStringLiteral("IP"))}
                                     : QStringList());
    }

    void pathFileMode()
    {
        // The directory and what is in it are deleted when the object goes out of scope, also when
        // a check fails midway.
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("шаблон.xlsx"));
        QFile f(existing);
        // Opening for writing creates the empty file. The picker's check needs a path that exists,
        // not any content.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ParameterPath p(QStringLiteral("Файл"), ParameterPath::ModeFile, QStringLiteral("*.xlsx"));
        EditField field(&p, nullptr);
        auto *picker = qobject_cast<HPathPicker *>(field.editor());
        QVERIFY(picker);
        QCOMPARE(picker->mode(), uchar(0));
        QCOMPARE(picker->filter(), QStringLiteral("*.xlsx"));
        const QString missing = dir.filePath(QStringLiteral("нет.xlsx"));
        typeAndReturn(picker->lineEdit(), missing);
        QCOMPARE(p.path(), QString());
        // Unlike the number editors, the picker leaves the refused text standing, so a long path
        // can be corrected without typing it again; the parameter stays empty.
        QCOMPARE(picker->lineEdit()->text(), missing);
        typeAndReturn(picker->lineEdit(), existing);
        QCOMPARE(p.path(), existing);
        // Directory mode refuses a file.
        ParameterPath dirParam(QStringLiteral("Папка"));
        EditField dirField(&dirParam, nullptr);
        auto *dirPicker = qobject_cast<HPathPicker *>(dirField.editor());
        // The same path that file mode accepted just before is turned down here, so existing is
        // not enough: the kind of entry must fit the mode.
        typeAndReturn(dirPicker->lineEdit(), existing);
        QCOMPARE(dirParam.path(), QString());
        typeAndReturn(dirPicker->lineEdit(), dir.path());
        QCOMPARE(dirParam.path(), dir.path());
    }

    void labelModesAndSuffix()
    {
        ParameterDouble p(QStringLiteral("Диапазон"), 0, 1);
        // The last argument sets the label mode: 1 gives the field a label, 2 gives none, and
        // label() is then null.
        PrField left(&p, nullptr, 1), none(&p, nullptr, 2);
        QVERIFY(left.label());
        QVERIFY(!none.label());
        left.setLabelSuffix(QStringLiteral("мА"));
        QCOMPARE(left.label()->text(), QStringLiteral("Диапазон, мА"));
        left.setLabelSuffix(QStringLiteral("В"));
        // The new suffix replaces the old one. If it were added to the current text, this would
        // read "Диапазон, мА, В".
        QCOMPARE(left.label()->text(), QStringLiteral("Диапазон, В"));
    }

    void selectAllSelectsText()
    {
        ParameterDouble p(QStringLiteral("x"), 0, 100);
        p.setValue(42);
        PrField field(&p, nullptr, 2);
        field.selectAll();
        // A PrField wraps an EditField, so two steps lead to the spin box and lineOf finds the
        // line inside it. The whole text is selected, the decimal included.
        QCOMPARE(lineOf(field.editor()->editor())->selectedText(), QStringLiteral("42.0"));
    }
};

// Supplies main with a QApplication and runs the test object. The moc output is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestEditors)
#include "tst_editors.moc"

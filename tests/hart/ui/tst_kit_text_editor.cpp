// The on-screen text editor: its four keyboards laid out key by key, typing on each
// of them and through a physical keyboard, shift and caps lock, the hex-entry
// state, the refusals that keep the value, and a parameter deleted while shown.
#include "hart/data/HParameter.h"
#include "hart/ui/kit/FieldEditorText.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/UiStyle.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace NavuHart;

namespace {

// Stands in for the screen behind the editor. Qt passes a mouse press that a child ignores on to
// its parent, so a count above zero means that a press got through the panel.
class Host : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

// Clicks the centre of a key as a finger would, and first checks that the key exists and is shown.
// QVERIFY returns from the function it stands in, so a failure here is recorded but the calling
// test runs on; later checks in that test may then fail as a consequence.
void tap(HButton *key)
{
    QVERIFY(key);
    QVERIFY(key->isVisible());
    QTest::mouseClick(key, Qt::LeftButton);
}

// Types a text on a physical keyboard, letter by letter (any script).
void typeText(QWidget *target, const QString &text)
{
    // The key code is 0 and the character travels as the event's text, so letters without a Qt key
    // code can be typed too. The events go straight to the target, whichever widget has the focus.
    // One QChar goes out at a time, so a character made of a surrogate pair would arrive as two
    // halves.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

QString hintOf(HLineEdit *line)
{
    // An edit without a hint object and one whose hint is hidden both give an empty string, so
    // tests can compare with "" in either case. isVisibleTo(line) asks only whether the hint is
    // hidden inside the edit; the result stays the same when the editor itself has been closed.
    return line->hint() && line->hint()->isVisibleTo(line) ? line->hint()->text() : QString();
}

// Keys are looked up by their caption, so these strings must match the captions on the keys
// exactly.
const QString kBackspace = QString(QChar(0x21E4));
const QString kShift = QString(QChar(0x21E7));
const QString kCaps = QString(QChar(0x21EA));

} // namespace

// Each test builds its own editor on the stack as a child of the one shared host. The parameter is
// declared before the editor and so is destroyed after it; parameterDeletedWhileOpen is the
// exception and deletes it early on purpose.
class TstKitTextEditor : public QObject {
    Q_OBJECT
    Host m_host;

    // Brings the editor up on a parameter, and can be called again on the same editor for the next
    // edit. Afterwards the current value stands in the line fully selected, so the first character
    // typed replaces it; the tests below count on that.
    void open(FieldEditorText &editor, HParameter *p)
    {
        editor.setStartRect(400, 100, 699, 139);
        editor.setParameter(p);
        editor.show();
        editor.showAnimated();
    }

    // Taps the page's switch button, then each key of the text on that page.
    void typeOn(FieldEditorText &editor, int page, const QString &text)
    {
        tap(editor.pageSwitch()->button(uchar(page)));
        QVERIFY(editor.pages().at(page)->isVisible());
        for (const QChar c : text) {
            // The space key belongs to no page and is looked up with page -1. Each key is looked
            // up just before its tap, because the captions change with the case: after a shifted
            // letter the same key answers to another string.
            HButton *key = c == QLatin1Char(' ') ? editor.key(-1, QStringLiteral(" ")) : editor.key(page, c);
            QVERIFY2(key, qPrintable(QString(c)));
            tap(key);
        }
    }

private slots:
    void initTestCase()
    {
        // Metrics, palette and texts are set up once, before the first editor is constructed. The
        // host already exists by then, but it is a plain QWidget.
        UiMetrics::init();
        UiPalette::fill();
        GlobalTexts::create();
        // The rectangles expected in panelLayout follow from this size: the panel is 800 wide and
        // ends at 112 + 368 = 480.
        m_host.resize(800, 480);
        m_host.show();
        // Later checks ask for isVisible() and keyboard focus, which need a host window that is
        // really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&m_host));
    }

    void panelLayout()
    {
        FieldEditorText editor(&m_host);
        QCOMPARE(editor.geometry(), QRect(0, 112, 800, 368));
        QCOMPARE(editor.endRect(), QRect(0, 112, 800, 368));
        QVERIFY(!editor.isAnimated());
        // Both corners belong to a QRect made from two points, so the title is 795 wide and 20
        // high and ends right above the edit, which starts at 20.
        QCOMPARE(editor.titleRect(), QRect(QPoint(5, 0), QPoint(799, 19)));
        QCOMPARE(editor.lineEdit()->geometry(), QRect(0, 20, 800, 35));
        editor.show();
        // The parts fill the panel without a gap: title 20, edit 35, page 251 and bar 62 add up to
        // 368, so the page starts at 55 and the bar at 306. Changing one height moves the parts
        // below it.
        QCOMPARE(editor.pageSwitch()->geometry(), QRect(0, 306, 800, 62));
        QCOMPARE(editor.pages().size(), 4);
        for (QWidget *page : editor.pages())
            QCOMPARE(page->geometry(), QRect(0, 55, 800, 251));
        // A new editor: the Russian page in lower case, no HEX switch button.
        QVERIFY(editor.pages().at(FieldEditorText::PageRussian)->isVisible());
        QVERIFY(!editor.pages().at(FieldEditorText::PageSymbols)->isVisible());
        QVERIFY(!editor.pageSwitch()->button(FieldEditorText::PageHex)->isVisible());
        QCOMPARE(editor.pageSwitch()->selectedId(), 1);
        QVERIFY(editor.key(FieldEditorText::PageRussian, QStringLiteral("й")));
        QVERIFY(!editor.isUpperCase());
        // The bar: three page buttons and two cursor keys 100 wide, the space key the rest.
        QCOMPARE(editor.pageSwitch()->button(0)->width(), 100);
        HButton *space = editor.key(-1, QStringLiteral(" "));
        // Five keys of 100 leave at most 300 of the 800 pixels; the lower bound of 250 leaves room
        // for margins and spacing.
        QVERIFY(space->width() > 250);
        QCOMPARE(editor.key(-1, QString(QChar(0x25C0)))->width(), 100);
        QCOMPARE(editor.pageSwitch()->button(0)->text(), QStringLiteral("Символы"));
        QCOMPARE(editor.pageSwitch()->button(1)->text(), QStringLiteral("Рус"));
        QCOMPARE(editor.pageSwitch()->button(2)->text(), QStringLiteral("Англ"));
        QCOMPARE(editor.pageSwitch()->button(3)->text(), QStringLiteral("HEX"));
    }

    // Each string is one grid row and each character one key, in order from the left. "letters"
    // marks the pages whose rows are staggered and which have shift and caps lock. The backspace
    // numbers are grid columns: on the symbols page eight keys of two columns end at 16, and a
    // span of 8 fills up to 24, the width of the twelve keys in the next row.
    void keyboardLayouts_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("letters");
        QTest::addColumn<int>("backspaceColumn");
        QTest::addColumn<int>("backspaceSpan");
        QTest::newRow("symbols") << 0
                                 << QStringList{QString::fromUtf8("×-+±.=≈˚"),
                                                QString::fromUtf8(",|&!?%^№$#@∂"),
                                                QString::fromUtf8("∑∫²³√()[]\\/<"),
                                                QString::fromUtf8(">∧∨¬∀∃:;«»'\"")}
                                 << false << 16 << 8;
        QTest::newRow("russian") << 1
                                 << QStringList{"1234567890", QString::fromUtf8("йцукенгшщзхъ"),
                                                QString::fromUtf8("фывапролджэ"),
                                                QString::fromUtf8("ячсмитьбю.,")}
                                 << true << 20 << 5;
        QTest::newRow("latin") << 2 << QStringList{"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm.,"}
                               << true << 20 << 2;
        QTest::newRow("hex") << 3 << QStringList{"12345", "67890", "ABCDEF"} << false << 10 << 2;
    }

    void keyboardLayouts()
    {
        QFETCH(int, page);
        QFETCH(QStringList, rows);
        QFETCH(bool, letters);
        QFETCH(int, backspaceColumn);
        QFETCH(int, backspaceSpan);
        FieldEditorText editor(&m_host);
        // The pages must keep a QGridLayout, since the cast does not check the type and all the
        // positions below are read from it.
        auto *grid = static_cast<QGridLayout *>(editor.pages().at(page)->layout());
        QCOMPARE(grid->rowCount(), rows.size());
        int keys = 0;
        for (int i = 0; i < grid->count(); ++i) {
            // A spacer or another kind of widget in the grid fails here, so the pages may hold
            // nothing but keys.
            auto *key = qobject_cast<HButton *>(grid->itemAt(i)->widget());
            QVERIFY(key);
            int r, c, rs, cs;
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            QCOMPARE(rs, 1);
            // Backspace, shift and caps lock have ids of their own and other spans; their places
            // are checked after the loop.
            if (key->id() != FieldEditorText::KeyCharacter)
                continue;
            ++keys;
            QCOMPARE(cs, 2);
            // A character key is two columns wide, and on letter pages row r starts r columns
            // further right. The Russian "ц" in row 1 stands at column 3: (3 - 1) / 2 = 1, the
            // second character of its row. The division would hide a shift by half a key, hence
            // the remainder check that follows.
            const int index = (c - (letters ? r : 0)) / 2;
            QVERIFY((c - (letters ? r : 0)) % 2 == 0);
            QCOMPARE(key->text(), QString(rows.at(r).at(index)));
            // A key that took the focus on a tap would pull it out of the line edit and break
            // typing on a physical keyboard in between.
            QCOMPARE(key->focusPolicy(), Qt::NoFocus);
        }
        // The loop checks only keys that are there; the total finds one that is missing. The hex
        // page must give 5 + 5 + 6 = 16.
        QCOMPARE(keys, rows.join(QString()).size());
        // Packs a grid position into a rectangle: x is the column, y the row, width and height the
        // column and row spans.
        const auto position = [grid](HButton *key) {
            int r, c, rs, cs;
            grid->getItemPosition(grid->indexOf(key), &r, &c, &rs, &cs);
            return QRect(c, r, cs, rs);
        };
        QCOMPARE(position(editor.key(page, kBackspace)), QRect(backspaceColumn, 0, backspaceSpan, 1));
        if (letters) {
            QCOMPARE(position(editor.key(page, kCaps)), QRect(0, 2, 2, 1));
            QCOMPARE(position(editor.key(page, kShift)), QRect(0, 3, 3, 1));
            QVERIFY(editor.key(page, kShift)->isCheckable() && editor.key(page, kShift)->isToggle());
        } else {
            QVERIFY(!editor.key(page, kCaps));
            QVERIFY(!editor.key(page, kShift));
        }
        // Every key of the shown page lies inside it, big enough for a finger.
        editor.show();
        // Without a hex parameter the HEX button is hidden and cannot be tapped, so for page 3 the
        // Russian button is used instead and the size check is left out.
        tap(editor.pageSwitch()->button(uchar(page == 3 ? 1 : page)));
        if (page != 3) {
            for (HButton *key : editor.pages().at(page)->findChildren<HButton *>()) {
                QVERIFY(editor.pages().at(page)->rect().contains(key->geometry()));
                // Four rows share a page height of 251, about 62 each before spacing, so 55 leaves
                // little room for larger gaps.
                QVERIFY2(key->width() >= 25 && key->height() >= 55, qPrintable(key->text()));
            }
        }
    }

    void typedOnEachKeyboard()
    {
        // The second argument is the longest text the parameter accepts; 40 keeps the length
        // refusal out of this test.
        ParameterString p(QStringLiteral("Сообщение"), 40, HParameter::OwnName);
        p.setValue(QStringLiteral("старый"));
        FieldEditorText editor(&m_host);
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(editor, &p);
        // The old value is selected as a whole, which is why it is missing from the text compared
        // below.
        QCOMPARE(editor.lineEdit()->selectedText(), QStringLiteral("старый"));
        QVERIFY(editor.lineEdit()->hasFocus());
        typeOn(editor, FieldEditorText::PageRussian, QString::fromUtf8("щит 5"));
        // Changing the page must neither clear the line nor move the cursor: the three pieces have
        // to end up joined in the order typed.
        typeOn(editor, FieldEditorText::PageLatin, QStringLiteral(" ab,"));
        typeOn(editor, FieldEditorText::PageSymbols, QString::fromUtf8("±№«\\\""));
        QCOMPARE(editor.lineEdit()->text(), QString::fromUtf8("щит 5 ab,±№«\\\""));
        QVERIFY(editor.lineEdit()->hasFocus());
        QTest::keyClick(editor.lineEdit(), Qt::Key_Return);
        QCOMPARE(p.value(), QString::fromUtf8("щит 5 ab,±№«\\\""));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(back.count(), 1);
        // Typed on a physical keyboard; the apply key of the panel applies too.
        open(editor, &p);
        typeText(editor.lineEdit(), QString::fromUtf8("Линия 2"));
        // click() triggers the key directly, without the visibility check and the mouse event of
        // tap().
        editor.key(-1, QStringLiteral("Применить"))->click();
        QCOMPARE(p.value(), QString::fromUtf8("Линия 2"));
        QCOMPARE(changed.count(), 2);
        // The same text again ends the edit without a change.
        open(editor, &p);
        // Enter goes to the panel here, not to the line edit, so both must handle it. signalBack
        // comes once for each finished edit, three by now, while signalChanged stays at two
        // because the value is the same.
        QTest::keyClick(&editor, Qt::Key_Enter);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(back.count(), 3);
    }

    void escapeKeepsTheValue()
    {
        ParameterString p(QStringLiteral("Сообщение"), 40, HParameter::OwnName);
        p.setValue(QStringLiteral("старый"));
        FieldEditorText editor(&m_host);
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(editor, &p);
        // The line now differs from the stored value, so Escape has a real edit to throw away.
        typeOn(editor, FieldEditorText::PageRussian, QString::fromUtf8("новый"));
        QTest::keyClick(editor.lineEdit(), Qt::Key_Escape);
        QCOMPARE(back.count(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(p.value(), QStringLiteral("старый"));
    }

    void shiftAndCapsLock()
    {
        ParameterString p(QStringLiteral("Сообщение"), 40, HParameter::OwnName);
        FieldEditorText editor(&m_host);
        open(editor, &p);
        const int ru = FieldEditorText::PageRussian;
        // Looking a key up as "Й" or "й" also tests the captions, since only the case now shown is
        // found.
        tap(editor.key(ru, kShift));
        QVERIFY(editor.isShift() && editor.isUpperCase());
        QVERIFY(editor.key(ru, QStringLiteral("Й")));
        tap(editor.key(ru, QStringLiteral("Й")));
        QCOMPARE(editor.lineEdit()->text(), QStringLiteral("Й"));
        // One letter ends shift: the captions fall back to lower case.
        QVERIFY(!editor.isShift() && !editor.isUpperCase());
        QVERIFY(!editor.key(ru, kShift)->isChecked());
        // The lower-case lookup succeeds only if the captions really changed back, not just the
        // flag.
        tap(editor.key(ru, QStringLiteral("ц")));
        // Caps lock lasts.
        tap(editor.key(ru, kCaps));
        QVERIFY(editor.isCapsLock());
        tap(editor.key(ru, QStringLiteral("У")));
        tap(editor.key(ru, QStringLiteral("К")));
        QVERIFY(editor.isCapsLock());
        QCOMPARE(editor.lineEdit()->text(), QStringLiteral("ЙцУК"));
        // Shift then takes over from caps lock, for one letter.
        tap(editor.key(ru, kShift));
        QVERIFY(editor.isShift());
        QVERIFY(!editor.isCapsLock());
        QVERIFY(!editor.key(ru, kCaps)->isChecked());
        QVERIFY(editor.key(ru, kShift)->isChecked());
        // Shift replaced caps lock instead of suspending it, so after this letter the case is
        // lower and does not return to caps lock.
        tap(editor.key(ru, QStringLiteral("Е")));
        QVERIFY(!editor.isShift() && !editor.isCapsLock() && !editor.isUpperCase());
        // The Latin page follows the same case.
        tap(editor.pageSwitch()->button(FieldEditorText::PageLatin));
        tap(editor.key(FieldEditorText::PageLatin, kShift));
        tap(editor.key(FieldEditorText::PageLatin, QStringLiteral("Q")));
        tap(editor.key(FieldEditorText::PageLatin, QStringLiteral("w")));
        QCOMPARE(editor.lineEdit()->text(), QStringLiteral("ЙцУКЕQw"));
    }

    void cursorKeysAndBackspace_data()
    {
        QTest::addColumn<int>("page");
        // The hex page is left out, as its switch button is hidden for an ordinary text.
        for (int page = 0; page < 3; ++page)
            QTest::newRow(qPrintable(QStringLiteral("page %1").arg(page))) << page;
    }

    void cursorKeysAndBackspace()
    {
        QFETCH(int, page);
        ParameterString p(QStringLiteral("Сообщение"), 40, HParameter::OwnName);
        p.setValue(QStringLiteral("abcd"));
        FieldEditorText editor(&m_host);
        open(editor, &p);
        tap(editor.pageSwitch()->button(uchar(page)));
        HLineEdit *line = editor.lineEdit();
        tap(editor.key(-1, QString(QChar(0x25B6)))); // ends the selection at the end
        QCOMPARE(line->cursorPosition(), 4);
        tap(editor.key(-1, QString(QChar(0x25C0))));
        tap(editor.key(-1, QString(QChar(0x25C0))));
        QCOMPARE(line->cursorPosition(), 2);
        QVERIFY(!line->hasSelectedText());
        // With the cursor at 2 in "abcd", backspace removes the "b" before it and leaves the
        // cursor at 1.
        tap(editor.key(page, kBackspace));
        QCOMPARE(line->text(), QStringLiteral("acd"));
        QCOMPARE(line->cursorPosition(), 1);
        tap(editor.key(-1, QString(QChar(0x25B6))));
        QCOMPARE(line->cursorPosition(), 2);
    }

    void hexEntry()
    {
        ParameterString hex(QStringLiteral("Команда"), 20, HParameter::OwnName);
        // The flag on the parameter, not a button, decides that open() enters the hex state.
        hex.setHexInput(true);
        hex.setValue(QStringLiteral("00"));
        ParameterString plain(QStringLiteral("Сообщение"), 20, HParameter::OwnName);
        FieldEditorText editor(&m_host);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(editor, &hex);
        QVERIFY(editor.isHexMode());
        for (int id = 0; id < 4; ++id)
            QVERIFY(!editor.pageSwitch()->button(uchar(id))->isVisible());
        QVERIFY(editor.pages().at(FieldEditorText::PageHex)->isVisible());
        QVERIFY(!editor.pages().at(FieldEditorText::PageRussian)->isVisible());
        // Caps lock is on from the start, so the captions "A" and "F" are found without a tap on
        // shift.
        QVERIFY(editor.isCapsLock() && editor.isUpperCase());
        for (const char *caption : {"0", "1", "A", "F"})
            tap(editor.key(FieldEditorText::PageHex, QLatin1String(caption)));
        QCOMPARE(editor.lineEdit()->text(), QStringLiteral("01AF"));
        QTest::keyClick(editor.lineEdit(), Qt::Key_Return);
        // The parameter keeps the digits as text, in the form they were typed.
        QCOMPARE(hex.value(), QStringLiteral("01AF"));
        QCOMPARE(back.count(), 1);
        // A normal text afterwards: page buttons back, Russian page, shift for one letter.
        open(editor, &plain);
        // The same editor is used again on purpose: nothing of the hex state, neither page, hidden
        // buttons nor caps lock, may remain for the next parameter.
        QVERIFY(!editor.isHexMode());
        for (int id = 0; id < 3; ++id)
            QVERIFY(editor.pageSwitch()->button(uchar(id))->isVisible());
        QVERIFY(!editor.pageSwitch()->button(3)->isVisible());
        QVERIFY(editor.pages().at(FieldEditorText::PageRussian)->isVisible());
        QVERIFY(!editor.pages().at(FieldEditorText::PageHex)->isVisible());
        QVERIFY(editor.isShift() && !editor.isCapsLock());
        tap(editor.key(FieldEditorText::PageRussian, QStringLiteral("Я")));
        // The lookup of the small letter passes only if the first letter has ended shift.
        tap(editor.key(FieldEditorText::PageRussian, QStringLiteral("ч")));
        QCOMPARE(editor.lineEdit()->text(), QStringLiteral("Яч"));
    }

    void refusals_data()
    {
        QTest::addColumn<int>("kind"); // 0 plain, 1 hex entry, 2 packed ASCII
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        // "Линия 12" has exactly 8 characters but more bytes in UTF-8, so this row also shows that
        // the limit counts characters.
        QTest::newRow("plain fits") << 0 << QString::fromUtf8("Линия 12") << "";
        QTest::newRow("plain at the limit") << 0 << "12345678"
                                            << "";
        QTest::newRow("plain too long") << 0 << "123456789" << QString::fromUtf8("длина больше 8!");
        // In hex entry the limits count digits and not spaces: "ab 12" is five characters long but
        // has four digits, the least accepted here. Small letters are accepted as well.
        QTest::newRow("hex fits") << 1 << "ab 12"
                                  << "";
        QTest::newRow("hex upper case") << 1 << "0A0B"
                                        << "";
        QTest::newRow("hex too short") << 1 << "abc" << QString::fromUtf8("длина меньше 4!");
        // Four characters satisfy the length, so the only objection left is the letter G.
        QTest::newRow("hex no hex digit") << 1 << "12G4" << QString::fromUtf8("недопустимый символ G!");
        QTest::newRow("hex too long") << 1 << "0123456789" << QString::fromUtf8("длина больше 8!");
        QTest::newRow("packed tag") << 2 << "PT-101 A"
                                    << "";
        QTest::newRow("packed lower case") << 2 << "PT-101a" << QString::fromUtf8("недопустимый символ a!");
        // Of several characters that cannot be packed, the hint names the first.
        QTest::newRow("packed cyrillic")
            << 2 << QString::fromUtf8("ДАТЧИК") << QString::fromUtf8("недопустимый символ Д!");
        QTest::newRow("packed too long") << 2 << "PT-101 AB" << QString::fromUtf8("длина больше 8!");
    }

    void refusals()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        ParameterString p(QStringLiteral("Тег"), 8, HParameter::OwnName);
        p.setHexInput(kind == 1);
        p.setPackedAscii(kind == 2);
        // None of the texts in the table equals this value, so an applied edit always counts as a
        // change and a refused one can be told by the old value.
        p.setValue(QStringLiteral("0000"));
        FieldEditorText editor(&m_host);
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(editor, &p);
        // The whole value is selected after open(), so one backspace empties the line.
        QTest::keyClick(editor.lineEdit(), Qt::Key_Backspace);
        typeText(editor.lineEdit(), text);
        QCOMPARE(editor.lineEdit()->text(), text); // typing is never cut short
        // The hint has to appear while typing, before Return is pressed.
        QCOMPARE(hintOf(editor.lineEdit()), hint);
        QTest::keyClick(editor.lineEdit(), Qt::Key_Return);
        if (hint.isEmpty()) {
            // The text is stored as typed; "ab 12" keeps its space and its small letters.
            QCOMPARE(p.value(), text);
            QCOMPARE(changed.count(), 1);
            QCOMPARE(back.count(), 1);
        } else {
            // A refused Return leaves the editor open with the hint still showing: neither signal
            // is sent and the parameter keeps its value.
            QCOMPARE(hintOf(editor.lineEdit()), hint);
            QCOMPARE(p.value(), QStringLiteral("0000"));
            QCOMPARE(changed.count(), 0);
            QCOMPARE(back.count(), 0);
        }
    }

    void pressesOnThePanelStayThere()
    {
        ParameterString p(QStringLiteral("Сообщение"), 20, HParameter::OwnName);
        FieldEditorText editor(&m_host);
        open(editor, &p);
        // The host is shared, so presses counted in earlier tests are cleared first.
        m_host.presses = 0;
        QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(400, 10));
        // The first click hits the title strip, which covers y 0 to 19. This one is sent to the
        // page widget itself rather than to one of its keys, so both the panel and its pages must
        // keep presses to themselves.
        QTest::mouseClick(editor.pages().at(FieldEditorText::PageRussian), Qt::LeftButton, {}, QPoint(0, 0));
        QCOMPARE(m_host.presses, 0);
    }

    void parameterDeletedWhileOpen()
    {
        auto p = std::make_unique<ParameterString>(QStringLiteral("Сообщение"), 20, HParameter::OwnName);
        FieldEditorText editor(&m_host);
        open(editor, p.get());
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        p.reset();
        editor.repaint(); // the caption is no longer drawn from the freed parameter
        // The keys go on working without a parameter, and there are no limits left to raise a
        // hint.
        typeOn(editor, FieldEditorText::PageLatin, QStringLiteral("ab"));
        QCOMPARE(hintOf(editor.lineEdit()), QString());
        QTest::keyClick(editor.lineEdit(), Qt::Key_Return);
        // With nothing to write to, Return still closes the edit: signalBack comes, signalChanged
        // does not.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(back.count(), 1);
    }
};

QTEST_MAIN(TstKitTextEditor)
#include "tst_kit_text_editor.moc"

// The on-screen list and keypad editors: typed and tapped input applied to the
// parameter, refusals with their messages that keep the value and the editor open,
// Escape that stores nothing, layouts that follow the row, and parameters deleted
// while an editor shows them.
#include "framework/Timing.h"
#include "hart/data/HParameter.h"
#include "hart/ui/kit/FieldEditor.h"
#include "hart/ui/kit/FieldEditorDateTime.h"
#include "hart/ui/kit/FieldEditorNumber.h"
#include "hart/ui/kit/FieldEditorText.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/SelectorDateTime.h"
#include "hart/ui/kit/UiStyle.h"

#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace NavuHart;

namespace {

// The main window stand-in: counts the presses that reach it.
class Host : public QWidget {
public:
    // The one host serves the whole test run, so a test that checks this sets it to zero first and
    // looks only at its own clicks.
    int presses = 0;

protected:
    // Editors are children of this widget, and Qt hands a mouse press that a child ignores to its
    // parent. A count here therefore means that the editor let the press through.
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // Accepting ends the press at this widget.
        event->accept();
    }
};

// Codes start at 10 so that a code can't be mistaken for a row number: row 0 has code 10, row 3
// has code 13. Codes are uchar, so a list of more than 246 items would wrap round and repeat codes
// from 0.
QList<EnumItem> makeItems(int n)
{
    QList<EnumItem> items;
    for (int i = 0; i < n; ++i)
        items.append(EnumItem(QStringLiteral("Пункт %1").arg(i), uchar(10 + i)));
    return items;
}

// A key still flashing from its last press ignores presses unless it interrupts
// its flash; a finger would wait for it.
void tap(HButton *key)
{
    // In a helper these macros return from the helper only. The failure is recorded, but the
    // calling test goes on to its next line.
    QVERIFY(key);
    QTRY_VERIFY(!key->isAnimating());
    QTest::mouseClick(key, Qt::LeftButton);
}

// The hint line's text while it is shown, else an empty text.
QString hintOf(HLineEdit *line)
{
    // isVisibleTo() asks whether the hint would show if the line itself were shown, so the answer
    // doesn't depend on whether the editor or the host is visible at that moment.
    return line->hint() && line->hint()->isVisibleTo(line) ? line->hint()->text() : QString();
}

} // namespace

// QtTest runs the private slots one by one; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. The tests share m_host and otherwise build their
// own parameters and editors. Each parameter is declared before its editor, so it is destroyed
// after it, except where a test deletes it early on purpose.
class TstKitFieldEditors : public QObject {
    Q_OBJECT
    Host m_host;

    // Opens an editor as the overlay does: start rectangle, parameter, shown.
    void open(FieldEditor *editor, HParameter *p, const QRect &row)
    {
        // The four numbers are edges, not a size. QRect's right() and bottom() are inclusive:
        // QRect(100, 100, 300, 40) is passed as 100, 100, 399, 139.
        editor->setStartRect(row.left(), row.top(), row.right(), row.bottom());
        editor->setParameter(p);
        editor->show();
        editor->raise();
        editor->showAnimated();
    }

private slots:
    // QtTest calls this once before the other slots. The metrics, palette and texts are set up
    // here because the tests and the widgets reach them through instance().
    void initTestCase()
    {
        Timing::setScale(0.01); // key flashes and the list's growth
        UiMetrics::init();
        UiPalette::fill();
        GlobalTexts::create();
        // The expected positions in the tests follow from this size, such as the 430 limit for
        // lists and the keypad at x 503. A change here means working those numbers out again.
        m_host.resize(800, 480);
        m_host.show();
        // A child widget counts as visible only while its ancestors are shown, so the visibility
        // checks on editors depend on this window.
        QVERIFY(QTest::qWaitForWindowExposed(&m_host));
    }

    // The place column names the rule that the top edge must follow; the test turns it into a
    // number, because the list height depends on the font metrics.
    void enumListPlace_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("rowTop");
        QTest::addColumn<QString>("place");
        QTest::newRow("short list at the row") << 3 << 100 << "row";
        QTest::newRow("row near the bottom") << 3 << 420 << "bottom";
        QTest::newRow("long list centred") << 40 << 100 << "centre";
    }

    // Checks where a list editor ends up for a given number of items and row position. With a row
    // height of 27, three items give a height of 3 * 27 + 5 = 86: a row at 100 keeps its top at
    // 100, while a row at 420 moves the top up to 430 - 86 = 344.
    void enumListPlace()
    {
        QFETCH(int, items);
        QFETCH(int, rowTop);
        QFETCH(QString, place);
        const QList<EnumItem> list = makeItems(items);
        ParameterEnum p(QStringLiteral("Режим"), &list, HParameter::OwnName);
        FieldEditorEnum editor(&m_host);
        // Worked out from the same metrics as the editor uses, so the test holds for whatever font
        // height the machine gives.
        const int rh = UiMetrics::instance()->lineHeight + 7;
        QCOMPARE(editor.rowHeight(), rh);
        // Built from two corner points, both inside the rectangle, so the width is 699 - 400 + 1 =
        // 300 and the height 41.
        const QRect row(QPoint(400, rowTop), QPoint(699, rowTop + 40));
        open(&editor, &p, row);
        // The editor starts exactly over the row.
        QCOMPARE(editor.startRect(), row);
        // The cap of 430 applies to the rows alone and the 5 is added afterwards, so the tallest
        // list is 435. Forty items reach the cap once a row is 11 or more high, and the list then
        // starts at (480 - 435) / 2 = 22.
        const int h = qMin(items * rh, 480 - 50) + 5;
        const QRect end = editor.endRect();
        QCOMPARE(end.left(), 400);
        // The editor is two pixels wider and higher than its list: a one-pixel border on each
        // side, which is why the list sits at (1, 1).
        QCOMPARE(end.width(), 300 + 2);
        QCOMPARE(end.height(), h + 2);
        // The bottom case measures with h, without the two border pixels, so the editor's own
        // frame reaches down to 432.
        if (place == QLatin1String("row"))
            QCOMPARE(end.top(), rowTop);
        else if (place == QLatin1String("bottom"))
            QCOMPARE(end.top() + h, 430);
        else
            QCOMPARE(end.top(), (480 - h) / 2);
        QCOMPARE(editor.list()->geometry(), QRect(1, 1, 300, h));
        // The geometry grows from the start rectangle to the end rectangle over time, so it has to
        // be waited for, unlike endRect(), which is known at once.
        QTRY_COMPARE(editor.geometry(), end);
    }

    // Tapping an item both chooses it and ends the edit. signalBack comes with each tap,
    // signalChanged only when the stored code becomes another one.
    void enumTapAppliesOnce()
    {
        const QList<EnumItem> list = makeItems(4);
        ParameterEnum p(QStringLiteral("Режим"), &list, HParameter::OwnName);
        p.setValue(11);
        FieldEditorEnum editor(&m_host);
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(&editor, &p, QRect(100, 100, 300, 40));
        // The clicks below aim at item rectangles in the view, so the list must have its final
        // size before they are read.
        QTRY_COMPARE(editor.geometry(), editor.endRect());
        // Code 11 belongs to row 1, since the codes start at 10.
        QCOMPARE(editor.list()->currentIndex().row(), 1);
        HListView *view = editor.list();
        // The chosen item again: the edit ends, nothing changes.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->currentIndex()).center());
        QCOMPARE(back.count(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(p.value(), uchar(11));
        // Row 3 is the fourth item, code 13. The editor was not hidden by the first tap, so the
        // same view takes this one and the back count goes on to 2.
        const QModelIndex third = editor.model()->index(3, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(third).center());
        QCOMPARE(p.value(), uchar(13));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(back.count(), 2);
    }

    // Moving through the list stores nothing until Return. Down goes from row 0 to row 1, Escape
    // ends the edit with code 10 kept, and since the list still stands on row 1, the Return that
    // follows stores code 11.
    void enumKeys()
    {
        const QList<EnumItem> list = makeItems(4);
        ParameterEnum p(QStringLiteral("Режим"), &list, HParameter::OwnName);
        p.setValue(10);
        FieldEditorEnum editor(&m_host);
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(&editor, &p, QRect(100, 100, 300, 40));
        QTest::keyClick(editor.list(), Qt::Key_Down);
        QTest::keyClick(editor.list(), Qt::Key_Escape);
        QCOMPARE(back.count(), 1);
        QCOMPARE(p.value(), uchar(10));
        QTest::keyClick(editor.list(), Qt::Key_Return);
        QCOMPARE(p.value(), uchar(11));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(back.count(), 2);
    }

    // A stored code that has no item, here 200 against the codes 10 to 12, must survive an edit in
    // which nothing was chosen.
    void enumCodeOutsideTheList()
    {
        const QList<EnumItem> list = makeItems(3);
        ParameterEnum p(QStringLiteral("Режим"), &list, HParameter::OwnName);
        p.setValue(200);
        FieldEditorEnum editor(&m_host);
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(&editor, &p, QRect(100, 100, 300, 40));
        QVERIFY(!editor.list()->currentIndex().isValid());
        // With no current item there is nothing to store, yet the edit still ends, so back is sent
        // without changed.
        editor.apply();
        QCOMPARE(p.value(), uchar(200));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(back.count(), 1);
        // Another kind of parameter leaves the editor as it was.
        ParameterInt other(QStringLiteral("n"), 0, 9, HParameter::OwnName);
        // The rectangle and the row count are compared from before and after, to show that the
        // refused parameter neither empties the list nor moves the editor.
        const QRect before = editor.endRect();
        editor.setParameter(&other);
        QCOMPARE(editor.endRect(), before);
        QCOMPARE(editor.model()->rowCount(), 3);
    }

    // Exercises the list model alone, without a view. Its current code is kept apart from the
    // rows, so it can hold a code that no row has, and -1 when there is no current row.
    void enumModel()
    {
        // Code 7 appears twice on purpose: a search by code gives the first match, row 1, while a
        // search by text can still tell row 2 apart.
        QList<EnumItem> list{{QStringLiteral("А"), 5}, {QStringLiteral("Б"), 7}, {QStringLiteral("В"), 7}};
        FieldEditorEnumModel model(nullptr, &list);
        model.setRowHeight(27);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 1);
        QCOMPARE(model.rowOfCode(7), 1);
        QCOMPARE(model.rowOfCode(6), -1);
        QCOMPARE(model.rowOfText(QStringLiteral("В")), 2);
        QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("В"));
        // Only the height of the hint is set; the width of 0 leaves the model with no demand on
        // how wide the list is.
        QCOMPARE(model.data(model.index(0, 0), Qt::SizeHintRole).toSize(), QSize(0, 27));
        // This role carries the item's code beside the text that is displayed.
        QCOMPARE(model.data(model.index(0, 0), Qt::UserRole + 1).toInt(), 5);
        QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal).isValid());
        // Despite its name, setCurrentIndex is a signal of the model: it carries the index that a
        // view should move to.
        QSignalSpy current(&model, &FieldEditorEnumModel::setCurrentIndex);
        model.setCurrentCode(7);
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.at(0).at(0).value<QModelIndex>().row(), 1);
        // An unknown code is remembered but has no row to point at, so no signal is sent and the
        // count stays at 1.
        model.setCurrentCode(9);
        QCOMPARE(current.count(), 1);
        QCOMPARE(model.currentCode(), 9);
        // The opposite direction, from the view to the model: the new row's code becomes the
        // current one, 5 for row 0, and an invalid index gives -1.
        model.onCurrentRowChanged(model.index(0, 0), QModelIndex());
        QCOMPARE(model.currentCode(), 5);
        model.onCurrentRowChanged(QModelIndex(), QModelIndex());
        QCOMPARE(model.currentCode(), -1);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // A null list is allowed and means an empty model; attached views learn of it through the
        // reset.
        model.setItems(nullptr);
        QCOMPARE(reset.count(), 1);
        QVERIFY(model.isEmpty());
    }

    // An editor is used again after hiding, so its growth must be able to start afresh from the
    // row instead of from the full size left by the last time.
    void animationRegrowsAfterHide()
    {
        const QList<EnumItem> list = makeItems(3);
        ParameterEnum p(QStringLiteral("Режим"), &list, HParameter::OwnName);
        FieldEditorEnum editor(&m_host);
        open(&editor, &p, QRect(100, 100, 300, 40));
        QVERIFY(editor.animation());
        QTRY_COMPARE(editor.animation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(editor.geometry(), editor.endRect());
        editor.hide();
        // The same rectangle as in open(), given as inclusive edges. On a hidden editor it takes
        // effect at once, which the next line checks before anything is shown.
        editor.setStartRect(100, 100, 399, 139);
        QCOMPARE(editor.geometry(), QRect(100, 100, 300, 40));
        editor.show();
        editor.showAnimated();
        // Nothing between showAnimated() and this check runs the event loop, so even the very
        // short scaled growth can't have finished yet.
        QCOMPARE(editor.animation()->state(), QAbstractAnimation::Running);
        editor.hide(); // hiding stops a running growth
        QCOMPARE(editor.animation()->state(), QAbstractAnimation::Stopped);
    }

    // Here typed is what the keys send and shown is what the line holds afterwards. An empty hint
    // means the number is accepted and must equal stored. NaN as min or max means an open limit,
    // and NaN as stored marks a refused row, where the column isn't read.
    void numberTyped_data()
    {
        QTest::addColumn<bool>("real");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<double>("stored");
        const double nan = std::nan("");
        QTest::newRow("point becomes comma") << true << -100.0 << 100.0 << "12.5"
                                             << "12,5"
                                             << "" << 12.5;
        QTest::newRow("comma kept") << true << -100.0 << 100.0 << "-3,25"
                                    << "-3,25"
                                    << "" << -3.25;
        // In an integer field separators are dropped and the digits kept, so "1.000" becomes one
        // thousand, not one.
        QTest::newRow("integer drops points") << false << -10.0 << 5000.0 << "1.000"
                                              << "1000"
                                              << "" << 1000.0;
        QTest::newRow("integer drops commas") << false << -10.0 << 5000.0 << "12,"
                                              << "12"
                                              << "" << 12.0;
        // A minus typed at the end goes to the front as the sign of the number. A second minus
        // cancels the first, which is how "--5" becomes 5 in the next row.
        QTest::newRow("trailing minus moves") << true << -100.0 << 100.0 << "5-"
                                              << "-5"
                                              << "" << -5.0;
        QTest::newRow("two minus signs go") << false << -100.0 << 100.0 << "--5"
                                            << "5"
                                            << "" << 5.0;
        // A minus right after E belongs to the exponent and stays where it was typed.
        QTest::newRow("exponent keeps minus") << true << -1.0 << 1.0 << "1E-3"
                                              << "1E-3"
                                              << "" << 0.001;
        QTest::newRow("empty") << true << -1.0 << 1.0 << ""
                               << ""
                               << "поле ввода пусто" << nan;
        QTest::newRow("below real minimum") << true << 0.5 << 10.0 << "0,25"
                                            << "0,25"
                                            << "число меньше 0,5!" << nan;
        // 2E6 is two million against a limit of one million. The message writes the limit in short
        // form, as 1e+06, and any decimal point in a limit as a comma.
        QTest::newRow("above real maximum") << true << 0.0 << 1e6 << "2E6"
                                            << "2E6"
                                            << "число больше 1e+06!" << nan;
        QTest::newRow("below integer minimum") << false << -5.0 << 10.0 << "-6"
                                               << "-6"
                                               << "число меньше -5!" << nan;
        QTest::newRow("above integer maximum") << false << 0.0 << 100.0 << "101"
                                               << "101"
                                               << "число больше 100!" << nan;
        QTest::newRow("no number") << true << 0.0 << 100.0 << "1x"
                                   << "1x"
                                   << "некорректный ввод!" << nan;
        QTest::newRow("integer no number") << false << 0.0 << 100.0 << "7q"
                                           << "7q"
                                           << "некорректный ввод!" << nan;
        QTest::newRow("open limits") << true << nan << nan << "-1E300"
                                     << "-1E300"
                                     << "" << -1e300;
        // An open limit still refuses infinity. The message then names the largest finite double,
        // rounded to six digits.
        QTest::newRow("infinity past an open limit") << true << nan << nan << "inf"
                                                     << "inf"
                                                     << "число больше 1,79769e+308!" << nan;
        // The exponent is too large for a double, so the text fails to convert and gets the same
        // message as text that is no number, rather than a message about limits.
        QTest::newRow("overflow past an open limit") << true << nan << nan << "-1E999"
                                                     << "-1E999"
                                                     << "некорректный ввод!" << nan;
    }

    // Types each text into a real or integer editor and presses Return. Accepted input must store
    // the number and send changed and back once each; refused input must show its message, keep
    // the value and send neither.
    void numberTyped()
    {
        QFETCH(bool, real);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, hint);
        QFETCH(double, stored);
        std::unique_ptr<HParameter> p;
        if (real) {
            auto *d = new ParameterDouble(QStringLiteral("Давление"), min, max, HParameter::OwnName);
            // The starting value is the minimum, or 0 when the limits are open. Each accepted row
            // stores a different number, so exactly one changed signal can be expected.
            d->setValue(std::isnan(min) ? 0.0 : min);
            p.reset(d);
        } else {
            // Converting NaN to int is undefined, so rows with open limits must be real ones, as
            // they are in the table.
            auto *i = new ParameterInt(QStringLiteral("Число"), int(min), int(max), HParameter::OwnName);
            i->setValue(int(min));
            p.reset(i);
        }
        const QString before = p->toString();
        FieldEditorNumber editor(&m_host);
        // The parameter's own text may have a decimal point, while the editor shows a comma.
        QString beforeShown = before;
        beforeShown.replace(QLatin1Char('.'), QLatin1Char(','));
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(&editor, p.get(), QRect(400, 100, 300, 40));
        HLineEdit *line = editor.lineEdit();
        QVERIFY(line->hasFocus());
        // The whole text is selected on opening, so the first key replaces the old value.
        QCOMPARE(line->selectedText(), beforeShown);
        QTest::keyClick(line, Qt::Key_Backspace); // the selection goes
        // The characters arrive one at a time, so the line's corrections run after each key as
        // they would for a user, not once on the finished text.
        QTest::keyClicks(line, typed);
        QCOMPARE(line->text(), shown);
        QTest::keyClick(line, Qt::Key_Return);
        if (hint.isEmpty()) {
            QCOMPARE(hintOf(line), QString());
            QCOMPARE(back.count(), 1);
            QCOMPARE(changed.count(), 1);
            // The base class has no common numeric value, so the cast follows the real flag, the
            // same one that chose the class above.
            const double value = real ? static_cast<ParameterDouble *>(p.get())->value()
                                      : double(static_cast<ParameterInt *>(p.get())->value());
            QCOMPARE(value, stored);
        } else {
            QCOMPARE(hintOf(line), hint);
            QCOMPARE(back.count(), 0);
            QCOMPARE(changed.count(), 0);
            QCOMPARE(p->toString(), before);
            QVERIFY(editor.isVisible());
            // Escape leaves the value as it was.
            QTest::keyClick(line, Qt::Key_Escape);
            QCOMPARE(back.count(), 1);
            QCOMPARE(p->toString(), before);
        }
    }

    // The same rules reached through the on-screen keys. The text goes 1, 12, "12," and "12,7";
    // the minus key turns the sign on and then off again; the correction and the exponent then
    // give "12,5E-1", which is 1.25.
    void numberTapped()
    {
        ParameterDouble p(QStringLiteral("Давление"), -1000, 1000, HParameter::OwnName);
        p.setValue(3);
        FieldEditorNumber editor(&m_host);
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(&editor, &p, QRect(100, 100, 300, 40));
        HLineEdit *line = editor.lineEdit();
        tap(editor.key(QStringLiteral("1")));
        QCOMPARE(line->text(), QStringLiteral("1")); // replaced the selection
        tap(editor.key(QStringLiteral("2")));
        tap(editor.key(QStringLiteral(",")));
        tap(editor.key(QStringLiteral("7")));
        tap(editor.key(QStringLiteral("-")));
        QCOMPARE(line->text(), QStringLiteral("-12,7"));
        tap(editor.key(QStringLiteral("-")));
        QCOMPARE(line->text(), QStringLiteral("12,7"));
        // This key removes the last character, so "12,7" becomes "12," and the next 5 makes it
        // "12,5".
        tap(editor.key(QString(QChar(0x21E4))));
        tap(editor.key(QStringLiteral("5")));
        tap(editor.key(QStringLiteral("E")));
        // After an E the minus key sets the sign of the exponent, where before it switched the
        // sign of the whole number.
        tap(editor.key(QStringLiteral("-")));
        tap(editor.key(QStringLiteral("1")));
        QCOMPARE(line->text(), QStringLiteral("12,5E-1"));
        // The line keeps the key presses: no key takes the focus.
        QVERIFY(line->hasFocus());
        // This key does what Return does: it checks the text, stores the number and ends the edit.
        tap(editor.key(QString(QChar(0x23CE))));
        QCOMPARE(p.value(), 1.25);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(back.count(), 1);
        // The same value again ends the edit without a change.
        open(&editor, &p, QRect(100, 100, 300, 40));
        QCOMPARE(line->text(), QStringLiteral("1,25"));
        tap(editor.key(QString(QChar(0x23CE))));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(back.count(), 2);
    }

    // Under the Russian locale neither the value text nor the editor groups thousands; the
    // editor stores the same number back.
    void numberStartTextDropsGroupSeparators()
    {
        // A default-constructed QLocale is a copy of the current default, kept so that it can be
        // put back.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ParameterDouble p(QStringLiteral("Давление"), 0, 1e7, HParameter::OwnName);
        p.setFormat(2);
        p.setPrecision(2);
        p.setValue(1234567.5);
        QCOMPARE(p.toString(), QStringLiteral("1234567,50"));
        FieldEditorNumber editor(&m_host);
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        open(&editor, &p, QRect(100, 100, 300, 40));
        // The line already holds its text, so the default can go back before the checks below.
        // Return then reads the Russian text under the earlier locale and must still get the same
        // number.
        QLocale::setDefault(before);
        QCOMPARE(editor.lineEdit()->text(), QStringLiteral("1234567,50"));
        QTest::keyClick(editor.lineEdit(), Qt::Key_Return);
        QCOMPARE(p.value(), 1234567.5);
        // The text gives back exactly the stored number, so pressing Return at once counts as no
        // change.
        QCOMPARE(changed.count(), 0);
    }

    // NaN is unequal to every number, so even 0 counts as a change here, and the edit ends with a
    // stored value and a changed signal.
    void numberFromNoValue()
    {
        // A value never set (NaN) is stored by any valid number.
        ParameterDouble p(QStringLiteral("Давление"), 0, 10, HParameter::OwnName);
        FieldEditorNumber editor(&m_host);
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        open(&editor, &p, QRect(100, 100, 300, 40));
        editor.lineEdit()->setText(QStringLiteral("0"));
        editor.apply();
        QCOMPARE(p.value(), 0.0);
        QCOMPARE(changed.count(), 1);
    }

    // The keypad is 294 wide with a gap of 3 to the edge: at the left it starts at 3, at the right
    // at 800 - 3 - 294 = 503. It takes the side away from the row. The rows at 319 and 320 sit on
    // the two sides of the point where it changes over.
    void keypadLayout_data()
    {
        QTest::addColumn<int>("kind"); // 0 real, 1 signed integer, 2 unsigned integer
        QTest::addColumn<int>("rowLeft");
        QTest::addColumn<QRect>("keypad");
        QTest::addColumn<QStringList>("shownKeys");
        QTest::addColumn<QStringList>("hiddenKeys");
        QTest::addColumn<QString>("range");
        const QStringList all{"0", ",", "-", "E"};
        // The range label groups thousands with a no-break space, unlike the text in the line,
        // which has no grouping.
        QTest::newRow("real, row on the left") << 0 << 100 << QRect(503, 3, 294, 474) << all << QStringList()
                                               << QString::fromUtf8("От -2,5 до 1\u00A0000");
        QTest::newRow("real, row on the right") << 0 << 400 << QRect(3, 3, 294, 474) << all << QStringList()
                                                << QString::fromUtf8("От -2,5 до 1\u00A0000");
        QTest::newRow("signed integer") << 1 << 320 << QRect(3, 3, 294, 474) << QStringList{"0", "-"}
                                        << QStringList{",", "E"} << "От -20 до 300";
        // Without comma, minus and E the keypad needs one key row less, so it is 404 high instead
        // of 474 and is centred: (480 - 404) / 2 = 38.
        QTest::newRow("unsigned integer") << 2 << 319 << QRect(503, 38, 294, 404) << QStringList{"0"}
                                          << QStringList{",", "-", "E"} << "От 0 до 300";
    }

    // Opens the editor for one of three parameters and checks which keys are shown, where the
    // keypad stands and how the remaining keys fill the places of the hidden ones.
    void keypadLayout()
    {
        QFETCH(int, kind);
        QFETCH(int, rowLeft);
        QFETCH(QRect, keypad);
        QFETCH(QStringList, shownKeys);
        QFETCH(QStringList, hiddenKeys);
        QFETCH(QString, range);
        ParameterDouble real(QStringLiteral("r"), -2.5, 1000, HParameter::OwnName);
        ParameterInt signedInt(QStringLiteral("s"), -20, 300, HParameter::OwnName);
        ParameterInt unsignedInt(QStringLiteral("u"), 0, 300, HParameter::OwnName);
        HParameter *p = kind == 0   ? static_cast<HParameter *>(&real)
                        : kind == 1 ? static_cast<HParameter *>(&signedInt)
                                    : &unsignedInt;
        FieldEditorNumber editor(&m_host);
        const QRect row(rowLeft, 200, 250, 40);
        open(&editor, p, row);
        // The editor covers the whole host, while its line lies exactly over the edited row and
        // its keypad beside it.
        QCOMPARE(editor.geometry(), QRect(0, 0, 800, 480));
        QCOMPARE(editor.lineEdit()->geometry(), row);
        QCOMPARE(editor.keyboard()->geometry(), keypad);
        QCOMPARE(editor.rangeLabel()->text(), range);
        for (const QString &caption : shownKeys)
            QVERIFY2(editor.key(caption)->isVisible(), qPrintable(caption));
        for (const QString &caption : hiddenKeys)
            QVERIFY2(!editor.key(caption)->isVisible(), qPrintable(caption));
        auto *grid = static_cast<QGridLayout *>(editor.keyboard()->layout());
        int r, c, rs, cs;
        grid->getItemPosition(grid->indexOf(editor.key(QStringLiteral("0"))), &r, &c, &rs, &cs);
        // The point holds column and column span, not a position. The zero key spans two columns
        // for signed integers, and for unsigned ones it moves to the middle column.
        const QPoint zero = kind == 0 ? QPoint(0, 1) : kind == 1 ? QPoint(0, 2) : QPoint(1, 1);
        QCOMPARE(QPoint(c, cs), zero);
        grid->getItemPosition(grid->indexOf(editor.key(QString(QChar(0x23CE)))), &r, &c, &rs, &cs);
        // Here the point holds row and column. Enter moves up to row 3 for unsigned integers,
        // where the last key row is gone, and one column to the left for signed ones.
        const QPoint enter = kind == 2 ? QPoint(3, 2) : kind == 1 ? QPoint(4, 1) : QPoint(4, 2);
        QCOMPARE(QPoint(r, c), enter);
        // The keys stay inside the keypad, each wide and high enough to tap.
        for (HButton *key : editor.keyboard()->findChildren<HButton *>()) {
            // The layout gives no place to hidden keys, so their geometry says nothing and is
            // passed over.
            if (!key->isVisible())
                continue;
            QVERIFY(editor.keyboard()->rect().contains(key->geometry()));
            QVERIFY(key->width() > 40 && key->height() > 40);
        }
    }

    // The editor fills the host, so it must ignore presses on its empty area for them to reach the
    // window behind. The keypad keeps its presses, even those that miss a key.
    void pressesOutsideTheKeypadPassOn()
    {
        ParameterDouble p(QStringLiteral("Давление"), 0, 10, HParameter::OwnName);
        FieldEditorNumber editor(&m_host);
        open(&editor, &p, QRect(100, 100, 300, 40));
        // Clears what clicks in earlier tests may have added to the shared host.
        m_host.presses = 0;
        QTest::mouseClick(editor.keyboard(), Qt::LeftButton, {}, QPoint(1, 1)); // the frame between keys
        QCOMPARE(m_host.presses, 0);
        // This point is below the line, which ends at y 139, and away from the keypad, so only the
        // editor's empty area is hit.
        QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(200, 300));
        QCOMPARE(m_host.presses, 1);
    }

    // Takes one address editor through three openings: a tapped address that is stored, the same
    // address confirmed without a change, and a new text dropped by Escape.
    void addressTappedAndTyped()
    {
        ParameterHostAddress p(QStringLiteral("Адрес"), HParameter::OwnName);
        FieldEditorHostAddress editor(&m_host);
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(&editor, &p, QRect(400, 100, 300, 40));
        HLineEdit *line = editor.lineEdit();
        // An address never set reads as 0.0.0.0. It is selected whole, so the first tapped digit
        // replaces all of it.
        QCOMPARE(line->text(), QStringLiteral("0.0.0.0"));
        QCOMPARE(line->selectedText(), QStringLiteral("0.0.0.0"));
        QCOMPARE(editor.keyboard()->geometry(), QRect(3, 3, 294, 474));
        QCOMPARE(line->geometry(), QRect(400, 100, 300, 40));
        for (const char *caption : {"1", "9", "2", ".", "1", "6", "8", ".", "0", ".", "2", "5"})
            tap(editor.key(QLatin1String(caption)));
        QCOMPARE(line->text(), QStringLiteral("192.168.0.25"));
        tap(editor.key(QStringLiteral("6"))); // 256 cannot be typed
        QCOMPARE(line->text(), QStringLiteral("192.168.0.25"));
        tap(editor.key(QString(QChar(0x21E4))));
        tap(editor.key(QStringLiteral("0")));
        QCOMPARE(line->text(), QStringLiteral("192.168.0.20"));
        tap(editor.key(QString(QChar(0x23CE))));
        QCOMPARE(p.value(), QHostAddress(QStringLiteral("192.168.0.20")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(back.count(), 1);
        // The stored address again: no change; Escape stores nothing.
        open(&editor, &p, QRect(400, 100, 300, 40));
        QCOMPARE(line->text(), QStringLiteral("192.168.0.20"));
        // The key goes to the editor itself and not to the line, so Return and Escape must work
        // whichever of the two receives them.
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(back.count(), 2);
        open(&editor, &p, QRect(400, 100, 300, 40));
        line->setText(QStringLiteral("10.0.0.1"));
        QTest::keyClick(&editor, Qt::Key_Escape);
        QCOMPARE(back.count(), 3);
        QCOMPARE(p.value(), QHostAddress(QStringLiteral("192.168.0.20")));
    }

    // An empty hint marks a text that must be accepted. The refused ones have an empty text, too
    // few dots, an empty part in the middle or at the end, or a letter.
    void addressRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::newRow("valid") << "10.0.0.1"
                               << "";
        QTest::newRow("leading zeros") << "010.000.000.001"
                                       << "";
        QTest::newRow("empty") << ""
                               << "поле ввода пусто";
        QTest::newRow("two dots") << "10.0.1"
                                  << "некорректный ввод!";
        QTest::newRow("dots in a row") << "10..0.1"
                                       << "некорректный ввод!";
        QTest::newRow("trailing dot") << "10.0.0."
                                      << "некорректный ввод!";
        QTest::newRow("no address") << "10.0.0.x"
                                    << "некорректный ввод!";
    }

    // Checks each text twice: by calling validate() directly, then through the line and apply(),
    // so that the rule and the editor's use of it can't drift apart.
    void addressRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, hint);
        ParameterHostAddress p(QStringLiteral("Адрес"), HParameter::OwnName);
        p.setValue(QHostAddress(QStringLiteral("1.2.3.4")));
        FieldEditorHostAddress editor(&m_host);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(&editor, &p, QRect(400, 100, 300, 40));
        QString message;
        QCOMPARE(editor.validate(text, &message), hint.isEmpty());
        QCOMPARE(message, hint);
        // The keypad's validator would hold some of these back; set them directly.
        editor.lineEdit()->setValidator(nullptr);
        editor.lineEdit()->setText(text);
        // The hint follows the text as it changes; it is already there before apply() is called.
        QCOMPARE(hintOf(editor.lineEdit()), hint);
        editor.apply();
        QCOMPARE(back.count(), hint.isEmpty() ? 1 : 0);
        QCOMPARE(p.value(), hint.isEmpty() ? QHostAddress(text) : QHostAddress(QStringLiteral("1.2.3.4")));
    }

    void parameterDeletedWhileOpen_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("number") << 0;
        QTest::newRow("address") << 1;
        QTest::newRow("list") << 2;
    }

    // The parameter goes away while its editor is on screen. Return must then still end the edit,
    // once, without storing or reporting a change.
    void parameterDeletedWhileOpen()
    {
        QFETCH(int, kind);
        // The enum parameter is given the address of this list, so it is declared first and
        // outlives both the parameter and the editor.
        const QList<EnumItem> list = makeItems(3);
        std::unique_ptr<HParameter> p;
        std::unique_ptr<FieldEditor> editor;
        if (kind == 0) {
            p.reset(new ParameterDouble(QStringLiteral("Давление"), 0, 10, HParameter::OwnName));
            editor.reset(new FieldEditorNumber(&m_host));
        } else if (kind == 1) {
            p.reset(new ParameterHostAddress(QStringLiteral("Адрес"), HParameter::OwnName));
            editor.reset(new FieldEditorHostAddress(&m_host));
        } else {
            p.reset(new ParameterEnum(QStringLiteral("Режим"), &list, HParameter::OwnName));
            editor.reset(new FieldEditorEnum(&m_host));
        }
        open(editor.get(), p.get(), QRect(400, 100, 300, 40));
        // The spies are made after opening, so they count just what follows the deletion and the
        // key.
        QSignalSpy changed(editor.get(), &FieldEditor::signalChanged);
        QSignalSpy back(editor.get(), &FieldEditor::signalBack);
        p.reset();
        // The texts are valid input, 5 lying within 0 to 10, so it can't be a refusal that keeps
        // the changed count at zero. The list editor has no text to set.
        if (auto *number = qobject_cast<FieldEditorNumber *>(editor.get()))
            number->lineEdit()->setText(QStringLiteral("5"));
        if (auto *address = qobject_cast<FieldEditorHostAddress *>(editor.get()))
            address->lineEdit()->setText(QStringLiteral("1.2.3.4"));
        QTest::keyClick(editor.get(), Qt::Key_Return);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(back.count(), 1);
    }

    // Each editor open over a page of rows at 800 x 480, saved for looking at.
    void screenshotSheets()
    {
        // A page of its own in place of the shared host, so that the pictures show real rows
        // behind the editors.
        QWidget page;
        page.setFixedSize(800, 480);
        PaletteHelper::instance()->setBackground(&page, UiPalette::instance()->background);
        ParameterDouble pressure(QStringLiteral("Верхний предел измерений"), -2.5, 1000, HParameter::OwnName);
        pressure.setValue(250.75);
        ParameterInt address(QStringLiteral("Адрес опроса"), 0, 63, HParameter::OwnName);
        ParameterEnum alarm(QStringLiteral("Уровень аварийного тока"),
                            &GlobalTexts::instance()->alarmLevelExtendedList, HParameter::OwnName);
        ParameterHostAddress host(QStringLiteral("IP-адрес калибратора"), HParameter::OwnName);
        host.setValue(QHostAddress(QStringLiteral("192.168.100.254")));
        ParameterString message(QStringLiteral("Сообщение\nустройства"), 32, HParameter::OwnName);
        message.setValue(QStringLiteral("Линия подачи"));
        ParameterString command(QStringLiteral("Команда (HEX)"), 40, HParameter::OwnName);
        command.setHexInput(true);
        command.setValue(QStringLiteral("00 01 02"));
        ParameterDateTime date(QStringLiteral("Дата последней поверки"), HParameter::OwnName);
        date.setValue(QDateTime(QDate(2026, 12, 14), QTime(21, 30, 5)));
        ParameterTime time(QStringLiteral("Время переключения"), HParameter::OwnName);
        time.setValue(QTime(0, 5, 30));
        QList<ParameterField *> rows;
        // The order fixes the indexes used with rows.at() below. The command and the time have no
        // row of their own and are shown over rows 4 and 5.
        for (HParameter *p :
             std::initializer_list<HParameter *>{&pressure, &address, &alarm, &host, &message, &date}) {
            auto *row = new ParameterField(p, &page);
            // The row isn't in the list yet, so size() is its own index: the first row starts at y
            // 10 and each further one lies a row height lower.
            row->setGeometry(10, 10 + rows.size() * UiMetrics::instance()->rowHeight, 780,
                             UiMetrics::instance()->rowHeight);
            rows.append(row);
        }
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Opens the editor over a row, waits for any growth to end, puts in the given text, saves
        // the picture and hides the editor again so that it isn't in the next one.
        const auto shoot = [&](FieldEditor *editor, HParameter *p, ParameterField *row, const QString &name,
                               const QString &typed = QString()) {
            // editRect() is relative to the row, while the editors are children of the page, so
            // the row's position is added.
            QRect r = row->editRect().translated(row->pos());
            editor->setStartRect(r.left(), r.top(), r.right(), r.bottom());
            editor->setParameter(p);
            editor->show();
            editor->raise();
            editor->showAnimated();
            // Editors without a growth animation return null here and are ready at once.
            if (editor->animation())
                QTRY_COMPARE(editor->animation()->state(), QAbstractAnimation::Stopped);
            if (!typed.isEmpty())
                editor->findChild<HLineEdit *>()->setText(typed);
            // The names are fixed, so each run writes over the pictures of the last one in the
            // temporary folder.
            const QString path = QDir::temp().filePath(QStringLiteral("navu_editor_%1.png").arg(name));
            QVERIFY(page.grab().save(path));
            // Nothing of the editor lies outside the screen.
            QVERIFY(page.rect().contains(editor->geometry()));
            editor->hide();
        };
        FieldEditorNumber number(&page);
        shoot(&number, &pressure, rows.at(0), QStringLiteral("number"));
        // 2000 is above this parameter's limit of 63, so the picture shows an out-of-range entry.
        shoot(&number, &address, rows.at(1), QStringLiteral("integer"), QStringLiteral("2000"));
        FieldEditorEnum list(&page);
        shoot(&list, &alarm, rows.at(2), QStringLiteral("list"));
        FieldEditorHostAddress ip(&page);
        shoot(&ip, &host, rows.at(3), QStringLiteral("address"));
        FieldEditorText text(&page);
        shoot(&text, &message, rows.at(4), QStringLiteral("text_russian"));
        // The text editor's other two pages, over the same row and message as the picture before.
        for (int pageId : {0, 2}) {
            text.pageSwitch()->button(uchar(pageId))->click();
            shoot(&text, &message, rows.at(4), QStringLiteral("text_page%1").arg(pageId));
        }
        // G is not a hexadecimal digit, so the picture shows text that doesn't fit the parameter's
        // hex input.
        shoot(&text, &command, rows.at(4), QStringLiteral("text_hex"), QStringLiteral("00 G"));
        FieldEditorDateTime dateTime(&page);
        shoot(&dateTime, &date, rows.at(5), QStringLiteral("datetime"));
        shoot(&dateTime, &time, rows.at(5), QStringLiteral("time"));
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include must follow the class,
// since a Q_OBJECT class defined in a .cpp file gets its generated code from there.
QTEST_MAIN(TstKitFieldEditors)
#include "tst_kit_field_editors.moc"

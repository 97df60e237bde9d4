// The parameter row: its three areas, frame and editor only for editable values,
// values reaching the editor at the next paint, keys, and a screenshot sheet of the
// kit at 800 x 480.
#include "hart/data/HParameter.h"
#include "hart/ui/kit/EditField.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/PrField.h"
#include "hart/ui/kit/UiStyle.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringListModel>
#include <QtTest>

#include <memory>

// Builds parameter rows and form fields over parameters local to each test and checks their
// geometry, painting, editing, key handling and number texts. The widgets point at the parameters,
// and a value or flag set on a parameter reaches the editor only when the row paints. The tests
// therefore call grab(), which paints at once, between a change and its check. Most rows are
// children of one shared host window that records the keys they let through; the tests that save
// or compare whole pictures use a sheet of their own. initTestCase has to set up metrics, palette
// and texts before the first widget is built.
Q_DECLARE_METATYPE(QMargins)

using namespace NavuHart;

namespace {

// A parameter whose read-only flag a device page would switch.
class SwitchedDouble : public ParameterDouble {
public:
    using ParameterDouble::ParameterDouble;
    // Changes the ReadOnly bit alone, so OwnName and the other flags survive. Nothing is
    // signalled, which is why a row notices the switch only at its next paint.
    void setReadOnly(bool on) { m_flags = on ? uchar(m_flags | ReadOnly) : uchar(m_flags & ~ReadOnly); }
};

// Qt hands a key event that a child ignores on to its parent, so this list holds exactly the keys
// a row did not keep for itself.
class Recorder : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

} // namespace

class TstKitRows : public QObject {
    Q_OBJECT
    Recorder m_host;

private slots:
    // The host has to be on screen for the later tests: isVisible() on an editor is true only
    // while all its ancestors are shown, and focus needs a shown window.
    void initTestCase()
    {
        UiMetrics::init();
        UiPalette::fill();
        GlobalTexts::create();
        m_host.resize(800, 480);
        m_host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_host));
    }

    // The rectangles are given by their corner points, both inclusive, for a row of 400 x 45. The
    // edit area ends at 398,43, one pixel inside the row, and the text area lies 3 pixels inside
    // the edit area: 201 + 3 = 204 and 398 - 3 = 395. Without a title the edit area starts at 1
    // instead of 201.
    void areas_data()
    {
        QTest::addColumn<bool>("titleVisible");
        QTest::addColumn<QRect>("title");
        QTest::addColumn<QRect>("edit");
        QTest::addColumn<QRect>("text");
        QTest::newRow("with title") << true << QRect(QPoint(1, 1), QPoint(195, 43))
                                    << QRect(QPoint(201, 1), QPoint(398, 43))
                                    << QRect(QPoint(204, 4), QPoint(395, 40));
        QTest::newRow("without title") << false << QRect() << QRect(QPoint(1, 1), QPoint(398, 43))
                                       << QRect(QPoint(4, 4), QPoint(395, 40));
    }

    void areas()
    {
        QFETCH(bool, titleVisible);
        QFETCH(QRect, title);
        QFETCH(QRect, edit);
        QFETCH(QRect, text);
        ParameterDouble p(QStringLiteral("Ток"), 0, 25, HParameter::OwnName);
        // Declared after the parameter, so it is destroyed first and never outlives what it points
        // at.
        ParameterField row(&p, &m_host);
        row.setTitleVisible(titleVisible);
        row.setFixedSize(400, 45);
        row.show();
        QCOMPARE(row.titleRect(), title);
        QCOMPARE(row.editRect(), edit);
        QCOMPARE(row.textRect(), text);
        // The editor widget must cover the edit area exactly, not merely the row report the right
        // rectangle.
        QCOMPARE(row.editField()->geometry(), edit);
    }

    // A read-only value longer than its area goes on over a second line instead of
    // being cut at the area's right edge.
    void longValueWraps()
    {
        ParameterString p(QStringLiteral("Серийный номер:"), 40, HParameter::ReadOnly | HParameter::OwnName);
        p.setValue(QStringLiteral("MMMMM MMMMM MMMMM MMMMM"));
        ParameterField row(&p, &m_host);
        row.setFixedSize(400, 45);
        row.show();
        const QImage image = row.grab().toImage();
        const QRect text = row.textRect();
        // The top right corner of the text area serves as the background sample; it relies on no
        // letter reaching that corner.
        const QRgb background = image.pixel(text.right(), text.top());
        int inkAtTheEdge = 0;
        // Looks at the last three pixel columns over the full height of the area. A text cut off
        // at the edge would leave ink there, while a wrapped one ends before it.
        for (int x = text.right() - 2; x <= text.right(); ++x) {
            for (int y = text.top(); y <= text.bottom(); ++y)
                inkAtTheEdge += image.pixel(x, y) != background;
        }
        QCOMPARE(inkAtTheEdge, 0);
    }

    // A read-only value shows no editor; made editable, it gets one at the next paint.
    void editorFollowsTheFlag()
    {
        SwitchedDouble p(QStringLiteral("Нижний предел"), -100, 100,
                         HParameter::ReadOnly | HParameter::OwnName);
        auto *row = new ParameterField(&p, &m_host);
        row->setGeometry(0, 0, 400, row->height());
        row->show();
        // Each grab here is a step of the test: the paint is what shows or hides the editor, so a
        // check placed before it would still see the previous state.
        row->grab();
        QVERIFY(!row->editField()->isVisible());
        p.setReadOnly(false);
        row->grab();
        QVERIFY(row->editField()->isVisible());
        // The second way to lose the editor: the parameter stays editable, but the row itself is
        // told not to offer one.
        row->setEditorEnabled(false);
        row->grab();
        QVERIFY(!row->editField()->isVisible());
        // The host lives through all tests, so the row is removed here instead of staying in it
        // with its parameter gone.
        delete row;
    }

    // A value a page writes reaches the editor when the row paints, without a change
    // report; an edit in the editor is reported once.
    void valuesAndChanges()
    {
        ParameterEnum p(QStringLiteral("Единицы"), &GlobalTexts::instance()->alarmLevelList,
                        HParameter::OwnName);
        auto *row = new ParameterField(&p, &m_host);
        row->setGeometry(0, 0, 400, row->height());
        row->show();
        row->grab();
        auto *box = qobject_cast<QComboBox *>(row->editField()->editor());
        QVERIFY(box);
        QCOMPARE(box->currentText(), QStringLiteral("Высокий"));
        QSignalSpy changed(row, &ParameterField::signalChanged);
        p.setValue(1);
        // Still the old text on purpose: setting the parameter alone does not touch the editor,
        // the following paint does.
        QCOMPARE(box->currentText(), QStringLiteral("Высокий"));
        row->grab();
        QCOMPARE(box->currentText(), QStringLiteral("Низкий"));
        // Filling the editor from the parameter must not count as an edit, or every value a page
        // writes would come back to it as a change by the user.
        QCOMPARE(changed.count(), 0);
        // Stands for the user's choice. It takes the opposite way, from editor to parameter, at
        // once and without a paint, and is reported exactly once.
        box->setCurrentIndex(0);
        QCOMPARE(p.value(), uchar(0));
        QCOMPARE(changed.count(), 1);
        delete row;
    }

    // Return and Enter stop at the row; Escape and Down must travel on to the parent.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("reachesParent");
        QTest::newRow("return") << int(Qt::Key_Return) << false;
        QTest::newRow("enter") << int(Qt::Key_Enter) << false;
        QTest::newRow("escape") << int(Qt::Key_Escape) << true;
        QTest::newRow("down") << int(Qt::Key_Down) << true;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, reachesParent);
        ParameterInt p(QStringLiteral("Адрес"), 0, 63, HParameter::OwnName);
        auto *row = new ParameterField(&p, &m_host);
        QSignalSpy focus(row, &ParameterField::focusSignal);
        row->show();
        row->setFocus();
        // Waits in a loop because the window system may grant the focus only after some events
        // have been handled.
        QTRY_COMPARE(focus.count(), 1);
        // The host is shared, so keys left from an earlier data row would otherwise be found by
        // the check below.
        m_host.keys.clear();
        QTest::keyClick(row, Qt::Key(key));
        QCOMPARE(m_host.keys.contains(key), reachesParent);
        delete row;
    }

    // Mode 0 stacks the label over the editor, mode 1 puts it at the left with spacing 10 and
    // margins of 5, and mode 2 has no label at all, so label() must return null.
    void formModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("hasLabel");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("margin");
        QTest::newRow("label above") << 0 << true << false << 0 << 0;
        QTest::newRow("label at the left") << 1 << true << true << 10 << 5;
        QTest::newRow("no label") << 2 << false << true << 0 << 0;
    }

    void formModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, hasLabel);
        QFETCH(bool, horizontal);
        QFETCH(int, spacing);
        QFETCH(int, margin);
        ParameterInt p(QStringLiteral("Адрес"), 0, 63, HParameter::OwnName);
        PrField field(&p, nullptr, uchar(mode));
        QCOMPARE(field.label() != nullptr, hasLabel);
        if (hasLabel)
            QCOMPARE(field.label()->text(), QStringLiteral("Адрес"));
        auto *box = qobject_cast<QBoxLayout *>(field.layout());
        QVERIFY(box);
        QCOMPARE(box->direction() == QBoxLayout::LeftToRight, horizontal);
        QCOMPARE(box->spacing(), spacing);
        QCOMPARE(box->contentsMargins(), QMargins(margin, margin, margin, margin));
        QSignalSpy changed(&field, &PrField::changed);
        // Emits the editor's signal by hand in place of a real edit; the form field has to pass it
        // on once as its own.
        emit field.editor()->changed();
        QCOMPARE(changed.count(), 1);
    }

    void captionFormAndSuffix()
    {
        ParameterDouble a(QStringLiteral("A"), 0, 1, HParameter::OwnName),
            b(QStringLiteral("B"), 0, 1, HParameter::OwnName),
            c(QStringLiteral("C"), 0, 1, HParameter::OwnName);
        PrField field(QStringLiteral("Ток"));
        QSignalSpy shown(&field, &PrField::signalShow);
        QSignalSpy hidden(&field, &PrField::signalHide);
        field.addParameter(&a);
        field.addParameter(&b);
        field.addParameter(&c);
        auto *grid = qobject_cast<QGridLayout *>(field.layout());
        // Editors fill row 1 from column 1 on, in the order added: the first at (1, 1), the third
        // at (1, 3). The QPoint only pairs row and column so that both are compared at once.
        for (int i = 0; i < 3; ++i) {
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(grid->indexOf(field.editors().at(i)), &row, &column, &rowSpan, &columnSpan);
            QCOMPARE(QPoint(row, column), QPoint(1, i + 1));
        }
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(field.label()), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QPoint(row, column), QPoint(0, 0));
        // The caption covers columns 0 to 3, that is the free column 0 and the three editors.
        QCOMPARE(columnSpan, 4);
        field.selectAll(); // nothing to select in the caption form
        field.setLabelSuffix(QStringLiteral("мА"));
        // The second suffix replaces the first, giving "Ток, %" and not "Ток, мА, %"; the field
        // has to keep its bare caption to build the text anew.
        field.setLabelSuffix(QStringLiteral("%"));
        QCOMPARE(field.label()->text(), QStringLiteral("Ток, %"));
        field.show();
        field.hide();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(hidden.count(), 1);
    }

    // The offset applies to reading alone: setValue(3, 7) writes position 3, and value(1) reads 1
    // + 2 = 3. With five positions, value(4) asks for 6 and value(-5) for -3, both outside the
    // table.
    void containerOffset()
    {
        ParameterContainer container;
        container.resize(5);
        container.setOffset(2);
        container.setValue(3, 7);
        QCOMPARE(container.value(1), 7);
        // Positions outside the table read 0 and write nothing.
        container.setValue(9, 1);
        QCOMPARE(container.value(4), 0);
        QCOMPARE(container.value(-5), 0);
    }

    // A sheet of the kit at the configurator's screen size, to be looked at.
    // A row or form field whose parameter is deleted paints nothing more of it and
    // never writes to it again.
    void parameterDeleted_data()
    {
        QTest::addColumn<bool>("form");
        QTest::newRow("parameter row") << false;
        QTest::newRow("form field") << true;
    }

    void parameterDeleted()
    {
        QFETCH(bool, form);
        // Held by a unique_ptr so that the test can free the parameter while the widget showing it
        // lives on.
        auto p = std::make_unique<ParameterDouble>(QStringLiteral("Верхний предел"), -100, 100,
                                                   HParameter::OwnName);
        p->setValue(12.5);
        QWidget *widget;
        EditField *field;
        if (form) {
            auto *f = new PrField(p.get(), &m_host, 1);
            widget = f;
            field = f->editor();
        } else {
            auto *row = new ParameterField(p.get(), &m_host);
            widget = row;
            field = row->editField();
        }
        widget->setGeometry(0, 0, 400, 45);
        widget->show();
        // A first paint with the parameter alive fills the editor, so the deletion meets a widget
        // already in use.
        widget->grab();
        QSignalSpy changed(field, &EditField::changed);
        p.reset();
        const QImage image = widget->grab().toImage(); // paints without the freed parameter
        QVERIFY(!image.isNull());
        // The cast is null for the form field, so the cleared pointer and the hidden editor are
        // demanded of the parameter row alone.
        if (auto *row = qobject_cast<ParameterField *>(widget)) {
            QVERIFY(!row->parameter());
            QVERIFY(!field->isVisible());
        }
        auto *line = field->findChild<QLineEdit *>();
        QVERIFY(line);
        // setText does not emit editingFinished, so both signals that would carry an edit to the
        // parameter are emitted by hand. Neither may write to the freed object or report a change.
        line->setText(QStringLiteral("50"));
        emit line->editingFinished();
        emit field->signalApply();
        QCOMPARE(changed.count(), 0);
        delete widget;
    }

    // A value held beyond the row's limits is marked on editable rows as on read-only
    // ones (the editor covers the row's own text); the user's first key replaces the value
    // and its note.
    void valueBeyondTheLimitsIsMarked()
    {
        QWidget sheet;
        sheet.setFixedSize(800, 110);
        PaletteHelper::instance()->setBackground(&sheet, UiPalette::instance()->background);
        // The parameters are declared after the sheet and so are destroyed before the rows on it.
        // This works because a row lets go of a deleted parameter, the behaviour parameterDeleted
        // checks.
        ParameterDouble editable(QStringLiteral("Демпфирование"), 0, 100, HParameter::OwnName);
        // 120 lies beyond the limit of 100 and must be kept as it is, neither cut to 100 nor
        // refused.
        editable.setValue(120);
        editable.setFormat(2);
        editable.setPrecision(1);
        ParameterDouble locked(QStringLiteral("Демпфирование (чтение)"), 0, 100,
                               HParameter::ReadOnly | HParameter::OwnName);
        locked.setValue(120);
        locked.setFormat(2);
        locked.setPrecision(1);
        auto *rowEditable = new ParameterField(&editable, &sheet);
        rowEditable->setUnit(&GlobalTexts::instance()->unitSecond);
        rowEditable->setGeometry(0, 5, 800, rowEditable->height());
        auto *rowLocked = new ParameterField(&locked, &sheet);
        rowLocked->setGeometry(0, 55, 800, rowLocked->height());
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        const QImage picture = sheet.grab().toImage();
        // The variable chooses the folder of the picture; unset or empty, it goes to the temporary
        // folder.
        const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
        QVERIFY(picture.save(QDir(dir.isEmpty() ? QDir::tempPath() : dir).filePath("kit-out-of-limits.png")));
        auto *line = rowEditable->editField()->editor()->findChild<QLineEdit *>();
        QVERIFY(line && rowEditable->editField()->isVisible());
        QCOMPARE(line->text(), QStringLiteral("120,0 (вне пределов)"));
        QVERIFY(locked.toString().endsWith(QStringLiteral("0 (вне пределов)")));
        // The editor's text fits its area: the note is not cut off.
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) < line->width());

        // Leaving the editor unchanged keeps the value as held.
        line->setFocus();
        // Return ends editing with the note still in the line. The text must not be read back as
        // an entry, which could bring 120 down to the limit or mark the parameter as edited.
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(editable.value(), 120.0);
        QVERIFY(!editable.isEdited());
        // The first key replaces the value and its note.
        QTest::keyClicks(line, QStringLiteral("55"));
        QCOMPARE(line->text(), QStringLiteral("55"));
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(editable.value(), 55.0);
        // The paint writes the stored 55 back in the parameter's own form, with one decimal: 55,0.
        rowEditable->grab();
        QCOMPARE(line->text(), QStringLiteral("55,0"));
    }

    // A row's number and its editor's are written alike whatever the default locale of
    // the process (the decimal comma of the program's texts).
    void rowAndEditorInOneNumberForm_data()
    {
        QTest::addColumn<QLocale>("processLocale");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("text");
        // C writes a decimal point and Russian a comma, so an expected text with a comma in both
        // shows that the process locale has no say. The -2500.5 rows also rule out a group
        // separator between the thousands.
        for (const QLocale &l : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
            const QString name = l == QLocale::c() ? QStringLiteral("C, ") : QStringLiteral("ru_RU, ");
            QTest::newRow(qPrintable(name + QStringLiteral("-100"))) << l << -100.0 << 1 << "-100,0";
            QTest::newRow(qPrintable(name + QStringLiteral("0"))) << l << 0.0 << 1 << "0,0";
            QTest::newRow(qPrintable(name + QStringLiteral("12.5"))) << l << 12.5 << 1 << "12,5";
            QTest::newRow(qPrintable(name + QStringLiteral("grouped"))) << l << -2500.5 << 1 << "-2500,5";
        }
    }
    void rowAndEditorInOneNumberForm()
    {
        QFETCH(QLocale, processLocale);
        QFETCH(double, value);
        QFETCH(int, precision);
        QFETCH(QString, text);
        // A default-constructed QLocale is a copy of the current default, kept here to be
        // restored.
        const QLocale before;
        QLocale::setDefault(processLocale);
        QWidget sheet;
        sheet.setFixedSize(800, 110);
        ParameterDouble editable(QStringLiteral("Нижний предел сенсора"), -10000, 10000, HParameter::OwnName);
        ParameterDouble locked(QStringLiteral("Верхний предел сенсора"), -10000, 10000,
                               HParameter::ReadOnly | HParameter::OwnName);
        // Both parameters get the same value and form, so any difference in the texts comes from
        // the way they are written: one through the editor, one through toString().
        for (ParameterDouble *p : {&editable, &locked}) {
            p->setValue(value);
            p->setFormat(2);
            p->setPrecision(precision);
        }
        auto *rowEditable = new ParameterField(&editable, &sheet);
        rowEditable->setGeometry(0, 5, 800, rowEditable->height());
        auto *rowLocked = new ParameterField(&locked, &sheet);
        rowLocked->setGeometry(0, 55, 800, rowLocked->height());
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        sheet.grab();
        auto *line = rowEditable->editField()->editor()->findChild<QLineEdit *>();
        QVERIFY(line);
        // Both texts are taken while the tested locale is still the default. It is restored before
        // the comparisons, because a failed QCOMPARE leaves the function at once.
        const QString rowText = locked.toString(), editorText = line->text();
        QLocale::setDefault(before);
        QCOMPARE(rowText, text);
        QCOMPARE(editorText, text);
    }

    // Puts the kit's widgets on one sheet for a person to look at. The test itself checks only
    // that the picture is saved and that a row and a button kept their height in the layout.
    void screenshotSheet()
    {
        QWidget sheet;
        sheet.setFixedSize(800, 480);
        PaletteHelper::instance()->setBackground(&sheet, UiPalette::instance()->background);
        auto *grid = new QGridLayout(&sheet);
        ParameterDouble current(QStringLiteral("Ток выхода"), 0, 25, HParameter::OwnName);
        current.setValue(12.5);
        ParameterDouble locked(QStringLiteral("Верхняя граница диапазона измерений"), 0, 25,
                               HParameter::ReadOnly | HParameter::OwnName);
        locked.setValue(20);
        ParameterEnum alarm(QStringLiteral("Уровень аварийного тока"),
                            &GlobalTexts::instance()->alarmLevelExtendedList, HParameter::OwnName);
        alarm.setValue(242);
        ParameterString tag(QStringLiteral("Тег"), 8, HParameter::OwnName);
        QString tagText = QStringLiteral("PT-2000");
        tag.setValue(tagText);
        auto *rowCurrent = new ParameterField(&current, &sheet);
        rowCurrent->setUnit(&GlobalTexts::instance()->unitMilliampere);
        auto *rowLocked = new ParameterField(&locked, &sheet);
        rowLocked->setUnit(&GlobalTexts::instance()->unitMilliampere);
        // Parameter rows span all three columns, so the three buttons further down can take one
        // column each.
        grid->addWidget(rowCurrent, 0, 0, 1, 3);
        grid->addWidget(rowLocked, 1, 0, 1, 3);
        grid->addWidget(new ParameterField(&alarm, &sheet), 2, 0, 1, 3);
        grid->addWidget(new ParameterField(&tag, &sheet), 3, 0, 1, 3);
        grid->addWidget(new HButton(QStringLiteral("Читать"), &sheet), 4, 0);
        auto *checked = new HButton(QStringLiteral("Записать"), &sheet);
        checked->setCheckable(true);
        checked->setChecked(true);
        grid->addWidget(checked, 4, 1);
        auto *disabled = new HButton(QStringLiteral("Подстроить"), &sheet);
        disabled->setEnabled(false);
        grid->addWidget(disabled, 4, 2);
        auto *sw = new HButtonSwitch(&sheet, 2, 0);
        sw->addButton(1, QStringLiteral("АБВ"));
        sw->addButton(2, QStringLiteral("ABC"));
        sw->addButton(3, QStringLiteral("123"));
        sw->select(0);
        grid->addWidget(sw, 5, 0, 1, 3);
        auto *description = new HButtonDescription(QStringLiteral("Команда 0"), &sheet);
        description->setDescription(QStringLiteral("Чтение уникального идентификатора"));
        grid->addWidget(description, 6, 0, 1, 3);
        auto *list = new HListView(&sheet);
        QStringListModel model(
            QStringList{QStringLiteral("Метран-150"), QStringLiteral("Неизвестное устройство")});
        list->setModel(&model);
        grid->addWidget(list, 7, 0);
        auto *radio = new HRadioButton(QStringLiteral("Ток 4 мА"), &sheet);
        grid->addWidget(radio, 7, 1);
        auto *label = new HLabel(QStringLiteral("Подстройка нуля выполнена"), &sheet);
        label->setCyanText();
        grid->addWidget(label, 7, 2);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // The name is fixed, so each run replaces the picture of the previous one.
        const QString path = QDir::temp().filePath(QStringLiteral("navu_kit_sheet.png"));
        QVERIFY(sheet.grab().save(path));
        // Every row and button keeps its full height on the sheet.
        QCOMPARE(rowCurrent->height(), UiMetrics::instance()->rowHeight);
        QCOMPARE(checked->height(), UiMetrics::instance()->rowHeight);
    }
};

QTEST_MAIN(TstKitRows)
#include "tst_kit_rows.moc"

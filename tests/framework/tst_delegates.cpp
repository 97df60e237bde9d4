// Table delegates, the common view set-up and the check-box header, driven
// with mouse and key events on real views.
#include "framework/GlobalTexts.h"
#include "framework/HAbstractTableModel.h"
#include "framework/HHeaderViewCheck.h"
#include "framework/HParameter.h"
#include "framework/HParameterTableModel.h"
#include "framework/HTableCheckItem.h"
#include "framework/HTableEditItem.h"
#include "framework/HTableInfoItem.h"
#include "framework/HTablePressItem.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"

#include "OffscreenLeaks.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {
// A fixed table for the set-up test.
class SizedModel : public HAbstractTableModel {
public:
    // commonSetup reads the height back through cellSize() and does not repeat these numbers, so
    // they can change without touching that test.
    SizedModel() { setCellSize(QStringLiteral("Значение"), 10, 37); }
    int rowCount(const QModelIndex & = QModelIndex()) const override { return 3; }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 2; }
};

// Name-value rows over parameters, as the pages' parameter tables are.
class ParameterTable : public HParameterTableModel {
public:
    // Rows are appended in list order, and parameterTableRows relies on that: the first parameter
    // is row 0, the second row 1. updateVisibleRows comes once, after the loop, when rowList is
    // complete.
    ParameterTable(const QList<HParameter *> &parameters)
    {
        for (HParameter *p : parameters)
            rowList.append(ParameterRow(p));
        updateVisibleRows();
    }
};

// The argument type matters: a ParameterDouble or ParameterString pointer becomes an HParameter
// pointer before its type is erased to void *, so a reader must cast back to HParameter * and no
// other type. A null pointer still gives a valid QVariant, which differs from a role that was
// never set.
QVariant parameterData(HParameter *p)
{
    return QVariant::fromValue<void *>(p);
}

// A standard model that records the values written into it for editing.
class RecordingModel : public QStandardItemModel {
public:
    // Only the edit role is recorded, so the tests can place parameters under Qt::UserRole without
    // adding entries. The value is noted before the base class stores it, so a write the base
    // refuses would count too.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override
    {
        if (role == Qt::EditRole)
            edits.append(value);
        return QStandardItemModel::setData(index, value, role);
    }
    // In order of writing; an invalid QVariant also makes an entry, so an empty list proves that
    // no edit-role write came through setData.
    QVariantList edits;
};

// A shown view over a 3 x 3 standard model.
struct Table {
    // The view has to be shown with a real size, because the tests aim mouse events at cell
    // positions taken from its layout.
    Table()
    {
        model.setRowCount(3);
        model.setColumnCount(3);
        view.setModel(&model);
        view.resize(600, 300);
        view.show();
    }
    // visualRect gives viewport coordinates, so events aimed at this point must go to
    // view.viewport(), not to the view itself.
    QPoint centre(int row, int column) { return view.visualRect(model.index(row, column)).center(); }
    // Declared before the view so that it is destroyed after it; the view points to the model
    // without owning it.
    RecordingModel model;
    HTableView view;
};
} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// its namesake. Most tests build their own model, view and delegate on the stack; the view does
// not own a delegate given to setItemDelegate.
class TestDelegates : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so the global texts exist before a parameter or delegate is
    // built.
    void initTestCase() { GlobalTexts::create(); }

    void editorOnlyForEditableParameters_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("editor");
        QTest::newRow("editable parameter") << 0 << true;
        QTest::newRow("read-only parameter") << 1 << false;
        QTest::newRow("null pointer") << 2 << false;
        QTest::newRow("no parameter role") << 3 << false;
        QTest::newRow("text in the parameter role") << 4 << false;
    }
    // Kind 3 matches no branch below, so its cell keeps the parameter role unset. Kind 4 stores a
    // string there, which the delegate must not take for a pointer.
    void editorOnlyForEditableParameters()
    {
        QFETCH(int, kind);
        QFETCH(bool, editor);
        ParameterDouble editable(QStringLiteral("a"), 0, 10);
        ParameterDouble readOnly(QStringLiteral("b"), 0, 10, HParameter::FlagReadOnly);
        Table t;
        HTableEditItem delegate;
        t.view.setItemDelegate(&delegate);
        const QModelIndex cell = t.model.index(0, 1);
        if (kind == 0)
            t.model.setData(cell, parameterData(&editable), Qt::UserRole);
        else if (kind == 1)
            t.model.setData(cell, parameterData(&readOnly), Qt::UserRole);
        else if (kind == 2)
            t.model.setData(cell, parameterData(nullptr), Qt::UserRole);
        else if (kind == 4)
            t.model.setData(cell, QStringLiteral("x"), Qt::UserRole);
        // Called directly and not through view.edit(), so the test owns the result and deletes it;
        // deleting null is harmless for the rows without an editor.
        QWidget *w = delegate.createEditor(t.view.viewport(), QStyleOptionViewItem(), cell);
        QCOMPARE(w != nullptr, editor);
        if (w)
            QVERIFY(qobject_cast<PrField *>(w));
        delete w;
    }

    // In a view: the editor opens with its text selected, the typed value goes
    // into the parameter, and signalChange arrives after the edit.
    void editInCell()
    {
        ParameterDouble p(QStringLiteral("Значение"), 0, 100);
        p.setValue(5);
        Table t;
        HTableEditItem delegate;
        t.view.setItemDelegate(&delegate);
        t.view.setEditTriggers(QAbstractItemView::AllEditTriggers);
        const QModelIndex cell = t.model.index(1, 1);
        t.model.setData(cell, parameterData(&p), Qt::UserRole);
        QSignalSpy change(&delegate, &HTableEditItem::signalChange);
        t.view.edit(cell);
        // The view hands its viewport to the delegate as the editor's parent, so an open editor is
        // found among the viewport's children.
        auto *field = t.view.viewport()->findChild<PrField *>();
        QVERIFY(field);
        QLineEdit *line = field->findChild<QLineEdit *>();
        QVERIFY(line);
        // The selection may arrive only after edit() has returned, hence the wait. Typing sooner
        // could mix 42 into the old text; with "5.0" selected, the first key replaces it and the
        // parameter ends at 42.
        QTRY_COMPARE(line->selectedText(), QStringLiteral("5.0"));
        QTest::keyClicks(line, "42");
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(p.value(), 42.0);
        // The value is already stored here but the signal is not out yet: it needs the event loop,
        // which the next line runs while it waits. A direct emit inside the commit would fail this
        // check.
        QCOMPARE(change.count(), 0);
        QTRY_COMPARE(change.count(), 1);
    }

    // However the editor is left, the typed text reaches the parameter and
    // nothing else reaches the model: the editor has no value of its own to
    // give it (a model that writes what it is given would empty the parameter).
    void typedTextKeptWhenLeft_data()
    {
        QTest::addColumn<QString>("commit");
        QTest::newRow("return") << QStringLiteral("return");
        QTest::newRow("click on another cell") << QStringLiteral("click");
        QTest::newRow("tab") << QStringLiteral("tab");
    }
    void typedTextKeptWhenLeft()
    {
        QFETCH(QString, commit);
        ParameterString p(QStringLiteral("Температура окружающей среды"), 50);
        // A starting text unlike the typed one, so the final comparison cannot pass unless the
        // edit was stored.
        p.setString(QStringLiteral("-"));
        Table t;
        HTableEditItem delegate;
        t.view.setItemDelegate(&delegate);
        t.view.setEditTriggers(QAbstractItemView::AllEditTriggers);
        const QModelIndex cell = t.model.index(1, 1);
        t.model.setData(cell, parameterData(&p), Qt::UserRole);
        QSignalSpy change(&delegate, &HTableEditItem::signalChange);
        t.view.setCurrentIndex(cell);
        t.view.edit(cell);
        auto *field = t.view.viewport()->findChild<PrField *>();
        QVERIFY(field);
        QLineEdit *line = field->findChild<QLineEdit *>();
        QVERIFY(line);
        line->setFocus();
        // Typing replaces the selection, so the "-" does not stay in front of "21,5".
        line->selectAll();
        QTest::keyClicks(line, "21,5");
        // The click lands on row 2, column 0, away from the edited cell at row 1, column 1, so it
        // takes the user out of the editor.
        if (commit == QLatin1String("return"))
            QTest::keyClick(line, Qt::Key_Return);
        else if (commit == QLatin1String("tab"))
            QTest::keyClick(line, Qt::Key_Tab);
        else
            QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.centre(2, 0));
        // Waiting for the signal first means the edit is finished before the parameter and the
        // recorded writes are examined.
        QTRY_COMPARE(change.count(), 1);
        QCOMPARE(p.value(), QStringLiteral("21,5"));
        // The stock setModelData of Qt's delegates would write the editor's user property under
        // the edit role and show up here.
        QCOMPARE(t.model.edits, QVariantList());
    }

    // Over a parameter table: the value cell of an editable row opens an
    // editor, that of a read-only row none.
    void parameterTableRows()
    {
        ParameterInt editable(QStringLiteral("Количество точек"), 2, 10);
        ParameterInt readOnly(QStringLiteral("Серийный номер"), 0, 100000, HParameter::FlagReadOnly);
        ParameterTable model({&editable, &readOnly});
        HTableView view;
        view.setModel(&model);
        HTableEditItem delegate;
        view.setItemDelegate(&delegate);
        view.resize(500, 200);
        view.show();
        // The read-only row goes first: once the editable row has opened its PrField, a search for
        // one could no longer show that this row has none.
        view.edit(model.index(1, 1));
        QVERIFY(!view.viewport()->findChild<PrField *>());
        view.edit(model.index(0, 1));
        QVERIFY(view.viewport()->findChild<PrField *>());
    }

    void pressButtons()
    {
        Table t;
        HTablePressItem delegate;
        t.view.setItemDelegate(&delegate);
        // The key sits under Qt::UserRole + 1 and the caption under + 2. The three rows cover an
        // ordinary key with a caption, -1 for a cell without a button, and 127, the largest qint8.
        t.model.setData(t.model.index(0, 2), 7, Qt::UserRole + 1);
        t.model.setData(t.model.index(0, 2), QStringLiteral("Записать"), Qt::UserRole + 2);
        t.model.setData(t.model.index(1, 2), -1, Qt::UserRole + 1);
        t.model.setData(t.model.index(2, 2), 127, Qt::UserRole + 1);
        QSignalSpy pressed(&delegate, &HTablePressItem::buttonPressed);

        QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.centre(0, 2));
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed.at(0).at(0).value<qint8>(), qint8(7));
        // 255 means no button is held. It is also what -1 becomes as uchar, so the key that marks
        // a cell without a button cannot be confused with a real pressed one.
        QCOMPARE(delegate.pressedKey(), uchar(255));

        QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.centre(1, 2));
        QCOMPARE(pressed.count(), 1);

        // Press, move within the cell, release: still a click, no longer shown pressed.
        const QPoint c = t.centre(2, 2);
        // Press and release are sent apart here so that pressedKey can be read while the button is
        // down.
        QTest::mousePress(t.view.viewport(), Qt::LeftButton, {}, c);
        QCOMPARE(delegate.pressedKey(), uchar(127));
        // Built by hand so that it carries the left button as still held; sendEvent delivers it at
        // once, so its effect can be checked on the next line.
        QMouseEvent move(QEvent::MouseMove, c + QPoint(3, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.view.viewport(), &move);
        QCOMPARE(delegate.pressedKey(), uchar(255));
        QTest::mouseRelease(t.view.viewport(), Qt::LeftButton, {}, c + QPoint(3, 0));
        // The release still emits although pressedKey went back to 255 on the move, so the signal
        // must not depend on that value.
        QCOMPARE(pressed.count(), 2);
        QCOMPARE(pressed.at(1).at(0).value<qint8>(), qint8(127));

        delegate.setEnabled(false);
        // This cell emitted at the start of the test, so an unchanged count comes from
        // setEnabled(false) and not from the cell.
        QTest::mouseClick(t.view.viewport(), Qt::LeftButton, {}, t.centre(0, 2));
        QCOMPARE(pressed.count(), 2);
    }

    void infoPopup()
    {
        Table t;
        HTableInfoItem delegate;
        const QString longText = QStringLiteral("Длинный текст пояснения, ").repeated(10);
        t.model.setData(t.model.index(0, 0), longText, Qt::UserRole + 4);
        // Row 1 has nothing under Qt::UserRole + 4, and without a text there is no popup.
        QVERIFY(!delegate.createEditor(t.view.viewport(), QStyleOptionViewItem(), t.model.index(1, 0)));
        // Declared after the table, so the label is destroyed before the viewport it was created
        // for; a child that dies first leaves its parent's list and is not deleted twice.
        std::unique_ptr<QWidget> w(
            delegate.createEditor(t.view.viewport(), QStyleOptionViewItem(), t.model.index(0, 0)));
        auto *label = qobject_cast<QLabel *>(w.get());
        QVERIFY(label);
        QCOMPARE(label->text(), longText);
        QVERIFY(label->wordWrap());
        // The label lies over the cells, and without its own background they would show through
        // the text.
        QVERIFY(label->autoFillBackground());
    }

    void checkSquare_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("square");
        QTest::newRow("checked") << int(Qt::Checked) << true;
        QTest::newRow("partly") << int(Qt::PartiallyChecked) << false;
        QTest::newRow("unchecked") << int(Qt::Unchecked) << false;
    }
    void checkSquare()
    {
        QFETCH(int, state);
        QFETCH(bool, square);
        // The colour source is static and so shared by all HTableCheckItem objects, which is why
        // it is reset at the end. Only channel 3, the one stored in the model below, gets a valid
        // colour.
        HTableCheckItem::setColorSource(
            [](int channel) { return channel == 3 ? QColor(Qt::red) : QColor(); });
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), state, Qt::CheckStateRole);
        model.setData(model.index(0, 0), 3, Qt::UserRole + 3);
        HTableCheckItem delegate;
        QImage image(200, 40, QImage::Format_ARGB32);
        // A known background: where no square is drawn the probed pixel does not turn out red by
        // chance.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        // The right edge of this QRect is 199, not 200, so the square spans x 185 to 194 and y 14
        // to 23; the pixel probed below, 189 by 20, lies inside it.
        option.rect = QRect(0, 0, 200, 40);
        delegate.paint(&painter, option, model.index(0, 0));
        // Painting must be finished before the image is read.
        painter.end();
        // Inside the square: right - 14 .. right - 5, centre - 5 .. centre + 4.
        QCOMPARE(image.pixelColor(199 - 10, 20) == QColor(Qt::red), square);
        HTableCheckItem::setColorSource({});
    }

    void headerCheckBox()
    {
        Table t;
        auto *header = new HHeaderViewCheck(Qt::Horizontal, &t.view);
        // The view takes ownership of the header, so the test does not delete it.
        t.view.setHorizontalHeader(header);
        header->setSectionResizeMode(QHeaderView::Fixed);
        // With fixed widths the sections start at 0, 150 and 300, all within the 600-pixel view,
        // and the click positions below can be worked out.
        header->setDefaultSectionSize(150);
        header->setCheckable(0, true);
        // Header states are plain numbers, unlike Qt::CheckState where checked is 2: a click takes
        // 2 to 1, reported as true, and the next takes 1 to 0, reported as false.
        header->setChecked(0, 2);
        QCOMPARE(header->checkState(0), uchar(2));
        QSignalSpy toggled(header, &HHeaderViewCheck::toggled);
        QSignalSpy clicked(header, &HHeaderViewCheck::signalSectionClick);
        const int y = header->height() / 2;
        // The middle of the box, which is drawn 3 pixels in from the left edge of its section.
        const QPoint box(header->sectionViewportPosition(0) + 3 + header->indicatorRect().width() / 2, y);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
        QCOMPARE(header->checkState(0), uchar(1));
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(1).toBool(), true);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
        QCOMPARE(header->checkState(0), uchar(0));
        QCOMPARE(toggled.at(1).at(1).toBool(), false);
        // A press on the checkable section away from the box does nothing.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(140, y));
        QCOMPARE(toggled.count(), 2);
        QCOMPARE(clicked.count(), 0);
        // A non-checkable section: released over itself, one click; over another, none.
        const QPoint second(header->sectionViewportPosition(1) + 20, y);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 1);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, second);
        // Pressed at x 170 in section 1, released at x 320 in section 2: the header must remember
        // where the press began to tell this from a click.
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {},
                            QPoint(header->sectionViewportPosition(2) + 20, y));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(toggled.count(), 2);
    }

    void commonSetup()
    {
        SizedModel model;
        HTableView view;
        view.setModel(&model);
        // Called after setModel, since the row height is expected from the model's cell size and
        // section 0, queried below, exists only once there is a model.
        HTableView::setupView(&view);
        QCOMPARE(view.verticalHeader()->defaultSectionSize(), model.cellSize().height());
        QVERIFY(view.verticalHeader()->isHidden());
        QCOMPARE(view.selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(view.horizontalHeader()->stretchLastSection());
        QCOMPARE(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    }
};

// Creates the application object that widgets need, then runs the tests. The moc output is
// included after it because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestDelegates)
#include "tst_delegates.moc"

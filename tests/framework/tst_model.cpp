/*
 * Exercises the framework's table, list and tree models through small concrete subclasses that
 * supply just enough rows, values and items for the base classes to be observed. Qt Test calls the
 * slots in declaration order after initTestCase(), which has to come first because it creates the
 * GlobalTexts instance and sets the header font that later checks compare against. A function
 * ending in _data fills a table of cases, and the slot of the same name runs once per case. Models
 * are built afresh inside each test, so what carries over between tests is global: the texts, the
 * font and the registered main window.
 */
#include "framework/FontHandler.h"
#include "framework/GlobalTexts.h"
#include "framework/HAbstractTableModel.h"
#include "framework/HListModel.h"
#include "framework/HParameter.h"
#include "framework/HParameterTableModel.h"
#include "framework/HTableModel.h"
#include "framework/HTreeView.h"
#include "framework/MainWindowHooks.h"
#include "framework/ModelTree.h"

#include "OffscreenLeaks.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// Smallest concrete table over the abstract base.
class PlainTable : public HAbstractTableModel {
public:
    using HAbstractTableModel::HAbstractTableModel;
    // A valid parent is a cell, and cells of a flat table have no children, so both counts drop to
    // 0 there. Returning 3 regardless would make every cell look like the root of another table.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 3;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 2;
    }
};

// A parameter table filled the way the derived models fill it.
class ParameterTable : public HParameterTableModel {
public:
    // The rows keep the addresses of the parameter members below, so the parameters live exactly
    // as long as the model. Rows go in as temperature, hidden, mode, serial; with two of them
    // suppressed, the visible row 0 is temperature and visible row 1 is mode.
    explicit ParameterTable(QObject *parent = nullptr)
        : HParameterTableModel(parent), temperature(QStringLiteral("Температура"), -10, 100),
          mode(QStringLiteral("Режим"), &GlobalTexts::instance()->listChannelModes),
          serial(QStringLiteral("Серийный номер"), 15), hidden(QStringLiteral("Скрытый"), 0, 5)
    {
        temperature.setValue(23);
        mode.setValue(1);
        serial.setString(QStringLiteral("A-17"));
        // One of two independent ways to drop a row: here the parameter itself is invisible, while
        // the serial row is switched off by the row's own flag.
        hidden.setVisible(false);
        rowList.append(ParameterRow(&temperature, QStringLiteral("prConTemperature"), QStringLiteral("&T"),
                                    &GlobalTexts::instance()->unitCelsius));
        rowList.append(ParameterRow(&hidden, QStringLiteral("prHidden")));
        rowList.append(ParameterRow(&mode, QStringLiteral("prMode")));
        ParameterRow off(&serial, QStringLiteral("prSerial"));
        off.visible = 0;
        rowList.append(off);
        // Has to follow the last append and both visibility changes, since the visible row count
        // is brought up to date here and not by the flags themselves.
        updateVisibleRows();
        // The base starts with 2 columns; 4 brings the action and marker columns into range for
        // the role checks.
        columns = 4;
    }
    // Both kinds of hiding are undone inside one model reset, so listeners see the row count go
    // from 2 to 4 as a single change. The 3 is a position in rowList, which counts suppressed rows
    // too, and not a visible row number.
    void showAll()
    {
        beginResetModel();
        rowList[3].visible = 1;
        hidden.setVisible(true);
        updateVisibleRows();
        endResetModel();
    }

    ParameterDouble temperature;
    ParameterEnum mode;
    ParameterString serial;
    ParameterInt hidden;
};

// List whose length is the plain field n and whose display value is the row number. With n = 3,
// rows 0 to 2 yield their number and row 3 yields an empty QVariant.
class CountedList : public HListModel {
public:
    using HListModel::HListModel;
    int count() const override { return n; }
    bool isEmpty() const override { return n == 0; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole && isValidRow(index.row()) ? QVariant(index.row()) : QVariant();
    }
    // Assigning to it emits nothing; once anything listens to the model, resetModel() has to
    // follow.
    int n = 3;
};

// Table counterpart of the counted list. It leaves isEmpty() alone on purpose of the check in
// listAndTableBases(), which reads the base's own answer.
class CountedTable : public HTableModel {
public:
    using HTableModel::HTableModel;
    int count() const override { return n; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole && isValidRow(index.row()) ? QVariant(index.row()) : QVariant();
    }
    int n = 3;
};

// Counts its destruction.
class CountedItem : public ModelTreeItem {
public:
    CountedItem(ModelTreeItem *parent, int *deleted) : ModelTreeItem(parent), m_deleted(deleted) {}
    ~CountedItem() override { ++*m_deleted; }

private:
    // Borrowed counter, written from the destructor, so it must outlive every item that points to
    // it.
    int *m_deleted;
};

// The parent is named twice because the constructor only records the upward link, while
// appendChild() enters the item in the parent's list. Without the second step row() would return
// -1. The parent must not be null, and it owns the returned item from here on.
ModelTreeItem *addItem(ModelTreeItem *parent, const QString &text, int id)
{
    auto *item = new ModelTreeItem(parent);
    item->setText(text);
    item->setId(id);
    parent->appendChild(item);
    return item;
}

// root "Архив" with  A(1) [A1(11), A2(12) [A2a(121)]], B(2), C(3) [C1(31)]
class ArchiveTree : public ModelTree {
public:
    // The ids spell the path through the tree: 12 is the second child of A(1), and 121 the first
    // child of that. The root is not a row itself; its text appears as the horizontal header.
    explicit ArchiveTree(QObject *parent = nullptr) : ModelTree(parent)
    {
        root = new ModelTreeItem(nullptr);
        root->setText(QStringLiteral("Архив"));
        ModelTreeItem *a = addItem(root, QStringLiteral("A"), 1);
        addItem(a, QStringLiteral("A1"), 11);
        ModelTreeItem *a2 = addItem(a, QStringLiteral("A2"), 12);
        addItem(a2, QStringLiteral("A2a"), 121);
        addItem(root, QStringLiteral("B"), 2);
        ModelTreeItem *c = addItem(root, QStringLiteral("C"), 3);
        addItem(c, QStringLiteral("C1"), 31);
    }
    // Deleting the root is enough, as an item deletes its children with it.
    ~ArchiveTree() override { delete root; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return columns ? columns : ModelTree::columnCount(parent);
    }
    // 0 means the base class decides; any other value is reported as the column count for every
    // parent.
    int columns = 0;
    // Only the display text is answered here. Other roles go on to the base, which returns the
    // item's id under Qt::UserRole, for example 1 for A.
    QVariant data(const QModelIndex &index, int role) const override
    {
        ModelTreeItem *item = itemOf(index);
        if (item && role == Qt::DisplayRole)
            return item->text();
        return ModelTree::data(index, role);
    }
    // The tree keeps ownership; callers may look at the item but must not delete it.
    ModelTreeItem *rootItem() const { return root; }
};

} // namespace

class TestModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void abstractTableAnswersNothing();
    void cellSize_data();
    void cellSize();
    void cellSizeInMainWindowFont();

    void parameterTableHeaders_data();
    void parameterTableHeaders();
    void parameterTableEditability();
    void parameterTableRoles_data();
    void parameterTableRoles();
    void parameterTableVisibleRows();
    void parameterTableHooks();

    void listAndTableBases();
    void validRows_data();
    void validRows();
    void modifiedUnderMutex();

    void treeStructure();
    void treeIndexList();
    void treeDeletesSubtree();
    void treeModelTester();
};

// GlobalTexts must exist before a ParameterTable is constructed, because its constructor takes
// addresses inside the instance. The font gets a distinctive weight so that header checks can
// recognise it.
void TestModel::initTestCase()
{
    GlobalTexts::create();
    FontHandler::instance().headerFont = QFont(QStringLiteral("Sans"), 13, QFont::DemiBold);
}

void TestModel::abstractTableAnswersNothing()
{
    PlainTable m;
    // The size in force before any call of setCellSize().
    QCOMPARE(m.cellSize(), QSize(300, 50));
    for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::SizeHintRole), int(Qt::UserRole),
                     int(Qt::UserRole) + 4}) {
        QVERIFY(!m.data(m.index(0, 0), role).isValid());
        QVERIFY(!m.data(QModelIndex(), role).isValid());
    }
    QVERIFY(!m.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
    QVERIFY(!m.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    // Section 7 lies beyond the three rows of PlainTable: the header font is handed out without
    // regard to the section's range.
    const QVariant font = m.headerData(7, Qt::Vertical, Qt::FontRole);
    QCOMPARE(font.value<QFont>(), FontHandler::instance().headerFont);
    QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().weight(), int(QFont::DemiBold));
}

// The two cases sit far from the switching point, so the outcome holds for any ordinary font: 5000
// by 400 exceeds the text "ab", and eighty wide letters exceed 10 by 1.
void TestModel::cellSize_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("minHeight");
    QTest::addColumn<bool>("minimumsWin");

    QTest::newRow("minimums larger") << QStringLiteral("ab") << 5000 << 400 << true;
    QTest::newRow("text larger") << QString(80, QLatin1Char('W')) << 10 << 1 << false;
}

void TestModel::cellSize()
{
    QFETCH(QString, sample);
    QFETCH(int, minWidth);
    QFETCH(int, minHeight);
    QFETCH(bool, minimumsWin);
    PlainTable m;
    m.setCellSize(sample, minWidth, minHeight);
    if (minimumsWin) {
        QCOMPARE(m.cellSize(), QSize(minWidth, minHeight));
    } else {
        // Measured in the application font (no main window registered here).
        const QFontMetrics fm(QApplication::font());
        // The measured width covers the sample plus three spaces, then 10 pixels of margin; the
        // height gets 15. If the padded text measured 800 by 20, the cell would be 810 by 35.
        QCOMPARE(m.cellSize().width(), fm.horizontalAdvance(sample + QStringLiteral("   ")) + 10);
        QCOMPARE(m.cellSize().height(), fm.height() + 15);
        QVERIFY(m.cellSize().width() > fm.horizontalAdvance(sample));
    }
}

// With a main window registered, its font is used for measuring in place of the application font.
// Tripling the point size keeps the two results clearly apart.
void TestModel::cellSizeInMainWindowFont()
{
    QWidget window;
    QFont big = QApplication::font();
    big.setPointSize(big.pointSize() * 3);
    window.setFont(big);
    MainWindowHooks::registerWindow(&window);
    PlainTable m;
    const QString sample = QStringLiteral("Значение пониженной яркости");
    // Zero minimums leave the decision to the text. The window has to be registered by now, as the
    // measuring is done in this call.
    m.setCellSize(sample, 0, 0);
    // Unregistered before the first comparison, because a failing QCOMPARE returns at once and
    // would leave a pointer to a destroyed window behind. It also restores the state cellSize()
    // counts on.
    MainWindowHooks::registerWindow(nullptr);
    const QFontMetrics fm(window.font());
    QCOMPARE(m.cellSize(),
             QSize(fm.horizontalAdvance(sample + QStringLiteral("   ")) + 10, fm.height() + 15));
    QVERIFY(m.cellSize().height() > QFontMetrics(QApplication::font()).height() + 15);
}

void TestModel::parameterTableHeaders_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("h0") << 0 << int(Qt::Horizontal) << QVariant(QString::fromUtf8("Название"));
    QTest::newRow("h1") << 1 << int(Qt::Horizontal) << QVariant(QString::fromUtf8("Значение"));
    QTest::newRow("h2") << 2 << int(Qt::Horizontal) << QVariant(QString::fromUtf8("Действие"));
    QTest::newRow("h3") << 3 << int(Qt::Horizontal) << QVariant(QString::fromUtf8("Метка шаблона"));
    // Section 4 is the first one past the four known titles and yields an empty QVariant.
    QTest::newRow("h4 no text") << 4 << int(Qt::Horizontal) << QVariant();
    QTest::newRow("v0") << 0 << int(Qt::Vertical) << QVariant(QStringLiteral("1"));
    // Vertical headers count from 1, so section 9 reads "10".
    QTest::newRow("v9") << 9 << int(Qt::Vertical) << QVariant(QStringLiteral("10"));
}

// The model has no rows and only 2 columns, yet sections 2, 3 and vertical 9 are answered: header
// texts do not depend on the current counts.
void TestModel::parameterTableHeaders()
{
    QFETCH(int, section);
    QFETCH(int, orientation);
    QFETCH(QVariant, expected);
    HParameterTableModel m;
    QCOMPARE(m.columnCount(), 2);
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.headerData(section, Qt::Orientation(orientation), Qt::DisplayRole), expected);
    QCOMPARE(m.headerData(section, Qt::Orientation(orientation), Qt::FontRole).value<QFont>(),
             FontHandler::instance().headerFont);
    QVERIFY(!m.headerData(section, Qt::Orientation(orientation), Qt::ToolTipRole).isValid());
}

// Column 1, the value, is the only editable one; cells in the other columns can still be selected
// and are enabled.
void TestModel::parameterTableEditability()
{
    ParameterTable m;
    for (int row = 0; row < m.rowCount(); ++row) {
        for (int column = 0; column < m.columnCount(); ++column) {
            const Qt::ItemFlags f = m.flags(m.index(row, column));
            QCOMPARE(bool(f & Qt::ItemIsEditable), column == 1);
            QVERIFY(f & Qt::ItemIsEnabled);
            QVERIFY(f & Qt::ItemIsSelectable);
        }
    }
    QVERIFY(!(m.flags(QModelIndex()) & Qt::ItemIsEditable));
}

void TestModel::parameterTableRoles_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    const int U = Qt::UserRole;
    QTest::newRow("name") << 0 << 0 << int(Qt::DisplayRole) << QVariant(QString::fromUtf8("Температура"));
    QTest::newRow("value and unit") << 0 << 1 << int(Qt::DisplayRole) << QVariant(QString::fromUtf8("23 °C"));
    QTest::newRow("edit role") << 0 << 1 << int(Qt::EditRole) << QVariant(QString::fromUtf8("23 °C"));
    QTest::newRow("action column") << 0 << 2 << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("marker") << 0 << 3 << int(Qt::DisplayRole) << QVariant(QStringLiteral("&T"));
    // The stored value 1 is shown as the matching entry of the mode list. Mode stands in visible
    // row 1 although it was appended third, because the hidden row before it is skipped.
    QTest::newRow("enum text, no unit")
        << 1 << 1 << int(Qt::DisplayRole) << QVariant(QString::fromUtf8("Воспроизведение"));
    // The base leaves the button, colour and info roles empty; the cases pin that down.
    QTest::newRow("button key +1") << 0 << 1 << U + 1 << QVariant();
    QTest::newRow("button text +2") << 0 << 1 << U + 2 << QVariant();
    QTest::newRow("colour mark +3") << 0 << 0 << U + 3 << QVariant();
    QTest::newRow("info text +4") << 0 << 1 << U + 4 << QVariant();
    // Only two rows are visible, so row 2 is out of range and gives no data, though rowList holds
    // more entries.
    QTest::newRow("no row 2") << 2 << 0 << int(Qt::DisplayRole) << QVariant();
}

void TestModel::parameterTableRoles()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    ParameterTable m;
    // The cases above use bare offsets from Qt::UserRole, so these lines tie the offsets to the
    // named roles.
    QCOMPARE(ParameterRole, int(Qt::UserRole));
    QCOMPARE(ButtonKeyRole, Qt::UserRole + 1);
    QCOMPARE(ButtonTextRole, Qt::UserRole + 2);
    QCOMPARE(ColorMarkRole, Qt::UserRole + 3);
    QCOMPARE(InfoTextRole, Qt::UserRole + 4);
    QCOMPARE(m.data(m.index(row, column), role), expected);
    // The parameter of the row under Qt::UserRole, for the editing delegate.
    if (row < m.rowCount()) {
        // The pointer travels as void *, so it must be cast back to HParameter * and not to a
        // derived type.
        HParameter *p = static_cast<HParameter *>(m.data(m.index(row, 1), Qt::UserRole).value<void *>());
        QCOMPARE(p, m.parameterAt(row));
        // The cast gives both branches the common type HParameter *; the two derived pointer types
        // would not combine by themselves.
        QVERIFY(p == (row == 0 ? static_cast<HParameter *>(&m.temperature) : &m.mode));
    }
}

void TestModel::parameterTableVisibleRows()
{
    ParameterTable m;
    QCOMPARE(m.rowCount(), 2); // hidden parameter and unshown row left out
    QCOMPARE(m.columnCount(), 4);
    // parameterAt() takes a visible row and answers null on either side of the range.
    QCOMPARE(m.parameterAt(2), nullptr);
    QCOMPARE(m.parameterAt(-1), nullptr);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    m.showAll();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m.rowCount(), 4);
    // After showAll() the formerly hidden parameter moves into row 1 with its value 0 and no unit,
    // and serial appears as row 3.
    QCOMPARE(m.data(m.index(1, 1)).toString(), QStringLiteral("0"));
    QCOMPARE(m.data(m.index(3, 1)).toString(), QStringLiteral("A-17"));
    QCOMPARE(m.headerData(3, Qt::Horizontal).toString(), QString::fromUtf8("Метка шаблона"));
    // The tester runs its consistency checks on construction, here against the model after its
    // reset, and reports a violation as a test failure.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestModel::parameterTableHooks()
{
    HParameterTableModel m;
    QVERIFY(m.configName().isEmpty());
    m.exchangeSettings(nullptr); // nothing in the base
}

void TestModel::listAndTableBases()
{
    CountedList list;
    QCOMPARE(list.rowHeight(), 45);
    QVERIFY(!list.isModified());
    QCOMPARE(list.rowCount(), 3);
    QCOMPARE(list.columnCount(QModelIndex()), 1);
    // An entry taken as parent has no rows: the list is flat.
    QCOMPARE(list.rowCount(list.index(0, 0)), 0);
    QCOMPARE(list.maxCount(), 0);
    QVERIFY(!list.hookA());
    QVERIFY(!list.hookB());
    QSignalSpy aboutList(&list, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy resetList(&list, &QAbstractItemModel::modelReset);
    list.n = 5;
    // The new length is announced here, with one signal before and one after the reset.
    list.resetModel();
    QCOMPARE(aboutList.count(), 1);
    QCOMPARE(resetList.count(), 1);
    QCOMPARE(list.rowCount(), 5);
    QAbstractItemModelTester listTester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);

    CountedTable table;
    QCOMPARE(table.rowHeight(), 45);
    QCOMPARE(table.rowCount(), 3);
    QCOMPARE(table.columnCount(), 1);
    QVERIFY(table.isEmpty()); // the base answer, whatever the count
    QVERIFY(!table.hookA());
    QSignalSpy resetTable(&table, &QAbstractItemModel::modelReset);
    table.resetModel();
    QCOMPARE(resetTable.count(), 1);
    QAbstractItemModelTester tableTester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);

    HListModel *bare = new CountedList;
    bare->setModified(true);
    QVERIFY(bare->isModified());
    // Deleting through the base pointer relies on the virtual destructor inherited from QObject.
    delete bare;
}

// A row is valid when 0 <= row < count. With 3 rows, 2 passes and 3 fails; with none, even 0
// fails.
void TestModel::validRows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("valid");
    QTest::newRow("-1") << 3 << -1 << false;
    QTest::newRow("0") << 3 << 0 << true;
    QTest::newRow("last") << 3 << 2 << true;
    QTest::newRow("count") << 3 << 3 << false;
    QTest::newRow("empty list 0") << 0 << 0 << false;
}

void TestModel::validRows()
{
    QFETCH(int, count);
    QFETCH(int, row);
    QFETCH(bool, valid);
    CountedList list;
    list.n = count;
    CountedTable table;
    table.n = count;
    QCOMPARE(list.isValidRow(row), valid);
    QCOMPARE(table.isValidRow(row), valid);
}

// setModified takes the mutex: while a worker holds the lock it waits.
void TestModel::modifiedUnderMutex()
{
    CountedTable table;
    // Locked before the thread starts, otherwise the thread could set the flag first and nothing
    // would be shown to wait.
    table.lock();
    // Atomic because one thread writes it while the other reads it without the model's lock.
    std::atomic<bool> stored{false};
    std::thread gui([&] {
        table.setModified(true);
        stored = true;
    });
    // Gives the thread time to reach setModified() and block there; without the pause, an unset
    // flag might only mean that it had not started.
    QTest::qWait(50);
    QVERIFY(!stored);
    QVERIFY(!table.isModified());
    // Must come before join(): the thread cannot finish while this one holds the lock, so the
    // reverse order would hang.
    table.unlock();
    gui.join();
    QVERIFY(stored);
    QVERIFY(table.isModified());

    CountedList list;
    list.lock();
    std::thread other([&] { list.setModified(true); });
    QTest::qWait(20);
    QVERIFY(!list.isModified());
    list.unlock();
    other.join();
    QVERIFY(list.isModified());
}

void TestModel::treeStructure()
{
    ArchiveTree m;
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.columnCount(), 1);
    const QModelIndex a = m.index(0, 0);
    QVERIFY(a.isValid());
    QVERIFY(!m.parent(a).isValid()); // top level
    QCOMPARE(m.data(a, Qt::UserRole).toInt(), 1);
    QCOMPARE(m.rowCount(a), 2);
    QVERIFY(!m.index(0, 1).isValid()); // one column only
    m.columns = 2;                     // a derived tree with a second column
    QVERIFY(m.index(0, 1).isValid());
    // Children hang on column 0 only, so the second column of A reports none although A has two.
    QCOMPARE(m.rowCount(m.index(0, 1)), 0); // column 1 has no children
    m.columns = 0;
    QVERIFY(!m.index(3, 0).isValid());
    const QModelIndex a2 = m.index(1, 0, a);
    QCOMPARE(m.data(a2, Qt::UserRole).toInt(), 12);
    // Equal indexes agree in row, column, internal data and model, so parent() has to rebuild
    // exactly the index that index() returned.
    QCOMPARE(m.parent(a2), a);
    const QModelIndex a2a = m.index(0, 0, a2);
    QCOMPARE(m.parent(a2a), a2);
    QCOMPARE(m.parent(a2a).row(), 1);
    QVERIFY(!m.data(a2a, Qt::ToolTipRole).isValid());
    QVERIFY(!m.data(QModelIndex(), Qt::UserRole).isValid());
    // The title is the text of the root item.
    QCOMPARE(m.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("Архив"));
    QVERIFY(!m.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    QCOMPARE(m.headerData(0, Qt::Vertical, Qt::FontRole).value<QFont>(), FontHandler::instance().headerFont);

    ModelTreeItem *root = m.rootItem();
    QCOMPARE(root->row(), 0); // no parent
    QCOMPARE(root->child(2)->row(), 2);
    QCOMPARE(root->child(3), nullptr);
    QCOMPARE(root->child(-1), nullptr);
    // Lives on the stack, which works because the root never lists it and so will not delete it.
    // row() searches the parent's children, finds nothing and returns -1; type and id show their
    // defaults.
    ModelTreeItem stray(root); // parent set but not among its children
    QCOMPARE(stray.row(), -1);
    QCOMPARE(stray.type(), -1);
    QCOMPARE(stray.id(), -1);

    // Declared after the model, so the view is destroyed first and never outlives what it
    // displays.
    HTreeView view;
    view.setModel(&m);
    view.expandAll();
    QCOMPARE(view.model(), &m);
}

// indexList() goes depth first, each item ahead of its children: A2a follows A2 and comes before
// B. It lists column 0 only, one index per item.
void TestModel::treeIndexList()
{
    ArchiveTree m;
    QStringList order;
    for (const QModelIndex &i : m.indexList())
        order << m.data(i, Qt::DisplayRole).toString();
    QCOMPARE(order, (QStringList{"A", "A1", "A2", "A2a", "B", "C", "C1"}));
    for (const QModelIndex &i : m.indexList())
        QCOMPARE(i.column(), 0);

    ModelTree empty; // no root: an empty tree
    QCOMPARE(empty.rowCount(), 0);
    QVERIFY(empty.indexList().isEmpty());
    QVERIFY(!empty.index(0, 0).isValid());
}

void TestModel::treeDeletesSubtree()
{
    int deleted = 0;
    auto *top = new CountedItem(nullptr, &deleted);
    auto *mid = new CountedItem(top, &deleted);
    top->appendChild(mid);
    mid->appendChild(new CountedItem(mid, &deleted));
    mid->appendChild(new CountedItem(mid, &deleted));
    top->appendChild(new CountedItem(top, &deleted));
    // Counts direct children only: mid and the leaf beside it, not the two leaves below mid.
    QCOMPARE(top->childCount(), 2);

    mid->clearChildren();
    QCOMPARE(deleted, 2);
    QCOMPARE(mid->childCount(), 0);

    mid->appendChild(new CountedItem(mid, &deleted));
    // Removes four items: top, mid, the leaf just added and the leaf beside mid. With the two
    // cleared earlier the counter reaches 6.
    delete top; // the whole subtree goes with it
    QCOMPARE(deleted, 6);
}

void TestModel::treeModelTester()
{
    ArchiveTree m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Walks the whole tree while the tester is attached and listening to the model's signals.
    m.indexList();
}

// Supplies main() with the application object that fonts and widgets need. The moc include after
// it is required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestModel)
#include "tst_model.moc"

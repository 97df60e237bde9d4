/*
 * Builds a page with the serials on the left and, on the right, a date field above the records
 * table. Selecting a serial drives the rest: its text goes to the list model, which reads the
 * dates and then loads the records; a change of the date repeats only that last step. The page
 * asks the list model which serial is current and keeps no copy of its own. Since reading the list
 * again can move the selection, the serial is noted before each read and selected again afterwards
 * if it is still listed.
 */
#include "calibration/TabCalibDatabase.h"

#include "calibration/DatabaseCalibHandler.h"
#include "calibration/GradDatabase.h"
#include "calibration/ModelDatabaseCalibDataTable.h"
#include "calibration/ModelDatabaseCalibList.h"
#include "framework/GlobalTexts.h"
#include "framework/HButtonDialog.h"
#include "framework/HMessageBox.h"
#include "framework/HTableInfoItem.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"
#include "framework/TabId.h"

#include <QComboBox>
#include <QCompleter>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The fallback is used only while there is no GlobalTexts instance; a text that the instance holds
// empty is returned empty. The literals are Cyrillic, hence the decoding from UTF-8.
QString globalText(QString GlobalTexts::*member, const char *fallback)
{
    if (GlobalTexts *t = GlobalTexts::instance())
        return t->*member;
    return QString::fromUtf8(fallback);
}

} // namespace

TabCalibDatabase::TabCalibDatabase(QWidget *parent)
    : Tab(tr("База данных НАВУ"), TabId::CalibDatabase, parent)
{
    // Both models must be created before instance() is asked: the pointers are used below without
    // a null check.
    ModelDatabaseCalibList::create(this);
    ModelDatabaseCalibDataTable::create(this);
    m_list = ModelDatabaseCalibList::instance();
    m_table = ModelDatabaseCalibDataTable::instance();
    setLayoutTarget(contentWidget());

    auto *left = new QWidget(contentWidget());
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    m_serialView = new HTableView(left);
    m_serialView->setModel(m_list);
    HTableView::setupView(m_serialView);
    m_serialView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_serialView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_serialView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_serialView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_serialView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_serialView->verticalHeader()->setVisible(true);
    leftLayout->addWidget(m_serialView);
    leftLayout->addSpacing(5);
    m_filterBox = new QComboBox(left);
    m_filterBox->setEditable(true);
    // The box takes at most 25 entries: presets beyond that are not added, and a text typed later
    // finds no place once the box is full.
    m_filterBox->setMaxCount(25);
    m_filterBox->addItems(*m_list->filterPresets());
    auto *completer = new QCompleter(*m_list->completerWords(), m_filterBox);
    m_filterBox->lineEdit()->setCompleter(completer);
    leftLayout->addWidget(m_filterBox);
    // Wide enough for the column caption and the row numbers.
    left->setMinimumWidth(m_serialView->horizontalHeader()->sectionSizeHint(0) +
                          m_serialView->fontMetrics().horizontalAdvance(QStringLiteral("0000")) +
                          2 * m_serialView->frameWidth() + 16);

    // Created without a parent because the scroll area takes ownership in setWidget below.
    m_rightPanel = new QWidget;
    auto *rightLayout = new QVBoxLayout(m_rightPanel);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(5);
    m_dateField = new PrField(m_list->dateChoice(), m_rightPanel, 2);
    rightLayout->addWidget(m_dateField);
    m_dataView = new HTableView(m_rightPanel);
    m_dataView->setModel(m_table);
    HTableView::setupView(m_dataView);
    m_dataView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dataView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_dataView->setItemDelegateForColumn(1, new HTableInfoItem(m_dataView));
    m_dataView->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    m_table->setDetailsShown(true);
    rightLayout->addWidget(m_dataView);
    rightLayout->addStretch();
    auto *rowWidget = new QWidget(m_rightPanel);
    auto *rowLayout = new QHBoxLayout(rowWidget);
    rowLayout->setContentsMargins(5, 5, 5, 5);
    rowLayout->addStretch();
    rightLayout->addWidget(rowWidget);
    auto *scroll = new QScrollArea(contentWidget());
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_rightPanel);

    addSplitter(left, scroll, 1, 20);

    m_handler = new DatabaseCalibHandler(this);

    // setModel gives a view a new selection model, so this connection has to follow it. Setting
    // another model on the view later would leave the slot tied to the old selection.
    connect(m_serialView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TabCalibDatabase::onSerailCahnged);
    connect(m_dateField, &PrField::changed, this, &TabCalibDatabase::onDataTimeEdit);
    // editingFinished comes both from Return, while the line still has the focus, and from losing
    // the focus; the test on hasFocus tells the two apart.
    connect(m_filterBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Leaving the box (a box shown over the page takes the focus) applies only a changed text.
        if (!m_filterBox->lineEdit()->hasFocus() && m_filterBox->currentText() == m_filterAsked)
            return;
        onFilterChanged();
    });
    // An entry chosen from the drop-down applies at once.
    connect(m_filterBox, QOverload<int>::of(&QComboBox::activated), this, &TabCalibDatabase::onFilterChanged);
    connect(m_table, &ModelDatabaseCalibDataTable::signalLoadFinish, this,
            &TabCalibDatabase::onDataLoadFinish);
    connect(m_list, &ModelDatabaseCalibList::signalReadModel, this, &TabCalibDatabase::onReadListModel);
    connect(m_handler, &DatabaseCalibHandler::signalSelectRow, this, &TabCalibDatabase::onHandlerRowSelect);
}

// The filter box loses the focus while the widgets are taken down, and ends its edit: no longer ours.
TabCalibDatabase::~TabCalibDatabase()
{
    // The lambda was connected with this object as its context, so this call removes it too. The
    // child widgets are deleted by the QWidget destructor, when m_filterAsked is already gone, and
    // the lambda would still read it.
    disconnect(m_filterBox->lineEdit(), nullptr, this, nullptr);
}

void TabCalibDatabase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Taken before the read, which may make another serial current. If the old one is no longer
    // listed, the selection the read left stays; unlike readDatabase, no message is shown from
    // here when the read fails.
    const QString chosen = m_list->currentSerial();
    m_list->readSerials();
    selectChosenSerial(chosen);
}

// The re-read list has made the connected calibrator's serial current: the
// serial chosen before takes its place again while it is still listed.
bool TabCalibDatabase::selectChosenSerial(const QString &chosen)
{
    // An empty serial counts as not found and is never looked up. With serials 101, 205, 310 and
    // 205 chosen, the row is 1; with 400 chosen it is -1 and the caller decides what to show.
    const int row = chosen.isEmpty() ? -1 : m_list->serials().indexOf(chosen);
    if (row < 0)
        return false;
    m_serialView->setCurrentIndex(m_list->index(row, 0));
    // If the row was already current, setCurrentIndex signals no change and onSerailCahnged does
    // not run, so the dates and records are read directly. If the slot has run and the model
    // already names this serial, a second read is spared.
    if (m_list->currentSerial() != chosen)
        showSerial(chosen);
    return true;
}

void TabCalibDatabase::updateView()
{
    fitTableHeight(m_dataView);
    // The width follows the font: with an "a" of 7 pixels the panel keeps at least 770, and a
    // narrower scroll area scrolls instead of squeezing the table.
    m_rightPanel->setMinimumWidth(110 * QFontMetrics(font()).horizontalAdvance(QLatin1Char('a')));
    Tab::updateView();
}

// Goes through the same steps as showSerial with an empty serial, leaving the selection in the
// serial view alone.
void TabCalibDatabase::selectNoSerial()
{
    m_dateField->setUpdatesEnabled(false);
    m_list->readDates(QString());
    m_dateField->setUpdatesEnabled(true);
    m_dateField->refresh();
    m_list->loadSelectedRecords();
}

// Ends in one of three states, tried in this order: the serial chosen before is selected again,
// the serial that the read itself made current stays, or no serial is shown at all.
void TabCalibDatabase::readDatabase()
{
    // Records a held file kept out are tried first, so that the list shows them.
    if (m_list->queuedCount() > 0)
        m_list->writeRecords();
    const QString chosen = m_list->currentSerial();
    // A busy or damaged file is told by the file itself, once: no second box for the same cause.
    if (!m_list->readSerials() && !GradDatabase::lastFailureTold())
        showMessage(tr("Ошибка чтения данных!"));
    if (selectChosenSerial(chosen))
        return;
    if (m_list->currentSerialIndex().isValid())
        return; // the connected calibrator's serial, selected with the list
    selectNoSerial();
}

void TabCalibDatabase::deleteRecords()
{
    // Serial and date are noted before the dialogs open, so the deletion applies to what stood on
    // the page when the button was pressed, even if the selection moves meanwhile.
    const QModelIndexList selected = m_serialView->selectionModel()->selectedIndexes();
    const QString serial = m_list->currentSerial();
    const uchar dateCode = m_list->dateChoice()->value();
    const bool chosen = !selected.isEmpty() && !serial.isEmpty();

    const QString bySerial = tr("Удалить данные для серийного номера");
    const QString byDate = tr("Удалить данные для даты");
    // The ids decide what follows: 0 cancels, 1 deletes the whole serial, 2 deletes one date of
    // it. Without a chosen serial only the cancel button is offered.
    HButtonDialog dialog(nullptr);
    dialog.setText(tr("Удалить из базы данных?"));
    dialog.addButton(globalText(&GlobalTexts::strCancel, "Отмена"), 0);
    if (chosen) {
        dialog.addButton(bySerial, 1);
        dialog.addButton(byDate, 2);
    }
    const int id = dialog.exec();
    if (id != 1 && id != 2)
        return;

    if (!askToDrop(nullptr, (id == 1 ? bySerial : byDate) + QLatin1Char('?'),
                   globalText(&GlobalTexts::strDelete, "Удалить"),
                   globalText(&GlobalTexts::strKeep, "Оставить")))
        return;

    const bool ok =
        id == 1 ? ModelDatabaseCalibList::deleteSerial(serial) : m_list->deleteDate(serial, dateCode);
    if (!ok && !GradDatabase::lastFailureTold())
        showMessage(tr("Ошибка удаления данных!"));
    // Read again after a failure as well, so that the page shows what the database holds. If the
    // serial went with its last records, readDatabase falls back to another selection or to none.
    readDatabase();
}

// The argument holds only the newly selected cells, not the whole selection. With single selection
// the first index is enough; an empty one means the row was deselected, and an empty serial is
// shown.
void TabCalibDatabase::onSerailCahnged(QItemSelection selection)
{
    const QModelIndexList indexes = selection.indexes();
    showSerial(indexes.isEmpty() ? QString() : indexes.first().data(Qt::DisplayRole).toString());
}

void TabCalibDatabase::showSerial(const QString &text)
{
    // Repainting is held back while the dates are exchanged. The dates must be read before the
    // records, because loadSelectedRecords takes no argument and works from what the model then
    // has chosen.
    m_dateField->setUpdatesEnabled(false);
    m_list->readDates(text);
    m_dateField->setUpdatesEnabled(true);
    m_dateField->refresh();
    m_list->loadSelectedRecords();
}

void TabCalibDatabase::onDataTimeEdit()
{
    m_list->loadSelectedRecords();
}

void TabCalibDatabase::onFilterChanged()
{
    // Every Return reads the list again (records may have come since), but one Return both activates
    // the entry and ends the edit: the second signal of that pass, with the same text, reads nothing.
    const QString text = m_filterBox->currentText();
    const bool samePass = !m_filterPass.first();
    if (samePass && text == m_filterAsked)
        return;
    // Noted before the filter is applied: should that open a box, the line loses the focus and
    // editingFinished comes again, and the comparison in the lambda must already find this text.
    m_filterAsked = text;
    m_list->setFilter(text);
}

void TabCalibDatabase::onDataLoadFinish()
{
    // A load can change the number of rows, so the table height is fitted anew.
    updateView();
}

void TabCalibDatabase::onReadListModel()
{
    // The records of the current choice are loaded first; the handler may then answer with
    // signalSelectRow, and onHandlerRowSelect moves the selection.
    m_list->loadSelectedRecords();
    m_handler->selectConnectedSerial();
}

void TabCalibDatabase::onHandlerRowSelect(int row)
{
    // Moving the current row also changes the selection, so the dates and records follow through
    // onSerailCahnged.
    m_serialView->setCurrentIndex(m_list->index(row, 0));
}

/*
 * Lets the user browse stored graduation records, tick serials to compare them, delete records and
 * start a sensor pick. Selecting a serial loads its dates quietly and then its record, while a
 * change of ticks refills the selected, spread and deviation tables in that order. Filtering,
 * deleting and refreshing end in followSerial(), which brings the right-hand side in line with
 * what the list now holds. The list and record models are shared instances that can be absent,
 * hence the repeated pointer tests.
 */
#include "graduation/TabGrDatabase.h"

#include "calibration/GradDatabase.h"
#include "framework/EditField.h"
#include "framework/GlobalTexts.h"
#include "framework/HButtonDialog.h"
#include "framework/HHeaderViewCheck.h"
#include "framework/HMessageBox.h"
#include "framework/HTableEditItem.h"
#include "framework/HTableView.h"
#include "framework/PrField.h"
#include "framework/TabId.h"
#include "framework/UserMessage.h"
#include "graduation/DatabaseHandler.h"
#include "graduation/ModelDatabaseDataTable.h"
#include "graduation/ModelDatabaseList.h"
#include "graduation/ModelDatabaseTableCurrent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Takes a pointer to member so that one helper serves every shared text; the fallback has to be
// UTF-8 and is used when there is no GlobalTexts instance.
QString globalText(QString GlobalTexts::*member, const char *fallback)
{
    GlobalTexts *t = GlobalTexts::instance();
    return t ? t->*member : QString::fromUtf8(fallback);
}

// The view needs its model before this call, because both the reset connection and the header's
// section count come from it.
void setupCurveView(HTableView *view)
{
    HTableView::setupView(view);
    view->horizontalHeader()->setStretchLastSection(false);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Serial numbers and dates are read whole (also after the table is
    // rebuilt); the values share the rest.
    auto fitFirst = [view] {
        QHeaderView *header = view->horizontalHeader();
        // The count check matters for an empty table, whose header has no section 0 or 1 to set.
        for (int column = 0; column < 2 && column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    };
    if (view->model())
        QObject::connect(view->model(), &QAbstractItemModel::modelReset, view, fitFirst);
    // The connection covers later resets only, so the columns already there are fitted once by
    // hand.
    fitFirst();
    view->verticalHeader()->setVisible(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Maximum makes the size hint the upper limit of the height, so a short table does not spread
    // over the panel.
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

// Loads the dates of a serial into the date field without its change signal.
void readDatesQuietly(PrField *field, const QString &serial)
{
    // The pointer is used untested: callers check that the list exists before they come here.
    ModelDatabaseList *list = ModelDatabaseList::instance();
    field->setUpdatesEnabled(false);
    // A changed signal at this point would run onDataTimeEdit() and load a record while the dates
    // are still being replaced; the callers load it themselves afterwards. The former blocking
    // state is put back rather than plain false, so a caller that had blocked the field keeps it
    // blocked.
    const bool blocked = field->blockSignals(true);
    list->readDates(serial);
    field->blockSignals(blocked);
    field->setUpdatesEnabled(true);
    field->refresh();
}

} // namespace

// Builds the widgets and models first and connects the tab's slots last, so that nothing set up
// here can call a slot that uses a member not yet created.
TabGrDatabase::TabGrDatabase(QWidget *parent) : Tab(tr("База данных"), TabId::GrDatabase, parent)
{
    setLayoutTarget(contentWidget());
    ModelDatabaseList *list = ModelDatabaseList::instance();
    ModelDatabaseDataTable *record = ModelDatabaseDataTable::instance();

    auto *leftPanel = new QWidget(contentWidget());
    auto *leftLayout = new QVBoxLayout(leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    serialTable = new HTableView(leftPanel);
    serialTable->setModel(list);
    HTableView::setupView(serialTable);
    serialTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    serialTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    serialTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    serialTable->setSelectionMode(QAbstractItemView::SingleSelection);
    serialTable->verticalHeader()->setVisible(true);
    // The replacement header is configured and installed before fitSerials() first runs, since
    // that function asks it for the width of section 0.
    checkHeader = new HHeaderViewCheck(Qt::Horizontal, serialTable);
    checkHeader->setStretchLastSection(true);
    checkHeader->setCheckable(0, true);
    checkHeader->setSectionResizeMode(QHeaderView::Stretch);
    serialTable->setHorizontalHeader(checkHeader);
    leftLayout->addWidget(serialTable);
    // The list is as wide as its widest serial (a 14-digit one at least), so the
    // sensors can be told apart; the records' panel scrolls instead.
    auto fitSerials = [this] {
        // Starts from 14 digits plus the check box and 12 pixels of room, then lets any wider row
        // or the header raise it. An empty list therefore still gets a usable width.
        int text = serialTable->fontMetrics().horizontalAdvance(QStringLiteral("00000000000000")) +
                   serialTable->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 12;
        const QAbstractItemModel *m = serialTable->model();
        for (int row = 0; m && row < m->rowCount(); ++row)
            text = qMax(text, serialTable->sizeHintForIndex(m->index(row, 0)).width());
        const int column = qMax(text, checkHeader ? checkHeader->sectionSizeHint(0) : 0);
        // The column is only part of the widget: row numbers, the scroll bar and both frame edges
        // are added, otherwise the column would be cut by their width.
        serialTable->setMinimumWidth(column + serialTable->verticalHeader()->sizeHint().width() +
                                     serialTable->verticalScrollBar()->sizeHint().width() +
                                     2 * serialTable->frameWidth());
    };
    // New rows or changed texts can bring a wider serial, so the width is worked out again on each
    // of these signals.
    if (list) {
        connect(list, &QAbstractItemModel::modelReset, this, fitSerials);
        connect(list, &QAbstractItemModel::rowsInserted, this, fitSerials);
        connect(list, &QAbstractItemModel::dataChanged, this, fitSerials);
    }
    fitSerials();
    leftLayout->addSpacing(5);
    filterBox = new QComboBox(leftPanel);
    if (list)
        filterBox->addItems(*list->filterPresets());
    // Qt drops presets beyond 25 and ignores addItem() once the box is full, which bounds the
    // history that onFilterChanged() adds to.
    filterBox->setMaxCount(25);
    // The longest preset would widen the list's column at the records' cost;
    // the drop-down still shows every text whole.
    filterBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    filterBox->setMinimumContentsLength(12);
    filterBox->setEditable(true);
    // Only texts the list accepts join the history (onFilterChanged).
    filterBox->setInsertPolicy(QComboBox::NoInsert);
    // The line edit exists only after setEditable(true), so the completer has to be set after it.
    // The box owns the completer.
    if (list)
        filterBox->lineEdit()->setCompleter(new QCompleter(*list->completerWords(), filterBox));
    leftLayout->addWidget(filterBox);

    // Created without a parent because the scroll area takes ownership in setWidget() below.
    rightPanel = new QWidget;
    auto *rightLayout = new QVBoxLayout(rightPanel);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(5);
    // Without a list there is no date parameter, and the field is built on a null one.
    dateField = new PrField(list ? list->dateChoice() : nullptr, rightPanel, 2);
    rightLayout->addWidget(dateField);
    // One model per view, told apart by the first argument and owned by the tab. They stay empty
    // until onDataLoadFinish() and onCheckStateChanged() fill them.
    currentTable = new ModelDatabaseTableCurrent(0, this);
    selectedTable = new ModelDatabaseTableCurrent(1, this);
    spreadTable = new ModelDatabaseTableCurrent(2, this);
    deviationTable = new ModelDatabaseTableCurrent(3, this);
    // The model is set before setupCurveView(), which depends on it.
    auto curveView = [&](ModelDatabaseTableCurrent *model) {
        auto *view = new HTableView(rightPanel);
        view->setModel(model);
        setupCurveView(view);
        return view;
    };
    currentView = curveView(currentTable);
    selectedView = curveView(selectedTable);
    spreadView = curveView(spreadTable);
    deviationView = curveView(deviationTable);
    rightLayout->addWidget(currentView);
    rightLayout->addSpacing(20);
    rightLayout->addWidget(selectedView);
    rightLayout->addSpacing(20);
    rightLayout->addWidget(spreadView);
    rightLayout->addWidget(deviationView);
    rightLayout->addSpacing(20);

    detailsTable = new HTableView(rightPanel);
    detailsTable->setModel(record);
    HTableView::setupView(detailsTable);
    detailsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailsTable->setEditTriggers(QAbstractItemView::AllEditTriggers);
    detailsTable->setItemDelegateForColumn(1, new HTableEditItem(detailsTable));
    detailsTable->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    // The table starts hidden, the record model is told the same and the check box below starts
    // unticked. onAttitionCheckChanged() keeps the three in step from then on.
    detailsTable->setVisible(false);
    if (record)
        record->setDetailsShown(false);
    rightLayout->addWidget(detailsTable);
    rightLayout->addStretch();

    auto *headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(5, 5, 5, 5);
    headingRow->addWidget(new QLabel(tr("Параметры подбора"), rightPanel));
    headingRow->addStretch();
    headingRow->addWidget(new QLabel(QStringLiteral("ΔT= k·(a + b·|T|)"), rightPanel));
    headingRow->addStretch();
    detailsBox = new QCheckBox(tr("Подробно"), rightPanel);
    headingRow->addWidget(detailsBox);
    rightLayout->addLayout(headingRow);

    // The pick parameters two by two, so the page fits a 1024-pixel screen.
    auto *pickRow = new QGridLayout;
    pickRow->setContentsMargins(0, 0, 0, 0);
    if (record) {
        // Counts the fields into two columns: 0 to 3 land in cells (0,0), (0,1), (1,0) and (1,1).
        int at = 0;
        for (HParameter *p :
             {static_cast<HParameter *>(record->prPickCount), static_cast<HParameter *>(record->prPickCoeffA),
              static_cast<HParameter *>(record->prPickCoeffB),
              static_cast<HParameter *>(record->prPickCoeffK)}) {
            auto *field = new PrField(p, rightPanel, 1);
            field->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A field may come without an editor; where there is one, it is kept wide enough for a
            // negative value with six decimals.
            if (field->editor())
                field->editor()->setMinimumWidth(
                    field->fontMetrics().horizontalAdvance(QStringLiteral("-0.000000")));
            pickRow->addWidget(field, at / 2, at % 2);
            ++at;
        }
    }
    // Column 2 holds nothing and takes the spare width, so the fields stay together on the left.
    pickRow->setColumnStretch(2, 1);
    rightLayout->addLayout(pickRow);

    auto *scroll = new QScrollArea(contentWidget());
    scroll->setWidgetResizable(true);
    scroll->setWidget(rightPanel);
    addSplitter(leftPanel, scroll, 1, 20);

    // Has to exist before the connections below, which use it as a sender.
    worker = new DatabaseHandler(this);

    // This is the selection model of the model set above. A later setModel() on the view would
    // create another one and leave this connection behind.
    connect(serialTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &) { onSerailCahnged(selected); });
    connect(dateField, &PrField::changed, this, &TabGrDatabase::onDataTimeEdit);
    connect(filterBox->lineEdit(), &QLineEdit::editingFinished, this, &TabGrDatabase::onFilterChanged);
    // An entry chosen from the drop-down applies at once.
    connect(filterBox, QOverload<int>::of(&QComboBox::activated), this, &TabGrDatabase::onFilterChanged);
    if (record)
        connect(record, &ModelDatabaseDataTable::signalLoadFinish, this, &TabGrDatabase::onDataLoadFinish);
    if (list) {
        connect(list, &ModelDatabaseList::signalUpdateCheckstate, this, &TabGrDatabase::onCheckStateChanged);
        connect(list, &ModelDatabaseList::signalReadModel, this, &TabGrDatabase::onReadListModel);
    }
    connect(detailsBox, &QCheckBox::stateChanged, this, &TabGrDatabase::onAttitionCheckChanged);
    connect(worker, &DatabaseHandler::signalActionFinish, this, &TabGrDatabase::onDbActionResult);
    connect(worker, &DatabaseHandler::signalSelectRow, this, &TabGrDatabase::onHandlerRowSelect);
    connect(checkHeader, &HHeaderViewCheck::toggled, this, &TabGrDatabase::onChannelHeaderCheck);
}

TabGrDatabase::~TabGrDatabase() = default;

// Reads the serials again on each showing, so changes made while the tab was hidden appear. The
// result is not looked at here; refresh() is the call that reports a failed read.
void TabGrDatabase::showEvent(QShowEvent *event)
{
    Tab::showEvent(event);
    ModelDatabaseList *list = ModelDatabaseList::instance();
    if (!list)
        return;
    list->readSerials();
    // The list remembers the chosen serial; its index is invalid when that serial is not among the
    // rows, and then no row is selected from here.
    const QModelIndex current = list->currentSerialIndex();
    if (current.isValid())
        serialTable->setCurrentIndex(current);
}

// Receives the newly selected cells only. When a selection is merely cleared there are none, the
// serial becomes empty and the dates and record are emptied through the same path.
void TabGrDatabase::onSerailCahnged(const QItemSelection &selection)
{
    ModelDatabaseList *list = ModelDatabaseList::instance();
    if (!list)
        return;
    const QModelIndexList indexes = selection.indexes();
    const QString serial = indexes.isEmpty() ? QString() : indexes.first().data(Qt::DisplayRole).toString();
    // Dates come first, because the record to load is the one of the chosen date.
    readDatesQuietly(dateField, serial);
    loadChosenRecord();
    updateView();
}

// The curve table is filled by onDataLoadFinish(), which is connected to the record's
// signalLoadFinish; the direct call covers a load that returned false.
void TabGrDatabase::loadChosenRecord()
{
    ModelDatabaseList *list = ModelDatabaseList::instance();
    ModelDatabaseDataTable *record = ModelDatabaseDataTable::instance();
    // Without a record the curve table is emptied with the record view.
    if (list && record && !list->loadSelectedRecord(record))
        onDataLoadFinish();
}

// Brings the selection, dates and record in line after the list's rows may have changed under
// them.
void TabGrDatabase::followSerial()
{
    ModelDatabaseList *list = ModelDatabaseList::instance();
    if (!list)
        return;
    const QModelIndex current = list->currentSerialIndex();
    // The serial was filtered out or deleted: the selection, the dates and the record all go, so
    // no values stay on screen for a sensor the list no longer shows.
    if (!current.isValid()) {
        serialTable->clearSelection();
        readEmptySerialDates();
        updateView();
        return;
    }
    serialTable->setCurrentIndex(current);
    // Selecting a row that is already current raises no selection signal, so onSerailCahnged()
    // cannot be relied on here and the dates and record are loaded explicitly.
    readDatesQuietly(dateField, list->currentSerial());
    loadChosenRecord();
    updateView();
}

// The serial is unchanged, so its dates stay and only the record is loaded for the newly chosen
// one.
void TabGrDatabase::onDataTimeEdit()
{
    loadChosenRecord();
}

// Serves both the end of typing and a choice from the drop-down, which can arrive one after the
// other for the same text.
void TabGrDatabase::onFilterChanged()
{
    ModelDatabaseList *list = ModelDatabaseList::instance();
    const QString text = filterBox->currentText();
    // The box finishes its editing again when it loses the focus (also to the
    // message below): a text is taken once.
    if (!list || text == lastFilterText)
        return;
    // Stored before anything can show a message. A refused text is remembered as well, so leaving
    // the field with it unchanged does not bring the message again.
    lastFilterText = text;
    const bool accepted = list->setFilter(text);
    // Follows a refused filter too, so that the right-hand side matches the list in either case.
    followSerial();
    if (!accepted)
        UserMessage::show(ModelDatabaseList::filterRefusedText());
    else if (!text.trimmed().isEmpty() && filterBox->findText(text) < 0)
        filterBox->addItem(text);
}

// Runs after a failed load as well; the curve table then takes over the record model's empty
// state.
void TabGrDatabase::onDataLoadFinish()
{
    if (ModelDatabaseDataTable *record = ModelDatabaseDataTable::instance())
        currentTable->loadCurrentRecord(*record);
}

// Order matters here: the spread and deviation tables are derived from selectedTable and would
// show the previous ticks if they were loaded before it. updateView() comes last because it shows
// or hides the views by what has been loaded.
void TabGrDatabase::onCheckStateChanged()
{
    if (ModelDatabaseList *list = ModelDatabaseList::instance())
        list->loadCheckedRecords(selectedTable);
    spreadTable->loadSpreadFrom(*selectedTable);
    deviationTable->loadSerialsFrom(*selectedTable);
    refreshChecks();
    updateView();
}

// Reading the list again can change which serials are ticked, so the dependent tables go through
// the same steps as after a tick.
void TabGrDatabase::onReadListModel()
{
    onCheckStateChanged();
}

// Sets the header's check box from the rows. It never changes the rows' own ticks.
void TabGrDatabase::refreshChecks()
{
    ModelDatabaseList *list = ModelDatabaseList::instance();
    if (!list)
        return;
    const int n = list->rowCount();
    // With one row or none, a check box for all of them would add nothing to the row's own.
    checkHeader->setCheckable(0, n > 1);
    if (n == 0)
        return;
    const int checked = list->checkedCount();
    // 0 is none, 1 all and 2 some: of five rows, no tick gives 0, five give 1 and three give 2.
    // The empty list has returned above, where 0 of 0 could mean either.
    checkHeader->setChecked(0, checked == 0 ? 0 : checked == n ? 1 : 2);
}

// The section index is ignored, since only section 0 was made checkable. The tables are not
// touched here; they follow through signalUpdateCheckstate and onCheckStateChanged().
void TabGrDatabase::onChannelHeaderCheck(int, bool state)
{
    if (ModelDatabaseList *list = ModelDatabaseList::instance())
        list->setAllChecked(state);
}

void TabGrDatabase::onAttitionCheckChanged(int state)
{
    // A partly checked state counts as not shown.
    const bool shown = state == Qt::Checked;
    if (ModelDatabaseDataTable *record = ModelDatabaseDataTable::instance())
        record->setDetailsShown(shown);
    detailsTable->setVisible(shown);
    updateView();
}

// Selecting the row has the same effect as a click by the user: onSerailCahnged() loads its dates
// and record.
void TabGrDatabase::onHandlerRowSelect(int row)
{
    if (QAbstractItemModel *model = serialTable->model())
        serialTable->setCurrentIndex(model->index(row, 0));
}

// Turns the worker's result code into a message for the two pick actions. Other actions and codes
// outside 0 to 5 pass without one.
void TabGrDatabase::onDbActionResult(uchar key, uchar result)
{
    if (key != DatabaseHandler::actPick && key != DatabaseHandler::actAutoPick)
        return;
    switch (result) {
    case 0:
        UserMessage::post(tr("Подбор успешно завершен"));
        break;
    case 1:
        UserMessage::post(tr("Ошибка подбора!"));
        break;
    case 2:
        UserMessage::post(tr("Требуется выбрать опроный сенсор!"));
        break;
    case 3:
        UserMessage::post(tr("Требуется выбрать только один сенсор!"));
        break;
    case 4:
        UserMessage::post(tr("Ошибка чтения из базы данных!"));
        break;
    case 5:
        UserMessage::post(tr("Не найдено достаточное количество сенсоров для выбранных критериев!"));
        break;
    default:
        break;
    }
}

// The number of ticks decides the kind of pick: exactly one starts actPick, while none, several or
// a missing list start actAutoPick. The outcome comes back through onDbActionResult().
void TabGrDatabase::pick()
{
    ModelDatabaseList *list = ModelDatabaseList::instance();
    const bool one = list && list->checkedCount() == 1;
    worker->startAction(one ? DatabaseHandler::actPick : DatabaseHandler::actAutoPick);
}

// An empty serial has no dates, so the load that follows finds no record and the curve table is
// emptied with it.
void TabGrDatabase::readEmptySerialDates()
{
    readDatesQuietly(dateField, QString());
    loadChosenRecord();
}

void TabGrDatabase::refresh()
{
    ModelDatabaseList *list = ModelDatabaseList::instance();
    if (!list)
        return;
    // A busy or damaged file is told by the file itself, once: no second box for the same cause.
    if (!list->readSerials() && !GradDatabase::lastFailureTold())
        UserMessage::show(tr("Ошибка чтения данных!"));
    // Also runs after a failed read, so the page shows what the list holds now and not what it
    // held before.
    followSerial();
}

// Asks twice before deleting: first what to delete, then a confirmation that repeats the choice.
// The button ids 1, 2 and 3 stand for the serial, the date and the ticked sensors, and they select
// the branch below.
void TabGrDatabase::deleteRecords()
{
    ModelDatabaseList *list = ModelDatabaseList::instance();
    if (!list)
        return;
    // The serial and the date index are taken before the dialogs open, so the deletion applies to
    // what was chosen when the user asked for it.
    const QString serial = list->currentSerial();
    // The list can remember a serial while no row is selected; both are required before a deletion
    // by serial or date is offered.
    const bool hasSerial = serialTable->selectionModel()->hasSelection() && !serial.isEmpty();
    const uchar dateIndex = list->dateChoice() ? uchar(list->dateChoice()->value()) : 0;

    const QString bySerial = tr("Удалить данные для серийного номера");
    const QString byDate = tr("Удалить данные для даты и времени");
    const QString ticked = tr("Удалить отмеченные сенсоры");
    HButtonDialog dialog(this);
    dialog.setText(tr("Удалить из базы данных?"));
    dialog.addButton(globalText(&GlobalTexts::strCancel, "Отмена"), 0);
    if (hasSerial) {
        dialog.addButton(bySerial, 1);
        dialog.addButton(byDate, 2);
    }
    dialog.addButton(ticked, 3);
    const int id = dialog.exec();
    // Cancel is 0; it and any id outside 1 to 3 leave the database untouched.
    if (id <= 0 || id > 3)
        return;

    if (!askToDrop(this,
                   (id == 1   ? bySerial
                    : id == 2 ? byDate
                              : ticked) +
                       QLatin1Char('?'),
                   globalText(&GlobalTexts::strDelete, "Удалить"),
                   globalText(&GlobalTexts::strKeep, "Оставить")))
        return;

    bool ok = true;
    if (id == 1) {
        ok = ModelDatabaseList::deleteSerial(serial);
    } else if (id == 2) {
        ok = list->deleteDate(serial, dateIndex);
    } else {
        // With nothing ticked the loop does not run and ok stays true, so the user gets the hint
        // about the missing choice and no deletion error on top.
        const QStringList serials = list->checkedSerials();
        if (serials.isEmpty())
            UserMessage::show(tr("Сенсоры не выбраны!"));
        // Stops at the first failure; serials before it have already been handled and later ones
        // are not tried.
        for (const QString &s : serials)
            if (!(ok = ModelDatabaseList::deleteSerial(s)))
                break;
    }
    // A failure the database has already told the user about gets no second message, as in
    // refresh().
    if (!ok && !GradDatabase::lastFailureTold())
        UserMessage::show(tr("Ошибка удаления данных!"));
    // Needed after a failure too, because part of the ticked serials may be gone by then.
    refresh();
}

// Fits the heights to the present rows, then shows the selected and spread views only while their
// models are loaded. Callers therefore change the models first and call this afterwards.
void TabGrDatabase::updateView()
{
    for (QTableView *view : {static_cast<QTableView *>(currentView), static_cast<QTableView *>(selectedView),
                             static_cast<QTableView *>(spreadView), static_cast<QTableView *>(deviationView),
                             static_cast<QTableView *>(detailsTable)})
        fitTableHeight(view);
    selectedView->setVisible(selectedTable->isLoaded());
    spreadView->setVisible(spreadTable->isLoaded());
    // The deviation view stays hidden whatever its model holds, although onCheckStateChanged()
    // keeps that model filled.
    deviationView->setVisible(false);
    // The record tables' columns share what the page leaves beside the serial
    // list: no least width of their own, so the page fits a 1024-pixel screen.
    Tab::updateView();
}

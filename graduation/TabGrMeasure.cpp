/*
 * Puts the measurement setup beside the live readings and the graph, and keeps their widths in
 * balance. Edits rebuild the setup rows, header clicks choose or retake a point, and the write
 * button passes a request to the driver. Layout runs through updateView(), which fits the live
 * table first, then the setup table, then the splitter, because each step uses widths left by the
 * one before. Tick changes come back from the display model and end in refreshChecks(), which also
 * tells the channel model.
 */
#include "graduation/TabGrMeasure.h"

#include "app/GraphHandler.h"
#include "app/GraphWidget.h"
#include "device/ModbusHandler.h"
#include "device/ModelChannels.h"
#include "framework/FontHandler.h"
#include "framework/HHeaderViewCheck.h"
#include "framework/HMessageBox.h"
#include "framework/HSplitter.h"
#include "framework/HTableCheckItem.h"
#include "framework/HTableEditItem.h"
#include "framework/HTablePressItem.h"
#include "framework/HTableView.h"
#include "framework/Settings.h"
#include "framework/TabId.h"
#include "graduation/ModelGrConfig.h"
#include "graduation/ModelGrDisplay.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// The setup's write-request button row.
constexpr qint8 kWriteKey = 2;
// The live rows shown at least while the rest scroll.
constexpr int kLeastLiveRows = 4;
} // namespace

// The models and the graph handler are shared instances that may be missing, so the connections to
// them are made only where they exist.
TabGrMeasure::TabGrMeasure(QWidget *parent) : Tab(tr("Измерение"), TabId::GrMeasure, parent)
{
    setLayoutTarget(contentWidget());
    setupTable = addTable(ModelGrConfig::instance());
    auto *editItem = new HTableEditItem(setupTable);
    setupTable->setItemDelegateForColumn(1, editItem);
    pressDelegate = new HTablePressItem(setupTable);
    setupTable->setItemDelegateForColumn(0, pressDelegate);

    ModelGrDisplay *display = ModelGrDisplay::instance();
    displayTable = addTable(display);
    displayTable->setItemDelegateForColumn(0, new HTableCheckItem(displayTable));
    // Replaces the view's own header before the column fitting and the connections below use it.
    checkHeader = new HHeaderViewCheck(Qt::Horizontal, displayTable);
    checkHeader->setStretchLastSection(true);
    checkHeader->setCheckable(0, true);
    checkHeader->setSectionResizeMode(QHeaderView::Stretch);
    displayTable->setHorizontalHeader(checkHeader);
    displayTable->verticalHeader()->setVisible(true);

    auto *leftPanel = new QWidget(contentWidget());
    auto *leftLayout = new QVBoxLayout(leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(5);
    leftLayout->addWidget(setupTable);

    rightPanel = new QWidget(contentWidget());
    rightLayout = new QVBoxLayout(rightPanel);
    rightLayout->setAlignment(Qt::AlignTop);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(contentLayout() ? contentLayout()->spacing() : 5);
    rightLayout->addWidget(displayTable);
    // The graph's widget may not exist yet; showEvent() adds it later in that case.
    if (GraphHandler *graph = GraphHandler::instance())
        if (graph->widget())
            rightLayout->addWidget(graph->widget());

    // The left panel's least width is its layout's, so the splitter never clips the setup.
    setupTable->setMinimumWidth(300);
    rightPanel->setMinimumWidth(400);

    splitter = addSplitter(leftPanel, rightPanel);
    splitter->setChildrenCollapsible(true);

    connect(checkHeader, &HHeaderViewCheck::toggled, this, &TabGrMeasure::onChannelHeaderCheck);
    connect(checkHeader, &HHeaderViewCheck::signalSectionClick, this, &TabGrMeasure::onChannelHeaderClick);
    connect(editItem, &HTableEditItem::signalChange, this, &TabGrMeasure::onControllChanged);
    connect(pressDelegate, &HTablePressItem::buttonPressed, this, &TabGrMeasure::onTableButtonPressed);
    if (display) {
        connect(display, &ModelGrDisplay::signalActiveStatesUpdate, this, &TabGrMeasure::onCheckStateUpdate);
        connect(display, &ModelGrDisplay::signalRequestEdit, this, &TabGrMeasure::onTableEditRequest);
        // New sensors or points: the names' column is fitted again.
        connect(display, &QAbstractItemModel::modelReset, this, [this] { fitColumns(); });
        connect(display, &QAbstractItemModel::rowsInserted, this, [this] { fitColumns(); });
        connect(display, &QAbstractItemModel::columnsInserted, this, [this] { fitColumns(); });
    }
    connect(splitter, &QSplitter::splitterMoved, this, &TabGrMeasure::onSplitterMove);
    if (ModelGrConfig *config = ModelGrConfig::instance())
        connect(config, &QAbstractItemModel::modelReset, this, [this] { fitSetupTable(); });
}

// The graph is switched along with the right panel while it sits in that panel's layout.
void TabGrMeasure::setLiveEnabled(bool on)
{
    displayTable->setEnabled(on);
    rightPanel->setEnabled(on);
}

void TabGrMeasure::tickAll()
{
    if (ModelGrDisplay *display = ModelGrDisplay::instance())
        display->setAllActive(true);
    refreshChecks();
}

// Derives the header's check box from the model's counts, then hands the active channels on, so
// both follow the same set of ticks.
void TabGrMeasure::refreshChecks()
{
    ModelGrDisplay *display = ModelGrDisplay::instance();
    if (!display)
        return;
    checkHeader->setCheckable(0, display->rowCount() > 1);
    // Tested first so that an empty table shows 0 and not "all": with no rows the inactive count
    // is zero too. Of five sensors, three active give 2 and five give 1.
    if (display->activeCount() == 0)
        checkHeader->setChecked(0, 0);
    else if (display->inactiveCount() != 0)
        checkHeader->setChecked(0, 2);
    else
        checkHeader->setChecked(0, 1);
    if (ModelChannels *channels = ModelChannels::instance())
        channels->setCheckedKinds(display->activeChannels());
}

namespace {
// A cell's text and the margins the style draws around it.
int cellTextWidth(const QTableView *view, const QModelIndex &index)
{
    // Side margins count twice and a grid line once: a 60-pixel text with a style margin of 2
    // needs 60 + 2 * 3 + 1 = 67.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // A cell may carry its own font, for example a bold one; measuring with the view's font would
    // then come out too narrow.
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : view->font());
    return metrics.horizontalAdvance(index.data().toString()) + 2 * margin + (view->showGrid() ? 1 : 0);
}
} // namespace

// Takes the widest name and never less than the header needs, which is also the result for a table
// without rows.
int TabGrMeasure::nameColumnWidth() const
{
    QAbstractItemModel *model = displayTable->model();
    QStyle *style = displayTable->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, displayTable) + 1;
    // Check box, text, colour square and the margins.
    const int room = style->pixelMetric(QStyle::PM_IndicatorWidth) + 2 * margin + HTableCheckItem::squareRoom;
    int width = displayTable->horizontalHeader()->sectionSizeHint(0);
    for (int r = 0; model && r < model->rowCount(); ++r)
        width = qMax(width, cellTextWidth(displayTable, model->index(r, 0)) + room);
    return width;
}

// Adds up what the whole table needs to show each column uncut: frame, row numbers if visible,
// names and points. fitColumns() uses it as the wish for the right panel.
int TabGrMeasure::liveTableWidth() const
{
    QAbstractItemModel *model = displayTable->model();
    int width = 2 * displayTable->frameWidth() + nameColumnWidth();
    if (displayTable->verticalHeader()->isVisible())
        width += displayTable->verticalHeader()->sizeHint().width();
    // A reading as the current point shows it, whatever the cells hold now.
    const int margin =
        displayTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, displayTable) + 1;
    // A floor for each point column, so that empty or short cells do not make the table too narrow
    // for a reading that arrives later.
    const int reading =
        QFontMetrics(FontHandler::instance().headerFont).horizontalAdvance(QStringLiteral("-000.000")) +
        2 * margin + 1;
    // Starts at 1 because column 0, the names, is already counted with its check box and colour
    // square.
    for (int c = 1; model && c < model->columnCount(); ++c) {
        int column = qMax(reading, displayTable->horizontalHeader()->sectionSizeHint(c));
        for (int r = 0; r < model->rowCount(); ++r)
            column = qMax(column, cellTextWidth(displayTable, model->index(r, c)));
        width += column;
    }
    return width;
}

void TabGrMeasure::fitColumns()
{
    QAbstractItemModel *model = displayTable->model();
    if (!model)
        return;
    const int columns = model->columnCount();
    // A model without columns divides by one instead of zero.
    const int width = (displayTable->width() - 2) / (columns > 0 ? columns : 1);
    // The right panel as wide as the live table needs, leaving the setup its
    // least width; the setup gives way to it.
    rightPanel->setMinimumWidth(qBound(400, liveTableWidth(), qMax(400, this->width() - 340)));
    // The sensors' names whole: the first column is as wide as they are drawn,
    // at least an even share, and the points share what is left.
    const int first = qMax(nameColumnWidth(), width);
    QHeaderView *header = displayTable->horizontalHeader();
    if (columns > 0) {
        // Only the names' column is fixed; the others keep the stretching set in the constructor
        // and divide the rest. The size is compared first to avoid a resize that changes nothing.
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        if (header->sectionSize(0) != first)
            header->resizeSection(0, first);
    }
}

// Relies on the right panel's least width as fitColumns() set it, so in updateView() it has to
// come second.
void TabGrMeasure::fitSetupTable()
{
    QAbstractItemModel *model = setupTable->model();
    // Both columns are addressed by number below, so a model with fewer than two is left alone.
    if (!model || model->columnCount() < 2)
        return;
    // Each cell's text in the font it is drawn with, and the padding of a cell.
    const int padding = 4 * setupTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    int widths[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        const QVariant headerFont = model->headerData(c, Qt::Horizontal, Qt::FontRole);
        const QFontMetrics header(headerFont.canConvert<QFont>() ? headerFont.value<QFont>()
                                                                 : setupTable->font());
        widths[c] = header.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + padding;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, c);
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : setupTable->font());
            widths[c] = qMax(widths[c], metrics.horizontalAdvance(index.data().toString()) + padding);
        }
    }
    QHeaderView *header = setupTable->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, widths[0]);
    // Names and values whole, in at most half the page.
    int whole = widths[0] + widths[1] + 2 * setupTable->frameWidth();
    // A visible scroll bar takes its width from the columns, so it is added to what they need.
    if (setupTable->verticalScrollBar()->isVisible())
        whole += setupTable->verticalScrollBar()->width();
    // With a page of 1000 and a right panel of at least 500 the limit is the smaller of 500 and
    // 460: a need of 520 gives 460, 380 stays 380 and 200 is raised to 300.
    setupTable->setMinimumWidth(
        qBound(300, whole, qMax(300, qMin(width() / 2, width() - rightPanel->minimumWidth() - 40))));
}

// All size changes happen between the graph's lock() and unlock(), so an early return added in
// between would leave it locked.
void TabGrMeasure::updateView()
{
    GraphHandler *graph = GraphHandler::instance();
    if (graph)
        graph->lock();
    // Every sensor where the page is high enough; on a low screen the rows give
    // way to the graph below them and scroll.
    fitTableHeightScrolled(displayTable, kLeastLiveRows);
    fitColumns();
    fitSetupTable();
    // Comes last because the least widths set above limit how the splitter can divide the page.
    if (Settings *s = Settings::instance())
        splitter->setFirstSize(s->txtSpl);
    if (graph)
        graph->unlock();
}

// Rebuilding the rows can move the view, so the scroll position is taken before and put back
// after; the user stays at the row just edited.
void TabGrMeasure::onControllChanged()
{
    const int scroll = setupTable->verticalScrollBar()->value();
    if (ModelGrConfig *config = ModelGrConfig::instance())
        config->rebuildRows();
    setupTable->verticalScrollBar()->setValue(scroll);
    emit signalChanged(true);
}

// Changes the model only. The header's own state follows through signalActiveStatesUpdate and
// refreshChecks().
void TabGrMeasure::onChannelHeaderCheck(int, bool state)
{
    if (ModelGrDisplay *display = ModelGrDisplay::instance())
        display->setAllActive(state);
}

// Makes an untaken point current at once, but asks before a taken one is measured again.
void TabGrMeasure::onChannelHeaderClick(int index)
{
    ModelGrDisplay *display = ModelGrDisplay::instance();
    // Column 0 holds the names, so section 3 is point 2 and a click on the names gives -1, which
    // is ignored along with the current point.
    const int point = index - 1;
    if (!display || point < 0 || point == display->currentPoint())
        return;
    if (!display->isTaken(point)) {
        display->setCurrentPoint(point);
        return;
    }
    if (askRetake(point))
        display->retakePoint(point);
}

bool TabGrMeasure::askRetake(int point)
{
    // The taken values give way to live ones only when the user says so.
    HMessageBox box;
    // Points count from 0 in the model and from 1 for the user.
    box.setText(tr("Точка %1 уже принята. Измерить её заново?").arg(point + 1));
    QPushButton *again = box.addButton(tr("Измерить заново"), QMessageBox::AcceptRole);
    // Enter keeps them as well: measuring again is a choice, not a reflex.
    box.setDefaultButton(box.addButton(tr("Отмена"), QMessageBox::RejectRole));
    box.exec();
    // Only a click on the first button counts as consent; Escape or closing the box leaves the
    // taken values.
    return box.clickedButton() == again;
}

void TabGrMeasure::onCheckStateUpdate()
{
    refreshChecks();
}

// Stores the position that updateView() restores, then refits the columns, since the live table
// has changed its width.
void TabGrMeasure::onSplitterMove(int pos, int)
{
    if (Settings *s = Settings::instance())
        s->txtSpl = pos;
    fitColumns();
}

void TabGrMeasure::onTableEditRequest(int row, int column)
{
    if (QAbstractItemModel *model = displayTable->model())
        displayTable->setCurrentIndex(model->index(row, column));
}

void TabGrMeasure::onTableButtonPressed(qint8 key)
{
    // Buttons of other rows share this signal and are ignored here.
    if (key != kWriteKey)
        return;
    if (ModbusHandler *driver = ModbusHandler::instance())
        driver->requestAction(ModbusHandler::actGraduationWrite);
}

void TabGrMeasure::resizeEvent(QResizeEvent *event)
{
    Tab::resizeEvent(event);
    updateView();
}

// Sizes found while the page was hidden may be out of date, so the layout is fitted again on each
// showing.
void TabGrMeasure::showEvent(QShowEvent *event)
{
    Tab::showEvent(event);
    updateView();
    GraphHandler *graph = GraphHandler::instance();
    QWidget *w = graph ? graph->widget() : nullptr;
    // Picks up a graph widget created after the constructor ran or placed elsewhere since. The
    // index test prevents adding it again on later showings.
    if (w && rightLayout->indexOf(w) < 0)
        rightLayout->addWidget(w);
}

/*
 * Shows the protocol header and the table of points side by side, fills the points from the
 * database on request and starts the making of the protocol. An edit in the header works out the
 * tolerances again, an edit in the points recalculates them, and a reset or change of either model
 * fits the column widths anew. The constructor loads the stored protocol before it sets the
 * tolerances, since these depend on the header. The protocol writer is shared, so it is told where
 * to take its data at construction and again before a start.
 */
#include "calibration/TabCalibProtocol.h"

#include "calibration/ModelCalibProtocolCommon.h"
#include "calibration/ModelCalibProtocolPoints.h"
#include "framework/Configurator.h"
#include "framework/EditField.h"
#include "framework/GlobalTexts.h"
#include "framework/HMessageBox.h"
#include "framework/HTableEditItem.h"
#include "framework/HTableView.h"
#include "framework/TabId.h"
#include "verification/CalProtocolData.h"
#include "verification/ExcelHandler.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>

namespace {

// An existing instance is trusted even if its text is empty; the fallback serves only when there
// is no instance.
QString globalText(QString GlobalTexts::*member, const char *fallback)
{
    if (GlobalTexts *t = GlobalTexts::instance())
        return t->*member;
    return QString::fromUtf8(fallback);
}

// Hands over the address of protocolData rather than a copy of the data. Without a writer nothing
// happens, which is why generateProtocol calls this again.
void setSource()
{
    if (ExcelHandler *writer = ExcelHandler::instance())
        writer->setCalibrationSource(&ModelCalibProtocolPoints::protocolData);
}

} // namespace

TabCalibProtocol::TabCalibProtocol(FlukeHandler *handler, QWidget *parent)
    : Tab(tr("Протокол"), TabId::CalibProtocol, parent), m_handler(handler)
{
    ModelCalibProtocolCommon::create(this);
    ModelCalibProtocolPoints::create(this);
    m_common = ModelCalibProtocolCommon::instance();
    m_points = ModelCalibProtocolPoints::instance();
    if (Configurator *c = Configurator::instance())
        c->loadProtocol();
    m_points->setTolerances();
    setLayoutTarget(contentWidget());

    m_headerView = new HTableView(contentWidget());
    m_headerView->setModel(m_common);
    HTableView::setupView(m_headerView);
    m_headerView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_headerView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_headerView->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    m_headerDelegate = new HTableEditItem(m_headerView);
    m_headerView->setItemDelegateForColumn(1, m_headerDelegate);

    m_pointsView = new HTableView(contentWidget());
    m_pointsView->setModel(m_points);
    HTableView::setupView(m_pointsView);
    m_pointsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pointsView->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_pointsView->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    // The columns share the width of the view and its horizontal scroll bar is off, so only the
    // minimum width set by fitWidths keeps them from being cut.
    m_pointsView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_pointsDelegate = new HTableEditItem(m_pointsView);
    m_pointsView->setItemDelegateForColumn(0, m_pointsDelegate);
    m_pointsView->setItemDelegateForColumn(1, m_pointsDelegate);

    addSplitter(m_headerView, m_pointsView, 10, 20);
    // The rows are already there and the signals are not connected yet, so both are called by
    // hand. Spans come first, because fitWidths leaves out the spanned rows.
    updateSpans();
    fitWidths();

    connect(m_headerDelegate, &HTableEditItem::signalChange, this, &TabCalibProtocol::onHeaderChanged);
    connect(m_pointsDelegate, &HTableEditItem::signalChange, this, &TabCalibProtocol::onPointsChanged);
    // Spans are lost when the points are reset.
    connect(m_points, &QAbstractItemModel::modelReset, this, &TabCalibProtocol::updateSpans);
    for (QAbstractItemModel *m :
         {static_cast<QAbstractItemModel *>(m_common), static_cast<QAbstractItemModel *>(m_points)}) {
        // Connected after updateSpans on purpose: slots run in the order of their connection, so
        // after a reset of the points the spans are back before the widths are measured.
        connect(m, &QAbstractItemModel::modelReset, this, &TabCalibProtocol::fitWidths);
        connect(m, &QAbstractItemModel::dataChanged, this, &TabCalibProtocol::fitWidths);
    }
    setSource();
}

// Rows of kind 0 stretch over five columns, the others keep their cells: kinds 0, 1, 1, 0 give
// spans in rows 0 and 3. A row that already has its span is left alone, so repeated calls do no
// harm.
void TabCalibProtocol::updateSpans()
{
    for (int row = 0; row < m_points->rowCount(); ++row) {
        const CalibProtocolRow *r = m_points->rowAt(row);
        if (r && r->kind == 0 && m_pointsView->columnSpan(row, 0) != 5)
            m_pointsView->setSpan(row, 0, 1, 5);
    }
}

void TabCalibProtocol::updateView()
{
    fitWidths();
}

// Neither table may be squeezed by the splitter below the width its columns
// need; the header's values are long only when typed so, and it scrolls then.
void TabCalibProtocol::fitWidths()
{
    // Adds the frame on both sides, the vertical scroll bar, the row header if visible, and for
    // each column the wider of caption and cells. With a frame of 1, a bar of 17 and columns of 60
    // and 90 this gives 2 + 17 + 60 + 90 = 169. The bar counts even while hidden, so that its
    // appearance covers no column.
    const auto needed = [](HTableView *view, bool skipSpans) {
        QAbstractItemModel *m = view->model();
        int width = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
        if (view->verticalHeader()->isVisible())
            width += view->verticalHeader()->sizeHint().width();
        for (int column = 0; column < m->columnCount(); ++column) {
            int widest = view->horizontalHeader()->sectionSizeHint(column);
            for (int row = 0; row < m->rowCount(); ++row) {
                // The text of a spanned row runs over several columns; measured as a cell of the
                // first one, it would widen that column for nothing.
                if (skipSpans && view->columnSpan(row, 0) > 1)
                    continue;
                widest = qMax(widest, view->sizeHintForIndex(m->index(row, column)).width());
            }
            width += widest;
        }
        return width;
    };
    // The header's demand is capped at 64 average characters: at 7 pixels each that is 448, so a
    // need of 300 is met in full and a need of 600 gets 448. The points have no cap, as they
    // cannot scroll sideways.
    const int longest = 64 * m_headerView->fontMetrics().averageCharWidth();
    m_headerView->setMinimumWidth(qMin(needed(m_headerView, false), longest));
    m_pointsView->setMinimumWidth(needed(m_pointsView, true));
}

void TabCalibProtocol::onHeaderChanged()
{
    // TabCalibration::saveSettings writes the protocol only if this flag is set, so without it the
    // edit would be lost at the close.
    m_common->changed = true;
    m_points->setTolerances();
}

void TabCalibProtocol::onPointsChanged()
{
    m_points->recalculate();
}

void TabCalibProtocol::loadFromDatabase()
{
    // A serial that is no whole number ("4 711" as the thousands are printed) is refused, not looked
    // up as another one.
    const QString serialText = m_common->serial->toString().trimmed();
    // The parsed number serves the check and the message about missing records; the load itself is
    // not given it.
    quint64 serial = 0;
    if (!ModelCalibProtocolPoints::serialNumber(serialText, &serial)) {
        showMessage(EditField::decimalsText(serialText, m_common->serial->name(), 0));
        return;
    }
    // The load drops the table's values first.
    if (!askToDrop(
            nullptr,
            tr("Загрузить значения из базы данных для серийного номера «%1» (перед загрузкой все данные "
               "таблицы будут сброшены)?")
                .arg(m_common->serial->toString()),
            globalText(&GlobalTexts::strLoad, "Загрузить"), globalText(&GlobalTexts::strCancel, "Отмена")))
        return;
    // Tells a serial without records from a failed read, so that each gets its own message.
    bool noRecords = false;
    if (!m_points->loadFromDatabase(&noRecords))
        showMessage(noRecords ? tr("В базе данных нет записей серийного номера %1.").arg(serial)
                              : tr("Ошибка загрузки из базы данных!"));
    // Done after a failed load too, since the old values may be gone by then and results worked
    // out from them must not remain.
    m_points->recalculate();
}

// Asks only if something is amiss. Missing points alone give "Часть точек таблицы не заданы!
// Сформировать протокол?"; points out of tolerance as well add ", часть точек вне допуска" before
// the exclamation mark. With all points measured and in tolerance the writer starts at once.
void TabCalibProtocol::generateProtocol()
{
    QString text;
    if (!m_points->allPointsMeasured())
        text += tr("Часть точек таблицы не заданы");
    if (!m_points->allPointsInTolerance()) {
        text += text.isEmpty() ? tr("Часть ") : tr(", часть ");
        text += tr("точек вне допуска");
    }
    ExcelHandler *writer = ExcelHandler::instance();
    if (!text.isEmpty()) {
        text += QStringLiteral("! ") + tr("Сформировать протокол?");
        HMessageBox box(nullptr);
        box.setText(text);
        box.addButton(tr("Сформировать"), QMessageBox::AcceptRole);
        QPushButton *cancel =
            box.addButton(globalText(&GlobalTexts::strCancel, "Отмена"), QMessageBox::RejectRole);
        box.exec();
        if (box.clickedButton() == cancel)
            return;
    }
    if (writer) {
        // The writer may have come into being after this page, in which case the constructor's
        // call set nothing.
        setSource();
        writer->start(1);
    }
}

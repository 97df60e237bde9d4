/*
 * Ties one sample store to two views of it, a plot and a table that take turns in the same area,
 * and turns tool button presses into changes of that store. A press arrives in onControlButton,
 * goes to buttonAction by its id, changes the data under the mutex and ends in a redraw. One
 * mutex, also handed to the data, guards the samples; buttonAction and writeExport take it
 * themselves, while refresh and clearSamples leave that to the caller. An export is first built in
 * memory under the mutex and reaches the disk only after it is released.
 */
#include "app/GraphWidget.h"

#include "app/GraphData.h"
#include "app/GraphPlot.h"
#include "app/ModelGraphPoints.h"
#include "framework/HButton.h"
#include "framework/IconSet.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QMutex>
#include <QSaveFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

GraphWidget::GraphWidget(int penPanelKind, int controlPanelKind, QWidget *parent)
    : QWidget(parent), data(new GraphData), mutex(new QMutex)
{
    Q_UNUSED(penPanelKind) // no pen panel of any kind is built
    data->capacity = 15000;
    data->setMode(0);
    data->background = Qt::white;
    plot = new GraphPlot(data, this);
    table = new GraphTableView(this);
    // The data and this widget share one mutex, so locking through either holds off the other; the
    // widget owns and deletes it.
    data->mutex = mutex;
    data->plotBackground = Qt::white;
    data->gridColour = Qt::gray;
    data->plotFrame = Qt::gray;
    data->leftMargin = 65;
    // At least 30 pixels: a font 15 high would give 25 and gets 30, one 24 high gets 34.
    data->bottomMargin = qMax(fontMetrics().height() + 10, 30);

    if (controlPanelKind == 0) {
        controlPanel = new QWidget(this);
        auto *box = new QVBoxLayout(controlPanel);
        box->setContentsMargins(5, 5, 5, 5);
        box->setSpacing(1);
        controlPanel->setMinimumHeight(250);
        IconSet *icons = IconSet::instance();
        const QIcon *iconOf[8] = {&icons->iconZoomIn,   &icons->iconZoomOut,   &icons->iconZoomDef,
                                  &icons->iconMoveLeft, &icons->iconMoveRight, &icons->iconSave,
                                  &icons->iconCross,    &icons->iconMenu};
        // The index is at once the place in iconOf, the button's id and the case in buttonAction,
        // so the three must be changed together.
        for (int id = 0; id < 8; ++id) {
            // Gaps before 3 and 5 split the column into the groups 0 to 2, 3 to 4 and 5 to 7.
            if (id == 3 || id == 5)
                box->addSpacerItem(new QSpacerItem(5, 5, QSizePolicy::Fixed, QSizePolicy::Fixed));
            auto *button = new HButton(QString(), uchar(id), *iconOf[id], controlPanel);
            button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
            button->setFocusPolicy(Qt::ClickFocus);
            connect(button, &QAbstractButton::clicked, this, &GraphWidget::onControlButton);
            box->addWidget(button);
            if (id == 7) {
                button->setCheckable(true);
                tableButton = button;
            }
        }
        box->addStretch();
        data->controlPanelHeight = 0;
    }

    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->horizontalHeader()->setStretchLastSection(true);
    setTableColumnsFitted(false);
    table->hide();
    plot->show();
    model = new ModelGraphPoints(data, this);
    table->setModel(model);
}

GraphWidget::~GraphWidget()
{
    // Waits for a current holder to let go, since a mutex must not be destroyed while locked. It
    // does not keep out a thread that comes later, so users of the data must have stopped by then.
    mutex->lock();
    mutex->unlock();
    // The children read the data: they go first.
    delete table;
    delete model;
    delete plot;
    delete controlPanel;
    delete data;
    delete mutex;
}

void GraphWidget::addPen(int id, const QString &name, const QPen &pen)
{
    data->addPen(id, name, pen);
}

QAbstractButton *GraphWidget::controlButton(int id) const
{
    if (!controlPanel)
        return nullptr;
    for (HButton *b : controlPanel->findChildren<HButton *>()) {
        if (b->id() == id)
            return b;
    }
    return nullptr;
}

void GraphWidget::refresh()
{
    plot->redraw();
    QScrollBar *bar = table->verticalScrollBar();
    // Asked before the model is reset, because the reset can change the bar. Only a reader who was
    // at the end follows new samples; one who scrolled up is not pulled down.
    const bool atBottom = bar->value() == bar->maximum();
    model->reset();
    if (tableShown && atBottom)
        table->scrollToBottom();
}

void GraphWidget::showPen(int pen)
{
    showPenChecked(pen, true);
}

// An unchecked pen stays visible and loses only its check mark, unlike in hidePen, which clears
// both. An unknown pen is ignored. A table already on show keeps its columns until updateColumns
// is called.
void GraphWidget::showPenChecked(int pen, bool checked)
{
    if (GraphPen *p = data->pen(pen)) {
        p->visible = true;
        p->checked = checked;
    }
}

void GraphWidget::hidePen(int pen)
{
    if (GraphPen *p = data->pen(pen)) {
        p->visible = false;
        p->checked = false;
    }
}

// Fitting the columns measures every cell of up to a thousand samples in each of them, again at
// every new sample: worth it only while the table is shown. Hidden, the measuring alone would keep
// a busy machine's window thread from everything else.
void GraphWidget::setTableColumnsFitted(bool fitted)
{
    table->horizontalHeader()->setSectionResizeMode(fitted ? QHeaderView::ResizeToContents
                                                           : QHeaderView::Interactive);
}

void GraphWidget::setTableShown(bool on)
{
    setTableColumnsFitted(on);
    plot->setVisible(!on);
    table->setVisible(on);
    tableShown = on;
    if (tableButton)
        tableButton->setChecked(on);
    // Check marks may have changed while the table was hidden, so the columns are matched to them
    // on each showing.
    if (on)
        updateColumns();
}

void GraphWidget::updateColumns()
{
    // Column 0 belongs to no pen, hence the shift: pen 0 has column 1, pen 1 column 2.
    for (int k = 0; k < data->pens.size(); ++k)
        table->setColumnHidden(k + 1, !data->pens.at(k)->checked);
}

// Waits without limit and is not recursive: a thread that holds it must not call lock again, and
// its calls to buttonAction or writeExport would wait in vain and give up.
void GraphWidget::lock()
{
    mutex->lock();
}

void GraphWidget::unlock()
{
    mutex->unlock();
}

// Takes no lock: buttonAction calls it with the mutex already held, and other callers should hold
// it through lock().
void GraphWidget::clearSamples()
{
    for (GraphPen *p : qAsConst(data->pens)) {
        p->xBuffer->clear();
        p->yBuffer->clear();
    }
    if (data->sharedX)
        data->sharedX->clear();
    // The table must not keep rows that are gone.
    model->reset();
}

void GraphWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void GraphWidget::layoutChildren()
{
    const int w = width();
    const int h = height();
    // The panel sizes are cut off the right and the bottom; the clamp keeps a widget narrower than
    // its panel from giving a negative width.
    const QRect area(0, 0, qMax(0, w - data->controlPanelWidth), qMax(0, h - data->controlPanelHeight));
    plot->setGeometry(area);
    table->setGeometry(area);
    if (controlPanel)
        controlPanel->setGeometry(w - data->controlPanelWidth, 0, data->controlPanelWidth, h);
}

// The sender is known only during a signal from a button; called directly, this does nothing.
void GraphWidget::onControlButton()
{
    if (auto *b = qobject_cast<HButton *>(sender()))
        buttonAction(b->id());
}

void GraphWidget::buttonAction(int id)
{
    // Export must branch off before the lock: writeExport takes the same mutex itself, and the
    // file dialog would otherwise hold it for as long as the user thinks.
    if (id == 5) {
        exportData();
        return;
    }
    // The wait is bounded so that a long holder cannot freeze the window; the press is then
    // dropped.
    if (!mutex->tryLock(Timing::ms(1000)))
        return;
    switch (id) {
    case 0:
        data->zoomX(1.1f);
        break;
    case 1:
        data->zoomX(0.9f);
        break;
    case 2:
        data->setManualRange(false);
        break;
    case 3:
        data->panX(-0.1f);
        break;
    case 4:
        data->panX(0.1f);
        break;
    case 6:
        clearSamples();
        break;
    case 7:
        setTableShown(!tableShown);
        break;
    default:
        break;
    }
    // Runs with the mutex still held, so the redraw must not try to lock it again.
    plot->redraw();
    mutex->unlock();
}

void GraphWidget::exportData()
{
    // The time is written with hyphens because Windows allows no colons in file names.
    const QString suggested = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/" +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    QFileDialog dialog(this, tr("Сохранение файла..."), suggested,
                       tr("Файл CSV (*.csv);;Текстовый файл (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral(".csv"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return;
    exportToFile(files.first());
}

bool GraphWidget::exportToFile(const QString &fileName)
{
    // Written beside the target and moved over it only when complete, so a
    // failed export leaves no partial file behind.
    // The text is made in memory and written in one unbuffered write: a
    // buffered save file flushes at commit and takes a short write (a full
    // disk) for success.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        UserMessage::show(tr("Ошибка открытия файла!"));
        return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // If the text could not be made, the file write is skipped. The mutex is free again by the
    // time of the write, so a slow disk does not hold up new samples.
    bool ok = writeExport(&buffer) && file.write(bytes) == bytes.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok)
        UserMessage::show(tr("Ошибка записи!"));
    return ok;
}

namespace {
bool writeAll(QIODevice *device, const QByteArray &bytes)
{
    // An error returns -1 and a full device a smaller count; both fail the comparison.
    return device->write(bytes) == bytes.size();
}
} // namespace

bool GraphWidget::writeExport(QIODevice *device)
{
    if (!mutex->tryLock(Timing::ms(5000)))
        return false;
    QList<const GraphPen *> checked;
    QStringList names;
    int rows = 0;
    for (const GraphPen *p : qAsConst(data->pens)) {
        if (!p->checked)
            continue;
        checked.append(p);
        names.append(p->name);
        // The longest checked pen sets the row count: with 120 and 100 samples there are 120 rows,
        // and the second pen gives "-" in the last 20.
        rows = qMax(rows, p->yBuffer->count);
    }
    // Line ends are written as they are: CR LF on every system.
    bool ok = writeAll(device, (names.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toLocal8Bit());
    rows = qMin(rows, data->capacity);
    // One row per sample the graph holds, gaps included, so that the file
    // tells what the graph shows; a pen without a value there gives "-" and
    // keeps its column.
    QString row;
    // A failed write ends the loop rather than returning, so the unlock below is still reached.
    for (int i = 0; ok && i < rows; ++i) {
        row.clear();
        bool first = true;
        for (const GraphPen *p : qAsConst(checked)) {
            if (!first)
                row += QLatin1Char(';');
            first = false;
            const float v =
                i < p->yBuffer->count ? p->yBuffer->value(i) : std::numeric_limits<float>::quiet_NaN();
            // Infinities become "-" just as NaN does. The number has a decimal point in every
            // locale, so 1.5 beside a gap gives "1.50000000;-".
            row += std::isfinite(v) ? QString::number(double(v), 'f', 8) : QStringLiteral("-");
        }
        row += QStringLiteral("\r\n");
        ok = writeAll(device, row.toUtf8());
    }
    mutex->unlock();
    return ok;
}

/*
 * Shows the current verification point in large value displays beside the table of taken points,
 * with buttons to add, select and remove points and to write a protocol. Readings come from
 * ModelVrResult: its signalMeasure makes onDataMeasure() copy the current point into the displays.
 * Typed reference and signal values go the other way, into the model's cells, and the model is
 * then run again. ModelVrDevice's sources decide which of the two may be typed, and for source 3 a
 * typed reference is also sent to the calibrator.
 */
#include "verification/TabVrDisplay.h"

#include "device/ModbusHandler.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/DisplayVrValue.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HMessageBox.h"
#include "framework/HSplitter.h"
#include "framework/HTableView.h"
#include "framework/Settings.h"
#include "framework/UserMessage.h"
#include "framework/WidgetLocale.h"
#include "verification/ExcelHandler.h"
#include "verification/ModelVrConfig.h"
#include "verification/ModelVrDevice.h"
#include "verification/ModelVrResult.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>

#include <cmath>

TabVrDisplay::TabVrDisplay(QWidget *parent) : Tab(tr("Поверка"), 9, parent)
{
    contentLayout()->setContentsMargins(0, 0, 0, 0);
    contentLayout()->setSpacing(0);

    m_scroll = new QScrollArea(contentWidget());
    m_scroll->setWidgetResizable(true);
    m_displayArea = new QWidget(m_scroll);
    auto *grid = new QGridLayout(m_displayArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(5);

    // The captions must follow the order of the display ids, because the loop index is at once the
    // caption, the id passed to the display and its position in m_displays.
    const QString captions[DisplayCount] = {tr("Эталон"),          tr("Сигнал"),     tr("Погрешность"),
                                            tr("Допуск"),          tr("СКО Эталон"), tr("СКО Сигнал"),
                                            tr("Неопределённость")};
    for (int i = 0; i < DisplayCount; ++i) {
        auto *d = new DisplayVrValue(captions[i], i, m_displayArea);
        grid->addWidget(d, i, 0);
        m_displays.append(d);
    }
    // Row 7 lies between the seven values (rows 0 to 6) and the buttons (from row 8). Its
    // expanding spacer takes the spare height, so the buttons stay at the bottom.
    grid->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 7, 0);
    // The position of a text is the button id that onButtonPressed() switches on, so reordering
    // the texts means reordering the cases too.
    const QString buttons[6] = {tr("Добавить точку"),    tr("Сформировать протокол"),
                                tr("Выбрать все точки"), tr("Очистить выбор точек"),
                                tr("Удалить все точки"), tr("Удалить невыбранные точки")};
    for (int i = 0; i < 6; ++i) {
        auto *b = new HButton(buttons[i], uchar(i), m_displayArea);
        grid->addWidget(b, 8 + i, 0);
        connect(b, &QPushButton::clicked, this, &TabVrDisplay::onButtonPressed);
        m_buttons.append(b);
    }
    m_scroll->setWidget(m_displayArea);
    // The values take the pane's width; the pane is never narrower than its buttons or than a value
    // with all its decimals in the displays' large font.
    QFont valueFont = m_displays[0]->font();
    // Three times the base size but at least 20: a 9 point font gives 27, a 6 point font gives 20
    // rather than 18. A font sized in pixels reports -1 and also ends at 20.
    valueFont.setPointSize(qMax(20, valueFont.pointSize() * 3));
    const int valueWidth = QFontMetrics(valueFont).horizontalAdvance(QStringLiteral("-000.0000000 °C")) + 10;
    // With no horizontal scroll bar, anything too wide would be out of reach. The minimum width
    // therefore adds the vertical scroll bar and the frame on both sides to the widest content.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMinimumWidth(qMax(m_displayArea->minimumSizeHint().width(), valueWidth) +
                              m_scroll->verticalScrollBar()->sizeHint().width() + 2 * m_scroll->frameWidth());

    setLayoutTarget(contentWidget());
    setLayoutReceiver(nullptr, QString());
    ModelVrResult *result = ModelVrResult::instance();
    m_table = addTable(result);
    // The sections share the width as stretched ones would, but fitTableColumns() keeps each one
    // as wide as its header and its cell texts.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setStretchLastSection(false);
    // The viewport is watched rather than this page, since its width also changes when the
    // splitter moves or a vertical scroll bar appears.
    m_table->viewport()->installEventFilter(this);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    // The two SD columns stay in the model and are shown by the displays; fitTableColumns() skips
    // them because they are hidden.
    m_table->setColumnHidden(VrResultPoint::ColSdSignal, true);
    m_table->setColumnHidden(VrResultPoint::ColSdEtalon, true);
    m_splitter = addSplitter(m_scroll, m_table);

    // The table can be built without a model, so the connections depend on it. Refitting on reset
    // and on data changes keeps the widths in step with the cell texts.
    if (result) {
        connect(result, &ModelVrResult::signalMeasure, this, &TabVrDisplay::onDataMeasure);
        connect(result, &QAbstractItemModel::modelReset, this, &TabVrDisplay::fitTableColumns);
        connect(result, &QAbstractItemModel::dataChanged, this, &TabVrDisplay::fitTableColumns);
    }
    if (ModelVrConfig *config = ModelVrConfig::instance())
        connect(config, &ModelVrConfig::signalViewChanged, this, &TabVrDisplay::onViewChanged);
    connect(m_displays[DisplayEtalon], &DisplayVrValue::signalValueChanged, this,
            &TabVrDisplay::onEtalonChanged);
    connect(m_displays[DisplaySignal], &DisplayVrValue::signalValueChanged, this,
            &TabVrDisplay::onSignalChanged);
    connect(m_splitter, &QSplitter::splitterMoved, this, &TabVrDisplay::onSplitterMove);
    if (ModbusHandler *driver = ModbusHandler::instance())
        connect(driver, &ModbusHandler::signalActionFinished, this, &TabVrDisplay::onDriverActionFinished);
    // These three displays copy their cell's tip to the clipboard on a click.
    for (int id : {int(DisplaySdEtalon), int(DisplaySdSignal), int(DisplayUncertainty)})
        connect(m_displays[id], &DisplayVrValue::signalClicked, this, &TabVrDisplay::onDisplayClickCopyInfo);

    // Both calls use m_displays, so they stand after the displays are created; they set the
    // starting editability and visibility.
    onUpdateDisplaysMode();
    onViewChanged();
}

void TabVrDisplay::updateView()
{
    for (HButton *b : m_buttons)
        fitIconButtonToText(b);
    // The stored splitter position goes in before the columns are fitted, because it decides how
    // wide the table is.
    if (Settings *s = Settings::instance())
        m_splitter->setFirstSize(s->txtSplVr);
    fitTableColumns();
}

// Refits on a viewport resize and then passes the event on to the base class, so the table still
// gets it.
bool TabVrDisplay::eventFilter(QObject *watched, QEvent *event)
{
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize)
        fitTableColumns();
    return Tab::eventFilter(watched, event);
}

// Each shown section gets the width of its header or of its widest cell text, whichever is wider;
// the room left is shared out evenly. A table too narrow for the texts scrolls instead of cutting
// them short.
void TabVrDisplay::fitTableColumns()
{
    QAbstractItemModel *model = m_table ? m_table->model() : nullptr;
    if (!model)
        return;
    QHeaderView *header = m_table->horizontalHeader();
    const QFontMetrics metrics(m_table->font());
    const QStyle *style = m_table->style();
    // The delegate's text margins, and a pixel each side for rounding.
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 2);
    // Column 0 also holds a check box, so its cells need the indicator's width on top of the text.
    const int check = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_table) + margin;
    QList<int> columns;
    QList<int> widths;
    int total = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (m_table->isColumnHidden(c))
            continue;
        // Starts from the header's own wish, so an empty table still shows its captions in full.
        int width = header->sectionSizeHint(c);
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->index(r, c).data().toString();
            width = qMax(width, metrics.horizontalAdvance(text) + margin + (c == 0 ? check : 0));
        }
        columns.append(c);
        widths.append(width);
        total += width;
    }
    if (columns.isEmpty())
        return;
    // For widths 60, 80 and 50 in a viewport of 300, the room is 110: each column gets 36 more and
    // the last one the remaining 2, giving 96, 116 and 88, which fill the 300 exactly. In a
    // viewport of 150 the room is 0, the widths stay as measured and the table scrolls.
    const int room = qMax(0, m_table->viewport()->width() - total);
    for (int i = 0; i < columns.size(); ++i) {
        int width = widths.at(i) + room / columns.size();
        if (i == columns.size() - 1)
            width += room % columns.size();
        // Skipping sections that already fit keeps a refit that changes nothing from causing
        // another round of layout.
        if (header->sectionSize(columns.at(i)) != width)
            header->resizeSection(columns.at(i), width);
    }
}

// Disables the whole content, table and displays alike. The lock for edited settings in
// onConfigurationChanged() covers the display area alone, so the table stays usable there.
void TabVrDisplay::setConnected(bool connected)
{
    contentWidget()->setEnabled(connected);
}

// Runs updateView() after the base class, which puts the splitter back to the stored position and
// refits the columns for the new size.
void TabVrDisplay::resizeEvent(QResizeEvent *event)
{
    Tab::resizeEvent(event);
    updateView();
}

void TabVrDisplay::showEvent(QShowEvent *event)
{
    Tab::showEvent(event);
    updateView();
}

// Returns true when the user agrees to drop the points. The close question of the verification
// page uses it too, so both ask with the same pair of buttons.
bool TabVrDisplay::askRemove(const QString &question)
{
    GlobalTexts *texts = GlobalTexts::instance();
    return askToDrop(nullptr, question, texts ? texts->strDelete : QStringLiteral("Удалить"),
                     texts ? texts->strCancel : QStringLiteral("Отмена"));
}

void TabVrDisplay::onButtonPressed()
{
    auto *button = qobject_cast<HButton *>(sender());
    ModelVrResult *result = ModelVrResult::instance();
    if (!button || !result)
        return;
    switch (button->id()) {
    case 0: {
        QString refusal;
        // When the point is not taken, the model supplies the reason in refusal and that text is
        // shown as it is.
        if (!result->addCurrentPoint(&refusal))
            UserMessage::show(refusal);
        break;
    }
    case 1:
        // The empty list is tested first, because it has no selected points either and would
        // otherwise get the less fitting message. The writer is started with 0, the run kind after
        // which the close question may treat the points as written.
        if (result->pointCount() == 0)
            UserMessage::show(tr("Список точек пуст!"));
        else if (!result->anySelected())
            UserMessage::show(tr("Точки не выбраны!"));
        else if (ExcelHandler *writer = ExcelHandler::instance())
            writer->start(0);
        break;
    case 2:
        result->setAllSelected(true);
        break;
    case 3:
        result->setAllSelected(false);
        break;
    case 4:
        if (askRemove(tr("Удалить все точки?")))
            result->clear();
        break;
    case 5:
        if (askRemove(tr("Удалить невыбранные точки?")))
            result->removeUnselected();
        break;
    default:
        break;
    }
}

// The reference may be typed for source 0 and for source 3, where the calibrator reproduces it;
// the signal may be typed for source 0. Without a device model both count as 0 and are editable.
// The units are refreshed here because they have to follow the sources.
void TabVrDisplay::onUpdateDisplaysMode()
{
    ModelVrDevice *device = ModelVrDevice::instance();
    const uchar etalon = device ? device->etalonSource() : 0;
    const uchar measure = device ? device->measureSource() : 0;
    m_displays[DisplayEtalon]->setEditable(etalon == 0 || etalon == 3);
    m_displays[DisplaySignal]->setEditable(measure == 0);
    if (ModelVrResult *result = ModelVrResult::instance())
        result->updateUnits();
}

void TabVrDisplay::onConfigurationChanged(bool state)
{
    // Locks the displays and buttons while settings are edited, so no point can be added from here
    // until the state goes back to false.
    m_displayArea->setEnabled(!state);
    onUpdateDisplaysMode();
    if (state) {
        // Typed values do not carry over to the new settings. The calls go through the normal
        // handlers, so each source is respected: a measured signal is left alone, while with
        // reference source 3 the zero is also set in the calibrator's parameter and sent.
        onSignalChanged(0);
        onEtalonChanged(0);
    }
}

void TabVrDisplay::onSplitterMove(int pos, int)
{
    // Keeps the stored position up to date during a drag; otherwise the next updateView() would
    // put the splitter back to where it was.
    if (Settings *s = Settings::instance())
        s->txtSplVr = pos;
}

void TabVrDisplay::onDisplayClickCopyInfo()
{
    ModelVrResult *result = ModelVrResult::instance();
    auto *d = qobject_cast<DisplayVrValue *>(sender());
    if (!result || !d)
        return;
    // Maps the clicked display to its column. A sender that is none of the three keeps -1 and
    // nothing is copied.
    int column = -1;
    if (d == m_displays[DisplaySdEtalon])
        column = VrResultPoint::ColSdEtalon;
    else if (d == m_displays[DisplaySdSignal])
        column = VrResultPoint::ColSdSignal;
    else if (d == m_displays[DisplayUncertainty])
        column = VrResultPoint::ColUncertainty;
    if (column < 0)
        return;
    const QString &tip = result->currentPoint().cells[size_t(column)].tip;
    // An empty tip leaves the clipboard with what it held before.
    if (!tip.isEmpty())
        copyToClipboard(tip);
}

void TabVrDisplay::onDataMeasure()
{
    ModelVrResult *result = ModelVrResult::instance();
    ModelVrConfig *config = ModelVrConfig::instance();
    if (!result)
        return;
    // Taken as a copy, so the displays all show one and the same point even if the model moves on
    // meanwhile.
    const VrResultPoint p = result->currentPoint();
    const bool sdTips = config && config->showSdFields();
    const bool budgetTip = config && config->showUncertaintyField();
    struct Shown {
        int display;
        int column;
        int unitColumn;
        bool tip;
    };
    // The unit column differs from the value column where a value is expressed in another one's
    // unit: the reference's SD and the uncertainty use the reference unit, the signal's SD the
    // signal unit. The last member tells whether the cell's tip is shown, which follows the view
    // settings.
    const Shown shown[DisplayCount] = {
        {DisplayEtalon, VrResultPoint::ColEtalon, VrResultPoint::ColEtalon, false},
        {DisplaySignal, VrResultPoint::ColSignal, VrResultPoint::ColSignal, false},
        {DisplayError, VrResultPoint::ColError, VrResultPoint::ColError, false},
        {DisplayTolerance, VrResultPoint::ColTolerance, VrResultPoint::ColTolerance, false},
        {DisplaySdEtalon, VrResultPoint::ColSdEtalon, VrResultPoint::ColEtalon, sdTips},
        {DisplaySdSignal, VrResultPoint::ColSdSignal, VrResultPoint::ColSignal, sdTips},
        {DisplayUncertainty, VrResultPoint::ColUncertainty, VrResultPoint::ColEtalon, budgetTip},
    };
    for (const Shown &s : shown) {
        DisplayVrValue *d = m_displays[s.display];
        const VrResultCell &cell = p.cells[size_t(s.column)];
        d->setUnits(p.cells[size_t(s.unitColumn)].unit);
        // Setting an empty text matters too: it removes a tip left from the time the view setting
        // was on.
        d->setToolTip(s.tip ? cell.tip : QString());
        d->setValue(cell.value);
    }
}

void TabVrDisplay::onSignalChanged(double value)
{
    ModelVrResult *result = ModelVrResult::instance();
    ModelVrDevice *device = ModelVrDevice::instance();
    if (!result)
        return;
    // A typed value is stored when the signal source is 0 or no device model exists. With another
    // source the cell belongs to the measurement and is not overwritten, but the model is still
    // run.
    if (!device || device->measureSource() == 0)
        result->setCellValue(VrResultPoint::ColSignal, value, 0);
    result->onDataMeasure();
}

void TabVrDisplay::onEtalonChanged(double value)
{
    ModelVrResult *result = ModelVrResult::instance();
    ModelVrDevice *device = ModelVrDevice::instance();
    if (!result)
        return;
    const uchar source = device ? device->etalonSource() : 0;
    if (source == 0) {
        result->setCellValue(VrResultPoint::ColEtalon, value, 0);
    } else if (source == 3) {
        ModelControl *control = ModelControl::instance();
        SettingsChPrime *prime = control ? control->chPrime() : nullptr;
        double reproduced = value;
        if (prime && prime->prValueEmul) {
            // sendEmulValue() takes no argument, so the value must be in the parameter first.
            // Reading it back gives the clamped number: if the upper limit is 20 and 25 is typed,
            // 20 is what gets stored and shown.
            prime->prValueEmul->setValue(value);
            reproduced = prime->prValueEmul->value();
            SettingsChPrime::sendEmulValue();
        }
        // The reference is what the calibrator reproduces, after clamping.
        result->setCellValue(VrResultPoint::ColEtalon, reproduced, 0);
        // Corrects the display when clamping changed the number, so it does not go on showing a
        // reference that is not in the cell.
        if (reproduced != value)
            m_displays[DisplayEtalon]->setValue(reproduced);
    }
    result->onDataMeasure();
}

// The reference goes back to what the calibrator is known to reproduce (no
// number while that is unknown, so no point can be taken on it).
void TabVrDisplay::onDriverActionFinished(int act, int code)
{
    ModelVrResult *result = ModelVrResult::instance();
    ModelVrDevice *device = ModelVrDevice::instance();
    ModelControl *control = ModelControl::instance();
    SettingsChPrime *prime = control ? control->chPrime() : nullptr;
    // A code of 0 needs no correction, because onEtalonChanged() stored the reference when it sent
    // it. With a source other than 3 the reference does not come from this write, so a failure
    // must not touch it.
    if (act != ModbusHandler::actEmulWriteValue || code == 0 || !result || !prime || !device ||
        device->etalonSource() != 3)
        return;
    // Cell and display get the same number, and the model is run afterwards so that the values
    // depending on the reference follow it.
    const double held = prime->emulHeld();
    result->setCellValue(VrResultPoint::ColEtalon, held, 0);
    m_displays[DisplayEtalon]->setValue(held);
    result->onDataMeasure();
}

// Without a configuration model the three optional displays are shown. Both SD displays share one
// setting, the uncertainty has its own.
void TabVrDisplay::onViewChanged()
{
    ModelVrConfig *config = ModelVrConfig::instance();
    const bool sd = !config || config->showSdFields();
    const bool unc = !config || config->showUncertaintyField();
    m_displays[DisplaySdEtalon]->setVisible(sd);
    m_displays[DisplaySdSignal]->setVisible(sd);
    m_displays[DisplayUncertainty]->setVisible(unc);
}

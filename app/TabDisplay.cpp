#include "app/TabDisplay.h"

#include "app/EmulValueSwitch.h"
#include "app/GraphHandler.h"
#include "app/GraphWidget.h"
#include "app/OutputValueSelector.h"
#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModeConfirmation.h"
#include "device/ModelChannels.h"
#include "device/ModelControl.h"
#include "device/SettingsChPrime.h"
#include "framework/ConfigPickerWidget.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HHeaderViewCheck.h"
#include "framework/HSplitter.h"
#include "framework/HTableCheckItem.h"
#include "framework/HTableEditItem.h"
#include "framework/HTablePressItem.h"
#include "framework/HTableView.h"
#include "framework/IconSet.h"
#include "framework/PrField.h"
#include "framework/Settings.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The channel rows shown at least while the rest scroll.
constexpr int kLeastChannelRows = 4;

// Graph lock held for the scope (no graph: nothing to hold).
class GraphLocker {
public:
    GraphLocker() : m_graph(GraphHandler::instance())
    {
        if (m_graph)
            m_graph->lock();
    }
    ~GraphLocker()
    {
        if (m_graph)
            m_graph->unlock();
    }

private:
    GraphHandler *m_graph;
};

std::function<void()> &modeStartHook()
{
    static std::function<void()> hook;
    return hook;
}

// The reproduced value in the register image (H 119), as last read or written.
double emulValueOfImage()
{
    DeviceNavu *device = DeviceNavu::instance();
    const double v = device
                         ? device->blockChannelSettings.dataDouble(119 - device->blockChannelSettings.start())
                         : std::nan("");
    return std::isfinite(v) ? v : std::nan("");
}

SettingsChPrime *mainChannel()
{
    return ModelControl::instance() ? ModelControl::instance()->chPrime() : nullptr;
}

} // namespace

TabDisplay::TabDisplay(const QString &title, uchar tabId, QWidget *parent) : Tab(title, tabId, parent)
{
    GlobalTexts *t = GlobalTexts::instance();
    IconSet *icons = IconSet::instance();
    const bool measure = isMeasurePage();
    ModelControl *control = ModelControl::instance();
    ModelChannels *channels = ModelChannels::instance();

    createButtonBar();
    setLayoutTarget(buttonBar());
    setLayoutReceiver(this, QString::fromLatin1(SLOT(onButtonPressed())));
    m_startButton = addButton(t->strStart, measure ? 0 : 4);
    m_readButton = addButton(t->strRead, measure ? 2 : 6);
    m_writeButton = addButton(t->strWrite, measure ? 3 : 7);
    if (control)
        m_configField = addField(control->chPrime()->prConfigMode, control, SLOT(onConfigModeChanged()));
    if (Settings *s = Settings::instance())
        m_pollPeriodField = addField(s->pollPeriod, nullptr, nullptr);
    addSpacer(QSizePolicy::Expanding);
    m_startButton->setIcon(icons->iconStart);
    m_readButton->setIcon(icons->iconRead);
    m_writeButton->setIcon(icons->iconWrite);

    setLayoutTarget(contentWidget());
    m_controlTable = addTable(control);
    m_editDelegate = new HTableEditItem(m_controlTable);
    m_pressDelegate = new HTablePressItem(m_controlTable);
    m_controlTable->setItemDelegateForColumn(1, m_editDelegate);
    m_controlTable->setItemDelegateForColumn(0, m_pressDelegate);

    m_channelTable = addTable(channels);
    m_channelTable->setItemDelegateForColumn(0, new HTableCheckItem(m_channelTable));
    m_channelHeader = new HHeaderViewCheck(Qt::Horizontal, m_channelTable);
    m_channelHeader->setStretchLastSection(true);
    m_channelHeader->setCheckable(0, true);
    m_channelTable->setHorizontalHeader(m_channelHeader);
    HTableView::setupView(m_channelTable);

    m_configPicker = new ConfigPickerWidget(measure ? QStringLiteral("Measure") : QStringLiteral("Emulation"),
                                            control, contentWidget());

    auto *left = new QWidget(contentWidget());
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(5);
    leftLayout->addWidget(m_controlTable);
    leftLayout->addWidget(m_configPicker);

    if (measure)
        GraphHandler::create(this);

    auto *right = new QWidget(contentWidget());
    m_rightLayout = new QVBoxLayout(right);
    m_rightLayout->setAlignment(Qt::AlignTop);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);
    m_rightLayout->setSpacing(contentLayout() ? contentLayout()->spacing() : 0);
    if (!measure) {
        m_selector = new OutputValueSelector(contentWidget());
        m_selector->setHeaderHeight(m_channelHeader->sizeHint().height());
        m_rightLayout->addWidget(m_selector);
    }
    m_rightLayout->addWidget(m_channelTable);
    if (measure && GraphHandler::instance() && GraphHandler::instance()->widget())
        m_rightLayout->addWidget(GraphHandler::instance()->widget());

    left->setMinimumWidth(300);
    m_controlTable->setMinimumWidth(300);
    right->setMinimumWidth(400);

    setLayoutTarget(contentWidget());
    m_splitter = addSplitter(left, right);
    m_splitter->setChildrenCollapsible(true);

    if (ModbusHandler *driver = ModbusHandler::instance())
        connect(driver, &ModbusHandler::signalActionFinished, this, &TabDisplay::onActionFinished);
    m_mode = new ModeConfirmation(this);
    connect(m_channelTable, &QTableView::clicked, this, &TabDisplay::omItemClicked);
    connect(m_channelHeader, &HHeaderViewCheck::toggled, this, &TabDisplay::onChannelHeaderCheck);
    connect(m_editDelegate, &HTableEditItem::signalChange, this, &TabDisplay::onControllChanged);
    connect(m_pressDelegate, &HTablePressItem::buttonPressed, this, &TabDisplay::onTableButtonPressed);
    if (channels) {
        connect(channels, &ModelChannels::signalActiveStatesUpdate, this, &TabDisplay::onUpdateChannelsTable);
        // New readings may need wider statistics columns.
        connect(channels, &QAbstractItemModel::dataChanged, this, &TabDisplay::fitChannelColumns);
        connect(channels, &QAbstractItemModel::modelReset, this, &TabDisplay::fitChannelColumns);
    }
    if (QAbstractItemModel *model = m_controlTable->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &TabDisplay::fitControlWidth);
    }
    m_controlTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_controlTable->viewport()->installEventFilter(this);
    connect(m_splitter, &QSplitter::splitterMoved, this, &TabDisplay::onSplitterMove);
    connect(m_configPicker, &ConfigPickerWidget::signalChanged, this, &TabDisplay::onConfigPick);
    if (!measure) {
        if (SettingsChPrime *prime = mainChannel())
            connect(prime, &SettingsChPrime::signalIntervalChanged, this, &TabDisplay::onEmulIntervalChanged);
        connect(m_selector, &OutputValueSelector::valueChanged, this, &TabDisplay::onEmulValueChanged);
    }

    setModeActive(false);

    // The columns are laid out by fitChannelColumns (the model's size hint is
    // one width for every cell, too wide for six columns on a small screen).
    for (int c = 0; c < 6; ++c)
        m_channelHeader->setSectionResizeMode(c, QHeaderView::Fixed);
    fitChannelColumns();
}

// Columns 0 and 1 get the width of "00000000000000 0000000000" while that
// leaves every other shown column its text; otherwise they give way down to
// their own texts. The last shown column takes what is left. Only when even
// the texts do not fit does the table scroll sideways.
void TabDisplay::fitChannelColumns()
{
    QAbstractItemModel *model = m_channelTable->model();
    if (!model)
        return;
    const QFontMetrics metrics(m_channelTable->font());
    QStyle *style = m_channelTable->style();
    const int padding =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_channelTable) + 1) + 8;
    // Check box on the left and colour mark on the right of the name cells.
    const int nameExtra = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_channelTable) +
                          2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_channelTable) + 20;
    const int wide = metrics.horizontalAdvance(QStringLiteral("00000000000000 0000000000"));

    QVector<int> shown;
    QVector<int> natural;
    QVector<int> preferred;
    for (int c = 0; c < model->columnCount() && c < 6; ++c) {
        if (m_channelTable->isColumnHidden(c))
            continue;
        int width = m_channelHeader->sectionSizeHint(c);
        for (int r = 0; r < model->rowCount(); ++r) {
            const int text = metrics.horizontalAdvance(model->index(r, c).data(Qt::DisplayRole).toString());
            width = qMax(width, text + padding + (c == 0 ? nameExtra : 0));
        }
        shown.append(c);
        natural.append(width);
        preferred.append(c < 2 ? qMax(width, wide) : width);
    }
    if (shown.isEmpty())
        return;

    const int available = m_channelTable->viewport()->width();
    int naturalSum = 0;
    int preferredSum = 0;
    for (int i = 0; i < shown.size(); ++i) {
        naturalSum += natural.at(i);
        preferredSum += preferred.at(i);
    }
    QVector<int> widths = preferred;
    if (preferredSum > available) {
        widths = natural;
        // The slack is shared between columns 0 and 1, what one does not need goes to the other.
        int slack = qMax(0, available - naturalSum);
        int wanting = 0;
        for (int i = 0; i < shown.size() && shown.at(i) < 2; ++i)
            ++wanting;
        for (int pass = 0; pass < 2; ++pass) {
            const int share = wanting > 0 ? slack / wanting : 0;
            for (int i = 0; i < wanting && slack > 0; ++i) {
                const int more = qMin(pass == 0 ? share : slack, preferred.at(i) - widths.at(i));
                widths[i] += more;
                slack -= more;
            }
        }
    }
    for (int i = 0; i < shown.size(); ++i) {
        if (m_channelTable->columnWidth(shown.at(i)) != widths.at(i))
            m_channelTable->setColumnWidth(shown.at(i), widths.at(i));
    }

    const bool scroll = naturalSum > available;
    m_channelTable->setHorizontalScrollBarPolicy(scroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Every channel where the page is high enough; on a low screen the rows
    // give way to the graph below them and scroll.
    fitTableHeightScrolled(m_channelTable, kLeastChannelRows,
                           scroll ? m_channelTable->horizontalScrollBar()->sizeHint().height() : 0);
}

void TabDisplay::setModeStartHook(std::function<void()> hook)
{
    modeStartHook() = std::move(hook);
}

void TabDisplay::setModeActive(bool active)
{
    if (active == m_modeActive)
        return;
    m_modeActive = active;
    GlobalTexts *t = GlobalTexts::instance();
    IconSet *icons = IconSet::instance();
    const bool measure = isMeasurePage();
    if (active) {
        m_startButton->setText(t->strStop);
        m_startButton->setIcon(icons->iconStop);
        m_startButton->setId(measure ? 1 : 5);
    } else {
        m_startButton->setText(t->strStart);
        m_startButton->setIcon(icons->iconStart);
        m_startButton->setId(measure ? 0 : 4);
        setPendingWrite(false);
    }
    if (m_selector)
        m_selector->setActive(active);
    updateView();
    m_readButton->setEnabled(active);
    m_writeButton->setEnabled(active);
    m_controlTable->setEnabled(active);
    m_configPicker->setEnabled(active);
    m_channelTable->setEnabled(active);
    for (PrField *f : {m_configField, m_pollPeriodField}) {
        if (!f)
            continue;
        f->setEnabled(active);
        f->setVisible(active);
    }
}

void TabDisplay::setPendingWrite(bool pending)
{
    m_writeButton->setHighlighted(pending);
    m_pressDelegate->setEnabled(!pending);
    if (m_selector)
        m_selector->setLocked(pending);
    m_controlTable->viewport()->update();
    if (pending && m_resetPickerOnChange)
        m_configPicker->resetSelection();
}

void TabDisplay::onButtonPressed()
{
    auto *button = qobject_cast<HButton *>(sender());
    ModbusHandler *driver = ModbusHandler::instance();
    if (!button || !driver)
        return;
    switch (button->id()) {
    case 0:
    case 4:
        if (modeStartHook())
            modeStartHook()();
        if (driver->requestAction(button->id() == 0 ? ModbusHandler::actMeasureStart
                                                    : ModbusHandler::actEmulStart))
            m_startAsked = true;
        break;
    case 1:
    case 5:
        if (driver->requestAction(ModbusHandler::actStop))
            m_stopAsked = true;
        break;
    case 2:
        m_configPicker->resetSelection();
        driver->requestAction(ModbusHandler::actMeasureReadSettings);
        break;
    case 6:
        m_configPicker->resetSelection();
        driver->requestAction(ModbusHandler::actEmulReadSettings);
        break;
    case 3:
    case 7:
        if (ModelControl *control = ModelControl::instance())
            control->storeAll();
        driver->requestAction(button->id() == 3 ? ModbusHandler::actMeasureWriteSettings
                                                : ModbusHandler::actEmulWriteSettings);
        break;
    default:
        break;
    }
}

void TabDisplay::onActionFinished(int act, int result)
{
    const bool measure = isMeasurePage();
    const bool failed = result == 2;
    ModbusHandler *driver = ModbusHandler::instance();
    switch (act) {
    case ModbusHandler::actReadStatus: {
        DeviceNavu *device = DeviceNavu::instance();
        if (result == 0 && device) {
            m_pending = Pending::None;
            m_mode->clear();
            setModeActive(device->mode() == (measure ? 5 : 6));
            break;
        }
        // A start or stop is done only once the calibrator's mode shows it.
        if (m_pending == Pending::Start)
            UserMessage::post(measure ? tr("Ошибка запуска режима измерений!")
                                      : tr("Ошибка запуска режима воспроизведения!"));
        else if (m_pending == Pending::Stop)
            UserMessage::post(measure ? tr("Ошибка остановки режима измерений!")
                                      : tr("Ошибка остановки режима воспроизведения!"));
        if (m_pending != Pending::None)
            m_mode->mark();
        m_pending = Pending::None;
        if (m_mode->isMarked()) {
            // Nothing polls a calibrator whose mode is unread: the page asks again.
            m_mode->retryLater();
        } else {
            setModeActive(false);
        }
        break;
    }
    case ModbusHandler::actMeasureStart:
    case ModbusHandler::actEmulStart:
        // The graduation's start runs the measurement's inside its own and tells its failure itself.
        if ((act == ModbusHandler::actMeasureStart) != measure || !m_startAsked)
            break;
        m_startAsked = false;
        if (failed)
            UserMessage::post(measure ? tr("Ошибка запуска режима измерений!")
                                      : tr("Ошибка запуска режима воспроизведения!"));
        else if (result == 0)
            m_pending = Pending::Start;
        break;
    case ModbusHandler::actStop:
        if (!m_stopAsked)
            break;
        m_stopAsked = false;
        if (result != 0) {
            // The page keeps what the last status read showed until the calibrator is read again.
            m_mode->mark();
            UserMessage::post(measure ? tr("Ошибка остановки режима измерений!")
                                      : tr("Ошибка остановки режима воспроизведения!"));
        } else {
            m_pending = Pending::Stop;
        }
        break;
    case ModbusHandler::actConnect:
    case ModbusHandler::actDisconnect:
        m_pending = Pending::None;
        m_mode->clear();
        if (!measure) {
            stopStepping();
            if (SettingsChPrime *prime = mainChannel())
                prime->forgetEmulHeld();
            setEmulUnsent(false);
        }
        break;
    case ModbusHandler::actMeasureReadSettings:
    case ModbusHandler::actEmulReadSettings:
        if ((act == ModbusHandler::actMeasureReadSettings) != measure)
            break;
        if (failed)
            UserMessage::post(tr("Ошибка чтения параметров!"));
        refreshAfterRead();
        if (result == 0) {
            // What was read is what the calibrator reproduces.
            if (SettingsChPrime *prime = mainChannel())
                prime->setEmulHeld(emulValueOfImage());
        }
        if (!measure) {
            setEmulUnsent(false);
            onEmulIntervalChanged();
        }
        if (driver)
            driver->actionDone(act);
        break;
    case ModbusHandler::actMeasureWriteSettings:
    case ModbusHandler::actEmulWriteSettings:
        if ((act == ModbusHandler::actMeasureWriteSettings) != measure)
            break;
        if (failed && driver) {
            const QPair<int, int> range = driver->unwritten();
            const ModelControl *control = ModelControl::instance();
            UserMessage::post(
                tr("Ошибка записи параметров!") +
                ModbusHandler::unwrittenText(
                    range, control ? control->namesOfRegisters(range.first, range.second) : QStringList()));
        }
        // The settings carry the reproduced value: it went with them, or may not have.
        if (SettingsChPrime *prime = mainChannel())
            prime->setEmulHeld(result == 0 ? emulValueOfImage() : std::nan(""));
        break;
    case ModbusHandler::actEmulWriteValue:
        if (!measure)
            onEmulWriteFinished(result == 0);
        break;
    default:
        break;
    }
}

// A value write that did not go through ends the stepping, and the page goes back
// to what the calibrator holds; unknown, the value shown is marked as not sent.
// The stepping ends before the box: its timer must not run in the box's loop.
void TabDisplay::onEmulWriteFinished(bool ok)
{
    SettingsChPrime *prime = mainChannel();
    if (!prime || !m_selector)
        return;
    const double held = prime->takeEmulWriteResult(ok);
    if (ok) {
        setEmulUnsent(false);
        return;
    }
    stopStepping();
    QString text = tr("Ошибка записи воспроизводимого значения!") + QLatin1Char('\n');
    if (std::isnan(held)) {
        setEmulUnsent(true);
        text += tr("Воспроизводимое калибратором значение неизвестно.");
    } else {
        prime->prValueEmul->setValue(held);
        if (ModelControl *control = ModelControl::instance())
            control->storeEmulValue();
        m_selector->setValue(held);
        setEmulUnsent(false);
        const int decimals = qBound(0, prime->displayDecimals(), 15);
        // The unit of the reproduction range, as its title shows it.
        QString units = prime->unitText();
        if (units.isEmpty()) {
            if (ModelChannels *channels = ModelChannels::instance())
                units = ModelChannels::unitText(channels->channelValue(2).unit, 2);
        }
        text += tr("Калибратор воспроизводит %1 %2")
                    .arg(QLocale().toString(held, 'f', decimals), units)
                    .trimmed();
    }
    // A box open already (a dropped link's) is not covered: this one waits for it.
    UserMessage::post(text);
}

void TabDisplay::stopStepping()
{
    EmulValueSwitch *steps = EmulValueSwitch::of(mainChannel());
    if (steps && steps->isAuto())
        steps->setAutoSwitch(false);
}

void TabDisplay::setEmulUnsent(bool unsent)
{
    if (m_emulUnsent == unsent)
        return;
    m_emulUnsent = unsent;
    onEmulIntervalChanged();
}

void TabDisplay::refreshAfterRead()
{
    ModelChannels *channels = ModelChannels::instance();
    ModelControl *control = ModelControl::instance();
    if (channels)
        channels->updateModelDataList();
    if (control) {
        control->loadAll();
        control->rebuildRows();
        control->loadAll();
    }
    if (channels)
        channels->updateModelDataList();
    if (GraphHandler *graph = GraphHandler::instance())
        graph->updateActiveStates();
    updateChannelHeader();
    updateView();
    if (m_configField)
        m_configField->refresh();
    setPendingWrite(false);
}

void TabDisplay::updateChannelHeader()
{
    ModelChannels *channels = ModelChannels::instance();
    if (!channels)
        return;
    m_channelHeader->setCheckable(0, channels->channelCount() > 1);
    uchar state = 2;
    if (channels->checkedCount() == 0)
        state = 0;
    else if (channels->uncheckedCount() == 0)
        state = 1;
    m_channelHeader->setChecked(0, state);
}

void TabDisplay::onUpdateChannelsTable()
{
    updateChannelHeader();
    updateView();
}

void TabDisplay::onChannelHeaderCheck(int, bool state)
{
    if (ModelChannels *channels = ModelChannels::instance())
        channels->setAllChecked(state);
}

void TabDisplay::omItemClicked(QModelIndex index)
{
    if (!index.isValid() || index.column() == 0)
        return;
    copyToClipboard(index.data(Qt::DisplayRole).toString());
}

void TabDisplay::onControllChanged()
{
    const int scroll = m_controlTable->verticalScrollBar()->value();
    if (ModelControl *control = ModelControl::instance())
        control->rebuildRows();
    m_controlTable->verticalScrollBar()->setValue(scroll);
    setPendingWrite(true);
}

void TabDisplay::onConfigPick()
{
    m_resetPickerOnChange = false;
    setPendingWrite(true);
    m_resetPickerOnChange = true;
    if (m_configField)
        m_configField->refresh();
}

void TabDisplay::onTableButtonPressed(qint8 key)
{
    if (key != 0)
        return;
    if (SettingsChPrime *prime = mainChannel())
        prime->setCounterState(prime->counterState() ? 0 : 1);
    m_controlTable->viewport()->update();
}

void TabDisplay::onSplitterMove(int pos, int)
{
    if (Settings *s = Settings::instance())
        s->txtSpl = pos;
}

void TabDisplay::onEmulIntervalChanged()
{
    SettingsChPrime *prime = mainChannel();
    if (!m_selector || !prime)
        return;
    QString title = tr("Воспроизводимое значение - %1 (%2)")
                        .arg(prime->prSignal->toString(), prime->prIntervalText->toString());
    if (m_emulUnsent)
        title += tr(" - не передано в калибратор");
    m_selector->setTitle(title);
    m_selector->setCounterMode(prime->prSignal->value() == 14);
    if (ModelChannels *channels = ModelChannels::instance())
        m_selector->setUnits(ModelChannels::unitText(channels->channelValue(2).unit, 2));
    const int decimals = qBound(0, prime->displayDecimals(), 15);
    m_selector->setRange(prime->prValueEmul->minimum(), prime->prValueEmul->maximum(), uchar(decimals));
    // The value's row in the table reads typed decimals by the same rule as the selector.
    prime->prValueEmul->setPrecision(decimals);
    m_selector->setValue(prime->prValueEmul->value());
}

void TabDisplay::onEmulValueChanged()
{
    SettingsChPrime *prime = mainChannel();
    if (!m_selector || !prime)
        return;
    prime->prValueEmul->setValue(m_selector->value());
    SettingsChPrime::sendEmulValue();
}

void TabDisplay::updateView()
{
    GraphLocker lock;
    fitButtonToText(m_startButton);
    fitButtonToText(m_readButton);
    fitButtonToText(m_writeButton);
    if (ModelChannels *channels = ModelChannels::instance()) {
        for (int c = 0; c < 6; ++c)
            m_channelTable->setColumnHidden(c, !channels->viewOption(c));
    }
    fitChannelColumns();
    fitControlWidth();
    if (Settings *s = Settings::instance())
        m_splitter->setFirstSize(s->txtSpl);
}

// The settings' values stay whole: while the pane is narrower than the names
// and values need, the table scrolls sideways instead of cutting the values.
void TabDisplay::fitControlWidth()
{
    QAbstractItemModel *model = m_controlTable->model();
    if (!model)
        return;
    QHeaderView *header = m_controlTable->horizontalHeader();
    int needed = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (!m_controlTable->isColumnHidden(column))
            needed += qMax(header->sectionSizeHint(column),
                           static_cast<QAbstractItemView *>(m_controlTable)->sizeHintForColumn(column));
    }
    const bool fits = needed <= m_controlTable->viewport()->width();
    if (header->stretchLastSection() != fits)
        header->setStretchLastSection(fits);
}

void TabDisplay::resizeEvent(QResizeEvent *event)
{
    Tab::resizeEvent(event);
    updateView();
}

bool TabDisplay::eventFilter(QObject *watched, QEvent *event)
{
    // The splitter or the window moved the table's edge.
    if (event->type() == QEvent::Resize && watched == m_controlTable->viewport())
        fitControlWidth();
    return Tab::eventFilter(watched, event);
}

// Stepping runs only where it is seen: leaving the page ends it (a minimised window does not).
void TabDisplay::hideEvent(QHideEvent *event)
{
    Tab::hideEvent(event);
    if (!event->spontaneous())
        stopStepping();
}

void TabDisplay::showEvent(QShowEvent *event)
{
    Tab::showEvent(event);
    updateView();
    GraphHandler *graph = GraphHandler::instance();
    QWidget *w = graph ? graph->widget() : nullptr;
    if (w && m_rightLayout->indexOf(w) < 0)
        m_rightLayout->addWidget(w);
}

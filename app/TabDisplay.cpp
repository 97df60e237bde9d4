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
#include "framework/HParameterTableModel.h"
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
#include <QStyleOptionComboBox>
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
        m_configField = addField(control->chPrime()->prConfigMode, this, SLOT(onConfigModeChanged()));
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
        // Other rows or values may need other widths.
        connect(model, &QAbstractItemModel::modelReset, this, &TabDisplay::fitControlWidth);
        connect(model, &QAbstractItemModel::dataChanged, this, &TabDisplay::fitControlWidth);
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
    // Wider readings take room from the settings' column, as far as it can give.
    const int need = naturalSum + 2 * m_channelTable->frameWidth();
    if (need != m_channelsNeed) {
        m_channelsNeed = need;
        fitControlWidth();
    }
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
        if (driver->requestAction(button->id() == 3 ? ModbusHandler::actMeasureWriteSettings
                                                    : ModbusHandler::actEmulWriteSettings))
            m_writeAsked = true;
        break;
    default:
        break;
    }
}

void TabDisplay::onConfigModeChanged()
{
    if (ModelControl *control = ModelControl::instance())
        m_configAsked = control->onConfigModeChanged() || m_configAsked;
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
        m_writeAsked = false;
        m_configAsked = false;
        m_mode->clear();
        if (!measure) {
            stopStepping();
            // A lost link (a disconnection that failed) leaves the calibrator as it was: what it
            // was known to reproduce stays known, for the close to say, until the next connection.
            SettingsChPrime *prime = mainChannel();
            if (prime && (act == ModbusHandler::actConnect || result == 0))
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
        // A write run inside another page's action (the verification's) is that page's to report.
        if (failed && driver && m_writeAsked)
            UserMessage::post(tr("Ошибка записи параметров!") + ModelControl::stoppedWriteText(driver));
        m_writeAsked = false;
        // The settings carry the reproduced value: it went with them, or may not have.
        if (SettingsChPrime *prime = mainChannel())
            prime->setEmulHeld(result == 0 ? emulValueOfImage() : std::nan(""));
        break;
    case ModbusHandler::actWriteConfigMode:
        if (!m_configAsked)
            break;
        m_configAsked = false;
        if (failed) {
            // A configuration the calibrator did not take is shown as it was before the change.
            ModelControl *control = ModelControl::instance();
            if (driver && driver->unwritten().first >= 0) {
                if (control)
                    control->restoreConfigMode();
                if (m_configField)
                    m_configField->refresh();
            }
            UserMessage::post(
                tr("Ошибка записи параметров!") +
                ModelControl::stoppedWriteText(
                    driver, control ? QStringList{control->chPrime()->prConfigMode->name()} : QStringList()));
        }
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
    // Another range may need another width of the selector.
    fitControlWidth();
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

// The least width in which a text takes at most two lines, broken at a space
// (the table wraps its cells, and a row holds two lines).
static int twoLineWidth(const QFontMetrics &metrics, const QString &text)
{
    int best = metrics.horizontalAdvance(text);
    for (int i = text.indexOf(QLatin1Char(' ')); i >= 0; i = text.indexOf(QLatin1Char(' '), i + 1))
        best = qMin(
            best,
            qMax(metrics.horizontalAdvance(text.left(i)), metrics.horizontalAdvance(text.mid(i + 1))) + 2);
    return best;
}

// The settings' column is as wide as its names and values need, and the list
// editors their present choice, as far as the right column keeps its least
// width (the selector its buttons beside its digits), and never wider than
// that leaves; where one line each does not fit, names and read-only values
// take two. Only past that does the table scroll sideways instead of cutting
// the values.
void TabDisplay::fitControlWidth()
{
    auto *model = qobject_cast<HParameterTableModel *>(m_controlTable->model());
    QWidget *left = m_controlTable->parentWidget();
    QWidget *right = m_rightLayout->parentWidget();
    if (!model || !left || !right)
        return;
    QHeaderView *header = m_controlTable->horizontalHeader();
    QStyle *style = m_controlTable->style();
    const QFontMetrics metrics(m_controlTable->font());
    const int margin =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_controlTable) + 1) + 2;
    // What a list editor keeps beside its text: frame and arrow.
    QStyleOptionComboBox combo;
    combo.initFrom(m_controlTable);
    combo.rect = QRect(0, 0, 200, 30);
    const int comboFrame =
        combo.rect.width() -
        style->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxEditField, m_controlTable)
            .width() +
        4;
    // One line each [0] and two lines for what wraps [1].
    int names[2] = {header->sectionSizeHint(0), header->sectionSizeHint(0)};
    int values[2] = {header->sectionSizeHint(1), header->sectionSizeHint(1)};
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex name = model->index(row, 0);
        const QVariant key = name.data(Qt::UserRole + 1);
        if (key.isValid() && qint8(key.toInt()) >= 0) {
            // A button in the name cell.
            const int button = metrics.horizontalAdvance(name.data(Qt::UserRole + 2).toString()) + 2 * margin;
            names[0] = qMax(names[0], button);
            names[1] = qMax(names[1], button);
        } else {
            const QString text = name.data().toString();
            names[0] = qMax(names[0], metrics.horizontalAdvance(text) + margin);
            names[1] = qMax(names[1], twoLineWidth(metrics, text) + margin);
        }
        const QString value = model->index(row, 1).data().toString();
        HParameter *p = model->parameterAt(row);
        if (p && p->isEditable()) {
            const int editor = metrics.horizontalAdvance(value) +
                               (dynamic_cast<ParameterEnum *>(p) ? comboFrame : margin + 8);
            values[0] = qMax(values[0], editor);
            values[1] = qMax(values[1], editor);
        } else {
            values[0] = qMax(values[0], metrics.horizontalAdvance(value) + margin);
            values[1] = qMax(values[1], twoLineWidth(metrics, value) + margin);
        }
    }
    const int frame =
        2 * m_controlTable->frameWidth() + m_controlTable->verticalScrollBar()->sizeHint().width();
    int rightLeast = qMax(right->minimumWidth(), right->minimumSizeHint().width());
    rightLeast = qMax(rightLeast, m_channelsNeed);
    if (m_selector)
        rightLeast = qMax(rightLeast, m_selector->neededWidth());
    const int room = m_splitter->width() - m_splitter->handleWidth() - rightLeast;
    const int lines = names[0] + values[0] + frame <= room ? 0 : 1;
    const int needed = qMax(names[lines] + values[lines] + frame, m_configPicker->minimumSizeHint().width());
    const int least = qMax(300, qMin(needed, room));
    if (left->minimumWidth() != least)
        left->setMinimumWidth(least);
    // Nor does a stored or dragged splitter take the right column's least width.
    const int most = qMax(least, room);
    if (left->maximumWidth() != most)
        left->setMaximumWidth(most);

    // The names as they need, the values the rest of the view or what they need.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    const int valueWidth = qMax(values[lines], m_controlTable->viewport()->width() - names[lines]);
    if (m_controlTable->columnWidth(0) != names[lines])
        m_controlTable->setColumnWidth(0, names[lines]);
    if (m_controlTable->columnWidth(1) != valueWidth)
        m_controlTable->setColumnWidth(1, valueWidth);
    // A row whose text wraps is as high as its lines.
    QHeaderView *rows = m_controlTable->verticalHeader();
    const int widths[2] = {names[lines] - margin, valueWidth - margin};
    for (int row = 0; row < model->rowCount(); ++row) {
        int height = rows->defaultSectionSize();
        for (int column = 0; column < 2; ++column) {
            const QString text = model->index(row, column).data().toString();
            if (!text.isEmpty())
                height = qMax(
                    height,
                    metrics.boundingRect(QRect(0, 0, widths[column], 1000), Qt::TextWordWrap, text).height() +
                        4);
        }
        if (m_controlTable->rowHeight(row) != height)
            m_controlTable->setRowHeight(row, height);
    }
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

#pragma once

#include "framework/Tab.h"

#include <QModelIndex>

#include <functional>

class ConfigPickerWidget;
class HButton;
class HHeaderViewCheck;
class HSplitter;
class HTableEditItem;
class HTablePressItem;
class HTableView;
class OutputValueSelector;
class PrField;
class QTimer;
class ModeConfirmation;
class QVBoxLayout;

// The live page of one working mode of the calibrator: measurement (TabId 4)
// or reproduction (TabId 5). It starts and stops the mode, reads and writes
// the channel control parameters, keeps named sets of them and shows the live
// channel table with the trend graph, or, on the reproduction page, the
// output value selector above the table.
class TabDisplay : public Tab {
    Q_OBJECT

public:
    TabDisplay(const QString &title, uchar tabId, QWidget *parent);

    void updateView() override;

    // Runs on "Старт" before the mode's start is requested: the program clears
    // the verification's running flag there. An empty function removes it.
    static void setModeStartHook(std::function<void()> hook);

    bool isMeasurePage() const { return tabId() == 4; }
    bool isModeActive() const { return m_modeActive; }

    HTableView *channelTable() const { return m_channelTable; }
    HTableView *controlTable() const { return m_controlTable; }
    HHeaderViewCheck *channelHeader() const { return m_channelHeader; }
    HTablePressItem *pressDelegate() const { return m_pressDelegate; }
    HTableEditItem *editDelegate() const { return m_editDelegate; }
    ConfigPickerWidget *configPicker() const { return m_configPicker; }
    HButton *startButton() const { return m_startButton; }
    HButton *readButton() const { return m_readButton; }
    HButton *writeButton() const { return m_writeButton; }
    PrField *configField() const { return m_configField; }
    PrField *pollPeriodField() const { return m_pollPeriodField; }
    HSplitter *splitter() const { return m_splitter; }
    OutputValueSelector *outputValueSelector() const { return m_selector; }

public slots:
    void onButtonPressed();
    void onActionFinished(int act, int result);
    void omItemClicked(QModelIndex index);
    void onChannelHeaderCheck(int index, bool state);
    void onControllChanged();
    void onTableButtonPressed(qint8 key);
    void onUpdateChannelsTable();
    void onSplitterMove(int pos, int index);
    void onEmulIntervalChanged();
    void onEmulValueChanged();
    void onConfigPick();
    // The "Конфигурация" field was changed: the configuration goes to the calibrator.
    void onConfigModeChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setModeActive(bool active);
    void setPendingWrite(bool pending);
    void onEmulWriteFinished(bool ok);
    void stopStepping();
    void setEmulUnsent(bool unsent);
    void refreshAfterRead();
    void updateChannelHeader();
    void fitChannelColumns();
    void fitControlWidth();

    HTableView *m_channelTable = nullptr;
    HTableView *m_controlTable = nullptr;
    HTablePressItem *m_pressDelegate = nullptr;
    HTableEditItem *m_editDelegate = nullptr;
    HHeaderViewCheck *m_channelHeader = nullptr;
    ConfigPickerWidget *m_configPicker = nullptr;
    HButton *m_startButton = nullptr;
    HButton *m_readButton = nullptr;
    HButton *m_writeButton = nullptr;
    PrField *m_configField = nullptr;
    PrField *m_pollPeriodField = nullptr;
    HSplitter *m_splitter = nullptr;
    QVBoxLayout *m_rightLayout = nullptr;
    OutputValueSelector *m_selector = nullptr;
    // The channel table's columns with their texts whole.
    int m_channelsNeed = 0;
    bool m_modeActive = true;
    // The value shown was not sent and what the calibrator holds is unknown.
    bool m_emulUnsent = false;
    bool m_resetPickerOnChange = true;
    // This page's own start and stop, asked for and not yet reported: a mode
    // start run inside another page's action is that page's to report.
    bool m_startAsked = false;
    bool m_stopAsked = false;
    // This page's own settings write and configuration change, asked for and not yet reported.
    bool m_writeAsked = false;
    bool m_configAsked = false;
    // This page's start or stop the calibrator took, its mode not yet read back.
    enum class Pending { None, Start, Stop };
    Pending m_pending = Pending::None;
    // A start or stop of this page the calibrator did not confirm: the page
    // keeps what it showed, and the mode is read again until the calibrator answers.
    ModeConfirmation *m_mode = nullptr;
};

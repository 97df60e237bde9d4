#pragma once

#include "framework/Tab.h"

#include <QByteArray>

class HButton;
class HWidgetHeader;
class PrField;

// Page "HART": switches the calibrator's HART mode (and with it the HART
// configurator) on and off, and logs the frames relayed to the calibrator. The
// log widget comes from the caller; the page hands it its lines by kind.
class TabHart : public Tab {
    Q_OBJECT

public:
    enum LogKind { LogSent, LogReceived, LogInfo };

    TabHart(QWidget *log, QWidget *parent);

    bool isModeActive() const { return m_modeActive; }
    HButton *startButton() const { return m_startButton; }
    HButton *clearButton() const { return m_clearButton; }
    PrField *portField() const { return m_portField; }

    void updateView() override;

signals:
    void signalLogAppend(int kind, const QString &text);
    void signalLogClear();

public slots:
    void onButtonPressed();
    void onActionFinished(int act, int result);
    void onDisplayTextAdd(uchar mode, QByteArray data);
    void onPortsListUpdated();
    void onLeavingMessage(const QString &text);

private:
    void setModeActive(bool on);

    HButton *m_startButton = nullptr;
    HButton *m_clearButton = nullptr;
    PrField *m_portField = nullptr;
    HWidgetHeader *m_header = nullptr;
    bool m_modeActive = false;
};

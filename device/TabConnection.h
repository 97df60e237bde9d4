#pragma once

#include "framework/Tab.h"

class HButton;
class HTableView;
class PrField;

// The page "Установка связи": USB with a serial port or Ethernet with an
// address and TCP port, connect and disconnect, and the device information.
class TabConnection : public Tab {
    Q_OBJECT

public:
    explicit TabConnection(QWidget *parent = nullptr);

    void updateView() override;

    HButton *connectButton() const { return m_connect; }
    HButton *updateButton() const { return m_update; }
    PrField *modeField() const { return m_mode; }
    PrField *portField() const { return m_port; }
    PrField *ipField() const { return m_ip; }
    PrField *tcpPortField() const { return m_tcpPort; }
    HTableView *infoView() const { return m_info; }

private slots:
    void onButtonPressed();
    void onActionFinished(int act, int result);
    void onServerSettingsChange();
    void onModbusModeChanged();
    void onPortsListUpdated();

private:
    QList<PrField *> fields() const;

    HButton *m_connect = nullptr;
    HButton *m_update = nullptr;
    PrField *m_mode = nullptr;
    PrField *m_port = nullptr;
    PrField *m_baud = nullptr;
    PrField *m_parity = nullptr;
    PrField *m_stopBits = nullptr;
    PrField *m_ip = nullptr;
    PrField *m_tcpPort = nullptr;
    HTableView *m_info = nullptr;
};

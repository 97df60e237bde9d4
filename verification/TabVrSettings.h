#pragma once

#include "framework/Tab.h"

class ConfigPickerWidget;
class HSplitter;
class HTableEditItem;
class HTableView;
class QComboBox;

// The sub-page "Параметры поверки": the verification setup and the device under verification,
// each with its table and its picker of saved sets.
class TabVrSettings : public Tab {
    Q_OBJECT

public:
    explicit TabVrSettings(QWidget *parent);

    void setConnected(bool connected) override;

    ConfigPickerWidget *configPicker() const { return m_configPicker; }
    ConfigPickerWidget *devicePicker() const { return m_devicePicker; }
    HTableView *configTable() const { return m_configTable; }
    HTableView *deviceTable() const { return m_deviceTable; }
    QComboBox *filterBox() const { return m_filter; }
    HTableEditItem *configDelegate() const { return m_configDelegate; }
    HTableEditItem *deviceDelegate() const { return m_deviceDelegate; }

signals:
    void signalChanged(bool state);

public slots:
    void onViewChanged();
    void onControllConfigChanged();
    void onControllDeviceChanged();
    void onPickConfig();
    void onPickDevice();
    void onFilterConfigChanged(QString txtValue);

private:
    ConfigPickerWidget *m_configPicker = nullptr;
    ConfigPickerWidget *m_devicePicker = nullptr;
    HTableView *m_configTable = nullptr;
    HTableView *m_deviceTable = nullptr;
    HTableEditItem *m_configDelegate = nullptr;
    HTableEditItem *m_deviceDelegate = nullptr;
    QComboBox *m_filter = nullptr;
    HSplitter *m_splitter = nullptr;
};

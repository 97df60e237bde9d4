#pragma once

#include "framework/Tab.h"

class HButton;
class HTabWidget;
class TabVrDisplay;
class TabVrProtocols;
class TabVrSettings;

// The verification page: starts and stops the calibrator's verification mode, reads and writes
// the setup kept in the calibrator, and holds the settings, live display and protocol pages.
class TabVerification : public Tab {
    Q_OBJECT

public:
    explicit TabVerification(QWidget *parent);

    // Registers the page, its models, the protocol list and writer with the main window's start
    // and close; the program calls it before it builds the window.
    static void registerInMainWindow();

    void updateView() override;
    void setConnected(bool connected) override;
    // Makes the sub-page with that id current; false when there is none.
    bool showSubTab(uchar id);

    HButton *startButton() const { return m_startButton; }
    HButton *readButton() const { return m_readButton; }
    HButton *writeButton() const { return m_writeButton; }
    HTabWidget *subTabs() const { return m_tabs; }
    TabVrSettings *settingsPage() const { return m_settings; }
    TabVrDisplay *displayPage() const { return m_display; }
    TabVrProtocols *protocolsPage() const { return m_protocols; }
    bool isRunning() const { return m_running; }

public slots:
    void onButtonPressed();
    void onActionFinished(int act, int result);
    void onChanged(bool state);

private:
    void setRunState(bool running);

    HButton *m_startButton = nullptr;
    HButton *m_readButton = nullptr;
    HButton *m_writeButton = nullptr;
    HTabWidget *m_tabs = nullptr;
    TabVrSettings *m_settings = nullptr;
    TabVrDisplay *m_display = nullptr;
    TabVrProtocols *m_protocols = nullptr;
    bool m_startedHere = false;
    bool m_askClearPoints = false;
    bool m_running = false;
};

#pragma once

#include "hart/ui/FocusNavigation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QShortcut;

// The only window of the configurator: it creates the process-wide objects, starts
// the HART engine, holds the pages in a tab bar over a status bar and moves the
// keyboard focus with the arrow keys.
namespace NavuHart {

class HTabBar;
class HartHandler;
class MessageBox;
class ScreenLockerProgress;
class StatusBar;
class Tab;

class MainMenu : public QWidget {
    Q_OBJECT
public:
    struct TabPage {
        Tab *page;
        int key;
    };

    // What the parameter editor overlay offers the focus navigation: while it edits,
    // the arrow keys move among its widgets, it places the focus itself and back
    // ends the edit. The editor registers these when it exists.
    struct EditorHooks {
        std::function<bool()> isEditing;
        std::function<QWidget *()> overlay;
        std::function<void()> focusEditors;
        std::function<void()> finishEdit;
    };
    static void setEditorHooks(EditorHooks hooks);

    explicit MainMenu(QWidget *parent = nullptr);
    ~MainMenu() override;

    static MainMenu *instance();

    void setLocked(bool locked);
    void setShortcutsEnabled(bool enabled);
    void moveFocus(FocusNavigation::Direction direction);
    void focusFirstWidget();
    // The user's place: the widget of a page that last took the focus while no locker was
    // shown. What the program does meanwhile (an exchange, a message, a page laid out again
    // for a read) gives the focus back to it and leaves its page scrolled where it was.
    QWidget *userPlace() const { return m_place.data(); }
    void setUserPlace(QWidget *widget);
    const QList<TabPage> &tabPages() const { return m_tabPages; }
    HTabBar *tabBar() const { return m_tabBar; }
    StatusBar *statusBar() const { return m_statusBar; }
    // Relay hops the engine does not offer yet.
    const QStringList &missingEngineHops() const { return m_missingHops; }

signals:
    void signalUpdateFocus();
    void signalResize();
    void init_read_n(int address, bool exitAfter);
    void init_search(bool exitAfter);
    void init_readpv(int address, bool exitAfter);
    // The window closed, after the engine ended what was begun on the device; the
    // event loop then ends with 0.
    void signalClosed();

public:
    // The box of the leaving's message a user's close waits for (null before it is shown).
    MessageBox *leavingBox() const;

public slots:
    void focusBack();
    void focusMoveUp();
    void focusMoveUpFull();
    void focusMoveDown();
    void focusMoveLeft();
    void focusMoveRight();
    void onPuskStopPressedSlt();
    void onTabMenuOpen(int key);

private slots:
    void onTabButtonChecked();
    void onDiskConnectionStateChanged(bool connected);
    void onMouseConnectionStateChanged(bool connected);
    void onFullInit();
    void onUpdateFocus();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    void buildTabs();
    void installEngineReports();
    QObjectList focusSearchRoot() const;
    void onFocusChanged(QWidget *now);
    // Gives the focus back to the user's place when it is still on the shown page.
    bool restorePlace();
    // The leaving runs: its shade, and for a terminate request the bound of its endings.
    void showLeaving(HartHandler *engine);
    // The engine ended what was begun on the device.
    void onLeft();

    StatusBar *m_statusBar = nullptr;
    QList<TabPage> m_tabPages;
    QList<QShortcut *> m_shortcuts;
    HTabBar *m_tabBar = nullptr;
    QStringList m_missingHops;
    // The engine has ended what was begun on the device: the close goes on.
    bool m_left = false;
    QPointer<ScreenLockerProgress> m_leavingShade;
    QPointer<MessageBox> m_leavingBox;
    bool m_leavingBounded = false;
    QPointer<QWidget> m_place;
    QMetaObject::Connection m_focusWatch;
    bool m_locked = false;
};

} // namespace NavuHart

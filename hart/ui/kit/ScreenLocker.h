#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>

class QGridLayout;
class QLabel;
class QProgressBar;

// Overlays that cover the whole main window with a shade and show a panel in its
// middle. Lockers queue: the one shown first is on top and holds the keyboard, the
// others wait under it until it goes away.
namespace NavuHart {

class HButton;
class ScreenLockerGlobal;

// The panel of a locker; a child of the main window like the shade.
class ScreenLockerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScreenLockerWindow(QWidget *parent);
    void setActive(bool active) { m_active = active; }
    bool isActive() const { return m_active; }

signals:
    void signalKeyPressed(int key);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool m_active = false;
};

class ScreenLocker : public QWidget {
    Q_OBJECT
public:
    // The window lockers cover and the hook told whether any locker is shown; the
    // main window registers itself.
    static void setHost(QWidget *host, std::function<void(bool)> lockedHook);
    static QWidget *host();
    // Called after every update, once the visible count is known.
    static void setUpdateHook(std::function<void()> hook);

    ScreenLocker();
    ~ScreenLocker() override;

    virtual void setShown(bool show);
    void showIfHidden();
    bool isShown() const { return m_shown; }
    ScreenLockerWindow *panel() const { return m_panel; }

    static void updateAll();
    // Puts the shown lockers over every other child of the covered window, in their order.
    static void restack();
    static int visibleCount();
    // The locker shown on top, which holds the keyboard; null when none is shown.
    static ScreenLocker *top();

    virtual void applyState(bool visible, bool active);
    // The widget of the panel that takes the keys while this locker is on top.
    virtual QWidget *keyTarget() const;

private slots:
    void onMenuResize();

protected:
    bool m_stacked = false;
    bool m_shown = false;
    ScreenLockerWindow *m_panel;

private:
    friend class ScreenLockerGlobal;
    static QList<ScreenLocker *> s_queue;
    static int s_visibleCount;
    static ScreenLockerGlobal *s_global;
};

// The busy overlay of a device exchange: a text over a busy bar.
class ScreenLockerProgress : public ScreenLocker {
    Q_OBJECT
public:
    ScreenLockerProgress();
    void setCancelMode(uchar mode);
    QString text() const;
    HButton *cancelButton() const { return m_cancel; }
    void applyState(bool visible, bool active) override;
    QWidget *keyTarget() const override;

signals:
    void signalInterrupt();

public slots:
    void setText(const QString &text);
    void setMaxProgress(int value);
    void setProgress(int value);
    void unlockScreen();

private:
    QLabel *m_label;
    QProgressBar *m_bar;
    HButton *m_cancel;
    QGridLayout *m_layout;
};

// A small locker on the status bar that hides itself when its button is pressed.
class ScreenLockerGlobal : public ScreenLocker {
    Q_OBJECT
public:
    static ScreenLockerGlobal *create();
    static void refresh();
    ~ScreenLockerGlobal() override;

private slots:
    void onButtonPress();

private:
    ScreenLockerGlobal();
    HButton *m_button;
};

// Thread-safe front of the busy overlays: every operation may be called from any
// thread and is carried out in the GUI thread.
class ProgressHandler : public QObject {
    Q_OBJECT
public:
    static void create(QObject *parent);
    static ProgressHandler *instance();
    ~ProgressHandler() override;

    // Shows a new busy overlay with the text; with a receiver its cancel button calls
    // the receiver's slot (Qt's string form). From another thread it waits until the
    // overlay is shown, for a bounded time.
    void lockScreen(const QString &text, QObject *slotOwner, const QString &slotName);
    void unlockScreen();
    void setText(const QString &text);
    void setMaxProgress(int value);
    void setProgress(int value);

signals:
    void signalLockScreen(const QString &text, QObject *slotOwner, const QString &slotName);
    void signalUnlockScreen();
    void signalSetText(const QString &text);
    void signalSetMaxProgress(int value);
    void signalSetProgress(int value);

public slots:
    void onLockScreen(const QString &text, QObject *slotOwner, const QString &slotName);
    void onUnlockScreen();

private:
    explicit ProgressHandler(QObject *parent);
    std::atomic<bool> m_lockShown{false};
    QList<QPointer<ScreenLockerProgress>> m_lockers;
};

} // namespace NavuHart

#pragma once

#include <QStatusBar>

#include <functional>

class QLabel;

// The main window's status bar: the calibrator connection state at its left.
// The main window connects the calibrator's connection signal to
// onConnectionChanged, its answering signal to onAnsweringChanged and its
// shared-polling signal to onSharedPollingChanged; the
// tables that follow the connection state register their refresh as the
// connection hook.
class HStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit HStatusBar(QWidget *parent);
    ~HStatusBar() override;

    // The status bar; null before one exists.
    static HStatusBar *instance();

    // Runs after every state change shown (e.g. refreshes the device
    // information and settings tables).
    using ConnectionHook = std::function<void(bool state)>;
    static void setConnectionHook(const ConnectionHook &hook);

    // State label width: "Связь установлена" in the bar's font + 10 pixels.
    void fitStateLabel();
    QLabel *stateLabel() const { return m_state; }
    QLabel *noteLabel() const { return m_note; }

public slots:
    void onConnectionChanged(bool state);
    // A connected calibrator that stops answering shows as without link until
    // it answers again; a change of the connection starts it answering.
    void onAnsweringChanged(bool answering);
    // Another program polls the calibrator: its 1-Wire sensor values may be
    // dropped (shown without link); said beside the state while it lasts.
    void onSharedPollingChanged(bool shared);

private:
    void showState();

    QLabel *m_state;
    QLabel *m_note;
    bool m_connected = false;
    bool m_answering = true;
};

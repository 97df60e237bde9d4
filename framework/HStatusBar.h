#pragma once

#include <QStatusBar>

#include <functional>

class QLabel;

// The main window's status bar: the calibrator connection state at its left.
// The main window connects the calibrator's connection signal to
// onConnectionChanged and its answering signal to onAnsweringChanged; the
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

public slots:
    void onConnectionChanged(bool state);
    // A connected calibrator that stops answering shows as without link until
    // it answers again; a change of the connection starts it answering.
    void onAnsweringChanged(bool answering);

private:
    void showState();

    QLabel *m_state;
    bool m_connected = false;
    bool m_answering = true;
};

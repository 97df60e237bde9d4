#pragma once

#include <QWidget>

class HButton;
class QProgressBar;
class QTimer;

// Translucent overlay that covers the main window during long work: a centred
// panel with a progress bar and, in mode 1, a cancel button. One instance is
// the process-wide singleton; components with long work of their own may make
// further ones.
class ScreenLocker : public QWidget {
    Q_OBJECT

public:
    explicit ScreenLocker(QWidget *parent);
    ~ScreenLocker() override;

    // Creates the singleton over the main window (once) and hides it. It then
    // follows the window's size.
    static void create(QWidget *mainWindow);
    static ScreenLocker *instance();

    // Raises the overlay and its panel and fits the bar and button heights.
    void bringToFront();

    bool isLocked() const { return m_locked; }
    uchar lockerMode() const { return m_mode; }
    QProgressBar *progressBar() const { return m_progress; }
    HButton *cancelButton() const { return m_cancel; }
    QWidget *panel() const { return m_panel; }

public slots:
    void setLocked(bool state);
    void setProgress(int value);
    void setMaxPorgress(int value);
    void setLockerMode(uchar mode);
    void setText(QString text);

signals:
    void signalStop();
    void signalResize();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_locked = false;
    uchar m_mode = 1;
    QWidget *m_panel = nullptr;
    HButton *m_cancel = nullptr;
    QProgressBar *m_progress = nullptr;
    QTimer *m_repaint = nullptr; // spaces progress repaints
};

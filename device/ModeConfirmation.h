#pragma once

#include <QObject>

class QTimer;

// A start or stop the calibrator took but whose mode was not read back: nothing
// polls a calibrator whose mode is unread, so the page that asked reads the
// status again, every 2 s while it cannot, and at once when it answers again.
class ModeConfirmation : public QObject {
    Q_OBJECT
public:
    explicit ModeConfirmation(QObject *parent);

    bool isMarked() const { return m_marked; }
    void mark() { m_marked = true; }
    // Cleared by a status read that answered, a connect or a disconnect.
    void clear();
    // The next status read, 2 s from now.
    void retryLater();

private:
    void readAgain();

    bool m_marked = false;
    QTimer *m_retry = nullptr;
};

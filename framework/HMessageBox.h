#pragma once

#include <QMessageBox>

// The workstation's message box: a QMessageBox titled with the program title.
// With custom buttons, exec() returns the position of the pressed button in
// the order the buttons were added.
class HMessageBox : public QMessageBox {
    Q_OBJECT

public:
    explicit HMessageBox(QWidget *parent = nullptr);

    int exec() override;
    // Whether a box's loop still runs (the GUI thread only). An answered box is hidden at once,
    // yet whoever showed it goes on only once its exec() has returned.
    static bool loopRunning();
};

// A modal HMessageBox without parent showing text with an OK button; returns
// when it is closed.
void showMessage(const QString &text);

// Asks before something the user made is dropped (points, a protocol, a configuration, records).
// Only a press of `drop` drops it: `keep` is the default button and the answer of Escape, so no
// Enter or Escape ever drops what was made. True when `drop` was pressed.
bool askToDrop(QWidget *parent, const QString &question, const QString &drop, const QString &keep);

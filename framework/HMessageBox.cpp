/*
 * Shows modal boxes and counts those whose exec() still runs, the helper functions' boxes
 * included, so loopRunning() can answer from a single counter.
 */
#include "framework/HMessageBox.h"

#include <QPushButton>
#include <QScopeGuard>

namespace {
int g_loops = 0; // boxes whose exec() has not returned; the GUI thread only
} // namespace

HMessageBox::HMessageBox(QWidget *parent) : QMessageBox(parent)
{
    setWindowTitle(tr("АРМ НАВУ-7700"));
}

int HMessageBox::exec()
{
    ++g_loops;
    // Runs on every way out of exec(), an exception included, so the count cannot stay raised.
    const auto left = qScopeGuard([] { --g_loops; });
    return QMessageBox::exec();
}

bool HMessageBox::loopRunning()
{
    return g_loops > 0;
}

void showMessage(const QString &text)
{
    HMessageBox box(nullptr);
    box.setText(text);
    box.exec();
}

bool askToDrop(QWidget *parent, const QString &question, const QString &drop, const QString &keep)
{
    HMessageBox box(parent);
    box.setText(question);
    QPushButton *dropButton = box.addButton(drop, QMessageBox::AcceptRole);
    QPushButton *keepButton = box.addButton(keep, QMessageBox::RejectRole);
    box.setDefaultButton(keepButton);
    box.setEscapeButton(keepButton);
    box.exec();
    // Closing by Escape counts as a press of the escape button, so it gives false.
    return box.clickedButton() == dropButton;
}

#pragma once

// The mouse wheel rolled over a page's editor as the window delivers it.

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace WheelRoll {

// A widget whose focus policy takes the wheel gets the focus first, as the window
// gives it; then `steps` notches (positive: away from the user) reach the editor;
// finally the focus goes to `elsewhere`, which ends any edit the wheel began.
inline void roll(QWidget *editor, int steps, QWidget *elsewhere)
{
    if ((editor->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        editor->setFocus(Qt::MouseFocusReason);
    const QPoint at = editor->rect().center();
    for (int i = 0; i < qAbs(steps); ++i) {
        QWheelEvent wheel(QPointF(at), QPointF(editor->mapToGlobal(at)), QPoint(),
                          QPoint(0, steps > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(editor, &wheel);
    }
    elsewhere->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
}

} // namespace WheelRoll

#include "hart/ui/kit/HButton.h"

#include <QKeyEvent>

namespace NavuHart {

HButton::HButton(QWidget *parent) : HButton(QString(), parent) {}

HButton::HButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setAutoDefault(false);
}

void HButton::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    emit focusSignal();
}

void HButton::keyPressEvent(QKeyEvent *event)
{
    // The arrow keys belong to the window's focus navigation; Enter presses.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick(0);
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace NavuHart

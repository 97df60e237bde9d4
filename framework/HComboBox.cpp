/*
 * Watches the popup list's key presses so that Delete drops the current entry and reports its
 * text.
 */
#include "framework/HComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>

HComboBox::HComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    view()->installEventFilter(this);
}

bool HComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        const int row = view()->currentIndex().row();
        if (row >= 0 && row < count()) {
            // Read before the removal, after which the row is gone or holds the next entry.
            const QString text = itemText(row);
            removeItem(row);
            emit signalRemoveItem(text);
        }
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

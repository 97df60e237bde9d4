/*
 * Draws buttons with the application style instead of creating widgets, and remembers the pressed
 * one by its key alone. editorEvent changes that key and emits dataChanged, which makes the view
 * repaint the cell; paint then compares keys. Cells sharing a key would therefore look pressed
 * together.
 */
#include "framework/HTablePressItem.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

HTablePressItem::HTablePressItem(QObject *parent) : QStyledItemDelegate(parent) {}

void HTablePressItem::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    // The narrowing makes 255 read as -1, an ordinary cell, so button keys run from 0 to 127 and
    // cannot equal the 255 that means none. A cell without a value reads as 0 and is drawn as a
    // button.
    const qint8 key = qint8(index.data(Qt::UserRole + 1).toInt());
    if (key < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionButton button;
    button.rect = option.rect;
    button.state = option.state;
    button.palette = option.palette;
    button.text = index.data(Qt::UserRole + 2).toString();
    if (!m_enabled) {
        button.state &= ~QStyle::State_Enabled;
        button.palette.setColor(QPalette::Active, QPalette::ButtonText,
                                button.palette.color(QPalette::Disabled, QPalette::ButtonText));
    }
    if (uchar(key) == m_pressedKey)
        button.state |= QStyle::State_On | QStyle::State_Sunken;
    QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter, nullptr);
}

bool HTablePressItem::editorEvent(QEvent *event, QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if ((option.state & QStyle::State_Enabled) && m_enabled && model) {
        // The cast precedes the type check, so the pointer may be used only in the mouse branches.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A key of -1 is stored as 255, so pressing such a cell marks no button.
            m_pressedKey = uchar(index.data(Qt::UserRole + 1).toInt());
            emit model->dataChanged(index, index);
            break;
        case QEvent::MouseButtonRelease:
            if (option.rect.contains(mouse->pos())) {
                const int key = qint8(index.data(Qt::UserRole + 1).toInt());
                // Emitted before the key is cleared, so a directly connected slot can still read
                // pressedKey().
                if (key >= 0)
                    emit buttonPressed(qint8(key));
                m_pressedKey = 255;
                emit model->dataChanged(index, index);
            }
            break;
        case QEvent::MouseMove:
            if (option.rect.contains(mouse->pos())) {
                m_pressedKey = 255;
                emit model->dataChanged(index, index);
            }
            break;
        default:
            break;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

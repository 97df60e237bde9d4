#pragma once

// Answers the modal boxes a page opens: each one is recorded (its texts and its
// buttons' captions) and closed by pressing the button with the next caption
// of the queue (or, with an empty queue, by closing it). The captions "<Enter>"
// and "<Escape>" press that key on the box instead.

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class ModalAnswer : public QObject {
public:
    struct Seen {
        QString text;
        QStringList buttons;
    };

    ModalAnswer()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswer::poll);
        m_timer.start(20);
    }

    void answer(const QStringList &captions) { m_queue += captions; }
    const QList<Seen> &seen() const { return m_seen; }
    void clear()
    {
        m_seen.clear();
        m_queue.clear();
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        m_last = modal;
        Seen s;
        for (QLabel *label : modal->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                s.text += (s.text.isEmpty() ? QString() : QStringLiteral("\n")) + label->text();
        QList<QAbstractButton *> buttons = modal->findChildren<QAbstractButton *>();
        for (QAbstractButton *b : buttons)
            if (b->isVisible())
                s.buttons << b->text();
        m_seen.append(s);
        const QString want = m_queue.isEmpty() ? QString() : m_queue.takeFirst();
        QPointer<QWidget> target(modal);
        // Pressed from the box's own event loop.
        QTimer::singleShot(0, modal, [target, want, buttons] {
            if (!target)
                return;
            if (want == QLatin1String("<Enter>") || want == QLatin1String("<Escape>")) {
                const int key = want == QLatin1String("<Enter>") ? Qt::Key_Return : Qt::Key_Escape;
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(target, &press);
                if (target && target->isVisible())
                    target->close(); // the key did nothing: never left waiting
                return;
            }
            for (QAbstractButton *b : buttons)
                if (!want.isEmpty() && b->text() == want) {
                    b->click();
                    return;
                }
            target->close();
        });
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
    QStringList m_queue;
    QList<Seen> m_seen;
};

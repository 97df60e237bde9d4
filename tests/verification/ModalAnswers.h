#pragma once

// Answers the modal windows a test makes appear, one step each, as they come.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

// Answers the modal windows as they come, one step each.
class ModalAnswers : public QObject {
public:
    using Step = std::function<void(QWidget *)>;
    explicit ModalAnswers(QList<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this]() {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w == m_last || m_steps.isEmpty())
                return;
            m_last = w;
            m_steps.takeFirst()(w);
        });
        m_timer.start();
    }
    bool done() const { return m_steps.isEmpty(); }
    void add(Step step) { m_steps.append(std::move(step)); }
    QStringList texts; // texts of the message boxes answered

    // A step that records the box's text and presses the button with that caption.
    Step press(const QString &caption)
    {
        return [this, caption](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return;
            texts.append(box->text());
            for (QAbstractButton *b : box->buttons())
                if (b->text() == caption) {
                    b->click();
                    return;
                }
        };
    }

private:
    QList<Step> m_steps;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

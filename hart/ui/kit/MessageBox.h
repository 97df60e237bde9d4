#pragma once

#include "hart/ui/kit/ScreenLocker.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QHBoxLayout;
class QLabel;
class QScrollArea;

// Message boxes of the configurator, drawn inside the main window as lockers.
namespace NavuHart {

class HButton;

// Entry point for messages from any thread; the box opens in the GUI thread.
class MessageHandler : public QObject {
    Q_OBJECT
public:
    // More lockers than this visible and a new message waits until one goes away.
    enum { VisibleLimit = 5 };

    static void create(QObject *parent);
    static MessageHandler *instance();
    ~MessageHandler() override;

    void showInformation(const QString &text);
    void showWarning(const QString &text);
    void showError(const QString &text);
    int pendingCount() const { return m_pending.size(); }

signals:
    void signalShowMessage(const QString &text, uchar key);

public slots:
    void slotShowMessage(const QString &text, uchar key);

private:
    explicit MessageHandler(QObject *parent);
    void showPending();

    QList<QPair<QString, uchar>> m_pending;
    bool m_showing = false;
};

class MessageBox : public ScreenLocker {
    Q_OBJECT
public:
    MessageBox(uchar kind, const QString &text);

    void addButton(uchar code, const QString &caption);
    void addButton(uchar code);
    static QString buttonCaption(uchar code);
    void fitWindow();
    void setShown(bool show) override;
    void applyState(bool visible, bool active) override;
    QWidget *keyTarget() const override;

    QString text() const;
    uchar kind() const { return m_kind; }
    const QList<HButton *> &buttons() const { return m_buttons; }

signals:
    void signalAction(uchar key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onButtonPress();
    void onCentralWidgetKeyPress(int key);

private:
    uchar m_kind;
    QList<HButton *> m_buttons;
    QLabel *m_icon = nullptr;
    QScrollArea *m_textArea = nullptr;
    QLabel *m_text = nullptr;
    QWidget *m_buttonPanel;
    QHBoxLayout *m_buttonLayout;
};

} // namespace NavuHart

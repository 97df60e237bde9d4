#pragma once

#include <QWidget>

// A caption bar drawn like a table header with one child widget below it.
class HWidgetHeader : public QWidget {
    Q_OBJECT

public:
    HWidgetHeader(const QString &title, QWidget *parent);

    // The child shown below the bar; create it as a child of the header.
    void setWidget(QWidget *w);
    QWidget *widget() const { return m_child; }
    int barHeight() const { return m_barHeight; }
    const QString &title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_child = nullptr;
    int m_barHeight;
    QString m_title;
};

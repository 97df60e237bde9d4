#pragma once

#include <QList>
#include <QPointer>
#include <QTabWidget>

class Tab;

// A tab widget of Tab pages that forwards view refreshes and the connection
// state to its pages in the order they were added.
class HTabWidget : public QTabWidget {
    Q_OBJECT

public:
    explicit HTabWidget(QWidget *parent = nullptr);

    void addTab(Tab *tab);
    void updateViews();
    // Every page but the connection, archive and graduation results pages.
    void setConnected(bool connected);
    // The first page with that id; null when none.
    Tab *tab(uchar id) const;

private:
    QList<QPointer<Tab>> m_pages;
};

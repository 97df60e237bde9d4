#pragma once

#include <QList>
#include <QTabBar>
#include <QWidget>

// The painted strips of the window: the header strip of every page, the status bar
// at the bottom of the main window, and the tab bar of the pages.
namespace NavuHart {

class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget *parent = nullptr);
    ~NavigationBar() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);
    ~StatusBar() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Tabs that carry page ids.
class HTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit HTabBar(QWidget *parent = nullptr);

    void addPage(int pageId, const QString &title);
    // Selects the first tab of that id and reports it; an unknown id changes nothing.
    void setCurrentPage(int pageId);
    int currentPage() const { return m_currentPage; }

signals:
    void signalChecked(int pageId);

private slots:
    void onCurrentChanged(int index);

private:
    QList<int> m_pageIds;
    int m_currentPage = -1;
};

} // namespace NavuHart

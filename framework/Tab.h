#pragma once

#include <QSizePolicy>
#include <QString>
#include <QWidget>

class HButton;
class HParameter;
class HSplitter;
class HTableView;
class PrField;
class QAbstractButton;
class QAbstractItemModel;
class QGridLayout;
class QIcon;
class QSpacerItem;
class QTableView;

// The page base of the workstation: a title, an 8-bit page id (TabId), an
// optional button bar and a content area. Pages build their controls through
// the factories below, which place them in the LayoutBuilder's current target
// and connect them to its current receiver.
class Tab : public QWidget {
    Q_OBJECT

public:
    Tab(const QString &title, uchar id, QWidget *parent);
    Tab(const QString &title, QWidget *parent);
    ~Tab() override;

    const QString &title() const { return m_title; }
    uchar tabId() const { return m_tabId; }
    QWidget *buttonBar() const { return m_buttonBar; }
    QWidget *contentWidget() const { return m_content; }
    QGridLayout *contentLayout() const { return m_contentLayout; }

    // Re-applies the page's stored view settings and sizes; empty here.
    virtual void updateView();
    // Enables the page while connected and disables it otherwise.
    virtual void setConnected(bool connected);
    // Builds the page skeleton (called by the constructor).
    virtual void buildLayout();

    // Creates the button bar once, above or below the content as the
    // workstation setting txtBtBar says.
    void createButtonBar();

    // A button in the builder's target, connected to the builder's receiver.
    HButton *addButton(const QString &text, uchar id);
    HButton *addButton(const QString &text, uchar id, const QIcon &icon);
    // A table in the content widget, placed in the builder's target.
    HTableView *addTable(QAbstractItemModel *model);
    // A horizontal splitter in the content widget; -1 stretches give 1 and 3.
    HSplitter *addSplitter(QWidget *first, QWidget *second, int stretchFirst = -1, int stretchSecond = -1);

    // The builder takes widget and its layout as target; receiver cleared.
    static void setLayoutTarget(QWidget *widget);
    // The object and slot (SLOT(...) form) new fields and buttons connect to;
    // a null receiver stops connecting.
    static void setLayoutReceiver(QObject *receiver, const QString &slot);
    // Placement rule: a new row of a grid target, or appended to a box layout.
    static void addWidget(QWidget *w);
    static void addWidget(QWidget *w, int row, int column, int rowSpan, int columnSpan,
                          Qt::Alignment alignment = Qt::Alignment());
    static QSpacerItem *addSpacer(QSizePolicy::Policy policy);
    // A labelled field (label left); changed() goes to the builder's receiver.
    static PrField *addField(HParameter *p);
    static PrField *addField(HParameter *p, QObject *receiver, const char *slot);
    // A button whose clicked() always goes to receiver's slot.
    static HButton *addButton(const QString &text, uchar id, QObject *receiver, const char *slot);
    // Clipboard, plus a note in the status bar when there is one.
    static void copyToClipboard(const QString &text);

    static void fitButtonToText(QAbstractButton *b);
    static void fitIconButtonToText(QAbstractButton *b);
    static void setControlHeight(QWidget *w);
    static void fitTableHeight(QTableView *v);
    // As fitTableHeight where a page may be too low for every row (a graph below
    // the table): the table asks for all its rows plus extra pixels, gives way
    // down to leastRows of them and scrolls the rest.
    static void fitTableHeightScrolled(HTableView *v, int leastRows, int extra = 0);

private:
    QString m_title;
    uchar m_tabId = 0;
    QGridLayout *m_grid = nullptr;
    QWidget *m_buttonBar = nullptr;
    QWidget *m_content = nullptr;
    QGridLayout *m_contentLayout = nullptr;
};

// A page with no behaviour of its own.
class TabSimple : public Tab {
    Q_OBJECT

public:
    TabSimple(const QString &title, uchar id, QWidget *parent) : Tab(title, id, parent) {}
};

#pragma once

#include "hart/data/HParameter.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <list>

class QAbstractItemModel;
class QGridLayout;
class QListView;
class QScrollArea;
class QLabel;

// The base of every page of the configurator: title, page type, the widgets a page
// is made of and the factories pages lay themselves out with, plus the exchange lock
// of the whole screen and the HART packed ASCII conversions.
namespace NavuHart {

class HBackgroundHexagon;
class HButton;
class HButtonHexagon;
class HParameter;
class HRadioButton;
class NavigationBar;

// The shared cursor of the layout factories.
struct TabLayoutState {
    int rowCount = 0;
    bool firstRowMarked = false;
    int hexagonY = 0;
    int hexagonX = 0;
    int rowStart = 0;
    int titleColumn = 20;

    static void create();
    static TabLayoutState *instance();
    static void setInstance(TabLayoutState *state);
    void reset();
    void nextRow();
};

// Guards a page's slots against re-entry from nested event processing (a modal
// dialog, a direct engine answer) in the GUI thread: a nested entry is refused
// instead of blocking on a lock the same thread already holds.
class PageGuard {
public:
    class Entry {
    public:
        explicit Entry(PageGuard &guard) : m_guard(guard), m_entered(guard.m_depth == 0)
        {
            if (m_entered)
                ++m_guard.m_depth;
        }
        ~Entry()
        {
            if (m_entered)
                --m_guard.m_depth;
        }
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;
        // False on re-entry: the caller returns without touching the page.
        explicit operator bool() const { return m_entered; }

    private:
        PageGuard &m_guard;
        bool m_entered;
    };

    bool isHeld() const { return m_depth > 0; }

private:
    int m_depth = 0;
};

// A page's action that asks the user in a modal dialog belongs to the device chosen when
// it began: taken as the action begins, the mark tells whether another device was chosen
// since (the search page's own choice, the workstation's command, a re-poll), and then
// says once that the action acts on nothing.
class ChoiceMark {
public:
    ChoiceMark();
    // True while the device is the one chosen when the action began.
    bool holds() const;

private:
    unsigned m_choice;
    mutable bool m_told = false;
};

class Tab : public QWidget {
    Q_OBJECT
public:
    // Page ids, also the page types that choose a page's icon and colour.
    enum PageId {
        PageMenu = 9,
        PageSearch = 10,
        PageInfo = 11,
        PageConfiguration = 12,
        PageTrimCurrent = 13,
        PageTrimSensor = 14,
        PageAnyCommand = 15,
        PageValues = 16,
    };

    // Makes the row that shows a parameter; the widget kit registers its row.
    using ParameterFieldFactory = std::function<QWidget *(HParameter *parameter, QWidget *parent)>;
    static void setParameterFieldFactory(ParameterFieldFactory factory);

    Tab(const QString &title, QWidget *parent);
    ~Tab() override;

    const QString &title() const { return m_title; }
    QString tabTitle() const;
    void setPageType(uchar type) { m_pageType = type; }
    uchar pageType() const { return m_pageType; }
    bool isBuilt() const { return m_built; }
    bool rebuildOnShow() const { return m_rebuildOnShow; }
    void setRebuildOnShow(bool on) { m_rebuildOnShow = on; }

    void setCustomSize(bool on);
    void setEnabledByMain(bool on);
    void setEnabledByNavigation(bool on);
    bool enabledByMain() const { return m_enabledByMain; }
    bool enabledByNavigation() const { return m_enabledByNavigation; }
    void setReceiver(QObject *receiver, const QString &slot);

    static bool buttonsInTitleBar() { return true; }

    // Covers the screen with "Идет обмен..." while a device exchange runs. A lock
    // that no answer releases is released by a watchdog, with an error message, once
    // the engine has been still for its worst case or has ended the passes that serve
    // the request; never while it still waits for or retries an exchange.
    static void setExchangeLocked(bool lock);
    static bool isExchangeLocked();
    // The engine answered: the watchdog starts its time again, while the passes that
    // serve the request have not all ended (a periodic answer keeps no lock for ever).
    static void exchangeAlive();
    // Raises a request (`raise` emits the page's signal to the engine) and covers the
    // screen until its answer comes, only when the store raised one: a store that
    // refused has shown its own message and leaves the screen free. True when raised.
    static bool requestLocked(const std::function<void()> &raise);
    // The longest a lock may stay without an answer, in unscaled milliseconds.
    static int exchangeWatchdogMs();

    static QString unpackAscii(const QByteArray &bytes, int byteCount);
    // Whether a packed-ASCII field holds a text: not when its bytes are all zero (a
    // failed or missing read) or blanks.
    static bool holdsPackedText(const QByteArray &bytes, int byteCount);
    // What a packed-ASCII field shows: empty when it holds no text, else the unpacked text.
    static QString packedText(const QByteArray &bytes, int byteCount);
    // A text the engine unpacked, as bytes: up to the first zero byte, empty when it
    // holds only what zero bytes unpack to ('@') and blanks.
    static QString unpackedText(const uchar *bytes, int size);
    // Packs by character; letters are upper-cased and a character the set cannot
    // carry becomes '?' (pages refuse such texts before they pack).
    static QByteArray packAscii(const QString &text, int byteCount);

    // Lays the page out; pages override it and call the base part last.
    virtual void buildPage();
    // Lays the page out again for what the program learned (a device read), keeping the
    // user's place: the scroll position, and the focus on the widget of the same cell.
    void rebuildInPlace();
    // Where the focus the program places goes on this page; null: the first widget that
    // does not act on the device.
    virtual QWidget *preferredFocus() const { return nullptr; }

    QWidget *contentWidget() const { return m_contentWidget; }
    QGridLayout *contentLayout() const { return m_contentLayout; }
    NavigationBar *titleBar() const { return m_titleBar; }
    QGridLayout *titleLayout() const { return m_titleLayout; }
    QScrollArea *scrollArea() const { return m_scrollArea; }

    QWidget *createContent();
    QScrollArea *createScrollArea();
    NavigationBar *createTitleBar(int ignored, int titleWidth);
    // The list of found devices along the left edge; null when the page has one.
    QListView *createDeviceList(QAbstractItemModel *model);
    QListView *deviceList() const { return m_deviceList; }
    // A row for the parameter, appended or at a cell of the content grid; null while
    // no row has been registered.
    QWidget *addParameterField(HParameter *parameter);
    QWidget *addParameterField(HParameter *parameter, int row, int column);
    QWidget *addParameterField(HParameter *parameter, int row, int column, int rowSpan, int columnSpan);
    // A device is chosen: no row holds a user's edit any more.
    void clearEdits();
    HButton *addTitleBarButton(uchar id, const QString &text, int width);
    QWidget *addTitleBarWidget(QWidget *widget);
    void addTitleBarSpacer();
    HButton *addContentButton(uchar id, const QString &text);
    // A radio button with that id, appended to the layout of group.
    HRadioButton *addRadioButton(int id, const QString &text, QWidget *group);
    QLabel *addCaption(const QString &text);
    QLabel *addWordWrapLabel(const QString &text);
    void addStretch();
    // Honeycomb menu: rows of `columns` hexagons centred on the page.
    void beginHexagonRows(int columns);
    HButtonHexagon *addHexagonButton(uchar id, const QString &text);
    HBackgroundHexagon *backgroundHexagon() const;

signals:
    void signalDisplay();

public slots:
    void updateScrollAreaFocus();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void arrangePage();
    void appendToContent(QWidget *widget);

private:
    void applyEnabled();
    QWidget *makeParameterField(HParameter *parameter);

    QWidget *m_contentWidget = nullptr;
    QListView *m_deviceList = nullptr;
    HBackgroundHexagon *m_backgroundHexagon = nullptr;
    NavigationBar *m_titleBar = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QGridLayout *m_contentLayout = nullptr;
    QGridLayout *m_titleLayout = nullptr;
    QObject *m_receiver = nullptr;
    QByteArray m_receiverSlot;
    // The parameters rows were made for (null once deleted).
    std::list<ParameterPointer> m_rowParameters;
    QString m_title;
    bool m_customSize = false;
    uchar m_pageType = 0;
    bool m_built = false;
    bool m_rebuildOnShow = false;
    bool m_enabledByMain = true;
    bool m_enabledByNavigation = true;
};

} // namespace NavuHart

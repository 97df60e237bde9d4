// Page base and its factories, the tab widget, buttons, splitter, status bar,
// caption header and the value display, driven headless with QTest events.
#include "framework/DisplayVrValue.h"
#include "framework/GlobalTexts.h"
#include "framework/HAction.h"
#include "framework/HButton.h"
#include "framework/HParameter.h"
#include "framework/HSplitter.h"
#include "framework/HStatusBar.h"
#include "framework/HTabWidget.h"
#include "framework/HTableView.h"
#include "framework/HWidgetHeader.h"
#include "framework/IconSet.h"
#include "framework/LayoutBuilder.h"
#include "framework/PrField.h"
#include "framework/Settings.h"
#include "framework/StyleSet.h"
#include "framework/Tab.h"
#include "framework/TabId.h"
#include "framework/UserMessage.h"

#include "OffscreenLeaks.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <cmath>

namespace {
// Receives the page controls' signals and remembers the sender's button id.
class Receiver : public QObject {
    Q_OBJECT
public:
    // The counters start at zero and lastId at -1, so a test can tell that no button has reported
    // yet.
    int presses = 0;
    int changes = 0;
    int lastId = -1;
public slots:
    // The id comes from sender(), which is set only while a signal is being delivered. A press
    // counts whoever sent it, but lastId changes only when the sender is an HButton.
    void onButtonPressed()
    {
        ++presses;
        if (auto *b = qobject_cast<HButton *>(sender()))
            lastId = b->id();
    }
    void onChanged() { ++changes; }
};

// Writes through the pointer into the locale that GlobalTexts shares with the whole program, so
// the change outlasts the calling test until cleanup() sets the C locale again.
void setLocale(const QString &name)
{
    *GlobalTexts::instance()->locale() = QLocale(name);
}

// Sends each character as one click whose text is that character and whose key is Key_unknown. The
// receiving widget must therefore go by the event's text, and no character has to map to a key
// code.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A page that builds itself through the factories, the way pages do.
class SamplePage : public Tab {
public:
    // The factories read a layout target and a slot receiver that are set beforehand, so the order
    // of the calls here decides where each control lands and whom it notifies. The button bar has
    // to exist before it can be named as the target.
    SamplePage(QObject *receiver, QAbstractItemModel *model, ParameterDouble *p, QWidget *parent)
        : Tab(QStringLiteral("Настройки"), TabId::Settings, parent)
    {
        createButtonBar();
        setLayoutTarget(buttonBar());
        setLayoutReceiver(receiver, SLOT(onButtonPressed()));
        read = addButton(QStringLiteral("Считать"), 3, IconSet::instance()->iconRead);
        write = addButton(QStringLiteral("Записать"), 4, IconSet::instance()->iconWrite);
        fitIconButtonToText(read);
        fitIconButtonToText(write);
        // A new receiver applies only to controls added from here on. The two buttons above stay
        // connected to onButtonPressed, while the field reports to onChanged.
        setLayoutReceiver(receiver, SLOT(onChanged()));
        field = addField(p);
        // Moves the target from the bar to the page's content, so the table is not placed among
        // the buttons.
        setLayoutTarget(contentWidget());
        table = addTable(model);
    }
    // These pointers are set in the constructor and only observe; the widgets belong to their Qt
    // parents and go away with the page.
    HButton *read, *write;
    PrField *field;
    HTableView *table;
};
} // namespace

// QTest runs the private slots in their declared order, calling a test once for each row of its
// _data function, with init() before and cleanup() after each run. The singletons made in
// initTestCase() live through all of them, so a test that alters one affects those that follow.
class TestWidgets : public QObject {
    Q_OBJECT

    QStringList m_messages;

private slots:
    void initTestCase()
    {
        GlobalTexts::create();
        StyleSet::create();
        LayoutBuilder::create();
        IconSet::instance()->load();
        // Collects the user messages in place of the normal handling, so that a test can compare
        // them. The handler captures this object, which is why cleanupTestCase() takes it out
        // again.
        UserMessage::setHandler([this](const QString &text) { m_messages << text; });
    }
    void cleanupTestCase() { UserMessage::setHandler({}); }
    void init() { m_messages.clear(); }
    // QTest calls this after a failed test too, so a locale chosen by one data row cannot leak
    // into the next.
    void cleanup() { setLocale(QStringLiteral("C")); }

    void factoriesConnectToTheReceiver()
    {
        // The receiver, model and parameter are declared before the page, so they are destroyed
        // after it and outlast the controls that refer to them.
        Receiver r;
        QStandardItemModel model(2, 2);
        ParameterDouble p(QStringLiteral("Период"), 0, 100);
        SamplePage page(&r, &model, &p, nullptr);
        QVERIFY(page.buttonBar());
        QCOMPARE(page.read->parent(), page.buttonBar());
        QCOMPARE(page.table->parent(), page.contentWidget());
        QCOMPARE(page.table->model(), &model);
        QCOMPARE(page.table->editTriggers(), QAbstractItemView::AllEditTriggers);
        QCOMPARE(page.table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The button with id 4 is clicked, not the first one, so lastId shows that the id comes
        // from the actual sender.
        QTest::mouseClick(page.write, Qt::LeftButton);
        QCOMPARE(r.presses, 1);
        QCOMPARE(r.lastId, 4);
        // The field went to the receiver's other slot.
        auto *line = page.field->findChild<QLineEdit *>();
        // Selecting the old text makes the typed 12 replace it rather than extend it, and Return
        // then commits it to the parameter, within its range of 0 to 100.
        line->selectAll();
        QTest::keyClicks(line, "12");
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(r.changes, 1);
        QCOMPARE(p.value(), 12.0);
        // The header height of the new table went into the style set.
        QCOMPARE(StyleSet::instance()->headerHeight, page.table->horizontalHeader()->geometry().height());
    }

    void unconnectedAfterReceiverCleared()
    {
        // Three controls share one grid: a button from the member call that relies on the stored
        // receiver, a field, and a button from the static call that names its own receiver. Only
        // the last may reach the slot once the stored receiver is cleared.
        Receiver r;
        QWidget target;
        // Passing the widget to the constructor installs the grid as its layout, which is where
        // the factories then place the controls.
        auto *grid = new QGridLayout(&target);
        ParameterInt p(QStringLiteral("n"), 0, 10);
        Tab page(QStringLiteral("Стр."), 0, nullptr);
        Tab::setLayoutTarget(&target);
        Tab::setLayoutReceiver(&r, SLOT(onButtonPressed()));
        // A null receiver replaces the one set just before, so controls made afterwards are left
        // unconnected instead of keeping the earlier slot.
        Tab::setLayoutReceiver(nullptr, QString());
        HButton *member = page.addButton(QStringLiteral("А"), 1);
        PrField *field = Tab::addField(&p);
        HButton *fixed = Tab::addButton(QStringLiteral("Б"), 2, &r, SLOT(onButtonPressed()));
        // An empty grid counts one row, so the first control goes to row 1.
        QCOMPARE(grid->itemAtPosition(1, 0)->widget(), member);
        QCOMPARE(grid->itemAtPosition(2, 0)->widget(), field);
        QCOMPARE(grid->itemAtPosition(3, 0)->widget(), fixed);
        // The click on the unconnected button must leave the count at 0, so the single press
        // counted afterwards can come only from the other button.
        QTest::mouseClick(member, Qt::LeftButton);
        QCOMPARE(r.presses, 0);
        QTest::mouseClick(fixed, Qt::LeftButton);
        QCOMPARE(r.presses, 1);
        QCOMPARE(r.lastId, 2);
    }

    void targetWithoutLayout()
    {
        // With no layout on the target, a field still becomes its child, but no layout is created
        // for it, and addSpacer returns null because there is nothing to add a spacer to.
        QWidget target;
        ParameterInt p(QStringLiteral("n"), 0, 10);
        Tab::setLayoutTarget(&target);
        PrField *field = Tab::addField(&p);
        QCOMPARE(field->parentWidget(), &target);
        QVERIFY(!target.layout());
        QVERIFY(!Tab::addSpacer(QSizePolicy::Expanding));
    }

    void buttonBarPosition_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("barRow");
        QTest::addColumn<int>("bottomMargin");
        // Position 0 puts the bar in grid row 0 with a bottom margin of 1; position 1 puts it in
        // row 1 with a bottom margin of 5. The content takes the other row, 1 - barRow.
        QTest::newRow("top") << 0 << 0 << 1;
        QTest::newRow("bottom") << 1 << 1 << 5;
    }
    void buttonBarPosition()
    {
        QFETCH(int, position);
        QFETCH(int, barRow);
        QFETCH(int, bottomMargin);
        Settings::create(nullptr);
        // Has to be set before the page is built, because the position is judged by the layout
        // that createButtonBar() leaves.
        Settings::instance()->txtBtBar = uchar(position);
        Tab page(QStringLiteral("Стр."), 0, nullptr);
        page.createButtonBar();
        QWidget *bar = page.buttonBar();
        // A second call must keep the existing bar, so the pointer taken after the first call
        // stays valid.
        page.createButtonBar();
        QCOMPARE(page.buttonBar(), bar);
        auto *grid = qobject_cast<QGridLayout *>(page.layout());
        QCOMPARE(grid->itemAtPosition(barRow, 0)->widget(), bar);
        QCOMPARE(grid->itemAtPosition(1 - barRow, 0)->widget(), page.contentWidget());
        QCOMPARE(bar->layout()->contentsMargins(), QMargins(1, 1, 1, bottomMargin));
        // Settings is shared with the later tests, so the top position is put back for them.
        Settings::instance()->txtBtBar = 0;
    }

    void splitterStretch_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("stretchFirst");
        QTest::addColumn<int>("stretchSecond");
        // A stretch of -1 stands for "not given" and falls back to 1 for the first pane and 3 for
        // the second. Each falls back on its own: 2 and -1 give 2 and 3.
        QTest::newRow("defaults") << -1 << -1 << 1 << 3;
        QTest::newRow("first given") << 2 << -1 << 2 << 3;
    }
    void splitterStretch()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, stretchFirst);
        QFETCH(int, stretchSecond);
        Tab page(QStringLiteral("Стр."), 0, nullptr);
        Tab::setLayoutTarget(page.contentWidget());
        auto *a = new QWidget, *b = new QWidget;
        HSplitter *s = page.addSplitter(a, b, first, second);
        QCOMPARE(s->parentWidget(), page.contentWidget());
        QCOMPARE(a->sizePolicy().horizontalStretch(), stretchFirst);
        QCOMPARE(b->sizePolicy().horizontalStretch(), stretchSecond);
        QVERIFY(!s->childrenCollapsible());
    }

    void splitterFirstSize()
    {
        HSplitter s(Qt::Horizontal, nullptr);
        // With a handle of 4 in a width of 804, exactly 800 remain for the panes, so 300 and 500
        // are taken as they are and not rescaled.
        s.setHandleWidth(4);
        s.addWidget(new QWidget);
        s.resize(804, 50);
        s.show();
        // With a single pane there is no second one to give the rest to; the call must leave the
        // splitter with its one pane.
        s.setFirstSize(200);
        QCOMPARE(s.sizes().size(), 1);
        s.addWidget(new QWidget);
        s.setSizes({300, 500});
        QCOMPARE(s.sizes(), QList<int>({300, 500}));
        // A size of 0 is ignored and does not collapse the first pane; the sizes stay at 300 and
        // 500.
        s.setFirstSize(0);
        QCOMPARE(s.sizes(), QList<int>({300, 500}));
        // The second pane receives what the first gives up: 800 - 200 = 600.
        s.setFirstSize(200);
        QCOMPARE(s.sizes(), QList<int>({200, 600}));
    }

    // A position stored on a larger screen: the second pane keeps its least
    // size (also where the panes may collapse), the first its most.
    void splitterFirstSizeKeepsPanes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("secondLeast");
        QTest::addColumn<int>("firstMost");
        QTest::addColumn<QList<int>>("sizes");
        // QWIDGETSIZE_MAX is Qt's default maximum, so in this row and the next two the first pane
        // has no limit of its own.
        QTest::newRow("within") << 200 << 300 << QWIDGETSIZE_MAX << QList<int>({200, 600});
        // The second pane needs 300 of the 800, so the first stops at 800 - 300 = 500 although 700
        // was asked for. The request of 5000 ends at the same place.
        QTest::newRow("into the second's least") << 700 << 300 << QWIDGETSIZE_MAX << QList<int>({500, 300});
        QTest::newRow("past both panes") << 5000 << 300 << QWIDGETSIZE_MAX << QList<int>({500, 300});
        // Here the limit is the first pane's maximum: 700 is cut to 450 and the second pane gets
        // the remaining 350.
        QTest::newRow("past the first's most") << 700 << 0 << 450 << QList<int>({450, 350});
    }
    void splitterFirstSizeKeepsPanes()
    {
        QFETCH(int, size);
        QFETCH(int, secondLeast);
        QFETCH(int, firstMost);
        QFETCH(QList<int>, sizes);
        HSplitter s(Qt::Horizontal, nullptr);
        // Where collapsing is allowed, QSplitter may shrink a pane to nothing instead of stopping
        // at its minimum, so the rows that end at 500 and 300 show that setFirstSize keeps the
        // minimum regardless.
        s.setChildrenCollapsible(true);
        s.setHandleWidth(4);
        auto *first = new QWidget;
        auto *second = new QWidget;
        first->setMaximumWidth(firstMost);
        second->setMinimumWidth(secondLeast);
        s.addWidget(first);
        s.addWidget(second);
        s.resize(804, 50);
        s.show();
        s.setSizes({300, 500});
        QCOMPARE(s.sizes(), QList<int>({300, 500}));
        s.setFirstSize(size);
        QCOMPARE(s.sizes(), sizes);
    }

    void fitTableHeight()
    {
        // setModel does not take ownership, so the models are declared before the view and outlive
        // it.
        QStandardItemModel empty(0, 2), three(3, 2);
        HTableView view;
        view.setModel(&empty);
        Tab::fitTableHeight(&view);
        // Without rows the height is the header alone; the 2 extra pixels appear only once there
        // are rows.
        QCOMPARE(view.height(), view.horizontalHeader()->height());
        view.setModel(&three);
        // Fitting again on the same view must let it grow: the header, three rows of the default
        // height and 2 pixels.
        Tab::fitTableHeight(&view);
        QCOMPARE(view.height(),
                 view.horizontalHeader()->height() + 3 * view.verticalHeader()->defaultSectionSize() + 2);
    }

    void tabWidget()
    {
        HTabWidget tabs;
        QList<Tab *> pages;
        // Measure appears twice on purpose, at positions 2 and 5: a lookup by id returns the first
        // of them, while losing the connection has to disable both.
        const uchar ids[] = {TabId::Settings, TabId::Connection, TabId::Measure,
                             TabId::Archive,  TabId::GrResults,  TabId::Measure};
        for (uchar id : ids) {
            pages.append(new Tab(QStringLiteral("Страница %1").arg(id), id, nullptr));
            tabs.addTab(pages.last());
        }
        QCOMPARE(tabs.count(), 6);
        QCOMPARE(tabs.tabText(2), QStringLiteral("Страница 4"));
        // An id that no page carries gives null, so callers have to check the result.
        QVERIFY(!tabs.tab(TabId::CalibAuto));
        QCOMPARE(tabs.tab(TabId::Measure), pages.at(2));
        // Without a connection, the settings page and both measuring pages are disabled, while the
        // connection, archive and results pages stay usable.
        tabs.setConnected(false);
        QVERIFY(!pages.at(0)->isEnabled());
        QVERIFY(pages.at(1)->isEnabled());
        QVERIFY(!pages.at(2)->isEnabled());
        QVERIFY(pages.at(3)->isEnabled());
        QVERIFY(pages.at(4)->isEnabled());
        QVERIFY(!pages.at(5)->isEnabled());
        tabs.setConnected(true);
        QVERIFY(pages.at(0)->isEnabled());
    }

    void clipboardAndStatusBar()
    {
        // Copying has to work with no status bar around; the message shown further down appears
        // only when there is one.
        Tab::copyToClipboard(QStringLiteral("12,345"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("12,345"));
        QVERIFY(!HStatusBar::instance());
        QList<bool> seen;
        // The hook is static and holds a reference to the local list, so it must be removed before
        // this function returns. It is set before the bar is built in order to catch the bar's
        // first report.
        HStatusBar::setConnectionHook([&seen](bool state) { seen.append(state); });
        {
            HStatusBar bar(nullptr);
            QCOMPARE(HStatusBar::instance(), &bar);
            QCOMPARE(bar.stateLabel()->text(), QStringLiteral("Нет связи"));
            // The label is as wide as the longer of its two texts plus 10, although it shows the
            // shorter one now, so a change of state does not resize it.
            QCOMPARE(bar.stateLabel()->width(),
                     bar.fontMetrics().horizontalAdvance(QStringLiteral("Связь установлена")) + 10);
            bar.onConnectionChanged(true);
            QCOMPARE(bar.stateLabel()->text(), QStringLiteral("Связь установлена"));
            // The first entry, false, was reported before the test changed the connection.
            QCOMPARE(seen, QList<bool>({false, true}));
            // A connected calibrator that stops answering shows no link until it
            // answers again, without running the connection hook; a new
            // connection starts out answering.
            bar.onAnsweringChanged(false);
            QCOMPARE(bar.stateLabel()->text(), QStringLiteral("Нет связи"));
            bar.onAnsweringChanged(true);
            QCOMPARE(bar.stateLabel()->text(), QStringLiteral("Связь установлена"));
            // Losing the answers and then the connection must not carry over: the new connection
            // shows the link at once, with no onAnsweringChanged(true) in between.
            bar.onAnsweringChanged(false);
            bar.onConnectionChanged(false);
            bar.onConnectionChanged(true);
            QCOMPARE(bar.stateLabel()->text(), QStringLiteral("Связь установлена"));
            // An answer reported while disconnected must not bring the link text back; the
            // connection state takes precedence.
            bar.onConnectionChanged(false);
            bar.onAnsweringChanged(true);
            QCOMPARE(bar.stateLabel()->text(), QStringLiteral("Нет связи"));
            // The initial report and the four connection changes make five entries. The four calls
            // to onAnsweringChanged added none.
            QCOMPARE(seen, QList<bool>({false, true, false, true, false}));
            Tab::copyToClipboard(QStringLiteral("7"));
            QCOMPARE(bar.currentMessage(), QStringLiteral("Значение сохранено в буфер обмена"));
        }
        // The inner block has destroyed the bar, and instance() must be null again instead of
        // pointing at it.
        QVERIFY(!HStatusBar::instance());
        HStatusBar::setConnectionHook({});
    }

    void buttonIdAndHighlight()
    {
        HButton b(QStringLiteral("Подключить"), 5, IconSet::instance()->iconConnect, nullptr);
        QCOMPARE(b.id(), uchar(5));
        QCOMPARE(b.iconSize(), IconSet::instance()->iconSize);
        QVERIFY(!b.icon().isNull());
        b.setIdAndText(6, QStringLiteral("Отключить"));
        QCOMPARE(b.id(), uchar(6));
        QCOMPARE(b.text(), QStringLiteral("Отключить"));
        // A fixed size for both grabs, so that the images compared below can differ only in their
        // pixels.
        b.resize(120, 40);
        b.setHighlighted(true);
        QVERIFY(b.isHighlighted());
        const QImage on = b.grab().toImage();
        // The highlight colour reaches the corner pixel itself, so the fill covers the whole face
        // without a frame or rounded corner.
        QCOMPARE(on.pixelColor(0, 0), QColor(255, 163, 26));
        b.setHighlighted(false);
        QVERIFY(on != b.grab().toImage());
    }

    // A bar of buttons fitted to their captions: one whose caption may break
    // narrows to its two lines when the bar is short of room, and still shows
    // every word; one that may not keeps its one-line width.
    void fittedButtonWraps_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("icon");
        QTest::newRow("wraps, with icon") << true << true;
        QTest::newRow("wraps, no icon") << true << false;
        QTest::newRow("one line, with icon") << false << true;
        QTest::newRow("one line, no icon") << false << false;
    }
    void fittedButtonWraps()
    {
        QFETCH(bool, wrap);
        QFETCH(bool, icon);
        const QString caption = QStringLiteral("Загрузить с USB диска...");
        QWidget bar;
        auto *layout = new QHBoxLayout(&bar);
        auto *b = new HButton(caption, 1, &bar);
        if (icon)
            b->setIcon(IconSet::instance()->iconRead);
        b->setWrapAllowed(wrap);
        // The Preferred policy lets the layout make the button narrower than its size hint, down
        // to its minimum, which is what the narrow bar relies on.
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        layout->addWidget(b);
        if (icon)
            Tab::fitIconButtonToText(b);
        else
            Tab::fitButtonToText(b);
        // Measures the caption alone, without icon or margins, so a button at least this wide is
        // the least that one line needs.
        const int oneLine = b->fontMetrics().horizontalAdvance(caption);
        // Half of the caption's width cannot hold it in one line, so the layout has to squeeze the
        // button toward its minimum.
        bar.resize(oneLine / 2, 80);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // Delivers the pending layout requests now, so the widths read below are final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!wrap) {
            QVERIFY2(b->width() >= oneLine, qPrintable(QString::number(b->width())));
            return;
        }
        QVERIFY2(b->width() < oneLine, qPrintable(QString::number(b->width())));
        // Both lines whole in what is left beside the icon.
        const QStringList lines = b->wrappedText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        // Joining the lines with a space gives back the caption, so the break took the place of
        // one space and no word was cut or dropped.
        QCOMPARE(lines.join(QLatin1Char(' ')), caption);
        const int iconRoom = icon ? b->iconSize().width() + 4 : 0;
        for (const QString &line : lines)
            QVERIFY2(b->fontMetrics().horizontalAdvance(line) + iconRoom <= b->width(), qPrintable(line));
    }

    // A highlighted button stands out plainly: most of its face changes colour,
    // and the face shows the attention colour.
    void highlightIsPlain()
    {
        QWidget bar;
        auto *layout = new QHBoxLayout(&bar);
        auto *normal = new HButton(QStringLiteral("Записать"), 1, IconSet::instance()->iconWrite, &bar);
        auto *marked = new HButton(QStringLiteral("Записать"), 1, IconSet::instance()->iconWrite, &bar);
        for (HButton *b : {normal, marked}) {
            // The size is taken while both buttons are still plain. This gives images of equal
            // size and makes the bold highlighted caption fit into the width meant for the normal
            // one.
            b->setFixedSize(b->sizeHint());
            layout->addWidget(b);
        }
        marked->setHighlighted(true);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // A picture for viewing is saved only when this variable names a folder; the checks do not
        // depend on it.
        const QString dir = qEnvironmentVariable("NAVU_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            bar.grab().save(dir + QStringLiteral("/highlighted-button.png"));

        // Format_RGB32 has no transparency, so every pixel is opaque and can be compared directly
        // with the attention colour.
        const QImage a = normal->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage b = marked->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(a.size(), b.size());
        const QColor attention = StyleSet::instance()->colorAttention;
        int differing = 0;
        int orange = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y);
                const QColor q = b.pixelColor(x, y);
                // The differences of the three channels are summed and small ones ignored: 20 in
                // each channel gives 60 and does not count, 21 in each gives 63 and does.
                if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                        std::abs(p.blue() - q.blue()) >
                    60)
                    ++differing;
                // Only exact matches count, so pixels where the caption's or icon's edges blend
                // into the fill are left out.
                if (q == attention)
                    ++orange;
            }
        }
        const int area = a.width() * a.height();
        QVERIFY2(differing > area / 2, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(area)));
        QVERIFY2(orange > area / 2, qPrintable(QStringLiteral("%1 of %2").arg(orange).arg(area)));
        // The caption is drawn over the colour, not hidden by it, and the bold
        // caption with the icon fits inside the button's margins.
        QVERIFY(orange < area);
        QFont bold = marked->font();
        bold.setBold(true);
        const int margin = marked->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, marked);
        QVERIFY(QFontMetrics(bold).horizontalAdvance(marked->text()) + marked->iconSize().width() +
                    2 * margin <=
                marked->width());
    }

    void actionKey()
    {
        // 200 is above 127, so the key must be kept as an unsigned byte; a signed one would come
        // back negative.
        HAction action(200, nullptr);
        QCOMPARE(action.key(), uchar(200));
    }

    void headerPlacesItsChild()
    {
        HWidgetHeader header(QStringLiteral("Параметры поверки"), nullptr);
        auto *child = new QWidget(&header);
        header.setWidget(child);
        header.resize(300, 200);
        header.show();
        // The child starts right below the bar, spans the full width and gets the height that
        // remains of 200.
        QCOMPARE(child->geometry(), QRect(0, header.barHeight(), 300, 200 - header.barHeight()));
        // Compared with the style set's present value and not a fixed number, because adding a
        // table through the page factories changes it.
        QCOMPARE(header.minimumHeight(), StyleSet::instance()->headerHeight);
    }

    void displayShowsDashUntilSet()
    {
        DisplayVrValue d(QStringLiteral("Эталон"), 2, nullptr);
        QCOMPARE(d.valueText(), QStringLiteral("-"));
        d.setUnits(QStringLiteral("°C"));
        d.setValue(21.5);
        QCOMPARE(d.valueText(), QStringLiteral("21.5 °C"));
        QSignalSpy changed(&d, &DisplayVrValue::signalValueChanged);
        d.setEditable(true);
        // Becoming editable replaces the 21.5 with a starting value of 10. Repeating the call on a
        // display that is already editable leaves the 3 alone, and neither step emits
        // signalValueChanged.
        QCOMPARE(d.value(), 10.0);
        d.setValue(3);
        d.setEditable(true);
        QCOMPARE(d.value(), 3.0);
        QCOMPARE(changed.count(), 0);
    }

    void displayClickNotEditable()
    {
        DisplayVrValue d(QStringLiteral("Измерение"), 1, nullptr);
        d.resize(300, 120);
        QSignalSpy clicked(&d, &DisplayVrValue::signalClicked);
        // A display that is not editable still reports the click, but must not open its editor.
        QTest::mouseClick(&d, Qt::LeftButton, {}, QPoint(100, 80));
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!d.editor()->isActive());
    }

    // Typed texts in the in-place editor, and Return on the untouched text.
    void displayEditor_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("start");
        // An empty text means that the key is pressed on the untouched editor, and a leading
        // character 1 means that the rest is appended; anything else replaces the whole text.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<double>("value");
        QTest::newRow("comma typed") << "ru_RU" << 10.0 << "12,5" << int(Qt::Key_Return) << true << 12.5;
        QTest::newRow("point typed, comma locale")
            << "ru_RU" << 10.0 << "12.5" << int(Qt::Key_Enter) << true << 12.5;
        QTest::newRow("point typed") << "C" << 10.0 << "0.125" << int(Qt::Key_Return) << true << 0.125;
        QTest::newRow("escape") << "ru_RU" << 10.0 << "99" << int(Qt::Key_Escape) << false << 10.0;
        QTest::newRow("does not convert, refused")
            << "ru_RU" << 10.0 << "-" << int(Qt::Key_Return) << false << 10.0;
        // 1e999 is beyond the range of a double and would become infinity, so it is refused like
        // text that is no number.
        QTest::newRow("infinite, refused") << "C" << 10.0 << "1e999" << int(Qt::Key_Return) << false << 10.0;
        // A second separator is kept as typed and the text refused whole, never 1.23 or 1.2345.
        for (const char *locale : {"ru_RU", "C"})
            for (const char *text : {"1,2,3", "1,234.5", "1.234,5"})
                QTest::addRow("%s, %s refused", locale, text)
                    << locale << 10.0 << text << int(Qt::Key_Return) << false << 10.0;
        // The editor opens with the value as the locale formats it, group separators included, and
        // must be able to read its own text back. Return emits the signal even though the value is
        // unchanged.
        QTest::newRow("untouched, group separators")
            << "ru_RU" << 1234.5 << "" << int(Qt::Key_Return) << true << 1234.5;
        QTest::newRow("untouched, large")
            << "ru_RU" << -2500000.25 << "" << int(Qt::Key_Return) << true << -2500000.25;
        // The dash shown for a missing value is accepted silently when untouched: no signal and no
        // message. The same dash typed over a 10 is refused with a message.
        QTest::newRow("untouched dash keeps no value")
            << "ru_RU" << double(NAN) << "" << int(Qt::Key_Return) << false << double(NAN);
        // The literal is split because a hex escape takes every hex digit that follows, so "\x016"
        // would be a single character. Appending 6 to 1234.5 gives 1234.56.
        QTest::newRow("appended to a large value") << "ru_RU" << 1234.5
                                                   << "\x01"
                                                      "6"
                                                   << int(Qt::Key_Return) << true << 1234.56;
    }
    void displayEditor()
    {
        QFETCH(QString, locale);
        QFETCH(double, start);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(bool, emitted);
        QFETCH(double, value);
        setLocale(locale);
        DisplayVrValue d(QStringLiteral("Ручной ввод"), 3, nullptr);
        d.resize(400, 150);
        d.show();
        // Has to come before setValue, since turning editing on puts in its own starting value of
        // 10.
        d.setEditable(true);
        d.setValue(start);
        // Created after the starting value is set, so it records only what the editor emits.
        QSignalSpy changed(&d, &DisplayVrValue::signalValueChanged);
        QTest::mouseClick(&d, Qt::LeftButton, {}, d.valueArea().center());
        DisplayVrValueEdit *edit = d.editor();
        QVERIFY(edit->isActive());
        QVERIFY(edit->isVisible());
        if (typed.startsWith(QChar(1))) {
            // The editor opens with all its text selected; moving to the end without marking drops
            // the selection, so that typing appends.
            edit->end(false);
            typeText(edit, typed.mid(1));
        } else if (!typed.isEmpty()) {
            QCOMPARE(edit->selectedText(), edit->text());
            typeText(edit, typed);
        }
        QTest::keyClick(edit, Qt::Key(key));
        // Each key in the data closes the editor, also when the text is refused; the display then
        // keeps its old value.
        QVERIFY(!edit->isActive());
        QCOMPARE(changed.count(), emitted ? 1 : 0);
        if (emitted)
            QCOMPARE(changed.at(0).at(0).toDouble(), value);
        // NaN does not compare equal to itself, so the missing value is checked with isnan.
        if (std::isnan(value))
            QVERIFY(std::isnan(d.value()));
        else
            QCOMPARE(d.value(), value);
        // A refusal names the text as typed and the display.
        const bool refused = QByteArray(QTest::currentDataTag()).endsWith("refused");
        // Whether a message is expected is read from the row's name, so a new row whose text is
        // refused must have a name ending in "refused". Escape and the untouched dash expect none.
        QCOMPARE(m_messages,
                 refused ? QStringList{QStringLiteral(
                                           "Значение %1 не принято: «Ручной ввод» допускает только числа.")
                                           .arg(typed)}
                         : QStringList());
    }
};

// Supplies main() with a QApplication and runs the class. The Q_OBJECT classes are defined in this
// source file, so their generated moc code has to be included after them.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"

/*
 * Builds a page widget: a content area with an optional button bar, filled through helpers that
 * create buttons, fields, tables, splitters and spacers. The adding helpers place their items
 * through the shared LayoutBuilder, so the layout target, and the receiver where signals should be
 * connected, must be set before widgets are added. These choices belong to the builder and not to
 * the page, so they also apply to additions made from another page until replaced. The fit helpers
 * derive widget sizes from captions, row counts and the shared style.
 */
#include "framework/Tab.h"

#include "framework/HButton.h"
#include "framework/HSplitter.h"
#include "framework/HStatusBar.h"
#include "framework/HTableView.h"
#include "framework/IconSet.h"
#include "framework/LayoutBuilder.h"
#include "framework/PrField.h"
#include "framework/Settings.h"
#include "framework/StyleSet.h"
#include "framework/Timing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSpacerItem>

namespace {
LayoutBuilder *builder()
{
    LayoutBuilder::create();
    return LayoutBuilder::instance();
}

// The string form of connect() is used, so both texts must carry the codes that SIGNAL() and
// SLOT() add. Without a receiver or slot the sender stays unconnected.
void connectToBuilder(QObject *sender, const char *signal)
{
    LayoutBuilder *b = builder();
    if (b->receiver && !b->slot.isEmpty())
        QObject::connect(sender, signal, b->receiver, b->slot.constData());
}

int controlHeight()
{
    const StyleSet *style = StyleSet::instance();
    return style ? style->controlHeight : 0;
}

bool wrapsCaption(const QAbstractButton *b)
{
    auto *button = qobject_cast<const HButton *>(b);
    return button && button->wrapAllowed();
}

int textWidth(const QString &text)
{
    StyleSet *style = StyleSet::instance();
    return style ? style->fontMetrics()->horizontalAdvance(text)
                 : QApplication::fontMetrics().horizontalAdvance(text);
}
} // namespace

Tab::Tab(const QString &title, uchar id, QWidget *parent) : QWidget(parent), m_title(title), m_tabId(id)
{
    m_buttonBar = nullptr;
    buildLayout();
}

Tab::Tab(const QString &title, QWidget *parent) : Tab(title, 0, parent) {}

Tab::~Tab() = default;

void Tab::updateView() {}

void Tab::setConnected(bool connected)
{
    setEnabled(connected);
}

// The content widget has its own grid, so a bar can join the outer one later without disturbing
// the page's widgets.
void Tab::buildLayout()
{
    m_grid = new QGridLayout(this);
    m_grid->setSpacing(0);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_buttonBar = nullptr;
    m_content = new QWidget(this);
    m_contentLayout = new QGridLayout(m_content);
    m_contentLayout->setContentsMargins(3, 3, 3, 3);
    m_contentLayout->setSpacing(3);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_grid->addWidget(m_content, 0, 0);
}

void Tab::createButtonBar()
{
    if (m_buttonBar)
        return;
    m_buttonBar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_buttonBar);
    bar->setContentsMargins(1, 1, 1, 1);
    bar->setSpacing(10);
    m_buttonBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // The position is read when the bar is made; calling this again after the setting changes does
    // not move an existing bar.
    const uchar position = Settings::instance() ? Settings::instance()->txtBtBar : 0;
    if (position == 0) {
        // The content leaves cell (0, 0) first, because the bar takes that cell and the content
        // moves to row 1.
        m_grid->removeWidget(m_content);
        m_grid->addWidget(m_buttonBar, 0, 0);
        m_grid->addWidget(m_content, 1, 0);
    } else if (position == 1) {
        m_grid->removeWidget(m_content);
        m_grid->addWidget(m_content, 0, 0);
        m_grid->addWidget(m_buttonBar, 1, 0);
        bar->setContentsMargins(1, 1, 1, 5);
    }
}

HButton *Tab::addButton(const QString &text, uchar id)
{
    auto *button = new HButton(text, id, builder()->parent);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    addWidget(button);
    connectToBuilder(button, SIGNAL(clicked()));
    return button;
}

HButton *Tab::addButton(const QString &text, uchar id, const QIcon &icon)
{
    HButton *button = addButton(text, id);
    button->setIcon(icon);
    return button;
}

// The given receiver is used instead of the builder's; with a null receiver or slot the button is
// added but not connected.
HButton *Tab::addButton(const QString &text, uchar id, QObject *receiver, const char *slot)
{
    auto *button = new HButton(text, id, builder()->parent);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    addWidget(button);
    if (receiver && slot)
        connect(button, SIGNAL(clicked()), receiver, slot);
    return button;
}

HTableView *Tab::addTable(QAbstractItemModel *model)
{
    auto *view = new HTableView(m_content);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    HTableView::setupView(view);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    addWidget(view);
    view->setFont(m_content->font());
    if (StyleSet *style = StyleSet::instance())
        style->headerHeight = view->horizontalHeader()->geometry().height();
    return view;
}

HSplitter *Tab::addSplitter(QWidget *first, QWidget *second, int stretchFirst, int stretchSecond)
{
    auto *splitter = new HSplitter(Qt::Horizontal, m_content);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(first);
    splitter->addWidget(second);
    // A stretch of -1 selects the default: two of them give factors 1 and 3, favouring the second
    // pane.
    splitter->setStretchFactor(0, stretchFirst == -1 ? 1 : stretchFirst);
    splitter->setStretchFactor(1, stretchSecond == -1 ? 3 : stretchSecond);
    addWidget(splitter);
    return splitter;
}

void Tab::setLayoutTarget(QWidget *widget)
{
    builder()->setTarget(widget, widget ? widget->layout() : nullptr);
}

// Affects widgets added from now on; connections already made stay as they are.
void Tab::setLayoutReceiver(QObject *receiver, const QString &slot)
{
    LayoutBuilder *b = builder();
    b->receiver = receiver;
    b->slot = slot.toLocal8Bit();
}

void Tab::addWidget(QWidget *w)
{
    LayoutBuilder *b = builder();
    // rowCount() is the index just past the last row, so widgets stack downwards. A new grid
    // already counts one row, so its first widget lands in row 1. With neither layout set, the
    // widget is not placed in a layout.
    if (b->grid)
        b->grid->addWidget(w, b->grid->rowCount(), 0);
    else if (b->layout)
        b->layout->addWidget(w);
}

void Tab::addWidget(QWidget *w, int row, int column, int rowSpan, int columnSpan, Qt::Alignment alignment)
{
    // Cell positions need a grid; without one as the target the widget is not placed.
    if (QGridLayout *grid = builder()->grid)
        grid->addWidget(w, row, column, rowSpan, columnSpan, alignment);
}

QSpacerItem *Tab::addSpacer(QSizePolicy::Policy policy)
{
    auto *spacer = new QSpacerItem(0, 0, policy, policy);
    LayoutBuilder *b = builder();
    if (b->grid)
        b->grid->addItem(spacer, b->grid->rowCount(), 0, 1, 1);
    else if (b->layout)
        b->layout->addItem(spacer);
    else {
        // No layout took ownership, so the item is freed here and callers must expect null.
        delete spacer;
        return nullptr;
    }
    return spacer;
}

PrField *Tab::addField(HParameter *p)
{
    auto *field = new PrField(p, builder()->parent, 1);
    addWidget(field);
    connectToBuilder(field, SIGNAL(changed()));
    return field;
}

PrField *Tab::addField(HParameter *p, QObject *receiver, const char *slot)
{
    auto *field = new PrField(p, builder()->parent, 1);
    addWidget(field);
    if (receiver && slot)
        connect(field, SIGNAL(changed()), receiver, slot);
    return field;
}

void Tab::copyToClipboard(const QString &text)
{
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
    if (HStatusBar *bar = HStatusBar::instance())
        bar->showMessage(tr("Значение сохранено в буфер обмена"), Timing::ms(1000));
}

// A caption allowed to break into two lines keeps the width those lines need
// (the button's own least size), so a row of them can narrow on a small screen.
void Tab::fitButtonToText(QAbstractButton *b)
{
    // A minimum width of 0 lifts the explicit limit for wrapping captions; otherwise a caption 80
    // pixels wide gives 100.
    b->setMinimumHeight(controlHeight());
    if (wrapsCaption(b))
        b->setMinimumWidth(0);
    else
        b->setMinimumWidth(textWidth(b->text()) + 20);
}

// Adds the shared icon width: 80 for the text and 24 for the icon give 124. qMax() covers an unset
// QSize, whose width is -1. The IconSet must exist when the caption does not wrap.
void Tab::fitIconButtonToText(QAbstractButton *b)
{
    b->setMinimumHeight(controlHeight());
    if (wrapsCaption(b))
        b->setMinimumWidth(0);
    else
        b->setMinimumWidth(textWidth(b->text()) + qMax(0, IconSet::instance()->iconSize.width()) + 20);
}

void Tab::setControlHeight(QWidget *w)
{
    w->setMinimumHeight(controlHeight());
}

// Lets the table shrink to leastRows rows but not grow past its content. With a header of 25, ten
// rows of 20, leastRows 4 and extra 0, frame is 27, the greatest height 227 and the least 107. The
// sums assume rows of the default section size.
void Tab::fitTableHeightScrolled(HTableView *v, int leastRows, int extra)
{
    const int rows = v->model() ? v->model()->rowCount(QModelIndex()) : 0;
    const int row = v->verticalHeader()->defaultSectionSize();
    const int frame = v->horizontalHeader()->height() + (rows > 0 ? 2 : 0) + extra;
    const int all = frame + rows * row;
    v->setPreferredHeight(all);
    // qMin() keeps the least height within the maximum for short tables: with the same sizes, 2
    // rows give 67 for both.
    v->setMinimumHeight(frame + qMin(rows, leastRows) * row);
    v->setMaximumHeight(all);
    QSizePolicy policy = v->sizePolicy();
    if (policy.verticalPolicy() != QSizePolicy::Preferred) {
        policy.setVerticalPolicy(QSizePolicy::Preferred);
        v->setSizePolicy(policy);
    }
}

// Pins the height to the header plus all rows, leaving no room to shrink. The row count is taken
// now, so the call must be repeated after rows are added or removed.
void Tab::fitTableHeight(QTableView *v)
{
    const int rows = v->model() ? v->model()->rowCount(QModelIndex()) : 0;
    int height = v->horizontalHeader()->height() + rows * v->verticalHeader()->defaultSectionSize();
    if (rows > 0)
        height += 2;
    v->setFixedHeight(height);
}

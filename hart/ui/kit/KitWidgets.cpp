/*
 * Provides small widgets that share sizes, colours and fonts through UiMetrics, UiPalette and
 * UiFonts, whose instances are used without a null check and so must exist first. The honeycomb is
 * computed once in setCentre and then only replayed by paintEvent. The edit keeps its hint strip
 * and its text margin in step through placeHint, on showing the hint and on each resize. The list
 * is tied to the window: it switches the MainMenu shortcuts with its focus and passes Right, and
 * Up from the first row, to the menu's focus moves.
 */
#include "hart/ui/kit/KitWidgets.h"

#include "hart/ui/MainMenu.h"
#include "hart/ui/kit/UiStyle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QtMath>

namespace NavuHart {

namespace {

// Without a main menu this does nothing, so the list also works on its own.
void setShortcuts(bool on)
{
    if (MainMenu *menu = MainMenu::instance())
        menu->setShortcutsEnabled(on);
}

} // namespace

// ---------------------------------------------------------------- HBackgroundHexagon

HBackgroundHexagon::HBackgroundHexagon(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(false);
}

// Rebuilds the whole grid, so cells taken out by removeCell come back.
void HBackgroundHexagon::setCentre(const QPoint &centre)
{
    m_centre = centre;
    m_cells.clear();
    const UiMetrics *m = UiMetrics::instance();
    const int s = m->hexagonSize;
    const int screenWidth = m->screenSize.width();
    const int screenHeight = m->screenSize.height();
    // Hexagons stand on a corner: columns are the root of 3 times the size apart, rows one and a
    // half sizes. A size of 40 gives w = 69 and v = 60.
    const int w = int(s * 1.7320508075688772);
    const int v = (s * 6) / 4;
    // The remainders below would divide by zero for a size that rounds down to nothing.
    if (w <= 0 || v <= 0)
        return;
    // Only the phase of the grid is kept: with w = 69 a centre at x = 100 gives x0 = 31, and the
    // columns are counted from there.
    const int x0 = centre.x() % w;
    const int y0 = centre.y() % v;
    if (x0 - w - w / 2 > screenWidth)
        return;
    for (int j = 0; x0 + j * w - w - w / 2 <= screenWidth; ++j) {
        for (int k = 0; y0 - v + k * v <= screenHeight; ++k) {
            Cell cell;
            // Counting starts one column left of x0, and even rows move another half column left
            // so that neighbouring rows interlock. For x0 = 31 and w = 69 the first centres are
            // -72 in row 0 and -38 in row 1.
            cell.centreX = x0 + j * w - w - (k % 2 == 0 ? w / 2 : 0);
            cell.centreY = y0 - v + k * v;
            for (int degrees : {330, 30, 90, 150, 210, 270}) {
                const qreal a = qDegreesToRadians(qreal(degrees));
                cell.points << QPoint(int(cell.centreX + s * qCos(a)), int(cell.centreY + s * qSin(a)));
            }
            m_cells.append(cell);
        }
    }
    update();
}

// The point must equal the centre of a stored cell exactly, as listed by cells(); any other point
// changes nothing and causes no repaint.
void HBackgroundHexagon::removeCell(const QPoint &centre)
{
    for (int i = 0; i < m_cells.size(); ++i) {
        if (m_cells.at(i).centreX == centre.x() && m_cells.at(i).centreY == centre.y()) {
            // Later cells move down one index, and as cellColour goes by index, their shades move
            // on with them.
            m_cells.remove(i);
            update();
            return;
        }
    }
}

QColor HBackgroundHexagon::cellColour(int index)
{
    const QColor &base = UiPalette::instance()->background;
    // The shades repeat every five cells in list order, which runs down each column in turn. Index
    // 0 gives 3, the darkest shade; indexes 2 and 3 both give the lightest.
    switch ((index + 3) % 5) {
    case 0:
    case 1:
        return base.lighter(110);
    case 2:
        return base.darker(105);
    case 3:
        return base.darker(110);
    default:
        return base.lighter(105);
    }
}

void HBackgroundHexagon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_cells.size(); ++i) {
        const QColor colour = cellColour(i);
        // The outline has the colour of the fill, so no separate border shows around a cell.
        painter.setPen(colour);
        painter.setBrush(QBrush(colour));
        painter.drawPolygon(m_cells.at(i).points, Qt::OddEvenFill);
    }
}

// ---------------------------------------------------------------- HItemDelegateSearch

HItemDelegateSearch::HItemDelegateSearch(QObject *parent) : QStyledItemDelegate(parent) {}

// The model sets the row size; paint reads the height from the same role, so the two have to stay
// in agreement.
QSize HItemDelegateSearch::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return index.data(Qt::SizeHintRole).toSize();
}

void HItemDelegateSearch::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, QModelIndex());
    const QRect r = option.rect;
    const int h = index.data(Qt::SizeHintRole).toSize().height();
    const int line = UiMetrics::instance()->lineHeight;

    QStyleOptionButton box;
    // A QRect made from two points includes both: x + 6 to x + 25 is 20 pixels, and the text
    // starts right after it at x + 26.
    box.rect = QRect(QPoint(r.x() + 6, r.y()), QPoint(r.x() + 25, r.y() + h - 1));
    box.state =
        QStyle::State_Enabled | (index.data(Qt::UserRole).toBool() ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);

    painter->save();
    painter->setPen(UiPalette::instance()->text);
    painter->setFont(UiFonts::instance()[0]);
    // The first text line takes the pixels 0 to line - 1 of the row, the second everything from
    // there down to h - 1.
    painter->drawText(QRect(QPoint(r.x() + 26, r.y()), QPoint(r.right(), r.y() + line - 1)),
                      Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::UserRole + 1).toString());
    painter->setFont(UiFonts::instance()[5]);
    painter->drawText(
        QRect(QPoint(r.x() + 26, r.y() + line), QPoint(r.right(), r.y() + h - 1)),
        Qt::AlignLeft | Qt::AlignTop,
        tr("Адрес: %1   Тип: %2")
            .arg(index.data(Qt::UserRole + 2).toString(), index.data(Qt::UserRole + 3).toString()));
    painter->restore();
}

// ---------------------------------------------------------------- HLabel

HLabel::HLabel(QWidget *parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    PaletteHelper::instance()->setTextColor(this, UiPalette::instance()->text);
}

HLabel::HLabel(const QString &text, QWidget *parent, Qt::WindowFlags flags) : QLabel(text, parent, flags)
{
    PaletteHelper::instance()->setTextColor(this, UiPalette::instance()->text);
}

void HLabel::setCyanText()
{
    // Replaces the label's whole style sheet, so the last call of the two colour setters wins.
    setStyleSheet(QStringLiteral("QLabel {color: #00BBBB}"));
}

void HLabel::setMagentaText()
{
    setStyleSheet(QStringLiteral("QLabel {color: #FF00FF}"));
}

// ---------------------------------------------------------------- HLineEdit

HLineEdit::HLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

void HLineEdit::showHint(const QString &text)
{
    // The label is made on first use and kept by hideHint for the next text.
    if (!m_hint) {
        m_hint = new QLabel(this);
        m_hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QPalette palette = m_hint->palette();
        palette.setColor(QPalette::All, QPalette::Text, UiPalette::instance()->alert);
        palette.setColor(QPalette::All, QPalette::WindowText, UiPalette::instance()->alert);
        m_hint->setPalette(palette);
        m_hint->setAutoFillBackground(true);
        m_hint->setContentsMargins(5, 0, 0, 0);
    }
    m_hint->setText(text);
    // Shown before placeHint runs, as that reserves the margin only for a visible hint.
    m_hint->show();
    // The typed text moves below the hint, so both read whole.
    placeHint();
}

void HLineEdit::hideHint()
{
    if (m_hint) {
        m_hint->hide();
        // Gives the typed text the full height back.
        setTextMargins(0, 0, 0, 0);
    }
}

void HLineEdit::placeHint()
{
    if (!m_hint)
        return;
    // A strip at the top holding one whole line; its font gets smaller where the
    // edit is too low for the hint and the typed text one above the other.
    const int room = qMax(10, height() - 4 - fontMetrics().height());
    QFont font = UiFonts::instance()[4];
    m_hint->setFont(font);
    // QFontInfo gives a pixel size even for a font set in points. The size falls by one pixel at a
    // time and stops at 8, even if the line is still too high. An edit 40 high with a font height
    // of 17 leaves room for 19.
    for (int pixels = QFontInfo(font).pixelSize(); pixels > 8 && m_hint->fontMetrics().height() > room;
         --pixels) {
        font.setPixelSize(pixels - 1);
        m_hint->setFont(font);
    }
    m_hint->move(1, 1);
    m_hint->resize(width() - 2, qMax(10, m_hint->fontMetrics().height()));
    // A resize also comes here while the hint is hidden, and must not push the text down then.
    if (m_hint->isVisible())
        setTextMargins(0, m_hint->height(), 0, 0);
}

void HLineEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    placeHint();
}

// ---------------------------------------------------------------- HListView

HListView::HListView(QWidget *parent) : QListView(parent) {}

void HListView::setModel(QAbstractItemModel *model)
{
    // Taken before the base call, which puts a new selection model in place without deleting the
    // old one.
    QItemSelectionModel *previous = selectionModel();
    QListView::setModel(model);
    // Setting the same model again keeps its selection model, which must not be deleted then.
    if (previous && previous != selectionModel())
        previous->deleteLater();
    if (selectionModel())
        connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &HListView::onListSelectionChanged);
}

void HListView::onListSelectionChanged(const QModelIndex &indexCurrent, const QModelIndex &)
{
    // The row is -1 when no item is current any more.
    emit signalRowChanged(indexCurrent.row());
}

void HListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    setShortcuts(false);
}

void HListView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    setShortcuts(true);
}

void HListView::keyPressEvent(QKeyEvent *event)
{
    MainMenu *menu = MainMenu::instance();
    if (event->key() == Qt::Key_Right) {
        // The shortcuts go on before the focus moves: if the move ends in another HListView, its
        // focusInEvent must have the last word and switch them off.
        setShortcuts(true);
        if (menu)
            menu->focusMoveRight();
        event->accept();
        return;
    }
    // The row is -1 without a current item, so Up leaves the list then too.
    if (event->key() == Qt::Key_Up && currentIndex().row() <= 0) {
        setShortcuts(true);
        if (menu)
            menu->focusMoveUpFull();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// ---------------------------------------------------------------- HRadioButton

HRadioButton::HRadioButton(QWidget *parent) : HRadioButton(QString(), parent) {}

HRadioButton::HRadioButton(const QString &text, QWidget *parent) : QRadioButton(text, parent)
{
    PaletteHelper::instance()->setTextColor(this, UiPalette::instance()->text);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumHeight(40);
}

void HRadioButton::keyPressEvent(QKeyEvent *event)
{
    // setChecked emits toggled but not clicked, so a handler of clicked does not hear of this key.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && hasFocus() && !isChecked())
        setChecked(true);
    QRadioButton::keyPressEvent(event);
}

void HRadioButton::focusInEvent(QFocusEvent *event)
{
    QRadioButton::focusInEvent(event);
    emit focusSignal();
}

void HRadioButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The inset keeps the button clear of the focus frame drawn along the edge.
    option.rect = rect().adjusted(3, 3, -3, -3);
    style()->drawControl(QStyle::CE_RadioButton, &option, &painter, this);
    if (hasFocus()) {
        const QPen &pen = UiPalette::instance()->focusPen;
        // The frame is moved in by half the pen so that the stroke is not cut off. With a pen of 2
        // and a width of 100 it starts at 1 and is 98 wide, and the stroke covers 0 to 100.
        const qreal pw = qMax<qreal>(1, pen.widthF());
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(pw / 2, pw / 2, width() - pw, height() - pw));
    }
}

// ---------------------------------------------------------------- HScrollBar

HScrollBar::HScrollBar(QWidget *parent) : QScrollBar(parent)
{
    setStyleSheet(UiPalette::instance()->scrollBarStyle);
}

void HScrollBar::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    QScrollBar::mousePressEvent(event);
}

void HScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QScrollBar::mouseReleaseEvent(event);
}

void HScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const int position = qRound(event->localPos().y());
    // The distance counts from the last move passed on, not from the last one seen, so slow drags
    // add up. After 100, a move to 106 is dropped, and 107 passes and becomes the new reference.
    if (qAbs(position - m_lastPosition) <= m_threshold)
        return;
    m_lastPosition = position;
    QScrollBar::mouseMoveEvent(event);
}

} // namespace NavuHart

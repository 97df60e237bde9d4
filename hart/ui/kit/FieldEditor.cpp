/*
 * Shows an editor over a parameter row, and for enumerations a list from which one item is picked.
 * setStartRect() comes first, then setParameter(), which loads the value and, for the list, works
 * out the end rectangle; showAnimated() needs both rectangles. A tap makes the row current and
 * calls apply(), which reads that row's code back through the model and writes it to the
 * parameter. Escape and the list's apply() both end in signalBack(), leaving it to the receiver to
 * close the editor.
 */
#include "hart/ui/kit/FieldEditor.h"

#include "framework/Timing.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/UiStyle.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>

namespace NavuHart {

// ---------------------------------------------------------------- FieldEditor

FieldEditor::FieldEditor(QWidget *parent) : QWidget(parent) {}

void FieldEditor::setStartRect(int x1, int y1, int x2, int y2)
{
    // Both corners belong to the rectangle, so (10, 20) to (109, 49) is 100 wide and 30 high. An
    // animated editor takes this place at once, before its first animation step.
    m_startRect = QRect(QPoint(x1, y1), QPoint(x2, y2));
    if (m_animated)
        setRectValue(m_startRect);
}

// The animation calls this through the rectValue property at each step, so it moves and resizes
// the widget as well as storing the rectangle.
void FieldEditor::setRectValue(const QRect &r)
{
    move(r.topLeft());
    resize(r.size());
    m_rectValue = r;
}

void FieldEditor::setParameter(HParameter *) {}

void FieldEditor::showAnimated()
{
    if (!m_animated)
        return;
    if (!m_animation) {
        m_animation = new QPropertyAnimation(this, "rectValue", this);
        connect(this, &FieldEditor::signalHide, m_animation, &QAbstractAnimation::stop);
    }
    m_animation->setKeyValueAt(0, m_startRect);
    m_animation->setKeyValueAt(1, m_endRect);
    m_animation->setEasingCurve(QEasingCurve::OutQuad);
    m_animation->setDuration(Timing::ms(100));
    m_animation->start(QAbstractAnimation::KeepWhenStopped);
}

void FieldEditor::focusEditor() {}

void FieldEditor::apply() {}

void FieldEditor::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        emit signalBack();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        apply();
        break;
    default:
        break;
    }
    event->accept();
}

void FieldEditor::hideEvent(QHideEvent *event)
{
    emit signalHide();
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------- FieldEditorEnumModel

FieldEditorEnumModel::FieldEditorEnumModel(QObject *parent, const QList<EnumItem> *items)
    : QAbstractListModel(parent), m_items(items), m_rowHeight(UiMetrics::instance()->lineHeight)
{
}

int FieldEditorEnumModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children below a row. A null list counts as empty, which keeps data() and
    // the row searches from using it.
    return parent.isValid() || !m_items ? 0 : m_items->size();
}

int FieldEditorEnumModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant FieldEditorEnumModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const EnumItem &item = m_items->at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.text;
    case Qt::SizeHintRole:
        return QSize(0, m_rowHeight);
    case CodeRole:
        return int(item.code);
    default:
        return QVariant();
    }
}

QVariant FieldEditorEnumModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

void FieldEditorEnumModel::setItems(const QList<EnumItem> *items)
{
    // The reset makes attached views drop their current index and selection, so showList() chooses
    // the row only after this call.
    beginResetModel();
    m_items = items;
    endResetModel();
}

// Returns the first row with this code, or -1; index(-1, 0) is then invalid, and showList() leaves
// the list with no current row.
int FieldEditorEnumModel::rowOfCode(int code) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (m_items->at(row).code == code)
            return row;
    }
    return -1;
}

int FieldEditorEnumModel::rowOfText(const QString &text) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (m_items->at(row).text == text)
            return row;
    }
    return -1;
}

void FieldEditorEnumModel::setCurrentCode(int code)
{
    m_currentCode = code;
    const int row = rowOfCode(code);
    if (row >= 0)
        emit setCurrentIndex(index(row, 0));
}

void FieldEditorEnumModel::onCurrentRowChanged(const QModelIndex &current, const QModelIndex &)
{
    const int row = current.row();
    m_currentCode = row >= 0 && row < rowCount() ? int(m_items->at(row).code) : -1;
}

// ---------------------------------------------------------------- FieldEditorEnum

FieldEditorEnum::FieldEditorEnum(QWidget *parent)
    : FieldEditor(parent), m_rowHeight(UiMetrics::instance()->lineHeight + 7)
{
    m_animated = true;
    UiPalette *palette = UiPalette::instance();
    PaletteHelper::instance()->setBackground(this, palette->editorBackground);
    GlobalTexts *texts = GlobalTexts::instance();
    m_model = new FieldEditorEnumModel(this, texts ? &texts->offOnList : nullptr);
    m_model->setRowHeight(m_rowHeight);
    m_list = new HListView(this);
    m_list->show();
    m_list->verticalScrollBar()->setStyleSheet(palette->scrollAreaBarStyle);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(palette->listStyle);
    m_list->setFocusPolicy(Qt::ClickFocus);
    m_list->setModel(m_model);
    connect(m_list, &QAbstractItemView::clicked, this, &FieldEditorEnum::onItemClicked);
}

void FieldEditorEnum::setParameter(HParameter *parameter)
{
    if (parameter && parameter->type() == HParameter::TypeEnum)
        showList(static_cast<ParameterEnum *>(parameter));
}

void FieldEditorEnum::showList(ParameterEnum *parameter)
{
    const int screenHeight = UiMetrics::instance()->screenSize.height();
    const int f = m_frameWidth;
    const int n = parameter->items() ? parameter->items()->size() : 0;
    m_parameter = parameter;
    const int avail = screenHeight - 50;
    // On a screen 480 high with rows of 30, 4 items give h = 125; from a top of 400 the list would
    // end at 525, past 430, so it moves up to 305. With 12 items h is 365, over 300, so the list
    // is centred with its top at 57.
    const int h = qMin(n * m_rowHeight, avail) + 5;
    int top;
    if (h > 300) {
        top = (screenHeight - h) / 2;
    } else {
        top = m_startRect.top();
        if (m_startRect.top() + h > avail)
            top = avail - h;
    }
    // The frame adds f on each side of the list: with inclusive corners the height is h + 2 * f
    // and the width that of the row plus 2 * f.
    m_endRect =
        QRect(QPoint(m_startRect.left(), top), QPoint(m_startRect.right() + 2 * f, top + h + 2 * f - 1));
    m_list->move(f, f);
    m_list->resize(m_startRect.width(), h);
    m_model->setItems(parameter->items());
    m_list->setFocus(Qt::OtherFocusReason);
    const QModelIndex current = m_model->index(m_model->rowOfCode(parameter->value()), 0);
    m_list->setCurrentIndex(current);
    m_list->scrollTo(current, QAbstractItemView::EnsureVisible);
}

void FieldEditorEnum::onItemClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // apply() reads the selection model's current index, so the tapped row must become current
    // first.
    m_list->setCurrentIndex(index);
    apply();
}

void FieldEditorEnum::apply()
{
    const QModelIndex current =
        m_list->selectionModel() ? m_list->selectionModel()->currentIndex() : QModelIndex();
    // With no current row, or with the parameter gone, nothing is written, yet the edit still
    // ends.
    if (current.isValid() && m_parameter && m_parameter->type() == HParameter::TypeEnum) {
        auto *parameter = static_cast<ParameterEnum *>(m_parameter.get());
        const qint64 code = m_model->data(current, FieldEditorEnumModel::CodeRole).toLongLong();
        // A pick is the user's choice, the item shown picked again too.
        parameter->markEdited();
        // A parameter without a value is written even when its stored code happens to match, so
        // picking that item still sets it.
        if (code != qint64(parameter->value()) || !parameter->hasValue()) {
            parameter->setValue(uchar(code));
            emit signalChanged();
        }
    }
    emit signalBack();
}

void FieldEditorEnum::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    UiPalette *palette = UiPalette::instance();
    painter.fillRect(event->rect(), palette->background);
    painter.setPen(palette->editorBackground);
    painter.setBrush(Qt::NoBrush);
    // A thin pen paints one pixel beyond the rectangle's size, so stopping at width() - 2 puts the
    // right line on the last column, in the margin the list leaves free.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, height() - 2)));
}

} // namespace NavuHart

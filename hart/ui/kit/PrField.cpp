/*
 * Lays out parameter editors as a form row in one of two shapes. A row built from a parameter owns
 * a single m_editor, arranged by build(), while a caption row starts empty and gains editors in
 * m_editors through addParameter(). The CaptionForm flag tells the shapes apart, and the editors
 * of both report through changed(). The integer table at the end is independent of the rows.
 */
#include "hart/ui/kit/PrField.h"

#include "hart/data/HParameter.h"
#include "hart/ui/kit/EditField.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

namespace NavuHart {

PrField::PrField(const QString &caption, QWidget *parent) : QWidget(parent), m_flags(CaptionForm)
{
    auto *grid = new QGridLayout(this);
    clearLayoutSpacing(grid);
    m_label = new QLabel(caption, this);
    grid->addWidget(m_label, 0, 0);
}

PrField::PrField(HParameter *parameter, QWidget *parent, uchar mode) : PrField(parameter, -1, parent, mode) {}

PrField::PrField(HParameter *parameter, int labelWidth, QWidget *parent, uchar mode)
    : QWidget(parent), m_labelWidth(labelWidth)
{
    build(parameter, mode);
}

// Called once, from the constructor. A null parameter gives an empty label, and a mode above 2
// creates the editor without a layout.
void PrField::build(HParameter *parameter, uchar mode)
{
    m_editor = new EditField(parameter, this);
    if (mode == 0 || mode == 1) {
        m_label = new QLabel(parameter ? parameter->name() : QString(), this);
        QBoxLayout *layout =
            mode == 1 ? static_cast<QBoxLayout *>(new QHBoxLayout(this)) : new QVBoxLayout(this);
        if (mode == 1) {
            layout->setContentsMargins(5, 5, 5, 5);
            layout->setSpacing(10);
        } else {
            clearLayoutSpacing(layout);
        }
        layout->addWidget(m_label);
        layout->addWidget(m_editor);
    } else if (mode == 2) {
        auto *layout = new QHBoxLayout(this);
        clearLayoutSpacing(layout);
        layout->addWidget(m_editor);
    }
    connect(m_editor, &EditField::changed, this, &PrField::changed);
}

void PrField::addParameter(HParameter *parameter)
{
    auto *grid = qobject_cast<QGridLayout *>(layout());
    if (!testFlag(CaptionForm) || !grid)
        return;
    auto *editor = new EditField(parameter, this);
    m_editors.append(editor);
    connect(editor, &EditField::changed, this, &PrField::changed);
    // The caption alone fills column 0, so the first editor goes to column 1 and the second to
    // column 2, both in row 1.
    const int column = grid->columnCount();
    grid->addWidget(editor, 1, column);
    if (QLayoutItem *item = grid->itemAtPosition(0, 0); item && item->widget()) {
        QWidget *caption = item->widget();
        // A span is fixed when a widget is added, so the caption is taken out and put back across
        // the new width: two columns after the first editor, three after the second.
        grid->removeWidget(caption);
        grid->addWidget(caption, 0, 0, 1, grid->columnCount());
    }
}

void PrField::refresh()
{
    if (testFlag(CaptionForm)) {
        for (EditField *editor : m_editors)
            editor->refresh();
    } else if (m_editor) {
        m_editor->refresh();
    }
}

void PrField::selectAll()
{
    // A caption row has no m_editor, so nothing is selected there.
    if (m_editor)
        m_editor->selectAll();
}

void PrField::setEditorHeight(int height)
{
    if (!m_editor)
        return;
    m_editor->setFixedHeight(height);
    // With Maximum the size hint is the upper limit, so a layout does not stretch the row beyond
    // it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

void PrField::setLabelSuffix(const QString &suffix)
{
    if (!m_label)
        return;
    QString text = m_label->text();
    // Only a suffix added earlier is cut. "Level, upper" with suffix "5" becomes "Level, upper,
    // 5", and a later "7" replaces just the 5.
    if (testFlag(SuffixAdded)) {
        const int cut = text.lastIndexOf(QLatin1String(", "));
        if (cut >= 0)
            text.truncate(cut);
    }
    setFlag(SuffixAdded, true);
    m_label->setText(text + QLatin1String(", ") + suffix);
}

void PrField::setLabelSuffix(HParameter *parameter)
{
    if (parameter)
        setLabelSuffix(parameter->toString());
}

void PrField::setFlag(uchar mask, bool on)
{
    // The operators promote to int, hence the casts back to uchar.
    m_flags = on ? uchar(m_flags | mask) : uchar(m_flags & ~mask);
}

void PrField::clearLayoutSpacing(QLayout *layout)
{
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
}

void PrField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit signalShow();
}

void PrField::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit signalHide();
}

void ParameterContainer::setValue(int index, int value)
{
    if (index >= 0 && size_t(index) < m_values.size())
        m_values[size_t(index)] = value;
}

int ParameterContainer::value(int index) const
{
    // The offset applies to reading only: with offset 2, value(0) returns what setValue(2, ...)
    // stored. A place outside the table reads as 0, and setValue() ignores one.
    const int at = index + m_offset;
    return at >= 0 && size_t(at) < m_values.size() ? m_values[size_t(at)] : 0;
}

} // namespace NavuHart

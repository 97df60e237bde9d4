/*
 * Opens, tracks and closes the edit of a parameter row on a singleton made at first use. edit()
 * binds an on-screen editor to the row and shows it with the shade, while editInPlace() lays a
 * self-deleting field on the row and leaves the overlay as it is. Both record the row, and
 * finishEdit() gives it the focus back and tells it that the edit is over. The hooks handed to
 * MainMenu let it query and end an edit.
 */
#include "hart/ui/kit/ParameterEditor.h"

#include "hart/ui/MainMenu.h"
#include "hart/ui/kit/FieldEditor.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/PrField.h"
#include "hart/ui/kit/UiStyle.h"

namespace NavuHart {

namespace {
// Set by instance() and cleared by the destructor, so a call after the overlay is destroyed makes
// a new one.
ParameterEditor *g_editor = nullptr;
}

ParameterEditor *ParameterEditor::instance()
{
    if (!g_editor) {
        g_editor = new ParameterEditor(MainMenu::instance());
        MainMenu::EditorHooks hooks;
        hooks.isEditing = &ParameterEditor::isEditing;
        hooks.overlay = [] { return static_cast<QWidget *>(g_editor); };
        hooks.focusEditors = [] {
            if (g_editor)
                g_editor->focusEditors();
        };
        hooks.finishEdit = [] {
            if (g_editor)
                g_editor->finishEdit();
        };
        MainMenu::setEditorHooks(hooks);
    }
    return g_editor;
}

bool ParameterEditor::isEditing()
{
    return g_editor && g_editor->m_editing;
}

ParameterEditor::ParameterEditor(QWidget *parent) : QWidget(parent)
{
    setVisible(false);
    setAttribute(Qt::WA_AlwaysStackOnTop);
    resize(UiMetrics::instance()->screenSize);
    PaletteHelper::instance()->setBackground(this, UiPalette::instance()->editorShade);
}

ParameterEditor::~ParameterEditor()
{
    if (g_editor == this) {
        g_editor = nullptr;
        MainMenu::setEditorHooks({});
    }
}

void ParameterEditor::edit(FieldEditor *editor, ParameterField *row)
{
    // A row whose parameter is gone has nothing to edit; the editor would still be
    // bound to the parameter it edited last.
    if (!editor || !row || !row->parameter())
        return;
    m_field = row;
    m_editing = true;
    addEditor(editor);
    const QRect area = row->editRect();
    QWidget *window = MainMenu::instance();
    const QPoint corner = window ? row->mapTo(window, area.topLeft()) : area.topLeft();
    if (MainMenu *menu = MainMenu::instance())
        menu->setShortcutsEnabled(false);
    // The same editor serves many edits, so the connections are unique: a second edit() before
    // finishEdit() does not double the signals.
    connect(editor, SIGNAL(signalChanged()), this, SLOT(onFieldChanged()), Qt::UniqueConnection);
    connect(editor, SIGNAL(signalBack()), this, SLOT(finishEdit()), Qt::UniqueConnection);
    // The far corner is inclusive, hence the -1: an area 100 wide at x 40 ends at 139.
    editor->setStartRect(corner.x(), corner.y(), corner.x() + area.width() - 1,
                         corner.y() + area.height() - 1);
    editor->setParameter(row->parameter());
    // The shade lies behind the open editor, so a press beside it ends the edit.
    setVisible(true);
    raise();
    editor->setVisible(true);
    editor->raise();
    editor->showAnimated();
}

void ParameterEditor::editInPlace(ParameterField *row)
{
    if (!row || !row->parameter())
        return;
    m_editing = true;
    m_field = row;
    // Mode 2 has no label. The row is the parent, so editRect() is used unmapped, unlike in
    // edit().
    auto *field = new PrField(row->parameter(), row, 2);
    // Queued, so the field has finished emitting before finishEdit() moves the focus away from it.
    connect(field, &PrField::changed, this, &ParameterEditor::finishEdit, Qt::QueuedConnection);
    connect(field, &PrField::signalShow, field, &PrField::selectAll, Qt::QueuedConnection);
    // Hiding the field is what frees it; it is not registered in m_editors.
    connect(field, &PrField::signalHide, field, &QObject::deleteLater, Qt::QueuedConnection);
    connect(field, &PrField::signalFocusOut, field, &QWidget::hide);
    const QRect area = row->editRect();
    field->move(area.topLeft());
    field->resize(area.size());
    field->raise();
    field->show();
}

void ParameterEditor::addEditor(QWidget *editor)
{
    if (!editor)
        return;
    // Entries of destroyed editors have turned null and are dropped here, at the next
    // registration.
    m_editors.removeAll(nullptr);
    for (const QPointer<QWidget> &known : qAsConst(m_editors)) {
        if (known == editor)
            return;
    }
    m_editors.append(editor);
}

void ParameterEditor::focusEditors()
{
    for (const QPointer<QWidget> &w : qAsConst(m_editors)) {
        if (auto *editor = qobject_cast<FieldEditor *>(w.data());
            editor && editor->testAttribute(Qt::WA_WState_Visible))
            editor->focusEditor();
    }
}

void ParameterEditor::finishEdit()
{
    setVisible(false);
    m_editing = false;
    if (m_field)
        m_field->setFocus(Qt::OtherFocusReason);
    if (MainMenu *menu = MainMenu::instance())
        menu->setShortcutsEnabled(true);
    for (const QPointer<QWidget> &w : qAsConst(m_editors)) {
        if (!w)
            continue;
        // The overlay is already hidden, so isVisible() would be false for a child of it.
        // isVisibleTo() still finds such an editor, which would otherwise reappear with the next
        // edit.
        if (w->isVisibleTo(this))
            w->hide();
        disconnect(w, SIGNAL(signalBack()), this, SLOT(finishEdit()));
        disconnect(w, SIGNAL(signalChanged()), this, SLOT(onFieldChanged()));
    }
    // Emitted last, so a receiver finds isEditing() false and the editors disconnected. The row is
    // checked again because the calls above may have led to its deletion.
    if (m_field)
        emit m_field->signalFinishEdit();
}

void ParameterEditor::onFieldChanged()
{
    if (m_field)
        emit m_field->signalChanged();
}

void ParameterEditor::mousePressEvent(QMouseEvent *)
{
    finishEdit();
}

} // namespace NavuHart

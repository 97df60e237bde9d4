#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// The window-wide overlay running one edit of a parameter row at a time, with an
// on-screen field editor or a plain field laid over the row. While an edit is open
// the main window's back action ends it, the focus search walks its children and the
// overlay shades the window behind the editor.
namespace NavuHart {

class FieldEditor;
class ParameterField;

class ParameterEditor : public QWidget {
    Q_OBJECT
public:
    static ParameterEditor *instance();
    // Never creates the overlay.
    static bool isEditing();

    void edit(FieldEditor *editor, ParameterField *row);
    void editInPlace(ParameterField *row);
    void focusEditors();
    // Widgets an edit hides and disconnects when it ends and whose focus it serves.
    // An editor handed to edit() is registered there.
    void addEditor(QWidget *editor);
    int editorCount() const { return m_editors.size(); }
    ParameterField *field() const { return m_field; }

public slots:
    void finishEdit();
    void onFieldChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;

public:
    ~ParameterEditor() override;

private:
    explicit ParameterEditor(QWidget *parent);

    QPointer<ParameterField> m_field;
    QList<QPointer<QWidget>> m_editors;
    bool m_editing = false;
};

} // namespace NavuHart

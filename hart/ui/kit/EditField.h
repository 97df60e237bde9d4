#pragma once

#include "hart/data/HParameter.h"

#include <QWidget>

class QHBoxLayout;

// The editor of one typed parameter: a standard input widget chosen by the
// parameter's kind, loaded from the parameter and written back when an edit ends.
// A parameter deleted while shown is never touched again; the editor is disabled.
namespace NavuHart {

class EditField : public QWidget {
    Q_OBJECT
public:
    explicit EditField(HParameter *parameter, QWidget *parent = nullptr);
    explicit EditField(QWidget *parent = nullptr);

    HParameter *parameter() const { return m_parameter.get(); }
    // Binds the field and builds or reloads its editor; null changes nothing.
    void setParameter(HParameter *parameter);
    void refresh();
    void selectAll();
    void setEditorPalette(const QPalette &palette);
    QWidget *editor() const { return m_editor; }
    // An editor's value was refused as the focus moved to this widget, within the
    // event still being handled: the press that moved it must do nothing.
    static bool refusedTowards(const QWidget *widget);
    // Typed values refused so far: a press whose click comes later compares it then.
    static unsigned refusalCount();

signals:
    void changed();
    void signalApply();
    void signalFocusOut();

public slots:
    void onEdit();
    void onValueChangeStart();
    void onValueChangeFinish();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isMultiLine() const;
    // Shows why a typed value was refused and notes the widget the focus went to.
    void refuse(const QString &message);
    // Out-of-range numbers and texts holding no number are refused with a message;
    // the parameter keeps its value.
    bool refuseOutOfRange();
    // A text sent as HART packed ASCII takes only that set; others are refused with a message.
    bool refuseUnpackable();
    void guardWheel(QWidget *editor);

    ParameterPointer m_parameter;
    QHBoxLayout *m_layout;
    QWidget *m_editor = nullptr;
    int m_editorType = -1;
    bool m_editStarted = false;
    bool m_refreshing = true;
};

} // namespace NavuHart

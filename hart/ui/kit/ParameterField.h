#pragma once

#include "hart/data/HParameter.h"

#include <QRect>
#include <QWidget>

// The touch-style row of one parameter: its name on the left, its value (with an
// optional unit) on the right, and the value's editor over the value area. A row
// whose parameter is deleted shows nothing more of it.
namespace NavuHart {

class EditField;

class ParameterField : public QWidget {
    Q_OBJECT
public:
    ParameterField(HParameter *parameter, QWidget *parent = nullptr);
    explicit ParameterField(QWidget *parent = nullptr);

    void setParameter(HParameter *parameter);
    HParameter *parameter() const { return m_parameter.get(); }
    // The unit text is not copied; it must outlive the row.
    void setUnit(const QString *unit) { m_unit = unit; }
    const QString *unit() const { return m_unit; }
    void setTitleVisible(bool visible) { m_titleVisible = visible; }
    bool titleVisible() const { return m_titleVisible; }
    void setValueAlignment(int alignment) { m_valueAlignment = alignment; }
    void setEditorEnabled(bool enabled) { m_editorEnabled = enabled; }
    EditField *editField() const { return m_editField; }
    const QRect &titleRect() const { return m_titleRect; }
    const QRect &editRect() const { return m_editRect; }
    const QRect &textRect() const { return m_textRect; }

signals:
    void focusSignal();
    void signalChanged();
    void signalFinishEdit();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ParameterPointer m_parameter;
    const QString *m_unit = nullptr;
    bool m_titleVisible = true;
    int m_valueAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_editorEnabled = true;
    EditField *m_editField;
    QString m_shownText;
    QRect m_titleRect;
    QRect m_editRect;
    QRect m_textRect;
};

} // namespace NavuHart

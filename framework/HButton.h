#pragma once

#include <QPushButton>

// The workstation's push button: an 8-bit id that tells the receiving page (or
// HButtonDialog) which button was pressed, and an optional highlight.
class HButton : public QPushButton {
    Q_OBJECT

public:
    HButton(const QString &text, QWidget *parent);
    HButton(const QString &text, uchar id, QWidget *parent);
    // Icon size = the icon set's icon size.
    HButton(const QString &text, uchar id, const QIcon &icon, QWidget *parent);

    uchar id() const { return m_id; }
    void setId(uchar id) { m_id = id; }
    void setIdAndText(uchar id, const QString &text);

    // While set, the button's face shows the attention colour and a bold
    // caption; repaints only on a change.
    void setHighlighted(bool on);
    bool isHighlighted() const { return m_flags & 0x01; }

    // Wide enough for the bold caption of the highlight.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    uchar m_id = 0;
    uchar m_flags = 0;
};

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

    // Lets the caption break into two lines where the row it sits in is short
    // of room: the button may then shrink to the wider of the two lines.
    void setWrapAllowed(bool on);
    bool wrapAllowed() const { return m_flags & 0x02; }
    // The caption broken at the blank that gives the narrowest two lines (the
    // caption itself when it has no blank).
    QString wrappedText() const;

    // Wide enough for the bold caption of the highlight.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The size the style gives the button for a caption (one or two lines).
    QSize sizeFor(const QString &caption) const;
    // The caption shown at the present width.
    QString shownText() const;

    uchar m_id = 0;
    uchar m_flags = 0;
};

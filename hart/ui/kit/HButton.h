#pragma once

#include <QPushButton>

// The kit's push button: an id that tells buttons sharing one slot apart, click
// focus for the arrow-key navigation, and a focus signal for scrolled pages.
namespace NavuHart {

class HButton : public QPushButton {
    Q_OBJECT
public:
    explicit HButton(QWidget *parent = nullptr);
    HButton(const QString &text, QWidget *parent = nullptr);

    uchar id() const { return m_id; }
    void setId(uchar id) { m_id = id; }
    // A delayed button reports its click a short moment after the press, so the
    // press can be seen on a touch screen.
    void setDelayedClick(bool on) { m_delayed = on; }
    bool delayedClick() const { return m_delayed; }

signals:
    void focusSignal();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    uchar m_id = 0;
    bool m_delayed = false;
};

} // namespace NavuHart

#pragma once

#include <QSpinBox>

// The editor of a whole number: every character of a number is taken as typed (a number
// outside the range may still come in with more digits or a sign), and an edit ending
// with anything but a whole number of the range ("1,5", "1e3", "150" of 0..100) keeps the
// value from before the edit and reports the text; nothing is clamped, cut or joined
// into another number. The value changes when the edit ends, never while typing.
namespace NavuHart {

class HIntSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit HIntSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &position) const override;
    // Shows "-" until a value is set or typed (a typed number equal to the hidden value
    // is a change too).
    void setNoValue(bool none);
    bool hasNoValue() const { return m_noValue; }

signals:
    // The edit ended with a text that is no whole number of the range (the typed text).
    void valueRefused(const QString &text);

protected:
    QString textFromValue(int value) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Called as the edit ends, before the spin box reads the text.
    void refuseOutOfRange();
    // Called as the edit ends: a number typed over "-" is a value, even the hidden one.
    void takeTypedOverNoValue();

    bool m_noValue = false;
};

} // namespace NavuHart

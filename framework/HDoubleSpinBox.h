#pragma once

#include <QAbstractSpinBox>
#include <QValidator>

// Double editor without stepping: keystrokes of the characters a number can hold
// pass as typed, and the text is read (either decimal separator) at every change.
// A number outside the range is no value: it may still become one while typing,
// and when the edit ends with it, the value from before the edit comes back and
// valueRefused() reports the text; nothing is ever clamped into another number.
// So is a number with more decimals than the box shows, one with more significant
// digits than a value keeps, and a text that is no number: never cut, joined or rounded.
class HDoubleSpinBox : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit HDoubleSpinBox(QWidget *parent = nullptr);

    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }
    // 1 = exponent notation, anything else = trimmed fixed notation.
    void setFormat(uchar format) { m_format = format; }
    uchar format() const { return m_format; }
    void setRange(double min, double max);
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    double value() const { return m_value; }

    // The text shown for v: empty for NaN (no value), exponent form, or fixed
    // form that always holds a decimal point (5 shows as 5,0 with a decimal comma).
    QString valueText(double v) const;

    // The text holds more decimals than the box shows (fixed notation only).
    bool tooManyDecimals(const QString &text) const;

    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;
    void stepBy(int) override {}

public slots:
    void setText(QString text);
    void setValue(double value);
    void onTextChanged(QString text);
    void onEditFinished();

signals:
    void valueChanged(double value);
    // The edit ended with a number outside the range, with more decimals than shown, or with a text
    // that is no number (the typed text).
    void valueRefused(const QString &text);

protected:
    StepEnabled stepEnabled() const override { return StepNone; }
    void wheelEvent(QWheelEvent *event) override;

private:
    bool inRange(double x) const { return x >= m_min && x <= m_max; }

    double m_value = 0;
    bool m_showing = false;
    // The value before the edit in progress.
    double m_committed = 0;
    double m_min = 0;
    double m_max = 0;
    int m_decimals = 9;
    uchar m_format = 0;
};

#pragma once

#include <QAbstractSpinBox>

// The editor of a floating-point value: Russian number texts with trailing zeros
// trimmed and no group separators, steps of one tenth, "-" for no value (a value that
// is not finite); the first key typed over "-" replaces it. Every character of a number
// is taken as typed; the text is read once, either decimal separator, and a text that is
// no number holds no value (never another number). The wheel changes the value only
// while the box has the focus.
namespace NavuHart {

class HDoubleSpinBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit HDoubleSpinBox(QWidget *parent = nullptr);

    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }
    void setRange(double minimum, double maximum);
    void setMinimum(double minimum);
    void setMaximum(double maximum);
    // 1: exponent form; anything else: fixed-point form.
    void setFormat(uchar format) { m_format = format; }
    uchar format() const { return m_format; }
    double value() const { return m_value; }
    // A note shown after the value that setValue writes (" (вне пределов)"); the first
    // key the user types replaces the value and its note.
    void setNote(const QString &note) { m_note = note; }
    // The text the user typed, without the note of a value shown with one.
    QString typedText() const;
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }

    QString textFromValue(double value) const;
    double valueFromText(const QString &text) const;

    // The keystroke filter of the row editors: the characters of a number and blanks pass
    // as typed (a blank dropped would join "1 500" into another number); acceptable when
    // the text reads as one number.
    static QValidator::State typedKeystroke(const QString &text);

    QValidator::State validate(QString &input, int &position) const override;
    void fixup(QString &input) const override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

signals:
    void valueChanged(double value);

public slots:
    void setValue(double value);
    void onTextChanged(const QString &text);

private:
    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 0;
    int m_decimals = 10;
    uchar m_format = 0;
    // "-" shown by setValue for no value, not yet typed over.
    bool m_noValueShown = false;
    bool m_settingValue = false;
    QString m_note;
    // The text without the note setValue added.
    QString withoutNote(const QString &text) const;
    void fitShownText();
};

} // namespace NavuHart

#pragma once

#include <QAbstractSpinBox>
#include <QValidator>

// Integer editor without stepping: keystrokes of the characters a number can
// hold pass as typed, and the text is read at every change; a number outside
// the range is treated as HDoubleSpinBox treats it (no value while typing,
// refused at the end), and so is a text that is no whole number (a separator,
// an exponent), which stays as typed until then.
class HIntSpinBox : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit HIntSpinBox(QWidget *parent = nullptr);

    void setMinimum(int min);
    void setMaximum(int max);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    int value() const { return m_value; }

    QSize minimumSizeHint() const override { return QSize(80, 0); }
    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;
    void stepBy(int) override {}
    // A whole number as typed: no separator ('.' or ',', "4.0" and "1,500" included), no exponent,
    // nothing that is no number.
    static bool isWholeForm(const QString &text);

public slots:
    void setText(QString text);
    void setValue(int value);
    void onTextChanged(QString text);
    void onEditFinished();

signals:
    void valueChanged(int value);
    // The edit ended with a number outside the range or a text that is no whole number (the typed text).
    void valueRefused(const QString &text);

protected:
    StepEnabled stepEnabled() const override { return StepNone; }
    void wheelEvent(QWheelEvent *event) override;

private:
    int m_value = 0;
    bool m_showing = false;
    // The value before the edit in progress.
    int m_committed = 0;
    int m_min = 0;
    int m_max = 0;
};

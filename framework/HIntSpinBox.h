#pragma once

#include <QAbstractSpinBox>
#include <QValidator>

class QIntValidator;

// Integer editor without stepping: the typed text is converted in the
// workstation's locale at every change; a number outside the range is treated
// as HDoubleSpinBox treats it (no value while typing, refused at the end), and
// so is a number with a decimal separator, which stays as typed.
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
    // A number with a decimal separator ('.' or ','): no whole number, whatever the locale and
    // whatever its digits ("4.0", "1,500").
    static bool isFraction(const QString &text);

public slots:
    void setText(QString text);
    void setValue(int value);
    void onTextChanged(QString text);
    void onEditFinished();

signals:
    void valueChanged(int value);
    // The edit ended with a number outside the range or with a fraction (the typed text).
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
    QIntValidator *m_validator;
};

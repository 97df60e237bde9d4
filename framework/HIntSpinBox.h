#pragma once

#include <QAbstractSpinBox>
#include <QValidator>

class QIntValidator;

// Integer editor without stepping: the typed text is converted in the
// workstation's locale and clamped to the range at every change.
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

public slots:
    void setText(QString text);
    void setValue(int value);
    void onTextChanged(QString text);
    void onEditFinished();

signals:
    void valueChanged(int value);

protected:
    StepEnabled stepEnabled() const override { return StepNone; }
    void wheelEvent(QWheelEvent *event) override;

private:
    int m_value = 0;
    int m_min = 0;
    int m_max = 0;
    QIntValidator *m_validator;
};

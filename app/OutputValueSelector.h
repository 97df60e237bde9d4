#pragma once

#include <QWidget>

class EmulValueSwitch;
class OutputValueSelectorInput;
class OutputValueSelectorPrivate;
class OutputValueSelectorStepSettings;

// The reproduction page's value picker: a title bar, the value in a large
// font with its unit, a "+" and a "-" button under every digit, and the mode
// buttons "Настройка", "Далее", "Авто" (or one counter button "Пуск"/"Стоп"
// while the main channel reproduces pulses). Clicking the value opens an
// in-place editor. The widget never talks to the calibrator: it emits
// valueChanged() and the page sends value().
class OutputValueSelector : public QWidget {
    Q_OBJECT

public:
    explicit OutputValueSelector(QWidget *parent = nullptr);
    ~OutputValueSelector() override;

    void setTitle(const QString &text);
    void setUnits(const QString &text);
    void setRange(double min, double max, uchar decimals);
    // Sets the value without emitting valueChanged().
    void setValue(double v);
    double value() const;
    void setCounterMode(bool on);
    // The widget is enabled exactly when active and not locked.
    void setActive(bool on);
    void setLocked(bool on);
    // Title bar height (the page passes its channel table's header height).
    void setHeaderHeight(int h);
    void setStepSettingsVisible(bool on);
    // The width that keeps the mode buttons beside the digits of every value of the range.
    int neededWidth() const;

    EmulValueSwitch *valueSwitch() const;
    OutputValueSelectorPrivate *privateObject() const { return d; }
    OutputValueSelectorInput *editor() const { return m_input; }
    OutputValueSelectorStepSettings *stepSettings() const { return m_stepSettings; }

public slots:
    void onOpenEdit();
    void onStepSettingsClose();
    // A value from outside (the value switch), applied like a user change.
    void onExtValueApply(double value);

signals:
    void valueChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class OutputValueSelectorPrivate;
    void updateEnabled();

    OutputValueSelectorPrivate *d;
    QWidget *m_editorContainer;
    OutputValueSelectorInput *m_input;
    OutputValueSelectorStepSettings *m_stepSettings;
};

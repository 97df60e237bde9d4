#pragma once

#include <QDockWidget>
#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTextOption>
#include <QTimer>

class EmulValueSwitch;
class HDoubleValidator;
class HParameter;
class OutputValueSelector;
class PrField;
class QGridLayout;
class QPainter;

// The "+" and "-" buttons under one digit of the value; a press changes the
// value by 10^exponent.
struct DigitButtonPair {
    QRect plusRect;
    int plusExponent = 0;
    bool plusHover = false;
    bool plusPressed = false;
    QRect minusRect;
    int minusExponent = 0;
    bool minusHover = false;
    bool minusPressed = false;
};

// State, layout, painting and input handling of OutputValueSelector.
class OutputValueSelectorPrivate : public QObject {
    Q_OBJECT

public:
    enum ModeButtonId { ButtonSettings = 0, ButtonNext = 1, ButtonAuto = 2, ButtonCounter = 3 };
    struct ModeButton {
        QRect rect;
        int id = 0;
        bool pressed = false;
    };

    explicit OutputValueSelectorPrivate(OutputValueSelector *owner);

    void setRange(double min, double max, uchar decimals);
    // Clamps, rounds and shows v; applyValue also emits valueChanged() on a change.
    void setValue(double v);
    void applyValue(double v);
    // Applies the editor's text, emitting valueChanged() even for the value
    // shown; false (nothing changed) when it is refused.
    bool applyText(const QString &text);
    void updateFixedHeight();
    void layout();
    void paint(QPainter &painter);
    void mousePress(const QPoint &pos);
    void mouseRelease();
    void mouseMove(const QPoint &pos);
    // Switches automatic stepping off when it runs.
    void stopAutoSwitch();
    // The width that shows the mode buttons beside the digits of any value of the range.
    int widthForRange() const;

    QString sizeTemplate() const;
    QList<DigitButtonPair> digitButtonList() const;
    ModeButton modeButton(int id) const;

    HDoubleValidator *validator;
    int maxHeight = 100;
    bool active = false;
    bool locked = false;
    int width = 0;
    int height = 0;
    QRect titleRect;
    QRect frameRect;
    QRect valueRect;
    QRect buttonsRect;
    QFont font;
    OutputValueSelector *owner;
    QTimer reclickTimer;
    QTimer displayTimer;
    EmulValueSwitch *valueSwitch = nullptr;
    int mode = 0;
    bool fontFitted = false;
    bool sized = false;
    bool settingsShown = false;
    mutable QMutex buttonsMutex;
    QList<DigitButtonPair> digitButtons;
    ModeButton modeButtons[4];
    QTextOption textOption;
    int repeatExponent = 0;
    int repeatSign = 0;
    int digitWidth = 0;
    int buttonWidth[3] = {0, 0, 0};
    int twoLineHeight = 0;
    quint8 integerDigits = 0;
    quint8 decimals = 0;
    double value = 0;
    // The value setValue() was given, before its rounding to the decimals shown.
    double given = 0;
    double minimum = 0;
    double maximum = 0;
    QString valueText;
    // What the calibrator holds when the value read has more decimals than are shown; empty else.
    QString heldText;
    QString units;
    QString title;
    QString decimalPoint;
    QString plusText;
    QString minusText;
    QString settingsText;
    QString nextText;
    QString autoText;

    // The value as the user reads it: with what the calibrator holds while that differs.
    QString shownText() const;

public slots:
    void onFrqUpdateActiveState(bool state);
    void onReclickTimeout();
    void onEvsAutoStateChanged();
    void onUpdateDisplay();

signals:
    void signalOpenEdit();

private:
    // Stores v clamped and rounded; true when it differs from the value before as given.
    bool storeValue(double v);
    void fitFont();
    void layoutDigitButtons();
    void layoutModeButtons();
    void runModeAction(int id);
};

// The in-place editor of the value.
class OutputValueSelectorInput : public QLineEdit {
    Q_OBJECT

public:
    OutputValueSelectorInput(OutputValueSelectorPrivate *d, QWidget *parent);

    void open();
    // Closes; with apply a text the user edited is taken first (a text that is
    // no number is refused).
    void close(bool apply);
    bool isOpen() const { return m_open; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    OutputValueSelectorPrivate *m_d;
    bool m_open = false;
    QString m_openedText;
};

// The floating window with the value switch's settings.
class OutputValueSelectorStepSettings : public QDockWidget {
    Q_OBJECT

public:
    OutputValueSelectorStepSettings(EmulValueSwitch *valueSwitch, QWidget *parent);

    void updateVisibility();
    PrField *modeField() const { return m_mode; }
    PrField *timeField() const { return m_time; }
    PrField *countField() const { return m_count; }
    PrField *minField() const { return m_min; }
    PrField *maxField() const { return m_max; }
    const QList<PrField *> &valueFields() const { return m_values; }

public slots:
    void onChanged();

signals:
    void signalClose();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    PrField *addRow(HParameter *p);

    EmulValueSwitch *m_switch;
    QWidget *m_container;
    QGridLayout *m_grid;
    PrField *m_mode = nullptr;
    PrField *m_time = nullptr;
    PrField *m_count = nullptr;
    PrField *m_min = nullptr;
    PrField *m_max = nullptr;
    QList<PrField *> m_values;
};

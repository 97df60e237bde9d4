#pragma once

#include "hart/ui/kit/FieldEditor.h"

#include <QFont>

class QFrame;
class QGridLayout;
class QLabel;

// Keypad editors: a line edit laid exactly over the row's value area and a keypad
// beside it, covering the whole screen while open.
namespace NavuHart {

class HButton;
class HLineEdit;

// Real and integer parameters: sign and exponent keys, text clean-up while typing
// and a check against the parameter's limits.
class FieldEditorNumber : public FieldEditor {
    Q_OBJECT
public:
    explicit FieldEditorNumber(QWidget *parent = nullptr);

    void setParameter(HParameter *parameter) override;
    void apply() override;
    // Checks the text; a real number's commas become points in place.
    bool validate(QString &text, QString *message) const;
    // 0 real numbers, 1 integers with a negative minimum, 2 integers from 0 up.
    void arrangeKeys(int mode);

    HLineEdit *lineEdit() const { return m_lineEdit; }
    QFrame *keyboard() const { return m_keyboard; }
    QLabel *rangeLabel() const { return m_rangeLabel; }
    // The key with that caption, or null.
    HButton *key(const QString &caption) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void onTextEdited();
    void onKeyboardAddSymbol();
    void onKeyboardBackspace();
    void onKeyboardMinus();
    void onKeyboardEnter();

private:
    enum KeyKind { KeyInsert, KeyBackspace, KeyInsertLarge, KeyMinus, KeyEnter };
    void buildKeyboard();
    HButton *addKey(const QString &caption, int kind, int row, int column);
    void placeKey(QWidget *key, int row, int column, int columnSpan, bool visible);

    ParameterPointer m_parameter;
    HLineEdit *m_lineEdit;
    QFrame *m_keyboard = nullptr;
    QGridLayout *m_grid = nullptr;
    HButton *m_keyZero = nullptr;
    HButton *m_keyComma = nullptr;
    HButton *m_keyBackspace = nullptr;
    HButton *m_keyEnter = nullptr;
    HButton *m_keyMinus = nullptr;
    HButton *m_keyExponent = nullptr;
    QLabel *m_rangeLabel = nullptr;
    QFont m_smallFont;
    QFont m_largeFont;
};

// IPv4 addresses typed on a digit keypad.
class FieldEditorHostAddress : public FieldEditor {
    Q_OBJECT
public:
    explicit FieldEditorHostAddress(QWidget *parent = nullptr);

    void setParameter(HParameter *parameter) override;
    void apply() override;
    bool validate(const QString &text, QString *message) const;

    HLineEdit *lineEdit() const { return m_lineEdit; }
    QFrame *keyboard() const { return m_keyboard; }
    HButton *key(const QString &caption) const;

private slots:
    void onTextEdited();
    void onKeyboardAddSymbol();
    void onKeyboardBackspace();
    void onKeyboardEnter();

private:
    void buildKeyboard();

    ParameterPointer m_parameter;
    HLineEdit *m_lineEdit;
    QFrame *m_keyboard = nullptr;
};

// The keypad frame both editors share: white face, frame line in the editor colour.
QFrame *makeKeypadFrame(QWidget *parent, QGridLayout **grid);

} // namespace NavuHart

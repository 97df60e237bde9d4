#pragma once

#include <QDoubleValidator>

// The keystroke filter of a line edit that takes a number: the characters a
// number can hold pass as typed (either decimal separator, signs, an exponent),
// never changed or dropped; the text is read or refused whole when the edit
// ends (TypedNumber). Its range is the editor's to check then.
class HDoubleValidator : public QDoubleValidator {
    Q_OBJECT

public:
    explicit HDoubleValidator(QObject *parent = nullptr);

    State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;
};

#include "framework/HDoubleValidator.h"

#include "framework/TypedNumber.h"

HDoubleValidator::HDoubleValidator(QObject *parent) : QDoubleValidator(parent) {}

QValidator::State HDoubleValidator::validate(QString &text, int &) const
{
    return TypedNumber::keystroke(text);
}

void HDoubleValidator::fixup(QString &) const
{
    // The text stays as typed: a line edit's fixup at Return or at the loss of the
    // focus must not make another number of it.
}

#include "framework/HDoubleValidator.h"

#include "framework/WidgetLocale.h"

HDoubleValidator::HDoubleValidator(QObject *parent) : QDoubleValidator(parent)
{
    // Group separators are refused, so that the other decimal separator goes
    // through fixup instead of passing as a group separator.
    QLocale locale = widgetLocale();
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    setLocale(locale);
}

QValidator::State HDoubleValidator::validate(QString &text, int &pos) const
{
    // Validated in the workstation's locale of the moment, the one fixup and
    // the reading of the text use, whatever it was when the validator was made.
    QDoubleValidator current(bottom(), top(), decimals());
    current.setNotation(notation());
    QLocale locale = widgetLocale();
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    current.setLocale(locale);
    const State state = current.validate(text, pos);
    if (state != Invalid)
        return state;
    fixup(text);
    return current.validate(text, pos);
}

void HDoubleValidator::fixup(QString &text) const
{
    const QChar point = widgetLocale().decimalPoint();
    if (point == QLatin1Char(',') && text.contains(QLatin1Char('.')))
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    else if (point == QLatin1Char('.') && text.contains(QLatin1Char(',')))
        text.replace(QLatin1Char(','), QLatin1Char('.'));
}

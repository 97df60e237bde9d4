/*
 * Turns typed text into a number together with facts about how it was written. read() first
 * rewrites the text with ASCII digits, a point and a small e, then checks its form, converts it
 * and counts digits from the captured parts. keystroke() checks characters only and leaves the
 * form to read().
 */
#include "framework/TypedNumber.h"

#include <QRegularExpression>

TypedNumber TypedNumber::read(const QString &text)
{
    TypedNumber r;
    QString plain;
    const QString t = text.trimmed();
    plain.reserve(t.size());
    for (const QChar c : t) {
        if (c.isDigit())
            plain.append(QChar('0' + c.digitValue()));
        else if (c == QLatin1Char('.') || c == QLatin1Char(','))
            plain.append(QLatin1Char('.'));
        else if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            plain.append(QLatin1Char('e'));
        else if (c == QLatin1Char('+') || c == QLatin1Char('-'))
            plain.append(c);
        else
            return r;
    }
    // Groups 1 and 2 hold the whole part and fraction, group 3 the fraction of a number that
    // starts with the separator, group 4 the signed exponent.
    static const QRegularExpression form(
        QStringLiteral("^[+-]?(?:([0-9]+)(?:\\.([0-9]*))?|\\.([0-9]+))(?:e([+-]?[0-9]+))?$"));
    const QRegularExpressionMatch m = form.match(plain);
    if (!m.hasMatch())
        return r;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    // The form also admits exponents too large for a double; such text stays no number.
    if (!ok || !std::isfinite(v))
        return r;
    r.number = true;
    r.value = v;
    r.separator = plain.contains(QLatin1Char('.'));
    r.exponent = m.capturedLength(4) > 0;
    QString fraction = m.capturedLength(2) > 0 ? m.captured(2) : m.captured(3);
    QString digits = m.captured(1) + fraction;
    // "0.0120" gives the digits 00120, stripped to 12: two significant digits.
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    r.significant = digits.size();
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    const int shift = r.exponent ? m.captured(4).toInt() : 0;
    // "1.50e-2" keeps the fraction 5, and the shift of -2 gives 1 + 2 = 3 decimals, as 0.015
    // needs. A large positive exponent stops at 0.
    r.decimals = qMax(0, fraction.size() - shift);
    return r;
}

QValidator::State TypedNumber::keystroke(const QString &text)
{
    for (const QChar c : text) {
        const bool part = c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(',') ||
                          c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('e') ||
                          c == QLatin1Char('E');
        if (!part)
            return QValidator::Invalid;
    }
    // Unfinished text such as "-", "1e" or an empty field is Intermediate, so typing can go on.
    return read(text).number ? QValidator::Acceptable : QValidator::Intermediate;
}

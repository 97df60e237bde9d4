#pragma once

#include <QString>
#include <QValidator>

#include <cmath>

// The one reading of a number typed in any editor, whatever the locale: '.' and ',' are both the
// decimal separator (one of them at most), so no text is read as a group separator and one text is
// one number in every field. Digits of any script count; spaces inside, a second separator or any
// other character make the text no number.
struct TypedNumber {
    bool number = false; // a finite number
    double value = std::nan("");
    bool separator = false; // a '.' or ',' was typed
    bool exponent = false;
    // Decimals the value needs as typed: trailing zeros after the separator do not count.
    int decimals = 0;
    // Significant digits as typed (leading and trailing zeros do not count).
    int significant = 0;
    // The most significant digits a number keeps: one typed with more would be stored as another.
    static constexpr int MaxSignificant = 15;

    static TypedNumber read(const QString &text);
    // The verdict of a number editor's keystroke filter: a text of the characters a number can
    // hold (digits, signs, either separator, an exponent) passes as typed, never changed; whether
    // it is one number is told when the edit ends, by read(). Acceptable when it reads as a number.
    static QValidator::State keystroke(const QString &text);
    // A number with a '.' or ',' is no whole number, even "4.0"; an exponent is none either.
    bool whole() const { return number && !separator && !exponent; }
    // A number that is kept as typed: no more significant digits than a stored value holds.
    bool kept() const { return number && significant <= MaxSignificant; }
};

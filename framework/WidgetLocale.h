#pragma once

#include "framework/GlobalTexts.h"

#include <QLocale>
#include <QValidator>

#include <functional>

// The locale in which the widgets show and read numbers: the one kept by the
// texts dictionary, or the default locale before the dictionary exists.
inline QLocale widgetLocale()
{
    GlobalTexts *texts = GlobalTexts::instance();
    return texts && texts->locale() ? *texts->locale() : QLocale();
}

// Validation of typed numbers: text the validator refuses as it stands is
// accepted as intermediate when the box's own clean-up makes it acceptable, or
// intermediate without dropping a character ("0." on its way to "0,75" in a
// field whose minimum is 0,5; a typed letter is still refused).
inline QValidator::State validateWithFixup(const QValidator *validator,
                                           const std::function<void(QString &)> &fixup, QString &text,
                                           int &pos)
{
    const QValidator::State state = validator->validate(text, pos);
    if (state != QValidator::Invalid)
        return state;
    QString copy = text;
    fixup(copy);
    int copyPos = pos;
    const QValidator::State copyState = validator->validate(copy, copyPos);
    if (copyState == QValidator::Acceptable ||
        (copyState == QValidator::Intermediate && copy.size() == text.size())) {
        text = copy;
        pos = qMin(pos, text.size());
        return QValidator::Intermediate;
    }
    return QValidator::Invalid;
}

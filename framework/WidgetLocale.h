#pragma once

#include "framework/GlobalTexts.h"

#include <QLocale>

// The locale in which the widgets show and read numbers: the one kept by the
// texts dictionary, or the default locale before the dictionary exists.
inline QLocale widgetLocale()
{
    GlobalTexts *texts = GlobalTexts::instance();
    return texts && texts->locale() ? *texts->locale() : QLocale();
}

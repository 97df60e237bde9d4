/*
 * Loads Qt's Russian catalogue and installs it in the application, which owns the translator and
 * so keeps it alive.
 */
#include "hart/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace NavuHart {

bool installQtTranslations(QCoreApplication *app)
{
    auto *translator = new QTranslator(app);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qt"),
                         QStringLiteral("_"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        return true;
    // A failed load or install leaves no translator behind.
    delete translator;
    return false;
}

} // namespace NavuHart

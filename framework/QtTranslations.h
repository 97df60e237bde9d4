#pragma once

class QCoreApplication;

namespace QtTranslations {

// Installs Qt's own Russian texts (standard dialogs, buttons, context menus)
// from Qt's translations folder, so that they speak as the rest of the
// program. False when the catalogue is not installed.
bool install(QCoreApplication *app);

} // namespace QtTranslations

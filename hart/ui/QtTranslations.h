#pragma once

class QCoreApplication;

namespace NavuHart {

// Installs Qt's own Russian texts (standard dialogs and buttons) from Qt's
// translations folder. False when the catalogue is not installed.
bool installQtTranslations(QCoreApplication *app);

} // namespace NavuHart

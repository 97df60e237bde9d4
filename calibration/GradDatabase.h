#pragma once

#include <QString>

// The records file "grad.db" in the user folder, on the application's default
// connection: the calibration records and the graduation records share it. Opened
// once, in the GUI thread, by whichever records model comes first.
namespace GradDatabase {

// Opens the file on the default connection (creating the user folder when needed);
// later calls only return whether it is open. A failure is shown to the user with
// "Ошибка создания базы данных! " and the driver's text.
bool open();
bool isOpen();
// Where the file is (the user folder followed by "grad.db").
QString filePath();

} // namespace GradDatabase

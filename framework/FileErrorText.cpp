/*
 * Turns error codes from Qt files, lock files, JSON parsing, errno, SQLite and workbooks into
 * short Russian reasons. The functions keep no state: an empty string stands for no failure, and a
 * code with no phrase of its own gets a general one, with the number for errno and SQLite. File
 * errors are matched by Qt's text first and by code second. Workbook failures of the File kind are
 * passed on to the file or errno mapping.
 */
#include "framework/FileErrorText.h"

#include <QCoreApplication>

#include <cerrno>

namespace FileErrorText {

namespace {

// Looks the phrase up in the same context that QT_TRANSLATE_NOOP names in the table below. If the
// two differed, the table's phrases would not be found and would come back untranslated.
QString tr(const char *text)
{
    return QCoreApplication::translate("FileErrorText", text);
}

} // namespace

QString of(const QFileDevice &file)
{
    return of(file.error(), file.errorString());
}

// The text is tried before the code, so OpenError with "Permission denied" gives "доступ запрещён"
// instead of the vaguer "файл не открывается". A known phrase wins even over NoError, so the
// result is empty only when the text holds no such phrase either.
QString of(QFileDevice::FileError code, const QString &qtText)
{
    // The system reasons Qt itself words, and the system's own most frequent ones.
    static const struct {
        const char *qt;
        // Only marked for extraction here. The translation happens at the return, since the static
        // table is built once and would otherwise freeze the language of the first call.
        const char *text;
    } kSystem[] = {
        {"Permission denied", QT_TRANSLATE_NOOP("FileErrorText", "доступ запрещён")},
        {"No such file or directory", QT_TRANSLATE_NOOP("FileErrorText", "файл или папка не найдены")},
        {"No space left on device", QT_TRANSLATE_NOOP("FileErrorText", "на диске нет места")},
        {"Too many open files", QT_TRANSLATE_NOOP("FileErrorText", "открыто слишком много файлов")},
        {"Destination file exists", QT_TRANSLATE_NOOP("FileErrorText", "файл с новым именем уже есть")},
        {"Read-only file system", QT_TRANSLATE_NOOP("FileErrorText", "диск только для чтения")},
        {"Is a directory", QT_TRANSLATE_NOOP("FileErrorText", "на месте файла папка")},
        {"Not a directory", QT_TRANSLATE_NOOP("FileErrorText", "часть пути не является папкой")},
        {"Input/output error", QT_TRANSLATE_NOOP("FileErrorText", "ошибка ввода-вывода")},
        {"Disk quota exceeded", QT_TRANSLATE_NOOP("FileErrorText", "превышена дисковая квота")},
        {"File too large", QT_TRANSLATE_NOOP("FileErrorText", "файл слишком велик")}};
    // A phrase may stand anywhere in the text and in any letter case. Empty text, or text in
    // another language, matches nothing and leaves the choice to the code. No phrase contains
    // another, so row order matters only for a text that holds two of them.
    for (const auto &s : kSystem)
        if (qtText.contains(QLatin1String(s.qt), Qt::CaseInsensitive))
            return tr(s.text);
    switch (code) {
    case QFileDevice::NoError:
        return QString();
    case QFileDevice::ReadError:
        return tr("ошибка чтения");
    case QFileDevice::WriteError:
        return tr("ошибка записи");
    case QFileDevice::FatalError:
        return tr("неустранимая ошибка");
    case QFileDevice::ResourceError:
        return tr("не хватает места или ресурсов системы");
    case QFileDevice::OpenError:
        return tr("файл не открывается");
    case QFileDevice::AbortError:
        return tr("действие прервано");
    case QFileDevice::TimeOutError:
        return tr("время ожидания истекло");
    case QFileDevice::RemoveError:
        return tr("файл не удаляется");
    case QFileDevice::RenameError:
        return tr("файл не переименовывается");
    case QFileDevice::PositionError:
        return tr("ошибка позиционирования в файле");
    case QFileDevice::ResizeError:
        return tr("размер файла не изменяется");
    case QFileDevice::PermissionsError:
        return tr("права доступа к файлу не изменяются");
    case QFileDevice::CopyError:
        return tr("файл не копируется");
    case QFileDevice::UnspecifiedError:
        break;
    }
    // Reached for UnspecifiedError and for values with no case. The switch has no default, so a
    // compiler with enum warnings can point out an enumerator that lacks one.
    return tr("причина неизвестна");
}

QString of(QLockFile::LockError code)
{
    switch (code) {
    case QLockFile::NoError:
        return QString();
    case QLockFile::LockFailedError:
        return tr("файл занят другой программой");
    case QLockFile::PermissionError:
        return tr("нет прав на создание файла в папке");
    case QLockFile::UnknownError:
        break;
    }
    return tr("причина неизвестна");
}

// Takes the number and does not read errno itself, so the caller must save errno before another
// call changes it. Shared reasons repeat the phrases of kSystem: ENOSPC here and "No space left on
// device" there both give "на диске нет места". Change both together.
QString ofSystem(int code)
{
    switch (code) {
    case 0:
        return QString();
    case EACCES:
    case EPERM:
        return tr("доступ запрещён");
    case ENOENT:
        return tr("файл или папка не найдены");
    case ENOSPC:
        return tr("на диске нет места");
    case EDQUOT:
        return tr("превышена дисковая квота");
    case EROFS:
        return tr("диск только для чтения");
    case EISDIR:
        return tr("на месте файла папка");
    case ENOTDIR:
        return tr("часть пути не является папкой");
    case EIO:
        return tr("ошибка ввода-вывода");
    case EFBIG:
        return tr("файл слишком велик");
    case EMFILE:
    case ENFILE:
        return tr("открыто слишком много файлов");
    case ENAMETOOLONG:
        return tr("слишком длинное имя файла");
    case EEXIST:
        return tr("файл с новым именем уже есть");
    case EBUSY:
        return tr("файл занят системой");
    case EXDEV:
        return tr("файл не переносится на другой диск");
    case ENOMEM:
        return tr("не хватает памяти");
    default:
        // Keeps the number so that a rare code can still be looked up: 110 gives "ошибка системы
        // (код 110)".
        return tr("ошибка системы (код %1)").arg(code);
    }
}

QString of(QJsonParseError::ParseError code)
{
    switch (code) {
    case QJsonParseError::NoError:
        return QString();
    case QJsonParseError::UnterminatedObject:
        return tr("объект не закрыт");
    case QJsonParseError::MissingNameSeparator:
        return tr("нет двоеточия после имени");
    case QJsonParseError::UnterminatedArray:
        return tr("список не закрыт");
    case QJsonParseError::MissingValueSeparator:
        return tr("нет запятой между значениями");
    case QJsonParseError::IllegalValue:
        return tr("недопустимое значение");
    case QJsonParseError::TerminationByNumber:
        return tr("текст оборван на числе");
    case QJsonParseError::IllegalNumber:
        return tr("недопустимое число");
    case QJsonParseError::IllegalEscapeSequence:
        return tr("недопустимая управляющая последовательность");
    case QJsonParseError::IllegalUTF8String:
        return tr("текст не в кодировке UTF-8");
    case QJsonParseError::UnterminatedString:
        return tr("строка не закрыта");
    case QJsonParseError::MissingObject:
        return tr("нет объекта JSON");
    case QJsonParseError::DeepNesting:
        return tr("слишком глубокая вложенность");
    case QJsonParseError::DocumentTooLarge:
        return tr("файл слишком велик");
    case QJsonParseError::GarbageAtEnd:
        return tr("лишний текст после конца данных");
    }
    return tr("причина неизвестна");
}

QString of(const QXlsx::Failure &failure)
{
    switch (failure.kind) {
    case QXlsx::Failure::None:
        return QString();
    case QXlsx::Failure::File:
        // Qt's error wins when there is one, with its text to make it precise; otherwise the errno
        // value decides. A File failure therefore needs at least one of the two codes set to get a
        // reason.
        return failure.fileError != QFileDevice::NoError ? of(failure.fileError, failure.qtText)
                                                         : ofSystem(failure.systemCode);
    case QXlsx::Failure::NotAFile:
        return tr("на месте файла папка или устройство");
    case QXlsx::Failure::TooLarge:
        return tr("книга больше, чем программа может обработать");
    case QXlsx::Failure::NotZip:
        return tr("файл оборван или не является книгой Excel (xlsx)");
    case QXlsx::Failure::DamagedZip:
        return tr("архив книги повреждён");
    case QXlsx::Failure::Unsupported:
        return tr("архив книги зашифрован или разбит на части");
    case QXlsx::Failure::NotWorkbook:
        return tr("в архиве нет книги Excel");
    case QXlsx::Failure::DamagedContent:
        return tr("содержимое книги повреждено");
    case QXlsx::Failure::OutOfMemory:
        return tr("не хватает памяти");
    }
    return tr("причина неизвестна");
}

// Expects the primary code. An extended code must be cut to its low 8 bits first:
// SQLITE_IOERR_READ is 266, and 266 & 255 = 10 finds the I/O phrase, while 266 itself falls to the
// default.
QString ofSqlite(int code)
{
    // SQLite's primary result codes (sqlite3.h).
    switch (code) {
    case 0:
        return QString();
    case 3:  // SQLITE_PERM
    case 23: // SQLITE_AUTH
        return tr("доступ запрещён");
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return tr("файл занят другой программой");
    case 7: // SQLITE_NOMEM
        return tr("не хватает памяти");
    case 8: // SQLITE_READONLY
        return tr("файл доступен только для чтения");
    case 10: // SQLITE_IOERR
        return tr("ошибка ввода-вывода");
    case 11: // SQLITE_CORRUPT
        return tr("файл повреждён");
    case 13: // SQLITE_FULL
        return tr("на диске нет места");
    case 14: // SQLITE_CANTOPEN
        return tr("файл не открывается");
    case 26: // SQLITE_NOTADB
        return tr("файл не является базой данных SQLite");
    // Takes in codes such as 19 (SQLITE_CONSTRAINT). SQLITE_ROW (100) and SQLITE_DONE (101) would
    // land here too, though they report no failure.
    default:
        return tr("ошибка SQLite (код %1)").arg(code);
    }
}

} // namespace FileErrorText

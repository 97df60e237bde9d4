#include "framework/FileErrorText.h"

#include <QCoreApplication>

namespace FileErrorText {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("FileErrorText", text);
}

} // namespace

QString of(const QFileDevice &file)
{
    return of(file.error(), file.errorString());
}

QString of(QFileDevice::FileError code, const QString &qtText)
{
    // The system reasons Qt itself words, and the system's own most frequent ones.
    static const struct {
        const char *qt;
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

} // namespace FileErrorText

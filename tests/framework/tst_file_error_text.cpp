// Why a file operation failed, named in Russian inside the Russian messages: from the failures Qt
// itself reports for real files, and from each of Qt's codes.

#include "framework/FileErrorText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

// The checks go from failures made on a real disk, through Qt codes passed in by hand, to the
// other overloads of FileErrorText. Exact phrases are compared where one answer is expected; the
// loops over whole enums check only that the words are Russian or present.
class TestFileErrorText : public QObject {
    Q_OBJECT

private slots:
    void realFailures()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The folder no/such does not exist either, so the path itself cannot be resolved.
        QFile missing(dir.filePath(QStringLiteral("no/such/file")));
        QVERIFY(!missing.open(QIODevice::ReadOnly));
        QCOMPARE(FileErrorText::of(missing), QStringLiteral("файл или папка не найдены"));

        // The file must really exist, so that the rename fails because of its target.
        // QFile::rename() does not overwrite, and a folder named b already holds the new name.
        QFile a(dir.filePath(QStringLiteral("a")));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.close();
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("b"))));
        QVERIFY(!a.rename(dir.filePath(QStringLiteral("b"))));
        QCOMPARE(FileErrorText::of(a), QStringLiteral("файл с новым именем уже есть"));

        // A folder cannot be opened for writing. The answer has to name that cause and not just
        // say that opening failed.
        QFile folder(dir.path());
        QVERIFY(!folder.open(QIODevice::WriteOnly));
        QCOMPARE(FileErrorText::of(folder), QStringLiteral("на месте файла папка"));
    }

    void everyCode_data()
    {
        // The code travels as an int and is cast back to FileError in everyCode().
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("qtText");
        QTest::addColumn<QString>("expected");
        // OpenError alone does not say why, so the reason here comes from the system's text.
        QTest::newRow("permission denied")
            << int(QFileDevice::OpenError) << QStringLiteral("Permission denied")
            << QStringLiteral("доступ запрещён");
        QTest::newRow("disk full") << int(QFileDevice::ResourceError)
                                   << QStringLiteral("No space left on device")
                                   << QStringLiteral("на диске нет места");
        // With an unrecognised text the words for the code are used, and the English text must not
        // leak into the message.
        QTest::newRow("a system text of no known kind")
            << int(QFileDevice::WriteError) << QStringLiteral("Stale file handle")
            << QStringLiteral("ошибка записи");
        QTest::newRow("no text") << int(QFileDevice::RemoveError) << QString()
                                 << QStringLiteral("файл не удаляется");
        QTest::newRow("unspecified") << int(QFileDevice::UnspecifiedError) << QStringLiteral("Unknown error")
                                     << QStringLiteral("причина неизвестна");
        // No error gives an empty string, so a caller can tell it from a failure.
        QTest::newRow("none") << int(QFileDevice::NoError) << QString() << QString();
    }
    void everyCode()
    {
        QFETCH(int, code);
        QFETCH(QString, qtText);
        QFETCH(QString, expected);
        QCOMPARE(FileErrorText::of(QFileDevice::FileError(code), qtText), expected);
        // Every code has Russian words of its own.
        for (int c = QFileDevice::ReadError; c <= QFileDevice::CopyError; ++c)
            QVERIFY2(!FileErrorText::of(QFileDevice::FileError(c), QString())
                          .contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                     qPrintable(QString::number(c)));
        // NoError is left out, as only real lock failures must have words.
        for (QLockFile::LockError e :
             {QLockFile::LockFailedError, QLockFile::PermissionError, QLockFile::UnknownError})
            QVERIFY(!FileErrorText::of(e).isEmpty());
    }

    // The other sources of reasons: the system's codes, a JSON file's faults, the xlsx layer's
    // failures. Each has Russian words of its own (only the format's names stay as they are).
    void otherSources()
    {
        // Three Latin letters in a row count as an untranslated word; shorter runs pass.
        const QRegularExpression latin(QStringLiteral("[A-Za-z]{3}"));
        // Empty text fails too. The format names are cut from a copy first, because "xlsx" or
        // "JSON" would otherwise match the pattern.
        auto russian = [&latin](const QString &text) {
            return !text.isEmpty() && !QString(text)
                                           .remove(QStringLiteral("(xlsx)"))
                                           .remove(QStringLiteral("Excel"))
                                           .remove(QStringLiteral("UTF-8"))
                                           .remove(QStringLiteral("JSON"))
                                           .contains(latin);
        };
        QCOMPARE(FileErrorText::ofSystem(EACCES), QStringLiteral("доступ запрещён"));
        QCOMPARE(FileErrorText::ofSystem(EFBIG), QStringLiteral("файл слишком велик"));
        // A code without words of its own is shown by number. The number comes from the macro
        // because errno values differ between systems.
        QCOMPARE(FileErrorText::ofSystem(ESTALE), QStringLiteral("ошибка системы (код %1)").arg(ESTALE));
        QCOMPARE(FileErrorText::ofSystem(0), QString());
        for (int code : {EPERM, ENOENT, ENOSPC, EDQUOT, EROFS, EISDIR, ENOTDIR, EIO, EMFILE, ENFILE,
                         ENAMETOOLONG, EEXIST, EBUSY, EXDEV, ENOMEM})
            QVERIFY2(russian(FileErrorText::ofSystem(code)), qPrintable(QString::number(code)));

        QCOMPARE(FileErrorText::of(QJsonParseError::NoError), QString());
        QStringList json;
        // The loop relies on the enum values being consecutive, with NoError before the first.
        for (int c = QJsonParseError::UnterminatedObject; c <= QJsonParseError::GarbageAtEnd; ++c) {
            const QString text = FileErrorText::of(QJsonParseError::ParseError(c));
            QVERIFY2(russian(text), qPrintable(QString::number(c)));
            json << text;
        }
        // One text per fault: the message says which.
        json.removeDuplicates();
        // Had two faults shared a text, removeDuplicates() would have left fewer entries than
        // there are codes.
        QCOMPARE(json.size(), QJsonParseError::GarbageAtEnd - QJsonParseError::UnterminatedObject + 1);

        QCOMPARE(FileErrorText::of(QXlsx::Failure()), QString());
        for (int k = QXlsx::Failure::NotAFile; k <= QXlsx::Failure::OutOfMemory; ++k) {
            // Only the kind is set, so the words must not depend on the other fields being filled.
            QXlsx::Failure f;
            f.kind = QXlsx::Failure::Kind(k);
            QVERIFY2(russian(FileErrorText::of(f)), qPrintable(QString::number(k)));
        }
        // A file's failure is named from Qt's code and text, or from the system's code.
        QXlsx::Failure file;
        file.kind = QXlsx::Failure::File;
        file.fileError = QFileDevice::OpenError;
        file.qtText = QStringLiteral("Permission denied");
        QCOMPARE(FileErrorText::of(file), QStringLiteral("доступ запрещён"));
        // qtText still holds "Permission denied", yet with NoError the system code must decide the
        // answer.
        file.fileError = QFileDevice::NoError;
        file.systemCode = ENOSPC;
        QCOMPARE(FileErrorText::of(file), QStringLiteral("на диске нет места"));
    }
};

// No window is needed, so the test runs without a display. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestFileErrorText)
#include "tst_file_error_text.moc"

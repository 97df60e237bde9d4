// Why a file operation failed, named in Russian inside the Russian messages: from the failures Qt
// itself reports for real files, and from each of Qt's codes.

#include "framework/FileErrorText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestFileErrorText : public QObject {
    Q_OBJECT

private slots:
    void realFailures()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile missing(dir.filePath(QStringLiteral("no/such/file")));
        QVERIFY(!missing.open(QIODevice::ReadOnly));
        QCOMPARE(FileErrorText::of(missing), QStringLiteral("файл или папка не найдены"));

        QFile a(dir.filePath(QStringLiteral("a")));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.close();
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("b"))));
        QVERIFY(!a.rename(dir.filePath(QStringLiteral("b"))));
        QCOMPARE(FileErrorText::of(a), QStringLiteral("файл с новым именем уже есть"));

        QFile folder(dir.path());
        QVERIFY(!folder.open(QIODevice::WriteOnly));
        QCOMPARE(FileErrorText::of(folder), QStringLiteral("на месте файла папка"));
    }

    void everyCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("qtText");
        QTest::addColumn<QString>("expected");
        QTest::newRow("permission denied")
            << int(QFileDevice::OpenError) << QStringLiteral("Permission denied")
            << QStringLiteral("доступ запрещён");
        QTest::newRow("disk full") << int(QFileDevice::ResourceError)
                                   << QStringLiteral("No space left on device")
                                   << QStringLiteral("на диске нет места");
        QTest::newRow("a system text of no known kind")
            << int(QFileDevice::WriteError) << QStringLiteral("Stale file handle")
            << QStringLiteral("ошибка записи");
        QTest::newRow("no text") << int(QFileDevice::RemoveError) << QString()
                                 << QStringLiteral("файл не удаляется");
        QTest::newRow("unspecified") << int(QFileDevice::UnspecifiedError) << QStringLiteral("Unknown error")
                                     << QStringLiteral("причина неизвестна");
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
        for (QLockFile::LockError e :
             {QLockFile::LockFailedError, QLockFile::PermissionError, QLockFile::UnknownError})
            QVERIFY(!FileErrorText::of(e).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFileErrorText)
#include "tst_file_error_text.moc"

// Qt's own texts (standard dialogs and buttons) in Russian once the program
// has installed Qt's translations, as the rest of the program speaks.
#include "framework/QtTranslations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QPushButton>
#include <QtTest>

class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void standardTextsInRussian()
    {
        const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
        // The program's dialogs would speak English: scripts/install-deps.sh installs the package.
        QVERIFY2(QFile::exists(folder + QStringLiteral("/qtbase_ru.qm")),
                 qPrintable(QStringLiteral("Qt's Russian translations are missing in %1 "
                                           "(qttranslations5-l10n, scripts/install-deps.sh)")
                                .arg(folder)));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QVERIFY(QtTranslations::install(qApp));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Сохранить"));

        // The save dialog of the trend graph's export, Qt's own widgets.
        QFileDialog dialog(nullptr, QStringLiteral("Экспорт"), QDir::tempPath(),
                           QStringLiteral("CSV (*.csv)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        // The buttons' captions without their shortcut marks.
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Отмена"));
        QCOMPARE(buttons->button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Сохранить"));
        const QString look = dialog.labelText(QFileDialog::LookIn);
        QVERIFY2(!look.isEmpty() && look != QStringLiteral("Look in:"), qPrintable(look));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"

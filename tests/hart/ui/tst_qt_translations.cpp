// The configurator's standard Qt texts in Russian once it has installed Qt's translations.
#include "hart/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QtTest>

// Installs Qt's own Russian texts into the running application, then looks one of them up as Qt
// itself would, and skips where the translation file is absent.
class TestQtTranslations : public QObject {
    Q_OBJECT

private slots:
    void standardTextsInRussian()
    {
        if (!QFile::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_ru.qm")))
            QSKIP("Qt's Russian translations are not installed (scripts/install-deps.sh installs them)");
        QVERIFY(NavuHart::installQtTranslations(qApp));
        // Without an installed translator, translate returns its source text, so a failed
        // installation would give "Cancel" here.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "tst_qt_translations.moc"

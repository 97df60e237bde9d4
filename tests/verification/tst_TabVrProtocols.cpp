/*
 * Drives the protocols page in a real window, over files in a temporary home directory, and checks
 * deletion with its question and the list's filter. The list model, the configurator and the page
 * live for the whole run, so what one test leaves in the folder is what the next one finds. Qt
 * Test runs the slots in their declared order, and the tests rely on it: setup puts one protocol
 * in the folder, the deletion test ends by removing it, and the filter test then expects to see
 * just its own two files.
 */
#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HTableView.h"
#include "framework/IconSet.h"
#include "framework/PrField.h"
#include "framework/ProtocolDataLists.h"
#include "framework/StyleSet.h"
#include "verification/ModelProtocols.h"
#include "verification/TabVrProtocols.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TstTabVrProtocols : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void deleteAsks_data();
    void deleteAsks();
    void filterAndShow();

private:
    void addFile(const QString &fileName);
    HButton *button(uchar id) const;
    QStringList shown() const;

    // Declared before m_page, so it is destroyed after it: the folder is still there while the
    // page goes down.
    QTemporaryDir m_home;
    QString m_folder;
    std::unique_ptr<TabVrProtocols> m_page;
};

void TstTabVrProtocols::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before the configurator is created and asked for its folder, so that a path taken from
    // the home directory falls inside the temporary one.
    qputenv("HOME", m_home.path().toUtf8());
    StyleSet::create();
    GlobalTexts::create();
    ProtocolDataLists::create();
    IconSet::instance()->load(QStringLiteral(NAVU_BIN_DIR "/images/"));
    Configurator::create(this);
    m_folder = Configurator::instance()->protocolsFolder();
    QDir().mkpath(m_folder);
    addFile(QStringLiteral("Поверка 1%3a ТСМ.xlsx"));
    m_page = std::make_unique<TabVrProtocols>(nullptr);
    m_page->resize(700, 400);
    m_page->show();
    m_page->updateView();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

void TstTabVrProtocols::addFile(const QString &fileName)
{
    // The name is appended without a separator, so m_folder has to end with a slash. A failed
    // QVERIFY here leaves this helper only; the calling test runs on, marked as failed.
    QFile f(m_folder + fileName);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

HButton *TstTabVrProtocols::button(uchar id) const
{
    // The id alone is not relied on: the text must also contain "протокол". The first match wins,
    // and nullptr means there is none.
    for (HButton *b : m_page->findChildren<HButton *>())
        if (b->id() == id && b->parent() != nullptr && b->text().contains(QStringLiteral("протокол")))
            return b;
    return nullptr;
}

QStringList TstTabVrProtocols::shown() const
{
    // Reads column 0 of the shared model in row order, so a comparison with it checks both the
    // filter and the sorting.
    ModelProtocols *m = ModelProtocols::instance();
    QStringList names;
    for (int r = 0; r < m->rowCount(); ++r)
        names << m->data(m->index(r, 0)).toString();
    return names;
}

void TstTabVrProtocols::deleteAsks_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("deleted");
    // "Отмена" has to come first: both rows use the one file made in initTestCase, and "Удалить"
    // removes it.
    QTest::newRow("cancel keeps") << "Отмена" << false;
    QTest::newRow("delete removes") << "Удалить" << true;
}

void TstTabVrProtocols::deleteAsks()
{
    QFETCH(QString, choice);
    QFETCH(bool, deleted);
    ModelProtocols::instance()->reload();
    m_page->table()->setCurrentIndex(ModelProtocols::instance()->index(0, 0));
    QString question;
    // Queued before the click, because the click does not return while the modal question is open;
    // the timer fires inside the question's own event loop. If no box is up, question stays empty
    // and the comparison below fails.
    QTimer::singleShot(0, this, [&]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        question = box->text();
        if (!qEnvironmentVariableIsEmpty("NAVU_SCREENSHOT_DIR"))
            box->grab().save(qEnvironmentVariable("NAVU_SCREENSHOT_DIR") +
                             QStringLiteral("/protocols-delete.png"));
        for (QAbstractButton *b : box->buttons())
            if (b->text() == choice)
                b->click();
    });
    HButton *remove = button(3);
    QVERIFY(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    // The file on disk is named with "%3a", while the question must show it decoded as ":".
    QCOMPARE(question, QStringLiteral("Удалить протокол «Поверка 1: ТСМ.xlsx»?"));
    QCOMPARE(QFile::exists(m_folder + QStringLiteral("Поверка 1%3a ТСМ.xlsx")), !deleted);
}

void TstTabVrProtocols::filterAndShow()
{
    addFile(QStringLiteral("Старый.xlsx"));
    QFile(m_folder + QStringLiteral("Старый.xlsx"))
        .setFileTime(QDateTime::currentDateTime().addSecs(-100), QFileDevice::FileModificationTime);
    addFile(QStringLiteral("Новый.xlsx"));
    m_page->hide();
    m_page->show(); // shown again: the list is read again, newest first
    QCOMPARE(shown(), (QStringList{"Новый.xlsx", "Старый.xlsx"}));

    auto *combo = m_page->filterField()->findChild<QComboBox *>();
    QVERIFY(combo);
    // Upper case on purpose: "СТАР" must find "Старый.xlsx" whatever the case, and "Новый.xlsx"
    // must drop out.
    combo->setEditText(QStringLiteral("СТАР"));
    QCOMPARE(shown(), QStringList{"Старый.xlsx"});
    if (!qEnvironmentVariableIsEmpty("NAVU_SCREENSHOT_DIR"))
        m_page->grab().save(qEnvironmentVariable("NAVU_SCREENSHOT_DIR") + QStringLiteral("/protocols.png"));
    // An empty filter lets every row through again, so both files are back.
    combo->setEditText(QString());
    QCOMPARE(shown().size(), 2);
}

QTEST_MAIN(TstTabVrProtocols)
#include "tst_TabVrProtocols.moc"

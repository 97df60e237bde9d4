/*
 * Plays the user in the protocol writer's name dialog and checks what becomes of the name. A
 * ModalAnswers script holds one callback per expected dialog, and handler.start(0) works through
 * them before it returns. After that an accepted name leads to a run whose end is awaited through
 * signalFinished, while a cancelled dialog must leave the handler idle and unlocked. The run data
 * and the collected messages come from the fixture's State, renewed before each test, and the
 * written protocols are removed after it.
 */
#include "ModalAnswers.h"
#include "framework/Configurator.h"
#include "framework/ScreenLocker.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "verification/ExcelHandler.h"
#include "verification/ModelProtocols.h"
#include "verification/ProtocolRunFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace ProtocolRun;

// The protocol's name as the user gives it in the name dialog of the protocol writer.
class TstProtocolNameDialog : public QObject, ProtocolRun::State {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nameDialog();
    void nameDialogCancelled();
    void nameRules_data();
    void nameRules();
};

void TstProtocolNameDialog::initTestCase()
{
    QVERIFY2(startHome(this), "a home folder, and the verification template beside the programs");
    // nameRules() reads this list once a run has ended.
    ModelProtocols::create(this);
}

void TstProtocolNameDialog::init()
{
    newRun();
}

void TstProtocolNameDialog::cleanup()
{
    // nameRules() compares the whole folder listing, so a protocol left by an earlier test or row
    // would break it.
    removeProtocols();
}

namespace {

// Matches the exact visible text and clicks the first hit. It returns right after the click, so
// the list of buttons is not used once the dialog has reacted.
void clickButton(QWidget *w, const QString &text)
{
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (b->text() == text) {
            b->click();
            return;
        }
    // QFAIL leaves only this helper: the test is marked as failed, but its caller runs on.
    QFAIL(qPrintable("no button " + text));
}

} // namespace

void TstProtocolNameDialog::nameDialog()
{
    // An existing p.xlsx makes the name "p" collide. Its content "old" lets the last check tell
    // whether it was replaced.
    const QString old = Configurator::instance()->protocolsFolder() + QStringLiteral("p.xlsx");
    QVERIFY(writeBytes(old, "old"));
    m_data.protocolType = QStringLiteral("поверка");
    m_data.deviceType = QStringLiteral("ТСМ");
    m_data.deviceName = QStringLiteral("термометр");
    m_data.deviceSerial = QStringLiteral("A-42");
    ExcelHandler handler(nullptr);
    handler.setVerificationSource([this]() { return m_data; });
    QSignalSpy finished(&handler, &ExcelHandler::signalFinished);
    QStringList proposals;
    QString question;
    // Builds one script step: it notes the text the dialog came up with, then types the name and
    // confirms. The name is captured by value because the step runs after this call has returned.
    auto typeName = [&proposals](const QString &name) {
        return [&proposals, name](QWidget *w) {
            QLineEdit *edit = w->findChild<QLineEdit *>();
            QVERIFY(edit);
            proposals << edit->text();
            edit->setText(name);
            clickButton(w, QStringLiteral("Выбрать"));
        };
    };
    // The same for the overwrite question, whose text is kept for the check below.
    auto answer = [&question](const QString &choice) {
        return [&question, choice](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            question = box->text();
            clickButton(w, choice);
        };
    };
    // The proposal, an empty name refused, an overwrite declined, then accepted.
    ModalAnswers script({typeName(QString()), typeName(QStringLiteral("p")), answer(QStringLiteral("Отмена")),
                         typeName(QStringLiteral("p")), answer(QStringLiteral("Перезаписать"))});
    handler.start(0);
    QVERIFY(script.done());
    // One entry per showing of the name dialog: the built proposal, the empty name after its
    // refusal, and "p" after the declined overwrite. The dialog thus comes back with what was
    // typed.
    QCOMPARE(proposals,
             (QStringList{"Поверка - 17 ТСМ термометр A-42 14.12.2026", QString(), QStringLiteral("p")}));
    // Only the empty name brings a message; the overwrite question is a box of its own.
    QCOMPARE(m_messages, QStringList{QStringLiteral("Имя протокола некорректно!")});
    QCOMPARE(question, QStringLiteral("Протокол с таким именем уже существует! Перезаписать протокол «p»?"));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toInt(), 0);
    // An .xlsx file is a ZIP archive, which starts with "PK".
    QVERIFY(fileBytes(old).startsWith("PK"));
}

void TstProtocolNameDialog::nameDialogCancelled()
{
    ExcelHandler handler(nullptr);
    handler.setVerificationSource([this]() { return m_data; });
    ModalAnswers script({[](QWidget *w) { clickButton(w, QStringLiteral("Отмена")); }});
    handler.start(0);
    QVERIFY(script.done());
    // Nothing was started, so there is no finish signal to wait for.
    QVERIFY(!handler.isRunning());
    QVERIFY(!handler.locker()->isLocked());
}

void TstProtocolNameDialog::nameRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // empty when the name is taken
    QTest::addColumn<QString>("fileName");
    const QString tooLong = QStringLiteral("Имя протокола слишком длинное! Сократите имя.");
    const QString dot = QStringLiteral("Имя протокола не может начинаться с точки!");
    // A file name takes at most 255 bytes; a Cyrillic letter takes two, an encoded character three.
    const QString cyrillic128(128, QChar(0x0436));
    // 125 x 2 = 250 bytes, and ".xlsx" adds the last 5.
    const QString cyrillic125(125, QChar(0x0436));
    QTest::newRow("128 Cyrillic letters") << cyrillic128 << tooLong << QString();
    QTest::newRow("125 Cyrillic letters and .xlsx fill 255 bytes")
        << cyrillic125 << QString() << cyrillic125 + ".xlsx";
    // 251 + 5 = 256, one byte too many; 250 in the next row just fits.
    QTest::newRow("251 Latin letters") << QString(251, QLatin1Char('a')) << tooLong << QString();
    QTest::newRow("250 Latin letters")
        << QString(250, QLatin1Char('a')) << QString() << QString(250, QLatin1Char('a')) + ".xlsx";
    // A typed extension is not added a second time, or the name would reach 260 bytes.
    QTest::newRow("255 characters ending in .xlsx")
        << QString(250, QLatin1Char('b')) + ".xlsx" << QString() << QString(250, QLatin1Char('b')) + ".xlsx";
    // 84 x 3 + 5 = 257 bytes. One colon fewer gives 83 x 3 + 5 = 254 and fits.
    QTest::newRow("84 colons, encoded") << QString(84, QLatin1Char(':')) << tooLong << QString();
    QString encoded;
    for (int i = 0; i < 83; ++i)
        encoded += QStringLiteral("%3a");
    QTest::newRow("83 colons, encoded") << QString(83, QLatin1Char(':')) << QString() << encoded + ".xlsx";
    QTest::newRow("hidden") << QStringLiteral(".протокол") << dot << QString();
    QTest::newRow("only the extension") << QStringLiteral(".xlsx") << dot << QString();
    // Dots after the first character are allowed, and ".A" is not taken for an extension: ".xlsx"
    // still follows it.
    QTest::newRow("dots inside") << QStringLiteral("Поверка v1.2 .A") << QString()
                                 << QStringLiteral("Поверка v1.2 .A.xlsx");
}

// A name the file system cannot hold or the protocol list would not show is refused with its
// reason and the dialog comes back with it; a name that fits is written and listed.
void TstProtocolNameDialog::nameRules()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QFETCH(QString, fileName);
    const QString folder = Configurator::instance()->protocolsFolder();
    ExcelHandler handler(nullptr);
    handler.setVerificationSource([this]() { return m_data; });
    QSignalSpy finished(&handler, &ExcelHandler::signalFinished);
    QString comeBack;
    auto typeName = [&name](QWidget *w) {
        QLineEdit *edit = w->findChild<QLineEdit *>();
        QVERIFY(edit);
        edit->setText(name);
        // A line edit with a length limit would cut the text silently, and the row would then test
        // a shorter name.
        QCOMPARE(edit->text(), name);
        clickButton(w, QStringLiteral("Выбрать"));
    };
    auto cancel = [&comeBack](QWidget *w) {
        QLineEdit *edit = w->findChild<QLineEdit *>();
        QVERIFY(edit);
        comeBack = edit->text();
        clickButton(w, QStringLiteral("Отмена"));
    };
    // The element type is spelled out because each lambda has its own type and both must fit in
    // one list.
    QList<std::function<void(QWidget *)>> steps{typeName};
    // A refused name brings the dialog back, which needs a second answer to close; an accepted one
    // must not ask again.
    if (!refusal.isEmpty())
        steps << cancel;
    ModalAnswers script(steps);
    handler.start(0);
    QVERIFY(script.done());
    if (!refusal.isEmpty()) {
        QCOMPARE(m_messages, QStringList{refusal});
        QCOMPARE(comeBack, name);
        QVERIFY(!handler.isRunning());
        QVERIFY(!handler.locker()->isLocked());
        // Hidden files are listed too, so a name starting with a dot could not slip through
        // unseen.
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        return;
    }
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toInt(), 0);
    QVERIFY(m_messages.isEmpty());
    // Exactly one file: the protocol under its encoded name, with nothing left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
    // The protocol list, read again when the run ended, shows it.
    ModelProtocols *list = ModelProtocols::instance();
    QCOMPARE(list->rowCount(), 1);
    // The list shows the decoded name, so the expected file name is decoded before comparing.
    QCOMPARE(list->data(list->index(0, 0)).toString(), Configurator::decodeFileName(fileName));
}

QTEST_MAIN(TstProtocolNameDialog)
#include "tst_ProtocolNameDialog.moc"

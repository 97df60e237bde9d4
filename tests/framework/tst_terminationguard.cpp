// The end after a terminate request: every box takes its safe answer, whether it was open
// before the request or shown after it, and a program that does not end within the bound is
// ended by the watchdog, which names what did not end.
#include "framework/TerminationGuard.h"
#include "framework/UserMessage.h"
#include "support/StandardErrorCapture.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

const char kChildVariable[] = "NAVU_TERMINATION_GUARD_CHILD";

// A program that never ends by itself: a box open, a protocol being written.
int hangingChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TerminationGuard::Work work(QStringLiteral("запись протокола"));
    // A program of its own that must not outlive it.
    QProcess helper;
    helper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    if (!helper.waitForStarted(10000))
        return 3;
    TerminationGuard::endWithProgram(helper.processId());
    std::printf("helper %lld\n", helper.processId());
    std::fflush(stdout);
    QMessageBox box;
    box.setText(QStringLiteral("Ждёт пользователя"));
    // Whatever the box answers, the program goes on waiting.
    QTimer::singleShot(0, [] { TerminationGuard::begin(qEnvironmentVariableIntValue(kChildVariable)); });
    box.exec();
    return app.exec();
}

// The process runs and is no zombie.
bool helperRuns(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("State:"))
            return !line.contains('Z');
    }
    return false;
}

// A box of buttons (caption, role); the first with the escape caption is its escape button.
QMessageBox *makeBox(const QStringList &captions, const QList<int> &roles, const QString &escape)
{
    auto *box = new QMessageBox;
    box->setText(QStringLiteral("Вопрос"));
    for (int i = 0; i < captions.size(); ++i) {
        QPushButton *button = box->addButton(captions.at(i), QMessageBox::ButtonRole(roles.at(i)));
        if (captions.at(i) == escape)
            box->setEscapeButton(button);
    }
    return box;
}

} // namespace

class TestTerminationGuard : public QObject {
    Q_OBJECT

private slots:
    // A box open when the request comes returns with the answer of its Esc key.
    void openBoxAnswered()
    {
        QScopedPointer<QMessageBox> box(makeBox({QStringLiteral("Удалить"), QStringLiteral("Отмена")},
                                                {QMessageBox::AcceptRole, QMessageBox::RejectRole},
                                                QStringLiteral("Отмена")));
        QVERIFY(!TerminationGuard::active());
        QTimer::singleShot(0, [] { TerminationGuard::begin(0); });
        QElapsedTimer clock;
        clock.start();
        box->exec();
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY(TerminationGuard::active());
        QVERIFY(box->clickedButton());
        QCOMPARE(box->clickedButton()->text(), QStringLiteral("Отмена"));
    }

    // Boxes and dialogs shown after the request return at once with their safe answer: the
    // escape button (named or found by role), and no button at all where none is safe.
    void laterBoxesAnswered_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("roles");
        QTest::addColumn<QString>("escape");
        QTest::addColumn<QString>("answer");
        QTest::newRow("named escape")
            << QStringList{"Удалить", "Отмена"}
            << QList<int>{QMessageBox::AcceptRole, QMessageBox::RejectRole} << "Отмена"
            << "Отмена";
        QTest::newRow("rejecting role") << QStringList{"Записать", "Не записывать"}
                                        << QList<int>{QMessageBox::AcceptRole, QMessageBox::RejectRole} << ""
                                        << "Не записывать";
        QTest::newRow("yes and no") << QStringList{"Да", "Нет"}
                                    << QList<int>{QMessageBox::YesRole, QMessageBox::NoRole} << ""
                                    << "Нет";
        QTest::newRow("one button") << QStringList{"OK"} << QList<int>{QMessageBox::AcceptRole} << ""
                                    << "OK";
        QTest::newRow("no safe answer") << QStringList{"Заменить", "Дописать"}
                                        << QList<int>{QMessageBox::AcceptRole, QMessageBox::ApplyRole} << ""
                                        << "";
    }
    void laterBoxesAnswered()
    {
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, roles);
        QFETCH(QString, escape);
        QFETCH(QString, answer);
        TerminationGuard::begin(0);
        QScopedPointer<QMessageBox> box(makeBox(captions, roles, escape));
        QElapsedTimer clock;
        clock.start();
        box->exec();
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY(!box->isVisible());
        QCOMPARE(box->clickedButton() ? box->clickedButton()->text() : QString(), answer);
    }

    void laterDialogRejected()
    {
        TerminationGuard::begin(0);
        QDialog dialog;
        bool accepted = false;
        connect(&dialog, &QDialog::accepted, this, [&accepted] { accepted = true; });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!accepted);
    }

    // Once the window is gone no message opens a box: shown and posted ones are said on standard
    // error at once, and those posted before but not shown when the event loop ended are said
    // by the program's end.
    void messagesAfterTheWindow()
    {
        TestSupport::StandardErrorCapture errors;
        UserMessage::post(QStringLiteral("Записано до закрытия"));
        UserMessage::setWindowGone(true);
        UserMessage::show(QStringLiteral("Показано после закрытия"));
        UserMessage::post(QStringLiteral("Отложено после закрытия"));
        UserMessage::sayUnshown();
        UserMessage::setWindowGone(false);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(errors.text(), QStringLiteral("Показано после закрытия\nОтложено после закрытия\n"
                                               "Записано до закрытия\n"));
        // Nothing is left to show later.
        QTest::qWait(50);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A program that does not end within the bound is ended by the watchdog, which names on
    // standard error the work that did not end.
    void watchdogEndsAndNames()
    {
        TestSupport::ChildProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("500"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), EXIT_FAILURE);
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("Ждёт пользователя")), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("Не завершено: запись протокола.")), qPrintable(errors));
        // Its helper program was asked to end (gone, or a zombie nobody reaped yet).
        const QByteArray out = child.readAllStandardOutput();
        QVERIFY2(out.startsWith("helper "), out.constData());
        const qint64 helper = out.mid(7).trimmed().toLongLong();
        QVERIFY(helper > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!helperRuns(helper), 30000);
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return hangingChild(argc, argv);
    QApplication app(argc, argv);
    TestTerminationGuard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminationguard.moc"

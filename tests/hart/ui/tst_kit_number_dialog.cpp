// The number dialogs of the pages (passwords, a simulated PV): one typed text is one
// number of the field or one refusal, in either locale; a refused text is asked again.
#include "hart/ui/kit/NumberDialog.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace NavuHart;

namespace {
// Checks typed numbers on two levels. A table of texts goes straight through NumberDialog::read
// under two default locales, and two further tests work the modal dialog of NumberDialog::ask.
// That call blocks until its dialog closes, so the keys and the cancel come from timers started
// beforehand, which fire in the dialog's own event loop. The two fields here share the range 0 to
// 9999 and differ in their last number, the decimals allowed: 0 admits whole numbers alone, 1
// admits 12,5 but refuses 12,55.
const NumberDialog::Field kPassword{QStringLiteral("Пароль"), 0, 9999, 0};
const NumberDialog::Field kPv{QStringLiteral("Значение PV"), 0, 9999, 1};
} // namespace

class TstKitNumberDialog : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value"); // NaN: refused
        QTest::addColumn<QString>("reason");
        const double no = std::nan("");
        // Each row is added once per locale, with the locale in its name, since the same text must
        // give the same result where the comma groups digits (C) and where it marks decimals
        // (ru_RU).
        for (const QString &locale : {QStringLiteral("C"), QStringLiteral("ru_RU")}) {
            auto row = [&](const char *name, bool whole, const QString &typed, double value,
                           const QString &reason) {
                QTest::newRow(qPrintable(locale + QLatin1Char(' ') + QLatin1String(name)))
                    << locale << whole << typed << value << reason;
            };
            row("password", true, "1234", 1234, QString());
            row("password, spaces around", true, " 7 ", 7, QString());
            // A single comma counts as a decimal separator, so 1,234 is a number but not a whole
            // one. It must not turn into 1234, as reading the comma as a group separator would
            // make it.
            row("password, group separator", true, "1,234", no,
                "допускает только целые значения от 0 до 9999");
            row("password, two commas", true, "1,2,3", no, "допускает только числа.");
            row("password, exponent", true, "1e3", no, "допускает только целые значения");
            row("password, above", true, "10000", no, "от 0 до 9999");
            row("password, negative", true, "-1", no, "от 0 до 9999");
            row("password, text", true, "abc", no, "допускает только числа.");
            row("PV, comma", false, "12,5", 12.5, QString());
            row("PV, point", false, "12.5", 12.5, QString());
            row("PV, two commas", false, "1,2,3", no, "допускает только числа.");
            row("PV, grouped", false, "1,234.5", no, "допускает только числа.");
            row("PV, grouped the other way", false, "1.234,5", no, "допускает только числа.");
            row("PV, decimals", false, "12,55", no, "знаков после запятой не больше 1");
            row("PV, exponent", false, "1e3", 1000, QString());
            row("PV, above", false, "1e5", no, "допускает значения от 0 до 9999");
            row("PV, empty", false, "", no, "допускает только числа.");
            // Outer spaces are dropped (" 7 " gives 7), but an inner one is refused with its own
            // reason instead of being joined into 4711.
            row("password, space inside", true, "4 711", no, "число пишется без пробелов");
        }
    }
    void read()
    {
        QFETCH(QString, locale);
        QFETCH(bool, whole);
        QFETCH(QString, typed);
        QFETCH(double, value);
        QFETCH(QString, reason);
        QLocale::setDefault(QLocale(locale));
        // -1 lies outside both fields, so finding it unchanged after a refusal proves that read
        // wrote nothing.
        double got = -1;
        const QString refusal = NumberDialog::read(typed, whole ? kPassword : kPv, &got);
        // Reset before the checks: a failed QVERIFY2 or QCOMPARE returns at once and would leave
        // ru_RU set for the tests after it.
        QLocale::setDefault(QLocale::c());
        if (std::isnan(value)) {
            QVERIFY2(refusal.contains(reason), qPrintable(refusal));
            QVERIFY2(refusal.startsWith(QStringLiteral("Значение %1 не принято").arg(typed)),
                     qPrintable(refusal));
            QCOMPARE(got, -1.0);
        } else {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            QCOMPARE(got, value);
        }
    }

    // Typed into the real dialog: a refused text stays, its reason shows under the
    // question and the dialog asks again; the next text gives the number.
    void refusedTextIsAskedAgain()
    {
        QLocale::setDefault(QLocale::c());
        QStringList labels;
        int round = 0;
        // Gives one answer per dialog round: notes the question shown, types 1,2,3 the first time
        // and 12,5 after that, then presses Return. Without an input dialog or its line it types
        // nothing, and a later tick tries again.
        auto answer = [&] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            QLineEdit *edit = dialog->findChild<QLineEdit *>();
            if (!edit)
                return false;
            labels << dialog->labelText();
            // Typing has to replace what the line holds; added to the refused text it would give
            // 1,2,312,5.
            edit->selectAll();
            QTest::keyClicks(edit, round++ == 0 ? QStringLiteral("1,2,3") : QStringLiteral("12,5"));
            QTest::keyClick(edit, Qt::Key_Return);
            return true;
        };
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            if (QApplication::activeModalWidget() && labels.size() == round)
                answer();
        });
        // Has to run before ask, which does not return until the second answer is accepted.
        timer.start(10);
        double value = 0;
        QVERIFY(NumberDialog::ask(nullptr, QStringLiteral("Ввод значения PV"),
                                  QStringLiteral("Введи значение:"), kPv, &value));
        QCOMPARE(value, 12.5);
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels.at(0), QStringLiteral("Введи значение:"));
        QVERIFY2(labels.at(1).contains(QStringLiteral("Значение 1,2,3 не принято")),
                 qPrintable(labels.at(1)));
    }

    void cancelGivesNothing()
    {
        // The poll starts once an event loop runs, which is inside ask. It repeats until a modal
        // dialog is up, rejects it, and deletes itself with deleteLater because it is still inside
        // its own timeout handler.
        QTimer::singleShot(0, this, [] {
            QTimer *poll = new QTimer;
            connect(poll, &QTimer::timeout, poll, [poll] {
                if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                    dialog->reject();
                    poll->deleteLater();
                }
            });
            poll->start(10);
        });
        // 42 would be a valid password, so only an untouched variable shows that a cancelled
        // dialog stores nothing.
        double value = 42;
        QVERIFY(!NumberDialog::ask(nullptr, QStringLiteral("Ввод пароля"), QStringLiteral("Введи пароль:"),
                                   kPassword, &value));
        QCOMPARE(value, 42.0);
    }
};

QTEST_MAIN(TstKitNumberDialog)
#include "tst_kit_number_dialog.moc"

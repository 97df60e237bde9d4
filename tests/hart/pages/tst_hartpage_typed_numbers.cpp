// A number typed into a row of the configuration page is one number or one refusal: every
// key reaches the editor as typed, the text is read once when the edit ends, and a text
// that is no number of the row ("1,2,3", "7.8.9", "1,234.5", a blank inside) is refused
// whole with a message naming the row and never written. Typed as a user types, under
// ru_RU and C, checked on the frame hart-sim receives (an EJX's damping, command 34).
#include "tst_hartpage_config_fixture.h"

#include "hart/engine/HartEngineReports.h"
#include "hart/ui/kit/EditField.h"
#include "hart/ui/kit/HDoubleSpinBox.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ParameterField.h"

#include <QLineEdit>
#include <QtTest>

using namespace ConfigRig;

namespace {

// Rows are looked up by the caption with its line break kept, while the refusal text expected
// below names the same row on one line with a blank in place of the break.
const QString Damping = QStringLiteral("Время демпф-я\nОсн.перем-ой");
const QString RangeUpper = QStringLiteral("Максим. преоб-я\n\r осн. переменной");

// Command 15: unit kPa (12), range 250 to 0, damping 2 s.
QString rangeAnswer()
{
    // The floats follow the unit byte in the order upper end, lower end, damping, so 250 comes
    // before 0.
    return QStringLiteral("0:15:00000c%1%2%300fa00")
        .arg(QString::fromLatin1(floatBytes(250.0f).toHex()), QString::fromLatin1(floatBytes(0.0f).toHex()),
             QString::fromLatin1(floatBytes(2.0f).toHex()));
}

// The data of the first `command` sent.
QByteArray dataOf(const QList<Request> &sent, int command)
{
    for (const Request &r : sent) {
        if (r.command == command)
            return r.data;
    }
    // A readable marker instead of an empty array, because an empty result would look like a
    // command sent without data. Compared as hex it begins 3c6e6f74, which cannot pass for the
    // four bytes of an expected float.
    return QByteArray("<not sent>");
}

QStringList boxTexts()
{
    // Searches every widget of the application, so a box is found whatever its parent; boxes that
    // exist but are not shown are skipped.
    QStringList texts;
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<NavuHart::MessageBox *>(w); box && box->isShown())
            texts << box->text();
    }
    return texts;
}

void closeBoxes()
{
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *box = qobject_cast<NavuHart::MessageBox *>(w); box && box->isShown())
            box->setShown(false);
    }
    QCoreApplication::processEvents();
}

} // namespace

// One simulator serves all the cases. Each typed case expects to start from 2,0 although earlier
// ones wrote other values, so it relies on command 15 being answered with 2 s again.
class TstHartPageTypedNumbers : public QObject {
    Q_OBJECT
    Rig m_rig;

    // Presses "Запись параметров" and waits for the write and its re-read to end.
    QList<Request> write()
    {
        // Taken before the click, so that requests of earlier cases are not counted as part of
        // this write.
        const int from = m_rig.requests().size();
        HButton *b = Rig::shownButton(QStringLiteral("Запись параметров"));
        if (!b)
            return {};
        b->click();
        // Command 0 marks the start of the re-read and the released lock its end, hence this
        // order. A timeout is not reported here: the caller gets whatever was sent by then.
        TestSupport::waitFor([&] { return Rig::hasCommand(m_rig.requestsSince(from), 0); }, 60000);
        TestSupport::waitFor([] { return !Tab::isExchangeLocked(); }, 60000);
        return m_rig.requestsSince(from);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start({QStringLiteral("0:7:3751:010203")}));
        EngineReports::setErrorHandler(
            [](const QString &text) { qDebug("engine: %s", qUtf8Printable(text)); });
        // Restarted with the fixed answer to command 15 and read once, so that the rows have
        // values before the first case. Boxes left by the read are closed because the cases
        // compare the whole list of shown boxes.
        QVERIFY(m_rig.restartSim({QStringLiteral("0:7:3751:010203")},
                                 {QStringLiteral("--answer"), rangeAnswer()}));
        QVERIFY(m_rig.read(0));
        closeBoxes();
    }
    void cleanupTestCase() { m_rig.stop(); }

    // The damping row: 0 to 100 s, two decimals; the device holds 2 s.
    void typedIntoTheRow_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("sent");
        QTest::addColumn<QString>("refusal");
        const QString row = QStringLiteral("«Время демпф-я Осн.перем-ой»: ");
        const QString limits = QStringLiteral("\nДопустимо от 0 до 100.");
        // Both locales share one set of expectations: comma and point each work as the decimal
        // sign, whatever the locale's own is.
        for (const char *l : {"ru_RU", "C"}) {
            const QString locale = QString::fromLatin1(l);
            // For a refused text `sent` is 2.0, the value the device holds, since the write that
            // follows must carry that and nothing of the typed text.
            const auto add = [&](const char *name, const char *typed, double sent, const QString &refusal) {
                QTest::addRow("%s: %s", l, name) << locale << QString::fromUtf8(typed) << sent << refusal;
            };
            add("comma", "1,5", 1.5, QString());
            add("point", "1.5", 1.5, QString());
            // Read as 1.5 and not 1500; the zeros at the end do not count against the two decimals
            // allowed.
            add("trailing zeros", "1,500", 1.5, QString());
            // The frame must hold plain zero: a float of minus zero has its sign bit set and would
            // differ in the byte comparison.
            add("minus zero", "-0", 0.0, QString());
            add("exponent within the limits", "1e1", 10.0, QString());
            add("blanks around", "  7 ", 7.0, QString());
            add("untouched", "", 2.0, QString());
            add("two commas", "1,2,3", 2.0, row + QStringLiteral("«1,2,3» не число.") + limits);
            add("two points", "7.8.9", 2.0, row + QStringLiteral("«7.8.9» не число.") + limits);
            add("group and point", "1,234.5", 2.0, row + QStringLiteral("«1,234.5» не число.") + limits);
            add("blank inside", "1 500", 2.0, row + QStringLiteral("«1 500» не число.") + limits);
            // 1e3 is a valid number, 1000, so the message speaks of the limits, unlike the texts
            // above that are no number.
            add("exponent beyond the limits", "1e3", 2.0,
                row + QStringLiteral("значение вне пределов.") + limits);
            add("beyond the limits", "150", 2.0, row + QStringLiteral("значение вне пределов.") + limits);
            add("30 digits", "123456789012345678901234567890", 2.0,
                row + QStringLiteral("значение вне пределов.") + limits);
            // 1.234 lies within 0 to 100, so only its third decimal is refused and the limits are
            // not quoted.
            add("more decimals than shown", "1,234", 2.0,
                row + QStringLiteral("значение 1,234 не принято: знаков после запятой не больше 2."));
        }
    }

    void typedIntoTheRow()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(double, sent);
        QFETCH(QString, refusal);
        const QLocale before;
        // Set before the page is opened, so that showing, typing and writing all run under the
        // locale of the case.
        QLocale::setDefault(QLocale(locale));
        QVERIFY(Rig::open());
        ParameterField *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (row = Rig::field(Damping)) && row->editField() && row->editField()->editor(), 30000);
        auto *box = qobject_cast<HDoubleSpinBox *>(row->editField()->editor());
        QVERIFY(box);
        QLineEdit *line = box->findChild<QLineEdit *>();
        QVERIFY(line);
        // Shown without group separators in a form the row reads back.
        QCOMPARE(line->text(), QStringLiteral("2,0"));
        if (!typed.isEmpty()) {
            line->setFocus();
            // Clears the 2,0 shown first, so that the typed text is the whole content of the
            // editor.
            QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(line, Qt::Key_Backspace);
            QTest::keyClicks(line, typed);
            // No key dropped or changed while typing.
            QCOMPARE(line->text(), typed);
            // Return ends the edit, and only then is the text read and accepted or refused.
            QTest::keyClick(line, Qt::Key_Return);
        }
        QStringList shown;
        if (!refusal.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!(shown = boxTexts()).isEmpty(), 10000);
        QCOMPARE(shown, refusal.isEmpty() ? QStringList() : QStringList{refusal});
        closeBoxes();
        const QList<Request> frames = write();
        closeBoxes();
        // After a refusal this checks that the write still sends damping, with the 2 s read from
        // the device.
        QCOMPARE(dataOf(frames, 34).toHex(), floatBytes(float(sent)).toHex());
        QLocale::setDefault(before);
    }

    // A range end of 2 500 000 shown with its note fits its editor: the whole text is seen.
    void valueWithItsNoteFitsItsEditor()
    {
        QVERIFY(m_rig.restartSim(
            {QStringLiteral("0:7:3751:010203")},
            {QStringLiteral("--answer"), QStringLiteral("0:15:00000b%1%2%300fa00")
                                             .arg(QString::fromLatin1(floatBytes(2.5e6f).toHex()),
                                                  QString::fromLatin1(floatBytes(0.0f).toHex()),
                                                  QString::fromLatin1(floatBytes(2.0f).toHex()))}));
        QVERIFY(m_rig.read(0));
        closeBoxes();
        QVERIFY(Rig::open());
        ParameterField *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (row = Rig::field(RangeUpper)) && row->editField() && row->editField()->editor(), 30000);
        QLineEdit *line = row->editField()->editor()->findChild<QLineEdit *>();
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("2500000,0 (вне пределов)"));
        const QMargins margins = line->textMargins();
        // The width left for text: the contents rectangle less the text margins and a further 4
        // px.
        const int room = line->contentsRect().width() - margins.left() - margins.right() - 4;
        QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= room,
                 qPrintable(QStringLiteral("%1 px of text in %2 px")
                                .arg(line->fontMetrics().horizontalAdvance(line->text()))
                                .arg(room)));
        // Puts back the 250 kPa range and the 2 s damping, so that a case run after this one finds
        // the usual device.
        QVERIFY(m_rig.restartSim({QStringLiteral("0:7:3751:010203")},
                                 {QStringLiteral("--answer"), rangeAnswer()}));
        QVERIFY(m_rig.read(0));
        closeBoxes();
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TstHartPageTypedNumbers)
#include "tst_hartpage_typed_numbers.moc"

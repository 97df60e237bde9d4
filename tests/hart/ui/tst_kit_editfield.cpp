// The value editor field: each parameter kind typed or chosen and written back once
// per finished edit, refusals that keep the value, and reloads that write nothing.
#include "hart/data/HParameter.h"
#include "hart/ui/kit/EditField.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HDoubleSpinBox.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "hart/ui/kit/UiStyle.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

using namespace NavuHart;

class TstKitEditField : public QObject {
    Q_OBJECT
    QWidget m_host;
    QList<EnumItem> m_items{{QStringLiteral("Выкл."), 0},
                            {QStringLiteral("Вкл."), 1},
                            {QStringLiteral("Авто"), 7},
                            {QStringLiteral("Авто 2"), 7}};

    QLineEdit *lineOf(EditField &field) { return field.editor()->findChild<QLineEdit *>(); }

    // Types into the focused editor's line and ends the edit with Return.
    void typeAndEnter(QWidget *target, const QString &text)
    {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Backspace);
        QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        UiMetrics::init();
        UiPalette::fill();
        GlobalTexts::create();
        m_host.resize(800, 480);
        m_host.show();
        ScreenLocker::setHost(&m_host, [](bool) {});
        MessageHandler::create(&m_host);
        QVERIFY(QTest::qWaitForWindowExposed(&m_host));
    }

    void enumEntries()
    {
        ParameterEnum p(QStringLiteral("Режим"), &m_items, HParameter::OwnName);
        p.setValue(5);
        EditField field(&p, &m_host);
        auto *box = qobject_cast<QComboBox *>(field.editor());
        QVERIFY(box);
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->currentIndex(), -1);
        p.setValue(7);
        QSignalSpy changed(&field, &EditField::changed);
        field.refresh();
        QCOMPARE(box->currentIndex(), 3); // the later of two entries with the code
        QCOMPARE(changed.count(), 0);
        box->setCurrentIndex(1);
        QCOMPARE(p.value(), uchar(1));
        QCOMPARE(changed.count(), 1);
    }

    // A code or a whole number the device did not give: the editor shows "-" (an item of
    // no code, no number) until one is chosen or typed; typing the number the parameter still holds
    // underneath is a choice too.
    void noValueShownAsDash_data()
    {
        QTest::addColumn<bool>("isEnum");
        QTest::addRow("enum") << true;
        QTest::addRow("int") << false;
    }
    void noValueShownAsDash()
    {
        QFETCH(bool, isEnum);
        ParameterEnum e(QStringLiteral("Режим"), &m_items, HParameter::OwnName);
        ParameterInt i(QStringLiteral("Маска"), 0, 1, HParameter::OwnName);
        e.setValue(1);
        e.clearValue();
        i.setValue(0);
        i.clearValue();
        auto *field = new EditField(isEnum ? static_cast<HParameter *>(&e) : &i, &m_host);
        field->setGeometry(10, 10, 300, 40);
        field->show();
        QSignalSpy changed(field, &EditField::changed);
        if (isEnum) {
            auto *box = qobject_cast<QComboBox *>(field->editor());
            QVERIFY(box);
            QCOMPARE(box->currentText(), QStringLiteral("-"));
            QVERIFY(!box->currentData().isValid());
            box->setCurrentIndex(box->findData(1));
            QVERIFY(e.hasValue());
            QCOMPARE(e.value(), uchar(1));
        } else {
            QCOMPARE(lineOf(*field)->text(), QStringLiteral("-"));
            // Leaving the editor untouched chooses nothing.
            lineOf(*field)->setFocus();
            QTest::keyClick(lineOf(*field), Qt::Key_Return);
            QVERIFY(!i.hasValue());
            typeAndEnter(lineOf(*field), QStringLiteral("0"));
            QVERIFY(i.hasValue());
            QCOMPARE(i.value(), 0);
            QCOMPARE(lineOf(*field)->text(), QStringLiteral("0"));
        }
        QCOMPARE(changed.count(), 1);
        delete field;
    }

    void numbers_data()
    {
        QTest::addColumn<bool>("isDouble");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("changes");
        QTest::newRow("double") << true << "12,5" << 12.5 << 1;
        QTest::newRow("double with point") << true << "-3.25" << -3.25 << 1;
        QTest::newRow("double above the range") << true << "150" << 1.0 << 0;
        QTest::newRow("double emptied") << true << "" << 1.0 << 0;
        QTest::newRow("double lone minus") << true << "-" << 1.0 << 0;
        QTest::newRow("double unfinished exponent") << true << "2E" << 1.0 << 0;
        QTest::newRow("int") << false << "42" << 42.0 << 1;
        QTest::newRow("int above the range") << false << "150" << 1.0 << 0;
    }

    // A finished number edit writes the parameter once; a number outside the range
    // never reaches the parameter.
    void numbers()
    {
        QFETCH(bool, isDouble);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(int, changes);
        ParameterDouble d(QStringLiteral("Верхний предел"), -100, 100, HParameter::OwnName);
        ParameterInt i(QStringLiteral("Адрес"), 0, 100, HParameter::OwnName);
        d.setValue(1);
        i.setValue(1);
        HParameter *p = isDouble ? static_cast<HParameter *>(&d) : &i;
        auto *field = new EditField(p, &m_host);
        field->setGeometry(10, 10, 300, 40);
        field->show();
        QSignalSpy changed(field, &EditField::changed);
        typeAndEnter(lineOf(*field), typed);
        QCOMPARE(changed.count(), changes);
        QCOMPARE(isDouble ? d.value() : double(i.value()), stored);
        if (changes == 0) {
            if (isDouble)
                QCOMPARE(static_cast<HDoubleSpinBox *>(field->editor())->value(), 1.0);
            else
                QCOMPARE(static_cast<QSpinBox *>(field->editor())->value(), 1);
            QTRY_VERIFY(!m_host.findChildren<MessageBox *>().isEmpty());
            for (MessageBox *box : m_host.findChildren<MessageBox *>())
                box->setShown(false);
        }
        delete field;
    }

    // Under the users' locale and under C: a number is kept as typed while it can still become
    // valid (a separator after a leading 0 where the minimum is above 0), and one outside the
    // range is refused with a message naming the row and its limits when the edit ends; the
    // parameter keeps its value.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("isDouble");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("leave"); // the edit ends by a click elsewhere, not by Return
        for (const char *locale : {"ru_RU", "C"}) {
            const auto row = [locale](const char *name, bool isDouble, double minimum, double maximum,
                                      double start, const char *typed, double stored, const char *refusal,
                                      bool leave = false) {
                QTest::addRow("%s: %s", locale, name)
                    << QString::fromLatin1(locale) << isDouble << minimum << maximum << start
                    << QString::fromUtf8(typed) << stored << QString::fromUtf8(refusal) << leave;
            };
            row("point after 0, minimum above 0", true, 0.5, 1.5, 1.0, "0.75", 0.75, "");
            row("comma after 0, minimum above 0", true, 0.5, 1.5, 1.0, "0,75", 0.75, "");
            row("point, up to 1", true, 0.1, 1.0, 1.0, "0.8", 0.8, "");
            row("comma, up to 1", true, 0.1, 1.0, 1.0, "0,9", 0.9, "");
            row("negative range", true, -1.5, -0.5, -1.0, "-0.6", -0.6, "");
            row("double above", true, 0.5, 1.5, 1.0, "5", 1.0,
                "«B0»: значение вне пределов.\nДопустимо от 0,5 до 1,5.");
            row("double below", true, 0.5, 1.5, 1.0, "0,25", 1.0,
                "«B0»: значение вне пределов.\nДопустимо от 0,5 до 1,5.");
            row("double above, left", true, 0.5, 1.5, 1.0, "5", 1.0,
                "«B0»: значение вне пределов.\nДопустимо от 0,5 до 1,5.", true);
            // The limits as typed: no exponent for a whole number.
            row("double above a million", true, -1e6, 1e6, 1.0, "2000000", 1.0,
                "«B0»: значение вне пределов.\nДопустимо от -1000000 до 1000000.");
            row("int", false, 5, 20, 8, "12", 12, "");
            row("int above, a digit more", false, 0, 100, 8, "150", 8,
                "«Число преамбул»: значение вне пределов.\nДопустимо от 0 до 100.");
            row("int above", false, 5, 20, 8, "25", 8,
                "«Число преамбул»: значение вне пределов.\nДопустимо от 5 до 20.");
            row("int below", false, 5, 20, 8, "3", 8,
                "«Число преамбул»: значение вне пределов.\nДопустимо от 5 до 20.");
            row("int above, left", false, 0, 100, 8, "150", 8,
                "«Число преамбул»: значение вне пределов.\nДопустимо от 0 до 100.", true);
            row("int, left", false, 5, 20, 8, "12", 12, "", true);
        }
    }

    void typedNumbers()
    {
        QFETCH(QString, locale);
        QFETCH(bool, isDouble);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, start);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, refusal);
        QFETCH(bool, leave);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QList<MessageBox *> earlier = m_host.findChildren<MessageBox *>();
        ParameterDouble d(QStringLiteral("B0"), minimum, maximum, HParameter::OwnName);
        ParameterInt i(QStringLiteral("Число преамбул"), int(minimum), int(maximum), HParameter::OwnName);
        d.setValue(start);
        i.setValue(int(start));
        HParameter *p = isDouble ? static_cast<HParameter *>(&d) : &i;
        auto *field = new EditField(p, &m_host);
        field->setGeometry(10, 10, 300, 40);
        field->show();
        QSignalSpy changed(field, &EditField::changed);
        QLineEdit *line = lineOf(*field);
        line->setFocus();
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, typed);
        // Nothing typed is dropped; only the decimal separator may become the field's own.
        QCOMPARE(QString(line->text()).replace(QLatin1Char(','), QLatin1Char('.')),
                 QString(typed).replace(QLatin1Char(','), QLatin1Char('.')));
        if (leave)
            m_host.setFocus();
        else
            QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(isDouble ? d.value() : double(i.value()), stored);
        QCOMPARE(changed.count(), refusal.isEmpty() ? 1 : 0);
        const auto messages = [&] {
            QList<MessageBox *> boxes = m_host.findChildren<MessageBox *>();
            for (MessageBox *box : earlier)
                boxes.removeAll(box);
            return boxes;
        };
        QStringList shown;
        if (!refusal.isEmpty()) {
            QTRY_VERIFY(!messages().isEmpty());
            // The field shows the kept value again.
            QCOMPARE(line->text(),
                     isDouble ? GlobalTexts::locale().toString(start, 'f', 1) : QString::number(int(start)));
        }
        for (MessageBox *box : messages()) {
            shown << box->text();
            box->setShown(false);
        }
        QCOMPARE(shown, refusal.isEmpty() ? QStringList() : QStringList{refusal});
        delete field;
        QLocale::setDefault(before);
    }

    void lineText()
    {
        ParameterString p(QStringLiteral("Тег"), 8, HParameter::OwnName);
        QString start = QStringLiteral("TT-101");
        p.setValue(start);
        auto *field = new EditField(&p, &m_host);
        field->show();
        auto *line = qobject_cast<QLineEdit *>(field->editor());
        QVERIFY(line);
        QCOMPARE(line->maxLength(), 8);
        QSignalSpy changed(field, &EditField::changed);
        // In and out without a change writes nothing.
        line->setFocus();
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(changed.count(), 0);
        typeAndEnter(line, QStringLiteral("PT-2000-LONG"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(p.value(), QStringLiteral("PT-2000-"));
        delete field;
    }

    // A text longer than its field shows its beginning, when built and when reloaded.
    void longTextShownFromItsStart()
    {
        ParameterString p(QStringLiteral("Длинный заголовок"), 32, HParameter::OwnName);
        p.setValue(QString::fromUtf8("Zähler Nr. 7 Süd ÄÖÜ ß"));
        auto *field = new EditField(&p, &m_host);
        field->resize(80, 40);
        field->show();
        auto *line = qobject_cast<QLineEdit *>(field->editor());
        QVERIFY(line);
        QCOMPARE(line->cursorPosition(), 0);
        p.setValue(QStringLiteral("SIMULATED LONG TAG NUMBER TWO"));
        field->refresh();
        QCOMPARE(line->text(), p.value());
        QCOMPARE(line->cursorPosition(), 0);
        delete field;
    }

    // A text that travels as packed ASCII keeps its value when a character outside
    // that set is typed, and says which one.
    void packedTextRefusal_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refused");
        QTest::newRow("upper case fits") << "PT-2000"
                                         << "";
        QTest::newRow("lower case") << "PT-2000a"
                                    << "a";
        QTest::newRow("cyrillic") << QString::fromUtf8("ДАТЧИК") << QString::fromUtf8("Д");
    }

    void packedTextRefusal()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refused);
        ParameterString p(QStringLiteral("Тег"), 8, HParameter::OwnName);
        p.setPackedAscii(true);
        p.setValue(QStringLiteral("TT-101"));
        auto *field = new EditField(&p, &m_host);
        field->show();
        auto *line = qobject_cast<QLineEdit *>(field->editor());
        QSignalSpy changed(field, &EditField::changed);
        line->setFocus();
        line->selectAll();
        line->insert(typed);
        QTest::keyClick(line, Qt::Key_Return);
        if (refused.isEmpty()) {
            QCOMPARE(p.value(), typed);
            QCOMPARE(changed.count(), 1);
        } else {
            QCOMPARE(p.value(), QStringLiteral("TT-101"));
            QCOMPARE(line->text(), QStringLiteral("TT-101"));
            QCOMPARE(changed.count(), 0);
            QTRY_VERIFY(!m_host.findChildren<MessageBox *>().isEmpty());
            bool named = false;
            for (MessageBox *box : m_host.findChildren<MessageBox *>()) {
                named = named || box->text() == QString::fromUtf8("недопустимый символ %1!").arg(refused);
                box->setShown(false);
            }
            QVERIFY(named);
        }
        delete field;
    }

    void multiLineTextIsCut()
    {
        ParameterString p(QStringLiteral("Сообщение"), 255, HParameter::Display | HParameter::OwnName);
        EditField field(&p, &m_host);
        auto *edit = qobject_cast<QTextEdit *>(field.editor());
        QVERIFY(edit);
        QSignalSpy changed(&field, &EditField::changed);
        edit->setPlainText(QString(300, QLatin1Char('x')));
        QCOMPARE(p.value().size(), 255);
        QCOMPARE(edit->toPlainText().size(), 255);
        QCOMPARE(changed.count(), 1);
    }

    // The spin box takes the parameter's own number format and digits.
    void doubleFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("exponent, 3 digits") << 1 << 3 << 1234.56 << "1,235E+03";
        QTest::newRow("fixed, 2 digits") << 2 << 2 << 3.14159 << "3,14";
        QTest::newRow("general, 2 digits, whole") << 0 << 2 << 3.0 << "3,0";
    }

    void doubleFormat()
    {
        QFETCH(int, format);
        QFETCH(int, digits);
        QFETCH(double, value);
        QFETCH(QString, shown);
        ParameterDouble p(QStringLiteral("Давление"), -1e6, 1e6, HParameter::OwnName);
        p.setFormat(char(format));
        p.setPrecision(digits);
        p.setValue(value);
        EditField field(&p, &m_host);
        QCOMPARE(lineOf(field)->text(), shown);
    }

    // Time and date-time parameters get their spin editors in the dictionary's formats;
    // a step at the limit goes no further and the value stays.
    void timeAndDate_data()
    {
        QTest::addColumn<bool>("dateTime");
        QTest::addColumn<bool>("atLimit");
        QTest::newRow("time") << false << false;
        QTest::newRow("time at its maximum") << false << true;
        QTest::newRow("date-time") << true << false;
        QTest::newRow("date-time at its maximum") << true << true;
    }

    void timeAndDate()
    {
        QFETCH(bool, dateTime);
        QFETCH(bool, atLimit);
        const QTime startTime(10, 20, 30);
        const QDateTime startDate(QDate(2024, 3, 31), QTime(8, 0, 0));
        ParameterTime t(QStringLiteral("Время"), QTime(0, 0, 0), atLimit ? startTime : QTime(23, 59, 59),
                        HParameter::OwnName);
        ParameterDateTime d(QStringLiteral("Дата поверки"), QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                            atLimit ? startDate : QDateTime(QDate(2099, 1, 1), QTime(0, 0)),
                            HParameter::OwnName);
        t.setValue(startTime);
        d.setValue(startDate);
        HParameter *p = dateTime ? static_cast<HParameter *>(&d) : &t;
        auto *field = new EditField(p, &m_host);
        field->setGeometry(10, 10, 300, 40);
        field->show();
        auto *edit = qobject_cast<QDateTimeEdit *>(field->editor());
        QVERIFY(edit);
        QCOMPARE(edit->displayFormat(),
                 dateTime ? QStringLiteral("yyyy.MM.dd hh:mm:ss") : QStringLiteral("hh:mm:ss"));
        QCOMPARE(edit->text(), dateTime ? QStringLiteral("2024.03.31 08:00:00") : QStringLiteral("10:20:30"));
        QCOMPARE(bool(qobject_cast<QTimeEdit *>(edit)), !dateTime);
        QSignalSpy changed(field, &EditField::changed);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Up); // the first section: the year or the hour
        QTest::keyClick(edit, Qt::Key_Return);
        if (!atLimit)
            QCOMPARE(changed.count(), 1);
        if (dateTime)
            QCOMPARE(d.value(), atLimit ? startDate : startDate.addYears(1));
        else
            QCOMPARE(t.value(), atLimit ? startTime : startTime.addSecs(3600));
        delete field;
    }

    // The address line takes dotted IPv4 addresses only; an unfinished or refused
    // text writes nothing.
    void hostAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("byLeaving");
        QTest::newRow("address") << "192.168.0.1"
                                 << "192.168.0.1"
                                 << "" << false;
        // The validator takes no digit that would make an octet above 255.
        QTest::newRow("octet above 255") << "256.1.1.1"
                                         << "25.1.1.1"
                                         << "" << false;
        QTest::newRow("letters") << "abc"
                                 << "10.0.0.5"
                                 << "поле ввода пусто" << false;
        QTest::newRow("unfinished") << "192.168"
                                    << "10.0.0.5"
                                    << "некорректный ввод!" << false;
        QTest::newRow("unfinished, left") << "192.168."
                                          << "10.0.0.5"
                                          << "некорректный ввод!" << true;
    }

    void hostAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        QFETCH(bool, byLeaving);
        ParameterHostAddress p(QStringLiteral("IP-адрес"), HParameter::OwnName);
        p.setValue(QHostAddress(QStringLiteral("10.0.0.5")));
        auto *field = new EditField(&p, &m_host);
        field->setGeometry(10, 10, 300, 40);
        field->show();
        auto *edit = qobject_cast<QLineEdit *>(field->editor());
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("10.0.0.5"));
        QSignalSpy changed(field, &EditField::changed);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
        if (byLeaving)
            m_host.setFocus();
        else
            QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(p.value().toString(), stored);
        QCOMPARE(changed.count(), refusal.isEmpty() ? 1 : 0);
        if (!refusal.isEmpty()) {
            // Refused: the line shows the stored address again and says why.
            QCOMPARE(edit->text(), stored);
            QTRY_VERIFY(!m_host.findChildren<MessageBox *>().isEmpty());
            bool named = false;
            for (MessageBox *box : m_host.findChildren<MessageBox *>()) {
                named = named || box->text() == refusal;
                box->setShown(false);
            }
            QVERIFY(named);
        }
        delete field;
    }

    void refreshShowsNewValuesSilently()
    {
        ParameterDouble p(QStringLiteral("Ток"), 0, 25, HParameter::OwnName);
        p.setValue(4);
        EditField field(&p, &m_host);
        QSignalSpy changed(&field, &EditField::changed);
        QWidget *editor = field.editor();
        p.setValue(20.5);
        field.refresh();
        QCOMPARE(field.editor(), editor);
        QCOMPARE(field.findChild<QLineEdit *>()->text(), QStringLiteral("20,5"));
        QCOMPARE(changed.count(), 0);
        // Reloads keep the one editor in the layout, however many there are.
        for (int i = 0; i < 3; ++i)
            field.refresh();
        QCOMPARE(field.layout()->count(), 1);
        // Another kind of parameter replaces the editor.
        ParameterInt other(QStringLiteral("Число"), 0, 10, HParameter::OwnName);
        field.setParameter(&other);
        QVERIFY(qobject_cast<QSpinBox *>(field.editor()));
        QCOMPARE(changed.count(), 0);
    }

    // A parameter deleted while its field shows it: the field disables its editor,
    // and an edit ending afterwards writes nothing and reports nothing.
    void parameterDeleted_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("double") << int(HParameter::TypeDouble);
        QTest::newRow("int") << int(HParameter::TypeInt);
        QTest::newRow("enum") << int(HParameter::TypeEnum);
        QTest::newRow("string") << int(HParameter::TypeString);
        QTest::newRow("time") << int(HParameter::TypeTime);
        QTest::newRow("date-time") << int(HParameter::TypeDateTime);
        QTest::newRow("address") << int(HParameter::TypeHostAddress);
    }

    void parameterDeleted()
    {
        QFETCH(int, type);
        std::unique_ptr<HParameter> p;
        switch (type) {
        case HParameter::TypeDouble:
            p.reset(new ParameterDouble(QStringLiteral("Ток"), 0, 25, HParameter::OwnName));
            break;
        case HParameter::TypeInt:
            p.reset(new ParameterInt(QStringLiteral("Число"), 0, 25, HParameter::OwnName));
            break;
        case HParameter::TypeEnum:
            p.reset(new ParameterEnum(QStringLiteral("Режим"), &m_items, HParameter::OwnName));
            break;
        case HParameter::TypeTime:
            p.reset(new ParameterTime(QStringLiteral("Время"), HParameter::OwnName));
            break;
        case HParameter::TypeDateTime:
            p.reset(new ParameterDateTime(QStringLiteral("Дата"), HParameter::OwnName));
            break;
        case HParameter::TypeHostAddress:
            p.reset(new ParameterHostAddress(QStringLiteral("Адрес"), HParameter::OwnName));
            break;
        default:
            p.reset(new ParameterString(QStringLiteral("Тег"), 8, HParameter::OwnName));
            break;
        }
        EditField field(p.get(), &m_host);
        field.show();
        QSignalSpy changed(&field, &EditField::changed);
        QWidget *editor = field.editor();
        QVERIFY(editor->isEnabled());
        if (auto *line = field.findChild<QLineEdit *>()) {
            line->setFocus();
            QTest::keyClicks(line, QStringLiteral("12"));
        }
        p.reset();
        QVERIFY(field.parameter() == nullptr);
        QVERIFY(!editor->isEnabled());
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentIndex(2);
        if (auto *line = field.findChild<QLineEdit *>())
            emit line->editingFinished();
        emit field.signalApply();
        field.refresh();
        field.selectAll();
        QCOMPARE(changed.count(), 0);
        // A live parameter bound again brings the editor back.
        ParameterInt next(QStringLiteral("Число"), 0, 25, HParameter::OwnName);
        field.setParameter(&next);
        QVERIFY(field.editor()->isEnabled());
    }
};

QTEST_MAIN(TstKitEditField)
#include "tst_kit_editfield.moc"

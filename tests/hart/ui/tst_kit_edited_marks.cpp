// The mark of a user's edit: every editor that applies a value marks its parameter,
// a value applied equal to the one shown (a list item picked again, a number or text
// confirmed as it stood) too; a program's setValue never marks; a row holds a value
// beyond its limits as it is and says so, while what the user types stays bounded.
#include "hart/data/HParameter.h"
#include "hart/ui/kit/EditField.h"
#include "hart/ui/kit/FieldEditor.h"
#include "hart/ui/kit/FieldEditorNumber.h"
#include "hart/ui/kit/FieldEditorText.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "hart/ui/kit/UiStyle.h"

#include "framework/Timing.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace NavuHart;

namespace {

const QList<EnumItem> kItems = {{QStringLiteral("ВЫКЛ"), 0}, {QStringLiteral("ВКЛ"), 1}};

} // namespace

class TstKitEditedMarks : public QObject {
    Q_OBJECT
    QWidget m_host;

    void open(FieldEditor *editor, HParameter *p)
    {
        editor->setStartRect(100, 100, 399, 139);
        editor->setParameter(p);
        editor->show();
        editor->raise();
        editor->showAnimated();
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.01);
        UiMetrics::init();
        UiPalette::fill();
        GlobalTexts::create();
        m_host.resize(800, 480);
        m_host.show();
        ScreenLocker::setHost(&m_host, [](bool) {});
        MessageHandler::create(&m_host);
        QVERIFY(QTest::qWaitForWindowExposed(&m_host));
    }

    // Each editor, with the value shown applied again (`same`) or another one.
    void editorsMarkWhatTheyApply_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("same");
        for (const char *editor : {"list", "number", "text", "combo box"}) {
            QTest::addRow("%s, another value", editor) << QString::fromLatin1(editor) << false;
            QTest::addRow("%s, the value shown", editor) << QString::fromLatin1(editor) << true;
        }
    }

    void editorsMarkWhatTheyApply()
    {
        QFETCH(QString, editor);
        QFETCH(bool, same);
        if (editor == QLatin1String("list")) {
            ParameterEnum p(QStringLiteral("Режим токов.петли"), &kItems, HParameter::OwnName);
            p.setValue(0);
            QVERIFY(!p.isEdited());
            FieldEditorEnum list(&m_host);
            open(&list, &p);
            QTRY_COMPARE(list.geometry(), list.endRect());
            HListView *view = list.list();
            const QModelIndex item = list.model()->index(same ? 0 : 1, 0);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
            QCOMPARE(p.value(), uchar(same ? 0 : 1));
            QVERIFY(p.isEdited());
        } else if (editor == QLatin1String("number")) {
            ParameterDouble p(QStringLiteral("Нижний предел"), 0, 1e6, HParameter::OwnName);
            p.setValue(0);
            FieldEditorNumber number(&m_host);
            open(&number, &p);
            number.lineEdit()->setText(same ? QStringLiteral("0") : QStringLiteral("100"));
            number.apply();
            QCOMPARE(p.value(), same ? 0.0 : 100.0);
            QVERIFY(p.isEdited());
        } else if (editor == QLatin1String("text")) {
            ParameterString p(QStringLiteral("Тег"), 8, HParameter::OwnName);
            p.setValue(QStringLiteral("TT101"));
            FieldEditorText text(&m_host);
            open(&text, &p);
            text.lineEdit()->setText(same ? QStringLiteral("TT101") : QStringLiteral("PT202"));
            text.apply();
            QCOMPARE(p.value(), same ? QStringLiteral("TT101") : QStringLiteral("PT202"));
            QVERIFY(p.isEdited());
        } else {
            ParameterEnum p(QStringLiteral("Режим токов.петли"), &kItems, HParameter::OwnName);
            p.setValue(0);
            EditField field(&p, &m_host);
            field.show();
            auto *box = qobject_cast<QComboBox *>(field.editor());
            QVERIFY(box);
            QCOMPARE(box->currentIndex(), 0);
            // Picked in the open list, as a user does: no index changes for the one shown.
            box->showPopup();
            QTRY_VERIFY(box->view()->isVisible());
            box->view()->setCurrentIndex(box->model()->index(same ? 0 : 1, 0));
            QTest::keyClick(box->view(), Qt::Key_Return);
            QCOMPARE(p.value(), uchar(same ? 0 : 1));
            QVERIFY(p.isEdited());
        }
    }

    // The program's values never mark; the page clears the mark for another device.
    void programValuesDoNotMark()
    {
        ParameterEnum e(QStringLiteral("Режим"), &kItems, HParameter::OwnName);
        e.setValue(1);
        ParameterDouble d(QStringLiteral("Демпфирование"), 0, 100, HParameter::OwnName);
        d.setValue(120);
        ParameterString s(QStringLiteral("Тег"), 8, HParameter::OwnName);
        s.setValue(QStringLiteral("A"));
        EditField field(&e, &m_host);
        field.refresh();
        for (const HParameter *p :
             {static_cast<HParameter *>(&e), static_cast<HParameter *>(&d), static_cast<HParameter *>(&s)})
            QVERIFY(!p->isEdited());
        e.markEdited();
        e.clearEdited();
        QVERIFY(!e.isEdited());
    }

    // A device's value beyond the row's limits is held and shown as read, with a note;
    // the keypad opens on the value alone and refuses a typed value beyond the limits.
    void valueBeyondTheLimitsIsHeld()
    {
        const QLocale before;
        QLocale::setDefault(QLocale::c());
        ParameterDouble p(QStringLiteral("Максим."), 0, 1e6, HParameter::OwnName);
        p.setValue(2.5e6);
        QCOMPARE(p.value(), 2.5e6);
        QVERIFY(p.isOutOfLimits());
        QCOMPARE(p.toString(), QStringLiteral("2500000 (вне пределов)"));
        FieldEditorNumber number(&m_host);
        open(&number, &p);
        QCOMPARE(number.lineEdit()->text(), QStringLiteral("2500000"));
        number.lineEdit()->setText(QStringLiteral("3000000"));
        number.apply();
        QCOMPARE(p.value(), 2.5e6);
        QVERIFY(!p.isEdited());
        number.lineEdit()->setText(QStringLiteral("1000000"));
        number.apply();
        QCOMPARE(p.value(), 1e6);
        QVERIFY(!p.isOutOfLimits());
        QCOMPARE(p.toString(), QStringLiteral("1000000"));
        QVERIFY(p.isEdited());
        QLocale::setDefault(before);
    }
};

QTEST_MAIN(TstKitEditedMarks)
#include "tst_kit_edited_marks.moc"

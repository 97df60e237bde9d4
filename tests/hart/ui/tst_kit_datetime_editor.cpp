// The on-screen date and time editor: the selector opened in the mode of the
// parameter's kind, drums turned by keys and the apply button storing the value,
// Escape and an unset selector storing nothing, and a parameter deleted while shown.
#include "framework/Timing.h"
#include "hart/data/HParameter.h"
#include "hart/ui/kit/FieldEditorDateTime.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "hart/ui/kit/SelectorDateTime.h"
#include "hart/ui/kit/UiStyle.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace NavuHart;

class TstKitDateTimeEditor : public QObject {
    Q_OBJECT
    QWidget m_host;

    void open(FieldEditorDateTime &editor, HParameter *p)
    {
        editor.setStartRect(400, 100, 699, 139);
        editor.setParameter(p);
        editor.show();
        editor.showAnimated();
    }

    // Turns the focused drum by whole rows and waits until it rests.
    void turn(SelectorDateTime *selector, Qt::Key key, int rows)
    {
        for (int i = 0; i < rows; ++i)
            QTest::keyClick(selector, key);
        QTRY_VERIFY(!selector->isMoving());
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

    void timeParameter()
    {
        ParameterTime p(QStringLiteral("Время переключения"), QTime(0, 0, 1), QTime(23, 59, 59),
                        HParameter::OwnName);
        p.setValue(QTime(10, 20, 30));
        FieldEditorDateTime editor(&m_host);
        QSignalSpy changed(&editor, &FieldEditor::signalChanged);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(editor, &p);
        SelectorDateTime *selector = editor.selector();
        QCOMPARE(editor.geometry(), QRect(160, 96, 480, 298));
        QCOMPARE(selector->geometry(), QRect(0, 0, 480, 298));
        QCOMPARE(selector->mode(), 2);
        QVERIFY(selector->hasFocus());
        QCOMPARE(selector->time(), QTime(10, 20, 30));
        // Seconds down by two rows, minutes up by one.
        turn(selector, Qt::Key_Down, 2);
        QTest::keyClick(selector, Qt::Key_Left);
        turn(selector, Qt::Key_Up, 1);
        QTest::keyClick(selector, Qt::Key_Return);
        QCOMPARE(p.value(), QTime(10, 19, 32));
        QCOMPARE(back.count(), 1);
        // The date-time editor stores without announcing a change.
        QCOMPARE(changed.count(), 0);
    }

    void dateTimeParameterTapped()
    {
        ParameterDateTime p(QStringLiteral("Дата поверки"), HParameter::OwnName);
        p.setValue(QDateTime(QDate(2024, 3, 31), QTime(8, 0, 0)));
        FieldEditorDateTime editor(&m_host);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(editor, &p);
        SelectorDateTime *selector = editor.selector();
        QCOMPARE(selector->mode(), 0);
        QCOMPARE(selector->dateTime(), p.value());
        // To the month column: April has no 31st, so the day becomes the 30th.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(selector, Qt::Key_Left);
        QCOMPARE(selector->focusedColumn(), int(SelectorDateTime::Month));
        turn(selector, Qt::Key_Down, 1);
        // A tap on the hour drum focuses it; a tap on the row below the band brings
        // that row (one hour later) to the band.
        const QRect hours = selector->columnRect(SelectorDateTime::Hour);
        const QRect band = selector->bandRect();
        QTest::mouseClick(selector, Qt::LeftButton, {}, QPoint(hours.center().x(), band.center().y()));
        QCOMPARE(selector->focusedColumn(), int(SelectorDateTime::Hour));
        QTest::mouseClick(selector, Qt::LeftButton, {},
                          QPoint(hours.center().x(), band.center().y() + band.height()));
        QTRY_VERIFY(!selector->isMoving());
        QCOMPARE(selector->shownValue(SelectorDateTime::Hour), 9);
        HButton *apply = nullptr;
        for (HButton *b : selector->findChildren<HButton *>())
            if (b->text() == QStringLiteral("Применить"))
                apply = b;
        QVERIFY(apply);
        QTest::mouseClick(apply, Qt::LeftButton);
        QTRY_COMPARE(back.count(), 1);
        QCOMPARE(p.value(), QDateTime(QDate(2024, 4, 30), QTime(9, 0, 0)));
    }

    // A value outside the parameter's limits is refused with the range and the edit
    // stays open; the parameter keeps its value until a value inside is applied.
    void outsideTheLimitsRefused_data()
    {
        QTest::addColumn<bool>("dateTime");
        QTest::addColumn<QString>("range");
        QTest::newRow("time") << false << QString::fromUtf8("От 08:00:00 до 18:00:00");
        QTest::newRow("date-time") << true << QString::fromUtf8("От - до 2024.12.31 23:59:59");
    }

    void outsideTheLimitsRefused()
    {
        QFETCH(bool, dateTime);
        QFETCH(QString, range);
        ParameterTime t(QStringLiteral("Время"), QTime(8, 0, 0), QTime(18, 0, 0), HParameter::OwnName);
        t.setValue(QTime(17, 30, 0));
        ParameterDateTime d(QStringLiteral("Дата"), QDateTime(),
                            QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), HParameter::OwnName);
        d.setValue(QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0)));
        FieldEditorDateTime editor(&m_host);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        open(editor, dateTime ? static_cast<HParameter *>(&d) : &t);
        SelectorDateTime *selector = editor.selector();
        // One hour or one year too far.
        selector->setFocus();
        while (selector->focusedColumn() !=
               (dateTime ? int(SelectorDateTime::Year) : int(SelectorDateTime::Hour)))
            QTest::keyClick(selector, Qt::Key_Left);
        turn(selector, Qt::Key_Down, 1);
        QTest::keyClick(selector, Qt::Key_Return);
        QCOMPARE(back.count(), 0);
        QCOMPARE(t.value(), QTime(17, 30, 0));
        QCOMPARE(d.value(), QDateTime(QDate(2024, 6, 1), QTime(12, 0, 0)));
        QTRY_VERIFY(!m_host.findChildren<MessageBox *>().isEmpty());
        bool named = false;
        for (MessageBox *box : m_host.findChildren<MessageBox *>()) {
            named = named || box->text() == range;
            box->setShown(false);
        }
        QVERIFY(named);
        // Back inside the limits the value is stored.
        turn(selector, Qt::Key_Up, 1);
        QTest::keyClick(selector, Qt::Key_Return);
        QCOMPARE(back.count(), 1);
    }

    void escapeAndUnsetSelectorStoreNothing()
    {
        ParameterTime p(QStringLiteral("Время"), HParameter::OwnName);
        p.setValue(QTime(1, 2, 3));
        FieldEditorDateTime editor(&m_host);
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        // No parameter yet: the selector holds no valid value and apply does nothing.
        editor.apply();
        QCOMPARE(back.count(), 0);
        open(editor, &p);
        turn(editor.selector(), Qt::Key_Down, 1);
        QTest::keyClick(editor.selector(), Qt::Key_Escape);
        QCOMPARE(back.count(), 1);
        QCOMPARE(p.value(), QTime(1, 2, 3));
        // Another kind leaves the selector as it was.
        ParameterInt other(QStringLiteral("n"), 0, 9, HParameter::OwnName);
        editor.setParameter(&other);
        QCOMPARE(editor.selector()->mode(), 2);
        QCOMPARE(editor.selector()->time(), QTime(1, 2, 3));
    }

    void parameterDeletedWhileOpen()
    {
        auto p = std::make_unique<ParameterTime>(QStringLiteral("Время"), HParameter::OwnName);
        FieldEditorDateTime editor(&m_host);
        open(editor, p.get());
        QSignalSpy back(&editor, &FieldEditor::signalBack);
        p.reset();
        QTest::keyClick(editor.selector(), Qt::Key_Return);
        QCOMPARE(back.count(), 1);
    }
};

QTEST_MAIN(TstKitDateTimeEditor)
#include "tst_kit_datetime_editor.moc"

// A message box with a list (the fields a write left out, the refused commands of one
// action) shows every line: the box grows with its text, and past the screen the text
// scrolls to its last line. Each box is grabbed to a PNG to be looked at.

#include "framework/Timing.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ScreenLocker.h"
#include "hart/ui/kit/UiStyle.h"

#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace NavuHart;

class TstKitMessageList : public QObject {
    Q_OBJECT

    QWidget m_host;

    static QString listText(int names)
    {
        QStringList lines{QStringLiteral("Не записано:")};
        for (int k = 1; k <= names; ++k)
            lines << QStringLiteral("«Параметр номер %1»: не прочитан с прибора").arg(k);
        return lines.join(QLatin1Char('\n'));
    }

    // Whether the rectangle of the label is inside what the text area shows.
    static bool inView(QScrollArea *area, QLabel *label, const QRect &rect)
    {
        const QRect inArea(label->mapTo(area->viewport(), rect.topLeft()), rect.size());
        return area->viewport()->rect().contains(inArea);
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
    }

    void everyLineIsShown_data()
    {
        QTest::addColumn<int>("names");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("two names") << 2 << false;
        QTest::newRow("twelve names") << 12 << false;
        QTest::newRow("eighty names, more than the screen") << 80 << true;
    }
    void everyLineIsShown()
    {
        QFETCH(int, names);
        QFETCH(bool, scrolls);
        auto *box = new MessageBox(2, listText(names));
        box->showIfHidden();
        QCoreApplication::processEvents();
        QWidget *panel = box->panel();
        QLabel *label = nullptr;
        for (QLabel *l : panel->findChildren<QLabel *>()) {
            if (l->text() == listText(names))
                label = l;
        }
        QVERIFY(label);
        // The label is as tall as its wrapped text, so no line is cut off.
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("label %1 of %2")
                                .arg(label->height())
                                .arg(label->heightForWidth(label->width()))));
        auto *area = panel->findChild<QScrollArea *>();
        QVERIFY(area);
        QCOMPARE(area->widget(), label);

        // The whole box on the screen, its buttons below the text.
        const QRect screen(QPoint(0, 0), UiMetrics::instance()->screenSize);
        QVERIFY(screen.contains(panel->geometry()));
        QVERIFY(!box->buttons().isEmpty());
        const QWidget *buttons = box->buttons().first()->parentWidget();
        QVERIFY(buttons->geometry().top() >= area->geometry().bottom());
        QVERIFY(buttons->geometry().bottom() <= panel->height());

        const QFontMetrics fm(label->font());
        const QRect firstLine(0, 0, label->width(), fm.height());
        QVERIFY(inView(area, label, firstLine));
        // A list the screen can hold is shown whole at once; a longer one scrolls.
        QCOMPARE(area->verticalScrollBar()->maximum() > 0, scrolls);
        // The last line is shown, or scrolled to.
        const QRect lastLine(0, label->height() - fm.height() - label->margin(), label->width(), fm.height());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QVERIFY(inView(area, label, lastLine));
        area->verticalScrollBar()->setValue(0);

        const QString png = QDir::temp().filePath(QStringLiteral("navu-message-list-%1.png").arg(names));
        QVERIFY(panel->grab().save(png));
        qInfo("grabbed %s", qPrintable(png));
        box->setShown(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TstKitMessageList)
#include "tst_kit_message_list.moc"

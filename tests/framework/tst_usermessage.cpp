// Message boxes of the program never lie one over another: a message given while a box is open
// (the close's word while a posted error waits for its OK) is shown once that box is closed.
#include "framework/UserMessage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

class TestUserMessage : public QObject {
    Q_OBJECT

private slots:
    void noBoxOverAnother_data()
    {
        QTest::addColumn<bool>("posted"); // the box below is a posted one, else one shown
        QTest::newRow("over a posted box") << true;
        QTest::newRow("over a shown box") << false;
    }
    void noBoxOverAnother()
    {
        QFETCH(bool, posted);
        // A user who reads each box for a while, then presses its button.
        QStringList order;
        int mostOpen = 0;
        QMap<QMessageBox *, int> ticks;
        QTimer user;
        user.setInterval(10);
        connect(&user, &QTimer::timeout, this, [&] {
            QList<QMessageBox *> open;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                    open << box;
            mostOpen = qMax(mostOpen, open.size());
            for (QMessageBox *box : open) {
                if (++ticks[box] == 1)
                    order << box->text();
                if (ticks[box] == 20 && !box->buttons().isEmpty())
                    box->buttons().first()->click();
            }
        });
        user.start();

        bool secondShown = false;
        // The second message comes while the first box is open, from inside its loop.
        QTimer::singleShot(100, this, [&] {
            UserMessage::show(QStringLiteral("Второе"));
            secondShown = true;
        });
        if (posted)
            UserMessage::post(QStringLiteral("Первое"));
        else
            UserMessage::show(QStringLiteral("Первое"));
        QTRY_VERIFY_WITH_TIMEOUT(secondShown, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 20000);
        QCOMPARE(order, QStringList({QStringLiteral("Первое"), QStringLiteral("Второе")}));
        QCOMPARE(mostOpen, 1);
    }
};

QTEST_MAIN(TestUserMessage)
#include "tst_usermessage.moc"

// Arrow-key focus moves: the nearest click-focus widget in the pressed direction,
// weighted 3 along the move and 2 across it; hidden and disabled widgets and
// everything inside them are passed over; no wrap-around.

#include "hart/ui/FocusNavigation.h"

#include <QPushButton>
#include <QtTest>

using namespace NavuHart;
using FocusNavigation::Direction;

Q_DECLARE_METATYPE(FocusNavigation::Direction)

class TstFocusNavigation : public QObject {
    Q_OBJECT

    // A click-focus box of the given geometry under the root.
    static QWidget *box(QWidget *parent, const QRect &r, const QString &name)
    {
        auto *w = new QWidget(parent);
        w->setObjectName(name);
        w->setGeometry(r);
        w->setFocusPolicy(Qt::ClickFocus);
        return w;
    }

private slots:
    void move_data()
    {
        QTest::addColumn<QRect>("focused");
        QTest::addColumn<QList<QRect>>("candidates");
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<int>("winner"); // index into candidates, -1 for none

        // Focused at y 200, height 60: F of Up lies at 220.
        const QRect f(300, 200, 100, 60);
        // Straight up: C 100 above F (score 30000) against 40 up and 90 aside (21000).
        QTest::newRow("up: the diagonal one is nearer")
            << f << QList<QRect>{QRect(300, 70, 100, 51), QRect(390, 130, 100, 51)} << FocusNavigation::Up
            << 1;
        // 40 up and 130 aside scores 38600: straight up wins.
        QTest::newRow("up: straight up wins")
            << f << QList<QRect>{QRect(300, 70, 100, 51), QRect(430, 130, 100, 51)} << FocusNavigation::Up
            << 0;
        QTest::newRow("up: nothing above stays")
            << f << QList<QRect>{QRect(300, 300, 100, 50)} << FocusNavigation::Up << -1;
        // Bottom row at 210: below F's top (200) but above its third (220).
        QTest::newRow("up: overlapping third qualifies")
            << f << QList<QRect>{QRect(300, 180, 100, 31)} << FocusNavigation::Up << 0;
        QTest::newRow("up full: overlapping is refused")
            << f << QList<QRect>{QRect(300, 180, 100, 31)} << FocusNavigation::UpFull << -1;
        QTest::newRow("down: nearest below")
            << f << QList<QRect>{QRect(300, 400, 100, 50), QRect(300, 300, 100, 50)} << FocusNavigation::Down
            << 1;
        QTest::newRow("down: level with F's two thirds is refused")
            << f << QList<QRect>{QRect(500, 240, 100, 50)} << FocusNavigation::Down << -1;
        QTest::newRow("left: right edge must lie left")
            << f << QList<QRect>{QRect(150, 200, 100, 60), QRect(250, 200, 100, 60)} << FocusNavigation::Left
            << 0;
        QTest::newRow("right: nearest on the right")
            << f << QList<QRect>{QRect(600, 200, 100, 60), QRect(450, 260, 100, 60)} << FocusNavigation::Right
            << 1;
        // Equal scores: the first in the children's order wins.
        QTest::newRow("tie: first met wins")
            << f << QList<QRect>{QRect(200, 100, 100, 50), QRect(400, 100, 100, 50)} << FocusNavigation::Up
            << 0;
    }

    void move()
    {
        QFETCH(QRect, focused);
        QFETCH(QList<QRect>, candidates);
        QFETCH(Direction, direction);
        QFETCH(int, winner);
        QWidget root;
        root.resize(800, 480);
        QWidget *from = box(&root, focused, QStringLiteral("focused"));
        QList<QWidget *> boxes;
        for (int i = 0; i < candidates.size(); ++i)
            boxes.append(box(&root, candidates.at(i), QString::number(i)));
        root.show();
        QWidget *best = FocusNavigation::findCandidate(from, root.children(), direction);
        QCOMPARE(best, winner < 0 ? nullptr : boxes.at(winner));
    }

    // Widgets on hidden or disabled pages are never candidates; a widget inside a
    // container that takes no focus itself is.
    void hiddenAndDisabledArePassedOver()
    {
        QWidget root;
        root.resize(800, 480);
        QWidget *from = box(&root, QRect(0, 400, 100, 50), QStringLiteral("focused"));
        auto *hiddenPage = new QWidget(&root);
        hiddenPage->setGeometry(0, 0, 800, 100);
        box(hiddenPage, QRect(0, 300, 100, 50), QStringLiteral("hidden child"));
        auto *disabledPage = new QWidget(&root);
        disabledPage->setGeometry(0, 0, 800, 480);
        box(disabledPage, QRect(0, 320, 100, 50), QStringLiteral("disabled child"));
        auto *container = new QWidget(&root);
        container->setGeometry(0, 0, 800, 300);
        QWidget *inner = box(container, QRect(0, 100, 100, 50), QStringLiteral("inner"));
        root.show();
        hiddenPage->hide();
        disabledPage->setEnabled(false);
        QCOMPARE(FocusNavigation::findCandidate(from, root.children(), FocusNavigation::Up), inner);
        // The first navigable widget in depth-first order skips the same ones.
        QCOMPARE(FocusNavigation::firstFocusable(root.children()), from);
        from->hide();
        QCOMPARE(FocusNavigation::firstFocusable(root.children()), inner);
    }

    // Tab-focus widgets (a plain push button) are not navigable.
    void onlyClickFocusCounts()
    {
        QWidget root;
        root.resize(800, 480);
        QWidget *from = box(&root, QRect(0, 400, 100, 50), QStringLiteral("focused"));
        auto *button = new QPushButton(&root);
        button->setGeometry(0, 300, 100, 50);
        button->setFocusPolicy(Qt::StrongFocus);
        root.show();
        QCOMPARE(FocusNavigation::findCandidate(from, root.children(), FocusNavigation::Up), nullptr);
    }
};

QTEST_MAIN(TstFocusNavigation)
#include "tst_focus_navigation.moc"

// The meter page ("МТХ 32 1W") at the screens the workstation runs on: neither
// its button bar nor the page asks for more than the screen's width, every button
// of the bar shows its whole caption (on one line or two) inside the window, and
// every serial of the sensor table is whole. Pictures are saved to look at.

#include "GradTabRig.h"
#include "MtxSimProcess.h"
#include "framework/HTableView.h"
#include "graduation/TabGrDevice.h"

#include <QAbstractButton>
#include <QDir>
#include <QPushButton>
#include <QStyle>

#include <climits>

namespace {

// The size Qt's own push button asks for a caption with the button's icon and font.
QSize plainButtonSize(QAbstractButton *b, const QString &caption)
{
    QPushButton plain(b->icon(), caption);
    plain.setFont(b->font());
    plain.setIconSize(b->iconSize());
    return plain.sizeHint();
}

// The caption broken into two lines at the blank that makes the wider line narrowest.
QString twoLines(const QString &caption, const QFontMetrics &fm)
{
    QString best = caption;
    int widest = INT_MAX;
    const QStringList words = caption.split(QLatin1Char(' '));
    for (int k = 1; k < words.size(); ++k) {
        const QString first = words.mid(0, k).join(QLatin1Char(' ')),
                      second = words.mid(k).join(QLatin1Char(' '));
        const int w = qMax(fm.horizontalAdvance(first), fm.horizontalAdvance(second));
        if (w < widest) {
            widest = w;
            best = first + QLatin1Char('\n') + second;
        }
    }
    return best;
}

// The first button of the bar too small for its caption on one line (or, where the
// caption may wrap, on two), or reaching past the window's right edge; empty when none.
QString cutButton(QWidget *window, QWidget *bar)
{
    for (QAbstractButton *b : bar->findChildren<QAbstractButton *>()) {
        if (!b->isVisible())
            continue;
        const QSize one = plainButtonSize(b, b->text());
        const auto *h = qobject_cast<HButton *>(b);
        const QSize two = plainButtonSize(b, twoLines(b->text(), b->fontMetrics()));
        const bool fits = b->width() >= one.width() ||
                          (h && h->wrapAllowed() && b->width() >= two.width() && b->height() >= two.height());
        const int right = b->mapTo(window, QPoint(b->width(), 0)).x();
        if (!fits || right > window->width())
            return QStringLiteral("\"%1\": %2×%3 px, needs %4 px (two lines %5×%6), right edge %7 of %8")
                .arg(b->text())
                .arg(b->width())
                .arg(b->height())
                .arg(one.width())
                .arg(two.width())
                .arg(two.height())
                .arg(right)
                .arg(window->width());
    }
    return QString();
}

// The first serial of the sensor table shown narrower than its text; empty when none.
QString cutSerial(HTableView *view)
{
    QAbstractItemModel *m = view->model();
    for (int row = 0; row < m->rowCount(); ++row) {
        const QModelIndex index = m->index(row, 0);
        const int needed = view->fontMetrics().horizontalAdvance(index.data().toString()) + 8;
        if (view->visualRect(index).width() < needed)
            return QStringLiteral("\"%1\" shown %2 px of %3 px")
                .arg(index.data().toString())
                .arg(view->visualRect(index).width())
                .arg(needed);
    }
    return QString();
}

} // namespace

class TestGradPageMeterFit : public GradTabRig {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startGraduation();
        showTab();
    }
    // A case that failed with the meter connected leaves none to the next.
    void cleanup() { leaveMeter(); }
    void cleanupTestCase()
    {
        tab = nullptr;
        rig.destroyWindow();
    }

    void meterPage_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("connected");
        QTest::newRow("1024x768 connected") << QSize(1024, 768) << true;
        QTest::newRow("1024x768 not connected") << QSize(1024, 768) << false;
        QTest::newRow("1280x800 connected") << QSize(1280, 800) << true;
    }
    void meterPage()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, connected);
        MtxSimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--sensors"), QStringLiteral("3"), QStringLiteral("--sensor"),
                           QStringLiteral("280000000101:0.5:0.001:0"), QStringLiteral("--sensor"),
                           QStringLiteral("280000000102:0:0:0"), QStringLiteral("--sensor"),
                           QStringLiteral("280000000103:0:0:0")}));
        if (connected) {
            connectMeter(sim.port());
            QTRY_COMPARE_WITH_TIMEOUT(tab->meterDevice()->dataModel()->rows().size(), 3, 30000);
        } else {
            choosePort(sim.port());
        }
        rig.window->resize(screen);
        QWidget *window = rig.window.get();
        // Neither the bar nor the page asks the window for more than the screen (what the
        // window's frame and the tab's margins take besides them counted in).
        QWidget *bar = tab->buttonBar();
        QWidget *page = tab->devicePage();
        QTRY_VERIFY(window->width() <= qMax(screen.width(), window->minimumSizeHint().width()));
        const int barNeeds = bar->minimumSizeHint().width() + window->width() - bar->width();
        QVERIFY2(barNeeds <= screen.width(), qPrintable(QString::number(barNeeds)));
        const int pageNeeds = page->minimumSizeHint().width() + window->width() - page->width();
        QVERIFY2(pageNeeds <= screen.width(), qPrintable(QString::number(pageNeeds)));
        QTRY_COMPARE(cutButton(window, bar), QString());
        if (connected)
            QTRY_COMPARE(cutSerial(tab->devicePage()->sensorView()), QString());
        const QString shot =
            QDir::temp().filePath(QStringLiteral("gradpage_meter_%1x%2_%3.png")
                                      .arg(screen.width())
                                      .arg(screen.height())
                                      .arg(connected ? QStringLiteral("connected") : QStringLiteral("idle")));
        QVERIFY(window->grab().save(shot));
        qInfo() << "picture:" << shot;
        if (connected) {
            tab->button(11)->click();
            waitDisconnected();
        }
    }
};

QTEST_MAIN(TestGradPageMeterFit)
#include "tst_gradpage_meterfit.moc"
